/*
 * Draws the links between neighbouring anchors and runs the downloads behind them. The main action
 * and its menu choose the mode, and handleNeighbors() tears the old mode down before it sets up
 * the new one. A collector's answer is merged into the document's store, initCollection() turns
 * the store into m_tables and m_heard, and updateScene() draws from m_heard. m_lock guards both
 * tables and the collector pointer. m_areaUid and m_mainMac remember which area and node the
 * loaders work for, so that a selection event restarts only what it affects.
 */
#include "sync/neighborshandler.h"

#include "app/actionmanager.h"
#include "app/mystatusbar.h"
#include "common/log.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodeparameters.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/trackableobject.h"
#include "document/tdoamodel.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicscommunicateitem.h"
#include "graphics/graphicsscene.h"
#include "network/paramsloader.h"
#include "project/projecttokendialog.h"
#include "sync/neighborentry.h"
#include "sync/neighborscollector.h"
#include "sync/neighborsloader.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDateTime>
#include <QGraphicsScene>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QMutexLocker>
#include <QToolButton>

#include <algorithm>
#include <vector>

namespace {

// Instant and Statistic share one marker view; Off and unknown numbers fall through to the normal
// one.
GraphicsAnchorItem::ViewMode viewModeOf(int mode)
{
    switch (mode) {
    case NeighborsHandler::Instant:
    case NeighborsHandler::Statistic:
        return GraphicsAnchorItem::NEIGHBORS;
    case NeighborsHandler::HopMap:
        return GraphicsAnchorItem::HOP_MAP;
    default:
        return GraphicsAnchorItem::NORMAL;
    }
}

// The shape of one table entry. Both table builders use it, and initCollection() reads the same
// two keys back, so they must change together.
QVariantHash link(int lqi, qint64 ts)
{
    return {{QStringLiteral("lqi"), lqi}, {QStringLiteral("ts"), static_cast<qulonglong>(ts)}};
}

// Whether an unselected anchor carries the synchronisation in that configuration version:
// a router in version 1, a master or distributor from version 2 on.
bool carriesSync(const Anchor *anchor, const DataNode *node, int version)
{
    if (version == 1)
        return node->getParameters()->isRouter();
    // A missing role reads as 0, which leaves the anchor out.
    const int role = anchor->getSyncConfig().value(QStringLiteral("role")).toInt();
    return role == 1 || role == 2;
}

// One link to draw: the reporting anchor first, with the other end's report once it comes.
struct LinkReport
{
    GraphicsAnchorItem *first;
    GraphicsAnchorItem *second;
    // lqi1 and ts1 are what the first end reports of the second; lqi2 and ts2 are the opposite
    // direction and stay 0 until that report is found.
    int lqi1;
    int lqi2;
    qulonglong ts1;
    qulonglong ts2;
};

// The anchor markers on the scene: the plan's own register of them, or every marker on another
// scene.
QList<GraphicsAnchorItem *> anchorItemsOf(QGraphicsScene *scene)
{
    QList<GraphicsAnchorItem *> anchors;
    if (const auto *plan = qobject_cast<GraphicsScene *>(scene)) {
        anchors = plan->graphicsAnchorGetAll();
        // The register may still name markers that are not on this scene, and a link must not be
        // drawn to those.
        anchors.erase(std::remove_if(anchors.begin(), anchors.end(),
                                     [scene](const GraphicsAnchorItem *item) { return item->scene() != scene; }),
                      anchors.end());
        return anchors;
    }
    const QList<QGraphicsItem *> items = scene->items();
    for (QGraphicsItem *item : items) {
        // The type check is what makes the static cast valid, since the scene can hold other kinds
        // of items.
        if (item->type() == GraphicsAnchorItem::Type)
            anchors.append(static_cast<GraphicsAnchorItem *>(item));
    }
    return anchors;
}

}  // namespace

NeighborsHandler *NeighborsHandler::m_instance = nullptr;

// Creates the instance on first use, which also means that a call after Shut() creates a new one.
NeighborsHandler *NeighborsHandler::GetInstance()
{
    if (!m_instance)
        m_instance = new NeighborsHandler;
    return m_instance;
}

void NeighborsHandler::Shut()
{
    delete m_instance;
    m_instance = nullptr;
}

NeighborsHandler::NeighborsHandler()
{
    DocumentsManager *registry = DocumentsManager::Instance();
    connect(registry, &DocumentsManager::CurrentDocumentChanged, this, &NeighborsHandler::onCurrentDocumentChanged);
    // At exit the registry goes before the documents: from then on no document is current,
    // and nothing of the display may keep working on the one that was.
    connect(registry, &QObject::destroyed, this, [this] { onCurrentDocumentChanged(nullptr, m_document); });
}

NeighborsHandler::~NeighborsHandler()
{
    stopNeighbors();
}

// The first action switches the links on and off, and the others are the modes. An action's place
// in the list becomes its mode number, so the caller has to pass them in the order of the mode
// enum.
void NeighborsHandler::initButtons(const QList<QToolButton *> &buttons, const QList<QAction *> &actions)
{
    m_buttons.clear();
    for (QToolButton *button : buttons) {
        button->setEnabled(false);
        m_buttons.append(button);
    }
    if (actions.isEmpty())
        return;
    m_mainAction = actions.first();
    for (QToolButton *button : buttons)
        ActionManager::getInstance()->bindButton(button, m_mainAction);
    connect(m_mainAction, &QAction::triggered, this, &NeighborsHandler::onNeighbors);
    m_mainAction->setEnabled(false);
    if (actions.size() < 2)
        return;

    // The menu is shared by the buttons and owned by none of them; it lives as long as the
    // window that holds the actions.
    auto *menu = new QMenu;
    connect(m_mainAction, &QObject::destroyed, menu, &QObject::deleteLater);
    auto *group = new QActionGroup(menu);
    group->setExclusive(true);
    for (int i = 1; i < actions.size(); ++i) {
        QAction *action = actions.at(i);
        action->setProperty(kModeProperty, i);
        connect(action, &QAction::triggered, this, &NeighborsHandler::onSetMode);
        menu->addAction(action);
        group->addAction(action);
        action->setEnabled(false);
    }
    for (QToolButton *button : buttons)
        button->setMenu(menu);
    actions.at(1)->setChecked(true);
    // setChecked() does not emit triggered, so the starting mode is set by hand. The main action
    // is normally still unchecked here, and then only the mode and the button text change.
    setMode(actions.at(1));
}

void NeighborsHandler::initProgress(MyStatusBar *statusBar)
{
    m_statusBar = statusBar;
}

// Returns a copy made under the lock, so the caller can go on reading while a new collection is
// swapped in.
NeighborsHandler::Tables NeighborsHandler::getTables() const
{
    QMutexLocker locker(&m_lock);
    return m_tables;
}

bool NeighborsHandler::hasDynamicLoader() const
{
    return !m_loader.isNull();
}

bool NeighborsHandler::hasCollector() const
{
    QMutexLocker locker(&m_lock);
    return m_collector != nullptr;
}

void NeighborsHandler::onNeighbors()
{
    if (!logInFirst())
        return;
    handleNeighbors();
}

bool NeighborsHandler::logInFirst()
{
    // Turned on after the server ended the session, the links would only gather refusals.
    if (!m_mainAction || !m_mainAction->isChecked()
        || ProjectTokenDialog::logInFirst(QApplication::activeWindow(), m_document))
        return true;
    // Unchecked before the call, so that handleNeighbors() finds the switch off and leaves the
    // mode at Off. setChecked() emits no triggered signal, so onNeighbors() is not entered again.
    m_mainAction->setChecked(false);
    handleNeighbors();
    return false;
}

void NeighborsHandler::onSetMode()
{
    // Choosing a mode also switches the links on.
    if (m_mainAction)
        m_mainAction->setChecked(true);
    if (auto *action = qobject_cast<QAction *>(sender()))
        setMode(action);
}

void NeighborsHandler::setMode(QAction *action)
{
    const int mode = action->property(kModeProperty).toInt();
    // The mode is stored on the main action, where handleNeighbors() reads it, so it survives
    // switching the links off and on again.
    if (m_mainAction)
        m_mainAction->setProperty(kModeProperty, mode);
    updateButtons(mode);
    if (!logInFirst())
        return;
    handleNeighbors();
}

void NeighborsHandler::updateButtons(int mode)
{
    QString text = tr("Neighbors") + QLatin1Char('\n');
    if (mode == Instant)
        text += tr("(instant)");
    else if (mode == Statistic)
        text += tr("(statistic)");
    else if (mode == HopMap)
        text += tr("(hop map)");
    for (QToolButton *button : qAsConst(m_buttons)) {
        if (button)
            button->setText(text);
    }
}

void NeighborsHandler::handleNeighbors()
{
    // Comes first because it disconnects and clears the document still held in m_document.
    stopNeighbors();
    if (m_document && m_mainAction && m_mainAction->isChecked())
        m_mode = static_cast<eNeighborsMode>(m_mainAction->property(kModeProperty).toInt());
    else
        m_mode = Off;
    GraphicsAnchorItem::SetViewMode(viewModeOf(m_mode));
    if (m_mode != Off) {
        // m_mode has to be set by now: it decides whether trackable events are connected as well.
        setListener(true);
        handleLoader(true);
    }
    // Sent for Off too, so listeners also learn that the links are gone.
    emit NeighborsModeChanged();
}

void NeighborsHandler::stopNeighbors()
{
    m_mode = Off;
    stopDynamicLoader();
    stopStaticLoader();
    setListener(false);
    // A null node takes the neighbour display off the model's nodes.
    if (m_document)
        m_document->getNodesModel()->updateNeighbors(nullptr);
}

// Brings the loaders in line with the current area and selected node. start is true when a mode is
// set up and false for selection events, so that selecting another anchor does not download the
// whole area again.
void NeighborsHandler::handleLoader(bool start)
{
    if (!m_document)
        return;
    NodesModel *nodes = m_document->getNodesModel();
    auto *area = dynamic_cast<SubLocation *>(m_document->getPlaceModel()->getCurrentPlace());
    // Without a current area there is nothing to load for, so both loaders end and the display is
    // cleared.
    if (!area) {
        stopDynamicLoader();
        stopStaticLoader();
        nodes->updateNeighbors(nullptr);
        return;
    }
    DataNode *candidate = nodes->findFirstSelectedNode();
    // A node without a parent counts as no selection.
    if (candidate && !candidate->parent())
        candidate = nullptr;

    const QString areaUid = area->getUID();
    // The dynamic loader serves one main node, the static one a whole area. Selecting B after A in
    // the same area therefore stops only the dynamic loader, while moving to another area stops
    // both.
    if (areaUid == m_areaUid) {
        if (!candidate || candidate->getMac() != m_mainMac)
            stopDynamicLoader();
    } else {
        stopDynamicLoader();
        stopStaticLoader();
    }
    nodes->updateNeighbors(candidate);
    m_areaUid = areaUid;
    // Must follow the stops above, because stopDynamicLoader() clears m_mainMac.
    m_mainMac = candidate ? candidate->getMac() : QString();

    if (m_mode == Statistic || m_mode == HopMap) {
        if (!m_areaUid.isEmpty() && start)
            startStaticLoader();
        // Shows what the tables already hold; a running collector's answer refreshes the display
        // later through onResponse().
        updateStatisticNeighbors();
    } else if (m_mode == Instant) {
        // The dynamic loader needs a selected node, so without one nothing is started.
        if (!m_areaUid.isEmpty() && !m_mainMac.isEmpty())
            startDynamicLoader();
    }
}

void NeighborsHandler::setListener(bool on)
{
    if (!m_document)
        return;
    NodesModel *nodes = m_document->getNodesModel();
    if (on) {
        // A unique connection keeps a repeated call from doubling every event.
        connect(nodes, &NodesModel::NotifyAnchorEvent, this, &NeighborsHandler::onNotifyAnchorEvent,
                Qt::UniqueConnection);
        if (m_mode == Instant) {
            connect(nodes, &NodesModel::NotifyTrackEvent, this, &NeighborsHandler::onNotifyTrackableEvent,
                    Qt::UniqueConnection);
            Log::debug(QStringLiteral("NeighborsHandler: connect to events: anchors, trackables"));
        } else if (m_mode == Statistic) {
            Log::debug(QStringLiteral("NeighborsHandler: connect to events: anchors"));
        }
        return;
    }
    // Both signals are disconnected whatever the mode, since m_mode may already be Off when this
    // runs.
    disconnect(nodes, &NodesModel::NotifyAnchorEvent, this, &NeighborsHandler::onNotifyAnchorEvent);
    disconnect(nodes, &NodesModel::NotifyTrackEvent, this, &NeighborsHandler::onNotifyTrackableEvent);
    Log::debug(QStringLiteral("NeighborsHandler: disconnect from all events"));
}

void NeighborsHandler::onNotifyAnchorEvent(eNotify code, Anchor *)
{
    // Only these events can change the selected node or what is shown of it; the others pass
    // without touching the loaders.
    if (code == Select || code == Clear || code == Refresh)
        handleLoader(false);
}

void NeighborsHandler::onNotifyTrackableEvent(eNotify code, TrackableObject *)
{
    if (code == Select || code == Clear || code == Refresh)
        handleLoader(false);
}

void NeighborsHandler::startStaticLoader()
{
    // For a document loaded from a file nothing is requested; its links come from the tables built
    // by initCollection().
    if (!m_document || m_document->isLoadFromFile())
        return;
    auto *collector = new NeighborsCollector(this, m_document);
    {
        QMutexLocker locker(&m_lock);
        m_collector = collector;
        // Numbers the collectors, so that a finished signal still queued from an earlier one
        // cannot clear the pointer to this one.
        ++m_collectorSerial;
    }
    // Connected before the start, so that StartProgress is not missed.
    connection(true);
    collector->setAreaUid(m_areaUid);
    collector->start(QThread::InheritPriority);

    if (m_mode != HopMap)
        return;
    // The hop map also needs the sf_info parameter from the node of each of the same anchors.
    m_paramsLoader = new ParamsLoader(this, m_document, false);
    m_paramsLoader->addField(QStringLiteral("sf_info"));
    const QList<Anchor *> anchors = NeighborsCollector::areaAnchors(m_document, m_areaUid);
    for (const Anchor *anchor : anchors)
        m_paramsLoader->addNode(anchor->getChildNode()->getMac(), 0);
    m_paramsLoader->start(QThread::InheritPriority);
}

void NeighborsHandler::stopStaticLoader()
{
    Log::debug(QStringLiteral("NeighborsHandler::stopStaticLoader()"));
    {
        // The wait happens with the lock held. That works because the collector's run does not
        // take m_lock and its signals are queued, so it never needs this thread to go on.
        QMutexLocker locker(&m_lock);
        if (m_collector) {
            m_collector->stop();
            m_collector->wait();
            // Needs m_collector, so it comes before the pointer is cleared. It also comes after
            // the wait: the FinishProgress posted at the end of the run is already queued and
            // still reaches the status bar.
            connection(false);
            m_collector = nullptr;
        }
    }
    if (m_paramsLoader) {
        m_paramsLoader->stop();
        m_paramsLoader->wait();
        // Deleted here, whereas the collector schedules its own deletion at the end of its run.
        m_paramsLoader->deleteLater();
        m_paramsLoader = nullptr;
    }
}

// Works on the collector in m_collector, so the pointer must be set before connecting and still be
// set when disconnecting.
void NeighborsHandler::connection(bool on)
{
    if (!m_collector)
        return;
    if (!on) {
        disconnect(m_collector, nullptr, this, nullptr);
        if (m_statusBar)
            disconnect(m_collector, nullptr, m_statusBar, nullptr);
        return;
    }
    // The signals are emitted on the worker thread, so they are queued to run on the receiver's.
    connect(m_collector, &NeighborsCollector::Response, this, &NeighborsHandler::onResponse,
            Qt::QueuedConnection);
    // Copied into the lambda, because m_collectorSerial may have moved on by the time the signal
    // is delivered.
    const quint64 serial = m_collectorSerial;
    connect(
        m_collector, &QThread::finished, this, [this, serial] { onFinishCollector(serial); },
        Qt::QueuedConnection);
    if (!m_statusBar)
        return;
    connect(m_collector, &NeighborsCollector::StartProgress, m_statusBar, &MyStatusBar::onStartProgress,
            Qt::QueuedConnection);
    connect(m_collector, &NeighborsCollector::ValueProgress, m_statusBar, &MyStatusBar::onValueProgress,
            Qt::QueuedConnection);
    connect(m_collector, &NeighborsCollector::FinishProgress, m_statusBar, &MyStatusBar::onFinishProgress,
            Qt::QueuedConnection);
}

void NeighborsHandler::onFinishCollector(quint64 serial)
{
    QMutexLocker locker(&m_lock);
    // If collector 3 was stopped and 4 started, the late signal of 3 finds 3 != 4 and leaves the
    // pointer to 4 alone. A match means the current collector has ended and will delete itself, so
    // the pointer must go.
    if (serial == m_collectorSerial)
        m_collector = nullptr;
}

void NeighborsHandler::startDynamicLoader()
{
    // handleLoader() calls this on every selection event, so a loader already running is kept; one
    // for another node has been dropped before.
    if (!m_document || m_document->isLoadFromFile() || m_loader)
        return;
    m_loader = new NeighborsLoader(this, m_document);
    // The main node is included even when it is not among the area's anchors.
    QSet<QString> macs{m_mainMac};
    const QList<Anchor *> anchors = NeighborsCollector::areaAnchors(m_document, m_areaUid);
    for (const Anchor *anchor : anchors) {
        const QString mac = anchor->getChildNode()->getMac();
        // Nodes without a MAC cannot be asked for.
        if (!mac.isEmpty() && mac != m_mainMac)
            macs.insert(mac);
    }
    m_loader->setMacs(macs);
    m_loader->start(QThread::InheritPriority);
}

void NeighborsHandler::stopDynamicLoader()
{
    // Cleared even when no loader runs, so callers must set the new main node after this call.
    m_mainMac.clear();
    if (!m_loader)
        return;
    // The loader is not waited for, so the caller is not held up. Dropping the pointer lets
    // startDynamicLoader() create the next one at once.
    m_loader->stop();
    m_loader = nullptr;
}

void NeighborsHandler::onResponse(QJsonDocument document, ApiError error)
{
    Log::debug(QStringLiteral("NeighborsCollector: onResponse"));
    // Nothing is merged on an error of this level, and the tables stay as they were.
    if (error.getLevel() >= 2) {
        Log::warning(QStringLiteral("NeighborsHandler: ") + error.getMessage());
        return;
    }
    if (!m_document)
        return;
    m_document->addNeighbors(document);
    // Rebuilds from the whole store, so lists collected earlier for other areas stay in the
    // tables.
    initCollection();
    if (m_mode == Statistic)
        updateStatisticNeighbors();
    // The hop map is drawn from the tables too, so its listeners hear of the new data although the
    // statistic display is left alone.
    if (m_mode == Statistic || m_mode == HopMap)
        emit NeighborsModeChanged();
}

// Builds both forms of the collected links: m_tables for the model and m_heard, a flat typed copy
// that updateScene() can walk without unpacking variants. The neighbour store comes first, and the
// nodes' own parameters are used only when it gives no table. Without a document both end up
// empty.
void NeighborsHandler::initCollection()
{
    Tables tables;
    if (m_document) {
        tables = json2hash();
        if (tables.isEmpty())
            tables = params2hash();
    }
    QHash<QString, QVector<Heard>> heard;
    for (auto table = tables.cbegin(); table != tables.cend(); ++table) {
        const QVariantHash entries = table.value().toHash();
        QVector<Heard> &list = heard[table.key()];
        list.reserve(entries.size());
        for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry) {
            const QVariantHash link = entry.value().toHash();
            list.append(Heard{entry.key(), link.value(QStringLiteral("lqi")).toInt(),
                              link.value(QStringLiteral("ts")).toULongLong()});
        }
    }
    // Only the swap is done under the lock, which keeps it short; updateScene() skips a redraw
    // when it finds the lock taken. The old tables are freed after the lock is released, as the
    // locker is destroyed first.
    QMutexLocker locker(&m_lock);
    m_tables.swap(tables);
    m_heard.swap(heard);
}

NeighborsHandler::Tables NeighborsHandler::json2hash() const
{
    Tables tables;
    if (!m_document)
        return tables;
    const QJsonArray anchors = m_document->getNeighbors().object().value(QStringLiteral("anchors")).toArray();
    for (const QJsonValue &anchor : anchors) {
        const QJsonObject object = anchor.toObject();
        QVariantHash table;
        const QJsonArray entries = object.value(QStringLiteral("neighbors")).toArray();
        for (const QJsonValue &value : entries) {
            const NeighborEntry entry(value.toObject());
            // When a node is listed twice, the later link replaces the earlier one.
            if (entry.isLink())
                table.insert(entry.getMac(), link(entry.getLqi(), entry.getTsSecs()));
        }
        // Inserted even when no link was found, so a store with anchors but no links still counts
        // as non-empty and keeps params2hash() from being used.
        tables.insert(object.value(QStringLiteral("mac")).toString().toUpper(), table);
    }
    return tables;
}

// Builds the same tables from the nbrs parameter of each anchor. That parameter names heard nodes
// by address, so each is looked up to get its MAC, and an address unknown to the project is
// dropped.
NeighborsHandler::Tables NeighborsHandler::params2hash() const
{
    Tables tables;
    if (!m_document)
        return tables;
    NodesModel *nodes = m_document->getNodesModel();
    const QList<Anchor *> anchors = nodes->getAnchors();
    for (Anchor *anchor : anchors) {
        const DataNode *own = anchor->getChildNode();
        if (!own)
            continue;
        QVariantHash table;
        const QJsonArray nbrs = QJsonValue::fromVariant(anchor->getParameter(QStringLiteral("nbrs"))).toArray();
        for (const QJsonValue &value : nbrs) {
            const QJsonObject element = value.toObject();
            const int lqi = element.value(QStringLiteral("lqi")).toInt();
            if (lqi <= 0)
                continue;
            if (const DataNode *heard = nodes->findNodeByAddr(element.value(QStringLiteral("addr")).toString()))
                table.insert(heard->getMac().toUpper(), link(lqi, parseTs(element)));
        }
        // Anchors without links are left out, so the result is empty when nothing is known.
        // setEnables() relies on that to switch the links off for a document from a file.
        if (!table.isEmpty())
            tables.insert(own->getMac().toUpper(), table);
    }
    return tables;
}

qint64 NeighborsHandler::parseTs(const QJsonObject &object) const
{
    const QDateTime time = QDateTime::fromString(object.value(QStringLiteral("ts")).toString(), Qt::ISODate);
    // Unreadable time text gives 0, as in NeighborEntry.
    return time.isValid() ? time.toSecsSinceEpoch() : 0;
}

void NeighborsHandler::updateStatisticNeighbors()
{
    // The statistic display belongs to a selected node, so without one there is nothing to update.
    if (m_mainMac.isEmpty() || !m_document)
        return;
    const Tables tables = getTables();
    m_document->getNodesModel()->updateStatisticNeighbors(tables);
}

void NeighborsHandler::onCurrentDocumentChanged(Document *current, Document *)
{
    if (m_mainAction)
        m_mainAction->setChecked(false);
    // Runs while m_document is still the old document, so its listeners and loaders are taken
    // down; the unchecked action keeps the mode at Off. Only then is the new document taken and
    // its tables built.
    handleNeighbors();
    m_document = current;
    initCollection();
    setEnables();
}

QList<QAction *> NeighborsHandler::menuActions() const
{
    // The buttons share one menu, so the first button that has it is enough.
    for (QToolButton *button : m_buttons) {
        if (button && button->menu())
            return button->menu()->actions();
    }
    return {};
}

// Without a document everything is disabled, and with one not loaded from a file everything is
// enabled. A document from a file depends on its tables: if they are empty nothing can be shown,
// otherwise all modes but Instant are offered, since startDynamicLoader() does nothing for such a
// document.
void NeighborsHandler::setEnables()
{
    if (!m_document) {
        setEnables(false);
        return;
    }
    if (!m_document->isLoadFromFile()) {
        setEnables(true);
        return;
    }
    if (getTables().isEmpty()) {
        setEnables(false);
        return;
    }
    // Indexed by mode number, so the modes from Instant to HopMap have to stay within 0 to 3.
    QAction *byMode[4] = {nullptr, nullptr, nullptr, nullptr};
    const QList<QAction *> actions = menuActions();
    for (QAction *action : actions) {
        const int mode = action->property(kModeProperty).toInt();
        if (mode >= Instant && mode <= HopMap)
            byMode[mode] = action;
    }
    setEnables(true);
    QAction *instant = byMode[Instant];
    if (!instant)
        return;
    instant->setEnabled(false);
    if (!instant->isChecked())
        return;
    int mode = Instant;
    // Instant was chosen but is not available, so the hop map takes its place, or Statistic if
    // there is no hop map action.
    if (QAction *chosen = byMode[HopMap] ? byMode[HopMap] : byMode[Statistic]) {
        chosen->setChecked(true);
        mode = chosen->property(kModeProperty).toInt();
    }
    if (m_mainAction)
        m_mainAction->setProperty(kModeProperty, mode);
    updateButtons(mode);
}

void NeighborsHandler::setEnables(bool enabled)
{
    if (m_mainAction)
        m_mainAction->setEnabled(enabled);
    const QList<QAction *> actions = menuActions();
    for (QAction *action : actions)
        action->setEnabled(enabled);
}

// Replaces the links on a scene with those of the current tables. Outside the hop map it only
// removes them.
void NeighborsHandler::updateScene(QGraphicsScene *scene)
{
    if (m_blocked) {
        // Only the last scene asked for is remembered; blockScene() draws it when the block ends.
        m_pendingScene = scene;
        return;
    }
    if (!scene)
        return;
    // Does not wait for a busy lock: this redraw is skipped and the links already on the scene
    // stay.
    if (!m_lock.tryLock()) {
        Log::debug(QStringLiteral("NeighborsHandler::updateScene: LOCKED"));
        return;
    }
    // Version 0 stands for no links to draw: no anchors are gathered below, and only the old links
    // go.
    const int version = m_document && m_mode == HopMap ? m_document->getTDOAModel()->getLSBVersion() : 0;

    removeLinks(scene);

    // The anchors taking part, with the MACs of their nodes (upper case); a MAC met twice
    // keeps the last marker.
    std::vector<GraphicsAnchorItem *> ends;
    QVector<QString> macs;
    QHash<QString, int> endOf;
    if (version != 0) {
        const QList<GraphicsAnchorItem *> anchorItems = anchorItemsOf(scene);
        for (GraphicsAnchorItem *anchorItem : anchorItems) {
            const Anchor *anchor = anchorItem->getAnchorData();
            const DataNode *node = anchor ? anchor->getChildNode() : nullptr;
            // A selected anchor takes part whatever its role, so its links can be looked at too.
            if (!node || !(anchorItem->isSelected() || carriesSync(anchor, node, version)))
                continue;
            const QString mac = node->getMac().toUpper();
            if (mac.isEmpty())
                continue;
            const auto known = endOf.constFind(mac);
            if (known != endOf.cend()) {
                // Replaced in place, so that the index in endOf stays valid and ends and macs keep
                // the same length and order.
                ends[*known] = anchorItem;
                continue;
            }
            endOf.insert(mac, int(ends.size()));
            ends.push_back(anchorItem);
            macs.append(mac);
        }
    }

    // Each table lists only the nodes its anchor hears, so walking the entries finds the same
    // pairs as comparing every collected anchor with every other, at the cost of the links.
    // The first anchor to report a pair draws its link; the other end's report becomes the
    // second direction. Both are known before the link is made, so it is drawn once.
    std::vector<LinkReport> reports;
    QHash<quint64, int> reported;
    // Packs two indexes into one key in which direction counts: from 1 to 2 gives 4294967298, from
    // 2 to 1 gives 8589934593.
    const auto pairKey = [](int from, int to) { return quint64(quint32(from)) << 32 | quint32(to); };
    for (int a = 0; a < int(ends.size()); ++a) {
        const auto heard = m_heard.constFind(macs.at(a));
        if (heard == m_heard.cend())
            continue;
        for (const Heard &entry : *heard) {
            // An LQI of 0 is no link, and an anchor that lists itself must not get one.
            if (entry.lqi == 0 || entry.mac == macs.at(a))
                continue;
            // Heard nodes that do not take part have no index and are passed over.
            const int b = endOf.value(entry.mac, -1);
            if (b < 0)
                continue;
            // If anchor 0 hears anchor 1 with LQI 90, a report with 90 and 0 is stored under (0,
            // 1). When anchor 1 then lists anchor 0 with 70, the lookup of (0, 1) finds it and
            // sets lqi2 to 70 instead of adding a second link.
            const auto reverse = reported.constFind(pairKey(b, a));
            if (reverse != reported.cend()) {
                LinkReport &link = reports[*reverse];
                link.lqi2 = entry.lqi;
                link.ts2 = entry.ts;
                continue;
            }
            reported.insert(pairKey(a, b), int(reports.size()));
            reports.push_back(LinkReport{ends[a], ends[b], entry.lqi, 0, entry.ts, 0});
        }
    }

    m_links.reserve(m_links.size() + int(reports.size()));
    for (const LinkReport &report : reports) {
        auto *item = new GraphicsCommunicateItem(report.first, report.second);
        // Both directions are filled in before the item joins the scene, so it is never shown half
        // set.
        item->lqi1 = report.lqi1;
        item->ts1 = report.ts1;
        item->lqi2 = report.lqi2;
        item->ts2 = report.ts2;
        scene->addItem(item);
        m_links.append(item);
    }
    // The lock was taken by hand, so a return added between tryLock() and here would have to
    // release it; otherwise later redraws would find it taken.
    m_lock.unlock();
}

void NeighborsHandler::removeLinks(QGraphicsScene *scene)
{
    // Newest first: the scene takes its last top-level items out at once, while taking out an
    // older one makes it search its list for every later removal. Links of other scenes stay.
    for (int i = m_links.size() - 1; i >= 0; --i) {
        if (m_links.at(i) && m_links.at(i)->scene() == scene)
            delete m_links.at(i).data();
    }
    // Removes the pointers that have gone null, both of the links just deleted and of those that
    // went with another scene.
    m_links.erase(std::remove_if(m_links.begin(), m_links.end(),
                                 [](const QPointer<GraphicsCommunicateItem> &link) { return link.isNull(); }),
                  m_links.end());
}

// Holds redraws back while many changes are made. Ending the block draws the remembered scene
// once, however many requests came in between.
void NeighborsHandler::blockScene(bool block)
{
    m_blocked = block;
    if (block || !m_pendingScene)
        return;
    QGraphicsScene *scene = m_pendingScene;
    // Cleared before drawing, so that the same request is not drawn again after the next block.
    m_pendingScene = nullptr;
    updateScene(scene);
}
