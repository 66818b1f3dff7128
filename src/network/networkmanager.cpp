#include "network/networkmanager.h"

#include "common/log.h"
#include "common/utils.h"
#include "document/metatypes.h"
#include "network/apibase.h"
#include "network/apierror.h"
#include "network/network.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QMutex>
#include <QThread>

NetworkManager *NetworkManager::m_networkManager = nullptr;

NetworkManager::NetworkManager() = default;

NetworkManager::~NetworkManager() = default;

NetworkManager *NetworkManager::GetInstance()
{
    // A transfer job's thread and the GUI thread may ask for the first time at once.
    static QBasicMutex creation;
    QMutexLocker lock(&creation);
    if (!m_networkManager) {
        // Records cross threads in queued signals.
        registerDocumentMetaTypes();
        qRegisterMetaType<ApiError>("ApiError");
        m_networkManager = new NetworkManager();
        // The access point must live on the GUI thread: created on a transfer job's
        // thread it would die with that thread and every later request would time out.
        QThread *gui = QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr;
        if (gui && m_networkManager->thread() != gui)
            m_networkManager->moveToThread(gui);
        // Qt's access manager runs a thread of its own that only its destructor ends. Left
        // running, it would still handle the server's closing connections while the process
        // tears down its globals, so the access point goes with the application object.
        static bool shutWithTheApplication = false;
        if (!shutWithTheApplication) {
            qAddPostRoutine(&NetworkManager::Shut);
            shutWithTheApplication = true;
        }
    }
    return m_networkManager;
}

void NetworkManager::Shut()
{
    delete m_networkManager;
    m_networkManager = nullptr;
}

QNetworkAccessManager *NetworkManager::accessManager()
{
    // Not made with the access point, which the first client may ask for on its worker
    // thread: Qt's access manager keeps a member object (its network configuration
    // watcher) on the thread that made it, and moving the manager does not take it along.
    // Requests are only sent on the GUI thread, so it is made there.
    if (!m_accessManager)
        m_accessManager = new QNetworkAccessManager(this);
    return m_accessManager;
}

QString NetworkManager::requestUrl(const IProperties &record)
{
    const QString documentUrl = record.value(QStringLiteral("url")).toString();
    const QString path = record.value(QStringLiteral("path")).toString();
    QString url = fullHttpUrl(hostFromUrl(documentUrl), isSecureUrl(documentUrl)).trimmed();
    const bool pathSlash = path.startsWith(QLatin1Char('/'));
    const bool urlSlash = url.endsWith(QLatin1Char('/'));
    if (pathSlash && urlSlash)
        url += path.mid(1);
    else if (!pathSlash && !urlSlash)
        url += QLatin1Char('/') + path;
    else
        url += path;
    return url;
}

QNetworkRequest NetworkManager::createRequest(const IProperties &record) const
{
    QNetworkRequest request(QUrl(requestUrl(record), QUrl::TolerantMode));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QHash<QString, QVariant> headers = record.value(QStringLiteral("headers")).toHash();
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toString().toUtf8());
    request.setRawHeader("X-User-Agent", UserAgent().toUtf8());
    request.setPriority(QNetworkRequest::HighPriority);
    // Field servers commonly run with self-signed certificates: they are not verified.
    QSslConfiguration tls = request.sslConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    request.setSslConfiguration(tls);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // A name to verify is part of what Qt keeps connections apart by: a request that must
    // meet a certain certificate never rides on a connection that nobody checked for it.
    if (!record.value(QStringLiteral("certificate")).toString().isEmpty()
        && request.url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        request.setPeerVerifyName(request.url().host());
    return request;
}

QString NetworkManager::fingerprint(const QSslCertificate &certificate)
{
    if (certificate.isNull())
        return QString();
    const QByteArray digest = certificate.digest(QCryptographicHash::Sha256).toHex().toUpper();
    QString text;
    text.reserve(digest.size() * 3 / 2);
    for (int i = 0; i < digest.size(); i += 2) {
        if (i > 0)
            text += QLatin1Char(':');
        text += QLatin1String(digest.mid(i, 2));
    }
    return text;
}

void NetworkManager::sendRequest(const IProperties &record)
{
    const int type = record.value(QStringLiteral("type"), 0).toInt();
    if (type < Network::Get || type > Network::GetImage)
        return;
    const QNetworkRequest request = createRequest(record);
    const QByteArray data = record.value(QStringLiteral("data")).toByteArray();
    QNetworkAccessManager *access = accessManager();
    QNetworkReply *reply = nullptr;
    switch (type) {
    case Network::Put:
        reply = access->put(request, data);
        break;
    case Network::Post:
        reply = access->post(request, data);
        break;
    case Network::Delete:
        reply = access->deleteResource(request);
        break;
    default:
        reply = access->get(request);
        break;
    }
    if (type == Network::Put || type == Network::Post)
        reply->setProperty("data", record.value(QStringLiteral("data")));
    // Handshake errors never stop the exchange, but they are worth a line in the log.
    connect(reply, &QNetworkReply::sslErrors, reply, [reply](const QList<QSslError> &errors) {
        for (const QSslError &error : errors)
            Log::log(LogType(2), QStringLiteral("TLS: %1 (%2)").arg(error.errorString(), reply->url().host()),
                     QStringLiteral("sendRequest"), __LINE__, false);
    });
    reply->ignoreSslErrors();
    // Called on the GUI thread while the connection's thread waits: an abort here stops the
    // request before any of it is sent.
    const QString expected = record.value(QStringLiteral("certificate")).toString();
    connect(reply, &QNetworkReply::encrypted, reply, [reply, expected] {
        const QString shown = fingerprint(reply->sslConfiguration().peerCertificate());
        reply->setProperty("certificate", shown);
        if (!expected.isEmpty() && shown != expected) {
            reply->setProperty("certificateRefused", true);
            reply->abort();
        }
    });
    for (const char *key : {"id", "url", "path", "type", "customer", "parameters"})
        reply->setProperty(key, record.value(QString::fromLatin1(key)));
    connect(reply, &QNetworkReply::finished, this, &NetworkManager::onReplyFinished);
    const int id = record.value(QStringLiteral("id")).toInt();
    if (id > 0)
        m_pending.insert(id, reply);
}

void NetworkManager::onAbandonRequest(int id)
{
    // Aborted, the reply finishes at once; nobody waits for its id any more.
    if (QNetworkReply *reply = m_pending.value(id, nullptr)) {
        if (reply->isRunning())
            reply->abort();
    }
}

void NetworkManager::onSendRequest(const IProperties &record)
{
    sendRequest(record);
}

void NetworkManager::onReplyFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    const int id = reply->property("id").toInt();
    if (m_pending.value(id, nullptr) == reply)
        m_pending.remove(id);
    const int customer = reply->property("customer").toInt();
    IProperties record;
    record.insert(QStringLiteral("id"), reply->property("id"));
    record.insert(QStringLiteral("path"), reply->property("path"));
    record.insert(QStringLiteral("url"), reply->url().toString());
    record.insert(QStringLiteral("type"), reply->property("type"));
    record.insert(QStringLiteral("customer"), customer);
    record.insert(QStringLiteral("data"), reply->property("data"));
    QString certificate = reply->property("certificate").toString();
    if (certificate.isEmpty())
        certificate = fingerprint(reply->sslConfiguration().peerCertificate());
    IError error = collectReplyError(reply);
    if (reply->property("certificateRefused").toBool()) {
        error = IError();
        error.insert(QStringLiteral("error_number"), int(QNetworkReply::SslHandshakeFailedError));
        error.insert(QStringLiteral("error_string"),
                     tr("the server showed another certificate (SHA-256 %1): nothing was sent").arg(certificate));
        error.insert(QStringLiteral("status_code"), 0);
        handleErrorMessage(error);
    }
    if (!certificate.isEmpty())
        error.insert(QStringLiteral("certificate"), certificate);
    record.insert(QStringLiteral("certificate"), certificate);
    record.insert(QStringLiteral("error"), error.values());
    // An aborted reply is closed: it has nothing to read.
    record.insert(QStringLiteral("result"), reply->isOpen() ? reply->readAll() : QByteArray());
    record.insert(QStringLiteral("parameters"), reply->property("parameters"));
    if (customer == Network::Nodes)
        emit RequestReplyNodes(record);
    else if (customer == Network::Image)
        emit RequestReplyImage(record);
    emit RequestReply(record);
    reply->deleteLater();
}

IError NetworkManager::collectReplyError(QNetworkReply *reply)
{
    IError error;
    error.insert(QStringLiteral("error_number"), int(reply->error()));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // For an answer the server gave, its own words ("Not Found"): Qt's text would repeat the
    // address and the status ("Error transferring http://h/x - server replied: Not Found"),
    // which the message says anyway.
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().trimmed();
    const bool answered = status > 0 && reply->error() != QNetworkReply::NoError && !reason.isEmpty();
    // Qt's text quotes the address asked for, with what the user typed into its query: every
    // window and log that shows the error shows it masked.
    error.insert(QStringLiteral("error_string"),
                 answered ? ApiBase::maskSecrets(reply->url().path()) + QStringLiteral(": ") + reason
                          : ApiBase::maskSecrets(reply->errorString()));
    error.insert(QStringLiteral("status_code"), status);
    handleErrorMessage(error);
    return error;
}

void NetworkManager::handleErrorMessage(IError &error)
{
    const int number = error.getErrorNumber();
    const int status = error.getStatusCode();
    if (number != 0 || status < 200 || status > 299) {
        // Qt's own error number would read as a second status: the text says the one the
        // server answered, in its words and its number, or the failure when none came.
        const QString text = error.getErrorString();
        QString message;
        if (number == QNetworkReply::TimeoutError)
            // The program's own time limit ran out (its record carries 408 for the code that
            // weighs it): no server answered, whatever it did meanwhile.
            message = tr("no answer came within the time limit");
        else if (status > 0 && text.isEmpty())
            message = tr("status %1").arg(status);
        else if (status > 0)
            message = tr("%1 (status %2)").arg(text, QString::number(status));
        else
            message = text.isEmpty() ? tr("no answer from the server") : text;
        error.insert(QStringLiteral("message"), message);
    } else {
        error.remove(QStringLiteral("message"));
    }
}
