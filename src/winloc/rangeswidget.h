#pragma once

#include <QWidget>

// The ranges dock of the self-localisation mode: ranges measured between nodes.
class RangesWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RangesWidget(QWidget *parent = nullptr);
};
