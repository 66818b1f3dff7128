/*
 * Builds an anchor's estimated-position marker from two child items, a disc and a link line, and
 * keeps the line's far end on the source marker. updateGraphicsItem() swaps the source and its
 * connections, then renews line and tool tip; relink() redraws the line whenever the source or
 * this item moves. The item's own position is not set here, so its owner has to place it.
 */
#include "winloc/graphicspotentialnode.h"

#include "document/iproperties.h"
#include "winloc/graphicsclusternodeitem.h"
#include "winloc/winlocmodule.h"

#include <QBrush>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QPen>

namespace {

// The disc ignores view transformations, so this radius counts in screen pixels.
constexpr double kMarkerRadius = 8;
const QColor kPotentialColor(63, 72, 204);

} // namespace

GraphicsPotentialNode::GraphicsPotentialNode(GraphicsClusterNodeItem *source)
{
    // The identity is copied once, so the getters keep answering after the source is gone.
    if (source) {
        m_uid = source->getUID();
        m_name = source->getName();
        m_mac = source->getMac();
    }
    // The line runs in scene units to the source; only the disc keeps its screen size.
    setFlag(QGraphicsItem::ItemIgnoresTransformations, false);
    setFlag(QGraphicsItem::ItemIsSelectable, false);
    setAcceptHoverEvents(false);
    setZValue(ZValue::PotentialNode);

    QPen dashed(kPotentialColor, 1.5, Qt::DashLine);
    dashed.setCosmetic(true);
    m_link = new QGraphicsLineItem(this);
    m_link->setPen(dashed);
    m_link->setZValue(ZValue::PotentialNodeLink);
    m_marker = new QGraphicsEllipseItem(-kMarkerRadius, -kMarkerRadius, 2 * kMarkerRadius, 2 * kMarkerRadius, this);
    m_marker->setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
    m_marker->setPen(dashed);
    QColor fill = kPotentialColor;
    fill.setAlpha(60);
    m_marker->setBrush(fill);
    m_marker->setZValue(ZValue::PotentialNodeMarker);
    // Comes last because it uses both m_link and m_marker.
    updateGraphicsItem(source);
}

void GraphicsPotentialNode::updateGraphicsItem(GraphicsClusterNodeItem *source)
{
    if (m_source != source) {
        // Drops the former source's signals, so that its movements no longer trigger relink().
        // Calling again with the same source adds no second connection.
        if (m_source)
            disconnect(m_source, nullptr, this, nullptr);
        m_source = source;
        if (source) {
            connect(source, &QGraphicsObject::xChanged, this, &GraphicsPotentialNode::relink);
            connect(source, &QGraphicsObject::yChanged, this, &GraphicsPotentialNode::relink);
        }
    }
    relink();
    const IProperties *data = source ? source->getData() : nullptr;
    const WinLocModule *winloc = WinLocModule::GetInstance();
    if (!data) {
        m_marker->setToolTip(QString());
        return;
    }
    // An x3 of 12500 with an area offset of 2500 shows as 10.000; without the WIN module the
    // offset counts as 0.
    const double x = (data->getDouble(QStringLiteral("x3")) - (winloc ? winloc->getCurrentAreaOffsetX() : 0)) / 1000;
    const double y = (data->getDouble(QStringLiteral("y3")) - (winloc ? winloc->getCurrentAreaOffsetY() : 0)) / 1000;
    m_marker->setToolTip(QStringLiteral("<table>") + tooltipRow(tr("Name"), m_name.toHtmlEscaped())
                         + tooltipRow(tr("Estimated position"),
                                      QStringLiteral("%1, %2").arg(x, 0, 'f', 3).arg(y, 0, 'f', 3))
                         + QStringLiteral("</table>"));
}

void GraphicsPotentialNode::relink()
{
    // The line starts at this item's origin, so the source's scene position is mapped into item
    // coordinates. Without a source it shrinks to a null line.
    m_link->setLine(m_source ? QLineF(QPointF(), mapFromScene(m_source->scenePos())) : QLineF());
}

QVariant GraphicsPotentialNode::itemChange(GraphicsItemChange change, const QVariant &value)
{
    const QVariant result = GraphicsNodeBaseItem::itemChange(change, value);
    // The test on m_link covers a position change that arrives before the constructor has created
    // the line.
    if (change == ItemPositionHasChanged && m_link)
        relink();
    return result;
}
