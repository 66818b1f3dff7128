#include "schedule/scheduleviewwidget.h"

ScheduleViewWidget::ScheduleViewWidget(QWidget *parent)
    : QWidget(parent)
{
}
