#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>

class Document;
class IPlaceItem;
class Location;
class SubLocation;
class Zone;

// The zones of the current place (a site or one of its areas) as a table: name, type,
// severity, active, area. Cells edit the zone's properties in place and announce the
// change through the zone model; rows sort by the stored values of a column.
//
// The rows point into the document's zone model and are rebuilt only by refresh(): the
// owner refreshes (or clears) the table whenever zones are inserted, removed, reloaded or
// destroyed.
class ZoneViewModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ColumnName, ColumnType, ColumnLevel, ColumnActive, ColumnArea, ColumnCount };

    explicit ZoneViewModel(QObject *parent = nullptr);

    void setDocument(Document *document);
    // A site, an area of a site, or none.
    void setPlace(IPlaceItem *place);
    void refresh();
    // Empties the table without reading the zone model (it may be going away).
    void clear();

    Location *getSite() const { return m_site; }
    SubLocation *getArea() const { return m_area; }

    static QString column2key(int column);
    QString getSubLocationName(const QString &uid) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    Zone *zoneAt(const QModelIndex &index) const;
    QVariant dataDisplayRole(const QModelIndex &index, const Zone *zone) const;
    QVariant dataEditRole(const QModelIndex &index, const Zone *zone) const;
    QVariant dataTextColorRole(const QModelIndex &index, const Zone *zone) const;
    QVariant dataFontRole(const QModelIndex &index, const Zone *zone) const;
    QVariant dataUserRole(const QModelIndex &index, const Zone *zone) const;

    QPointer<Document> m_document;
    QList<Zone *> m_rows;
    Location *m_site = nullptr;
    SubLocation *m_area = nullptr;
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
