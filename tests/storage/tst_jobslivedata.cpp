#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "storage/committransfer.h"
#include "storage/downloadtransfer.h"
#include "storage/itransfer.h"
#include "storage/loadfiletransfer.h"
#include "storage/savefiletransfer.h"
#include "support/guichurn.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "support/transferrun.h"

#include "simserver/simnodes.h"

#include <QSemaphore>
#include <QtTest>

#include <memory>

// A job of the project reads and changes its items on a thread of its own (a commit, a save
// to a file) while the project is live: the stream reports new nodes, heartbeats, restarts,
// parameters and positions, loaders hand in values, and the views are refreshed. Those
// writes wait for the job's next steady point, or its end, and keep their order; the job never
// meets an item changing under it (under the ThreadSanitizer build nothing of the program's
// own code is reported), and nothing the stream said is lost.

namespace {
const QString kAnchorMac = QStringLiteral("00AA0000000000%1");

QJsonObject paramMessage(const QString &mac, const QString &value)
{
    return QJsonObject{{"jsonrpc", "2.0"}, {"method", "param_p"},
                       {"params", QJsonObject{{"subscription", "param_p"},
                                              {"data", QJsonObject{{"mac", mac}, {"plist", QJsonObject{{"fw_str", value}}}}}}}};
}

// A job that works on the document between steady points the test releases one by one.
class SteadyProbe : public ITransfer
{
public:
    explicit SteadyProbe(Document *document, int points)
        : ITransfer(document)
        , m_points(points)
    {
    }
    ~SteadyProbe() override
    {
        go.release(m_points + 1);
        wait();
    }

    QSemaphore go;
    QSemaphore reached;

protected:
    void run() override
    {
        markChanging(true);
        for (int i = 0; i < m_points; ++i) {
            go.acquire();
            steadyPoint();
            reached.release();
        }
        go.acquire();
        markChanging(false);
    }

private:
    int m_points;
};
} // namespace

class TestJobsLiveData : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void liveDataWaitsForTheJobsSteadyPointsInOrder();
    void commitWhileTheStreamWrites();
    void saveToFileWhileTheStreamWrites();

private:
    DataNode *node(int index) const;

    std::unique_ptr<SimFixture> m_sim;
    std::unique_ptr<Document> m_document;
};

void TestJobsLiveData::initTestCase()
{
    registerDocumentMetaTypes();
}

// A server project of thirty anchors, each with its node, and five tags, downloaded and
// live; every anchor renamed and ten nodes added, so that a commit has items to send.
void TestJobsLiveData::init()
{
    m_sim = std::make_unique<SimFixture>();
    QVERIFY(m_sim->start());
    m_sim->server().nodes()->setHeartbeatIntervalMs(0);
    SimServer &server = m_sim->server();
    const QString project = m_sim->projectUid();
    server.addItem(project, "locations", {{"uid", "S1"}, {"name", "Plant"}});
    server.addItem(project, "sublocations", {{"uid", "A1"}, {"name", "Hall"}, {"location_uid", "S1"}});
    for (int i = 1; i <= 30; ++i) {
        const QString uid = QStringLiteral("W%1").arg(i);
        const QString mac = kAnchorMac.arg(i, 2, 10, QLatin1Char('0'));
        server.addItem(project, "win_anchors",
                       {{"uid", uid}, {"name", QStringLiteral("a%1").arg(i)}, {"position", QJsonObject{{"sl_uid", "A1"}}}});
        server.addItem(project, "nodes", {{"uid", QStringLiteral("N%1").arg(i)}, {"mac_address", mac}, {"node_id", i}});
        server.openAssociation(project, true, uid, mac);
    }
    for (int i = 1; i <= 5; ++i) {
        const QString uid = QStringLiteral("T%1").arg(i);
        const QString mac = QStringLiteral("00AB0000000000%1").arg(i, 2, 10, QLatin1Char('0'));
        server.addItem(project, "trackable_objects", {{"uid", uid}, {"name", QStringLiteral("t%1").arg(i)}});
        server.addItem(project, "nodes", {{"uid", QStringLiteral("TN%1").arg(i)}, {"mac_address", mac}, {"node_id", 100 + i}});
        server.openAssociation(project, false, uid, mac);
    }
    m_document = std::make_unique<Document>();
    m_sim->bindDocument(m_document.get());
    DownloadTransfer download(m_document.get());
    QVERIFY(runTransfer(&download).ok);
    QVERIFY(m_document->openWebSocket());
    QVERIFY(m_sim->waitForOwnStream(m_document.get()));

    NodesModel *model = m_document->getNodesModel();
    for (Anchor *anchor : model->getAnchors()) {
        anchor->insert(QStringLiteral("name"), anchor->getName() + QStringLiteral(" renamed"));
        model->updateAnchor(anchor, true);
    }
    for (int i = 1; i <= 10; ++i) {
        auto *added = new DataNode();
        added->insert(QStringLiteral("mac_address"), QStringLiteral("00EE0000000000%1").arg(i, 2, 10, QLatin1Char('0')));
        added->insert(QStringLiteral("node_type"), QStringLiteral("WIN"));
        model->insertNode(added, true);
    }
    m_sim->server().clearRequestLog();
}

void TestJobsLiveData::cleanup()
{
    m_document.reset();
    m_sim.reset();
}

DataNode *TestJobsLiveData::node(int index) const
{
    return m_document->getNodesModel()->findNodeByMac(kAnchorMac.arg(index, 2, 10, QLatin1Char('0')));
}

void TestJobsLiveData::liveDataWaitsForTheJobsSteadyPointsInOrder()
{
    NodesModel *model = m_document->getNodesModel();
    const QString mac = node(1)->getMac();
    QStringList written;
    connect(model, &NodesModel::ParameterReceived, this, [&](DataNode *, QString key, QJsonValue value, bool changed) {
        if (key == QLatin1String("fw_str") && changed)
            written << value.toString();
    });
    SteadyProbe job(m_document.get(), 2);
    job.start();
    QTRY_VERIFY(ITransfer::isChangingDocument(m_document.get()));

    // Held while the job works between two steady points.
    model->onReceiveParam(paramMessage(mac, "a"));
    model->onLoaderHandleByMac(mac, QStringLiteral("fw_str"), QJsonValue("b"), false);
    QTest::qWait(50);
    QCOMPARE(written, QStringList{});
    // Written at the steady point, in order, while the job waits there.
    job.go.release();
    QTRY_COMPARE(written, (QStringList{"a", "b"}));
    QVERIFY(job.reached.tryAcquire(1, 5000));

    model->onReceiveParam(paramMessage(mac, "c"));
    job.go.release();
    QTRY_COMPARE(written, (QStringList{"a", "b", "c"}));
    QVERIFY(job.reached.tryAcquire(1, 5000));

    // What waits when the job ends is written after it, and what comes meanwhile after that.
    model->onReceiveParam(paramMessage(mac, "d"));
    job.go.release();
    QVERIFY(job.wait(5000));
    QVERIFY(!ITransfer::isChangingDocument(m_document.get()));
    model->onReceiveParam(paramMessage(mac, "e"));
    QCOMPARE(written, (QStringList{"a", "b", "c"}));
    QTRY_COMPARE(written, (QStringList{"a", "b", "c", "d", "e"}));
    // With nothing held, a report is written at once.
    model->onReceiveParam(paramMessage(mac, "f"));
    QCOMPARE(written.last(), QStringLiteral("f"));
}

void TestJobsLiveData::commitWhileTheStreamWrites()
{
    GuiChurn churn(m_document.get(), GuiChurn::LiveData);
    CommitTransfer job(m_document.get());
    const TransferRun run = runTransfer(&job, 60000, [&] { churn.start(); });
    churn.stop();
    QVERIFY2(run.ok, qPrintable(run.errors.join('\n')));
    QVERIFY(churn.rounds() > 5);
    int anchorWrites = 0;
    for (const SimRequest &request : m_sim->server().requestLog())
        anchorWrites += request.method == QLatin1String("PUT") && request.path.startsWith(QLatin1String("/api/anchors/"));
    QCOMPARE(anchorWrites, 30);
    // What the stream said meanwhile reached the project once the job let it.
    QCoreApplication::processEvents();
    NodesModel *model = m_document->getNodesModel();
    for (const QString &mac : churn.createdMacs())
        QVERIFY2(model->findNodeByMac(mac), qPrintable(mac));
    QVERIFY(node(1)->getParameters()->contains(QStringLiteral("fw_str")));
}

void TestJobsLiveData::saveToFileWhileTheStreamWrites()
{
    const QString path = TestEnvironment::makeTempDir(QStringLiteral("live")) + QStringLiteral("/live.ktv");
    GuiChurn churn(m_document.get(), GuiChurn::LiveData);
    SaveFileTransfer job(m_document.get(), QString(), path);
    const TransferRun run = runTransfer(&job, 60000, [&] { churn.start(); });
    churn.stop();
    QVERIFY2(run.ok, qPrintable(run.errors.join('\n')));
    QCoreApplication::processEvents();
    for (const QString &mac : churn.createdMacs())
        QVERIFY2(m_document->getNodesModel()->findNodeByMac(mac), qPrintable(mac));

    // The file holds the project as it was read, whole.
    Document loaded;
    loaded.setProjectProperty(QStringLiteral("filepath"), path);
    LoadFileTransfer load(&loaded);
    QVERIFY(runTransfer(&load).ok);
    QCOMPARE(loaded.getNodesModel()->getAnchors().size(), 30);
}

MORVANDE_TEST_MAIN(TestJobsLiveData)
#include "tst_jobslivedata.moc"
