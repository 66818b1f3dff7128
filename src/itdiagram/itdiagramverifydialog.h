#pragma once

#include "common/sharedrecord.h"
#include "itdiagram/itdiagramverify.h"

#include <QDialog>
#include <QMap>
#include <QString>

class ITDiagramVerifyThread;

namespace Ui {
class ITDiagramVerifyDialog;
}

// The modal check, run from a PC on the site network, that the network lets the bridges
// reach the location server: takes the server's address and port, runs eight checks in a
// worker thread and shows each one's outcome as a flag and, on failure, what to fix.
class ITDiagramVerifyDialog : public QDialog
{
    Q_OBJECT
public:
    // A row's state (ITDiagramVerify::eState) beside its flag, in column 0.
    static constexpr int StateRole = Qt::UserRole;

    explicit ITDiagramVerifyDialog(QWidget *parent);
    ~ITDiagramVerifyDialog() override;

    void loadSettings();
    void saveSettings();
    void updateControls(ITDiagramVerify::ePhase phase);
    bool checkSettings();
    void start();
    void stop();
    void setRowImage(ITDiagramVerify::eItem row, ITDiagramVerify::eState state);
    void increaseProgress();

public slots:
    void onProcessStarted();
    void onProcessFinished();
    void onItemStarted(int row);
    void onItemFinished(int row, int state);
    void reject() override;

private slots:
    void on_button_start_clicked();
    void on_button_cancel_clicked();

private:
    Ui::ITDiagramVerifyDialog *ui;
    QMap<int, QString> m_messages;
    bool m_passed = false;
    ITDiagramVerifyThread *m_worker = nullptr;
    // The addresses tried, shared by every running copy of the program: each adds its own.
    SharedRecord m_storedAddresses;
};
