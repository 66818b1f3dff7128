/*
 * Checks how the devices and cables of an IT diagram appear on a plan: stacking, pens, tool tips,
 * paths, and the handles and stretches a selected cable gains. A drawing test builds its own
 * DiagramPlan, sets a mode, puts devices and cables into the model, then asks the plan for the
 * graphics item behind a model item and compares its state with fixed numbers. The diagram actions
 * are the one thing the tests share, so they are registered once and reset before each run. The
 * screenshot test instead hands over to a child process, where ScreenChecks draws a whole diagram,
 * saves it as a picture and samples its colours.
 */
#include "document/anchor.h"
#include "document/document.h"
#include "document/itdiagramitem.h"
#include "document/itdiagrammodel.h"
#include "document/nodesmodel.h"
#include "graphics/graphicsitdiagramcableitem.h"
#include "graphics/graphicsitdiagramedgeitem.h"
#include "graphics/graphicsitdiagramlabelitem.h"
#include "graphics/graphicsitdiagramobjectitem.h"
#include "graphics/graphicsitdiagramvertexitem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsview.h"
#include "itdiagram/itdiagrammanager.h"
#include "support/itdiagramtesting.h"
#include "support/screenchecks.h"
#include "support/testenvironment.h"

#include <QAction>
#include <QDir>
#include <QGraphicsSceneHoverEvent>
#include <QPainter>
#include <QPointer>
#include <QtTest>

namespace {

// Gives null both for a null item and for one that is not a cable, so a caller can test the lookup
// and the kind with one QVERIFY.
GraphicsITDiagramCableItem *asCable(GraphicsITDiagramItem *item)
{
    return qobject_cast<GraphicsITDiagramCableItem *>(item);
}

// The scene point where a segment starts and ends.
QLineF sceneLine(const GraphicsITDiagramEdgeItem *edge)
{
    // An edge keeps its line in its own coordinates. Both ends are mapped separately, so the
    // result can be compared with points from sceneOf() wherever the edge or its parent cable
    // stands.
    return QLineF(edge->mapToScene(edge->line().p1()), edge->mapToScene(edge->line().p2()));
}

// Compares by distance, because mapping between item and scene coordinates leaves rounding errors
// that an exact comparison would trip over.
bool near(const QPointF &a, const QPointF &b)
{
    return QLineF(a, b).length() < 1e-6;
}

// Sends the event straight to the item through the scene, so no mouse movement, visible view or
// hit test decides who gets it. The event has only its type set; its positions stay at their
// defaults.
void hover(QGraphicsScene *scene, QGraphicsItem *item, bool enter)
{
    QGraphicsSceneHoverEvent event(enter ? QEvent::GraphicsSceneHoverEnter : QEvent::GraphicsSceneHoverLeave);
    scene->sendEvent(item, &event);
}

// Listed as x, y, z in plan units. The tests that use it rely on there being three bends, and one
// also spells out the first and last as (1000, 500) and (-1000, 500), so a change here must be
// carried over there.
const QList<ITDiagram::Position> kThreeBends{{1000, 500, 10}, {0, 1000, 20}, {-1000, 500, 30}};

} // namespace

// Runs in a child process on a virtual screen (TestGraphicsITDiagramItems::screenshot starts it).
class ScreenChecks : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this once before the checks, so the actions exist by the time the first
    // DiagramPlan is built.
    void initTestCase() { m_actions = registerDiagramActions(this); }

    // Arguments: the folder for the picture.
    void diagramOnThePlan()
    {
        const QDir folder(screenCheckArguments().value(0));
        DiagramPlan f(QStringLiteral(R"({"anchors": [
            {"name": "A1", "area": "Hall", "x": 2000, "y": 1000}, {"name": "A2", "area": "Hall", "x": 2000, "y": -1000},
            {"name": "A3", "area": "Hall", "x": -2500, "y": -1200}, {"name": "A4", "area": "Hall", "x": 500, "y": 1500}]})"));
        f.view->setFixedSize(700, 500);
        f.setMode(2);
        f.device(ITDiagramItem::Switch, "S1", -1500, 1000, "S1");
        f.device(ITDiagramItem::Switch, "S2", -1500, -500, "S2");
        f.device(ITDiagramItem::Injector, "I1", 500, 0, "I1");
        f.device(ITDiagramItem::Splitter, "P1", -500, -1200, "P1");
        // The plan above names its anchors, while a link point refers to an anchor by UID, so the
        // name is looked up first.
        const auto anchor = [&](const char *name) {
            return ITDiagram::LinkPoint{ITDiagramItem::WinAnchor, f.anchorUid(QString::fromLatin1(name))};
        };
        ITDiagramItem *selected = f.cable("C1", {ITDiagramItem::Switch, "S1"}, anchor("A1"),
                                          {{-800, 1300, 0}, {0, 1200, 0}, {1200, 1300, 0}});
        f.cable("C2", {ITDiagramItem::Switch, "S2"}, {ITDiagramItem::Injector, "I1"});
        // The cables are chosen so that each pen colour turns up: C1 is selected below, C3 gets an
        // error, and the others stay plain.
        ITDiagramItem *broken = f.cable("C3", {ITDiagramItem::Injector, "I1"}, anchor("A2"), {{1500, -200, 0}});
        f.cable("C4", {ITDiagramItem::Switch, "S2"}, {ITDiagramItem::Splitter, "P1"});
        f.cable("C5", {ITDiagramItem::Splitter, "P1"}, anchor("A3"));
        f.cable("C6", {ITDiagramItem::Switch, "S1"}, anchor("A4"));
        broken->setErrors(ITDiagramItem::AnchorTwoConnections);
        f.item(selected)->setSelected(true);
        f.view->show();
        // The picture is worth taking only once the window is really on the screen; a failure here
        // ends the check before anything is saved.
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        f.view->centerOn(0, 0);
        // Runs the event loop for a while, so that repaints still pending after centerOn() are
        // done before the grab.
        QTest::qWait(200);
        const QImage shot = f.view->grab().toImage();
        QVERIFY(shot.save(folder.filePath(QStringLiteral("it_diagram.png"))));

        const QRect all = shot.rect();
        // The tests allow a margin around each colour. Qt::darkCyan is (0, 128, 128) and falls
        // inside the 100 to 160 band for green and blue; Qt::darkBlue is (0, 0, 128) and falls
        // inside 110 to 160 for blue.
        const auto red = [](const QColor &c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };
        const auto cyan = [](const QColor &c) { return c.red() < 40 && c.green() > 100 && c.green() < 160 && c.blue() > 100 && c.blue() < 160; };
        const auto handleBlue = [](const QColor &c) { return qAbs(c.red() - 33) < 20 && qAbs(c.green() - 150) < 20 && c.blue() > 220; };
        const auto darkBlue = [](const QColor &c) { return c.red() < 30 && c.green() < 30 && c.blue() > 110 && c.blue() < 160; };
        // One matching pixel is enough here, since a thin cable or a small handle covers very
        // little of the whole picture.
        QVERIFY(pixelShare(shot, all, red) > 0);
        QVERIFY(pixelShare(shot, all, cyan) > 0);
        QVERIFY(pixelShare(shot, all, handleBlue) > 0);
        QVERIFY(pixelShare(shot, all, darkBlue) > 0);
        // Each device shows its icon where it stands.
        for (const char *uid : {"S1", "S2", "I1", "P1"}) {
            const QPoint at = f.view->mapFromScene(f.item(f.model->findItemByUID(QString::fromLatin1(uid)))->scenePos());
            // A box of 20 by 12 pixels centred on the device: for a device at (350, 250) it starts
            // at (340, 244). Greys, black and white have no saturation, so the share above 0.2 has
            // to come from coloured pixels.
            const QRect icon(at - QPoint(10, 6), QSize(20, 12));
            QVERIFY2(pixelShare(shot, icon, [](const QColor &c) { return c.saturation() > 80; }) > 0.2, uid);
        }
    }

private:
    QList<QAction *> m_actions;
};

// The tests do not depend on each other: every plan is local to its function and goes away with
// it.
class TestGraphicsITDiagramItems : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void devicesAndCablesStackByKindAndSelection();
    void selectedCableNumbersItsBendsAndStretches();
    void cablePenFollowsHighlightAndRules_data();
    void cablePenFollowsHighlightAndRules();
    void toolTipListsTypeNameAndErrors();
    void cablePathRunsFromItsFirstEndThroughTheBends();
    void badDataDrawsWhatItCanWithoutCrashing_data();
    void badDataDrawsWhatItCanWithoutCrashing();
    void handleHeldTurnsEverySelectedHandleTransparent();
    void screenshot();

private:
    // Filled once by initTestCase() and handed to resetDiagramActions() before each run.
    QList<QAction *> m_actions;
};

void TestGraphicsITDiagramItems::initTestCase()
{
    m_actions = registerDiagramActions(this);
}

// QtTest calls this before every test function and again before every data row, so an action left
// switched by one row does not reach the next.
void TestGraphicsITDiagramItems::init()
{
    resetDiagramActions(m_actions);
}

// Selecting lifts an item within its own kind only: a selected cable at 33 still lies below an
// unselected device at 81. The last value in each row checks that the lift is undone.
void TestGraphicsITDiagramItems::devicesAndCablesStackByKindAndSelection()
{
    DiagramPlan f;
    f.setMode(2);
    ITDiagramItem *s1 = f.device(ITDiagramItem::Switch, "S1", 0, 0, "S1");
    ITDiagramItem *c1 = f.cable("C1", {ITDiagramItem::WinAnchor, f.anchorUid("A1")}, {ITDiagramItem::Switch, "S1"});
    GraphicsITDiagramItem *device = f.item(s1);
    GraphicsITDiagramItem *cable = f.item(c1);
    QVERIFY(device && cable);
    // Qt reserves type numbers from QGraphicsItem::UserType (65536) upwards for custom items;
    // these two are that base plus 33 and plus 34.
    QCOMPARE(device->type(), 65569);
    QCOMPARE(cable->type(), 65570);
    // Z values order siblings only. Without a common level, here the top one, the numbers below
    // could not be compared between devices and cables.
    QVERIFY(!device->parentItem() && !cable->parentItem());

    const QList<QPair<GraphicsITDiagramItem *, QList<qreal>>> rows{{device, {81, 85, 81}}, {cable, {32, 33, 32}}};
    for (const auto &row : rows) {
        QCOMPARE(row.first->zValue(), row.second.at(0));
        row.first->setSelected(true);
        QCOMPARE(row.first->zValue(), row.second.at(1));
        row.first->setSelected(false);
        QCOMPARE(row.first->zValue(), row.second.at(2));
    }
}

// Handles and stretches exist only while the cable is selected, so the scene is searched for them
// before, during and after. With n bends there are n handles and n + 1 stretches, here 3 and 4.
void TestGraphicsITDiagramItems::selectedCableNumbersItsBendsAndStretches()
{
    DiagramPlan f;
    f.setMode(2);
    ITDiagramItem *s1 = f.device(ITDiagramItem::Switch, "S1", 0, -1000, "S1");
    ITDiagramItem *c1 =
        f.cable("C1", {ITDiagramItem::WinAnchor, f.anchorUid("A1")}, {ITDiagramItem::Switch, "S1"}, kThreeBends);
    GraphicsITDiagramCableItem *cable = asCable(f.item(c1));
    QVERIFY(cable);
    QVERIFY(f.itemsOfType(ITDiagramVertexItemType).isEmpty());

    cable->setSelected(true);
    QCOMPARE(f.itemsOfType(ITDiagramVertexItemType).size(), 3);
    QCOMPARE(f.itemsOfType(ITDiagramEdgeItemType).size(), 4);
    QCOMPARE(cable->vertexItems().size(), 3);
    for (int i = 0; i < 3; ++i) {
        GraphicsITDiagramVertexItem *handle = cable->vertexItems().at(i);
        QCOMPARE(handle->parentItem(), cable);
        QCOMPARE(handle->getIndex(), i);
        QVERIFY(near(handle->scenePos(), f.sceneOf(kThreeBends.at(i).x, kThreeBends.at(i).y)));
        // Handles lie above the stretches, which have 1.0, so at a bend, where two stretches meet,
        // the handle is on top.
        QCOMPARE(handle->zValue(), 2.0);
    }
    const QPointF link1 = f.sceneOf(2000, 0);
    const QPointF link2 = f.sceneOf(0, -1000);
    // Keyed by index, so the order of edgeItems() does not matter. A duplicate index would
    // overwrite an entry and show up as a missing key in the comparison below.
    QMap<int, QLineF> byIndex;
    for (GraphicsITDiagramEdgeItem *edge : cable->edgeItems()) {
        byIndex.insert(edge->getIndex(), sceneLine(edge));
        QCOMPARE(edge->zValue(), 1.0);
    }
    QCOMPARE(byIndex.keys(), (QList<int>{0, 1, 2, 3}));
    // Stretch 0 joins link point 1 and the first bend; stretch 3 the third bend and link point 2.
    const QLineF first = byIndex.value(0);
    // A stretch has a direction: in both end stretches p1 is the bend and p2 the link point, so
    // near() is checked end by end.
    QVERIFY(near(first.p1(), f.sceneOf(1000, 500)) && near(first.p2(), link1));
    const QLineF last = byIndex.value(3);
    QVERIFY(near(last.p1(), f.sceneOf(-1000, 500)) && near(last.p2(), link2));

    // Selecting another item removes them all.
    f.click(f.item(s1)->scenePos());
    QVERIFY(f.item(s1)->isSelected());
    QVERIFY(!cable->isSelected());
    QVERIFY(f.itemsOfType(ITDiagramVertexItemType).isEmpty());
    QVERIFY(f.itemsOfType(ITDiagramEdgeItemType).isEmpty());

    // A cable still being drawn has none, selected or not.
    c1->setInProcessFlag(true);
    // The flag is set on the model item alone; this call passes the change on to the model.
    f.model->updateItem(nullptr, c1, true);
    // A change of selection may cancel the drawing, and the cable's item goes with it.
    const QPointer<GraphicsITDiagramItem> drawing(cable);
    cable->setSelected(true);
    // Both outcomes are accepted. The QPointer turns null if the item is deleted, whereas the raw
    // cable pointer would dangle, so from here on only the scene is asked.
    QVERIFY(!drawing || drawing->isSelected());
    QVERIFY(f.itemsOfType(ITDiagramVertexItemType).isEmpty());
    QVERIFY(f.itemsOfType(ITDiagramEdgeItemType).isEmpty());
}

// Width tells the highlight (4 plain, 6 hovered, 8 selected) and colour the rules: any error turns
// the pen red without touching the width. Selection wins over hovering, and a cable being drawn
// keeps the plain pen whatever its highlight.
void TestGraphicsITDiagramItems::cablePenFollowsHighlightAndRules_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("errors");
    QTest::addColumn<bool>("inProcess");
    QTest::addColumn<int>("width");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("plain") << "plain" << 0 << false << 4 << QColor(Qt::darkBlue);
    QTest::newRow("hovered") << "hovered" << 0 << false << 6 << QColor(Qt::darkCyan);
    QTest::newRow("selected") << "selected" << 0 << false << 8 << QColor(Qt::darkCyan);
    QTest::newRow("selected, then hovered") << "selected hovered" << 0 << false << 8 << QColor(Qt::darkCyan);
    QTest::newRow("hovered, then left") << "hovered left" << 0 << false << 4 << QColor(Qt::darkBlue);
    QTest::newRow("plain, rule broken") << "plain" << 0x2 << false << 4 << QColor(Qt::red);
    QTest::newRow("hovered, rule broken") << "hovered" << 0x2 << false << 6 << QColor(Qt::red);
    // Two error bits at once still give the same red.
    QTest::newRow("selected, rule broken") << "selected" << 0x81 << false << 8 << QColor(Qt::red);
    QTest::newRow("being drawn, selected") << "selected" << 0 << true << 4 << QColor(Qt::darkBlue);
    QTest::newRow("being drawn, hovered") << "hovered" << 0 << true << 4 << QColor(Qt::darkBlue);
}

void TestGraphicsITDiagramItems::cablePenFollowsHighlightAndRules()
{
    QFETCH(QString, state);
    QFETCH(int, errors);
    QFETCH(bool, inProcess);
    QFETCH(int, width);
    QFETCH(QColor, colour);
    DiagramPlan f;
    f.setMode(2);
    f.device(ITDiagramItem::Switch, "S1", 0, 0, "S1");
    ITDiagramItem *c1 = f.cable("C1", {ITDiagramItem::WinAnchor, f.anchorUid("A1")}, {ITDiagramItem::Switch, "S1"});
    auto *cable = asCable(f.item(c1));
    // The state is a list of words applied in a fixed order: select, hover, leave. "hovered left"
    // therefore enters and then leaves, and "selected hovered" ends up with both.
    if (state.startsWith("selected"))
        cable->setSelected(true);
    if (state.contains("hovered"))
        hover(f.scene, cable, true);
    if (state.contains("left"))
        hover(f.scene, cable, false);
    // Set after the highlight and without telling the model, so getPen() has to work from the
    // item's current state each time it is called.
    c1->setErrors(errors);
    c1->setInProcessFlag(inProcess);

    const QPen pen = cable->getPen();
    QCOMPARE(pen.width(), width);
    QCOMPARE(pen.color(), colour);
    // A cosmetic pen keeps its width in pixels at every zoom, which is what makes 4, 6 and 8
    // meaningful on any plan.
    QVERIFY(pen.isCosmetic());
}

void TestGraphicsITDiagramItems::toolTipListsTypeNameAndErrors()
{
    DiagramPlan f;
    f.setMode(2);
    ITDiagramItem *s1 = f.device(ITDiagramItem::Switch, "S1", 0, 0, "S1");
    GraphicsITDiagramItem *device = f.item(s1);
    const QString plain = QStringLiteral(
        "<tr><td><b>Type:</b></td><td>SWITCH</td></tr><tr><td><b>Name:</b></td><td>S1</td></tr>");
    QCOMPARE(device->getToolTip(), plain);

    // Two flags must give two texts, and the tool tip lists them in the order of
    // getDisplayErrors().
    s1->setErrors(ITDiagramItem::InjectorOneSwitch | ITDiagramItem::SplitterOneUplink);
    const QStringList texts = s1->getDisplayErrors();
    QCOMPARE(texts.size(), 2);
    // The arg() call belongs to the second literal only. Passing both texts in one call fills %1
    // and %2 together, so a percent sign inside the first text cannot be taken for a placeholder.
    QCOMPARE(device->getToolTip(), plain
                                       + QStringLiteral("<tr style='color:red'><td style='color:red'><b>Errors:</b>"
                                                        "</td></tr><tr><td></td><td style='color:red'>- %1</td></tr>"
                                                        "<tr><td></td><td style='color:red'>- %2</td></tr>")
                                             .arg(texts.at(0), texts.at(1)));

    // Hovering shows it; an item being placed has none.
    hover(f.scene, device, true);
    QCOMPARE(device->toolTip(), device->getToolTip());
    s1->setInProcessFlag(true);
    QCOMPARE(device->getToolTip(), QString());
}

void TestGraphicsITDiagramItems::cablePathRunsFromItsFirstEndThroughTheBends()
{
    // With these values plan point (1000, 2000) falls on the scene origin and 500 plan units make
    // 10 scene units, with y turned over: (1500, 2500) becomes (10, -10).
    DiagramPlan f(QString(), 0.5, 1000, 2000);
    // Mode 1 is what makes the cable refuse selection and hovering at the end; the tests that
    // select items use mode 2.
    f.setMode(1);
    f.device(ITDiagramItem::Injector, "I1", 1500, 2500, "I1");
    ITDiagramItem *c1 = f.cable("C1", {ITDiagramItem::Injector, "I1"}, {ITDiagramItem::WinAnchor, f.anchorUid("A1")},
                                {{1000, 2000, 0}});
    auto *cable = asCable(f.item(c1));
    QVERIFY(cable);
    // The item stands at link point 2; its path is drawn from there back to link point 1.
    QVERIFY(near(cable->pos(), f.sceneOf(2000, 0)));
    const QPainterPath path = cable->path();
    // One bend gives three elements: the starting point and two lines.
    QCOMPARE(path.elementCount(), 3);
    QVERIFY(near(cable->mapToScene(QPointF(path.elementAt(0))), f.sceneOf(2000, 0)));
    QVERIFY(near(cable->mapToScene(QPointF(path.elementAt(1))), QPointF(0, 0)));
    QVERIFY(near(cable->mapToScene(QPointF(path.elementAt(2))), f.sceneOf(1500, 2500)));
    QCOMPARE(f.sceneOf(1500, 2500), QPointF(10, -10));
    // Read-only: no selection, no moves, no hover.
    QVERIFY(!(cable->flags() & QGraphicsItem::ItemIsSelectable));
    QVERIFY(!cable->acceptHoverEvents());
}

// What counts is the first end: if it cannot be resolved, the cable has an empty shape, while a
// lost second end or an absurd bend still leaves something to draw.
void TestGraphicsITDiagramItems::badDataDrawsWhatItCanWithoutCrashing_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("missing device") << "missing device" << false;
    QTest::newRow("missing anchor") << "missing anchor" << false;
    QTest::newRow("cable naming itself") << "itself" << false;
    QTest::newRow("second end missing") << "second end missing" << true;
    QTest::newRow("bend far away") << "far bend" << true;
}

void TestGraphicsITDiagramItems::badDataDrawsWhatItCanWithoutCrashing()
{
    QFETCH(QString, fault);
    QFETCH(bool, drawn);
    DiagramPlan f;
    f.setMode(2);
    f.device(ITDiagramItem::Switch, "S1", 1000, 1000, "S1");
    const ITDiagram::LinkPoint a1{ITDiagramItem::WinAnchor, f.anchorUid("A1")};
    const ITDiagram::LinkPoint s1{ITDiagramItem::Switch, "S1"};
    ITDiagramItem *c1 = nullptr;
    // A fault without a branch of its own ends up in the last one, the far bend, so a new data row
    // needs a new branch as well.
    if (fault == "missing device")
        c1 = f.cable("C1", {ITDiagramItem::Switch, "nowhere"}, a1);
    else if (fault == "missing anchor")
        c1 = f.cable("C1", {ITDiagramItem::WinAnchor, "nowhere"}, s1);
    else if (fault == "itself")
        c1 = f.cable("C1", {ITDiagramItem::Cable, "C1"}, s1);
    else if (fault == "second end missing")
        c1 = f.cable("C1", s1, {ITDiagramItem::Splitter, "nowhere"});
    else {
        // Built by hand instead of through f.cable(), because the positions have to be altered
        // before the model sees the cable. The area is then set here too.
        c1 = makeCable("C1", a1, s1);
        c1->setAreaUID("area-hall");
        QVariantList positions = c1->getPositions();
        // 1e300 is still a finite double, but its square is not, so length calculations along the
        // path are put under strain. The entry goes in right after the first position.
        positions.insert(1, QVariantMap{{"x", 1e300}, {"y", -1e300}, {"z", 0}});
        c1->setPositions(positions);
        f.model->insertItem(nullptr, c1, true);
    }
    auto *cable = asCable(f.item(c1));
    QVERIFY(cable);
    // Selecting first makes the refresh deal with the handles and stretches of the faulty cable
    // too. The item is looked up again afterwards, since a refresh may replace it.
    cable->setSelected(true);
    f.manager->refresh(true);
    cable = asCable(f.item(c1));
    QCOMPARE(!cable->shape().isEmpty(), drawn);
    QImage image(200, 200, QImage::Format_ARGB32);
    QPainter painter(&image);
    // Makes the items paint themselves. No pixel is compared; getting past this line is the check.
    f.scene->render(&painter);

    // A device without positions is invisible and cannot be hit.
    ITDiagramItem *empty = makeDevice(ITDiagramItem::Switch, "S2");
    empty->setAreaUID("area-hall");
    empty->setPositions({});
    f.model->insertItem(nullptr, empty, true);
    // The item must exist even so: the model entry keeps its graphics item, only with nothing to
    // show.
    QVERIFY(f.item(empty));
    QVERIFY(f.item(empty)->boundingRect().isEmpty());
}

void TestGraphicsITDiagramItems::handleHeldTurnsEverySelectedHandleTransparent()
{
    DiagramPlan f;
    f.setMode(2);
    f.device(ITDiagramItem::Switch, "S1", 0, -1000, "S1");
    ITDiagramItem *c1 =
        f.cable("C1", {ITDiagramItem::WinAnchor, f.anchorUid("A1")}, {ITDiagramItem::Switch, "S1"}, kThreeBends);
    auto *cable = asCable(f.item(c1));
    cable->setSelected(true);
    GraphicsITDiagramVertexItem *first = cable->vertexItems().at(0);
    GraphicsITDiagramVertexItem *second = cable->vertexItems().at(1);
    // Selecting from code leaves other selections alone, so the cable stays selected and keeps its
    // handles while they are picked one after another.
    second->setSelected(true);
    // A selected handle grows from 12 to 16.
    QCOMPARE(second->getRadius(), 16.0);
    QCOMPARE(cable->vertexItems().at(2)->getRadius(), 12.0);

    // Holding one of two selected handles.
    first->setSelected(true);
    const QPointF at = first->scenePos();
    f.mouse(QEvent::MouseButtonPress, at);
    QVERIFY(first->isSelected());
    // The press alone changes nothing yet; the handles turn transparent only after a delay, which
    // QTRY_VERIFY waits out by polling while events run.
    QVERIFY(!first->isTransparent());
    QTRY_VERIFY(first->isTransparent());
    QVERIFY(second->isTransparent());
    // Only selected handles take part, so the third one stays as it was.
    QVERIFY(!cable->vertexItems().at(2)->isTransparent());
    QCOMPARE(first->cursor().shape(), Qt::BlankCursor);
    QVERIFY(first->flags() & QGraphicsItem::ItemIsMovable);

    // Released at the point of the press, with no move between, so this covers holding and not
    // dragging. Both handles must return to normal, not just the one under the mouse.
    f.mouse(QEvent::MouseButtonRelease, at);
    for (GraphicsITDiagramVertexItem *handle : {first, second}) {
        QVERIFY(!handle->isTransparent());
        QVERIFY(!(handle->flags() & QGraphicsItem::ItemIsMovable));
        QCOMPARE(handle->cursor().shape(), Qt::PointingHandCursor);
    }
}

void TestGraphicsITDiagramItems::screenshot()
{
    const QString folder = shotsFolder();
    bool skipped = false;
    // The name must match a slot of ScreenChecks, and the folder reaches the child as its first
    // argument. An empty result means success; otherwise the text says why the check failed or was
    // skipped.
    const QString failure = runScreenCheck(QSize(1280, 800), QStringLiteral("diagramOnThePlan"), folder, &skipped);
    if (skipped)
        QSKIP(qPrintable(failure));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Reads the picture back from the file name used by the child, which proves that it was
    // written and can be decoded.
    QVERIFY(!QImage(QDir(folder).filePath(QStringLiteral("it_diagram.png"))).isNull());
}

namespace {
// Entry point of the child process: it runs ScreenChecks in place of the main test class and
// passes on the result.
int runChecks(const QString &arguments)
{
    ScreenChecks checks;
    return runScreenChecks(checks, arguments);
}
} // namespace

MORVANDE_TEST_MAIN_WITH_CHILD(TestGraphicsITDiagramItems, runChecks)
#include "tst_graphicsitdiagramitems.moc"
