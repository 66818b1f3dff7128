#pragma once

#include "common/sharedrecord.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Remembers the location servers and the logins a user has used, so that the login screens
// can offer them again. Read when the instance is made; every change is written at once.
// Every running copy of the program shares the lists and the passwords: a copy writes only
// what it changed, into what is stored at that moment, and then holds the result, so that
// neither the logins nor the passwords another copy remembered meanwhile are lost.
//
// Servers and logins live in the settings store ("RecentManager"/"data"); their passwords
// never go there (the blob carries them as ""), but into an owner-only file in the per-user
// application data folder, keyed by the login and the trimmed site. Each password is kept
// with the scheme it went over and, for https, the fingerprint of the certificate the server
// showed, so that it goes nowhere else: not in the clear to http on the same host, not
// unasked to a server whose certificate changed. Either store that cannot be read is kept
// (moved aside, the blob copied beside its key) and said in the log and once to the user
// (takeNotice), never written over unseen.
//
// GUI thread only.
class RecentDataManager
{
public:
    struct Credential
    {
        Credential(const QString &login = QString(), const QString &site = QString(),
                   const QString &password = QString(), const QString &scheme = QString(),
                   const QString &certificate = QString())
            : login(login)
            , site(site)
            , password(password)
            , scheme(scheme)
            , certificate(certificate)
        {
        }

        QString login;
        QString site;      // TrimUrl form; empty in entries without a server
        QString password;  // empty when the user chose not to save it
        // What the password was saved for: "http" or "https" (empty when an older store did
        // not say), and over https the fingerprint of the certificate the server showed.
        QString scheme;
        QString certificate;

        bool operator==(const Credential &other) const
        {
            return login == other.login && site == other.site && password == other.password
                   && scheme == other.scheme && certificate == other.certificate;
        }
    };

    static RecentDataManager *GetInstance();
    // Writes the lists and destroys the instance; nothing when there is none.
    static void Shut();

    QStringList getServers() const;
    QList<Credential> getCredentials() const;
    // The entry of the login for that server; else the last entry of the login without a
    // server; else three empty texts. Logins compare exactly.
    Credential getCredential(const QString &login, const QString &site) const;

    // The comparable form of a server address: no blanks, lower case, no scheme, no user
    // name or password, no trailing slashes or backslashes.
    static QString TrimUrl(const QString &url);
    // The scheme written in an address, in lower case ("https"); empty when it has none.
    static QString schemeOf(const QString &url);
    // A server address as it is kept and shown: without the user name and password a user
    // may have written into it ("http://admin:pw@host" gives "http://host"): they are a
    // login and a password, not part of the server's name. They go to login and password,
    // decoded, when there were any.
    static QString withoutPassword(const QString &url, QString *password = nullptr, QString *login = nullptr);

    // Both write at once; a password in an address is never kept (see withoutPassword).
    void setServer(const QString &server);
    // An empty password forgets the saved one of that login and site. The password is kept
    // for the scheme of site ("https://h" or "http://h") and, over https, the certificate
    // whose fingerprint is given.
    void setCredential(const QString &login, const QString &site, const QString &password,
                       const QString &certificate = QString());
    // The user accepted another certificate for the site: the saved password of the login
    // goes to the server that shows it from now on.
    void rememberCertificate(const QString &login, const QString &site, const QString &certificate);

    // What the user should know about the saved passwords and has not been told yet: a file
    // that could not be read and was moved aside, or passwords that cannot be saved. Empty
    // when there is nothing; each is given once.
    QString takeNotice();
    // Whether a password ticked "Save" can be kept: false when the file's place is taken by
    // something that is no file, or the file can be neither read nor moved aside.
    bool canSavePasswords() const;

    // Writes what this copy changed since it last read or wrote the lists and the passwords.
    void saveNew();

    // The file that holds the saved passwords.
    static QString passwordFilePath();

private:
    using Key = QPair<QString, QString>;  // login, trimmed site
    struct Secret
    {
        QString password;
        QString scheme;
        QString certificate;
    };

    RecentDataManager();
    ~RecentDataManager();
    RecentDataManager(const RecentDataManager &) = delete;
    RecentDataManager &operator=(const RecentDataManager &) = delete;

    Credential withPassword(const Credential &credential) const;
    // The stored forms as JSON, and this copy's lists and passwords made from them.
    QJsonValue readLists() const;
    QJsonValue readPasswords();
    QJsonValue writePasswords(const QJsonValue &passwords);
    QJsonObject listsJson() const;
    QJsonObject passwordsJson() const;
    void takeLists(const QJsonObject &lists);
    void takePasswords(const QJsonObject &passwords);

    static RecentDataManager *m_this;

    SharedRecord m_lists;
    SharedRecord m_passwordFile;
    // Moves an unreadable file to a name of its own beside it ("credentials.unreadable-
    // 20260102-101500.json"); returns that path, empty when it could not be moved.
    static QString setAside(const QString &path);

    // The password file could not be read: said once, not at every change.
    bool m_unreadableSaid = false;
    // Said to the user once (see takeNotice).
    QString m_notice;
    QStringList m_noticesGiven;
    void notify(const QString &text);
    // The password file could be neither read nor moved aside: it is not written over.
    bool m_passwordFileStuck = false;

    QStringList m_servers;
    // Login and site of each entry; the password field is not used here.
    QList<Credential> m_credentials;
    QHash<Key, Secret> m_passwords;
    // A password an older store kept without its scheme: the one address of the servers list
    // on that site that names a scheme tells it; else it stays unknown.
    QString schemeFromServers(const QString &site) const;
};
