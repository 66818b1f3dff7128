#pragma once

#include <QList>

class Anchor;
class CoverageLayer;
class Document;
class FloorPlan;
class ITDiagramItem;
class SubLocation;
class Zone;

// What an area holds that cannot stay on the server without it: its named floor plans (the
// empty plan of an area without any was never sent) and the zones, anchors, coverage layers
// and diagram items placed in it, those flagged deleted too. Deleting the area deletes all of
// them, before the area itself. Read on the document's thread.
struct AreaContents
{
    QList<FloorPlan *> plans;
    QList<Zone *> zones;
    QList<Anchor *> anchors;
    QList<CoverageLayer *> layers;
    // Cables before the devices they join: a device taken away takes its cables along.
    QList<ITDiagramItem *> diagramItems;

    static AreaContents of(const Document *document, const SubLocation *area);
    bool isEmpty() const;
};
