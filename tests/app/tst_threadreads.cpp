#include "app/startup.h"
#include "autoschedule/autoschedulerenumbermodule.h"
#include "autoschedule/autoscheduleverifymodule.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "document/tdoaschedule.h"
#include "importexport/nodeimport.h"
#include "itdiagram/itdiagramverifyprobes.h"
#include "itdiagram/itdiagramverifythread.h"
#include "network/paramsloader.h"
#include "network/websocket.h"
#include "ota/otaactionthread.h"
#include "ota/otaautoprocess.h"
#include "sniffer/websocketdata.h"
#include "sync/neighborscollector.h"
#include "sync/neighborsdatathread.h"
#include "sync/neighborsloader.h"
#include "sync/staticsyncslots.h"
#include "support/autoschedulefixture.h"
#include "support/documentbuilder.h"
#include "support/guichurn.h"
#include "support/importjobrun.h"
#include "support/simfixture.h"
#include "support/syncanchors.h"
#include "support/testenvironment.h"

#include "simserver/simfault.h"
#include "simserver/simnodes.h"

#include <QSettings>
#include <QtTest>

#include <memory>

// Every thread class that reads something the GUI thread owns (the project's models and
// items, the current document, the stream, the settings) runs here while the GUI thread
// changes that very thing, as the stream, a loader, a commit's removals, a refresh, an import
// or a close do. Each thread reads only copies, goes through the GUI thread, or takes a lock
// the GUI thread takes for its writes: under the ThreadSanitizer build nothing of this
// program's own code is reported, and in any build the thread ends with what it read before
// the change. The plan's grouping thread has its own churn (graphics_planthreadschurn), the
// node-ranges loader its own (network_noderangesloader), the project's jobs theirs
// (storage_jobslivedata).

namespace {
// Anchors of the hall, each with a radio node, and two tags.
QString liveProject(int anchors)
{
    QStringList items;
    for (int i = 1; i <= anchors; ++i)
        items << QStringLiteral(R"({"name": "A%1", "area": "Hall", "mac": "00AA00FFFE0000%2", "x": %3, "y": %4})")
                     .arg(i)
                     .arg(i, 2, 10, QLatin1Char('0'))
                     .arg(2000 * (i % 5))
                     .arg(3000 * (i / 5));
    return QStringLiteral(R"({"anchors": [%1],
        "trackables": [{"name": "T1", "area": "Hall", "mac": "00AB00000000000A"},
                       {"name": "T2", "area": "Hall", "mac": "00AB00000000000B"}]})")
        .arg(items.join(QLatin1Char(',')));
}

QStringList anchorMacs(const Document *document)
{
    QStringList macs;
    for (const Anchor *anchor : document->getNodesModel()->getAnchors()) {
        if (const DataNode *node = anchor->getChildNode())
            macs << node->getMac();
    }
    return macs;
}

// The PC as the network check sees it, with a resolver that answers after a moment.
class SlowProbes : public ITDiagramVerifyProbes
{
public:
    QList<WinAdapters::Adapter> adapters() override
    {
        WinAdapters::Adapter adapter;
        adapter.name = QStringLiteral("eth0");
        adapter.up = true;
        adapter.dhcpEnabled = true;
        adapter.dnsEnabled = true;
        adapter.dnsServers = QStringList{QStringLiteral("10.0.0.1")};
        return {adapter};
    }
    QStringList runningInterfaces() override { return {QStringLiteral("eth0")}; }
    TextAnswer lookupText(const QString &name, int, const std::function<bool()> &) override
    {
        QThread::msleep(200);
        TextAnswer answer;
        answer.finished = true;
        answer.values = {name.toUtf8() == "rtls-check.example.test" ? QByteArray("test ok") : QByteArray("wrong")};
        return answer;
    }
    bool connectTcp(const QString &, quint16, int, const std::function<bool()> &) override
    {
        QThread::msleep(50);
        return false;
    }
};
} // namespace

class TestThreadReads : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void parameterLoaderWhileTheNodesChange();
    void nodeImportWhileTheStreamChangesTheNodes();
    void staticSyncSlotsWhileTheSelectionChanges();
    void scheduleModulesWhileTheProjectChanges();
    void firmwareCommandWhileTheNodesChange();
    void firmwareUpdateClientWhileAnotherProjectOpens();
    void streamMonitorWhileTheStreamIsReplaced();
    void neighbourThreadsWhileTheProjectChanges();
    void networkCheckWhileTheSettingsChange();

private:
    SimFixture m_sim;
    std::unique_ptr<Document> m_document;
};

void TestThreadReads::initTestCase()
{
    // As the application does before any connection is made.
    StartUp::registerMetaTypes();
    QVERIFY(m_sim.start());
    m_sim.server().nodes()->setHeartbeatIntervalMs(0);
}

void TestThreadReads::init()
{
    m_document = DocumentBuilder::build(liveProject(20));
    m_sim.bindDocument(m_document.get());
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    QVERIFY(m_sim.goLive(m_document.get()));
}

void TestThreadReads::cleanup()
{
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    m_document.reset();
    m_sim.server().clearFaults();
    m_sim.server().clearRequestLog();
}

// The loader knows its nodes by the MACs it was given; the stream's answers and its values
// reach the nodes model on the GUI thread.
void TestThreadReads::parameterLoaderWhileTheNodesChange()
{
    ParamsLoader loader(nullptr, m_document.get(), true);
    loader.addField(QStringLiteral("fw_str"));
    loader.addField(QStringLiteral("nbrs"));
    for (const QString &mac : anchorMacs(m_document.get()))
        loader.addNode(mac, 0);
    connect(&loader, &ParamsLoader::HandleResult, m_document->getNodesModel(), &NodesModel::onLoaderHandleByMac);
    GuiChurn churn(m_document.get());
    loader.start();
    QVERIFY(churn.churnUntil([&] { return loader.isFinished(); }));
    QVERIFY(churn.rounds() > 5);
    QVERIFY(!loader.isStopped());
    QVERIFY(loader.getRefusal().isEmpty());
}

// The rows are checked on a thread of their own and applied on the job's, each visit to the
// model on the GUI thread, while the stream creates nodes and another import's bulk change
// renames them.
void TestThreadReads::nodeImportWhileTheStreamChangesTheNodes()
{
    QList<QHash<QString, QVariant>> rows;
    for (int i = 0; i < 300; ++i)
        rows.append({{"name", QStringLiteral("Imported %1").arg(i)},
                     {"mac_address", QStringLiteral("00DD01%1").arg(i + 1, 6, 10, QLatin1Char('0'))}});
    // Some rows name anchors' nodes: they update them.
    const QStringList macs = anchorMacs(m_document.get());
    for (int i = 0; i < 5; ++i)
        rows.append({{"name", QStringLiteral("Renamed %1").arg(i)}, {"mac_address", macs.at(i)}});
    ImportJobRun<NodeImport> run(rows);
    run.job.setRowPauseMs(1);
    GuiChurn churn(m_document.get());

    const std::unique_ptr<QThread> checking(QThread::create([&] { run.prepare(); }));
    checking->start();
    QVERIFY(churn.churnUntil([&] { return checking->isFinished(); }));
    QCOMPARE(run.errors, 0);
    QCOMPARE(run.toAdd, 300);
    QCOMPARE(run.toUpdate, 5);

    run.job.start();
    QVERIFY(churn.churnUntil([&] { return run.job.isFinished(); }));
    QCOMPARE(run.job.getAdded(), 300);
    for (int i = 0; i < 300; i += 37)
        QVERIFY(m_document->getNodesModel()->findFirstNodeByFullMac(QStringLiteral("00DD01FFFE%1").arg(i + 1, 6, 10, QLatin1Char('0'))));
}

// The selection's node ids are read when the calculation is made: the run never looks at
// the anchors or their nodes, whose ids the GUI thread changes meanwhile.
void TestThreadReads::staticSyncSlotsWhileTheSelectionChanges()
{
    QList<SyncAnchor> anchors;
    for (int i = 1; i <= 40; ++i)
        anchors << SyncAnchor(QStringLiteral("D%1").arg(i), i, i <= 2 ? 2 : 1, -1, 1000.0 * i, 0);
    std::unique_ptr<Document> document = SyncAnchors::build(anchors);
    NodesModel *model = document->getNodesModel();
    QList<Anchor *> selected;
    for (Anchor *anchor : model->getAnchors()) {
        if (anchor->getName().endsWith(QLatin1Char('7')))
            selected << anchor;
    }
    QVERIFY(!selected.isEmpty());
    StaticSyncSlots calculation(nullptr, model->getAnchors(), selected);
    calculation.setMethod(StaticSyncSlots::Distance);
    calculation.setMinDistance(1500);
    GuiChurn churn(document.get());
    int round = 0;
    QTimer renumber;
    connect(&renumber, &QTimer::timeout, this, [&] {
        ++round;
        for (Anchor *anchor : qAsConst(selected)) {
            DataNode *node = anchor->getChildNode();
            node->insert(QStringLiteral("node_id"), 0x500 + round % 100);
            model->updateNode(node);
        }
    });
    renumber.start(1);
    calculation.start();
    QVERIFY(churn.churnUntil([&] { return calculation.isFinished(); }));
    renumber.stop();
    QVERIFY(calculation.isComplete());
    // The selected distributors are numbered under the ids they had when it was made.
    QList<quint16> numbered;
    for (const QList<quint16> &line : calculation.getResult())
        numbered += line;
    for (int id : {7, 17, 27, 37})
        QVERIFY2(numbered.contains(quint16(id)), qPrintable(QString::number(id)));
}

// The modules take copies of the schedule, the anchors and the layers on the GUI thread and
// write through it; the GUI thread meanwhile moves anchors and edits the schedule.
void TestThreadReads::scheduleModulesWhileTheProjectChanges()
{
    AutoScheduleFixture fixture;
    TDOASchedule *schedule = fixture.addSchedule(QStringLiteral("Large"));
    for (int i = 0; i < 400; ++i) {
        const QString a = QStringLiteral("a%1").arg(i);
        const QString b = QStringLiteral("b%1").arg(i);
        fixture.addAnchor(a, (i % 20) * 40000.0, (i / 20) * 40000.0);
        fixture.addAnchor(b, (i % 20) * 40000.0 + 20000.0, (i / 20) * 40000.0);
        fixture.connect(schedule, a, b, 1);
    }
    GuiChurn churn(fixture.document());
    int round = 0;
    QTimer move;
    connect(&move, &QTimer::timeout, this, [&] {
        ++round;
        Anchor *anchor = fixture.nodes()->findAnchorByUID(QStringLiteral("a%1").arg(round % 400));
        anchor->insert(QStringLiteral("loc_x"), 1000 * (round % 50));
        fixture.nodes()->updateAnchor(anchor, true);
    });
    move.start(1);

    AutoScheduleRenumberModule renumber(nullptr, true);
    renumber.preparation();
    renumber.startRun();
    QVERIFY(churn.churnUntil([&] { return renumber.isFinished(); }));
    renumber.completion(false);

    AutoScheduleVerifyModule verify;
    verify.preparation();
    verify.startRun();
    QVERIFY(churn.churnUntil([&] { return verify.isFinished(); }));
    move.stop();
    QVERIFY(!verify.isStopped());
    QVERIFY(round > 5);
}

// The command copies the nodes' MACs and parents and takes the current document when it
// starts; the nodes change and another project becomes current while it runs.
void TestThreadReads::firmwareCommandWhileTheNodesChange()
{
    const QStringList macs = anchorMacs(m_document.get());
    QList<DataNode *> targets;
    for (const QString &mac : macs)
        targets << m_document->getNodesModel()->findNodeByMac(mac);
    OTAActionThread thread;
    GuiChurn churn(m_document.get());
    std::unique_ptr<Document> other;
    int round = 0;
    QTimer parents;
    connect(&parents, &QTimer::timeout, this, [&] {
        ++round;
        for (DataNode *node : qAsConst(targets))
            node->insert(QStringLiteral("parent_mac_address"), macs.at(round % macs.size()));
        if (round == 20) {
            other = DocumentBuilder::build();
            DocumentsManager::Instance()->setCurrentDocument(other.get());
        }
    });
    parents.start(1);
    thread.start(targets, QVariant(), OTAActionThread::command(OTAWindow::ActionApply));
    QVERIFY(churn.churnUntil([&] { return thread.isFinished(); }));
    parents.stop();
    QCOMPARE(thread.getErrors(), QString());
    // Every node was asked, on the server of the project the command began with.
    QTRY_COMPARE(m_sim.server().requests("POST", "api/win_message_que/create.json/").size() >= macs.size(), true);
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
}

// The automatic update's client is opened on its own thread with the document the process
// was made for, whichever project is current by then.
void TestThreadReads::firmwareUpdateClientWhileAnotherProjectOpens()
{
    QList<DataNode *> nodes;
    for (const QString &mac : anchorMacs(m_document.get()))
        nodes << m_document->getNodesModel()->findNodeByMac(mac);
    OTAAutoProcess process(nullptr, nodes, QMap<QString, QVariant>{{"GIT", "0123abcd"}, {"CRC", "1234"}, {"Size", 1000}});
    std::vector<std::unique_ptr<Document>> others;
    bool opened = false;
    const std::unique_ptr<QThread> worker(QThread::create([&] {
        for (int i = 0; i < 200; ++i) {
            opened = process.openClient();
            process.closeClient();
            if (!opened)
                break;
        }
    }));
    QTimer switching;
    connect(&switching, &QTimer::timeout, this, [&] {
        others.push_back(DocumentBuilder::build());
        DocumentsManager::Instance()->setCurrentDocument(others.back().get());
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
    });
    switching.start(1);
    worker->start();
    QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 30000);
    switching.stop();
    QVERIFY(opened);
}

// The monitor listens to the stream from the GUI thread: the stream is closed, deleted and
// opened again while its thread hands the rows over.
void TestThreadReads::streamMonitorWhileTheStreamIsReplaced()
{
    auto *monitor = new WebSocketData(nullptr, m_document->getWebSocket(), {"pos", "notify"});
    int rows = 0;
    connect(monitor, &WebSocketData::ReceiveItems, this, [&](const WebSocketData::PropetiesList &batch) { rows += batch.size(); });
    monitor->start();
    QVERIFY(m_sim.server().notify(m_sim.projectUid(), "notify", QJsonObject{{"action", "HB"}, {"mac", "00AA00FFFE000001"}}) > 0);
    QTRY_VERIFY(rows > 0);
    for (int round = 0; round < 3; ++round) {
        m_document->closeWebSocket();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_document->openWebSocket());
        QVERIFY(m_sim.waitForOwnStream(m_document.get()));
    }
    delete monitor;
}

// The collector reads the anchors' uids when its area is set, the data thread is given them,
// the loader its MACs: the project changes under all three while they ask the server.
void TestThreadReads::neighbourThreadsWhileTheProjectChanges()
{
    const QStringList uids = [this] {
        QStringList list;
        for (const Anchor *anchor : m_document->getNodesModel()->getAnchors())
            list << anchor->getUID();
        return list;
    }();
    m_sim.server().addFault(SimFault::delay("GET", "api/anchors/neighbors", 100));
    auto *collector = new NeighborsCollector(nullptr, m_document.get());
    collector->setPartSize(5);
    collector->setAreaUid(QStringLiteral("area-hall"));
    const QPointer<NeighborsCollector> collecting(collector);
    NeighborsDataThread data(nullptr, m_document.get(), uids);
    auto *loader = new NeighborsLoader(nullptr, m_document.get());
    const QStringList macs = anchorMacs(m_document.get());
    loader->setMacs(QSet<QString>(macs.cbegin(), macs.cend()));
    const QPointer<NeighborsLoader> polling(loader);
    GuiChurn churn(m_document.get());
    collector->start();
    data.start();
    loader->start();
    QVERIFY(churn.churnUntil([&] { return !collecting && data.isFinished(); }));
    loader->stop();
    QTRY_VERIFY(!polling);
    // Four parts of five anchors for the collector, one part for the data thread.
    QVERIFY(m_sim.server().requests("GET", "api/anchors/neighbors").size() >= 5);
}

// The deployment's test name and addresses are read when the check is made, on the GUI
// thread, which writes the settings while the check runs.
void TestThreadReads::networkCheckWhileTheSettingsChange()
{
    auto *probes = new SlowProbes;
    ITDiagramVerifyProbes::setInstance(probes);
    QSettings().setValue(QStringLiteral("ITDiagramVerifyThread/dns_test_name"), QStringLiteral("rtls-check.example.test"));
    ITDiagramVerifyThread check(nullptr, QStringLiteral("127.0.0.1"), 5800);
    QList<int> results;
    connect(&check, &ITDiagramVerifyThread::ItemFinished, this, [&](int, int state) { results << state; });
    int round = 0;
    QTimer writing;
    connect(&writing, &QTimer::timeout, this, [&] {
        QSettings settings;
        settings.setValue(QStringLiteral("ITDiagramVerifyThread/dns_test_name"), QStringLiteral("other-%1.example.test").arg(++round));
        settings.setValue(QStringLiteral("ITDiagramVerifyThread/internet_urls"), QStringList{});
    });
    writing.start(1);
    check.start();
    QTRY_VERIFY_WITH_TIMEOUT(check.isFinished(), 30000);
    writing.stop();
    QSettings().remove(QStringLiteral("ITDiagramVerifyThread"));
    ITDiagramVerifyProbes::setInstance(nullptr);
    delete probes;
    QVERIFY(round > 0);
    // The DNS row used the name the check was made with.
    QCOMPARE(results.value(3), int(ITDiagramVerify::Success));
}

MORVANDE_TEST_MAIN(TestThreadReads)
#include "tst_threadreads.moc"
