/*
 * Backs a read-only table of anchors whose node has no schedule parameter. The constructor takes
 * the current document and derives from its TDOA version the one parameter name that
 * isAnchorVisible tests for. That test decides membership for a full refresh and for single
 * anchors alike, so a row appears or goes as its node's parameters change, once the owner calls
 * updateItem. Nothing is listed until refresh or appendItem is called. Cells are computed from the
 * anchor at each read, so a repaint is enough to show new values.
 */
#include "schedule/inactiveanchorsmodel.h"

#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodeparameters.h"
#include "document/nodesmodel.h"
#include "document/tdoamodel.h"

namespace {
const QString kScheduleParameterV1 = QStringLiteral("tdoa_schd");
const QString kScheduleParameterV2 = QStringLiteral("tdoa_schedule");
const QString kType = QStringLiteral("type");
} // namespace

InactiveAnchorsModel::InactiveAnchorsModel(QObject *parent)
    : AnchorTableModel(parent, {{AnchorName, ColumnName},
                                {AnchorMac, ColumnMac},
                                {AnchorType, ColumnType},
                                {AnchorArea, ColumnArea},
                                {AnchorRouter, ColumnRouter}})
    , m_document(DocumentsManager::Instance()->getCurrentDocument())
{
    followAreasOf(m_document);
    if (m_document) {
        m_parameterName = m_document->getTDOAModel()->getTDOAVersion() == 1 ? kScheduleParameterV1
                                                                            : kScheduleParameterV2;
        // The rows point into the document: none may outlive it.
        connect(m_document, &QObject::destroyed, this, [this] {
            // Only the pointers are dropped here; no anchor is dereferenced, because the anchors
            // may be gone by the time the document announces its destruction.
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
    // A view may still hold an index from before a removal, so the row is checked against the list
    // as it is now.
    if (!index.isValid() || index.row() < 0 || index.row() >= m_anchors.size())
        return QVariant();
    const Anchor *anchor = m_anchors.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return dataDisplayRole(index.column(), anchor);
    // The same value comes back for each column, so a caller can get from any cell of a row to its
    // anchor.
    case Qt::UserRole:
        return anchor->toVariant();
    default:
        return QVariant();
    }
}

QVariant InactiveAnchorsModel::ownHeader(int section) const
{
    switch (section) {
    case ColumnLastHeard:
        return tr("Last Heard");
    case ColumnStatus:
        return tr("Status");
    default:
        return AnchorTableModel::ownHeader(section);
    }
}

Document *InactiveAnchorsModel::areaDocument() const
{
    return m_document;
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
    // The parameter's presence is what counts, not its content: a node that reported an empty
    // schedule is not listed. An anchor without a node is not listed either, as there is nothing
    // to ask.
    const DataNode *node = anchor->getChildNode();
    return node && !node->getParameters()->contains(m_parameterName);
}

void InactiveAnchorsModel::refresh()
{
    // The reset encloses both the emptying and the refilling, so views see one change. They lose
    // their selection by it, and the owner has to set it again.
    beginResetModel();
    m_anchors.clear();
    forgetAreaNames();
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
    // The new row's number is the size before the append: with 4 anchors listed the fifth becomes
    // row 4. Qt needs it announced before the list grows.
    const int row = m_anchors.size();
    beginInsertRows(QModelIndex(), row, row);
    m_anchors.append(anchor);
    endInsertRows();
}

void InactiveAnchorsModel::updateItem(Anchor *anchor)
{
    if (!anchor)
        return;
    // Anchors that stop qualifying leave here, for instance when the schedule parameter arrives.
    // For an anchor that was not listed, removeItem does nothing.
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
    // The index is in column 0 and carries the anchor as its internal pointer.
    return createIndex(row, 0, anchor);
}

QVariant InactiveAnchorsModel::dataDisplayRole(int column, const Anchor *anchor) const
{
    switch (column) {
    case ColumnType:
        return Anchor::GetDisplayType(anchor->value(kType).toString());
    case ColumnLastHeard:
        return getDisplayLastHeard(anchor);
    case ColumnStatus:
        return getDisplayStatus(anchor);
    default:
        // The columns of the constructor's map are answered by the base class; only the type,
        // which needs its display text, and the two columns added here are handled above.
        return anchorValue(anchorColumnAt(column), anchor);
    }
}

QVariant InactiveAnchorsModel::getDisplayLastHeard(const Anchor *anchor) const
{
    const DataNode *node = anchor->getChildNode();
    return node ? node->getLastHeardVariant() : QVariant();
}

QVariant InactiveAnchorsModel::getDisplayStatus(const Anchor *anchor) const
{
    const DataNode *node = anchor->getChildNode();
    // The cell stays blank for an anchor heard within InactivityTimeoutSec (120 seconds) and for
    // one without a node.
    if (node && node->isInactive(InactivityTimeoutSec))
        return tr("Unresponsive");
    return QVariant();
}
