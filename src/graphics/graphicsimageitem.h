#pragma once

#include "graphics/itemtype.h"

#include <QGraphicsObject>
#include <QSizeF>
#include <QString>
#include <QTimer>

class QImage;

// A picture laid on the canvas with its centre at the item's origin (kind ImageItemType,
// stacking ZValue::Image). The item is the handle the user drags in the image edit mode: it
// draws a dashed frame a fixed number of device pixels outside the picture, whatever the
// zoom, and reports every move with the y axis turned up, as the floor plan stores its image
// offsets. Subclasses hold the picture itself.
//
// Width and height are scene units, kept as integers.
class GraphicsImageItem : public QGraphicsObject
{
    Q_OBJECT
public:
    explicit GraphicsImageItem(const QString &floorPlanUid, QGraphicsItem *parent = nullptr);

    enum { Type = ImageItemType };
    int type() const override { return Type; }

    void setOffset(double x, double y) { setPos(x, y); }
    double width() const { return m_width; }
    double height() const { return m_height; }
    void setWidth(double width);
    void setHeight(double height);
    // Scales the size, keeping its proportions, so that its longer side becomes length; a
    // length not greater than 0, or a side already equal to it, leaves it unchanged.
    void fitIntoRect(double length);
    // The same rule on a given size; (-1, -1) for a length not greater than 0.
    static QSizeF fitIntoRect(const QSizeF &size, double length);

    double dashBorderOffset() const { return m_dashBorderOffset; }
    void setDashBorderOffset(const double &offset);
    QString floorPlanUID() const { return m_floorPlanUid; }

    QRectF boundingRect() const override;
    // Draws the picture into rect (item or scene coordinates); the base draws only the frame.
    virtual void paintPicture(QPainter *painter, const QRectF &rect);
    virtual const QImage &getImage() const = 0;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    // The new position with y turned up.
    void ItemPositionChanged(double x, double y);

public slots:
    // Moves the frame's dashes on.
    void onDashTimer();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    // The picture's rectangle in item coordinates, centred on the origin.
    QRectF pictureRect() const;

private:
    int m_width = 0;
    int m_height = 0;
    quint64 m_dashPhase = 0;
    // Device pixels between the picture's edge and its frame.
    double m_dashBorderOffset = 7.0;
    QString m_floorPlanUid;
    // Not started here; an owner that wants moving dashes connects it to onDashTimer.
    QTimer m_dashTimer;
};
