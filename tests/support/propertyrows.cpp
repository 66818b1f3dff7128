/*
 * Walks a tree model down a slash-separated path, taking the first child whose column 0 text
 * matches at each level.
 */
#include "support/propertyrows.h"

#include <QAbstractItemModel>

QModelIndex propertyCell(const QAbstractItemModel &model, const QString &path, int column)
{
    QModelIndex parent;
    QModelIndex found;
    for (const QString &display : path.split(QLatin1Char('/'))) {
        found = QModelIndex();
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex name = model.index(row, 0, parent);
            if (name.data().toString() == display) {
                found = name;
                break;
            }
        }
        if (!found.isValid())
            return QModelIndex();
        parent = found;
    }
    // Children are looked up under column 0, so the wanted column is applied only here.
    return found.sibling(found.row(), column);
}
