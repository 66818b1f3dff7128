// TestDialog: the tests of node associations, zones, TDOA settings and schedules, coverage and the IT
// diagram, and the closing deletes that take every test object off the server again.

#include "console/testdialog.h"
#include "console/testdialog_p.h"

#include "document/anchor.h"
#include "document/coveragelayer.h"
#include "document/datanode.h"
#include "document/floorplan.h"
#include "document/itdiagramitem.h"
#include "document/location.h"
#include "document/nodeassociation.h"
#include "document/sublocation.h"
#include "document/tdoaschedule.h"
#include "document/trackableobject.h"
#include "document/zone.h"
#include "network/apiproject.h"

namespace {
using namespace testdialog;

// Names of the objects the tests make; earlier runs' leftovers are found by it.
const QString kTestPrefix = QStringLiteral("[Test]:");
// Written out because the settings are read as a whole and have no item class here that
// collectionPath could ask.
const QString kTdoaSettingsPath = QStringLiteral("api/tdoa/settings/");

// Deletes on the server every object of the table whose name marks it as a test object.
template <class T, class Delete>
void sweep(const QHash<QString, T *> &table, Delete deleteOne)
{
    // The results of these deletes are dropped, so a leftover that cannot be removed does not fail
    // the test that called the sweep. The table is the one kept by the last read, not a fresh
    // query, and its entries stay in it.
    for (T *item : table) {
        // The prefix is the only criterion, and it must stand at the very start: "[Test]: Bridge
        // ++" matches, "Bridge [Test]:" does not. New tests must name their objects this way, and
        // updates must keep the prefix, or leftovers will not be found.
        if (item->getName().startsWith(kTestPrefix))
            deleteOne(item);
    }
}
} // namespace

// Continues the list with the tests that need several earlier objects at once, and ends with the
// deletes. These run from the dependent objects to the ones they refer to: nodes, trackable,
// anchors, floor plan, area and last the site. An object added to the tests should be deleted
// before the area or site it belongs to.
void TestDialog::addRelationTests()
{
    addAction(QStringLiteral("Node"), tr("Update node TO"),
              [this] { return testUpdateNode(m_nodeTo, QStringLiteral("[Test]: Node 2")); });
    addAction(QStringLiteral("Association"), tr("Read  WIN associations"),
              [this] { return testReadAssociations(true); });
    addAction(QStringLiteral("Association"), tr("Read  TO  associations"),
              [this] { return testReadAssociations(false); });
    addAction(QStringLiteral("Association"), tr("Open  WIN association"),
              [this] { return testOpenWinAssociation(m_bridge); });
    addAction(QStringLiteral("Association"), tr("Open  TO  association"),
              [this] { return testOpenToAssociation(); });
    // The bridge's association is closed before the anchor's is opened, because both use the same
    // node, m_nodeWin.
    addAction(QStringLiteral("Association"), tr("Close WIN association"),
              [this] { return testCloseWinAssociation(m_bridge); });
    addAction(QStringLiteral("Association"), tr("Open  WIN association"),
              [this] { return testOpenWinAssociation(m_anchor); });
    addAction(QStringLiteral("Association"), tr("Close WIN association"),
              [this] { return testCloseWinAssociation(m_anchor); });
    addAction(QStringLiteral("Association"), tr("Close TO  association"),
              [this] { return testCloseToAssociation(); });
    addAction(QStringLiteral("Zone"), tr("Read all zones"), [this] { return testReadZones(); });
    addAction(QStringLiteral("Zone"), tr("Insert new zone"), [this] { return testInsertZone(); });
    addAction(QStringLiteral("Zone"), tr("Update Zone"), [this] { return testUpdateZone(); });
    addAction(QStringLiteral("Zone"), tr("Delete zone"), [this] { return testDeleteZone(); });
    addAction(QStringLiteral("TDOA parameters"), tr("Read TDOA settings"),
              [this] { return testReadTdoaSettings(); });
    addAction(QStringLiteral("TDOA parameters"), tr("Write TDOA settings"), [this] {
        if (m_tdoaSettings.isEmpty())
            return missingObject();
        return testReadTdoaSettings();
    });
    addAction(QStringLiteral("TDOA schedule"), tr("Read all schedules"),
              [this] { return testReadSchedules(); });
    addAction(QStringLiteral("TDOA schedule"), tr("Insert new schedule"),
              [this] { return testInsertSchedule(); });
    addAction(QStringLiteral("TDOA schedule"), tr("Update schedule"),
              [this] { return testUpdateSchedule(); });
    addAction(QStringLiteral("TDOA schedule"), tr("Delete schedule"),
              [this] { return testDeleteSchedule(); });
    addAction(QStringLiteral("Coverage"), tr("Read coverage"), [this] { return testReadCoverage(); });
    addAction(QStringLiteral("Coverage"), tr("Insert coverage layout"),
              [this] { return testInsertCoverage(); });
    addAction(QStringLiteral("Coverage"), tr("Update coverage layout"),
              [this] { return testUpdateCoverage(); });
    addAction(QStringLiteral("Coverage"), tr("Delete coverage layout"), [this] {
        return testDeleteItem(m_coverageLayer, [this](CoverageLayer *layer) { return m_api->deleteCoverageLayer(layer); });
    });
    addAction(QStringLiteral("IT Diagram Item"), tr("Read IT diagram"),
              [this] { return testReadItDiagram(); });
    addAction(QStringLiteral("IT Diagram Item"), tr("Insert IT diagram item"),
              [this] { return testInsertItItem(); });
    addAction(QStringLiteral("IT Diagram Item"), tr("Update IT diagram item"),
              [this] { return testUpdateItItem(); });
    addAction(QStringLiteral("IT Diagram Item"), tr("Delete IT diagram item"), [this] {
        return testDeleteItem(m_itItem, [this](ITDiagramItem *item) { return m_api->deleteITDiagramItem(item); });
    });
    addAction(QStringLiteral("Node"), tr("Delete node 1"), [this] { return testDeleteNode(m_nodeWin); });
    addAction(QStringLiteral("Node"), tr("Delete node 2"), [this] { return testDeleteNode(m_nodeTo); });
    addAction(QStringLiteral("Trackable"), tr("Delete trackable"), [this] {
        // One lambda serves the leftovers and the test's own trackable. The sweep goes first, and
        // only the delete of m_trackable decides the result.
        const auto deleteOne = [this](TrackableObject *item) { return m_api->deleteTrackable(item); };
        sweep(m_trackables, deleteOne);
        return testDeleteItem(m_trackable, deleteOne);
    });
    addAction(QStringLiteral("Anchor"), tr("Delete anchor"), [this] {
        return testDeleteItem(m_anchor, [this](Anchor *item) { return m_api->deleteAnchor(item); });
    });
    addAction(QStringLiteral("Anchor"), tr("Delete bridge"), [this] {
        return testDeleteItem(m_bridge, [this](Anchor *item) { return m_api->deleteAnchor(item); });
    });
    addAction(QStringLiteral("Floorplan"), tr("Delete floorplan"), [this] {
        return testDeleteItem(m_floorplan, [this](FloorPlan *item) { return m_api->deleteFloorPlan(item); });
    });
    addAction(QStringLiteral("Area"), tr("Delete area"), [this] {
        // Comes after the deletes of the floor plan and the anchors, which carry this area's uid.
        return testDeleteItem(m_area, [this](SubLocation *item) { return m_api->deleteSubLocation(item); });
    });
    addAction(QStringLiteral("Site"), tr("Delete site"), [this] {
        const auto deleteOne = [this](Location *item) { return m_api->deleteLocation(item); };
        sweep(m_sites, deleteOne);
        // With no site inserted in this run the sweep has still been done, but the test reports a
        // missing object.
        return testDeleteItem(m_site, deleteOne);
    });
}

// Common end of the delete tests. The pointer arrives by value, so the member it came from is not
// reset here; the next insert into that slot releases the object. The template is defined in this
// source file, and code elsewhere could not instantiate it for its own lambdas.
template <class T, class Delete>
QList<ApiError> TestDialog::testDeleteItem(T *item, Delete deleteOne)
{
    if (!item)
        return missingObject();
    m_path = deletePath(item);
    // A delete already fails at Warning, which is stricter than the updates, where only Error
    // counts.
    return failedAtLevel(deleteOne(item), ApiError::Warning);
}

// The flag selects the path and the read call together, so the two must be changed as a pair. The
// associations are freed at once, as no later test uses them.
QList<ApiError> TestDialog::testReadAssociations(bool anchors)
{
    m_path = anchors ? QStringLiteral("api/anchor_assoc/") : QStringLiteral("api/track_assoc/");
    QList<ApiError> errors;
    qDeleteAll(anchors ? m_api->readAssociationsWin(&errors) : m_api->readAssociationsTO(&errors));
    return errors;
}

// Links an anchor, named by its uid, to the WIN node, named by its MAC address. The anchor is a
// parameter because the bridge and the plain anchor take turns with the one node; both objects
// must exist before anything is sent.
QList<ApiError> TestDialog::testOpenWinAssociation(Anchor *anchor)
{
    if (!anchor || !m_nodeWin)
        return missingObject();
    m_path = QStringLiteral("api/anchor_assoc/");
    return failedAtLevel(m_api->openWinAssociation(anchor->getUID(), m_nodeWin->getMac()), ApiError::Error);
}

// Counterpart of testOpenWinAssociation with fixed partners: the trackable takes the anchor's
// place and m_nodeTo that of the WIN node.
QList<ApiError> TestDialog::testOpenToAssociation()
{
    if (!m_trackable || !m_nodeTo)
        return missingObject();
    m_path = QStringLiteral("api/track_assoc/");
    return failedAtLevel(m_api->openToAssociation(m_trackable->getUID(), m_nodeTo->getMac()), ApiError::Error);
}

// Closing needs only the anchor's uid, so unlike opening it does not ask for the node. The request
// has a path of its own, ending in "close".
QList<ApiError> TestDialog::testCloseWinAssociation(Anchor *anchor)
{
    if (!anchor)
        return missingObject();
    m_path = QStringLiteral("api/anchor_assoc/close");
    return failedAtLevel(m_api->closeWinAssociation(anchor->getUID()), ApiError::Error);
}

QList<ApiError> TestDialog::testCloseToAssociation()
{
    if (!m_trackable)
        return missingObject();
    m_path = QStringLiteral("api/track_assoc/close");
    return failedAtLevel(m_api->closeToAssociation(m_trackable->getUID()), ApiError::Error);
}

QList<ApiError> TestDialog::testReadZones()
{
    m_path = collectionPath<Zone>();
    QList<ApiError> errors;
    qDeleteAll(m_api->readZones(&errors));
    return errors;
}

// The zone belongs to the area through its uid, so an inserted area is required.
QList<ApiError> TestDialog::testInsertZone()
{
    if (!m_area)
        return missingObject();
    m_path = collectionPath<Zone>();
    auto *zone = new Zone;
    zone->setName(QStringLiteral("[Test]: Zone"));
    zone->setAreaUID(m_area->getString(QStringLiteral("uid")));
    zone->setZoneTypeName(QStringLiteral("information"));
    // A square around the origin with sides of 10000, from -5000 to 5000 on both axes. The corners
    // are given in order around the outline, so its edges do not cross, and the first corner is
    // not repeated at the end.
    zone->setPoints({QPointF(-5000, 5000), QPointF(5000, 5000), QPointF(5000, -5000), QPointF(-5000, -5000)});
    return insertKept(m_zone, zone, [this](Zone *item) { return m_api->insertZone(item); });
}

QList<ApiError> TestDialog::testUpdateZone()
{
    if (!m_zone)
        return missingObject();
    m_path = updatePath(m_zone);
    m_zone->setName(QStringLiteral("[Test]: Zone 1"));
    return failedAtLevel(m_api->updateZone(m_zone), ApiError::Error);
}

QList<ApiError> TestDialog::testDeleteZone()
{
    // No sweep here: testReadZones frees what it reads, so there is no kept table to search for
    // leftovers.
    return testDeleteItem(m_zone, [this](Zone *zone) { return m_api->deleteZone(zone); });
}

QList<ApiError> TestDialog::testReadTdoaSettings()
{
    m_path = kTdoaSettingsPath;
    ApiError error;
    // The settings are replaced by whatever the call returns, also when it reports an error. The
    // level of the record alone decides whether the test passes.
    m_tdoaSettings = m_api->readTDOASettings(&error);
    return failedAtLevel(error, ApiError::Warning);
}

QList<ApiError> TestDialog::testReadSchedules()
{
    m_path = collectionPath<TDOASchedule>();
    QList<ApiError> errors;
    // Kept for testDeleteSchedule, which looks for leftover test schedules in this table.
    replaceTable(m_schedules, m_api->readSchedules(&errors));
    return errors;
}

QList<ApiError> TestDialog::testInsertSchedule()
{
    m_path = collectionPath<TDOASchedule>();
    auto *schedule = new TDOASchedule;
    schedule->setName(QStringLiteral("[Test]: Schedule"));
    schedule->setTDOAVersion(2);
    // A schedule refers to no area or site, so this insert has no precondition.
    return insertKept(m_schedule, schedule, [this](TDOASchedule *item) { return m_api->insertSchedule(item); });
}

QList<ApiError> TestDialog::testUpdateSchedule()
{
    if (!m_schedule)
        return missingObject();
    m_path = updatePath(m_schedule);
    m_schedule->setName(QStringLiteral("[Test]: Schedule 1"));
    return failedAtLevel(m_api->updateSchedule(m_schedule), ApiError::Error);
}

// Removes leftovers from the table of the last schedule read, then the schedule of this run. Only
// the second step can fail the test.
QList<ApiError> TestDialog::testDeleteSchedule()
{
    const auto deleteOne = [this](TDOASchedule *schedule) { return m_api->deleteSchedule(schedule); };
    sweep(m_schedules, deleteOne);
    return testDeleteItem(m_schedule, deleteOne);
}

QList<ApiError> TestDialog::testReadCoverage()
{
    m_path = collectionPath<CoverageLayer>();
    QList<ApiError> errors;
    qDeleteAll(m_api->readCoverage(&errors));
    return errors;
}

// Builds the smallest layer, a "0D" one with a single vertex. The radius is in millimetres, as
// CoverageDialog divides it by 1000 for display, so 5000 stands for 5 m.
QList<ApiError> TestDialog::testInsertCoverage()
{
    if (!m_area)
        return missingObject();
    m_path = collectionPath<CoverageLayer>();
    auto *layer = new CoverageLayer(nullptr);
    layer->insert(QStringLiteral("sublocation_uid"), m_area->getString(QStringLiteral("uid")));
    layer->insert(QStringLiteral("type"), QStringLiteral("0D"));
    layer->setRadius(5000);
    layer->insertVertex(0, QPoint(1000, 2000));
    return insertKept(m_coverageLayer, layer, [this](CoverageLayer *item) { return m_api->insertCoverageLayer(item); });
}

QList<ApiError> TestDialog::testUpdateCoverage()
{
    if (!m_coverageLayer)
        return missingObject();
    m_path = updatePath(m_coverageLayer);
    // Moves the one vertex made by the insert, index 0, from (1000, 2000) to (2, 3). With the
    // radius going from 5 m to 4 m, the update changes both the geometry and a plain value.
    m_coverageLayer->updateVertex(0, QPoint(2, 3));
    m_coverageLayer->setRadius(4000);
    return failedAtLevel(m_api->updateCoverageLayer(m_coverageLayer), ApiError::Error);
}

QList<ApiError> TestDialog::testReadItDiagram()
{
    m_path = collectionPath<ITDiagramItem>();
    QList<ApiError> errors;
    // Freed straight away, since the later diagram tests work on m_itItem and not on the items
    // read here.
    qDeleteAll(m_api->readITDiagramItems(&errors));
    return errors;
}

QList<ApiError> TestDialog::testInsertItItem()
{
    if (!m_area)
        return missingObject();
    m_path = collectionPath<ITDiagramItem>();
    auto *item = new ITDiagramItem;
    item->setName(QStringLiteral("[Test]: IT Diagram item"));
    return insertKept(m_itItem, item, [this](ITDiagramItem *kept) { return m_api->insertITDiagramItem(kept); });
}

QList<ApiError> TestDialog::testUpdateItItem()
{
    if (!m_itItem)
        return missingObject();
    m_path = updatePath(m_itItem);
    m_itItem->setName(QStringLiteral("[Test]: IT Diagram item 1"));
    return failedAtLevel(m_api->updateITDiagramItem(m_itItem), ApiError::Error);
}

// Called once for each of the two test nodes. The sweep works on the whole m_nodes table whichever
// node is passed, and it runs even when node is null; the result then reports the missing object.
QList<ApiError> TestDialog::testDeleteNode(DataNode *node)
{
    const auto deleteOne = [this](DataNode *item) { return m_api->deleteNode(item); };
    sweep(m_nodes, deleteOne);
    return testDeleteItem(node, deleteOne);
}
