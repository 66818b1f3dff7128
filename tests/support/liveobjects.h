#pragma once

#include <QMutex>
#include <QObject>
#include <QSet>

// Watches every QObject created and destroyed while it exists, on any thread, so that a test
// can tell whether the code under test left objects of a kind behind:
//
//     LiveObjects live;
//     window.openProject(brokenFile, false);
//     QCOMPARE(live.count<Document>(), 0);   // the document made for the file is gone
//
// It hooks into QtCore's object creation hooks; one instance at a time.
class LiveObjects
{
public:
    LiveObjects();
    ~LiveObjects();

    // Objects created since construction and not yet destroyed that are a T. Deferred
    // deletions are carried out first.
    template <class T>
    int count()
    {
        int found = 0;
        for (QObject *object : alive()) {
            if (qobject_cast<T *>(object))
                ++found;
        }
        return found;
    }

    QList<QObject *> alive();

private:
    static void onAdd(QObject *object);
    static void onRemove(QObject *object);

    static LiveObjects *s_current;
    QMutex m_mutex;
    QSet<QObject *> m_objects;
    quintptr m_previousAdd = 0;
    quintptr m_previousRemove = 0;
};
