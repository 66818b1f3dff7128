#include "schedule/inactiveanchorsmodel.h"

#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodeparameters.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"

namespace {
const QString kScheduleParameterV1 = QStringLiteral("tdoa_schd");
const QString kScheduleParameterV2 = QStringLiteral("tdoa_schedule");
const QString kName = QStringLiteral("name");
const QString kType = QStringLiteral("type");
} // namespace

InactiveAnchorsModel::InactiveAnchorsModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_document(DocumentsManager::Instance()->getCurrentDocument())
{
    if (m_document) {
        m_parameterName = m_document->getTDOAModel()->getTDOAVersion() == 1 ? kScheduleParameterV1
                                                                            : kScheduleParameterV2;
        // The rows point into the document: none may outlive it.
        connect(m_document, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_anchors.clear();
            endResetModel();
        });
    }
}

int InactiveAnchorsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_anchors.size();
}

int InactiveAnchorsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant InactiveAnchorsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_anchors.size())
        return QVariant();
    const Anchor *anchor = m_anchors.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return dataDisplayRole(index.column(), anchor);
    case Qt::UserRole:
        return dataUserRole(anchor);
    default:
        return QVariant();
    }
}

QVariant InactiveAnchorsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case ColumnName:
        return tr("Name");
    case ColumnMac:
        return tr("MAC");
    case ColumnType:
        return tr("Type");
    case ColumnArea:
        return tr("Area");
    case ColumnRouter:
        return tr("Router");
    case ColumnLastHeard:
        return tr("Last Heard");
    case ColumnStatus:
        return tr("Status");
    default:
        return QAbstractTableModel::headerData(section, orientation, role);
    }
}

Qt::ItemFlags InactiveAnchorsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

bool InactiveAnchorsModel::isAnchorVisible(const Anchor *anchor) const
{
    if (!anchor || anchor->isDeleted())
        return false;
    const DataNode *node = anchor->getChildNode();
    return node && !node->getParameters()->contains(m_parameterName);
}

void InactiveAnchorsModel::refresh()
{
    beginResetModel();
    m_anchors.clear();
    if (m_document) {
        const QList<Anchor *> anchors = m_document->getNodesModel()->getAnchors();
        for (Anchor *anchor : anchors) {
            if (isAnchorVisible(anchor))
                m_anchors.append(anchor);
        }
    }
    endResetModel();
}

void InactiveAnchorsModel::appendItem(Anchor *anchor)
{
    if (!isAnchorVisible(anchor))
        return;
    const int row = m_anchors.size();
    beginInsertRows(QModelIndex(), row, row);
    m_anchors.append(anchor);
    endInsertRows();
}

void InactiveAnchorsModel::updateItem(Anchor *anchor)
{
    if (!anchor)
        return;
    if (!isAnchorVisible(anchor)) {
        removeItem(anchor);
        return;
    }
    const int row = m_anchors.indexOf(anchor);
    if (row < 0)
        appendItem(anchor);
    else
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void InactiveAnchorsModel::removeItem(Anchor *anchor)
{
    const int row = m_anchors.indexOf(anchor);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_anchors.removeAt(row);
    endRemoveRows();
}

QModelIndex InactiveAnchorsModel::findData(Anchor *anchor) const
{
    const int row = m_anchors.indexOf(anchor);
    if (row < 0)
        return QModelIndex();
    return createIndex(row, 0, anchor);
}

QVariant InactiveAnchorsModel::dataDisplayRole(int column, const Anchor *anchor) const
{
    switch (column) {
    case ColumnName:
        return getDisplayName(anchor);
    case ColumnMac:
        return getDisplayMac(anchor);
    case ColumnType:
        return getDisplayType(anchor);
    case ColumnArea:
        return getDisplayArea(anchor);
    case ColumnRouter:
        return getDisplayRouter(anchor);
    case ColumnLastHeard:
        return getDisplayLastHeard(anchor);
    case ColumnStatus:
        return getDisplayStatus(anchor);
    default:
        return QVariant();
    }
}

QVariant InactiveAnchorsModel::dataUserRole(const Anchor *anchor) const
{
    return anchor->toVariant();
}

QVariant InactiveAnchorsModel::getDisplayName(const Anchor *anchor) const
{
    return anchor->value(kName);
}

QVariant InactiveAnchorsModel::getDisplayMac(const Anchor *anchor) const
{
    const DataNode *node = anchor->getChildNode();
    return node ? QVariant(node->getMac()) : QVariant();
}

QVariant InactiveAnchorsModel::getDisplayType(const Anchor *anchor) const
{
    return Anchor::GetDisplayType(anchor->value(kType).toString());
}

QVariant InactiveAnchorsModel::getDisplayArea(const Anchor *anchor) const
{
    const QString uid = anchor->getSubLocationUID();
    const auto cached = m_areaNames.constFind(uid);
    if (cached != m_areaNames.constEnd())
        return *cached;
    QVariant name;
    if (m_document) {
        if (const SubLocation *area = m_document->getPlaceModel()->findSubLocationByUID(uid))
            name = area->value(kName);
    }
    m_areaNames.insert(uid, name);
    return name;
}

QVariant InactiveAnchorsModel::getDisplayRouter(const Anchor *anchor) const
{
    const DataNode *node = anchor->getChildNode();
    if (node && node->getParameters()->isRouter())
        return tr("Yes");
    return QVariant();
}

QVariant InactiveAnchorsModel::getDisplayLastHeard(const Anchor *anchor) const
{
    const DataNode *node = anchor->getChildNode();
    return node ? node->getLastHeardVariant() : QVariant();
}

QVariant InactiveAnchorsModel::getDisplayStatus(const Anchor *anchor) const
{
    const DataNode *node = anchor->getChildNode();
    if (node && node->isInactive(InactivityTimeoutSec))
        return tr("Unresponsive");
    return QVariant();
}
