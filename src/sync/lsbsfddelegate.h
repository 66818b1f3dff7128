#pragma once

#include <QStyledItemDelegate>

// Edits the SFD cell of the location-service anchors table with the three rates a master
// can run at, and shows the rate code as a frequency ("1 Hz", "2 Hz", "4 Hz").
class LsbSfdDelegate : public QStyledItemDelegate
{
public:
    explicit LsbSfdDelegate(QObject *parent = nullptr);
    ~LsbSfdDelegate() override;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    QString displayText(const QVariant &value, const QLocale &locale) const override;
};
