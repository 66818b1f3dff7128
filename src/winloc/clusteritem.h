#pragma once

#include "document/iproperties.h"

#include <QString>

// A node of the WIN self-localisation tree of the open area: the root, a cluster of anchors,
// an anchor outside clusters, an anchor inside a cluster, or a range measured between two
// anchors. Everything lives in the property bag; the WIN module owns the tree.
class ClusterItem : public IProperties
{
public:
    // Used as flags: 12 stands for any anchor.
    enum eItemType { Root = 1, Cluster = 2, UnusedAnchor = 4, ClusterAnchor = 8, Range = 16 };

    explicit ClusterItem(int itemType);

    int getItemType() const { return getInt(QStringLiteral("item_type")); }
    int getItemID() const { return getInt(QStringLiteral("item_id")); }
    QString getItemUID() const { return getString(QStringLiteral("item_uid")); }
    bool isHidden() const { return getBool(QStringLiteral("item_hidden")); }
    QString getMac() const { return getString(QStringLiteral("mac")); }
    QString getMacA() const { return getString(QStringLiteral("mac_a")); }
    QString getMacB() const { return getString(QStringLiteral("mac_b")); }
};
