#pragma once

#include "sync/staticsyncslots.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class Anchor;
class QLabel;

namespace Ui {
class SyncSlotsDialogClass;
}

// Numbers the static sync slots of the distributors: of those given, or of all when the
// list is empty. Shows how complete the neighbour data are, offers the method and its
// limits, runs the calculation in a worker thread and, when accepted, writes the slots into
// the anchors. Run with exec(); the caller sees the result in the anchors.
class SyncSlotsDialog : public QDialog
{
    Q_OBJECT
public:
    // The options of the last accepted dialog, for the rest of the program's run.
    static int Method;
    static int MinDistance;  // millimetres
    static int MaxLQI;

    SyncSlotsDialog(QWidget *parent, const QList<Anchor *> &anchors);
    ~SyncSlotsDialog() override;

    // The anchors given at construction.
    QList<Anchor *> getAnchors() const;
    StaticSyncSlots::eMethod getCurrentMethod() const;

public slots:
    void accept() override;
    // Without a run: closes. While running: stops the run and waits; the end asks again.
    // After a stopped run: offers a complete numbering found so far, else closes unchanged.
    void reject() override;

private slots:
    void on_button_details_clicked();
    void on_button_options_clicked();
    void on_button_calculate_clicked();
    void on_button_cancel_clicked();
    void on_radio_none_clicked();
    void on_radio_distance_clicked();
    void on_radio_neighbors_clicked();
    void onCalculateFinished();

private:
    void updateUI(bool running);
    void initUI();
    void updateMessage(bool incomplete);
    void updateStat(const StaticSyncSlots::Statistic &statistic);
    static void updateStatItem(const StaticSyncSlots::Statistic::Item &item, QLabel *counts, QLabel *percentage);
    void loadSettings();
    void saveSettings();

    Ui::SyncSlotsDialogClass *ui;
    QList<Anchor *> m_anchors;
    QPointer<StaticSyncSlots> m_calculation;
};
