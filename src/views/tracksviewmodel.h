#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QSet>

class Document;
class NodesModel;
class Position;
class TrackableObject;

// The table behind the trackables panel: one row per trackable of the document that is not
// deleted and whose node (if it has one) is not inactive under "inactivity_timeout".
// Positions are shown in metres relative to the offsets of the area the newest position
// names; the export role gives the stored millimetres instead.
//
// The model never owns trackables and does not follow the nodes model by itself: the panel
// relays the trackable notifications (insert, remove, update, position, clear, refresh).
//
// Column 0's box shows or hides a trackable on the floor plan (only one with a node can be
// shown). The show-all state is Checked, Unchecked or PartiallyChecked; in the partial state
// the uids the user chose to show are remembered, so a refresh that rebuilds the rows keeps
// that choice.
//
// A radio node dragged from the nodes table ("text/node-object") and dropped on a row
// associates the first of its "CP" or "TO" nodes with that trackable, asking first when the
// trackable already has a node.
class TracksViewModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum eColumns {
        ColumnShow = 0,
        ColumnName,
        ColumnType,
        ColumnCategory,
        ColumnStationary,
        ColumnInterval,
        ColumnX,
        ColumnY,
        ColumnZ,
        ColumnArea,
        ColumnHeight,
        ColumnMac,
        ColumnSwVersion,
        ColumnHwVersion,
        ColumnCount
    };

    // The value the view export writes in place of a cell's shown text.
    static constexpr int ExportRole = Qt::UserRole + 5;

    explicit TracksViewModel(QObject *parent = nullptr);
    ~TracksViewModel() override;

    void setDocument(Document *document);
    Document *getDocument() const;

    // Reloads the rows from the nodes model, applies the show-all state and sorts again.
    void refresh();
    void clear();
    // Every cell of the table changed.
    void update();
    void insert(TrackableObject *trackable);
    void update(TrackableObject *trackable);
    void remove(TrackableObject *trackable);
    // The position and area cells of the trackable's row changed.
    void updatePos(TrackableObject *trackable);
    // Column 0 of the trackable's row; invalid when it is not listed.
    QModelIndex findData(TrackableObject *trackable) const;
    // The trackable of a row; null outside the table.
    TrackableObject *trackableAt(int row) const;

    void setShowAllState(Qt::CheckState state);
    Qt::CheckState getShowAllState() const;
    // Of the listed trackables with a node: how many are shown (shown) and how many there
    // are (count). Unchecked when none is shown, Checked when all are, else PartiallyChecked.
    Qt::CheckState getCurrentShowState(int *shown, int *count) const;
    // Writes the show-all state into the listed trackables' "show" property.
    void setItemsShowState();

    // The property a column shows and the edit role reads; empty for the computed columns.
    static QString column2key(int column);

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

    // One function per role; each takes a column below ColumnCount and a listed trackable.
    QVariant dataDisplayRole(int column, TrackableObject *trackable) const;
    QVariant dataEditRole(int column, TrackableObject *trackable) const;
    QVariant dataCheckStateRole(int column, TrackableObject *trackable) const;
    QVariant dataSortRole(int column, TrackableObject *trackable) const;
    QVariant dataExportRole(int column, TrackableObject *trackable) const;

    // A coordinate ("x", "y" or "z") of a position in metres relative to the offset of the
    // area it names (absolute when the area does not exist); nothing when it is absent.
    QVariant posCoord(const Position &position, const QString &key) const;
    // The name of the area the position names; nothing when there is no such area.
    QVariant posSublocation(const Position &position) const;
    QVariant swVersion(TrackableObject *trackable) const;
    QVariant hwVersion(TrackableObject *trackable) const;

signals:
    // A cell was changed through the edit role.
    void DataChanged(const QModelIndex &index);

private:
    NodesModel *nodesModel() const;
    bool isBadge(const TrackableObject *trackable) const;
    // Whether an edited value may be stored under the column's key, and in which form.
    bool acceptEdit(int column, const QVariant &value, QVariant &stored) const;

    QPointer<Document> m_document;
    QList<TrackableObject *> m_rows;
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    Qt::CheckState m_showAllState = Qt::Checked;
    QSet<QString> m_shownUids;
    QPixmap m_badgeIcon;
};
