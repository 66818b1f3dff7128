#include "app/actionmanager.h"
#include "app/vornsetting.h"
#include "app/startup.h"
#include "document/anchor.h"
#include "document/coveragelayer.h"
#include "document/coveragemodel.h"
#include "document/datanode.h"
#include "document/nodeparameters.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/floorplan.h"
#include "document/itdiagramitem.h"
#include "document/itdiagrammodel.h"
#include "document/nodesmodel.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "document/trackableobject.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsnodelabel.h"
#include "graphics/graphicsrasterimageitem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicstraceitem.h"
#include "graphics/graphicstrackitem.h"
#include "graphics/graphicsview.h"
#include "graphics/imagemanager.h"
#include "support/coveragetesting.h"
#include "support/documentbuilder.h"
#include "support/imagechecks.h"
#include "support/movingplan.h"
#include "support/itdiagramtesting.h"
#include "support/scriptedprompts.h"
#include "support/sharedactions.h"
#include "support/testenvironment.h"

#include <QAction>
#include <QApplication>
#include <QJsonObject>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPropertyAnimation>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>
#include <private/qabstractanimation_p.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// The grid hall shown at a zoom, in fits of the plan (kept in fitted), once the view is quiet.
struct RepaintPlan : MovingPlan
{
    using MovingPlan::MovingPlan;

    bool showZoomed(double zoom)
    {
        if (!show())
            return false;
        fitted = view.getScene()->scale();
        view.scaleView(zoom * fitted);
        return settle();
    }

    // The zoom at which the plan fits the view.
    double fitted = 0;
};

// Random steps of what changes a plan under the user's hand, the same for a seed whatever the
// view paints with: a marker moved, a marker selected or deselected, the view scrolled as the
// hand tool and the scroll bars scroll it, a wheel notch, an export, a tag's report and its
// glide; with kStillUnderTags, also changes of the plan's still part while a tag glides over
// it: an anchor near the tag's way selected, dragged by the pointer, renamed by the stream or
// hovered.
struct PlanSteps
{
    static constexpr int kViewSteps = 8;
    static constexpr int kStillUnderTags = 12;

    PlanSteps(RepaintPlan &plan, quint32 seed, double least, double most, int kinds)
        : plan(plan)
        , view(plan.view)
        , random(seed)
        , least(least)
        , most(most)
        , kinds(kinds)
        , markers(plan.view.getScene()->graphicsAnchorGetAll())
    {
    }

    // Markers in the view, the middle preferred: a scroll's repaint never reaches there.
    GraphicsAnchorItem *nearTheCentre()
    {
        const QRect middle = view.viewport()->rect().adjusted(150, 100, -150, -100);
        QList<GraphicsAnchorItem *> shown;
        for (GraphicsAnchorItem *marker : markers) {
            if (middle.contains(view.mapFromScene(marker->scenePos())))
                shown.append(marker);
        }
        return shown.isEmpty() ? markers.at(int(random.bounded(markers.size())))
                               : shown.at(int(random.bounded(shown.size())));
    }

    // A marker far from the one given, in the view where one is: a change there in the same
    // turn makes the repaint one of parts far apart, as tags gliding across the plan do.
    GraphicsAnchorItem *farFrom(const GraphicsAnchorItem *near) const
    {
        const QRect port = view.viewport()->rect();
        const QPointF at = view.mapFromScene(near->scenePos());
        GraphicsAnchorItem *far = markers.first();
        double distance = -1;
        for (GraphicsAnchorItem *marker : markers) {
            const QPoint place = view.mapFromScene(marker->scenePos());
            const double apart = QLineF(at, place).length() + (port.contains(place) ? 1e6 : 0);
            if (apart > distance) {
                distance = apart;
                far = marker;
            }
        }
        return far;
    }

    // The anchor marker nearest a tag's new place.
    GraphicsAnchorItem *nearestTo(const QPointF &modelPlace) const
    {
        const QPointF point = view.getScene()->mapFromModel(modelPlace);
        GraphicsAnchorItem *nearest = markers.first();
        for (GraphicsAnchorItem *marker : markers) {
            if (QLineF(marker->scenePos(), point).length() < QLineF(nearest->scenePos(), point).length())
                nearest = marker;
        }
        return nearest;
    }

    // Waits until every tag's glide has run a quarter of its time: part of it is shown.
    void partOfTheGlideShown() const
    {
        constexpr int kShownMs = 60;
        (void)QTest::qWaitFor([this] {
            for (const GraphicsTrackItem *tag : view.getScene()->graphicsTrackableGetAll()) {
                const QPropertyAnimation *glide = tag->getAnimation();
                if (glide && glide->currentTime() < kShownMs)
                    return false;
            }
            return true;
        });
    }

    // A tag reported in its room; where.
    QPointF reportATag(QString *what)
    {
        const int tag = int(random.bounded(3));
        const QRectF room = tagRoom(tag);
        const QPointF place(room.left() + random.bounded(room.width()), room.top() + random.bounded(room.height()));
        plan.report(tag, place);
        *what = QStringLiteral("T%1 reported at (%2, %3)").arg(tag + 1).arg(place.x()).arg(place.y());
        return place;
    }

    // Takes the next step; false (with what failed) where it could not be taken.
    bool next(QString *what)
    {
        switch (random.bounded(kinds)) {
        case 0: {
            GraphicsAnchorItem *marker = nearTheCentre();
            const QPointF by(random.bounded(-40, 41), random.bounded(-40, 41));
            GraphicsAnchorItem *far = farFrom(marker);
            marker->moveBy(by.x() / view.getScene()->scale(), by.y() / view.getScene()->scale());
            far->setSelected(!far->isSelected());
            *what = QStringLiteral("%1 moved by (%2, %3) px, %4 %5")
                        .arg(marker->getName())
                        .arg(by.x())
                        .arg(by.y())
                        .arg(far->getName(), far->isSelected() ? "selected" : "deselected");
            break;
        }
        case 1: {
            GraphicsAnchorItem *marker = nearTheCentre();
            GraphicsAnchorItem *far = farFrom(marker);
            marker->setSelected(!marker->isSelected());
            far->moveBy(1, 0);
            *what = QStringLiteral("%1 %2, %3 moved")
                        .arg(marker->getName(), marker->isSelected() ? "selected" : "deselected", far->getName());
            break;
        }
        case 2: {
            QScrollBar *bar = random.bounded(2) ? view.horizontalScrollBar() : view.verticalScrollBar();
            const int by = (random.bounded(2) ? 1 : -1) * int(random.bounded(1, 81));
            bar->setValue(bar->value() + by);
            *what = QStringLiteral("%1 scroll bar by %2 px")
                        .arg(bar == view.horizontalScrollBar() ? "horizontal" : "vertical")
                        .arg(by);
            break;
        }
        case 3: {
            // The hand tool: a press on the plan where no item is (an item would take the press),
            // a move along one axis or both, a release.
            // On a plan crowded with labels there may be no such place: then the press takes
            // whatever lies there.
            QPoint from;
            int tries = 0;
            do {
                from = QPoint(int(random.bounded(100, 500)), int(random.bounded(100, 300)));
            } while (view.itemAt(from) && ++tries < 1000);
            const int axes = int(random.bounded(3));
            const int by = (random.bounded(2) ? 1 : -1) * int(random.bounded(1, 61));
            const QPoint to = from + QPoint(axes != 1 ? by : 0, axes != 0 ? by : 0);
            view.setDragMode(QGraphicsView::ScrollHandDrag);
            plan.send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
            plan.send(QEvent::MouseMove, to, Qt::LeftButton, Qt::LeftButton);
            plan.send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
            *what = QStringLiteral("hand drag from (%1, %2) to (%3, %4)")
                        .arg(from.x())
                        .arg(from.y())
                        .arg(to.x())
                        .arg(to.y());
            break;
        }
        case 4: {
            const double notch = random.bounded(2) ? 0.12 : -0.12;
            view.scaleView(qBound(least, view.getScene()->scale() * std::pow(2.0, notch), most));
            *what = QStringLiteral("zoom to %1").arg(view.getScene()->scale());
            break;
        }
        case 5:
            *what = QStringLiteral("export");
            return !view.getScene()->renderExportImage().isNull();
        case 8: {
            GraphicsAnchorItem *marker = nearestTo(reportATag(what));
            // Part of the glide shown first.
            partOfTheGlideShown();
            marker->setSelected(!marker->isSelected());
            *what += QStringLiteral(", %1 %2 under it").arg(marker->getName(), marker->isSelected() ? "selected" : "deselected");
            break;
        }
        case 9: {
            GraphicsAnchorItem *marker = nearestTo(reportATag(what));
            partOfTheGlideShown();
            const QPoint from = view.mapFromScene(marker->scenePos());
            const QPoint to = from + QPoint(int(random.bounded(-30, 31)), int(random.bounded(-30, 31)));
            plan.grab(from, false);
            plan.dragTo((from + to) / 2);
            QTest::qWait(20);
            plan.dragTo(to);
            plan.drop(to);
            *what += QStringLiteral(", pointer dragged from %1 (%2, %3) to (%4, %5)")
                         .arg(marker->getName())
                         .arg(from.x())
                         .arg(from.y())
                         .arg(to.x())
                         .arg(to.y());
            break;
        }
        case 10: {
            GraphicsAnchorItem *marker = nearestTo(reportATag(what));
            partOfTheGlideShown();
            // The stream's word on the anchor: a name of another length, as its label shows it.
            Anchor *anchor = marker->getAnchorData();
            const QString name = anchor->getString(QStringLiteral("name")) + QStringLiteral("x");
            anchor->insert(QStringLiteral("name"), name);
            plan.document->getNodesModel()->notifyAnchorEvent(Update, anchor, false);
            *what += QStringLiteral(", the anchor under it renamed %1 by the stream").arg(name);
            break;
        }
        case 11: {
            GraphicsAnchorItem *marker = nearestTo(reportATag(what));
            partOfTheGlideShown();
            const QPoint at = view.mapFromScene(marker->scenePos()) + QPoint(1, 1);
            plan.send(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
            *what += QStringLiteral(", pointer rests at (%1, %2) on %3").arg(at.x()).arg(at.y()).arg(marker->getName());
            break;
        }
        default:
            reportATag(what);
            break;
        }
        return true;
    }

    RepaintPlan &plan;
    GraphicsView &view;
    QRandomGenerator random;
    const double least;
    const double most;
    const int kinds;
    const QList<GraphicsAnchorItem *> markers;
};

// What a repaint of the whole view shows of the plan as it is.
QImage wholeRepaint(QGraphicsView &view)
{
    view.viewport()->repaint();
    return shownImage(view);
}

// Ends the tags' glides where they go: what a glide shows on the way is not the case.
void endGlides(RepaintPlan &plan)
{
    for (const GraphicsTrackItem *tag : plan.view.getScene()->graphicsTrackableGetAll()) {
        if (QPropertyAnimation *glide = tag->getAnimation())
            glide->setCurrentTime(glide->totalDuration());
    }
}

// The fitted plan with moving items whose rectangles cover it: T1 glides from one corner of the
// hall to the opposite one, so that its trace runs along the diagonal (its rectangle covers the
// view, its stroke only the diagonal), and T2 and T3 stand at the other two corners.
bool coverWithMovingItems(RepaintPlan &plan)
{
    plan.report(0, QPointF(-2900, 1900));
    endGlides(plan);
    if (!plan.settle())
        return false;
    plan.report(0, QPointF(2900, -1900));
    plan.report(1, QPointF(-2900, -1900));
    plan.report(2, QPointF(2900, 1900));
    endGlides(plan);
    return plan.settle();
}

// The fitted plan shown and covered by moving items as above.
bool showCovered(RepaintPlan &plan)
{
    return plan.showZoomed(1.0) && coverWithMovingItems(plan);
}

// The anchor marker nearest the middle of the view among those well away from where the moving
// items paint (the traces' strokes and the tags): what changes there is the still part's alone.
GraphicsAnchorItem *markerAwayFromMovingItems(GraphicsView &view)
{
    constexpr double kAway = 40;
    QVector<QLineF> strokes;
    QVector<QPointF> tags;
    for (const GraphicsTrackItem *tag : view.getScene()->graphicsTrackableGetAll()) {
        tags.append(view.mapFromScene(tag->scenePos()));
        if (const GraphicsTraceItem *trace = tag->getTrace()) {
            const QList<QPointF> &points = trace->positions();
            for (int i = 0; i + 1 < points.size(); ++i)
                strokes.append(QLineF(view.mapFromScene(points.at(i)), view.mapFromScene(points.at(i + 1))));
        }
    }
    const auto away = [&](const QPointF &at) {
        for (const QPointF &tag : qAsConst(tags)) {
            if (QLineF(tag, at).length() < kAway)
                return false;
        }
        for (const QLineF &stroke : qAsConst(strokes)) {
            const QPointF along = stroke.p2() - stroke.p1();
            const double squared = QPointF::dotProduct(along, along);
            const double t = squared > 0 ? qBound(0.0, QPointF::dotProduct(at - stroke.p1(), along) / squared, 1.0) : 0;
            if (QLineF(stroke.p1() + t * along, at).length() < kAway)
                return false;
        }
        return true;
    };
    const QPointF middle = view.viewport()->rect().center();
    GraphicsAnchorItem *best = nullptr;
    for (GraphicsAnchorItem *marker : view.getScene()->graphicsAnchorGetAll()) {
        const QPointF at = view.mapFromScene(marker->scenePos());
        if (away(at) && (!best || QLineF(at, middle).length() < QLineF(view.mapFromScene(best->scenePos()), middle).length()))
            best = marker;
    }
    return best;
}

// A still item of the plan painted in a colour it is not told of: only a repaint that draws it
// shows a new one, as the plan's picture or an ageing state shows through the scene's update.
class UntoldColourItem : public QGraphicsRectItem
{
public:
    using QGraphicsRectItem::QGraphicsRectItem;
    static QColor colour;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        painter->fillRect(rect(), colour);
    }
};
QColor UntoldColourItem::colour = Qt::darkCyan;

// What a row of the table below works on: the plan with moving items whose rectangles cover the
// view, an anchor marker near the middle of the view away from their strokes, and a still item
// of the plan's own beside the marker.
struct StillFixture
{
    RepaintPlan &plan;
    GraphicsView &view;
    GraphicsScene *scene;
    NodesModel *nodes;
    GraphicsAnchorItem *marker;
    Anchor *anchor;
    // The marker's place in the view.
    QPoint at;
    UntoldColourItem *item;

    // The marker of tag T<number>.
    GraphicsTrackItem *tag(int number) const { return plan.tagMarker(number - 1); }

    QPoint placeOf(const QGraphicsItem *item) const { return view.mapFromScene(item->scenePos()); }

    // The model's place (mm) at a point of the view.
    QPointF modelPlace(const QPoint &point) const { return scene->mapToModel(view.mapToScene(point)); }

    void send(QEvent::Type type, const QPoint &to, Qt::MouseButton button, Qt::MouseButtons held) const
    {
        plan.send(type, to, button, held);
    }

    // Picks the entry of the plan's context menu at a point of the view, as the view builds the
    // menu there, through its submenus (titles and entries without their '&').
    bool pickFromMenu(const QPoint &point, const QStringList &path) const
    {
        QList<QGraphicsItem *> selected = scene->selectedItems();
        QList<QGraphicsItem *> under = GraphicsNodeLabel::actedOn(view.items(point));
        std::unique_ptr<QMenu> menu(scene->initContextMenu(view.mapToScene(point), selected, under));
        QMenu *level = menu.get();
        for (int i = 0; level && i < path.size(); ++i) {
            QAction *found = nullptr;
            for (QAction *entry : level->actions()) {
                if (QString(entry->text()).remove(QLatin1Char('&')) == path.at(i))
                    found = entry;
            }
            if (!found)
                return false;
            if (i + 1 < path.size()) {
                level = found->menu();
            } else {
                if (!found->isEnabled())
                    return false;
                found->trigger();
                return true;
            }
        }
        return false;
    }

    // Tag T<number> reported at a place of the view, its glide ended: the moving part stands
    // where the row wants it.
    void reportAt(int number, const QPoint &point) const
    {
        plan.report(number - 1, modelPlace(point));
        endGlides(plan);
    }

    QString anchorMenu() const { return QStringLiteral("Anchor: '%1'").arg(marker->getName()); }
    QString tagMenu(int number) const { return QStringLiteral("Trackable: 'T%1'").arg(number); }
};

// The fixture of a still change on a plan shown covered: a marker away from the moving items,
// and beside it, at its height, an item that tells the view nothing of its changes. No marker
// (and no item) when the plan has none there.
StillFixture stillFixtureOn(RepaintPlan &plan)
{
    GraphicsView &view = plan.view;
    GraphicsScene *scene = view.getScene();
    GraphicsAnchorItem *marker = markerAwayFromMovingItems(view);
    if (!marker)
        return StillFixture{plan, view, scene, plan.document->getNodesModel(), nullptr, nullptr, QPoint(), nullptr};
    const QPoint at = view.mapFromScene(marker->scenePos());
    auto *item = new UntoldColourItem(QRectF(view.mapToScene(at + QPoint(12, -30)), QSizeF(30 / scene->scale(), 20 / scene->scale())));
    item->setZValue(marker->zValue());
    scene->addItem(item);
    return StillFixture{plan, view, scene, plan.document->getNodesModel(), marker, marker->getAnchorData(), at, item};
}

// A case's set-up run on the fixture, then the settled view repainted once, so that its kept
// pictures are up to date before the change: the view as it then shows. False when the set-up
// or a settle failed.
bool shownAfterSetUp(StillFixture &fixture, const std::function<void(StillFixture &)> &before, QImage *shown)
{
    if (before) {
        before(fixture);
        if (QTest::currentTestFailed())
            return false;
    }
    if (!fixture.plan.settle())
        return false;
    fixture.view.viewport()->repaint();
    if (!fixture.plan.settle())
        return false;
    *shown = shownImage(fixture.view);
    return true;
}

QAction *sharedAction(const char *name)
{
    return ActionManager::getInstance()->findAction(QString::fromLatin1(name));
}

// A zone of the hall: a square of 600 mm round a place of the view.
Zone *zoneAround(const StillFixture &f, const QPoint &point, const QString &name)
{
    const QPointF centre = f.modelPlace(point);
    auto *zone = new Zone();
    zone->setName(name);
    zone->setAreaUID(QStringLiteral("area-hall"));
    zone->setPoints({centre + QPointF(-300, -300), centre + QPointF(300, -300), centre + QPointF(300, 300),
                     centre + QPointF(-300, 300)});
    return zone;
}

// A circle of coverage round the marker's anchor, in the coverage model.
CoverageLayer *coverageAround(const StillFixture &f, int radiusMm)
{
    const QPointF centre = f.modelPlace(f.at);
    CoverageLayer *circle = makeCoverageLayer(QStringLiteral("0D"), {centre.toPoint()}, QStringLiteral("area-hall"));
    circle->setRadius(radiusMm);
    f.plan.document->getCoverageModel()->insertLayer(nullptr, circle, true);
    return circle;
}

// A connector of the shown schedule from the marker's anchor to another.
TDOAScheduleItem *connectorFrom(const StillFixture &f, const QString &to)
{
    TDOAModel *tdoa = f.plan.document->getTDOAModel();
    if (!tdoa->getSelectedSchedule()) {
        auto *schedule = new TDOASchedule;
        schedule->setName(QStringLiteral("S"));
        tdoa->insertSchedule(schedule);
        tdoa->selectSchedule(schedule);
    }
    auto *item = new TDOAScheduleItem(nullptr);
    item->insert(QStringLiteral("src_uid"), f.anchor->getUID());
    item->insert(QStringLiteral("dst_uid"), to);
    tdoa->insertScheduleItem(item);
    return item;
}

// The anchor next to the marker's in the grid, on its right or its left.
QString neighbourOf(const StillFixture &f)
{
    // Read from the anchor: its marker may be gone by the change.
    const int number = f.anchor->getName().mid(1).toInt();
    return QStringLiteral("A%1").arg(number % 2 ? number + 1 : number - 1);
}

// Anchor "New" (uid "A-new") below the marker, added to the project without a node.
void addAnchorBelow(const StillFixture &f)
{
    auto *added = new Anchor();
    added->insert(QStringLiteral("uid"), QStringLiteral("A-new"));
    added->insert(QStringLiteral("name"), QStringLiteral("New"));
    added->insert(QStringLiteral("sublocation_uid"), QStringLiteral("area-hall"));
    added->insert(QStringLiteral("show"), true);
    const QPointF place = f.modelPlace(f.at + QPoint(0, 45));
    added->insert(QStringLiteral("loc_x"), place.x());
    added->insert(QStringLiteral("loc_y"), place.y());
    f.nodes->insertAnchor(added, true);
}

// A switch of the hall's IT diagram below the marker, in the diagram model.
ITDiagramItem *switchBelow(const StillFixture &f)
{
    const QPointF place = f.modelPlace(f.at + QPoint(0, 40));
    ITDiagramItem *device = makeDevice(ITDiagramItem::Switch, QStringLiteral("IT-switch"), qRound(place.x()), qRound(place.y()));
    device->setAreaUID(QStringLiteral("area-hall"));
    f.plan.document->getITDiagramModel()->insertItem(nullptr, device, true);
    return device;
}

ITDiagramItem *theSwitch(const StillFixture &f)
{
    return f.plan.document->getITDiagramModel()->findItemByUID(QStringLiteral("IT-switch"));
}

// The stream's heartbeat of the marker's node naming its parent on the radio (none: empty).
void heartbeatWithParent(const StillFixture &f, const QString &parentMac)
{
    const QJsonObject data{{"action", "HB"},
                           {"mac", f.marker->getMac()},
                           {"plist", QJsonObject{{"parent", parentMac}}}};
    f.nodes->onReceiveNotify(QJsonObject{{"params", QJsonObject{{"data", data}}}});
}

// The stream's report of a parameter of the marker's node.
void parameterOfNode(const StillFixture &f, const QString &key, const QJsonValue &value)
{
    const QJsonObject data{{"mac", f.marker->getMac()}, {"plist", QJsonObject{{key, value}}}};
    f.nodes->onReceiveParam(QJsonObject{{"params", QJsonObject{{"data", data}}}});
}

QString neighbourMac(const StillFixture &f)
{
    return DocumentBuilder::anchor(f.plan.document.get(), neighbourOf(f))->getChildNode()->getMac();
}

// Counts the repaints of a widget that reach a rectangle of it.
class PaintsOver : public QObject
{
public:
    PaintsOver(QWidget *widget, const QRect &rect)
        : m_rect(rect)
    {
        widget->installEventFilter(this);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && static_cast<QPaintEvent *>(event)->region().intersects(m_rect))
            ++paints;
        return false;
    }

private:
    QRect m_rect;
};

// A change of what the plan draws, as the user or the system makes it: what it sets up before
// the plan is drawn as it was (may be empty), and the change.
struct PlanChange
{
    QString where;
    QString what;
    std::function<void(StillFixture &)> before;
    std::function<void(StillFixture &)> change;
};

// Every command and notice that changes what the plan draws, by where it comes from: the
// Anchors and Trackables lists and the items' dialogs, the plan's context menu, its toolbar's
// switches, the stream, the models' notices, the picture store, the pointer, and the plan's
// own items and repaints.
const QVector<PlanChange> &planChanges()
{
    // T2 stands in the view, away from the marker.
    const auto inView = [](StillFixture &f) { f.reportAt(2, f.at + QPoint(-120, 70)); };
    const auto renamedByTheStream = [](StillFixture &f) {
        f.anchor->insert(QStringLiteral("name"), QStringLiteral("Renamed by the stream"));
        f.nodes->notifyAnchorEvent(Update, f.anchor, false);
    };
    static const QVector<PlanChange> changes{
        // The lists and dialogs.
        {"Anchors list", "anchor unticked",
         {},
         [](StillFixture &f) {
             f.anchor->setShowInGraph(false);
             f.nodes->notifyAnchorEvent(Update, f.anchor, false);
         }},
        {"Anchors list", "anchor ticked again",
         [](StillFixture &f) {
             f.anchor->setShowInGraph(false);
             f.nodes->notifyAnchorEvent(Update, f.anchor, false);
         },
         [](StillFixture &f) {
             f.anchor->setShowInGraph(true);
             f.nodes->notifyAnchorEvent(Update, f.anchor, false);
         }},
        {"anchor's dialog", "anchor moved",
         {},
         [](StillFixture &f) {
             f.anchor->insert(QStringLiteral("loc_x"), f.anchor->getDouble(QStringLiteral("loc_x"), 0) + 150);
             f.nodes->notifyAnchorEvent(Update, f.anchor, false);
         }},
        {"Trackables list", "tag made the installer's badge",
         inView,
         [](StillFixture &f) { f.nodes->setUserBadge(f.tag(2)->getTrackData()); }},
        // The plan's context menu.
        {"context menu", "anchor locked",
         {},
         [](StillFixture &f) { QVERIFY(f.pickFromMenu(f.at, {f.anchorMenu(), QStringLiteral("Lock")})); }},
        {"context menu", "anchor deleted",
         {},
         [](StillFixture &f) {
             ScriptedPrompts prompts;
             prompts.answerMessage(QMessageBox::Yes);
             QVERIFY(f.pickFromMenu(f.at, {f.anchorMenu(), QStringLiteral("Delete")}));
         }},
        {"context menu", "tag hidden",
         inView,
         [](StillFixture &f) { QVERIFY(f.pickFromMenu(f.placeOf(f.tag(2)), {f.tagMenu(2), QStringLiteral("Hide")})); }},
        {"context menu", "tag deleted",
         inView,
         [](StillFixture &f) {
             ScriptedPrompts prompts;
             prompts.answerMessage(QMessageBox::Yes);
             QVERIFY(f.pickFromMenu(f.placeOf(f.tag(2)), {f.tagMenu(2), QStringLiteral("Delete")}));
         }},
        {"context menu", "tag set as the installer's badge",
         inView,
         [](StillFixture &f) {
             QVERIFY(f.pickFromMenu(f.placeOf(f.tag(2)), {f.tagMenu(2), QStringLiteral("Set as installer badge")}));
         }},
        {"context menu", "badge pin dropped",
         {},
         [](StillFixture &f) { QVERIFY(f.pickFromMenu(f.at + QPoint(0, 40), {QStringLiteral("Drop Pin")})); }},
        {"context menu", "badge pin deleted",
         [](StillFixture &f) { QVERIFY(f.pickFromMenu(f.at + QPoint(0, 40), {QStringLiteral("Drop Pin")})); },
         [](StillFixture &f) { QVERIFY(f.pickFromMenu(f.at, {QStringLiteral("Delete pin")})); }},
        // The toolbar's and menus' switches.
        {"toolbar", "zones shown",
         [](StillFixture &f) { f.plan.document->getZoneModel()->insertZone(zoneAround(f, f.at, QStringLiteral("Bay"))); },
         [](StillFixture &) { sharedAction("action_show_zones")->trigger(); }},
        {"toolbar", "zones hidden",
         [](StillFixture &f) {
             sharedAction("action_show_zones")->trigger();
             f.plan.document->getZoneModel()->insertZone(zoneAround(f, f.at, QStringLiteral("Bay")));
         },
         [](StillFixture &) { sharedAction("action_show_zones")->trigger(); }},
        {"toolbar", "connectors shown",
         [](StillFixture &f) { connectorFrom(f, neighbourOf(f)); },
         [](StillFixture &) { sharedAction("action_show_schedule_edges")->setChecked(true); }},
        {"toolbar", "connectors hidden",
         [](StillFixture &f) {
             sharedAction("action_show_schedule_edges")->setChecked(true);
             connectorFrom(f, neighbourOf(f));
         },
         [](StillFixture &) { sharedAction("action_show_schedule_edges")->setChecked(false); }},
        {"toolbar", "coverage shown",
         [](StillFixture &f) { coverageAround(f, 400); },
         [](StillFixture &) { sharedAction("action_show_coverage")->setChecked(true); }},
        {"toolbar", "coverage hidden",
         [](StillFixture &f) {
             coverageAround(f, 400);
             sharedAction("action_show_coverage")->setChecked(true);
         },
         [](StillFixture &) { sharedAction("action_show_coverage")->setChecked(false); }},
        {"toolbar", "picture editor opened",
         {},
         [](StillFixture &) { sharedAction("action_image_editor")->setChecked(true); }},
        {"toolbar", "picture editor closed",
         [](StillFixture &) { sharedAction("action_image_editor")->setChecked(true); },
         [](StillFixture &) { sharedAction("action_image_editor")->setChecked(false); }},
        {"toolbar", "scale line shown",
         {},
         [](StillFixture &) { sharedAction("action_zoom_ruller")->setChecked(true); }},
        // The stream.
        {"stream", "anchor renamed",
         {},
         renamedByTheStream},
        {"stream", "badge pin's caption after its tag moved",
         [inView](StillFixture &f) {
             inView(f);
             f.nodes->setUserBadge(f.tag(2)->getTrackData());
             QVERIFY(f.pickFromMenu(f.at + QPoint(0, 40), {QStringLiteral("Drop Pin")}));
         },
         [](StillFixture &f) { f.reportAt(2, f.placeOf(f.tag(2)) + QPoint(-40, 30)); }},
        {"stream", "tag reported under the anchor",
         {},
         [](StillFixture &f) { f.reportAt(2, f.at); }},
        // The models' notices.
        {"model", "anchor removed from the project",
         {},
         [](StillFixture &f) { f.nodes->removeAnchor(f.anchor, true); }},
        {"model", "anchor added to the project",
         {},
         [](StillFixture &f) { addAnchorBelow(f); }},
        {"model", "zone added",
         [](StillFixture &) { sharedAction("action_show_zones")->trigger(); },
         [](StillFixture &f) { f.plan.document->getZoneModel()->insertZone(zoneAround(f, f.at, QStringLiteral("Bay"))); }},
        {"model", "zone renamed",
         [](StillFixture &f) {
             sharedAction("action_show_zones")->trigger();
             f.plan.document->getZoneModel()->insertZone(zoneAround(f, f.at, QStringLiteral("Bay")));
         },
         [](StillFixture &f) {
             Zone *zone = f.plan.document->getZoneModel()->getZones().constFirst();
             zone->setName(QStringLiteral("Loading bay of the north hall"));
             f.plan.document->getZoneModel()->updateZone(zone);
         }},
        {"model", "zone removed",
         [](StillFixture &f) {
             sharedAction("action_show_zones")->trigger();
             f.plan.document->getZoneModel()->insertZone(zoneAround(f, f.at, QStringLiteral("Bay")));
         },
         [](StillFixture &f) {
             f.plan.document->getZoneModel()->removeZone(f.plan.document->getZoneModel()->getZones().constFirst());
         }},
        {"model", "connector added to the schedule",
         [](StillFixture &) { sharedAction("action_show_schedule_edges")->setChecked(true); },
         [](StillFixture &f) { connectorFrom(f, neighbourOf(f)); }},
        {"model", "coverage shape changed",
         [](StillFixture &f) {
             coverageAround(f, 400);
             sharedAction("action_show_coverage")->setChecked(true);
         },
         [](StillFixture &f) {
             CoverageModel *coverage = f.plan.document->getCoverageModel();
             CoverageLayer *circle = coverage->getAllLayers().constFirst();
             circle->setRadius(900);
             coverage->updateLayer(nullptr, circle, true);
         }},
        {"toolbar", "parent links shown",
         [](StillFixture &f) { heartbeatWithParent(f, neighbourMac(f)); },
         [](StillFixture &) { sharedAction("action_show_parents")->setChecked(true); }},
        {"toolbar", "IT diagram shown",
         [](StillFixture &f) { switchBelow(f); },
         [](StillFixture &) { sharedAction("action_show_diagram")->setChecked(true); }},
        {"stream", "heartbeat names the anchor's parent",
         [](StillFixture &) { sharedAction("action_show_parents")->setChecked(true); },
         [](StillFixture &f) { heartbeatWithParent(f, neighbourMac(f)); }},
        {"stream", "heartbeat clears the anchor's parent",
         [](StillFixture &f) {
             sharedAction("action_show_parents")->setChecked(true);
             heartbeatWithParent(f, neighbourMac(f));
         },
         [](StillFixture &f) { heartbeatWithParent(f, QString()); }},
        // A heartbeat repeats what the marker shows: what changes after one shows all the same,
        // told by a notice or only by the next heartbeat.
        {"stream", "anchor locked after a heartbeat",
         [](StillFixture &f) { heartbeatWithParent(f, QString()); },
         [](StillFixture &f) {
             f.anchor->insert(QStringLiteral("locked"), true);
             f.nodes->notifyAnchorEvent(Update, f.anchor, false);
         }},
        {"stream", "anchor renamed after a heartbeat",
         [](StillFixture &f) { heartbeatWithParent(f, QString()); },
         renamedByTheStream},
        {"stream", "node turned router, shown by its next heartbeat",
         [](StillFixture &f) { heartbeatWithParent(f, QString()); },
         [](StillFixture &f) {
             f.anchor->getChildNode()->getParameters()->insert(QStringLiteral("nwk_cfg"), QJsonObject{{"router", true}});
             heartbeatWithParent(f, QString());
         }},
        // The stream's parameters reach the node without a notice of the anchor: the marker
        // shows them from the node's next heartbeat on.
        {"stream", "router flag received, then a heartbeat",
         [](StillFixture &f) { heartbeatWithParent(f, QString()); },
         [](StillFixture &f) {
             parameterOfNode(f, QStringLiteral("nwk_cfg"), QJsonObject{{"router", true}});
             heartbeatWithParent(f, QString());
         }},
        {"stream", "sync slot received (the node's role), then a heartbeat",
         [](StillFixture &f) { heartbeatWithParent(f, QString()); },
         [](StillFixture &f) {
             parameterOfNode(f, QStringLiteral("sync_slot"), QJsonObject{{"slot", 7}, {"addr", "0001"}});
             heartbeatWithParent(f, QString());
         }},
        // The preferences (the "View" menu's name and MAC switches).
        {"preferences", "anchor names hidden",
         {},
         [](StillFixture &) {
             VornSetting *settings = VornSetting::getInstance();
             settings->insert(QStringLiteral("show_anchor_name"), false);
             settings->notifyChanged(QStringLiteral("show_anchor_name"), false);
         }},
        {"stream", "node created, then given to a new anchor",
         [](StillFixture &f) { addAnchorBelow(f); },
         [](StillFixture &f) {
             const QString mac = QStringLiteral("00CC000000000001");
             const QJsonObject data{{"action", "created"},
                                    {"object", "NODE"},
                                    {"plist", QJsonObject{{"uid", "node-new"}, {"mac_address", mac}, {"name", mac}}}};
             f.nodes->onReceiveNotify(QJsonObject{{"params", QJsonObject{{"data", data}}}});
             QVERIFY(f.nodes->findNodeByMac(mac));
             f.nodes->createAssociation(f.nodes->findAnchorByUID(QStringLiteral("A-new")), mac);
         }},
        // The IT diagram, shown on the plan.
        {"model", "IT device added",
         [](StillFixture &) { sharedAction("action_show_diagram")->setChecked(true); },
         [](StillFixture &f) { switchBelow(f); }},
        {"model", "IT device moved",
         [](StillFixture &f) {
             sharedAction("action_show_diagram")->setChecked(true);
             switchBelow(f);
         },
         [](StillFixture &f) {
             ITDiagramItem *device = theSwitch(f);
             const QPointF place = f.modelPlace(f.at + QPoint(40, 40));
             device->setObjectPosition(qRound(place.x()), qRound(place.y()), 0);
             f.plan.document->getITDiagramModel()->updateItem(nullptr, device, true);
         }},
        {"model", "IT device removed",
         [](StillFixture &f) {
             sharedAction("action_show_diagram")->setChecked(true);
             switchBelow(f);
         },
         [](StillFixture &f) { f.plan.document->getITDiagramModel()->deleteItem(nullptr, theSwitch(f), true); }},
        // The picture store.
        {"picture store", "new floor-plan picture",
         {},
         [](StillFixture &f) {
             auto *picture = static_cast<GraphicsRasterImageItem *>(f.scene->getFirstItemOfType(RasterImageItemType));
             QVERIFY(picture);
             // One colour: sampled alike wherever a repaint starts.
             QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
             image.fill(QColor(250, 235, 200));
             picture->onImageReceived(picture->floorPlanUID(), ImageManager::FullImage, image, image.size());
         }},
        // The pointer.
        {"pointer", "anchor selected by a click",
         {},
         [](StillFixture &f) {
             QTest::mouseClick(f.view.viewport(), Qt::LeftButton, Qt::NoModifier, f.at);
             QVERIFY(f.marker->isSelected());
         }},
        {"pointer", "anchor hovered",
         {},
         [](StillFixture &f) { f.send(QEvent::MouseMove, f.at + QPoint(1, 1), Qt::NoButton, Qt::NoButton); }},
        {"pointer", "tag clicked",
         inView,
         [](StillFixture &f) {
             QTest::mouseClick(f.view.viewport(), Qt::LeftButton, Qt::NoModifier, f.placeOf(f.tag(2)));
             QVERIFY(f.tag(2)->isSelected());
         }},
        {"pointer", "tag hovered",
         inView,
         [](StillFixture &f) { f.send(QEvent::MouseMove, f.placeOf(f.tag(2)) + QPoint(1, 1), Qt::NoButton, Qt::NoButton); }},
        {"pointer", "tag under the anchor clicked",
         [](StillFixture &f) { f.reportAt(2, f.at); },
         [](StillFixture &f) { QTest::mouseClick(f.view.viewport(), Qt::LeftButton, Qt::NoModifier, f.at); }},
        {"pointer", "tag under the anchor hovered",
         [](StillFixture &f) { f.reportAt(2, f.at); },
         [](StillFixture &f) { f.send(QEvent::MouseMove, f.at + QPoint(1, 1), Qt::NoButton, Qt::NoButton); }},
        // The plan's own items and repaints.
        {"plan's item", "added",
         [](StillFixture &f) { f.scene->removeItem(f.item); },
         [](StillFixture &f) { f.scene->addItem(f.item); }},
        {"plan's item", "recoloured",
         {},
         [](StillFixture &f) {
             UntoldColourItem::colour = Qt::red;
             f.item->update();
         }},
        {"plan's item", "hidden",
         {},
         [](StillFixture &f) { f.item->hide(); }},
        {"plan's item", "shown again",
         [](StillFixture &f) { f.item->hide(); },
         [](StillFixture &f) { f.item->show(); }},
        {"plan's item", "deleted",
         {},
         [](StillFixture &f) {
             delete f.item;
             f.item = nullptr;
         }},
        {"plan's item", "colour shown by the scene's whole update",
         {},
         [](StillFixture &f) {
             UntoldColourItem::colour = Qt::magenta;
             f.scene->update();
         }},
        {"timer", "a state that ages, shown by the timed repaint",
         {},
         [](StillFixture &f) {
             UntoldColourItem::colour = Qt::cyan;
             auto *timer = f.scene->findChild<QTimer *>(QStringLiteral("repaintTimer"));
             QVERIFY(timer);
             QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
         }},
        {"plan's item", "colour shown by an update of its place",
         {},
         [](StillFixture &f) {
             UntoldColourItem::colour = Qt::yellow;
             f.scene->update(f.item->sceneBoundingRect());
         }},
    };
    return changes;
}

// A still item moved or reshaped by code that tells the view nothing of it: what a row sets up
// before the plan is drawn as it was (may be empty), and the change, which gives a point of the
// view within the item's new place.
struct UntoldChange
{
    QString what;
    std::function<void(StillFixture &)> before;
    std::function<QPoint(StillFixture &)> change;
};

const QVector<UntoldChange> &untoldChanges()
{
    static const QVector<UntoldChange> changes{
        {"plan's item moved",
         {},
         [](StillFixture &f) {
             f.item->moveBy(40 / f.scene->scale(), 30 / f.scene->scale());
             return f.view.mapFromScene(f.item->sceneBoundingRect().center());
         }},
        {"plan's item made smaller",
         {},
         [](StillFixture &f) {
             const QRectF was = f.item->rect();
             f.item->setRect(QRectF(was.topLeft(), was.size() / 3));
             return f.view.mapFromScene(f.item->sceneBoundingRect().center());
         }},
        {"IT device moved by the model",
         [](StillFixture &f) {
             sharedAction("action_show_diagram")->setChecked(true);
             switchBelow(f);
         },
         [](StillFixture &f) {
             ITDiagramItem *device = theSwitch(f);
             const QPoint to = f.at + QPoint(40, 40);
             const QPointF place = f.modelPlace(to);
             device->setObjectPosition(qRound(place.x()), qRound(place.y()), 0);
             f.plan.document->getITDiagramModel()->updateItem(nullptr, device, true);
             return to;
         }},
    };
    return changes;
}

// What the view went through before a change: its marker drawn as the view showed it, under a tag,
// repainted in part (as a repaint of what lies next to it draws a few of its pixels), next to a
// marker the pointer rests on, or shown by a second view as well.
const QStringList &statesBefore()
{
    static const QStringList states{QStringLiteral("as shown"), QStringLiteral("half under a tag"),
                                    QStringLiteral("repainted in part"), QStringLiteral("next to a hovered marker"),
                                    QStringLiteral("in a second view")};
    return states;
}

// Brings the fixture's marker into the state; a second view, when the state has one, is made.
void enterState(StillFixture &f, const QString &state, std::unique_ptr<QGraphicsView> *second)
{
    if (state == QLatin1String("half under a tag")) {
        // T3: the rows move T2 themselves.
        f.reportAt(3, f.at + QPoint(-12, 2));
    } else if (state == QLatin1String("repainted in part")) {
        f.view.viewport()->repaint(QRect(f.at + QPoint(-13, -6), QSize(7, 12)));
    } else if (state == QLatin1String("next to a hovered marker")) {
        GraphicsAnchorItem *neighbour = f.plan.anchorMarker(neighbourOf(f));
        QVERIFY(neighbour);
        f.send(QEvent::MouseMove, f.placeOf(neighbour), Qt::NoButton, Qt::NoButton);
    } else if (state == QLatin1String("in a second view")) {
        *second = std::make_unique<QGraphicsView>(f.scene);
        QGraphicsView &other = **second;
        other.setFrameShape(QFrame::NoFrame);
        other.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        other.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        other.resize(300, 200);
        other.setTransform(f.view.transform());
        other.centerOn(f.view.mapToScene(f.at));
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        other.viewport()->repaint();
    }
}

} // namespace

// Levels a channel of a trace's pixel may round to between a repaint of a part of the view and
// one of the whole: the raster engine steps a gradient along a row from where the row's run
// starts, in fixed point rounded once more in its vector code; the trace keeps the steps whole,
// and what is left is a level now and then.
constexpr int kGradientRounding = 1;

class TestGraphicsViewRepaint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void repaintsInPiecesShowWhatAWholeRepaintShows_data();
    void repaintsInPiecesShowWhatAWholeRepaintShows();
    void reloadShowsWhatAWholeRepaintShows_data();
    void reloadShowsWhatAWholeRepaintShows();
    void eachChangeShowsAsAWholeRepaintShowsIt_data();
    void eachChangeShowsAsAWholeRepaintShowsIt();
    void rubberBandShowsWithTagsShown();
    void aMarkerMovedShowsNothingWhereItWas_data();
    void aMarkerMovedShowsNothingWhereItWas();
    void anUntoldChangeShowsNothingWhereTheItemWas_data();
    void anUntoldChangeShowsNothingWhereTheItemWas();

private:
    QList<QAction *> m_actions;
};

void TestGraphicsViewRepaint::initTestCase()
{
    StartUp::registerMetaTypes();
    // Glides run four times as fast as on the user's screen: each still moves the tag over the
    // plan in steps, and a step of a test waits a quarter of the time for one to end.
    QUnifiedTimer::instance()->setSlowModeEnabled(true);
    QUnifiedTimer::instance()->setSlowdownFactor(0.25);
    // The switches of the plan's toolbar and menus, as the main window registers them.
    m_actions = registerSharedActions(this,
                                      {"action_show_zones", "action_show_schedule_edges", "action_show_coverage",
                                       "action_edit_coverage", "action_image_editor", "action_zoom_ruller",
                                       "action_show_parents", "action_show_diagram", "action_edit_diagram",
                                       "action_diagram_create_item"},
                                      {"action_append_anchor", "action_remove_anchor", "action_set_anchors_locked",
                                       "action_diagram_insert_switch", "action_diagram_insert_injector",
                                       "action_diagram_insert_splitter", "action_diagram_insert_cable",
                                       "action_diagram_delete_item", "action_diagram_insert_vertex",
                                       "action_diagram_update_vertex", "action_diagram_delete_vertex"});
}

void TestGraphicsViewRepaint::init()
{
    resetSharedActions(m_actions);
    VornSetting::getInstance()->insert(QStringLiteral("show_anchor_name"), true);
}

void TestGraphicsViewRepaint::cleanupTestCase()
{
    // The store decodes on worker threads; none may outlive the program.
    ImageManager::destroy();
}

void TestGraphicsViewRepaint::repaintsInPiecesShowWhatAWholeRepaintShows_data()
{
    QTest::addColumn<int>("anchors");
    // The zoom, in fits of the plan, and the furthest the wheel takes it either way.
    QTest::addColumn<double>("zoom");
    QTest::addColumn<double>("least");
    QTest::addColumn<double>("most");
    QTest::addColumn<quint32>("seed");
    // The kinds of steps: those of the view alone, or also changes of anchors under gliding tags.
    QTest::addColumn<int>("kinds");
    QTest::newRow("a few anchors") << 30 << 2.5 << 1.5 << 6.0 << 1470u << int(PlanSteps::kViewSteps);
    QTest::newRow("a few anchors, other steps") << 30 << 2.5 << 1.5 << 6.0 << 1471u << int(PlanSteps::kViewSteps);
    QTest::newRow("a few anchors, zoomed in further") << 30 << 4.0 << 2.5 << 8.0 << 1473u << int(PlanSteps::kViewSteps);
    QTest::newRow("a few anchors, seed 2003") << 30 << 2.5 << 1.5 << 6.0 << 2003u << int(PlanSteps::kViewSteps);
    QTest::newRow("a few anchors, seed 2009") << 30 << 2.5 << 1.5 << 6.0 << 2009u << int(PlanSteps::kViewSteps);
    QTest::newRow("anchors changed under tags") << 30 << 2.5 << 1.5 << 6.0 << 1470u << int(PlanSteps::kStillUnderTags);
    QTest::newRow("anchors changed under tags, zoomed in further")
        << 30 << 4.0 << 2.5 << 8.0 << 1473u << int(PlanSteps::kStillUnderTags);
    // Tags glide under anchors and labels wherever they go, and labels crowd at the fit.
    QTest::newRow("anchors under every tag") << 150 << 1.5 << 1.0 << 3.0 << 1474u << int(PlanSteps::kStillUnderTags);
    QTest::newRow("anchors under every tag, other steps")
        << 150 << 1.5 << 1.0 << 3.0 << 1475u << int(PlanSteps::kStillUnderTags);
    QTest::newRow("crowded labels, zoomed in and out") << 400 << 1.0 << 0.6 << 4.0 << 1476u << int(PlanSteps::kStillUnderTags);
}

// Random steps of what changes a plan under the user's hand (a marker moved, a marker selected
// or deselected, the view scrolled as the hand tool and the scroll bars scroll it, a wheel
// notch, an export, a tag's report and its glide, and changes of anchors while a tag glides over
// them): after each, the view shows what a repaint of the whole view shows, to the pixel but for
// a trace's rounding.
void TestGraphicsViewRepaint::repaintsInPiecesShowWhatAWholeRepaintShows()
{
    QFETCH(int, anchors);
    QFETCH(double, zoom);
    QFETCH(double, least);
    QFETCH(double, most);
    QFETCH(quint32, seed);
    QFETCH(int, kinds);
    RepaintPlan plan(anchors);
    QVERIFY(plan.showZoomed(zoom));
    GraphicsView &view = plan.view;

    PlanSteps steps(plan, seed, least * plan.fitted, most * plan.fitted, kinds);
    QVERIFY(!steps.markers.isEmpty());
    constexpr int kSteps = 40;
    for (int step = 0; step < kSteps; ++step) {
        QString what;
        QVERIFY2(steps.next(&what), qPrintable(what));
        QVERIFY2(plan.settle(), qPrintable(what));
        const QImage patched = shownImage(view);
        // Both painted by the same painter into the same kind of image: equal to the pixel but
        // for a trace's rounding.
        const QString differs = imageDifference(patched, wholeRepaint(view), kGradientRounding);
        QVERIFY2(differs.isEmpty(), qPrintable(QStringLiteral("step %1, %2: %3").arg(step).arg(what, differs)));
    }
}

void TestGraphicsViewRepaint::reloadShowsWhatAWholeRepaintShows_data()
{
    // The zoom, in fits of the plan: below 1 the view shows beyond the plan's border too.
    QTest::addColumn<double>("zoom");
    // What happens while the reload's slices are made.
    QTest::addColumn<QString>("midway");
    QTest::newRow("nothing meanwhile") << 0.8 << QString();
    QTest::newRow("nothing meanwhile, zoomed in") << 1.5 << QString();
    QTest::newRow("a tag glides meanwhile") << 0.8 << QStringLiteral("glide");
    QTest::newRow("a marker selected meanwhile") << 0.8 << QStringLiteral("select");
    QTest::newRow("an anchor renamed by the stream meanwhile") << 0.8 << QStringLiteral("rename");
    QTest::newRow("an anchor removed meanwhile") << 0.8 << QStringLiteral("remove");
    QTest::newRow("a scroll meanwhile") << 1.5 << QStringLiteral("scroll");
    QTest::newRow("a zoom meanwhile") << 0.8 << QStringLiteral("zoom");
    QTest::newRow("the view resized meanwhile") << 0.8 << QStringLiteral("resize");
    QTest::newRow("the view hidden and shown meanwhile") << 0.8 << QStringLiteral("hide");
    QTest::newRow("the timed repaint meanwhile") << 0.8 << QStringLiteral("timed");
}

// An import's end on a plan of thousands of anchors with tags shown: the reload makes the
// markers in slices while the view keeps what it showed, and repaints once they are made. The
// view then shows what a repaint of the whole view shows, whatever came in between.
void TestGraphicsViewRepaint::reloadShowsWhatAWholeRepaintShows()
{
    QFETCH(double, zoom);
    QFETCH(QString, midway);
    // Enough anchors for a reload in slices.
    constexpr int kAnchors = 2100;
    RepaintPlan plan(kAnchors);
    QVERIFY(plan.showZoomed(zoom));
    GraphicsView &view = plan.view;
    GraphicsScene *scene = view.getScene();

    // The import, held by the model, then one Refresh: markers in the middle moved, and of
    // every third one half hidden and half renamed, so that a part of the view left unpainted
    // would show the plan before it.
    NodesModel *nodes = plan.document->getNodesModel();
    nodes->beginBulkChange();
    for (int i = kAnchors / 2 - 200; i < kAnchors / 2 + 200; i += 5) {
        Anchor *moved = DocumentBuilder::anchor(plan.document.get(), QStringLiteral("A%1").arg(i + 1));
        moved->insert(QStringLiteral("loc_x"), moved->getDouble(QStringLiteral("loc_x"), 0) + 700);
    }
    for (int i = 1; i <= kAnchors; i += 3) {
        Anchor *anchor = DocumentBuilder::anchor(plan.document.get(), QStringLiteral("A%1").arg(i));
        if (i % 2)
            anchor->setShowInGraph(false);
        else
            anchor->setName(QStringLiteral("B%1").arg(i % 10));
    }
    nodes->endBulkChange();
    emit nodes->NotifyAnchorEvent(Refresh, nullptr);
    QVERIFY(scene->hasPendingMarkers());
    // Near the middle of the grid, so in the view; neither moved, hidden nor renamed.
    const QString middle = QStringLiteral("A%1").arg(kAnchors / 2 + 2);
    // One turn of the event loop at a time: a slice is made in one. The bound only ends a test
    // that hangs.
    QElapsedTimer clock;
    clock.start();
    bool between = false;
    while ((scene->hasPendingMarkers() || !view.viewport()->updatesEnabled()) && clock.elapsed() < 60000) {
        QCoreApplication::processEvents();
        if (between || !scene->hasPendingMarkers())
            continue;
        between = true;
        if (midway == QLatin1String("glide")) {
            plan.report(1, tagRoom(1).center() + QPointF(400, 600));
        } else if (midway == QLatin1String("select")) {
            // The slices made so far: the edit is of one of them.
            const QList<GraphicsAnchorItem *> markers = scene->graphicsAnchorGetAll();
            QVERIFY(!markers.isEmpty());
            markers.first()->setSelected(true);
        } else if (midway == QLatin1String("rename")) {
            Anchor *anchor = DocumentBuilder::anchor(plan.document.get(), middle);
            anchor->insert(QStringLiteral("name"), QStringLiteral("Renamed by the stream"));
            nodes->notifyAnchorEvent(Update, anchor, false);
        } else if (midway == QLatin1String("remove")) {
            nodes->removeAnchor(DocumentBuilder::anchor(plan.document.get(), QStringLiteral("A2")), true);
        } else if (midway == QLatin1String("scroll")) {
            view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->value() + 40);
        } else if (midway == QLatin1String("zoom")) {
            view.scaleView(1.2 * scene->scale());
        } else if (midway == QLatin1String("resize")) {
            view.resize(640, 420);
        } else if (midway == QLatin1String("hide")) {
            view.hide();
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
        } else if (midway == QLatin1String("timed")) {
            auto *timer = scene->findChild<QTimer *>(QStringLiteral("repaintTimer"));
            QVERIFY(timer);
            QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
        }
    }
    QVERIFY(!scene->hasPendingMarkers());
    QVERIFY(view.viewport()->updatesEnabled());
    QVERIFY(plan.settle());
    const QImage shown = shownImage(view);
    const QString differs = imageDifference(shown, wholeRepaint(view), kGradientRounding);
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
}

void TestGraphicsViewRepaint::eachChangeShowsAsAWholeRepaintShowsIt_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<QString>("state");
    // The rows run at the device pixel ratio of the screen the program runs on: ctest runs the
    // program again on screens of other ratios.
    const double ratio = qApp->devicePixelRatio();
    const QVector<PlanChange> &changes = planChanges();
    for (const QString &state : statesBefore()) {
        for (int i = 0; i < changes.size(); ++i) {
            QTest::addRow("%s: %s, the marker %s, ratio %g", qPrintable(changes.at(i).where),
                          qPrintable(changes.at(i).what), qPrintable(state), ratio)
                << i << state;
        }
    }
}

// With moving items whose rectangles cover the view (a trace along its diagonal, tags at its
// corners), each change of what the plan draws, told to the plan or not, shows at once as a
// repaint of the whole view shows it, whatever the marker went through before: drawn as
// shown, half under a tag, repainted in part, next to a hovered marker, or in a second view.
void TestGraphicsViewRepaint::eachChangeShowsAsAWholeRepaintShowsIt()
{
    QFETCH(int, change);
    QFETCH(QString, state);
    const PlanChange &planChange = planChanges().at(change);
    RepaintPlan plan(30);
    QVERIFY(showCovered(plan));
    GraphicsView &view = plan.view;
    StillFixture fixture = stillFixtureOn(plan);
    QVERIFY(fixture.marker);
    QImage before;
    if (!shownAfterSetUp(fixture, planChange.before, &before)) {
        QVERIFY2(QTest::currentTestFailed(), "the plan did not settle after the set-up");
        return;
    }
    std::unique_ptr<QGraphicsView> second;
    enterState(fixture, state, &second);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(plan.settle());

    planChange.change(fixture);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(plan.settle());
    const QImage shown = shownImage(view);
    const QImage secondShown = second ? shownImage(*second) : QImage();
    const QImage whole = wholeRepaint(view);
    const QImage secondWhole = second ? wholeRepaint(*second) : QImage();
    UntoldColourItem::colour = Qt::darkCyan;
    if (fixture.item && !fixture.item->scene())
        delete fixture.item;
    // The change shows in the view: the case is one.
    QVERIFY2(!imageDifference(before, whole).isEmpty(), "the change shows nowhere");
    const QString differs = imageDifference(shown, whole, kGradientRounding);
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
    if (second) {
        const QString differsThere = imageDifference(secondShown, secondWhole, kGradientRounding);
        // Qt's own QGraphicsView, at a ratio of 1.75, repaints the scale line's place rounded
        // to whole logical pixels and leaves a row of the device's pixels below it stale, half
        // covered (by 127 levels): the second view here is Qt's, not the plan's.
        if (planChange.what == QLatin1String("scale line shown") && qFuzzyCompare(second->devicePixelRatioF(), 1.75))
            QEXPECT_FAIL("", "QGraphicsView leaves a stale device row under an update at a ratio of 1.75", Continue);
        QVERIFY2(differsThere.isEmpty(), qPrintable(QStringLiteral("the second view: %1").arg(differsThere)));
    }
}

// A rubber band drawn over a plan with tags shown (a trace across it) shows as a whole repaint
// shows it, while drawn and once gone.
void TestGraphicsViewRepaint::rubberBandShowsWithTagsShown()
{
    RepaintPlan plan(30);
    QVERIFY(showCovered(plan));
    GraphicsView &view = plan.view;
    view.setDragMode(QGraphicsView::RubberBandDrag);
    const QImage before = shownImage(view);
    // From a spot of the plan where only the trace's rectangle lies.
    const auto empty = [&view](const QPoint &at) {
        const QList<QGraphicsItem *> there = view.items(at);
        return std::all_of(there.cbegin(), there.cend(), [](const QGraphicsItem *item) {
            return item->type() == GraphicsTraceItem::Type;
        });
    };
    QPoint from(280, 30);
    while (!empty(from) && from.y() < 360)
        from += QPoint(0, 7);
    QVERIFY(empty(from));
    plan.grab(from, false);
    for (const QPoint &to : {from + QPoint(60, 40), from + QPoint(-160, 120), from + QPoint(-140, 100)}) {
        plan.dragTo(to);
        QVERIFY(plan.settle());
        const QImage shown = shownImage(view);
        const QImage whole = wholeRepaint(view);
        QVERIFY2(!imageDifference(before, whole).isEmpty(), "no band drawn");
        const QString differs = imageDifference(shown, whole, kGradientRounding);
        QVERIFY2(differs.isEmpty(), qPrintable(QStringLiteral("band to (%1, %2): %3").arg(to.x()).arg(to.y()).arg(differs)));
    }
    plan.drop(from + QPoint(-140, 100));
    QVERIFY(plan.settle());
    const QImage shown = shownImage(view);
    const QString differs = imageDifference(shown, wholeRepaint(view), kGradientRounding);
    QVERIFY2(differs.isEmpty(), qPrintable(QStringLiteral("band gone: %1").arg(differs)));
}

void TestGraphicsViewRepaint::aMarkerMovedShowsNothingWhereItWas_data()
{
    QTest::addColumn<bool>("dragged");
    QTest::newRow("moved by the model") << false;
    QTest::newRow("dragged by the pointer") << true;
}

// A marker moved while a repaint of another part of the view comes before the scene hands the
// move over to the view (the X,Y readout's, a tag's glide on a slow machine): Qt notes where it
// drew each item it came across in a repaint, so that it would repaint only the marker's new
// place. The view shows nothing where the marker was.
void TestGraphicsViewRepaint::aMarkerMovedShowsNothingWhereItWas()
{
    QFETCH(bool, dragged);
    RepaintPlan plan(30);
    QVERIFY(showCovered(plan));
    GraphicsView &view = plan.view;
    GraphicsAnchorItem *marker = markerAwayFromMovingItems(view);
    QVERIFY(marker);
    const QPoint from = plan.placeOf(marker);
    // A few pixels of the marker's new place, well away from its old one: a repaint there
    // draws the marker where it is now, as a glide's repaint next to it does.
    const QPoint by(40, 30);
    const QRect elsewhere(from + by + QPoint(8, 8), QSize(3, 3));
    if (dragged) {
        plan.grab(from);
        plan.dragTo(from + by / 2);
        QVERIFY(plan.settle());
        plan.dragTo(from + by);
        view.viewport()->repaint(elsewhere);
        plan.drop(from + by);
    } else {
        marker->moveBy(by.x() / view.getScene()->scale(), by.y() / view.getScene()->scale());
        view.viewport()->repaint(elsewhere);
    }
    QVERIFY(plan.settle());
    QCOMPARE(plan.placeOf(marker), from + by);
    const QImage shown = shownImage(view);
    const QString differs = imageDifference(shown, wholeRepaint(view), kGradientRounding);
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
}

void TestGraphicsViewRepaint::anUntoldChangeShowsNothingWhereTheItemWas_data()
{
    QTest::addColumn<int>("change");
    const QVector<UntoldChange> &changes = untoldChanges();
    for (int i = 0; i < changes.size(); ++i)
        QTest::newRow(changes.at(i).what.toUtf8().constData()) << i;
}

// A still item moved or reshaped by code that tells the plan nothing of it, while a repaint of a
// few pixels of its new place comes before the scene hands the change over to the view (the X,Y
// readout's repaint over the plan, a tag's glide next to it): Qt would note the item drawn at its
// new place only, and repaint only there. The view shows nothing where the item was.
void TestGraphicsViewRepaint::anUntoldChangeShowsNothingWhereTheItemWas()
{
    QFETCH(int, change);
    const UntoldChange &untold = untoldChanges().at(change);
    RepaintPlan plan(30);
    QVERIFY(showCovered(plan));
    GraphicsView &view = plan.view;
    StillFixture fixture = stillFixtureOn(plan);
    QVERIFY(fixture.marker);
    QImage before;
    if (!shownAfterSetUp(fixture, untold.before, &before)) {
        QVERIFY2(QTest::currentTestFailed(), "the plan did not settle after the set-up");
        return;
    }

    const QPoint there = untold.change(fixture);
    if (QTest::currentTestFailed())
        return;
    view.viewport()->repaint(QRect(there - QPoint(1, 1), QSize(3, 3)));
    QVERIFY(plan.settle());
    const QImage shown = shownImage(view);
    const QImage whole = wholeRepaint(view);
    QVERIFY2(!imageDifference(before, whole).isEmpty(), "the change shows nowhere");
    const QString differs = imageDifference(shown, whole, kGradientRounding);
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
}

MORVANDE_TEST_MAIN(TestGraphicsViewRepaint)
#include "tst_graphicsviewrepaint.moc"
