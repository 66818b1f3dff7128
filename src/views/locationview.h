#pragma once

#include <QWidget>

// The site overview that the workspace shows in place of the floor-plan view while a
// site is the current place.
class LocationView : public QWidget
{
    Q_OBJECT
public:
    explicit LocationView(QWidget *parent = nullptr);

    // Rebuilds the overview from the current document.
    void refresh();
};
