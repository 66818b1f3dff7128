#include "support/xvfbscreen.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QStandardPaths>

XvfbScreen::XvfbScreen(const QSize &size)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty()) {
        m_error = QStringLiteral("Xvfb is not installed");
        return;
    }
    // With -displayfd the server chooses a free display and writes its number once it
    // accepts connections.
    m_server.start(program, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                             QStringLiteral("0"),
                             QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()),
                             QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_server.waitForStarted(10000)) {
        m_error = QStringLiteral("Xvfb did not start: ") + m_server.errorString();
        return;
    }
    QByteArray number;
    while (!number.contains('\n')) {
        if (!m_server.waitForReadyRead(10000)) {
            m_error = QStringLiteral("Xvfb did not report its display: ")
                      + QString::fromLocal8Bit(m_server.readAllStandardError());
            return;
        }
        number += m_server.readAllStandardOutput();
    }
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
}

XvfbScreen::~XvfbScreen()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.terminate();
    if (!m_server.waitForFinished(5000)) {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
}

XvfbScreen::Run XvfbScreen::runChild(const QString &arguments, int timeoutMs) const
{
    Run run;
    if (!isRunning()) {
        run.output = m_error;
        return run;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("MORVANDE_TEST_CHILD"), arguments);
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // The program draws nothing with OpenGL. The xcb platform's GL integration would load the
    // system's Mesa driver (with LLVM), whose one-time allocations LeakSanitizer reports at
    // exit, after the driver is unloaded: from "<unknown module>", where no suppression by
    // library can name them.
    environment.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    if (!child.waitForStarted(30000)) {
        run.output = child.errorString();
        return run;
    }
    if (!child.waitForFinished(timeoutMs)) {
        child.kill();
        child.waitForFinished(5000);
        run.output = QString::fromLocal8Bit(child.readAll()) + QStringLiteral("\n(killed after %1 ms)").arg(timeoutMs);
        return run;
    }
    run.output = QString::fromLocal8Bit(child.readAll());
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    return run;
}
