// The main window's side of the current project's server session: the title follows it, the
// user is asked once to log in again when the server ends it, and a new log-in opens it again.

#include "app/mainwindow.h"

#include "common/log.h"
#include "common/promptservice.h"
#include "common/utils.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "project/projecttokendialog.h"

#include <QScopedValueRollback>
#include <QTimer>

namespace {
QString serverOf(const Document *document)
{
    const QString url = document->getProjectProperty(QStringLiteral("url"));
    return fullHttpUrl(hostFromUrl(url), isSecureUrl(url));
}
} // namespace

void MainWindow::bindSession(Document *current, Document *previous)
{
    if (previous) {
        disconnect(previous, &Document::SessionEnded, this, &MainWindow::onSessionEnded);
        disconnect(previous, &Document::SessionResumed, this, &MainWindow::onSessionResumed);
    }
    if (current) {
        connect(current, &Document::SessionEnded, this, &MainWindow::onSessionEnded, Qt::UniqueConnection);
        connect(current, &Document::SessionResumed, this, &MainWindow::onSessionResumed, Qt::UniqueConnection);
    }
}

void MainWindow::onSessionEnded()
{
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    if (!document)
        return;
    setTitle(document);
    // Asked once every window has heard of the end and shows it.
    QTimer::singleShot(0, this, [this, document = QPointer<Document>(document)]() {
        if (document && document == DocumentsManager::Instance()->getCurrentDocument())
            askToLogInAgain(document);
    });
}

void MainWindow::askToLogInAgain(Document *document)
{
    // A file project bound to a server shows the server's data but has no log-in.
    if (document->isLoadFromFile() || !document->isSessionEnded() || m_askingSession)
        return;
    const QScopedValueRollback<bool> asking(m_askingSession, true);
    const QString project = document->getProjectName();
    const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
        QMessageBox::Question, this, tr("Server session ended"),
        tr("The server %1 has ended the session of project \"%2\": the live data of its windows have stopped, "
           "and the server refuses the project's commands.\n\n"
           "Log in again? Yes opens the login with the server and your login filled in. No leaves the project "
           "offline; \"Login\" in the \"File\" menu logs in later. Either way the project and its unsaved "
           "changes stay as they are.")
            .arg(serverOf(document), project),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    // The answer may come after the project was closed.
    if (DocumentsManager::Instance()->getCurrentDocument() != document)
        return;
    if (answer == QMessageBox::Yes && logInAgain(document))
        return;
    Log::log(LogMessage,
             tr("Project \"%1\" stays offline: \"Login\" in the \"File\" menu logs in to the server again.")
                 .arg(project),
             QStringLiteral("onSessionEnded"), __LINE__);
}

void MainWindow::onSessionResumed()
{
    setTitle(DocumentsManager::Instance()->getCurrentDocument());
}

bool MainWindow::logInAgain(Document *document)
{
    return ProjectTokenDialog::logInAgain(this, document);
}
