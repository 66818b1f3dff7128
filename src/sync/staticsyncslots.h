#pragma once

#include "common/runningjobs.h"
#include "sync/staticsyncmatrix.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QThread>

#include <atomic>

class Anchor;
class QJsonArray;
class QJsonDocument;
class QJsonObject;
class QVariant;

// Numbers the static sync slots: masters get 0, each distributor a slot of its own or one it
// may share with distributors that cannot disturb it, by the chosen method. The result is a
// list of lines; the index of a line is the slot of every node id in it.
//
// Everything the run needs of the anchors (role, slot, node id, plan position, MAC, name) is
// read on the caller's thread when the object is made; the run reads only that copy, and
// setSlotNumbers() writes the result into the anchors on the caller's thread after the end.
// One object runs once; its stop flag is never cleared.
class StaticSyncSlots : public QThread
{
    Q_OBJECT
public:
    enum eMethod {
        NoReuse = 0,
        Distance = 1,
        NeighborsDistributors = 2,
        NeighborsAll = 3,
    };

    struct Statistic
    {
        struct Item
        {
            int received = 0;  // anchors whose node id occurs in the neighbour data
            int total = 0;
        };
        Item masters;
        Item distributors;
        Item clients;
        Item all;
    };

    using Lines = QList<QList<quint16>>;

    // Slots run from 0 to 254; 255 means none.
    static constexpr int kNoSlot = 255;

    StaticSyncSlots(QObject *parent, const QList<Anchor *> &anchors, const QList<Anchor *> &selected);
    ~StaticSyncSlots() override;

    static int GetRole(const Anchor *anchor);
    static Statistic CalcNeighborStatistic(const QList<Anchor *> &anchors, const QJsonDocument &neighbors);

    void setMethod(eMethod method) { m_method = method; }
    void setMinDistance(int millimetres) { m_minDistance = millimetres; }
    void setMaxLQI(int lqi) { m_maxLqi = lqi; }

    // The document's neighbour store and the nodes' own "nbrs" lists, before start.
    void addNeighbors(const QJsonDocument &document);
    void addNeighbors(const QJsonObject &anchor);
    void addNeighbors(quint16 id, const QJsonArray &neighbors);
    void addNeighbors(quint16 a, quint16 b, const QVariant &lqi);
    void addDinamicNeighbors();

    // Any thread.
    void stop() { m_stop.store(true); }
    bool isStopped() const { return m_stop.load(std::memory_order_acquire); }

    // After the end.
    int resultCount() const { return m_result.size(); }
    Lines getResult() const { return m_result; }
    // Whether the result numbers every distributor it should: false for a numbering without
    // reuse that was stopped half way, or for a search stopped before its first result.
    bool isComplete() const { return m_complete; }
    // Whether a numbering of all distributors needs a slot above 254 (more distributors than
    // slots); a selection is placed within 0 to 255 as it goes.
    bool exceedsSlots() const { return m_selected.isEmpty() && m_result.size() > kNoSlot; }
    // On the caller's thread: every node of the result gets its line's index as "slot".
    void setSlotNumbers();

    // Snapshot reads; an id not taking part acts as a missing anchor.
    int getSlotNumber(quint16 id) const;
    int getRole(quint16 id) const;
    static int getSlotNumber(const Anchor *anchor);
    static void setSlotNumber(Anchor *anchor, int slot);

    // One pass in list order, each distributor into the first line that takes it (line 0
    // included), else a new one; not used by run.
    void calc();
    // The search's steps, and how long after its start its first result came (-1: none).
    qint64 searchCalls() const { return m_calls; }
    qint64 firstResultNs() const { return m_firstResultNs; }
    // Public for measuring: build the distributor matrix and run the search as run does.
    void initDistributorMatrix();
    bool calcResult();

protected:
    void run() override;

private:
    struct Item
    {
        Anchor *anchor = nullptr;
        int role = 0;
        int slot = kNoSlot;
        double x = 0;
        double y = 0;
        QString mac;
        QString name;
    };

    void initAnchorMatrix();
    bool calculateSelected();
    bool calculateAll();
    bool caclNoReuse();
    quint16 findSlot(const QHash<quint16, int> &present, int slot) const;
    quint16 findMin(const QHash<quint16, int> &present) const;
    StaticSyncMatrix calcShortMatrix() const;
    double calcDistance(const Item &a, const Item &b) const;
    bool calcResult(int depth, Lines &lines);
    bool canAddToLine(const QList<quint16> &line, quint16 id) const;
    void setResult(const Lines &lines);
    QList<quint16> makeResultWithoutAnchors(const QList<quint16> &selected);
    int findDisributorSlot(const Lines &lines, quint16 id) const;
    void addNodeToResult(quint16 id, int line);
    void addNodeToResult(quint16 id);
    void addToTable(quint16 id);
    bool addToLine(QList<quint16> &line, quint16 id) const;
    void sortDistributors();

    void printMatrix(const QString &title, const StaticSyncMatrix &matrix) const;
    void printResult(const QString &title, const Lines &lines) const;
    void printSet(const QString &title, const QList<quint16> &ids) const;

    eMethod m_method = NeighborsDistributors;
    int m_minDistance = 5000;
    int m_maxLqi = 5;
    QList<Anchor *> m_anchors;
    QList<Anchor *> m_selected;
    // The node ids of the selection, read when the object is made (0 for an anchor without one).
    QList<quint16> m_selectedIds;
    QHash<quint16, Item> m_items;
    QList<quint16> m_masters;
    QList<quint16> m_distributors;
    StaticSyncMatrix m_anchorMatrix;
    StaticSyncMatrix m_distributorMatrix;
    Lines m_result;
    std::atomic<bool> m_stop{false};
    bool m_complete = false;
    qint64 m_calls = 0;
    qint64 m_firstResultNs = -1;
    QElapsedTimer m_searchTimer;
    // Known to RunningJobs for the object's whole life.
    RunningJobs::Registration m_running;
};
