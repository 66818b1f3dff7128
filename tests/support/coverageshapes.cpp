/*
 * Lets coverage shapes be checked without a view: one group paints an item into an image and
 * compares pixels, another feeds mouse events straight to a shape and reads the codes it signals,
 * and the last places a shape on a scene and selects it. renderItem and pixelAt share one mapping,
 * with the item's origin at the image's centre.
 */
#include "support/coverageshapes.h"

#include "document/coveragelayer.h"
#include "graphics/graphicscoverageitem.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionGraphicsItem>

QImage renderItem(QGraphicsItem *item, bool selectedOption, QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.translate(size.width() / 2, size.height() / 2);
    QStyleOptionGraphicsItem option;
    if (selectedOption)
        option.state |= QStyle::State_Selected;
    item->paint(&painter, &option, nullptr);
    return image;
}

QColor pixelAt(const QImage &image, QPointF itemPoint)
{
    // In a 200 by 200 image the item point (10, -20) is read at pixel (110, 80). Points beyond the
    // image, such as x = 100 here, give an invalid colour.
    return image.pixelColor(int(image.width() / 2 + itemPoint.x()), int(image.height() / 2 + itemPoint.y()));
}

bool sameColor(const QColor &actual, const QColor &expected, int tolerance)
{
    return qAbs(actual.red() - expected.red()) <= tolerance && qAbs(actual.green() - expected.green()) <= tolerance
        && qAbs(actual.blue() - expected.blue()) <= tolerance && qAbs(actual.alpha() - expected.alpha()) <= tolerance;
}

QList<int> codesOf(const QSignalSpy &spy)
{
    QList<int> codes;
    for (const QList<QVariant> &arguments : spy)
        codes.append(arguments.at(0).value<eNotify>());
    return codes;
}

bool sendMouse(GraphicsCoverageItem *item, QEvent::Type type, const QPointF &scenePoint)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(scenePoint);
    event.setButton(Qt::LeftButton);
    // buttons() tells what is held after the event: nothing once released, but the left button
    // during a move, which makes it a drag.
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    switch (type) {
    case QEvent::GraphicsSceneMousePress:
        return item->mousePress(&event);
    case QEvent::GraphicsSceneMouseRelease:
        return item->mouseRelease(&event);
    default:
        return item->mouseMove(&event);
    }
}

bool click(GraphicsCoverageItem *item, const QPointF &scenePoint)
{
    sendMouse(item, QEvent::GraphicsSceneMousePress, scenePoint);
    return sendMouse(item, QEvent::GraphicsSceneMouseRelease, scenePoint);
}

void showOnPlan(GraphicsCoverageItem *item, QGraphicsScene *scene, const bool *rebuilds)
{
    scene->addItem(item);
    // Filled before connecting, so that an update reported by this first fill does not trigger a
    // rebuild.
    item->updateItem(item->layer());
    // The flag is read through the pointer at every update, so a test can switch rebuilding on and
    // off, and the bool must outlive the connection.
    QObject::connect(item, &GraphicsCoverageItem::UpdateData, item, [item, rebuilds](eNotify code, CoverageLayer *changed) {
        if (code == eNotify::Update && *rebuilds)
            item->updateItem(changed);
    });
}

void selectShape(GraphicsCoverageItem *item)
{
    // Takes effect only on an item that is selectable, visible and enabled; it comes first so that
    // updateSelection works from the new state.
    item->setSelected(true);
    item->updateSelection();
}
