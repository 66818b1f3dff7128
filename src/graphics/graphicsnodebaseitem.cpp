/*
 * Keeps a plan marker's radius, scale, stacking height, label and tool tip in step with what Qt
 * reports about the item. Selection, visibility and scene changes arrive in itemChange and end in
 * updateGraphicsItem, which repaints, refreshes the label and either builds the tool tip or leaves
 * it stale for bringToolTipUpToDate. Hovering goes round itemChange for the radius and keeps the
 * old height to put back. Changes that can alter which labels fit are passed to
 * GraphicsScene::labelsChanged.
 */
#include "graphics/graphicsnodebaseitem.h"

#include "graphics/graphicsnodelabel.h"
#include "graphics/graphicsscene.h"
#include "graphics/itemtype.h"

#include <QCursor>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

namespace {

const QString kWarnImagePath = QStringLiteral(":/images/icon_warning.png");

GraphicsScene *graphicsScene(const QGraphicsItem *item)
{
    // Null both for an item outside any scene and for one in a plain QGraphicsScene, so callers
    // test the result.
    return qobject_cast<GraphicsScene *>(item->scene());
}

} // namespace

// Nothing here may lead to updateGraphicsItem: getToolTip would call getName, which is still pure
// while the base class is being constructed.
GraphicsNodeBaseItem::GraphicsNodeBaseItem()
{
    setCacheMode(QGraphicsItem::NoCache);
    // Without ItemSendsGeometryChanges Qt does not report moves and transform changes to
    // itemChange, and positionChanged would not be emitted.
    setFlags(QGraphicsItem::ItemIsSelectable | QGraphicsItem::ItemSendsGeometryChanges);
    setCursor(Qt::PointingHandCursor);
    setAcceptDrops(true);
    setAcceptHoverEvents(true);
}

// The label is a child item, so Qt deletes it along with the marker.
GraphicsNodeBaseItem::~GraphicsNodeBaseItem() = default;

QRectF GraphicsNodeBaseItem::boundingRect() const
{
    const double r = getRadius();
    return QRectF(-r, -r, 2 * r, 2 * r);
}

QPainterPath GraphicsNodeBaseItem::shape() const
{
    const double r = getRadius();
    QPainterPath path;
    path.addEllipse(QRectF(-r, -r, 2 * r, 2 * r));
    return path;
}

double GraphicsNodeBaseItem::getRadius() const
{
    return m_radiusType == RadiusNormal ? 10.0 : 12.0;
}

QString GraphicsNodeBaseItem::getToolTip() const
{
    QString text = tooltipRow(tr("Name"), getName().toHtmlEscaped());
    const QString mac = getMac();
    text += tooltipRow(tr("MAC"), mac.isEmpty() ? tr("Not associated") : mac.toHtmlEscaped());
    const QList<double> pos = getRealPos();
    if (pos.size() >= 3) {
        // Fixed notation with three decimals: 1.5, 2 and 0.25 read "1.500, 2.000, 0.250".
        const QString position = QStringLiteral("%1, %2, %3")
                                     .arg(pos.at(0), 0, 'f', 3)
                                     .arg(pos.at(1), 0, 'f', 3)
                                     .arg(pos.at(2), 0, 'f', 3);
        text += tooltipRow(tr("Pos (x,y,z)"), position.toHtmlEscaped());
    }
    return text;
}

void GraphicsNodeBaseItem::updateGraphicsItem()
{
    // What the marker shows may change without input on the plan (the stream, a model's
    // notice): it is repainted, with its label.
    update();
    updateLabel(getLabelText());
    GraphicsScene *owner = graphicsScene(this);
    if (owner)
        owner->toolTipsChanged();
    if (m_deferToolTip || (owner && owner->isRefreshingMarkers())) {
        m_toolTipStale = true;
        return;
    }
    setToolTip(getToolTip());
    m_toolTipStale = false;
}

void GraphicsNodeBaseItem::bringToolTipUpToDate()
{
    if (!m_toolTipStale)
        return;
    setToolTip(getToolTip());
    m_toolTipStale = false;
}

QVariant GraphicsNodeBaseItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    switch (change) {
    case ItemPositionHasChanged:
        // The label takes its new change number before the scene is told that labels changed.
        if (m_label)
            m_label->markerMoved();
        GraphicsScene::labelsChanged(this);
        // The value is the position in the parent's coordinates, which are the scene's only for a
        // marker without a parent item.
        if (GraphicsScene *scene = graphicsScene(this))
            emit positionChanged(getUID(), scene->mapToModel(value.toPointF()));
        break;
    case ItemTransformHasChanged:
        GraphicsScene::labelsChanged(this);
        break;
    case ItemSelectedHasChanged:
        setRadiusType(value.toBool() ? RadiusHighlight : RadiusNormal);
        if (GraphicsScene *scene = graphicsScene(this))
            emit scene->RegroupNodes();
        // isSelected() already gives the new state here, so the label turns bold or plain in this
        // same pass.
        updateGraphicsItem();
        GraphicsScene::labelsChanged(this);
        break;
    // Qt sends this while scene() is still the old scene; once the change is done the item no
    // longer leads to it.
    case ItemSceneChange:
        // The scene it leaves chooses its labels anew without this one.
        GraphicsScene::labelsChanged(this);
        break;
    case ItemSceneHasChanged:
        // A marker just removed has no scene and keeps its last scale. Setting a different scale
        // re-enters itemChange with ItemTransformHasChanged.
        if (const GraphicsScene *scene = graphicsScene(this))
            setMarkerScale(scene->markerScale());
        updateGraphicsItem();
        GraphicsScene::labelsChanged(this);
        break;
    case ItemVisibleHasChanged:
        updateGraphicsItem();
        GraphicsScene::labelsChanged(this);
        break;
    default:
        break;
    }
    return QGraphicsObject::itemChange(change, value);
}

void GraphicsNodeBaseItem::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    // An unselected marker rebuilds its tip on every entry, a selected one only if a change left
    // it stale. The mark has to come before the call that acts on it.
    if (!isSelected())
        m_toolTipStale = true;
    bringToolTipUpToDate();
    if (!isSelected()) {
        setRadiusType(RadiusHighlight);
        m_savedZ = zValue();
        setZValue(ZValue::NodeRaised);
    }
    QGraphicsObject::hoverEnterEvent(event);
}

void GraphicsNodeBaseItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    // A marker selected during the hover skips this and keeps its larger radius and raised height.
    if (!isSelected()) {
        setRadiusType(RadiusNormal);
        if (m_savedZ > 0)
            setZValue(m_savedZ);
    }
    QGraphicsObject::hoverLeaveEvent(event);
}

void GraphicsNodeBaseItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    paintShape(painter);
}

void GraphicsNodeBaseItem::paintShape(QPainter *painter)
{
    paintCircle(painter, getRadius());
}

void GraphicsNodeBaseItem::paintCircle(QPainter *painter, double r)
{
    painter->drawEllipse(QRectF(-r, -r, 2 * r, 2 * r));
}

void GraphicsNodeBaseItem::paintHexagon(QPainter *painter, double r)
{
    painter->drawPolygon(hexagon(r), Qt::OddEvenFill);
}

QPolygonF GraphicsNodeBaseItem::hexagon(double r)
{
    // The rounded constant keeps the corners exactly where markers have always had them.
    constexpr double kPi = 3.1416;
    QPolygonF corners;
    corners.reserve(6);
    for (int k = 0; k < 6; ++k) {
        // Steps of 60 degrees: with r = 10, k = 0 gives (10, 0) and k = 1 gives about (5, 8.66).
        const double angle = k * (2 * kPi / 6);
        corners << QPointF(r * std::cos(angle), r * std::sin(angle));
    }
    return corners;
}

QString GraphicsNodeBaseItem::getLabelText() const
{
    return QString();
}

void GraphicsNodeBaseItem::updateLabel(const QString &text)
{
    // Qt has already cleared the visible state when it reports a hide, so hiding a marker deletes
    // its label and showing it makes a new one.
    if (!text.isEmpty() && isVisible()) {
        if (!m_label)
            m_label = new GraphicsNodeLabel(this);
        m_label->setText(text, isSelected());
        return;
    }
    // The member is cleared first because the label's destructor calls
    // GraphicsScene::labelsChanged, and getLabel must not hand out a label being destroyed.
    GraphicsNodeLabel *label = m_label;
    m_label = nullptr;
    delete label;
}

// The whole matrix is compared, so a rotated or unevenly scaled marker does not count as having
// the factor.
bool GraphicsNodeBaseItem::hasMarkerScale(double factor) const
{
    // A marker that ignores the view's transformations keeps its size on the screen as it is.
    return (flags() & ItemIgnoresTransformations) || transform() == QTransform::fromScale(factor, factor);
}

// At a zoom of 4 the factor is 0.25: a radius of 10 covers 2.5 scene units and again 10 pixels on
// screen. Skipping an equal factor spares the transform notification.
void GraphicsNodeBaseItem::setMarkerScale(double factor)
{
    if (!hasMarkerScale(factor))
        setTransform(QTransform::fromScale(factor, factor));
}

void GraphicsNodeBaseItem::setRadiusType(eRadiusType type)
{
    if (type == m_radiusType)
        return;
    // Must come before the type changes: boundingRect follows the radius, growing from 20 to 24
    // units wide, and the scene has to note the old area first.
    prepareGeometryChange();
    m_radiusType = type;
    // A highlighted marker's label is kept first where labels crowd.
    GraphicsScene::labelsChanged(this);
}

QString GraphicsNodeBaseItem::tooltipRow(const QString &label, const QString &value)
{
    return QStringLiteral("<tr><td><b>") + label + QStringLiteral(":</b></td><td>") + value
           + QStringLiteral("</td></tr>");
}

QImage GraphicsNodeBaseItem::getWarnImage()
{
    static QImage image;
    if (image.isNull())
        image.load(kWarnImagePath);
    // QImage shares its pixels, so the copy is cheap until a caller modifies it.
    return image;
}
