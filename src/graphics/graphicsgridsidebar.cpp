#include "graphics/graphicsgridsidebar.h"

#include <QPainter>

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

    for (int list = 0; list < m_labels.size() && list < 2; ++list) {
        painter.setFont(list == 0 ? regular : bold);
        painter.setPen(list == 0 ? QColor(Qt::darkGray) : emphasised);
        for (const QPair<QString, QPointF> &label : m_labels.at(list)) {
            const QPointF at = label.second;
            if (m_orientation == Vertical) {
                painter.save();
                painter.translate(at.x() + 10, at.y());
                painter.rotate(-90);
                painter.drawText(QRectF(-75, -10, 150, 20), Qt::AlignCenter, label.first);
                painter.restore();
            } else {
                painter.drawText(QRectF(at.x() - 75, 0, 150, 20), Qt::AlignCenter, label.first);
            }
        }
    }
}
