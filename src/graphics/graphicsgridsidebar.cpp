#include "graphics/graphicsgridsidebar.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

GraphicsGridSideBar::GraphicsGridSideBar(QWidget *parent)
    : QWidget(parent)
{
}

void GraphicsGridSideBar::setOrientation(const Orientation &orientation)
{
    m_orientation = orientation;
}

void GraphicsGridSideBar::onPaintGrid(QVector<QVector<QPair<QString, QPointF>>> labels, QTransform transform,
                                      int orientation)
{
    if (orientation != m_orientation)
        return;
    const bool transformChanged = transform != m_transform;
    const bool labelsChanged = labels != m_labels;
    if (transformChanged)
        m_transform = transform;
    if (labelsChanged)
        m_labels = labels;
    if (transformChanged || labelsChanged)
        update();
}

void GraphicsGridSideBar::onViewVisible(bool visible)
{
    setVisible(visible);
}

void GraphicsGridSideBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Qt::darkGray);
    painter.setTransform(m_transform);
    if (m_labels.isEmpty())
        return;

    QFont regular = font();
    regular.setPointSize(11);
    QFont bold = regular;
    bold.setWeight(QFont::Bold);
    const QColor emphasised = QColor(Qt::darkGray).darker(200);

    // Each label centred on its line along the strip; one whose text would run over an end of
    // the strip is moved in until it all shows, and left out where it would then lie over
    // another.
    struct Placed
    {
        QString text;
        int list;
        double along;  // the middle of its text along the strip, in the strip's pixels
        double across; // where it stands across the strip
        double half;   // half its text's length, with a pixel to spare
        bool moved;
    };
    const bool vertical = m_orientation == Vertical;
    const double length = vertical ? height() : width();
    QVector<Placed> placed;
    for (int list = 0; list < m_labels.size() && list < 2; ++list) {
        const QFontMetricsF metrics(list == 0 ? regular : bold);
        for (const QPair<QString, QPointF> &label : m_labels.at(list)) {
            const QPointF at = m_transform.map(label.second);
            const double half = metrics.horizontalAdvance(label.first) / 2 + 1;
            if (2 * half > length)
                continue;
            const double line = vertical ? at.y() : at.x();
            const double along = qBound(half, line, length - half);
            // The top strip's labels stand on its upper edge whatever their point's height.
            const double across = vertical ? at.x() : m_transform.map(QPointF(label.second.x(), 0)).y();
            placed.append({label.first, list, along, across, half, along != line});
        }
    }
    std::sort(placed.begin(), placed.end(), [](const Placed &a, const Placed &b) { return a.along < b.along; });
    const auto overlaps = [&placed](int i, int j) {
        return j >= 0 && j < placed.size() && std::abs(placed.at(i).along - placed.at(j).along) < placed.at(i).half + placed.at(j).half;
    };

    painter.setTransform(QTransform());
    for (int i = 0; i < placed.size(); ++i) {
        const Placed &label = placed.at(i);
        if (label.moved && (overlaps(i, i - 1) || overlaps(i, i + 1)))
            continue;
        painter.setFont(label.list == 0 ? regular : bold);
        painter.setPen(label.list == 0 ? QColor(Qt::darkGray) : emphasised);
        if (vertical) {
            painter.save();
            painter.translate(label.across + 10, label.along);
            painter.rotate(-90);
            painter.drawText(QRectF(-75, -10, 150, 20), Qt::AlignCenter, label.text);
            painter.restore();
        } else {
            painter.drawText(QRectF(label.along - 75, label.across, 150, 20), Qt::AlignCenter, label.text);
        }
    }
}
