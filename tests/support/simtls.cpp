/*
 * Has the openssl command write a key and a matching self-signed certificate into a temporary
 * folder, then loads both into a server-side TLS configuration. On failure the caller gets Qt's
 * default configuration without them.
 */
#include "support/simtls.h"

#include "support/testenvironment.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>

QSslConfiguration SimTls::selfSigned(QString *error, const QString &commonName)
{
    const QString dir = TestEnvironment::makeTempDir(QStringLiteral("simtls"));
    const QString certPath = dir + QStringLiteral("/cert.pem");
    const QString keyPath = dir + QStringLiteral("/key.pem");
    QProcess openssl;
    // The -nodes option leaves the key unencrypted, so QSslKey can read it without a passphrase.
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                   QStringLiteral("/CN=") + commonName, "-keyout", keyPath, "-out", certPath});
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // waitForFinished() also returns false when the program could not be started or runs for more
    // than 30 seconds.
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit
        || openssl.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("openssl failed: %1 %2")
                         .arg(openssl.errorString(), QString::fromLocal8Bit(openssl.readAllStandardError()));
        return configuration;
    }
    QFile certFile(certPath);
    QFile keyFile(keyPath);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read the certificate or key");
        return configuration;
    }
    configuration.setLocalCertificate(QSslCertificate(&certFile, QSsl::Pem));
    configuration.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem));
    // The server side asks its clients for no certificate.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}
