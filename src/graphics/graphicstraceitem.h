#pragma once

#include "graphics/itemtype.h"

#include <QColor>
#include <QGraphicsItem>
#include <QList>
#include <QPointF>
#include <QPolygonF>

#include <array>

class GraphicsTrackItem;

// The recent path of one moving trackable (kind TraceItemType, stacking ZValue::Trace, below
// the markers): a band through the last positions of the marker, widest and in the trace's
// own colour at the marker, narrower and paler towards the oldest one. The trackable's
// marker creates it when it enters a scene, adds it there as a top-level item, feeds it the
// start point of every move and deletes it with itself.
//
// Widths are screen pixels: they are divided by the scene's view zoom (GraphicsScene::scale).
class GraphicsTraceItem : public QGraphicsItem
{
public:
    // Takes the next start colour of the colour table, in turn for every trace created.
    GraphicsTraceItem();
    ~GraphicsTraceItem() override;

    enum { Type = TraceItemType };
    int type() const override { return Type; }

    // Positions a trace keeps, head included; 0 turns traces off. Class-wide; the scene
    // writes it from the preference "tko_tracing".
    static int _CAPACITY;
    // Traces created in this process so far; picks the next start colour.
    static int _INSTANCE_COUNTER;
    static const std::array<QColor, 14> _TRACE_COLORS;
    // Half-widths of the band at the head and at the oldest position, in screen pixels.
    static const double _RADIUS_MAX;
    static const double _RADIUS_MIN;

    // A new head; the oldest position goes once the capacity is reached.
    void addPos(const QPointF &p);
    // Moves the head along with the marker; ignored while fewer than two positions are kept,
    // so that the point a first move started from stays put. Within the bounds the trace has
    // (see setHeadTarget), only the newest segment is repainted.
    void updateHeadPos(const QPointF &p);
    // The head is about to glide straight to target: the bounds take target in at once, so
    // that each step of the glide repaints the newest segment alone instead of the whole
    // trace (a trace may span much of the plan, and the glide moves it every frame).
    void setHeadTarget(const QPointF &target);
    // The capacity changed: drops the oldest positions beyond it at once.
    void onCapacityChanged();

    QColor getColorStart() const { return m_colorStart; }
    // Newest first.
    const QList<QPointF> &positions() const { return m_positions; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    // The part of a convex polygon between two vertical lines; empty when none.
    static QPolygonF clipToColumns(const QPolygonF &polygon, double left, double right);
    // Fills one band given in device pixels with the painter's brush.
    static void drawBand(QPainter *painter, const QPolygonF &band);
    // The view zoom of the scene, 1 outside a GraphicsScene.
    double viewScale() const;
    // The band's half-width at its widest, in scene units.
    double margin() const;
    // What the newest segment covers, its round end and half-width included.
    QRectF headSegmentRect() const;

    QList<QPointF> m_positions;
    // The positions' bounds, grown to a glide's target (boundingRect adds the half-width).
    QRectF m_reach;
    QColor m_colorStart;
    QColor m_colorEnd = Qt::white;
    // The marker that owns the trace; told when a scene clear deletes the trace first.
    GraphicsTrackItem *m_marker = nullptr;

    friend class GraphicsTrackItem;
};
