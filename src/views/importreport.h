#pragma once

#include <QString>

class ImportThread;
class QWidget;

// The rich text that tells what a finished CSV import did: the file, the items added,
// updated and deleted, the nodes added and the associations opened and closed, and the
// reminder to save the project to the server. The file name and the job's label are escaped;
// the report's own texts are markup as they stand.
QString importReportText(const ImportThread *job);
// Shows the report of a finished import in a modal information box titled with the job's
// title.
void showImportReport(ImportThread *job, QWidget *parent);
