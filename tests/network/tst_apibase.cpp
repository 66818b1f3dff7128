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
        QCOMPARE(error.getMessage(), QStringLiteral("Request Timeout (4), status = 408"));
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

    void secretHeaderLinesAreMasked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");

        QTest::newRow("token header") << "Headers:\n\tX-User-Token: Zq9-x\n\tX-User-Project: P1\n"
                                      << "Headers:\n\tX-User-Token: ***\n\tX-User-Project: P1\n";
        QTest::newRow("any case, no blank") << "x-user-token:Zq9" << "x-user-token:***";
        QTest::newRow("password line") << "password: hunter 2" << "password: ***";
        QTest::newRow("e-mail stays") << "\tX-User-Email: a@b" << "\tX-User-Email: a@b";
        QTest::newRow("another header naming a token stays") << "\tX-Token-Kind: bearer" << "\tX-Token-Kind: bearer";
        QTest::newRow("JSON key unchanged by the line rule") << "  \"token\": \"T\"" << "  \"token\": \"***\"";
    }

    void secretHeaderLinesAreMasked()
    {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        QCOMPARE(ApiBase::maskSecrets(text), masked);
    }

    void secretsAreMaskedInLogTexts()
    {
        const QString text = QStringLiteral("{\"email\":\"a@b\",\"password\":\"p\\\"w\",\"token\":\"T1\",\"authToken\":\"T2\"}");
        const QString masked = ApiBase::maskSecrets(text);
        QVERIFY(!masked.contains(QStringLiteral("T1")));
        QVERIFY(!masked.contains(QStringLiteral("T2")));
        QVERIFY(!masked.contains(QStringLiteral("p\\\"w")));
        QVERIFY(masked.contains(QStringLiteral("\"email\":\"a@b\"")));
    }

    // Secrets by any of their common names, wherever a request or a reply shows them; the
    // rest stays readable.
    void secretsAreMaskedByAnyName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");

        QTest::newRow("JSON key in another case")
            << "{\"email\":\"a@b.example\",\"Password\":\"hunter2\"}" << "{\"email\":\"a@b.example\",\"Password\":\"***\"}";
        QTest::newRow("JSON access token, its type and lifetime stay")
            << "{\"access_token\":\"eyJ0.e30\",\"token_type\":\"bearer\",\"expires_in\":3600}"
            << "{\"access_token\":\"***\",\"token_type\":\"bearer\",\"expires_in\":3600}";
        QTest::newRow("JSON refresh token with blanks")
            << "{ \"refresh_token\" : \"r-1\" }" << "{ \"refresh_token\" : \"***\" }";
        QTest::newRow("JSON user token nested")
            << "{\"data\":{\"user_token\":\"u1\",\"company\":{\"name\":\"Quay\"}}}"
            << "{\"data\":{\"user_token\":\"***\",\"company\":{\"name\":\"Quay\"}}}";
        QTest::newRow("JSON upper-case key, indented")
            << "{\n    \"TOKEN\": \"T\",\n    \"uid\": \"U\"\n}" << "{\n    \"TOKEN\": \"***\",\n    \"uid\": \"U\"\n}";
        QTest::newRow("stream credentials, the e-mail stays")
            << "{\"params\":{\"entity\":\"channels\",\"userEmail\":\"a@b\",\"authToken\":\"T2\"}}"
            << "{\"params\":{\"entity\":\"channels\",\"userEmail\":\"a@b\",\"authToken\":\"***\"}}";
        QTest::newRow("JSON value with an escaped quote")
            << "{\"password\":\"p\\\"w\",\"x\":1}" << "{\"password\":\"***\",\"x\":1}";
        QTest::newRow("JSON secrets and API keys, a number too")
            << "{\"client_secret\":\"s\",\"api_key\":\"k1\",\"apiKey\":\"k2\",\"X-Api-Key\":123456}"
            << "{\"client_secret\":\"***\",\"api_key\":\"***\",\"apiKey\":\"***\",\"X-Api-Key\":\"***\"}";
        QTest::newRow("JSON empty password shows it was empty")
            << "{\"password\":\"\",\"token\":null}" << "{\"password\":\"\",\"token\":null}";
        QTest::newRow("header at the start of its line")
            << "X-User-Token: Zq9-x\r\nX-User-Email: a@b" << "X-User-Token: ***\r\nX-User-Email: a@b";
        QTest::newRow("header inside a line")
            << "Headers: X-User-Token: Zq9-x, X-User-Email: a@b" << "Headers: X-User-Token: ***, X-User-Email: a@b";
        QTest::newRow("headers of a one-line dump")
            << "{X-User-Email: a@b; x-user-token: Zq9}" << "{X-User-Email: a@b; x-user-token: ***}";
        QTest::newRow("bearer authorization keeps its scheme")
            << "Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.e30.c2ln" << "Authorization: Bearer ***";
        QTest::newRow("basic authorization inside a line")
            << "sent with authorization: Basic dXNlcjpwYXNz==, retry 1" << "sent with authorization: Basic ***, retry 1";
        QTest::newRow("cookie") << "Cookie: sessionid=abc; csrftoken=def" << "Cookie: ***";
        QTest::newRow("set-cookie inside a line")
            << "answer 200 Set-Cookie: session=abc; Path=/; HttpOnly" << "answer 200 Set-Cookie: ***";
        QTest::newRow("token in a URL query")
            << "GET http://h:8765/api/wsstream/?token=abc&page=2" << "GET http://h:8765/api/wsstream/?token=***&page=2";
        QTest::newRow("query names in any case")
            << "https://h/x?Access_Token=a1&user=bob&API_KEY=k" << "https://h/x?Access_Token=***&user=bob&API_KEY=***";
        QTest::newRow("form body")
            << "email=a%40b.example&password=hunter2&remember=1" << "email=a%40b.example&password=***&remember=1";
        QTest::newRow("form body inside a JSON string")
            << "{\"data\":\"email=a&passwd=x\"}" << "{\"data\":\"email=a&passwd=***\"}";
        QTest::newRow("password of a URL")
            << "ws://admin:s3cret@h:8765/api/wsstream/" << "ws://admin:***@h:8765/api/wsstream/";
        QTest::newRow("prose naming a token stays")
            << "Refresh user token: success is false" << "Refresh user token: success is false";
        QTest::newRow("readable names stay")
            << "X-User-Email: a@b\nX-User-Project: P1\n{\"token_type\":\"bearer\",\"tokens\":3,\"uid\":\"x\"}\n?page=2&sort=name"
            << "X-User-Email: a@b\nX-User-Project: P1\n{\"token_type\":\"bearer\",\"tokens\":3,\"uid\":\"x\"}\n?page=2&sort=name";
    }

    void secretsAreMaskedByAnyName()
    {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        QCOMPARE(ApiBase::maskSecrets(text), masked);
        // Masking what is masked changes nothing.
        QCOMPARE(ApiBase::maskSecrets(masked), masked);
    }

    // Secrets wherever a request, an answer or a log line may carry them: nested in JSON
    // strings, in fragments, under encoded or bracketed form names, holding arrays or
    // objects, in Qt's debug form of a hash.
    void secretsInEveryForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");

        // JSON text held in a JSON string, escaped as JSON escapes it.
        const auto inString = [](const QString &json) {
            return QString::fromUtf8(QJsonDocument(QJsonObject{{"body", json}}).toJson(QJsonDocument::Compact));
        };
        QTest::newRow("JSON inside a JSON string")
            << inString("{\"password\":\"hunter2\"}") << inString("{\"password\":\"***\"}");
        QTest::newRow("JSON two strings deep")
            << inString(inString("{\"token\":\"T9\"}")) << inString(inString("{\"token\":\"***\"}"));
        QTest::newRow("JSON string with an escaped backslash at its end")
            << inString("{\"password\":\"x\\\\\",\"n\":1}") << inString("{\"password\":\"***\",\"n\":1}");
        QTest::newRow("URL fragment")
            << "https://h/cb#access_token=AT&state=s1" << "https://h/cb#access_token=***&state=s1";
        QTest::newRow("percent-encoded form names")
            << "user%5Bemail%5D=a&user%5Bpassword%5D=hunter2" << "user%5Bemail%5D=a&user%5Bpassword%5D=***";
        QTest::newRow("bracketed form name") << "user[password]=hunter2&x=1" << "user[password]=***&x=1";
        QTest::newRow("a value with a comma") << "password=hunter2,more&x=1" << "password=***&x=1";
        QTest::newRow("a value with an apostrophe") << "sent password=it's-mine now" << "sent password=*** now";
        QTest::newRow("the console's query")
            << "api/tdoa/settings/?password=hunter2&token=SECRETTOK44" << "api/tdoa/settings/?password=***&token=***";
        QTest::newRow("an array under a secret name")
            << "{\"refresh_tokens\":[\"RT-1\",\"RT-2\"],\"n\":1}" << "{\"refresh_tokens\":\"***\",\"n\":1}";
        QTest::newRow("an object under a secret name")
            << "{\"password\":{\"value\":\"hunter2\",\"hint\":\"x\"},\"n\":1}" << "{\"password\":\"***\",\"n\":1}";
        QTest::newRow("an indented array under a secret name")
            << "{\n    \"refresh_tokens\": [\n        \"RT-1\"\n    ],\n    \"n\": 1\n}"
            << "{\n    \"refresh_tokens\": \"***\",\n    \"n\": 1\n}";
        QTest::newRow("a secret deep in objects and arrays that are none")
            << "{\"a\":{\"b\":[{\"c\":{\"password\":\"hunter2\"}},{\"n\":[1,{\"token\":\"T\"}]}]}}"
            << "{\"a\":{\"b\":[{\"c\":{\"password\":\"***\"}},{\"n\":[1,{\"token\":\"***\"}]}]}}";
        QTest::newRow("an array left open") << "{\"api_keys\":[\"k1\", \"k2" << "{\"api_keys\":\"***\"";
        QTest::newRow("private key")
            << "{\"private_key\":\"-----BEGIN PRIVATE KEY-----\\nMIIE\",\"id\":\"k\"}" << "{\"private_key\":\"***\",\"id\":\"k\"}";
        QTest::newRow("session ids and credentials")
            << "{\"session_id\":\"s1\",\"sessionId\":\"s2\",\"credentials\":{\"user\":\"a\",\"pass\":\"b\"}}"
            << "{\"session_id\":\"***\",\"sessionId\":\"***\",\"credentials\":\"***\"}";
        QTest::newRow("a password's confirmation") << "{\"PasswordConfirm\":\"hunter2\"}" << "{\"PasswordConfirm\":\"***\"}";
        QTest::newRow("debug form of a header hash")
            << "QHash((\"X-User-Token\", QVariant(QString, \"Zq9\"))(\"X-User-Email\", QVariant(QString, \"a@b\")))"
            << "QHash((\"X-User-Token\", QVariant(QString, \"***\"))(\"X-User-Email\", QVariant(QString, \"a@b\")))";
        QTest::newRow("debug form of a map of texts")
            << "QMap((\"password\", \"hunter2\")(\"user\", \"ann\"))" << "QMap((\"password\", \"***\")(\"user\", \"ann\"))";
        QTest::newRow("one line of many header fields")
            << "Request headers: X-Api-Key: v1, X-Api-Key: v2, X-User-Email: a@b, X-Api-Key: v3"
            << "Request headers: X-Api-Key: ***, X-Api-Key: ***, X-User-Email: a@b, X-Api-Key: ***";
        QTest::newRow("a URL's password beside its query")
            << "wss://admin:s3cret@h:8443/api/wsstream/?page=1" << "wss://admin:***@h:8443/api/wsstream/?page=1";
    }

    void secretsInEveryForm()
    {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        QCOMPARE(ApiBase::maskSecrets(text), masked);
        QCOMPARE(ApiBase::maskSecrets(masked), masked);
    }

    // Texts that hold no secret, though their names or shapes look like it, stay as they are.
    void textsWithoutSecretsStay_data()
    {
        QTest::addColumn<QString>("text");

        QTest::newRow("settings about passwords") << "{\"password_min_length\": 8, \"password_max_age_days\": 90}";
        QTest::newRow("a flag about passwords") << "{\"passwords_required\":true,\"password\":null}";
        QTest::newRow("a secretary") << "{\"secretary\":\"Ann Lee\"}";
        QTest::newRow("a port and a query are no URL password")
            << "Open websocket: ws://127.0.0.1:8820?email=admin@kelstane.example";
        QTest::newRow("a user without password") << "ftp://anonymous@h/pub";
        QTest::newRow("the project's token in a stream log")
            << "WebSocket::sendMessage: {\"jsonrpc\":\"2.0\",\"method\":\"subscribe\",\"params\":{\"project_token\":\"Xq1\",\"entity\":\"pos\"}}";
        QTest::newRow("the project's token in a query") << "api/projects/?project_token=Xq1";
        QTest::newRow("counts, kinds and lifetimes of tokens")
            << "{\"tokens\":3,\"token_type\":\"bearer\",\"token_expires_in\":3600,\"refresh_tokens\":0}";
        QTest::newRow("keys of a table") << "{\"keys\":[\"uid\",\"name\"],\"key\":\"zone-1\",\"monkey\":\"x\"}";
        QTest::newRow("prose about passwords") << "Password reset: 3 attempts left\nSee https://h/password-reset/?email=a@b";
        QTest::newRow("a path naming a token") << "GET api/auth/refresh_token/ answered 200";
        QTest::newRow("percent in prose") << "Loading 50% done, key=value pairs follow";
        QTest::newRow("an empty list of secrets") << "{\"passwords\":[]}";
    }

    void textsWithoutSecretsStay()
    {
        QFETCH(QString, text);
        QCOMPARE(ApiBase::maskSecrets(text), text);
    }

private:
    SimFixture m_sim;
    Document *m_document = nullptr;
};

MORVANDE_TEST_MAIN(TestApiBase)
#include "tst_apibase.moc"
