/*
 * Shows the module's tree of cluster items as a Qt item model. refresh() mirrors the items that
 * pass filterItem() into a private tree of nodes below m_root, which itself stands for no item. An
 * index carries its node as internal pointer; data() goes from there to the item and hands the
 * role to the matching method. behaviorItem() brings a single item in line without a reset. Nodes
 * point to the items without owning them, so an item must leave the model before it is deleted.
 */
#include "winloc/winlocviewmodelbase.h"

#include "document/plangeometry.h"
#include "winloc/winlocmodule.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLocale>
#include <QSize>

#include <cmath>

// A node given a parent puts itself at the end of the parent's children, and from then on is
// deleted along with them.
WinLocViewModelBase::TreeNode::TreeNode(TreeNode *parentNode, ClusterItem *shownItem)
    : parent(parentNode)
    , item(shownItem)
{
    if (parent)
        parent->children.append(this);
}

// Deletes the whole subtree, then leaves the parent's list, so a plain delete is enough to take a
// node out of the tree.
WinLocViewModelBase::TreeNode::~TreeNode()
{
    clearChildren();
    if (parent)
        parent->children.removeOne(this);
}

void WinLocViewModelBase::TreeNode::clearChildren()
{
    // A child takes itself out of the list as it goes; the list is handed over first so
    // that no child searches a long list of siblings.
    const QList<TreeNode *> nodes = children;
    children.clear();
    for (TreeNode *child : nodes) {
        child->parent = nullptr;
        delete child;
    }
}

WinLocViewModelBase::WinLocViewModelBase(int columnCount, QObject *parent)
    : QAbstractItemModel(parent)
    , m_columnCount(columnCount)
{
}

WinLocViewModelBase::~WinLocViewModelBase() = default;

int WinLocViewModelBase::columnCount(const QModelIndex &) const
{
    return m_columnCount;
}

QVariant WinLocViewModelBase::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal) {
        // A column without a title yields no value rather than an empty text.
        const QString title = columnTitle(section);
        return title.isEmpty() ? QVariant() : QVariant(title);
    }
    return QAbstractItemModel::headerData(section, orientation, role);
}

WinLocViewModelBase::TreeNode *WinLocViewModelBase::nodeOf(const QModelIndex &index) const
{
    // An index of another model, such as a proxy over this one, is refused, since its internal
    // pointer is not one of these nodes.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<TreeNode *>(index.internalPointer());
}

QModelIndex WinLocViewModelBase::index(int row, int column, const QModelIndex &parent) const
{
    // rowCount() bounds the row, which is what makes the plain at() further down valid.
    if (row < 0 || column < 0 || row >= rowCount(parent) || column >= columnCount(parent))
        return QModelIndex();
    const TreeNode *node = parent.isValid() ? nodeOf(parent) : &m_root;
    if (!node)
        return QModelIndex();
    return createIndex(row, column, node->children.at(row));
}

QModelIndex WinLocViewModelBase::parent(const QModelIndex &index) const
{
    const TreeNode *node = nodeOf(index);
    // The parent of a top-level node is m_root, which has no parent itself. Such a node therefore
    // reports an invalid parent index, Qt's sign for the top level.
    if (!node || !node->parent || !node->parent->parent)
        return QModelIndex();
    TreeNode *above = node->parent;
    // The parent's row is searched among its siblings on each call. Column 0 matches rowCount(),
    // which gives children to the first column alone.
    return createIndex(above->parent->children.indexOf(above), 0, above);
}

int WinLocViewModelBase::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return m_root.children.size();
    // Rows hang below the first column only, as views and proxies expect of a tree.
    if (parent.column() != 0)
        return 0;
    const TreeNode *node = nodeOf(parent);
    return node ? node->children.size() : 0;
}

QVariant WinLocViewModelBase::data(const QModelIndex &index, int role) const
{
    const TreeNode *node = nodeOf(index);
    if (!node || !node->parent || !node->item)
        return QVariant();
    const ClusterItem *item = node->item;
    const auto type = ClusterItem::eItemType(item->getItemType());
    switch (role) {
    case Qt::DisplayRole:
        return dataDisplayRole(index, type, item);
    case Qt::DecorationRole:
        return dataDecorationRole(index, type, item);
    case Qt::EditRole:
        return dataEditRole(index, type, item);
    case Qt::ToolTipRole:
        return dataToolTipRole(index, type, item);
    case Qt::FontRole:
        return dataFontRole(index, type, item);
    case Qt::ForegroundRole:
        return dataForegroundRole(index, type, item);
    case Qt::CheckStateRole:
        return dataCheckStateRole(index, type, item);
    case Qt::SizeHintRole:
        // Fixes the row height at 22; the width is left open.
        return QSize(0, 22);
    case Qt::UserRole:
        // Hands out the item's values as a whole, whatever the column.
        return item->toVariant();
    case SortRole:
        return dataSortRole(index, type, item);
    default:
        return QVariant();
    }
}

QVariant WinLocViewModelBase::dataDisplayRole(const QModelIndex &, ClusterItem::eItemType, const ClusterItem *) const
{
    return QVariant();
}

QVariant WinLocViewModelBase::dataDecorationRole(const QModelIndex &, ClusterItem::eItemType, const ClusterItem *) const
{
    return QVariant();
}

QVariant WinLocViewModelBase::dataEditRole(const QModelIndex &, ClusterItem::eItemType, const ClusterItem *) const
{
    return QVariant();
}

QVariant WinLocViewModelBase::dataToolTipRole(const QModelIndex &, ClusterItem::eItemType, const ClusterItem *) const
{
    return QVariant();
}

QVariant WinLocViewModelBase::dataFontRole(const QModelIndex &, ClusterItem::eItemType type,
                                           const ClusterItem *item) const
{
    if ((type == ClusterItem::Cluster || type == ClusterItem::ClusterAnchor)
        && item->getInt(QStringLiteral("item_checked")) > 0) {
        QFont font;
        font.setWeight(QFont::Bold);
        return font;
    }
    return QVariant();
}

Qt::ItemFlags WinLocViewModelBase::flags(const QModelIndex &index) const
{
    const ClusterItem *item = getItemData(index);
    if (!index.isValid() || !item)
        return Qt::NoItemFlags;
    const Qt::ItemFlags plain = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Asks the same method that supplies the check state, so a cell can be checked by the user
    // exactly when it shows a check box.
    if (dataCheckStateRole(index, ClusterItem::eItemType(item->getItemType()), item).isValid())
        return plain | Qt::ItemIsUserCheckable;
    return plain;
}

QVariant WinLocViewModelBase::dataForegroundRole(const QModelIndex &, ClusterItem::eItemType type,
                                                 const ClusterItem *) const
{
    if (type == ClusterItem::Cluster || type == ClusterItem::ClusterAnchor || type == ClusterItem::Range)
        return QColor(Qt::darkBlue);
    return QVariant();
}

QVariant WinLocViewModelBase::dataCheckStateRole(const QModelIndex &, ClusterItem::eItemType, const ClusterItem *) const
{
    return QVariant();
}

// Falls back on the displayed value. Coordinates are displayed as text, and text puts "10.0"
// before "9.0", so a column that needs numeric order has to return numbers here.
QVariant WinLocViewModelBase::dataSortRole(const QModelIndex &index, ClusterItem::eItemType type,
                                           const ClusterItem *item) const
{
    return dataDisplayRole(index, type, item);
}

void WinLocViewModelBase::clear()
{
    beginResetModel();
    m_root.clearChildren();
    endResetModel();
}

// Rebuilds the node tree from the module's current root. Without a module or a root the model ends
// up empty. The reset invalidates the indexes held by views.
void WinLocViewModelBase::refresh()
{
    beginResetModel();
    m_root.clearChildren();
    WinLocModule *module = WinLocModule::GetInstance();
    if (ClusterItem *root = module ? module->getCurrentRoot() : nullptr) {
        appendTreeNode(&m_root, root);
        // A copy, because each deleted node removes itself from m_root's list while the loop runs.
        const QList<TreeNode *> top = m_root.children;
        for (TreeNode *node : top) {
            // A top-level item with no shown children is not listed, for example a cluster whose
            // children are all filtered out.
            if (node->children.isEmpty())
                delete node;
        }
    }
    endResetModel();
}

// Works down recursively. An item refused by the filter takes everything below it along, since its
// children are not visited.
void WinLocViewModelBase::appendTreeNode(TreeNode *node, ClusterItem *item)
{
    if (!node || !item)
        return;
    for (IProperties *child : item->getChildren()) {
        auto *childItem = dynamic_cast<ClusterItem *>(child);
        if (!childItem || !filterItem(childItem))
            continue;
        // The new node is not leaked: its constructor hangs it below the given node, which owns
        // it.
        appendTreeNode(new TreeNode(node, childItem), childItem);
    }
}

void WinLocViewModelBase::update()
{
    const int rows = rowCount();
    if (rows == 0 || columnCount() == 0)
        return;
    // Both corners of the signal must share one parent, so it spans the top-level rows. The empty
    // role list means that all roles may have changed.
    emit dataChanged(index(0, 0), index(rows - 1, columnCount() - 1), {});
}

// Compares whether the item is in the model with whether it should be: both means update, only the
// first means remove, only the second means insert, and neither means nothing to do.
void WinLocViewModelBase::behaviorItem(ClusterItem *item)
{
    const QModelIndex found = findIndex(item);
    const bool shown = item && filterItem(item);
    if (found.isValid() && shown)
        updateItem(found);
    else if (found.isValid())
        removeItem(found);
    else if (shown)
        insertItem(item);
}

// Searches depth first below parent, an invalid parent meaning the whole tree. The result lies in
// column 0. A search can visit all nodes, so it is costly on large trees.
QModelIndex WinLocViewModelBase::findIndex(const ClusterItem *item, const QModelIndex &parent) const
{
    if (!item)
        return QModelIndex();
    const int rows = rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex child = index(row, 0, parent);
        const TreeNode *node = nodeOf(child);
        if (node && node->item == item)
            return child;
        const QModelIndex below = findIndex(item, child);
        if (below.isValid())
            return below;
    }
    return QModelIndex();
}

void WinLocViewModelBase::insertItem(ClusterItem *item)
{
    if (!item)
        return;
    ClusterItem *parentItem = item->parentClusterItem();
    // The module's root item has no node, so its children get an invalid parent index and land
    // below m_root.
    const QModelIndex parentIndex = parentItem ? findIndex(parentItem) : QModelIndex();
    TreeNode *parentNode = parentIndex.isValid() ? nodeOf(parentIndex) : &m_root;
    const bool first = parentItem && parentItem->getChildren().contains(item);
    const int row = first ? 0 : parentNode->children.size();
    beginInsertRows(parentIndex, row, row);
    // Created without a parent because the constructor would append it at the end; it is placed at
    // the announced row by hand. The list may only change between the begin and end calls.
    auto *node = new TreeNode(nullptr, item);
    node->parent = parentNode;
    parentNode->children.insert(row, node);
    endInsertRows();
}

void WinLocViewModelBase::removeItem(ClusterItem *item)
{
    const QModelIndex found = findIndex(item);
    if (found.isValid())
        removeItem(found);
}

void WinLocViewModelBase::removeItem(const QModelIndex &index)
{
    TreeNode *node = nodeOf(index);
    if (!node)
        return;
    // The parent and row have to be read while the node still exists. The delete then takes it out
    // of its parent's list, between the two calls as Qt requires.
    beginRemoveRows(index.parent(), index.row(), index.row());
    delete node;
    endRemoveRows();
}

void WinLocViewModelBase::updateItem(ClusterItem *item)
{
    const QModelIndex found = findIndex(item);
    if (found.isValid())
        updateItem(found);
}

void WinLocViewModelBase::updateItem(const QModelIndex &index)
{
    if (!index.isValid() || columnCount() == 0)
        return;
    // Covers the full row whichever column the index names, since one item fills all of its
    // columns.
    emit dataChanged(index.sibling(index.row(), 0), index.sibling(index.row(), columnCount() - 1), {});
}

ClusterItem *WinLocViewModelBase::getItemData(const QModelIndex &index) const
{
    const TreeNode *node = nodeOf(index);
    return node ? node->item : nullptr;
}

// Returns 0, which has no type bit set, when the index leads to no item.
int WinLocViewModelBase::getItemType(const QModelIndex &index) const
{
    const ClusterItem *item = getItemData(index);
    return item ? item->getItemType() : 0;
}

// The area's origin in millimetres along x, or 0 without a module. Displayed coordinates are
// relative to it, typed ones get it added back.
int WinLocViewModelBase::offsetX()
{
    WinLocModule *module = WinLocModule::GetInstance();
    return module ? module->getCurrentAreaOffsetX() : 0;
}

int WinLocViewModelBase::offsetY()
{
    WinLocModule *module = WinLocModule::GetInstance();
    return module ? module->getCurrentAreaOffsetY() : 0;
}

int WinLocViewModelBase::offsetZ()
{
    WinLocModule *module = WinLocModule::GetInstance();
    return module ? module->getCurrentAreaOffsetZ() : 0;
}

// Gives metres relative to the offset with one decimal: a stored 12340 with offset 2000 becomes
// "10.3". An absent key yields no value instead of a misleading 0.
QVariant WinLocViewModelBase::dataDisplayCoord(const ClusterItem *item, const char *key, int offset) const
{
    if (!item || !item->contains(QString::fromLatin1(key)))
        return QVariant();
    const double metres = (item->getDouble(QString::fromLatin1(key)) - offset) / 1000.0;
    return QString::number(metres, 'f', 1);
}

// Writes the form that setDataCoords() reads back: a decimal point in each number and a comma
// between them.
QVariant WinLocViewModelBase::dataDisplayCoords(const ClusterItem *item, const char *keyX, const char *keyY,
                                                int decimals) const
{
    if (!item || !item->contains(QString::fromLatin1(keyX)) || !item->contains(QString::fromLatin1(keyY)))
        return QVariant();
    const double x = (item->getDouble(QString::fromLatin1(keyX)) - offsetX()) / 1000.0;
    const double y = (item->getDouble(QString::fromLatin1(keyY)) - offsetY()) / 1000.0;
    return QStringLiteral("%1, %2").arg(QString::number(x, 'f', decimals), QString::number(y, 'f', decimals));
}

// Takes "x, y" in metres. With offsets of 1000 and 0, "1.5, 2" stores 2500 and 2000. Both numbers
// are checked before the first insert, so refused text leaves the item unchanged.
bool WinLocViewModelBase::setDataCoords(ClusterItem *item, const char *keyX, const char *keyY, const QString &text)
{
    if (!item)
        return false;
    const QStringList parts = text.split(QLatin1Char(','));
    // The comma separates the two numbers, so a decimal comma is refused: "1,5, 2" splits into
    // three parts.
    if (parts.size() != 2)
        return false;
    const QLocale c = QLocale::c();
    bool okX = false;
    bool okY = false;
    const double x = c.toDouble(parts.at(0).trimmed(), &okX);
    const double y = c.toDouble(parts.at(1).trimmed(), &okY);
    if (!okX || !okY)
        return false;
    // Typed numbers that overflow or are no number at all are refused like text.
    const double xMm = x * 1000.0 + offsetX();
    const double yMm = y * 1000.0 + offsetY();
    if (!PlanGeometry::isValidCoordinate(x * 1000.0) || !PlanGeometry::isValidCoordinate(y * 1000.0)
        || !PlanGeometry::isValidCoordinate(xMm) || !PlanGeometry::isValidCoordinate(yMm))
        return false;
    // The check above is the one m2mm() makes, so it rounds here and does not clamp.
    item->insert(QString::fromLatin1(keyX), m2mm(x) + offsetX());
    item->insert(QString::fromLatin1(keyY), m2mm(y) + offsetY());
    return true;
}

// Rounds to the nearest millimetre, halves going up. Out of range values give the limit with their
// sign, and NaN gives 0.
int WinLocViewModelBase::m2mm(double metres) const
{
    const double x = metres * 1000.0;
    // Beyond what any plan holds (and NaN) there is no millimetre to give.
    if (!PlanGeometry::isValidCoordinate(x))
        return std::isnan(x) ? 0 : (x > 0 ? int(PlanGeometry::MaxCoordinateMm) : -int(PlanGeometry::MaxCoordinateMm));
    if (x >= 0)
        return int(std::trunc(x + 0.5));
    // Steps to a whole number below x first, so that the remainder is positive and truncation
    // rounds it properly. For -2.5, t is -3 and the remainder 0.5 adds 1, giving -2; for -2.6 the
    // remainder 0.4 adds 0, giving -3.
    const double t = std::trunc(x - 1);
    return int(t + std::trunc(x - t + 0.5));
}

double WinLocViewModelBase::mm2m(double millimetres) const
{
    return millimetres / 1000.0;
}

// Loaded on the first call and then shared by all callers through the reference. If loading fails
// the image stays null and the next call tries again.
const QImage &WinLocViewModelBase::getLockImage()
{
    static QImage image;
    if (image.isNull())
        image.load(QStringLiteral(":/images/lock_16.png"));
    return image;
}

// Loaded and shared in the same way as the lock image.
const QImage &WinLocViewModelBase::getEmptyImage()
{
    static QImage image;
    if (image.isNull())
        image.load(QStringLiteral(":/images/icon_empty.png"));
    return image;
}
