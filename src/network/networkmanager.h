#pragma once

#include "document/iproperties.h"
#include "network/ierror.h"

#include <QNetworkRequest>
#include <QHash>
#include <QObject>

class QNetworkAccessManager;
class QNetworkReply;
class QSslCertificate;

// The single access point for HTTP: request records come in by signal, replies go out as reply
// records broadcast to every REST client. It lives on the GUI thread and knows nothing about
// endpoints, JSON or login.
class NetworkManager : public QObject
{
    Q_OBJECT
public:
    static NetworkManager *GetInstance();
    static void Shut();

    QNetworkRequest createRequest(const IProperties &record) const;
    void sendRequest(const IProperties &record);

    static IError collectReplyError(QNetworkReply *reply);
    static void handleErrorMessage(IError &error);

    // The fingerprint by which the user tells certificates apart: the SHA-256 digest of the
    // certificate in hexadecimal pairs ("3A:F1:..."); empty for a null certificate.
    static QString fingerprint(const QSslCertificate &certificate);

    // Made on first use, on the GUI thread (see accessManager's definition).
    QNetworkAccessManager *accessManager();

signals:
    void RequestReplyImage(const IProperties &reply);
    void RequestReplyNodes(const IProperties &reply);
    void RequestReply(const IProperties &reply);

public slots:
    void onSendRequest(const IProperties &record);
    void onReplyFinished();
    // The request of that id is aborted when its answer has not come yet: its connection is
    // free for the next request (a server that never answers would hold it for good).
    void onAbandonRequest(int id);

    // A request record may carry a "certificate": the fingerprint the server must show. Over
    // HTTPS such a request has connections of its own, each checked when its handshake is
    // done, before a byte of the request goes; a server that shows another certificate gets
    // nothing, and the reply says so ("error" number 6, its "certificate" the one shown).
    // Every reply record of an HTTPS request names the certificate the server showed in
    // "certificate".
    //
    // The URL a request record is sent to: the record's server address ("url", its scheme
    // reduced to http or https) joined with its "path" by exactly one slash.
    static QString requestUrl(const IProperties &record);

private:
    NetworkManager();
    ~NetworkManager() override;

    QNetworkAccessManager *m_accessManager = nullptr;
    // The requests on their way, by id.
    QHash<int, QNetworkReply *> m_pending;
    static NetworkManager *m_networkManager;
};
