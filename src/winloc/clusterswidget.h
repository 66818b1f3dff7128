#pragma once

#include <QWidget>

// The clusters dock of the self-localisation mode: clusters and their anchors.
class ClustersWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ClustersWidget(QWidget *parent = nullptr);
};
