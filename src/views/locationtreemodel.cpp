/*
 * Presents the document's sites, areas and floor plans as a tree of nodes that point at the place
 * model's items. setDocument() connects the nodes model's signals, and refresh() then builds the
 * nodes; later the add, insert and delete calls change single rows. Edits travel the other way:
 * setData() writes into the item and reports it to the place model. The counts beside area names
 * come from maps keyed by area uid, which the nodes model's signals renew. An index carries its
 * node's pointer, so while views are attached nodes may be freed only inside a reset or a row
 * removal.
 */
#include "views/locationtreemodel.h"

#include "common/promptservice.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/floorplan.h"
#include "document/location.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/position.h"
#include "document/sublocation.h"
#include "document/trackableobject.h"

#include <QBrush>
#include <QColor>
#include <QFont>

#include <algorithm>

namespace {
const QString kName = QStringLiteral("name");
const QString kDisplayName = QStringLiteral("display_name");
const QString kFileName = QStringLiteral("filename");
const QString kUid = QStringLiteral("uid");
// An anchor names its area under this key, a trackable's position under "sl_id"; both are matched
// against the area's own "uid".
const QString kAreaUid = QStringLiteral("sublocation_uid");
const QString kPositionArea = QStringLiteral("sl_id");
const int kIconSize = 8;
// Out of 255, so a plan without image data is written at about half strength.
const int kMissingImageAlpha = 125;

// Forces the picture to 8 by 8 pixels whatever its proportions. The constructor does this once for
// both icons, so that painting a row only hands out a ready image.
QImage loadIcon(const QString &path)
{
    return QImage(path).scaled(kIconSize, kIconSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QString positionArea(const TrackableObject *trackable)
{
    return trackable->getPosition().value(kPositionArea).toString();
}
}

LocationTreeModel::TreeNode::TreeNode(TreeNode *parentNode, NodeType nodeType, IProperties *nodeItem)
    : parent(parentNode)
    , type(nodeType)
    , item(nodeItem)
{
    // The node enters its parent's list by itself and is owned there, which is why callers can
    // drop the result of new. With views attached, this belongs between the model's begin and end
    // calls.
    if (parent)
        parent->children.append(this);
}

LocationTreeModel::TreeNode::~TreeNode()
{
    // Each child takes itself out of this list in its own destructor, so the loop ends, and it
    // must not step through the list with an iterator. The items are left alone, as the place
    // model owns them.
    while (!children.isEmpty())
        delete children.last();
    if (parent)
        parent->children.removeOne(this);
}

void LocationTreeModel::TreeNode::sortChildren()
{
    // Compares by character code, so "Zone" comes before "area"; equal names keep the place
    // model's order. Floor plans are ordered by "name" too, not by the display name they show.
    // Each node needs an item here, which holds for everything below the root.
    std::stable_sort(children.begin(), children.end(), [](const TreeNode *a, const TreeNode *b) {
        return a->item->value(kName).toString() < b->item->value(kName).toString();
    });
    for (TreeNode *child : qAsConst(children))
        child->sortChildren();
}

LocationTreeModel::LocationTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_root(new TreeNode(nullptr, RootNode, nullptr))
    , m_planIcon(loadIcon(QStringLiteral(":/images/icon_empty.png")))
    , m_currentPlanIcon(loadIcon(QStringLiteral(":/images/icon_shift_right.png")))
{
}

LocationTreeModel::~LocationTreeModel()
{
    delete m_root;
}

// --- item model ------------------------------------------------------------------------------

LocationTreeModel::TreeNode *LocationTreeModel::nodeOf(const QModelIndex &index) const
{
    // Indexes of another model, such as a proxy, are turned away, since their internal pointer
    // would not be a TreeNode.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<TreeNode *>(index.internalPointer());
}

QModelIndex LocationTreeModel::indexOf(TreeNode *node) const
{
    // The root has no index of its own: it is given as the invalid index, which Qt takes as the
    // parent of the top-level rows.
    if (!node || node == m_root || !node->parent)
        return QModelIndex();
    return createIndex(node->parent->children.indexOf(node), 0, node);
}

QModelIndex LocationTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // This check also covers a foreign parent index: rowCount() gives 0 for it, so parentNode
    // below is not null when it is used.
    if (row < 0 || column < 0 || row >= rowCount(parent) || column >= columnCount(parent))
        return QModelIndex();
    TreeNode *parentNode = parent.isValid() ? nodeOf(parent) : m_root;
    return createIndex(row, column, parentNode->children.at(row));
}

QModelIndex LocationTreeModel::parent(const QModelIndex &index) const
{
    TreeNode *node = nodeOf(index);
    // A site's parent is the hidden root, so sites report an invalid parent and stand at the top
    // level.
    if (!node || !node->parent || node->parent == m_root)
        return QModelIndex();
    return indexOf(node->parent);
}

int LocationTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return m_root->children.size();
    TreeNode *node = nodeOf(parent);
    return node ? node->children.size() : 0;
}

int LocationTreeModel::columnCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent)
    return 1;
}

Qt::ItemFlags LocationTreeModel::flags(const QModelIndex &index) const
{
    if (!nodeOf(index))
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

QVariant LocationTreeModel::data(const QModelIndex &index, int role) const
{
    TreeNode *node = nodeOf(index);
    if (!node || !node->parent || !node->item)
        return QVariant();
    IProperties *item = node->item;

    switch (role) {
    case Qt::DisplayRole: {
        QString text;
        if (node->type == PlanNode) {
            text = item->value(kDisplayName).toString();
        } else {
            text = item->value(kName).toString();
            if (node->type == AreaNode) {
                const QString uid = item->value(kUid).toString();
                // The anchor count may be out of date until this call, so it has to come before
                // the maps are read. An area missing from a map reads as 0; with 2 anchors and no
                // trackables "Hall" becomes "Hall (2, 0)", and with neither it stays "Hall".
                countAnchors();
                const int anchors = m_anchorCount.value(uid);
                const int trackables = m_trackCount.value(uid);
                if (anchors != 0 || trackables != 0)
                    text = QStringLiteral("%1 (%2, %3)").arg(text).arg(anchors).arg(trackables);
            }
        }
        return text.isEmpty() ? tr("undefined") : text;
    }
    case Qt::DecorationRole: {
        if (node->type != PlanNode)
            return QVariant();
        // The arrow icon marks the plan that its area currently shows, or the area's first plan
        // when none is set, as the getter falls back to it.
        auto *area = node->parent->type == AreaNode ? dynamic_cast<SubLocation *>(node->parent->item) : nullptr;
        if (area && area->getCurFloorPlanOrFirst() == item)
            return m_currentPlanIcon;
        return m_planIcon;
    }
    case Qt::EditRole:
        // The editor gets the bare name, without the counts or the "undefined" placeholder, so
        // neither can be written back into the item.
        return item->value(node->type == PlanNode ? kDisplayName : kName);
    case Qt::FontRole: {
        // No font is returned for an unchanged item, so the view keeps its own.
        if (item->getChangedFlags() == 0)
            return QVariant();
        QFont font;
        font.setStrikeOut(item->isDeleted());
        if (item->isChanged())
            font.setWeight(QFont::Bold);
        return font;
    }
    case Qt::ForegroundRole: {
        QColor colour = Qt::black;
        if (item->isDeleted())
            colour = Qt::red;
        // Tested after the deleted flag, so an item that is both inserted and deleted is blue, not
        // red; the strike-out from the font role still shows the deletion.
        if (item->isInserted())
            colour = Qt::blue;
        if (node->type == PlanNode && static_cast<FloorPlan *>(item)->getImageData().isEmpty())
            colour.setAlpha(kMissingImageAlpha);
        return QBrush(colour);
    }
    default:
        return QVariant();
    }
}

bool LocationTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    TreeNode *node = nodeOf(index);
    if (!node || !node->item)
        return false;
    // Nothing is written for this role: the caller has already changed the item's flag, and the
    // row only has to be reported and repainted.
    if (role == Qt::CheckStateRole) {
        reportUpdated(node);
        emit dataChanged(index, index);
        return true;
    }
    if (role != Qt::EditRole)
        return false;
    const QString key = node->type == PlanNode ? kDisplayName : kName;
    // The comparison comes first, so closing an editor without a change neither marks the item as
    // updated nor brings up the empty-name warning.
    if (node->item->value(key) == value || refusesEmptyName(node->item, key, value))
        return false;
    node->item->insert(key, value);
    // The place model makes the name unique and announces the update.
    reportUpdated(node);
    // Sent after the report, so that views read the name as the place model left it, which may
    // differ from the one typed.
    emit dataChanged(index, index);
    return true;
}

bool LocationTreeModel::refusesEmptyName(const IProperties *item, const QString &key, const QVariant &value)
{
    // Spaces alone count as empty, so "  " is refused. A floor plan is edited under "display_name"
    // and passes; an empty one is then shown as "undefined".
    if (!item || key != kName || !value.toString().trimmed().isEmpty())
        return false;
    QString title;
    QString text;
    if (dynamic_cast<const Location *>(item)) {
        title = tr("Site Name");
        text = tr("The name of site is empty!");
    } else if (dynamic_cast<const SubLocation *>(item)) {
        title = tr("Area Name");
        text = tr("The name of area is empty!");
    } else {
        return false;
    }
    PromptService::getInstance()->message(QMessageBox::Warning, nullptr, title, text, QMessageBox::Ok);
    return true;
}

void LocationTreeModel::reportUpdated(TreeNode *node) const
{
    if (!m_document)
        return;
    PlaceModel *places = m_document->getPlaceModel();
    // The static casts rely on the node type matching the item's class. refresh() and the add
    // calls pair them directly, and insertItem() checks the class before it picks the type.
    switch (node->type) {
    case SiteNode:
        places->updateLocation(static_cast<Location *>(node->item));
        break;
    case AreaNode:
        places->updateSubLocation(static_cast<SubLocation *>(node->item));
        break;
    case PlanNode:
        places->updateFloorPlan(static_cast<FloorPlan *>(node->item));
        break;
    case RootNode:
        break;
    }
}

// --- document and rebuilding -----------------------------------------------------------------

void LocationTreeModel::setDocument(Document *document)
{
    // The old document must still exist at this point, because its nodes model is asked for.
    // Without the disconnect, it would go on renewing the counts of a tree that shows another
    // project. Rows and counts keep their old content until refresh() is called.
    if (m_document) {
        NodesModel *nodes = m_document->getNodesModel();
        disconnect(nodes, &NodesModel::NotifyAnchorEvent, this, &LocationTreeModel::onNotifyAnchorEvent);
        disconnect(nodes, &NodesModel::NotifyTrackEvent, this, &LocationTreeModel::onNotifyTrackEvent);
        disconnect(nodes, &NodesModel::PositionChanged, this, &LocationTreeModel::onPositionChanged);
    }
    m_document = document;
    if (m_document) {
        NodesModel *nodes = m_document->getNodesModel();
        connect(nodes, &NodesModel::NotifyAnchorEvent, this, &LocationTreeModel::onNotifyAnchorEvent);
        connect(nodes, &NodesModel::NotifyTrackEvent, this, &LocationTreeModel::onNotifyTrackEvent);
        connect(nodes, &NodesModel::PositionChanged, this, &LocationTreeModel::onPositionChanged);
    }
}

void LocationTreeModel::clearNodes()
{
    while (!m_root->children.isEmpty())
        delete m_root->children.last();
}

void LocationTreeModel::refresh()
{
    // The reset tells views to drop their indexes, which hold pointers to the nodes freed next.
    // Selection and expansion are lost with them.
    beginResetModel();
    clearNodes();
    if (m_document) {
        // Anchors are only marked for counting here, while trackables are counted at once; both
        // happen before views can read the new rows.
        updateAnchorsLink();
        updateTracksLink();
        const QList<Location *> sites = m_document->getPlaceModel()->getLocations();
        for (Location *site : sites) {
            auto *siteNode = new TreeNode(m_root, SiteNode, site);
            const QList<SubLocation *> areas = site->getSubLocations();
            for (SubLocation *area : areas) {
                auto *areaNode = new TreeNode(siteNode, AreaNode, area);
                // An area's automatic empty plan has no file and stays out of the tree.
                const QList<FloorPlan *> plans = area->getFloorPlans();
                for (FloorPlan *plan : plans) {
                    if (!plan->value(kFileName).toString().isEmpty())
                        new TreeNode(areaNode, PlanNode, plan);
                }
            }
        }
        // Sorting is done only here, inside the reset. Rows added later go to the end of their
        // parent and move to their sorted place at the next refresh.
        m_root->sortChildren();
    }
    endResetModel();
}

void LocationTreeModel::update()
{
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

// --- commands --------------------------------------------------------------------------------

bool LocationTreeModel::canAddLocation(const QModelIndex &index) const
{
    Q_UNUSED(index)
    return m_document != nullptr;
}

bool LocationTreeModel::canAddSubLocation(const QModelIndex &index) const
{
    return m_document && nodeOf(index);
}

bool LocationTreeModel::canAddFloorPlan(const QModelIndex &index) const
{
    TreeNode *node = nodeOf(index);
    return m_document && node && (node->type == AreaNode || node->type == PlanNode);
}

bool LocationTreeModel::canDelete(const QModelIndex &index) const
{
    TreeNode *node = nodeOf(index);
    if (!m_document || !node || !node->item)
        return false;
    if (node->type == SiteNode || node->type == AreaNode)
        return true;
    // A plan flagged deleted can be restored.
    if (node->item->isDeleted())
        return true;
    // Only a plan that is not deleted gets this far; whether it may go depends on the other plans
    // of its area.
    auto *area = dynamic_cast<IPlaceItem *>(getData(index.parent()));
    if (!area)
        return false;
    int shown = 0;
    const QList<FloorPlan *> plans = area->getFloorPlans();
    for (const FloorPlan *plan : plans) {
        // Deleted plans and those without a display name do not count as shown. With one shown
        // plan and one deleted plan the count is 1 and deletion is refused; with two shown plans
        // it is allowed.
        if (!plan->isDeleted() && !plan->value(kDisplayName).toString().isEmpty())
            ++shown;
    }
    return shown >= 2;
}

IProperties *LocationTreeModel::getData(const QModelIndex &index) const
{
    TreeNode *node = nodeOf(index);
    return node ? node->item : nullptr;
}

QModelIndex LocationTreeModel::addLocation(const QModelIndex &index)
{
    Q_UNUSED(index)
    if (!m_document)
        return QModelIndex();
    // The item is created before the row is announced, so a failure leaves the tree untouched and
    // no insertion is left open.
    Location *site = m_document->getPlaceModel()->insertLocation();
    if (!site)
        return QModelIndex();
    const int row = m_root->children.size();
    beginInsertRows(QModelIndex(), row, row);
    new TreeNode(m_root, SiteNode, site);
    endInsertRows();
    return this->index(row, 0);
}

QModelIndex LocationTreeModel::addSubLocation(const QModelIndex &index)
{
    TreeNode *node = nodeOf(index);
    if (!m_document || !node)
        return QModelIndex();
    // The new area goes under the site that the row belongs to: a plan's site is two levels up, an
    // area's one level up, and a site is its own.
    QModelIndex siteIndex;
    switch (node->type) {
    case PlanNode:
        siteIndex = index.parent().parent();
        break;
    case AreaNode:
        siteIndex = index.parent();
        break;
    case SiteNode:
        siteIndex = index;
        break;
    case RootNode:
        return QModelIndex();
    }
    TreeNode *siteNode = nodeOf(siteIndex);
    if (!siteNode || siteNode->type != SiteNode || !siteNode->item)
        return QModelIndex();
    SubLocation *area = m_document->getPlaceModel()->insertSubLocation(static_cast<Location *>(siteNode->item));
    if (!area)
        return QModelIndex();
    const int row = siteNode->children.size();
    // The area and its plans arrive as one inserted row. The plan nodes need no announcement of
    // their own, because views do not know the area until endInsertRows().
    beginInsertRows(siteIndex, row, row);
    auto *areaNode = new TreeNode(siteNode, AreaNode, area);
    const QList<FloorPlan *> plans = area->getFloorPlans();
    for (FloorPlan *plan : plans) {
        if (!plan->getImageData().isNull())
            new TreeNode(areaNode, PlanNode, plan);
    }
    endInsertRows();
    return this->index(row, 0, siteIndex);
}

QModelIndex LocationTreeModel::addFloorPlan(const QModelIndex &index, FloorPlan *plan)
{
    TreeNode *node = nodeOf(index);
    if (!m_document || !node)
        return QModelIndex();
    QModelIndex areaIndex;
    // A new plan can be asked for from the area itself or from one of its plans; on a site there
    // is no telling which area is meant.
    if (node->type == PlanNode)
        areaIndex = index.parent();
    else if (node->type == AreaNode)
        areaIndex = index;
    else
        return QModelIndex();
    TreeNode *areaNode = nodeOf(areaIndex);
    if (!areaNode || areaNode->type != AreaNode || !areaNode->item)
        return QModelIndex();
    auto *area = static_cast<SubLocation *>(areaNode->item);
    PlaceModel *places = m_document->getPlaceModel();
    // The area shows its new plan: a view of the area switches to it once, not after a
    // refresh of the plan it leaves.
    FloorPlan *added = plan ? places->insertFloorPlan(area, plan, true) : places->insertFloorPlan(area, true);
    if (!added)
        return QModelIndex();
    // Taken from the tree's own children, not from the area's plan list, which can be longer
    // because plans without a file get no row in refresh().
    const int row = areaNode->children.size();
    beginInsertRows(areaIndex, row, row);
    new TreeNode(areaNode, PlanNode, added);
    endInsertRows();
    return this->index(row, 0, areaIndex);
}

void LocationTreeModel::deleteItem(const QModelIndex &index)
{
    TreeNode *node = nodeOf(index);
    if (!node || node->type == RootNode)
        return;
    // The parent index is worked out while the node still exists. Deleting the node also unhooks
    // it from its parent and frees its subtree, and afterwards the caller's index must not be
    // used.
    beginRemoveRows(index.parent(), index.row(), index.row());
    delete node;
    endRemoveRows();
}

void LocationTreeModel::insertItem(IProperties *item, const QModelIndex &parent)
{
    if (!item)
        return;
    TreeNode *parentNode = nullptr;
    NodeType type = RootNode;
    QModelIndex parentIndex;
    // A site goes to the top level whatever parent is given. Other items need a valid parent row,
    // and the caller must pass the right kind, a site for an area and an area for a plan, since
    // only the item's class is checked.
    if (dynamic_cast<Location *>(item)) {
        parentNode = m_root;
        type = SiteNode;
    } else {
        parentNode = nodeOf(parent);
        parentIndex = parent;
        if (!parentNode)
            return;
        if (dynamic_cast<SubLocation *>(item))
            type = AreaNode;
        else if (auto *plan = dynamic_cast<FloorPlan *>(item); plan && !plan->getImageData().isNull())
            type = PlanNode;
        else
            return;
    }
    const int row = parentNode->children.size();
    beginInsertRows(parentIndex, row, row);
    new TreeNode(parentNode, type, item);
    endInsertRows();
}

void LocationTreeModel::setCurrentIndex(const QModelIndex &index) const
{
    if (!m_document)
        return;
    TreeNode *node = nodeOf(index);
    // Clearing the selection arrives here as an invalid index and clears the current place.
    m_document->getPlaceModel()->setCurrentObject(node ? node->item : nullptr);
}

// --- counters --------------------------------------------------------------------------------

void LocationTreeModel::updateAnchorsLink()
{
    // Only marks the counts as out of date; countAnchors() does the work when a row or an anchor
    // update next needs them.
    m_anchorsCounted = false;
    m_anchorArea.clear();
    m_anchorCount.clear();
}

void LocationTreeModel::countAnchors() const
{
    // Called from data() for each area row, so the flag keeps the pass over the anchors to one per
    // change. The maps are mutable because data() is const.
    if (m_anchorsCounted)
        return;
    m_anchorsCounted = true;
    m_anchorArea.clear();
    m_anchorCount.clear();
    if (!m_document)
        return;
    const QList<Anchor *> anchors = m_document->getNodesModel()->getAnchors();
    for (const Anchor *anchor : anchors) {
        // Deleted anchors enter neither map: three anchors in an area, one of them deleted, give a
        // count of 2.
        if (anchor->isDeleted())
            continue;
        const QString area = anchor->value(kAreaUid).toString();
        m_anchorArea.insert(anchor->value(kUid).toString(), area);
        ++m_anchorCount[area];
    }
}

void LocationTreeModel::updateTracksLink()
{
    m_trackArea.clear();
    m_trackCount.clear();
    if (!m_document)
        return;
    const QList<TrackableObject *> trackables = m_document->getNodesModel()->getFreeTracks();
    for (const TrackableObject *trackable : trackables) {
        const Position position = trackable->getPosition();
        // A trackable whose position names no area is left out, so it adds to no row's count.
        if (!position.contains(kPositionArea))
            continue;
        const QString area = position.value(kPositionArea).toString();
        m_trackArea.insert(trackable->value(kUid).toString(), area);
        ++m_trackCount[area];
    }
}

void LocationTreeModel::emitAllRowsChanged(TreeNode *node)
{
    // Ends the recursion at leaves, where the last row below would be -1.
    if (node->children.isEmpty())
        return;
    const QModelIndex parentIndex = indexOf(node);
    // One dataChanged() can only cover rows under the same parent, so each node with children
    // sends its own range. Two sites with three areas each and no plans make three signals: one
    // for the sites and one for each site's areas.
    emit dataChanged(index(0, 0, parentIndex), index(node->children.size() - 1, 0, parentIndex));
    for (TreeNode *child : qAsConst(node->children))
        emitAllRowsChanged(child);
}

void LocationTreeModel::updateAnchorsInfo()
{
    // The maps are marked before the signal goes out, because views may read the rows while it is
    // being delivered.
    updateAnchorsLink();
    emitAllRowsChanged(m_root);
}

void LocationTreeModel::updateTracksInfo()
{
    updateTracksLink();
    emitAllRowsChanged(m_root);
}

void LocationTreeModel::onNotifyAnchorEvent(eNotify code, Anchor *anchor)
{
    switch (code) {
    case Insert:
    case Remove:
    case Refresh:
        updateAnchorsInfo();
        break;
    case Update:
        // The recorded areas must be filled before the comparison. An anchor moved from one area
        // to another differs from its record and brings a recount; a change that leaves its area
        // alone, such as a new name, costs no repaint.
        countAnchors();
        if (anchor && m_anchorArea.value(anchor->value(kUid).toString()) != anchor->value(kAreaUid).toString())
            updateAnchorsInfo();
        break;
    default:
        break;
    }
}

void LocationTreeModel::onNotifyTrackEvent(eNotify code, TrackableObject *trackable)
{
    Q_UNUSED(trackable)
    switch (code) {
    // Updates are not handled here; a trackable's change of area comes through
    // onPositionChanged().
    case Insert:
    case Remove:
    case Clear:
    case Refresh:
        updateTracksInfo();
        break;
    default:
        break;
    }
}

void LocationTreeModel::onPositionChanged(TrackableObject *trackable)
{
    if (!trackable || !m_document)
        return;
    // Positions can change often, so the tree is renewed only when the area differs from the
    // recorded one. Moves within an area are ignored, and a trackable with no record reads as
    // having an empty area, so its first position in an area counts it.
    if (m_trackArea.value(trackable->value(kUid).toString()) != positionArea(trackable))
        updateTracksInfo();
}
