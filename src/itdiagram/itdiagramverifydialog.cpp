/*
 * Runs a network check against an entered address and port on a worker thread and shows its steps
 * as rows of a table. The start button leads through checkSettings to start, which creates the
 * worker; the worker's signals then mark rows and advance the progress bar, and the finish signal
 * picks Passed or Failed. m_worker is non-null only while a run is attached, and m_passed holds
 * the verdict gathered from the rows. updateControls maps a phase to what is visible and enabled,
 * and must have run with Ready before results arrive, because that pass prepares the table cells.
 * The address history and the window geometry are loaded on construction and saved on destruction.
 */
#include "itdiagram/itdiagramverifydialog.h"

#include "ui_itdiagramverifydialog.h"

#include "common/log.h"
#include "common/maskedhistory.h"
#include "common/promptservice.h"
#include "common/windowgeometry.h"
#include "itdiagram/itdiagramverifyprobes.h"
#include "itdiagram/itdiagramverifythread.h"

#include <QIcon>
#include <QJsonArray>
#include <QSettings>

using namespace ITDiagramVerify;

namespace {
const QString kGroup = QStringLiteral("ITDiagramVerifyDialog");
const QString kGeometry = QStringLiteral("geometry");
const QString kValues = QStringLiteral("values");
constexpr int kHistoryLimit = 50;

// The file list is indexed by the eState value, so its order must match the enum: state 2,
// Success, gives the green flag. A value outside 0 to 4 gives an empty icon.
QIcon stateIcon(int state)
{
    static const char *const files[] = {":/images/icon_empty.png", ":/images/flag_clear_24.png",
                                        ":/images/flag_green_24.png", ":/images/flag_red_24.png",
                                        ":/images/flag_yellow_24.png"};
    QIcon icon;
    if (state >= 0 && state < int(sizeof(files) / sizeof(files[0])))
        icon.addFile(QLatin1String(files[state]), QSize(24, 24), QIcon::Normal, QIcon::Off);
    return icon;
}

// Used for the log only. NotRun and InProgress are not results of a finished row, so they fall to
// the default.
QString stateName(int state)
{
    switch (state) {
    case Success:
        return QStringLiteral("Success");
    case Error:
        return QStringLiteral("Error");
    case Warning:
        return QStringLiteral("Warning");
    default:
        return QStringLiteral("Unknown");
    }
}
} // namespace

ITDiagramVerifyDialog::ITDiagramVerifyDialog(QWidget *parent)
    : QDialog(parent),
      ui(new Ui::ITDiagramVerifyDialog),
      m_storedAddresses(SharedRecord::settingsTextList(kGroup, kValues, kHistoryLimit))
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The form keeps each row's failure text in column 1. It has to be collected here, before
    // updateControls(Ready) at the end of the constructor blanks that column; setRowImage later
    // takes the texts from m_messages.
    for (int row = 0; row < ui->table_details->rowCount(); ++row) {
        const QTableWidgetItem *item = ui->table_details->item(row, 1);
        if (item && !item->text().isEmpty())
            m_messages.insert(row, item->text());
    }
    MaskedHistory::selectMaskOnPick(ui->combo_box_address);
    loadSettings();
    updateControls(Ready);
}

ITDiagramVerifyDialog::~ITDiagramVerifyDialog()
{
    // Saving reads the combo box and stopping may still involve the dialog's state, so both come
    // before the form is deleted.
    saveSettings();
    if (m_worker)
        stop();
    delete ui;
}

void ITDiagramVerifyDialog::loadSettings()
{
    QSettings settings;
    settings.beginGroup(kGroup);
    const QByteArray geometry = settings.value(kGeometry).toByteArray();
    if (!geometry.isEmpty())
        WindowGeometry::restoreSaved(this, geometry);
    ui->combo_box_address->clear();
    // A history stored by an earlier version may hold a typed password in the clear.
    ui->combo_box_address->addItems(MaskedHistory::entriesOf(SharedRecord::texts(m_storedAddresses.load()), kHistoryLimit));
}

void ITDiagramVerifyDialog::saveSettings()
{
    QStringList values;
    // The limit counts list positions, not accepted values: an entry skipped as a duplicate or as
    // no address still uses up one of the 50.
    for (int i = 0; i < ui->combo_box_address->count() && i < kHistoryLimit; ++i) {
        const QString value = MaskedHistory::entryOf(ui->combo_box_address->itemText(i).trimmed());
        // An address names a host by a dotted name or number; a leading dot alone does not.
        if (value.indexOf(QLatin1Char('.'), 1) > 0 && !values.contains(value))
            values.append(value);
    }
    {
        QSettings settings;
        settings.beginGroup(kGroup);
        settings.setValue(kGeometry, WindowGeometry::toStore(this, settings.value(kGeometry).toByteArray()));
        settings.endGroup();
    }
    m_storedAddresses.save(QJsonArray::fromStringList(values), SharedRecord::KeepMine);
}

// Applies one phase to all controls. Only Ready resets the rows, so the results of a run stay
// readable in Passed and Failed until the user goes back to the settings.
void ITDiagramVerifyDialog::updateControls(ePhase phase)
{
    ui->button_start->setText(phase == Ready ? tr("Start") : tr("Restart"));
    ui->button_start->setEnabled(phase != Running);
    ui->widget_note->setVisible(phase == Ready);
    ui->group_settings->setEnabled(phase == Ready);
    ui->progress->setVisible(phase == Running);
    if (phase == Running) {
        // One step per table row; increaseProgress adds one for each finished row.
        ui->progress->setRange(0, ui->table_details->rowCount());
        ui->progress->setValue(0);
    }
    ui->widget_details->setVisible(phase != Ready);
    ui->label_result_true->setVisible(phase == Passed);
    ui->label_result_false->setVisible(phase == Failed);
    ui->label_note_success->setVisible(phase == Passed);

    if (phase == Ready) {
        for (int row = 0; row < ui->table_details->rowCount(); ++row) {
            for (int column = 0; column < 2; ++column) {
                QTableWidgetItem *item = ui->table_details->item(row, column);
                // Creates cells the form left out. setRowImage uses the items of both columns
                // without a null check and relies on this.
                if (!item) {
                    item = new QTableWidgetItem;
                    ui->table_details->setItem(row, column, item);
                }
                item->setToolTip(QString());
                if (column == 0) {
                    item->setIcon(stateIcon(NotRun));
                    item->setData(StateRole, NotRun);
                }
                else
                    item->setText(QString());
            }
        }
    }

    // isVisibleTo answers for the widget's own state even while the dialog is not shown yet, as in
    // the call from the constructor, where isVisible would be false.
    ui->table_details->setMinimumHeight(ui->widget_details->isVisibleTo(this) ? 200 : 0);
    // Fit the height to what is shown now, keeping the width.
    const int minimumWidth = this->minimumWidth();
    // The current width serves as a temporary minimum so that adjustSize cannot narrow the window;
    // the former minimum is put back afterwards.
    setMinimumWidth(width());
    adjustSize();
    setMinimumWidth(minimumWidth);
}

// Answers true when a run may start, and tells the user the reason for a bad address or too many
// interfaces. The address enters the history before the interfaces are checked, so it is kept even
// when that check refuses the run.
bool ITDiagramVerifyDialog::checkSettings()
{
    const QString address = ui->combo_box_address->currentText().trimmed();
    if (!address.contains(QLatin1Char('.'))) {
        PromptService::getInstance()->message(QMessageBox::Warning, this, windowTitle(),
                                              tr("IP address or domain name not entered or entered incorrectly!"));
        return false;
    }
    // An address picked from the history goes with the secret typed again, never with its mask.
    if (!MaskedHistory::checkSendable(ui->combo_box_address, this, windowTitle()))
        return false;
    // The list holds the address as the log shows it; the field keeps it as typed.
    const QString entry = MaskedHistory::entryOf(address);
    // Removing the equal entry before inserting at the top moves a repeated address to the front
    // instead of listing it twice.
    const int known = ui->combo_box_address->findText(entry, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (known >= 0)
        ui->combo_box_address->removeItem(known);
    ui->combo_box_address->insertItem(0, entry);
    ui->combo_box_address->setCurrentIndex(0);
    // Must follow setCurrentIndex, which puts the history form of the address into the field.
    // start reads the field, so it needs the typed text back.
    ui->combo_box_address->setEditText(address);

    const QStringList interfaces = ITDiagramVerifyProbes::getInstance()->runningInterfaces();
    // None or one running interface lets the test go on; two or more end it here with their names
    // listed.
    if (interfaces.size() >= 2) {
        QStringList quoted;
        for (const QString &name : interfaces)
            quoted.append(QLatin1Char('"') + name + QLatin1Char('"'));
        PromptService::getInstance()->message(
            QMessageBox::Warning, this, windowTitle(),
            tr("The system has %1 network interfaces: %2.").arg(interfaces.size()).arg(quoted.join(QStringLiteral(", ")))
                + QLatin1Char('\n') + tr("Further testing with this configuration is not possible!"));
        return false;
    }
    return true;
}

void ITDiagramVerifyDialog::start()
{
    if (m_worker)
        stop();
    m_worker = new ITDiagramVerifyThread(this, ui->combo_box_address->currentText(), ui->spin_box_port->value());
    // Connected before the thread starts, so that its first signal is not missed.
    connect(m_worker, &ITDiagramVerifyThread::ProcessStarted, this, &ITDiagramVerifyDialog::onProcessStarted);
    connect(m_worker, &ITDiagramVerifyThread::ProcessFinished, this, &ITDiagramVerifyDialog::onProcessFinished);
    connect(m_worker, &ITDiagramVerifyThread::ItemStarted, this, &ITDiagramVerifyDialog::onItemStarted);
    connect(m_worker, &ITDiagramVerifyThread::ItemFinished, this, &ITDiagramVerifyDialog::onItemFinished);
    m_worker->start(QThread::InheritPriority);
}

// Lets go of the worker and blocks the calling thread until its run has ended; does nothing
// without a worker. m_worker is cleared before the wait, so the dialog already counts as idle.
void ITDiagramVerifyDialog::stop()
{
    ITDiagramVerifyThread *worker = m_worker;
    if (!worker)
        return;
    // Results still queued from the let-go worker no longer reach the rows.
    disconnect(worker, nullptr, this, nullptr);
    m_worker = nullptr;
    worker->stop();
    worker->wait();
    // Deletion is deferred because stop is also called from onProcessFinished, a slot of the
    // worker's own signal.
    worker->deleteLater();
}

void ITDiagramVerifyDialog::onProcessStarted()
{
    Log::debug(QString());
    Log::debug(QStringLiteral("Start testing server connection:"));
    Log::debug(QString());
    updateControls(Running);
    // A run counts as passed until setRowImage sees an Error.
    m_passed = true;
}

void ITDiagramVerifyDialog::onProcessFinished()
{
    Log::debug(QString());
    Log::debug(QStringLiteral("Finish testing server connection"));
    Log::debug(QString());
    // A run that was already let go must not change the phase the dialog has moved on to.
    if (!m_worker)
        return;
    updateControls(m_passed ? Passed : Failed);
    stop();
}

void ITDiagramVerifyDialog::onItemStarted(int row)
{
    if (const QTableWidgetItem *item = ui->table_details->item(row, 0))
        Log::debug(QStringLiteral(">>") + item->text());
    setRowImage(eItem(row), InProgress);
}

void ITDiagramVerifyDialog::onItemFinished(int row, int state)
{
    Log::debug(QStringLiteral("       Result = %1").arg(stateName(state)));
    setRowImage(eItem(row), eState(state));
    increaseProgress();
}

void ITDiagramVerifyDialog::increaseProgress()
{
    ui->progress->setValue(ui->progress->value() + 1);
}

// Shows a state in a row and keeps it under StateRole as well. Error and Warning also fill in the
// row's message, but only Error turns the verdict, so a run with warnings alone ends as Passed.
void ITDiagramVerifyDialog::setRowImage(eItem row, eState state)
{
    if (row < 0 || row >= ui->table_details->rowCount())
        return;
    ui->table_details->item(row, 0)->setIcon(stateIcon(state));
    ui->table_details->item(row, 0)->setData(StateRole, state);
    if (state == Error || state == Warning) {
        QString message = m_messages.value(row);
        // The DNS and port rows have a placeholder in their text: with port 8080, "%1" in the port
        // message becomes "8080".
        if (row == DnsQuery)
            message = message.arg(m_worker ? m_worker->getDefaultDNS() : QString());
        else if (row == ServerPort)
            message.replace(QStringLiteral("%1"), QString::number(ui->spin_box_port->value()));
        ui->table_details->item(row, 0)->setToolTip(message);
        ui->table_details->item(row, 1)->setToolTip(message);
        // The tooltip keeps the line breaks as markup, while the table cell shows plain text and
        // gets spaces instead.
        ui->table_details->item(row, 1)->setText(QString(message).replace(QStringLiteral("<br>"), QStringLiteral(" ")));
        if (state == Error)
            m_passed = false;
    }
    ui->table_details->selectRow(row);
    ui->table_details->scrollToItem(ui->table_details->item(row, 0));
}

void ITDiagramVerifyDialog::on_button_start_clicked()
{
    // The settings group is enabled only in Ready, so it tells the phase here. The button is
    // disabled while running, which leaves Passed and Failed for this branch.
    if (!ui->group_settings->isEnabled()) {
        // "Restart": back to the settings; the next click starts.
        updateControls(Ready);
        return;
    }
    if (checkSettings())
        start();
}

void ITDiagramVerifyDialog::on_button_cancel_clicked()
{
    reject();
}

// During a run, the first cancel stops the worker and returns to the settings with the dialog
// still open; without a worker it closes the dialog. QDialog also calls this for the Escape key.
void ITDiagramVerifyDialog::reject()
{
    if (m_worker) {
        stop();
        updateControls(Ready);
        return;
    }
    QDialog::reject();
}
