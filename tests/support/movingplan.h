#pragma once

#include "graphics/graphicsview.h"

#include <QEvent>
#include <QGraphicsRectItem>
#include <QPoint>
#include <QPointF>
#include <QRectF>

#include <memory>

class Document;
class GraphicsAnchorItem;
class GraphicsTrackItem;
class TrackableObject;

// Where tag T<tag + 1> of the hall below may be reported: each in a third of the hall of its own,
// so that no two come close enough on the screen to be shown as a group (which the grouping
// thread decides in its own time), in mm.
QRectF tagRoom(int tag);

// Anchors on a square grid over the hall, each labelled with its name and MAC, and three tags
// T1 to T3, one in the middle of each room; one scene unit is 10 mm.
std::unique_ptr<Document> gridHallProject(int anchors);

// Counts the paint events of a widget (a view's viewport).
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget);
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override;
};

// A still item of the plan that counts how often it is drawn.
class CountedItem : public QGraphicsRectItem
{
public:
    using QGraphicsRectItem::QGraphicsRectItem;
    int paints = 0;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
};

// The grid hall in a frameless view of 600 x 400 without scroll bars, every tag shown, and the
// timed repaint of ageing states stopped (it redraws the plan on purpose, and would mend what a
// fault leaves).
struct MovingPlan
{
    explicit MovingPlan(int anchors);
    ~MovingPlan();

    // Shown, once the grouping has shown the tags.
    bool show();
    // The event loop turns until ten turns in a row paint nothing, no tag glides and the grouping
    // has shown every tag: on a loaded machine a timer or the grouping thread may owe a repaint
    // after a quiet turn.
    bool settle();

    TrackableObject *trackable(int tag) const;
    GraphicsTrackItem *tagMarker(int tag) const;
    GraphicsAnchorItem *anchorMarker(const QString &name) const;
    QPoint placeOf(const QGraphicsItem *item) const;

    // Tag T<tag + 1>'s report of a new place (mm), as the stream hands it over.
    void report(int tag, const QPointF &modelPlace);
    // A mouse event on the viewport, as a person gives it.
    void send(QEvent::Type type, const QPoint &at, Qt::MouseButton button, Qt::MouseButtons held);
    // The left button pressed at a point (the pointer brought there first when hoverFirst) to drag
    // what lies there. A held anchor hides after two seconds: the long press of what the press
    // grabbed is stopped, so that a slow machine does not turn the drag into one.
    void grab(const QPoint &at, bool hoverFirst = true);
    // The pointer moved with the left button held.
    void dragTo(const QPoint &to);
    // The left button let go.
    void drop(const QPoint &at);

    std::unique_ptr<Document> document;
    GraphicsView view;
};
