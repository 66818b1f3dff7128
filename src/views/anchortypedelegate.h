#pragma once

#include <QStyledItemDelegate>

// The editor of an anchor's Type cell: a list of the anchor types (Anchor::getTypes) by
// their translated names, sorted by name; the cell's value is the type key. The cell
// shows the translated name, and nothing for a key that is no anchor type; an editor
// opened on such a key starts at the first name.
class AnchorTypeDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit AnchorTypeDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    QString displayText(const QVariant &value, const QLocale &locale) const override;
};
