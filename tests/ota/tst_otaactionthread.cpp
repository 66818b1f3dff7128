/*
 * Runs OTAActionThread against a simulated server and checks the POST bodies, progress signals,
 * error text and stop behaviour it produces. A small firmware image is written and loaded once,
 * and its record is shared by the tests, while the document with five nodes is rebuilt for every
 * test and made the current one. Tests start the thread through run(), or directly when they must
 * interrupt it, then compare the server's request log with the expected messages. The last test
 * also connects a page service to the document's web socket and follows a whole download. The test
 * thread has to keep its event loop turning while the worker runs.
 */
#include "common/log.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "network/apibase.h"
#include "network/websocket.h"
#include "ota/firmwarefile.h"
#include "ota/otaactionthread.h"
#include "ota/otapageservice.h"
#include "simserver/firmwarebuilder.h"
#include "simserver/simnodes.h"
#include "simserver/simotafleet.h"
#include "simserver/simstream.h"
#include "support/capturedlog.h"
#include "support/documentbuilder.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

const QString kQueue = QStringLiteral("api/win_message_que/create.json/");
// Order matters: nodes(count) takes the first count entries, and the tests refer to nodes by
// index, such as kMacs.at(1) for the one that fails.
const QStringList kMacs{"0011223344AA", "0011223344BB", "0011223344CC", "0011223344DD", "0011223344EE"};

QString fiveNodes()
{
    QJsonArray nodes;
    for (const QString &mac : kMacs)
        nodes.append(QJsonObject{{"mac", mac}});
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"nodes", nodes}}).toJson(QJsonDocument::Compact));
}

// The 928-byte body gives an image whose record is expected to report a size of 1000. At 256 bytes
// a page that is 3.9 pages, hence the four pages in the download test; changing the body size
// changes both expectations.
QByteArray thousandBytes()
{
    FirmwareBlockImage image;
    image.body = FirmwareBuilder::body(928);
    image.git = 0x00ABCDEF;
    image.version = "1.0";
    return FirmwareBuilder::blockImage(image);
}

using Progress = QList<QPair<int, int>>;

// Flattens the recorded signals into (done, total) pairs, so that a whole run can be compared with
// one literal list.
Progress progressOf(const QSignalSpy &spy)
{
    Progress out;
    for (const QList<QVariant> &signal : spy)
        out.append({signal.at(0).toInt(), signal.at(1).toInt()});
    return out;
}

// Returns the "message" member of the posted JSON. It may be an object or a string, so it stays a
// QJsonValue; a body that doesn't parse gives an undefined value, which matches no expected
// message.
QJsonValue messageOf(const SimRequest &post)
{
    return QJsonDocument::fromJson(post.body).object().value("message");
}

} // namespace

// Stands outside the unnamed namespace because the macro specializes a Qt template, which has to
// happen at global scope.
Q_DECLARE_METATYPE(Progress)

class TestOtaActionThread : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void commandBodiesByKind_data();
    void commandBodiesByKind();
    void failedNodeIsReportedAndTheRunGoesOn();
    void stopEndsTheExchangeInFlight();
    void emptyListAndNoDocument();
    void gatewayDownloadEndToEnd();

private:
    QList<DataNode *> nodes(int count) const;
    // Runs the command over the nodes to its end.
    void run(OTAActionThread &thread, const QList<DataNode *> &targets, const QVariant &argument,
             OTAActionThread::Command command);

    SimFixture m_sim;
    // Owns the nodes whose raw pointers nodes() hands out, so those pointers are valid only until
    // cleanup() resets it.
    std::unique_ptr<Document> m_document;
    // Filled once in initTestCase() from the loaded image, then passed to every thread start and
    // used to build the expected "GIT" and "CRC" values.
    QVariantMap m_record;
};

void TestOtaActionThread::initTestCase()
{
    registerDocumentMetaTypes();
    QVERIFY(m_sim.start());
    m_sim.server().nodes()->setHeartbeatIntervalMs(0);
    m_sim.server().nodes()->setAnswerDelayMs(5);
    const QString path = TestEnvironment::makeTempDir("actions") + "/image.bin";
    QVERIFY(FirmwareBuilder::write(path, thousandBytes()));
    FirmwareFile file;
    QVERIFY(file.loadFile(path));
    m_record = file.record();
}

void TestOtaActionThread::cleanupTestCase()
{
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
}

void TestOtaActionThread::init()
{
    m_document = DocumentBuilder::build(fiveNodes());
    m_sim.bindDocument(m_document.get());
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    // Comes last in the setup, so that the POST counts in a test start from zero.
    m_sim.server().clearRequestLog();
}

void TestOtaActionThread::cleanup()
{
    // The manager lets go of the document before it is destroyed, so it isn't left with a dangling
    // pointer.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    m_document.reset();
    // The download test opens a stream connection. Waiting until the server has no clients keeps a
    // connection that is still closing out of the next test.
    QTRY_COMPARE(m_sim.server().stream()->clientCount(), 0);
    m_sim.server().clearFaults();
    m_sim.server().otaFleet()->reset();
    m_sim.project().collections["nodes"].clear();
}

QList<DataNode *> TestOtaActionThread::nodes(int count) const
{
    QList<DataNode *> out;
    for (int i = 0; i < count; ++i)
        out.append(DocumentBuilder::node(m_document.get(), kMacs.at(i)));
    return out;
}

void TestOtaActionThread::run(OTAActionThread &thread, const QList<DataNode *> &targets, const QVariant &argument,
                              OTAActionThread::Command command)
{
    thread.start(targets, argument, std::move(command), m_record);
    // The exchanges go through this thread's event loop: keep it turning.
    QTRY_VERIFY_WITH_TIMEOUT(thread.isFinished(), 20000);
    // Handles events still queued for this thread when the worker was seen to finish, before the
    // caller checks results.
    QCoreApplication::processEvents();
}

// Qt Test calls this before init(), so the rows may use m_record, which initTestCase() has filled,
// but not m_document.
void TestOtaActionThread::commandBodiesByKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("fromDialog");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<QJsonValue>("message"); // a frame's "seq" is left out: "080E" + "??" + the rest

    const QString git = m_record.value("GIT").toString();
    const QString crc = m_record.value("CRC").toString();
    auto write = [](const QJsonObject &value) {
        return QJsonValue(QJsonObject{{"mac", kMacs.first()}, {"plist", QJsonObject{{"ota_fw", value}}}});
    };
    // The four firmware commands differ only in "addr", so the rows pass just that value.
    auto target = [&](const QString &addr) {
        return write(QJsonObject{{"git", git}, {"crc", crc}, {"size", 1000}, {"addr", addr}});
    };

    QTest::newRow("passive") << int(OTAWindow::ActionPassive) << false << "" << QVariant() << target("FFFF");
    QTest::newRow("gateway") << int(OTAWindow::ActionFromGateway) << false << "" << QVariant() << target("0000");
    // The 12-digit address is expected in 16-digit upper-case form with FFFE in the middle:
    // 0011223344ff becomes 001122FFFE3344FF.
    QTest::newRow("parent") << int(OTAWindow::ActionFromParent) << false << "0011223344ff" << QVariant()
                            << target("001122FFFE3344FF");
    QTest::newRow("parent, none") << int(OTAWindow::ActionFromParent) << false << "" << QVariant() << target("");
    QTest::newRow("neighbour from the menu")
        << int(OTAWindow::ActionFromNeighbor) << false << "" << QVariant("0011223344aa") << target("001122FFFE3344AA");
    // Same argument as the menu row, but with fromDialog set the address must go out exactly as
    // given, neither expanded nor upper-cased.
    QTest::newRow("neighbour from the dialog")
        << int(OTAWindow::ActionFromNeighbor) << true << "" << QVariant("0011223344aa") << target("0011223344aa");
    QTest::newRow("cancel") << int(OTAWindow::ActionCancel) << false << "" << QVariant()
                            << write(QJsonObject{{"git", "00000000"}});
    QTest::newRow("request parameters")
        << int(OTAWindow::ActionRequestParameters) << false << "" << QVariant()
        << QJsonValue(QJsonObject{{"mac", kMacs.first()},
                                  {"plist", QJsonObject{{"nbrs", QJsonValue::Null}, {"fw_str", QJsonValue::Null},
                                                        {"host_fw", QJsonValue::Null}, {"hw_info", QJsonValue::Null},
                                                        {"ota_s", QJsonValue::Null}, {"ota_fw", QJsonValue::Null},
                                                        {"usb", QJsonValue::Null}}}});
    // Both frame rows end with the node's own address in expanded form, 001122FFFE3344AA for the
    // first node.
    QTest::newRow("apply") << int(OTAWindow::ActionApply) << false << "" << QVariant()
                           << QJsonValue("080E??00020011001122FFFE3344AA");
    QTest::newRow("reboot") << int(OTAWindow::ActionReboot) << false << "" << QVariant()
                            << QJsonValue("080E??000600010002FFFF001122FFFE3344AA");
}

void TestOtaActionThread::commandBodiesByKind()
{
    QFETCH(int, kind);
    QFETCH(bool, fromDialog);
    QFETCH(QString, parent);
    QFETCH(QVariant, argument);
    QFETCH(QJsonValue, message);
    DataNode *node = nodes(1).first();
    // An empty parent leaves the property unset on the node, which is the "parent, none" case with
    // an empty "addr".
    if (!parent.isEmpty())
        node->insert("parent_mac_address", parent);

    OTAActionThread thread;
    run(thread, {node}, argument, OTAActionThread::command(OTAWindow::eAction(kind), fromDialog));
    QCOMPARE(thread.getErrors(), QString());
    const QList<SimRequest> posts = m_sim.server().requests("POST", kQueue);
    QCOMPARE(posts.size(), 1);
    QJsonValue sent = messageOf(posts.first());
    if (sent.isString()) {
        const QString frame = sent.toString();
        const int sequence = frame.mid(4, 2).toInt(nullptr, 16);
        QVERIFY(sequence >= 1 && sequence <= 255);
        sent = frame.left(4) + "??" + frame.mid(6);
    }
    QCOMPARE(sent, message);
}

void TestOtaActionThread::failedNodeIsReportedAndTheRunGoesOn()
{
    // A one-shot delay of 1 ms that uses up the first POST, so that the status 500 added next
    // falls on the second node.
    SimFault first = SimFault::delay("POST", kQueue, 1);
    first.times = 1;
    m_sim.server().addFault(first);
    SimFault second = SimFault::withStatus("POST", kQueue, 500);
    second.times = 1;
    m_sim.server().addFault(second);

    OTAActionThread thread;
    QSignalSpy progress(&thread, &OTAActionThread::Progress);
    run(thread, nodes(3), QVariant(), OTAActionThread::command(OTAWindow::ActionFromGateway));
    // One signal comes before the first node and one after each node, and the failed node counts
    // as done like the others.
    QCOMPARE(progressOf(progress), (Progress{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    QCOMPARE(m_sim.server().requests("POST", kQueue).size(), 3);
    const QString errors = thread.getErrors();
    // Exactly one line is expected, for the second node. The address and ": " take 14 characters,
    // so a size above 14 means that some error text follows.
    QVERIFY2(errors.startsWith(kMacs.at(1) + ": ") && !errors.contains('\n') && errors.size() > 14, qPrintable(errors));
    QVERIFY(!thread.isBreak());
}

void TestOtaActionThread::stopEndsTheExchangeInFlight()
{
    SimFault first = SimFault::delay("POST", kQueue, 1);
    first.times = 1;
    m_sim.server().addFault(first);
    // Holds the second POST for 10 seconds, so it is still unanswered when stop() is called.
    SimFault held = SimFault::delay("POST", kQueue, 10000);
    held.times = 1;
    m_sim.server().addFault(held);

    OTAActionThread thread;
    QSignalSpy progress(&thread, &OTAActionThread::Progress);
    thread.start(nodes(5), QVariant(), OTAActionThread::command(OTAWindow::ActionFromGateway), m_record);
    // Waits until the server has logged the second request; stopping earlier could fall between
    // two exchanges and test something else.
    QTRY_COMPARE(m_sim.server().requests("POST", kQueue).size(), 2);
    QElapsedTimer elapsed;
    elapsed.start();
    thread.stop();
    QTRY_VERIFY_WITH_TIMEOUT(thread.isFinished(), 5000);
    // Three seconds is far below the 10-second hold, so the thread can't have passed by waiting
    // for the answer.
    QVERIFY2(elapsed.elapsed() < 3000, qPrintable(QString::number(elapsed.elapsed())));
    QCoreApplication::processEvents();
    // The interrupted node still gets its progress step, but the remaining three are not started.
    QCOMPARE(progressOf(progress), (Progress{{0, 5}, {1, 5}, {2, 5}}));
    // Leaves time for a stray third POST to arrive before the count is checked again.
    QTest::qWait(100);
    QCOMPARE(m_sim.server().requests("POST", kQueue).size(), 2);
    // A stop isn't reported as a node error; isBreak() is what tells it from a normal end.
    QCOMPARE(thread.getErrors(), QString());
    QVERIFY(thread.isBreak());
}

void TestOtaActionThread::emptyListAndNoDocument()
{
    {
        OTAActionThread thread;
        QSignalSpy progress(&thread, &OTAActionThread::Progress);
        run(thread, {}, QVariant(), OTAActionThread::command(OTAWindow::ActionApply));
        // An empty list still gives the opening signal, with a total of 0.
        QCOMPARE(progressOf(progress), (Progress{{0, 0}}));
        QCOMPARE(thread.getErrors(), QString());
    }
    {
        const QList<DataNode *> targets = nodes(2);
        // Only the manager's current document is cleared. m_document stays alive, so the target
        // pointers remain valid during the run, which must end without any progress signal.
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
        OTAActionThread thread;
        QSignalSpy progress(&thread, &OTAActionThread::Progress);
        run(thread, targets, QVariant(), OTAActionThread::command(OTAWindow::ActionApply));
        QVERIFY(progress.isEmpty());
        QCOMPARE(thread.getErrors(), QString());
    }
    QTest::qWait(50);
    QVERIFY(m_sim.server().requests("POST", kQueue).isEmpty());
}

// The gateway command on one node: the simulated node asks its pages on "ota", the page
// service answers each, and the node's own report ends with the whole image.
void TestOtaActionThread::gatewayDownloadEndToEnd()
{
    QVERIFY(m_sim.goLive(m_document.get()));
    WebSocket *stream = m_document->getWebSocket();
    stream->appendSubscriber("ota");
    // The subscription must have reached the server before the command is posted, or the node's
    // first page request could go out with nobody listening.
    QTRY_VERIFY(m_sim.server().stream()->subscriptions(m_sim.projectUid()).contains("ota"));

    OTAPageService service;
    service.setRecord(m_record);
    connect(stream, &WebSocket::ReceiveOta, &service, &OTAPageService::onReceiveOta);
    CapturedLog log;

    OTAActionThread thread;
    DataNode *node = nodes(1).first();
    run(thread, {node}, QVariant(), OTAActionThread::command(OTAWindow::ActionFromGateway));
    QCOMPARE(thread.getErrors(), QString());

    // The report is expected to carry the image's own CRC and GIT and a count of 4 out of 4 pages.
    const QJsonObject whole{{"crc", m_record.value("CRC").toString()}, {"git", m_record.value("GIT").toString()},
                            {"p_r", 4}, {"p_t", 4}};
    // The thread ends once the command is posted, while the pages are still being exchanged. This
    // wait also runs the event loop in which the page service answers.
    QTRY_COMPARE_WITH_TIMEOUT(NodeParameters::jsonValue(node->getParameters()->value("ota_s")), QJsonValue(whole), 10000);
    QStringList sent;
    for (const QString &line : log.messages) {
        if (line.startsWith("Send OTA page"))
            sent << line;
    }
    // Checks that the pages went out once each and in order. The last is logged as 256 bytes too,
    // although only 232 of the 1000 remain after three pages.
    QCOMPARE(sent, QStringList({"Send OTA page (MAC = 0011223344AA): page = 0 (256 bytes)",
                                "Send OTA page (MAC = 0011223344AA): page = 1 (256 bytes)",
                                "Send OTA page (MAC = 0011223344AA): page = 2 (256 bytes)",
                                "Send OTA page (MAC = 0011223344AA): page = 3 (256 bytes)"}));
}

MORVANDE_TEST_MAIN(TestOtaActionThread)
#include "tst_otaactionthread.moc"
