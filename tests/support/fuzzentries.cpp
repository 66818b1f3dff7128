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
#include "network/websocket.h"
#include "ota/firmwarefile.h"
#include "ota/otamatching.h"
#include "simserver/simserver.h"
#include "sniffer/macmessage.h"
#include "sniffer/serialportparser.h"
#include "storage/fileactions.h"
#include "storage/fileconnector.h"
#include "storage/loadfiletransfer.h"
#include "storage/savefiletransfer.h"
#include "support/ktvbuilder.h"
#include "support/nodeitemfactory.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"

#include <QCoreApplication>
#include <QFile>

#include <memory>

namespace {

const QString kAnchorMac = QStringLiteral("00112233BB01");
const QString kTagMac = QStringLiteral("00112233AA01");

QString scratchPath(const QString &name)
{
    static const QString folder = TestEnvironment::makeTempDir(QStringLiteral("fuzz"));
    return folder + QLatin1Char('/') + name;
}

// The first line (its name) and the rest (its content) of an input.
QPair<QString, QByteArray> splitFirstLine(const QByteArray &input)
{
    const int newline = input.indexOf('\n');
    if (newline < 0)
        return {QString::fromUtf8(input).trimmed(), QByteArray()};
    return {QString::fromUtf8(input.left(newline)).trimmed(), input.mid(newline + 1)};
}

QByteArray projectBytes(const QByteArray &input)
{
    if (input.startsWith("PK"))
        return input;
    KtvBuilder builder;
    QString name;
    QByteArray content;
    bool inMember = false;
    for (const QByteArray &line : input.split('\n')) {
        if (line.startsWith("== ")) {
            if (inMember)
                builder.add(name, content, true);
            name = QString::fromUtf8(line.mid(3)).trimmed();
            content.clear();
            inMember = true;
        } else if (inMember) {
            content += line + '\n';
        }
    }
    if (inMember)
        builder.add(name, content, true);
    return builder.bytes();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Runs a job on its thread while this thread serves the calls it hands back.
void runJob(QThread *job)
{
    job->start();
    while (!job->isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
}

using Collected = std::function<void(const QJsonObject &)>;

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

void prepare()
{
    registerDocumentMetaTypes();
}

QStringList targetNames()
{
    return {QStringLiteral("projectfile"), QStringLiteral("member"), QStringLiteral("schedule"),
            QStringLiteral("stream"), QStringLiteral("serveranswer"), QStringLiteral("simrequest"),
            QStringLiteral("firmware"), QStringLiteral("sniffer")};
}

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
    else
        return false;
    // What the run left to a later turn of the event loop goes now, not in the next run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

void firmwareFile(const QByteArray &input, const std::function<void(const QVariantMap &)> &inspect)
{
    const bool package = input.startsWith("PK") || input.startsWith("== ");
    const QString path = scratchPath(package ? QStringLiteral("in.fw") : QStringLiteral("in.bin"));
    if (!writeFile(path, package ? projectBytes(input) : input))
        return;
    FirmwareFile file([](const QString &, const QString &) {});
    file.loadFile(path);
    file.panelText();
    file.panelToolTip();
    DataNode node;
    node.getParameters()->insert(QStringLiteral("hw_info"),
                                 QVariant::fromValue(QJsonValue(QJsonObject{{"ver", 7}, {"rev", 1}, {"cbid", "0712"}})));
    OTA::isNodeMatched(file.record(), &node);
    OTA::isNodeCompatible(file.record(), &node);
    if (inspect)
        inspect(file.record());
}

void projectFile(const QByteArray &input, const std::function<void(Document *)> &inspect)
{
    const QString source = scratchPath(QStringLiteral("in.ktv"));
    const QString destination = scratchPath(QStringLiteral("out.ktv"));
    if (!writeFile(source, projectBytes(input)))
        return;
    QFile::remove(destination);
    Document document;
    document.setProjectProperty(QStringLiteral("filepath"), source);
    {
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
        const CoverageLayers coverage = actions.readCoverage(&errors);
        for (const CoverageLayer *layer : coverage.layers)
            collected(layer->collect(file));
        qDeleteAll(coverage.layers);
    } else if (name == FileActions::ITDiagramMember || name == FileActions::LegacyITDiagramMember) {
        collectBack(actions.readITDiagramItems(&errors), file, inspect);
    }
}

void scheduleText(const QByteArray &input, const std::function<void(TDOASchedule *)> &inspect)
{
    Document document;
    TDOAModel *model = document.getTDOAModel();
    auto *schedule = new TDOASchedule();
    schedule->setTDOAVersion(1);
    schedule->parseCSV(QString::fromUtf8(input));
    const int version = schedule->getTDOAVersion() == 2 ? 2 : 1;

    // Written back and read again, as a save and a later open would.
    TDOASchedule reread;
    reread.parse(schedule->collect(IConnector::ProjectFile));
    QChar section;
    reread.getMaxNumber(&section);

    model->setTDOAVersion(version);
    model->getScheduleView()->setVersion(version);
    model->insertSchedule(schedule);
    model->selectSchedule(schedule);
    bool first = true;
    for (const int tdoaVersion : {version, 3 - version, version}) {
        model->setTDOAVersion(tdoaVersion);
        model->getScheduleView()->setVersion(tdoaVersion);
        for (const int dimension : {1, 2}) {
            TDOAScheduleItem::setDefaultDimension(dimension);
            auto *item = new TDOAScheduleItem();
            item->insert(QStringLiteral("src_uid"), QStringLiteral("fuzz-a"));
            item->insert(QStringLiteral("dst_uid"), QStringLiteral("fuzz-b"));
            model->insertScheduleItem(item);
        }
        schedule->collectCSV();
        if (first && inspect)
            inspect(schedule);
        first = false;
    }
    TDOAScheduleItem::setDefaultDimension(2);
}

void streamFrames(const QByteArray &input, const std::function<void(Document *)> &inspect)
{
    Document document;
    NodesModel *nodes = document.getNodesModel();
    nodes->insertNode(NodeItemFactory::node(QStringLiteral("anchor-node"), kAnchorMac), false);
    nodes->insertNode(NodeItemFactory::node(QStringLiteral("tag-node"), kTagMac), false);
    Anchor *anchor = NodeItemFactory::anchor(QStringLiteral("A1"), QStringLiteral("anchor-1"));
    nodes->insertAnchor(anchor, false);
    nodes->createAssociation(anchor, kAnchorMac);
    TrackableObject *trackable = NodeItemFactory::trackable(QStringLiteral("Forklift"), QStringLiteral("track-1"));
    nodes->insertTrack(trackable, false);
    nodes->createAssociation(trackable, kTagMac);

    TDOAModel *tdoa = document.getTDOAModel();
    tdoa->getScheduleView()->setVersion(1);
    tdoa->setViewMode(TDOAScheduleView::Live);

    // Wired as the document wires its stream, without a connection to a server.
    WebSocket socket;
    QObject::connect(&socket, &WebSocket::ReceiveParam, nodes, &NodesModel::onReceiveParam);
    QObject::connect(&socket, &WebSocket::ReceivePos, nodes, &NodesModel::onReceivePos);
    QObject::connect(&socket, &WebSocket::ReceiveNotify, nodes, &NodesModel::onReceiveNotify);
    QObject::connect(&socket, &WebSocket::ReceiveNotify, &document, &Document::onReceiveNotify);
    for (const QByteArray &frame : input.split('\n')) {
        socket.onTextMessageReceived(QString::fromUtf8(frame));
        QCoreApplication::processEvents();
    }
    if (inspect)
        inspect(&document);
    // The other version reads the parameters the reports left on the nodes.
    tdoa->getScheduleView()->setVersion(2);
    tdoa->refreshView();
    QCoreApplication::processEvents();
}

void serverAnswer(const QByteArray &input, const std::function<void(const QJsonObject &)> &inspect)
{
    const auto collected = [&inspect](const QJsonObject &object) {
        if (inspect)
            inspect(object);
    };
    struct Request {
        const char *name;
        const char *method;
        const char *route;
    };
    static const Request requests[] = {
        {"login", "POST", "api/auth/log_in.json"},
        {"companies", "GET", "api/companies/"},
        {"projects", "GET", "api/projects/"},
        {"wshost", "GET", "api/wshost"},
        {"packages", "GET", "api/packages.json"},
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
    };
    const auto [name, body] = splitFirstLine(input);
    const Request *request = nullptr;
    for (const Request &candidate : requests) {
        if (name == QLatin1String(candidate.name))
            request = &candidate;
    }
    if (!request)
        return;

    SimFixture &fixture = serverFixture();
    SimFault fault = SimFault::withStatus(QString::fromLatin1(request->method), QString::fromLatin1(request->route), 200);
    fault.body = body;
    fault.times = 1;
    fixture.server().clearFaults();
    fixture.server().addFault(fault);
    fixture.server().clearRequestLog();

    Document document;
    fixture.bindDocument(&document);
    ApiProject api(&document);
    ApiError error;
    QList<ApiError> errors;
    const IConnector::SendType update = IConnector::ServerUpdate;
    const QString which = name;
    if (which == QLatin1String("login")) {
        api.authorization();
    } else if (which == QLatin1String("companies")) {
        api.readCompanies(&error);
    } else if (which == QLatin1String("projects")) {
        api.readProjects(&error);
    } else if (which == QLatin1String("wshost")) {
        api.getWsHost(&error);
    } else if (which == QLatin1String("packages")) {
        api.readPackages(&error);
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
    fixture.server().clearFaults();
}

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

} // namespace FuzzEntries

namespace FuzzEntries {

void snifferLine(const QByteArray &input)
{
    SerialPortParser parser;
    qint64 seen = 0;
    QObject::connect(&parser, &SerialPortParser::PackRaw, [&seen](const QString &line, bool, bool) { seen += line.size(); });
    QObject::connect(&parser, &SerialPortParser::PackLQI, [&seen](const QMap<QString, QVariant> &record) { seen += record.size(); });
    QObject::connect(&parser, &SerialPortParser::PackTDOA,
                     [&seen](const QMap<QString, QVariant> &first, const QMap<QString, QVariant> &answer) {
                         seen += first.size() + answer.size();
                     });
    parser.onIncomingData(QString::fromLatin1(input));
    parser.onIncomingData(QStringLiteral("\n"));
    parser.onOutcomingData(QString::fromUtf8(input));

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
    for (int index = -1; index <= input.size(); ++index) {
        seen += MacMessage::readUInt8(input, index) + MacMessage::LEreadUInt16(input, index)
                + MacMessage::BEreadUInt16(input, index) + MacMessage::LEreadInt16(input, index)
                + MacMessage::LEreadUInt32(input, index) + MacMessage::BEreadUInt32(input, index)
                + MacMessage::LEreadInt32(input, index) + MacMessage::BEreadInt32(input, index)
                + qint64(MacMessage::LEreadUInt64(input, index) ^ MacMessage::BEreadUInt64(input, index));
    }
    // Keeps the work from being optimised away.
    static volatile qint64 sink;
    sink = seen;
    (void)sink;
}

} // namespace FuzzEntries
