#pragma once

#include "graphics/graphicsnodeitem.h"
#include "graphics/itemtype.h"

#include <QImage>
#include <QPointer>

class GraphicsTraceItem;
class QMimeData;
class QPropertyAnimation;
class TrackableObject;

// The marker of one trackable on the floor plan (kind TrackItemType, stacking
// ZValue::Track): a filled circle whose inner dot has the colour of the trackable's trace, a
// label of name and MAC, a tool tip with inactivity, battery charge and type, the user icon
// while the trackable is the installer's badge and the warning icon while its node is
// inactive. It glides to each new position and drags a GraphicsTraceItem behind it, which it
// creates when it enters a scene and deletes with itself. A radio node dropped on it from the
// nodes table becomes the trackable's node.
//
// The trackable belongs to the nodes model; the marker only points at it. Whether the
// marker is the installer's badge is looked up at every paint, never stored.
class GraphicsTrackItem : public GraphicsNodeItem
{
    Q_OBJECT
public:
    GraphicsTrackItem(GraphicsSceneMap *map, TrackableObject *trackable);
    // Deletes the trace (which takes it off the scene) and stops a running move.
    ~GraphicsTrackItem() override;

    enum { Type = TrackItemType };

    // The data item as a trackable; null when it is none.
    TrackableObject *getTrackData() const;

    QString getUID() const override;
    QString getName() const override;
    // The trackable's own "mac_address"; empty without one.
    QString getMac() const override;
    // The base circle, grown by the user icon while the marker is the badge.
    QRectF boundingRect() const override;
    // x, y, z of the newest position in metres from the shown area's offsets; empty without
    // a trackable.
    QList<double> getRealPos() const override;
    // The base rows, then "Inactivity" and "Charge" with a node, "Type", and the neighbour
    // text of the scene's view.
    QString getToolTip() const override;
    // A tag keeps the tags' own height, below the anchors, when it is no longer selected.
    double restingZ() const override;

protected:
    // Creates the trace on entering a scene and makes it follow the marker's visibility and
    // position.
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

public:
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    // Name and MAC on two lines, each as the preferences "show_trackable_name" and
    // "show_trackable_mac" allow (both shown when absent).
    QString getLabelText() const override;
    // The node's "bat" percentage, else its "battery" record's "pr"; invalid without either.
    QVariant batteryCharge() const override;
    int type() const override { return Type; }

    // A pin for a trackable that does not move; false for the moving marker.
    virtual bool isStationary() const { return false; }

protected:
    // Accepts a drag that carries a "CP" or "TO" node of the project and grows the marker.
    void dragEnterEvent(QGraphicsSceneDragDropEvent *event) override;
    void dragLeaveEvent(QGraphicsSceneDragDropEvent *event) override;
    // Associates the first "CP" or "TO" node dropped, asking first when the trackable has
    // a node already.
    void dropEvent(QGraphicsSceneDragDropEvent *event) override;

public:
    // The document's installer badge is this marker's trackable.
    bool isBadge() const;
    // The document's installer badge changed: the marker grows or loses the user icon.
    void badgeChanged();
    // The user icon (":/images/icon_user.png"), read on first use.
    static QImage getUserImage();
    // Applies GraphicsTraceItem::_CAPACITY to the marker's trace.
    void updateTraceCapacity();
    // Glides to a scene point in 250 ms; a move still running is stopped first and the new
    // one starts where the marker stands. The start point is added to the trace.
    void startAnimation(QPointF target);
    // Stands at a scene point at once. A move still running is stopped first (and reported
    // by animationFinished): left running, it would carry the marker back to its own target.
    void jumpTo(QPointF target);

    // Null for a stationary marker and before the marker first enters a scene.
    GraphicsTraceItem *getTrace() const { return m_trace; }
    // The move in progress; null when none runs.
    QPropertyAnimation *getAnimation() const;

    static QImage _userImage;

signals:
    // A move has ended, or was stopped by the next move or a jump.
    void animationFinished();

private:
    // The node to associate from a drag's payload: the first "CP" or "TO" node of the
    // current document it names; empty for none.
    QString droppedNodeMac(const QMimeData *data) const;
    // The disc and its trace-coloured dot from an image shared by every marker of the same
    // look; false when the painter's device needs them drawn as shapes.
    bool paintCachedDisc(QPainter *painter, const QColor &fill);
    // Stops a move still running; false when none was. The caller reports it (animationFinished).
    bool stopMove();

    GraphicsTraceItem *m_trace = nullptr;
    QPointer<QPropertyAnimation> m_animation;

    friend class GraphicsTraceItem;
};
