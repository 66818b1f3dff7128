// Cost of the schedule connectors on a large plan.
//
// One area with 1,000 anchors, a schedule of 3,000 connectors between them, 200 trackables
// and 50 zones, shown on the floor-plan scene with connectors and zones on. Printed: a full
// refresh of the scene beside the same refresh with connectors hidden (the floor; goal: at
// most 3 times the floor), and the time per anchor of pasting 10 and of pasting 100 anchors
// (each anchor inserted into the nodes model, then the weak refresh a paste ends with; goal:
// the two within 2 times of each other, since connectors are rebuilt once per paste and not
// once per anchor).

#include "app/startup.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "document/trackableobject.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "graphics/graphicsscene.h"
#include "support/benchtiming.h"
#include "support/documentbuilder.h"
#include "support/nodeitemfactory.h"
#include "support/sharedactions.h"
#include "support/testenvironment.h"
#include "winloc/winlocmodule.h"

#include <QAction>
#include <QApplication>
#include <QTextStream>

#include <memory>

namespace {

constexpr int kAnchors = 1000;
constexpr int kConnectors = 3000;
constexpr int kTrackables = 200;
constexpr int kZones = 50;
constexpr int kRounds = 5;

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

// Best time per anchor of pasting count anchors, in microseconds.
double pastePerAnchorUs(Document *document, GraphicsScene &scene, int count)
{
    NodesModel *nodes = document->getNodesModel();
    int serial = 0;
    const qint64 ns = bestOfRoundsNs(kRounds, [&] {
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("P%1-%2").arg(count).arg(serial++);
            auto *anchor = NodeItemFactory::anchor(name, name, QStringLiteral("area-hall"), 500.0 * i, 700);
            nodes->insertAnchor(anchor, true);
        }
        scene.onRefreshWeak();
    });
    return ns / 1000.0 / count;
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
    const QList<QAction *> actions = registerSharedActions(&owner, {"action_show_schedule_edges", "action_show_zones"});
    QTextStream out(stdout);

    auto document = DocumentBuilder::build();
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    fill(document.get());
    for (QAction *action : actions)
        action->setChecked(true);
    GraphicsScene scene;
    scene.setDocument(document.get());
    scene.setFloorPlan(DocumentBuilder::plan(document.get(), "Hall"));
    const int shown = scene.getConnectors().size();

    const double withMs = bestOfRoundsNs(kRounds, [&] { scene.refresh(true); }) / 1e6;
    actions.first()->setChecked(false);
    const double floorMs = bestOfRoundsNs(kRounds, [&] { scene.refresh(true); }) / 1e6;
    actions.first()->setChecked(true);
    const double ratio = withMs / floorMs;
    out << kAnchors << " anchors, " << shown << " connectors shown, " << kTrackables << " trackables, " << kZones
        << " zones: full refresh " << withMs << " ms, with connectors hidden (floor) " << floorMs << " ms, ratio "
        << ratio << (ratio <= 3 ? " (goal met: at most 3)" : " (goal missed: at most 3)") << "\n";

    const double ten = pastePerAnchorUs(document.get(), scene, 10);
    const double hundred = pastePerAnchorUs(document.get(), scene, 100);
    const double pasteRatio = qMax(ten, hundred) / qMin(ten, hundred);
    out << "paste of 10 anchors: " << ten << " us per anchor, of 100: " << hundred << " us per anchor, ratio "
        << pasteRatio << (pasteRatio <= 2 ? " (goal met: within 2)" : " (goal missed: within 2)") << "\n";

    scene.setDocument(nullptr);
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    return 0;
}
