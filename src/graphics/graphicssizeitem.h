#pragma once

#include <QBrush>
#include <QGraphicsObject>
#include <QGraphicsTextItem>
#include <QLineF>
#include <QPen>
#include <QPointF>

// The red measuring line with which the user calibrates the scale of a plan picture: the two
// end handles are dragged onto two points whose real distance is known, the length text in
// the middle is clicked, the real length typed and confirmed; the line then announces the
// plan scale that makes it that long (ScaleValueChanged). It shows its current length in
// metres, upright and 14 points high at any zoom and direction.
//
// The value it holds is the plan scale s ("image_scale"): a length of d scene units is
// d / 10 × s metres.
class GraphicsSizeItem : public QGraphicsObject
{
    Q_OBJECT
public:
    // Where the length text sits: below or above the line.
    enum ePlace {
        Below = 0,
        Above = 1
    };
    // How the length text reads and writes lengths.
    enum eMeasure {
        Metric = 0,
        Imperial = 1
    };

    // An end handle: a small circle with two ticks across the line.
    class SideItem : public QGraphicsItem
    {
    public:
        explicit SideItem(GraphicsSizeItem *line);
        QRectF boundingRect() const override;
        QPainterPath shape() const override;
        void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
        int type() const override;

    protected:
        QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

    private:
        GraphicsSizeItem *m_line;
    };

    // Holds the length text in the middle of the line, turned along it; draws nothing itself.
    class LengthItem : public QGraphicsItem
    {
    public:
        // The editable length in metres.
        class TextItem : public QGraphicsTextItem
        {
        public:
            TextItem(LengthItem *parent, eMeasure measure);
            void setValue(double metres);
            double getValue() const { return m_value; }
            eMeasure measure() const { return m_measure; }
            // Rebuilds the text from the value; below 0.0001 m the text is empty.
            void showText();
            // The typed length in metres; 0 for text that reads as no length.
            double parseText() const;
            static double parseMetric(const QString &text);
            static double parseImperial(const QString &text);
            void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

        protected:
            void keyPressEvent(QKeyEvent *event) override;
            void focusOutEvent(QFocusEvent *event) override;

        private:
            double m_value = 0;
            bool m_cancel = false;
            eMeasure m_measure;
        };

        LengthItem(GraphicsSizeItem *line, ePlace place, eMeasure measure);
        QRectF boundingRect() const override;
        QPainterPath shape() const override;
        void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

        // Shows the length and places the text below or above the line.
        void setValue(double metres);
        double getValue() const;
        // A typed length, handed to the line.
        void onValueChanged(double metres);
        TextItem *textItem() const { return m_text; }

    private:
        GraphicsSizeItem *m_line;
        TextItem *m_text;
        ePlace m_place;
    };

    explicit GraphicsSizeItem(double value);

    double getValue() const { return m_value; }
    void setValue(double value);
    // Turns the length label along the line, shows the length and centres the label.
    void adjustText();
    // A length typed by the user, in metres: announces the plan scale that gives the line
    // that length. Ignored while both ends are on one point.
    void setTextValue(double metres);
    // The ends in scene coordinates.
    QLineF getPosition() const;
    // Places the handles at the line's points and makes its first point the centre of the
    // item's own transformations.
    void setPosition(const QLineF &line);
    void setPosition(const QPointF &first, const QPointF &second);
    void setPosition(double x1, double y1, double x2, double y2);
    // Re-reads both ends from the handles after one moved.
    void adjust();

    LengthItem *lengthItem() const { return m_length; }
    SideItem *firstHandle() const { return m_first; }
    SideItem *secondHandle() const { return m_second; }

    int type() const override;
    QPainterPath shape() const override;
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void ScaleValueChanged(double value);
    void PositionChanged();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    void readEnds();

    double m_value;
    QPointF m_p1;
    QPointF m_p2;
    SideItem *m_first = nullptr;
    SideItem *m_second = nullptr;
    LengthItem *m_length = nullptr;
    QPen m_pen;
    QBrush m_brush;
    // The size of one screen pixel in item units at the last paint; the arrowheads reach
    // that far beyond the line's stroke.
    double m_pixel = 1;
};
