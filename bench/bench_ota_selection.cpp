// Cost of choosing the next node for the gateway and the next neighbour pair in an automatic
// firmware update.
//
// Networks of 100, 1,000 and 3,000 nodes on external power, two WIN nodes to one tag, each
// with 30 neighbours of mixed link quality; a third of the nodes hold the whole image (the
// completed list), the others are passive and still to fill. Beside each figure, a floor
// measured in the same run: one pass over every neighbour list building a table of strong
// listeners per short address. The ratio at each size is the figure to watch: it should stay
// below 10 and about flat across the sizes (the searches grow linearly, not quadratically).

#include "document/datanode.h"
#include "ota/otaautoprocess.h"
#include "support/benchtiming.h"
#include "support/testenvironment.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kNeighbors = 30;
constexpr int kRounds = 7;
const QString kGit = QStringLiteral("00ABCDEF");
const QString kCrc = QStringLiteral("1234ABCD");

QString shortAddress(int id)
{
    return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0')).toUpper();
}

QJsonArray neighborsOf(int index, int count)
{
    QJsonArray out;
    for (int k = 1; k <= kNeighbors; ++k) {
        const int other = (index + k * 7) % count;
        out.append(QJsonObject{{"addr", shortAddress(other + 1)}, {"lqi", 60 + (index * 13 + k * 17) % 40}});
    }
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QVariantMap component{{"GIT", kGit}, {"CRC", kCrc}, {"Size", 1000}, {"ChipID", 0}, {"FileType", 1}};

    for (const int count : {100, 1000, 3000}) {
        std::vector<std::unique_ptr<DataNode>> owned;
        QList<DataNode *> nodes;
        QList<DataNode *> completed;
        QList<DataNode *> inProcess;
        QVector<QJsonArray> lists;
        for (int i = 0; i < count; ++i) {
            auto node = std::make_unique<DataNode>();
            node->setMac(QStringLiteral("00112233%1").arg(i + 1, 4, 16, QLatin1Char('0')).toUpper());
            node->insert(QStringLiteral("node_id"), i + 1);
            node->setType(i % 3 == 2 ? QStringLiteral("TO") : QStringLiteral("WIN"));
            node->setCharging(true);
            node->insert(QStringLiteral("parent_mac_address"), QStringLiteral("001122330001"));
            const bool full = i % 3 == 0;
            NodeParameters *parameters = node->getParameters();
            parameters->insert(QStringLiteral("ota_fw"),
                               QVariant::fromValue(QJsonValue(QJsonObject{
                                   {"git", kGit}, {"crc", kCrc}, {"size", 1000}, {"addr", full ? "0000" : "FFFF"}})));
            parameters->insert(QStringLiteral("ota_s"),
                               QVariant::fromValue(QJsonValue(QJsonObject{
                                   {"git", kGit}, {"crc", kCrc}, {"p_r", full ? 4 : i % 4}, {"p_t", 4}})));
            lists.append(neighborsOf(i, count));
            parameters->insert(QStringLiteral("nbrs"), QVariant::fromValue(QJsonValue(lists.last())));
            (full ? completed : inProcess).append(node.get());
            nodes.append(node.get());
            owned.push_back(std::move(node));
        }

        OTAAutoProcess process(nullptr, nodes, component);
        process.setList(OTAAutoProcess::InProcessList, inProcess);
        process.setList(OTAAutoProcess::CompletedList, completed);

        int found = 0;
        const qint64 gatewayNs = bestOfRoundsNs(kRounds, [&] { found += process.findNodeForLoadingFromGateway() ? 1 : 0; });
        const qint64 pairNs = bestOfRoundsNs(kRounds, [&] { found += process.findNeighborPair().second ? 1 : 0; });
        qint64 listened = 0;
        const qint64 floorNs = bestOfRoundsNs(kRounds, [&] {
            QHash<QString, int> listeners;
            for (const QJsonArray &list : qAsConst(lists)) {
                for (const QJsonValue &entry : list) {
                    const QJsonObject neighbor = entry.toObject();
                    if (neighbor.value(QLatin1String("lqi")).toInt() >= 80)
                        ++listeners[neighbor.value(QLatin1String("addr")).toString()];
                }
            }
            listened += listeners.size();
        });
        const double floor = double(std::max<qint64>(floorNs, 1));
        out << count << " nodes: floor " << floorNs / 1000 << " us; gateway node " << gatewayNs / 1000
            << " us, ratio " << double(gatewayNs) / floor << "; neighbour pair " << pairNs / 1000 << " us, ratio "
            << double(pairNs) / floor << " (" << found << " found, " << listened << " listened)\n";
    }
    return 0;
}
