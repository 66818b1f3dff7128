/*
 * Seeds the demo project in a simulated server, downloads it with the application's own transfer
 * and compares what the models and panels show with fixed texts. initTestCase() does the seeding
 * once and keeps one downloaded document in m_document, which the tests of the nodes panel, the
 * schedules and the trackables share. The coverage and import tests call download() for documents
 * of their own. A panel gets its document through the current document of DocumentsManager, so a
 * test that sets it also sets it back to null. Qt Test runs the slots in declaration order, which
 * puts the import, whose commit adds nodes to the server's project, last.
 */
#include "autoschedule/autoschedulegeneratemodule.h"
#include "autoschedule/schedulegenerator.h"
#include "document/anchor.h"
#include "document/coveragelayer.h"
#include "document/coveragemodel.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "network/networkmanager.h"
#include "schedule/scheduleitemtablemodel.h"
#include "simserver/simdemo.h"
#include "simserver/simserver.h"
#include "storage/committransfer.h"
#include "storage/downloadtransfer.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "support/transferrun.h"
#include "views/nodesviewmodel.h"
#include "views/nodesviewwidget.h"
#include "views/tracksviewmodel.h"
#include "views/tracksviewwidget.h"

#include <QSettings>
#include <QtTest>

#include <memory>

// The simulated server's demo project as a new user first sees it in the application: each
// panel has something to show and nothing in it looks broken.
class TestDemoProject : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void nodesPanelListsTheFreeNodes();
    void schedulesPassTheConnectorChecks();

    void trackablesShowTheirIntervalAndCategory();
    void groundFloorCoverageGivesConnectors();
    void nodesCreatedByTheApplicationGetANodeId();

private:
    // The demo project as the application downloads it; null when the download failed.
    std::unique_ptr<Document> download(QStringList *errors = nullptr);

    // Owns the server that holds the demo data. Each download needs it running, so
    // cleanupTestCase() releases it after the document.
    std::unique_ptr<SimFixture> m_sim;
    // What seedDemo() returned for the new project; download() binds each fresh document to it.
    QString m_demo;
    // Shared by several tests, so a test that edits its document or changes the current area
    // should take its own from download().
    std::unique_ptr<Document> m_document;
};

// Runs once before the tests. When a check in here fails, Qt Test does not run the test functions,
// so they can rely on m_sim and m_document being set.
void TestDemoProject::initTestCase()
{
    registerDocumentMetaTypes();
    NetworkManager::GetInstance();
    // Removes the whole settings group, so a filter saved by an earlier run cannot change which
    // rows the nodes panel lists. The nodes test expects the default filter.
    QSettings().remove(QStringLiteral("NodesViewWidget"));
    m_sim = std::make_unique<SimFixture>();
    QVERIFY(m_sim->start());
    m_demo = m_sim->server().seedDemo();
    m_document = download();
    QVERIFY(m_document);
}

// Builds a new document, binds it to the demo project and runs the transfer to its end before
// returning. The document is marked as loaded from the server when the run succeeded; on failure
// it is destroyed here and the caller gets null.
std::unique_ptr<Document> TestDemoProject::download(QStringList *errors)
{
    auto document = std::make_unique<Document>();
    m_sim->bindDemoDocument(document.get(), m_demo);
    DownloadTransfer transfer(document.get());
    const TransferRun run = runTransfer(&transfer);
    // Copied before the result is looked at, so the caller gets the messages of a failed run too.
    // A successful run can also carry messages, which the import test reads.
    if (errors)
        *errors = run.errors;
    if (!run.ok)
        return nullptr;
    document->setLoadFromServer();
    return document;
}


void TestDemoProject::cleanupTestCase()
{
    // Clears the manager's pointer before the document it may point to is destroyed. A test that
    // stops at a failed check can leave its document set, because the macros return from the
    // function at once.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    m_document.reset();
    m_sim.reset();
}

// Reads type and name of the rows that have a MAC as one text, such as "WIN WIN spare", and
// compares the list as a whole, so a missing node and an unexpected one both fail.
void TestDemoProject::nodesPanelListsTheFreeNodes()
{
    NodesViewWidget panel;
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    QStringList listed;
    for (int row = 0; row < panel.getModel()->rowCount(); ++row) {
        if (panel.getModel()->index(row, NodesViewModel::ColumnMac).data().toString().isEmpty())
            continue;   // the table's empty last row
        listed.append(panel.getModel()->index(row, NodesViewModel::ColumnType).data().toString() + QLatin1Char(' ')
                      + panel.getModel()->index(row, NodesViewModel::ColumnName).data().toString());
    }
    // Takes the table's own row order out of the comparison; the expected texts stand in the same
    // sorted order, T before U before W.
    listed.sort();
    // The default filter: free nodes of every type.
    QCOMPARE(listed, (QStringList{"Tag Tag spare", "Undef Gateway PC", "WIN WIN spare"}));
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
}

// Goes through the cells of the schedules' connectors as the table shows them. A decoration on a
// cell counts as a failed check, and the message then carries the schedule, the position and the
// cell's tooltip.
void TestDemoProject::schedulesPassTheConnectorChecks()
{
    TDOAModel *tdoa = m_document->getTDOAModel();
    // Without this an empty project would pass, since the loop below would have nothing to look
    // at.
    QVERIFY(!tdoa->getAllSchedules().isEmpty());
    ScheduleItemTableModel model;
    model.setDocument(m_document.get());
    for (TDOASchedule *schedule : tdoa->getAllSchedules()) {
        // The table model was given the document, not a schedule, so the rows read below depend on
        // this selection being made first.
        tdoa->selectSchedule(schedule);
        QVERIFY(model.rowCount() > 0);
        for (int row = 0; row < model.rowCount(); ++row) {
            if (!model.getData(row))
                continue;   // the entry row
            for (int column = 0; column < model.columnCount(); ++column) {
                const QModelIndex cell = model.index(row, column);
                QVERIFY2(!cell.data(Qt::DecorationRole).isValid(),
                         qPrintable(QStringLiteral("%1, row %2, column %3: %4")
                                        .arg(schedule->getName())
                                        .arg(row)
                                        .arg(column)
                                        .arg(cell.data(Qt::ToolTipRole).toString())));
            }
        }
    }
}

// Turns each row into one text such as "Forklift 1|Vehicle|--", so that name, category and
// interval are compared together.
void TestDemoProject::trackablesShowTheirIntervalAndCategory()
{
    TracksViewWidget panel;
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    const TracksViewModel *model = panel.getModel();
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        rows.append(QStringList{model->index(row, TracksViewModel::ColumnName).data().toString(),
                                model->index(row, TracksViewModel::ColumnCategory).data().toString(),
                                model->index(row, TracksViewModel::ColumnInterval).data().toString()}
                        .join(QLatin1Char('|')));
    }
    // Done before the comparison, because a failing QCOMPARE returns and would leave the document
    // set.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    // Plain text order matches the loops below while the numbers have one digit; a "Picker 10"
    // would sort before "Picker 2".
    rows.sort();
    // Forklifts carry asset tags, which have no update interval of their own; the pickers'
    // tags report every second.
    QStringList expected;
    for (int i = 1; i <= 4; ++i)
        expected.append(QStringLiteral("Forklift %1|Vehicle|--").arg(i));
    for (int i = 1; i <= 6; ++i)
        expected.append(QStringLiteral("Picker %1|Person|1s").arg(i));
    QCOMPARE(rows, expected);
}

// Follows the way from drawn coverage to a schedule: finds the area by name, reads its layers,
// generates a draft from each and compares the connectors by anchor name. It works on its own
// download because it changes the current area.
void TestDemoProject::groundFloorCoverageGivesConnectors()
{
    std::unique_ptr<Document> document = download();
    QVERIFY(document);
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    SubLocation *ground = nullptr;
    for (SubLocation *area : document->getPlaceModel()->getSubLocations()) {
        if (area->getName() == QLatin1String("Ground floor"))
            ground = area;
    }
    QVERIFY(ground);
    document->getPlaceModel()->setCurrentObject(ground);
    const QList<CoverageLayer *> layers = document->getCoverageModel()->getSublocationLayers(ground->getUID());
    QStringList types;
    for (const CoverageLayer *layer : layers)
        types.append(layer->getType());
    types.sort();
    QCOMPARE(types, QStringList({"0D", "1D"}));

    // Gives "?" for a uid that matches no anchor, so a wrong uid shows up in the compared list
    // instead of being followed as a null pointer.
    const auto nameOf = [&document](const QString &uid) {
        const Anchor *anchor = document->getNodesModel()->findAnchorByUID(uid);
        return anchor ? anchor->getName() : QStringLiteral("?");
    };
    QStringList connectors;
    for (const CoverageLayer *layer : layers) {
        // The check of the types above leaves just "0D" and "1D", so whatever is not "0D" here is
        // "1D".
        const ScheduleGenerator::Schedule draft = layer->getType() == QLatin1String("0D")
                                                      ? ScheduleGenerator::generate0DSchedule(*layer)
                                                      : ScheduleGenerator::generate1DSchedule(*layer);
        for (const ScheduleGenerator::Connector &connector : draft.connectors) {
            QVERIFY(!connector.tooLong);
            // A connector of the circle has one anchor at both ends, as in "A04-A04". The
            // corridor's four anchors A05 to A08 form a chain and give three.
            connectors.append(nameOf(draft.source(connector).uid) + QLatin1Char('-')
                              + nameOf(draft.destination(connector).uid));
        }
    }
    connectors.sort();
    // The circle over the loading bay on A04; the corridor along the middle row.
    QCOMPARE(connectors, QStringList({"A04-A04", "A05-A06", "A06-A07", "A07-A08"}));
    // The module is handed neither document nor area, so the current document and current area
    // have to be set before this point.
    AutoScheduleGenerateModule generation;
    QVERIFY(generation.hasConnectorLayers());
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
}

void TestDemoProject::nodesCreatedByTheApplicationGetANodeId()
{
    // As a CSV import adds them, then saved to the server.
    std::unique_ptr<Document> imported = download();
    QVERIFY(imported);
    const QStringList macs = {"70B3D5FFFE0D0001", "70B3D5FFFE0D0002", "70B3D5FFFE0D0003"};
    for (const QString &mac : macs) {
        // No node id is set on the new nodes, so an id found after the reload was given on the way
        // to or by the server.
        auto *node = new DataNode();
        node->setMac(mac);
        node->insert("name", QStringLiteral("Imported ") + mac.right(1));
        node->insert("node_type", "WIN");
        imported->getNodesModel()->insertNode(node, true);
    }
    CommitTransfer commit(imported.get());
    QVERIFY(runTransfer(&commit).ok);

    QStringList errors;
    // Reads the project into a second document, so the checks below see what the server kept and
    // not what the import left in memory.
    std::unique_ptr<Document> reloaded = download(&errors);
    QVERIFY(reloaded);
    QVERIFY2(errors.filter(QStringLiteral("without Node ID")).isEmpty(), qPrintable(errors.join('\n')));
    // A set drops duplicates: with two nodes on one id it ends up smaller than the node list, and
    // the size comparison fails.
    QSet<int> ids;
    for (const DataNode *node : reloaded->getNodesModel()->getAllNodes()) {
        QVERIFY2(node->getNodeID() > 0, qPrintable(node->getMac()));
        ids.insert(node->getNodeID());
    }
    // Each its own short address on the air.
    QCOMPARE(ids.size(), reloaded->getNodesModel()->getAllNodes().size());
    for (const QString &mac : macs)
        QVERIFY(reloaded->getNodesModel()->findNodeByMac(mac));
}

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// below it by name; without that the meta-object code would be missing at link time.
MORVANDE_TEST_MAIN(TestDemoProject)
#include "tst_demoproject.moc"
