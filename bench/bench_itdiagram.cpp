// GUI-thread time of the IT diagram on the floor plan.
//
// The project holds 20 areas of 50 devices and 500 cables each (devices first: switch 0 has
// 48 cables, the rest join devices and anchors in turn); the hall's plan is shown with the
// diagram edited. It prints, each beside a floor measured in the same run:
//   - a refresh of the hall's items against as many plain QGraphicsPathItems with the same
//     paths made and dropped (goal: within 2×);
//   - one drag step of switch 0 (its 48 cables follow) against recomputing those 48 paths and
//     setPath on plain items (goal: within 3×);
//   - the drag step with 1,000, 5,000 and 20,000 diagram items in the project (goal: the
//     largest within 1.5× of the smallest: no scan of the whole diagram per step).

#include "app/actionmanager.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/floorplan.h"
#include "document/itdiagramitem.h"
#include "document/itdiagrammodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "graphics/graphicsitdiagramcableitem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsview.h"
#include "itdiagram/itdiagrammanager.h"
#include "support/benchtiming.h"
#include "support/documentbuilder.h"
#include "support/itdiagramtesting.h"
#include "support/testenvironment.h"

#include <QAction>
#include <QApplication>
#include <QGraphicsPathItem>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <memory>

namespace {

constexpr int kAreas = 20;
constexpr int kDevices = 50;
constexpr int kCables = 500;
constexpr int kAnchors = 100;
constexpr int kDragCables = 48;
constexpr int kRounds = 7;

QString areaUid(int area)
{
    return area == 0 ? QStringLiteral("area-hall") : QStringLiteral("area-%1").arg(area);
}

QString deviceUid(int area, int device)
{
    return QStringLiteral("D%1-%2").arg(area).arg(device);
}

QString anchorName(int anchor)
{
    return QStringLiteral("A%1").arg(anchor);
}

std::unique_ptr<Document> makeProject()
{
    QJsonArray anchors;
    for (int i = 0; i < kAnchors; ++i)
        anchors.append(QJsonObject{{"name", anchorName(i)}, {"area", "Hall"}, {"x", (i % 10) * 2000}, {"y", (i / 10) * 2000}});
    return DocumentBuilder::build(QString::fromUtf8(QJsonDocument(QJsonObject{{"anchors", anchors}}).toJson()));
}

// One area's devices and cables; `items` caps the area's share (0: all of it).
void fillArea(Document *document, int area, int items, QHash<QString, ITDiagramItem *> &table)
{
    const int devices = items ? qMin(items, kDevices) : kDevices;
    for (int d = 0; d < devices; ++d) {
        const QString type = d % 5 == 4 ? ITDiagramItem::Splitter : d % 5 == 3 ? ITDiagramItem::Injector : ITDiagramItem::Switch;
        ITDiagramItem *device = makeDevice(type, deviceUid(area, d), (d % 10) * 1900 + 300, (d / 10) * 1900 + 300, 0,
                                           QStringLiteral("Device %1").arg(d));
        device->setAreaUID(areaUid(area));
        table.insert(device->getUID(), device);
    }
    const int cables = items ? qMax(0, items - devices) : kCables;
    for (int c = 0; c < cables; ++c) {
        const ITDiagram::LinkPoint from{ITDiagramItem::Switch, deviceUid(area, c < kDragCables ? 0 : 5 * (c % 9 + 1))};
        ITDiagram::LinkPoint to;
        if (area == 0)
            to = {ITDiagramItem::WinAnchor, DocumentBuilder::anchor(document, anchorName(c % kAnchors))->getUID()};
        else
            to = {ITDiagramItem::Injector, deviceUid(area, 3 + 5 * (c % 10))};
        ITDiagramItem *cable = makeCable(QStringLiteral("C%1-%2").arg(area).arg(c), from, to,
                                         {{(c % 17) * 1000, (c % 13) * 1000, 0}, {(c % 7) * 2000, (c % 11) * 1500, 0}});
        cable->setAreaUID(areaUid(area));
        table.insert(cable->getUID(), cable);
    }
}

struct Plan
{
    explicit Plan(int totalItems)
        : document(makeProject())
    {
        QHash<QString, ITDiagramItem *> table;
        fillArea(document.get(), 0, 0, table);
        int left = totalItems - (kDevices + kCables);
        for (int area = 1; left > 0; ++area) {
            const int share = qMin(left, kDevices + kCables);
            fillArea(document.get(), area, share, table);
            left -= share;
        }
        document->getITDiagramModel()->setItems(table);
        SubLocation *hall = DocumentBuilder::area(document.get(), "Hall");
        document->getPlaceModel()->setCurrentObject(hall);
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        view = std::make_unique<GraphicsView>();
        view->resize(800, 600);
        view->setDocument(document.get());
        view->setFloorPlan(DocumentBuilder::plan(document.get(), "Hall"));
        ActionManager::getInstance()->findAction("action_edit_diagram")->setChecked(true);
        scene = view->getScene();
        manager = scene->findChild<ITDiagramManager *>();
        model = document->getITDiagramModel();
    }
    ~Plan()
    {
        ActionManager::getInstance()->findAction("action_edit_diagram")->setChecked(false);
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
        view.reset();
    }

    std::unique_ptr<Document> document;
    std::unique_ptr<GraphicsView> view;
    GraphicsScene *scene = nullptr;
    ITDiagramManager *manager = nullptr;
    ITDiagramModel *model = nullptr;
};

// One drag step of switch 0: its icon moves by a little, as the scene moves a dragged item.
qint64 dragStepNs(Plan &plan)
{
    GraphicsITDiagramItem *device = plan.manager->itemOf(plan.model->findItemByUID(deviceUid(0, 0)));
    int step = 0;
    return bestOfRoundsNs(kRounds * 5, [&] {
        ++step;
        device->setPos(device->pos() + QPointF(step % 2 ? 0.7 : -0.7, 0.3 * (step % 3 - 1)));
    });
}

QString ratio(qint64 value, qint64 floor)
{
    return QString::number(double(value) / double(qMax<qint64>(1, floor)), 'f', 2);
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestEnvironment::setApplicationIdentity();
    QObject owner;
    registerDiagramActions(&owner);
    QTextStream out(stdout);

    {
        Plan plan(kAreas * (kDevices + kCables));
        // The hall's paths, as the items draw them.
        QList<QPainterPath> paths;
        for (QGraphicsItem *item : plan.scene->items()) {
            if (item->type() == ITDiagramCableItemType)
                paths.append(static_cast<GraphicsITDiagramCableItem *>(item)->path());
            else if (item->type() == ITDiagramObjectItemType)
                paths.append([] { QPainterPath p; p.addRect(-18, -18, 36, 36); return p; }());
        }
        // The model's own share of a refresh: the connection rules over the whole project and
        // the search for the area's items.
        const qint64 validate = bestOfRoundsNs(kRounds, [&] { plan.model->validateCables(); });
        const qint64 byArea = bestOfRoundsNs(kRounds, [&] { plan.model->getItemsByAreaUID("area-hall"); });
        const qint64 refresh = bestOfRoundsNs(kRounds, [&] { plan.manager->refresh(true); });
        const qint64 refreshFloor = bestOfRoundsNs(kRounds, [&] {
            QList<QGraphicsPathItem *> items;
            for (const QPainterPath &path : qAsConst(paths)) {
                auto *item = new QGraphicsPathItem(path);
                plan.scene->addItem(item);
                items.append(item);
            }
            for (QGraphicsPathItem *item : qAsConst(items))
                item->boundingRect();
            qDeleteAll(items);
        });
        out << "area refresh (" << paths.size() << " items): " << refresh / 1000 << " us, floor "
            << refreshFloor / 1000 << " us, ratio " << ratio(refresh, refreshFloor) << " (goal <= 2); of it the model's "
            << "rule check of all " << plan.model->getAllItems().size() << " items " << validate / 1000
            << " us and search of the area's items " << byArea / 1000 << " us\n";

        const qint64 drag = dragStepNs(plan);
        QList<QGraphicsPathItem *> plain;
        for (int i = 0; i < kDragCables; ++i) {
            plain.append(new QGraphicsPathItem);
            plan.scene->addItem(plain.last());
        }
        const QList<ITDiagramItem *> cables = plan.model->getDependentCables(deviceUid(0, 0));
        const qint64 dragFloor = bestOfRoundsNs(kRounds * 5, [&] {
            for (int i = 0; i < cables.size() && i < plain.size(); ++i) {
                const QList<ITDiagram::Position> vertices = cables.at(i)->getLinkVertices();
                QPainterPath path;
                const QPointF origin = plan.scene->mapFromModel(QPointF(2000, 0));
                path.moveTo(0, 0);
                for (int v = vertices.size() - 1; v >= 0; --v)
                    path.lineTo(plan.scene->mapFromModel(QPointF(vertices.at(v).x, vertices.at(v).y)) - origin);
                path.lineTo(plan.scene->mapFromModel(QPointF(300, 300)) - origin);
                plain.at(i)->setPath(path);
            }
        });
        qDeleteAll(plain);
        out << "drag step of a switch with " << cables.size() << " cables: " << drag / 1000 << " us, floor "
            << dragFloor / 1000 << " us, ratio " << ratio(drag, dragFloor) << " (goal <= 3)\n";
    }

    qint64 smallest = 0;
    for (int total : {1000, 5000, 20000}) {
        Plan plan(total);
        const qint64 drag = dragStepNs(plan);
        if (!smallest)
            smallest = drag;
        out << "drag step with " << total << " items in the project: " << drag / 1000 << " us, ratio to 1,000 items "
            << ratio(drag, smallest) << " (goal <= 1.5)\n";
    }
    return 0;
}
