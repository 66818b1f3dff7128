/*
 * Shows the anchors of a site or of one of its areas as an editable table. setDocument() and
 * setPlace() choose what is shown, refresh() fetches and sorts the rows, and insert(), remove()
 * and update() then keep them in step one anchor at a time. data() hands each role to its own
 * method; setData() writes into the anchor and reports to the nodes model. Coordinates are stored
 * in absolute millimetres and shown in metres relative to the area. With an area chosen, one more
 * row follows the anchors, and a name typed there creates a new anchor.
 */
#include "views/anchorsviewmodel.h"

#include "common/promptservice.h"
#include "common/utils.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/location.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "sync/lsb.h"
#include "views/comparevariants.h"
#include "views/nodesviewmodel.h"

#include <QColor>
#include <QFont>
#include <QMimeData>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

const QString kName = QStringLiteral("name");
const QString kType = QStringLiteral("type");
const QString kLocX = QStringLiteral("loc_x");
const QString kLocY = QStringLiteral("loc_y");
const QString kLocZ = QStringLiteral("loc_z");
const QString kSubLocation = QStringLiteral("sublocation_uid");
const QString kMac = QStringLiteral("mac_address");
const QString kLocked = QStringLiteral("locked");
const QString kParentMac = QStringLiteral("parent_mac_address");
const QString kRole = QStringLiteral("role");
const QString kSlot = QStringLiteral("slot");
const QString kSyncSlot = QStringLiteral("sync_slot");
const QString kBridge = QStringLiteral("BRIDGE");

// Shared by the lock icon and the blank one, so that names line up whether an anchor is locked or
// not.
constexpr int kIconSize = 12;

bool isCoordinate(int column)
{
    return column == AnchorsViewModel::ColumnX || column == AnchorsViewModel::ColumnY
        || column == AnchorsViewModel::ColumnZ;
}

// An anchor accepts the node types that can serve as its radio.
bool isAnchorNodeType(const QString &type)
{
    return type.contains(QLatin1String("WIN")) || type.contains(QLatin1String("CP"));
}

// "<role>" or "<role>: <slot>"; a slot above 254 means none.
QString roleAndSlot(int role, int slot)
{
    QString text = LSB::getShortDisplayRole(static_cast<LSB::eRole>(role));
    if (slot >= 0 && slot < LSB::NoSlot)
        text += QStringLiteral(": ") + QString::number(slot);
    return text;
}

// A whole number of millimetres, halves rounded upward; false for values no coordinate
// can hold.
bool wholeMillimetres(double mm, double &rounded)
{
    // Both tests must come before qRound64(): converting a value outside the 64-bit range to an
    // integer is undefined.
    if (!std::isfinite(mm) || !fitsInt64(mm))
        return false;
    rounded = static_cast<double>(qRound64(mm));
    return true;
}

} // namespace

AnchorsViewModel::AnchorsViewModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_lockIcon(QPixmap(QStringLiteral(":/images/lock_16.png"))
                     .scaled(kIconSize, kIconSize, Qt::IgnoreAspectRatio, Qt::FastTransformation))
    , m_warningIcon(QStringLiteral(":/images/hexagon_16.png"))
    , m_blankIcon(kIconSize, kIconSize)
{
    // A fresh pixmap has undefined contents, so it is made transparent explicitly.
    m_blankIcon.fill(Qt::transparent);
}

AnchorsViewModel::~AnchorsViewModel() = default;

// The document is set before the place because setPlace() ends in refresh(), which reaches the
// nodes through it. A null document, or a current place of another kind, leaves the table empty.
void AnchorsViewModel::setDocument(Document *document)
{
    m_document = document;
    if (document)
        setPlace(dynamic_cast<IPlaceItem *>(document->getPlaceModel()->getCurrentPlace()));
    else
        setPlace(nullptr);
}

Document *AnchorsViewModel::getDocument() const
{
    return m_document;
}

// A site shows the anchors of all its areas with offsets of 0; an area shows its own anchors
// relative to its offsets. A place that is neither, or an area without a site above it, clears
// both pointers. The offsets are reset first so that those of the former area do not linger.
void AnchorsViewModel::setPlace(IPlaceItem *place)
{
    m_site = nullptr;
    m_area = nullptr;
    m_offsetX = m_offsetY = m_offsetZ = 0.0;
    if (auto *site = dynamic_cast<Location *>(place)) {
        m_site = site;
    } else if (place) {
        m_site = dynamic_cast<Location *>(place->parent());
        m_area = m_site ? dynamic_cast<SubLocation *>(place) : nullptr;
        if (m_area) {
            // Copied here, so a later change of the area's offsets shows only after the next
            // setPlace().
            m_offsetX = m_area->getDouble(QStringLiteral("offset_x"));
            m_offsetY = m_area->getDouble(QStringLiteral("offset_y"));
            m_offsetZ = m_area->getDouble(QStringLiteral("offset_z"));
        } else {
            m_site = nullptr;
        }
    }
    refresh();
}

Location *AnchorsViewModel::getSite() const
{
    return m_document ? m_site : nullptr;
}

SubLocation *AnchorsViewModel::getArea() const
{
    return m_document ? m_area : nullptr;
}

// Replaces all rows at once; as with any model reset, views lose their selection and current cell.
void AnchorsViewModel::refresh()
{
    beginResetModel();
    m_rows.clear();
    if (NodesModel *nodes = nodesModel()) {
        if (m_site) {
            m_rows = nodes->getAnchors(shownAreaUids());
        }
    }
    endResetModel();
    // Applies the last column and order again, since the nodes model knows nothing of them.
    sort(m_sortColumn, m_sortOrder);
}

// Drops the rows but keeps document, place and sort order, so refresh() can bring them back. With
// an area chosen the entry row stays.
void AnchorsViewModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

// Adds the anchor after the others, whatever the sort order; it moves to its sorted place with the
// next sort() or refresh(). An anchor already listed is only repainted, so none gets two rows.
void AnchorsViewModel::insert(Anchor *anchor)
{
    if (!anchor || !m_document || !m_site)
        return;
    if (m_rows.contains(anchor)) {
        update(anchor);
        return;
    }
    // An anchor placed elsewhere (another area, another site) has no row here.
    const QString uid = anchor->getSubLocationUID();
    // An anchor without an area UID is let through and listed under whatever place is shown.
    if (anchor->isDeleted() || (!uid.isEmpty() && !shownAreaUids().contains(uid)))
        return;
    // This is the entry row's present position; the new anchor takes it and the entry row moves
    // down by one.
    const int row = m_rows.size();
    beginInsertRows(QModelIndex(), row, row);
    m_rows.append(anchor);
    endInsertRows();
}

// Searches again after each removal until no row is left. The anchor is only compared as a
// pointer, not read; null or an unlisted one does nothing.
void AnchorsViewModel::remove(Anchor *anchor)
{
    for (int row = anchor ? m_rows.indexOf(anchor) : -1; row >= 0; row = m_rows.indexOf(anchor)) {
        beginRemoveRows(QModelIndex(), row, row);
        m_rows.removeAt(row);
        endRemoveRows();
    }
}

// Does nothing for null or an unlisted anchor. The document is tested too because without one
// rowCount() is 0 and index() would be invalid.
void AnchorsViewModel::update(Anchor *anchor)
{
    const int row = anchor && m_document ? m_rows.indexOf(anchor) : -1;
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

// Repaints the whole table, the entry row included; rows are neither added nor sorted again.
void AnchorsViewModel::update()
{
    const int rows = rowCount();
    if (rows > 0)
        emit dataChanged(index(0, 0), index(rows - 1, ColumnCount - 1));
}

void AnchorsViewModel::getCheckedCounts(int &shown, int &hidden) const
{
    shown = 0;
    hidden = 0;
    if (!m_document)
        return;
    for (const Anchor *anchor : m_rows) {
        if (anchor->isShowInGraph())
            ++shown;
        else
            ++hidden;
    }
}

// Sends no dataChanged itself; update() is what repaints the checkboxes.
void AnchorsViewModel::setShowState(bool show)
{
    if (!m_document)
        return;
    for (Anchor *anchor : qAsConst(m_rows))
        anchor->setShowInGraph(show);
}

QModelIndex AnchorsViewModel::findData(Anchor *anchor) const
{
    const int row = anchor && m_document ? m_rows.indexOf(anchor) : -1;
    return row < 0 ? QModelIndex() : index(row, 0);
}

// Null for the entry row, whose number is one past the last anchor. flags(), data() and setData()
// rely on that to tell it from an anchor's row.
Anchor *AnchorsViewModel::anchorAt(int row) const
{
    if (!m_document || row < 0 || row >= m_rows.size())
        return nullptr;
    return m_rows.at(row);
}

// Only columns backed by a stored field have a key. Versions, sync and router are worked out from
// other data, so asking for theirs logs a warning and gives an empty string.
QString AnchorsViewModel::column2key(eColumns column)
{
    switch (column) {
    case ColumnName:
        return kName;
    case ColumnType:
        return kType;
    case ColumnX:
        return kLocX;
    case ColumnY:
        return kLocY;
    case ColumnZ:
        return kLocZ;
    case ColumnArea:
        return kSubLocation;
    case ColumnMac:
        return kMac;
    default:
        qWarning() << "Unknown key for column" << static_cast<int>(column);
        return QString();
    }
}

// Five anchors make six rows for an area and five for a whole site. Cells have no children, hence
// 0 for a valid parent.
int AnchorsViewModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_document || !m_site)
        return 0;
    return m_rows.size() + (m_area ? 1 : 0);
}

int AnchorsViewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant AnchorsViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole) {
        if (orientation == Qt::Horizontal)
            return section >= 0 && section < ColumnCount ? QVariant(columnTitle(section)) : QVariant();
        // The entry row is marked with a star; the other rows get the base class's numbers.
        if (isEntryRow(section))
            return QStringLiteral("*");
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags AnchorsViewModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.column() >= ColumnCount || index.row() >= rowCount())
        return Qt::NoItemFlags;
    const int column = index.column();
    // The row is already known to be in range, so null can only mean the entry row.
    const Anchor *anchor = anchorAt(index.row());
    if (!anchor) {
        // The entry row of a deleted area takes no new anchor.
        if (column == ColumnName && m_area && !m_area->isDeletedOrSiteDeleted())
            return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
        return Qt::NoItemFlags;
    }
    // Drops are allowed on each cell of an anchor, so a radio node may be released anywhere in the
    // row.
    const Qt::ItemFlags base = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
    switch (column) {
    case ColumnName:
        return base | Qt::ItemIsEditable | Qt::ItemIsUserCheckable;
    case ColumnType:
        return base | Qt::ItemIsEditable;
    case ColumnX:
    case ColumnY:
    case ColumnZ:
        return anchor->getBool(kLocked) ? base : base | Qt::ItemIsEditable;
    case ColumnArea:
        // Only an anchor the server does not know yet may change its area.
        return anchor->isInserted() ? base | Qt::ItemIsEditable : base;
    default:
        return base;
    }
}

// The entry row has no anchor and so stays blank in all roles.
QVariant AnchorsViewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= ColumnCount)
        return QVariant();
    Anchor *anchor = anchorAt(index.row());
    if (!anchor)
        return QVariant();
    const auto column = static_cast<eColumns>(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return dataDisplayRole(column, anchor);
    case Qt::EditRole:
        return dataEditRole(column, anchor);
    case Qt::DecorationRole:
        return dataDecorationRole(column, anchor);
    case Qt::FontRole:
        return dataFontRole(column, anchor);
    case Qt::ForegroundRole:
        return dataTextColorRole(column, anchor);
    case Qt::CheckStateRole:
        return dataCheckStateRole(column, anchor);
    case Qt::UserRole:
        return dataUserRole(column, anchor);
    case ExportRole:
        return dataExportRole(column, anchor);
    default:
        return QVariant();
    }
}

// Also serves as the sort key in sort() and as the export value of all columns but the
// coordinates, so a change here reaches those two as well.
QVariant AnchorsViewModel::dataDisplayRole(eColumns column, Anchor *anchor) const
{
    switch (column) {
    case ColumnName:
    case ColumnMac:
        return anchor->value(column2key(column));
    case ColumnType:
        return anchor->contains(kType) ? QVariant(anchor->getType()) : QVariant();
    case ColumnX:
    case ColumnY:
    case ColumnZ:
        return relativeMetres(column, anchor);
    case ColumnArea: {
        const QString uid = anchor->getSubLocationUID();
        // An area UID the shown site does not contain leaves the cell empty.
        const SubLocation *area = m_site && !uid.isEmpty() ? m_site->findSublocationByUID(uid) : nullptr;
        return area ? area->getName() : QString();
    }
    case ColumnSwVersion:
        return swVersionDisplay(anchor->getChildNode());
    case ColumnHwVersion:
        return hwVersionDisplay(anchor->getChildNode());
    case ColumnSync:
        return syncDisplay(anchor);
    case ColumnRouter:
        return routerDisplay(anchor->getChildNode());
    default:
        return QVariant();
    }
}

// The editor for the name opens with the unique name proposed by the nodes model, which may differ
// from the text in the cell. Columns that cannot be edited have no edit value.
QVariant AnchorsViewModel::dataEditRole(eColumns column, Anchor *anchor) const
{
    switch (column) {
    case ColumnName:
        if (NodesModel *nodes = nodesModel())
            return nodes->findUniqueAnchorName(anchor);
        return anchor->value(kName);
    case ColumnType:
    case ColumnArea:
        return anchor->value(column2key(column));
    case ColumnX:
    case ColumnY:
    case ColumnZ:
        return relativeMetres(column, anchor);
    default:
        return QVariant();
    }
}

// An unlocked anchor gets the transparent icon rather than none, which would shift its name to the
// left.
QVariant AnchorsViewModel::dataDecorationRole(eColumns column, Anchor *anchor) const
{
    if (column == ColumnName)
        return anchor->getBool(kLocked) ? m_lockIcon : m_blankIcon;
    if (column == ColumnType && isTypeWarning(anchor))
        return m_warningIcon;
    return QVariant();
}

// Bold marks a changed anchor in all columns; it combines with the blue of dataTextColorRole().
QVariant AnchorsViewModel::dataFontRole(eColumns, Anchor *anchor) const
{
    if (!anchor->isChanged())
        return QVariant();
    QFont font;
    font.setWeight(QFont::Bold);
    return font;
}

QVariant AnchorsViewModel::dataTextColorRole(eColumns, Anchor *anchor) const
{
    return anchor->isInserted() ? QVariant(QColor(Qt::blue)) : QVariant();
}

// An invalid value means no checkbox, so only the name column has one.
QVariant AnchorsViewModel::dataCheckStateRole(eColumns column, Anchor *anchor) const
{
    if (column != ColumnName)
        return QVariant();
    return anchor->isShowInGraph() ? Qt::Checked : Qt::Unchecked;
}

// Gives the whole anchor, whichever column is asked.
QVariant AnchorsViewModel::dataUserRole(eColumns, Anchor *anchor) const
{
    return anchor->toVariant();
}

// Exports coordinates as absolute whole millimetres, unlike the display: a stored 12500 with an
// area offset of 2000 shows as 10.5 but exports as 12500. A value that cannot be rounded exports
// as 0.
QVariant AnchorsViewModel::dataExportRole(eColumns column, Anchor *anchor) const
{
    if (!isCoordinate(column))
        return dataDisplayRole(column, anchor);
    double mm = 0.0;
    if (!wholeMillimetres(anchor->getDouble(column2key(column)), mm))
        return 0;
    // An int where it fits, a 64-bit integer beyond that; casting a larger value to int would be
    // undefined.
    if (mm >= std::numeric_limits<int>::min() && mm <= std::numeric_limits<int>::max())
        return static_cast<int>(mm);
    return static_cast<qlonglong>(mm);
}

QVariant AnchorsViewModel::swVersionDisplay(DataNode *node) const
{
    return node ? QVariant(node->getParameters()->swVersion()) : QVariant();
}

QVariant AnchorsViewModel::hwVersionDisplay(DataNode *node) const
{
    return node ? QVariant(node->getParameters()->hwVersion()) : QVariant();
}

// Compares what the node reports with what is configured. Equal texts appear once, otherwise as
// "live / planned"; an anchor without a node, or with a super frame of 0, shows "-" as its live
// part.
QVariant AnchorsViewModel::syncDisplay(Anchor *anchor) const
{
    const QHash<QString, QVariant> config = anchor->getSyncConfig();
    // A missing role counts as 0 and a missing slot as none.
    const QString planned =
        roleAndSlot(config.value(kRole, 0).toInt(), config.value(kSlot, LSB::NoSlot).toInt());

    QString live = QStringLiteral("-");
    if (const DataNode *node = anchor->getChildNode()) {
        const NodeParameters *parameters = node->getParameters();
        const int superFrame = parameters->superFrame(node->getHexAddress());
        if (superFrame != 0) {
            const QVariantHash syncSlot = NodeParameters::toHash(parameters->value(kSyncSlot));
            const int slot = syncSlot.value(kSlot, LSB::NoSlot).toInt();
            // The order matters: a super frame of 2 shows as master whatever its slot. Of the
            // other non-zero values, one with a valid slot is a distributor and one without is a
            // client.
            if (superFrame == 2)
                live = roleAndSlot(LSB::Master, slot);
            else if (slot >= 0 && slot < LSB::NoSlot)
                live = roleAndSlot(LSB::Distributor, slot);
            else
                live = roleAndSlot(LSB::Client, LSB::NoSlot);
        }
    }
    return live == planned ? planned : live + QStringLiteral(" / ") + planned;
}

// Blank rather than "No", so that the routers stand out.
QVariant AnchorsViewModel::routerDisplay(DataNode *node) const
{
    return node && node->getParameters()->isRouter() ? QVariant(tr("Yes")) : QVariant();
}

// Warns about a bridge whose node has a parent MAC other than its own. Projects loaded from a file
// and bridges without a node get no warning.
bool AnchorsViewModel::isTypeWarning(const Anchor *anchor) const
{
    if (!anchor || !m_document || m_document->isLoadFromFile() || anchor->getType() != kBridge)
        return false;
    // MACs are hexadecimal: a root written in lower case is still the bridge itself.
    const DataNode *node = anchor->getChildNode();
    return node && node->getMac() != DataNode::normalizedMac(node->value(kParentMac).toString());
}

// Turns an edit into a stored value, finds or creates the anchor, then tells the nodes model.
// False means that nothing was stored: bad input, a cell that may not be edited, or an unchanged
// value.
bool AnchorsViewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() >= ColumnCount || index.row() >= rowCount())
        return false;
    const auto column = static_cast<eColumns>(index.column());
    // Ticking stores nothing here: the wish goes out as DataChecked, and whoever listens changes
    // the show state.
    if (role == Qt::CheckStateRole) {
        if (column == ColumnName)
            emit DataChecked(index, value.toInt() == Qt::Checked);
        return false;
    }
    // On the entry row this also keeps an editor closed without text from creating an anchor.
    if (column == ColumnName && value.toString().trimmed().isEmpty())
        return false;
    NodesModel *nodes = nodesModel();
    // A cell the view would not let the user edit is not edited behind its back either:
    // a locked anchor keeps its place, an anchor on the server its area.
    if (role != Qt::EditRole || !nodes || !(flags(index) & Qt::ItemIsEditable))
        return false;

    // The editable columns all have a key, so this causes no warning.
    const QString key = column2key(column);
    QVariant stored = value;
    // The reverse of relativeMetres(): 10.5 typed with an offset of 2000 is stored as 12500. Text
    // that is no number, or a value out of range, is refused before an anchor is touched or
    // created.
    if (isCoordinate(column)) {
        bool ok = false;
        const double metres = value.toDouble(&ok);
        double mm = 0.0;
        if (!ok || !wholeMillimetres(metres * 1000.0 + offsetOf(column), mm))
            return false;
        stored = mm;
    }

    Anchor *anchor = anchorAt(index.row());
    // Owns a new anchor until the nodes model takes it, so a return before that point deletes it.
    std::unique_ptr<Anchor> created;
    if (!anchor) {
        if (!m_area)
            return false;
        created = std::make_unique<Anchor>();
        anchor = created.get();
        anchor->setSubLocationUID(m_area->getUID());
        // The offsets as absolute position put the new anchor at the area's origin, shown as 0, 0,
        // 0.
        anchor->insert(kLocX, m_offsetX);
        anchor->insert(kLocY, m_offsetY);
        anchor->insert(kLocZ, m_offsetZ);
    }
    // Confirming an editor without a change must not report an update.
    if (anchor->value(key) == stored)
        return false;

    // The name has to be in the anchor first, because the uniqueness check is given the anchor and
    // not the text.
    anchor->insert(key, stored);
    if (column == ColumnName)
        nodes->checkAnchorNameUniqueness(anchor);
    // release() hands the new anchor to the nodes model. No row is added here; it appears through
    // insert() or refresh().
    if (created)
        nodes->insertAnchor(created.release(), true);
    else
        nodes->updateAnchor(anchor, true);
    return true;
}

// Column and order are remembered even without a document or with a column out of range, in which
// case the rows keep their order. The entry row is not part of m_rows and so stays last either
// way.
void AnchorsViewModel::sort(int column, Qt::SortOrder order)
{
    beginResetModel();
    m_sortColumn = column;
    m_sortOrder = order;
    if (column >= 0 && column < ColumnCount && m_document) {
        const auto byColumn = static_cast<eColumns>(column);
        // Sorts by the displayed value, so areas go by name rather than by UID.
        sortRowsByKey(m_rows, order, [this, byColumn](Anchor *anchor) { return dataDisplayRole(byColumn, anchor); });
    }
    endResetModel();
}

QStringList AnchorsViewModel::mimeTypes() const
{
    return {NodesViewModel::NodeObjectMimeType};
}

// One suitable node in the payload is enough. The target cell is not looked at here;
// dropMimeData() checks it.
bool AnchorsViewModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &) const
{
    const QList<NodeDragItem> items = NodesViewModel::readNodePayload(data, nodesModel());
    return std::any_of(items.cbegin(), items.cend(),
                       [](const NodeDragItem &item) { return isAnchorNodeType(item.type); });
}

// Associates the first suitable node of the payload with the anchor it was dropped on; further
// nodes are ignored.
bool AnchorsViewModel::dropMimeData(const QMimeData *data, Qt::DropAction, int row, int,
                                    const QModelIndex &parent)
{
    NodesModel *nodes = nodesModel();
    // Qt passes row -1 and the cell as parent for a drop onto a cell. A row of 0 or more means a
    // drop between rows, which names no anchor; the entry row has none either.
    Anchor *anchor = parent.isValid() && parent.model() == this ? anchorAt(parent.row()) : nullptr;
    if (!nodes || !anchor || row >= 0)
        return false;

    // Only a node of this project that can serve an anchor; an unknown MAC would cost the
    // anchor its present association for nothing.
    const QList<NodeDragItem> items = NodesViewModel::readNodePayload(data, nodes);
    const auto first = std::find_if(items.cbegin(), items.cend(),
                                    [](const NodeDragItem &item) { return isAnchorNodeType(item.type); });
    if (first == items.cend())
        return false;

    // Replacing a node needs a Yes, with No as the default button; an anchor without one is
    // associated at once.
    if (const DataNode *present = nodes->getAssociation(anchor)) {
        const QString text = tr("The selected anchor ('%1') already has association with node ('%2').\n"
                                "Do you want to change association?")
                                 .arg(anchor->getName(), present->value(kMac).toString());
        const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
            QMessageBox::Warning, nullptr, tr("Association..."), text, QMessageBox::Yes | QMessageBox::No,
            QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return false;
    }
    nodes->createAssociation(anchor, first->mac);
    return true;
}

NodesModel *AnchorsViewModel::nodesModel() const
{
    return m_document ? m_document->getNodesModel() : nullptr;
}

// One UID for an area, those of all its children for a site, and an empty set without either.
// refresh() and insert() both use it, so they agree on which areas belong in the table.
QSet<QString> AnchorsViewModel::shownAreaUids() const
{
    if (m_area)
        return {m_area->getUID()};
    return m_site ? m_site->getChildrenUIDs() : QSet<QString>();
}

bool AnchorsViewModel::isEntryRow(int row) const
{
    return m_document && m_area && row == m_rows.size();
}

// Rounds to whole centimetres: a stored 12346 with an offset of 2000 is 1034.6 cm, becomes 1035
// and shows as 10.35. A value too large to round leaves the cell empty.
QVariant AnchorsViewModel::relativeMetres(eColumns column, const Anchor *anchor) const
{
    const double centimetres = (anchor->getDouble(column2key(column)) - offsetOf(column)) / 10.0;
    if (!fitsInt64(centimetres))
        return QVariant();
    return static_cast<double>(qRound64(centimetres)) / 100.0;
}

double AnchorsViewModel::offsetOf(eColumns column) const
{
    switch (column) {
    case ColumnX:
        return m_offsetX;
    case ColumnY:
        return m_offsetY;
    case ColumnZ:
        return m_offsetZ;
    default:
        return 0.0;
    }
}

QString AnchorsViewModel::columnTitle(int column) const
{
    // Indexed by column number, so the order must match eColumns. QT_TR_NOOP only marks the texts
    // for translation; tr() below looks them up at each call, in the language then in use.
    static const char *const titles[ColumnCount] = {
        QT_TR_NOOP("Name"),       QT_TR_NOOP("Type"),       QT_TR_NOOP("X"),    QT_TR_NOOP("Y"),
        QT_TR_NOOP("Z"),          QT_TR_NOOP("Area"),       QT_TR_NOOP("HW MAC"), QT_TR_NOOP("SW Version"),
        QT_TR_NOOP("HW Version"), QT_TR_NOOP("Sync"),       QT_TR_NOOP("Router")};
    return column >= 0 && column < ColumnCount ? tr(titles[column]) : QString();
}
