/*
 * Builds a synthetic project in memory from a set of counts and can turn it into an archive or
 * read an archive into a document. The constructor runs generate once to fill the JSON members and
 * the image list; contentBytes and writeFile only read those lists. References between members
 * match because uids and MAC addresses are derived from plain indexes. Elements backed by a
 * document class go through that class's parse and collect, while sites, areas, nodes, parameters
 * and associations are written as plain JSON. load uses none of the generated data and opens
 * whatever path it is given.
 */
#include "support/largeproject.h"

#include "document/anchor.h"
#include "document/document.h"
#include "document/floorplan.h"
#include "document/itdiagramitem.h"
#include "document/tdoaschedule.h"
#include "document/tdoasettings.h"
#include "document/trackableobject.h"
#include "document/zone.h"
#include "storage/loadfiletransfer.h"
#include "support/itdiagramtesting.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStringList>
#include <QtGui/private/qzipwriter_p.h>

#include <cmath>
#include <memory>

namespace {

// The prefix is part of both a plan's url and its archive entry name, so the two cannot drift
// apart.
const QString kImageFolder = QStringLiteral("uploads/floorplan/image/");

// The key is passed separately because it does not always follow from the entry name:
// tdoa/schedules.json keeps its list under tdoa_schedules.
QJsonDocument listMember(const QString &key, const QJsonArray &elements)
{
    return QJsonDocument(QJsonObject{{key, elements}});
}

// An item's complete project-file form: parsed from the essentials, collected back, so that
// the generated members carry every key the save job writes.
template <class Item>
QJsonObject fileForm(Item &item, const QJsonObject &essentials)
{
    // parse has to come first, since collect writes the item's state at that moment, including
    // values the essentials did not mention.
    item.parse(essentials);
    return item.collect(IConnector::ProjectFile);
}

} // namespace

LargeProject::LargeProject(const Size &size)
    : m_size(size)
{
    // m_size is already set by the initialiser list, and generate takes its counts from there.
    generate();
}

// Delegates with the default sizes, so the data is still generated just once, in the other
// constructor.
LargeProject::LargeProject()
    : LargeProject(Size())
{
}

// Uids count from 0 while display names count from 1, so site-0 is shown as Site 1. The same holds
// for areas, anchors and trackables.
QString LargeProject::siteUid(int index)
{
    return QStringLiteral("site-%1").arg(index);
}

QString LargeProject::areaUid(int index)
{
    return QStringLiteral("area-%1").arg(index);
}

QString LargeProject::anchorUid(int index)
{
    return QStringLiteral("anchor-%1").arg(index);
}

QString LargeProject::trackableUid(int index)
{
    return QStringLiteral("trackable-%1").arg(index);
}

// The index is padded to six hex digits after the ten fixed characters, so 255 gives
// 001122FFFE0000FF. Indexes above 0xFFFFFF would make the address longer than sixteen digits.
QString LargeProject::nodeMac(int index)
{
    // Sixteen upper-case hex digits with the "FFFE" filler, as the server keeps them.
    return QStringLiteral("001122FFFE%1").arg(index, 6, 16, QLatin1Char('0')).toUpper();
}

void LargeProject::generate()
{
    const Size &s = m_size;
    // At least one area is generated because later steps divide by the number of areas. Sites are
    // then limited to the number of areas so that none stays empty: 5 sites with 3 areas become 3
    // sites.
    const int areas = qMax(1, s.areas);
    const int sites = qBound(1, s.sites, areas);

    QJsonArray locations;
    for (int i = 0; i < sites; ++i) {
        locations.append(QJsonObject{{"uid", siteUid(i)},
                                     {"name", QStringLiteral("Site %1").arg(i + 1)},
                                     {"description", QStringLiteral("Generated site")},
                                     {"latitude", 47.3 + i * 0.01},
                                     {"longitude", 8.5 + i * 0.01}});
    }

    QJsonArray subLocations;
    QJsonArray floorPlans;
    for (int i = 0; i < areas; ++i) {
        // Areas go to the sites in turn: with 2 sites, areas 0, 2 and 4 belong to site-0 and areas
        // 1, 3 and 5 to site-1.
        subLocations.append(QJsonObject{{"uid", areaUid(i)},
                                        {"name", QStringLiteral("Hall %1").arg(i + 1)},
                                        {"location_uid", siteUid(i % sites)},
                                        {"offset_x", 0},
                                        {"offset_y", 0},
                                        {"offset_z", 0}});
        // The same string is the plan's url and the image's entry name in the archive, which is
        // how a plan and its picture stay linked.
        const QString url = kImageFolder + QStringLiteral("plan-%1.png").arg(i + 1);
        FloorPlan plan(nullptr);
        floorPlans.append(fileForm(plan, QJsonObject{{"uid", QStringLiteral("plan-%1").arg(i)},
                                                     {"display_name", QStringLiteral("Plan %1").arg(i + 1)},
                                                     {"sublocation_uid", areaUid(i)},
                                                     {"url", url},
                                                     {"width", 4000},
                                                     {"height", 3000},
                                                     {"scale", 0.02}}));
        QByteArray image(s.imageBytes, Qt::Uninitialized);
        // The seed depends only on the plan's index, so the pictures differ from each other while
        // the random words repeat from run to run. The default 2 MiB image takes 524288 words of
        // four bytes.
        QRandomGenerator random(quint32(1000 + i));
        random.fillRange(reinterpret_cast<quint32 *>(image.data()), image.size() / int(sizeof(quint32)));
        // The PNG signature overwrites the first eight bytes. Shorter buffers are left alone
        // because replace would lengthen them beyond imageBytes.
        if (image.size() >= 8)
            image.replace(0, 8, QByteArray("\x89PNG\r\n\x1a\n", 8));
        m_images.append({url, image});
    }

    // Rounds up so that the areas can hold all anchors: 5000 anchors in 20 areas give 250 each,
    // while 11 anchors in 4 areas give 3, 3, 3 and 2.
    const int perArea = qMax(1, (s.anchors + areas - 1) / areas);
    QJsonArray anchors;
    for (int i = 0; i < s.anchors; ++i) {
        Anchor anchor(nullptr);
        // Anchors stand in rows of fifty, 2000 apart, counted anew in each area. With 250 per
        // area, anchor 305 is number 55 of area 1, so it lands at x 10000 and y 2000.
        const QJsonObject position{{"x", (i % perArea) % 50 * 2000},
                                   {"y", (i % perArea) / 50 * 2000},
                                   {"z", 3000},
                                   {"yaw", 0},
                                   {"sl_uid", areaUid(qMin(i / perArea, areas - 1))}};
        anchors.append(fileForm(anchor, QJsonObject{{"uid", anchorUid(i)},
                                                    {"name", QStringLiteral("A%1").arg(i + 1)},
                                                    {"type", 0},
                                                    {"locked", false},
                                                    {"position", position}}));
    }

    QJsonArray trackables;
    for (int i = 0; i < s.trackables; ++i) {
        TrackableObject trackable(nullptr);
        trackables.append(fileForm(trackable, QJsonObject{{"uid", trackableUid(i)},
                                                          {"name", QStringLiteral("T%1").arg(i + 1)},
                                                          {"type", "NAV"},
                                                          {"category", "PERSON"},
                                                          {"update_interval", 1.0},
                                                          {"default_height", 1200}}));
    }

    QJsonArray nodes;
    QJsonArray parameters;
    QJsonArray associations;
    for (int i = 0; i < s.nodes; ++i) {
        // The node's index alone decides its role: first one node per anchor, then one per
        // trackable. Nodes beyond both counts are still written, with type TO, but get no
        // association.
        const bool anchorNode = i < s.anchors;
        const bool tagNode = !anchorNode && i < s.anchors + s.trackables;
        const QString mac = nodeMac(i);
        const QString uid = QStringLiteral("node-%1").arg(i);
        nodes.append(QJsonObject{{"uid", uid},
                                 {"mac_address", mac},
                                 {"name", QStringLiteral("N%1").arg(i + 1)},
                                 {"node_type", anchorNode ? "WIN" : "TO"}});
        // Parameters repeat both the uid and the MAC address of their node, so both must come from
        // the same loop pass. The sync slot cycles through 0 to 39.
        parameters.append(QJsonObject{{"node_uid", uid},
                                      {"node_mac", mac},
                                      {"plist", QJsonObject{{"fw_str", "5.7.2"},
                                                            {"sync_slot", i % 40},
                                                            {"tx_power", 7}}}});
        if (anchorNode) {
            associations.append(QJsonObject{{"uid", QStringLiteral("assoc-%1").arg(i)},
                                             {"mac_address", mac},
                                             {"win_uid", anchorUid(i)}});
        } else if (tagNode) {
            // The anchors are subtracted to get back to the trackable's own index: with 5000
            // anchors, node 5003 belongs to trackable-3.
            associations.append(QJsonObject{{"uid", QStringLiteral("assoc-%1").arg(i)},
                                             {"mac_address", mac},
                                             {"obj_uid", trackableUid(i - s.anchors)}});
        }
    }

    QJsonArray zones;
    for (int i = 0; i < s.zones; ++i) {
        QJsonArray positions;
        // Centres form a ten by ten grid with a spacing of 8000, wider than the zones' diameter of
        // 6000. Zone 23 is centred at x 34000 and y 26000; from zone 100 on the centres repeat.
        const double cx = 10000 + (i % 10) * 8000;
        const double cy = 10000 + (i / 10 % 10) * 8000;
        for (int v = 0; v < s.zoneVertices; ++v) {
            // The vertices are spread evenly around the circle and the first is not repeated at
            // the end. With 100 vertices, vertex 25 is a quarter turn on, at cx and cy + 3000.
            const double angle = 2 * M_PI * v / qMax(1, s.zoneVertices);
            positions.append(QJsonObject{{"x", qRound(cx + 3000 * std::cos(angle))},
                                         {"y", qRound(cy + 3000 * std::sin(angle))}});
        }
        Zone zone;
        zones.append(fileForm(zone, QJsonObject{{"uid", QStringLiteral("zone-%1").arg(i)},
                                                {"name", QStringLiteral("Zone %1").arg(i + 1)},
                                                {"sublocation_uid", areaUid(i % areas)},
                                                {"zone_type", "keep_in"},
                                                {"zone_mode", "ALWAYS_ACTIVE"},
                                                {"zone_geometry", QJsonObject{{"positions", positions}}}}));
    }

    // Each schedule rings the anchors of one area: connector k runs from the area's anchor
    // k to anchor k + 1, in slots 0..199 alternating sections.
    QJsonArray schedules;
    for (int i = 0; i < s.schedules; ++i) {
        const int area = i % areas;
        const int first = area * perArea;
        // The last area may hold fewer anchors than perArea: with 11 anchors in 4 areas, area 3
        // starts at anchor 9 and has 2. The lower bound of 1 keeps the modulo below from dividing
        // by zero when no anchors are left.
        const int count = qMax(1, qMin(perArea, s.anchors - first));
        QStringList lines{QStringLiteral("#version 3")};
        for (int k = 0; k < s.connectorsPerSchedule; ++k) {
            const int from = first + k % count;
            // The modulo closes the ring: with 250 anchors, connector 249 leads from the area's
            // last anchor back to its first, and connector 250 starts a second round.
            const int to = first + (k + 1) % count;
            // Two consecutive connectors share a slot and differ in section. Connectors 0 and 1
            // use slot 0 with sections 0 and 1, and connector 401 is in slot 0 again, section 1.
            lines << QStringLiteral("%1,%2,%3,%4,%5,1,0,0")
                         .arg(k)
                         .arg(anchorUid(from), anchorUid(to))
                         .arg(k / 2 % 200)
                         .arg(k % 2);
        }
        TDOASchedule schedule;
        schedules.append(fileForm(schedule, QJsonObject{{"uid", QStringLiteral("schedule-%1").arg(i)},
                                                        {"name", QStringLiteral("Schedule %1").arg(i + 1)},
                                                        {"tdoa_version", 2},
                                                        {"content", lines.join(QLatin1Char('\n'))}}));
    }

    // Even items are switches, each odd one a cable from the switch before it to an anchor.
    QJsonArray itDiagramItems;
    for (int i = 0; i < s.itDiagramItems; ++i) {
        // A switch and the cable that follows it share the pair number, and with it the area.
        const int pair = i / 2;
        const int area = pair % areas;
        std::unique_ptr<ITDiagramItem> item;
        // Without anchors a cable would have no far end, so odd items become switches too.
        if (i % 2 == 0 || s.anchors == 0) {
            // The offset of 1000 puts switches midway between the anchors' grid lines. Pair 57
            // stands at x 15000 and y 3000.
            item.reset(makeDevice(ITDiagramItem::Switch, QStringLiteral("it-%1").arg(i), 1000 + pair % 50 * 2000,
                                  1000 + pair / 50 % 50 * 2000, 2500, QStringLiteral("Switch %1").arg(pair + 1)));
        } else {
            // Pairs that fall into the same area move on to its next anchor. With 20 areas of 250
            // anchors, pair 45 is in area 5 as its third pair, giving anchor 1252. The upper limit
            // keeps the index among the existing anchors.
            const int anchor = qMin(area * perArea + pair / areas % perArea, s.anchors - 1);
            item.reset(makeCable(QStringLiteral("it-%1").arg(i), {ITDiagramItem::Switch, QStringLiteral("it-%1").arg(i - 1)},
                                 {ITDiagramItem::WinAnchor, anchorUid(anchor)}, {{500, 500, 2500}}));
        }
        // The helpers above are not given an area, so it has to be set before the item is
        // collected.
        item->setAreaUID(areaUid(area));
        itDiagramItems.append(item->collect(IConnector::ProjectFile));
    }

    TDOASettings settings;
    QJsonObject values = settings.collect(IConnector::ProjectFile);
    // Both versions are taken out of the settings because settings.json carries them one level
    // higher, beside the tdoa_settings list.
    values.remove(QStringLiteral("tdoa_version"));
    values.remove(QStringLiteral("lsb_version"));
    values.insert(QStringLiteral("active_schedule_uid"), QStringLiteral("schedule-0"));

    // writeFile finds the place for the images by the name sublocations.json; renaming that entry
    // here alone would leave the images out of the archive.
    m_members = {
        {QStringLiteral("locations.json"), listMember("locations", locations)},
        {QStringLiteral("sublocations.json"), listMember("sublocations", subLocations)},
        {QStringLiteral("floorplans.json"), listMember("floorplans", floorPlans)},
        {QStringLiteral("win_anchors.json"), listMember("win_anchors", anchors)},
        {QStringLiteral("trackable_objects.json"), listMember("trackable_objects", trackables)},
        {QStringLiteral("nodes.json"), listMember("nodes", nodes)},
        {QStringLiteral("parameters.json"), listMember("parameters", parameters)},
        {QStringLiteral("associations.json"), listMember("associations", associations)},
        {QStringLiteral("zones.json"), listMember("zones", zones)},
        {QStringLiteral("tdoa/schedules.json"), listMember("tdoa_schedules", schedules)},
        {QStringLiteral("tdoa/settings.json"),
         QJsonDocument(QJsonObject{{"tdoa_version", 2},
                                   {"lsb_version", 1},
                                   {"tdoa_settings", QJsonArray{values}}})},
        {QStringLiteral("coverage.json"),
         QJsonDocument(QJsonObject{{"max_connector_length_1D", 70000},
                                   {"max_connector_length_2D", 50000},
                                   {"location_service_coverage", QJsonArray()}})},
        {QStringLiteral("it_diagram_items.json"), listMember("it_diagram_items", itDiagramItems)},
        {QStringLiteral("project_info.json"),
         QJsonDocument(QJsonObject{{"url", ""},
                                   {"project", "Large site"},
                                   {"company", "Kelstane"},
                                   {"login", ""},
                                   {"location", "Site 1"}})},
    };
}

// Uses the same indented form as writeFile, so the sum is the uncompressed payload of the archive
// without its headers. The JSON is serialised anew on each call.
qint64 LargeProject::contentBytes() const
{
    qint64 total = 0;
    for (const auto &member : m_members)
        total += member.second.toJson(QJsonDocument::Indented).size();
    for (const auto &image : m_images)
        total += image.second.size();
    return total;
}

bool LargeProject::writeFile(const QString &path) const
{
    QZipWriter writer(path, QIODevice::WriteOnly | QIODevice::Truncate);
    writer.setCompressionPolicy(QZipWriter::AutoCompress);
    for (const auto &member : m_members) {
        writer.addFile(member.first, member.second.toJson(QJsonDocument::Indented));
        if (member.first == QLatin1String("sublocations.json")) {
            for (const auto &image : m_images)
                writer.addFile(image.first, image.second);
        }
    }
    // Closing writes the archive's directory, so the status is read afterwards to include a
    // failure at that point.
    writer.close();
    return writer.status() == QZipWriter::NoError;
}

bool LargeProject::load(Document *document, const QString &path, QString *error)
{
    // The job is handed only the document, so the path has to be in place before it starts.
    document->setProjectProperty(QStringLiteral("filepath"), path);
    LoadFileTransfer job(document);
    QStringList problems;
    // Records below Error level are let pass; a load with nothing but warnings still counts as
    // successful.
    QObject::connect(&job, &ITransfer::Error, [&problems](const ApiError &record) {
        if (record.getLevel() >= ApiError::Error)
            problems << record.getName() + QStringLiteral(": ") + record.getMessage();
    });
    // The spy has to be listening before the job starts, or an early Finished signal would be
    // missed.
    QSignalSpy finished(&job, &ITransfer::Finished);
    job.start();
    // Runs an event loop for up to ten minutes instead of blocking the thread.
    if (!finished.wait(600000)) {
        if (error)
            *error = QStringLiteral("the load did not finish");
        return false;
    }
    job.wait();
    // Both conditions are needed: a job may finish with true and still have reported an error. The
    // error text is left untouched on success.
    const bool ok = finished.first().first().toBool() && problems.isEmpty();
    if (!ok && error)
        *error = problems.isEmpty() ? QStringLiteral("the load failed") : problems.join(QStringLiteral("; "));
    return ok;
}
