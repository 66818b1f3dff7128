/*
 * Edits a number cell in a spin box. The value the box took on loading is kept as a property on
 * the editor, not in the delegate, so that several editors cannot mix theirs up and a commit can
 * tell whether anything changed.
 */
#include "views/coorddelegate.h"

#include <QDoubleSpinBox>

namespace {
// The value the editor was given, as the spin box holds it.
const char *const kLoadedValue = "loadedValue";
}

CoordDelegate::CoordDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QWidget *CoordDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *editor = new QDoubleSpinBox(parent);
    editor->setDecimals(3);
    editor->setRange(-1000000.0, 1000000.0);
    editor->setSingleStep(1.0);
    return editor;
}

void CoordDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *spinBox = qobject_cast<QDoubleSpinBox *>(editor);
    if (!spinBox)
        return;
    spinBox->setValue(index.data(Qt::EditRole).toDouble());
    // Read back after the box has rounded to three decimals: 1.23456 is kept as 1.235, which is
    // what an untouched editor gives at commit.
    spinBox->setProperty(kLoadedValue, spinBox->value());
}

void CoordDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *spinBox = qobject_cast<QDoubleSpinBox *>(editor);
    if (!spinBox || !model)
        return;
    // Turns text still being typed into the value before the comparison.
    spinBox->interpretText();
    const QVariant loaded = spinBox->property(kLoadedValue);
    if (loaded.isValid() && loaded.toDouble() == spinBox->value())
        return;
    model->setData(index, spinBox->value(), Qt::EditRole);
}
