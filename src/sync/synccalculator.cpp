/*
 * Runs an Algorithm on a worker thread and reports through one of two signals, picked by the
 * terminate flag once calc() has returned.
 */
#include "sync/synccalculator.h"

#include "sync/algorithm.h"
#include "sync/logger.h"

namespace sync {

SyncCalculator::SyncCalculator(const QJsonDocument &neighbors, const QJsonDocument &parameters, QObject *parent)
    : QThread(parent)
    , m_neighbors(neighbors)
    , m_parameters(parameters)
    , m_running(this, [this] { terminate(); }, RunningJobs::UntilProjectCloses)
{
}

SyncCalculator::~SyncCalculator()
{
    // terminate() only raises the flag; wait() keeps the members alive until run(), which works on
    // them, has returned.
    terminate();
    wait();
}

void SyncCalculator::calculate(const QString &fileName)
{
    m_fileName = fileName;
    start(QThread::InheritPriority);
}

void SyncCalculator::terminate()
{
    m_terminate.storeRelease(true);
}

void SyncCalculator::run()
{
    Logger logger(m_fileName);
    m_logOpened = logger.isOpen();
    Algorithm algorithm(m_neighbors, m_parameters, logger, m_terminate);
    connect(&algorithm, &Algorithm::Progress, this, &SyncCalculator::Progress);
    // The flag is not cleared here: a terminate() that came before the run is kept.
    algorithm.calc();
    // A terminate() that arrives just after calc() finished still discards the result.
    if (m_terminate.loadAcquire())
        emit Terminated();
    else
        emit Result(algorithm.getResult());
}

}
