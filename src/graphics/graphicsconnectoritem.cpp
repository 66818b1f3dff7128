#include "graphics/graphicsconnectoritem.h"

#include "graphics/graphicsanchoritem.h"

#include <QPainter>

GraphicsConnectorItem::GraphicsConnectorItem(GraphicsAnchorItem *node1, GraphicsAnchorItem *node2)
    : m_node1(node1)
    , m_node2(node2)
{
    if (m_node1)
        m_node1->appendEdge(this);
    if (m_node2)
        m_node2->appendEdge(this);
    setFlag(QGraphicsItem::ItemIsFocusable, true);
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    setAcceptHoverEvents(true);
    setZValue(m_zNormal);
    setCursor(Qt::PointingHandCursor);
    adjust();
}

GraphicsConnectorItem::~GraphicsConnectorItem()
{
    if (m_node1)
        m_node1->removeEdge(this);
    if (m_node2)
        m_node2->removeEdge(this);
}

void GraphicsConnectorItem::adjust()
{
    prepareGeometryChange();
    if (m_node1 && m_node2)
        m_line = QLineF(mapFromItem(m_node1, 0, 0), mapFromItem(m_node2, 0, 0));
    else
        m_line = QLineF();
}

QRectF GraphicsConnectorItem::boundingRect() const
{
    return QRectF(m_line.p1(), m_line.p2()).normalized().adjusted(-2, -2, 2, 2);
}

void GraphicsConnectorItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (!m_node1 || !m_node2)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(isSelected() ? Qt::yellow : Qt::black, 0);
    painter->setPen(pen);
    painter->drawLine(m_line);
}
