#pragma once

#include <QProcess>
#include <QSize>
#include <QString>

// A virtual X screen of a chosen size for tests that depend on the screen (the offscreen
// platform has one fixed 800 x 600 screen). The test program runs itself again on it as
// its own child process (MORVANDE_TEST_MAIN_WITH_CHILD), with the xcb platform:
//
//     XvfbScreen screen(QSize(1920, 1080));
//     if (!screen.isRunning())
//         QSKIP(qPrintable(screen.error()));
//     const XvfbScreen::Run run = screen.runChild(QStringLiteral("firstStart ribbon"));
//     QVERIFY2(run.exitCode == 0, qPrintable(run.output));
//
// The server picks a free display itself, so tests running side by side never collide.
class XvfbScreen
{
public:
    explicit XvfbScreen(const QSize &size);
    ~XvfbScreen();

    bool isRunning() const { return !m_display.isEmpty(); }
    // Why the server is not running.
    QString error() const { return m_error; }
    QString display() const { return m_display; }
    // Runs a window manager (openbox) on the screen, as on a desktop: windows get a frame and
    // a title bar around them. Returns once it manages the screen; false, with the reason in
    // error(), when none is installed or it does not start.
    bool startWindowManager();

    // Asks the window manager of this process's display to take the window out of its
    // maximised state, as a pager or a double click on the title bar does: the manager gives
    // the window back the size it kept, not the application. False when the display has no
    // connection.
    static bool restoreByWindowManager(quintptr window);

    struct Run
    {
        int exitCode = -1;
        QString output;
    };
    // Runs this program with MORVANDE_TEST_CHILD set to arguments on the screen and waits
    // for it; a child that does not end in time is killed (exit code -1).
    Run runChild(const QString &arguments, int timeoutMs = 120000) const;

private:
    QProcess m_server;
    QProcess m_windowManager;
    QString m_display;
    QString m_error;
};
