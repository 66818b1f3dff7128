#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class Anchor;
class DataNode;
class Document;
class FloorPlan;
class Location;
class SubLocation;
class TrackableObject;
class Zone;

// A small project in memory for panel tests, as it stands after opening: no change flags,
// nothing current. A site (default "Depot") with the areas "Hall" (offsets 0) and "Annex"
// ("offset_x" 1000), each with one floor plan holding a small PNG ("Hall plan", file
// "hall.png"), and whatever anchors, radio nodes and trackables a short JSON text lists:
//
//     auto document = DocumentBuilder::build(R"({
//         "anchors": [{"name": "A1", "area": "Hall", "mac": "00AA000000000001", "x": 1500}],
//         "trackables": [{"name": "T1", "area": "Annex"}]})");
//
// Keys (all optional):
//   "site": the site's name.
//   "plans": {area name: [plan, ...]}, replacing that area's plan; a plan is a display name
//       (with image bytes) or {"name", "image": false}; an empty list leaves the area with
//       the empty plan every area gets.
//   "anchors": [{"name", "uid", "area" (area name), "mac" (a radio node with that MAC is made
//       and associated unless "nodes" lists it), "x", "y", "z" (mm), "sync_cfg" (object),
//       "deleted"}].
//   "nodes": [{"mac", "uid", "id" (node id), "params" (object of node parameters),
//       "heard" (seconds ago), "announced" (seconds ago)}].
//   "trackables": [{"name", "uid", "area" (its newest position lies there), "mac", "x", "y",
//       "deleted"}].
//   "zones": [{"name", "uid", "area" (none when absent), "type" (default "keep_in"), "level"
//       (stored as given, default 1), "active" (default false), "dynamic", "deleted"}].
// Uids default to the name (the MAC for nodes); area uids are "area-hall" and "area-annex".
class DocumentBuilder
{
public:
    static std::unique_ptr<Document> build(const QString &json = QString());

    static Location *site(const Document *document);
    static SubLocation *area(const Document *document, const QString &name);
    // The area's first floor plan.
    static FloorPlan *plan(const Document *document, const QString &areaName);
    static Anchor *anchor(const Document *document, const QString &name);
    static TrackableObject *trackable(const Document *document, const QString &name);
    static DataNode *node(const Document *document, const QString &mac);
    static Zone *zone(const Document *document, const QString &name);

    // The bytes of a 64 × 48 PNG.
    static QByteArray planImage();
};
