#pragma once

#include <QDialog>

// Refreshes the current project's neighbour store from the server before a sync-slot
// calculation, with a progress bar and Cancel. Run with exec(); the caller goes on
// whatever the result.
class NeighborsDataDialog : public QDialog
{
    Q_OBJECT
public:
    explicit NeighborsDataDialog(QWidget *parent = nullptr);
    ~NeighborsDataDialog() override;

    // Accepted at once, without showing the window, when there is nothing to download.
    int exec() override;
};
