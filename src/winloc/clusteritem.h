#pragma once

#include "document/iproperties.h"

#include <QPoint>
#include <QPointF>
#include <QString>

// A node of the WIN self-localisation tree of the open area: the root, a cluster of anchors,
// an anchor outside clusters, an anchor inside a cluster, or a range measured between two
// anchors. Everything lives in the property bag; the WIN module owns the tree. Positions,
// heights, ranges and biases are millimetres in the area's plan coordinates.
class ClusterItem : public IProperties
{
public:
    // Used as flags: 12 stands for any anchor.
    enum eItemType { Root = 1, Cluster = 2, UnusedAnchor = 4, ClusterAnchor = 8, Range = 16 };

    // A non-null parent gets the item appended to its children.
    explicit ClusterItem(int itemType, IProperties *parent = nullptr);
    // The same with room for that many values at once (the bag then never grows on the way).
    ClusterItem(int itemType, IProperties *parent, int values);

    int getItemType() const { return getInt(QStringLiteral("item_type")); }
    void setItemType(int type) { insert(QStringLiteral("item_type"), type); }
    int getItemID() const { return getInt(QStringLiteral("item_id")); }
    QString getItemUID() const { return getString(QStringLiteral("item_uid")); }
    QString getItemName() const { return getString(QStringLiteral("item_name")); }
    QString getMac() const { return getString(QStringLiteral("mac")); }
    QString getType() const { return getString(QStringLiteral("type")); }
    // The working position ("x2", "y2"); 0 for an absent coordinate.
    QPointF getPosition2() const
    {
        return QPointF(getInt(QStringLiteral("x2")), getInt(QStringLiteral("y2")));
    }
    void setPosition2(const QPoint &position);
    // The position estimated from the ranges to the neighbours ("x3", "y3").
    void setPosition3(const QPoint &position);
    int getZ() const { return getInt(QStringLiteral("z")); }
    // A cluster's partial lock (1) reads as locked, like its full lock (2).
    bool isLocked() const { return getInt(QStringLiteral("item_locked")) != 0; }
    void setLocked(bool locked) { insert(QStringLiteral("item_locked"), locked); }
    // Any check state but unchecked (partly or fully checked) reads as checked.
    bool isChecked() const { return getInt(QStringLiteral("item_checked")) != 0; }
    bool isHidden() const { return getBool(QStringLiteral("item_hidden")); }
    void setHidden(bool hidden) { insert(QStringLiteral("item_hidden"), hidden); }
    bool isUnresponsive() const { return getBool(QStringLiteral("unresponsive")); }
    // Stored only as true: false removes the key.
    void setUnresponsive(bool unresponsive);
    QString getMacA() const { return getString(QStringLiteral("mac_a")); }
    QString getMacB() const { return getString(QStringLiteral("mac_b")); }
    int getRange() const { return getInt(QStringLiteral("range")); }
    int getStd() const { return getInt(QStringLiteral("std")); }
    bool isDismissed() const { return getBool(QStringLiteral("dismissed")); }
    // Stored only as true: false removes the key.
    void setDismissed(bool dismissed);

    // An anchor item whose anchor has no radio node.
    bool isNotAssociated() const { return getMac().isEmpty(); }
    // The parent when it is an item of the tree; null otherwise.
    ClusterItem *parentClusterItem() const;
    // Whether one direction of a range is left out of calculations: more than 100 m, or a
    // spread of more than half a metre.
    static bool CalcDismissed(int range, int std);
    // A range whose measured and planned distances differ by more than a metre.
    bool isWrongRange() const;
    // How badly a cluster anchor's ranges disagree with its working position: 0 none wrong (or
    // none counted), 1 under 30 %, 2 under 70 %, 3 otherwise.
    int getWrongMemberLevel() const;
};
