#pragma once

#include "graphics/itemtype.h"

#include <QGraphicsObject>
#include <QString>

// The picture of the shown floor plan under every other item (kind RasterImageItemType,
// stacking ZValue::Image). It knows its plan by uid only, since plans can be replaced while
// the picture is being fetched.
class GraphicsRasterImageItem : public QGraphicsObject
{
    Q_OBJECT
public:
    explicit GraphicsRasterImageItem(const QString &floorPlanUid, QGraphicsItem *parent = nullptr);

    enum { Type = RasterImageItemType };
    int type() const override { return Type; }

    QString floorPlanUID() const { return m_floorPlanUid; }
    // Fetches the picture of the plan again.
    void updateImage();

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QString m_floorPlanUid;
};
