/*
 * Checks a dialog that renames a group of anchors from a template with {NUM} and {NAME}
 * placeholders. A test builds a Fixture, which loads a small project, makes it current and records
 * name updates, then opens a Dialog on some of its anchors, types a template by key clicks and
 * reads back the preview, the message boxes and the project. The Fixture has to outlive the
 * Dialog, because the dialog works on the fixture's anchors. Template expansion is also tested
 * without a window, through the static applyTemplate.
 */
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "support/documentbuilder.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"
#include "views/renamedialog.h"

#include <QApplication>
#include <QBrush>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

// A current project whose anchors stand, by name, at these places of the Hall:
//     "A2" (0, 0)     "A1" (2000, 0)     "B" (1000, 300)     "C" (0, 2000)
// so their reading order is A2, B, A1, C. "Other" stands in the Annex and is not renamed.
struct Fixture
{
    // B lies 300 lower than A2 and A1 and still comes between them: a height difference that small
    // counts as one row, in which x decides. A plain sort by y would give A2, A1, B, C. The
    // project lists them as C, A1, B, A2, so a test can tell project order from reading order.
    Fixture()
        : announced()
        , document(DocumentBuilder::build(R"({"anchors": [
              {"name": "C", "area": "Hall", "x": 0, "y": 2000},
              {"name": "A1", "area": "Hall", "x": 2000, "y": 0},
              {"name": "B", "area": "Hall", "x": 1000, "y": 300},
              {"name": "A2", "area": "Hall", "x": 0, "y": 0},
              {"name": "Other", "area": "Annex"}]})"))
    {
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        // The lambda writes through this for as long as the nodes model lives, so announced is
        // declared ahead of document and is destroyed after it.
        QObject::connect(document->getNodesModel(), &NodesModel::NotifyAnchorEvent,
                         [this](eNotify code, Anchor *anchor) {
                             // The name is read at the moment of the event, so an update sent
                             // before the anchor has its final name would show up in the list.
                             if (code == Update)
                                 announced.append(anchor->getName());
                         });
    }

    // The body runs before document is destroyed, so the manager is not left pointing at a deleted
    // document.
    ~Fixture() { DocumentsManager::Instance()->setCurrentDocument(nullptr); }

    Anchor *anchor(const QString &name) const { return DocumentBuilder::anchor(document.get(), name); }
    QList<Anchor *> anchors(const QStringList &names) const
    {
        QList<Anchor *> list;
        for (const QString &name : names)
            list.append(anchor(name));
        return list;
    }
    // Every anchor's name, in the order of the project.
    QStringList names() const
    {
        QStringList names;
        for (const Anchor *anchor : document->getNodesModel()->getAnchors())
            names.append(anchor->getName());
        return names;
    }
    // Any set bit counts, so this also catches a change other than a new name.
    bool anyFlagged() const
    {
        for (const Anchor *anchor : document->getNodesModel()->getAnchors()) {
            if (anchor->getChangedFlags() != 0)
                return true;
        }
        return false;
    }

    QStringList announced;
    std::unique_ptr<Document> document;
};

// The dialog on screen as the anchors panel opens it.
struct Dialog
{
    explicit Dialog(const QList<Anchor *> &anchors)
        : dialog(anchors)
    {
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    }

    QLineEdit *templateEdit() const { return child<QLineEdit>(&dialog, "templateLineEdit"); }
    QTableWidget *table() const { return child<QTableWidget>(&dialog, "previewTable"); }

    // Sends one key per character, so the dialog passes through half-typed templates: "X{NUM}"
    // goes by way of "X{" and "X{N", which are errors until the brace is closed. An empty text
    // sends no keys and just leaves the field cleared.
    void type(const QString &text)
    {
        templateEdit()->clear();
        QTest::keyClicks(templateEdit(), text);
    }

    // The preview as shown, row by row: "current -> new".
    QStringList preview() const
    {
        QStringList rows;
        for (int row = 0; row < table()->rowCount(); ++row)
            rows.append(table()->item(row, 0)->text() + " -> " + table()->item(row, 1)->text());
        return rows;
    }

    // A message box raised by the click comes and goes before this returns, so its answer must be
    // queued with ScriptedPrompts beforehand.
    void clickOk()
    {
        auto *box = child<QDialogButtonBox>(&dialog, "buttonBox");
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }

    RenameDialog dialog;
};

} // namespace

// QtTest runs each test slot by itself; a slot ending in _data fills the table for the slot of the
// same name without the ending, which then runs once per row.
class TestRenameDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void templates_data();
    void templates();
    void previewNumbersInReadingOrder();
    void badPlaceholderTurnsNewNamesRed();
    void insertButtons();
    void refusedTemplates_data();
    void refusedTemplates();
    void duplicatesAskFirst_data();
    void duplicatesAskFirst();
    void noWarning_data();
    void noWarning();
    void numberingIgnoresThePreviewOrder();
    void cancelChangesNothing();
    void lastTemplateOfferedAgain();
};

void TestRenameDialog::init()
{
    // QtTest calls init before each test function and each data row. Removing the group drops the
    // stored template and layout together; otherwise a dialog would open with the template of the
    // test before, and previews expected to be blank at the start would not be.
    QSettings().remove("RenameDialog");
}

void TestRenameDialog::templates_data()
{
    // The values of a row must follow the order and exact types of these columns.
    QTest::addColumn<QString>("nameTemplate");
    QTest::addColumn<QStringList>("current");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("error");

    const QStringList three{"x", "y", "z"};
    const QStringList letters{"ABCDEFGH"};
    // The form is {NUM:start:length} with both pieces optional. Start defaults to 1 and the number
    // goes up by one per anchor; length pads with zeros, so start 9 and length 2 give 09, 10, 11.
    QTest::newRow("number") << "A{NUM}" << three << QStringList{"A1", "A2", "A3"} << false;
    QTest::newRow("number from 9 in two digits") << "A{NUM:9:2}" << three << QStringList{"A09", "A10", "A11"} << false;
    QTest::newRow("number from 0") << "{NUM:0}" << three << QStringList{"0", "1", "2"} << false;
    QTest::newRow("length 0 fills nothing") << "{NUM:1:0}" << three << QStringList{"1", "2", "3"} << false;
    // Length is a minimum, so 123 stays whole at length 2. The longest length accepted is 64; 65
    // is an error further down.
    QTest::newRow("never cut") << "{NUM:123:2}" << QStringList{"x"} << QStringList{"123"} << false;
    QTest::newRow("length 64") << "{NUM:7:64}" << QStringList{"x"} << QStringList{QString(63, '0') + "7"} << false;
    // The counter wraps like an unsigned 32-bit value: 4294967295 is the largest, so the second
    // anchor gets 0. A start of 4294967296 no longer fits and is an error.
    QTest::newRow("32 bits wrap") << "{NUM:4294967295}" << QStringList{"x", "y"} << QStringList{"4294967295", "0"}
                                  << false;
    // Empty pieces count as left out.
    QTest::newRow("insert button's text") << "{NUM::}" << three << QStringList{"1", "2", "3"} << false;
    QTest::newRow("two numbers") << "{NUM}-{NUM:5}" << QStringList{"x", "y"} << QStringList{"1-5", "2-6"} << false;

    // In {NAME:start:length} letters count from 1, and a negative start counts from the end, -1
    // being the last. A negative length reaches backwards and includes the start: 5 and -2 take D
    // and E, in their normal order. Without a length the rest of the name is taken.
    QTest::newRow("name") << "{NAME}" << letters << QStringList{"ABCDEFGH"} << false;
    QTest::newRow("name, from 2 for 3") << "{NAME:2:3}" << letters << QStringList{"BCD"} << false;
    QTest::newRow("name, last 3") << "{NAME:-3}" << letters << QStringList{"FGH"} << false;
    QTest::newRow("name, 2 ending at the last") << "{NAME:-1:-2}" << letters << QStringList{"GH"} << false;
    QTest::newRow("name, 2 ending at 5") << "{NAME:5:-2}" << letters << QStringList{"DE"} << false;
    // Whatever falls outside the name is left out: five letters ending at B would begin before A,
    // so AB remains. In a name of eight letters -20 stands for position -11, and three letters
    // from there do not reach the name, which gives an empty result and no error.
    QTest::newRow("name, 5 ending at 2") << "{NAME:2:-5}" << letters << QStringList{"AB"} << false;
    QTest::newRow("name, beyond the end") << "{NAME:20}" << letters << QStringList{""} << false;
    QTest::newRow("name, before the start") << "{NAME:-20:3}" << letters << QStringList{""} << false;
    // Start plus length would overflow a 32-bit int here, so the range cannot be worked out by
    // adding them in that type.
    QTest::newRow("name, extreme numbers") << "{NAME:2147483647:2147483647}{NAME:-2147483647:-2147483647}"
                                           << letters << QStringList{""} << false;
    QTest::newRow("name cut to 255") << "{NAME}" << QStringList{QString(300, 'n')} << QStringList{QString(255, 'n')}
                                     << false;
    QTest::newRow("name of each anchor") << "{NAME:1:1}{NUM}" << QStringList{"Hall", "Annex"}
                                         << QStringList{"H1", "A2"} << false;

    // Now come faulty templates, with some odd but valid ones near the end. A bad placeholder
    // becomes {ERROR} while the text and the good placeholders around it are still filled in, as
    // in {ERROR}z1.
    QTest::newRow("keyword in lower case") << "{num}x" << three << QStringList{"{ERROR}x", "{ERROR}x", "{ERROR}x"}
                                           << true;
    QTest::newRow("name from 0") << "{NAME:0}y" << letters << QStringList{"{ERROR}y"} << true;
    QTest::newRow("name of length 0") << "{NAME:1:0}" << letters << QStringList{"{ERROR}"} << true;
    QTest::newRow("negative number") << "{NUM:-1}z{NUM}" << QStringList{"x"} << QStringList{"{ERROR}z1"} << true;
    QTest::newRow("too many pieces") << "{NUM:1:2:3}-{NAME:1:1}" << letters << QStringList{"{ERROR}-A"} << true;
    QTest::newRow("length 65") << "{NUM:1:65}!" << QStringList{"x"} << QStringList{"{ERROR}!"} << true;
    QTest::newRow("huge length") << "{NUM:1:999999999}" << QStringList{"x"} << QStringList{"{ERROR}"} << true;
    QTest::newRow("start beyond 32 bits") << "{NUM:4294967296}" << QStringList{"x"} << QStringList{"{ERROR}"} << true;
    QTest::newRow("signed start") << "{NUM:+1}" << QStringList{"x"} << QStringList{"{ERROR}"} << true;
    QTest::newRow("blank in a number") << "{NUM: 1}" << QStringList{"x"} << QStringList{"{ERROR}"} << true;
    QTest::newRow("text as a number") << "{NAME:two}" << letters << QStringList{"{ERROR}"} << true;
    QTest::newRow("empty braces") << "{}" << QStringList{"x"} << QStringList{"{ERROR}"} << true;
    // With no closing brace the result has none either: {ERROR stands for the rest of the
    // template.
    QTest::newRow("unclosed") << "X{NUM" << three << QStringList{"X{ERROR", "X{ERROR", "X{ERROR"} << true;
    QTest::newRow("unclosed after a closed one") << "{NUM}{NAME}{" << QStringList{"x"} << QStringList{"1x{ERROR"}
                                                 << true;
    QTest::newRow("closing brace alone") << "a}b" << QStringList{"x"} << QStringList{"a}b"} << false;
    // A placeholder ends at the first closing brace, so "A{NUM" is read as one unknown keyword and
    // the inner {NUM} is not filled in.
    QTest::newRow("brace inside a placeholder") << "{A{NUM}" << QStringList{"x"} << QStringList{"{ERROR}"} << true;
    QTest::newRow("literal only") << "Anchor" << QStringList{"x", "y"} << QStringList{"Anchor", "Anchor"} << false;
    // An empty name is no error to applyTemplate; refusing it is left to the dialog, as
    // refusedTemplates checks.
    QTest::newRow("empty template") << "" << QStringList{"x"} << QStringList{""} << false;
    QTest::newRow("no anchors") << "A{NUM}" << QStringList{} << QStringList{} << false;
}

void TestRenameDialog::templates()
{
    QFETCH(QString, nameTemplate);
    QFETCH(QStringList, current);
    QFETCH(QStringList, expected);
    QFETCH(bool, error);
    // Starts as the opposite of the expected value, so the test fails unless applyTemplate writes
    // the flag, for success as well as for an error.
    bool templateError = !error;
    QCOMPARE(RenameDialog::applyTemplate(nameTemplate, current, templateError), expected);
    QCOMPARE(templateError, error);
}

void TestRenameDialog::previewNumbersInReadingOrder()
{
    Fixture f;
    // The anchors are handed over in project order; the rows must come out in reading order.
    Dialog d(f.anchors({"C", "A1", "B", "A2"}));
    QCOMPARE(d.dialog.objectName(), QString("RenameDialog"));
    QCOMPARE(d.dialog.windowTitle(), QString("Rename"));
    QCOMPARE(d.preview(), QStringList({"A2 -> ", "B -> ", "A1 -> ", "C -> "}));
    d.type("R{NUM:9:2}-{NAME}");
    QCOMPARE(d.preview(), QStringList({"A2 -> R09-A2", "B -> R10-B", "A1 -> R11-A1", "C -> R12-C"}));
    // Nothing changes before OK.
    QCOMPARE(f.names(), QStringList({"C", "A1", "B", "A2", "Other"}));
    QVERIFY(!f.anyFlagged());
}

void TestRenameDialog::badPlaceholderTurnsNewNamesRed()
{
    Fixture f;
    Dialog d(f.anchors({"A1", "A2"}));
    d.type("X{num}");
    QCOMPARE(d.preview(), QStringList({"A2 -> X{ERROR}", "A1 -> X{ERROR}"}));
    for (int row = 0; row < 2; ++row) {
        QCOMPARE(d.table()->item(row, 1)->foreground().color(), QColor(Qt::red));
        // An invalid variant means that no colour is set on the cell. The current names must stay
        // that way, and the new names must return to it once the template is right, not merely be
        // painted in another colour.
        QVERIFY(!d.table()->item(row, 0)->data(Qt::ForegroundRole).isValid());
    }
    d.type("X{NUM}");
    for (int row = 0; row < 2; ++row)
        QVERIFY(!d.table()->item(row, 1)->data(Qt::ForegroundRole).isValid());
}

void TestRenameDialog::insertButtons()
{
    Fixture f;
    Dialog d(f.anchors({"A1"}));
    d.type("AB");
    // The cursor stands between A and B. It ends up behind the first inserted text, so the second
    // button's text lands just before B.
    d.templateEdit()->setCursorPosition(1);
    QTest::mouseClick(child<QPushButton>(&d.dialog, "numInsertBtn"), Qt::LeftButton);
    QCOMPARE(d.templateEdit()->text(), QString("A{NUM::}B"));
    QTest::mouseClick(child<QPushButton>(&d.dialog, "nameInsertBtn"), Qt::LeftButton);
    QCOMPARE(d.templateEdit()->text(), QString("A{NUM::}{NAME::}B"));
    // A, the number 1, the name A1 and B make A1A1B.
    QCOMPARE(d.preview(), QStringList({"A1 -> A1A1B"}));
}

void TestRenameDialog::refusedTemplates_data()
{
    // The first and the last two rows hold no bad placeholder; they are refused because the names
    // they give are empty or blank. "A1" and "A2" have two letters, so a start of 20 leaves
    // nothing.
    QTest::addColumn<QString>("nameTemplate");
    QTest::newRow("empty") << "";
    QTest::newRow("bad placeholder") << "A{NUM:x}";
    QTest::newRow("unclosed") << "A{NUM";
    // An anchor is never left without a name.
    QTest::newRow("no name left") << "{NAME:20}";
    QTest::newRow("blank names") << "  ";
}

void TestRenameDialog::refusedTemplates()
{
    QFETCH(QString, nameTemplate);
    Fixture f;
    Dialog d(f.anchors({"A1", "A2"}));
    d.type(nameTemplate);
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Ok);
    d.clickOk();
    QCOMPARE(prompts.calls().size(), 1);
    QCOMPARE(prompts.calls().first().icon, QMessageBox::Critical);
    QCOMPARE(prompts.calls().first().title, QString("Error"));
    QCOMPARE(prompts.calls().first().text,
             QString("Renaming failed due to a template error. Please check the template and try again."));
    QCOMPARE(prompts.calls().first().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(d.dialog.isVisible());
    QCOMPARE(f.names(), QStringList({"C", "A1", "B", "A2", "Other"}));
    QVERIFY(!f.anyFlagged());
}

void TestRenameDialog::duplicatesAskFirst_data()
{
    QTest::addColumn<QStringList>("renamed");
    QTest::addColumn<QString>("nameTemplate");
    // These are the names of the whole project in project order. In the first row A1 keeps the
    // plain X and A2 gets the suffix, although A2 comes first in reading order. In the second the
    // anchor outside the rename keeps its name and the renamed one yields.
    QTest::addColumn<QStringList>("names");
    // Two new names alike: one of them gets the suffix.
    QTest::newRow("same new name") << QStringList{"A1", "A2"} << "X"
                                   << QStringList{"C", "X", "B", "X (2)", "Other"};
    // The name of an anchor outside the rename.
    QTest::newRow("name of another anchor") << QStringList{"A1"} << "Other"
                                            << QStringList{"C", "Other (2)", "B", "A2", "Other"};
}

void TestRenameDialog::duplicatesAskFirst()
{
    QFETCH(QStringList, renamed);
    QFETCH(QString, nameTemplate);
    QFETCH(QStringList, names);
    Fixture f;
    Dialog d(f.anchors(renamed));
    d.type(nameTemplate);

    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Cancel);
    d.clickOk();
    QCOMPARE(prompts.calls().size(), 1);
    QCOMPARE(prompts.calls().first().icon, QMessageBox::Warning);
    QCOMPARE(prompts.calls().first().title, QString("Duplication"));
    QCOMPARE(prompts.calls().first().text, QString("Duplicate anchor names detected. A unique suffix will be "
                                                   "automatically added to ensure uniqueness."));
    QCOMPARE(prompts.calls().first().buttons, QMessageBox::Ok | QMessageBox::Cancel);
    QVERIFY(d.dialog.isVisible());
    QCOMPARE(f.names(), QStringList({"C", "A1", "B", "A2", "Other"}));
    QVERIFY(!f.anyFlagged());

    prompts.answerMessage(QMessageBox::Ok);
    d.clickOk();
    // The calls add up over the test, so 2 means that the second click asked once more.
    QCOMPARE(prompts.calls().size(), 2);
    QVERIFY(!d.dialog.isVisible());
    QCOMPARE(d.dialog.result(), int(QDialog::Accepted));
    QCOMPARE(f.names(), names);
    // Every renamed anchor is flagged and announced with its final name.
    QCOMPARE(f.announced.size(), renamed.size());
    // The lookup by announced name relies on it being the final one; after an update sent with a
    // name in between, no anchor would carry it.
    for (const QString &name : qAsConst(f.announced)) {
        QVERIFY(f.anchor(name)->isChanged());
        QVERIFY(names.contains(name));
    }
}

void TestRenameDialog::noWarning_data()
{
    QTest::addColumn<QStringList>("renamed");
    QTest::addColumn<QString>("nameTemplate");
    QTest::addColumn<QStringList>("names");
    // Updates are expected in reading order: in the swap the former A2 comes first and is by then
    // called A1. The swap needs no suffix, because both old names are given up in the same rename.
    QTest::addColumn<QStringList>("announced");
    // In reading order A2 comes first: A2 becomes A1 and A1 becomes A2.
    QTest::newRow("swap") << QStringList{"A1", "A2"} << "A{NUM}" << QStringList{"C", "A2", "B", "A1", "Other"}
                          << QStringList{"A1", "A2"};
    // A new name equal to the anchor's own is neither a duplicate nor a change.
    QTest::newRow("own names") << QStringList{"A1", "B"} << "{NAME}" << QStringList{"C", "A1", "B", "A2", "Other"}
                               << QStringList{};
    // A1 gives A and 1, its old name, while B gives B1, so one anchor of the two is updated.
    QTest::newRow("partly the same") << QStringList{"A1", "B"} << "{NAME:1:1}1"
                                     << QStringList{"C", "A1", "B1", "A2", "Other"} << QStringList{"B1"};
}

void TestRenameDialog::noWarning()
{
    QFETCH(QStringList, renamed);
    QFETCH(QString, nameTemplate);
    QFETCH(QStringList, names);
    QFETCH(QStringList, announced);
    Fixture f;
    Dialog d(f.anchors(renamed));
    d.type(nameTemplate);
    ScriptedPrompts prompts; // no question may come
    d.clickOk();
    QCOMPARE(d.dialog.result(), int(QDialog::Accepted));
    QCOMPARE(f.names(), names);
    // Only anchors whose name changed count as changed.
    QCOMPARE(f.announced, announced);
    for (const QString &name : names)
        QCOMPARE(f.anchor(name)->isChanged(), announced.contains(name));
}

void TestRenameDialog::numberingIgnoresThePreviewOrder()
{
    Fixture f;
    Dialog d(f.anchors({"C", "A1", "B", "A2"}));
    // Sorting the preview by the current name does not change who gets which number.
    QHeaderView *header = d.table()->horizontalHeader();
    // A header takes mouse events on its viewport. The point lies ten pixels into the first
    // column, which holds the current names.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(0) + 10, header->height() / 2));
    QCOMPARE(d.preview(), QStringList({"A1 -> ", "A2 -> ", "B -> ", "C -> "}));
    d.type("N{NUM}");
    QCOMPARE(d.preview(), QStringList({"A1 -> N3", "A2 -> N1", "B -> N2", "C -> N4"}));
    d.clickOk();
    // Reading order A2, B, A1, C hands out 1 to 4, so in project order C gets 4, A1 3, B 2 and A2
    // 1.
    QCOMPARE(f.names(), QStringList({"N4", "N3", "N2", "N1", "Other"}));
}

void TestRenameDialog::cancelChangesNothing()
{
    Fixture f;
    Dialog d(f.anchors({"A1", "A2"}));
    d.type("X{NUM}");
    QTest::mouseClick(child<QDialogButtonBox>(&d.dialog, "buttonBox")->button(QDialogButtonBox::Cancel),
                      Qt::LeftButton);
    QCOMPARE(d.dialog.result(), int(QDialog::Rejected));
    QCOMPARE(f.names(), QStringList({"C", "A1", "B", "A2", "Other"}));
    QVERIFY(!f.anyFlagged());
}

void TestRenameDialog::lastTemplateOfferedAgain()
{
    Fixture f;
    {
        // The inner scope destroys the first dialog without OK or Cancel, so the template has to
        // be stored even when no rename took place.
        Dialog d(f.anchors({"A1", "A2"}));
        QCOMPARE(d.templateEdit()->text(), QString());
        d.type("Z{NUM:3}");
    }
    Dialog again(f.anchors({"B", "C"}));
    QCOMPARE(again.templateEdit()->text(), QString("Z{NUM:3}"));
    // The stored template fills the preview at once, without typing, and its start of 3 applies
    // anew to the anchors of this dialog.
    QCOMPARE(again.preview(), QStringList({"B -> Z3", "C -> Z4"}));
    QVERIFY(QSettings().contains("RenameDialog/geometry"));
    QVERIFY(QSettings().contains("RenameDialog/splitter_state"));
    QVERIFY(QSettings().contains("RenameDialog/header_state"));
}

// The .moc include below is needed because a class with Q_OBJECT is defined in a .cpp file, so its
// generated code has to be compiled here.
MORVANDE_TEST_MAIN(TestRenameDialog)
#include "tst_renamedialog.moc"
