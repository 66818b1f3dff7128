/*
 * Tests that a command which would add something to a deleted area leaves the project as it was.
 * Each data row builds a fresh two-area project, prepares the clipboard where the command pastes,
 * sets the delete flag on the hall or on its site, and then issues one command through a shared
 * action, the scene, the anchors table or the area delegate. Afterwards the object counts, the
 * scripted message boxes and the watched dialogs are compared with what the row expects. The
 * actions are registered once for the whole class and reset before each row, while the document
 * and its scene live for one row.
 */
#include "app/actionmanager.h"
#include "app/startup.h"
#include "document/coveragemodel.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/itdiagrammodel.h"
#include "document/location.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/zonemodel.h"
#include "graphics/graphicsscene.h"
#include "support/coveragetesting.h"
#include "support/currentdocumentreset.h"
#include "support/dialogdriver.h"
#include "support/documentbuilder.h"
#include "support/scriptedprompts.h"
#include "support/sharedactions.h"
#include "support/testenvironment.h"
#include "views/anchorsviewmodel.h"
#include "views/sublocationdelegate.h"
#include "winloc/winlocmodule.h"

#include <QAction>
#include <QComboBox>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QWidget>
#include <QtTest>

#include <memory>

// The commands that put something new into an area, with the hall on the plan and current
// but struck through in the site tree: each one says why it does nothing, or is not offered,
// and nothing is added anywhere.

namespace {

// The text names the hall in the site-deleted rows as well: the message speaks of the current
// area, whichever flag makes it count as deleted.
const QString kRefusal = QStringLiteral("The current area 'Hall' is deleted: restore it to add anything to it.");

// Callers use the result at once, so the name has to be one of those handed to
// registerSharedActions in initTestCase.
QAction *action(const char *name)
{
    return ActionManager::getInstance()->findAction(QString::fromLatin1(name));
}

// Anchors A1 in the hall and B1 in the annex; the hall's plan on a scene whose parent is a
// window, the hall the current place.
struct Fixture
{
    Fixture()
        : document(DocumentBuilder::build(
              R"({"anchors": [{"name": "A1", "area": "Hall"}, {"name": "B1", "area": "Annex"}]})"))
        , scene(&window)
    {
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        scene.setDocument(document.get());
        scene.setFloorPlan(DocumentBuilder::plan(document.get(), "Hall"));
        document->getPlaceModel()->setCurrentObject(hall());
    }

    SubLocation *hall() const { return DocumentBuilder::area(document.get(), "Hall"); }
    // Anchors, zones, coverage layers and diagram items of the project.
    QList<int> counts() const
    {
        // Totals over the whole project, not over the hall, so a command that put its object into
        // the annex instead would change them too.
        return {document->getNodesModel()->getAnchors().size(), document->getZoneModel()->getZones().size(),
                document->getCoverageModel()->getAllLayers().size(),
                document->getITDiagramModel()->getAllItems().size()};
    }

    // Declared first and so destroyed last: the scene and the reset object are gone before the
    // document they deal with is freed.
    std::unique_ptr<Document> document;
    CurrentDocumentReset reset;
    QWidget window;
    // Has to stay below window. The scene is then built when its parent exists and destroyed
    // before it; in the other order the window would delete a child that is a member of this
    // struct.
    GraphicsScene scene;
};

} // namespace

class TestDeletedArea : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        StartUp::registerMetaTypes();
        // Of the actions used below, those in the first list are set or read as checked, and those
        // in the second are triggered.
        m_actions = registerSharedActions(
            this,
            {"action_show_coverage", "action_edit_coverage", "action_coverage_insert_shape", "action_show_diagram",
             "action_edit_diagram", "action_diagram_create_item", "action_set_anchors_locked",
             "action_append_schedule_edge"},
            {"action_append_anchor", "action_anchor_cut", "action_anchor_copy", "action_anchor_paste",
             "action_coverage_insert_shape_2D", "action_coverage_paste"});
        WinLocModule::InitInstance(nullptr);
    }

    // Runs before each data row, because the actions outlive the row's fixture and could carry a
    // check state into the next one.
    void init() { resetSharedActions(m_actions); }

    // title: of the warning that says why; empty where the command is not offered at all.
    void nothingGoesIntoADeletedArea_data()
    {
        QTest::addColumn<QString>("command");
        // With true, the flag goes on the site and the hall's own flag stays untouched, so these
        // rows show that an area also counts as deleted through its site.
        QTest::addColumn<bool>("siteDeleted");
        QTest::addColumn<QString>("title");
        QTest::newRow("new anchor on the plan") << "new anchor" << false << "New anchor";
        QTest::newRow("new anchor on the plan, site deleted") << "new anchor" << true << "New anchor";
        QTest::newRow("new zone on the plan") << "new zone" << false << "New zone";
        QTest::newRow("anchors pasted") << "anchor paste" << false << "Paste anchors";
        QTest::newRow("new coverage shape") << "new shape" << false << "Add new shape";
        QTest::newRow("coverage shapes pasted") << "shape paste" << false << "Paste shapes";
        QTest::newRow("new diagram item") << "new diagram item" << false << "Add new item";
        QTest::newRow("anchor typed into the table's entry row") << "entry row" << false << "";
        QTest::newRow("anchor or zone moved by its Area cell") << "area cell" << false << "";
        QTest::newRow("anchor or zone moved by its Area cell, site deleted") << "area cell" << true << "";
    }

    // The command name picks a branch twice, first to prepare the clipboard and then to act. The
    // last branch takes whatever the others leave, at present only "area cell", so a new command
    // needs a branch of its own before it.
    void nothingGoesIntoADeletedArea()
    {
        QFETCH(QString, command);
        QFETCH(bool, siteDeleted);
        QFETCH(QString, title);
        Fixture fixture;
        Document *document = fixture.document.get();
        // Selecting and copying happen while the hall is not yet deleted; with nothing copied, the
        // paste would have nothing to put into the hall and its refusal would prove little.
        if (command == "anchor paste") {
            document->getNodesModel()->setSelectedAnchors(nullptr, {DocumentBuilder::anchor(document, "A1")});
            action("action_anchor_copy")->trigger();
        } else if (command == "shape paste") {
            // The model copies what it is given to paste.
            const std::unique_ptr<CoverageLayer> copied(
                    makeCoverageLayer("2D", squareAt(0, 0, 1000), DocumentBuilder::area(document, "Annex")->getUID()));
            // The layer is freed at the end of this branch, long before the paste action is
            // triggered.
            document->getCoverageModel()->setPasteLayers({copied.get()});
        }
        if (siteDeleted)
            DocumentBuilder::site(document)->setDeleteFlag(true);
        else
            fixture.hall()->setDeleteFlag(true);
        // Taken after the preparation and the deletion, so that a difference at the end can only
        // come from the command.
        const QList<int> before = fixture.counts();

        ScriptedPrompts prompts;
        // An answer is scripted only for rows that expect a warning; the others must get by
        // without a message box.
        if (!title.isEmpty())
            prompts.answerMessage(QMessageBox::Ok);
        // The anchor's edit window, say, opened for a deleted area is closed again at once.
        ModalWatch watch;
        if (command == "new anchor") {
            action("action_append_anchor")->trigger();
        } else if (command == "new zone") {
            fixture.scene.onAppendZone();
            // Unchanged counts are not enough here: a type left pending on the scene could still
            // lead to a zone being drawn later.
            QCOMPARE(fixture.scene.getNewObjectType(), NoItemType);
        } else if (command == "anchor paste") {
            action("action_anchor_paste")->trigger();
        } else if (command == "new shape") {
            action("action_coverage_insert_shape_2D")->trigger();
            // The refusal must not leave the insert action checked, as if a shape were about to be
            // placed.
            QVERIFY(!action("action_coverage_insert_shape")->isChecked());
        } else if (command == "shape paste") {
            action("action_coverage_paste")->trigger();
        } else if (command == "new diagram item") {
            // Checking the action is what starts the command, so a refusal has to uncheck it
            // again.
            action("action_diagram_create_item")->setChecked(true);
            QVERIFY(!action("action_diagram_create_item")->isChecked());
        } else if (command == "entry row") {
            AnchorsViewModel table;
            table.setDocument(document);
            table.setPlace(fixture.hall());
            const QModelIndex entry = table.index(table.rowCount() - 1, AnchorsViewModel::ColumnName);
            // Makes sure that the last row really is the entry row; otherwise the two refusals
            // below could come from an ordinary anchor's row.
            QCOMPARE(table.headerData(entry.row(), Qt::Vertical).toString(), QStringLiteral("*"));
            QVERIFY(!(table.flags(entry) & Qt::ItemIsEditable));
            // Tried separately from the flags, since setData can be called without anyone asking
            // for them first.
            QVERIFY(!table.setData(entry, QStringLiteral("A9")));
        } else {
            SubLocationDelegate delegate;
            delegate.setPlace(fixture.hall());
            QWidget parent;
            // The editor is declared after its parent widget and so is deleted first; the parent
            // then has no child left to delete a second time.
            std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, QStyleOptionViewItem(), QModelIndex()));
            auto *combo = qobject_cast<QComboBox *>(editor.get());
            QVERIFY(combo);
            const auto *entries = qobject_cast<const QStandardItemModel *>(combo->model());
            QVERIFY(entries);
            const QStringList areas{"Hall", "Annex"};
            for (const QString &area : areas) {
                const int row = combo->findText(area);
                // findText gives -1 for a missing entry: a deleted area stays in the list and is
                // only disabled.
                QVERIFY2(row >= 0, qPrintable(area));
                // With the hall deleted, "Hall" is disabled and "Annex" enabled; with the site
                // deleted, both are disabled.
                QCOMPARE(entries->item(row)->isEnabled(), !siteDeleted && area != "Hall");
            }
        }

        QCOMPARE(watch.opened(), QStringList());
        QCOMPARE(prompts.calls().size(), title.isEmpty() ? 0 : 1);
        if (!title.isEmpty()) {
            // first() is valid here because a count other than one has already ended the test
            // above.
            QCOMPARE(prompts.calls().first().title, title);
            QCOMPARE(prompts.calls().first().text, kRefusal);
            QCOMPARE(prompts.calls().first().icon, QMessageBox::Warning);
        }
        QCOMPARE(fixture.counts(), before);
    }

private:
    QList<QAction *> m_actions;
};

MORVANDE_TEST_MAIN(TestDeletedArea)
#include "tst_deletedarea.moc"
