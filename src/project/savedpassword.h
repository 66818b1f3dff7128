#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;

// The password field of a log-in form, kept on the password saved for the form's server and
// login: the form opens with it, and a change of the server or of the login (typed, or chosen
// from the list of remembered log-ins, whatever site that entry names) shows the password
// saved for the new pair, or none. A password the user typed stays as typed whatever the
// server and the login become: a saved password goes only to the server and login it was
// saved for, and only what the user typed goes anywhere else.
class SavedPassword : public QObject
{
    Q_OBJECT
public:
    // server gives the form's server as the user sees it now.
    SavedPassword(QComboBox *login, QLineEdit *password, QCheckBox *save, std::function<QString()> server,
                  QObject *parent);

    // The password saved for the login on the server (its site as the recent store trims it);
    // empty when none was saved for exactly that pair, or for another scheme: a password
    // saved for https never fills a form for http. An address without a scheme is tried
    // over https first, so it gets a password saved for https (and the log-in checks the
    // scheme it found, see filledScheme).
    static QString savedFor(const QString &login, const QString &server);

    // The scheme the password in the field was saved for; empty when the user typed it or
    // the field holds none.
    QString filledScheme() const;

    // Before a password goes to the server at url (https) that showed the certificate shown:
    // true when no password of the login is saved for it with another certificate. Else the
    // user is asked (titled title), naming both fingerprints; Yes keeps the new certificate
    // with the saved password.
    static bool confirmCertificate(QWidget *parent, const QString &title, const QString &login, const QString &url,
                                   const QString &shown);

    // The form opens: the saved password of its server and login, "Save" checked exactly
    // when there is one.
    void show();
    // The server box's text changed.
    void onServerChanged();
    // The login box's current entry changed: a login chosen from the list, or a typed one
    // that Return matched with an entry (a password typed before it stays).
    void onLoginChosen();

private:
    // The saved password of the current pair replaces one the form filled in; a remembered
    // password also checks "Save", none leaves it as it is.
    void follow();
    void fill();
    QString savedScheme() const;

    QPointer<QComboBox> m_login;
    QPointer<QLineEdit> m_password;
    QPointer<QCheckBox> m_save;
    std::function<QString()> m_server;
    bool m_typed = false;
    QString m_typedLogin;
    QString m_filledScheme;
    QString m_filledPassword;
};
