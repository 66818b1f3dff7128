#pragma once

#include <QSslConfiguration>
#include <QString>

// A throw-away self-signed server certificate for the simulated server's TLS mode,
// made with the openssl command in a fresh test folder.
class SimTls
{
public:
    // A server configuration with the certificate and key, or a null certificate and
    // the reason in *error when openssl is missing or fails.
    static QSslConfiguration selfSigned(QString *error = nullptr);
};
