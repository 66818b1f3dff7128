#include "graphics/graphicsview.h"

#include "app/vornsetting.h"

GraphicsView::GraphicsView(QWidget *parent)
    : QGraphicsView(parent)
{
}

void GraphicsView::setDocument(Document *document)
{
    m_document = document;
    m_floorPlan = nullptr;
}

void GraphicsView::setFloorPlan(FloorPlan *plan)
{
    m_floorPlan = plan;
}

void GraphicsView::refresh()
{
    viewport()->update();
}

void GraphicsView::setMode(eAppMode mode)
{
    m_mode = mode;
    refresh();
}

void GraphicsView::setCurrentDragMode()
{
    const int mode = VornSetting::getInstance()->getInt(QStringLiteral("drag_mode"), 1);
    setDragMode(mode == 2 ? QGraphicsView::RubberBandDrag : QGraphicsView::ScrollHandDrag);
}

void GraphicsView::showEvent(QShowEvent *event)
{
    emit sigViewVisible(true);
    QGraphicsView::showEvent(event);
}

void GraphicsView::hideEvent(QHideEvent *event)
{
    emit sigViewVisible(false);
    QGraphicsView::hideEvent(event);
}
