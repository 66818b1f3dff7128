#include "graphics/graphicsgridsidebar.h"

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
    if (labels == m_labels && transform == m_transform)
        return;
    m_labels = labels;
    m_transform = transform;
    update();
}

void GraphicsGridSideBar::onViewVisible(bool visible)
{
    setVisible(visible);
}
