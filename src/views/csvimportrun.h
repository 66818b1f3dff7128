#pragma once

#include "importexport/importassociationdialog.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>

class ImportThread;
class NodesModel;
class QObject;
class QWidget;

// What the CSV wizard left for an import: its result (1 accepted), the chosen file, the rows
// and the line of the file each row comes from.
struct CsvWizardChoice
{
    int result = 0;
    QString path;
    QList<QHash<QString, QVariant>> rows;
    QVector<int> lines;
};

// The steps the site panels share when they import a CSV file: running the wizard, and
// running a job in the progress dialog as one bulk change of the nodes model, with association
// questions answered on the GUI thread. Tests replace the wizard and the job.
class CsvImportRun
{
public:
    using Fields = QList<QHash<QString, QVariant>>;
    using WizardFactory = std::function<CsvWizardChoice(QWidget *parent, const Fields &fields)>;
    // The job for an import; areaUid is empty except for anchors.
    using JobFactory = std::function<ImportThread *(QObject *parent, const QString &areaUid, const QString &path,
                                                    const Fields &rows)>;

    // Empty functions restore the real wizard and jobs.
    static void setWizardFactory(const WizardFactory &factory);
    static void setJobFactory(const JobFactory &factory);

    // Runs TransferCSV (or the test's wizard) with an empty initial path.
    static CsvWizardChoice runWizard(QWidget *parent, const Fields &fields);
    // The test's job, or null when the panel is to create its own. The test's job takes the
    // rows over: the panel's are let go, off the window's thread.
    static ImportThread *createTestJob(QObject *parent, const QString &areaUid, const QString &path, Fields &rows);
    // Runs the job in ProgressDialog as one bulk change of the nodes model (its signals held,
    // its edits announced at the end whatever the outcome; each association question of the
    // job runs ImportAssociationDialog over parent, answering 0 unless it is accepted).
    // Returns the dialog's result.
    static int runJob(QWidget *parent, ImportThread *job, ImportAssociationDialog::eImportType kind,
                      NodesModel *nodes);
};
