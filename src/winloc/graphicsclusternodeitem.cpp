/*
 * Shows one anchor on the map and answers for it by reading the tree item in m_data at each call,
 * so no copy of name, MAC or position is held here. Stacking and colours are derived from the
 * anchor's kind, the selection and the locked and checked flags. A drag of the cluster's outline
 * arrives as a delta and ends in setPos(), whose change signals range lines and potential nodes
 * listen to.
 */
#include "winloc/graphicsclusternodeitem.h"

#include "app/vornsetting.h"
#include "winloc/clusteritem.h"
#include "winloc/winlocmodule.h"

#include <QPainter>

GraphicsClusterNodeItem::GraphicsClusterNodeItem(GraphicsSceneMap *map, ClusterItem *item)
    : GraphicsNodeItem(map, item)
{
    setZValue(restingZ());
}

double GraphicsClusterNodeItem::restingZ() const
{
    // Without data the marker takes the plain ClusterNode level.
    const auto *item = static_cast<const ClusterItem *>(m_data);
    return item && item->getItemType() == ClusterItem::ClusterAnchor ? ZValue::ClusterNodeInCluster
                                                                      : ZValue::ClusterNode;
}

QString GraphicsClusterNodeItem::getUID() const
{
    return m_data ? m_data->getString(QStringLiteral("item_uid")) : QString();
}

QString GraphicsClusterNodeItem::getName() const
{
    return m_data ? m_data->getString(QStringLiteral("item_name")) : QString();
}

QString GraphicsClusterNodeItem::getMac() const
{
    return m_data ? m_data->getString(QStringLiteral("mac")) : QString();
}

QList<double> GraphicsClusterNodeItem::getRealPos() const
{
    const WinLocModule *winloc = WinLocModule::GetInstance();
    if (!winloc || !m_data)
        return {};
    // The area offset is subtracted before scaling: x2 = 12500 with an offset of 2500 gives 10.0.
    return {(m_data->getDouble(QStringLiteral("x2")) - winloc->getCurrentAreaOffsetX()) / 1000,
            (m_data->getDouble(QStringLiteral("y2")) - winloc->getCurrentAreaOffsetY()) / 1000,
            (m_data->getDouble(QStringLiteral("z")) - winloc->getCurrentAreaOffsetZ()) / 1000};
}

QString GraphicsClusterNodeItem::getLabelText() const
{
    const VornSetting *setting = VornSetting::getInstance();
    QStringList lines;
    if (setting->getBool(QStringLiteral("show_winloc_name"), true) && !getName().isEmpty())
        lines << getName();
    if (setting->getBool(QStringLiteral("show_winloc_mac"), true) && !getMac().isEmpty())
        lines << getMac();
    return lines.join(QLatin1Char('\n'));
}

void GraphicsClusterNodeItem::setLocked(bool locked)
{
    if (locked == m_locked)
        return;
    m_locked = locked;
    update();
}

void GraphicsClusterNodeItem::setChecked(bool checked)
{
    if (checked == m_checked)
        return;
    m_checked = checked;
    update();
}

void GraphicsClusterNodeItem::onClusterPositionChanged(QPointF delta)
{
    // The sign matches PositionChange: a delta of (3, 0) takes a marker from x = 10 to x = 7.
    setPos(pos() - delta);
}

QVariant GraphicsClusterNodeItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // Deselecting evaluates restingZ() again rather than restoring a saved level, so the anchor's
    // current kind decides.
    if (change == ItemSelectedHasChanged)
        setZValue(value.toBool() ? ZValue::ClusterNodeRaised : restingZ());
    // The anchor and trackable stacking of GraphicsNodeItem does not apply here.
    return GraphicsNodeBaseItem::itemChange(change, value);
}

void GraphicsClusterNodeItem::paintShape(QPainter *painter)
{
    // Selection overrides the locked grey, while the checked state touches only the outline and so
    // stays visible with either fill.
    QColor fill = m_locked ? QColor(90, 90, 90) : QColor(91, 155, 213);
    if (isSelected())
        fill = QColor(63, 72, 204);
    painter->setBrush(fill);
    painter->setPen(QPen(m_checked ? QColor(255, 200, 0) : fill.darker(150), m_checked ? 3 : 1.5));
    GraphicsNodeBaseItem::paintShape(painter);
}
