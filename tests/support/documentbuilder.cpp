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
struct AreaSpec
{
    QString name;
    QString uid;
    int offsetX;
};

const QList<AreaSpec> kAreas{{QStringLiteral("Hall"), QStringLiteral("area-hall"), 0},
                             {QStringLiteral("Annex"), QStringLiteral("area-annex"), 1000}};

QString areaUid(const QString &name)
{
    for (const AreaSpec &area : kAreas) {
        if (area.name == name)
            return area.uid;
    }
    return name;
}

FloorPlan *makePlan(const QString &areaUidText, const QJsonValue &spec)
{
    const QString name = spec.isObject() ? spec.toObject().value("name").toString() : spec.toString();
    const bool withImage = spec.isObject() ? spec.toObject().value("image").toBool(true) : true;
    auto *plan = new FloorPlan();
    plan->setUID(QStringLiteral("plan-%1").arg(name.toLower().replace(' ', '-')));
    plan->setAreaUID(areaUidText);
    plan->setDisplayName(name);
    plan->setFilename(name.section(' ', 0, 0).toLower() + QStringLiteral(".png"));
    if (withImage) {
        plan->setImageData(DocumentBuilder::planImage());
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

std::unique_ptr<Document> DocumentBuilder::build(const QString &json)
{
    QJsonParseError error{};
    const QJsonObject spec =
        json.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(json.toUtf8(), &error).object();
    if (!json.isEmpty() && error.error != QJsonParseError::NoError)
        qFatal("DocumentBuilder: %s in %s", qPrintable(error.errorString()), qPrintable(json));

    auto document = std::make_unique<Document>();

    // Places, read the way a project file hands them over.
    auto *site = new Location();
    site->insert("uid", QStringLiteral("site-depot"));
    site->insert("name", spec.contains("site") ? spec.value("site").toString() : QStringLiteral("Depot"));
    QList<Location *> sites{site};
    QList<SubLocation *> areas;
    QList<FloorPlan *> plans;
    const QJsonObject planSpecs = spec.value("plans").toObject();
    for (const AreaSpec &areaSpec : kAreas) {
        auto *area = new SubLocation();
        area->parse(QJsonObject{{"uid", areaSpec.uid},
                                {"name", areaSpec.name},
                                {"location_uid", site->getUID()},
                                {"offset_x", areaSpec.offsetX},
                                {"offset_y", 0},
                                {"offset_z", 0}});
        areas.append(area);
        const QJsonArray areaPlans = planSpecs.contains(areaSpec.name)
                                         ? planSpecs.value(areaSpec.name).toArray()
                                         : QJsonArray{areaSpec.name + QStringLiteral(" plan")};
        for (const QJsonValue &planSpec : areaPlans)
            plans.append(makePlan(areaSpec.uid, planSpec));
    }
    PlaceModel *places = document->getPlaceModel();
    places->takeLocations(sites);
    places->takeSubLocations(areas);
    places->takeFloorPlans(plans);

    // Radio nodes, then the anchors and trackables that hold them.
    NodesModel *model = document->getNodesModel();
    QList<DataNode *> nodes;
    QSet<QString> listedMacs;
    auto addNode = [&nodes, &listedMacs](const QJsonObject &nodeSpec) {
        const QString mac = nodeSpec.value("mac").toString();
        auto *node = new DataNode();
        node->insert("uid", nodeSpec.value("uid").toString(mac));
        node->insert("name", mac);
        node->insert("mac_address", mac);
        if (nodeSpec.contains("id"))
            node->insert("node_id", nodeSpec.value("id").toInt());
        const QJsonObject params = nodeSpec.value("params").toObject();
        for (auto it = params.constBegin(); it != params.constEnd(); ++it)
            node->getParameters()->insert(it.key(), it.value());
        if (nodeSpec.contains("heard"))
            node->setLastHeard(Clock::currentDateTime().addSecs(-nodeSpec.value("heard").toInt()));
        if (nodeSpec.contains("announced"))
            node->setAnnounceTs(Clock::currentSecsSinceEpoch() - nodeSpec.value("announced").toInt());
        nodes.append(node);
        listedMacs.insert(mac.toUpper());
    };
    for (const QJsonValue &nodeSpec : spec.value("nodes").toArray())
        addNode(nodeSpec.toObject());
    const QJsonArray anchorSpecs = spec.value("anchors").toArray();
    const QJsonArray trackableSpecs = spec.value("trackables").toArray();
    for (const QJsonArray &owners : {anchorSpecs, trackableSpecs}) {
        for (const QJsonValue &owner : owners) {
            const QString mac = owner.toObject().value("mac").toString();
            if (!mac.isEmpty() && !listedMacs.contains(mac.toUpper()))
                addNode(QJsonObject{{"mac", mac}});
        }
    }
    model->setNodes(nodes);

    QList<Anchor *> anchors;
    for (const QJsonValue &value : anchorSpecs) {
        const QJsonObject anchorSpec = value.toObject();
        auto *anchor = new Anchor();
        const QString name = anchorSpec.value("name").toString();
        anchor->insert("name", name);
        anchor->insert("uid", anchorSpec.value("uid").toString(name));
        anchor->insert("sublocation_uid", areaUid(anchorSpec.value("area").toString()));
        anchor->insert("loc_x", anchorSpec.value("x").toDouble());
        anchor->insert("loc_y", anchorSpec.value("y").toDouble());
        anchor->insert("loc_z", anchorSpec.value("z").toDouble());
        if (anchorSpec.contains("sync_cfg"))
            anchor->setSyncConfig(anchorSpec.value("sync_cfg").toObject().toVariantHash());
        anchors.append(anchor);
    }
    model->setAnchors(anchors);

    QList<TrackableObject *> trackables;
    for (const QJsonValue &value : trackableSpecs) {
        const QJsonObject trackableSpec = value.toObject();
        auto *trackable = new TrackableObject();
        const QString name = trackableSpec.value("name").toString();
        trackable->insert("name", name);
        trackable->insert("uid", trackableSpec.value("uid").toString(name));
        if (trackableSpec.contains("area")) {
            Position position;
            position.insert("x", trackableSpec.value("x").toInt());
            position.insert("y", trackableSpec.value("y").toInt());
            position.insert("sl_id", areaUid(trackableSpec.value("area").toString()));
            trackable->setPosition(position);
        }
        trackables.append(trackable);
    }
    model->setTrackableObjects(trackables);

    for (int i = 0; i < anchors.size(); ++i) {
        const QJsonObject anchorSpec = anchorSpecs.at(i).toObject();
        if (anchorSpec.contains("mac"))
            model->createAssociation(anchors.at(i), anchorSpec.value("mac").toString());
        if (anchorSpec.value("deleted").toBool())
            anchors.at(i)->setDeleteFlag(true);
    }
    for (int i = 0; i < trackables.size(); ++i) {
        const QJsonObject trackableSpec = trackableSpecs.at(i).toObject();
        if (trackableSpec.contains("mac"))
            model->createAssociation(trackables.at(i), trackableSpec.value("mac").toString());
        if (trackableSpec.value("deleted").toBool())
            trackables.at(i)->setDeleteFlag(true);
    }

    // As opened: only the deletions the text asks for are flagged.
    for (Anchor *anchor : anchors)
        anchor->setChangedFlags(anchor->isDeleted() ? IProperties::DeletedFlag : 0);
    for (TrackableObject *trackable : trackables)
        trackable->setChangedFlags(trackable->isDeleted() ? IProperties::DeletedFlag : 0);
    for (DataNode *node : model->getAllNodes())
        clearFlags(node);
    QHash<QString, Zone *> zones;
    for (const QJsonValue &value : spec.value("zones").toArray()) {
        const QJsonObject zoneSpec = value.toObject();
        auto *zone = new Zone;
        const QString name = zoneSpec.value("name").toString();
        zone->insert("uid", zoneSpec.value("uid").toString(name));
        zone->insert("name", name);
        zone->insert("sublocation_uid", areaUid(zoneSpec.value("area").toString()));
        zone->insert("zone_type_name", zoneSpec.value("type").toString(QStringLiteral("keep_in")));
        zone->insert("zone_alarm_level", zoneSpec.value("level").toVariant());
        if (!zoneSpec.contains("level"))
            zone->insert("zone_alarm_level", 1);
        zone->insert("active", zoneSpec.value("active").toBool());
        if (zoneSpec.contains("dynamic"))
            zone->insert("dynamic", zoneSpec.value("dynamic").toBool());
        zone->setDeleteFlag(zoneSpec.value("deleted").toBool());
        zones.insert(zone->getUID(), zone);
    }
    document->getZoneModel()->setZones(zones);

    model->clearFileChanges();
    places->clearFileChanges();
    return document;
}

Location *DocumentBuilder::site(const Document *document)
{
    const QList<Location *> sites = document->getPlaceModel()->getLocations();
    return sites.isEmpty() ? nullptr : sites.first();
}

SubLocation *DocumentBuilder::area(const Document *document, const QString &name)
{
    return document->getPlaceModel()->findSubLocationByUID(areaUid(name));
}

FloorPlan *DocumentBuilder::plan(const Document *document, const QString &areaName)
{
    SubLocation *found = area(document, areaName);
    if (!found || found->getFloorPlans().isEmpty())
        return nullptr;
    return found->getFloorPlans().first();
}

Anchor *DocumentBuilder::anchor(const Document *document, const QString &name)
{
    const QList<Anchor *> anchors = document->getNodesModel()->getAnchors();
    for (Anchor *anchor : anchors) {
        if (anchor->value("name").toString() == name)
            return anchor;
    }
    return nullptr;
}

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
    const QList<Zone *> zones = document->getZoneModel()->getZones();
    for (Zone *zone : zones) {
        if (zone->getName() == name)
            return zone;
    }
    return nullptr;
}
