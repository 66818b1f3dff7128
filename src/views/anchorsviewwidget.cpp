#include "views/anchorsviewwidget.h"

AnchorsViewWidget::AnchorsViewWidget(QWidget *parent)
    : QWidget(parent)
{
}
