#pragma once

#include "document/enotify.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QImage>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <utility>
#include <vector>

class Anchor;
class DataNode;
class Document;
class IProperties;
class NodesModel;
class TDOAModel;
class TDOAScheduleItem;
class TDOAScheduleView;

// The rows of the schedule dock's connector table: one per connector that the document's
// schedule view holds (planned, live, both compared, or sniffed, by the view's mode), and,
// unless edges are locked, an entry row ("*") into which the user types a new connector of
// the selected schedule. Each row is checked against the schedule rules (tooltips, error
// icons, text colour), cells of connectors related to the selected rows are tinted, and the
// Bias column shows how the source anchor hears the destination ("al_bs" of its node).
//
// The model never owns schedule items or anchors. Whoever shows it (the table view) relays
// the TDOA model's item notifications: Insert to insert, Remove to remove, Update to
// update(item), Clear to clear and Refresh to refresh; the model follows the document's
// places, anchors and node parameters itself. There are no rows while the TDOA model has
// no selected schedule.
//
// Edits go to the TDOA model (insertScheduleItem, updateScheduleItem), never straight into
// the rows: the row changes when the relayed notification comes back.
//
// Sorting moves rows with a layout change, so a view keeps its selection and current cell
// on the same connectors; every model reset (refresh, clear, lock, removeAnchors) empties
// the selected set along with the view's selection.
class ScheduleItemTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        ColumnSource = 0,
        ColumnDestination,
        ColumnSlot,
        ColumnBias,
        ColumnDimension,
        ColumnDistance,
        ColumnBoundary,
        ColumnMargin,
        ColumnCount
    };

    // Filter bit: only connectors with an anchor in the current site or area.
    enum FilterBit { FilterCurrentPlace = 1 };

    // One row: a connector and the two anchors its uids named when the row was built or
    // last rebuilt (updateItem). An anchor deleted later is cleared from the row by the
    // anchor notifications.
    class ModelItem
    {
    public:
        // What validate finds wrong with a connector; 0 means valid. 0x100 is never set.
        enum Flag : uint {
            SourceMissing = 0x1,
            DestinationMissing = 0x2,
            SameAnchors = 0x4,          // one anchor at both ends, dimension not 0
            DifferentAnchors = 0x8,     // dimension 0 between two anchors
            DifferentAreas = 0x10,
            LiveDimension = 0x20,       // planned and seen live with another value
            LiveEdgeType = 0x40,
            LiveMargin = 0x80,
            TooFar = 0x200,             // over 50 m, or over 80 m for dimension 1
            MarginTooLarge = 0x400,     // over 50 m
            MarginTooSmall = 0x800,     // under 1 m for dimension 1
            SourceOverused = 0x1000,    // the source is in more than 10 connectors
            DestinationOverused = 0x2000,
            AllFlags = 0x3eff
        };

        // Connectors per anchor over a list of rows: a row counts once for each distinct
        // anchor at its ends, and a missing anchor is counted under null like any other.
        using AnchorUses = QHash<const Anchor *, int>;
        static AnchorUses countAnchorUses(const QList<ModelItem *> &rows);
        static const int MaxAnchorUses = 10;

        // Planar distance between the anchors in millimetres (heights do not count);
        // invalid when either anchor is missing.
        QVariant getDistance() const;
        // The flags of this connector, anchors counted over the rows (this one among them).
        uint validate(const QList<ModelItem *> &rows) const;
        // The same with the counts of those rows computed beforehand.
        uint validate(const AnchorUses &uses) const;
        // Only the wanted flags; with anyIsEnough it may stop at the first one found (the
        // result is then non-zero exactly when validate has one of them).
        uint check(const AnchorUses &uses, uint wanted, bool anyIsEnough) const;

        // The anchors' areas and distance are read once for the pair of anchors the row
        // holds and kept until the row's anchors change or the model learns that one of
        // them changed (a table queries them many times per paint).
        void forgetAnchorFacts() { m_factsValid = false; }

        TDOAScheduleItem *item = nullptr;
        Anchor *source = nullptr;
        Anchor *destination = nullptr;
        QString bias;

    private:
        void readAnchorFacts() const;

        mutable const Anchor *m_factsSource = nullptr;
        mutable const Anchor *m_factsDestination = nullptr;
        mutable bool m_factsValid = false;
        mutable bool m_sameArea = true;
        mutable qint64 m_distanceMm = 0;
    };

    explicit ScheduleItemTableModel(QObject *parent = nullptr);
    ~ScheduleItemTableModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Edit role on editable cells, check state on the Boundary check box; a row edit goes
    // to TDOAModel::updateScheduleItem, the entry row makes a new connector of the
    // selected schedule and hands it to TDOAModel::insertScheduleItem.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The column and order are kept and applied again after every refresh. A column
    // outside the table keeps the view's order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    Document *getDocument() const;
    // Follows the new document's places, anchors and node parameters and refreshes;
    // nothing for the current document.
    void setDocument(Document *document);

    // Rebuilds every row from the schedule view (the selected set empties).
    void refresh();
    // No rows (the document stays).
    void clear();
    // FilterBit bits; refreshes.
    void setFilter(int filter);
    int getFilter() const { return m_filter; }
    // Locked: every cell read-only and no entry row.
    void setLockScheduleEdges(bool locked);
    bool isLocked() const { return m_locked; }

    // Single connectors of the schedule view. insert announces a new row where the entry
    // row stood (one past the new record), so a view whose current cell was on the entry
    // row finds it on the new connector; a connector already listed is only redrawn.
    void insert(TDOAScheduleItem *item);
    // Connectors the schedule view has gained, many at a time (an import's): listed as a
    // refresh would list them (the filter applied), after the others, which stay as they
    // are; announced as one insertion, in the way insert announces one.
    void appendItems(const QList<TDOAScheduleItem *> &items);
    void remove(TDOAScheduleItem *item);
    // A changed connector: its anchors are looked up again and every cell is redrawn
    // (the checks of other rows may change with it).
    void update(TDOAScheduleItem *item);
    // Every cell; a negative row means every row.
    void update();
    void update(int row);

    // Points the record at the item and looks both anchors up again by uid.
    void updateItem(TDOAScheduleItem *item, ModelItem *record);
    // Appends a record for the item without announcing it.
    ModelItem *appendItem(TDOAScheduleItem *item);
    ModelItem *findItem(TDOAScheduleItem *item) const;
    int findDataRow(TDOAScheduleItem *item) const;
    // Column 0 of the item's row (the item is the index's internal pointer); invalid when
    // it is not listed.
    QModelIndex findData(TDOAScheduleItem *item) const;
    // The connector of a row; null for the entry row and anything past it.
    TDOAScheduleItem *getData(int row) const;
    int recordCount() const { return m_rows.size(); }

    // The rows selected in the view; rows that are not connector rows are ignored.
    void setSelectedRows(const QSet<int> &rows);

    // The Bias column, shown only while live connectors are (modes 2 and 3).
    void updateBias();
    void updateBias(Anchor *anchor);
    void clearBias(Anchor *anchor);

    // Anchor notifications. An update redraws the anchor's own rows; its cost grows with
    // them, not with the table (the stream's heartbeats update every anchor in turn).
    void updateAnchor(Anchor *anchor);
    void removeAnchor(Anchor *anchor);
    void removeAnchors();

    // The schedule view's mode shows planned connectors (modes 1 and 3) / live ones (2, 3).
    bool showPlanItems() const;
    bool showLiveItems() const;

    // The name shown for an anchor, by the preferences "show_anchor_name" and
    // "show_anchor_mac": "A1", "A1 (AABBCCDDEEFF)", "(AABBCCDDEEFF)" or "A1 (unassociated)".
    // Without an anchor, the fallback MAC in brackets, or nothing.
    static QVariant anchorName(const Anchor *anchor, const QString &fallbackMac);

    // Cell values, one per role.
    QVariant dataDisplayRole(int column, const ModelItem *record) const;
    QVariant dataEditRole(int column, const ModelItem *record) const;
    QVariant dataToolTipRole(int column, const ModelItem *record) const;
    QVariant dataFontRole(int column, const ModelItem *record) const;
    QVariant dataDecorationRole(int column, const ModelItem *record) const;
    QVariant dataBackgroundRole(int column, const ModelItem *record) const;
    QVariant dataForegroundRole(int column, const ModelItem *record) const;
    QVariant dataCheckStateRole(int column, const ModelItem *record) const;
    QVariant dataUserRole(int column, const ModelItem *record) const;
    // Planned and live value of a key ("dimension"), Boundary and Margin: one value when
    // they agree, "live/planned" when they differ.
    QVariant dataDisplay(const ModelItem *record, const QString &key) const;
    QVariant dataDisplayBE(const ModelItem *record) const;
    QVariant dataDisplayMargin(const ModelItem *record) const;

public slots:
    void onNotifyPlaceEvent(eNotify code, IProperties *item);
    void onNotifyAnchorEvent(eNotify code, Anchor *anchor);
    // A changed "al_bs" report of an anchor's node updates that anchor's bias texts.
    void onParameterReceived(DataNode *node, QString key, QJsonValue value, bool changed);

private:
    using RecordIndex = std::vector<std::pair<TDOAScheduleItem *, ModelItem *>>;

    TDOAModel *tdoaModel() const;
    NodesModel *nodesModel() const;
    const TDOAScheduleView *scheduleView() const;
    int viewMode() const;
    // Rows exist only with a document whose TDOA model has a selected schedule.
    bool rowsShown() const;
    ModelItem *recordAt(int row) const;
    Anchor *findAnchor(const QString &uid) const;
    bool acceptsRow(const ModelItem *record, const QSet<QString> &areas) const;
    void deleteRecords();
    // The anchors of the records changed: the counts behind the checks and the rows by
    // anchor are stale.
    void rowsChanged()
    {
        m_anchorUsesValid = false;
        m_rowsByAnchorValid = false;
    }
    const ModelItem::AnchorUses &anchorUses() const;
    uint flagsOf(const ModelItem *record, uint wanted, bool anyIsEnough) const;
    // The rows at whose ends an anchor stands, in ascending order: those it is the source of,
    // and those it is only the destination of.
    struct AnchorRows
    {
        std::vector<int> asSource;
        std::vector<int> asDestination;
    };
    // The rows of the anchor, found without a walk through the table: the index is built
    // once after the rows, their order or their anchors changed, and serves every anchor
    // notification until the next such change (a heartbeat of thousands of anchors).
    const AnchorRows &rowsOf(const Anchor *anchor) const;
    // Announces the rows, given in ascending order, a run of adjacent rows at a time.
    void announceRows(const std::vector<int> &rows);
    // Stores the new bias texts of the rows whose source is the anchor.
    void applyBias(Anchor *anchor, const std::vector<int> &rows);
    // Empties the bias of the rows (of one source anchor).
    void clearBias(const std::vector<int> &rows);
    void showBiasColumn(bool shown);
    void connectDocument(bool connected);
    // The source column's order, with the names read once per anchor.
    void sortBySource(Qt::SortOrder order);
    // The index entry of the item, or where it would go.
    RecordIndex::iterator recordPosition(TDOAScheduleItem *item);
    void indexRecord(TDOAScheduleItem *item, ModelItem *record);
    void unindexRecord(TDOAScheduleItem *item);

    QPointer<Document> m_document;
    QList<ModelItem *> m_rows;
    // Records of rows a clear took away, owned here until the next refresh uses or frees them.
    QList<ModelItem *> m_spareRecords;
    // The record of each listed connector, ordered by the connector's address: a refresh
    // fills and sorts it in one go, where a hash would allocate and free a node per row.
    // A connector listed twice finds its last record.
    RecordIndex m_records;
    QSet<ModelItem *> m_selected;
    QImage m_errorIcon;
    int m_filter = 0;
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_locked = false;
    // Bias texts found while the rows are rebuilt are not announced cell by cell.
    bool m_resetting = false;
    mutable ModelItem::AnchorUses m_anchorUses;
    mutable bool m_anchorUsesValid = false;
    mutable QHash<const Anchor *, AnchorRows> m_rowsByAnchor;
    mutable bool m_rowsByAnchorValid = false;
    // The bias texts of a source anchor's report by the address of the node they are for,
    // with the report they were read from: an anchor's updates (its heartbeats among them)
    // mostly come with its report as it was, which is then not read again. Holding the
    // report keeps its data from being changed in place: a new report is other data.
    struct BiasTexts
    {
        QVariant report;
        QHash<QString, QString> texts;
    };
    QHash<const Anchor *, BiasTexts> m_biasTexts;
};
