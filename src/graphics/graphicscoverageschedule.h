#pragma once

#include "autoschedule/schedulegenerator.h"

#include <QColor>
#include <QPointF>
#include <QRectF>

class QPainter;
class QTimer;
struct GraphicsSceneMap;

// The draft TDOA schedule that automatic scheduling would make for one coverage layer, as
// a coverage shape shows it while selected: the anchors concerned as dots and the proposed
// connectors as arrows, yellow when all is well and red for a connector that is too long or
// an anchor that no connector joins. A connector from an anchor to itself (the circle's
// draft) is an open circle round the anchor.
//
// The circle and the ribbon derive from it and fill it from their preview timer; every
// update of the shape empties it. The polygon carries one that nothing fills.
//
// Drawing happens in the painting shape's coordinates: an anchor's point is the scene point
// of its position minus origin (the shape's position). Sizes are divided by the view's zoom
// factor f so that they keep their size on the screen.
class GraphicsCoverageSchedule
{
public:
    void setDraftSchedule(ScheduleGenerator::Schedule schedule);
    void clearDraftSchedule();
    // What every update of a circle or ribbon does with its draft: drops it, and (re)starts
    // the shape's single-shot draft timer for DraftDelayMs while the layer's preview is on,
    // else stops it, so that a draft asked for before the preview went off never arrives.
    void restartDraftSchedule(QTimer &timer, bool preview);
    const ScheduleGenerator::Schedule &getDraftSchedule() const { return m_draftSchedule; }

    // What drawDraftSchedule may cover, in the same coordinates (empty for an empty draft):
    // the shapes add it to their extent so that a draft reaching past their outline is
    // painted and wiped whole.
    QRectF draftBoundingRect(const GraphicsSceneMap &map, double f, const QPointF &origin) const;
    void drawDraftSchedule(QPainter &painter, const GraphicsSceneMap &map, double f, const QPointF &origin) const;
    void drawDirectConnector(const ScheduleGenerator::Connector &connector, QPainter &painter,
                             const GraphicsSceneMap &map, double f, const QPointF &origin) const;
    void drawCircularConnector(const ScheduleGenerator::Connector &connector, QPainter &painter,
                               const GraphicsSceneMap &map, double f, const QPointF &origin) const;
    // One arrow head of the given length pointing along angleDeg (QLineF::angle), its tip at
    // place + offset turned by the angle, filled with the painter's brush.
    void drawArrow(QPainter &painter, double size, double angleDeg, const QPointF &place, const QPointF &offset,
                   const QColor &color) const;

    // How long after a shape's last update its draft is asked for.
    static constexpr int DraftDelayMs = 1000;
    // Sizes in screen pixels (divided by the zoom factor when drawn).
    static constexpr double AnchorRadius = 12;
    static constexpr double ArrowSize = 20;
    static constexpr double LoopRadius = 45;

private:
    QPointF anchorPoint(const ScheduleGenerator::Anchor &anchor, const GraphicsSceneMap &map,
                        const QPointF &origin) const;

    ScheduleGenerator::Schedule m_draftSchedule;
};
