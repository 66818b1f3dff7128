/*
 * Builds the HTML summary of an import from the job's counters and summaries, and shows it in a
 * message box. The text is put together in one pass over the job, which is only read, so the
 * counters should be final by then.
 */
#include "views/importreport.h"

#include "common/promptservice.h"
#include "importexport/importthread.h"

#include <QCoreApplication>
#include <QLocale>

namespace {

// The context has to equal the one in the QT_TRANSLATE_NOOP markers below: the markers only
// register the literals for translation, and the lookup happens here.
QString translated(const char *text)
{
    return QCoreApplication::translate("ImportThread", text);
}

QString countRow(const char *label, int count)
{
    // Both values go in with one arg() call. The count follows the default locale, so 1234 reads
    // "1,234" in US English.
    return QStringLiteral("      <tr><td>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;- %1: </td><td>%2</td></tr>")
            .arg(translated(label), QLocale().toString(count));
}

} // namespace

QString importReportText(const ImportThread *job)
{
    QString text;
    text += QStringLiteral("<html>");
    text += QStringLiteral("  <body>");
    // Filling both places in a single arg() call keeps a "%1" within the file name as it is, and a
    // file "a<b>.csv" shows its brackets instead of starting bold text.
    text += QStringLiteral("    <p>%1:&ensp;<i>%2</i>:</p>")
                    .arg(translated(QT_TRANSLATE_NOOP("ImportThread", "Imported data from")),
                         job->getFileName().toHtmlEscaped());
    text += QStringLiteral("    <table>");
    text += QStringLiteral("      <tr><td>%1:</td></tr>").arg(job->getLabel(true).toHtmlEscaped());
    text += countRow(QT_TRANSLATE_NOOP("ImportThread", "Added"), job->getAdded());
    text += countRow(QT_TRANSLATE_NOOP("ImportThread", "Updated"), job->getUpdated());
    text += countRow(QT_TRANSLATE_NOOP("ImportThread", "Deleted"), job->getDeleted());
    text += QStringLiteral("      <tr><td>%1</td></tr>").arg(translated(QT_TRANSLATE_NOOP("ImportThread", "Nodes:")));
    text += countRow(QT_TRANSLATE_NOOP("ImportThread", "Added"), job->getNodesAdded());
    text += countRow(QT_TRANSLATE_NOOP("ImportThread", "Opened associations"), job->getAssociationsOpened());
    text += countRow(QT_TRANSLATE_NOOP("ImportThread", "Closed associations"), job->getAssociationsClosed());
    text += QStringLiteral("    </table>");
    // Both summaries go in unescaped after the table has been closed, so they have to be markup
    // that can stand directly in the body.
    text += job->renamedSummary();
    text += job->stoppedSummary();
    text += QStringLiteral("    <p>%1</p>")
                    .arg(translated(QT_TRANSLATE_NOOP("ImportThread", "More detailed information in the log.")));
    text += QStringLiteral("    <p><b><i>%1</i></b></p>")
                    .arg(translated(QT_TRANSLATE_NOOP("ImportThread",
                                                      "Reminder: To finalize your import, please save the project "
                                                      "to the server. Use \"File -> Save to Server\" from the main "
                                                      "menu.")));
    text += QStringLiteral("  </body>");
    text += QStringLiteral("</html>");
    return text;
}

void showImportReport(ImportThread *job, QWidget *parent)
{
    if (!job)
        return;
    PromptService::getInstance()->message(QMessageBox::Information, parent, job->getTitle(), importReportText(job),
                                          QMessageBox::Ok);
}
