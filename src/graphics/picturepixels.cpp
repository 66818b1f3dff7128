#include "graphics/picturepixels.h"

#include <QImage>
#include <QPainter>

PicturePixels::PicturePixels(qreal ratio, const QPoint &offset, const QSize &viewport)
    : m_ratio(ratio)
    , m_offset(offset)
{
    const QRect pixels = onDevice(QRect(QPoint(), viewport)).boundingRect();
    m_origin = pixels.topLeft();
    m_size = pixels.size();
}

QRegion PicturePixels::onDevice(const QRegion &viewportRegion) const
{
    // A device at another ratio clips a repaint to its region scaled, each rectangle rounded
    // to whole pixels (QPaintEngine's system clip under its system transform).
    if (m_ratio == 1.0)
        return viewportRegion.translated(m_offset);
    return QTransform::fromScale(m_ratio, m_ratio).map(viewportRegion.translated(m_offset));
}

QRegion PicturePixels::inPicture(const QRegion &viewportRegion) const
{
    return onDevice(viewportRegion).translated(-m_origin);
}

QTransform PicturePixels::toPicture() const
{
    // A point p of the viewport lies at (p + offset) * ratio on the device, so at
    // (p + offset - origin / ratio) * ratio in a picture of that ratio.
    if (m_ratio == 1.0)
        return QTransform::fromTranslate(m_offset.x() - m_origin.x(), m_offset.y() - m_origin.y());
    return QTransform::fromTranslate(m_offset.x() - m_origin.x() / m_ratio, m_offset.y() - m_origin.y() / m_ratio);
}

void PicturePixels::show(const QImage &device, const QImage &picture, const QRegion &viewportRegion) const
{
    // The device's pixels as they are, whatever its ratio: a painter of the view would scale.
    QImage pixels(const_cast<uchar *>(device.constBits()), device.width(), device.height(), device.bytesPerLine(),
                  device.format());
    QPainter painter(&pixels);
    for (const QRect &rect : onDevice(viewportRegion))
        painter.drawImage(QRectF(rect), picture, QRectF(rect.translated(-m_origin)));
}

void PicturePixels::take(QImage &picture, const QImage &device, const QRegion &viewportRegion) const
{
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect &rect : onDevice(viewportRegion))
        painter.drawImage(QRectF(rect.translated(-m_origin)), device, QRectF(rect));
}

bool PicturePixels::operator==(const PicturePixels &other) const
{
    return m_ratio == other.m_ratio && m_size == other.m_size && toPicture() == other.toPicture();
}
