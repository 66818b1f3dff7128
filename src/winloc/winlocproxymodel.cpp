/*
 * Holds just the constructor, which hands the parent to Qt's proxy.
 */
#include "winloc/winlocproxymodel.h"

WinLocProxyModel::WinLocProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}
