#pragma once

#include "document/iproperties.h"

#include <QStyledItemDelegate>

// Opens the value editor that the row's descriptor names ("MeterEditor", "ScaleEditor",
// "ImageEditor", "OpacityEditor"; the editor for the value's type otherwise) and converts
// its value back: metres to millimetres, a file name without suffix to one with the kept
// suffix.
//
// An editor that is committed still holding the value it was filled with writes nothing:
// the view opens an editor whenever the current cell moves and commits it when the cell
// moves on, and a value the editor cannot hold (more decimals than it shows, a number
// stored as text, a value outside its range) would otherwise be rewritten by a mere click.
class PropertiesDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit PropertiesDelegate(QObject *parent = nullptr);

    // The item shown in the panel (not owned).
    void setItem(IProperties *item) { m_item = item; }
    IProperties *getItem() const { return m_item; }
    // The descriptor of the row whose editor is created next.
    void setDescriptor(const IProperties &descriptor) { m_descriptor = descriptor; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

public slots:
    void onEndEdit(QWidget *editor);

private:
    // What committing the editor would write into the model; invalid when it writes nothing.
    QVariant editorValue(QWidget *editor, const QModelIndex &index) const;

    IProperties *m_item = nullptr;
    IProperties m_descriptor;
};
