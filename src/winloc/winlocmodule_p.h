#pragma once

#include "winloc/clusteritem.h"

#include <functional>

// Visits every item below root, depth first in children order (a child, then its own
// subtree); stops when visit says so. Children that are not tree items are passed over.
inline bool walkClusterTree(const IProperties *root, const std::function<bool(ClusterItem *)> &visit)
{
    if (!root)
        return false;
    for (IProperties *child : root->getChildren()) {
        auto *item = dynamic_cast<ClusterItem *>(child);
        if (!item)
            continue;
        if (visit(item) || walkClusterTree(item, visit))
            return true;
    }
    return false;
}

// The direct children of an item that are tree items of one of the types (flags).
inline QList<ClusterItem *> clusterChildren(const IProperties *parent, int types)
{
    QList<ClusterItem *> children;
    if (!parent)
        return children;
    // A cluster's children run to thousands: room for them at once, not by repeated growth.
    children.reserve(parent->getChildren().size());
    for (IProperties *child : parent->getChildren()) {
        auto *item = dynamic_cast<ClusterItem *>(child);
        if (item && (item->getItemType() & types))
            children.append(item);
    }
    return children;
}
