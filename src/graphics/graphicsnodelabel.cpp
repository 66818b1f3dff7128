#include "graphics/graphicsnodelabel.h"

#include "graphics/graphicstrackitem.h"
#include "graphics/markerimage.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionGraphicsItem>
#include <QTextDocument>
#include <QTransform>

#include <cmath>

namespace {

// Device pixels around the box in the image: the outline's smoothing reaches half a pixel out.
constexpr int kImageMargin = 1;

} // namespace

QPen GraphicsNodeLabel::m_pen(QBrush(Qt::darkGray), 1.0, Qt::SolidLine);
QBrush GraphicsNodeLabel::m_brush(QColor(255, 255, 255, 200), Qt::SolidPattern);

GraphicsNodeLabel::GraphicsNodeLabel(QGraphicsObject *parent)
    : QGraphicsTextItem(parent)
{
    const auto *track = dynamic_cast<const GraphicsTrackItem *>(parent);
    m_placedLow = !(track && track->isStationary());
    setAcceptHoverEvents(false);
    connect(document(), &QTextDocument::contentsChanged, this, [this] { m_textChanged = true; });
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

bool GraphicsNodeLabel::Look::operator==(const Look &other) const
{
    return revision == other.revision && scale == other.scale && size == other.size && hints == other.hints
           && color == other.color && font == other.font && pen == other.pen
           && brush == other.brush;
}

void GraphicsNodeLabel::paintLabel(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(m_pen);
    painter->setBrush(m_brush);
    painter->drawRoundedRect(boundingRect(), 3, 3);
    painter->translate(1, 0);
    QGraphicsTextItem::paint(painter, option, widget);
}

void GraphicsNodeLabel::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    // Vector devices (printing, export) and rotated or sheared painters get the shapes themselves.
    if (!MarkerImage::isImageable(painter)) {
        m_image = QImage();
        paintLabel(painter, option, widget);
        return;
    }

    const QTransform device = painter->deviceTransform();
    const QRectF bounds = boundingRect();
    painter->setRenderHint(QPainter::Antialiasing);
    Look look;
    look.revision = document()->revision();
    look.font = font();
    look.color = defaultTextColor();
    look.pen = m_pen;
    look.brush = m_brush;
    look.size = bounds.size();
    look.scale = device.m11();
    look.hints = int(painter->renderHints());
    if (m_image.isNull() || m_textChanged || !(look == m_look)) {
        const int width = int(std::ceil(bounds.width() * look.scale)) + 2 * kImageMargin;
        const int height = int(std::ceil(bounds.height() * look.scale)) + 2 * kImageMargin;
        m_image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        m_image.fill(Qt::transparent);
        QPainter image(&m_image);
        image.setRenderHints(painter->renderHints());
        image.translate(kImageMargin, kImageMargin);
        image.scale(look.scale, look.scale);
        image.translate(-bounds.topLeft());
        // Drawn plain: a selected or focused look is the marker's, never the label's box.
        QStyleOptionGraphicsItem plain;
        if (option)
            plain = *option;
        plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        plain.exposedRect = bounds;
        paintLabel(&image, &plain, widget);
        m_look = look;
        m_textChanged = false;
    }

    MarkerImage::blit(painter, m_image, device.map(bounds.topLeft()) - QPointF(kImageMargin, kImageMargin));
}
