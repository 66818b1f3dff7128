#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QGraphicsTextItem>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QVector>

class QTextDocument;

// The text under a node marker: a rounded white box with the marker's name and whatever its
// class adds, centred under the marker. A child of the marker, so it moves, hides and goes
// with it; bold while the marker is selected.
//
// The label lays its text out itself, as the item's text document would, in one document
// shared by every label, and keeps the glyphs: a plan of thousands of markers would otherwise
// hold a document, its layout and its editing control for each of them, and making them is
// most of the time a large import's plan takes to appear. The item's own document is filled
// only when something asks for it (document()), and follows the label from then on; the text
// interface below (which hides the item's own) reads and sets the label's text.
//
// On a raster device without rotation the box comes from an image shared by every label of
// its size and the text from the kept glyphs, both at the nearest device pixel: a busy plan
// repaints thousands of labels that rarely change.
class GraphicsNodeLabel : public QGraphicsTextItem
{
    Q_OBJECT
public:
    explicit GraphicsNodeLabel(QGraphicsObject *parent);

    // Does nothing when both the text and the bold state are those shown already.
    void setText(const QString &text, bool bold);
    bool isBold() const { return m_bold; }

    // The text item's text interface, on the label's own text.
    QString toPlainText() const;
    void setPlainText(const QString &text);
    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    QColor defaultTextColor() const { return m_color; }
    void setDefaultTextColor(const QColor &color);
    // The item's text document, filled with the label's text, font and colour on first use;
    // an edit of its text is the label's from then on.
    QTextDocument *document() const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // The box's outline and fill.
    static QPen m_pen;
    static QBrush m_brush;

private:
    // The glyphs of one line, placed where a text item draws it.
    struct Line
    {
        QPointF at;
        QList<QGlyphRun> runs;
    };

    // Shows text in font: laid out anew, and put into the item's document once it is filled.
    void showText(const QString &text, const QFont &font);
    // Lays the text out in the font anew: the bounds and the glyphs.
    void layOut();
    // The box and text as shapes, for any device.
    void paintLabel(QPainter *painter, const QStyleOptionGraphicsItem *option);
    // Puts the label's text, font and colour into the item's document once it is filled.
    void fillDocument() const;

    QString m_text;
    QFont m_font;
    QColor m_color;
    bool m_bold = false;
    // Below the marker's edge (20, or 22 for the larger bold marker); a stationary
    // trackable's pin ends at its position, so its label sits just 10 down.
    bool m_placedLow = true;
    QRectF m_bounds;
    QVector<Line> m_lines;
    // The item's document has been asked for and follows the label.
    mutable bool m_documentFilled = false;
    // The label is writing into the item's document (its change is not an edit to take back).
    mutable bool m_filling = false;
};
