#pragma once

#include <QPointer>
#include <QStatusBar>

#include <atomic>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimerEvent;

// The main window's status bar. At its right end it always shows the state of the
// auto-save service as a lamp with the text "Auto-save" (blinking while a save is being
// written, the file path or the problem as tool tip). At its left it shows one progress
// group (caption, bar, optional Cancel button) for a long operation of another part of the
// application, which connects its own start, value and finish signals to the progress
// slots and CancelProgress() to its cancel slot.
//
// One progress group is shown at a time: a start while a group is shown replaces it, and a
// value update or a finish without a group does nothing.
class MyStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    // The lamp's blink interval while a save is running.
    static constexpr int kBlinkIntervalMs = 200;

    explicit MyStatusBar(QWidget *parent = nullptr);
    ~MyStatusBar() override;

signals:
    void CancelProgress();

public slots:
    // caption, the bar's maximum (its range is 0..maximum), whether Cancel is offered.
    void onStartProgress(const QString &caption, int maximum, bool cancellable);
    // An empty format keeps the bar's text format.
    void onValueProgress(const QString &format, int value);
    void onFinishProgress();
    void onCancelPressed();
    // Follows the auto-save service's status.
    void onStatusChanged();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void initAutoSave();
    void updateAutoSaveStatus();
    void startBlinking();
    void stopBlinking();
    void showLamp(const QString &imagePath);
    void removeProgress();

    // Deleted later rather than at once: the caller may finish from within the Cancel
    // button's own click.
    QPointer<QWidget> m_progress;
    QLabel *m_progressCaption = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QLabel *m_lamp = nullptr;
    QLabel *m_autoSaveLabel = nullptr;
    std::atomic<int> m_blinkTimer{0};
    std::atomic<bool> m_blinkPhase{false};
};
