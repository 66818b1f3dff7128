/*
 * Writes painting out as bytes instead of pixels: a painter on the record drives a QPaintEngine
 * that appends a command byte and its arguments to one stream. Changed state arrives through
 * updateState ahead of the draw call that uses it, so the bytes follow the order of painting. Text
 * can take a second route, noteText, which goes round that state tracking and so writes the
 * painter's state itself. Both routes share the engine's stream, and bytes() returns what it
 * holds.
 */
#include "graphics/paintrecord.h"

#include <QBrush>
#include <QDataStream>
#include <QFont>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QRegion>
#include <QSize>
#include <QTransform>
#include <private/qtextengine_p.h>

namespace {
// The record's commands, each written before its arguments.
enum Command : quint8 {
    State = 1,
    Rects,
    Lines,
    Ellipse,
    Path,
    Points,
    Polygon,
    Pixmap,
    TiledPixmap,
    Image,
    Text,
    NotedText,
};

// A brush's texture by its key: QDataStream would write its pixels out as a PNG.
void writeBrush(QDataStream &out, const QBrush &brush)
{
    // A cache key identifies pixels just within the running process, so bytes holding one can be
    // compared in that run but not with those of a later one.
    if (brush.style() == Qt::TexturePattern) {
        out << quint8(brush.style()) << brush.transform();
        out << (brush.textureImage().isNull() ? brush.texture().cacheKey() : brush.textureImage().cacheKey());
        return;
    }
    out << brush;
}

void writePen(QDataStream &out, const QPen &pen)
{
    // Written field by field, since QDataStream's own pen format includes the brush and would
    // bring a texture's pixels back in.
    out << quint8(pen.style()) << quint8(pen.capStyle()) << quint8(pen.joinStyle()) << pen.widthF()
        << pen.miterLimit() << pen.isCosmetic();
    if (pen.style() == Qt::CustomDashLine)
        out << pen.dashPattern() << pen.dashOffset();
    writeBrush(out, pen.brush());
}
} // namespace

class PaintRecord::Engine : public QPaintEngine
{
public:
    // Every feature: the painter hands each command over as it was given, none turned into
    // paths or images on the way.
    Engine()
        : QPaintEngine(AllFeatures)
        , m_out(&m_bytes, QIODevice::WriteOnly)
    {
        m_out.setVersion(QDataStream::Qt_5_15);
    }

    QByteArray bytes() const { return m_bytes; }

    // Nothing is reset here, so a second painter on the same record adds to the bytes of the
    // first.
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }

    // Qt passes the parts that changed, not the whole state. The mask goes first so that the
    // values after it can be told apart: a new pen and opacity give DirtyPen | DirtyOpacity, then
    // the pen, then the opacity. The tests must keep a fixed order that a reader of the mask can
    // follow.
    void updateState(const QPaintEngineState &state) override
    {
        const DirtyFlags dirty = state.state();
        m_out << quint8(State) << quint32(dirty);
        if (dirty & DirtyPen)
            writePen(m_out, state.pen());
        if (dirty & DirtyBrush)
            writeBrush(m_out, state.brush());
        if (dirty & DirtyBrushOrigin)
            m_out << state.brushOrigin();
        if (dirty & DirtyBackground)
            writeBrush(m_out, state.backgroundBrush());
        if (dirty & DirtyBackgroundMode)
            m_out << quint8(state.backgroundMode());
        if (dirty & DirtyFont)
            m_out << state.font();
        if (dirty & DirtyTransform)
            m_out << state.transform();
        if (dirty & DirtyClipEnabled)
            m_out << state.isClipEnabled();
        // The same region clips differently when it replaces the clip or intersects it, so the
        // operation goes with it.
        if (dirty & DirtyClipRegion)
            m_out << quint8(state.clipOperation()) << state.clipRegion();
        if (dirty & DirtyClipPath)
            m_out << quint8(state.clipOperation()) << state.clipPath();
        if (dirty & DirtyHints)
            m_out << quint32(state.renderHints());
        if (dirty & DirtyCompositionMode)
            m_out << quint8(state.compositionMode());
        if (dirty & DirtyOpacity)
            m_out << state.opacity();
    }

    // The count separates the rectangles from the command that follows. Integer rectangles arrive
    // here too, converted by the base class.
    void drawRects(const QRectF *rects, int rectCount) override
    {
        m_out << quint8(Rects) << rectCount;
        for (int i = 0; i < rectCount; ++i)
            m_out << rects[i];
    }

    void drawLines(const QLineF *lines, int lineCount) override
    {
        m_out << quint8(Lines) << lineCount;
        for (int i = 0; i < lineCount; ++i)
            m_out << lines[i];
    }

    void drawEllipse(const QRectF &rect) override { m_out << quint8(Ellipse) << rect; }

    void drawPath(const QPainterPath &path) override { m_out << quint8(Path) << path; }

    void drawPoints(const QPointF *points, int pointCount) override
    {
        m_out << quint8(Points) << pointCount;
        for (int i = 0; i < pointCount; ++i)
            m_out << points[i];
    }

    void drawPolygon(const QPointF *points, int pointCount, PolygonDrawMode mode) override
    {
        // The mode separates drawings with equal points: an open polyline, or a fill by the
        // odd-even or winding rule.
        m_out << quint8(Polygon) << quint8(mode) << pointCount;
        for (int i = 0; i < pointCount; ++i)
            m_out << points[i];
    }

    void drawPixmap(const QRectF &rect, const QPixmap &pixmap, const QRectF &source) override
    {
        m_out << quint8(Pixmap) << rect << pixmap.cacheKey() << source;
    }

    void drawTiledPixmap(const QRectF &rect, const QPixmap &pixmap, const QPointF &offset) override
    {
        m_out << quint8(TiledPixmap) << rect << pixmap.cacheKey() << offset;
    }

    void drawImage(const QRectF &rect, const QImage &image, const QRectF &source,
                   Qt::ImageConversionFlags flags) override
    {
        m_out << quint8(Image) << rect << image.cacheKey() << source << quint32(flags);
    }

    void drawTextItem(const QPointF &at, const QTextItem &textItem) override
    {
        // The glyphs as laid out, with the characters they came from (a glyph run has none).
        const auto &item = static_cast<const QTextItemInt &>(textItem);
        m_out << quint8(Text) << at << textItem.font() << quint32(textItem.renderFlags()) << item.num_chars;
        for (int i = 0; i < item.num_chars; ++i)
            m_out << item.chars[i];
        const QGlyphLayout &glyphs = item.glyphs;
        m_out << glyphs.numGlyphs;
        for (int i = 0; i < glyphs.numGlyphs; ++i) {
            // Advances and offsets go out as QFixed's raw integers, in units of 1/64: an advance
            // of 7.5 is written as 480.
            m_out << quint32(glyphs.glyphs[i]) << glyphs.advances[i].value() << glyphs.offsets[i].x.value()
                  << glyphs.offsets[i].y.value();
        }
    }

    // Called outside a draw command, so updateState may not have seen the painter's latest changes
    // yet; the state is read from the painter itself. The clip flag precedes the path, which is
    // written just when there is one.
    void noteText(const QPainter &painter, const QRectF &rect, int flags, const QString &text)
    {
        m_out << quint8(NotedText) << rect << qint32(flags) << text << painter.font() << painter.worldTransform()
              << painter.opacity() << quint32(painter.renderHints()) << quint8(painter.compositionMode())
              << quint8(painter.layoutDirection()) << quint8(painter.backgroundMode()) << painter.hasClipping();
        writePen(m_out, painter.pen());
        writeBrush(m_out, painter.background());
        if (painter.hasClipping())
            m_out << painter.clipPath();
    }

private:
    // Must stay declared before m_out, which is built on its address and has to be destroyed
    // first.
    QByteArray m_bytes;
    QDataStream m_out;
};

PaintRecord::PaintRecord()
    : m_engine(std::make_unique<Engine>())
{
}

// Defined here because unique_ptr needs the complete Engine to delete it.
PaintRecord::~PaintRecord() = default;

QByteArray PaintRecord::bytes() const
{
    return m_engine->bytes();
}

bool PaintRecord::noteText(QPainter *painter, const QRectF &rect, int flags, const QString &text)
{
    auto *record = dynamic_cast<PaintRecord *>(painter->device());
    if (!record)
        return false;
    record->m_engine->noteText(*painter, rect, flags, text);
    return true;
}

QPaintEngine *PaintRecord::paintEngine() const
{
    return m_engine.get();
}

int PaintRecord::metric(PaintDeviceMetric metric) const
{
    // Large enough that nothing is outside it.
    constexpr int kSide = 1 << 20;
    return screenMetric(metric, QSize(kSide, kSide));
}

int PaintRecord::screenMetric(PaintDeviceMetric metric, const QSize &size)
{
    constexpr int kDpi = 96;
    switch (metric) {
    case PdmWidth:
        return size.width();
    case PdmHeight:
        return size.height();
    case PdmWidthMM:
        // 25.4 mm to the inch, in whole numbers: 1920 pixels give 1920 * 254 / 960 = 508 mm. The
        // 64-bit product keeps sides above some 8.4 million pixels from overflowing an int.
        return int(qint64(size.width()) * 254 / (kDpi * 10));
    case PdmHeightMM:
        return int(qint64(size.height()) * 254 / (kDpi * 10));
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
        // Qt divides this answer by the same scale, so returning the scale itself means a ratio of
        // exactly 1.
        return int(devicePixelRatioFScale());
    }
    return 0;
}
