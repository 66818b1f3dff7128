/*
 * Takes a CSV import through its shared steps: a wizard yields the file and rows, then a job runs
 * under a progress dialog while the nodes model holds a bulk change open. Two factories in
 * function-local statics replace the wizard and the job once set; while the job factory is empty,
 * createTestJob returns null.
 */
#include "views/csvimportrun.h"

#include "common/memoryrelease.h"
#include "document/nodesmodel.h"
#include "importexport/importthread.h"
#include "importexport/progressdialog.h"
#include "importexport/transfercsv.h"

namespace {

CsvImportRun::WizardFactory &wizardFactory()
{
    static CsvImportRun::WizardFactory factory;
    return factory;
}

CsvImportRun::JobFactory &jobFactory()
{
    static CsvImportRun::JobFactory factory;
    return factory;
}

} // namespace

void CsvImportRun::setWizardFactory(const WizardFactory &factory)
{
    wizardFactory() = factory;
}

void CsvImportRun::setJobFactory(const JobFactory &factory)
{
    jobFactory() = factory;
}

CsvWizardChoice CsvImportRun::runWizard(QWidget *parent, const Fields &fields)
{
    if (const WizardFactory &factory = wizardFactory())
        return factory(parent, fields);
    CsvWizardChoice choice;
    TransferCSV wizard(parent, fields, QString());
    choice.result = wizard.exec();
    // Without acceptance the path, rows and lines stay empty and only the result is filled in.
    if (choice.result == QDialog::Accepted) {
        choice.path = wizard.getPath();
        choice.rows = wizard.getRows();
        choice.lines = wizard.getLines();
    }
    return choice;
}

ImportThread *CsvImportRun::createTestJob(QObject *parent, const QString &areaUid, const QString &path, Fields &rows)
{
    const JobFactory &factory = jobFactory();
    if (!factory)
        return nullptr;
    ImportThread *job = factory(parent, areaUid, path, rows);
    // The factory has to take what it needs of the rows during its call: they are moved away here.
    releaseOffThread(std::move(rows));
    return job;
}

int CsvImportRun::runJob(QWidget *parent, ImportThread *job, ImportAssociationDialog::eImportType kind,
                         NodesModel *nodes)
{
    // The views reload once the job is done; the project's change is announced then, once.
    if (nodes)
        nodes->beginBulkChange();
    // The job waits on its own thread until the question has been answered here.
    QObject::connect(
            job, &ImportThread::AssociationAction, parent,
            [parent, kind](int row, const QHash<QString, QVariant> &record, int &action) {
                // The action refers to the emitter's variable, which stays valid because the
                // emitter is blocked until this returns.
                ImportAssociationDialog dialog(parent, kind, row, record);
                action = dialog.exec() == QDialog::Accepted ? dialog.getResult() : 0;
            },
            Qt::BlockingQueuedConnection);
    int result = 0;
    {
        // The inner scope destroys the dialog before the bulk change ends.
        ProgressDialog progress(parent, job);
        result = progress.exec();
    }
    if (nodes)
        nodes->endBulkChange();
    return result;
}
