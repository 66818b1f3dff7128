#pragma once

#include <QLineEdit>

// The value editor of a floor plan's scale: a decimal number not below 0.0000001.
class ScaleEditor : public QLineEdit
{
    Q_OBJECT
public:
    explicit ScaleEditor(QWidget *parent = nullptr);

    static constexpr double MinimumScale = 1e-7;
};
