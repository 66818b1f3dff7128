#pragma once

#include <QByteArray>
#include <QPaintDevice>

#include <memory>

class QPaintEngine;
class QPainter;
class QRectF;
class QSize;
class QString;

// A device that keeps what is painted on it as the list of the painter's commands, each with
// the state it is drawn in (pen, brush, font, transform, clip, hints, opacity, composition).
// Two records alike are the same drawing: replayed on any device they give the same pixels.
// Images and pixmaps are kept by their cache keys, which Qt changes whenever their pixels do;
// text by its characters and glyphs in its font. Nothing is rasterised: a record costs what
// the painting code costs to run.
class PaintRecord : public QPaintDevice
{
public:
    PaintRecord();
    ~PaintRecord() override;
    PaintRecord(const PaintRecord &) = delete;
    PaintRecord &operator=(const PaintRecord &) = delete;

    // What was painted since the device was made; complete once the painter has ended.
    QByteArray bytes() const;

    // A text drawn by QPainter::drawText(rect, flags, text), when the painter paints on a
    // record: kept as it is given, with every state of the painter it is drawn in, rather
    // than laid out into glyphs first (the same text in the same state draws the same glyphs,
    // and laying it out costs more than the rest of a marker). False on other devices.
    static bool noteText(QPainter *painter, const QRectF &rect, int flags, const QString &text);

    QPaintEngine *paintEngine() const override;

    // The metrics of a 96-dpi screen of that size in pixels, for a device that stands in for
    // one (text is laid out for its resolution).
    static int screenMetric(PaintDeviceMetric metric, const QSize &size);

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class Engine;
    std::unique_ptr<Engine> m_engine;
};
