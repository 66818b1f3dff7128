/*
 * Lets the user pick a serial port, its line settings and optionally a log file. The constructor
 * fills the fields from a map kept in the settings, and on_buttonBox_accepted writes that map
 * back; the log file is not part of it and is read through logFileChecked and logFilePath. The
 * port field holds either a listed port or typed text, and portName turns both into the name to
 * open. Refreshing and filtering change the list under that field, so they take typed text aside
 * before they start.
 */
#include "sniffer/serialportdialog.h"

#include "ui_serialportdialog.h"

#include "app/vornsetting.h"
#include "common/promptservice.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLineEdit>
#include <QGuiApplication>
#include <QPushButton>
#include <QSerialPort>
#include <QSerialPortInfo>

const char *const SerialPortDialog::SettingKey = "serial_port";

namespace {

// The same word as SettingKey, but one level down: this key is looked up inside the map stored
// under SettingKey.
const char *const PortKey = "serial_port";
const char *const DefaultKey = "default";
const char *const BaudRateKey = "baud_rate";
const char *const DataBitsKey = "data_bits";
const char *const ParityKey = "parity";
const char *const StopBitsKey = "stop_bits";
const char *const FlowControlKey = "flow_control";

// Each default has to be among the values the constructor puts into its field, or selectValue
// finds no entry to select.
constexpr int DefaultBaudRate = 1000000;
constexpr int DefaultDataBits = QSerialPort::Data8;
constexpr int DefaultParity = QSerialPort::NoParity;
constexpr int DefaultStopBits = QSerialPort::OneStop;
constexpr int DefaultFlowControl = QSerialPort::NoFlowControl;

// What a sniffer's answer to "stat" holds.
const char *const SnifferMark = "@dw";
// Upper limits for the blocking waits in answersLikeSniffer: a port that opens but stays silent
// can take about 100 + 1000 = 1100 ms.
constexpr int ProbeWriteMs = 100;
constexpr int ProbeAnswerMs = 1000;

// Holds the one lister shared by all dialogs, created on first use. It is returned by reference so
// that setPortLister can assign to it.
SerialPortDialog::PortLister &portLister()
{
    static SerialPortDialog::PortLister lister;
    return lister;
}

QList<SerialPortDialog::PortEntry> availablePorts()
{
    // A lister that has been set replaces the system's list entirely; the two are never merged.
    if (portLister())
        return portLister()();
    QList<SerialPortDialog::PortEntry> ports;
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos)
        ports.append({info.portName(), info.manufacturer()});
    return ports;
}

// Stores each number as item data beside its label, so the rest of the dialog selects and saves by
// value and the labels can be translated or padded freely.
void fill(QComboBox *field, const QList<QPair<QString, int>> &items)
{
    field->clear();
    for (const auto &item : items)
        field->addItem(item.first, item.second);
}

} // namespace

// Affects lists built from now on; a dialog already open shows its old list until it is refreshed.
// An empty lister brings back the system's ports.
void SerialPortDialog::setPortLister(const PortLister &lister)
{
    portLister() = lister;
}

SerialPortDialog::SerialPortDialog(QWidget *parent, bool logWanted, const QString &logFolder, const QString &logFilePath)
    : QDialog(parent)
    , ui(new Ui::SerialPortDialog)
    , m_logFolder(logFolder)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // An empty map is a valid start: the port name is then empty and the default flag true, so the
    // dialog opens with the default line settings.
    const QMap<QString, QVariant> stored = VornSetting::getInstance()->value(QLatin1String(SettingKey)).toMap();
    const QString portName = stored.value(QLatin1String(PortKey)).toString();
    const bool useDefaults = stored.value(QLatin1String(DefaultKey), true).toBool();

    fill(ui->field_baud_rate, {{QStringLiteral("    1 200"), 1200},
                               {QStringLiteral("    2 400"), 2400},
                               {QStringLiteral("    4 800"), 4800},
                               {QStringLiteral("    9 600"), 9600},
                               {QStringLiteral("   19 200"), 19200},
                               {QStringLiteral("   38 400"), 38400},
                               {QStringLiteral("   57 600"), 57600},
                               {QStringLiteral("  115 200"), 115200},
                               {QStringLiteral("1 000 000"), 1000000}});
    fill(ui->field_data_bits, {{QStringLiteral("5"), 5}, {QStringLiteral("6"), 6}, {QStringLiteral("7"), 7}, {QStringLiteral("8"), 8}});
    fill(ui->field_parity, {{tr("No Parity"), QSerialPort::NoParity},
                            {tr("Even Parity"), QSerialPort::EvenParity},
                            {tr("Odd Parity"), QSerialPort::OddParity},
                            {tr("Space Parity"), QSerialPort::SpaceParity},
                            {tr("Mark Parity"), QSerialPort::MarkParity}});
    fill(ui->field_stop_bits, {{QStringLiteral("1.0"), QSerialPort::OneStop},
                               {QStringLiteral("1.5"), QSerialPort::OneAndHalfStop},
                               {QStringLiteral("2.0"), QSerialPort::TwoStop}});
    fill(ui->field_flow_control, {{tr("No Flow  Control"), QSerialPort::NoFlowControl},
                                  {tr("Hardware Control"), QSerialPort::HardwareControl},
                                  {tr("Software Control"), QSerialPort::SoftwareControl}});
    selectValue(ui->field_baud_rate, stored.value(QLatin1String(BaudRateKey), DefaultBaudRate).toInt());
    selectValue(ui->field_data_bits, stored.value(QLatin1String(DataBitsKey), DefaultDataBits).toInt());
    selectValue(ui->field_parity, stored.value(QLatin1String(ParityKey), DefaultParity).toInt());
    selectValue(ui->field_stop_bits, stored.value(QLatin1String(StopBitsKey), DefaultStopBits).toInt());
    selectValue(ui->field_flow_control, stored.value(QLatin1String(FlowControlKey), DefaultFlowControl).toInt());
    // The box is ticked for custom settings, the reverse of the stored flag. setChecked does not
    // emit clicked, so on_groupBox_clicked does not run here and the defaults have to be selected
    // explicitly.
    ui->groupBox->setChecked(!useDefaults);
    if (useDefaults)
        selectDefaults();

    ui->checkbox_file->setChecked(logWanted);
    // A log wanted without a file yet (the last capture's went with its Stop) gets a new one,
    // named as the chooser would propose it.
    const QString logPath = logWanted && logFilePath.isEmpty() ? proposedLogPath() : logFilePath;
    if (!logPath.isEmpty()) {
        ui->field_file->setText(logPath);
        ui->field_file->setToolTip(logPath);
    }
    updateFilterIcon();
    ui->field_port->lineEdit()->setPlaceholderText(tr("a port, or the path of one"));
    // A typed path is taken as typed, never completed into a listed port.
    ui->field_port->setCompleter(nullptr);
    // Connected before the text is set below: refresh ends with refreshOk itself, but a bare
    // setEditText relies on this signal to update the OK button.
    connect(ui->field_port, &QComboBox::editTextChanged, this, &SerialPortDialog::refreshOk);
    refresh(portName);
    // A port the system does not list (a pseudo-terminal) was typed in last time: it is
    // offered again as typed, also when it failed to open, so that a typo is mended rather
    // than typed again.
    if (!portName.isEmpty() && ui->field_port->findData(portName) < 0)
        ui->field_port->setEditText(portName);
    updateFile();
}

SerialPortDialog::~SerialPortDialog()
{
    // Frees only the struct of pointers; the widgets are children of the dialog and go with it.
    delete ui;
}

bool SerialPortDialog::logFileChecked() const
{
    return ui->checkbox_file->isChecked();
}

// Gives the path even when the box is unticked, so logFileChecked has to be asked as well.
QString SerialPortDialog::logFilePath() const
{
    return ui->field_file->text();
}

void SerialPortDialog::selectValue(QComboBox *field, int value)
{
    // findData gives -1 for a value that is not in the list, and the field is then left with
    // nothing selected.
    field->setCurrentIndex(field->findData(value));
}

void SerialPortDialog::selectDefaults()
{
    selectValue(ui->field_baud_rate, DefaultBaudRate);
    selectValue(ui->field_data_bits, DefaultDataBits);
    selectValue(ui->field_parity, DefaultParity);
    selectValue(ui->field_stop_bits, DefaultStopBits);
    selectValue(ui->field_flow_control, DefaultFlowControl);
}

// Rebuilds the list and selects the port called name. Without a match the first port added stays
// current, which is why callers put typed text back themselves.
void SerialPortDialog::refresh(const QString &name)
{
    ui->field_port->clear();
    const QList<PortEntry> ports = availablePorts();
    for (const PortEntry &port : ports) {
        // The label is for reading, as in "ttyUSB0 (maker)"; the bare name "ttyUSB0" is kept as
        // item data, and that is what gets opened and stored.
        ui->field_port->addItem(port.name + QLatin1String(" (") + port.manufacturer + QLatin1Char(')'), port.name);
        if (port.name == name)
            ui->field_port->setCurrentIndex(ui->field_port->count() - 1);
    }
    refreshOk();
}

// Resolves the text in the field to a port name: a label or a bare name from the list gives the
// listed name, other text is returned trimmed, and blank text gives an empty string.
QString SerialPortDialog::portName() const
{
    const QString shown = ui->field_port->currentText().trimmed();
    if (shown.isEmpty())
        return QString();
    // Typing does not move the current index, so the current item counts only while its label is
    // still the text shown. Checking it first also picks the right one if two items share a label.
    const int current = ui->field_port->currentIndex();
    if (current >= 0 && ui->field_port->itemText(current) == shown)
        return ui->field_port->itemData(current).toString();
    for (int index = 0; index < ui->field_port->count(); ++index) {
        if (ui->field_port->itemText(index) == shown || ui->field_port->itemData(index).toString() == shown)
            return ui->field_port->itemData(index).toString();
    }
    return shown;
}

// Empty when the field names a listed port or nothing, so a non-empty result means text that
// rebuilding the list would lose.
QString SerialPortDialog::typedPortName() const
{
    const QString name = portName();
    return ui->field_port->findData(name) < 0 ? name : QString();
}

void SerialPortDialog::refreshOk()
{
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(!portName().isEmpty());
}

// Called after each change of the checkbox made in code too, since setChecked does not emit
// clicked. The path stays read-only even when enabled, so it changes only through the file
// chooser.
void SerialPortDialog::updateFile()
{
    const bool wanted = ui->checkbox_file->isChecked();
    ui->field_file->setEnabled(wanted);
    ui->button_file->setEnabled(wanted);
    ui->field_file->setReadOnly(true);
}

void SerialPortDialog::updateFilterIcon()
{
    ui->button_filter->setIcon(QIcon(ui->button_filter->isChecked() ? QStringLiteral(":/images/filter_on_24.png")
                                                                    : QStringLiteral(":/images/filter_off_24.png")));
}

void SerialPortDialog::on_groupBox_clicked(bool checked)
{
    // Unticking puts the defaults back into the fields, so the probe and the saving code can read
    // the fields without looking at the box.
    if (!checked)
        selectDefaults();
}

void SerialPortDialog::on_button_refresh_clicked()
{
    // Has to be read before refresh, which clears the field. A listed port is selected again by
    // name, while a typed one is written back as text.
    const QString typed = typedPortName();
    refresh(portName());
    if (!typed.isEmpty())
        ui->field_port->setEditText(typed);
}

// Opens the port with the line settings now shown in the dialog, sends "stat" and looks for the
// mark in the reply. A port that cannot be opened, for instance because another program holds it,
// counts as not answering.
bool SerialPortDialog::answersLikeSniffer(const QString &portName) const
{
    QSerialPort port(portName);
    port.setBaudRate(ui->field_baud_rate->currentData().toInt(), QSerialPort::AllDirections);
    port.setDataBits(QSerialPort::DataBits(ui->field_data_bits->currentData().toInt()));
    port.setStopBits(QSerialPort::StopBits(ui->field_stop_bits->currentData().toInt()));
    port.setParity(QSerialPort::Parity(ui->field_parity->currentData().toInt()));
    port.setFlowControl(QSerialPort::FlowControl(ui->field_flow_control->currentData().toInt()));
    port.clearError();
    if (!port.open(QIODevice::ReadWrite))
        return false;
    port.write("stat", 4);
    port.waitForBytesWritten(ProbeWriteMs);
    bool found = false;
    // Only the first piece of the answer counts.
    if (port.waitForReadyRead(ProbeAnswerMs)) {
        QByteArray answer = port.readAll();
        // Text after the first zero byte is ignored: of "@dw", a zero byte and "abc", only "@dw"
        // is searched.
        const int nul = answer.indexOf('\0');
        if (nul >= 0)
            answer.truncate(nul);
        found = QString::fromUtf8(answer).contains(QLatin1String(SnifferMark));
    }
    port.close();
    return found;
}

void SerialPortDialog::on_button_filter_clicked()
{
    updateFilterIcon();
    const QString typed = typedPortName();
    // Switched off, the filter brings back the full list, since the ports it removed are no longer
    // in the field.
    if (!ui->button_filter->isChecked()) {
        refresh(portName());
        if (!typed.isEmpty())
            ui->field_port->setEditText(typed);
        return;
    }
    // The probes block this thread, so the wait cursor is shown meanwhile. Override cursors stack,
    // so each one set needs its restore; a return added in between would leave the cursor waiting.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Runs from the end because removeItem moves later items down: after item 1 is removed, the
    // next index to visit, 0, still means the same port.
    for (int index = ui->field_port->count() - 1; index >= 0; --index) {
        if (!answersLikeSniffer(ui->field_port->itemData(index).toString()))
            ui->field_port->removeItem(index);
    }
    // With no port left the text is emptied as well, which leaves OK disabled unless the typed
    // port below answers.
    if (ui->field_port->count() == 0)
        ui->field_port->clearEditText();
    // A typed port is probed like a listed one and stays only when it answers.
    if (!typed.isEmpty() && answersLikeSniffer(typed))
        ui->field_port->setEditText(typed);
    QGuiApplication::restoreOverrideCursor();
    refreshOk();
}

QString SerialPortDialog::proposedLogPath() const
{
    // At 14:07 the name ends in "14_07.txt"; the underscore stands in for a colon, which Windows
    // does not allow in file names. Proposals made within the same minute are identical.
    return QStringLiteral("%1/%2.txt").arg(m_logFolder, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh_mm")));
}

void SerialPortDialog::on_checkbox_file_clicked()
{
    updateFile();
    // Ticking the box without a path opens the chooser at once. If it is cancelled the box is
    // unticked again, so a ticked box comes with a path, and the second updateFile disables the
    // fields to match.
    if (ui->checkbox_file->isChecked() && ui->field_file->text().isEmpty()) {
        on_button_file_clicked();
        if (ui->field_file->text().isEmpty())
            ui->checkbox_file->setChecked(false);
    }
    updateFile();
}

void SerialPortDialog::on_button_file_clicked()
{
    QString proposed = ui->field_file->text();
    if (proposed.isEmpty())
        proposed = proposedLogPath();
    // The capture adds to a file that exists: there is nothing to replace, so nothing to ask.
    const QString chosen =
        PromptService::getInstance()->saveFile(this, tr("Save a log into the file"), proposed,
                                               tr("Text files (*.txt);;All files (*.*)"), PromptService::SaveMode::Append);
    // Cancelling keeps the earlier path and folder.
    if (chosen.isEmpty())
        return;
    m_logFolder = QFileInfo(chosen).absolutePath();
    ui->field_file->setText(chosen);
    ui->field_file->setToolTip(chosen);
}

// Only here is the choice saved, so a cancelled dialog leaves the stored settings as they were. A
// typed port name is saved like a listed one, and the constructor offers it again.
void SerialPortDialog::on_buttonBox_accepted()
{
    const QMap<QString, QVariant> choice{
        {QLatin1String(PortKey), portName().isEmpty() ? QVariant() : QVariant(portName())},
        {QLatin1String(DefaultKey), !ui->groupBox->isChecked()},
        {QLatin1String(BaudRateKey), ui->field_baud_rate->currentData()},
        {QLatin1String(DataBitsKey), ui->field_data_bits->currentData()},
        {QLatin1String(ParityKey), ui->field_parity->currentData()},
        {QLatin1String(StopBitsKey), ui->field_stop_bits->currentData()},
        {QLatin1String(FlowControlKey), ui->field_flow_control->currentData()}};
    VornSetting *preferences = VornSetting::getInstance();
    // Inserted before the notification, so that a listener reading the setting meets the new map
    // rather than the old.
    preferences->insert(QLatin1String(SettingKey), choice);
    preferences->notifyChanged(QLatin1String(SettingKey), choice);
}
