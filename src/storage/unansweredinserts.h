#pragma once

#include "network/apierror.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

class ApiProject;
class Document;
class IProperties;

// The inserts of one save to the server, sent at most once whatever became of an earlier one,
// and never confused with what another user of the project saved.
//
// A server may carry out an insert whose answer never reaches the program: the answer comes
// after the request's time limit, the job is stopped or the program ends while it waits, or
// the body cannot be read. The item then keeps its local uid and its inserted flag, and a plain
// save would post it a second time. So the item keeps what its insert sent (the body as it
// left, IProperties::getSentInsert, with IProperties::SentFlag) until an answer settles what
// the server did; the crash copy and project files keep that record too. Before such an item
// is sent again, the server's collection of its kind is read, and a server item is taken over
// (its uid, and what the server's answer would have given it) only when it holds what was
// sent, compared in the form the server answers with, the document holds it under no other
// uid, and it is the only such one: items that sent the same are matched one to one. Any other
// item, whatever its name, is another user's: it is never taken over, changed or deleted, and
// our item is posted as new. When more server items hold what was sent than items of ours sent
// it, which one is ours cannot be told: the item waits, and the report says what was found.
//
// The record is on the disk before the request leaves. A run marks ahead every item it may
// insert, with the body it will send as far as it can be told then, and has the crash copy
// written before its first request; when the body that leaves differs (a reference renamed to
// the server's uid on the way), the records of the items still to be sent are brought up to
// date and the crash copy written again before it leaves. The marks of the items the run never
// sent are taken back at its end.
//
// A 409 answer to an insert is settled by the program only when the server's item is the one
// an earlier unanswered insert of this item made (found as above); any other conflict is the
// user's to decide, said in words that name our item and the server's, and the save goes on.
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

    // What the record of an insert keeps of its body: all of it but a floor plan's picture
    // bytes, which the plan holds anyway and the server never answers with.
    static QJsonObject recordOf(const QJsonObject &body);
    // Whether a server item (as read) holds what an insert of an item of its kind sent, and
    // nothing else: both are read as the server's answer of that kind would be and written as
    // an insert again, and the two are the same but for what the server makes its own (the
    // uid; a floor plan's picture, address and file name; the node an association shows).
    static bool holdsSent(const IProperties *serverItem, const QJsonObject &sent);

    // Starts a run on the document: forgets what an earlier run read. writeCrashCopy (may be
    // empty) writes the crash copy and returns when it is on the disk.
    void begin(Document *document, const std::function<bool()> &writeCrashCopy = {});
    // Marks every item of the document the run may insert (flagged inserted, not deleted,
    // and not passed over by skip, which may be empty), with the body it is to send. True
    // when one was marked that was not before: the crash copy must then be written before the
    // first insert.
    bool markAhead(const std::function<bool(const IProperties *)> &skip = {});
    // Whether the item's insert went out before this run and was never answered.
    bool sentBefore(const IProperties *item) const;
    // At the run's end: the items marked ahead that the run never sent lose their mark.
    void finish();

    // The insert of an item: looked for on the server first when an earlier insert of it went
    // unanswered, posted otherwise (post sends it through api and returns the server's
    // answer). Returns the record to report. *adopted is true when the item took over the
    // server's copy instead: it has the server's uid then, and no longer the inserted flag (a
    // change made to it since its first insert flags it updated, to be sent next). A copy
    // that cannot be told from others, or a conflict the program cannot settle, gives a
    // record of level Error that says what was found and what to do, the item keeping its
    // flags.
    ApiError insert(IProperties *item, ApiProject *api, const std::function<ApiError()> &post, bool *adopted);
    // An item flagged inserted (and deleted) whose insert went unanswered: *serverUid is the
    // uid of the server's copy to delete, empty when the server has none (the item then loses
    // its mark). A failed read, or copies that cannot be told apart, give a record of level
    // Error or more: the item must then stay as it is.
    ApiError serverCopyUid(IProperties *item, ApiProject *api, QString *serverUid);

private:
    // What a look for the server's copy of an item found.
    struct Lookup
    {
        const IProperties *found = nullptr;
        // Server items that hold what was sent, and items of ours that sent the same.
        int holding = 0;
        int alike = 0;
        ApiError error;
        bool ambiguous() const { return !found && holding > 0; }
    };
    // The server's copy of the item's unanswered insert, among the items of the project the
    // document does not hold and the run has not matched yet. With refresh the collection is
    // read again.
    Lookup findOnServer(const IProperties *item, ApiProject *api, bool refresh = false);
    // What the item's unanswered insert sent: its record, or, kept by a program that did not
    // record it, the body it would send now (the same unless it changed since, and then it
    // matches no copy on the server). Empty when unknown.
    static QJsonObject sentBody(const IProperties *item);
    // The item takes over the server's copy as the answer to its insert would have given it.
    void adopt(IProperties *item, const IProperties *serverCopy);
    // Reads the server's collection of the item's kind; false with *error when it failed.
    bool readCollection(const IProperties *item, ApiProject *api, ApiError *error);
    // The uids the document's items of a kind had when the run first looked for one.
    const QSet<QString> &localUids(const QString &typeName);
    // What the items of a kind that sent an insert before this run sent, in the answer form.
    const QHash<const IProperties *, QJsonObject> &pendingForms(const QString &typeName);
    // The body of an insert just before it leaves: kept as the item's record, on the disk.
    void recordBeforeSending(IProperties *item, const QJsonObject &body);
    // The item's insert is settled: it is no longer one of those to match.
    void settled(const IProperties *item);
    ApiError conflictRecord(const IProperties *item, const ApiError &answer, ApiProject *api);
    ApiError ambiguityRecord(const IProperties *item, const Lookup &lookup) const;

    Document *m_document = nullptr;
    std::function<bool()> m_writeCrashCopy;
    // Items this run marked (pointers only compared, never followed: an item may be gone).
    QSet<const IProperties *> m_markedAhead;
    // By type name: the server's items read this run, with their answer forms; the uids of
    // the server's items matched to ours this run (taken over or inserted); the document's
    // uids; what the document's unanswered inserts sent.
    QHash<QString, QList<IProperties *>> m_server;
    QHash<const IProperties *, QJsonObject> m_serverForms;
    QHash<QString, QSet<QString>> m_adopted;
    QHash<QString, QSet<QString>> m_localUids;
    QHash<QString, QHash<const IProperties *, QJsonObject>> m_pending;
};
