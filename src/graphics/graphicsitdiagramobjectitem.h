#pragma once

#include "graphics/graphicsitdiagramitem.h"
#include "graphics/itemtype.h"

#include <QImage>

#include <atomic>

// The icon of one network device of the IT diagram (a switch, a PoE injector or a splitter)
// at its position, of constant size on screen. Editable items are selectable and movable
// (the editor writes every move into the model) and show a tool tip; read-only ones are
// neither. A device being placed follows the cursor until a press released within
// LongPressMs places it; a longer press hides the icon while held and leaves it unplaced.
// A device without a position is invisible and cannot be hit.
class GraphicsITDiagramObjectItem : public GraphicsITDiagramItem
{
    Q_OBJECT
public:
    enum { Type = ITDiagramObjectItemType };
    static constexpr int LongPressMs = 500;

    GraphicsITDiagramObjectItem(GraphicsSceneMap *map, bool editable);
    ~GraphicsITDiagramObjectItem() override;

    void updateItem(ITDiagramItem *item) override;
    bool mousePress(QGraphicsSceneMouseEvent *event) override;
    bool mouseRelease(QGraphicsSceneMouseEvent *event) override;
    bool mouseMove(QGraphicsSceneMouseEvent *event) override;
    void updateSelection() override;

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    bool hasPosition() const { return m_flag; }
    bool isLongPress() const { return m_longPress.load(std::memory_order_acquire); }
    // True while updateItem places the item: that move is the model's own, not an edit.
    bool isUpdating() const { return m_updating; }

    // The icons, decoded once per process (loaded again while still null).
    static const QImage &getSwitchImage();
    static const QImage &getInjectorImage();
    static const QImage &getSplitterImage();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void stopPressTimer();
    void clearLongPress();

    std::atomic<bool> m_longPress{false};
    std::atomic<int> m_pressTimerId{0};
    bool m_updating = false;

    static QImage m_imgSwitch;
    static QImage m_imgInjector;
    static QImage m_imgSplitter;
};
