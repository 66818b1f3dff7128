#pragma once

#include "graphics/itemtype.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsTextItem>

class TrackableObject;
struct GraphicsSceneMap;

// The installer's badge pin on the floor plan (kind PinItemType, stacking ZValue::Pin): a
// drop pin whose tip is the item's position, with a caption comparing the pinned point with
// where the installer's badge (the target) was last reported, in metres relative to the
// area. Without a target, or while it has no position, the caption asks for one. The caption
// stands right of the pin where the plan's view has room for it, else left of it, else under
// the tip or above the pin's head, shifted in from the view's sides as far as it must: it
// never runs off the view while the pin is on it.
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
    // Rebuilds the caption and places it (placeCaption).
    void adjust();
    // Places the caption within the first view of the scene, as that view shows the pin now;
    // called again by the view whenever it scrolls, zooms or changes size.
    void placeCaption();
    // Where the caption's top left corner goes, in the pin's pixels (the tip at the origin):
    // beside a pin of the given picture size, within the area shown (in the same pixels).
    static QPointF captionPlace(const QSizeF &caption, const QSizeF &picture, const QRectF &shown);
    GraphicsTextItem *getCaption() const { return m_caption; }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    GraphicsTextItem *m_caption = nullptr;
    TrackableObject *m_target = nullptr;
    GraphicsSceneMap *m_map = nullptr;
};
