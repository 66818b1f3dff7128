#pragma once

#include <QDialog>

// The coverage tool panel: a child window of the main window while coverage layers are
// edited on the floor plan.
class CoverageDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CoverageDialog(QWidget *parent);
    ~CoverageDialog() override;
};
