#include "common/windowgeometry.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QEvent>
#include <QMargins>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>

namespace {
const QString kGeometry = QStringLiteral("geometry");
const QString kWatcherName = QStringLiteral("decoration_watcher");
const QString kRestoreWatcherName = QStringLiteral("restore_watcher");
// The geometry the fit gave a window that did not fit its screen.
const char kFittedProperty[] = "morvande_fitted_geometry";
// The size of the window that its stored geometry holds, below its least size perhaps.
const char kStoredSizeProperty[] = "morvande_stored_size";
// Set on a window whose contents were put in a scroll area to fit its screen.
const char kScrolledProperty[] = "morvande_scrolled_contents";

QRect g_screenAreaForTests;

// What QWidget::saveGeometry records of the screen the window was on, beside the geometry.
struct SavedScreen
{
    bool valid = false;
    int screenNumber = 0;
    int screenWidth = 0; // 0: not recorded (saved by a Qt before 5.4)
    Qt::WindowStates states;
    QSize normalSize; // the window's own size when neither maximised nor full screen
};

SavedScreen readSavedScreen(const QByteArray &saved)
{
    // The layout QWidget::saveGeometry writes: a magic number, the format's version, the
    // frame and normal geometries, the screen's number, the maximised and full-screen flags
    // and, from version 2, the screen's width.
    constexpr quint32 kMagic = 0x1D9D0CB;
    QDataStream stream(saved);
    stream.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0;
    quint16 minor = 0;
    stream >> magic >> major >> minor;
    if (magic != kMagic || major < 1)
        return {};
    QRect frame;
    QRect normal;
    qint32 screenNumber = 0;
    quint8 maximized = 0;
    quint8 fullScreen = 0;
    qint32 screenWidth = 0;
    stream >> frame >> normal >> screenNumber >> maximized >> fullScreen;
    if (major > 1)
        stream >> screenWidth;
    if (stream.status() != QDataStream::Ok)
        return {};
    SavedScreen screen;
    screen.valid = true;
    screen.screenNumber = screenNumber;
    screen.screenWidth = screenWidth;
    screen.normalSize = normal.size();
    if (maximized)
        screen.states |= Qt::WindowMaximized;
    if (fullScreen)
        screen.states |= Qt::WindowFullScreen;
    return screen;
}

// The width of the screen that a geometry saved on the screen of that number comes back to,
// as QWidget::restoreGeometry picks it: that screen, or the primary one when it is gone.
int screenWidthFor(int screenNumber)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QScreen *screen = screenNumber >= 0 && screenNumber < screens.size() ? screens.at(screenNumber)
                                                                         : QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}

// The platform's frame and title bar around the window, as far as they are known. Asked of
// the platform window each time: the widget keeps the frame it first learnt until its own next
// move or resize, and a window that the manager frames where it asked to be gets neither. That
// first frame may be one the manager reported while still framing the window (the title bar
// not yet above the inside), which would put the frame's corner at the inside's.
QMargins decorationOf(const QWidget *window)
{
    if (const QWindow *handle = window->windowHandle())
        return handle->frameMargins();
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

// Whether the decoration is known: while the manager builds the frame, the platform may report
// one smaller than the window (negative margins) for a moment.
bool hasDecoration(const QWidget *window)
{
    const QMargins decoration = decorationOf(window);
    return !decoration.isNull() && decoration.left() >= 0 && decoration.top() >= 0 && decoration.right() >= 0
           && decoration.bottom() >= 0;
}

// The window with its decoration.
QRect framedGeometryOf(const QWidget *window)
{
    return window->geometry().marginsAdded(decorationOf(window));
}

// The least size the contents of a window that lays itself out (a wizard) need: it keeps its
// layout in a child that fills it.
QSize contentsLeastSize(const QWidget *window)
{
    QSize least(0, 0);
    for (const QWidget *child : window->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->layout() && !child->isHidden())
            least = least.expandedTo(child->minimumSizeHint());
    }
    return least;
}

// The least size the window is held to. The one its layout set when last activated may be
// stale: a show polishes the widgets inside (a style's fonts and margins) and the layout imposes
// the least size that follows only at its next activation, after the show.
QSize leastSizeOf(QWidget *window)
{
    if (QLayout *layout = window->layout())
        layout->activate();
    return window->minimumSize();
}

// A window laid out larger than the room it has (a small screen, a high device pixel ratio
// that leaves few logical pixels, or the smaller size the user gave it there) gets its contents
// inside a scroll area, once, so that it can shrink to the room and still shows all of itself.
// A main window keeps its own layout.
bool scrollContents(QWidget *window, const QSize &room)
{
    QLayout *layout = window->layout();
    if (!layout || qobject_cast<QMainWindow *>(window) || window->property(kScrolledProperty).toBool())
        return false;
    const QSize least = leastSizeOf(window);
    if (least.width() <= room.width() && least.height() <= room.height())
        return false;
    window->setProperty(kScrolledProperty, true);
    auto *contents = new QWidget;
    contents->setObjectName(QStringLiteral("scrolled_contents"));
    // Takes the layout, and the widgets it holds, off the window.
    contents->setLayout(layout);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("scrolled_window"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(contents);
    auto *outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    // A least size the form set itself would hold the window as large as before.
    window->setMinimumSize(0, 0);
    outer->activate();
    scroll->show();
    contents->show();
    return true;
}

// A window that lays itself out and has no layout to scroll (a wizard) keeps a least size that
// its form set only where the room allows it, never below what its contents need.
bool lowerLeastSize(QWidget *window, const QSize &room)
{
    const QSize least = window->minimumSize();
    if (window->layout() || (least.width() <= room.width() && least.height() <= room.height()))
        return false;
    window->setMinimumSize(least.boundedTo(room).expandedTo(contentsLeastSize(window)));
    return window->minimumSize() != least;
}

// Lets the window shrink to the room: its contents scroll, or its least size is lowered.
void makeRoom(QWidget *window, const QSize &room)
{
    if (!scrollContents(window, room))
        lowerLeastSize(window, room);
}

// Brings a shown window whose decoration is known wholly inside its screen's area.
void fitFramed(QWidget *window)
{
    if (!window->isVisible() || window->isMaximized() || window->isFullScreen() || !hasDecoration(window))
        return;
    const QRect outer = framedGeometryOf(window);
    const QRect area = WindowGeometry::availableArea(outer.center());
    if (area.isEmpty() || area.contains(outer))
        return;
    // The decoration leaves less room than the window had when it was shown.
    makeRoom(window, area.marginsRemoved(decorationOf(window)).size());
    window->setGeometry(WindowGeometry::fitInside(outer, area).marginsRemoved(decorationOf(window)));
}

// Fits its window to the screen from the first geometry that comes with the platform's
// decoration, and again at each framed geometry for a short while after: a window manager that
// is slow to answer may still place the window where it first was, after the fit. Later moves
// are the user's.
//
// A window manager that frames the window where it asked to be, the inside unmoved, sends the
// widget no move: the platform window's own moves and its first exposure on the screen are
// then the signs of the frame.
//
// While the manager frames a window, the place the window learns may for a moment be the
// inside's place in the frame (its corner at the screen's corner, the title bar above the
// screen) until the manager's own report follows: the fit waits for the place to hold still
// for a moment, so that it never acts on such a place.
class DecorationWatcher : public QObject
{
public:
    explicit DecorationWatcher(QWidget *window)
        : QObject(window)
        , m_window(window)
        , m_handle(window->windowHandle())
    {
        setObjectName(kWatcherName);
        m_fit.setSingleShot(true);
        m_fit.setInterval(kStillMs);
        connect(&m_fit, &QTimer::timeout, this, [this] { fitFramed(m_window); });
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
        // The platform window moves and resizes as the manager frames it, the widget not always.
        const bool ofHandle = watched == m_handle
                              && (type == QEvent::Expose || type == QEvent::Move || type == QEvent::Resize);
        if (!ofWindow && !ofHandle)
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
        // Not inside the platform's own geometry change; one fit for a run of changes, once
        // the place holds still.
        m_fit.start();
        return false;
    }

private:
    static constexpr int kSettleMs = 5000;
    static constexpr int kStillMs = 250;
    QWidget *m_window;
    QPointer<QWindow> m_handle;
    QTimer m_fit;
    bool m_settling = false;
};

void watchDecoration(QWidget *window)
{
    if (!window->findChild<QObject *>(kWatcherName, Qt::FindDirectChildrenOnly))
        new DecorationWatcher(window);
}

// A window that comes back maximised keeps behind it the size and place it had before (a first
// start's, when the saved ones were for another screen), which the window manager gives back
// when the user restores it. Given back, the window is fitted to its screen as at a first start.
class RestoreWatcher : public QObject
{
public:
    explicit RestoreWatcher(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        setObjectName(kRestoreWatcherName);
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window || event->type() != QEvent::WindowStateChange)
            return false;
        const Qt::WindowStates before = static_cast<QWindowStateChangeEvent *>(event)->oldState();
        constexpr Qt::WindowStates kLarge = Qt::WindowMaximized | Qt::WindowFullScreen;
        if ((before & kLarge) && !(m_window->windowState() & kLarge)) {
            // The size given back arrives after the state: fitted once it holds still.
            watchDecoration(m_window);
            if (m_window->isVisible() && hasDecoration(m_window))
                QTimer::singleShot(0, m_window, [window = m_window] { fitFramed(window); });
        }
        return false;
    }

private:
    QWidget *m_window;
};
// Fits each top-level window and dialog of the application as it is shown.
class ShowFitter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (!widget->isWindow())
            return false;
        switch (widget->windowType()) {
        case Qt::Window:
        case Qt::Dialog:
        case Qt::Sheet:
        case Qt::Drawer:
        case Qt::Tool:
            WindowGeometry::fitOnShow(widget);
            break;
        default: // menus, tool tips, splash screens, the desktop
            break;
        }
        return false;
    }
};
} // namespace

void WindowGeometry::fitEveryWindow()
{
    QCoreApplication *application = QCoreApplication::instance();
    static QPointer<ShowFitter> fitter;
    if (!application || fitter)
        return;
    fitter = new ShowFitter(application);
    application->installEventFilter(fitter);
}

void WindowGeometry::fitOnShow(QWidget *window)
{
    if (!window || !window->isWindow())
        return;
    // The size stored for the window, below its least size where its contents scrolled. Taken
    // here rather than as it is restored: the least size that counts is the one of the contents
    // as they show.
    const QSize stored = window->property(kStoredSizeProperty).toSize();
    window->setProperty(kStoredSizeProperty, QVariant());
    if (window->isMaximized() || window->isFullScreen())
        return;
    if (stored.isValid() && scrollContents(window, stored))
        window->resize(stored);
    const QWidget *parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    QMargins decoration;
    if (hasDecoration(window))
        decoration = decorationOf(window);
    else if (parent && parent->isVisible() && hasDecoration(parent))
        decoration = decorationOf(parent);
    const QRect outer = window->geometry().marginsAdded(decoration);
    // The screen the window opens on: the one that holds its middle, else its parent's.
    QPoint centre = outer.center();
    if (!isOnAScreen(centre) && parent && parent->isVisible())
        centre = framedGeometryOf(parent).center();
    const QRect area = availableArea(centre);
    if (!area.isEmpty())
        makeRoom(window, area.marginsRemoved(decoration).size());
    if (!area.isEmpty() && !area.contains(outer)) {
        const QRect fitted = fitInside(outer, area).marginsRemoved(decoration);
        // Not a place the user chose: a dialog shown again is placed afresh.
        const bool moved = window->testAttribute(Qt::WA_Moved);
        window->setGeometry(fitted);
        window->setAttribute(Qt::WA_Moved, moved);
        window->setProperty(kFittedProperty, window->geometry());
    }
    keepOnScreen(window);
}

QByteArray WindowGeometry::toStore(const QWidget *window, const QByteArray &stored)
{
    const QRect fitted = window->property(kFittedProperty).toRect();
    if (!stored.isEmpty() && fitted.isValid() && fitted == window->geometry())
        return stored;
    return window->saveGeometry();
}

void WindowGeometry::restore(QWidget *window)
{
    QSettings settings;
    settings.beginGroup(window->objectName());
    restoreSaved(window, settings.value(kGeometry).toByteArray());
    settings.endGroup();
}

bool WindowGeometry::restoreSaved(QWidget *window, const QByteArray &saved)
{
    if (!window || saved.isEmpty())
        return false;
    const SavedScreen screen = readSavedScreen(saved);
    if (screen.states && !window->findChild<QObject *>(kRestoreWatcherName, Qt::FindDirectChildrenOnly))
        new RestoreWatcher(window);
    if (screen.valid && screen.screenWidth > 0 && screen.screenWidth != screenWidthFor(screen.screenNumber)) {
        if (screen.states)
            window->setWindowState(window->windowState() | screen.states);
        return false;
    }
    // A size the user gave the window where its contents scrolled (a smaller screen) may be
    // below its least size, which the restore raises it to: the show gives it back.
    if (screen.valid && screen.normalSize.isValid())
        window->setProperty(kStoredSizeProperty, screen.normalSize);
    return window->restoreGeometry(saved);
}

void WindowGeometry::save(const QWidget *window)
{
    QSettings settings;
    settings.beginGroup(window->objectName());
    settings.setValue(kGeometry, toStore(window, settings.value(kGeometry).toByteArray()));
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
    watchDecoration(window);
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
    QMargins decoration;
    if (hasDecoration(dialog))
        decoration = decorationOf(dialog);
    else if (parent && hasDecoration(parent))
        decoration = decorationOf(parent);
    const QPoint centre = parent ? framedGeometryOf(parent).center() : availableArea(QPoint()).center();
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
