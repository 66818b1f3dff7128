#include "support/xvfbscreen.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {
// Whether a window manager runs on the display: one that follows the desktop conventions
// (openbox does) names its check window on the root once it manages the screen. Asking
// for the root's substructure redirection instead would race with its start.
bool windowManagerRuns(const QString &display)
{
    xcb_connection_t *connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof(name) - 1, name), nullptr);
    bool runs = false;
    if (atom && atom->atom != XCB_ATOM_NONE) {
        xcb_get_property_reply_t *property = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
        runs = property && xcb_get_property_value_length(property) >= 4;
        std::free(property);
    }
    std::free(atom);
    xcb_disconnect(connection);
    return runs;
}

xcb_atom_t atomNamed(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}
} // namespace

bool XvfbScreen::restoreByWindowManager(quintptr window)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // The desktop conventions' request to change a window's state: remove (0) both maximised
    // states, sent by a pager or the user (2).
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window);
    message.type = atomNamed(connection, "_NET_WM_STATE");
    message.data.data32[0] = 0;
    message.data.data32[1] = atomNamed(connection, "_NET_WM_STATE_MAXIMIZED_VERT");
    message.data.data32[2] = atomNamed(connection, "_NET_WM_STATE_MAXIMIZED_HORZ");
    message.data.data32[3] = 2;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
    xcb_disconnect(connection);
    return true;
}

XvfbScreen::XvfbScreen(const QSize &size)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty()) {
        m_error = QStringLiteral("Xvfb is not installed");
        return;
    }
    // With -displayfd the server chooses a free display and writes its number once it
    // accepts connections.
    // -noreset: a server resets when its last client goes, and a client connecting meanwhile
    // (a window manager starting while the screen is probed) would be turned away.
    m_server.start(program, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                             QStringLiteral("-screen"),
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
    if (m_windowManager.state() != QProcess::NotRunning) {
        m_windowManager.terminate();
        if (!m_windowManager.waitForFinished(5000)) {
            m_windowManager.kill();
            m_windowManager.waitForFinished(5000);
        }
    }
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

bool XvfbScreen::startWindowManager()
{
    if (!isRunning())
        return false;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (program.isEmpty()) {
        m_error = QStringLiteral("openbox is not installed");
        return false;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    m_windowManager.setProcessEnvironment(environment);
    m_windowManager.setProcessChannelMode(QProcess::MergedChannels);
    m_windowManager.start(program, {QStringLiteral("--sm-disable")});
    if (!m_windowManager.waitForStarted(10000)) {
        m_error = QStringLiteral("openbox did not start: ") + m_windowManager.errorString();
        return false;
    }
    const QDeadlineTimer deadline(30000);
    while (!windowManagerRuns(m_display)) {
        // Also notices an end of the process.
        m_windowManager.waitForFinished(50);
        if (deadline.hasExpired() || m_windowManager.state() == QProcess::NotRunning) {
            m_error = QStringLiteral("openbox does not manage the screen: ")
                      + QString::fromLocal8Bit(m_windowManager.readAll());
            return false;
        }
    }
    return true;
}
