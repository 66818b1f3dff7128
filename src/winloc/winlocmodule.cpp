/*
 * Opens and closes the mode in which an area's anchors get working positions, held in a tree of
 * ClusterItem objects apart from the anchors themselves. open settles the area, asks its
 * questions, gathers fresh ranges and builds the tree; post_open then picks a cluster, and close
 * leaves the mode. Views follow the tree through NotifyClustersEvent, and open, close and clear
 * send a Clear before they let a tree go. A replaced tree is first retired and freed later,
 * because the selection can still point into it. One comparison of item and anchor decides both
 * the exit question and what the crash copy receives.
 */
#include "winloc/winlocmodule.h"

#include "app/actionmanager.h"
#include "app/mainwindow.h"
#include "app/messagedialog.h"
#include "app/mystatusbar.h"
#include "app/vornsetting.h"
#include "common/promptservice.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/floorplan.h"
#include "document/nodeparameters.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/plangeometry.h"
#include "document/sublocation.h"
#include "network/noderangesloader.h"
#include "network/websocket.h"
#include "project/autosaveservice.h"
#include "sync/lsb.h"
#include "winloc/clusteritem.h"
#include "winloc/noderangesdialog.h"
#include "winloc/winloccalculatorbase.h"
#include "winloc/winlocmodule_p.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QSet>

#include <algorithm>
#include <functional>

namespace {

// Frees an item and everything below it (an item does not delete its children). The item
// goes before its children: it lets them go at once, where a child freed first would take
// itself out of a long list of siblings one search at a time.
void deleteTree(IProperties *item)
{
    if (!item)
        return;
    // The list is taken before the delete, since the item cannot be asked for its children
    // afterwards.
    const QList<IProperties *> children = item->getChildren();
    delete item;
    for (IProperties *child : children)
        deleteTree(child);
}

} // namespace

WinLocModule *WinLocModule::m_pInstance = nullptr;

namespace {

// The window's command of that name: registered ones first, else the window's own.
QAction *findWindowAction(MainWindow *window, const QString &name)
{
    // The result is null when neither place knows the name, so callers test it before they connect
    // or change anything.
    if (QAction *action = ActionManager::getInstance()->findAction(name))
        return action;
    return window ? window->findChild<QAction *>(name) : nullptr;
}

// Forgets what the nodes reported of their neighbours and ranges.
void dropRangeParameters(DataNode *node)
{
    // Callers pass an anchor's child node unchecked, so an anchor without a node ends here.
    if (!node)
        return;
    node->getParameters()->remove(QStringLiteral("nbrs"));
    node->getParameters()->remove(QStringLiteral("range_report"));
}

// The limit given to isActive both when open picks the nodes to ask and when it drops reports
// after the dialog, so that both passes measure activity alike.
const int kActiveSeconds = 120;

} // namespace

WinLocModule *WinLocModule::InitInstance(MainWindow *window)
{
    // The old module goes first: its destructor resets m_pInstance and withdraws its crash copy
    // source before the new one registers. Pointers kept from an earlier GetInstance call dangle
    // from here on.
    delete m_pInstance;
    m_pInstance = new WinLocModule(window);
    return m_pInstance;
}

WinLocModule *WinLocModule::GetInstance()
{
    return m_pInstance;
}

WinLocModule::WinLocModule(MainWindow *window)
    : QObject(window)
{
    setObjectName(QStringLiteral("WinLocModule"));
    // The working positions live in the tree until they are saved into the anchors: the
    // crash copy holds them as well, written at the next save time after each change.
    AutoSaveService::addPendingEditsSource(this, [this](const Document *document) { return pendingEdits(document); });
    // The module listens to its own signal, so a change is noted whichever view or method
    // announced it. Select and Clear announcements do not count as changes.
    connect(this, &WinLocModule::NotifyClustersEvent, this, [](QObject *, eNotify code, ClusterItem *) {
        if (code == Update || code == Refresh)
            AutoSaveService::GetInstance()->noteChange(QStringLiteral("self-localisation"));
    });
}

WinLocModule::~WinLocModule()
{
    // Withdrawn before anything is torn down, because the registered callback reads the tree
    // through this object.
    AutoSaveService::removePendingEditsSource(this);
    if (m_pInstance == this)
        m_pInstance = nullptr;
    stopRangesLoader();
    delete m_calculator;
    m_calculator = nullptr;
    qDeleteAll(m_lastErrors);
    m_lastErrors.clear();
    // With the selection empty, freeRetiredRoots has no items to climb from; retiring the current
    // root first lets that one call free it together with the older trees.
    m_selection.clear();
    retireRoot();
    freeRetiredRoots();
}

MainWindow *WinLocModule::mainWindow() const
{
    return qobject_cast<MainWindow *>(parent());
}

bool WinLocModule::pre_open()
{
    return true;
}

bool WinLocModule::open()
{
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    if (!document)
        return false;
    MainWindow *window = mainWindow();
    const QString title = tr("Self-localization");

    PlaceModel *places = document->getPlaceModel();
    IProperties *current = places->getCurrentObject();
    auto *area = dynamic_cast<SubLocation *>(current);
    // With a floor plan as the current object, the area it belongs to is opened. Any other kind of
    // object leaves area null and ends in the message below.
    if (auto *plan = dynamic_cast<FloorPlan *>(current))
        area = places->findSubLocationByUID(plan->getSubLocationUID());
    m_currentArea = area;
    if (!area) {
        MessageDialog box(window, title, tr("Please select an area to open WIN localization!"));
        box.exec();
        return false;
    }

    WebSocket *socket = document->getWebSocket();
    m_serverConnected = socket && socket->getStatus() == 2;
    m_loadedFromFile = document->isLoadFromFile();
    // A document loaded from a file skips the connection questions here and the range collection
    // further down; its tree is built from the reports the nodes already carry.
    if (!m_loadedFromFile) {
        if (!m_serverConnected) {
            MessageDialog box(window, true, title,
                              tr("You don't have an active connection to the server.") + QLatin1Char(' ')
                                  + tr("You cannot use self-localization without a connection.") + QLatin1Char(' ')
                                  + tr("You can still manually move anchors in WIN localization mode.")
                                  + QLatin1Char('\n') + tr("Would you like to continue?"),
                              QString(), QDialogButtonBox::Yes | QDialogButtonBox::No);
            if (box.exec() != QDialog::Accepted)
                return false;
        } else if (LSB::isStarted()) {
            // Yes and Apply only lend their roles to the buttons labelled Continue and Open LSB.
            // Cancel is the default, and whatever is not Yes keeps the mode closed.
            const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
                QMessageBox::Warning, nullptr, title,
                QStringLiteral("LSB is currently running.\n"
                               "This may adversely affect the correct loading of range reports! Do you want to "
                               "continue?"),
                QMessageBox::Yes | QMessageBox::Apply | QMessageBox::Cancel, QMessageBox::Cancel, Qt::PlainText,
                {{QMessageBox::Yes, tr("Continue")}, {QMessageBox::Apply, tr("Open LSB")}});
            if (answer == QMessageBox::Apply) {
                // The signal is emitted directly, so the handlers receive true whatever the
                // action's own checked state is, and that state does not change.
                if (QAction *lsb = ActionManager::getInstance()->findAction(QStringLiteral("action_lsb")))
                    emit lsb->triggered(true);
                return false;
            }
            if (answer != QMessageBox::Yes)
                return false;
        }
    }

    m_areaOffsetX = PlanGeometry::toMillimetres(area->value(QStringLiteral("offset_x")));
    m_areaOffsetY = PlanGeometry::toMillimetres(area->value(QStringLiteral("offset_y")));
    m_areaOffsetZ = PlanGeometry::toMillimetres(area->value(QStringLiteral("offset_z")));

    // Sent while the previous root, if there is one, is still alive: the views must let go of its
    // items before createRoot frees them.
    emit NotifyClustersEvent(this, Clear, m_rootItem);
    updateEditActionsState();
    updateCalculateActionsState();

    const QList<Anchor *> anchors = getAnchors(area->getUID());
    if (!m_loadedFromFile) {
        // The tree is built from what the nodes report now, never from older reports.
        QList<DataNode *> nodes;
        for (Anchor *anchor : anchors) {
            DataNode *node = anchor->getChildNode();
            dropRangeParameters(node);
            // Only nodes that are active now are asked for ranges. An anchor with a silent or
            // missing node still gets its place in the tree, because createRoot receives the full
            // anchor list.
            if (node && !node->isDeleted() && node->isActive(kActiveSeconds))
                nodes.append(node);
        }
        if (!confirmOldVersion(nodes))
            return false;
        NodeRangesDialog dialog(window, nodes, area->getUID());
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // A second pass over the nodes: one that fell silent while the dialog was open loses what
        // it delivered, so the tree does not rest on its report.
        for (Anchor *anchor : anchors) {
            DataNode *node = anchor->getChildNode();
            if (node && !node->isActive(kActiveSeconds))
                dropRangeParameters(node);
        }
    }

    // The tree must be complete before the commands are connected and the views told to refresh,
    // since both work on m_rootItem.
    createRoot(area, anchors);
    setConnection(true, window);
    emit NotifyClustersEvent(this, Refresh, m_rootItem);
    updateEditActionsState();
    updateCalculateActionsState();
    return true;
}

void WinLocModule::post_open()
{
    ClusterItem *chosen = nullptr;
    if (m_rootItem) {
        for (IProperties *child : m_rootItem->getChildren()) {
            auto *cluster = dynamic_cast<ClusterItem *>(child);
            if (!cluster || cluster->getItemType() != ClusterItem::Cluster)
                continue;
            // The first cluster stands in until the remembered one turns up. With clusters 1, 2
            // and 3 and a remembered 3, chosen goes from 1 to 3; if 3 no longer exists, it stays
            // 1.
            if (!chosen)
                chosen = cluster;
            if (cluster->getItemID() == m_lastClusterId) {
                chosen = cluster;
                break;
            }
        }
    }
    if (chosen)
        setSelection(this, {chosen});
    checkClusterLocked();
}

void WinLocModule::close()
{
    // Must come before setConnection(false), which cuts the status bar off from this signal and
    // would leave its progress display standing.
    emit FinishProgress();
    stopRangesLoader();
    // Read while the tree is still in place, for the next post_open. Without a single current
    // cluster 0 is stored.
    ClusterItem *cluster = getCurrentCluster();
    m_lastClusterId = cluster ? cluster->getItemID() : 0;
    updateCalculateActionsState();
    setConnection(false, mainWindow());
    // The root is still alive here, so views can drop their rows while the items behind them
    // exist.
    emit NotifyClustersEvent(this, Clear, m_rootItem);
    updateEditActionsState();
    updateCalculateActionsState();
    // The selection may still point into the retired tree; the next post_open replaces it.
    const bool hadUnsaved = hasChanged();
    // hasChanged needs the root and so has to run before this. Once m_rootItem is null,
    // pendingEdits returns nothing, and the change noted below makes the crash copy drop the
    // abandoned positions.
    retireRoot();
    m_currentArea = nullptr;
    // Working positions left without saving are no longer the user's work.
    if (hadUnsaved)
        AutoSaveService::GetInstance()->noteChange(QStringLiteral("self-localisation left"));
}

bool WinLocModule::confirmCommitExit(QWidget *parent)
{
    if (!hasChanged())
        return true;
    // Only Yes lets the working positions go: a question left without an answer (the program
    // told to end meanwhile) keeps them, and the end writes them to the crash copy.
    return PromptService::getInstance()->message(QMessageBox::Warning, parent, tr("Exit"),
                                                 tr("Do you want to exit without saving your changes?"),
                                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

// Unlike close, this frees the trees at once. That is why the selection is emptied as well, before
// freeRetiredRoots runs.
void WinLocModule::clear()
{
    emit FinishProgress();
    stopRangesLoader();
    // Views drop their rows only on a clear; they must have done so before the items go.
    if (m_rootItem)
        emit NotifyClustersEvent(this, Clear, nullptr);
    retireRoot();
    m_currentArea = nullptr;
    m_selection.clear();
    qDeleteAll(m_lastErrors);
    m_lastErrors.clear();
    m_rangeReports.clear();
    freeRetiredRoots();
}

void WinLocModule::setCurrentRoot(ClusterItem *root)
{
    // Without this test the tree in use would be put on the retired list and freed later while
    // m_rootItem still pointed to it.
    if (root == m_rootItem)
        return;
    m_selection.clear();
    retireRoot();
    m_rootItem = root;
}

void WinLocModule::retireRoot()
{
    // The range index holds pointers to items of the tree, so it must not outlive the tree's time
    // as the current one.
    m_rangeIndexValid = false;
    if (m_rootItem)
        m_retiredRoots.append(m_rootItem);
    m_rootItem = nullptr;
}

// Frees the retired trees after making sure the selection does not point into them. The selected
// items must still be alive on entry, because their parents are followed up to the root.
void WinLocModule::freeRetiredRoots()
{
    if (m_retiredRoots.isEmpty())
        return;
    const QSet<ClusterItem *> retired(m_retiredRoots.begin(), m_retiredRoots.end());
    for (ClusterItem *item : qAsConst(m_selection)) {
        const IProperties *top = item;
        while (top->parent())
            top = top->parent();
        // One item in a retired tree is enough to drop the whole selection. No Select is announced
        // for it, so views must learn of the change from the Clear or Refresh around it. The cast
        // pointer serves only for the lookup.
        if (retired.contains(static_cast<ClusterItem *>(const_cast<IProperties *>(top)))) {
            m_selection.clear();
            break;
        }
    }
    // The member list is emptied before the deletes, so it does not hold a freed root at any
    // moment.
    const QList<ClusterItem *> roots = m_retiredRoots;
    m_retiredRoots.clear();
    for (ClusterItem *root : roots)
        deleteTree(root);
}

void WinLocModule::stopRangesLoader()
{
    // m_rangesLoader is not reset here, so a caller must not count on isLoadingRanges being false
    // on return.
    if (m_rangesLoader)
        m_rangesLoader->stop();
}

void WinLocModule::setCurrentAreaOffsets(int x, int y, int z)
{
    m_areaOffsetX = x;
    m_areaOffsetY = y;
    m_areaOffsetZ = z;
}

QList<Anchor *> WinLocModule::getAnchors(const QString &areaUid) const
{
    QList<Anchor *> anchors;
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    if (!document)
        return anchors;
    for (Anchor *anchor : document->getNodesModel()->getAnchors(QSet<QString>{areaUid})) {
        if (anchor && !anchor->isDeleted())
            anchors.append(anchor);
    }
    return anchors;
}

bool WinLocModule::confirmOldVersion(const QList<DataNode *> &nodes)
{
    QStringList macs;
    for (const DataNode *node : nodes) {
        if (node && !node->isNewRangeReport())
            macs.append(node->getMac());
    }
    // When every node sends the newer report there is nothing to ask and opening goes on. With one
    // older node among three, the question names just that node's MAC.
    if (macs.isEmpty())
        return true;
    MessageDialog box(mainWindow(), true, tr("Range reports"),
                      tr("The following anchors have an outdated firmware version. Fetching range information may "
                         "take some time.")
                          + QLatin1Char('\n') + macs.join(QLatin1String(", ")) + QLatin1Char('\n')
                          + tr("Would you like to continue?"),
                      QStringLiteral("do_not_show_old_version"), QDialogButtonBox::Yes | QDialogButtonBox::No);
    return box.exec() == QDialog::Accepted;
}

void WinLocModule::createRoot(SubLocation *area, const QList<Anchor *> &anchors)
{
    // The previous trees are gone before the new one is built, so views must have been cleared by
    // then. Without an area the root simply carries no uid or name.
    retireRoot();
    freeRetiredRoots();
    m_rootItem = new ClusterItem(ClusterItem::Root);
    if (area) {
        m_rootItem->insert(QStringLiteral("item_uid"), area->getUID());
        m_rootItem->insert(QStringLiteral("item_name"), area->getName());
    }
    initRootMember(m_rootItem, anchors);
}

void WinLocModule::setConnection(bool connected, MainWindow *window)
{
    // Two tables are needed because the handlers differ in signature: some take the checked state,
    // the others nothing.
    struct Toggle
    {
        const char *name;
        void (WinLocModule::*handler)(bool);
    };
    struct Trigger
    {
        const char *name;
        void (WinLocModule::*handler)();
    };
    static const Trigger triggered[] = {
        {"action_winloc_calc_potentials", &WinLocModule::onActionPotential},
        {"action_winloc_hflip", &WinLocModule::onActionHFlipCluster},
        {"action_winloc_vflip", &WinLocModule::onActionVFlipCluster},
        {"action_winloc_reset", &WinLocModule::onActionReset},
        {"action_winloc_lock", &WinLocModule::onActionLock},
        {"action_winloc_unlock", &WinLocModule::onActionUnlock},
        {"action_winloc_commit", &WinLocModule::onActionCommit},
        {"action_winloc_save", &WinLocModule::onActionSave},
        {"action_winloc_save_as", &WinLocModule::onActionSaveAs},
    };
    // The checked state travels with these; triggered carries it as well.
    static const Toggle withState[] = {
        {"action_winloc_errors", &WinLocModule::onActionErrors},
        {"action_winloc_lock_unlock", &WinLocModule::onActionLockUnlock},
        {"action_winloc_show_ghosts", &WinLocModule::onActionShowGhosts},
        {"action_winloc_show_potentials", &WinLocModule::onActionShowPotentials},
    };
    // Done before the handlers are attached, since setChecked emits toggled when the state changes
    // and would otherwise start the very commands being reset on opening.
    for (const char *name : {"action_winloc_positions", "action_winloc_ranges", "action_winloc_errors"}) {
        QAction *action = findWindowAction(window, QString::fromLatin1(name));
        if (action && connected)
            action->setChecked(false);
    }
    for (const Trigger &entry : triggered) {
        QAction *action = findWindowAction(window, QString::fromLatin1(entry.name));
        if (!action)
            continue;
        // The unique connection keeps a repeated call from running a handler twice per click. The
        // disconnect removes whatever links this action to the module, whichever signal was used.
        if (connected)
            connect(action, &QAction::triggered, this, entry.handler, Qt::UniqueConnection);
        else
            disconnect(action, nullptr, this, nullptr);
    }
    for (const Toggle &entry : withState) {
        QAction *action = findWindowAction(window, QString::fromLatin1(entry.name));
        if (!action)
            continue;
        // The errors command is toggled; the lock and the two view preferences are triggered.
        const bool toggles = qstrcmp(entry.name, "action_winloc_errors") == 0;
        // toggled also fires when code calls setChecked, whereas triggered does not. So the lock
        // command's checked state can be brought in step from code without running its handler and
        // locking anchors.
        if (connected && toggles)
            connect(action, &QAction::toggled, this, entry.handler, Qt::UniqueConnection);
        else if (connected)
            connect(action, &QAction::triggered, this, entry.handler, Qt::UniqueConnection);
        else
            disconnect(action, nullptr, this, nullptr);
    }
    // These handlers take no argument although toggled carries the state, so they run on checking
    // and on unchecking alike and have to find out the state themselves.
    for (const char *name : {"action_winloc_positions", "action_winloc_ranges"}) {
        QAction *action = findWindowAction(window, QString::fromLatin1(name));
        if (!action)
            continue;
        void (WinLocModule::*handler)() = qstrcmp(name, "action_winloc_positions") == 0
                                              ? &WinLocModule::onActionPositions
                                              : &WinLocModule::onActionRequestRanges;
        if (connected)
            connect(action, &QAction::toggled, this, handler, Qt::UniqueConnection);
        else
            disconnect(action, nullptr, this, nullptr);
    }
    MyStatusBar *bar = window ? window->getStatusBar() : nullptr;
    if (!bar)
        return;
    if (connected) {
        connect(this, &WinLocModule::StartProgress, bar, &MyStatusBar::onStartProgress, Qt::UniqueConnection);
        connect(this, &WinLocModule::ValueProgress, bar, &MyStatusBar::onValueProgress, Qt::UniqueConnection);
        connect(this, &WinLocModule::FinishProgress, bar, &MyStatusBar::onFinishProgress, Qt::UniqueConnection);
        connect(bar, &MyStatusBar::CancelProgress, this, &WinLocModule::onCancelProgress, Qt::UniqueConnection);
    } else {
        // Both directions are cut: the progress signals to the bar, and the bar's cancel request
        // to the module.
        disconnect(this, nullptr, bar, nullptr);
        disconnect(bar, nullptr, this, nullptr);
    }
}

QList<ClusterItem *> WinLocModule::anchorItems() const
{
    QList<ClusterItem *> items;
    // An unused anchor goes into the list itself, while a cluster is replaced by its anchors. An
    // unused U followed by a cluster holding A and B gives U, A, B.
    for (ClusterItem *child : clusterChildren(m_rootItem, ClusterItem::Cluster | ClusterItem::UnusedAnchor)) {
        if (child->getItemType() == ClusterItem::UnusedAnchor)
            items.append(child);
        else
            items.append(clusterChildren(child, ClusterItem::ClusterAnchor));
    }
    return items;
}

bool WinLocModule::hasChanged() const
{
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    if (!m_rootItem || !document)
        return false;
    NodesModel *nodes = document->getNodesModel();
    const QList<ClusterItem *> items = anchorItems();
    // An item whose anchor is no longer found in the document counts as unchanged, because there
    // is nothing it could be saved into. The search stops at the first difference.
    return std::any_of(items.begin(), items.end(), [&](const ClusterItem *item) {
        const Anchor *anchor = nodes->findAnchorByUID(item->getItemUID());
        return anchor && hasChanged(anchor, item);
    });
}

QHash<QString, QVariantHash> WinLocModule::pendingEdits(const Document *document) const
{
    QHash<QString, QVariantHash> edits;
    // The uids are looked up in the given document, while the tree belongs to the current one, so
    // another document must get an empty answer.
    if (!m_rootItem || !document || document != DocumentsManager::Instance()->getCurrentDocument())
        return edits;
    NodesModel *nodes = document->getNodesModel();
    for (const ClusterItem *item : anchorItems()) {
        const Anchor *anchor = nodes->findAnchorByUID(item->getItemUID());
        // The same test as for the exit question, so the crash copy holds exactly the anchors that
        // would make the mode ask.
        if (anchor && hasChanged(anchor, item))
            edits.insert(anchor->getUID(), savedValues(item));
    }
    return edits;
}

bool WinLocModule::hasChanged(const IProperties *anchor, const IProperties *item) const
{
    // Both sides pass through the same conversion, so a position is compared in millimetres
    // however each side stores it. An anchor with loc_x 1200 and an item with x2 1250 differ; with
    // equal coordinates, a different lock alone is enough.
    const auto mm = [](const IProperties *from, const char *key) {
        return PlanGeometry::toMillimetres(from->value(QString::fromLatin1(key)));
    };
    return mm(anchor, "loc_x") != mm(item, "x2") || mm(anchor, "loc_y") != mm(item, "y2")
           || mm(anchor, "loc_z") != mm(item, "z")
           || anchor->getBool(QStringLiteral("locked")) != item->getBool(QStringLiteral("item_locked"));
}

namespace {

void storePreference(const char *key, bool on)
{
    VornSetting *setting = VornSetting::getInstance();
    // Stored before the announcement, so a listener that reads the setting back finds the new
    // value.
    setting->insert(QString::fromLatin1(key), on);
    setting->notifyChanged(QString::fromLatin1(key), on);
}

} // namespace

void WinLocModule::onActionShowGhosts(bool on)
{
    storePreference("winloc_show_ghosts", on);
}

void WinLocModule::onActionShowPotentials(bool on)
{
    storePreference("winloc_show_potentials", on);
}

void WinLocModule::onActionPotential()
{
    // Ignored while a calculator exists, as it works on the same anchors.
    if (!m_calculator)
        calcPotential();
}

void WinLocModule::onActionErrors(bool checked)
{
    if (!checked)
        return;
    emit ShowErrors();
    // The command behaves like a push button although it is checkable. Unchecking it emits toggled
    // again, and that second call ends at the test above. Called directly, without a sending
    // action, this step is skipped.
    if (auto *action = qobject_cast<QAction *>(sender()))
        action->setChecked(false);
}

void WinLocModule::onCancelProgress()
{
    // The bar's cancel does not say which job it means, so both the calculation and the range
    // collection are ended. Deleting a null calculator does nothing, and resetting the pointer
    // lets onActionPotential work again.
    delete m_calculator;
    m_calculator = nullptr;
    stopRangesLoader();
    emit FinishProgress();
}
