/*
 * Keeps a pin's caption in step with the pin's position, its target and the view. A move, a change
 * of scene or a new target leads to adjust(), which rebuilds the text and then calls
 * placeCaption(); that turns the first view's viewport into pin pixels and lets captionPlace()
 * choose the spot. Scrolling or zooming alters only the spot, so placeCaption() can be called
 * without rebuilding the text.
 */
#include "graphics/graphicspinitem.h"

#include "document/position.h"
#include "document/trackableobject.h"
#include "graphics/graphicsscenemap.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QObject>
#include <QPainter>
#include <QtMath>

namespace {

const QString kPinImagePath = QStringLiteral(":/images/icon_pin_badge.png");

// Three decimals of a metre, so down to the millimetre: 1.5 gives "1.500".
QString metres(double value)
{
    return QStringLiteral("%1").arg(value, 0, 'f', 3, QLatin1Char('0'));
}

} // namespace

void GraphicsPinItem::GraphicsTextItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
                                              QWidget *widget)
{
    // The box goes first because the base class then draws the text over it.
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
    // Puts the middle of the picture's bottom edge at the item's origin: a picture of 30 by 60 is
    // drawn from (-15, -60), and pos() is then the tip.
    setOffset(-(w / 2), -h);
    setCacheMode(QGraphicsItem::ItemCoordinateCache);
    // Without ItemSendsGeometryChanges, itemChange() would not hear of moves and the caption would
    // keep its old coordinates.
    setFlags(QGraphicsItem::ItemIgnoresTransformations | QGraphicsItem::ItemSendsGeometryChanges);
    setZValue(ZValue::Pin);
    // Must exist before adjust() runs, which writes to it unchecked.
    m_caption = new GraphicsTextItem(this);
    m_caption->setPos(captionPlace(QSizeF(), QSizeF(w, h), QRectF()));
    adjust();
}

void GraphicsPinItem::setTarget(TrackableObject *target)
{
    // Kept as a plain pointer that adjust() reads again at each move, so it has to be replaced or
    // set to null before the target is destroyed.
    m_target = target;
    adjust();
}

void GraphicsPinItem::adjust()
{
    const double scale = m_map ? m_map->imageScale : GraphicsSceneMap::DefaultImageScale;
    const double offsetX = m_map ? m_map->areaOffsetX : 0;
    const double offsetY = m_map ? m_map->areaOffsetY : 0;
    // The offset cancels out, leaving metres from the area's own origin: at scale 1, x = 50 gives
    // 5000 / 1000 = 5. The next line negates y because scene y grows downwards.
    const double px = (offsetX + pos().x() * scale * 100 - offsetX) / 1000;
    const double py = (offsetY - pos().y() * scale * 100 - offsetY) / 1000;

    Position record;
    if (m_target && m_map && m_map->isArea)
        record = m_target->getPosition();

    QString html;
    if (!record.isEmpty()) {
        // The reported position includes the area's offset, so it is taken off here to compare
        // with the pin: 12500 with an offset of 10000 gives 2.5.
        const double bx = (record.value(QStringLiteral("x")).toDouble() - offsetX) / 1000;
        const double by = (record.value(QStringLiteral("y")).toDouble() - offsetY) / 1000;
        // One arg() call fills in all eight values, so a "%2" inside the name stays as it is. The
        // translated labels are joined in before that call, so a translation must not contain such
        // a marker.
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
    // Comes after setHtml() because the place depends on the new text's size.
    placeCaption();
}

QPointF GraphicsPinItem::captionPlace(const QSizeF &caption, const QSizeF &picture, const QRectF &shown)
{
    const int w = int(picture.width());
    const int h = int(picture.height());
    // Right of the pin's head, level with its top.
    const QPointF right((2 * w) / 3, -h);
    // With no view, or with the tip outside it, there is nothing to fit into and the default side
    // is used.
    if (!shown.isValid() || !shown.contains(QPointF(0, 0)))
        return right;
    const auto fitsAcross = [&](double x) { return x >= shown.left() && x + caption.width() <= shown.right(); };
    // The left edge is applied last, so a caption wider than the view keeps its beginning visible
    // and runs over on the right. shiftedDown() favours the top edge in the same way.
    const auto shiftedAcross = [&](double x) { return qMax(shown.left(), qMin(x, shown.right() - caption.width())); };
    const auto shiftedDown = [&](double y) { return qMax(shown.top(), qMin(y, shown.bottom() - caption.height())); };
    if (fitsAcross(right.x()))
        return QPointF(right.x(), shiftedDown(right.y()));
    // Mirrors the right side. For a 30 by 60 picture, a 100 by 40 caption and an area from (-350,
    // -100) to (50, 200), the right side would end at 20 + 100 = 120, past 50; the left starts at
    // -20 - 100 = -120, fits, and gives (-120, -60).
    const double left = -(2 * w) / 3 - caption.width();
    if (fitsAcross(left))
        return QPointF(left, shiftedDown(right.y()));
    // Too wide for either side: under the tip, or above the pin's head, so that the pin shows.
    const double x = shiftedAcross(-caption.width() / 2);
    if (caption.height() <= shown.bottom())
        return QPointF(x, 0);
    if (-h - caption.height() >= shown.top())
        return QPointF(x, -h - caption.height());
    // No spot clear of the pin is left, so the caption may cover it.
    return QPointF(x, shiftedDown(right.y()));
}

void GraphicsPinItem::placeCaption()
{
    const QPixmap &picture = pixmap();
    QRectF shown;
    const QList<QGraphicsView *> views = scene() ? scene()->views() : QList<QGraphicsView *>();
    if (!views.isEmpty()) {
        // The pin ignores the view's zoom: its pixels are the viewport's, from its tip.
        const QGraphicsView *view = views.first();
        const QPointF tip = view->viewportTransform().map(scenePos());
        // With the tip at (350, 100) in a 400 by 300 viewport, the area runs from (-350, -100) to
        // (50, 200).
        shown = QRectF(-tip, QSizeF(view->viewport()->size()));
    }
    const QPointF place = captionPlace(m_caption->boundingRect().size(), picture.size(), shown);
    if (place != m_caption->pos())
        m_caption->setPos(place);
}

QVariant GraphicsPinItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // Joining a scene counts too, as only then are there views to place the caption in.
    if (change == ItemPositionHasChanged || change == ItemSceneHasChanged)
        adjust();
    return QGraphicsPixmapItem::itemChange(change, value);
}
