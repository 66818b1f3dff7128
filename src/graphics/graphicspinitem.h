#pragma once

#include "graphics/itemtype.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsTextItem>

class TrackableObject;
struct GraphicsSceneMap;

// The installer's badge pin on the floor plan (kind PinItemType, stacking ZValue::Pin): a
// drop pin whose tip is the item's position, with a caption comparing the pinned point with
// where the installer's badge (the target) was last reported, in metres relative to the
// area. Without a target, or while it has no position, the caption asks for one.
class GraphicsPinItem : public QGraphicsPixmapItem
{
public:
    // The caption: text on a rounded half-transparent grey box.
    class GraphicsTextItem : public QGraphicsTextItem
    {
    public:
        using QGraphicsTextItem::QGraphicsTextItem;
        void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    };

    explicit GraphicsPinItem(GraphicsSceneMap *map);

    enum { Type = PinItemType };
    int type() const override { return Type; }

    TrackableObject *getTarget() const { return m_target; }
    // Null allowed.
    void setTarget(TrackableObject *target);
    // Rebuilds the caption.
    void adjust();
    GraphicsTextItem *getCaption() const { return m_caption; }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    GraphicsTextItem *m_caption = nullptr;
    TrackableObject *m_target = nullptr;
    GraphicsSceneMap *m_map = nullptr;
};
