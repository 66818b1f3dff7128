#include "autoschedule/autoschedulehandler.h"

#include "schedule/mergeschedulesdialog.h"

#include <QWidget>

AutoScheduleHandler::AutoScheduleHandler(QObject *parent)
    : QObject(parent)
{
}

QWidget *AutoScheduleHandler::parentWidget() const
{
    return qobject_cast<QWidget *>(parent());
}

void AutoScheduleHandler::onAutoSchedule()
{
}

void AutoScheduleHandler::onMerge()
{
    MergeSchedulesDialog dialog(parentWidget());
    dialog.exec();
}

void AutoScheduleHandler::onRenubering()
{
}

void AutoScheduleHandler::onVerify()
{
}
