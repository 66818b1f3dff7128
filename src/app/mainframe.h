#pragma once

#include <QFrame>

class MainWindow;

// The application's only top-level window. It embeds the main window as an ordinary
// child, carries the platform's window decoration, mirrors the main window's title,
// keeps its own geometry between runs and asks before the application closes.
class MainFrame : public QFrame
{
public:
    MainFrame();
    ~MainFrame() override;

    MainWindow *getMainWindow() const { return m_mainWindow; }

    // Restores the saved geometry; true when one was stored.
    bool readSettings();
    void writeSettings();

    // The geometry moved and, when it is larger, shrunk so that it lies wholly inside the area.
    static QRect fitInside(const QRect &geometry, const QRect &area);
    // The available area (without task bars) of the screen that holds the point, or of the
    // primary screen when none does.
    static QRect availableArea(const QPoint &point);
    // Tests lay the window out on a screen of a chosen size: while the area is not null it
    // is the only screen there is.
    static void setScreenAreaForTests(const QRect &area);

    // Distance in pixels that the frame's top edge keeps from the bottom of the
    // available screen area after the user releases it there.
    static constexpr int kBottomMarginPx = 32;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Without a restored geometry the form's size bounded by the screen, centred on it;
    // otherwise the restored geometry brought inside the screen.
    void placeOnScreen(const QSize &formSize);
    // Brings the frame with its decoration inside the screen that holds its centre.
    void keepOnScreen();

    MainWindow *m_mainWindow = nullptr;
    bool m_pressed = false;
    bool m_geometryRestored = false;
    // Where the frame was placed before it was first shown; null once shown.
    QRect m_placedGeometry;
};
