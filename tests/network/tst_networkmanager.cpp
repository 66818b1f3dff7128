#include "network/network.h"
#include "network/networkmanager.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

namespace {
IProperties record(const QString &url, const QString &path, int type, int customer = Network::General)
{
    return IProperties{{QStringLiteral("id"), 501},
                       {QStringLiteral("url"), url},
                       {QStringLiteral("path"), path},
                       {QStringLiteral("type"), type},
                       {QStringLiteral("customer"), customer}};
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
        QCOMPARE(error.getMessage(), QStringLiteral("%1 (%2), status = 401")
                                         .arg(error.getErrorString()).arg(error.getErrorNumber()));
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

MORVANDE_TEST_MAIN(TestNetworkManager)
#include "tst_networkmanager.moc"
