#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

// The editors of the "New value" cells of the node parameters dialog. Each cell carries its
// schema map (entry or field, with "format" and "readonly") under Qt::UserRole; the format
// decides the editor: a spin box for integers and decimals, a combo box for booleans and
// choice lists, a line edit with an input mask for hexadecimal texts and IP addresses, a
// plain line edit for other texts, none for objects, arrays and read-only cells.
//
// The editors restrict what can be typed; they do not encode values for the node. An editor
// the user closes without changing its value writes nothing back, so walking through the
// tree (which opens an editor on every current cell) never rewrites a value the editor cannot
// hold, such as a "UINT32" above the spin box's maximum or a choice the list lacks.
class ParameterDelegate : public QStyledItemDelegate
{
public:
    // The editor family of a format, tested in this order.
    enum eKind {
        KindObject,
        KindArray,
        KindInteger,
        KindDecimal,
        KindBoolean,
        KindChoice,
        KindIPv4,
        KindIPv6,
        KindText
    };

    explicit ParameterDelegate(QObject *parent = nullptr);
    ~ParameterDelegate() override;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    static eKind kindOf(const QString &format);
    // The item texts of a choice-list format: the parts after the format name, numbers
    // (bit positions, masks) left out, each cut at "=".
    static QStringList choiceItems(const QString &format);
    // Each dotted section as a decimal number without leading zeros; an empty or unreadable
    // section becomes 0.
    static QString normalizeAddress(const QString &text);
};
