#pragma once

#include <QWidget>

// The web socket dock: the messages of the current project's stream.
class WebSocketWidget : public QWidget
{
    Q_OBJECT
public:
    explicit WebSocketWidget(QWidget *parent = nullptr);
};
