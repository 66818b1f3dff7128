#pragma once

#include "common/runningjobs.h"
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>

class ApiParameters;
class Document;
class WebSocket;

// A worker thread that makes a set of radio nodes report a set of their parameters. It
// keeps, per node, the parameters still outstanding; it can first take the values the
// server stored (one blocking read per 20 nodes), then asks the nodes themselves through
// the message queue in up to three passes, each asking a node only for what it still owes.
// The nodes answer on the stream: the nodes model stores the values, the loader only
// strikes the answered parameters off.
//
// Fill it (addField, addNode, addNodeField) before start(); stop() at any time; delete it
// after finished(), or at once: the destructor stops it and waits.
class ParamsLoader : public QThread
{
    Q_OBJECT
public:
    static constexpr int SavedValuesGroupSize = 20;
    static constexpr int Passes = 3;
    static constexpr int RequestPauseMs = 50;
    static constexpr int PassPauseSteps = 10;
    static constexpr int PassPauseStepMs = 100;

    // With readStored the values the server stored are read and reported first.
    ParamsLoader(QObject *parent, Document *document, bool readStored);
    ~ParamsLoader() override;

    // maxAge: the node's age in seconds; a stored value not older than that counts as
    // received. The node owes every field registered so far (replacing what it owed).
    void addNode(const QString &mac, int maxAge);
    // Every node added before or after owes the field.
    void addField(const QString &field);
    void addNodeField(const QString &mac, const QString &field);

    // Never blocks; also ends a stored-values read in progress.
    void stop();
    bool isStopped() const { return m_stop.load(std::memory_order_acquire); }

    int getTotalParametersCount() const { return m_total.load(); }
    int getUnreceivedParametersCount() const;
    int getReceivedParametersCount() const;
    // Strikes the parameter off; false when the node did not owe it.
    bool clearFlag(const QString &mac, const QString &field);
    // Why the read stopped by itself: the server refused it (the session ended); empty when
    // it did not.
    QString getRefusal() const;
    // What the nodes still owe: MAC to the parameters it has not answered.
    QMap<QString, QSet<QString>> getUnreceived() const;

    // One warning line per parameter that some nodes did not answer, parameters in
    // ascending order: how many nodes kept quiet, and which (the first few).
    static QStringList describeUnanswered(const QMap<QString, QSet<QString>> &unanswered);

signals:
    // One stored value; flag is true when it is older than the node's age and so is still
    // asked from the node.
    void HandleResult(QString mac, QString field, QJsonValue value, bool flag);

public slots:
    void onReceiveParam(const QJsonObject &message);

protected:
    void run() override;

private:
    void readStoredValues(ApiParameters &api);
    void updateValues(const QJsonDocument &reply);
    void askNodes(ApiParameters &api);
    bool streamOpen() const;
    // On the document's thread: the stream's state and its answers, from this stream on.
    void followStream(WebSocket *socket);

    Document *m_document = nullptr;
    // MAC to age limit, in ascending MAC order.
    QMap<QString, int> m_nodes;
    QSet<QString> m_fields;
    // The fields in registration order, for requests that read the same way every time.
    QStringList m_fieldOrder;
    QMap<QString, QSet<QString>> m_outstanding;
    // The number of fields in m_outstanding: the dock reads it on every answer.
    int m_outstandingCount = 0;
    // Guards m_outstanding once the thread runs, and m_api.
    mutable QMutex m_lock;
    QString m_refusal; // under m_lock
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_total{0};
    // Whether the document's stream is open, kept by the document's thread: the running thread
    // never touches the stream, which may close and go while it reads.
    std::atomic<bool> m_streamOpen{false};
    const bool m_readStored;
    // The client of the running thread, so that stop() can end a blocking read.
    ApiParameters *m_api = nullptr;
    // Known to RunningJobs for the object's whole life.
    RunningJobs::Registration m_running;
};
