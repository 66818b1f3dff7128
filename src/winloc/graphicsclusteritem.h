#pragma once

#include "graphics/itemtype.h"

#include <QColor>
#include <QGraphicsObject>
#include <QMap>
#include <QPointF>
#include <QString>
#include <QVector>

class ClusterItem;
class GraphicsRotateItem;

// The outline of one cluster of anchors in the WIN self-localisation view (kind
// ClusterItemType, stacking ZValue::Cluster), known by its cluster number: a translucent
// hull around its members' positions, or a circle for a single member. While selected it
// carries the rotation lever (a child item). Dragging it moves its member nodes along
// through PositionChange.
class GraphicsClusterItem : public QGraphicsObject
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
    void setLocked(bool locked);
    // Stores the scene point under the uid (replacing an earlier one); refresh() afterwards.
    void addUID(const QString &uid, const QPointF &scenePoint);
    const QMap<QString, QPointF> &getMembers() const { return m_members; }
    // Recomputes the outline from the members and places the lever.
    void refresh();
    // Places the lever on the single locked member, or on the outline's centre.
    void updateRotationItemPos(bool force);
    GraphicsRotateItem *getRotateItem() const { return m_rotateItem; }
    QVector<QPointF> getPolygon() const { return m_polygon; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    // The outline is about to move by minus delta.
    void PositionChange(QPointF delta);

public slots:
    void onAngleChanged(double delta);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    // The cluster's tree item, found through the WIN module by the cluster number.
    ClusterItem *findCluster() const;
    bool isRotateLeverShowAllowed() const;
    bool isMovable() const;
    double viewScale() const;
    QPointF centerOfMass() const;

    QMap<QString, QPointF> m_members;
    QVector<QPointF> m_polygon;
    int m_id = 0;
    bool m_locked = false;
    double m_penWidth = 1.5;
    QColor m_color = Qt::red;
    GraphicsRotateItem *m_rotateItem = nullptr;
};
