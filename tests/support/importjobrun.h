#pragma once

#include "importexport/importthread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>

// Runs an import job as the progress dialog does, without the dialog: prepare here, then the
// job's thread while this thread serves its model calls. Association questions are answered
// with the queued answers in turn (0, "stop", once they run out) and recorded as
// "<row> <value of askedKey>".
//
//     ImportJobRun<NodeImport> run(rows, {3});
//     QCOMPARE(run.prepare(), 0);
//     QVERIFY(run.start());
//     QCOMPARE(run.asked, QStringList{"1 AABBCCDDEEFF"});
template <class Job>
struct ImportJobRun
{
    using Row = QHash<QString, QVariant>;

    ImportJobRun(const QList<Row> &rows, const QList<int> &answers = {}, const QString &askedKey = QStringLiteral("name"),
                 const QString &fileName = QStringLiteral("import.csv"))
        : job(nullptr, fileName, rows)
        , answers(answers)
    {
        job.setRowPauseMs(0);
        QObject::connect(
                &job, &ImportThread::AssociationAction, &job,
                [this, askedKey](int line, const Row &row, int &action) {
                    asked.append(QStringLiteral("%1 %2").arg(line).arg(row.value(askedKey).toString()));
                    action = this->answers.isEmpty() ? 0 : this->answers.takeFirst();
                    if (onQuestion)
                        onQuestion();
                },
                Qt::BlockingQueuedConnection);
    }

    int prepare()
    {
        errors = job.prepare(toAdd, toUpdate);
        return errors;
    }

    // True when the job ran to its one Finish within ten seconds.
    bool start()
    {
        std::atomic<int> finished{0};
        const QMetaObject::Connection connection =
                QObject::connect(&job, &ImportThread::Finish, &job, [&] { ++finished; }, Qt::DirectConnection);
        job.start();
        QElapsedTimer clock;
        clock.start();
        while (!job.isFinished() && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QObject::disconnect(connection);
        return job.isFinished() && finished == 1;
    }

    Job job;
    QList<int> answers;
    QStringList asked;
    std::function<void()> onQuestion;
    int errors = -1;
    int toAdd = -1;
    int toUpdate = -1;
};
