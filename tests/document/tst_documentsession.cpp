#include "support/capturedlog.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"

#include "document/document.h"
#include "document/metatypes.h"
#include "network/apibase.h"
#include "network/websocket.h"
#include "simserver/simfault.h"
#include "simserver/simserver.h"
#include "simserver/simstream.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QThread>
#include <QTest>

// A project bound to the simulated server, with its stream open, whose session the server
// ends or keeps.
class TestDocumentSession : public QObject
{
    Q_OBJECT
private:
    SimServer &server() { return m_sim.server(); }

    // The login state of the fixture's account with a token the server knows now (an earlier
    // test may have made it forget the fixture's own).
    void bindFresh(Document *document)
    {
        m_sim.bindDocument(document);
        const QString token = server().issueToken(m_sim.email());
        IProperties properties = document->getProperties();
        properties.insert(QStringLiteral("access_token"), token);
        document->setProperties(properties);
        document->appendHeader(QStringLiteral("X-User-Token"), token);
    }

    int refreshes()
    {
        return server().requests(QStringLiteral("POST"), QStringLiteral("api/auth/refresh_token/")).size();
    }

    bool streamSubscribed() { return server().stream()->subscriptions(m_sim.projectUid()).size() == 3; }

    SimFixture m_sim;
    Document *m_document = nullptr;

private slots:
    void initTestCase()
    {
        registerDocumentMetaTypes();
        QVERIFY(m_sim.start());
        // A dropped stream comes back within a fraction of a second.
        WebSocket::setPingIntervalForTests(50);
    }

    void init()
    {
        m_document = new Document();
        bindFresh(m_document);
        QVERIFY(m_document->openWebSocket());
        QVERIFY(m_sim.waitForOwnStream(m_document));
        server().clearRequestLog();
        server().clearFaults();
    }

    void cleanup()
    {
        delete m_document;
        m_document = nullptr;
        QTRY_COMPARE(server().stream()->clientCount(), 0);
        const QString companyUid = m_sim.companyUid();
        m_sim.project().companyUid = companyUid;
    }

    // The server forgot the session: a 401 that no refresh mends, from requests or from the
    // stream that comes back, ends it once, however many refusals follow.
    void forgottenSessionEndsOnce_data()
    {
        QTest::addColumn<bool>("byRequests");
        QTest::newRow("requests") << true;
        QTest::newRow("stream") << false;
    }

    void forgottenSessionEndsOnce()
    {
        QFETCH(bool, byRequests);
        CapturedLog log;
        QSignalSpy ended(m_document, &Document::SessionEnded);
        server().endSessions();
        if (byRequests) {
            ApiBase client(m_document);
            for (int i = 0; i < 3; ++i) {
                IError error;
                client.awaitGetJson(QStringLiteral("api/locations/"), Network::Project, &error);
                QCOMPARE(error.getStatusCode(), 401);
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(m_document->isSessionEnded(), 10000);
        // The stream, back, is refused again: still the same ended session.
        QTRY_COMPARE(m_document->getWebSocket()->getStatus(), 2);
        m_document->getWebSocket()->renewSubscriptions();
        QTest::qWait(200);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(refreshes(), 1);
        QVERIFY(!m_document->getProperties().contains(QStringLiteral("access_token")));
        QCOMPARE(log.warnings.filter(QStringLiteral("The server ended the session of project")).size(), 1);
    }

    // Refusals that are no end of the session.
    void refusalsThatEndNoSession_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("an expired token, mended by a refresh") << "expired";
        QTest::newRow("a refused log-in") << "log-in";
        QTest::newRow("a document without its stream") << "no stream";
    }

    void refusalsThatEndNoSession()
    {
        QFETCH(QString, kind);
        QSignalSpy ended(m_document, &Document::SessionEnded);
        ApiBase client(m_document);
        IError error;
        if (kind == QLatin1String("expired")) {
            server().addFault(SimFault::unauthorizedOnce(QStringLiteral("GET"), QStringLiteral("api/locations/")));
            client.awaitGetJson(QStringLiteral("api/locations/"), Network::Project, &error);
            QVERIFY2(error.getMessage().isEmpty(), qPrintable(error.getMessage()));
        } else if (kind == QLatin1String("log-in")) {
            const QJsonObject body{{"email", m_sim.email()}, {"password", "wrong"}};
            client.awaitPostJson(ApiBase::LogInPath, Network::Project, QJsonDocument(body), &error);
            QCOMPARE(error.getStatusCode(), 401);
        } else {
            // As a project being downloaded: bound to the project, with a token the server
            // does not know (and none to refresh), and no stream yet.
            Document downloading;
            m_sim.bindDocument(&downloading);
            IProperties properties = downloading.getProperties();
            properties.remove(QStringLiteral("access_token"));
            downloading.setProperties(properties);
            downloading.appendHeader(QStringLiteral("X-User-Token"), QStringLiteral("unknown"));
            QSignalSpy downloadingEnded(&downloading, &Document::SessionEnded);
            ApiBase(&downloading).awaitGetJson(QStringLiteral("api/locations/"), Network::Project, &error);
            QCOMPARE(error.getStatusCode(), 401);
            QVERIFY(!downloading.isSessionEnded());
            QCOMPARE(downloadingEnded.count(), 0);
        }
        QVERIFY(!m_document->isSessionEnded());
        QCOMPARE(ended.count(), 0);
    }

    // A stream that refuses a token which merely expired has it refreshed and subscribes
    // again, without the session ending.
    void expiredTokenOnTheStreamIsRefreshed()
    {
        QSignalSpy ended(m_document, &Document::SessionEnded);
        const QString before = m_document->getProperties().getString(QStringLiteral("access_token"));
        server().expireAllTokens();
        server().stream()->closeAll();
        QTRY_VERIFY_WITH_TIMEOUT(refreshes() == 1 && streamSubscribed(), 10000);
        QVERIFY(!m_document->isSessionEnded());
        QCOMPARE(ended.count(), 0);
        const QString after = m_document->getProperties().getString(QStringLiteral("access_token"));
        QVERIFY(!after.isEmpty() && after != before);
        QCOMPARE(m_document->getHeaders().value(QStringLiteral("X-User-Token")).toString(), after);
    }

    // A stream that refuses even a fresh token (the project is no longer the account's) ends
    // the session after one refresh, instead of refreshing again and again.
    void streamRefusingAFreshTokenEndsTheSession()
    {
        QSignalSpy ended(m_document, &Document::SessionEnded);
        m_sim.project().companyUid = QStringLiteral("another company");
        server().stream()->closeAll();
        QTRY_VERIFY_WITH_TIMEOUT(m_document->isSessionEnded(), 10000);
        QTest::qWait(200);
        QCOMPARE(refreshes(), 1);
        QCOMPARE(ended.count(), 1);
    }

    // A request refused while the user logs in again: its refusal, and the failed refresh of
    // the credentials it was sent with, come after the new log-in. The new credentials are
    // kept, the request goes through with them, and no session ends.
    void refusalAnsweredAfterALogInKeepsTheSession()
    {
        QSignalSpy ended(m_document, &Document::SessionEnded);
        server().endSessions();
        server().addFault(SimFault::delay(QStringLiteral("POST"), QStringLiteral("api/auth/refresh_token/"), 1500));
        IError error;
        QJsonDocument answer;
        QThread *request = QThread::create([this, &error, &answer] {
            answer = ApiBase(m_document).awaitGetJson(QStringLiteral("api/locations/"), Network::Project, &error);
        });
        request->start();
        // The refresh of the old credentials is on its way when the user logs in.
        QTRY_COMPARE_WITH_TIMEOUT(refreshes(), 1, 10000);
        bindFresh(m_document);
        const QString loggedIn = m_document->getProperties().getString(QStringLiteral("access_token"));
        QTRY_VERIFY_WITH_TIMEOUT(request->isFinished(), 15000);
        delete request;
        QVERIFY2(error.getMessage().isEmpty(), qPrintable(error.getMessage()));
        QVERIFY(answer.isArray() || answer.isObject());
        QCOMPARE(m_document->getProperties().getString(QStringLiteral("access_token")), loggedIn);
        QVERIFY(!m_document->isSessionEnded());
        QCOMPARE(ended.count(), 0);
    }

    // Refusals of the credentials a log-in has replaced, answered after it: the log-in's
    // token is neither refreshed nor replaced, and the refused work goes on with it. From
    // the stream (the refusal of its subscriptions) and from a request (its 401).
    void aRefusalOfReplacedCredentialsKeepsTheLogInsToken_data()
    {
        QTest::addColumn<bool>("stream");
        QTest::newRow("the stream") << true;
        QTest::newRow("a request") << false;
    }

    void aRefusalOfReplacedCredentialsKeepsTheLogInsToken()
    {
        QFETCH(bool, stream);
        QSignalSpy ended(m_document, &Document::SessionEnded);
        const QString before = m_document->getProperties().getString(QStringLiteral("access_token"));
        if (stream) {
            // The stream asks with the token the server no longer takes, and the user logs in
            // before the refusal comes.
            server().expireAllTokens();
            m_document->getWebSocket()->renewSubscriptions();
            bindFresh(m_document);
            const QString loggedIn = m_document->getProperties().getString(QStringLiteral("access_token"));
            QTRY_COMPARE_WITH_TIMEOUT(m_document->getWebSocket()->refusedToken(), before, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(streamSubscribed(), 10000);
            QTest::qWait(200);
            QCOMPARE(refreshes(), 0);
            QCOMPARE(m_document->getProperties().getString(QStringLiteral("access_token")), loggedIn);
        } else {
            // A project without a stream, whose request is refused with the old token while the
            // user logs in again.
            Document document;
            bindFresh(&document);
            IProperties properties = document.getProperties();
            properties.insert(QStringLiteral("access_token"), QStringLiteral("forgotten-by-the-server"));
            document.setProperties(properties);
            document.appendHeader(QStringLiteral("X-User-Token"), QStringLiteral("forgotten-by-the-server"));
            server().addFault(SimFault::delay(QStringLiteral("GET"), QStringLiteral("api/locations/"), 1000));
            IError error;
            QJsonDocument answer;
            QThread *request = QThread::create([&document, &error, &answer] {
                answer = ApiBase(&document).awaitGetJson(QStringLiteral("api/locations/"), Network::Project, &error);
            });
            request->start();
            QTRY_COMPARE_WITH_TIMEOUT(server().requests(QStringLiteral("GET"), QStringLiteral("api/locations/")).size(), 1,
                                      10000);
            bindFresh(&document);
            const QString loggedIn = document.getProperties().getString(QStringLiteral("access_token"));
            QTRY_VERIFY_WITH_TIMEOUT(request->isFinished(), 15000);
            delete request;
            QVERIFY2(error.getMessage().isEmpty(), qPrintable(error.getMessage()));
            QCOMPARE(refreshes(), 0);
            QCOMPARE(document.getProperties().getString(QStringLiteral("access_token")), loggedIn);
        }
        QVERIFY(!m_document->isSessionEnded());
        QCOMPARE(ended.count(), 0);
    }

    // The answer of a refresh that comes after a log-in leaves the log-in's token in place.
    void aLateRefreshAnswerKeepsTheLogInsToken()
    {
        Document document;
        bindFresh(&document);
        server().addFault(SimFault::delay(QStringLiteral("POST"), QStringLiteral("api/auth/refresh_token/"), 1000));
        IError refreshed;
        QThread *refresh = QThread::create([&document, &refreshed] { refreshed = ApiBase(&document).refreshUserToken(); });
        refresh->start();
        QTRY_COMPARE_WITH_TIMEOUT(refreshes(), 1, 10000);
        bindFresh(&document);
        const QString loggedIn = document.getProperties().getString(QStringLiteral("access_token"));
        QTRY_VERIFY_WITH_TIMEOUT(refresh->isFinished(), 15000);
        delete refresh;
        QVERIFY2(refreshed.getMessage().isEmpty(), qPrintable(refreshed.getMessage()));
        QCOMPARE(document.getProperties().getString(QStringLiteral("access_token")), loggedIn);
        QCOMPARE(document.getHeaders().value(QStringLiteral("X-User-Token")).toString(), loggedIn);
    }

    // New credentials and the resume: the stream has its channels again.
    void resumedSessionSubscribesAgain()
    {
        QSignalSpy resumed(m_document, &Document::SessionResumed);
        server().endSessions();
        QTRY_VERIFY_WITH_TIMEOUT(m_document->isSessionEnded(), 10000);
        QTRY_COMPARE(m_document->getWebSocket()->getStatus(), 2);
        QVERIFY(!streamSubscribed());

        bindFresh(m_document);
        m_document->resumeSession();
        QCOMPARE(resumed.count(), 1);
        QVERIFY(!m_document->isSessionEnded());
        QTRY_VERIFY(streamSubscribed());
        // Resuming an open session does nothing.
        m_document->resumeSession();
        QCOMPARE(resumed.count(), 1);
    }
};

MORVANDE_TEST_MAIN(TestDocumentSession)
#include "tst_documentsession.moc"
