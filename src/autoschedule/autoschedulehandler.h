#pragma once

#include <QObject>

class AutoScheduleDialog;
class IAutoScheduleModule;
class QWidget;

// How the user starts automatic scheduling from the schedule editor: the schedule list's
// context menu and the auto-schedule action call these slots. Each creates its module and
// opens the progress dialog for it, when a project is open and no auto-schedule dialog is
// open yet (one at a time per schedule editor). The schedule dock owns the handler; dialogs
// it opens take the handler's parent as their parent when that is a widget.
class AutoScheduleHandler : public QObject
{
    Q_OBJECT
public:
    explicit AutoScheduleHandler(QObject *parent);

public slots:
    // Generation of a schedule from the coverage layers.
    void onAutoSchedule();
    // Runs the merge-schedules dialog modally; an accepted merge leaves the merged schedule
    // inserted and selected, and its slots are then renumbered in place.
    void onMerge();
    // Slot renumbering of a copy of the selected schedule.
    void onRenubering();
    // Verification of the selected schedule.
    void onVerify();

private:
    QWidget *parentWidget() const;
    // Opens the dialog for the module, which it takes over; a refused launch deletes it.
    void startModule(IAutoScheduleModule *module);
    // The open auto-schedule dialog, focused after a warning; null when none is open.
    AutoScheduleDialog *findOpenDialog() const;
    // Warns when no project is open; false then.
    bool checkDocument() const;
    // Warns when the module is the generation and the current place has no coverage layer
    // to generate connectors from; false then.
    bool checkCoverage(IAutoScheduleModule *module) const;
    void warn(const QString &text) const;
};
