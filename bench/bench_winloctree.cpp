// Cost of building an area's self-localisation tree and of merging fresh range reports.
//
// Areas of 100, 300 and 1,000 anchors on a grid, each node listing the anchors within about
// 10 m (some 20) as neighbours and reporting a range to each; one anchor in ten stands 3 m from where its ranges
// put it. Printed for each size: opening the area in the mode (grouping, anchor and range
// items, statistics), and merging one report per anchor, each beside a floor measured in the
// same run: reading the same "nbrs" and "range_report" values into plain hashes in one pass.
// The goal: at most 5 times the floor at every size.

#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/nodeparameters.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "support/benchtiming.h"
#include "support/documentbuilder.h"
#include "support/testenvironment.h"
#include "winloc/winlocmodule.h"

#include <QApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cmath>
#include <memory>

namespace {

// About 20 grid points lie within this distance of one.
constexpr double kHearingMm = 10400;
constexpr int kRounds = 5;
constexpr int kSpacingMm = 4000;

QString addressOf(int index)
{
    return QStringLiteral("%1").arg(0x1000 + index, 4, 16, QLatin1Char('0')).toUpper();
}

QString macOf(int index)
{
    return QStringLiteral("00AA00000000") + addressOf(index);
}

struct Area
{
    QString json;
    QList<QJsonObject> reports;
};

Area makeArea(int anchors)
{
    const int side = int(std::ceil(std::sqrt(double(anchors))));
    const auto position = [side](int i) { return QPoint((i % side) * kSpacingMm, (i / side) * kSpacingMm); };
    QJsonArray anchorList;
    QJsonArray nodeList;
    Area area;
    for (int i = 0; i < anchors; ++i) {
        const QPoint at = position(i);
        // One in ten is placed 3 m off; the ranges are those of the true position.
        const QPoint placed = i % 10 == 0 ? at + QPoint(3000, 0) : at;
        // Neighbours hear each other both ways: everything within the radius that holds about
        // 20 grid points.
        QList<QPair<double, int>> nearest;
        for (int j = 0; j < anchors; ++j) {
            const double distance = std::hypot(double(position(j).x() - at.x()), double(position(j).y() - at.y()));
            if (j != i && distance <= kHearingMm)
                nearest.append({distance, j});
        }
        QJsonArray nbrs;
        QJsonArray ranges;
        for (int k = 0; k < nearest.size(); ++k) {
            nbrs.append(QJsonObject{{"addr", addressOf(nearest.at(k).second)}, {"lqi", 90}});
            ranges.append(QJsonObject{
                {"addr", addressOf(nearest.at(k).second)}, {"range", int(nearest.at(k).first)}, {"std", 40}});
        }
        const QJsonObject report{{"ts", "2026-12-01T10:00:00.000Z"}, {"ranges", ranges}};
        area.reports.append(report);
        anchorList.append(QJsonObject{
            {"name", QStringLiteral("A%1").arg(i)}, {"area", "Hall"}, {"mac", macOf(i)}, {"x", placed.x()}, {"y", placed.y()}});
        nodeList.append(QJsonObject{{"mac", macOf(i)}, {"params", QJsonObject{{"nbrs", nbrs}, {"range_report", report}}}});
    }
    area.json = QString::fromUtf8(QJsonDocument(QJsonObject{{"anchors", anchorList}, {"nodes", nodeList}}).toJson());
    return area;
}

// The floor: every node's two values read into plain hashes once.
qint64 readPlain(const Document &document)
{
    qint64 checksum = 0;
    QHash<QString, QHash<QString, int>> ranges;
    QHash<QString, QStringList> neighbours;
    for (const DataNode *node : document.getNodesModel()->getAllNodes()) {
        const NodeParameters *parameters = node->getParameters();
        const QJsonArray nbrs = NodeParameters::jsonValue(parameters->value(QStringLiteral("nbrs"))).toArray();
        QStringList &list = neighbours[node->getMac()];
        for (const QJsonValue &entry : nbrs)
            list.append(entry.toObject().value(QStringLiteral("addr")).toString());
        const QJsonObject report =
            NodeParameters::jsonValue(parameters->value(QStringLiteral("range_report"))).toObject();
        QHash<QString, int> &byAddress = ranges[node->getMac()];
        for (const QJsonValue &entry : report.value(QStringLiteral("ranges")).toArray()) {
            const QJsonObject element = entry.toObject();
            byAddress.insert(element.value(QStringLiteral("addr")).toString(),
                             element.value(QStringLiteral("range")).toInt());
        }
        checksum += list.size() + byAddress.size();
    }
    return checksum;
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);
    registerDocumentMetaTypes();
    WinLocModule::InitInstance(nullptr);
    WinLocModule *module = WinLocModule::GetInstance();
    QTextStream out(stdout);
    qint64 checksum = 0;

    for (int anchors : {100, 300, 1000}) {
        const Area area = makeArea(anchors);
        std::unique_ptr<Document> document = DocumentBuilder::build(area.json);
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        document->getPlaceModel()->setCurrentObject(DocumentBuilder::area(document.get(), "Hall"));

        const qint64 floor = bestOfRoundsNs(kRounds, [&] { checksum += readPlain(*document); });
        const qint64 build = bestOfRoundsNs(kRounds, [&] { checksum += module->open() ? 1 : 0; });
        const qint64 merge = bestOfRoundsNs(kRounds, [&] {
            for (int i = 0; i < anchors; ++i)
                module->handleRange(macOf(i), area.reports.at(i));
        });
        out << "anchors: " << anchors << "\n"
            << "  tree build:   " << build / 1000 << " us, floor " << floor / 1000 << " us, ratio "
            << QString::number(double(build) / floor, 'f', 2) << "\n"
            << "  report merge: " << merge / 1000 << " us, floor " << floor / 1000 << " us, ratio "
            << QString::number(double(merge) / floor, 'f', 2) << "\n";
        out.flush();
        module->clear();
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
    }
    out << "(checksum " << checksum << ")\n";
    return 0;
}
