#pragma once

#include "common/filehold.h"
#include "common/processlock.h"
#include "network/apierror.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class AutoSaveTransfer;
class Document;
class QTimerEvent;
class QWidget;

// Keeps a crash copy of the current project in the per-user application data folder:
// the auto-save file and the previous copy beside it.
//
// Each running copy of the application owns a slot of its own there, held by a lock file
// for as long as it runs: "auto-save.ktv", ".bak" and ".lock" for the first copy,
// "auto-save-2.*", "auto-save-3.*"... for copies started while others run. A copy writes,
// offers and deletes only the files of its own slot and of slots whose copy has ended: a
// lock left by a copy that was killed is stale and is taken over (ProcessLock). The lock is
// checked each time before files are written, offered or removed, and every second while
// the copy has files: a copy whose lock file was removed under it (a cleaner, a user) takes
// it again, or another slot when another copy holds it by then. The copy holds its files as
// well (FileHold), a hold no one can remove: another copy never takes over a slot whose
// files a running copy holds, whatever became of that slot's lock. A copy that
// cannot lock a slot (a data folder that cannot be written) writes, offers and removes
// nothing, says once what that means for the user's work, and tries again every few
// seconds; once it holds a slot it auto-saves as usual.
//
// What is auto-saved is what the program counts as unsaved: the document's changes, a
// recovered project, and the work editors hold outside the document's models until the user
// applies it (the pending edits of a source such as the self-localisation mode's working
// positions), written as if applied. A save time that finds nothing unsaved (everything was
// saved to a file or sent to the server meanwhile) removes the crash copy instead.
//
// Every model change of the current document (re)arms a soft timer (a write shortly after
// the last change of a burst) and, when it is not running, a hard timer (a write at the
// latest this long after the first change). While a save to the server changes the items
// from its thread, the copy is taken at the job's next point between two items (the job
// waiting meanwhile), with what the server has taken so far; and the job has a copy written
// before its first request, with everything it may insert marked as possibly on the server
// (ITransfer::writeCrashCopy), so that a copy never counts what may have reached the server as
// unsent. One writer runs at a time; a request that
// arrives while it runs is remembered and served by one follow-up write. A status for the
// status bar is refreshed every second while something is auto-saved. A document that
// becomes current removes both files, unless it was recovered from them: then they are its
// only copy on disk and stay until its next write rotates them.
class AutoSaveService : public QObject
{
    Q_OBJECT
public:
    enum eFileType {
        AutoSaveFile = 0,
        BackupFile = 1
    };

    enum eStatus {
        NotSaved = 0,     // no document yet, or the files were deleted
        Saving = 1,       // a write is running
        Saved = 2,        // "auto-save.ktv" exists, the last write reported no error
        BackupOnly = 3,   // only "auto-save.bak" exists
        SavedWithErrors = 4,
        NoFile = 5        // a document is current but neither file exists
    };

    static constexpr int kDefaultSoftIntervalMs = 5000;
    static constexpr int kDefaultHardIntervalMs = 30000;
    static constexpr int kCheckIntervalMs = 1000;
    // How long deleteFile() waits for a running write before it leaves it behind.
    static constexpr int kDeleteWaitMs = 5000;
    // How often a copy without a slot tries to lock one again.
    static constexpr int kLockRetryMs = 5000;

    // Work an editor holds outside the document's models until the user applies it: by
    // anchor uid, the property values the anchor would have once applied (the editors that
    // hold such work edit anchors). The crash copy holds the anchors with these values,
    // marked updated.
    using PendingEdits = QHash<QString, QVariantHash>;
    using PendingEditsSource = std::function<PendingEdits(const Document *document)>;

    static AutoSaveService *GetInstance();
    // Waits for a running write, then deletes the instance.
    static void Shut();

    // The per-user application data folder, created when missing.
    QString getDir() const;
    // The absolute path of this copy's auto-save file ("auto-save.ktv" for the first copy
    // that runs), or of its backup; empty while the copy holds no slot.
    QString getPath(eFileType type) const;
    // Whether the copy holds the lock of a slot, and so may write, offer and remove files.
    bool hasSlot() const;
    // Why nothing is auto-saved now, in words (a folder that cannot be written, a crash copy
    // that could not be written); empty while auto-saving works.
    QString getProblem() const { return m_problem; }
    // Whether the document is a file project recorded with the path of an auto-save file or
    // of a backup in the folder, this copy's or another's (exact text comparison).
    bool isAutoSaveFile(const Document *document) const;
    // How a recovered project, kept only in its crash copy, is named where its file would be
    // (the window title, a report's source).
    static QString recoveredText();
    // Whether the document holds work that only the crash copy keeps: changes not saved to
    // a file or sent to the server, pending edits of a source, or the whole project when it
    // was recovered.
    bool hasUnsavedWork(const Document *document) const;

    // An editor that holds work outside the document's models registers the function that
    // reads it (called on the GUI thread whenever a crash copy is taken or unsaved work is
    // looked for) until it removes it; a source whose owner is gone is left out. The
    // sources outlive the service's instance. noteChange() tells of a change of that work.
    static void addPendingEditsSource(QObject *owner, const PendingEditsSource &source);
    static void removePendingEditsSource(QObject *owner);
    // The pending edits of every source for the document, merged.
    static PendingEdits pendingEdits(const Document *document);
    // Something the crash copy holds changed outside the models' own announcements: it is
    // written at the next save time, as after a model change.
    void noteChange(const QString &what);
    // A save of the current project to a file or the server has succeeded: the crash copy
    // goes when nothing unsaved is left (the lamp says there is nothing to save), or is
    // written anew with what is left.
    void projectSaved();

    eStatus getStatus() const { return m_status; }
    QList<ApiError> getErrors() const { return m_errors; }
    bool isAutoSaveKtvExist() const;
    bool isAutoSaveBakExist() const;

    // Starts a write of the current document now (or marks one to follow a running write).
    void createFile();
    // Writes the current document's crash copy now and returns once it is on disk (or has
    // failed): for a program told to end, which has no time for the timers. A write that is
    // running is waited for first. False without a document or a slot, or when the write
    // failed.
    bool writeNow();
    // Removes both files, and those the user let go at the recovery question; a running
    // write is stopped and leaves nothing behind. Without a slot nothing is removed.
    void deleteFile();
    // Each second while something is auto-saved: the status the files give. A document with
    // unsaved work whose files went missing is written again at the next save time.
    void checkStatus();
    // At start-up: asks, for the files of each copy that ended without removing them (a
    // crash, a kill), whether to view them, this copy's slot first. True when the user
    // agreed to one; its slot becomes this copy's and its "auto-save.ktv" exists (the backup
    // is moved there when it was the only file left); the files not asked about yet stay for
    // a later start. The files answered No are deleted when a document becomes current or
    // the application ends normally. A question left without an answer (the program was
    // told to end meanwhile) decides nothing: every file stays.
    bool checkAutoSave(QWidget *parent);

    // Test seam: the soft and hard intervals.
    void setIntervals(int softMs, int hardMs);
    bool isWriting() const { return !m_writer.isNull(); }
    // Replaces the failures of the last write, as a write that failed would leave them.
    void setErrorsForTests(const QList<ApiError> &errors) { m_errors = errors; }

signals:
    void StatusChanged();
    // A write has finished (whether it produced a file or not).
    void WriteFinished();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    // A slot of the folder and the lock that makes it this copy's. An offered slot of this
    // copy's own holds no lock of its own (index set, lock null).
    struct HeldSlot
    {
        int index = -1;
        std::unique_ptr<ProcessLock> lock;
    };
    // Where a slot may be claimed: at start-up also one that holds an ended copy's files
    // (the recovery question offers them next); later only an empty one, so that files no
    // question has offered yet are never written over.
    enum class ClaimAt { StartUp, Later };

    AutoSaveService();
    ~AutoSaveService() override;
    void init();
    static QString slotBaseName(int slot);
    QString slotPath(int slot, eFileType type) const;
    QString lockPath(int slot) const;
    bool slotHasFiles(int slot) const;
    // Locks the slot for this copy; false when a running copy holds it or no lock can be
    // made (then *problem says why).
    bool lockSlot(int slot, HeldSlot &held, QString *problem = nullptr) const;
    // Whether a running copy holds the slot's files, whatever became of the slot's lock.
    bool slotFilesHeldElsewhere(int slot) const;
    // Before the copy writes, offers or removes files: whether its slot's lock is still its
    // own. A lock whose file was removed is taken again; one another copy holds by now is
    // given up for another slot. False when the copy holds no slot (m_problem says why).
    bool ensureSlot();
    // Holds the files of this copy's slot as they are now (after a write, or once the
    // recovered files became this copy's); lets them go when they are gone.
    void holdFiles();
    void releaseFiles();
    // The first slot that no running copy holds becomes this copy's; false (with m_problem
    // set) when none can be locked.
    bool claimSlot(ClaimAt when);
    // Every few seconds while the copy holds no slot: tries again, and once it holds one,
    // says so and writes the unsaved work at the next save time.
    void retryClaim();
    // Logs the problem once (again only once it has changed or gone away and come back);
    // an empty one says that auto-saving works again, when a problem was reported before.
    void reportProblem(const QString &problem);
    // What an auto-save that cannot lock a slot means for the user, with its cause.
    static QString offText(const QString &cause);
    // The other slots with files whose copy has ended, locked, in slot order.
    std::vector<HeldSlot> endedSlots() const;
    // Makes the offered slot this copy's; the slot left keeps its lock while it holds files
    // let go, to be deleted with them.
    void adoptSlot(HeldSlot &offered);
    // Deletes the files the user let go at the recovery question and frees their slots.
    void deleteLetGo();
    bool isOwnAutoSaveFile(const Document *document) const;
    // The write or removal a save time calls for: nothing unsaved removes the crash copy.
    void saveTimeReached();
    // Starts the soft timer anew, and the hard timer when it is not running.
    void armTimers();
    void stopSaveTimers();
    // Takes the errors and the status a finished write leaves.
    void takeWriteResult(AutoSaveTransfer *writer);
    void setStatus(eStatus status);
    // Saved or SavedWithErrors while "auto-save.ktv" exists (by the last write's errors),
    // else BackupOnly or NoFile.
    void setStatusFromFiles();
    void startCheckTimer();
    void stopCheckTimer();
    void onCurrentDocumentChanged(Document *current, Document *previous);
    void onEntityChanged(const QString &typeName);
    void onStartCreateFile();
    void onFinishCreateFile();
    static void stopTimer(AutoSaveService *service, std::atomic<int> &id);
    // Stops a running write, which then removes its temporary file and renames nothing, and
    // forgets a pending one.
    void dropWriter();
    // Takes the document's crash copy now and writes it; done, when given, learns whether
    // the file was written once the write has ended (or was dropped), on the writer's thread.
    void startWriter(Document *document, const std::function<void(bool)> &done);
    // The crash copy a save to the server needs before its first request (ITransfer): taken
    // now, while the job waits, replacing any write under way.
    void writeForJob(Document *document, const std::function<void(bool)> &done);

    static AutoSaveService *m_service;
    QString m_dir;
    HeldSlot m_slot;
    // The holds on this copy's "auto-save.ktv" and ".bak".
    FileHold m_heldFile;
    FileHold m_heldBackup;
    QString m_problem;
    QString m_reportedProblem;
    std::atomic<int> m_lockRetryTimer{0};
    // Let go at the recovery question: deleted by the next deleteFile() or document change.
    std::vector<HeldSlot> m_letGo;
    eStatus m_status = NotSaved;
    QPointer<AutoSaveTransfer> m_writer;
    bool m_writePending = false;
    // A write waits for the server job changing the document to reach a steady point.
    bool m_steadyWriteQueued = false;
    std::atomic<int> m_hardTimer{0};
    std::atomic<int> m_softTimer{0};
    std::atomic<int> m_checkTimer{0};
    int m_softIntervalMs = kDefaultSoftIntervalMs;
    int m_hardIntervalMs = kDefaultHardIntervalMs;
    QList<ApiError> m_errors;
};
