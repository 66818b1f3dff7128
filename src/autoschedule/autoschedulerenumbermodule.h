#pragma once

#include "autoschedule/iautoschedulemodule.h"

// Renumbers the slots of a schedule under the progress dialog: on a copy of the schedule
// selected at preparation ("Calculate Slots", clone true; the first run inserts and selects
// the copy) or in place on the selected schedule (after a merge, clone false). Each run
// renumbers the same result schedule again with the module's radius.
//
// completion(false) with a copy removes and destroys it and selects the source again;
// otherwise nothing is undone. Without a source schedule a run changes nothing.
class AutoScheduleRenumberModule : public IAutoScheduleModule
{
    Q_OBJECT
public:
    AutoScheduleRenumberModule(QObject *parent, bool clone);
    ~AutoScheduleRenumberModule() override;

    bool isClone() const { return m_clone; }

    void preparation() override;
    void completion(bool accepted) override;
    // Schedule, site and areas; then coverage, anchors, connectors and the source's largest
    // slot number.
    QString makeLabel() const override;

protected:
    void run() override;

private:
    void renumbering();

    bool m_clone;
};
