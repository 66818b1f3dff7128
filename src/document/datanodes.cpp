/*
 * Keeps the registry of radio nodes: it owns them, finds them by several keys and ties them to the
 * anchors and trackables that carry them. Filing a node puts it into one hash per key and stores a
 * copy of those keys in m_filed. Nodes can change outside the registry, so update has to follow a
 * change of uid, MAC or node id; it uses the stored copy to find the entries to move. Lookups pass
 * over nodes flagged deleted, while associations are made by setting a node's parent and marking
 * the changed items for update.
 */
#include "document/datanodes.h"

#include "common/log.h"
#include "common/utils.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/nodeassociation.h"
#include "document/trackableobject.h"

#include <algorithm>

namespace {
const QString kMac = QStringLiteral("mac_address");
const QString kUid = QStringLiteral("uid");
const QString kName = QStringLiteral("name");
// The key under which an association record names its carrier depends on the carrier: this one for
// an anchor, the next for a trackable.
const QString kWinUid = QStringLiteral("win_uid");
const QString kObjUid = QStringLiteral("obj_uid");
const QString kAnchorType = QStringLiteral("WIN");
const QString kTagType = QStringLiteral("TO");

// findLive takes a plain function pointer to read a key from a node, which this function and the
// next two supply. Each must read the key just as file does, or the walk in findLive would miss
// nodes.
QString uidOf(const DataNode *node)
{
    return node->getUID();
}

QString macOf(const DataNode *node)
{
    return node->getMac();
}

QString addressOf(const DataNode *node)
{
    return node->getHexAddress();
}

// A node flagged deleted stays registered only until the commit has sent its deletion, and
// lookups pass over it. When the index names such a node, a live node filed under the same
// key before it (the index keeps one node per key) is found instead.
DataNode *findLive(const QHash<QString, DataNode *> &index, const QList<DataNode *> &nodes,
                   const QString &key, QString (*keyOf)(const DataNode *))
{
    DataNode *node = index.value(key);
    if (!node || !node->isDeleted())
        return node;
    // Reached only when the indexed node is flagged deleted. A key missing from the index has
    // already returned null above, so ordinary misses do not pay for this walk over all nodes.
    for (DataNode *candidate : nodes) {
        if (!candidate->isDeleted() && keyOf(candidate) == key)
            return candidate;
    }
    return nullptr;
}
// A live node whose MAC, in either form, is the 16-character fullMac.
bool bearsFullMac(const DataNode *node, const QString &fullMac)
{
    return !node->isDeleted() && isFullMacOf(node->getMac(), fullMac);
}

} // namespace

DataNodes::DataNodes() = default;

DataNodes::~DataNodes()
{
    clear();
}

// The three single-node indexes let the last node filed win a shared key, while m_byFullMac keeps
// all nodes of an address. The order number is given once here and kept by update, so it records
// registration order. Must run once per node, which append ensures.
void DataNodes::file(DataNode *node)
{
    FiledKeys keys{node->getUID(), node->getMac(), node->getHexAddress(), fullMacAddress(node->getMac()),
                   m_nextOrder++};
    m_byUid.insert(keys.uid, node);
    m_byMac.insert(keys.mac, node);
    m_byAddress.insert(keys.address, node);
    m_byFullMac[keys.fullMac].append(node);
    m_filed.insert(node, keys);
    m_names.append(node);
}

void DataNodes::fileFullMac(DataNode *node, FiledKeys &keys)
{
    const QString fullMac = fullMacAddress(node->getMac());
    if (fullMac == keys.fullMac)
        return;
    // A list left empty is erased with its key, so changing MACs do not leave empty entries behind
    // in the hash.
    const auto former = m_byFullMac.find(keys.fullMac);
    if (former != m_byFullMac.end()) {
        former->removeOne(node);
        if (former->isEmpty())
            m_byFullMac.erase(former);
    }
    keys.fullMac = fullMac;
    m_byFullMac[fullMac].append(node);
}

QVector<DataNode *> DataNodes::filedByFullMac(const QString &mac) const
{
    return filedUnder(fullMacAddress(mac));
}

QVector<DataNode *> DataNodes::filedUnder(const QString &fullMac) const
{
    QVector<DataNode *> nodes = m_byFullMac.value(fullMac);
    if (nodes.size() > 1) {
        // A node whose MAC changed is appended to its new list late, whatever its age, so list
        // order is not registration order. If the nodes with orders 0 and 2 share an address and
        // node 1 moves to it, the list reads 0, 2, 1 until sorted.
        std::sort(nodes.begin(), nodes.end(), [this](const DataNode *a, const DataNode *b) {
            return m_filed.value(a).order < m_filed.value(b).order;
        });
    }
    return nodes;
}

void DataNodes::eraseEntry(QHash<QString, DataNode *> &index, const QString &key, const DataNode *node)
{
    // Another node may have taken over the key since; its entry must survive, hence the comparison
    // with the node.
    const auto it = index.find(key);
    if (it != index.end() && it.value() == node)
        index.erase(it);
}

void DataNodes::append(DataNode *node)
{
    if (!node)
        return;
    // A second append of the same node only refreshes its keys, so m_nodes holds it once and clear
    // deletes it once.
    if (m_filed.contains(node)) {
        update(node);
        return;
    }
    const QString uid = node->getUID();
    if (DataNode *previous = m_byUid.value(uid)) {
        Log::log(LogWarning,
                 QStringLiteral("Node %1 has the uid \"%2\" of node %3; both are kept")
                     .arg(node->getMac(), uid, previous->getMac()),
                 QStringLiteral(__FILE__), __LINE__);
    }
    m_nodes.append(node);
    file(node);
}

void DataNodes::setNodes(const QList<DataNode *> &nodes)
{
    for (DataNode *node : nodes)
        append(node);
}

// Takes the node out of the registry without deleting it or changing its parent; from then on
// clear no longer frees it.
void DataNodes::remove(DataNode *node)
{
    if (!node)
        return;
    m_selection.removeAll(node);
    const bool registered = m_filed.contains(node);
    // For a node that was never filed, take returns empty keys. The erasures below remain harmless
    // then, because eraseEntry compares the node before erasing.
    const FiledKeys filed = m_filed.take(node);
    if (registered) {
        const auto sharing = m_byFullMac.find(filed.fullMac);
        if (sharing != m_byFullMac.end()) {
            sharing->removeOne(node);
            if (sharing->isEmpty())
                m_byFullMac.erase(sharing);
        }
    }
    m_names.remove(node);
    // Both the filed and the current key are tried, since the node may have changed after it was
    // last filed.
    for (const QString &key : {filed.uid, node->getUID()})
        eraseEntry(m_byUid, key, node);
    for (const QString &key : {filed.mac, node->getMac()})
        eraseEntry(m_byMac, key, node);
    for (const QString &key : {filed.address, node->getHexAddress()})
        eraseEntry(m_byAddress, key, node);
    m_nodes.removeAll(node);
}

void DataNodes::clear()
{
    m_selection.clear();
    m_byUid.clear();
    m_byMac.clear();
    m_byAddress.clear();
    m_byFullMac.clear();
    m_names.clear();
    m_filed.clear();
    m_nextOrder = 0;
    // The list is copied and emptied before the first delete, so m_nodes does not hold pointers to
    // destroyed nodes while the loop runs.
    const QList<DataNode *> nodes = m_nodes;
    m_nodes.clear();
    for (DataNode *node : nodes) {
        // The anchor or trackable that carries the node outlives it.
        node->setParent(nullptr);
        delete node;
    }
}

// Includes nodes flagged deleted, unlike the find methods below.
QList<DataNode *> DataNodes::getAllNodes() const
{
    return m_nodes;
}

DataNode *DataNodes::findNodeByUID(const QString &uid) const
{
    return findLive(m_byUid, m_nodes, uid, uidOf);
}

DataNode *DataNodes::findNodeByMac(const QString &mac) const
{
    // Text in upper case already (what the stream sends) is looked up as it is, not copied.
    if (DataNode::isNormalizedMac(mac))
        return findLive(m_byMac, m_nodes, mac, macOf);
    return findLive(m_byMac, m_nodes, mac.toUpper(), macOf);
}

DataNode *DataNodes::findNodeByAddr(const QString &address) const
{
    // Filed addresses are upper case, so the text is raised to match: "001a" finds the node with
    // id 26.
    return findLive(m_byAddress, m_nodes, address.toUpper(), addressOf);
}

// Gives the earliest registered live node with this MAC, where findNodeByMac prefers the one the
// index names, usually the latest filed. The full-MAC list is used because m_byMac keeps a single
// node per key.
DataNode *DataNodes::findFirstNodeByMac(const QString &mac) const
{
    const QString upper = DataNode::isNormalizedMac(mac) ? mac : mac.toUpper();
    for (DataNode *node : filedByFullMac(upper)) {
        // The 12- and 16-character forms of an address share one list, so AABBCCDDEEFF also brings
        // up AABBCCFFFEDDEEFF; the exact comparison drops the other form.
        if (!node->isDeleted() && node->getMac() == upper)
            return node;
    }
    return nullptr;
}

QList<DataNode *> DataNodes::findNodesByFullMac(const QString &mac) const
{
    const QString fullMac = fullMacAddress(mac);
    QList<DataNode *> found;
    for (DataNode *node : filedUnder(fullMac)) {
        // The node's present MAC is checked again, because a node changed since its last filing
        // still stands in the list of its former address.
        if (bearsFullMac(node, fullMac))
            found.append(node);
    }
    return found;
}

// Nodes in passed are skipped, so a caller that adds each result to the set and calls again steps
// through the nodes of one address in registration order.
DataNode *DataNodes::findFirstNodeByFullMac(const QString &mac, const QSet<const DataNode *> &passed) const
{
    const QString fullMac = fullMacAddress(mac);
    const auto filed = m_byFullMac.constFind(fullMac);
    if (filed == m_byFullMac.cend())
        return nullptr;
    const auto found = [&](DataNode *node) {
        return !passed.contains(node) && bearsFullMac(node, fullMac);
    };
    // One node under an address, as most are, needs no copy in append order.
    if (filed->size() == 1)
        return found(filed->constFirst()) ? filed->constFirst() : nullptr;
    for (DataNode *node : filedUnder(fullMac)) {
        if (found(node))
            return node;
    }
    return nullptr;
}

int DataNodes::countNodesByFullMac(const QString &mac) const
{
    const QString fullMac = fullMacAddress(mac);
    const auto filed = m_byFullMac.constFind(fullMac);
    if (filed == m_byFullMac.cend())
        return 0;
    int count = 0;
    // Order does not matter for a count, so the list is read in place without the copy and sort of
    // filedUnder.
    for (const DataNode *node : *filed) {
        if (bearsFullMac(node, fullMac))
            ++count;
    }
    return count;
}

void DataNodes::update(DataNode *node)
{
    const auto filed = node ? m_filed.find(node) : m_filed.end();
    if (filed == m_filed.end())
        return;
    // A node stands at most once in each index, under the key it was last filed with: moving
    // it there is one look-up per index, where updateHash would walk the whole index.
    const auto move = [node](QHash<QString, DataNode *> &index, QString &filedKey, const QString &key) {
        // If another node holds the key, this one takes it over; the other node stays in m_nodes
        // and keeps its own filed keys.
        if (index.value(key) != node) {
            eraseEntry(index, filedKey, node);
            index.insert(key, node);
        }
        filedKey = key;
    };
    move(m_byUid, filed->uid, node->getUID());
    move(m_byMac, filed->mac, node->getMac());
    move(m_byAddress, filed->address, node->getHexAddress());
    fileFullMac(node, *filed);
    m_names.refile(node);
}

// Needs no knowledge of the former key, at the cost of a pass over the index, and leaves m_filed
// untouched.
void DataNodes::updateHash(QHash<QString, DataNode *> &index, DataNode *node, const KeyFunction &key)
{
    const QString current = key(node);
    if (index.value(current) == node)
        return;
    // The node's entries under its former keys go; entries of other nodes stay, so no
    // other node loses its keys because this one changed.
    for (auto it = index.begin(); it != index.end();) {
        if (it.value() == node)
            it = index.erase(it);
        else
            ++it;
    }
    index.insert(current, node);
}

void DataNodes::reindex(DataNode *node, const QString &oldUid)
{
    if (!node)
        return;
    eraseEntry(m_byUid, oldUid, node);
    m_byUid.insert(node->getUID(), node);
    const auto filed = m_filed.find(node);
    // The stored uid must follow the index, or a later update or remove would look for the entry
    // under the old uid.
    if (filed != m_filed.end())
        filed->uid = node->getUID();
}

void DataNodes::refileName(DataNode *node)
{
    m_names.refile(node);
}

void DataNodes::checkName(DataNode *node)
{
    if (!node)
        return;
    const QString name = uniqueName(node, node->value(kName).toString());
    // An empty result leaves the name as it stands.
    if (name.isEmpty())
        return;
    node->insert(kName, name);
    m_names.refile(node);
}

QString DataNodes::uniqueName(const DataNode *node, const QString &wanted)
{
    // A name changed unseen shows on the node asked about: the names are filed anew then.
    if (m_names.isStale(node))
        m_names.reset(m_nodes);
    return m_names.uniqueName(node, wanted);
}

bool DataNodes::hasChanges() const
{
    for (const DataNode *node : m_nodes) {
        if (node->getChangedFlags() != 0)
            return true;
    }
    return false;
}

const QList<DataNode *> &DataNodes::getSelectedNodes() const
{
    return m_selection;
}

void DataNodes::setSelectedNodes(const QList<DataNode *> &nodes)
{
    m_selection = nodes;
}

// The records are new on each call, have no parent and are not kept here, so the caller has to
// delete them. Nodes without a parent, or with one that is neither anchor nor trackable, yield
// none.
QList<NodeAssociation *> DataNodes::getAssociations()
{
    QList<NodeAssociation *> records;
    for (const DataNode *node : m_nodes) {
        IProperties *carrier = node->parent();
        if (!carrier)
            continue;
        QString uidKey;
        if (dynamic_cast<Anchor *>(carrier))
            uidKey = kWinUid;
        else if (dynamic_cast<TrackableObject *>(carrier))
            uidKey = kObjUid;
        else
            continue;
        auto *record = new NodeAssociation(nullptr);
        record->insert(kMac, node->value(kMac));
        record->insert(uidKey, carrier->value(kUid));
        records.append(record);
    }
    return records;
}

DataNode *DataNodes::getAssociation(IProperties *item)
{
    if (!item)
        return nullptr;
    // A node associated with the item stands among the item's children: those are read
    // instead of every node, and of several the first registered wins.
    DataNode *found = nullptr;
    quint64 foundOrder = 0;
    for (IProperties *child : item->getChildren()) {
        auto *node = dynamic_cast<DataNode *>(child);
        if (!node || node->isDeleted() || node->parent() != item)
            continue;
        // A child that is not registered here has no order number and is passed over.
        const auto filed = m_filed.constFind(node);
        if (filed == m_filed.cend())
            continue;
        if (!found || filed->order < foundOrder) {
            found = node;
            foundOrder = filed->order;
        }
    }
    return found;
}

DataNode *DataNodes::createAssociation(Anchor *anchor, const QString &mac)
{
    DataNode *node = findNodeByMac(mac);
    if (!node)
        return nullptr;
    return createAssociation(anchor, node);
}

DataNode *DataNodes::createAssociation(Anchor *anchor, DataNode *node)
{
    // Without an anchor the node comes back unassociated, so a non-null result alone does not
    // prove that a link was made.
    if (!anchor || !node)
        return node;
    node->setParent(anchor);
    // The node is marked for update only when its type really changes, while the anchor is marked
    // each time.
    if (node->getType() != kAnchorType) {
        node->setType(kAnchorType);
        node->setUpdateFlag(true);
    }
    anchor->insert(kMac, node->value(kMac));
    anchor->setUpdateFlag(true);
    return node;
}

DataNode *DataNodes::createAssociation(TrackableObject *trackable, const QString &mac)
{
    // Of several live nodes with this MAC the earliest registered is taken, whereas the anchor
    // overload goes through findNodeByMac.
    DataNode *found = findFirstNodeByMac(mac);
    if (!found || !trackable)
        return nullptr;
    found->setParent(trackable);
    if (found->getType() != kTagType) {
        found->setType(kTagType);
        found->setUpdateFlag(true);
    }
    trackable->insert(kMac, mac);
    trackable->setUpdateFlag(true);
    return found;
}

// Returns false for a null node or one without a carrier. The node stays registered and keeps its
// type; the carrier alone is marked for update.
bool DataNodes::deleteAssociation(DataNode *node)
{
    IProperties *carrier = node ? node->parent() : nullptr;
    if (!carrier)
        return false;
    carrier->setUpdateFlag(true);
    node->setParent(nullptr);
    return true;
}
