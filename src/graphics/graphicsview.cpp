#include "graphics/graphicsview.h"

#include "app/vornsetting.h"
#include "graphics/graphicsscene.h"

GraphicsView::GraphicsView(QWidget *parent)
    : QGraphicsView(parent)
    , m_scene(new GraphicsScene(this))
{
    setScene(m_scene);
}

void GraphicsView::setDocument(Document *document)
{
    m_document = document;
    m_floorPlan = nullptr;
    m_scene->setDocument(document);
    m_scene->setFloorPlan(nullptr);
}

void GraphicsView::setFloorPlan(FloorPlan *plan)
{
    m_floorPlan = plan;
    m_scene->setFloorPlan(plan);
}

void GraphicsView::refresh()
{
    m_scene->refresh(true);
    viewport()->update();
}

void GraphicsView::setMode(eAppMode mode)
{
    m_mode = mode;
    m_scene->setMode(mode);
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
