#pragma once

#include "common/runningjobs.h"
#include "network/apierror.h"
#include "network/workerstop.h"

#include <QJsonDocument>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>

class Anchor;
class ApiProject;
class Document;
class QJsonArray;

// Downloads once, in parts of 100 anchors, the neighbour lists that the server keeps for the
// anchors of one area, and hands the merged neighbour document over with Response. Progress
// goes to the status bar: StartProgress, ValueProgress with the number of anchor objects
// returned so far, and FinishProgress, which comes in any case. A part that fails is logged
// and left out; Response still carries no error. A part the server refused (the session is
// gone) ends the download: Response then carries the refusal as its error, and no document.
//
// The owner sets the area (which reads the anchors' uids, on the owner's thread) and starts
// it; to end it early it calls stop() and then waits for the thread. After its run the object
// deletes itself on the owner's event loop.
class NeighborsCollector : public QThread
{
    Q_OBJECT
public:
    static constexpr int kPartSize = 100;

    NeighborsCollector(QObject *parent, Document *document);
    ~NeighborsCollector() override;

    // The anchors whose lists are collected for an area, in list order: not deleted, shown,
    // in that area and associated with a radio node.
    static QList<Anchor *> areaAnchors(const Document *document, const QString &areaUid);

    // Before start: the area and, read at once, the uids of its anchors (areaAnchors).
    void setAreaUid(const QString &uid);
    QString getAreaUid() const { return m_areaUid; }
    QStringList getAnchorUids() const { return m_anchorUids; }
    void setPartSize(int size);

    // Any thread: the request in progress ends at once, nothing more is asked and Response is
    // not sent. The flag is never cleared.
    void stop();
    bool isStopped() const { return m_stop.isStopped(); }

signals:
    void Response(QJsonDocument document, ApiError error);
    void StartProgress(QString title, int total, bool cancellable);
    void ValueProgress(QString text, int value);
    void FinishProgress();

protected:
    void run() override;

private:
    // Requests one part and appends the anchor objects of its answer.
    void downloadPart(const QStringList &part, QJsonArray &collected);

    QString m_title;
    Document *m_document = nullptr;
    QString m_areaUid;
    QStringList m_anchorUids;
    int m_partSize = kPartSize;
    WorkerStop m_stop;
    ApiProject *m_api = nullptr;  // the run's client, on the worker thread only
    // Known to RunningJobs for the object's whole life.
    RunningJobs::Registration m_running;
};
