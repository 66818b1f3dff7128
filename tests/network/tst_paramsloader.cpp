/*
 * These tests drive ParamsLoader, which tracks the parameters each node still owes and collects
 * them as stored values read over HTTP or as live answers. Some tests call its bookkeeping
 * directly with no document, while the others start its thread against a simulated server and
 * inspect the requests that arrive. One simulator serves the whole class, and its request log and
 * faults are cleared before each test. A test that starts the thread waits for it to end before it
 * checks the final state.
 */
#include "document/document.h"
#include "network/paramsloader.h"
#include "network/websocket.h"
#include "simserver/simnodes.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Pads to twelve hex digits after the prefix, so 45 gives 00BB00000000002D. The fixed width makes
// text order equal to number order, which the paging test relies on.
QString macOf(int n)
{
    return QStringLiteral("00BB%1").arg(n, 12, 16, QLatin1Char('0')).toUpper();
}

// A live parameter answer as the stream delivers it.
QJsonObject liveAnswer(const QString &mac, const QStringList &keys)
{
    // The value is the same 1 for each key, because the tests that use this look only at the
    // counts.
    QJsonObject plist;
    for (const QString &key : keys)
        plist.insert(key, 1);
    return QJsonObject{{"params", QJsonObject{{"data", QJsonObject{{"mac", mac}, {"plist", plist}}}}}};
}

// The node asked by one message-queue request, and the parameters asked.
QPair<QString, QStringList> askedOf(const SimRequest &request)
{
    // A body that is not the expected JSON yields an empty MAC and an empty list instead of an
    // error, so a bad request shows up as a wrong count in the caller.
    const QJsonObject message = QJsonDocument::fromJson(request.body).object().value("message").toObject();
    return {message.value("mac").toString(), message.value("plist").toObject().keys()};
}
}

class TestParamsLoader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_sim.start());
        m_sim.bindDocument(&m_document);
    }

    void init()
    {
        // Without this, requests counted in one test would include those of the test before, and a
        // fault such as the silenced read would also hit later tests.
        m_sim.server().clearRequestLog();
        m_sim.server().clearFaults();
    }

    void nodesOweTheFieldsRegisteredAroundThem()
    {
        ParamsLoader loader(nullptr, nullptr, false);
        loader.addNode("EARLY", 0);
        loader.addField("a");
        loader.addNode("M", 0);
        loader.addField("b");
        // EARLY gains "a" and "b" as they are registered. M takes "a" on joining and "b"
        // afterwards, so 2 nodes times 2 fields gives 4.
        QCOMPARE(loader.getUnreceivedParametersCount(), 4);
        QVERIFY(loader.clearFlag("M", "a"));
        QVERIFY(loader.clearFlag("M", "b"));
        // The second strike of the same pair returns false, as it is no longer owed.
        QVERIFY(!loader.clearFlag("M", "b"));
        QVERIFY(loader.clearFlag("EARLY", "a"));

        // Adding a node again gives it the whole field set again.
        loader.addNode("EARLY", 5);
        // Only EARLY's "b" was left. Adding the node again restores "a" without counting "b"
        // twice, hence 2 and not 3.
        QCOMPARE(loader.getUnreceivedParametersCount(), 2);
    }

    void liveAnswersStrikeOffWhatWasAsked()
    {
        ParamsLoader loader(nullptr, nullptr, false);
        // The first two calls spell one MAC in different case and must land on the same node.
        loader.addNodeField("00aa000000000001", "sf");
        loader.addNodeField("00AA000000000001", "nwk_cfg");
        loader.addNodeField("00AA000000000002", "sf");
        loader.start();
        // The thread sets to work only after start() has returned, so the total is polled.
        QTRY_COMPARE(loader.getTotalParametersCount(), 3);
        // The thread is ended before answers are fed in, so the counts below change only through
        // the direct calls.
        loader.stop();
        QVERIFY(loader.wait(5000));

        loader.onReceiveParam(liveAnswer("00aa000000000001", {"sf"}));
        QCOMPARE(loader.getReceivedParametersCount(), 1);
        // "sf" has already been received and "fw_str" was never asked of this node, so neither
        // raises the count.
        loader.onReceiveParam(liveAnswer("00AA000000000001", {"sf", "fw_str"}));
        QCOMPARE(loader.getReceivedParametersCount(), 1);
        loader.onReceiveParam(QJsonObject{{"params", QJsonObject{{"data", QJsonObject{{"mac", "00AA000000000002"}}}}}});
        QCOMPARE(loader.getReceivedParametersCount(), 1);
        loader.onReceiveParam(liveAnswer("00AA000000000002", {"sf"}));
        QCOMPARE(loader.getReceivedParametersCount(), 2);
        // 3 asked less 2 received leaves "nwk_cfg" of the first node.
        QCOMPARE(loader.getUnreceivedParametersCount(), 1);
    }

    void storedValuesAreReadTwentyNodesAtATime()
    {
        ParamsLoader loader(nullptr, &m_document, true);
        loader.addField("fw_str");
        loader.addField("hw_info");
        QStringList macs;
        // Nodes are added from 45 down to 1 while the list is built upwards, so the comparisons
        // hold only if the loader reads in MAC order, not in the order of adding.
        for (int n = 45; n > 0; --n) {
            macs.prepend(macOf(n));
            loader.addNode(macOf(n), 0);
        }
        loader.start();
        // 45 nodes make reads of 20, 20 and 5.
        QTRY_COMPARE(m_sim.server().requests("GET", "api/hw_params.json").size(), 3);
        loader.stop();
        QVERIFY(loader.wait(10000));

        const QList<SimRequest> reads = m_sim.server().requests("GET", "api/hw_params.json");
        QCOMPARE(reads.at(0).queryValues("mac"), macs.mid(0, 20));
        QCOMPARE(reads.at(1).queryValues("mac"), macs.mid(20, 20));
        QCOMPARE(reads.at(2).queryValues("mac"), macs.mid(40));
        // Joining and splitting again accepts both one comma-separated value and a repeated query
        // key.
        QCOMPARE(reads.at(0).queryValues("fields").join(',').split(','), (QStringList{"fw_str", "hw_info"}));
    }

    void storedValuesOlderThanTheNodeAreAskedAgain()
    {
        // A fault with status 200 serves as a prepared answer. Its last entry has no MAC and must
        // produce no result.
        SimFault stored = SimFault::withStatus("GET", "api/hw_params.json", 200);
        stored.body = QJsonDocument(QJsonObject{{"node_parameters", QJsonArray{
            QJsonObject{{"mac_address", "00bb00000000000a"},
                        {"fw_str", QJsonObject{{"value", "2.1"}, {"elapsed", 30}}},
                        {"hw_info", QJsonObject{{"value", QJsonValue::Null}, {"elapsed", 1}}}},
            QJsonObject{{"mac_address", "00BB00000000000B"},
                        {"fw_str", QJsonObject{{"value", "1.9"}, {"elapsed", 90}}}},
            QJsonObject{{"fw_str", QJsonObject{{"value", "0.1"}}}}}}}).toJson();
        m_sim.server().addFault(stored);

        ParamsLoader loader(nullptr, &m_document, true);
        loader.addField("fw_str");
        loader.addField("hw_info");
        loader.addNode("00BB00000000000A", 60);
        loader.addNode("00BB00000000000B", 60);
        // The loader emits on its own thread; the results are taken on this one.
        QList<QVariantList> results;
        // The context object lives on the test's thread, so the lambda is queued there and runs
        // while QTRY_COMPARE spins the event loop. Without it the list would be changed from the
        // loader's thread.
        QObject collector;
        connect(&loader, &ParamsLoader::HandleResult, &collector,
                [&results](const QString &mac, const QString &field, const QJsonValue &value, bool flag) {
                    results.append({mac, field, QVariant::fromValue(value), flag});
                });
        loader.start();
        QTRY_COMPARE(results.size(), 2);
        loader.stop();
        QVERIFY(loader.wait(5000));

        QCOMPARE(results.at(0).at(0).toString(), QStringLiteral("00BB00000000000A"));
        QCOMPARE(results.at(0).at(1).toString(), QStringLiteral("fw_str"));
        QCOMPARE(results.at(0).at(2).value<QJsonValue>().toString(), QStringLiteral("2.1"));
        // The limit given with the node is 60: the value aged 30 comes with false, the one aged 90
        // with true.
        QCOMPARE(results.at(0).at(3).toBool(), false);
        QCOMPARE(results.at(1).at(0).toString(), QStringLiteral("00BB00000000000B"));
        QCOMPARE(results.at(1).at(3).toBool(), true);
        // Still owed: A's hw_info (stored null), B's fw_str (too old) and hw_info.
        QVERIFY(!loader.clearFlag("00BB00000000000A", "fw_str"));
        QVERIFY(loader.clearFlag("00BB00000000000A", "hw_info"));
        QVERIFY(loader.clearFlag("00BB00000000000B", "fw_str"));
        QVERIFY(loader.clearFlag("00BB00000000000B", "hw_info"));
    }

    void silentNodesAreAskedThreeTimesAnsweringOnesOnce()
    {
        // Only this MAC is added to the simulated project, so requests to the other one stay
        // unanswered.
        const QString answering = QStringLiteral("00CC000000000001");
        const QString silent = QStringLiteral("00CC000000000002");
        m_sim.server().addItem(m_sim.projectUid(), "nodes",
                               QJsonObject{{"mac_address", answering}, {"node_type", "WIN"}, {"node_id", 33}});
        Document document;
        m_sim.bindDocument(&document);
        WebSocket *socket = document.openWebSocket();
        QVERIFY(socket);
        // The socket must be ready before the loader starts, as a missed answer would lead to a
        // second request and break the count of one.
        QTRY_VERIFY(socket->getStatus() > 0);

        ParamsLoader loader(nullptr, &document, false);
        loader.addField("fw_str");
        loader.addNode(answering, 0);
        loader.addNode(silent, 0);
        // The spy exists before start(), so the signal cannot be missed. Nothing calls stop()
        // here: the loader has to end by itself after its last attempt.
        QSignalSpy finished(&loader, &QThread::finished);
        loader.start();
        QVERIFY(finished.wait(15000));

        QStringList asked;
        for (const SimRequest &request : m_sim.server().requests("POST", "api/win_message_que/create.json/"))
            asked << askedOf(request).first;
        QCOMPARE(asked.count(answering), 1);
        QCOMPARE(asked.count(silent), 3);
        QCOMPARE(loader.getReceivedParametersCount(), 1);
        QCOMPARE(loader.getTotalParametersCount(), 2);
    }

    void stopEndsABlockedStoredValuesRead()
    {
        m_sim.server().addFault(SimFault::silence("GET", "api/hw_params.json"));
        ParamsLoader loader(nullptr, &m_document, true);
        loader.addField("fw_str");
        loader.addNode(macOf(1), 0);
        loader.start();
        // Waiting for the request to arrive makes sure that stop() meets a read in progress and
        // not a thread that has yet to begin.
        QTRY_COMPARE(m_sim.server().requests("GET", "api/hw_params.json").size(), 1);
        QElapsedTimer timer;
        timer.start();
        loader.stop();
        // The read's own time-out is a minute.
        QVERIFY(loader.wait(20000));
        // The timer also covers stop() itself, which the limit given to wait() does not.
        QVERIFY(timer.elapsed() < 20000);
    }

private:
    // Members are destroyed in reverse order, so the document goes before the simulator it is
    // bound to.
    SimFixture m_sim;
    Document m_document;
};

MORVANDE_TEST_MAIN(TestParamsLoader)
#include "tst_paramsloader.moc"
