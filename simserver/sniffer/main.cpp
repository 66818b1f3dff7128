// morvande-simsniffer: a radio sniffer lying on the demo site, on a pseudo-terminal, for trying
// the application's sniffer console without a device. It prints the terminal's path; the
// console's port dialog takes that path typed in.

#include "simserver/simdemo.h"
#include "simserver/simserver.h"
#include "simserver/simsniffer.h"
#include "simserver/simsniffertraffic.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>
#include <QTimer>

#include <csignal>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

// Lines the terminal did not take yet, kept so that no line reaches the reader cut; beyond
// this a round is dropped whole, as a sniffer nobody reads loses its lines.
constexpr int kMaxBacklogBytes = 16 * 1024;

} // namespace

int main(int argc, char *argv[])
{
    // The demo's floor plans are drawn with fonts; no display is needed for that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("morvande-simsniffer"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.8.6"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulated radio sniffer: prints what a sniffer on the demo site hears into a pseudo-terminal."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption intervalOption(QStringLiteral("interval"),
                                            QStringLiteral("Milliseconds between superframes (default 500)."),
                                            QStringLiteral("ms"), QStringLiteral("500"));
    const QCommandLineOption linkOption(QStringLiteral("link"),
                                        QStringLiteral("Also make this path a symbolic link to the terminal."),
                                        QStringLiteral("path"));
    parser.addOptions({intervalOption, linkOption});
    parser.process(app);

    QTextStream err(stderr);
    QTextStream out(stdout);
    bool ok = false;
    const int intervalMs = parser.value(intervalOption).toInt(&ok);
    if (!ok || intervalMs < 1) {
        err << "Bad interval: " << parser.value(intervalOption) << '\n';
        return 2;
    }

    SimServer server;
    const QString projectUid = server.seedDemo();
    const SimState::Project *project = server.state().project(projectUid);
    if (!project) {
        err << "The demo project could not be built\n";
        return 1;
    }
    SimSnifferTraffic traffic(*project);

    SimSniffer sniffer;
    if (!sniffer.isOpen()) {
        err << "No pseudo-terminal could be opened\n";
        return 1;
    }
    // Answers from the first moment: a probe may come before the first superframe.
    sniffer.answerStat({traffic.statAnswer()});
    const QString link = parser.value(linkOption);
    if (!link.isEmpty()) {
        QFile::remove(link);
        if (!QFile::link(sniffer.slavePath(), link)) {
            err << "Cannot make the link " << link << '\n';
            return 1;
        }
    }
    out << "Simulated sniffer on " << sniffer.slavePath();
    if (!link.isEmpty())
        out << " (also " << link << ')';
    out << '\n'
        << "It hears " << traffic.anchors().size() << " anchors and " << traffic.tags().size() << " tags of \""
        << SimDemo::ProjectName << "\", " << traffic.exchanges().size() << " range exchanges a superframe\n";
    out.flush();

    QByteArray backlog;
    QTimer rounds;
    QObject::connect(&rounds, &QTimer::timeout, &app, [&] {
        sniffer.answerStat({traffic.statAnswer()});
        const QByteArrayList lines = traffic.nextRound();
        if (backlog.size() < kMaxBacklogBytes)
            backlog += lines.join();
        const qint64 written = sniffer.writeSome(backlog);
        if (written < 0) {
            err << "The terminal closed\n";
            QCoreApplication::exit(1);
            return;
        }
        backlog.remove(0, int(written));
    });
    rounds.start(intervalMs);

    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    QTimer stopWatch;
    QObject::connect(&stopWatch, &QTimer::timeout, &app, [] {
        if (stopRequested)
            QCoreApplication::quit();
    });
    stopWatch.start(200);
    const int result = app.exec();
    if (!link.isEmpty())
        QFile::remove(link);
    return result;
}
