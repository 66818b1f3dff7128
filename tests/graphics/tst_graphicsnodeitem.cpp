/*
 * Checks what markers on a plan do: the tool tip they build, the real position they give, how
 * hover and selection raise them, which moves they report, and how connectors and labels follow
 * them. Base class behaviour is tried on a bare TestNode over a property record; anything that
 * needs scale, offsets or neighbours uses MarkerScene or a scene filled from a document. Tests own
 * the anchors and records, while items put in a scene or under a parent belong to that scene or
 * parent, so order of teardown matters. Signal spies are set up before the action under test, and
 * their counts run on from there.
 */
#include "app/startup.h"
#include "common/clock.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/iproperties.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsconnectoritem.h"
#include "graphics/graphicsnodelabel.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsscenemap.h"
#include "graphics/graphicstrackitem.h"
#include "support/documentbuilder.h"
#include "support/nodeitemfactory.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QGraphicsSceneHoverEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTextDocument>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// The least marker over a plain record: what the base classes do on their own.
class TestNode : public GraphicsNodeItem
{
public:
    // A null map will do for the tool tip, label and debug info tests, which need neither scale
    // nor offsets.
    TestNode(GraphicsSceneMap *map, IProperties *data)
        : GraphicsNodeItem(map, data)
    {
    }

    QString getUID() const override { return QStringLiteral("node-uid"); }
    QString getName() const override { return name; }
    QString getMac() const override { return mac; }
    QList<double> getRealPos() const override { return position; }
    QString getLabelText() const override { return label; }

    // Tests write these fields directly and the overrides above read them at each call. After a
    // change, updateGraphicsItem() has to run for the item to take up the new tool tip or label.
    QString name;
    QString mac;
    QList<double> position;
    QString label;
};

// Forces the stationary answer without preparing a trackable for it, so that the label placement
// test can compare a pin with a moving marker over the same kind of data.
class StationaryTrack : public GraphicsTrackItem
{
public:
    using GraphicsTrackItem::GraphicsTrackItem;
    bool isStationary() const override { return true; }
};

// A connector that writes down every adjust, so a test sees which were laid and in what order.
class RecordingConnector : public GraphicsConnectorItem
{
public:
    // The log is borrowed and can be shared by several connectors; one shared list is what shows
    // their order relative to each other.
    RecordingConnector(GraphicsAnchorItem *a, GraphicsAnchorItem *b, const QString &name, QStringList *log)
        : GraphicsConnectorItem(a, b)
        , m_name(name)
        , m_log(log)
    {
    }

    void adjust() override
    {
        // Written before the base class runs, so the call counts even if the base finds nothing to
        // lay out.
        m_log->append(m_name);
        GraphicsConnectorItem::adjust();
    }

private:
    QString m_name;
    QStringList *m_log;
};

// Anchor markers on a floor-plan scene, each over an anchor of its own named after it.
struct MarkerScene
{
    // The anchors outlive the scene and its markers.
    std::vector<std::unique_ptr<Anchor>> anchors;
    // Members are destroyed in reverse order of declaration, so the scene deletes its markers
    // first and the anchors go afterwards. Swapping the two declarations would leave markers
    // pointing at freed anchors during teardown.
    GraphicsScene scene;

    // Makes the anchor, then the marker over it, then hands the marker to the scene. The
    // lower-case name serves as the anchor's identifier: "A1" gives "a1", the text expected in the
    // first argument of positionChanged.
    GraphicsAnchorItem *add(const QString &name)
    {
        // The vector takes ownership of the raw pointer. Growth of the vector moves only the
        // unique_ptrs, not the anchors, so pointers already given to markers stay valid.
        anchors.emplace_back(NodeItemFactory::anchor(name, name.toLower()));
        auto *item = new GraphicsAnchorItem(&scene, anchors.back().get());
        // From here the scene owns the marker; a test may still delete it itself, which takes it
        // out of the scene.
        scene.addItem(item);
        return item;
    }
    void addConnectors(std::initializer_list<GraphicsConnectorItem *> connectors)
    {
        for (GraphicsConnectorItem *connector : connectors)
            scene.addItem(connector);
    }
};

// Delivers the event straight to the item, so no view, shown window or pointer position is needed.
// The item must already be in the given scene, or sendEvent() refuses it.
void hover(QGraphicsScene &scene, QGraphicsItem *item, QEvent::Type type)
{
    QGraphicsSceneHoverEvent event(type);
    scene.sendEvent(item, &event);
}

} // namespace

// Qt Test finds the private slots by name: one ending in _data fills the table for its namesake,
// which then runs once per row, with cleanup() after each run.
class TestGraphicsNodeItem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void toolTipRows_data();
    void toolTipRows();
    void anchorRealPositionIsMetresInTheArea_data();
    void anchorRealPositionIsMetresInTheArea();

    void hoverRaisesOnlyUnselectedMarkers();
    void selectingDropsTheMarkerRaisedByHover();

    void movesAreReportedInModelMillimetres();
    void movesOutsideAFloorPlanSceneAreNotReported();
    void modelMovesAreNotReportedBack();
    void movingLaysEachConnectorOnceInOrder();
    void connectorsOutliveTheirAnchor();

    void labelFollowsTextVisibilityAndSelection();
    void labelDocumentFollowsTheLabel();
    void labelSitsLowerUnderAMovingMarkerThanUnderAPin_data();
    void labelSitsLowerUnderAMovingMarkerThanUnderAPin();

    void debugInfoFromSnifferData_data();
    void debugInfoFromSnifferData();
    void lqiColourBands_data();
    void lqiColourBands();
};

void TestGraphicsNodeItem::initTestCase()
{
    StartUp::registerMetaTypes();
    // A signal spy can record only argument types known to the meta-type system, and pointers to
    // Anchor are looked up under this name.
    qRegisterMetaType<Anchor *>("Anchor*");
}

void TestGraphicsNodeItem::cleanup()
{
    // debugInfoFromSnifferData() sets the clock's offset; resetting here keeps that from reaching
    // the next row or test.
    Clock::reset();
}

void TestGraphicsNodeItem::toolTipRows_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QList<double>>("position");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("absent");

    QTest::newRow("name, MAC, position")
        << "A1" << "00AA000000000001" << QList<double>{1.0, 2.0, 0.0}
        << QStringList{"<tr><td><b>Name:</b></td><td>A1</td></tr>",
                       "<tr><td><b>MAC:</b></td><td>00AA000000000001</td></tr>",
                       "<tr><td><b>Pos (x,y,z):</b></td><td>1.000, 2.000, 0.000</td></tr>"}
        << QStringList{"Not associated"};
    QTest::newRow("no MAC") << "A1" << "" << QList<double>{}
                            << QStringList{"<tr><td><b>MAC:</b></td><td>Not associated</td></tr>"}
                            << QStringList{"Pos (x,y,z)"};
    // A position needs all three values: with two, the row is left out rather than shown in part.
    QTest::newRow("two values, no position") << "A1" << "M" << QList<double>{1.0, 2.0} << QStringList{}
                                             << QStringList{"Pos (x,y,z)"};
    // Three decimals are shown without digit grouping: 12345.6789 becomes 12345.679, and -0.0004
    // rounds to zero but keeps its sign. Name and MAC are both escaped, so the raw tags must not
    // appear anywhere in the tip.
    QTest::newRow("markup in the name shows literally")
        << "<b>x</b>" << "<img src=x>" << QList<double>{-0.0004, 12345.6789, 3}
        << QStringList{"<td>&lt;b&gt;x&lt;/b&gt;</td>", "<td>&lt;img src=x&gt;</td>",
                       "<td>-0.000, 12345.679, 3.000</td>"}
        << QStringList{"<b>x</b>", "<img"};
}

void TestGraphicsNodeItem::toolTipRows()
{
    QFETCH(QString, name);
    QFETCH(QString, mac);
    QFETCH(QList<double>, position);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, absent);

    IProperties data;
    TestNode node(nullptr, &data);
    node.name = name;
    node.mac = mac;
    node.position = position;
    const QString tip = node.getToolTip();
    // The name row comes first whatever else is known, and the rows come bare, with no table
    // element around them.
    QVERIFY2(tip.startsWith("<tr><td><b>Name:</b></td><td>"), qPrintable(tip));
    QVERIFY(!tip.contains("<table"));
    for (const QString &row : shown)
        QVERIFY2(tip.contains(row), qPrintable(tip));
    for (const QString &text : absent)
        QVERIFY2(!tip.contains(text), qPrintable(tip));

    // The rows reach the item as its tool tip.
    node.updateGraphicsItem();
    QCOMPARE(node.toolTip(), tip);
}

void TestGraphicsNodeItem::anchorRealPositionIsMetresInTheArea_data()
{
    QTest::addColumn<double>("offsetX");
    QTest::addColumn<double>("offsetZ");
    QTest::addColumn<QList<double>>("expected");
    QTest::newRow("area without offsets") << 0.0 << 0.0 << QList<double>{1.0, 2.0, 0.0};
    // Worked through: x is (1000 - 500) / 1000 = 0.5 and z is (0 - -250) / 1000 = 0.25. No y
    // offset is set on the map, so y stays 2000 / 1000 = 2.
    QTest::newRow("area offsets subtracted") << 500.0 << -250.0 << QList<double>{0.5, 2.0, 0.25};
}

void TestGraphicsNodeItem::anchorRealPositionIsMetresInTheArea()
{
    QFETCH(double, offsetX);
    QFETCH(double, offsetZ);
    QFETCH(QList<double>, expected);

    GraphicsSceneMap map;
    map.areaOffsetX = offsetX;
    map.areaOffsetZ = offsetZ;
    std::unique_ptr<Anchor> anchor(NodeItemFactory::anchor("A1", "a1", "area", 1000, 2000));
    anchor->insert("loc_z", 0.0);
    GraphicsAnchorItem item(&map, anchor.get());
    QCOMPARE(item.getRealPos(), expected);
    // The text holds only for the row without offsets; with them the same marker stands at 0.5, 2,
    // 0.25. Comparing a double with 0 is exact here because the value comes from a literal.
    if (offsetX == 0)
        QVERIFY(item.getToolTip().contains("<td>1.000, 2.000, 0.000</td>"));

    // A marker without an anchor has no position.
    GraphicsAnchorItem empty(&map, nullptr);
    QVERIFY(empty.getRealPos().isEmpty());
}

void TestGraphicsNodeItem::hoverRaisesOnlyUnselectedMarkers()
{
    MarkerScene markers;
    GraphicsScene &scene = markers.scene;
    GraphicsAnchorItem *item = markers.add("A1");
    QCOMPARE(item->zValue(), ZValue::Anchor);
    QCOMPARE(item->getRadius(), 10.0);

    hover(scene, item, QEvent::GraphicsSceneHoverEnter);
    QCOMPARE(item->zValue(), ZValue::NodeRaised);
    QCOMPARE(item->getRadius(), 15.0);
    // The half side of 25.5 is the raised radius of 15 plus a margin of 10.5, centred on the
    // item's origin. The bounds must grow with the radius, or the scene would repaint too small an
    // area.
    QCOMPARE(item->boundingRect(), QRectF(-25.5, -25.5, 51, 51));
    hover(scene, item, QEvent::GraphicsSceneHoverLeave);
    QCOMPARE(item->zValue(), ZValue::Anchor);
    QCOMPARE(item->getRadius(), 10.0);

    // A selected marker is already large and on top: hovering it changes nothing.
    item->setSelected(true);
    QCOMPARE(item->zValue(), ZValue::NodeRaised);
    QCOMPARE(item->getRadius(), 15.0);
    // The leave event matters most: it lowers a marker that was only hovered, but must not lower
    // one that is selected.
    hover(scene, item, QEvent::GraphicsSceneHoverEnter);
    hover(scene, item, QEvent::GraphicsSceneHoverLeave);
    QCOMPARE(item->zValue(), ZValue::NodeRaised);
    QCOMPARE(item->getRadius(), 15.0);

    item->setSelected(false);
    QCOMPARE(item->zValue(), ZValue::Anchor);
    QCOMPARE(item->getRadius(), 10.0);
}

void TestGraphicsNodeItem::selectingDropsTheMarkerRaisedByHover()
{
    MarkerScene markers;
    GraphicsScene &scene = markers.scene;
    GraphicsAnchorItem *hovered = markers.add("A1");
    GraphicsAnchorItem *picked = markers.add("A2");
    // Set up before both the hover and the selection, so the single count below covers the two
    // steps together.
    QSignalSpy regroup(&scene, &GraphicsScene::RegroupNodes);

    hover(scene, hovered, QEvent::GraphicsSceneHoverEnter);
    QCOMPARE(hovered->zValue(), ZValue::NodeRaised);
    // No leave event is sent to the hovered marker, so its drop to the resting level comes from
    // the selection of the other one.
    picked->setSelected(true);
    QCOMPARE(hovered->zValue(), ZValue::Anchor);
    QCOMPARE(picked->zValue(), ZValue::NodeRaised);
    QCOMPARE(regroup.count(), 1);
    // The label of a selected marker is bold.
    QVERIFY(picked->getLabel());
    QVERIFY(picked->getLabel()->isBold());
}

void TestGraphicsNodeItem::movesAreReportedInModelMillimetres()
{
    MarkerScene markers;
    markers.scene.imageScale = 0.05;
    markers.scene.areaOffsetX = 1000;
    markers.scene.areaOffsetY = 2000;
    GraphicsAnchorItem *item = markers.add("A1");
    QSignalSpy moved(item, &GraphicsNodeBaseItem::positionChanged);

    // At scale 0.05 one scene unit is 0.05 × 100 = 5 mm. The marker at (10, 20) is thus 50 mm
    // along x and 100 mm against the model's y: 1000 + 50 = 1050 and 2000 - 100 = 1900.
    item->setPos(10, 20);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.at(0).at(0).toString(), QStringLiteral("a1"));
    // x: offset + x × scale × 100; y turned: offset − y × scale × 100.
    QCOMPARE(moved.at(0).at(1).toPointF(), QPointF(1050, 1900));
}

void TestGraphicsNodeItem::movesOutsideAFloorPlanSceneAreNotReported()
{
    // A plain QGraphicsScene, not a GraphicsScene: the marker has a map but stands on no floor
    // plan. Moves go unreported, while selection still raises it.
    QGraphicsScene scene;
    GraphicsSceneMap map;
    std::unique_ptr<Anchor> anchor(NodeItemFactory::anchor("A1", "a1"));
    auto *item = new GraphicsAnchorItem(&map, anchor.get());
    scene.addItem(item);
    QSignalSpy moved(item, &GraphicsNodeBaseItem::positionChanged);
    item->setPos(10, 20);
    item->setSelected(true);
    QCOMPARE(moved.count(), 0);
    QCOMPARE(item->zValue(), ZValue::NodeRaised);
}

void TestGraphicsNodeItem::modelMovesAreNotReportedBack()
{
    auto document = DocumentBuilder::build(R"({"anchors": [{"name": "A1", "area": "Hall", "x": 1000, "y": 0}]})");
    GraphicsScene scene;
    scene.setDocument(document.get());
    scene.setFloorPlan(DocumentBuilder::plan(document.get(), "Hall"));
    // The type constant used for the search vouches for the unchecked cast. A null result passes
    // through the cast unchanged and is caught by the next line.
    auto *item = static_cast<GraphicsAnchorItem *>(scene.getFirstItemOfType(AnchorItemType));
    QVERIFY(item);
    Anchor *anchor = DocumentBuilder::anchor(document.get(), "A1");
    NodesModel *nodes = document->getNodesModel();
    QSignalSpy moved(item, &GraphicsNodeBaseItem::positionChanged);
    QSignalSpy notified(nodes, &NodesModel::NotifyAnchorEvent);

    // The model moves the anchor: the marker follows and reports nothing.
    anchor->insert("loc_x", 3000.0);
    nodes->updateAnchor(anchor, false);
    // Compared in model coordinates, so the check does not depend on the scale or offsets of the
    // plan.
    QCOMPARE(scene.mapToModel(item->pos()), QPointF(3000, 0));
    QCOMPARE(moved.count(), 0);
    QCOMPARE(notified.count(), 1);
    // Had the marker reported the move, it would have come back as a user's edit; the unchanged
    // flag shows that it did not.
    QVERIFY(!anchor->isChanged());

    // The user moves the marker: the anchor takes the position.
    item->setPos(scene.mapFromModel(QPointF(5000, 2000)));
    // The spy has counted since before the model's move, so one signal in total means that only
    // the user's move was reported.
    QCOMPARE(moved.count(), 1);
    QCOMPARE(anchor->getPosition(), QPointF(5000, 2000));
    QVERIFY(anchor->isChanged());
    scene.setDocument(nullptr);
}

void TestGraphicsNodeItem::movingLaysEachConnectorOnceInOrder()
{
    MarkerScene markers;
    GraphicsAnchorItem *moving = markers.add("A1");
    GraphicsAnchorItem *other = markers.add("A2");
    GraphicsAnchorItem *third = markers.add("A3");
    QStringList log;
    auto *first = new RecordingConnector(moving, other, "first", &log);
    auto *second = new RecordingConnector(third, moving, "second", &log);
    markers.addConnectors({first, second, new RecordingConnector(other, third, "elsewhere", &log)});
    // A marker lists the connectors at either of its ends, in the order they were made: it is the
    // first end of one and the second end of the other.
    QCOMPARE(moving->getEdges(), (QList<GraphicsConnectorItem *>{first, second}));

    // Drops whatever was logged while the connectors were built and added, leaving only what the
    // move causes.
    log.clear();
    moving->setPos(40, 30);
    // The exact list proves three things: no connector is laid twice, the order is that of
    // getEdges(), and the one between the two unmoved markers is left alone.
    QCOMPARE(log, (QStringList{"first", "second"}));
}

void TestGraphicsNodeItem::connectorsOutliveTheirAnchor()
{
    MarkerScene markers;
    GraphicsAnchorItem *gone = markers.add("A1");
    GraphicsAnchorItem *kept = markers.add("A2");
    auto *link = new GraphicsConnectorItem(gone, kept);
    auto *back = new GraphicsConnectorItem(kept, gone);
    markers.addConnectors({link, back});

    // Deleting the marker takes it out of the scene but leaves its connectors there, each with a
    // null pointer at the lost end. Both directions are tried because the marker is the first end
    // of one and the second end of the other.
    delete gone;
    QCOMPARE(link->getNodeItem1(), nullptr);
    QCOMPARE(link->getNodeItem2(), kept);
    QCOMPARE(back->getNodeItem2(), nullptr);
    // Moving the remaining end and repainting the scene touch no freed marker.
    kept->setPos(5, 5);
    // Rendering into an image makes the scene paint at once, with no window, including the
    // connectors that have lost an end.
    QImage image(100, 100, QImage::Format_ARGB32);
    QPainter painter(&image);
    markers.scene.render(&painter);
    painter.end();
    // A deleted connector must leave the remaining marker's list, or the next move would reach
    // freed memory. The other one stays listed although its far end is null.
    delete link;
    QCOMPARE(kept->getEdges(), (QList<GraphicsConnectorItem *>{back}));
}

void TestGraphicsNodeItem::labelFollowsTextVisibilityAndSelection()
{
    QGraphicsScene scene;
    IProperties data;
    auto *node = new TestNode(nullptr, &data);
    scene.addItem(node);

    // With empty text no label is made at all, rather than an empty one.
    node->updateGraphicsItem();
    QVERIFY(!node->getLabel());

    node->label = QStringLiteral("A1\n00AA000000000001");
    node->updateGraphicsItem();
    // A QPointer turns null when its object is destroyed, so the later check can tell a deleted
    // label from one that was merely detached.
    QPointer<GraphicsNodeLabel> label = node->getLabel();
    QVERIFY(label);
    QCOMPARE(label->toPlainText(), node->label);
    QVERIFY(!label->isBold());
    QCOMPARE(label->parentItem(), static_cast<QGraphicsItem *>(node));
    QVERIFY(!label->acceptHoverEvents());

    node->setSelected(true);
    // Selection restyles the existing label; the pointer stays the same.
    QCOMPARE(node->getLabel(), label.data());
    QVERIFY(label->isBold());
    QCOMPARE(label->font().weight(), int(QFont::Bold));

    // Hiding the marker destroys the label, and showing it again builds a new one, so callers must
    // not keep the pointer across a change of visibility.
    node->setVisible(false);
    QVERIFY(!node->getLabel());
    QVERIFY(!label);
    node->setVisible(true);
    QVERIFY(node->getLabel());

    node->label.clear();
    node->updateGraphicsItem();
    QVERIFY(!node->getLabel());
}

void TestGraphicsNodeItem::labelDocumentFollowsTheLabel()
{
    IProperties data;
    TestNode node(nullptr, &data);
    auto *label = new GraphicsNodeLabel(&node);
    label->setText(QStringLiteral("A1\n00AA000000000001"), false);
    const QRectF before = label->boundingRect();

    // Asked for, the item's document holds the label's text and font, and the item's own
    // bounds are the label's.
    QTextDocument *document = label->document();
    QCOMPARE(document->toPlainText(), QStringLiteral("A1\n00AA000000000001"));
    // The qualified call skips the label's own override and reads the box the base text item
    // computes from the document, so the two ways of measuring are compared.
    QCOMPARE(label->QGraphicsTextItem::boundingRect(), before);

    // The document pointer fetched earlier is used again below: the new text and weight have to
    // arrive in that same document, not in a replacement.
    label->setText(QStringLiteral("A2"), true);
    QCOMPARE(document->toPlainText(), QStringLiteral("A2"));
    QCOMPARE(document->defaultFont().weight(), int(QFont::Bold));
    QCOMPARE(label->QGraphicsTextItem::boundingRect(), label->boundingRect());
    label->setDefaultTextColor(Qt::darkGray);
    QCOMPARE(label->QGraphicsTextItem::defaultTextColor(), QColor(Qt::darkGray));

    // An edit of the document is the label's text.
    document->setPlainText(QStringLiteral("LQI: 90\n[Idle: 3]\nthird line"));
    QCOMPARE(label->toPlainText(), QStringLiteral("LQI: 90\n[Idle: 3]\nthird line"));
    QCOMPARE(label->boundingRect(), label->QGraphicsTextItem::boundingRect());
    // Three lines now, against the two measured at the start.
    QVERIFY(label->boundingRect().height() > before.height());
}

// Bold adds 2 to the offset under a moving marker, 20 to 22, but nothing under a pin, which stays
// at 10.
void TestGraphicsNodeItem::labelSitsLowerUnderAMovingMarkerThanUnderAPin_data()
{
    QTest::addColumn<bool>("stationary");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<double>("offset");
    QTest::newRow("moving") << false << false << 20.0;
    QTest::newRow("moving, bold") << false << true << 22.0;
    QTest::newRow("pin") << true << false << 10.0;
    QTest::newRow("pin, bold") << true << true << 10.0;
}

void TestGraphicsNodeItem::labelSitsLowerUnderAMovingMarkerThanUnderAPin()
{
    QFETCH(bool, stationary);
    QFETCH(bool, bold);
    QFETCH(double, offset);

    GraphicsSceneMap map;
    std::unique_ptr<TrackableObject> trackable(NodeItemFactory::trackable("T1"));
    // Declared after the map and the trackable it points to, so it is destroyed before them.
    std::unique_ptr<GraphicsTrackItem> marker(stationary ? new StationaryTrack(&map, trackable.get())
                                                         : new GraphicsTrackItem(&map, trackable.get()));
    // The marker, as parent item, owns the label and deletes it.
    auto *label = new GraphicsNodeLabel(marker.get());
    label->setText(QStringLiteral("T1"), bold);
    // The placement is held in the label's transform, not in its position.
    QCOMPARE(label->transform().dy(), offset);
    // Centred under the marker.
    QCOMPARE(label->transform().dx(), -0.5 * label->boundingRect().width());
}

void TestGraphicsNodeItem::debugInfoFromSnifferData_data()
{
    // Taken once while the table is filled, so a row's age has grown a little by the time it is
    // tested.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QTest::addColumn<QVariant>("debugInfo");
    QTest::addColumn<bool>("present");
    QTest::addColumn<int>("idle");
    QTest::addColumn<QVariant>("lqi");

    QTest::newRow("none") << QVariant() << false << 0 << QVariant();
    // A time stamp of 0 counts as none, which gives an idle time of -1, while the link quality is
    // still taken.
    QTest::newRow("ts 0") << QVariant(QVariantMap{{"ts", 0}, {"lqi", 40}}) << true << -1 << QVariant(40);
    // A link quality of 0 is left out of the result, hence the invalid QVariant expected.
    QTest::newRow("no ts, lqi 0") << QVariant(QVariantMap{{"lqi", 0}}) << true << -1 << QVariant();
    QTest::newRow("7 s back") << QVariant(QVariantHash{{"ts", now - 7000}}) << true << 7 << QVariant();
    // A stamp ahead of the clock gives 0, not -5.
    QTest::newRow("5 s ahead") << QVariant(QVariantMap{{"ts", now + 5000}, {"lqi", 90}}) << true << 0
                               << QVariant(90);
    // JSON numbers are doubles; a millisecond time stamp fits in one without loss.
    QTest::newRow("JSON, from the stream")
        << QVariant::fromValue(QJsonValue(QJsonObject{{"ts", double(now - 3000)}, {"lqi", 21}})) << true << 3
        << QVariant(21);
    // Data that cannot be read still gives a result that is not empty, with idle -1 and no link
    // quality.
    QTest::newRow("text") << QVariant(QStringLiteral("garbage")) << true << -1 << QVariant();
}

void TestGraphicsNodeItem::debugInfoFromSnifferData()
{
    QFETCH(QVariant, debugInfo);
    QFETCH(bool, present);
    QFETCH(int, idle);
    QFETCH(QVariant, lqi);

    // With no offset the clock agrees with the system time from which the rows were computed.
    Clock::setOffsetMs(0);
    IProperties data;
    // An invalid value means that the key is absent altogether, which is the only row where the
    // result is empty.
    if (debugInfo.isValid())
        data.insert("debug_info", debugInfo);
    // A copy to compare with afterwards: the calculation must only read the record.
    const IProperties before = data;
    TestNode node(nullptr, &data);
    node.calcDebugInfo(&data);
    QCOMPARE(node.getDebugInfo().isEmpty(), !present);
    if (present) {
        // Ages above zero may be one second off, since time passes between filling the table and
        // this check. The fixed results 0 and -1 get no tolerance.
        QVERIFY(qAbs(node.getDebugInfo().value("idle").toInt() - idle) <= (idle > 0 ? 1 : 0));
        // A missing key yields an invalid QVariant, so the same comparison also covers rows that
        // expect no link quality.
        QCOMPARE(node.getDebugInfo().value("lqi"), lqi);
    }
    QVERIFY(data == before);
    // A null record must clear the result of the call before it, not leave it standing.
    node.calcDebugInfo(nullptr);
    QVERIFY(node.getDebugInfo().isEmpty());
}

// The rows sit on the edges of the bands: white up to 0, red from 1 to 20, yellow from 21 to 80,
// green from 81. Alpha is 90 throughout.
void TestGraphicsNodeItem::lqiColourBands_data()
{
    QTest::addColumn<int>("lqi");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("0") << 0 << QColor(255, 255, 255, 90);
    QTest::newRow("-5") << -5 << QColor(255, 255, 255, 90);
    QTest::newRow("1") << 1 << QColor(255, 0, 0, 90);
    QTest::newRow("20") << 20 << QColor(255, 0, 0, 90);
    QTest::newRow("21") << 21 << QColor(255, 255, 0, 90);
    QTest::newRow("80") << 80 << QColor(255, 255, 0, 90);
    QTest::newRow("81") << 81 << QColor(0, 255, 0, 90);
}

void TestGraphicsNodeItem::lqiColourBands()
{
    QFETCH(int, lqi);
    QFETCH(QColor, colour);
    QCOMPARE(GraphicsNodeItem::getLqiColor(lqi), colour);
    QCOMPARE(GraphicsAnchorItem::getColor(lqi), colour);
    QColor outline = colour;
    // The alpha is doubled from 90 to 180 before darkening; darker(200) halves the brightness and
    // leaves the alpha as it is.
    outline.setAlpha(180);
    QCOMPARE(GraphicsNodeItem::outlineColor(colour), outline.darker(200));
}

MORVANDE_TEST_MAIN(TestGraphicsNodeItem)
#include "tst_graphicsnodeitem.moc"
