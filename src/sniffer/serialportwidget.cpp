#include "sniffer/serialportwidget.h"

SerialPortWidget::SerialPortWidget(QWidget *parent)
    : QWidget(parent)
{
}
