#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QGraphicsTextItem>
#include <QImage>
#include <QPen>
#include <QSizeF>

// The text under a node marker: a rounded white box with the marker's name and whatever its
// class adds, centred under the marker. A child of the marker, so it moves, hides and goes
// with it; bold while the marker is selected.
//
// On a raster device without rotation the box and its text are drawn once into an image,
// kept until the text, font, colours, size or device scale change, and blitted at the
// nearest device pixel: a busy plan repaints thousands of labels that rarely change.
class GraphicsNodeLabel : public QGraphicsTextItem
{
    Q_OBJECT
public:
    explicit GraphicsNodeLabel(QGraphicsObject *parent);

    // Does nothing when both the text and the bold state are those shown already.
    void setText(const QString &text, bool bold);
    bool isBold() const { return m_bold; }

    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // The box's outline and fill.
    static QPen m_pen;
    static QBrush m_brush;

    // The image the last paint blitted; null before one, or after a paint on a device that
    // takes the shapes themselves.
    const QImage &cachedImage() const { return m_image; }

private:
    // The box and text as they are drawn, into any device.
    void paintLabel(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget);

    // What the image was drawn for.
    struct Look
    {
        int revision = -1; // the document's
        QFont font;
        QColor color;
        QPen pen;
        QBrush brush;
        QSizeF size;
        double scale = 0;
        int hints = 0;
        bool operator==(const Look &other) const;
    };

    bool m_bold = false;
    // Below the marker's edge (20, or 22 for the larger bold marker); a stationary
    // trackable's pin ends at its position, so its label sits just 10 down.
    bool m_placedLow = true;
    Look m_look;
    QImage m_image;
    // The document's text or formats changed since the image was drawn.
    bool m_textChanged = true;
};
