/*
 * Builds a table of radio nodes and their parameter values, and remembers which values were asked
 * for and which were answered. Rows are pointers to the nodes, and cell text is read from the
 * nodes on demand, so a changed value shows once dataChanged is emitted for its cell. Read states
 * are held apart from the nodes, by MAC and parameter key, and decide the prefix and colour of a
 * parameter cell. Hash indexes lead from a MAC, node or key to a position, so code that changes
 * rows or columns must also bring them up to date before it ends the change.
 */
#include "params/nodeparamsmodel.h"

#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"

#include <QColor>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>

namespace {
const QString kJName = QStringLiteral("jname");
const QString kNum = QStringLiteral("num");
const QString kName = QStringLiteral("name");
const QString kMacAddress = QStringLiteral("mac_address");
const QString kType = QStringLiteral("type");
const QString kBridge = QStringLiteral("BRIDGE");

// Returns a null string when the entry is not a map or has no "jname"; columnKey() turns that into
// an empty one.
QString entryKey(const QVariant &entry)
{
    return entry.toMap().value(kJName).toString();
}

// False also when there is no current document, so the read-state colours then apply.
bool currentIsFileProject()
{
    const Document *document = DocumentsManager::Instance()->getCurrentDocument();
    return document && document->isLoadFromFile();
}
}

NodeParamsModel::NodeParamsModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

NodeParamsModel::~NodeParamsModel() = default;

// --- maintenance --------------------------------------------------------------------------------

void NodeParamsModel::refresh(const QSet<const DataNode *> &leaveOut)
{
    reset(true, leaveOut);
}

void NodeParamsModel::clear()
{
    reset(false, {});
}

// Both refresh() and clear() come through here. Columns, their indexes and the checked uids are
// left alone, so the marks of nodes listed again reappear.
void NodeParamsModel::reset(bool listNodes, const QSet<const DataNode *> &leaveOut)
{
    beginResetModel();
    m_nodes.clear();
    // Must come before the matrix is cleared: the run holds a pointer into one of its entries,
    // which would dangle afterwards.
    forgetRun();
    m_matrix.clear();
    const Document *document = DocumentsManager::Instance()->getCurrentDocument();
    if (listNodes && document) {
        const QList<DataNode *> nodes = document->getNodesModel()->getAllNodes();
        for (DataNode *node : nodes) {
            // Check marks are kept by uid, so nodes without one would all share a single mark.
            if (node && !node->isDeleted() && !node->getUID().isEmpty() && !leaveOut.contains(node))
                m_nodes.append(node);
        }
    }
    // Done before the reset ends, because views query the model again as soon as endResetModel()
    // signals them.
    rebuildRowIndex();
    endResetModel();
}

// Ends the current run too, since the caller may be reporting a node whose MAC changed, and the
// held states belong to the old MAC.
void NodeParamsModel::update()
{
    forgetRun();
    // Without rows the bottom right corner would be row -1, an invalid index.
    if (m_nodes.isEmpty())
        return;
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void NodeParamsModel::update(const QString &mac, const QString &jname)
{
    const int row = findRow(mac);
    if (row < 0)
        return;
    const int column = findCol(jname);
    if (column < 0)
        return;
    const QModelIndex cell = index(row, column);
    emit dataChanged(cell, cell);
}

// The indexed row is trusted only if its node still has the MAC asked for. Suppose row 3 was
// indexed as A and its node is now B: asking for A finds row 3, sees the mismatch, rebuilds the
// index and returns -1, or another row whose MAC is A.
int NodeParamsModel::findRow(const QString &mac) const
{
    const QString key = DataNode::normalizedMac(mac);
    const int row = m_rowByMac.value(key, -1);
    if (row < 0 || m_nodes.at(row)->getMac() == key)
        return row;
    // A MAC edited without an update reaching the table: look again once.
    const_cast<NodeParamsModel *>(this)->rebuildRowIndex();
    return m_rowByMac.value(key, -1);
}

// Tries the key as spelled first and falls back to the upper-case index. With parameter columns
// "abc" and "ABC" in this order, "ABC" gives section 5 through the exact index, while "Abc" gives
// 4, the first entry that matches without case.
int NodeParamsModel::findCol(const QString &jname) const
{
    auto exact = m_columnByExactKey.constFind(jname);
    if (exact != m_columnByExactKey.constEnd())
        return FixedColumns + exact.value();
    const int position = m_columnByKey.value(jname.toUpper(), -1);
    return position < 0 ? -1 : FixedColumns + position;
}

QModelIndex NodeParamsModel::findIndex(DataNode *node) const
{
    const int row = m_rowByNode.value(node, -1);
    return row < 0 ? QModelIndex() : index(row, 0);
}

// Null for a row out of range and also for a row that holds a null pointer, which insertNode()
// accepts; callers check for it.
DataNode *NodeParamsModel::nodeAt(int row) const
{
    return row >= 0 && row < m_nodes.size() ? m_nodes.at(row) : nullptr;
}

// Appends at the end, so the rows already indexed keep their numbers and no rebuild is needed. If
// an earlier row has the same MAC, that row stays the one findRow() returns.
void NodeParamsModel::insertNode(DataNode *node)
{
    forgetRun();
    const int row = m_nodes.size();
    beginInsertRows(QModelIndex(), row, row);
    m_nodes.append(node);
    if (node) {
        if (!m_rowByNode.contains(node))
            m_rowByNode.insert(node, row);
        if (!m_rowByMac.contains(node->getMac()))
            m_rowByMac.insert(node->getMac(), row);
    }
    endInsertRows();
}

void NodeParamsModel::updateNode(DataNode *node)
{
    forgetRun();
    const int row = m_rowByNode.value(node, -1);
    if (row < 0) {
        update();
        return;
    }
    // The current MAC not leading to this row means that it was changed or that an earlier row
    // shares it. Rebuilding also drops the entry of the old MAC.
    if (m_rowByMac.value(node->getMac(), -1) != row)
        rebuildRowIndex();
    emit dataChanged(index(row, 0), index(row, FixedColumns - 1));
}

// The node must still be alive here, because its MAC and uid are read to drop its states and its
// check mark. Unlike a refresh, this forgets the mark.
void NodeParamsModel::removeNode(DataNode *node)
{
    // Even a node without a row may be the one of the current run, and its memory may hold
    // the next node.
    forgetRun();
    const int row = m_rowByNode.value(node, -1);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_matrix.erase(node->getMac());
    m_nodes.removeAt(row);
    m_checked.remove(node->getUID());
    // Every row below the removed one moved up by one, so their indexed numbers are stale until
    // this is done.
    rebuildRowIndex();
    endRemoveRows();
}

void NodeParamsModel::insertColumn(const QVariantMap &entry)
{
    const QVariant value(entry);
    if (m_columns.contains(value))
        return;
    // The new column goes to the far right: with two parameters shown, columnCount() is 6, which
    // is the section the new one gets.
    const int column = columnCount();
    beginInsertColumns(QModelIndex(), column, column);
    m_columns.append(value);
    rebuildColumnIndex();
    endInsertColumns();
}

// Read states of the parameter stay in the matrix, so the column shows them again if it is put
// back before they are cleared.
void NodeParamsModel::removeColumn(const QVariantMap &entry)
{
    const int position = m_columns.indexOf(QVariant(entry));
    if (position < 0)
        return;
    beginRemoveColumns(QModelIndex(), FixedColumns + position, FixedColumns + position);
    m_columns.removeAt(position);
    rebuildColumnIndex();
    endRemoveColumns();
}

void NodeParamsModel::appendElement(const QString &mac, const QString &jname, int state)
{
    storeElement(mac, jname, state);
    update(mac, jname);
}

void NodeParamsModel::storeElement(const QString &mac, const QString &jname, int state)
{
    m_matrix[mac][jname] = state;
}

// Only the first answer of a run looks up the MAC; the following ones write through the held
// pointer. This relies on std::unordered_map keeping its elements in place when others are
// inserted, even on a rehash. Whatever erases entries or follows a change of MAC has to call
// forgetRun() first.
void NodeParamsModel::storeElement(DataNode *node, const QString &jname, int state)
{
    if (!node)
        return;
    if (node != m_runNode) {
        m_runNode = node;
        m_runStates = &m_matrix[node->getMac()];
    }
    (*m_runStates)[jname] = state;
}

void NodeParamsModel::forgetRun()
{
    m_runNode = nullptr;
    m_runStates = nullptr;
}

void NodeParamsModel::clearMatrix()
{
    forgetRun();
    m_matrix.clear();
    update();
}

// Returns 0 for fixed columns and missing rows as well as for values not yet read. It uses find()
// rather than operator[], so that painting adds no empty entries to the matrix.
int NodeParamsModel::getState(const QModelIndex &index) const
{
    const DataNode *node = nodeAt(index.row());
    const QString key = columnKey(index.column());
    if (!node || key.isNull())
        return 0;
    const auto states = m_matrix.find(node->getMac());
    return states == m_matrix.end() ? 0 : states->second.value(key, 0);
}

// Keys are trimmed here, and entries with a blank key are skipped, so positions in the list can
// differ from column positions.
QStringList NodeParamsModel::getColumnKeys() const
{
    QStringList keys;
    for (const QVariant &entry : m_columns) {
        const QString key = entryKey(entry).trimmed();
        if (!key.isEmpty())
            keys.append(key);
    }
    return keys;
}

void NodeParamsModel::clearChecked()
{
    m_checked.clear();
}

void NodeParamsModel::setChecked(DataNode *node, bool checked)
{
    if (!node)
        return;
    if (checked)
        m_checked.insert(node->getUID());
    else
        m_checked.remove(node->getUID());
}

void NodeParamsModel::setCheckedForAssocNodes()
{
    for (const DataNode *node : qAsConst(m_nodes)) {
        if (node && node->parent())
            m_checked.insert(node->getUID());
    }
}

bool NodeParamsModel::isChecked(const DataNode *node) const
{
    return node && m_checked.contains(node->getUID());
}

// Counts rows instead of taking the size of the set, which can still hold uids of nodes that are
// not listed now.
int NodeParamsModel::checkedCount() const
{
    int count = 0;
    for (const DataNode *node : qAsConst(m_nodes)) {
        if (isChecked(node))
            ++count;
    }
    return count;
}

QString NodeParamsModel::columnKey(int column) const
{
    const int position = column - FixedColumns;
    if (position < 0 || position >= m_columns.size())
        return QString();
    // Never null for an existing column, so that callers can tell "no column" apart.
    const QString key = entryKey(m_columns.at(position));
    return key.isNull() ? QString(QLatin1String("")) : key;
}

// Walks the rows from the top and keeps the first one for a repeated node or MAC, the same rule
// insertNode() follows. Null rows are not indexed, so a row found through either index has a node.
void NodeParamsModel::rebuildRowIndex()
{
    m_rowByMac.clear();
    m_rowByNode.clear();
    m_rowByMac.reserve(m_nodes.size());
    m_rowByNode.reserve(m_nodes.size());
    for (int row = 0; row < m_nodes.size(); ++row) {
        const DataNode *node = m_nodes.at(row);
        if (!node)
            continue;
        if (!m_rowByNode.contains(node))
            m_rowByNode.insert(node, row);
        const QString mac = node->getMac();
        if (!m_rowByMac.contains(mac))
            m_rowByMac.insert(mac, row);
    }
}

// Positions count from the first parameter column; findCol() adds FixedColumns. For a repeated key
// the first column wins in both indexes.
void NodeParamsModel::rebuildColumnIndex()
{
    m_columnByKey.clear();
    m_columnByExactKey.clear();
    for (int position = 0; position < m_columns.size(); ++position) {
        const QString key = entryKey(m_columns.at(position));
        if (!m_columnByExactKey.contains(key))
            m_columnByExactKey.insert(key, position);
        const QString upper = key.toUpper();
        if (!m_columnByKey.contains(upper))
            m_columnByKey.insert(upper, position);
    }
}

// --- QAbstractItemModel -------------------------------------------------------------------------

// A cell has no rows or columns below it: a view that asks (a tree view, a tester) must not
// find the table again under every cell.
int NodeParamsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_nodes.size();
}

int NodeParamsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FixedColumns + m_columns.size();
}

QVariant NodeParamsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this)
        return QVariant();
    DataNode *node = nodeAt(index.row());
    if (!node)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return dataDisplayRole(index, node);
    case Qt::ToolTipRole:
        return dataTooltipRole(index, node);
    case Qt::FontRole:
        return dataFontRole(index, node);
    case Qt::ForegroundRole:
        return dataTextColorRole(index, node);
    case Qt::CheckStateRole:
        return dataCheckStateRole(index, node);
    case Qt::UserRole:
        return node->toVariant();
    default:
        return QVariant();
    }
}

// The parent is the object the node is associated with, or null. A dynamic_cast of null yields
// null, so a node without a parent falls through to its own type in column 1 and to an empty cell
// in column 3.
QVariant NodeParamsModel::dataDisplayRole(const QModelIndex &index, DataNode *node) const
{
    IProperties *parent = node->parent();
    switch (index.column()) {
    case 0:
        return node->value(kMacAddress);
    case 1:
        if (auto *trackable = dynamic_cast<TrackableObject *>(parent))
            return TrackableObject::getTypes().value(trackable->value(kType).toString());
        if (auto *anchor = dynamic_cast<Anchor *>(parent))
            return Anchor::getTypes().value(anchor->value(kType).toString());
        return DataNode::getTypes().value(node->getType());
    case 2:
        return node->value(kName);
    case 3:
        if (auto *anchor = dynamic_cast<Anchor *>(parent))
            return anchor->value(kName);
        if (auto *trackable = dynamic_cast<TrackableObject *>(parent))
            return trackable->showDisplayName();
        return QVariant();
    default:
        break;
    }
    const QString key = columnKey(index.column());
    if (key.isNull())
        return QVariant();
    const QVariant value = node->getParameters()->toVariant(key);
    // The prefix turns the value into text: an outstanding 12 shows as "? 12", and a parameter the
    // node does not have as "? " alone.
    if (getState(index) == 1)
        return QStringLiteral("? ") + value.toString();
    return value;
}

// Fixed columns repeat their cell text. For a parameter, objects and arrays are laid out as
// indented JSON, and the "? " prefix is left out because the stored value is read directly.
QVariant NodeParamsModel::dataTooltipRole(const QModelIndex &index, DataNode *node) const
{
    if (index.column() < FixedColumns)
        return dataDisplayRole(index, node);
    const QString key = columnKey(index.column());
    if (key.isNull())
        return QVariant();
    const QVariant raw = node->getParameters()->value(key);
    if (!raw.isValid())
        return QVariant();
    const QJsonValue value = NodeParameters::jsonValue(raw);
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented);
    return value.toString();
}

// Bold marks the whole row of a node that is inserted or changed; an invalid variant leaves the
// font to the view.
QVariant NodeParamsModel::dataFontRole(const QModelIndex &, DataNode *node) const
{
    if (!node->isInserted() && !node->isChanged())
        return QVariant();
    QFont font;
    font.setWeight(QFont::Bold);
    return font;
}

// Parameter cells are coloured by read state, fixed cells by what the node is associated with:
// dark gray for nothing, blue for a bridge anchor, green for other anchors, brown for a trackable.
QVariant NodeParamsModel::dataTextColorRole(const QModelIndex &index, DataNode *node) const
{
    if (index.column() >= FixedColumns) {
        if (currentIsFileProject())
            return QVariant();
        switch (getState(index)) {
        case 0:
            return QColor(Qt::gray);
        case 1:
            return QColor(Qt::lightGray);
        default:
            return QVariant();
        }
    }
    IProperties *parent = node->parent();
    if (!parent)
        return QColor(Qt::darkGray);
    if (auto *anchor = dynamic_cast<Anchor *>(parent))
        return QColor(anchor->value(kType).toString() == kBridge ? Qt::darkBlue : Qt::darkGreen);
    if (dynamic_cast<TrackableObject *>(parent))
        return QColor(127, 79, 0);
    return QColor(Qt::black);
}

QVariant NodeParamsModel::dataCheckStateRole(const QModelIndex &index, DataNode *node) const
{
    if (index.column() != 0)
        return QVariant();
    return isChecked(node) ? Qt::Checked : Qt::Unchecked;
}

// Takes only the check state of column 0. Any nonzero value counts as checked, so
// Qt::PartiallyChecked (1) does as well as Qt::Checked (2).
bool NodeParamsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.model() != this || index.column() != 0)
        return false;
    DataNode *node = nodeAt(index.row());
    if (!node)
        return false;
    setChecked(node, value.toInt() != 0);
    emit dataChanged(index, index);
    return true;
}

QVariant NodeParamsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return section + 1;
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (role == Qt::DisplayRole) {
        switch (section) {
        case 0:
            return tr("MAC");
        case 1:
            return tr("Type");
        case 2:
            return tr("Node name");
        case 3:
            return tr("Associated object name");
        default:
            break;
        }
    }
    // Negative for the fixed sections, whose roles other than display thus go to the base class.
    const int position = section - FixedColumns;
    if (position < 0 || position >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const QVariantMap entry = m_columns.at(position).toMap();
    const QString key = entry.value(kJName).toString();
    const QString number = QString::number(entry.value(kNum).toInt());
    switch (role) {
    case Qt::DisplayRole:
        // The two-argument arg() fills both places in one pass, so a key that itself contains "%2"
        // is shown unchanged. A key "abc" with number 7 gives "abc (7)".
        return QStringLiteral("%1 (%2)").arg(key, number);
    case Qt::ToolTipRole:
        return QStringLiteral("%1 (%2) - %3").arg(key, number, entry.value(kName).toString());
    case Qt::UserRole:
        return key;
    default:
        return QAbstractTableModel::headerData(section, orientation, role);
    }
}

Qt::ItemFlags NodeParamsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == 0)
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}
