/*
 * Checks which editor a parameter's format gives, how the items of a choice format are read, and
 * what the tree item holds once an editor is left. Apart from the parsing test, the tests open a
 * real dialog over one node with three parameters, make a cell current so that its editor opens,
 * and send keys to it. Together they fix two rules: an edit is stored with the type its format
 * calls for, and an editor that was opened but not used leaves the value as it was, even one it
 * can't show.
 */
#include "support/paramsdialogtesting.h"
#include "support/testenvironment.h"

#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "params/nodeparamsdialog.h"
#include "params/parameterdelegate.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using namespace ParamsDialogTesting;

// The editors of the "New value" column, driven through the dialog's tree as a person
// would: a cell becomes current, its editor opens, keys go to the editor.
class TestParameterDelegate : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void editorsFollowTheFormat_data();
    void editorsFollowTheFormat();
    void choiceItems_data();
    void choiceItems();
    void editsAreStored_data();
    void editsAreStored();
    void walkingThroughWritesNothing_data();
    void walkingThroughWritesNothing();

private:
    // A dialog over one node holding values, with every row shown; rows are named "before",
    // "p" (the format under test) and "after", the outer two plain texts.
    void openDialog(const QString &format, const QJsonValue &value, bool readOnly = false);
    // Found by object name in the dialog, so openDialog() has to come first.
    QTreeWidget *tree() const { return m_dialog->findChild<QTreeWidget *>("tree"); }
    // Makes the cell current, which opens its editor; the editor or null.
    QWidget *openEditor(QTreeWidgetItem *item, int column);

    std::unique_ptr<Document> m_document;
    std::unique_ptr<DataNode> m_node;
    // Becomes null when the dialog is destroyed, so cleanup() can delete it without a check; in
    // choiceItems(), which opens none, it is null from the start.
    QPointer<NodeParamsDialog> m_dialog;
};

namespace {

// Puts the kind of editor and its limits into one string, so a data row can state them as text: a
// spin box from 0 to 255 becomes "spin 0..255", and no editor becomes "none".
QString describe(QWidget *editor)
{
    if (!editor)
        return QStringLiteral("none");
    if (auto *spin = qobject_cast<QSpinBox *>(editor))
        return QStringLiteral("spin %1..%2").arg(spin->minimum()).arg(spin->maximum());
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items.append(combo->itemText(i));
        return QStringLiteral("combo ") + items.join('|');
    }
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        return edit->inputMask().isEmpty() ? QStringLiteral("line") : QStringLiteral("line ") + edit->inputMask();
    // An editor of another kind gives its class name, so that a failed comparison says what was
    // opened.
    return QString::fromLatin1(editor->metaObject()->className());
}

QString editorText(QWidget *editor)
{
    if (auto *spin = qobject_cast<QSpinBox *>(editor))
        return spin->text();
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        return combo->currentText();
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        return edit->text();
    return QString();
}

} // namespace

void TestParameterDelegate::init()
{
    m_document = std::make_unique<Document>();
    m_document->setLoadFromServer();
    // Set before a dialog is built, as in the program, where the dialog works on the current
    // document.
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    m_node = std::make_unique<DataNode>();
    m_node->insert("mac_address", "0011223344AA");
}

// The dialog goes first, since it was built over the node; the manager lets go of the document
// before that is destroyed.
void TestParameterDelegate::cleanup()
{
    delete m_dialog;
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    m_node.reset();
    m_document.reset();
}

void TestParameterDelegate::openDialog(const QString &format, const QJsonValue &value, bool readOnly)
{
    // The text rows on either side give the cursor a place to come from and a place to go to.
    setParameter(m_node.get(), "before", QStringLiteral("b"));
    setParameter(m_node.get(), "p", value);
    setParameter(m_node.get(), "after", QStringLiteral("a"));
    const QList<QVariant> entries{entry(0, "Before", "before", "STR"), entry(1, "Under test", "p", format, readOnly),
                                  entry(2, "After", "after", "STR")};
    m_dialog = new NodeParamsDialog(nullptr, {m_node.get()}, entries, {"before", "p", "after"}, QString());
    m_dialog->show();
    // Showing a window is asynchronous, so this waits until it is on screen before a cell is made
    // current.
    QVERIFY2(QTest::qWaitForWindowExposed(m_dialog), "dialog not shown");
}

// Making the cell current is what opens the editor. itemWidget() also returns an editor opened by
// a delegate, and null where none was.
QWidget *TestParameterDelegate::openEditor(QTreeWidgetItem *item, int column)
{
    tree()->setCurrentItem(item, column);
    return tree()->itemWidget(item, column);
}

void TestParameterDelegate::editorsFollowTheFormat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("editor");

    // The limits of int, which is what a QSpinBox can hold.
    const QString fullRange = QStringLiteral("spin -2147483648..2147483647");
    QTest::newRow("INT8") << "INT8" << false << 3 << "spin -128..127";
    QTest::newRow("INT16") << "INT16" << false << 3 << "spin -32768..32767";
    QTest::newRow("INT32") << "INT32" << false << 3 << fullRange;
    QTest::newRow("UINT8") << "UINT8" << false << 3 << "spin 0..255";
    QTest::newRow("UINT16") << "UINT16" << false << 3 << "spin 0..65535";
    // The upper half of the unsigned range doesn't fit into an int; walkingThroughWritesNothing()
    // checks that such a value survives.
    QTest::newRow("UINT32 stops at the spin box maximum") << "UINT32" << false << 3 << "spin 0..2147483647";
    // The narrow ranges belong to the plain names such as UINT8. A longer name that contains INT
    // gets the full range, negative numbers included.
    QTest::newRow("other integer formats") << "MUL_UINT|100" << false << 3 << fullRange;
    QTest::newRow("byte slice") << "BYTE_SLICE_UINT|3|5" << false << 3 << fullRange;
    QTest::newRow("decimal, whole numbers") << "MUL_DOUBLE|0.25" << false << 3 << "spin -65534..65535";
    // The name contains both DBL and INT; INT decides, as the range shows.
    QTest::newRow("INT before DBL") << "MUL_DBL_VIEW_INT|0.625" << false << 3 << fullRange;
    QTest::newRow("boolean") << "BYTE_BOOL|01" << false << 3 << "combo True|False";
    QTest::newRow("plain list") << "VAR_LIST|disabled|monitor|announcer" << false << 3
                                << "combo disabled|monitor|announcer";
    // The part after "=" is left out, so the list shows names and not their values.
    QTest::newRow("list with values") << "VAR_LIST_WITH_VALUES|OFF=0|SP=1|LE=2|OBS=4|T2T=7|DFU=240" << false << 3
                                      << "combo OFF|SP|LE|OBS|T2T|DFU";
    // The two numbers after this name are positions and not choices, so three items remain of five
    // parts. BYTE_STR below leaves out one part in the same way.
    QTest::newRow("bit positions left out") << "BYTE_SLICE_VAR_LIST|2|3|OFF|SOLID|PULSE" << false << 3
                                            << "combo OFF|SOLID|PULSE";
    QTest::newRow("byte string") << "BYTE_STR|80|D|S" << false << 3 << "combo D|S";
    // The number at the end of the name sets the length of the mask; "H" asks for a hex digit.
    // Without a number, or with 0, there is no mask.
    QTest::newRow("four hex digits") << "HEXSTRING4" << false << 3 << "line HHHH";
    QTest::newRow("hex string, no length") << "HEXSTRING" << false << 3 << "line";
    QTest::newRow("hex string of length 0") << "HEXSTRING0" << false << 3 << "line";
    // One required digit and 38 optional ones, so up to 39 can be typed.
    QTest::newRow("hex of any length") << "HEXVAR" << false << 3 << "line H" + QString(38, 'h');
    QTest::newRow("IPV4") << "IPV4" << false << 3 << "line 000.000.000.000;_";
    QTest::newRow("IPV6 is six dotted sections") << "IPV6" << false << 3 << "line 000.000.000.000.000.000;_";
    // The address mask goes by the start of the name, so a suffix doesn't matter.
    QTest::newRow("starts with IPV4") << "IPV4_GW" << false << 3 << "line 000.000.000.000;_";
    QTest::newRow("bit array") << "ARR_BIT|0F" << false << 3 << "line";
    QTest::newRow("version") << "VERSION" << false << 3 << "line";
    QTest::newRow("text") << "STR" << false << 3 << "line";
    QTest::newRow("object") << "OBJECT" << false << 3 << "none";
    QTest::newRow("array") << "ARRAY" << false << 3 << "none";
    QTest::newRow("variable array") << "VARIABLE_SIZE_ARRAY" << false << 3 << "none";
    QTest::newRow("read-only") << "UINT8" << true << 3 << "none";
    // Column 3 is the one that can be edited; the others open nothing even for a writable
    // parameter.
    QTest::newRow("column 0") << "UINT8" << false << 0 << "none";
    QTest::newRow("column 1") << "UINT8" << false << 1 << "none";
    QTest::newRow("column 2") << "UINT8" << false << 2 << "none";
}

void TestParameterDelegate::editorsFollowTheFormat()
{
    QFETCH(QString, format);
    QFETCH(bool, readOnly);
    QFETCH(int, column);
    QFETCH(QString, editor);
    // The value is null, so the editor can depend on nothing but the format.
    openDialog(format, QJsonValue(QJsonValue::Null), readOnly);
    QCOMPARE(describe(openEditor(parameterRow(tree(), "p"), column)), editor);
}

// The format is split at "|" and its name dropped. For "BYTE_STR|2|ON = 1|OFF=0" the 2 goes as
// well, the rest is cut at "=" and trimmed, which leaves "ON" and "OFF".
void TestParameterDelegate::choiceItems_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("blanks trimmed") << "VAR_LIST| on | off " << QStringList{"on", "off"};
    QTest::newRow("value after =") << "BYTE_STR|2|ON = 1|OFF=0" << QStringList{"ON", "OFF"};
    // An empty part stays as an empty item, so the items after it keep their positions.
    QTest::newRow("empty parts kept") << "VAR_LIST|a||b" << QStringList{"a", "", "b"};
    QTest::newRow("name only") << "VAR_LIST" << QStringList{};
}

void TestParameterDelegate::choiceItems()
{
    QFETCH(QString, format);
    QFETCH(QStringList, items);
    QCOMPARE(ParameterDelegate::choiceItems(format), items);
}

void TestParameterDelegate::editsAreStored_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("value"); // the node's value, JSON
    QTest::addColumn<QString>("shown"); // the editor's text when it opens
    // Typed after selecting all, ">" pressing Right; or "<up>", "<down>" or "<clear>".
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QVariant>("stored");

    QTest::newRow("address with leading zeros") << "IPV4" << "null" << "..." << "010001000005" << QVariant("10.1.0.5");
    // Three presses of Right pass over the third section, which stays blank and is stored as 0.
    QTest::newRow("blank section is 0") << "IPV4" << "null" << "..." << "010001>>>005" << QVariant("10.1.0.5");
    QTest::newRow("six sections") << "IPV6" << "\"1.2.3.4.5.6\"" << "1.2.3.4.5.6" << "001.002.3.4.5.060"
                                  << QVariant("1.2.3.4.5.60");
    // "False" is the second item, so Up selects "True". What is stored is a boolean and not the
    // item's text.
    QTest::newRow("false opens on False, True stores true")
        << "BYTE_BOOL|01" << "false" << "False" << "<up>" << QVariant(true);
    QTest::newRow("number typed") << "UINT8" << "7" << "7" << "42" << QVariant(42);
    // The third 9 would make 999, above 255, so the spin box refuses it and 99 remains.
    QTest::newRow("number above the range") << "UINT8" << "7" << "7" << "999" << QVariant(99);
    QTest::newRow("choice") << "BYTE_STR|80|D|S" << "\"D\"" << "D" << "<down>" << QVariant("S");
    // A cleared text is stored as an empty string and doesn't count as a value that was never
    // filled.
    QTest::newRow("cleared text") << "STR" << "\"abc\"" << "abc" << "<clear>" << QVariant("");
}

void TestParameterDelegate::editsAreStored()
{
    QFETCH(QString, format);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QFETCH(QString, keys);
    QFETCH(QVariant, stored);
    openDialog(format, json(value));
    QTreeWidgetItem *item = parameterRow(tree(), "p");
    QWidget *editor = openEditor(item, 3);
    QVERIFY(editor);
    // Rows with "..." stand for an empty address, whose opening text isn't compared.
    if (shown != "...")
        QCOMPARE(editorText(editor), shown);
    if (keys == "<up>") {
        QTest::keyClick(editor, Qt::Key_Up);
    } else if (keys == "<down>") {
        QTest::keyClick(editor, Qt::Key_Down);
    } else {
        // Selects the old value so that the first key replaces it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        const QString typed = keys == "<clear>" ? QString() : keys;
        // For "<clear>" the loop below has nothing to type, so the selection is deleted here.
        if (typed.isEmpty())
            QTest::keyClick(editor, Qt::Key_Backspace);
        for (const QChar key : typed) {
            if (key == '>')
                QTest::keyClick(editor, Qt::Key_Right);
            else
                QTest::keyClick(editor, key.toLatin1());
        }
    }
    // Tab leaves the cell and commits the editor. The result is then read from the tree item, not
    // from the node.
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(item->data(3, Qt::EditRole), stored);
}

void TestParameterDelegate::walkingThroughWritesNothing_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QVariant>("kept");
    QTest::newRow("UINT32 above the spin box maximum") << "UINT32" << "3000000000" << QVariant(3000000000.0);
    QTest::newRow("INT8 out of range") << "INT8" << "500" << QVariant(500.0);
    QTest::newRow("choice the list lacks") << "VAR_LIST|on|off" << "\"auto\"" << QVariant("auto");
    QTest::newRow("boolean matching no item") << "BYTE_BOOL|01" << "\"maybe\"" << QVariant("maybe");
    QTest::newRow("address not normalised") << "IPV4" << "\"010.1.0.5\"" << QVariant("010.1.0.5");
    QTest::newRow("text longer than its mask") << "HEXSTRING4" << "\"12345\"" << QVariant("12345");
    // A spin box has to show some number, but that must not be stored for a parameter without a
    // value.
    QTest::newRow("never filled") << "UINT8" << "null" << QVariant();
}

void TestParameterDelegate::walkingThroughWritesNothing()
{
    QFETCH(QString, format);
    QFETCH(QString, value);
    QFETCH(QVariant, kept);
    openDialog(format, json(value));
    QTreeWidgetItem *item = parameterRow(tree(), "p");
    // Checks the starting value first, so that the same comparison at the end proves that nothing
    // was written.
    QCOMPARE(item->data(3, Qt::EditRole), kept);

    // Down from the text row above moves the cursor onto the cell, which opens its editor;
    // Tab moves on, committing it.
    QWidget *above = openEditor(parameterRow(tree(), "before"), 3);
    // A line edit has no use for Down, so the key reaches the tree; a spin box or a list would
    // take it to change its own value.
    QVERIFY(qobject_cast<QLineEdit *>(above));
    QTest::keyClick(above, Qt::Key_Down);
    QCOMPARE(tree()->currentItem(), item);
    QWidget *editor = tree()->itemWidget(item, 3);
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_Tab);
    // The editor is gone, so the commit has taken place before the value is compared.
    QVERIFY(!tree()->itemWidget(item, 3));
    QCOMPARE(item->data(3, Qt::EditRole), kept);
}

MORVANDE_TEST_MAIN(TestParameterDelegate)
#include "tst_parameterdelegate.moc"
