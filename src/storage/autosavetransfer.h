#pragma once

#include "storage/itransfer.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>
#include <QVariant>

#include <functional>

class QZipWriter;

// Writes the current project, every item of every model with its change flags, to the
// auto-save archive so that a crashed session can be reopened with its unsaved and
// uncommitted work.
//
// Work held outside the models (an editor's working values of anchors, by uid) can be
// given as pending edits: the archive then holds those anchors with the values applied and
// marked updated, as the program would hold them once the user applies them.
//
// The models are read only on the GUI thread: the constructor takes the archive's entries
// from them (copies of the items' property bags, member JSON objects and image bytes), and
// run() on the worker thread turns the copies into the members' texts and writes them.
// The archive goes to a temporary file beside the target; only a complete, checked archive
// replaces the target, after the previous target has been moved to the backup name. A stopped or discarded write never touches the target or the
// backup. The job sends no progress, error or finished signals: the auto-save service
// follows the thread's started/finished and reads getErrors() afterwards.
class AutoSaveTransfer : public ITransfer
{
    Q_OBJECT
public:
    // Property values by anchor uid, as the anchor would hold them once applied.
    using PendingEdits = QHash<QString, QVariantHash>;

    // Must be called on the thread that owns the document's models (the GUI thread).
    AutoSaveTransfer(Document *document, const QString &path, const PendingEdits &pending = {});
    ~AutoSaveTransfer() override;

    // The failures of the last write, in the order they occurred.
    QList<ApiError> getErrors() const;

    // The file the archive is written to before it replaces path.
    static QString temporaryPath(const QString &path);
    // The name the previous archive is kept under: the target with its suffix replaced by
    // ".bak" ("auto-save.ktv" -> "auto-save.bak").
    static QString backupPath(const QString &path);

    // From now on the write leaves no trace: its temporary file is removed and nothing is
    // renamed. Safe from any thread; once it returns the job no longer renames files.
    void discard();
    // True once the last run replaced the target with a complete archive.
    bool isCommitted() const;

protected:
    void run() override;

private:
    // One archive entry, prepared on the GUI thread; a member's text is written out from its
    // object on the worker thread (the object is a copy the models no longer touch). A member
    // of many items is made there too, from copies of their bags (makeMember).
    struct Entry {
        QString name;
        QByteArray data;
        QJsonObject member;
        QString word;  // item word of the error record ("Site", "Image", ...)
        QString label; // record's "name": the word, or the plan's url for an image
        QVariant doc;  // what the error record carries
        std::function<QJsonObject()> makeMember;
    };

    void takeSnapshot(const PendingEdits &pending);
    void addMember(const QString &name, const QString &key, const QJsonArray &items, const QString &word);
    template<class Item>
    void addItems(const QString &name, const QString &key, const QList<Item *> &items, const QString &word,
                  const PendingEdits &pending = {});
    void addFloorPlans();
    void addTDOASettings();
    void addProjectProperties();
    void addEntryError(const Entry &entry, int status);
    // Empty when the archive at partPath reads back with exactly the entries written, in
    // order, under their names and with their bytes; otherwise what differs.
    QString readBackProblem(const QString &partPath) const;
    bool replaceTarget();

    QString m_autoSavePath;
    QList<Entry> m_entries;
    mutable QMutex m_mutex; // guards m_errors, m_discarded and m_committed
    QList<ApiError> m_errors;
    bool m_discarded = false;
    bool m_committed = false;
};
