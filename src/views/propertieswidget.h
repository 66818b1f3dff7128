#pragma once

#include <QWidget>

// The properties panel under the site tree: the current site, area or floor plan.
class PropertiesWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PropertiesWidget(QWidget *parent = nullptr);
};
