#include "graphics/graphicsnodesgroupitem.h"

#include <QMutexLocker>
#include <QPainter>

GraphicsNodesGroupItem::GraphicsNodesGroupItem(const QString &uid)
    : m_uid(uid)
{
    setZValue(ZValue::NodesGroup);
    setFlags(QGraphicsItem::ItemIsSelectable | QGraphicsItem::ItemIgnoresTransformations);
}

QList<QString> GraphicsNodesGroupItem::nodesUIDs()
{
    QMutexLocker locker(&m_mutex);
    return m_nodesUIDs;
}

void GraphicsNodesGroupItem::setNodesUIDs(const QList<QString> &uids)
{
    QMutexLocker locker(&m_mutex);
    m_nodesUIDs = uids;
}

QRectF GraphicsNodesGroupItem::boundingRect() const
{
    return QRectF(-20, -20, 40, 40);
}

void GraphicsNodesGroupItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(Qt::darkGray, 1));
    painter->setBrush(Qt::lightGray);
    painter->drawEllipse(boundingRect().adjusted(1, 1, -1, -1));
}
