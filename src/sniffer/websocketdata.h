#pragma once

#include "common/runningjobs.h"
#include "document/iproperties.h"

#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QStringList>
#include <QThread>

#include <atomic>

class WebSocket;

// Turns the notifications of a project's stream into monitor rows and hands them over in
// batches, at most one every BatchIntervalMs, so that the table grows once per batch rather
// than once per message.
//
// Messages are parsed on the thread the object lives in (the stream client's, the GUI
// thread); the worker only moves the pending rows out and emits them. A row holds
// "date_time" (reception time in UTC, "yyyy-MM-dd HH:mm:ss.zzz"), "channel" (without the
// leading "#"), "mac" (upper case, empty when the message names none), "text" (the message's
// "params" as compact JSON) and "object" (the whole message).
class WebSocketData : public QThread
{
    Q_OBJECT
public:
    // Registered with the meta-type system under "WebSocketData::PropetiesList", the name the
    // signal below uses, so that batches can be queued from the worker.
    using PropetiesList = QList<IProperties>;

    static constexpr unsigned long BatchIntervalMs = 500;

    // Listens to socket (not owned) for the channels named (without "#"); the rows go out in
    // batches once started.
    WebSocketData(QObject *parent, WebSocket *socket, const QStringList &channels);
    // Ends the loop and waits for it, which takes up to one batch interval.
    ~WebSocketData() override;

    // Takes effect for the next message.
    void setChannels(const QStringList &channels);
    // Any thread: the loop ends after the batch at hand, for good.
    void stop() { m_stopRequested.store(true, std::memory_order_release); }

public slots:
    void onReceiveRaw(QJsonObject message);

signals:
    // One batch in arrival order; never empty.
    void ReceiveItems(WebSocketData::PropetiesList rows);

protected:
    void run() override;

private:
    // Set by stop() and the destructor only, never cleared: a loop that has not begun yet
    // must still see it, which a flag raised by the loop itself would overwrite.
    std::atomic<bool> m_stopRequested{false};
    QMutex m_mutex;
    PropetiesList m_pending;
    QStringList m_channels;
    // Known to RunningJobs for the object's whole life.
    RunningJobs::Registration m_running;
};
