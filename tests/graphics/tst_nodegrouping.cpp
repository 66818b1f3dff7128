/*
 * Checks how trackables that lie close together on a plan are replaced by one group marker, and
 * what that marker draws, lists and opens. A test places items through the fixture and emits
 * RegroupNodes. A worker then computes the grouping, and its result is applied once the GUI thread
 * processes events, so the checks poll instead of looking straight away. The manager's
 * guiUpdated() tells the phases apart: false from the moment a pass has taken its input until that
 * pass is finished with. Several tests hold events back in that gap to change the plan under a
 * running pass.
 */
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"
#include "graphics/graphicsgroupmanager.h"
#include "graphics/graphicsnodesgroupitem.h"
#include "graphics/graphicspinitem.h"
#include "graphics/graphicsscenemap.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicstrackitem.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/recordingpaintdevice.h"
#include "support/testenvironment.h"
#include "views/nodeenumeratortable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsView>
#include <QPainter>
#include <QPointer>
#include <QtTest>

#include <memory>

namespace {

// Trackables T1, T2, ... (uids t1, t2, ...) with nodes, their markers on a line at x = the
// given scene units, y 0, in a plain view of fixed size at zoom 1 (one scene unit is one view
// pixel). Markers start hidden, as the scene adds them: what shows is the grouping's doing.
struct Fixture
{
    // Numbers count from 1 while the lists count from 0, so xUnits.at(0) becomes trackable 1 with
    // uid t1. A name missing from names falls back to T and the number, so a test can name just
    // the first few.
    explicit Fixture(const QList<int> &xUnits, const QStringList &names = {})
    {
        QString trackables;
        for (int i = 0; i < xUnits.size(); ++i) {
            const QString name = i < names.size() ? names.at(i) : QStringLiteral("T%1").arg(i + 1);
            trackables += QStringLiteral("%1{\"name\": \"%2\", \"uid\": \"t%3\", \"mac\": \"00AA0000000000%4\"}")
                              .arg(i ? "," : "", name)
                              .arg(i + 1)
                              .arg(i + 1, 2, 10, QLatin1Char('0'));
        }
        document = DocumentBuilder::build(QStringLiteral("{\"trackables\": [%1]}").arg(trackables));
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        scene.setDocument(document.get());
        for (int i = 0; i < xUnits.size(); ++i) {
            TrackableObject *trackable = document->getNodesModel()->findTrackByUID(QStringLiteral("t%1").arg(i + 1));
            auto *marker = new GraphicsTrackItem(&scene, trackable);
            marker->setVisible(false);
            marker->setPos(xUnits.at(i), 0);
            scene.graphicsTrackableInsert(marker);
            items.append(marker);
        }
        // A plain QGraphicsView stands in for the program's own view, so nothing but zoom()
        // changes its transform.
        view = std::make_unique<QGraphicsView>(&scene);
        view->setFixedSize(400, 300);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The scene rect is far larger than the viewport, because centerOn() can scroll only
        // within it. With a rect fitted to the items, the origin would not land in the middle and
        // pixel positions would shift with the content.
        view->setSceneRect(-2000, -2000, 4000, 4000);
        view->show();
        view->centerOn(0, 0);
    }

    // Gives null for a number outside the list, which shows() counts as a failure.
    GraphicsTrackItem *item(int number) const { return items.value(number - 1); }
    QList<GraphicsNodesGroupItem *> markers() const
    {
        QList<GraphicsNodesGroupItem *> found;
        for (QGraphicsItem *i : scene.items()) {
            if (i->type() == NodesGroupItemType)
                found << static_cast<GraphicsNodesGroupItem *>(i);
        }
        return found;
    }
    GraphicsGroupManager *manager() const { return scene.findChild<GraphicsGroupManager *>(); }
    // The view gets its new transform before the scene hears of the scale, so a regrouping set off
    // by setScale() already measures pixels at the new zoom. Callers emit no RegroupNodes of their
    // own afterwards.
    void zoom(double factor)
    {
        view->setTransform(QTransform::fromScale(factor, factor));
        view->centerOn(0, 0);
        scene.setScale(factor);
    }
    // After a first grouping has been applied, starts another pass and returns once the worker
    // has taken its input, without letting the result in (no events are processed).
    bool startSecondPass()
    {
        emit scene.RegroupNodes();
        // Needs items 1 and 2 too far apart to be grouped. Both start hidden, so seeing them shown
        // proves that the first result has been applied.
        if (!QTest::qWaitFor([this] { return shows({1, 2}, true); }))
            return false;
        emit scene.RegroupNodes();
        QElapsedTimer timer;
        timer.start();
        // Sleeps instead of using qWaitFor, which would process events and let the result be
        // applied. The time limit keeps a pass that never starts from hanging the test; the return
        // value then reports it.
        while (manager()->guiUpdated() && timer.elapsed() < 5000)
            QThread::msleep(5);
        return !manager()->guiUpdated();
    }

    // Shown items and hidden ones, by number; a marker's members.
    bool shows(const QList<int> &numbers, bool shown) const
    {
        // An empty list passes for either value of shown, which lets data rows leave their grouped
        // or single column empty.
        for (int n : numbers) {
            if (!item(n) || item(n)->isVisible() != shown)
                return false;
        }
        return true;
    }
    // A set, because the order of the members is not part of what the callers compare.
    QSet<QString> members(GraphicsNodesGroupItem *marker) const
    {
        const QList<QString> uids = marker->nodesUIDs();
        return QSet<QString>(uids.begin(), uids.end());
    }

    // Members are destroyed in reverse order: reset first, then the view, the scene and last the
    // document that the scene and its items were built on. Keep this order when adding a field.
    std::unique_ptr<Document> document;
    GraphicsScene scene;
    QList<GraphicsTrackItem *> items;
    std::unique_ptr<QGraphicsView> view;
    CurrentDocumentReset reset;
};

// Paints the marker onto a device that records text, so the label can be compared as a string and
// not as pixels. Option and widget are null, so paint() has to manage without them.
QStringList texts(GraphicsNodesGroupItem *marker)
{
    RecordingPaintDevice device(QSize(100, 100));
    QPainter painter(&device);
    marker->paint(&painter, nullptr, nullptr);
    painter.end();
    QStringList found;
    for (const RecordingPaintDevice::Text &text : device.texts())
        found << text.text;
    return found;
}

} // namespace

// Each test builds its own scene, so none depends on the order they run in. QtTest calls a slot
// ending in _data before its namesake, which then runs once for each row.
class TestNodeGrouping : public QObject
{
    Q_OBJECT

private slots:
    void overlappingTrackablesShareOneMarker_data();
    void overlappingTrackablesShareOneMarker();
    void zoomingMovesThenDissolvesTheMarker();
    void markerHoverColours();
    void markerToolTipListsItsMembers_data();
    void markerToolTipListsItsMembers();
    void clickOpensThePickerWithoutSelecting();
    void requestDuringAPassIsServedAfterIt();
    void resultWithoutViewRearmsTheGrouping();
    void refreshDuringAPassDropsItsResult();
    void planWithGroupSinglesAndPinScreenshot();
};

// The first two rows pin the limit at zoom 1: 17 pixels still group, 18 do not. A selected
// trackable stays out of grouping, so with 0, 10 and 5 and the third selected, the first two still
// form a pair. With 0 and 10 and the first selected, one candidate is left, and one makes no
// group.
void TestNodeGrouping::overlappingTrackablesShareOneMarker_data()
{
    QTest::addColumn<QList<int>>("xUnits");
    QTest::addColumn<int>("selected"); // number of the selected trackable, 0 for none
    QTest::addColumn<QList<int>>("grouped");
    QTest::addColumn<QList<int>>("single");
    QTest::newRow("17 pixels apart") << QList<int>{0, 17} << 0 << QList<int>{1, 2} << QList<int>{};
    QTest::newRow("18 pixels apart") << QList<int>{0, 18} << 0 << QList<int>{} << QList<int>{1, 2};
    QTest::newRow("on one pixel") << QList<int>{5, 5} << 0 << QList<int>{1, 2} << QList<int>{};
    QTest::newRow("selected stays shown") << QList<int>{0, 10, 5} << 3 << QList<int>{1, 2} << QList<int>{3};
    QTest::newRow("selected alone") << QList<int>{0, 10} << 1 << QList<int>{} << QList<int>{1, 2};
}

void TestNodeGrouping::overlappingTrackablesShareOneMarker()
{
    QFETCH(QList<int>, xUnits);
    QFETCH(int, selected);
    QFETCH(QList<int>, grouped);
    QFETCH(QList<int>, single);
    Fixture fixture(xUnits);
    if (selected) {
        // Only a shown marker can be selected.
        fixture.item(selected)->show();
        fixture.item(selected)->setSelected(true);
    }
    emit fixture.scene.RegroupNodes();

    // The marker count alone would already hold before any pass when no group is expected. The
    // singles start hidden, so their becoming visible is what shows that the result has arrived.
    QTRY_VERIFY(fixture.shows(single, true) && fixture.shows(grouped, false)
                && fixture.markers().size() == (grouped.isEmpty() ? 0 : 1));
    if (grouped.isEmpty())
        return;
    GraphicsNodesGroupItem *marker = fixture.markers().first();
    QSet<QString> expected;
    for (int n : grouped)
        expected << QStringLiteral("t%1").arg(n);
    QCOMPARE(fixture.members(marker), expected);
    // Compared with the number and not with NodesGroupItemType, so a change to the constant's
    // value fails here.
    QCOMPARE(marker->type(), 65557);
    QCOMPARE(marker->zValue(), 51.0);
    QCOMPARE(texts(marker), QStringList{QString::number(grouped.size())});
}

void TestNodeGrouping::zoomingMovesThenDissolvesTheMarker()
{
    Fixture fixture({0, 10});
    emit fixture.scene.RegroupNodes();
    QTRY_COMPARE(fixture.markers().size(), 1);
    const QString uid = fixture.markers().first()->uid();

    // 15 pixels apart: the same marker, moved to the middle of the two.
    fixture.zoom(1.5);
    const QPoint a = fixture.view->mapFromScene(fixture.item(1)->pos());
    const QPoint b = fixture.view->mapFromScene(fixture.item(2)->pos());
    // Computed in whole view pixels, as the marker's place is. The two are 15 pixels apart,
    // integer division puts the middle 7 pixels from the first, and 7 / 1.5 gives about 4.67 scene
    // units, not 5.
    const QPointF middle = fixture.view->mapToScene(QPoint((a.x() + b.x()) / 2, (a.y() + b.y()) / 2));
    // The empty point is used while there is not exactly one marker, so first() is never called on
    // an empty list during polling.
    QTRY_COMPARE(fixture.markers().size() == 1 ? fixture.markers().first()->pos() : QPointF(), middle);
    QCOMPARE(fixture.markers().first()->uid(), uid);
    QVERIFY(fixture.shows({1, 2}, false));

    // Still 15 pixels from the marker each: kept. 20 pixels from it: the marker goes.
    fixture.zoom(3);
    // Members at 0 and 30 pixels have their middle at 15, which is 5 units at this scale. The
    // marker stood at about 4.67 before, so reaching 5 also proves this pass was applied before
    // the next zoom. The members are now 30 pixels apart, beyond the limit for a new group, yet
    // the marker stays because distance is measured to it.
    QTRY_COMPARE(fixture.markers().size() == 1 ? fixture.markers().first()->pos().x() : 0.0, 5.0);
    fixture.zoom(4);
    QTRY_VERIFY(fixture.markers().isEmpty() && fixture.shows({1, 2}, true));
}

// Needs no view or worker: the events are handed directly to the item through the scene. Hovering
// changes the colour and raises the marker by 0.1, above others at 51, and leaving must undo both.
void TestNodeGrouping::markerHoverColours()
{
    GraphicsScene scene;
    auto *marker = new GraphicsNodesGroupItem(QStringLiteral("g"));
    scene.graphicsGroupInsert(marker);
    QCOMPARE(marker->color(), QColor(169, 169, 169));

    QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
    scene.sendEvent(marker, &enter);
    QCOMPARE(marker->color(), QColor(184, 196, 204));
    QCOMPARE(marker->zValue(), 51.1);

    QGraphicsSceneHoverEvent leave(QEvent::GraphicsSceneHoverLeave);
    scene.sendEvent(marker, &leave);
    QCOMPARE(marker->color(), QColor(169, 169, 169));
    QCOMPARE(marker->zValue(), 51.0);
    QVERIFY(marker->toolTip().isEmpty());
}

// Up to ten members are listed in full. Beyond that come the first nine, a row of stars and the
// last one, so with eleven the stars replace only number 10. In the gap row the unknown member is
// left out but the others keep their numbers: 1, 3, 4.
void TestNodeGrouping::markerToolTipListsItsMembers_data()
{
    QTest::addColumn<int>("members");
    QTest::addColumn<QStringList>("missing"); // member uids no trackable has
    QTest::addColumn<QList<int>>("numbers");  // the numbers listed, 0 for the "***" row
    QTest::newRow("twelve") << 12 << QStringList{} << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 12};
    QTest::newRow("ten") << 10 << QStringList{} << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    QTest::newRow("eleven") << 11 << QStringList{} << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 11};
    QTest::newRow("gap") << 4 << QStringList{"t2"} << QList<int>{1, 3, 4};
}

void TestNodeGrouping::markerToolTipListsItsMembers()
{
    QFETCH(int, members);
    QFETCH(QStringList, missing);
    QFETCH(QList<int>, numbers);
    QList<int> far;
    QList<QString> uids;
    for (int i = 1; i <= members; ++i) {
        far << 100 * i;
        // An unknown member keeps its place in the list under a uid that no trackable has, which
        // is what leaves the gap in the numbering.
        uids << (missing.contains(QStringLiteral("t%1").arg(i)) ? QStringLiteral("nobody") : QStringLiteral("t%1").arg(i));
    }
    Fixture fixture(far, {"<b>x"});
    auto *marker = new GraphicsNodesGroupItem(QStringLiteral("g"));
    marker->setNodesUIDs(uids);
    fixture.scene.graphicsGroupInsert(marker);

    const QString tip = marker->getToolTip();

    QVERIFY(tip.startsWith("<tr><th></th><th><b>Name</b></th><th><b>Type</b></th><th><b>MAC</b></th></tr>"));
    QString expected = QStringLiteral("<tr><th></th><th><b>Name</b></th><th><b>Type</b></th><th><b>MAC</b></th></tr>");
    for (int n : numbers) {
        if (n == 0) {
            expected += "<tr><td>***</td></tr>";
            continue;
        }
        // The first trackable is looked up by its raw name but expected in escaped form: the
        // tooltip is rich text, so a tag inside a name must appear as characters and not format
        // the row.
        const TrackableObject *t = DocumentBuilder::trackable(fixture.document.get(), n == 1 ? "<b>x" : QStringLiteral("T%1").arg(n));
        expected += QStringLiteral("<tr><td>%1.</td><td> %2 </td><td> %3 </td><td> %4</td></tr>")
                        .arg(n)
                        .arg(n == 1 ? QStringLiteral("&lt;b&gt;x") : t->getName(), t->getType(),
                             t->getString("mac_address"));
    }
    QCOMPARE(tip, expected);
}

void TestNodeGrouping::clickOpensThePickerWithoutSelecting()
{
    Fixture fixture({0, 5});
    emit fixture.scene.RegroupNodes();
    QTRY_COMPARE(fixture.markers().size(), 1);
    GraphicsNodesGroupItem *marker = fixture.markers().first();
    QVERIFY(QTest::qWaitForWindowExposed(fixture.view.get()));

    const QPoint at = fixture.view->mapFromScene(marker->pos());
    QTest::mouseClick(fixture.view->viewport(), Qt::LeftButton, {}, at);

    NodeEnumeratorTable *picker = nullptr;
    // The click returns nothing to hold on to, so the picker is searched for among the
    // application's top-level windows.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *table = qobject_cast<NodeEnumeratorTable *>(window))
            picker = table;
    }
    QVERIFY(picker);
    // The guarded pointer becomes null when the picker is destroyed. The last check thus requires
    // closing to delete it, not merely hide it.
    QPointer<NodeEnumeratorTable> guard(picker);
    QVERIFY(picker->isVisible());
    QCOMPARE(picker->pos(), fixture.view->viewport()->mapToGlobal(at));
    QStringList listed;
    for (int row = 0; row < picker->rowCount(); ++row)
        listed << picker->item(row, NodeEnumeratorTable::ColumnUID)->text();
    listed.sort();
    QCOMPARE(listed, (QStringList{"t1", "t2"}));
    QVERIFY(!marker->isSelected());
    picker->close();
    QTRY_VERIFY(guard.isNull());
}

void TestNodeGrouping::requestDuringAPassIsServedAfterIt()
{
    Fixture fixture({0, 40});
    // A pass takes the layout of two far apart; while it runs (or waits to be applied) the
    // second trackable comes close and asks again: refused for now.
    QVERIFY(fixture.startSecondPass());
    // The running pass has already taken the positions 40 apart, so its own result cannot produce
    // a marker. Only a further pass that sees the 5 unit distance can.
    fixture.item(2)->setPos(fixture.item(1)->pos() + QPointF(5, 0));
    emit fixture.scene.RegroupNodes();

    // Nothing else asks: the refused request is served once the running pass is applied.
    QTRY_COMPARE(fixture.markers().size(), 1);
    QVERIFY(fixture.shows({1, 2}, false));
}

void TestNodeGrouping::resultWithoutViewRearmsTheGrouping()
{
    Fixture fixture({0, 40});
    QVERIFY(fixture.startSecondPass());
    // With the view detached, the result arrives when there is no view to measure pixels in.
    // guiUpdated() must still return to true, since requests are refused while a pass is open and
    // grouping would otherwise stop for good.
    fixture.view->setScene(nullptr);
    QTRY_VERIFY(fixture.manager()->guiUpdated());

    fixture.view->setScene(&fixture.scene);
    fixture.item(2)->setPos(fixture.item(1)->pos() + QPointF(5, 0));
    emit fixture.scene.RegroupNodes();
    QTRY_COMPARE(fixture.markers().size(), 1);
}

// A refresh of the plan while a pass runs, or while its result waits for the GUI thread, makes
// the result stale: it is dropped, not applied over the refreshed plan, and grouping resumes.
void TestNodeGrouping::refreshDuringAPassDropsItsResult()
{
    Fixture fixture({0, 40});
    emit fixture.scene.RegroupNodes();
    QTRY_VERIFY(fixture.shows({1, 2}, true));

    // The pass takes the second trackable beside the first...
    fixture.item(2)->setPos(5, 0);
    emit fixture.scene.RegroupNodes();
    QElapsedTimer timer;
    timer.start();
    // The wait from startSecondPass() is written out here because the item has to move between the
    // two requests: this pass must take the close position, so that its stale result would visibly
    // group the pair.
    while (fixture.manager()->guiUpdated() && timer.elapsed() < 5000)
        QThread::msleep(1);
    QVERIFY(!fixture.manager()->guiUpdated());

    // ...which is back in its place when the plan refreshes. Nothing else asks for a regroup
    // (as while a marker is dragged), so a stale result would stay.
    QVERIFY(QObject::disconnect(&fixture.scene, &GraphicsScene::RegroupNodes, &fixture.scene,
                                &GraphicsScene::onNodesRegroup));
    fixture.item(2)->setPos(40, 0);
    fixture.scene.refresh(false);
    QTRY_VERIFY(fixture.manager()->guiUpdated());
    QVERIFY(fixture.markers().isEmpty());
    QVERIFY(fixture.shows({1, 2}, true));

    // Restores the connection, then moves the pair together to show that dropping a result has not
    // blocked later passes.
    connect(&fixture.scene, &GraphicsScene::RegroupNodes, &fixture.scene, &GraphicsScene::onNodesRegroup);
    fixture.item(2)->setPos(5, 0);
    emit fixture.scene.RegroupNodes();
    QTRY_COMPARE(fixture.markers().size(), 1);
    QVERIFY(fixture.shows({1, 2}, false));
}

void TestNodeGrouping::planWithGroupSinglesAndPinScreenshot()
{
    // The first two are 10 pixels apart and form the group; the others lie 40 and 50 pixels from
    // their neighbours and stay single.
    Fixture fixture({-150, -140, -100, -50});
    auto badges = DocumentBuilder::build(R"({"trackables": [{"name": "Installer", "area": "Hall", "x": 1000, "y": -500}]})");
    GraphicsSceneMap map = fixture.scene;
    // Set on a local copy, so the scene's own map data keeps its value.
    map.isArea = true;
    auto *pin = new GraphicsPinItem(&map);
    fixture.scene.addItem(pin);
    pin->setPos(-20, -20);
    pin->setTarget(DocumentBuilder::trackable(badges.get(), "Installer"));
    emit fixture.scene.RegroupNodes();
    QTRY_VERIFY(fixture.markers().size() == 1 && fixture.shows({3, 4}, true) && fixture.shows({1, 2}, false));
    QVERIFY(QTest::qWaitForWindowExposed(fixture.view.get()));
    QApplication::processEvents();

    const QImage shot = fixture.view->viewport()->grab().toImage();
    const QString folder = qEnvironmentVariable("MORVANDE_SHOT_DIR");
    // The picture is saved only when the variable names a folder; the pixel checks below run
    // either way.
    if (!folder.isEmpty())
        QVERIFY(shot.save(folder + "/node-grouping.png"));
    // The offset is added after mapping, so it counts view pixels whatever the zoom. View
    // positions are used directly as image positions, which match at a device pixel ratio of 1.
    const auto pixel = [&](const QPointF &scenePoint, const QPoint &offset = QPoint()) {
        return QColor(shot.pixel(fixture.view->mapFromScene(scenePoint) + offset));
    };
    // Sampled 100 pixels above the row of items, clear of the markers and the pin.
    const QColor background = pixel(QPointF(-125, -100));
    // The group marker's grey beside its number; the two singles drawn over the background.
    QCOMPARE(pixel(fixture.markers().first()->pos(), QPoint(12, 0)), GraphicsNodesGroupItem::_GROUP_COLOR);
    QVERIFY(pixel(QPointF(-100, 0), QPoint(9, 0)) != background);
    QVERIFY(pixel(QPointF(-50, 0), QPoint(9, 0)) != background);
    // The pin's red head over its tip, and the caption comparing it with the badge.
    const QColor head = pixel(pin->pos(), QPoint(0, -16));
    // Tested by ranges per channel, so shading or smoothing of the red does not matter.
    QVERIFY(head.red() > 150 && head.green() < 100 && head.blue() < 100);
    QVERIFY(pin->getCaption()->toPlainText().contains(QStringLiteral("Installer")));
    QVERIFY(pin->getCaption()->toPlainText().contains(QStringLiteral("Distance:")));
}

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
MORVANDE_TEST_MAIN(TestNodeGrouping)
#include "tst_nodegrouping.moc"
