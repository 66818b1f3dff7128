#pragma once

#include <QBrush>
#include <QFont>
#include <QLineF>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTransform>

// A paint device that keeps what is drawn on it as shapes instead of pixels, so a test can
// count lines and read label texts exactly. Everything is kept in the coordinates the test
// painted in: base is the transform the test sets on its painter before handing it over
// (the painter's device coordinates are mapped back through it).
//
//     RecordingPaintDevice device(QSize(2000, 1400));
//     QPainter painter(&device);
//     const QTransform base = QTransform::fromTranslate(1000, 700);
//     painter.setTransform(base);
//     scene.drawTable(&painter);
//     painter.end();
//     device.setBase(base);
//     QCOMPARE(device.lines().size(), 13);
class RecordingPaintDevice : public QPaintDevice
{
public:
    struct Line
    {
        QLineF line;
        QPen pen;
    };
    struct Text
    {
        QString text;
        QPointF baseline; // where the text's first glyph sits
        QFont font;
        QPen pen;
    };
    struct Ellipse
    {
        QRectF bounds;
        QPen pen;
        QBrush brush;
    };
    struct Rect
    {
        QRectF rect;
        QPen pen;
    };
    struct Path
    {
        QPainterPath path;
        QPen pen;
        QBrush brush;
    };
    struct Polygon
    {
        QPolygonF polygon;
        QBrush brush;
    };

    explicit RecordingPaintDevice(const QSize &size);
    ~RecordingPaintDevice() override;

    QPaintEngine *paintEngine() const override;
    void setBase(const QTransform &base);

    QList<Line> lines() const;
    QList<Text> texts() const;
    QList<Ellipse> ellipses() const;
    QList<Rect> rects() const;
    QList<Path> paths() const;
    QList<Polygon> polygons() const;
    QStringList textStrings() const;
    int imagesDrawn() const;
    // Where each image and pixmap was drawn, in drawing order.
    QList<QRectF> imageRects() const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class Engine;
    QSize m_size;
    Engine *m_engine;
    QTransform m_fromDevice;
};
