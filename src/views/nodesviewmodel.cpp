/*
 * Presents the nodes of a document as a flat, filtered and sorted table with one empty entry row
 * at the end for typing in a new node. The rows are pointers to nodes held by the document's
 * NodesModel; this class does not delete them, so a node must be taken out of the table before it
 * is destroyed. A refresh rebuilds, filters and sorts the rows, while handle brings one node up to
 * date. Reads go through data, which picks a method by role, and edits are passed by setData to
 * the NodesModel. Dragged rows travel as a small text payload that readNodePayload parses again.
 */
#include "views/nodesviewmodel.h"

#include "common/utils.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"
#include "views/comparevariants.h"
#include "views/devicetype.h"

#include <QColor>
#include <QFont>
#include <QMimeData>

namespace {

const QString kMac = QStringLiteral("mac_address");
const QString kNodeType = QStringLiteral("node_type");
const QString kName = QStringLiteral("name");
const QString kNodeId = QStringLiteral("node_id");
const QString kDefaultType = QStringLiteral("CP");

// These masks decide which cell turns red and which errors its tooltip lists; a bit in neither
// mask is shown in no cell.
constexpr int kMacErrorBits = IProperties::ErrorMacLength | IProperties::ErrorMacDuplicateLast4
    | IProperties::ErrorMacDuplicate | IProperties::ErrorMacReservedLast4 | IProperties::ErrorMacMissingFffe
    | IProperties::ErrorMacSymbols;
constexpr int kNodeIdErrorBits = IProperties::ErrorNodeIdRange | IProperties::ErrorNodeIdDuplicate;

// The error bits a column reports: the MAC checks on the MAC cell, the node-id checks on
// the Node ID cell.
int errorBitsOf(int column)
{
    if (column == NodesViewModel::ColumnMac)
        return kMacErrorBits;
    if (column == NodesViewModel::ColumnNodeId)
        return kNodeIdErrorBits;
    return 0;
}

// The property a column shows and edits as stored; empty for the computed columns.
QString editedKey(int column)
{
    switch (column) {
    case NodesViewModel::ColumnMac:
        return kMac;
    case NodesViewModel::ColumnType:
        return kNodeType;
    case NodesViewModel::ColumnName:
        return kName;
    default:
        return QString();
    }
}

// A payload item is delimited by "," and ";" and read up to the first zero byte, so a
// text holding any of them cannot be carried.
bool isPayloadText(const QString &text)
{
    return !text.isEmpty() && !text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char(','))
        && !text.contains(QChar(0));
}

} // namespace

const QString NodesViewModel::NodeObjectMimeType = QStringLiteral("text/node-object");

NodesViewModel::NodesViewModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

NodesViewModel::~NodesViewModel() = default;

// Items have the form "mac,type;" and a malformed one is skipped without ending the parse. From
// "A1,TO;,CP;B2,WIN,x;C3" only A1 with TO is read: the others have an empty MAC, a second comma or
// no comma. When nodes is given, items whose MAC address it does not know are dropped as well;
// with null that check is left out.
QList<NodeDragItem> NodesViewModel::readNodePayload(const QByteArray &payload, const NodesModel *nodes)
{
    QList<NodeDragItem> items;
    const int end = payload.indexOf('\0');
    // Without a zero byte the whole payload is read.
    const QString text = QString::fromUtf8(payload.constData(), end < 0 ? payload.size() : end);
    const QVector<QStringRef> parts = text.splitRef(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QStringRef &part : parts) {
        const int comma = part.indexOf(QLatin1Char(','));
        if (comma <= 0 || comma == part.size() - 1 || part.indexOf(QLatin1Char(','), comma + 1) >= 0)
            continue;
        NodeDragItem item{part.left(comma).toString(), part.mid(comma + 1).toString()};
        if (nodes && !nodes->findNodeByMac(item.mac))
            continue;
        items.append(item);
    }
    return items;
}

// Null data or a missing format gives an empty list, the same result as a payload without a usable
// item.
QList<NodeDragItem> NodesViewModel::readNodePayload(const QMimeData *data, const NodesModel *nodes)
{
    if (!data || !data->hasFormat(NodeObjectMimeType))
        return {};
    return readNodePayload(data->data(NodeObjectMimeType), nodes);
}

// The document is kept as a plain pointer, so it has to be replaced or set to null before it is
// destroyed. Null leaves the table without rows.
void NodesViewModel::setDocument(Document *document)
{
    m_document = document;
    refresh();
}

Document *NodesViewModel::getDocument() const
{
    return m_document;
}

// The MAC checks run before the rows are collected, so the views read fresh error bits once the
// reset ends. Without a document the rows are just emptied.
void NodesViewModel::refresh()
{
    beginResetModel();
    m_rows.clear();
    if (NodesModel *nodes = nodesModel()) {
        if (!m_checksBlocked)
            nodes->checkNodeMacAddresses();
        const QList<DataNode *> all = nodes->getAllNodes();
        for (DataNode *node : all) {
            if (isShown(node))
                m_rows.append(node);
        }
    }
    endResetModel();
    // Sorting opens a model reset of its own, so it has to wait until this one is closed.
    sort(m_sortColumn, m_sortOrder);
}

void NodesViewModel::setInterval(int seconds)
{
    m_interval = seconds;
    refresh();
}

int NodesViewModel::getInterval() const
{
    return m_interval;
}

// The rows stay as they are until the next refresh, unlike setInterval, which refreshes at once.
void NodesViewModel::setFilter(int filter)
{
    m_filter = filter;
}

int NodesViewModel::getFilter() const
{
    return m_filter;
}

void NodesViewModel::checkNodes()
{
    if (m_checksBlocked)
        return;
    if (NodesModel *nodes = nodesModel())
        nodes->checkNodeMacAddresses();
}

// Lifting the block runs no check by itself; the findings are renewed by the next checkNodes or
// refresh.
void NodesViewModel::blockCheckNodes(bool blocked)
{
    m_checksBlocked = blocked;
}

// A deleted or inactive node is hidden whatever the filter. A filter of 0 or less then shows the
// rest; otherwise an associated node needs the associated bit as well as the bit of its type. An
// associated TO node thus needs both FilterAssociated and FilterTo, and a free one just FilterTo.
// Types other than the three tested are shown.
bool NodesViewModel::isShown(DataNode *node) const
{
    // A negative interval is raised to 0, since the conversion to unsigned would turn it into a
    // huge one.
    if (!node || node->isDeleted() || node->isInactive(static_cast<unsigned int>(qMax(0, m_interval))))
        return false;
    if (m_filter <= 0)
        return true;
    if (node->parent() && !(m_filter & FilterAssociated))
        return false;
    const QString type = node->getType();
    if (type == QLatin1String("WIN"))
        return m_filter & FilterWin;
    if (type == QLatin1String("TO"))
        return m_filter & FilterTo;
    if (type == QLatin1String("CP"))
        return m_filter & FilterCp;
    return true;
}

void NodesViewModel::update()
{
    // The range includes the entry row, which is part of rowCount.
    const int rows = rowCount();
    if (rows > 0)
        emit dataChanged(index(0, 0), index(rows - 1, ColumnCount - 1));
}

void NodesViewModel::updateColumn(int column)
{
    const int rows = rowCount();
    // A column out of range is ignored here, while the node version of update below moves its
    // range into the table.
    if (rows > 0 && column >= 0 && column < ColumnCount)
        emit dataChanged(index(0, column), index(rows - 1, column));
}

void NodesViewModel::update(DataNode *node, int first, int last)
{
    if (!node || !m_document)
        return;
    // The range is fitted to the table, and last is never before first: -1 to 99 becomes the whole
    // row, and 5 to 2 becomes column 5 alone.
    first = qBound(0, first, ColumnCount - 1);
    last = qBound(first, last, ColumnCount - 1);
    // The search goes on after a match, because insert does not prevent a node from being listed
    // twice.
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row) == node)
            emit dataChanged(index(row, first), index(row, last));
    }
}

void NodesViewModel::update(DataNode *node)
{
    update(node, 0, ColumnCount - 1);
}

// An unknown or null node, or a missing document, gives an invalid index; otherwise the index
// points to the first column.
QModelIndex NodesViewModel::findData(DataNode *node) const
{
    const int row = node && m_document ? m_rows.indexOf(node) : -1;
    return row < 0 ? QModelIndex() : index(row, 0);
}

void NodesViewModel::insert(DataNode *node)
{
    // Without a document the table has no rows at all, not even the entry row.
    if (!node || !m_document)
        return;
    // The node goes in just before the entry row: with three nodes in rows 0 to 2 it takes row 3
    // and the entry row moves to 4. It stays there until the next sort, and a node already listed
    // is not looked for, which handle does before calling.
    const int row = m_rows.size();
    beginInsertRows(QModelIndex(), row, row);
    m_rows.append(node);
    endInsertRows();
}

void NodesViewModel::remove(DataNode *node)
{
    // Each pass takes out the last row that holds the node, until none is left. A null node ends
    // the loop at once.
    for (int row = m_rows.lastIndexOf(node); node && row >= 0; row = m_rows.lastIndexOf(node)) {
        beginRemoveRows(QModelIndex(), row, row);
        m_rows.removeAt(row);
        // The remaining nodes' findings (duplicates above all) are revalidated before the
        // views repaint the shortened table.
        if (!m_rows.contains(node))
            checkNodes();
        endRemoveRows();
    }
}

// Compares whether the node is listed with whether it should be shown, then repaints, removes or
// inserts it. A node that is neither listed nor shown needs nothing. Callers can therefore pass
// any changed node without knowing its state in the table.
void NodesViewModel::handle(DataNode *node)
{
    if (!node)
        return;
    if (m_rows.contains(node)) {
        if (isShown(node))
            update(node);
        else
            remove(node);
    } else if (isShown(node)) {
        insert(node);
    }
}

QVariant NodesViewModel::getVersionSW(DataNode *node) const
{
    return node ? QVariant(node->getParameters()->swVersion()) : QVariant();
}

QVariant NodesViewModel::getVersionHW(DataNode *node) const
{
    return node ? QVariant(node->getParameters()->hwVersion()) : QVariant();
}

// The parent's class decides which name is shown; a free node, or one under another kind of
// parent, shows a dash.
QVariant NodesViewModel::getAssociation(DataNode *node) const
{
    if (!node)
        return QVariant();
    if (const auto *anchor = dynamic_cast<const Anchor *>(node->parent()))
        return anchor->getName();
    if (const auto *trackable = dynamic_cast<const TrackableObject *>(node->parent()))
        return trackable->showDisplayName();
    return QStringLiteral("-");
}

QVariant NodesViewModel::getDeviceType(DataNode *node) const
{
    if (!node)
        return QVariant();
    // The hardware info is a JSON text. If it is not an object or has no such key, an empty string
    // is looked up.
    const QJsonValue hwInfo = NodeParameters::jsonValue(node->getParameters()->value(QStringLiteral("hw_info")));
    return DeviceType::GetDeviceTypeDescription(hwInfo.toObject().value(QStringLiteral("cbid")).toString());
}

QVariant NodesViewModel::dataDisplayRole(int column, DataNode *node) const
{
    if (!node)
        return QVariant();
    switch (column) {
    case ColumnMac:
        return node->value(kMac);
    case ColumnType:
        // The type is shown by its label from the type table, while editing and sorting use the
        // stored code.
        return DataNode::getTypes().value(node->getType());
    case ColumnName:
        return node->value(kName);
    case ColumnLastHeard:
        return node->getLastHeardVariant();
    case ColumnSwVersion:
        return getVersionSW(node);
    case ColumnHwVersion:
        return getVersionHW(node);
    case ColumnAssociation:
        return getAssociation(node);
    case ColumnDeviceType:
        return getDeviceType(node);
    case ColumnNodeId:
        // An absent id gives an empty cell instead of a hexadecimal number.
        return node->contains(kNodeId) ? QVariant(node->getHexNodeID()) : QVariant();
    default:
        return QVariant();
    }
}

// Sorting uses stored values where the shown text would give another order: the time itself for
// the last heard column, and the id instead of its hexadecimal text. The computed columns sort by
// what they show.
QVariant NodesViewModel::dataSortRole(int column, DataNode *node) const
{
    if (!node)
        return QVariant();
    if (column == ColumnLastHeard)
        return node->getLastHeard();
    if (column == ColumnNodeId)
        return node->value(kNodeId);
    const QString key = editedKey(column);
    return key.isEmpty() ? dataDisplayRole(column, node) : node->value(key);
}

// The extra row is the entry row, whose index equals the number of nodes. A valid parent has no
// rows, as the table is flat.
int NodesViewModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_document)
        return 0;
    return m_rows.size() + 1;
}

int NodesViewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant NodesViewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= ColumnCount)
        return QVariant();
    DataNode *node = nodeAt(index.row());
    // The entry row has no node and so shows empty cells.
    if (!node)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return dataDisplayRole(index, node);
    case Qt::EditRole:
        return dataEditRole(index, node);
    case Qt::ToolTipRole:
        return dataToolTipRole(index, node);
    case Qt::FontRole:
        return dataFontRole(index, node);
    case Qt::ForegroundRole:
        return dataForegroundRole(index, node);
    case Qt::UserRole:
        return dataUserRole(index, node);
    default:
        return QVariant();
    }
}

QVariant NodesViewModel::dataDisplayRole(const QModelIndex &index, DataNode *node) const
{
    return dataDisplayRole(index.column(), node);
}

QVariant NodesViewModel::dataEditRole(const QModelIndex &index, DataNode *node) const
{
    const QString key = editedKey(index.column());
    return key.isEmpty() ? dataDisplayRole(index.column(), node) : node->value(key);
}

// Starts with the column title and the shown value, then lists the errors that belong to this
// column, each on an indented line.
QVariant NodesViewModel::dataToolTipRole(const QModelIndex &index, DataNode *node) const
{
    const int column = index.column();
    QString text = QStringLiteral("%1: %2").arg(columnTitle(column), dataDisplayRole(column, node).toString());
    if (column == ColumnNodeId)
        text += QStringLiteral(" (%1)").arg(tr("Internal Use Only"));
    const int errors = node->getErrors() & errorBitsOf(column);
    if (errors == 0)
        return text;
    QString messages;
    // Doubling the bit tests one error at a time, up to ErrorNodeIdDuplicate; an error bit above
    // that one would not be listed.
    for (int bit = 1; bit <= IProperties::ErrorNodeIdDuplicate; bit <<= 1) {
        if (!(errors & bit))
            continue;
        const QString message = IProperties::errorToString(bit);
        if (!message.isEmpty())
            messages += QStringLiteral("\n\t") + message;
    }
    // When no error has a text, the heading is left out too.
    if (messages.isEmpty())
        return text;
    return text + QLatin1Char('\n') + tr("Errors:") + messages;
}

QVariant NodesViewModel::dataForegroundRole(const QModelIndex &index, DataNode *node) const
{
    // Red is tested first, so a new node with a faulty MAC address shows that cell in red and its
    // other cells in blue.
    if (node->getErrors() & errorBitsOf(index.column()))
        return QColor(Qt::red);
    if (node->isInserted())
        return QColor(Qt::blue);
    return QVariant();
}

// Bold marks nodes that are inserted or changed, in every column of the row.
QVariant NodesViewModel::dataFontRole(const QModelIndex &, DataNode *node) const
{
    if (!node->isInserted() && !node->isChanged())
        return QVariant();
    QFont font;
    font.setBold(true);
    return font;
}

QVariant NodesViewModel::dataUserRole(const QModelIndex &, DataNode *node) const
{
    return node->toVariant();
}

// Takes edits only where flags allows them, so a view cannot change the MAC address of an
// established node or the type of an associated one. No row is added and no dataChanged is sent
// from here; handle, insert, update and refresh do that.
bool NodesViewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    NodesModel *nodes = nodesModel();
    if (role != Qt::EditRole || !nodes || !index.isValid() || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int column = index.column();
    const QString key = editedKey(column);
    QString text = value.toString().trimmed();
    if (key.isEmpty())
        return false;
    if (column == ColumnMac) {
        // An empty MAC address is refused, so leaving the entry row's editor empty creates no
        // node.
        if (text.isEmpty())
            return false;
        text = text.toUpper();
    }

    DataNode *node = nodeAt(index.row());
    // A missing node means the entry row. Only its MAC cell is editable, so a new node starts with
    // a MAC address.
    const bool isNew = node == nullptr;
    if (isNew) {
        node = new DataNode();
        node->setUID(createNewUID());
    }
    // The old value has to be read before it is overwritten, since the comparison below uses it to
    // leave unchanged nodes unflagged.
    const QVariant previous = node->value(key);
    node->insert(key, text);
    // A node without a type gets the default one before it reaches the model.
    if (!node->contains(kNodeType))
        node->setType(kDefaultType);

    if (isNew)
        nodes->insertNode(node, true);
    else if (previous != QVariant(text))
        nodes->updateNode(node);
    // One changed MAC address can create or end a duplicate with another node, so the whole set is
    // checked again. The call goes to the model directly and does not look at the block on checks.
    if (column == ColumnMac)
        nodes->checkNodeMacAddresses();
    return true;
}

QVariant NodesViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole)
            return section >= 0 && section < ColumnCount ? QVariant(columnTitle(section)) : QVariant();
        if (role == Qt::ToolTipRole && section >= 0 && section < ColumnCount) {
            if (section == ColumnNodeId)
                return QStringLiteral("%1 (%2)").arg(columnTitle(section), tr("Internal Use Only"));
            return columnTitle(section);
        }
    } else if (role == Qt::DisplayRole && section >= m_rows.size()) {
        // The star marks the entry row; the rows above it get their numbers from the base class.
        return QStringLiteral("*");
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

// These flags are the table's editing rules, which setData relies on. In the entry row only the
// MAC cell is usable, and the computed columns are never editable.
Qt::ItemFlags NodesViewModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.column() >= ColumnCount || index.row() >= rowCount())
        return Qt::NoItemFlags;
    const int column = index.column();
    DataNode *node = nodeAt(index.row());
    if (!node && column != ColumnMac)
        return Qt::NoItemFlags;

    Qt::ItemFlags base = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // An associated node can be neither dragged nor given another type until its association is
    // closed.
    const bool associated = node && node->parent();
    if (!associated)
        base |= Qt::ItemIsDragEnabled;
    switch (column) {
    case ColumnName:
        return base | Qt::ItemIsEditable;
    case ColumnType:
        return associated ? base : base | Qt::ItemIsEditable;
    case ColumnMac:
        // A MAC address can be edited in the entry row, while the node is newly inserted, or when
        // it is still blank; after that it is fixed.
        if (!node || node->isInserted() || node->value(kMac).toString().trimmed().isEmpty())
            return base | Qt::ItemIsEditable;
        return base;
    default:
        return base;
    }
}

QStringList NodesViewModel::mimeTypes() const
{
    return {NodeObjectMimeType};
}

// Writes the format that readNodePayload reads: two free nodes become "A1,TO;B2,WIN;". Nodes whose
// MAC address or type would break the format are left out.
QMimeData *NodesViewModel::mimeData(const QModelIndexList &indexes) const
{
    QByteArray payload;
    for (const QModelIndex &index : indexes) {
        if (index.model() != this)
            continue;
        DataNode *node = nodeAt(index.row());
        // Only free nodes are dragged: an associated node's row is not drag-enabled.
        if (!node || node->parent())
            continue;
        const QString mac = node->value(kMac).toString();
        const QString type = node->value(kNodeType).toString();
        if (!isPayloadText(mac) || !isPayloadText(type))
            continue;
        payload += mac.toUtf8();
        payload += ',';
        payload += type.toUtf8();
        payload += ';';
    }
    // Returning null instead of empty data keeps the view from starting a drag.
    if (payload.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    data->setData(NodeObjectMimeType, payload);
    return data;
}

// The column and order are remembered for the next refresh. The whole model is reset, so views
// lose their selection and current cell. The entry row is not in the sorted list and therefore
// stays last in either order.
void NodesViewModel::sort(int column, Qt::SortOrder order)
{
    beginResetModel();
    m_sortColumn = column;
    m_sortOrder = order;
    sortRowsByKey(m_rows, order, [this, column](DataNode *node) { return dataSortRole(column, node); });
    endResetModel();
}

// Null stands for the entry row as well as for a row out of range or a missing document; callers
// treat a null node as the entry row after checking the index.
DataNode *NodesViewModel::nodeAt(int row) const
{
    if (!m_document || row < 0 || row >= m_rows.size())
        return nullptr;
    return m_rows.at(row);
}

NodesModel *NodesViewModel::nodesModel() const
{
    return m_document ? m_document->getNodesModel() : nullptr;
}

QString NodesViewModel::columnTitle(int column) const
{
    // The order must match the column numbers, as the column is used as the index. The texts are
    // only marked for translation here and translated at each call, so they follow the translator
    // installed at that time.
    static const char *const titles[ColumnCount] = {
        QT_TR_NOOP("MAC"),        QT_TR_NOOP("Type"),        QT_TR_NOOP("Name"),
        QT_TR_NOOP("Last Heard"), QT_TR_NOOP("SW Version"),  QT_TR_NOOP("HW Version"),
        QT_TR_NOOP("Association"), QT_TR_NOOP("Device Type"), QT_TR_NOOP("Node ID")};
    return column >= 0 && column < ColumnCount ? tr(titles[column]) : QString();
}
