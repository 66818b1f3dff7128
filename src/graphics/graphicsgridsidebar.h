#pragma once

#include <QPair>
#include <QPointF>
#include <QString>
#include <QTransform>
#include <QVector>
#include <QWidget>

// A ruler strip beside the floor-plan view that prints the labels of the view's grid
// lines: the left strip (19 pixels wide) those of the horizontal lines, turned to read
// upwards; the strip along the view's top edge (26 pixels high) those of the vertical ones.
// It keeps the labels and transform of the view's last grid paint and follows the view's
// visibility. A label is centred on its line; near an end of the strip it is moved in until
// its whole text shows.
class GraphicsGridSideBar : public QWidget
{
    Q_OBJECT
public:
    enum Orientation {
        Vertical = 0,  // left of the view
        Horizontal = 1 // along the view's edge
    };

    explicit GraphicsGridSideBar(QWidget *parent = nullptr);

    Orientation orientation() const { return m_orientation; }
    void setOrientation(const Orientation &orientation);

public slots:
    // Two label lists, the ordinary ones and the emphasised ones (drawn bold), each label with
    // its point before transform; repaints only when labels or transform changed. Labels of
    // another orientation are ignored.
    void onPaintGrid(QVector<QVector<QPair<QString, QPointF>>> labels, QTransform transform, int orientation);
    void onViewVisible(bool visible);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Orientation m_orientation = Vertical;
    QVector<QVector<QPair<QString, QPointF>>> m_labels;
    QTransform m_transform;
};
