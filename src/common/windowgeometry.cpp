#include "common/windowgeometry.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QWidget>

namespace {
const QString kGeometry = QStringLiteral("geometry");
const QString kWatcherName = QStringLiteral("decoration_watcher");

QRect g_screenAreaForTests;

bool hasDecoration(const QWidget *window)
{
    return window->frameGeometry() != window->geometry();
}

// Brings a shown window whose decoration is known wholly inside its screen's area.
void fitFramed(QWidget *window)
{
    if (!window->isVisible() || window->isMaximized() || window->isFullScreen() || !hasDecoration(window))
        return;
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    const QRect area = WindowGeometry::availableArea(outer.center());
    if (area.isEmpty() || area.contains(outer))
        return;
    const QMargins decoration(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                              outer.bottom() - inner.bottom());
    window->setGeometry(WindowGeometry::fitInside(outer, area).marginsRemoved(decoration));
}

// Waits for the first geometry of its window that comes with the platform's decoration,
// fits the window to the screen once then and goes: what follows is the user's.
class DecorationWatcher : public QObject
{
public:
    explicit DecorationWatcher(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        setObjectName(kWatcherName);
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (watched != m_window || (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize))
            return false;
        if (!m_window->isVisible() || !hasDecoration(m_window))
            return false;
        m_window->removeEventFilter(this);
        // Not inside the platform's own geometry change.
        QPointer<QWidget> window = m_window;
        QTimer::singleShot(0, m_window, [window] {
            if (window)
                fitFramed(window);
        });
        deleteLater();
        return false;
    }

private:
    QWidget *m_window;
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
