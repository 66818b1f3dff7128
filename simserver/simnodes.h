#pragma once

#include "simserver/simstate.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QTimer;
class SimStream;

// The radio nodes behind the simulated server. Every node of a project's "nodes"
// collection is on the air: it sends heartbeats, answers parameter requests and
// writes posted to the message queue on "param_p", and tags follow their paths and
// report "pos". Further behaviour plugs in through the register* hooks: a parameter
// source answers one parameter name, a parameter write turns a written value into the
// one the node keeps, a frame handler takes the hex command frames of the message queue,
// a tick handler runs on every position tick.
class SimNodes : public QObject
{
    Q_OBJECT
public:
    // A generic command frame of the message queue, hex text:
    // "080E", sequence (2 digits), length (4), command code (4), payload, node MAC (16).
    struct Frame
    {
        int sequence = 0;
        int length = 0;          // payload bytes + 2, as the frame states it
        int command = 0;         // 1 reset, 16 firmware page, 17 apply, 0x8000 range report
        QByteArray payloadHex;
        QString mac;             // 16 hex digits, upper case
    };
    static bool parseFrame(const QString &hex, Frame *frame);
    enum Command { Reset = 1, OtaPage = 16, OtaApply = 17, RangeReport = 0x8000 };

    // Produces the value of one parameter for a node that has none stored.
    using ParameterSource =
        std::function<QJsonValue(const SimState::Project &project, const QJsonObject &node)>;
    // The value a node keeps (and reports back) when the given value is written to it.
    using ParameterWrite = std::function<QJsonValue(const QJsonValue &written)>;
    // A write rule that knows the node: runs after the parameter's own rule and before the
    // write hook, with the node's MAC (as stored) and the parameters it keeps, which it may
    // change beside the written one (they are stored with the write). Returns what the
    // node keeps of the written value.
    using NodeParameterWrite = std::function<QJsonValue(SimState::Project &project, const QString &mac,
                                                        const QJsonValue &kept, QJsonObject &parameters)>;
    // Sees every parameter write to a node after the parameter's own write rule: returns
    // what the node keeps and reports back, or an undefined value to drop the write (the
    // node then neither stores nor answers it).
    using WriteHook =
        std::function<QJsonValue(const QString &mac, const QString &name, const QJsonValue &kept)>;
    // Handles one command frame; returns true when it took it (later handlers are
    // then not asked). Handlers registered last are asked first.
    using FrameHandler = std::function<bool(SimState::Project &project, const Frame &frame)>;
    using TickHandler = std::function<void(qint64 nowMs)>;

    SimNodes(SimState *state, SimStream *stream, QObject *parent = nullptr);

    void start();
    void stop();

    void setPositionIntervalMs(int ms);
    int positionIntervalMs() const { return m_positionIntervalMs; }
    void setHeartbeatIntervalMs(int ms);   // 0 switches heartbeats off
    void setAnswerDelayMs(int ms) { m_answerDelayMs = ms; }

    // A silent node still takes every message (writes are stored, it counts as heard) but
    // never answers on the stream: no "param_p", no "RNG_RPT". Heartbeats go on.
    void setNodeSilent(const QString &projectUid, const QString &mac, bool silent);
    bool isNodeSilent(const QString &projectUid, const QString &mac) const;

    void registerParameter(const QString &name, ParameterSource source);
    void registerParameterWrite(const QString &name, ParameterWrite write);
    // Rules of one name run in the order registered.
    void registerNodeParameterWrite(const QString &name, NodeParameterWrite write);
    // Replaces the write hook; an empty function removes it.
    void setWriteHook(WriteHook hook);
    void registerFrameHandler(FrameHandler handler);
    void registerTickHandler(TickHandler handler);

    // A tag that walks the closed path (mm, area coordinates) at the given speed; it
    // replaces an earlier path of the same tag.
    void addMovingTag(const QString &projectUid, const QString &mac, const QString &areaUid,
                      const QVector<QPointF> &pathMm, double speedMmPerS, int zMm = 1200);
    void clearMovingTags();
    // The last "pos" report of a tag, empty before the first.
    QJsonObject lastPosition(const QString &projectUid, const QString &mac) const;

    // A message posted to the message queue: {"mac","plist"} or a hex frame text. A reset
    // makes the node announce itself again shortly after.
    void handleQueueMessage(SimState::Project &project, const QJsonValue &message);

    // The node reports the values of these parameters on "param_p" (after the answer
    // delay, unless silent), as it does when asked through the message queue.
    void reportParameters(SimState::Project &project, const QString &mac, const QStringList &names);

    // Events a node sends by itself.
    void heartbeat(const QString &projectUid, const QString &mac);
    void announce(const QString &projectUid, const QString &mac);
    // A device the server has just heard of: stored in the project's nodes with a new
    // uid and announced as "created". Returns the stored node.
    QJsonObject createNode(const QString &projectUid, QJsonObject node);

    // Live keys added to a node object when it is read ("last_heard",
    // "current_system_timestamp", "announce").
    void decorateNode(const SimState::Project &project, QJsonObject &node) const;
    bool isResponsive(const QString &projectUid, const QString &mac) const;
    void markHeard(const QString &projectUid, const QString &mac);
    // When the node was last heard, server clock ms; 0 when never.
    qint64 lastHeardMs(const QString &projectUid, const QString &mac) const;

    // The value a node reports for a parameter: stored, else from its source.
    QJsonValue parameterValue(const SimState::Project &project, const QJsonObject &node,
                              const QString &name) const;

    static QJsonObject *findNodeByMac(SimState::Project &project, const QString &mac);
    // A node id no node of the project has: one above the highest, else the lowest free one;
    // always a short address of the air (1 to 0xFFFE).
    static int freeNodeId(const SimState::Project &project);
    // The node a command frame names: frames carry the 16-digit form, in which a 12-digit
    // MAC has "FFFE" in the middle.
    static QJsonObject *findNodeByFrameMac(SimState::Project &project, const QString &frameMac);
    // What a node measures on a range-report request: one entry {"dst","range","delta"} per
    // neighbour record of the anchor holding it, the range being the distance in mm between
    // the two anchors' positions.
    static QJsonArray rangeList(const SimState::Project &project, const QString &mac);
    static QString isoUtc(qint64 ms);

signals:
    // Node parameters changed by a write; the server saves its data file.
    void stateChanged();

private:
    struct MovingTag
    {
        QString projectUid;
        QString mac;
        QString areaUid;
        QVector<QPointF> pathMm;
        double speedMmPerS = 1000;
        int zMm = 1200;
        double travelledMm = 0;
        QJsonObject lastPosition;
    };

    void onPositionTick();
    void onHeartbeatTick();
    void registerDefaultParameters();
    void registerDefaultParameterWrites();
    void registerDefaultFrameHandlers();
    void sendAnswers(const QString &projectUid, const QString &mac, const QJsonObject &answers);
    static QString liveKey(const QString &projectUid, const QString &mac);

    SimState *m_state;
    SimStream *m_stream;
    QTimer *m_positionTimer;
    QTimer *m_heartbeatTimer;
    int m_positionIntervalMs = 1000;
    int m_heartbeatIntervalMs = 10000;
    int m_answerDelayMs = 50;
    int m_restartDelayMs = 300;
    qint64 m_lastTickMs = 0;
    QHash<QString, ParameterSource> m_parameters;
    QHash<QString, ParameterWrite> m_parameterWrites;
    QHash<QString, QVector<NodeParameterWrite>> m_nodeParameterWrites;
    WriteHook m_writeHook;
    QVector<FrameHandler> m_frameHandlers;
    QVector<TickHandler> m_tickHandlers;
    QVector<MovingTag> m_tags;
    QHash<QString, qint64> m_lastHeardMs;   // by liveKey
    QHash<QString, qint64> m_announcedMs;   // by liveKey
    QSet<QString> m_silent;                 // by liveKey
};
