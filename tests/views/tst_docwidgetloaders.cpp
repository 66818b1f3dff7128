#include "common/log.h"
#include "document/document.h"
#include "network/websocket.h"
#include "support/capturedlog.h"
#include "support/documentbuilder.h"
#include "support/scriptedprompts.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "views/docwidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QtTest>

#include <memory>

namespace {
const QString kHwParams = QStringLiteral("api/hw_params.json");
const QString kMessageQueue = QStringLiteral("api/win_message_que/create.json/");
const QStringList kAnchorFields{"nwk_cfg", "sf", "sf_info", "sync_slot"};
const QStringList kNodeFields{"fw_str", "host_fw", "hw_info"};

// Counts the loader starts the workspace logs.
class LoaderStarts : public CapturedLog
{
public:
    void message(const QString &text) override { count += text == QLatin1String("onUpdateParametersStart"); }
    int count = 0;
};

// A project of two anchors on the simulated server: A1 on node ...01, NoUid (uid empty)
// on node ...02, and a free node ...03.
std::unique_ptr<Document> project(const SimFixture &sim)
{
    auto document = DocumentBuilder::build(R"({
        "nodes": [{"mac": "00DD000000000003"}],
        "anchors": [{"name": "A1", "area": "Hall", "mac": "00DD000000000001"},
                    {"name": "NoUid", "uid": "", "area": "Hall", "mac": "00DD000000000002"}]})");
    sim.bindDocument(document.get());
    document->setLoadFromServer();
    return document;
}

QMap<QString, QStringList> askedByMac(const SimServer &server)
{
    QMap<QString, QStringList> asked;
    for (const SimRequest &request : server.requests("POST", kMessageQueue)) {
        const QJsonObject message = QJsonDocument::fromJson(request.body).object().value("message").toObject();
        QStringList fields = message.value("plist").toObject().keys();
        fields.sort();
        asked[message.value("mac").toString()].append(fields.join(','));
    }
    return asked;
}

// The comma-separated values of a query key, one by one.
QStringList listedIn(const SimRequest &request, const QString &key)
{
    return request.queryValues(key).join(',').split(',', Qt::SkipEmptyParts);
}
}

class TestDocWidgetLoaders : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_sim.start()); }

    void init()
    {
        m_sim.server().clearRequestLog();
        m_sim.server().clearFaults();
    }

    void streamUpStartsOnePairPerDocument()
    {
        LoaderStarts starts;
        ScriptedPrompts prompts;
        auto document = project(m_sim);
        DocWidget workspace(nullptr, document.get());
        WebSocket *socket = document->getWebSocket();
        QVERIFY(socket);
        QTRY_COMPARE(starts.count, 2);
        socket->setStatus(1);
        socket->setStatus(2);
        QTRY_VERIFY(askedByMac(m_sim.server()).value("00DD000000000001").contains(kAnchorFields.join(',')));
        QCOMPARE(starts.count, 2);

        const QList<SimRequest> reads = m_sim.server().requests("GET", kHwParams);
        QCOMPARE(reads.size(), 1);
        QVERIFY(listedIn(reads.first(), "mac").size() <= 20);
        QStringList fields = listedIn(reads.first(), "fields");
        fields.sort();
        QCOMPARE(fields, kNodeFields);

        // The anchor without a uid is not asked its anchor fields; its node is asked the
        // nodes' ones like every node.
        const QMap<QString, QStringList> asked = askedByMac(m_sim.server());
        QVERIFY(!asked.value("00DD000000000002").contains(kAnchorFields.join(',')));
        QTRY_VERIFY(askedByMac(m_sim.server()).value("00DD000000000003").contains(kNodeFields.join(',')));

        auto other = project(m_sim);
        workspace.setDocument(other.get());
        QTRY_COMPARE(starts.count, 4);
        workspace.setDocument(nullptr);
    }

    void failedStoredValuesReadStillAsksTheNodes_data()
    {
        QTest::addColumn<bool>("broken");
        QTest::newRow("server error") << false;
        QTest::newRow("broken body") << true;
    }

    void failedStoredValuesReadStillAsksTheNodes()
    {
        QFETCH(bool, broken);
        m_sim.server().addFault(broken ? SimFault::malformed("GET", kHwParams)
                                       : SimFault::withStatus("GET", kHwParams, 500));
        ScriptedPrompts prompts;
        auto document = project(m_sim);
        DocWidget workspace(nullptr, document.get());
        QTRY_VERIFY(askedByMac(m_sim.server()).value("00DD000000000003").contains(kNodeFields.join(',')));
        QCOMPARE(m_sim.server().requests("GET", kHwParams).size(), 1);
        QVERIFY(prompts.calls().isEmpty());
        workspace.setDocument(nullptr);
    }

    void bindingAnotherDocumentEndsAHeldRead()
    {
        m_sim.server().addFault(SimFault::silence("GET", kHwParams));
        auto document = project(m_sim);
        DocWidget workspace(nullptr, document.get());
        QTRY_COMPARE(m_sim.server().requests("GET", kHwParams).size(), 1);

        auto other = DocumentBuilder::build();
        QElapsedTimer timer;
        timer.start();
        workspace.setDocument(other.get());
        // The read's own time-out is a minute.
        QVERIFY(timer.elapsed() < 20000);
        // The loaders are done with the old document: it may go at once.
        document.reset();
        QCoreApplication::processEvents();
        workspace.setDocument(nullptr);
    }

private:
    SimFixture m_sim;
};

MORVANDE_TEST_MAIN(TestDocWidgetLoaders)
#include "tst_docwidgetloaders.moc"
