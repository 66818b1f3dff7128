/*
 * Presents a tree of PropertyNode rows as a Qt item model. The nodes supply structure and
 * descriptors, while values are looked up in m_item at each request, under the name the descriptor
 * gives. Every valid index carries a raw pointer to its node, so it lives no longer than the tree
 * under m_root; that is why setValue swaps the tree only inside a model reset and otherwise just
 * announces the values.
 */
#include "views/propertiesviewmodel.h"

#include "views/locationtreemodel.h"
#include "views/propertynode.h"

namespace {
const QString kName = QStringLiteral("name");
const QString kDisplay = QStringLiteral("display");
const QString kType = QStringLiteral("type");
const QString kEditor = QStringLiteral("editor");
const QString kReadOnly = QStringLiteral("readonly");
const QString kBool = QStringLiteral("bool");
const QString kInt = QStringLiteral("int");
const QString kReal = QStringLiteral("real");
const QString kMeterEditor = QStringLiteral("MeterEditor");

constexpr int kNameColumn = 0;
constexpr int kValueColumn = 1;
}

PropertiesViewModel::PropertiesViewModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

PropertiesViewModel::~PropertiesViewModel()
{
    delete m_root;
}

void PropertiesViewModel::setValue(IProperties *item)
{
    const QJsonDocument document = item ? item->getPropertiesDocument() : QJsonDocument();
    // The same item with an equal document has the same rows, so the nodes can stay. If the
    // document differs, the old nodes no longer describe the item and the tree is rebuilt.
    if (item && item == m_item && m_root && document == m_document) {
        announceValues(QModelIndex());
        return;
    }
    beginResetModel();
    // The old nodes may go only within the reset, which tells the views to drop the indexes that
    // point to them.
    delete m_root;
    m_root = nullptr;
    m_item = item;
    m_document = document;
    // Without an item m_root stays null, which rowCount and index treat as an empty model.
    if (item)
        m_root = new PropertyNode(nullptr, document.object());
    endResetModel();
}

void PropertiesViewModel::announceValues(const QModelIndex &parent)
{
    const int rows = rowCount(parent);
    if (rows == 0)
        return;
    // One dataChanged covers rows under a single parent, hence the recursion below. Only the value
    // column is announced, as names come from the unchanged descriptors.
    emit dataChanged(index(0, kValueColumn, parent), index(rows - 1, kValueColumn, parent));
    for (int row = 0; row < rows; ++row)
        announceValues(index(row, kNameColumn, parent));
}

PropertyNode *PropertiesViewModel::nodeOf(const QModelIndex &index) const
{
    // The invalid index stands for the root, as rowCount and index need. Callers that want a real
    // row test isValid first, or they would get the root's descriptor.
    if (!index.isValid())
        return m_root;
    return static_cast<PropertyNode *>(index.internalPointer());
}

IProperties PropertiesViewModel::getIndexProperties(const QModelIndex &index) const
{
    const PropertyNode *node = index.isValid() ? nodeOf(index) : nullptr;
    return node ? node->descriptor() : IProperties();
}

int PropertiesViewModel::columnCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent)
    return 2;
}

int PropertiesViewModel::rowCount(const QModelIndex &parent) const
{
    if (!m_root)
        return 0;
    const PropertyNode *node = nodeOf(parent);
    return node ? node->children().size() : 0;
}

QModelIndex PropertiesViewModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!m_root || row < 0 || column < 0 || column >= columnCount(parent))
        return QModelIndex();
    const PropertyNode *node = nodeOf(parent);
    if (!node || row >= node->children().size())
        return QModelIndex();
    return createIndex(row, column, node->children().at(row));
}

QModelIndex PropertiesViewModel::parent(const QModelIndex &index) const
{
    if (!index.isValid())
        return QModelIndex();
    const PropertyNode *node = nodeOf(index);
    PropertyNode *above = node ? node->parent() : nullptr;
    // Top-level rows have m_root as their node parent, but the root has no index of its own and is
    // reported as the invalid one.
    if (!above || above == m_root)
        return QModelIndex();
    // Parents are given in the first column, the same column under which announceValues looks for
    // children.
    return createIndex(above->row(), kNameColumn, above);
}

QVariant PropertiesViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    if (section == kNameColumn)
        return tr("Property");
    if (section == kValueColumn)
        return tr("Value");
    return QVariant();
}

QVariant PropertiesViewModel::itemValue(const PropertyNode *node) const
{
    // Reads m_item without a check; data and setData return early when it is null.
    return m_item->value(node->descriptor().getString(kName));
}

QVariant PropertiesViewModel::data(const QModelIndex &index, int role) const
{
    const PropertyNode *node = index.isValid() ? nodeOf(index) : nullptr;
    if (!m_item || !node)
        return QVariant();
    const IProperties &descriptor = node->descriptor();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (column == kNameColumn)
            return descriptor.value(kDisplay);
        // A row without a name has no key into the item's values, so its value cell stays empty.
        if (column != kValueColumn || descriptor.getString(kName).isEmpty())
            return QVariant();
        // A stored 2500 is shown as 2.5. The edit role gets the same figure, so the editor is
        // filled in metres too.
        if (descriptor.getString(kEditor) == kMeterEditor)
            return itemValue(node).toDouble() / 1000.0;
        if (descriptor.getString(kType) == kBool)
            return itemValue(node).toBool() ? tr("true") : tr("false");
        return itemValue(node);
    case Qt::UserRole:
        return descriptor.value(kName);
    case Qt::CheckStateRole:
        if (column == kValueColumn && descriptor.getString(kType) == kBool)
            return itemValue(node).toBool() ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    default:
        return QVariant();
    }
}

Qt::ItemFlags PropertiesViewModel::flags(const QModelIndex &index) const
{
    const PropertyNode *node = index.isValid() ? nodeOf(index) : nullptr;
    if (!node || index.column() != kValueColumn)
        return Qt::ItemIsEnabled;
    const IProperties &descriptor = node->descriptor();
    // Leaving out ItemIsEnabled greys the cell and keeps the view from opening an editor on it.
    if (descriptor.getBool(kReadOnly) || descriptor.getString(kName).isEmpty())
        return Qt::ItemIsSelectable;
    // Not editable: a bool changes through its check box, which reaches setData with
    // CheckStateRole instead of opening an editor.
    if (descriptor.getString(kType) == kBool)
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

bool PropertiesViewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const PropertyNode *node = index.isValid() ? nodeOf(index) : nullptr;
    if (!m_item || !node || !value.isValid())
        return false;
    const IProperties &descriptor = node->descriptor();
    const QString name = descriptor.getString(kName);
    if (name.isEmpty())
        return false;

    if (role == Qt::CheckStateRole) {
        const bool checked = value.toBool();
        // Setting the state the item already has writes nothing and emits nothing.
        if (checked == itemValue(node).toBool())
            return false;
        m_item->insert(name, checked);
        emit dataChanged(index, index);
        return true;
    }
    if (role != Qt::EditRole)
        return false;

    const QVariant oldValue = itemValue(node);
    QVariant newValue = value;
    // Compared in stored units, since the delegate has already turned metres into millimetres.
    // Returning false here leaves the item untouched.
    if (oldValue == newValue || LocationTreeModel::refusesEmptyName(m_item, name, newValue))
        return false;
    const QString type = descriptor.getString(kType);
    // Text such as "12a" in an int row clears this flag, and the edit is refused before anything
    // is written. Types other than real and int are stored as they arrive.
    bool converted = true;
    if (type == kReal)
        newValue = value.toDouble(&converted);
    else if (type == kInt)
        newValue = value.toInt(&converted);
    if (!converted)
        return false;

    // Stored before either signal, because receivers read the value back from the item. The empty
    // role list in dataChanged means that all roles may have changed.
    m_item->insert(name, newValue);
    emit dataChanged(index, index, {});
    // Last: the panel hands the edit to the document, which re-announces the item, and the
    // view may still be using index.
    emit DataChanged(name, oldValue, newValue);
    return true;
}
