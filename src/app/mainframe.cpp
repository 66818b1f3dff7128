#include "app/mainframe.h"

#include "app/mainwindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>

namespace {
const char kSettingsGroup[] = "MainFrame";
const char kGeometryKey[] = "geometry";

// Set once the user has accepted closing: the second close that main issues after the
// event loop must not ask again.
bool g_closeConfirmed = false;
}

MainFrame::MainFrame()
    : QFrame(nullptr)
{
    setFrameShape(QFrame::WinPanel);
    readSettings();

    m_mainWindow = new MainWindow(this);
    m_mainWindow->setWindowFlags(Qt::Widget);
    m_mainWindow->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_mainWindow);
}

MainFrame::~MainFrame()
{
    writeSettings();
}

bool MainFrame::readSettings()
{
    QSettings settings;
    settings.beginGroup(QLatin1String(kSettingsGroup));
    const QByteArray saved = settings.value(QLatin1String(kGeometryKey)).toByteArray();
    settings.endGroup();
    if (saved.isEmpty())
        return false;

    // A geometry saved on a screen that is no longer connected would open the frame
    // where nobody can see it: keep the current one in that case.
    const QRect previous = geometry();
    restoreGeometry(saved);
    if (!QGuiApplication::screenAt(geometry().topLeft()))
        setGeometry(previous);
    return true;
}

void MainFrame::writeSettings()
{
    QSettings settings;
    settings.beginGroup(QLatin1String(kSettingsGroup));
    settings.setValue(QLatin1String(kGeometryKey), saveGeometry());
    settings.endGroup();
}

bool MainFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_mainWindow && event->type() == QEvent::WindowTitleChange)
        setWindowTitle(m_mainWindow->windowTitle());
    return QFrame::eventFilter(watched, event);
}

void MainFrame::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    QFrame::mousePressEvent(event);
}

void MainFrame::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = false;

    QScreen *screen = QGuiApplication::screenAt(event->globalPos());
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const int top = y();
    if (top < available.top())
        move(x(), available.top());
    // The bottom of the available area is its top plus its height: on a screen that
    // does not start at y = 0 the height alone would be the wrong edge.
    const int bottom = available.top() + available.height();
    if (bottom < top + kBottomMarginPx)
        move(x(), bottom - kBottomMarginPx);
}

void MainFrame::closeEvent(QCloseEvent *event)
{
    if (g_closeConfirmed) {
        event->accept();
        return;
    }
    if (!m_mainWindow->confirmCloseDocument()) {
        event->ignore();
        return;
    }
    m_mainWindow->closeCurrentDocument();
    g_closeConfirmed = true;
    event->accept();
}
