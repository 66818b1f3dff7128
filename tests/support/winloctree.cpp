/*
 * Makes one item under its parent and inserts the keys in the order given.
 */
#include "support/winloctree.h"

ClusterItem *treeItem(int type, IProperties *parent, TreeKeys keys)
{
    auto *item = new ClusterItem(type, parent);
    for (const auto &key : keys)
        item->insert(key.first, key.second);
    return item;
}
