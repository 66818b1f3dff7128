#pragma once

#include "graphics/graphicsboundingpolygon.h"

#include <QColor>

class ClusterItem;
class GraphicsRotateItem;

// The outline of one cluster of anchors in the WIN self-localisation view, known by its
// cluster number: a translucent hull around its members' positions, or a circle of fixed
// screen size for a single member. While selected it turns green and carries the rotation
// lever (a child item) when the cluster can be turned. Dragging it moves its member markers
// along through PositionChange.
class GraphicsClusterItem : public GraphicsBoundingPolygon
{
    Q_OBJECT
public:
    // Member uid ("item_uid") -> position in item coordinates.
    explicit GraphicsClusterItem(const QMap<QString, QPointF> &members = {});
    ~GraphicsClusterItem() override;

    enum { Type = ClusterItemType };
    int type() const override { return Type; }

    int getId() const { return m_id; }
    void setId(int id) { m_id = id; }
    bool isLocked() const { return m_locked; }
    // Mirrors the cluster's lock: movability and the lever of a selected outline follow.
    void setLocked(bool locked);
    // The lever is offered for two or more anchors of which at most one is locked.
    bool isRotateLeverShowAllowed() const;
    // Never while the cluster or any of its anchors is locked.
    bool isMovable() const;
    // Recomputes the outline and places the lever.
    void refresh() override;
    // Places the lever on the single locked member, or on the outline's centre.
    void updateRotationItemPos(bool force);
    GraphicsRotateItem *getRotateItem() const { return m_rotateItem; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    // The outline is about to move by minus delta (old position minus new one).
    void PositionChange(QPointF delta);

public slots:
    // Turns the selected cluster by the lever's increment, degrees clockwise on screen.
    void onAngleChanged(double delta);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    // The cluster's tree item, found through the WIN module by the cluster number.
    ClusterItem *findCluster() const;
    // Pen widths and the one-member circle keep their screen size: they are divided by this.
    double viewScale() const;

    int m_id = 0;
    bool m_locked = false;
    double m_penWidth = 1.5;
    double m_normalPenWidth = 1.5;
    double m_selectedPenWidth = 3.0;
    QColor m_normalColor = Qt::red;
    QColor m_selectedColor = Qt::green;
    QColor m_color = m_normalColor;
    double m_singlePointRadius = 40.0;
    GraphicsRotateItem *m_rotateItem = nullptr;
};
