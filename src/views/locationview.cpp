#include "views/locationview.h"

LocationView::LocationView(QWidget *parent)
    : QWidget(parent)
{
}

void LocationView::refresh()
{
    update();
}
