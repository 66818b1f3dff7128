#pragma once

#include <QDialog>

class IAutoScheduleModule;

namespace Ui {
class AutoScheduleDialog;
}

// The modeless window in which one auto-schedule module is prepared, run, watched and
// concluded: the module's label, its parameter sections, the current step with a progress
// bar, and Start, Save, Break and Cancel. The dialog takes the module over and destroys it
// when it closes (it deletes itself on close). The launcher finds an open one by its object
// name "AutoScheduleDialog".
class AutoScheduleDialog : public QDialog
{
    Q_OBJECT
public:
    enum State { Idle, Running, Finished };

    AutoScheduleDialog(QWidget *parent, IAutoScheduleModule *module);
    ~AutoScheduleDialog() override;

    // Makes the widget's font bold (when asked) and points larger (when not 0).
    static void resizeControl(QWidget *widget, bool bold, int points);

    State getState() const { return m_state; }
    IAutoScheduleModule *getModule() const { return m_module; }

    void updateControls();

public slots:
    // Escape, the window's close button and Cancel: a run still going is stopped and its
    // thread's end awaited before the module's completion(false) and the close, so that the
    // completion never undoes what a run is still writing.
    void reject() override;

    void onStarted(int maximum);
    void onLabelChanged(const QString &html);
    void onTopicChanged(const QString &text);
    void onStepPassed(int value);
    void onNumberChanged(int number);
    void onFinished();

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void on_button_start_clicked();
    void on_button_calculate_clicked();
    void on_button_break_clicked();
    void on_button_save_clicked();
    void on_button_cancel_clicked();

private:
    void adjustToLabel();

    Ui::AutoScheduleDialog *ui;
    State m_state = Idle;
    IAutoScheduleModule *m_module;
    // Set once the dialog closes: a run's late end then concludes nothing.
    bool m_closing = false;
    // Set once a rejection has called the module's completion.
    bool m_concluded = false;
};
