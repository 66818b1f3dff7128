#pragma once

#include "document/iproperties.h"

#include <QPointF>
#include <QString>

// A node of the WIN self-localisation tree of the open area: the root, a cluster of anchors,
// an anchor outside clusters, an anchor inside a cluster, or a range measured between two
// anchors. Everything lives in the property bag; the WIN module owns the tree.
class ClusterItem : public IProperties
{
public:
    // Used as flags: 12 stands for any anchor.
    enum eItemType { Root = 1, Cluster = 2, UnusedAnchor = 4, ClusterAnchor = 8, Range = 16 };

    // A non-null parent gets the item appended to its children.
    explicit ClusterItem(int itemType, IProperties *parent = nullptr);

    int getItemType() const { return getInt(QStringLiteral("item_type")); }
    int getItemID() const { return getInt(QStringLiteral("item_id")); }
    QString getItemUID() const { return getString(QStringLiteral("item_uid")); }
    bool isHidden() const { return getBool(QStringLiteral("item_hidden")); }
    bool isLocked() const { return getBool(QStringLiteral("item_locked")); }
    bool isChecked() const { return getBool(QStringLiteral("item_checked")); }
    // The working position ("x2", "y2", model millimetres); 0 for an absent coordinate.
    QPointF getPosition2() const
    {
        return QPointF(getInt(QStringLiteral("x2")), getInt(QStringLiteral("y2")));
    }
    QString getMac() const { return getString(QStringLiteral("mac")); }
    QString getMacA() const { return getString(QStringLiteral("mac_a")); }
    QString getMacB() const { return getString(QStringLiteral("mac_b")); }
};
