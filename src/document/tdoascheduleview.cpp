#include "document/tdoascheduleview.h"

#include "common/utils.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/nodeparameters.h"
#include "document/nodesmodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"

#include <QJsonArray>

#include <cmath>
#include <limits>
#include <vector>

namespace {

const QString kItemKind = QStringLiteral("item_kind");
const QString kAlive = QStringLiteral("alive");
const QString kSrcUid = QStringLiteral("src_uid");
const QString kDstUid = QStringLiteral("dst_uid");
const QString kSrcMac = QStringLiteral("src_mac");
const QString kDstMac = QStringLiteral("dst_mac");
const QString kSlotNo = QStringLiteral("slot_no");
const QString kSlotSect = QStringLiteral("slot_sect");
const QString kDimension = QStringLiteral("dimension");
const QString kEdgeType = QStringLiteral("edge_type");
const QString kMargin = QStringLiteral("margin");

// Bits of "item_kind".
const int kPlannedBit = 1;
const int kSeenBit = 2;

// The schedule parameter that anchors report, by TDOA version.
const QString kParameterV1 = QStringLiteral("tdoa_schd");
const QString kParameterV2 = QStringLiteral("tdoa_schedule");

QJsonArray toJsonArray(const QVariant &stored)
{
    // Parameters are kept either as the JSON value that arrived or as a converted variant.
    return QJsonValue::fromVariant(stored).toArray();
}

// A value read as a character: a QChar, a character code or a text's first character.
QChar toChar(const QVariant &value)
{
    return TDOAScheduleItem::toSection(value);
}

// A reported number as an integer the way a variant converts it (rounded), or nothing when
// it lies beyond what an integer holds.
bool reportedInt(const QJsonValue &value, int *number)
{
    if (value.isDouble()) {
        const double rounded = std::floor(value.toDouble() + 0.5);
        if (!(rounded >= std::numeric_limits<int>::min() && rounded <= std::numeric_limits<int>::max()))
            return false;
    }
    *number = value.toVariant().toInt();
    return true;
}

} // namespace

struct TDOAScheduleView::MatchKey
{
    QString source;
    QString destination;
    int slot = 0;
    QChar section;

    bool equals(const QString &otherSource, const QString &otherDestination, int otherSlot, QChar otherSection) const
    {
        return slot == otherSlot && section == otherSection && source == otherSource
               && destination == otherDestination;
    }

    // Spread over every bit: the index below keeps the low bits only.
    static uint hashOf(const QString &source, const QString &destination, int slot, QChar section)
    {
        return qHashStringPair(source, destination, (uint(slot) << 16) ^ section.unicode());
    }
};

namespace {

using MatchKey = TDOAScheduleView::MatchKey;

// The value stored under the key, read in place; an invalid variant when there is none.
const QVariant &storedValue(const IProperties &item, const QString &key)
{
    static const QVariant none;
    const auto stored = item.constFind(key);
    return stored == item.constEnd() ? none : stored.value();
}

// The text stored under the key, read in place where it is stored as a text; else converted
// into buffer (empty when there is none).
const QString &storedText(const IProperties &item, const QString &key, QString &buffer)
{
    const QVariant &value = storedValue(item, key);
    if (value.userType() == QMetaType::QString)
        return *static_cast<const QString *>(value.constData());
    buffer = value.toString();
    return buffer;
}

// One reported entry: its live properties (as a variant, ready to be stored) and its key.
struct LiveEntry
{
    QVariant alive;
    MatchKey key;
};

// The reported entries by key, for the shown items to take in list order: each key gives
// its entries one by one, first to last. Open addressing over a power-of-two table, so that
// indexing tens of thousands of entries allocates a few arrays instead of a node apiece.
class LiveEntryIndex
{
public:
    explicit LiveEntryIndex(const std::vector<LiveEntry> &entries)
        : m_entries(entries)
        , m_next(entries.size(), -1)
    {
        size_t capacity = 16;
        while (capacity < 2 * entries.size())
            capacity *= 2;
        m_mask = capacity - 1;
        m_first.assign(capacity, -1);
        m_cursor.assign(capacity, -1);
        // Backwards, so that each key's chain runs in list order.
        for (int i = int(entries.size()) - 1; i >= 0; --i) {
            const MatchKey &key = entries[size_t(i)].key;
            const size_t slot = find(key.source, key.destination, key.slot, key.section);
            if (m_first[slot] >= 0)
                m_next[size_t(i)] = m_cursor[slot];
            m_first[slot] = i;
            m_cursor[slot] = i;
        }
    }

    // The first entry of the key not taken yet; -1 when there is none.
    int take(const QString &source, const QString &destination, int slotNumber, QChar section)
    {
        const size_t slot = find(source, destination, slotNumber, section);
        const int index = m_cursor[slot];
        if (index >= 0)
            m_cursor[slot] = m_next[size_t(index)];
        return index;
    }

private:
    // The slot of the key, or the empty slot where it would go.
    size_t find(const QString &source, const QString &destination, int slotNumber, QChar section) const
    {
        size_t slot = MatchKey::hashOf(source, destination, slotNumber, section) & m_mask;
        while (m_first[slot] >= 0
               && !m_entries[size_t(m_first[slot])].key.equals(source, destination, slotNumber, section))
            slot = (slot + 1) & m_mask;
        return slot;
    }

    const std::vector<LiveEntry> &m_entries;
    std::vector<int> m_next;   // the entry of the same key after this one
    std::vector<int> m_first;  // per slot: an entry holding its key, -1 for an empty slot
    std::vector<int> m_cursor; // per slot: the key's first entry not taken yet
    size_t m_mask = 0;
};

} // namespace

TDOAScheduleView::TDOAScheduleView(QObject *parent, NodesModel *nodesModel)
    : QObject(parent)
    , m_nodesModel(nodesModel)
{
    // Parameter reports are followed through a queued connection.
    qRegisterMetaType<DataNode *>("DataNode*");
    qRegisterMetaType<TDOAScheduleItem *>("TDOAScheduleItem*");
}

TDOAScheduleView::~TDOAScheduleView()
{
    destroyOwnItems(false);
}

QString TDOAScheduleView::parameterName() const
{
    return m_version == 1 ? kParameterV1 : kParameterV2;
}

void TDOAScheduleView::refresh(TDOASchedule *schedule)
{
    setParametersConnection(false);
    emit NotifyScheduleItemEvent(Clear, nullptr);
    clear();
    switch (m_mode) {
    case Planned:
        updatePlanSchedule(schedule);
        emit NotifyScheduleItemEvent(Refresh, nullptr);
        break;
    case Live:
        updateAliveSchedule();
        emit NotifyScheduleItemEvent(Refresh, nullptr);
        setParametersConnection(true);
        break;
    case Compare:
        if (schedule) {
            const QList<TDOAScheduleItem *> items = schedule->getItems();
            reserve(size() + items.size());
            append(items);
        }
        matchAliveSchedule(true);
        emit NotifyScheduleItemEvent(Refresh, nullptr);
        setParametersConnection(true);
        break;
    case Sniffer:
        emit NotifyScheduleItemEvent(Refresh, nullptr);
        break;
    default:
        break;
    }
}

void TDOAScheduleView::clear()
{
    emit NotifyScheduleItemEvent(Clear, nullptr);
    destroyOwnItems(true);
}

void TDOAScheduleView::destroyOwnItems(bool notify)
{
    bool selectionChanged = false;
    const QList<TDOAScheduleItem *> items = *this;
    QList::clear();
    // Kept at its size while it empties: a set shrinking item by item rebuilds itself again
    // and again.
    m_ownItems.reserve(m_ownItems.size());
    for (TDOAScheduleItem *item : items) {
        if (m_ownItems.isEmpty())
            break;
        // Planned items are left to their schedule without being touched: the view only
        // dereferences the items it owns.
        if (m_ownItems.remove(item)) {
            // The selection must not keep items that die here.
            selectionChanged |= !m_selection.isEmpty() && m_selection.removeAll(item) > 0;
            delete item;
        }
    }
    m_ownItems.squeeze();
    if (notify && selectionChanged)
        emit NotifyScheduleItemEvent(Select, m_selection.isEmpty() ? nullptr : m_selection.first());
}

void TDOAScheduleView::setParametersConnection(bool connected)
{
    if (!m_nodesModel)
        return;
    disconnect(m_nodesModel, &NodesModel::ParameterReceived, this, &TDOAScheduleView::onParameterReceived);
    if (connected)
        connect(m_nodesModel, &NodesModel::ParameterReceived, this, &TDOAScheduleView::onParameterReceived,
                Qt::QueuedConnection);
}

void TDOAScheduleView::updatePlanSchedule(TDOASchedule *schedule)
{
    if (!schedule)
        return;
    const QList<TDOAScheduleItem *> items = schedule->getItems();
    // Grown once rather than item by item: large schedules would be copied over and over.
    reserve(size() + items.size());
    for (TDOAScheduleItem *item : items) {
        removeAliveProps(item);
        append(item);
    }
}

bool TDOAScheduleView::isSourceEntry(const QJsonObject &entry) const
{
    // Version-1 anchors report each connector on both ends; only the source's entry counts.
    return m_version != 1 || entry.value(QStringLiteral("dir")).toVariant().toString().toUpper() == QLatin1String("S");
}

QList<QJsonObject> TDOAScheduleView::sourceEntries(const QJsonValue &value) const
{
    QList<QJsonObject> entries;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array) {
        const QJsonObject entry = element.toObject();
        if (isSourceEntry(entry))
            entries.append(entry);
    }
    return entries;
}

void TDOAScheduleView::updateAliveSchedule()
{
    matchAliveSchedule(false);
}

void TDOAScheduleView::matchAliveSchedule(bool plannedUnmarked)
{
    if (!m_nodesModel)
        return;
    const QString name = parameterName();
    struct Report
    {
        QString uid;
        QString mac;
        QJsonArray entries;
    };
    std::vector<Report> reports;
    size_t reported = 0;
    const QList<Anchor *> anchors = m_nodesModel->getAnchors();
    reports.reserve(size_t(anchors.size()));
    for (const Anchor *anchor : anchors) {
        if (!anchor || anchor->isDeleted())
            continue;
        DataNode *node = anchor->getChildNode();
        if (!node)
            continue;
        reports.push_back({anchor->getUID(), node->getMac(), toJsonArray(node->getParameters()->value(name))});
        reported += size_t(reports.back().entries.size());
    }
    std::vector<LiveEntry> entries;
    entries.reserve(reported);
    for (const Report &report : reports) {
        const QString &uid = report.uid;
        const QString &mac = report.mac;
        for (const QJsonValue &element : report.entries) {
            const QJsonObject entry = element.toObject();
            if (!isSourceEntry(entry))
                continue;
            entries.emplace_back();
            LiveEntry &live = entries.back();
            live.alive = object2map(entry, uid, mac, &live.key);
        }
    }

    // Each shown item takes the first entry with its source, destination, slot number and
    // section that no earlier item took, as findAliveProps would find it in the maps left;
    // an index on those four keys keeps that linear in the items and entries.
    LiveEntryIndex index(entries);
    std::vector<bool> taken(entries.size(), false);
    const int shown = size();
    reserve(shown + int(entries.size()));
    for (int i = 0; i < shown; ++i) {
        TDOAScheduleItem *item = at(i);
        QString sourceBuffer;
        QString destinationBuffer;
        const int found = index.take(storedText(*item, kSrcUid, sourceBuffer),
                                     storedText(*item, kDstUid, destinationBuffer),
                                     storedValue(*item, kSlotNo).toInt(), toChar(storedValue(*item, kSlotSect)));
        if (found < 0) {
            removeAliveProps(item);
            continue;
        }
        taken[size_t(found)] = true;
        if (plannedUnmarked) {
            // What a reset to planned and appendAliveProps would leave.
            (*item)[kAlive] = std::move(entries[size_t(found)].alive);
            item->insert(kItemKind, kPlannedBit | kSeenBit);
        } else {
            appendAliveProps(item, entries[size_t(found)].alive.toMap());
        }
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!taken[i])
            insertAliveProps(entries[i].alive.toMap());
    }
}

void TDOAScheduleView::selectItems(const QList<TDOAScheduleItem *> &items)
{
    m_selection = items;
    emit NotifyScheduleItemEvent(Select, m_selection.isEmpty() ? nullptr : m_selection.first());
}

void TDOAScheduleView::insertItem(TDOAScheduleItem *item)
{
    if (!item)
        return;
    item->insert(kItemKind, kPlannedBit);
    if (!item->parent())
        m_ownItems.insert(item);
    append(item);
    emit NotifyScheduleItemEvent(Insert, item);
}

void TDOAScheduleView::removeItem(TDOAScheduleItem *item)
{
    if (!item)
        return;
    if (m_selection.removeAll(item) > 0)
        emit NotifyScheduleItemEvent(Select, m_selection.isEmpty() ? nullptr : m_selection.first());
    if (removeAll(item) > 0)
        emit NotifyScheduleItemEvent(Remove, item);
    m_ownItems.remove(item);
    delete item;
}

void TDOAScheduleView::forgetSchedule(const TDOASchedule *schedule)
{
    if (!schedule)
        return;
    bool selectionChanged = false;
    for (TDOAScheduleItem *item : schedule->getItems()) {
        removeAll(item);
        selectionChanged |= m_selection.removeAll(item) > 0;
    }
    if (selectionChanged)
        emit NotifyScheduleItemEvent(Select, m_selection.isEmpty() ? nullptr : m_selection.first());
}

void TDOAScheduleView::handleSnifferItem(const QVariantMap &record)
{
    if (TDOAScheduleItem *item = searchSnifferItem(record)) {
        updateSnifferItem(item, record);
        return;
    }
    TDOAScheduleItem *item = insertSnifferItem(record);
    emit NotifyScheduleItemEvent(Insert, item);
}

TDOAScheduleItem *TDOAScheduleView::searchSnifferItem(const QVariantMap &record) const
{
    const QVariant src = record.value(kSrcUid);
    const QVariant dst = record.value(kDstUid);
    const int slot = record.value(kSlotNo).toInt();
    // A record without a section (the sniffer's frames carry none) matches by the slot number,
    // whatever the item's section. One with a "slot_sect" is compared as a section code too.
    const bool hasSection = record.contains(kSlotSect);
    const int sectionCode = toChar(record.value(kSlotSect)).unicode();
    for (TDOAScheduleItem *item : *this) {
        if (item->value(kSrcUid) != src || item->value(kDstUid) != dst)
            continue;
        const int itemSlot = item->value(kSlotNo).toInt();
        if (itemSlot == slot && (!hasSection || itemSlot == sectionCode))
            return item;
    }
    return nullptr;
}

void TDOAScheduleView::updateSnifferItem(TDOAScheduleItem *item, const QVariantMap &record)
{
    appendAliveProps(item, record);
}

TDOAScheduleItem *TDOAScheduleView::insertSnifferItem(const QVariantMap &record)
{
    auto *item = new TDOAScheduleItem(nullptr);
    for (const QString &key : {kSrcUid, kDstUid, kSlotNo, kSlotSect, kDimension, kEdgeType, kMargin}) {
        if (record.contains(key))
            item->insert(key, record.value(key));
    }
    item->insert(kAlive, record);
    item->insert(kItemKind, kSeenBit);
    m_ownItems.insert(item);
    append(item);
    return item;
}

QVariantMap TDOAScheduleView::object2map(const QJsonObject &entry, const QString &anchorUid,
                                         const QString &nodeMac) const
{
    return object2map(entry, anchorUid, nodeMac, nullptr);
}

QVariantMap TDOAScheduleView::object2map(const QJsonObject &entry, const QString &anchorUid, const QString &nodeMac,
                                         MatchKey *key) const
{
    QVariantMap map;
    if (!anchorUid.isEmpty())
        map.insert(kSrcUid, anchorUid);
    if (!nodeMac.isEmpty())
        map.insert(kSrcMac, nodeMac);

    const QString addr = entry.value(QStringLiteral("addr")).toVariant().toString();
    DataNode *other = m_nodesModel ? m_nodesModel->findNodeByAddr(addr) : nullptr;
    map.insert(kDstMac, other ? other->getMac() : addr);
    QString destination;
    if (other) {
        if (const auto *anchor = dynamic_cast<const Anchor *>(other->parent())) {
            destination = anchor->getUID();
            map.insert(kDstUid, destination);
        }
    }
    // The key as matchKey reads it from the map: absent values read as empty or zero.
    if (key) {
        key->source = anchorUid;
        key->destination = destination;
        key->slot = 0;
        key->section = QChar();
    }

    // Warnings name the connector by what is known of its ends.
    const auto connector = [&map]() {
        return QStringLiteral("%1 -> %2").arg(map.value(kSrcUid, map.value(kSrcMac)).toString(),
                                             map.value(kDstUid, map.value(kDstMac)).toString());
    };

    if (m_version == 1) {
        if (entry.contains(QStringLiteral("b")))
            map.insert(kEdgeType, entry.value(QStringLiteral("b")).toVariant());
        if (entry.contains(QStringLiteral("m"))) {
            // Metres on the node, millimetres here; halves round upwards.
            const double metres = entry.value(QStringLiteral("m")).toDouble();
            map.insert(kMargin, TDOAScheduleItem::marginMmFromMetres(metres, connector()));
        }
        if (entry.contains(QStringLiteral("sl"))) {
            const QVariant slot = entry.value(QStringLiteral("sl")).toVariant();
            map.insert(kSlotNo, slot);
            if (key)
                key->slot = slot.toInt();
        }
        const QJsonArray dimensions = entry.value(QStringLiteral("d")).toArray();
        if (!dimensions.isEmpty())
            map.insert(kDimension, dimensions.first().toVariant());
        return map;
    }

    if (entry.contains(QStringLiteral("et")))
        map.insert(kEdgeType, entry.value(QStringLiteral("et")).toVariant());
    int number = 0;
    if (entry.contains(QStringLiteral("margin"))) {
        const QJsonValue margin = entry.value(QStringLiteral("margin"));
        if (reportedInt(margin, &number)) {
            map.insert(kMargin, margin.toVariant());
        } else {
            const int marginMm = margin.toDouble() < 0 ? -TDOAScheduleItem::MaxMarginMmV2
                                                       : TDOAScheduleItem::MaxMarginMmV2;
            TDOAScheduleItem::warnOutOfRange(connector(), QStringLiteral("margin"),
                                             QString::number(margin.toDouble()) + QStringLiteral(" mm"),
                                             QString::number(marginMm) + QStringLiteral(" mm"));
            map.insert(kMargin, marginMm);
        }
    }
    const QJsonValue slot = entry.value(QStringLiteral("slot"));
    if (!reportedInt(slot, &number)) {
        number = slot.toDouble() < 0 ? 0 : TDOAScheduleItem::MaxSlotV2;
        TDOAScheduleItem::warnOutOfRange(connector(), QStringLiteral("slot"), QString::number(slot.toDouble()),
                                         QString::number(number));
    }
    map.insert(kSlotNo, number);
    if (key)
        key->slot = number;
    if (entry.contains(QStringLiteral("dim"))) {
        const QJsonValue dim = entry.value(QStringLiteral("dim"));
        if (reportedInt(dim, &number)) {
            map.insert(kDimension, number);
            if (number == 0 || number == 1) {
                int section = 0;
                const bool sectionB = reportedInt(entry.value(QStringLiteral("sect")), &section) && section == 1;
                map.insert(kSlotSect, sectionB ? int('B') : int('A'));
                if (key)
                    key->section = QChar(sectionB ? 'B' : 'A');
            }
        } else {
            TDOAScheduleItem::warnOutOfRange(connector(), QStringLiteral("dimension"), QString::number(dim.toDouble()),
                                             QStringLiteral("none"));
        }
    }
    for (const QString &axis : {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}) {
        if (entry.contains(axis))
            map.insert(axis, entry.value(axis).toVariant());
    }
    return map;
}

int TDOAScheduleView::findAliveProps(const TDOAScheduleItem *item, const QList<QVariantMap> &maps) const
{
    if (!item)
        return -1;
    const QString src = item->value(kSrcUid).toString();
    const QString dst = item->value(kDstUid).toString();
    const int slot = item->value(kSlotNo).toInt();
    const QChar section = toChar(item->value(kSlotSect));
    for (int i = 0; i < maps.size(); ++i) {
        const QVariantMap &map = maps.at(i);
        if (map.value(kSrcUid).toString() == src && map.value(kDstUid).toString() == dst
            && map.value(kSlotNo).toInt() == slot && toChar(map.value(kSlotSect)) == section)
            return i;
    }
    return -1;
}

namespace {

// One end of a reported connector against one end of a shown item. An end takes part by
// uid and by MAC where both the entry and the item know it; it matches when at least one
// of them is known on both sides and none of the known ones differs.
bool endMatches(const TDOAScheduleItem *item, const QVariantMap &map, const QString &uidKey, const QString &macKey)
{
    bool compared = false;
    for (const QString &key : {uidKey, macKey}) {
        if (!map.contains(key))
            continue;
        const QString itemValue = item->value(key).toString();
        if (itemValue.isEmpty())
            continue;
        if (itemValue.compare(map.value(key).toString(), key == macKey ? Qt::CaseInsensitive : Qt::CaseSensitive) != 0)
            return false;
        compared = true;
    }
    return compared;
}

} // namespace

int TDOAScheduleView::findAliveProps(const QList<TDOAScheduleItem *> &items, const QVariantMap &map) const
{
    if (!map.contains(kSrcUid) && !map.contains(kSrcMac))
        return -1;
    if (!map.contains(kDstUid) && !map.contains(kDstMac))
        return -1;
    const int slot = map.value(kSlotNo).toInt();
    const QChar section = toChar(map.value(kSlotSect));
    for (int i = 0; i < items.size(); ++i) {
        const TDOAScheduleItem *item = items.at(i);
        if (!item || item->value(kSlotNo).toInt() != slot || toChar(item->value(kSlotSect)) != section)
            continue;
        if (endMatches(item, map, kSrcUid, kSrcMac) && endMatches(item, map, kDstUid, kDstMac))
            return i;
    }
    return -1;
}

TDOAScheduleItem *TDOAScheduleView::takeItemByAliveProps(QList<TDOAScheduleItem *> &items,
                                                         const QVariantMap &map) const
{
    const int index = findAliveProps(items, map);
    return index < 0 ? nullptr : items.takeAt(index);
}

void TDOAScheduleView::appendAliveProps(TDOAScheduleItem *item, const QVariantMap &map)
{
    item->insert(kAlive, map);
    QVariant &kind = (*item)[kItemKind];
    kind = kind.toInt() | kSeenBit;
}

TDOAScheduleItem *TDOAScheduleView::insertAliveProps(const QVariantMap &map)
{
    auto *item = new TDOAScheduleItem(nullptr);
    for (const QString &key : {kSrcUid, kSrcMac, kDstUid, kDstMac, kDimension, kEdgeType, kMargin}) {
        const auto value = map.constFind(key);
        if (value != map.constEnd())
            item->insert(key, *value);
    }
    const auto slot = map.constFind(kSlotNo);
    if (slot != map.constEnd())
        item->setSlotNumber(slot->toInt());
    const auto section = map.constFind(kSlotSect);
    if (section != map.constEnd())
        item->setSlotSection(toChar(*section));
    item->insert(kAlive, map);
    item->insert(kItemKind, kSeenBit);
    m_ownItems.insert(item);
    append(item);
    return item;
}

void TDOAScheduleView::removeAliveProps(TDOAScheduleItem *item)
{
    item->remove(kAlive);
    if (m_mode == Planned)
        item->remove(kItemKind);
    else
        item->insert(kItemKind, kPlannedBit);
}

QList<TDOAScheduleItem *> TDOAScheduleView::getItemsBySource(const QString &key, const QString &value) const
{
    QList<TDOAScheduleItem *> items;
    for (TDOAScheduleItem *item : *this) {
        if (item->value(key).toString() == value)
            items.append(item);
    }
    return items;
}

void TDOAScheduleView::onParameterReceived(DataNode *node, QString name, QJsonValue value, bool changed)
{
    Q_UNUSED(changed)
    if (!node || name != parameterName())
        return;

    const QString mac = node->getMac();
    QString uid;
    QList<TDOAScheduleItem *> candidates;
    if (const auto *anchor = dynamic_cast<const Anchor *>(node->parent())) {
        uid = anchor->getUID();
        candidates = getItemsBySource(kSrcUid, uid);
    } else {
        candidates = getItemsBySource(kSrcMac, mac);
    }

    for (const QJsonObject &entry : sourceEntries(value)) {
        const QVariantMap map = object2map(entry, uid, mac);
        if (TDOAScheduleItem *item = takeItemByAliveProps(candidates, map)) {
            appendAliveProps(item, map);
            emit NotifyScheduleItemEvent(Update, item);
        } else {
            TDOAScheduleItem *created = insertAliveProps(map);
            emit NotifyScheduleItemEvent(Insert, created);
        }
    }

    // Connectors of this source that the node no longer reports.
    for (TDOAScheduleItem *item : qAsConst(candidates)) {
        if (item->value(kItemKind).toInt() & kPlannedBit)
            removeAliveProps(item);
        else
            removeItem(item);
    }
}
