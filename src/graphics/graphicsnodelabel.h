#pragma once

#include <QBrush>
#include <QFont>
#include <QGraphicsTextItem>
#include <QPen>
#include <QPointF>
#include <QStaticText>
#include <QVector>

// The text under a node marker: a rounded white box with the marker's name and whatever its
// class adds, centred under the marker. A child of the marker, so it moves, hides and goes
// with it; bold while the marker is selected.
//
// On a raster device without rotation the box comes from an image shared by every label of
// its size and the text from glyph runs laid out once per text and font, both at the nearest
// device pixel: a busy plan repaints thousands of labels that rarely change.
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

private:
    // One line of the text as the fast paint draws it: where its top left corner lies in the
    // label, and its text.
    struct Line
    {
        QPointF at;
        QStaticText text;
    };
    // The lines as the next fast paint draws them, laid out anew after a change of the text
    // or font.
    const QVector<Line> &lines();
    // The box and text as shapes, for any device.
    void paintLabel(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget);

    bool m_bold = false;
    // Below the marker's edge (20, or 22 for the larger bold marker); a stationary
    // trackable's pin ends at its position, so its label sits just 10 down.
    bool m_placedLow = true;
    QVector<Line> m_lines;
    // The font m_lines were laid out in.
    QFont m_linesFont;
    // The document's text or formats changed since m_lines were laid out.
    bool m_textChanged = true;
};
