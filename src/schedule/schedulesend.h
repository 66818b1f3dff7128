#pragma once

#include "network/apiparameters.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class Document;

// One send of a schedule to the anchors: a parameter write each, posted at once, and followed
// by their answers. The first write the server refuses (ApiBase::isRefusal) stops the send:
// the writes not yet answered are abandoned, and the login is repaired once (a renewed access
// token) as a blocking request repairs it. Mended, the refused and abandoned writes go again;
// else, or refused again, the document's server session ends and refused says why. finished
// comes once every write is answered or abandoned.
//
//     auto *send = new ScheduleSend(document, ApiParameters::scheduleWrites(anchors, items, version),
//                                   ApiParameters::scheduleParameter(version), this);
//     connect(send, &ScheduleSend::refused, this, ...);
//     send->start();
class ScheduleSend : public QObject
{
    Q_OBJECT
public:
    ScheduleSend(Document *document, const ApiParameters::ParameterList &writes, const QString &parameter,
                 QObject *parent = nullptr);

    void start();
    bool isRunning() const { return !m_posted.isEmpty(); }

signals:
    // The server refused a write for good; the text says why and what to do.
    void refused(const QString &why);
    void finished();

private:
    void post(const QList<int> &writes);
    void onReply(const IProperties &reply);
    void stop(const IError &error);

    QPointer<Document> m_document;
    ApiParameters m_api;
    ApiParameters::ParameterList m_writes;
    QString m_parameter;
    // Request id to the index of its write, while its answer is awaited.
    QHash<int, int> m_posted;
    bool m_repaired = false;
    bool m_stopped = false;
};
