// TestDialog: the tests of the stream host, the account lists, and the read, insert and update
// of sites, areas, floor plans, anchors, trackables and radio nodes.

#include "console/testdialog.h"
#include "console/testdialog_p.h"

#include "document/anchor.h"
#include "document/datanode.h"
#include "document/floorplan.h"
#include "document/location.h"
#include "document/sublocation.h"
#include "document/trackableobject.h"
#include "network/apiproject.h"

#include <QEventLoop>
#include <QTimer>

namespace {
using namespace testdialog;

// How long the image test waits for the floor plan's image.
constexpr int kImageWaitMs = 3000;

} // namespace

// Registers each test as a group, a title and a lambda. The order follows what the tests need from
// one another: the area insert needs m_site, the floor plan and anchor inserts need m_area, and
// the image test needs m_floorplan. The lambdas capture only this, so a slot such as m_bridge is
// read when the test runs and not here, before any test has filled it.
void TestDialog::addObjectTests()
{
    addAction(QStringLiteral("WS Stream"), tr("Read WS stream"), [this] { return testReadWsStream(); });
    addAction(QStringLiteral("Company"), tr("Read companies"), [this] { return testReadCompanies(); });
    addAction(QStringLiteral("Project"), tr("Read projects"), [this] { return testReadProjects(); });
    addAction(QStringLiteral("Site"), tr("Read all sites (locations)"), [this] { return testReadSites(); });
    addAction(QStringLiteral("Site"), tr("Insert new site"), [this] { return testInsertSite(); });
    addAction(QStringLiteral("Site"), tr("Update site (change name)"), [this] { return testUpdateSite(); });
    addAction(QStringLiteral("Area"), tr("Read all areas (sublocations)"), [this] { return testReadAreas(); });
    addAction(QStringLiteral("Area"), tr("Insert new area"), [this] { return testInsertArea(); });
    addAction(QStringLiteral("Area"), tr("Update area"), [this] { return testUpdateArea(); });
    addAction(QStringLiteral("Floorplan"), tr("Read all floorplans"), [this] { return testReadFloorplans(); });
    addAction(QStringLiteral("Floorplan"), tr("Insert new floorplan"), [this] { return testInsertFloorplan(); });
    addAction(QStringLiteral("Floorplan"), tr("Update florplan"), [this] { return testUpdateFloorplan(); });
    addAction(QStringLiteral("Image"), tr("Async read image"), [this] { return testReadImage(); });
    addAction(QStringLiteral("Anchor"), tr("Read all WIN anchors"), [this] { return testReadAnchors(); });
    // Bridge and anchor share one insert method. The address of the member tells it which slot to
    // fill, and the type string sets the two records apart.
    addAction(QStringLiteral("Anchor"), tr("Insert new bridge"), [this] {
        return testInsertAnchor(&m_bridge, QStringLiteral("[Test]: Bridge"), QStringLiteral("BRIDGE"));
    });
    addAction(QStringLiteral("Anchor"), tr("Update bridge"),
              [this] { return testUpdateAnchor(m_bridge, QStringLiteral("[Test]: Bridge ++")); });
    addAction(QStringLiteral("Anchor"), tr("Insert new anchor"), [this] {
        return testInsertAnchor(&m_anchor, QStringLiteral("[Test]: Anchor"), QStringLiteral("ANCHOR"));
    });
    addAction(QStringLiteral("Anchor"), tr("Update anchor"),
              [this] { return testUpdateAnchor(m_anchor, QStringLiteral("[Test]: Anchor ++")); });
    addAction(QStringLiteral("Trackable"), tr("Read all trackables"), [this] { return testReadTrackables(); });
    addAction(QStringLiteral("Trackable"), tr("Insert new trackable"), [this] { return testInsertTrackable(); });
    addAction(QStringLiteral("Trackable"), tr("Update trackable"), [this] { return testUpdateTrackable(); });
    addAction(QStringLiteral("Node"), tr("Read all nodes"), [this] { return testReadNodes(); });
    addAction(QStringLiteral("Node"), tr("Insert node WIN"), [this] {
        return testInsertNode(&m_nodeWin, QStringLiteral("ABCD00000001"), QStringLiteral("WIN"));
    });
    addAction(QStringLiteral("Node"), tr("Update node WIN"),
              [this] { return testUpdateNode(m_nodeWin, QStringLiteral("[Test]: Node 1")); });
    addAction(QStringLiteral("Node"), tr("Insert node TO"), [this] {
        return testInsertNode(&m_nodeTo, QStringLiteral("ABCD00000002"), QStringLiteral("TO"));
    });
}

// The test judges only the error record; what the call returns is not used. A read that reports
// through a single record fails from Warning upwards, while the inserts and updates here let a
// warning pass and fail from Error. An empty list means the test passed.
QList<ApiError> TestDialog::testReadWsStream()
{
    m_path = ApiProject::ApiWshost;
    ApiError error;
    m_api->getWsHost(&error);
    return failedAtLevel(error, ApiError::Warning);
}

QList<ApiError> TestDialog::testReadCompanies()
{
    m_path = ApiProject::ApiCompanies;
    ApiError error;
    m_api->readCompanies(&error);
    return failedAtLevel(error, ApiError::Warning);
}

QList<ApiError> TestDialog::testReadProjects()
{
    m_path = ApiProject::ApiProjects;
    ApiError error;
    m_api->readProjects(&error);
    return failedAtLevel(error, ApiError::Warning);
}

// The table is kept because the site delete test later searches it for test objects. A second read
// frees the sites of the first, so no pointer taken from m_sites may be held across it. The
// collected errors go back unfiltered, whatever their level.
QList<ApiError> TestDialog::testReadSites()
{
    m_path = collectionPath<Location>();
    QList<ApiError> errors;
    replaceTable(m_sites, m_api->readLocations(&errors));
    return errors;
}

QList<ApiError> TestDialog::testInsertSite()
{
    m_path = collectionPath<Location>();
    Location *site = Location::createItem();
    site->insert(QStringLiteral("name"), QStringLiteral("[Test]: Location"));
    // insertKept takes over the new object and frees the old m_site before the request goes out.
    // After a failure m_site is null, so the site update and the area insert then report a missing
    // object.
    return insertKept(m_site, site, [this](Location *item) { return m_api->insertLocation(item); });
}

QList<ApiError> TestDialog::testUpdateSite()
{
    if (!m_site)
        return missingObject();
    // The path is stored before the request, so m_path names this request even when the call
    // fails.
    m_path = updatePath(m_site);
    m_site->insert(QStringLiteral("name"), QStringLiteral("[Test]: Location ++"));
    return failedAtLevel(m_api->updateLocation(m_site), ApiError::Error);
}

QList<ApiError> TestDialog::testReadAreas()
{
    m_path = collectionPath<SubLocation>();
    QList<ApiError> errors;
    // Nothing keeps the areas that were read, so they are freed at once; only the errors matter to
    // this test.
    qDeleteAll(m_api->readSubLocations(&errors));
    return errors;
}

QList<ApiError> TestDialog::testInsertArea()
{
    if (!m_site)
        return missingObject();
    m_path = collectionPath<SubLocation>();
    // The area is created from m_site, which is why the test stops before sending anything when no
    // site was inserted.
    SubLocation *area = SubLocation::createItem(m_site);
    area->insert(QStringLiteral("name"), QStringLiteral("[Test]: Sub Location"));
    return insertKept(m_area, area, [this](SubLocation *item) { return m_api->insertSubLocation(item); });
}

QList<ApiError> TestDialog::testUpdateArea()
{
    if (!m_area)
        return missingObject();
    m_path = updatePath(m_area);
    m_area->insert(QStringLiteral("name"), QStringLiteral("[Test]: Sub Location ++"));
    return failedAtLevel(m_api->updateSubLocation(m_area), ApiError::Error);
}

QList<ApiError> TestDialog::testReadFloorplans()
{
    m_path = collectionPath<FloorPlan>();
    QList<ApiError> errors;
    qDeleteAll(m_api->readFloorPlans(&errors));
    return errors;
}

// Does not use insertKept: the plan is built on the stack and reaches m_floorplan only after a
// successful insert. A failed insert therefore leaves the floor plan of an earlier run in place,
// where insertKept would have emptied the slot.
QList<ApiError> TestDialog::testInsertFloorplan()
{
    if (!m_area)
        return missingObject();
    m_path = collectionPath<FloorPlan>();
    FloorPlan plan(nullptr);
    plan.insert(QStringLiteral("display_name"), QStringLiteral("[Test]: Floor Plan 1"));
    plan.insert(QStringLiteral("filename"), QStringLiteral("Unknown.PNG"));
    plan.insert(QStringLiteral("sublocation_uid"), m_area->getString(QStringLiteral("uid")));
    // The plan carries whatever m_image holds at this moment; testReadImage empties that buffer
    // before it asks for an image.
    plan.setImageData(m_image);
    const ApiError error = m_api->insertFloorPlan(&plan);
    if (error.getLevel() >= ApiError::Error)
        return {error};
    // The copy is made after the request, so it includes anything insertFloorPlan wrote into the
    // plan. Later tests read "uid" and "url" from this copy.
    auto *kept = new FloorPlan(nullptr);
    *kept = plan;
    delete m_floorplan;
    m_floorplan = kept;
    return {};
}

QList<ApiError> TestDialog::testUpdateFloorplan()
{
    if (!m_floorplan)
        return missingObject();
    m_path = updatePath(m_floorplan);
    m_floorplan->insert(QStringLiteral("display_name"), QStringLiteral("[Test]: Floor Plan 1++"));
    return failedAtLevel(m_api->updateFloorPlan(m_floorplan), ApiError::Error);
}

// Sends an asynchronous request and waits in a local event loop until the image arrives, Quit is
// emitted or the time limit of 3000 ms passes. Success is judged only by whether m_image has
// content afterwards, not by what ended the wait.
QList<ApiError> TestDialog::testReadImage()
{
    if (!m_floorplan)
        return missingObject();
    // Emptied first, so that content found after the wait can only come from this request and not
    // from an earlier run.
    m_image.clear();
    const QString url = m_floorplan->getString(QStringLiteral("url"));
    m_path = url;
    const QHash<QString, QVariant> parameters{{QStringLiteral("uid"), m_floorplan->getString(QStringLiteral("uid"))}};

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // A coarse timer may end the wait a little early; the wait is a promise to the server.
    timer.setTimerType(Qt::PreciseTimer);
    // Both ways out of the loop are connected and the timer is running before the request is sent,
    // so the wait is bounded from the start. The loop and the timer are locals, and their
    // connections end with them.
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &TestDialog::Quit, &loop, &QEventLoop::quit);
    timer.start(kImageWaitMs);
    m_api->asyncSendRequest(url, Network::GetImage, Network::Image, QByteArray(), parameters);
    // The image may already be there when the send returns. A quit that came before exec() has no
    // effect on the loop, so entering it then would sit out the whole time limit for nothing.
    if (m_image.isEmpty())
        loop.exec();
    return m_image.isEmpty() ? missingObject() : QList<ApiError>{};
}

QList<ApiError> TestDialog::testReadAnchors()
{
    m_path = collectionPath<Anchor>();
    QList<ApiError> errors;
    qDeleteAll(m_api->readAnchors(&errors));
    return errors;
}

// Expects the address of m_bridge or m_anchor. insertKept takes its slot by reference, so passing
// *slot makes it free and replace the dialog's own member and not a local copy of the pointer.
QList<ApiError> TestDialog::testInsertAnchor(Anchor **slot, const QString &name, const QString &type)
{
    if (!m_area)
        return missingObject();
    m_path = collectionPath<Anchor>();
    auto *anchor = new Anchor(nullptr);
    anchor->insert(QStringLiteral("name"), name);
    // The anchor is tied to the area only by this uid, so m_area must hold an area that was
    // inserted before.
    anchor->insert(QStringLiteral("sublocation_uid"), m_area->getString(QStringLiteral("uid")));
    anchor->insert(QStringLiteral("type"), type);
    return insertKept(*slot, anchor, [this](Anchor *item) { return m_api->insertAnchor(item); });
}

QList<ApiError> TestDialog::testUpdateAnchor(Anchor *anchor, const QString &name)
{
    if (!anchor)
        return missingObject();
    m_path = updatePath(anchor);
    anchor->insert(QStringLiteral("name"), name);
    return failedAtLevel(m_api->updateAnchor(anchor), ApiError::Error);
}

QList<ApiError> TestDialog::testReadTrackables()
{
    m_path = collectionPath<TrackableObject>();
    QList<ApiError> errors;
    // Kept for the trackable delete test, which searches this table for names with the test
    // prefix.
    replaceTable(m_trackables, m_api->readTrackables(&errors));
    return errors;
}

QList<ApiError> TestDialog::testInsertTrackable()
{
    m_path = collectionPath<TrackableObject>();
    auto *trackable = new TrackableObject(nullptr);
    trackable->insert(QStringLiteral("name"), QStringLiteral("[Test]: Trackable"));
    trackable->insert(QStringLiteral("type"), QStringLiteral("MOBILE"));
    // The slot owns the trackable from here on; after a failed insert it is null again.
    return insertKept(m_trackable, trackable, [this](TrackableObject *item) { return m_api->insertTrackable(item); });
}

QList<ApiError> TestDialog::testUpdateTrackable()
{
    if (!m_trackable)
        return missingObject();
    m_path = updatePath(m_trackable);
    m_trackable->insert(QStringLiteral("name"), QStringLiteral("[Test]: Trackable ++"));
    // The type changes from MOBILE to NAV together with the name, so the update covers a second
    // field.
    m_trackable->insert(QStringLiteral("type"), QStringLiteral("NAV"));
    return failedAtLevel(m_api->updateTrackable(m_trackable), ApiError::Error);
}

QList<ApiError> TestDialog::testReadNodes()
{
    m_path = collectionPath<DataNode>();
    QList<ApiError> errors;
    // The nodes stay in m_nodes for testDeleteNode, which removes the test nodes found there.
    replaceTable(m_nodes, m_api->readNodes(ApiProject::Uid, &errors));
    return errors;
}

// Both test nodes get the same name and differ in MAC address and node type. The name has to begin
// with "[Test]:", because that is how the sweep before a node delete recognises them.
QList<ApiError> TestDialog::testInsertNode(DataNode **slot, const QString &mac, const QString &nodeType)
{
    m_path = collectionPath<DataNode>();
    auto *node = new DataNode(nullptr);
    node->insert(QStringLiteral("name"), QStringLiteral("[Test]: Node"));
    node->insert(QStringLiteral("mac_address"), mac);
    node->insert(QStringLiteral("node_type"), nodeType);
    return insertKept(*slot, node, [this](DataNode *item) { return m_api->insertNode(item); });
}

// Gets the pointer by value, since an update changes the object and never the slot. A null pointer
// means that the matching insert failed or has not run.
QList<ApiError> TestDialog::testUpdateNode(DataNode *node, const QString &name)
{
    if (!node)
        return missingObject();
    m_path = updatePath(node);
    node->insert(QStringLiteral("name"), name);
    return failedAtLevel(m_api->updateNode(node), ApiError::Error);
}
