#pragma once

#include "network/apierror.h"

#include <QDialog>

class ApiProject;
class Document;
class SavedPassword;
class ServerProbe;
class WaitDialog;
class QLineEdit;

namespace Ui {
class ProjectTokenDialog;
}

// "Synchronize Project": renews the server access of a document bound to a server project.
// It refreshes the access token, or logs in again with the document's login and password,
// and leaves "access_login", "access_token" and the request headers "X-User-Email" and
// "X-User-Token" in the document.
//
// Without the form (before a commit) exec() shows only the busy window and opens the form
// only when both silent attempts fail; with it (the login command) the form opens at once.
// exec() gives 1 when the document holds working access, 0 when the user cancelled.
class ProjectTokenDialog : public QDialog
{
    Q_OBJECT
public:
    ProjectTokenDialog(QWidget *parent, Document *document, bool showForm);
    ~ProjectTokenDialog() override;

    int exec() override;
    // Builds the form (once) and fills it from the document, the last error and the
    // remembered credentials.
    void init();
    // The form shows the document's login also when no remembered credential names it: the
    // log-in again after the server ended the session.
    void proposeDocumentLogin() { m_proposeLogin = true; }

    // The log-in again after the server ended the document's session: the form, titled "Log
    // in again", with the server and the login filled in; logged in, the server must still
    // list the project for the account (else the user is told, and the project stays
    // offline). True once the session is open again.
    static bool logInAgain(QWidget *parent, Document *document);
    // Before a command that talks to the server: true while the document's session is open
    // (or it has none the server could end). After the server ended it, the log-in comes
    // first: the command goes on only once the user logged in again, never with the
    // credentials the server refuses.
    static bool logInFirst(QWidget *parent, Document *document);

    // Refreshes the document's access token; true when the server gave a new one.
    bool refreshAccessToken();
    // Logs in with the document's "login" and "password" and takes the access credentials
    // for the project's company; true on success. Over https the password goes only to the
    // server that shows the certificate given (empty: the one saved with the login's
    // password, else the one of the document's log-in).
    bool createAccessToken(const QString &certificate = QString());

    void showMessage(const QString &text) const;
    void showMessage(const ApiError &error) const;
    // The edit's text trimmed (and written back trimmed); an empty one shows the message
    // and takes the focus.
    QString checkField(QLineEdit *edit, const QString &message) const;

    // While the dialog waits for the server, Cancel (also Escape and the close button) ends
    // the wait and then the dialog.
    void reject() override;

public slots:
    void hideMessage();

private slots:
    void on_buttons_accepted();
    void on_buttons_rejected();
    void on_field_login_currentIndexChanged(const QString &text);
    void on_button_show_pressed();
    void on_button_show_released();

private:
    void readSettings();
    void writeSettings();
    // A wait for the server: the form or the busy window says what is under way, the form's
    // fields wait, Cancel stays.
    void beginWork(const QString &text);
    void endWork();
    // The limit of a blocking send passed: who did not answer what.
    QString stepError(const QString &step, int limitMs) const;

    Ui::ProjectTokenDialog *ui = nullptr;
    Document *m_document = nullptr;
    ApiProject *m_api = nullptr;
    bool m_showForm = false;
    bool m_proposeLogin = false;
    ApiError m_error;
    // The password field follows the login: a remembered password goes only to the server
    // and login it was saved for.
    SavedPassword *m_savedPassword = nullptr;
    WaitDialog *m_wait = nullptr;
    ServerProbe *m_probe = nullptr;
    bool m_working = false;
    bool m_cancelled = false;
};
