/*
 * Runs one download of neighbour lists on its own thread and merges the answers into one array.
 * setAreaUid() copies the anchors' uids before the start, run() cuts them into parts, and
 * downloadPart() requests each part and appends what comes back. m_stop joins the two threads:
 * stop() uses it from outside, a refusal ends the run through it from inside, and run() asks it
 * between parts and before answering.
 */
#include "sync/neighborscollector.h"

#include "common/log.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/nodesmodel.h"
#include "network/apiproject.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>

namespace {
// Waited before each request: 1000 anchors in parts of 100 spend 10 x 50 ms, half a second, in
// pauses.
constexpr int kPausePerPartMs = 50;
}

NeighborsCollector::NeighborsCollector(QObject *parent, Document *document)
    : QThread(parent)
    , m_title(tr("Neighbor collection:"))
    , m_document(document)
    , m_running(this, [this] { stop(); }, RunningJobs::UntilProjectCloses)
{
    // A queued connection can carry Response's error only if its type is registered.
    qRegisterMetaType<ApiError>("ApiError");
}

NeighborsCollector::~NeighborsCollector()
{
    Log::debug(QStringLiteral("~NeighborsCollector()"));
    // The deletion the run schedules for itself can be handled before the thread has quite
    // ended, and a parent deleted during a run takes the collector with it.
    if (isRunning()) {
        stop();
        wait();
    }
}

QList<Anchor *> NeighborsCollector::areaAnchors(const Document *document, const QString &areaUid)
{
    QList<Anchor *> anchors;
    if (!document)
        return anchors;
    const QList<Anchor *> all = document->getNodesModel()->getAnchors();
    for (Anchor *anchor : all) {
        // Callers use getChildNode() of the returned anchors without a check, so the test for it
        // must stay.
        if (anchor->isDeleted() || !anchor->isShowInGraph() || anchor->getSubLocationUID() != areaUid
            || !anchor->getChildNode())
            continue;
        anchors.append(anchor);
    }
    return anchors;
}

void NeighborsCollector::setAreaUid(const QString &uid)
{
    m_areaUid = uid;
    m_anchorUids.clear();
    const QList<Anchor *> anchors = areaAnchors(m_document, uid);
    for (const Anchor *anchor : anchors)
        m_anchorUids.append(anchor->getUID());
}

void NeighborsCollector::setPartSize(int size)
{
    m_partSize = qMax(1, size);
}

void NeighborsCollector::stop()
{
    m_stop.stop();
}

void NeighborsCollector::run()
{
    Log::debug(QStringLiteral("NeighborsCollector: start downloading all for current area by %1").arg(m_partSize));
    ApiProject api(m_document);
    m_stop.attach(&api);
    m_api = &api;

    emit StartProgress(m_title, m_anchorUids.size(), false);
    QJsonArray collected;
    QStringList part;
    for (const QString &uid : qAsConst(m_anchorUids)) {
        if (isStopped())
            break;
        part.append(uid);
        if (part.size() >= m_partSize) {
            downloadPart(part, collected);
            part.clear();
        }
    }
    // Sends the remainder: of 250 uids in parts of 100, the loop sends 200 and this call 50. An
    // empty remainder returns at once.
    downloadPart(part, collected);
    const QString refusal = m_stop.getRefusal();
    if (!refusal.isEmpty())
        emit Response(QJsonDocument(), ApiError(refusal, QStringLiteral("Neighbors"), QStringLiteral("Request neighbors"),
                                                ApiError::Error, ApiError::Read));
    else if (!isStopped())
        emit Response(QJsonDocument(QJsonObject{{QStringLiteral("anchors"), collected}}), ApiError());
    emit FinishProgress();

    // The client ends with this function, so m_stop must let go of it first.
    m_stop.detach();
    m_api = nullptr;
    // The object belongs to the thread that made it, so the deletion is posted there and not done
    // here.
    deleteLater();
    Log::debug(QStringLiteral("NeighborsCollector: finish"));
}

void NeighborsCollector::downloadPart(const QStringList &part, QJsonArray &collected)
{
    if (isStopped() || part.isEmpty())
        return;
    if (!m_stop.sleepMs(kPausePerPartMs))
        return;
    QElapsedTimer timer;
    timer.start();
    ApiError error;
    const QJsonDocument answer = m_api->getNeighborsData(part, &error);
    // Refused: the session is gone, and every later part would be refused too.
    if (m_stop.stopOnRefusal(error))
        return;
    if (error.getLevel() == ApiError::NoError) {
        const QJsonArray anchors = answer.object().value(QStringLiteral("anchors")).toArray();
        for (const QJsonValue &anchor : anchors)
            collected.append(anchor);
    } else {
        Log::log(LogWarning, QStringLiteral("Request neighbors: %1").arg(error.getMessage()),
                 QStringLiteral("downloadPart"), __LINE__);
    }
    Log::debug(QStringLiteral("NeighborsCollector::downloadPart: count = %1, size = %2, exec = %3")
                   .arg(collected.size())
                   .arg(answer.toJson(QJsonDocument::Compact).size())
                   .arg(timer.elapsed() / 1000.0, 3, 'g'));
    // Counts objects received, not anchors asked for: with 250 anchors and one full part failed,
    // the last value is at most 150 if each anchor yields one object.
    if (!isStopped())
        emit ValueProgress(QString(), collected.size());
}
