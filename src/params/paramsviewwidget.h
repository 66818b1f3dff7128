#pragma once

#include <QWidget>

// The node parameters dock: the radio nodes with one column per chosen parameter.
class ParamsViewWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ParamsViewWidget(QWidget *parent = nullptr);
};
