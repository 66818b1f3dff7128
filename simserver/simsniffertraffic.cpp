/*
 * Turns a project's stored JSON into a repeatable stream of sniffer output. The constructor joins
 * anchors and trackables to their radio nodes through the open associations, then resolves the
 * anchors' schedules into exchanges sorted by slot. After that each nextRound() call walks those
 * lists, builds binary frames with the static frame methods and wraps them as text lines. The
 * random state, the sequence number, the round and the frame count carry over between calls, so an
 * added or removed random draw changes everything that follows it.
 */
#include "simserver/simsniffertraffic.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineF>

#include <algorithm>

namespace {

// The PAN every frame of the site carries.
constexpr quint16 kPanId = 0xDECA;
constexpr quint16 kBroadcast = 0xFFFF;
// Frame control words (little-endian on the air).
constexpr quint16 kBeaconControl = 0xC000;     // beacon, extended source, no destination
constexpr quint16 kDataControl = 0x8841;       // data, PAN compression, short addresses
constexpr quint16 kRangeFirstControl = 0x1107; // first frame of an exchange, with position
constexpr quint16 kRangeAnswerControl = 0x1207;
constexpr int kRangeFirstSize = 29;
constexpr int kRangeAnswerSize = 27;
constexpr int kNoSyncSlot = 255;
// A round is one superframe; tags report every other one, the status line every 20th.
constexpr int kTagRounds = 2;
constexpr int kStatusRounds = 20;

void putLe16(QByteArray &bytes, int at, quint16 value)
{
    bytes[at] = char(value & 0xff);
    bytes[at + 1] = char(value >> 8);
}

// High byte first, so 0x1234 becomes 12 34. The range frames use this for node addresses, while
// the beacon and data frames write theirs low byte first.
void putBe16(QByteArray &bytes, int at, quint16 value)
{
    bytes[at] = char(value >> 8);
    bytes[at + 1] = char(value & 0xff);
}

void putLe32(QByteArray &bytes, int at, qint32 value)
{
    // Shifting the unsigned bit pattern keeps negative coordinates in two's complement: -2 is
    // written as fe ff ff ff.
    const quint32 bits = quint32(value);
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((bits >> (8 * i)) & 0xff);
}

QByteArray le16(quint16 value)
{
    QByteArray bytes(2, '\0');
    putLe16(bytes, 0, value);
    return bytes;
}

// Reads the text as hexadecimal whatever the JSON type, so "10" and the number 10 both give 16.
// Text that does not parse gives -1, which the constructor then looks up like an address without
// an anchor.
int nodeIdFromText(const QJsonValue &value)
{
    bool ok = false;
    const int id = value.toVariant().toString().toInt(&ok, 16);
    return ok ? id : -1;
}

} // namespace

// A zero seed is replaced by 1 because xorshift would return zero for ever from a zero state.
SimSnifferTraffic::SimSnifferTraffic(const SimState::Project &project, quint32 seed)
    : m_random(seed ? seed : 1)
{
    QHash<QString, int> areaByUid;
    for (const QJsonObject &area : project.collections.value(QStringLiteral("sublocations")))
        areaByUid.insert(area.value(QStringLiteral("uid")).toString(), areaByUid.size());
    QHash<QString, QJsonObject> nodeByMac;
    // Addresses are put in upper case here and in the association table, so a difference in case
    // does not break the join.
    for (const QJsonObject &node : project.collections.value(QStringLiteral("nodes")))
        nodeByMac.insert(node.value(QStringLiteral("mac_address")).toString().toUpper(), node);
    QHash<QString, QString> macByOwner;
    // Closed associations are history and are skipped. If an owner has several open ones, the last
    // in the list wins.
    for (const SimState::Association &association : project.anchorAssociations + project.trackableAssociations) {
        if (association.open)
            macByOwner.insert(association.ownerUid, association.macAddress.toUpper());
    }

    // Each anchor's own live schedule, read once its neighbours are all known.
    QVector<QJsonArray> schedules;
    for (const QJsonObject &anchor : project.collections.value(QStringLiteral("win_anchors"))) {
        const QString mac = macByOwner.value(anchor.value(QStringLiteral("uid")).toString());
        if (mac.isEmpty() || !nodeByMac.contains(mac))
            continue;
        const QJsonObject node = nodeByMac.value(mac);
        const QJsonObject position = anchor.value(QStringLiteral("position")).toObject();
        const QJsonObject parameters = node.value(QStringLiteral("parameters")).toObject();
        const QJsonValue syncSlot = parameters.value(QStringLiteral("sync_slot")).toObject().value(QStringLiteral("slot"));
        // An unknown or missing "sl_uid" falls back to area 0, and a slot that is not a number
        // becomes kNoSyncSlot.
        m_anchors.append({anchor.value(QStringLiteral("name")).toString(), mac,
                          node.value(QStringLiteral("node_id")).toInt(),
                          QPointF(position.value(QStringLiteral("x")).toDouble(), position.value(QStringLiteral("y")).toDouble()),
                          areaByUid.value(position.value(QStringLiteral("sl_uid")).toString()),
                          syncSlot.isDouble() ? syncSlot.toInt() : kNoSyncSlot});
        // Appended only together with an anchor, after the checks above, so schedules and
        // m_anchors share the same index.
        schedules.append(parameters.value(QStringLiteral("tdoa_schedule")).toArray());
    }
    for (const QJsonObject &trackable : project.collections.value(QStringLiteral("trackable_objects"))) {
        const QString mac = macByOwner.value(trackable.value(QStringLiteral("uid")).toString());
        if (mac.isEmpty() || !nodeByMac.contains(mac))
            continue;
        // Tags get no position or area of their own; nextRound() draws their link quality at
        // random instead of calling linkQuality().
        m_tags.append({trackable.value(QStringLiteral("name")).toString(), mac,
                       nodeByMac.value(mac).value(QStringLiteral("node_id")).toInt(), QPointF(), 0, kNoSyncSlot});
    }

    QHash<int, int> anchorById;
    for (int i = 0; i < m_anchors.size(); ++i)
        anchorById.insert(m_anchors.at(i).nodeId, i);
    for (int i = 0; i < m_anchors.size(); ++i) {
        for (const QJsonValue &value : schedules.at(i)) {
            const QJsonObject entry = value.toObject();
            // Exchanges refer to anchors by index, so an entry addressed to a node that carries no
            // known anchor is dropped.
            const int destination = anchorById.value(nodeIdFromText(entry.value(QStringLiteral("addr"))), -1);
            if (destination < 0)
                continue;
            m_exchanges.append({i, destination, entry.value(QStringLiteral("slot")).toInt(),
                                entry.value(QStringLiteral("dim")).toInt(2), entry.value(QStringLiteral("margin")).toInt()});
        }
    }
    // The stable sort keeps anchor order, then schedule order, among exchanges in the same slot,
    // which keeps the output repeatable.
    std::stable_sort(m_exchanges.begin(), m_exchanges.end(),
                     [](const Exchange &a, const Exchange &b) { return a.slot < b.slot; });

    QPointF sum;
    int counted = 0;
    for (const Node &anchor : qAsConst(m_anchors)) {
        if (anchor.area == 0) {
            sum += anchor.positionMm;
            ++counted;
        }
    }
    // With no anchor in area 0 the listening point stays at the origin, and the division by zero
    // is avoided.
    if (counted > 0)
        m_listeningAtMm = sum / counted;
}

quint32 SimSnifferTraffic::random()
{
    // xorshift32: the same traffic for the same seed.
    m_random ^= m_random << 13;
    m_random ^= m_random >> 17;
    m_random ^= m_random << 5;
    return m_random;
}

// The value falls by one for each 100 mm: at 10 m it is 250 - 100 = 150, give or take a jitter of
// 4, and from about 21 m on it rests near the floor of 40. Anchors in other areas get 48 to 56
// whatever their distance. The jitter is drawn before the area is tested, so each call uses
// exactly one random number.
int SimSnifferTraffic::linkQuality(const Node &node)
{
    const int jitter = int(random() % 9) - 4;
    if (node.area != 0)
        return 52 + jitter;   // heard through the floor
    const double distanceMm = QLineF(node.positionMm, m_listeningAtMm).length();
    return qBound(40, int(250 - distanceMm / 100) + jitter, 255);
}

QByteArrayList SimSnifferTraffic::nextRound()
{
    QByteArrayList lines;
    ++m_round;
    for (const Node &anchor : qAsConst(m_anchors)) {
        // The sequence number is shared by beacon and data frames and wraps from 255 to 0. Range
        // frames carry the slot in that byte instead.
        lines << dwrxLine(beaconFrame(m_sequence++, anchor.mac, anchor.nodeId, anchor.syncSlot), linkQuality(anchor));
    }
    for (const Exchange &exchange : qAsConst(m_exchanges)) {
        const Node &source = m_anchors.at(exchange.source);
        const Node &destination = m_anchors.at(exchange.destination);
        // The bias depends only on the destination's index, so it stays the same in every round:
        // index 0 gives 150 and index 3 gives 255.
        const int biasPs = 150 + 35 * exchange.destination;
        lines << urxLine(rangeFirstFrame(source, destination, exchange, biasPs), linkQuality(source));
        lines << urxLine(rangeAnswerFrame(destination, source, exchange), linkQuality(destination));
    }
    // One anchor a round reports to its area's bridge (the area's first anchor).
    if (!m_anchors.isEmpty()) {
        // The round is counted up before this, so with three anchors rounds 1, 2 and 3 pick
        // indexes 1, 2 and 0.
        const Node &anchor = m_anchors.at(m_round % m_anchors.size());
        // The search cannot come back empty, since the anchor itself matches its own area; that is
        // why bridge is used without a check.
        const auto bridge = std::find_if(m_anchors.cbegin(), m_anchors.cend(),
                                         [&](const Node &other) { return other.area == anchor.area; });
        // The round goes in as its low 16 bits, low byte first: round 300 gives 31 2c 01 and then
        // a value from 0 to 99.
        const QByteArray report = QByteArray::fromHex("31") + le16(quint16(m_round)) + QByteArray(1, char(random() % 100));
        lines << urxLine(dataFrame(m_sequence++, anchor.nodeId, bridge->nodeId, report), linkQuality(anchor));
    }
    if (m_round % kTagRounds == 0) {
        const int bridgeId = m_anchors.isEmpty() ? kBroadcast : m_anchors.first().nodeId;
        for (const Node &tag : qAsConst(m_tags)) {
            // A blink: kind, battery in percent, motion flag.
            const QByteArray blink = QByteArray::fromHex("2a") + QByteArray(1, char(60 + random() % 40))
                                     + QByteArray(1, char(random() % 2));
            lines << urxLine(dataFrame(m_sequence++, tag.nodeId, bridgeId, blink), 120 + int(random() % 100));
        }
    }
    // Counted before the status line is added, so rx covers this round's frames but not the status
    // line itself.
    m_framesHeard += lines.size();
    if (m_round % kStatusRounds == 0)
        lines << QStringLiteral("@dw3000 rx=%1 crc_err=0 ovr=0 temp=%2C\n")
                     .arg(m_framesHeard)
                     .arg(31.0 + (random() % 20) / 10.0, 0, 'f', 1)
                     .toLatin1();
    return lines;
}

// Draws no random number and changes nothing, so asking for it at any moment leaves the later
// traffic as it was. The count is the one reached by the last finished round.
QByteArray SimSnifferTraffic::statAnswer() const
{
    return QStringLiteral("@dw3000 stat: ch=5 prf=64 rate=6M8 pan=%1 rx=%2 crc_err=0 ovr=0\n")
        .arg(kPanId, 4, 16, QLatin1Char('0'))
        .arg(m_framesHeard)
        .toLatin1();
}

// Builds 20 bytes: control 2, sequence 1, PAN 2, address 8, then 7 of payload. The address goes
// out lowest byte first, so a mac ending in "CDEF" starts with ef cd; a mac that is not
// hexadecimal gives address 0.
QByteArray SimSnifferTraffic::beaconFrame(quint8 sequence, const QString &mac, int nodeId, int syncSlot)
{
    QByteArray frame = le16(kBeaconControl);
    frame += char(sequence);
    frame += le16(kPanId);
    const quint64 address = mac.toULongLong(nullptr, 16);
    for (int i = 0; i < 8; ++i)
        frame += char((address >> (8 * i)) & 0xff);
    // Superframe settings, no guaranteed slots, nothing pending; then the network's own
    // payload: the node's short address and its sync slot.
    frame += QByteArray::fromHex("ffcf0000");
    frame += le16(quint16(nodeId));
    frame += char(syncSlot);
    return frame;
}

// The header takes 9 bytes with the destination before the source, so the four-byte anchor report
// makes a frame of 13.
QByteArray SimSnifferTraffic::dataFrame(quint8 sequence, int sourceId, int destinationId, const QByteArray &payload)
{
    QByteArray frame = le16(kDataControl);
    frame += char(sequence);
    frame += le16(kPanId);
    frame += le16(quint16(destinationId));
    frame += le16(quint16(sourceId));
    return frame + payload;
}

QByteArray SimSnifferTraffic::rangeFirstFrame(const Node &source, const Node &destination, const Exchange &exchange,
                                              int biasPs)
{
    // The frame starts as zeros and the fields go to fixed offsets, so bytes that are not written,
    // such as 20 to 23, stay zero.
    QByteArray frame(kRangeFirstSize, '\0');
    putLe16(frame, 0, kRangeFirstControl);
    frame[2] = char(exchange.slot);
    putBe16(frame, 3, quint16(destination.nodeId));
    putBe16(frame, 5, quint16(source.nodeId));
    // The dimension as the number of the lowest set bit; no boundary edge.
    frame[7] = char(1 << qBound(0, exchange.dimension, 3));
    putLe32(frame, 8, qint32(source.positionMm.x()));
    putLe32(frame, 12, qint32(source.positionMm.y()));
    putLe32(frame, 16, 3000);
    // The area index counts from 0 in Node but from 1 in the frame.
    putLe16(frame, 24, quint16(source.area + 1));
    putLe16(frame, 26, quint16(qint16(biasPs)));
    frame[28] = char(exchange.marginQuarterMetres);
    return frame;
}

// The answer names the asking node but not the one that answers; the slot and the asking address
// are what tie it to its first frame. The position starts at byte 5 here, not 8, as there is no
// second address and no dimension byte.
QByteArray SimSnifferTraffic::rangeAnswerFrame(const Node &answering, const Node &asking, const Exchange &exchange)
{
    QByteArray frame(kRangeAnswerSize, '\0');
    putLe16(frame, 0, kRangeAnswerControl);
    frame[2] = char(exchange.slot);
    putBe16(frame, 3, quint16(asking.nodeId));
    putLe32(frame, 5, qint32(answering.positionMm.x()));
    putLe32(frame, 9, qint32(answering.positionMm.y()));
    putLe32(frame, 13, 3000);
    putLe16(frame, 21, quint16(answering.area + 1));
    return frame;
}

// The length counts the frame's bytes, not its characters: a 29-byte first frame prints 58
// hexadecimal digits and l=29.
QByteArray SimSnifferTraffic::urxLine(const QByteArray &frame, int lqi)
{
    return "#URX r=" + frame.toHex() + " l=" + QByteArray::number(frame.size()) + " lqi=" + QByteArray::number(lqi)
           + '\n';
}

// As in urxLine(), the length is that of the raw frame: a 20-byte beacon prints 28 base64
// characters, padding included, and l=20.
QByteArray SimSnifferTraffic::dwrxLine(const QByteArray &frame, int lqi)
{
    return "@dwrx(r64=" + frame.toBase64() + ",l=" + QByteArray::number(frame.size()) + ",lqi=" + QByteArray::number(lqi)
           + ")\n";
}
