/*
 * Draws one side of a shape and keeps its ends on two vertex handles. setVertex1 and setVertex2
 * attach the handles and swap the signal connections through listenTo; from then on
 * onVertexItemChange moves the matching end whenever a handle reports a new position. Hovering
 * changes only the pen, and a double click passes the clicked point to the insert action.
 */
#include "graphics/graphicscoverageedgeitem.h"

#include "app/actionmanager.h"
#include "graphics/graphicscoveragemultisectionitem.h"
#include "graphics/graphicscoveragevertexitem.h"

#include <QAction>
#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QStyleOptionGraphicsItem>

#include <utility>

namespace {
// Handed to the line's painting in place of the scene's option, whose selected state would
// draw Qt's dashed selection frame round the line.
const QStyleOptionGraphicsItem &plainStyle()
{
    // A default option carries no selected state, so Qt's line painting leaves the frame out. One
    // shared instance is enough, as it is never changed.
    static const QStyleOptionGraphicsItem style;
    return style;
}

// In item units, not pixels: in a view zoomed to one half, the 16 units cover 8 pixels.
constexpr double kCatchWidth = 16;
} // namespace

GraphicsCoverageEdgeItem::GraphicsCoverageEdgeItem(QGraphicsItem *parent, GraphicsCoverageVertexItem *first,
                                                   GraphicsCoverageVertexItem *second)
    : QGraphicsLineItem(parent)
{
    setFlag(ItemIsSelectable);
    setCursor(Qt::PointingHandCursor);
    setZValue(ZValue::CoverageEdge);
    QPen pen;
    // A cosmetic pen keeps its width in pixels at any zoom.
    pen.setCosmetic(true);
    setPen(pen);
    // The setters connect the handles and also place the line, one end each.
    setVertex1(first);
    setVertex2(second);
}

// Call it after the member has been replaced, since the test looks at the current ends. Turning
// edge A-B into B-C shows why: setVertex1(B) leaves B at both ends, and the unique connection
// stops B from being heard twice. setVertex2(C) then drops B from the second end, but the first
// still names it, so its connection stays.
void GraphicsCoverageEdgeItem::listenTo(GraphicsCoverageVertexItem *previous, GraphicsCoverageVertexItem *vertex)
{
    // The same handle may sit at both ends for a moment while the shape re-points its edges;
    // keep listening to it while either end still names it.
    if (previous && previous != m_vertex1 && previous != m_vertex2)
        disconnect(previous, &GraphicsCoverageVertexItem::ItemChange, this,
                   &GraphicsCoverageEdgeItem::onVertexItemChange);
    if (vertex)
        connect(vertex, &GraphicsCoverageVertexItem::ItemChange, this, &GraphicsCoverageEdgeItem::onVertexItemChange,
                Qt::UniqueConnection);
}

void GraphicsCoverageEdgeItem::setVertex1(GraphicsCoverageVertexItem *vertex)
{
    if (vertex != m_vertex1) {
        GraphicsCoverageVertexItem *previous = std::exchange(m_vertex1, vertex);
        listenTo(previous, vertex);
    }
    // Runs even when the handle is the same, which brings the end up to date. With a null handle
    // the end stays where it was.
    if (m_vertex1)
        setLine(QLineF(m_vertex1->pos(), line().p2()));
}

void GraphicsCoverageEdgeItem::setVertex2(GraphicsCoverageVertexItem *vertex)
{
    if (vertex != m_vertex2) {
        GraphicsCoverageVertexItem *previous = std::exchange(m_vertex2, vertex);
        listenTo(previous, vertex);
    }
    if (m_vertex2)
        setLine(QLineF(line().p1(), m_vertex2->pos()));
}

void GraphicsCoverageEdgeItem::onVertexItemChange(QGraphicsItem::GraphicsItemChange change, QVariant)
{
    if (change != ItemPositionHasChanged)
        return;
    // Relies on being called by a signal, as sender() tells which handle moved. The two tests are
    // independent: a handle that sits at both ends moves both.
    QObject *from = sender();
    QLineF l = line();
    if (from == m_vertex1)
        l.setP1(m_vertex1->pos());
    if (from == m_vertex2)
        l.setP2(m_vertex2->pos());
    setLine(l);
}

// The drawn line is only a few pixels wide and hard to hit, so its path is widened for the mouse.
QPainterPath GraphicsCoverageEdgeItem::shape() const
{
    QPainterPath path(line().p1());
    path.lineTo(line().p2());
    QPainterPathStroker stroker;
    stroker.setWidth(kCatchWidth);
    return stroker.createStroke(path);
}

void GraphicsCoverageEdgeItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *widget)
{
    painter->setRenderHint(QPainter::Antialiasing);
    QGraphicsLineItem::paint(painter, &plainStyle(), widget);
}

void GraphicsCoverageEdgeItem::setPenColorAndWidth(const QColor &color, int width)
{
    // Starts from the current pen, which keeps it cosmetic.
    QPen p = pen();
    p.setColor(color);
    p.setWidth(width);
    setPen(p);
}

void GraphicsCoverageEdgeItem::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    setPenColorAndWidth(QColor(QStringLiteral("yellow")), HoverWidth);
    QGraphicsLineItem::hoverEnterEvent(event);
}

void GraphicsCoverageEdgeItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    // The resting width depends on the parent: 2 on a multi-vertex shape, 1 on anything else.
    const bool onShape = dynamic_cast<GraphicsCoverageMultisectionItem *>(parentItem()) != nullptr;
    setPenColorAndWidth(QColor(QStringLiteral("black")), onShape ? RestWidth : 1);
    QGraphicsLineItem::hoverLeaveEvent(event);
}

void GraphicsCoverageEdgeItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    if (QAction *action = ActionManager::getInstance()->findAction(QStringLiteral("action_coverage_insert_vertex"))) {
        // Set before the trigger, because the action runs at once and takes the point from this
        // property. It is in scene coordinates.
        action->setProperty("point", QVariant::fromValue(event->scenePos()));
        action->trigger();
    }
    QGraphicsLineItem::mouseDoubleClickEvent(event);
}
