/*
 * Tests the curved link drawn between two anchor markers: how the two sides' LQI values choose its
 * colour, dash style and shown mean, how an age is worded, and what shape, tool tip, pen and
 * height the link takes. Each test builds a Link, sets or changes its values directly, then asks
 * the item or records one paint through drawn(). Tests of ages shift the shared Clock, which
 * cleanup() puts back after every test.
 */
#include "common/clock.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicscommunicateitem.h"
#include "graphics/graphicsscene.h"
#include "support/nodeitemfactory.h"
#include "support/recordingpaintdevice.h"
#include "support/testenvironment.h"

#include <QGraphicsSceneHoverEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Two anchors with radio nodes, 00AA000000000001 at (0, 0) and 00AA000000000002 at
// (300, 0), their markers on a floor-plan scene and the link between them.
struct Link
{
    // The order of these members matters. The markers and the link are made in their initialisers,
    // which call add() and so need both vectors and the scene to exist already. In reverse, the
    // scene deletes its items first, then the nodes and the anchors go. The unique_ptrs keep each
    // object at its address when a vector grows, as the markers are given plain pointers.
    std::vector<std::unique_ptr<Anchor>> anchors;
    std::vector<std::unique_ptr<DataNode>> nodes;
    GraphicsScene scene;
    GraphicsAnchorItem *first = add(QPointF(0, 0), QStringLiteral("00AA000000000001"));
    GraphicsAnchorItem *second = add(QPointF(300, 0), QStringLiteral("00AA000000000002"));
    GraphicsCommunicateItem *link = new GraphicsCommunicateItem(first, second);

    Link(int lqi1 = 0, int lqi2 = 0)
    {
        link->lqi1 = lqi1;
        link->lqi2 = lqi2;
        scene.addItem(link);
    }

    GraphicsAnchorItem *add(const QPointF &at, const QString &mac)
    {
        anchors.emplace_back(NodeItemFactory::anchor(mac.right(2)));
        nodes.emplace_back(NodeItemFactory::node(mac, mac));
        nodes.back()->setParent(anchors.back().get());
        auto *item = new GraphicsAnchorItem(&scene, anchors.back().get());
        item->setPos(at);
        scene.addItem(item);
        return item;
    }
    // The one curve the link draws, with its pen.
    RecordingPaintDevice::Path drawn(bool selected = false) const
    {
        // Painting onto a recorder gives the path and pen themselves rather than pixels. Unless
        // exactly one path was recorded, the result is a default Path.
        RecordingPaintDevice device(QSize(1000, 1000));
        QPainter painter(&device);
        QStyleOptionGraphicsItem option;
        option.state = selected ? QStyle::State_Selected : QStyle::State_None;
        link->paint(&painter, &option, nullptr);
        painter.end();
        const QList<RecordingPaintDevice::Path> paths = device.paths();
        return paths.size() == 1 ? paths.first() : RecordingPaintDevice::Path();
    }
    void hover(QEvent::Type type)
    {
        QGraphicsSceneHoverEvent event(type);
        scene.sendEvent(link, &event);
    }
};

const QColor kYellow(255, 200, 15);
const QColor kDarkGreen = QColor(Qt::green).darker(200);
const QColor kRed(Qt::red);

} // namespace

class TestGraphicsCommunicateItem : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void colourStyleAndMean_data();
    void colourStyleAndMean();
    void age_data();
    void age();
    void toolTipOfAOneSidedLink();
    void curveBowsOffTheStraightWay();
    void penWidthAndStacking();
    void missingEndDrawsNothing();
};

void TestGraphicsCommunicateItem::cleanup()
{
    // Runs after each test function and data row, failed ones included, so a shifted clock does
    // not carry over into the next.
    Clock::reset();
}

void TestGraphicsCommunicateItem::colourStyleAndMean_data()
{
    QTest::addColumn<int>("lqi1");
    QTest::addColumn<int>("lqi2");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("mean");
    const int dashed = Qt::DashLine;
    const int solid = Qt::SolidLine;
    // With a silent second side the first value picks the colour alone: 30 is yellow, where a mean
    // with 0 would be 15 and red. One side at 0 also makes the line dashed.
    QTest::newRow("first side only") << 30 << 0 << kYellow << dashed << "30";
    // The colour takes the mean with the missing side as 0 (45), the tool tip the reported side.
    QTest::newRow("reverse side only") << 0 << 90 << kYellow << dashed << "90";
    QTest::newRow("both, good") << 85 << 95 << kDarkGreen << solid << "90";
    QTest::newRow("mean exactly 80") << 80 << 80 << kDarkGreen << solid << "80";
    QTest::newRow("mean 79.5") << 79 << 80 << kYellow << solid << "79.5";
    QTest::newRow("mean exactly 20") << 20 << 20 << kYellow << solid << "20";
    QTest::newRow("poor") << 10 << 25 << kRed << solid << "17.5";
    QTest::newRow("first side 19") << 19 << 0 << kRed << dashed << "19";
    QTest::newRow("neither") << 0 << 0 << kRed << dashed << "-";
    // Both sides are non-zero, so the line is solid, yet a mean of 0 is shown as a dash, just as
    // when nothing was reported.
    QTest::newRow("mean of 0") << -5 << 5 << kRed << solid << "-";
}

void TestGraphicsCommunicateItem::colourStyleAndMean()
{
    QFETCH(int, lqi1);
    QFETCH(int, lqi2);
    QFETCH(QColor, colour);
    QFETCH(int, style);
    QFETCH(QString, mean);
    Link link(lqi1, lqi2);
    QCOMPARE(link.link->getColor(), colour);
    QCOMPARE(int(link.link->getStyle()), style);
    QCOMPARE(link.link->getMean(), mean);
    // What is drawn: the curve alone, in that colour and style, never filled.
    const RecordingPaintDevice::Path path = link.drawn();
    QCOMPARE(path.pen.color(), colour);
    QCOMPARE(int(path.pen.style()), style);
    QCOMPARE(path.brush.style(), Qt::NoBrush);
    QVERIFY(path.pen.isCosmetic());
}

void TestGraphicsCommunicateItem::age_data()
{
    QTest::addColumn<qint64>("age");
    QTest::addColumn<QString>("expected");
    QTest::newRow("now") << qint64(0) << "0s";
    // A unit is kept up to and including its full count, and the division drops the remainder: 60
    // s is still 60s, 61 s is 1m.
    QTest::newRow("60 s") << qint64(60) << "60s";
    QTest::newRow("61 s") << qint64(61) << "1m";
    QTest::newRow("3600 s") << qint64(3600) << "60m";
    QTest::newRow("3601 s") << qint64(3601) << "1h";
    QTest::newRow("86400 s") << qint64(86400) << "24h";
    QTest::newRow("86401 s") << qint64(86401) << "1d";
    QTest::newRow("ahead of the clock") << qint64(-100) << "0s";
}

void TestGraphicsCommunicateItem::age()
{
    QFETCH(qint64, age);
    QFETCH(QString, expected);
    // "Now" at the start of a second, so the age cannot grow while the test runs.
    Clock::setOffsetMs(-(Clock::currentMSecsSinceEpoch() % 1000));
    Link link;
    // An age of -100 gives a time stamp 100 s in the future, which has to show as 0s and not as a
    // negative age.
    const auto ts = static_cast<unsigned long long>(Clock::currentSecsSinceEpoch() - age);
    QCOMPARE(link.link->ts2string(ts), expected);
    QCOMPARE(link.link->ts2string(0), QStringLiteral("-"));
}

void TestGraphicsCommunicateItem::toolTipOfAOneSidedLink()
{
    Clock::setOffsetMs(-(Clock::currentMSecsSinceEpoch() % 1000));
    Link link(30, 0);
    // 150 s are two and a half minutes, shown as 2m. The second side has no LQI and no time stamp,
    // so both its cells show a dash.
    link.link->ts1 = static_cast<unsigned long long>(Clock::currentSecsSinceEpoch() - 150);
    const QString cells = QStringLiteral("<td align=\"center\">%1</td><td></td><td align=\"center\">%2</td>");
    const QString expected =
        QStringLiteral("<tr><td align=\"right\"><b>MAC:</b></td>")
        + cells.arg("00AA000000000001", "00AA000000000002") + QStringLiteral("</tr>")
        + QStringLiteral("<tr><td align=\"right\"><b>LQI:</b></td>") + cells.arg("30", "-") + QStringLiteral("</tr>")
        + QStringLiteral("<tr><td align=\"right\"><b>Mean:</b></td><td></td><td align=\"center\">30</td><td></td></tr>")
        + QStringLiteral("<tr><td align=\"right\"><b>Elapse:</b></td>") + cells.arg("2m", "-") + QStringLiteral("</tr>");
    QCOMPARE(link.link->getToolTip(), expected);

    // Hovering puts it on the item.
    link.hover(QEvent::GraphicsSceneHoverEnter);
    QCOMPARE(link.link->toolTip(), expected);
}

void TestGraphicsCommunicateItem::curveBowsOffTheStraightWay()
{
    Link link(50, 50);
    QCOMPARE(link.link->pos(), QPointF(0, 0));
    const QPainterPath path = link.link->getPath();
    QCOMPARE(path.elementCount(), 4);
    QCOMPARE(QPointF(path.elementAt(0)), QPointF(0, 0));
    QVERIFY(QLineF(path.elementAt(3), QPointF(300, 0)).length() < 1e-9);
    // Control points at a third and two thirds of the way, turned 10 degrees counter-clockwise.
    QVERIFY(QLineF(path.elementAt(1), QLineF::fromPolar(100, 10).p2()).length() < 1e-9);
    // Scene y grows downwards, so counter-clockwise means negative y: the second control point
    // lies near (197, -34.7).
    QVERIFY(QLineF(path.elementAt(2), QLineF::fromPolar(200, 10).p2()).length() < 1e-9);
    QVERIFY(path.pointAtPercent(0.5).y() < -10);

    // The drawn curve is that path; the bounds hold it with room for the pen.
    QCOMPARE(link.drawn().path, path);
    QVERIFY(link.link->boundingRect().contains(path.boundingRect()));
    QVERIFY(link.link->shape().contains(path.pointAtPercent(0.5)));
    QVERIFY(!link.link->shape().contains(QPointF(150, 0)));

    // Moving an end lays the link anew.
    link.first->setPos(0, 100);
    // The item sits on its first end and its path is relative to that, so the unmoved second end
    // at (300, 0) becomes (300, -100).
    QCOMPARE(link.link->pos(), QPointF(0, 100));
    QVERIFY(QLineF(link.link->getPath().elementAt(3), QPointF(300, -100)).length() < 1e-9);
}

void TestGraphicsCommunicateItem::penWidthAndStacking()
{
    Link link(60, 70);
    QCOMPARE(link.link->type(), 65546);
    QVERIFY(!(link.link->flags() & QGraphicsItem::ItemIsSelectable));
    // The starting height of 12 holds only until the first hover: entering sets 13 and leaving
    // sets 10.
    QCOMPARE(link.link->zValue(), 12.0);
    QCOMPARE(link.drawn().pen.widthF(), 2.0);
    QCOMPARE(link.drawn(true).pen.widthF(), 3.0);
    // A selected end widens the pen from 2 to 3 as if the link were selected, and hovering adds
    // one more. The marker stays selected to the end of this test.
    link.second->setSelected(true);
    QCOMPARE(link.drawn().pen.widthF(), 3.0);

    link.hover(QEvent::GraphicsSceneHoverEnter);
    QCOMPARE(link.link->zValue(), 13.0);
    QCOMPARE(link.drawn().pen.widthF(), 4.0);
    link.hover(QEvent::GraphicsSceneHoverLeave);
    QCOMPARE(link.link->zValue(), 10.0);
    QCOMPARE(link.drawn().pen.widthF(), 3.0);
    // Not selectable: a click never raises it.
    link.link->setSelected(true);
    QVERIFY(!link.link->isSelected());
    QCOMPARE(link.link->zValue(), 10.0);
}

void TestGraphicsCommunicateItem::missingEndDrawsNothing()
{
    Link link(40, 40);
    // The scene still holds the link, whose path, tool tip and shape must come out empty without
    // touching the deleted marker.
    delete link.second;
    QVERIFY(link.link->getPath().isEmpty());
    QVERIFY(link.link->getToolTip().isEmpty());
    QVERIFY(link.link->shape().isEmpty());
    QVERIFY(link.drawn().path.isEmpty());
}

MORVANDE_TEST_MAIN(TestGraphicsCommunicateItem)
#include "tst_graphicscommunicateitem.moc"
