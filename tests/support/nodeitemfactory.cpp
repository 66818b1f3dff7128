/*
 * Makes anchors, nodes and trackables with only the properties a test names, so that a missing
 * property can be tested apart from an empty one. Each item is allocated with new and handed to
 * the caller, without being added to a model here.
 */
#include "support/nodeitemfactory.h"

#include "document/anchor.h"
#include "document/datanode.h"
#include "document/trackableobject.h"

Anchor *NodeItemFactory::anchor(const QString &name, const QString &uid, const QString &areaUid,
                                double xMm, double yMm)
{
    auto *item = new Anchor();
    // Null and empty differ: a null name leaves the property out, while "" stores an empty name.
    if (!name.isNull())
        item->insert(QStringLiteral("name"), name);
    if (!uid.isEmpty())
        item->insert(QStringLiteral("uid"), uid);
    item->insert(QStringLiteral("sublocation_uid"), areaUid);
    item->insert(QStringLiteral("loc_x"), xMm);
    item->insert(QStringLiteral("loc_y"), yMm);
    return item;
}

DataNode *NodeItemFactory::node(const QString &uid, const QString &mac, int nodeId)
{
    auto *item = new DataNode();
    if (!uid.isEmpty())
        item->insert(QStringLiteral("uid"), uid);
    // The uid doubles as the name, even when it is empty and no uid is stored.
    item->insert(QStringLiteral("name"), uid);
    item->insert(QStringLiteral("mac_address"), mac);
    // 0 means no node_id property at all.
    if (nodeId)
        item->insert(QStringLiteral("node_id"), nodeId);
    return item;
}

TrackableObject *NodeItemFactory::trackable(const QString &name, const QString &uid,
                                            const QString &areaUid, int xMm, int yMm)
{
    auto *item = new TrackableObject();
    if (!name.isNull())
        item->insert(QStringLiteral("name"), name);
    if (!uid.isEmpty())
        item->insert(QStringLiteral("uid"), uid);
    // An empty but non-null areaUid still gives a position.
    if (!areaUid.isNull()) {
        Position position;
        position.insert(QStringLiteral("x"), xMm);
        position.insert(QStringLiteral("y"), yMm);
        position.insert(QStringLiteral("sl_id"), areaUid);
        item->setPosition(position);
    }
    return item;
}
