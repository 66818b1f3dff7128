#pragma once

#include "network/workerstop.h"
#include "ota/otaautotypes.h"

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QPair>
#include <QSet>
#include <QString>
#include <QThread>
#include <QVariant>

class ApiParameters;
class IError;
class DataNode;
class Document;
class NodesModel;

// The automatic firmware update: a worker thread that brings every component of a firmware
// file record onto a set of radio nodes without further input. For each component it puts
// the nodes into the passive OTA state, collects their download state, fills bridges from
// the gateway's cache, fills nodes from neighbours that hold the image and the rest from the
// gateway, then has the filled nodes apply the image from the leaves of the routing tree
// towards the gateway, checks that they report it, and cancels every OTA state left behind.
//
// Every node of the run stands in exactly one of six lists: in process, inactive, completed,
// updated, canceled, skipped. The nodes belong to the document's node model; the process
// keeps pointers only.
//
// The worker never reads a DataNode: the process keeps a snapshot of each run node (the
// properties and parameters the update reads), taken on the GUI thread at construction and
// refreshed there from the node model's notices. One lock guards the action, the lists and
// the snapshots; it is never held while a request waits or another lock is taken.
//
// The building blocks (node state, commands, selection, transfers) are public so they can be
// driven one by one; the commands, transfers and waits run on a thread that has opened the
// parameter client (openClient), as the run does.
class OTAAutoProcess : public QThread
{
    Q_OBJECT
public:
    using NodePair = QPair<DataNode *, DataNode *>; // source (holds the image), target

    OTAAutoProcess(QObject *parent, const QList<DataNode *> &nodes, const QMap<QString, QVariant> &file);
    ~OTAAutoProcess() override;

    // Any thread. Abort also ends the request in flight and every wait at once; it is final.
    void setAction(OTA::eAction action);
    OTA::eAction getAction() const;
    OTA::Statistic getStatistic() const;
    // Why the run stopped early: the server refused its requests, or ended the session of the
    // project. Empty when it did not; a new run starts without one.
    QString getRefusal() const;
    // The nodes the last run left without a verdict because it was stopped (a refusal, the
    // session's end, a cancel or an abort): neither updated, nor given up by the check, nor
    // unresponsive. Their firmware is what it was. Empty after a run that ended by itself.
    QList<DataNode *> getUnfinished() const;
    // Every node of the six lists: updated, canceled, in process, completed, skipped, inactive.
    QList<DataNode *> getNodes() const;

    // Before start: the waits of the run.
    void setTiming(const OTA::AutoTiming &timing) { m_timing = timing; }
    const OTA::AutoTiming &timing() const { return m_timing; }

    // The component the state, page and firmware tests compare with.
    void setCurrentComponent(const QMap<QString, QVariant> &component);
    const QMap<QString, QVariant> &currentComponent() const { return m_component; }

    // The parameter client of the calling thread, on the current document; false without
    // one. The run opens and closes it itself.
    bool openClient();
    void closeClient();

    // Node state (from the snapshot, against the current component).
    int getState(DataNode *node) const;
    bool isNodeFull(DataNode *node) const;
    void calcPages(const QList<DataNode *> &nodes, int &received, int &total) const;
    bool hasNodeFirmware(DataNode *node) const;

    // Node commands: each waits for the server to take the message; failures are logged.
    void sendState(DataNode *node, const QString &addr) const;
    void sendPassiveStateCommand(DataNode *node) const;
    void sendLoadFromGatewayCommand(DataNode *node) const;
    void sendLoadFromNeighborCommand(DataNode *node, const QString &addr) const;
    void sendApplyCommand(DataNode *node) const;
    void sendResetCommand(DataNode *node) const;
    void sendCancelCommand(DataNode *node) const;
    void sendFwRequest(DataNode *node) const;
    void sendStatusRequest(DataNode *node) const;
    // List forms: one node after the other, spaced, stopping on the action.
    void sendPassiveStateCommand(const QList<DataNode *> &nodes) const;
    void sendLoadFromGatewayCommand(const QList<DataNode *> &nodes) const;
    void sendApplyCommand(const QList<DataNode *> &nodes) const;
    void sendCancelCommand(const QList<DataNode *> &nodes) const;
    void sendStatusRequest(const QList<DataNode *> &nodes) const;
    void sendFwRequest(const QList<DataNode *> &nodes) const;
    // Asks the server for the neighbour lists, 20 MACs a request; each list received
    // becomes the node's "nbrs".
    void loadNeighbors(const QList<DataNode *> &nodes);
    void loadNeighbors(const QStringList &macs);

    // Selection.
    QList<DataNode *> findNodesByStates(const QList<DataNode *> &nodes, int mask) const;
    QList<DataNode *> findNotPassiveUnfullyNodes() const;
    QList<DataNode *> findNodesByEmptyStatus(const QList<DataNode *> &nodes) const;
    QList<DataNode *> findNodesByEmptyNeighbors(const QList<DataNode *> &nodes) const;
    QList<DataNode *> findCompletedNodes(const QList<DataNode *> &nodes) const;
    void removeFullyLoadedNodes(QList<DataNode *> &nodes) const;
    QList<DataNode *> findBridgesForDownloadingFromGateway(const QList<DataNode *> &nodes) const;
    QList<DataNode *> findNodesByHardware(const QList<DataNode *> &nodes) const;
    QList<DataNode *> findNodesByNotHardware(const QList<DataNode *> &nodes) const;
    bool isNodeCompatible(DataNode *node) const;
    QList<DataNode *> findNodesByNotSoftware(const QList<DataNode *> &nodes) const;
    QList<DataNode *> findNodesBySoftware(const QList<DataNode *> &nodes) const;
    QList<DataNode *> findNodeListeners(DataNode *node, const QList<DataNode *> &nodes) const;
    bool isNodeWin(DataNode *node) const;
    bool isNodeBridge(DataNode *node) const;
    // b hears a.
    bool isNodeListenNeighbor(DataNode *b, DataNode *a) const;
    QSet<QString> getNeighborsAddr(DataNode *node) const;
    // The identical-neighbour share (percent) and the size of the larger strong-neighbour set.
    QPair<double, double> calcIdenticalNeighbors(DataNode *a, DataNode *b) const;
    DataNode *findNodeForLoadingFromGateway() const;
    int compareNodesForLoadingFromGateway(DataNode *a, DataNode *b) const;
    QList<DataNode *> findNodesByType(const QList<DataNode *> &nodes, bool win) const;
    QList<DataNode *> findNodesByTypeAndListenerCount(const QList<DataNode *> &nodes, bool win,
                                                      const QList<DataNode *> &listeners) const;
    NodePair findNeighborPairWW() const;
    NodePair findNeighborPairTW() const;
    NodePair findNeighborPairWT() const;
    NodePair findNeighborPairTT() const;
    NodePair findNeighborPair() const;

    // Black lists: the gateway failed to fill a node; a neighbour failed to fill a target.
    void addBlackNode(DataNode *node);
    bool isBlackNode(DataNode *node) const;
    void addBlackPair(DataNode *source, DataNode *target);
    void addBlackPair(const NodePair &pair);
    bool isBlackPair(DataNode *a, DataNode *b) const;
    // The worker's own sets: read them on the worker thread or after the run.
    QSet<QString> blackNodes() const { return m_blackNodes; }
    QSet<QString> blackPairs() const { return m_blackPairs; }

    // The run's lists. The moves take each node out of every list before appending it to
    // the destination, so a node always stands in one list.
    enum ListId { InProcessList, InactiveList, CompletedList, UpdatedList, CanceledList, SkippedList };
    QList<DataNode *> list(ListId id) const;
    void setList(ListId id, const QList<DataNode *> &nodes);
    void moveToAnotherList(ListId from, ListId to, const QList<DataNode *> &nodes, const QString &name);
    void moveToInprocessList(ListId from, const QList<DataNode *> &nodes);
    void moveToInactivesList(ListId from, const QList<DataNode *> &nodes);
    void moveToCompletedList(ListId from, const QList<DataNode *> &nodes);
    void moveToCanceledList(ListId from, const QList<DataNode *> &nodes);

    // Transfers (they wait).
    QList<DataNode *> setDownloadFromGatewayState(const QList<DataNode *> &nodes);
    void downloadFromGateway(const QList<DataNode *> &nodes);
    bool setDownloadFromNaighborState(const NodePair &pair);
    void cancelFirmware(const QList<DataNode *> &nodes);

    // The next batch of the apply and the cancel: the listed nodes that are no other listed
    // node's parent, taken out of the list.
    QList<DataNode *> takeLastRelatives(QList<DataNode *> &nodes) const;

signals:
    void LabelStateChanged(QString text, double percent);

protected:
    void run() override;

private:
    // What the update reads of one node, copied on the GUI thread.
    struct Snapshot {
        QString mac;          // DataNode::getMac
        QVariant macAddress;  // "mac_address" as stored
        QVariant parentMac;   // "parent_mac_address" as stored
        QString type;
        QString hexAddress;
        bool charging = false;
        bool hasNbrs = false;
        QJsonValue otaFw;
        QJsonValue otaS;
        QJsonValue hwInfo;
        QJsonValue hostFw;
        QJsonValue fwStr;
        QJsonValue nbrs;
    };
    // The current component's keys, read once when it is set.
    struct ComponentKeys {
        QVariant git;
        QVariant crc;
        QString gitText;
        QString crcText;
        int size = 0;
        int chip = 0;
    };

    static Snapshot takeSnapshot(const DataNode *node);
    static bool storeParameter(Snapshot &snapshot, const QString &key, const QJsonValue &value);
    void onParameterReceived(DataNode *node, const QString &key, const QJsonValue &value);
    void onNodeNotice(int code, DataNode *node);
    Snapshot snapshotOf(const DataNode *node) const;
    QVector<Snapshot> snapshotsOf(const QList<DataNode *> &nodes) const;

    int stateOf(const Snapshot &node) const;
    bool isFull(const Snapshot &node) const;
    bool hasFirmware(const Snapshot &node) const;
    bool hasEmptyStatus(const Snapshot &node) const;
    static bool isWin(const Snapshot &node);
    static bool isBridge(const Snapshot &node);
    static bool hears(const Snapshot &listener, const QString &address);
    static QSet<QString> strongNeighbors(const Snapshot &node);
    static QPair<double, double> identicalShare(const QSet<QString> &a, const QSet<QString> &b);
    static QHash<QString, int> listenerCounts(const QVector<Snapshot> &listeners);
    static int receivedPages(const Snapshot &node);
    QList<DataNode *> byType(const QList<DataNode *> &nodes, const QVector<Snapshot> &snapshots, bool win) const;
    QList<DataNode *> byTypeAndListeners(const QList<DataNode *> &nodes, const QVector<Snapshot> &snapshots,
                                         bool win, const QVector<Snapshot> &listeners) const;
    QHash<DataNode *, Snapshot> snapshotTable(const QVector<Snapshot> &inProcess,
                                              const QVector<Snapshot> &completed) const;
    NodePair findPairHearingWin(bool winTargets) const;
    bool isBlackPair(const QString &sourceMac, const QString &targetMac) const;

    QList<DataNode *> &listRef(ListId id);
    // Into another list without a trace line.
    void relocate(DataNode *node, ListId to);
    // The run's own setting of the action: never over a cancel or an abort.
    bool setRunAction(OTA::eAction action);
    // Sleeps; ends at once on abort.
    void pause(int ms) const;
    void logError(const QString &text, const QString &source) const;
    // A command's outcome: a request the server refused ends the run (as an abort does, but
    // the process can run again once the user has logged in), and the first refusal is kept
    // to say why.
    void checkRefusal(const IError &error) const;
    // The server ended the project's session while the run goes on: no node answers any more
    // and every request would be refused, so the run stops as it does on a refusal.
    void onSessionEnded();
    // Stops the run with the reason kept for the window; the first reason counts. Any thread.
    void stopRefused(const QString &reason) const;

    // The run (otaautoprocess_run.cpp).
    void requestNeighbors();
    int skipByArchID(const QVariantList &components, int index);
    void loadFirmware();
    int setPassiveState();
    int requestDownloadedStatus();
    int downloadFromGatewayForBridgets();
    int downloadFromNeighbor();
    int downloadFromGateway();
    // Apply, check, cancel and progress (otaautoprocess_apply.cpp).
    void applyFirmware();
    void applyFirmware(const QList<DataNode *> &batch);
    void checkFirmware();
    void cancelFirmware();
    void updateUI(OTA::eTask task);

    friend class TestOtaAutoProcess;

    QMap<QString, QVariant> m_file;
    QMap<QString, QVariant> m_component;
    ComponentKeys m_keys;
    int m_componentIndex = 0;
    int m_componentCount = 1;
    QList<DataNode *> m_inProcess;
    QList<DataNode *> m_inactive;
    QList<DataNode *> m_completed;
    QList<DataNode *> m_updated;
    QList<DataNode *> m_canceled;
    QList<DataNode *> m_skipped;
    QSet<QString> m_blackNodes;
    QSet<QString> m_blackPairs;
    ApiParameters *m_client = nullptr;
    // The document current when the process was made: its nodes model is followed, and its
    // server asked. Taken on the GUI thread; the registry of the current document is its own.
    QPointer<Document> m_document;
    bool m_gatewayCache = false;
    mutable QMutex m_lock; // the action, the lists and the snapshots
    // Written by the const commands too, when the server refuses them (checkRefusal).
    mutable OTA::eAction m_action = OTA::Load;
    mutable QString m_refusal;
    // Nodes the check step of this run gave up (no new firmware reported in time).
    QSet<const DataNode *> m_givenUp;
    QHash<const DataNode *, Snapshot> m_snapshots;
    QMultiHash<QString, const DataNode *> m_nodesByMac; // by Snapshot::mac
    mutable WorkerStop m_stop; // the abort: ends the request in flight and every wait
    OTA::AutoTiming m_timing;
};
