#pragma once

#include "document/datanodes.h"
#include "document/imodel.h"
#include "document/nameindex.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <atomic>

class Anchor;
class DataNode;
class NodeAssociation;
class SubLocation;
class TrackableObject;

// The radio side of a project: anchors, trackables and the registry of radio nodes with
// their associations. The model owns every anchor and trackable in its lists and, through
// the registry, every node; selections only borrow pointers.
//
// Every change is announced with an eNotify code and the item. A bool "mark" argument says
// whether the change is an edit of the project (the item's change flag is set, the model
// counts as changed and EntityChanged is emitted) or view/live state only (signal alone).
//
// The model takes no lock. The project loaders fill a model that no view sees yet; everything
// else, the commit's removal of confirmed deletions (deleteAnchor, deleteTrack, deleteNode)
// included, runs on the GUI thread.
class NodesModel : public IModel
{
    Q_OBJECT
public:
    // Which selection drove collectSelectedNodes: its nodes come first in the result.
    enum eCallFrom { FromAnchors = 0, FromTrackables = 1 };

    explicit NodesModel(QObject *parent = nullptr);
    ~NodesModel() override;

    // The model as a whole.
    void refresh(QObject *sender = nullptr);
    void refreshAnchors();
    void refreshTrackables();
    void refreshNodes();
    bool hasFileChanges() const;
    void clearFileChanges();
    bool hasSyncChanges() const;
    void reindex(SubLocation *area, const QString &oldUid);
    void reindex(DataNode *node, const QString &oldUid);
    // The anchor got a new uid (from the server); oldUid is the one it had.
    void reindex(Anchor *anchor, const QString &oldUid);
    void moveContent(const QString &areaUid, const QString &offsetKey, int deltaMm);
    void moveContentAnchors(const QString &areaUid, const QString &offsetKey, int deltaMm);
    void moveContentTrackables(const QString &areaUid, const QString &offsetKey, int deltaMm);
    // A change in bulk (an import): from beginBulkChange to endBulkChange the model's signals
    // are held, so that no view follows it row by row, and its edits are only noted;
    // endBulkChange then announces them with one EntityChanged per kind of item edited, as
    // one edit of each kind would. The views are left to reload (a Refresh of each list).
    void beginBulkChange();
    void endBulkChange();

    // Anchors.
    void setAnchors(const QList<Anchor *> &anchors);
    QList<Anchor *> getAnchors() const;
    QList<Anchor *> getAnchors(const QSet<QString> &areaUids) const;
    void insertAnchor(Anchor *anchor, bool mark);
    void updateAnchor(Anchor *anchor, bool mark);
    void removeAnchor(Anchor *anchor, bool mark);
    void deleteAnchor(Anchor *anchor);
    void deleteAssociation(Anchor *anchor);
    void notifyAnchorEvent(eNotify code, Anchor *anchor, bool mark);

    // Linked selection of anchors, trackables and nodes.
    void setSelectedAnchors(QObject *sender, const QList<Anchor *> &anchors);
    const QList<Anchor *> &getSelectedAnchors() const;
    Anchor *getCurrentAnchor() const;
    void setSelectedNodes(QObject *sender, const QList<DataNode *> &nodes);
    QList<DataNode *> collectSelectedNodes(eCallFrom from) const;

    // The look-ups pass over anchors flagged deleted.
    Anchor *findAnchorByUID(const QString &uid) const;
    // A new value whenever the anchors are inserted, replaced, re-keyed, deleted or announced,
    // unique over the models of the process: what was read from the anchors in one state
    // holds while it stays.
    quint64 anchorsRevision() const { return m_anchorsRevision.load(std::memory_order_relaxed); }
    Anchor *findAnchorByMac(const QString &mac) const;
    Anchor *findAnchorByAddress(const QString &address) const;
    QList<Anchor *> findAnchorsByName(const QString &name) const;

    bool isAnchorNameUnique(Anchor *anchor, const QString &name) const;
    QString findUniqueAnchorName(Anchor *anchor);
    void checkAnchorNameUniqueness(Anchor *anchor);
    QString getDuplicateAnchorsText() const;

    void blockAnchors(bool blocked);

    // Trackables.
    void setTrackableObjects(const QList<TrackableObject *> &trackables);
    QList<TrackableObject *> getAllTracks() const;
    QList<TrackableObject *> getTracks(const QSet<QString> &areaUids) const;
    QList<TrackableObject *> getFreeTracks() const;
    TrackableObject *findTrackByUID(const QString &uid) const;
    const QList<TrackableObject *> &getSelectedTrackables() const;
    void setSelectedTrackables(QObject *sender, const QList<TrackableObject *> &trackables);
    void notifyTrackEvent(eNotify code, TrackableObject *trackable, bool mark);
    void insertTrack(TrackableObject *trackable, bool mark);
    void updateTrack(TrackableObject *trackable, bool mark);
    void removeTrack(TrackableObject *trackable, bool mark);
    void deleteTrack(TrackableObject *trackable);
    void deleteAssociation(TrackableObject *trackable);
    void setUserBadge(TrackableObject *trackable);
    QString getUserBadgeUID() const;
    bool isTrackableNameUnique(TrackableObject *trackable, const QString &name) const;
    void checkTrackableName(TrackableObject *trackable);
    QString getDuplicateTracablesText() const;

    // Radio nodes.
    DataNode *findNodeByMac(const QString &mac) const;
    // The live nodes whose MAC is the address in either form (12 or 16 characters, any case),
    // in the registry's order.
    QList<DataNode *> findNodesByFullMac(const QString &mac) const;
    // The first of those nodes that passed does not hold, and how many there are.
    DataNode *findFirstNodeByFullMac(const QString &mac, const QSet<const DataNode *> &passed = {}) const;
    int countNodesByFullMac(const QString &mac) const;
    DataNode *findNodeByUID(const QString &uid) const;
    DataNode *findNodeByAddr(const QString &address) const;
    QList<DataNode *> getAllNodes() const;
    const QList<DataNode *> &getSelectedNodes() const;
    DataNode *findFirstSelectedNode() const;
    void setNodes(const QList<DataNode *> &nodes);
    void checkNodeName(DataNode *node);
    // The name checkNodeName would give the node were it named wanted.
    QString uniqueNodeName(const DataNode *node, const QString &wanted);
    void notifyNodeEvent(eNotify code, DataNode *node, bool changed);
    // A node this program adds (changed) to a project whose nodes use node ids gets a free
    // one, as the server gives the nodes it learns of, so that the project never holds nodes
    // with and without ids side by side, which its file's reader counts as an error.
    void insertNode(DataNode *node, bool changed);
    void updateNode(DataNode *node);
    void removeNode(DataNode *node);
    void updateNodeParent(DataNode *node);
    void deleteNode(DataNode *node);
    void updateHB(const QJsonObject &data);
    void setNodeIDUsed(bool used);
    bool isNodeIDUsed() const;
    bool checkNodeMacAddresses();
    // The node id the server would give the next node it learns of: one above the highest
    // in use, else the lowest free one (0xFFFF is the broadcast address); 0 when none is free.
    // It costs the same however many ids are taken.
    int freeNodeId() const;
    // How many node ids of 1 to 0xFFFE no node of the project holds.
    int freeNodeIdCount() const;
    // Whether a node this program adds gets a node id (insertNode), and so needs a free one.
    bool givesNodeIds() const;
    // The highest node id of the project's nodes; 0 when none has one.
    int highestNodeId() const;

    // Associations.
    QList<NodeAssociation *> getAssociations();
    DataNode *getAssociation(Anchor *anchor);
    DataNode *getAssociation(TrackableObject *trackable);
    void createAssociation(Anchor *anchor, const QString &mac);
    void createAssociation(TrackableObject *trackable, const QString &mac);
    void createAssociation(Anchor *anchor, DataNode *node);
    void createAssociation(TrackableObject *trackable, DataNode *node);
    void deleteAssociation(DataNode *node);

    // Radio links between the main neighbour and every other anchor (and trackable).
    DataNode *getMainNeighbor() const;
    void updateNeighbors(DataNode *node);
    void clearNeighbors();
    void clearNeighbor(Anchor *anchor);
    void clearNeighbor(TrackableObject *trackable);
    void updateNeighborsTx(DataNode *main, const QVariant &nbrs);
    void updateNeighborsRx(DataNode *node, const QVariant &nbrs);
    void updateStatisticNeighbors(const QHash<QString, QVariant> &stats);
    int calcAngle(IProperties *item) const;

signals:
    void NotifyAnchorEvent(eNotify code, Anchor *anchor);
    void NotifyTrackEvent(eNotify code, TrackableObject *trackable);
    void PositionChanged(TrackableObject *trackable);
    void UserBadgeChanged(TrackableObject *trackable);
    void NotifyNodeEvent(eNotify code, DataNode *node);
    void ParameterReceived(DataNode *node, QString key, QJsonValue value, bool changed);

public slots:
    void onAnchorPositionChanged(QString uid, QPointF point);

    // Live data from the server's stream and the parameter loaders. It is written into the
    // items without change flags and without EntityChanged: it never makes the project count
    // as changed.
    void onReceivePos(const QJsonObject &message);
    void onReceiveParam(const QJsonObject &message);
    void onReceiveNotify(const QJsonObject &message);
    void onReceiveNodes(QJsonObject reply);
    // Safe from worker threads: the value is applied on the model's own thread.
    void onLoaderHandleByMac(const QString &mac, const QString &key, const QJsonValue &value, bool);
    void onLoaderHandleByNode(DataNode *node, const QString &key, const QJsonValue &value, bool);

public:
    // A node's "nbrs" report updates the radio links toward the main neighbour.
    void handleNeighborsParam(DataNode *node, const QString &key, const QVariant &value);
    // The parameters every node is asked for when it appears or restarts.
    static const QStringList &announceParameters();

private:
    // The node a live notification's data names, stamped as heard now; null for none.
    DataNode *heardNode(const QJsonObject &data);
    // Stores one reported value and tells the listeners; false when it was already stored.
    bool applyParameter(DataNode *node, const QString &key, const QJsonValue &value);
    void requestAnnounceParameters(const QString &mac);
    void detachNodes(IProperties *item);
    void releaseAnchors(const QList<Anchor *> &kept);
    void releaseTrackables(const QList<TrackableObject *> &kept);
    void announceItem(IProperties *item);
    // EntityChanged with the type name; during a bulk change only noted for its end.
    void announceEntityChanged(const QString &typeName);
    // The uid index of the anchors is rebuilt at the next look-up.
    void invalidateAnchorIndex();
    // Gives anchorsRevision its next value.
    void advanceAnchorsRevision() const;
    // Under m_anchorIndexLock: the first live anchor of the list with the uid, from the index.
    Anchor *lookUpAnchor(const QString &uid) const;
    // The name indexes, filed anew first when the item asked about was renamed unseen.
    NameIndex &anchorNames(const Anchor *about);
    NameIndex &trackableNames(const TrackableObject *about);

    bool m_fileChanges = false;
    int m_bulkDepth = 0;
    bool m_blockedBeforeBulk = false;
    QStringList m_heldChanges;
    QList<Anchor *> m_anchors;
    // Every anchor of m_anchors under its uid, in list order, deleted ones included; rebuilt
    // lazily, and read by the commit's worker too, hence the lock.
    mutable QMutex m_anchorIndexLock;
    mutable QHash<QString, QVector<Anchor *>> m_anchorsByUid;
    mutable bool m_anchorIndexValid = false;
    static std::atomic<quint64> m_anchorsRevisions;
    mutable std::atomic<quint64> m_anchorsRevision{++m_anchorsRevisions};
    NameIndex m_anchorNames;
    QList<Anchor *> m_selectedAnchors;
    QList<TrackableObject *> m_trackables;
    NameIndex m_trackableNames;
    QList<TrackableObject *> m_selectedTrackables;
    QString m_userBadgeUid;
    DataNodes m_nodes;
    bool m_nodeIdUsed = true;
    // The node ids in use, looked up once and then kept by every change the model hears of
    // (NodeIds); forgotten when the nodes are replaced or refreshed as a whole.
    struct NodeIds
    {
        bool known = false;
        QHash<const DataNode *, int> ofNode;  // each registered node's id, as last seen
        QVector<int> holders;                 // how many nodes hold each id of 0 to 0xFFFF
        QMap<int, int> beyond;                // the same of ids past 0xFFFF
        int highest = 0;
        int taken = 0;      // ids of 1 to 0xFFFE some node holds
        int lowestFree = 1; // every id below it is held
    };
    // The node ids, looked up now when they were forgotten.
    NodeIds &nodeIds() const;
    void forgetNodeIds();
    // The node's id as it is now (a node registered, or about to be), or its id dropped (a
    // node unregistered); nothing while the ids are forgotten.
    void noteNodeId(const DataNode *node);
    void dropNodeId(const DataNode *node);
    static void countNodeId(NodeIds &ids, int id, int delta);
    mutable NodeIds m_nodeIds;
    DataNode *m_mainNeighbor = nullptr;
};
