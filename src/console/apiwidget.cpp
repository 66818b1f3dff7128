#include "console/apiwidget.h"

ApiWidget::ApiWidget(QWidget *parent)
    : QWidget(parent)
{
}
