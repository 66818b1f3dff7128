#include "sync/neighborsloader.h"

#include "common/log.h"
#include "network/apiparameters.h"

namespace {
const QString KeyNbrs = QStringLiteral("nbrs");
constexpr int kPauseBetweenNodesMs = 50;
constexpr int kPauseBetweenPassesMs = 1000;
}

NeighborsLoader::NeighborsLoader(QObject *parent, Document *document)
    : QThread(parent)
    , m_document(document)
    , m_running(this, [this] { stop(); }, RunningJobs::UntilProjectCloses)
{
}

NeighborsLoader::~NeighborsLoader()
{
    stop();
    wait();
}

void NeighborsLoader::setMacs(const QSet<QString> &macs)
{
    m_macs = macs;
}

void NeighborsLoader::stop()
{
    m_stop.stop();
}

void NeighborsLoader::run()
{
    Log::debug(QStringLiteral("NeighborsLoader: start"));
    {
        ApiParameters parameters(m_document);
        bool polling = true;
        while (polling && !isStopped()) {
            for (const QString &mac : qAsConst(m_macs)) {
                // The request is made under the stop's lock: a stop either comes after it or
                // prevents it, and the document is not touched once a stop has returned.
                polling = m_stop.runUnlessStopped([&] { parameters.asyncRequestParameter(mac, KeyNbrs); })
                    && m_stop.sleepMs(kPauseBetweenNodesMs);
                if (!polling)
                    break;
            }
            polling = polling && m_stop.sleepMs(kPauseBetweenPassesMs);
        }
    }
    deleteLater();
    Log::debug(QStringLiteral("NeighborsLoader: finish"));
}
