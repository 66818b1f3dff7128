/*
 * Keeps one measured range on screen as a line whose ends are copied from two markers, styled from
 * the item's own copy of the range's properties. Each marker's PositionChanged signal rewrites one
 * end. Hover, selection and new properties all meet in update(bool), which alone picks pen and
 * stacking value. Bounds, hit shape and painting share one test for both ends, so the line leaves
 * all three together when a marker goes.
 */
#include "graphics/graphicsclusterrangeitem.h"

#include "graphics/graphicsclusternodeitem.h"
#include "graphics/graphicsnodebaseitem.h"
#include "graphics/graphicsscene.h"

#include <QCursor>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPen>

namespace {

QString metres(int millimetres)
{
    // Six significant digits, no trailing zeros: 2500 gives "2.5", 1234567 gives "1234.57".
    return QString::number(millimetres / 1000.0, 'g', 6);
}

} // namespace

GraphicsClusterRangeItem::GraphicsClusterRangeItem(const IProperties *range, GraphicsClusterNodeItem *node1,
                                                   GraphicsClusterNodeItem *node2)
    : m_node1(node1)
    , m_node2(node2)
{
    // PositionChanged reports only later moves, so the starting line has to be read from the
    // markers here.
    if (hasBothEnds())
        setLine(QLineF(node1->pos(), node2->pos()));
    update(range);
    if (node1) {
        connect(node1, &GraphicsClusterNodeItem::PositionChanged, this, &GraphicsClusterRangeItem::onNode1PosChanged);
        // QPointer is already null when destroyed is emitted, so hasBothEnds() is false by now;
        // setLine drops the stale end points and announces the change to the scene.
        connect(node1, &QObject::destroyed, this, [this] { setLine(QLineF()); });
    }
    if (node2) {
        connect(node2, &GraphicsClusterNodeItem::PositionChanged, this, &GraphicsClusterRangeItem::onNode2PosChanged);
        connect(node2, &QObject::destroyed, this, [this] { setLine(QLineF()); });
    }
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    setAcceptHoverEvents(true);
    setCursor(Qt::PointingHandCursor);
    update(false);
}

QString GraphicsClusterRangeItem::getNode1Mac() const
{
    return m_range.getMacA();
}

QString GraphicsClusterRangeItem::getNode2Mac() const
{
    return m_range.getMacB();
}

QString GraphicsClusterRangeItem::getNode1Name() const
{
    return m_range.getString(QStringLiteral("name_a"));
}

QString GraphicsClusterRangeItem::getNode2Name() const
{
    return m_range.getString(QStringLiteral("name_b"));
}

void GraphicsClusterRangeItem::update(const IProperties *range)
{
    // Null keeps the properties already held; tool tip and pen are renewed all the same.
    if (range)
        m_range.set(range);
    setToolTip(getToolTip());
    // New properties may arrive while the pointer rests on the line, which must then stay
    // highlighted.
    update(isUnderMouse());
}

void GraphicsClusterRangeItem::update(bool highlighted)
{
    // Without the selection test, hoverLeaveEvent would take the highlight off a selected line.
    highlighted = highlighted || isSelected();
    QColor color;
    qreal z = ZValue::ClusterRangeRaised;
    // Dismissed is tested first, so a range that is both dismissed and wrong shows grey.
    if (m_range.isDismissed()) {
        color = highlighted ? QColor(127, 127, 127) : QColor(195, 195, 195);
        if (!highlighted)
            z = ZValue::ClusterRange;
    } else if (m_range.isWrongRange()) {
        color = highlighted ? QColor(255, 0, 0) : QColor(255, 100, 100);
        if (!highlighted)
            z = ZValue::ClusterRangeWrong;
    } else {
        color = highlighted ? QColor(63, 72, 204) : QColor(18, 73, 124);
        if (!highlighted)
            z = ZValue::ClusterRange;
    }
    // The width also feeds sceneReach(), so a highlight doubles margin and hit width: at scale 2
    // they go from 1.5 to 3 scene units.
    QPen pen(QBrush(color), highlighted ? 6 : 3, Qt::SolidLine);
    pen.setCosmetic(true);
    if (pen != this->pen())
        setPen(pen);
    setZValue(z);
}

QString GraphicsClusterRangeItem::getToolTip() const
{
    const auto end = [](const QString &name, const QString &mac) {
        // Both values go in through one arg() call, so a "%2" inside a name stays plain text.
        // Escaping keeps a "<" from being read as markup.
        return QStringLiteral("%1 (%2)").arg(name.toHtmlEscaped(), mac.toHtmlEscaped());
    };
    // A range of 5230 with a std of 40 reads "5.23 (±0.04)".
    const QString range = QStringLiteral("%1 (\u00b1%2)")
                              .arg(metres(m_range.getInt(QStringLiteral("range"))),
                                   metres(m_range.getInt(QStringLiteral("std"))));
    return QStringLiteral("<table>")
           + GraphicsNodeBaseItem::tooltipRow(tr("Node 1"), end(getNode1Name(), getNode1Mac()))
           + GraphicsNodeBaseItem::tooltipRow(tr("Node 2"), end(getNode2Name(), getNode2Mac()))
           + GraphicsNodeBaseItem::tooltipRow(tr("Range (m)"), range)
           + GraphicsNodeBaseItem::tooltipRow(tr("Bias (m)"), metres(m_range.getInt(QStringLiteral("bias"))))
           + QStringLiteral("</table>");
}

void GraphicsClusterRangeItem::onNode1PosChanged(QPointF position)
{
    // The signal carries scene coordinates while line() is in item coordinates. An unchanged end
    // is skipped to spare a geometry update.
    const QPointF p = mapFromScene(position);
    if (!(p == line().p1()))
        setLine(QLineF(p, line().p2()));
}

void GraphicsClusterRangeItem::onNode2PosChanged(QPointF position)
{
    const QPointF p = mapFromScene(position);
    if (!(p == line().p2()))
        setLine(QLineF(line().p1(), p));
}

double GraphicsClusterRangeItem::sceneReach() const
{
    const auto *owner = qobject_cast<const GraphicsScene *>(scene());
    const double s = owner && owner->scale() > 0 ? owner->scale() : 1.0;
    return pen().widthF() / s;
}

QRectF GraphicsClusterRangeItem::boundingRect() const
{
    if (!hasBothEnds())
        return QRectF();
    const double reach = sceneReach();
    // The second end may lie left of or above the first, hence normalized(). The margin also gives
    // a level line some height: (100, 50) to (0, 50) with reach 3 becomes x -3, y 47, 106 wide, 6
    // high.
    return QRectF(line().p1(), line().p2()).normalized().adjusted(-reach, -reach, reach, reach);
}

QPainterPath GraphicsClusterRangeItem::shape() const
{
    QPainterPath path;
    if (!hasBothEnds())
        return path;
    path.moveTo(line().p1());
    path.lineTo(line().p2());
    QPainterPathStroker stroker;
    stroker.setWidth(sceneReach());
    return stroker.createStroke(path);
}

void GraphicsClusterRangeItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // Drawn by hand: the plain line item would add a selection frame.
    if (!hasBothEnds())
        return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(pen());
    painter->drawLine(line());
}

void GraphicsClusterRangeItem::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    update(true);
    QGraphicsLineItem::hoverEnterEvent(event);
}

void GraphicsClusterRangeItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    update(false);
    QGraphicsLineItem::hoverLeaveEvent(event);
}

QVariant GraphicsClusterRangeItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // The "HasChanged" notice is needed because update(bool) reads isSelected(), which still holds
    // the old state during ItemSelectedChange.
    if (change == ItemSelectedHasChanged)
        update(value.toBool());
    return QGraphicsLineItem::itemChange(change, value);
}
