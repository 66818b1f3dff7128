/*
 * Picks, fills and reads back the editor of a table cell according to the format text in the
 * cell's schema map. kindOf() sorts the format into a family, createEditor() builds the widget for
 * it, setEditorData() loads the cell's value and setModelData() stores the value if it changed.
 * The last two share no member: setEditorData() leaves the loaded value as a property on the
 * editor itself and setModelData() compares with it, so both must read the editor through
 * editorValue().
 */
#include "params/parameterdelegate.h"

#include "params/paramsconfig.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMetaProperty>
#include <QSpinBox>

#include <limits>

namespace {

// The editor's value as the delegate left it in setEditorData: a later value that equals it
// means the user changed nothing.
const char *const InitialValueProperty = "parameterDelegateInitialValue";

const QString FormatObject = QStringLiteral("OBJECT");
const QString HexStringPrefix = QStringLiteral("HEXSTRING");
// One hexadecimal digit required, up to 38 more allowed.
const QString HexVarMask = QStringLiteral("H") + QString(38, QLatin1Char('h'));
const QString IPv4Mask = QStringLiteral("000.000.000.000;_");
const QString IPv6Mask = QStringLiteral("000.000.000.000.000.000;_");

// The map is empty when the cell carries none: createEditor() then opens no editor, and
// kindOfIndex() yields KindText.
QVariantMap schemaMap(const QModelIndex &index)
{
    return index.data(Qt::UserRole).toMap();
}

ParameterDelegate::eKind kindOfIndex(const QModelIndex &index)
{
    return ParameterDelegate::kindOf(schemaMap(index).value(ParamsConfig::EntryFormat).toString());
}

struct IntRange
{
    int minimum;
    int maximum;
};

// Compares whole names, while kindOf() only looks for "INT" inside the format: "BYTE_UINT|03"
// counts as an integer but matches no name here, so it gets the full int range.
IntRange integerRange(const QString &format)
{
    constexpr int intMin = std::numeric_limits<int>::min();
    constexpr int intMax = std::numeric_limits<int>::max();
    if (format == QLatin1String("INT8"))
        return {-128, 127};
    if (format == QLatin1String("INT16"))
        return {-32768, 32767};
    if (format == QLatin1String("UINT8"))
        return {0, 255};
    if (format == QLatin1String("UINT16"))
        return {0, 65535};
    // A spin box holds an int: "UINT32" stops at its maximum.
    if (format == QLatin1String("UINT32"))
        return {0, intMax};
    return {intMin, intMax};
}

// A boolean combo box is read by its item data, a bool, because its labels are translated. Other
// editors are read through Qt's user property, such as the value of a spin box or the text of a
// line edit.
QVariant editorValue(const QWidget *editor, ParameterDelegate::eKind kind)
{
    if (kind == ParameterDelegate::KindBoolean) {
        if (const auto *combo = qobject_cast<const QComboBox *>(editor))
            return combo->currentData();
    }
    const QMetaProperty property = editor->metaObject()->userProperty();
    return property.isValid() ? property.read(editor) : QVariant();
}

} // namespace

ParameterDelegate::ParameterDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

ParameterDelegate::~ParameterDelegate() = default;

// The first match wins, so the order of the tests matters: "UINT8_ARRAY" also contains "INT" and
// would get a spin box if arrays were not tested first. "OBJECT" must match as a whole, while the
// other names need only occur in the format or begin it. A format that matches nothing, also an
// empty one, is text.
ParameterDelegate::eKind ParameterDelegate::kindOf(const QString &format)
{
    if (format == FormatObject)
        return KindObject;
    if (format.contains(QLatin1String("ARRAY")))
        return KindArray;
    if (format.contains(QLatin1String("INT")))
        return KindInteger;
    if (format.contains(QLatin1String("DOUBLE")) || format.contains(QLatin1String("DBL")))
        return KindDecimal;
    if (format.contains(QLatin1String("BOOL")))
        return KindBoolean;
    if (format.contains(QLatin1String("VAR_LIST")) || format.startsWith(QLatin1String("BYTE_STR")))
        return KindChoice;
    if (format.startsWith(QLatin1String("IPV4")))
        return KindIPv4;
    if (format.startsWith(QLatin1String("IPV6")))
        return KindIPv6;
    return KindText;
}

// "VAR_LIST|3|Off=0|On = 1" gives "Off" and "On": the loop starts at 1 to pass over the format
// name, "3" reads as a number and is dropped, and the rest is cut at its first "=" and trimmed.
QStringList ParameterDelegate::choiceItems(const QString &format)
{
    QStringList items;
    const QStringList parts = format.split(QLatin1Char('|'));
    for (int i = 1; i < parts.size(); ++i) {
        const QString part = parts.at(i).trimmed();
        bool number = false;
        part.toLongLong(&number, 10);
        if (number)
            continue;
        items.append(part.section(QLatin1Char('='), 0, 0).trimmed());
    }
    return items;
}

QString ParameterDelegate::normalizeAddress(const QString &text)
{
    QStringList sections = text.split(QLatin1Char('.'));
    for (QString &section : sections) {
        bool ok = false;
        const uint value = section.toUInt(&ok, 10);
        section = QString::number(ok ? value : 0u);
    }
    return sections.join(QLatin1Char('.'));
}

// A null return leaves the cell without an editor.
QWidget *ParameterDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    Q_UNUSED(option)
    if (index.column() < 2)
        return nullptr;
    const QVariantMap map = schemaMap(index);
    if (map.isEmpty() || map.value(ParamsConfig::EntryReadOnly).toBool())
        return nullptr;
    const QString format = map.value(ParamsConfig::EntryFormat).toString();
    switch (kindOf(format)) {
    case KindObject:
    case KindArray:
        return nullptr;
    case KindInteger: {
        auto *spin = new QSpinBox(parent);
        const IntRange range = integerRange(format);
        spin->setRange(range.minimum, range.maximum);
        return spin;
    }
    case KindDecimal: {
        auto *spin = new QSpinBox(parent);
        spin->setRange(-65534, 65535);
        return spin;
    }
    case KindBoolean: {
        auto *combo = new QComboBox(parent);
        // The item data holds the bool that setEditorData() searches for and setModelData()
        // stores, so the label can be translated freely.
        combo->addItem(QCoreApplication::translate("ParameterDelegate", "True"), true);
        combo->addItem(QCoreApplication::translate("ParameterDelegate", "False"), false);
        return combo;
    }
    case KindChoice: {
        auto *combo = new QComboBox(parent);
        combo->addItems(choiceItems(format));
        return combo;
    }
    case KindIPv4: {
        auto *edit = new QLineEdit(parent);
        edit->setInputMask(IPv4Mask);
        return edit;
    }
    case KindIPv6: {
        auto *edit = new QLineEdit(parent);
        edit->setInputMask(IPv6Mask);
        return edit;
    }
    // Hexadecimal formats arrive here too, since kindOf() counts them as text; they get their mask
    // below.
    case KindText:
        break;
    }
    auto *edit = new QLineEdit(parent);
    // "HEXSTRING4" leaves "4" after the prefix and so the mask "HHHH", four required digits.
    // Without a count toInt() gives 0 and no mask is set. This test must precede the one for
    // "HEX", which such formats also begin with.
    if (format.startsWith(HexStringPrefix)) {
        const int digits = format.mid(HexStringPrefix.size()).toInt();
        if (digits >= 1)
            edit->setInputMask(QString(digits, QLatin1Char('H')));
    } else if (format.startsWith(QLatin1String("HEX"))) {
        edit->setInputMask(HexVarMask);
    }
    return edit;
}

void ParameterDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const eKind kind = kindOfIndex(index);
    auto *combo = qobject_cast<QComboBox *>(editor);
    auto *spin = qobject_cast<QSpinBox *>(editor);
    bool number = false;
    // A value that is not numeric leaves number false, and a spin box is then filled by the base
    // class.
    const double numberValue = index.data(Qt::EditRole).toDouble(&number);
    if (kind == KindBoolean && combo) {
        const QVariant value = index.data(Qt::DisplayRole);
        // Stays -1 when the value is absent or matches neither item, so the combo box shows no
        // selection instead of claiming True.
        int current = -1;
        for (int i = 0; i < combo->count() && current < 0; ++i) {
            if (value.isValid() && combo->itemData(i) == value)
                current = i;
        }
        combo->setCurrentIndex(current);
    } else if (spin && number) {
        // Values arrive as doubles; one beyond the spin box's range shows as its nearest end
        // rather than as whatever an int conversion makes of it.
        spin->setValue(qRound(qBound(double(spin->minimum()), numberValue, double(spin->maximum()))));
    } else {
        QStyledItemDelegate::setEditorData(editor, index);
    }
    // Read back from the editor, not from the model, and only after it is filled: a "UINT32" of
    // 4294967295 shows as 2147483647, and recording the shown number is what keeps an untouched
    // editor from writing it.
    editor->setProperty(InitialValueProperty, editorValue(editor, kind));
}

void ParameterDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const eKind kind = kindOfIndex(index);
    const QVariant value = editorValue(editor, kind);
    // Compares the text as shown, before normalizeAddress() runs, so an untouched address is not
    // rewritten just to tidy its zeros.
    if (value == editor->property(InitialValueProperty))
        return;
    auto *edit = qobject_cast<QLineEdit *>(editor);
    auto *combo = qobject_cast<QComboBox *>(editor);
    if ((kind == KindIPv4 || kind == KindIPv6) && edit) {
        const QString address = normalizeAddress(edit->text());
        edit->setText(address);
        model->setData(index, address, Qt::EditRole);
    } else if (kind == KindBoolean && combo) {
        // The base class would store the combo box's text, a translated label, instead of the
        // bool.
        model->setData(index, combo->currentData(), Qt::EditRole);
    } else {
        QStyledItemDelegate::setModelData(editor, model, index);
    }
}
