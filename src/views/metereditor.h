#pragma once

#include <QDoubleSpinBox>

// The value editor of lengths that the bag holds in millimetres: metres with three
// decimals, up to 10 km either way.
class MeterEditor : public QDoubleSpinBox
{
    Q_OBJECT
public:
    explicit MeterEditor(QWidget *parent = nullptr);

    static constexpr double LimitMetres = 10000.0;
};
