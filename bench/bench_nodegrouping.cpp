// Cost of one regroup of the floor plan's trackable markers, against what mapping their
// positions into view pixels costs alone.
//
// 3,000 trackable markers in a 1920 x 1080 view, a third of them in tight clumps of three
// (overlapping on screen), the rest spread out. One regroup is what the scene and the worker
// do between a RegroupNodes and the shown result: the scene's collection of the markers'
// view positions, the worker's pass, and the scene's application of the groups (hiding and
// showing markers, creating, moving and deleting group markers). The three steps are timed
// one after another on one thread, so no poll interval of the worker counts. The floor maps
// the same 3,000 positions into view pixels. Medians of several regroups in the steady state
// (markers already grouped) and their ratio are printed. Goal: a regroup under 200 ms in a
// release build.

#include "document/document.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"
#include "graphics/graphicsgroupmanager.h"
#include "graphics/graphicsnodesgroupitem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicstrackitem.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

constexpr int kTrackables = 3000;
constexpr int kRounds = 15;
constexpr double kGoalMs = 200.0;
const QSize kViewSize(1920, 1080);

// Runs the worker's loop on the calling thread for exactly one pass.
class InlineManager : public GraphicsGroupManager
{
public:
    InlineManager()
        : GraphicsGroupManager(nullptr)
    {
        connect(this, &GraphicsGroupManager::RepaintNodes, this,
                [this](const GroupList &groups) {
                    result = groups;
                    stop();
                },
                Qt::DirectConnection);
    }
    void runOnePass() { run(); }
    GroupList result;
};

QPointF layoutPoint(int i)
{
    // Every third marker starts a clump; the next two sit 4 and 8 pixels to its right.
    const int spot = i / 3;
    const int columns = 60;
    const bool clumped = i < kTrackables / 3;
    const double dx = double(kViewSize.width()) / columns;
    const double dy = double(kViewSize.height()) / ((kTrackables + columns - 1) / columns);
    if (clumped)
        return QPointF((spot % columns + 0.5) * dx + 4 * (i % 3), (spot / columns + 0.5) * dy * 3);
    return QPointF((i % columns + 0.5) * dx, (i / columns + 0.5) * dy);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);

    Document document;
    QList<TrackableObject *> trackables;
    for (int i = 0; i < kTrackables; ++i) {
        auto *trackable = new TrackableObject();
        trackable->insert(QStringLiteral("uid"), QStringLiteral("t%1").arg(i));
        trackable->insert(QStringLiteral("name"), QStringLiteral("T%1").arg(i));
        trackables.append(trackable);
    }
    document.getNodesModel()->setTrackableObjects(trackables);

    GraphicsScene scene;
    scene.setDocument(&document);
    // The scene's own worker is stopped: each step below runs on this thread.
    GraphicsGroupManager *worker = scene.findChild<GraphicsGroupManager *>();
    worker->stop();
    worker->wait();
    QGraphicsView view(&scene);
    view.setFixedSize(kViewSize);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setSceneRect(QRectF(QPointF(0, 0), kViewSize));
    view.show();
    QList<GraphicsTrackItem *> items;
    for (int i = 0; i < kTrackables; ++i) {
        auto *item = new GraphicsTrackItem(&scene, trackables.at(i));
        item->setPos(layoutPoint(i));
        scene.graphicsTrackableInsert(item);
        items.append(item);
    }

    std::vector<double> regroups;
    std::vector<double> floors;
    std::vector<double> collections;
    std::vector<double> passes;
    std::vector<double> applications;
    int markers = 0;
    for (int round = 0; round <= kRounds; ++round) {
        GraphicsGroupManager::GroupList input(1);
        QElapsedTimer timer;
        timer.start();
        for (const GraphicsTrackItem *item : qAsConst(items)) {
            GraphicsGroupManager::Node node;
            node.uid = item->getUID();
            node.pos = view.mapFromScene(item->pos());
            input.first().nodes.append(node);
        }
        const double floorMs = timer.nsecsElapsed() / 1e6;

        timer.restart();
        // Collection: the scene hands its list to its (stopped) worker, which ignores it.
        worker->setGuiUpdated();
        scene.onNodesRegroup();
        const double collectMs = timer.nsecsElapsed() / 1e6;
        // The same list, with the group markers of the last round, goes to the pass.
        for (QGraphicsItem *item : scene.items()) {
            if (item->type() != NodesGroupItemType)
                continue;
            GraphicsGroupManager::Group group;
            group.uid = static_cast<GraphicsNodesGroupItem *>(item)->uid();
            group.center = view.mapFromScene(item->pos());
            input.append(group);
        }
        InlineManager pass;
        pass.updateData(input);
        timer.restart();
        pass.runOnePass();
        const double passMs = timer.nsecsElapsed() / 1e6;
        timer.restart();
        scene.onUpdateNodes(pass.result);
        const double applyMs = timer.nsecsElapsed() / 1e6;
        markers = pass.result.size() - 1;
        // The first round creates every group marker; the steady state is what repeats.
        if (round == 0)
            continue;
        regroups.push_back(collectMs + passMs + applyMs);
        floors.push_back(floorMs);
        collections.push_back(collectMs);
        passes.push_back(passMs);
        applications.push_back(applyMs);
    }

    const double regroupMs = median(regroups);
    const double floorMs = median(floors);
    out << kTrackables << " trackables (a third overlapping), " << markers << " group markers: regroup "
        << regroupMs << " ms (collection, pass, application), floor (mapping the positions) " << floorMs
        << " ms, ratio " << regroupMs / floorMs << " (medians: collection " << median(collections) << " ms, pass "
        << median(passes) << " ms, application " << median(applications) << " ms)\n";
    out << (regroupMs < kGoalMs ? "goal met" : "goal missed") << " (under " << kGoalMs << " ms per regroup)\n";
    scene.setDocument(nullptr);
    return 0;
}
