#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>

class Anchor;
class Document;

// Anchors for the sync-slot calculations: a role, a slot, a plan position and a radio node
// whose node id is given (0: no node).
struct SyncAnchor
{
    SyncAnchor(const QString &name = QString(), int id = 0, int role = 0, int slot = -1, double x = 0, double y = 0,
               const QJsonArray &nbrs = QJsonArray())
        : name(name), id(id), role(role), slot(slot), x(x), y(y), nbrs(nbrs)
    {
    }

    QString name;
    int id;
    int role;           // 0 client, 1 distributor, 2 master
    int slot;           // -1: no "slot" entry
    double x;           // mm
    double y;
    QJsonArray nbrs;    // the node's own "nbrs" parameter; empty: none
};

namespace SyncAnchors {

QString macOf(int id);
// A document (area "Hall") holding the anchors in order; nothing current.
std::unique_ptr<Document> build(const QList<SyncAnchor> &anchors);
// A neighbour-store element: the anchor with that node id hears each (node id, lqi) given.
QJsonObject heard(const QString &uid, int id, const QList<QPair<int, QJsonValue>> &links);
QJsonDocument store(const QJsonArray &elements);
// "slot" of the anchor's "sync_cfg", -1 when absent.
int slotOf(const Anchor *anchor);
// Every anchor's slotOf by name.
QMap<QString, int> slotsOf(const Document *document);

}
