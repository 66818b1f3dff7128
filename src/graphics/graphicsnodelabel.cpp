#include "graphics/graphicsnodelabel.h"

#include "graphics/graphicstrackitem.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

QPen GraphicsNodeLabel::m_pen(QBrush(Qt::darkGray), 1.0, Qt::SolidLine);
QBrush GraphicsNodeLabel::m_brush(QColor(255, 255, 255, 200), Qt::SolidPattern);

GraphicsNodeLabel::GraphicsNodeLabel(QGraphicsObject *parent)
    : QGraphicsTextItem(parent)
{
    const auto *track = dynamic_cast<const GraphicsTrackItem *>(parent);
    m_placedLow = !(track && track->isStationary());
    setAcceptHoverEvents(false);
}

void GraphicsNodeLabel::setText(const QString &text, bool bold)
{
    if (toPlainText() == text && m_bold == bold)
        return;
    setPlainText(text);
    m_bold = bold;
    QFont labelFont;
    if (bold)
        labelFont.setWeight(QFont::Bold);
    setFont(labelFont);
    const double y = !m_placedLow ? 10.0 : (bold ? 22.0 : 20.0);
    setTransform(QTransform::fromTranslate(-0.5 * boundingRect().width(), y));
    update();
}

QPainterPath GraphicsNodeLabel::shape() const
{
    QPainterPath path;
    path.addRoundedRect(boundingRect(), 3, 3);
    return path;
}

void GraphicsNodeLabel::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(m_pen);
    painter->setBrush(m_brush);
    painter->drawRoundedRect(boundingRect(), 3, 3);
    painter->translate(1, 0);
    QGraphicsTextItem::paint(painter, option, widget);
}
