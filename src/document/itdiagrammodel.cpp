/*
 * Owns the devices and cables of a diagram in a table keyed by uid, and works out their names,
 * selection, cable lengths and connection errors. Changes arrive through insert, update, delete
 * and reindex calls or through anchor events, adjust the table and its indexes, and go out as
 * NotifyITDiagramEvent. Two indexes, by referenced uid and by area, are built on first use and
 * point at the same items, so code that changes an item's positions or area has to refresh them
 * before the next lookup. Content changes also take a new revision number, which shows when a kept
 * cable length is stale.
 */
#include "document/itdiagrammodel.h"

#include "common/log.h"
#include "common/utils.h"
#include "document/anchor.h"
#include "document/nodesmodel.h"
#include "document/plangeometry.h"
#include "document/sublocation.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace {
// The reference keys are read from the maps in an item's positions, the loc_ keys from anchors.
// Plain positions keep their coordinates under x, y and z instead, as moveContent shows.
const QString kUid = QStringLiteral("uid");
const QString kRefType = QStringLiteral("reference_type");
const QString kRefUid = QStringLiteral("reference_uid");
const QString kLocX = QStringLiteral("loc_x");
const QString kLocY = QStringLiteral("loc_y");
const QString kLocZ = QStringLiteral("loc_z");

// The type comes first because applyRules tells the kind of end point by the start of the key.
QString endpointKey(const QString &type, const QString &uid)
{
    return type + uid;
}

// Cables joining one end point, by the type of their other end.
using EndpointCables = QHash<QString, QList<ITDiagramItem *>>;

// The uids an item's positions refer to, each once.
QStringList referencedUids(const ITDiagramItem *item)
{
    // A cable with both ends on one uid yields that uid once, so the index lists the cable once
    // there and the area check does not count it twice by accident.
    QStringList uids;
    for (const QVariant &entry : item->getPositions()) {
        const QString uid = entry.toMap().value(kRefUid).toString();
        if (!uid.isEmpty() && !uids.contains(uid))
            uids.append(uid);
    }
    return uids;
}
}

// One counter serves all models, so two models never hold the same revision number and a length
// kept under one model's revision cannot pass as current in another.
std::atomic<quint64> ITDiagramModel::m_revisions{0};

// Without a nodes model no anchor events arrive, and anchor ends have neither a name nor a
// position.
ITDiagramModel::ITDiagramModel(QObject *parent, NodesModel *nodes)
    : IModel(parent)
    , m_nodes(nodes)
{
    if (nodes)
        connect(nodes, &NodesModel::NotifyAnchorEvent, this, &ITDiagramModel::onNotifyAnchorEvent);
}

// The model owns its items. The indexes and the selection hold plain pointers to them, so they are
// emptied before the items are destroyed.
ITDiagramModel::~ITDiagramModel()
{
    dropReferences();
    dropAreas();
    m_selection.clear();
    qDeleteAll(m_items);
    m_items.clear();
    m_order.clear();
}

// Handlers run before the recount, so items they swap in through setItems, which does not count
// errors itself, are covered by it.
void ITDiagramModel::refresh(QObject *sender)
{
    advanceRevision();
    emit NotifyITDiagramEvent(sender, eNotify::Refresh, nullptr);
    validateCables();
}

bool ITDiagramModel::hasFileChanges() const
{
    return m_fileChanges;
}

// Clears only the model's own mark. The change flags of the items stay, so hasSyncChanges can
// still be true after the file changes are cleared.
void ITDiagramModel::clearFileChanges()
{
    m_fileChanges = false;
}

bool ITDiagramModel::hasSyncChanges() const
{
    for (const ITDiagramItem *item : m_items) {
        if (item->getChangedFlags() != 0)
            return true;
    }
    return false;
}

// Takes ownership of the given items and destroys those of the former table that are not in the
// new one. An item present in both survives, with its place in the selection. Nothing is announced
// and no errors are counted here; refresh does both.
void ITDiagramModel::setItems(const QHash<QString, ITDiagramItem *> &items)
{
    advanceRevision();
    const QList<ITDiagramItem *> previous = m_items.values();
    dropReferences();
    dropAreas();
    m_items = items;
    m_order.clear();
    m_order.reserve(m_items.size());
    for (ITDiagramItem *item : qAsConst(m_items))
        m_order.append(item);
    // Sorting by address makes the order independent of the hash layout. std::less is used because
    // it guarantees a total order for unrelated pointers, which a plain < does not. Items inserted
    // later go to the end, unsorted.
    std::sort(m_order.begin(), m_order.end(), std::less<ITDiagramItem *>());
    // deleteItem needs this set to recognise a second deletion after the flags were cleared, so
    // items that arrive already flagged have to be entered as well.
    m_flaggedDeleted.clear();
    for (ITDiagramItem *item : qAsConst(m_items)) {
        if (item->isDeleted())
            m_flaggedDeleted.insert(item);
    }
    // This has to follow the swap of the table, because owns() asks whether the new table holds
    // the old item. The pointer leaves the selection before the item is destroyed.
    for (ITDiagramItem *old : previous) {
        if (owns(old))
            continue;
        m_selection.removeAll(old);
        delete old;
    }
}

// The returned hash is a copy, but the items in it still belong to the model. Items flagged
// deleted are included, as they are in getItemsInOrder.
QHash<QString, ITDiagramItem *> ITDiagramModel::getAllItems() const
{
    return m_items;
}

QVector<ITDiagramItem *> ITDiagramModel::getItemsInOrder() const
{
    return m_order;
}

ITDiagramItem *ITDiagramModel::findItemByUID(const QString &uid) const
{
    return m_items.value(uid, nullptr);
}

// Leaves out items flagged deleted and puts the devices before the cables, each group in the order
// of the area index. The list is the caller's own, so it stays intact when the index changes.
QList<ITDiagramItem *> ITDiagramModel::getItemsByAreaUID(const QString &areaUid) const
{
    QList<ITDiagramItem *> devices;
    QList<ITDiagramItem *> cables;
    for (ITDiagramItem *item : areaItems(areaUid)) {
        if (item->isDeleted())
            continue;
        if (item->isCable())
            cables.append(item);
        else
            devices.append(item);
    }
    return devices + cables;
}

// Tries the item's current uid first and searches the whole table only when that fails, which
// happens while an item has a new uid but is still stored under its old one. Returns a null string
// for an item that is not in the table.
QString ITDiagramModel::keyOf(const ITDiagramItem *item) const
{
    const QString uid = item->getUID();
    if (m_items.value(uid, nullptr) == item)
        return uid;
    return m_items.key(const_cast<ITDiagramItem *>(item));
}

bool ITDiagramModel::owns(const ITDiagramItem *item) const
{
    if (!item)
        return false;
    if (m_items.value(item->getUID(), nullptr) == item)
        return true;
    // An item whose uid changed without a reindex is still stored under its old key; the
    // area index holds every item of the table once.
    areaItems(QString());
    return m_areaOf.contains(item);
}

// Takes ownership of the item. A null item, or one the table already holds, changes nothing but
// the revision.
void ITDiagramModel::insertItem(QObject *sender, ITDiagramItem *item, bool notify)
{
    advanceRevision();
    if (!item || owns(item))
        return;

    m_fileChanges = true;
    item->setInsertFlag(true);
    // A uid that another item holds would replace that item in the table and lose it.
    while (item->getUID().isEmpty() || m_items.contains(item->getUID()))
        item->setUID(createNewUID());
    // The table entry comes before the index calls. Those do nothing while an index is unbuilt,
    // and the first lookup then picks the item up from the table or from m_order.
    m_items.insert(item->getUID(), item);
    m_order.append(item);
    indexReferences(item);
    indexArea(item);
    if (notify)
        notifyITDiagramEvent(sender, eNotify::Insert, item);
}

// Call this after the item was changed: the indexes are brought in line with its present positions
// and area. The refresh calls ignore an item that is not in the table.
void ITDiagramModel::updateItem(QObject *sender, ITDiagramItem *item, bool notify)
{
    advanceRevision();
    if (!item)
        return;
    m_fileChanges = true;
    item->setUpdateFlag(true);
    refreshReferences(item);
    refreshArea(item);
    if (notify)
        notifyITDiagramEvent(sender, eNotify::Update, item);
}

// Collects the living cables that end on the uid. It returns table keys instead of pointers,
// because deleting one cable can run handlers that destroy another, and a key can be looked up
// again without touching freed memory.
QStringList ITDiagramModel::cablesToDeleteWith(const QString &uid) const
{
    QStringList keys;
    if (uid.isEmpty())
        return keys;
    // Only ends that name a device or an anchor count, so a cable that ends on another cable is
    // not deleted along with it.
    auto follows = [&uid](const ITDiagram::LinkPoint &point) {
        return point.uid == uid
            && (ITDiagramItem::IsDeviceType(point.type) || point.type == ITDiagramItem::WinAnchor);
    };
    for (ITDiagramItem *item : referringItems(uid)) {
        if (!item->isCable() || item->isDeleted() || m_deleting.contains(item))
            continue;
        if (follows(item->getLinkPoint1()) || follows(item->getLinkPoint2()))
            keys.append(keyOf(item));
    }
    return keys;
}

void ITDiagramModel::deleteCables(QObject *sender, const QStringList &keys, bool notify)
{
    for (const QString &key : keys) {
        // An earlier cable's deletion may have flagged, or destroyed, this one already.
        ITDiagramItem *cable = m_items.value(key, nullptr);
        if (!cable || cable->isDeleted() || m_deleting.contains(cable))
            continue;
        deleteItem(sender, cable, notify);
    }
}

// Deletes in one of two ways: an item that was never sent, or whose deletion is confirmed, is
// destroyed, while any other is only flagged and stays in the table. Its cables go first, so
// listeners hear of them before the item itself. After the call the pointer may be dangling.
void ITDiagramModel::deleteItem(QObject *sender, ITDiagramItem *item, bool notify)
{
    advanceRevision();
    // An item flagged deleted already (a cable that went with its device) stays as it is
    // and is announced once.
    if (!item || item->isDeleted() || m_deleting.contains(item) || !owns(item))
        return;

    // The commit clears the flags of an item the server has deleted and then deletes it
    // here once more: that deletion takes it out of the table.
    const bool confirmed = !item->isInserted() && !item->isDeleted() && m_flaggedDeleted.contains(item);

    // From here until the end the item counts as being deleted, so a handler that asks for its
    // deletion again, or a cable lookup that meets it, passes it over.
    m_deleting.insert(item);

    // The selection lets go of the item first, so the Select notice already carries the next
    // current item, or null when none is left.
    if (m_selection.contains(item)) {
        m_selection.removeAll(item);
        emit NotifyITDiagramEvent(sender, eNotify::Select, getCurrentItem());
    }

    deleteCables(sender, cablesToDeleteWith(item->getUID()), notify);

    if (notify)
        notifyITDiagramEvent(sender, eNotify::Remove, item);

    // An item whose insert went unanswered may be on the server: it stays, flagged deleted,
    // for the next save to look for and delete there.
    if ((item->isInserted() && !item->isSent()) || confirmed) {
        // Both indexes are left while the item still exists. keyOf is needed for the table because
        // the item may be stored under an older uid, and it reads the item, so the delete comes
        // last.
        unindexReferences(item);
        unindexArea(item);
        m_items.remove(keyOf(item));
        m_order.removeOne(item);
        m_flaggedDeleted.remove(item);
        m_deleting.remove(item);
        delete item;
    } else {
        m_fileChanges = true;
        item->setDeleteFlag(true);
        m_flaggedDeleted.insert(item);
        m_deleting.remove(item);
    }

    // The run during the removal notice still saw the item; count again without it.
    if (m_deleting.isEmpty())
        validateCables();
}

void ITDiagramModel::cancelProcess()
{
    // The uids are gathered first because deleteItem removes entries from the table being walked.
    // Each is looked up again afterwards, since an earlier deletion may have taken a cable with
    // it.
    QStringList uids;
    for (const ITDiagramItem *item : qAsConst(m_items)) {
        if (item->getInProcessFlag())
            uids.append(item->getUID());
    }
    for (const QString &uid : qAsConst(uids)) {
        if (ITDiagramItem *item = findItemByUID(uid))
            deleteItem(this, item, true);
    }
}

// The indexes are refreshed before the signal, so handlers that look up cables or areas get
// current answers. After the signal come the follow-up steps: a recount of the errors for a new
// cable, a removal or a refresh, and notices for the joined cables on an update.
void ITDiagramModel::notifyITDiagramEvent(QObject *sender, eNotify code, ITDiagramItem *item)
{
    advanceRevision();
    if (item && (code == eNotify::Insert || code == eNotify::Update)) {
        refreshReferences(item);
        refreshArea(item);
    }
    emit NotifyITDiagramEvent(sender, code, item);
    switch (code) {
    case eNotify::Insert:
        if (item && item->isCable())
            validateCables();
        emit EntityChanged(ITDiagramItem::TypeName);
        break;
    case eNotify::Remove:
        validateCables();
        emit EntityChanged(ITDiagramItem::TypeName);
        break;
    case eNotify::Update:
        if (item)
            notifyDependetCables(sender, eNotify::Update, item->getUID());
        emit EntityChanged(ITDiagramItem::TypeName);
        break;
    case eNotify::Refresh:
        validateCables();
        break;
    default:
        break;
    }
}

void ITDiagramModel::notifyDependetCables(QObject *sender, eNotify code, const QString &uid)
{
    // The list is a copy, so handlers may change the index during the loop. The signal is emitted
    // directly and not through notifyITDiagramEvent, which would look for the cables of each cable
    // in turn and could go round without end when cables name each other.
    const QList<ITDiagramItem *> cables = getDependentCables(uid);
    for (ITDiagramItem *cable : cables)
        emit NotifyITDiagramEvent(sender, code, cable);
}

void ITDiagramModel::notifyDependetCables(QObject *sender, eNotify code, ITDiagramItem *item)
{
    if (code == eNotify::Update && item)
        notifyDependetCables(sender, code, item->getUID());
}

void ITDiagramModel::notifyDependetCables(QObject *sender, eNotify code, Anchor *anchor)
{
    if (code == eNotify::Update && anchor)
        notifyDependetCables(sender, code, anchor->value(kUid).toString());
}

// The index also finds items that mention the uid in some position other than a cable end, so the
// two link points are compared once more. Cables flagged deleted are included.
QList<ITDiagramItem *> ITDiagramModel::getDependentCables(const QString &uid) const
{
    QList<ITDiagramItem *> cables;
    if (uid.isEmpty())
        return cables;
    for (ITDiagramItem *item : referringItems(uid)) {
        if (item->isCable() && (item->getLinkPoint1().uid == uid || item->getLinkPoint2().uid == uid))
            cables.append(item);
    }
    return cables;
}

// Returns a reference into the index, or to a shared empty list. It holds only until the index
// changes, so callers that edit references or emit signals while looping take a copy first.
const QList<ITDiagramItem *> &ITDiagramModel::referringItems(const QString &uid) const
{
    static const QList<ITDiagramItem *> none;
    if (!m_referencesBuilt) {
        // Set before the loop because indexReferences does nothing while the index counts as
        // unbuilt.
        m_referencesBuilt = true;
        for (ITDiagramItem *item : m_items)
            indexReferences(item);
    }
    const auto it = m_referrers.constFind(uid);
    return it == m_referrers.constEnd() ? none : it.value();
}

void ITDiagramModel::indexReferences(ITDiagramItem *item) const
{
    if (!m_referencesBuilt || m_referencesOf.contains(item))
        return;
    const QStringList uids = referencedUids(item);
    for (const QString &uid : uids)
        m_referrers[uid].append(item);
    // Remembers the uids the item was filed under. Its positions may have changed by the time it
    // is taken out, and the old entries could not be found from them.
    m_referencesOf.insert(item, uids);
}

void ITDiagramModel::unindexReferences(ITDiagramItem *item) const
{
    if (!m_referencesBuilt)
        return;
    const QStringList uids = m_referencesOf.take(item);
    for (const QString &uid : uids) {
        auto it = m_referrers.find(uid);
        if (it == m_referrers.end())
            continue;
        it.value().removeOne(item);
        // Empty lists are removed so that uids no longer in use do not pile up in the index.
        if (it.value().isEmpty())
            m_referrers.erase(it);
    }
}

void ITDiagramModel::refreshReferences(ITDiagramItem *item) const
{
    // Only items of the table are indexed; they all are once the index exists.
    if (!m_referencesBuilt || !m_referencesOf.contains(item))
        return;
    // An update that leaves the references alone, such as a new name, ends here. The comparison
    // minds the order, so swapped ends cause a re-index that gives the same entries.
    if (m_referencesOf.value(item) == referencedUids(item))
        return;
    unindexReferences(item);
    indexReferences(item);
}

void ITDiagramModel::dropReferences() const
{
    m_referrers.clear();
    m_referencesOf.clear();
    m_referencesBuilt = false;
}

// Works like referringItems: built on first use, and the returned reference holds only until an
// item enters, leaves or changes its area. Building from m_order gives each area's list that same
// order.
const QVector<ITDiagramItem *> &ITDiagramModel::areaItems(const QString &areaUid) const
{
    static const QVector<ITDiagramItem *> none;
    if (!m_areasBuilt) {
        m_areasBuilt = true;
        m_areaOf.reserve(m_order.size());
        for (ITDiagramItem *item : m_order)
            indexArea(item);
    }
    const auto it = m_byArea.constFind(areaUid);
    return it == m_byArea.constEnd() ? none : it.value();
}

void ITDiagramModel::indexArea(ITDiagramItem *item) const
{
    if (!m_areasBuilt || m_areaOf.contains(item))
        return;
    const QString area = item->getAreaUID();
    m_byArea[area].append(item);
    // The area is stored beside the item because unindexArea has to find the old list after the
    // item's own area uid has changed.
    m_areaOf.insert(item, area);
}

void ITDiagramModel::unindexArea(ITDiagramItem *item) const
{
    if (!m_areasBuilt)
        return;
    const auto found = m_areaOf.find(item);
    if (found == m_areaOf.end())
        return;
    // The area's list is looked up before the entry is erased, since found.value() is no longer
    // valid afterwards.
    const auto it = m_byArea.find(found.value());
    m_areaOf.erase(found);
    if (it == m_byArea.end())
        return;
    it.value().removeOne(item);
    if (it.value().isEmpty())
        m_byArea.erase(it);
}

void ITDiagramModel::refreshArea(ITDiagramItem *item) const
{
    // Only items of the table are indexed; they all are once the index exists.
    if (!m_areasBuilt)
        return;
    const auto found = m_areaOf.constFind(item);
    if (found == m_areaOf.constEnd() || found.value() == item->getAreaUID())
        return;
    // The item leaves its old list and joins the end of the new one, so an item that moves back
    // does not regain its former place.
    unindexArea(item);
    indexArea(item);
}

void ITDiagramModel::dropAreas() const
{
    m_byArea.clear();
    m_areaOf.clear();
    m_areasBuilt = false;
}

// The first selected item is the current one. appendSelection puts its item at the front, so the
// item added last becomes current.
ITDiagramItem *ITDiagramModel::getCurrentItem() const
{
    return m_selection.isEmpty() ? nullptr : m_selection.first();
}

const QList<ITDiagramItem *> &ITDiagramModel::getSelectedItems() const
{
    return m_selection;
}

void ITDiagramModel::selectItem(QObject *sender, ITDiagramItem *item, bool notify)
{
    m_selection.clear();
    if (item)
        m_selection.append(item);
    if (notify)
        emit NotifyITDiagramEvent(sender, eNotify::Select, item);
}

void ITDiagramModel::setSelectedItems(QObject *sender, const QList<ITDiagramItem *> &items)
{
    m_selection = items;
    emit NotifyITDiagramEvent(sender, eNotify::Select, getCurrentItem());
}

void ITDiagramModel::appendSelection(QObject *sender, ITDiagramItem *item)
{
    // Removing the item before prepending it keeps it in the selection once and moves an already
    // selected item to the front.
    if (!item)
        return;
    m_selection.removeAll(item);
    m_selection.prepend(item);
    emit NotifyITDiagramEvent(sender, eNotify::Select, item);
}

void ITDiagramModel::removeSelection(QObject *sender, ITDiagramItem *item)
{
    if (!item || !m_selection.contains(item))
        return;
    m_selection.removeAll(item);
    emit NotifyITDiagramEvent(sender, eNotify::Select, getCurrentItem());
}

QString ITDiagramModel::getDefaultName(const QString &type) const
{
    QString prefix;
    if (type == ITDiagramItem::Switch)
        prefix = tr("Switch");
    else if (type == ITDiagramItem::Injector)
        prefix = tr("Injector");
    else if (type == ITDiagramItem::Splitter)
        prefix = tr("Splitter");
    else
        return QString();

    // Takes the highest number in use and adds one, without filling gaps: with "Switch 2", "switch
    // 7" and "Switch A" present the result is "Switch 8". A name without a valid number after the
    // prefix is passed over, and with none at all the number is 1. Items flagged deleted still
    // count. The 64-bit type leaves room for adding one to the largest int.
    qint64 highest = 0;
    for (const ITDiagramItem *item : m_items) {
        if (item->getType() != type)
            continue;
        const QString name = item->getName();
        if (!name.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        bool ok = false;
        const int number = name.mid(prefix.size()).trimmed().toInt(&ok, 10);
        if (ok)
            highest = qMax<qint64>(highest, number);
    }
    return QStringLiteral("%1 %2").arg(prefix).arg(highest + 1);
}

QString ITDiagramModel::getItemDisplayName(const ITDiagramItem *item) const
{
    return displayName(item, 0);
}

QString ITDiagramModel::getItemDisplayName(const ITDiagram::LinkPoint &point) const
{
    return displayName(point, 0);
}

QString ITDiagramModel::displayName(const ITDiagramItem *item, int depth) const
{
    if (!item)
        return QString();
    if (item->isDevice())
        return item->getName();
    // A cable's ends name devices or anchors; one that names another cable is shown by that
    // cable's ends only one level deep, so cables naming each other cannot recurse forever.
    if (depth > 1)
        return QString();
    // The form of arg() with two strings fills both places in one pass, so a name that itself
    // contains "%2" is left as it is.
    return QStringLiteral("%1 - %2")
        .arg(displayName(item->getLinkPoint1(), depth + 1), displayName(item->getLinkPoint2(), depth + 1));
}

QString ITDiagramModel::displayName(const ITDiagram::LinkPoint &point, int depth) const
{
    if (point.type != ITDiagramItem::WinAnchor)
        return displayName(m_items.value(point.uid, nullptr), depth);

    // An anchor is shown by its name, else by its MAC address, else by its uid.
    const Anchor *anchor = m_nodes ? m_nodes->findAnchorByUID(point.uid) : nullptr;
    if (!anchor)
        return QString();
    const QString name = anchor->value(QStringLiteral("name")).toString();
    if (!name.isEmpty())
        return name;
    const QString mac = anchor->value(QStringLiteral("mac_address")).toString();
    if (!mac.isEmpty())
        return mac;
    return anchor->value(kUid).toString();
}

// Gives the place of a cable end in millimetres. It returns false, with out untouched, when the
// device or anchor is not found or the type is neither, and callers then give up on the cable. The
// device is looked up by uid alone.
bool ITDiagramModel::getLinkPosition(const ITDiagram::LinkPoint &point, ITDiagram::Position &out) const
{
    // Read in place: a bill places both ends of every cable of the project.
    const ITDiagramItem::Kind kind = ITDiagramItem::KindOf(point.type);
    if (kind == ITDiagramItem::Kind::Switch || kind == ITDiagramItem::Kind::Injector
        || kind == ITDiagramItem::Kind::Splitter) {
        const ITDiagramItem *device = m_items.value(point.uid, nullptr);
        if (!device)
            return false;
        // The kept ends already hold the device's position; getObjectPosition is the way to it
        // when nothing is kept.
        if (const ITDiagramItem::Ends *kept = device->keptEnds()) {
            out = {kept->object.x, kept->object.y, kept->object.z};
        } else {
            const ITDiagram::ObjectPosition p = device->getObjectPosition();
            out = {p.x, p.y, p.z};
        }
        return true;
    }
    // isSharedWith only compares whether both strings use the same data, which is quicker than
    // comparing characters. The second test catches an equal string with data of its own.
    if (point.type.isSharedWith(ITDiagramItem::WinAnchor) || point.type == ITDiagramItem::WinAnchor) {
        const Anchor *anchor = m_nodes ? m_nodes->findAnchorByUID(point.uid) : nullptr;
        if (!anchor)
            return false;
        const auto coordinate = [anchor](const QString &key) {
            const auto found = anchor->constFind(key);
            // An anchor that lacks a coordinate is placed at 0 on that axis and not rejected.
            return found == anchor->constEnd() ? 0 : PlanGeometry::toMillimetres(found.value());
        };
        out.x = coordinate(kLocX);
        out.y = coordinate(kLocY);
        out.z = coordinate(kLocZ);
        return true;
    }
    return false;
}

// Adds a vertex halfway along one segment. Index 0 is the segment from the first end to the first
// vertex, index i the one between vertices i - 1 and i, and any index from the vertex count up the
// one to the second end. A negative index is taken as 0. If a needed end has no position, the
// cable stays as it is.
void ITDiagramModel::insertVertex(ITDiagramItem *cable, int index, bool notify)
{
    advanceRevision();
    if (!cable)
        return;
    QList<ITDiagram::Position> vertices = cable->getLinkVertices();
    const int n = vertices.size();
    index = qMax(0, index);

    ITDiagram::Position a;
    ITDiagram::Position b;
    if (n == 0) {
        if (!getLinkPosition(cable->getLinkPoint1(), a) || !getLinkPosition(cable->getLinkPoint2(), b))
            return;
        index = 0;
    } else if (index == 0) {
        if (!getLinkPosition(cable->getLinkPoint1(), a))
            return;
        b = vertices.first();
    } else if (index < n) {
        a = vertices.at(index - 1);
        b = vertices.at(index);
    } else {
        a = vertices.last();
        if (!getLinkPosition(cable->getLinkPoint2(), b))
            return;
        index = n;
    }

    ITDiagram::Position middle;
    // The sum is made in double so that two large coordinates cannot overflow: x of 1000 and 2000
    // gives 1500. The height is not averaged but taken from the point before the new vertex.
    middle.x = PlanGeometry::roundHalfUp((double(a.x) + double(b.x)) / 2.0);
    middle.y = PlanGeometry::roundHalfUp((double(a.y) + double(b.y)) / 2.0);
    middle.z = a.z;
    vertices.insert(index, middle);
    cable->setLinkVertices(vertices);
    if (notify)
        notifyITDiagramEvent(this, eNotify::Update, cable);
}

void ITDiagramModel::deleteVertices(ITDiagramItem *cable, const QList<int> &indexes, bool notify)
{
    advanceRevision();
    if (!cable)
        return;
    QList<int> order = indexes;
    // Removing from the highest index down keeps the lower ones valid: taking 3 and then 1 out of
    // five vertices leaves the former 0, 2 and 4.
    std::sort(order.begin(), order.end(), std::greater<int>());
    QList<ITDiagram::Position> vertices = cable->getLinkVertices();
    for (int index : qAsConst(order)) {
        if (index < 0 || index >= vertices.size())
            continue;
        vertices.removeAt(index);
    }
    cable->setLinkVertices(vertices);
    if (notify)
        notifyITDiagramEvent(this, eNotify::Update, cable);
}

// Expects the area to carry its new uid already, with the former one passed in. The three reindex
// methods emit no notices themselves.
void ITDiagramModel::reindex(SubLocation *area, const QString &oldUid)
{
    advanceRevision();
    if (!area)
        return;
    const QString newUid = area->value(kUid).toString();
    if (newUid == oldUid)
        return;
    // Taken as a copy, since refreshArea removes items from this very list during the loop.
    const QVector<ITDiagramItem *> items = areaItems(oldUid);
    for (ITDiagramItem *item : items) {
        if (item->getAreaUID() == oldUid)
            item->setAreaUID(newUid);
        refreshArea(item);
    }
}

void ITDiagramModel::reindex(Anchor *anchor, const QString &oldUid)
{
    advanceRevision();
    if (!anchor)
        return;
    const QString newUid = anchor->value(kUid).toString();
    // A commit re-keys every anchor it inserts: the index keeps that to the anchor's cables.
    const QList<ITDiagramItem *> items = referringItems(oldUid);
    for (ITDiagramItem *item : items) {
        QVariantList positions = item->getPositions();
        bool changed = false;
        for (QVariant &entry : positions) {
            QVariantMap map = entry.toMap();
            if (!map.contains(kRefUid) || map.value(kRefUid).toString() != oldUid)
                continue;
            map.insert(kRefUid, newUid);
            map.insert(kRefType, ITDiagramItem::WinAnchor);
            // toMap() returned a copy, so the changed map has to be written back into the list,
            // and the list back into the item below.
            entry = map;
            changed = true;
        }
        if (changed) {
            item->setPositions(positions);
            // Moves the item from the old uid to the new one in the index; without it the next
            // lookup by the new uid would miss this cable.
            refreshReferences(item);
        }
    }
}

// Works in two steps after the item has received its new uid: first the references other items
// hold to the old uid are rewritten, then the item is stored under its new key. The type is
// written along with the uid, so even a call with an unchanged uid brings the references' type up
// to date.
void ITDiagramModel::reindex(ITDiagramItem *item, const QString &oldUid)
{
    advanceRevision();
    if (!item)
        return;
    const QString newUid = item->getUID();
    const QString type = item->getType();
    const QList<ITDiagramItem *> others = referringItems(oldUid);
    for (ITDiagramItem *other : others) {
        QVariantList positions = other->getPositions();
        bool changed = false;
        for (QVariant &entry : positions) {
            QVariantMap map = entry.toMap();
            if (!map.contains(kRefUid) || map.value(kRefUid).toString() != oldUid)
                continue;
            map.insert(kRefUid, newUid);
            map.insert(kRefType, type);
            entry = map;
            changed = true;
        }
        if (changed) {
            other->setPositions(positions);
            refreshReferences(other);
        }
    }

    ITDiagramItem *stored = m_items.value(oldUid, nullptr);
    if (!stored || oldUid == stored->getUID())
        return;
    ITDiagramItem *holder = m_items.value(stored->getUID(), nullptr);
    if (holder && holder != stored) {
        // Re-keying would drop the other item from the table; keep both reachable.
        Log::log(LogWarning,
                 QStringLiteral("IT diagram: uid %1 is already taken; item kept under %2")
                     .arg(stored->getUID(), oldUid),
                 QStringLiteral(__FILE__), __LINE__, false);
        return;
    }
    // Only the table is keyed by the item's uid. The order, the area index and the selection hold
    // pointers and need no change.
    m_items.remove(oldUid);
    m_items.insert(stored->getUID(), stored);
}

// Shifts every living item of an area along one axis: with "offset_x" and -200, an x of 1200
// becomes 1000. An unknown key moves nothing.
void ITDiagramModel::moveContent(const QString &areaUid, const QString &key, int offsetMm)
{
    advanceRevision();
    QString coordinate;
    if (key == QLatin1String("offset_x"))
        coordinate = QStringLiteral("x");
    else if (key == QLatin1String("offset_y"))
        coordinate = QStringLiteral("y");
    else if (key == QLatin1String("offset_z"))
        coordinate = QStringLiteral("z");
    else
        return;

    const QList<ITDiagramItem *> items = getItemsByAreaUID(areaUid);
    for (ITDiagramItem *item : items) {
        QVariantList positions = item->getPositions();
        bool changed = false;
        for (QVariant &entry : positions) {
            QVariantMap map = entry.toMap();
            // Entries without this coordinate are left alone, so no made-up value is added to
            // them.
            if (!map.contains(coordinate))
                continue;
            map.insert(coordinate, PlanGeometry::addClamped(PlanGeometry::toMillimetres(map.value(coordinate)), offsetMm));
            entry = map;
            changed = true;
        }
        if (changed) {
            item->setPositions(positions);
            // Items whose positions hold no such coordinate are not flagged. The reference index
            // needs no refresh, because no uid changes here.
            item->setUpdateFlag(true);
        }
    }
}

// Removing an anchor deletes the cables that end on it, and an update announces them again. The
// revision advances for every event, since lengths and names depend on anchors too.
void ITDiagramModel::onNotifyAnchorEvent(eNotify code, Anchor *anchor)
{
    advanceRevision();
    if (!anchor)
        return;
    const QString uid = anchor->value(kUid).toString();
    if (code == eNotify::Remove) {
        deleteCables(this, cablesToDeleteWith(uid), true);
    } else if (code == eNotify::Update) {
        notifyDependetCables(this, eNotify::Update, uid);
    }
}

namespace {

// Whether the rule check counts the cable: a living, finished cable with both ends named.
bool countedCable(const ITDiagramItem *item, ITDiagram::LinkPoint &first, ITDiagram::LinkPoint &last)
{
    // Flagged-deleted cables are gone for the user; they must not mark the living ones.
    if (item->isDeleted() || item->getInProcessFlag() || !item->isCable())
        return false;
    // Checked before the link points are read, so first and last are filled only for a cable that
    // has at least two positions.
    if (item->getPositions().size() < 2)
        return false;
    first = item->getLinkPoint1();
    last = item->getLinkPoint2();
    return !(first.type.isEmpty() || first.uid.isEmpty() || last.type.isEmpty() || last.uid.isEmpty());
}

} // namespace

// Counts the whole project afresh. Errors are cleared on every item, and each counted cable is
// then entered under both of its end points, sorted by the type at its other end, for applyRules
// to judge.
void ITDiagramModel::validateCables()
{
    QHash<QString, EndpointCables> connections;
    for (ITDiagramItem *item : qAsConst(m_items)) {
        item->setErrors(0);
        ITDiagram::LinkPoint first;
        ITDiagram::LinkPoint last;
        if (!countedCable(item, first, last))
            continue;
        connections[endpointKey(first.type, first.uid)][last.type].append(item);
        connections[endpointKey(last.type, last.uid)][first.type].append(item);
    }
    for (auto it = connections.cbegin(); it != connections.cend(); ++it)
        applyRules(it.key(), it.value(), nullptr);
}

// Gives the cables of one area the same error bits as the full count while reading only the cables
// that share an end point with them. Cables of other areas are counted but not marked: if an
// anchor has two switch cables and one lies in this area, both make up the two, and only that one
// gets the bit.
void ITDiagramModel::validateCables(const QString &areaUid)
{
    struct Ends
    {
        ITDiagram::LinkPoint first;
        ITDiagram::LinkPoint last;
    };
    // The reference stays valid because nothing below changes the area index; referringItems may
    // build only the other one.
    const QVector<ITDiagramItem *> &items = areaItems(areaUid);
    // The area's counted cables with their ends, read once; the bits go to these only.
    QHash<const ITDiagramItem *, Ends> counted;
    QSet<const ITDiagramItem *> scope;
    // The area's end points, each once.
    QList<ITDiagram::LinkPoint> endpoints;
    QSet<QPair<QString, QString>> seen;
    for (ITDiagramItem *item : items) {
        // All errors of the area are cleared in this loop, before the next one marks anything,
        // since a cable may receive bits from both of its ends.
        item->setErrors(0);
        Ends ends;
        if (!countedCable(item, ends.first, ends.last))
            continue;
        counted.insert(item, ends);
        scope.insert(item);
        for (const ITDiagram::LinkPoint *end : {&ends.first, &ends.last}) {
            const QPair<QString, QString> key(end->type, end->uid);
            if (!seen.contains(key)) {
                seen.insert(key);
                endpoints.append(*end);
            }
        }
    }
    // Every cable of the project that meets an end point refers to its uid.
    for (const ITDiagram::LinkPoint &end : qAsConst(endpoints)) {
        EndpointCables byType;
        for (ITDiagramItem *item : referringItems(end.uid)) {
            Ends ends;
            const auto known = counted.constFind(item);
            if (known != counted.constEnd())
                ends = known.value();
            else if (!countedCable(item, ends.first, ends.last))
                continue;
            // The two tests are separate on purpose: a cable with both ends on this point is
            // entered twice, just as in the full count.
            if (ends.first == end)
                byType[ends.last.type].append(item);
            if (ends.last == end)
                byType[ends.first.type].append(item);
        }
        applyRules(endpointKey(end.type, end.uid), byType, &scope);
    }
}

// Judges one end point by the cables that meet there, grouped by the type at their other end. A
// null scope marks all of them, otherwise only those in the scope. Cables leading to any other
// type are not counted, and an end point that is a switch has no rule of its own.
void ITDiagramModel::applyRules(const QString &key, const EndpointCables &byType,
                                const QSet<const ITDiagramItem *> *scope)
{
    const QList<ITDiagramItem *> anchors = byType.value(ITDiagramItem::WinAnchor);
    const QList<ITDiagramItem *> switches = byType.value(ITDiagramItem::Switch);
    const QList<ITDiagramItem *> injectors = byType.value(ITDiagramItem::Injector);
    const QList<ITDiagramItem *> splitters = byType.value(ITDiagramItem::Splitter);
    const QList<ITDiagramItem *> uplinks = switches + injectors;
    const QList<ITDiagramItem *> all = anchors + switches + injectors + splitters;
    const auto mark = [scope](const QList<ITDiagramItem *> &cables, int bits) {
        for (ITDiagramItem *cable : cables) {
            if (!scope || scope->contains(cable))
                cable->addErrors(bits);
        }
    };

    if (key.startsWith(ITDiagramItem::WinAnchor)) {
        // Switches and injectors both count as uplinks. An anchor with one switch cable and one
        // injector cable has two, so both cables are marked; a further cable to another anchor
        // makes three in all, and every one of them gets the second bit as well.
        if (uplinks.size() >= 2)
            mark(uplinks, ITDiagramItem::AnchorOneUplink);
        if (all.size() >= 3)
            mark(all, ITDiagramItem::AnchorTwoConnections);
    } else if (key.startsWith(ITDiagramItem::Injector)) {
        if (anchors.size() >= 2)
            mark(anchors, ITDiagramItem::InjectorOneAnchor);
        if (switches.size() >= 2)
            mark(switches, ITDiagramItem::InjectorOneSwitch);
        // A single cable is enough here, unlike the other injector rules, which start at the
        // second or third.
        if (injectors.size() >= 1)
            mark(injectors, ITDiagramItem::InjectorToInjector);
        if (splitters.size() >= 2)
            mark(splitters, ITDiagramItem::InjectorOneSplitter);
        if (all.size() >= 3)
            mark(all, ITDiagramItem::InjectorTwoConnections);
    } else if (key.startsWith(ITDiagramItem::Splitter)) {
        if (uplinks.size() >= 2)
            mark(uplinks, ITDiagramItem::SplitterOneUplink);
        // Three cables are allowed at a splitter; the fourth marks all four.
        if (all.size() >= 4)
            mark(all, ITDiagramItem::SplitterThreeConnections);
    }
}

void ITDiagramModel::addErrors(QList<ITDiagramItem *> &cables, int bits)
{
    for (ITDiagramItem *cable : qAsConst(cables))
        cable->addErrors(bits);
}

int ITDiagramModel::calcItemCableLength(const ITDiagramItem *item) const
{
    if (!item || !item->isCable())
        return 0;
    return calcCableLength(item, item->getLinkPoint1(), item->getLinkPoint2());
}

// Methods that change content call this first, even when they then return early. An advance too
// many costs only a new calculation, while a missing one would let a stale length through.
void ITDiagramModel::advanceRevision()
{
    m_revision = ++m_revisions;
}

// Returns the length stored with the cable's ends while both this model's revision and the
// anchors' revision are unchanged, and otherwise calculates and stores it anew. The anchors have a
// revision of their own because they are kept by the nodes model and can move without a change
// here.
int ITDiagramModel::keptCableLength(const ITDiagramItem *cable, const ITDiagramItem::Ends &ends) const
{
    const quint64 anchors = m_nodes ? m_nodes->anchorsRevision() : 0;
    if (ends.lengthRevision != m_revision || ends.lengthAnchorsRevision != anchors) {
        ends.length = calcCableLength(cable, ends.first, ends.last);
        ends.lengthRevision = m_revision;
        ends.lengthAnchorsRevision = anchors;
    }
    return ends.length;
}

// Adds up the path from the first end through the vertices to the last end: (0, 0, 0) by (3000, 0,
// 0) to (3000, 4000, 0) gives 3000 + 4000 = 7000. The result is 0 when either end has no position.
int ITDiagramModel::calcCableLength(const ITDiagramItem *cable, const ITDiagram::LinkPoint &first,
                                    const ITDiagram::LinkPoint &last) const
{
    ITDiagram::Position start;
    ITDiagram::Position end;
    if (!getLinkPosition(first, start) || !getLinkPosition(last, end))
        return 0;

    // Each segment is rounded before it is added, as installers measure cable runs. The
    // path is walked without being copied: a bill reads every cable of the project.
    qint64 total = 0;
    ITDiagram::Position from = start;
    const auto add = [&total, &from, this](const ITDiagram::Position &vertex) {
        total += calcDistance(from, vertex);
        from = vertex;
    };
    if (const ITDiagramItem::Ends *kept = cable->keptEnds()) {
        for (const ITDiagram::Position &vertex : kept->vertices)
            add(vertex);
    } else {
        for (const ITDiagram::Position &vertex : cable->getLinkVertices())
            add(vertex);
    }
    // Closes the path from the last vertex, or from the start itself when the cable has none.
    total += calcDistance(from, end);
    // The sum is kept in 64 bits and capped here, so a very long path gives the largest int and
    // not a negative number.
    return int(qMin<qint64>(total, std::numeric_limits<int>::max()));
}

int ITDiagramModel::calcDistance(const ITDiagram::Position &a, const ITDiagram::Position &b) const
{
    // The coordinates are widened before subtracting, because a difference such as 2000000000 -
    // (-2000000000) does not fit in 32 bits.
    return PlanGeometry::distance(qint64(b.x) - a.x, qint64(b.y) - a.y, qint64(b.z) - a.z);
}
