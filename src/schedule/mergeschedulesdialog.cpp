/*
 * Lets the user pick a base schedule and further ones, and makes a merged schedule of them in the
 * current project. The combo box is filled once, the table again after each change of the base,
 * since the base itself must not be offered as an addition. Both widgets keep schedule UIDs rather
 * than pointers, and accept looks the schedules up again.
 */
#include "schedule/mergeschedulesdialog.h"

#include "ui_mergeschedulesdialog.h"

#include "common/promptservice.h"
#include "common/utils.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"

#include <QHeaderView>
#include <QIcon>

namespace {

// Asked for anew at each use, since the current document can change or close while the dialog is
// open; null then means that there is no project.
TDOAModel *currentModel()
{
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    return document ? document->getTDOAModel() : nullptr;
}

} // namespace

MergeSchedulesDialog::MergeSchedulesDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::MergeSchedulesDialog)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Qt's own indicator is descending; names read best from A to Z.
    ui->otherScheduleTable->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    updateControls();
}

MergeSchedulesDialog::~MergeSchedulesDialog()
{
    delete ui;
}

void MergeSchedulesDialog::updateControls()
{
    TDOAModel *model = currentModel();
    if (!model)
        return;
    // The combo box comes first: fillTable leaves out the schedule that is current in it.
    fillComboBox(model);
    fillTable(model);
}

void MergeSchedulesDialog::fillComboBox(TDOAModel *model)
{
    // updateControls also runs when the user picks another base; filling again would throw that
    // choice away.
    if (ui->baseComboBox->count() > 0)
        return;
    // Adding the first entry makes it current, which would run updateControls again in the middle
    // of the filling.
    const QSignalBlocker blocker(ui->baseComboBox);
    const QList<TDOASchedule *> schedules = model->getShowSchedules();
    for (const TDOASchedule *schedule : schedules)
        ui->baseComboBox->addItem(QIcon(), schedule->getName(), schedule->getUID());
    if (const TDOASchedule *selected = model->getSelectedSchedule()) {
        const int index = ui->baseComboBox->findData(selected->getUID());
        // Index 0 is current already after the filling and -1 means that the selected schedule is
        // not among the shown ones, so only higher indexes need setting.
        if (index > 0)
            ui->baseComboBox->setCurrentIndex(index);
    }
}

void MergeSchedulesDialog::fillTable(TDOAModel *model)
{
    QTableWidget *table = ui->otherScheduleTable;
    table->clearSelection();
    // With sorting on, the table could move a row as soon as its item is set. It is switched on
    // again after the last row, which sorts them all at once.
    table->setSortingEnabled(false);
    table->setRowCount(0);
    const QString baseUid = ui->baseComboBox->currentData().toString();
    const QList<TDOASchedule *> schedules = model->getShowSchedules();
    for (const TDOASchedule *schedule : schedules) {
        if (schedule->getUID() == baseUid)
            continue;
        auto *item = new QTableWidgetItem(schedule->getName());
        item->setData(Qt::UserRole, schedule->getUID());
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        const int row = table->rowCount();
        table->insertRow(row);
        table->setItem(row, 0, item);
    }
    table->setSortingEnabled(true);
}

void MergeSchedulesDialog::on_baseComboBox_currentIndexChanged(int index)
{
    Q_UNUSED(index)
    updateControls();
}

void MergeSchedulesDialog::warn(const QString &text)
{
    PromptService::getInstance()->message(QMessageBox::Critical, this, tr("Merge"), text, QMessageBox::Ok);
}

void MergeSchedulesDialog::accept()
{
    TDOAModel *model = currentModel();
    const QString baseUid = ui->baseComboBox->currentData().toString();
    // The project or the base may have gone while the dialog was open.
    TDOASchedule *base = model && !baseUid.isEmpty() ? model->findScheduleByUID(baseUid) : nullptr;
    if (!base) {
        warn(tr("Base schedule for merge not selected!"));
        return;
    }
    const QList<QTableWidgetItem *> additional = ui->otherScheduleTable->selectedItems();
    if (additional.isEmpty()) {
        warn(tr("Please select at least one additional schedule!"));
        return;
    }

    setCursor(Qt::WaitCursor);
    // The copy takes over the base's properties, so it needs a UID of its own to be found by, and
    // must not count as a second default schedule.
    auto *merged = new TDOASchedule(base);
    merged->insert(QStringLiteral("uid"), createNewUID());
    merged->insert(QStringLiteral("default"), false);
    for (const QTableWidgetItem *item : additional)
        merged->merge(model->findScheduleByUID(item->data(Qt::UserRole).toString()));
    // The merge is complete before the model sees the schedule, and the schedule is in the model
    // before it is selected.
    model->insertSchedule(merged);
    model->selectSchedule(merged);
    QDialog::accept();
    unsetCursor();
}
