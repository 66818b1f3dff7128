// Cost of giving node ids to the radio nodes this program adds, as an import of 60,000 new
// anchors or nodes does, one NodesModel::insertNode after another.
//
// Two projects: "from below", where nodes already hold the highest id (0xFFFE) and a few
// thousand others, so that every new node takes the lowest free id; and "across the top",
// where the highest id held is 8,000, so that new nodes take the ids above it up to 0xFFFE
// and then the free ones below it, as an import does that passes the top.
//
// Timed, for each thousand nodes in turn: the look-up of the free id each node gets
// (NodesModel::freeNodeId, as insertNode asks it), and the whole insertNode, which also files
// the node in the registry's hashes (their growth shows as a slower thousand now and then).
// Floor, in the same run: reading the node id of a thousand nodes, the least a look at ids
// costs. The first look-up, which reads the ids the project holds, is timed apart. Goal: the look-up of every thousand within 2x the first thousand's (the cost of an
// id does not grow with the ids given). Printed: the first thousand's look-up per node and its
// ratio to the floor, the slowest thousand's look-up and its ratio to the first, and the whole
// insert per node of the first and the slowest thousand.

#include "document/datanode.h"
#include "document/nodesmodel.h"
#include "support/testenvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>

namespace {

constexpr int kNodes = 60000;
constexpr int kStep = 1000;
constexpr int kRounds = 3;
constexpr double kGoalGrowth = 2.0;

DataNode *makeNode(int serial, int nodeId)
{
    auto *node = new DataNode();
    const QString mac = QStringLiteral("AB%1").arg(serial, 10, 16, QLatin1Char('0')).toUpper();
    node->insert(QStringLiteral("uid"), QStringLiteral("node-%1").arg(serial));
    node->insert(QStringLiteral("mac_address"), mac);
    node->insert(QStringLiteral("name"), mac);
    node->insert(QStringLiteral("node_type"), QStringLiteral("WIN"));
    if (nodeId > 0)
        node->insert(QStringLiteral("node_id"), nodeId);
    return node;
}

// A project whose nodes hold the ids held() says, and as many more without id.
std::unique_ptr<NodesModel> project(const std::function<bool(int id)> &held, int &serial)
{
    auto model = std::make_unique<NodesModel>();
    QList<DataNode *> nodes;
    for (int id = 1; id <= 0xFFFE; ++id) {
        if (held(id))
            nodes.append(makeNode(serial++, id));
    }
    model->setNodes(nodes);
    return model;
}

// Nanoseconds each thousand's id look-ups and whole inserts took; false when a node went
// without an id.
bool insertThousands(NodesModel &model, int &serial, QVector<qint64> &lookUpsNs, QVector<qint64> &insertsNs)
{
    lookUpsNs.clear();
    insertsNs.clear();
    bool allGiven = true;
    QElapsedTimer timer;
    for (int done = 0; done < kNodes; done += kStep) {
        QList<DataNode *> batch;
        for (int at = 0; at < kStep; ++at)
            batch.append(makeNode(serial++, 0));
        qint64 lookUpNs = 0;
        qint64 insertNs = 0;
        for (DataNode *node : qAsConst(batch)) {
            timer.start();
            const int id = model.freeNodeId();
            lookUpNs += timer.nsecsElapsed();
            timer.start();
            model.insertNode(node, true);
            insertNs += timer.nsecsElapsed();
            allGiven = allGiven && id > 0 && node->getNodeID() == id;
        }
        lookUpsNs.append(lookUpNs);
        insertsNs.append(lookUpNs + insertNs);
    }
    return allGiven;
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    struct Case
    {
        const char *label;
        std::function<bool(int)> held;
    };
    const QList<Case> cases{
            {"from below", [](int id) { return id <= 2000 || id >= 63000; }},
            {"across the top", [](int id) { return id <= 500 || (id >= 3000 && id <= 8000); }},
    };
    bool met = true;
    for (const Case &shape : cases) {
        QVector<qint64> lookUpsNs(kNodes / kStep, std::numeric_limits<qint64>::max());
        int projectNodes = 0;
        QVector<qint64> insertsNs = lookUpsNs;
        qint64 floorNs = std::numeric_limits<qint64>::max();
        qint64 firstLookUpNs = std::numeric_limits<qint64>::max();
        for (int round = 0; round < kRounds; ++round) {
            int serial = 0;
            std::unique_ptr<NodesModel> model = project(shape.held, serial);
            projectNodes = serial;
            // The ids the project holds are looked up once, at the first question: timed
            // apart, as a project's loading would cost it.
            QElapsedTimer firstLookUp;
            firstLookUp.start();
            model->freeNodeId();
            firstLookUpNs = std::min(firstLookUpNs, firstLookUp.nsecsElapsed());
            QVector<qint64> roundLookUpsNs;
            QVector<qint64> roundInsertsNs;
            if (!insertThousands(*model, serial, roundLookUpsNs, roundInsertsNs)) {
                out << shape.label << ": a node went without the id it was to get\n";
                return 1;
            }
            for (int at = 0; at < roundLookUpsNs.size(); ++at) {
                lookUpsNs[at] = std::min(lookUpsNs.at(at), roundLookUpsNs.at(at));
                insertsNs[at] = std::min(insertsNs.at(at), roundInsertsNs.at(at));
            }
            // The floor: each node's id read once, a thousand at a time, timed as the look-ups.
            const QList<DataNode *> nodes = model->getAllNodes();
            QElapsedTimer timer;
            qint64 readNs = 0;
            qint64 sum = 0;
            for (int at = 0; at < kStep; ++at) {
                timer.start();
                sum += nodes.at(at)->getNodeID();
                readNs += timer.nsecsElapsed();
            }
            floorNs = std::min(floorNs, readNs + (sum < 0 ? 1 : 0));
        }
        const qint64 firstNs = std::max<qint64>(lookUpsNs.first(), 1);
        const auto slowest = std::max_element(lookUpsNs.cbegin(), lookUpsNs.cend());
        const auto slowestInsert = std::max_element(insertsNs.cbegin(), insertsNs.cend());
        const double growth = double(*slowest) / double(firstNs);
        met = met && growth <= kGoalGrowth;
        const auto perNodeUs = [](qint64 ns) { return QString::number(double(ns) / kStep / 1000.0, 'f', 3); };
        out << shape.label << ": " << kNodes << " nodes given ids; the id look-up of the first thousand "
            << perNodeUs(lookUpsNs.first()) << " us per node (floor " << perNodeUs(floorNs) << " us, ratio "
            << QString::number(double(lookUpsNs.first()) / double(std::max<qint64>(floorNs, 1)), 'f', 2)
            << "), of the slowest, thousand " << (slowest - lookUpsNs.cbegin()) + 1 << ", "
            << perNodeUs(*slowest) << " us, " << QString::number(growth, 'f', 2) << "x the first (goal "
            << kGoalGrowth << "); the whole insert " << perNodeUs(insertsNs.first()) << " us per node in the first "
            << "thousand, " << perNodeUs(*slowestInsert) << " us in the slowest (thousand "
            << (slowestInsert - insertsNs.cbegin()) + 1 << "); the first look-up, over the project's "
            << projectNodes << " nodes, " << QString::number(double(firstLookUpNs) / 1000.0, 'f', 0) << " us\n";
        out.flush();
    }
    out << (met ? "goals met\n" : "goals missed\n");
    return 0;
}
