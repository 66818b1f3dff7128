/*
 * Checks the JSON bodies, hex frames and request lines that ApiParameters produces, using a
 * simulated server where a request is needed. The document and frame tests build messages in
 * memory and compare exact text. The posting and stored-data tests bind a Document to the shared
 * simulator, call the client, then look at the request log or the returned error. Frames embed a
 * sequence number from a process-wide counter, so a test that fixes frame text must first wind
 * that counter to the value it expects.
 */
#include "support/simfixture.h"
#include "support/testenvironment.h"

#include "document/document.h"
#include "network/apiparameters.h"

#include <QSignalSpy>
#include <QTest>

class TestApiParameters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void parameterDocuments_data();
    void parameterDocuments();
    void genericFrames_data();
    void genericFrames();
    void sequenceNumbersSkipZero();
    void postsToTheMessageQueue();
    void blockingPostReportsFailure();
    void storedDataPaths_data();
    void storedDataPaths();

private:
    SimFixture m_sim;
};

namespace {
// Compact output has no whitespace and QJsonObject keeps its keys sorted, so the text can be
// compared exactly whatever order the parameters were passed in.
QString compact(const QJsonDocument &document)
{
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

// Advances the process-wide counter so that the next generic message carries seqNo.
void nextSeqNoWillBe(quint8 seqNo)
{
    // The counter runs from 1 to 255 and back to 1, so the predecessor of 1 is 255. For 9 the loop
    // stops once a call has returned 8.
    const quint8 before = seqNo == 1 ? 255 : quint8(seqNo - 1);
    // The call in the condition does the work, hence the empty body. A full cycle is 255 values,
    // so 256 calls reach the target from wherever the counter stands, and the bound ends the loop
    // if the value does not come up.
    for (int i = 0; i < 256 && ApiParameters::getParameterSeqNo() != before; ++i) {
    }
}
}

void TestApiParameters::initTestCase()
{
    QVERIFY(m_sim.start());
}

void TestApiParameters::parameterDocuments_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("request, a repeated name once")
        << "request" << R"({"message":{"mac":"0011223344AA","plist":{"fw_str":null,"sf":null}}})";
    QTest::newRow("write one object") << "write" << R"({"message":{"mac":"0011223344AA","plist":{"sf":{"a":[1,2]}}}})";
    // sync_slot is passed as 3 and then as 7, and the single entry left holds 7.
    QTest::newRow("write several, later pair wins")
        << "writes" << R"({"message":{"mac":"0011223344AA","plist":{"bat":true,"sync_slot":7}}})";
    QTest::newRow("empty request still has a plist") << "empty" << R"({"message":{"mac":"0011223344AA","plist":{}}})";
}

void TestApiParameters::parameterDocuments()
{
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    const QString mac = QStringLiteral("0011223344AA");
    ApiParameters client;
    QJsonDocument document;
    if (kind == "request")
        document = client.getRequestParametersDocument(mac, {"fw_str", "sf", "fw_str"});
    else if (kind == "write")
        document = client.getSendParameterDocument(mac, "sf", QJsonObject{{"a", QJsonArray{1, 2}}});
    else if (kind == "writes")
        document = client.getSendParametersDocument(mac, {{"sync_slot", 3}, {"bat", true}, {"sync_slot", 7}});
    else
        document = client.getRequestParametersDocument(mac, {});
    QCOMPARE(compact(document), expected);
}

void TestApiParameters::genericFrames_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<int>("seqNo");
    QTest::addColumn<QString>("frame");
    // The frame can be matched to the columns: 080E, sequence 05, 0006, 0001 for Reset, payload
    // 0002FFFF, then the MAC with FFFE put in the middle of its 12 digits. The group after the
    // sequence equals two plus half the payload's digit count: 8 digits give 0006, none give 0002.
    QTest::newRow("reset") << "0011223344AA" << int(ApiParameters::Reset) << "0002FFFF" << 5
                           << "080E05000600010002FFFF001122FFFE3344AA";
    QTest::newRow("range report") << "0011223344AA" << int(ApiParameters::RangeReport) << "" << 255
                                  << "080EFF00028000001122FFFE3344AA";
    // Three payload digits count as one whole byte, giving 0003, yet all three are copied into the
    // frame. A 16-digit MAC gets no FFFE and is upper-cased.
    QTest::newRow("odd payload, lower-case 16-digit MAC")
        << "00112233445566ff" << int(ApiParameters::OtaPage) << "ABC" << 1 << "080E0100030010ABC00112233445566FF";
    QTest::newRow("other MAC length only upper-cased")
        << "abc" << int(ApiParameters::Apply) << "" << 2 << "080E0200020011ABC";
}

void TestApiParameters::genericFrames()
{
    QFETCH(QString, mac);
    QFETCH(int, command);
    QFETCH(QString, payload);
    QFETCH(int, seqNo);
    QFETCH(QString, frame);
    nextSeqNoWillBe(quint8(seqNo));
    ApiParameters client;
    const QJsonDocument document =
        client.getGenericMessageDocument(mac, ApiParameters::eGenericCommand(command), payload);
    QCOMPARE(document.object(), (QJsonObject{{"message", frame}}));
}

void TestApiParameters::sequenceNumbersSkipZero()
{
    nextSeqNoWillBe(255);
    QCOMPARE(int(ApiParameters::getParameterSeqNo()), 255);
    QCOMPARE(int(ApiParameters::getParameterSeqNo()), 1);
    QCOMPARE(int(ApiParameters::getParameterSeqNo()), 2);
}

void TestApiParameters::postsToTheMessageQueue()
{
    Document document;
    m_sim.bindDocument(&document);
    m_sim.server().clearRequestLog();
    ApiParameters client(&document);
    QVERIFY(client.asyncRequestParameter("0011223344AA", "fw_str") > 0);
    client.asyncSendRouterParam("0011223344AA", true);
    // Makes the sequence byte of the range report 09, as in the expected frame below. The two
    // parameter posts before it carry no sequence number.
    nextSeqNoWillBe(9);
    client.asyncRequestRangeReport("0011223344AA");
    // The calls return before their posts arrive, so this keeps the event loop running until three
    // are logged or the wait times out.
    QTRY_COMPARE(m_sim.server().requests("POST", "api/win_message_que/create.json/").size(), 3);

    // Asynchronous posts may travel on parallel connections, so their arrival order is free.
    const QList<SimRequest> posts = m_sim.server().requests("POST", "api/win_message_que/create.json/");
    QStringList bodies;
    for (const SimRequest &post : posts) {
        bodies.append(QString::fromUtf8(post.body));
        QCOMPARE(post.header("X-User-Project"), m_sim.projectUid().toUtf8());
    }
    bodies.sort();
    QStringList expected{QStringLiteral(R"({"message":{"mac":"0011223344AA","plist":{"fw_str":null}}})"),
                         QStringLiteral(R"({"message":{"mac":"0011223344AA","plist":{"nwk_cfg":{"router":true}}}})"),
                         QStringLiteral(R"({"message":"080E0900028000001122FFFE3344AA"})")};
    expected.sort();
    QCOMPARE(bodies, expected);
}

void TestApiParameters::blockingPostReportsFailure()
{
    Document document;
    m_sim.bindDocument(&document);
    ApiParameters client(&document);
    const ApiError ok = client.awaitSendParameter("0011223344AA", "sync_slot", 4);
    QCOMPARE(ok.getLevel(), ApiError::NoError);
    QVERIFY(ok.getMessage().isEmpty());

    m_sim.server().addFault(SimFault::withStatus("POST", "api/win_message_que/create.json/", 500));
    const ApiError failed = client.awaitSendParameters("0011223344AA", {{"sync_slot", 4}});
    // The fault is removed before the checks, because a failing QVERIFY returns at once and would
    // leave the 500 answer in place for later tests.
    m_sim.server().clearFaults();
    QVERIFY(!failed.getMessage().isEmpty());
    QCOMPARE(failed.getStatusCode(), 500);
    // A refused message fails the step that sent it.
    QVERIFY(failed.getLevel() >= ApiError::Critical);
}

void TestApiParameters::storedDataPaths_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("expected"); // empty: no request at all
    QTest::newRow("parameters") << "params" << "GET api/hw_params.json?mac=M1&mac=M2&fields=x&fields=y";
    QTest::newRow("parameters, forced") << "forced" << "GET api/hw_params.json?mac=M1&fields=x&force_update";
    // With no fields, or no nodes further down, there is nothing to ask for, so the client must
    // return a null document without contacting the server.
    QTest::newRow("parameters, no fields") << "nofields" << "";
    QTest::newRow("ranges of nodes") << "ranges" << "GET api/range_measurement?source=M1&source=M2";
    QTest::newRow("ranges, no nodes") << "noranges" << "";
    // The area uid passed to this overload does not show up in the expected request line.
    QTest::newRow("ranges of an area") << "area" << "GET api/range_measurement";
}

void TestApiParameters::storedDataPaths()
{
    QFETCH(QString, call);
    QFETCH(QString, expected);
    Document document;
    m_sim.bindDocument(&document);
    m_sim.server().clearRequestLog();
    ApiParameters client(&document);
    ApiError error;
    QJsonDocument answer;
    if (call == "params")
        answer = client.awaitRequestSavedParameters({"M1", "M2"}, {"x", "y"}, false, &error);
    else if (call == "forced")
        answer = client.awaitRequestSavedParameters({"M1"}, {"x"}, true, &error);
    else if (call == "nofields")
        answer = client.awaitRequestSavedParameters({"M1"}, {}, false, &error);
    else if (call == "ranges")
        answer = client.awaitRequestSavedRanges(QStringList{"M1", "M2"}, &error);
    else if (call == "noranges")
        answer = client.awaitRequestSavedRanges(QStringList{}, &error);
    else
        answer = client.awaitRequestSavedRanges(QStringLiteral("area-uid"), &error);
    // Lets pending events run first, so that a request sent by mistake has a chance to reach the
    // log before the emptiness check.
    QCoreApplication::processEvents();
    if (expected.isEmpty()) {
        QVERIFY(answer.isNull());
        QVERIFY(m_sim.server().requestLines().isEmpty());
    } else {
        QCOMPARE(m_sim.server().requestLines(), QStringList{expected});
        QVERIFY2(error.getMessage().isEmpty(), qPrintable(error.getMessage()));
        QVERIFY(!answer.isNull());
    }
}

MORVANDE_TEST_MAIN(TestApiParameters)
#include "tst_apiparameters.moc"
