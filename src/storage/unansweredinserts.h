#pragma once

#include "network/apierror.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

class ApiProject;
class Document;
class IProperties;

// The inserts of one save to the server, sent at most once whatever became of an earlier one.
//
// A server may carry out an insert whose answer never reaches the program: the answer comes
// after the request's time limit, the job is stopped or the program ends while it waits, or
// the body cannot be read. The item then keeps its local uid and its inserted flag, and a plain
// save would post it a second time. So the item carries IProperties::SentFlag from the moment
// its insert may leave (the flag travels with the crash copy) until an answer settles what the
// server did; before such an item is sent again, the server's collection of its kind is read
// and the item the unanswered request created is taken over (its uid, and what the server's
// answer would have given it) instead of being posted anew. The server's item is known by the
// natural key the server keeps (the name within its parent, the MAC of a radio node, the kind
// and name of a diagram item) among the items of the project that the document does not hold
// under another uid.
//
// A run marks ahead every item it may insert, before its first request: from then on a crash
// copy, whenever it is written, counts those items as possibly on the server, so a recovery
// after a kill in the middle of the run looks for them too. The marks of the items the run
// never sent are taken back at its end.
//
// A 409 answer to an insert is settled the same way when the conflict is the program's own
// doing (an earlier unanswered insert of the item, or a radio node the server already holds
// under the node's MAC); any other conflict is the user's to decide, said in words that name
// the item and what to do, and the rest of the save goes on.
//
// Used on the job's thread only; the server's items read are kept for the run and destroyed
// with the object.
class UnansweredInserts
{
    Q_DECLARE_TR_FUNCTIONS(UnansweredInserts)

public:
    explicit UnansweredInserts(Document *document = nullptr);
    ~UnansweredInserts();
    UnansweredInserts(const UnansweredInserts &) = delete;
    UnansweredInserts &operator=(const UnansweredInserts &) = delete;

    // Whether an insert's answer leaves open what the server did: none came in time, the
    // job's own cancel, a body that could not be read, a server error. Success and a refusal
    // (a 4xx status, or a server that was never reached) settle it.
    static bool leftOpen(const ApiError &answer);
    // Whether the answer is the server's 409, not the cancel of a stopped job (which the
    // transport reports with the same status).
    static bool isConflict(const ApiError &answer);
    // What identifies an item of its kind on the server besides its uid; empty for kinds that
    // have none.
    static QString naturalKey(const IProperties *item);

    // Starts a run on the document: forgets what an earlier run read.
    void begin(Document *document);
    // Marks every item of the document the run may insert (flagged inserted, not deleted,
    // and not passed over by skip, which may be empty). True when one was marked that was not
    // before: the crash copy must then be written before the first insert.
    bool markAhead(const std::function<bool(const IProperties *)> &skip = {});
    // Whether the item's insert went out before this run and was never answered.
    bool sentBefore(const IProperties *item) const;
    // At the run's end: the items marked ahead that the run never sent lose their mark.
    void finish();

    // The insert of an item: looked for on the server first when an earlier insert of it went
    // unanswered, posted otherwise (post sends it and returns the server's answer). Returns the
    // record to report. *adopted is true when the item took over the server's copy instead: it
    // has the server's uid then, and no longer the inserted flag (a change made to it since
    // its first insert keeps it flagged updated, to be sent next). A conflict the program can
    // settle ends the same way; one it cannot is a record of level Error that says what to do,
    // the item keeping its flags.
    ApiError insert(IProperties *item, ApiProject *api, const std::function<ApiError()> &post, bool *adopted);
    // An item flagged inserted (and deleted) whose insert went unanswered: *serverUid is the
    // uid of the server's copy to delete, empty when the server has none (the item then loses
    // its mark). The record reports a failed read.
    ApiError serverCopyUid(IProperties *item, ApiProject *api, QString *serverUid);

    // The server's item of the same kind and natural key that the document does not hold;
    // null when there is none. With refresh the collection is read again.
    const IProperties *findOnServer(const IProperties *item, ApiProject *api, ApiError *error, bool refresh = false);

private:
    // The item takes over the server's copy as the answer to its insert would have given it.
    void adopt(IProperties *item, const IProperties *serverCopy);
    // Reads the server's collection of the item's kind; false with *error when it failed.
    bool readCollection(const IProperties *item, ApiProject *api, ApiError *error);
    // The uids the document's items of a kind had when the run first looked for one.
    const QSet<QString> &localUids(const QString &typeName);
    static ApiError conflictRecord(const IProperties *item, const ApiError &answer);

    Document *m_document = nullptr;
    // Items this run marked (pointers only compared, never followed: an item may be gone).
    QSet<const IProperties *> m_markedAhead;
    // By type name: the server's items read this run, the uids of the run's items that the
    // server has (taken over or inserted), and the document's uids.
    QHash<QString, QList<IProperties *>> m_server;
    QHash<QString, QSet<QString>> m_adopted;
    QHash<QString, QSet<QString>> m_localUids;
};
