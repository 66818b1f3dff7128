#pragma once

#include "graphics/graphicsnodeitem.h"
#include "graphics/itemtype.h"

#include <QList>

class Anchor;
class GraphicsConnectorItem;

// The marker of one anchor on the floor plan (kind AnchorItemType, stacking ZValue::Anchor).
// It keeps the connectors drawn to or from it (parent links, schedule connectors) so that
// they follow it, and clears their end when it goes.
class GraphicsAnchorItem : public GraphicsNodeItem
{
    Q_OBJECT
public:
    GraphicsAnchorItem(GraphicsSceneMap *map, Anchor *anchor);
    // Every connector of the list loses its end at this item.
    ~GraphicsAnchorItem() override;

    enum { Type = AnchorItemType };
    int type() const override { return Type; }

    // The data item as an anchor; null when it is none.
    Anchor *getAnchorData() const;

    QString getUID() const override;
    QString getName() const override;
    // The associated radio node's MAC, else the anchor's own "mac_address"; empty for none.
    QString getMac() const override;

    // A connector is listed once per call.
    void appendEdge(GraphicsConnectorItem *edge);
    void removeEdge(GraphicsConnectorItem *edge);
    const QList<GraphicsConnectorItem *> &getEdges() const { return m_edges; }
    // Lays every connector of the list anew (after a move).
    void adjustConnectors();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    QList<GraphicsConnectorItem *> m_edges;
};
