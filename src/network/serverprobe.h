#pragma once

#include "document/iproperties.h"
#include "network/ierror.h"

#include <QHash>
#include <QObject>
#include <QStringList>

// Asks a server address whether it answers, over one scheme or several at once, before a
// log-in sends anything of the user's: "GET api/wshost" with no headers of any project. The
// wait lasts at most the request limit of a GET, whatever the number of schemes, and lets
// user input through, so that the window that waits can offer Cancel.
//
//     ServerProbe probe;
//     const QList<ServerProbe::Answer> answers = probe.run("rtls.example:8443", {"https", "http"});
//
// GUI thread only.
class ServerProbe : public QObject
{
    Q_OBJECT
public:
    struct Answer
    {
        QString url;         // the scheme and the address asked ("https://rtls.example:8443")
        IError error;        // no message when the server answered with success
        QString certificate; // over HTTPS: the fingerprint of the certificate the server showed
        bool came = false;     // the exchange ended by itself (an answer or a failure)
        bool timedOut = false; // nothing came within the request limit
        // An HTTP answer came, whatever its status: something at the address speaks HTTP
        // over that scheme.
        bool answered() const { return came && error.getStatusCode() > 0; }
    };

    explicit ServerProbe(QObject *parent = nullptr);

    // One answer per scheme, in the order of the schemes; the wait ends when each has come,
    // at the request limit, or at cancel().
    QList<Answer> run(const QString &address, const QStringList &schemes);
    // Ends a wait under way; the answers that had not come are cancelled ("Operation
    // Canceled", status 409).
    void cancel();
    bool isCancelled() const { return m_cancelled; }

signals:
    void Finished();

private slots:
    void onRequestReply(const IProperties &reply);

private:
    QHash<int, int> m_pending; // request id to the index of its answer
    QList<Answer> m_answers;
    bool m_cancelled = false;
};
