#include "document/document.h"
#include "network/apibase.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QJsonObject>
#include <QThread>
#include <QtTest>
#include <atomic>

class TestApiBase : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_sim.start()); }

    void init()
    {
        m_sim.server().clearRequestLog();
        m_sim.server().clearFaults();
        m_document = new Document(this);
        m_sim.bindDocument(m_document);
        ApiBase::setTimeOutDivisorForTests(1);
    }

    void cleanup() { delete m_document; }

    // Runs first: the id counter is process-wide.
    void idsStartAt13AndWrapAfter10000()
    {
        ApiBase client(m_document);
        QCOMPARE(client.getSeqNo(), 13);
        int id = 13;
        while (id != 10000)
            id = client.getSeqNo();
        QCOMPARE(client.getSeqNo(), 1);
    }

    void timeOutTableByVerb_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("timeOutMs");
        QTest::newRow("get") << int(Network::Get) << 60000;
        QTest::newRow("put") << int(Network::Put) << 30000;
        QTest::newRow("post") << int(Network::Post) << 30000;
        QTest::newRow("delete") << int(Network::Delete) << 30000;
        QTest::newRow("image") << int(Network::GetImage) << 180000;
        QTest::newRow("unknown") << 9 << 180000;
    }

    void timeOutTableByVerb()
    {
        QFETCH(int, type);
        QFETCH(int, timeOutMs);
        ApiBase client(m_document);
        QCOMPARE(client.getTimeOut(Network::eSendType(type)), timeOutMs);
    }

    void requestsCarryTheDocumentHeaders()
    {
        ApiBase client(m_document);
        IError error;
        client.awaitGetJson(QStringLiteral("api/projects/"), Network::Project, &error);
        QVERIFY2(error.getMessage().isEmpty(), qPrintable(error.getMessage()));
        QCOMPARE(error.getStatusCode(), 0); // a success leaves the record empty
        const SimRequest request = m_sim.server().requestLog().last();
        QCOMPARE(request.method, QStringLiteral("GET"));
        QCOMPARE(request.path, QStringLiteral("/api/projects/"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.header("X-User-Agent"), QByteArray("Morvande_2.8.6"));
        QCOMPARE(QString::fromUtf8(request.header("X-User-Project")), m_sim.projectUid());
        QCOMPARE(QString::fromUtf8(request.header("X-User-Token")), m_sim.token());
    }

    void expiredLoginIsRefreshedOnceAndRetried()
    {
        m_sim.server().addFault(SimFault::unauthorizedOnce(QStringLiteral("GET"), QStringLiteral("api/projects/")));
        ApiBase client(m_document);
        IError error;
        const QJsonDocument answer = client.awaitGetJson(QStringLiteral("api/projects/"), Network::Project, &error);
        QVERIFY2(error.getMessage().isEmpty(), qPrintable(error.getMessage()));
        QVERIFY(answer.object().contains(QStringLiteral("projects")));

        const QList<SimRequest> log = m_sim.server().requestLog();
        QCOMPARE(m_sim.server().requestLines(),
                 QStringList({"GET api/projects/", "POST api/auth/refresh_token/", "GET api/projects/"}));
        const QJsonObject body = log.at(1).json().object();
        QCOMPARE(body.keys(), QStringList({"email", "token"}));
        QCOMPARE(body.value("token").toString(), m_sim.token());
        QCOMPARE(QString::fromUtf8(log.at(1).header("X-User-Token")), m_sim.token());
        const QString fresh = m_document->getProperties().getString(QStringLiteral("access_token"));
        QVERIFY(fresh != m_sim.token());
        QCOMPARE(QString::fromUtf8(log.at(2).header("X-User-Token")), fresh);
        QCOMPARE(m_document->getHeaders().value(QStringLiteral("X-User-Token")).toString(), fresh);
    }

    void failedRefreshDropsTheAccessToken()
    {
        m_sim.server().addFault(SimFault::unauthorizedOnce(QStringLiteral("GET"), QStringLiteral("api/projects/")));
        m_sim.server().addFault(SimFault::withStatus(QStringLiteral("POST"), QStringLiteral("api/auth/refresh_token/"), 500));
        ApiBase client(m_document);
        IError error;
        client.awaitGetJson(QStringLiteral("api/projects/"), Network::Project, &error);
        QCOMPARE(error.getStatusCode(), 401);
        QCOMPARE(error.getErrorNumber(), 204);
        QVERIFY(!m_document->getProperties().contains(QStringLiteral("access_token")));
        QCOMPARE(m_sim.server().requestLines(), QStringList({"GET api/projects/", "POST api/auth/refresh_token/"}));

        // Without the token a later 401 is passed on without a refresh.
        m_sim.server().clearRequestLog();
        m_sim.server().addFault(SimFault::unauthorizedOnce(QStringLiteral("GET"), QStringLiteral("api/projects/")));
        client.awaitGetJson(QStringLiteral("api/projects/"), Network::Project, &error);
        QCOMPARE(error.getStatusCode(), 401);
        QCOMPARE(m_sim.server().requestLines(), QStringList({"GET api/projects/"}));
    }

    // A refused log-in or refresh is not an expired token: no refresh, no second try, and the
    // token held from the earlier login stays.
    void refusedLogInIsPassedOnAsItCame_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("field");
        QTest::newRow("log-in, wrong password") << "api/auth/log_in.json" << "password";
        QTest::newRow("refresh, unknown token") << "api/auth/refresh_token/" << "token";
    }

    void refusedLogInIsPassedOnAsItCame()
    {
        QFETCH(QString, path);
        QFETCH(QString, field);
        const QString token = m_document->getProperties().getString(QStringLiteral("access_token"));
        QVERIFY(!token.isEmpty());
        ApiBase client(m_document);
        IError error;
        const QJsonObject body{{"email", m_sim.email()}, {field, "wrong"}};
        client.awaitPostJson(path, Network::Project, QJsonDocument(body), &error);
        QCOMPARE(error.getStatusCode(), 401);
        QCOMPARE(m_sim.server().requestLines(), QStringList{"POST " + path});
        QCOMPARE(m_document->getProperties().getString(QStringLiteral("access_token")), token);
        QCOMPARE(m_document->getHeaders().value(QStringLiteral("X-User-Token")).toString(), token);
    }

    void unansweredRequestTimesOut()
    {
        // The wait is scaled down here; the table itself is checked above.
        ApiBase::setTimeOutDivisorForTests(100);
        m_sim.server().addFault(SimFault::silence(QString(), QStringLiteral("api/zones/*")));
        ApiBase client(m_document);
        IError error;
        const QByteArray result =
            client.awaitSendRequest(QStringLiteral("api/zones/x"), Network::Delete, Network::Project, {}, &error);
        QVERIFY(result.isEmpty());
        QCOMPARE(error.getStatusCode(), 408);
        QCOMPARE(error.getErrorNumber(), 4);
        QCOMPARE(error.getErrorString(), QStringLiteral("Request Timeout"));
        // Said as it is: no server answered, so no status of one is shown.
        QCOMPARE(error.getMessage(), QStringLiteral("no answer came within the time limit"));
    }

    void requestsGoOnAfterAnswersThatNeverCame()
    {
        // More unanswered requests than connections to one server: each gives its connection
        // back when its wait ends, and the next request is answered as usual.
        ApiBase::setTimeOutDivisorForTests(100);
        SimFault silent = SimFault::silence(QString(), QStringLiteral("api/zones/*"));
        silent.times = 8;
        m_sim.server().addFault(silent);
        ApiBase client(m_document);
        for (int i = 0; i < silent.times; ++i) {
            IError error;
            client.awaitSendRequest(QStringLiteral("api/zones/x%1").arg(i), Network::Put, Network::Project,
                                    QByteArrayLiteral("{}"), &error);
            QCOMPARE(error.getStatusCode(), 408);
        }
        IError error;
        client.awaitSendRequest(QStringLiteral("api/locations/"), Network::Get, Network::Project, {}, &error);
        QVERIFY2(error.getMessage().isEmpty(), qPrintable(error.getMessage()));
    }

    void realDeleteTimeOutIsThirtySeconds()
    {
        m_sim.server().addFault(SimFault::silence(QStringLiteral("DELETE"), QStringLiteral("api/zones/*")));
        ApiBase client(m_document);
        IError error;
        QElapsedTimer clock;
        clock.start();
        client.awaitSendRequest(QStringLiteral("api/zones/y"), Network::Delete, Network::Project, {}, &error);
        QCOMPARE(error.getStatusCode(), 408);
        QVERIFY(clock.elapsed() >= 29000);
    }

    void cancelFromAnotherThreadEndsTheWaitAtOnce()
    {
        m_sim.server().addFault(SimFault::silence(QStringLiteral("GET"), QStringLiteral("api/zones/")));
        ApiBase client(m_document);
        QThread *canceller = QThread::create([&client] {
            QThread::msleep(200);
            client.cancelRequest();
        });
        canceller->start();
        IError error;
        QElapsedTimer clock;
        clock.start();
        client.awaitGetJson(QStringLiteral("api/zones/"), Network::Project, &error);
        canceller->wait();
        delete canceller;
        QVERIFY(clock.elapsed() < 10000);
        QCOMPARE(error.getStatusCode(), 409);
        QCOMPARE(error.getErrorNumber(), 5);
        QCOMPARE(error.getErrorString(), QStringLiteral("Operation Canceled"));
    }

    void stoppedClientRefusesLaterRequests()
    {
        ApiBase client(m_document);
        client.stop();
        IError error;
        client.awaitGetJson(QStringLiteral("api/projects/"), Network::Project, &error);
        QCOMPARE(error.getStatusCode(), 409);
        QVERIFY(m_sim.server().requestLog().isEmpty());
    }

    void lateReplyForAnotherIdIsPassedOn()
    {
        ApiBase client(m_document);
        QSignalSpy passed(&client, &ApiBase::RequestReply);
        IProperties stray{{QStringLiteral("id"), 17}, {QStringLiteral("result"), QByteArray("x")}};
        client.onRequestReply(stray);
        QCOMPARE(passed.count(), 1);
    }

    void concurrentClientsNeverMixUpReplies()
    {
        constexpr int threads = 8;
        constexpr int perThread = 500;
        std::atomic<int> mismatches{0};
        std::atomic<int> failures{0};
        QList<QThread *> workers;
        for (int t = 0; t < threads; ++t) {
            workers.append(QThread::create([this, t, &mismatches, &failures] {
                ApiBase client(m_document);
                for (int i = 0; i < perThread; ++i) {
                    const QString name = QStringLiteral("t%1-%2").arg(t).arg(i);
                    QJsonObject body{{QStringLiteral("name"), name}};
                    IError error;
                    const QJsonDocument answer = client.awaitPostJson(QStringLiteral("api/zones/"), Network::Project,
                                                                      QJsonDocument(body), &error);
                    if (!error.getMessage().isEmpty())
                        ++failures;
                    else if (answer.object().value(QStringLiteral("name")).toString() != name)
                        ++mismatches;
                }
            }));
        }
        // The requests go out from this (the GUI) thread, so it keeps its event loop running
        // until every worker is done.
        QEventLoop loop;
        int running = threads;
        for (QThread *worker : workers) {
            connect(worker, &QThread::finished, &loop, [&loop, &running] {
                if (--running == 0)
                    loop.quit();
            });
            worker->start();
        }
        loop.exec();
        for (QThread *worker : workers) {
            worker->wait();
            delete worker;
        }
        QCOMPARE(failures.load(), 0);
        QCOMPARE(mismatches.load(), 0);
    }

private:
    SimFixture m_sim;
    Document *m_document = nullptr;
};

MORVANDE_TEST_MAIN(TestApiBase)
#include "tst_apibase.moc"
