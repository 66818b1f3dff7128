/*
 * Accepts connections either as plain sockets or as QSslSocket ones that start the server side of
 * TLS before being queued.
 */
#include "simserver/simtcpserver.h"

#include <QSslSocket>

void SimTcpServer::setTlsConfiguration(const QSslConfiguration &configuration)
{
    m_tls = configuration;
    // The certificate alone decides the mode, so a configuration without one switches back to
    // plain sockets for later connections.
    m_secure = !configuration.localCertificate().isNull();
}

void SimTcpServer::incomingConnection(qintptr socketDescriptor)
{
    if (!m_secure) {
        QTcpServer::incomingConnection(socketDescriptor);
        return;
    }
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    socket->setSslConfiguration(m_tls);
    // A client that gives up on the handshake just leaves; nothing to report.
    connect(socket, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), socket,
            [socket](const QList<QSslError> &) { socket->ignoreSslErrors(); });
    socket->startServerEncryption();
    // Queued while the handshake may still be running.
    addPendingConnection(socket);
}
