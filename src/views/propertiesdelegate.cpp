/*
 * Makes the editors for property values and carries the values between them and the model. The
 * descriptor set beforehand decides which editor is created; once filled, the editor keeps its
 * starting value as a dynamic property on itself. On commit the value is read again in the same
 * way, and it reaches the model only if the two readings differ.
 */
#include "views/propertiesdelegate.h"

#include "views/imageeditor.h"
#include "views/metereditor.h"
#include "views/scaleeditor.h"

#include <QFileInfo>
#include <QItemEditorFactory>
#include <QMetaProperty>
#include <QSpinBox>

#include <cmath>

namespace {
const QString kEditor = QStringLiteral("editor");
const QString kImageEditor = QStringLiteral("ImageEditor");
const QString kOpacityEditor = QStringLiteral("OpacityEditor");
const QString kMeterEditor = QStringLiteral("MeterEditor");
const QString kScaleEditor = QStringLiteral("ScaleEditor");

// The editor's value as it stood right after it was filled.
const char *const kFilledValue = "propertiesFilledValue";

bool isNaN(const QVariant &value)
{
    return (value.userType() == QMetaType::Double || value.userType() == QMetaType::Float)
           && std::isnan(value.toDouble());
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    // NaN is unequal to itself, so a plain comparison would report an untouched NaN as an edit.
    if (isNaN(a) || isNaN(b))
        return isNaN(a) && isNaN(b);
    // QVariant's own comparison converts between numeric types and finds int 5 equal to double
    // 5.0; the type test keeps them apart.
    return a.userType() == b.userType() && a == b;
}
}

PropertiesDelegate::PropertiesDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QWidget *PropertiesDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const
{
    // The choice rests on m_descriptor, not on index, so setDescriptor must have been called for
    // this row first.
    const QString editor = m_descriptor.getString(kEditor);
    if (editor == kImageEditor) {
        auto *imageEditor = new ImageEditor(parent, m_item, m_descriptor);
        connect(imageEditor, &ImageEditor::EndEdit, this, &PropertiesDelegate::onEndEdit);
        return imageEditor;
    }
    if (editor == kOpacityEditor) {
        QWidget *widget = QStyledItemDelegate::createEditor(parent, option, index);
        // The range 0 to 100 applies only if the base class made a QSpinBox, which depends on the
        // value's type; another editor is returned as it is.
        if (auto *spinBox = qobject_cast<QSpinBox *>(widget)) {
            spinBox->setMinimum(0);
            spinBox->setMaximum(100);
            spinBox->setSingleStep(1);
            spinBox->setAutoFillBackground(true);
        }
        return widget;
    }
    if (editor == kMeterEditor)
        return new MeterEditor(parent);
    if (editor == kScaleEditor)
        return new ScaleEditor(parent);
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void PropertiesDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    QStyledItemDelegate::setEditorData(editor, index);
    // Read back after the editor's own rounding and clamping.
    editor->setProperty(kFilledValue, editorValue(editor, index));
}

QVariant PropertiesDelegate::editorValue(QWidget *editor, const QModelIndex &index) const
{
    if (auto *imageEditor = qobject_cast<ImageEditor *>(editor)) {
        QString text = imageEditor->text();
        // With the kept suffix "png", "plan" becomes "plan.png", while "plan.jpg" stays unchanged
        // because it already has a suffix.
        if (QFileInfo(text).completeSuffix().isEmpty() && !imageEditor->keptSuffix().isEmpty())
            text += QLatin1Char('.') + imageEditor->keptSuffix();
        return text;
    }
    // Undoes the division by 1000 in the model's data(): 2.5 in the editor is written as 2500.0.
    if (auto *meterEditor = qobject_cast<MeterEditor *>(editor))
        return meterEditor->value() * 1000.0;
    // As the base class commits: the editor's user property, else the property the
    // editor factory names for the value's type.
    QByteArray property = editor->metaObject()->userProperty().name();
    if (property.isEmpty()) {
        const QItemEditorFactory *factory = itemEditorFactory() ? itemEditorFactory()
                                                                : QItemEditorFactory::defaultFactory();
        property = factory->valuePropertyName(index.data(Qt::EditRole).userType());
    }
    return property.isEmpty() ? QVariant() : editor->property(property);
}

void PropertiesDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const QVariant value = editorValue(editor, index);
    // Both sides come from editorValue, so rounding cancels out: 1.23456 in an editor with two
    // decimals reads 1.23 both times, and the model keeps 1.23456.
    if (!value.isValid() || sameValue(value, editor->property(kFilledValue)))
        return;
    model->setData(index, value, Qt::EditRole);
}

void PropertiesDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                              const QModelIndex &index) const
{
    Q_UNUSED(index)
    editor->setGeometry(option.rect);
}

void PropertiesDelegate::onEndEdit(QWidget *editor)
{
    // The view answers commitData by calling setModelData; closeEditor is not emitted here.
    emit commitData(editor);
}
