/*
 * Builds a complete project in memory from a short JSON text, and finds its parts again by name or
 * MAC. The build runs in a fixed order: places, radio nodes, anchors and trackables, their
 * associations, zones, and last the resetting of change flags. Later steps rely on earlier ones,
 * since areas, nodes and owners are tied together by uid or MAC. The lookups read the document's
 * own models, so they also see what a test has changed since.
 */
#include "support/documentbuilder.h"

#include "common/clock.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/floorplan.h"
#include "document/location.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/position.h"
#include "document/sublocation.h"
#include "document/trackableobject.h"
#include "document/zone.h"
#include "document/zonemodel.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// One of the fixed areas; the uid is what other items store, while the name is what a JSON text
// writes.
struct AreaLayout
{
    QString name;
    QString uid;
    int offsetX;
};

const QList<AreaLayout> kAreas{{QStringLiteral("Hall"), QStringLiteral("area-hall"), 0},
                             {QStringLiteral("Annex"), QStringLiteral("area-annex"), 1000}};

// Translates an area name of the JSON text to its uid: "Hall" gives "area-hall". A name outside
// the table comes back unchanged, so an absent area stays an empty uid and a text can also give a
// uid directly.
QString areaUid(const QString &name)
{
    for (const AreaLayout &area : kAreas) {
        if (area.name == name)
            return area.uid;
    }
    return name;
}

// Accepts both forms of a plan entry, a bare name or an object. "Hall plan" becomes uid
// "plan-hall-plan" and file name "hall.png", the latter from the first word alone. Two plans of
// the same name therefore get the same uid.
FloorPlan *makePlan(const QString &areaUidText, const QJsonValue &layout)
{
    const QString name = layout.isObject() ? layout.toObject().value("name").toString() : layout.toString();
    // An object that does not mention "image" still gets one; only an explicit false leaves out
    // the bytes and the size.
    const bool withImage = layout.isObject() ? layout.toObject().value("image").toBool(true) : true;
    auto *plan = new FloorPlan();
    plan->setUID(QStringLiteral("plan-%1").arg(name.toLower().replace(' ', '-')));
    plan->setAreaUID(areaUidText);
    plan->setDisplayName(name);
    plan->setFilename(name.section(' ', 0, 0).toLower() + QStringLiteral(".png"));
    if (withImage) {
        plan->setImageData(DocumentBuilder::planImage());
        // These must match the size of the picture drawn in planImage().
        plan->insert("width", 64);
        plan->insert("height", 48);
    }
    return plan;
}

void clearFlags(IProperties *item)
{
    item->setChangedFlags(0);
}
}

QByteArray DocumentBuilder::planImage()
{
    // Encoded on the first call and kept, so every plan gets the same bytes and the PNG is
    // compressed once per process.
    static const QByteArray bytes = [] {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor(230, 236, 244));
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return data;
    }();
    return bytes;
}

// The caller owns the returned document. An empty text skips the parser and yields the default
// site, areas and plans without anchors, nodes, trackables or zones.
std::unique_ptr<Document> DocumentBuilder::build(const QString &json)
{
    QJsonParseError error{};
    const QJsonObject layout =
        json.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(json.toUtf8(), &error).object();
    // A mistake in a test's JSON ends the process with the text in the message, rather than
    // letting the test run on an empty project. Only syntax is checked: misspelt keys pass
    // unnoticed and their defaults apply.
    if (!json.isEmpty() && error.error != QJsonParseError::NoError)
        qFatal("DocumentBuilder: %s in %s", qPrintable(error.errorString()), qPrintable(json));

    auto document = std::make_unique<Document>();

    // Places, read the way a project file hands them over.
    auto *site = new Location();
    site->insert("uid", QStringLiteral("site-depot"));
    // Tested with contains(), so that a text can ask for an empty site name; a plain default would
    // hide that case.
    site->insert("name", layout.contains("site") ? layout.value("site").toString() : QStringLiteral("Depot"));
    QList<Location *> sites{site};
    QList<SubLocation *> areas;
    QList<FloorPlan *> plans;
    const QJsonObject planLayouts = layout.value("plans").toObject();
    for (const AreaLayout &areaLayout : kAreas) {
        auto *area = new SubLocation();
        area->parse(QJsonObject{{"uid", areaLayout.uid},
                                {"name", areaLayout.name},
                                {"location_uid", site->getUID()},
                                {"offset_x", areaLayout.offsetX},
                                {"offset_y", 0},
                                {"offset_z", 0}});
        areas.append(area);
        // A listed area uses exactly what the text gives, even an empty list. Only an area left
        // out of "plans" gets the default, such as "Annex plan".
        const QJsonArray areaPlans = planLayouts.contains(areaLayout.name)
                                         ? planLayouts.value(areaLayout.name).toArray()
                                         : QJsonArray{areaLayout.name + QStringLiteral(" plan")};
        for (const QJsonValue &planLayout : areaPlans)
            plans.append(makePlan(areaLayout.uid, planLayout));
    }
    // Handed over from the outside in: an area refers to its site by uid, and a plan to its area.
    PlaceModel *places = document->getPlaceModel();
    places->takeLocations(sites);
    places->takeSubLocations(areas);
    places->takeFloorPlans(plans);

    // Radio nodes, then the anchors and trackables that hold them.
    NodesModel *model = document->getNodesModel();
    QList<DataNode *> nodes;
    QSet<QString> listedMacs;
    // Makes one radio node from its entry and notes the MAC in upper case, which lets the search
    // below match owners that write the same MAC in another case.
    auto addNode = [&nodes, &listedMacs](const QJsonObject &nodeEntry) {
        const QString mac = nodeEntry.value("mac").toString();
        auto *node = new DataNode();
        node->insert("uid", nodeEntry.value("uid").toString(mac));
        node->insert("name", mac);
        node->insert("mac_address", mac);
        // Set only when given, so that a node without an id in the text has no "node_id" from
        // here, which differs from having 0.
        if (nodeEntry.contains("id"))
            node->insert("node_id", nodeEntry.value("id").toInt());
        const QJsonObject params = nodeEntry.value("params").toObject();
        for (auto it = params.constBegin(); it != params.constEnd(); ++it)
            node->getParameters()->insert(it.key(), it.value());
        // The text gives an age, not a time: "heard": 30 means thirty seconds before the clock's
        // present reading. This keeps a test independent of the date it runs on.
        if (nodeEntry.contains("heard"))
            node->setLastHeard(Clock::currentDateTime().addSecs(-nodeEntry.value("heard").toInt()));
        if (nodeEntry.contains("announced"))
            node->setAnnounceTs(Clock::currentSecsSinceEpoch() - nodeEntry.value("announced").toInt());
        nodes.append(node);
        listedMacs.insert(mac.toUpper());
    };
    for (const QJsonValue &nodeEntry : layout.value("nodes").toArray())
        addNode(nodeEntry.toObject());
    const QJsonArray anchorEntries = layout.value("anchors").toArray();
    const QJsonArray trackableEntries = layout.value("trackables").toArray();
    // Anchors and trackables may name a MAC that "nodes" does not list; each such MAC gets a plain
    // node. Since addNode() records it at once, two owners sharing a MAC still lead to one node.
    for (const QJsonArray &owners : {anchorEntries, trackableEntries}) {
        for (const QJsonValue &owner : owners) {
            const QString mac = owner.toObject().value("mac").toString();
            if (!mac.isEmpty() && !listedMacs.contains(mac.toUpper()))
                addNode(QJsonObject{{"mac", mac}});
        }
    }
    // The nodes go into the model before any association is made, because createAssociation() is
    // given only a MAC to find its node by.
    model->setNodes(nodes);

    QList<Anchor *> anchors;
    for (const QJsonValue &value : anchorEntries) {
        const QJsonObject anchorEntry = value.toObject();
        auto *anchor = new Anchor();
        const QString name = anchorEntry.value("name").toString();
        anchor->insert("name", name);
        anchor->insert("uid", anchorEntry.value("uid").toString(name));
        anchor->insert("sublocation_uid", areaUid(anchorEntry.value("area").toString()));
        anchor->insert("loc_x", anchorEntry.value("x").toDouble());
        anchor->insert("loc_y", anchorEntry.value("y").toDouble());
        anchor->insert("loc_z", anchorEntry.value("z").toDouble());
        if (anchorEntry.contains("sync_cfg"))
            anchor->setSyncConfig(anchorEntry.value("sync_cfg").toObject().toVariantHash());
        anchors.append(anchor);
    }
    model->setAnchors(anchors);

    QList<TrackableObject *> trackables;
    for (const QJsonValue &value : trackableEntries) {
        const QJsonObject trackableEntry = value.toObject();
        auto *trackable = new TrackableObject();
        const QString name = trackableEntry.value("name").toString();
        trackable->insert("name", name);
        trackable->insert("uid", trackableEntry.value("uid").toString(name));
        // Without an area the trackable gets no position at all, rather than one at the origin.
        if (trackableEntry.contains("area")) {
            Position position;
            // Read as whole numbers: a fraction such as 10.5 falls back to 0 here, while an
            // anchor's coordinates keep their fraction.
            position.insert("x", trackableEntry.value("x").toInt());
            position.insert("y", trackableEntry.value("y").toInt());
            position.insert("sl_id", areaUid(trackableEntry.value("area").toString()));
            trackable->setPosition(position);
        }
        trackables.append(trackable);
    }
    model->setTrackableObjects(trackables);

    // The lists were filled with one object per entry in the same order, so index i names the same
    // item in both. Skipping an entry in the loops above would pair anchors or trackables with the
    // wrong MACs.
    for (int i = 0; i < anchors.size(); ++i) {
        const QJsonObject anchorEntry = anchorEntries.at(i).toObject();
        if (anchorEntry.contains("mac"))
            model->createAssociation(anchors.at(i), anchorEntry.value("mac").toString());
        // Marked after the association is made, so a deleted anchor can still hold a node.
        if (anchorEntry.value("deleted").toBool())
            anchors.at(i)->setDeleteFlag(true);
    }
    for (int i = 0; i < trackables.size(); ++i) {
        const QJsonObject trackableEntry = trackableEntries.at(i).toObject();
        if (trackableEntry.contains("mac"))
            model->createAssociation(trackables.at(i), trackableEntry.value("mac").toString());
        if (trackableEntry.value("deleted").toBool())
            trackables.at(i)->setDeleteFlag(true);
    }

    // As opened: only the deletions the text asks for are flagged.
    for (Anchor *anchor : anchors)
        anchor->setChangedFlags(anchor->isDeleted() ? IProperties::DeletedFlag : 0);
    for (TrackableObject *trackable : trackables)
        trackable->setChangedFlags(trackable->isDeleted() ? IProperties::DeletedFlag : 0);
    // Filling in the nodes and associating them may have left flags behind; a node has no
    // "deleted" key, so its flags all go.
    for (DataNode *node : model->getAllNodes())
        clearFlags(node);
    // Keyed by uid, which defaults to the name, so zones of one text need different names or
    // explicit uids.
    QHash<QString, Zone *> zones;
    for (const QJsonValue &value : layout.value("zones").toArray()) {
        const QJsonObject zoneEntry = value.toObject();
        auto *zone = new Zone;
        const QString name = zoneEntry.value("name").toString();
        zone->insert("uid", zoneEntry.value("uid").toString(name));
        zone->insert("name", name);
        zone->insert("sublocation_uid", areaUid(zoneEntry.value("area").toString()));
        zone->insert("zone_type_name", zoneEntry.value("type").toString(QStringLiteral("keep_in")));
        // Kept as the variant the JSON holds, so a test can store a level of an unusual type, such
        // as a string. An absent key is then overwritten with 1, while an explicit null counts as
        // given.
        zone->insert("zone_alarm_level", zoneEntry.value("level").toVariant());
        if (!zoneEntry.contains("level"))
            zone->insert("zone_alarm_level", 1);
        zone->insert("active", zoneEntry.value("active").toBool());
        if (zoneEntry.contains("dynamic"))
            zone->insert("dynamic", zoneEntry.value("dynamic").toBool());
        zone->setDeleteFlag(zoneEntry.value("deleted").toBool());
        zones.insert(zone->getUID(), zone);
    }
    document->getZoneModel()->setZones(zones);

    // Last, so that the nodes and places put in above do not count as unsaved edits of the file.
    model->clearFileChanges();
    places->clearFileChanges();
    return document;
}

// Null when the model has no locations, for instance after a test has removed them.
Location *DocumentBuilder::site(const Document *document)
{
    const QList<Location *> sites = document->getPlaceModel()->getLocations();
    return sites.isEmpty() ? nullptr : sites.first();
}

// Takes a uid as well as a name, since areaUid() passes on what it does not know: "Hall" and
// "area-hall" find the same area.
SubLocation *DocumentBuilder::area(const Document *document, const QString &name)
{
    return document->getPlaceModel()->findSubLocationByUID(areaUid(name));
}

// Null both for an unknown area and for an area without plans, so a test that must tell them apart
// should ask area() first.
FloorPlan *DocumentBuilder::plan(const Document *document, const QString &areaName)
{
    SubLocation *found = area(document, areaName);
    if (!found || found->getFloorPlans().isEmpty())
        return nullptr;
    return found->getFloorPlans().first();
}

// The first anchor in the model's order wins when names repeat; null when none matches. The
// comparison is exact, including case.
Anchor *DocumentBuilder::anchor(const Document *document, const QString &name)
{
    const QList<Anchor *> anchors = document->getNodesModel()->getAnchors();
    for (Anchor *anchor : anchors) {
        if (anchor->value("name").toString() == name)
            return anchor;
    }
    return nullptr;
}

// Searches like anchor(), with the first match winning and null for an unknown name.
TrackableObject *DocumentBuilder::trackable(const Document *document, const QString &name)
{
    const QList<TrackableObject *> trackables = document->getNodesModel()->getAllTracks();
    for (TrackableObject *trackable : trackables) {
        if (trackable->value("name").toString() == name)
            return trackable;
    }
    return nullptr;
}

DataNode *DocumentBuilder::node(const Document *document, const QString &mac)
{
    return document->getNodesModel()->findNodeByMac(mac);
}

Zone *DocumentBuilder::zone(const Document *document, const QString &name)
{
    // The list is taken anew on each call, so zones added or removed since build() are taken into
    // account.
    const QList<Zone *> zones = document->getZoneModel()->getZones();
    for (Zone *zone : zones) {
        if (zone->getName() == name)
            return zone;
    }
    return nullptr;
}
