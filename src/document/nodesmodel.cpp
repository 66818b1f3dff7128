/*
 * Holds a project's anchors, trackables and radio nodes, links nodes to the items that carry them
 * and tells listeners of changes by signals. The model owns the lists of anchors and trackables;
 * nodes live in the registry m_nodes, with the carrying item as parent. Marked edits set a sync
 * flag on the item and pass through a notify method, which raises the file-change flag and
 * announces the kind of entity. Removal takes two steps: a remove method flags and unlinks, and a
 * delete method later frees. The indexes of uids, names and node ids are caches that must change
 * together with the lists.
 */
#include "document/nodesmodel.h"

#include "app/vornsetting.h"
#include "common/utils.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/nodeassociation.h"
#include "document/sublocation.h"
#include "document/trackableobject.h"

#include <QCoreApplication>
#include <QMap>
#include <QMutexLocker>
#include <QPair>
#include <QVector>

#include <algorithm>
#include <functional>

namespace {

// EntityChanged carries these names to tell a listener what kind of thing changed. Links between
// nodes and items are announced as a kind of their own.
const QString kAnchorType = QStringLiteral("Anchor");
const QString kTrackableType = QStringLiteral("Trackable");
const QString kNodeType = QStringLiteral("Node");
const QString kAssociationType = QStringLiteral("Association");


// Error bits of a node's MAC check; 64 (node id range) and 128 (node id twice) are defined
// beside them but nothing sets them, the check only clears them.
enum MacErrorBit {
    MacLengthError = 1,
    MacDuplicateShortError = 2,
    MacDuplicateError = 4,
    MacEndingError = 8,
    MacMiddleError = 16,
    MacSymbolError = 32,
    NodeIdRangeError = 64,
    NodeIdDuplicateError = 128,
};
// checkNodeMacAddresses clears this whole mask, 255 in all, before it looks for errors, so a bit
// from an earlier run does not outlive its cause.
constexpr int kAllNodeErrorBits = MacLengthError | MacDuplicateShortError | MacDuplicateError
    | MacEndingError | MacMiddleError | MacSymbolError | NodeIdRangeError | NodeIdDuplicateError;

// Select and Refresh, which the model also sends, concern what is shown and not the data, so they
// must not mark the project as changed.
bool isCodeThatMarks(eNotify code)
{
    return code == Insert || code == Remove || code == Update;
}

QVariant positionValue(const Position &position, const QString &key)
{
    return position.value(key);
}

// Accepts ASCII only; QChar::isDigit would also let digits of other scripts through.
bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

// One line per name shared by two or more items: the MAC addresses of the items' nodes in
// list order, then "..." once when some of them have no node.
template <typename Item>
QString duplicateNamesText(const QList<Item *> &items)
{
    // Most projects have no duplicates at all. The hashes of the names tell so cheaply;
    // only when two of them meet are the items grouped by their exact names.
    const QString nameKey = QStringLiteral("name");
    // Items without a name are gathered under this one text, so two unnamed items count as
    // duplicates of each other.
    const QString unnamed = QCoreApplication::translate("QObject", "N/A");
    const auto nameOf = [&](const Item *item) {
        QString name = item->value(nameKey).toString();
        return name.isEmpty() ? unnamed : name;
    };
    // The items are read in the order they lie in memory, which lets the processor fetch
    // ahead; the list's own order (often a hash's) makes each read wait on memory.
    QVector<const Item *> byAddress(items.cbegin(), items.cend());
    // std::less gives a total order over unrelated pointers, which the plain < operator does not
    // promise.
    std::sort(byAddress.begin(), byAddress.end(), std::less<const Item *>());
    // An open-addressed table of the hashes, at most two thirds full: a probe or two per
    // name instead of a sort. Zero marks a free slot; a name whose hash is zero is noted apart.
    int tableSize = 16;
    // For 100 items the loop wants at least 150 slots and stops at 256. The size stays a power of
    // two so that the mask can pick a slot and wrap the probing round.
    while (tableSize < byAddress.size() + byAddress.size() / 2)
        tableSize *= 2;
    const uint mask = uint(tableSize) - 1;
    QVector<uint> table(tableSize, 0);
    bool zeroSeen = false;
    bool repeated = false;
    for (const Item *item : qAsConst(byAddress)) {
        if (!item || item->isDeleted())
            continue;
        const uint hash = qHash(nameOf(item));
        if (hash == 0) {
            // The flag is read before it is set; the other way round, the first zero hash would
            // already pass for a repeat.
            repeated = zeroSeen;
            zeroSeen = true;
        } else {
            uint slot = hash & mask;
            // Steps past slots taken by other hashes until it meets the same hash or a free slot.
            // The walk ends because part of the table stays free.
            while (table.at(int(slot)) != 0 && table.at(int(slot)) != hash)
                slot = (slot + 1) & mask;
            repeated = table.at(int(slot)) == hash;
            table[int(slot)] = hash;
        }
        if (repeated)
            break;
    }
    if (!repeated)
        return QString();
    // Equal hashes only hint at equal names. If two different names share a hash, no group of two
    // is found below and the text stays empty.
    QMap<QString, QList<Item *>> groups;
    for (Item *item : items) {
        if (item && !item->isDeleted())
            groups[nameOf(item)].append(item);
    }

    QString text;
    // QMap iterates its keys in QString's case-sensitive order.
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        const QList<Item *> &group = it.value();
        if (group.size() < 2)
            continue;
        QString line = QCoreApplication::translate("QObject", "\"%1\" (%2 items): ")
                           .arg(it.key())
                           .arg(group.size());
        bool withoutNode = false;
        for (Item *item : group) {
            if (DataNode *node = item->getChildNode())
                line += node->getMac() + QStringLiteral(", ");
            else
                withoutNode = true;
        }
        if (withoutNode)
            line += QStringLiteral("..., ");
        // Each entry ends with a comma and a space, and a group has at least two items, so there
        // is a separator to cut off. Three items of one name, one of them without a node, give two
        // MAC addresses and then the dots.
        line.chop(2);
        text += line + QLatin1Char('\n');
    }
    return text;
}

// Files anew every item whose name or deleted state changed since it was filed. The look-ups
// that answer a person (a dialog's name check, a search by name) read every item this way, as
// they did before the index: a name may have been typed into an item that nobody announced
// yet. The import's name checks, row after row, read only the index.
template <typename Item>
NameIndex &sweptNames(NameIndex &names, const QList<Item *> &items)
{
    for (Item *item : items) {
        if (names.isStale(item))
            names.refile(item);
    }
    return names;
}

} // namespace

NodesModel::NodesModel(QObject *parent)
    : IModel(parent)
{
}

// The selections and name indexes are emptied before qDeleteAll frees the items they point to.
NodesModel::~NodesModel()
{
    m_mainNeighbor = nullptr;
    m_nodes.clear();
    m_selectedAnchors.clear();
    m_selectedTrackables.clear();
    m_anchorNames.clear();
    qDeleteAll(m_anchors);
    m_anchors.clear();
    invalidateAnchorIndex();
    m_trackableNames.clear();
    qDeleteAll(m_trackables);
    m_trackables.clear();
}

// ---------------------------------------------------------------------------------------
// The model as a whole

void NodesModel::refresh(QObject *)
{
    refreshAnchors();
    refreshTrackables();
    refreshNodes();
}

// With the model itself as sender the change does not spread to the nodes, so refreshing the
// anchors alone leaves the selected nodes as they are.
void NodesModel::refreshAnchors()
{
    setSelectedAnchors(this, {});
    emit NotifyAnchorEvent(Refresh, nullptr);
}

void NodesModel::refreshTrackables()
{
    setSelectedTrackables(this, {});
    emit NotifyTrackEvent(Refresh, nullptr);
}

// Select without a node goes out before Refresh, so listeners have been told to drop their current
// node by the time they read the list again.
void NodesModel::refreshNodes()
{
    m_nodes.setSelectedNodes({});
    emit NotifyNodeEvent(Select, nullptr);
    emit NotifyNodeEvent(Refresh, nullptr);
}

// Bulk changes nest, and each begin needs its end. While the signals are blocked the Notify
// signals are lost, not queued, so listeners learn of those changes only through a later refresh;
// EntityChanged alone is held back and sent at the end.
void NodesModel::beginBulkChange()
{
    if (m_bulkDepth++ == 0) {
        m_heldChanges.clear();
        // The former state is kept because the signals may have been blocked before the bulk
        // change began, and then they must stay so after it.
        m_blockedBeforeBulk = blockSignals(true);
    }
}

// An end without a begin returns at once. After two nested begins the first end lowers the depth
// from 2 to 1, and the second restores the signals and sends each held kind once, in the order of
// its first change.
void NodesModel::endBulkChange()
{
    if (m_bulkDepth == 0 || --m_bulkDepth > 0)
        return;
    blockSignals(m_blockedBeforeBulk);
    // Copied and cleared before the signals go out, because a listener may start another bulk
    // change, which empties the held list.
    const QStringList changes = m_heldChanges;
    m_heldChanges.clear();
    for (const QString &typeName : changes)
        emit EntityChanged(typeName);
}

void NodesModel::announceEntityChanged(const QString &typeName)
{
    if (m_bulkDepth == 0) {
        emit EntityChanged(typeName);
        return;
    }
    // A few kinds at most: the list is searched, not hashed, once per edit.
    if (!m_heldChanges.contains(typeName))
        m_heldChanges.append(typeName);
}

bool NodesModel::hasFileChanges() const
{
    return m_fileChanges;
}

void NodesModel::clearFileChanges()
{
    m_fileChanges = false;
}

// Asks the items' own flags and not m_fileChanges. clearFileChanges leaves those flags alone, so a
// project without file changes can still have edits to send.
bool NodesModel::hasSyncChanges() const
{
    for (const Anchor *anchor : m_anchors) {
        if (anchor->getChangedFlags() != 0)
            return true;
    }
    for (const TrackableObject *trackable : m_trackables) {
        if (trackable->getChangedFlags() != 0)
            return true;
    }
    return m_nodes.hasChanges();
}

// Call this once the area carries its new uid, passing the old one. Items refer to their area by
// uid, so a reference left unchanged would lead nowhere. The method itself sends no signal.
void NodesModel::reindex(SubLocation *area, const QString &oldUid)
{
    if (!area)
        return;
    const QString newUid = area->getUID();
    for (Anchor *anchor : qAsConst(m_anchors)) {
        if (anchor->getSubLocationUID() == oldUid)
            anchor->setSubLocationUID(newUid);
    }
    for (TrackableObject *trackable : qAsConst(m_trackables))
        trackable->reindex(oldUid, newUid);
}

void NodesModel::reindex(DataNode *node, const QString &oldUid)
{
    if (!node)
        return;
    m_nodes.reindex(node, oldUid);
    // The server's copy of a node may carry another node id.
    noteNodeId(node);
}

void NodesModel::reindex(Anchor *anchor, const QString &oldUid)
{
    if (anchor && anchor->getUID() != oldUid)
        invalidateAnchorIndex();
}

// Empties the index and marks it outdated; the next lookUpAnchor files the anchors again. It takes
// m_anchorIndexLock itself, so it must not be called by code that already holds it.
void NodesModel::invalidateAnchorIndex()
{
    QMutexLocker locker(&m_anchorIndexLock);
    m_anchorIndexValid = false;
    m_anchorsByUid.clear();
    advanceAnchorsRevision();
}

std::atomic<quint64> NodesModel::m_anchorsRevisions{0};

// The counter is shared by all models, so two models do not draw the same number. The relaxed
// store publishes the number alone and puts no other data in order.
void NodesModel::advanceAnchorsRevision() const
{
    m_anchorsRevision.store(++m_anchorsRevisions, std::memory_order_relaxed);
}

void NodesModel::moveContent(const QString &areaUid, const QString &offsetKey, int deltaMm)
{
    moveContentAnchors(areaUid, offsetKey, deltaMm);
    moveContentTrackables(areaUid, offsetKey, deltaMm);
}

void NodesModel::moveContentAnchors(const QString &areaUid, const QString &offsetKey, int deltaMm)
{
    QString coordinate;
    if (offsetKey == QLatin1String("offset_x"))
        coordinate = QStringLiteral("loc_x");
    else if (offsetKey == QLatin1String("offset_y"))
        coordinate = QStringLiteral("loc_y");
    else if (offsetKey == QLatin1String("offset_z"))
        coordinate = QStringLiteral("loc_z");
    else
        return;

    // Anchors without an area belong to every area, so they move with this one too.
    const QList<Anchor *> anchors = getAnchors(QSet<QString>{areaUid});
    for (Anchor *anchor : anchors) {
        // With loc_x at 1000 and a delta of 250 the anchor ends at 1250; a missing coordinate
        // counts as 0. The sync flag is set separately, since the mark passed to notifyAnchorEvent
        // concerns the file change and the announcement.
        anchor->insert(coordinate, anchor->value(coordinate).toInt() + deltaMm);
        anchor->setUpdateFlag(true);
        notifyAnchorEvent(Update, anchor, true);
    }
}

void NodesModel::moveContentTrackables(const QString &areaUid, const QString &offsetKey, int deltaMm)
{
    QString coordinate;
    if (offsetKey == QLatin1String("offset_x"))
        coordinate = QStringLiteral("x");
    else if (offsetKey == QLatin1String("offset_y"))
        coordinate = QStringLiteral("y");
    else if (offsetKey == QLatin1String("offset_z"))
        coordinate = QStringLiteral("z");
    else
        return;

    // Only stationary tags are moved: the others report their own positions.
    const QList<TrackableObject *> trackables = m_trackables;
    // Runs over a copy of the list, so a listener that changes m_trackables during a notification
    // does not disturb the loop.
    for (TrackableObject *trackable : trackables) {
        if (!trackable->isStationary())
            continue;
        Position position = trackable->getPosition();
        // Unlike an anchor, a tag without an area stays put, because its empty "sl_id" does not
        // match the uid of an area.
        if (positionValue(position, QStringLiteral("sl_id")).toString() != areaUid)
            continue;
        position.insert(coordinate, positionValue(position, coordinate).toInt() + deltaMm);
        trackable->setPosition(position);
        trackable->setUpdateFlag(true);
        notifyTrackEvent(Update, trackable, true);
    }
}

// ---------------------------------------------------------------------------------------
// Anchors

void NodesModel::setAnchors(const QList<Anchor *> &anchors)
{
    // The model takes ownership of the given anchors. Present anchors missing from the new list
    // are deleted, the others live on, so a caller may pass a list that reuses some. The indexes
    // follow last, when m_anchors holds the new list.
    releaseAnchors(anchors);
    m_anchors = anchors;
    invalidateAnchorIndex();
    m_anchorNames.reset(m_anchors);
}

QList<Anchor *> NodesModel::getAnchors() const
{
    return m_anchors;
}

// An anchor without an area is returned for every set of areas, even an empty one.
QList<Anchor *> NodesModel::getAnchors(const QSet<QString> &areaUids) const
{
    QList<Anchor *> result;
    for (Anchor *anchor : m_anchors) {
        if (anchor->isDeleted())
            continue;
        const QString area = anchor->getSubLocationUID();
        if (area.isEmpty() || areaUids.contains(area))
            result.append(anchor);
    }
    return result;
}

void NodesModel::insertAnchor(Anchor *anchor, bool mark)
{
    if (!anchor)
        return;
    if (anchor->getUID().isEmpty())
        anchor->setUID(createNewUID());
    if (anchor->getType().isEmpty())
        anchor->setType(QStringLiteral("ANCHOR"));
    if (mark)
        anchor->setInsertFlag(true);
    // The uid is settled by now, as it is the key in the index below. A valid index is extended in
    // place, so a run of inserts mixed with look-ups does not rebuild it each time.
    m_anchors.append(anchor);
    {
        // Last in the list, so last under its uid.
        QMutexLocker locker(&m_anchorIndexLock);
        if (m_anchorIndexValid)
            m_anchorsByUid[anchor->getUID()].append(anchor);
    }
    m_anchorNames.append(anchor);
    notifyAnchorEvent(Insert, anchor, mark);
}

void NodesModel::updateAnchor(Anchor *anchor, bool mark)
{
    if (!anchor)
        return;
    if (mark)
        anchor->setUpdateFlag(true);
    notifyAnchorEvent(Update, anchor, mark);
}

// The anchor stays in m_anchors. When marked it is flagged as deleted, which makes look-ups by uid
// pass over it while its deletion can still be sent; deleteAnchor is the step that frees it.
void NodesModel::removeAnchor(Anchor *anchor, bool mark)
{
    if (!anchor)
        return;
    if (mark)
        anchor->setDeleteFlag(true);
    deleteAssociation(anchor);
    notifyAnchorEvent(Remove, anchor, mark);
}

void NodesModel::deleteAnchor(Anchor *anchor)
{
    if (!anchor)
        return;
    const int index = m_anchors.indexOf(anchor);
    // An anchor that is not in the list does not belong to this model and must not be freed here.
    if (index < 0)
        return;
    m_anchors.removeAt(index);
    invalidateAnchorIndex();
    m_anchorNames.remove(anchor);
    // Silently: the commit's closing refresh announces the selection.
    m_selectedAnchors.removeAll(anchor);
    // The nodes outlive the anchor, so their parent link is cut first; otherwise it would point at
    // freed memory.
    detachNodes(anchor);
    delete anchor;
}

void NodesModel::deleteAssociation(Anchor *anchor)
{
    if (!anchor)
        return;
    if (DataNode *node = m_nodes.getAssociation(anchor)) {
        m_nodes.deleteAssociation(node);
        emit NotifyNodeEvent(Update, node);
        announceEntityChanged(kAssociationType);
    }
    // Checked apart from the link, since an anchor can carry the address while no node is attached
    // to it.
    if (anchor->contains(QStringLiteral("mac_address"))) {
        anchor->remove(QStringLiteral("mac_address"));
        emit NotifyAnchorEvent(Update, anchor);
    }
}

// The revision and the name index are brought up to date before the signal, so a listener that
// looks something up in response meets the new state. Without the mark listeners are still told,
// but the file-change flag stays as it was and EntityChanged is not sent.
void NodesModel::notifyAnchorEvent(eNotify code, Anchor *anchor, bool mark)
{
    advanceAnchorsRevision();
    if (anchor)
        m_anchorNames.refile(anchor);
    emit NotifyAnchorEvent(code, anchor);
    if (!isCodeThatMarks(code))
        return;
    m_fileChanges |= mark;
    if (mark)
        announceEntityChanged(kAnchorType);
}

// ---------------------------------------------------------------------------------------
// Linked selection

void NodesModel::setSelectedAnchors(QObject *sender, const QList<Anchor *> &anchors)
{
    if (&anchors != &m_selectedAnchors)
        m_selectedAnchors = anchors;
    emit NotifyAnchorEvent(Select, m_selectedAnchors.isEmpty() ? nullptr : m_selectedAnchors.first());
    // A call from the model itself ends here. Without this stop, setSelectedNodes would have its
    // own node selection replaced by one worked out from the anchors.
    if (sender == this)
        return;
    m_nodes.setSelectedNodes(collectSelectedNodes(FromAnchors));
    const QList<DataNode *> &nodes = m_nodes.getSelectedNodes();
    emit NotifyNodeEvent(Select, nodes.isEmpty() ? nullptr : nodes.first());
}

const QList<Anchor *> &NodesModel::getSelectedAnchors() const
{
    return m_selectedAnchors;
}

Anchor *NodesModel::getCurrentAnchor() const
{
    return m_selectedAnchors.isEmpty() ? nullptr : m_selectedAnchors.first();
}

void NodesModel::setSelectedNodes(QObject *sender, const QList<DataNode *> &nodes)
{
    // Copy first: the argument may be the registry's own selection.
    const QList<DataNode *> selection = nodes;
    m_nodes.setSelectedNodes(selection);
    emit NotifyNodeEvent(Select, selection.isEmpty() ? nullptr : selection.first());
    if (sender == this)
        return;

    // A selected node without an item stays selected but adds nothing here. Both item selections
    // are replaced even by empty lists, so picking an unattached node clears the selected anchors
    // and trackables.
    QList<Anchor *> anchors;
    QList<TrackableObject *> trackables;
    for (DataNode *node : selection) {
        IProperties *parent = node ? node->parent() : nullptr;
        if (auto *anchor = dynamic_cast<Anchor *>(parent))
            anchors.append(anchor);
        else if (auto *trackable = dynamic_cast<TrackableObject *>(parent))
            trackables.append(trackable);
    }
    setSelectedAnchors(this, anchors);
    m_selectedTrackables = trackables;
    emit NotifyTrackEvent(Select, trackables.isEmpty() ? nullptr : trackables.first());
}

// The side that was acted on comes first, because the callers announce the first node as the
// current one. An anchor's node A and a trackable's node T give A, T from the anchors and T, A
// from the trackables.
QList<DataNode *> NodesModel::collectSelectedNodes(eCallFrom from) const
{
    QList<DataNode *> anchorNodes;
    for (const Anchor *anchor : m_selectedAnchors) {
        if (DataNode *node = anchor->getChildNode())
            anchorNodes.append(node);
    }
    QList<DataNode *> trackableNodes;
    for (const TrackableObject *trackable : m_selectedTrackables) {
        if (DataNode *node = trackable->getChildNode())
            trackableNodes.append(node);
    }
    return from == FromAnchors ? anchorNodes + trackableNodes : trackableNodes + anchorNodes;
}

// ---------------------------------------------------------------------------------------
// Anchor lookups and names

Anchor *NodesModel::findAnchorByUID(const QString &uid) const
{
    QMutexLocker locker(&m_anchorIndexLock);
    return lookUpAnchor(uid);
}

// The caller must hold m_anchorIndexLock, as even a look-up may rebuild the index. Several anchors
// may share a uid; the first in list order that is not deleted wins.
Anchor *NodesModel::lookUpAnchor(const QString &uid) const
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!m_anchorIndexValid) {
            m_anchorsByUid.clear();
            m_anchorsByUid.reserve(m_anchors.size());
            for (Anchor *anchor : m_anchors)
                m_anchorsByUid[anchor->getUID()].append(anchor);
            m_anchorIndexValid = true;
        }
        const auto found = m_anchorsByUid.constFind(uid);
        if (found == m_anchorsByUid.cend())
            return nullptr;
        bool stale = false;
        for (Anchor *anchor : *found) {
            if (anchor->getUID() != uid)
                stale = true;
            else if (!anchor->isDeleted())
                return anchor;
        }
        // A uid changed without a reindex: file the anchors again and look once more.
        if (!stale)
            return nullptr;
        // Cleared directly, because invalidateAnchorIndex would ask for the lock that the caller
        // already holds. The second round files each anchor under its present uid.
        m_anchorIndexValid = false;
        advanceAnchorsRevision();
    }
    return nullptr;
}

Anchor *NodesModel::findAnchorByMac(const QString &mac) const
{
    // An anchor without "mac_address" reads as an empty text and would otherwise match an empty
    // MAC.
    if (mac.isEmpty())
        return nullptr;
    for (Anchor *anchor : m_anchors) {
        if (!anchor->isDeleted() && anchor->value(QStringLiteral("mac_address")).toString() == mac)
            return anchor;
    }
    return nullptr;
}

Anchor *NodesModel::findAnchorByAddress(const QString &address) const
{
    const QList<DataNode *> nodes = m_nodes.getAllNodes();
    for (DataNode *node : nodes) {
        // The address belongs to the node, so the search runs over the nodes and climbs to the
        // parent. A match carried by a trackable or by a deleted anchor does not end the search.
        if (node->isDeleted() || !node->parent() || node->getHexAddress() != address)
            continue;
        auto *anchor = dynamic_cast<Anchor *>(node->parent());
        if (anchor && !anchor->isDeleted())
            return anchor;
    }
    return nullptr;
}

// Checks the one anchor it is asked about and refiles them all when that one is out of date,
// whereas sweptNames looks at each item on every call.
NameIndex &NodesModel::anchorNames(const Anchor *about)
{
    if (about && m_anchorNames.isStale(about))
        m_anchorNames.reset(m_anchors);
    return m_anchorNames;
}

QList<Anchor *> NodesModel::findAnchorsByName(const QString &name) const
{
    QList<Anchor *> result;
    // The sweep may refile names, so the const is cast away for the index, which is only a cache;
    // the anchor list stays unchanged. The index is filled with anchors alone, which makes the
    // cast back to Anchor valid.
    NodesModel *self = const_cast<NodesModel *>(this);
    for (IProperties *item : sweptNames(self->m_anchorNames, m_anchors).itemsNamed(name))
        result.append(static_cast<Anchor *>(item));
    return result;
}

bool NodesModel::isAnchorNameUnique(Anchor *anchor, const QString &name) const
{
    NodesModel *self = const_cast<NodesModel *>(this);
    return !sweptNames(self->m_anchorNames, m_anchors).isTaken(name, anchor);
}

// Works out a name and leaves the anchor unchanged; checkAnchorNameUniqueness is the method that
// writes it.
QString NodesModel::findUniqueAnchorName(Anchor *anchor)
{
    if (!anchor)
        return {};
    return sweptNames(m_anchorNames, m_anchors).uniqueName(anchor, anchor->getName());
}

void NodesModel::checkAnchorNameUniqueness(Anchor *anchor)
{
    if (!anchor)
        return;
    NameIndex &names = anchorNames(anchor);
    const QString name = names.uniqueName(anchor, anchor->getName());
    if (name.isEmpty())
        return;
    anchor->insert(QStringLiteral("name"), name);
    // The name was just written past the index. Without filing the anchor again, the next check
    // would still compare with its old name.
    names.refile(anchor);
}

QString NodesModel::getDuplicateAnchorsText() const
{
    return duplicateNamesText(m_anchors);
}

void NodesModel::blockAnchors(bool blocked)
{
    for (Anchor *anchor : qAsConst(m_anchors)) {
        if (blocked)
            anchor->insert(QStringLiteral("blocked"), true);
        else
            anchor->remove(QStringLiteral("blocked"));
        // Sent directly and not through notifyAnchorEvent, so blocking does not count as a change
        // to the project file.
        emit NotifyAnchorEvent(Update, anchor);
    }
}

void NodesModel::onAnchorPositionChanged(QString uid, QPointF point)
{
    Anchor *anchor = findAnchorByUID(uid);
    if (!anchor)
        return;
    // The coordinates are stored with their fractions, and loc_z keeps its value.
    anchor->insert(QStringLiteral("loc_x"), point.x());
    anchor->insert(QStringLiteral("loc_y"), point.y());
    anchor->setUpdateFlag(true);
    notifyAnchorEvent(Update, anchor, true);
}

// ---------------------------------------------------------------------------------------
// Trackables

void NodesModel::setTrackableObjects(const QList<TrackableObject *> &trackables)
{
    // The release must come before the assignment, since it finds the trackables to delete by
    // comparing the old m_trackables with the new list.
    releaseTrackables(trackables);
    m_trackables = trackables;
    m_trackableNames.reset(m_trackables);
}

QList<TrackableObject *> NodesModel::getAllTracks() const
{
    return m_trackables;
}

QList<TrackableObject *> NodesModel::getTracks(const QSet<QString> &areaUids) const
{
    QList<TrackableObject *> result;
    for (TrackableObject *trackable : m_trackables) {
        if (trackable->isDeleted())
            continue;
        const QString area = positionValue(trackable->getPosition(), QStringLiteral("sl_id")).toString();
        if (area.isEmpty() || areaUids.contains(area))
            result.append(trackable);
    }
    return result;
}

QList<TrackableObject *> NodesModel::getFreeTracks() const
{
    // A negative setting is raised to 0 before it becomes unsigned; -1 would otherwise turn into
    // an enormous timeout.
    const unsigned int timeoutSecs =
        qMax(0, VornSetting::getInstance()->getInt(QStringLiteral("inactivity_timeout"), 0));
    QList<TrackableObject *> result;
    for (TrackableObject *trackable : m_trackables) {
        if (trackable->isDeleted())
            continue;
        DataNode *node = trackable->getChildNode();
        // A trackable without a node is included, and so is one whose node is not inactive.
        if (!node || !node->isInactive(timeoutSecs))
            result.append(trackable);
    }
    return result;
}

TrackableObject *NodesModel::findTrackByUID(const QString &uid) const
{
    for (TrackableObject *trackable : m_trackables) {
        if (!trackable->isDeleted() && trackable->getUID() == uid)
            return trackable;
    }
    return nullptr;
}

const QList<TrackableObject *> &NodesModel::getSelectedTrackables() const
{
    return m_selectedTrackables;
}

// The selected anchors are left as they are, so the node selection that follows joins the nodes of
// both sides, those of the trackables first.
void NodesModel::setSelectedTrackables(QObject *sender, const QList<TrackableObject *> &trackables)
{
    if (&trackables != &m_selectedTrackables)
        m_selectedTrackables = trackables;
    emit NotifyTrackEvent(Select, m_selectedTrackables.isEmpty() ? nullptr : m_selectedTrackables.first());
    if (sender == this)
        return;
    m_nodes.setSelectedNodes(collectSelectedNodes(FromTrackables));
    const QList<DataNode *> &nodes = m_nodes.getSelectedNodes();
    emit NotifyNodeEvent(Select, nodes.isEmpty() ? nullptr : nodes.first());
}

// Works like notifyAnchorEvent, except that there is no revision to advance, as that number stands
// for the anchors alone.
void NodesModel::notifyTrackEvent(eNotify code, TrackableObject *trackable, bool mark)
{
    if (trackable)
        m_trackableNames.refile(trackable);
    emit NotifyTrackEvent(code, trackable);
    if (!isCodeThatMarks(code))
        return;
    m_fileChanges |= mark;
    if (mark)
        announceEntityChanged(kTrackableType);
}

void NodesModel::insertTrack(TrackableObject *trackable, bool mark)
{
    if (!trackable)
        return;
    // Missing type, category and uid are filled in before the trackable is listed and announced,
    // so listeners meet a complete record.
    if (trackable->getType().isEmpty())
        trackable->setType(QStringLiteral("NAV"));
    if (trackable->getCategory().isEmpty())
        trackable->setCategory(QStringLiteral("UNSPECIFIED"));
    if (trackable->getUID().isEmpty())
        trackable->insert(QStringLiteral("uid"), createNewUID());
    if (mark)
        trackable->setInsertFlag(true);
    m_trackables.append(trackable);
    m_trackableNames.append(trackable);
    notifyTrackEvent(Insert, trackable, mark);
}

void NodesModel::updateTrack(TrackableObject *trackable, bool mark)
{
    if (!trackable)
        return;
    if (mark)
        trackable->setUpdateFlag(true);
    notifyTrackEvent(Update, trackable, mark);
}

void NodesModel::removeTrack(TrackableObject *trackable, bool mark)
{
    if (!trackable)
        return;
    // The check for an empty badge keeps an unset one from matching a trackable that has no uid.
    if (!m_userBadgeUid.isEmpty() && trackable->getUID() == m_userBadgeUid) {
        m_userBadgeUid.clear();
        emit UserBadgeChanged(nullptr);
    }
    if (mark)
        trackable->setDeleteFlag(true);
    deleteAssociation(trackable);
    notifyTrackEvent(Remove, trackable, mark);
}

void NodesModel::deleteTrack(TrackableObject *trackable)
{
    if (!trackable)
        return;
    const int index = m_trackables.indexOf(trackable);
    if (index < 0)
        return;
    // Repeated here for a trackable that is deleted without removeTrack, or that became the badge
    // after it ran.
    if (!m_userBadgeUid.isEmpty() && trackable->getUID() == m_userBadgeUid) {
        m_userBadgeUid.clear();
        emit UserBadgeChanged(nullptr);
    }
    m_trackables.removeAt(index);
    m_trackableNames.remove(trackable);
    // Silently: the commit's closing refresh announces the selection.
    m_selectedTrackables.removeAll(trackable);
    detachNodes(trackable);
    delete trackable;
}

void NodesModel::deleteAssociation(TrackableObject *trackable)
{
    if (!trackable)
        return;
    if (DataNode *node = m_nodes.getAssociation(trackable)) {
        m_nodes.deleteAssociation(node);
        emit NotifyNodeEvent(Update, node);
        announceEntityChanged(kAssociationType);
    }
    if (trackable->contains(QStringLiteral("mac_address"))) {
        trackable->remove(QStringLiteral("mac_address"));
        emit NotifyTrackEvent(Update, trackable);
    }
}

// Only the uid is kept, so the badge holds no pointer that could outlive the trackable. Passing
// null clears it.
void NodesModel::setUserBadge(TrackableObject *trackable)
{
    m_userBadgeUid = trackable ? trackable->getUID() : QString();
    emit UserBadgeChanged(trackable);
}

QString NodesModel::getUserBadgeUID() const
{
    return m_userBadgeUid;
}

NameIndex &NodesModel::trackableNames(const TrackableObject *about)
{
    if (about && m_trackableNames.isStale(about))
        m_trackableNames.reset(m_trackables);
    return m_trackableNames;
}

bool NodesModel::isTrackableNameUnique(TrackableObject *trackable, const QString &name) const
{
    NodesModel *self = const_cast<NodesModel *>(this);
    return !sweptNames(self->m_trackableNames, m_trackables).isTaken(name, trackable);
}

void NodesModel::checkTrackableName(TrackableObject *trackable)
{
    if (!trackable)
        return;
    NameIndex &names = trackableNames(trackable);
    const QString name = names.uniqueName(trackable, trackable->value(QStringLiteral("name")).toString());
    // An empty answer leaves the present name as it is.
    if (name.isEmpty())
        return;
    trackable->insert(QStringLiteral("name"), name);
    names.refile(trackable);
}

QString NodesModel::getDuplicateTracablesText() const
{
    return duplicateNamesText(m_trackables);
}

// ---------------------------------------------------------------------------------------
// Radio nodes

DataNode *NodesModel::findNodeByMac(const QString &mac) const
{
    return m_nodes.findNodeByMac(mac);
}

QList<DataNode *> NodesModel::findNodesByFullMac(const QString &mac) const
{
    return m_nodes.findNodesByFullMac(mac);
}

DataNode *NodesModel::findFirstNodeByFullMac(const QString &mac, const QSet<const DataNode *> &passed) const
{
    return m_nodes.findFirstNodeByFullMac(mac, passed);
}

int NodesModel::countNodesByFullMac(const QString &mac) const
{
    return m_nodes.countNodesByFullMac(mac);
}

DataNode *NodesModel::findNodeByUID(const QString &uid) const
{
    return m_nodes.findNodeByUID(uid);
}

DataNode *NodesModel::findNodeByAddr(const QString &address) const
{
    return m_nodes.findNodeByAddr(address);
}

QList<DataNode *> NodesModel::getAllNodes() const
{
    return m_nodes.getAllNodes();
}

const QList<DataNode *> &NodesModel::getSelectedNodes() const
{
    return m_nodes.getSelectedNodes();
}

// Anchors go before trackables, and selected items without a node are passed over. The item
// selections are read here, not the registry's, so a selected node that no item carries is not
// returned.
DataNode *NodesModel::findFirstSelectedNode() const
{
    for (const Anchor *anchor : m_selectedAnchors) {
        if (DataNode *node = anchor->getChildNode())
            return node;
    }
    for (const TrackableObject *trackable : m_selectedTrackables) {
        if (DataNode *node = trackable->getChildNode())
            return node;
    }
    return nullptr;
}

void NodesModel::setNodes(const QList<DataNode *> &nodes)
{
    m_nodes.setNodes(nodes);
    // The tally describes the former nodes; it is counted afresh when an id is next asked for.
    forgetNodeIds();
}

void NodesModel::checkNodeName(DataNode *node)
{
    if (node)
        m_nodes.checkName(node);
}

QString NodesModel::uniqueNodeName(const DataNode *node, const QString &wanted)
{
    return m_nodes.uniqueName(node, wanted);
}

// Without a node the event may concern all of them, so the whole tally is dropped instead of one
// entry being corrected.
void NodesModel::notifyNodeEvent(eNotify code, DataNode *node, bool changed)
{
    // What the server or an edit says of a node may bring another node id.
    if (node)
        noteNodeId(node);
    else
        forgetNodeIds();
    m_nodes.refileName(node);
    emit NotifyNodeEvent(code, node);
    if (!isCodeThatMarks(code))
        return;
    m_fileChanges |= changed;
    if (changed)
        announceEntityChanged(kNodeType);
}

void NodesModel::insertNode(DataNode *node, bool changed)
{
    if (!node)
        return;
    if (node->getUID().isEmpty())
        node->setUID(createNewUID());
    if (changed) {
        node->setInsertFlag(true);
        // Only beside nodes that carry ids: a project of nodes without any stays so.
        if (node->getNodeID() <= 0 && givesNodeIds()) {
            // freeNodeId gives 0 when every id is held, and the node then goes in without one.
            if (const int id = freeNodeId())
                node->insert(QStringLiteral("node_id"), id);
        }
    }
    // noteNodeId ignores nodes it has no entry for, so the node is entered with 0 first and then
    // corrected to its real id. If the tally is not built yet, the later count over the registry
    // picks the node up.
    if (m_nodeIds.known && !m_nodeIds.ofNode.contains(node)) {
        m_nodeIds.ofNode.insert(node, 0);
        noteNodeId(node);
    }
    m_nodes.append(node);
    notifyNodeEvent(Insert, node, changed);
}

void NodesModel::updateNode(DataNode *node)
{
    if (!node)
        return;
    m_nodes.update(node);
    node->setUpdateFlag(true);
    notifyNodeEvent(Update, node, true);
}

void NodesModel::removeNode(DataNode *node)
{
    if (!node)
        return;
    // The node stays registered, flagged deleted, so that the commit still finds it and
    // sends its deletion; the registry's lookups pass over it until deleteNode.
    node->setDeleteFlag(true);
    // The node's id stays counted as well, since dropNodeId runs in deleteNode. A new node
    // therefore does not get the id of one whose deletion is still pending.
    notifyNodeEvent(Remove, node, true);
    updateNodeParent(node);
}

void NodesModel::updateNodeParent(DataNode *node)
{
    if (!node)
        return;
    announceItem(node->parent());
}

void NodesModel::deleteNode(DataNode *node)
{
    if (!node)
        return;
    // The references held by the model go before the node is freed: the main neighbour, the
    // registry entry, the tally keyed by the pointer, and the link to its parent.
    if (m_mainNeighbor == node)
        m_mainNeighbor = nullptr;
    m_nodes.remove(node);
    dropNodeId(node);
    node->setParent(nullptr);
    delete node;
}

void NodesModel::updateHB(const QJsonObject &data)
{
    DataNode *node = findNodeByMac(data.value(QStringLiteral("mac")).toString());
    if (!node || !node->updateHB(data))
        return;
    // Live data from the node is announced directly, so it does not mark the project file as
    // changed.
    emit NotifyNodeEvent(Update, node);
    if (auto *anchor = dynamic_cast<Anchor *>(node->parent()))
        emit NotifyAnchorEvent(Update, anchor);
}

void NodesModel::setNodeIDUsed(bool used)
{
    m_nodeIdUsed = used;
}

bool NodesModel::isNodeIDUsed() const
{
    return m_nodeIdUsed;
}

namespace {
// Node ids are 16-bit radio addresses; 0xFFFF is the broadcast address and 0 none.
constexpr int kLastNodeId = 0xFFFE;
} // namespace

// Builds the tally on first use. There is one counter for each id from 0 to 0xFFFF, 65536 in all,
// and larger ids go to the map. ofNode remembers the id under which a node was counted, so that a
// later change can take back exactly that one.
NodesModel::NodeIds &NodesModel::nodeIds() const
{
    NodeIds &ids = m_nodeIds;
    if (ids.known)
        return ids;
    // One pass over the nodes; afterwards each change costs a look-up.
    ids = NodeIds();
    ids.known = true;
    ids.holders.fill(0, kLastNodeId + 2);
    const QList<DataNode *> nodes = m_nodes.getAllNodes();
    ids.ofNode.reserve(nodes.size());
    for (const DataNode *node : nodes) {
        const int id = node->getNodeID();
        ids.ofNode.insert(node, id);
        countNodeId(ids, id, 1);
    }
    return ids;
}

void NodesModel::forgetNodeIds()
{
    m_nodeIds = NodeIds();
}

void NodesModel::noteNodeId(const DataNode *node)
{
    if (!m_nodeIds.known)
        return;
    const auto recorded = m_nodeIds.ofNode.find(node);
    if (recorded == m_nodeIds.ofNode.end())
        return;
    const int id = node->getNodeID();
    if (recorded.value() == id)
        return;
    // The node already carries its new id, so the old one comes from the record: on a change from
    // 5 to 9 the count of 5 goes down and that of 9 goes up.
    countNodeId(m_nodeIds, recorded.value(), -1);
    recorded.value() = id;
    countNodeId(m_nodeIds, id, 1);
}

void NodesModel::dropNodeId(const DataNode *node)
{
    if (!m_nodeIds.known)
        return;
    const auto recorded = m_nodeIds.ofNode.find(node);
    if (recorded == m_nodeIds.ofNode.end())
        return;
    // Takes back the recorded id, not the one the node carries now, as the recorded one is what
    // was counted.
    countNodeId(m_nodeIds, recorded.value(), -1);
    m_nodeIds.ofNode.erase(recorded);
}

// Keeps the number of ids taken, the lowest free one and the highest in step with the counters.
// Several nodes may hold one id, so taken moves only when an id gains its first holder or loses
// its last. An id of 0 or below means none and is not counted.
void NodesModel::countNodeId(NodeIds &ids, int id, int delta)
{
    if (id <= 0)
        return;
    int held = 0;
    if (id < ids.holders.size()) {
        held = ids.holders[id] += delta;
        // 0xFFFF has a counter, as the highest id must reflect it, but it can't be given out and
        // so does not count as taken.
        if (id <= kLastNodeId) {
            if (delta > 0 && held == 1)
                ++ids.taken;
            else if (delta < 0 && held == 0) {
                --ids.taken;
                ids.lowestFree = qMin(ids.lowestFree, id);
            }
        }
    } else {
        // A new key starts from 0. Entries that fall back to 0 are removed, so that the last key
        // is an id some node still holds.
        held = ids.beyond[id] += delta;
        if (held <= 0)
            ids.beyond.remove(id);
    }
    if (delta > 0) {
        ids.highest = qMax(ids.highest, id);
        return;
    }
    if (held > 0 || id != ids.highest)
        return;
    // The highest id went: the next one down that a node holds.
    if (!ids.beyond.isEmpty()) {
        ids.highest = ids.beyond.lastKey();
        return;
    }
    // Starts just below the id that went, or at 0xFFFF if that id lay beyond the counters. If 12
    // went and 9 is the next one held, the loop passes 11 and 10 and stops at 9; with none left
    // the highest becomes 0.
    int next = qMin(id, int(ids.holders.size())) - 1;
    while (next > 0 && ids.holders.at(next) == 0)
        --next;
    ids.highest = qMax(next, 0);
}

int NodesModel::highestNodeId() const
{
    return nodeIds().highest;
}

// Gives the number after the highest while there is one: with 1, 2 and 7 held the answer is 8, not
// 3. Gaps are filled only once the highest has reached 0xFFFE. A result of 0 means that no id is
// free.
int NodesModel::freeNodeId() const
{
    NodeIds &ids = nodeIds();
    if (ids.highest < kLastNodeId)
        return ids.highest + 1;
    // Every id below lowestFree is held: the search goes on from there.
    while (ids.lowestFree <= kLastNodeId && ids.holders.at(ids.lowestFree) > 0)
        ++ids.lowestFree;
    return ids.lowestFree <= kLastNodeId ? ids.lowestFree : 0;
}

// Nodes that share an id use up one: ten nodes on nine different ids within the range leave 65525
// of the 65534.
int NodesModel::freeNodeIdCount() const
{
    return kLastNodeId - nodeIds().taken;
}

bool NodesModel::givesNodeIds() const
{
    return m_nodeIdUsed && highestNodeId() > 0;
}

// Looks at each address by itself first and compares them afterwards, since duplicates show only
// once all keys are gathered. A node can collect several error bits in one run.
bool NodesModel::checkNodeMacAddresses()
{
    const QList<DataNode *> nodes = m_nodes.getAllNodes();
    for (DataNode *node : nodes)
        node->delError(kAllNodeErrorBits);

    int findings = 0;
    // Key -> nodes that produced it, in registry order. Keys are the full 16-character MAC
    // when the project uses node ids, else the last four characters (the short address a
    // node without an id is known by on the radio network).
    QHash<QString, QList<DataNode *>> byKey;
    QStringList keyOrder;
    for (DataNode *node : nodes) {
        if (node->isDeleted())
            continue;
        const QString mac = node->getMac();
        const int length = mac.size();
        if (length != 12 && length != 16) {
            node->addError(MacLengthError);
            ++findings;
        }
        for (QChar c : mac) {
            if (!isHexDigit(c)) {
                node->addError(MacSymbolError);
                ++findings;
                break;
            }
        }
        // Fewer than four characters leave no ending to compare, and the length error is already
        // noted.
        if (length < 4)
            continue;
        const QString ending = mac.right(4);
        // A 48-bit MAC is widened to 64 bits by putting FFFE in its middle, so the four characters
        // from index 6 must read so, as in AABBCCFFFE112233.
        if (length == 16 && mac.midRef(6, 4) != QLatin1String("FFFE")) {
            node->addError(MacMiddleError);
            ++findings;
        }
        if (ending == QLatin1String("0000") || ending == QLatin1String("FFFF")
            || ending == QLatin1String("FFFD")) {
            node->addError(MacEndingError);
            ++findings;
        }
        const QString key = m_nodeIdUsed ? fullMacAddress(mac) : ending;
        auto it = byKey.find(key);
        if (it == byKey.end()) {
            // A QHash has no dependable order, so the keys are also listed in the order they first
            // came up.
            keyOrder.append(key);
            byKey.insert(key, {node});
        } else {
            it->append(node);
        }
    }

    for (const QString &key : qAsConst(keyOrder)) {
        const QList<DataNode *> &sharing = byKey[key];
        if (sharing.size() < 2)
            continue;
        // The length of the key tells which form was compared. Each node of the group gets the
        // bit, yet the group counts as one finding.
        const int bit = key.size() == 4 ? MacDuplicateShortError : MacDuplicateError;
        for (DataNode *node : sharing)
            node->addError(bit);
        ++findings;
    }
    return findings == 0;
}

// ---------------------------------------------------------------------------------------
// Associations

QList<NodeAssociation *> NodesModel::getAssociations()
{
    return m_nodes.getAssociations();
}

DataNode *NodesModel::getAssociation(Anchor *anchor)
{
    return anchor ? m_nodes.getAssociation(anchor) : nullptr;
}

DataNode *NodesModel::getAssociation(TrackableObject *trackable)
{
    return trackable ? m_nodes.getAssociation(trackable) : nullptr;
}

void NodesModel::createAssociation(Anchor *anchor, const QString &mac)
{
    if (!anchor)
        return;
    if (DataNode *old = m_nodes.getAssociation(anchor)) {
        m_nodes.deleteAssociation(old);
        emit NotifyNodeEvent(Update, old);
    }
    anchor->remove(QStringLiteral("mac_address"));
    // A node that another item still holds leaves that item first, so the item does not
    // keep claiming (and showing) a node it no longer has.
    if (DataNode *node = m_nodes.findNodeByMac(mac)) {
        if (node->parent() && node->parent() != anchor)
            deleteAssociation(node);
        m_nodes.createAssociation(anchor, node);
        emit NotifyNodeEvent(Update, node);
    }
    // Sent even when no node has that MAC, because the anchor has lost its former node and stored
    // address by then.
    emit NotifyAnchorEvent(Update, anchor);
    announceEntityChanged(kAssociationType);
}

void NodesModel::createAssociation(TrackableObject *trackable, const QString &mac)
{
    if (!trackable)
        return;
    // The trackable lets go of its present node first, then the wanted node leaves any other item,
    // and the link comes last. Linking earlier could leave two items claiming one node.
    if (DataNode *old = m_nodes.getAssociation(trackable)) {
        m_nodes.deleteAssociation(old);
        emit NotifyNodeEvent(Update, old);
    }
    trackable->remove(QStringLiteral("mac_address"));
    DataNode *holder = m_nodes.findFirstNodeByMac(mac);
    if (holder && holder->parent() && holder->parent() != trackable)
        deleteAssociation(holder);
    if (DataNode *node = m_nodes.createAssociation(trackable, mac))
        emit NotifyNodeEvent(Update, node);
    emit NotifyTrackEvent(Update, trackable);
    announceEntityChanged(kAssociationType);
}

void NodesModel::createAssociation(Anchor *anchor, DataNode *node)
{
    // A null node passes on an empty MAC, so the anchor's present node is still released.
    createAssociation(anchor, node ? node->getMac() : QString());
}

void NodesModel::createAssociation(TrackableObject *trackable, DataNode *node)
{
    createAssociation(trackable, node ? node->getMac() : QString());
}

void NodesModel::deleteAssociation(DataNode *node)
{
    if (!node || !node->parent())
        return;
    // The holder is read before the link is cut, as it must still be flagged for sync, lose its
    // stored address and be announced afterwards.
    IProperties *former = node->parent();
    m_nodes.deleteAssociation(node);
    emit NotifyNodeEvent(Update, node);
    announceEntityChanged(kAssociationType);
    former->setUpdateFlag(true);
    if (dynamic_cast<Anchor *>(former) || dynamic_cast<TrackableObject *>(former)) {
        former->remove(QStringLiteral("mac_address"));
        announceItem(former);
    }
}

// ---------------------------------------------------------------------------------------
// Helpers

void NodesModel::detachNodes(IProperties *item)
{
    // Works on a copy, since taking the parent away may alter the item's own list of children. A
    // child that already has another parent keeps it.
    const QList<IProperties *> children = item->getChildren();
    for (IProperties *child : children) {
        if (child->parent() == item)
            child->setParent(nullptr);
    }
}

// Leaves m_anchorNames outdated, so the caller must reset it before names are looked up again, as
// setAnchors does.
void NodesModel::releaseAnchors(const QList<Anchor *> &kept)
{
    if (m_anchors.isEmpty())
        return;
    const QSet<Anchor *> keptSet(kept.cbegin(), kept.cend());
    const QList<Anchor *> previous = m_anchors;
    for (Anchor *anchor : previous) {
        if (keptSet.contains(anchor))
            continue;
        // Taken out of both lists before it is freed, so neither keeps a pointer to it.
        m_anchors.removeAll(anchor);
        m_selectedAnchors.removeAll(anchor);
        detachNodes(anchor);
        delete anchor;
    }
    invalidateAnchorIndex();
}

void NodesModel::releaseTrackables(const QList<TrackableObject *> &kept)
{
    if (m_trackables.isEmpty())
        return;
    const QSet<TrackableObject *> keptSet(kept.cbegin(), kept.cend());
    const QList<TrackableObject *> previous = m_trackables;
    for (TrackableObject *trackable : previous) {
        if (keptSet.contains(trackable))
            continue;
        m_trackables.removeAll(trackable);
        m_selectedTrackables.removeAll(trackable);
        detachNodes(trackable);
        delete trackable;
    }
}

// Tells listeners alone: it marks no change and refiles no name. A null item fails both casts, so
// a node without a parent needs no check in updateNodeParent.
void NodesModel::announceItem(IProperties *item)
{
    if (auto *anchor = dynamic_cast<Anchor *>(item))
        emit NotifyAnchorEvent(Update, anchor);
    else if (auto *trackable = dynamic_cast<TrackableObject *>(item))
        emit NotifyTrackEvent(Update, trackable);
}
