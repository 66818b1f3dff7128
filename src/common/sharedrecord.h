#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QStringList>

#include <functional>
#include <memory>

class QLockFile;

// A record that every running copy of the program keeps in the same place: the recent
// projects, the remembered log-ins and their passwords, the console's requests, the
// preferences. A copy that wrote back the whole record it read at its start would undo what
// another copy wrote meanwhile; so a copy writes only what it changed: under a lock that all
// copies take, it reads the record afresh, makes its own changes to what it read, and writes
// that.
//
// A record is a JSON value, read and written by the functions its owner gives. What the copy
// changed is the difference between the value it last read or wrote (the base) and its own
// value now; merge() makes that difference to the stored value.
class SharedRecord
{
public:
    using Reader = std::function<QJsonValue()>;
    // Writes the value and returns it as written (shortened, tidied).
    using Writer = std::function<QJsonValue(const QJsonValue &)>;

    // What the copy holds after a save: the value written, or its own value (a copy that
    // goes on showing its own list, longer than what is stored).
    enum Keep { KeepWritten, KeepMine };

    SharedRecord(Reader read, Writer write);
    // A list of texts, most recent first, kept as a string list under the key of the group
    // in the settings store and written cut to its first limit entries.
    static SharedRecord settingsTextList(const QString &group, const QString &key, int limit);
    static QStringList texts(const QJsonValue &list);

    // Reads the stored value, which becomes the base; returns it.
    QJsonValue load();
    // Under the lock: reads the stored value afresh, makes the copy's changes since the base
    // to it, writes the result and returns it. Writes nothing when the copy changed nothing,
    // and then returns the stored value. The base becomes what keep says.
    QJsonValue save(const QJsonValue &mine, Keep keep = KeepWritten);
    const QJsonValue &base() const { return m_base; }

    // The stored value theirs with the changes that lead from base to mine:
    // - a value mine left as it was in base: theirs (also where theirs has none);
    // - objects: key by key, a key mine removed is removed, a key mine changed is merged;
    // - lists, kept most recent first: the entries mine put in front (new ones, or old ones
    //   moved up), then the entries of theirs that mine neither put in front nor removed;
    // - any other value mine changed: mine.
    static QJsonValue merge(const QJsonValue &base, const QJsonValue &mine, const QJsonValue &theirs);

    // Held while a copy reads, merges and writes a shared record: one at a time across every
    // copy of the program and every thread of one. A lock left by a copy that ended is taken
    // over; one held longer than any merge takes is taken over too.
    class Lock
    {
    public:
        Lock();
        ~Lock();
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;
        // False when another copy kept the lock past the wait: the merge then goes on
        // without it (a change of another copy written at that very moment may be lost; the
        // copy's own change never is).
        bool isLocked() const;
        static QString filePath();

    private:
        std::unique_ptr<QLockFile> m_file;
    };

private:
    static QJsonArray mergeRecent(const QJsonArray &base, const QJsonArray &mine, const QJsonArray &theirs);

    Reader m_read;
    Writer m_write;
    QJsonValue m_base = QJsonValue(QJsonValue::Undefined);
};
