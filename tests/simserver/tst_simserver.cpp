/*
 * Runs a simulated server inside the test process and talks to it over real loopback connections.
 * init() starts a fresh server on a free port for each test and seeds an account, whose
 * credentials the get(), post() and put() helpers send along. Stream tests open a WebSocket with
 * openStream(), subscribe with a JSON-RPC message and read the collected messages by id or by
 * channel. Tests also reach directly into the server's state, nodes, faults and log to set a scene
 * or check a result. Stream messages arrive separately from HTTP answers, so they are waited for.
 * The last test starts the server program as a process of its own.
 */
#include "simserver/simdemo.h"
#include "simserver/simnodes.h"
#include "simserver/simserver.h"
#include "simserver/simstream.h"
#include "support/simtls.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QtTest>

#include <memory>

#include <signal.h>

namespace {

// What is left of a request after its reply object is gone. Failed and unanswered requests come
// back in the same form, so tests can check them without special handling.
struct Answer
{
    // Stays 0 when no HTTP status line arrived.
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    // False when the time ran out before the reply was complete.
    bool finished = false;
    // Gives an empty object for a body that is not a JSON object, so a chain of value() calls on
    // an error answer yields empty values instead of failing.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

using Headers = QList<QPair<QByteArray, QByteArray>>;

} // namespace

// The simulated server over real HTTP and WebSocket on loopback: the rules clients
// rely on (routing, scoping, tokens, associations, settings) and the test hooks.
class TestSimServer : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<SimServer> m_server;
    // Whoever the helpers act for. Some tests overwrite its fields to act as another user or in
    // another project; init() fills it again.
    SimAccount m_account;
    // Lives as long as the test class, unlike the server, so init() has to drop the connections it
    // keeps open.
    QNetworkAccessManager m_nam;

    // Adds the slash between base address and path, so paths are written without a leading one. A
    // URL taken from an answer that starts with a slash has to lose it first.
    QString url(const QString &path) const { return m_server->baseUrl() + QLatin1Char('/') + path; }

    // The order email, token, project matters: tests remove or replace the token by its index 1
    // and drop the project with removeLast(). An empty argument stands for the account's own
    // project.
    Headers projectHeaders(const QString &projectUid = QString()) const
    {
        return {{"X-User-Email", m_account.email.toUtf8()},
                {"X-User-Token", m_account.token.toUtf8()},
                {"X-User-Project",
                 (projectUid.isEmpty() ? m_account.projectUid : projectUid).toUtf8()}};
    }

    Answer send(const QByteArray &verb, const QString &path, const Headers &headers,
                const QByteArray &body = QByteArray(), int timeoutMs = 5000)
    {
        return sendTo(url(path), verb, headers, body, timeoutMs);
    }

    // Sends the request and runs the event loop until the reply finishes or the time is up, which
    // makes it look synchronous to the tests. It takes a full address, so it also serves a server
    // other than m_server.
    Answer sendTo(const QString &target, const QByteArray &verb, const Headers &headers,
                  const QByteArray &body = QByteArray(), int timeoutMs = 5000)
    {
        // Tolerant parsing accepts addresses as the tests write them, such as a query with raw
        // square brackets.
        QNetworkRequest request{QUrl(target, QUrl::TolerantMode)};
        // Set for every verb, GET included; the request log test reads this header back from a
        // GET.
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        for (const auto &header : headers)
            request.setRawHeader(header.first, header.second);
        QNetworkReply *reply = m_nam.sendCustomRequest(request, verb, body);
        // Created before the event loop runs again, so the finished signal cannot slip past the
        // wait.
        QSignalSpy finished(reply, &QNetworkReply::finished);
        Answer answer;
        answer.finished = finished.wait(timeoutMs);
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.body = reply->readAll();
        answer.error = reply->error();
        // Comes after the fields are read: abort() itself ends the reply with an error, and an
        // unanswered request would then look like a cancelled one.
        if (!answer.finished)
            reply->abort();
        // Deletion is left to the event loop, because the reply may still have signals in
        // progress.
        reply->deleteLater();
        return answer;
    }

    Answer get(const QString &path) { return send("GET", path, projectHeaders()); }
    Answer post(const QString &path, const QJsonObject &body)
    {
        return send("POST", path, projectHeaders(), QJsonDocument(body).toJson(QJsonDocument::Compact));
    }
    Answer put(const QString &path, const QJsonObject &body)
    {
        return send("PUT", path, projectHeaders(), QJsonDocument(body).toJson(QJsonDocument::Compact));
    }

    // Puts the anchor straight into the server's data without an HTTP request and returns the uid
    // it was stored under. The area is just a uid in the position; no such area is created.
    QString addAnchor(const QString &name, const QString &areaUid = QStringLiteral("area-1"), int xMm = 0,
                      int yMm = 0, int zMm = 0)
    {
        return m_server
            ->addItem(m_account.projectUid, QStringLiteral("win_anchors"),
                      QJsonObject{{"name", name},
                                  {"type", "ANCHOR"},
                                  {"position",
                                   QJsonObject{{"x", xMm}, {"y", yMm}, {"z", zMm}, {"sl_uid", areaUid}}}})
            .value("uid")
            .toString();
    }

    // An anchor at the given place carrying a node of that MAC and node id.
    QString addAnchorWithNode(const QString &name, const QString &mac, int nodeId, int xMm, int yMm, int zMm)
    {
        // Does in three steps what the range and silence tests need: the anchor gives the place,
        // the node the MAC and id, and the association ties the two together.
        const QString uid = addAnchor(name, QStringLiteral("area-1"), xMm, yMm, zMm);
        m_server->addItem(m_account.projectUid, "nodes",
                          QJsonObject{{"mac_address", mac}, {"node_type", "WIN"}, {"node_id", nodeId}});
        m_server->openAssociation(m_account.projectUid, true, uid, mac);
        return uid;
    }

    // A stream client of the test account's project, connected and answered.
    std::unique_ptr<QWebSocket> openStream(const QString &path, QList<QJsonObject> *received)
    {
        // Messages are appended to the caller's list for as long as the socket lives, so the list
        // has to outlive the socket. The tests declare the list first, which destroys it last.
        auto socket = std::make_unique<QWebSocket>(QString(), QWebSocketProtocol::Version13);
        QWebSocket *raw = socket.get();
        connect(raw, &QWebSocket::textMessageReceived, this, [received](const QString &text) {
            received->append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        // Listens before open() is called, so the connection cannot be made unnoticed.
        QSignalSpy connected(raw, &QWebSocket::connected);
        raw->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/%2").arg(m_server->port()).arg(path)));
        // Returning null also destroys the socket; callers check for it before they send anything.
        if (!connected.wait(5000))
            return nullptr;
        return socket;
    }

    // Builds one JSON-RPC call. The credentials travel in the parameters of each message and not
    // in the connection, so a single call can be sent with a wrong token. The id is what
    // findById() later looks for.
    void sendRpc(QWebSocket *socket, int id, const QString &method, const QString &entity,
                 const QJsonValue &data = QJsonValue(), const QString &token = QString())
    {
        QJsonObject params{{"entity", entity},
                           {"project_uid", m_account.projectUid},
                           {"userEmail", m_account.email},
                           {"authToken", token.isEmpty() ? m_account.token : token}};
        // An absent argument leaves the field out instead of sending null.
        if (!data.isNull() && !data.isUndefined())
            params.insert("data", data);
        const QJsonObject message{{"id", id}, {"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
        // Sent as a binary frame, while openStream() collects text frames.
        socket->sendBinaryMessage(QJsonDocument(message).toJson(QJsonDocument::Compact));
    }

    // Subscribes and waits for the server's answer.
    bool subscribe(QWebSocket *socket, const QJsonArray &channels, const QList<QJsonObject> &received)
    {
        // Uses the fixed id 13, so a test that calls this should number its own requests
        // differently. The wait ends on any answer with that id, an error included.
        sendRpc(socket, 13, "add", "subscriptions", channels);
        return QTest::qWaitFor([&]() { return !findById(received, 13).isEmpty(); }, 5000);
    }

    static QJsonObject dataOf(const QJsonObject &notification)
    {
        return notification.value("params").toObject().value("data").toObject();
    }

    // Returns the earliest match, or an empty object when there is none. A message without an id
    // reads as id 0, so 0 is no use as a search value.
    static QJsonObject findById(const QList<QJsonObject> &messages, int id)
    {
        for (const QJsonObject &m : messages) {
            if (m.value("id").toInt() == id)
                return m;
        }
        return {};
    }

    // Keeps the order of arrival, which lets tests check messages by position, and leaves out the
    // answers to calls, as those carry no "notify" method.
    static QList<QJsonObject> notifications(const QList<QJsonObject> &messages, const QString &channel)
    {
        QList<QJsonObject> out;
        for (const QJsonObject &m : messages) {
            if (m.value("method").toString() == QLatin1String("notify")
                && m.value("params").toObject().value("subscription").toString() == channel)
                out.append(m);
        }
        return out;
    }

private slots:
    // Qt Test calls this before each test and each data row, so no row sees data, faults or
    // settings of the one before.
    void init()
    {
        m_server = std::make_unique<SimServer>();
        // Port 0 lets the system choose a free one; baseUrl() and port() give the result.
        QVERIFY(m_server->listen(QHostAddress::LocalHost, 0));
        m_account = m_server->seedTestAccount();
        // Drops connections kept alive to the previous server, which no longer exists.
        m_nam.clearConnectionCache();
    }

    void cleanup() { m_server.reset(); }

    // --- routing -----------------------------------------------------------------------

    void neighborsIsNotAnAnchorUid_data()
    {
        // The markers %1 and %2 in a query stand for the uids of A1 and A3, which are known once
        // the test has created the anchors.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("whole collection") << QString() << QStringList{"A1", "A2", "A3"};
        QTest::newRow("one area") << QStringLiteral("?area_uid=area-2") << QStringList{"A3"};
        QTest::newRow("raw brackets") << QStringLiteral("?anchor_uid[]=%1&anchor_uid[]=%2")
                                      << QStringList{"A1", "A3"};
        QTest::newRow("encoded brackets") << QStringLiteral("?anchor_uid%5B%5D=%1&anchor_uid%5B%5D=%2")
                                          << QStringList{"A1", "A3"};
    }

    // "neighbors" sits where an anchor's uid would otherwise stand, so the server has to take it
    // as a route of its own. The queries narrow the list by area or by anchor uid.
    void neighborsIsNotAnAnchorUid()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        const QString a1 = addAnchor("A1");
        addAnchor("A2");
        const QString a3 = addAnchor("A3", "area-2");
        // Just A1 gets a neighbour, whose record the loop below expects in its answer.
        m_server->state().project(m_account.projectUid)->neighbors.insert(
            a1, QJsonArray{QJsonObject{{"mac", "70B3D5FFFE0A0002"}, {"node_id", 2}, {"lqi", 200}}});
        // Rows without a marker are left alone. In the encoded row the text "%5" of "%5B%5D" also
        // looks like a marker, but one call with two arguments fills the two lowest numbers, so it
        // stays as it is.
        if (query.contains(QLatin1String("%1")))
            query = query.arg(a1, a3);

        const Answer answer = get(QStringLiteral("api/anchors/neighbors") + query);
        QCOMPARE(answer.status, 200);
        QStringList names;
        const QVector<QJsonObject> anchors =
            m_server->state().project(m_account.projectUid)->collections.value("win_anchors");
        // The answer holds uids, so each is turned back into a name through the server's own list.
        // The names keep the order of the answer, which is therefore checked too.
        for (const QJsonValue &v : answer.json().value("anchors").toArray()) {
            for (const QJsonObject &anchor : anchors) {
                if (anchor.value("uid") == v.toObject().value("uid"))
                    names.append(anchor.value("name").toString());
            }
            if (v.toObject().value("uid").toString() == a1)
                QCOMPARE(v.toObject().value("neighbors").toArray().size(), 1);
        }
        QCOMPARE(names, expected);
    }

    // One path serves two purposes: with a uid it answers that item, and ending in the slash it
    // answers the collection under the key "win_anchors".
    void itemPathsAddressOneItem()
    {
        const QString uid = addAnchor("A1");
        QCOMPARE(get("api/anchors/" + uid).json().value("name").toString(), QStringLiteral("A1"));
        QCOMPARE(get("api/anchors/no-such-uid").status, 404);
        QCOMPARE(get("api/anchors/").json().value("win_anchors").toArray().size(), 1);
        // A path below an item is no endpoint.
        QCOMPARE(get("api/anchors/" + uid + "/extra").status, 404);
    }

    // --- tokens and project scoping -------------------------------------------------------

    void tokenRules_data()
    {
        // The token column holds a word that the test turns into a change of the headers or of the
        // server.
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("token");   // "valid", "none", "expired", "foreign"
        QTest::addColumn<int>("status");
        QTest::newRow("log-in needs no token") << QByteArray("POST") << "api/auth/log_in.json" << "none" << 200;
        QTest::newRow("wshost needs no token") << QByteArray("GET") << "api/wshost" << "none" << 200;
        QTest::newRow("projects without token") << QByteArray("GET") << "api/projects/" << "none" << 401;
        QTest::newRow("collection without token") << QByteArray("GET") << "api/locations/" << "none" << 401;
        QTest::newRow("packages without token") << QByteArray("GET") << "api/packages.json" << "none" << 401;
        QTest::newRow("expired token") << QByteArray("GET") << "api/locations/" << "expired" << 401;
        QTest::newRow("token of another user") << QByteArray("GET") << "api/locations/" << "foreign" << 401;
        QTest::newRow("valid token") << QByteArray("GET") << "api/locations/" << "valid" << 200;
    }

    // Starts from headers that are valid and spoils one thing per row, so the status can be put
    // down to the token alone.
    void tokenRules()
    {
        QFETCH(QByteArray, verb);
        QFETCH(QString, path);
        QFETCH(QString, token);
        QFETCH(int, status);
        Headers headers = projectHeaders();
        if (token == QLatin1String("none"))
            headers.removeAt(1);
        if (token == QLatin1String("expired"))
            m_server->expireAllTokens();
        if (token == QLatin1String("foreign")) {
            // This token is valid, but for its own user. Sent with the test account's email it has
            // to be refused, which shows that the server compares the two.
            m_server->addUser(SimState::User{"other@kelstane.example", "x", m_account.companyUid});
            headers[1].second = m_server->issueToken("other@kelstane.example").toUtf8();
        }
        // Log-in takes the credentials from its body and would fail without them for a reason
        // other than the token; the other rows send no body.
        const QByteArray body = path.endsWith(QLatin1String("log_in.json"))
            ? QJsonDocument(QJsonObject{{"email", m_account.email}, {"password", m_account.password}})
                  .toJson(QJsonDocument::Compact)
            : QByteArray();
        const Answer answer = send(verb, path, headers, body);
        QCOMPARE(answer.status, status);
        if (status == 401)
            QVERIFY(!answer.json().value("error").toString().isEmpty());
    }

    // Walks through the whole cycle: a token runs out, is exchanged for a new one while already
    // refused, and the new one works. A token the server never issued cannot be exchanged.
    void expiredTokenIsRefreshedAndRetried()
    {
        // Set before the token is issued. The clock is then moved by 61 s against a lifetime of 60
        // s, so the token is one second past its end and the test need not wait.
        m_server->setTokenLifetimeMs(60 * 1000);
        const QString stale = m_server->issueToken(m_account.email);
        m_account.token = stale;
        m_server->state().clockOffsetMs += 61 * 1000;
        QCOMPARE(get("api/locations/").status, 401);

        // The refresh carries the stale token in its headers and its body.
        const Answer refreshed = send("POST", "api/auth/refresh_token/", projectHeaders(),
                                      QJsonDocument(QJsonObject{{"email", m_account.email}, {"token", stale}})
                                          .toJson(QJsonDocument::Compact));
        QCOMPARE(refreshed.status, 200);
        QVERIFY(refreshed.json().value("success").toBool());
        m_account.token = refreshed.json().value("data").toObject().value("token").toString();
        QVERIFY(!m_account.token.isEmpty() && m_account.token != stale);
        QCOMPARE(get("api/locations/").status, 200);

        // Sent without headers, so the made-up token stands in the body alone.
        const Answer unknown = send("POST", "api/auth/refresh_token/", {},
                                    QJsonDocument(QJsonObject{{"email", m_account.email}, {"token", "made-up"}})
                                        .toJson(QJsonDocument::Compact));
        QCOMPARE(unknown.status, 401);
        // The default of true makes a missing "success" field fail; the answer has to say false
        // itself.
        QCOMPARE(unknown.json().value("success").toBool(true), false);
    }

    // The right password answers the user's role and company, which the client needs after a
    // log-in. The wrong one answers 401 with an error text.
    void logInAnswersRolesAndRefusesBadPasswords()
    {
        const Answer ok = send("POST", "api/auth/log_in.json", {},
                               QJsonDocument(QJsonObject{{"email", m_account.email}, {"password", "secret"}})
                                   .toJson(QJsonDocument::Compact));
        const QJsonObject data = ok.json().value("data").toObject();
        QVERIFY(ok.json().value("success").toBool());
        QVERIFY(data.value("isCompanyAdmin").toBool());
        QCOMPARE(data.value("company").toObject().value("uid").toString(), m_account.companyUid);

        const Answer bad = send("POST", "api/auth/log_in.json", {},
                                QJsonDocument(QJsonObject{{"email", m_account.email}, {"password", "wrong"}})
                                    .toJson(QJsonDocument::Compact));
        QCOMPARE(bad.status, 401);
        QVERIFY(!bad.json().value("error").toString().isEmpty());
    }

    // A system user belongs to no company, finds the companies in a list and exchanges its own
    // token for one that opens a chosen company's projects.
    void systemUserActsForACompany()
    {
        SimState::User system{"root@kelstane.example", "pw", QString()};
        system.systemUser = true;
        m_server->addUser(system);
        const QString userToken = m_server->issueToken(system.email);
        const Headers userHeaders{{"X-User-Email", system.email.toUtf8()}, {"X-User-Token", userToken.toUtf8()}};
        const QJsonArray companies = send("GET", "api/companies/", userHeaders).json().value("companies").toArray();
        // The seeded account's company is the one that exists at this point.
        QCOMPARE(companies.size(), 1);
        QCOMPARE(companies.first().toObject().value("projects").toArray().first().toObject().value("uid").toString(),
                 m_account.projectUid);

        const Answer access = send("GET", "api/auth/access_company/" + m_account.companyUid + "/", userHeaders);
        const QJsonObject data = access.json().value("data").toObject();
        QCOMPARE(data.value("email").toString(), system.email);
        // From here on get() acts with the token issued for the company while still naming the
        // seeded project, so the 200 below proves that access.
        m_account.email = data.value("email").toString();
        m_account.token = data.value("token").toString();
        QCOMPARE(get("api/locations/").status, 200);

        // An ordinary user may not.
        const Answer refused = send("GET", "api/auth/access_company/" + m_account.companyUid + "/",
                                    {{"X-User-Email", "tester@kelstane.example"},
                                     {"X-User-Token", m_server->issueToken("tester@kelstane.example").toUtf8()}});
        QCOMPARE(refused.status, 403);
    }

    // With one and the same token, the project header decides which data is seen. Leaving it out
    // is a malformed request, 400; naming a project the user has no right to is 403.
    void projectsAreScopedByHeader()
    {
        const QString second = m_server->addProject(m_account.companyUid, "Second");
        QCOMPARE(post("api/locations/", QJsonObject{{"name", "Only in the first"}}).status, 201);

        QCOMPARE(get("api/locations/").json().value("locations").toArray().size(), 1);
        QCOMPARE(send("GET", "api/locations/", projectHeaders(second)).json().value("locations").toArray().size(), 0);

        Headers noProject = projectHeaders();
        noProject.removeLast();
        QCOMPARE(send("GET", "api/locations/", noProject).status, 400);

        const QString foreignCompany = m_server->addCompany("Elsewhere");
        const QString foreign = m_server->addProject(foreignCompany, "Not yours");
        QCOMPARE(send("GET", "api/locations/", projectHeaders(foreign)).status, 403);
        // A project that does not exist answers the same 403 as a foreign one.
        QCOMPARE(send("GET", "api/locations/", projectHeaders("no-such-project")).status, 403);

        // The foreign company's project exists by now but must not appear; the user's own two come
        // in the order they were added.
        const QJsonArray listed = get("api/projects/").json().value("projects").toArray();
        QStringList uids;
        for (const QJsonValue &p : listed)
            uids.append(p.toObject().value("uid").toString());
        QCOMPARE(uids, (QStringList{m_account.projectUid, second}));
        QCOMPARE(listed.first().toObject().value("user_params").toObject().value("address").toString(),
                 QStringLiteral("1 Test Street"));
    }

    // --- entity collections --------------------------------------------------------------

    void insertAnswersTheStoredItem_data()
    {
        // Switches between the two ways a server may treat the uid a client sends with a new item:
        // replace it or keep it.
        QTest::addColumn<bool>("freshUids");
        QTest::newRow("fresh uids") << true;
        QTest::newRow("client uids kept") << false;
    }

    // The answer to an insert has to be the stored item itself, because a client learns the item's
    // final uid from it.
    void insertAnswersTheStoredItem()
    {
        QFETCH(bool, freshUids);
        m_server->setAssignFreshUids(freshUids);
        const Answer answer = post("api/zones/", QJsonObject{{"uid", "local-uid"}, {"name", "Dock"}, {"priority", 3}});
        QCOMPARE(answer.status, 201);
        const QJsonObject created = answer.json();
        QCOMPARE(created.value("name").toString(), QStringLiteral("Dock"));
        QCOMPARE(created.value("priority").toInt(), 3);
        // With fresh uids on, the answer must not carry "local-uid"; with them off, it must. One
        // comparison covers both rows.
        QCOMPARE(created.value("uid").toString() == QLatin1String("local-uid"), !freshUids);
        QCOMPARE(get("api/zones/").json().value("zones").toArray().first().toObject(), created);

        // The same uid twice never gives two items with one uid.
        const QString second = post("api/zones/", QJsonObject{{"uid", created.value("uid")}, {"name", "Again"}})
                                   .json().value("uid").toString();
        QVERIFY(second != created.value("uid").toString());
    }

    void insertedNodesGetAFreeNodeId_data()
    {
        QTest::addColumn<QList<int>>("existing");
        QTest::addColumn<QJsonValue>("sent");
        QTest::addColumn<int>("expected");
        // A null in the "sent" column means that the node is sent without an id.
        QTest::newRow("first node") << QList<int>{} << QJsonValue() << 1;
        // The highest id in use is 0x105, so the new node gets 0x106; the gap from 0x102 to 0x104
        // is not filled.
        QTest::newRow("above the highest") << QList<int>{0x101, 0x105} << QJsonValue() << 0x106;
        // An id of 0 counts as none, so the node gets 0x102 and does not keep the 0.
        QTest::newRow("sent as 0") << QList<int>{0x101} << QJsonValue(0) << 0x102;
        QTest::newRow("its own kept") << QList<int>{0x101} << QJsonValue(0x2A0) << 0x2A0;
        // Short addresses end below the broadcast address 0xFFFF.
        QTest::newRow("the lowest free at the top") << QList<int>{1, 2, 0xFFFE} << QJsonValue() << 3;
    }

    // Places nodes with given ids in the project, posts one more and checks the id in the answer.
    void insertedNodesGetAFreeNodeId()
    {
        QFETCH(QList<int>, existing);
        QFETCH(QJsonValue, sent);
        QFETCH(int, expected);
        int mac = 0;
        // Counts up at each call, so every node gets a MAC of its own; a second node with a known
        // MAC would be refused with 409.
        const auto macText = [&mac] { return QStringLiteral("00AA0000000000%1").arg(++mac, 2, 16, QLatin1Char('0')); };
        for (int id : existing)
            m_server->addItem(m_account.projectUid, "nodes", {{"mac_address", macText()}, {"node_id", id}});
        QJsonObject node{{"mac_address", macText()}, {"name", "new"}, {"node_type", "WIN"}};
        if (!sent.isUndefined() && !sent.isNull())
            node.insert("node_id", sent);
        const Answer answer = post("api/nodes/", node);
        QCOMPARE(answer.status, 201);
        QCOMPARE(answer.json().value("node_id").toInt(), expected);
    }

    // An update changes the fields it names and leaves the rest: the city becomes "B" while the
    // name stays "Site". Unknown uids answer 404, for an update as for a second delete.
    void updateAndDeleteAddressExistingItems()
    {
        const QString uid = post("api/locations/", QJsonObject{{"name", "Site"}, {"city", "A"}}).json().value("uid").toString();
        QCOMPARE(put("api/locations/" + uid, QJsonObject{{"uid", uid}, {"city", "B"}}).status, 200);
        const QJsonObject stored = get("api/locations/" + uid).json();
        QCOMPARE(stored.value("city").toString(), QStringLiteral("B"));
        QCOMPARE(stored.value("name").toString(), QStringLiteral("Site"));
        QCOMPARE(put("api/locations/missing", QJsonObject{{"city", "C"}}).status, 404);
        // Addresses an item that exists, so the 400 is due to the unreadable body and not to the
        // path.
        QCOMPARE(send("PUT", "api/locations/" + uid, projectHeaders(), "not json").status, 400);
        QCOMPARE(send("DELETE", "api/locations/" + uid, projectHeaders()).status, 200);
        QCOMPARE(send("DELETE", "api/locations/" + uid, projectHeaders()).status, 404);
        QCOMPARE(get("api/locations/").json().value("locations").toArray().size(), 0);
    }

    // The picture goes up as base64 text inside the JSON and comes back as raw bytes at a URL of
    // its own. Deleting the plan takes the picture away too.
    void floorPlanImagesAreServedAtTheirUrl()
    {
        const QByteArray image = "\x89PNG\r\n\x1a\nnot really a picture";
        const Answer answer = post("api/floorplans/",
                                   QJsonObject{{"sublocation_uid", "area-1"},
                                               {"display_name", "Hall"},
                                               {"image", QJsonObject{{"original_filename", "hall.plan.PNG"},
                                                                     {"file", QString::fromLatin1(image.toBase64())}}}});
        QCOMPARE(answer.status, 201);
        const QString planUrl = answer.json().value("url").toString();
        const QString uid = answer.json().value("uid").toString();
        // The extension is the part after the last dot of the original name, in lower case:
        // "hall.plan.PNG" gives ".png".
        QCOMPARE(planUrl, QStringLiteral("/media/floorplans/%1.png").arg(uid));
        QVERIFY(!answer.json().contains("image"));
        // The answered URL starts with a slash and url() adds one, so the first character is cut
        // off.
        const Answer bytes = send("GET", planUrl.mid(1), projectHeaders());
        QCOMPARE(bytes.status, 200);
        QCOMPARE(bytes.body, image);

        QCOMPARE(send("DELETE", "api/floorplans/" + uid, projectHeaders()).status, 200);
        // Asked without credentials and still answered 404 rather than 401, so this path is not
        // subject to the token check.
        QCOMPARE(send("GET", planUrl.mid(1), {}).status, 404);
    }

    void itDiagramSwitch_data()
    {
        QTest::addColumn<bool>("supported");
        QTest::addColumn<int>("probeStatus");
        QTest::addColumn<int>("collectionStatus");
        QTest::newRow("kept") << true << 200 << 200;
        QTest::newRow("not kept") << false << 404 << 404;
    }

    // A server that keeps this collection answers a read of an unknown uid with 200 and an empty
    // object, while one that does not answers 404. One request with a fresh uid is thus enough to
    // tell them apart.
    void itDiagramSwitch()
    {
        QFETCH(bool, supported);
        QFETCH(int, probeStatus);
        QFETCH(int, collectionStatus);
        m_server->setItDiagramSupported(supported);
        const Answer probe = get("api/it_diagram_items/" + SimState::createUid());
        QCOMPARE(probe.status, probeStatus);
        if (supported)
            QCOMPARE(probe.json(), QJsonObject());
        QCOMPARE(get("api/it_diagram_items/").status, collectionStatus);
    }

    // --- associations --------------------------------------------------------------------

    void associationRules()
    {
        const QString a1 = addAnchor("A1");
        const QString a2 = addAnchor("A2");
        const QString t1 = m_server->addItem(m_account.projectUid, "trackable_objects", QJsonObject{{"name", "T1"}})
                               .value("uid").toString();

        QCOMPARE(post("api/anchor_assoc/", QJsonObject{{"win_uid", a1}, {"mac_address", "70b3d5fffe0a0001"}}).status, 201);
        // One open association per MAC, whatever its case and kind, and per owner.
        const Answer sameMac = post("api/anchor_assoc/", QJsonObject{{"win_uid", a2}, {"mac_address", "70B3D5FFFE0A0001"}});
        QCOMPARE(sameMac.status, 409);
        QVERIFY(!sameMac.json().value("error").toString().isEmpty());
        // The MAC is held by an anchor, so the conflict reaches across the two kinds of
        // association.
        QCOMPARE(post("api/track_assoc/", QJsonObject{{"obj_uid", t1}, {"mac_address", "70B3D5FFFE0A0001"}}).status, 409);
        // Here the MAC is new but the anchor already has one, which is the other half of the rule.
        QCOMPARE(post("api/anchor_assoc/", QJsonObject{{"win_uid", a1}, {"mac_address", "70B3D5FFFE0A0009"}}).status, 409);
        QCOMPARE(post("api/anchor_assoc/", QJsonObject{{"win_uid", "unknown"}, {"mac_address", "70B3D5FFFE0A0008"}}).status, 400);

        QJsonArray open = get("api/anchor_assoc/").json().value("associations").toArray();
        QCOMPARE(open.size(), 1);
        QCOMPARE(open.first().toObject().value("win_uid").toString(), a1);
        // MACs are compared without regard to case, yet stored as they were sent.
        QCOMPARE(open.first().toObject().value("mac_address").toString(), QStringLiteral("70b3d5fffe0a0001"));
        QVERIFY(!open.first().toObject().value("uid").toString().isEmpty());
        QCOMPARE(get("api/anchors/" + a1).json().value("mac_address").toString(), QStringLiteral("70b3d5fffe0a0001"));

        // Closing frees the MAC and drops the association from the list.
        QCOMPARE(put("api/anchor_assoc/close", QJsonObject{{"win_uid", a1}}).status, 200);
        // With nothing left open for this anchor, a second close has nothing to act on.
        QCOMPARE(put("api/anchor_assoc/close", QJsonObject{{"win_uid", a1}}).status, 404);
        QCOMPARE(get("api/anchor_assoc/").json().value("associations").toArray().size(), 0);
        // Works now because the close above released the MAC; the same request was refused with
        // 409 before.
        QCOMPARE(post("api/track_assoc/", QJsonObject{{"obj_uid", t1}, {"mac_address", "70B3D5FFFE0A0001"}}).status, 201);
        open = get("api/track_assoc/").json().value("associations").toArray();
        QCOMPARE(open.first().toObject().value("obj_uid").toString(), t1);

        // Deleting the owner closes its association.
        QCOMPARE(send("DELETE", "api/track_obj/" + t1, projectHeaders()).status, 200);
        QCOMPARE(get("api/track_assoc/").json().value("associations").toArray().size(), 0);
    }

    // Opening and closing an association are both announced on the "notify" channel with the
    // anchor's uid. While open, the message carries the node; after closing, the node is empty.
    void associationChangesAreAnnounced()
    {
        const QString a1 = addAnchor("A1");
        // Heartbeats use the same channel and would disturb the exact count of two messages below.
        m_server->nodes()->setHeartbeatIntervalMs(0);
        QList<QJsonObject> received;
        auto socket = openStream(QString(), &received);
        QVERIFY(socket);
        QVERIFY(subscribe(socket.get(), QJsonArray{"notify"}, received));

        post("api/anchor_assoc/", QJsonObject{{"win_uid", a1}, {"mac_address", "70B3D5FFFE0A0001"}});
        put("api/anchor_assoc/close", QJsonObject{{"win_uid", a1}});
        QTRY_COMPARE(notifications(received, "notify").size(), 2);
        const QJsonObject opened = dataOf(notifications(received, "notify").at(0));
        QCOMPARE(opened.value("action").toString(), QStringLiteral("updated"));
        QCOMPARE(opened.value("object").toString(), QStringLiteral("WIN_ANCHOR"));
        QCOMPARE(opened.value("plist").toObject().value("uid").toString(), a1);
        QCOMPARE(opened.value("plist").toObject().value("node").toObject().value("mac_address").toString(),
                 QStringLiteral("70B3D5FFFE0A0001"));
        const QJsonObject closed = dataOf(notifications(received, "notify").at(1));
        QCOMPARE(closed.value("plist").toObject().value("node").toObject(), QJsonObject());
    }

    // --- TDOA settings -------------------------------------------------------------------

    void settingsAreUpsertedPerProject()
    {
        const QString second = m_server->addProject(m_account.companyUid, "Second");
        QCOMPARE(get("api/tdoa/settings/").status, 404);

        const QJsonObject first{{"values", QJsonObject{{"lsb_version", 2}, {"sfd", 500}}},
                                {"project_uid", m_account.projectUid}};
        QCOMPARE(post("api/tdoa/settings/", first).status, 201);
        // The second post for this project: "sfd" goes from 500 to 250, and the answer is again
        // 201.
        QCOMPARE(post("api/tdoa/settings/", QJsonObject{{"values", QJsonObject{{"lsb_version", 2}, {"sfd", 250}}},
                                                        {"project_uid", m_account.projectUid}}).status, 201);
        QCOMPARE(send("POST", "api/tdoa/settings/", projectHeaders(second),
                      QJsonDocument(QJsonObject{{"values", QJsonObject{{"sfd", 1000}}}, {"project_uid", second}})
                          .toJson()).status, 201);
        // The body names no project, and the project header does not make up for it.
        QCOMPARE(post("api/tdoa/settings/", QJsonObject{{"values", QJsonObject{}}}).status, 400);

        const QJsonObject mine = get("api/tdoa/settings/").json().value("tdoa_settings").toObject();
        QCOMPARE(mine.value("values").toObject().value("sfd").toInt(), 250);
        QCOMPARE(send("GET", "api/tdoa/settings/", projectHeaders(second)).json()
                     .value("tdoa_settings").toObject().value("values").toObject().value("sfd").toInt(), 1000);

        // The update names the project in its path.
        QCOMPARE(put("api/tdoa/settings/" + m_account.projectUid,
                     QJsonObject{{"values", QJsonObject{{"lsb_version", 1}, {"sfd", 1000}}}}).status, 200);
        QCOMPARE(get("api/tdoa/settings/").json().value("tdoa_settings").toObject()
                     .value("values").toObject().value("lsb_version").toInt(), 1);
        const QString empty = m_server->addProject(m_account.companyUid, "Empty");
        // An update creates nothing: a project without settings answers 404 here, while a POST
        // would store them.
        QCOMPARE(put("api/tdoa/settings/" + empty, QJsonObject{{"values", QJsonObject{}}}).status, 404);
    }

    // --- request log and faults ----------------------------------------------------------

    void requestLogKeepsEveryRequestInOrder()
    {
        // Seeding and other requests before this point would shift the positions used below.
        m_server->clearRequestLog();
        get("api/locations/?x=1");
        post("api/zones/", QJsonObject{{"name", "Z"}});
        send("DELETE", "api/zones/none", projectHeaders());
        QCOMPARE(m_server->requestLines(),
                 (QStringList{"GET api/locations/?x=1", "POST api/zones/", "DELETE api/zones/none"}));
        const QList<SimRequest> log = m_server->requestLog();
        // The name is written in lower case while the client sent capitals, so headers are found
        // regardless of case.
        QCOMPARE(log.at(0).header("x-user-project"), m_account.projectUid.toUtf8());
        QCOMPARE(log.at(0).header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(log.at(1).json().object().value("name").toString(), QStringLiteral("Z"));
        QCOMPARE(log.at(2).status, 404);
        QCOMPARE(m_server->requests("POST", "api/zones/").size(), 1);
        // An empty verb matches any, and the star matches the rest of the path: the POST and the
        // DELETE both count.
        QCOMPARE(m_server->requests(QString(), "api/zones*").size(), 2);
    }

    // A server behind a path prefix has to use it in the addresses it hands out and serve nothing
    // outside it, while faults and log queries are still written without it.
    void pathPrefixIsKept()
    {
        // Given with a closing slash, which baseUrl() does not repeat, since url() adds its own.
        m_server->setPathPrefix("base/");
        QVERIFY(m_server->baseUrl().endsWith(QLatin1String("/base")));
        QCOMPARE(get("api/locations/").status, 200);
        QVERIFY(send("GET", "api/wshost", {}).json().value("wsHost").toString()
                    .endsWith(QLatin1String("/base/api/wsstream/")));
        // The log keeps the full path as it came, prefix included.
        QCOMPARE(m_server->requestLog().first().path, QStringLiteral("/base/api/locations/"));
        QCOMPARE(m_server->requestLines().first(), QStringLiteral("GET base/api/locations/"));
        // Routes of faults and log queries are written below the prefix.
        QCOMPARE(m_server->requests("GET", "api/locations/").size(), 1);
        m_server->addFault(SimFault::unauthorizedOnce("GET", "api/locations/"));
        QCOMPARE(get("api/locations/").status, 401);

        // Without the prefix nothing is served, the stream included.
        QNetworkRequest bare{QUrl(QStringLiteral("http://127.0.0.1:%1/api/wshost").arg(m_server->port()))};
        // Goes around send(), because url() would put the prefix in front.
        QNetworkReply *reply = m_nam.get(bare);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
        reply->deleteLater();
        QList<QJsonObject> received;
        QVERIFY(openStream("base/api/wsstream/", &received));
    }

    // Plays the kinds of fault one after another. Each is removed or used up before the next, so
    // that one cannot answer for another.
    void faultsPlayOnMatchingRequests()
    {
        m_server->addFault(SimFault::unauthorizedOnce("GET", "api/locations/"));
        // The fault applies to one request; the identical one after it is served normally.
        QCOMPARE(get("api/locations/").status, 401);
        QCOMPARE(get("api/locations/").status, 200);

        SimFault refused = SimFault::withStatus("POST", "api/zones/", 500);
        refused.body = R"({"error":"Database down"})";
        m_server->addFault(refused);
        const Answer failed = post("api/zones/", QJsonObject{{"name", "Z"}});
        QCOMPARE(failed.status, 500);
        QCOMPARE(failed.json().value("error").toString(), QStringLiteral("Database down"));
        // The refused insert left nothing behind, so a fault with a status replaces the handling
        // of the request.
        QCOMPARE(get("api/zones/").json().value("zones").toArray().size(), 0);
        m_server->clearFaults();

        m_server->addFault(SimFault::malformed("GET", "api/zones/"));
        const Answer broken = get("api/zones/");
        // The status says success while the body is no JSON, the case in which a client must not
        // rely on the status alone.
        QCOMPARE(broken.status, 200);
        QVERIFY(QJsonDocument::fromJson(broken.body).isNull());
        m_server->clearFaults();

        m_server->addFault(SimFault::delay("GET", "api/sublocations/", 300));
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(get("api/sublocations/").status, 200);
        // The limit lies 50 ms below the delay of 300 ms, which leaves room for coarse timers.
        QVERIFY(timer.elapsed() >= 250);
    }

    // The fault holds back the answer but not the work, so the client cannot tell whether its
    // insert took place.
    void unansweredRequestLeavesOtherConnectionsServed()
    {
        m_server->addFault(SimFault::silence("POST", "api/zones/"));
        // Takes the full default time of 5 s, since send() gives up only then.
        const Answer hung = post("api/zones/", QJsonObject{{"name", "Late"}});
        QVERIFY(!hung.finished);
        // It was still carried out, as a server that never answers may do.
        QCOMPARE(m_server->state().project(m_account.projectUid)->collections.value("zones").size(), 1);
        QCOMPARE(get("api/zones/").status, 200);
        // Status 0 in the log marks a request that was not answered. The post is the first entry
        // because the server is new in this test.
        QCOMPARE(m_server->requestLog().first().status, 0);
    }

    // Writes two requests at once on a raw socket, as a client may do without waiting for the
    // first answer. Both have to be answered in order and on the same connection, which stays
    // open.
    void keepAliveConnectionServesPipelinedRequests()
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_server->port());
        QTRY_COMPARE(socket.state(), QAbstractSocket::ConnectedState);
        const QByteArray head = "X-User-Email: " + m_account.email.toUtf8() + "\r\nX-User-Token: "
            + m_account.token.toUtf8() + "\r\nX-User-Project: " + m_account.projectUid.toUtf8() + "\r\n";
        const QByteArray body = R"({"name":"Z"})";
        // The length tells the server where the body of the second request ends, as nothing
        // follows it.
        socket.write("GET /api/zones/ HTTP/1.1\r\nHost: x\r\n" + head + "\r\n"
                     "POST /api/zones/ HTTP/1.1\r\nHost: x\r\nContent-Length: "
                     + QByteArray::number(body.size()) + "\r\n" + head + "\r\n" + body);
        QByteArray received;
        // The condition is evaluated again at each poll and appends what has come in since. Two
        // status lines and a closing brace mean that the second body has arrived as well.
        QTRY_VERIFY_WITH_TIMEOUT((received += socket.readAll()).count("HTTP/1.1 ") == 2
                                     && received.endsWith("}"), 5000);
        QVERIFY(received.startsWith("HTTP/1.1 200 OK\r\n"));
        QVERIFY(received.contains("HTTP/1.1 201 Created\r\n"));
        QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
    }

    // Each row gives the raw request and the start of the expected status line; the reason phrase
    // after the number is not checked.
    void malformedRequestsGetAClearAnswer_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("statusLine");
        QTest::newRow("bad length") << QByteArray("POST /api/zones/ HTTP/1.1\r\nContent-Length: ten\r\n\r\n")
                                    << QByteArray("HTTP/1.1 400");
        QTest::newRow("negative length") << QByteArray("POST /api/zones/ HTTP/1.1\r\nContent-Length: -5\r\n\r\n")
                                         << QByteArray("HTTP/1.1 400");
        QTest::newRow("chunked body") << QByteArray("POST /api/zones/ HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n")
                                      << QByteArray("HTTP/1.1 501");
        QTest::newRow("no version") << QByteArray("GET /api/wshost\r\n\r\n") << QByteArray("HTTP/1.1 400");
        // 70 * 1024 bytes of header and no blank line, so the server has to answer before the head
        // is complete.
        QTest::newRow("head too large") << QByteArray("GET /api/wshost HTTP/1.1\r\nX-Long: ")
                                               + QByteArray(70 * 1024, 'a')
                                        << QByteArray("HTTP/1.1 431");
        // The length is merely announced and no body follows, so the refusal has to come from the
        // number itself.
        QTest::newRow("body too large") << QByteArray("POST /api/zones/ HTTP/1.1\r\nContent-Length: 999999999999\r\n\r\n")
                                        << QByteArray("HTTP/1.1 413");
    }

    // Uses a raw socket, since QNetworkAccessManager would not send requests like these.
    void malformedRequestsGetAClearAnswer()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, statusLine);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_server->port());
        QTRY_COMPARE(socket.state(), QAbstractSocket::ConnectedState);
        socket.write(request);
        QByteArray received;
        // The blank line ends the answer's head, so the status line is complete by then.
        QTRY_VERIFY_WITH_TIMEOUT((received += socket.readAll()).contains("\r\n\r\n"), 5000);
        QVERIFY2(received.startsWith(statusLine), received.constData());
        QVERIFY(received.contains("\"error\""));
        // The server closes a connection it cannot read on, and goes on serving others.
        QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(send("GET", "api/wshost", {}).status, 200);
    }

    // The server listens without TLS here, and these bytes contain no line end. It has to close
    // the connection by itself within 3 s and not go on waiting for a request to be completed.
    void nonHttpInputIsDroppedAtOnce()
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_server->port());
        QTRY_COMPARE(socket.state(), QAbstractSocket::ConnectedState);
        socket.write(QByteArray::fromHex("16030100a5010000a10303"));  // a TLS client hello
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 3000);
    }

    // --- stream --------------------------------------------------------------------------

    void streamAnswersChannelsAndSubscriptions_data()
    {
        // Both paths have to behave alike, so the same test runs on each.
        QTest::addColumn<QString>("path");
        QTest::newRow("root") << QString();
        QTest::newRow("wsstream") << QStringLiteral("api/wsstream/");
    }

    // Follows a subscription from request to removal and uses notify(), which returns how many
    // clients a message reached, as the measure of who is subscribed.
    void streamAnswersChannelsAndSubscriptions()
    {
        QFETCH(QString, path);
        QList<QJsonObject> received;
        auto socket = openStream(path, &received);
        QVERIFY(socket);
        sendRpc(socket.get(), 13, "get", "channels");
        sendRpc(socket.get(), 14, "add", "subscriptions", QJsonArray{"param_p", "pos", "notify"});
        // Waits for the second answer and then reads the first, which relies on the server
        // answering in the order of the calls.
        QTRY_VERIFY(!findById(received, 14).isEmpty());
        QVERIFY(findById(received, 13).value("result").toArray().contains(QJsonValue("#pos")));
        // The channels come back sorted, not in the order in which they were sent.
        QCOMPARE(findById(received, 14).value("result").toArray(), (QJsonArray{"notify", "param_p", "pos"}));
        QCOMPARE(m_server->stream()->subscriptions(m_account.projectUid), (QStringList{"notify", "param_p", "pos"}));

        // Injected notifications reach subscribers of the project only.
        QCOMPARE(m_server->notify(m_account.projectUid, "pos", QJsonObject{{"mac", "M"}}), 1);
        // The channel "ota" was not asked for, so the message reaches nobody.
        QCOMPARE(m_server->notify(m_account.projectUid, "ota", QJsonObject{{"mac", "M"}}), 0);
        QCOMPARE(m_server->notify("another-project", "pos", QJsonObject{{"mac", "M"}}), 0);
        QTRY_COMPARE(notifications(received, "pos").size(), 1);

        sendRpc(socket.get(), 15, "delete", "subscriptions", QJsonArray{"pos"});
        QTRY_VERIFY(!findById(received, 15).isEmpty());
        // The same message that reached one client above reaches none after the removal.
        QCOMPARE(m_server->notify(m_account.projectUid, "pos", QJsonObject{{"mac", "M"}}), 0);
    }

    // The connection itself opens without credentials; the refusal comes as an error answer to the
    // call.
    void streamRefusesBadCredentials()
    {
        QList<QJsonObject> received;
        auto socket = openStream(QString(), &received);
        QVERIFY(socket);
        sendRpc(socket.get(), 20, "add", "subscriptions", QJsonArray{"pos"}, "wrong-token");
        QTRY_VERIFY(!findById(received, 20).isEmpty());
        QVERIFY(findById(received, 20).contains("error"));
        QVERIFY(!findById(received, 20).contains("result"));
        // Zero receivers show that the refused call did not subscribe the client after all.
        QCOMPARE(m_server->notify(m_account.projectUid, "pos", QJsonObject{{"mac", "M"}}), 0);
    }

    // Uses the demo project to check the two things a user sees live: tags that change place, and
    // anchors that answer questions about their parameters.
    void demoTagsMoveAndNodesAnswerParameters()
    {
        const QString demo = m_server->seedDemo();
        // Far shorter than a person would want, so that twenty positions come in quickly.
        m_server->nodes()->setPositionIntervalMs(50);
        const SimState::User *admin = m_server->state().user("admin@kelstane.example");
        QVERIFY(admin);
        // From here the helpers act as the demo's administrator in the demo project, no longer as
        // the seeded test account.
        m_account.email = admin->email;
        m_account.token = m_server->issueToken(admin->email);
        m_account.projectUid = demo;

        QList<QJsonObject> received;
        auto socket = openStream("api/wsstream/", &received);
        QVERIFY(socket);
        QVERIFY(subscribe(socket.get(), QJsonArray{"pos", "param_p"}, received));
        QTRY_VERIFY(notifications(received, "pos").size() >= 20);
        QSet<QString> macs;
        QHash<QString, QSet<qint64>> xs;
        for (const QJsonObject &m : notifications(received, "pos")) {
            const QJsonObject data = dataOf(m);
            macs.insert(data.value("mac").toString());
            // Packs both coordinates into one number, so a set can count distinct places: x 12000
            // and y 3500 give 1200003500. Places stay distinct while y lies between 0 and 99999.
            xs[data.value("mac").toString()].insert(qint64(data.value("x").toInt()) * 100000 + data.value("y").toInt());
            QVERIFY(!data.value("sl_id").toString().isEmpty());
        }
        QCOMPARE(macs.size(), 10);
        QVERIFY(xs.value(*macs.begin()).size() > 1);  // it moves

        const QString anchorMac = m_server->state().project(demo)->anchorAssociations.first().macAddress;
        // A null asks for a parameter and any other value writes it. Three reads and one write go
        // out together and come back in a single message.
        const Answer queued = post("api/win_message_que/create.json/",
                                   QJsonObject{{"message", QJsonObject{{"mac", anchorMac},
                                                                        {"plist", QJsonObject{{"fw_str", QJsonValue::Null},
                                                                                              {"txp", QJsonValue::Null},
                                                                                              {"txc", QJsonValue::Null},
                                                                                              {"sync_slot", 7}}}}}});
        QCOMPARE(queued.status, 201);
        QTRY_COMPARE(notifications(received, "param_p").size(), 1);
        const QJsonObject data = dataOf(notifications(received, "param_p").first());
        QCOMPARE(data.value("mac").toString(), anchorMac);
        QCOMPARE(data.value("plist").toObject().value("fw_str").toString(), QStringLiteral("5.7.2"));
        // The radio settings every node has, as the parameter schema writes them.
        QCOMPARE(data.value("plist").toObject().value("txp").toString().size(), 8);
        QCOMPARE(data.value("plist").toObject().value("txc").toInt(), 2);
        QCOMPARE(data.value("plist").toObject().value("sync_slot").toInt(), 7);
        // A written parameter is what the node reports from then on.
        const QJsonObject stored = get("api/hw_params.json?mac=" + anchorMac + "&fields=sync_slot").json();
        QCOMPARE(stored.value("node_parameters").toArray().first().toObject().value("sync_slot").toObject()
                     .value("value").toInt(), 7);

    }

    // The reset frame reads as 080E, sequence 05, length 0006, command 0001, payload 0002FFFF. The
    // length counts command and payload, 2 + 4 bytes, and leaves out the MAC behind them.
    void resetNodeAnnouncesItself_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("announced");
        // Frames as the client builds them: "080E", sequence, length, command, payload, MAC.
        QTest::newRow("reset") << "080E05000600010002FFFF%1" << 201 << true;
        // Command 8000 without payload, hence length 0002. It is accepted but is no reset, so no
        // announcement may follow.
        QTest::newRow("range report request") << "080EFF00028000%1" << 201 << false;
        // The server takes the frame though it knows no such node: the status concerns the form of
        // the message, not its effect.
        QTest::newRow("reset of an unknown node") << "080E05000600010002FFFF0011223344556677" << 201 << false;
        QTest::newRow("not hex") << "080E0500060001ZZ02FFFF%1" << 400 << false;
        // Ends after the length, before any command.
        QTest::newRow("too short") << "080E050006" << 400 << false;
    }

    // A reset shows itself by an "NA" message from the node. The rows also cover frames that are
    // accepted without such a message and frames that are refused.
    void resetNodeAnnouncesItself()
    {
        QFETCH(QString, frame);
        QFETCH(int, status);
        QFETCH(bool, announced);
        const QString mac = QStringLiteral("0011223344AA5566");
        m_server->addItem(m_account.projectUid, "nodes",
                          QJsonObject{{"mac_address", mac}, {"node_type", "WIN"}, {"node_id", 7}});
        // Keeps heartbeats off the "notify" channel this test listens to.
        m_server->nodes()->setHeartbeatIntervalMs(0);
        QList<QJsonObject> received;
        auto socket = openStream(QString(), &received);
        QVERIFY(socket);
        QVERIFY(subscribe(socket.get(), QJsonArray{"notify"}, received));

        // Puts in the known node's MAC; rows that carry their own MAC or break off early have no
        // marker.
        if (frame.contains(QLatin1String("%1")))
            frame = frame.arg(mac);
        QCOMPARE(post("api/win_message_que/create.json/", QJsonObject{{"message", frame}}).status, status);
        // Counts just the "NA" messages, since the range report request is answered on the same
        // channel with another action.
        const auto announcements = [&received]() {
            QList<QJsonObject> out;
            for (const QJsonObject &message : notifications(received, "notify")) {
                if (dataOf(message).value("action").toString() == QLatin1String("NA"))
                    out.append(message);
            }
            return out;
        };
        if (announced) {
            QTRY_COMPARE(announcements().size(), 1);
            const QJsonObject data = dataOf(announcements().first());
            QCOMPARE(data.value("mac").toString(), mac);
            // The stamp counts seconds since 1970, and 1.6e9 lies in September 2020, so a zero or
            // a time since start would fail.
            QVERIFY(data.value("ts").toDouble() > 1.6e9);
        } else {
            // That a message does not come cannot be polled for, so the test gives it 600 ms to
            // appear.
            QTest::qWait(600);
            QCOMPARE(announcements().size(), 0);
        }
    }

    void rangeReportRequestReportsDistancesToNeighbours()
    {
        // Node MACs of twelve digits: the frame carries them with "FFFE" in the middle.
        const QString first = addAnchorWithNode("A1", "0011223344AA", 0x12ab, 1000, 2000, 3000);
        const QString second = addAnchorWithNode("A2", "0011223344BB", 0x34cd, 4000, 6000, 3000);
        // Stands at the same x and y as A1 but 12 m higher, so its distance shows whether z is
        // taken into account.
        addAnchorWithNode("A3", "0011223344CC", 0x56ef, 1000, 2000, 15000);
        SimState::Project *project = m_server->state().project(m_account.projectUid);
        // The neighbour list decides what is measured and in which order. The third entry belongs
        // to no anchor and so has no place.
        project->neighbors.insert(first, QJsonArray{QJsonObject{{"mac", "0011223344BB"}, {"node_id", 0x34cd}},
                                                    QJsonObject{{"mac", "0011223344CC"}, {"node_id", 0x56ef}},
                                                    QJsonObject{{"mac", "001122334499"}, {"node_id", 9}}});
        Q_UNUSED(second)
        m_server->nodes()->setHeartbeatIntervalMs(0);
        QList<QJsonObject> received;
        auto socket = openStream(QString(), &received);
        QVERIFY(socket);
        QVERIFY(subscribe(socket.get(), QJsonArray{"notify"}, received));

        // Taken in whole seconds before the request, as the lower bound for the report's time.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        // The frame carries 0011223344AA as 001122FFFE3344AA; the report names the node by its
        // twelve digits again.
        QCOMPARE(post("api/win_message_que/create.json/", QJsonObject{{"message", "080E0100028000001122FFFE3344AA"}})
                     .status,
                 201);
        QTRY_COMPARE(notifications(received, "notify").size(), 1);
        const QJsonObject data = dataOf(notifications(received, "notify").first());
        QCOMPARE(data.value("action").toString(), QStringLiteral("RNG_RPT"));
        QCOMPARE(data.value("mac").toString(), QStringLiteral("0011223344AA"));
        const double ts = data.value("ts").toDouble();
        QVERIFY(ts >= before && ts <= QDateTime::currentSecsSinceEpoch());
        // Converting to an integer and back changes nothing, so the time has no fraction.
        QCOMPARE(ts, double(qint64(ts)));
        const QJsonArray ranges = data.value("rnglist").toArray();
        QCOMPARE(ranges.size(), 3);
        // 3 m by 4 m apart, 12 m above, and a neighbour no anchor holds.
        QCOMPARE(ranges.at(0).toObject().value("dst").toString(), QStringLiteral("34CD"));
        // The square root of 3000² + 4000² is 5000, in millimetres. The neighbour is named by its
        // node id in four upper-case hex digits.
        QCOMPARE(ranges.at(0).toObject().value("range").toInt(), 5000);
        QCOMPARE(ranges.at(1).toObject().value("dst").toString(), QStringLiteral("56EF"));
        // From z 3000 to z 15000.
        QCOMPARE(ranges.at(1).toObject().value("range").toInt(), 12000);
        QCOMPARE(ranges.at(2).toObject().value("dst").toString(), QStringLiteral("0009"));
        // A neighbour without a place is still listed, with range 0. Its id 9 is padded to "0009".
        QCOMPARE(ranges.at(2).toObject().value("range").toInt(), 0);
        for (const QJsonValue &range : ranges) {
            const int delta = range.toObject().value("delta").toInt();
            QVERIFY(delta > 0 && delta < 50);
        }

        // A node on no anchor has nothing to measure, and says so.
        m_server->addItem(m_account.projectUid, "nodes",
                          QJsonObject{{"mac_address", "0011223344DD5566"}, {"node_type", "WIN"}});
        post("api/win_message_que/create.json/", QJsonObject{{"message", "080E02000280000011223344DD5566"}});
        QTRY_COMPARE(notifications(received, "notify").size(), 2);
        QCOMPARE(dataOf(notifications(received, "notify").at(1)).value("rnglist").toArray(), QJsonArray());
    }

    // Silence concerns answers alone: the node still takes writes and counts as responsive. A
    // second node gets the same messages and proves that they are answered at all.
    void silentNodeTakesMessagesWithoutAnswering()
    {
        addAnchorWithNode("A1", "0011223344AA", 1, 0, 0, 0);
        addAnchorWithNode("A2", "0011223344BB", 2, 0, 0, 0);
        m_server->nodes()->setHeartbeatIntervalMs(0);
        // Set in lower case and queried in upper case, so the node is found whatever the case of
        // its MAC.
        m_server->nodes()->setNodeSilent(m_account.projectUid, "0011223344aa", true);
        QVERIFY(m_server->nodes()->isNodeSilent(m_account.projectUid, "0011223344AA"));
        QList<QJsonObject> received;
        auto socket = openStream(QString(), &received);
        QVERIFY(socket);
        QVERIFY(subscribe(socket.get(), QJsonArray{"notify", "param_p"}, received));

        // Sends each node both kinds of message, a parameter list and a range report request,
        // because the two are answered on different channels.
        for (const QString mac : {"0011223344AA", "0011223344BB"}) {
            post("api/win_message_que/create.json/",
                 QJsonObject{{"message", QJsonObject{{"mac", mac}, {"plist", QJsonObject{{"fw_str", QJsonValue::Null},
                                                                                        {"sync_slot", 4}}}}}});
            post("api/win_message_que/create.json/",
                 QJsonObject{{"message", QStringLiteral("080E0100028000") + mac.left(6) + "FFFE" + mac.mid(6)}});
        }
        // Only the other node answers, both ways.
        QTRY_COMPARE(notifications(received, "param_p").size() + notifications(received, "notify").size(), 2);
        // Both answers of the other node are in by now. The extra 200 ms give a late answer of the
        // silent one time to show up before the exact counts.
        QTest::qWait(200);
        QCOMPARE(notifications(received, "param_p").size(), 1);
        QCOMPARE(dataOf(notifications(received, "param_p").first()).value("mac").toString(),
                 QStringLiteral("0011223344BB"));
        QCOMPARE(notifications(received, "notify").size(), 1);
        QCOMPARE(dataOf(notifications(received, "notify").first()).value("mac").toString(),
                 QStringLiteral("0011223344BB"));
        // The silent node took its write and was heard.
        const QJsonObject stored = get("api/hw_params.json?mac=0011223344AA&fields=sync_slot").json();
        const QJsonObject entry = stored.value("node_parameters").toArray().first().toObject();
        QCOMPARE(entry.value("sync_slot").toObject().value("value").toInt(), 4);
        QVERIFY(m_server->nodes()->isResponsive(m_account.projectUid, "0011223344AA"));

        // With the silence lifted, the same question is answered, and the count of parameter
        // messages goes from 1 to 2.
        m_server->nodes()->setNodeSilent(m_account.projectUid, "0011223344AA", false);
        post("api/win_message_que/create.json/",
             QJsonObject{{"message", QJsonObject{{"mac", "0011223344AA"}, {"plist", QJsonObject{{"fw_str", QJsonValue::Null}}}}}});
        QTRY_COMPARE(notifications(received, "param_p").size(), 2);
    }

    void storedRangeRecordsInOrderBySource_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("every record") << QString() << QStringList{"a1", "b", "a2"};
        QTest::newRow("one source, any case, both records") << "?source=0011223344aa" << QStringList{"a1", "a2"};
        // The sources are asked in the reverse order of the records, yet the answer keeps the
        // order in which they are stored.
        QTest::newRow("two sources") << "?source=0011223344BB&source=0011223344AA" << QStringList{"a1", "b", "a2"};
        QTest::newRow("unknown source") << "?source=FFFFFFFFFFFF" << QStringList{};
    }

    // Writes three records straight into the project, two of them from one source, and identifies
    // them in the answer by their "ts" texts.
    void storedRangeRecordsInOrderBySource()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        SimState::Project *project = m_server->state().project(m_account.projectUid);
        project->rangeMeasurements = {QJsonObject{{"source", "0011223344AA"}, {"ts", "a1"}},
                                      QJsonObject{{"source", "0011223344BB"}, {"ts", "b"}},
                                      QJsonObject{{"source", "0011223344AA"}, {"ts", "a2"}}};
        const Answer answer = get("api/range_measurement" + query);
        QCOMPARE(answer.status, 200);
        QStringList stamps;
        for (const QJsonValue &record : answer.json().value("range_measurement").toArray())
            stamps.append(record.toObject().value("ts").toString());
        QCOMPARE(stamps, expected);
    }

    void anchorsKeepTheScheduleWrittenToThem_data()
    {
        // A schedule is written as a list of elements and cleared by one object whose form depends
        // on the version: every field set to null, or no fields at all.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QJsonObject>("element");
        QTest::addColumn<QJsonObject>("cleared");
        QTest::newRow("version 1")
            << "tdoa_schd"
            << QJsonObject{{"dir", "S"}, {"addr", "34CD"}, {"sl", 5}, {"b", 1}, {"d", QJsonArray{2}}, {"m", 1.5}}
            << QJsonObject{{"dir", QJsonValue::Null}, {"addr", QJsonValue::Null}, {"sl", QJsonValue::Null},
                           {"b", QJsonValue::Null},   {"d", QJsonValue::Null},    {"m", QJsonValue::Null}};
        QTest::newRow("later versions")
            << "tdoa_schedule"
            << QJsonObject{{"slot", 5}, {"dim", 2}, {"et", 1},  {"sect", 1},    {"margin", 1500},
                           {"addr", "34CD"}, {"x", 1000}, {"y", 2000}, {"z", 3000}}
            << QJsonObject{};
    }

    // Takes a node through reading, writing, reading again and clearing, and checks its answer
    // after each step.
    void anchorsKeepTheScheduleWrittenToThem()
    {
        QFETCH(QString, name);
        QFETCH(QJsonObject, element);
        QFETCH(QJsonObject, cleared);
        const QString mac = QStringLiteral("0011223312AB");
        m_server->addItem(m_account.projectUid, "nodes", QJsonObject{{"mac_address", mac}, {"node_type", "WIN"}});
        QList<QJsonObject> received;
        auto socket = openStream(QString(), &received);
        QVERIFY(socket);
        QVERIFY(subscribe(socket.get(), QJsonArray{"param_p"}, received));

        // What the node answers on the stream to each message, in turn.
        const QList<QJsonValue> messages{QJsonValue::Null, QJsonArray{element}, QJsonValue::Null, cleared};
        // Pairs with the messages by index: nothing stored gives [], the write is echoed, the next
        // read still gives it, and the clearing object leaves [].
        const QList<QJsonArray> answers{QJsonArray{}, QJsonArray{element}, QJsonArray{element}, QJsonArray{}};
        for (int i = 0; i < messages.size(); ++i) {
            const QJsonObject message{{"mac", mac}, {"plist", QJsonObject{{name, messages.at(i)}}}};
            QCOMPARE(post("api/win_message_que/create.json/", QJsonObject{{"message", message}}).status, 201);
            // Waits for this step's answer before the next message goes out, so index i belongs to
            // message i.
            QTRY_COMPARE(notifications(received, "param_p").size(), i + 1);
            const QJsonObject plist = dataOf(notifications(received, "param_p").at(i)).value("plist").toObject();
            QVERIFY2(plist == (QJsonObject{{name, answers.at(i)}}),
                     QJsonDocument(plist).toJson(QJsonDocument::Compact).constData());
        }
    }

    // The hook sees each written parameter and decides what the node keeps: an undefined result
    // drops the write, another value replaces it. It serves to play nodes that ignore or alter a
    // setting.
    void writeHookDropsOrChangesWhatANodeKeeps()
    {
        const QString ignoring = QStringLiteral("0011223300A1");
        const QString stubborn = QStringLiteral("0011223300A2");
        for (const QString &mac : {ignoring, stubborn})
            m_server->addItem(m_account.projectUid, "nodes", QJsonObject{{"mac_address", mac}, {"node_type", "WIN"}});
        const QJsonObject kept{{"addr", "00A2"}, {"sfd", 500}};
        QStringList seen;
        m_server->nodes()->setWriteHook([&](const QString &mac, const QString &name, const QJsonValue &value) {
            seen << mac + QLatin1Char(' ') + name;
            // Other parameters pass unchanged, so the ignoring node still answers its "sync_slot"
            // and the test has a message to wait for.
            if (name != QLatin1String("sf"))
                return value;
            return mac == ignoring ? QJsonValue(QJsonValue::Undefined) : QJsonValue(kept);
        });
        QList<QJsonObject> received;
        auto socket = openStream(QString(), &received);
        QVERIFY(socket);
        QVERIFY(subscribe(socket.get(), QJsonArray{"param_p"}, received));

        const QJsonObject stop{{"addr", "00A1"}, {"sfd", 0}};
        auto write = [this](const QString &mac, const QJsonObject &plist) {
            post("api/win_message_que/create.json/", QJsonObject{{"message", QJsonObject{{"mac", mac}, {"plist", plist}}}});
        };
        // Both parameters go out in one message. The hook is called for "sf" first, as JSON
        // objects keep their keys sorted, and the expected call list relies on that.
        write(ignoring, QJsonObject{{"sf", stop}, {"sync_slot", QJsonObject{{"addr", "FFFF"}, {"slot", 4}}}});
        write(stubborn, QJsonObject{{"sf", stop}});
        QTRY_COMPARE(notifications(received, "param_p").size(), 2);
        QCOMPARE(seen, (QStringList{ignoring + " sf", ignoring + " sync_slot", stubborn + " sf"}));
        // The dropped write is neither answered nor stored; the changed one is both.
        QHash<QString, QJsonObject> answered;
        for (const QJsonObject &message : notifications(received, "param_p"))
            answered.insert(dataOf(message).value("mac").toString(), dataOf(message).value("plist").toObject());
        QCOMPARE(answered.value(ignoring).keys(), QStringList{"sync_slot"});
        QCOMPARE(answered.value(stubborn), (QJsonObject{{"sf", kept}}));
        const QJsonArray stored =
            get("api/hw_params.json?mac=" + ignoring + "&mac=" + stubborn + "&fields=sf").json().value("node_parameters").toArray();
        // The stored value is whatever the node had before; it is enough that the dropped one did
        // not replace it.
        QVERIFY(stored.at(0).toObject().value("sf").toObject().value("value") != QJsonValue(stop));
        QCOMPARE(stored.at(1).toObject().value("sf").toObject().value("value"), QJsonValue(kept));

        // An empty function removes the hook, and the write dropped before is now taken and
        // answered.
        m_server->nodes()->setWriteHook({});
        write(ignoring, QJsonObject{{"sf", stop}});
        QTRY_COMPARE(notifications(received, "param_p").size(), 3);
        QCOMPARE(dataOf(notifications(received, "param_p").last()).value("plist").toObject(), (QJsonObject{{"sf", stop}}));
    }

    // A plain read of saved parameters answers over HTTP alone. With "force_update" the nodes
    // report the same values on the stream as well, one message per node.
    void forcedSavedReadReportsOnTheStream()
    {
        const QStringList macs{QStringLiteral("0011223300B1"), QStringLiteral("0011223300B2")};
        for (const QString &mac : macs) {
            m_server->addItem(m_account.projectUid, "nodes",
                              QJsonObject{{"mac_address", mac}, {"node_type", "WIN"}, {"node_id", 0xB1}});
        }
        QList<QJsonObject> received;
        auto socket = openStream(QString(), &received);
        QVERIFY(socket);
        QVERIFY(subscribe(socket.get(), QJsonArray{"param_p"}, received));

        const QString query = "api/hw_params.json?mac=" + macs.at(0) + "&mac=" + macs.at(1) + "&fields=sf&fields=nwk_cfg";
        QCOMPARE(get(query).status, 200);
        // Gives a wrongly sent message 200 ms to arrive before the count of zero is taken.
        QTest::qWait(200);
        QCOMPARE(notifications(received, "param_p").size(), 0);

        const QJsonArray answer = get(query + "&force_update").json().value("node_parameters").toArray();
        QTRY_COMPARE(notifications(received, "param_p").size(), 2);
        // The reports follow the order of the MACs in the query, as do the entries of the HTTP
        // answer, so both are compared by index.
        for (int i = 0; i < 2; ++i) {
            const QJsonObject data = dataOf(notifications(received, "param_p").at(i));
            const QJsonObject entry = answer.at(i).toObject();
            QCOMPARE(data.value("mac").toString(), macs.at(i));
            QCOMPARE(data.value("plist").toObject(),
                     (QJsonObject{{"sf", entry.value("sf").toObject().value("value")},
                                  {"nwk_cfg", entry.value("nwk_cfg").toObject().value("value")}}));
        }
    }

    // Covers what nodes send unasked: heartbeats with parent and charging state, and the event for
    // a node created while a client listens.
    void nodesSendHeartbeatsAndCreatedEvents()
    {
        m_server->addItem(m_account.projectUid, "nodes",
                          QJsonObject{{"mac_address", "70B3D5FFFE0A0001"}, {"node_type", "WIN"},
                                      {"parent_mac_address", "70B3D5FFFE0A0009"}, {"charging", true}});
        QList<QJsonObject> received;
        auto socket = openStream(QString(), &received);
        QVERIFY(socket);
        QVERIFY(subscribe(socket.get(), QJsonArray{"notify"}, received));
        // Switched on after the subscription is confirmed, so the client is listening when the
        // first heartbeat comes.
        m_server->nodes()->setHeartbeatIntervalMs(100);
        QTRY_VERIFY(!notifications(received, "notify").isEmpty());
        const QJsonObject heartbeat = dataOf(notifications(received, "notify").first());
        QCOMPARE(heartbeat.value("action").toString(), QStringLiteral("HB"));
        QCOMPARE(heartbeat.value("plist").toObject(),
                 (QJsonObject{{"parent", "70B3D5FFFE0A0009"}, {"charging", true}}));
        // A heartbeat also stamps the node on the server, where it can be read without the stream.
        QCOMPARE(get("api/nodes/").json().value("nodes").toArray().first().toObject().value("last_heard").isString(),
                 true);

        m_server->nodes()->setHeartbeatIntervalMs(0);
        received.clear();
        const QJsonObject created = m_server->nodes()->createNode(
            m_account.projectUid, QJsonObject{{"mac_address", "70B3D5FFFE0B0001"}, {"node_type", "TO"}});
        // A heartbeat sent before the interval was switched off may still be on its way.
        const auto events = [&received] {
            QList<QJsonObject> found;
            for (const QJsonObject &message : notifications(received, "notify")) {
                if (dataOf(message).value("action").toString() != QLatin1String("HB"))
                    found << dataOf(message);
            }
            return found;
        };
        QTRY_COMPARE(events().size(), 1);
        const QJsonObject event = events().first();
        QCOMPARE(event.value("action").toString(), QStringLiteral("created"));
        QCOMPARE(event.value("object").toString(), QStringLiteral("NODE"));
        QCOMPARE(event.value("plist").toObject().value("uid"), created.value("uid"));
        QCOMPARE(get("api/nodes/" + created.value("uid").toString()).json().value("mac_address").toString(),
                 QStringLiteral("70B3D5FFFE0B0001"));
        // The server keeps one node per MAC.
        QCOMPARE(post("api/nodes/", QJsonObject{{"mac_address", "70b3d5fffe0b0001"}}).status, 409);
    }

    // The normal server goes first and shows that ping and call are answered, so the absence of
    // both in the second round means something.
    void silentStreamNeverAnswersPings()
    {
        for (const bool silent : {false, true}) {
            m_server->setStreamSilent(silent);
            QList<QJsonObject> received;
            auto socket = openStream(QString(), &received);
            QVERIFY(socket);
            QSignalSpy pong(socket.get(), &QWebSocket::pong);
            socket->ping("TEST");
            sendRpc(socket.get(), 13, "get", "channels");
            if (silent) {
                // A full second without a pong, against the 3 s the normal case allows.
                QVERIFY(!pong.wait(1000));
                QVERIFY(received.isEmpty());
                // The connection stays up, so a client can notice the silence only through its
                // missing answers.
                QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
            } else {
                QVERIFY(pong.wait(3000));
                // The signal's second argument is the payload, which has to be the text sent with
                // the ping.
                QCOMPARE(pong.first().at(1).toByteArray(), QByteArray("TEST"));
            }
        }
    }

    // Repeats the basic steps with TLS: the server has to hand out https and wss addresses and
    // serve both with the same certificate.
    void tlsServesRestAndStream()
    {
        QString error;
        const QSslConfiguration tls = SimTls::selfSigned(&error);
        // Where no certificate can be made, the test is skipped with the reason instead of
        // failing.
        if (tls.localCertificate().isNull())
            QSKIP(qPrintable(error));
        // Replaces the plain server from init(). The configuration is set before listen(), and the
        // account is seeded again because the new server knows nobody.
        m_server = std::make_unique<SimServer>();
        m_server->setTlsConfiguration(tls);
        QVERIFY(m_server->listen());
        m_account = m_server->seedTestAccount();
        QVERIFY(m_server->baseUrl().startsWith(QLatin1String("https://")));

        // Peer verification off, as the client runs.
        connect(&m_nam, &QNetworkAccessManager::sslErrors, this,
                [](QNetworkReply *reply, const QList<QSslError> &) { reply->ignoreSslErrors(); });
        const Answer host = send("GET", "api/wshost", {});
        QCOMPARE(host.status, 200);
        QVERIFY(host.json().value("wsHost").toString().startsWith(QLatin1String("wss://127.0.0.1:")));
        QCOMPARE(get("api/locations/").status, 200);

        // Made by hand because openStream() builds a ws address and does not accept a self-signed
        // certificate.
        QWebSocket socket(QString(), QWebSocketProtocol::Version13);
        connect(&socket, QOverload<const QList<QSslError> &>::of(&QWebSocket::sslErrors), &socket,
                [&socket](const QList<QSslError> &) { socket.ignoreSslErrors(); });
        QList<QJsonObject> received;
        connect(&socket, &QWebSocket::textMessageReceived, this, [&received](const QString &text) {
            received.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        QSignalSpy connected(&socket, &QWebSocket::connected);
        // Opens exactly the address the server announced, as a client would.
        socket.open(QUrl(host.json().value("wsHost").toString()));
        QVERIFY(connected.wait(5000));
        sendRpc(&socket, 13, "get", "channels");
        QTRY_VERIFY(!findById(received, 13).isEmpty());
    }

    // --- persistence ---------------------------------------------------------------------

    void dataFileKeepsStateAcrossRestarts()
    {
        const QString path = TestEnvironment::makeTempDir("simdata") + "/sim.json";
        // The file does not exist yet, which is accepted; save() below writes it.
        QVERIFY(m_server->setDataFile(path));
        const QString uid = post("api/locations/", QJsonObject{{"name", "Kept"}}).json().value("uid").toString();
        const QVector<QJsonObject> ranges{QJsonObject{{"source", "0011223344AA"}, {"ts", "first"}},
                                          QJsonObject{{"source", "0011223344AA"}, {"ts", "second"}}};
        m_server->state().project(m_account.projectUid)->rangeMeasurements = ranges;
        QVERIFY(m_server->save());

        // Loads the file in setDataFile() and is not asked to listen, as its state is read
        // directly.
        SimServer restarted;
        QString error;
        QVERIFY2(restarted.setDataFile(path, &error), qPrintable(error));
        const SimState::Project *project = restarted.state().project(m_account.projectUid);
        QVERIFY(project);
        QCOMPARE(project->collections.value("locations").first().value("uid").toString(), uid);
        // Issued tokens are part of the saved state, so clients stay logged in across a restart.
        QVERIFY(restarted.state().tokens.contains(m_account.token));
        QCOMPARE(project->rangeMeasurements, ranges);

        // A file that kept one range record per source, by source, still loads.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonObject state = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        // Reading from a JSON array gives copies, so each changed project has to be put back with
        // replace(), and the array into the document afterwards.
        QJsonArray projects = state.value("projects").toArray();
        for (int i = 0; i < projects.size(); ++i) {
            QJsonObject item = projects.at(i).toObject();
            if (item.value("uid").toString() == m_account.projectUid)
                item.insert("range_measurements", QJsonObject{{"0011223344BB", QJsonObject{{"ts", "old"}}}});
            projects.replace(i, item);
        }
        state.insert("projects", projects);
        const QString oldPath = TestEnvironment::makeTempDir("simold") + "/sim.json";
        QFile oldFile(oldPath);
        QVERIFY(oldFile.open(QIODevice::WriteOnly));
        oldFile.write(QJsonDocument(state).toJson());
        oldFile.close();
        SimServer older;
        QVERIFY2(older.setDataFile(oldPath, &error), qPrintable(error));
        // The older form has the source as the key of the record. Loading turns it into a "source"
        // field, so both forms end up as the same list.
        QCOMPARE(older.state().project(m_account.projectUid)->rangeMeasurements,
                 (QVector<QJsonObject>{QJsonObject{{"source", "0011223344BB"}, {"ts", "old"}}}));

        // A file that is not ours is refused and left untouched.
        QFile broken(TestEnvironment::makeTempDir("simbroken") + "/sim.json");
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("{ not json");
        broken.close();
        SimServer refused;
        // The load has to fail with a message, and the bytes are read again afterwards to show
        // that the file was not overwritten.
        QVERIFY(!refused.setDataFile(broken.fileName(), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(broken.open(QIODevice::ReadOnly));
        QCOMPARE(broken.readAll(), QByteArray("{ not json"));
    }

    // The program a person runs ends every session on SIGUSR1 sent to the process id it prints
    // at its start, as its --help and README say: the token it gave is refused and cannot be
    // refreshed, and a new log-in is served.
    void programEndsEverySessionOnRequest()
    {
        // The program is expected in the "bin" directory beside the one the test runs from. If a
        // check fails along the way, the destructor of QProcess ends it.
        QProcess program;
        program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/morvande-simserver"),
                      {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--demo")});
        QVERIFY(program.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(program.canReadLine(), 60000);
        const QString announced = QString::fromLocal8Bit(program.readLine());
        // Port 0 was asked for, so this line is the one place to learn the address. The bracketed
        // part of the pattern captures it.
        const QRegularExpressionMatch base =
            QRegularExpression(QStringLiteral("^Simulated location server at (http://\\S+) ")).match(announced);
        QVERIFY2(base.hasMatch(), qPrintable(announced));
        QTRY_VERIFY_WITH_TIMEOUT(program.canReadLine(), 10000);
        const QString idLine = QString::fromLocal8Bit(program.readLine());
        const QRegularExpressionMatch id =
            QRegularExpression(QStringLiteral("^Process id (\\d+): kill -USR1 (\\d+) ends every session of this server$"))
                .match(idLine.trimmed());
        QVERIFY2(id.hasMatch(), qPrintable(idLine));
        // Compared with the id QProcess knows, so the signal sent later goes to the server itself
        // and not to some other process.
        QCOMPARE(id.captured(1).toLongLong(), program.processId());
        QCOMPARE(id.captured(2), id.captured(1));
        // Addresses the separate program, which url() would not do, as that points to m_server.
        const auto at = [&base](const QString &path) { return base.captured(1) + QLatin1Char('/') + path; };
        const QByteArray email = QByteArray(SimDemo::AdminEmail);
        // Called twice, before and after the sessions are ended, to show that just the tokens are
        // affected and not the account.
        const auto logIn = [&] {
            return sendTo(at(QStringLiteral("api/auth/log_in.json")), "POST", {},
                          QJsonDocument(QJsonObject{{"email", QString::fromUtf8(email)},
                                                    {"password", QString::fromUtf8(SimDemo::Password)}})
                              .toJson(QJsonDocument::Compact));
        };
        const Answer login = logIn();
        QCOMPARE(login.status, 200);
        const QByteArray token = login.json().value("data").toObject().value("token").toString().toUtf8();
        const Headers headers{{"X-User-Email", email}, {"X-User-Token", token}};
        QCOMPARE(sendTo(at(QStringLiteral("api/projects/")), "GET", headers).status, 200);

        // Uses the id from the printed line, the way a person would follow the instruction. A
        // result of 0 means that the signal was sent.
        QCOMPARE(::kill(pid_t(id.captured(1).toLongLong()), SIGUSR1), 0);
        QByteArray said;
        // The signal is handled at a time of the program's choosing, so its own message is waited
        // for before the token is tried. The output may come in pieces and is collected.
        QTRY_VERIFY_WITH_TIMEOUT((said += program.readAll()).contains("Every session ended"), 10000);

        QCOMPARE(sendTo(at(QStringLiteral("api/projects/")), "GET", headers).status, 401);
        const QByteArray refresh =
            QJsonDocument(QJsonObject{{"email", QString::fromUtf8(email)}, {"token", QString::fromUtf8(token)}})
                .toJson(QJsonDocument::Compact);
        // Unlike a token that ran out by time, which can be exchanged for a new one, a token ended
        // this way is refused for the refresh as well.
        QCOMPARE(sendTo(at(QStringLiteral("api/auth/refresh_token/")), "POST", {}, refresh).status, 401);
        QCOMPARE(logIn().status, 200);

        // Asks the program to stop with SIGTERM. A normal exit with code 0 shows that it shut down
        // by itself and was not simply killed by the signal.
        program.terminate();
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
};

MORVANDE_TEST_MAIN(TestSimServer)
#include "tst_simserver.moc"
