/*
 * A scripted import job and the seams that put it in place of the panels' own jobs. ImportSeams
 * installs two factories; the job factory creates a FakeImport, whose prepare() and run() read
 * their orders from the shared JobScript and write back what they saw. The script must therefore
 * outlive the job.
 */
#include "support/fakeimport.h"

#include "document/nodesmodel.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

FakeImport::FakeImport(QObject *parent, const QString &fileName, JobScript *script, NodesModel *nodes)
    : ImportThread(parent, fileName, {})
    , m_script(script)
    , m_nodes(nodes)
{
}

void FakeImport::setCounters(int added, int updated, int deleted, int nodesAdded, int opened, int closed)
{
    m_added = added;
    m_updated = updated;
    m_deleted = deleted;
    m_nodesAdded = nodesAdded;
    m_associationsOpened = opened;
    m_associationsClosed = closed;
}

QString FakeImport::getTitle() const
{
    return QStringLiteral("Importing Fakes");
}

QString FakeImport::getLabel(bool plural) const
{
    return plural ? QStringLiteral("Fakes") : QStringLiteral("Fake");
}

QPair<int, int> FakeImport::getRange() const
{
    return qMakePair(0, m_script ? m_script->rows : 0);
}

int FakeImport::prepare(int &toAdd, int &toUpdate)
{
    ImportThread::prepare(toAdd, toUpdate);
    if (!m_script)
        return 0;
    m_script->checkedOnGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    // Holds the check until the test clears holdCheck from another thread or stops the job; it
    // runs no event loop meanwhile.
    while (m_script->holdCheck && !isBreakRequested())
        QThread::msleep(2);
    for (int line = 1; line <= m_script->errors; ++line)
        m_errors.append({line, QStringLiteral("Name"), QString(), QStringLiteral("The name is empty")});
    // A forecast is given only without errors; otherwise both counts stay as the base class left
    // them.
    if (m_errors.isEmpty()) {
        toAdd = m_script->toAdd;
        toUpdate = m_script->toUpdate;
    }
    return m_errors.size();
}

void FakeImport::run()
{
    if (m_script)
        m_script->started = true;
    emit Start();
    if (m_nodes && m_script)
        m_script->blockedWhileRunning = m_nodes->signalsBlocked();
    if (m_script && m_script->ask) {
        // Passed by reference for a receiver to fill in; -1 remains if nobody answers.
        int action = -1;
        emit AssociationAction(3, {{QStringLiteral("mac_address"), QStringLiteral("AABBCC00A002")}}, action);
        m_script->answer = action;
    }
    // The job waits here until the application's thread has run write, so that thread must keep
    // serving events, not block on the job.
    if (m_script && m_script->write)
        QMetaObject::invokeMethod(QCoreApplication::instance(), m_script->write, Qt::BlockingQueuedConnection);
    const int rows = m_script ? m_script->rows : 0;
    for (int row = 0; row < rows; ++row) {
        // With passes at 2, rows 0 and 1 go through and row 2 waits.
        while (m_script->gated && m_script->passes <= row && !isBreakRequested())
            msleep(1);
        if (isBreakRequested())
            break;
        emit Step(row, rows);
        // The script cannot be null here: without one, rows is 0 and the loop is never entered.
        ++m_script->rowsDone;
    }
    while (m_script && m_script->waitForBreak && !isBreakRequested())
        msleep(2);
    emit Finish();
}

ImportSeams::ImportSeams(int wizardResult, JobScript *script, NodesModel *nodes)
{
    // Both factories capture this object, so it must stay where it is until its destructor takes
    // them out again.
    CsvImportRun::setWizardFactory([this, wizardResult](QWidget *, const CsvImportRun::Fields &given) {
        fields = given;
        ++wizardRuns;
        CsvWizardChoice choice;
        choice.result = wizardResult;
        choice.path = QStringLiteral("/data/anchors.csv");
        return choice;
    });
    CsvImportRun::setJobFactory([this, script, nodes](QObject *parent, const QString &areaUid, const QString &path,
                                                      const CsvImportRun::Fields &) {
        ++jobs;
        script->areaUid = areaUid;
        script->path = path;
        return new FakeImport(parent, path, script, nodes);
    });
}

ImportSeams::~ImportSeams()
{
    CsvImportRun::setWizardFactory({});
    CsvImportRun::setJobFactory({});
}
