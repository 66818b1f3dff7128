/*
 * Records painting as lists of shapes. QPainter drives the private engine, which remembers the
 * current pen, brush, font and transform and stores each shape in device coordinates together with
 * the state it needs. The device's accessors return copies mapped back through m_fromDevice, so
 * setBase() may come after painting and affects the reads that follow it; before that, results are
 * in device coordinates. The lists are not cleared between painters, so a second painting adds to
 * the first.
 */
#include "support/recordingpaintdevice.h"

#include <QPaintEngineState>
#include <QStringList>
#include <QTextItem>

#include <climits>

class RecordingPaintDevice::Engine : public QPaintEngine
{
public:
    // Claiming all features keeps QPainter from emulating some of them, which would turn shapes
    // into other shapes or images before they arrive here.
    Engine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState &state) override
    {
        // The painter flags only what changed, so each part not flagged keeps its earlier value
        // for the next shapes.
        if (state.state() & DirtyPen)
            pen = state.pen();
        if (state.state() & DirtyBrush)
            brush = state.brush();
        if (state.state() & DirtyFont)
            font = state.font();
        if (state.state() & DirtyTransform)
            transform = state.transform();
    }

    void drawLines(const QLineF *drawn, int count) override
    {
        // Mapped at once, because the painter's transform may change before the next shape: under
        // a translation by (1000, 700), a line starting at (0, 0) is kept as starting at (1000,
        // 700).
        for (int i = 0; i < count; ++i)
            lines.append({transform.map(drawn[i]), pen});
    }
    void drawLines(const QLine *drawn, int count) override
    {
        for (int i = 0; i < count; ++i)
            lines.append({transform.map(QLineF(drawn[i])), pen});
    }
    void drawRects(const QRectF *drawn, int count) override
    {
        // mapRect() gives the upright bounding rectangle, so under a rotation the record is larger
        // than the rectangle drawn.
        for (int i = 0; i < count; ++i)
            rects.append({transform.mapRect(drawn[i]), pen});
    }
    void drawRects(const QRect *drawn, int count) override
    {
        for (int i = 0; i < count; ++i)
            rects.append({transform.mapRect(QRectF(drawn[i])), pen});
    }
    void drawEllipse(const QRectF &bounds) override { ellipses.append({transform.mapRect(bounds), pen, brush}); }
    void drawTextItem(const QPointF &at, const QTextItem &item) override
    {
        // Only the position is mapped; the font stays as the painter had it, without the
        // transform's scale.
        texts.append({item.text(), transform.map(at), font, pen});
    }
    void drawPixmap(const QRectF &target, const QPixmap &, const QRectF &) override
    {
        // Pixmaps and images share one count and one list; their pixels are not kept.
        ++images;
        imageRects.append(transform.mapRect(target));
    }
    void drawImage(const QRectF &target, const QImage &, const QRectF &, Qt::ImageConversionFlags) override
    {
        ++images;
        imageRects.append(transform.mapRect(target));
    }
    void drawPath(const QPainterPath &drawn) override { paths.append({transform.map(drawn), pen, brush}); }
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode) override
    {
        QPolygonF polygon;
        for (int i = 0; i < count; ++i)
            polygon << points[i];
        // Neither the mode nor the pen is kept, so an open polyline is recorded just like a closed
        // polygon.
        polygons.append({transform.map(polygon), brush});
    }

    QPen pen;
    QBrush brush;
    QFont font;
    QTransform transform;
    QList<Line> lines;
    QList<Text> texts;
    QList<Ellipse> ellipses;
    QList<Rect> rects;
    QList<Path> paths;
    QList<Polygon> polygons;
    QList<QRectF> imageRects;
    int images = 0;
};

RecordingPaintDevice::RecordingPaintDevice(const QSize &size)
    : m_size(size)
    , m_engine(new Engine)
{
}

RecordingPaintDevice::~RecordingPaintDevice()
{
    // QPaintDevice does not delete the engine it hands out, so this class owns it; a painter on
    // the device has to end before this.
    delete m_engine;
}

QPaintEngine *RecordingPaintDevice::paintEngine() const
{
    return m_engine;
}

void RecordingPaintDevice::setBase(const QTransform &base)
{
    // With a base translating by (1000, 700), the device point (1100, 750) comes back as (100,
    // 50). QTransform returns the identity for a matrix without an inverse.
    m_fromDevice = base.inverted();
}

QList<RecordingPaintDevice::Line> RecordingPaintDevice::lines() const
{
    QList<Line> result;
    // The loop variable is a copy, so the engine's record stays in device coordinates and a
    // repeated call, or one after another setBase(), maps from the same start.
    for (Line line : m_engine->lines) {
        line.line = m_fromDevice.map(line.line);
        result.append(line);
    }
    return result;
}

QList<RecordingPaintDevice::Text> RecordingPaintDevice::texts() const
{
    QList<Text> result;
    for (Text text : m_engine->texts) {
        text.baseline = m_fromDevice.map(text.baseline);
        result.append(text);
    }
    return result;
}

QList<RecordingPaintDevice::Ellipse> RecordingPaintDevice::ellipses() const
{
    QList<Ellipse> result;
    for (Ellipse ellipse : m_engine->ellipses) {
        // Pen widths are not mapped back, here or in the other accessors; only the geometry is.
        ellipse.bounds = m_fromDevice.mapRect(ellipse.bounds);
        result.append(ellipse);
    }
    return result;
}

QList<RecordingPaintDevice::Rect> RecordingPaintDevice::rects() const
{
    QList<Rect> result;
    for (Rect rect : m_engine->rects) {
        rect.rect = m_fromDevice.mapRect(rect.rect);
        result.append(rect);
    }
    return result;
}

QList<RecordingPaintDevice::Path> RecordingPaintDevice::paths() const
{
    QList<Path> result;
    for (Path path : m_engine->paths) {
        path.path = m_fromDevice.map(path.path);
        result.append(path);
    }
    return result;
}

QList<RecordingPaintDevice::Polygon> RecordingPaintDevice::polygons() const
{
    QList<Polygon> result;
    for (Polygon polygon : m_engine->polygons) {
        polygon.polygon = m_fromDevice.map(polygon.polygon);
        result.append(polygon);
    }
    return result;
}

QList<QRectF> RecordingPaintDevice::imageRects() const
{
    QList<QRectF> result;
    for (const QRectF &rect : m_engine->imageRects)
        result.append(m_fromDevice.mapRect(rect));
    return result;
}

QStringList RecordingPaintDevice::textStrings() const
{
    QStringList result;
    // Follows drawing order, so an index here matches the same index in texts().
    for (const Text &text : m_engine->texts)
        result.append(text.text);
    return result;
}

int RecordingPaintDevice::imagesDrawn() const
{
    return m_engine->images;
}

int RecordingPaintDevice::metric(PaintDeviceMetric metric) const
{
    // A 96-dpi screen of that size: text is laid out for its resolution.
    constexpr int kDpi = 96;
    switch (metric) {
    case PdmWidth:
        return m_size.width();
    case PdmHeight:
        return m_size.height();
    case PdmWidthMM:
        // Pixels to millimetres at 25.4 mm per inch, in whole numbers: 2000 * 254 / 960 gives 529.
        // The 64-bit product can't overflow for an int width.
        return int(qint64(m_size.width()) * 254 / (kDpi * 10));
    case PdmHeightMM:
        return int(qint64(m_size.height()) * 254 / (kDpi * 10));
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return kDpi;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        // Qt reads this metric as the ratio times a fixed scale, so the bare scale means 1, in
        // agreement with the case above.
        return int(devicePixelRatioFScale());
    }
    return 0;
}
