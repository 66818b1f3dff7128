#include "network/apibase.h"

#include "common/log.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "network/networkmanager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QTimer>


namespace {
// Shared by every client of every thread: ids run 13..10000, then 1..10000 again.
std::atomic<int> g_seqNo{12};
std::atomic<int> g_timeOutDivisor{1};

// Whether a request path (with or without a leading "/" or a query) names the log-in or the
// token refresh.
bool isLogInPath(const QString &path)
{
    QStringRef bare(&path);
    while (bare.startsWith(QLatin1Char('/')))
        bare = bare.mid(1);
    const int query = bare.indexOf(QLatin1Char('?'));
    if (query >= 0)
        bare = bare.left(query);
    return bare == ApiBase::LogInPath || bare == ApiBase::RefreshTokenPath;
}

QString accessTokenOf(const Document *document)
{
    return document ? document->getProjectProperty(QStringLiteral("access_token")) : QString();
}

// The time a blocking send of that kind waits for its answer.
int timeOutOf(Network::eSendType type)
{
    switch (type) {
    case Network::Get:
        return 60000;
    case Network::Put:
    case Network::Post:
    case Network::Delete:
        return 30000;
    default:
        return 180000;
    }
}
}

const QString ApiBase::LogInPath = QStringLiteral("api/auth/log_in.json");
const QString ApiBase::RefreshTokenPath = QStringLiteral("api/auth/refresh_token/");

ApiBase::ApiBase(Document *document, QObject *parent)
    : QObject(parent)
    , m_document(document)
{
    NetworkManager *manager = NetworkManager::GetInstance();
    connect(this, &ApiBase::SendRequest, manager, &NetworkManager::onSendRequest,
            Qt::ConnectionType(Qt::AutoConnection | Qt::UniqueConnection));
    connect(this, &ApiBase::AbandonRequest, manager, &NetworkManager::onAbandonRequest,
            Qt::ConnectionType(Qt::AutoConnection | Qt::UniqueConnection));
    m_replies = connect(manager, &NetworkManager::RequestReply, this, &ApiBase::onRequestReply,
                        Qt::ConnectionType(Qt::AutoConnection | Qt::UniqueConnection));
}

ApiBase::~ApiBase()
{
    // The network manager may be delivering a reply to every client at this moment, from
    // the GUI thread, while this client goes with its job's thread. The connection is cut
    // here, before the object is torn down: the emission in flight then drops its delivery
    // to this client and releases what it holds of the connection, which Qt 5 does not do
    // for a connection that the receiver's own destruction cuts (its slot object stays
    // allocated for the life of the program). Replies already queued go with the object.
    disconnect(m_replies);
}

void ApiBase::setDocument(Document *document)
{
    QMutexLocker lock(&m_mutex);
    m_document = document;
}

Document *ApiBase::getDocument() const
{
    QMutexLocker lock(&m_mutex);
    if (m_document)
        return m_document;
    return DocumentsManager::Instance()->getCurrentDocument();
}

int ApiBase::getSeqNo()
{
    int current = g_seqNo.load();
    int next = 0;
    do {
        next = current > 9999 ? 1 : current + 1;
    } while (!g_seqNo.compare_exchange_weak(current, next));
    return next;
}

int ApiBase::waitLimitMs(Network::eSendType type)
{
    return timeOutOf(type) / g_timeOutDivisor.load();
}

void ApiBase::setCertificatePin(const QString &fingerprint)
{
    QMutexLocker lock(&m_mutex);
    m_certificatePin = fingerprint;
}

QString ApiBase::peerCertificate() const
{
    QMutexLocker lock(&m_mutex);
    return m_peerCertificate;
}

int ApiBase::getTimeOut(Network::eSendType type) const
{
    return timeOutOf(type);
}

void ApiBase::setTimeOutDivisorForTests(int divisor)
{
    g_timeOutDivisor.store(qMax(1, divisor));
}

IProperties ApiBase::buildRecord(int id, const QString &path, Network::eSendType type, Network::eCustomer customer,
                                 const QByteArray &data, const QHash<QString, QVariant> &extraHeaders) const
{
    Document *document = getDocument();
    QHash<QString, QVariant> headers;
    QString url;
    if (document) {
        headers = document->getHeaders();
        url = document->getProperties().getString(QStringLiteral("url"), QString());
    }
    for (auto it = extraHeaders.cbegin(); it != extraHeaders.cend(); ++it)
        headers.insert(it.key(), it.value());
    IProperties record;
    record.insert(QStringLiteral("id"), id);
    record.insert(QStringLiteral("url"), url);
    record.insert(QStringLiteral("path"), path);
    record.insert(QStringLiteral("headers"), headers);
    record.insert(QStringLiteral("type"), int(type));
    record.insert(QStringLiteral("customer"), int(customer));
    record.insert(QStringLiteral("data"), data);
    QMutexLocker lock(&m_mutex);
    if (!m_certificatePin.isEmpty())
        record.insert(QStringLiteral("certificate"), m_certificatePin);
    return record;
}

int ApiBase::asyncSendRequest(const QString &path, Network::eSendType type, Network::eCustomer customer,
                              const QByteArray &data, const QHash<QString, QVariant> &parameters)
{
    const int id = getSeqNo();
    IProperties record = buildRecord(id, path, type, customer, data, {});
    record.insert(QStringLiteral("parameters"), parameters);
    emit SendRequest(record);
    return id;
}

QByteArray ApiBase::exchange(const QString &path, Network::eSendType type, Network::eCustomer customer,
                             const QByteArray &data, IError *error,
                             const QHash<QString, QVariant> &extraHeaders)
{
    m_cancel.store(false);
    const int id = getSeqNo();
    m_reply.clear();
    m_awaitedId.store(id);

    IError record;
    QByteArray result;
    if (m_stopped.load()) {
        m_cancel.store(true);
    } else {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(this, &ApiBase::Quit, &loop, &QEventLoop::quit);
        timer.start(getTimeOut(type) / g_timeOutDivisor.load());
        emit SendRequest(buildRecord(id, path, type, customer, data, extraHeaders));
        const auto waiting = [&] { return !m_cancel.load() && m_reply.isEmpty() && timer.isActive(); };
        // A cancel or stop that came in between the flag reset and here must not be lost.
        const QEventLoop::ProcessEventsFlags input =
            m_inputDuringWaits.load() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
        if (waiting() && !m_stopped.load())
            loop.exec(input);
        const int graceMs = m_writeGraceMs.load() / g_timeOutDivisor.load();
        const bool write = type == Network::Put || type == Network::Post || type == Network::Delete;
        if (waiting() && m_stopped.load() && write && graceMs > 0) {
            // A loop of its own: the stop's wake-up may still be queued for the first one.
            // Another stop wakes it too; it waits on for the answer, a cancel or the end.
            QEventLoop graceLoop;
            QTimer grace;
            grace.setSingleShot(true);
            connect(&grace, &QTimer::timeout, &graceLoop, &QEventLoop::quit);
            connect(&timer, &QTimer::timeout, &graceLoop, &QEventLoop::quit);
            connect(this, &ApiBase::Quit, &graceLoop, &QEventLoop::quit);
            const QDeadlineTimer graceEnd(graceMs);
            while (waiting() && !graceEnd.hasExpired()) {
                grace.start(int(qMax<qint64>(1, graceEnd.remainingTime())));
                graceLoop.exec(input);
            }
        }
        if (m_reply.isEmpty() && m_stopped.load())
            m_cancel.store(true);
    }

    {
        QMutexLocker lock(&m_mutex);
        m_peerCertificate = m_reply.value(QStringLiteral("certificate")).toString();
    }
    if (!m_reply.isEmpty()) {
        record = IError(m_reply.value(QStringLiteral("error")).toHash());
        result = m_reply.value(QStringLiteral("result")).toByteArray();
    } else {
        // An answer that never comes would hold its connection for good: a few of them and
        // every later request of the program waits for a free one until it times out.
        emit AbandonRequest(id);
        if (m_cancel.load()) {
            record.insert(QStringLiteral("error_number"), 5);
            record.insert(QStringLiteral("error_string"), tr("Operation Canceled"));
            record.insert(QStringLiteral("status_code"), 409);
        } else {
            record.insert(QStringLiteral("error_number"), 4);
            record.insert(QStringLiteral("error_string"), tr("Request Timeout"));
            record.insert(QStringLiteral("status_code"), 408);
        }
        NetworkManager::handleErrorMessage(record);
    }
    if (error && !record.getMessage().isEmpty())
        *error = record;
    m_reply.clear();
    m_cancel.store(false);
    m_awaitedId.store(0);
    return result;
}

QByteArray ApiBase::awaitSendRequest_(const QString &path, Network::eSendType type, Network::eCustomer customer,
                                      const QByteArray &data, IError *error)
{
    return exchange(path, type, customer, data, error, {});
}

QByteArray ApiBase::awaitSendWithHeaders(const QString &path, Network::eSendType type, Network::eCustomer customer,
                                         const QByteArray &data, IError *error,
                                         const QHash<QString, QVariant> &extraHeaders)
{
    IError local;
    QByteArray result = exchange(path, type, customer, data, &local, extraHeaders);
    if (error)
        *error = local;
    return result;
}

QByteArray ApiBase::awaitSendRequest(const QString &path, Network::eSendType type, Network::eCustomer customer,
                                     const QByteArray &data, IError *error)
{
    Document *document = getDocument();
    QString sentWith = accessTokenOf(document);
    IError local;
    QByteArray result = awaitSendRequest_(path, type, customer, data, &local);
    const bool expired = local.getStatusCode() == 401 && document && !isLogInPath(path);
    // Only the token the request was refused with is refreshed: one that a log-in gave
    // meanwhile is new, and the request is sent again with it below.
    if (expired && !m_refresh && document->getProperties().contains(QStringLiteral("access_token"))
        && accessTokenOf(document) == sentWith) {
        m_refresh = true;
        if (renewAccessToken().getMessage().isEmpty()) {
            local = IError();
            sentWith = accessTokenOf(document);
            result = awaitSendRequest_(path, type, customer, data, &local);
        }
        m_refresh = false;
    }
    // The user logged in again while the request was out: refused with the credentials they
    // replaced, it is sent once more with the new ones, and it cannot end the session they opened.
    // A refused request was not carried out, so nothing is done twice.
    if (expired && local.getStatusCode() == 401) {
        const QString current = accessTokenOf(document);
        if (!current.isEmpty() && current != sentWith) {
            local = IError();
            sentWith = current;
            result = awaitSendRequest_(path, type, customer, data, &local);
        }
    }
    // Refused even after the repair, with the credentials the project holds: the server no
    // longer knows the session.
    if (expired && local.getStatusCode() == 401) {
        const QString current = accessTokenOf(document);
        if (current.isEmpty() || current == sentWith)
            document->endSession(tr("%1 refused: %2").arg(maskSecrets(path), local.getMessage()));
    }
    if (error)
        *error = local;
    return result;
}

QString ApiBase::refusalText(const IError &error)
{
    QString said = error.getMessage().trimmed();
    while (said.endsWith(QLatin1Char('.')))
        said.chop(1);
    // The server's words carry the status in brackets of their own: said apart, so that the
    // brackets of the text never nest.
    return tr("The server refused the request: %1. It no longer accepts this session's log-in. Log in again "
              "(\"Login\" in the \"File\" menu) and try again.")
        .arg(said);
}

IError ApiBase::renewAccessToken()
{
    Document *document = getDocument();
    const QString refreshing = accessTokenOf(document);
    const IError refreshed = refreshUserToken();
    // A token that no refresh mends is forgotten; one a log-in gave meanwhile is kept.
    if (!refreshed.getMessage().isEmpty() && document)
        document->dropAccessToken(refreshing);
    return refreshed;
}

QJsonDocument ApiBase::awaitGetJson(const QString &path, Network::eCustomer customer, IError *error)
{
    return QJsonDocument::fromJson(awaitSendRequest(path, Network::Get, customer, QByteArray(), error));
}

QJsonDocument ApiBase::awaitPutJson(const QString &path, Network::eCustomer customer, const QJsonDocument &body,
                                    IError *error)
{
    return QJsonDocument::fromJson(
        awaitSendRequest(path, Network::Put, customer, body.toJson(QJsonDocument::Compact), error));
}

QJsonDocument ApiBase::awaitPostJson(const QString &path, Network::eCustomer customer, const QJsonDocument &body,
                                     IError *error)
{
    return QJsonDocument::fromJson(
        awaitSendRequest(path, Network::Post, customer, body.toJson(QJsonDocument::Compact), error));
}

QJsonDocument ApiBase::awaitDelete(const QString &path, Network::eCustomer customer, IError *error)
{
    return QJsonDocument::fromJson(awaitSendRequest(path, Network::Delete, customer, QByteArray(), error));
}

QByteArray ApiBase::awaitGetResource(const QString &path, Network::eCustomer customer, IError *error)
{
    return awaitSendRequest(path, Network::Get, customer, QByteArray(), error);
}

IError ApiBase::refreshUserToken()
{
    Document *document = getDocument();
    if (!document) {
        IError error;
        error.insert(QStringLiteral("message"), tr("Refresh user token: no document"));
        return error;
    }
    IProperties properties = document->getProperties();
    const QString refreshed = properties.getString(QStringLiteral("access_token"), QString());
    QJsonObject body;
    body.insert(QStringLiteral("email"), properties.getString(QStringLiteral("access_login"), QString()));
    body.insert(QStringLiteral("token"), refreshed);
    const QByteArray data = QJsonDocument(body).toJson(QJsonDocument::Compact);
    QHash<QString, QVariant> headers = document->getHeaders();
    if (headers.contains(QStringLiteral("X-User-Token")))
        headers.insert(QStringLiteral("X-User-Token"), QStringLiteral("***"));
    qDebug().noquote() << "ApiBase::refreshUserToken:" << maskSecrets(QString::fromUtf8(data));
    qDebug().noquote() << "headers:"
                       << maskSecrets(QString::fromUtf8(
                              QJsonDocument(QJsonObject::fromVariantHash(headers)).toJson(QJsonDocument::Compact)));

    IError error;
    const QJsonDocument answer =
        QJsonDocument::fromJson(awaitSendRequest_(RefreshTokenPath, Network::Post,
                                                  Network::General, data, &error));
    const QString answerText = maskSecrets(QString::fromUtf8(answer.toJson(QJsonDocument::Indented)));
    if (!error.getMessage().isEmpty()) {
        Log::log(LogType(2), QStringLiteral("Refresh user token: %1\n%2").arg(error.getMessage(), answerText),
                 QStringLiteral("refreshUserToken"), __LINE__, false);
        return error;
    }
    const QJsonObject object = answer.object();
    if (object.value(QStringLiteral("success")).toBool() != true) {
        error.insert(QStringLiteral("message"), tr("Refresh user token: success is false"));
        Log::log(LogType(2), QStringLiteral("Refresh user token: %1\n%2").arg(error.getMessage(), answerText),
                 QStringLiteral("refreshUserToken"), __LINE__, false);
        return error;
    }
    const QString token = object.value(QStringLiteral("data")).toObject().value(QStringLiteral("token")).toString();
    if (token.isEmpty()) {
        error.insert(QStringLiteral("message"), tr("Refresh user token: token is empty"));
        Log::log(LogType(2), QStringLiteral("Refresh user token: %1\n%2").arg(QStringLiteral("token is empty"), answerText),
                 QStringLiteral("refreshUserToken"), __LINE__, false);
        return error;
    }
    // The answer may come after the user logged in again: the log-in's token stays, and the
    // caller goes on with it.
    properties = document->getProperties();
    if (properties.getString(QStringLiteral("access_token"), QString()) != refreshed) {
        Log::log(LogType(1), QStringLiteral("Refresh user token: a log-in replaced the token meanwhile; it is kept"),
                 QStringLiteral("refreshUserToken"), __LINE__, false);
        return IError();
    }
    properties.insert(QStringLiteral("access_token"), token);
    document->setProperties(properties);
    document->appendHeader(QStringLiteral("X-User-Token"), token);
    qDebug().noquote() << "result token:" << QStringLiteral("***");
    return IError();
}

void ApiBase::cancelRequest()
{
    m_cancel.store(true);
    emit Quit();
}

void ApiBase::stop(int writeGraceMs)
{
    m_writeGraceMs.store(writeGraceMs);
    m_stopped.store(true);
    if (writeGraceMs <= 0) {
        cancelRequest();
        return;
    }
    // The waiting send decides: a read ends at once, a write waits out its grace.
    emit Quit();
}

void ApiBase::onRequestReply(const IProperties &reply)
{
    const int awaited = m_awaitedId.load();
    if (awaited != 0 && reply.value(QStringLiteral("id")).toInt() == awaited) {
        m_reply = reply;
        emit Quit();
    }
    emit RequestReply(reply);
}
