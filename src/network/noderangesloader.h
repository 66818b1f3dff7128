#pragma once

#include "common/runningjobs.h"
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>

class ApiBase;
class ApiParameters;
class IError;
class DataNode;
class NodesModel;
class Document;
class QEventLoop;
class WebSocket;
class QJsonDocument;

// Collects two parameters of a set of radio nodes: the neighbour list "nbrs" and the range
// report "range_report". It can first take what the server stored for them (the database
// step) and then asks the nodes themselves, through the server's message queue, in up to
// three passes of request groups; the nodes answer on the server's stream. Every value ends
// among the node's parameters in the nodes model.
//
// The loader is created, owned and deleted on the GUI thread; run() and the database step's
// reads work on the worker thread, the two stream slots on the GUI thread, which alone follows
// the document's stream (a run hears the answers of a stream reopened while it works). The
// worker never touches the nodes model or a node, which the GUI thread changes at any moment
// (the stream's new nodes, announcements and parameters, a refresh, a commit's deletions):
// it knows the nodes by the MACs taken when the loader was made, and hands each answer the
// server stored back to the GUI thread, which merges it into the nodes as they are then
// (their addresses and ages included) while the worker waits. One lock guards the break flag,
// the outstanding lists, the pending set, the open wait and the run's REST clients; it is
// never held while a signal is emitted or a request is made.
//
// Every wait of the worker, the hand-over of a stored answer included, ends at a stop (or the
// destruction, or another document becoming current), and so does the blocking read in
// progress: the GUI thread may wait for the run to return.
class NodeRangesLoader : public QThread
{
    Q_OBJECT
public:
    enum eOptions {
        Neighbors = 1,
        NewRanges = 2,   // range reports of nodes that send the newer form
        OldRanges = 4,   // range reports of nodes that send the older form
    };

    NodeRangesLoader(QObject *parent, const QList<DataNode *> &nodes, int options);
    ~NodeRangesLoader() override;

    void stop();
    bool isBreak() const;
    // Why the run stopped by itself: the server refused a read, or ended the session while
    // the nodes were being asked. Empty unless it did.
    QString getRefusal() const;

    // Set between construction and start.
    void setTotalAnchors(int anchors);
    void setAreaUID(const QString &uid);
    void setDatabaseFlag(bool on);

    QStringList getNodeMacs() const;
    int getNodesCount() const;
    int getParamsCount(eOptions option) const;
    bool isParamsContain(eOptions option, const QString &mac) const;
    void removeParamInfo(eOptions option, const QString &mac);

    // Request groups: all of groupSize but the last, each a random sample of what is left;
    // the last holds the remainder in list order. A group size of 1 keeps the list order.
    static QList<QStringList> generateMacs(const QStringList &macs, int groupSize);
    // The wait of one request group in ms for the option bits given, n the anchors.
    static int calcInterval(int option, int anchors);

    void emitProgress();

    // The database step's merging of the server's answers into the nodes model, on the GUI
    // thread (the run hands its answers over to it).
    void updateNeighbors(const QJsonDocument &answer);
    QJsonValue updateNeighborsFromCollector(const NodesModel *model, const QJsonObject &entry);
    QJsonValue updateNeighborsFromParameter(const DataNode *node, const QJsonObject &entry);
    void updateRanges(const QJsonDocument &answer);

    // Test seams: group waits last calcInterval() / divisor (the log still names the full
    // interval); the document whose stream the loader hears, and whose nodes model its
    // answers are merged into, hearing it at once, without a run.
    static void setWaitDivisorForTests(int divisor);
    void setDocumentForTests(Document *document);

signals:
    // Nodes whose neighbour list, and nodes whose range report, is no longer outstanding,
    // and all nodes.
    void Progress(int neighbors, int ranges, int total);
    // A range report that arrived live from an outstanding node, as written for it.
    void ResponseRangeReport(QString mac, QJsonObject report);

public slots:
    void onReceiveParam(const QJsonObject &message);
    void onReceiveRange(const QJsonObject &message);

protected:
    void run() override;

private slots:
    void onCurrentDocumentChanged();

private:
    // One outstanding list: the MACs in list order (settled ones are dropped lazily) and how
    // often each outstanding MAC stands in it, so that lookups and removals do not scan.
    struct Outstanding
    {
        QStringList order;
        QHash<QString, int> count;
        int size = 0;
    };
    friend class ClientRegistration;

    static int listIndex(eOptions option);
    QStringList outstandingCopy(eOptions option);
    // Removes every occurrence under the lock; true when the MAC was outstanding.
    bool takeOutstanding(eOptions option, const QString &mac);
    // Under the lock: ends the open wait, if any; the second form only a request group's.
    void endWaitLocked();
    void endGroupWaitLocked();
    // From the worker: runs work on the GUI thread and waits until it has run. A stop ends the
    // wait at once, and work that has not begun by then never runs; false after a stop.
    bool handOver(const std::function<void()> &work);
    void stopLocked();
    // Stops the run on a refused read (ApiBase::isRefusal), keeping why; true when it did.
    bool stopOnRefusal(const IError &error);
    // Stops the run once the server has ended the session of the document; true when it did.
    bool stopOnEndedSession();
    void attachClient(ApiBase *client);
    void detachClient(ApiBase *client);
    Document *document() const;
    // On the GUI thread: the run's document, whose stream the loader follows.
    void takeDocument(Document *current);
    void followStream(WebSocket *socket);
    void onSessionEnded();
    bool isListening() const;

    void requestNeighbors();
    void requestRanges(eOptions option, int groupSize);
    void loadNeighbors();
    void loadRanges();

    QPointer<Document> m_document;
    ApiParameters *m_parameters = nullptr;
    Outstanding m_lists[3];
    // The MACs of the loader's nodes, in ascending order; fixed when it is made.
    QStringList m_macs;
    // Set by a stop, the destruction or another document becoming current, whenever it
    // comes: a run that has not begun yet ends at once.
    bool m_break = false;
    QString m_refusal; // under m_mutex
    mutable QMutex m_mutex;
    QSet<QString> m_pending;
    QEventLoop *m_waitLoop = nullptr;
    // The hand-over the open wait is for (0: none), so that a late one never ends another wait.
    quint64 m_handOverWaited = 0;
    quint64 m_handOvers = 0;
    QList<ApiBase *> m_clients;
    int m_options = 0;
    int m_totalAnchors = 0;
    int m_maxGroupSize = 10;
    bool m_databaseFlag = false;
    QString m_areaUid;
    // Under m_mutex: a run is under way, so the stream's answers count.
    bool m_listening = false;
    // Known to RunningJobs for the object's whole life.
    RunningJobs::Registration m_running;
};
