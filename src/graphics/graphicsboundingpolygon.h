#pragma once

#include "graphics/itemtype.h"

#include <QGraphicsObject>
#include <QMap>
#include <QPointF>
#include <QString>
#include <QVector>

// A scene object that keeps named points (uid -> position in item coordinates, in uid order)
// and the closed outline around them. Subclasses give it a kind and a look; on its own it
// draws nothing.
class GraphicsBoundingPolygon : public QGraphicsObject
{
    Q_OBJECT
public:
    explicit GraphicsBoundingPolygon(const QMap<QString, QPointF> &members = {});

    enum { Type = BoundingPolygonItemType };
    int type() const override { return Type; }

    // Stores the scene point, relative to the item, under the uid (replacing an earlier one);
    // call refresh() afterwards.
    void addUID(const QString &uid, const QPointF &scenePoint);
    const QMap<QString, QPointF> &getMembers() const { return m_members; }
    // Recomputes the outline from the members in uid order.
    virtual void refresh();
    QVector<QPointF> getPolygon() const { return m_polygon; }

    // The rectangle of the member positions (no pen); null without members.
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // The closed outline of the points: fewer than four points stay in their order with the
    // first repeated at the end; from four on, the hull from the first leftmost point
    // clockwise on screen. Ties between equally placed candidates follow the input order,
    // so callers pass the points in a stable order.
    static QVector<QPointF> calcBoundingPolygon(const QVector<QPointF> &points);
    // The area centroid of the outline; an outline without area (one point, two, or all on
    // one line) has none, so the centre of the members' rectangle stands for it.
    QPointF centerOfMass() const;

protected:
    QMap<QString, QPointF> m_members;
    QVector<QPointF> m_polygon;
};
