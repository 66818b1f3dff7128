#pragma once

#include <QWidget>

// The nodes dock: the table of the project's radio nodes.
class NodesViewWidget : public QWidget
{
    Q_OBJECT
public:
    explicit NodesViewWidget(QWidget *parent = nullptr);
};
