/*
 * Gathers the items that belong to one area by asking each of the document's models in turn and
 * keeping those whose area UID matches. The lists hold plain pointers to items that stay with
 * their models, so the result is a snapshot to use before those models change. A null document or
 * area gives an empty result.
 */
#include "document/areacontents.h"

#include "document/anchor.h"
#include "document/coveragelayer.h"
#include "document/coveragemodel.h"
#include "document/document.h"
#include "document/floorplan.h"
#include "document/itdiagramitem.h"
#include "document/itdiagrammodel.h"
#include "document/nodesmodel.h"
#include "document/sublocation.h"
#include "document/zone.h"
#include "document/zonemodel.h"

AreaContents AreaContents::of(const Document *document, const SubLocation *area)
{
    AreaContents contents;
    if (!document || !area)
        return contents;
    const QString uid = area->getUID();
    area->getRealFloorPlanItems(contents.plans);
    for (Zone *zone : document->getZoneModel()->getZones()) {
        if (zone->getSubLocationUID() == uid)
            contents.zones.append(zone);
    }
    // Anchors without an area are shown on every area; they belong to none.
    for (Anchor *anchor : document->getNodesModel()->getAnchors()) {
        if (anchor->getSubLocationUID() == uid)
            contents.anchors.append(anchor);
    }
    for (CoverageLayer *layer : document->getCoverageModel()->getAllLayers()) {
        if (layer->getAreaUID() == uid)
            contents.layers.append(layer);
    }
    // Cables go straight into the result while devices wait in this list. Items in the order
    // device A, cable C, device B come out as C, A, B, each group keeping its own order.
    QList<ITDiagramItem *> devices;
    for (ITDiagramItem *item : document->getITDiagramModel()->itemsOfArea(uid))
        (item->isCable() ? contents.diagramItems : devices).append(item);
    contents.diagramItems += devices;
    return contents;
}

bool AreaContents::isEmpty() const
{
    return plans.isEmpty() && zones.isEmpty() && anchors.isEmpty() && layers.isEmpty() && diagramItems.isEmpty();
}
