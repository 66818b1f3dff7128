/*
 * Turns tree items into the cells of the clusters list and writes ticks, heights and working
 * positions back into the items. The model keeps no copy of the values: each role method reads the
 * item's property bag when asked. Heights are stored in millimetres; they leave for editing in
 * metres with offsetZ() taken off, and come back with it added. An accepted edit is followed by a
 * call to the module with the item's parent, while a tick is only stored and announced here.
 */
#include "winloc/clustersviewmodel.h"

#include "document/anchor.h"
#include "document/plangeometry.h"
#include "winloc/winlocmodule.h"

#include <QColor>
#include <QImage>

#include <cmath>

namespace {

// The cache is keyed by the address of the image, not by its pixels. The caller's image must
// therefore stay at one address and keep its content, or an old scaled copy is returned for it.
// Each image is scaled once, on first use.
const QImage &scaledImage(const QImage &image)
{
    static QHash<const QImage *, QImage> scaled;
    auto found = scaled.find(&image);
    if (found == scaled.end())
        found = scaled.insert(&image, image.scaled(12, 12, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    return found.value();
}

bool isAnchor(ClusterItem::eItemType type)
{
    return type == ClusterItem::UnusedAnchor || type == ClusterItem::ClusterAnchor;
}

} // namespace

ClustersViewModel::ClustersViewModel(QObject *parent)
    : WinLocViewModelBase(ColumnCount, parent)
{
}

// QT_TR_NOOP only marks the texts for translation; tr() runs on each call, so a title follows the
// translator installed at that moment. A column out of range gives an empty string.
QString ClustersViewModel::columnTitle(int column) const
{
    // In the order of the columns.
    static const char *const titles[] = {QT_TR_NOOP("Name"), QT_TR_NOOP("MAC"), QT_TR_NOOP("Type"), QT_TR_NOOP("Z"),
                                         QT_TR_NOOP("Org.Pos"), QT_TR_NOOP("Position"), QT_TR_NOOP("Estimated"),
                                         QT_TR_NOOP("Bias"), QT_TR_NOOP("Ranges")};
    static_assert(sizeof(titles) / sizeof(titles[0]) == ColumnCount, "a title a column");
    return column >= 0 && column < ColumnCount ? tr(titles[column]) : QString();
}

bool ClustersViewModel::filterItem(ClusterItem *item)
{
    // The item types are single bits, so one mask tests three of them; the root and the ranges do
    // not pass, nor does a null item.
    return item && (item->getItemType() & (ClusterItem::Cluster | ClusterItem::UnusedAnchor | ClusterItem::ClusterAnchor));
}

QVariant ClustersViewModel::dataDisplayRole(const QModelIndex &index, ClusterItem::eItemType type,
                                            const ClusterItem *item) const
{
    // A cluster row has text in its name column alone, built from its id; its other cells stay
    // empty.
    if (type == ClusterItem::Cluster)
        return index.column() == ColumnName ? QVariant(tr("Cluster # %1").arg(item->getItemID())) : QVariant();
    if (!isAnchor(type))
        return QVariant();
    switch (index.column()) {
    case ColumnName:
        return item->getItemName();
    case ColumnMac:
        return item->getMac();
    case ColumnType:
        return Anchor::GetDisplayType(item->getType());
    case ColumnZ:
        return dataDisplayCoord(item, "z", offsetZ());
    case ColumnOriginal:
        return dataDisplayCoords(item, "x1", "y1", 1);
    case ColumnPosition:
        return dataDisplayCoords(item, "x2", "y2", 1);
    case ColumnEstimated:
        return dataDisplayCoords(item, "x3", "y3", 1);
    case ColumnBias: {
        // An anchor without an average bias gets an empty cell, which differs from a bias of zero.
        if (!item->contains(QStringLiteral("ranges_average_bias")))
            return QVariant();
        // Tenths of metres, halves up, as a number.
        const double tenths = item->getDouble(QStringLiteral("ranges_average_bias")) / 100.0;
        // The division by 1000 cancels the scaling of m2mm, which is used here just for its
        // rounding. A bias of 1260 mm gives 12.6 tenths, m2mm makes 13 of it, and the cell holds
        // 1.3.
        return m2mm(tenths / 1000.0) / 10.0;
    }
    case ColumnRanges:
        return rangeCounts(item, false);
    default:
        return QVariant();
    }
}

// Formats the four counters of an anchor, short for the cell and with words for the tooltip. The
// total is not stored but is the sum of used and dismissed: 2 wrong, 7 used, 3 dismissed and 5
// neighbors read "2/7 (10/5)".
QVariant ClustersViewModel::rangeCounts(const ClusterItem *item, bool longForm) const
{
    const int wrong = item->getInt(QStringLiteral("ranges_error_count"));
    const int used = item->getInt(QStringLiteral("ranges_total_count"));
    const int dismissed = item->getInt(QStringLiteral("ranges_dismiss_count"));
    const int neighbors = item->getInt(QStringLiteral("neighbors_count"));
    // With all four at zero the cell stays empty instead of showing a row of zeros.
    if (wrong == 0 && used == 0 && dismissed == 0 && neighbors == 0)
        return QVariant();
    if (!longForm)
        return QStringLiteral("%1/%2 (%3/%4)").arg(wrong).arg(used).arg(dismissed + used).arg(neighbors);
    // Each arg() fills the lowest-numbered marker left, so the calls must stay in this order; a
    // translation may still move the markers about.
    return tr("%1:%2/%3:%4 (%5:%6/%7:%8)")
        .arg(tr("wrong"))
        .arg(wrong)
        .arg(tr("used"))
        .arg(used)
        .arg(tr("total"))
        .arg(dismissed + used)
        .arg(tr("neighbors"))
        .arg(neighbors);
}

QVariant ClustersViewModel::dataDecorationRole(const QModelIndex &index, ClusterItem::eItemType type,
                                               const ClusterItem *item) const
{
    if (index.column() != ColumnName)
        return QVariant();
    const int locked = item->getInt(QStringLiteral("item_locked"));
    // A cluster shows the lock only when fully locked (2); a partial lock (1) looks like none. For
    // a cluster anchor any lock counts.
    const bool lockShown = (type == ClusterItem::ClusterAnchor && locked >= 1) || (type == ClusterItem::Cluster && locked >= 2);
    // Unlocked rows get the empty image at the same 12 by 12 size, so the names line up with those
    // of locked rows.
    return scaledImage(lockShown ? getLockImage() : getEmptyImage());
}

QVariant ClustersViewModel::dataEditRole(const QModelIndex &index, ClusterItem::eItemType type,
                                         const ClusterItem *item) const
{
    if (!isAnchor(type))
        return QVariant();
    // This must mirror setData: with an offset of 3000, a stored 5500 is offered as 2.5, and
    // typing 2.5 stores 2500 + 3000 = 5500 again.
    if (index.column() == ColumnZ && item->contains(QStringLiteral("z")))
        return (item->getDouble(QStringLiteral("z")) - offsetZ()) / 1000.0;
    // The position is edited as text, which setData passes to setDataCoords to be parsed.
    if (index.column() == ColumnPosition)
        return dataDisplayCoords(item, "x2", "y2", 3);
    return QVariant();
}

QVariant ClustersViewModel::dataToolTipRole(const QModelIndex &index, ClusterItem::eItemType type,
                                            const ClusterItem *item) const
{
    if (!isAnchor(type))
        return QVariant();
    switch (index.column()) {
    case ColumnZ:
        if (!item->contains(QStringLiteral("z")))
            return QVariant();
        return (item->getDouble(QStringLiteral("z")) - offsetZ()) / 1000.0;
    case ColumnOriginal:
        return dataDisplayCoords(item, "x1", "y1", 3);
    case ColumnPosition:
        return dataDisplayCoords(item, "x2", "y2", 3);
    case ColumnEstimated:
        return dataDisplayCoords(item, "x3", "y3", 3);
    case ColumnRanges:
        return rangeCounts(item, true);
    default:
        return QVariant();
    }
}

QVariant ClustersViewModel::dataForegroundRole(const QModelIndex &index, ClusterItem::eItemType type,
                                               const ClusterItem *item) const
{
    // The colour covers the whole row, as the column is not looked at. Levels 0 and 1 keep the
    // colour of the base class, so under 30 % of wrong ranges is not marked.
    switch (item->getWrongMemberLevel()) {
    case 3:
        return QColor(Qt::red);
    case 2:
        return QColor(Qt::red).darker(200);
    default:
        return WinLocViewModelBase::dataForegroundRole(index, type, item);
    }
}

QVariant ClustersViewModel::dataCheckStateRole(const QModelIndex &index, ClusterItem::eItemType type,
                                               const ClusterItem *item) const
{
    if (index.column() != ColumnName)
        return QVariant();
    // An anchor has no partial state, so any non-zero value shows as checked.
    if (type == ClusterItem::ClusterAnchor)
        return item->getInt(QStringLiteral("item_checked")) != 0 ? Qt::Checked : Qt::Unchecked;
    // The stored number is passed on as it is and must match Qt::CheckState: 0 unchecked, 1 partly
    // checked, 2 checked.
    if (type == ClusterItem::Cluster)
        return item->getInt(QStringLiteral("item_checked"));
    return QVariant();
}

Qt::ItemFlags ClustersViewModel::flags(const QModelIndex &index) const
{
    const Qt::ItemFlags flags = WinLocViewModelBase::flags(index);
    const ClusterItem *item = getItemData(index);
    if (!item)
        return flags;
    // These are the two columns setData accepts under the edit role; a further editable column
    // needs a branch there too.
    const bool editableColumn = index.column() == ColumnZ || index.column() == ColumnPosition;
    switch (item->getItemType()) {
    case ClusterItem::Cluster:
        return index.column() == ColumnName ? flags | Qt::ItemIsAutoTristate : flags;
    case ClusterItem::ClusterAnchor:
        return editableColumn && !item->getBool(QStringLiteral("item_locked")) ? flags | Qt::ItemIsEditable : flags;
    case ClusterItem::UnusedAnchor:
        return editableColumn ? flags | Qt::ItemIsEditable : flags;
    default:
        return flags;
    }
}

bool ClustersViewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    ClusterItem *item = getItemData(index);
    if (!item)
        return false;
    if (role == Qt::CheckStateRole) {
        // Only this item's own state is changed. Carrying a tick over to a selection or a cluster
        // is left to ClustersWidget::itemTicked.
        item->insert(QStringLiteral("item_checked"), value.toInt());
        emit dataChanged(index, index, {Qt::CheckStateRole});
        return true;
    }
    if (role != Qt::EditRole)
        return false;
    if (index.column() == ColumnZ) {
        bool ok = false;
        const double metres = value.toDouble(&ok);
        // Numbers the plan cannot hold are refused like text.
        if (!ok || !PlanGeometry::isValidCoordinate(metres * 1000.0)
            || !PlanGeometry::isValidCoordinate(metres * 1000.0 + offsetZ()))
            return false;
        item->insert(QStringLiteral("z"), m2mm(metres) + offsetZ());
    } else if (index.column() == ColumnPosition) {
        if (!setDataCoords(item, "x2", "y2", value.toString()))
            return false;
    } else {
        return false;
    }
    // Reached only after a value was stored; refused input has returned false by now. The module
    // is given the parent, not the edited item, so an item without a tree parent is stored with no
    // further call.
    if (ClusterItem *parentItem = item->parentClusterItem()) {
        if (WinLocModule *module = WinLocModule::GetInstance())
            module->updateClusterItems(parentItem, false);
    }
    return true;
}
