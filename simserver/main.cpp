// morvande-simserver: the simulated location server as a program, for trying the
// application without a real server.

#include "simserver/simdemo.h"
#include "simserver/simnodes.h"
#include "simserver/simserver.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTextStream>
#include <QTimer>

#include <csignal>

namespace {

// The handlers set these flags and the timer in main() polls them. This type is one a signal
// handler may write.
volatile std::sig_atomic_t stopRequested = 0;
volatile std::sig_atomic_t endSessionsRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

// Several signals between two polls end the sessions once, since the flag does not count them.
void requestEndSessions(int)
{
    endSessionsRequested = 1;
}

} // namespace

// Reads the options, sets up the server, then runs the event loop until a signal stops it. Exit
// code 2 means a bad option value or unusable TLS files; 1 means that the demo firmware, the data
// file or listening failed.
int main(int argc, char *argv[])
{
    // The demo floor plans are drawn with fonts; no display is needed for that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen in this constructor, so the variable above has to be set
    // first. It must be a QGuiApplication: drawFloorPlan() leaves out the plan titles under any
    // other application object.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("morvande-simserver"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.8.6"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulated location server: REST API and stream on one port.\n"
        "SIGUSR1 ends every session, as a server that forgets its sessions does: every token it issued\n"
        "is refused and cannot be refreshed, and the stream connections drop; clients log in again.\n"
        "The server prints its process id when it starts; send the signal to that process only,\n"
        "for example: kill -USR1 12345"));
    parser.addHelpOption();
    parser.addVersionOption();
    // Defaults are given as text and go through the same parsing and range checks below as values
    // typed by the user.
    const QCommandLineOption listenOption(QStringLiteral("listen"),
                                          QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                          QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port (default 8765; 0 picks a free one)."),
                                        QStringLiteral("port"), QStringLiteral("8765"));
    const QCommandLineOption demoOption(QStringLiteral("demo"),
                                        QStringLiteral("Seed the demo company and project."));
    const QCommandLineOption dataOption(QStringLiteral("data"),
                                        QStringLiteral("Keep the server's data in this file across restarts."),
                                        QStringLiteral("file"));
    const QCommandLineOption certOption(QStringLiteral("tls-cert"),
                                        QStringLiteral("Serve TLS with this PEM certificate."),
                                        QStringLiteral("file"));
    const QCommandLineOption keyOption(QStringLiteral("tls-key"),
                                       QStringLiteral("PEM private key (RSA) of the certificate."),
                                       QStringLiteral("file"));
    const QCommandLineOption prefixOption(QStringLiteral("prefix"),
                                          QStringLiteral("Serve under this path, e.g. /base."),
                                          QStringLiteral("path"));
    const QCommandLineOption tokenOption(QStringLiteral("token-lifetime"),
                                         QStringLiteral("Token lifetime in seconds (0: never expire; default 3600)."),
                                         QStringLiteral("seconds"), QStringLiteral("3600"));
    const QCommandLineOption rateOption(QStringLiteral("pos-interval"),
                                        QStringLiteral("Milliseconds between tag position reports (default 1000)."),
                                        QStringLiteral("ms"), QStringLiteral("1000"));
    const QCommandLineOption noItOption(QStringLiteral("no-it-diagram"),
                                        QStringLiteral("Answer 404 on the IT diagram endpoints."));
    const QCommandLineOption keepUidsOption(QStringLiteral("keep-uids"),
                                            QStringLiteral("Keep the uid a client sends on insert instead of assigning a fresh one."));
    const QCommandLineOption firmwareOption(
        QStringLiteral("write-demo-firmware"),
        QStringLiteral("Write the demo's firmware image and package into this folder, then exit."),
        QStringLiteral("folder"));
    parser.addOptions({listenOption, portOption, demoOption, dataOption, certOption, keyOption,
                       prefixOption, tokenOption, rateOption, noItOption, keepUidsOption, firmwareOption});
    // Ends the program itself for --help, --version and unknown options, so nothing below runs in
    // those cases.
    parser.process(app);

    QTextStream err(stderr);
    QTextStream out(stdout);

    // Handled before the server exists, so this mode needs no port and does not check the other
    // options' values.
    if (parser.isSet(firmwareOption)) {
        QString error;
        const QStringList written = SimDemo::writeFirmware(parser.value(firmwareOption), &error);
        // An empty list is the sign of failure, with the reason in error; success gives two paths,
        // the image and the package.
        if (written.isEmpty()) {
            err << error << '\n';
            return 1;
        }
        for (const QString &path : written)
            out << path << '\n';
        return 0;
    }

    SimServer server;
    // Nobody reads the log of a long run; keep memory flat.
    server.setRequestLogLimit(1000);
    // Shared by the number conversions below. Each one overwrites it, so it has to be tested
    // before the next conversion.
    bool ok = false;
    const int port = parser.value(portOption).toInt(&ok);
    // This range lets the cast to quint16 at listen() keep the value: 65536 would otherwise turn
    // into 0, which asks for a free port.
    if (!ok || port < 0 || port > 65535) {
        err << "Bad port: " << parser.value(portOption) << '\n';
        return 2;
    }
    const QHostAddress address(parser.value(listenOption));
    // QHostAddress parses numeric addresses and looks up no names, so "localhost" ends here too.
    if (address.isNull()) {
        err << "Bad listen address: " << parser.value(listenOption) << '\n';
        return 2;
    }
    const qint64 lifetimeS = parser.value(tokenOption).toLongLong(&ok);
    if (!ok || lifetimeS < 0) {
        err << "Bad token lifetime: " << parser.value(tokenOption) << '\n';
        return 2;
    }
    // The option is in seconds and the server takes milliseconds: 3600 becomes 3600000, and 0
    // stays 0.
    server.setTokenLifetimeMs(lifetimeS * 1000);
    const int intervalMs = parser.value(rateOption).toInt(&ok);
    // The shortest interval accepted is 10 ms.
    if (!ok || intervalMs < 10) {
        err << "Bad position interval: " << parser.value(rateOption) << '\n';
        return 2;
    }
    server.nodes()->setPositionIntervalMs(intervalMs);
    server.setItDiagramSupported(!parser.isSet(noItOption));
    // The option is the inverse of the setting: giving --keep-uids turns fresh uids off.
    server.setAssignFreshUids(!parser.isSet(keepUidsOption));
    if (parser.isSet(prefixOption))
        server.setPathPrefix(parser.value(prefixOption));

    // Either option alone enters this branch. The missing one then has an empty file name, which
    // cannot be opened, so the program stops instead of serving without TLS.
    if (parser.isSet(certOption) || parser.isSet(keyOption)) {
        QFile certFile(parser.value(certOption));
        QFile keyFile(parser.value(keyOption));
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
            err << "Cannot read the TLS certificate or key\n";
            return 2;
        }
        const QSslCertificate certificate(&certFile, QSsl::Pem);
        const QSslKey key(&keyFile, QSsl::Rsa, QSsl::Pem);
        // Both constructors return a null object for content they cannot parse, so this catches
        // files that could be read but hold the wrong thing.
        if (certificate.isNull() || key.isNull()) {
            err << "The TLS certificate or key is not valid PEM\n";
            return 2;
        }
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(certificate);
        tls.setPrivateKey(key);
        // Clients are not asked for a certificate of their own.
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        server.setTlsConfiguration(tls);
    }

    // Comes before the demo step, which depends on the projects the server already holds:
    // SimDemo::seed() only restarts the tags when it finds a project with the demo's name, and
    // creates everything otherwise.
    if (parser.isSet(dataOption)) {
        QString error;
        if (!server.setDataFile(parser.value(dataOption), &error)) {
            err << "Cannot use the data file: " << error << '\n';
            return 1;
        }
    }
    if (parser.isSet(demoOption))
        server.seedDemo();
    else {
        // A data file holding the demo project keeps its tags moving.
        for (const SimState::Project &project : server.state().projects) {
            // The project is recognised by its name alone, so one that has been renamed gets no
            // moving tags here.
            if (project.name == QLatin1String(SimDemo::ProjectName))
                SimDemo::startTags(server, project.uid);
        }
    }

    // A signal only sets a flag; the event loop looks at it and ends normally, so the
    // data file is saved. Set before the server says it listens, so that a
    // signal sent once it has said so is taken.
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    // Without a handler, SIGUSR1 would by default kill the process.
    std::signal(SIGUSR1, requestEndSessions);
    if (!server.listen(address, quint16(port))) {
        err << "Cannot listen on " << address.toString() << ':' << port << ": "
            << server.errorString() << '\n';
        return 1;
    }
    // Printed after listen() and taken from the server, because with port 0 the real port is not
    // known earlier.
    out << "Simulated location server at " << server.baseUrl() << " (stream "
        << server.wsUrl() << ")\n";
    // Its own id, so that a person ends the sessions of this server and of no other.
    const qint64 pid = QCoreApplication::applicationPid();
    out << "Process id " << pid << ": kill -USR1 " << pid << " ends every session of this server\n";
    if (parser.isSet(demoOption))
        out << "Demo login: " << SimDemo::AdminEmail << " / " << SimDemo::Password << '\n';
    // The stream is buffered and the event loop may run for hours; without this, a script waiting
    // for these lines through a pipe would not see them.
    out.flush();

    QTimer stopWatch;
    // The lambda holds server and out by reference; both outlive the event loop, as they are
    // locals of main().
    QObject::connect(&stopWatch, &QTimer::timeout, &app, [&server, &out]() {
        if (endSessionsRequested) {
            // Cleared before the call, so that a signal arriving while the sessions are being
            // ended sets it again and is handled at the next tick.
            endSessionsRequested = 0;
            server.endSessions();
            out << "Every session ended\n";
            out.flush();
        }
        // Tested last, so that when both signals came within one tick the sessions are ended
        // first. quit() makes exec() return, and the save below follows.
        if (stopRequested)
            QCoreApplication::quit();
    });
    // A signal is acted on within about 200 ms, as long as the event loop is not busy.
    stopWatch.start(200);
    const int result = app.exec();
    QString error;
    // A failed save is reported on stderr only; the exit code stays that of the event loop.
    if (!server.save(&error))
        err << "Cannot save the data file: " << error << '\n';
    return result;
}
