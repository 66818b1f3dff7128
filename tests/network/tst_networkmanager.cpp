#include "network/network.h"
#include "network/networkmanager.h"
#include "simserver/simfault.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QtTest>

#include <cstdlib>
#include <unistd.h>

namespace {
IProperties record(const QString &url, const QString &path, int type, int customer = Network::General)
{
    return IProperties{{QStringLiteral("id"), 501},
                       {QStringLiteral("url"), url},
                       {QStringLiteral("path"), path},
                       {QStringLiteral("type"), type},
                       {QStringLiteral("customer"), customer}};
}

// Whether Qt's access manager thread still runs (thread names are cut to 15 characters).
bool accessManagerThreadRuns()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(task + QStringLiteral("/comm")));
        if (name.open(QIODevice::ReadOnly) && name.readAll().startsWith("QNetworkAccessM"))
            return true;
    }
    return false;
}

// Runs once main has returned and the application object is gone: a thread still running
// then would go on handling its sockets while the process tears down its globals. An
// ended thread may take a moment to leave the task list.
void failWhileTheAccessManagerThreadRuns()
{
    for (int pause = 0; pause < 100 && accessManagerThreadRuns(); ++pause)
        usleep(50 * 1000);
    if (accessManagerThreadRuns())
        _exit(3);
}

// The child: one request through the access point to the server at `url`, then a normal end.
int requestAndExit(const QString &url)
{
    NetworkManager *manager = NetworkManager::GetInstance();
    QSignalSpy replies(manager, &NetworkManager::RequestReply);
    manager->sendRequest(record(url, QStringLiteral("api/wshost"), Network::Get));
    if (!replies.wait(10000))
        return 2;
    std::atexit(failWhileTheAccessManagerThreadRuns);
    return 0;
}
}

class TestNetworkManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_sim.start()); }
    void init() { m_sim.server().clearRequestLog(); m_sim.server().clearFaults(); }

    void requestUrlJoinsServerAndPath_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ws becomes http") << "ws://srv:8000" << "api/x" << "http://srv:8000/api/x";
        QTest::newRow("WS in capitals") << "WS://srv" << "api/x" << "http://srv/api/x";
        QTest::newRow("wss becomes https") << "wss://srv" << "api/x" << "https://srv/api/x";
        QTest::newRow("bare host is secure") << "srv" << "api/x" << "https://srv/api/x";
        QTest::newRow("both slashes") << "http://srv/" << "/api/x" << "http://srv/api/x";
        QTest::newRow("no slash") << "http://srv" << "api/x" << "http://srv/api/x";
        QTest::newRow("server path kept") << "http://srv/base" << "api/x" << "http://srv/base/api/x";
    }

    void requestUrlJoinsServerAndPath()
    {
        QFETCH(QString, url);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        const QNetworkRequest request = NetworkManager::GetInstance()->createRequest(record(url, path, 0));
        QCOMPARE(request.url().toString(), expected);
    }

    void requestCarriesJsonTypeAndOurUserAgent()
    {
        IProperties r = record(QStringLiteral("http://srv"), QStringLiteral("api/x"), Network::Delete);
        QHash<QString, QVariant> headers;
        headers.insert(QStringLiteral("X-User-Agent"), QStringLiteral("someone else"));
        headers.insert(QStringLiteral("X-User-Email"), QStringLiteral("zoë@example.org"));
        r.insert(QStringLiteral("headers"), headers);
        const QNetworkRequest request = NetworkManager::GetInstance()->createRequest(r);
        QCOMPARE(request.header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("application/json"));
        QCOMPARE(request.rawHeader("X-User-Agent"), QByteArray("Morvande_2.8.6"));
        QCOMPARE(QString::fromUtf8(request.rawHeader("X-User-Email")), QStringLiteral("zoë@example.org"));
        QCOMPARE(request.sslConfiguration().peerVerifyMode(), QSslSocket::VerifyNone);
    }

    void successfulReplyHasNoMessage()
    {
        NetworkManager *manager = NetworkManager::GetInstance();
        QSignalSpy replies(manager, &NetworkManager::RequestReply);
        manager->sendRequest(record(m_sim.url(), QStringLiteral("api/wshost"), Network::Get));
        QVERIFY(replies.wait(5000));
        const auto reply = replies.first().first().value<IProperties>();
        QCOMPARE(reply.value("id").toInt(), 501);
        QCOMPARE(reply.value("path").toString(), QStringLiteral("api/wshost"));
        const IError error(reply.value("error").toHash());
        QCOMPARE(error.getStatusCode(), 200);
        QVERIFY(!error.contains(QStringLiteral("message")));
        QVERIFY(reply.value("result").toByteArray().contains("wsHost"));
        QVERIFY(!reply.contains("headers"));
    }

    void refusedReplyCarriesStatusAndMessage()
    {
        NetworkManager *manager = NetworkManager::GetInstance();
        QSignalSpy replies(manager, &NetworkManager::RequestReply);
        // No token headers: the server refuses the project list.
        manager->sendRequest(record(m_sim.url(), QStringLiteral("api/projects/"), Network::Get));
        QVERIFY(replies.wait(5000));
        const IError error(replies.first().first().value<IProperties>().value("error").toHash());
        QCOMPARE(error.getStatusCode(), 401);
        QVERIFY(error.getErrorNumber() != 0);
        // The status once, in the server's words and its number; Qt's own error number
        // would read as a second status.
        QCOMPARE(error.getMessage(), QStringLiteral("%1 (status 401)").arg(error.getErrorString()));
        QVERIFY(!error.getMessage().contains(QStringLiteral("(%1)").arg(error.getErrorNumber())));
    }

    // An answer's error says the server's words and its status once; Qt's text, which quotes
    // the address asked for with what the user typed into its query, is not repeated.
    void errorTextsQuoteNoSecretOfTheAddress()
    {
        m_sim.server().addFault(SimFault::withStatus(QStringLiteral("GET"), QStringLiteral("api/zones/"), 404));
        NetworkManager *manager = NetworkManager::GetInstance();
        QSignalSpy replies(manager, &NetworkManager::RequestReply);
        manager->sendRequest(record(m_sim.url(), QStringLiteral("api/zones/?password=hunter2&token=SECRETTOK44"), Network::Get));
        QVERIFY(replies.wait(5000));
        const IError error(replies.first().first().value<IProperties>().value("error").toHash());
        QCOMPARE(error.getStatusCode(), 404);
        QCOMPARE(error.getMessage(), QStringLiteral("/api/zones/: Not Found (status 404)"));
        QVERIFY(!error.getMessage().contains(QStringLiteral("hunter2")));
        QVERIFY(!error.getMessage().contains(QStringLiteral("SECRETTOK44")));
    }

    void imageRepliesAreAnnouncedTwice()
    {
        NetworkManager *manager = NetworkManager::GetInstance();
        QSignalSpy images(manager, &NetworkManager::RequestReplyImage);
        QSignalSpy nodes(manager, &NetworkManager::RequestReplyNodes);
        QSignalSpy all(manager, &NetworkManager::RequestReply);
        manager->sendRequest(record(m_sim.url(), QStringLiteral("api/wshost"), Network::GetImage, Network::Image));
        QVERIFY(all.wait(5000));
        QCOMPARE(images.count(), 1);
        QCOMPARE(nodes.count(), 0);
    }

    // Whoever asks first, the access point lives on the GUI thread and keeps serving
    // after the asking thread has ended.
    void accessPointFirstAskedForOnAWorkerServesLaterRequests()
    {
        NetworkManager::Shut();
        NetworkManager *created = nullptr;
        QScopedPointer<QThread> worker(QThread::create([&created] { created = NetworkManager::GetInstance(); }));
        worker->start();
        QVERIFY(worker->wait(5000));
        worker.reset();
        QCOMPARE(created, NetworkManager::GetInstance());
        QCOMPARE(created->thread(), QCoreApplication::instance()->thread());
        QSignalSpy replies(created, &NetworkManager::RequestReply);
        created->sendRequest(record(m_sim.url(), QStringLiteral("api/wshost"), Network::Get));
        QVERIFY(replies.wait(5000));
        QCOMPARE(IError(replies.first().first().value<IProperties>().value("error").toHash()).getStatusCode(), 200);
    }

    // The access manager's own thread ends with the application, before the process exits.
    void accessManagerThreadEndsWithTheApplication()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("MORVANDE_TEST_CHILD", m_sim.url());
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The simulated server answers on this thread: wait with the event loop running.
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QTRY_COMPARE_WITH_TIMEOUT(child.state(), QProcess::NotRunning, 30000);
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }

    void unknownSendTypeSendsNothing()
    {
        NetworkManager *manager = NetworkManager::GetInstance();
        QSignalSpy all(manager, &NetworkManager::RequestReply);
        manager->sendRequest(record(m_sim.url(), QStringLiteral("api/wshost"), 7));
        QVERIFY(!all.wait(300));
        QVERIFY(m_sim.server().requestLog().isEmpty());
    }

private:
    SimFixture m_sim;
};

MORVANDE_TEST_MAIN_WITH_CHILD(TestNetworkManager, requestAndExit)
#include "tst_networkmanager.moc"
