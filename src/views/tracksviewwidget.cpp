#include "views/tracksviewwidget.h"

TracksViewWidget::TracksViewWidget(QWidget *parent)
    : QWidget(parent)
{
}

void TracksViewWidget::open()
{
}
