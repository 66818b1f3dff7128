#pragma once

#include "document/iproperties.h"
#include "network/ierror.h"
#include "network/network.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QMutex>
#include <QObject>
#include <atomic>

class Document;

// Base of the REST clients. A client is bound to one document (its server URL and request
// headers) and sends either fire-and-forget or blocking: the calling thread waits in a local
// event loop until its reply, a time-out or a cancel. A blocking send repairs an expired login
// once: on 401 it refreshes the access token and repeats the request (not for the log-in and
// token-refresh requests themselves, whose 401 is passed on as it came). A 401 that the repair
// does not mend ends the document's server session (Document::endSession).
class ApiBase : public QObject
{
    Q_OBJECT
public:
    // The endpoints that give a login: their 401 is a refused login, never an expired one.
    static const QString LogInPath;        // "api/auth/log_in.json"
    static const QString RefreshTokenPath; // "api/auth/refresh_token/"

    explicit ApiBase(Document *document = nullptr, QObject *parent = nullptr);
    ~ApiBase() override;

    void setDocument(Document *document);
    Document *getDocument() const;

    // The next request id, shared by every requester of the process so that replies are
    // told apart by id.
    static int getSeqNo();
    int getTimeOut(Network::eSendType type) const;
    // How long a blocking send of that kind waits for its answer (the table over the tests'
    // divisor).
    static int waitLimitMs(Network::eSendType type);

    // The fingerprint of the certificate the server must show for this client's requests
    // over HTTPS (see NetworkManager); empty: any. A password goes only with one set.
    void setCertificatePin(const QString &fingerprint);
    // The certificate the server showed for the last blocking send over HTTPS; empty over
    // HTTP or when no answer came.
    QString peerCertificate() const;
    // A window that stays usable while it waits (its Cancel ends the wait) lets user input
    // through this client's blocking sends; by default it waits until they end.
    void setUserInputDuringWaits(bool allowed) { m_inputDuringWaits.store(allowed); }

    int asyncSendRequest(const QString &path, Network::eSendType type, Network::eCustomer customer,
                         const QByteArray &data = QByteArray(),
                         const QHash<QString, QVariant> &parameters = QHash<QString, QVariant>());
    QByteArray awaitSendRequest(const QString &path, Network::eSendType type, Network::eCustomer customer,
                                const QByteArray &data, IError *error);
    QByteArray awaitSendRequest_(const QString &path, Network::eSendType type, Network::eCustomer customer,
                                 const QByteArray &data, IError *error);

    QJsonDocument awaitGetJson(const QString &path, Network::eCustomer customer, IError *error);
    QJsonDocument awaitPutJson(const QString &path, Network::eCustomer customer, const QJsonDocument &body,
                               IError *error);
    QJsonDocument awaitPostJson(const QString &path, Network::eCustomer customer, const QJsonDocument &body,
                                IError *error);
    QJsonDocument awaitDelete(const QString &path, Network::eCustomer customer, IError *error);
    QByteArray awaitGetResource(const QString &path, Network::eCustomer customer, IError *error);

    IError refreshUserToken();
    // The repair of an expired token: a refresh, after which a document the server gave no
    // new token forgets the one it holds, so that later 401 answers are passed on as they come.
    IError renewAccessToken();

    // A request the server refused even after the repair of the login (status 401): every
    // later one of the session is refused too, so a job that gets one stops, and says why
    // with refusalText.
    static bool isRefusal(const IError &error) { return error.getStatusCode() == 401; }
    static QString refusalText(const IError &error);

    // Ends a blocking wait in progress (from any thread) with status 409.
    void cancelRequest();
    // Cancels the wait in progress and refuses every later blocking send with status 409, so a
    // stop that falls between two requests of a job is not lost. With writeGraceMs, a PUT,
    // POST or DELETE under way is given that long more for its answer before it is
    // cancelled: the answer tells the job what the server did (the uid of a new item), which
    // a cancel would leave unknown while the server may well have done it.
    void stop(int writeGraceMs = 0);
    bool isStopped() const { return m_stopped.load(); }

    // Test seam: blocking waits last getTimeOut() / divisor, and a stop's grace for a change
    // under way its time / divisor. The table itself never changes.
    static void setTimeOutDivisorForTests(int divisor);

    // Texts shown, logged or stored never show secrets: the values of secret names
    // (passwords, pass codes, secrets, tokens, web tokens, API, SSH and private keys,
    // authorization, cookies, session ids and credentials, in any letter case) become "***",
    // read by the structure they stand in: JSON members (also JSON inside JSON strings,
    // printed dictionaries and Qt's debug prints of maps and hashes, quoted or not, nested or
    // not; an array or object under such a name goes whole), header fields (an authorization
    // keeps its scheme, "Bearer ***"; a cookie header masks each cookie's value and keeps a
    // set cookie's attributes), query strings, fragments and form bodies (names and values
    // percent-encoded or not), assignments, command-line options, XML elements, YAML keys and
    // blocks, a URL's password (also JSON-escaped), and the body of a PEM private key. Names
    // that speak about a secret ("password_policy", "secret_question", "Passwords: 3") keep
    // their values, and a bare "token" in prose counts only before a value that looks like
    // one. One pass over the text: the time grows with the text's length alone. Safe to call
    // from any thread.
    static QString maskSecrets(const QString &text);

signals:
    void Quit();
    void SendRequest(const IProperties &record);
    // A blocking send gave up waiting (time-out, cancel, stop): its answer is no longer wanted.
    void AbandonRequest(int id);
    void RequestReply(const IProperties &reply);

public slots:
    void onRequestReply(const IProperties &reply);

protected:
    // One blocking exchange whose request carries these headers on top of the document's.
    QByteArray awaitSendWithHeaders(const QString &path, Network::eSendType type, Network::eCustomer customer,
                                    const QByteArray &data, IError *error,
                                    const QHash<QString, QVariant> &extraHeaders);
    IProperties buildRecord(int id, const QString &path, Network::eSendType type, Network::eCustomer customer,
                            const QByteArray &data, const QHash<QString, QVariant> &extraHeaders) const;

private:
    QByteArray exchange(const QString &path, Network::eSendType type, Network::eCustomer customer,
                        const QByteArray &data, IError *error, const QHash<QString, QVariant> &extraHeaders);

    Document *m_document = nullptr;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_stopped{false};
    std::atomic<int> m_writeGraceMs{0};
    IProperties m_reply;
    std::atomic<int> m_awaitedId{0};
    bool m_refresh = false;
    std::atomic<bool> m_inputDuringWaits{false};
    QString m_certificatePin;
    QString m_peerCertificate;
    mutable QMutex m_mutex;
    // The network manager's replies to this client, cut by the destructor itself.
    QMetaObject::Connection m_replies;
};
