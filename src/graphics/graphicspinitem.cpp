#include "graphics/graphicspinitem.h"

#include "document/position.h"
#include "document/trackableobject.h"
#include "graphics/graphicsscenemap.h"

#include <QObject>
#include <QPainter>
#include <QtMath>

namespace {

const QString kPinImagePath = QStringLiteral(":/images/icon_pin_badge.png");

QString metres(double value)
{
    return QStringLiteral("%1").arg(value, 0, 'f', 3, QLatin1Char('0'));
}

} // namespace

void GraphicsPinItem::GraphicsTextItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
                                              QWidget *widget)
{
    painter->setBrush(QColor(QStringLiteral("#7F7F7F7F")));
    painter->drawRoundedRect(boundingRect(), 10, 10);
    QGraphicsTextItem::paint(painter, option, widget);
}

GraphicsPinItem::GraphicsPinItem(GraphicsSceneMap *map)
    : m_map(map)
{
    const QPixmap picture(kPinImagePath);
    setPixmap(picture);
    const int w = picture.width();
    const int h = picture.height();
    setOffset(-(w / 2), -h);
    setCacheMode(QGraphicsItem::ItemCoordinateCache);
    setFlags(QGraphicsItem::ItemIgnoresTransformations | QGraphicsItem::ItemSendsGeometryChanges);
    setZValue(ZValue::Pin);
    m_caption = new GraphicsTextItem(this);
    m_caption->setPos((2 * w) / 3, -h);
    adjust();
}

void GraphicsPinItem::setTarget(TrackableObject *target)
{
    m_target = target;
    adjust();
}

void GraphicsPinItem::adjust()
{
    const double scale = m_map ? m_map->imageScale : GraphicsSceneMap::DefaultImageScale;
    const double offsetX = m_map ? m_map->areaOffsetX : 0;
    const double offsetY = m_map ? m_map->areaOffsetY : 0;
    const double px = (offsetX + pos().x() * scale * 100 - offsetX) / 1000;
    const double py = (offsetY - pos().y() * scale * 100 - offsetY) / 1000;

    Position record;
    if (m_target && m_map && m_map->isArea)
        record = m_target->getPosition();

    QString html;
    if (!record.isEmpty()) {
        const double bx = (record.value(QStringLiteral("x")).toDouble() - offsetX) / 1000;
        const double by = (record.value(QStringLiteral("y")).toDouble() - offsetY) / 1000;
        html = (QStringLiteral("<div><b><u>%1</u></b></div><table><tr><td align='right'>")
                + QObject::tr("Pin (x, y)")
                + QStringLiteral(":</td> <td align='right'> %2 </td> <td align='right'>%3</td></tr>"
                                 "<tr><td align='right'>")
                + QObject::tr("Badge")
                + QStringLiteral(":</td> <td align='right'> %4 </td> <td align='right'>%5</td></tr>"
                                 "<tr><td align='right'>")
                + QObject::tr("Delta")
                + QStringLiteral(":</td> <td align='right'> %6 </td> <td align='right'>%7</td></tr>"
                                 "<tr><td align='right'>")
                + QObject::tr("Distance")
                + QStringLiteral(":</td> <td align='right'> %8 </td> <td/>                    </tr></table>"))
                   .arg(m_target->showDisplayName().toHtmlEscaped(), metres(px), metres(py), metres(bx),
                        metres(by), metres(px - bx), metres(py - by),
                        metres(qSqrt((px - bx) * (px - bx) + (py - by) * (py - by))));
    } else {
        html = (QStringLiteral("<table><tr><td /> <td><b><u>") + QObject::tr("Please select installer")
                + QStringLiteral("</u></b></td></tr><tr><td /> <td><b><u>")
                + QObject::tr("badge from Trackables list")
                + QStringLiteral("</u></b></td></tr><tr><td>") + QObject::tr("Pin (x, y)")
                + QStringLiteral(":</td> <td>%1, %2</td></tr></table>"))
                   .arg(metres(px), metres(py));
    }
    m_caption->setHtml(html);
}

QVariant GraphicsPinItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionHasChanged)
        adjust();
    return QGraphicsPixmapItem::itemChange(change, value);
}
