/*
 * Paints a marker or a label box once into an image, keeps the image and copies it to the device
 * on later draws with the same look, scale, render hints and subpixel place. The draw functions
 * work only where isImageable agrees; otherwise they return false, having painted nothing, and the
 * caller must paint by other means. The keys must hold everything that changes a pixel, or a wrong
 * image would be reused. The caches are shared by all painters and have no lock, so drawing must
 * stay on one thread at a time.
 */
#include "graphics/markerimage.h"

#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPoint>
#include <QSize>
#include <QTransform>

#include <cmath>

namespace {

struct Key
{
    MarkerImage::Look look;
    double scale = 1;
    int hints = 0;
    QPoint phase; // in steps of 1 / look.phases pixel
    bool operator==(const Key &other) const
    {
        return scale == other.scale && hints == other.hints && phase == other.phase && look == other.look;
    }
};

// Equal keys must hash alike, but not the reverse: the pen's style and the number of phases are
// left out here and told apart by operator==.
uint qHash(const Key &key, uint seed = 0)
{
    const QPen &pen = key.look.pen;
    QtPrivate::QHashCombine combine;
    seed = combine(seed, key.look.fill.rgba());
    seed = combine(seed, key.look.dot.isValid() ? key.look.dot.rgba() : 0u);
    seed = combine(seed, pen.color().rgba());
    seed = combine(seed, pen.widthF());
    seed = combine(seed, key.look.radius);
    seed = combine(seed, key.scale);
    // Gives each pair its own number while a phase stays below 16: (3, 2) becomes 50.
    seed = combine(seed, key.phase.x() * 16 + key.phase.y());
    return combine(seed, key.hints);
}

QHash<Key, QImage> &images()
{
    static QHash<Key, QImage> cache;
    return cache;
}

// The size is in whole device pixels, so boxes whose widths differ by a fraction of a pixel can
// share an image.
struct BoxKey
{
    QSize size; // device pixels
    double radius = 0;
    QPen pen;
    QBrush brush;
    double scale = 1;
    int hints = 0;
    bool operator==(const BoxKey &other) const
    {
        return size == other.size && radius == other.radius && scale == other.scale && hints == other.hints
               && pen == other.pen && brush == other.brush;
    }
};

// Only the colours of the pen and brush are hashed; operator== compares them in full.
uint qHash(const BoxKey &key, uint seed = 0)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, key.size.width());
    seed = combine(seed, key.size.height());
    seed = combine(seed, key.pen.color().rgba());
    seed = combine(seed, key.brush.color().rgba());
    seed = combine(seed, key.radius);
    seed = combine(seed, key.scale);
    return combine(seed, key.hints);
}

QHash<BoxKey, QImage> &boxes()
{
    static QHash<BoxKey, QImage> cache;
    return cache;
}

// Box sizes kept at most: labels differ in width by their text.
constexpr int kMaxBoxes = 1024;

// Device pixels from the centre to the image's edge: the outline's half width and a pixel for
// the smoothing.
int halfSide(const MarkerImage::Look &look, double scale)
{
    // The 5 is the radius of the dot in paintShapes. With radius 10, a pen of 2, no dot and scale
    // 1.5, the reach is 11, which gives 16.5, rounded up to 17, and 18 with the extra pixel. A pen
    // of width 0 counts as 1.
    const double reach = qMax(look.radius, look.dot.isValid() ? 5.0 : 0.0) + qMax(1.0, look.pen.widthF()) / 2;
    return int(std::ceil(reach * scale)) + 1;
}

} // namespace

bool MarkerImage::Look::operator==(const Look &other) const
{
    return radius == other.radius && phases == other.phases && fill == other.fill && dot == other.dot
           && pen == other.pen;
}

bool MarkerImage::isImageable(const QPainter *painter)
{
    if (!painter->paintEngine() || painter->paintEngine()->type() != QPaintEngine::Raster)
        return false;
    const QTransform device = painter->deviceTransform();
    // Rotation and shear are refused, as are unequal or mirrored axes, because the keys describe
    // the transformation by a single positive scale.
    return device.type() <= QTransform::TxScale && device.m11() == device.m22() && device.m11() > 0;
}

void MarkerImage::blit(QPainter *painter, const QImage &image, const QPointF &deviceTopLeft)
{
    // Only the transformation changes: a full save of the painter's state costs more than a
    // small image.
    const QTransform world = painter->worldTransform();
    painter->setWorldTransform(pixelWorldTransform(painter));
    // Whole pixel positions let the image be copied without resampling, which would blur it.
    painter->drawImage(QPointF(std::round(deviceTopLeft.x()), std::round(deviceTopLeft.y())), image);
    painter->setWorldTransform(world);
}

// Draws around the origin in the painter's own units and leaves its pen and brush changed. The dot
// comes second so that it lies on top.
void MarkerImage::paintShapes(QPainter *painter, const Look &look)
{
    const double r = look.radius;
    painter->setPen(look.pen);
    painter->setBrush(QBrush(look.fill, Qt::SolidPattern));
    painter->drawEllipse(QRectF(-r, -r, 2 * r, 2 * r));
    if (look.dot.isValid()) {
        painter->setPen(QPen(Qt::black, 1, Qt::SolidLine));
        painter->setBrush(QBrush(look.dot, Qt::SolidPattern));
        painter->drawEllipse(QRectF(-5, -5, 10, 10));
    }
}

bool MarkerImage::draw(QPainter *painter, const Look &look)
{
    if (!isImageable(painter))
        return false;
    const QTransform device = painter->deviceTransform();
    Key key;
    key.look = look;
    key.scale = device.m11();
    key.hints = int(painter->renderHints());
    // The pixel corner the image is placed from, and the centre's place past it.
    const QPointF centre = device.map(QPointF(0, 0));
    const int phases = qMax(1, look.phases);
    // The centre is rounded to steps of 1 / phases pixel. With 4 phases, x = 12.3 gives step 49,
    // corner 12 and phase 1, a quarter pixel past the corner. Because of the floor, x = -0.3 gives
    // step -1, corner -1 and phase 3, so a phase is never negative.
    const QPoint steps(int(std::round(centre.x() * phases)), int(std::round(centre.y() * phases)));
    const QPoint corner(int(std::floor(double(steps.x()) / phases)), int(std::floor(double(steps.y()) / phases)));
    key.phase = steps - corner * phases;
    const int half = halfSide(look, key.scale);
    QHash<Key, QImage> &cache = images();
    auto found = cache.constFind(key);
    if (found == cache.constEnd()) {
        // A full cache is emptied as a whole, and images still in use are painted again as they
        // are needed.
        if (cache.size() >= kMaxImages)
            cache.clear();
        QImage image(2 * half + 1, 2 * half + 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter shapes(&image);
        shapes.setRenderHints(painter->renderHints());
        // Translating before scaling keeps the offset in device pixels. The odd side length leaves
        // half pixels on each side of the one holding the centre.
        shapes.translate(half + double(key.phase.x()) / phases, half + double(key.phase.y()) / phases);
        shapes.scale(key.scale, key.scale);
        paintShapes(&shapes, look);
        // Painting must end before the image goes into the cache, as copying an image that is
        // being painted duplicates its pixels.
        shapes.end();
        found = cache.insert(key, image);
    }
    // Puts pixel (half, half) of the image on the corner: with corner 12 and half 18, the left
    // edge is at -6.
    blit(painter, found.value(), QPointF(corner - QPoint(half, half)));
    return true;
}

bool MarkerImage::drawBox(QPainter *painter, const QRectF &rect, double radius, const QPen &pen, const QBrush &brush)
{
    if (!isImageable(painter))
        return false;
    const QTransform device = painter->deviceTransform();
    BoxKey key;
    key.scale = device.m11();
    // A width of 50.3 at scale 1.5 is 75.45 and becomes 75 pixels.
    key.size = QSize(int(std::round(rect.width() * key.scale)), int(std::round(rect.height() * key.scale)));
    key.radius = radius;
    key.pen = pen;
    key.brush = brush;
    key.hints = int(painter->renderHints());
    QHash<BoxKey, QImage> &cache = boxes();
    auto found = cache.constFind(key);
    if (found == cache.constEnd()) {
        if (cache.size() >= kMaxBoxes)
            cache.clear();
        // The margin on every side holds the part of the outline that falls outside the rectangle.
        QImage image(key.size + QSize(2 * kBoxMargin, 2 * kBoxMargin), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter shapes(&image);
        shapes.setRenderHints(painter->renderHints());
        shapes.translate(kBoxMargin, kBoxMargin);
        shapes.scale(key.scale, key.scale);
        shapes.setPen(pen);
        shapes.setBrush(brush);
        // Dividing the rounded size by the scale makes the edges meet whole pixels: 75 pixels at
        // 1.5 are drawn as 50 units. The radius stays in the caller's units and is scaled by the
        // painter.
        shapes.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(key.size) / key.scale), radius, radius);
        shapes.end();
        found = cache.insert(key, image);
    }
    // Steps back by the margin so that the box, not the image's edge, meets the rectangle's
    // corner. There are no phases here; blit rounds the place to a whole pixel.
    blit(painter, found.value(), device.map(rect.topLeft()) - QPointF(kBoxMargin, kBoxMargin));
    return true;
}

QTransform MarkerImage::snappedTransform(const QPainter *painter, const QPointF &point)
{
    const QTransform device = painter->deviceTransform();
    const QPointF at = device.map(point);
    const double scale = device.m11();
    // Applied from left to right: the point moves to the origin, is scaled, and lands on the
    // nearest device pixel. If it maps to x = 40.6 at scale 1.5, it goes to 41, and something 2
    // units to its right to 44. The last factor cancels the device's own transformation. Only the
    // horizontal scale is read, so both axes must share it.
    return QTransform::fromTranslate(-point.x(), -point.y()) * QTransform::fromScale(scale, scale)
           * QTransform::fromTranslate(std::round(at.x()), std::round(at.y()))
           * pixelWorldTransform(painter);
}

// With a pixel ratio of 2 the result is a scale of 0.5, which the device doubles back to 1. The
// device transformation must be invertible, as it is wherever isImageable holds.
QTransform MarkerImage::pixelWorldTransform(const QPainter *painter)
{
    // What remains once the world transformation is undone is the device's own (its pixel
    // ratio); undone too, one unit is a device pixel.
    return painter->deviceTransform().inverted() * painter->worldTransform();
}

