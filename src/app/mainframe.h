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

    // Ends the run told to end from outside (MainWindow::closeForTermination) and closes
    // without a question; the auto-save files stay for the next start. False when a thread
    // did not stop.
    bool closeForTermination();

    // Restores the saved geometry; true when one was stored.
    bool readSettings();
    void writeSettings();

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
    // otherwise the restored geometry brought inside the screen; the platform's decoration
    // (title bar and border) on the screen too once it is known.
    void placeOnScreen(const QSize &formSize);
    // The place as placeOnScreen gave it: the inside's for a restored geometry, the
    // decoration's corner and the inside's size otherwise. The other one changes once the
    // platform tells the decoration.
    QRect placement() const;

    MainWindow *m_mainWindow = nullptr;
    bool m_pressed = false;
    bool m_geometryRestored = false;
    // Where the frame was placed, until it is first shown: a frame placed otherwise since is
    // left where it was put.
    QRect m_placed;
};
