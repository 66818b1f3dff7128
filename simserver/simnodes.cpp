/*
 * Plays the radio nodes of the simulated projects: it answers parameter requests and raw frames
 * from the message queue, sends heartbeats and announcements, and walks tags along their paths.
 * Messages enter through handleQueueMessage, are resolved against the node's stored parameters and
 * the registered sources and write functions, and leave through the SimStream, the answers after a
 * short delay. Project data lives in the SimState; what is kept here is liveness, silence, moving
 * tags and the registries. The constructor registers the defaults, so callers can replace them
 * afterwards, and nothing moves or beats until start().
 */
#include "simserver/simnodes.h"

#include "simserver/simschemaparameters.h"
#include "simserver/simstream.h"

#include <QDateTime>
#include <QJsonArray>
#include <QSet>
#include <QLineF>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

#include <cmath>

// Both timers are children of this object and stay idle until start(). The defaults go in here so
// that a caller's later registration wins: a parameter of the same name is overwritten, and a
// later frame handler is asked first.
SimNodes::SimNodes(SimState *state, SimStream *stream, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_stream(stream)
    , m_positionTimer(new QTimer(this))
    , m_heartbeatTimer(new QTimer(this))
{
    connect(m_positionTimer, &QTimer::timeout, this, &SimNodes::onPositionTick);
    connect(m_heartbeatTimer, &QTimer::timeout, this, &SimNodes::onHeartbeatTick);
    registerDefaultParameters();
    registerDefaultParameterWrites();
    registerDefaultFrameHandlers();
}

void SimNodes::start()
{
    // Elapsed time is counted from here, so the time spent stopped is not added to the distance
    // the tags travel on the first tick.
    m_lastTickMs = m_state->nowMs();
    m_positionTimer->start(m_positionIntervalMs);
    if (m_heartbeatIntervalMs > 0) {
        m_heartbeatTimer->start(m_heartbeatIntervalMs);
        // Nodes are heard from the start, not only after the first interval.
        QTimer::singleShot(0, this, &SimNodes::onHeartbeatTick);
    }
}

void SimNodes::stop()
{
    m_positionTimer->stop();
    m_heartbeatTimer->stop();
}

void SimNodes::setPositionIntervalMs(int ms)
{
    // The floor of 10 ms keeps a zero or negative interval from making the timer fire on every
    // pass of the event loop. A running timer is restarted to take the new interval at once; a
    // stopped one gets it from start().
    m_positionIntervalMs = qMax(10, ms);
    if (m_positionTimer->isActive())
        m_positionTimer->start(m_positionIntervalMs);
}

// Zero or less switches heartbeats off. The position timer tells whether the simulation is
// running, because the heartbeat timer may be idle just from having been switched off earlier and
// must still be started again here.
void SimNodes::setHeartbeatIntervalMs(int ms)
{
    m_heartbeatIntervalMs = ms;
    if (ms <= 0)
        m_heartbeatTimer->stop();
    else if (m_positionTimer->isActive())
        m_heartbeatTimer->start(ms);
}

void SimNodes::registerParameter(const QString &name, ParameterSource source)
{
    m_parameters.insert(name, std::move(source));
}

void SimNodes::registerParameterWrite(const QString &name, ParameterWrite write)
{
    m_parameterWrites.insert(name, std::move(write));
}

// Several functions may be registered for one name. They run in registration order, each receiving
// the value the one before it returned, after the single function from registerParameterWrite and
// before the write hook.
void SimNodes::registerNodeParameterWrite(const QString &name, NodeParameterWrite write)
{
    m_nodeParameterWrites[name].append(std::move(write));
}

void SimNodes::setWriteHook(WriteHook hook)
{
    m_writeHook = std::move(hook);
}

// Handlers are asked from the newest to the oldest, and the first that returns true ends the
// search. A handler added after construction can therefore take a command away from the defaults,
// or return false to let them have it.
void SimNodes::registerFrameHandler(FrameHandler handler)
{
    m_frameHandlers.prepend(std::move(handler));
}

// Cuts a frame by fixed digit positions: 4 header, 2 sequence, 4 length, 4 command, then the
// payload, then 16 for the MAC. That makes 30 digits the shortest frame, with an empty payload; a
// frame of 34 digits carries 4 payload digits, or two bytes. On failure *frame is left untouched.
bool SimNodes::parseFrame(const QString &hex, Frame *frame)
{
    // Header "080E", sequence, length, command, then the 16-digit MAC at the end.
    if (hex.size() < 30 || hex.size() % 2 != 0 || !hex.startsWith(QLatin1String("080E"), Qt::CaseInsensitive))
        return false;
    // Each character is checked before the fields are cut, so the conversions below see hex digits
    // and nothing else. A character outside Latin-1 becomes 0 here and is refused as well.
    for (const QChar c : hex) {
        const char ch = c.toLatin1();
        if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F')))
            return false;
    }
    bool ok = true;
    Frame out;
    out.sequence = hex.mid(4, 2).toInt(&ok, 16);
    out.length = hex.mid(6, 4).toInt(&ok, 16);
    out.command = hex.mid(10, 4).toInt(&ok, 16);
    out.payloadHex = hex.mid(14, hex.size() - 14 - 16).toUpper().toLatin1();
    out.mac = hex.right(16).toUpper();
    *frame = out;
    return true;
}

void SimNodes::registerDefaultFrameHandlers()
{
    // A reset node is silent for a moment, then announces itself.
    registerFrameHandler([this](SimState::Project &project, const Frame &frame) {
        if (frame.command != Reset)
            return false;
        // The uid and MAC are copied for the timer, since the project reference and the node
        // pointer may no longer be valid when the delay has passed.
        const QString projectUid = project.uid;
        const QJsonObject *node = findNodeByFrameMac(project, frame.mac);
        // A reset for an unknown MAC still counts as handled, so the frame does not travel on to
        // older handlers.
        if (!node)
            return true;
        const QString mac = node->value(QLatin1String("mac_address")).toString();
        QTimer::singleShot(m_restartDelayMs, this, [this, projectUid, mac]() { announce(projectUid, mac); });
        return true;
    });
    // A range-report request: the node measures its neighbours and reports on "notify".
    registerFrameHandler([this](SimState::Project &project, const Frame &frame) {
        if (frame.command != RangeReport)
            return false;
        const QJsonObject *node = findNodeByFrameMac(project, frame.mac);
        if (!node)
            return true;
        const QString projectUid = project.uid;
        const QString mac = node->value(QLatin1String("mac_address")).toString();
        // The node counts as heard even when it is set silent; silence holds back the report but
        // not this mark.
        markHeard(projectUid, mac);
        if (isNodeSilent(projectUid, mac))
            return true;
        // The ranges are worked out when the request arrives, not when the report leaves, so an
        // anchor moved during the delay does not change them.
        const QJsonArray ranges = rangeList(project, mac);
        QPointer<SimStream> stream(m_stream);
        // Passing this as context drops the pending call if the SimNodes is destroyed first; the
        // QPointer covers the stream being destroyed first. The timestamp is in whole seconds, cut
        // down from milliseconds.
        QTimer::singleShot(m_answerDelayMs, this, [this, stream, projectUid, mac, ranges]() {
            if (!stream)
                return;
            stream->notify(projectUid, QStringLiteral("notify"),
                           QJsonObject{{"action", "RNG_RPT"},
                                       {"mac", mac},
                                       {"rnglist", ranges},
                                       {"ts", double(m_state->nowMs() / 1000)}});
        });
        return true;
    });
}

void SimNodes::setNodeSilent(const QString &projectUid, const QString &mac, bool silent)
{
    if (silent)
        m_silent.insert(liveKey(projectUid, mac));
    else
        m_silent.remove(liveKey(projectUid, mac));
}

bool SimNodes::isNodeSilent(const QString &projectUid, const QString &mac) const
{
    return m_silent.contains(liveKey(projectUid, mac));
}

void SimNodes::registerTickHandler(TickHandler handler)
{
    m_tickHandlers.append(std::move(handler));
}

// The key shared by the silence, last-heard and announced tables. Upper-casing the MAC makes those
// lookups ignore case, and the project uid keeps equal MACs in two projects apart.
QString SimNodes::liveKey(const QString &projectUid, const QString &mac)
{
    return projectUid + QLatin1Char('/') + mac.toUpper();
}

// Formats with milliseconds and a trailing Z: 1500 gives "1970-01-01T00:00:01.500Z".
QString SimNodes::isoUtc(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// Returns a pointer into the project's own node list, so writing through it changes the stored
// node. It holds only until nodes are added or removed, as createNode does. An empty MAC finds
// nothing, which keeps nodes without an address from matching it.
QJsonObject *SimNodes::findNodeByMac(SimState::Project &project, const QString &mac)
{
    auto it = project.collections.find(QStringLiteral("nodes"));
    if (it == project.collections.end() || mac.isEmpty())
        return nullptr;
    for (QJsonObject &node : *it) {
        if (node.value(QLatin1String("mac_address")).toString().compare(mac, Qt::CaseInsensitive)
            == 0)
            return &node;
    }
    return nullptr;
}

// Prefers one above the highest id in use, so gaps are left alone at first: with 3 and 7 taken it
// gives 8, not 1. Once the highest id reaches 0xFFFE, the lowest free id from 1 upwards is taken
// instead. A result of 0 means that every address is in use.
int SimNodes::freeNodeId(const SimState::Project &project)
{
    constexpr int kLastAddress = 0xFFFE;   // 0xFFFF is the broadcast address
    QSet<int> taken;
    int highest = 0;
    for (const QJsonObject &node : project.collections.value(QStringLiteral("nodes"))) {
        const int id = node.value(QLatin1String("node_id")).toInt();
        taken.insert(id);
        highest = qMax(highest, id);
    }
    if (highest < kLastAddress)
        return highest + 1;
    for (int id = 1; id <= kLastAddress; ++id) {
        if (!taken.contains(id))
            return id;
    }
    return 0;
}

// Frames carry 16-digit addresses while a node may be stored under its 12-digit MAC. The full
// address is tried first; failing that, an FFFE in the middle is cut out, so 001122FFFE334455 is
// looked up as 001122334455.
QJsonObject *SimNodes::findNodeByFrameMac(SimState::Project &project, const QString &frameMac)
{
    if (QJsonObject *node = findNodeByMac(project, frameMac))
        return node;
    if (frameMac.size() == 16 && frameMac.midRef(6, 4).compare(QLatin1String("FFFE"), Qt::CaseInsensitive) == 0)
        return findNodeByMac(project, frameMac.left(6) + frameMac.right(6));
    return nullptr;
}

namespace {
// A neighbour record's short address: its node id as four upper-case hex digits.
QString shortAddress(const QJsonObject &neighbor)
{
    // The mask keeps the result at four digits: id 26 becomes "001A", and a record without an id
    // gives "0000".
    return QStringLiteral("%1")
        .arg(neighbor.value(QLatin1String("node_id")).toInt() & 0xffff, 4, 16, QLatin1Char('0'))
        .toUpper();
}

// The position of the anchor a node is associated with; false when there is none.
bool anchorPosition(const SimState::Project &project, const QString &mac, double *x, double *y, double *z)
{
    // A true position set for the MAC takes precedence over the drawn position of its anchor, so
    // measured ranges can differ from what the plan shows. The table is looked up by upper-case
    // MAC.
    const auto truth = project.rangeTruePositions.constFind(mac.toUpper());
    if (truth != project.rangeTruePositions.cend()) {
        *x = truth->x;
        *y = truth->y;
        *z = truth->z;
        return true;
    }
    const SimState::Association *association = SimState::openAssociationForMac(project, mac);
    if (!association)
        return false;
    for (const QJsonObject &anchor : project.collections.value(QStringLiteral("win_anchors"))) {
        if (anchor.value(QLatin1String("uid")).toString() != association->ownerUid)
            continue;
        // A missing position or coordinate reads as 0, and the anchor still counts as placed.
        const QJsonObject position = anchor.value(QLatin1String("position")).toObject();
        *x = position.value(QLatin1String("x")).toDouble();
        *y = position.value(QLatin1String("y")).toDouble();
        *z = position.value(QLatin1String("z")).toDouble();
        return true;
    }
    return false;
}
}

namespace {

// The error of the pair's measurement: the same for both directions and every report.
double measurementError(const SimState::Project &project, const QString &macA, const QString &macB)
{
    // With neither noise nor outliers configured the ranges are exact and no random numbers are
    // drawn.
    if (project.rangeSigmaMm <= 0 && (project.rangeOutlierShare <= 0 || project.rangeOutlierMm == 0))
        return 0;
    const QString a = macA.toUpper();
    const QString b = macB.toUpper();
    // The two MACs are put in a fixed order, so A to B and B to A give the same text and hence the
    // same error.
    const QString pair = a < b ? a + QLatin1Char('/') + b : b + QLatin1Char('/') + a;
    // Seeding a fresh generator from the pair and the project's seed makes the error repeatable
    // without storing it. The fixed hash seed keeps it independent of the per-process seed Qt uses
    // for its hashes. The order of the draws below matters too: changing it gives other errors for
    // the same seed.
    QRandomGenerator random(project.rangeSeed ^ qHash(pair, 0x5eed));
    // Box-Muller, the first uniform kept away from 0.
    const double u1 = (random.generate() + 1.0) / 4294967297.0;
    // Box-Muller turns two uniform numbers into one normally distributed one, scaled by sigma. The
    // logarithm is why the first must not be 0.
    const double u2 = random.generateDouble();
    double error = project.rangeSigmaMm * std::sqrt(-2 * std::log(u1)) * std::cos(2 * M_PI * u2);
    // A pair picked as an outlier gets the fixed offset on top of its noise, with either sign
    // equally likely. As the draw is seeded by the pair, the same pairs are outliers in every
    // report.
    if (random.generateDouble() < project.rangeOutlierShare)
        error += (random.generateDouble() < 0.5 ? -1 : 1) * project.rangeOutlierMm;
    return error;
}

} // namespace

// Builds one entry for each neighbour record of the anchor that holds the node; a node without an
// open association gives an empty list, even if it has a true position. A neighbour that cannot be
// placed is still listed, with range 0.
QJsonArray SimNodes::rangeList(const SimState::Project &project, const QString &mac)
{
    QJsonArray out;
    const SimState::Association *association = SimState::openAssociationForMac(project, mac);
    if (!association)
        return out;
    double x = 0, y = 0, z = 0;
    const bool placed = anchorPosition(project, mac, &x, &y, &z);
    for (const QJsonValue &value : project.neighbors.value(association->ownerUid)) {
        const QJsonObject neighbor = value.toObject();
        double nx = 0, ny = 0, nz = 0;
        int range = 0;
        const QString other = neighbor.value(QLatin1String("mac")).toString();
        if (placed && anchorPosition(project, other, &nx, &ny, &nz)) {
            const double real = std::sqrt((nx - x) * (nx - x) + (ny - y) * (ny - y) + (nz - z) * (nz - z));
            // An error larger than the distance would make the range negative, so it is held at 0.
            // Anchors at (0, 0, 0) and (3000, 4000, 0) are 5000 apart; an error of 12.4 gives
            // 5012, and the delta below becomes 5 + 5012 % 16 = 9.
            range = qRound(std::max(0.0, real + measurementError(project, mac, other)));
        }
        // A deviation of a few centimetres that stays the same from one report to the next.
        out.append(QJsonObject{{"dst", shortAddress(neighbor)}, {"range", range}, {"delta", 5 + range % 16}});
    }
    return out;
}

void SimNodes::registerDefaultParameters()
{
    // Every parameter of the schema first; the ones with behaviour of their own replace theirs.
    SimSchemaParameters::registerWith(*this);
    // SimDemo::FirmwareFrom names this same version as the one the demo's anchors run, so the two
    // have to be changed together. A value stored in the node's parameters takes precedence over
    // this default.
    registerParameter(QStringLiteral("fw_str"),
                      [](const SimState::Project &, const QJsonObject &) {
                          return QJsonValue(QStringLiteral("5.7.2"));
                      });
    // Anchor radios are boards of hardware 3.1, tags of 4.2; a node of another kind (a gateway
    // PC) has no radio board to report.
    registerParameter(QStringLiteral("hw_info"),
                      [](const SimState::Project &, const QJsonObject &node) {
                          const QString type = node.value(QLatin1String("node_type")).toString();
                          if (type == QLatin1String("TO"))
                              return QJsonValue(QJsonObject{{"ver", 4}, {"rev", 2}});
                          if (type == QLatin1String("WIN"))
                              return QJsonValue(QJsonObject{{"ver", 3}, {"rev", 1}});
                          // Undefined leaves the parameter out of the answer altogether, unlike a
                          // null or an empty object.
                          return QJsonValue(QJsonValue::Undefined);
                      });
    registerParameter(QStringLiteral("sf"), [](const SimState::Project &, const QJsonObject &node) {
        const int nodeId = node.value(QLatin1String("node_id")).toInt();
        return QJsonValue(QJsonObject{
            {"sfd", 500},
            {"addr", QStringLiteral("%1").arg(nodeId & 0xffff, 4, 16, QLatin1Char('0')).toUpper()}});
    });
    registerParameter(QStringLiteral("nwk_cfg"),
                      [](const SimState::Project &, const QJsonObject &node) {
                          const bool router =
                              node.value(QLatin1String("node_type")).toString() != QLatin1String("TO");
                          return QJsonValue(QJsonObject{{"router", router}});
                      });
    registerParameter(QStringLiteral("sync_slot"),
                      [](const SimState::Project &, const QJsonObject &) { return QJsonValue(0); });
    // An anchor that was never sent a TDOA schedule runs no connectors.
    for (const QString &name : {QStringLiteral("tdoa_schd"), QStringLiteral("tdoa_schedule")}) {
        registerParameter(name, [](const SimState::Project &, const QJsonObject &) {
            return QJsonValue(QJsonArray());
        });
    }
    registerParameter(QStringLiteral("range_report"),
                      [](const SimState::Project &, const QJsonObject &) { return QJsonValue(0); });
    // Follows the node's charging flag, the same field that heartbeat reports, so the two agree
    // unless a "usb" value has been written to the node.
    registerParameter(QStringLiteral("usb"), [](const SimState::Project &, const QJsonObject &node) {
        const bool charging = node.value(QLatin1String("charging")).toBool();
        return QJsonValue(QJsonObject{{"pwr", charging ? "ON" : "OFF"}});
    });
    registerParameter(QStringLiteral("bat"), [](const SimState::Project &, const QJsonObject &) {
        return QJsonValue(QJsonObject{{"pr", 87}});
    });
    // The neighbour list the node hears: the neighbour records of the anchor that
    // holds the node, as short addresses with their link quality.
    registerParameter(QStringLiteral("nbrs"), [](const SimState::Project &project,
                                                 const QJsonObject &node) {
        const QString mac = node.value(QLatin1String("mac_address")).toString();
        const SimState::Association *association =
            SimState::openAssociationForMac(project, mac);
        QJsonArray out;
        if (!association)
            return QJsonValue(out);
        const QJsonArray neighbors = project.neighbors.value(association->ownerUid);
        for (const QJsonValue &v : neighbors) {
            const QJsonObject n = v.toObject();
            QJsonValue lqi = n.value(QLatin1String("lqi"));
            // A link quality may be stored as a series of samples, of which the last is reported;
            // an empty series gives 0, and a value that is not a list is passed on as it is.
            if (lqi.isArray()) {
                const QJsonArray samples = lqi.toArray();
                lqi = samples.isEmpty() ? QJsonValue(0)
                                        : samples.last().toObject().value(QLatin1String("lqi"));
            }
            out.append(QJsonObject{{"addr", shortAddress(n)}, {"lqi", lqi}});
        }
        return QJsonValue(out);
    });
}

void SimNodes::registerDefaultParameterWrites()
{
    // An anchor's part of the TDOA schedule is a list of connectors; anything else written
    // there (the clearing value, an object) leaves the anchor without connectors.
    for (const QString &name : {QStringLiteral("tdoa_schd"), QStringLiteral("tdoa_schedule")}) {
        // The returned list is what gets stored and echoed, so a schedule cleared with an object
        // or a number reads back as an empty list.
        registerParameterWrite(name, [](const QJsonValue &written) {
            return written.isArray() ? written : QJsonValue(QJsonArray());
        });
    }
}

// A value written to the node hides the registered source from then on; sources serve parameters
// that have not been written. Undefined means that nobody knows the name, and callers then leave
// it out of their answer.
QJsonValue SimNodes::parameterValue(const SimState::Project &project, const QJsonObject &node,
                                    const QString &name) const
{
    const QJsonObject stored = node.value(QLatin1String("parameters")).toObject();
    if (stored.contains(name))
        return stored.value(name);
    const auto source = m_parameters.constFind(name);
    if (source != m_parameters.constEnd())
        return (*source)(project, node);
    return QJsonValue(QJsonValue::Undefined);
}

// A string message is a raw frame for the frame handlers; anything else is read as an object whose
// "plist" mixes reads (null) and writes (any other value). With {"sync_slot": 3, "bat": null}, no
// write function changing the 3 and no stored "bat", the node stores 3 and answers {"sync_slot":
// 3, "bat": {"pr": 87}}. An unparsable frame or an unknown MAC is dropped without an answer.
void SimNodes::handleQueueMessage(SimState::Project &project, const QJsonValue &message)
{
    if (message.isString()) {
        Frame frame;
        if (!parseFrame(message.toString(), &frame))
            return;
        for (const FrameHandler &handler : qAsConst(m_frameHandlers)) {
            if (handler(project, frame))
                break;
        }
        return;
    }
    const QJsonObject request = message.toObject();
    const QString mac = request.value(QLatin1String("mac")).toString();
    QJsonObject *node = findNodeByMac(project, mac);
    if (!node)
        return;  // nobody on the air answers to that MAC

    const QString nodeMac = node->value(QLatin1String("mac_address")).toString();
    const QJsonObject plist = request.value(QLatin1String("plist")).toObject();
    QJsonObject answers;
    // A working copy that collects all writes of the message and is put back once, after the loop.
    // The node pointer is used again at that point, so functions registered for node writes must
    // not add or remove nodes of this project.
    QJsonObject stored = node->value(QLatin1String("parameters")).toObject();
    bool wrote = false;
    // A node takes every write of a message before it answers the message's requests, so a
    // value asked next to a write is the one the write left behind.
    for (auto it = plist.constBegin(); it != plist.constEnd(); ++it) {
        if (it.value().isNull() || it.value().isUndefined())
            continue;
        const auto write = m_parameterWrites.constFind(it.key());
        // The value passes through up to three stages: the function for the name, the node write
        // functions in turn, then the hook, which has the last word. Each may replace it, and what
        // comes out is both stored and answered.
        QJsonValue kept = write != m_parameterWrites.constEnd() ? (*write)(it.value()) : it.value();
        for (const NodeParameterWrite &nodeWrite : m_nodeParameterWrites.value(it.key()))
            kept = nodeWrite(project, nodeMac, kept, stored);
        if (m_writeHook)
            kept = m_writeHook(nodeMac, it.key(), kept);
        // An undefined result refuses the write: the old value stays and the answer does not
        // mention the parameter.
        if (kept.isUndefined())
            continue;
        stored.insert(it.key(), kept);
        answers.insert(it.key(), kept);
        wrote = true;
    }
    if (wrote) {
        node->insert(QStringLiteral("parameters"), stored);
        emit stateChanged();
    }
    for (auto it = plist.constBegin(); it != plist.constEnd(); ++it) {
        if (!it.value().isNull() && !it.value().isUndefined())
            continue;
        const QJsonValue value = parameterValue(project, *node, it.key());
        if (!value.isUndefined())
            answers.insert(it.key(), value);
    }
    markHeard(project.uid, mac);
    sendAnswers(project.uid, nodeMac, answers);
}

// Sends the current values of the named parameters without a request from the queue, along the
// same delayed path. Unknown names are left out, and the node is not marked as heard.
void SimNodes::reportParameters(SimState::Project &project, const QString &mac, const QStringList &names)
{
    const QJsonObject *node = findNodeByMac(project, mac);
    if (!node)
        return;
    QJsonObject answers;
    for (const QString &name : names) {
        const QJsonValue value = parameterValue(project, *node, name);
        if (!value.isUndefined())
            answers.insert(name, value);
    }
    sendAnswers(project.uid, node->value(QLatin1String("mac_address")).toString(), answers);
}

// Sends nothing for an empty answer or a silent node. Silence is checked now and not when the
// delay ends, so a node silenced in between still answers. Writes made before this call remain
// stored either way.
void SimNodes::sendAnswers(const QString &projectUid, const QString &mac, const QJsonObject &answers)
{
    if (answers.isEmpty() || isNodeSilent(projectUid, mac))
        return;
    const QJsonObject data{{"mac", mac}, {"plist", answers}};
    QPointer<SimStream> stream(m_stream);
    QTimer::singleShot(m_answerDelayMs, this, [stream, projectUid, data]() {
        if (stream)
            stream->notify(projectUid, QStringLiteral("param_p"), data);
    });
}

void SimNodes::markHeard(const QString &projectUid, const QString &mac)
{
    m_lastHeardMs.insert(liveKey(projectUid, mac), m_state->nowMs());
}

qint64 SimNodes::lastHeardMs(const QString &projectUid, const QString &mac) const
{
    return m_lastHeardMs.value(liveKey(projectUid, mac), 0);
}

// A node may miss some heartbeats before it counts as gone: the window is three intervals, but at
// least a minute. An interval of 30 s gives 90 s, one of 5 s gives 60 s. A node not yet heard has
// time 0 and is not responsive.
bool SimNodes::isResponsive(const QString &projectUid, const QString &mac) const
{
    const qint64 heard = m_lastHeardMs.value(liveKey(projectUid, mac), 0);
    const qint64 window = qMax<qint64>(60000, 3 * qint64(m_heartbeatIntervalMs));
    return heard > 0 && m_state->nowMs() - heard <= window;
}

// Adds the live fields to a node about to be sent out. They come from the tables here, so callers
// pass a copy if the stored node should stay without them. A node not yet heard or announced gets
// no such field, rather than a date in 1970.
void SimNodes::decorateNode(const SimState::Project &project, QJsonObject &node) const
{
    const QString key = liveKey(project.uid, node.value(QLatin1String("mac_address")).toString());
    const qint64 now = m_state->nowMs();
    node.insert(QStringLiteral("current_system_timestamp"), isoUtc(now));
    const qint64 heard = m_lastHeardMs.value(key, 0);
    if (heard > 0)
        node.insert(QStringLiteral("last_heard"), isoUtc(heard));
    const qint64 announced = m_announcedMs.value(key, 0);
    // This timestamp is in milliseconds, whereas the "NA" message from announce gives seconds.
    if (announced > 0)
        node.insert(QStringLiteral("announce"), QJsonObject{{"last_ts", double(announced)}});
}

void SimNodes::heartbeat(const QString &projectUid, const QString &mac)
{
    SimState::Project *project = m_state->project(projectUid);
    if (!project)
        return;
    const QJsonObject *node = findNodeByMac(*project, mac);
    if (!node)
        return;
    markHeard(projectUid, mac);
    const QJsonObject plist{
        {"parent", node->value(QLatin1String("parent_mac_address")).toString()},
        {"charging", node->value(QLatin1String("charging")).toBool()}};
    m_stream->notify(projectUid, QStringLiteral("notify"),
                     QJsonObject{{"action", "HB"},
                                 {"mac", node->value(QLatin1String("mac_address")).toString()},
                                 {"plist", plist}});
}

// Records the announcement under the MAC as given and does not look the node up, so the caller
// must pass the address the node is stored under, as the reset handler does.
void SimNodes::announce(const QString &projectUid, const QString &mac)
{
    const qint64 now = m_state->nowMs();
    m_announcedMs.insert(liveKey(projectUid, mac), now);
    markHeard(projectUid, mac);
    m_stream->notify(projectUid, QStringLiteral("notify"),
                     QJsonObject{{"action", "NA"}, {"mac", mac}, {"ts", double(now / 1000)}});
}

// Stores the node under a new uid, replacing any the caller put in, and returns it as stored; an
// unknown project gives an empty object. Appending may move the list, so pointers from
// findNodeByMac must not be kept across this call.
QJsonObject SimNodes::createNode(const QString &projectUid, QJsonObject node)
{
    SimState::Project *project = m_state->project(projectUid);
    if (!project)
        return {};
    node.insert(QStringLiteral("uid"), SimState::createUid());
    project->collections[QStringLiteral("nodes")].append(node);
    // Has to come before decorateNode, or the "created" message would lack last_heard.
    markHeard(projectUid, node.value(QLatin1String("mac_address")).toString());
    emit stateChanged();
    // The live fields go into a copy, so they are neither stored with the project nor returned.
    QJsonObject announced = node;
    decorateNode(*project, announced);
    m_stream->notify(projectUid, QStringLiteral("notify"),
                     QJsonObject{{"action", "created"}, {"object", "NODE"}, {"plist", announced}});
    return node;
}

// A tag is known by its project and MAC, so adding it again replaces its walk instead of having it
// report from two places. An empty path is ignored and leaves an earlier walk running.
void SimNodes::addMovingTag(const QString &projectUid, const QString &mac, const QString &areaUid,
                            const QVector<QPointF> &pathMm, double speedMmPerS, int zMm)
{
    if (pathMm.isEmpty())
        return;
    for (int i = 0; i < m_tags.size(); ++i) {
        if (m_tags.at(i).projectUid == projectUid
            && m_tags.at(i).mac.compare(mac, Qt::CaseInsensitive) == 0)
            m_tags.remove(i--);
    }
    MovingTag tag;
    tag.projectUid = projectUid;
    tag.mac = mac;
    tag.areaUid = areaUid;
    tag.pathMm = pathMm;
    tag.speedMmPerS = speedMmPerS;
    tag.zMm = zMm;
    m_tags.append(tag);
}

void SimNodes::clearMovingTags()
{
    m_tags.clear();
}

// Empty for an unknown tag, and also for a known one until the first position tick after it was
// added.
QJsonObject SimNodes::lastPosition(const QString &projectUid, const QString &mac) const
{
    for (const MovingTag &tag : m_tags) {
        if (tag.projectUid == projectUid && tag.mac.compare(mac, Qt::CaseInsensitive) == 0)
            return tag.lastPosition;
    }
    return {};
}

// Where a walker is after `distance` along the closed polygon `path`.
static QPointF pointAlong(const QVector<QPointF> &path, double distance)
{
    if (path.size() == 1)
        return path.first();
    double perimeter = 0;
    for (int i = 0; i < path.size(); ++i)
        perimeter += QLineF(path.at(i), path.at((i + 1) % path.size())).length();
    // All points coincide, and a division by the perimeter in fmod would give no number.
    if (perimeter <= 0)
        return path.first();
    double rest = std::fmod(distance, perimeter);
    for (int i = 0; i < path.size(); ++i) {
        const QLineF leg(path.at(i), path.at((i + 1) % path.size()));
        // A leg of no length, from a point given twice in a row, returns its start instead of
        // dividing by zero.
        if (rest <= leg.length())
            return leg.length() > 0 ? leg.pointAt(rest / leg.length()) : leg.p1();
        rest -= leg.length();
    }
    // Reached when rounding leaves a tiny rest after the last leg; the walk has then come back to
    // its start.
    return path.first();
}

void SimNodes::onPositionTick()
{
    const qint64 now = m_state->nowMs();
    // Distance follows the clock and not the timer's interval, so late ticks do not slow the tags:
    // 250 ms at 1000 mm/s is 250 mm. A clock set back counts as no time passed, so tags do not
    // walk backwards.
    const double elapsedS = qMax<qint64>(0, now - m_lastTickMs) / 1000.0;
    m_lastTickMs = now;
    for (MovingTag &tag : m_tags) {
        tag.travelledMm += tag.speedMmPerS * elapsedS;
        const QPointF at = pointAlong(tag.pathMm, tag.travelledMm);
        tag.lastPosition = QJsonObject{{"mac", tag.mac},
                                       {"x", qRound(at.x())},
                                       {"y", qRound(at.y())},
                                       {"z", tag.zMm},
                                       {"sl_id", tag.areaUid},
                                       {"ts", isoUtc(now)}};
        markHeard(tag.projectUid, tag.mac);
        m_stream->notify(tag.projectUid, QStringLiteral("pos"), tag.lastPosition);
    }
    // Handlers run after all tags have moved, so lastPosition already gives them the positions of
    // this tick.
    for (const TickHandler &handler : qAsConst(m_tickHandlers))
        handler(now);
}

void SimNodes::onHeartbeatTick()
{
    for (const SimState::Project &project : qAsConst(m_state->projects)) {
        // The loop runs over its own copy of the list, while heartbeat looks the project and node
        // up again by uid and MAC.
        const QVector<QJsonObject> nodes = project.collections.value(QStringLiteral("nodes"));
        for (const QJsonObject &node : nodes) {
            const QString mac = node.value(QLatin1String("mac_address")).toString();
            if (!mac.isEmpty())
                heartbeat(project.uid, mac);
        }
    }
}
