#pragma once

#include "common/runningjobs.h"
#include <QAtomicInteger>
#include <QJsonDocument>
#include <QString>
#include <QThread>

namespace sync {

// Runs the sync-tree calculation on its own thread: Result with the proposal, or Terminated
// when terminate() came during the run. The two documents belong to the caller and must
// outlive the run.
class SyncCalculator : public QThread
{
    Q_OBJECT
public:
    SyncCalculator(const QJsonDocument &neighbors, const QJsonDocument &parameters, QObject *parent);
    ~SyncCalculator() override;

    // Starts the run; an empty name writes no log.
    void calculate(const QString &fileName);
    // Any thread.
    void terminate();
    // After the end: whether the log file could be opened.
    bool isLogOpened() const { return m_logOpened; }

signals:
    void Terminated();
    void Progress(uint percent);
    void Result(QJsonDocument result);

protected:
    void run() override;

private:
    const QJsonDocument &m_neighbors;
    const QJsonDocument &m_parameters;
    QAtomicInteger<bool> m_terminate{false};
    QString m_fileName;
    bool m_logOpened = false;
    // Known to RunningJobs for the object's whole life.
    RunningJobs::Registration m_running;
};

}
