#pragma once

#include <QPoint>
#include <QRegion>
#include <QSize>
#include <QTransform>

class QImage;

// How the pictures a view keeps of its viewport meet the pixels of the device the viewport
// paints on, at any device pixel ratio: a picture holds the device's own pixels over the
// viewport, so that showing a part of it copies pixels one for one, and an item drawn into it
// lands on the pixels a paint of the viewport would give it (the same scale, the same
// fraction of a pixel).
class PicturePixels
{
public:
    PicturePixels() = default;
    // ratio: device pixels per viewport pixel; offset: where the viewport lies on the device,
    // in viewport pixels; viewport: its size.
    PicturePixels(qreal ratio, const QPoint &offset, const QSize &viewport);

    qreal ratio() const { return m_ratio; }
    // The size a picture of the whole viewport has, in pixels.
    QSize pictureSize() const { return m_size; }
    // The device pixels of a region of the viewport, rounded as the device's clip rounds it.
    QRegion onDevice(const QRegion &viewportRegion) const;
    // The same pixels in a picture.
    QRegion inPicture(const QRegion &viewportRegion) const;
    // From the viewport's pixels to a picture's, before the picture's own pixel ratio: what a
    // painter of the picture puts after the view's transform.
    QTransform toPicture() const;

    // Shows the picture over the region of the viewport on the device's pixels (drawn over
    // what the device holds there).
    void show(const QImage &device, const QImage &picture, const QRegion &viewportRegion) const;
    // Takes the device's pixels over the region of the viewport into the picture.
    void take(QImage &picture, const QImage &device, const QRegion &viewportRegion) const;
    // Pictures drawn at one do not serve the other.
    bool operator==(const PicturePixels &other) const;
    bool operator!=(const PicturePixels &other) const { return !(*this == other); }

private:
    qreal m_ratio = 1;
    QPoint m_offset;
    // The first device pixel of the viewport: a picture's pixel (0, 0).
    QPoint m_origin;
    QSize m_size;
};
