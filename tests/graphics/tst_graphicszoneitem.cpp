/*
 * Checks how a zone's polygon is shown, drawn and edited on a floor-plan scene. The fixture puts a
 * zone into a document's model and wraps it in an item; tests then work on that item or its corner
 * handles and read the outcome back from the zone. Two tests start without a zone and grow an
 * outline corner by corner, as a user drawing one does. Points convert by a factor of 0.1 with y
 * negated, so (1000, 2000) mm is expected at scene (100, -200). Fill is judged from pixels painted
 * into an image, and dragging from mouse events sent to a shown view.
 */
#include "app/vornsetting.h"
#include "document/document.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicszoneedgeitem.h"
#include "graphics/graphicszoneitem.h"
#include "graphics/graphicszonevertexitem.h"
#include "support/documentbuilder.h"
#include "support/imagechecks.h"
#include "support/testenvironment.h"

#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// In millimetres, with the right angle at the middle corner. The two short sides are 2000 mm,
// which is 200 scene units.
const QList<QPointF> kTriangle{QPointF(1000, 2000), QPointF(3000, 2000), QPointF(3000, 4000)};

// A zone of the hall, held by the project's zone model, shown by an item on a floor-plan
// scene of the default scale 0.1 (one scene unit is 10 mm) and offsets 0.
struct ZoneScene
{
    // Declared before the scene because members are destroyed in reverse order: the scene and the
    // item it owns go first, the document last.
    std::unique_ptr<Document> document = DocumentBuilder::build();
    GraphicsScene scene;
    Zone *zone = nullptr;
    GraphicsZoneItem *item = nullptr;

    // An invalid alarmLevel means the key is absent, which is a case of its own and not the same
    // input as level 0. The key is set or removed after insertZone, so the state asked for holds
    // whatever the insertion did.
    explicit ZoneScene(const QList<QPointF> &points = kTriangle, const QVariant &alarmLevel = QVariant())
    {
        scene.setDocument(document.get());
        zone = new Zone();
        zone->setName(QStringLiteral("Z1"));
        zone->setAreaUID(QStringLiteral("area-hall"));
        zone->setPoints(points);
        document->getZoneModel()->insertZone(zone);
        if (alarmLevel.isValid())
            zone->insert("zone_alarm_level", alarmLevel);
        else
            zone->remove("zone_alarm_level");
        // Clears the mark left by the set-up, after the last edit to the zone and before the item
        // exists. From here on isChanged() speaks only for what the item or the test does.
        zone->setUpdateFlag(false);
        item = new GraphicsZoneItem(&scene, zone);
        scene.addItem(item);
    }
    // A destructor's body runs before the members are destroyed, so the scene lets go of the
    // document while both still exist.
    ~ZoneScene() { scene.setDocument(nullptr); }

    // The index counts from 0 and must be below getVerticesCount(); neither it nor the cast is
    // checked. The handle is looked up afresh at each call, so after a removal the same index
    // gives the handle that moved into that place.
    GraphicsZoneVertexItem *handle(int index) const
    {
        return static_cast<GraphicsZoneVertexItem *>(item->getVertices().at(index));
    }
};

// Calls paint() directly, without scene or view, so one item unit is one pixel. The item's origin
// lands on pixel (300, 300), which is why callers add that offset to a point from mapFromScene().
// Anything more than 300 units from the origin falls outside the image.
QImage render(GraphicsZoneItem *item)
{
    QImage image(600, 600, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.translate(300, 300);
    item->paint(&painter, nullptr, nullptr);
    return image;
}

// Drags with the left button in a shown view, from one scene point to another.
void drag(QGraphicsView &view, const QPointF &from, const QPointF &to)
{
    QWidget *viewport = view.viewport();
    const QPoint start = view.mapFromScene(from);
    const QPoint end = view.mapFromScene(to);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, start);
    for (int step = 1; step <= 4; ++step) {
        // Multiplies before dividing, so the fourth step is exactly the end point. A drag by (40,
        // -30) pixels passes (20, -15) at step 2.
        const QPoint at = start + (end - start) * step / 4;
        // Built by hand so that the move names no button as its cause but reports the left one as
        // held, which is what makes it part of a drag.
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, end);
}

} // namespace

// Slots ending in _data fill the table for the slot of the same name without that ending, which Qt
// Test then runs once for each row.
class TestGraphicsZoneItem : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void handlesSitOnTheCornersAndGiveTheMillimetresBack();
    void firstCornerCatchesTheClosingClick_data();
    void firstCornerCatchesTheClosingClick();
    void closingADrawingMakesAZoneOfTheCornersClicked();
    void coloursFollowTheAlarmLevel_data();
    void coloursFollowTheAlarmLevel();
    void fillOpacityFollowsThePreference_data();
    void fillOpacityFollowsThePreference();
    void insertedCornerHalvesTheClosingSide();
    void removedCornersAreRenumbered();
    void handlesShowOnlyOnAnEditableSelectedZone();
    void reshapeIsReportedOnceWhenTheDragEnds_data();
    void reshapeIsReportedOnceWhenTheDragEnds();
    void zoneWithoutPointsDrawsAndHitsNothing();
};

void TestGraphicsZoneItem::cleanup()
{
    // The settings object is shared by the whole process, so a preference left by one opacity row
    // would change the next row and the later tests. Qt Test calls this after each row, even a
    // failed one.
    VornSetting::getInstance()->remove(QStringLiteral("opacity_zones"));
}

void TestGraphicsZoneItem::handlesSitOnTheCornersAndGiveTheMillimetresBack()
{
    ZoneScene fixture;
    QCOMPARE(fixture.item->getVerticesCount(), 3);
    // The millimetres times 0.1 with y negated: (3000, 4000) becomes (300, -400).
    const QList<QPointF> expected{QPointF(100, -200), QPointF(300, -200), QPointF(300, -400)};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(fixture.handle(i)->scenePos(), expected.at(i));
        QCOMPARE(fixture.handle(i)->index(), i);
    }
    QCOMPARE(fixture.item->getPoints(), kTriangle);
    // Placing the handles is no change of the user's.
    QVERIFY(!fixture.zone->isChanged());
    // The name sits below the polygon.
    QCOMPARE(fixture.item->getLabel()->toPlainText(), QStringLiteral("Z1"));
    // Scene y grows downwards, so the polygon's bottom is its greatest y: -200 among -200, -200
    // and -400.
    QCOMPARE(fixture.item->getLabel()->scenePos().y(), -200.0);
    QVERIFY(fixture.item->getLabel()->font().bold());
    QCOMPARE(fixture.item->getLabel()->font().pixelSize(), 12);
}

void TestGraphicsZoneItem::firstCornerCatchesTheClosingClick_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<double>("distance"); // scene units from the first corner
    QTest::addColumn<bool>("caught");

    // The same distances are expected at both zooms, so the reach is fixed in scene units and not
    // in screen pixels. It lies between 9.5 and 10.5 for a plain handle and between 12.5 and 13.5
    // for a selected one, in line with the half sides of 10 and 13 checked further down.
    for (double zoom : {1.0, 4.0}) {
        const QByteArray at = " at zoom " + QByteArray::number(zoom);
        QTest::newRow("9.5" + at) << zoom << false << 9.5 << true;
        QTest::newRow("10.5" + at) << zoom << false << 10.5 << false;
        QTest::newRow("selected, 12.5" + at) << zoom << true << 12.5 << true;
        QTest::newRow("selected, 13.5" + at) << zoom << true << 13.5 << false;
    }
}

void TestGraphicsZoneItem::firstCornerCatchesTheClosingClick()
{
    QFETCH(double, zoom);
    QFETCH(bool, selected);
    QFETCH(double, distance);
    QFETCH(bool, caught);

    GraphicsScene scene;
    QGraphicsView view(&scene);
    // The view's transform and the scene's own scale are set separately; scaling the view alone
    // would not tell the scene about the zoom.
    view.scale(zoom, zoom);
    scene.setScale(zoom);
    // This constructor already places one corner, at (50, 60), so the append that follows makes
    // the second.
    auto *drawing = new GraphicsZoneItem(&scene, QPointF(50, 60));
    scene.addItem(drawing);
    drawing->appendVertex(QPointF(150, 60));
    if (!selected)
        static_cast<GraphicsZoneVertexItem *>(drawing->getVertices().first())->setSelected(false);
    else
        drawing->getVertices().first()->setSelected(true);
    // A unit vector, since 0.36 + 0.64 is 1, so the row's distance is the true one. It also shows
    // that the reach is round: 10.5 gives the offset (6.3, 8.4), which a square with half side 10
    // would still contain but the test expects to miss.
    const QPointF direction = QPointF(0.6, 0.8);
    QCOMPARE(drawing->isFirstVertex(QPointF(50, 60) + direction * distance), caught);
}

void TestGraphicsZoneItem::closingADrawingMakesAZoneOfTheCornersClicked()
{
    GraphicsScene scene;
    scene.isArea = true;
    scene.areaUIDs = {QStringLiteral("area-hall")};
    auto *drawing = new GraphicsZoneItem(&scene, QPointF(0, 0));
    scene.addItem(drawing);
    QVERIFY(drawing->isSelected());
    QCOMPARE(drawing->getData(), nullptr);

    // First corner at (100, -200): the handle follows the pointer until the click fixes it.
    drawing->setVertexPos(QPointF(100, -200));
    QCOMPARE(drawing->pos(), QPointF(100, -200));
    drawing->appendVertex(QPointF(300, -200));
    drawing->appendVertex(QPointF(300, -400));
    // Moves the last corner, not the first, and adds none: the count stays at 3. The point is
    // about 1.4 units from the first corner, well within its reach.
    drawing->setVertexPos(QPointF(101, -201)); // back onto the first corner
    QVERIFY(drawing->getVertices().last()->isSelected());
    QVERIFY(drawing->isFirstVertex(QPointF(101, -201)));
    QCOMPARE(drawing->getVerticesCount(), 3);
    // Open outline while drawing, dashed black.
    QCOMPARE(drawing->getPath().elementCount(), 3);
    QCOMPARE(drawing->getPen().style(), Qt::DashLine);
    QCOMPARE(drawing->getPen().color(), QColor(Qt::black));

    // The last corner only marked the closing click, so createObject() drops it and two of the
    // three remain. The caller owns the returned zone, while the item keeps a plain pointer to it,
    // as the getData() check shows.
    std::unique_ptr<Zone> zone(drawing->createObject());
    QCOMPARE(drawing->getVerticesCount(), 2);
    QCOMPARE(zone->getPoints(), (QList<QPointF>{QPointF(1000, 2000), QPointF(3000, 2000)}));
    QVERIFY(!zone->getUID().isEmpty());
    QCOMPARE(zone->getSubLocationUID(), QStringLiteral("area-hall"));
    QCOMPARE(drawing->getData(), zone.get());

    auto *second = new GraphicsZoneItem(&scene, QPointF(0, 0));
    scene.addItem(second);
    second->appendVertex(QPointF(10, 10));
    second->appendVertex(QPointF(20, 10));
    // A second outline on the same scene, made only to show that the new zones do not share a UID.
    std::unique_ptr<Zone> other(second->createObject());
    QVERIFY(other->getUID() != zone->getUID());
    // The items are deleted by hand so that they go before the two zones they point to, which the
    // unique_ptrs free at the end of the function.
    delete drawing;
    delete second;
}

// Covers both ends of the range: a missing level looks like 0, while 5 and -1, just outside 0 to
// 4, fall back to black. The string for level 3 is in alpha, red, green, blue order, so it is
// opaque (254, 102, 1).
void TestGraphicsZoneItem::coloursFollowTheAlarmLevel_data()
{
    QTest::addColumn<QVariant>("level");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("0") << QVariant(0) << QColor(136, 136, 136);
    QTest::newRow("absent") << QVariant() << QColor(136, 136, 136);
    QTest::newRow("1") << QVariant(1) << QColor(53, 102, 205);
    QTest::newRow("2") << QVariant(2) << QColor(253, 225, 1);
    QTest::newRow("3") << QVariant(3) << QColor(QStringLiteral("#FFFE6601"));
    QTest::newRow("4") << QVariant(4) << QColor(203, 0, 50);
    QTest::newRow("5") << QVariant(5) << QColor(Qt::black);
    QTest::newRow("-1") << QVariant(-1) << QColor(Qt::black);
}

void TestGraphicsZoneItem::coloursFollowTheAlarmLevel()
{
    QFETCH(QVariant, level);
    QFETCH(QColor, colour);

    ZoneScene fixture(kTriangle, level);
    QCOMPARE(fixture.item->getColor().rgba(), colour.rgba());
    QCOMPARE(fixture.item->getBrush(), QBrush(colour, Qt::SolidPattern));
    const QPen pen = fixture.item->getPen();
    // rgb() leaves the alpha out, so the pen can be compared with the opaque colour here and its
    // alpha on its own next. 102 is 40 % of 255.
    QCOMPARE(pen.color().rgb(), colour.rgb());
    QCOMPARE(pen.color().alpha(), 102);
    QCOMPARE(pen.widthF(), 2.0);
    QVERIFY(pen.isCosmetic());
    fixture.item->updateText();
    // darker(200) halves the brightness: (136, 136, 136) becomes (68, 68, 68), and black stays
    // black.
    QCOMPARE(fixture.item->getLabel()->defaultTextColor().rgba(), colour.darker(200).rgba());

    // Inside the polygon (scene (250, -250)), the fill in that colour.
    const QImage image = render(fixture.item);
    // The point is 50 units from both short sides, and the slanted side passes at y -350 for x
    // 250, so the outline cannot tint the pixel.
    const QPointF inside = fixture.item->mapFromScene(QPointF(250, -250)) + QPointF(300, 300);
    QCOMPARE(image.pixelColor(inside.toPoint()).rgba(), colour.rgba());
}

void TestGraphicsZoneItem::fillOpacityFollowsThePreference_data()
{
    QTest::addColumn<QVariant>("preference");
    QTest::addColumn<int>("alpha");
    QTest::newRow("absent") << QVariant() << 255;
    // 255 * 50 / 100 is 127.5, expected as 128; 20 gives exactly 51. The rows mix double and int
    // values, so both kinds must be understood.
    QTest::newRow("50") << QVariant(50.0) << 128;
    QTest::newRow("100") << QVariant(100) << 255;
    QTest::newRow("20") << QVariant(20) << 51;
}

void TestGraphicsZoneItem::fillOpacityFollowsThePreference()
{
    QFETCH(QVariant, preference);
    QFETCH(int, alpha);
    // Set before the item is built and painted, so it counts whichever of the two reads it. An
    // invalid preference inserts nothing and leaves the key absent.
    if (preference.isValid())
        VornSetting::getInstance()->insert(QStringLiteral("opacity_zones"), preference);
    ZoneScene fixture(kTriangle, 4);
    const QImage image = render(fixture.item);
    const QPointF inside = fixture.item->mapFromScene(QPointF(250, -250)) + QPointF(300, 300);
    // A difference of 1 is allowed for rounding in the blend to 8 bits.
    QVERIFY2(qAbs(qAlpha(image.pixel(inside.toPoint())) - alpha) <= 1,
             qPrintable(QString::number(qAlpha(image.pixel(inside.toPoint())))));
}

void TestGraphicsZoneItem::insertedCornerHalvesTheClosingSide()
{
    ZoneScene fixture;
    fixture.item->insertVertex(1);
    QCOMPARE(fixture.item->getVerticesCount(), 3); // not editable: no edges, nothing inserted

    fixture.item->setSelectable(true);
    QCOMPARE(fixture.item->getEdges().size(), 3);
    // 7 lies beyond the last edge, 2, and is taken as the closing side, so the new corner comes
    // last and the first three keep their places.
    fixture.item->insertVertex(7);
    QCOMPARE(fixture.item->getVerticesCount(), 4);
    // Halfway from (3000, 4000) back to (1000, 2000).
    QCOMPARE(fixture.zone->getPoints().at(3), QPointF(2000, 3000));
    QCOMPARE(fixture.zone->getPoints().mid(0, 3), kTriangle);
    QVERIFY(fixture.zone->isChanged());
    QCOMPARE(fixture.item->getEdges().size(), 4);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(fixture.handle(i)->index(), i);
        // Only the inserted corner ends up selected.
        QCOMPARE(fixture.handle(i)->isSelected(), i == 3);
    }
    // The closing edge now runs from the new corner to the first.
    QCOMPARE(fixture.item->getEdges().at(3)->line(),
             QLineF(fixture.handle(3)->pos(), fixture.handle(0)->pos()));
}

void TestGraphicsZoneItem::removedCornersAreRenumbered()
{
    // The fourth corner makes a square, so two can be removed in turn and a polygon is still left
    // after the first.
    ZoneScene fixture(kTriangle + QList<QPointF>{QPointF(1000, 4000)});
    fixture.item->setSelectable(true);
    fixture.item->removeVertex(fixture.handle(1));
    QCOMPARE(fixture.zone->getPoints(), (QList<QPointF>{QPointF(1000, 2000), QPointF(3000, 4000), QPointF(1000, 4000)}));
    // This handle was number 2 until the corner before it went; its index must follow its place in
    // the list.
    QCOMPARE(fixture.handle(1)->index(), 1);
    QCOMPARE(fixture.item->getEdges().size(), 3);
    // Nothing here selected the zone by name, yet it must be selected once a corner has been
    // removed.
    QVERIFY(fixture.item->isSelected());

    // By a scene point on the handle: (3000, 4000) mm is scene (300, -400).
    fixture.item->removeVertex(QPointF(304, -397));
    QCOMPARE(fixture.zone->getPoints(), (QList<QPointF>{QPointF(1000, 2000), QPointF(1000, 4000)}));
    fixture.item->removeVertex(QPointF(500, 500)); // no handle there
    QCOMPARE(fixture.item->getVerticesCount(), 2);
}

void TestGraphicsZoneItem::handlesShowOnlyOnAnEditableSelectedZone()
{
    ZoneScene fixture;
    const QPointF corner(300, -200);
    const auto handlesAt = [&] {
        int found = 0;
        // Adds 1 for each handle hit. The scene finds items by their shape, so an empty shape
        // keeps a handle out of the count and out of the mouse's way.
        for (QGraphicsItem *hit : fixture.scene.items(corner))
            found += hit->type() == ZoneVertexItemType;
        return found;
    };

    fixture.item->setSelected(true); // not selectable: stays unselected
    QVERIFY(!fixture.item->isSelected());
    QVERIFY(fixture.handle(1)->shape().isEmpty());
    QCOMPARE(handlesAt(), 0);
    QVERIFY(fixture.item->getEdges().isEmpty());
    QImage blank(100, 100, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    {
        // The braces end the painter before the image is read. The same image is painted again
        // below, and as it is still blank by then, any pixel found later comes from the second
        // call.
        QPainter painter(&blank);
        painter.translate(50, 50);
        fixture.handle(1)->paint(&painter, nullptr, nullptr);
    }
    QVERIFY(isBlank(blank));

    fixture.item->setSelectable(true);
    fixture.item->setSelected(true);
    QVERIFY(!fixture.handle(1)->shape().isEmpty());
    QCOMPARE(handlesAt(), 1);
    QCOMPARE(fixture.item->getEdges().size(), 3);
    {
        QPainter painter(&blank);
        painter.translate(50, 50);
        fixture.handle(1)->paint(&painter, nullptr, nullptr);
    }
    QVERIFY(!isBlank(blank));

    // A selected handle is larger and cyan.
    fixture.handle(1)->setSelected(true);
    QCOMPARE(fixture.handle(1)->rect(), QRectF(-13, -13, 26, 26));
    QCOMPARE(fixture.handle(1)->brush().color(), QColor(Qt::darkCyan));
    fixture.handle(1)->setSelected(false);
    QCOMPARE(fixture.handle(1)->rect(), QRectF(-10, -10, 20, 20));

    fixture.item->setSelectable(false);
    QVERIFY(fixture.item->getEdges().isEmpty());
    QVERIFY(!(fixture.item->flags() & QGraphicsItem::ItemIsMovable));
}

void TestGraphicsZoneItem::reshapeIsReportedOnceWhenTheDragEnds_data()
{
    QTest::addColumn<bool>("wholeZone");
    // The row name counts from one: "handle 2" is index 1 in the code.
    QTest::newRow("handle 2") << false;
    QTest::newRow("whole zone") << true;
}

void TestGraphicsZoneItem::reshapeIsReportedOnceWhenTheDragEnds()
{
    QFETCH(bool, wholeZone);

    ZoneScene fixture;
    QGraphicsView view(&fixture.scene);
    view.resize(800, 800);
    // A fixed scene rectangle keeps the view from scrolling as items move. With no zoom one scene
    // unit is one pixel, so the drag loses nothing when points are mapped to whole pixels.
    view.setSceneRect(-100, -600, 600, 800);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    fixture.item->setSelectable(true);
    fixture.item->setSelected(true);

    ZoneModel *model = fixture.document->getZoneModel();
    QList<QPair<eNotify, Zone *>> events;
    // Connected after the zone was made selectable and selected, so the list holds only what the
    // drag reports.
    connect(model, &ZoneModel::NotifyEvent, this, [&events](eNotify code, Zone *zone) { events.append({code, zone}); });
    QSignalSpy changed(model, &IModel::EntityChanged);

    // Handle 2 sits at (300, -200); inside the polygon lies (250, -250).
    const QPointF from = wholeZone ? QPointF(250, -250) : QPointF(300, -200);
    const QPointF by(40, -30);
    drag(view, from, from + by);

    QList<QPointF> expected = kTriangle;
    // Back to millimetres: (40, -30) in the scene is (400, 300) mm, so a dragged corner 1 ends at
    // (3400, 2300).
    const QPointF byMm(by.x() * 10, -by.y() * 10);
    if (wholeZone) {
        for (QPointF &point : expected)
            point += byMm;
    } else {
        expected[1] += byMm;
    }
    QCOMPARE(fixture.zone->getPoints(), expected);
    QVERIFY(fixture.zone->isChanged());
    // One report for four mouse moves and a release: the steps in between stay silent, on this
    // signal and on EntityChanged alike.
    QCOMPARE(events.size(), 1);
    QCOMPARE(events.first().first, Update);
    QCOMPARE(events.first().second, fixture.zone);
    QCOMPARE(changed.size(), 1);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(fixture.handle(i)->index(), i);
    if (!wholeZone) {
        // The two sides at the moved corner follow it.
        const QPointF moved = fixture.handle(1)->pos();
        // Edge i runs from corner i to the next, so corner 1 is the end of edge 0 and the start of
        // edge 1.
        QCOMPARE(fixture.item->getEdges().at(0)->line().p2(), moved);
        QCOMPARE(fixture.item->getEdges().at(1)->line().p1(), moved);
    }

    // A click without a move reports nothing.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, view.mapFromScene(QPointF(250, -250) + by));
    // The click lands at (290, -280), which is inside the outline in both rows, whether one corner
    // moved or all of them.
    QCOMPARE(events.size(), 1);
    // The lambda refers to the local list, while its context, the test object, lives on. Without
    // this a signal sent during the fixture's teardown would reach a list already destroyed.
    disconnect(model, nullptr, this, nullptr);
}

void TestGraphicsZoneItem::zoneWithoutPointsDrawsAndHitsNothing()
{
    ZoneScene fixture(QList<QPointF>{});
    QCOMPARE(fixture.item->getVerticesCount(), 0);
    QVERIFY(fixture.item->getPath().isEmpty());
    QVERIFY(fixture.item->shape().isEmpty());
    QVERIFY(fixture.item->boundingRect().isEmpty());
    QVERIFY(isBlank(render(fixture.item)));
    QVERIFY(fixture.scene.items(QPointF(0, 0)).isEmpty() || !fixture.scene.items(QPointF(0, 0)).contains(fixture.item));
    fixture.item->setSelectable(true);
    // With no corners there is no side to split, and the call has to return without reaching into
    // the empty list.
    fixture.item->insertVertex(0);
    QVERIFY(!fixture.item->isFirstVertex(QPointF(0, 0)));

    // Every corner removed.
    ZoneScene emptied;
    emptied.item->setSelectable(true);
    // Index 0 each time, because the remaining handles move down after a removal; counting upwards
    // would run past the end.
    for (int i = 0; i < 3; ++i)
        emptied.item->removeVertex(emptied.handle(0));
    QVERIFY(emptied.zone->getPoints().isEmpty());
    QVERIFY(emptied.item->boundingRect().isEmpty());
    QVERIFY(isBlank(render(emptied.item)));
}

// The class with Q_OBJECT is declared in this source file, so the moc output has to be included
// after it.
MORVANDE_TEST_MAIN(TestGraphicsZoneItem)
#include "tst_graphicszoneitem.moc"
