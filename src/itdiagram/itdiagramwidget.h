#pragma once

#include <QDialog>

// The IT-diagram tool panel: a child window of the main window while the cabling diagram
// is edited on the floor plan.
class ITDiagramWidget : public QDialog
{
    Q_OBJECT
public:
    explicit ITDiagramWidget(QWidget *parent);
    ~ITDiagramWidget() override;
};
