/*
 * Supplies the shared anchor columns for table models that derive from it. A derived model passes
 * its column layout to the constructor, and headers and values are then chosen by anchor column
 * rather than by section number. Area names pass through a cache that is filled on demand while
 * cells are read and emptied when the followed place model reports a change, after which the
 * affected cells are announced for repainting.
 */
#include "document/anchortablemodel.h"

#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/floorplan.h"
#include "document/nodeparameters.h"
#include "document/placemodel.h"
#include "document/sublocation.h"

AnchorTableModel::AnchorTableModel(QObject *parent, const QMap<AnchorColumn, int> &columns)
    : QAbstractTableModel(parent)
{
    // The layout arrives as column to section and is stored inverted, since views ask by section.
    // Two columns given the same section would leave just the later one.
    for (auto it = columns.cbegin(); it != columns.cend(); ++it)
        m_anchorColumns.insert(it.value(), it.key());
}

QVariant AnchorTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // A section that is no anchor column yields -1 and falls through to ownHeader.
    switch (anchorColumnAt(section)) {
    case AnchorName:
        return tr("Name");
    case AnchorMac:
        return tr("MAC");
    case AnchorType:
        return tr("Type");
    case AnchorRouter:
        return tr("Router");
    case AnchorArea:
        return tr("Area");
    default:
        return ownHeader(section);
    }
}

QVariant AnchorTableModel::ownHeader(int section) const
{
    return QAbstractTableModel::headerData(section, Qt::Horizontal, Qt::DisplayRole);
}

// Expects an anchor column, not a section, and a non-null anchor. The node may be null, which
// leaves the MAC and router cells blank.
QVariant AnchorTableModel::anchorValue(int column, const Anchor *anchor) const
{
    const DataNode *node = anchor->getChildNode();
    switch (column) {
    case AnchorName:
        return anchor->getName();
    case AnchorMac:
        return node ? QVariant(node->getMac()) : QVariant();
    case AnchorRouter:
        return node && node->getParameters()->isRouter() ? QVariant(tr("Yes")) : QVariant();
    case AnchorArea:
        return areaName(anchor);
    default:
        return QVariant();
    }
}

Document *AnchorTableModel::areaDocument() const
{
    return DocumentsManager::Instance()->getCurrentDocument();
}

QVariant AnchorTableModel::areaName(const Anchor *anchor) const
{
    const QString uid = anchor->getSubLocationUID();
    const auto cached = m_areaNames.constFind(uid);
    if (cached != m_areaNames.constEnd())
        return *cached;
    Document *document = areaDocument();
    const SubLocation *area = document ? document->getPlaceModel()->findSubLocationByUID(uid) : nullptr;
    // A failed lookup is not cached, so an area that arrives later is found at the next read.
    if (!area)
        return QVariant();
    const QVariant name = area->getName();
    m_areaNames.insert(uid, name);
    return name;
}

void AnchorTableModel::followAreasOf(Document *document)
{
    PlaceModel *places = document ? document->getPlaceModel() : nullptr;
    // Following the same model twice would connect the slot twice and handle each event twice.
    if (places == m_followedPlaces)
        return;
    if (m_followedPlaces)
        disconnect(m_followedPlaces, &PlaceModel::NotifyEvent, this, &AnchorTableModel::onPlaceEvent);
    // The QPointer turns null if the place model is destroyed, so no disconnect is attempted on a
    // dead object.
    m_followedPlaces = places;
    if (places)
        connect(places, &PlaceModel::NotifyEvent, this, &AnchorTableModel::onPlaceEvent);
}

void AnchorTableModel::onPlaceEvent(eNotify code, IProperties *item)
{
    // A change of the current place or of a floor plan names no area differently.
    if (code == Select || dynamic_cast<FloorPlan *>(item))
        return;
    forgetAreaNames();
    const int rows = rowCount();
    // With no rows the last index would be row -1, which is not a valid range for dataChanged.
    if (rows == 0)
        return;
    for (auto it = m_anchorColumns.cbegin(); it != m_anchorColumns.cend(); ++it) {
        if (it.value() == AnchorArea)
            emit dataChanged(index(0, it.key()), index(rows - 1, it.key()), {Qt::DisplayRole});
    }
}
