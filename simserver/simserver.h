#pragma once

#include "simserver/simaccount.h"
#include "simserver/simfault.h"
#include "simserver/simrequest.h"
#include "simserver/simstate.h"

#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>

class QTcpSocket;
class QTimer;
class SimNodes;
class SimOtaFleet;
class SimStream;
class SimTcpServer;

// A location server on one TCP port: the REST API over HTTP/1.1 (keep-alive, JSON and
// image bodies) and the JSON-RPC stream over WebSocket on "/" and "/api/wsstream/".
// Tests start it in-process on an ephemeral loopback port and read its request log;
// the morvande-simserver program runs it for people.
class SimServer : public QObject
{
    Q_OBJECT
public:
    explicit SimServer(QObject *parent = nullptr);
    ~SimServer() override;

    // Starts listening; port 0 picks a free one. Starts the node simulation too.
    bool listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    void close();
    bool isListening() const;
    quint16 port() const;
    QHostAddress address() const;
    QString errorString() const;
    // "http://127.0.0.1:<port>" (https when TLS is on), plus the path prefix, no
    // trailing slash.
    QString baseUrl() const;
    // The stream address answered by api/wshost: "ws://127.0.0.1:<port>/api/wsstream/".
    QString wsUrl() const;

    // TLS with the given certificate and key; set before listen().
    void setTlsConfiguration(const QSslConfiguration &configuration);
    bool isSecure() const;
    // A path the server lives under ("/base"): requests must start with it.
    void setPathPrefix(const QString &prefix);

    // --- request log ---------------------------------------------------------------
    QList<SimRequest> requestLog() const { return m_log; }
    // Requests whose method matches (empty: any) and whose api path ("api/anchors/",
    // below the path prefix) matches the route as SimFault matches it.
    QList<SimRequest> requests(const QString &method, const QString &route) const;
    // "GET api/locations/" lines, the query included, in arrival order; the path as sent,
    // with any path prefix.
    QStringList requestLines() const;
    void clearRequestLog() { m_log.clear(); }
    // Keeps only the newest requests (0: all, the default); a long-running server sets it.
    void setRequestLogLimit(int requests) { m_logLimit = requests; }

    // --- faults and switches ---------------------------------------------------------
    void addFault(const SimFault &fault) { m_faults.append(fault); }
    void clearFaults() { m_faults.clear(); }
    // Assign a fresh uid on every insert, whatever uid the client sent (default on).
    void setAssignFreshUids(bool on) { m_assignFreshUids = on; }
    bool assignFreshUids() const { return m_assignFreshUids; }
    // With the IT diagram off every api/it_diagram_items path answers 404.
    void setItDiagramSupported(bool on) { m_itDiagram = on; }
    bool itDiagramSupported() const { return m_itDiagram; }
    // Lifetime of new tokens in ms; 0 never expires (default one hour).
    void setTokenLifetimeMs(qint64 ms) { m_tokenLifetimeMs = ms; }
    // Makes every issued token expired (still known to the refresh endpoint).
    void expireAllTokens();
    // Ends every session, as a restart of a server that keeps its sessions in memory does:
    // the tokens it issued are forgotten (requests answer 401, the refresh refuses them) and
    // the stream connections drop; a stream client that comes back is answered -32001
    // "Unauthorized" until it logs in again. Accounts and projects stay.
    void endSessions();
    // New stream connections complete the handshake and then stay silent: no pong, no
    // answer, no notification. Connections made before are not affected.
    void setStreamSilent(bool on) { m_streamSilent = on; }

    // --- accounts and projects, for tests ---------------------------------------------
    SimState &state() { return m_state; }
    const SimState &state() const { return m_state; }
    SimNodes *nodes() const { return m_nodes; }
    // The nodes' firmware downloads over the air.
    SimOtaFleet *otaFleet() const { return m_otaFleet; }
    SimStream *stream() const { return m_stream; }
    QString addCompany(const QString &name);
    void addUser(const SimState::User &user);
    QString addProject(const QString &companyUid, const QString &name,
                       const QJsonObject &userParams = QJsonObject());
    // A valid token for a user, as a log-in would give it.
    QString issueToken(const QString &email, const QString &companyUid = QString());
    // Inserts an item into a project collection ("locations", "win_anchors", ...) as
    // stored by the server, with a new uid unless it has one; returns the stored item.
    QJsonObject addItem(const QString &projectUid, const QString &arrayKey, QJsonObject item);
    // Opens an association directly; false when the MAC or owner is already open.
    bool openAssociation(const QString &projectUid, bool anchor, const QString &ownerUid,
                         const QString &mac);
    // A company "Test company" with a company administrator (password "secret"), an
    // empty project and a token: what most tests need to send project requests.
    SimAccount seedTestAccount(const QString &email = QStringLiteral("tester@kelstane.example"));
    // Seeds the demo company, users and project; returns the project uid.
    QString seedDemo();

    // --- stream ---------------------------------------------------------------------
    int notify(const QString &projectUid, const QString &channel, const QJsonObject &data);
    int sendStreamMessage(const QJsonObject &message, const QString &projectUid = QString());
    int streamClientCount() const;

    // --- requests without a connection -------------------------------------------------
    // The first request in the bytes a connection has sent. Incomplete: more bytes are
    // needed. Refused: they are no request this server takes; the status and text of the
    // error it answers before closing the connection are given. Complete: the request with
    // its decoded path and query, the bytes it took and whether the connection closes after
    // its answer.
    enum class Parsed { Incomplete, Complete, Refused };
    static Parsed parseRequest(const QByteArray &buffer, SimRequest *request, int *consumed, int *refusalStatus,
                               QString *refusal, bool *closeAfter);
    // Carries out a parsed request as a connection would (faults aside, nothing logged) and
    // returns the status answered, with the body when asked.
    int answer(const SimRequest &request, QByteArray *body = nullptr);

    // --- persistence ----------------------------------------------------------------
    // Loads the file when it exists and saves every change to it from then on.
    bool setDataFile(const QString &path, QString *error = nullptr);
    bool save(QString *error = nullptr) const;

signals:
    void requestReceived(const SimRequest &request);
    void requestAnswered(const SimRequest &request);

private:
    struct Connection
    {
        QByteArray buffer;
        bool waiting = false;    // an answer is being held back (delay fault)
        bool hung = false;       // a request will never be answered: read nothing more
    };
    struct Reply
    {
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body;
    };
    struct Session
    {
        SimState::Token token;
        const SimState::User *user = nullptr;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    static void acknowledgeAtOnce(QTcpSocket *socket);
    void processBuffer(QTcpSocket *socket);
    void sendReply(QTcpSocket *socket, quint64 sequence, const Reply &reply, bool closeAfter);
    void markChanged();
    void appendToLog(const SimRequest &request);
    QString routePath(const SimRequest &request) const;

    Reply route(const SimRequest &request);
    Reply routeApi(const SimRequest &request, const QString &apiPath);
    Reply routeProject(const SimRequest &request, const QString &apiPath, SimState::Project &project,
                       const Session &session);
    Reply logIn(const SimRequest &request);
    Reply refreshToken(const SimRequest &request);
    Reply companies(const Session &session);
    Reply projects(const Session &session);
    Reply accessCompany(const Session &session, const QString &companyUid);
    Reply wsHost(const SimRequest &request);
    Reply collection(const SimRequest &request, SimState::Project &project,
                     const SimState::CollectionKind &kind, const QString &uid);
    Reply associations(const SimRequest &request, SimState::Project &project, bool anchors,
                       bool close);
    void notifyOwnerSummary(const SimState::Project &project, bool anchors, const QString &ownerUid,
                            const QString &mac);
    Reply tdoaSettings(const SimRequest &request, SimState::Project &project,
                       const QString &pathProject, const Session &session);
    Reply neighbors(const SimRequest &request, SimState::Project &project);
    Reply messageQueue(const SimRequest &request, SimState::Project &project);
    Reply hwParams(const SimRequest &request, SimState::Project &project);
    Reply rangeMeasurement(const SimRequest &request, SimState::Project &project);
    Reply media(const SimRequest &request);

    bool authenticate(const SimRequest &request, Session *session, Reply *failure);
    bool mayAccess(const Session &session, const SimState::Project &project) const;
    QJsonObject projectJson(const SimState::Project &project, const SimState::User *user) const;
    QJsonObject itemForRead(const SimState::Project &project, const QString &arrayKey,
                            const QJsonObject &item) const;
    QString storeFloorPlanImage(const QString &uid, const QJsonObject &image);
    bool streamAuthorized(const QString &email, const QString &token,
                          const QString &projectUid) const;

    static Reply json(int status, const QJsonObject &body);
    static Reply error(int status, const QString &text);

    SimTcpServer *m_tcp;
    SimStream *m_stream;
    SimNodes *m_nodes;
    SimOtaFleet *m_otaFleet;
    SimState m_state;
    QHash<QTcpSocket *, Connection> m_connections;
    QList<SimRequest> m_log;
    QList<SimFault> m_faults;
    int m_logLimit = 0;
    quint64 m_sequence = 0;
    QString m_prefix;
    QString m_dataFile;
    QTimer *m_saveTimer;
    bool m_assignFreshUids = true;
    bool m_itDiagram = true;
    bool m_streamSilent = false;
    qint64 m_tokenLifetimeMs = 3600 * 1000;
};
