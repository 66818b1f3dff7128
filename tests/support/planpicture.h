#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>

class FloorPlan;

// A floor-plan picture for canvas tests: a PNG of one colour, attached to a plan as the
// upload attaches a file (bytes, "width", "height") and handed to the image store as a
// download would, so the scene's picture item receives it decoded.
namespace PlanPicture {

QByteArray png(const QSize &size, const QColor &colour);
// Returns the bytes attached.
QByteArray attach(FloorPlan *plan, const QSize &size, const QColor &colour);

} // namespace PlanPicture
