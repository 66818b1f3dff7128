#pragma once

#include <QString>

class Anchor;
class DataNode;
class TrackableObject;

// One-line fixtures for the nodes model tests: items filled through their property bags.
class NodeItemFactory
{
public:
    static Anchor *anchor(const QString &name, const QString &uid = {}, const QString &areaUid = {},
                          double xMm = 0, double yMm = 0);
    static DataNode *node(const QString &uid, const QString &mac, int nodeId = 0);
    // A trackable whose newest position lies in areaUid (no position when areaUid is null).
    static TrackableObject *trackable(const QString &name, const QString &uid = {},
                                      const QString &areaUid = QString(), int xMm = 0, int yMm = 0);
};
