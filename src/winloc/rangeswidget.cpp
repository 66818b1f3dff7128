#include "winloc/rangeswidget.h"

RangesWidget::RangesWidget(QWidget *parent)
    : QWidget(parent)
{
}
