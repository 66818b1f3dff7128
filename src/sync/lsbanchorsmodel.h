#pragma once

#include "document/anchortablemodel.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>

class Anchor;
class DataNode;

// The anchors of the location-service window: what each anchor is (name, MAC of its radio
// node, type, router flag, area), its sync configuration (role, slot, rate) and a verdict
// on whether its node reports the same. Edits of the role, slot and rate cells go straight
// into the anchor's "sync_cfg" and are announced through the nodes model without a change
// flag.
//
// Beside the rows the model counts how many anchors use each sync slot (shared slots are
// bold, and orange while one of them is the current row), the largest used slot and the
// lowest free slot below it (every slot above it carries an arrow). The counts cover every
// live anchor of the document, shown or not.
//
// The model works on the current document of the document registry.
class LsbAnchorsModel : public AnchorTableModel
{
    Q_OBJECT
public:
    enum eColumns {
        ColumnName = 0,
        ColumnMac = 1,
        ColumnType = 2,
        ColumnRouter = 3,
        ColumnArea = 4,
        ColumnRole = 5,
        ColumnSlot = 6,
        ColumnSfd = 7,
        ColumnState = 8,
        ColumnCount = 9
    };

    // What a node reports against its anchor's configuration.
    enum eState {
        NoReport = 0,
        AsConfigured = 1,
        Differs = 2
    };

    // Bits of the show filter: which anchors without a role or sync slot are listed.
    enum eShow {
        ShowBridges = 1,
        ShowRouters = 2,
        ShowAnchors = 4,        // anchors of type "ANCHOR"
        ShowUnassociated = 8    // anchors without a radio node
    };

    // lsbVersion is the "lsb_version" of the settings the window edits: with 1 the role
    // column is a "Master" check box.
    LsbAnchorsModel(QObject *parent, int lsbVersion);
    ~LsbAnchorsModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Rows.
    void refresh();
    // Appends the anchor when it passes the filter.
    void insertItem(Anchor *anchor);
    // Repaints the anchor's row. Whether it passes the filter is only looked at again by
    // the next refresh.
    void updateItem(Anchor *anchor);
    void removeItem(Anchor *anchor);
    int findRow(Anchor *anchor) const;
    Anchor *getAnchor(int row) const;

    // Filters; they take effect at the next refresh.
    void setFilterShows(int bits);
    // Area uids whose anchors may be listed; empty lists every area.
    void setFilterPlace(const QSet<QString> &areaUids);
    bool isItemVisible(Anchor *anchor) const;

    // Slot bookkeeping.
    void appendSlot(Anchor *anchor);
    void refreshSlots(const QList<Anchor *> &anchors);
    void refreshSlots();
    void calcNumbers(const QList<Anchor *> &anchors);
    void calcNumbers();
    // The largest used slot, -1 when none.
    int getMaxNumber() const;
    // The lowest slot up to the largest that no anchor uses, -1 when there is no gap.
    int getMinGap() const;
    // The table's current row moved: its slot becomes the one painted orange when shared.
    void setCurrentRow(int row);
    void changeSlot(int oldSlot, int newSlot);
    void updateColumn(eColumns column);

    // Edits of the sync configuration.
    void setRole(Anchor *anchor, const QVariant &value);
    void setSlot(Anchor *anchor, const QVariant &value);
    void setSFD(Anchor *anchor, const QVariant &value);

    // Display values, one per column.
    QVariant getName(Anchor *anchor) const;
    QVariant getMac(Anchor *anchor) const;
    QVariant getType(Anchor *anchor) const;
    QVariant getRouter(Anchor *anchor) const;
    QVariant getArea(Anchor *anchor) const;
    QVariant getRole(Anchor *anchor) const;
    QVariant getSlot(Anchor *anchor) const;
    QVariant getSFD(Anchor *anchor) const;
    QVariant getState(Anchor *anchor) const;

    // The longest texts the State column may show, for sizing it.
    QStringList getLongestStates() const;
    // The node's superframe ("sf") and sync slot ("sync_slot") against the configuration:
    // the text shown and the verdict.
    QString getState20(const DataNode *node, const QHash<QString, QVariant> &config, eState &verdict) const;
    QString getState24(const DataNode *node, const QHash<QString, QVariant> &config, eState &verdict) const;

protected:
    QVariant ownHeader(int section) const override;

private:
    QVariant dataDisplayRole(Anchor *anchor, int column) const;
    QVariant dataDecorationRole(Anchor *anchor, int column) const;
    QVariant dataEditRole(Anchor *anchor, int column) const;
    QVariant dataToolTipRole(Anchor *anchor, int column) const;
    QVariant dataFontRole(Anchor *anchor, int column) const;
    QVariant dataBackgroundRole(Anchor *anchor, int column) const;
    QVariant dataForegroundRole(Anchor *anchor, int column) const;
    QVariant dataCheckStateRole(Anchor *anchor, int column) const;

    // Whether the anchor's Sync Slot cell carries the arrow of a lower free slot.
    bool isAboveMinGap(Anchor *anchor) const;
    // The slot the anchor counts under in the slot uses, or a value below every slot when
    // it counts nowhere.
    int countedSlot(const Anchor *anchor) const;
    void indexRows();
    void takeSlotUse(int slot);
    void announceEdit(Anchor *anchor);

    QList<Anchor *> m_rows;
    QHash<Anchor *, int> m_rowOf;
    // The slot each anchor was counted under by the last recount (counting anchors only).
    QHash<const Anchor *, int> m_countedSlot;
    int m_version;
    unsigned int m_showFilter = 0;
    QSet<QString> m_placeFilter;
    QHash<int, int> m_slotUse;
    int m_currentSlot;
    std::atomic<int> m_maxNumber{-1};
    std::atomic<int> m_minGap{-1};
    QIcon m_arrow;
};
