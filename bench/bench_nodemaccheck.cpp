// Time per node of the MAC address check of a project's radio nodes.
//
// Runs NodesModel::checkNodeMacAddresses over 10,000 registered nodes (valid addresses, a
// share of faulty ones and of duplicates) and prints the best time per node beside a floor
// measured in the same run: reading every node's MAC once and filing it in a hash, the least
// any duplicate check has to do. The ratio is the figure to watch.

#include "document/datanode.h"
#include "document/nodesmodel.h"
#include "support/benchtiming.h"
#include "support/testenvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <limits>

namespace {

constexpr int kNodeCount = 10000;
constexpr int kRounds = 20;

QString macFor(int index)
{
    const QString tail = QStringLiteral("%1").arg(index, 6, 16, QLatin1Char('0')).toUpper();
    if (index % 97 == 0)
        return QStringLiteral("00112233FFFF"); // excluded ending, and a duplicate
    if (index % 89 == 0)
        return QStringLiteral("0011220001") + tail; // wrong middle part
    if (index % 83 == 0)
        return QStringLiteral("00112") + tail; // wrong length
    if (index % 2 == 0)
        return QStringLiteral("001122FFFE") + tail;
    return QStringLiteral("001122") + tail;
}

qint64 bestNs(const std::function<void()> &work)
{
    return bestOfRoundsNs(kRounds, work);
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QCoreApplication app(argc, argv);

    NodesModel model;
    QList<DataNode *> nodes;
    nodes.reserve(kNodeCount);
    for (int i = 0; i < kNodeCount; ++i) {
        auto *node = new DataNode();
        node->insert(QStringLiteral("uid"), QStringLiteral("node-%1").arg(i));
        node->insert(QStringLiteral("mac_address"), macFor(i));
        if (i % 500 == 0)
            node->setDeleteFlag(true);
        nodes.append(node);
    }
    model.setNodes(nodes);

    int findings = 0;
    const qint64 checkNs = bestNs([&] {
        findings = model.checkNodeMacAddresses() ? 0 : 1;
    });

    int filed = 0;
    const qint64 floorNs = bestNs([&] {
        QHash<QString, DataNode *> byMac;
        byMac.reserve(kNodeCount);
        const QList<DataNode *> all = model.getAllNodes();
        for (DataNode *node : all)
            byMac.insert(node->getMac(), node);
        filed = byMac.size();
    });

    QTextStream out(stdout);
    out << "nodes: " << kNodeCount << " (check found faults: " << (findings ? "yes" : "no")
        << ", distinct MACs: " << filed << ")\n";
    out << "checkNodeMacAddresses: " << double(checkNs) / kNodeCount << " ns per node\n";
    out << "floor (read and hash each MAC): " << double(floorNs) / kNodeCount << " ns per node\n";
    out << "ratio check/floor: " << double(checkNs) / double(std::max<qint64>(floorNs, 1)) << "\n";
    return 0;
}
