#pragma once

#include <QStyledItemDelegate>

// The Type cell of a trackable: shows the translated name of the type key ("MOBILE",
// "NAV", "ASSET"; nothing for any other value) and, where a cell is editable, offers the
// three types in that order.
class TrackTypeDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TrackTypeDelegate(QObject *parent = nullptr);

    // The type keys in the order the editor lists them.
    static const QStringList &typeKeys();

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    QString displayText(const QVariant &value, const QLocale &locale) const override;
};
