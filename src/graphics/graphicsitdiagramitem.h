#pragma once

#include <QGraphicsObject>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QVariant>

class ITDiagramItem;
class QGraphicsSceneHoverEvent;
class QGraphicsSceneMouseEvent;
struct GraphicsSceneMap;

// The common base of the IT-diagram items of the floor plan: a device icon and a cable. An
// item shows one ITDiagramItem of the current document's ITDiagramModel (not owned, bound by
// updateItem) and converts between its model millimetres and scene coordinates through the
// scene map. The diagram editor creates and deletes the items, hands them the scene's mouse
// events while the diagram is edited (mousePress, mouseRelease, mouseMove answer true when
// they consumed the event) and writes what they report back into the model:
//   ItemChange - every item change (moves of a device, selection);
//   DataChange - a cable set one of its ends, or one of its bend points was dragged.
//
// Highlight state: 0 plain, 1 selected (or one of its child items), 2 under the mouse.
class GraphicsITDiagramItem : public QGraphicsObject
{
    Q_OBJECT
public:
    enum Highlight { Plain = 0, Selected = 1, Hovered = 2 };

    explicit GraphicsITDiagramItem(GraphicsSceneMap *map);
    ~GraphicsITDiagramItem() override;

    // Binds the item to its data and brings position and geometry up to date.
    virtual void updateItem(ITDiagramItem *item);
    virtual bool mousePress(QGraphicsSceneMouseEvent *event) = 0;
    virtual bool mouseRelease(QGraphicsSceneMouseEvent *event) = 0;
    virtual bool mouseMove(QGraphicsSceneMouseEvent *event) = 0;
    // Called by the editor on every selection change of the scene.
    virtual void updateSelection() = 0;
    // Rows of an HTML table (no table element) with the type, the name and the rule errors;
    // empty without data or while the item is being placed or drawn.
    virtual QString getToolTip() const;

    ITDiagramItem *getData() const { return m_item; }
    GraphicsSceneMap *map() const { return m_map; }
    // The data item's "in_process": still being placed or drawn.
    bool isInProcess() const;
    bool isChildSelected() const;
    int getHighlight() const { return m_highlight; }
    // The items under a scene point, topmost first: the first view's hit test, or the
    // scene's own without a view.
    QList<QGraphicsItem *> getItemsByPoint(const QPointF &scenePoint) const;

    // Model millimetres (y up) to scene coordinates (y down) and back; back to the model
    // each coordinate is rounded to the nearest millimetre, halves upwards.
    static QPointF toScene(const GraphicsSceneMap &map, double xMm, double yMm);
    static QPoint toModel(const GraphicsSceneMap &map, const QPointF &scenePoint);

signals:
    void ItemChange(QGraphicsItem *item, QGraphicsItem::GraphicsItemChange change, QVariant value);
    void DataChange(ITDiagramItem *item);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

    ITDiagramItem *m_item = nullptr;
    GraphicsSceneMap *m_map = nullptr;
    int m_highlight = Plain;
    // Device: the item has a position. Cable: the mouse moved since drawing started.
    bool m_flag = false;
};
