#include "common/windowgeometry.h"

#include <QEvent>
#include <QMargins>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {
const QString kGeometry = QStringLiteral("geometry");
const QString kWatcherName = QStringLiteral("decoration_watcher");

QRect g_screenAreaForTests;

bool hasDecoration(const QWidget *window)
{
    return window->frameGeometry() != window->geometry();
}

// The platform's frame and title bar around the window, as far as they are known.
QMargins decorationOf(const QWidget *window)
{
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

// Brings a shown window whose decoration is known wholly inside its screen's area.
void fitFramed(QWidget *window)
{
    if (!window->isVisible() || window->isMaximized() || window->isFullScreen() || !hasDecoration(window))
        return;
    const QRect outer = window->frameGeometry();
    const QRect area = WindowGeometry::availableArea(outer.center());
    if (area.isEmpty() || area.contains(outer))
        return;
    window->setGeometry(WindowGeometry::fitInside(outer, area).marginsRemoved(decorationOf(window)));
}

// Fits its window to the screen from the first geometry that comes with the platform's
// decoration, and again at each framed geometry for a short while after: a window manager that
// is slow to answer may still place the window where it first was, after the fit. Later moves
// are the user's.
//
// A window manager that frames the window where it asked to be, the inside unmoved, sends it
// no move: the window's first exposure on the screen is then the first sign of the frame.
class DecorationWatcher : public QObject
{
public:
    explicit DecorationWatcher(QWidget *window)
        : QObject(window)
        , m_window(window)
        , m_handle(window->windowHandle())
    {
        setObjectName(kWatcherName);
        window->installEventFilter(this);
        if (m_handle)
            m_handle->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        const bool ofWindow = watched == m_window
                              && (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize);
        const bool exposed = watched == m_handle && type == QEvent::Expose;
        if (!ofWindow && !exposed)
            return false;
        if (!m_window->isVisible() || !hasDecoration(m_window))
            return false;
        if (!m_settling) {
            m_settling = true;
            QTimer::singleShot(kSettleMs, this, [this] {
                m_window->removeEventFilter(this);
                if (m_handle)
                    m_handle->removeEventFilter(this);
                deleteLater();
            });
        }
        // Not inside the platform's own geometry change; one fit for a run of changes.
        if (!m_fitPending) {
            m_fitPending = true;
            QTimer::singleShot(0, this, [this] {
                m_fitPending = false;
                fitFramed(m_window);
            });
        }
        return false;
    }

private:
    static constexpr int kSettleMs = 5000;
    QWidget *m_window;
    QPointer<QWindow> m_handle;
    bool m_settling = false;
    bool m_fitPending = false;
};
} // namespace

void WindowGeometry::restore(QWidget *window)
{
    QSettings settings;
    settings.beginGroup(window->objectName());
    window->restoreGeometry(settings.value(kGeometry).toByteArray());
    settings.endGroup();
}

void WindowGeometry::save(const QWidget *window)
{
    QSettings settings;
    settings.beginGroup(window->objectName());
    settings.setValue(kGeometry, window->saveGeometry());
    settings.endGroup();
}

void WindowGeometry::keepOnScreen(QWidget *window)
{
    if (!window || !window->isWindow())
        return;
    if (window->isVisible() && hasDecoration(window)) {
        fitFramed(window);
        return;
    }
    if (!window->findChild<QObject *>(kWatcherName, Qt::FindDirectChildrenOnly))
        new DecorationWatcher(window);
}

void WindowGeometry::centreOnParent(QWidget *dialog)
{
    if (!dialog || !dialog->isWindow() || dialog->isMaximized() || dialog->isFullScreen())
        return;
    const QWidget *parent = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (parent && !parent->isVisible())
        parent = nullptr;
    // Qt's own placement takes the title bar's height off a place that it then gives as the
    // inside's: the dialog comes out a title bar too high, above the screen at its top edge.
    QMargins decoration = decorationOf(dialog);
    if (decoration.isNull() && parent)
        decoration = decorationOf(parent);
    const QPoint centre = parent ? parent->frameGeometry().center() : availableArea(QPoint()).center();
    const QRect area = availableArea(centre);
    if (area.isEmpty())
        return;
    QRect outer(QPoint(), dialog->size().grownBy(decoration));
    outer.moveCenter(centre);
    dialog->setGeometry(QRect(fitInside(outer, area).marginsRemoved(decoration).topLeft(), dialog->size()));
    // Not a place of the user's: the next show centres the dialog again.
    dialog->setAttribute(Qt::WA_Moved, false);
    keepOnScreen(dialog);
}

QRect WindowGeometry::fitInside(const QRect &geometry, const QRect &area)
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

QRect WindowGeometry::availableArea(const QPoint &point)
{
    if (!g_screenAreaForTests.isNull())
        return g_screenAreaForTests;
    QScreen *screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

bool WindowGeometry::isOnAScreen(const QPoint &point)
{
    if (!g_screenAreaForTests.isNull())
        return g_screenAreaForTests.contains(point);
    return QGuiApplication::screenAt(point) != nullptr;
}

void WindowGeometry::setScreenAreaForTests(const QRect &area)
{
    g_screenAreaForTests = area;
}
