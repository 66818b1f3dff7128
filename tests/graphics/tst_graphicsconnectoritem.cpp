/*
 * Tests the straight arrow or loop that joins anchor markers: what it paints, where it can be hit,
 * how zoom, hover and selection change it, and how it behaves when it or an anchor is deleted.
 * ConnectorScene builds markers and connectors; draw() paints one item onto a recorder and returns
 * its lines and paths in device pixels. Sizes such as the loop's radius are fixed on the screen,
 * so the expected scene distances change with the scale, and a test that paints gives the same
 * zoom to the scene and to draw().
 */
#include "document/anchor.h"
#include "document/datanode.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsconnectoritem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsscheduleitem.h"
#include "support/nodeitemfactory.h"
#include "support/recordingpaintdevice.h"
#include "support/testenvironment.h"

#include <QGraphicsSceneHoverEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Anchor markers (radius 10, so a connector keeps 12 device pixels from each centre) on a
// floor-plan scene at a chosen zoom; the anchors outlive the scene.
struct ConnectorScene
{
    std::vector<std::unique_ptr<Anchor>> anchors;
    std::vector<std::unique_ptr<DataNode>> nodes;
    GraphicsScene scene;

    GraphicsAnchorItem *add(const QPointF &at, const QString &mac = QString())
    {
        anchors.emplace_back(NodeItemFactory::anchor(QStringLiteral("A%1").arg(anchors.size())));
        // Without a MAC the anchor gets no node, and the connector then reports an empty MAC for
        // that end.
        if (!mac.isEmpty()) {
            nodes.emplace_back(NodeItemFactory::node(mac, mac));
            nodes.back()->setParent(anchors.back().get());
        }
        auto *item = new GraphicsAnchorItem(&scene, anchors.back().get());
        item->setPos(at);
        scene.addItem(item);
        return item;
    }
    // A connector made here also appears in getEdges() of both anchors; the scene owns it from
    // addItem() on.
    GraphicsConnectorItem *connect(GraphicsAnchorItem *from, GraphicsAnchorItem *to)
    {
        auto *connector = new GraphicsConnectorItem(from, to);
        scene.addItem(connector);
        return connector;
    }
};

// What one paint of the item draws, in device pixels from the item's origin, with the view
// zoomed by zoom.
struct Drawing
{
    QList<RecordingPaintDevice::Line> lines;
    QList<RecordingPaintDevice::Path> paths;
};

Drawing draw(QGraphicsItem *item, double zoom = 1.0, bool selected = false)
{
    RecordingPaintDevice device(QSize(1000, 1000));
    // The origin moves to the middle of the 1000 × 1000 device, leaving room for negative
    // coordinates. The zoom is left out of the base, so the recorded numbers keep it: 100 units at
    // zoom 2 come back as 200 pixels.
    const QTransform base = QTransform::fromTranslate(500, 500);
    QPainter painter(&device);
    painter.setTransform(base);
    painter.scale(zoom, zoom);
    QStyleOptionGraphicsItem option;
    option.state = selected ? QStyle::State_Selected : QStyle::State_None;
    item->paint(&painter, &option, nullptr);
    painter.end();
    device.setBase(base);
    return {device.lines(), device.paths()};
}

void hover(QGraphicsScene &scene, QGraphicsItem *item, QEvent::Type type)
{
    QGraphicsSceneHoverEvent event(type);
    scene.sendEvent(item, &event);
}

bool near(const QPointF &a, const QPointF &b)
{
    return QLineF(a, b).length() < 1e-6;
}

} // namespace

class TestGraphicsConnectorItem : public QObject
{
    Q_OBJECT

private slots:
    void arrowIsCutAtTheMarkers_data();
    void arrowIsCutAtTheMarkers();
    void loopKeepsItsScreenSize_data();
    void loopKeepsItsScreenSize();
    void penWidthFollowsHoverAndSelection();

    void shape_data();
    void shape();
    void zoomingRepaintsWhereTheConnectorNowLies();

    void hoverAndSelectionRaise();
    void macsOfTheEnds();
    void deletingUnregistersFromBothAnchors();
    void anchorDestroyedFirstLeavesNothingToDraw();
};

void TestGraphicsConnectorItem::arrowIsCutAtTheMarkers_data()
{
    QTest::addColumn<QPointF>("far");
    QTest::addColumn<double>("zoom");
    // The drawn line in device pixels (empty: nothing), and whether an arrowhead follows.
    QTest::addColumn<QLineF>("line");
    QTest::addColumn<bool>("head");

    // 12 + 12 + 15 pixels are needed for the whole arrow; the head's base lies 0.8 × 15 back.
    QTest::newRow("room for the arrow") << QPointF(200, 0) << 1.0 << QLineF(12, 0, 176, 0) << true;
    // 100 scene units at zoom 2 are 200 pixels, so the line is the same as in the row before: the
    // tip lies at 200 - 12 = 188 and the base at 188 - 12 = 176.
    QTest::newRow("zoomed in twice") << QPointF(100, 0) << 2.0 << QLineF(12, 0, 176, 0) << true;
    // 34 - 24 leaves 10 pixels, less than the 15 of the head, so a plain line runs from 12 to 34 -
    // 12 = 22.
    QTest::newRow("no room for the head") << QPointF(34, 0) << 1.0 << QLineF(12, 0, 22, 0) << false;
    // Nothing is left between the edges, but a line of no length is still drawn; one pixel closer
    // and there is none at all.
    QTest::newRow("markers just touch") << QPointF(24, 0) << 1.0 << QLineF(12, 0, 12, 0) << false;
    QTest::newRow("markers overlap") << QPointF(23, 0) << 1.0 << QLineF() << false;
    // At 45 degrees the square's edge lies 12 × √2 from the centre.
    QTest::newRow("diagonal, no room") << QPointF(20, -20) << 1.0 << QLineF() << false;
    QTest::newRow("straight down") << QPointF(0, 100) << 1.0 << QLineF(0, 12, 0, 76) << true;
}

void TestGraphicsConnectorItem::arrowIsCutAtTheMarkers()
{
    QFETCH(QPointF, far);
    QFETCH(double, zoom);
    QFETCH(QLineF, line);
    QFETCH(bool, head);

    ConnectorScene markers;
    markers.scene.setScale(zoom);
    GraphicsConnectorItem *connector = markers.connect(markers.add(QPointF(50, 50)), markers.add(QPointF(50, 50) + far));
    QCOMPARE(connector->pos(), QPointF(50, 50));
    const Drawing drawing = draw(connector, zoom);

    // A default QLineF marks rows that draw nothing; the line from 12 to 12 is not equal to it and
    // goes through the checks below.
    if (line == QLineF()) {
        QVERIFY(drawing.lines.isEmpty());
        QVERIFY(drawing.paths.isEmpty());
        return;
    }
    QCOMPARE(drawing.lines.size(), 1);
    const QLineF drawn = drawing.lines.first().line;
    QVERIFY2(near(drawn.p1(), line.p1()) && near(drawn.p2(), line.p2()),
             qPrintable(QStringLiteral("(%1, %2) - (%3, %4)")
                            .arg(drawn.x1()).arg(drawn.y1()).arg(drawn.x2()).arg(drawn.y2())));
    QCOMPARE(drawing.paths.size(), head ? 1 : 0);
    if (head) {
        // The head's tip lies at the second marker's edge, 12 pixels before its centre.
        const QPointF tip = line.p2() + (line.p2() - line.p1()) / line.length() * 12;
        // The head's path has its tip as element 2. For the line from 12 to 176 the tip is due at
        // 188.
        const QPointF drawnTip = drawing.paths.first().path.elementAt(2);
        QVERIFY2(near(drawnTip, tip), qPrintable(QStringLiteral("%1, %2").arg(drawnTip.x()).arg(drawnTip.y())));
        QCOMPARE(drawing.paths.first().pen.style(), Qt::SolidLine);
    }
}

void TestGraphicsConnectorItem::loopKeepsItsScreenSize_data()
{
    QTest::addColumn<double>("zoom");
    QTest::newRow("zoom 1") << 1.0;
    QTest::newRow("zoom 3") << 3.0;
    QTest::newRow("zoom 0.25") << 0.25;
}

void TestGraphicsConnectorItem::loopKeepsItsScreenSize()
{
    QFETCH(double, zoom);
    ConnectorScene markers;
    markers.scene.setScale(zoom);
    GraphicsAnchorItem *anchor = markers.add(QPointF(10, 10));
    GraphicsConnectorItem *loop = markers.connect(anchor, anchor);
    const Drawing drawing = draw(loop, zoom);

    QVERIFY(drawing.lines.isEmpty());
    QCOMPARE(drawing.paths.size(), 2);
    // The arc: radius 45 pixels around the anchor, 303 degrees of it.
    const QPainterPath arc = drawing.paths.at(0).path;
    // The curve only approximates a circle, and half a pixel is allowed for that.
    for (double t : {0.0, 0.3, 0.5, 0.7, 1.0})
        QVERIFY(qAbs(QLineF(QPointF(0, 0), arc.pointAtPercent(t)).length() - 45) < 0.5);
    // The gap, 57 degrees wide, lies just left of straight up on the screen.
    const QPointF start = arc.pointAtPercent(0);
    const QPointF end = arc.pointAtPercent(1);
    QVERIFY(start.y() < -20 && end.y() < -20);
    // angleTo() measures counter-clockwise from 0 to 360, so the arc runs that way from start to
    // end: 360 - 57 = 303.
    QVERIFY(qAbs(QLineF(QPointF(0, 0), start).angleTo(QLineF(QPointF(0, 0), end)) - 303) < 0.5);
    // The arrowhead at the arc's start, drawn 2 pixels wide.
    const QRectF head = drawing.paths.at(1).path.boundingRect();
    QVERIFY(QLineF(head.center(), start).length() < 10);
    QCOMPARE(drawing.paths.at(1).pen.widthF(), 2.0);
}

void TestGraphicsConnectorItem::penWidthFollowsHoverAndSelection()
{
    ConnectorScene markers;
    GraphicsConnectorItem *connector = markers.connect(markers.add(QPointF(0, 0)), markers.add(QPointF(100, 0)));
    auto width = [&](bool selected) {
        const Drawing drawing = draw(connector, 1.0, selected);
        const QPen pen = drawing.lines.first().pen;
        // A pen that is not cosmetic gives -1, so each width comparison also checks that the width
        // does not grow with the zoom.
        return pen.isCosmetic() ? pen.widthF() : -1.0;
    };
    QCOMPARE(width(false), 2.0);
    hover(markers.scene, connector, QEvent::GraphicsSceneHoverEnter);
    QCOMPARE(width(false), 3.0);
    // Hover takes the resting 2 to 3 and selection adds one more. Selection here comes from the
    // style option alone; the item itself is not selected.
    QCOMPARE(width(true), 4.0);
    hover(markers.scene, connector, QEvent::GraphicsSceneHoverLeave);
    QCOMPARE(width(false), 2.0);
}

void TestGraphicsConnectorItem::shape_data()
{
    QTest::addColumn<bool>("loop");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QList<QPointF>>("inside");
    QTest::addColumn<QList<QPointF>>("outside");
    QTest::newRow("line") << false << 1.0 << QList<QPointF>{{0, 0}, {100, 5.9}, {200, -5.9}}
                          << QList<QPointF>{{100, 6.1}, {-7, 0}};
    // The hit area reaches 6 pixels to either side. At zoom 2 that is 3 scene units, so 2.9 is
    // inside and 3.1 outside.
    QTest::newRow("line, zoom 2") << false << 2.0 << QList<QPointF>{{100, 2.9}}
                                  << QList<QPointF>{{100, 3.1}};
    // A ring of 45 pixels give or take 6, so from 39 to 51: 39.1 is inside, 38.9 and 51.1 are
    // outside, and so is the anchor's centre.
    QTest::newRow("loop") << true << 1.0 << QList<QPointF>{{45, 0}, {0, -50.9}, {-39.1, 0}}
                          << QList<QPointF>{{0, 0}, {51.1, 0}, {0, 38.9}};
    // Halving the zoom doubles the ring to 90 give or take 12 units, so 95.9 is inside and the old
    // radius of 45 is outside.
    QTest::newRow("loop, zoom 0.5") << true << 0.5 << QList<QPointF>{{90, 0}, {0, 95.9}}
                                    << QList<QPointF>{{45, 0}, {0, 0}};
    // A pixel has no length in scene units at zoom 0, so no point is inside, and the bounds must
    // not become infinite.
    QTest::newRow("zoom 0") << false << 0.0 << QList<QPointF>{} << QList<QPointF>{{0, 0}, {100, 0}};
    QTest::newRow("loop, zoom 0") << true << 0.0 << QList<QPointF>{} << QList<QPointF>{{45, 0}};
}

void TestGraphicsConnectorItem::shape()
{
    QFETCH(bool, loop);
    QFETCH(double, zoom);
    QFETCH(QList<QPointF>, inside);
    QFETCH(QList<QPointF>, outside);
    ConnectorScene markers;
    markers.scene.setScale(zoom);
    GraphicsAnchorItem *first = markers.add(QPointF(0, 0));
    GraphicsConnectorItem *connector = markers.connect(first, loop ? first : markers.add(QPointF(200, 0)));
    const QPainterPath shape = connector->shape();
    for (const QPointF &point : inside)
        QVERIFY2(shape.contains(point), qPrintable(QStringLiteral("%1, %2").arg(point.x()).arg(point.y())));
    for (const QPointF &point : outside)
        QVERIFY2(!shape.contains(point), qPrintable(QStringLiteral("%1, %2").arg(point.x()).arg(point.y())));
    // Whatever the shape, the bounding rectangle is finite and holds it.
    const QRectF bounds = connector->boundingRect();
    QVERIFY(qIsFinite(bounds.width()) && qIsFinite(bounds.height()));
    // QRectF::contains() is false for a null rectangle, so an empty shape cannot be checked this
    // way.
    if (!shape.isEmpty())
        QVERIFY(bounds.contains(shape.boundingRect()));

    // Outside a floor-plan scene there is no zoom to size the shape by.
    QGraphicsScene plain;
    markers.scene.removeItem(connector);
    plain.addItem(connector);
    QVERIFY(connector->shape().isEmpty());
    // Without a zoom a line still has bounds, but a loop, sized in pixels alone, has none.
    QCOMPARE(connector->boundingRect().isEmpty(), loop);
    // A scene deletes whatever it still holds when it is destroyed, so the connector goes back to
    // the scene of its markers before the test ends.
    plain.removeItem(connector);
    markers.scene.addItem(connector);
}

void TestGraphicsConnectorItem::zoomingRepaintsWhereTheConnectorNowLies()
{
    ConnectorScene markers;
    GraphicsAnchorItem *anchor = markers.add(QPointF(0, 0));
    markers.connect(anchor, anchor);
    GraphicsConnectorItem *line = markers.connect(markers.add(QPointF(1000, 0)), markers.add(QPointF(2000, 0)));
    // Lets the changes from adding the items be delivered first, so that what the spy records
    // comes from the zoom.
    QCoreApplication::processEvents();
    QSignalSpy changed(&markers.scene, &QGraphicsScene::changed);

    // Zoomed out, the loop stays 45 pixels wide on the screen: 180 scene units. The scene
    // learns the new extents, so views repaint (and find) the connectors there.
    markers.scene.setScale(0.25);
    QVERIFY(changed.wait(1000));
    QRectF updated;
    for (const QList<QVariant> &call : qAsConst(changed)) {
        for (const QRectF &rect : call.first().value<QList<QRectF>>())
            updated |= rect;
    }
    QVERIFY(updated.contains(QPointF(180, 0)));
    // At this scale 6 pixels are 24 scene units, so a point 20 beside the line is now within its
    // reach; at zoom 1 it was not.
    QVERIFY(updated.contains(QPointF(1500, 20)));
    QVERIFY(markers.scene.items(QPointF(180, 0)).size() == 1);
    QVERIFY(markers.scene.items(QPointF(1500, 20)).contains(line));
}

void TestGraphicsConnectorItem::hoverAndSelectionRaise()
{
    ConnectorScene markers;
    GraphicsAnchorItem *a = markers.add(QPointF(0, 0));
    GraphicsAnchorItem *b = markers.add(QPointF(100, 0));
    GraphicsConnectorItem *link = markers.connect(a, b);
    auto *schedule = new GraphicsScheduleItem(nullptr, b, a);
    markers.scene.addItem(schedule);

    QCOMPARE(link->type(), 65545);
    QVERIFY(link->flags() & QGraphicsItem::ItemIsSelectable);
    QVERIFY(link->flags() & QGraphicsItem::ItemIsFocusable);
    QVERIFY(link->acceptHoverEvents());
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    // Each item comes with its resting and raised height. A schedule item rests one above a plain
    // connector, and a raised connector at 13 lies above a resting schedule at 11.
    for (const auto &entry : {qMakePair(link, qMakePair(10.0, 13.0)),
                              qMakePair(static_cast<GraphicsConnectorItem *>(schedule), qMakePair(11.0, 14.0))}) {
        GraphicsConnectorItem *item = entry.first;
        const double rest = entry.second.first;
        const double raised = entry.second.second;
        QCOMPARE(item->zValue(), rest);
        hover(markers.scene, item, QEvent::GraphicsSceneHoverEnter);
        QCOMPARE(item->zValue(), raised);
        hover(markers.scene, item, QEvent::GraphicsSceneHoverLeave);
        QCOMPARE(item->zValue(), rest);
        item->setSelected(true);
        QCOMPARE(item->zValue(), raised);
        hover(markers.scene, item, QEvent::GraphicsSceneHoverEnter);
        hover(markers.scene, item, QEvent::GraphicsSceneHoverLeave);
        QCOMPARE(item->zValue(), raised);
        item->setSelected(false);
        QCOMPARE(item->zValue(), rest);
    }
    QVERIFY(link->toolTip().isEmpty());
}

void TestGraphicsConnectorItem::macsOfTheEnds()
{
    ConnectorScene markers;
    GraphicsAnchorItem *a = markers.add(QPointF(0, 0), QStringLiteral("00aa000000000001"));
    GraphicsAnchorItem *b = markers.add(QPointF(100, 0));
    GraphicsConnectorItem *link = markers.connect(a, b);
    QCOMPARE(link->getMac1(), QStringLiteral("00AA000000000001"));
    QCOMPARE(link->getMac2(), QString());
    QCOMPARE(link->getMac(nullptr), QString());
}

void TestGraphicsConnectorItem::deletingUnregistersFromBothAnchors()
{
    ConnectorScene markers;
    GraphicsAnchorItem *a = markers.add(QPointF(0, 0));
    GraphicsAnchorItem *b = markers.add(QPointF(100, 0));
    GraphicsConnectorItem *kept = markers.connect(b, a);
    GraphicsConnectorItem *link = markers.connect(a, b);
    // An anchor lists connectors that end at it as well as those that start there, in the order
    // they were made.
    QCOMPARE(a->getEdges(), (QList<GraphicsConnectorItem *>{kept, link}));
    delete link;
    QCOMPARE(a->getEdges(), QList<GraphicsConnectorItem *>{kept});
    QCOMPARE(b->getEdges(), QList<GraphicsConnectorItem *>{kept});

    // A loop has the same anchor at both ends, and deleting it must leave no second entry behind.
    GraphicsConnectorItem *loop = markers.connect(a, a);
    delete loop;
    QCOMPARE(a->getEdges(), QList<GraphicsConnectorItem *>{kept});
}

void TestGraphicsConnectorItem::anchorDestroyedFirstLeavesNothingToDraw()
{
    ConnectorScene markers;
    GraphicsAnchorItem *gone = markers.add(QPointF(0, 0));
    GraphicsAnchorItem *kept = markers.add(QPointF(100, 0));
    GraphicsConnectorItem *link = markers.connect(kept, gone);
    GraphicsConnectorItem *loop = markers.connect(gone, gone);
    delete gone;
    for (GraphicsConnectorItem *item : {link, loop}) {
        QVERIFY(item->boundingRect().isEmpty());
        QVERIFY(item->shape().isEmpty());
        const Drawing drawing = draw(item);
        QVERIFY(drawing.lines.isEmpty() && drawing.paths.isEmpty());
    }
    // The link still follows its first end after the second is gone, and its position is that
    // end's.
    kept->setPos(50, 50);
    QCOMPARE(link->pos(), QPointF(50, 50));
    // Deleting a connector now must unregister it from the anchor that is left without touching
    // the deleted one.
    delete link;
    delete loop;
    QVERIFY(kept->getEdges().isEmpty());
}

MORVANDE_TEST_MAIN(TestGraphicsConnectorItem)
#include "tst_graphicsconnectoritem.moc"
