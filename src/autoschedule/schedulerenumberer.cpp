/*
 * Turns a schedule's connectors into graph colours and writes those colours back as slots.
 * create() copies anchors and items into plain records. calculate() then widens the anchor
 * circles, collects the overlapping pairs in m_adjacent, orders the connectors by degree and
 * colours them, and assignSlots() writes the result into the items. The steps share m_anchors,
 * m_connectors and m_adjacent, each relying on what the one before it left there, so their order
 * matters. Colouring works on bit rows indexed by position in m_connectors; isAdjacent() and the
 * list functions at the end express the same rules on the records themselves.
 */
#include "autoschedule/schedulerenumberer.h"

#include "common/utils.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// A set of connector positions as a bit row; positions ascend in list order, so walking the
// bits upwards walks the connectors in list order.
class Bits
{
public:
    // Rounds up to whole words: 64 positions take one word, 65 take two. The default size of 0 has
    // no words at all, so such a set may be queried as a whole but not given a position.
    explicit Bits(int size = 0) : m_words((size + 63) / 64, 0) {}

    // The one is widened before the shift, since shifting a plain int by 32 or more is undefined.
    void set(int i) { m_words[i / 64] |= quint64(1) << (i % 64); }
    void reset(int i) { m_words[i / 64] &= ~(quint64(1) << (i % 64)); }
    bool test(int i) const { return m_words[i / 64] >> (i % 64) & 1; }
    bool any() const
    {
        return std::any_of(m_words.begin(), m_words.end(), [](quint64 w) { return w != 0; });
    }
    // The lowest position, -1 when empty.
    int lowest() const
    {
        for (size_t w = 0; w < m_words.size(); ++w) {
            if (m_words[w])
                return int(w * 64 + countTrailingZeros(m_words[w]));
        }
        return -1;
    }
    // A raw row carries no length: it must have at least as many words as this set, which holds
    // when both were sized for the same connector list.
    void unite(const quint64 *row)
    {
        for (size_t w = 0; w < m_words.size(); ++w)
            m_words[w] |= row[w];
    }
    void subtract(const quint64 *row)
    {
        for (size_t w = 0; w < m_words.size(); ++w)
            m_words[w] &= ~row[w];
    }
    void subtract(const Bits &other) { subtract(other.m_words.data()); }
    // Members of this set outside row.
    int countOutside(const quint64 *row) const
    {
        int count = 0;
        for (size_t w = 0; w < m_words.size(); ++w)
            count += popCount(m_words[w] & ~row[w]);
        return count;
    }
    int countInside(const quint64 *row) const
    {
        int count = 0;
        for (size_t w = 0; w < m_words.size(); ++w)
            count += popCount(m_words[w] & row[w]);
        return count;
    }
    template<typename Visit>
    void forEach(Visit visit) const
    {
        for (size_t w = 0; w < m_words.size(); ++w) {
            // bits & (bits - 1) clears the lowest set bit, so 1100 becomes 1000 and then 0. The
            // loop works on a copy of the word and takes one turn per member.
            for (quint64 bits = m_words[w]; bits; bits &= bits - 1)
                visit(int(w * 64 + countTrailingZeros(bits)));
        }
    }
    const quint64 *data() const { return m_words.data(); }

private:
    // The builtin is undefined for 0, so callers test the word first.
    static int countTrailingZeros(quint64 w) { return __builtin_ctzll(w); }
    static int popCount(quint64 w) { return __builtin_popcountll(w); }

    std::vector<quint64> m_words;
};

// The adjacency of a connector list as bit rows: row c holds c and every connector adjacent
// to it, as isAdjacent() decides through the adjacent-anchor set. Built per anchor at a
// connector end: the connectors that touch an anchor adjacent to it.
class ConnectorGraph
{
public:
    // Stops building once isStopped says so; the rows are then incomplete.
    ConnectorGraph(const QList<ScheduleRenumberer::Connector> &connectors,
                   const QSet<ScheduleRenumberer::AdjacentAnchors> &adjacent,
                   const std::function<bool()> &isStopped)
        : m_size(connectors.size())
        , m_words((m_size + 63) / 64)
        , m_rows(size_t(m_size) * m_words, 0)
    {
        QHash<QString, int> endIndex;
        QStringList ends;
        std::vector<int> sourceEnd(m_size), destinationEnd(m_size);
        // Gives each distinct end uid a small index, in order of first appearance, so that the
        // pair lookups below run once per pair of anchors and not once per pair of connectors.
        auto indexOf = [&](const QString &uid) {
            auto it = endIndex.constFind(uid);
            if (it != endIndex.constEnd())
                return it.value();
            endIndex.insert(uid, ends.size());
            ends.append(uid);
            return int(ends.size() - 1);
        };
        for (int c = 0; c < m_size; ++c) {
            sourceEnd[c] = indexOf(connectors.at(c).source.uid);
            destinationEnd[c] = indexOf(connectors.at(c).destination.uid);
        }

        const int endCount = ends.size();
        std::vector<Bits> touching(endCount, Bits(m_size));
        for (int c = 0; c < m_size; ++c) {
            touching[sourceEnd[c]].set(c);
            touching[destinationEnd[c]].set(c);
        }
        // reach[e]: connectors with an end adjacent to anchor e.
        std::vector<Bits> reach(endCount, Bits(m_size));
        for (int e = 0; e < endCount; ++e) {
            // Leaving here keeps the rows all zero, without even a connector's own bit, so whoever
            // builds a graph has to ask the stop check before using it.
            if (isStopped())
                return;
            // An end is never paired with itself, as in isAdjacent(): a shared anchor alone does
            // not make two connectors adjacent, some pair of different ends must be.
            for (int f = e + 1; f < endCount; ++f) {
                if (adjacent.contains(ScheduleRenumberer::AdjacentAnchors(ends.at(e), ends.at(f)))) {
                    reach[e].unite(touching[f].data());
                    reach[f].unite(touching[e].data());
                }
            }
        }
        for (int c = 0; c < m_size; ++c) {
            quint64 *row = rowData(c);
            const Bits &fromSource = reach[sourceEnd[c]];
            const Bits &fromDestination = reach[destinationEnd[c]];
            for (int w = 0; w < m_words; ++w)
                row[w] = fromSource.data()[w] | fromDestination.data()[w];
            // The own bit is what makes subtracting a row also remove the connector itself. The
            // greedy loop in colourCandidates() would never end without it, and calculateDegrees()
            // takes it off again with its - 1.
            row[c / 64] |= quint64(1) << (c % 64);
        }
    }

    const quint64 *row(int c) const { return m_rows.data() + size_t(c) * m_words; }

private:
    quint64 *rowData(int c) { return m_rows.data() + size_t(c) * m_words; }

    // Declaration order matters: the constructor computes m_words from m_size, and the size of
    // m_rows from both.
    int m_size;
    int m_words;
    std::vector<quint64> m_rows;
};

int clampToInt(double value)
{
    if (std::isnan(value))
        return 0;
    // Halves go up, towards positive: 2.5 gives 3 and -2.5 gives -2. The range is checked before
    // the cast, because converting a double that does not fit an int is undefined.
    const double rounded = std::floor(value + 0.5);
    if (rounded <= std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    if (rounded >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return int(rounded);
}

// A stored integer: true with the value when the key is absent (then fallback) or holds a
// number; false for text or anything else that is not one.
bool readInt(const IProperties *item, const QString &key, int fallback, int &value)
{
    const auto it = item->constFind(key);
    if (it == item->constEnd()) {
        value = fallback;
        return true;
    }
    bool ok = false;
    value = it.value().toInt(&ok);
    return ok;
}

} // namespace

// Sorting the two uids makes (a, b) and (b, a) the same value, so equality, the hash and every
// lookup in m_adjacent work whichever way round a caller names the anchors.
ScheduleRenumberer::AdjacentAnchors::AdjacentAnchors(const QString &a, const QString &b)
    : first(a < b ? a : b)
    , second(a < b ? b : a)
{
}

uint qHash(const ScheduleRenumberer::AdjacentAnchors &pair, uint seed)
{
    return qHashStringPair(pair.first, pair.second, seed);
}

std::unique_ptr<ScheduleRenumberer> ScheduleRenumberer::create(TDOASchedule *schedule, Document *document)
{
    if (!document)
        document = DocumentsManager::Instance()->getCurrentDocument();
    if (!document)
        return nullptr;
    // Needs the document settled first. The schedule may still be null after this; the renumberer
    // then has anchors but no connectors, and keeps the default slot halves.
    if (!schedule)
        schedule = document->getTDOAModel()->getSelectedSchedule();

    QHash<QString, Anchor> anchors;
    // Inside this class the plain name Anchor means the nested record, so the document's own class
    // needs the leading colons.
    for (const ::Anchor *anchor : document->getNodesModel()->getAnchors()) {
        const QString uid = anchor->getUID();
        // Keeping the empty uid out of the table also means that an item with an empty end matches
        // no anchor and is passed over below.
        if (anchor->isDeleted() || uid.isEmpty())
            continue;
        anchors.insert(uid, makeAnchor(uid, anchor->getDouble(QStringLiteral("loc_x")),
                                       anchor->getDouble(QStringLiteral("loc_y"))));
    }

    QList<Connector> connectors;
    if (schedule) {
        const QString srcKey = QStringLiteral("src_uid");
        const QString dstKey = QStringLiteral("dst_uid");
        for (TDOAScheduleItem *item : schedule->getItems()) {
            const auto source = anchors.constFind(item->getString(srcKey));
            const auto destination = anchors.constFind(item->getString(dstKey));
            if (source == anchors.constEnd() || destination == anchors.constEnd())
                continue;
            // An item whose slot or dimension is not a number is not ours to judge: it is
            // left as it is and constrains nothing.
            int dimension = 0;
            // Read only to test that it is a number; the old slot has no influence on the new one.
            int slot = 0;
            if (!readInt(item, QStringLiteral("dimension"), 0, dimension)
                || !readInt(item, QStringLiteral("slot_no"), 0, slot))
                continue;
            Connector connector;
            connector.dimension = dimension;
            // These are copies taken before any radius or degree is known. Later steps update the
            // records in m_anchors, not these, so look there by uid for either value.
            connector.source = source.value();
            connector.destination = destination.value();
            connector.item = item;
            connectors.append(connector);
        }
    }
    auto renumberer = std::make_unique<ScheduleRenumberer>(anchors, connectors);
    if (schedule)
        renumberer->setTdoaVersion(schedule->getTDOAVersion());
    return renumberer;
}

ScheduleRenumberer::Anchor ScheduleRenumberer::makeAnchor(const QString &uid, double xMm, double yMm)
{
    Anchor anchor;
    anchor.uid = uid;
    anchor.x = clampToInt(xMm);
    anchor.y = clampToInt(yMm);
    return anchor;
}

ScheduleRenumberer::ScheduleRenumberer(const QHash<QString, Anchor> &anchors, const QList<Connector> &connectors)
    : m_anchors(anchors)
{
    // Connectors are told apart by item pointer alone. Those without an item therefore count as
    // one and the same, and only the first of them is kept.
    QSet<const TDOAScheduleItem *> items;
    for (const Connector &connector : connectors) {
        if (items.contains(connector.item))
            continue;
        items.insert(connector.item);
        m_connectors.append(connector);
    }
}

void ScheduleRenumberer::run(int radius)
{
    if (calculate(radius))
        assignSlots();
}

bool ScheduleRenumberer::calculate(int radius)
{
    // The order is fixed: adjacency compares radii, sorting needs the degrees, and colouring needs
    // both the sorted list and m_adjacent.
    calculateRadii(radius);
    calculateDegrees();
    if (isStopped())
        return false;
    sortConnectors();
    doRenumbering();
    // Asks once more, so a stop that arrives after the last colour also reports false.
    return !isStopped();
}

void ScheduleRenumberer::calculateRadii(int radius)
{
    // Metres to millimetres, multiplied in 64 bits because a large radius would overflow an int.
    const double start = double(qint64(radius) * 1000);
    for (Anchor &anchor : m_anchors)
        anchor.radius = start;
    for (const Connector &connector : qAsConst(m_connectors)) {
        const double length = distance(connector.source, connector.destination);
        for (const QString &uid : {connector.source.uid, connector.destination.uid}) {
            auto it = m_anchors.find(uid);
            // With a start of 5000, a connector 8000 long raises both its ends to 8000, while a
            // shorter one changes nothing. The circles of its two ends thus overlap whenever its
            // length is above zero.
            if (it != m_anchors.end())
                it->radius = std::max(it->radius, length);
        }
    }
}

void ScheduleRenumberer::calculateDegrees()
{
    m_adjacent.clear();
    // The pointers lead into m_anchors and hold only as long as nothing is inserted or removed
    // there.
    std::vector<Anchor *> anchors;
    anchors.reserve(m_anchors.size());
    for (Anchor &anchor : m_anchors) {
        anchor.degree = 0;
        anchors.push_back(&anchor);
    }
    const auto stopped = [this] { return isStopped(); };
    for (size_t i = 0; i < anchors.size(); ++i) {
        if (stopped())
            return;
        Anchor *a = anchors[i];
        for (size_t j = i + 1; j < anchors.size(); ++j) {
            Anchor *b = anchors[j];
            // Strictly less: two circles of 5000 are adjacent at a distance of 9999 but not at
            // 10000, where they merely touch.
            if (distance(*a, *b) < a->radius + b->radius) {
                m_adjacent.insert(AdjacentAnchors(a->uid, b->uid));
                ++a->degree;
                ++b->degree;
            }
        }
    }

    const int count = m_connectors.size();
    const ConnectorGraph graph(m_connectors, m_adjacent, stopped);
    if (stopped())
        return;
    Bits dimensional(count);
    for (int c = 0; c < count; ++c) {
        if (m_connectors.at(c).dimension != 0)
            dimensional.set(c);
    }
    for (int c = 0; c < count; ++c) {
        Connector &connector = m_connectors[c];
        // Counts only neighbours whose dimension is not 0 either, less the connector's own bit.
        // Dimension 0 takes the degree of its source anchor instead, read from m_anchors because
        // the connector's copy was never updated.
        if (connector.dimension != 0)
            connector.degree = dimensional.countInside(graph.row(c)) - 1;
        else
            connector.degree = m_anchors.value(connector.source.uid).degree;
    }
}

// List position becomes bit position in doRenumbering(), so the connectors with the highest degree
// are tried first and win ties.
void ScheduleRenumberer::sortConnectors()
{
    // Stable, so that one schedule and radius always give the same slots.
    std::stable_sort(m_connectors.begin(), m_connectors.end(),
                     [](const Connector &a, const Connector &b) { return a.degree > b.degree; });
}

namespace {

// coloringAlgorithm() over bit rows: the largest of the greedy maximal independent sets
// started from each candidate, the earliest start winning a tie. A start whose candidates
// outside its row cannot beat the best set is skipped, which changes nothing in the result.
// Ends early once isStopped says so, with the best set found by then.
std::vector<int> colourCandidates(const Bits &candidates, const ConnectorGraph &graph,
                                  const std::function<bool()> &isStopped)
{
    std::vector<int> best;
    std::vector<int> set;
    bool stopped = false;
    // Say 0 is adjacent to 1 and 1 to 2. Start 0 leaves 2 open and gives {0, 2}; start 1 has
    // nobody outside its row, and start 2 can reach two at best, so both are skipped.
    candidates.forEach([&](int start) {
        // forEach() cannot be left early, so the flag turns the remaining visits into immediate
        // returns and the check is not asked again.
        if (stopped || (stopped = isStopped()))
            return;
        const quint64 *startRow = graph.row(start);
        // The start plus every candidate outside its row is the most this start can reach. Equal
        // is not enough, since only a larger set replaces the best.
        if (!best.empty() && 1 + candidates.countOutside(startRow) <= int(best.size()))
            return;
        set.assign(1, start);
        Bits open = candidates;
        open.subtract(startRow);
        for (int next = open.lowest(); next >= 0; next = open.lowest()) {
            set.push_back(next);
            open.subtract(graph.row(next));
        }
        if (set.size() > best.size())
            best = set;
    });
    return best;
}

} // namespace

void ScheduleRenumberer::doRenumbering()
{
    const int total = m_connectors.size();
    const auto stopped = [this] { return isStopped(); };
    // Rows go by list position and sortConnectors() has moved the connectors, so the graph from
    // calculateDegrees() would not fit any more.
    const ConnectorGraph graph(m_connectors, m_adjacent, stopped);
    if (stopped())
        return;
    Bits remaining[3] = {Bits(total), Bits(total), Bits(total)};
    for (int c = 0; c < total; ++c) {
        const int dimension = m_connectors.at(c).dimension;
        // Any other dimension enters no set, so that connector is never coloured and is missing
        // from the list stored at the end.
        if (dimension >= 0 && dimension <= 2)
            remaining[dimension].set(c);
    }

    QList<Connector> result;
    // The 2D connectors that got the previous, even colour. They occupy the following odd one as
    // well, so their neighbours are kept out of it.
    std::vector<int> blocked;
    // Colours one set, takes it out of remaining, and returns it with the union of its rows, which
    // the later dimensions must avoid in this colour.
    auto take = [&](const Bits &candidates, int dimension, int colour) {
        const std::vector<int> set = colourCandidates(candidates, graph, stopped);
        Bits neighbours(total);
        for (int c : set) {
            Connector connector = m_connectors.at(c);
            connector.colour = colour;
            result.append(connector);
            remaining[dimension].reset(c);
            neighbours.unite(graph.row(c));
        }
        return std::make_pair(set, neighbours);
    };

    for (int colour = 0;; ++colour) {
        // Blocked connectors force one more round after the last 2D set. The loop ends because
        // blocked is empty at every even colour, so some remaining connector can be taken then.
        if (!remaining[0].any() && !remaining[1].any() && !remaining[2].any() && blocked.empty())
            break;
        // The connectors coloured so far stay as they are: the caller throws them away.
        if (stopped())
            return;
        // Copies, since a candidate ruled out here is only out for this colour and stays in
        // remaining for the next.
        Bits candidates[3] = {remaining[0], remaining[1], remaining[2]};
        for (int b : blocked) {
            for (Bits &list : candidates)
                list.subtract(graph.row(b));
        }
        // Dimension 0 chooses first, then 1, then 2, each losing the neighbours of those already
        // taken in this colour.
        if (candidates[0].any()) {
            const auto taken = take(candidates[0], 0, colour);
            candidates[1].subtract(taken.second);
            candidates[2].subtract(taken.second);
        }
        emit Updated(total, result.size());
        if (candidates[1].any()) {
            const auto taken = take(candidates[1], 1, colour);
            candidates[2].subtract(taken.second);
        }
        emit Updated(total, result.size());
        blocked.clear();
        if (m_wholeSlots) {
            // Every colour is a slot of its own: nothing to block.
            if (candidates[2].any())
                take(candidates[2], 2, colour);
        } else if (candidates[2].any() && colour % 2 == 0) {
            // A 2D connector given colour 4 also holds colour 5, both halves of slot 2; keeping it
            // in blocked bars its neighbours from 5.
            blocked = take(candidates[2], 2, colour).first;
        }
        emit Updated(total, result.size());
    }
    // Now ordered by colour, then dimension. After a stop this line is not reached and the list
    // keeps its uncoloured records.
    m_connectors = result;
}

void ScheduleRenumberer::assignSlots()
{
    // Run this only after calculate() returned true: records not yet coloured still hold colour 0
    // and would be written as slot 0.
    for (const Connector &connector : qAsConst(m_connectors)) {
        if (!connector.item)
            continue;
        if (m_wholeSlots) {
            connector.item->setSlotNumber(connector.colour);
            connector.item->setSlotSection(QChar());
            continue;
        }
        // Colour 5 becomes slot 2 section B, colour 4 slot 2 section A, and a 2D connector of
        // colour 4 slot 2 with its section cleared.
        connector.item->setSlotNumber(connector.colour / 2);
        if (connector.dimension == 2)
            connector.item->setSlotSection(QChar());
        else
            connector.item->setSlotSection(connector.colour % 2 ? QLatin1Char('B') : QLatin1Char('A'));
    }
}

void ScheduleRenumberer::retainItems(const QList<TDOAScheduleItem *> &items)
{
    // Compares pointers without following them, so it can sort out items that no longer exist,
    // provided it runs before assignSlots(). Colours and order are kept.
    const QSet<TDOAScheduleItem *> kept(items.begin(), items.end());
    QList<Connector> connectors;
    for (const Connector &connector : qAsConst(m_connectors)) {
        if (kept.contains(connector.item))
            connectors.append(connector);
    }
    m_connectors = connectors;
}

double ScheduleRenumberer::distance(const Anchor &a, const Anchor &b)
{
    // Converted before subtracting, as the difference of two far apart ints can overflow.
    const double dx = double(a.x) - double(b.x);
    const double dy = double(a.y) - double(b.y);
    return std::sqrt(dx * dx + dy * dy);
}

bool ScheduleRenumberer::isAdjacent(const Connector &a, const Connector &b) const
{
    // A connector is adjacent to itself, matching the own bit in the graph rows. The rest depends
    // on m_adjacent, so calculateDegrees() must have run.
    if (a == b)
        return true;
    for (const QString &x : {a.source.uid, a.destination.uid}) {
        for (const QString &y : {b.source.uid, b.destination.uid}) {
            if (x != y && m_adjacent.contains(AdjacentAnchors(x, y)))
                return true;
        }
    }
    return false;
}

QList<ScheduleRenumberer::Connector> ScheduleRenumberer::removeAdjacent(const QList<Connector> &list,
                                                                       const QList<Connector> &others) const
{
    // A connector that is in both lists drops out, being adjacent to itself; with others empty the
    // whole list comes back.
    QList<Connector> result;
    for (const Connector &connector : list) {
        const bool adjacent = std::any_of(others.begin(), others.end(),
                                          [&](const Connector &other) { return isAdjacent(connector, other); });
        if (!adjacent)
            result.append(connector);
    }
    return result;
}

QList<ScheduleRenumberer::Connector> ScheduleRenumberer::coloringAlgorithm(const QList<Connector> &candidates,
                                                                          int colour) const
{
    QList<Connector> best;
    for (const Connector &start : candidates) {
        const QList<Connector> set = findMaximallyIndependentSet(start, candidates);
        // Only a strictly larger set replaces the best, which is how the earliest start wins a
        // tie. No candidates give an empty result.
        if (best.isEmpty() || set.size() > best.size())
            best = set;
    }
    for (Connector &connector : best)
        connector.colour = colour;
    return best;
}

QList<ScheduleRenumberer::Connector> ScheduleRenumberer::findMaximallyIndependentSet(Connector start,
                                                                                    QList<Connector> list) const
{
    QList<Connector> result{start};
    while (!list.isEmpty()) {
        const Connector next = list.takeFirst();
        // The list is not thinned by start beforehand, so each connector is tested against it
        // here, start itself included. Conflicts with later picks are already filtered out through
        // rest.
        if (isAdjacent(next, start))
            continue;
        result.append(next);
        QList<Connector> rest;
        for (const Connector &connector : qAsConst(list)) {
            if (!isAdjacent(connector, next))
                rest.append(connector);
        }
        list = rest;
    }
    return result;
}
