/*
 * Ties an estimated position to its anchor's marker with a disc and a line, both children of an
 * item that paints nothing. Two movements keep the line right: the source's PositionChanged signal
 * shifts its far end, and a move of the estimate itself recomputes it through itemChange().
 * updateGraphicsItem() is the full refresh, which also gives the disc a new copy of the properties
 * its tool tip reads. The source may be null or go away, and the line then collapses at the next
 * relink().
 */
#include "graphics/graphicspotentialnode.h"

#include "graphics/graphicsclusternodeitem.h"
#include "graphics/graphicsnodebaseitem.h"
#include "winloc/winlocmodule.h"

#include <QPainter>
#include <QPen>

GraphicsPotentialNode::NodeItem::NodeItem(QGraphicsItem *parent)
    : QGraphicsItem(parent)
{
    setFlag(QGraphicsItem::ItemIsSelectable, false);
    setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
    setAcceptHoverEvents(true);
    setZValue(ZValue::PotentialNodeMarker);
}

QRectF GraphicsPotentialNode::NodeItem::boundingRect() const
{
    // Sized for the hovered radius of 14, so the rectangle is the same in both hover states.
    return QRectF(-14, -14, 28, 28);
}

QPainterPath GraphicsPotentialNode::NodeItem::shape() const
{
    // The hit area grows with the disc: a pointer 12 pixels from the centre does not start a
    // hover, but one already begun lasts until 14, so the disc does not flicker at its edge.
    const int r = getRadius();
    QPainterPath path;
    path.addEllipse(QRectF(-r, -r, 2 * r, 2 * r));
    return path;
}

void GraphicsPotentialNode::NodeItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(QBrush(Qt::cyan));
    QPen pen(QColor(Qt::cyan).darker(200), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);
    painter->setPen(pen);
    const int r = getRadius();
    painter->drawEllipse(QRect(-r, -r, 2 * r, 2 * r));
}

// tr() is found in the enclosing GraphicsPotentialNode, as QGraphicsItem has none, so the
// translations belong to that class's context. The texts are escaped because the tool tip is rich
// text.
QString GraphicsPotentialNode::NodeItem::getToolTip() const
{
    if (m_properties.isEmpty())
        return QString();
    QString text = QStringLiteral("<table><tr><td></td><td><b>") + tr("Estimated position")
                   + QStringLiteral("</td></tr>")
                   + GraphicsNodeBaseItem::tooltipRow(tr("Name"),
                                                      m_properties.getString(QStringLiteral("item_name")).toHtmlEscaped())
                   + GraphicsNodeBaseItem::tooltipRow(tr("MAC"),
                                                      m_properties.getString(QStringLiteral("mac")).toHtmlEscaped());
    if (const WinLocModule *winloc = WinLocModule::GetInstance()) {
        const auto metres = [this](const char *key, int offsetMm) {
            // Takes the current area's offset off before converting: 12500 with an offset of 10000
            // gives "2.500". Without a WinLocModule instance there are no offsets and the row is
            // left out.
            return QString::number((m_properties.getDouble(QString::fromLatin1(key)) - offsetMm) / 1000, 'f', 3);
        };
        text += GraphicsNodeBaseItem::tooltipRow(tr("Pos (x,y,z)"),
                                                 QStringLiteral("%1, %2, %3")
                                                     .arg(metres("x3", winloc->getCurrentAreaOffsetX()),
                                                          metres("y3", winloc->getCurrentAreaOffsetY()),
                                                          metres("z", winloc->getCurrentAreaOffsetZ())));
    }
    return text + QStringLiteral("</table>");
}

void GraphicsPotentialNode::NodeItem::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    // Has to come before m_hovered changes, since the shape depends on it through getRadius().
    prepareGeometryChange();
    m_hovered = true;
    setToolTip(getToolTip());
    QGraphicsItem::hoverEnterEvent(event);
}

void GraphicsPotentialNode::NodeItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    prepareGeometryChange();
    m_hovered = false;
    QGraphicsItem::hoverLeaveEvent(event);
}

GraphicsPotentialNode::LinkItem::LinkItem(QGraphicsItem *parent)
    : QGraphicsLineItem(parent)
{
    setFlag(QGraphicsItem::ItemIsSelectable, false);
    setZValue(ZValue::PotentialNodeLink);
    QPen pen(QBrush(Qt::cyan), 3, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
    // The line, unlike the disc, scales with the view; a cosmetic pen keeps it 3 pixels wide at
    // any zoom.
    pen.setCosmetic(true);
    setPen(pen);
}

void GraphicsPotentialNode::LinkItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
                                            QWidget *widget)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    QGraphicsLineItem::paint(painter, option, widget);
}

GraphicsPotentialNode::GraphicsPotentialNode(GraphicsClusterNodeItem *source)
{
    // The uid is taken only here: a later follow() of another source does not change it, and
    // without a source or its data it stays empty.
    if (source && source->getData())
        m_uid = source->getUID();
    setFlag(QGraphicsItem::ItemIsSelectable, false);
    setFlag(QGraphicsItem::ItemSendsGeometryChanges, true);
    setZValue(ZValue::PotentialNode);
    m_node = new NodeItem(this);
    m_link = new LinkItem(this);
    follow(source);
}

void GraphicsPotentialNode::follow(GraphicsClusterNodeItem *source)
{
    // Returning early for the same source keeps a single connection; a second one would run the
    // slot twice for each move.
    if (m_source == source)
        return;
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source)
        connect(source, &GraphicsClusterNodeItem::PositionChanged, this, &GraphicsPotentialNode::onSourcePosChanged);
}

void GraphicsPotentialNode::updateGraphicsItem(GraphicsClusterNodeItem *source)
{
    follow(source);
    // Needed even when the source is the same, because follow() then does nothing and neither it
    // nor the constructor sets the line.
    relink();
    const IProperties *data = source ? source->getData() : nullptr;
    m_node->setProperties(data ? *data : IProperties());
}

void GraphicsPotentialNode::onSourcePosChanged(QPointF position)
{
    // Only the far end moves. The signal's point is in scene coordinates and the line in this
    // item's: with the estimate at (100, 50) and the anchor at (160, 20), the end is (60, -30).
    m_link->setLine(QLineF(m_link->line().p1(), mapFromScene(position)));
}

void GraphicsPotentialNode::relink()
{
    if (m_source)
        m_link->setLine(QLineF(QPointF(), mapFromScene(m_source->scenePos())));
    else
        m_link->setLine(QLineF());
}

// The line is relative to this item and would be carried along by a move: going from (100, 50) to
// (120, 50) with the anchor at (160, 20), its end must change from (60, -30) to (40, -30). The
// notification depends on ItemSendsGeometryChanges, and m_link is null until the constructor has
// made it.
QVariant GraphicsPotentialNode::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // The link ends at the anchor's marker wherever the estimate is put.
    if (change == ItemPositionHasChanged && m_link)
        relink();
    return QGraphicsObject::itemChange(change, value);
}
