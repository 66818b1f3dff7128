#pragma once

#include <QStyledItemDelegate>

// The editor of the connector table's Slot cells. A slot is the number followed, for
// connectors that have one, by the section letter ("12", "12A"); the editor is a spin box
// holding the number with the letter as its suffix, and the keys A and B switch a letter
// the slot already has. The range stops at the largest slot of the current project's TDOA
// version.
class SlotDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit SlotDelegate(QObject *parent = nullptr);
    ~SlotDelegate() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    // Writes the editor's number followed by its letter.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    // The slot as the open editor last showed it.
    QString getSlot() const { return m_slot; }

public slots:
    void onValueChanged(const QString &text);

private:
    QString m_slot;
};
