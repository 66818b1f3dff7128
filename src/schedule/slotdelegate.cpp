/*
 * Edits a slot such as "12A" in a spin box that keeps the number as its value and the letter as
 * its suffix. The view calls createEditor, then setEditorData to split the text, and setModelData
 * to join it again. Meanwhile key presses and text changes keep m_slot in step with the editor.
 */
#include "schedule/slotdelegate.h"

#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/tdoamodel.h"
#include "document/tdoascheduleitem.h"

#include <QEvent>
#include <QKeyEvent>
#include <QSpinBox>

SlotDelegate::SlotDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

SlotDelegate::~SlotDelegate() = default;

bool SlotDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *spin = qobject_cast<QSpinBox *>(watched);
        // Only a slot that has a section switches it; one without never gets a letter here.
        if (spin && !spin->suffix().isEmpty()) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_A)
                spin->setSuffix(QStringLiteral("A"));
            else if (key == Qt::Key_B)
                spin->setSuffix(QStringLiteral("B"));
            // The key press still goes on to the base class, which handles the keys that end or
            // leave the editor.
            m_slot = QStringLiteral("%1%2").arg(spin->value()).arg(spin->suffix());
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

QWidget *SlotDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *spin = new QSpinBox(parent);
    // The version 2 limit also applies when no project is open.
    int maximum = TDOAScheduleItem::MaxSlotV2;
    if (Document *document = DocumentsManager::Instance()->getCurrentDocument()) {
        if (document->getTDOAModel()->getTDOAVersion() == 1)
            maximum = TDOAScheduleItem::MaxSlotV1;
    }
    spin->setRange(0, maximum);
    connect(spin, &QSpinBox::textChanged, this, &SlotDelegate::onValueChanged);
    return spin;
}

void SlotDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *spin = qobject_cast<QSpinBox *>(editor);
    if (!spin)
        return;
    const QString slot = index.data(Qt::EditRole).toString();
    // The digits before the first letter; the spin box holds no more than three of them.
    int number = 0;
    for (const QChar c : slot) {
        if (c.isLetter()) {
            spin->setSuffix(QString(c));
            break;
        }
        // For "12A" the number goes 1, 12, then the letter becomes the suffix and ends the loop.
        // Digits stop being added once the number exceeds the maximum, which prevents overflow;
        // setValue then clamps it.
        if (c.isDigit() && number <= spin->maximum())
            number = number * 10 + c.digitValue();
    }
    spin->setValue(number);
}

void SlotDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *spin = qobject_cast<QSpinBox *>(editor);
    if (!spin)
        return;
    // Typed text may not have become the value yet; this makes the spin box take it before it is
    // read.
    spin->interpretText();
    model->setData(index, QStringLiteral("%1%2").arg(spin->value()).arg(spin->suffix()), Qt::EditRole);
}

void SlotDelegate::onValueChanged(const QString &text)
{
    m_slot = text;
}
