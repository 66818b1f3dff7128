#pragma once

#include "common/runningjobs.h"
#include "network/apierror.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

class Anchor;
class ApiProject;
class DataNode;
class Document;
class FloorPlan;
class IProperties;
class NodeAssociation;
class TrackableObject;
class SubLocation;
class TDOASettings;
class Zone;

// Base of the jobs that move a whole project between memory, a project file and the
// location server. The job object lives on the GUI thread; run() does the work on the
// job's own thread and reports through queued signals:
//   Message1 - the current step's progress (text, current, total; 0/0 shows a busy bar),
//   Message2 - the step line with the step counter and the step total,
//   Error    - every record of level 1 or more,
//   Finished - once, at the end of run() (the auto-save job sends none).
// The break flag is the only state both threads write; the REST client exists only while
// a server job runs and is reached from the GUI thread by stop() under a lock, so a cancel
// never meets a client being deleted.
class ITransfer : public QThread
{
    Q_OBJECT
public:
    // The job is known to RunningJobs for its whole life: a job of the project unless told
    // otherwise.
    explicit ITransfer(Document *document, RunningJobs::Lifetime lifetime = RunningJobs::UntilProjectCloses);
    ~ITransfer() override;

    Document *getDocument() const { return m_document; }

    // "<server address>/<project>".
    virtual QString getTitle() const;
    // The verb of the step messages ("Loading"); empty for the base.
    virtual QString getAction() const;
    virtual bool isBreak();
    // Sets the break flag and stops the REST client: every later request of this job is
    // refused with status 409, and so is the request in progress, at once when it reads and
    // within kStopWriteGraceMs when it changes the server: its answer, when it comes in that
    // time, lets the job mark in the project what the server did.
    virtual void stop();
    static constexpr int kStopWriteGraceMs = 2000;
    // Server jobs: create the REST client at the start of run() / delete it at its end; the
    // document counts as changed by the job in between (isChangingDocument).
    virtual void onStarted();
    virtual void onFinished();

    // Whether a job works on the document's items from its own thread: a server job changes
    // them (flags, uids, server answers), a save to a file reads them all. A reader on the GUI
    // thread that walks them all, as the auto-save does, and a writer of live data
    // (Document::holdLiveData) go through runWhenSteady.
    static bool isChangingDocument(const Document *document);
    // Runs work on the document's (GUI) thread at a moment when no server job has anything of
    // the document half done: at once when none runs on it; otherwise at the job's next point
    // between two items, the job waiting meanwhile, or when the job ends. Called on the GUI
    // thread.
    static void runWhenSteady(const Document *document, const std::function<void()> &work);

    // Writes the crash copy of a document: called on the document's thread while the job that
    // asks waits at a steady point, it takes what it writes at once and calls done with the
    // outcome once the file is on disk (true) or could not be written, or is not kept for that
    // document (false), from any thread. Registered by the auto-save service.
    using CrashCopyWriter = std::function<void(Document *document, const std::function<void(bool)> &done)>;
    static void setCrashCopyWriter(const CrashCopyWriter &writer);

    int getStepCounter() const { return m_stepCounter; }
    int getStepTotal() const { return m_stepTotal; }

signals:
    void Message1(const QString &text, int current, int total);
    void Message2(const QString &text, int current, int total);
    void Finished(bool ok);
    void Error(const ApiError &error);

protected:
    // "<action> <text>..." as a step start (busy bar) or a completed step (full bar,
    // counter advanced).
    void sendMessages(const QString &text, bool begin);
    void sendMessage1(const QString &text, int current, int total);
    // Whether an item line would reach anybody: a listener on Message1 or the debug log.
    // A step that walks many items builds their texts only when it does.
    bool itemLinesHeard() const;
    void sendMessage2(const QString &text, bool begin);
    void sendFinished(bool ok);
    // Emits Error for level 1 or more; returns the record's level. A record of a request the
    // server refused (ApiBase::isRefusal) also stops the job: every later request of the
    // session would be refused as well. The first such record is followed by a critical one
    // that says why, which the progress window names as what ended the job.
    int sendError(const ApiError &error);
    // The refusal that stopped the job; empty unless one did.
    QString getRefusal() const;
    // Every record in order; returns the highest level, 0 for none.
    int sendErrors(const QList<ApiError> &errors);
    // Reports the record; true when its level is at most maxLevel. An accepted record of
    // level 1 or less marks the item as synchronised (change flags cleared).
    bool handleResult(IProperties *item, const ApiError &error, ApiError::eLevel maxLevel);
    // Reports duplicate names of sites, areas, floor plans, anchors and trackables as
    // warnings; never fails the job and never changes the data.
    void checkDuplication(ApiError::eAction action);
    bool refreshToken();

    // Reports the records of one collection read. A failed read (any record above warning
    // level) is raised to critical, except after a stop, whose cancel record is reported
    // as it came. Returns false when the read must end the run: a partial list must never
    // pass for the whole collection.
    bool reportRead(const QList<ApiError> &errors);
    // Reads the project's TDOA settings from the server. Only a 404 means the project has
    // none yet: the settings are then the defaults, and the record is reported when
    // reportAbsent. Any other failure (an error answer, a time-out, a body that is not a
    // JSON object) is reported as critical and gives false: default settings taken for the
    // server's would be written over them by the next commit, and local schedules would be
    // converted to versions the server never stated.
    bool readServerSettings(TDOASettings *settings, bool reportAbsent);

    // An item's properties as the "doc" of a report record.
    static QVariant itemRecord(const IProperties *item);
    // Reports an item read without its parent as a warning and destroys it.
    void dropItem(IProperties *item, const QString &message, const QString &name);
    // Drops the read zones whose area is not among the areas read (dynamic zones need none)
    // and warns about zones with fewer than three vertices, which stay loaded.
    void checkZones(QHash<QString, Zone *> &zones, const QHash<QString, SubLocation *> &areas);

    // Runs work that changes the document's models on the document's (GUI) thread and
    // waits for it, so that views see model signals on their own thread. Called from the
    // document's thread it runs at once. The GUI thread must not be blocked waiting for
    // this job meanwhile (wait on Finished, not on the thread).
    void runOnDocumentThread(const std::function<void()> &work);

    // The read tables of a whole-project load, joined by its associations.
    struct ReadNodeTables
    {
        const QHash<QString, NodeAssociation *> &associations;
        const QHash<QString, DataNode *> &nodes; // by MAC address
        const QHash<QString, Anchor *> &anchors;
        const QHash<QString, TrackableObject *> &trackables;
    };
    // Hand the read areas / floor plans to the place model; those whose parent is missing
    // leave the table, are reported with parentMissing and destroyed.
    void handOverSubLocations(QHash<QString, SubLocation *> &areas, const QString &parentMissing);
    void handOverFloorPlans(QHash<QString, FloorPlan *> &plans);
    // Hands the read anchors to the nodes model; those whose area is not among the read
    // areas leave the table, are reported and destroyed.
    void handOverAnchors(QHash<QString, Anchor *> &anchors, const QHash<QString, SubLocation *> &areas);
    // Hands the read nodes to the nodes model: node ids count as used when any node has
    // one (a mix is reported as an error, since ids must be all or none), then the MAC
    // addresses are checked.
    void handOverNodes(const QHash<QString, DataNode *> &nodes);
    // Gives each read association's anchor (else trackable) its "mac_address" and
    // "assoc_uid" and attaches the node. An association whose anchor is missing is reported
    // with missingAnchorMessage ("%1" = MAC) and still tried on its trackable.
    void attachAssociations(const ReadNodeTables &tables, const QString &missingAnchorMessage);

    // A point between two items where the job has nothing of the document half done: work
    // that runWhenSteady queued for the document is done now, on its thread, while the job
    // waits. Cheap when nothing is queued.
    void steadyPoint();
    // Writes the document's crash copy as it is now and waits until it is on disk: a save to
    // the server calls it once it has marked what it may send, before its first request, so
    // that a crash copy never counts a sent item as unsent. False when nothing was written
    // (the document has no crash copy, or the write failed).
    bool writeCrashCopy();

    // Counts the job in isChangingDocument (on) or no longer (off); onStarted and onFinished
    // do it for a server job, a job that only reads the items calls it itself.
    void markChanging(bool on);

    // The REST client of a running server job; null outside onStarted()..onFinished().
    ApiProject *getApi() const { return m_api; }
    void setStepTotal(int total) { m_stepTotal = total; }

private:
    Document *m_document = nullptr;
    ApiProject *m_api = nullptr;
    mutable QMutex m_apiMutex; // guards m_api between stop() on the GUI thread and the worker
    std::atomic<bool> m_break{false};
    std::atomic<bool> m_refused{false};
    QString m_refusal; // set once, under m_apiMutex
    void stopOnRefusal(const ApiError &error);
    bool m_changing = false; // counted in isChangingDocument; under its lock
    int m_stepCounter = 0;
    int m_stepTotal = 13;
    // Known to RunningJobs for the object's whole life.
    RunningJobs::Registration m_running;
};
