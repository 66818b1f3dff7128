/*
 * Runs the sniffer console: text read from and written to a serial port is parsed and spread over
 * a bounded view, an optional log file and the current project. The handler's signals fill one
 * queue, parseTraffic feeds it to the parser in timed batches, and the parser's signals come back
 * as lines (writeLine) or as records (onPackLQI, onPackTDOA). Those three check the show flag,
 * which is off while the capture is stopped or paused, except for a moment in writeNote. A start
 * tears down the previous capture, asks for the port settings, then opens the log and the port;
 * stopCapture undoes this.
 */
#include "sniffer/serialportwidget.h"

#include "ui_serialportwidget.h"

#include "app/vornsetting.h"
#include "common/clock.h"
#include "common/linefilewriter.h"
#include "common/log.h"
#include "common/maskedhistory.h"
#include "common/promptservice.h"
#include "common/utils.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "document/tdoamodel.h"
#include "document/tdoascheduleview.h"
#include "network/apibase.h"
#include "sniffer/serialportdialog.h"
#include "sniffer/serialporthandler.h"
#include "sniffer/serialportthread.h"
#include "views/searchmanager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QJsonArray>
#include <QLineEdit>
#include <QMutexLocker>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSerialPort>
#include <QSettings>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>


const char *const SerialPortWidget::SettingsGroup = "SerialPortWidget";

namespace {

const char kOpenStyle[] = "color: rgb(0, 127, 0);";
const char kClosedStyle[] = "color: rgb(127, 0, 0);";
// The key of the live data on an anchor: a start sets it to an empty value, onPackLQI fills it,
// and stopCapture removes it.
const char kDebugInfo[] = "debug_info";
// QSerialPort::SerialPortError codes the console treats apart.
constexpr int NoError = 0;
constexpr int ResourceError = 9;
constexpr int TimeoutError = 12;

// Holds the replacement dialog in a function-local static, created on first use. It is returned by
// reference so that setPortDialogRunner can assign to it.
SerialPortWidget::PortDialogRunner &portDialogRunner()
{
    static SerialPortWidget::PortDialogRunner runner;
    return runner;
}

// An empty runner tests false and falls through to the real dialog. The log fields are filled
// after a rejected dialog too, so a caller has to look at accepted before using them.
SerialPortWidget::PortChoice runPortDialog(QWidget *parent, bool logWanted, const QString &logFolder,
                                           const QString &logFilePath)
{
    if (portDialogRunner())
        return portDialogRunner()(parent, logWanted, logFolder, logFilePath);
    SerialPortDialog dialog(parent, logWanted, logFolder, logFilePath);
    SerialPortWidget::PortChoice choice;
    choice.accepted = dialog.exec() == QDialog::Accepted;
    choice.logFileChecked = dialog.logFileChecked();
    choice.logFilePath = dialog.logFilePath();
    return choice;
}

QString documentsFolder()
{
    // value(0) gives an empty string when the system names no such folder, where indexing an empty
    // list would be out of bounds.
    return QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0);
}

// Letter case does not matter: "1aF" passes, "1G" does not. An empty text passes as well, which is
// why findNode turns empty input away before it gets here.
bool isHex(const QString &text)
{
    for (const QChar c : text) {
        if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
            return false;
    }
    return true;
}

} // namespace

// The capture log: the lines as the console has them, one a line, in the file the user chose.
class SerialPortWidget::LogWriter : public LineFileWriter
{
public:
    LogWriter(std::unique_ptr<QFile> file, SerialPortWidget *console)
        : m_file(std::move(file)),
          m_fileName(m_file->fileName()),
          m_console(console)
    {
    }

    QString fileName() const { return m_fileName; }

protected:
    bool staysInFile(const Line &) const override { return true; }
    // The file was already opened by openLogFile. Only a plain pointer is handed out; m_file keeps
    // the ownership.
    QFile *openFileFor(const Line &) override { return m_file.get(); }
    void appendLine(QString &text, const Line &line) const override
    {
        text += line.text;
        text += QLatin1Char('\n');
    }
    void writeFailed(const QString &path, const QString &error) override
    {
        tell(SerialPortWidget::tr("The capture log %1 could not be written (%2): lines are left out of it until the disk takes them "
                "again, and the log will say how many are missing.")
                 .arg(path, error));
    }
    void writtenAgain(const QString &path, qint64 lost) override
    {
        tell(SerialPortWidget::tr("The capture log %1 is written again; %Ln lines could not be written to it.", nullptr, int(lost)).arg(path));
    }
    void closeFile() override { m_file->close(); }

private:
    // The console hears of it on the GUI thread, if it is still there.
    void tell(const QString &text)
    {
        // Queued to the application object, so the lambda runs on the GUI thread whichever thread
        // reports the failure. The guarded pointer is tested there, on the thread that destroys
        // the widget, so the test cannot race with the destruction.
        QMetaObject::invokeMethod(
            qApp, [console = m_console, text] {
                if (console)
                    console->sayAboutLog(text);
            },
            Qt::QueuedConnection);
    }

    // Has to stay declared before m_fileName: members are initialised in this order, and
    // m_fileName is read through m_file because the constructor's argument has been moved from by
    // then.
    std::unique_ptr<QFile> m_file;
    // A copy of the name, so that closeLogFile can ask for it without touching the QFile that the
    // writer works with.
    const QString m_fileName;
    const QPointer<SerialPortWidget> m_console;
};

void SerialPortWidget::setPortDialogRunner(const PortDialogRunner &runner)
{
    portDialogRunner() = runner;
}

SerialPortWidget::SerialPortWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::SerialPortWidget)
    , m_storedCommands(SharedRecord::settingsTextList(QLatin1String(SettingsGroup), QStringLiteral("Commands"),
                                                      StoredCommands))
{
    // Also connects the on_<object>_<signal> slots by their names. Renaming such a slot or its
    // widget in the form breaks the connection without a compile error.
    ui->setupUi(this);
    connect(ui->field_command->lineEdit(), &QLineEdit::returnPressed, this, &SerialPortWidget::onReturnPressed);
    MaskedHistory::selectMaskOnPick(ui->field_command);
    connect(ui->button_file, &QAbstractButton::toggled, this, &SerialPortWidget::updateFileIcon);
    ui->label_serial->clear();
    // Columns of hex only line up in a fixed-pitch face.
    if (!QFontInfo(ui->text_log->font()).fixedPitch()) {
        // The substitute face keeps the point size of the view's own font, so only the pitch
        // changes.
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSizeF(ui->text_log->font().pointSizeF());
        ui->text_log->setFont(font);
    }
    m_viewFeed = new BoundedTextFeed(ui->text_log, ui->text_log->document(), ui->text_log);
    m_viewFeed->setMaximumChars(MaxViewChars);
    m_viewFeed->setLeftOutNotice([](qint64 count) {
        return tr("(%Ln lines not shown here: they came faster than the console could show them)", nullptr,
                  int(count));
    });
    m_parseTimer = new QTimer(this);
    m_parseTimer->setSingleShot(true);
    // With an interval of 0 the single shot fires on the next turn of the event loop, so parsing
    // starts without a fixed delay yet never inside the slot that received the data.
    m_parseTimer->setInterval(0);
    connect(m_parseTimer, &QTimer::timeout, this, &SerialPortWidget::parseTraffic);
    // Needs m_viewFeed, which it dereferences, and has to come before loadSettings, which leaves
    // this default in place when no usable limit is stored.
    setViewLimit(DefaultViewLimit);

    loadSettings();

    // Filling the history can leave an entry in the edit line; the console starts with an empty
    // one.
    ui->field_command->clearEditText();
    ui->field_command->setFocus();
    ui->button_stop->setEnabled(false);
    ui->button_pause->setChecked(false);
    ui->button_pause->setEnabled(false);
    setEnabledCommandBar(false);

    connect(&m_parser, &SerialPortParser::PackRaw, this, &SerialPortWidget::onPackRaw);
    connect(&m_parser, &SerialPortParser::PackLQI, this, &SerialPortWidget::onPackLQI);
    connect(&m_parser, &SerialPortParser::PackTDOA, this, &SerialPortWidget::onPackTDOA);
    ui->checkbox_filter->setChecked(true);
    SearchManager::GetInstance()->appendEditor(ui->text_log);
}

// The order matters. closeLogFile may still report lost lines into the view and sets the log
// folder that saveSettings then stores; saveSettings and removeEditor both read widgets through
// ui, so ui is deleted last.
SerialPortWidget::~SerialPortWidget()
{
    closeLogFile();
    deleteHendler(false);
    saveSettings();
    SearchManager::GetInstance()->removeEditor(ui->text_log);
    delete ui;
}

void SerialPortWidget::loadSettings()
{
    QSettings settings;
    settings.beginGroup(QLatin1String(SettingsGroup));
    // Emptied first, so that a second call replaces the history and does not add to it.
    ui->field_command->clear();
    // A history stored by an earlier version may hold secrets in the clear, and be long.
    ui->field_command->addItems(MaskedHistory::entriesOf(SharedRecord::texts(m_storedCommands.load()), StoredCommands));
    m_logFolder = m_storedLogFolder.read(settings).toString();
    if (m_logFolder.isEmpty())
        m_logFolder = documentsFolder();
    m_storedLogFolder.take(m_logFolder);
    bool isNumber = false;
    // A missing or non-numeric value leaves isNumber false and the limit as it was. A number goes
    // through setViewLimit and is clamped to the spin box's range.
    const int limit = m_storedLimit.read(settings).toInt(&isNumber);
    if (isNumber)
        setViewLimit(limit);
    // Taken from m_viewLimit and not from the stored value, so it is the limit in use after
    // clamping.
    m_storedLimit.take(m_viewLimit);
    settings.endGroup();
}

void SerialPortWidget::saveSettings()
{
    {
        // The inner block destroys the QSettings, and with it writes out pending changes, before
        // the command history is saved through its own record.
        QSettings settings;
        settings.beginGroup(QLatin1String(SettingsGroup));
        m_storedLogFolder.save(settings, m_logFolder);
        m_storedLimit.save(settings, m_viewLimit);
        settings.endGroup();
    }
    // The entries were masked by sendCommand or loadSettings before they were listed, so what is
    // stored here is the masked form.
    m_storedCommands.save(QJsonArray::fromStringList(ui->field_command->items()), SharedRecord::KeepMine);
}

void SerialPortWidget::setEnabledCommandBar(bool enabled)
{
    ui->label_command->setEnabled(enabled);
    ui->field_command->setEnabled(enabled);
    ui->button_send->setEnabled(enabled);
}

// The mutex is not recursive: code that holds m_showLock must not call setShowMode, getShowMode or
// writeLine, or it would deadlock. The lock is therefore held for the one assignment only.
void SerialPortWidget::setShowMode(bool show)
{
    QMutexLocker locker(&m_showLock);
    m_show = show;
}

bool SerialPortWidget::getShowMode() const
{
    QMutexLocker locker(&m_showLock);
    return m_show;
}

void SerialPortWidget::updateFileIcon()
{
    ui->button_file->setIcon(QIcon(ui->button_file->isChecked() ? QStringLiteral(":/images/check_16.png")
                                                                : QStringLiteral(":/images/uncheck_16.png")));
}

// Replaces any log still open. On failure it returns false, leaves m_logWriter null and puts the
// reason into m_logOpenError; with a null writer, writeLogFile does nothing, so a capture can go
// on without a log.
bool SerialPortWidget::openLogFile()
{
    closeLogFile();
    std::unique_ptr<QFile> file = LineFileWriter::makeFile(m_logFilePath);
    // Opened again unbuffered once it ends in a line break: a write the disk refuses then
    // fails at once and keeps nothing.
    const bool opened = openForAppendOnNewLine(*file);
    if (opened)
        file->close();
    if (!opened || !file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text | QIODevice::Unbuffered)) {
        // Both attempts use the same QFile, so its error string belongs to whichever of them
        // failed.
        m_logOpenError = file->errorString();
        return false;
    }
    // The writer takes over the open file. From here on the file is reached through m_logWriter
    // only.
    m_logWriter = std::make_shared<LogWriter>(std::move(file), this);
    m_logWriter->start(QStringLiteral("Capture log writer"));
    return true;
}

// Does nothing when no log is open, so start, stop and the destructor can call it without
// checking.
void SerialPortWidget::closeLogFile()
{
    if (!m_logWriter)
        return;
    // The end of a capture, and of the program, waits for a slow disk a moment only.
    const qint64 lost = m_logWriter->finish();
    // Remembers the folder of the log just closed: on_button_file_clicked proposes it for the next
    // file and saveSettings stores it. This and the path below are read before the reset, which
    // lets go of the writer that knows the name.
    m_logFolder = QFileInfo(m_logWriter->fileName()).absolutePath();
    const QString path = QDir::toNativeSeparators(m_logWriter->fileName());
    m_logWriter.reset();
    if (lost > 0)
        sayAboutLog(tr("The capture log %1 misses %Ln lines: the disk did not take them.", nullptr, int(lost)).arg(path));
}

void SerialPortWidget::writeLogFile(const QString &text)
{
    // A disk that refuses lines (a full one) costs those lines only: they are counted, said
    // where they are missing once the disk takes lines again, and the capture goes on.
    if (m_logWriter)
        m_logWriter->append({0, QString(), text, {}, 0});
}

// Touches the view, so it belongs on the GUI thread: closeLogFile calls it directly, while
// LogWriter gets here through a queued call.
void SerialPortWidget::sayAboutLog(const QString &text)
{
    Log::log(LogWarning, text, QStringLiteral("writeLogFile"));
    // In the view only: the capture log is what failed.
    m_viewFeed->append(text);
}

// Can be called with no handler. The handler is stopped before it is deleted, and the pointer is
// nulled because updateConnectionInfo, sendCommand and onError take a null handler to mean that
// there is no port.
void SerialPortWidget::deleteHendler(bool closeLog)
{
    if (closeLog)
        closeLogFile();
    if (!m_handler)
        return;
    m_handler->stop();
    delete m_handler;
    m_handler = nullptr;
}

// Three states: no handler empties the label, a handler without a reader shows no port name in the
// closed colour, and a reader shows its port in the open or closed colour.
void SerialPortWidget::updateConnectionInfo()
{
    if (!m_handler) {
        ui->label_serial->clear();
        return;
    }
    const SerialPortThread *reader = m_handler->reader();
    ui->label_serial->setText(reader ? m_handler->settings.value(QStringLiteral("serial_port")).toString() : QString());
    ui->label_serial->setStyleSheet(QLatin1String(reader && reader->isPortOpen() ? kOpenStyle : kClosedStyle));
}

// Sets the buttons only; it ends no capture. stopCapture calls it last, once the log and the
// handler are gone.
void SerialPortWidget::setStoppedState()
{
    ui->button_start->setChecked(false);
    ui->button_start->setEnabled(true);
    ui->button_pause->setEnabled(false);
    ui->button_pause->setChecked(false);
    ui->button_stop->setEnabled(false);
    setEnabledCommandBar(false);
    ui->button_file->setEnabled(true);
}

// Each way out before the end has to pass through on_button_stop_clicked or stopCapture: the file
// button is disabled and the command bar enabled from the first lines on, and only setStoppedState
// puts them back.
void SerialPortWidget::on_button_start_clicked()
{
    ui->button_file->setEnabled(false);
    ui->button_start->setChecked(false);
    ui->button_start->setEnabled(true);
    ui->button_pause->setChecked(false);
    ui->button_pause->setEnabled(false);
    ui->button_stop->setEnabled(false);
    setEnabledCommandBar(true);

    setShowMode(false);
    closeLogFile();
    // The previous handler has to go before m_handler is assigned a new one below, or the old one
    // would stay alive and connected.
    deleteHendler(false);
    updateConnectionInfo();

    DocumentsManager *documents = DocumentsManager::Instance();
    if (!documents->getCurrentDocument()) {
        const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
            QMessageBox::Question, this, tr("Show information"),
            tr("The current project is not loaded.\nDo you want to create a new project?"),
            QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            on_button_stop_clicked();
            return;
        }
        // Owned by whoever replaces it as the current document, like every other project.
        auto *document = new Document();
        document->setProjectName(tr("New project"));
        documents->setCurrentDocument(document);
    }
    Document *document = documents->getCurrentDocument();
    NodesModel *nodes = document->getNodesModel();
    // Clears what an earlier capture measured, so that the anchors start without link data.
    for (Anchor *anchor : nodes->getAnchors())
        anchor->insert(QLatin1String(kDebugInfo), QVariant());
    nodes->notifyAnchorEvent(Refresh, nullptr, false);
    document->getTDOAModel()->setViewMode(TDOAScheduleView::Sniffer);

    m_handler = new SerialPortHandler(this, {});
    connect(m_handler, &SerialPortHandler::DataIn, this, &SerialPortWidget::onDataIn);
    connect(m_handler, &SerialPortHandler::DataOut, this, &SerialPortWidget::onDataOut);
    // Queued because onError can end the capture and delete the handler. Called directly, it would
    // destroy the sender in the middle of its own signal.
    connect(m_handler, &SerialPortHandler::Error, this, &SerialPortWidget::onError, Qt::QueuedConnection);
    m_parser.clear();
    // A stop leaves unparsed traffic in the queue. Dropping it here keeps it from showing up as
    // lines of the new capture.
    m_traffic.clear();

    const PortChoice choice = runPortDialog(this, ui->button_file->isChecked(), m_logFolder, m_logFilePath);
    if (!choice.accepted) {
        on_button_stop_clicked();
        return;
    }
    // setChecked does not emit clicked, so on_button_file_clicked does not run and no file is
    // asked for; only the icon follows, through toggled.
    ui->button_file->setChecked(choice.logFileChecked);
    if (ui->button_file->isChecked()) {
        m_logFilePath = choice.logFilePath;
        ui->button_file->setToolTip(m_logFilePath);
        // A log is wanted but has no path: the button is checked at this point, so the call takes
        // the branch that asks for a file. If the user cancels, the path is still empty and the
        // capture runs without a log.
        if (m_logFilePath.isEmpty())
            on_button_file_clicked();
        if (m_logFilePath.isEmpty()) {
            ui->button_file->setChecked(false);
        } else {
            if (!openLogFile()) {
                const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
                    QMessageBox::Warning, this, tr("Log file"),
                    tr("The log file ('%1') could not be opened. \n Error: %2 \n Would you like to continue the "
                       "session without saving a log into the file?")
                        .arg(m_logFilePath, m_logOpenError),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton, Qt::PlainText);
                // On Yes the capture goes on with no writer. On any other answer the stop also
                // forgets the log path.
                if (answer != QMessageBox::Yes) {
                    on_button_stop_clicked();
                    return;
                }
            }
        }
    }

    // The dialog's answer carries only the log choice; the port settings come from the
    // application's settings, read after the dialog has closed.
    m_handler->settings = VornSetting::getInstance()->value(QLatin1String(SerialPortDialog::SettingKey)).toMap();
    // Lets onError log each code afresh in this capture.
    m_loggedErrors.clear();
    // A port that does not open ends the attempt: the view says why, and the console is
    // ready at once for another try with the same log file.
    if (!m_handler->start()) {
        // Has to come before stopCapture: the message needs the handler's reader and settings, and
        // the log is still open, so the note is written there too.
        showPortFailure();
        stopCapture();
        return;
    }

    updateConnectionInfo();
    ui->button_start->setChecked(true);
    ui->button_start->setEnabled(false);
    ui->button_pause->setChecked(false);
    ui->button_pause->setEnabled(true);
    ui->button_stop->setEnabled(true);
    setShowMode(true);
}

// Unlike stopCapture alone, this forgets the chosen log file. Cancelled starts and lost devices
// come through here as well, so the next start with a log needs a path again.
void SerialPortWidget::on_button_stop_clicked()
{
    m_logFilePath.clear();
    ui->button_file->setToolTip(QString());
    stopCapture();
}

// Also used for an attempt that never got as far as an open port, so it must cope with a null
// handler, a null writer and no current document.
void SerialPortWidget::stopCapture()
{
    setShowMode(false);
    closeLogFile();
    deleteHendler(false);
    if (Document *document = DocumentsManager::Instance()->getCurrentDocument()) {
        NodesModel *nodes = document->getNodesModel();
        for (Anchor *anchor : nodes->getAnchors())
            anchor->remove(QLatin1String(kDebugInfo));
        nodes->notifyAnchorEvent(Refresh, nullptr, false);
        document->getTDOAModel()->setViewMode(TDOAScheduleView::Planned);
    }
    updateConnectionInfo();
    setStoppedState();
}

// A pause drops and does not hold back: the port stays open and the parser goes on, but lines,
// link quality and TDOA records that arrive meanwhile reach neither the view, the log nor the
// project.
void SerialPortWidget::on_button_pause_clicked()
{
    const bool paused = ui->button_pause->isChecked();
    setShowMode(!paused);
    setEnabledCommandBar(!paused);
}

void SerialPortWidget::on_button_clear_clicked()
{
    m_viewFeed->clear();
}

// Clamps to the spin box's range, which counts in thousands. With a range of 1 to 99, 250 becomes
// 1000 and 250000 becomes 99000, while 12500 stays 12500 and the box shows 12.
void SerialPortWidget::setViewLimit(int lines)
{
    m_viewLimit = qBound(ui->limit_spinbox->minimum() * 1000, lines, ui->limit_spinbox->maximum() * 1000);
    if (ui->limit_spinbox->value() != m_viewLimit / 1000) {
        // Without the blocker the box's change would call back here through
        // on_limit_spinbox_valueChanged: 12500 would set the box to 12, and the callback would cut
        // the limit to 12000.
        const QSignalBlocker quiet(ui->limit_spinbox);
        ui->limit_spinbox->setValue(m_viewLimit / 1000);
    }
    m_viewFeed->setMaximumLines(m_viewLimit);
}

int SerialPortWidget::pendingViewLines() const
{
    return m_viewFeed->pendingLines();
}

void SerialPortWidget::on_limit_spinbox_valueChanged(int thousands)
{
    setViewLimit(thousands * 1000);
}

// Runs on a click and from on_button_start_clicked. Checked means ask for a file, unchecked means
// forget it. The chosen file is emptied and given what the view holds now; a later start appends
// the capture to it through openLogFile.
void SerialPortWidget::on_button_file_clicked()
{
    if (ui->button_file->isChecked()) {
        // The time has an underscore between hours and minutes because Windows allows no colon in
        // a file name.
        const QString proposal = QDir::cleanPath(
            QStringLiteral("%1/%2.txt").arg(m_logFolder, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh_mm"))));
        m_logFilePath = PromptService::getInstance()->saveFile(this, tr("Save a log into the file"), proposal,
                                                               tr("Text files (*.txt);;All files (*.*)"));
    } else {
        m_logFilePath.clear();
    }
    ui->button_file->setToolTip(m_logFilePath);
    // Cancelling the file dialog leaves the path empty, which unchecks the button again.
    ui->button_file->setChecked(!m_logFilePath.isEmpty());
    if (m_logFilePath.isEmpty())
        return;
    // Brings the lines still waiting in the feed into the view; toPlainText below would miss them
    // otherwise.
    m_viewFeed->showAll();
    QFile file(m_logFilePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        PromptService::getInstance()->message(
            QMessageBox::Warning, this, tr("Log file"),
            tr("The log file ('%1') could not be opened.\nError: %2").arg(m_logFilePath, file.errorString()),
            QMessageBox::Ok, QMessageBox::NoButton, Qt::PlainText);
        return;
    }
    // The UTF-8 byte order mark. It goes in once, at the head of the freshly emptied file, and
    // openLogFile only appends after it.
    file.write("\xEF\xBB\xBF");
    file.write(ui->text_log->toPlainText().toUtf8());
}

void SerialPortWidget::onReturnPressed()
{
    sendCommand();
}

void SerialPortWidget::on_button_send_clicked()
{
    sendCommand();
}

// Sends the trimmed text as typed but lists its masked form. The list runs from newest to oldest
// without repeats: with a, b, c listed, sending c finds it at 2, removes it and inserts it at 0,
// giving c, a, b. An entry already at 0 stays, and one not found (-1) is only inserted.
void SerialPortWidget::sendCommand()
{
    const QString text = ui->field_command->currentText().trimmed();
    if (text.isEmpty())
        return;
    // A command picked from the history goes with the secret typed again, never with its mask.
    if (!MaskedHistory::checkSendable(ui->field_command, this, tr("Send command")))
        return;
    if (m_handler && m_handler->reader())
        m_handler->reader()->send(text);
    // The history lists the command as the view shows it: a secret typed into it is neither
    // listed nor stored.
    const QString entry = MaskedHistory::entryOf(text);
    const int found = ui->field_command->findText(entry, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found != 0) {
        if (found > 0)
            ui->field_command->removeItem(found);
        ui->field_command->insertItem(0, QIcon(), entry);
    }
    ui->field_command->setCurrentIndex(0);
    // Has to follow setCurrentIndex, which puts the chosen entry into the edit line.
    ui->field_command->clearEditText();
}

// With the filter box unchecked the view leaves out lines that were parsed and shows the rest; the
// log file gets both kinds. While show mode is off the line is dropped for both.
void SerialPortWidget::writeLine(const QString &line, bool received, bool parsed)
{
    Q_UNUSED(received);
    if (!getShowMode())
        return;
    // A command sent with a secret comes back as a line of the traffic, and a node may
    // answer with one: the view and the capture log show it masked.
    const QString text = ApiBase::maskSecrets(line);
    // The view takes the lines in slices, each cut to what it shows.
    if (ui->checkbox_filter->isChecked() || !parsed)
        m_viewFeed->append(text);
    writeLogFile(text);
}

// Shares one queue with onDataOut, so reads and writes reach the parser in the order they were
// reported. A timer already running is left alone: restarting it with each arrival would put the
// parsing off again.
void SerialPortWidget::onDataIn(const QString &text)
{
    m_traffic.push_back({text, true});
    if (!m_parseTimer->isActive())
        m_parseTimer->start();
}

void SerialPortWidget::onDataOut(const QString &text)
{
    m_traffic.push_back({text, false});
    if (!m_parseTimer->isActive())
        m_parseTimer->start();
}

void SerialPortWidget::parseTraffic()
{
    QElapsedTimer clock;
    clock.start();
    // One read at a time (a few kilobytes): the clock decides when the rest waits for the
    // next turn of the event loop.
    while (!m_traffic.empty()) {
        const Traffic traffic = std::move(m_traffic.front());
        // Removed before it is parsed, so the queue is consistent should the parser's signals lead
        // back to this object.
        m_traffic.pop_front();
        if (traffic.incoming)
            m_parser.onIncomingData(traffic.text);
        else
            m_parser.onOutcomingData(traffic.text);
        // Checked after the piece and not before it, so each turn gets through at least one piece,
        // even if that one alone takes longer than ParseBatchMs.
        if (clock.elapsed() >= ParseBatchMs)
            break;
    }
    if (!m_traffic.empty())
        m_parseTimer->start();
}

void SerialPortWidget::onPackRaw(const QString &text, bool received, bool parsed)
{
    writeLine(text, received, parsed);
}

// Tries the whole MAC first, so an exact match wins over a short form. A five-digit text such as
// "F01A2" matches a MAC that ends in it, in either case; if several do, the first in getAllNodes
// is returned. Other lengths and non-hex texts give null.
DataNode *SerialPortWidget::findNode(const NodesModel *nodes, const QString &text)
{
    if (!nodes || text.isEmpty())
        return nullptr;
    if (DataNode *node = nodes->findNodeByMac(text))
        return node;
    if (!isHex(text))
        return nullptr;
    // The sniffer names nodes by their short address (four digits) or by the end of their MAC
    // (five digits).
    if (text.size() == 4)
        return nodes->findNodeByAddr(text);
    if (text.size() == 5) {
        for (DataNode *node : nodes->getAllNodes()) {
            if (node->getMac().endsWith(text, Qt::CaseInsensitive))
                return node;
        }
    }
    return nullptr;
}

void SerialPortWidget::onPackLQI(const QMap<QString, QVariant> &record)
{
    if (!getShowMode())
        return;
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    if (!document)
        return;
    NodesModel *nodes = document->getNodesModel();
    DataNode *node = findNode(nodes, record.value(QStringLiteral("src_mac")).toString());
    if (!node || !node->parent())
        return;
    // The reading goes onto the node's parent and not the node itself, so a node without a parent
    // is skipped above. The time is this computer's clock at parsing, not a time from the frame.
    node->parent()->insert(QLatin1String(kDebugInfo),
                           QVariantMap{{QStringLiteral("lqi"), record.value(QStringLiteral("lqi"))},
                                       {QStringLiteral("ts"), Clock::currentMSecsSinceEpoch()}});
    nodes->updateNodeParent(node);
}

// Passes one exchange to the schedule view, provided both ends resolve to a node whose parent is
// an anchor. Of the second record only its being empty or not is used: it becomes the "response"
// flag.
void SerialPortWidget::onPackTDOA(const QMap<QString, QVariant> &first, const QMap<QString, QVariant> &second)
{
    const QString source = QStringLiteral("onPackTDOA");
    if (!getShowMode() || first.isEmpty() || !first.contains(QStringLiteral("src_mac"))
        || !first.contains(QStringLiteral("dst_mac")))
        return;
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    if (!document)
        return;
    const NodesModel *nodes = document->getNodesModel();
    const QString srcMac = first.value(QStringLiteral("src_mac")).toString();
    DataNode *srcNode = findNode(nodes, srcMac);
    if (!srcNode) {
        Log::log(LogWarning, QStringLiteral("TODO: add src node (mac = ") + srcMac + QStringLiteral(")..."), source);
        return;
    }
    // The cast gives null both for a node without a parent and for one whose parent is not an
    // anchor, so a single test covers the two.
    auto *srcAnchor = dynamic_cast<Anchor *>(srcNode->parent());
    if (!srcAnchor) {
        Log::log(LogWarning, QStringLiteral("TODO: add src anchor (mac = ") + srcNode->getMac() + QStringLiteral(")..."),
                 source);
        return;
    }
    const QString dstMac = first.value(QStringLiteral("dst_mac")).toString();
    DataNode *dstNode = findNode(nodes, dstMac);
    if (!dstNode) {
        Log::log(LogWarning, QStringLiteral("TODO: add dst node (mac = ") + dstMac + QStringLiteral(")..."), source);
        return;
    }
    auto *dstAnchor = dynamic_cast<Anchor *>(dstNode->parent());
    if (!dstAnchor) {
        Log::log(LogWarning, QStringLiteral("TODO: add dst anchor (mac = ") + dstNode->getMac() + QStringLiteral(")..."),
                 source);
        return;
    }
    // Fields the frame lacks go along as invalid values, except the margin: it is scaled by 1000,
    // so 0.25 becomes 250 and a missing one becomes 0.
    QVariantMap item{
        {QStringLiteral("src_mac"), first.value(QStringLiteral("src_mac"))},
        {QStringLiteral("dst_mac"), first.value(QStringLiteral("dst_mac"))},
        {QStringLiteral("src_uid"), srcAnchor->getUID()},
        {QStringLiteral("dst_uid"), dstAnchor->getUID()},
        {QStringLiteral("slot_no"), first.value(QStringLiteral("slot_no"))},
        {QStringLiteral("dimension"), first.value(QStringLiteral("num_dims"))},
        {QStringLiteral("edge_type"), first.value(QStringLiteral("boundary_edge"))},
        {QStringLiteral("margin"), first.value(QStringLiteral("margin")).toDouble() * 1000.0},
        {QStringLiteral("bias"), first.value(QStringLiteral("bias"))},
        {QStringLiteral("lqi"), first.value(QStringLiteral("lqi"))},
        {QStringLiteral("ts"), Clock::currentMSecsSinceEpoch()},
        {QStringLiteral("response"), !second.isEmpty()},
    };
    // The slot number of a frame is a number: were it stored as the section too, the schedule
    // would read it as a character (65 as "65A"). A section goes along only where the frame
    // carries one.
    const auto section = first.constFind(QStringLiteral("slot_sect"));
    if (section != first.constEnd())
        item.insert(QStringLiteral("slot_sect"), section.value());
    document->getTDOAModel()->getScheduleView()->handleSnifferItem(item);
}

// Sorts errors three ways: no error and timeouts are ignored, a lost device ends the capture with
// a note, and other codes are logged while the capture goes on.
void SerialPortWidget::onError(int code)
{
    if (code == NoError || code == TimeoutError)
        return;
    // The port name and the text are built before the stop below, which deletes the handler they
    // come from. The call is queued, so the handler may already be gone; the port is then left
    // empty.
    const QString port = m_handler ? m_handler->settings.value(QStringLiteral("serial_port")).toString() : QString();
    const QString text = code == ResourceError ? getLostPortString(port) : getErrorString(code);
    // A failing device repeats itself; the application log keeps each code once per capture.
    if (!m_loggedErrors.contains(code)) {
        m_loggedErrors.insert(code);
        Log::log(LogError, text, QStringLiteral("onError"));
    }
    if (code != ResourceError)
        return;
    on_button_stop_clicked();
    // The stop has closed the log by now, so this note appears in the view only.
    writeNote(text);
}

// Lifts show mode for the three lines and then restores it, since writeLine would drop them
// otherwise. They are passed as not parsed so that the view takes them whatever the filter box
// says.
void SerialPortWidget::writeNote(const QString &text)
{
    const bool show = getShowMode();
    setShowMode(true);
    for (const QString &line : {QString(), text, QString()})
        writeLine(line, false, false);
    setShowMode(show);
    m_viewFeed->showAll();
}

void SerialPortWidget::showPortFailure()
{
    const SerialPortThread *reader = m_handler ? m_handler->reader() : nullptr;
    if (!reader)
        return;
    const QString port = m_handler->settings.value(QStringLiteral("serial_port")).toString();
    const QString text = getOpenErrorString(port, reader->openError(), reader->openErrorText());
    Log::log(LogError, text, QStringLiteral("showPortFailure"));
    writeNote(text);
}

// The missing port is tested first, because without a name the other messages would have a gap in
// them. For COM3, a permission error and the detail "Access is denied." the result is the busy
// message for COM3 followed by " (Access is denied.)".
QString SerialPortWidget::getOpenErrorString(const QString &port, int code, const QString &detail)
{
    QString text;
    if (port.isEmpty())
        text = tr("No serial port was chosen.");
    else if (code == QSerialPort::DeviceNotFoundError)
        text = tr("The port %1 was not found: the device is not connected, or it went away.").arg(port);
    else if (code == QSerialPort::PermissionError || code == QSerialPort::OpenError)
        text = tr("The port %1 is busy: another program has it open, or this user may not open it.").arg(port);
    else
        text = tr("The port %1 could not be opened.").arg(port);
    if (!detail.isEmpty())
        text += QStringLiteral(" (") + detail + QLatin1Char(')');
    return text;
}

QString SerialPortWidget::getLostPortString(const QString &port)
{
    return tr("The port %1 went away: the device was unplugged or switched off. The capture has stopped.").arg(port);
}

// A code without a case still gives a usable message with its number and no explanation: 5 becomes
// "Serial port error 5: ".
QString SerialPortWidget::getErrorString(int code)
{
    QString text;
    switch (code) {
    case 0:
        text = tr("No error occurred");
        break;
    case 1:
        text = tr("An error occurred while attempting to open an non-existing device");
        break;
    case 2:
        text = tr("An error occurred while attempting to open an already opened device by another process or a user "
                  "not having enough permission and credentials to open");
        break;
    case 3:
        text = tr("An error occurred while attempting to open an already opened device in this object");
        break;
    case 7:
        text = tr("An I/O error occurred while writing the data");
        break;
    case 8:
        text = tr("An I/O error occurred while reading the data");
        break;
    case 9:
        text = tr("An I/O error occurred when a resource becomes unavailable, e.g.when the device is unexpectedly "
                  "removed from the system");
        break;
    case 10:
        text = tr("The requested device operation is not supported or prohibited by the running operating system");
        break;
    case 11:
        text = tr("An unidentified error occurred");
        break;
    case 12:
        text = tr("A timeout error occurred");
        break;
    case 13:
        text = tr("This error occurs when an operation is executed that can only be successfully performed if the "
                  "device is open");
        break;
    default:
        break;
    }
    return tr("Serial port error %1: ").arg(code) + text;
}
