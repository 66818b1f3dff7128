/*
 * Presents the zones of a site or of one area as an editable table. setDocument and setPlace
 * settle which site and area apply, refresh collects the matching zones, and sort puts them in
 * order; the view then reads cells through data, which splits by role. Rows are bare Zone
 * pointers, so values are read live from the zone, but a destroyed zone must leave the list first.
 * Edits go the other way through setData, which writes to the zone and has the zone model announce
 * it.
 */
#include "views/zoneviewmodel.h"

#include "document/document.h"
#include "document/location.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "views/comparevariants.h"

#include <QColor>
#include <QFont>

namespace {

// Property names in the zone's bag, apart from the last, which is a value of the type property.
// column2key ties the first five to the columns.
const QString kName = QStringLiteral("name");
const QString kType = QStringLiteral("zone_type_name");
const QString kLevel = QStringLiteral("zone_alarm_level");
const QString kActive = QStringLiteral("active");
const QString kArea = QStringLiteral("sublocation_uid");
const QString kDynamic = QStringLiteral("dynamic");
const QString kInformation = QStringLiteral("information");

bool isInformation(const Zone *zone)
{
    return zone->getString(kType) == kInformation;
}

} // namespace

ZoneViewModel::ZoneViewModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void ZoneViewModel::setDocument(Document *document)
{
    // Stored before setPlace, because the refresh it triggers reads the zones from m_document.
    m_document = document;
    if (document)
        setPlace(dynamic_cast<IPlaceItem *>(document->getPlaceModel()->getCurrentPlace()));
    else
        setPlace(nullptr);
}

void ZoneViewModel::setPlace(IPlaceItem *place)
{
    // A site sets m_site alone; an area sets m_area and takes its parent as m_site. An area
    // without a site as parent, or any other kind of place, leaves both null and the table empty.
    // So m_area is never set without m_site.
    m_site = nullptr;
    m_area = nullptr;
    if (auto *site = dynamic_cast<Location *>(place)) {
        m_site = site;
    } else if (place) {
        m_site = dynamic_cast<Location *>(place->parent());
        m_area = m_site ? dynamic_cast<SubLocation *>(place) : nullptr;
        if (!m_area)
            m_site = nullptr;
    }
    refresh();
}

void ZoneViewModel::refresh()
{
    beginResetModel();
    m_rows.clear();
    if (m_document && m_site) {
        if (ZoneModel *zones = m_document->getZoneModel()) {
            // One area asks for its own uid only, a site for the uids of all its children. A site
            // without children passes an empty set.
            const QSet<QString> areaUids = m_area ? QSet<QString>{m_area->getString(QStringLiteral("uid"))}
                                                  : m_site->getChildrenUIDs();
            for (Zone *zone : zones->getZones(areaUids)) {
                if (!zone->getBool(kDynamic))
                    m_rows.append(zone);
            }
        }
    }
    endResetModel();
    // sort() opens a model reset of its own, so it has to wait until this one has ended. It brings
    // back the column and direction used last.
    sort(m_sortColumn, m_sortOrder);
}

void ZoneViewModel::clear()
{
    // The site and area stay set, so a later refresh() can fill the table again.
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

QString ZoneViewModel::column2key(int column)
{
    switch (column) {
    case ColumnName:
        return kName;
    case ColumnType:
        return kType;
    case ColumnLevel:
        return kLevel;
    case ColumnActive:
        return kActive;
    case ColumnArea:
        return kArea;
    default:
        // An empty key tells sort() to leave the rows in the order they have.
        return QString();
    }
}

QString ZoneViewModel::getSubLocationName(const QString &uid) const
{
    if (!m_document || !m_site)
        return QString();
    const SubLocation *area = m_site->findSublocationByUID(uid);
    return area ? area->getString(kName) : QString();
}

int ZoneViewModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so any valid parent has none, as a flat table must report.
    if (parent.isValid() || !m_site)
        return 0;
    return m_rows.size();
}

int ZoneViewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ZoneViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        switch (section) {
        case ColumnName:
            return tr("Name");
        case ColumnType:
            return tr("Type");
        case ColumnLevel:
            return tr("Severity");
        case ColumnActive:
            return tr("Active");
        case ColumnArea:
            return tr("Area");
        default:
            return QVariant();
        }
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Zone *ZoneViewModel::zoneAt(const QModelIndex &index) const
{
    // Guards the list access below: an index kept from before the rows shrank gives null here, and
    // the callers treat that as no cell.
    if (!index.isValid() || index.column() < 0 || index.column() >= ColumnCount || index.row() < 0
        || index.row() >= rowCount())
        return nullptr;
    return m_rows.at(index.row());
}

Qt::ItemFlags ZoneViewModel::flags(const QModelIndex &index) const
{
    const Zone *zone = zoneAt(index);
    if (!zone)
        return Qt::NoItemFlags;
    const Qt::ItemFlags fixed = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // An information zone has no severity to choose. Since setData checks these flags too, this
    // also blocks writes from code, not just from the view.
    if (index.column() == ColumnLevel && isInformation(zone))
        return fixed;
    if (index.column() == ColumnArea && zone->getBool(kDynamic))
        return fixed;
    return fixed | Qt::ItemIsEditable;
}

QVariant ZoneViewModel::data(const QModelIndex &index, int role) const
{
    const Zone *zone = zoneAt(index);
    if (!zone)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return dataDisplayRole(index, zone);
    case Qt::EditRole:
        return dataEditRole(index, zone);
    case Qt::ForegroundRole:
        return dataTextColorRole(index, zone);
    case Qt::FontRole:
        return dataFontRole(index, zone);
    case Qt::UserRole:
        return dataUserRole(index, zone);
    default:
        return QVariant();
    }
}

QVariant ZoneViewModel::dataDisplayRole(const QModelIndex &index, const Zone *zone) const
{
    switch (index.column()) {
    case ColumnLevel:
        // Only the text is replaced; the edit role and sorting still use the stored number.
        if (isInformation(zone))
            return QStringLiteral("-");
        break;
    case ColumnActive:
        return zone->getBool(kActive) ? tr("True") : tr("False");
    case ColumnArea:
        // Shows the area's name, while the edit role gives its uid, which is what an editor has to
        // write back.
        return getSubLocationName(zone->getString(kArea));
    default:
        break;
    }
    // The name, the type key and the level show as they are edited.
    return dataEditRole(index, zone);
}

QVariant ZoneViewModel::dataEditRole(const QModelIndex &index, const Zone *zone) const
{
    switch (index.column()) {
    case ColumnName:
        return zone->getString(kName);
    case ColumnType:
        return zone->getString(kType);
    case ColumnLevel:
        return zone->getInt(kLevel);
    case ColumnActive:
        return zone->getBool(kActive);
    case ColumnArea:
        return zone->getString(kArea);
    default:
        return QVariant();
    }
}

QVariant ZoneViewModel::dataTextColorRole(const QModelIndex &, const Zone *zone) const
{
    // Colour marks an inserted zone and bold a changed one; they come from separate roles, so a
    // row can show both.
    return zone->isInserted() ? QVariant(QColor(Qt::blue)) : QVariant();
}

QVariant ZoneViewModel::dataFontRole(const QModelIndex &, const Zone *zone) const
{
    if (!zone->isChanged())
        return QVariant();
    QFont font;
    font.setWeight(QFont::Bold);
    return font;
}

QVariant ZoneViewModel::dataUserRole(const QModelIndex &, const Zone *zone) const
{
    // The widget turns this back into the zone with IProperties::fromVariant, so both ends have to
    // agree on the format.
    return zone->toVariant();
}

bool ZoneViewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    Zone *zone = zoneAt(index);
    // A cell the view cannot edit cannot be written either: an information zone has no
    // severity to set.
    if (role != Qt::EditRole || !zone || !(flags(index) & Qt::ItemIsEditable) || !m_document)
        return false;
    const QString key = column2key(index.column());
    // Closing an editor without a change ends here, so the zone is not written or announced. The
    // comparison is with the stored value, not the displayed text.
    if (zone->value(key) == value)
        return false;
    zone->insert(key, value);
    // A new type resets the severity, so that it fits the type: keep_in with 3 changed to keep_out
    // gets 1, and changed to information gets 0.
    if (index.column() == ColumnType)
        zone->insert(kLevel, value.toString() == kInformation ? 0 : 1);
    // Called once, after both properties are written, so listeners never see the new type with the
    // old severity.
    m_document->getZoneModel()->updateZone(zone);
    return true;
}

void ZoneViewModel::sort(int column, Qt::SortOrder order)
{
    beginResetModel();
    // Remembered even when the column has no key, because refresh() sorts again with these values.
    m_sortColumn = column;
    m_sortOrder = order;
    const QString key = column2key(column);
    // Compares stored values, not displayed ones: areas are ordered by uid and types by key, so
    // the order may differ from that of the visible names.
    if (!key.isEmpty())
        sortRowsByKey(m_rows, order, [&key](const Zone *zone) { return zone->value(key); });
    endResetModel();
}
