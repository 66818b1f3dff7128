// The nodes model: the neighbour lists of the main node and the statistics read from them.
#include "document/nodesmodel.h"

#include "document/anchor.h"
#include "document/datanode.h"
#include "document/trackableobject.h"

#include <QLineF>
#include <QtMath>

namespace {

// Each item's record under this key describes its radio link with the main neighbour. Inside it,
// "tx" holds what the main node reported about the item, "rx" what the item's node reported about
// the main node, and "angle" the direction between the two in whole degrees, absent when it can't
// be worked out.
const QString kNeighborKey = QStringLiteral("neighbor");
const QString kTxKey = QStringLiteral("tx");
const QString kRxKey = QStringLiteral("rx");
const QString kAngleKey = QStringLiteral("angle");

} // namespace

DataNode *NodesModel::getMainNeighbor() const
{
    return m_mainNeighbor;
}

// The main node is stored before the old records go, so a listener reacting to the Update signals
// already sees the new one. Records are relative to the main node, so they are dropped even when
// the same node is set again; null just leaves no main node.
void NodesModel::updateNeighbors(DataNode *node)
{
    m_mainNeighbor = node;
    clearNeighbors();
}

void NodesModel::clearNeighbors()
{
    // Directly connected listeners run inside this loop, which walks the member list itself, so
    // they must not add or remove anchors.
    for (Anchor *anchor : qAsConst(m_anchors))
        clearNeighbor(anchor);
    for (TrackableObject *trackable : qAsConst(m_trackables))
        clearNeighbor(trackable);
}

void NodesModel::clearNeighbor(Anchor *anchor)
{
    // Update goes out only if a record was there. The signal is emitted directly, without
    // EntityChanged, since link data is live state and not an edit.
    if (anchor && anchor->contains(kNeighborKey)) {
        anchor->remove(kNeighborKey);
        emit NotifyAnchorEvent(Update, anchor);
    }
}

void NodesModel::clearNeighbor(TrackableObject *trackable)
{
    if (trackable && trackable->contains(kNeighborKey)) {
        trackable->remove(kNeighborKey);
        emit NotifyTrackEvent(Update, trackable);
    }
}

// Takes the main node's own report and spreads it over the anchors; trackables are not touched.
// The parameter main serves only to skip its own anchor, while calcAngle measures against
// m_mainNeighbor, so both have to be the same node for the angles to fit.
void NodesModel::updateNeighborsTx(DataNode *main, const QVariant &nbrs)
{
    // Of two entries for one address the later one counts.
    QHash<QString, QVariant> byAddress;
    const QVariantList entries = nbrs.toList();
    for (const QVariant &entry : entries) {
        const QVariantMap fields = entry.toMap();
        // Upper case because the look-up below compares exactly with getHexAddress().
        byAddress.insert(fields.value(QStringLiteral("addr")).toString().toUpper(), entry);
    }

    IProperties *mainItem = main ? main->parent() : nullptr;
    for (Anchor *anchor : qAsConst(m_anchors)) {
        if (!anchor || anchor->isDeleted() || (mainItem && anchor == mainItem))
            continue;
        DataNode *node = anchor->getChildNode();
        if (!node)
            continue;
        const QVariantMap before = anchor->value(kNeighborKey).toMap();
        QVariantMap record = before;
        const auto entry = byAddress.constFind(node->getHexAddress());
        if (entry != byAddress.constEnd()) {
            record.insert(kTxKey, entry.value());
            const int angle = calcAngle(anchor);
            if (angle >= 0)
                record.insert(kAngleKey, angle);
            else
                record.remove(kAngleKey);
        } else if (record.contains(kTxKey)) {
            // The main node no longer lists this anchor: only "tx" goes, the anchor's own "rx"
            // stays.
            record.remove(kTxKey);
        } else {
            continue;
        }
        // The list comes again about once a second: only a change is announced.
        if (record == before && anchor->contains(kNeighborKey))
            continue;
        anchor->insert(kNeighborKey, record);
        emit NotifyAnchorEvent(Update, anchor);
    }
}

// The opposite direction: a node's own report, of which only the first entry naming the main node
// counts. A report without such an entry leaves the earlier "rx" in place.
void NodesModel::updateNeighborsRx(DataNode *node, const QVariant &nbrs)
{
    if (!m_mainNeighbor || !node || !node->parent())
        return;
    const QString mainAddress = m_mainNeighbor->getHexAddress();
    const QVariantList entries = nbrs.toList();
    for (const QVariant &entry : entries) {
        if (entry.toMap().value(QStringLiteral("addr")).toString().toUpper() != mainAddress)
            continue;
        IProperties *item = node->parent();
        // The kind of item decides which signal announces the change.
        auto *anchor = dynamic_cast<Anchor *>(item);
        auto *trackable = dynamic_cast<TrackableObject *>(item);
        if (!anchor && !trackable)
            return;
        const QVariantMap before = item->value(kNeighborKey).toMap();
        QVariantMap record = before;
        record.insert(kRxKey, entry);
        const int angle = calcAngle(item);
        if (angle >= 0)
            record.insert(kAngleKey, angle);
        else
            record.remove(kAngleKey);
        if (record == before && item->contains(kNeighborKey))
            return;
        item->insert(kNeighborKey, record);
        if (anchor)
            emit NotifyAnchorEvent(Update, anchor);
        else
            emit NotifyTrackEvent(Update, trackable);
        return;
    }
}

// The statistics are nested by MAC, listener first, then the node heard. With main node M and
// stats {M: {A: p}, A: {M: q}}, the anchor of A gets "tx" p and "rx" q.
void NodesModel::updateStatisticNeighbors(const QHash<QString, QVariant> &stats)
{
    if (!m_mainNeighbor)
        return;
    const QString mainMac = m_mainNeighbor->getMac();
    const QHash<QString, QVariant> heardByMain = stats.value(mainMac).toHash();

    for (Anchor *anchor : qAsConst(m_anchors)) {
        if (!anchor || anchor->isDeleted())
            continue;
        DataNode *node = anchor->getChildNode();
        if (!node)
            continue;
        const QString mac = node->getMac();
        if (mac == mainMac)
            continue;
        QHash<QString, QVariant> record = anchor->value(kNeighborKey).toHash();

        bool write = false;
        const bool heardByMainNode = heardByMain.contains(mac);
        if (heardByMainNode) {
            record.insert(kTxKey, heardByMain.value(mac));
            // Set without comparing values, so an anchor heard either way is written and announced
            // on every call.
            write = true;
        } else if (record.contains(kTxKey)) {
            record.remove(kTxKey);
            write = true;
        }

        const QVariant heardFromMain = stats.value(mac).toHash().value(mainMac);
        if (heardFromMain.isValid()) {
            record.insert(kRxKey, heardFromMain);
            write = true;
        } else if (record.contains(kRxKey)) {
            record.remove(kRxKey);
            write = true;
        }

        // Heard either way: the bearing from the main anchor goes with the figures.
        if (heardByMainNode || heardFromMain.isValid()) {
            const int angle = calcAngle(anchor);
            if (angle >= 0)
                record.insert(kAngleKey, angle);
            else
                record.remove(kAngleKey);
        }

        if (!write)
            continue;
        anchor->insert(kNeighborKey, record);
        emit NotifyAnchorEvent(Update, anchor);
    }
}

// Returns 0 to 360, or -1 when there is no main node or either end is neither an anchor nor a
// trackable; callers then drop the stored angle.
int NodesModel::calcAngle(IProperties *item) const
{
    // Plan point of an anchor or of a trackable's newest position; false for other items.
    auto planPoint = [](IProperties *source, QPointF *point) {
        if (dynamic_cast<Anchor *>(source)) {
            *point = QPointF(source->value(QStringLiteral("loc_x")).toDouble(),
                             source->value(QStringLiteral("loc_y")).toDouble());
            return true;
        }
        if (auto *trackable = dynamic_cast<TrackableObject *>(source)) {
            const Position position = trackable->getPosition();
            *point = QPointF(position.value(QStringLiteral("x")).toDouble(),
                             position.value(QStringLiteral("y")).toDouble());
            return true;
        }
        return false;
    };

    if (!item || !m_mainNeighbor)
        return -1;
    QPointF from;
    QPointF to;
    if (!planPoint(item, &from) || !planPoint(m_mainNeighbor->parent(), &to))
        return -1;
    // Degrees counter-clockwise from the x axis with y growing downwards (the plan's axes).
    const qreal angle = QLineF(from, to).angle();
    // Rounds to the nearest degree, so 359.5 and above becomes 360, not 0.
    return qFloor(angle + 0.5);
}
