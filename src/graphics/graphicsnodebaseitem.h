#pragma once

#include <QGraphicsObject>
#include <QPointF>
#include <QString>

// The round marker of a radio node on the floor plan: a circle of fixed screen size
// (device pixels, whatever the zoom) that is selectable and reports its moves in model
// millimetres. Anchor and trackable markers derive from it through GraphicsNodeItem; the
// scene selects and finds markers through getUID.
class GraphicsNodeBaseItem : public QGraphicsObject
{
    Q_OBJECT
public:
    enum eRadiusType { RadiusNormal = 0, RadiusHighlight = 1 };

    GraphicsNodeBaseItem();

    // The uid of the document item shown.
    virtual QString getUID() const = 0;
    virtual QString getName() const = 0;
    // MAC of the associated radio node; empty when there is none.
    virtual QString getMac() const = 0;
    QRectF boundingRect() const override;
    // Device pixels: 10, or 12 while highlighted.
    virtual double getRadius() const;
    // Refreshes what the marker shows from its data.
    virtual void updateGraphicsItem();
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    eRadiusType getRadiusType() const { return m_radiusType; }

signals:
    // The marker's position in model millimetres after a move.
    void positionChanged(QString uid, QPointF position);

protected:
    eRadiusType m_radiusType = RadiusNormal;
};
