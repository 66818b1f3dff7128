// Cost of rebuilding the hop map's neighbour links, against deleting and creating the same
// links from a list prepared beforehand.
//
// A file project of 100, 500 and 1,000 masters in one area, shown on the floor-plan scene,
// each hearing the 8 nearest in list order (4 on each side, both ways), so every pass draws 4
// links per anchor, each with both directions. The handler's pass (remove every link, collect
// the masters, pair them through the neighbour tables, create the links) is timed against the
// floor: deleting the links on the scene and creating the same links (same ends, directions,
// LQIs and times, taken from the pass's own result) from a prepared list.
//
// Between two timed rounds the event loop runs and the scene is queried over its whole
// extent, as a shown plan is repainted between two updates: the new items are polished and
// indexed before the next round takes them out, for the pass and the floor alike. Rounds of
// pass and floor alternate (each floor round takes out the links of a pass, each pass those of
// an untimed pass); the goal is judged on the medians, the best rounds are printed beside
// them. Goal: the pass within 2x the floor at
// 1,000 anchors.

#include "app/startup.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/tdoamodel.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicscommunicateitem.h"
#include "graphics/graphicsscene.h"
#include "support/documentbuilder.h"
#include "support/testenvironment.h"
#include "sync/neighborshandler.h"
#include "winloc/winlocmodule.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr int kHeard = 8;
constexpr int kRounds = 15;
constexpr double kGoal = 2.0;

QString macOf(int i)
{
    return QStringLiteral("70B3D5FFFE%1").arg(i, 6, 16, QLatin1Char('0')).toUpper();
}

// count masters in the Hall on a 40-column grid 2 m apart, with their stored neighbour lists.
std::unique_ptr<Document> buildProject(int count)
{
    QJsonArray anchors;
    for (int i = 0; i < count; ++i) {
        anchors.append(QJsonObject{{"name", QStringLiteral("A%1").arg(i)},
                                   {"uid", QStringLiteral("a%1").arg(i)},
                                   {"area", "Hall"},
                                   {"mac", macOf(i)},
                                   {"x", (i % 40) * 2000},
                                   {"y", -(i / 40) * 2000},
                                   {"sync_cfg", QJsonObject{{"role", 2}}}});
    }
    auto document = DocumentBuilder::build(QString::fromUtf8(QJsonDocument(QJsonObject{{"anchors", anchors}}).toJson()));
    document->setLoadFromFile();
    document->getTDOAModel()->setLSBVersion(2);

    const QString ts = QDateTime::currentDateTimeUtc().addSecs(-60).toString(Qt::ISODate);
    QJsonArray store;
    for (int i = 0; i < count; ++i) {
        QJsonArray heard;
        for (int d = -kHeard / 2; d <= kHeard / 2; ++d) {
            const int j = (i + d + count) % count;
            if (d != 0)
                heard.append(QJsonObject{{"mac", macOf(j)}, {"lqi", 40 + j % 50}, {"ts", ts}});
        }
        store.append(QJsonObject{{"uid", QStringLiteral("a%1").arg(i)}, {"mac", macOf(i)}, {"neighbors", heard}});
    }
    document->addNeighbors(QJsonDocument(QJsonObject{{"anchors", store}}));
    return document;
}

struct Link
{
    GraphicsAnchorItem *first;
    GraphicsAnchorItem *second;
    int lqi1;
    int lqi2;
    unsigned long long ts1;
    unsigned long long ts2;
};

std::vector<GraphicsCommunicateItem *> linksOf(const QGraphicsScene &scene)
{
    std::vector<GraphicsCommunicateItem *> links;
    for (QGraphicsItem *item : scene.items()) {
        if (item->type() == GraphicsCommunicateItem::Type)
            links.push_back(static_cast<GraphicsCommunicateItem *>(item));
    }
    return links;
}

// What a shown plan goes through between two updates: queued polishing and index work run,
// and a repaint asks the index for the items of the whole plan.
void settle(QGraphicsScene &scene)
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    (void)scene.items(scene.itemsBoundingRect());
}

qint64 median(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

qint64 elapsedNs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed();
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestEnvironment::setApplicationIdentity();
    StartUp::registerMetaTypes();
    WinLocModule::InitInstance(nullptr);
    QTextStream out(stdout);

    QList<QAction *> actions;
    for (int i = 0; i < 4; ++i) {
        actions.append(new QAction(&app));
        actions.last()->setCheckable(true);
    }
    auto *button = new QToolButton;
    NeighborsHandler *handler = NeighborsHandler::GetInstance();
    handler->initButtons({button}, actions);

    bool met = false;
    for (int count : {100, 500, 1000}) {
        auto document = buildProject(count);
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        GraphicsScene scene;
        scene.setDocument(document.get());
        scene.setFloorPlan(DocumentBuilder::plan(document.get(), "Hall"));
        // A file project with stored tables offers the hop map; switched on, it draws.
        actions.at(3)->trigger();
        if (handler->getMode() != NeighborsHandler::HopMap) {
            out << "the hop map did not start\n";
            return 1;
        }
        settle(scene);

        // The floor's list: the links of the pass as it drew them.
        std::vector<Link> prepared;
        for (const GraphicsCommunicateItem *link : linksOf(scene)) {
            prepared.push_back(Link{link->getNodeItem1(), link->getNodeItem2(), link->lqi1, link->lqi2, link->ts1,
                                    link->ts2});
        }
        const auto bothWays = std::count_if(prepared.begin(), prepared.end(),
                                            [](const Link &link) { return link.lqi1 != 0 && link.lqi2 != 0; });
        if (int(prepared.size()) != count * kHeard / 2 || bothWays != int(prepared.size())) {
            out << count << " anchors: " << prepared.size() << " links (" << bothWays << " heard both ways), expected "
                << count * kHeard / 2 << "\n";
            return 1;
        }
        // Newest first, the order in which the scene lets them go fastest.
        std::reverse(prepared.begin(), prepared.end());

        std::vector<qint64> passNs;
        std::vector<qint64> floorNs;
        std::vector<GraphicsCommunicateItem *> made;
        for (int round = 0; round < kRounds; ++round) {
            // The floor's links of the last round make way for the handler's, untimed.
            for (GraphicsCommunicateItem *link : made)
                delete link;
            made.clear();
            handler->updateScene(&scene);
            settle(scene);
            passNs.push_back(elapsedNs([&] { handler->updateScene(&scene); }));

            settle(scene);
            const std::vector<GraphicsCommunicateItem *> stale = linksOf(scene);
            if (stale.size() != prepared.size()) {
                out << count << " anchors: " << stale.size() << " links after a pass\n";
                return 1;
            }
            floorNs.push_back(elapsedNs([&] {
                for (GraphicsCommunicateItem *link : stale)
                    delete link;
                for (const Link &link : prepared) {
                    auto *item = new GraphicsCommunicateItem(link.first, link.second);
                    item->lqi1 = link.lqi1;
                    item->ts1 = link.ts1;
                    item->lqi2 = link.lqi2;
                    item->ts2 = link.ts2;
                    scene.addItem(item);
                    made.push_back(item);
                }
            }));
        }
        for (GraphicsCommunicateItem *link : made)
            delete link;
        actions.at(0)->trigger();
        scene.setDocument(nullptr);
        DocumentsManager::Instance()->setCurrentDocument(nullptr);

        const double pass = median(passNs) / 1e6;
        const double floor = median(floorNs) / 1e6;
        const double best = *std::min_element(passNs.begin(), passNs.end()) / 1e6;
        const double bestFloor = *std::min_element(floorNs.begin(), floorNs.end()) / 1e6;
        const double ratio = pass / floor;
        out << count << " anchors, " << prepared.size() << " links: pass median " << pass << " ms (best " << best
            << "), floor median " << floor << " ms (best " << bestFloor << "), ratio of medians " << ratio
            << " (of the best " << best / bestFloor << ")\n";
        if (count == 1000)
            met = ratio <= kGoal;
    }
    out << (met ? "GOAL MET" : "GOAL MISSED") << ": the pass within " << kGoal
        << "x the floor at 1000 anchors (medians of " << kRounds << " rounds)\n";
    delete button;
    NeighborsHandler::Shut();
    return 0;
}
