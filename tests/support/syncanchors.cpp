/*
 * Builds test documents and JSON for anchor synchronisation and reads the resulting slots back.
 * macOf() derives an address from the node id wherever one is needed, so the nodes in build() and
 * the neighbours in heard() refer to the same devices.
 */
#include "support/syncanchors.h"

#include "support/documentbuilder.h"

#include "document/anchor.h"
#include "document/document.h"
#include "document/nodesmodel.h"

#include <QJsonObject>

namespace SyncAnchors {

QString macOf(int id)
{
    // The id becomes at least four hex digits: 26 gives "001A" and so 00AA00000000001A.
    return QStringLiteral("00AA00000000%1").arg(id, 4, 16, QLatin1Char('0')).toUpper();
}

std::unique_ptr<Document> build(const QList<SyncAnchor> &anchors)
{
    QJsonArray anchorEntries;
    QJsonArray nodeEntries;
    for (const SyncAnchor &anchor : anchors) {
        QJsonObject config{{"role", anchor.role}};
        // A negative slot leaves the key out, which slotOf() reports as -1.
        if (anchor.slot >= 0)
            config.insert("slot", anchor.slot);
        QJsonObject entry{{"name", anchor.name}, {"area", "Hall"}, {"x", anchor.x}, {"y", anchor.y},
                         {"sync_cfg", config}};
        // Id 0 stands for an anchor without a radio node: it gets no address and no entry in the
        // nodes list.
        if (anchor.id != 0) {
            const QString mac = macOf(anchor.id);
            entry.insert("mac", mac);
            QJsonObject node{{"mac", mac}, {"id", anchor.id}};
            if (!anchor.nbrs.isEmpty())
                node.insert("params", QJsonObject{{"nbrs", anchor.nbrs}});
            nodeEntries.append(node);
        }
        anchorEntries.append(entry);
    }
    return DocumentBuilder::build(QString::fromUtf8(
        QJsonDocument(QJsonObject{{"anchors", anchorEntries}, {"nodes", nodeEntries}}).toJson(QJsonDocument::Compact)));
}

QJsonObject heard(const QString &uid, int id, const QList<QPair<int, QJsonValue>> &links)
{
    QJsonArray neighbors;
    for (const auto &link : links)
        neighbors.append(QJsonObject{{"node_id", link.first}, {"mac", macOf(link.first)}, {"lqi", link.second}});
    return QJsonObject{{"uid", uid}, {"node_id", id}, {"neighbors", neighbors}};
}

QJsonDocument store(const QJsonArray &elements)
{
    return QJsonDocument(QJsonObject{{"anchors", elements}});
}

int slotOf(const Anchor *anchor)
{
    const QHash<QString, QVariant> config = anchor->getSyncConfig();
    // Tells an absent slot apart from slot 0, which toInt() alone would also give.
    return config.contains("slot") ? config.value("slot").toInt() : -1;
}

QMap<QString, int> slotsOf(const Document *document)
{
    // Keyed by name, so of anchors sharing a name only the last one remains.
    QMap<QString, int> out;
    for (const Anchor *anchor : document->getNodesModel()->getAnchors())
        out.insert(anchor->getName(), slotOf(anchor));
    return out;
}

}
