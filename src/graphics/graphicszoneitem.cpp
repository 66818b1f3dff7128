/*
 * Keeps a polygon as child handles placed relative to the item, and derives the path, the shape
 * and the zone's points from them. The item starts from an existing zone or from a first corner;
 * in the second case m_zone stays null until createObject() makes one. Moving, inserting or
 * removing a corner ends in adjast(), and dragging the whole item in itemChange(). Both go through
 * storePoints(), which sets m_reshaped, and a mouse release then has reportReshape() clear it and
 * pass the zone to the model.
 */
#include "graphics/graphicszoneitem.h"

#include "app/vornsetting.h"
#include "common/utils.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsscenemap.h"
#include "graphics/graphicszoneedgeitem.h"
#include "graphics/graphicszonevertexitem.h"

#include <QCursor>
#include <QFont>
#include <QGraphicsTextItem>
#include <QPainter>

namespace {

// Scene units around the outline.
constexpr double kMargin = 5;
// Opacity of the fill, in percent, when the preference is not set: above 100, so opaque.
constexpr double kDefaultZoneOpacity = 128;

QPen zonePen(const QColor &colour, Qt::PenStyle style)
{
    QPen pen(QBrush(colour), 2, style, Qt::SquareCap, Qt::RoundJoin);
    pen.setCosmetic(true);
    return pen;
}

} // namespace

GraphicsZoneItem::GraphicsZoneItem(GraphicsSceneMap *map, Zone *zone)
    : m_zone(zone)
    , m_map(map)
{
    setFlag(QGraphicsItem::ItemIsFocusable, true);
    setFocus();
    setAcceptHoverEvents(true);
    setZValue(ZValue::Zone);
    if (m_zone && m_map) {
        for (const QPointF &point : m_zone->getPoints())
            appendVertex(m_map->mapFromModel(point));
    }

    m_label = new QGraphicsTextItem(this);
    m_label->setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
    QFont font;
    font.setWeight(QFont::Bold);
    font.setPixelSize(12);
    m_label->setFont(font);
    updateText();
    // A zone starts locked: the edge lines and ItemSendsGeometryChanges come with
    // setSelectable(true), so placing the item above wrote nothing back to the zone.
    setSelectable(false);
}

GraphicsZoneItem::GraphicsZoneItem(GraphicsSceneMap *map, const QPointF &first)
    : m_map(map)
{
    setFlag(QGraphicsItem::ItemIsFocusable, true);
    // Selected, so that the handles show and can be hit while the zone is drawn.
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    setZValue(ZValue::Zone);
    setSelected(true);
    appendVertex(first);
}

void GraphicsZoneItem::appendVertex(const QPointF &scenePos)
{
    auto *handle = new GraphicsZoneVertexItem(this, m_vertices.size());
    // The first corner becomes the item's origin and later handles are offsets from it: corners at
    // (100, 50) and (130, 90) give handles at (0, 0) and (30, 40).
    if (m_vertices.isEmpty())
        setPos(scenePos);
    m_vertices.append(handle);
    handle->setPos(scenePos - pos());
    // Only now: placing the handle is no move of the user's.
    handle->setFlag(QGraphicsItem::ItemSendsGeometryChanges, true);
}

void GraphicsZoneItem::setVertexPos(const QPointF &scenePos)
{
    if (m_vertices.isEmpty())
        return;
    prepareGeometryChange();
    if (m_vertices.size() == 1)
        setPos(scenePos);
    QGraphicsItem *last = m_vertices.last();
    last->setPos(scenePos - pos());
    last->setSelected(true);
    last->update();
}

bool GraphicsZoneItem::isFirstVertex(const QPointF &scenePos) const
{
    if (m_vertices.isEmpty())
        return false;
    const auto *first = static_cast<const GraphicsZoneVertexItem *>(m_vertices.first());
    // The handle's circle taken in scene units, so the catch does not change with the zoom.
    QPainterPath circle;
    circle.addEllipse(first->rect());
    // The subtraction brings the point into the handle's own coordinates, centred on the corner.
    // With a radius of 10, a point 8 to the right is inside, and one 8 right and 8 down, about
    // 11.3 away, is not.
    return circle.contains(scenePos - pos() - first->pos());
}

Zone *GraphicsZoneItem::createObject()
{
    if (!m_vertices.isEmpty()) {
        prepareGeometryChange();
        delete m_vertices.takeLast();
    }
    m_zone = new Zone();
    if (m_zone->getUID().isEmpty())
        m_zone->setUID(createNewUID());
    m_zone->setPoints(getPoints());
    if (m_map && m_map->isArea && !m_map->areaUIDs.isEmpty())
        m_zone->setAreaUID(*m_map->areaUIDs.constBegin());
    return m_zone;
}

void GraphicsZoneItem::setSelectable(bool on)
{
    if (on) {
        setCursor(Qt::SizeAllCursor);
        setFlag(QGraphicsItem::ItemIsMovable, true);
        setFlag(QGraphicsItem::ItemIsSelectable, true);
        setFlag(QGraphicsItem::ItemSendsGeometryChanges, true);
        initEdges();
    } else {
        clearEdges();
        unsetCursor();
        setFlag(QGraphicsItem::ItemIsMovable, false);
        setFlag(QGraphicsItem::ItemIsSelectable, false);
    }
    update();
}

void GraphicsZoneItem::initEdges()
{
    if (!m_zone) {
        clearEdges();
        return;
    }
    while (m_edges.size() > m_vertices.size())
        delete m_edges.takeLast();
    while (m_edges.size() < m_vertices.size())
        m_edges.append(new GraphicsZoneEdgeItem(this));
    if (m_vertices.size() < 2)
        return;
    for (int i = 0; i < m_edges.size(); ++i) {
        m_edges[i]->setIndex(i);
        // The modulo joins the last corner to the first: with four corners, edge 3 runs from
        // corner 3 to corner 0.
        m_edges[i]->setLine(QLineF(m_vertices[i]->pos(), m_vertices[(i + 1) % m_vertices.size()]->pos()));
    }
}

void GraphicsZoneItem::clearEdges()
{
    qDeleteAll(m_edges);
    m_edges.clear();
}

void GraphicsZoneItem::storePoints()
{
    if (!m_zone)
        return;
    m_zone->setPoints(getPoints());
    m_zone->setUpdateFlag(true);
    m_reshaped = true;
}

// Also runs on each position change of a handle, so it must not move handles itself: that would
// call it again.
void GraphicsZoneItem::adjast()
{
    prepareGeometryChange();
    if (m_zone) {
        storePoints();
        for (int i = 0; i < m_vertices.size(); ++i)
            static_cast<GraphicsZoneVertexItem *>(m_vertices[i])->setIndex(i);
        initEdges();
    }
    updateText();
}

// Handle offsets plus pos() give scene positions again, which assumes that the item lies directly
// in the scene, unscaled and unrotated. Without a map the list is empty.
QList<QPointF> GraphicsZoneItem::getPoints() const
{
    QList<QPointF> points;
    if (!m_map)
        return points;
    for (const QGraphicsItem *handle : m_vertices)
        points.append(m_map->mapToModel(handle->pos() + pos()));
    return points;
}

QPainterPath GraphicsZoneItem::getPath() const
{
    QPainterPath path;
    if (m_vertices.isEmpty())
        return path;
    path.moveTo(m_vertices.first()->pos());
    for (int i = 1; i < m_vertices.size(); ++i)
        path.lineTo(m_vertices[i]->pos());
    if (m_zone)
        path.closeSubpath();
    return path;
}

QPainterPath GraphicsZoneItem::shape() const
{
    QPainterPath path;
    if (m_vertices.isEmpty())
        return path;
    QPolygonF polygon;
    for (const QGraphicsItem *handle : m_vertices)
        polygon.append(handle->pos());
    path.addPolygon(polygon);
    return path;
}

QRectF GraphicsZoneItem::boundingRect() const
{
    if (m_vertices.isEmpty())
        return QRectF();
    // The margin leaves room for the outline pen: corners spanning (0, 0) to (100, 60) give a
    // rectangle at (-5, -5) of 110 by 70.
    return getPath().boundingRect().adjusted(-kMargin, -kMargin, kMargin, kMargin).normalized();
}

void GraphicsZoneItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (m_vertices.isEmpty())
        return;
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter->setPen(getPen());
    const QPainterPath path = getPath();
    painter->drawPath(path);
    const double percent = VornSetting::getInstance()->value(QStringLiteral("opacity_zones"), kDefaultZoneOpacity).toDouble();
    // Set after the outline is drawn, so the preference affects the fill alone. A value of 40
    // gives 0.4, and QPainter limits anything above 1 to 1.
    painter->setOpacity(percent / 100.0);
    painter->fillPath(path, m_zone ? QBrush(getColor(), Qt::SolidPattern) : QBrush());
}

QColor GraphicsZoneItem::getColor() const
{
    if (!m_zone)
        return QColor(Qt::black);
    // An empty or non-numeric value turns into 0 in toInt() and so shows as level 0, not as the
    // black default.
    switch (m_zone->value(QStringLiteral("zone_alarm_level")).toInt()) {
    case 0:
        return QColor(QStringLiteral("#FF888888"));
    case 1:
        return QColor(QStringLiteral("#FF3566CD"));
    case 2:
        return QColor(QStringLiteral("#FFFDE101"));
    case 3:
        return QColor(QStringLiteral("#FFFE6601"));
    case 4:
        return QColor(QStringLiteral("#FFCB0032"));
    default:
        return QColor(Qt::black);
    }
}

QPen GraphicsZoneItem::getPen() const
{
    if (!m_zone)
        return zonePen(Qt::black, Qt::DashLine);
    QColor colour = getColor();
    colour.setAlpha(102);
    return zonePen(colour, Qt::SolidLine);
}

QBrush GraphicsZoneItem::getBrush() const
{
    return m_zone ? QBrush(getColor(), Qt::SolidPattern) : QBrush();
}

void GraphicsZoneItem::updateText()
{
    // Only the constructor that takes a zone makes a label; an item started from a first corner
    // has none.
    if (!m_label)
        return;
    m_label->setPlainText(m_zone ? m_zone->getName() : QString());
    m_label->setPos(shape().boundingRect().normalized().bottomLeft());
    m_label->setDefaultTextColor(getColor().darker(200));
}

QVariant GraphicsZoneItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // The handles keep their offsets while the zone is dragged and report no move of their own, so
    // the points have to be rewritten here.
    if (change == ItemPositionHasChanged) {
        storePoints();
        if (m_label) {
            const QRectF bounds = boundingRect();
            m_label->setPos(bounds.x(), bounds.y() + bounds.height());
        }
    }
    return QGraphicsItem::itemChange(change, value);
}

void GraphicsZoneItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsItem::mouseReleaseEvent(event);
    reportReshape();
}

void GraphicsZoneItem::reportReshape()
{
    if (!m_zone || !m_reshaped)
        return;
    m_reshaped = false;
    Document *document = nullptr;
    // The cast gives null without a scene or with another kind of scene, and then the current
    // document is used.
    if (auto *owner = dynamic_cast<GraphicsScene *>(scene()))
        document = owner->getDocument();
    if (!document)
        document = DocumentsManager::Instance()->getCurrentDocument();
    if (document)
        document->getZoneModel()->updateZone(m_zone);
}

void GraphicsZoneItem::insertVertex(int edge)
{
    if (m_edges.isEmpty())
        return;
    const int used = edge >= 0 && edge < m_edges.size() ? edge : m_edges.size() - 1;
    // Edge i starts at corner i, so the new corner takes index i + 1: with four corners, edge 1
    // gives corner 2 and the old corner 2 becomes 3, while edge 3 gives corner 4, between 3 and 0.
    auto *handle = new GraphicsZoneVertexItem(this, used + 1);
    handle->setPos(m_edges[used]->line().center());
    m_vertices.insert(used + 1, handle);
    adjast();
    for (QGraphicsItem *other : qAsConst(m_vertices))
        other->setSelected(other == handle);
    // Set last, because setPos() above would otherwise run adjast() before the handle is in the
    // list.
    handle->setFlag(QGraphicsItem::ItemSendsGeometryChanges, true);
}

void GraphicsZoneItem::removeVertex(QGraphicsItem *handle)
{
    // Handles show only while the zone or one of them is selected, so selecting the zone keeps the
    // others visible when the selected handle goes.
    setSelected(true);
    if (!m_vertices.removeOne(handle))
        return;
    prepareGeometryChange();
    delete handle;
    adjast();
}

void GraphicsZoneItem::removeVertex(const QPointF &scenePos)
{
    setSelected(true);
    // The scan goes from the highest index down and stops at the first hit, so where circles
    // overlap only the corner with the higher index goes.
    for (int i = m_vertices.size() - 1; i >= 0; --i) {
        const auto *handle = static_cast<const GraphicsZoneVertexItem *>(m_vertices[i]);
        QPainterPath circle;
        circle.addEllipse(handle->rect());
        if (circle.contains(handle->mapFromScene(scenePos))) {
            prepareGeometryChange();
            delete m_vertices.takeAt(i);
            break;
        }
    }
    adjast();
}

bool GraphicsZoneItem::hasSelectedChild() const
{
    for (const QGraphicsItem *handle : m_vertices) {
        if (handle->isSelected())
            return true;
    }
    return false;
}
