/*
 * Runs a transfer job on its own thread while this thread serves events, and gathers the job's
 * signals into a TransferRun. The handlers are connected before the job starts so that no report
 * is missed, and a last round of event processing delivers what was still queued when it ended.
 */
#include "support/transferrun.h"

#include "storage/itransfer.h"
#include "storage/savefiletransfer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QtTest>

QStringList TransferRun::errorsAt(int level) const
{
    QStringList found;
    // The space ends the number: level 1 looks for "1 ", which does not match a line starting "10
    // ".
    const QString prefix = QString::number(level) + QLatin1Char(' ');
    for (const QString &error : errors) {
        if (error.startsWith(prefix))
            found << error;
    }
    return found;
}

TransferRun runTransfer(ITransfer *job, int timeoutMs, const std::function<void()> &whileRunning)
{
    TransferRun run;
    // Signals sent from the job's thread are queued to this object's thread, so run is only
    // changed here and needs no lock.
    QObject context;
    QObject::connect(job, &ITransfer::Finished, &context, [&](bool ok) {
        run.finished = true;
        run.ok = ok;
    });
    QObject::connect(job, &ITransfer::Message1, &context,
                     [&](const QString &text, int current, int total) {
                         run.lines << text;
                         run.progress << QStringLiteral("%1 %2/%3").arg(text).arg(current).arg(total);
                     });
    QObject::connect(job, &ITransfer::Message2, &context, [&](const QString &text, int, int) {
        // Only neighbours are compared: A, A, B, A is kept as A, B, A.
        if (run.steps.isEmpty() || run.steps.last() != text)
            run.steps << text;
    });
    QObject::connect(job, &ITransfer::Error, &context, [&](const ApiError &e) {
        run.errors << QStringLiteral("%1 %2: %3").arg(e.getLevel()).arg(e.getName(), e.getMessage());
        if (e.getStatusCode())
            run.errors.last() += QStringLiteral(" [%1]").arg(e.getStatusCode());
        run.highestLevel = qMax(run.highestLevel, int(e.getLevel()));
    });
    // An event loop, not a poll: the requests and answers of a server job pass through this
    // thread, and a poll that sleeps between its turns would add its sleep to every one.
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(job, &QThread::finished, &loop, &QEventLoop::quit);
    job->start();
    if (whileRunning)
        whileRunning();
    // If whileRunning served events, the quit may already have come before the loop ran; waiting
    // now would last until the limit.
    if (!job->isFinished()) {
        limit.start(timeoutMs);
        loop.exec();
    }
    // After a timeout the job gets 100 ms more; it is not stopped here.
    if (!job->isFinished() && !job->wait(100))
        run.errors << QStringLiteral("the job did not finish within %1 ms").arg(timeoutMs);
    // Queued signals sent just before the thread ended.
    QCoreApplication::processEvents();
    return run;
}

bool saveToFile(Document *document, const QString &path)
{
    SaveFileTransfer job(document, QString(), path);
    const TransferRun run = runTransfer(&job);
    // ok stays false when Finished never arrived, so a save that timed out counts as failed.
    if (!run.ok)
        qWarning() << run.errors;
    return run.ok;
}
