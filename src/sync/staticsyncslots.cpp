/*
 * Works out which sync slot each distributor anchor gets, letting two share a slot only where
 * distance and neighbour links allow it. The constructor copies ids, roles, slots and positions
 * out of the anchors; the neighbour methods then fill the link matrix, which has to be finished
 * before the thread starts, as the run reads it without a lock. The run either fits the selected
 * nodes into the existing slots or numbers all distributors. Both leave their answer in m_result,
 * where the index of a line is the slot number, and setSlotNumbers writes it back to the anchors
 * afterwards.
 */
#include "sync/staticsyncslots.h"

#include "common/log.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/nodeparameters.h"
#include "sync/neighborentry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {
const QString KeyRole = QStringLiteral("role");
const QString KeySlot = QStringLiteral("slot");
const QString KeyAnchors = QStringLiteral("anchors");
const QString KeyNeighbors = QStringLiteral("neighbors");
const QString KeyNodeId = QStringLiteral("node_id");
const QString KeyLqi = QStringLiteral("lqi");
const QString KeyAddr = QStringLiteral("addr");

// Four upper-case hex digits for the log: 26 becomes 001A.
QString hex4(quint16 id)
{
    return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0')).toUpper();
}

// 0 stands for no usable id, from a null anchor or one without a node. initAnchorMatrix and the
// statistic skip it, and makeResultWithoutAnchors drops it from a selection.
quint16 nodeIdOf(const Anchor *anchor)
{
    const DataNode *node = anchor ? anchor->getChildNode() : nullptr;
    return node ? quint16(node->getNodeID()) : 0;
}

// A node id from the neighbour data: a whole number in 1..65535, else 0.
quint16 idOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // The range is tested before the cast, because converting a double that does not fit into
    // quint16 is undefined. 70000 and 12.5 both give 0.
    if (!(number >= 1 && number <= 0xffff) || std::floor(number) != number)
        return 0;
    return quint16(number);
}
}

StaticSyncSlots::StaticSyncSlots(QObject *parent, const QList<Anchor *> &anchors, const QList<Anchor *> &selected)
    : QThread(parent)
    , m_anchors(anchors)
    , m_selected(selected)
    , m_running(this, [this] { stop(); }, RunningJobs::UntilProjectCloses)
{
    // Reads the anchors in the constructor, so the run can work on the copies in m_items.
    initAnchorMatrix();
    // The run reads the selection's node ids, never the anchors or their nodes.
    for (const Anchor *anchor : selected)
        m_selectedIds.append(nodeIdOf(anchor));
}

StaticSyncSlots::~StaticSyncSlots()
{
    // The stop has to precede the wait, or the wait would last until the search ended by itself. A
    // QThread must not be destroyed while it is still running.
    stop();
    wait();
}

// The role from the anchor's sync config: 2 is a master, 1 a distributor, 0 a client. A null
// anchor or a config without a role counts as a client.
int StaticSyncSlots::GetRole(const Anchor *anchor)
{
    if (!anchor) {
        Log::log(LogWarning, QStringLiteral("StaticSyncSlots::getRole: anchor is null"), QStringLiteral("GetRole"),
                 __LINE__);
        return 0;
    }
    return anchor->getSyncConfig().value(KeyRole, 0).toInt();
}

// A config without a slot gives kNoSlot rather than 0, since 0 is the line the masters take.
int StaticSyncSlots::getSlotNumber(const Anchor *anchor)
{
    if (!anchor) {
        Log::log(LogWarning, QStringLiteral("StaticSyncSlots::getSlotNumber: anchor is null"),
                 QStringLiteral("getSlotNumber"), __LINE__);
        return kNoSlot;
    }
    return anchor->getSyncConfig().value(KeySlot, kNoSlot).toInt();
}

void StaticSyncSlots::setSlotNumber(Anchor *anchor, int slot)
{
    if (!anchor)
        return;
    // The whole config is read, changed in one key and set again, so its other keys survive.
    QHash<QString, QVariant> config = anchor->getSyncConfig();
    config.insert(KeySlot, slot);
    anchor->setSyncConfig(config);
}

// The slot as it was when the items were built. setSlotNumbers changes the anchors' configs but
// not this copy.
int StaticSyncSlots::getSlotNumber(quint16 id) const
{
    const auto it = m_items.constFind(id);
    return it == m_items.constEnd() ? kNoSlot : it->slot;
}

int StaticSyncSlots::getRole(quint16 id) const
{
    const auto it = m_items.constFind(id);
    return it == m_items.constEnd() ? 0 : it->role;
}

void StaticSyncSlots::initAnchorMatrix()
{
    m_items.clear();
    m_masters.clear();
    m_distributors.clear();
    m_anchorMatrix.clear();
    for (Anchor *anchor : qAsConst(m_anchors)) {
        const quint16 id = nodeIdOf(anchor);
        // Without a node id the anchor cannot be matched to neighbour data, so it gets no item and
        // never appears in a result.
        if (id == 0)
            continue;
        Item item;
        item.anchor = anchor;
        item.role = GetRole(anchor);
        item.slot = getSlotNumber(anchor);
        item.x = anchor->value(QStringLiteral("loc_x")).toDouble();
        item.y = anchor->value(QStringLiteral("loc_y")).toDouble();
        item.mac = anchor->getChildNode()->getMac();
        item.name = anchor->getName();
        m_items.insert(id, item);
        // Clients join neither list and get no slot, but they stay in m_items so that their links
        // are recorded: a client linked to two distributors keeps these apart under NeighborsAll.
        if (item.role == 1)
            m_distributors.append(id);
        else if (item.role == 2)
            m_masters.append(id);
    }
}

StaticSyncSlots::Statistic StaticSyncSlots::CalcNeighborStatistic(const QList<Anchor *> &anchors,
                                                                  const QJsonDocument &neighbors)
{
    // An element without a node id goes in as 0, which is harmless because anchors with id 0 are
    // never looked up.
    QSet<quint16> received;
    for (const QJsonValue &element : neighbors.object().value(KeyAnchors).toArray())
        received.insert(quint16(element.toObject().value(KeyNodeId).toInt()));
    Statistic statistic;
    for (const Anchor *anchor : anchors) {
        // Counted before the id check, so an anchor without a node raises the overall total but no
        // role's total.
        ++statistic.all.total;
        const quint16 id = nodeIdOf(anchor);
        if (id == 0)
            continue;
        const bool has = received.contains(id);
        if (has)
            ++statistic.all.received;
        Statistic::Item *item = nullptr;
        switch (GetRole(anchor)) {
        case 2: item = &statistic.masters; break;
        case 1: item = &statistic.distributors; break;
        case 0: item = &statistic.clients; break;
        default: break;
        }
        // An anchor with any other role is counted in the overall figures only.
        if (!item)
            continue;
        ++item->total;
        if (has)
            ++item->received;
    }
    return statistic;
}

void StaticSyncSlots::addNeighbors(const QJsonDocument &document)
{
    if (document.isEmpty() || document.isNull())
        return;
    for (const QJsonValue &element : document.object().value(KeyAnchors).toArray())
        addNeighbors(element.toObject());
}

void StaticSyncSlots::addNeighbors(const QJsonObject &anchor)
{
    addNeighbors(idOf(anchor.value(KeyNodeId)), anchor.value(KeyNeighbors).toArray());
}

void StaticSyncSlots::addNeighbors(quint16 id, const QJsonArray &neighbors)
{
    if (id == 0)
        return;
    for (const QJsonValue &element : neighbors) {
        const NeighborEntry entry(element.toObject());
        const int heard = entry.getNodeId();
        // An id outside 1..65535 is passed on as 0. No item has that id, so the overload below
        // drops the pair. An entry that is no link passes an invalid lqi and is dropped too.
        addNeighbors(id, heard > 0 && heard <= 0xffff ? quint16(heard) : 0,
                     entry.isLink() ? QVariant(entry.getLqi()) : QVariant());
    }
}

// Records a link between two known nodes. Pairs with an unknown node are ignored, so the matrix
// holds ids from m_items only.
void StaticSyncSlots::addNeighbors(quint16 a, quint16 b, const QVariant &lqi)
{
    if (!lqi.isValid() || !m_items.contains(a) || !m_items.contains(b))
        return;
    bool ok = false;
    const int value = lqi.toInt(&ok);
    // The limit itself does not count as a link: with m_maxLqi at 100, a value of 100 is ignored
    // and 101 is recorded.
    if (!ok || value <= m_maxLqi)
        return;
    // One direction is enough to make a link. Both cells are set so that each node's line lists
    // all its neighbours, which the common-neighbour test and sortDistributors depend on. A later,
    // weaker report does not remove the link.
    m_anchorMatrix.setValue(a, b, 1);
    m_anchorMatrix.setValue(b, a, 1);
}

// Adds links from the neighbour lists the anchors currently hold in their parameters. It reads the
// anchors themselves, so it belongs before the start of the thread.
void StaticSyncSlots::addDinamicNeighbors()
{
    QList<quint16> ids = m_items.keys();
    std::sort(ids.begin(), ids.end());
    for (const quint16 id : qAsConst(ids)) {
        Anchor *anchor = m_items.value(id).anchor;
        const QJsonValue nbrs = NodeParameters::jsonValue(anchor->getParameter(QStringLiteral("nbrs")));
        for (const QJsonValue &element : nbrs.toArray()) {
            const QJsonObject entry = element.toObject();
            bool ok = false;
            // The address is hexadecimal text: "00A1" becomes 161. Text that does not parse, or a
            // value above 0xffff, turns into 0 and is dropped.
            const uint addr = entry.value(KeyAddr).toString().toUInt(&ok, 16);
            const QJsonValue lqi = entry.value(KeyLqi);
            addNeighbors(id, ok && addr <= 0xffff ? quint16(addr) : 0,
                         lqi.isDouble() ? QVariant(lqi.toDouble()) : QVariant());
        }
    }
}

void StaticSyncSlots::run()
{
    // The selection list itself decides, not its usable ids: a selection of clients only still
    // takes this branch and does not renumber everything.
    if (!m_selected.isEmpty()) {
        calculateSelected();
        m_complete = true;
        return;
    }
    // For the searching methods this value is replaced below, because calcResult also returns
    // false when it breaks off at a branch that cannot improve on the result already found.
    m_complete = calculateAll();
    // A stopped search still holds a complete numbering when it had found one.
    if (m_method != NoReuse)
        m_complete = !m_result.isEmpty();
}

bool StaticSyncSlots::calculateAll()
{
    if (m_method == NoReuse)
        return caclNoReuse();
    initDistributorMatrix();
    return calcResult();
}

bool StaticSyncSlots::caclNoReuse()
{
    m_result.clear();
    QHash<quint16, int> present;
    for (const quint16 id : qAsConst(m_distributors)) {
        if (isStopped())
            return false;
        present.insert(id, getSlotNumber(id));
    }
    m_result.append(m_masters);
    while (!present.isEmpty()) {
        if (isStopped())
            return false;
        // The size of m_result is the next slot number. A distributor already on that slot keeps
        // it; otherwise the one with the lowest current slot moves there. With slots A=1, B=3, C=3
        // and ids rising from A to C, A keeps 1, B moves to 2 and C keeps 3.
        quint16 id = findSlot(present, m_result.size());
        if (id == 0)
            id = findMin(present);
        m_result.append(QList<quint16>{id});
        present.remove(id);
    }
    return true;
}

// The lowest id wins among equals, since the iteration order of a QHash is not fixed and the
// numbering should not depend on it. 0 means that nobody has this slot.
quint16 StaticSyncSlots::findSlot(const QHash<quint16, int> &present, int slot) const
{
    quint16 found = 0;
    for (auto it = present.constBegin(); it != present.constEnd(); ++it) {
        if (it.value() == slot && (found == 0 || it.key() < found))
            found = it.key();
    }
    return found;
}

// Returns 0 only for an empty hash; caclNoReuse relies on this to take one entry out per round and
// so come to an end.
quint16 StaticSyncSlots::findMin(const QHash<quint16, int> &present) const
{
    quint16 found = 0;
    int least = 0;
    for (auto it = present.constBegin(); it != present.constEnd(); ++it) {
        if (found == 0 || it.value() < least || (it.value() == least && it.key() < found)) {
            found = it.key();
            least = it.value();
        }
    }
    return found;
}

double StaticSyncSlots::calcDistance(const Item &a, const Item &b) const
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The link matrix cut down to masters and distributors, in rows and columns alike. With the
// clients gone, two distributors that have only a client in common no longer count as sharing a
// neighbour.
StaticSyncMatrix StaticSyncSlots::calcShortMatrix() const
{
    QSet<quint16> members;
    for (const quint16 id : qAsConst(m_masters))
        members.insert(id);
    for (const quint16 id : qAsConst(m_distributors))
        members.insert(id);
    StaticSyncMatrix out;
    for (const quint16 id : qAsConst(members)) {
        const StaticSyncMatrix::Line row = m_anchorMatrix.line(id);
        StaticSyncMatrix::Line kept;
        for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
            if (members.contains(it.key()))
                kept.insert(it.key(), it.value());
        }
        out.setLine(id, kept);
    }
    return out;
}

// Fills m_distributorMatrix, in which 1 means that the pair may share a slot. Pairs that may not
// are left unset and read as 0. For a method other than the two neighbour ones the interference
// stays empty and distance alone decides.
void StaticSyncSlots::initDistributorMatrix()
{
    StaticSyncMatrix interference;
    if (m_method == NeighborsAll)
        interference = m_anchorMatrix;
    else if (m_method == NeighborsDistributors)
        interference = calcShortMatrix();
    const double minDistance = m_minDistance;
    for (int i = 0; i < m_distributors.size(); ++i) {
        const quint16 a = m_distributors.at(i);
        const auto itemA = m_items.constFind(a);
        if (itemA == m_items.constEnd()) {
            Log::debug(QStringLiteral("Distributor[%1] is null").arg(i));
            continue;
        }
        for (int j = i + 1; j < m_distributors.size(); ++j) {
            const quint16 b = m_distributors.at(j);
            const auto itemB = m_items.constFind(b);
            if (itemB == m_items.constEnd())
                continue;
            // Three conditions must hold together: the pair is at least the minimum distance
            // apart, has no direct link and has no common neighbour. A distance equal to the
            // minimum passes.
            if (calcDistance(*itemA, *itemB) >= minDistance && !interference.containsLink(a, b)
                && !interference.containsInOneLine(a, b)) {
                m_distributorMatrix.setValue(a, b, 1);
                m_distributorMatrix.setValue(b, a, 1);
            }
        }
    }
    printMatrix(QStringLiteral("Distributors table:"), m_distributorMatrix);
}

bool StaticSyncSlots::calcResult()
{
    m_result.clear();
    m_calls = 0;
    m_firstResultNs = -1;
    m_searchTimer.start();
    Lines lines{m_masters};
    return calcResult(0, lines);
}

// Depth-first search: places the distributor at this depth in each line that accepts it, then in a
// new line, and recurses for the next one. The order of m_distributors therefore decides which
// numbering is found first.
bool StaticSyncSlots::calcResult(int depth, Lines &lines)
{
    ++m_calls;
    QThread::usleep(1);
    // Tested before the stop, so a numbering that is already complete is still recorded when a
    // stop arrives.
    if (depth >= m_distributors.size()) {
        setResult(lines);
        return true;
    }
    if (isStopped())
        return false;
    // Lines are only added on the way down, so a partial numbering with as many lines as the best
    // one cannot beat it: with a best of 3, a branch that already has 3 lines is given up.
    if (!m_result.isEmpty() && lines.size() >= m_result.size())
        return false;
    const quint16 id = m_distributors.at(depth);
    const int count = lines.size();
    for (int i = 1; i < count; ++i) {
        if (!canAddToLine(lines.at(i), id))
            continue;
        lines[i].append(id);
        // A false passes up through all levels and ends the search. The id may stay in its line
        // then, as no level reads the lines again; after a true it is taken out before the next
        // line is tried.
        if (!calcResult(depth + 1, lines))
            return false;
        lines[i].removeLast();
    }
    lines.append(QList<quint16>{id});
    const bool result = calcResult(depth + 1, lines);
    lines.removeLast();
    return result;
}

// The id has to be compatible with every member, not just the last one. An empty line accepts it.
bool StaticSyncSlots::canAddToLine(const QList<quint16> &line, quint16 id) const
{
    for (const quint16 other : line) {
        if (m_distributorMatrix.value(other, id) == 0 || m_distributorMatrix.value(id, other) == 0)
            return false;
    }
    return true;
}

// Keeps the first numbering found and then only those with fewer lines, so of equally long ones
// the earliest stays.
void StaticSyncSlots::setResult(const Lines &lines)
{
    if (!m_result.isEmpty() && lines.size() >= m_result.size())
        return;
    if (m_result.isEmpty())
        m_firstResultNs = m_searchTimer.nsecsElapsed();
    m_result = lines;
    printResult(QStringLiteral("New Result"), m_result);
}

// Leaves the unselected nodes on their current slots and places only the selected ones around
// them.
bool StaticSyncSlots::calculateSelected()
{
    const QList<quint16> selected = makeResultWithoutAnchors(m_selectedIds);
    printResult(QStringLiteral("Slots w/out selection"), m_result);
    printSet(QStringLiteral("Selection"), selected);
    if (selected.isEmpty())
        return false;
    // Under NoReuse the matrix is not filled here. While it is empty, no occupied line accepts a
    // distributor, and each selected one gets an empty or a new line.
    if (m_method != NoReuse)
        initDistributorMatrix();
    for (const quint16 id : selected) {
        if (getRole(id) == 2)
            addNodeToResult(id, 0);
    }
    // Each distributor is added before the next one is placed, so the selected ones are also
    // checked against each other.
    for (const quint16 id : selected) {
        if (getRole(id) == 1)
            addNodeToResult(id, findDisributorSlot(m_result, id));
    }
    printResult(QStringLiteral("Slots"), m_result);
    return true;
}

// Rebuilds m_result from the current slots of all masters and distributors outside the selection,
// and returns the selected ones that can be placed: known ids with role 1 or 2, without
// duplicates.
QList<quint16> StaticSyncSlots::makeResultWithoutAnchors(const QList<quint16> &selected)
{
    m_result.clear();
    QSet<quint16> chosen;
    for (const quint16 id : selected) {
        const int role = getRole(id);
        if (id != 0 && m_items.contains(id) && (role == 1 || role == 2))
            chosen.insert(id);
    }
    for (const quint16 id : qAsConst(m_masters)) {
        if (!chosen.contains(id))
            addNodeToResult(id);
    }
    for (const quint16 id : qAsConst(m_distributors)) {
        if (!chosen.contains(id))
            addNodeToResult(id);
    }
    // Sorted because a QSet has no fixed order and the placing depends on it.
    QList<quint16> ordered = chosen.values();
    std::sort(ordered.begin(), ordered.end());
    return ordered;
}

int StaticSyncSlots::findDisributorSlot(const Lines &lines, quint16 id) const
{
    int choice = lines.size();
    for (int i = 1; i < lines.size(); ++i) {
        if (lines.at(i).isEmpty()) {
            choice = qMin(choice, i);
            continue;
        }
        if (canAddToLine(lines.at(i), id))
            return i;
    }
    return choice;
}

void StaticSyncSlots::addNodeToResult(quint16 id, int line)
{
    // The upper limit bounds the padding below. It includes kNoSlot itself, so a node without a
    // slot goes into the line of that number.
    if (line < 0 || line > kNoSlot)
        return;
    while (m_result.size() <= line)
        m_result.append(QList<quint16>());
    m_result[line].append(id);
}

void StaticSyncSlots::addNodeToResult(quint16 id)
{
    addNodeToResult(id, getSlotNumber(id));
}

// Writes the line index of each node into its anchor's config. It changes the anchors, so call it
// once the run has ended and while they still exist. Empty lines write nothing.
void StaticSyncSlots::setSlotNumbers()
{
    for (int line = 0; line < m_result.size(); ++line) {
        for (const quint16 id : m_result.at(line)) {
            const auto it = m_items.constFind(id);
            if (it != m_items.constEnd())
                setSlotNumber(it->anchor, line);
        }
    }
}

// Puts the distributors with the most links first, those hardest to place. It needs the neighbours
// added beforehand and has to come before the numbering that should use the order. Equal counts
// may end up in any order.
void StaticSyncSlots::sortDistributors()
{
    std::sort(m_distributors.begin(), m_distributors.end(), [this](quint16 a, quint16 b) {
        return m_anchorMatrix.line(a).size() > m_anchorMatrix.line(b).size();
    });
}

// A single greedy pass without backtracking: each distributor joins the first line that accepts
// it, else opens a new one. The masters get no line here.
void StaticSyncSlots::calc()
{
    m_result.clear();
    for (const quint16 id : qAsConst(m_distributors))
        addToTable(id);
}

void StaticSyncSlots::addToTable(quint16 id)
{
    for (QList<quint16> &line : m_result) {
        if (addToLine(line, id))
            return;
    }
    m_result.append(QList<quint16>{id});
}

// Checks distance and links directly against m_anchorMatrix, whatever the method, so it does not
// need initDistributorMatrix. It appends the id only after all members have passed; an id without
// an item is refused.
bool StaticSyncSlots::addToLine(QList<quint16> &line, quint16 id) const
{
    const auto item = m_items.constFind(id);
    if (item == m_items.constEnd())
        return false;
    for (const quint16 other : qAsConst(line)) {
        const auto otherItem = m_items.constFind(other);
        if (otherItem == m_items.constEnd() || calcDistance(*item, *otherItem) < m_minDistance
            || m_anchorMatrix.containsLink(other, id) || m_anchorMatrix.containsInOneLine(other, id))
            return false;
    }
    line.append(id);
    return true;
}

void StaticSyncSlots::printResult(const QString &title, const Lines &lines) const
{
    // Leaves before any text is built, as the search calls this for each better result.
    if (!Log::isDebug())
        return;
    QString text = QStringLiteral("%1 [%2] = ").arg(title).arg(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        QStringList ids;
        for (const quint16 id : lines.at(i))
            ids.append(hex4(id));
        text += QStringLiteral("{%1:").arg(i) + ids.join(QLatin1Char(',')) + QStringLiteral("},");
    }
    Log::debug(text);
}

void StaticSyncSlots::printSet(const QString &title, const QList<quint16> &ids) const
{
    if (!Log::isDebug())
        return;
    QList<quint16> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    QStringList texts;
    for (const quint16 id : qAsConst(sorted))
        texts.append(hex4(id));
    Log::debug(QStringLiteral("%1 [%2] = {%3}").arg(title).arg(sorted.size()).arg(texts.join(QStringLiteral(", "))));
}

void StaticSyncSlots::printMatrix(const QString &title, const StaticSyncMatrix &matrix) const
{
    if (!Log::isDebug())
        return;
    // A sorted copy, since the search follows the order of m_distributors and that must not change
    // for a log.
    QList<quint16> ids = m_distributors;
    std::sort(ids.begin(), ids.end());
    const int n = ids.size();
    // The column width in digits, taken from n + 1: 8 distributors give 1 and 9 already give 2.
    const int w = QString::number(n + 1).size();
    QString header = QString(w + 2, QLatin1Char(' ')) + QStringLiteral("MAC ADDR");
    for (int column = 1; column <= n; ++column)
        header += QStringLiteral(" %1").arg(column, w);
    const QString separator(header.size(), QLatin1Char('-'));
    Log::debug(title);
    Log::debug(separator);
    Log::debug(header);
    Log::debug(separator);
    for (int row = 0; row < n; ++row) {
        const quint16 id = ids.at(row);
        const auto item = m_items.constFind(id);
        const bool found = item != m_items.constEnd();
        QString text = QStringLiteral("%1.").arg(row + 1, w);
        text += found ? item->mac.right(4).leftJustified(4, QLatin1Char(' ')) : QStringLiteral("    ");
        text += QStringLiteral(" %1:").arg(hex4(id));
        for (int column = 0; column < n; ++column) {
            // As wide as a header column, a space plus w digits, with the X for a pair that may
            // share a slot near the middle.
            QString cell(w + 1, QLatin1Char(' '));
            if (matrix.value(id, ids.at(column)) != 0)
                cell[(w + 1) / 2] = QLatin1Char('X');
            text += cell;
        }
        if (found)
            text += QStringLiteral("%1.%2").arg(row + 1).arg(item->name);
        Log::debug(text);
    }
    Log::debug(separator);
}
