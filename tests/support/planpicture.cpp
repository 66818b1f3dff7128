/*
 * Encodes a one-colour picture as PNG in memory and gives the same bytes to the plan and to the
 * image manager, under the plan's UID.
 */
#include "support/planpicture.h"

#include "document/floorplan.h"
#include "graphics/imagemanager.h"

#include <QBuffer>
#include <QImage>

namespace PlanPicture {

QByteArray png(const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray attach(FloorPlan *plan, const QSize &size, const QColor &colour)
{
    const QByteArray bytes = png(size, colour);
    plan->setImageData(bytes);
    plan->insert("width", size.width());
    plan->insert("height", size.height());
    // Delivered last, so whatever reacts to the picture finds the plan's bytes and size already
    // set.
    ImageManager::getInstance()->onDataReceived(plan->getUID(), bytes, QString(), QSize(0, 0));
    return bytes;
}

} // namespace PlanPicture
