#pragma once

#include <QDialog>
#include <QPointer>

class NeighborsDataThread;

namespace Ui {
class NeighborsDataDialogClass;
}

// Refreshes the current project's neighbour store from the server before a sync-slot
// calculation, with a progress bar and Cancel. Run with exec(); the caller goes on whatever
// the result: accepted when the download ran to its end (parts that failed included),
// rejected when it was cancelled or the server refused it (the user is told why), which
// keeps the parts merged before.
class NeighborsDataDialog : public QDialog
{
    Q_OBJECT
public:
    explicit NeighborsDataDialog(QWidget *parent = nullptr);
    ~NeighborsDataDialog() override;

    // Accepted at once, without showing the window, when there is nothing to download: no
    // current document, or no anchor that is not deleted.
    int exec() override;
    // Starts the download of every anchor's list that is not deleted; false when there is
    // nothing to download.
    bool start();

public slots:
    void accept() override;
    // Stops the download, waits for it, then rejects.
    void reject() override;

    void onUpdate(int value, const QString &text);
    void onFinished();
    void on_buttons_rejected();

private:
    void stopThread();

    Ui::NeighborsDataDialogClass *ui;
    QPointer<NeighborsDataThread> m_thread;
};
