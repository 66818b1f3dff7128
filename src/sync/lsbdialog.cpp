/*
 * Lets the user edit, check, save, start, stop and clear the LSB configuration of a project's
 * anchors in one table dialog. Settings live in the LsbActions object and anchor roles in the
 * anchors themselves; edits are compared with the saved settings, checked, written, and then acted
 * on by a command. Server work, prompts and child windows run nested event loops, so the dialog or
 * its project can go away in the middle of a method. For that reason methods hold a QPointer to
 * the dialog and a NestedRun scope, and test both before touching members again. Changes of
 * anchors, places and node reports flow back into the table and into a running tally behind the
 * state line.
 */
#include "sync/lsbdialog.h"
#include "project/projecttokendialog.h"
#include "ui_lsbdialog.h"

#include "common/log.h"
#include "common/promptservice.h"
#include "common/windowgeometry.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/location.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "importexport/modelreport.h"
#include "network/apierror.h"
#include "document/nodeparameters.h"
#include "project/sessionbanner.h"
#include "sync/autosyncdialog.h"
#include "sync/lsb.h"
#include "sync/lsbactions.h"
#include "sync/lsbanchorsmodel.h"
#include "sync/lsbroledelegate.h"
#include "sync/lsbsfddelegate.h"
#include "sync/lsbslotdelegate.h"
#include "sync/neighborsdatadialog.h"
#include "sync/syncslotsdialog.h"
#include "params/sortfilterproxymodel.h"

#include <QDebug>
#include <QFontMetrics>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QScreen>
#include <QSet>
#include <QSettings>
#include <QStyle>

#include <cmath>
#include <functional>

namespace {
// Group and key names under which the window layout is stored; renaming one makes the layout users
// already have unreadable, and the defaults apply again.
const QString kSettingsGroup = QStringLiteral("LsbDialog");
const QString kHeaderGeometry = QStringLiteral("header_geometry");
const QString kHeaderState = QStringLiteral("header_state");
const QString kGeometry = QStringLiteral("geometry");

// Keys of an anchor's sync configuration, also found in the master and distributor entries of the
// settings. writeSyncProposal spells the same keys out, so both places have to change together.
const QString kRole = QStringLiteral("role");
const QString kSlot = QStringLiteral("slot");
const QString kSfd = QStringLiteral("sfd");

// Column widths of the anchors table when no header layout is saved.
const int kDefaultColumnWidths[] = {150, 110, 70, 60, 100, 90, 70, 60, 100};
// Bridges and routers: the show filter when none is saved.
constexpr int kDefaultShowBits = 3;
// The project-wide rate offered when the saved one is not set.
constexpr int kDefaultRate = 500;

// Frame-time budget of a superframe, in ms.
constexpr double kSyncTime = 0.2;
// Time one beacon slot takes; checkSuperFrame multiplies it by the number of beacon slots.
constexpr double kBeaconSlotTime = 2.5;
// Time one TDOA slot takes, and the unit in which checkSuperFrame tells the user how much to cut.
constexpr double kTdoaSlotTime = 3.0;
// What must be left of the frame for data after all other shares are taken; exactly 20 ms still
// passes.
constexpr double kMinimumDataTime = 20.0;

// The reports of a node that the table and the state line show.
bool isShownReport(const QString &key)
{
    // onParameterReceived drops reports with other keys, so a report the table or the state line
    // starts to depend on has to be added here.
    return key == QLatin1String("sf") || key == QLatin1String("nwk_cfg") || key == QLatin1String("sync_slot");
}

// The failing reply an error record keeps, as a JSON object: the client stores either the
// parsed document or the object itself; anything else gives an empty object.
QJsonObject replyObject(const QVariant &doc)
{
    // The variant's type is compared exactly, so a reply stored as a plain string or a map is not
    // converted and ends up as the empty object below.
    if (doc.userType() == qMetaTypeId<QJsonDocument>())
        return doc.value<QJsonDocument>().object();
    if (doc.userType() == qMetaTypeId<QJsonObject>())
        return doc.value<QJsonObject>();
    return QJsonObject();
}

// After a nested wait: whether the dialog still exists. When it was deleted meanwhile the
// command object it left behind is released here, where no wait of it runs any more.
bool survived(const QPointer<LsbDialog> &self, LsbActions *actions)
{
    // The caller passes its own copy of the command pointer, because the member holding it is gone
    // once the dialog is deleted.
    if (self)
        return true;
    actions->deleteLater();
    return false;
}
}

// Marks a stretch of code in which a nested event loop may run, and puts off closing the dialog
// until the outermost stretch has ended. In a start, for example, the click handler,
// runMastersCommand and a message box each hold one, so the depth is 3; a close requested there
// takes effect when the count is back at 0. Create it on the stack, after any QPointer the method
// needs.
class LsbDialog::NestedRun
{
public:
    // actionsWait: the run is a wait inside the command object, which must then outlive
    // the dialog until the wait has returned.
    explicit NestedRun(LsbDialog *dialog, bool actionsWait = false)
        : m_dialog(dialog)
        , m_actionsWait(actionsWait)
    {
        ++dialog->m_nesting;
        // Counted apart from the nesting depth: the destructor reads it to decide whether the
        // command object can be released at once or is still in use further down the stack.
        dialog->m_actionsWaits += actionsWait ? 1 : 0;
    }
    ~NestedRun()
    {
        // The dialog may have been deleted inside the run; its counters went with it, so there is
        // nothing left to undo.
        if (!m_dialog)
            return;
        m_dialog->m_actionsWaits -= m_actionsWait ? 1 : 0;
        // Only the outermost run closes the dialog, since inner ones return into methods that
        // still use it.
        if (--m_dialog->m_nesting == 0 && m_dialog->m_closeRequested)
            m_dialog->closeNow();
    }

private:
    QPointer<LsbDialog> m_dialog;
    bool m_actionsWait;
};

// The order of the steps matters. The command object gives the version that the model needs, the
// view needs its model before column widths and sorting can be restored, and the filters have to
// be set before the first refresh fills the rows. Column fitting and the state line come last
// because they read the filled table and the rate box.
LsbDialog::LsbDialog(QWidget *parent, Document *document)
    : QDialog(parent)
    , ui(new Ui::LsbDialog)
    , m_document(document)
{
    ui->setupUi(this);
    SessionBanner::addTo(this);
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("LsbDialog"));
    ui->progress->hide();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Closing deletes the dialog, which is why methods that wait keep a QPointer to it and test it
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);

    // Not a child: a wait of it may still be running when the dialog goes.
    m_actions = new LsbActions(document);
    // Read once for the life of the dialog: it fixes which columns are shown and whether they can
    // be edited through delegates.
    const int version = m_actions->getSettings().getLSBVersion();
    m_model = new LsbAnchorsModel(this, version);
    // Numbers the rows down the order they are shown in, whichever column sorts them.
    m_proxy = new SortFilterProxyModel(this);
    // With this off, a changed cell does not by itself move its row to another place while the
    // user is working on it.
    m_proxy->setDynamicSortFilter(false);
    m_proxy->setSourceModel(m_model);
    ui->table_view->setModel(m_proxy);

    // Must follow setModel, as the header has no columns to size before, and must precede the
    // first refresh, as it hands the show filter to the model.
    loadUiSettings();

    // In version 1 the rate is one value for the project, chosen in a combo box, so slot and rate
    // columns are hidden and no delegates are installed. Other versions keep slot and rate per
    // anchor.
    if (version != 1) {
        ui->table_view->setItemDelegateForColumn(LsbAnchorsModel::ColumnRole, new LsbRoleDelegate(this));
        ui->table_view->setItemDelegateForColumn(LsbAnchorsModel::ColumnSlot, new LsbSlotDelegate(this));
        ui->table_view->setItemDelegateForColumn(LsbAnchorsModel::ColumnSfd, new LsbSfdDelegate(this));
    }
    ui->table_view->setColumnHidden(LsbAnchorsModel::ColumnSlot, version == 1);
    ui->table_view->setColumnHidden(LsbAnchorsModel::ColumnSfd, version == 1);

    setTableSelectionConnection(true);
    ui->search_box->setView(ui->table_view);
    updateControls();

    // The clicked signal comes from the user only, not from setChecked, so restoring the saved
    // boxes does not refresh the table.
    for (QAbstractButton *box : {static_cast<QAbstractButton *>(ui->cb_show_bridges),
                                 static_cast<QAbstractButton *>(ui->cb_show_routers),
                                 static_cast<QAbstractButton *>(ui->cb_show_anchors),
                                 static_cast<QAbstractButton *>(ui->cb_show_unassociated)})
        connect(box, &QAbstractButton::clicked, this, &LsbDialog::onShowCheckBox);
    connect(ui->rb_all_places, &QAbstractButton::clicked, this, &LsbDialog::onPlaceRadioButton);
    connect(ui->rb_current_place, &QAbstractButton::clicked, this, &LsbDialog::onPlaceRadioButton);
    if (m_document) {
        connect(m_document->getPlaceModel(), &PlaceModel::NotifyEvent, this, &LsbDialog::onNotifyPlaceEvent);
        setAnchorEventConnection(true);
        connect(m_document->getNodesModel(), &NodesModel::ParameterReceived, this,
                &LsbDialog::onParameterReceived);
        // A dialog outliving its project closes.
        connect(m_document, &QObject::destroyed, this, &LsbDialog::destroy);
    }
    connect(ui->table_view, &QWidget::customContextMenuRequested, this, &LsbDialog::onTableContextMenuRequested);

    if (m_document) {
        // The label's text from the form serves as the pattern whose placeholder takes the
        // version, so it can be filled in just once.
        ui->label_version->setText(ui->label_version->text().arg(m_document->getTDOAModel()->getTDOAVersion()));
        updatePlaceName();
        updatePlaceUIDs();
        // Rows first, then the selection, which is looked up in those rows.
        m_model->refresh();
        selectItems();
        updateMaxNumber();
    }
    // Fitting measures cell contents, so it waits until the rows are there.
    if (m_defaultColumns)
        fitDefaultColumns();

    updateStates();
    setButtonsEnable(true, nullptr);
    ui->table_view->addAction(ui->action_refresh);
    new ModelReport(ui->table_view, QString());
}

LsbDialog::~LsbDialog()
{
    // Reads the header, the boxes and the radio buttons, so it has to run before the form is
    // deleted.
    saveUiSettings();
    if (m_actionsWaits > 0) {
        // A command waits further down the stack: end its wait; it releases the actions.
        emit m_actions->Quit();
    } else {
        m_actions->deleteLater();
    }
    delete ui;
}

// Closes the dialog when its project goes away. Closing at once would delete it under a method
// that is still waiting, so during a nested run it only records the wish, closes the child window
// and ends the wait of the command object. The methods then unwind, and the last NestedRun does
// the closing.
void LsbDialog::destroy()
{
    if (m_nesting > 0) {
        m_closeRequested = true;
        if (m_modal)
            m_modal->close();
        emit m_actions->Quit();
        return;
    }
    closeNow();
}

void LsbDialog::closeNow()
{
    // A close can be asked for from several places, such as the end of a nested run and reject();
    // only the first one acts.
    if (m_closing)
        return;
    m_closing = true;
    // Calls the base class directly: the dialog's own reject() would ask about unsaved changes and
    // refuse while a command runs.
    QDialog::reject();
}

bool LsbDialog::isServerProject() const
{
    // False both for a project opened from a file and when there is no project, so callers need no
    // separate test for null before a server command.
    return m_document && !m_document->isLoadFromFile();
}

bool LsbDialog::logInFirst()
{
    QPointer<LsbDialog> self(this);
    NestedRun run(this);
    // The login result comes first and the pointer is tested after it, so true also means that the
    // dialog still exists.
    return ProjectTokenDialog::logInFirst(this, m_document) && self;
}

// Shows a message and waits for the answer. The wait runs an event loop, so a caller that goes on
// to use members must test its own QPointer to the dialog first.
QMessageBox::StandardButton LsbDialog::ask(QMessageBox::Icon icon, const QString &text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton)
{
    NestedRun run(this);
    return PromptService::getInstance()->message(icon, this, windowTitle(), text, buttons, defaultButton);
}

// --- settings ------------------------------------------------------------------------------

int LsbDialog::chosenRate() const
{
    // Gives 0 when nothing is chosen, because an invalid variant converts to 0. This is also the
    // result in versions other than 1, where updateControls leaves the box unfilled.
    return ui->cb_rate->currentData().toInt();
}

// Builds what a save would write: a copy of the saved settings overlaid with the controls and the
// anchors' current sync configurations. The saved settings stay untouched, so the two can be
// compared.
TDOASettings LsbDialog::getEditedSettings() const
{
    TDOASettings settings = m_actions->getSettings();
    settings.setSFD(chosenRate());
    settings.setAutoStart(ui->cb_autostart->isChecked());
    settings.setActiveScheduleUID(ui->cb_schedule->currentData().toString());
    // Role, slot and rate edits are held by the anchors rather than by a control of the dialog, so
    // they have to be gathered here to count as changes.
    if (m_document)
        settings.anchorsToDevices(m_document->getNodesModel()->getAnchors());
    return settings;
}

bool LsbDialog::hasChanges() const
{
    return !getEditedSettings().isEqual(m_actions->getSettings());
}

// Makes the settings current in the command object and the TDOA model, then writes them to the
// server unless the project comes from a file. Returns true when nothing went wrong. On false the
// dialog may already be deleted, so callers test for that before using it.
bool LsbDialog::saveSettings(const TDOASettings &settings)
{
    if (!m_document)
        return false;
    // Has to be worked out before the next line, which replaces the very settings the comparison
    // is made against.
    const bool changed = hasChanges();
    m_actions->setSettings(settings);
    TDOAModel *tdoa = m_document->getTDOAModel();
    tdoa->setSettings(settings, true);
    if (m_document->isLoadFromFile()) {
        // Nothing is written here for a file project; it is only marked as changed, and only if
        // something differs.
        if (changed)
            tdoa->setFileChanges(true);
        return true;
    }

    QPointer<LsbDialog> self(this);
    // A local copy, since the member cannot be read any more if the dialog is deleted during the
    // write.
    LsbActions *actions = m_actions;
    ApiError error;
    {
        NestedRun run(this, true);
        error = actions->writeSettings();
        if (!survived(self, actions))
            return false;
    }
    // Levels up to NoError count as success; whatever lies above is logged, shown to the user and
    // returned as a failure.
    if (error.getLevel() <= ApiError::NoError)
        return true;
    // The project closed meanwhile (or the window asked to close) ended the write where it
    // stood: the user did that, and there is no project left to tell about.
    if (m_closeRequested || !m_document)
        return false;

    Log::log(error.getLevel() == ApiError::Warning ? LogWarning : LogError,
             QStringLiteral("LsbDialog::saveConfig: %1").arg(error.getMessage()), QStringLiteral("saveSettings"),
             __LINE__);
    QString text = error.getMessage();
    const QVariant doc = error.getDoc();
    QString serverMessage = replyObject(doc).value(QStringLiteral("message")).toString();
    // Turns escaped quotes in the server's text into plain ones, so that name \"A1\" is shown as
    // name "A1".
    serverMessage.replace(QStringLiteral("\\\""), QStringLiteral("\""));
    if (!serverMessage.isEmpty())
        text += QLatin1Char('\n') + serverMessage;
    // The last use of the dialog: it may be deleted while the message is open, and the lines after
    // it touch locals only.
    ask(QMessageBox::Warning, text);
    qDebug() << doc;
    return false;
}

// --- checks --------------------------------------------------------------------------------

bool LsbDialog::checkSettings(const TDOASettings &settings, bool start)
{
    QPointer<LsbDialog> self(this);
    // Shows the reason and then puts the focus on the control to correct. The focus widget belongs
    // to the dialog, so it is touched only if the dialog outlived the message. It returns false so
    // that checks can return its result directly.
    auto refuse = [this, &self](const QString &text, QWidget *focus) {
        ask(QMessageBox::Warning, text);
        if (self && focus)
            focus->setFocus(Qt::OtherFocusReason);
        return false;
    };

    const int version = settings.getLSBVersion();
    // A rate of 0 means none was chosen; later versions take the rate from each master in the loop
    // below.
    if (version == 1 && settings.getSFD() == 0)
        return refuse(tr("Location service rate (SFD) is not selected!"), ui->cb_rate);
    if (settings.getActiveScheduleUID().isEmpty())
        return refuse(tr("Active schedule is not selected!"), ui->cb_schedule);
    const QList<QVariant> masters = settings.getMastersVariant();
    if (masters.isEmpty())
        return refuse(tr("Masters are not defined or defined masters do not have associations!"), ui->table_view);
    if (!m_document)
        return false;

    // The loop counts problems instead of stopping at the first, so the user gets them all in one
    // message.
    int mastersWithoutNode = 0;
    int distributorsWithoutNode = 0;
    int wrongSlots = 0;
    int wrongRates = 0;
    int unsavedAssociations = 0;
    const QList<Anchor *> anchors = m_document->getNodesModel()->getAnchors();
    for (const Anchor *anchor : anchors) {
        if (!anchor || anchor->isDeleted() || !anchor->hasSyncConfig())
            continue;
        const QHash<QString, QVariant> config = anchor->getSyncConfig();
        if (config.isEmpty())
            continue;
        // A configuration without a role counts as a client, and clients are not checked any
        // further.
        const int role = config.value(kRole, int(LSB::Client)).toInt();
        if (role != LSB::Distributor && role != LSB::Master)
            continue;
        const QString name = anchor->getName();

        if (version >= 2) {
            const int slot = config.value(kSlot, 0).toInt();
            // The cast folds both limits into one comparison: -1 becomes 4294967295 and fails like
            // 255 does, while 0 to 254 pass.
            if (static_cast<unsigned int>(slot) > 254u) {
                ++wrongSlots;
                qWarning() << "Anchor:" << name << "has wrong slot:" << slot;
            }
            const int sfd = config.value(kSfd, 0).toInt();
            // Only a master needs a rate of its own, and it has to be one of the three listed
            // values; a missing one reads as 0 and is counted as wrong.
            if (role == LSB::Master && sfd != 250 && sfd != 500 && sfd != 1000) {
                ++wrongRates;
                qWarning() << "Anchor:" << name << "has wrong sfd:" << sfd;
            }
        }

        if (const DataNode *node = anchor->getChildNode()) {
            // An anchor can be counted twice, here and by the address comparison below. That does
            // no harm, because the total is only compared with 0.
            if (anchor->isInserted() || node->isInserted())
                ++unsavedAssociations;
            // The node known from the server's record of the anchor is compared with the one
            // attached now. A record without a node gives an empty address, which differs and so
            // counts as not yet saved.
            const QString serverMac = anchor->value(QStringLiteral("node")).toHash().value(QStringLiteral("mac_address")).toString();
            if (serverMac.compare(node->getMac(), Qt::CaseInsensitive) != 0)
                ++unsavedAssociations;
        } else if (role == LSB::Master) {
            ++mastersWithoutNode;
            qWarning() << "Master" << name << "has no association";
        } else {
            ++distributorsWithoutNode;
            qWarning() << "Distributor" << name << "has no association";
        }
    }

    // With two masters in the settings and two counted without a node, the start is refused
    // outright; with one of two, the question below leaves the choice to the user.
    if (start && mastersWithoutNode >= masters.size())
        return refuse(tr("All anchors defined as masters have no association!"), nullptr);

    if (mastersWithoutNode > 0 || distributorsWithoutNode > 0 || wrongSlots > 0 || wrongRates > 0) {
        QString text = tr("Some selected anchors have errors in LSB configuration:") + QLatin1Char('\n');
        // Adds a line only for problems that occurred. The formats are marked with QT_TR_N_NOOP so
        // that the translation tools collect them, and are translated here with the count, which
        // picks the plural form.
        auto line = [&text](int count, const char *format) {
            if (count > 0)
                text += QLatin1Char('\t') + tr(format, nullptr, count) + QLatin1Char('\n');
        };
        line(mastersWithoutNode, QT_TR_N_NOOP("- %Ln masters without association"));
        line(distributorsWithoutNode, QT_TR_N_NOOP("- %Ln distributors without association"));
        line(wrongSlots, QT_TR_N_NOOP("- %Ln wrong slot numbers"));
        line(wrongRates, QT_TR_N_NOOP("- %Ln wrong SFD values"));
        text += tr("Would you like to continue operation?");
        // No is the default, and closing the box counts as No as well, so continuing takes a
        // deliberate choice.
        if (ask(QMessageBox::Warning, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return false;
        if (!self)
            return false;
    }

    // A file project has no server to be in step with, so new associations do not stop it.
    if (unsavedAssociations > 0 && !m_document->isLoadFromFile())
        return refuse(tr("This configuration can only be used after the project has been completely saved to the server."),
                      nullptr);

    return checkSuperFrame(settings);
}

// Checks that enough of the frame is left for data. With a frame of 250 ms, 30 ms are reserved;
// one beacon slot and 60 TDOA slots leave 250 - 0.2 - 30 - 2.5 - 180 = 37.3 ms, which passes. With
// 70 TDOA slots 7.3 ms are left, and the configuration is refused. The sum is logged in both
// cases, as a warning when it fails.
bool LsbDialog::checkSuperFrame(const TDOASettings &settings)
{
    const double frameTime = getFrameTime(settings);
    const double reservedTime = getReservedTime(frameTime);
    const int beaconSlots = getBeaconSlotsNumber(settings);
    const int tdoaSlots = getTdoaSlotsNumber(settings);
    const double dataTime =
        frameTime - kSyncTime - reservedTime - beaconSlots * kBeaconSlotTime - tdoaSlots * kTdoaSlotTime;
    const bool holds = dataTime >= kMinimumDataTime;

    const LogType type = holds ? LogDebug : LogWarning;
    const QString source = QStringLiteral("checkSuperFrame");
    Log::log(type, QStringLiteral("SuperFrame: Tdata = Tframe - Tsync - Treserved - Nbc * Tbc - Ntdoa * Ttdoa"), source,
             __LINE__);
    Log::log(type,
             QStringLiteral("SuperFrame: %1 = %2 - %3 - %4 - %5 * %6 - %7 * %8 >= 20.0 - %9")
                 .arg(QString::number(dataTime, 'g'), QString::number(frameTime, 'g'),
                      QString::number(kSyncTime, 'g'), QString::number(reservedTime, 'g'),
                      QString::number(beaconSlots), QString::number(kBeaconSlotTime, 'g'),
                      QString::number(tdoaSlots), QString::number(kTdoaSlotTime, 'g'),
                      holds ? QStringLiteral(" - TRUE") : QStringLiteral(" - FALSE")),
             source, __LINE__);
    if (holds)
        return true;

    // The shortfall expressed in TDOA slots, rounded up. In the case of 7.3 ms left, 12.7 ms are
    // missing, 12.7 / 3 is about 4.23, and the message asks for 5; 65 slots then leave 22.3 ms.
    const int reduceBy = int(std::ceil((kMinimumDataTime - dataTime) / kTdoaSlotTime));
    ask(QMessageBox::Warning,
        tr("It is not possible to start LSB with the current configuration.") + QLatin1Char('\n')
            + tr("Reduce the 'Location service rate' or the number of TDOA slots or beacon slots in use by at least %1.")
                  .arg(reduceBy));
    return false;
}

// In version 1 the project-wide rate is the frame time. Later the fastest master decides, since
// its frame is the shortest: masters at 1000, 250 and 500 give 250. Without masters the result is
// 0.
double LsbDialog::getFrameTime(const TDOASettings &settings) const
{
    if (settings.getLSBVersion() <= 1)
        return settings.getSFD();
    int frameTime = 0;
    const QList<QVariant> masters = settings.getMastersVariant();
    for (const QVariant &entry : masters) {
        const int sfd = entry.toMap().value(kSfd, 0).toInt();
        if (frameTime == 0 || sfd < frameTime)
            frameTime = sfd;
    }
    return frameTime;
}

// Share of the frame set aside, growing in steps with its length: a frame of 250 reserves 30, one
// of 500 reserves 70, and one of 1000 reserves 150. The limits themselves belong to the lower
// step.
double LsbDialog::getReservedTime(double frameTime)
{
    if (frameTime <= 250)
        return 30;
    if (frameTime <= 500)
        return 70;
    return 150;
}

// Slots are numbered from 0, so the highest one in use plus one is the number the frame has to
// hold; gaps count too. Masters and distributors in slots 0, 3 and 7 give 8. Version 1 takes a
// fixed single slot.
int LsbDialog::getBeaconSlotsNumber(const TDOASettings &settings) const
{
    if (settings.getLSBVersion() < 2)
        return 1;
    int largest = 0;
    for (const QList<QVariant> &list : {settings.getMastersVariant(), settings.getDistributorsVariant()}) {
        for (const QVariant &entry : list) {
            const int slot = entry.toMap().value(kSlot, 0).toInt();
            // Slot 0 needs no look because the result starts from it, and NoSlot is left out
            // because it marks an anchor that has none.
            if (slot > 0 && slot < LSB::NoSlot)
                largest = qMax(largest, slot);
        }
    }
    return largest + 1;
}

// Takes the highest slot number of the active schedule, not the number of its items: items in
// slots 1, 2 and 9 take up 9 slots. Without a project or a matching schedule the result is 0.
int LsbDialog::getTdoaSlotsNumber(const TDOASettings &settings) const
{
    if (!m_document)
        return 0;
    const TDOASchedule *schedule = m_document->getTDOAModel()->findScheduleByUID(settings.getActiveScheduleUID());
    if (!schedule)
        return 0;
    int largest = 0;
    for (const TDOAScheduleItem *item : schedule->getItems())
        largest = qMax(largest, item->getSlotNumber());
    return largest;
}

// True means that the save should be held back. The question comes up only for a server project
// for which masters are found and whose changes need a restart.
bool LsbDialog::haveToRestart(const TDOASettings &settings)
{
    if (!isServerProject())
        return false;
    if (m_actions->findMasters().isEmpty())
        return false;
    if (!m_actions->getSettings().haveToRestart(settings))
        return false;
    // Yes means leaving without a restart, which lets the save go on; any other answer holds it
    // back and keeps the dialog open.
    return ask(QMessageBox::Warning,
               tr("The saved changes will enter into force after the LSB restart. Would you like to quit without "
                  "restarting LSB?"),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes;
}

void LsbDialog::showMessage()
{
    const QString item = QStringLiteral("\n    - ");
    ask(QMessageBox::Critical, tr("Devices are not responding. Please check the following items:") + item
                                   + tr("Anchors are powered on.") + item + tr("Network is connected.") + item
                                   + tr("Schedule has no errors."));
}

// --- commands ------------------------------------------------------------------------------

void LsbDialog::on_button_start_clicked()
{
    if (!isServerProject() || !logInFirst())
        return;
    QPointer<LsbDialog> self(this);
    NestedRun run(this);
    TDOASettings settings = getEditedSettings();
    // The checks may show prompts, so the dialog is tested again even after a good result.
    if (!checkSettings(settings, true) || !self)
        return;
    // Set on the local copy only after the checks have passed; a refused start leaves the saved
    // settings as they were.
    settings.setConfiguredState(true);
    // The sync slots go out before the masters are started. The schedule goes out afterwards, and
    // it does so even when starting the masters reported a failure.
    runMastersCommand(
        ui->button_start, settings,
        [](LsbActions *actions) {
            actions->sendSyncSlots(false);
            return actions->startMasters();
        },
        [](LsbActions *actions) { actions->sendSchedule(); });
}

void LsbDialog::on_button_stop_clicked()
{
    if (!isServerProject() || !logInFirst())
        return;
    // Uses the saved settings, not the edited ones, so that stopping does not write changes the
    // user has not saved yet.
    TDOASettings settings = m_actions->getSettings();
    settings.setConfiguredState(false);
    runMastersCommand(
        ui->button_stop, settings, [](LsbActions *actions) { return actions->stopMasters(); },
        [](LsbActions *) {});
}

// The common course of start and stop: lock the buttons, store the settings, run the command, run
// the follow-up, refresh the table, and report devices that did not answer. The dialog, the
// project or the wish to stay open can be lost at each wait, so each step is preceded by the
// matching test.
void LsbDialog::runMastersCommand(QAbstractButton *button, const TDOASettings &settings,
                                  const std::function<bool(LsbActions *)> &command,
                                  const std::function<void(LsbActions *)> &afterwards)
{
    QPointer<LsbDialog> self(this);
    NestedRun run(this);
    LsbActions *actions = m_actions;
    // Locks the other commands while event loops run in here; with the cancel button disabled,
    // reject() refuses as well, so Escape does not close the dialog either.
    setButtonsEnable(false, button);
    saveSettings(settings);
    if (!survived(self, actions))
        return;
    // A close asked for meanwhile, or the project gone, ends the command where it stands.
    auto goesOn = [this] { return !m_closeRequested && m_document; };
    bool ok = false;
    if (goesOn()) {
        // Flagged as a wait of the command object: if the dialog is deleted now, its destructor
        // ends the wait and leaves the object alive until the command has returned.
        NestedRun wait(this, true);
        ok = command(actions);
    }
    if (!survived(self, actions))
        return;
    if (goesOn()) {
        afterwards(actions);
        refresh();
        // A refresh of a server project waits too, and may end with the dialog gone; in that case
        // the command object has already been taken care of there.
        if (!self)
            return;
        if (!ok && goesOn())
            showMessage();
        if (!self)
            return;
    }
    // Also reached when a close was requested meanwhile; the closing itself then happens as the
    // outermost nested run ends.
    setButtonsEnable(true, button);
}

void LsbDialog::on_button_clear_clicked()
{
    if (!isServerProject() || !logInFirst())
        return;
    QPointer<LsbDialog> self(this);
    NestedRun run(this);
    LsbActions *actions = m_actions;
    // The clear reaches every anchor of the project, whatever the table shows.
    const QList<Anchor *> anchors = actions->getScheduleAnchors();
    if (anchors.isEmpty()) {
        ask(QMessageBox::Information, tr("No anchor of the project is on a radio node: there is no schedule to clear."));
        return;
    }
    // A set, so that areas shared by several anchors count once: twelve anchors spread over two
    // areas are announced as 12 anchors in 2 areas.
    QSet<QString> areas;
    for (const Anchor *anchor : anchors)
        areas.insert(anchor->getSubLocationUID());
    // One count to a text: the areas are counted apart, each count with its own plural.
    const QString question =
        tr("Clear the TDOA schedule running on %Ln anchors of the project, in %1?\n"
           "Every anchor is cleared, including those the table does not show.",
           nullptr, anchors.size())
            .arg(tr("%Ln areas", nullptr, areas.size()));
    // The dialog pointer is tested before m_closeRequested is read, because that flag is a member
    // of the dialog.
    if (ask(QMessageBox::Warning, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes
        || !self || m_closeRequested)
        return;

    setButtonsEnable(false, ui->button_clear);
    QList<Anchor *> notCleared;
    {
        NestedRun wait(this, true);
        // Returns the anchors that did not confirm; an empty list means that all of them did.
        notCleared = actions->crearSchedule();
    }
    if (!survived(self, actions))
        return;
    // Unlocked before the result is shown, so the dialog no longer looks busy behind the message.
    setButtonsEnable(true, ui->button_clear);
    if (m_closeRequested || !m_document)
        return;
    if (notCleared.isEmpty()) {
        ask(QMessageBox::Information, tr("The TDOA schedule of %Ln anchors is cleared.", nullptr, anchors.size()));
        return;
    }
    QStringList names;
    for (const Anchor *anchor : notCleared)
        names.append(anchor->getName());
    ask(QMessageBox::Warning,
        tr("%Ln anchors did not report the cleared schedule:", nullptr, notCleared.size()) + QLatin1Char('\n')
            + names.join(QStringLiteral(", ")));
}

// Checks, saves and closes with an accepted result. When a check refuses or the user declines, the
// buttons are unlocked and the dialog stays open with the edits in place.
void LsbDialog::on_button_save_clicked()
{
    QPointer<LsbDialog> self(this);
    NestedRun run(this);
    LsbActions *actions = m_actions;
    setButtonsEnable(false, ui->button_save);
    const TDOASettings settings = getEditedSettings();
    // The order of the conditions matters. The pointer is tested right after the checks, before
    // haveToRestart uses the dialog, and the login comes last so that users are not asked for it
    // when the save will not happen.
    const bool go = checkSettings(settings, false) && self && !haveToRestart(settings)
                    && (!isServerProject() || logInFirst());
    if (!self)
        return;
    if (!go) {
        setButtonsEnable(true, ui->button_save);
        return;
    }
    saveSettings(settings);
    if (!survived(self, actions))
        return;
    if (settings.getLSBVersion() > 1 && isServerProject() && !m_closeRequested)
        actions->sendSyncSlots(false);
    setButtonsEnable(true, ui->button_save);
    // Marks the dialog as closing, so that a close requested during the save does not reject it
    // after it has been accepted here.
    m_closing = true;
    accept();
}

void LsbDialog::on_button_cancel_clicked()
{
    reject();
}

// Besides the cancel button, Escape and the window's close button lead here too, as QDialog routes
// them to reject().
void LsbDialog::reject()
{
    // The button is disabled while a command runs, which makes it the sign that closing is not
    // allowed now.
    if (!ui->button_cancel->isEnabled())
        return;
    if (hasChanges()) {
        QPointer<LsbDialog> self(this);
        const QMessageBox::StandardButton answer = ask(QMessageBox::Warning,
                                                       tr("Would you like to quit without saving the changes?"),
                                                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (!self || answer != QMessageBox::Yes)
            return;
    }
    // Edits were made in the anchors themselves, so dropping them means putting the saved
    // configuration back into the anchors.
    if (m_document) {
        TDOASettings saved = m_actions->getSettings();
        saved.anchorsFromDevices(m_document->getNodesModel()->getAnchors());
    }
    closeNow();
}

// Hands the neighbours and the router flag of each associated anchor to AutoSyncDialog and writes
// the accepted proposal into the anchors. Nothing is saved by this: the result stays an edit until
// the user saves, and cancelling the dialog takes it back.
void LsbDialog::on_action_generate_triggered()
{
    if (!m_document)
        return;
    Log::log(LogDebug, QStringLiteral("Create sync slot configuration:"), QStringLiteral("on_action_generate_triggered"),
             __LINE__);
    const QList<Anchor *> anchors = m_document->getNodesModel()->getAnchors();
    QJsonArray parameters;
    for (const Anchor *anchor : anchors) {
        const DataNode *node = anchor->getChildNode();
        if (!node) {
            Log::debug(QStringLiteral("\tAnchor (name = '%1') does not have association").arg(anchor->getName()));
            continue;
        }
        bool router = false;
        const QString mac = node->getMac();
        if (node->getParameters()->contains(QStringLiteral("nwk_cfg"))) {
            router = NodeParameters::jsonValue(node->getParameters()->value(QStringLiteral("nwk_cfg")))
                         .toObject()
                         .value(QStringLiteral("router"))
                         .toBool(false);
        } else {
            // An unknown configuration counts as no router, and the anchor still takes part in the
            // proposal.
            Log::debug(QStringLiteral("\tAnchor (name = '%1', MAC = %2) has unknown 'nwk_cfg', set to false")
                           .arg(anchor->getName(), mac));
        }
        parameters.append(QJsonObject{{QStringLiteral("mac_address"), mac.toLower()},
                                      {QStringLiteral("nwk_cfg"),
                                       QJsonObject{{QStringLiteral("value"),
                                                    QJsonObject{{QStringLiteral("router"), router}}}}}});
    }
    const QJsonDocument neighbors = m_document->getNeighbors();
    const QJsonDocument nodeParameters(QJsonObject{{QStringLiteral("node_parameters"), parameters}});

    QPointer<LsbDialog> self(this);
    QPointer<Document> document(m_document);
    QJsonDocument result;
    {
        NestedRun run(this);
        // The window is a child of this dialog and is deleted along with it; the QPointer then
        // turns null, so the result is not read from it and the delete below does nothing.
        QPointer<AutoSyncDialog> dialog = new AutoSyncDialog(neighbors, nodeParameters, this);
        m_modal = dialog;
        const int answer = dialog->exec();
        // Has to be read before the window is deleted.
        if (dialog)
            result = dialog->getResult();
        delete dialog;
        // Returning from inside the block is intended: the nested run ends on the way out and
        // carries out a close that was asked for.
        if (!self || m_closeRequested || !document || answer != QDialog::Accepted)
            return;
    }
    writeSyncProposal(anchors, result);
    m_document->getNodesModel()->refreshAnchors();
}

// Sorts the proposed slots into masters and distributors and then brings each anchor in line with
// them. An entry whose addr equals its master is a master: addr 5, slot 0, master 5 makes node 5 a
// master in slot 0, and addr 9, slot 1, master 5 makes node 9 a distributor in slot 1 under node
// 5.
void LsbDialog::writeSyncProposal(const QList<Anchor *> &anchors, const QJsonDocument &result)
{
    QHash<int, int> masters;
    QHash<int, QPair<int, int>> distributors;
    // Missing fields read as 0, so an entry without addr is dropped below; if an addr occurs twice
    // in the same role, the later entry wins.
    for (const QJsonValue &value : result.object().value(QStringLiteral("slots")).toArray()) {
        const QJsonObject entry = value.toObject();
        const int addr = entry.value(QStringLiteral("addr")).toInt();
        const int slot = entry.value(QStringLiteral("slot")).toInt();
        const int master = entry.value(QStringLiteral("master")).toInt();
        // Node id 0 is no node: nothing can be written for it.
        if (slot == LSB::NoSlot || addr == 0)
            continue;
        if (addr == master)
            masters.insert(addr, slot);
        else
            distributors.insert(addr, qMakePair(slot, master));
    }
    for (Anchor *anchor : anchors) {
        const DataNode *node = anchor->getChildNode();
        const int nodeId = node ? node->getNodeID() : 0;
        if (node && nodeId == 0) {
            // An unknown node id says nothing about the anchor's place in the tree.
            Log::debug(QStringLiteral("\tAnchor (name = '%1') has no node id, its sync configuration is kept")
                           .arg(anchor->getName()));
            continue;
        }
        // Starts from the present configuration, so keys that are not touched below keep their
        // values.
        QHash<QString, QVariant> config = anchor->getSyncConfig();
        if (node && masters.contains(nodeId)) {
            config.insert(QStringLiteral("role"), int(LSB::Master));
            config.insert(QStringLiteral("slot"), masters.value(nodeId));
            // A master needs a rate, so one without gets 500; a rate chosen earlier is kept.
            if (config.value(QStringLiteral("sfd")).toInt() == 0)
                config.insert(QStringLiteral("sfd"), 500);
            anchor->setSyncConfig(config);
        } else if (node && distributors.contains(nodeId)) {
            config.insert(QStringLiteral("role"), int(LSB::Distributor));
            config.insert(QStringLiteral("slot"), distributors.value(nodeId).first);
            config.insert(QStringLiteral("master"), distributors.value(nodeId).second);
            // The rate belongs to masters, so one left over from an earlier master role is taken
            // out.
            config.remove(QStringLiteral("sfd"));
            anchor->setSyncConfig(config);
        } else if (anchor->hasSyncConfig()) {
            // Reached by an anchor whose node is not in the proposal and by one without a node: a
            // configuration from before would contradict the new layout.
            anchor->delSyncConfig();
        }
    }
}

void LsbDialog::on_action_calculate_all_slots_triggered()
{
    if (!m_document)
        return;
    // The empty list stands for all anchors, which is why the action for selected anchors must not
    // pass one on.
    calculateSlots({});
}

void LsbDialog::on_action_calculate_selected_slots_triggered()
{
    if (!m_document)
        return;
    const QList<Anchor *> anchors = getSelectedAnchors();
    if (anchors.isEmpty()) {
        ask(QMessageBox::Warning, tr("No anchor is selected!"));
        return;
    }
    calculateSlots(anchors);
}

// A server project first runs the neighbour download window; the calculation window opens after it
// whatever its result was, unless the dialog is gone or closing.
void LsbDialog::calculateSlots(const QList<Anchor *> &anchors)
{
    QPointer<LsbDialog> self(this);
    NestedRun run(this);
    // The windows are children of the dialog: whichever of the two goes first, the
    // other must not delete it again.
    if (isServerProject()) {
        if (!logInFirst())
            return;
        QPointer<NeighborsDataDialog> download = new NeighborsDataDialog(this);
        // Registered so that destroy() can close the window and let the wait end.
        m_modal = download;
        download->exec();
        delete download;
        if (!self || m_closeRequested)
            return;
    }
    QPointer<SyncSlotsDialog> calculation = new SyncSlotsDialog(this, anchors);
    m_modal = calculation;
    calculation->exec();
    // Nothing may use the dialog after this wait without a test; the nested run does its own as it
    // leaves.
    delete calculation;
}

void LsbDialog::on_action_refresh_triggered()
{
    refresh();
}

// Fetches the anchors' state from the server where there is one, then rebuilds the table and the
// state line. The action is disabled first because the wait runs an event loop in which it could
// be triggered again.
void LsbDialog::refresh()
{
    ui->action_refresh->setEnabled(false);
    if (isServerProject()) {
        QPointer<LsbDialog> self(this);
        LsbActions *actions = m_actions;
        {
            NestedRun run(this, true);
            actions->refreshAnchors();
        }
        if (!survived(self, actions))
            return;
        if (!m_document)
            return;
    }
    refreshTable();
    updateStates();
    ui->action_refresh->setEnabled(true);
}

// Rebuilding the rows loses the table's selection, so it is restored from the nodes model, which
// keeps it apart from the table.
void LsbDialog::refreshTable()
{
    m_model->refresh();
    selectItems();
    updateMaxNumber();
}

void LsbDialog::setButtonsEnable(bool enable, QAbstractButton *button)
{
    if (enable)
        unsetCursor();
    else
        setCursor(Qt::WaitCursor);
    // The server commands stay disabled for a file project even when everything else is enabled.
    const bool server = enable && isServerProject();
    ui->button_start->setEnabled(server);
    ui->button_stop->setEnabled(server);
    ui->button_clear->setEnabled(server);
    ui->button_save->setEnabled(enable);
    ui->button_cancel->setEnabled(enable);
    ui->action_refresh->setEnabled(enable);
    ui->progress->setVisible(!enable);
    // The running command's button is shown pressed. Qt ignores setChecked on a button that is not
    // checkable, so it is made checkable before it is checked, and unchecked before it is made
    // plain again.
    if (button) {
        if (enable) {
            button->setChecked(false);
            button->setCheckable(false);
        } else {
            button->setCheckable(true);
            button->setChecked(true);
        }
    }
}

// --- controls, state line and filters -----------------------------------------------------

void LsbDialog::updateControls()
{
    const TDOASettings saved = m_actions->getSettings();
    ui->cb_autostart->setChecked(saved.getAutoStart());

    if (saved.getLSBVersion() == 1) {
        // The test for an empty box keeps a second call from adding the rates twice.
        if (ui->cb_rate->count() == 0) {
            ui->cb_rate->addItem(tr("1 Hz"), 1000);
            ui->cb_rate->addItem(tr("2 Hz"), 500);
            ui->cb_rate->addItem(tr("4 Hz"), 250);
        }
        const int rate = saved.getSFD();
        // A saved rate that is not offered, such as 300, is not found and leaves the box without a
        // choice; the rate then reads as 0, and checkSettings asks for one.
        ui->cb_rate->setCurrentIndex(ui->cb_rate->findData(rate == 0 ? kDefaultRate : rate));
    } else {
        ui->cb_rate->hide();
        ui->label_rate->hide();
    }

    ui->cb_schedule->clear();
    if (!m_document)
        return;
    const QString active = saved.getActiveScheduleUID();
    const QList<TDOASchedule *> schedules = m_document->getTDOAModel()->getShowSchedules();
    for (const TDOASchedule *schedule : schedules) {
        ui->cb_schedule->addItem(schedule->getName(), schedule->getUID());
        if (schedule->getUID() == active)
            ui->cb_schedule->setCurrentIndex(ui->cb_schedule->count() - 1);
    }
}

void LsbDialog::updateMaxNumber()
{
    const int largest = m_model->getMaxNumber();
    // A negative number from the model means that there is none to show.
    ui->label_numbers_value->setText(largest < 0 ? QStringLiteral("-") : QString::number(largest));
}

// Counts all anchors anew. Needed when anchors come, go or are reloaded, or when the rate changes;
// a change of one anchor takes the cheaper overload below.
void LsbDialog::updateStates()
{
    TDOASettings settings = m_actions->getSettings();
    settings.setSFD(chosenRate());
    // Kept to notice later that the tally was counted with a rate that is no longer the chosen
    // one.
    m_tallyRate = chosenRate();
    m_tally.reset(m_document, settings);
    showStates();
}

// Recounts a single anchor. If the rate has changed since the last full count, or the tally cannot
// take the change on its own, it falls back to counting everything.
void LsbDialog::updateStates(Anchor *anchor)
{
    // Only the project-wide rate of the edited settings takes part in the state.
    if (chosenRate() != m_tallyRate || !m_tally.update(anchor)) {
        updateStates();
        return;
    }
    // Reports come in bursts: the line is redrawn once they have all been counted.
    if (m_statesPending)
        return;
    m_statesPending = true;
    // Queued with the dialog as context, so the call is dropped if the dialog is deleted first.
    // The flag is tested again inside because a full update may already have drawn the line and
    // cleared it.
    QMetaObject::invokeMethod(this, [this] {
        if (m_statesPending)
            showStates();
    }, Qt::QueuedConnection);
}

void LsbDialog::showStates()
{
    m_statesPending = false;
    const LSB::eLsbState state = m_tally.state();
    // An unchanged state is not drawn again, except Partial, whose text carries counts: it may go
    // from 3 / 2 to 4 / 1 while the state stays the same.
    if (state != m_shownState || state == LSB::Partial) {
        QString text;
        QString style;
        QString image;
        switch (state) {
        case LSB::NotAvailable:
            text = m_document && m_document->isLoadFromFile() ? tr("N/A (local file)") : tr("N/A");
            style = QStringLiteral("color: rgb(0, 0, 0);");
            break;
        case LSB::On:
            text = tr("ON");
            style = QStringLiteral("color: rgb(0, 128, 0);");
            image = QStringLiteral(":/images/flag_green_32.png");
            break;
        case LSB::Off:
            text = tr("OFF");
            style = QStringLiteral("color: rgb(128, 0, 0);");
            image = QStringLiteral(":/images/flag_red_32.png");
            break;
        case LSB::Partial:
            text = tr("ON / OFF (%1 / %2)").arg(m_tally.running()).arg(m_tally.missing());
            style = QStringLiteral("color: rgb(155, 155, 0);");
            image = QStringLiteral(":/images/flag_yellow_32.png");
            break;
        case LSB::Error:
            text = tr("Errors");
            style = QStringLiteral("color: rgb(155, 155, 0);");
            image = QStringLiteral(":/images/flag_yellow_32.png");
            break;
        }
        ui->label_state_text->setText(text);
        // Setting a style sheet polishes the label again, even an unchanged one.
        if (ui->label_state_text->styleSheet() != style)
            ui->label_state_text->setStyleSheet(style);
        // Within Partial only the counts change, so the picture is not loaded again.
        if (state != m_shownState) {
            ui->label_state_image->setVisible(!image.isEmpty());
            if (!image.isEmpty())
                ui->label_state_image->setPixmap(QPixmap(image));
        }
        m_shownState = state;
    }
    // Comparing revisions spares building and comparing the message each time; simplified() turns
    // its line breaks into single spaces.
    if (m_tally.messageRevision() != m_shownRevision) {
        m_shownRevision = m_tally.messageRevision();
        const QString toolTip = m_tally.message().simplified();
        ui->label_state_image->setToolTip(toolTip);
        ui->label_state_text->setToolTip(toolTip);
    }
}

void LsbDialog::onShowCheckBox()
{
    m_model->setFilterShows(getShowCheckBoxes());
    refreshTable();
}

void LsbDialog::onPlaceRadioButton()
{
    updatePlaceUIDs();
    refreshTable();
}

// Turns the current place into the set of area UIDs the model shows. An empty set means no filter
// at all, which is what all places, a missing project and a place of another kind lead to.
void LsbDialog::updatePlaceUIDs()
{
    if (ui->rb_all_places->isChecked() || !m_document) {
        m_model->setFilterPlace({});
        return;
    }
    IProperties *place = m_document->getPlaceModel()->getCurrentPlace();
    if (auto *site = dynamic_cast<Location *>(place)) {
        QSet<QString> uids = site->getChildrenUIDs();
        // A site without areas lists no anchor at all, rather than every one.
        if (uids.isEmpty())
            uids.insert(site->getUID());
        m_model->setFilterPlace(uids);
    } else if (auto *area = dynamic_cast<SubLocation *>(place)) {
        m_model->setFilterPlace({area->getUID()});
    } else {
        m_model->setFilterPlace({});
    }
}

void LsbDialog::updatePlaceName()
{
    // The casts below accept a null pointer, so the neutral text also serves when there is no
    // project or no current place.
    IProperties *place = m_document ? m_document->getPlaceModel()->getCurrentPlace() : nullptr;
    if (auto *site = dynamic_cast<Location *>(place))
        ui->rb_current_place->setText(tr("Only site: ") + site->getName());
    else if (auto *area = dynamic_cast<SubLocation *>(place))
        ui->rb_current_place->setText(tr("Only area: ") + area->getName());
    else
        ui->rb_current_place->setText(tr("Only current site/area"));
}

void LsbDialog::onNotifyPlaceEvent(eNotify event, IProperties *item)
{
    Q_UNUSED(item)
    if (event == Update) {
        updatePlaceName();
    } else if (event == Select) {
        // Another place changes both the label and the filter, while an update, handled above,
        // changes only the name.
        updatePlaceName();
        updatePlaceUIDs();
        refreshTable();
    }
}

// Keeps the table and the state line in step with the nodes model at the least cost: single rows
// for single anchors, a full rebuild only after a clear or a refresh. Inserting and removing
// change the set that is counted, so the tally is built anew; an update recounts one anchor.
void LsbDialog::onNotifyAnchorEvent(eNotify event, Anchor *anchor)
{
    switch (event) {
    case Select:
        selectItems();
        updateStates();
        break;
    case Insert:
        m_model->insertItem(anchor);
        updateMaxNumber();
        updateStates();
        break;
    case Remove:
        m_model->removeItem(anchor);
        updateMaxNumber();
        updateStates();
        break;
    case Update:
        m_model->updateItem(anchor);
        updateMaxNumber();
        updateStates(anchor);
        break;
    case Clear:
    case Refresh:
        refreshTable();
        updateStates();
        break;
    default:
        updateStates();
        break;
    }
}

void LsbDialog::onParameterReceived(DataNode *node, QString key, QJsonValue value, bool changed)
{
    Q_UNUSED(value)
    Q_UNUSED(changed)
    if (!node || !isShownReport(key))
        return;
    // Nodes can hang under other parents than an anchor, and reports from those concern no row
    // here.
    auto *anchor = dynamic_cast<Anchor *>(node->parent());
    if (!anchor)
        return;
    m_model->updateItem(anchor);
    updateStates(anchor);
}

// --- selection -----------------------------------------------------------------------------

void LsbDialog::setTableSelectionConnection(bool on)
{
    QItemSelectionModel *selection = ui->table_view->selectionModel();
    if (on) {
        // A unique connection keeps repeated switching on from making the slot run twice per
        // signal; Qt supports this for member functions but not for lambdas.
        connect(selection, &QItemSelectionModel::selectionChanged, this, &LsbDialog::onTableSelectionChanged,
                Qt::UniqueConnection);
        connect(selection, &QItemSelectionModel::currentChanged, this, &LsbDialog::onTableCurrentChanged,
                Qt::UniqueConnection);
    } else {
        disconnect(selection, &QItemSelectionModel::selectionChanged, this, &LsbDialog::onTableSelectionChanged);
        disconnect(selection, &QItemSelectionModel::currentChanged, this, &LsbDialog::onTableCurrentChanged);
    }
}

void LsbDialog::setAnchorEventConnection(bool on)
{
    if (!m_document)
        return;
    NodesModel *nodes = m_document->getNodesModel();
    if (on)
        connect(nodes, &NodesModel::NotifyAnchorEvent, this, &LsbDialog::onNotifyAnchorEvent, Qt::UniqueConnection);
    else
        disconnect(nodes, &NodesModel::NotifyAnchorEvent, this, &LsbDialog::onNotifyAnchorEvent);
}

void LsbDialog::onTableSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    Q_UNUSED(selected)
    Q_UNUSED(deselected)
    if (!m_document)
        return;
    // Passing the selection on makes the nodes model announce it; with the connection cut, that
    // announcement does not come back and select the rows again.
    setAnchorEventConnection(false);
    m_document->getNodesModel()->setSelectedAnchors(this, getSelectedAnchors());
    setAnchorEventConnection(true);
}

void LsbDialog::onTableCurrentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    Q_UNUSED(previous)
    m_model->setCurrentRow(current.isValid() ? m_proxy->mapToSource(current).row() : -1);
}

// Returns the selected anchors with the current one in front, the others in the order the
// selection model gives: with A, B and C selected and C current, the result is C, A, B.
QList<Anchor *> LsbDialog::getSelectedAnchors() const
{
    QList<Anchor *> anchors;
    const QModelIndex current = ui->table_view->currentIndex();
    Anchor *currentAnchor = current.isValid() ? m_model->getAnchor(m_proxy->mapToSource(current).row()) : nullptr;
    // Qt reports a row here only when all its columns are selected, which is why selectItems
    // selects whole rows.
    const QModelIndexList rows = ui->table_view->selectionModel()->selectedRows(0);
    for (const QModelIndex &row : rows) {
        Anchor *anchor = m_model->getAnchor(m_proxy->mapToSource(row).row());
        if (!anchor)
            continue;
        if (anchor == currentAnchor)
            anchors.prepend(anchor);
        else
            anchors.append(anchor);
    }
    return anchors;
}

// The reverse of onTableSelectionChanged: shows the nodes model's selection in the table without
// reporting it back.
void LsbDialog::selectItems()
{
    if (!m_document)
        return;
    NodesModel *nodes = m_document->getNodesModel();
    QItemSelectionModel *selectionModel = ui->table_view->selectionModel();
    const QList<Anchor *> &selected = nodes->getSelectedAnchors();
    if (selected.isEmpty()) {
        setTableSelectionConnection(false);
        selectionModel->clearSelection();
        selectionModel->clearCurrentIndex();
        setTableSelectionConnection(true);
        return;
    }

    const Anchor *currentAnchor = nodes->getCurrentAnchor();
    QItemSelection selection;
    QModelIndex current;
    for (Anchor *anchor : selected) {
        // Selected anchors that the filters hide have no row and are skipped; they stay selected
        // in the nodes model, since nothing is written back.
        const int row = m_model->findRow(anchor);
        if (row < 0)
            continue;
        const QModelIndex index = m_proxy->mapFromSource(m_model->index(row, 0));
        if (!index.isValid())
            continue;
        selection.select(index, index);
        if (anchor == currentAnchor)
            current = index;
    }
    setTableSelectionConnection(false);
    if (current.isValid()) {
        // NoUpdate moves the current cell without touching the selection, which is set as a whole
        // below.
        selectionModel->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
        ui->table_view->scrollTo(current, QAbstractItemView::EnsureVisible);
    }
    selectionModel->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    setTableSelectionConnection(true);
}

void LsbDialog::onTableContextMenuRequested(const QPoint &pos)
{
    QPointer<LsbDialog> self(this);
    NestedRun run(this);
    QPointer<QMenu> menu = new QMenu(this);
    menu->addAction(ui->action_calculate_all_slots);
    menu->addAction(ui->action_calculate_selected_slots);
    menu->addAction(ui->action_generate);
    menu->addSeparator();
    ModelReport::addActionInMenu(menu, ui->table_view, QStringLiteral("action_copy_to_clipboard"));
    ModelReport::addActionInMenu(menu, ui->table_view, QStringLiteral("action_export_into_csv"));
    menu->addSeparator();
    menu->addAction(ui->action_refresh);
    // An open menu also runs an event loop, so it is registered for destroy() to close.
    m_modal = menu;
    // The position comes in the coordinates of the table's scrolled area.
    menu->exec(ui->table_view->viewport()->mapToGlobal(pos));
    delete menu;
}

// --- dialog settings -----------------------------------------------------------------------

void LsbDialog::setShowCheckBoxes(int bits)
{
    ui->cb_show_bridges->setChecked(bits & LsbAnchorsModel::ShowBridges);
    ui->cb_show_routers->setChecked(bits & LsbAnchorsModel::ShowRouters);
    ui->cb_show_anchors->setChecked(bits & LsbAnchorsModel::ShowAnchors);
    ui->cb_show_unassociated->setChecked(bits & LsbAnchorsModel::ShowUnassociated);
    m_model->setFilterShows(bits);
}

int LsbDialog::getShowCheckBoxes() const
{
    int bits = 0;
    bits |= ui->cb_show_bridges->isChecked() ? int(LsbAnchorsModel::ShowBridges) : 0;
    bits |= ui->cb_show_routers->isChecked() ? int(LsbAnchorsModel::ShowRouters) : 0;
    bits |= ui->cb_show_anchors->isChecked() ? int(LsbAnchorsModel::ShowAnchors) : 0;
    bits |= ui->cb_show_unassociated->isChecked() ? int(LsbAnchorsModel::ShowUnassociated) : 0;
    return bits;
}

void LsbDialog::loadUiSettings()
{
    QSettings settings;
    settings.beginGroup(kSettingsGroup);
    const QByteArray headerGeometry = settings.value(kHeaderGeometry).toByteArray();
    const QByteArray headerState = settings.value(kHeaderState).toByteArray();
    const QByteArray geometry = settings.value(kGeometry).toByteArray();
    // The -1 tells nothing saved from a saved 0, which is a valid choice with all boxes off.
    const int showBits = m_storedFilterShow.read(settings, -1).toInt();
    const bool currentPlace = m_storedFilterPlace.read(settings, false).toBool();
    settings.endGroup();

    m_defaultSize = !WindowGeometry::restoreSaved(this, geometry);
    QHeaderView *header = ui->table_view->horizontalHeader();
    header->restoreGeometry(headerGeometry);
    header->restoreState(headerState);
    // Both header values are needed for a restored layout; if either is missing, all default
    // widths and the default order apply.
    m_defaultColumns = headerGeometry.isEmpty() || headerState.isEmpty();
    if (m_defaultColumns) {
        // The loop takes its limit from the width table, so a new column needs an entry there in
        // its place.
        for (int column = 0; column < int(sizeof(kDefaultColumnWidths) / sizeof(int)); ++column)
            ui->table_view->setColumnWidth(column, kDefaultColumnWidths[column]);
        // Qt's own first order is descending.
        header->setSortIndicator(LsbAnchorsModel::ColumnName, Qt::AscendingOrder);
    }
    // The header shows a sort order from the start: the rows follow it.
    ui->table_view->sortByColumn(header->sortIndicatorSection(), header->sortIndicatorOrder());
    setShowCheckBoxes(showBits < 0 ? kDefaultShowBits : showBits);
    if (currentPlace)
        ui->rb_current_place->setChecked(true);
    else
        ui->rb_all_places->setChecked(true);
    m_storedFilterShow.take(getShowCheckBoxes());
    m_storedFilterPlace.take(currentPlace);
}

// Runs only when no header layout was saved. Widens the address column to its contents and, if the
// window size is not a saved one either, widens the window until the state column can show its
// longest text.
void LsbDialog::fitDefaultColumns()
{
    QTableView *table = ui->table_view;
    // A whole MAC: its end tells the anchors apart.
    const int macWidth = table->columnWidth(LsbAnchorsModel::ColumnMac);
    table->resizeColumnToContents(LsbAnchorsModel::ColumnMac);
    // The default width is the lower limit: an empty table or short contents do not narrow the
    // column.
    table->setColumnWidth(LsbAnchorsModel::ColumnMac, qMax(macWidth, table->columnWidth(LsbAnchorsModel::ColumnMac)));
    if (!m_defaultSize)
        return;

    // The window opens wide enough for the last column, State, to show its longest text.
    const QFontMetrics metrics(table->font());
    // Approximates the space an item view leaves beside the text on both sides; a style margin of
    // 2 gives 2 * (2 + 1) = 6 pixels.
    const int textMargins = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
    int wanted = kDefaultColumnWidths[LsbAnchorsModel::ColumnState];
    const QStringList states = m_model->getLongestStates();
    for (const QString &text : states)
        wanted = qMax(wanted, metrics.horizontalAdvance(text) + textMargins);
    // Adds the columns before State; hidden ones, such as slot and rate in version 1, take no
    // room.
    for (int column = 0; column < LsbAnchorsModel::ColumnState; ++column) {
        if (!table->isColumnHidden(column))
            wanted += table->columnWidth(column);
    }
    wanted += table->verticalHeader()->sizeHint().width() + 2 * table->frameWidth()
              + table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table);
    // The dialog may not have been shown yet, so the layout is applied now to make the table's
    // width real before it is measured.
    layout()->activate();
    const int missing = wanted - table->width();
    if (missing <= 0)
        return;
    // Without a known screen the limit equals the wanted width and so does not restrict it.
    const int screenWidth = screen() ? screen()->availableGeometry().width() : width() + missing;
    // Grows but never shrinks the window: at 800 wide with 300 missing on a screen of 1000,
    // min(1100, 1000) gives 1000.
    resize(qMax(width(), qMin(width() + missing, screenWidth)), height());
}

// Called from the destructor, so the layout is kept however the dialog was closed, after a cancel
// as well as after a save.
void LsbDialog::saveUiSettings()
{
    QSettings settings;
    settings.beginGroup(kSettingsGroup);
    QHeaderView *header = ui->table_view->horizontalHeader();
    settings.setValue(kHeaderGeometry, header->saveGeometry());
    settings.setValue(kHeaderState, header->saveState());
    settings.setValue(kGeometry, WindowGeometry::toStore(this, settings.value(kGeometry).toByteArray()));
    m_storedFilterShow.save(settings, getShowCheckBoxes());
    m_storedFilterPlace.save(settings, ui->rb_current_place->isChecked());
    settings.endGroup();
}
