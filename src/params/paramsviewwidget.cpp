#include "params/paramsviewwidget.h"

ParamsViewWidget::ParamsViewWidget(QWidget *parent)
    : QWidget(parent)
{
}
