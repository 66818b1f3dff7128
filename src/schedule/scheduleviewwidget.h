#pragma once

#include <QWidget>

// The schedules dock: the project's TDOA schedules and the connectors of the selected one.
class ScheduleViewWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ScheduleViewWidget(QWidget *parent = nullptr);
};
