/*
 * Builds small TDOA setups directly on the document classes. Anchors and radio nodes go into a
 * nodes model and are associated there, connectors go into a schedule, and schedule entries are
 * made as plain JSON.
 */
#include "support/tdoafixture.h"

#include "document/anchor.h"
#include "document/datanode.h"
#include "document/nodesmodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"

#include <QJsonObject>

namespace TDOAFixture {

Anchor *addAnchor(NodesModel &nodes, const QString &uid, const QString &mac)
{
    auto *anchor = new Anchor(nullptr);
    anchor->setUID(uid);
    // The uid doubles as the name, so a test can tell anchors apart by either.
    anchor->insert(QStringLiteral("name"), uid);
    nodes.insertAnchor(anchor, false);
    if (!mac.isEmpty()) {
        auto *node = new DataNode(nullptr);
        node->setMac(mac);
        nodes.insertNode(node, false);
        nodes.createAssociation(anchor, node);
    }
    return anchor;
}

DataNode *nodeOf(Anchor *anchor)
{
    return anchor ? anchor->getChildNode() : nullptr;
}

TDOAScheduleItem *addConnector(TDOASchedule &schedule, const QString &src, const QString &dst,
                               const QString &slot, int dimension)
{
    auto *item = new TDOAScheduleItem(nullptr);
    item->insert(QStringLiteral("src_uid"), src);
    item->insert(QStringLiteral("dst_uid"), dst);
    item->insert(QStringLiteral("dimension"), dimension);
    // Only a null text skips the slot; an empty but non-null one is still handed to setSlot.
    if (!slot.isNull())
        item->setSlot(slot);
    schedule.appendItem(item);
    return item;
}

QJsonObject entryV2(const QString &addr, int slot, int sect, int dim, int marginMm)
{
    // "et" is fixed at 0; a test that needs another value sets it in the returned object.
    return QJsonObject{{"addr", addr}, {"slot", slot}, {"sect", sect}, {"dim", dim}, {"et", 0}, {"margin", marginMm}};
}

} // namespace TDOAFixture
