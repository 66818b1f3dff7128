#pragma once

#include <QString>

class ImportThread;
class QWidget;

// The rich text that tells what a finished CSV import did: the file, the items added,
// updated and deleted, the nodes added and the associations opened and closed, the items
// renamed to keep names unique, and the reminder to save the project to the server. The file
// name, the job's label and the names are escaped; the report's own texts are markup as they
// stand.
QString importReportText(const ImportThread *job);
// Shows the report of a finished import in a modal information box titled with the job's
// title.
void showImportReport(ImportThread *job, QWidget *parent);
