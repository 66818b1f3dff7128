/*
 * Runs one data-driven test over a list of bulk commands, with a newly built project for each row.
 * A row first proves the clean state (no auto-save file, no write under way, no unsaved changes),
 * then runs its command through a panel, dialog, module or model, and finally waits for the file
 * and the Saved status. The auto-save service and the current document are shared by the whole
 * process, so the intervals are set once for all rows and the wizard factory is put back after
 * each import.
 */
#include "autoschedule/autoschedulegeneratemodule.h"
#include "autoschedule/autoschedulerenumbermodule.h"
#include "document/anchor.h"
#include "document/coveragelayer.h"
#include "document/coveragemodel.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "document/tdoasettings.h"
#include "project/autosaveservice.h"
#include "support/autoschedulefixture.h"
#include "support/coveragetesting.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"
#include "sync/lsb.h"
#include "sync/lsbanchorsmodel.h"
#include "sync/lsbdialog.h"
#include "views/anchorsviewwidget.h"
#include "views/csvimportrun.h"
#include "views/nodesviewwidget.h"
#include "views/tracksviewwidget.h"
#include "winloc/clusteritem.h"
#include "winloc/winlocmodule.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <memory>

// Every command that changes the project in bulk makes it changed as one edit does: the
// auto-save file is written shortly after, the status bar's lamp shows it, and closing the
// project asks first.

namespace {

// Short intervals keep the rows quick: even the hard one, 400 ms, is far below the 5000 ms the
// test waits for the file.
constexpr int kSoftMs = 50;
constexpr int kHardMs = 400;

// Masters M0 and M3 in the hall, a client C in the annex, each on its radio node; the
// active schedule "Ground" of three connectors between the masters, selected; a coverage
// circle around the masters. As a project file stands when it was just opened.
std::unique_ptr<Document> buildProject()
{
    std::unique_ptr<Document> document = DocumentBuilder::build(QStringLiteral(R"({
        "anchors": [
            {"name": "M0", "area": "Hall", "mac": "00AA000000000011", "x": 2000, "y": 2000,
             "sync_cfg": {"role": 2, "slot": 0, "sfd": 250}},
            {"name": "M3", "area": "Hall", "mac": "00AA000000000013", "x": 9000, "y": 2000,
             "sync_cfg": {"role": 2, "slot": 3, "sfd": 1000}},
            {"name": "C", "area": "Annex", "mac": "00AA0000000000C1", "x": 3000, "y": 3000}],
        "nodes": [{"mac": "00AA000000000011", "id": 17}, {"mac": "00AA000000000013", "id": 19},
                  {"mac": "00AA0000000000C1", "id": 193}]})"));
    NodesModel *nodes = document->getNodesModel();
    for (Anchor *anchor : nodes->getAnchors())
        anchor->insert("type", "ANCHOR");
    TDOAModel *tdoa = document->getTDOAModel();
    TDOASettings &settings = tdoa->getSettings();
    settings.insert("lsb_version", 2);
    // The project-wide value differs from both masters' own "sfd" values, 250 and 1000.
    settings.setSFD(500);
    settings.anchorsToDevices(nodes->getAnchors());

    auto *schedule = new TDOASchedule();
    schedule->setName("Ground");
    schedule->insert("tdoa_version", 2);
    // The slots are neither ascending nor consecutive, which leaves the renumbering row something
    // to change.
    for (const int slot : {2, 7, 1}) {
        auto *item = new TDOAScheduleItem(nullptr);
        item->insert("src_uid", "M0");
        item->insert("dst_uid", "M3");
        item->setSlotNumber(slot);
        schedule->appendItem(item);
    }
    tdoa->setSchedules({schedule});
    // Active and selected are set separately: the settings name the active schedule by its UID,
    // while the model holds the selected one, which the renumbering row compares with its result.
    settings.setActiveScheduleUID(schedule->getUID());
    tdoa->selectSchedule(schedule);

    SubLocation *hall = DocumentBuilder::area(document.get(), "Hall");
    // The centre lies midway between the masters: (2000 + 9000) / 2 = 5500 at y 2000. Each master
    // is 3500 away, well inside the radius of 10000.
    CoverageLayer *circle = makeCoverageLayer("0D", {{5500, 2000}}, hall->getUID());
    circle->setRadius(10000);
    document->getCoverageModel()->insertLayer(nullptr, circle, false);
    document->getPlaceModel()->setCurrentObject(hall);
    // Has to come after all the building steps, which themselves change the project; otherwise the
    // test's check for no changes would fail before the command runs.
    document->clearFileChanges();
    // The anchors carry change flags of their own, so these are zeroed one by one as well.
    for (Anchor *anchor : nodes->getAnchors())
        anchor->setChangedFlags(0);
    return document;
}

// The CSV wizard of the panels answers with these rows.
struct WizardRows
{
    explicit WizardRows(const QList<QHash<QString, QVariant>> &rows)
    {
        // The factory is static and outlives this constructor, so the lambda captures the rows by
        // value.
        CsvImportRun::setWizardFactory([rows](QWidget *, const CsvImportRun::Fields &) {
            CsvWizardChoice choice;
            choice.result = QDialog::Accepted;
            choice.path = QStringLiteral("/data/import.csv");
            choice.rows = rows;
            return choice;
        });
    }
    // Also runs when a failed check returns early from the test, so these rows don't reach a later
    // import.
    ~WizardRows() { CsvImportRun::setWizardFactory({}); }
};

QString autoSavePath()
{
    return AutoSaveService::GetInstance()->getPath(AutoSaveService::AutoSaveFile);
}

} // namespace

class TestAutoSaveBulkChanges : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        registerDocumentMetaTypes();
        AutoSaveService::GetInstance()->setIntervals(kSoftMs, kHardMs);
    }
    // The service is a singleton, so the test's short intervals would otherwise stay in force
    // after the last row.
    void cleanupTestCase() { AutoSaveService::GetInstance()->setIntervals(AutoSaveService::kDefaultSoftIntervalMs,
                                                                          AutoSaveService::kDefaultHardIntervalMs); }

    void bulkCommandIsAutoSaved_data();
    void bulkCommandIsAutoSaved();
};

// The strings are keys for the if chain in the test; a row whose key has no branch there ends in
// QFAIL.
void TestAutoSaveBulkChanges::bulkCommandIsAutoSaved_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("anchors imported") << "anchors import";
    QTest::newRow("trackables imported") << "trackables import";
    QTest::newRow("nodes imported") << "nodes import";
    QTest::newRow("schedule generated from the coverage") << "auto-schedule";
    QTest::newRow("schedule renumbered") << "renumbering";
    // The road by which calculated sync slots and the automatic sync configuration reach
    // the project.
    QTest::newRow("location-service settings saved") << "sync settings";
    QTest::newRow("positions taken from the WIN calculation") << "win positions";
    QTest::newRow("coverage changes discarded") << "coverage discarded";
}

void TestAutoSaveBulkChanges::bulkCommandIsAutoSaved()
{
    QFETCH(QString, command);
    AutoSaveService *service = AutoSaveService::GetInstance();
    // The panels exist before the project is current, as in the main window.
    AnchorsViewWidget anchorsPanel;
    TracksViewWidget trackablesPanel;
    NodesViewWidget nodesPanel;
    // Declared after the panels, so it is destroyed before them.
    std::unique_ptr<Document> document = buildProject();
    CoverageModel *coverage = document->getCoverageModel();
    if (command == "coverage discarded") {
        // The coverage panel's edit before its Cancel, made while nothing is auto-saved yet.
        coverage->createCopy();
        CoverageLayer *circle = coverage->getAllLayers().first();
        // The copy taken just before still has radius 10000, so the edit to 3000 is what restoring
        // has to undo.
        circle->setRadius(3000);
        coverage->updateLayer(nullptr, circle, true);
        // Clears the project's changes but not the coverage's own changed state, which the command
        // branch checks before it restores.
        document->clearFileChanges();
    }
    // Declared after the document, so its destructor runs while the document still exists.
    CurrentDocumentReset reset;
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    // Lets events posted by the switch of document run now, so their effects show in the checks
    // below and aren't credited to the command.
    QCoreApplication::processEvents();
    QVERIFY(!service->isWriting());
    // A file left from an earlier row would satisfy the final check without any write.
    QVERIFY(!QFile::exists(autoSavePath()));
    QVERIFY(!document->hasChanges());

    // Answers are queued before the command that asks for them, and are used up while it runs.
    ScriptedPrompts prompts;
    if (command == "anchors import") {
        WizardRows wizard({{{"name", "Imported 1"}, {"mac_address", "0A0000000001"}, {"type", "ANCHOR"},
                            {"loc_x", "1000"}, {"loc_y", "5000"}, {"loc_z", "2500"}},
                           {{"name", "Imported 2"}, {"mac_address", "0A0000000002"}, {"type", "ANCHOR"},
                            {"loc_x", "3000"}, {"loc_y", "5000"}, {"loc_z", "2500"}}});
        prompts.answerMessage(QMessageBox::Yes); // the forecast
        prompts.answerMessage(QMessageBox::Ok);  // the summary
        anchorsPanel.onImportCSV();
    } else if (command == "trackables import") {
        WizardRows wizard({{{"name", "Forklift"}, {"type", "NAV"}, {"mac_address", "0B0000000001"}}});
        prompts.answerMessage(QMessageBox::Yes);
        prompts.answerMessage(QMessageBox::Ok);
        trackablesPanel.onImportCSV();
    } else if (command == "nodes import") {
        WizardRows wizard({{{"name", "Spare"}, {"mac_address", "0C0000000001"}, {"node_type", "WIN"}}});
        prompts.answerMessage(QMessageBox::Yes);
        prompts.answerMessage(QMessageBox::Ok);
        nodesPanel.onImportCSV();
    } else if (command == "auto-schedule") {
        AutoScheduleGenerateModule module;
        ModuleRecorder recorder(&module);
        module.preparation();
        recorder.runOnce();
        QVERIFY(module.getResultSchedule());
    } else if (command == "renumbering") {
        AutoScheduleRenumberModule module(nullptr, false);
        ModuleRecorder recorder(&module);
        module.preparation();
        recorder.runOnce();
        // Compares pointers: renumbering works on the selected schedule itself and doesn't produce
        // a new one.
        QCOMPARE(module.getResultSchedule(), document->getTDOAModel()->getSelectedSchedule());
    } else if (command == "sync settings") {
        // QPointer becomes null when the dialog is deleted, which is how the wait after the click
        // on save knows it has gone.
        QPointer<LsbDialog> dialog = new LsbDialog(nullptr, document.get());
        dialog->show();
        child<QCheckBox>(dialog.data(), "cb_show_anchors")->click();
        QAbstractItemModel *table = child<QTableView>(dialog.data(), "table_view")->model();
        // Finds C's row by name. If C isn't listed, row ends equal to rowCount, past the last row.
        int row = 0;
        while (row < table->rowCount() && table->index(row, LsbAnchorsModel::ColumnName).data() != "C")
            ++row;
        QVERIFY(table->setData(table->index(row, LsbAnchorsModel::ColumnRole), int(LSB::Distributor)));
        QTest::mouseClick(child<QPushButton>(dialog.data(), "button_save"), Qt::LeftButton);
        QTRY_VERIFY(!dialog);
    } else if (command == "win positions") {
        Anchor *anchor = DocumentBuilder::anchor(document.get(), "C");
        std::unique_ptr<WinLocModule> module(WinLocModule::InitInstance(nullptr));
        auto *root = new ClusterItem(ClusterItem::Root);
        auto *item = new ClusterItem(ClusterItem::UnusedAnchor, root);
        // The UID ties the item to anchor C; the item's x2 of 4321 is expected back as the
        // anchor's loc_x.
        item->insert("item_uid", anchor->getUID());
        item->insert("x2", 4321);
        item->insert("y2", 1234);
        item->insert("z", 2500);
        item->insert("item_locked", true);
        // The root must be set before save(), which takes the positions from the tree under it.
        module->setCurrentRoot(root);
        module->save();
        QCOMPARE(anchor->getInt("loc_x"), 4321);
    } else if (command == "coverage discarded") {
        QVERIFY(coverage->isDataChanged());
        coverage->restoreCopy();
        QCOMPARE(coverage->getAllLayers().first()->getRadius(), 10000);
    } else {
        QFAIL(qPrintable(command));
    }

    // Fails if a command asked fewer questions than expected, such as an import that never showed
    // its summary.
    QCOMPARE(prompts.pendingAnswers(), 0);
    // Checked at once, without waiting: the command itself must mark the project changed, and the
    // file follows later.
    QVERIFY(document->hasChanges());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(autoSavePath()), 5000);
    // Retried because the file can exist before the service reports the write as finished.
    QTRY_COMPARE(service->getStatus(), AutoSaveService::Saved);
}

MORVANDE_TEST_MAIN(TestAutoSaveBulkChanges)
#include "tst_autosavebulkchanges.moc"
