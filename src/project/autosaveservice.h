#pragma once

#include "network/apierror.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>

class AutoSaveTransfer;
class Document;
class QTimerEvent;
class QWidget;

// Keeps a crash copy of the current project in the per-user application data folder:
// the auto-save file and the previous copy beside it.
//
// Every model change of the current document (re)arms a soft timer (a write shortly after
// the last change of a burst) and, when it is not running, a hard timer (a write at the
// latest this long after the first change). One writer runs at a time; a request that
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

    static AutoSaveService *GetInstance();
    // Waits for a running write, then deletes the instance.
    static void Shut();

    // The per-user application data folder, created when missing.
    QString getDir() const;
    // The absolute path of "auto-save.ktv", or of "auto-save.bak" for the backup.
    QString getPath(eFileType type) const;
    // Whether the document is a file project recorded with the auto-save file's path or
    // its backup's (exact text comparison).
    bool isAutoSaveFile(const Document *document) const;

    eStatus getStatus() const { return m_status; }
    QList<ApiError> getErrors() const { return m_errors; }
    bool isAutoSaveKtvExist() const;
    bool isAutoSaveBakExist() const;

    // Starts a write of the current document now (or marks one to follow a running write).
    void createFile();
    // Removes both files; a running write is stopped and leaves nothing behind.
    void deleteFile();
    void checkStatus();
    // At start-up: when a previous session left auto-save files, asks whether to view
    // them. True when the user agreed; "auto-save.ktv" then exists (the backup is moved
    // there when it was the only file left).
    bool checkAutoSave(QWidget *parent);

    // Test seams: the soft and hard intervals, and the answer of the recovery question.
    void setIntervals(int softMs, int hardMs);
    void setPromptForTests(std::function<bool()> prompt) { m_promptForTests = std::move(prompt); }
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
    AutoSaveService();
    ~AutoSaveService() override;
    void init();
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

    static AutoSaveService *m_service;
    QString m_dir;
    eStatus m_status = NotSaved;
    QPointer<AutoSaveTransfer> m_writer;
    bool m_writePending = false;
    std::atomic<int> m_hardTimer{0};
    std::atomic<int> m_softTimer{0};
    std::atomic<int> m_checkTimer{0};
    int m_softIntervalMs = kDefaultSoftIntervalMs;
    int m_hardIntervalMs = kDefaultHardIntervalMs;
    QList<ApiError> m_errors;
    std::function<bool()> m_promptForTests;
};
