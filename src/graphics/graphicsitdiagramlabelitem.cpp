/*
 * Draws a text on a yellow box sized from the application font. Painting reads that font anew but
 * the box keeps its computed size, so a font change needs another updateRect.
 */
#include "graphics/graphicsitdiagramlabelitem.h"

#include "graphics/itemtype.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

GraphicsITDiagramLabelItem::GraphicsITDiagramLabelItem(QGraphicsItem *parent)
    : QGraphicsRectItem(parent)
{
    setFlag(ItemIgnoresTransformations);
    setZValue(ZValue::ITCable);
}

void GraphicsITDiagramLabelItem::setText(const QString &text)
{
    m_text = text;
    updateRect();
}

void GraphicsITDiagramLabelItem::updateRect()
{
    const QFontMetrics metrics(QApplication::font());
    const int w = metrics.horizontalAdvance(m_text);
    const int h = metrics.height();
    // The bottom edge stays at -3 for any font: a text 50 wide and 16 high gives x 3 to 73 and y
    // -39 to -3, with the baseline at -20.
    setRect(3, -h - 23, w + 20, h + 20);
}

void GraphicsITDiagramLabelItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setPen(pen());
    painter->setBrush(QBrush(Qt::yellow));
    painter->drawRect(rect());
    painter->setFont(QApplication::font());
    painter->drawText(QPointF(10, -20), m_text);
}
