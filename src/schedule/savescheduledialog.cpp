/*
 * Stores copies of the connectors now shown, either in a new schedule or in place of an existing
 * schedule's items. The constructor lists the schedules that are not deleted, with their UIDs, and
 * selecting one also proposes a free name derived from it. The accept handler runs one of the two
 * save methods and closes the dialog only when that returns true. Both methods end by selecting
 * the written schedule in the TDOA model.
 */
#include "schedule/savescheduledialog.h"

#include "ui_savescheduledialog.h"

#include "common/promptservice.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"

namespace {

TDOAModel *currentModel()
{
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    return document ? document->getTDOAModel() : nullptr;
}

// A copy of each shown item (bag, change flags and errors), without a parent until a
// schedule appends it; the shown items stay as they are.
QList<TDOAScheduleItem *> copyShownItems(TDOAModel *model)
{
    QList<TDOAScheduleItem *> copies;
    if (!model)
        return copies;
    const TDOAScheduleView *view = model->getScheduleView();
    copies.reserve(view->size());
    for (const TDOAScheduleItem *shown : *view) {
        auto *copy = new TDOAScheduleItem;
        // Assigned through the base class's operator, so only the IProperties part is copied.
        copy->IProperties::operator=(*shown);
        copies.append(copy);
    }
    return copies;
}

} // namespace

SaveScheduleDialog::SaveScheduleDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::SaveScheduleDialog)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->list->clear();
    TDOAModel *model = currentModel();
    if (!model)
        return;
    const TDOASchedule *selected = model->getSelectedSchedule();
    // The row is counted in the list widget, not in the schedules: when the first schedule is
    // deleted and the second is the selected one, the row is 0, not 1.
    int selectedRow = -1;
    const QList<TDOASchedule *> schedules = model->getAllSchedules();
    for (const TDOASchedule *schedule : schedules) {
        if (schedule->isDeleted())
            continue;
        auto *entry = new QListWidgetItem(schedule->getName(), ui->list);
        entry->setData(Qt::UserRole, schedule->getUID());
        if (schedule == selected)
            selectedRow = ui->list->count() - 1;
    }
    // Making the row current also selects it, which leads to on_list_itemSelectionChanged and so
    // fills in a first proposal for the name.
    if (selectedRow >= 0)
        ui->list->setCurrentRow(selectedRow);
}

SaveScheduleDialog::~SaveScheduleDialog()
{
    delete ui;
}

void SaveScheduleDialog::copyItems(TDOASchedule *target)
{
    if (!target)
        return;
    // All copies are made before the first one is appended: if the target is the shown schedule,
    // the walk would otherwise run over a list that is growing.
    const QList<TDOAScheduleItem *> copies = copyShownItems(currentModel());
    for (TDOAScheduleItem *copy : copies)
        target->appendItem(copy);
}

void SaveScheduleDialog::on_radio_button_new_toggled(bool checked)
{
    // Just one of the two inputs is enabled, matching the branch that on_button_box_accepted takes
    // from the same radio button.
    ui->line_edit->setEnabled(checked);
    ui->list->setEnabled(!checked);
    if (checked)
        ui->line_edit->setFocus();
    else
        ui->list->setFocus();
}

void SaveScheduleDialog::on_list_itemSelectionChanged()
{
    const QListWidgetItem *entry = ui->list->currentItem();
    TDOAModel *model = currentModel();
    // Selecting another schedule replaces whatever the user typed, as the proposal follows the
    // selection.
    if (entry && model)
        ui->line_edit->setText(model->findNewName(entry->text()));
}

void SaveScheduleDialog::refuse(const QString &text)
{
    PromptService::getInstance()->message(QMessageBox::Critical, this, tr("Saving..."), text, QMessageBox::Ok);
}

void SaveScheduleDialog::on_button_box_accepted()
{
    if (!currentModel()) {
        refuse(tr("Project has not been loaded!"));
        return;
    }
    // False means that nothing was saved, whether refused or declined by the user, and the dialog
    // stays open for another try.
    const bool saved = ui->radio_button_new->isChecked() ? saveAsNew() : saveOverExisting();
    if (saved)
        accept();
}

void SaveScheduleDialog::on_button_box_rejected()
{
    reject();
}

bool SaveScheduleDialog::saveAsNew()
{
    // Blanks are a name: only an empty field is refused.
    const QString text = ui->line_edit->text();
    if (text.isEmpty()) {
        refuse(tr("The name of new schedule is empty!"));
        return false;
    }
    TDOAModel *model = currentModel();
    auto *schedule = new TDOASchedule;
    // The typed text passes through findNewName again, because the user may have edited the
    // proposal into a name already taken.
    schedule->setName(model->findNewName(text));
    // The shown items are in the project's format; a schedule without a version would be
    // converted from the first one when inserted, renumbering the copied slots.
    schedule->setTDOAVersion(model->getTDOAVersion());
    copyItems(schedule);
    // Inserted only once it has its name, version and items, so that listeners of the model meet a
    // complete schedule.
    model->insertSchedule(schedule);
    model->selectSchedule(schedule);
    return true;
}

bool SaveScheduleDialog::saveOverExisting()
{
    const QListWidgetItem *entry = ui->list->currentItem();
    if (!entry) {
        refuse(tr("Existing schedule is not selected!"));
        return false;
    }
    // No is the default button, so a hasty Enter does not overwrite the schedule.
    const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
        QMessageBox::Warning, this, tr("Saving..."), tr("Do you really want to change data of selected schedule?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return false;
    // The project may have been closed while the question was open.
    TDOAModel *model = currentModel();
    // The list entry keeps a UID, so a schedule that went away during the question is found
    // missing here instead of being reached through a stale pointer.
    TDOASchedule *schedule = model ? model->findScheduleByUID(entry->data(Qt::UserRole).toString()) : nullptr;
    if (!schedule)
        return false;
    // The copies come first: the shown items may be the target's own, which go next.
    const QList<TDOAScheduleItem *> copies = copyShownItems(model);
    // Deselected before its items are cleared, so that the view does not go on showing items that
    // are being removed; it is selected again once it holds the copies.
    model->selectSchedule(nullptr);
    schedule->clearItems();
    for (TDOAScheduleItem *copy : copies)
        schedule->appendItem(copy);
    // The update is announced before the schedule is selected again, when all copies are in place.
    model->updateSchedule(schedule);
    model->selectSchedule(schedule);
    return true;
}
