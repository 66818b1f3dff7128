/*
 * Builds a sync tree for each area out of JSON neighbour lists and router flags, and returns the
 * slots as JSON. The constructor reads both documents into records and flags; calc() joins them
 * into one table per area with links made equal in both directions, then runs calc_sync() on each.
 * That marks distributors and clients, calls itself for anchors left unreached, picks the master
 * by hop counts and writes slots into the area's slot map, which getResult() reads. So calc() has
 * to run before getResult(). A shared flag ends the work early, leaving the slots found so far.
 */
#include "sync/algorithm.h"

#include "common/utils.h"
#include "document/datanode.h"
#include "sync/logger.h"
#include "sync/neighborentry.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace sync {

namespace {
const QString KeyAnchors = QStringLiteral("anchors");
const QString KeyNeighbors = QStringLiteral("neighbors");
const QString KeyNodeId = QStringLiteral("node_id");
const QString KeyUid = QStringLiteral("uid");
const QString KeyMac = QStringLiteral("mac");
const QString KeyAreaUid = QStringLiteral("area_uid");

QString id(quint32 nodeId)
{
    return QString::number(nodeId);
}

// Turns a link quality into a weight from 0 to 3, so that a row's sum favours anchors with many
// good links: 95 gives 2, and two links of 95 and 130 add up to 5.
quint32 weightOf(quint32 lqi)
{
    if (lqi >= 120)
        return 3;
    if (lqi >= 80)
        return 2;
    if (lqi >= 30)
        return 1;
    return 0;
}
}

// Only reads the input; the flags and records are joined later, by MAC, in ConstructInputData().
// The logger and the terminate flag are kept by reference and must outlive this object.
Algorithm::Algorithm(const QJsonDocument &neighbors, const QJsonDocument &parameters, Logger &logger,
                     QAtomicInteger<bool> &terminate, QObject *parent)
    : QObject(parent)
    , m_terminate(terminate)
    , m_logger(logger)
{
    GetAnchorsWithNeighbors(neighbors);
    GetRouters(parameters);
}

void Algorithm::GetAnchorsWithNeighbors(const QJsonDocument &document)
{
    for (const QJsonValue &value : document.object().value(KeyAnchors).toArray()) {
        const QJsonObject element = value.toObject();
        Record record;
        for (const QJsonValue &heard : element.value(KeyNeighbors).toArray()) {
            const NeighborEntry entry(heard.toObject());
            const quint32 nodeId = quint32(entry.getNodeId());
            // The first entry for a node id wins, and a negative LQI counts as 0.
            if (!record.neighbors.contains(nodeId))
                record.neighbors.insert(nodeId, quint32(qMax(0, entry.getLqi())));
        }
        const QByteArray uid = element.value(KeyUid).toString().toUtf8();
        // The neighbour data names nodes by the MACs the server reports (upper case), the
        // node parameters by the MACs the generate action wrote (lower case): both are
        // compared in the one normal form.
        record.mac = DataNode::normalizedMac(element.value(KeyMac).toString()).toUtf8();
        record.area = element.value(KeyAreaUid).toString().toUtf8();
        record.nodeId = quint32(jsonWholeInt(element.value(KeyNodeId)));
        // A repeated uid is ignored: the first record stays.
        if (!m_records.contains(uid))
            m_records.insert(uid, record);
    }
}

void Algorithm::GetRouters(const QJsonDocument &document)
{
    for (const QJsonValue &value : document.object().value(QStringLiteral("node_parameters")).toArray()) {
        const QJsonObject element = value.toObject();
        const QJsonValue config = element.value(QStringLiteral("nwk_cfg"));
        // An entry without a config object is skipped before its MAC is stored, so a later entry
        // for the same MAC can still supply the flag.
        if (!config.isObject())
            continue;
        const QByteArray mac = DataNode::normalizedMac(element.value(QStringLiteral("mac_address")).toString()).toUtf8();
        if (!m_routers.contains(mac))
            m_routers.insert(mac, config.toObject().value(QStringLiteral("value")).toObject().value(
                                      QStringLiteral("router")).toBool(false));
    }
}

// Works on copies of the records, so it can be run again. Afterwards each cell's column is also a
// row of the same table, no row has a cell for itself, and the two cells of a link carry the same
// LQI. calc_sync() relies on all three.
QMap<QByteArray, Algorithm::Area> Algorithm::ConstructInputData() const
{
    QMap<QByteArray, Area> areas;
    for (auto it = m_records.constBegin(); it != m_records.constEnd(); ++it) {
        const Record &record = it.value();
        // A MAC that the parameters don't list counts as a non-router.
        const bool router = m_routers.value(record.mac, false);
        Table &table = areas[record.area].table;
        // Two records of one area can share a node id. The first in uid order gives the row its
        // name and router flag; later ones only add cells the row still lacks.
        auto row = table.find(record.nodeId);
        if (row == table.end())
            row = table.insert(record.nodeId, Anchor(it.key(), router));
        for (auto link = record.neighbors.constBegin(); link != record.neighbors.constEnd(); ++link) {
            if (!row->neighbors.contains(link.key()))
                row->neighbors.insert(link.key(), Element(link.value()));
        }
    }
    for (Area &area : areas) {
        Table &table = area.table;
        for (auto row = table.begin(); row != table.end(); ++row) {
            const quint32 a = row.key();
            for (auto cell = row->neighbors.begin(); cell != row->neighbors.end();) {
                const quint32 b = cell.key();
                auto other = table.find(b);
                // Drops links to the anchor itself and to nodes without a row in this area, such
                // as anchors of another area.
                if (b == a || other == table.end()) {
                    cell = row->neighbors.erase(cell);
                    continue;
                }
                auto back = other->neighbors.find(a);
                if (back == other->neighbors.end()) {
                    // Only one side heard the other, so its LQI is mirrored. This inserts into
                    // another row's map, never the one being walked, because b differs from a
                    // here.
                    other->neighbors.insert(a, Element(cell->lqi));
                } else {
                    const quint32 x = cell->lqi;
                    const quint32 y = back->lqi;
                    // A zero on one side yields to the other side's reading, while two different
                    // nonzero readings settle on the weaker: 0 and 90 become 90, 90 and 40 become
                    // 40. When the walk reaches the other row, both cells already agree and stay
                    // as they are.
                    if ((x == 0) != (y == 0)) {
                        cell->lqi = back->lqi = qMax(x, y);
                    } else if (x != 0 && x != y) {
                        cell->lqi = back->lqi = qMin(x, y);
                    }
                }
                ++cell;
            }
            // Every anchor starts without master and slot; those that still have no slot at the
            // end are left out of the result.
            area.slotMap.insert(a, SyncSlot(row->name, SyncSlot::kNoMaster, SyncSlot::kNoSlot));
        }
    }
    return areas;
}

// Starts afresh from the records on each call, dropping earlier slots and progress.
void Algorithm::calc()
{
    m_areas = ConstructInputData();
    progress = 0;
    int rows = 0;
    for (const Area &area : qAsConst(m_areas))
        rows += area.table.size();
    // Without areas there are no rows to divide by. With at least one area the row count is above
    // zero, since a table is created together with its first row.
    if (m_areas.isEmpty()) {
        progress_step = std::numeric_limits<double>::infinity();
        return;
    }
    progress_step = 100.0 / rows;
    for (auto it = m_areas.begin(); it != m_areas.end(); ++it) {
        const QString area = QString::fromUtf8(it.key());
        m_logger << "Form neighbor map" << area << "\n";
        m_logger << "Area: " << area << "\n";
        print_anchors(it->table, true, false, false, false);
        calc_sync(it->table, it->slotMap);
        // calc_sync() returns nothing that tells an early end from a finished one, so the flag is
        // read again before the next area.
        if (terminated())
            return;
    }
}

// Sets two copies of each weight: value is cleared column by column while anchors get marked,
// initial_value stays as the full weight for ties and for the C1/C2 scores. As both come from the
// LQI, a nested calc_sync() gets its cleared values back here.
void Algorithm::form_sync_estimation_table(Table &table)
{
    m_logger << "Convert neighbor map to a Sync Estimation table." << "\n";
    for (Anchor &row : table) {
        for (Element &cell : row.neighbors) {
            if (cell.lqi >= 30)
                cell.value = cell.initial_value = weightOf(cell.lqi);
        }
    }
    print_anchors(table, false, true, false, false);
}

// Takes out anchors without any weighted link and makes each its own master with slot 0. One pass
// is enough: links are equal in both directions, so a removed column held no weight in the other
// rows and their sums don't change.
void Algorithm::remove_single_anchors(Table &table, SlotMap &slotMap)
{
    bool removed = false;
    for (auto row = table.begin(); row != table.end();) {
        if (row->initial_summ() != 0) {
            ++row;
            continue;
        }
        const quint32 nodeId = row.key();
        m_logger << "Remove the anchor " << id(nodeId) << " with summ value = 0" << "\n";
        SyncSlot &slot = slotMap[nodeId];
        slot.master = nodeId;
        slot.slot = 0;
        row = remove_anchor_from_table(table, row);
        removed = true;
        progress_checkpoint();
    }
    if (removed)
        print_anchors(table, false, true, false, false);
}

// Looks at routers only or at non-routers only, depending on the flag. The strict comparison skips
// zero sums and leaves a tie with the lowest node id; end() means no candidate.
Algorithm::Table::iterator Algorithm::anchor_with_maximum_nonzero_summ(Table &table, bool router)
{
    auto best = table.end();
    quint32 bestSumm = 0;
    for (auto row = table.begin(); row != table.end(); ++row) {
        if (row->router != router)
            continue;
        const quint32 summ = row->summ();
        if (summ > bestSumm) {
            bestSumm = summ;
            best = row;
        }
    }
    return best;
}

// As the values of marked columns are cleared, summ() counts only links to anchors not yet
// reached. Equal sums go to the larger initial sum, then to the lowest node id: with sums of 2 and
// 2 and initial sums of 5 and 7, the second wins.
Algorithm::Table::iterator Algorithm::sync_client_with_maximum_nonzero_summ(Table &table, bool router)
{
    auto best = table.end();
    quint32 bestSumm = 0;
    quint32 bestInitial = 0;
    for (auto row = table.begin(); row != table.end(); ++row) {
        if (row->router != router || row->role != Anchor::Client)
            continue;
        const quint32 summ = row->summ();
        const quint32 initial = row->initial_summ();
        if (summ > bestSumm || (summ != 0 && summ == bestSumm && initial > bestInitial)) {
            bestSumm = summ;
            bestInitial = initial;
            best = row;
        }
    }
    return best;
}

// Removes both the row and its column, so that no cell is left pointing to a missing row. Returns
// the next row, which lets callers remove while they iterate. The iterator must belong to a table
// not copied since, because QMap detaches on writing.
Algorithm::Table::iterator Algorithm::remove_anchor_from_table(Table &table, Table::iterator row)
{
    const quint32 nodeId = row.key();
    for (Anchor &other : table)
        other.neighbors.remove(nodeId);
    return table.erase(row);
}

// Adds a cell with LQI 0, meaning no link, for each missing pair, including the anchor's own
// column.
void Algorithm::complete(Table &table)
{
    const QList<quint32> ids = table.keys();
    for (Anchor &row : table) {
        for (const quint32 column : ids) {
            if (!row.neighbors.contains(column))
                row.neighbors.insert(column, Element(0));
        }
    }
}

// Handles one cluster of linked anchors and calls itself for the rest. The table is used up on the
// way: values are cleared, roles set and rows removed. The slot map is shared by all levels, each
// writing only the anchors of its own cluster.
void Algorithm::calc_sync(Table &table, SlotMap &slotMap)
{
    form_sync_estimation_table(table);

    m_logger << "If any anchor in this (original) table has the summ value = 0, remove the anchor from the table "
                "(i.e., from the Sync-cluster) and assign the anchor to a SyncMaster"
             << "\n";
    remove_single_anchors(table, slotMap);

    m_logger << "Select a router with a maximum nonzero summ value among all routers" << "\n";
    auto distributor = anchor_with_maximum_nonzero_summ(table, true);
    if (distributor == table.end()) {
        m_logger << "If there is no such router found, select an unmarked anchor (non-router) with maximum nonzero "
                    "summ value. If there are several anchors with the same maximum value - select first one."
                 << "\n";
        distributor = anchor_with_maximum_nonzero_summ(table, false);
    }
    // An area whose anchors were all taken out as single ones ends here, with their slots already
    // set.
    if (distributor == table.end()) {
        m_logger << "If no such anchor found - stop this processing." << "\n";
        return;
    }

    // Grows the cluster outwards from the first distributor. Each one chosen has a nonzero sum, so
    // it reaches at least one unmarked anchor, and the loop must end. As later distributors are
    // picked among the clients, every one is linked to an earlier one.
    while (distributor != table.end()) {
        const quint32 d = distributor.key();
        m_logger << "Mark this anchor as SyncDistributor:" << id(d) << "\n";
        distributor->role = Anchor::Distributor;
        print_anchors(table, false, true, true, false);

        m_logger << "For every column with a nonzero value in those selected SyncDistributor rows we mark related "
                    "anchor as a SyncClient:"
                 << "\n";
        for (auto cell = distributor->neighbors.constBegin(); cell != distributor->neighbors.constEnd(); ++cell) {
            if (cell->value == 0)
                continue;
            // The lookup inserts nothing, as each column has a row in this table.
            Anchor &client = table[cell.key()];
            if (client.role == Anchor::Unmarked)
                client.role = Anchor::Client;
        }
        print_anchors(table, false, true, true, false);

        m_logger << "Recalculate summ values for all rows ignoring values in columns, related to marked anchors "
                    "(marked w/ either SyncDistributor or SyncClient):"
                 << "\n";
        // Walks a copy of the keys and tests the distributor's live cell just before its column is
        // cleared, since clearing also wipes that cell. Clearing first would lose the list of
        // columns to handle.
        const QList<quint32> columns = distributor->neighbors.keys();
        for (const quint32 column : columns) {
            if (table[d].neighbors.value(column).value == 0)
                continue;
            for (Anchor &row : table) {
                auto cell = row.neighbors.find(column);
                if (cell != row.neighbors.end())
                    cell->value = 0;
            }
        }
        // The distributor has no cell for itself, so the loop above leaves its own column
        // untouched. Without this step its neighbours would keep counting the link back to it.
        for (Anchor &row : table) {
            auto cell = row.neighbors.find(d);
            if (cell != row.neighbors.end())
                cell->value = 0;
        }
        print_anchors(table, false, true, true, false);

        m_logger << "Select a router which is marked as SyncClient with a maximum nonzero summ value among all "
                    "routers which are marked as SyncClient:"
                 << "\n";
        distributor = sync_client_with_maximum_nonzero_summ(table, true);
        if (distributor == table.end()) {
            m_logger << "If there is no such anchor, select an anchor (non-router) which is marked SyncClient with a "
                        "maximum nonzero summ value"
                     << "\n";
            distributor = sync_client_with_maximum_nonzero_summ(table, false);
        }
    }

    bool unmarked = false;
    for (const Anchor &row : qAsConst(table))
        unmarked = unmarked || row.role == Anchor::Unmarked;
    // No client has a link left to an unmarked anchor, so the unmarked ones form separate
    // clusters. They are solved on a copy, where all roles are still unmarked, and then removed
    // from this table, so that the steps below see only marked anchors.
    if (unmarked) {
        m_logger << "If there is no such anchor - then organize all marked anchors as a new SyncCluster, exclude them "
                    "from a table and go to c.2."
                 << "\n";
        Table rest = table;
        for (auto row = rest.begin(); row != rest.end();)
            row = row->role != Anchor::Unmarked ? remove_anchor_from_table(rest, row) : std::next(row);
        calc_sync(rest, slotMap);
        // A stop inside the nested call has to end this level as well.
        if (terminated())
            return;
        for (auto row = table.begin(); row != table.end();)
            row = row->role == Anchor::Unmarked ? remove_anchor_from_table(table, row) : std::next(row);
    }

    m_logger << "a. SyncClient set w/ only one SyncDistributor in its neighbor list: C1;" << "\n";
    m_logger << "b. SyncClient set w/ more than one SyncDistributors in its neighbor list: C2;" << "\n";
    QList<quint32> c1;
    QList<quint32> c2;
    for (auto row = table.constBegin(); row != table.constEnd(); ++row) {
        if (row->role != Anchor::Client)
            continue;
        // Counting stops at two, as only one versus several matters. The test uses initial_value
        // because value has been cleared for marked columns.
        int distributors = 0;
        for (auto cell = row->neighbors.constBegin(); cell != row->neighbors.constEnd() && distributors < 2; ++cell) {
            if (cell->initial_value != 0 && table.value(cell.key()).role == Anchor::Distributor)
                ++distributors;
        }
        (distributors >= 2 ? c2 : c1).append(row.key());
    }
    printC1C2(c1, c2);
    // Promotes clients so that more of the others hear at least two distributors. Take C1 = {5, 7}
    // and C2 = {4, 9}, where 9 links to 5 with weight 2 and to 7 with 1, and 4 links to 7 with 2.
    // The scores are 3 for 9 and 2 for 4, so 9 becomes a distributor, 5 and 7 move to C2, and the
    // loop ends with C1 empty.
    forever {
        m_logger << "Using the summ metric in the table to select a SyncClient in C2 with the max summ value. If "
                    "there are several anchors with the same maximum value - select first one."
                 << "\n";
        quint32 best = 0;
        quint32 bestScore = 0;
        for (const quint32 x : qAsConst(c2)) {
            const Anchor &row = table[x];
            quint32 score = 0;
            for (const quint32 c : qAsConst(c1)) {
                auto cell = row.neighbors.constFind(c);
                if (cell != row.neighbors.constEnd())
                    score += cell->initial_value;
            }
            // C2 is in ascending order, so a tie stays with the lowest node id. A score of 0 never
            // wins, which makes 0 the sign that nobody in C2 can help C1.
            if (score > bestScore) {
                bestScore = score;
                best = x;
            }
        }
        m_logger << "max_summ=" << id(bestScore) << "\n";
        if (bestScore == 0)
            break;
        m_logger << "max_anchor:" << id(best) << "\n";
        m_logger << "Mark this anchor as a new SyncDistributor and remove it from set C2." << "\n";
        Anchor &chosen = table[best];
        chosen.role = Anchor::Distributor;
        c2.removeOne(best);
        m_logger << "Remove the SyncClients which are covered by the new SyncDistributor from set C1 and add them "
                    "into set C2;"
                 << "\n";
        for (int i = 0; i < c1.size();) {
            auto cell = chosen.neighbors.constFind(c1.at(i));
            if (cell != chosen.neighbors.constEnd() && cell->initial_value != 0) {
                const quint32 moved = c1.takeAt(i);
                // Inserting at the sorted place keeps C2 ascending, which the tie rule above
                // depends on.
                c2.insert(std::lower_bound(c2.begin(), c2.end(), moved), moved);
            } else {
                // Advances only when nothing was taken out, as takeAt() moves the next member to
                // this index.
                ++i;
            }
        }
        printC1C2(c1, c2);
        m_logger << "3. Repeat step 2 until ONE of the following conditions satisfies:" << "\n";
        m_logger << "   a. C1 is empty;" << "\n";
        m_logger << "   b. C2 is empty;" << "\n";
        m_logger << "   c. There is no nonzero summ value in the table" << "\n";
        if (c1.isEmpty() || c2.isEmpty())
            break;
    }

    // Only the log shows the completed table; nothing below reads its added cells.
    if (m_logger.isOpen())
        complete(table);

    m_logger << "Delete Sinc Clients:" << "\n";
    // The distributors' rows with their cells among distributors, as removing every other
    // row would leave them, without copying the whole table first.
    Table distributors;
    // All rows go in before any cell is copied, because the second loop asks this table which
    // columns are distributors.
    for (auto row = table.constBegin(); row != table.constEnd(); ++row) {
        if (row->role == Anchor::Distributor)
            distributors.insert(row.key(), Anchor(row->name, row->router));
    }
    for (auto row = distributors.begin(); row != distributors.end(); ++row) {
        const Anchor &source = table[row.key()];
        row->role = source.role;
        for (auto cell = source.neighbors.constBegin(); cell != source.neighbors.constEnd(); ++cell) {
            if (distributors.contains(cell.key()))
                row->neighbors.insert(cell.key(), cell.value());
        }
    }
    // The hop search stores its distances in the cells, so each row needs one for every
    // distributor and one for itself to start from.
    complete(distributors);
    print_anchors(distributors, false, false, true, true);
    dijkstras_algorithm(distributors);
    if (terminated())
        return;

    // The master is the distributor whose farthest peer is nearest, then the one with the fewest
    // peers at that distance, then the lowest node id. In a chain 4 - 7 - 9 the largest hops are
    // 2, 1 and 2, so 7 is chosen.
    quint32 master = 0;
    quint32 masterHop = 0;
    quint32 masterCount = 0;
    bool found = false;
    for (auto row = distributors.constBegin(); row != distributors.constEnd(); ++row) {
        quint32 hop = 0;
        quint32 count = 0;
        row->get_maximum_hop(hop, count);
        if (!found || hop < masterHop || (hop == masterHop && count < masterCount)) {
            found = true;
            master = row.key();
            masterHop = hop;
            masterCount = count;
        }
    }
    if (!found)
        return;
    // Set in the main table, so that the slot loop can tell the master from the other
    // distributors.
    table[master].role = Anchor::Master;
    m_logger << "sync_master:" << id(master) << "\n";
    print_anchors(table, false, false, true, false);

    m_logger << "Beacon slot assignment:" << "\n";
    // Slot 0 belongs to the master, and the counter moves only for other distributors. With 4, 7
    // and 9 and master 7, the slots are 1, 0 and 2. Clients get none. Numbering restarts in each
    // cluster, so a slot is unique only together with its master.
    quint32 k = 1;
    for (auto row = table.constBegin(); row != table.constEnd(); ++row) {
        if (row->role == Anchor::Distributor) {
            m_logger << "Beacon slot:" << id(k) << " => " << id(row.key()) << "\n";
            SyncSlot &slot = slotMap[row.key()];
            slot.master = master;
            slot.slot = k++;
        } else if (row->role == Anchor::Master) {
            m_logger << "Beacon slot:" << id(0) << " => " << id(master) << " (master)" << "\n";
            SyncSlot &slot = slotMap[row.key()];
            slot.master = master;
            slot.slot = 0;
        }
        progress_checkpoint();
        if (terminated())
            return;
    }
    m_logger << "\n" << slotMap << "\n";
}

// Fills each row with the hop count from its anchor to every column. Needs a completed table. Any
// nonzero LQI counts as one hop, even one too low to carry a weight.
void Algorithm::dijkstras_algorithm(Table &table)
{
    m_logger << "Calculate hops" << "\n";
    for (auto row = table.begin(); row != table.end(); ++row) {
        QSet<quint32> open;
        for (auto cell = row->neighbors.begin(); cell != row->neighbors.end(); ++cell) {
            cell->hop = Element::kUnreachable;
            open.insert(cell.key());
        }
        auto own = row->neighbors.find(row.key());
        if (own != row->neighbors.end())
            own->hop = 0;
        // Settles the nearest open column, then offers its neighbours one hop more. In a chain 4 -
        // 7 - 9, the row of 4 gets 0, 1 and 2. It stops when the columns still open are out of
        // reach, so h + 1 is never formed from kUnreachable.
        forever {
            quint32 column = 0;
            quint32 h = Element::kUnreachable;
            for (auto cell = row->neighbors.constBegin(); cell != row->neighbors.constEnd(); ++cell) {
                if (open.contains(cell.key()) && cell->hop < h) {
                    h = cell->hop;
                    column = cell.key();
                }
            }
            if (h == Element::kUnreachable)
                break;
            const Anchor &via = table[column];
            for (auto cell = row->neighbors.begin(); cell != row->neighbors.end(); ++cell) {
                if (via.neighbors.value(cell.key()).lqi != 0 && h + 1 < cell->hop)
                    cell->hop = h + 1;
            }
            open.remove(column);
        }
        progress_checkpoint();
        if (terminated())
            return;
    }
    print_anchors(table, false, false, false, true);
}

void Algorithm::progress_checkpoint()
{
    const double a = progress;
    const double b = a > 100 ? 100 : a + progress_step;
    progress = b;
    // Signals only when the rounded percentage changes. With 400 rows a step is 0.25, so the first
    // signal, 1, comes at the second checkpoint, where 0.5 rounds up.
    if (std::lround(b) != std::lround(a))
        emit Progress(uint(std::lround(b)));
}

QJsonDocument Algorithm::getResult() const
{
    QJsonArray entries;
    for (const Area &area : m_areas) {
        for (auto it = area.slotMap.constBegin(); it != area.slotMap.constEnd(); ++it) {
            if (it->slot == SyncSlot::kNoSlot)
                continue;
            // The numbers go in as qint64, which holds every quint32 value where int would not.
            entries.append(QJsonObject{{QStringLiteral("addr"), qint64(it.key())},
                                     {KeyUid, QString::fromUtf8(it->uid)},
                                     {QStringLiteral("slot"), qint64(it->slot)},
                                     {QStringLiteral("master"), qint64(it->master)}});
        }
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("slots"), entries}});
}

void Algorithm::print_anchors(const Table &table, bool lqi, bool summ, bool initial, bool hop)
{
    if (!m_logger.isOpen())
        return;
    // Width of one cell: LQI takes 4, a weight 1 digit, an initial weight 3 with its brackets, a
    // hop 2. Column headings need at least 4, so narrower cells get more padding: a lone weight is
    // 1 + 4 wide, the same 5 as a heading with its blank.
    const int w = (lqi ? 4 : 0) + (summ ? 1 : 0) + (initial ? 3 : 0) + (hop ? 2 : 0);
    const int h = qMax(w, 4);
    const QString padding(w < 4 ? 5 - w : 1, QLatin1Char(' '));
    // Ten blanks match the start of each line: id 4, router mark 1, role 2 and three spaces.
    QString header(10, QLatin1Char(' '));
    for (auto row = table.constBegin(); row != table.constEnd(); ++row)
        header += Logger::padded(id(row.key()), h) + QLatin1Char(' ');
    m_logger << header << "\n";
    // Indexed by Anchor::Role, so the order has to follow that enum.
    static const char *const roles[] = {"--", "sd", "sc", "sm"};
    for (auto row = table.constBegin(); row != table.constEnd(); ++row) {
        QString line = Logger::padded(id(row.key()), 4) + QLatin1Char(' ') + (row->router ? "r" : "-")
            + QLatin1Char(' ') + QLatin1String(row->role >= 0 && row->role <= 3 ? roles[row->role] : "??")
            + QLatin1Char(' ');
        for (auto column = table.constBegin(); column != table.constEnd(); ++column) {
            auto cell = row->neighbors.constFind(column.key());
            if (cell == row->neighbors.constEnd()) {
                line += QString(w, QLatin1Char('-'));
            } else {
                if (lqi)
                    line += Logger::padded(id(cell->lqi), 4);
                if (summ)
                    line += id(cell->value);
                if (initial)
                    line += QLatin1Char('(') + id(cell->initial_value) + QLatin1Char(')');
                if (hop)
                    line += Logger::padded(id(cell->hop), 2);
            }
            line += padding;
        }
        if (summ)
            line += id(row->summ());
        if (initial)
            line += QLatin1Char('(') + id(row->initial_summ()) + QStringLiteral(") ");
        if (hop) {
            quint32 maximum = 0;
            quint32 count = 0;
            row->get_maximum_hop(maximum, count);
            line += id(maximum) + QLatin1Char('-') + id(count);
        }
        m_logger << line << "\n";
    }
    m_logger << "\n";
}

// Members appear in list order, which calc_sync() keeps ascending.
void Algorithm::printC1C2(const QList<quint32> &c1, const QList<quint32> &c2)
{
    QString first = QStringLiteral("    C1 = { ");
    for (const quint32 member : c1)
        first += id(member) + QLatin1Char(' ');
    QString second = QStringLiteral("    C2 = { ");
    for (const quint32 member : c2)
        second += id(member) + QLatin1Char(' ');
    m_logger << first << "};" << "\n" << second << "};" << "\n";
}

}
