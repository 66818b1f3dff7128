// Cost of merging the server's stored neighbour lists and range records into the nodes.
//
// A document holds 10,000 radio nodes; a loader waits for the neighbour list and the range
// report of 100, 1,000 or 5,000 of them. The stored-ranges answer holds one record per node
// of the document (10,000 records), the stored-parameters answer one "nbrs" entry per node.
// Each is applied from its body text (parse and merge), and printed beside a floor measured
// in the same run: parsing the same body into a QJsonDocument and walking every record once.
// The merge must cost about what the answer's size does, whatever the number of outstanding
// nodes: the ratio to watch stays below 2 at every size.

#include "document/datanode.h"
#include "document/document.h"
#include "document/nodesmodel.h"
#include "network/noderangesloader.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>

namespace {

constexpr int kNodeCount = 10000;
constexpr int kRangesPerRecord = 6;
constexpr int kRounds = 7;

QString macFor(int index)
{
    return QStringLiteral("70B3D5FFFE%1").arg(index, 6, 16, QLatin1Char('0')).toUpper();
}

QByteArray rangesBody()
{
    const QString made = QDateTime::currentDateTimeUtc().addSecs(-60).toString(Qt::ISODateWithMs);
    QJsonArray records;
    for (int i = 0; i < kNodeCount; ++i) {
        QJsonArray ranges;
        for (int r = 1; r <= kRangesPerRecord; ++r)
            ranges.append(QJsonObject{{"dest_node_id", (i + r) % kNodeCount},
                                      {"destination", macFor((i + r) % kNodeCount)},
                                      {"range", 1000 + 37 * r},
                                      {"delta", r}});
        records.append(QJsonObject{{"source", macFor(i)}, {"ts", made}, {"ranges", ranges}});
    }
    return QJsonDocument(QJsonObject{{"range_measurement", records}}).toJson(QJsonDocument::Compact);
}

QByteArray neighboursBody()
{
    QJsonArray entries;
    for (int i = 0; i < kNodeCount; ++i) {
        QJsonArray heard;
        for (int r = 1; r <= kRangesPerRecord; ++r)
            heard.append(QJsonObject{{"addr", QStringLiteral("%1").arg((i + r) % 0xffff, 4, 16, QLatin1Char('0'))},
                                     {"lqi", 100 + r},
                                     {"e", r}});
        entries.append(QJsonObject{{"mac_address", macFor(i)},
                                   {"nbrs", QJsonObject{{"value", heard}, {"elapsed", 30}}}});
    }
    return QJsonDocument(QJsonObject{{"node_parameters", entries}}).toJson(QJsonDocument::Compact);
}

// The least any merge must do: parse the body and read every member of every record once.
qint64 walk(const QByteArray &body, const QString &arrayKey, const QString &nestedKey)
{
    qint64 sum = 0;
    const QJsonArray records = QJsonDocument::fromJson(body).object().value(arrayKey).toArray();
    for (const QJsonValue &value : records) {
        const QJsonObject record = value.toObject();
        for (auto it = record.constBegin(); it != record.constEnd(); ++it)
            sum += it.key().size();
        QJsonValue nested = record.value(nestedKey);
        if (nested.isObject())
            nested = nested.toObject().value(QStringLiteral("value"));
        const QJsonArray elements = nested.toArray();
        for (const QJsonValue &element : elements) {
            const QJsonObject object = element.toObject();
            for (auto it = object.constBegin(); it != object.constEnd(); ++it)
                sum += it.value().isString() ? it.value().toString().size() : it.value().toInt();
        }
    }
    return sum;
}

// Best time of the work over the rounds; prepare runs before each round, untimed.
qint64 bestNs(const std::function<void()> &prepare, const std::function<void()> &work)
{
    qint64 best = std::numeric_limits<qint64>::max();
    for (int round = 0; round < kRounds; ++round) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed());
    }
    return best;
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);

    Document document;
    NodesModel *model = document.getNodesModel();
    QList<DataNode *> nodes;
    const quint64 announced = quint64(QDateTime::currentSecsSinceEpoch() - 3600);
    for (int i = 0; i < kNodeCount; ++i) {
        auto *node = new DataNode();
        node->insert(QStringLiteral("uid"), QStringLiteral("node-%1").arg(i));
        node->insert(QStringLiteral("mac_address"), macFor(i));
        node->insert(QStringLiteral("node_id"), i + 1);
        node->setAnnounceTs(announced);
        nodes.append(node);
    }
    model->setNodes(nodes);

    const QByteArray ranges = rangesBody();
    const QByteArray neighbours = neighboursBody();
    QTextStream out(stdout);
    out << "document nodes: " << kNodeCount << ", records per answer: " << kNodeCount << " ("
        << ranges.size() / 1024 << " KiB of ranges, " << neighbours.size() / 1024 << " KiB of neighbour lists)\n";

    qint64 checksum = 0;
    const qint64 rangesFloor = bestNs([] {}, [&] { checksum += walk(ranges, "range_measurement", "ranges"); });
    const qint64 neighboursFloor =
        bestNs([] {}, [&] { checksum += walk(neighbours, "node_parameters", "nbrs"); });

    for (int outstanding : {100, 1000, 5000}) {
        const QList<DataNode *> asked = nodes.mid(0, outstanding);
        std::unique_ptr<NodeRangesLoader> loader;
        const auto freshLoader = [&] {
            loader.reset();
            loader = std::make_unique<NodeRangesLoader>(
                nullptr, asked, NodeRangesLoader::Neighbors | NodeRangesLoader::NewRanges);
            loader->setDocumentForTests(&document);
        };
        const qint64 rangesNs =
            bestNs(freshLoader, [&] { loader->updateRanges(QJsonDocument::fromJson(ranges)); });
        const int rangesLeft = loader->getParamsCount(NodeRangesLoader::NewRanges);
        const qint64 neighboursNs =
            bestNs(freshLoader, [&] { loader->updateNeighbors(QJsonDocument::fromJson(neighbours)); });
        const int neighboursLeft = loader->getParamsCount(NodeRangesLoader::Neighbors);

        out << "\noutstanding nodes: " << outstanding << " (left after the merge: " << rangesLeft << " ranges, "
            << neighboursLeft << " neighbour lists)\n";
        out << "  stored ranges:     " << rangesNs / 1000 << " us, floor " << rangesFloor / 1000
            << " us, ratio " << double(rangesNs) / double(std::max<qint64>(rangesFloor, 1)) << "\n";
        out << "  stored neighbours: " << neighboursNs / 1000 << " us, floor " << neighboursFloor / 1000
            << " us, ratio " << double(neighboursNs) / double(std::max<qint64>(neighboursFloor, 1)) << "\n";
    }
    out << "\n(checksum " << checksum << ")\n";
    return 0;
}
