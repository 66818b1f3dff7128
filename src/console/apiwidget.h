#pragma once

#include <QWidget>

// The API dock: requests sent by hand to the location server's REST API.
class ApiWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ApiWidget(QWidget *parent = nullptr);
};
