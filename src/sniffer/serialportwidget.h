#pragma once

#include <QWidget>

// The serial port dock: the radio traffic a serial sniffer hears.
class SerialPortWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SerialPortWidget(QWidget *parent = nullptr);
};
