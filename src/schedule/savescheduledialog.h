#pragma once

#include <QDialog>

class TDOASchedule;

namespace Ui {
class SaveScheduleDialog;
}

// Keeps a copy of the connectors the schedule dock shows (the TDOA model's schedule view:
// the planned schedule, or for example the live one read back from the anchors) in the
// current project: as a new schedule, or over the items of an existing one after the user
// confirms. The dialog applies the change itself before it closes accepted; every refusal
// leaves it open and the project unchanged.
class SaveScheduleDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SaveScheduleDialog(QWidget *parent);
    ~SaveScheduleDialog() override;

    // Appends to target a copy of each shown item, in the view's order.
    void copyItems(TDOASchedule *target);

private slots:
    void on_button_box_accepted();
    void on_button_box_rejected();
    void on_radio_button_new_toggled(bool checked);
    void on_list_itemSelectionChanged();

private:
    void refuse(const QString &text);
    bool saveAsNew();
    bool saveOverExisting();

    Ui::SaveScheduleDialog *ui;
};
