#pragma once

#include "document/iproperties.h"

#include <QDialog>
#include <QHash>
#include <QHostAddress>

class QAbstractButton;
class QTimerEvent;
class QUdpSocket;

namespace Ui {
class ServerDiscoveryDialog;
}

// Finds location servers on the local network: a sweep broadcasts "Vorn-KTV" five times,
// one second apart; every answer names a server by its sender and by the IPv4 address in
// bytes 9 to 12; each such address is probed with "GET api/wshost" over HTTP and HTTPS, and
// every candidate URL that answers is listed for the user to pick.
//
// Probes carry no headers of any open project: they go to whoever answered a broadcast.
class ServerDiscoveryDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr quint16 kDatagramPort = 6100;
    static constexpr quint16 kReceivePort = 12345;
    static constexpr quint16 kHttpPort = 80;
    static constexpr quint16 kHttpsPort = 443;
    static constexpr int kBroadcasts = 5;
    static constexpr int kBroadcastIntervalMs = 1000;
    // Answers shorter than this carry no address.
    static constexpr int kMinAnswerSize = 15;

    // The addresses and ports are the network's; tests move them to loopback and free ports
    // (receivePort 0: any free port).
    explicit ServerDiscoveryDialog(QWidget *parent, const QHostAddress &broadcast = QHostAddress(QHostAddress::Broadcast),
                                   quint16 datagramPort = kDatagramPort, quint16 receivePort = kReceivePort,
                                   quint16 httpPort = kHttpPort, quint16 httpsPort = kHttpsPort);
    ~ServerDiscoveryDialog() override;

    // Starts a sweep, then runs modally: 1 when a found server was chosen.
    int exec() override;
    // The chosen candidate URL; empty unless accepted with a selection.
    QString getResult() const { return m_result; }

    void start();
    static QString ip2string(unsigned int ip);
    void sendRequest(unsigned int ip, bool plain);

    // "http://10.0.0.5" (or with ":port" when the probe port is not the scheme's own).
    QString candidateUrl(unsigned int ip, bool plain) const;
    // The candidate URLs probed so far, in the order the probes went out.
    QStringList probedUrls() const { return m_probed; }
    // The port the answers come to.
    quint16 receivePort() const;

public slots:
    void onReadPendingDatagrams();
    void onRequestReply(const IProperties &reply);

protected:
    void timerEvent(QTimerEvent *event) override;

private slots:
    void on_buttons_clicked(QAbstractButton *button);

private:
    Ui::ServerDiscoveryDialog *ui = nullptr;
    QUdpSocket *m_socket = nullptr;
    QHostAddress m_broadcast;
    quint16 m_datagramPort;
    quint16 m_httpPort;
    quint16 m_httpsPort;
    QString m_result;
    int m_counter = 0;
    // Request id of each probe still unanswered, with its candidate URL.
    QHash<int, QString> m_probes;
    QStringList m_probed;
};
