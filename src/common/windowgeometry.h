#pragma once

#include <QPoint>
#include <QByteArray>
#include <QRect>

class QWidget;

// A window's size and place: kept in the settings store under the group named by the
// window's object name, key "geometry", and kept on the screen with the frame and title bar
// that the platform adds around it.
class WindowGeometry
{
public:
    static void restore(QWidget *window);
    static void save(const QWidget *window);
    // Restores a geometry that the window's saveGeometry gave. Saved on a screen as wide as the
    // one it comes back to, the window gets its size and place back; saved on a screen of
    // another size they would not fit the screen there, and the window keeps the size and place
    // it has (those of a first start), only a maximised or full-screen state coming back.
    // Returns whether the saved size and place were restored.
    static bool restoreSaved(QWidget *window, const QByteArray &saved);

    // Keeps a top-level window, its decoration (frame and title bar) included, inside the
    // available area of its screen. The decoration is known only once the platform has
    // framed the shown window: then the whole window is brought inside the area, moved and
    // shrunk where it must be, once; later moves are the user's and are left alone. Where no
    // window manager frames windows, nothing changes.
    static void keepOnScreen(QWidget *window);
    // Places a dialog that is being shown, its decoration included, centred on its parent's
    // window (on the screen when it has none) and inside the available area; the decoration
    // it will get is taken to be its parent's until the platform tells its own. For a dialog's
    // show event, after the dialog's own placement.
    static void centreOnParent(QWidget *dialog);

    // Every top-level window and dialog the application shows from now on is fitted to the
    // available area of its screen as it opens (fitOnShow). main installs it once.
    static void fitEveryWindow();
    // A window being shown, its decoration included (its own once known, else its parent's),
    // moved and, where it does not fit, shrunk inside the available area of its screen; a
    // size that fits is kept, so a size stored on a larger screen comes back there. Then kept
    // there once the platform has framed it (keepOnScreen). A window whose least size is larger
    // than the area gets its contents in a scroll area (a wizard, which has no layout of its
    // own, its form's least size lowered to what its pages need); so does one whose stored size,
    // given where its contents scrolled, is below its least size, which then comes back.
    static void fitOnShow(QWidget *window);
    // What to store for the window in place of stored (its saveGeometry of an earlier run):
    // stored itself while the window keeps the size and place the fit gave it on a smaller
    // screen, so that the size kept for a larger screen comes back there; else the window's
    // own saveGeometry.
    static QByteArray toStore(const QWidget *window, const QByteArray &stored);

    // The geometry moved and, when it is larger, shrunk so that it lies wholly inside the area.
    static QRect fitInside(const QRect &geometry, const QRect &area);
    // The available area (without task bars) of the screen that holds the point, or of the
    // primary screen when none does.
    static QRect availableArea(const QPoint &point);
    // Whether a screen holds the point.
    static bool isOnAScreen(const QPoint &point);
    // Tests lay windows out on a screen of a chosen size: while the area is not null it is
    // the only screen there is.
    static void setScreenAreaForTests(const QRect &area);
};
