#include "sync/neighborsloader.h"

#include "common/log.h"
#include "document/document.h"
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
                // After the server ended the session every request is refused: the polling
                // ends there, rather than adding a refusal a second for as long as it runs.
                bool refused = false;
                polling = m_stop.runUnlessStopped([&] {
                    refused = m_document->isSessionEnded();
                    if (!refused)
                        parameters.asyncRequestParameter(mac, KeyNbrs);
                }) && !refused && m_stop.sleepMs(kPauseBetweenNodesMs);
                if (refused)
                    Log::warning(tr("The live neighbour lists stop: the server ended the session."));
                if (!polling)
                    break;
            }
            polling = polling && m_stop.sleepMs(kPauseBetweenPassesMs);
        }
    }
    deleteLater();
    Log::debug(QStringLiteral("NeighborsLoader: finish"));
}
