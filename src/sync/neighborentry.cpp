/*
 * Reads one neighbour entry out of JSON on construction and converts its time text only when
 * asked.
 */
#include "sync/neighborentry.h"

#include "common/utils.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

namespace {
const QString KeyMac = QStringLiteral("mac");
const QString KeyNodeId = QStringLiteral("node_id");
const QString KeyLqi = QStringLiteral("lqi");
const QString KeyTs = QStringLiteral("ts");
}

NeighborEntry::NeighborEntry(const QJsonObject &entry)
    : m_mac(entry.value(KeyMac).toString().toUpper())
    , m_nodeId(jsonWholeInt(entry.value(KeyNodeId)))
{
    QJsonObject link = entry;
    const QJsonValue lqi = entry.value(KeyLqi);
    if (lqi.isArray()) {
        const QJsonArray history = lqi.toArray();
        // The LQI stays 0 and the time empty, so isLink() is false.
        if (history.isEmpty())
            return;
        link = history.first().toObject();
    }
    m_lqi = jsonWholeInt(link.value(KeyLqi));
    m_ts = link.value(KeyTs).toString();
}

qint64 NeighborEntry::getTsSecs() const
{
    // Qt takes a time without a UTC offset as local time, so such text gives seconds that depend
    // on this machine's zone.
    const QDateTime time = QDateTime::fromString(m_ts, Qt::ISODateWithMs);
    return time.isValid() ? time.toSecsSinceEpoch() : 0;
}
