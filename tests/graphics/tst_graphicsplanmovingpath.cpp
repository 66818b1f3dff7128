#include "app/startup.h"
#include "document/document.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsnodelabel.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicstraceitem.h"
#include "graphics/graphicstrackitem.h"
#include "graphics/graphicsview.h"
#include "graphics/itemtype.h"
#include "support/documentbuilder.h"
#include "support/imagechecks.h"
#include "support/movingplan.h"
#include "support/testenvironment.h"

#include <QGraphicsRectItem>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// The grid hall of 64 labelled anchors (see MovingPlan), zoomed in twice from the fit once shown.
struct HallPlan : MovingPlan
{
    HallPlan()
        : MovingPlan(64)
    {
    }

    bool show()
    {
        if (!MovingPlan::show())
            return false;
        view.scaleView(2 * view.getScene()->scale());
        return settle();
    }

    void click(const QPoint &at)
    {
        send(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }

    // A spot of the view where no item lies.
    QPoint emptySpot() const
    {
        for (int y = 10; y < 390; y += 7) {
            for (int x = 10; x < 590; x += 7) {
                const QList<QGraphicsItem *> under = view.items(QPoint(x, y));
                if (std::all_of(under.cbegin(), under.cend(), [](const QGraphicsItem *item) {
                        return item->type() == RasterImageItemType || item->type() == QGraphicsRectItem::Type;
                    }))
                    return QPoint(x, y);
            }
        }
        return QPoint(-1, -1);
    }
};

// A still item under the whole plan, translucent: what the tags glide over.
void addStillUnderlay(GraphicsScene *scene)
{
    auto *under = new QGraphicsRectItem(scene->sceneRect());
    under->setPen(Qt::NoPen);
    under->setBrush(QColor(0, 0, 255, 20));
    under->setZValue(1.5);
    scene->addItem(under);
}

// What a repaint of the whole view shows of the plan as it is.
QImage wholeRepaint(HallPlan &plan)
{
    plan.view.viewport()->repaint();
    return shownImage(plan.view);
}

// Levels a channel of a trace's pixel may round to between a repaint of a part of the view and
// one of the whole (the raster engine's steps of a gradient along a row).
constexpr int kGradientRounding = 1;

// The anchor markers in the middle of the view, nearest first.
QList<GraphicsAnchorItem *> middleAnchors(const HallPlan &plan, int count)
{
    const GraphicsView &view = plan.view;
    const QPointF middle = view.viewport()->rect().center();
    QList<GraphicsAnchorItem *> markers = view.getScene()->graphicsAnchorGetAll();
    std::sort(markers.begin(), markers.end(), [&](const GraphicsAnchorItem *a, const GraphicsAnchorItem *b) {
        return QLineF(plan.placeOf(a), middle).length() < QLineF(plan.placeOf(b), middle).length();
    });
    return markers.mid(0, count);
}

} // namespace

class TestGraphicsPlanMovingPath : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { StartUp::registerMetaTypes(); }
    void tagsGlideOverThePlanWhateverCameBefore_data();
    void tagsGlideOverThePlanWhateverCameBefore();
    void aDraggedAnchorShowsWhereItIsDropped();
    void pointerMovesShowWhatAWholeRepaintShows_data();
    void pointerMovesShowWhatAWholeRepaintShows();
};

void TestGraphicsPlanMovingPath::tagsGlideOverThePlanWhateverCameBefore_data()
{
    QTest::addColumn<QString>("before");
    QTest::newRow("nothing") << QString();
    QTest::newRow("a tag picked in the list and dropped") << "list";
    QTest::newRow("one tag picked, then another, then none") << "another";
    QTest::newRow("an anchor hovered while a tag is picked") << "hover anchor";
    QTest::newRow("an anchor hovered and left, the tag still picked") << "hover anchor, tag kept";
    QTest::newRow("an anchor clicked, then the empty plan") << "anchor";
    QTest::newRow("the picture editor opened and closed") << "edit mode";
}

// Whatever the user did on the plan before, every tag not selected stands at the tags' height
// again, below the anchors, and glides of the tags afterwards show as a whole repaint shows them.
void TestGraphicsPlanMovingPath::tagsGlideOverThePlanWhateverCameBefore()
{
    QFETCH(QString, before);
    HallPlan plan;
    QVERIFY(plan.show());
    GraphicsView &view = plan.view;
    GraphicsScene *scene = view.getScene();
    addStillUnderlay(scene);
    QVERIFY(plan.settle());
    // A first glide: the pictures under the tags are drawn.
    plan.report(0, tagRoom(0).center() + QPointF(300, 300));
    plan.report(2, tagRoom(2).center() + QPointF(-300, 300));
    QVERIFY(plan.settle());

    NodesModel *nodes = plan.document->getNodesModel();
    const QPoint empty = plan.emptySpot();
    QVERIFY(empty.x() >= 0);
    const QPoint away = empty;
    if (before == QLatin1String("list")) {
        nodes->setSelectedTrackables(nullptr, {plan.trackable(1)});
        QVERIFY(plan.settle());
        QVERIFY(plan.tagMarker(1)->isSelected());
        nodes->setSelectedTrackables(nullptr, {});
    } else if (before == QLatin1String("click")) {
        plan.click(plan.placeOf(plan.tagMarker(1)));
        QVERIFY(plan.settle());
        QVERIFY(plan.tagMarker(1)->isSelected());
        plan.click(empty);
    } else if (before == QLatin1String("another")) {
        nodes->setSelectedTrackables(nullptr, {plan.trackable(0)});
        QVERIFY(plan.settle());
        nodes->setSelectedTrackables(nullptr, {plan.trackable(1)});
        QVERIFY(plan.settle());
        QVERIFY(plan.tagMarker(1)->isSelected());
        nodes->setSelectedTrackables(nullptr, {});
    } else if (before == QLatin1String("hover tag")) {
        plan.send(QEvent::MouseMove, plan.placeOf(plan.tagMarker(1)), Qt::NoButton, Qt::NoButton);
        QVERIFY(plan.settle());
        QCOMPARE(plan.tagMarker(1)->zValue(), ZValue::NodeRaised);
        plan.send(QEvent::MouseMove, away, Qt::NoButton, Qt::NoButton);
    } else if (before.startsWith(QLatin1String("hover anchor"))) {
        nodes->setSelectedTrackables(nullptr, {plan.trackable(1)});
        QVERIFY(plan.settle());
        GraphicsAnchorItem *anchor = plan.anchorMarker(QStringLiteral("A28"));
        QVERIFY(anchor);
        plan.send(QEvent::MouseMove, plan.placeOf(anchor), Qt::NoButton, Qt::NoButton);
        QVERIFY(plan.settle());
        QCOMPARE(anchor->zValue(), ZValue::NodeRaised);
        // A glide while both stand at the same height.
        plan.report(1, tagRoom(1).center() + QPointF(0, 400));
        QVERIFY(plan.settle());
        plan.send(QEvent::MouseMove, away, Qt::NoButton, Qt::NoButton);
        QVERIFY(plan.settle());
        QCOMPARE(anchor->zValue(), ZValue::Anchor);
        if (!before.endsWith(QLatin1String("tag kept")))
            nodes->setSelectedTrackables(nullptr, {});
    } else if (before == QLatin1String("anchor")) {
        GraphicsAnchorItem *anchor = plan.anchorMarker(QStringLiteral("A28"));
        QVERIFY(anchor);
        plan.click(plan.placeOf(anchor));
        QVERIFY(plan.settle());
        QVERIFY(anchor->isSelected());
        plan.click(empty);
    } else if (before == QLatin1String("edit mode")) {
        view.onFloorplanImageEditor(true);
        QVERIFY(plan.settle());
        plan.report(1, tagRoom(1).center() + QPointF(0, -400));
        QVERIFY(plan.settle());
        view.onFloorplanImageEditor(false);
    }
    QVERIFY(plan.settle());
    for (int tag = 0; tag < 3; ++tag) {
        const GraphicsTrackItem *marker = plan.tagMarker(tag);
        QCOMPARE(marker->zValue(), marker->isSelected() ? ZValue::NodeRaised : ZValue::Track);
    }

    // Every tag glides across its room, each report a glide of its own, over anchors.
    for (int round = 0; round < 3; ++round) {
        for (int tag = 0; tag < 3; ++tag)
            plan.report(tag, tagRoom(tag).center() + QPointF(500 * (round - 1), 700 * ((round + tag) % 3 - 1)));
        QVERIFY(plan.settle());
        const QImage shown = shownImage(view);
        const QString differs = imageDifference(shown, wholeRepaint(plan), kGradientRounding);
        QVERIFY2(differs.isEmpty(), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(differs)));
    }
}

// A drag of an anchor by the pointer while the tags glide: on the way and once dropped the view
// shows what a whole repaint shows: the marker where it is, nothing where it was.
void TestGraphicsPlanMovingPath::aDraggedAnchorShowsWhereItIsDropped()
{
    HallPlan plan;
    QVERIFY(plan.show());
    GraphicsView &view = plan.view;
    addStillUnderlay(view.getScene());
    QVERIFY(plan.settle());
    GraphicsAnchorItem *anchor = plan.anchorMarker(QStringLiteral("A28"));
    QVERIFY(anchor);
    const QPoint from = plan.placeOf(anchor);
    plan.grab(from);
    plan.dragTo(from + QPoint(3, 2));
    QVERIFY(plan.settle());
    const QPointF started = anchor->scenePos();
    for (int move = 2; move <= 30; ++move) {
        plan.dragTo(from + QPoint(3 * move, 2 * move));
        if (move % 10 == 0) {
            plan.report(move / 10 - 1, tagRoom(move / 10 - 1).center() + QPointF(300, -300));
            QVERIFY(plan.settle());
            const QImage shown = shownImage(view);
            const QString differs = imageDifference(shown, wholeRepaint(plan), kGradientRounding);
            QVERIFY2(differs.isEmpty(), qPrintable(QStringLiteral("move %1: %2").arg(move).arg(differs)));
        }
        QTest::qWait(5);
    }
    QVERIFY(plan.settle());
    QVERIFY(anchor->scenePos() != started);
    plan.drop(from + QPoint(90, 60));
    QVERIFY(plan.settle());
    // The tags glide on over the dropped marker.
    plan.report(1, tagRoom(1).center() + QPointF(-300, 300));
    QVERIFY(plan.settle());
    const QImage shown = shownImage(view);
    const QString differs = imageDifference(shown, wholeRepaint(plan), kGradientRounding);
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
}

void TestGraphicsPlanMovingPath::pointerMovesShowWhatAWholeRepaintShows_data()
{
    QTest::addColumn<QString>("hand");
    QTest::newRow("over anchors, their labels and the empty plan") << "anchors";
    QTest::newRow("over a tag") << "tag";
    QTest::newRow("a drag of an anchor over others") << "drag";
}

// The pointer's moves over a plan whose moving items' rectangles cover the view (a trace along
// its diagonal) while the tags glide: a marker the pointer comes onto is highlighted and raised
// and goes back once it leaves, under the trace's rectangle as anywhere, and the view shows
// after each move what a whole repaint shows.
void TestGraphicsPlanMovingPath::pointerMovesShowWhatAWholeRepaintShows()
{
    QFETCH(QString, hand);
    HallPlan plan;
    QVERIFY(plan.show());
    GraphicsView &view = plan.view;
    GraphicsScene *scene = view.getScene();
    addStillUnderlay(scene);
    const QPoint empty = plan.emptySpot();
    QVERIFY(empty.x() >= 0);
    // T1 from one corner of the hall to the other: its trace's rectangle covers the view.
    plan.report(0, QPointF(-2900, 1900));
    QVERIFY(plan.settle());
    plan.report(0, QPointF(2900, -1900));
    QVERIFY(plan.settle());
    QVERIFY(plan.tagMarker(0)->getTrace());
    QVERIFY(view.mapFromScene(plan.tagMarker(0)->getTrace()->sceneBoundingRect()).boundingRect().contains(view.viewport()->rect()));
    // The tags glide by turns in their rooms as the pointer moves.
    int glide = 0;
    const auto glideOn = [&] {
        const int tag = 1 + glide % 2;
        plan.report(tag, tagRoom(tag).center() + QPointF(glide % 3 * 300 - 300, glide % 4 * 300 - 450));
        ++glide;
    };
    const auto same = [&](const QString &what) {
        if (!plan.settle())
            return QStringLiteral("%1: the plan did not settle").arg(what);
        const QImage shown = shownImage(view);
        const QString differs = imageDifference(shown, wholeRepaint(plan), kGradientRounding);
        return differs.isEmpty() ? QString() : QStringLiteral("%1: %2").arg(what, differs);
    };
    const QList<GraphicsAnchorItem *> anchors = middleAnchors(plan, 4);
    QCOMPARE(anchors.size(), 4);

    if (hand == QLatin1String("anchors")) {
        QStringList faults;
        for (GraphicsAnchorItem *anchor : anchors) {
            const QPoint at = plan.placeOf(anchor);
            plan.send(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
            glideOn();
            faults << same(QStringLiteral("on %1").arg(anchor->getName()));
            QCOMPARE(anchor->zValue(), ZValue::NodeRaised);
            // Its label stands for it.
            GraphicsNodeLabel *label = nullptr;
            for (QGraphicsItem *child : anchor->childItems())
                label = label ? label : dynamic_cast<GraphicsNodeLabel *>(child);
            QVERIFY(label);
            plan.send(QEvent::MouseMove, view.mapFromScene(label->sceneBoundingRect().center()), Qt::NoButton, Qt::NoButton);
            glideOn();
            faults << same(QStringLiteral("on the label of %1").arg(anchor->getName()));
            plan.send(QEvent::MouseMove, empty, Qt::NoButton, Qt::NoButton);
            glideOn();
            faults << same(QStringLiteral("off %1").arg(anchor->getName()));
            QCOMPARE(anchor->zValue(), ZValue::Anchor);
        }
        for (int move = 1; move <= 6; ++move) {
            plan.send(QEvent::MouseMove, empty + QPoint(move % 2, move % 3), Qt::NoButton, Qt::NoButton);
            glideOn();
            QVERIFY(plan.settle());
        }
        faults << same(QStringLiteral("over the empty plan"));
        faults.removeAll(QString());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    } else if (hand == QLatin1String("tag")) {
        // T2 among the anchors in the middle of the view, the pointer onto it and off again.
        const QPointF middle = scene->mapToModel(view.mapToScene(view.viewport()->rect().center()));
        plan.report(1, middle + QPointF(0, 200));
        QVERIFY(plan.settle());
        GraphicsTrackItem *tag = plan.tagMarker(1);
        for (const QPoint &to : {plan.placeOf(tag), plan.placeOf(tag) + QPoint(2, 1), empty}) {
            plan.send(QEvent::MouseMove, to, Qt::NoButton, Qt::NoButton);
            plan.report(2, tagRoom(2).center() + QPointF(0, to.x() % 5 * 100));
            const QString differs = same(QStringLiteral("at (%1, %2)").arg(to.x()).arg(to.y()));
            QVERIFY2(differs.isEmpty(), qPrintable(differs));
        }
        QCOMPARE(tag->zValue(), ZValue::Track);
    } else if (hand == QLatin1String("drag")) {
        // The nearest anchor dragged onto the next one and past it, step by step.
        GraphicsAnchorItem *dragged = anchors.at(0);
        const QPoint from = plan.placeOf(dragged);
        QPoint onto = plan.placeOf(anchors.at(1));
        plan.grab(from);
        const QPoint step = (onto - from) / 6;
        QVERIFY(step != QPoint());
        for (int move = 1; move <= 9; ++move) {
            const QPoint to = from + step * move;
            plan.dragTo(to);
            glideOn();
            const QString differs = same(QStringLiteral("dragged to (%1, %2)").arg(to.x()).arg(to.y()));
            QVERIFY2(differs.isEmpty(), qPrintable(differs));
        }
        plan.drop(from + step * 9);
        glideOn();
        const QString differs = same(QStringLiteral("dropped"));
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
    }
}

MORVANDE_TEST_MAIN(TestGraphicsPlanMovingPath)
#include "tst_graphicsplanmovingpath.moc"
