/*
 * Gives top-level TrueColor windows a colormap of their own when the program runs on xcb without a
 * window manager. The constructor decides this once; when it does not apply, no event filter is
 * installed and the object stays idle. Windows that already have a platform window are served at
 * once, later ones when their surface is created. The map from window to colormap prevents a
 * second one and tells what to free when the surface goes.
 */
#include "app/windowcolormaps.h"

#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {
xcb_connection_t *xcbConnection()
{
    // The name is checked first because the cast below holds only for the xcb platform's
    // connection. Qt owns that connection; it is not closed here.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    if (!native)
        return nullptr;
    return static_cast<xcb_connection_t *>(native->nativeResourceForIntegration("connection"));
}

// Only one client at a time may redirect the root's substructure, and the one that does
// is by definition the window manager.
bool windowManagerRuns(xcb_connection_t *connection)
{
    for (auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection)); roots.rem; xcb_screen_next(&roots)) {
        xcb_get_window_attributes_reply_t *root = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, roots.data->root), nullptr);
        // all_event_masks joins what all clients selected on this root, so another program's
        // redirection shows. A failed request gives a null reply and counts as not redirected.
        const bool redirected = root && (root->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
        std::free(root);
        if (redirected)
            return true;
    }
    return false;
}

bool isTrueColor(xcb_connection_t *connection, xcb_visualid_t visual)
{
    for (auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection)); roots.rem; xcb_screen_next(&roots)) {
        for (auto depths = xcb_screen_allowed_depths_iterator(roots.data); depths.rem; xcb_depth_next(&depths)) {
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals)) {
                // The first match decides; a visual found on no screen counts as not TrueColor.
                if (visuals.data->visual_id == visual)
                    return visuals.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR;
            }
        }
    }
    return false;
}
}

WindowColormaps::WindowColormaps(QObject *parent) : QObject(parent)
{
    xcb_connection_t *connection = xcbConnection();
    if (!connection || windowManagerRuns(connection))
        return;
    m_connection = connection;
    qApp->installEventFilter(this);
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        // A window without a handle has no native window yet; the filter serves it once its
        // surface is created.
        if (window->handle())
            giveOwnColormap(window);
    }
}

bool WindowColormaps::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sits on the application and sees the events of other objects too; isWindowType
    // makes the cast to QWindow valid.
    if (event->type() == QEvent::PlatformSurface && watched->isWindowType()) {
        auto *window = static_cast<QWindow *>(watched);
        switch (static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType()) {
        case QPlatformSurfaceEvent::SurfaceCreated:
            giveOwnColormap(window);
            break;
        case QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed:
            releaseColormap(window);
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowColormaps::giveOwnColormap(QWindow *window)
{
    // Native children are read together with their top-level window; another program's
    // window is not ours to change.
    if (window->parent() || window->type() == Qt::ForeignWindow || window->type() == Qt::Desktop
        || m_colormaps.contains(window))
        return;
    auto *connection = static_cast<xcb_connection_t *>(m_connection);
    const xcb_window_t id = static_cast<xcb_window_t>(window->winId());
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr);
    if (!attributes)
        return;
    const xcb_visualid_t visual = attributes->visual;
    std::free(attributes);
    // TrueColor entries are predefined, so a new colormap shows the right colours without being
    // filled; a DirectColor one would start with undefined entries.
    if (!isTrueColor(connection, visual))
        return;
    const xcb_colormap_t colormap = xcb_generate_id(connection);
    // The colormap must have the window's own visual, or the server refuses to attach it.
    xcb_create_colormap(connection, XCB_COLORMAP_ALLOC_NONE, colormap, id, visual);
    xcb_change_window_attributes(connection, id, XCB_CW_COLORMAP, &colormap);
    // xcb buffers requests; the flush sends them now instead of with some later traffic.
    xcb_flush(connection);
    m_colormaps.insert(window, colormap);
}

void WindowColormaps::releaseColormap(QWindow *window)
{
    const auto it = m_colormaps.find(window);
    // Windows that were passed over, such as native children, have no entry and nothing to free.
    if (it == m_colormaps.end())
        return;
    auto *connection = static_cast<xcb_connection_t *>(m_connection);
    xcb_free_colormap(connection, it.value());
    xcb_flush(connection);
    // A window whose surface is created again must be absent here, or giveOwnColormap would skip
    // it.
    m_colormaps.erase(it);
}
