/*
 * Runs the neighbour collector and the loader as real threads against a simulated server, and
 * checks the requests the server logs, the order of the collector's signals and how fast a stop
 * takes hold. load() writes the same anchors into a document and into the server's project, so a
 * test knows which ones should be asked for and which answered. The workers belong to m_owner and
 * delete themselves when done, so the tests follow them through QPointer. The simulator is shared
 * by the tests: init() empties it, and cleanup() ends the threads before the document goes.
 */
#include "support/capturedlog.h"
#include "support/documentbuilder.h"
#include "support/neighbourparts.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"

#include "common/log.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "sync/neighborscollector.h"
#include "sync/neighborsloader.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTest>

#include <memory>

namespace {
using NeighbourParts::uidOf;
using NeighbourParts::uids;
const QString &NeighborsRoute = NeighbourParts::Route;
const QString QueueRoute = QStringLiteral("api/win_message_que/create.json/");


// Pads the index to four hex digits behind a fixed prefix, in upper case: 10 gives
// 00AA00000000000A and 250 gives 00AA0000000000FA.
QString macOf(int index)
{
    return QStringLiteral("00AA00000000%1").arg(index, 4, 16, QLatin1Char('0')).toUpper();
}


// A collector for an area of the document, made as its owner makes it, and what it reports
// in the order the GUI thread receives it.
class CollectorRecorder : public QObject
{
public:
    // Connects before anyone can call start(), so the first signal is not missed. The recorder is
    // the context of each connection, so a signal emitted on the collector's thread is queued and
    // its lambda runs on the recorder's thread, where events needs no lock. The collector belongs
    // to the owner passed in; the recorder does not delete it.
    CollectorRecorder(QObject *owner, Document *document, const QString &areaUid)
        : collector(new NeighborsCollector(owner, document))
    {
        collector->setAreaUid(areaUid);
        // The flag is written as 0 or 1, so 250 anchors without it read "start Neighbor
        // collection: 250 0".
        connect(collector, &NeighborsCollector::StartProgress, this, [this](const QString &title, int total, bool cancel) {
            events.append(QStringLiteral("start %1 %2 %3").arg(title).arg(total).arg(cancel));
        });
        connect(collector, &NeighborsCollector::ValueProgress, this, [this](const QString &text, int value) {
            events.append(QStringLiteral("value '%1' %2").arg(text).arg(value));
        });
        connect(collector, &NeighborsCollector::Response, this, [this](const QJsonDocument &document, const ApiError &error) {
            events.append(QStringLiteral("response"));
            response = document;
            errorMessage = error.getMessage();
            errorLevel = error.getLevel();
        });
        connect(collector, &NeighborsCollector::FinishProgress, this, [this] { events.append(QStringLiteral("finish")); });
    }

    // Starts it and waits until it has deleted itself.
    bool runToEnd()
    {
        collector->start();
        return waitForEnd();
    }
    bool waitForEnd()
    {
        // qWaitFor runs the event loop, which the queued signals and a deferred deletion both
        // need; a plain wait() on the thread would deliver neither. After ten seconds it gives up.
        if (!QTest::qWaitFor([this] { return collector.isNull(); }, 10000))
            return false;
        // Queued signals are posted to the recorder, not to the collector, so some may still be
        // pending when the collector is gone. One more pass delivers them.
        QCoreApplication::processEvents();
        return true;
    }

    // Keeps the order of the response, so a comparison also shows whether the parts were joined in
    // the order they were asked.
    QStringList responseUids() const
    {
        QStringList answered;
        for (const QJsonValue &anchor : response.object().value("anchors").toArray())
            answered.append(anchor.toObject().value("uid").toString());
        return answered;
    }

    // Turns null when the collector is deleted, which is how waitForEnd() sees the end.
    QPointer<NeighborsCollector> collector;
    QStringList events;
    QJsonDocument response;
    QString errorMessage;
    // Stays -1 until a response arrives, so a check for 0 also fails when none came.
    int errorLevel = -1;
};
}

class TestNeighborsThreads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void collectorAsksQualifyingAnchorsInParts();
    void collectorLeavesFailedPartOut();
    void collectorWithoutAnchorsAsksNothing();
    void collectorStopEndsTheWaitAtOnce_data();
    void collectorStopEndsTheWaitAtOnce();
    void collectorStopsAtARefusedPart_data();
    void collectorStopsAtARefusedPart();

    void loaderPollsAboutOnceASecond();
    void loaderStoppedRightAfterStart();

private:
    // count anchors A001.. shown and associated in "Hall"; the server knows them all except
    // those listed as unknown. Then the ones that must not be collected.
    Document *load(int count, const QList<int> &unknown = {});

    SimFixture m_sim;
    // The threads get a plain pointer to it, so it must outlive them.
    std::unique_ptr<Document> m_document;
    // Parent of the threads a test starts; made anew for each test, so that deleting it ends
    // whatever is still running.
    QObject *m_owner = nullptr;
};

void TestNeighborsThreads::initTestCase()
{
    // Queued signals can carry only registered argument types, so this comes before any thread
    // starts.
    registerDocumentMetaTypes();
    QVERIFY(m_sim.start());
    // Stays on for the whole class: collectorAsksQualifyingAnchorsInParts() counts debug lines.
    Log::setDebug(true);
}

void TestNeighborsThreads::cleanupTestCase()
{
    Log::setDebug(false);
}

void TestNeighborsThreads::init()
{
    // load() appends to the server's anchors and the tests count requests from zero, so leftovers
    // of the previous test would spoil both.
    m_sim.server().clearFaults();
    m_sim.server().clearRequestLog();
    m_sim.project().collections["win_anchors"].clear();
    m_sim.project().neighbors.clear();
    m_owner = new QObject();
}

void TestNeighborsThreads::cleanup()
{
    // Running threads are children: their destructors stop and wait.
    delete m_owner;
    // Only after the threads have ended, since they work on this document.
    m_document.reset();
}

// Each call of add() puts one anchor into the document's JSON and the same uid into the server's
// anchors and neighbours. Four anchors that must be passed over follow the third one: hidden (not
// shown in the graph), loose (no MAC), gone (deleted) and annexed (another area). With a count
// below three they are not added.
Document *TestNeighborsThreads::load(int count, const QList<int> &unknown)
{
    QJsonArray anchors;
    const auto add = [&](const QString &uid, const QString &area, bool associated, bool deleted) {
        QJsonObject anchor{{"name", uid}, {"uid", uid}, {"area", area}};
        // The number in the MAC is the place in the list, not the one in the uid. With the four
        // extras after A003, A004 stands eighth and gets 0008, so macOf(i) belongs to uidOf(i)
        // only up to 3, which is enough for the loader tests.
        if (associated)
            anchor.insert("mac", macOf(anchors.size() + 1));
        if (deleted)
            anchor.insert("deleted", true);
        anchors.append(anchor);
        // The server knows the extras as well, so one asked for by mistake would show up in the
        // answers and the counts.
        m_sim.project().collections["win_anchors"].append(QJsonObject{{"uid", uid}, {"name", uid}});
        m_sim.project().neighbors.insert(uid, QJsonArray{QJsonObject{{"mac", "00AA00000000FFFF"}, {"lqi", 50}}});
    };
    // The others are spread between the qualifying ones, so list order matters.
    for (int i = 1; i <= count; ++i) {
        add(uidOf(i), "Hall", true, false);
        if (i == 3) {
            add("hidden", "Hall", true, false);
            add("loose", "Hall", false, false);
            add("gone", "Hall", true, true);
            add("annexed", "Annex", true, false);
        }
    }
    m_document = DocumentBuilder::build(
        QString::fromUtf8(QJsonDocument(QJsonObject{{"anchors", anchors}}).toJson(QJsonDocument::Compact)));
    // Absent when count is below three, hence the test for null.
    if (Anchor *hidden = DocumentBuilder::anchor(m_document.get(), "hidden"))
        hidden->setShowInGraph(false);
    auto &known = m_sim.project().collections["win_anchors"];
    // Backwards, so that a removal does not shift entries still to be visited.
    for (int i = known.size() - 1; i >= 0; --i) {
        const QString uid = known.at(i).value("uid").toString();
        for (int index : unknown) {
            if (uid == uidOf(index))
                known.removeAt(i);
        }
    }
    m_sim.bindDocument(m_document.get());
    m_document->setLoadFromServer();
    return m_document.get();
}

void TestNeighborsThreads::collectorAsksQualifyingAnchorsInParts()
{
    // Ten anchors of the first part are unknown to the server: progress counts what came back.
    QList<int> unknown;
    for (int i = 11; i <= 20; ++i)
        unknown.append(i);
    // 250 anchors in parts of 100 make three requests, the last one for 50.
    Document *document = load(250, unknown);
    const int delayMs = 100;
    m_sim.server().addFault(SimFault::delay("GET", NeighborsRoute, delayMs));

    CapturedLog log(true);
    CollectorRecorder recorder(m_owner, document, "area-hall");
    // The list is ready before the thread starts and already leaves out the four extras.
    QCOMPARE(recorder.collector->getAnchorUids(), uids(1, 250));
    QVERIFY(recorder.runToEnd());

    // Progress adds up the anchors that came back: 100 - 10 = 90, then 190, then 240, while the
    // total stays at the 250 asked for.
    QCOMPARE(recorder.events, (QStringList{"start Neighbor collection: 250 0", "value '' 90", "value '' 190",
                                           "value '' 240", "response", "finish"}));
    QCOMPARE(recorder.errorLevel, 0);
    QVERIFY(recorder.errorMessage.isEmpty());
    QStringList expected = uids(1, 250);
    for (int index : unknown)
        expected.removeOne(uidOf(index));
    QCOMPARE(recorder.responseUids(), expected);

    const QList<SimRequest> requests = m_sim.server().requests("GET", NeighborsRoute);
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests.at(0).queryValues("anchor_uid[]"), uids(1, 100));
    QCOMPARE(requests.at(1).queryValues("anchor_uid[]"), uids(101, 200));
    QCOMPARE(requests.at(2).queryValues("anchor_uid[]"), uids(201, 250));
    // Each request follows the previous answer after a pause of its own.
    for (int i = 1; i < requests.size(); ++i) {
        // Measured from arrival to arrival, so it covers the 100 ms by which the answer is delayed
        // plus the collector's pause, of which at least 45 ms is required: 145 ms together.
        const qint64 gap = requests.at(i - 1).receivedUtc.msecsTo(requests.at(i).receivedUtc);
        QVERIFY2(gap >= delayMs + 45, qPrintable(QString::number(gap)));
    }
    QCOMPARE(log.debugEntries().filter("NeighborsCollector: start downloading all for current area by 100").size(), 1);
    QCOMPARE(log.debugEntries().filter("NeighborsCollector::downloadPart: count = ").size(), 3);
    QCOMPARE(log.debugEntries().filter("NeighborsCollector: finish").size(), 1);
    // The collector reads the server only: the store is left to its owner.
    QVERIFY(document->getNeighbors().object().value("anchors").toArray().isEmpty());
}

void TestNeighborsThreads::collectorLeavesFailedPartOut()
{
    Document *document = load(250);
    NeighbourParts::failSecondRequest(m_sim.server(), SimFault::withStatus("GET", NeighborsRoute, 500));

    CapturedLog log;
    CollectorRecorder recorder(m_owner, document, "area-hall");
    QVERIFY(recorder.runToEnd());

    // Anchors 101 to 200 are lost with the second request. Its part still reports a value, but the
    // count stands at 100 and then goes on to 150.
    QCOMPARE(recorder.events, (QStringList{"start Neighbor collection: 250 0", "value '' 100", "value '' 100",
                                           "value '' 150", "response", "finish"}));
    QCOMPARE(recorder.responseUids(), uids(1, 100) + uids(201, 250));
    // A part lost to status 500 does not make the whole response an error; its trace is one
    // warning in the log.
    QCOMPARE(recorder.errorLevel, 0);
    QCOMPARE(log.warnings.filter("Request neighbors:").size(), 1);
}

void TestNeighborsThreads::collectorWithoutAnchorsAsksNothing()
{
    Document *document = load(4);
    CollectorRecorder recorder(m_owner, document, "area-without-anchors");
    QVERIFY(recorder.runToEnd());

    // Start and finish are reported even with nothing to do, so a progress display opened for an
    // empty area is closed again.
    QCOMPARE(recorder.events, (QStringList{"start Neighbor collection: 0 0", "response", "finish"}));
    // An empty list, not a null document: null is what a refusal gives.
    QCOMPARE(recorder.response.object(), (QJsonObject{{"anchors", QJsonArray{}}}));
    QVERIFY(m_sim.server().requestLog().isEmpty());
}

void TestNeighborsThreads::collectorStopEndsTheWaitAtOnce_data()
{
    QTest::addColumn<bool>("whileWaiting");
    QTest::newRow("while a request waits") << true;
    QTest::newRow("right after start") << false;
}

void TestNeighborsThreads::collectorStopEndsTheWaitAtOnce()
{
    QFETCH(bool, whileWaiting);

    Document *document = load(150);
    // Far longer than the second allowed below, so the row that waits passes only if the stop
    // breaks off the request instead of sitting out the answer.
    m_sim.server().addFault(SimFault::delay("GET", NeighborsRoute, 5000));
    CollectorRecorder recorder(m_owner, document, "area-hall");
    NeighborsCollector *collector = recorder.collector;
    collector->start();
    // Puts the stop in the middle of the wait for an answer. In the other row it comes before any
    // request is sent.
    if (whileWaiting)
        QTRY_COMPARE(m_sim.server().requests("GET", NeighborsRoute).size(), 1);

    QElapsedTimer timer;
    timer.start();
    // The time is taken up to wait(), which blocks until the thread has finished; the queued
    // signals and the deletion are left to waitForEnd().
    collector->stop();
    collector->wait();
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(recorder.waitForEnd());

    // A stopped run gives no response and no progress value, but finish still comes, as the last
    // event.
    QVERIFY(!recorder.events.contains("response"));
    QCOMPARE(recorder.events.value(recorder.events.size() - 1), QStringLiteral("finish"));
    QVERIFY(recorder.events.filter("value").isEmpty());
    QCOMPARE(m_sim.server().requests("GET", NeighborsRoute).size(), whileWaiting ? 1 : 0);
}

void TestNeighborsThreads::collectorStopsAtARefusedPart_data()
{
    QTest::addColumn<int>("refusedPart");
    QTest::newRow("the first part") << 1;
    QTest::newRow("the second part") << 2;
}

// The server refuses a part (the session is gone): the parts after it would be refused too,
// so none is asked, and the response carries why instead of a partial document.
void TestNeighborsThreads::collectorStopsAtARefusedPart()
{
    QFETCH(int, refusedPart);
    Document *document = load(250);
    // Without a token to renew, the refusal comes back as the server gave it.
    IProperties properties = document->getProperties();
    properties.remove(QStringLiteral("access_token"));
    document->setProperties(properties);
    SimFault refusal = SimFault::withStatus("GET", NeighborsRoute, 401);
    // skip lets that many matching requests pass first. For the second part it is 1: the first
    // request is answered and the next one gets 401.
    refusal.skip = refusedPart - 1;
    m_sim.server().addFault(refusal);

    CollectorRecorder recorder(m_owner, document, "area-hall");
    QVERIFY(recorder.runToEnd());

    QCOMPARE(m_sim.server().requests("GET", NeighborsRoute).size(), refusedPart);
    QCOMPARE(recorder.events.filter("response").size(), 1);
    QCOMPARE(recorder.events.value(recorder.events.size() - 1), QStringLiteral("finish"));
    // Null also when the first part had been answered: what was collected so far is not handed on,
    // unlike after a status 500.
    QVERIFY(recorder.response.isNull());
    QCOMPARE(recorder.errorLevel, int(ApiError::Error));
    QVERIFY2(recorder.errorMessage.contains("Log in again"), qPrintable(recorder.errorMessage));
}

void TestNeighborsThreads::loaderPollsAboutOnceASecond()
{
    Document *document = load(1);
    const QString mac = macOf(1);
    auto *loader = new NeighborsLoader(m_owner, document);
    loader->setMacs({mac});
    QPointer<NeighborsLoader> alive(loader);
    loader->start();

    // Three requests enclose two full passes, which the span below measures.
    QTRY_COMPARE_WITH_TIMEOUT(m_sim.server().requests("POST", QueueRoute).size(), 3, 5000);
    loader->stop();
    // Shorter than the pause between passes, so the stop has to wake the loader rather than wait
    // for its next turn.
    QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 500);

    QList<SimRequest> posts = m_sim.server().requests("POST", QueueRoute);
    for (const SimRequest &post : posts) {
        QCOMPARE(post.json().object(),
                 (QJsonObject{{"message", QJsonObject{{"mac", mac}, {"plist", QJsonObject{{"nbrs", QJsonValue::Null}}}}}}));
    }
    // Two gaps of at least a second each, and less than 1.5 seconds on average.
    const qint64 span = posts.first().receivedUtc.msecsTo(posts.at(2).receivedUtc);
    QVERIFY2(span >= 2000 && span < 3000, qPrintable(QString::number(span)));

    // Nothing follows the stop: the next pass would have come within a second.
    const int sent = posts.size();
    QTest::qWait(1300);
    QCOMPARE(m_sim.server().requests("POST", QueueRoute).size(), sent);
}

void TestNeighborsThreads::loaderStoppedRightAfterStart()
{
    Document *document = load(2);
    auto *loader = new NeighborsLoader(m_owner, document);
    loader->setMacs({macOf(1), macOf(2)});
    QPointer<NeighborsLoader> alive(loader);
    QElapsedTimer timer;
    timer.start();
    loader->start();
    // The thread may not have begun to run yet, so the stop has to be remembered until it does.
    loader->stop();
    QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 1000);
    QVERIFY2(timer.elapsed() < 500, qPrintable(QString::number(timer.elapsed())));
    QCoreApplication::processEvents();
    // Either none or one: the first request may be out before the stop is seen, but the second MAC
    // must not follow.
    QVERIFY(m_sim.server().requests("POST", QueueRoute).size() <= 1);
}

MORVANDE_TEST_MAIN(TestNeighborsThreads)
#include "tst_neighborsthreads.moc"
