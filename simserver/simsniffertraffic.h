#pragma once

#include "simserver/simstate.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QPointF>
#include <QString>
#include <QVector>

// What a radio sniffer lying on a project's site hears, as the text lines it prints: each
// anchor's beacon, data frames from the tags and now and then from the anchors, the range
// exchange of every connector the anchors report running (a first frame and its answer, in
// the connector's slot) and a status line from time to time. Every frame line carries the
// frame's bytes, its length and its link quality, which falls with the node's distance from
// the sniffer. The lines are those of a sniffer of the DW3000 family: "#URX r=<hex> l=<n>
// lqi=<n>" and "@dwrx(r64=<base64>,l=<n>,lqi=<n>)"; "stat" is answered by statAnswer().
class SimSnifferTraffic
{
public:
    struct Node
    {
        QString name;
        QString mac;        // sixteen hexadecimal digits
        int nodeId = 0;     // the short address
        QPointF positionMm;
        int area = 0;       // index of the area (sublocation) in the project's order
        int syncSlot = 255; // the beacon slot the node passes the synchronisation on in; 255 none
    };
    // A range exchange: anchors by index into anchors().
    struct Exchange
    {
        int source = 0;
        int destination = 0;
        int slot = 0;
        int dimension = 2;
        int marginQuarterMetres = 0;
    };

    // The anchors on their radio nodes, the tags on theirs and the connectors the anchors'
    // nodes report in their "tdoa_schedule" parameter, as the project holds them.
    explicit SimSnifferTraffic(const SimState::Project &project, quint32 seed = 1);

    const QVector<Node> &anchors() const { return m_anchors; }
    const QVector<Node> &tags() const { return m_tags; }
    const QVector<Exchange> &exchanges() const { return m_exchanges; }

    // The lines of one superframe, each ending in a line feed.
    QByteArrayList nextRound();
    // What the sniffer prints for "stat".
    QByteArray statAnswer() const;

    // Frames, as the air carries them.
    static QByteArray beaconFrame(quint8 sequence, const QString &mac, int nodeId, int syncSlot);
    static QByteArray dataFrame(quint8 sequence, int sourceId, int destinationId, const QByteArray &payload);
    static QByteArray rangeFirstFrame(const Node &source, const Node &destination, const Exchange &exchange, int biasPs);
    static QByteArray rangeAnswerFrame(const Node &answering, const Node &asking, const Exchange &exchange);
    // The two line forms.
    static QByteArray urxLine(const QByteArray &frame, int lqi);
    static QByteArray dwrxLine(const QByteArray &frame, int lqi);

private:
    int linkQuality(const Node &node);
    quint32 random();

    QVector<Node> m_anchors;
    QVector<Node> m_tags;
    QVector<Exchange> m_exchanges;
    // Where the sniffer lies: the middle of the first area's anchors.
    QPointF m_listeningAtMm;
    quint32 m_random;
    quint8 m_sequence = 0;
    int m_round = 0;
    int m_framesHeard = 0;
};
