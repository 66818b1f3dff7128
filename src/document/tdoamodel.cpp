/*
 * Owns the TDOA schedules and their settings, and keeps the schedule view in step with them. Edits
 * made here or signalled by the view pass through notifyScheduleEvent or notifyScheduleItemEvent,
 * which drop the anchor index, emit the event, mark the project file as changed and emit
 * EntityChanged. A removed schedule is first only flagged and stays in the list until
 * deleteSchedule destroys it. The selected schedule is the one the view is refreshed with and the
 * one that takes new connectors. A change of settings or TDOA version converts the schedules held.
 */
#include "document/tdoamodel.h"

#include "common/log.h"
#include "common/utils.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/nodesmodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "document/uniquename.h"

#include <QCoreApplication>
#include <QMetaType>

namespace {

const QString kTypeName = QStringLiteral("TDOA schedule");
const QString kName = QStringLiteral("name");
const QString kDefault = QStringLiteral("default");
const QString kSrcUid = QStringLiteral("src_uid");
const QString kDstUid = QStringLiteral("dst_uid");

// The counters of findNewName and findNewBackupName stop here.
const int kLastNameCounter = 999;

// Select and Refresh are not edits: they must neither mark the project file as changed nor discard
// the anchor index.
bool isEdit(eNotify code)
{
    return code == Insert || code == Remove || code == Update;
}

} // namespace

TDOAModel::TDOAModel(QObject *parent, NodesModel *nodesModel)
    : IModel(parent)
    , m_view(this, nodesModel)
    , m_nodesModel(nodesModel)
{
    // Transfer jobs call the model from worker threads; its signals then reach the GUI queued.
    qRegisterMetaType<eNotify>("eNotify");
    // A queued connection copies its arguments through the meta-type system, so pointer types need
    // registering under the names used in the signals.
    qRegisterMetaType<TDOASchedule *>("TDOASchedule*");
    qRegisterMetaType<TDOAScheduleItem *>("TDOAScheduleItem*");
    // Item events raised by the view come back through the model, so they get the same bookkeeping
    // as edits made here.
    connect(&m_view, &TDOAScheduleView::NotifyScheduleItemEvent, this, &TDOAModel::onNotifyScheduleItemEvent);
}

TDOAModel::~TDOAModel()
{
    // The view points to items of the schedules; let it go of them before they die.
    m_view.blockSignals(true);
    m_view.clear();
    m_selectedSchedule = nullptr;
    qDeleteAll(m_schedules);
    m_schedules.clear();
}

void TDOAModel::notifyScheduleEvent(eNotify code, TDOASchedule *schedule)
{
    // Dropped before the signal goes out, so a listener that calls reindex works with an index
    // built from the edited schedules.
    if (isEdit(code))
        dropAnchorReferences();
    emit NotifyScheduleEvent(code, schedule);
    if (isEdit(code)) {
        m_fileChanges = true;
        emit EntityChanged(kTypeName);
    }
}

void TDOAModel::notifyScheduleItemEvent(eNotify code, TDOAScheduleItem *item)
{
    if (isEdit(code))
        dropAnchorReferences();
    emit NotifyScheduleItemEvent(code, item);
    if (isEdit(code)) {
        m_fileChanges = true;
        // A connector edit also counts as a change of its schedule, so the owner is flagged and
        // hasSyncChanges can see it. Items without a parent skip this.
        if (item && item->parent())
            item->parent()->setUpdateFlag(true);
        emit EntityChanged(kTypeName);
    }
}

void TDOAModel::onNotifyScheduleItemEvent(eNotify code, TDOAScheduleItem *item)
{
    notifyScheduleItemEvent(code, item);
}

void TDOAModel::refresh(QObject *sender)
{
    Q_UNUSED(sender)
    emit NotifyScheduleEvent(Refresh, nullptr);
    // Emitted directly rather than through the notify methods, since a refresh changes no data.
    // The null pointer means no particular item is concerned.
    emit NotifyScheduleItemEvent(Refresh, nullptr);
}

void TDOAModel::emitTDOAchanged()
{
    emit EntityChanged(kTypeName);
}

void TDOAModel::setSchedules(const QList<TDOASchedule *> &schedules)
{
    dropAnchorReferences();
    // A model that already holds schedules lets go of those the new list does not keep.
    const QList<TDOASchedule *> previous = m_schedules;
    // The new list is in place before anything is destroyed. With A and B held and B and C passed
    // in, A is deleted, B survives untouched and C is added. The model owns the schedules it is
    // given and deletes them in the end.
    m_schedules = schedules;
    for (TDOASchedule *schedule : previous) {
        if (m_schedules.contains(schedule))
            continue;
        // The selection is cleared before the delete so that it cannot dangle; no Select event is
        // sent here.
        if (schedule == m_selectedSchedule)
            m_selectedSchedule = nullptr;
        m_view.forgetSchedule(schedule);
        delete schedule;
    }
    // Without settings there is no version to convert to yet. setSettings converts in its turn, so
    // the schedules get converted whichever of the two is loaded last.
    if (!m_settings.isEmpty())
        convertSchedules();
}

QList<TDOASchedule *> TDOAModel::getShowSchedules() const
{
    QList<TDOASchedule *> shown;
    for (TDOASchedule *schedule : m_schedules) {
        // Schedules flagged deleted are still in m_schedules, so lists meant for display have to
        // filter them out. The find methods below do not filter.
        if (!schedule->isDeleted())
            shown.append(schedule);
    }
    return shown;
}

TDOASchedule *TDOAModel::findScheduleByUID(const QString &uid) const
{
    for (TDOASchedule *schedule : m_schedules) {
        if (schedule->getUID() == uid)
            return schedule;
    }
    return nullptr;
}

TDOASchedule *TDOAModel::findSchedule(const QString &name) const
{
    for (TDOASchedule *schedule : m_schedules) {
        if (schedule->getName() == name)
            return schedule;
    }
    return nullptr;
}

QStringList TDOAModel::getSchedulesList() const
{
    QStringList names;
    for (const TDOASchedule *schedule : m_schedules)
        names.append(schedule->getName());
    return names;
}

QString TDOAModel::getDefaultSchedule() const
{
    for (const TDOASchedule *schedule : m_schedules) {
        if (schedule->getBool(kDefault, false))
            return schedule->getName();
    }
    return QString();
}

void TDOAModel::selectSchedule(TDOASchedule *schedule)
{
    m_selectedSchedule = schedule;
    // The event goes out before the view is refreshed, with m_selectedSchedule already set. Only
    // the Planned and Compare modes are refreshed on a change of selection.
    emit NotifyScheduleEvent(Select, schedule);
    const int mode = m_view.getMode();
    if (mode == TDOAScheduleView::Planned || mode == TDOAScheduleView::Compare)
        m_view.refresh(schedule);
}

void TDOAModel::makeNameUnique(TDOASchedule *schedule)
{
    const QString name = findUniqueName(m_schedules, schedule, kName, schedule->getName(), true);
    // An empty result leaves the schedule's name as it is.
    if (!name.isEmpty())
        schedule->setName(name);
}

void TDOAModel::insertSchedule(TDOASchedule *schedule)
{
    if (!schedule)
        return;
    schedule->setInsertFlag(true);
    // Conversion and renaming come before the append and the event, so listeners receive the
    // schedule in its final form.
    schedule->convertSchedule(getTDOAVersion());
    makeNameUnique(schedule);
    m_schedules.append(schedule);
    notifyScheduleEvent(Insert, schedule);
}

void TDOAModel::updateSchedule(TDOASchedule *schedule)
{
    if (!schedule)
        return;
    schedule->setUpdateFlag(true);
    makeNameUnique(schedule);
    notifyScheduleEvent(Update, schedule);
}

void TDOAModel::removeSchedule(TDOASchedule *schedule)
{
    if (!schedule)
        return;
    // The selection is released first, so listeners of the Remove event no longer find this
    // schedule selected.
    if (schedule == m_selectedSchedule) {
        m_selectedSchedule = nullptr;
        emit NotifyScheduleEvent(Select, nullptr);
        const int mode = m_view.getMode();
        if (mode == TDOAScheduleView::Planned || mode == TDOAScheduleView::Compare)
            m_view.refresh(nullptr);
    }
    // The object stays alive and in the list, so the pending deletion can still be seen in its
    // flags; deleteSchedule frees it.
    schedule->setDeleteFlag(true);
    notifyScheduleEvent(Remove, schedule);
}

void TDOAModel::deleteSchedule(TDOASchedule *schedule)
{
    // The count returned by removeAll doubles as an ownership test: a schedule that is not in this
    // model is left alone and not deleted.
    if (!schedule || !m_schedules.removeAll(schedule))
        return;
    // Nothing may keep pointing into the destroyed schedule.
    m_view.forgetSchedule(schedule);
    if (schedule == m_selectedSchedule) {
        m_selectedSchedule = nullptr;
        emit NotifyScheduleEvent(Select, nullptr);
    }
    delete schedule;
}

TDOASchedule *TDOAModel::cloneSchedule(TDOASchedule *schedule) const
{
    if (!schedule)
        return nullptr;
    // The copy is not added to the model; the caller holds it until it is passed to
    // insertSchedule. It gets its own uid and a free name, and gives up the default flag so that
    // there are not two defaults.
    auto *copy = new TDOASchedule(*schedule);
    copy->insert(QStringLiteral("uid"), createNewUID());
    copy->setName(findNewName(schedule->getName()));
    copy->insert(kDefault, false);
    return copy;
}

bool TDOAModel::nameTaken(const QString &name, const TDOASchedule *exclude) const
{
    for (const TDOASchedule *schedule : m_schedules) {
        if (schedule != exclude && schedule->getName() == name)
            return true;
    }
    return false;
}

QString TDOAModel::findNewName(const QString &name, const TDOASchedule *exclude) const
{
    if (!nameTaken(name, exclude))
        return name;
    // With "Plan" taken the first try is "Plan (2)". Candidates up to 998 are checked; 999 is
    // returned without a check so that the search ends.
    for (int counter = 2; counter < kLastNameCounter; ++counter) {
        const QString candidate = QStringLiteral("%1 (%2)").arg(name, QString::number(counter));
        if (!nameTaken(candidate, exclude))
            return candidate;
    }
    return QStringLiteral("%1 (%2)").arg(name, QString::number(kLastNameCounter));
}

QString TDOAModel::findNewBackupName(const QString &name, const TDOASchedule *exclude) const
{
    if (!nameTaken(name, exclude))
        return name;
    const QString backup = tr("backup");
    auto candidateFor = [&](int counter) {
        return QStringLiteral("%1 (%2 #%3)").arg(name, backup, QString::number(counter));
    };
    // Backups count from 1, so a taken "Plan" becomes "Plan (backup #1)", with the word
    // translated.
    for (int counter = 1; counter < kLastNameCounter; ++counter) {
        const QString candidate = candidateFor(counter);
        if (!nameTaken(candidate, exclude))
            return candidate;
    }
    return candidateFor(kLastNameCounter);
}

void TDOAModel::setScheduleAsDefault(TDOASchedule *schedule, bool notify)
{
    // Iterates over a copy because a listener of the Update event may change m_schedules during
    // the loop.
    const QList<TDOASchedule *> schedules = m_schedules;
    for (TDOASchedule *each : schedules) {
        const bool isDefault = each->getBool(kDefault, false);
        const bool wanted = each == schedule;
        // Only schedules whose flag really changes are touched. Moving the default from A to B
        // updates these two and leaves the others without an event.
        if (isDefault == wanted)
            continue;
        each->insert(kDefault, wanted);
        if (notify)
            notifyScheduleEvent(Update, each);
    }
    // The settings follow after the loop, so listeners of the Update events still read the
    // previous active uid. A null schedule clears the flags and the active uid.
    if (schedule)
        m_settings.setActiveScheduleUID(schedule->getUID());
    else
        m_settings.delActiveScheduleUID();
    emit EntityChanged(kTypeName);
}

bool TDOAModel::hasSyncChanges() const
{
    for (const TDOASchedule *schedule : m_schedules) {
        if (schedule->getChangedFlags() != 0)
            return true;
    }
    return false;
}

void TDOAModel::clearChangedFlags()
{
    for (TDOASchedule *schedule : qAsConst(m_schedules)) {
        // Deleted schedules keep their flags, otherwise a removal still to be carried out would be
        // forgotten.
        if (!schedule->isDeleted())
            schedule->clearChangedFlags();
    }
}

void TDOAModel::reindex(Anchor *anchor, const QString &oldUid)
{
    if (!anchor)
        return;
    // The anchor must already carry its new uid; the old one is known only from the argument.
    const QString uid = anchor->getUID();
    if (uid == oldUid)
        return;
    // A commit re-keys every anchor it inserts: through the index this costs the connectors
    // of that anchor, not every connector of the project. Each listed item is checked, so an
    // entry that went stale is passed over.
    anchorReferences();
    // Taking the entry removes the old uid from the index. If A of connector A to B becomes C, the
    // item moves from A's list to C's and stays in B's.
    const QList<TDOAScheduleItem *> items = m_anchorReferences.take(oldUid);
    for (TDOAScheduleItem *item : items) {
        bool moved = false;
        if (item->getString(kSrcUid) == oldUid) {
            item->insert(kSrcUid, uid);
            moved = true;
        }
        if (item->getString(kDstUid) == oldUid) {
            item->insert(kDstUid, uid);
            moved = true;
        }
        // Keeps the index usable for the next anchor without a rebuild. The stamp covers pointers
        // only, so rewriting these uids does not invalidate it.
        if (moved)
            m_anchorReferences[uid].append(item);
    }
}

quint64 TDOAModel::itemsStamp() const
{
    // Which items the schedules hold, in which order: a walk over pointers only.
    quint64 stamp = 1469598103934665603ULL;
    const auto mix = [&stamp](quint64 value) {
        // Multiplying after each XOR makes the result depend on the order as well as on the set of
        // items; unsigned overflow simply wraps. A change of uid inside an item does not show in
        // the stamp, which is why edits drop the index explicitly.
        stamp ^= value;
        stamp *= 1099511628211ULL;
    };
    for (const TDOASchedule *schedule : m_schedules) {
        mix(quintptr(schedule));
        mix(quint64(schedule->getItems().size()));
        for (const TDOAScheduleItem *item : schedule->getItems())
            mix(quintptr(item));
    }
    return stamp;
}

const QHash<QString, QList<TDOAScheduleItem *>> &TDOAModel::anchorReferences()
{
    const quint64 stamp = itemsStamp();
    // Reused only if nothing dropped the index and the schedules still hold the same items in the
    // same order.
    if (m_anchorReferencesBuilt && stamp == m_anchorReferencesStamp)
        return m_anchorReferences;
    m_anchorReferences.clear();
    for (TDOASchedule *schedule : qAsConst(m_schedules)) {
        for (TDOAScheduleItem *item : schedule->getItems()) {
            const QString src = item->getString(kSrcUid);
            const QString dst = item->getString(kDstUid);
            m_anchorReferences[src].append(item);
            // A connector whose two ends name the same anchor is listed once, so reindex handles
            // it once and moves both ends together.
            if (dst != src)
                m_anchorReferences[dst].append(item);
        }
    }
    m_anchorReferencesStamp = stamp;
    m_anchorReferencesBuilt = true;
    return m_anchorReferences;
}

void TDOAModel::reindex(TDOASchedule *schedule, const QString &oldUid)
{
    // Keeps the active schedule in the settings valid after a new uid; the schedule must already
    // carry it.
    if (schedule && m_settings.getActiveScheduleUID() == oldUid)
        m_settings.setActiveScheduleUID(schedule->getUID());
}

void TDOAModel::insertScheduleItem(TDOAScheduleItem *item)
{
    if (!item)
        return;
    // The dimension is settled first because the search for a new slot depends on it.
    item->fixDimension();
    if (TDOASchedule *schedule = m_selectedSchedule) {
        // A connector that brings a slot keeps it and has only its section adjusted; one without
        // gets a new slot from the schedule. With no schedule selected, the item goes to the view
        // without either step.
        if (item->hasSlot())
            item->fixSection(schedule->getTDOAVersion());
        else
            item->setSlot(schedule->getNewSlot(m_view.getVersion(), item->getDimension()));
        schedule->appendItem(item);
    }
    if (item->parent())
        item->parent()->setUpdateFlag(true);
    // The view comes last, when dimension and slot are settled.
    m_view.insertItem(item);
}

void TDOAModel::insertScheduleItem(TDOAScheduleItem *item, TDOASchedule *schedule)
{
    if (!item || !schedule)
        return;
    // The selected schedule is on view, so its items take the route through the view. Other
    // schedules are changed directly and reported as one schedule update, not as an item event.
    if (schedule == m_selectedSchedule) {
        insertScheduleItem(item);
        return;
    }
    item->fixDimension();
    if (item->hasSlot())
        item->fixSection(schedule->getTDOAVersion());
    else
        item->setSlot(schedule->getNewSlot(schedule->getTDOAVersion(), item->getDimension()));
    schedule->appendItem(item);
    schedule->setUpdateFlag(true);
    notifyScheduleEvent(Update, schedule);
}

void TDOAModel::updateScheduleItem(TDOAScheduleItem *item)
{
    if (!item || !m_selectedSchedule)
        return;
    if (item->parent())
        item->parent()->setUpdateFlag(true);
    item->fixDimension();
    item->fixSection(m_selectedSchedule->getTDOAVersion());
    // Also drops the anchor index, which is needed because the edit may have changed the
    // connector's ends.
    notifyScheduleItemEvent(Update, item);
}

void TDOAModel::removeScheduleItem(TDOAScheduleItem *item)
{
    if (!item)
        return;
    if (auto *schedule = dynamic_cast<TDOASchedule *>(item->parent())) {
        // The current item is released before the removal so that the schedule does not keep
        // pointing to a connector it no longer holds.
        if (schedule->getCurrentItem() == item)
            schedule->setCurrentItem(nullptr);
        schedule->removeItem(item);
        schedule->setUpdateFlag(true);
    }
    m_view.removeItem(item);
}

QList<TDOAScheduleItem *> TDOAModel::getSelectedScheduleItems() const
{
    return m_view.getSelectedItems();
}

void TDOAModel::selectScheduleItems(const QList<TDOAScheduleItem *> &items)
{
    m_view.selectItems(items);
}

void TDOAModel::selectScheduleItem(TDOAScheduleItem *item)
{
    // A null item selects nothing, which clears the selection.
    m_view.selectItems(item ? QList<TDOAScheduleItem *>{item} : QList<TDOAScheduleItem *>{});
}

int TDOAModel::getTDOAVersion() const
{
    return m_settings.getTDOAVersion();
}

void TDOAModel::setTDOAVersion(int version)
{
    if (version == getTDOAVersion())
        return;
    // Stored first, because convertSchedules reads the version back from the settings.
    m_settings.insert(QStringLiteral("tdoa_version"), version);
    convertSchedules();
}

void TDOAModel::convertSchedules()
{
    dropAnchorReferences();
    const int version = getTDOAVersion();
    m_view.setVersion(version);
    for (TDOASchedule *schedule : qAsConst(m_schedules))
        schedule->convertSchedule(version);
    emit EntityChanged(kTypeName);
}

int TDOAModel::getLSBVersion() const
{
    return m_settings.getLSBVersion();
}

void TDOAModel::setLSBVersion(int version)
{
    // Stores the number only; changeLsbVersion also carries the anchors' data over and emits
    // EntityChanged.
    m_settings.insert(QStringLiteral("lsb_version"), version);
}

TDOASettings &TDOAModel::changeLsbVersion(const QList<Anchor *> &anchors, int version)
{
    if (version == getLSBVersion())
        return m_settings;
    // The order matters: the first call runs while the old version is still set, the second once
    // the new one is in place.
    m_settings.anchorsFromDevices(anchors);
    m_settings.insert(QStringLiteral("lsb_version"), version);
    m_settings.anchorsToDevices(anchors);
    emit EntityChanged(kTypeName);
    return m_settings;
}

void TDOAModel::setSettings(const TDOASettings &settings, bool notify)
{
    // Read before the assignment overwrites it, so that the default flags are touched only when
    // the active schedule differs. An active uid that matches no schedule held here clears the
    // default flags.
    const QString previousActive = m_settings.getActiveScheduleUID();
    m_settings.IProperties::operator=(settings);
    const QString active = m_settings.getActiveScheduleUID();
    if (active != previousActive)
        setScheduleAsDefault(findScheduleByUID(active), notify);
    convertSchedules();
    emit EntityChanged(kTypeName);
}

QList<Anchor *> TDOAModel::allAnchors() const
{
    return m_nodesModel ? m_nodesModel->getAnchors() : QList<Anchor *>();
}

void TDOAModel::dropAnchor(const Anchor *anchor)
{
    if (!anchor)
        return;
    const DataNode *node = anchor->getChildNode();
    // EntityChanged is sent only if the settings report that they dropped something.
    if (m_settings.dropAnchor(anchor->getUID(), node ? node->getMac() : QString()))
        emit EntityChanged(kTypeName);
}

QStringList TDOAModel::validate()
{
    const QList<Anchor *> anchors = allAnchors();
    // Version 1 has its own check of auto-start devices; the other versions check masters, then
    // distributors, then cross links, and the messages keep that order. getMasterMacs splits the
    // same way.
    if (getLSBVersion() == 1)
        return m_settings.checkAutoStartDevices(anchors);
    QStringList messages = m_settings.checkMasters(anchors);
    messages += m_settings.checkDistributors(anchors);
    messages += m_settings.fixCrossLinks(anchors);
    return messages;
}

QSet<QString> TDOAModel::getMasterMacs() const
{
    if (getLSBVersion() == 1)
        return m_settings.getAutoStartDeviceMacs();
    return m_settings.getMasterMacs(allAnchors());
}

void TDOAModel::sendErrorMessage(const QString &text)
{
    Log::log(LogError, text, QStringLiteral("sendErrorMessage"), __LINE__, false);
}

void TDOAModel::sendErrorWarning(const QString &text)
{
    Log::log(LogWarning, text, QStringLiteral("sendErrorWarning"), __LINE__, false);
}

void TDOAModel::setViewMode(int mode)
{
    // The mode is set first so that the refresh already runs under it. Unlike selectSchedule, this
    // refreshes in any mode.
    m_view.setMode(mode);
    m_view.refresh(m_selectedSchedule);
}

void TDOAModel::refreshView()
{
    m_view.refresh(m_selectedSchedule);
}
