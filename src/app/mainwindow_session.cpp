// The main window's side of the current project's server session: the title follows it, the
// user is asked once to log in again when the server ends it, and a new log-in opens it again.

#include "app/mainwindow.h"

#include "common/log.h"
#include "common/promptservice.h"
#include "common/utils.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "network/apiproject.h"
#include "project/projecttokendialog.h"

#include <QJsonArray>
#include <QScopedValueRollback>
#include <QTimer>

namespace {
QString serverOf(const Document *document)
{
    const QString url = document->getProjectProperty(QStringLiteral("url"));
    return fullHttpUrl(hostFromUrl(url), isSecureUrl(url));
}

// Whether the server lists the project among the account's: a list that could not be read
// tells nothing, and counts as yes.
bool serverHasProject(Document *document)
{
    ApiError error;
    const QJsonDocument answer = ApiProject(document).readProjects(&error);
    if (error.getLevel() >= ApiError::Error)
        return true;
    const QString token = document->getProjectToken();
    const QJsonArray projects = answer.object().value(QStringLiteral("projects")).toArray();
    for (const QJsonValue &project : projects) {
        if (project.toObject().value(QStringLiteral("uid")).toString() == token)
            return true;
    }
    return false;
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
    ProjectTokenDialog login(this, document, true);
    login.proposeDocumentLogin();
    if (login.exec() != QDialog::Accepted)
        return false;
    if (!document->isSessionEnded())
        return true;
    if (!serverHasProject(document)) {
        PromptService::getInstance()->message(
            QMessageBox::Warning, this, tr("Server session ended"),
            tr("You are logged in again, but the server %1 no longer has the project \"%2\" for this account. "
               "The project stays open here as it is, without live data; \"Save as\" keeps it in a file.")
                .arg(serverOf(document), document->getProjectName()),
            QMessageBox::Ok);
        return false;
    }
    document->resumeSession();
    return true;
}
