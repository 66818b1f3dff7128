#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>

class DataNode;
class Document;
class NodesModel;
class QMimeData;

// One radio node named by a "text/node-object" drag payload: its MAC address and node type
// key as the payload wrote them.
struct NodeDragItem
{
    QString mac;
    QString type;
};

// The table behind the nodes panel: one row per radio node of the document's nodes model,
// filtered by type, association and inactivity and sorted by any column, and below them an
// entry row ("*") into whose MAC cell the user types the address of a new node. It never
// owns nodes; the panel relays every insert, removal, update and reload of the nodes model
// (insert, remove, handle, refresh) before a node goes away.
//
// Free (unassociated) nodes are dragged from it onto anchors and trackables with the payload
// "text/node-object": per dragged cell of a node row one item "<mac_address>,<node_type>;",
// UTF-8, concatenated in the order of the dragged cells (a node dragged with its whole row
// selected occurs once per selected column). Every receiver reads a payload with
// readNodePayload, never by splitting the text itself.
class NodesViewModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        ColumnMac = 0,
        ColumnType,
        ColumnName,
        ColumnLastHeard,
        ColumnSwVersion,
        ColumnHwVersion,
        ColumnAssociation,
        ColumnDeviceType,
        ColumnNodeId,
        ColumnCount
    };

    // Bits of the filter; 0 (or less) shows every node that passes the inactivity test.
    enum FilterBit { FilterWin = 1, FilterTo = 2, FilterCp = 4, FilterAssociated = 8 };

    static const QString NodeObjectMimeType;

    explicit NodesViewModel(QObject *parent = nullptr);
    ~NodesViewModel() override;

    // The items of a drag payload that a receiver may act on: parts "MAC,TYPE" (the text up
    // to the first zero byte, split at ";") with exactly one comma and both halves
    // non-empty; anything else is dropped, whatever the payload's size or bytes. With a
    // nodes model, an item is kept only when a radio node of that model has its MAC
    // (NodesModel::findNodeByMac), so that no association is made with an unknown address.
    // Items keep the payload's order and repetitions.
    static QList<NodeDragItem> readNodePayload(const QByteArray &payload, const NodesModel *nodes);
    // Nothing for data without the "text/node-object" format.
    static QList<NodeDragItem> readNodePayload(const QMimeData *data, const NodesModel *nodes);

    void setDocument(Document *document);
    Document *getDocument() const;
    // Rebuilds the rows from the nodes model (revalidating MAC addresses first unless checks
    // are blocked) and sorts them again.
    void refresh();
    // Seconds of silence after which a node is hidden; 0 never hides a node. Refreshes.
    void setInterval(int seconds);
    int getInterval() const;
    // Takes effect at the next refresh.
    void setFilter(int filter);
    int getFilter() const;
    // Revalidates the MAC addresses of all nodes (sets their error bits), unless blocked or
    // without a document.
    void checkNodes();
    void blockCheckNodes(bool blocked);
    bool isShown(DataNode *node) const;

    // Change announcements: every cell (entry row included), one column of every row, or
    // columns first..last of one node's row (nothing when it is not listed).
    void update();
    void updateColumn(int column);
    void update(DataNode *node, int first, int last);
    void update(DataNode *node);

    // Column 0 of the node's row; invalid when it is not listed.
    QModelIndex findData(DataNode *node) const;
    // Appends the node before the entry row, filter or not (the next refresh applies it).
    void insert(DataNode *node);
    void remove(DataNode *node);
    // A node changed: its row is updated, removed when it is no longer shown, or added
    // when it is shown now and was not listed.
    void handle(DataNode *node);

    QVariant getVersionSW(DataNode *node) const;
    QVariant getVersionHW(DataNode *node) const;
    QVariant getAssociation(DataNode *node) const;
    QVariant getDeviceType(DataNode *node) const;
    QVariant dataDisplayRole(int column, DataNode *node) const;
    QVariant dataSortRole(int column, DataNode *node) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    QVariant dataDisplayRole(const QModelIndex &index, DataNode *node) const;
    QVariant dataEditRole(const QModelIndex &index, DataNode *node) const;
    QVariant dataToolTipRole(const QModelIndex &index, DataNode *node) const;
    QVariant dataForegroundRole(const QModelIndex &index, DataNode *node) const;
    QVariant dataFontRole(const QModelIndex &index, DataNode *node) const;
    QVariant dataUserRole(const QModelIndex &index, DataNode *node) const;

private:
    DataNode *nodeAt(int row) const;
    NodesModel *nodesModel() const;
    QString columnTitle(int column) const;

    QPointer<Document> m_document;
    QList<DataNode *> m_rows;
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int m_filter = 0;
    int m_interval = 0;
    bool m_checksBlocked = false;
};
