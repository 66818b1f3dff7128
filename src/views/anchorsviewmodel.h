#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QSet>

class Anchor;
class DataNode;
class Document;
class IPlaceItem;
class Location;
class NodesModel;
class SubLocation;

// The table behind the anchors panel: one row per anchor of the shown place (an area's
// anchors, or every anchor of a site's areas; anchors without area always belong) and,
// when an area is shown, an entry row ("*") into whose Name cell the user types the name
// of a new anchor. Positions are shown and edited in metres relative to the area's
// offsets (to the centimetre), while anchors store absolute millimetres.
//
// The model never owns anchors and never changes its rows by itself: every edit goes
// through the document's nodes model, and the panel relays the nodes model's anchor
// notifications back (insert, remove, update, clear, refresh). Ticking or unticking the
// show box of a row only emits DataChecked; the panel decides what to do.
//
// A free radio node dragged from the nodes table ("text/node-object") and dropped on an
// anchor row associates the first of its "WIN" or "CP" nodes with that anchor, asking
// first when the anchor already has a node.
class AnchorsViewModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum eColumns {
        ColumnName = 0,
        ColumnType,
        ColumnX,
        ColumnY,
        ColumnZ,
        ColumnArea,
        ColumnMac,
        ColumnSwVersion,
        ColumnHwVersion,
        ColumnSync,
        ColumnRouter,
        ColumnCount
    };

    // The value the view export writes in place of a cell's shown text.
    static constexpr int ExportRole = Qt::UserRole + 5;

    explicit AnchorsViewModel(QObject *parent = nullptr);
    ~AnchorsViewModel() override;

    // Shows the document's current place (nothing without a document).
    void setDocument(Document *document);
    Document *getDocument() const;
    // A site shows all its anchors with absolute positions and no entry row; an area its
    // own anchors relative to its offsets. Anything else (or null) shows nothing.
    void setPlace(IPlaceItem *place);
    Location *getSite() const;
    SubLocation *getArea() const;

    // Reloads the rows from the nodes model and sorts them again.
    void refresh();
    // No anchor rows; the shown place stays.
    void clear();
    // Appends a new anchor after the last anchor row (an anchor already listed is updated).
    void insert(Anchor *anchor);
    void remove(Anchor *anchor);
    // Every cell of the anchor's row, or of the whole table, changed.
    void update(Anchor *anchor);
    void update();

    // The listed anchors shown on the floor plan and the others.
    void getCheckedCounts(int &shown, int &hidden) const;
    // Shows or hides every listed anchor on the floor plan, announcing nothing.
    void setShowState(bool show);
    // Column 0 of the anchor's row; invalid when it is not listed.
    QModelIndex findData(Anchor *anchor) const;
    // The anchor of a row; null for the entry row and rows outside the table.
    Anchor *anchorAt(int row) const;

    // The property a column shows ("name", "type", "loc_x", "loc_y", "loc_z",
    // "sublocation_uid", "mac_address"); empty, with a warning, for the computed columns.
    static QString column2key(eColumns column);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    QStringList mimeTypes() const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

    // One function per role; each takes a column below ColumnCount and a listed anchor.
    QVariant dataDisplayRole(eColumns column, Anchor *anchor) const;
    QVariant dataEditRole(eColumns column, Anchor *anchor) const;
    QVariant dataDecorationRole(eColumns column, Anchor *anchor) const;
    QVariant dataFontRole(eColumns column, Anchor *anchor) const;
    QVariant dataTextColorRole(eColumns column, Anchor *anchor) const;
    QVariant dataCheckStateRole(eColumns column, Anchor *anchor) const;
    QVariant dataUserRole(eColumns column, Anchor *anchor) const;
    QVariant dataExportRole(eColumns column, Anchor *anchor) const;

    QVariant swVersionDisplay(DataNode *node) const;
    QVariant hwVersionDisplay(DataNode *node) const;
    // Planned role and slot of "sync_cfg", after the live ones when they differ:
    // "M: 3", "- / D: 5", "S / D: 5".
    QVariant syncDisplay(Anchor *anchor) const;
    QVariant routerDisplay(DataNode *node) const;
    // A bridge of a server project whose node is not the root of its own radio network.
    bool isTypeWarning(const Anchor *anchor) const;

signals:
    // The user ticked (true) or unticked the show box of a row.
    void DataChecked(const QModelIndex &index, bool checked);

private:
    NodesModel *nodesModel() const;
    QSet<QString> shownAreaUids() const;
    bool isEntryRow(int row) const;
    // Metres relative to the area, to the centimetre, of an absolute coordinate.
    QVariant relativeMetres(eColumns column, const Anchor *anchor) const;
    double offsetOf(eColumns column) const;
    QString columnTitle(int column) const;

    QPointer<Document> m_document;
    QList<Anchor *> m_rows;
    Location *m_site = nullptr;
    SubLocation *m_area = nullptr;
    double m_offsetX = 0.0;
    double m_offsetY = 0.0;
    double m_offsetZ = 0.0;
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QPixmap m_lockIcon;
    QPixmap m_warningIcon;
    QPixmap m_blankIcon;
};
