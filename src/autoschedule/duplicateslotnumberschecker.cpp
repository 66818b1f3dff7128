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

// Whether a distance of (dx, dy) mm, truncated to whole mm, is less than reach. Without a
// square root, as the pair loop asks it of every end of every pair that shares a slot: for
// a whole reach, the truncated distance is below it exactly when the squared distance is
// below its square.
inline bool withinReach(qint64 dx, qint64 dy, qint64 reach)
{
    dx = qAbs(dx);
    dy = qAbs(dy);
    if (reach <= 0 || dx >= reach || dy >= reach)
        return false;
    // Below 2^33 each, so the squares and their sum fit in 128 bits with room to spare.
    using UInt128 = unsigned __int128;
    return UInt128(dx) * UInt128(dx) + UInt128(dy) * UInt128(dy) < UInt128(reach) * UInt128(reach);
}

inline bool areClose(const DuplicateSlotNumbersChecker::AnchorInfo *a, const DuplicateSlotNumbersChecker::AnchorInfo *b)
{
    return withinReach(qint64(a->position.x()) - qint64(b->position.x()),
                       qint64(a->position.y()) - qint64(b->position.y()), qint64(a->radius) + qint64(b->radius));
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
    // texts are equal text ids, so the comparison is of integers only) and the ends'
    // positions and radii side by side, so that comparing two connectors reads two small
    // records rather than four anchors spread over the hash.
    struct Slot
    {
        int text = 0;
        int number = 0;
        bool unsectioned = false;
        bool known = false; // both ends' anchors are known
    };
    struct End
    {
        qint64 x = 0;
        qint64 y = 0;
        qint64 radius = 0;
    };
    struct ConnectorEnds
    {
        const AnchorInfo *source = nullptr;
        const AnchorInfo *destination = nullptr;
        End ends[2];
        // The box around both ends, and the larger radius.
        qint64 left = 0;
        qint64 right = 0;
        qint64 bottom = 0;
        qint64 top = 0;
        qint64 radius = 0;
    };

    const QList<TDOAScheduleItem *> &items = m_schedule.getItems();
    const int count = items.size();
    QVector<Slot> slotKeys(count);
    QVector<ConnectorEnds> ends(count);
    m_listedUnder.assign(size_t(count), kNotListed);

    // Two connectors share a slot only when their slot texts or their slot numbers are
    // equal, so each connector is compared only with the later connectors of its number
    // and, where a text stands for more than one number (a section that is no letter),
    // of its text: the positions of each text and each number in schedule order, and each
    // connector's place among them.
    QHash<QString, int> slotTexts;
    QHash<int, int> slotNumbers;
    QVector<QVector<int>> byText;
    QVector<QVector<int>> byNumber;
    QVector<int> textNumber;      // per text: the number of its first connector
    QVector<bool> textMixed;      // per text: whether its connectors differ in number
    QVector<int> numberIds(count);
    QVector<int> textRanks(count);
    QVector<int> numberRanks(count);
    for (int i = 0; i < count; ++i) {
        const TDOAScheduleItem *item = items.at(i);
        Slot &slot = slotKeys[i];
        slot.number = item->getSlotNumber();
        slot.unsectioned = item->getSlotSection().isNull();
        const QString slotText = item->getSlot();
        auto text = slotTexts.constFind(slotText);
        if (text == slotTexts.constEnd()) {
            text = slotTexts.insert(slotText, slotTexts.size());
            byText.append(QVector<int>());
            textNumber.append(slot.number);
            textMixed.append(false);
        }
        slot.text = text.value();
        textMixed[slot.text] = textMixed.at(slot.text) || textNumber.at(slot.text) != slot.number;
        auto number = slotNumbers.constFind(slot.number);
        if (number == slotNumbers.constEnd()) {
            number = slotNumbers.insert(slot.number, slotNumbers.size());
            byNumber.append(QVector<int>());
        }
        numberIds[i] = number.value();
        textRanks[i] = byText.at(slot.text).size();
        byText[slot.text].append(i);
        numberRanks[i] = byNumber.at(numberIds.at(i)).size();
        byNumber[numberIds.at(i)].append(i);

        ConnectorEnds &connector = ends[i];
        connector.source = findAnchorInfo(item->getString(QStringLiteral("src_uid")));
        connector.destination = findAnchorInfo(item->getString(QStringLiteral("dst_uid")));
        slot.known = connector.source && connector.destination;
        if (slot.known) {
            connector.ends[0] = {connector.source->position.x(), connector.source->position.y(),
                                 connector.source->radius};
            connector.ends[1] = {connector.destination->position.x(), connector.destination->position.y(),
                                 connector.destination->radius};
            connector.left = std::min(connector.ends[0].x, connector.ends[1].x);
            connector.right = std::max(connector.ends[0].x, connector.ends[1].x);
            connector.bottom = std::min(connector.ends[0].y, connector.ends[1].y);
            connector.top = std::max(connector.ends[0].y, connector.ends[1].y);
            connector.radius = std::max(connector.ends[0].radius, connector.ends[1].radius);
        }
    }

    // Whether an end of one connector is close to an end of the other: the distance,
    // truncated to whole mm, less than the sum of the radii (see areClose).
    const auto anyClose = [](const ConnectorEnds &a, const ConnectorEnds &b) {
        // Boxes further apart than the larger reach hold no close ends.
        const qint64 reachLimit = a.radius + b.radius;
        if (b.left - a.right >= reachLimit || a.left - b.right >= reachLimit || b.bottom - a.top >= reachLimit
            || a.bottom - b.top >= reachLimit)
            return false;
        for (const End &p : a.ends) {
            for (const End &q : b.ends) {
                if (withinReach(p.x - q.x, p.y - q.y, p.radius + q.radius))
                    return true;
            }
        }
        return false;
    };

    constexpr int kNone = std::numeric_limits<int>::max();
    for (int i = 0; i < count; ++i) {
        const Slot a = slotKeys.at(i);
        // A connector with an unknown end pairs with nothing.
        if (a.known) {
            const ConnectorEnds &endsA = ends.at(i);
            // The block of connector i's slot number, looked up once it is needed.
            const auto found = m_results.find(a.number);
            SlotFindings *findings = found == m_results.end() ? nullptr : &found.value();
            // A pair adds to its block only a connector not yet listed there or a message
            // while there is room for one. Once connector i is listed and the messages are
            // full, a pair whose other connector is listed too can add nothing, and its
            // geometry need not be looked at.
            const auto settled = [&] {
                return findings && findings->messages.size() > kShownMessages
                       && m_listedUnder[size_t(i)] == a.number;
            };
            bool iSettled = settled();
            const auto compare = [&](int j) {
                const Slot &b = slotKeys.at(j);
                const bool related = a.text == b.text || (a.number == b.number && (a.unsectioned || b.unsectioned));
                if (!related || !b.known || (iSettled && m_listedUnder[size_t(j)] == a.number))
                    return;
                const ConnectorEnds &endsB = ends.at(j);
                if (anyClose(endsA, endsB)) {
                    if (!findings)
                        findings = &m_results[a.number];
                    addResult(*findings, a.number, i, j,
                              {endsA.source, endsA.destination, endsB.source, endsB.destination});
                    iSettled = settled();
                }
            };

            const QVector<int> &sameNumber = byNumber.at(numberIds.at(i));
            if (!textMixed.at(a.text)) {
                // A text of one number holds only connectors of that number: the number's
                // list meets them all.
                for (int k = numberRanks.at(i) + 1; k < sameNumber.size(); ++k)
                    compare(sameNumber.at(k));
            } else {
                // The later connectors of either list, in schedule order, each once.
                const QVector<int> &sameText = byText.at(a.text);
                int nextText = textRanks.at(i) + 1;
                int nextNumber = numberRanks.at(i) + 1;
                while (nextText < sameText.size() || nextNumber < sameNumber.size()) {
                    const int byTextJ = nextText < sameText.size() ? sameText.at(nextText) : kNone;
                    const int byNumberJ = nextNumber < sameNumber.size() ? sameNumber.at(nextNumber) : kNone;
                    const int j = std::min(byTextJ, byNumberJ);
                    if (byTextJ == j)
                        ++nextText;
                    if (byNumberJ == j)
                        ++nextNumber;
                    compare(j);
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
