/*
 * Prepares a document and, for a live build, a simulated server that agree on the same list of
 * nodes, then lets an update process run against them. build() starts by undoing the previous
 * build, so one fixture serves many rows. A live build goes from the document to the connection,
 * the server's node records, the "ota" subscription and the page service, in that order.
 * onWorker() then runs the process on its own thread while the caller's event loop keeps serving,
 * and queueMessages() reads back what was posted.
 */
#include "support/otaautofixture.h"

#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "network/websocket.h"
#include "ota/firmwarefile.h"
#include "ota/otaautoprocess.h"
#include "ota/otapageservice.h"
#include "simserver/firmwarebuilder.h"
#include "simserver/simnodes.h"
#include "simserver/simotafleet.h"
#include "simserver/simstream.h"
#include "support/documentbuilder.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QThread>

OtaAutoFixture::OtaAutoFixture(SimFixture &sim)
    : m_sim(sim)
{
    // A fleet that answers at once and reports positions often, without heartbeats between.
    m_sim.server().nodes()->setHeartbeatIntervalMs(0);
    // These intervals are set once; tearDown() does not touch them.
    m_sim.server().nodes()->setAnswerDelayMs(5);
    m_sim.server().nodes()->setPositionIntervalMs(20);
}

OtaAutoFixture::~OtaAutoFixture()
{
    tearDown();
}

bool OtaAutoFixture::build(const QList<QJsonObject> &nodes, bool live, const QVariantMap &record)
{
    tearDown();
    QJsonArray list;
    for (const QJsonObject &description : nodes) {
        // Only mac, id and params go through the project text; type, charging and parent are set
        // on the built nodes below.
        QJsonObject entry{{"mac", description.value("mac")}};
        if (description.contains("id"))
            entry.insert("id", description.value("id"));
        if (description.contains("params"))
            entry.insert("params", description.value("params"));
        list.append(entry);
    }
    m_document = DocumentBuilder::build(
        QString::fromUtf8(QJsonDocument(QJsonObject{{"nodes", list}}).toJson(QJsonDocument::Compact)));
    m_sim.bindDocument(m_document.get());
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    for (const QJsonObject &description : nodes) {
        DataNode *node = DocumentBuilder::node(m_document.get(), description.value("mac").toString());
        if (!node)
            return false;
        // A missing type means "WIN" and a missing charging means true, here and in the server's
        // records below, so that both sides agree.
        node->setType(description.value("type").toString("WIN"));
        node->setCharging(description.value("charging").toBool(true));
        if (description.contains("parent"))
            node->insert(QStringLiteral("parent_mac_address"), description.value("parent").toString());
        m_nodes.append(node);
    }
    // Without live there is no connection and no page service.
    if (!live)
        return true;
    if (!m_sim.goLive(m_document.get()))
        return false;
    // goLive() comes first, as its records are edited in place. MACs are compared in upper case,
    // so the spelling in the description does not matter.
    for (QJsonObject &object : m_sim.project().collections["nodes"]) {
        for (const QJsonObject &description : nodes) {
            if (description.value("mac").toString().toUpper() != object.value("mac_address").toString().toUpper())
                continue;
            object.insert("node_type", description.value("type").toString("WIN"));
            object.insert("charging", description.value("charging").toBool(true));
            if (description.contains("parent"))
                object.insert("parent_mac_address", description.value("parent").toString());
            // "nbrs" is added to the parameters on the server only; the document's node is not
            // given it here.
            QJsonObject parameters = description.value("params").toObject();
            if (description.contains("nbrs"))
                parameters.insert("nbrs", description.value("nbrs"));
            object.insert("parameters", parameters);
        }
    }
    WebSocket *stream = m_document->getWebSocket();
    stream->appendSubscriber("ota");
    // Waits until the server lists the subscription, so that a message sent to its subscribers
    // right after build() is not missed.
    if (!QTest::qWaitFor([this] { return m_sim.server().stream()->subscriptions(m_sim.projectUid()).contains("ota"); }))
        return false;
    m_pages = std::make_unique<OTAPageService>();
    // The record is set before the signal is connected, so the first request already finds it.
    m_pages->setRecord(record);
    QObject::connect(stream, &WebSocket::ReceiveOta, m_pages.get(), &OTAPageService::onReceiveOta);
    // The model's own requests for nodes it has just heard go out before the test's.
    QTest::qWait(100);
    // Requests counted from here on are the test's own.
    m_sim.server().clearRequestLog();
    return true;
}

void OtaAutoFixture::tearDown()
{
    // Without a document there is nothing to undo, so a second call returns at once.
    if (!m_document)
        return;
    m_pages.reset();
    // Done while the document lives: m_nodes holds plain pointers into it, and their MACs are
    // needed to end the silence.
    for (DataNode *node : qAsConst(m_nodes))
        m_sim.server().nodes()->setNodeSilent(m_sim.projectUid(), node->getMac(), false);
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    m_document.reset();
    m_nodes.clear();
    // Destroying the document should close its stream. The wait keeps an old client from running
    // into the next build; a timeout only warns, and the clearing goes on.
    if (!QTest::qWaitFor([this] { return m_sim.server().stream()->clientCount() == 0; }))
        qWarning("OtaAutoFixture: a stream client is still connected after the test");
    m_sim.server().clearFaults();
    m_sim.server().otaFleet()->reset();
    m_sim.server().nodes()->setWriteHook({});
    m_sim.project().collections["nodes"].clear();
    // Last, so that requests made during the teardown are dropped too.
    m_sim.server().clearRequestLog();
}

DataNode *OtaAutoFixture::node(const QString &mac) const
{
    return m_document ? DocumentBuilder::node(m_document.get(), mac) : nullptr;
}

QVariantMap OtaAutoFixture::moduleRecord(const QString &folder, quint32 git, quint16 hardware)
{
    // The image goes through a real file and FirmwareFile, so the record is what loading produces,
    // not one put together by hand. An empty map means that writing or loading failed.
    FirmwareBlockImage image;
    image.body = FirmwareBuilder::body(928);
    image.git = git;
    image.hardware = hardware;
    image.version = "1.0";
    const QString path = TestEnvironment::makeTempDir(folder) + "/image.bin";
    if (!FirmwareBuilder::write(path, FirmwareBuilder::blockImage(image)))
        return {};
    FirmwareFile file;
    if (!file.loadFile(path))
        return {};
    return file.record();
}

bool OtaAutoFixture::onWorker(OTAAutoProcess &process, const std::function<void()> &work, int timeoutMs)
{
    // The client is opened, used and closed on the same thread. process is captured by reference,
    // which holds because this function does not return before the thread has ended.
    QThread *thread = QThread::create([&process, work] {
        process.openClient();
        work();
        process.closeClient();
    });
    thread->start();
    const bool ended = QTest::qWaitFor([thread] { return thread->isFinished(); }, timeoutMs);
    if (!ended) {
        // wait() has no time limit and the caller's event loop stands still meanwhile, so the work
        // must be able to end on Abort without it.
        process.setAction(OTA::Abort);
        thread->wait();
    }
    delete thread;
    // Delivers what the worker queued for this thread, so its last signals have arrived when the
    // caller starts checking.
    QCoreApplication::processEvents();
    return ended;
}

QList<QJsonValue> OtaAutoFixture::queueMessages() const
{
    QList<QJsonValue> out;
    // One entry for each post: a body without "message", or one that is not a JSON object, gives
    // an undefined value instead of being skipped.
    for (const SimRequest &post : m_sim.server().requests("POST", "api/win_message_que/create.json/"))
        out.append(QJsonDocument::fromJson(post.body).object().value("message"));
    return out;
}
