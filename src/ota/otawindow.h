#pragma once

#include <QDialog>

// The firmware-update window: a non-modal child window of the main window from which the
// radio nodes of the current project are updated over the air. At most one exists; it
// deletes itself when it closes.
class OTAWindow : public QDialog
{
    Q_OBJECT
public:
    // The kind of a manual action on the selected nodes.
    enum eAction {
        ActionPassive = 0,
        ActionFromNeighbor = 1,
        ActionFromGateway = 2,
        ActionFromParent = 3,
        ActionRequestParameters = 4,
        ActionApply = 5,
        ActionCancel = 6,
        ActionReboot = 7
    };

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
