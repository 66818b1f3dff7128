#pragma once

#include "simserver/simstate.h"
#include "support/simfixture.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class Document;
class ITransfer;

// "Save to server" whose answer to one insert is lost after the server carried it out, then
// saved again: for the tests of each save path. The demo project on the simulated server gets
// one new item of every kind (UploadEdits::applyEveryKind); the first save loses the answer to
// the first insert of one kind:
//   late      - the answer comes after the request's time limit,
//   stopped   - the job is stopped (as a signal stops it) while the answer never comes,
//   malformed - the answer is a 200 whose body is not JSON,
//   killed    - the program is killed while it waits: what is left is the crash copy on disk
//               at the moment the server took the request.
// The document is the current one, with the auto-save writing often, as in the application.
// The retry is the same save of the same document ("again"), or the upload of the project
// recovered from its crash copy ("recovered"; after a kill, the copy the kill left). The
// server must then hold what one save of the same edits that nothing interrupted leaves:
// every item once, the same names and associations, the seeded items under their uids, and
// every item of the saved document under a uid the server has.
class LostAnswerFixture
{
public:
    enum class Path {
        Commit,          // a server project's commit
        RecoveredUpload, // the upload of a project recovered from its crash copy
        FileUpload,      // a file project's upload into an empty server project
    };

    static const QString Late;
    static const QString Stopped;
    static const QString Malformed;
    static const QString Killed;
    static const QString Again;
    static const QString Recovered;

    explicit LostAnswerFixture(Path path);
    ~LostAnswerFixture();

    // The server, and a clean save of the edits on the path to compare with; false when that
    // failed.
    bool start();
    // The rows of a _data() function: every kind of item the path sends, with each way the
    // answer is lost, retried both ways (a kill only by a recovery).
    void addRows() const;
    // One row: the first save with the loss, the retry, the comparison (QtTest checks).
    void run(const QString &route, const QString &loss, const QString &retry);

    // The pieces of a row, for other tests of the same saves. The edited project, current,
    // as the path's save finds it (for the recovered upload: written and read back); the
    // server reset to the seeded demo before it.
    std::unique_ptr<Document> projectToSave();
    // The path's save of the document.
    std::unique_ptr<ITransfer> saveJob(Document *document) const;
    // What the server holds (UploadEdits::serverContent), and what it held after the clean save.
    QMap<QString, QStringList> content();
    const QMap<QString, QStringList> &clean() const { return m_clean; }
    // The items of the document the path puts on the server whose uid the server lacks.
    QStringList itemsNotOnServer(Document *document);
    SimServer &server() { return m_sim.server(); }
    SimFixture &sim() { return m_sim; }
    // The project the path saves into.
    QString target() const;
    // The uids of the demo as seeded.
    const QSet<QString> &seededUids() const { return m_seededUids; }
    // Where the current project's crash copy is written.
    static QString crashCopyPath();
    // The current project written as the auto-save writes it, then read back as a start after
    // a crash does; current then. Null when that failed.
    std::unique_ptr<Document> recoverNow(Document *document);
    // A start after a kill that left the given crash copy: the project read back from it,
    // current then. Null when that failed.
    std::unique_ptr<Document> recoverFromDisk(const QString &crashCopy);

private:
    std::unique_ptr<Document> edited();
    void resetServer();

    Path m_path;
    SimFixture m_sim;
    QString m_project;
    QString m_target; // the file upload's empty project
    SimState::Project m_seeded;
    SimState::Project m_empty;
    QSet<QString> m_seededUids;
    QString m_filePath;
    QMap<QString, QStringList> m_clean;
};
