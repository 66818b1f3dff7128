#pragma once

#include <QString>
#include <QtGlobal>

class QJsonObject;

// One entry of an anchor's "neighbors" list in the neighbour document (the server's answer,
// the collector's result and the document's neighbour store), read the one way every reader
// of that document reads it: the heard node's "mac" (upper case) and "node_id", and how well
// and when it was last heard.
//
// "lqi" is a number, or an array of which only the first element counts: that object's own
// "lqi" and "ts" stand for the entry's. An empty array, an "lqi" that is not a whole number
// (text, an object, a fraction, absent) and an LQI of 0 are no link.
class NeighborEntry
{
public:
    explicit NeighborEntry(const QJsonObject &entry);

    QString getMac() const { return m_mac; }
    int getNodeId() const { return m_nodeId; }
    int getLqi() const { return m_lqi; }
    bool isLink() const { return m_lqi != 0; }
    // "ts" as the server wrote it (ISO 8601 date and time); empty when it is not text.
    QString getTs() const { return m_ts; }
    // "ts" in seconds since the epoch; 0 when it is no ISO 8601 date and time.
    qint64 getTsSecs() const;

private:
    QString m_mac;
    int m_nodeId = 0;
    int m_lqi = 0;
    QString m_ts;
};
