/*
 * Presents the connectors of the TDOA schedule view as table rows, with an extra entry row at the
 * end while editing is unlocked. refresh builds one record per connector, resolving its anchor
 * UIDs to pointers; later notifications patch the records. m_rows holds the display order and
 * m_records the same records sorted by item address for look-up. Anchor counts and rows by anchor
 * are caches that rowsChanged marks stale and the next reader rebuilds. Edits are checked in
 * setData and passed to the TDOA model. Rows are visible only while a schedule is selected, so row
 * signals depend on rowsShown.
 */
#include "schedule/scheduleitemtablemodel.h"
#include "schedule/scheduleitemtablemodel_p.h"

#include "app/vornsetting.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/iplaceitem.h"
#include "document/nodeparameters.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "document/tdoascheduleview.h"
#include "views/comparevariants.h"

#include <QColor>
#include <QFont>
#include <QJsonArray>
#include <QJsonObject>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

using namespace ScheduleItemTableModelDetail;

// ---------------------------------------------------------------------------------------
// ModelItem

ScheduleItemTableModel::ModelItem::AnchorUses
ScheduleItemTableModel::ModelItem::countAnchorUses(const QList<ModelItem *> &rows)
{
    // Counts rows per anchor, a connector from an anchor to itself once. Missing anchors share the
    // null key: the rows A to B, A to A and A to nothing give A 3, B 1 and null 1.
    AnchorUses uses;
    uses.reserve(rows.size());
    for (const ModelItem *row : rows) {
        if (!row)
            continue;
        ++uses[row->source];
        if (row->destination != row->source)
            ++uses[row->destination];
    }
    return uses;
}

QVariant ScheduleItemTableModel::ModelItem::getDistance() const
{
    // An invalid value, not 0, stands for a distance that cannot be measured, so that it differs
    // from two anchors at the same spot.
    if (!source || !destination)
        return QVariant();
    return planarDistanceMm(source, destination);
}

uint ScheduleItemTableModel::ModelItem::validate(const QList<ModelItem *> &rows) const
{
    // This overload counts the whole table again for one row. For many rows the counts should be
    // made once and shared, as flagsOf does.
    return validate(countAnchorUses(rows));
}

void ScheduleItemTableModel::ModelItem::readAnchorFacts() const
{
    // The cache is keyed by the two pointers alone. An anchor that moves or changes its area keeps
    // its pointer, so forgetAnchorFacts must be called then, as updateAnchor does.
    if (m_factsValid && m_factsSource == source && m_factsDestination == destination)
        return;
    m_factsSource = source;
    m_factsDestination = destination;
    m_factsValid = true;
    // With an end missing, the areas count as equal and the distance as 0, so neither
    // DifferentAreas nor TooFar adds to the flag for the missing anchor.
    m_sameArea = !source || !destination || source->getString(kArea) == destination->getString(kArea);
    m_distanceMm = source && destination ? std::llround(planarDistanceMm(source, destination)) : 0;
}

uint ScheduleItemTableModel::ModelItem::validate(const AnchorUses &uses) const
{
    return check(uses, AllFlags, false);
}

// The result holds only flags in wanted. With anyIsEnough it may hold just the first ones found:
// enough to tell whether a row has an error, not to list its errors.
uint ScheduleItemTableModel::ModelItem::check(const AnchorUses &uses, uint wanted, bool anyIsEnough) const
{
    if (!item)
        return 0;
    // The cheap rules first, so that a caller content with any flag often stops early.
    uint flags = 0;
    const auto found = [&flags, wanted, anyIsEnough]() { return anyIsEnough && (flags & wanted); };
    // These two rules are tested even when not wanted, as they cost next to nothing; masking with
    // wanted at each return takes them out again.
    if (!source)
        flags |= SourceMissing;
    if (!destination)
        flags |= DestinationMissing;
    if (wanted & (SourceOverused | DestinationOverused)) {
        // A missing anchor is looked up under the null key, so once more than MaxAnchorUses rows
        // lack an anchor, those rows are marked overused as well as missing.
        if (uses.value(source) > MaxAnchorUses)
            flags |= SourceOverused;
        if (uses.value(destination) > MaxAnchorUses)
            flags |= DestinationOverused;
    }
    if (found())
        return flags & wanted;

    // Only a connector that is both planned and live has two sets of values to compare; for the
    // others a difference would have no meaning.
    if ((wanted & (LiveDimension | LiveEdgeType | LiveMargin)) && itemKind(item) == kPlannedAndLive) {
        const QVariantMap alive = aliveOf(item);
        if (item->value(kDimension) != alive.value(kDimension))
            flags |= LiveDimension;
        if (item->value(kMargin) != alive.value(kMargin))
            flags |= LiveMargin;
        if (item->value(kEdgeType) != alive.value(kEdgeType))
            flags |= LiveEdgeType;
        if (found())
            return flags & wanted;
    }

    // The rules on the pair of anchors need both ends. Margins can be judged without them, so a
    // connector still lacking an anchor gets its margin checked.
    const bool anchorRules = source && destination && (wanted & (SameAnchors | DifferentAnchors | DifferentAreas | TooFar));
    if (!anchorRules && !(wanted & (MarginTooLarge | MarginTooSmall)))
        return flags & wanted;
    const int dimension = item->getInt(kDimension);

    if (wanted & (MarginTooLarge | MarginTooSmall)) {
        const qint64 margin = marginMm(item);
        if (margin > kLargestMarginMm)
            flags |= MarginTooLarge;
        // The lower limit holds for dimension 1 only, while the upper limit above holds for each
        // dimension.
        if (dimension == 1 && margin < kSmallestLinearMarginMm)
            flags |= MarginTooSmall;
        if (found())
            return flags & wanted;
    }
    if (!anchorRules)
        return flags & wanted;

    // Dimension 0 calls for one anchor at both ends and the other dimensions for two different
    // ones, so for a given row at most one of these two flags can be set.
    if (source == destination && dimension != 0)
        flags |= SameAnchors;
    if (dimension == 0 && source != destination)
        flags |= DifferentAnchors;
    if (found() || !(wanted & (DifferentAreas | TooFar)))
        return flags & wanted;
    // Areas and distance come last: they are the costliest to read when the cached pair does not
    // match.
    readAnchorFacts();
    if (!m_sameArea)
        flags |= DifferentAreas;
    // Dimension 1 has to exceed both limits to be flagged, the others only kLongestMm.
    if (m_distanceMm > kLongestMm && (dimension != 1 || m_distanceMm > kLongestLinearMm))
        flags |= TooFar;
    return flags & wanted;
}

// ---------------------------------------------------------------------------------------
// The model

ScheduleItemTableModel::ScheduleItemTableModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_errorIcon(QImage(kErrorIcon).scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation))
{
}

ScheduleItemTableModel::~ScheduleItemTableModel()
{
    // The records belong to this model, the spare ones included; the schedule items they point to
    // do not and are left alone.
    qDeleteAll(m_rows);
    qDeleteAll(m_spareRecords);
}

Document *ScheduleItemTableModel::getDocument() const
{
    return m_document;
}

void ScheduleItemTableModel::setDocument(Document *document)
{
    if (document == m_document)
        return;
    // The old document has to be disconnected while m_document still names it, since
    // connectDocument works on that member for both directions.
    connectDocument(false);
    m_document = document;
    connectDocument(true);
    refresh();
}

void ScheduleItemTableModel::connectDocument(bool connected)
{
    if (!m_document)
        return;
    PlaceModel *places = m_document->getPlaceModel();
    NodesModel *nodes = m_document->getNodesModel();
    if (!connected) {
        // The wildcards drop each connection from these senders to this model, so one added below
        // needs no counterpart here.
        disconnect(places, nullptr, this, nullptr);
        disconnect(nodes, nullptr, this, nullptr);
        disconnect(m_document, nullptr, this, nullptr);
        return;
    }
    connect(places, &PlaceModel::NotifyEvent, this, &ScheduleItemTableModel::onNotifyPlaceEvent);
    connect(nodes, &NodesModel::NotifyAnchorEvent, this, &ScheduleItemTableModel::onNotifyAnchorEvent);
    connect(nodes, &NodesModel::ParameterReceived, this, &ScheduleItemTableModel::onParameterReceived);
    // The rows point into the document's schedules: they must not outlive it.
    connect(m_document, &QObject::destroyed, this, &ScheduleItemTableModel::clear);
}

TDOAModel *ScheduleItemTableModel::tdoaModel() const
{
    return m_document ? m_document->getTDOAModel() : nullptr;
}

NodesModel *ScheduleItemTableModel::nodesModel() const
{
    return m_document ? m_document->getNodesModel() : nullptr;
}

const TDOAScheduleView *ScheduleItemTableModel::scheduleView() const
{
    TDOAModel *tdoa = tdoaModel();
    return tdoa ? tdoa->getScheduleView() : nullptr;
}

int ScheduleItemTableModel::viewMode() const
{
    const TDOAScheduleView *view = scheduleView();
    // Mode 0 has neither the plan bit nor the live bit, so without a document both kinds count as
    // not shown.
    return view ? view->getMode() : 0;
}

bool ScheduleItemTableModel::showPlanItems() const
{
    return viewMode() & kPlanBit;
}

bool ScheduleItemTableModel::showLiveItems() const
{
    return viewMode() & kLiveBit;
}

bool ScheduleItemTableModel::rowsShown() const
{
    TDOAModel *tdoa = tdoaModel();
    // The records can exist while no schedule is selected; rowCount is 0 then. Changes to m_rows
    // in that state must not be announced, or views would be told of rows that rowCount denies.
    return tdoa && tdoa->getSelectedSchedule();
}

ScheduleItemTableModel::ModelItem *ScheduleItemTableModel::recordAt(int row) const
{
    // The entry row lies past the last record and gives null, which is how setData tells that a
    // new connector is wanted.
    if (row < 0 || row >= m_rows.size() || !rowsShown())
        return nullptr;
    return m_rows.at(row);
}

Anchor *ScheduleItemTableModel::findAnchor(const QString &uid) const
{
    NodesModel *nodes = nodesModel();
    return nodes && !uid.isEmpty() ? nodes->findAnchorByUID(uid) : nullptr;
}

// ---------------------------------------------------------------------------------------
// Rows

int ScheduleItemTableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !rowsShown())
        return 0;
    // With 5 connectors an unlocked table has 6 rows, row 5 being the entry row; a locked one has
    // 5.
    return m_rows.size() + (m_locked ? 0 : 1);
}

int ScheduleItemTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Must run inside a model reset, as clear does, because it announces nothing itself. The selection
// holds record pointers too and has to be cleared by the caller.
void ScheduleItemTableModel::deleteRecords()
{
    // Kept for the refresh that mostly follows a clear (the schedule view announces both).
    m_spareRecords.append(m_rows);
    m_rows.clear();
    m_records.clear();
    m_biasTexts.clear();
    rowsChanged();
}

bool ScheduleItemTableModel::acceptsRow(const ModelItem *record, const QSet<QString> &areas) const
{
    // A connector without any anchor belongs to no area, so the filter keeps it; otherwise the
    // user could not reach it to complete it.
    if (!record->source && !record->destination)
        return true;
    // One end inside the current place is enough, so connectors that cross its border are listed
    // too.
    return (record->source && areas.contains(record->source->getString(kArea)))
        || (record->destination && areas.contains(record->destination->getString(kArea)));
}

void ScheduleItemTableModel::refresh()
{
    beginResetModel();
    // While this is set, the bias methods store their texts without emitting dataChanged, which
    // must not happen inside a reset.
    m_resetting = true;
    // The selection points at records that are about to be reused for other connectors.
    m_selected.clear();
    // The rows' records serve again: a refresh of a large table would otherwise spend much
    // of its time freeing them and allocating new ones.
    QList<ModelItem *> spare;
    spare.swap(m_spareRecords);
    spare.append(m_rows);
    m_rows.clear();
    m_records.clear();
    m_biasTexts.clear();
    rowsChanged();
    const TDOAScheduleView *view = scheduleView();
    if (view) {
        const bool filtered = m_filter & FilterCurrentPlace;
        QSet<QString> areas;
        // If the current place is no IPlaceItem, the set stays empty and only connectors without
        // anchors pass the filter.
        if (filtered) {
            if (const auto *place = dynamic_cast<const IPlaceItem *>(m_document->getPlaceModel()->getCurrentPlace()))
                areas = place->getChildrenUIDs();
        }
        // One look-up table instead of a walk through the anchors per uid; the first
        // anchor not flagged deleted wins, as in NodesModel::findAnchorByUID.
        const QList<Anchor *> all = nodesModel()->getAnchors();
        QHash<QString, Anchor *> anchors;
        anchors.reserve(all.size());
        for (Anchor *anchor : all) {
            if (!anchor->isDeleted() && !anchors.contains(anchor->getUID()))
                anchors.insert(anchor->getUID(), anchor);
        }
        QString buffer;
        const auto anchorOf = [&anchors, &buffer](const TDOAScheduleItem *item, const QString &key) -> Anchor * {
            const QString &uid = storedText(*item, key, buffer);
            return uid.isEmpty() ? nullptr : anchors.value(uid);
        };
        // Rows of one source anchor mostly follow each other: the last source found serves again.
        QString lastSource;
        Anchor *lastSourceAnchor = nullptr;
        const auto sourceOf = [&](const TDOAScheduleItem *item) -> Anchor * {
            const QString &uid = storedText(*item, kSrcUid, buffer);
            if (uid.isEmpty())
                return nullptr;
            // lastSource starts empty and empty UIDs have returned already, so the first connector
            // with a source does a real look-up. A UID without an anchor is remembered as null in
            // the same way.
            if (uid != lastSource) {
                lastSource = uid;
                lastSourceAnchor = anchors.value(uid);
            }
            return lastSourceAnchor;
        };
        m_rows.reserve(view->size());
        m_records.reserve(size_t(view->size()));
        for (TDOAScheduleItem *item : *view) {
            ModelItem *record = nullptr;
            if (spare.isEmpty()) {
                record = new ModelItem;
            } else {
                // A reused record is set back to its initial state in full, so no bias text,
                // cached facts or anchors of its former connector survive.
                record = spare.takeLast();
                *record = ModelItem();
            }
            record->item = item;
            record->source = sourceOf(item);
            record->destination = anchorOf(item, kDstUid);
            if (filtered && !acceptsRow(record, areas)) {
                // Goes back to the spare ones, where the next connector picks it up.
                spare.append(record);
                continue;
            }
            m_rows.append(record);
            m_records.emplace_back(item, record);
        }
        // By address, the last record of a connector listed twice kept.
        std::stable_sort(m_records.begin(), m_records.end(),
                         [](const RecordEntry &a, const RecordEntry &b) { return a.first < b.first; });
        // Each entry is copied down unless the next one has the same address. The sorted entries
        // (a, r1), (a, r2), (b, r3) become (a, r2), (b, r3); r1 keeps its row in m_rows but is not
        // found by item.
        auto kept = m_records.begin();
        for (auto entry = m_records.begin(); entry != m_records.end(); ++entry) {
            if (std::next(entry) == m_records.end() || std::next(entry)->first != entry->first)
                *kept++ = *entry;
        }
        m_records.erase(kept, m_records.end());
        // The rows are complete now, so anything cached from here on, starting with the rows by
        // anchor that updateBias asks for, counts them all.
        rowsChanged();
        updateBias();
    }
    // Records left over when the table has shrunk or the filter rejects more than before.
    qDeleteAll(spare);
    m_resetting = false;
    endResetModel();
    // Sorted after the reset has ended, because sort announces a layout change of its own. This
    // restores the order last chosen, as the view delivers the connectors in its own order.
    sort(m_sortColumn, m_sortOrder);
}

void ScheduleItemTableModel::clear()
{
    beginResetModel();
    m_selected.clear();
    deleteRecords();
    endResetModel();
}

void ScheduleItemTableModel::setFilter(int filter)
{
    m_filter = filter;
    refresh();
}

void ScheduleItemTableModel::setLockScheduleEdges(bool locked)
{
    // A reset, since the entry row comes or goes with the lock; the stored selection is cleared
    // along with the one that views lose.
    beginResetModel();
    m_locked = locked;
    m_selected.clear();
    endResetModel();
}

void ScheduleItemTableModel::insert(TDOAScheduleItem *item)
{
    if (!item)
        return;
    // A connector already listed is only repainted: its anchors are not resolved again here, which
    // update(item) does.
    if (findItem(item)) {
        update(findDataRow(item));
        return;
    }
    if (!rowsShown()) {
        appendItem(item);
        return;
    }
    // Announced past the entry row: the entry row's index becomes the new connector's and
    // a new entry row follows it.
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    appendItem(item);
    endInsertRows();
    const int record = m_rows.size() - 1;
    // With 3 connectors and an entry row, row 4 is announced while the record lands at row 3. Row
    // 3, formerly the entry row, is therefore repainted, and the headers of rows 3 and 4 are
    // renewed. In a locked table both numbers are 3 and nothing more is needed.
    if (record < row) {
        emit dataChanged(index(record, 0), index(record, ColumnCount - 1));
        emit headerDataChanged(Qt::Vertical, record, row);
    }
}

void ScheduleItemTableModel::appendItems(const QList<TDOAScheduleItem *> &items)
{
    if (items.isEmpty())
        return;
    const bool filtered = m_filter & FilterCurrentPlace;
    QSet<QString> areas;
    if (filtered && m_document) {
        if (const auto *place = dynamic_cast<const IPlaceItem *>(m_document->getPlaceModel()->getCurrentPlace()))
            areas = place->getChildrenUIDs();
    }
    // The records, as a refresh would list them; a connector listed already (or twice in
    // the batch) gets no second row.
    QSet<const TDOAScheduleItem *> batch;
    RecordIndex added;
    added.reserve(size_t(items.size()));
    for (TDOAScheduleItem *item : items) {
        // findItem knows only the rows already listed; the batch set catches an item that occurs
        // twice in this call, because m_records is extended at the very end.
        if (!item || findItem(item) || batch.contains(item))
            continue;
        batch.insert(item);
        auto *record = new ModelItem;
        record->item = item;
        record->source = findAnchor(item->getString(kSrcUid));
        record->destination = findAnchor(item->getString(kDstUid));
        if (filtered && !acceptsRow(record, areas)) {
            delete record;
            continue;
        }
        added.emplace_back(item, record);
    }
    // Left before any announcement, as Qt has no way to announce an insertion of zero rows.
    if (added.empty())
        return;

    // Announced past the entry row, as insert does for one.
    const bool announce = rowsShown();
    // With 3 connectors, an entry row and 2 additions, first is 4 and rows 4 to 5 are announced.
    // The records take rows 3 and 4, and row 5 becomes the entry row.
    const int first = rowCount();
    const int firstRecord = m_rows.size();
    if (announce)
        beginInsertRows(QModelIndex(), first, first + int(added.size()) - 1);
    // The counts behind the checks and the rows by anchor take the new rows in, rather than
    // being counted again over the whole table at the next paint.
    const bool usesValid = m_anchorUsesValid;
    // Both states are read before rowsChanged marks the caches stale. A cache that was stale
    // already is not extended and is rebuilt in full when next asked for.
    const bool rowsByAnchorValid = m_rowsByAnchorValid;
    rowsChanged();
    for (const RecordEntry &entry : added) {
        ModelItem *record = entry.second;
        const int row = m_rows.size();
        m_rows.append(record);
        if (usesValid) {
            // The same counting as in countAnchorUses and rowsOf, an anchor at both ends counting
            // once; the three places have to agree.
            ++m_anchorUses[record->source];
            if (record->destination != record->source)
                ++m_anchorUses[record->destination];
        }
        if (rowsByAnchorValid) {
            // New rows have the highest numbers, so the lists stay ascending, which updateAnchor,
            // announceRows and applyBias rely on.
            if (record->source)
                m_rowsByAnchor[record->source].asSource.push_back(row);
            if (record->destination && record->destination != record->source)
                m_rowsByAnchor[record->destination].asDestination.push_back(row);
        }
    }
    m_anchorUsesValid = usesValid;
    m_rowsByAnchorValid = rowsByAnchorValid;
    // Merged into the index in one go: an insertion each would move the whole index.
    std::sort(added.begin(), added.end(), [](const RecordEntry &a, const RecordEntry &b) { return a.first < b.first; });
    const auto middle = m_records.insert(m_records.end(), added.begin(), added.end());
    // Both halves are sorted by address and share no item, so the merge restores the order that
    // findItem's binary search needs.
    std::inplace_merge(m_records.begin(), middle, m_records.end(),
                       [](const RecordEntry &a, const RecordEntry &b) { return a.first < b.first; });
    if (!announce)
        return;
    endInsertRows();
    // The former entry row now shows the first new connector. In a locked table firstRecord equals
    // first, and the insertion signal says it all.
    if (firstRecord < first) {
        emit dataChanged(index(firstRecord, 0), index(m_rows.size() - 1, ColumnCount - 1));
        emit headerDataChanged(Qt::Vertical, firstRecord, rowCount() - 1);
    }
    if (showLiveItems()) {
        // Collected as a set, so an anchor that heads many of the new rows has its bias report
        // applied once.
        QSet<Anchor *> sources;
        for (int row = firstRecord; row < m_rows.size(); ++row) {
            if (Anchor *source = m_rows.at(row)->source)
                sources.insert(source);
        }
        for (Anchor *source : qAsConst(sources))
            updateBias(source);
    }
}

void ScheduleItemTableModel::remove(TDOAScheduleItem *item)
{
    ModelItem *record = findItem(item);
    if (!record)
        return;
    // The position is searched for in the list, because the record does not know its row and
    // sorting moves it.
    const int row = m_rows.indexOf(record);
    const bool announce = rowsShown();
    if (announce)
        beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    unindexRecord(item);
    m_selected.remove(record);
    rowsChanged();
    if (announce)
        endRemoveRows();
    // Deleted last, when the rows, the index and the selection no longer point to it.
    delete record;
}

void ScheduleItemTableModel::update(TDOAScheduleItem *item)
{
    if (ModelItem *record = findItem(item))
        updateItem(item, record);
    // The whole table is repainted: changing one connector's anchors changes how often those are
    // used, and with it the checks of other rows.
    update();
}

void ScheduleItemTableModel::update()
{
    const int rows = rowCount();
    if (rows > 0)
        emit dataChanged(index(0, 0), index(rows - 1, ColumnCount - 1));
}

void ScheduleItemTableModel::update(int row)
{
    // A negative row, as findDataRow gives for an item not listed, means repainting everything.
    if (row < 0) {
        update();
        return;
    }
    if (row < rowCount())
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void ScheduleItemTableModel::updateItem(TDOAScheduleItem *item, ModelItem *record)
{
    if (!record)
        return;
    // The record is moved in the index before its item is replaced, as the old item is the key to
    // remove.
    if (record->item != item) {
        // The entry is removed only if it leads to this record; for a connector listed twice it
        // may belong to the other one. A new record has no item yet and so has nothing to remove.
        if (findItem(record->item) == record)
            unindexRecord(record->item);
        if (item)
            indexRecord(item, record);
    }
    record->item = item;
    record->source = item ? findAnchor(item->getString(kSrcUid)) : nullptr;
    record->destination = item ? findAnchor(item->getString(kDstUid)) : nullptr;
    record->forgetAnchorFacts();
    rowsChanged();
}

ScheduleItemTableModel::ModelItem *ScheduleItemTableModel::appendItem(TDOAScheduleItem *item)
{
    auto *record = new ModelItem;
    // Called with the new record still without an item, so updateItem enters it in the index; only
    // its place in the row order is left to add here.
    updateItem(item, record);
    m_rows.append(record);
    rowsChanged();
    return record;
}

ScheduleItemTableModel::ModelItem *ScheduleItemTableModel::findItem(TDOAScheduleItem *item) const
{
    if (!item)
        return nullptr;
    // Binary search by item address. It finds the first entry not below the item, which may be
    // another item or the end, hence the check that follows.
    const auto found = std::lower_bound(m_records.begin(), m_records.end(), item, entryBefore);
    return found != m_records.end() && found->first == item ? found->second : nullptr;
}

ScheduleItemTableModel::RecordIndex::iterator ScheduleItemTableModel::recordPosition(TDOAScheduleItem *item)
{
    return std::lower_bound(m_records.begin(), m_records.end(), item, entryBefore);
}

void ScheduleItemTableModel::indexRecord(TDOAScheduleItem *item, ModelItem *record)
{
    const auto position = recordPosition(item);
    // An item has at most one entry, so a second record for it takes over the existing entry.
    if (position != m_records.end() && position->first == item)
        position->second = record;
    else
        m_records.insert(position, {item, record});
}

void ScheduleItemTableModel::unindexRecord(TDOAScheduleItem *item)
{
    const auto position = recordPosition(item);
    if (position != m_records.end() && position->first == item)
        m_records.erase(position);
}

int ScheduleItemTableModel::findDataRow(TDOAScheduleItem *item) const
{
    ModelItem *record = findItem(item);
    return record ? m_rows.indexOf(record) : -1;
}

QModelIndex ScheduleItemTableModel::findData(TDOAScheduleItem *item) const
{
    const int row = findDataRow(item);
    // A record can exist while no rows are shown; an index for it would point outside the table.
    if (row < 0 || row >= rowCount())
        return QModelIndex();
    return createIndex(row, 0, item);
}

TDOAScheduleItem *ScheduleItemTableModel::getData(int row) const
{
    ModelItem *record = recordAt(row);
    return record ? record->item : nullptr;
}

void ScheduleItemTableModel::setSelectedRows(const QSet<int> &rows)
{
    // Records are kept instead of row numbers, so the selection stays with its connectors when the
    // table is sorted. The entry row has no record and is skipped.
    m_selected.clear();
    for (const int row : rows) {
        if (row >= 0 && row < m_rows.size())
            m_selected.insert(m_rows.at(row));
    }
    update();
}

// ---------------------------------------------------------------------------------------
// Checks

const ScheduleItemTableModel::ModelItem::AnchorUses &ScheduleItemTableModel::anchorUses() const
{
    // Counted at the first request after a change and then shared by all rows, so painting does
    // not count the table once per cell.
    if (!m_anchorUsesValid) {
        m_anchorUses = ModelItem::countAnchorUses(m_rows);
        m_anchorUsesValid = true;
    }
    return m_anchorUses;
}

uint ScheduleItemTableModel::flagsOf(const ModelItem *record, uint wanted, bool anyIsEnough) const
{
    return record->check(anchorUses(), wanted, anyIsEnough);
}

// ---------------------------------------------------------------------------------------
// Bias

void ScheduleItemTableModel::updateBias()
{
    const bool live = showLiveItems();
    if (live) {
        QList<Anchor *> anchors = nodesModel()->getAnchors();
        // Rows being rebuilt start without a bias: only anchors that report one have any
        // rows to change.
        if (m_resetting) {
            anchors.erase(std::remove_if(anchors.begin(), anchors.end(),
                                         [](Anchor *anchor) {
                                             return !NodeParameters::jsonValue(anchor->getParameter(kBias)).isArray();
                                         }),
                          anchors.end());
        }
        for (Anchor *anchor : qAsConst(anchors)) {
            if (anchor->isDeleted())
                continue;
            // A copy: applyBias emits dataChanged, and a listener that changes the rows would
            // rebuild the list being walked.
            const std::vector<int> rows = rowsOf(anchor).asSource;
            if (!rows.empty())
                applyBias(anchor, rows);
        }
    }
    // The column follows the live mode, whether or not some anchor reports a bias.
    showBiasColumn(live);
}

void ScheduleItemTableModel::updateBias(Anchor *anchor)
{
    if (!anchor)
        return;
    // Copied, as the announcements may lead to a change of the rows.
    const std::vector<int> rows = rowsOf(anchor).asSource;
    applyBias(anchor, rows);
}

void ScheduleItemTableModel::applyBias(Anchor *anchor, const std::vector<int> &rows)
{
    // Every update of an anchor comes here (a heartbeat among them): without rows of its
    // own there is nothing to read.
    if (rows.empty())
        return;
    const QVariant parameter = anchor->getParameter(kBias);
    auto known = m_biasTexts.find(anchor);
    // Compares type and data address, not content, so the test costs the same for a long report.
    // Variants sharing one payload have the same address, and the cached variant keeps that
    // payload alive, so a new report cannot reuse it. An equal report stored elsewhere is merely
    // parsed again.
    const bool sameReport = known != m_biasTexts.end() && known->report.userType() == parameter.userType()
        && known->report.constData() == parameter.constData();
    if (!sameReport) {
        const QJsonValue report = NodeParameters::jsonValue(parameter);
        if (!report.isArray()) {
            m_biasTexts.remove(anchor);
            // Only the anchor's own rows: a walk through the table per anchor would make a
            // refresh of a site whose anchors report no biases grow with its square.
            clearBias(rows);
            return;
        }
        // How the anchor hears each node, by the node's short address. Each field read as
        // a variant reads it, without converting the whole entry.
        QHash<QString, QString> texts;
        const QJsonArray entries = report.toArray();
        texts.reserve(entries.size());
        for (const QJsonValue &element : entries) {
            const QJsonObject entry = element.toObject();
            const QString address = entry.value(QLatin1String("addr")).toVariant().toString().toUpper();
            if (address.isEmpty())
                continue;
            // The raw bias is divided by 1000 and shown with three decimals: bias 1234 with lqi
            // 200 becomes 1.234:[200].
            const double biasNs = entry.value(QLatin1String("bias")).toVariant().toLongLong() / 1000.0;
            texts.insert(address, QStringLiteral("%1:[%2]")
                                      .arg(biasNs, 0, 'f', 3)
                                      .arg(entry.value(QLatin1String("lqi")).toVariant().toLongLong()));
        }
        known = m_biasTexts.insert(anchor, {parameter, texts});
    }
    // Held by value, since known points into m_biasTexts and a listener answering dataChanged may
    // change that hash.
    const QHash<QString, QString> texts = known->texts;
    const bool announce = !m_resetting && rowsShown();
    for (const int row : rows) {
        // The rows ascend, so the first one past the end finishes the walk. This happens when a
        // listener has removed rows in the meantime.
        if (row >= m_rows.size())
            break;
        ModelItem *record = m_rows.at(row);
        const DataNode *node = record->destination ? record->destination->getChildNode() : nullptr;
        if (!node)
            continue;
        // A destination that the report does not mention gives an empty text, which clears what an
        // earlier report left in the row.
        const QString text = texts.value(node->getHexAddress());
        // Unchanged rows stay silent, so repeated reports of the same values cause no repainting.
        if (text == record->bias)
            continue;
        record->bias = text;
        if (announce)
            emit dataChanged(index(row, ColumnBias), index(row, ColumnBias));
    }
}

void ScheduleItemTableModel::clearBias(Anchor *anchor)
{
    if (!anchor)
        return;
    const std::vector<int> rows = rowsOf(anchor).asSource;
    clearBias(rows);
}

void ScheduleItemTableModel::clearBias(const std::vector<int> &rows)
{
    const bool announce = !m_resetting && rowsShown();
    for (const int row : rows) {
        if (row >= m_rows.size())
            break;
        ModelItem *record = m_rows.at(row);
        // Rows that show no bias are passed over, so clearing twice emits nothing the second time.
        if (!record->destination || record->bias.isEmpty())
            continue;
        record->bias.clear();
        if (announce)
            emit dataChanged(index(row, ColumnBias), index(row, ColumnBias));
    }
}

void ScheduleItemTableModel::showBiasColumn(bool shown)
{
    // Written as QObject::parent because the model's own parent method, which takes an index,
    // hides it. If the parent is not a table view, nothing happens.
    if (auto *view = qobject_cast<QTableView *>(QObject::parent()))
        view->setColumnHidden(ColumnBias, !shown);
}

// ---------------------------------------------------------------------------------------
// Anchors

const ScheduleItemTableModel::AnchorRows &ScheduleItemTableModel::rowsOf(const Anchor *anchor) const
{
    // Static, so that a reference can be returned for an anchor without rows.
    static const AnchorRows none;
    if (!m_rowsByAnchorValid) {
        m_rowsByAnchor.clear();
        // Rows are visited from the top, so both lists of an anchor come out ascending. A row with
        // the anchor at both ends goes into asSource only, so no row is in both lists.
        for (int row = 0; row < m_rows.size(); ++row) {
            const ModelItem *record = m_rows.at(row);
            if (!record)
                continue;
            if (record->source)
                m_rowsByAnchor[record->source].asSource.push_back(row);
            if (record->destination && record->destination != record->source)
                m_rowsByAnchor[record->destination].asDestination.push_back(row);
        }
        m_rowsByAnchorValid = true;
    }
    if (!anchor)
        return none;
    const auto found = m_rowsByAnchor.constFind(anchor);
    // The reference points into the cache and lasts only until the rows change; callers that emit
    // signals while using it work on a copy.
    return found != m_rowsByAnchor.constEnd() ? found.value() : none;
}

void ScheduleItemTableModel::announceRows(const std::vector<int> &rows)
{
    const int shown = rowCount();
    // Consecutive rows are announced as one range: 2, 3, 4 and 7 give the ranges 2 to 4 and 7 to
    // 7. This needs ascending rows.
    for (size_t first = 0; first < rows.size();) {
        size_t last = first;
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1)
            ++last;
        // A range that starts past the visible rows is dropped and one that reaches past them is
        // cut, which matters when no schedule is selected and 0 rows are shown.
        if (rows[first] < shown)
            emit dataChanged(index(rows[first], 0), index(std::min(rows[last], shown - 1), ColumnCount - 1));
        first = last + 1;
    }
}

void ScheduleItemTableModel::updateAnchor(Anchor *anchor)
{
    if (!anchor)
        return;
    // Copied: a view answering an announcement may change the rows.
    const AnchorRows &found = rowsOf(anchor);
    std::vector<int> rows;
    rows.reserve(found.asSource.size() + found.asDestination.size());
    // Both lists are ascending and have no row in common, so the result is ascending without
    // repeats, as announceRows expects.
    std::merge(found.asSource.begin(), found.asSource.end(), found.asDestination.begin(), found.asDestination.end(),
               std::back_inserter(rows));
    // The anchor may have moved or changed its area behind the same pointer. Forgotten before the
    // announcement, because the repaint reads the facts again.
    for (const int row : rows)
        m_rows.at(row)->forgetAnchorFacts();
    announceRows(rows);
    if (showLiveItems())
        updateBias(anchor);
}

void ScheduleItemTableModel::removeAnchor(Anchor *anchor)
{
    if (!anchor)
        return;
    m_biasTexts.remove(anchor);
    // A copy, as rowsChanged below marks the cache it comes from as stale.
    const AnchorRows found = rowsOf(anchor);
    if (found.asSource.empty() && found.asDestination.empty())
        return;
    for (const std::vector<int> *rows : {&found.asSource, &found.asDestination}) {
        for (const int row : *rows) {
            ModelItem *record = m_rows.at(row);
            // The connectors keep their rows and their stored UIDs; only the pointers go, so the
            // checks report the anchor as missing. Both ends are tested, because a row with the
            // anchor at both ends is in the first list only.
            if (record->source == anchor)
                record->source = nullptr;
            if (record->destination == anchor)
                record->destination = nullptr;
        }
    }
    rowsChanged();
    // Every row's checks may change: the missing anchors are counted together.
    update();
}

void ScheduleItemTableModel::removeAnchors()
{
    beginResetModel();
    m_biasTexts.clear();
    // The rows stay, now without anchors, so that no record points at an anchor that is gone. The
    // bias texts, keyed by anchor, go for the same reason.
    for (ModelItem *record : qAsConst(m_rows)) {
        record->source = nullptr;
        record->destination = nullptr;
    }
    m_selected.clear();
    rowsChanged();
    endResetModel();
}

// ---------------------------------------------------------------------------------------
// Notifications

void ScheduleItemTableModel::onNotifyPlaceEvent(eNotify code, IProperties *item)
{
    // Which place changed does not matter: refresh reads the current place itself and rebuilds the
    // filtered rows from it.
    Q_UNUSED(item)
    if (code == Select || code == Remove || code == Refresh)
        refresh();
}

void ScheduleItemTableModel::onNotifyAnchorEvent(eNotify code, Anchor *anchor)
{
    switch (code) {
    case Remove:
        removeAnchor(anchor);
        break;
    case Update:
        updateAnchor(anchor);
        break;
    case Clear:
        removeAnchors();
        break;
    case Refresh:
        refresh();
        break;
    default:
        break;
    }
}

void ScheduleItemTableModel::onParameterReceived(DataNode *node, QString key, QJsonValue value, bool changed)
{
    Q_UNUSED(value)
    if (!changed || !node || key != kBias || !showLiveItems())
        return;
    // The bias belongs to the anchor that heard the others, so the rows with this anchor as their
    // source are updated.
    if (auto *anchor = dynamic_cast<Anchor *>(node->parent()))
        updateBias(anchor);
}

// ---------------------------------------------------------------------------------------
// Sorting and editing

void ScheduleItemTableModel::sort(int column, Qt::SortOrder order)
{
    // Remembered even if there is nothing to sort yet, because refresh sorts by these values once
    // it has filled the table.
    m_sortColumn = column;
    m_sortOrder = order;
    if (column < 0 || column >= ColumnCount || m_rows.size() < 2)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The old order is needed below to find which record a persistent index referred to.
    const QList<ModelItem *> before = m_rows;
    if (column == ColumnSlot) {
        // Slot number, then the section's character code (no section first).
        struct SlotKey {
            int number;
            ushort section;
            ModelItem *record;
        };
        std::vector<SlotKey> keyed;
        keyed.reserve(static_cast<size_t>(m_rows.size()));
        for (ModelItem *record : qAsConst(m_rows))
            keyed.push_back({record->item->getSlotNumber(), record->item->getSlotSection().unicode(), record});
        // Slots are compared as numbers, so slot 2 comes before slot 10, which a comparison of
        // their texts would reverse.
        sortRows(keyed, order, [](const SlotKey &a, const SlotKey &b) {
            if (a.number != b.number)
                return a.number < b.number ? -1 : 1;
            return int(a.section) - int(b.section);
        });
        for (int row = 0; row < m_rows.size(); ++row)
            m_rows[row] = keyed[static_cast<size_t>(row)].record;
    } else if (column == ColumnSource) {
        sortBySource(order);
    } else {
        sortRowsByKey(m_rows, order, [this, column](const ModelItem *record) {
            return dataDisplayRole(column, record);
        });
    }

    // Sorting moves rows but changes no anchors, so only the row numbers become stale and the
    // counts of anchor uses stay valid.
    m_rowsByAnchorValid = false;
    // Persistent indexes (the view's selection and current cell) follow their connectors.
    const QModelIndexList from = persistentIndexList();
    if (!from.isEmpty()) {
        QHash<const ModelItem *, int> rowOf;
        rowOf.reserve(m_rows.size());
        for (int row = 0; row < m_rows.size(); ++row)
            rowOf.insert(m_rows.at(row), row);
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex &index : from) {
            // Indexes on the entry row lie past the old records and stay put, as that row remains
            // last. The internal pointer is carried over unchanged.
            if (index.row() < before.size())
                to.append(createIndex(rowOf.value(before.at(index.row())), index.column(), index.internalPointer()));
            else
                to.append(index);
        }
        changePersistentIndexList(from, to);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ScheduleItemTableModel::sortBySource(Qt::SortOrder order)
{
    // One name per anchor rather than one per row: the same anchor heads many rows.
    QHash<const Anchor *, int> anchorIndex;
    std::vector<QVariant> names;
    std::vector<int> rowAnchor;
    rowAnchor.reserve(size_t(m_rows.size()));
    bool texts = true;
    const Anchor *lastAnchor = nullptr;
    int lastIndex = -1;
    for (const ModelItem *record : qAsConst(m_rows)) {
        // Rows of one source mostly follow each other.
        if (lastIndex < 0 || record->source != lastAnchor) {
            auto known = anchorIndex.constFind(record->source);
            // The key is the anchor pointer, null included, so all rows without a source share one
            // entry.
            if (known == anchorIndex.constEnd()) {
                known = anchorIndex.insert(record->source, int(names.size()));
                names.push_back(dataDisplayRole(ColumnSource, record));
                // Texts and nothing (read as an empty text) are all compared as texts by
                // compareVariants: a strict order, in which ranking the names orders the rows
                // alike.
                texts &= names.back().userType() == QMetaType::QString || !names.back().isValid();
            }
            // Outside the look-up, so a known anchor that comes up again after another one also
            // becomes the last one.
            lastAnchor = record->source;
            lastIndex = known.value();
        }
        rowAnchor.push_back(lastIndex);
    }
    // Some name is neither text nor empty, so ranking by text might not match the general
    // comparison. The names collected so far still serve as the keys.
    if (!texts) {
        sortRowsByKey(m_rows, order, [&names, &anchorIndex](const ModelItem *record) {
            return names[size_t(anchorIndex.value(record->source))];
        });
        return;
    }

    // The names ranked (equal names share a rank), then the rows dealt into their ranks in
    // table order: the stable sort that sortRowsByKey would give, in linear time.
    std::vector<QString> text(names.size());
    std::vector<int> byName(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        text[i] = names[i].toString();
        byName[i] = int(i);
    }
    // Indexes are sorted instead of the names, so that names keeps its numbering for rowAnchor.
    // Equal names may end up in any order here, as they get the same rank next.
    std::sort(byName.begin(), byName.end(), [&text](int a, int b) { return text[size_t(a)] < text[size_t(b)]; });
    std::vector<int> rank(names.size());
    int ranks = 0;
    // The names B, A, B give byName 1, 0, 2 and the ranks 1, 0, 1. The counter then stands at the
    // highest rank and is raised once more to become the number of ranks, here 2.
    for (size_t i = 0; i < byName.size(); ++i) {
        if (i > 0 && text[size_t(byName[i - 1])] != text[size_t(byName[i])])
            ++ranks;
        rank[size_t(byName[i])] = ranks;
    }
    ++ranks;
    // Mirroring the ranks instead of reversing the rows keeps rows of equal name in their table
    // order.
    if (order == Qt::DescendingOrder) {
        for (int &r : rank)
            r = ranks - 1 - r;
    }
    // Counts are entered one place up and then summed, so that start[r] becomes the first row of
    // rank r. Rows ranked 1, 0, 1 count as 0, 1, 2 and sum to 0, 1, 3: rank 0 starts at row 0 and
    // rank 1 at row 1.
    std::vector<int> start(size_t(ranks) + 1, 0);
    for (const int anchor : rowAnchor)
        ++start[size_t(rank[size_t(anchor)]) + 1];
    for (size_t r = 1; r < start.size(); ++r)
        start[r] += start[r - 1];
    // The rows are read from this copy while m_rows is overwritten in another order.
    const QList<ModelItem *> rows = m_rows;
    // Each row takes the next free place of its rank. In the example the three rows go to 1, 0 and
    // 2, so the two rows of rank 1 keep their order.
    for (int row = 0; row < rows.size(); ++row)
        m_rows[start[size_t(rank[size_t(rowAnchor[size_t(row)])])]++] = rows.at(row);
}

bool ScheduleItemTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    TDOAModel *tdoa = tdoaModel();
    if (!tdoa || !index.isValid() || (role != Qt::EditRole && role != Qt::CheckStateRole))
        return false;
    // A cell takes only what it offers: text where it is editable, a tick where it is a check box.
    const Qt::ItemFlag offered = role == Qt::EditRole ? Qt::ItemIsEditable : Qt::ItemIsUserCheckable;
    // flags decides what may be edited, so a view and a direct call are held to the same rule.
    if (!(flags(index) & offered))
        return false;
    const int column = index.column();

    // Every value is checked before a new connector is made for it.
    Anchor *anchor = nullptr;
    int dimension = 0;
    double marginMmValue = 0.0;
    switch (column) {
    case ColumnSource:
    case ColumnDestination: {
        // An invalid or null value is accepted and clears the anchor; only a value that cannot be
        // read as a pointer is refused.
        if (value.isValid() && !value.canConvert<void *>())
            return false;
        void *pointer = value.value<void *>();
        if (pointer) {
            // Only an anchor of this document, never a pointer from elsewhere.
            for (Anchor *candidate : nodesModel()->getAnchors()) {
                // Addresses are compared and the given pointer is not dereferenced, so a stale one
                // is simply not found.
                if (candidate == pointer && !candidate->isDeleted())
                    anchor = candidate;
            }
            if (!anchor)
                return false;
        }
        break;
    }
    case ColumnDimension: {
        bool ok = false;
        dimension = value.toInt(&ok);
        if (!ok || dimension < 0 || dimension > 2)
            return false;
        break;
    }
    case ColumnMargin: {
        bool ok = false;
        // Quarter millimetres, halves away from zero: 1.2345 m is 1234.5 mm.
        const double quarters = std::round(value.toDouble(&ok) * 4000.0);
        // Text such as nan or inf can convert without an error, and the range check below would
        // let a NaN through, as each comparison with it is false.
        if (!ok || !std::isfinite(quarters))
            return false;
        marginMmValue = quarters * 0.25;
        // No more than the schedule's version carries to the nodes, and never negative.
        const TDOASchedule *target = tdoa->getSelectedSchedule();
        // The selected schedule may have another version than the project, and its own decides the
        // limit.
        const int version = target ? target->getTDOAVersion() : tdoa->getTDOAVersion();
        const int largestMm = version <= 1 ? TDOAScheduleItem::MaxMarginMmV1 : TDOAScheduleItem::MaxMarginMmV2;
        if (marginMmValue < 0 || marginMmValue > largestMm)
            return false;
        break;
    }
    default:
        break;
    }

    TDOASchedule *schedule = tdoa->getSelectedSchedule();
    ModelItem *record = recordAt(index.row());
    // On the entry row a new connector is made, with the selected schedule as its parent. All
    // refusals lie above this point, so a refused value leaves no half-made connector behind.
    TDOAScheduleItem *item = record ? record->item : new TDOAScheduleItem(schedule);
    switch (column) {
    case ColumnSource:
    case ColumnDestination: {
        const QString &key = column == ColumnSource ? kSrcUid : kDstUid;
        if (anchor)
            item->insert(key, anchor->value(QStringLiteral("uid")));
        else
            item->remove(key);
        break;
    }
    case ColumnSlot:
        item->setSlot(value.toString());
        break;
    case ColumnDimension:
        item->insert(kDimension, dimension);
        TDOAScheduleItem::setDefaultDimension(dimension);
        // A margin allowed for another dimension can be too small for dimension 1, so it is raised
        // to the default; a larger one chosen by the user is kept.
        if (dimension == 1 && marginMm(item) < kSmallestLinearMarginMm)
            item->insert(kMargin, kDefaultLinearMarginMm);
        if (schedule)
            item->fixSection(schedule->getTDOAVersion());
        break;
    case ColumnBoundary:
        // Any value but 0 is stored as 1: a ticked check box delivers Qt::Checked, which is 2.
        item->insert(kEdgeType, value.toInt() != 0 ? 1 : 0);
        break;
    case ColumnMargin:
        item->insert(kMargin, marginMmValue);
        break;
    default:
        break;
    }
    // The change is handed to the TDOA model and no dataChanged is emitted here. A new connector
    // is passed on only now, when it already holds the value entered.
    if (record)
        tdoa->updateScheduleItem(item);
    else
        tdoa->insertScheduleItem(item);
    return true;
}
