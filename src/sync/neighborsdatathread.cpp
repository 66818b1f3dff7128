#include "sync/neighborsdatathread.h"

#include "common/log.h"
#include "document/document.h"
#include "network/apierror.h"
#include "network/apiproject.h"

#include <QElapsedTimer>
#include <QJsonDocument>

NeighborsDataThread::NeighborsDataThread(QObject *parent, Document *document, const QStringList &anchorUids)
    : QThread(parent)
    , m_anchorUids(anchorUids)
    , m_document(document)
    , m_running(this, [this] { stop(); }, RunningJobs::UntilProjectCloses)
{
}

NeighborsDataThread::~NeighborsDataThread()
{
    stop();
    wait();
}

void NeighborsDataThread::stop()
{
    m_stop.stop();
}

void NeighborsDataThread::run()
{
    // Made here so that its replies reach this thread's own wait.
    ApiProject api(m_document);
    m_stop.attach(&api);
    reportProgress();
    QStringList part;
    for (const QString &uid : qAsConst(m_anchorUids)) {
        if (isStopped())
            break;
        part.append(uid);
        if (part.size() >= kPartSize) {
            requestPart(api, part);
            reportProgress();
            part.clear();
        }
    }
    if (!isStopped() && !part.isEmpty()) {
        requestPart(api, part);
        reportProgress();
    }
    m_stop.detach();
}

void NeighborsDataThread::requestPart(ApiProject &api, const QStringList &part)
{
    Log::debug(QStringLiteral("Request neighbors for %1 anchors").arg(part.size()));
    QElapsedTimer timer;
    timer.start();
    ApiError error;
    const QJsonDocument answer = api.getNeighborsData(part, &error);
    // Refused: the session is gone, and the rest would be refused part after part.
    if (m_stop.stopOnRefusal(error)) {
        Log::log(LogWarning, QStringLiteral("Request neighbors: %1").arg(error.getMessage()),
                 QStringLiteral("requestPart"), __LINE__);
        return;
    }
    if (error.getLevel() != ApiError::NoError) {
        Log::log(LogWarning, QStringLiteral("Request neighbors: %1").arg(error.getMessage()),
                 QStringLiteral("requestPart"), __LINE__);
        m_failed += part.size();
        return;
    }
    // An answer that came in with the cancel is not merged either.
    if (isStopped())
        return;
    Log::debug(QStringLiteral("NeighborsDataThread count = %1, size = %2, exec = %3")
                   .arg(part.size())
                   .arg(answer.toJson(QJsonDocument::Compact).size())
                   .arg(timer.elapsed() / 1000.0, 3, 'g'));
    // The store has its own lock; the owner waits for this thread before the document goes.
    m_document->addNeighbors(answer);
    m_loaded += part.size();
}

void NeighborsDataThread::reportProgress()
{
    QString text = tr("Neighbors data:") + QLatin1Char(' ')
        + tr("%1 of %2 loaded").arg(m_loaded).arg(m_anchorUids.size());
    if (m_failed != 0)
        text += QLatin1Char(' ') + tr("(%1 wrong)").arg(m_failed);
    emit Update(m_loaded + m_failed, text);
}
