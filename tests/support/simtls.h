#pragma once

#include <QSslConfiguration>
#include <QString>

// A throw-away self-signed server certificate for the simulated server's TLS mode,
// made with the openssl command in a fresh test folder.
class SimTls
{
public:
    // A server configuration with the certificate and key, or a null certificate and
    // the reason in *error when openssl is missing or fails. Each call makes a new key: two
    // calls give two certificates of the same name that a client tells apart.
    static QSslConfiguration selfSigned(QString *error = nullptr,
                                        const QString &commonName = QStringLiteral("127.0.0.1"));
};
