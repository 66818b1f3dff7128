#pragma once

#include "common/runningjobs.h"
#include <QList>
#include <QMutex>
#include <QPoint>
#include <QString>
#include <QThread>
#include <QVector>

#include <atomic>

// Collapses trackable markers that overlap on screen into group markers, off the GUI thread.
//
// The scene collects the markers' positions in view pixels and hands them over with
// updateData: record 0 holds every trackable as a node, each further record an existing group
// marker (uid and current position, no nodes). A pass on the worker computes which markers
// collide and hands back a list of the same shape through RepaintNodes: record 0 lists the
// trackables shown on their own, each further record a group marker to keep, create or (when
// it has no nodes) delete. The scene applies it and calls setGuiUpdated, which makes the
// manager accept the next input; until then every hand-over is refused, so passes never pile
// up. Positions are view pixels, so grouping follows the zoom.
//
// The threads share only the pending input, the count of clears and the flags: the pending
// input and the count under the mutex, the flags as atomics. A pass works on its own copy of
// the input, taken under the mutex, and its result goes back by the queued signal; a clear()
// while it runs (the scene's refresh or teardown) makes the pass hand back an empty result
// instead, never touching what the pass reads.
class GraphicsGroupManager : public QThread
{
    Q_OBJECT
public:
    struct Node
    {
        QString uid;
        QPoint pos;            // view pixels
        bool selected = false; // a selected trackable is never hidden in a group
        bool grouped = false;  // placed during the current pass
    };

    struct Group
    {
        QString uid;   // the group marker's uid; empty for record 0 (the single nodes)
        QPoint center; // view pixels: the marker's position on input, the members' mean on output
        bool isNew = true;
        QVector<Node> nodes;
    };

    // Registered with the meta-type system as "GroupList", the name the signal below uses, so
    // that it can be queued from the worker to the scene.
    using GroupList = QVector<Group>;

    // Two nodes collide closer than this many view pixels per unit of collision factor.
    static constexpr int CollisionUnitPx = 10;
    static constexpr double DefaultCollisionFactor = 1.8;
    static constexpr unsigned long PollIntervalMs = 100;

    explicit GraphicsGroupManager(QObject *parent);
    // Stops the loop and waits for it to end.
    ~GraphicsGroupManager() override;

    // Ends the loop at its next check; no pass starts and no result is delivered after it.
    void stop();
    // Takes the scene's latest input unless a pass is running or its result not yet applied
    // (or the manager is stopped); a newer input replaces one that has not been taken yet.
    // An input refused for a pass records that a regroup is wanted (needReupdate), as
    // guiUpdated() does.
    void updateData(QVector<Group> &groups);
    // The scene has applied the last result: the next input may come.
    void setGuiUpdated();
    // False while a pass runs or its result is being applied; asking then records that a
    // regroup was wanted (needReupdate).
    bool guiUpdated();
    bool needReupdate() const { return m_needReupdate.load(); }
    // Forgets the pending input; the pass running now, if any, hands back an empty result.
    void clear();
    // True when clear() was called after the last pass took its input: that pass's result, even
    // one already on its way to the receiver, describes markers that may be gone and is not to
    // be applied.
    bool resultCleared();

    // Steps of a pass, on the thread that runs the loop; they touch only the pass's own copy
    // of the input and its results.
    void groupingNodes();
    // Appends to found every ungrouped, unselected node of the working input, other than the
    // one named uid, that collides with (x, y).
    void radiusSearch(const QString &uid, int x, int y, QList<Node *> &found);
    // Marks the nodes grouped and appends a group of them (in list order) around their mean.
    void createGroup(const QString &uid, QList<Node *> &nodes);
    // Mean position, each coordinate truncated toward zero; (0, 0) for no nodes.
    QPoint nodesCenter(QVector<Node> &nodes);
    // Equal points, or points closer than collision factor x 10 pixels.
    bool isNodesCollide(const QPoint &a, const QPoint &b) const;

signals:
    // One pass's result. A receiver connected with a blocking queued connection keeps the
    // worker waiting until it has run; the worker does not look at the input again until
    // setGuiUpdated, whatever the connection.
    void RepaintNodes(GroupList groups);

protected:
    void run() override;

private:
    // Copies the pending input for a pass into m_working; false when there is none.
    bool takePending();
    // The pass's result, or an empty list when a clear() came while it ran.
    GroupList handBack();

    // The loop's own: the running pass's copy of the input and its result.
    GroupList m_working;
    GroupList m_results;
    // Shared with the scene's thread, under m_mutex.
    GroupList m_pending;
    quint64 m_clears = 0;     // clear() calls so far
    quint64 m_passClears = 0; // m_clears when the last pass took its input
    QMutex m_mutex;
    std::atomic<bool> m_guiUpdated{true};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_needReupdate{false};
    double m_collisionFactor = DefaultCollisionFactor;
    // Known to RunningJobs for the object's whole life.
    RunningJobs::Registration m_running;
};
