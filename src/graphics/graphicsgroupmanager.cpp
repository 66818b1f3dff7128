#include "graphics/graphicsgroupmanager.h"

#include "common/log.h"
#include "common/utils.h"

#include <QLineF>
#include <QMutexLocker>

#include <exception>

GraphicsGroupManager::GraphicsGroupManager(QObject *parent)
    : QThread(parent)
    , m_running(this, [this] { stop(); }, RunningJobs::UntilProgramEnds)
{
}

GraphicsGroupManager::~GraphicsGroupManager()
{
    stop();
    wait();
}

void GraphicsGroupManager::stop()
{
    m_stopRequested = true;
    m_guiUpdated = false;
}

void GraphicsGroupManager::updateData(QVector<Group> &groups)
{
    // Tested under the lock so that an input cannot slip in after the worker took the
    // previous one and be wiped unseen by the next setGuiUpdated.
    QMutexLocker locker(&m_mutex);
    if (m_stopRequested)
        return;
    if (!m_guiUpdated) {
        // A pass took the previous input after the scene asked guiUpdated(): this newer one
        // is asked for again once that pass's result has been applied.
        m_needReupdate = true;
        return;
    }
    if (!groups.isSharedWith(m_pending))
        m_pending = groups;
}

void GraphicsGroupManager::setGuiUpdated()
{
    QMutexLocker locker(&m_mutex);
    m_pending.clear();
    m_guiUpdated = true;
}

bool GraphicsGroupManager::guiUpdated()
{
    const bool updated = m_guiUpdated;
    if (!updated)
        m_needReupdate = true;
    return updated;
}

void GraphicsGroupManager::clear()
{
    QMutexLocker locker(&m_mutex);
    m_pending.clear();
    ++m_clears;
}

bool GraphicsGroupManager::resultCleared()
{
    QMutexLocker locker(&m_mutex);
    return m_passClears != m_clears;
}

bool GraphicsGroupManager::takePending()
{
    QMutexLocker locker(&m_mutex);
    if (m_pending.isEmpty())
        return false;
    // A copy: the scene's later clear() or hand-over replaces m_pending, never this.
    m_working = m_pending;
    m_passClears = m_clears;
    m_guiUpdated = false;
    m_needReupdate = false;
    return true;
}

GraphicsGroupManager::GroupList GraphicsGroupManager::handBack()
{
    GroupList results;
    results.swap(m_results);
    m_working.clear();
    QMutexLocker locker(&m_mutex);
    if (m_passClears != m_clears)
        results.clear();
    return results;
}

void GraphicsGroupManager::run()
{
    while (!m_stopRequested) {
        if (!m_guiUpdated || !takePending()) {
            msleep(PollIntervalMs);
            continue;
        }
        try {
            m_results = GroupList{Group()};
            groupingNodes();
            const GroupList results = handBack();
            if (m_stopRequested)
                break;
            // Delivered even when emptied by a clear(): the receiver re-arms the manager and
            // asks again for the regroup the refresh wanted.
            emit RepaintNodes(results);
        } catch (const std::exception &exception) {
            Log::log(LogError, QString::fromLocal8Bit(exception.what()), QStringLiteral("run"), __LINE__);
            m_working.clear();
            m_results.clear();
            // The failed input is dropped; the next input from the scene starts a new pass
            // instead of grouping staying frozen for the rest of the scene's life.
            setGuiUpdated();
        }
    }
}

void GraphicsGroupManager::groupingNodes()
{
    if (m_working.isEmpty())
        return;

    // Existing group markers first, so that they keep their uids where they still cover
    // two or more trackables.
    for (int i = 1; i < m_working.size() && !m_stopRequested; ++i) {
        // Copies: the search below may detach the working list and move its records.
        const QString markerUid = m_working.at(i).uid;
        const QPoint markerCenter = m_working.at(i).center;
        QList<Node *> found;
        radiusSearch(QString(), markerCenter.x(), markerCenter.y(), found);
        if (found.size() > 1) {
            createGroup(markerUid, found);
        } else {
            Group deleted;
            deleted.uid = markerUid;
            m_results.append(deleted);
        }
    }

    // Remaining trackables, each one a seed for a group of its own neighbours (not
    // transitively: a neighbour's neighbour stays out unless it is near the seed too).
    QVector<Node> &nodes = m_working[0].nodes;
    for (Node &node : nodes) {
        if (m_stopRequested)
            break;
        if (node.grouped)
            continue;
        QList<Node *> found;
        radiusSearch(node.uid, node.pos.x(), node.pos.y(), found);
        if (found.isEmpty() || node.selected) {
            node.grouped = true;
            m_results[0].nodes.append(node);
        } else {
            found.append(&node);
            createGroup(createNewUID(), found);
        }
    }
}

void GraphicsGroupManager::radiusSearch(const QString &uid, int x, int y, QList<Node *> &found)
{
    const QPoint center(x, y);
    for (Group &group : m_working) {
        for (Node &node : group.nodes) {
            if (!node.grouped && node.uid != uid && !node.selected && isNodesCollide(node.pos, center))
                found.append(&node);
        }
    }
}

void GraphicsGroupManager::createGroup(const QString &uid, QList<Node *> &nodes)
{
    Group group;
    group.uid = uid;
    group.nodes.reserve(nodes.size());
    for (Node *node : nodes) {
        node->grouped = true;
        group.nodes.append(*node);
    }
    group.center = nodesCenter(group.nodes);
    m_results.append(group);
}

QPoint GraphicsGroupManager::nodesCenter(QVector<Node> &nodes)
{
    if (nodes.isEmpty())
        return QPoint(0, 0);
    qint64 sumX = 0;
    qint64 sumY = 0;
    for (const Node &node : nodes) {
        sumX += node.pos.x();
        sumY += node.pos.y();
    }
    const qint64 count = nodes.size();
    return QPoint(int(sumX / count), int(sumY / count));
}

bool GraphicsGroupManager::isNodesCollide(const QPoint &a, const QPoint &b) const
{
    return a == b || QLineF(a, b).length() < m_collisionFactor * CollisionUnitPx;
}
