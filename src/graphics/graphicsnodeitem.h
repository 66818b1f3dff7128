#pragma once

#include "graphics/graphicsnodebaseitem.h"

#include <QColor>
#include <QMap>
#include <QVariant>

class IProperties;
struct GraphicsSceneMap;

// A node marker bound to a document item (anchor, trackable or WIN cluster node), with the
// optional link-quality circle the serial sniffer's "debug_info" gives. The item and the
// scene map belong to others: the model and the scene outlive the marker. getUID, getName,
// getMac and getRealPos stay for the derived classes.
class GraphicsNodeItem : public GraphicsNodeBaseItem
{
    Q_OBJECT
public:
    GraphicsNodeItem(GraphicsSceneMap *map, IProperties *data);

protected:
    // Selecting raises the marker to ZValue::NodeRaised and drops every other anchor or
    // trackable marker standing there to its own restingZ(); deselecting puts it back at its
    // own.
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

public:
    // The height the marker keeps while neither selected nor hovered: ZValue::Anchor here.
    virtual double restingZ() const;
    // The debug circle under the marker, then the marker.
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // Battery charge to show; invalid here.
    virtual QVariant batteryCharge() const;
    // Opacity the marker's class wants; 1.0 here.
    virtual double nodeOpacity() const;
    // Re-reads the data; nothing here.
    virtual void refresh();
    // The LQI circle of radius 40, in the colour of the debug LQI, while debug info is present.
    virtual void drawDebug(QPainter *painter, const QStyleOptionGraphicsItem *option);
    // Fills the debug info from the item's "debug_info" ({"ts": ms since the epoch, "lqi"}):
    // "idle", whole seconds since "ts" (0 for a time ahead of now, -1 without a time), and
    // "lqi" when above 0. Empty without a "debug_info" property; a "debug_info" that is no
    // record reads as an empty one ("idle" -1).
    virtual void calcDebugInfo(IProperties *data);

    IProperties *getData() const { return m_data; }
    GraphicsSceneMap *getSceneMap() const { return m_map; }
    // Keys "idle" and "lqi"; empty while no debug data is shown.
    const QMap<QString, QVariant> &getDebugInfo() const { return m_debugInfo; }
    // The link-quality bands: above 80 green, 21 to 80 yellow, 1 to 20 red, else white,
    // each at alpha 90.
    static QColor getLqiColor(int lqi);
    // The outline of an LQI fill: its alpha doubled, darkened by factor 200.
    static QColor outlineColor(const QColor &fill);


protected:
    GraphicsSceneMap *m_map = nullptr;
    IProperties *m_data = nullptr;
    QMap<QString, QVariant> m_debugInfo;
};
