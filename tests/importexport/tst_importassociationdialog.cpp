/*
 * Checks the dialog that asks what to do when an imported row names a MAC address that an existing
 * item already holds. A Project first makes a document with such an item current, then a dialog is
 * built from an import kind, a row number and a record, and its widgets are read or clicked. The
 * accepted choice outlives the dialog, so the test of it builds several in turn and must run
 * before others could change it. The picture is taken in a child process, which runs ScreenChecks
 * instead of the main test class.
 */
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "importexport/importassociationdialog.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/screenchecks.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <memory>

namespace {

using Record = QHash<QString, QVariant>;

// The builder texts, the node lookup and the records share this one address; the row with another
// address relies on it being different.
const QString kMac = QStringLiteral("AABBCCDDEEFF");

// Node AABBCCDDEEFF held by anchor "Hall A" (node type "WIN") or by trackable "Tag 1"
// ("TO"), made the current document.
struct Project
{
    // The node's type is set to fit its holder before the document becomes current. The dialog is
    // handed no document, so the holder's name it shows has to come from the current one. A
    // Project must therefore exist before the dialog is built.
    explicit Project(const QString &holder)
        : document(DocumentBuilder::build(
                  holder == QLatin1String("trackable")
                          ? QStringLiteral(R"({"trackables": [{"name": "Tag 1", "area": "Hall", "mac": "%1"}]})").arg(kMac)
                          : QStringLiteral(R"({"anchors": [{"name": "Hall A", "area": "Hall", "mac": "%1"}]})").arg(kMac)))
    {
        DocumentBuilder::node(document.get(), kMac)->setType(holder == QLatin1String("trackable") ? "TO" : "WIN");
        DocumentsManager::Instance()->setCurrentDocument(document.get());
    }

    std::unique_ptr<Document> document;
    // Members are destroyed in reverse order, so this one goes while the document still exists.
    // Swapping the two would delete the document first.
    CurrentDocumentReset reset;
};

// A null name leaves the key out of the record, as for a row without a name, while an empty but
// non-null name would be inserted.
Record record(const QString &mac, const QString &name)
{
    Record row{{QStringLiteral("mac_address"), mac}};
    if (!name.isNull())
        row.insert(QStringLiteral("name"), name);
    return row;
}

// What the widgets show, apart from what getResult() makes of it: the box can be checked and
// disabled at once, and then its check does not count.
struct Choice
{
    bool keep;
    bool remove;
    bool removeEnabled;
};

// The values fill Choice by position, so their order must follow its fields.
Choice shown(const ImportAssociationDialog &dialog)
{
    return {child<QRadioButton>(&dialog, "rb_keep")->isChecked(), child<QCheckBox>(&dialog, "cb_delete")->isChecked(),
            child<QCheckBox>(&dialog, "cb_delete")->isEnabled()};
}

// The dialog has no parent, so the caller owns it. Each call builds a new one, which starts from
// the choice remembered at that time.
ImportAssociationDialog *question()
{
    return new ImportAssociationDialog(nullptr, ImportAssociationDialog::ImportAnchors, 2,
                                       record(kMac, QStringLiteral("Hall B")));
}

} // namespace

// Runs in a child process on a virtual screen (TestImportAssociationDialog::screenshot starts it).
class ScreenChecks : public QObject
{
    Q_OBJECT
private slots:
    // Arguments: the folder for the picture.
    void anchorQuestion()
    {
        // The folder comes from the parent process, which looks for the picture there afterwards.
        const QDir folder(screenCheckArguments().value(0));
        // The child process shares no memory with the test that started it, so it needs a current
        // document of its own.
        Project project(QStringLiteral("anchor"));
        ImportAssociationDialog dialog(nullptr, ImportAssociationDialog::ImportAnchors, 2,
                                       record(kMac, QStringLiteral("Hall <B>")));
        dialog.show();
        // The window must be on screen, and its pending events handled, before it is grabbed;
        // otherwise the picture could miss the final layout.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCoreApplication::processEvents();
        const QImage shot = dialog.grab().toImage();
        // The picture is saved before the width is checked, because a failed check returns at once
        // and the picture helps to explain it.
        QVERIFY(shot.save(folder.filePath(QStringLiteral("import_association.png"))));
        // The long question wraps inside the window instead of widening it.
        QCOMPARE(dialog.width(), 557);
    }
};

// Qt Test runs the slots in the order they are declared. The first one leaves a remembered choice
// behind, which does no harm to the later ones, as they check texts and layout only.
class TestImportAssociationDialog : public QObject
{
    Q_OBJECT
private slots:
    // First, so that it sees the choice as the program starts with it.
    void remembersTheLastAcceptedChoice();
    void texts_data();
    void texts();
    void screenshot();
};

void TestImportAssociationDialog::remembersTheLastAcceptedChoice()
{
    // One project serves all four dialogs. Each of the first three is destroyed before the next is
    // built, so a choice that comes back cannot have been kept in the dialog object.
    Project project(QStringLiteral("anchor"));
    {
        std::unique_ptr<ImportAssociationDialog> first(question());
        const Choice initial = shown(*first);
        QVERIFY(initial.keep);
        QVERIFY(!initial.remove);
        QVERIFY(!initial.removeEnabled);
        // The results used here are 1 for keep, 2 for move and 3 for move with delete.
        QCOMPARE(first->getResult(), 1);
        // The box for deleting is enabled only once move is chosen, so this click has to come
        // before the one on the box.
        QTest::mouseClick(child<QRadioButton>(first.get(), "rb_move"), Qt::LeftButton);
        QVERIFY(child<QCheckBox>(first.get(), "cb_delete")->isEnabled());
        QTest::mouseClick(child<QCheckBox>(first.get(), "cb_delete"), Qt::LeftButton);
        QCOMPARE(first->getResult(), 3);
        // Clicking the real button also checks that it is connected to accepting the dialog.
        child<QDialogButtonBox>(first.get(), "buttonBox")->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(first->result(), int(QDialog::Accepted));
    }
    {
        // Move with delete comes back; Cancel forgets what was changed meanwhile.
        std::unique_ptr<ImportAssociationDialog> second(question());
        const Choice offered = shown(*second);
        QVERIFY(!offered.keep);
        QVERIFY(offered.remove);
        QVERIFY(offered.removeEnabled);
        // Unchecking takes the result from 3 to 2. The third dialog must still offer the checked
        // box, which shows that the change was dropped.
        QTest::mouseClick(child<QCheckBox>(second.get(), "cb_delete"), Qt::LeftButton);
        QCOMPARE(second->getResult(), 2);
        child<QDialogButtonBox>(second.get(), "buttonBox")->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(second->result(), int(QDialog::Rejected));
    }
    {
        std::unique_ptr<ImportAssociationDialog> third(question());
        const Choice offered = shown(*third);
        QVERIFY(!offered.keep);
        QVERIFY(offered.remove);
        // Keep disables the box but leaves its check; keep is what counts.
        QTest::mouseClick(child<QRadioButton>(third.get(), "rb_keep"), Qt::LeftButton);
        QVERIFY(!child<QCheckBox>(third.get(), "cb_delete")->isEnabled());
        QVERIFY(child<QCheckBox>(third.get(), "cb_delete")->isChecked());
        QCOMPARE(third->getResult(), 1);
        // Accepting without the OK button stores the choice too: the fourth dialog starts with
        // keep chosen and the box checked.
        third->accept();
    }
    std::unique_ptr<ImportAssociationDialog> fourth(question());
    const Choice offered = shown(*fourth);
    QVERIFY(offered.keep);
    QVERIFY(offered.remove);
    QVERIFY(!offered.removeEnabled);
    // Both keep and the box are set here, so a result worked out from the box alone would wrongly
    // be 3.
    QCOMPARE(fourth->getResult(), 1);
    // Tab goes through the choices in order.
    QCOMPARE(child<QRadioButton>(fourth.get(), "rb_keep")->nextInFocusChain(),
             static_cast<QWidget *>(child<QRadioButton>(fourth.get(), "rb_move")));
}

void TestImportAssociationDialog::texts_data()
{
    QTest::addColumn<QString>("holder"); // who holds the node: "anchor" or "trackable"
    // The import kind travels as an int, which a test column takes without the enum being known to
    // Qt's meta types; texts() casts it back.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("name"); // null: the row has no name
    QTest::addColumn<QStringList>("expected"); // title, label, keep, move, delete

    // "Hall A" comes from the document and "Hall B" from the record, so a mix-up of the two names
    // shows in the label and in both choices.
    QTest::newRow("anchors")
            << "anchor" << int(ImportAssociationDialog::ImportAnchors) << 2 << kMac << "Hall B"
            << QStringList{"Importing Anchors",
                           "The MAC address AABBCCDDEEFF of the item \"Hall B\" in row 2 of the CSV is already "
                           "associated with the existing anchor \"Hall A\":",
                           "Keep the association with the existing anchor \"Hall A\"",
                           "Move the association to the new anchor \"Hall B\"", "Delete the existing anchor"};
    QTest::newRow("trackables")
            << "trackable" << int(ImportAssociationDialog::ImportTrackables) << 4 << kMac << "Tag 2"
            << QStringList{"Importing Trackables",
                           "The MAC address AABBCCDDEEFF of the item \"Tag 2\" in row 4 of the CSV is already "
                           "associated with the existing trackable \"Tag 1\":",
                           "Keep the association with the existing trackable \"Tag 1\"",
                           "Move the association to the new trackable \"Tag 2\"", "Delete the existing trackable"};
    // The null name leaves the record without one, and the quotes in the label stay empty. A node
    // import asks about the type instead of a new holder, so keep and move have other wordings.
    QTest::newRow("nodes, row without a name")
            << "anchor" << int(ImportAssociationDialog::ImportNodes) << 1 << kMac << QString()
            << QStringList{"Importing Nodes",
                           "The MAC address AABBCCDDEEFF of the item \"\" in row 1 of the CSV is already associated "
                           "with the anchor \"Hall A\". Changing the node type will remove this association:",
                           "Keep the current type and maintain the association",
                           "Remove the association and change the type", "Delete the existing anchor"};
    // The noun follows the item that holds the node, not the kind of import: this is a node
    // import, yet label and box say "trackable".
    QTest::newRow("trackable asked about in a node import")
            << "trackable" << int(ImportAssociationDialog::ImportNodes) << 7 << kMac << "N7"
            << QStringList{"Importing Nodes",
                           "The MAC address AABBCCDDEEFF of the item \"N7\" in row 7 of the CSV is already associated "
                           "with the trackable \"Tag 1\". Changing the node type will remove this association:",
                           "Keep the current type and maintain the association",
                           "Remove the association and change the type", "Delete the existing trackable"};
    // Without a holder both its kind and its name are empty. That leaves two spaces after
    // "existing" and one at the end of the last text, and the expected strings need them exactly
    // so. The noun in "new anchor" comes from the import kind and stays.
    QTest::newRow("MAC the model does not know")
            << "anchor" << int(ImportAssociationDialog::ImportAnchors) << 3 << "112233445566" << "Hall C"
            << QStringList{"Importing Anchors",
                           "The MAC address 112233445566 of the item \"Hall C\" in row 3 of the CSV is already "
                           "associated with the existing  \"\":",
                           "Keep the association with the existing  \"\"",
                           "Move the association to the new anchor \"Hall C\"", "Delete the existing "};
    // Names from the file are shown as written: no markup, no placeholders filled twice.
    QTest::newRow("markup and placeholders in the name")
            << "anchor" << int(ImportAssociationDialog::ImportAnchors) << 5 << kMac << "Hall <b>%3</b> %5"
            << QStringList{"Importing Anchors",
                           "The MAC address AABBCCDDEEFF of the item \"Hall <b>%3</b> %5\" in row 5 of the CSV is "
                           "already associated with the existing anchor \"Hall A\":",
                           "Keep the association with the existing anchor \"Hall A\"",
                           "Move the association to the new anchor \"Hall <b>%3</b> %5\"",
                           "Delete the existing anchor"};
}

void TestImportAssociationDialog::texts()
{
    QFETCH(QString, holder);
    QFETCH(int, kind);
    QFETCH(int, row);
    QFETCH(QString, mac);
    QFETCH(QString, name);
    QFETCH(QStringList, expected);
    // Declared before the dialog, so the document is current when the texts are made and outlives
    // the dialog.
    Project project(holder);
    ImportAssociationDialog dialog(nullptr, ImportAssociationDialog::eImportType(kind), row, record(mac, name));
    auto *label = child<QLabel>(&dialog, "label");
    // The five texts are compared as one list, so their order must match the "expected" column:
    // title, label, keep, move, delete.
    QCOMPARE((QStringList{dialog.windowTitle(), label->text(), child<QRadioButton>(&dialog, "rb_keep")->text(),
                          child<QRadioButton>(&dialog, "rb_move")->text(),
                          child<QCheckBox>(&dialog, "cb_delete")->text()}),
             expected);
    // text() returns the same string whatever the format, so the comparison above would pass even
    // if the label drew "<b>" as bold. Only this check covers how the name is displayed.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QVERIFY(label->wordWrap());
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
}

void TestImportAssociationDialog::screenshot()
{
    const QString folder = shotsFolder();
    bool skipped = false;
    // An empty return means that the child's check passed. With skipped set, the text is the
    // reason for skipping, so that flag has to be looked at before the text is taken as a failure.
    const QString failure = runScreenCheck(QSize(1280, 800), QStringLiteral("anchorQuestion"), folder, &skipped);
    if (skipped)
        QSKIP(qPrintable(failure));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Loading the picture again shows that the child wrote a readable image: QImage is null when
    // the file is absent or cannot be decoded.
    QVERIFY(!QImage(QDir(folder).filePath(QStringLiteral("import_association.png"))).isNull());
}

namespace {
// Runs in the child process, where the arguments say which check to run and carry the folder for
// it.
int runChecks(const QString &arguments)
{
    ScreenChecks checks;
    return runScreenChecks(checks, arguments);
}
} // namespace

// The main class serves the ordinary run and runChecks the child that screenshot() starts, both
// from this one program.
MORVANDE_TEST_MAIN_WITH_CHILD(TestImportAssociationDialog, runChecks)
#include "tst_importassociationdialog.moc"
