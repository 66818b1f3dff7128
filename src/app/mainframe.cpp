#include "app/mainframe.h"

#include "app/mainwindow.h"
#include "common/windowgeometry.h"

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
    // where nobody can see it, and one saved on a screen of another size would not fit the
    // screen there: the frame is then placed as at a first start.
    const QRect previous = geometry();
    m_geometryRestored =
        WindowGeometry::restoreSaved(this, saved) && WindowGeometry::isOnAScreen(geometry().topLeft());
    if (!m_geometryRestored)
        setGeometry(previous);
    return true;
}

void MainFrame::placeOnScreen(const QSize &formSize)
{
    if (m_geometryRestored) {
        // The restored geometry is the inside's, as it was saved: it is given back as the
        // inside's, so the window comes back where it was. Placing it as the decoration's
        // would shift it by the title bar and border at every start.
        const QRect restored = geometry();
        const QRect area = WindowGeometry::availableArea(restored.center());
        if (!area.isEmpty())
            setGeometry(WindowGeometry::fitInside(restored, area));
    } else {
        // Until it is shown the frame's decoration is unknown: the place given is the
        // decoration's (so that the title bar starts inside the screen), the size the inside's.
        const int border = 2 * frameWidth();
        QRect wanted(QPoint(), formSize + QSize(border, border));
        const QScreen *primary = QGuiApplication::primaryScreen();
        const QRect area = WindowGeometry::availableArea(primary ? primary->geometry().center() : wanted.center());
        if (!area.isEmpty()) {
            wanted.setSize(wanted.size().boundedTo(area.size()));
            wanted.moveCenter(area.center());
            const QRect fitted = WindowGeometry::fitInside(wanted, area);
            resize(fitted.size());
            move(fitted.topLeft());
        }
    }
    m_placed = placement();
}

QRect MainFrame::placement() const
{
    return m_geometryRestored ? geometry() : QRect(pos(), size());
}

void MainFrame::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // Once more with the title bar, when the platform adds one, unless the frame has been
    // placed otherwise since.
    if (m_placed.isValid() && placement() == m_placed)
        WindowGeometry::keepOnScreen(this);
    m_placed = QRect();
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

bool MainFrame::closeForTermination()
{
    // A close the user confirmed before the signal came has let the work go already.
    bool stopped = true;
    if (!g_closeConfirmed)
        stopped = m_mainWindow->closeForTermination();
    g_closeConfirmed = true;
    close();
    return stopped;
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
