#pragma once

#include <QColor>
#include <QPen>

class QBrush;
class QImage;
class QPainter;
class QPointF;
class QRectF;
class QTransform;

// The plan's repeated shapes (marker discs, label boxes, the round ends of traces) drawn from
// one image per look instead of as shapes: a busy plan paints thousands of identical ones,
// each antialiased outline costing more than a blit. Images are made per look and device
// scale on first use, shared by every item and blitted at whole device pixels. Only raster
// devices without rotation or shear take images (isImageable); printing and exports keep
// drawing shapes.
class MarkerImage
{
public:
    // A disc of the given radius (in the painter's units, as pen widths are), outlined with
    // pen, and an optional inner dot of radius 5 outlined in black 1 px.
    struct Look
    {
        QPen pen;
        QColor fill;
        QColor dot; // invalid: no dot
        double radius = 10;
        // Sub-pixel places per axis the centre may take: 1 puts it on the nearest pixel
        // corner, 4 within an eighth of a pixel of where it belongs.
        int phases = 1;
        bool operator==(const Look &other) const;
    };

    // Draws the look centred on the painter's origin; false, drawing nothing, when the
    // painter's device must take shapes.
    static bool draw(QPainter *painter, const Look &look);
    // The look as shapes, with the painter's render hints; what the image holds.
    static void paintShapes(QPainter *painter, const Look &look);

    // A rounded box at rect (item coordinates), its corner at the nearest device pixel and its
    // size rounded to whole device pixels, from an image shared by every box of that size and
    // look; false, drawing nothing, when the painter's device must take shapes.
    static bool drawBox(QPainter *painter, const QRectF &rect, double radius, const QPen &pen, const QBrush &brush);
    // A world transformation for the painter that keeps its scale but puts the item point at
    // the nearest device pixel: what draws over a box of drawBox lands where it would on the box.
    static QTransform snappedTransform(const QPainter *painter, const QPointF &point);

    // A raster device whose transformation is a translation and an equal scale on both axes.
    static bool isImageable(const QPainter *painter);
    // Draws image with its top left pixel at the device pixel nearest to deviceTopLeft, one
    // image pixel a device pixel.
    static void blit(QPainter *painter, const QImage &image, const QPointF &deviceTopLeft);
    // The world transformation under which one unit of the painter is one device pixel.
    static QTransform pixelWorldTransform(const QPainter *painter);

    // Looks kept at most (with their sub-pixel places); the cache starts afresh beyond it.
    static constexpr int kMaxImages = 4096;
    // Device pixels round a box in its image (drawBox): the outline's smoothing reaches half
    // a pixel out.
    static constexpr int kBoxMargin = 1;
};
