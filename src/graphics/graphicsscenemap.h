#pragma once

#include <QPointF>
#include <QSet>
#include <QString>

class FloorPlan;

// How the shown floor plan maps onto the canvas: the plan's image scale and offsets, the
// offsets of the area it belongs to, and the uids of the places whose items belong on it.
// The scene holds one (as its second base) and hands a pointer to it to every item and
// controller that converts between model positions and scene coordinates.
//
// Model positions are millimetres with y pointing up; scene y points down. One scene unit is
// imageScale × 100 millimetres:
//     model x = areaOffsetX + scene x × imageScale × 100
//     model y = areaOffsetY − scene y × imageScale × 100
// A plain record: no virtual operations, copyable, no reference to the plan it was read from.
struct GraphicsSceneMap
{
    static constexpr double DefaultImageScale = 0.1;

    // Always finite and greater than 0 (see load), so the conversions never divide by zero.
    double imageScale = DefaultImageScale;
    double areaOffsetX = 0; // the area's "offset_x", millimetres
    double areaOffsetY = 0; // "offset_y"
    double areaOffsetZ = 0; // "offset_z"
    double imageOffsetX = 0; // the plan's "image_offset_x", image pixels
    double imageOffsetY = 0; // "image_offset_y"
    // The plan's parent is an area and the area offsets were read from it.
    bool isArea = false;
    // The uid of the plan's parent place and the uids of its areas (IPlaceItem::getChildrenUIDs).
    QSet<QString> areaUIDs;

    // Resets to the defaults, then reads the plan, its parent place and, when the parent is
    // an area, the area's offsets. An "image_scale" that is absent, not a number, infinite or
    // not greater than 0 leaves the default 0.1 in place (the plan itself is not changed), and
    // a non-finite offset counts as 0, so that no NaN reaches a model position. A null plan
    // leaves the defaults.
    void load(const FloorPlan *plan);

    QPointF mapToModel(const QPointF &scenePoint) const;
    QPointF mapFromModel(const QPointF &modelPoint) const;
    // Lengths, without offsets or the y flip.
    double toModelLength(double sceneLength) const { return sceneLength * imageScale * 100.0; }
    double toSceneLength(double modelLength) const { return modelLength / (imageScale * 100.0); }
};
