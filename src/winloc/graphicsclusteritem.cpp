/*
 * Draws a cluster as a filled outline around its members and decides when it may be dragged or
 * turned. Only the cluster's id is kept: every question about locks looks the node up again
 * through the module, so no pointer into the tree can go stale. Member points are relative to the
 * item's position; addUID changes them and refresh() then rebuilds the outline. Selection sets
 * colour, pen width, stacking order and the rotate lever. Sizes are divided by the view scale, so
 * they look the same at any zoom.
 */
#include "winloc/graphicsclusteritem.h"

#include "graphics/graphicsboundingpolygon.h"
#include "graphics/graphicsrotateitem.h"
#include "graphics/graphicsscene.h"
#include "winloc/clusteritem.h"
#include "winloc/winlocmodule.h"

#include <QCursor>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>

namespace {

// Sizes on screen; each use divides them by viewScale(). At a scale of 0.5 the radius of 40
// becomes 80 scene units. The pen widths are half widths, as the outline is drawn with twice the
// value.
constexpr double kNormalPenWidth = 1.5;
constexpr double kSelectedPenWidth = 3.0;
constexpr double kSinglePointRadius = 40.0;

// Looks at direct children only; types is a mask of item types, so several can be asked for at
// once.
QList<ClusterItem *> anchorsOf(const ClusterItem *cluster, int types)
{
    QList<ClusterItem *> anchors;
    for (IProperties *child : cluster->getChildren()) {
        auto *item = dynamic_cast<ClusterItem *>(child);
        if (item && (item->getItemType() & types))
            anchors.append(item);
    }
    return anchors;
}

int lockedCount(const QList<ClusterItem *> &anchors)
{
    return int(std::count_if(anchors.begin(), anchors.end(), [](const ClusterItem *a) { return a->isLocked(); }));
}

} // namespace

GraphicsClusterItem::GraphicsClusterItem(const QMap<QString, QPointF> &members)
    : m_members(members)
{
    if (!m_members.isEmpty())
        m_polygon = GraphicsBoundingPolygon::calcBoundingPolygon(m_members.values().toVector());
    setCursor(Qt::PointingHandCursor);
    // Without ItemSendsGeometryChanges Qt would not report moves to itemChange, and PositionChange
    // would never be emitted.
    setFlags(QGraphicsItem::ItemIsSelectable | QGraphicsItem::ItemSendsScenePositionChanges
             | QGraphicsItem::ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);
    setZValue(ZValue::Cluster);
    m_rotateItem = new GraphicsRotateItem(this);
    connect(m_rotateItem, &GraphicsRotateItem::AngleChanged, this, &GraphicsClusterItem::onAngleChanged);
    m_rotateItem->setVisible(isRotateLeverShowAllowed());
}

GraphicsClusterItem::~GraphicsClusterItem()
{
    // Deleting the lever here also takes it off the list of children, so the base destructor does
    // not delete it again.
    delete m_rotateItem;
}

ClusterItem *GraphicsClusterItem::findCluster() const
{
    const WinLocModule *winloc = WinLocModule::GetInstance();
    if (!winloc || !winloc->getCurrentRoot())
        return nullptr;
    ClusterItem *cluster = winloc->findItemByID(m_id, winloc->getCurrentRoot());
    // An id that belongs to a node of another type counts as not found.
    return cluster && cluster->getItemType() == ClusterItem::Cluster ? cluster : nullptr;
}

bool GraphicsClusterItem::isRotateLeverShowAllowed() const
{
    const ClusterItem *cluster = findCluster();
    if (!cluster)
        return false;
    const QList<ClusterItem *> anchors = anchorsOf(cluster, ClusterItem::ClusterAnchor);
    // Turning needs two anchors or more, and at most one of them locked. A single locked anchor
    // can serve as the pivot, but two fixed points leave no freedom to turn.
    return anchors.size() >= 2 && lockedCount(anchors) < 2;
}

bool GraphicsClusterItem::isMovable() const
{
    if (m_locked)
        return false;
    const ClusterItem *cluster = findCluster();
    // A single locked anchor forbids dragging, since a move would shift it too. Anchors of both
    // types count here, while the lever test looks at cluster anchors only.
    return cluster && lockedCount(anchorsOf(cluster, ClusterItem::UnusedAnchor | ClusterItem::ClusterAnchor)) == 0;
}

void GraphicsClusterItem::setLocked(bool locked)
{
    m_locked = locked;
    const bool lever = isRotateLeverShowAllowed();
    // With exactly one anchor locked the lever can stay while dragging is off.
    setFlag(QGraphicsItem::ItemIsMovable, lever && isMovable());
    // An unselected cluster shows no lever; itemChange decides about it again on selection.
    if (!isSelected())
        return;
    if (lever && !m_rotateItem->isVisible()) {
        updateRotationItemPos(false);
        m_rotateItem->setVisible(true);
    } else if (!lever && m_rotateItem->isVisible()) {
        m_rotateItem->setVisible(false);
    }
}

void GraphicsClusterItem::addUID(const QString &uid, const QPointF &scenePoint)
{
    // Plain subtraction turns the scene point into item coordinates, which holds while the item
    // has no rotation, scale or parent of its own. A known uid is replaced. The outline stays as
    // it was until refresh() is called.
    m_members.insert(uid, scenePoint - pos());
}

void GraphicsClusterItem::refresh()
{
    // Qt must be told before the outline changes, so that it can still clear the old area.
    prepareGeometryChange();
    m_polygon = GraphicsBoundingPolygon::calcBoundingPolygon(m_members.values().toVector());
    updateRotationItemPos(false);
}

// The centroid of the outline by the cross products of neighbouring points. The loop does not join
// the last point to the first, so the outline has to repeat its first point at the end. For the
// closed square (0,0), (2,0), (2,2), (0,2) area sums to 8 and cx and cy to 24 each, giving (1,1).
QPointF GraphicsClusterItem::centerOfMass() const
{
    double area = 0;
    double cx = 0;
    double cy = 0;
    for (int i = 0; i + 1 < m_polygon.size(); ++i) {
        const QPointF &p = m_polygon.at(i);
        const QPointF &q = m_polygon.at(i + 1);
        const double c = p.x() * q.y() - q.x() * p.y();
        area += c;
        cx += (p.x() + q.x()) * c;
        cy += (p.y() + q.y()) * c;
    }
    // area holds twice the signed area, hence 3 and not 6 as the factor. The direction of the
    // outline does not matter, because its sign cancels in the quotient.
    if (area != 0)
        return QPointF(cx / (3 * area), cy / (3 * area));
    // A point or a line has no area: its members' mean stands for the centre.
    QPointF sum;
    for (const QPointF &p : m_members)
        sum += p;
    return m_members.isEmpty() ? QPointF() : sum / m_members.size();
}

// Puts the lever's pivot on the one locked anchor, or on the centre when none is locked. With two
// or more locked, or a locked anchor that is not among the members, the lever stays where it was.
void GraphicsClusterItem::updateRotationItemPos(bool force)
{
    const ClusterItem *cluster = findCluster();
    if (!cluster)
        return;
    QList<ClusterItem *> locked = anchorsOf(cluster, ClusterItem::UnusedAnchor | ClusterItem::ClusterAnchor);
    locked.erase(std::remove_if(locked.begin(), locked.end(), [](const ClusterItem *a) { return !a->isLocked(); }),
                 locked.end());
    if (locked.size() > 1)
        return;
    QPointF pivot;
    if (locked.size() == 1) {
        const auto it = m_members.constFind(locked.first()->getItemUID());
        if (it == m_members.constEnd())
            return;
        pivot = it.value();
    } else {
        pivot = centerOfMass();
    }
    m_rotateItem->updatePosition(pivot, force);
}

void GraphicsClusterItem::onAngleChanged(double delta)
{
    Q_UNUSED(delta)
}

double GraphicsClusterItem::viewScale() const
{
    const auto *owner = qobject_cast<const GraphicsScene *>(scene());
    // Outside a GraphicsScene, or with a scale that is not positive, 1 is used, so callers can
    // divide by the result.
    return owner && owner->scale() > 0 ? owner->scale() : 1.0;
}

QRectF GraphicsClusterItem::boundingRect() const
{
    const double s = viewScale();
    const double w = m_penWidth / s;
    QRectF rect;
    if (m_polygon.size() == 1) {
        const double r = kSinglePointRadius / s;
        rect = QRectF(m_polygon.first() - QPointF(r, r), QSizeF(2 * r, 2 * r));
    } else if (!m_members.isEmpty()) {
        // Joined by hand: QRectF::united skips the empty rectangle of a single point.
        QPointF low = m_members.first();
        QPointF high = low;
        for (const QPointF &p : m_members) {
            low = QPointF(qMin(low.x(), p.x()), qMin(low.y(), p.y()));
            high = QPointF(qMax(high.x(), p.x()), qMax(high.y(), p.y()));
        }
        rect = QRectF(low, high);
    }
    // Half of the drawn pen lies outside the outline. A pen width of 3 at scale 0.5 is drawn 12
    // wide and needs this margin of 6; a smaller one would leave traces when the item moves.
    return rect.adjusted(-w, -w, w, w);
}

QPainterPath GraphicsClusterItem::shape() const
{
    const double s = viewScale();
    QPainterPath path;
    if (m_polygon.size() == 1)
        path.addEllipse(m_polygon.first(), kSinglePointRadius / s, kSinglePointRadius / s);
    else
        path.addPolygon(QPolygonF(m_polygon));
    QPainterPathStroker stroker;
    stroker.setWidth(2 * m_penWidth / s);
    stroker.setCapStyle(Qt::RoundCap);
    // The border is made part of the clickable area. A cluster whose anchors lie on one line has
    // no inside, so the stroke is all there is to hit.
    return path + stroker.createStroke(path);
}

void GraphicsClusterItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const double s = viewScale();
    painter->setRenderHint(QPainter::Antialiasing, true);
    QColor fill = m_color;
    fill.setAlpha(69);
    painter->setBrush(QBrush(fill, Qt::SolidPattern));
    QPen pen(m_color.darker(150), 2 * m_penWidth / s);
    pen.setJoinStyle(Qt::RoundJoin);
    painter->setPen(pen);
    // Two points are enough here: the polygon then shows as a line drawn by the pen.
    if (m_polygon.size() >= 2)
        painter->drawPolygon(QPolygonF(m_polygon), Qt::OddEvenFill);
    else if (m_polygon.size() == 1)
        painter->drawEllipse(m_polygon.first(), kSinglePointRadius / s, kSinglePointRadius / s);
}

QVariant GraphicsClusterItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange) {
        // Sent before the move, so pos() is still the old place and the signal carries old minus
        // new: from (10,0) to (15,0) gives (-5,0).
        emit PositionChange(pos() - value.toPointF());
    } else if (change == ItemSelectedChange) {
        // The pen width set below enters boundingRect(), so the change has to be announced first.
        prepareGeometryChange();
        // The selection has not changed yet at this point, so the new state must be taken from
        // value and not from isSelected().
        if (value.toBool()) {
            m_color = Qt::green;
            m_penWidth = kSelectedPenWidth;
            if (!m_rotateItem->isVisible() && isRotateLeverShowAllowed()) {
                // The lever is placed before it is shown, as the members or locks may have changed
                // while it was hidden.
                updateRotationItemPos(false);
                m_rotateItem->setVisible(true);
            }
            setZValue(ZValue::ClusterSelected);
        } else {
            m_color = Qt::red;
            m_penWidth = kNormalPenWidth;
            m_rotateItem->setVisible(false);
            setZValue(ZValue::Cluster);
        }
        // Locks are read again on each change of selection, so a lock set in the tree meanwhile
        // takes effect here.
        setFlag(QGraphicsItem::ItemIsMovable, !m_locked && isMovable());
    }
    return QGraphicsObject::itemChange(change, value);
}
