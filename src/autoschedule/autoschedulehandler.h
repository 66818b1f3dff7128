#pragma once

#include <QObject>

class QWidget;

// How the user starts automatic scheduling from the schedule editor: the schedule list's
// context menu and the auto-schedule action call these slots. The schedule dock owns the
// handler; dialogs it opens take the handler's parent as their parent when that is a widget.
class AutoScheduleHandler : public QObject
{
    Q_OBJECT
public:
    explicit AutoScheduleHandler(QObject *parent);

public slots:
    // Generation of a schedule from the coverage layers.
    void onAutoSchedule();
    // Runs the merge-schedules dialog modally; an accepted merge leaves the merged schedule
    // inserted and selected.
    void onMerge();
    // Slot renumbering of the selected schedule.
    void onRenubering();
    // Verification of the selected schedule.
    void onVerify();

private:
    QWidget *parentWidget() const;
};
