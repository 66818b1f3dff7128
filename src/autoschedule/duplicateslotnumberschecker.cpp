#include "autoschedule/duplicateslotnumberschecker.h"

#include "document/plangeometry.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"

#include <QObject>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The number of messages a block shows before "And more".
const int kShownMessages = 10;
// Outside every slot number.
const qint64 kNotListed = std::numeric_limits<qint64>::min();

// mm between two anchors, truncated; beyond int it reads as INT_MAX.
inline int distanceMm(const DuplicateSlotNumbersChecker::AnchorInfo *a, const DuplicateSlotNumbersChecker::AnchorInfo *b)
{
    const double dx = double(a->position.x()) - double(b->position.x());
    const double dy = double(a->position.y()) - double(b->position.y());
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(length);
}

inline bool areClose(const DuplicateSlotNumbersChecker::AnchorInfo *a, const DuplicateSlotNumbersChecker::AnchorInfo *b)
{
    return qint64(distanceMm(a, b)) < qint64(a->radius) + qint64(b->radius);
}

} // namespace

DuplicateSlotNumbersChecker::DuplicateSlotNumbersChecker(TDOASchedule &schedule, const QList<Anchor *> &anchors,
                                                         int distance, Progress progress)
    : m_schedule(schedule)
    , m_distance(distance)
    , m_progress(std::move(progress))
{
    calculateRadii(anchors);
    checkScheduleDistances();
}

void DuplicateSlotNumbersChecker::calculateRadii(const QList<Anchor *> &anchors)
{
    const qint64 radius = qBound<qint64>(std::numeric_limits<int>::min(), qint64(m_distance) * 1000,
                                         std::numeric_limits<int>::max());
    for (const Anchor *anchor : anchors) {
        if (!anchor)
            continue;
        AnchorInfo info;
        info.radius = int(radius);
        info.position = QPoint(PlanGeometry::roundHalfUp(anchor->getDouble(QStringLiteral("loc_x"))),
                               PlanGeometry::roundHalfUp(anchor->getDouble(QStringLiteral("loc_y"))));
        info.anchor = *anchor;
        m_anchors.insert(anchor->getUID(), info);
    }
}

void DuplicateSlotNumbersChecker::checkScheduleDistances()
{
    // Everything a pair comparison needs, read once per connector: the slot (equal slot
    // texts are equal text ids, so the pair loop compares integers only) and, apart, the
    // ends, which only the pairs that share a slot read.
    struct Slot
    {
        int text = 0;
        int number = 0;
        bool unsectioned = false;
        bool known = false; // both ends' anchors are known
    };
    struct ConnectorEnds
    {
        const AnchorInfo *source = nullptr;
        const AnchorInfo *destination = nullptr;
    };

    const QList<TDOAScheduleItem *> &items = m_schedule.getItems();
    const int count = items.size();
    QVector<Slot> slotKeys(count);
    QVector<ConnectorEnds> ends(count);
    m_listedUnder.assign(size_t(count), kNotListed);
    QHash<QString, int> slotTexts;
    for (int i = 0; i < count; ++i) {
        const TDOAScheduleItem *item = items.at(i);
        const QString slotText = item->getSlot();
        if (!slotTexts.contains(slotText))
            slotTexts.insert(slotText, slotTexts.size());
        slotKeys[i].text = slotTexts.value(slotText);
        slotKeys[i].number = item->getSlotNumber();
        slotKeys[i].unsectioned = item->getSlotSection().isNull();
        ends[i].source = findAnchorInfo(item->getString(QStringLiteral("src_uid")));
        ends[i].destination = findAnchorInfo(item->getString(QStringLiteral("dst_uid")));
        slotKeys[i].known = ends[i].source && ends[i].destination;
    }

    for (int i = 0; i < count; ++i) {
        const Slot a = slotKeys.at(i);
        // A connector with an unknown end pairs with nothing.
        if (a.known) {
            const ConnectorEnds &endsA = ends.at(i);
            // The block of connector i's slot number, looked up once it is needed.
            SlotFindings *findings = nullptr;
            for (int j = i + 1; j < count; ++j) {
                const Slot &b = slotKeys.at(j);
                const bool related = a.text == b.text || (a.number == b.number && (a.unsectioned || b.unsectioned));
                if (!related || !b.known)
                    continue;
                const ConnectorEnds &endsB = ends.at(j);
                if (areClose(endsA.source, endsB.source) || areClose(endsA.source, endsB.destination)
                    || areClose(endsA.destination, endsB.source) || areClose(endsA.destination, endsB.destination)) {
                    if (!findings)
                        findings = &m_results[a.number];
                    addResult(*findings, a.number, i, j,
                              {endsA.source, endsA.destination, endsB.source, endsB.destination});
                }
            }
        }
        if (m_progress && !m_progress(i + 1, count))
            return;
    }
}

bool DuplicateSlotNumbersChecker::isRelatedSlots(const TDOAScheduleItem *a, const TDOAScheduleItem *b) const
{
    if (a->getSlot() == b->getSlot())
        return true;
    return a->getSlotNumber() == b->getSlotNumber()
           && (a->getSlotSection().isNull() || b->getSlotSection().isNull());
}

QList<DuplicateSlotNumbersChecker::CloseAnchorPair>
DuplicateSlotNumbersChecker::getCloseAnchors(const TDOAScheduleItem *a, const TDOAScheduleItem *b) const
{
    const AnchorInfo *sourceA = findAnchorInfo(a->getString(QStringLiteral("src_uid")));
    const AnchorInfo *destinationA = findAnchorInfo(a->getString(QStringLiteral("dst_uid")));
    const AnchorInfo *sourceB = findAnchorInfo(b->getString(QStringLiteral("src_uid")));
    const AnchorInfo *destinationB = findAnchorInfo(b->getString(QStringLiteral("dst_uid")));
    if (!sourceA || !destinationA || !sourceB || !destinationB)
        return {};
    return getCloseAnchors(sourceA, sourceB) + getCloseAnchors(sourceA, destinationB)
           + getCloseAnchors(destinationA, sourceB) + getCloseAnchors(destinationA, destinationB);
}

QList<DuplicateSlotNumbersChecker::CloseAnchorPair>
DuplicateSlotNumbersChecker::getCloseAnchors(const AnchorInfo *a, const AnchorInfo *b) const
{
    if (!areClose(a, b))
        return {};
    return {CloseAnchorPair{a->anchor, b->anchor, distanceMm(a, b)}};
}

const DuplicateSlotNumbersChecker::AnchorInfo *DuplicateSlotNumbersChecker::findAnchorInfo(const QString &uid) const
{
    const auto found = m_anchors.constFind(uid);
    return found == m_anchors.constEnd() ? nullptr : &found.value();
}

DuplicateSlotNumbersChecker::AnchorInfo *DuplicateSlotNumbersChecker::findAnchorInfo(const QString &uid)
{
    const auto found = m_anchors.find(uid);
    return found == m_anchors.end() ? nullptr : &found.value();
}

int DuplicateSlotNumbersChecker::distance(const AnchorInfo *a, const AnchorInfo *b) const
{
    return distanceMm(a, b);
}

QString DuplicateSlotNumbersChecker::message(const CloseAnchorPair &pair)
{
    // The names go into the report's HTML as they are joined there.
    return QObject::tr("Distance between %1 and %2 are less than entered (%3m)")
            .arg(pair.first.getName().toHtmlEscaped(), pair.second.getName().toHtmlEscaped(),
                 QString::number(pair.distance / 1000));
}

void DuplicateSlotNumbersChecker::addResult(SlotFindings &findings, int slotNumber, int i, int j, const Ends &ends)
{
    // A connector is listed once per block however many pairs it is in.
    for (const int position : {i, j}) {
        if (m_listedUnder.at(position) != slotNumber) {
            m_listedUnder[position] = slotNumber;
            findings.positions.append(position);
        }
    }
    // Messages are made only until there is one beyond those shown, which tells the result
    // that there are more: a crowded slot costs no more than the comparison of its pairs.
    if (findings.messages.size() > kShownMessages)
        return;
    const QList<CloseAnchorPair> pairs = getCloseAnchors(ends.sourceA, ends.sourceB)
                                         + getCloseAnchors(ends.sourceA, ends.destinationB)
                                         + getCloseAnchors(ends.destinationA, ends.sourceB)
                                         + getCloseAnchors(ends.destinationA, ends.destinationB);
    for (const CloseAnchorPair &pair : pairs) {
        if (findings.messages.size() > kShownMessages)
            break;
        findings.messages.append(message(pair));
    }
}

QList<AutoScheduleReport::ReportBlock> DuplicateSlotNumbersChecker::getResult() const
{
    QList<AutoScheduleReport::ReportBlock> blocks;
    const int count = m_schedule.getItems().size();
    for (auto entry = m_results.constBegin(); entry != m_results.constEnd(); ++entry) {
        QVector<int> positions = entry->positions;
        std::sort(positions.begin(), positions.end());
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());

        AutoScheduleReport::ReportBlock block;
        for (const int position : qAsConst(positions)) {
            if (position < count)
                block.items.append(AutoScheduleReport::ReportBlock::Item::createItem(m_schedule, position));
        }
        QStringList messages = entry->messages;
        if (messages.size() > kShownMessages) {
            messages = messages.mid(0, kShownMessages);
            messages.append(QStringLiteral("And more"));
        }
        block.errors.append(messages.join(QStringLiteral("<br>")));
        blocks.append(block);
    }
    return blocks;
}
