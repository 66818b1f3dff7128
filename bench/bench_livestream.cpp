// Messages per second of the live stream path: text frames through the stream client's
// handler into the nodes model of an open project.
//
// The project has 500 anchors, 2,000 radio nodes and 1,000 trackables. The run feeds 100,000
// "pos" reports (tags of trackables), 10,000 "param_p" reports and 10,000 heartbeats, mixed, to
// a client connected to the simulated server, and prints its rate beside the rate at which
// QJsonDocument alone parses the same frames, measured in the same run: handler and parse rounds
// alternate, so that a busy spell of the machine falls on both, and their medians are compared.
// The goal is a ratio of at least 0.5.

#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"
#include "network/websocket.h"
#include "simserver/simserver.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace {

// Node indices carry the roles: 0 to 499 are the anchors' nodes, 500 to 1499 the trackables' tags,
// and 1500 to 1999 stay without an association. kAnchors + kTrackables must therefore not exceed
// kNodes, or some position reports would name a MAC that fillProject never inserts.
constexpr int kAnchors = 500;
constexpr int kNodes = 2000;
constexpr int kTrackables = 1000;
constexpr int kPositions = 100000;
constexpr int kParameters = 10000;
constexpr int kHeartbeats = 10000;
// Odd, so that the median is a real middle sample: with 7 rounds, the fourth fastest.
constexpr int kRounds = 7;

// The project and the frames both take their MACs from here, which is what makes a report find its
// node. The index becomes six upper-case hex digits after a fixed prefix: 500 is 1F4 and gives
// 0011220001F4.
QString macFor(int index)
{
    return QStringLiteral("001122%1").arg(index, 6, 16, QLatin1Char('0')).toUpper();
}

QString frame(const QString &channel, const QJsonObject &data)
{
    const QJsonObject message{{"jsonrpc", "2.0"},
                              {"method", "notify"},
                              {"params", QJsonObject{{"subscription", channel}, {"data", data}}}};
    // Compact output matters beyond size: main sorts the frames by kind with a plain text search
    // that allows for no blanks.
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

QStringList makeFrames()
{
    // A fixed seed, like the one of the shuffle below, gives repeated runs of the same build the
    // same frames in the same order, so their figures can be compared.
    QRandomGenerator random(2026);
    QStringList frames;
    frames.reserve(kPositions + kParameters + kHeartbeats);
    for (int i = 0; i < kPositions; ++i) {
        // Shifted past the anchors: the draw of 0 to 999 becomes 500 to 1499, the indices
        // fillProject ties to trackables.
        const int tag = kAnchors + int(random.bounded(kTrackables));
        frames << frame("pos", QJsonObject{{"mac", macFor(tag)},
                                           {"x", int(random.bounded(100000))},
                                           {"y", int(random.bounded(100000))},
                                           {"z", 1200},
                                           {"sl_id", "area-1"},
                                           {"quality", 0.93}});
    }
    for (int i = 0; i < kParameters; ++i) {
        // Drawn from all the nodes, so these reports also reach anchors' nodes and nodes without
        // an association.
        const int node = int(random.bounded(kNodes));
        frames << frame("param_p",
                        QJsonObject{{"mac", macFor(node)},
                                    {"plist", QJsonObject{{"sync_slot", int(random.bounded(40))},
                                                          {"bat", QJsonObject{{"pr", int(random.bounded(100))}}},
                                                          {"fw_str", "5.7.2"}}}});
    }
    for (int i = 0; i < kHeartbeats; ++i) {
        const int node = int(random.bounded(kNodes));
        frames << frame("notify", QJsonObject{{"action", "HB"},
                                              {"mac", macFor(node)},
                                              {"plist", QJsonObject{{"parent", macFor(0)}, {"charging", false}}}});
    }
    // Without the shuffle the handler would get all the positions in one run, then the parameters,
    // then the heartbeats, instead of a mixed stream.
    std::shuffle(frames.begin(), frames.end(), std::mt19937(7));
    return frames;
}

// Inserts the nodes before the anchors and trackables, because the associations name a node only
// by its MAC and that node should already be in the model.
void fillProject(NodesModel *model)
{
    for (int i = 0; i < kNodes; ++i) {
        auto *node = new DataNode();
        node->insert(QStringLiteral("uid"), QStringLiteral("node-%1").arg(i));
        node->insert(QStringLiteral("mac_address"), macFor(i));
        node->insert(QStringLiteral("node_type"), i < kAnchors ? QStringLiteral("WIN") : QStringLiteral("TO"));
        model->insertNode(node, false);
    }
    for (int i = 0; i < kAnchors; ++i) {
        auto *anchor = new Anchor();
        anchor->insert(QStringLiteral("uid"), QStringLiteral("anchor-%1").arg(i));
        anchor->insert(QStringLiteral("name"), QStringLiteral("A%1").arg(i));
        model->insertAnchor(anchor, false);
        model->createAssociation(anchor, macFor(i));
    }
    for (int i = 0; i < kTrackables; ++i) {
        auto *trackable = new TrackableObject();
        trackable->insert(QStringLiteral("uid"), QStringLiteral("track-%1").arg(i));
        trackable->insert(QStringLiteral("name"), QStringLiteral("T%1").arg(i));
        model->insertTrack(trackable, false);
        // The same offset as for the tags in makeFrames; the two must change together.
        model->createAssociation(trackable, macFor(kAnchors + i));
    }
}

template <typename Work>
qint64 timeNs(Work work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed();
}

// Takes a copy, so sorting leaves the caller's samples in order. An even count yields the upper of
// the two middle values; an empty vector makes at() throw.
qint64 medianNs(std::vector<qint64> times)
{
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

// Medians of kRounds rounds of each piece of work, the rounds alternating between the two.
template <typename Work, typename Floor>
std::pair<qint64, qint64> alternatingMediansNs(Work work, Floor floor)
{
    std::vector<qint64> workNs;
    std::vector<qint64> floorNs;
    for (int round = 0; round < kRounds; ++round) {
        // The callable is copied for each round, so a counter must be captured by reference to add
        // up across the rounds.
        workNs.push_back(timeNs(work));
        floorNs.push_back(timeNs(floor));
    }
    return {medianNs(workNs), medianNs(floorNs)};
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestEnvironment::setApplicationIdentity();
    QTextStream out(stdout);

    // Declared before the document, so it is destroyed after it and outlasts the document's
    // connection.
    SimServer server;
    if (!server.listen()) {
        out << "cannot start the simulated server: " << server.errorString() << "\n";
        return 1;
    }
    const SimAccount account = server.seedTestAccount();
    Document document;
    // Set before openWebSocket, which takes no arguments and so gets the address and the account
    // from nowhere in this call.
    document.setProjectProperty(QStringLiteral("url"), server.baseUrl());
    document.setProjectProperty(QStringLiteral("project_token"), account.projectUid);
    document.setProjectProperty(QStringLiteral("access_login"), account.email);
    document.setProjectProperty(QStringLiteral("access_token"), account.token);
    fillProject(document.getNodesModel());
    WebSocket *socket = document.openWebSocket();
    // qWaitFor keeps the event loop running while it polls, which the connection needs to make
    // progress; after 10 seconds without status 2 the run ends with exit code 1.
    if (!socket || !QTest::qWaitFor([socket]() { return socket->getStatus() == 2; }, 10000)) {
        out << "the stream did not connect\n";
        return 1;
    }

    // Built ahead of the rounds, so that making the frames is not part of any timing.
    const QStringList frames = makeFrames();
    int positions = 0;
    QObject::connect(document.getNodesModel(), &NodesModel::PositionChanged, [&positions]() { ++positions; });

    int objects = 0;
    const auto [handlerNs, parseNs] = alternatingMediansNs(
        [&] {
            // Calls the handler directly, so the time holds no network transfer.
            for (const QString &text : frames)
                socket->onTextMessageReceived(text);
        },
        [&] {
            // The conversion to UTF-8 counts towards the floor too.
            for (const QString &text : frames)
                objects += QJsonDocument::fromJson(text.toUtf8()).isObject() ? 1 : 0;
        });
    // Has to be worked out before the loop over the kinds below, whose handler rounds go on
    // raising the same counter.
    const int positionsPerRound = positions / kRounds;
    const int objectsPerRound = objects / kRounds;

    // Per kind, to see where the time goes. Every frame names the method "notify", so a
    // kind is told by its channel (compact JSON: no blanks around the colon).
    for (const char *kind : {"pos", "param_p", "notify"}) {
        const QString channel = QStringLiteral("\"subscription\":\"%1\"").arg(QLatin1String(kind));
        QStringList subset;
        for (const QString &text : frames) {
            if (text.contains(channel))
                subset << text;
        }
        int parsed = 0;
        const auto [ns, floor] = alternatingMediansNs(
            [&] {
                for (const QString &text : subset)
                    socket->onTextMessageReceived(text);
            },
            [&] {
                for (const QString &text : subset)
                    parsed += QJsonDocument::fromJson(text.toUtf8()).isObject() ? 1 : 0;
            });
        // A round's nanoseconds are spread over its frames, then turned into microseconds:
        // 250,000,000 ns for 100,000 frames print as 2.50.
        out << "  \"" << kind << "\" (" << parsed / kRounds << " frames): "
            << QString::number(double(ns) / subset.size() / 1000, 'f', 2) << " us/message, parse "
            << QString::number(double(floor) / subset.size() / 1000, 'f', 2) << " us\n";
    }

    const double count = frames.size();
    // Frames per second from one median round: 120,000 frames in 0.6 s are 200,000 messages/s. As
    // both rates share the count, their ratio equals parse time over handler time, so 0.50 means
    // the handler takes twice as long as parsing alone.
    const double handlerRate = count / (handlerNs / 1e9);
    const double parseRate = count / (parseNs / 1e9);
    out << "stream handler into nodes model: " << qRound64(handlerRate) << " messages/s\n";
    out << "QJsonDocument parse alone (floor): " << qRound64(parseRate) << " messages/s\n";
    out << "ratio: " << QString::number(handlerRate / parseRate, 'f', 2) << " (goal >= 0.50)\n";
    out << "(" << positionsPerRound << " positions applied per round, " << objectsPerRound
        << " frames parsed per round)\n";
    document.closeWebSocket();
    return 0;
}
