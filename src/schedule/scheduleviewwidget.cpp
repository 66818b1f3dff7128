/*
 * Runs the panel that shows a project's TDOA schedules and switches its table between planned,
 * live and compare views. onCurrentDocumentChanged rebinds everything to a project, and the
 * toggles of the live and compare actions lead to setMode, which sets the view mode and shows or
 * hides the status row. In live mode startLoader asks the nodes that lack the schedule parameter;
 * each changed value and each loader start or end comes back to updateProcess, which recounts from
 * the nodes. The loader list is guarded by m_loadersLock, and loaders must end before their
 * document is replaced.
 */
#include "schedule/scheduleviewwidget.h"
#include "ui_scheduleviewwidget.h"

#include "app/actionmanager.h"
#include "autoschedule/autoschedulehandler.h"
#include "common/promptservice.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodeparameters.h"
#include "document/nodesmodel.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleview.h"
#include "network/apiparameters.h"
#include "network/paramsloader.h"
#include "project/projecttokendialog.h"
#include "schedule/inactiveanchorsdialog.h"
#include "schedule/savescheduledialog.h"
#include "schedule/schedulesend.h"
#include "schedule/scheduleitemtablemodel.h"

#include <QAction>
#include <QHeaderView>
#include <QMutexLocker>
#include <QPointer>
#include <QSettings>

namespace {
const QString kSettingsGroup = QStringLiteral("ScheduleViewWidget");
const QString kGeometry = QStringLiteral("geometry");
const QString kSplitterGeometry = QStringLiteral("splitter_geometry");
const QString kSplitterState = QStringLiteral("splitter_state");
const QString kTableGeometry = QStringLiteral("table_geometry");
const QString kTableState = QStringLiteral("table_state");

const QString kLockAction = QStringLiteral("action_lock_schedule_edges");
const QString kLiveAction = QStringLiteral("action_show_live_schedule");
const QString kCompareAction = QStringLiteral("action_show_compare_schedule");
const QString kAutoScheduleAction = QStringLiteral("action_auto_schedule");
// Commands on the project's schedules as a whole, and on the selected one.
const QStringList kProjectActions{QStringLiteral("action_append_schedule"), kAutoScheduleAction};
const QStringList kScheduleActions{QStringLiteral("action_remove_schedule"), QStringLiteral("action_clone_schedule"),
                                   QStringLiteral("action_default_schedule")};

// The name under which a node holds its schedule depends on the project's TDOA version. Clearing
// removes both names, whatever the version.
const QString kScheduleParameterV1 = QStringLiteral("tdoa_schd");
const QString kScheduleParameterV2 = QStringLiteral("tdoa_schedule");
// Requested together with the schedule, but a node counts as received on the schedule parameter
// alone.
const QString kBiasParameter = QStringLiteral("al_bs");

const QList<int> kDefaultSplitterSizes{200, 500};

// The lock action while live mode holds it, and its state when live mode took it, for every
// dock of the process: leaving live mode gives it back.
QPointer<QAction> g_lockHeldByLive;
// Has a meaning only while g_lockHeldByLive points to an action.
bool g_lockBeforeLive = false;

// May return null, so callers test the result before using it.
QAction *findAction(const QString &name)
{
    return ActionManager::getInstance()->findAction(name);
}

// A missing action counts as unchecked, so without registered actions setMode ends up in the
// planned mode.
bool isChecked(const QAction *action)
{
    return action && action->isChecked();
}
} // namespace

ScheduleViewWidget::ScheduleViewWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ScheduleViewWidget)
{
    ui->setupUi(this);
    // No loader exists yet; the call is made for its updateProcess, which puts the status row into
    // its idle state.
    stopLoader();
    closeInfoWidget();
    ui->widget->hide();

    ui->search_box->setView(ui->tbItems);
    connect(DocumentsManager::Instance(), &DocumentsManager::CurrentDocumentChanged, this,
            &ScheduleViewWidget::onCurrentDocumentChanged);
    ui->tbItems->horizontalHeader()->setSectionsMovable(true);
    ui->splitter->setDefaultSizes(kDefaultSplitterSizes);

    // Empty settings leave the header as it is, so a first start needs the default columns and
    // splitter sizes set explicitly.
    if (readSettings()) {
        ui->splitter->updateHandle();
    } else {
        ui->tbItems->setDefaultHeaders();
        ui->splitter->applyDefaultSizes();
    }

    ui->groupBox_legend->hide();
    // Must exist before the document is bound below, since both tables receive it and the
    // auto-schedule action is connected to it.
    m_autoScheduleHandler = new AutoScheduleHandler(this);

    // A dock made while a project is open shows it at once.
    onCurrentDocumentChanged(DocumentsManager::Instance()->getCurrentDocument());
}

ScheduleViewWidget::~ScheduleViewWidget()
{
    // The loaders go first: they use the document from their own threads and their finished
    // handlers reach into the form.
    endLoaders();
    // The dialog's end unchecks Info: it must come while the form still exists.
    const QList<InactiveAnchorsDialog *> dialogs = findChildren<InactiveAnchorsDialog *>();
    // Deleting a dialog emits destroyed, whose handler touches button_info. Left to the QWidget
    // destructor, the dialogs would go after ui is already deleted.
    qDeleteAll(dialogs);
    ui->widget->hide();
    // Reads the splitter and the table header, so it has to run before the form is deleted.
    writeSettings();
    delete ui;
}

// --- settings --------------------------------------------------------------------------------

bool ScheduleViewWidget::readSettings()
{
    QSettings settings;
    settings.beginGroup(kSettingsGroup);
    restoreGeometry(settings.value(kGeometry).toByteArray());
    ui->splitter->restoreGeometry(settings.value(kSplitterGeometry).toByteArray());
    ui->splitter->restoreState(settings.value(kSplitterState).toByteArray());
    const QByteArray tableGeometry = settings.value(kTableGeometry).toByteArray();
    const QByteArray tableState = settings.value(kTableState).toByteArray();
    QHeaderView *header = ui->tbItems->horizontalHeader();
    header->restoreGeometry(tableGeometry);
    header->restoreState(tableState);
    // Only the table entries decide the result. A stored splitter without a stored table still
    // returns false, and the constructor then applies the defaults to both.
    return !tableGeometry.isEmpty() || !tableState.isEmpty();
}

void ScheduleViewWidget::writeSettings() const
{
    QSettings settings;
    settings.beginGroup(kSettingsGroup);
    settings.setValue(kGeometry, saveGeometry());
    settings.setValue(kSplitterGeometry, ui->splitter->saveGeometry());
    settings.setValue(kSplitterState, ui->splitter->saveState());
    settings.setValue(kTableGeometry, ui->tbItems->horizontalHeader()->saveGeometry());
    settings.setValue(kTableState, ui->tbItems->horizontalHeader()->saveState());
}

// --- document --------------------------------------------------------------------------------

void ScheduleViewWidget::onCurrentDocumentChanged(Document *document)
{
    // The swap of connections and loaders happens only for a different document. The code after
    // this block runs on every call, also for the same document or for null.
    if (document != m_document) {
        m_loadedOnce = false;
        // A loader reads its document from its own thread: it ends before the document may go.
        endLoaders();
        closeInfoWidget();
        ui->widget->hide();
        // If the old document is already destroyed, the QPointer is null and Qt has dropped its
        // connections itself.
        if (m_document) {
            disconnect(m_document->getTDOAModel(), &TDOAModel::NotifyScheduleEvent, this,
                       &ScheduleViewWidget::onNotifyScheduleEvent);
            disconnect(m_document->getNodesModel(), &NodesModel::ParameterReceived, this,
                       &ScheduleViewWidget::onParameterReceived);
        }
        m_document = document;
        if (document) {
            connect(document->getTDOAModel(), &TDOAModel::NotifyScheduleEvent, this,
                    &ScheduleViewWidget::onNotifyScheduleEvent);
            connect(document->getNodesModel(), &NodesModel::ParameterReceived, this,
                    &ScheduleViewWidget::onParameterReceived);
        }
    }

    // Null is passed on as well, so both tables follow the panel when the project closes.
    ui->tbFiles->setDocument(document);
    ui->tbFiles->setAutoScheduleHandler(m_autoScheduleHandler);
    ui->tbItems->setDocument(document);
    ui->tbItems->setAutoScheduleHandler(m_autoScheduleHandler);

    // Needs m_document set already: unchecking a live action that was on fires onShowLiveSchedule
    // at once, and that reads the document. Looking the actions up on every call also picks up
    // those registered since the last one.
    connectActions();
    // Called directly because an action that was already unchecked emits no toggled, and the
    // enabled states and the view mode must still be set for this document.
    onShowLiveSchedule();

    // Without a project the panel says what it needs, where the project's version shows.
    ui->label_version->setText(document ? tr("TDOA version %1").arg(document->getTDOAModel()->getTDOAVersion())
                                        : tr("Open a project to see its TDOA schedules."));
    updateActionStates();
}

void ScheduleViewWidget::connectActions()
{
    ActionManager *actions = ActionManager::getInstance();
    if (QAction *lock = findAction(kLockAction)) {
        // Binding hands the button's state to the action: the action's own state stays.
        ui->button_lock->setChecked(lock->isChecked());
        actions->bindButton(ui->button_lock, lock);
        // connectActions runs on each document change; the unique connection keeps one toggle from
        // calling the slot several times.
        connect(lock, &QAction::toggled, this, &ScheduleViewWidget::onLockScheduleEdges, Qt::UniqueConnection);
        // toggled reports changes only, so the lock's present state is handed to the table here.
        onLockScheduleEdges();
    }
    if (QAction *live = findAction(kLiveAction)) {
        // A newly bound project starts in the planned mode. The same goes for compare below.
        live->setChecked(false);
        actions->bindButton(ui->button_live, live);
        connect(live, &QAction::toggled, this, &ScheduleViewWidget::onShowLiveSchedule, Qt::UniqueConnection);
    }
    if (QAction *compare = findAction(kCompareAction)) {
        compare->setChecked(false);
        actions->bindButton(ui->button_compare, compare);
        connect(compare, &QAction::toggled, this, &ScheduleViewWidget::onCompareLiveSchedule, Qt::UniqueConnection);
    }
    if (QAction *autoSchedule = findAction(kAutoScheduleAction))
        connect(autoSchedule, &QAction::triggered, m_autoScheduleHandler, &AutoScheduleHandler::onAutoSchedule,
                Qt::UniqueConnection);
}

// Any schedule event may change the selection or its name, so the label and the command states are
// refreshed whatever the code is.
void ScheduleViewWidget::onNotifyScheduleEvent(eNotify code, TDOASchedule *schedule)
{
    Q_UNUSED(schedule)
    // The live view does not follow the selected schedule by itself, but the connector
    // table shows rows only while one is selected.
    if (code == Select && m_document) {
        TDOAModel *tdoa = m_document->getTDOAModel();
        // Only the pure live mode is refreshed here; in the planned and compare modes nothing is
        // done for a selection.
        if (tdoa->getScheduleView()->getMode() == TDOAScheduleView::Live)
            tdoa->refreshView();
    }
    updateActionStates();
}

void ScheduleViewWidget::updateActionStates()
{
    // A null document gives a null selection, which disables the schedule commands below together
    // with the project ones.
    const TDOASchedule *selected = m_document ? m_document->getTDOAModel()->getSelectedSchedule() : nullptr;
    if (m_document)
        ui->lbItems->setText(selected ? tr("Schedule items: ") + selected->getName() : tr("Schedule items:"));
    for (const QString &name : kProjectActions) {
        if (QAction *action = findAction(name))
            action->setEnabled(m_document != nullptr);
    }
    for (const QString &name : kScheduleActions) {
        if (QAction *action = findAction(name))
            action->setEnabled(selected != nullptr);
    }
}

// Any version other than 1 gets the second name.
QString ScheduleViewWidget::getScheduleParameterName() const
{
    if (!m_document)
        return QString();
    return m_document->getTDOAModel()->getTDOAVersion() == 1 ? kScheduleParameterV1 : kScheduleParameterV2;
}

// --- modes -----------------------------------------------------------------------------------

void ScheduleViewWidget::onShowLiveSchedule()
{
    QAction *live = findAction(kLiveAction);
    QAction *compare = findAction(kCompareAction);
    QAction *lock = findAction(kLockAction);
    // A missing live action reads as off, so the branch below that leaves live mode is taken.
    const bool liveOn = isChecked(live);
    if (liveOn) {
        if (lock) {
            // A lock already held by live mode is not the user's.
            if (g_lockHeldByLive != lock)
                g_lockBeforeLive = lock->isChecked();
            g_lockHeldByLive = lock;
            lock->setChecked(true);
        }
    } else {
        if (compare) {
            // Unchecking compare calls onCompareLiveSchedule synchronously. The flag makes that
            // call skip setMode, which runs once at the end of this method, after all states are
            // settled.
            m_leavingLive = true;
            compare->setChecked(false);
            m_leavingLive = false;
        }
        // Only a lock that live mode took is given back: binding a project keeps the user's.
        if (lock && g_lockHeldByLive == lock) {
            g_lockHeldByLive = nullptr;
            // A lock that was on before live mode stays on; one that was off is released.
            if (!g_lockBeforeLive)
                lock->setChecked(false);
        }
    }
    // The live schedule and comparing with it need a project; the user locks or unlocks
    // editing while a project's planned schedule is shown.
    if (live)
        live->setEnabled(m_document != nullptr);
    // Compare can be switched on only from live mode, and leaving live mode unchecks it above.
    // Compare therefore implies live.
    if (compare)
        compare->setEnabled(m_document && liveOn);
    if (lock)
        lock->setEnabled(m_document && !liveOn);
    // The buttons too: before the window registers its actions they are bound to none.
    ui->button_live->setEnabled(m_document != nullptr);
    ui->button_compare->setEnabled(m_document && liveOn);
    ui->button_refresh->setEnabled(liveOn);
    ui->button_save->setEnabled(m_document != nullptr);
    // Sending is offered only outside live mode, so the rows that go to the nodes come from the
    // planned schedule.
    ui->button_commit->setEnabled(m_document && !liveOn);
    // Comes last, since it reads the live and compare actions as they stand after the changes
    // above.
    setMode();
}

void ScheduleViewWidget::onCompareLiveSchedule()
{
    // Done before the flag is tested, so the legend also disappears when compare is unchecked by
    // leaving live mode.
    ui->groupBox_legend->setVisible(isChecked(findAction(kCompareAction)));
    if (!m_leavingLive)
        setMode();
}

void ScheduleViewWidget::onLockScheduleEdges()
{
    ui->tbItems->setLockScheduleEdges(isChecked(findAction(kLockAction)));
}

// Compare is tested first because live is checked too while comparing; the other order would never
// reach it. Without a document the mode is worked out but nothing is applied.
void ScheduleViewWidget::setMode()
{
    int mode = TDOAScheduleView::Planned;
    if (isChecked(findAction(kCompareAction)))
        mode = TDOAScheduleView::Compare;
    else if (isChecked(findAction(kLiveAction)))
        mode = TDOAScheduleView::Live;
    if (!m_document)
        return;
    m_document->getTDOAModel()->setViewMode(mode);
    if (mode == TDOAScheduleView::Planned) {
        // Also stops running loaders, so nodes are not asked further once the planned schedule is
        // shown.
        hideProcess();
        return;
    }
    showProcess();
    // Live mode starts a loader by itself only until one has finished for this document. After
    // that, coming back to live shows what is held, and the user asks again with the request or
    // refresh button.
    if (mode == TDOAScheduleView::Live && !m_loadedOnce && ProjectTokenDialog::logInFirst(this, m_document))
        startLoader();
}

// --- live schedule ---------------------------------------------------------------------------

ScheduleViewWidget::AliveStatistic ScheduleViewWidget::getAliveStatistic() const
{
    // Example: of 10 anchors one is deleted, one has no node, five nodes hold the parameter and
    // one of the rest is inactive. That gives 5 received, 1 unresponsive and 2 pending, 8 in
    // total.
    AliveStatistic statistic;
    if (!m_document)
        return statistic;
    const QString name = getScheduleParameterName();
    const QList<Anchor *> anchors = m_document->getNodesModel()->getAnchors();
    for (const Anchor *anchor : anchors) {
        if (!anchor || anchor->isDeleted())
            continue;
        DataNode *node = anchor->getChildNode();
        if (!node)
            continue;
        // Tested before the inactive flag, so an anchor that reported and then went silent still
        // counts as received.
        if (node->getParameters()->contains(name))
            statistic.received.append(node);
        else if (anchor->isInactive())
            statistic.unresponsive.append(node);
        else
            statistic.pending.append(node);
    }
    return statistic;
}

// A loader told to stop still counts here until its finished handler takes it off the list.
int ScheduleViewWidget::runningLoaders() const
{
    QMutexLocker lock(&m_loadersLock);
    return m_loaders.size();
}

void ScheduleViewWidget::startLoader()
{
    // Earlier loaders are only told to stop. They stay listed and may still overlap with the new
    // one until they finish.
    stopLoader();
    if (!m_document)
        return;
    const AliveStatistic statistic = getAliveStatistic();
    // Unresponsive nodes are asked again too, as they may have come back.
    const QList<DataNode *> nodes = statistic.pending + statistic.unresponsive;
    // Everything has been reported or there are no anchors. stopLoader has already brought the
    // status row up to date.
    if (nodes.isEmpty())
        return;

    auto *loader = new ParamsLoader(this, m_document, false);
    loader->addField(getScheduleParameterName());
    loader->addField(kBiasParameter);
    for (const DataNode *node : nodes)
        loader->addNode(node->getMac(), 0);
    connect(loader, &QThread::started, this, &ScheduleViewWidget::onStartLoader);
    // A loader ended and deleted with its document must not count for the next one.
    const QPointer<ParamsLoader> guard(loader);
    connect(loader, &QThread::finished, this, [this, guard] {
        if (guard)
            onFinishLoader(guard);
    });
    // started and finished are emitted from the loader's thread and reach this object through its
    // event queue. Even a loader that ends at once is therefore in the list before onFinishLoader
    // looks for it.
    loader->start(QThread::InheritPriority);
    {
        QMutexLocker lock(&m_loadersLock);
        m_loaders.append(loader);
    }
    // Runs after the append so that the loader is counted and the progress bar appears without
    // waiting for the started signal.
    updateProcess();
}

void ScheduleViewWidget::stopLoader()
{
    {
        QMutexLocker lock(&m_loadersLock);
        for (const QPointer<ParamsLoader> &loader : qAsConst(m_loaders)) {
            if (loader)
                loader->stop();
        }
    }
    // Must stay outside the block above: updateProcess calls runningLoaders, which takes the same
    // non-recursive mutex and would deadlock.
    updateProcess();
}

void ScheduleViewWidget::endLoaders()
{
    QList<QPointer<ParamsLoader>> loaders;
    {
        QMutexLocker lock(&m_loadersLock);
        // Emptying the shared list under the lock lets the waiting below go on without holding it,
        // and runningLoaders drops to zero at once.
        loaders.swap(m_loaders);
    }
    // All loaders are told to stop before the first wait, so they wind down side by side and not
    // one after another.
    for (const QPointer<ParamsLoader> &loader : qAsConst(loaders)) {
        if (loader)
            loader->stop();
    }
    for (const QPointer<ParamsLoader> &loader : qAsConst(loaders)) {
        if (loader) {
            loader->wait();
            // Deleting clears the guard held by the finished handler. A finished call already
            // queued for this widget then finds null and does nothing.
            delete loader.data();
        }
    }
}

void ScheduleViewWidget::onStartLoader()
{
    updateProcess();
}

void ScheduleViewWidget::onFinishLoader(ParamsLoader *loader)
{
    {
        QMutexLocker lock(&m_loadersLock);
        // Taken off the list before the count is refreshed, otherwise the row would keep showing a
        // running request.
        m_loaders.removeAll(loader);
    }
    // Deletion is left to the event loop, as this runs inside a handler of the loader's own
    // signal.
    loader->deleteLater();
    // Reached by stopped loaders as well as by those that ran to their end.
    m_loadedOnce = true;
    updateProcess();
}

void ScheduleViewWidget::onParameterReceived(DataNode *node, QString name, QJsonValue value, bool changed)
{
    Q_UNUSED(node)
    Q_UNUSED(value)
    if (changed && name == getScheduleParameterName())
        updateProcess();
}

void ScheduleViewWidget::updateProcess()
{
    const AliveStatistic statistic = getAliveStatistic();
    const int received = statistic.received.size();
    const int unresponsive = statistic.unresponsive.size();
    const int total = statistic.pending.size() + received + unresponsive;
    const bool loading = runningLoaders() > 0;
    if (loading) {
        // The range is set before the value because QProgressBar ignores a value outside its
        // current range.
        ui->progress_bar->setRange(0, total);
        ui->progress_bar->setValue(received);
    } else {
        // With 5 received, 2 pending and 1 unresponsive this reads "Received data from 5 out of 8
        // anchors (1 unresponsive)".
        QString text = QStringLiteral("Received data from %1 out of %2 anchors").arg(received).arg(total);
        if (unresponsive > 0)
            text += QStringLiteral(" (%1 unresponsive)").arg(unresponsive);
        ui->label_info->setText(text);
    }
    ui->progress_bar->setVisible(loading);
    ui->label_info->setVisible(!loading);

    // Also true without a document or without anchors, so Info and Request are then disabled and
    // an open list is closed.
    const bool complete = statistic.pending.isEmpty() && statistic.unresponsive.isEmpty();
    ui->button_info->setEnabled(!complete);
    ui->button_request->setChecked(loading);
    ui->button_request->setEnabled(!loading && !complete);
    if (complete)
        closeInfoWidget();
}

void ScheduleViewWidget::showProcess()
{
    // The row is filled before it becomes visible, so stale counts are not shown.
    updateProcess();
    ui->widget->show();
}

void ScheduleViewWidget::hideProcess()
{
    stopLoader();
    closeInfoWidget();
    ui->widget->hide();
}

void ScheduleViewWidget::clearAliveSchedule()
{
    if (!m_document)
        return;
    const QList<Anchor *> anchors = m_document->getNodesModel()->getAnchors();
    for (const Anchor *anchor : anchors) {
        DataNode *node = anchor ? anchor->getChildNode() : nullptr;
        if (!node)
            continue;
        NodeParameters *parameters = node->getParameters();
        // With these entries gone, getAliveStatistic counts the nodes as pending or unresponsive
        // again, and the next startLoader asks them all.
        parameters->remove(kBiasParameter);
        parameters->remove(kScheduleParameterV1);
        parameters->remove(kScheduleParameterV2);
    }
    m_document->getTDOAModel()->getScheduleView()->clear();
}

void ScheduleViewWidget::on_button_refresh_clicked()
{
    if (!m_document || !ProjectTokenDialog::logInFirst(this, m_document))
        return;
    stopLoader();
    // The order matters: startLoader asks only nodes that lack the parameter, so without clearing
    // first, nodes that have already reported would not be asked again.
    clearAliveSchedule();
    m_document->getTDOAModel()->refreshView();
    startLoader();
}

void ScheduleViewWidget::on_button_request_clicked()
{
    if (!ProjectTokenDialog::logInFirst(this, m_document))
        return;
    // Unlike refresh, this keeps what has been received and asks only for the rest.
    startLoader();
}

void ScheduleViewWidget::onServerConnected()
{
}

void ScheduleViewWidget::onServerDisconnected()
{
}

void ScheduleViewWidget::onServerStatusChanged(bool connected)
{
    Q_UNUSED(connected)
}

// --- unreplied anchors -----------------------------------------------------------------------

void ScheduleViewWidget::on_button_info_clicked()
{
    if (!ui->button_info->isChecked()) {
        closeInfoWidget();
        return;
    }
    if (auto *open = qobject_cast<InactiveAnchorsDialog *>(m_infoDialog.data())) {
        // A dialog that was closed but not yet destroyed is passed over and a new one is made.
        if (open->isVisible()) {
            open->raise();
            return;
        }
    }
    auto *dialog = new InactiveAnchorsDialog(this);
    QObject *opened = dialog;
    m_infoDialog = opened;
    // The capture is a plain address used only for comparison; it is not dereferenced, since the
    // dialog is being destroyed when this runs.
    connect(dialog, &QObject::destroyed, this, [this, opened] {
        // A dialog closed earlier may end after a newer one opened.
        if (!m_infoDialog || m_infoDialog.data() == opened)
            ui->button_info->setChecked(false);
    });
    dialog->show();
}

void ScheduleViewWidget::closeInfoWidget()
{
    const QList<InactiveAnchorsDialog *> dialogs =
        findChildren<InactiveAnchorsDialog *>(QStringLiteral("InactiveAnchorsDialog"));
    for (InactiveAnchorsDialog *dialog : dialogs)
        dialog->close();
}

// --- commands --------------------------------------------------------------------------------

void ScheduleViewWidget::on_button_save_clicked()
{
    if (!m_document)
        return;
    SaveScheduleDialog dialog(this);
    dialog.exec();
}

void ScheduleViewWidget::on_button_place_clicked()
{
    setFilter();
}

void ScheduleViewWidget::setFilter()
{
    ui->tbItems->setFilter(ui->button_place->isChecked() ? ScheduleItemTableModel::FilterCurrentPlace : 0);
}

QList<TDOAScheduleItem *> ScheduleViewWidget::shownItems() const
{
    QList<TDOAScheduleItem *> items;
    const ScheduleItemTableModel *model = ui->tbItems->getModel();
    const int rows = model->rowCount();
    for (int row = 0; row < rows; ++row) {
        // Rows without an item are skipped, so the result can be shorter than the row count.
        if (TDOAScheduleItem *item = model->getData(row))
            items.append(item);
    }
    return items;
}

void ScheduleViewWidget::on_button_commit_clicked()
{
    if (!m_document)
        return;
    // Checked before asking, so the user is not questioned about an empty table.
    if (shownItems().isEmpty())
        return;
    const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
        QMessageBox::Warning, this, tr("Warning"), tr("Would you like to send the schedule to the nodes?"),
        QMessageBox::Yes | QMessageBox::No);
    // The question may have outlived the project or the rows it was about.
    const QList<TDOAScheduleItem *> items = shownItems();
    if (answer != QMessageBox::Yes || !m_document || items.isEmpty())
        return;
    // The document is tested again after the login step, because the pointer is used directly
    // below.
    if (!ProjectTokenDialog::logInFirst(this, m_document) || !m_document)
        return;
    const int version = m_document->getTDOAModel()->getTDOAVersion();
    auto *send = new ScheduleSend(
        m_document, ApiParameters::scheduleWrites(m_document->getNodesModel()->getAnchors(), items, version),
        ApiParameters::scheduleParameter(version), this);
    // Connected before start so that a refusal raised during start is reported too.
    connect(send, &ScheduleSend::refused, this, [this](const QString &why) {
        PromptService::getInstance()->message(QMessageBox::Critical, this, tr("Error"), why, QMessageBox::Ok,
                                              QMessageBox::NoButton);
    });
    // The sender is created per commit and deletes itself once finished, so this method keeps no
    // pointer to it.
    connect(send, &ScheduleSend::finished, send, &QObject::deleteLater);
    send->start();
}
