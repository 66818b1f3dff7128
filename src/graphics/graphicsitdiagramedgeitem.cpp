#include "graphics/graphicsitdiagramedgeitem.h"

#include "app/actionmanager.h"

#include <QAction>
#include <QCursor>
#include <QGraphicsScene>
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

void GraphicsITDiagramEdgeItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // A click on a stretch selects its cable, not the stretch, also while one of the cable's
    // bend points is selected: the cable is what the panel shows. The stretch keeps the press,
    // so that a second click makes a double click on it.
    QGraphicsItem *cable = parentItem();
    if (event->button() != Qt::LeftButton || !cable || !scene()) {
        QGraphicsLineItem::mousePressEvent(event);
        return;
    }
    event->accept();
    // The cable first: with it selected, its stretches stay while the rest is deselected.
    cable->setSelected(true);
    if (event->modifiers() & Qt::ControlModifier)
        return;
    const QList<QGraphicsItem *> selected = scene()->selectedItems();
    for (QGraphicsItem *item : selected) {
        if (item != cable)
            item->setSelected(false);
    }
}

void GraphicsITDiagramEdgeItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    // The press chose the selection; the base would select the stretch itself here.
    if (event->button() == Qt::LeftButton && parentItem())
        event->accept();
    else
        QGraphicsLineItem::mouseReleaseEvent(event);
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
