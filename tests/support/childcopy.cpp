/*
 * Runs this same executable as a child process, hands it its check and folders through environment
 * variables, and follows its progress through lines starting with "@" on its output. In the child,
 * useParentFolders turns the folder variables into XDG ones and reportToParent writes the lines.
 * In the parent, whatever the waiting methods read gathers in m_output and is searched from its
 * start each time, so a report received once is found again by later calls.
 */
#include "support/childcopy.h"

#include "support/testenvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>

#include <csignal>

namespace {
// The environment variables that give a child the parent's data and settings folders.
const char kDataVariable[] = "MORVANDE_TEST_DATA";
const char kSettingsVariable[] = "MORVANDE_TEST_SETTINGS";
} // namespace

ChildCopy::ChildCopy(const QString &check, bool shareSettings)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MORVANDE_TEST_CHILD"), check);
    environment.insert(QLatin1String(kDataVariable), sharedDataFolder());
    if (shareSettings)
        environment.insert(QLatin1String(kSettingsVariable), sharedSettingsFolder());
    m_process.setProcessEnvironment(environment);
    // Error output lands in m_output too, mixed with the reports; the "@" at the start of a line
    // tells them apart.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QCoreApplication::applicationFilePath(), QStringList());
}

ChildCopy::~ChildCopy()
{
    if (m_process.state() != QProcess::NotRunning) {
        // Without this a child still at work would be left to QProcess's own destructor; the wait
        // gives it up to 30 seconds to go.
        m_process.kill();
        m_process.waitForFinished(30000);
    }
}

QString ChildCopy::sharedDataFolder()
{
    return TestEnvironment::rootPath() + QStringLiteral("/data");
}

QString ChildCopy::sharedSettingsFolder()
{
    return TestEnvironment::rootPath() + QStringLiteral("/config");
}

void ChildCopy::signal(int number) const
{
    ::kill(pid_t(m_process.processId()), number);
}

QString ChildCopy::waitForReport(const QString &word, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const QString found = reported(word);
        if (!found.isNull())
            return found;
        if (m_process.state() == QProcess::NotRunning || clock.elapsed() > timeoutMs)
            return QString();
        // Waiting in slices of 200 ms lets the loop recheck the clock, so the timeout can be
        // overrun by about one slice. If the child ends during a slice, its last output is still
        // read and searched before the loop gives up.
        m_process.waitForReadyRead(200);
        m_output += m_process.readAll();
    }
}

QString ChildCopy::reported(const QString &word) const
{
    const QString prefix = QLatin1Char('@') + word;
    for (const QString &line : QString::fromUtf8(m_output).split(QLatin1Char('\n'))) {
        // For the word "ready", "@ready" gives an empty but non-null text, which waitForReport
        // must be able to tell from no report; "@ready 5" gives "5", and "@readyish" matches
        // neither test.
        if (line == prefix)
            return QStringLiteral("");
        if (line.startsWith(prefix + QLatin1Char(' ')))
            return line.mid(prefix.size() + 1);
    }
    return QString();
}

bool ChildCopy::endsWithin(int timeoutMs)
{
    const bool ended = m_process.waitForFinished(timeoutMs);
    m_output += m_process.readAll();
    // A child ended by a signal counts as CrashExit and fails here whatever exitCode() says.
    return ended && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

bool ChildCopy::exitsWithin(int timeoutMs)
{
    const bool ended = m_process.waitForFinished(timeoutMs);
    m_output += m_process.readAll();
    return ended && m_process.exitStatus() == QProcess::NormalExit;
}

bool ChildCopy::waitForLine(const QString &line, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    const QString wanted = QLatin1Char('@') + line;
    for (;;) {
        if (QString::fromUtf8(m_output).split(QLatin1Char('\n')).contains(wanted))
            return true;
        if (m_process.state() == QProcess::NotRunning || clock.elapsed() > timeoutMs)
            return false;
        m_process.waitForReadyRead(200);
        m_output += m_process.readAll();
    }
}

void ChildCopy::kill()
{
    m_process.kill();
    m_process.waitForFinished(30000);
}

void useParentFolders()
{
    const QString data = qEnvironmentVariable(kDataVariable);
    // An unset variable reads as empty, so outside a child, or when the settings are not shared,
    // the folder stays as it was.
    if (!data.isEmpty())
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    const QString settings = qEnvironmentVariable(kSettingsVariable);
    if (!settings.isEmpty())
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings));
}

void reportToParent(const QString &line)
{
    QFile out;
    // Opening by descriptor leaves standard output open when out is destroyed, so further reports
    // can follow.
    if (out.open(1, QIODevice::WriteOnly | QIODevice::Unbuffered))
        out.write(QStringLiteral("@%1\n").arg(line).toUtf8());
}
