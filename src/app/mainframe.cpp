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

QRect g_screenAreaForTests;

bool isOnAScreen(const QPoint &point)
{
    if (!g_screenAreaForTests.isNull())
        return g_screenAreaForTests.contains(point);
    return QGuiApplication::screenAt(point) != nullptr;
}
}

MainFrame::MainFrame()
    : QFrame(nullptr)
{
    setFrameShape(QFrame::WinPanel);
    readSettings();

    m_mainWindow = new MainWindow(this);
    // The size the form gives the main window, before the layout takes it over.
    const QSize formSize = m_mainWindow->size();
    m_mainWindow->setWindowFlags(Qt::Widget);
    m_mainWindow->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_mainWindow);
    placeOnScreen(formSize);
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
    m_geometryRestored = isOnAScreen(geometry().topLeft());
    if (!m_geometryRestored)
        setGeometry(previous);
    return true;
}

QRect MainFrame::fitInside(const QRect &geometry, const QRect &area)
{
    QRect fitted(geometry.topLeft(), geometry.size().boundedTo(area.size()));
    if (fitted.right() > area.right())
        fitted.moveRight(area.right());
    if (fitted.bottom() > area.bottom())
        fitted.moveBottom(area.bottom());
    if (fitted.left() < area.left())
        fitted.moveLeft(area.left());
    if (fitted.top() < area.top())
        fitted.moveTop(area.top());
    return fitted;
}

QRect MainFrame::availableArea(const QPoint &point)
{
    if (!g_screenAreaForTests.isNull())
        return g_screenAreaForTests;
    QScreen *screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void MainFrame::setScreenAreaForTests(const QRect &area)
{
    g_screenAreaForTests = area;
}

void MainFrame::placeOnScreen(const QSize &formSize)
{
    if (m_geometryRestored) {
        keepOnScreen();
    } else {
        const QScreen *primary = QGuiApplication::primaryScreen();
        const QRect area = availableArea(primary ? primary->geometry().center() : QPoint());
        if (!area.isEmpty()) {
            const int border = 2 * frameWidth();
            QRect wanted(QPoint(), (formSize + QSize(border, border)).boundedTo(area.size()));
            wanted.moveCenter(area.center());
            setGeometry(fitInside(wanted, area));
        }
    }
    m_placedGeometry = geometry();
}

void MainFrame::keepOnScreen()
{
    // The decoration that the platform adds around the frame is known once the window
    // exists; until then it counts as none.
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    const QRect area = availableArea(outer.center());
    if (area.isEmpty() || area.contains(outer))
        return;
    const QMargins decoration(inner.left() - outer.left(), inner.top() - outer.top(),
                              outer.right() - inner.right(), outer.bottom() - inner.bottom());
    setGeometry(fitInside(outer, area).marginsRemoved(decoration));
}

void MainFrame::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // Once more with the title bar, unless the frame has been placed otherwise since.
    if (!m_placedGeometry.isNull() && geometry() == m_placedGeometry)
        keepOnScreen();
    m_placedGeometry = QRect();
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
