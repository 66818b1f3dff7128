#pragma once

#include <QSslConfiguration>
#include <QTcpServer>

// A TCP server that wraps every accepted connection in TLS once a server certificate
// is configured; without one it hands out plain sockets.
class SimTcpServer : public QTcpServer
{
    Q_OBJECT
public:
    using QTcpServer::QTcpServer;

    void setTlsConfiguration(const QSslConfiguration &configuration);
    bool isSecure() const { return m_secure; }

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    QSslConfiguration m_tls;
    bool m_secure = false;
};
