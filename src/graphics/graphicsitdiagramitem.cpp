/*
 * Gives the diagram's scene items a shared binding to a model item, unit conversion, tool tip rows
 * and a highlight state driven by selection and hover. updateItem stores a plain pointer that the
 * in-process test and the tool tip read later, so it has to stay valid or be replaced, with null
 * allowed. Selection outranks hover: itemChange chooses between selected and plain, and the hover
 * handlers leave a selected item's state alone.
 */
#include "graphics/graphicsitdiagramitem.h"

#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/itdiagrammodel.h"
#include "document/plangeometry.h"
#include "graphics/graphicsscenemap.h"

#include <QGraphicsScene>
#include <QGraphicsView>

GraphicsITDiagramItem::GraphicsITDiagramItem(GraphicsSceneMap *map)
    : m_map(map)
{
}

GraphicsITDiagramItem::~GraphicsITDiagramItem() = default;

void GraphicsITDiagramItem::updateItem(ITDiagramItem *item)
{
    m_item = item;
}

bool GraphicsITDiagramItem::isInProcess() const
{
    return m_item && m_item->getInProcessFlag();
}

bool GraphicsITDiagramItem::isChildSelected() const
{
    const QList<QGraphicsItem *> children = childItems();
    for (const QGraphicsItem *child : children) {
        if (child->isSelected())
            return true;
    }
    return false;
}

QList<QGraphicsItem *> GraphicsITDiagramItem::getItemsByPoint(const QPointF &scenePoint) const
{
    QGraphicsScene *owner = scene();
    if (!owner)
        return {};
    // Items that ignore transformations cover a scene area that depends on the zoom, so the view
    // does the hit test in its own pixels. The fallback without a view tests with an identity
    // transform, that is at scale 1.
    const QList<QGraphicsView *> views = owner->views();
    if (!views.isEmpty()) {
        QGraphicsView *view = views.first();
        return view->items(view->mapFromScene(scenePoint));
    }
    return owner->items(scenePoint, Qt::IntersectsItemShape, Qt::DescendingOrder, QTransform());
}

QPointF GraphicsITDiagramItem::toScene(const GraphicsSceneMap &map, double xMm, double yMm)
{
    return map.mapFromModel(QPointF(xMm, yMm));
}

QPoint GraphicsITDiagramItem::toModel(const GraphicsSceneMap &map, const QPointF &scenePoint)
{
    const QPointF model = map.mapToModel(scenePoint);
    return QPoint(PlanGeometry::roundHalfUp(model.x()), PlanGeometry::roundHalfUp(model.y()));
}

QString GraphicsITDiagramItem::getToolTip() const
{
    if (!m_item || m_item->getInProcessFlag())
        return QString();
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    // The display name comes from the current document's model; without a document the item's own
    // name stands in.
    const QString name = document ? document->getITDiagramModel()->getItemDisplayName(m_item) : m_item->getName();

    QString text;
    // arg() binds to the last literal alone, so a percent sign in the translated caption is never
    // taken as a placeholder.
    text += QStringLiteral("<tr>") + QStringLiteral("<td><b>") + tr("Type")
            + QStringLiteral(":</b></td><td>%1</td>").arg(m_item->getType()) + QStringLiteral("</tr>");
    text += QStringLiteral("<tr>") + QStringLiteral("<td><b>") + tr("Name")
            + QStringLiteral(":</b></td><td>%1</td>").arg(name) + QStringLiteral("</tr>");
    if (m_item->getErrors() != 0) {
        text += QStringLiteral("<tr style='color:red'>") + QStringLiteral("<td style='color:red'><b>") + tr("Errors")
                + QStringLiteral(":</b></td>") + QStringLiteral("</tr>");
        const QStringList errors = m_item->getDisplayErrors();
        for (const QString &error : errors) {
            text += QStringLiteral("<tr>") + QStringLiteral("<td></td><td style='color:red'>- %1</td>").arg(error)
                    + QStringLiteral("</tr>");
        }
    }
    return text;
}

QVariant GraphicsITDiagramItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemSelectedHasChanged) {
        // Losing its own selection does not make an item plain while one of its children is still
        // selected. An item deselected under the mouse turns plain, not hovered, until the mouse
        // enters it again.
        const int state = (value.toBool() || isChildSelected()) ? Selected : Plain;
        if (state != m_highlight) {
            // Has to precede the new state, because a subclass outline may depend on the highlight
            // and the scene still needs the old bounds.
            prepareGeometryChange();
            m_highlight = state;
        }
    }
    emit ItemChange(this, change, value);
    return QGraphicsObject::itemChange(change, value);
}

void GraphicsITDiagramItem::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    prepareGeometryChange();
    if (m_highlight != Selected)
        m_highlight = Hovered;
    // Built anew on each entry, so the tip shows the name and errors as they are at that moment.
    setToolTip(getToolTip());
    QGraphicsObject::hoverEnterEvent(event);
}

void GraphicsITDiagramItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    prepareGeometryChange();
    if (m_highlight != Selected)
        m_highlight = Plain;
    QGraphicsObject::hoverLeaveEvent(event);
}
