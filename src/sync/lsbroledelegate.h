#pragma once

#include <QStyledItemDelegate>

// Edits the Sync Role cell of the location-service anchors table with a list of the three
// roles, and shows the role's name (nothing for a client).
class LsbRoleDelegate : public QStyledItemDelegate
{
public:
    explicit LsbRoleDelegate(QObject *parent = nullptr);
    ~LsbRoleDelegate() override;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    QString displayText(const QVariant &value, const QLocale &locale) const override;
};
