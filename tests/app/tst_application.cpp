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
    // a session does (SIGTERM) and waits for the end. Returns the exit code.
    int runAndClose(const QStringList &arguments)
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.setWorkingDirectory(m_root + QStringLiteral("/home"));
        process.setProcessChannelMode(QProcess::ForwardedChannels);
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

    void logArgumentCountsOnlyInFirstPosition()
    {
        Desk desk(QStringLiteral("log-second"));
        QCOMPARE(desk.runAndClose({QStringLiteral("-test"), QStringLiteral("-log")}), 0);
        QVERIFY(!QFileInfo::exists(desk.dataFolder() + QStringLiteral("/Log")));
    }

    // Asked for its options, the program prints those the README names and ends; given one
    // it does not take, it says so and ends, starting nothing (no settings, no auto-save lock).
    void commandLineOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said"); // in the output, or in the errors when the exit code is not 0
        QTest::newRow("--help") << QStringList{"--help"} << 0 << QString();
        QTest::newRow("-h") << QStringList{"-h"} << 0 << QString();
        QTest::newRow("--help after -log") << QStringList{"-log", "--help"} << 0 << QString();
        QTest::newRow("unknown option") << QStringList{"--verbose"} << 2 << "unknown option \"--verbose\"";
        QTest::newRow("unknown after -test") << QStringList{"-test", "-x"} << 2 << "unknown option \"-x\"";
        QTest::newRow("a file name") << QStringList{"plan.ktv"} << 2 << "unknown option \"plan.ktv\"";
    }

    void commandLineOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        Desk desk(QStringLiteral("options"));
        QProcess process;
        QProcessEnvironment environment = desk.environment();
        // --help needs no display at all.
        if (exitCode == 0) {
            environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
            environment.remove(QStringLiteral("DISPLAY"));
        }
        process.setProcessEnvironment(environment);
        process.start(programPath(), arguments);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), exitCode);
        const QString output = QString::fromLocal8Bit(exitCode == 0 ? process.readAllStandardOutput()
                                                                    : process.readAllStandardError());
        if (!said.isEmpty())
            QVERIFY2(output.startsWith(QStringLiteral("morvande: ") + said), qPrintable(output));
        for (const char *option : {"-log", "-test", "--help"})
            QVERIFY2(output.contains(QStringLiteral("  %1 ").arg(QLatin1String(option))), qPrintable(output));
        QVERIFY2(output.contains(desk.dataFolder() + QStringLiteral("/Log/")), qPrintable(output));
        QVERIFY(!QFile::exists(desk.settingsFile()));
        QVERIFY(!QFileInfo::exists(desk.dataFolder()));
    }
};

MORVANDE_TEST_MAIN(TestApplication)
#include "tst_application.moc"
