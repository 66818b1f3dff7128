#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class Document;
class SimFixture;

// Another user of the same server project: a second client of the simulated server, logged
// in as the demo's installer, who downloads the project, edits it and saves it to the server
// as the application does (a commit), at whatever moment a test lets it act. What it saved
// is kept, to be compared with what the server holds later: nothing of it may be taken over,
// changed or deleted by the first user's saves.
class SecondUser
{
public:
    SecondUser(SimFixture &sim, const QString &project);
    ~SecondUser();

    static QString email();

    // A fresh download of the project as the server holds it now; false when it failed.
    bool download();
    Document *document() const { return m_document.get(); }
    // "Save to server" of the edited project; true when it ended well. The report's lines go
    // to *errors. Afterwards saved() names what the save put on the server.
    bool save(QStringList *errors = nullptr);

    // The server's items and open associations this user's saves made, by uid ("mac@owner uid"
    // for an association), each as the server stored it right after the save.
    const QHash<QString, QString> &saved() const { return m_saved; }
    // Of those, the keys of what the saves made (the others were there and were changed).
    const QSet<QString> &made() const { return m_made; }
    // Those of them the server no longer holds as they were stored: "collection uid" for an
    // item gone or changed, "association mac@owner" for one gone.
    QStringList takenOrChanged() const;

private:
    SimFixture &m_sim;
    QString m_project;
    std::unique_ptr<Document> m_document;
    QHash<QString, QString> m_saved;
    QSet<QString> m_made;
};
