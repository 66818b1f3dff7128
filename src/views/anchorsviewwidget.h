#pragma once

#include <QWidget>

// The anchors dock: the table of the project's anchors.
class AnchorsViewWidget : public QWidget
{
    Q_OBJECT
public:
    explicit AnchorsViewWidget(QWidget *parent = nullptr);
};
