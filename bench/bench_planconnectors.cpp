// Cost of the schedule connectors on a large plan.
//
// One area with 1,000 anchors, a schedule of 3,000 connectors between them, 200 trackables
// and 50 zones, shown on the floor-plan scene with connectors and zones on. Printed: a full
// refresh of the scene beside the same refresh with connectors hidden (the floor; goal: at
// most 3 times the floor), and the pastes of 10 and of 100 anchors through the paste command
// (copies inserted one by one, then the weak refresh a paste ends with). From the two sizes
// come what each further anchor adds to a paste and what a paste costs whatever its size;
// goals: the connectors are not rebuilt once per pasted anchor (an anchor adds at most a tenth
// of a full refresh) nor once per paste (a paste's own cost at most twice the weak refresh
// alone). Every figure is the median of several rounds; the pastes of 10 and of 100
// alternate, and each paste is taken back before the next, so that both sizes meet the same
// scene.

#include "app/startup.h"
#include "app/actionmanager.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "document/trackableobject.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "graphics/graphicsscene.h"
#include "support/documentbuilder.h"
#include "support/nodeitemfactory.h"
#include "support/sharedactions.h"
#include "support/testenvironment.h"
#include "winloc/winlocmodule.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kAnchors = 1000;
constexpr int kConnectors = 3000;
constexpr int kTrackables = 200;
constexpr int kZones = 50;
constexpr int kRounds = 7;

// Millimetres on a 40-column grid, 2 m apart.
QPointF gridPoint(int i)
{
    return QPointF((i % 40) * 2000.0, -(i / 40) * 2000.0);
}

void fill(Document *document)
{
    NodesModel *nodes = document->getNodesModel();
    for (int i = 0; i < kAnchors; ++i) {
        const QPointF at = gridPoint(i);
        nodes->insertAnchor(NodeItemFactory::anchor(QStringLiteral("A%1").arg(i), QStringLiteral("a%1").arg(i),
                                                    QStringLiteral("area-hall"), at.x(), at.y()),
                            false);
    }
    QList<TrackableObject *> trackables;
    for (int i = 0; i < kTrackables; ++i) {
        const QPointF at = gridPoint(i * 5) + QPointF(500, 500);
        trackables.append(NodeItemFactory::trackable(QStringLiteral("T%1").arg(i), QStringLiteral("t%1").arg(i),
                                                     QStringLiteral("area-hall"), int(at.x()), int(at.y())));
    }
    nodes->setTrackableObjects(trackables);
    TDOAModel *tdoa = document->getTDOAModel();
    auto *schedule = new TDOASchedule;
    schedule->setName(QStringLiteral("S"));
    tdoa->insertSchedule(schedule);
    tdoa->selectSchedule(schedule);
    for (int i = 0; i < kConnectors; ++i) {
        auto *item = new TDOAScheduleItem(nullptr);
        const int from = i % kAnchors;
        const int to = (from + 1 + i / kAnchors) % kAnchors;
        item->insert("src_uid", QStringLiteral("a%1").arg(from));
        item->insert("dst_uid", QStringLiteral("a%1").arg(to));
        tdoa->insertScheduleItem(item);
    }
    for (int i = 0; i < kZones; ++i) {
        auto *zone = new Zone();
        zone->setAreaUID(QStringLiteral("area-hall"));
        const QPointF corner = gridPoint(i * 20);
        zone->setPoints({corner, corner + QPointF(3000, 0), corner + QPointF(3000, -3000), corner + QPointF(0, -3000)});
        document->getZoneModel()->insertZone(zone);
    }
}

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// What the event loop does between two commands of the user (the scene indexes its new
// items, deleted objects go): each round starts from a scene at rest, as in the application.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Median of rounds of work, in milliseconds.
template<typename Work>
double medianMs(Work work)
{
    std::vector<double> times;
    for (int round = 0; round < kRounds; ++round) {
        settle();
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return medianOf(times);
}

QAction *action(const char *name)
{
    return ActionManager::getInstance()->findAction(QString::fromLatin1(name));
}

// Copies the first count anchors, then times their paste; the copies are removed again.
double pasteMs(Document *document, int count)
{
    NodesModel *nodes = document->getNodesModel();
    const QList<Anchor *> anchors = nodes->getAnchors();
    nodes->setSelectedAnchors(nullptr, anchors.mid(0, count));
    action("action_anchor_copy")->trigger();
    nodes->setSelectedAnchors(nullptr, {});
    settle();

    QElapsedTimer timer;
    timer.start();
    action("action_anchor_paste")->trigger();
    const double ms = timer.nsecsElapsed() / 1e6;

    const QList<Anchor *> pasted = nodes->getAnchors().mid(anchors.size());
    if (pasted.size() != count)
        qFatal("pasted %d anchors instead of %d", int(pasted.size()), count);
    for (Anchor *anchor : pasted) {
        nodes->removeAnchor(anchor, true);
        nodes->deleteAnchor(anchor);
    }
    return ms;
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
    QObject owner;
    const QList<QAction *> actions = registerSharedActions(&owner, {"action_show_schedule_edges", "action_show_zones"},
                                                           {"action_anchor_copy", "action_anchor_paste"});
    QTextStream out(stdout);

    auto document = DocumentBuilder::build();
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    fill(document.get());
    for (QAction *action : actions)
        action->setChecked(true);
    GraphicsScene scene;
    scene.setDocument(document.get());
    scene.setFloorPlan(DocumentBuilder::plan(document.get(), "Hall"));
    document->getPlaceModel()->setCurrentObject(DocumentBuilder::area(document.get(), "Hall"));
    const int shown = scene.getConnectors().size();

    const double withMs = medianMs([&] { scene.refresh(true); });
    actions.first()->setChecked(false);
    const double floorMs = medianMs([&] { scene.refresh(true); });
    actions.first()->setChecked(true);
    scene.refresh(true);
    const double ratio = withMs / floorMs;
    out << kAnchors << " anchors, " << shown << " connectors shown, " << kTrackables << " trackables, " << kZones
        << " zones: full refresh " << withMs << " ms, with connectors hidden (floor) " << floorMs << " ms, ratio "
        << ratio << (ratio <= 3 ? " (GOAL MET: at most 3)" : " (GOAL MISSED: at most 3)") << "\n";

    const double weakMs = medianMs([&] { scene.onRefreshWeak(); });
    std::vector<double> tens;
    std::vector<double> hundreds;
    for (int round = 0; round < kRounds; ++round) {
        tens.push_back(pasteMs(document.get(), 10) / 10);
        hundreds.push_back(pasteMs(document.get(), 100) / 100);
    }
    if (scene.getConnectors().size() != shown)
        qFatal("the pastes left %d connectors instead of %d", int(scene.getConnectors().size()), shown);
    const double ten = medianOf(tens);
    const double hundred = medianOf(hundreds);
    // A paste of n anchors costs about fixed + n * perAnchor: the two sizes give both.
    const double perAnchorMs = qMax(0.0, (hundred * 100 - ten * 10) / 90);
    const double fixedMs = qMax(0.0, ten * 10 - perAnchorMs * 10);
    const bool perAnchorMet = perAnchorMs * 10 <= withMs;
    const bool fixedMet = fixedMs <= 2 * weakMs;
    out << "paste of 10 anchors: " << ten * 10 << " ms, of 100: " << hundred * 100 << " ms; each anchor adds "
        << perAnchorMs << " ms, " << perAnchorMs / withMs << " of a full refresh"
        << (perAnchorMet ? " (GOAL MET: at most 0.1)" : " (GOAL MISSED: at most 0.1)") << "; a paste's own cost "
        << fixedMs << " ms, " << fixedMs / weakMs << " times the weak refresh a paste ends with alone (" << weakMs
        << " ms)" << (fixedMet ? " (GOAL MET: at most 2)" : " (GOAL MISSED: at most 2)") << "\n";

    scene.setDocument(nullptr);
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    return 0;
}
