#pragma once

#include "document/itdiagram.h"
#include "graphics/graphicsitdiagramitem.h"
#include "graphics/itemtype.h"

#include <QList>
#include <QPainterPath>
#include <QPen>

class GraphicsITDiagramEdgeItem;
class GraphicsITDiagramLabelItem;
class GraphicsITDiagramVertexItem;
class IProperties;

// One cable of the IT diagram: a path from link point 1 through its bend points (vertices)
// to link point 2, each end an anchor or a device. The item stands at link point 2; its path
// and children are relative to it. Dark blue, thicker and cyan while hovered or selected, red
// when it breaks a connection rule. While the cable (or one of its children) is selected and
// finished it shows a numbered handle per vertex and a segment item per stretch.
//
// A cable being drawn ("in_process") follows the cursor with its free end and a prompt, and
// takes its ends from the anchors and devices pressed (mousePress): DataChange tells the
// editor to store each end. A dragged handle moves its vertex in the data at once and the
// release reports it with DataChange.
class GraphicsITDiagramCableItem : public GraphicsITDiagramItem
{
    Q_OBJECT
public:
    enum { Type = ITDiagramCableItemType };

    struct LinkPoint
    {
        IProperties *object = nullptr; // the device's ITDiagramItem or the Anchor; null while unresolved
        QString uid;
        QString type;
        double x = 0; // scene position
        double y = 0;
        QPointF pos() const { return QPointF(x, y); }
    };

    GraphicsITDiagramCableItem(GraphicsSceneMap *map, bool editable);
    ~GraphicsITDiagramCableItem() override;

    void updateItem(ITDiagramItem *item) override;
    bool mousePress(QGraphicsSceneMouseEvent *event) override;
    bool mouseRelease(QGraphicsSceneMouseEvent *event) override;
    bool mouseMove(QGraphicsSceneMouseEvent *event) override;
    void updateSelection() override;

    int type() const override { return Type; }
    QPainterPath shape() const override;
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    const LinkPoint &linkPoint1() const { return m_link1; }
    const LinkPoint &linkPoint2() const { return m_link2; }
    QPainterPath path() const { return m_path; }
    const QList<GraphicsITDiagramVertexItem *> &vertexItems() const { return m_vertices; }
    const QList<GraphicsITDiagramEdgeItem *> &edgeItems() const { return m_edges; }
    GraphicsITDiagramLabelItem *labelItem() const { return m_label; }
    QPen getPen() const;
    // A device's object position in scene coordinates.
    QPointF getPosition(ITDiagramItem *device) const;

    // Handle callbacks: a double click on a handle, and the release of a handle.
    void openVertexDialog(GraphicsITDiagramVertexItem *handle);
    void onVertexReleased();

public slots:
    void onChildChange(QGraphicsItem::GraphicsItemChange change, QVariant value);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    void initLinkPoint(LinkPoint &point, const ITDiagram::LinkPoint &reference);
    bool renewPosition(LinkPoint &point) const;
    void updatePath();
    void updateEdges();
    void updateLabel();
    void deleteChildren();

    GraphicsITDiagramLabelItem *m_label = nullptr;
    LinkPoint m_link1;
    LinkPoint m_link2;
    QPainterPath m_path;
    QList<GraphicsITDiagramEdgeItem *> m_edges;
    QList<GraphicsITDiagramVertexItem *> m_vertices;
    bool m_guard = false;
    // The stroke of the path, kept for the width it was made with (the view's zoom).
    mutable QPainterPath m_shape;
    mutable double m_shapeWidth = -1;
    // A handle was dragged since the last release.
    bool m_vertexMoved = false;
};
