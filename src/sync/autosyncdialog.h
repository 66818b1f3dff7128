#pragma once

#include <QDialog>
#include <QJsonDocument>
#include <QString>

namespace Ui {
class AutoSyncDialog;
}
namespace sync {
class SyncCalculator;
}

// Asks whether to propose masters and distributors, runs the sync-tree calculation with a
// progress bar and an optional log file, and hands the proposal to its caller on accept.
// Cancel during the run asks whether to terminate; Escape and the close button do the same.
class AutoSyncDialog : public QDialog
{
    Q_OBJECT
public:
    enum State {
        Idle = 0,
        Running = 1,
        Finished = 2,
    };

    AutoSyncDialog(const QJsonDocument &neighbors, const QJsonDocument &parameters, QWidget *parent);
    ~AutoSyncDialog() override;

    QJsonDocument getResult() const { return m_result; }

public slots:
    // Escape and the window's close button land here.
    void reject() override;

private slots:
    void onStarted();
    void onTerminated();
    void onProgress(uint value);
    void onFinished();
    void onResult(const QJsonDocument &result);
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();

private:
    Ui::AutoSyncDialog *ui;
    sync::SyncCalculator *m_calculator;
    int m_state = Idle;
    bool m_startRequested = false;
    bool m_terminated = false;
    QString m_fileName;
    QJsonDocument m_result;
};
