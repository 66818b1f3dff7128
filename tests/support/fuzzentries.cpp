/*
 * Entry points that feed one raw input each to the program's readers: project files, server
 * answers, stream frames, firmware, sniffer data, settings and tables. run() picks the entry by
 * target name, and the entry turns the bytes into a scratch file, an answer of the simulated
 * server or a direct call, then reads, uses and often writes back the result. An optional callback
 * shows a test what was read. Apart from the CSV check, nothing judges the result, so a run is
 * about surviving the input. Scratch files and the server fixture are shared by successive runs,
 * which is why entries reset them.
 */
#include "support/fuzzentries.h"

#include "document/anchor.h"
#include "document/coveragelayer.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/floorplan.h"
#include "document/itdiagramitem.h"
#include "document/location.h"
#include "document/metatypes.h"
#include "document/nodeassociation.h"
#include "document/nodesmodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "document/tdoascheduleview.h"
#include "document/tdoasettings.h"
#include "document/trackableobject.h"
#include "document/zone.h"
#include "network/apiproject.h"
#include "network/noderangesloader.h"
#include "network/paramsloader.h"
#include "network/websocket.h"
#include "ota/firmwarefile.h"
#include "ota/otamatching.h"
#include "params/paramsconfigmanager.h"
#include "project/recentdatamanager.h"
#include "sniffer/websocketdata.h"
#include "simserver/simserver.h"
#include "sniffer/macmessage.h"
#include "sniffer/serialportparser.h"
#include "storage/downloadtransfer.h"
#include "importexport/modelreport.h"
#include "storage/fileactions.h"
#include "storage/fileconnector.h"
#include "storage/loadfiletransfer.h"
#include "storage/savefiletransfer.h"
#include "support/ktvbuilder.h"
#include "support/nodeitemfactory.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "views/devicetype.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSettings>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// The MACs of the anchor's and the tag's node in the stream run; a frame has to name one of them
// to concern a node that holds an association.
const QString kAnchorMac = QStringLiteral("00112233BB01");
const QString kTagMac = QStringLiteral("00112233AA01");

// One folder serves the whole process and is created on first use. Names are fixed, so a run
// overwrites the files of the run before it and two runs must not overlap.
QString scratchPath(const QString &name)
{
    static const QString folder = TestEnvironment::makeTempDir(QStringLiteral("fuzz"));
    return folder + QLatin1Char('/') + name;
}

// The first line (its name) and the rest (its content) of an input.
QPair<QString, QByteArray> splitFirstLine(const QByteArray &input)
{
    // Without a line break the whole input is the name and the content is empty.
    const int newline = input.indexOf('\n');
    if (newline < 0)
        return {QString::fromUtf8(input).trimmed(), QByteArray()};
    return {QString::fromUtf8(input.left(newline)).trimmed(), input.mid(newline + 1)};
}

// Sections "== <name>" of an input, in order, each with the lines below it.
QList<QPair<QString, QByteArray>> namedSections(const QByteArray &input)
{
    // Lines before the first header are dropped. Every kept line gets a line break, the last one
    // too: "== a" followed by "x" gives section "a" with "x" and a break, even if the input ended
    // right after the x.
    QList<QPair<QString, QByteArray>> sections;
    for (const QByteArray &line : input.split('\n')) {
        if (line.startsWith("== "))
            sections.append({QString::fromUtf8(line.mid(3)).trimmed(), QByteArray()});
        else if (!sections.isEmpty())
            sections.last().second += line + '\n';
    }
    return sections;
}

// Lets inputs be written as readable text: each "== " section becomes one member of a package.
// Input that already starts with "PK", as ZIP data does, is passed through untouched, so damaged
// archives can be tried as well.
QByteArray projectBytes(const QByteArray &input)
{
    if (input.startsWith("PK"))
        return input;
    KtvBuilder builder;
    for (const auto &member : namedSections(input))
        builder.add(member.first, member.second, true);
    return builder.bytes();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as failure, so no caller goes on to read a file that holds only part of
    // its input.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Runs a job on its thread while this thread serves the calls it hands back.
void runJob(QThread *job)
{
    job->start();
    // Waiting with QThread::wait() instead would hang as soon as the job makes a blocking call to
    // this thread. Each pass serves events for up to 20 ms and then looks again whether the job
    // has ended.
    while (!job->isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Serves what the job posted between the last pass of the loop and its end.
    QCoreApplication::processEvents();
}

using Collected = std::function<void(const QJsonObject &)>;

// Writes each item out again in the form that type asks for, and then frees it, so the caller
// gives up the items. The writing happens even without a callback, because collect() on odd values
// is part of what is being tried.
template <class Item>
void collectBack(const QHash<QString, Item *> &items, IConnector::SendType type, const Collected &inspect)
{
    for (const Item *item : items) {
        const QJsonObject object = item->collect(type);
        if (inspect)
            inspect(object);
    }
    qDeleteAll(items);
}

// Started at first use and kept for the rest of the process, since starting a server for every
// input would be slow. Faults set in one run would thus reach the next, so serverAnswer() clears
// them at both ends.
SimFixture &serverFixture()
{
    static SimFixture *fixture = [] {
        auto *created = new SimFixture();
        created->start();
        return created;
    }();
    return *fixture;
}

} // namespace

namespace FuzzEntries {

// Call this before the first run: Qt can carry a custom type through a queued call between threads
// only once the type is registered, and the load and save jobs run on threads of their own.
void prepare()
{
    registerDocumentMetaTypes();
}

QStringList targetNames()
{
    // These names must match the comparisons in run(): a target missing there is refused, and one
    // missing here cannot be found by listing.
    return {QStringLiteral("projectfile"), QStringLiteral("member"), QStringLiteral("schedule"), QStringLiteral("stream"), QStringLiteral("serveranswer"), QStringLiteral("simrequest"), QStringLiteral("firmware"), QStringLiteral("sniffer"), QStringLiteral("schema"), QStringLiteral("recentdata"), QStringLiteral("devicetable"), QStringLiteral("csv")};
}

// The result says only whether the target is known. An input that an entry could not read or gave
// up on still returns true.
bool run(const QString &target, const QByteArray &input)
{
    if (target == QLatin1String("projectfile"))
        projectFile(input);
    else if (target == QLatin1String("member"))
        member(input);
    else if (target == QLatin1String("schedule"))
        scheduleText(input);
    else if (target == QLatin1String("stream"))
        streamFrames(input);
    else if (target == QLatin1String("serveranswer"))
        serverAnswer(input);
    else if (target == QLatin1String("simrequest"))
        simRequest(input);
    else if (target == QLatin1String("firmware"))
        firmwareFile(input);
    else if (target == QLatin1String("sniffer"))
        snifferLine(input);
    else if (target == QLatin1String("schema"))
        parameterSchema(input);
    else if (target == QLatin1String("recentdata"))
        recentData(input);
    else if (target == QLatin1String("devicetable"))
        deviceTable(input);
    else if (target == QLatin1String("csv"))
        csvFile(input);
    else
        return false;
    // What the run left to a later turn of the event loop goes now, not in the next run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

// Loads the input as a firmware file, asks for its panel texts and matches its record against a
// prepared node. The callback gets the record even if the file turned out unreadable, so it must
// cope with missing keys.
void firmwareFile(const QByteArray &input, const std::function<void(const QVariantMap &)> &inspect)
{
    // Both forms projectBytes() understands count as a package; everything else is written as it
    // is under the other extension.
    const bool package = input.startsWith("PK") || input.startsWith("== ");
    const QString path = scratchPath(package ? QStringLiteral("in.fw") : QStringLiteral("in.bin"));
    if (!writeFile(path, package ? projectBytes(input) : input))
        return;
    FirmwareFile file([](const QString &, const QString &) {});
    file.loadFile(path);
    file.panelText();
    file.panelToolTip();
    // A node with hardware details of its own, so that the matching has values to compare instead
    // of stopping at an empty node.
    DataNode node;
    node.getParameters()->insert(QStringLiteral("hw_info"),
                                 QVariant::fromValue(QJsonValue(QJsonObject{{"ver", 7}, {"rev", 1}, {"cbid", "0712"}})));
    OTA::isNodeMatched(file.record(), &node);
    OTA::isNodeCompatible(file.record(), &node);
    if (inspect)
        inspect(file.record());
}

// Takes a project through a full open and save, with the same transfer jobs on their own threads.
// The callback sees the document after the save.
void projectFile(const QByteArray &input, const std::function<void(Document *)> &inspect)
{
    const QString source = scratchPath(QStringLiteral("in.ktv"));
    const QString destination = scratchPath(QStringLiteral("out.ktv"));
    if (!writeFile(source, projectBytes(input)))
        return;
    // Removes the result of the run before, so that the save starts without a destination file.
    QFile::remove(destination);
    Document document;
    document.setProjectProperty(QStringLiteral("filepath"), source);
    {
        // The block ends the load job before the save begins, so that the two are never alive
        // together on the same document.
        LoadFileTransfer load(&document);
        runJob(&load);
    }
    {
        SaveFileTransfer save(&document, source, destination);
        runJob(&save);
    }
    if (inspect)
        inspect(&document);
}

// Reads a single member of a project file. The first line of the input is the member's name, the
// rest its content; a package with just this member is written and the matching read function
// called. A name that fits no branch is stored but not read.
void member(const QByteArray &input, const std::function<void(const QJsonObject &)> &inspect)
{
    const auto collected = [&inspect](const QJsonObject &object) {
        if (inspect)
            inspect(object);
    };
    const auto [name, content] = splitFirstLine(input);
    const QString path = scratchPath(QStringLiteral("member.ktv"));
    if (name.isEmpty() || !KtvBuilder().add(name, content, true).write(path))
        return;
    FileConnector connector(path, FileConnector::eRead);
    FileActions actions(&connector);
    QList<ApiError> errors;
    // The items are collected in the project file's form, the same one they were read from.
    const IConnector::SendType file = IConnector::ProjectFile;
    if (name == FileActions::LocationsMember) {
        collectBack(actions.readLocations(&errors), file, inspect);
    } else if (name == FileActions::SubLocationsMember) {
        collectBack(actions.readSubLocations(&errors), file, inspect);
    } else if (name == FileActions::FloorPlansMember) {
        collectBack(actions.readFloorPlans(&errors), file, inspect);
    } else if (name == FileActions::AnchorsMember) {
        collectBack(actions.readAnchors(&errors), file, inspect);
    } else if (name == FileActions::TrackablesMember) {
        collectBack(actions.readTrackables(&errors), file, inspect);
    } else if (name == FileActions::NodesMember) {
        collectBack(actions.readNodes(&errors), file, inspect);
    } else if (name == FileActions::ParametersMember) {
        QVector<FileActions::NodeParameterRecord> records;
        actions.readParameterRecords(&records);
        // Parameter records name their node only by MAC, so each MAC gets a node first, and just
        // one however many records share it. applyParameters() then has a target for every record.
        QHash<QString, DataNode *> nodes;
        for (const FileActions::NodeParameterRecord &record : qAsConst(records)) {
            if (!nodes.contains(record.mac))
                nodes.insert(record.mac, NodeItemFactory::node(record.mac, record.mac));
        }
        FileActions::applyParameters(records, nodes);
        collectBack(nodes, file, inspect);
    } else if (name == FileActions::NeighborsMember) {
        QJsonDocument neighbors;
        actions.readNeighbors(neighbors);
        Document().setNeighbors(neighbors);
    } else if (name == FileActions::AssociationsMember) {
        collectBack(actions.readAssociations(&errors), file, inspect);
    } else if (name == FileActions::ZonesMember) {
        collectBack(actions.readZones(&errors), file, inspect);
    } else if (name == FileActions::SchedulesMember) {
        collectBack(actions.readTDOASchedules(&errors), file, inspect);
    } else if (name == FileActions::SettingsMember) {
        ApiError error;
        collected(actions.readTDOASettings(&error).collect(file));
    } else if (name == FileActions::CoverageMember) {
        // The layers come inside a struct, so they are collected and freed by hand here instead of
        // through collectBack().
        const CoverageLayers coverage = actions.readCoverage(&errors);
        for (const CoverageLayer *layer : coverage.layers)
            collected(layer->collect(file));
        qDeleteAll(coverage.layers);
    } else if (name == FileActions::ITDiagramMember || name == FileActions::LegacyITDiagramMember) {
        collectBack(actions.readITDiagramItems(&errors), file, inspect);
    }
}

// Parses the input as schedule text, sends it once through the project file's form, then shows it
// in the model under both TDOA versions while items are added. The order matters: the input may
// choose its own version while it is parsed, and the model is set up to follow that.
void scheduleText(const QByteArray &input, const std::function<void(TDOASchedule *)> &inspect)
{
    Document document;
    TDOAModel *model = document.getTDOAModel();
    auto *schedule = new TDOASchedule();
    // A starting value for inputs that do not state a version; the parser may change it.
    schedule->setTDOAVersion(1);
    schedule->parseCSV(QString::fromUtf8(input));
    // Anything but 2 counts as 1, which keeps the 3 - version below within the two known versions.
    const int version = schedule->getTDOAVersion() == 2 ? 2 : 1;

    // Written back and read again, as a save and a later open would.
    TDOASchedule reread;
    reread.parse(schedule->collect(IConnector::ProjectFile));
    QChar section;
    reread.getMaxNumber(&section);

    // The model and its view each hold a version, so they are set together here and in every pass
    // below.
    model->setTDOAVersion(version);
    model->getScheduleView()->setVersion(version);
    model->insertSchedule(schedule);
    model->selectSchedule(schedule);
    bool first = true;
    // For version 1 the passes use 1, 2, 1, and for version 2 they use 2, 1, 2. The third pass
    // goes back to the schedule's own version after the other one has been active.
    for (const int tdoaVersion : {version, 3 - version, version}) {
        model->setTDOAVersion(tdoaVersion);
        model->getScheduleView()->setVersion(tdoaVersion);
        for (const int dimension : {1, 2}) {
            // The default dimension is shared by the whole program, so it has to be set before the
            // item is constructed.
            TDOAScheduleItem::setDefaultDimension(dimension);
            auto *item = new TDOAScheduleItem();
            // The document has no anchors or trackables, so these uids lead to no item and the
            // model has to cope with ends it cannot find.
            item->insert(QStringLiteral("src_uid"), QStringLiteral("fuzz-a"));
            item->insert(QStringLiteral("dst_uid"), QStringLiteral("fuzz-b"));
            model->insertScheduleItem(item);
        }
        schedule->collectCSV();
        // Called once, after the first pass: the schedule then stands under its own version, and
        // the two items of that pass have already been inserted.
        if (first && inspect)
            inspect(schedule);
        first = false;
    }
    // Puts the shared default back to 2, because the next run would otherwise depend on this one.
    TDOAScheduleItem::setDefaultDimension(2);
}

// Plays the input, one frame per line, into a document's stream client while the usual consumers
// listen. The same frames are played twice, first in the live mode and then in the compare mode,
// so the second round meets nodes that already carry what the first one reported.
void streamFrames(const QByteArray &input, const std::function<void(Document *)> &inspect)
{
    Document document;
    NodesModel *nodes = document.getNodesModel();
    DataNode *anchorNode = NodeItemFactory::node(QStringLiteral("anchor-node"), kAnchorMac);
    // The nodes go in before the associations, which are made by MAC.
    nodes->insertNode(anchorNode, false);
    nodes->insertNode(NodeItemFactory::node(QStringLiteral("tag-node"), kTagMac), false);
    Anchor *anchor = NodeItemFactory::anchor(QStringLiteral("A1"), QStringLiteral("anchor-1"));
    nodes->insertAnchor(anchor, false);
    nodes->createAssociation(anchor, kAnchorMac);
    TrackableObject *trackable = NodeItemFactory::trackable(QStringLiteral("Forklift"), QStringLiteral("track-1"));
    nodes->insertTrack(trackable, false);
    nodes->createAssociation(trackable, kTagMac);

    // A planned schedule between the anchor and the tag, for the panel's compare mode.
    TDOAModel *tdoa = document.getTDOAModel();
    auto *schedule = new TDOASchedule();
    schedule->setTDOAVersion(1);
    // The rows use the uids of the anchor and the trackable made above, one row in each direction,
    // so that both ends can be resolved.
    schedule->parseCSV(QStringLiteral("0,anchor-1,track-1,0,2,0,3.25\n1,track-1,anchor-1,1,1,1,31.75"));
    tdoa->insertSchedule(schedule);
    tdoa->selectSchedule(schedule);
    tdoa->getScheduleView()->setVersion(1);
    tdoa->setViewMode(TDOAScheduleView::Live);

    // The document subscribes on its own stream client, as for a server project; the address
    // refuses connections, so the frames below are all the client receives.
    document.setProjectProperty(QStringLiteral("url"), QStringLiteral("http://127.0.0.1:9/"));
    document.setProjectProperty(QStringLiteral("project_token"), QStringLiteral("fuzz"));
    WebSocket *socket = document.openWebSocket();
    if (!socket)
        return;

    // The other consumers of the stream, as they connect while they run: the parameter
    // loader, the range loader and the sniffer's raw view.
    ParamsLoader params(nullptr, &document, false);
    params.addField(QStringLiteral("fw_str"));
    params.addField(QStringLiteral("tdoa_schedule"));
    // The loader is asked for the anchor's node, so a parameter frame has to carry that MAC to be
    // one it waits for.
    params.addNode(kAnchorMac, 0);
    QObject::connect(socket, &WebSocket::ReceiveParam, &params, &ParamsLoader::onReceiveParam);
    NodeRangesLoader ranges(nullptr, {anchorNode},
                            NodeRangesLoader::Neighbors | NodeRangesLoader::NewRanges | NodeRangesLoader::OldRanges);
    ranges.setDocumentForTests(&document);
    WebSocketData sniffer(nullptr, socket, {QStringLiteral("pos"), QStringLiteral("param_p"), QStringLiteral("notify")});
    QObject::connect(socket, &WebSocket::ReceiveRaw, &sniffer, &WebSocketData::onReceiveRaw);

    const QList<QByteArray> frames = input.split('\n');
    const auto feed = [&] {
        // The receiving slot is called directly, with no network involved. Events are served after
        // every frame, so that work queued by one frame is done before the next one arrives; an
        // empty line is fed as an empty frame.
        for (const QByteArray &frame : frames) {
            socket->onTextMessageReceived(QString::fromUtf8(frame));
            QCoreApplication::processEvents();
        }
    };
    feed();
    // Seen after the first round only, before the view changes its version and its mode.
    if (inspect)
        inspect(&document);
    // The other version reads the parameters the reports left on the nodes.
    tdoa->getScheduleView()->setVersion(2);
    tdoa->refreshView();
    QCoreApplication::processEvents();
    // The compare mode sets the plan against what the nodes report, under both versions.
    tdoa->setViewMode(TDOAScheduleView::Compare);
    feed();
    tdoa->getScheduleView()->setVersion(1);
    tdoa->refreshView();
    QCoreApplication::processEvents();
    // Closed while the loaders and the sniffer still exist; they are declared after the document
    // and so are destroyed before it.
    document.closeWebSocket();
}

namespace {

// Ties the name an input uses for a collection to the request that reads it, in the pattern the
// simulated server matches.
struct Request {
    const char *name;
    const char *method;
    const char *route;
};

// The collections a download reads, by the names inputs give them.
const Request kCollections[] = {
    {"locations", "GET", "api/locations/"},
    {"sublocations", "GET", "api/sublocations/"},
    {"floorplans", "GET", "api/floorplans/"},
    {"anchors", "GET", "api/anchors/"},
    {"track_obj", "GET", "api/track_obj/"},
    {"nodes", "GET", "api/nodes/*"},
    {"zones", "GET", "api/zones/"},
    {"tdoa/schedules", "GET", "api/tdoa/schedules/"},
    {"tdoa/settings", "GET", "api/tdoa/settings/*"},
    {"location_service_coverage", "GET", "api/location_service_coverage/"},
    {"it_diagram_items", "GET", "api/it_diagram_items/*"},
    {"anchor_assoc", "GET", "api/anchor_assoc/"},
    {"track_assoc", "GET", "api/track_assoc/"},
    {"wshost", "GET", "api/wshost"},
};

// The next matching request is answered 200 with the body.
void answerNext(SimFixture &fixture, const QString &method, const QString &route, const QByteArray &body)
{
    // Despite the name this fault is a success status with a foreign body, so the client goes on
    // to parse the input instead of stopping at an error code.
    SimFault fault = SimFault::withStatus(method, route, 200);
    fault.body = body;
    // Used up by a single request; later requests of the same route get the server's own answer.
    fault.times = 1;
    fixture.server().addFault(fault);
}

// An item of the kind a collection holds, for the answers to its insert, update and delete.
IProperties *makeItem(const QString &kind)
{
    // Stays null for a kind outside the list, which the caller has to check. Otherwise the caller
    // owns the item.
    IProperties *item = nullptr;
    if (kind == QLatin1String("locations"))
        item = new Location();
    else if (kind == QLatin1String("sublocations"))
        item = new SubLocation(nullptr);
    else if (kind == QLatin1String("floorplans"))
        item = new FloorPlan(nullptr);
    else if (kind == QLatin1String("anchors"))
        item = NodeItemFactory::anchor(QStringLiteral("A1"), QStringLiteral("anchor-1"));
    else if (kind == QLatin1String("track_obj"))
        item = NodeItemFactory::trackable(QStringLiteral("Forklift"), QStringLiteral("track-1"));
    else if (kind == QLatin1String("nodes"))
        item = NodeItemFactory::node(QStringLiteral("node-1"), kAnchorMac);
    else if (kind == QLatin1String("zones"))
        item = new Zone();
    else if (kind == QLatin1String("tdoa/schedules"))
        item = new TDOASchedule();
    else if (kind == QLatin1String("location_service_coverage"))
        item = new CoverageLayer(nullptr);
    else if (kind == QLatin1String("it_diagram_items"))
        item = new ITDiagramItem();
    // Some kinds come without a uid. They get a fixed one, so that an update or a delete has
    // something to address; a uid already set is kept.
    if (item && item->getString(QStringLiteral("uid"), QString()).isEmpty())
        item->insert(QStringLiteral("uid"), QStringLiteral("fuzz-item"));
    return item;
}

// The API has one insert call per class, so the item's real type decides which is used. A type
// that fits none sends no request and returns a default ApiError.
ApiError insertItem(ApiProject &api, IProperties *item)
{
    if (auto *location = dynamic_cast<Location *>(item))
        return api.insertLocation(location);
    if (auto *area = dynamic_cast<SubLocation *>(item))
        return api.insertSubLocation(area);
    if (auto *plan = dynamic_cast<FloorPlan *>(item))
        return api.insertFloorPlan(plan);
    if (auto *anchor = dynamic_cast<Anchor *>(item))
        return api.insertAnchor(anchor);
    if (auto *trackable = dynamic_cast<TrackableObject *>(item))
        return api.insertTrackable(trackable);
    if (auto *node = dynamic_cast<DataNode *>(item))
        return api.insertNode(node);
    if (auto *zone = dynamic_cast<Zone *>(item))
        return api.insertZone(zone);
    if (auto *schedule = dynamic_cast<TDOASchedule *>(item))
        return api.insertSchedule(schedule);
    if (auto *layer = dynamic_cast<CoverageLayer *>(item))
        return api.insertCoverageLayer(layer);
    if (auto *diagramItem = dynamic_cast<ITDiagramItem *>(item))
        return api.insertITDiagramItem(diagramItem);
    return ApiError();
}

// A whole download job, each section "== <collection>" the answer to that collection's read;
// collections without a section get the simulated server's own answer.
void downloadProject(SimFixture &fixture, const QByteArray &input)
{
    // A section whose name is not in the table is ignored. Two sections of the same name set up
    // two answers, each good for one request.
    for (const auto &section : namedSections(input)) {
        for (const Request &request : kCollections) {
            if (section.first == QLatin1String(request.name))
                answerNext(fixture, QString::fromLatin1(request.method), QString::fromLatin1(request.route),
                           section.second);
        }
    }
    // The answers are in place before the job starts, as its requests run on another thread from
    // then on.
    Document document;
    fixture.bindDocument(&document);
    DownloadTransfer job(&document);
    runJob(&job);
}

} // namespace

// The first line names a call and the rest is the body it gets as its answer: "zones" reads the
// zones, "update zones" sends a prepared zone. A name outside the list makes no call, and
// "download" runs a whole transfer with an answer per collection.
void serverAnswer(const QByteArray &input, const std::function<void(const QJsonObject &)> &inspect)
{
    const auto collected = [&inspect](const QJsonObject &object) {
        if (inspect)
            inspect(object);
    };
    const auto [name, body] = splitFirstLine(input);
    SimFixture &fixture = serverFixture();
    // The server outlives the runs, so leftovers of the one before are removed first.
    fixture.server().clearFaults();
    fixture.server().clearRequestLog();
    if (name == QLatin1String("download")) {
        downloadProject(fixture, body);
        fixture.server().clearFaults();
        return;
    }

    // Every other name is one call, whose first request is answered with the body.
    const QString verb = name.section(QLatin1Char(' '), 0, 0);
    // "update zones" splits into the verb "update" and the rest "zones". A name without a space,
    // such as "zones", is both at once, so it matches no verb and goes on to the reads.
    const QString which = name.contains(QLatin1Char(' ')) ? name.section(QLatin1Char(' '), 1) : name;
    answerNext(fixture, QString(), QStringLiteral("api/*"), body);

    Document document;
    fixture.bindDocument(&document);
    ApiProject api(&document);
    ApiError error;
    QList<ApiError> errors;
    const IConnector::SendType update = IConnector::ServerUpdate;
    if (verb == QLatin1String("insert") || verb == QLatin1String("update") || verb == QLatin1String("delete")) {
        // Held here because the API calls take a plain pointer; the item is freed when the branch
        // ends, after it has been collected.
        std::unique_ptr<IProperties> item(makeItem(which));
        if (!item) {
            // The prepared answer was not used, so it is taken back before leaving.
            fixture.server().clearFaults();
            return;
        }
        if (verb == QLatin1String("insert"))
            insertItem(api, item.get());
        else if (verb == QLatin1String("update"))
            api.updateItem(item.get());
        else
            api.deleteItem(item.get());
        // Collected after the call, so that whatever the answer changed in the item is written out
        // too.
        collected(item->collect(update));
    } else if (which == QLatin1String("login")) {
        api.authorization();
    } else if (which == QLatin1String("companies")) {
        api.readCompanies(&error);
    } else if (which == QLatin1String("projects")) {
        api.readProjects(&error);
    } else if (which == QLatin1String("access_company")) {
        api.readAccessCompany(QStringLiteral("company-1"), &error);
    } else if (which == QLatin1String("wshost")) {
        api.getWsHost(&error);
    } else if (which == QLatin1String("packages")) {
        api.readPackages(&error);
    } else if (which == QLatin1String("neighbors")) {
        api.getNeighborsData(QStringList{QStringLiteral("anchor-1"), QStringLiteral("anchor-2")}, &error);
    } else if (name == QLatin1String("open anchor_assoc")) {
        // This and the other calls tested by their full name must stay above the plain reads:
        // "open anchor_assoc" also has the rest "anchor_assoc" and would otherwise end up in the
        // read of that collection.
        api.openWinAssociation(QStringLiteral("anchor-1"), kAnchorMac);
    } else if (name == QLatin1String("close anchor_assoc")) {
        api.closeWinAssociation(QStringLiteral("anchor-1"));
    } else if (name == QLatin1String("open track_assoc")) {
        api.openToAssociation(QStringLiteral("track-1"), kTagMac);
    } else if (name == QLatin1String("close track_assoc")) {
        api.closeToAssociation(QStringLiteral("track-1"));
    } else if (name == QLatin1String("write tdoa/settings")) {
        api.writeTDOASettings(TDOASettings());
    } else if (which == QLatin1String("locations")) {
        collectBack(api.readLocations(&errors), update, inspect);
    } else if (which == QLatin1String("sublocations")) {
        collectBack(api.readSubLocations(&errors), update, inspect);
    } else if (which == QLatin1String("floorplans")) {
        collectBack(api.readFloorPlans(&errors), update, inspect);
    } else if (which == QLatin1String("anchors")) {
        collectBack(api.readAnchors(&errors), update, inspect);
    } else if (which == QLatin1String("track_obj")) {
        collectBack(api.readTrackables(&errors), update, inspect);
    } else if (which == QLatin1String("nodes")) {
        collectBack(api.readNodes(ApiProject::Uid, &errors), update, inspect);
    } else if (which == QLatin1String("zones")) {
        collectBack(api.readZones(&errors), update, inspect);
    } else if (which == QLatin1String("tdoa/schedules")) {
        collectBack(api.readSchedules(&errors), update, inspect);
    } else if (which == QLatin1String("tdoa/settings")) {
        // The settings are one value and not a table of items, so they are collected directly and
        // nothing has to be freed.
        collected(api.readTDOASettings(&error).collect(update));
    } else if (which == QLatin1String("location_service_coverage")) {
        collectBack(api.readCoverage(&errors), update, inspect);
    } else if (which == QLatin1String("it_diagram_items")) {
        collectBack(api.readITDiagramItems(&errors), update, inspect);
    } else if (which == QLatin1String("anchor_assoc")) {
        collectBack(api.readAssociationsWin(&errors), update, inspect);
    } else if (which == QLatin1String("track_assoc")) {
        collectBack(api.readAssociationsTO(&errors), update, inspect);
    }
    // A call that sent no request leaves its answer waiting; this removes it.
    fixture.server().clearFaults();
}

// Gives the input to the simulated server's own parser and answers, without a socket. Each run has
// a fresh server with a seeded account, so requests of an earlier input leave no data behind.
void simRequest(const QByteArray &input)
{
    SimServer server;
    const SimAccount account = server.seedTestAccount();
    // Inputs name the account's credentials by placeholders, which stay valid whatever
    // the server issues.
    QByteArray buffer = input;
    buffer.replace("@EMAIL@", account.email.toUtf8());
    buffer.replace("@TOKEN@", account.token.toUtf8());
    buffer.replace("@PROJECT@", account.projectUid.toUtf8());
    buffer.replace("@COMPANY@", account.companyUid.toUtf8());
    // One input may hold several requests in a row, as on a connection that stays open. The loop
    // ends at the first one that is incomplete or refused, or that asks for the connection to
    // close; a complete request has to consume at least one byte for it to end at all.
    for (;;) {
        SimRequest request;
        int consumed = 0;
        int refusalStatus = 0;
        QString refusal;
        bool closeAfter = false;
        if (SimServer::parseRequest(buffer, &request, &consumed, &refusalStatus, &refusal, &closeAfter)
            != SimServer::Parsed::Complete)
            break;
        buffer.remove(0, consumed);
        server.answer(request);
        if (closeAfter)
            break;
    }
}

// Loads the input as a parameter schema from a file, then takes the version text from the result.
// The steps after the load also run when the file made no sense, since an empty configuration has
// to be usable too.
void parameterSchema(const QByteArray &input)
{
    const QString path = scratchPath(QStringLiteral("schema.cfg"));
    if (!writeFile(path, input))
        return;
    ParamsConfigManager manager;
    ParamsConfig config = manager.loadFileConfig(path);
    config.getBody();
    ParamsConfigManager::ParseVersion(config.value(ParamsConfig::KeyText).toString());
}

// The first line says which store the content belongs to: "recent" and "legacy" are settings
// entries, "credentials" is the password file. Any other name returns early, after the old state
// has been removed. It works on the real settings of the process, so these must be set up for
// testing beforehand.
void recentData(const QByteArray &input)
{
    const auto [name, content] = splitFirstLine(input);
    const QString passwordFile = RecentDataManager::passwordFilePath();
    // Shut down before the stores are changed, so that the GetInstance() below starts from the
    // prepared data and not from an instance of an earlier run.
    RecentDataManager::Shut();
    QFile::remove(passwordFile);
    {
        // The block ends this settings object before the manager opens its own.
        QSettings settings;
        settings.remove(QStringLiteral("RecentManager"));
        settings.remove(QStringLiteral("TransferWizard"));
        // The stored entry is base64 text. Encoding the content here lets the input's bytes reach
        // the reader behind that decoding unchanged.
        if (name == QLatin1String("recent"))
            settings.setValue(QStringLiteral("RecentManager/data"), content.toBase64());
        else if (name == QLatin1String("legacy"))
            settings.setValue(QStringLiteral("TransferWizard/data"), content.toBase64());
        else if (name != QLatin1String("credentials"))
            return;
    }
    if (name == QLatin1String("credentials")) {
        // The folder of the password file may not exist yet, and opening a file for writing does
        // not create it.
        QDir().mkpath(QFileInfo(passwordFile).absolutePath());
        if (!writeFile(passwordFile, content))
            return;
    }

    // Read as a login screen reads it, changed and written back as at the end of a session.
    RecentDataManager *recent = RecentDataManager::GetInstance();
    recent->getServers();
    // Looks up each stored credential by its own login and site, so that the lookup also meets the
    // odd strings the input brought in.
    for (const RecentDataManager::Credential &credential : recent->getCredentials())
        recent->getCredential(credential.login, credential.site);
    recent->setServer(QStringLiteral("http://127.0.0.1:8765"));
    recent->setCredential(QStringLiteral("fuzz@kelstane.example"), QStringLiteral("http://127.0.0.1:8765/"),
                          QStringLiteral("secret"));
    RecentDataManager::Shut();
    // Read back what the session wrote.
    RecentDataManager::GetInstance()->getCredentials();
    RecentDataManager::Shut();
    // Neither the password file nor the settings entry is left for the next run.
    QFile::remove(passwordFile);
    QSettings().remove(QStringLiteral("RecentManager"));
}

void deviceTable(const QByteArray &input)
{
    // The table is read from the working folder, under its fixed name.
    const QString folder = QFileInfo(scratchPath(QStringLiteral("cbids.json"))).absolutePath();
    if (!writeFile(folder + QStringLiteral("/cbids.json"), input))
        return;
    // The working folder belongs to the whole process, so it is remembered and put back at the
    // end; relative paths elsewhere would otherwise point into the scratch folder.
    const QString previous = QDir::currentPath();
    if (!QDir::setCurrent(folder))
        return;
    // The table is forgotten before the lookups, so that this input's file is read, and again
    // after them, so that later code does not use a fuzzed table.
    DeviceType::forgetTableForTests();
    // Fixed ids that need not be in the table: an empty one, a plain one, one with spaces and a
    // prefix, and one that is no number.
    QStringList ids{QString(), QStringLiteral("FFFF"), QStringLiteral(" 0x1a2b "), QStringLiteral("unknown")};
    // The ids the input itself lists are added, so that lookups also hit its entries. Content that
    // is not the expected JSON yields an empty list here, and the fixed ids are still tried.
    const QJsonArray groups = QJsonDocument::fromJson(input).object().value(QStringLiteral("groups")).toArray();
    for (const QJsonValue &group : groups) {
        for (const QJsonValue &device : group.toObject().value(QStringLiteral("devices")).toArray())
            ids.append(device.toObject().value(QStringLiteral("cbid")).toString());
    }
    for (const QString &id : qAsConst(ids))
        DeviceType::GetDeviceTypeDescription(id);
    DeviceType::forgetTableForTests();
    QDir::setCurrent(previous);
}

} // namespace FuzzEntries

namespace FuzzEntries {

// Runs the input through the serial parser in both directions, then reads it as a MAC message and
// through the byte readers at every position. The results only go into a sum, whose value means
// nothing.
void snifferLine(const QByteArray &input)
{
    SerialPortParser parser;
    // Only a checksum of what was read: unsigned, so that it may wrap around.
    quint64 seen = 0;
    QObject::connect(&parser, &SerialPortParser::PackRaw, [&seen](const QString &line, bool, bool) { seen += line.size(); });
    QObject::connect(&parser, &SerialPortParser::PackLQI, [&seen](const QMap<QString, QVariant> &record) { seen += record.size(); });
    QObject::connect(&parser, &SerialPortParser::PackTDOA,
                     [&seen](const QMap<QString, QVariant> &first, const QMap<QString, QVariant> &answer) {
                         seen += first.size() + answer.size();
                     });
    // Latin-1 turns each byte into one character, so no byte is lost. The UTF-8 reading of the
    // outgoing direction below replaces invalid sequences.
    parser.onIncomingData(QString::fromLatin1(input));
    // Ends a last line that the input left open, so that it is handled as well.
    parser.onIncomingData(QStringLiteral("\n"));
    parser.onOutcomingData(QString::fromUtf8(input));

    // The address and time arguments come from the input's first bytes and overlap with the
    // message itself; they need no meaning, only to vary with the input.
    const MacMessage message(MacMessage::LEreadUInt64(input, 0), MacMessage::LEreadInt32(input, 0), input);
    QString text = message.frameTypeStr() + message.sequenceNumberStr() + message.srcAddressStr()
                   + message.destAddressStr() + message.rawMessageStr() + message.payloadStr();
    text += MacMessage::addressToString(message.srcAddress() ^ message.destAddress())
            + MacMessage::timeStampToString(message.timestamp())
            + MacMessage::hwFeaturesToString(message.frameControl());
    seen += text.size() + message.srcPanId() + message.destPanId() + message.parsed().size()
            + MacMessage::addrCompare(message.srcAddress(), message.destAddress());
    QMap<QString, QVariant> record;
    seen += SerialPortParser::parseRange(message, record);
    // Goes from one before the start to one past the last byte: for three bytes the positions are
    // -1 to 3. The wider reads also cross the end earlier, so the readers must check their range
    // themselves.
    for (int index = -1; index <= input.size(); ++index) {
        seen += MacMessage::readUInt8(input, index) + MacMessage::LEreadUInt16(input, index)
                + MacMessage::BEreadUInt16(input, index) + MacMessage::LEreadInt16(input, index)
                + MacMessage::LEreadUInt32(input, index) + MacMessage::BEreadUInt32(input, index)
                + MacMessage::LEreadInt32(input, index) + MacMessage::BEreadInt32(input, index)
                + quint64(MacMessage::LEreadUInt64(input, index) ^ MacMessage::BEreadUInt64(input, index));
    }
    // Keeps the work from being optimised away.
    static volatile quint64 sink;
    sink = seen;
    (void)sink;
}

// Reads the input as a CSV file and checks a rule: a field once parsed must survive being wrapped
// and parsed again. A file the reader refuses ends the run without the check.
void csvFile(const QByteArray &input)
{
    const QString path = scratchPath(QStringLiteral("in.csv"));
    if (!writeFile(path, input))
        return;
    QStringList lines;
    if (!ModelReport::readCSVFile(path, &lines))
        return;
    for (const QString &line : qAsConst(lines)) {
        // Each line is split with all three delimiters, whichever it was written with, which
        // yields fields containing the other two.
        for (const QChar delimiter : {QChar(QLatin1Char(',')), QChar(QLatin1Char(';')), QChar(QLatin1Char('\t'))}) {
            const QStringList fields = ModelReport::parseCSV(line, delimiter);
            for (const QString &field : fields) {
                // Always read back with a comma: a field "a,b" from a split at tabs has to return
                // as that one field, not as "a" and "b".
                const QStringList again = ModelReport::parseCSV(ModelReport::wrapValue(field), QLatin1Char(','));
                if (again.size() != 1 || again.first() != field) {
                    std::fprintf(stderr, "CSV field does not read back: '%s'\n", qUtf8Printable(field));
                    // Ends the process, so that a broken rule shows up like a crash and the run
                    // that caused it is noticed.
                    std::abort();
                }
            }
        }
    }
}

} // namespace FuzzEntries
