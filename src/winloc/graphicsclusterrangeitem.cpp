/*
 * Draws a line between two node markers and keeps it attached by listening to their movement.
 * adjust() turns the markers' scene positions into m_line, which boundingRect(), shape() and
 * paint() all read; a null line switches all three off. Hover and selection both widen the pen and
 * raise the item, and since the width feeds the bounds, each such change is announced to the scene
 * beforehand.
 */
#include "winloc/graphicsclusterrangeitem.h"

#include "graphics/graphicsnodebaseitem.h"
#include "graphics/graphicsscene.h"
#include "winloc/clusteritem.h"
#include "winloc/graphicsclusternodeitem.h"

#include <QPainter>
#include <QPainterPathStroker>

GraphicsClusterRangeItem::GraphicsClusterRangeItem(ClusterItem *range, GraphicsClusterNodeItem *node1,
                                                   GraphicsClusterNodeItem *node2)
    : m_node1(node1)
    , m_node2(node2)
{
    // A null range leaves both MACs empty; the line itself depends only on the markers.
    if (range) {
        m_node1Mac = range->getMacA();
        m_node2Mac = range->getMacB();
    }
    setZValue(ZValue::ClusterRange);
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    setAcceptHoverEvents(true);
    for (GraphicsClusterNodeItem *node : {node1, node2}) {
        if (!node)
            continue;
        connect(node, &QGraphicsObject::xChanged, this, &GraphicsClusterRangeItem::adjust);
        connect(node, &QGraphicsObject::yChanged, this, &GraphicsClusterRangeItem::adjust);
        // Qt clears QPointers before it emits destroyed(), so adjust() already sees the missing
        // end and empties the line.
        connect(node, &QObject::destroyed, this, &GraphicsClusterRangeItem::adjust);
    }
    adjust();
}

void GraphicsClusterRangeItem::update(IProperties *range)
{
    // A null range keeps the properties of the last call, but the tool tip is still rebuilt.
    if (range)
        m_properties = *range;
    // The tool tip is HTML, so names and MACs are escaped. An end whose marker is gone shows its
    // MAC alone.
    const auto end = [](const GraphicsClusterNodeItem *node, const QString &mac) {
        return node ? QStringLiteral("%1 (%2)").arg(node->getName(), mac).toHtmlEscaped() : mac.toHtmlEscaped();
    };
    setToolTip(QStringLiteral("<table>") + GraphicsNodeBaseItem::tooltipRow(tr("Node 1"), end(m_node1, m_node1Mac))
               + GraphicsNodeBaseItem::tooltipRow(tr("Node 2"), end(m_node2, m_node2Mac))
               + QStringLiteral("</table>"));
}

void GraphicsClusterRangeItem::adjust()
{
    QLineF line;
    if (m_node1 && m_node2)
        line = QLineF(mapFromScene(m_node1->scenePos()), mapFromScene(m_node2->scenePos()));
    // A diagonal move emits xChanged and yChanged after both coordinates are set, so the second
    // call finds the same line and stops here.
    if (line == m_line)
        return;
    // Must precede the assignment, because the scene still needs the old bounds to clear the old
    // line.
    prepareGeometryChange();
    m_line = line;
}

double GraphicsClusterRangeItem::penWidth() const
{
    return isSelected() || m_hovered ? 6 : 3;
}

QRectF GraphicsClusterRangeItem::boundingRect() const
{
    if (m_line.isNull())
        return QRectF();
    // The pen is cosmetic: its reach in scene units shrinks as the view zooms in.
    const auto *owner = qobject_cast<const GraphicsScene *>(scene());
    const double s = owner && owner->scale() > 0 ? owner->scale() : 1.0;
    // The full pen width is taken on each side although the stroke covers half of it: a hovered
    // line at scale 2 gets 6 / 2 = 3 units, of which the stroke fills 1.5.
    const double reach = penWidth() / s;
    return QRectF(m_line.p1(), m_line.p2()).normalized().adjusted(-reach, -reach, reach, reach);
}

QPainterPath GraphicsClusterRangeItem::shape() const
{
    QPainterPath path;
    if (m_line.isNull())
        return path;
    path.moveTo(m_line.p1());
    path.lineTo(m_line.p2());
    const auto *owner = qobject_cast<const GraphicsScene *>(scene());
    const double s = owner && owner->scale() > 0 ? owner->scale() : 1.0;
    QPainterPathStroker stroker;
    // The stroker's width is the total, so the clickable band is as wide as the line looks on
    // screen at any zoom.
    stroker.setWidth(penWidth() / s);
    return stroker.createStroke(path);
}

void GraphicsClusterRangeItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (m_line.isNull())
        return;
    const bool raised = isSelected() || m_hovered;
    QPen pen(raised ? QColor(63, 72, 204) : QColor(18, 73, 124), penWidth());
    pen.setCosmetic(true);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(pen);
    painter->drawLine(m_line);
}

void GraphicsClusterRangeItem::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    // penWidth() depends on m_hovered, so the bounds grow with the next line.
    prepareGeometryChange();
    m_hovered = true;
    setZValue(ZValue::ClusterRange + 2);
    QGraphicsObject::hoverEnterEvent(event);
}

void GraphicsClusterRangeItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    prepareGeometryChange();
    m_hovered = false;
    // A line that is still selected stays raised when the pointer leaves.
    setZValue(isSelected() ? ZValue::ClusterRange + 2 : ZValue::ClusterRange);
    QGraphicsObject::hoverLeaveEvent(event);
}

QVariant GraphicsClusterRangeItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // ItemSelectedChange comes while isSelected() still gives the old state, the moment to
    // announce new bounds; the stacking waits until the change has happened.
    if (change == ItemSelectedChange) {
        prepareGeometryChange();
    } else if (change == ItemSelectedHasChanged) {
        setZValue(value.toBool() || m_hovered ? ZValue::ClusterRange + 2 : ZValue::ClusterRange);
    } else if (change == ItemSceneHasChanged) {
        adjust();
    }
    return QGraphicsObject::itemChange(change, value);
}
