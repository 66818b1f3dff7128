#include "graphics/graphicsitdiagramedgeitem.h"

#include "app/actionmanager.h"

#include <QAction>
#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

namespace {
QPen edgePen(double width)
{
    QPen pen(QBrush(Qt::yellow), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);
    return pen;
}
} // namespace

GraphicsITDiagramEdgeItem::GraphicsITDiagramEdgeItem(QGraphicsItem *cable)
    : QGraphicsLineItem(cable)
{
    setFlags(ItemIsSelectable | ItemSendsGeometryChanges);
    setCursor(Qt::CrossCursor);
    setAcceptHoverEvents(true);
    // The pen sets the hit area; painting uses a thinner one.
    setPen(edgePen(8));
    setZValue(ZValue::ITCableEdge);
}

void GraphicsITDiagramEdgeItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(edgePen(3));
    painter->drawLine(line());
}

void GraphicsITDiagramEdgeItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    QAction *insert = ActionManager::getInstance()->findAction(QStringLiteral("action_diagram_insert_vertex"));
    if (!insert)
        return;
    insert->setProperty("point", event->scenePos());
    insert->setProperty("index", m_index);
    insert->trigger();
}
