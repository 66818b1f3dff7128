/*
 * Shows a diagram cable as a line from link point 2 through its vertices to link point 1, and lets
 * the user draw and reshape it. updateItem brings the ends from the model into scene coordinates,
 * then rebuilds label, path and handles. The item sits at link point 2, so path and handles are
 * relative to that end. While the cable is in process, the mouse methods move its loose end and
 * bind ends to anchors or devices; afterwards, dragged handles write vertices back to the model.
 * m_guard keeps the item's own changes to its handles from feeding back.
 */
#include "graphics/graphicsitdiagramcableitem.h"

#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/itdiagrammodel.h"
#include "document/nodesmodel.h"
#include "document/plangeometry.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsitdiagramedgeitem.h"
#include "graphics/graphicsitdiagramlabelitem.h"
#include "graphics/graphicsitdiagramobjectitem.h"
#include "graphics/graphicsitdiagramvertexitem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsscenemap.h"
#include "itdiagram/itdiagramvertexdialog.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPainterPathStroker>

namespace {
Document *currentDocument()
{
    return DocumentsManager::Instance()->getCurrentDocument();
}

// A device of the current diagram; a cable is no end of another cable.
ITDiagramItem *device(Document *document, const QString &uid)
{
    ITDiagramItem *item = document ? document->getITDiagramModel()->findItemByUID(uid) : nullptr;
    return item && item->isDevice() ? item : nullptr;
}

// An anchor's stored location is converted to millimetres before toScene, whereas getPosition
// passes a device's coordinates on as they are.
QPointF anchorScenePosition(const GraphicsSceneMap &map, const Anchor *anchor)
{
    return GraphicsITDiagramItem::toScene(map, PlanGeometry::toMillimetres(anchor->value(QStringLiteral("loc_x"))),
                                          PlanGeometry::toMillimetres(anchor->value(QStringLiteral("loc_y"))));
}
} // namespace

GraphicsITDiagramCableItem::GraphicsITDiagramCableItem(GraphicsSceneMap *map, bool editable)
    : GraphicsITDiagramItem(map)
{
    // Qt ignores setSelected on an item without ItemIsSelectable, so selecting cannot bring up
    // handles on a cable that is not editable.
    if (editable) {
        setFlag(ItemIsSelectable);
        setCursor(Qt::PointingHandCursor);
        setAcceptHoverEvents(true);
    }
    setZValue(ZValue::ITCable);
}

GraphicsITDiagramCableItem::~GraphicsITDiagramCableItem()
{
    // Done here, while the lists and the guard still exist, so that a callback from a handle being
    // deleted finds valid members.
    deleteChildren();
}

void GraphicsITDiagramCableItem::deleteChildren()
{
    // Deleting a selected handle can change the selection and lead back into updateEdges, which
    // would then work on lists holding deleted items; the guard makes it return at once.
    m_guard = true;
    qDeleteAll(m_vertices);
    m_vertices.clear();
    qDeleteAll(m_edges);
    m_edges.clear();
    m_guard = false;
}

QPointF GraphicsITDiagramCableItem::getPosition(ITDiagramItem *device) const
{
    if (!device || !m_map)
        return QPointF();
    const ITDiagram::ObjectPosition p = device->getObjectPosition();
    return toScene(*m_map, p.x, p.y);
}

bool GraphicsITDiagramCableItem::renewPosition(LinkPoint &point) const
{
    if (!point.object || !m_map)
        return false;
    QPointF at;
    // The type decides which class the object pointer is cast to, so type and object must be
    // changed together.
    if (point.type == ITDiagramItem::WinAnchor)
        at = anchorScenePosition(*m_map, static_cast<const Anchor *>(point.object));
    else
        at = getPosition(static_cast<ITDiagramItem *>(point.object));
    point.x = at.x();
    point.y = at.y();
    return true;
}

void GraphicsITDiagramCableItem::initLinkPoint(LinkPoint &point, const ITDiagram::LinkPoint &reference)
{
    Document *document = currentDocument();
    // The end is still bound to the same reference: only its object and position are brought up to
    // date. If the device is gone, the end becomes unbound but keeps its last coordinates.
    if (point.object && point.uid == reference.uid && point.type == reference.type) {
        // A device may have been replaced in the table under the same uid: look it up again
        // (a hash lookup) rather than trust the pointer. Anchors take their cables with them.
        if (point.type != ITDiagramItem::WinAnchor) {
            ITDiagramItem *found = device(document, point.uid);
            if (found != point.object) {
                point.object = found;
                if (!found) {
                    point.uid.clear();
                    return;
                }
            }
        }
        renewPosition(point);
        return;
    }

    // The reference is new or was not resolved before. x and y are left alone until an object is
    // found, so an unbound end stays where the mouse last put it.
    point.object = nullptr;
    point.uid = reference.uid;
    point.type = reference.type;
    if (point.uid.isEmpty())
        return;
    if (document) {
        if (point.type == ITDiagramItem::WinAnchor)
            point.object = document->getNodesModel()->findAnchorByUID(point.uid);
        else
            point.object = device(document, point.uid);
    }
    if (point.object)
        renewPosition(point);
    else
        point.uid.clear();
}

void GraphicsITDiagramCableItem::updateItem(ITDiagramItem *item)
{
    GraphicsITDiagramItem::updateItem(item);
    if (item) {
        initLinkPoint(m_link1, item->getLinkPoint1());
        initLinkPoint(m_link2, item->getLinkPoint2());
    }
    // The ends must be settled first: this position, the path and the handles are all computed
    // from m_link2.
    setPos(m_link2.pos());
    updateLabel();
    updatePath();
    updateEdges();
}

void GraphicsITDiagramCableItem::updateLabel()
{
    // The prompt exists only while the cable is being drawn and an end is still open. A new label
    // is visible only if m_flag is set, which mouseMove does once the cable has followed the
    // cursor.
    const bool drawing = isInProcess() && !(m_link1.object && m_link2.object);
    if (!drawing) {
        delete m_label;
        m_label = nullptr;
        return;
    }
    if (!m_label) {
        m_label = new GraphicsITDiagramLabelItem(this);
        m_label->setVisible(m_flag);
    }
    m_label->setText(m_link1.object ? tr("Select link point 2: anchor, switch or injector")
                                    : tr("Select link point 1: anchor, switch or injector"));
}

void GraphicsITDiagramCableItem::updatePath()
{
    // The bounding rectangle derives from m_path, so Qt must be told before the path is replaced.
    prepareGeometryChange();
    QPainterPath path;
    if (m_item && m_map) {
        // Subtracting the origin gives item coordinates: with link point 2 at (100, 50), a vertex
        // at scene (130, 50) becomes (30, 0). The vertices are stored from link point 1 towards
        // link point 2, hence the backward loop.
        const QPointF origin = m_link2.pos();
        path.moveTo(0, 0);
        const QList<ITDiagram::Position> vertices = m_item->getLinkVertices();
        for (int i = vertices.size() - 1; i >= 0; --i)
            path.lineTo(toScene(*m_map, vertices.at(i).x, vertices.at(i).y) - origin);
        path.lineTo(m_link1.pos() - origin);
    }
    m_path = path;
    // No real stroke width is negative, so this forces shape() to rebuild its cached outline from
    // the new path.
    m_shapeWidth = -1;
}

void GraphicsITDiagramCableItem::updateEdges()
{
    if (m_guard)
        return;
    // A selected handle or edge counts as well, otherwise clicking a handle could deselect the
    // cable and remove the very handle being used.
    const bool shown = m_item && !isInProcess() && (isSelected() || isChildSelected());
    if (!shown) {
        if (!m_vertices.isEmpty() || !m_edges.isEmpty())
            deleteChildren();
        return;
    }

    const QList<ITDiagram::Position> vertices = m_item->getLinkVertices();
    const int n = vertices.size();
    // n vertices split the cable into n + 1 edges. Only the difference in number is created or
    // deleted, so the other handles survive an update, including one that is being dragged and has
    // caused it.
    if (m_vertices.size() != n || m_edges.size() != n + 1) {
        m_guard = true;
        while (m_vertices.size() < n) {
            auto *handle = new GraphicsITDiagramVertexItem(this, m_map);
            connect(handle, &GraphicsITDiagramVertexItem::ItemChange, this, &GraphicsITDiagramCableItem::onChildChange);
            m_vertices.append(handle);
        }
        while (m_edges.size() < n + 1)
            m_edges.append(new GraphicsITDiagramEdgeItem(this));
        while (m_vertices.size() > n)
            delete m_vertices.takeLast();
        while (m_edges.size() > n + 1)
            delete m_edges.takeLast();
        m_guard = false;
    }

    const QPointF origin = m_link2.pos();
    QPointF previous(0, 0);
    // Moving a handle can signal ItemChange; the guard makes onChildChange ignore these moves
    // instead of writing them back to the model.
    m_guard = true;
    for (int i = n - 1; i >= 0; --i) {
        const QPointF at = toScene(*m_map, vertices.at(i).x, vertices.at(i).y) - origin;
        // Edge index k lies between vertices k - 1 and k. With two vertices, index 2 joins vertex
        // 1 to link point 2, index 1 joins the two vertices, and index 0, held by the last list
        // entry, joins link point 1 to vertex 0.
        m_edges.at(i)->setIndex(i + 1);
        m_edges.at(i)->setLine(QLineF(at, previous));
        m_vertices.at(i)->setIndex(i);
        m_vertices.at(i)->setPos(at);
        previous = at;
    }
    m_edges.last()->setIndex(0);
    m_edges.last()->setLine(QLineF(previous, m_link1.pos() - origin));
    m_guard = false;
}

void GraphicsITDiagramCableItem::updateSelection()
{
    updateEdges();
    const int state = (isSelected() || isChildSelected()) ? Selected : Plain;
    if (state != m_highlight) {
        prepareGeometryChange();
        m_highlight = state;
    }
}

bool GraphicsITDiagramCableItem::mouseMove(QGraphicsSceneMouseEvent *event)
{
    if (!isInProcess())
        return false;
    prepareGeometryChange();
    const QPointF at = event->scenePos();
    m_link2.x = at.x();
    m_link2.y = at.y();
    setPos(at);
    // Until link point 1 is bound, both ends travel with the cursor and the cable has no length.
    if (!m_link1.object) {
        m_link1.x = at.x();
        m_link1.y = at.y();
    }
    updatePath();
    m_flag = true;
    if (m_label && !m_label->isVisible())
        m_label->setVisible(true);
    return false;
}

bool GraphicsITDiagramCableItem::mouseRelease(QGraphicsSceneMouseEvent *)
{
    return false;
}

bool GraphicsITDiagramCableItem::mousePress(QGraphicsSceneMouseEvent *event)
{
    if (!isInProcess() || (m_link1.object && m_link2.object) || !m_map)
        return false;

    bool consumed = false;
    LinkPoint candidate;
    bool found = false;
    // The first anchor or device in the list wins. Hitting the object already bound as link point
    // 1 returns true without a change, so a cable cannot be drawn from an object to itself here.
    const QList<QGraphicsItem *> under = getItemsByPoint(event->scenePos());
    for (QGraphicsItem *item : under) {
        // The cable being drawn reaches the cursor itself.
        if (item == this || item->parentItem() == this)
            continue;
        if (item->type() == AnchorItemType) {
            Anchor *anchor = static_cast<GraphicsAnchorItem *>(item)->getAnchorData();
            if (!anchor)
                continue;
            if (anchor == m_link1.object)
                return true;
            candidate.object = anchor;
            candidate.uid = anchor->getUID();
            candidate.type = ITDiagramItem::WinAnchor;
            const QPointF at = anchorScenePosition(*m_map, anchor);
            candidate.x = at.x();
            candidate.y = at.y();
            found = true;
            break;
        }
        if (item->type() == ITDiagramObjectItemType) {
            ITDiagramItem *device = static_cast<GraphicsITDiagramObjectItem *>(item)->getData();
            if (!device)
                continue;
            if (device == m_link1.object)
                return true;
            candidate.object = device;
            candidate.uid = device->getUID();
            candidate.type = device->getType();
            const QPointF at = getPosition(device);
            candidate.x = at.x();
            candidate.y = at.y();
            found = true;
            break;
        }
        const int type = item->type();
        // With no anchor or device found, a press on another cable or its handles still returns
        // true.
        if (type == ITDiagramCableItemType || type == ITDiagramVertexItemType || type == ITDiagramEdgeItemType)
            consumed = true;
    }
    if (!found)
        return consumed;

    // Binding link point 1 turns shape() from empty into a real outline, so the announcement has
    // to come before the ends change.
    prepareGeometryChange();
    // With link point 1 already bound, the hit becomes link point 2 and ends the in-process state;
    // otherwise it becomes link point 1.
    if (m_link1.object) {
        m_link2 = candidate;
        m_item->setLinkPoint2({candidate.type, candidate.uid});
        m_item->setInProcessFlag(false);
    } else {
        m_link1 = candidate;
        m_link2 = candidate;
        m_item->setLinkPoint1({candidate.type, candidate.uid});
    }
    setPos(m_link2.pos());
    updatePath();
    updateLabel();
    emit DataChange(m_item);
    setSelected(true);
    return true;
}

void GraphicsITDiagramCableItem::onChildChange(QGraphicsItem::GraphicsItemChange change, QVariant value)
{
    Q_UNUSED(value);
    if (m_guard || change != ItemPositionHasChanged || !m_item || !m_map)
        return;
    auto *handle = qobject_cast<GraphicsITDiagramVertexItem *>(sender());
    // Only the selected handle's moves count as the user's dragging.
    if (!handle || !handle->isSelected())
        return;
    QList<ITDiagram::Position> vertices = m_item->getLinkVertices();
    const int index = handle->getIndex();
    if (index < 0 || index >= vertices.size())
        return;
    // The handle's position is relative to link point 2, so adding that end gives scene
    // coordinates. toModel returns whole numbers, and updateItem then puts the handle where the
    // stored vertex lies.
    const QPoint model = toModel(*m_map, handle->pos() + m_link2.pos());
    vertices[index].x = model.x();
    vertices[index].y = model.y();
    m_item->setLinkVertices(vertices);
    m_vertexMoved = true;
    // updateItem repositions this same handle; blocking its signals keeps that from re-entering
    // this slot.
    const bool blocked = handle->blockSignals(true);
    updateItem(m_item);
    handle->blockSignals(blocked);
}

void GraphicsITDiagramCableItem::onVertexReleased()
{
    // DataChange waits for the release, so a drag of many small moves is announced once, and a
    // click that moved nothing is not announced.
    if (!m_vertexMoved)
        return;
    m_vertexMoved = false;
    if (m_item)
        emit DataChange(m_item);
}

void GraphicsITDiagramCableItem::openVertexDialog(GraphicsITDiagramVertexItem *handle)
{
    if (!handle || !m_item)
        return;
    ITDiagramVertexDialog dialog(handle, m_item, handle->getIndex(), m_map);
    dialog.exec();
}

QPen GraphicsITDiagramCableItem::getPen() const
{
    const int state = isInProcess() ? Plain : m_highlight;
    const bool broken = m_item && m_item->getErrors() != 0;
    QPen pen;
    switch (state) {
    case Plain:
        pen = QPen(broken ? Qt::red : Qt::darkBlue, 4);
        break;
    case Selected:
        pen = QPen(broken ? Qt::red : Qt::darkCyan, 8);
        break;
    case Hovered:
        pen = QPen(broken ? Qt::red : Qt::darkCyan, 6);
        break;
    default:
        return QPen();
    }
    // A cosmetic pen keeps its width in device pixels, so the line looks equally thick at every
    // zoom.
    pen.setCosmetic(true);
    return pen;
}

QPainterPath GraphicsITDiagramCableItem::shape() const
{
    if (!m_link1.object)
        return QPainterPath();
    const auto *owner = qobject_cast<const GraphicsScene *>(scene());
    // Dividing by the view's scale keeps the clickable band about 8 pixels wide on screen: at
    // scale 0.5 it is 16 scene units. The stroke is rebuilt only when this width or the path has
    // changed.
    const double width = owner && owner->scale() > 0 ? 8.0 / owner->scale() : 3.0;
    if (width != m_shapeWidth) {
        QPainterPathStroker stroker;
        stroker.setWidth(width);
        m_shape = stroker.createStroke(m_path);
        m_shapeWidth = width;
    }
    return m_shape;
}

QRectF GraphicsITDiagramCableItem::boundingRect() const
{
    // Before link point 1 is bound the shape is empty, which leaves a 20 x 20 rectangle around the
    // item's origin.
    return shape().boundingRect().normalized().adjusted(-10, -10, 10, 10);
}

void GraphicsITDiagramCableItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (!m_link1.object)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(getPen());
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(m_path);
}

QVariant GraphicsITDiagramCableItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemSelectedHasChanged)
        setZValue(value.toBool() ? ZValue::ITCableSelected : ZValue::ITCable);
    return GraphicsITDiagramItem::itemChange(change, value);
}
