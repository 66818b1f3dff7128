/*
 * Fills the plan-to-canvas record in one pass and converts points in both directions. Until load
 * has read a plan the conversions use the defaults, and each conversion undoes the other, so a
 * change to one needs the same change in the other.
 */
#include "graphics/graphicsscenemap.h"

#include "document/floorplan.h"
#include "document/iplaceitem.h"
#include "document/sublocation.h"

#include <cmath>

namespace {

double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

double readDouble(const IProperties *item, const QString &key)
{
    return finiteOrZero(item->getDouble(key, 0.0));
}

} // namespace

void GraphicsSceneMap::load(const FloorPlan *plan)
{
    *this = GraphicsSceneMap();
    if (!plan)
        return;

    // The fallback 0.0 fails the test below, so an absent scale leaves the default that the reset
    // has just restored.
    const double scale = plan->getDouble(QStringLiteral("image_scale"), 0.0);
    if (std::isfinite(scale) && scale > 0)
        imageScale = scale;
    imageOffsetX = readDouble(plan, QStringLiteral("image_offset_x"));
    imageOffsetY = readDouble(plan, QStringLiteral("image_offset_y"));

    const IProperties *parent = plan->parent();
    if (!parent)
        return;
    if (const auto *place = dynamic_cast<const IPlaceItem *>(parent))
        areaUIDs = place->getChildrenUIDs();
    if (const auto *area = dynamic_cast<const SubLocation *>(parent)) {
        areaOffsetX = readDouble(area, QStringLiteral("offset_x"));
        areaOffsetY = readDouble(area, QStringLiteral("offset_y"));
        areaOffsetZ = readDouble(area, QStringLiteral("offset_z"));
        isArea = true;
    }
}

QPointF GraphicsSceneMap::mapToModel(const QPointF &scenePoint) const
{
    // With scale 0.1 and area offsets (1000, 2000), scene point (10, 20) becomes (1000 + 100, 2000
    // - 200) = (1100, 1800).
    return QPointF(areaOffsetX + scenePoint.x() * imageScale * 100.0,
                   areaOffsetY - scenePoint.y() * imageScale * 100.0);
}

QPointF GraphicsSceneMap::mapFromModel(const QPointF &modelPoint) const
{
    return QPointF((modelPoint.x() - areaOffsetX) / imageScale / 100.0,
                   (modelPoint.y() - areaOffsetY) / (imageScale * -100.0));
}
