#include "views/nodesviewwidget.h"

NodesViewWidget::NodesViewWidget(QWidget *parent)
    : QWidget(parent)
{
}
