#pragma once

#include "document/nameindex.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

class Anchor;
class DataNode;
class IProperties;
class NodeAssociation;
class TrackableObject;

// The registry of a project's radio nodes. It owns its nodes, finds them by uid, MAC
// address and short address, keeps the node selection, and makes and breaks the
// associations between nodes and the anchors and trackables that carry them.
//
// Ownership is kept in its own list, in append order; the indexes only find nodes.
// A node appended under a key that another node already holds takes over that key, but
// the other node stays registered (and owned) and is still walked by getAllNodes.
class DataNodes
{
public:
    using KeyFunction = std::function<QString(const DataNode *)>;

    DataNodes();
    ~DataNodes();
    DataNodes(const DataNodes &) = delete;
    DataNodes &operator=(const DataNodes &) = delete;

    void append(DataNode *node);
    void setNodes(const QList<DataNode *> &nodes);
    // Unregisters the node (the caller owns it afterwards); nothing is destroyed.
    void remove(DataNode *node);
    // Destroys every registered node.
    void clear();

    // Every registered node, in the order it was appended, nodes flagged deleted included.
    QList<DataNode *> getAllNodes() const;
    // The lookups never return a node flagged deleted (it only waits for the commit).
    DataNode *findNodeByUID(const QString &uid) const;
    // Any letter case; the 12- and 16-character forms of an address are different keys.
    DataNode *findNodeByMac(const QString &mac) const;
    DataNode *findNodeByAddr(const QString &address) const;
    // The first live node, in append order, whose MAC is mac in any letter case.
    DataNode *findFirstNodeByMac(const QString &mac) const;
    // The live nodes whose MAC names the same address as mac in either of its forms (12 or
    // 16 characters, any case), in append order.
    QList<DataNode *> findNodesByFullMac(const QString &mac) const;
    // The first of those nodes, in append order, that passed does not hold; null for none.
    DataNode *findFirstNodeByFullMac(const QString &mac, const QSet<const DataNode *> &passed = {}) const;
    // How many of those nodes there are.
    int countNodesByFullMac(const QString &mac) const;

    // Re-files a node whose uid, MAC address or short address may have changed.
    void update(DataNode *node);
    static void updateHash(QHash<QString, DataNode *> &index, DataNode *node, const KeyFunction &key);
    // The node got a new uid from the server; oldUid is the one it had.
    void reindex(DataNode *node, const QString &oldUid);
    // Files the node's name and deleted state anew, after a change the registry was told of.
    void refileName(DataNode *node);
    void checkName(DataNode *node);
    // The name checkName would give the node were it named wanted.
    QString uniqueName(const DataNode *node, const QString &wanted);
    bool hasChanges() const;

    const QList<DataNode *> &getSelectedNodes() const;
    void setSelectedNodes(const QList<DataNode *> &nodes);

    // One new record per associated node, owned by the caller. Safe to call from a
    // worker thread: the records have no parent, so no node's children list is touched.
    QList<NodeAssociation *> getAssociations();
    DataNode *getAssociation(IProperties *item);
    DataNode *createAssociation(Anchor *anchor, const QString &mac);
    DataNode *createAssociation(Anchor *anchor, DataNode *node);
    DataNode *createAssociation(TrackableObject *trackable, const QString &mac);
    bool deleteAssociation(DataNode *node);

private:
    // The keys under which a node was last filed, so that unregistering it can drop its
    // entries even when its properties changed since.
    struct FiledKeys
    {
        QString uid;
        QString mac;
        QString address;
        QString fullMac;
        quint64 order = 0; // rises in append order
    };

    void file(DataNode *node);
    // Files the node under the full form of its MAC, dropping it from its former one.
    void fileFullMac(DataNode *node, FiledKeys &keys);
    // The nodes filed under the full form of mac, in append order, live or not.
    QVector<DataNode *> filedByFullMac(const QString &mac) const;
    // The same under a MAC already in its full form.
    QVector<DataNode *> filedUnder(const QString &fullMac) const;
    static void eraseEntry(QHash<QString, DataNode *> &index, const QString &key, const DataNode *node);

    QList<DataNode *> m_nodes;
    QHash<const DataNode *, FiledKeys> m_filed;
    QHash<QString, DataNode *> m_byUid;
    QHash<QString, DataNode *> m_byMac;
    QHash<QString, DataNode *> m_byAddress;
    // Every node under the full form of its MAC (fullMacAddress), however many share it.
    QHash<QString, QVector<DataNode *>> m_byFullMac;
    NameIndex m_names;
    quint64 m_nextOrder = 0;
    QList<DataNode *> m_selection;
};
