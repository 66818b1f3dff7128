#include "winloc/clusterswidget.h"

ClustersWidget::ClustersWidget(QWidget *parent)
    : QWidget(parent)
{
}
