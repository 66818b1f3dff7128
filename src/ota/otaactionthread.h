#pragma once

#include "common/runningjobs.h"
#include "network/apierror.h"
#include "network/workerstop.h"
#include "ota/otawindow.h"

#include <QList>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QVariant>
#include <QVariantMap>

#include <functional>

class ApiParameters;
class DataNode;
class Document;

// Runs one node command of the firmware update over a list of nodes, one after the other,
// on its own thread: makes nodes passive, has them load the firmware from the gateway, a
// neighbour or their parent, cancels, applies, reboots, or asks for their parameters.
// Progress is reported after each node; failures are collected into one text, a line
// "<MAC>: <message>" per failed node.
//
// start() copies what the commands need (the firmware's GIT, CRC and size, each node's MAC
// and parent address) and takes the current document, so the run never reads the window's
// record, the nodes or the registry of the current document. stop() also ends the exchange
// in flight; a stopped run reports no errors.
class OTAActionThread : public QThread
{
    Q_OBJECT
public:
    // What one command may read: copies taken when the run starts.
    struct Target {
        QString mac;       // as DataNode::getMac gives it
        QString parentMac; // "parent_mac_address", empty when the node has none
        QString git;
        QString crc;
        int size = 0;
    };
    using Command = std::function<ApiError(ApiParameters &client, const QVariant &argument, const Target &node)>;

    // The command of a kind. A neighbour given by a menu entry is brought to its 16-digit
    // form; one picked in the active download dialog is sent as it is (fromDialog).
    static Command command(OTAWindow::eAction kind, bool fromDialog = false);
    // The parameters the request command asks for.
    static QStringList requestedParameters();

    explicit OTAActionThread(QObject *parent = nullptr);
    ~OTAActionThread() override;

    // Starts a run of the command over the nodes; record is the loaded firmware file.
    void start(const QList<DataNode *> &nodes, const QVariant &argument, Command command,
               const QVariantMap &record = QVariantMap());
    // Any thread: the run ends before its next node, and the exchange in flight ends now.
    void stop();
    bool isBreak() const { return m_stop.isStopped(); }
    // The failures of the current or last run; empty after a stopped run.
    QString getErrors() const;

signals:
    void Progress(int done, int total);

protected:
    void run() override;

private:
    void setErrors(const QString &errors);

    WorkerStop m_stop;
    mutable QMutex m_mutex; // guards m_errors
    QString m_errors;
    QPointer<Document> m_document;
    QList<Target> m_targets;
    QVariant m_argument;
    Command m_command;
    // Known to RunningJobs for the object's whole life.
    RunningJobs::Registration m_running;
};
