#pragma once

#include "network/network.h"

#include <QJsonArray>
#include <QWizard>

class SavedPassword;
class ServerProbe;
class WaitDialog;

class ApiError;
class ApiProject;
class Document;
class QLabel;
class QLineEdit;
class QTableWidgetItem;

namespace Ui {
class ProjectTokenWizard;
}

// Names a location server, logs in and picks a company and a project, leaving the document
// with its login properties (server address, login, tokens, company, project) and the request
// headers "X-User-Email", "X-User-Token" and "X-User-Project" that the project's transfers
// send.
//
//     ProjectTokenWizard wizard(this, ProjectTokenWizard::Download, document, true);
//     if (wizard.exec() == 1)
//         ... // the document is ready for the project's requests
//
// Without the first-page flag, a document that already holds what is needed (stored access
// credentials, or a login with a saved password and a project still offered to that user)
// is made ready with only the busy window shown; otherwise the wizard opens at its first page.
// A rejected wizard gives 0 and leaves the document's headers as they were.
class ProjectTokenWizard : public QWizard
{
    Q_OBJECT
public:
    enum eType {
        Download = 0,
        Upload = 1,
        Synchronize = 2
    };

    ProjectTokenWizard(QWidget *parent, eType type, Document *document, bool flag);
    ~ProjectTokenWizard() override;

    // 1 when the document is ready for the project's requests, else the wizard's result.
    int exec() override;

    int nextId() const override;
    bool validateCurrentPage() override;

    // Cancel, Escape and the window's close button: while a step of the log-in waits for the
    // server, they end that step and then the wizard; nothing more is sent or asked.
    void reject() override;

protected:
    void initializePage(int id) override;

public slots:
    void hideMessage1();
    void hideMessage2();
    void hideMessage3();
    void onCurrentItemChanged2(QTableWidgetItem *current, QTableWidgetItem *previous);
    void onCurrentItemChanged3(QTableWidgetItem *current, QTableWidgetItem *previous);
    void onCurrentIdChanged(int id);

private slots:
    void on_field_login_1_currentIndexChanged(const QString &text);
    void on_button_discovery_clicked();
    void on_button_show_1_pressed();
    void on_button_show_1_released();

private:
    // 0 when the wizard has to be shown, -1 when the document's properties suffice.
    int findStartPage();

    // The login steps; each shows its reason on the current page when it fails (all but
    // findProjectToken, which fails silently).
    bool checkSecurity();
    // Over https, before a password goes: a server whose certificate is not the one it
    // showed when the password was saved is named, with both fingerprints, and the user
    // decides.
    bool checkCertificate();
    bool takeUserToken();
    bool takeProjectsList();
    bool findProjectToken();
    bool takeAccess();

    void appendServer();
    void appendLogin();
    void loadSetting();
    void saveSetting();

    void initPage1();
    void initPage2();
    void initPage3();
    bool checkPage1();
    bool checkPage2();
    bool checkPage3();
    // The edit's text trimmed (written back when it had blanks); an empty one shows the
    // message and takes the focus.
    QString checkField(QLineEdit *edit, const QString &message) const;
    QTableWidgetItem *findCompanyItem(const QString &name, const QString &uid) const;
    QTableWidgetItem *findProjectItem(const QString &name, const QString &uid) const;

    // The error line of the current page; an empty text hides it. Nothing while no page is
    // current (the automatic path runs before the wizard is shown).
    void setError(const QString &text) const;
    void setError(const ApiError &error);
    void showError(QLabel *image, QLabel *message, const QString &text) const;
    // A line on the current page that is no error: what a step is doing, or what the form
    // did with the user's input.
    void setNotice(const QString &text) const;
    // An error of a step, or the step's limit passed without an answer: what did not answer.
    QString stepError(const ApiError &error, const QString &step, Network::eSendType type) const;
    static QString errorText(const ApiError &error);

    // A step that waits for the server: the page (or the busy window, before the wizard is
    // shown) says what is under way, the page's fields and buttons wait, Cancel stays.
    void beginWork(const QString &text);
    void endWork();
    // What waits with the page: its fields and the buttons but Cancel.
    QList<QWidget *> workWidgets() const;

    // Writes one login property through a copy of the document's properties.
    void writeProperty(const QString &key, const QVariant &value);

    Ui::ProjectTokenWizard *ui = nullptr;
    eType m_type;
    Document *m_document = nullptr;
    bool m_flag = false;
    ApiProject *m_api = nullptr;
    // The projects the user may open, each with a "company" object {"uid", "name"} added.
    QJsonArray m_projects;
    bool m_settingsLoaded = false;
    // The page shown before the current one: the company page is stepped over only when
    // coming from the first page.
    int m_previousId = 0;
    // The password field follows the server and the login: a remembered password goes only
    // to the server and login it was saved for.
    SavedPassword *m_savedPassword = nullptr;

    // A step of the log-in waits for the server; Cancel came meanwhile.
    bool m_working = false;
    bool m_cancelled = false;
    ServerProbe *m_probe = nullptr;
    WaitDialog *m_wait = nullptr;
    QList<bool> m_buttonsEnabled;
    // The fingerprint of the certificate the server showed over https for this log-in; the
    // password goes only to a server that shows it.
    QString m_certificate;
    // The reason the automatic log-in failed, shown when the first page opens.
    mutable QString m_startError;
};
