#include "simserver/simdemo.h"

#include "simserver/firmwarebuilder.h"
#include "simserver/simnodes.h"
#include "simserver/simserver.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QLineF>
#include <QPainter>
#include <QPointF>
#include <QVector>

#include <cmath>

namespace {

// Floor plans are drawn at 50 mm per pixel: image_scale is mm per pixel / 100.
constexpr double kImageScale = 0.5;
constexpr double kMmPerPixel = kImageScale * 100;

QString anchorMac(int i)
{
    return QStringLiteral("70B3D5FFFE0A%1").arg(i, 4, 16, QLatin1Char('0')).toUpper();
}

QString tagMac(int i)
{
    return QStringLiteral("70B3D5FFFE0B%1").arg(i, 4, 16, QLatin1Char('0')).toUpper();
}

// The location service of the demo runs at 2 Hz from one master: the ground floor's bridge
// (the first anchor) on sync slot 0. Four anchors of the ground floor pass its
// synchronisation on, in the next beacon slots. Every node's stored reports say so.
constexpr int kMasterNodeId = 0x101;
constexpr int kServiceRate = 500;
// Ground-floor anchors (by their place in the area) that distribute the synchronisation,
// in the order of their slots 1, 2, ...
const int kDistributors[] = {5, 6, 2, 9};
constexpr int kBeaconSlots = 1 + int(sizeof(kDistributors) / sizeof(kDistributors[0]));
constexpr int kNoSlot = 255;

QString shortAddress(int nodeId)
{
    return QStringLiteral("%1").arg(nodeId & 0xffff, 4, 16, QLatin1Char('0')).toUpper();
}

// The sync slot of a ground-floor anchor: 0 for the bridge, a distributor's own, else none.
int groundSyncSlot(int anchorInArea)
{
    if (anchorInArea == 0)
        return 0;
    for (int slot = 1; slot < kBeaconSlots; ++slot) {
        if (kDistributors[slot - 1] == anchorInArea)
            return slot;
    }
    return kNoSlot;
}

QJsonObject syncReports(int nodeId, int slot = kNoSlot)
{
    const bool master = nodeId == kMasterNodeId;
    return QJsonObject{
        {"sf", QJsonObject{{"sfd", kServiceRate}, {"addr", shortAddress(kMasterNodeId)}, {"bcs", kBeaconSlots}}},
        {"sync_slot", QJsonObject{{"addr", master ? shortAddress(nodeId) : QStringLiteral("FFFF")},
                                  {"slot", master ? 0 : slot}}}};
}

struct AreaPlan
{
    QString name;
    int widthMm;
    int heightMm;
    int offsetZ;
    QVector<QPointF> anchorsMm;
    // Anchors that hear only the anchors in line with them (same row or column), not those
    // across a diagonal.
    QVector<int> shaded;
};

QVector<AreaPlan> areaPlans()
{
    AreaPlan ground{QStringLiteral("Ground floor"), 40000, 25000, 0, {}, {}};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col)
            ground.anchorsMm.append(QPointF(5000 + col * 10000, 4000 + row * 8500));
    }
    // The front and back rows hang against the walls, behind the ends of the racks; the
    // middle row, in the open aisle, hears across the diagonals too.
    ground.shaded = {0, 1, 2, 3, 8, 9, 10, 11};
    AreaPlan mezzanine{QStringLiteral("Mezzanine"), 20000, 25000, 4500, {}, {}};
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 2; ++col)
            mezzanine.anchorsMm.append(QPointF(5000 + col * 10000, 3500 + row * 6000));
    }
    return {ground, mezzanine};
}

// Closed walking paths on the ground floor, in mm.
QVector<QVector<QPointF>> tagPaths()
{
    return {
        {{3000, 3000}, {37000, 3000}, {37000, 22000}, {3000, 22000}},
        {{8000, 8000}, {32000, 8000}, {32000, 17000}, {8000, 17000}},
        {{5000, 12500}, {35000, 12500}},
        {{20000, 2000}, {20000, 23000}},
        {{12000, 4000}, {28000, 21000}, {12000, 21000}},
        {{30000, 5000}, {38000, 5000}, {38000, 20000}, {30000, 20000}},
        {{2000, 18000}, {15000, 18000}, {15000, 24000}, {2000, 24000}},
        {{10000, 2500}, {10000, 22500}, {26000, 22500}, {26000, 2500}},
        {{18000, 10000}, {24000, 10000}, {24000, 15000}, {18000, 15000}},
        {{34000, 22000}, {6000, 6000}},
    };
}

// Anchor i hears anchor j of the same area within 16 m, the link quality falling with
// distance; a shaded anchor only when j is in line with it.
bool hears(const AreaPlan &plan, int i, int j)
{
    const QPointF from = plan.anchorsMm.at(i);
    const QPointF to = plan.anchorsMm.at(j);
    if (i == j || QLineF(from, to).length() > 16000)
        return false;
    return !plan.shaded.contains(i) || qFuzzyCompare(from.x(), to.x()) || qFuzzyCompare(from.y(), to.y());
}

// Hops from the master (the area's first anchor) to each anchor of the ground floor: a
// distributor takes the synchronisation from the nearest-in-hops master or distributor it
// hears, and so does every other anchor; kNoSlot for one that hears none of them.
QVector<int> groundSyncHops(const AreaPlan &plan)
{
    const int count = plan.anchorsMm.size();
    QVector<int> hops(count, kNoSlot);
    QVector<int> carriers{0};
    for (int distributor : kDistributors)
        carriers.append(distributor);
    hops[0] = 0;
    const auto fromCarriers = [&](int i) {
        int best = kNoSlot;
        for (int carrier : carriers) {
            if (hops.at(carrier) < kNoSlot && hears(plan, i, carrier))
                best = qMin(best, hops.at(carrier) + 1);
        }
        return best;
    };
    for (bool changed = true; changed;) {
        changed = false;
        for (int carrier : carriers) {
            const int hop = fromCarriers(carrier);
            if (carrier != 0 && hop < hops.at(carrier)) {
                hops[carrier] = hop;
                changed = true;
            }
        }
    }
    for (int i = 0; i < count; ++i) {
        if (!carriers.contains(i))
            hops[i] = fromCarriers(i);
    }
    return hops;
}

int linkQuality(const AreaPlan &plan, int i, int j)
{
    const double distance = QLineF(plan.anchorsMm.at(i), plan.anchorsMm.at(j)).length();
    return qBound(40, int(250 - distance / 100), 250);
}

QString nodeAddress(int anchorIndex)
{
    return QStringLiteral("%1").arg(0x100 + anchorIndex, 4, 16, QLatin1Char('0')).toUpper();
}

// The ground floor's schedule as (source, destination, slot) by place in the area. The
// bridge (the area's first anchor) feeds nine anchors, one slot each; A06, in the middle of
// the floor, passes it on to the two far corners of the back row. No anchor takes part in
// more than ten connectors, so the schedule passes the project's own checks.
struct GroundConnector
{
    int source;
    int destination;
    int slot;
};

QVector<GroundConnector> groundConnectors(int anchorCount)
{
    QVector<GroundConnector> connectors;
    const int relay = 5;
    const int relayed = 2;
    for (int j = 1; j < anchorCount - relayed; ++j)
        connectors.append({0, j, j});
    for (int j = anchorCount - relayed; j < anchorCount; ++j)
        connectors.append({relay, j, j});
    return connectors;
}

// What the ground floor's anchors have reported of the schedule they run: each its own
// connectors of the demo schedule in the nodes' form, except that the bridge runs its fifth
// connector in slot 12 on the air. The bridge also reports how it hears its neighbours.
QJsonObject groundLiveParameters(const AreaPlan &plan, int i, int firstIndex)
{
    QJsonArray schedule;
    for (const GroundConnector &connector : groundConnectors(plan.anchorsMm.size())) {
        if (connector.source != i)
            continue;
        const int j = connector.destination;
        const QPointF at = plan.anchorsMm.at(j);
        schedule.append(QJsonObject{{"slot", i == 0 && j == 5 ? 12 : connector.slot},
                                    {"dim", 2},
                                    {"et", 0},
                                    {"sect", 0},
                                    {"margin", 0},
                                    {"addr", nodeAddress(firstIndex + j)},
                                    {"x", int(at.x())},
                                    {"y", int(at.y())},
                                    {"z", 3000}});
    }
    if (i != 0)
        return QJsonObject{{"tdoa_schedule", schedule}};
    QJsonArray biases;
    for (int j = 0; j < plan.anchorsMm.size(); ++j) {
        if (!hears(plan, i, j))
            continue;
        // Picoseconds.
        biases.append(QJsonObject{{"addr", nodeAddress(firstIndex + j)},
                                  {"bias", 150 + 35 * j},
                                  {"lqi", linkQuality(plan, i, j)}});
    }
    return QJsonObject{{"tdoa_schedule", schedule}, {"al_bs", biases}};
}

// A node's stored reports: the location service's, and what it reports of the schedule.
QJsonObject nodeParameters(int nodeId, int slot, const QJsonObject &live)
{
    QJsonObject parameters = syncReports(nodeId, slot);
    for (auto it = live.begin(); it != live.end(); ++it)
        parameters.insert(it.key(), it.value());
    return parameters;
}

// The anchors' radios and their firmware: boards of hardware 3.1 that run the older demo
// version and take the newer one, which the demo writes as an image and as a package.
constexpr int kRadioHwVer = 3;
constexpr int kRadioHwRev = 1;
constexpr quint32 kFirmwareFromGit = 0x5A7200C1;
constexpr quint32 kFirmwareToGit = 0x5A8000E4;
// Eight pages of 256 bytes: an update the demo's nodes pass on to each other in seconds.
constexpr int kFirmwareBytes = 2048;

QString gitText(quint32 git)
{
    return QStringLiteral("%1").arg(git, 8, 16, QLatin1Char('0')).toUpper();
}

// What an anchor's radio has reported of its firmware and hardware: it has no host processor.
void addRadioReports(QJsonObject &parameters)
{
    parameters.insert(QStringLiteral("fw_str"), QLatin1String(SimDemo::FirmwareFrom));
    parameters.insert(QStringLiteral("host_fw"), QJsonArray());
    parameters.insert(QStringLiteral("hw_info"), QJsonObject{{"ver", kRadioHwVer},
                                                             {"rev", kRadioHwRev},
                                                             {"fw", gitText(kFirmwareFromGit)}});
}

} // namespace

QByteArray SimDemo::drawFloorPlan(int width, int height, const QString &title, int variant)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(250, 250, 246));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    // Outer walls and a column grid every 5 m.
    painter.setPen(QPen(QColor(60, 60, 60), 6));
    painter.drawRect(QRectF(3, 3, width - 6, height - 6));
    painter.setPen(QPen(QColor(210, 210, 205), 1, Qt::DashLine));
    const int step = int(5000 / kMmPerPixel);
    for (int x = step; x < width; x += step)
        painter.drawLine(x, 6, x, height - 6);
    for (int y = step; y < height; y += step)
        painter.drawLine(6, y, width - 6, y);

    // Racks, offices and a loading bay.
    painter.setPen(QPen(QColor(90, 90, 90), 2));
    painter.setBrush(QColor(214, 226, 238));
    if (variant == 0) {
        for (int i = 0; i < 5; ++i)
            painter.drawRect(QRectF(120 + i * 120, 130, 50, 240));
        painter.setBrush(QColor(236, 222, 200));
        painter.drawRect(QRectF(6, 6, 180, 90));
        painter.setBrush(QColor(222, 236, 214));
        painter.drawRect(QRectF(width - 200, height - 90, 194, 84));
    } else {
        for (int i = 0; i < 3; ++i)
            painter.drawRect(QRectF(60 + i * 110, 90, 60, 300));
    }
    // Doors.
    painter.setPen(QPen(QColor(250, 250, 246), 8));
    painter.drawLine(QPointF(width / 2 - 30, height - 3), QPointF(width / 2 + 30, height - 3));

    // Text needs a GUI application for its fonts; the drawing stands without it.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        painter.setPen(QColor(70, 70, 70));
        QFont font = painter.font();
        font.setPixelSize(18);
        painter.setFont(font);
        painter.drawText(QRectF(0, height - 40, width, 30), Qt::AlignCenter, title);
    }
    painter.end();

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QString SimDemo::seed(SimServer &server)
{
    SimState &state = server.state();
    for (const SimState::Project &p : state.projects) {
        if (p.name == QLatin1String(ProjectName)) {
            startTags(server, p.uid);
            return p.uid;
        }
    }

    const QString companyUid = server.addCompany(QStringLiteral("Kelstane Demo Logistics"));
    SimState::User admin;
    admin.email = QLatin1String(AdminEmail);
    admin.password = QLatin1String(Password);
    admin.companyUid = companyUid;
    admin.companyAdmin = true;
    server.addUser(admin);
    SimState::User installer;
    installer.email = QLatin1String(InstallerEmail);
    installer.password = QLatin1String(Password);
    installer.companyUid = companyUid;
    server.addUser(installer);

    const QString projectUid = server.addProject(
        companyUid, QLatin1String(ProjectName),
        QJsonObject{{"address", "12 Quay Street, Harbourtown"}});

    const QJsonObject site = server.addItem(
        projectUid, QStringLiteral("locations"),
        QJsonObject{{"name", "Harbour depot"},
                    {"description", "Warehouse with mezzanine"},
                    {"latitude", 51.4545},
                    {"longitude", -2.5879},
                    {"elevation", 12},
                    {"street_address", "12 Quay Street"},
                    {"street_address2", ""},
                    {"city", "Harbourtown"},
                    {"state", ""},
                    {"zip", "HT1 4QS"},
                    {"zip4", QJsonValue::Null},
                    {"model_name", ""},
                    {"rpl_prefix", ""},
                    {"rpl_version", 0}});
    const QString siteUid = site.value("uid").toString();

    const QVector<AreaPlan> plans = areaPlans();
    QStringList areaUids;
    QStringList bridgeMacs;
    QVector<QStringList> anchorUidsByArea;
    int anchorIndex = 0;
    int planIndex = 0;
    for (const AreaPlan &plan : plans) {
        const QJsonObject area = server.addItem(
            projectUid, QStringLiteral("sublocations"),
            QJsonObject{{"location_uid", siteUid},
                        {"name", plan.name},
                        {"description", ""},
                        {"offset_x", 0},
                        {"offset_y", 0},
                        {"offset_z", plan.offsetZ}});
        const QString areaUid = area.value("uid").toString();
        areaUids.append(areaUid);

        // The plan image covers the area: its centre sits at the area's centre.
        const int widthPx = int(plan.widthMm / kMmPerPixel);
        const int heightPx = int(plan.heightMm / kMmPerPixel);
        const QString planUid = SimState::createUid();
        const QString url = QStringLiteral("/media/floorplans/%1.png").arg(planUid);
        const QByteArray png = drawFloorPlan(widthPx, heightPx, plan.name, planIndex);
        state.images.insert(url, SimState::Image{png, "image/png"});
        server.addItem(projectUid, QStringLiteral("floorplans"),
                       QJsonObject{{"uid", planUid},
                                   {"sublocation_uid", areaUid},
                                   {"display_name", plan.name + QStringLiteral(".png")},
                                   {"url", url},
                                   {"image_scale", kImageScale},
                                   {"image_offset_x", widthPx / 2.0},
                                   {"image_offset_y", heightPx / 2.0},
                                   {"image_rotation", 0},
                                   {"width", widthPx},
                                   {"height", heightPx},
                                   {"id", planIndex + 1},
                                   {"location_id", 1}});

        QStringList anchorUids;
        const int firstIndex = anchorIndex + 1;
        const QVector<int> hops = planIndex == 0 ? groundSyncHops(plan) : QVector<int>();
        for (int i = 0; i < plan.anchorsMm.size(); ++i) {
            ++anchorIndex;
            const bool bridge = i == 0;
            const QString mac = anchorMac(anchorIndex);
            if (bridge)
                bridgeMacs.append(mac);
            const QPointF at = plan.anchorsMm.at(i);
            const QJsonObject anchor = server.addItem(
                projectUid, QStringLiteral("win_anchors"),
                QJsonObject{{"name", QStringLiteral("%1%2").arg(bridge ? "B" : "A")
                                         .arg(anchorIndex, 2, 10, QLatin1Char('0'))},
                            {"type", bridge ? "BRIDGE" : "ANCHOR"},
                            {"locked", false},
                            {"position", QJsonObject{{"x", int(at.x())},
                                                     {"y", int(at.y())},
                                                     {"z", 3000},
                                                     {"yaw", 0},
                                                     {"sl_uid", areaUid}}}});
            anchorUids.append(anchor.value("uid").toString());
            QJsonObject live;
            int slot = kNoSlot;
            if (planIndex == 0) {
                live = groundLiveParameters(plan, i, firstIndex);
                live.insert(QStringLiteral("sf_info"), QJsonObject{{"sync_hop", hops.at(i)}});
                slot = groundSyncSlot(i);
            }
            // Anchors run on external power; a bridge is the root of its area's radio network,
            // its own parent.
            QJsonObject parameters = nodeParameters(0x100 + anchorIndex, slot, live);
            addRadioReports(parameters);
            server.addItem(projectUid, QStringLiteral("nodes"),
                           QJsonObject{{"mac_address", mac},
                                       {"name", QStringLiteral("WIN %1").arg(anchorIndex)},
                                       {"node_type", "WIN"},
                                       {"node_id", 0x100 + anchorIndex},
                                       {"parent_mac_address", bridgeMacs.last()},
                                       {"bridge_mac_address", bridgeMacs.last()},
                                       {"charging", true},
                                       {"parameters", parameters}});
            server.openAssociation(projectUid, true, anchor.value("uid").toString(), mac);
        }
        anchorUidsByArea.append(anchorUids);

        // Neighbour records: the anchors each anchor hears, with their link quality.
        SimState::Project *project = state.project(projectUid);
        const QString now = SimNodes::isoUtc(state.nowMs());
        for (int i = 0; i < plan.anchorsMm.size(); ++i) {
            QJsonArray heard;
            for (int j = 0; j < plan.anchorsMm.size(); ++j) {
                if (!hears(plan, i, j))
                    continue;
                heard.append(QJsonObject{{"mac", anchorMac(firstIndex + j)},
                                         {"node_id", 0x100 + firstIndex + j},
                                         {"lqi", linkQuality(plan, i, j)},
                                         {"ts", now}});
            }
            project->neighbors.insert(anchorUids.at(i), heard);
        }
        ++planIndex;
    }

    // Ten tags on the ground floor.
    for (int i = 1; i <= 10; ++i) {
        const bool forklift = i <= 4;
        const QJsonObject trackable = server.addItem(
            projectUid, QStringLiteral("trackable_objects"),
            QJsonObject{{"name", forklift ? QStringLiteral("Forklift %1").arg(i)
                                          : QStringLiteral("Picker %1").arg(i - 4)},
                        {"type", forklift ? "ASSET" : "MOBILE"},
                        {"category", forklift ? "VEHICLE" : "PERSON"},
                        {"position_update_interval", 1.0},   // seconds
                        {"default_height", forklift ? 2000 : 1200},
                        {"tag_config", QJsonObject{{"stationary", false},
                                                   {"t2t_cfg", QJsonObject{{"role", 0}}}}}});
        const QString mac = tagMac(i);
        server.addItem(projectUid, QStringLiteral("nodes"),
                       QJsonObject{{"mac_address", mac},
                                   {"name", QStringLiteral("Tag %1").arg(i)},
                                   {"node_type", "TO"},
                                   {"node_id", 0x200 + i},
                                   {"parent_mac_address", ""},
                                   {"bridge_mac_address", bridgeMacs.first()},
                                   {"charging", false},
                                   {"parameters", syncReports(0x200 + i)}});
        server.openAssociation(projectUid, false, trackable.value("uid").toString(), mac);
    }

    // Spare nodes the server has heard of but nobody has placed yet: an anchor's radio, a
    // tag and a node of no known kind, free for the user to associate.
    const struct {
        const char *mac;
        const char *name;
        const char *type;
        int nodeId;
    } spares[] = {{"70B3D5FFFE0A0101", "WIN spare", "WIN", 0x181},
                  {"70B3D5FFFE0B0101", "Tag spare", "TO", 0x281},
                  {"70B3D5FFFE0C0001", "Gateway PC", "CP", 0x301}};
    for (const auto &spare : spares) {
        server.addItem(projectUid, QStringLiteral("nodes"),
                       QJsonObject{{"mac_address", spare.mac},
                                   {"name", spare.name},
                                   {"node_type", spare.type},
                                   {"node_id", spare.nodeId},
                                   {"parent_mac_address", ""},
                                   {"bridge_mac_address", bridgeMacs.first()},
                                   {"charging", false},
                                   {"parameters", QJsonObject()}});
    }

    // The spare anchor radio lies powered on the installer's bench: the anchors' firmware
    // reaches it too.
    for (QJsonObject &node : state.project(projectUid)->collections[QStringLiteral("nodes")]) {
        if (node.value(QLatin1String("mac_address")).toString() == QLatin1String("70B3D5FFFE0A0101")) {
            QJsonObject parameters = node.value(QLatin1String("parameters")).toObject();
            addRadioReports(parameters);
            node.insert(QStringLiteral("parameters"), parameters);
            node.insert(QStringLiteral("charging"), true);
        }
    }

    // A keep-out zone around the loading bay.
    server.addItem(projectUid, QStringLiteral("zones"),
                   QJsonObject{{"name", "Loading bay"},
                               {"sublocation_uid", areaUids.first()},
                               {"zone_type_name", "keep_out"},
                               {"zone_type_id", 2},
                               {"zone_alarm_level", 1},
                               {"priority", 1},
                               {"default_allowed", false},
                               {"active", true},
                               {"zone_mode", 0},
                               {"dynamic", false},
                               {"zone_geometry",
                                QJsonObject{{"positions", QJsonArray{
                                    QJsonObject{{"x", 30000}, {"y", 0}},
                                    QJsonObject{{"x", 40000}, {"y", 0}},
                                    QJsonObject{{"x", 40000}, {"y", 4500}},
                                    QJsonObject{{"x", 30000}, {"y", 4500}}}}}}});

    // The ground floor's coverage: a circle over the loading bay around A04, and a corridor
    // along the open middle aisle, its ribbon along the aisle, through the middle row.
    const auto point = [](int x, int y) { return QJsonObject{{"x", x}, {"y", y}}; };
    server.addItem(projectUid, QStringLiteral("location_service_coverage"),
                   QJsonObject{{"sublocation_uid", areaUids.first()},
                               {"type", "0D"},
                               {"exclusion", false},
                               {"geometry", QJsonObject{{"shape", "CIRCLE"},
                                                        {"points", QJsonArray{point(35000, 4000)}},
                                                        {"radius", 4000},
                                                        {"margin", 3000}}}});
    server.addItem(projectUid, QStringLiteral("location_service_coverage"),
                   QJsonObject{{"sublocation_uid", areaUids.first()},
                               {"type", "1D"},
                               {"exclusion", false},
                               {"geometry", QJsonObject{{"shape", "POLYLINE"},
                                                        {"points", QJsonArray{point(2000, 10000), point(38000, 10000),
                                                                              point(38000, 15000), point(2000, 15000)}},
                                                        {"ribbon", QJsonArray{point(4000, 12500), point(36000, 12500)}},
                                                        {"margin", 2500}}}});

    // The ground floor's schedule.
    const QStringList ground = anchorUidsByArea.first();
    QStringList rows{QStringLiteral("#version 3")};
    for (const GroundConnector &connector : groundConnectors(ground.size())) {
        rows.append(QStringLiteral("%1,%2,%3,%4,0,2,0,0")
                        .arg(rows.size() - 1)
                        .arg(ground.at(connector.source), ground.at(connector.destination))
                        .arg(connector.slot));
    }
    const QJsonObject schedule = server.addItem(
        projectUid, QStringLiteral("tdoa_schedules"),
        QJsonObject{{"name", "Ground floor"}, {"tdoa_version", 2}, {"content", rows.join('\n')}});

    QJsonArray distributors;
    for (int slot = 1; slot < kBeaconSlots; ++slot) {
        distributors.append(QJsonObject{{"anchor_uid", ground.at(kDistributors[slot - 1])},
                                        {"slot", slot},
                                        {"master_uid", ground.first()}});
    }
    SimState::Project *project = state.project(projectUid);
    project->hasTdoaSettings = true;
    project->tdoaSettings = QJsonObject{
        {"project_uid", projectUid},
        {"values", QJsonObject{{"tdoa_version", 2},
                               {"lsb_version", 2},
                               {"sfd", kServiceRate},
                               {"active_schedule_uid", schedule.value("uid").toString()},
                               {"configured_state", false},
                               {"autostart", false},
                               {"masters", QJsonArray{QJsonObject{{"anchor_uid", ground.first()},
                                                                  {"slot", 0},
                                                                  {"sfd", kServiceRate}}}},
                               {"distributors", distributors}}}};

    startTags(server, projectUid);
    return projectUid;
}

void SimDemo::startTags(SimServer &server, const QString &projectUid)
{
    SimState::Project *project = server.state().project(projectUid);
    if (!project)
        return;
    QString groundUid;
    for (const QJsonObject &area : project->collections.value(QStringLiteral("sublocations"))) {
        if (area.value("name").toString() == QLatin1String("Ground floor"))
            groundUid = area.value("uid").toString();
    }
    const QVector<QVector<QPointF>> paths = tagPaths();
    for (int i = 1; i <= paths.size(); ++i) {
        const double speed = 600 + (i % 4) * 400;   // walking pace to a slow forklift
        server.nodes()->addMovingTag(projectUid, tagMac(i), groundUid, paths.at(i - 1), speed,
                                     i <= 4 ? 2000 : 1200);
    }
}

QStringList SimDemo::writeFirmware(const QString &folder, QString *error)
{
    FirmwareBlockImage image;
    image.body = FirmwareBuilder::body(kFirmwareBytes - 72);
    image.hardware = quint16(kRadioHwVer << 8 | kRadioHwRev);
    image.git = kFirmwareToGit;
    image.version = FirmwareTo;
    const QByteArray bytes = FirmwareBuilder::blockImage(image);

    const QString name = QStringLiteral("demo-anchor-%1").arg(QLatin1String(FirmwareTo));
    const QString member = QStringLiteral("anchor-radio-%1.bin").arg(QLatin1String(FirmwareTo));
    // No board id: the package suits the nodes whose hardware is its component's architecture.
    const QJsonObject descriptor{
        {"boardName", "Demo anchor radio"},
        {"versionString", FirmwareTo},
        {"firmwareList", QJsonArray{FirmwareBuilder::component(member, 0, 0, image.firmwareType,
                                                               QString::number(kRadioHwVer * 100 + kRadioHwRev),
                                                               QStringLiteral("Anchor radio"))}}};

    const QDir dir(folder);
    const QString imagePath = dir.filePath(name + QStringLiteral(".bin"));
    const QString packagePath = dir.filePath(name + QStringLiteral(".fw"));
    if (!QDir().mkpath(folder) || !FirmwareBuilder::write(imagePath, bytes)
        || !FirmwareBuilder::write(packagePath, FirmwareBuilder::package(descriptor, {{member, bytes}}))) {
        if (error)
            *error = QStringLiteral("Cannot write the demo firmware into %1").arg(QDir::toNativeSeparators(folder));
        return {};
    }
    return {imagePath, packagePath};
}
