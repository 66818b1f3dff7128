/*
 * Lets the user choose how sync slots are numbered, runs StaticSyncSlots on its own thread and
 * writes the outcome into the anchors only on acceptance. The constructor fills in the neighbour
 * statistics and the options; the calculate button hands the options to the one calculation a
 * dialog can have. The end of the run arrives as a queued signal that leads to accept(), or to
 * reject() after a stop. Cancelling a run therefore takes two passes through reject(): the first
 * stops the thread, the second offers a usable result if there is one.
 */
#include "sync/syncslotsdialog.h"

#include "ui_syncslotsdialog.h"

#include "common/promptservice.h"
#include "common/windowgeometry.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"

#include <QSettings>

namespace {
const QString SettingsGroup = QStringLiteral("SyncSlotsDialog");
const QString KeyGeometry = QStringLiteral("geometry");
}

// The last accepted choices, shared by all dialogs of the process and not kept in the settings; a
// rejected dialog leaves them alone. MinDistance is in millimetres while the field shows thousands
// of them, so 80000 appears as 80.
int SyncSlotsDialog::Method = StaticSyncSlots::NeighborsDistributors;
int SyncSlotsDialog::MinDistance = 80000;
int SyncSlotsDialog::MaxLQI = 5;

SyncSlotsDialog::SyncSlotsDialog(QWidget *parent, const QList<Anchor *> &anchors)
    : QDialog(parent)
    , ui(new Ui::SyncSlotsDialogClass)
    , m_anchors(anchors)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The statistics cover the anchors of the whole document, even when the dialog was opened for
    // a selection.
    if (Document *document = DocumentsManager::Instance()->getCurrentDocument()) {
        const StaticSyncSlots::Statistic statistic = StaticSyncSlots::CalcNeighborStatistic(
            document->getNodesModel()->getAnchors(), document->getNeighbors());
        updateStat(statistic);
        updateMessage(statistic.all.received < statistic.all.total);
    }
    ui->widget_details->setVisible(ui->button_details->isChecked());
    ui->box_options->setVisible(ui->button_options->isChecked());
    adjustSize();
    initUI();
    // Has to follow initUI(), because the enabled states are derived from the checked radio
    // buttons.
    updateUI(false);
    // Comes last, since the adjustSize() calls before it would otherwise override the restored
    // size.
    loadSettings();
}

SyncSlotsDialog::~SyncSlotsDialog()
{
    saveSettings();
    // The calculation is a child: its destructor stops it and waits for its thread.
    delete m_calculation.data();
    delete ui;
}

QList<Anchor *> SyncSlotsDialog::getAnchors() const
{
    return m_anchors;
}

// No reuse and distance are tested first because the choice between anchors and distributors
// counts only for the neighbour methods: with distance and anchors both checked, the result is
// Distance.
StaticSyncSlots::eMethod SyncSlotsDialog::getCurrentMethod() const
{
    if (ui->radio_none->isChecked())
        return StaticSyncSlots::NoReuse;
    if (ui->radio_distance->isChecked())
        return StaticSyncSlots::Distance;
    if (ui->radio_anchors->isChecked())
        return StaticSyncSlots::NeighborsAll;
    return StaticSyncSlots::NeighborsDistributors;
}

// Without a counts label the percentage stands alone and gets no brackets. A total of zero is
// handled first, which also keeps the division below from dividing by zero.
void SyncSlotsDialog::updateStatItem(const StaticSyncSlots::Statistic::Item &item, QLabel *counts,
                                     QLabel *percentage)
{
    if (item.total < 1) {
        if (counts)
            counts->setText(QStringLiteral("-"));
        percentage->setText(QString());
        return;
    }
    // Integer division rounds down, so an incomplete item never shows 100%: 199 of 200 gives 19900
    // / 200 = 99.
    const int percent = item.received * 100 / item.total;
    if (item.received != item.total) {
        if (counts)
            counts->setText(tr("<b>%1 of %2</b>").arg(item.received).arg(item.total));
        percentage->setText(counts ? QStringLiteral("<b>(%1%)</b>").arg(percent) : QStringLiteral("<b>%1%</b>").arg(percent));
        return;
    }
    if (counts)
        counts->setText(tr("%1 of %2").arg(item.received).arg(item.total));
    percentage->setText(counts ? QStringLiteral("(100%)") : QStringLiteral("100%"));
}

void SyncSlotsDialog::updateStat(const StaticSyncSlots::Statistic &statistic)
{
    updateStatItem(statistic.all, nullptr, ui->field_percentage_0);
    updateStatItem(statistic.masters, ui->field_counts_1, ui->field_percentage_1);
    updateStatItem(statistic.distributors, ui->field_counts_2, ui->field_percentage_2);
    updateStatItem(statistic.clients, ui->field_counts_3, ui->field_percentage_3);
    ui->widget_details->setVisible(ui->button_details->isChecked());
}

void SyncSlotsDialog::updateMessage(bool incomplete)
{
    QString text;
    // An empty selection means that all distributors are to be numbered.
    if (m_anchors.isEmpty()) {
        text = incomplete ? tr("Would you like to recalculate slot numbers for all distributors using this information?")
                          : tr("Would you like to recalculate slot numbers for all distributors?");
    } else {
        const int count = m_anchors.size();
        text = incomplete
            ? tr("Would you like to calculate slot numbers for %Ln selected distributors using this information?",
                 nullptr, count)
            : tr("Would you like to calculate slot numbers for %Ln selected distributors?", nullptr, count);
    }
    ui->label_question->setText(text);
}

// The inverse of getCurrentMethod(): each method is turned back into a pair of checked radio
// buttons.
void SyncSlotsDialog::initUI()
{
    ui->field_distance->setValue(MinDistance / 1000);
    ui->field_lqi->setValue(MaxLQI);
    switch (Method) {
    case StaticSyncSlots::NoReuse:
        ui->radio_distributors->setChecked(true);
        ui->radio_none->setChecked(true);
        break;
    case StaticSyncSlots::Distance:
        ui->radio_distributors->setChecked(true);
        ui->radio_distance->setChecked(true);
        break;
    case StaticSyncSlots::NeighborsDistributors:
        ui->radio_distributors->setChecked(true);
        ui->radio_neighbors->setChecked(true);
        break;
    case StaticSyncSlots::NeighborsAll:
        ui->radio_anchors->setChecked(true);
        ui->radio_neighbors->setChecked(true);
        break;
    default:
        break;
    }
}

void SyncSlotsDialog::updateUI(bool running)
{
    const bool neighbors = ui->radio_neighbors->isChecked();
    const bool distance = neighbors || ui->radio_distance->isChecked();
    ui->radio_anchors->setEnabled(neighbors);
    ui->radio_distributors->setEnabled(neighbors);
    ui->label_lqi->setEnabled(neighbors);
    ui->field_lqi->setEnabled(neighbors);
    ui->label_distance->setEnabled(distance);
    ui->field_distance->setEnabled(distance);

    ui->progress_bar->setVisible(running);
    ui->label_question->setVisible(!running);
    ui->button_options->setEnabled(!running);
    ui->button_calculate->setEnabled(!running);
    // setChecked() does not emit clicked(), so on_button_options_clicked() will not run and the
    // box has to be hidden here.
    if (running) {
        ui->button_options->setChecked(false);
        ui->box_options->setVisible(false);
    }
    adjustSize();
}

void SyncSlotsDialog::on_button_details_clicked()
{
    ui->widget_details->setVisible(ui->button_details->isChecked());
    ui->widget_stat->adjustSize();
    adjustSize();
}

void SyncSlotsDialog::on_button_options_clicked()
{
    ui->widget_details->setVisible(ui->button_details->isChecked());
    ui->box_options->setVisible(ui->button_options->isChecked());
    adjustSize();
}

void SyncSlotsDialog::on_radio_none_clicked()
{
    updateUI(false);
}

void SyncSlotsDialog::on_radio_distance_clicked()
{
    updateUI(false);
}

void SyncSlotsDialog::on_radio_neighbors_clicked()
{
    updateUI(false);
}

void SyncSlotsDialog::on_button_calculate_clicked()
{
    updateUI(true);
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    // The calculation is kept until the dialog is destroyed, so a second one is never started
    // beside it.
    if (!document || m_calculation)
        return;
    m_calculation = new StaticSyncSlots(this, document->getNodesModel()->getAnchors(), m_anchors);
    // Queued, so the slot runs on the dialog's thread and, when reject() is waiting for the run,
    // only after that call has returned to the event loop.
    connect(m_calculation, &QThread::finished, this, &SyncSlotsDialog::onCalculateFinished, Qt::QueuedConnection);
    m_calculation->setMethod(getCurrentMethod());
    m_calculation->setMinDistance(ui->field_distance->value() * 1000);
    m_calculation->setMaxLQI(ui->field_lqi->value());
    // All inputs have to be in place before start(), as the run reads them from its own thread.
    m_calculation->addNeighbors(document->getNeighbors());
    m_calculation->addDinamicNeighbors();
    m_calculation->start(QThread::InheritPriority);
}

void SyncSlotsDialog::on_button_cancel_clicked()
{
    reject();
}

void SyncSlotsDialog::onCalculateFinished()
{
    // The signal may be delivered after the dialog was closed by another way; it must not close it
    // again.
    if (!m_calculation || !isVisible())
        return;
    // The stop flag is never cleared, so it still tells here whether the run was cancelled, even
    // if the stop came too late to cut it short.
    if (m_calculation->isStopped())
        reject();
    else
        accept();
}

void SyncSlotsDialog::reject()
{
    if (!m_calculation) {
        QDialog::reject();
        return;
    }
    // First pass of a cancel: the dialog stays open, and the queued finished signal calls reject()
    // again once the thread has ended. That second pass finds the thread idle and goes on below.
    if (m_calculation->isRunning()) {
        m_calculation->stop();
        m_calculation->wait();
        return;
    }
    // A numbering without reuse stopped half way would give distributors one slot twice.
    if (m_calculation->isComplete() && m_calculation->resultCount() > 0) {
        // The index of a line is its slot, so the highest slot is one less than the count: 12
        // lines use slots 0 to 11.
        const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
            QMessageBox::Warning, this, windowTitle(),
            tr("At the moment, the numbering with the maximum value %1 was found, do you want to use it?")
                .arg(m_calculation->resultCount() - 1),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
        if (answer == QMessageBox::Yes) {
            accept();
            return;
        }
    }
    QDialog::reject();
}

// Reached with a calculation only after its run has ended, from onCalculateFinished() or from a
// Yes in reject(). Without a calculation it just remembers the options.
void SyncSlotsDialog::accept()
{
    Method = getCurrentMethod();
    MinDistance = ui->field_distance->value() * 1000;
    MaxLQI = ui->field_lqi->value();
    if (m_calculation) {
        // For a numbering of all distributors, 255 lines end at slot 254 and still fit, while 256
        // lines would reach 255. The dialog closes as accepted in either case.
        if (m_calculation->exceedsSlots()) {
            // 255 means "no slot": a numbering that needs it, or more, cannot be written.
            PromptService::getInstance()->message(
                QMessageBox::Warning, this, windowTitle(),
                tr("The calculation needs more than 254 sync slots; no slot was changed."));
        } else {
            m_calculation->setSlotNumbers();
            // The model is refreshed after the slots are written, so that it picks up the new
            // numbers.
            if (Document *document = DocumentsManager::Instance()->getCurrentDocument())
                document->getNodesModel()->refreshAnchors();
        }
    }
    QDialog::accept();
}

void SyncSlotsDialog::loadSettings()
{
    QSettings settings;
    settings.beginGroup(SettingsGroup);
    const QByteArray geometry = settings.value(KeyGeometry).toByteArray();
    // Nothing is stored before the first use; the size from adjustSize() then stays.
    if (!geometry.isEmpty())
        WindowGeometry::restoreSaved(this, geometry);
}

// Called from the destructor, so the geometry is kept whether the dialog was accepted or rejected.
void SyncSlotsDialog::saveSettings()
{
    QSettings settings;
    settings.beginGroup(SettingsGroup);
    settings.setValue(KeyGeometry, WindowGeometry::toStore(this, settings.value(KeyGeometry).toByteArray()));
}
