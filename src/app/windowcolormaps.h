#pragma once

#include <QHash>
#include <QObject>

class QWindow;

// On an X display where no window manager runs (a virtual screen such as Xvfb), gives
// every top-level window a colormap of its own.
//
// Qt creates all its X windows with one shared colormap that is not the screen's default
// one. A capture of the whole screen that reads it window by window, as xwd -root does,
// then counts a dialog or popup menu lying inside the main window as part of the main
// window and reads its pixels from there; the server returns black for the parts of a
// window that other windows cover, so the dialog comes out as a black rectangle. With a
// colormap each, every window is read from itself. Only TrueColor windows get one, where
// a colormap cannot change a pixel; under a window manager (every desktop) nothing is
// done at all.
class WindowColormaps : public QObject
{
    Q_OBJECT
public:
    // Looks at the display once: active on the xcb platform when no client holds the
    // root window's substructure redirection, that is when no window manager runs.
    // Windows that outlive it keep their colormaps until the connection closes.
    explicit WindowColormaps(QObject *parent = nullptr);

    bool isActive() const { return m_connection != nullptr; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void giveOwnColormap(QWindow *window);
    void releaseColormap(QWindow *window);

    // The xcb connection, kept untyped so that this header needs no X headers.
    void *m_connection = nullptr;
    QHash<QWindow *, quint32> m_colormaps;
};
