/*
 * Checks the connector drawn between two anchor markers for a schedule item: its pens, the area
 * that can be hit, dragging a loose end, tool tip, opacity and slot label. The fixture supplies
 * anchors, markers and schedule items, and the tests connect them on a scene and send events
 * straight to the connector. A connector whose two ends are the same marker is a loop and is drawn
 * as a ring around it. Several sizes are fixed in screen pixels, so tests that set a zoom convert
 * between pixels and scene units.
 */
#include "common/clock.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/tdoamodel.h"
#include "document/tdoascheduleitem.h"
#include "document/tdoascheduleview.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsscheduleitem.h"
#include "graphics/graphicsslotnumber.h"
#include "support/capturedlog.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/recordingpaintdevice.h"
#include "support/testenvironment.h"

#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>
#include <QRegularExpression>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Anchors "A" (with a radio node), "B" (without) and "<A>" on the hall's plan, current
// while the fixture lives, and their markers on a floor-plan scene. Schedule items belong
// to the fixture.
struct ScheduleScene
{
    // Destruction runs backwards: the scene with its markers and connectors goes first, then the
    // schedule items they point to, and the document last.
    std::unique_ptr<Document> document = DocumentBuilder::build(R"({"anchors": [
        {"name": "A", "area": "Hall", "mac": "00AA0000000000AB"},
        {"name": "B", "area": "Hall"},
        {"name": "<A>", "area": "Hall"}]})");
    std::vector<std::unique_ptr<TDOAScheduleItem>> items;
    GraphicsScene scene;
    CurrentDocumentReset reset;

    ScheduleScene() { DocumentsManager::Instance()->setCurrentDocument(document.get()); }

    // Makes a new marker on each call, even for a name used before, so a loop needs the same
    // returned pointer for both ends. The scene owns the marker.
    GraphicsAnchorItem *marker(const QString &name, const QPointF &at)
    {
        auto *item = new GraphicsAnchorItem(&scene, DocumentBuilder::anchor(document.get(), name));
        item->setPos(at);
        scene.addItem(item);
        return item;
    }
    TDOAScheduleItem *item(const QVariantHash &values)
    {
        // The vector holds pointers, so earlier items stay where they are when it grows and
        // connectors can keep referring to them.
        items.emplace_back(new TDOAScheduleItem(nullptr));
        // An invalid value removes what a new item starts with.
        for (auto it = values.begin(); it != values.end(); ++it) {
            if (it.value().isValid())
                items.back()->insert(it.key(), it.value());
            else
                items.back()->remove(it.key());
        }
        return items.back().get();
    }
    // The schedule item may be null, for a connector that is not backed by a schedule. The scene
    // takes over the connector but not the schedule item.
    GraphicsScheduleItem *connect(TDOAScheduleItem *item, GraphicsAnchorItem *from, GraphicsAnchorItem *to)
    {
        auto *connector = new GraphicsScheduleItem(item, from, to);
        scene.addItem(connector);
        return connector;
    }
    void setViewMode(int mode) { document->getTDOAModel()->getScheduleView()->setMode(mode); }
};

void hover(QGraphicsScene &scene, QGraphicsItem *item)
{
    // The event goes straight to the item, so no view, cursor position or hit test is involved.
    QGraphicsSceneHoverEvent event(QEvent::GraphicsSceneHoverEnter);
    scene.sendEvent(item, &event);
}

void moveMouse(QGraphicsScene &scene, QGraphicsItem *item, const QPointF &to)
{
    QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMouseMove);
    // Only the scene position and the button are filled in. The event's item position stays (0,
    // 0), so the connector has to work from the scene position.
    event.setScenePos(to);
    event.setButtons(Qt::LeftButton);
    scene.sendEvent(item, &event);
}

// The text of the tool tip's row, or a note that it is missing.
QString row(const QString &toolTip, const QString &label)
{
    // The label is escaped, so it is matched literally, and the lazy group stops at the end of its
    // own cell. For the label Slot, a row "<tr><td>Slot:</td><td>5A</td></tr>" gives 5A.
    const QRegularExpression pattern(QStringLiteral("<tr><td>%1:</td><td>(.*?)</td></tr>")
                                         .arg(QRegularExpression::escape(label)));
    const QRegularExpressionMatch match = pattern.match(toolTip);
    // A missing row gives a text of its own, because an empty cell is a valid expected value and
    // the two must not be confused.
    return match.hasMatch() ? match.captured(1) : QStringLiteral("(no row)");
}

} // namespace

class TestGraphicsScheduleItem : public QObject
{
    Q_OBJECT

private slots:
    void pens_data();
    void pens();
    void hoveredTwoDimensionalConnectorFillsItsArrowhead();

    void selectableBand_data();
    void selectableBand();
    void looseEndOverItsOwnMarkerMakesALoop();
    void draggedSourceOfALoopSitsOnTheDestination();
    void reattachedEndsAreWrittenIntoTheScheduleItem();

    void connectorText();
    void toolTipRows_data();
    void toolTipRows();

    void snifferOpacity_data();
    void snifferOpacity();

    void slotLabelSitsBetweenTheAnchors();
    void slotLabelIsEmptyWithoutSlotOrWhileAnEndIsLoose();
    void slotLabelOfALoopIsLiftedAtAnyZoom_data();
    void slotLabelOfALoopIsLiftedAtAnyZoom();
};

void TestGraphicsScheduleItem::pens_data()
{
    QTest::addColumn<int>("viewMode");
    QTest::addColumn<int>("dimension");
    QTest::addColumn<int>("kind"); // -1: no "item_kind"; -2: no schedule item at all
    QTest::addColumn<QString>("state");
    QTest::addColumn<double>("width");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("filled");

    const QColor green(0, 127, 0);
    const QColor blue(0, 0, 255);
    const QColor red(255, 0, 0);
    // Width follows the state: 2 at rest, 3 hovered, 4 selected, and the last two also fill the
    // brush. In this view dimension 2 is green and dimensions 1 and 0 are blue.
    QTest::newRow("planned, dimension 2, hovered") << 1 << 2 << -1 << "hovered" << 3.0 << green << int(Qt::SolidLine) << true;
    QTest::newRow("planned, dimension 1, selected") << 1 << 1 << -1 << "selected" << 4.0 << blue << int(Qt::SolidLine) << true;
    QTest::newRow("planned, dimension 0, at rest") << 1 << 0 << -1 << "rest" << 2.0 << blue << int(Qt::SolidLine) << false;
    // The dimension in this row is not used, as kind -2 creates no schedule item to hold it. The
    // connector falls back to the blue of the lower dimensions.
    QTest::newRow("no schedule item") << 1 << 2 << -2 << "rest" << 2.0 << blue << int(Qt::SolidLine) << false;
    QTest::newRow("live") << 2 << 2 << 3 << "rest" << 2.0 << green << int(Qt::DotLine) << false;
    // When comparing, kind 3 keeps the dimension's colour and is dashed. Another kind, no kind or
    // no schedule item gives a solid red line.
    QTest::newRow("compare, matched") << 3 << 1 << 3 << "rest" << 2.0 << blue << int(Qt::DashLine) << false;
    QTest::newRow("compare, live only") << 3 << 2 << 2 << "rest" << 2.0 << red << int(Qt::SolidLine) << false;
    QTest::newRow("compare, no kind") << 3 << 2 << -1 << "rest" << 2.0 << red << int(Qt::SolidLine) << false;
    QTest::newRow("compare, no schedule item") << 3 << 2 << -2 << "rest" << 2.0 << red << int(Qt::SolidLine) << false;
    // In the sniffer view kinds 1 and 3 keep the dimension's colour with a dash-dot-dot line; kind
    // 2 and a missing schedule item are solid red.
    QTest::newRow("sniffer, kind 1") << 4 << 2 << 1 << "rest" << 2.0 << green << int(Qt::DashDotDotLine) << false;
    QTest::newRow("sniffer, kind 3") << 4 << 1 << 3 << "hovered" << 3.0 << blue << int(Qt::DashDotDotLine) << true;
    QTest::newRow("sniffer, kind 2") << 4 << 1 << 2 << "selected" << 4.0 << red << int(Qt::SolidLine) << true;
    QTest::newRow("sniffer, no schedule item") << 4 << 1 << -2 << "rest" << 2.0 << red << int(Qt::SolidLine) << false;
}

void TestGraphicsScheduleItem::pens()
{
    QFETCH(int, viewMode);
    QFETCH(int, dimension);
    QFETCH(int, kind);
    QFETCH(QString, state);
    QFETCH(double, width);
    QFETCH(QColor, colour);
    QFETCH(int, style);
    QFETCH(bool, filled);

    ScheduleScene fixture;
    QVariantHash values{{"dimension", dimension}};
    if (kind >= 0)
        values.insert("item_kind", kind);
    // Kind -2 passes a null schedule item, while -1 makes an item that merely lacks the item_kind
    // value.
    TDOAScheduleItem *item = kind == -2 ? nullptr : fixture.item(values);
    GraphicsScheduleItem *connector =
        fixture.connect(item, fixture.marker("A", QPointF(0, 0)), fixture.marker("B", QPointF(200, 0)));
    if (state == "hovered")
        hover(fixture.scene, connector);
    else if (state == "selected")
        connector->setSelected(true);

    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // The yellow brush is a marker: at rest preparePainter() must leave it as it was, and only the
    // filled rows replace it.
    const QBrush before(Qt::yellow);
    painter.setBrush(before);
    connector->preparePainter(&painter, viewMode);
    const QPen pen = painter.pen();
    QCOMPARE(pen.widthF(), width);
    // A cosmetic pen keeps its width in screen pixels at any zoom.
    QVERIFY(pen.isCosmetic());
    QCOMPARE(pen.color(), colour);
    QCOMPARE(int(pen.style()), style);
    QCOMPARE(pen.capStyle(), Qt::RoundCap);
    QCOMPARE(pen.joinStyle(), Qt::RoundJoin);
    QCOMPARE(painter.brush(), filled ? QBrush(colour, Qt::SolidPattern) : before);
}

void TestGraphicsScheduleItem::hoveredTwoDimensionalConnectorFillsItsArrowhead()
{
    ScheduleScene fixture;
    // paint() is not handed a view mode as preparePainter() is, so the mode is set on the
    // document's schedule view beforehand.
    fixture.setViewMode(TDOAScheduleView::Planned);
    GraphicsScheduleItem *connector = fixture.connect(fixture.item({{"dimension", 2}}), fixture.marker("A", QPointF(0, 0)),
                                                      fixture.marker("B", QPointF(200, 0)));
    hover(fixture.scene, connector);

    RecordingPaintDevice device(QSize(600, 600));
    QPainter painter(&device);
    // The origin is moved to the middle of the device, so the parts of the drawing with negative
    // coordinates fit on it as well.
    painter.translate(300, 300);
    connector->paint(&painter, nullptr, nullptr);
    painter.end();
    device.setBase(QTransform::fromTranslate(300, 300));

    QCOMPARE(device.lines().size(), 1);
    QCOMPARE(device.lines().first().pen.color(), QColor(0, 127, 0));
    QCOMPARE(device.lines().first().pen.widthF(), 3.0);
    // The line is drawn on its own, so the one path is the arrowhead, filled in the colour of the
    // line.
    QCOMPARE(device.paths().size(), 1);
    QCOMPARE(device.paths().first().brush, QBrush(QColor(0, 127, 0), Qt::SolidPattern));
}

void TestGraphicsScheduleItem::selectableBand_data()
{
    QTest::addColumn<bool>("loop");
    QTest::addColumn<double>("inner"); // screen pixels from the line or the anchor's centre
    QTest::addColumn<double>("outer");
    // A straight band of 12 pixels: 6 on each side of the line.
    QTest::newRow("straight") << false << -6.0 << 6.0;
    // A ring of 45 pixels radius, 12 scene units (48 pixels at zoom 4) wide.
    QTest::newRow("loop") << true << 45.0 - 24.0 << 45.0 + 24.0;
}

void TestGraphicsScheduleItem::selectableBand()
{
    QFETCH(bool, loop);
    QFETCH(double, inner);
    QFETCH(double, outer);
    // The loop row above is worked out for this zoom: 12 scene units are 48 pixels, 24 on each
    // side of the 45 pixel radius, so from 21 to 69. Changing the zoom means changing that row
    // too.
    const double zoom = 4;

    ScheduleScene fixture;
    fixture.scene.setScale(zoom);
    GraphicsAnchorItem *a = fixture.marker("A", QPointF(0, 0));
    GraphicsScheduleItem *connector = fixture.connect(fixture.item({}), a, loop ? a : fixture.marker("B", QPointF(100, 0)));
    QCOMPARE(connector->isCircle(), loop);

    // Across the band: straight down from the line's middle, or from the loop's centre.
    const QPointF origin = loop ? QPointF(0, 0) : QPointF(50, 0);
    // Converts pixels to scene units before asking the shape. At zoom 4 the straight band of 6
    // pixels to a side reaches 1.5 units from the line.
    const auto hit = [&](double pixels) { return connector->shape().contains(origin + QPointF(0, pixels / zoom)); };
    // Half a pixel to either side of an edge avoids testing exactly on it. For the loop, 21.5 and
    // 68.5 must hit while 20.5 and 69.5 must miss.
    const double slack = 0.5;
    QVERIFY(hit(inner + slack));
    QVERIFY(hit(outer - slack));
    QVERIFY(!hit(inner - slack));
    QVERIFY(!hit(outer + slack));
    // Qt finds and repaints items by their bounding rect, so a shape reaching beyond it could not
    // be hit reliably.
    QVERIFY(connector->boundingRect().contains(connector->shape().boundingRect()));
}

void TestGraphicsScheduleItem::looseEndOverItsOwnMarkerMakesALoop()
{
    ScheduleScene fixture;
    GraphicsAnchorItem *a = fixture.marker("A", QPointF(0, 0));
    GraphicsScheduleItem *connector = fixture.connect(nullptr, a, a);
    // Only the destination end follows the pointer now. The source stays on A, so the connector's
    // position remains (0, 0) throughout.
    connector->setCurrentMode(GraphicsScheduleItem::DestinationLoose);

    moveMouse(fixture.scene, connector, QPointF(100, 40));
    QCOMPARE(connector->getDestPoint(), QPointF(100, 40));
    QVERIFY(!connector->isCircle());
    QCOMPARE(connector->pos(), QPointF(0, 0));

    // (6, 5) is about 7.8 from the marker's centre and inside the radius, so the loose end snaps
    // to its own marker. (12, 0) below is 12 away and opens the loop again.
    moveMouse(fixture.scene, connector, QPointF(6, 5)); // inside the radius of 10
    QVERIFY(connector->isCircle());
    QCOMPARE(connector->pos(), QPointF(0, 0));

    moveMouse(fixture.scene, connector, QPointF(12, 0));
    QVERIFY(!connector->isCircle());

    // Attached ends never follow the pointer.
    connector->setCurrentMode(GraphicsScheduleItem::Attached);
    moveMouse(fixture.scene, connector, QPointF(300, 300));
    // The point of the last move in loose mode, so the move to (300, 300) was ignored.
    QCOMPARE(connector->getDestPoint(), QPointF(12, 0));
}

void TestGraphicsScheduleItem::draggedSourceOfALoopSitsOnTheDestination()
{
    ScheduleScene fixture;
    GraphicsAnchorItem *b = fixture.marker("B", QPointF(200, 100));
    GraphicsScheduleItem *connector = fixture.connect(nullptr, fixture.marker("A", QPointF(0, 0)), b);
    connector->setCurrentMode(GraphicsScheduleItem::SourceLoose);

    // (195, 97) is about 5.8 from B, within the radius of 10. The loop then takes B's exact
    // position and not that of the pointer.
    moveMouse(fixture.scene, connector, QPointF(195, 97));
    QVERIFY(connector->isCircle());
    QCOMPARE(connector->pos(), QPointF(200, 100));

    moveMouse(fixture.scene, connector, QPointF(50, 50));
    QVERIFY(!connector->isCircle());
    // Away from B the dragged source is the connector's origin again, so its position is the
    // pointer's.
    QCOMPARE(connector->pos(), QPointF(50, 50));
}

void TestGraphicsScheduleItem::reattachedEndsAreWrittenIntoTheScheduleItem()
{
    ScheduleScene fixture;
    TDOAScheduleItem *item = fixture.item({{"src_uid", "A"}, {"dst_uid", "B"}});
    GraphicsScheduleItem *connector =
        fixture.connect(item, fixture.marker("A", QPointF(0, 0)), fixture.marker("B", QPointF(100, 0)));
    // Replacing the end changes only the connector. The schedule item gets the new anchor's UID
    // when updateTDOAScheduleItem() is called, and the source that was not touched keeps its
    // value.
    connector->setNodeItem2(fixture.marker("<A>", QPointF(0, 100)));
    connector->updateTDOAScheduleItem();
    QCOMPARE(item->value("src_uid").toString(), QStringLiteral("A"));
    QCOMPARE(item->value("dst_uid").toString(), QStringLiteral("<A>"));
}

void TestGraphicsScheduleItem::connectorText()
{
    ScheduleScene fixture;
    GraphicsScheduleItem *connector =
        fixture.connect(nullptr, fixture.marker("A", QPointF(0, 0)), fixture.marker("B", QPointF(100, 0)));
    QCOMPARE(connector->toString(), QStringLiteral("Connector: 'A' -> 'B'"));
    connector->setNodeItem2(nullptr);
    // With one end missing there is no text at all, rather than half of one.
    QCOMPARE(connector->toString(), QString());

    // Never added to the scene, so it lives on the stack and must cope with null for the item and
    // both ends.
    GraphicsScheduleItem unattached(nullptr, nullptr, nullptr);
    QCOMPARE(unattached.toString(), QString());
    QCOMPARE(unattached.getToolTip(), QString());
}

void TestGraphicsScheduleItem::toolTipRows_data()
{
    QTest::addColumn<QVariantHash>("values");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");

    const QVariantHash ab{{"src_uid", "A"}, {"dst_uid", "B"}};
    QTest::newRow("source with its node") << ab << "Source" << "A (00AA0000000000AB)";
    QTest::newRow("destination without node") << ab << "Destination" << "B";
    // The rows come from the schedule item and not from the markers: the connector in the test
    // joins A and B, yet an unknown source UID leaves the cell empty.
    QTest::newRow("unknown source") << QVariantHash{{"src_uid", "nobody"}} << "Source" << "";
    // The angle brackets are escaped, so the name shows as text and is not read as a tag.
    QTest::newRow("name as text") << QVariantHash{{"src_uid", "<A>"}} << "Source" << "&lt;A&gt;";
    QTest::newRow("slot") << QVariantHash{{"slot_no", 5}, {"slot_sect", "A"}} << "Slot" << "5A";
    QTest::newRow("dimension") << QVariantHash{{"dimension", 2}} << "Dimension" << "2";
    // The invalid value makes the fixture remove the dimension a new item may start with, which
    // gives an empty cell.
    QTest::newRow("no dimension") << QVariantHash{{"dimension", QVariant()}} << "Dimension" << "";
    QTest::newRow("boundary") << QVariantHash{{"edge_type", 1}} << "Boundary" << "Yes";
    QTest::newRow("no boundary") << QVariantHash{} << "Boundary" << "No";
    // The margin is shown in thousandths of the stored value: 2500 becomes 2.5.
    QTest::newRow("margin") << QVariantHash{{"margin", 2500}} << "Margin" << "2.5";

    const QVariantHash compare{{"item_kind", 3}, {"margin", 3000}, {"dimension", 2}, {"edge_type", 0}};
    // Adds the live values under "alive" to the same planned ones. Where both agree the cell holds
    // one value; otherwise the live one comes first, so 2500 against 3000 reads "2.5 / 3".
    const auto live = [&](const QVariantMap &alive) {
        QVariantHash values = compare;
        values.insert("alive", alive);
        return values;
    };
    QTest::newRow("margins agree") << live({{"margin", 3000}}) << "Margin" << "3";
    QTest::newRow("margins differ") << live({{"margin", 2500}}) << "Margin" << "2.5 / 3";
    // A live value that is absent is shown as a dash, so it differs from a live value equal to the
    // plan.
    QTest::newRow("no live margin") << live({}) << "Margin" << "- / 3";
    QTest::newRow("dimensions differ") << live({{"dimension", 1}}) << "Dimension" << "1 / 2";
    // 2.0 and the whole number 2 count as equal, so values are compared as numbers and not by
    // their type.
    QTest::newRow("dimensions agree") << live({{"dimension", 2.0}}) << "Dimension" << "2";
    QTest::newRow("boundaries differ") << live({{"edge_type", true}}) << "Boundary" << "Yes / No";
}

void TestGraphicsScheduleItem::toolTipRows()
{
    QFETCH(QVariantHash, values);
    QFETCH(QString, label);
    QFETCH(QString, text);

    ScheduleScene fixture;
    GraphicsScheduleItem *connector =
        fixture.connect(fixture.item(values), fixture.marker("A", QPointF(0, 0)), fixture.marker("B", QPointF(100, 0)));
    QCOMPARE(row(connector->getToolTip(), label), text);

    // Hovering shows the same text.
    hover(fixture.scene, connector);
    // The hover event is what fills the item's own tool tip, so it is read only after hover().
    QCOMPARE(connector->toolTip(), connector->getToolTip());
}

void TestGraphicsScheduleItem::snifferOpacity_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("alive");
    QTest::addColumn<int>("ageMs");
    QTest::addColumn<double>("opacity");

    // The expected values fit a fall of 0.06 per whole second after 5 s, with 0.1 as the floor: 10
    // s gives 1 - 5 * 0.06 = 0.7, and 20 s gives 0.1. An age of 5.5 s still counts as fresh.
    QTest::newRow("3 s") << 4 << true << 3000 << 1.0;
    QTest::newRow("5.5 s") << 4 << true << 5500 << 1.0;
    QTest::newRow("10 s") << 4 << true << 10000 << 0.7;
    QTest::newRow("20 s") << 4 << true << 20000 << 0.1;
    QTest::newRow("25 s") << 4 << true << 25000 << 0.1;
    // A time stamp half a second in the future is taken as fresh, while one five seconds ahead is
    // as faint as an old one.
    QTest::newRow("a little ahead") << 4 << true << -500 << 1.0;
    QTest::newRow("far ahead") << 4 << true << -5000 << 0.1;
    QTest::newRow("nothing seen") << 4 << false << 0 << 0.1;
    // The age alone would give full opacity here; outside the sniffer view the floor applies.
    QTest::newRow("planned view") << 1 << true << 3000 << 0.1;
}

void TestGraphicsScheduleItem::snifferOpacity()
{
    QFETCH(int, mode);
    QFETCH(bool, alive);
    QFETCH(int, ageMs);
    QFETCH(double, opacity);

    ScheduleScene fixture;
    // Ages are whole seconds apart from every boundary, so the few milliseconds the test
    // itself takes change nothing.
    const qint64 now = Clock::currentMSecsSinceEpoch();
    QVariantHash values;
    // Without live data there is no time stamp to measure an age from, which must end at the floor
    // as well.
    if (alive)
        values.insert("alive", QVariantMap{{"ts", now - ageMs}});
    GraphicsScheduleItem *connector =
        fixture.connect(fixture.item(values), fixture.marker("A", QPointF(0, 0)), fixture.marker("B", QPointF(100, 0)));

    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    CapturedLog log;
    connector->setSnifferOpacity(&painter, mode);
    // The tolerance allows for rounding in the painter, yet stays far below the difference between
    // the expected levels.
    QVERIFY2(qAbs(painter.opacity() - opacity) < 0.01, qPrintable(QString::number(painter.opacity())));
}

void TestGraphicsScheduleItem::slotLabelSitsBetweenTheAnchors()
{
    ScheduleScene fixture;
    TDOAScheduleItem *item = fixture.item({{"slot_no", 5}, {"slot_sect", "A"}});
    GraphicsScheduleItem *connector =
        fixture.connect(item, fixture.marker("A", QPointF(10, 20)), fixture.marker("B", QPointF(210, 120)));
    GraphicsSlotNumber *label = connector->getSlotLabel();
    QCOMPARE(label->text(), QStringLiteral("5A"));
    // Halfway between (10, 20) and (210, 120). The label's rectangle is centred on its own origin,
    // so its position is also the middle of the text.
    QCOMPARE(label->scenePos(), QPointF(110, 70));
    QCOMPARE(label->rect().center(), QPointF(0, 0));
    QVERIFY(label->rect().width() > 10);

    // It follows when an anchor moves.
    connector->getNodeItem2()->setPos(QPointF(10, 220));
    // Moving the marker is followed by an explicit adjust(), after which the label is halfway
    // between (10, 20) and (10, 220).
    connector->adjust();
    QCOMPARE(label->scenePos(), QPointF(10, 120));

    RecordingPaintDevice device(QSize(200, 200));
    QPainter painter(&device);
    label->paint(&painter, nullptr, nullptr);
    painter.end();
    QCOMPARE(device.textStrings(), QStringList{QStringLiteral("5A")});
}

void TestGraphicsScheduleItem::slotLabelIsEmptyWithoutSlotOrWhileAnEndIsLoose()
{
    ScheduleScene fixture;
    GraphicsAnchorItem *a = fixture.marker("A", QPointF(0, 0));
    GraphicsAnchorItem *b = fixture.marker("B", QPointF(100, 0));
    GraphicsScheduleItem *plain = fixture.connect(fixture.item({}), a, b);
    QCOMPARE(plain->getSlotLabel()->text(), QString());

    GraphicsScheduleItem *dragged = fixture.connect(fixture.item({{"slot_no", 7}}), a, b);
    QCOMPARE(dragged->getSlotLabel()->text(), QStringLiteral("7"));
    // The slot number is still in the schedule item. The label goes blank because the connector
    // has a loose end, and its position falls back to the origin.
    dragged->setCurrentMode(GraphicsScheduleItem::SourceLoose);
    moveMouse(fixture.scene, dragged, QPointF(40, 60));
    QCOMPARE(dragged->getSlotLabel()->text(), QString());
    QCOMPARE(dragged->getSlotLabel()->pos(), QPointF(0, 0));

    RecordingPaintDevice device(QSize(200, 200));
    QPainter painter(&device);
    dragged->getSlotLabel()->paint(&painter, nullptr, nullptr);
    painter.end();
    // An empty label paints neither a frame nor a text, so nothing stays visible at (0, 0).
    QVERIFY(device.rects().isEmpty());
    QVERIFY(device.textStrings().isEmpty());
}

void TestGraphicsScheduleItem::slotLabelOfALoopIsLiftedAtAnyZoom_data()
{
    QTest::addColumn<double>("zoom");
    QTest::newRow("1") << 1.0;
    QTest::newRow("3") << 3.0;
    QTest::newRow("0.5") << 0.5;
}

void TestGraphicsScheduleItem::slotLabelOfALoopIsLiftedAtAnyZoom()
{
    QFETCH(double, zoom);
    ScheduleScene fixture;
    GraphicsAnchorItem *a = fixture.marker("A", QPointF(30, 40));
    GraphicsScheduleItem *loop = fixture.connect(fixture.item({{"slot_no", 3}}), a, a);
    QGraphicsView view(&fixture.scene);
    // The view does the actual scaling and the scene is told the same factor, which it needs to
    // turn pixel sizes into scene units. The two must agree.
    view.scale(zoom, zoom);
    fixture.scene.setScale(zoom);

    const QPointF anchorOnScreen = view.viewportTransform().map(a->scenePos());
    GraphicsSlotNumber *label = loop->getSlotLabel();
    // deviceTransform() maps from the label to the viewport and also covers items that ignore the
    // view's scaling, which mapping its scene position alone would not.
    const QPointF labelOnScreen = label->deviceTransform(view.viewportTransform()).map(label->rect().center());
    // The label sits 45 pixels above the anchor at any zoom, the same distance as the ring's
    // radius. In scene units that is 45 at zoom 1, 15 at zoom 3 and 90 at zoom 0.5.
    QVERIFY2(QLineF(labelOnScreen, anchorOnScreen + QPointF(0, -45)).length() < 1e-6,
             qPrintable(QStringLiteral("%1, %2").arg(labelOnScreen.x() - anchorOnScreen.x()).arg(labelOnScreen.y() - anchorOnScreen.y())));
}

MORVANDE_TEST_MAIN(TestGraphicsScheduleItem)
#include "tst_graphicsscheduleitem.moc"
