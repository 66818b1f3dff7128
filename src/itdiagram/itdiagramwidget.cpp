#include "itdiagram/itdiagramwidget.h"

ITDiagramWidget::ITDiagramWidget(QWidget *parent)
    : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

ITDiagramWidget::~ITDiagramWidget() = default;
