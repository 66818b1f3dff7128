/*
 * Shows a grey marker whose texts come from its own copy of an item's properties. The label is
 * made, refreshed or removed only when updateGraphicsItem runs, so a changed preference or
 * visibility shows after the next call. The tooltip is built anew each time the mouse enters.
 */
#include "graphics/graphicsghostnode.h"

#include "app/vornsetting.h"
#include "winloc/winlocmodule.h"

#include <QGraphicsTextItem>
#include <QPainter>

namespace {

QString tableRow(const QString &label, const QString &value)
{
    // The value is inserted as HTML, so callers escape names and MACs first.
    return QStringLiteral("<tr><td><b>") + label + QStringLiteral(":</b></td><td>") + value
           + QStringLiteral("</td></tr>");
}

} // namespace

GraphicsGhostNode::GraphicsGhostNode(IProperties *source)
{
    // A null source leaves the properties as default-constructed.
    if (source)
        m_properties = *source;
    setFlag(QGraphicsItem::ItemIsSelectable, false);
    setZValue(ZValue::GhostNode);
}

QString GraphicsGhostNode::getUID() const
{
    return m_properties.getString(QStringLiteral("item_uid"));
}

QString GraphicsGhostNode::getName() const
{
    return m_properties.getString(QStringLiteral("item_name"));
}

QString GraphicsGhostNode::getMac() const
{
    return m_properties.getString(QStringLiteral("mac"));
}

QList<double> GraphicsGhostNode::getRealPos() const
{
    return {};
}

QString GraphicsGhostNode::labelText() const
{
    const VornSetting *setting = VornSetting::getInstance();
    QString text;
    if (setting->getBool(QStringLiteral("show_winloc_name"), true) && !getName().isEmpty())
        text += getName();
    if (setting->getBool(QStringLiteral("show_winloc_mac"), true) && !getMac().isEmpty()) {
        // The line break goes only between two parts, so a MAC on its own starts on the first
        // line.
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += getMac();
    }
    return text;
}

QString GraphicsGhostNode::toolTip() const
{
    QString text = QStringLiteral("<table>");
    text += tableRow(tr("Name"), getName().toHtmlEscaped());
    const QString mac = getMac();
    text += tableRow(tr("MAC"), mac.isEmpty() ? tr("Not associated") : mac.toHtmlEscaped());
    if (const WinLocModule *winloc = WinLocModule::GetInstance()) {
        // The area's offset is taken off before scaling: an x1 of 12500 with an offset of 2000
        // shows as 10.500.
        const double x = (m_properties.getDouble(QStringLiteral("x1")) - winloc->getCurrentAreaOffsetX()) / 1000;
        const double y = (m_properties.getDouble(QStringLiteral("y1")) - winloc->getCurrentAreaOffsetY()) / 1000;
        const double z = (m_properties.getDouble(QStringLiteral("z")) - winloc->getCurrentAreaOffsetZ()) / 1000;
        text += tableRow(tr("Pos (x,y,z)"),
                         QStringLiteral("%1, %2, %3").arg(x, 0, 'f', 3).arg(y, 0, 'f', 3).arg(z, 0, 'f', 3));
    }
    text += QStringLiteral("</table>");
    return text;
}

void GraphicsGhostNode::updateGraphicsItem()
{
    const QString text = labelText();
    if (!text.isEmpty() && isVisible()) {
        if (!m_label) {
            m_label = new QGraphicsTextItem(this);
            m_label->setDefaultTextColor(Qt::darkGray);
        }
        m_label->setPlainText(text);
        // The width is that of the text just set, so this must follow setPlainText. A label 60
        // wide moves 30 to the left, which centres it; the transform replaces the previous one, so
        // repeated calls do not add up.
        m_label->setTransform(QTransform::fromTranslate(-m_label->boundingRect().width() / 2, 17));
        return;
    }
    delete m_label;
    // Reset so that label() reports none and the next call with a text makes a new child.
    m_label = nullptr;
}

void GraphicsGhostNode::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    // Set before the base class paints, so that its painting starts with this brush.
    painter->setBrush(QBrush(QColor(226, 226, 226), Qt::SolidPattern));
    painter->setRenderHint(QPainter::Antialiasing, true);
    GraphicsNodeBaseItem::paint(painter, option, widget);
}

void GraphicsGhostNode::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    GraphicsNodeBaseItem::hoverEnterEvent(event);
    setToolTip(toolTip());
}
