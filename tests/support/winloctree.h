#pragma once

#include "winloc/clusteritem.h"

#include <QPair>
#include <QString>
#include <QVariant>

#include <initializer_list>

using TreeKeys = std::initializer_list<QPair<QString, QVariant>>;

// One item of a WIN self-localisation tree with the keys given, appended to the parent.
ClusterItem *treeItem(int type, IProperties *parent, TreeKeys keys);

// The tree of an area as the WIN module holds it (positions in plan millimetres):
//   cluster 1: a1 (M1), a2 (M2), a3 (M3, hidden); ranges M1-M2 and M2-M3
//   cluster 2: b1 (N1), b2 (N2); range N1-N2
//   outside clusters: u1 (U1), u2 (U2, hidden)
// The module takes the root (setCurrentRoot) and frees it when it retires the tree.
struct WinLocTree
{
    ClusterItem *root = new ClusterItem(ClusterItem::Root);
    ClusterItem *cluster1 = treeItem(ClusterItem::Cluster, root, {{"item_id", 1}});
    ClusterItem *a1 = treeItem(ClusterItem::ClusterAnchor, cluster1,
                               {{"item_uid", "a1"}, {"item_name", "A1"}, {"mac", "M1"}, {"x2", 1000}, {"y2", 0}});
    ClusterItem *a2 = treeItem(ClusterItem::ClusterAnchor, cluster1,
                               {{"item_uid", "a2"}, {"item_name", "A2"}, {"mac", "M2"}, {"x2", 3000}, {"y2", 1000}});
    ClusterItem *a3 = treeItem(ClusterItem::ClusterAnchor, cluster1,
                               {{"item_uid", "a3"}, {"mac", "M3"}, {"x2", 2000}, {"y2", 4000}, {"item_hidden", true}});
    ClusterItem *r12 = treeItem(ClusterItem::Range, cluster1, {{"mac_a", "M1"}, {"mac_b", "M2"}});
    ClusterItem *r23 = treeItem(ClusterItem::Range, cluster1, {{"mac_a", "M2"}, {"mac_b", "M3"}});
    ClusterItem *cluster2 = treeItem(ClusterItem::Cluster, root, {{"item_id", 2}});
    ClusterItem *b1 = treeItem(ClusterItem::ClusterAnchor, cluster2,
                               {{"item_uid", "b1"}, {"mac", "N1"}, {"x2", -3000}, {"y2", -2000}});
    ClusterItem *b2 = treeItem(ClusterItem::ClusterAnchor, cluster2,
                               {{"item_uid", "b2"}, {"mac", "N2"}, {"x2", -1000}, {"y2", -2500}});
    ClusterItem *rb = treeItem(ClusterItem::Range, cluster2, {{"mac_a", "N1"}, {"mac_b", "N2"}});
    ClusterItem *u1 = treeItem(ClusterItem::UnusedAnchor, root,
                               {{"item_uid", "u1"}, {"mac", "U1"}, {"x2", -1000}, {"y2", 500}});
    ClusterItem *u2 = treeItem(ClusterItem::UnusedAnchor, root,
                               {{"item_uid", "u2"}, {"mac", "U2"}, {"item_hidden", true}});
};
