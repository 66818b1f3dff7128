#pragma once

#include <QDialog>

// The firmware-update window: a non-modal child window of the main window from which the
// radio nodes of the current project are updated over the air. At most one exists; it
// deletes itself when it closes.
class OTAWindow : public QDialog
{
    Q_OBJECT
public:
    explicit OTAWindow(QWidget *parent);
    ~OTAWindow() override;

    // Asked before the current project is dropped: false while an automatic update runs,
    // otherwise the window closes and the answer is true.
    bool confirmCloseDocument();

    // Test seam: whether an automatic update is running.
    void setAutoUpdateRunningForTests(bool running) { m_autoUpdateRunning = running; }

private:
    bool m_autoUpdateRunning = false;
};
