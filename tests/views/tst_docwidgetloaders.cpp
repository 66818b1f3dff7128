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

// A project of two anchors on the simulated server: A1 on node 1, NoUid (uid empty) on
// node 2, and a free node 3. Each project's MACs are a series of their own, so that a request
// of an earlier project still on its way is never taken for this one's.
struct Project
{
    std::unique_ptr<Document> document;
    int series = 0;

    QString mac(int node) const
    {
        return QStringLiteral("00DD%1%2")
            .arg(series, 8, 16, QLatin1Char('0'))
            .arg(node, 4, 16, QLatin1Char('0'))
            .toUpper();
    }
};

Project project(const SimFixture &sim)
{
    static int nextSeries = 1;
    Project made;
    made.series = nextSeries++;
    const QString json = QStringLiteral(R"({
        "nodes": [{"mac": "%3"}],
        "anchors": [{"name": "A1", "area": "Hall", "mac": "%1"},
                    {"name": "NoUid", "uid": "", "area": "Hall", "mac": "%2"}]})");
    made.document = DocumentBuilder::build(json.arg(made.mac(1), made.mac(2), made.mac(3)));
    sim.bindDocument(made.document.get());
    made.document->setLoadFromServer();
    return made;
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

// The stored-value reads that name the project's nodes.
QList<SimRequest> readsOf(const SimServer &server, const Project &project)
{
    QList<SimRequest> reads;
    for (const SimRequest &request : server.requests("GET", kHwParams)) {
        if (listedIn(request, "mac").contains(project.mac(3)))
            reads.append(request);
    }
    return reads;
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
        const Project first = project(m_sim);
        DocWidget workspace(nullptr, first.document.get());
        WebSocket *socket = first.document->getWebSocket();
        QVERIFY(socket);
        QTRY_COMPARE(starts.count, 2);
        socket->setStatus(1);
        socket->setStatus(2);
        QTRY_VERIFY(askedByMac(m_sim.server()).value(first.mac(1)).contains(kAnchorFields.join(',')));
        QCOMPARE(starts.count, 2);

        const QList<SimRequest> reads = readsOf(m_sim.server(), first);
        QCOMPARE(reads.size(), 1);
        QVERIFY(listedIn(reads.first(), "mac").size() <= 20);
        QStringList fields = listedIn(reads.first(), "fields");
        fields.sort();
        QCOMPARE(fields, kNodeFields);

        // The anchor without a uid is not asked its anchor fields; its node is asked the
        // nodes' ones like every node.
        const QMap<QString, QStringList> asked = askedByMac(m_sim.server());
        QVERIFY(!asked.value(first.mac(2)).contains(kAnchorFields.join(',')));
        QTRY_VERIFY(askedByMac(m_sim.server()).value(first.mac(3)).contains(kNodeFields.join(',')));

        const Project other = project(m_sim);
        workspace.setDocument(other.document.get());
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
        const Project failing = project(m_sim);
        DocWidget workspace(nullptr, failing.document.get());
        QTRY_VERIFY(askedByMac(m_sim.server()).value(failing.mac(3)).contains(kNodeFields.join(',')));
        QCOMPARE(readsOf(m_sim.server(), failing).size(), 1);
        QVERIFY(prompts.calls().isEmpty());
        workspace.setDocument(nullptr);
    }

    void bindingAnotherDocumentEndsAHeldRead()
    {
        m_sim.server().addFault(SimFault::silence("GET", kHwParams));
        Project held = project(m_sim);
        DocWidget workspace(nullptr, held.document.get());
        QTRY_COMPARE(readsOf(m_sim.server(), held).size(), 1);

        auto other = DocumentBuilder::build();
        QElapsedTimer timer;
        timer.start();
        workspace.setDocument(other.get());
        // The read's own time-out is a minute.
        QVERIFY(timer.elapsed() < 20000);
        // The loaders are done with the old document: it may go at once.
        held.document.reset();
        QCoreApplication::processEvents();
        workspace.setDocument(nullptr);
    }

private:
    SimFixture m_sim;
};

MORVANDE_TEST_MAIN(TestDocWidgetLoaders)
#include "tst_docwidgetloaders.moc"
