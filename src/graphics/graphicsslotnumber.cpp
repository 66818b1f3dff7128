#include "graphics/graphicsslotnumber.h"

#include "document/tdoascheduleitem.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>

namespace {

// Screen pixels: the loop's radius, and the room beside the text.
constexpr double kLoopLift = 45;
constexpr double kPadding = 10;

// The size of a slot's text in the font, measured once for all connectors (a schedule of
// thousands has few slot texts, and measuring one lays it out anew).
QSize measuredText(const QString &text, const QFont &font)
{
    static QFont measuredFont;
    static QHash<QString, QSize> sizes;
    constexpr int kKept = 4096;
    if (font != measuredFont || sizes.size() >= kKept) {
        sizes.clear();
        measuredFont = font;
    }
    auto found = sizes.constFind(text);
    if (found == sizes.constEnd())
        found = sizes.insert(text, QFontMetrics(font).boundingRect(text).size());
    return *found;
}

} // namespace

GraphicsSlotNumber::GraphicsSlotNumber(QGraphicsItem *parent)
    : QGraphicsRectItem(parent)
{
    setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
}

void GraphicsSlotNumber::adjust(TDOAScheduleItem *item, QGraphicsItem *source, QGraphicsItem *destination)
{
    const QString slot = item && source && destination ? item->getSlot() : QString();
    if (slot.isEmpty()) {
        if (!m_text.isEmpty()) {
            m_text.clear();
            update();
        }
        setPos(0, 0);
        return;
    }
    const QFont font;
    if (slot != m_text || !m_measured.isValid() || font != m_measuredFont) {
        m_measured = measuredText(slot, font);
        m_measuredFont = font;
        m_text = slot;
        update();
    }
    const double w = m_measured.width();
    const double h = m_measured.height();
    const double centre = source == destination ? -kLoopLift : 0;
    setRect(-(w + kPadding) / 2, centre - h / 2, w + kPadding, h);
    setPos((destination->pos() - source->pos()) / 2);
}

void GraphicsSlotNumber::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (m_text.isEmpty())
        return;
    painter->setBrush(QBrush(Qt::white));
    painter->drawRect(rect());
    painter->drawText(rect(), Qt::AlignCenter, m_text);
}
