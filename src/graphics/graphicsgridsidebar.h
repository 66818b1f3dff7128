#pragma once

#include <QPair>
#include <QPointF>
#include <QString>
#include <QTransform>
#include <QVector>
#include <QWidget>

// A ruler strip beside the floor-plan view that prints the labels of the view's grid
// lines: the left strip those of the horizontal lines, the bottom strip those of the
// vertical ones. It follows the view's visibility.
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
    // Labels of another orientation are ignored.
    void onPaintGrid(QVector<QVector<QPair<QString, QPointF>>> labels, QTransform transform, int orientation);
    void onViewVisible(bool visible);

private:
    Orientation m_orientation = Vertical;
    QVector<QVector<QPair<QString, QPointF>>> m_labels;
    QTransform m_transform;
};
