#pragma once

#include <QGraphicsObject>
#include <QImage>
#include <QPointF>

// The lever with which the user turns a WIN cluster: a thin line from a small pivot circle
// (the item's origin) to a round rotation icon at the lever end. Its measures are screen
// pixels at every zoom. Only the icon takes the mouse; dragging it around the pivot keeps
// the lever's length and reports each change of direction in degrees.
class GraphicsRotateItem : public QGraphicsObject
{
    Q_OBJECT
public:
    explicit GraphicsRotateItem(QGraphicsItem *parent = nullptr);

    // Moves the pivot to pos (parent coordinates); nothing happens when it is already there.
    // A reset, or a lever not placed yet, puts the lever straight up at six icon widths.
    void updatePosition(const QPointF &pos, bool reset);
    // ":/images/icon_rotate.png", read on first use.
    QImage &getRotationCircleImage();

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    // The icon's disc.
    QPainterPath shape() const override;

    QPointF leverEnd() const { return m_leverEnd; }
    int leverLength() const { return m_leverLength; }

signals:
    // Previous direction minus the new one, in degrees (not normalised).
    void AngleChanged(double delta);

protected:
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;

private:
    QRectF iconRect() const;

    QPointF m_leverEnd;
    double m_strokeWidth = 1.0;
    int m_iconRadius = 0;
    QImage m_icon;
    int m_pivotRadius = 5;
    int m_leverLength = 0;
};
