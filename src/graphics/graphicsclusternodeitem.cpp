/*
 * Shows one anchor as a marker whose fill follows its type and error level, and lets the user move
 * it by holding the mouse down. A press on an unlocked marker starts a timer; its timeout makes
 * the marker transparent and movable, and the release reverses this. Moves, whether from the
 * marker's own drag or from its cluster's outline, go to WinLocModule through LocationChanged in
 * plan millimetres, with a flag telling steps under way from the final position. Labels, Z value
 * and colour are derived from m_data, the settings and the selection.
 */
#include "graphics/graphicsclusternodeitem.h"

#include "app/vornsetting.h"
#include "document/plangeometry.h"
#include "graphics/graphicsscene.h"
#include "winloc/clusteritem.h"
#include "winloc/winlocmodule.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

const QString kLockImagePath = QStringLiteral(":/images/icon_lock.png");

// A scene coordinate in plan millimetres: halves away from zero, kept to the plan's range.
int toWholeMillimetres(double value)
{
    // NaN has no integer value, so it is caught before the conversion. Bounding also comes before
    // the cast, so an infinite value ends at the limit instead of overflowing.
    if (std::isnan(value))
        return 0;
    const double limit = double(PlanGeometry::MaxCoordinateMm);
    return int(qBound(-limit, std::round(value), limit));
}

} // namespace

// Both lines cross at the item's origin, the point that pos() gives and getPlanPosition() reports.
const QLine GraphicsClusterNodeItem::m_crossOnTransparent[2] = {QLine(-6, 0, 6, 0), QLine(0, -6, 0, 6)};

GraphicsClusterNodeItem::GraphicsClusterNodeItem(GraphicsSceneMap *map, ClusterItem *item)
    : GraphicsNodeItem(map, item)
{
    // The connection is made just here, so the module must exist before the marker does for its
    // moves to arrive.
    if (WinLocModule *winloc = WinLocModule::GetInstance())
        connect(this, &GraphicsClusterNodeItem::LocationChanged, winloc, &WinLocModule::onClusterNodeLocationChanged);
    m_pressTimer.setInterval(PressHoldMs);
    connect(&m_pressTimer, &QTimer::timeout, this, [this] { onSetSelectedNodesTransparent(); });
    connect(this, &GraphicsClusterNodeItem::StopTransparentTimer, &m_pressTimer, &QTimer::stop);
    setZValue(restingZ());
}

const ClusterItem *GraphicsClusterNodeItem::anchorItem() const
{
    // The cast relies on m_data being the ClusterItem given to the constructor. Null passes
    // through, so callers test m_data first.
    return static_cast<const ClusterItem *>(m_data);
}

double GraphicsClusterNodeItem::restingZ() const
{
    if (!m_data)
        return 0;
    return anchorItem()->getItemType() == ClusterItem::ClusterAnchor ? ZValue::ClusterNodeInCluster
                                                                     : ZValue::ClusterNode;
}

QString GraphicsClusterNodeItem::getUID() const
{
    return m_data ? m_data->getString(QStringLiteral("item_uid")) : QString();
}

QString GraphicsClusterNodeItem::getName() const
{
    return m_data ? m_data->getString(QStringLiteral("item_name")) : QString();
}

QString GraphicsClusterNodeItem::getMac() const
{
    return m_data ? m_data->getString(QStringLiteral("mac")) : QString();
}

double GraphicsClusterNodeItem::getRadius() const
{
    return getRadiusType() == RadiusNormal ? 10.0 : 14.0;
}

QList<double> GraphicsClusterNodeItem::getRealPos() const
{
    const WinLocModule *winloc = WinLocModule::GetInstance();
    const ClusterItem *item = winloc ? winloc->findItemByUID(getUID()) : nullptr;
    if (!item)
        return {};
    // Widening to 64 bits before subtracting avoids integer overflow. A coordinate of 12500 mm
    // with an offset of 2000 mm gives 10.5 m.
    const auto metres = [](int mm, int offsetMm) { return double(qint64(mm) - offsetMm) / 1000; };
    return {metres(item->getInt(QStringLiteral("x2")), winloc->getCurrentAreaOffsetX()),
            metres(item->getInt(QStringLiteral("y2")), winloc->getCurrentAreaOffsetY()),
            metres(item->getInt(QStringLiteral("z")), winloc->getCurrentAreaOffsetZ())};
}

QString GraphicsClusterNodeItem::getToolTip() const
{
    QString text = QStringLiteral("<table>") + GraphicsNodeItem::getToolTip();
    const WinLocModule *winloc = WinLocModule::GetInstance();
    if (const ClusterItem *item = winloc ? winloc->findItemByUID(getUID()) : nullptr)
        text += tooltipRow(tr("Type"), item->getType().toHtmlEscaped());
    return text + QStringLiteral("</table>");
}

QString GraphicsClusterNodeItem::getLabelText() const
{
    const VornSetting *setting = VornSetting::getInstance();
    QString text;
    if (setting->getBool(QStringLiteral("show_winloc_name"), true))
        text = getName();
    const QString mac = getMac();
    if (setting->getBool(QStringLiteral("show_winloc_mac"), true) && !mac.isEmpty()) {
        // The line break is added only after a name, so an address on its own does not start with
        // an empty line.
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += mac;
    }
    return text;
}

void GraphicsClusterNodeItem::updateLabel(const QString &text)
{
    // A movable marker is one being dragged, and its label stays as it is until the flag is
    // cleared. setTransparent() orders its steps around this check.
    if (flags() & QGraphicsItem::ItemIsMovable)
        return;
    GraphicsNodeItem::updateLabel(text);
}

QColor GraphicsClusterNodeItem::getBrushColor() const
{
    // Stays invalid without data, for other item types and for levels outside 0 to 3; paint() then
    // uses a black outline.
    QColor color;
    const bool selected = isSelected();
    switch (m_data ? anchorItem()->getItemType() : 0) {
    case ClusterItem::UnusedAnchor:
        color = selected ? QColor(255, 255, 0) : QColor(255, 255, 128);
        break;
    case ClusterItem::ClusterAnchor:
        switch (anchorItem()->getWrongMemberLevel()) {
        case 0:
        case 1:
            color = selected ? QColor(0, 255, 185) : QColor(45, 173, 138);
            break;
        case 2:
            color = selected ? QColor(255, 188, 188) : QColor(255, 128, 128);
            break;
        case 3:
            color = selected ? QColor(255, 100, 100) : QColor(255, 64, 64);
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
    if (m_transparent && color.isValid())
        color.setAlpha(0);
    return color;
}

QImage GraphicsClusterNodeItem::getLockImage()
{
    static const QImage image(kLockImagePath);
    return image;
}

void GraphicsClusterNodeItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QColor fill = getBrushColor();
    painter->setBrush(QBrush(fill, Qt::SolidPattern));
    // The outline and the cross stay visible while the fill is transparent.
    QColor outline = fill.isValid() ? fill.darker(150) : QColor(Qt::black);
    // darker() keeps the alpha of the fill, which is 0 during a drag, so the outline is made
    // opaque again. A fill of (255, 255, 0) gives an outline of (170, 170, 0).
    outline.setAlpha(255);
    painter->setPen(QPen(outline, 1));
    if (m_transparent) {
        painter->drawLine(m_crossOnTransparent[0]);
        painter->drawLine(m_crossOnTransparent[1]);
    }
    paintShape(painter);

    const QRectF bounds = boundingRect();
    if (m_locked) {
        painter->save();
        painter->setPen(QPen(QColor(255, 255, 255, 120), 1));
        painter->setBrush(QColor(255, 255, 255, 64));
        painter->drawEllipse(bounds);
        painter->restore();

        painter->save();
        // A checked marker gets a larger inset so that the icon stays inside the ring drawn below:
        // with bounds 28 wide, the icon shrinks from 24 to 14.
        const double d = m_checked ? 7 : 2;
        const QRectF target(bounds.left() + d, bounds.top() + d - 2, bounds.width() - 2 * d, bounds.height() - 2 * d);
        const QImage lock = getLockImage();
        painter->drawImage(target, lock, lock.rect());
        painter->restore();
    }
    if (m_checked) {
        painter->save();
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(QColor(33, 45, 37), 5));
        // The pen is 5 wide and centred on the radius, so taking off 2.5 puts the ring's outer
        // edge on the bounds. For a width of 28 the radius is 11.5 and the ring covers 9 to 14.
        const double r = bounds.width() / 2 - 2.5;
        painter->drawEllipse(bounds.center(), r, r);
        painter->restore();
    }
}

void GraphicsClusterNodeItem::setLocked(bool locked)
{
    if (locked == m_locked)
        return;
    m_locked = locked;
    update();
}

void GraphicsClusterNodeItem::setChecked(bool checked)
{
    if (checked == m_checked)
        return;
    m_checked = checked;
    update();
}

void GraphicsClusterNodeItem::setTransparent(bool transparent)
{
    if (transparent) {
        // Only the first timeout of a held press changes anything.
        if (m_transparent)
            return;
        m_transparent = true;
        // The label is cleared before the marker becomes movable, since updateLabel() ignores
        // calls after that.
        updateLabel(QString());
        setFlag(QGraphicsItem::ItemIsMovable, true);
        update();
        return;
    }
    // This branch runs on each release, even after a short click, so a final location is reported
    // then too. The movable flag must go before the label is restored, or updateLabel() would drop
    // the text.
    m_transparent = false;
    setFlag(QGraphicsItem::ItemIsMovable, false);
    updateLabel(getLabelText());
    update();
    emitLocationChanged(false);
}

void GraphicsClusterNodeItem::onSetSelectedNodesTransparent(bool transparent)
{
    setTransparent(transparent);
}

void GraphicsClusterNodeItem::onClusterPositionChanged(QPointF delta)
{
    // The delta is old minus new, so it is subtracted: a marker at (100, 40) given (-5, 2) moves
    // to (105, 38).
    setPos(pos() - delta);
    // A dragged marker has reported the step already.
    if (!m_transparent)
        emitLocationChanged(true);
}

QPoint GraphicsClusterNodeItem::getPlanPosition() const
{
    const auto *owner = qobject_cast<const GraphicsScene *>(scene());
    // The null point returned here looks the same as a real position at the origin, so
    // emitLocationChanged() checks the scene itself before reporting.
    if (!owner)
        return QPoint();
    const QPointF model = owner->mapToModel(pos());
    return QPoint(toWholeMillimetres(model.x()), toWholeMillimetres(model.y()));
}

void GraphicsClusterNodeItem::emitLocationChanged(bool moving)
{
    if (qobject_cast<const GraphicsScene *>(scene()))
        emit LocationChanged(getUID(), getPlanPosition(), moving);
}

QVariant GraphicsClusterNodeItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // The position is already updated at this point, so getPlanPosition() reads the new one.
    if (change == ItemPositionHasChanged) {
        emit PositionChanged(value.toPointF());
        if (m_transparent)
            emitLocationChanged(true);
        // The base would report the move in its own terms; these markers report above.
        return QGraphicsObject::itemChange(change, value);
    }
    if (change == ItemSelectedHasChanged)
        setZValue(value.toBool() ? ZValue::ClusterNodeRaised : restingZ());
    // The anchor and trackable stacking of GraphicsNodeItem does not apply here.
    return GraphicsNodeBaseItem::itemChange(change, value);
}

void GraphicsClusterNodeItem::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    GraphicsNodeItem::hoverEnterEvent(event);
    // Set after the base handler so that this value stands; a selected marker keeps its raised
    // value.
    if (!isSelected())
        setZValue(ZValue::ClusterNodeHovered);
}

void GraphicsClusterNodeItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    GraphicsNodeItem::hoverLeaveEvent(event);
    if (!isSelected())
        setZValue(restingZ());
}

void GraphicsClusterNodeItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // A locked marker never starts the hold, so pressing it cannot make it movable.
    if (!m_locked)
        m_pressTimer.start();
    GraphicsNodeItem::mousePressEvent(event);
}

void GraphicsClusterNodeItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    // The timer stops first, as a later timeout would make the released marker transparent and
    // movable again.
    emit StopTransparentTimer();
    setTransparent(false);
    GraphicsNodeItem::mouseReleaseEvent(event);
}
