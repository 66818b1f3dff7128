#pragma once

#include <QSortFilterProxyModel>

// Between a self-localisation list model and its view, so that the view sorts by the shown
// values. Qt's default sorting and filtering; nothing of its own.
class WinLocProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit WinLocProxyModel(QObject *parent = nullptr);
};
