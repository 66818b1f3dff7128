/*
 * Runs a small HTTP/1.x server that keeps accounts, projects and their items in one state in
 * memory and answers a JSON API from it. Bytes go from onReadyRead() into the connection's buffer;
 * processBuffer() cuts whole requests off it, logs them, applies an injected fault if one matches,
 * and has route() choose the handler whose Reply sendReply() writes. A WebSocket upgrade on a
 * stream path leaves this route early, its socket handed over unread to m_stream, which shares the
 * port. Handlers change m_state directly and then call markChanged(), which writes the state to
 * the data file after a short pause, if one is set. Project handlers run after authenticate() and
 * mayAccess(), and rely on both.
 */
#include "simserver/simserver.h"

#include "simserver/simdemo.h"
#include "simserver/simnodes.h"
#include "simserver/simotafleet.h"
#include "simserver/simstream.h"
#include "simserver/simtcpserver.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#ifdef Q_OS_UNIX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace {

// Longest request head (request line and headers) and body the server takes.
constexpr int kMaxHeadBytes = 64 * 1024;
// 256 MiB is 268 435 456, which fits an int together with the head. parseRequest() depends on this
// when it casts the body length to int, so a limit near 2 GiB would need other types there.
constexpr qint64 kMaxBodyBytes = 256 * 1024 * 1024;

// A status outside the list gets the word "Status", so that an injected fault with an unusual
// number still makes a well-formed status line.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Expects the suffix without its dot and ignores case. A suffix it does not know becomes plain
// binary, not an error.
QByteArray contentTypeForSuffix(const QString &suffix)
{
    const QString s = suffix.toLower();
    if (s == QLatin1String("png"))
        return "image/png";
    if (s == QLatin1String("jpg") || s == QLatin1String("jpeg"))
        return "image/jpeg";
    if (s == QLatin1String("svg"))
        return "image/svg+xml";
    if (s == QLatin1String("pdf"))
        return "application/pdf";
    if (s == QLatin1String("bmp"))
        return "image/bmp";
    if (s == QLatin1String("gif"))
        return "image/gif";
    return "application/octet-stream";
}

// Tests one byte: HTTP methods are written in capitals, while a TLS hello starts with byte 0x16.
// An empty buffer gives false, so callers with possibly empty data check for that first.
bool startsLikeHttp(const QByteArray &data)
{
    return !data.isEmpty() && data.at(0) >= 'A' && data.at(0) <= 'Z';
}

// The value of a head line "Name: value", empty when the head has none.
QByteArray headValue(const QByteArray &head, const QByteArray &name)
{
    // Splitting at "\n" leaves a "\r" at the end of each line, which trimmed() removes. The first
    // line with the name wins, and the name is compared without regard to case.
    for (const QByteArray &line : head.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

// The JSON key under which an association names its owner, in requests and in answers alike.
QString ownerKey(bool anchors)
{
    return anchors ? QStringLiteral("win_uid") : QStringLiteral("obj_uid");
}

} // namespace

// Creates the parts as children of the server and wires their signals. The nodes and the firmware
// fleet receive a pointer to m_state, so they work on the same data as the HTTP handlers.
SimServer::SimServer(QObject *parent)
    : QObject(parent)
    , m_tcp(new SimTcpServer(this))
    , m_stream(new SimStream(this))
    , m_nodes(new SimNodes(&m_state, m_stream, this))
    , m_otaFleet(new SimOtaFleet(&m_state, m_stream, m_nodes, this))
    , m_saveTimer(new QTimer(this))
{
    connect(m_tcp, &QTcpServer::newConnection, this, &SimServer::onNewConnection);
    // The stream keeps no accounts. It asks back here, so that stream clients are judged by the
    // same tokens and the same project rule as HTTP requests.
    m_stream->setAuthorizer([this](const QString &email, const QString &token,
                                   const QString &projectUid) {
        return streamAuthorized(email, token, projectUid);
    });
    // Single shot with 300 ms: markChanged() starts it again on each change, so a burst of changes
    // ends in one write.
    m_saveTimer->setSingleShot(true);
    m_saveTimer->setInterval(300);
    connect(m_saveTimer, &QTimer::timeout, this, [this]() { save(); });
    // Both simulated parts change stored node data on their own, without a request, so their
    // changes must lead to a save as well.
    connect(m_nodes, &SimNodes::stateChanged, this, &SimServer::markChanged);
    connect(m_otaFleet, &SimOtaFleet::stateChanged, this, &SimServer::markChanged);
}

// A save that still waits for its timer is carried out now, because the timer goes away with the
// server. It comes before close() so that the state is written as the last request left it.
SimServer::~SimServer()
{
    if (m_saveTimer->isActive())
        save();
    close();
}

// The nodes start after the port is bound, so a failed listen leaves no simulation running.
// errorString() then tells the reason.
bool SimServer::listen(const QHostAddress &address, quint16 port)
{
    if (!m_tcp->listen(address, port))
        return false;
    m_nodes->start();
    return true;
}

// Stops the simulation first, then accepting, then the stream clients, then the HTTP connections.
// Calling it again does little, since the connection table is empty by then; the destructor relies
// on that after an explicit close.
void SimServer::close()
{
    m_nodes->stop();
    m_tcp->close();
    m_stream->closeAll();
    // The sockets are copied out and the table is cleared before any is aborted, so that nothing
    // changes the table while it is being walked.
    const QList<QTcpSocket *> sockets = m_connections.keys();
    m_connections.clear();
    for (QTcpSocket *socket : sockets) {
        // abort() emits disconnected at once. Without this line the handler from onNewConnection()
        // would run in the middle of the loop.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

bool SimServer::isListening() const
{
    return m_tcp->isListening();
}

// The port actually bound. After listen() with port 0 this is the one the system chose.
quint16 SimServer::port() const
{
    return m_tcp->serverPort();
}

QHostAddress SimServer::address() const
{
    return m_tcp->serverAddress();
}

QString SimServer::errorString() const
{
    return m_tcp->errorString();
}

// Turns a listening address into one a client can connect to. A wildcard address, or none while
// not listening, becomes the loopback address, and IPv6 gets the brackets that a URL needs before
// ":port".
static QString hostText(const QHostAddress &address)
{
    if (address == QHostAddress::Any || address == QHostAddress::AnyIPv4
        || address == QHostAddress::AnyIPv6 || address.isNull())
        return QStringLiteral("127.0.0.1");
    if (address.protocol() == QAbstractSocket::IPv6Protocol)
        return QLatin1Char('[') + address.toString() + QLatin1Char(']');
    return address.toString();
}

QString SimServer::baseUrl() const
{
    return QStringLiteral("%1://%2:%3%4")
        .arg(isSecure() ? QStringLiteral("https") : QStringLiteral("http"), hostText(address()))
        .arg(port())
        .arg(m_prefix);
}

// The same address as baseUrl() with the stream's path, because HTTP and the stream share one
// port.
QString SimServer::wsUrl() const
{
    return QStringLiteral("%1://%2:%3%4/api/wsstream/")
        .arg(isSecure() ? QStringLiteral("wss") : QStringLiteral("ws"), hostText(address()))
        .arg(port())
        .arg(m_prefix);
}

void SimServer::setTlsConfiguration(const QSslConfiguration &configuration)
{
    m_tcp->setTlsConfiguration(configuration);
}

bool SimServer::isSecure() const
{
    return m_tcp->isSecure();
}

// Brings the prefix to one form, empty or "/name": "sim/" becomes "/sim", and "/" becomes empty.
// The routing code appends its own "/" and depends on there being none at the end.
void SimServer::setPathPrefix(const QString &prefix)
{
    QString p = prefix.trimmed();
    while (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    if (!p.isEmpty() && !p.startsWith(QLatin1Char('/')))
        p.prepend(QLatin1Char('/'));
    m_prefix = p;
}

// Borrows SimFault's matching, so a log query accepts the same method and route patterns as an
// injected fault. The result holds copies, which a later trim of the log does not touch.
QList<SimRequest> SimServer::requests(const QString &method, const QString &route) const
{
    SimFault matcher;
    matcher.method = method;
    matcher.route = route;
    QList<SimRequest> out;
    for (const SimRequest &request : m_log) {
        if (matcher.matches(request.method, routePath(request)))
            out.append(request);
    }
    return out;
}

// The api path below the path prefix, as fault routes are written: "api/anchors/".
QString SimServer::routePath(const SimRequest &request) const
{
    // The added "/" keeps the prefix "/sim" from matching "/simulator/x". The slash is cut as
    // well: "/sim/api/anchors/" becomes "api/anchors/".
    if (!m_prefix.isEmpty() && request.path.startsWith(m_prefix + QLatin1Char('/')))
        return request.path.mid(m_prefix.size() + 1);
    return request.apiPath();
}

// A limit of 0 or less keeps the whole log. Otherwise the oldest entries go, which shifts the
// indexes; that is why sendReply() finds its entry by sequence number.
void SimServer::appendToLog(const SimRequest &request)
{
    m_log.append(request);
    if (m_logLimit > 0 && m_log.size() > m_logLimit)
        m_log.erase(m_log.begin(), m_log.begin() + (m_log.size() - m_logLimit));
}

// Gives lines such as "GET api/nodes?node_type=WIN" in arrival order. The path prefix stays in the
// line here, unlike in requests().
QStringList SimServer::requestLines() const
{
    QStringList out;
    for (const SimRequest &request : m_log) {
        QString line = request.method + QLatin1Char(' ') + request.apiPath();
        if (!request.query.isEmpty())
            line += QLatin1Char('?') + request.query;
        out.append(line);
    }
    return out;
}

// Moves the expiry one millisecond into the past, also for tokens that had no expiry. They stay in
// the table, so refreshToken() still accepts them, which lets a client's refresh be tried out.
void SimServer::expireAllTokens()
{
    const qint64 past = m_state.nowMs() - 1;
    for (SimState::Token &token : m_state.tokens)
        token.expiresMs = past;
}

// Removes the tokens altogether, so in contrast to expireAllTokens() a refresh fails too and the
// client has to log in again. Open streams are closed because they were authorized with those
// tokens.
void SimServer::endSessions()
{
    m_state.tokens.clear();
    markChanged();
    m_stream->closeAll();
}

// --- accounts and projects ---------------------------------------------------------------

QString SimServer::addCompany(const QString &name)
{
    // Two companies may have the same name; the new uid is what tells them apart.
    const QString uid = SimState::createUid();
    m_state.companies.append(SimState::Company{uid, name});
    markChanged();
    return uid;
}

// A user found under the same e-mail is replaced as a whole, password and rights included; nothing
// is merged.
void SimServer::addUser(const SimState::User &user)
{
    if (SimState::User *existing = m_state.user(user.email))
        *existing = user;
    else
        m_state.users.append(user);
    markChanged();
}

QString SimServer::addProject(const QString &companyUid, const QString &name,
                              const QJsonObject &userParams)
{
    // The company is not looked up, so the caller passes a uid that addCompany() returned. A
    // project under another uid would not appear below any company in companies().
    SimState::Project project;
    project.uid = SimState::createUid();
    project.name = name;
    project.companyUid = companyUid;
    project.userParams = userParams;
    m_state.projects.append(project);
    markChanged();
    return project.uid;
}

// Creates a token, stores it and clears out old ones on the way. Other tokens of the user remain
// valid, so several clients can be logged in at once.
QString SimServer::issueToken(const QString &email, const QString &companyUid)
{
    SimState::Token token;
    token.token = SimState::createToken();
    // E-mail and company are copied before the purge below. refreshToken() passes references into
    // a stored token, and the purge may erase that very entry.
    token.email = email;
    token.companyUid = companyUid;
    // An ordinary user's token is tied to the user's company. For a super admin or system user it
    // stays empty, which mayAccess() reads as access to every project.
    if (token.companyUid.isEmpty()) {
        const SimState::User *user = m_state.user(email);
        if (user && !(user->superAdmin || user->systemUser))
            token.companyUid = user->companyUid;
    }
    // Without a positive lifetime the expiry is 0, and the checks treat 0 as no expiry.
    token.expiresMs = m_tokenLifetimeMs > 0 ? m_state.nowMs() + m_tokenLifetimeMs : 0;
    // Tokens stay refreshable for a day after they expire, then they are forgotten, so
    // that a long-lived data file does not collect them.
    const qint64 forgetBefore = m_state.nowMs() - 24 * 3600 * 1000;
    // erase() returns the next entry, so the iterator moves on just in the other branch. Tokens
    // with expiry 0 are kept. A token that expired 25 hours ago goes, one that expired 23 hours
    // ago stays.
    for (auto it = m_state.tokens.begin(); it != m_state.tokens.end();) {
        if (it->expiresMs > 0 && it->expiresMs < forgetBefore)
            it = m_state.tokens.erase(it);
        else
            ++it;
    }
    m_state.tokens.insert(token.token, token);
    markChanged();
    return token.token;
}

// Returns the item as stored, with its uid, or an empty object if the project is unknown. A uid
// given by the caller is kept.
QJsonObject SimServer::addItem(const QString &projectUid, const QString &arrayKey,
                               QJsonObject item)
{
    SimState::Project *project = m_state.project(projectUid);
    if (!project)
        return {};
    if (item.value(QLatin1String("uid")).toString().isEmpty())
        item.insert(QStringLiteral("uid"), SimState::createUid());
    // The [] operator creates the list when the project has none under this key yet.
    project->collections[arrayKey].append(item);
    markChanged();
    return item;
}

// Opens an association without HTTP and without a message to stream clients. Returns false and
// changes nothing if the project is unknown, or if the MAC or the owner already has an open one.
// The owner itself is not looked up, so the caller passes the uid of an existing item.
bool SimServer::openAssociation(const QString &projectUid, bool anchor, const QString &ownerUid,
                                const QString &mac)
{
    SimState::Project *project = m_state.project(projectUid);
    if (!project || SimState::openAssociationForMac(*project, mac)
        || SimState::openAssociationForOwner(*project, anchor, ownerUid))
        return false;
    SimState::Association association;
    association.uid = SimState::createUid();
    association.macAddress = mac;
    association.ownerUid = ownerUid;
    association.openedMs = m_state.nowMs();
    SimState::associations(*project, anchor).append(association);
    markChanged();
    return true;
}

// Fills in one company, one company admin, one project and a token, and returns what a client
// needs to use them.
SimAccount SimServer::seedTestAccount(const QString &email)
{
    SimAccount account;
    account.companyUid = addCompany(QStringLiteral("Test company"));
    account.email = email;
    account.password = QStringLiteral("secret");
    SimState::User user;
    user.email = email;
    user.password = account.password;
    user.companyUid = account.companyUid;
    user.companyAdmin = true;
    // The user must be stored before issueToken() below runs, which takes the token's company from
    // the user's record.
    addUser(user);
    account.projectUid = addProject(account.companyUid, QStringLiteral("Test project"),
                                    QJsonObject{{"address", "1 Test Street"}});
    account.token = issueToken(email);
    return account;
}

QString SimServer::seedDemo()
{
    // The same uids on every run, as a server that is restarted keeps its projects.
    const SimState::StableUids stableUids(0xDE30u);
    // Seeding has to happen while stableUids exists, so the object must stay a named local
    // variable and not a temporary.
    const QString uid = SimDemo::seed(*this);
    markChanged();
    return uid;
}

int SimServer::notify(const QString &projectUid, const QString &channel, const QJsonObject &data)
{
    return m_stream->notify(projectUid, channel, data);
}

int SimServer::sendStreamMessage(const QJsonObject &message, const QString &projectUid)
{
    return m_stream->sendRaw(message, projectUid);
}

// Counts clients in silent mode as well, so a connection counts whether or not the stream answers
// it.
int SimServer::streamClientCount() const
{
    return m_stream->clientCount() + m_stream->silentClientCount();
}

// --- persistence ----------------------------------------------------------------------------

bool SimServer::setDataFile(const QString &path, QString *error)
{
    m_dataFile = path;
    QFile file(path);
    // No file yet: the present state is written at once, which also shows early whether the path
    // can be written.
    if (!file.exists())
        return save(error);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!doc.isObject()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, parseError.errorString());
        m_dataFile.clear();  // never overwrite a file we could not read
        return false;
    }
    // Reads into a separate state, so a file that fails halfway leaves m_state as it was.
    SimState loaded;
    if (!loaded.fromJson(doc.object(), error)) {
        m_dataFile.clear();
        return false;
    }
    // The clock offset is a setting of this run, not of the file, and must survive the load.
    loaded.clockOffsetMs = m_state.clockOffsetMs;
    // Assigned in place. The nodes and the firmware fleet hold pointers to m_state, so its address
    // must not change.
    m_state = loaded;
    return true;
}

// Without a data file there is nothing to do, and that counts as success.
bool SimServer::save(QString *error) const
{
    if (m_dataFile.isEmpty())
        return true;
    // QSaveFile writes to a temporary file and puts it in place at commit(). A crash or a full
    // disk therefore leaves the previous file intact.
    QSaveFile file(m_dataFile);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.write(QJsonDocument(m_state.toJson()).toJson(QJsonDocument::Indented));
    // A failed write() is remembered by QSaveFile and makes commit() fail, so this one check
    // covers the write above too.
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

// Starting a running timer begins its 300 ms anew: changes at 0, 100 and 200 ms lead to one save
// at about 500 ms. Code that changes m_state should end with this call, or the change reaches the
// file just by chance with a later one.
void SimServer::markChanged()
{
    if (!m_dataFile.isEmpty())
        m_saveTimer->start();
}

// --- HTTP transport -------------------------------------------------------------------------

// Clients send a request's head and body in two writes; with the kernel's delayed
// acknowledgement the body would wait about 40 ms for the head's ACK (Nagle on the client).
// A real server answers that quickly enough; ask the kernel to acknowledge at once. The
// option does not stick, so it is set again after every read.
void SimServer::acknowledgeAtOnce(QTcpSocket *socket)
{
#ifdef TCP_QUICKACK
    const qintptr descriptor = socket->socketDescriptor();
    // The descriptor is -1 once the socket is closed.
    if (descriptor >= 0) {
        const int on = 1;
        ::setsockopt(int(descriptor), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof(on));
    }
#else
    Q_UNUSED(socket)
#endif
}

// Loops because one newConnection signal can stand for several waiting connections.
void SimServer::onNewConnection()
{
    while (QTcpSocket *socket = m_tcp->nextPendingConnection()) {
        m_connections.insert(socket, Connection());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { onReadyRead(socket); });
        // Covers a client that hangs up by itself. Where this server closes or hands over a
        // socket, it first cuts these connections with socket->disconnect(this).
        connect(socket, &QTcpSocket::disconnected, this, [this, socket]() {
            m_connections.remove(socket);
            socket->deleteLater();
        });
    }
}

// Decides what new bytes mean: dropped on a hung connection, a foreign protocol, a stream upgrade,
// or HTTP to collect. The last goes into the connection's buffer and on to processBuffer().
void SimServer::onReadyRead(QTcpSocket *socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    acknowledgeAtOnce(socket);
    // After a fault without answer the input is still read and thrown away, so the client can go
    // on sending while it waits in vain.
    if (it->hung) {
        socket->readAll();
        return;
    }
    // The look ahead makes sense just at the start of a request. With bytes in the buffer, or a
    // delayed reply pending, what arrives may be the rest of a body or a following request.
    if (it->buffer.isEmpty() && !it->waiting) {
        // Look at the head without taking it: a WebSocket upgrade must reach the stream
        // server unread.
        const QByteArray head = socket->peek(kMaxHeadBytes + 4);
        if (!head.isEmpty() && !startsLikeHttp(head)) {
            // Not HTTP (a TLS hello on the plain port, garbage): close at once so the
            // client fails fast instead of waiting for its time-out.
            m_connections.erase(it);
            // The table entry is gone already, and cutting the signals keeps the disconnected
            // handler from running during abort().
            socket->disconnect(this);
            socket->abort();
            socket->deleteLater();
            return;
        }
        // An unfinished head is left in the socket and looked at again when more arrives. The look
        // takes four bytes more than the limit, so an endless head comes out longer than the
        // limit, passes on, and gets a 431 from parseRequest().
        const int end = head.indexOf("\r\n\r\n");
        if (end < 0 && head.size() <= kMaxHeadBytes)
            return;  // wait for the rest of the head
        if (end >= 0 && headValue(head.left(end), "Upgrade").toLower() == "websocket") {
            // The parts are read with value(i), so a short request line gives empty texts instead
            // of a failure.
            const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
            const QString target = QString::fromLatin1(requestLine.value(1));
            QString path = QUrl::fromPercentEncoding(target.section(QLatin1Char('?'), 0, 0).toLatin1());
            SimRequest request;
            request.method = QString::fromLatin1(requestLine.value(0));
            request.target = target;
            request.path = path;
            request.receivedUtc = QDateTime::currentDateTimeUtc();
            // Upgrades take their number from the same counter as other requests, which keeps the
            // log in one arrival order.
            request.sequence = ++m_sequence;
            // mid(1) skips the request line, which could contain a colon of its own.
            for (const QByteArray &line : head.left(end).split('\n').mid(1)) {
                const int colon = line.indexOf(':');
                if (colon > 0)
                    request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
            }
            // Here the slash is kept, unlike in routePath(): "/sim/api/wsstream/" becomes
            // "/api/wsstream/", the form compared below.
            if (!m_prefix.isEmpty() && path.startsWith(m_prefix + QLatin1Char('/')))
                path = path.mid(m_prefix.size());
            const bool streamPath = path == QLatin1String("/")
                || path == QLatin1String("/api/wsstream/") || path == QLatin1String("/api/wsstream");
            // Entered before logging because an accepted upgrade is answered by the stream server
            // and does not pass through sendReply(), which fills in the status otherwise.
            request.status = streamPath ? 101 : 404;
            appendToLog(request);
            emit requestReceived(request);
            if (streamPath) {
                // This server lets go before the stream takes over. If its readyRead handler
                // stayed connected, it would take bytes that belong to the stream.
                m_connections.remove(socket);
                socket->disconnect(this);
                m_stream->takeConnection(socket, m_streamSilent);
                return;
            }
        }
    }
    // Looked up again because a receiver of requestReceived may have closed the server, which
    // empties the table and leaves the old iterator invalid.
    it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    it->buffer.append(socket->readAll());
    processBuffer(socket);
}

// Tries to read one request from the front of the buffer without changing it. Incomplete means to
// call again with more bytes, and parsing then starts over. Refused fills in the status and the
// text; Complete fills in the number of bytes used and whether to close. The request may be half
// filled in the first two cases, so the caller must not use it then.
SimServer::Parsed SimServer::parseRequest(const QByteArray &buffer, SimRequest *request, int *consumed,
                                          int *refusalStatus, QString *refusal, bool *closeAfter)
{
    if (!startsLikeHttp(buffer)) {
        *refusalStatus = 400;
        *refusal = QStringLiteral("Malformed request");
        return Parsed::Refused;
    }
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        // Up to the limit a missing end of head just means that more is to come; beyond it the
        // request is refused, so the buffer cannot grow without end.
        if (buffer.size() <= kMaxHeadBytes)
            return Parsed::Incomplete;
        *refusalStatus = 431;
        *refusal = QStringLiteral("Request head too large");
        return Parsed::Refused;
    }
    const QByteArray head = buffer.left(end);
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    // Exactly three parts: method, target and version. A target with an unencoded space gives four
    // and is refused.
    if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/1.")) {
        *refusalStatus = 400;
        *refusal = QStringLiteral("Malformed request line");
        return Parsed::Refused;
    }
    request->method = QString::fromLatin1(requestLine.at(0));
    request->target = QString::fromLatin1(requestLine.at(1));
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        // A line without a colon, or with one at its start, has no header name and is skipped.
        // Only the first colon splits, so "Host: localhost:8080" keeps its port.
        if (colon > 0)
            request->headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    // The end of a body is found by Content-Length alone. Going on with a chunked body would take
    // its chunks for the next request.
    if (!request->header("Transfer-Encoding").isEmpty()) {
        *refusalStatus = 501;
        *refusal = QStringLiteral("Chunked bodies are not accepted");
        return Parsed::Refused;
    }
    // A missing Content-Length means no body, so the flag starts as true. "abc" makes toLongLong()
    // clear it, and "-5" converts but is caught by the second test.
    bool lengthOk = true;
    const QByteArray lengthText = request->header("Content-Length");
    const qint64 length = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&lengthOk);
    if (!lengthOk || length < 0) {
        *refusalStatus = 400;
        *refusal = QStringLiteral("Bad Content-Length");
        return Parsed::Refused;
    }
    // Checked before waiting for the body, so the client is told at once and the large body is not
    // collected first.
    if (length > kMaxBodyBytes) {
        *refusalStatus = 413;
        *refusal = QStringLiteral("Body too large");
        return Parsed::Refused;
    }
    // The 4 is the blank line "\r\n\r\n". With the head ending at 100 and a length of 20, the
    // request needs 124 bytes.
    if (buffer.size() < end + 4 + length)
        return Parsed::Incomplete;
    // Takes exactly the announced length. Bytes after it belong to the next request on the
    // connection and stay in the buffer.
    request->body = buffer.mid(end + 4, int(length));
    *consumed = end + 4 + int(length);

    // Split before decoding, so an encoded "%3F" within the path is not taken for the start of the
    // query. The query stays encoded, as SimRequest promises.
    const int question = request->target.indexOf(QLatin1Char('?'));
    const QString rawPath = question < 0 ? request->target : request->target.left(question);
    request->query = question < 0 ? QString() : request->target.mid(question + 1);
    request->path = QUrl::fromPercentEncoding(rawPath.toLatin1());
    if (!request->path.startsWith(QLatin1Char('/')))
        request->path.prepend(QLatin1Char('/'));

    // HTTP/1.1 keeps the connection open unless "close" is given; HTTP/1.0 closes it unless
    // "keep-alive" is given.
    const QByteArray connectionHeader = request->header("Connection").toLower();
    *closeAfter = connectionHeader == "close"
        || (requestLine.at(2) == "HTTP/1.0" && connectionHeader != "keep-alive");
    return Parsed::Complete;
}

// Answers a request directly, without a socket. It is neither logged nor numbered and meets no
// fault, but its handler changes the state as usual. The body may be null if the status is enough.
int SimServer::answer(const SimRequest &request, QByteArray *body)
{
    const Reply reply = route(request);
    if (body)
        *body = reply.body;
    return reply.status;
}

// Works through the requests collected for a connection, in order, until the buffer holds no whole
// one. It also stops when the connection is gone, hung or waiting for a delayed reply.
void SimServer::processBuffer(QTcpSocket *socket)
{
    for (;;) {
        // Searched afresh in each round, because a signal receiver, a handler or sendReply() may
        // have removed the connection.
        auto it = m_connections.find(socket);
        if (it == m_connections.end() || it->waiting || it->hung)
            return;
        QByteArray &buffer = it->buffer;
        if (buffer.isEmpty())
            return;
        SimRequest request;
        int consumed = 0;
        int refusalStatus = 0;
        QString refusal;
        bool closeAfter = false;
        const Parsed parsed = parseRequest(buffer, &request, &consumed, &refusalStatus, &refusal, &closeAfter);
        if (parsed == Parsed::Incomplete)
            return;
        if (parsed == Parsed::Refused) {
            // Sequence 0 says that there is no log entry to complete. The connection is closed
            // because the start of a next request can no longer be told.
            sendReply(socket, 0, error(refusalStatus, refusal), true);
            return;
        }
        // Removed before anything is emitted or handled, so the same request cannot be processed
        // twice. The buffer reference is not used after this.
        buffer.remove(0, consumed);
        request.receivedUtc = QDateTime::currentDateTimeUtc();
        request.sequence = ++m_sequence;

        // Logged with status 0 before it is handled, so a request that gets no answer stays
        // visible with that 0.
        appendToLog(request);
        const quint64 sequence = request.sequence;
        emit requestReceived(request);

        // The fault, if any, that this request meets.
        SimFault fault;
        bool faulted = false;
        // The first fault in list order that fits is taken. A "times" of 0 turns a fault off, and
        // a negative one keeps it for good.
        for (int i = 0; i < m_faults.size(); ++i) {
            SimFault &candidate = m_faults[i];
            if (candidate.times != 0 && candidate.matches(request.method, routePath(request))
                && candidate.matchesUser(request.header("X-User-Email"))) {
                // A skipped match uses up one skip and the search goes on, so a later fault can
                // still meet this request. With skip 2 and times 1, two matching requests pass and
                // the third gets the fault.
                if (candidate.skip > 0) {
                    --candidate.skip;
                    continue;
                }
                // Copied, because the entry may be removed from the list just below.
                fault = candidate;
                faulted = true;
                if (candidate.times > 0 && --candidate.times == 0)
                    m_faults.removeAt(i);
                break;
            }
        }

        Reply reply;
        // A fault with a status normally stands in for the handler. With carryOut the handler runs
        // as well, so the change happens although the client sees an error. With status 0 the
        // handler runs too, so a delayed or unanswered request still has its effect.
        if (!faulted || fault.carryOut || fault.status == 0)
            reply = route(request);
        if (faulted) {
            if (fault.status != 0) {
                reply.status = fault.status;
                reply.contentType = "application/json";
                reply.body = fault.body.isEmpty() ? QByteArray("{\"error\":\"Injected fault\"}")
                                                  : fault.body;
            }
            // Comes after the status and overrides it with 200. sendReply() counts the bytes of
            // the cut-off text, so the transfer itself is complete and the error shows when the
            // client parses the JSON.
            if (fault.malformedBody) {
                reply.status = 200;
                reply.contentType = "application/json";
                reply.body = "{\"truncated\": [1, 2, ";
            }
            // Marks the connection as hung, so onReadyRead() drops further input. Requests already
            // waiting in the buffer are discarded too, and the log entry keeps status 0.
            if (fault.noAnswer) {
                auto hungIt = m_connections.find(socket);
                if (hungIt != m_connections.end()) {
                    hungIt->hung = true;
                    hungIt->buffer.clear();
                }
                return;
            }
            if (fault.delayMs > 0) {
                // Holds back later requests on this connection, so answers keep the order of the
                // requests. Their bytes still collect in the buffer meanwhile.
                m_connections[socket].waiting = true;
                // The socket may be deleted before the timer fires, and QPointer then turns null.
                QPointer<QTcpSocket> guard(socket);
                QTimer::singleShot(fault.delayMs, this, [this, guard, sequence, reply, closeAfter]() {
                    if (!guard)
                        return;
                    // A live socket is not enough: it may have been dropped from the table and
                    // merely wait for its deletion.
                    auto waitIt = m_connections.find(guard.data());
                    if (waitIt == m_connections.end())
                        return;
                    // Cleared before processBuffer(), which would return at once otherwise.
                    waitIt->waiting = false;
                    sendReply(guard.data(), sequence, reply, closeAfter);
                    // Requests that arrived during the delay brought their readyRead signal then,
                    // and there may be no further one, so they are taken up here.
                    if (!closeAfter)
                        processBuffer(guard.data());
                });
                return;
            }
        }
        sendReply(socket, sequence, reply, closeAfter);
        // sendReply() has dropped the connection, so what remains in the buffer went with it.
        if (closeAfter)
            return;
    }
}

// Writes the reply, completes the log entry and closes if asked. A sequence of 0 leaves the log
// alone.
void SimServer::sendReply(QTcpSocket *socket, quint64 sequence, const Reply &reply, bool closeAfter)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
        + reasonPhrase(reply.status) + "\r\n";
    out += "Content-Type: " + reply.contentType + "\r\n";
    // Counts bytes, not characters, because the body is already encoded. On a connection that
    // stays open this is how the client finds the end of the reply.
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += closeAfter ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    out += "\r\n";
    out += reply.body;
    socket->write(out);

    if (sequence > 0) {
        // Searched from the end, where a request just answered is usually found. If the log limit
        // has removed the entry in the meantime, nothing is marked and requestAnswered is not
        // emitted.
        for (int i = m_log.size() - 1; i >= 0; --i) {
            if (m_log.at(i).sequence == sequence) {
                m_log[i].status = reply.status;
                emit requestAnswered(m_log.at(i));
                break;
            }
        }
    }
    if (closeAfter) {
        // Forgotten first, so no more input is taken. The socket is then left to delete itself
        // once it has disconnected.
        m_connections.remove(socket);
        socket->disconnect(this);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // disconnectFromHost() waits until the written reply has gone out, whereas abort() would
        // discard it. The deleteLater connection above must exist first, as the disconnect can
        // happen at once.
        socket->disconnectFromHost();
    }
}

SimServer::Reply SimServer::json(int status, const QJsonObject &body)
{
    Reply reply;
    reply.status = status;
    reply.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return reply;
}

// The common form of a refusal, {"error": text}. The login handlers add "success": false and build
// theirs with json() directly.
SimServer::Reply SimServer::error(int status, const QString &text)
{
    return json(status, QJsonObject{{"error", text}});
}

// --- routing --------------------------------------------------------------------------------

SimServer::Reply SimServer::route(const SimRequest &request)
{
    // With a prefix set, paths outside it are answered with 404. What remains keeps its leading
    // slash: "/sim/media/a.png" becomes "/media/a.png".
    QString path = request.path;
    if (!m_prefix.isEmpty()) {
        if (!path.startsWith(m_prefix + QLatin1Char('/')))
            return error(404, QStringLiteral("Not found: %1").arg(path));
        path = path.mid(m_prefix.size());
    }
    // Images are served before any token is asked for, so a plain image URL works without the user
    // headers.
    if (path.startsWith(QLatin1String("/media/")))
        return media(request);
    const QString apiPath = path.mid(1);
    if (apiPath.startsWith(QLatin1String("api/")))
        return routeApi(request, apiPath);
    return error(404, QStringLiteral("Not found: %1").arg(path));
}

SimServer::Reply SimServer::routeApi(const SimRequest &request, const QString &apiPath)
{
    const QString &method = request.method;
    // Login, refresh and the stream's address come ahead of authenticate(), because a client needs
    // them while it has no valid token.
    if (apiPath == QLatin1String("api/auth/log_in.json"))
        return method == QLatin1String("POST") ? logIn(request) : error(405, QStringLiteral("POST only"));
    if (apiPath == QLatin1String("api/auth/refresh_token/")
        || apiPath == QLatin1String("api/auth/refresh_token"))
        return method == QLatin1String("POST") ? refreshToken(request)
                                               : error(405, QStringLiteral("POST only"));
    if (apiPath == QLatin1String("api/wshost") || apiPath == QLatin1String("api/wshost/"))
        return method == QLatin1String("GET") ? wsHost(request) : error(405, QStringLiteral("GET only"));

    Session session;
    Reply failure;
    // From here on session.user is not null, which the handlers below use without a check.
    if (!authenticate(request, &session, &failure))
        return failure;

    if (apiPath == QLatin1String("api/companies/") || apiPath == QLatin1String("api/companies"))
        return method == QLatin1String("GET") ? companies(session) : error(405, QStringLiteral("GET only"));
    if (apiPath == QLatin1String("api/projects/") || apiPath == QLatin1String("api/projects"))
        return method == QLatin1String("GET") ? projects(session) : error(405, QStringLiteral("GET only"));
    if (apiPath.startsWith(QLatin1String("api/auth/access_company/"))) {
        // The company's uid is the rest of the path, with or without a closing slash.
        QString companyUid = apiPath.mid(int(qstrlen("api/auth/access_company/")));
        if (companyUid.endsWith(QLatin1Char('/')))
            companyUid.chop(1);
        return method == QLatin1String("GET") ? accessCompany(session, companyUid)
                                              : error(405, QStringLiteral("GET only"));
    }
    if (apiPath == QLatin1String("api/packages.json") || apiPath == QLatin1String("api/packages.json/")) {
        const QJsonArray packages{
            QJsonObject{{"name", "location-server"}, {"installed", "4.2.0"}, {"avail_stable", "4.2.1"}},
            QJsonObject{{"name", "morvande-simserver"}, {"installed", "2.8.6"}, {"avail_stable", "2.8.6"}}};
        return json(200, QJsonObject{{"packages", packages}});
    }

    // Everything else belongs to one project: the X-User-Project header names it, except
    // for the settings update, which names it in its path.
    QString projectUid = QString::fromUtf8(request.header("X-User-Project"));
    QString pathProject;
    const QString settingsPath = QStringLiteral("api/tdoa/settings/");
    // A PUT to "api/tdoa/settings/abc/" is for project "abc", whatever the header says. The size
    // test leaves out the bare path, which names no project.
    if (method == QLatin1String("PUT") && apiPath.startsWith(settingsPath)
        && apiPath.size() > settingsPath.size()) {
        pathProject = apiPath.mid(settingsPath.size());
        if (pathProject.endsWith(QLatin1Char('/')))
            pathProject.chop(1);
        projectUid = pathProject;
    }
    if (projectUid.isEmpty())
        return error(400, QStringLiteral("The X-User-Project header is missing"));
    SimState::Project *project = m_state.project(projectUid);
    // An unknown project and one the user may not see get the same answer.
    if (!project || !mayAccess(session, *project))
        return error(403, QStringLiteral("No access to project %1").arg(projectUid));
    // The project is passed by reference into m_state, so handlers change the stored data
    // directly.
    return routeProject(request, apiPath, *project, session);
}

SimServer::Reply SimServer::routeProject(const SimRequest &request, const QString &apiPath,
                                         SimState::Project &project, const Session &session)
{
    const QString &method = request.method;
    const bool get = method == QLatin1String("GET");

    // With the IT diagram switched off, each method on its paths gives 404, which is the answer
    // that tells a client there is none.
    if (!m_itDiagram && apiPath.startsWith(QLatin1String("api/it_diagram_items")))
        return error(404, QStringLiteral("This server keeps no IT diagram"));

    // Before the anchor items: "neighbors" is not an anchor uid.
    if (apiPath == QLatin1String("api/anchors/neighbors")
        || apiPath == QLatin1String("api/anchors/neighbors/"))
        return get ? neighbors(request, project) : error(405, QStringLiteral("GET only"));

    // Anchors and trackables share one handler and differ in path and owner key. Appending a slash
    // to the request's path accepts it with and without the closing slash.
    for (const bool anchors : {true, false}) {
        const QString base = anchors ? QStringLiteral("api/anchor_assoc/")
                                     : QStringLiteral("api/track_assoc/");
        if (apiPath == base || apiPath + QLatin1Char('/') == base)
            return associations(request, project, anchors, false);
        if (apiPath == base + QLatin1String("close") || apiPath == base + QLatin1String("close/"))
            return associations(request, project, anchors, true);
    }

    // Matches without the closing slash too. mid() beyond the end gives an empty text, so
    // "api/tdoa/settings" arrives with no project in its path.
    if (apiPath.startsWith(QLatin1String("api/tdoa/settings")))
        return tdoaSettings(request, project, apiPath.mid(int(qstrlen("api/tdoa/settings/"))), session);

    if (apiPath == QLatin1String("api/win_message_que/create.json/")
        || apiPath == QLatin1String("api/win_message_que/create.json"))
        return method == QLatin1String("POST") ? messageQueue(request, project)
                                               : error(405, QStringLiteral("POST only"));
    if (apiPath == QLatin1String("api/hw_params.json"))
        return get ? hwParams(request, project) : error(405, QStringLiteral("GET only"));
    if (apiPath == QLatin1String("api/range_measurement")
        || apiPath == QLatin1String("api/range_measurement/"))
        return get ? rangeMeasurement(request, project) : error(405, QStringLiteral("GET only"));

    // The console's catalogue: the server keeps no groups, alarms or messages.
    static const QList<QPair<QStringList, QString>> empties = {
        {{"api/groups", "api/groups/"}, "groups"},
        {{"api/alarms", "api/alarms/"}, "alarms"},
        {{"api/alarms/active", "api/alarms/active/"}, "alarms"},
        {{"api/messaging", "api/messaging/"}, "messages"},
    };
    for (const auto &entry : empties) {
        // These paths answer a GET with an empty list instead of a 404, so a client sees that
        // there is nothing to show rather than a missing endpoint.
        if (entry.first.contains(apiPath))
            return get ? json(200, QJsonObject{{entry.second, QJsonArray()}})
                       : error(405, QStringLiteral("GET only"));
    }

    // "api/trackable_objects/" is the older name of the trackables collection.
    const QString trackablesAlias = QStringLiteral("api/trackable_objects");
    // Rewrites the start alone: "api/trackable_objects/abc" becomes "api/track_obj/abc", and the
    // table below needs no second entry.
    const QString itemPath = apiPath.startsWith(trackablesAlias)
        ? QStringLiteral("api/track_obj") + apiPath.mid(trackablesAlias.size())
        : apiPath;
    for (const SimState::CollectionKind &kind : SimState::collectionKinds()) {
        const QString collectionPath = QLatin1String(kind.path);
        if (itemPath == collectionPath || itemPath + QLatin1Char('/') == collectionPath)
            return collection(request, project, kind, QString());
        if (itemPath.startsWith(collectionPath)) {
            QString uid = itemPath.mid(collectionPath.size());
            if (uid.endsWith(QLatin1Char('/')))
                uid.chop(1);
            // An empty uid ("api/nodes//") or a deeper path ("api/nodes/a/b") names no item and
            // ends in the 404 below.
            if (uid.isEmpty() || uid.contains(QLatin1Char('/')))
                break;
            return collection(request, project, kind, uid);
        }
    }
    return error(404, QStringLiteral("No endpoint %1").arg(apiPath));
}

// Checks that the token is known, has not expired, belongs to the e-mail in the header and that
// its user still exists. It fills in either the session or a 401 that names the failed check.
bool SimServer::authenticate(const SimRequest &request, Session *session, Reply *failure)
{
    const QString token = QString::fromUtf8(request.header("X-User-Token"));
    const QString email = QString::fromUtf8(request.header("X-User-Email"));
    const auto it = m_state.tokens.constFind(token);
    if (token.isEmpty() || it == m_state.tokens.constEnd()) {
        *failure = error(401, QStringLiteral("Invalid token"));
        return false;
    }
    // Equality counts as expired: a token that expires at 5000 is refused at 5000. An expiry of 0
    // means none.
    if (it->expiresMs > 0 && it->expiresMs <= m_state.nowMs()) {
        *failure = error(401, QStringLiteral("Token expired"));
        return false;
    }
    if (it->email.compare(email, Qt::CaseInsensitive) != 0) {
        *failure = error(401, QStringLiteral("Token does not belong to %1").arg(email));
        return false;
    }
    session->token = *it;
    // Points into m_state, so a session is valid for the request at hand and must not be kept
    // while users are added or a file is loaded.
    session->user = m_state.user(it->email);
    if (!session->user) {
        *failure = error(401, QStringLiteral("Unknown user %1").arg(email));
        return false;
    }
    return true;
}

// A token without a company opens every project, but just for super admins and system users. A
// token with a company opens that company's projects alone, so a system user who switched with
// accessCompany() is held to it as well.
bool SimServer::mayAccess(const Session &session, const SimState::Project &project) const
{
    if (session.token.companyUid.isEmpty())
        return session.user && (session.user->superAdmin || session.user->systemUser);
    return project.companyUid == session.token.companyUid;
}

// Applies the token rules of authenticate() to a stream client and adds the project. The checks
// are written out a second time, so a change to one belongs in the other too.
bool SimServer::streamAuthorized(const QString &email, const QString &token,
                                 const QString &projectUid) const
{
    const auto it = m_state.tokens.constFind(token);
    if (token.isEmpty() || it == m_state.tokens.constEnd())
        return false;
    if (it->expiresMs > 0 && it->expiresMs <= m_state.nowMs())
        return false;
    if (it->email.compare(email, Qt::CaseInsensitive) != 0)
        return false;
    // Without a project the token alone decides.
    if (projectUid.isEmpty())
        return true;
    const SimState::Project *project = m_state.project(projectUid);
    if (!project)
        return false;
    Session session;
    session.token = *it;
    session.user = m_state.user(it->email);
    // The user may be null here; mayAccess() tests for that where it looks at the user's rights.
    return mayAccess(session, *project);
}

// --- account endpoints -----------------------------------------------------------------------

SimServer::Reply SimServer::logIn(const SimRequest &request)
{
    // A body that is not JSON gives an empty object and so an empty e-mail, which ends in the same
    // 401 as a wrong password.
    const QJsonObject body = request.json().object();
    const QString email = body.value(QLatin1String("email")).toString();
    const QString password = body.value(QLatin1String("password")).toString();
    const SimState::User *user = m_state.user(email);
    if (!user || user->password != password || email.isEmpty())
        return json(401, QJsonObject{{"success", false}, {"error", "Invalid e-mail or password"}});
    // Can be null for a user without a known company; the name is then sent as an empty text.
    const SimState::Company *company = m_state.company(user->companyUid);
    const QString token = issueToken(user->email);
    QJsonObject data{{"token", token},
                     {"email", user->email},
                     {"company", QJsonObject{{"name", company ? company->name : QString()},
                                             {"uid", user->companyUid}}},
                     {"isSuperAdmin", user->superAdmin},
                     {"isSystemUser", user->systemUser},
                     {"isCompanyAdmin", user->companyAdmin}};
    return json(200, QJsonObject{{"success", true}, {"data", data}});
}

// Accepts a token that has expired, as long as the server issued it to that e-mail.
SimServer::Reply SimServer::refreshToken(const SimRequest &request)
{
    const QJsonObject body = request.json().object();
    const QString email = body.value(QLatin1String("email")).toString();
    const QString token = body.value(QLatin1String("token")).toString();
    const auto it = m_state.tokens.constFind(token);
    if (token.isEmpty() || it == m_state.tokens.constEnd()
        || it->email.compare(email, Qt::CaseInsensitive) != 0)
        return json(401, QJsonObject{{"success", false}, {"error", "Unknown token"}});
    // Passing on the token's company keeps a system user in the company chosen with
    // accessCompany(). The old token is not withdrawn and lives on until its own expiry.
    const QString fresh = issueToken(it->email, it->companyUid);
    return json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"token", fresh}}}});
}

// "priv" comes from the user and is the same for all projects. Without a user it is 7.
QJsonObject SimServer::projectJson(const SimState::Project &project,
                                   const SimState::User *user) const
{
    return QJsonObject{{"uid", project.uid},
                       {"name", project.name},
                       {"company", project.companyUid},
                       {"priv", user ? user->priv : 7},
                       {"user_params", project.userParams}};
}

SimServer::Reply SimServer::companies(const Session &session)
{
    // Goes by the user's own rights and company and not by the token's. A system user who acts for
    // one company still gets the full list to switch from, whereas projects() follows the token.
    const bool all = session.user->superAdmin || session.user->systemUser;
    QJsonArray out;
    for (const SimState::Company &company : m_state.companies) {
        if (!all && company.uid != session.user->companyUid)
            continue;
        QJsonArray projectArray;
        for (const SimState::Project &project : m_state.projects) {
            if (project.companyUid == company.uid)
                projectArray.append(projectJson(project, session.user));
        }
        out.append(QJsonObject{{"uid", company.uid}, {"name", company.name}, {"projects", projectArray}});
    }
    return json(200, QJsonObject{{"companies", out}});
}

SimServer::Reply SimServer::projects(const Session &session)
{
    QJsonArray out;
    for (const SimState::Project &project : m_state.projects) {
        if (mayAccess(session, project))
            out.append(projectJson(project, session.user));
    }
    return json(200, QJsonObject{{"projects", out}});
}

SimServer::Reply SimServer::accessCompany(const Session &session, const QString &companyUid)
{
    if (!(session.user->superAdmin || session.user->systemUser))
        return error(403, QStringLiteral("Only system users may act for another company"));
    // Checked after the rights, so an ordinary user gets a 403 whether or not the company exists.
    if (!m_state.company(companyUid))
        return error(404, QStringLiteral("No company %1").arg(companyUid));
    // The new token carries the company, which narrows mayAccess() to it. The token used for this
    // request stays valid.
    const QString token = issueToken(session.user->email, companyUid);
    return json(200, QJsonObject{{"data", QJsonObject{{"email", session.user->email}, {"token", token}}}});
}

// The stream lives on this very port; the host is the one the client used to reach us.
SimServer::Reply SimServer::wsHost(const SimRequest &request)
{
    // Taken from the request, so a client that came through a forwarded port or a host name gets
    // an address that works for it. The server's own address is the fallback.
    QString host = QString::fromLatin1(request.header("Host"));
    if (host.isEmpty())
        host = QStringLiteral("%1:%2").arg(hostText(address())).arg(port());
    const QString scheme = isSecure() ? QStringLiteral("wss") : QStringLiteral("ws");
    return json(200, QJsonObject{{"wsHost", QStringLiteral("%1://%2%3/api/wsstream/")
                                                 .arg(scheme, host, m_prefix)}});
}

// --- project endpoints ------------------------------------------------------------------------

// What a read shows of a stored item: anchors and trackables carry their open
// association and the node's state, nodes their live keys, tags their last position.
QJsonObject SimServer::itemForRead(const SimState::Project &project, const QString &arrayKey,
                                   const QJsonObject &item) const
{
    // A copy is decorated, so the live values are shown but do not get into the stored item or the
    // data file.
    QJsonObject out = item;
    const bool anchor = arrayKey == QLatin1String("win_anchors");
    const bool trackable = arrayKey == QLatin1String("trackable_objects");
    if (anchor || trackable) {
        const SimState::Association *association = SimState::openAssociationForOwner(
            project, anchor, item.value(QLatin1String("uid")).toString());
        if (association) {
            // Starts from the stored "node" object, so its other keys stay and just the MAC and
            // the "responsive" flag are replaced.
            QJsonObject node = item.value(QLatin1String("node")).toObject();
            node.insert(QStringLiteral("mac_address"), association->macAddress);
            node.insert(QStringLiteral("responsive"),
                        m_nodes->isResponsive(project.uid, association->macAddress));
            out.insert(QStringLiteral("mac_address"), association->macAddress);
            out.insert(QStringLiteral("node"), node);
            if (trackable) {
                const QJsonObject last = m_nodes->lastPosition(project.uid, association->macAddress);
                // A tag without a known position keeps whatever "position" is stored in the item.
                if (!last.isEmpty()) {
                    out.insert(QStringLiteral("position"),
                               QJsonObject{{"x", last.value("x")},
                                           {"y", last.value("y")},
                                           {"z", last.value("z")},
                                           {"sl_id", last.value("sl_id")},
                                           {"ts", last.value("ts")}});
                }
            }
        }
    } else if (arrayKey == QLatin1String("nodes")) {
        m_nodes->decorateNode(project, out);
    }
    return out;
}

// Decodes the base64 image and stores it under its URL, which it returns for the item. With uid
// "abc" and the file "Hall.PNG" the URL is "/media/floorplans/abc.png"; a name without a suffix
// counts as png.
QString SimServer::storeFloorPlanImage(const QString &uid, const QJsonObject &image)
{
    const QString fileName = image.value(QLatin1String("original_filename")).toString();
    QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix.isEmpty())
        suffix = QStringLiteral("png");
    const QString url = QStringLiteral("/media/floorplans/%1.%2").arg(uid, suffix);
    // The key lacks the path prefix, and media() cuts the prefix off before it looks here. An
    // image under the same URL is replaced.
    m_state.images.insert(url, SimState::Image{
        QByteArray::fromBase64(image.value(QLatin1String("file")).toString().toLatin1()),
        contentTypeForSuffix(suffix)});
    return url;
}

// Handles one kind of item for all methods. An empty uid means the collection itself, with GET and
// POST; otherwise one item, with GET, PUT and DELETE.
SimServer::Reply SimServer::collection(const SimRequest &request, SimState::Project &project,
                                       const SimState::CollectionKind &kind, const QString &uid)
{
    const QString arrayKey = QLatin1String(kind.arrayKey);
    const QString &method = request.method;
    const bool floorPlans = arrayKey == QLatin1String("floorplans");

    if (uid.isEmpty() && method == QLatin1String("GET")) {
        // Plain equality filters on item keys ("api/nodes?node_type=WIN"); unknown keys
        // are ignored.
        const QList<QPair<QString, QString>> filters =
            QUrlQuery(request.query).queryItems(QUrl::FullyDecoded);
        QJsonArray out;
        for (const QJsonObject &item : project.collections.value(arrayKey)) {
            // Filters see the item as a client reads it, so live values such as "mac_address" of
            // an anchor can be filtered on too.
            const QJsonObject shown = itemForRead(project, arrayKey, item);
            bool keep = true;
            for (const auto &filter : filters) {
                // Values are compared as text without regard to case, so "node_type=win" matches
                // "WIN" and "node_id=12" matches the number 12. One mismatch is enough to leave
                // the item out.
                if (shown.contains(filter.first)
                    && shown.value(filter.first).toVariant().toString().compare(
                           filter.second, Qt::CaseInsensitive) != 0)
                    keep = false;
            }
            if (keep)
                out.append(shown);
        }
        return json(200, QJsonObject{{arrayKey, out}});
    }

    if (uid.isEmpty() && method == QLatin1String("POST")) {
        const QJsonDocument doc = request.json();
        if (!doc.isObject())
            return error(400, QStringLiteral("The body is not a JSON object"));
        QJsonObject item = doc.object();
        QString newUid = item.value(QLatin1String("uid")).toString();
        // The client's uid is kept if it is free in this collection and the server is not set to
        // assign its own. A clash leads to a new uid and not to an error, so the client must read
        // the uid from the answer.
        if (m_assignFreshUids || newUid.isEmpty() || SimState::findItem(project, arrayKey, newUid))
            newUid = SimState::createUid();
        if (arrayKey == QLatin1String("nodes")) {
            const QString mac = item.value(QLatin1String("mac_address")).toString();
            // A MAC identifies a node within its project, so a second node with it is refused. A
            // node without a MAC is accepted.
            if (!mac.isEmpty() && SimNodes::findNodeByMac(project, mac))
                return error(409, QStringLiteral("A node with MAC %1 exists").arg(mac));
            // A real server gives every node it learns of a short node id of its own.
            if (item.value(QLatin1String("node_id")).toInt() <= 0)
                item.insert(QStringLiteral("node_id"), SimNodes::freeNodeId(project));
        }
        // Inserted after the uid is settled, because the image URL below is built from it.
        item.insert(QStringLiteral("uid"), newUid);
        if (floorPlans && item.value(QLatin1String("image")).isObject())
            item.insert(QStringLiteral("url"),
                        storeFloorPlanImage(newUid, item.value(QLatin1String("image")).toObject()));
        // The picture data lives in m_state.images. Left in the item, it would be sent back with
        // each read of the collection.
        item.remove(QStringLiteral("image"));
        project.collections[arrayKey].append(item);
        markChanged();
        return json(201, itemForRead(project, arrayKey, item));
    }

    if (uid.isEmpty())
        return error(405, QStringLiteral("%1 on a collection").arg(method));

    // Points into the project's list, so it must not be used after the list has changed.
    QJsonObject *stored = SimState::findItem(project, arrayKey, uid);
    if (method == QLatin1String("GET")) {
        if (stored)
            return json(200, itemForRead(project, arrayKey, *stored));
        // Any answer but 404 tells the client that IT diagrams are kept here.
        if (arrayKey == QLatin1String("it_diagram_items"))
            return json(200, QJsonObject());
        return error(404, QStringLiteral("No item %1").arg(uid));
    }
    if (method == QLatin1String("PUT")) {
        if (!stored)
            return error(404, QStringLiteral("No item %1").arg(uid));
        const QJsonDocument doc = request.json();
        if (!doc.isObject())
            return error(400, QStringLiteral("The body is not a JSON object"));
        const QJsonObject changes = doc.object();
        // A PUT merges: keys missing from the body keep their stored values. The uid is skipped
        // because associations refer to it, and the image because it is stored apart.
        for (auto it = changes.constBegin(); it != changes.constEnd(); ++it) {
            if (it.key() == QLatin1String("uid") || it.key() == QLatin1String("image"))
                continue;
            stored->insert(it.key(), it.value());
        }
        if (floorPlans && changes.value(QLatin1String("image")).isObject()) {
            // The old picture goes first. With another suffix the URL changes and the old entry
            // would stay behind; with the same suffix removing it afterwards would delete the new
            // one.
            m_state.images.remove(stored->value(QLatin1String("url")).toString());
            stored->insert(QStringLiteral("url"),
                           storeFloorPlanImage(uid, changes.value(QLatin1String("image")).toObject()));
        }
        markChanged();
        return json(200, itemForRead(project, arrayKey, *stored));
    }
    if (method == QLatin1String("DELETE")) {
        if (!stored)
            return error(404, QStringLiteral("No item %1").arg(uid));
        // The URL is read from the stored item, so this has to come before removeItem().
        if (floorPlans)
            m_state.images.remove(stored->value(QLatin1String("url")).toString());
        SimState::removeItem(project, arrayKey, uid);
        // An association cannot outlive its anchor or trackable.
        if (arrayKey == QLatin1String("win_anchors"))
            SimState::closeAssociationOfOwner(project, true, uid, m_state.nowMs());
        else if (arrayKey == QLatin1String("trackable_objects"))
            SimState::closeAssociationOfOwner(project, false, uid, m_state.nowMs());
        markChanged();
        return json(200, QJsonObject{{"uid", uid}});
    }
    return error(405, QStringLiteral("%1 on an item").arg(method));
}

// Lists, opens and closes the links between a node's MAC and its anchor or trackable. An owner and
// a MAC have at most one open association at a time, which the POST checks keep up.
SimServer::Reply SimServer::associations(const SimRequest &request, SimState::Project &project,
                                         bool anchors, bool close)
{
    const QString &method = request.method;
    const QString owner = ownerKey(anchors);
    if (close) {
        if (method != QLatin1String("PUT"))
            return error(405, QStringLiteral("PUT only"));
        const QString ownerUid = request.json().object().value(owner).toString();
        if (ownerUid.isEmpty())
            return error(400, QStringLiteral("\"%1\" is missing").arg(owner));
        // False means that there was nothing open to close, so closing twice gives a 404 the
        // second time.
        if (!SimState::closeAssociationOfOwner(project, anchors, ownerUid, m_state.nowMs()))
            return error(404, QStringLiteral("%1 has no open association").arg(ownerUid));
        markChanged();
        // Sent after the state has changed. The empty MAC makes the summary's "node" empty.
        notifyOwnerSummary(project, anchors, ownerUid, QString());
        return json(200, QJsonObject{{"success", true}});
    }

    if (method == QLatin1String("GET")) {
        QJsonArray out;
        for (const SimState::Association &a : SimState::associations(project, anchors)) {
            // Ended associations are skipped, so the list shows the present links.
            if (a.open)
                out.append(QJsonObject{{"uid", a.uid}, {"mac_address", a.macAddress}, {owner, a.ownerUid}});
        }
        return json(200, QJsonObject{{"associations", out}});
    }
    if (method != QLatin1String("POST"))
        return error(405, QStringLiteral("GET or POST only"));

    const QJsonObject body = request.json().object();
    const QString ownerUid = body.value(owner).toString();
    const QString mac = body.value(QLatin1String("mac_address")).toString();
    // The checks go from the request to the state: missing keys and an unknown owner give 400, a
    // link that stands in the way gives 409. Nothing is changed until all have passed.
    if (ownerUid.isEmpty() || mac.isEmpty())
        return error(400, QStringLiteral("\"%1\" and \"mac_address\" are required").arg(owner));
    const QString ownerArray = anchors ? QStringLiteral("win_anchors") : QStringLiteral("trackable_objects");
    if (!SimState::findItem(project, ownerArray, ownerUid))
        return error(400, QStringLiteral("No %1 %2").arg(anchors ? "anchor" : "trackable", ownerUid));
    // Asks for the project as a whole, without saying anchor or trackable.
    if (SimState::openAssociationForMac(project, mac))
        return error(409, QStringLiteral("MAC %1 already has an open association").arg(mac));
    if (SimState::openAssociationForOwner(project, anchors, ownerUid))
        return error(409, QStringLiteral("%1 already has an open association").arg(ownerUid));
    SimState::Association association;
    association.uid = SimState::createUid();
    association.macAddress = mac;
    association.ownerUid = ownerUid;
    // Uses the server's own clock, as closing does, so both times of an association are on one
    // scale.
    association.openedMs = m_state.nowMs();
    SimState::associations(project, anchors).append(association);
    markChanged();
    notifyOwnerSummary(project, anchors, ownerUid, mac);
    return json(201, QJsonObject{{"uid", association.uid}, {"mac_address", mac}, {owner, ownerUid}});
}

// Tells the project's stream clients which node an anchor or trackable now has; an
// empty node summary after a close.
void SimServer::notifyOwnerSummary(const SimState::Project &project, bool anchors,
                                   const QString &ownerUid, const QString &mac)
{
    // Left empty when there is no MAC; otherwise it has the same two keys that itemForRead() adds
    // to "node".
    QJsonObject node;
    if (!mac.isEmpty()) {
        node.insert(QStringLiteral("mac_address"), mac);
        node.insert(QStringLiteral("responsive"), m_nodes->isResponsive(project.uid, mac));
    }
    m_stream->notify(project.uid, QStringLiteral("notify"),
                     QJsonObject{{"action", "updated"},
                                 {"object", anchors ? "WIN_ANCHOR" : "TRACKABLE_OBJECT"},
                                 {"plist", QJsonObject{{"uid", ownerUid}, {"node", node}}}});
}

// GET reads the record, PUT to a project's path merges into it, and POST replaces it. The project
// passed in is the one from the path for a PUT and the one from the header otherwise.
SimServer::Reply SimServer::tdoaSettings(const SimRequest &request, SimState::Project &project,
                                         const QString &pathProject, const Session &session)
{
    const QString &method = request.method;
    QString rest = pathProject;
    if (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    if (method == QLatin1String("GET") && rest.isEmpty()) {
        if (!project.hasTdoaSettings)
            return error(404, QStringLiteral("The project has no TDOA settings"));
        return json(200, QJsonObject{{"tdoa_settings", project.tdoaSettings}});
    }
    if (method == QLatin1String("PUT") && !rest.isEmpty()) {
        // routeApi took the project from the path.
        if (!project.hasTdoaSettings)
            return error(404, QStringLiteral("The project has no TDOA settings"));
        const QJsonDocument doc = request.json();
        if (!doc.isObject())
            return error(400, QStringLiteral("The body is not a JSON object"));
        const QJsonObject changes = doc.object();
        // Keys that the body does not mention keep their values, in contrast to the POST below.
        for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
            project.tdoaSettings.insert(it.key(), it.value());
        markChanged();
        return json(200, QJsonObject{{"tdoa_settings", project.tdoaSettings}});
    }
    if (method == QLatin1String("POST") && rest.isEmpty()) {
        const QJsonDocument doc = request.json();
        if (!doc.isObject())
            return error(400, QStringLiteral("The body is not a JSON object"));
        QJsonObject settings = doc.object();
        const QString target = settings.value(QLatin1String("project_uid")).toString();
        if (target.isEmpty())
            return error(400, QStringLiteral("\"project_uid\" is missing"));
        // One settings record per project: a POST replaces the record it names.
        SimState::Project *owner = m_state.project(target);
        // The body may name another project than the header, so the access check of routeApi()
        // does not cover it and is made again for this one.
        if (!owner || !mayAccess(session, *owner))
            return error(403, QStringLiteral("No access to project %1").arg(target));
        owner->tdoaSettings = settings;
        // GET and PUT answer 404 until this flag is set, so a project gets its first record by a
        // POST.
        owner->hasTdoaSettings = true;
        markChanged();
        return json(201, QJsonObject{{"tdoa_settings", settings}});
    }
    return error(405, QStringLiteral("%1 is not accepted here").arg(method));
}

// Lists the project's anchors with their node and their stored neighbours. Several anchor uids can
// be given, and an area narrows the list further; without either all anchors are listed.
SimServer::Reply SimServer::neighbors(const SimRequest &request, SimState::Project &project)
{
    QString areaUid;
    QStringList anchorUids;
    // Keys decoded, so "anchor_uid[]" and "anchor_uid%5B%5D" read alike.
    for (const auto &item : QUrlQuery(request.query).queryItems(QUrl::FullyDecoded)) {
        if (item.first == QLatin1String("area_uid"))
            areaUid = item.second;
        else if (item.first == QLatin1String("anchor_uid[]") || item.first == QLatin1String("anchor_uid"))
            anchorUids.append(item.second);
    }
    const QVector<QJsonObject> nodes = project.collections.value(QStringLiteral("nodes"));
    QJsonArray out;
    for (const QJsonObject &anchor : project.collections.value(QStringLiteral("win_anchors"))) {
        const QString uid = anchor.value(QLatin1String("uid")).toString();
        const QString area = anchor.value(QLatin1String("position")).toObject()
                                 .value(QLatin1String("sl_uid")).toString();
        if (!anchorUids.isEmpty() && !anchorUids.contains(uid))
            continue;
        if (!areaUid.isEmpty() && area != areaUid)
            continue;
        QString mac;
        int nodeId = 0;
        // An anchor without an open association is still listed, with an empty MAC and node id 0.
        if (const SimState::Association *a = SimState::openAssociationForOwner(project, true, uid)) {
            mac = a->macAddress;
            for (const QJsonObject &node : nodes) {
                if (node.value(QLatin1String("mac_address")).toString().compare(mac, Qt::CaseInsensitive) == 0)
                    nodeId = node.value(QLatin1String("node_id")).toInt();
            }
        }
        out.append(QJsonObject{{"uid", uid},
                               {"mac", mac},
                               {"node_id", nodeId},
                               {"area_uid", area},
                               {"neighbors", project.neighbors.value(uid)}});
    }
    return json(200, QJsonObject{{"anchors", out}});
}

// Takes a message for the nodes, either as a JSON object or as a hex frame, keeps it in the
// project's queue and hands it to the simulated nodes.
SimServer::Reply SimServer::messageQueue(const SimRequest &request, SimState::Project &project)
{
    const QJsonObject body = request.json().object();
    const QJsonValue message = body.value(QLatin1String("message"));
    if (!message.isObject() && !message.isString())
        return error(400, QStringLiteral("\"message\" must be an object or a hex frame"));
    SimNodes::Frame frame;
    // The parsed frame serves just as a test, so the sender gets a 400 for a malformed one. The
    // nodes are given the message in its original form.
    if (message.isString() && !SimNodes::parseFrame(message.toString(), &frame))
        return error(400, QStringLiteral("\"message\" is not a command frame"));
    project.messageQueue.append(QJsonObject{{"received", SimNodes::isoUtc(m_state.nowMs())},
                                            {"message", message}});
    markChanged();
    // Comes after the queue entry, so the message is on record before the nodes act on it.
    m_nodes->handleQueueMessage(project, message);
    // The id is the queue's length after the append, so the first message gets 1.
    return json(201, QJsonObject{{"success", true}, {"id", project.messageQueue.size()}});
}

// Reads parameters of several nodes, as in "mac=a&mac=b&fields=txp,bat". Both keys may be
// repeated, and field names may be joined by commas. The mere presence of "force_update" counts,
// whatever its value.
SimServer::Reply SimServer::hwParams(const SimRequest &request, SimState::Project &project)
{
    QStringList macs;
    QStringList fields;
    bool force = false;
    for (const auto &item : QUrlQuery(request.query).queryItems(QUrl::FullyDecoded)) {
        if (item.first == QLatin1String("mac"))
            macs.append(item.second);
        else if (item.first == QLatin1String("fields"))
            fields.append(item.second.split(QLatin1Char(','), Qt::SkipEmptyParts));
        else if (item.first == QLatin1String("force_update"))
            force = true;
    }
    QJsonArray out;
    for (const QString &mac : macs) {
        // An unknown MAC is left out of the answer without an error, so the answer can have fewer
        // entries than the request has MACs.
        QJsonObject *node = SimNodes::findNodeByMac(project, mac);
        if (!node)
            continue;
        // A forced update asks the node now, which also reports the values on the stream;
        // otherwise the value is as old as the last time the node was heard. "elapsed" is
        // in seconds.
        if (force) {
            // Done before lastHeardMs() is read below, so the age in the answer is that of the
            // forced update.
            m_nodes->markHeard(project.uid, mac);
            m_nodes->reportParameters(project, mac, fields);
        }
        const qint64 heard = m_nodes->lastHeardMs(project.uid, mac);
        // Whole seconds, rounded down: heard 7900 ms ago gives 7. A node that has not been heard
        // gives -1.
        const qint64 elapsedS = heard > 0 ? (m_state.nowMs() - heard) / 1000 : -1;
        QJsonObject entry{{"mac_address", node->value(QLatin1String("mac_address")).toString()}};
        for (const QString &field : fields) {
            // A parameter the node does not have is undefined and left out, so a client must
            // expect missing keys.
            const QJsonValue value = m_nodes->parameterValue(project, *node, field);
            if (!value.isUndefined())
                entry.insert(field, QJsonObject{{"value", value}, {"elapsed", double(elapsedS)}});
        }
        out.append(entry);
    }
    return json(200, QJsonObject{{"node_parameters", out}});
}

// Filters the stored records by "source", which may be repeated. Both sides are put in capitals,
// so the case does not matter, and without a source the whole list is returned.
SimServer::Reply SimServer::rangeMeasurement(const SimRequest &request, SimState::Project &project)
{
    QStringList sources;
    for (const auto &item : QUrlQuery(request.query).queryItems(QUrl::FullyDecoded)) {
        if (item.first == QLatin1String("source"))
            sources.append(item.second.toUpper());
    }
    QJsonArray out;
    // qAsConst() keeps the loop from detaching, that is copying, a shared list that it merely
    // reads.
    for (const QJsonObject &record : qAsConst(project.rangeMeasurements)) {
        if (sources.isEmpty() || sources.contains(record.value(QLatin1String("source")).toString().toUpper()))
            out.append(record);
    }
    return json(200, QJsonObject{{"range_measurement", out}});
}

SimServer::Reply SimServer::media(const SimRequest &request)
{
    if (request.method != QLatin1String("GET"))
        return error(405, QStringLiteral("GET only"));
    QString path = request.path;
    // route() has already made sure that the path starts with the prefix, so it can be cut off by
    // length alone.
    if (!m_prefix.isEmpty())
        path = path.mid(m_prefix.size());
    // The decoded path must equal a stored URL, so just pictures put in by storeFloorPlanImage()
    // or loaded with the state are found. No file on disk is opened.
    const auto it = m_state.images.constFind(path);
    if (it == m_state.images.constEnd())
        return error(404, QStringLiteral("No image %1").arg(path));
    Reply reply;
    reply.contentType = it->contentType;
    reply.body = it->bytes;
    return reply;
}
