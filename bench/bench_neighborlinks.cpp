// Cost of rebuilding the hop map's neighbour links, against creating the same links from a
// list prepared beforehand.
//
// A file project of 100, 500 and 1,000 masters on one plan, each hearing the 8 nearest in
// list order (4 on each side, both ways), so every pass draws 4 links per anchor, each with
// both directions. The handler's pass (remove every link, collect the masters, pair them
// through the neighbour tables, create the links) is timed against the floor: deleting the
// links made by the last round and creating the same links from a prepared pair list. The
// best of several rounds of each is printed with their ratio. Goal: within 2x the floor at
// 1,000 anchors.

#include "common/clock.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/tdoamodel.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicscommunicateitem.h"
#include "graphics/graphicsscenemap.h"
#include "support/benchtiming.h"
#include "support/testenvironment.h"
#include "sync/neighborshandler.h"

#include <QAction>
#include <QApplication>
#include <QGraphicsScene>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QToolButton>

#include <memory>
#include <vector>

namespace {

constexpr int kHeard = 8;
constexpr int kRounds = 7;
constexpr double kGoal = 2.0;

QString macOf(int i)
{
    return QStringLiteral("70B3D5FFFE%1").arg(i, 6, 16, QLatin1Char('0')).toUpper();
}

struct Pair
{
    GraphicsAnchorItem *first;
    GraphicsAnchorItem *second;
    int lqi1;
    int lqi2;
    unsigned long long ts1;
    unsigned long long ts2;
};

struct Plan
{
    Document document;
    GraphicsSceneMap map;
    QGraphicsScene scene;
    std::vector<std::unique_ptr<Anchor>> anchors;
    std::vector<std::unique_ptr<DataNode>> nodes;
    std::vector<GraphicsAnchorItem *> items;
    std::vector<Pair> pairs;

    explicit Plan(int count)
    {
        document.getTDOAModel()->setLSBVersion(2);
        const qint64 ts = Clock::currentMSecsSinceEpoch() / 1000 - 60;
        const QString tsText = QDateTime::fromSecsSinceEpoch(ts, Qt::UTC).toString(Qt::ISODate);
        QJsonArray store;
        for (int i = 0; i < count; ++i) {
            auto *anchor = new Anchor();
            anchors.emplace_back(anchor);
            anchor->setUID(QStringLiteral("a%1").arg(i));
            anchor->setName(QStringLiteral("A%1").arg(i));
            anchor->setSyncConfig(QVariantHash{{"role", 2}});
            auto *node = new DataNode();
            nodes.emplace_back(node);
            node->setMac(macOf(i));
            node->setParent(anchor);
            auto *item = new GraphicsAnchorItem(&map, anchor);
            item->setPos((i % 40) * 50, (i / 40) * 50);
            scene.addItem(item);
            items.push_back(item);

            QJsonArray heard;
            for (int d = -kHeard / 2; d <= kHeard / 2; ++d) {
                if (d != 0)
                    heard.append(QJsonObject{{"mac", macOf((i + d + count) % count)}, {"lqi", 40 + (i + d + count) % 50},
                                             {"ts", tsText}});
            }
            store.append(QJsonObject{{"uid", anchor->getUID()}, {"mac", macOf(i)}, {"neighbors", heard}});
        }
        for (int i = 0; i < count; ++i) {
            for (int d = 1; d <= kHeard / 2; ++d) {
                const int j = (i + d) % count;
                pairs.push_back(Pair{items[i], items[j], 40 + j % 50, 40 + i % 50, (unsigned long long)ts,
                                     (unsigned long long)ts});
            }
        }
        document.addNeighbors(QJsonDocument(QJsonObject{{"anchors", store}}));
        DocumentsManager::Instance()->setCurrentDocument(&document);
    }

    ~Plan()
    {
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
        scene.clear();
        nodes.clear();
    }
};

int countLinks(const QGraphicsScene &scene)
{
    int links = 0;
    for (const QGraphicsItem *item : scene.items())
        links += item->type() == GraphicsCommunicateItem::Type ? 1 : 0;
    return links;
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);

    QList<QAction *> actions;
    for (int i = 0; i < 4; ++i) {
        actions.append(new QAction(&app));
        actions.last()->setCheckable(true);
    }
    QToolButton button;
    NeighborsHandler *handler = NeighborsHandler::GetInstance();
    handler->initButtons({&button}, actions);

    bool met = true;
    for (int count : {100, 500, 1000}) {
        Plan plan(count);
        // A file project with stored tables offers the hop map; switched on, it draws.
        actions.at(3)->trigger();
        if (handler->getMode() != NeighborsHandler::HopMap) {
            out << "the hop map did not start\n";
            return 1;
        }
        handler->updateScene(&plan.scene);
        const int links = countLinks(plan.scene);
        if (links != count * kHeard / 2) {
            out << count << " anchors: " << links << " links, expected " << count * kHeard / 2 << "\n";
            return 1;
        }
        const qint64 passNs = bestOfRoundsNs(kRounds, [&] { handler->updateScene(&plan.scene); });

        std::vector<GraphicsCommunicateItem *> made;
        for (QGraphicsItem *item : plan.scene.items()) {
            if (item->type() == GraphicsCommunicateItem::Type)
                delete item;
        }
        const qint64 floorNs = bestOfRoundsNs(kRounds, [&] {
            // Newest first, the order in which the scene takes them out fastest.
            for (auto it = made.crbegin(); it != made.crend(); ++it)
                delete *it;
            made.clear();
            for (const Pair &pair : plan.pairs) {
                auto *link = new GraphicsCommunicateItem(pair.first, pair.second);
                link->lqi1 = pair.lqi1;
                link->ts1 = pair.ts1;
                link->lqi2 = pair.lqi2;
                link->ts2 = pair.ts2;
                plan.scene.addItem(link);
                made.push_back(link);
            }
        });
        for (GraphicsCommunicateItem *link : made)
            delete link;
        actions.at(0)->trigger();

        const double ratio = double(passNs) / double(floorNs);
        out << count << " anchors, " << links << " links: pass " << passNs / 1e6 << " ms, floor " << floorNs / 1e6
            << " ms, ratio " << ratio << "\n";
        if (count == 1000)
            met = ratio <= kGoal;
    }
    out << (met ? "goal met" : "goal missed") << " (within " << kGoal << "x the floor at 1000 anchors)\n";
    NeighborsHandler::Shut();
    return 0;
}
