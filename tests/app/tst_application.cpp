#include "support/logfiles.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <csignal>

namespace {
// The built program, next to the test programs' folder.
QString programPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/morvande");
}

// A user's desk of its own: home, settings and data folders for one run of the program.
class Desk
{
public:
    explicit Desk(const QString &name) : m_root(TestEnvironment::makeTempDir(name))
    {
        for (const char *folder : {"home", "config", "data", "cache", "runtime"})
            QDir(m_root).mkpath(QLatin1String(folder));
        QFile::setPermissions(m_root + QStringLiteral("/runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QString settingsFile() const
    {
        return m_root + QStringLiteral("/config/Kelstane Positioning/Morvande.conf");
    }
    QString dataFolder() const { return m_root + QStringLiteral("/data/Kelstane Positioning/Morvande"); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_root + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_root + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_root + QStringLiteral("/cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_root + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

    // Starts the program, waits until its event loop runs, then asks it to close the way
    // a session does (SIGTERM) and waits for the end. Returns the exit code; errors, when
    // given, gets what the program wrote to its error output.
    int runAndClose(const QStringList &arguments, QString *errors = nullptr)
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.setWorkingDirectory(m_root + QStringLiteral("/home"));
        process.setProcessChannelMode(errors ? QProcess::ForwardedOutputChannel : QProcess::ForwardedChannels);
        // What it writes is read at the end: the program must never wait on a full pipe.
        if (errors)
            process.setStandardErrorFile(m_root + QStringLiteral("/errors.txt"));
        process.start(programPath(), arguments);
        if (!process.waitForStarted(10000))
            return -100;
        // On a fresh desk the settings file is first written from inside the event loop.
        if (!QTest::qWaitFor([&] { return QFile::exists(settingsFile()); }, 60000)) {
            process.kill();
            process.waitForFinished();
            return -101;
        }
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return -102;
        }
        if (errors) {
            QFile written(m_root + QStringLiteral("/errors.txt"));
            *errors = written.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(written.readAll()) : QString();
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -103;
    }

    QStringList logLines() const { return LogFiles::lines(dataFolder() + QStringLiteral("/Log")); }

private:
    QString m_root;
};
}

class TestApplication : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(QFile::exists(programPath()), qPrintable(programPath())); }

    void firstStartThenNormalExit()
    {
        Desk desk(QStringLiteral("first-start"));
        QCOMPARE(desk.runAndClose({}), 0);

        QSettings stored(desk.settingsFile(), QSettings::IniFormat);
        QCOMPARE(stored.value(QStringLiteral("language")).toString(), QStringLiteral("en_US"));
        QVERIFY(!stored.value(QStringLiteral("MainFrame/geometry")).toByteArray().isEmpty());
        const QByteArray blob = stored.value(QStringLiteral("MorvandeSetting/setting")).toByteArray();
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QVERIFY(!QJsonDocument::fromBinaryData(blob, QJsonDocument::Validate).isNull());
        QT_WARNING_POP

        QVERIFY(!QFile::exists(desk.dataFolder() + QStringLiteral("/auto-save.ktv")));
        QVERIFY(!QFile::exists(desk.dataFolder() + QStringLiteral("/auto-save.bak")));
        QVERIFY(!QFileInfo::exists(desk.dataFolder() + QStringLiteral("/Log")));
    }

    void logArgumentWritesHourlyFiles()
    {
        Desk desk(QStringLiteral("log-first"));
        QCOMPARE(desk.runAndClose({QStringLiteral("-log")}), 0);

        const QStringList lines = desk.logLines();
        QVERIFY2(LogFiles::anyLineEndsWith(lines, QStringLiteral("Message\t:\tAuto-save: ") + desk.dataFolder()),
                 qPrintable(lines.join(QLatin1Char('\n'))));
        // The file starts with the run's first lines, as the Log dock does: the start, then,
        // after what the window logs while it is built, where the files go.
        QVERIFY2(lines.first().endsWith(QStringLiteral(" - Message\t:\tStart Morvande 2.8.6")), qPrintable(lines.first()));
        const QString whereFilesGo = QStringLiteral(" - Message\t:\tLog file output = ") + desk.dataFolder();
        QVERIFY2(LogFiles::anyLineEndsWith(lines.mid(0, 5), whereFilesGo), qPrintable(lines.mid(0, 5).join(QLatin1Char('\n'))));
        // Debug logging is on by default, so the SSL library's version is there too.
        bool ssl = false;
        for (const QString &line : lines)
            ssl = ssl || line.contains(QStringLiteral("Debug\t:\tSSL: "));
        QVERIFY(ssl);

        QDir dateFolders(desk.dataFolder() + QStringLiteral("/Log"));
        const QStringList dates = dateFolders.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(dates.size(), 1);
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$")).match(dates.first()).hasMatch());
        const QStringList hours = QDir(dateFolders.filePath(dates.first())).entryList(QDir::Files);
        QCOMPARE(hours.size(), 1);
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{2}\\.log$")).match(hours.first()).hasMatch());

        QSettings stored(desk.settingsFile(), QSettings::IniFormat);
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        const QJsonObject preferences = QJsonDocument::fromBinaryData(
            stored.value(QStringLiteral("MorvandeSetting/setting")).toByteArray()).object();
        QT_WARNING_POP
        QCOMPARE(preferences.value(QStringLiteral("debug_file")), QJsonValue(true));
    }

    // "-log" after another argument writes no files, and the program says so rather than
    // dropping it without a word; the run goes on.
    void logArgumentCountsOnlyInFirstPosition()
    {
        Desk desk(QStringLiteral("log-second"));
        QString errors;
        QCOMPARE(desk.runAndClose({QStringLiteral("-test"), QStringLiteral("-log")}, &errors), 0);
        QVERIFY(!QFileInfo::exists(desk.dataFolder() + QStringLiteral("/Log")));
        QVERIFY2(errors.contains(QStringLiteral("morvande: \"-log\" writes the log to files only as the first "
                                                "argument (morvande -log -test): this run writes none")),
                 qPrintable(errors));
    }

    // The options are read before anything needs a display: asked for its options or its
    // version, the program prints them and ends; given an argument it does not take, it says
    // so and ends with 2, starting nothing (no settings, no auto-save lock). Qt's own options
    // are taken on the way.
    void commandLineOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said"); // at the start of the output, or of the errors when the exit code is not 0
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: morvande";
        QTest::newRow("-h") << QStringList{"-h"} << 0 << "Usage: morvande";
        QTest::newRow("--help after -log") << QStringList{"-log", "--help"} << 0 << "Usage: morvande";
        QTest::newRow("--version") << QStringList{"--version"} << 0 << "Morvande 2.8.6\n";
        QTest::newRow("--version after Qt's options")
            << QStringList{"-platform", "offscreen", "-style=fusion", "--reverse", "--version"} << 0
            << "Morvande 2.8.6\n";
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << "morvande: unknown option \"--bogus\"";
        QTest::newRow("unknown after -test") << QStringList{"-test", "-x"} << 2 << "morvande: unknown option \"-x\"";
        QTest::newRow("unknown after Qt's option") << QStringList{"-style", "fusion", "--verbose"} << 2
                                                   << "morvande: unknown option \"--verbose\"";
        QTest::newRow("a project file") << QStringList{"plan.ktv"} << 2
                                        << "morvande: unknown argument \"plan.ktv\": the program opens no file "
                                           "named on its command line; open a project from its home screen or its "
                                           "\"File\" menu";
    }

    void commandLineOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        Desk desk(QStringLiteral("options"));
        QProcess process;
        QProcessEnvironment environment = desk.environment();
        // No display at all: the answer comes before the program would need one.
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process.setProcessEnvironment(environment);
        process.start(programPath(), arguments);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
        const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
        QVERIFY2(process.exitCode() == exitCode, qPrintable(QStringLiteral("%1\n%2").arg(output, errors)));
        const QString answer = exitCode == 0 ? output : errors;
        QVERIFY2(answer.startsWith(said), qPrintable(answer));
        QVERIFY2(exitCode == 0 ? errors.isEmpty() : output.isEmpty(), qPrintable(output + errors));
        // The options are listed with the refusal, so the user learns what the program takes.
        if (!said.startsWith(QLatin1String("Morvande "))) {
            for (const char *option : {"-log", "-test", "--help", "--version"})
                QVERIFY2(answer.contains(QStringLiteral("  %1 ").arg(QLatin1String(option))), qPrintable(answer));
            QVERIFY2(answer.contains(desk.dataFolder() + QStringLiteral("/Log/")), qPrintable(answer));
        }
        QVERIFY(!QFile::exists(desk.settingsFile()));
        QVERIFY(!QFileInfo::exists(desk.dataFolder()));
    }
};

MORVANDE_TEST_MAIN(TestApplication)
#include "tst_application.moc"
