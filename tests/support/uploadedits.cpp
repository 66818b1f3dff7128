/*
 * Makes a known set of edits to the demo document and describes both sides of an upload for
 * comparison. apply and applyEveryKind insert, move and delete items through the document's
 * models; serverContent lists what the simulated server holds, and owedItems what the document
 * still has to send. The uids from itemUids, taken before the upload, let serverContent tell old
 * items from new ones.
 */
#include "support/uploadedits.h"

#include "document/anchor.h"
#include "document/coveragelayer.h"
#include "document/coveragemodel.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/floorplan.h"
#include "document/itdiagramitem.h"
#include "document/itdiagrammodel.h"
#include "document/location.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/trackableobject.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "storage/associationsync.h"
#include "support/coveragetesting.h"
#include "support/planpicture.h"

#include <QJsonObject>

namespace UploadEdits {

namespace {

SubLocation *areaNamed(Document *document, const QString &name)
{
    for (SubLocation *area : document->getPlaceModel()->getSubLocations()) {
        if (area->getName() == name)
            return area;
    }
    return nullptr;
}

Anchor *anchorNamed(Document *document, const QString &name)
{
    // value(0) gives the first match, or null when no anchor has the name.
    return document->getNodesModel()->findAnchorsByName(name).value(0);
}

// The name an item of a server collection goes by.
QString nameOf(const QJsonObject &item)
{
    // The keys are tried in order and a missing one reads as empty, so an item with only a MAC
    // goes by that, and one with none of the three by its type.
    for (const char *key : {"name", "display_name", "mac_address"}) {
        const QString name = item.value(QLatin1String(key)).toString();
        if (!name.isEmpty())
            return name;
    }
    return item.value(QStringLiteral("type")).toString();
}

} // namespace

// Gives 16 hex digits: i = 1 makes 0x0C01 and so 70B3D5FFFE0C0C01. The length holds while 0x0C00 +
// i is at most 0xFFFF.
QString newMac(int i)
{
    // Of the demo's maker, with last four digits no demo radio has.
    return QStringLiteral("70B3D5FFFE0C%1").arg(0x0C00 + i, 4, 16, QLatin1Char('0')).toUpper();
}

bool apply(Document *document, int newAnchors, bool everyKind)
{
    SubLocation *ground = areaNamed(document, QStringLiteral("Ground floor"));
    Anchor *dragged = anchorNamed(document, QStringLiteral("A06"));
    Anchor *deleted = anchorNamed(document, QStringLiteral("A12"));
    // Checked before the first edit, so false means the document is unchanged. All three items are
    // required even when everyKind is false.
    if (!ground || !dragged || !deleted)
        return false;
    const QString area = ground->getUID();
    NodesModel *nodes = document->getNodesModel();
    // The number i sets both the MAC and the name, so it must differ for each node of a document.
    // The node is in the model before the caller associates it.
    const auto newNode = [&](int i, const QString &type) {
        auto *node = new DataNode();
        node->setMac(newMac(i));
        node->insert(QStringLiteral("name"), QStringLiteral("Radio %1").arg(i));
        node->insert(QStringLiteral("node_type"), type);
        nodes->insertNode(node, true);
        return node;
    };
    // The new anchors stand in a row: two of them get loc_x 1000 and 2000, both with loc_y 2500,
    // and radios 1 and 2.
    for (int i = 1; i <= newAnchors; ++i) {
        auto *anchor = new Anchor();
        anchor->insert(QStringLiteral("name"), QStringLiteral("D-anchor %1").arg(i));
        anchor->setSubLocationUID(area);
        anchor->insert(QStringLiteral("loc_x"), 1000 * i);
        anchor->insert(QStringLiteral("loc_y"), 2500);
        nodes->insertAnchor(anchor, true);
        nodes->createAssociation(anchor, newNode(i, QStringLiteral("WIN")));
    }
    if (!everyKind)
        return true;

    // The shift is relative to the stored value, so the position really changes wherever the
    // anchor stands.
    dragged->insert(QStringLiteral("loc_x"), dragged->getInt(QStringLiteral("loc_x")) + 1500);
    nodes->updateAnchor(dragged, true);
    nodes->removeAnchor(deleted, true);

    auto *tag = new TrackableObject();
    tag->insert(QStringLiteral("name"), QStringLiteral("Forklift 9"));
    tag->insert(QStringLiteral("type"), QStringLiteral("MOBILE"));
    nodes->insertTrack(tag, true);
    // The tag's radio takes the number after the last anchor's: with two new anchors it is Radio
    // 3, its MAC ending in 0C03, so no MAC is used twice.
    nodes->createAssociation(tag, newNode(newAnchors + 1, QStringLiteral("TO")));

    auto *zone = new Zone();
    zone->setName(QStringLiteral("Dock gate"));
    zone->setAreaUID(area);
    zone->setPoints({QPointF(1000, 1000), QPointF(4000, 1000), QPointF(4000, 3000)});
    document->getZoneModel()->insertZone(zone);
    document->getCoverageModel()->insertLayer(
        nullptr, makeCoverageLayer(QStringLiteral("2D"), squareAt(500, 500, 3000), area), true);
    auto *device = new ITDiagramItem;
    device->setType(QStringLiteral("SWITCH"));
    device->setName(QStringLiteral("Switch 1"));
    device->setAreaUID(area);
    device->setObjectPosition(2000, 2000, 0);
    document->getITDiagramModel()->insertItem(nullptr, device, true);
    return true;
}

bool applyEveryKind(Document *document)
{
    // Two new anchors, so their radios and the tag's use numbers 1 to 3. When apply refuses,
    // nothing is added here either.
    if (!apply(document, 2, true))
        return false;
    PlaceModel *places = document->getPlaceModel();
    // Built from the top down, as the area needs its site and the plan its area. These inserts
    // create the item and return it, so the names are set afterwards.
    Location *site = places->insertLocation();
    site->insert(QStringLiteral("name"), QStringLiteral("Annex"));
    SubLocation *area = places->insertSubLocation(site);
    area->insert(QStringLiteral("name"), QStringLiteral("Annex hall"));
    FloorPlan *plan = places->insertFloorPlan(area, false);
    plan->setDisplayName(QStringLiteral("Annex plan"));
    plan->insert(QStringLiteral("filename"), QStringLiteral("annex.png"));
    PlanPicture::attach(plan, QSize(64, 48), Qt::darkCyan);
    auto *schedule = new TDOASchedule;
    schedule->setName(QStringLiteral("Annex schedule"));
    // The version comes from the document's own model, so the new schedule agrees with whichever
    // one is in use there.
    schedule->setTDOAVersion(document->getTDOAModel()->getTDOAVersion());
    document->getTDOAModel()->insertSchedule(schedule);
    return true;
}

// Flattens the collections into one set, so the caller no longer sees which collection a uid came
// from. Items without a uid share a single empty entry.
QSet<QString> itemUids(const SimState::Project &project)
{
    QSet<QString> uids;
    for (const QVector<QJsonObject> &items : project.collections) {
        for (const QJsonObject &item : items)
            uids.insert(item.value(QStringLiteral("uid")).toString());
    }
    return uids;
}

QMap<QString, QStringList> serverContent(const SimState::Project &project, const QSet<QString> &knownUids)
{
    QMap<QString, QStringList> content;
    // Filled while the collections are walked and read in the association loop below, because an
    // association knows its owner only by uid. The two loops cannot change places.
    QHash<QString, QString> names;
    for (auto it = project.collections.cbegin(); it != project.collections.cend(); ++it) {
        // Looking the key up creates its entry, so an empty collection still appears, with an
        // empty list.
        QStringList &items = content[it.key()];
        for (const QJsonObject &item : it.value()) {
            const QString uid = item.value(QStringLiteral("uid")).toString();
            names.insert(uid, nameOf(item));
            // A known item is listed by uid, a new one by name, such as "new Radio 1", so runs
            // that gave their new items different uids still compare equal. Sorting removes the
            // order of arrival but keeps duplicates, so an item uploaded twice shows up twice.
            items << (knownUids.contains(uid) ? uid : QStringLiteral("new ") + nameOf(item));
        }
        items.sort();
    }
    QStringList &associations = content[QStringLiteral("associations")];
    for (const QVector<SimState::Association> *list : {&project.anchorAssociations, &project.trackableAssociations}) {
        for (const SimState::Association &association : *list) {
            // Closed associations are left out. An open one reads like "70B3D5FFFE0C0C01@D-anchor
            // 1"; an owner found in no collection leaves nothing after the @.
            if (association.open)
                associations << association.macAddress.toUpper() + QLatin1Char('@') + names.value(association.ownerUid);
        }
    }
    associations.sort();
    return content;
}

QStringList owedItems(Document *document)
{
    QStringList owed;
    // A generic lambda, because the getters return lists of different item types; each item is
    // then handled through IProperties.
    const auto check = [&owed](const auto &items) {
        for (const IProperties *item : items) {
            const int flags = item->getChangedFlags();
            const bool change = flags & (IProperties::InsertedFlag | IProperties::UpdatedFlag | IProperties::DeletedFlag);
            // An item inserted and deleted again before an upload owes the server neither a
            // creation nor a deletion.
            const bool gone = item->isInserted() && item->isDeleted();
            // A pending association counts on its own, even for an item without changes: with
            // flags 0 such an anchor reads "A06 (0)".
            if ((change && !gone) || AssociationSync::isPending(item))
                owed << QStringLiteral("%1 (%2)")
                            .arg(item->contains(QStringLiteral("name")) ? item->getString(QStringLiteral("name"))
                                                                        : item->getString(QStringLiteral("display_name")))
                            .arg(flags);
        }
    };
    PlaceModel *places = document->getPlaceModel();
    NodesModel *nodes = document->getNodesModel();
    // Each kind of item has to be passed to check here; one left out would never be reported as
    // owed.
    check(places->getLocations());
    check(places->getSubLocations());
    check(places->getFloorPlans());
    check(nodes->getAnchors());
    check(nodes->getAllTracks());
    check(nodes->getAllNodes());
    check(document->getZoneModel()->getZones());
    check(document->getTDOAModel()->getAllSchedules());
    check(document->getCoverageModel()->getAllLayers());
    check(document->getITDiagramModel()->getAllItems().values());
    return owed;
}

} // namespace UploadEdits
