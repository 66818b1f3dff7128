#pragma once

#include "graphics/graphicsconnectoritem.h"

#include <QPointF>
#include <QVariant>

class GraphicsSlotNumber;
class QPainter;
class TDOAScheduleItem;

// The connector of one TDOA schedule item, an arrow from its source anchor's marker to its
// destination's, or a loop on one marker, with the slot in a label at its middle (kind
// ScheduleItemType). The pen tells the dimension, hover and selection and, in the live,
// compare and sniffer views of the schedule, how the planned item relates to the one on air.
//
// The item keeps its two ends as scene points. Attached, both follow their markers; while
// the user drags an end (or draws a new connector) that end is loose and follows the
// pointer, and is not cut back at a marker's edge. The item's origin is the source point,
// except for a loop whose source end is dragged: then it sits on the destination.
class GraphicsScheduleItem : public GraphicsConnectorItem
{
    Q_OBJECT
public:
    enum eMode {
        Attached = 0,
        SourceLoose = 1,
        DestinationLoose = 2
    };

    GraphicsScheduleItem(TDOAScheduleItem *item, GraphicsAnchorItem *source, GraphicsAnchorItem *destination);
    // Deletes the schedule item when it owns it.
    ~GraphicsScheduleItem() override;

    enum { Type = ScheduleItemType };
    int type() const override { return Type; }

    void adjust() override;
    // adjust(), but for an attached connector that already lies between its markers only its
    // slot label is laid anew: its geometry, which the scene has been told of, is unchanged.
    void adjustIfMoved();
    // Both ends on one marker, or a loose end over its own marker (not on its centre).
    bool isCircle() const;
    // Attached, not owning its schedule item, neither selected, hovered nor focused, shown
    // at its resting height: as it was built, but for its geometry and tool tip.
    bool isAtRest() const;
    // 36 screen pixels around the arrow; the ring's bounds for a loop.
    QRectF boundingRect() const override;
    // 12 screen pixels around the arrow; a 12-unit ring of radius 45 screen pixels for a loop.
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    // Pen and, while hovered or selected, the arrowhead's fill for a view mode of the
    // schedule (TDOAScheduleView::eMode).
    void preparePainter(QPainter *painter, int viewMode);

    // Writes the markers' anchor uids into the schedule item's "src_uid" and "dst_uid".
    void updateTDOAScheduleItem();
    QString getToolTip() const override;
    // "Connector: 'A' -> 'B'"; empty while an end is missing.
    QString toString() const;
    // Dims the painter by how long ago the item was last seen on air.
    void setSnifferOpacity(QPainter *painter, int mode);

    TDOAScheduleItem *getScheduleItem() const { return m_scheduleItem; }
    // A connector being drawn owns the schedule item it made until the TDOA model takes it.
    void setOwnsScheduleItem(bool owns) { m_ownsScheduleItem = owns; }
    bool ownsScheduleItem() const { return m_ownsScheduleItem; }
    void setScheduleItem(TDOAScheduleItem *item) { m_scheduleItem = item; }
    eMode getCurrentMode() const { return m_mode; }
    // Does not repaint.
    void setCurrentMode(eMode mode) { m_mode = mode; }
    QPointF getSourcePoint() const { return m_sourcePoint; }
    void setSourcePoint(const QPointF &point) { m_sourcePoint = point; }
    void setSourcePoint(const QPoint &point) { m_sourcePoint = QPointF(point); }
    QPointF getDestPoint() const { return m_destPoint; }
    void setDestPoint(const QPointF &point) { m_destPoint = point; }
    GraphicsSlotNumber *getSlotLabel() const { return m_slotLabel; }
    // Raised each time a connector is added to a scene: of two connectors at one height,
    // the one with the higher number is drawn above the other.
    quint64 getStackingSerial() const { return m_stackingSerial; }

    // One tool-tip row; the texts are inserted as given.
    static QString tooltipRow(const QString &label, const QString &text);
    static QString tooltipRow(const QString &label, const QVariant &value);
    // The value seen on air against the planned one: "2.5 / 3", or one value when they
    // agree; a missing value reads "-".
    static QString tooltipRow(const QString &label, const QVariant &live, const QVariant &planned);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;

private:
    // "Name (MAC)" of the anchor with the uid, escaped; empty when there is none.
    QString anchorText(const QString &uid) const;

    TDOAScheduleItem *m_scheduleItem = nullptr;
    GraphicsSlotNumber *m_slotLabel = nullptr;
    QPointF m_sourcePoint;
    QPointF m_destPoint;
    eMode m_mode = Attached;
    bool m_ownsScheduleItem = false;
    quint64 m_stackingSerial = 0;
};
