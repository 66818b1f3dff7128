#include "network/apibase.h"

#include "common/log.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "network/networkmanager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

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

// Names whose values are secrets, without regard to case: a name that holds "password",
// "passwd" or "secret" ("client_secret", "PasswordConfirm"), or that is or ends in "token",
// "pwd", an API key, "authorization", "cookie" or a session id ("X-User-Token",
// "refresh_token", "authToken", "x-api-key", "Set-Cookie"). "X-User-Email" or "token_type"
// stay readable. A bare "token" counts only where the caller says it is a name.
bool isSecretName(const QStringRef &name, bool bareTokenIsSecret)
{
    static const QLatin1String held[] = {QLatin1String("password"), QLatin1String("passwd"),
                                         QLatin1String("secret")};
    static const QLatin1String endings[] = {QLatin1String("token"),         QLatin1String("pwd"),
                                            QLatin1String("apikey"),        QLatin1String("api_key"),
                                            QLatin1String("api-key"),       QLatin1String("authorization"),
                                            QLatin1String("cookie"),        QLatin1String("sessionid"),
                                            QLatin1String("session_id"),    QLatin1String("session-id")};
    for (const QLatin1String &word : held) {
        if (name.contains(word, Qt::CaseInsensitive))
            return true;
    }
    for (const QLatin1String &ending : endings) {
        if (name.endsWith(ending, Qt::CaseInsensitive))
            return bareTokenIsSecret || name.size() > ending.size() || ending != QLatin1String("token");
    }
    return false;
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
    connect(manager, &NetworkManager::RequestReply, this, &ApiBase::onRequestReply,
            Qt::ConnectionType(Qt::AutoConnection | Qt::UniqueConnection));
}

ApiBase::~ApiBase() = default;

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

int ApiBase::getTimeOut(Network::eSendType type) const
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

void ApiBase::setTimeOutDivisorForTests(int divisor)
{
    g_timeOutDivisor.store(qMax(1, divisor));
}

QString ApiBase::maskSecrets(const QString &text)
{
    struct Cut
    {
        int start;
        int length;
        QString replacement;
    };
    QList<Cut> cuts;
    // Ranges already masked are not looked at again by a later rule.
    const auto taken = [&cuts](int position) {
        for (const Cut &cut : qAsConst(cuts)) {
            if (position >= cut.start && position < cut.start + cut.length)
                return true;
        }
        return false;
    };
    const auto mask = [&cuts, &taken](int start, int length, const QString &replacement) {
        if (length > 0 && !taken(start))
            cuts.append({start, length, replacement});
    };

    // Most texts name no secret at all, and a large answer is then handed back without the
    // passes below. The stems cover every name isSecretName() takes.
    static const QRegularExpression secretStem(
        QStringLiteral("pass|secret|token|pwd|key|authorization|cookie|session"),
        QRegularExpression::CaseInsensitiveOption);
    const bool namesSecrets = secretStem.match(text).hasMatch();
    if (!namesSecrets && !text.contains(QLatin1String("://")))
        return text;

    if (namesSecrets) {
        // JSON members, in any nesting: "name": "value" or a number. An empty value shows that
        // nothing was given and stays.
        static const QRegularExpression jsonMember(
            QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.){1,200})\"\\s*:\\s*(\"(?:[^\"\\\\]|\\\\.)*\"|-?\\d[0-9.eE+-]*)"));
        for (auto it = jsonMember.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            if (isSecretName(match.capturedRef(1), true) && match.capturedRef(2) != QLatin1String("\"\""))
                mask(match.capturedStart(2), match.capturedLength(2), QStringLiteral("\"***\""));
        }

        // Header fields, "Name: value", at the start of a line or inside one. A field of its own
        // line masks the rest of the line (a password may hold blanks); one inside a line masks a
        // word, so the fields after it stay readable. A bare "token" inside a line is prose
        // ("Refresh user token: ..."), not a field.
        static const QRegularExpression headerField(
            QStringLiteral("(?<![\\w-])([A-Za-z][A-Za-z0-9_-]*)[ \\t]*:[ \\t]*(?=[^\\s])"));
        static const QRegularExpression authScheme(
            QStringLiteral("^(?:Bearer|Basic|Digest|Token|Negotiate|NTLM)[ \\t]+(?=\\S)"),
            QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression word(QStringLiteral("^[^\\s,;)\\]}]+"));
        // Whether only blanks stand between the start of the line and the field, followed along
        // the text once however long its lines are.
        int scanned = 0;
        bool blankSoFar = true;
        for (auto it = headerField.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const QStringRef name = match.capturedRef(1);
            for (const int nameStart = match.capturedStart(1); scanned < nameStart; ++scanned) {
                const QChar c = text.at(scanned);
                if (c == QLatin1Char('\n'))
                    blankSoFar = true;
                else if (!c.isSpace())
                    blankSoFar = false;
            }
            const bool ownLine = blankSoFar;
            if (!isSecretName(name, ownLine))
                continue;
            int valueStart = match.capturedEnd(0);
            int lineEnd = text.indexOf(QLatin1Char('\n'), valueStart);
            if (lineEnd < 0)
                lineEnd = text.size();
            if (lineEnd > valueStart && text.at(lineEnd - 1) == QLatin1Char('\r'))
                --lineEnd;
            QStringRef value = text.midRef(valueStart, lineEnd - valueStart);
            if (name.endsWith(QLatin1String("authorization"), Qt::CaseInsensitive)) {
                const QRegularExpressionMatch scheme = authScheme.match(value);
                if (scheme.hasMatch()) {
                    valueStart += scheme.capturedLength();
                    value = value.mid(scheme.capturedLength());
                }
            }
            int length = value.size();
            if (!ownLine && !name.endsWith(QLatin1String("cookie"), Qt::CaseInsensitive))
                length = word.match(value).capturedLength();
            if (text.midRef(valueStart, length) != QLatin1String("***"))
                mask(valueStart, length, QStringLiteral("***"));
        }

        // Query strings and form bodies: name=value after "?", "&", ";" or a blank.
        static const QRegularExpression formField(
            QStringLiteral("(?:^|(?<=[?&;\\s]))([A-Za-z][A-Za-z0-9_.\\[\\]-]*)=([^&\\s#;\"',)}\\]]+)"));
        for (auto it = formField.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            if (isSecretName(match.capturedRef(1), true) && match.capturedRef(2) != QLatin1String("***"))
                mask(match.capturedStart(2), match.capturedLength(2), QStringLiteral("***"));
        }
    }

    // The password of a URL's user information: scheme://user:password@host.
    static const QRegularExpression userInfo(
        QStringLiteral("\\b[A-Za-z][A-Za-z0-9+.-]*://[^/\\s:@]+:([^/\\s@]+)@"));
    for (auto it = userInfo.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedRef(1) != QLatin1String("***"))
            mask(match.capturedStart(1), match.capturedLength(1), QStringLiteral("***"));
    }

    if (cuts.isEmpty())
        return text;
    // Ranges that overlap become one, masked as a whole.
    std::sort(cuts.begin(), cuts.end(), [](const Cut &a, const Cut &b) { return a.start < b.start; });
    QList<Cut> merged;
    for (const Cut &cut : qAsConst(cuts)) {
        if (!merged.isEmpty() && cut.start < merged.last().start + merged.last().length) {
            Cut &last = merged.last();
            last.length = qMax(last.start + last.length, cut.start + cut.length) - last.start;
            continue;
        }
        merged.append(cut);
    }
    QString masked = text;
    for (int i = merged.size() - 1; i >= 0; --i)
        masked.replace(merged.at(i).start, merged.at(i).length, merged.at(i).replacement);
    return masked;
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
        if (waiting() && !m_stopped.load())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        const int graceMs = m_writeGraceMs.load();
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
                graceLoop.exec(QEventLoop::ExcludeUserInputEvents);
            }
        }
        if (m_reply.isEmpty() && m_stopped.load())
            m_cancel.store(true);
    }

    if (!m_reply.isEmpty()) {
        record = IError(m_reply.value(QStringLiteral("error")).toHash());
        result = m_reply.value(QStringLiteral("result")).toByteArray();
    } else {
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
    IError local;
    QByteArray result = awaitSendRequest_(path, type, customer, data, &local);
    Document *document = getDocument();
    const bool expired = local.getStatusCode() == 401 && document && !isLogInPath(path);
    if (expired && !m_refresh && document->getProperties().contains(QStringLiteral("access_token"))) {
        m_refresh = true;
        if (renewAccessToken().getMessage().isEmpty()) {
            local = IError();
            result = awaitSendRequest_(path, type, customer, data, &local);
        }
        m_refresh = false;
    }
    // Refused even after the repair: the server no longer knows the session.
    if (expired && local.getStatusCode() == 401)
        document->endSession(tr("%1 refused: %2").arg(path, local.getMessage()));
    if (error)
        *error = local;
    return result;
}

IError ApiBase::renewAccessToken()
{
    const IError refreshed = refreshUserToken();
    Document *document = getDocument();
    if (!refreshed.getMessage().isEmpty() && document) {
        IProperties properties = document->getProperties();
        properties.remove(QStringLiteral("access_token"));
        document->setProperties(properties);
    }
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
    QJsonObject body;
    body.insert(QStringLiteral("email"), properties.getString(QStringLiteral("access_login"), QString()));
    body.insert(QStringLiteral("token"), properties.getString(QStringLiteral("access_token"), QString()));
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
    properties = document->getProperties();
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
