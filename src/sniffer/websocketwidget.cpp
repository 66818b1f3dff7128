#include "sniffer/websocketwidget.h"

WebSocketWidget::WebSocketWidget(QWidget *parent)
    : QWidget(parent)
{
}
