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

class QGraphicsSceneMouseEvent;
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
// interface below (which hides the item's own) reads and sets the label's text. The text
// item's own event handlers work on its editing control, which comes with the document: every
// event that reaches the label fills the document first, so the label answers keys, focus,
// drags and input methods as a text item with a document of its own does (it takes none of
// them while its text is not interactive, and the event goes on to what lies below).
//
// Under the hand the label is its marker's: a press, click, double click or drag on it acts
// on the marker, and the plan's menus and gestures take the marker for it (actedOn).
//
// On a raster device without rotation the label draws its box from an image shared by every
// label of its size and its text from the kept glyphs, at the nearest device pixel (so it stays
// crisp at every zoom and pixel ratio). Where markers crowd, the scene shows only the labels
// that cover no other (GraphicsScene::thinLabels).
class GraphicsNodeLabel : public QGraphicsTextItem
{
    Q_OBJECT
public:
    explicit GraphicsNodeLabel(QGraphicsObject *parent);
    ~GraphicsNodeLabel() override;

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
    // The text item's interface to its document and control, on the filled document.
    void setTextInteractionFlags(Qt::TextInteractionFlags flags);
    void setHtml(const QString &html);
    QString toHtml() const;

    // The item a person's hand acts on for an item under the pointer: a marker's label stands
    // for its marker (a click selects the marker, a right click gives the marker's menu, a
    // double click opens it, a drag moves it); any other item for itself. The list form keeps
    // the order and gives each item once.
    static QGraphicsItem *actedOn(QGraphicsItem *item);
    static QList<QGraphicsItem *> actedOn(const QList<QGraphicsItem *> &items);

    // Each line's box in item coordinates, where a text item's document puts it: the line's
    // glyphs are drawn there, one pixel to the right as the text item's are.
    QList<QRectF> lineRects() const;

    // Left out where it would cover another label (GraphicsScene::thinLabels): hidden, so that
    // no view draws it and the hand never meets it there.
    void setThinned(bool thinned);
    bool isThinned() const { return m_thinned; }
    // When the label was made and when its text or its marker's place last changed, in the
    // order of a count shared by all labels (0: not since it was made): the labels changed
    // most recently are kept first where labels crowd.
    quint64 madeAt() const { return m_madeAt; }
    quint64 changedAt() const { return m_changedAt; }
    // The marker moved.
    void markerMoved();

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    // Mouse presses, moves, releases and double clicks go to the marker the label stands for
    // (actedOn); other events fill the document before the text item's handlers read its
    // control.
    bool sceneEvent(QEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

public:
    // The box's outline and fill.
    static QPen m_pen;
    static QBrush m_brush;

private:
    // The glyphs of one line, placed where a text item draws it.
    struct Line
    {
        QPointF at;
        QRectF rect; // in item coordinates
        QList<QGlyphRun> runs;
    };

    // Shows text in font: laid out anew, and put into the item's document once it is filled.
    void showText(const QString &text, const QFont &font);
    // Lays the text out in the font anew: the bounds and the glyphs.
    void layOut();
    // The box and text as shapes, for any device.
    void paintLabel(QPainter *painter, const QStyleOptionGraphicsItem *option);
    // The box from the shared image and the text from the kept glyphs, at the nearest device
    // pixel; false, drawing nothing, when the painter's device must take shapes.
    bool paintGlyphs(QPainter *painter);
    // Puts the label's text, font and colour into the item's document once it is filled.
    void fillDocument() const;
    // The marker the label stands for under the hand; null for a label whose text takes the
    // mouse, or one under no marker.
    QGraphicsItem *standsFor() const;
    // Hands a mouse event to the marker, its points in the marker's coordinates.
    bool passToMarker(QGraphicsItem *marker, QGraphicsSceneMouseEvent *event);

    QString m_text;
    QFont m_font;
    QColor m_color;
    bool m_bold = false;
    // Below the marker's edge (20, or 22 for the larger bold marker); a stationary
    // trackable's pin ends at its position, so its label sits just 10 down.
    bool m_placedLow = true;
    QRectF m_bounds;
    QVector<Line> m_lines;
    bool m_thinned = false;
    quint64 m_madeAt = 0;
    quint64 m_changedAt = 0;
    // The item's document has been asked for and follows the label.
    mutable bool m_documentFilled = false;
    // The label is writing into the item's document (its change is not an edit to take back).
    mutable bool m_filling = false;
};
