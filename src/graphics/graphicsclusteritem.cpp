/*
 * Draws a cluster's outline, lets it be dragged and turned, and matches both abilities to the
 * locks held in WinLocModule. The item keeps the cluster number and looks the tree item up when
 * needed, so a lookup may come back null. Geometry comes from the base class's member map and
 * polygon, which refresh() must bring up to date after members change. Selection changes in
 * itemChange() switch colour, pen, lever and movability; position changes go out as
 * PositionChange, and lever turns go to the module.
 */
#include "graphics/graphicsclusteritem.h"

#include "graphics/graphicsrotateitem.h"
#include "graphics/graphicsscene.h"
#include "winloc/clusteritem.h"
#include "winloc/winlocmodule.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

GraphicsClusterItem::GraphicsClusterItem(const QMap<QString, QPointF> &members)
    : GraphicsBoundingPolygon(members)
{
    // Without ItemSendsGeometryChanges Qt reports no ItemPositionChange, so no drag would
    // reach the member markers.
    setFlags(QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsSelectable
             | QGraphicsItem::ItemSendsScenePositionChanges | QGraphicsItem::ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);
    m_rotateItem = new GraphicsRotateItem(this);
    connect(m_rotateItem, &GraphicsRotateItem::AngleChanged, this, &GraphicsClusterItem::onAngleChanged);
    // setId() cannot have run yet, so this lookup still uses number 0; setLocked() and selection
    // changes decide again later.
    m_rotateItem->setVisible(isRotateLeverShowAllowed());
    setZValue(ZValue::Cluster);
}

GraphicsClusterItem::~GraphicsClusterItem()
{
    // Deleting the lever here takes it out of the child list, so the QGraphicsItem destructor does
    // not delete it a second time.
    delete m_rotateItem;
}

ClusterItem *GraphicsClusterItem::findCluster() const
{
    const WinLocModule *winloc = WinLocModule::GetInstance();
    if (!winloc || !winloc->getCurrentRoot())
        return nullptr;
    ClusterItem *cluster = winloc->findItemByID(m_id, winloc->getCurrentRoot());
    return cluster && cluster->getItemType() == ClusterItem::Cluster ? cluster : nullptr;
}

bool GraphicsClusterItem::isRotateLeverShowAllowed() const
{
    const ClusterItem *cluster = findCluster();
    if (!cluster)
        return false;
    const WinLocModule *winloc = WinLocModule::GetInstance();
    const QList<ClusterItem *> anchors = winloc->getClusterItemsByTypes(cluster, ClusterItem::ClusterAnchor);
    return anchors.size() >= 2 && winloc->getLockedItems(anchors).size() < 2;
}

bool GraphicsClusterItem::isMovable() const
{
    if (m_locked)
        return false;
    ClusterItem *cluster = findCluster();
    return cluster && WinLocModule::GetInstance()->getLockedItems(cluster).isEmpty();
}

void GraphicsClusterItem::setLocked(bool locked)
{
    // There is no early return for an unchanged value: the lever and movability also depend on the
    // anchors' own locks, so a repeated call re-evaluates them.
    m_locked = locked;
    const bool lever = isRotateLeverShowAllowed();
    setFlag(QGraphicsItem::ItemIsMovable, lever && isMovable());
    if (!isSelected())
        return;
    if (lever && !m_rotateItem->isVisible()) {
        updateRotationItemPos(false);
        m_rotateItem->setVisible(true);
    } else if (!lever && m_rotateItem->isVisible()) {
        m_rotateItem->setVisible(false);
    }
}

void GraphicsClusterItem::refresh()
{
    // The base must run first, because the lever's pivot may be the centre of the polygon it
    // recomputes.
    GraphicsBoundingPolygon::refresh();
    updateRotationItemPos(false);
}

void GraphicsClusterItem::updateRotationItemPos(bool force)
{
    // Each early return leaves the lever where it was: no cluster, two or more locked anchors, or
    // a locked anchor that is not among the members.
    ClusterItem *cluster = findCluster();
    if (!cluster)
        return;
    const QList<ClusterItem *> locked = WinLocModule::GetInstance()->getLockedItems(cluster);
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
    if (WinLocModule *winloc = WinLocModule::GetInstance())
        winloc->rotate(delta);
}

double GraphicsClusterItem::viewScale() const
{
    const auto *owner = qobject_cast<const GraphicsScene *>(scene());
    // Falling back to 1.0 without a GraphicsScene or with a scale of zero keeps the divisions by
    // this value valid.
    return owner && owner->scale() > 0 ? owner->scale() : 1.0;
}

QRectF GraphicsClusterItem::boundingRect() const
{
    const double s = viewScale();
    // paint() uses a pen of twice m_penWidth, and half of it falls outside the outline. Selected
    // at scale 2, the pen is 3 units wide and the margin is 1.5.
    const double w = m_penWidth / s;
    QRectF rect;
    if (m_polygon.size() == 1) {
        const double r = m_singlePointRadius / s;
        rect = QRectF(m_polygon.first() - QPointF(r, r), QSizeF(2 * r, 2 * r));
    } else {
        rect = GraphicsBoundingPolygon::boundingRect();
    }
    return rect.adjusted(-w, -w, w, w);
}

QPainterPath GraphicsClusterItem::shape() const
{
    const double s = viewScale();
    QPainterPath path;
    if (m_polygon.size() == 1)
        path.addEllipse(m_polygon.first(), m_singlePointRadius / s, m_singlePointRadius / s);
    else
        path.addPolygon(QPolygonF(m_polygon));
    // The stroke adds the pen's width to the clickable area; an outline of two points encloses
    // nothing and could hardly be hit without it.
    QPainterPathStroker stroker;
    stroker.setWidth(2 * m_penWidth / s);
    stroker.setCapStyle(Qt::RoundCap);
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
    if (m_polygon.size() >= 2)
        painter->drawPolygon(QPolygonF(m_polygon), Qt::OddEvenFill);
    else if (m_polygon.size() == 1)
        painter->drawEllipse(m_polygon.first(), m_singlePointRadius / s, m_singlePointRadius / s);
}

QVariant GraphicsClusterItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange) {
        // This notification arrives before the move, so pos() is still the old position. Moving
        // from (10, 10) to (15, 8) emits (-5, 2).
        emit PositionChange(pos() - value.toPointF());
    } else if (change == ItemSelectedChange) {
        // The pen width feeds boundingRect(), so the scene has to be told before it changes.
        prepareGeometryChange();
        if (value.toBool()) {
            m_color = m_selectedColor;
            m_penWidth = m_selectedPenWidth;
            if (!m_rotateItem->isVisible() && isRotateLeverShowAllowed()) {
                updateRotationItemPos(false);
                m_rotateItem->setVisible(true);
            }
            setZValue(ZValue::ClusterSelected);
        } else {
            m_color = m_normalColor;
            m_penWidth = m_normalPenWidth;
            m_rotateItem->setVisible(false);
            setZValue(ZValue::Cluster);
        }
        setFlag(QGraphicsItem::ItemIsMovable, !m_locked && isMovable());
    }
    return GraphicsBoundingPolygon::itemChange(change, value);
}
