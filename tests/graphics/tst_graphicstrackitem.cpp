/*
 * Checks the marker of a trackable on the plan, in its moving form and as a stationary pin: label,
 * tooltip, painting, node drops, trace and glide. Most tests build a Fixture, which loads a small
 * project, makes it the current document and gives it to a scene, then add markers through it and
 * look at what they report or paint. Preferences, the current document, the trace capacity and the
 * trace colour counter are shared by the whole process, so tests set them explicitly; init and
 * cleanup reset the capacity and the label preferences. Glides run on the event loop, and tests
 * either wait for animationFinished or place the animation at a chosen time.
 */
#include "app/vornsetting.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"
#include "graphics/graphicsnodebaseitem.h"
#include "graphics/graphicsnodelabel.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsstationarytrackitem.h"
#include "graphics/graphicstraceitem.h"
#include "graphics/graphicstrackitem.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/recordingpaintdevice.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "views/nodesviewmodel.h"

#include <QGraphicsSceneDragDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

#include <memory>

namespace {

// Must stay equal to the MAC that the project below gives to "T"; label rows and drop rows both
// compare against it.
const QString kTaggedMac = QStringLiteral("00AA000000000011");

// "T" carries a node heard just now, "Quiet" one heard 90 s ago with 64 % battery, "Free"
// has none; the free nodes C1 to C3 wait in the nodes table to be dropped.
const char *const kProject = R"({
    "nodes": [{"mac": "00AA000000000011", "heard": 0},
              {"mac": "00AA000000000012", "heard": 90, "params": {"bat": {"pr": 64}}},
              {"mac": "00AA0000000000C1"}, {"mac": "00AA0000000000C2"}, {"mac": "00AA0000000000C3"}],
    "trackables": [{"name": "T", "area": "Annex", "mac": "00AA000000000011", "x": 2500, "y": -500},
                   {"name": "Quiet", "area": "Hall", "mac": "00AA000000000012"},
                   {"name": "Free", "area": "Hall"}]})";

// The project made current, with a scene showing the annex's plan. Destroyed in reverse:
// the current document first, then the scene and its markers, then the project.
struct Fixture
{
    Fixture()
        : document(DocumentBuilder::build(QString::fromLatin1(kProject)))
    {
        // The document becomes current as well as being shown in the scene, because a marker finds
        // out through the current document whether it is the badge.
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        scene.setDocument(document.get());
    }

    TrackableObject *trackable(const char *name) const
    {
        return DocumentBuilder::trackable(document.get(), QString::fromLatin1(name));
    }
    NodesModel *nodes() const { return document->getNodesModel(); }
    // A marker of the trackable shown in the scene.
    GraphicsTrackItem *marker(const char *name, bool stationary = false)
    {
        TrackableObject *t = trackable(name);
        // The scene is passed to the constructor, but the marker belongs to it only after addItem,
        // which also makes the scene responsible for deleting it.
        GraphicsTrackItem *item = stationary ? new GraphicsStationaryTrackItem(&scene, t) : new GraphicsTrackItem(&scene, t);
        scene.addItem(item);
        return item;
    }

    std::unique_ptr<Document> document;
    GraphicsScene scene;
    CurrentDocumentReset reset;
};

struct Painted
{
    QList<RecordingPaintDevice::Ellipse> ellipses;
    QList<RecordingPaintDevice::Path> paths;
    QList<QRectF> images;
};

// Selection is passed through the style option alone; the item itself is not selected. The
// option's rectangle stays empty, so the expected shapes come from the marker's own geometry.
Painted paintMarker(GraphicsTrackItem *item, bool selected = false)
{
    RecordingPaintDevice device(QSize(200, 200));
    QPainter painter(&device);
    QStyleOptionGraphicsItem option;
    if (selected)
        option.state |= QStyle::State_Selected;
    item->paint(&painter, &option, nullptr);
    painter.end();
    return {device.ellipses(), device.paths(), device.imageRects()};
}

QString row(const QString &label, const QString &value)
{
    // Uses the marker's own row builder, so the tests compare contents and order without repeating
    // the markup.
    return GraphicsNodeBaseItem::tooltipRow(label, value);
}

void setPreference(const QString &key, const QVariant &value)
{
    // An invalid variant stands for a preference that was never stored and removes the key, which
    // differs from storing false.
    if (value.isValid())
        VornSetting::getInstance()->insert(key, value);
    else
        VornSetting::getInstance()->remove(key);
}

// Drags the payload onto the item as the view would: enter, then drop. Returns whether the
// item accepted the drag.
bool dragAndDrop(QGraphicsScene &scene, QGraphicsItem *item, const QByteArray &payload,
                 GraphicsNodeBaseItem::eRadiusType *whileOver = nullptr)
{
    QMimeData data;
    data.setData(NodesViewModel::NodeObjectMimeType, payload);
    QGraphicsSceneDragDropEvent enter(QEvent::GraphicsSceneDragEnter);
    enter.setMimeData(&data);
    scene.sendEvent(item, &enter);
    // Read between enter and drop, since the highlight lasts only while the drag is over the item.
    // The casts require the item to be a GraphicsTrackItem or derived from it.
    if (whileOver)
        *whileOver = static_cast<GraphicsNodeBaseItem *>(static_cast<GraphicsTrackItem *>(item))->getRadiusType();
    // A refused enter ends the drag, so no drop event is sent to an item that did not accept it.
    if (!enter.isAccepted())
        return false;
    QGraphicsSceneDragDropEvent drop(QEvent::GraphicsSceneDrop);
    drop.setMimeData(&data);
    scene.sendEvent(item, &drop);
    return true;
}

} // namespace

class TestGraphicsTrackItem : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void labelFollowsTheNameAndMacPreferences_data();
    void labelFollowsTheNameAndMacPreferences();
    void toolTipShowsNodeStateAndType_data();
    void toolTipShowsNodeStateAndType();
    void positionRowIsInMetresFromTheArea();
    void markerIsFilledAndDottedInItsTraceColour();
    void warningIconGrowsWithTheMarker_data();
    void warningIconGrowsWithTheMarker();
    void badgeIconFollowsTheDocumentsBadge();

    void droppedNodeBecomesTheAssociation_data();
    void droppedNodeBecomesTheAssociation();

    void stationaryPinStandsOnItsTip_data();
    void stationaryPinStandsOnItsTip();
    void stationaryPinKeepsNoTrace_data();
    void stationaryPinKeepsNoTrace();

    void traceFollowsTheMarker();
    void moveGlidesAndAddsItsStartToTheTrace();
    void moveDuringAMoveStopsTheFirst();
    void destroyingAMovingMarkerLeavesNothing();
    void glideStepsLessOftenWhileRepaintsTakeLong_data();
    void glideStepsLessOftenWhileRepaintsTakeLong();
};

void TestGraphicsTrackItem::init()
{
    GraphicsTraceItem::_CAPACITY = 5;
    // Removed rather than set to true, so each test starts from the state in which the user never
    // touched the preference.
    setPreference("show_trackable_name", QVariant());
    setPreference("show_trackable_mac", QVariant());
}

void TestGraphicsTrackItem::cleanup()
{
    init();
}

void TestGraphicsTrackItem::labelFollowsTheNameAndMacPreferences_data()
{
    QTest::addColumn<QString>("trackable");
    QTest::addColumn<QVariant>("showName");
    QTest::addColumn<QVariant>("showMac");
    QTest::addColumn<QString>("label"); // empty: no label child

    // An absent preference counts as on, so this row and the next expect the same label.
    QTest::newRow("both absent") << "T" << QVariant() << QVariant() << "T\n" + kTaggedMac;
    QTest::newRow("both on") << "T" << QVariant(true) << QVariant(true) << "T\n" + kTaggedMac;
    QTest::newRow("name only") << "T" << QVariant(true) << QVariant(false) << "T";
    QTest::newRow("MAC only") << "T" << QVariant(false) << QVariant() << kTaggedMac;
    QTest::newRow("both off") << "T" << QVariant(false) << QVariant(false) << QString();
    QTest::newRow("no node") << "Free" << QVariant() << QVariant() << "Free";
    // With the name off and no node to supply a MAC nothing is left to show, and the label child
    // must go away altogether instead of staying empty.
    QTest::newRow("no node, name off") << "Free" << QVariant(false) << QVariant() << QString();
}

void TestGraphicsTrackItem::labelFollowsTheNameAndMacPreferences()
{
    QFETCH(QString, trackable);
    QFETCH(QVariant, showName);
    QFETCH(QVariant, showMac);
    QFETCH(QString, label);
    Fixture f;
    // The marker is built before the preferences are written, so a correct label at the end shows
    // that it follows later changes.
    GraphicsTrackItem *item = f.marker(qPrintable(trackable));
    setPreference("show_trackable_name", showName);
    setPreference("show_trackable_mac", showMac);
    VornSetting::getInstance()->notifyChanged("show_trackable_name", showName);
    // The scene refreshes the markers it holds in its table.
    f.scene.graphicsTrackableInsert(item);
    // Both preferences are stored by now and the marker is in the scene's table, so this
    // notification has to bring the label to its final text.
    VornSetting::getInstance()->notifyChanged("show_trackable_mac", showMac);

    QCOMPARE(item->getLabelText(), label);
    if (label.isEmpty()) {
        // Both the accessor and the child list are checked, so a label that was merely forgotten
        // but still attached would be noticed.
        QVERIFY(!item->getLabel());
        QVERIFY(item->childItems().isEmpty());
    } else {
        QVERIFY(item->getLabel());
        QCOMPARE(item->getLabel()->toPlainText(), label);
    }
}

void TestGraphicsTrackItem::toolTipShowsNodeStateAndType_data()
{
    QTest::addColumn<QString>("trackable");
    QTest::addColumn<QVariantHash>("battery"); // the node's "battery" record
    QTest::addColumn<QStringList>("rows");     // in order, after the name and MAC rows
    QTest::addColumn<QStringList>("absent");

    // A node without any battery information still gets a charge row, at 0%, while the inactivity
    // row is left out for a node heard just now.
    QTest::newRow("node heard now, no battery")
        << "T" << QVariantHash() << QStringList{row("Charge", "0%"), row("Type", "MOBILE")}
        << QStringList{"Inactivity"};
    QTest::newRow("battery record") << "T" << QVariantHash{{"pr", 30}}
                                    << QStringList{row("Charge", "30%"), row("Type", "MOBILE")} << QStringList{};
    // The node carries 64 in its parameters and 30 in its battery record, and the parameters win.
    // The 90 s since it was heard are shown as whole minutes, so 1 minute.
    QTest::newRow("parameters before the record")
        << "Quiet" << QVariantHash{{"pr", 30}}
        << QStringList{row("Inactivity", "1 minute"), row("Charge", "64%"), row("Type", "MOBILE")}
        << QStringList{};
    // Without a node the MAC row remains and says so, but the rows that describe a node disappear.
    QTest::newRow("no node") << "Free" << QVariantHash()
                             << QStringList{row("MAC", "Not associated"), row("Type", "MOBILE")}
                             << QStringList{"Charge", "Inactivity"};
}

void TestGraphicsTrackItem::toolTipShowsNodeStateAndType()
{
    QFETCH(QString, trackable);
    QFETCH(QVariantHash, battery);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, absent);
    Fixture f;
    TrackableObject *t = f.trackable(qPrintable(trackable));
    t->setType(QStringLiteral("MOBILE"));
    // "Free" has no child node, so the record is written only for rows that bring one.
    if (!battery.isEmpty())
        t->getChildNode()->insert(QStringLiteral("battery"), battery);
    GraphicsTrackItem *item = f.marker(qPrintable(trackable));

    const QString tip = item->getToolTip();
    QVERIFY2(tip.startsWith(row("Name", trackable)), qPrintable(tip));
    int at = 0;
    for (const QString &expected : rows) {
        // Each search starts where the previous match ended, so rows that are present but in the
        // wrong order fail too.
        const int found = tip.indexOf(expected, at);
        QVERIFY2(found >= 0, qPrintable(expected + QStringLiteral(" in ") + tip));
        at = found + expected.size();
    }
    // The type closes the rows: the view's neighbour text is empty here.
    QVERIFY(tip.endsWith(row("Type", "MOBILE")));
    // Looks for the label in its bold markup, so the same word inside a value would not count.
    for (const QString &label : absent)
        QVERIFY2(!tip.contains("<b>" + label + ":</b>"), qPrintable(tip));
}

void TestGraphicsTrackItem::positionRowIsInMetresFromTheArea()
{
    Fixture f;
    TrackableObject *t = f.trackable("T");
    // Angle brackets in name and type make it visible below whether the tooltip escapes them.
    t->setType(QStringLiteral("<ASSET>"));
    t->insert(QStringLiteral("name"), QStringLiteral("<b>T</b>"));
    GraphicsSceneMap annex;
    annex.areaOffsetX = 1000;
    annex.areaOffsetY = 500;
    annex.areaOffsetZ = 200;
    GraphicsTrackItem item(&annex, t);
    // The area's offset is subtracted and the result divided by 1000: (2500 - 1000) / 1000 = 1.5
    // and (-500 - 500) / 1000 = -1. The project gives "T" no z, which counts as 0, hence -0.2.
    QCOMPARE(item.getRealPos(), QList<double>({1.5, -1.0, -0.2}));

    const QString tip = item.getToolTip();
    QVERIFY(tip.contains(row("Pos (x,y,z)", "1.500, -1.000, -0.200")));
    // The user's texts are shown as typed, never as markup.
    QVERIFY(tip.contains(row("Name", "&lt;b&gt;T&lt;/b&gt;")));
    QVERIFY(tip.contains(row("Type", "&lt;ASSET&gt;")));

    // A marker without a trackable must still answer these calls, with an empty position, an empty
    // label and no type row.
    GraphicsTrackItem without(&annex, nullptr);
    QVERIFY(without.getRealPos().isEmpty());
    QVERIFY(without.getLabelText().isEmpty());
    QVERIFY(!without.getToolTip().contains("Type"));
}

void TestGraphicsTrackItem::markerIsFilledAndDottedInItsTraceColour()
{
    Fixture f;
    // Building the marker also builds its trace, which takes its colour from this counter.
    // Starting at 1 gives the second colour, which cannot be confused with the black outline of
    // the dot.
    GraphicsTraceItem::_INSTANCE_COUNTER = 1;
    GraphicsTrackItem *item = f.marker("T");
    QVERIFY(item->getTrace());
    QCOMPARE(item->getTrace()->getColorStart(), QColor(150, 100, 190));

    for (bool selected : {false, true}) {
        const Painted painted = paintMarker(item, selected);
        // The disc comes first and the dot second, so the dot lies on top. Selection changes the
        // disc's fill but neither of the sizes nor the dot's colour.
        QCOMPARE(painted.ellipses.size(), 2);
        QCOMPARE(painted.ellipses.at(0).bounds, QRectF(-10, -10, 20, 20));
        QCOMPARE(painted.ellipses.at(0).brush.color(), selected ? QColor(0x80, 0x40, 0x00) : QColor(0xA0, 0x60, 0x20));
        QCOMPARE(painted.ellipses.at(1).bounds, QRectF(-5, -5, 10, 10));
        QCOMPARE(painted.ellipses.at(1).brush.color(), QColor(150, 100, 190));
        QCOMPARE(painted.ellipses.at(1).pen.color(), QColor(Qt::black));
        // An active trackable that is not the badge gets no icon.
        QVERIFY(painted.images.isEmpty());
    }
}

void TestGraphicsTrackItem::warningIconGrowsWithTheMarker_data()
{
    QTest::addColumn<bool>("highlighted");
    QTest::addColumn<QRectF>("icon");
    // The icon stays centred on the marker: half its side is 8 at radius 10 and 9 at radius 12.
    QTest::newRow("radius 10") << false << QRectF(-8, -8, 16, 16);
    QTest::newRow("radius 12") << true << QRectF(-9, -9, 18, 18);
}

void TestGraphicsTrackItem::warningIconGrowsWithTheMarker()
{
    QFETCH(bool, highlighted);
    QFETCH(QRectF, icon);
    Fixture f;
    // The warning depends on this flag being false; the trackable's node itself is left as it is.
    f.trackable("T")->insert(QStringLiteral("node"), QVariantHash{{"responsive", false}});
    GraphicsTrackItem *item = f.marker("T");
    item->setRadiusType(highlighted ? GraphicsNodeBaseItem::RadiusHighlight : GraphicsNodeBaseItem::RadiusNormal);
    QCOMPARE(paintMarker(item).images, QList<QRectF>{icon});
    QVERIFY(!GraphicsNodeBaseItem::getWarnImage().isNull());

    // The marker already exists here, so its next paint has to pick up the changed flag and drop
    // the icon.
    f.trackable("T")->insert(QStringLiteral("node"), QVariantHash{{"responsive", true}});
    QVERIFY(paintMarker(item).images.isEmpty());
}

void TestGraphicsTrackItem::badgeIconFollowsTheDocumentsBadge()
{
    Fixture f;
    GraphicsTrackItem *t = f.marker("T");
    GraphicsTrackItem *quiet = f.marker("Quiet");
    const QRectF circle(-10, -10, 20, 20);
    QVERIFY(!GraphicsTrackItem::getUserImage().isNull());
    QCOMPARE(GraphicsTrackItem::getUserImage().size(), QSize(20, 20));

    f.nodes()->setUserBadge(f.trackable("T"));
    // The icon starts half a radius to the right of the centre and a full radius above it: (5,
    // -10) at radius 10, and (6, -12) at the radius of 12 used when selected.
    QCOMPARE(paintMarker(t).images, QList<QRectF>{QRectF(5, -10, 20, 20)});
    QCOMPARE(paintMarker(t, true).images, QList<QRectF>{QRectF(6, -12, 20, 20)});
    // The bounds already include the place the icon takes when selected, although the item is not
    // selected: x -10 to 26 and y -12 to 10. A selected paint therefore stays inside them.
    QCOMPARE(t->boundingRect(), circle.united(QRectF(6, -12, 20, 20)));
    QVERIFY(paintMarker(quiet).images.isEmpty());
    QCOMPARE(quiet->boundingRect(), circle);

    // A document has one badge, so giving it to "Quiet" takes the icon and the wider bounds away
    // from "T" without touching that marker.
    f.nodes()->setUserBadge(f.trackable("Quiet"));
    QVERIFY(paintMarker(t).images.isEmpty());
    QCOMPARE(t->boundingRect(), circle);
    QCOMPARE(paintMarker(quiet).images, QList<QRectF>{QRectF(5, -10, 20, 20)});

    f.nodes()->setUserBadge(nullptr);
    QVERIFY(paintMarker(quiet).images.isEmpty());
    // With no current document a marker is not the badge, even though its own document names it as
    // such on the next line.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    f.nodes()->setUserBadge(f.trackable("T"));
    QVERIFY(!t->isBadge());
}

void TestGraphicsTrackItem::droppedNodeBecomesTheAssociation_data()
{
    QTest::addColumn<bool>("stationary");
    QTest::addColumn<QString>("trackable");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("answer"); // the association question's answer; NoButton: not asked
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("associated"); // the trackable's node afterwards; empty: none

    // A payload is a run of "MAC,type" entries separated by semicolons, with or without one at the
    // end. The first entry here is of a type that cannot be associated, so the second one is
    // expected to be taken.
    const QByteArray several = "00AA0000000000C1,WIN;00AA0000000000C2,CP;00AA0000000000C3,TO;";
    for (bool stationary : {false, true}) {
        const QString form = stationary ? QStringLiteral("pin: ") : QStringLiteral("marker: ");
        // The row name's bytes must outlive the newRow call, so the text is returned, not a pointer into it.
        auto name = [&form](const char *text) { return (form + QLatin1String(text)).toLocal8Bit(); };
        // WIN is a type the marker refuses, so the drag is turned down although the MAC belongs to
        // a free node.
        QTest::newRow(name("WIN refused").constData()) << stationary << "Free" << QByteArray("00AA0000000000C1,WIN")
                                           << int(QMessageBox::NoButton) << false << QString();
        QTest::newRow(name("first CP or TO of several").constData())
            << stationary << "Free" << several << int(QMessageBox::NoButton) << true << "00AA0000000000C2";
        QTest::newRow(name("TO node").constData()) << stationary << "Free" << QByteArray("00AA0000000000C3,TO")
                                       << int(QMessageBox::NoButton) << true << "00AA0000000000C3";
        QTest::newRow(name("replacing, Yes").constData())
            << stationary << "T" << several << int(QMessageBox::Yes) << true << "00AA0000000000C2";
        // The drag counts as accepted even when the answer is No: acceptance is settled on
        // entering, while the question comes with the drop.
        QTest::newRow(name("replacing, No").constData())
            << stationary << "T" << several << int(QMessageBox::No) << true << kTaggedMac;
    }
    QTest::newRow("no comma") << false << "Free" << QByteArray("00AA0000000000C2 CP") << int(QMessageBox::NoButton)
                              << false << QString();
    // Splits into entries that lack the MAC, the type or both. The one real MAC here has no type,
    // so nothing qualifies and "T" keeps its node without a question.
    QTest::newRow("empty parts") << false << "T" << QByteArray(";;,;,CP;00AA0000000000C2,;,TO")
                                 << int(QMessageBox::NoButton) << false << kTaggedMac;
    // The type is acceptable but no node of the project has this MAC, so it must be refused on
    // entering already.
    QTest::newRow("unknown MAC") << false << "T" << QByteArray("FFFF00000000FFFF,CP")
                                 << int(QMessageBox::NoButton) << false << kTaggedMac;
    QByteArray noise(1 << 20, '\0');
    // A fixed seed makes the same bytes on each run, so a failure can be repeated.
    QRandomGenerator random(39);
    for (char &byte : noise)
        byte = char(random.bounded(256));
    QTest::newRow("1 MB of noise") << false << "T" << noise << int(QMessageBox::NoButton) << false << kTaggedMac;
}

void TestGraphicsTrackItem::droppedNodeBecomesTheAssociation()
{
    QFETCH(bool, stationary);
    QFETCH(QString, trackable);
    QFETCH(QByteArray, payload);
    QFETCH(int, answer);
    QFETCH(bool, accepted);
    QFETCH(QString, associated);
    Fixture f;
    ScriptedPrompts prompts;
    // An answer is prepared only for rows that expect the question; in the others the list of
    // calls has to stay empty.
    if (answer != QMessageBox::NoButton)
        prompts.answerMessage(QMessageBox::StandardButton(answer));
    TrackableObject *t = f.trackable(qPrintable(trackable));
    GraphicsTrackItem *item = f.marker(qPrintable(trackable), stationary);

    GraphicsNodeBaseItem::eRadiusType whileOver = GraphicsNodeBaseItem::RadiusNormal;
    QCOMPARE(dragAndDrop(f.scene, item, payload, &whileOver), accepted);
    // The marker grows while an acceptable payload is over it and keeps its size for a refused
    // one.
    QCOMPARE(whileOver, accepted ? GraphicsNodeBaseItem::RadiusHighlight : GraphicsNodeBaseItem::RadiusNormal);
    // After the drop, or after a refused enter, the marker is back at its normal radius.
    QCOMPARE(item->getRadiusType(), GraphicsNodeBaseItem::RadiusNormal);

    const DataNode *node = f.nodes()->getAssociation(t);
    // No association comes back as a null node, which is compared as an empty MAC.
    QCOMPARE(node ? node->getMac() : QString(), associated);
    if (answer == QMessageBox::NoButton) {
        QVERIFY(prompts.calls().isEmpty());
        return;
    }
    QCOMPARE(prompts.calls().size(), 1);
    const ScriptedPrompts::Call question = prompts.calls().first();
    QCOMPARE(question.title, QStringLiteral("Association..."));
    QCOMPARE(question.text, QStringLiteral("The selected trackable ('T') already has association with node ('%1').\n"
                                           "Do you want to change association?")
                                .arg(kTaggedMac));
    QCOMPARE(question.icon, QMessageBox::Warning);
    QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
    // No is the default, so confirming the box without reading it keeps the existing association.
    QCOMPARE(question.defaultButton, QMessageBox::No);
    QVERIFY(!question.parent);
}

void TestGraphicsTrackItem::stationaryPinStandsOnItsTip_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QRectF>("bounds");
    // The origin is the tip, so the bounds end at y 0. Their width is twice the radius and their
    // height two and a half times: 20 by 25 at radius 10, 24 by 30 at radius 12.
    QTest::newRow("normal") << "normal" << QRectF(-10, -25, 20, 25);
    QTest::newRow("hovered") << "hovered" << QRectF(-12, -30, 24, 30);
    QTest::newRow("selected") << "selected" << QRectF(-12, -30, 24, 30);
}

void TestGraphicsTrackItem::stationaryPinStandsOnItsTip()
{
    QFETCH(QString, state);
    QFETCH(QRectF, bounds);
    Fixture f;
    // The cast holds because marker() builds this type when its last argument is true.
    auto *pin = static_cast<GraphicsStationaryTrackItem *>(f.marker("T", true));
    if (state == "hovered") {
        QGraphicsSceneHoverEvent hover(QEvent::GraphicsSceneHoverEnter);
        // The event is sent straight to the pin, so no view or mouse position is needed.
        f.scene.sendEvent(pin, &hover);
    } else if (state == "selected") {
        pin->setSelected(true);
    }
    QCOMPARE(pin->boundingRect(), bounds);
    const QPainterPath outline = pin->shape();
    // The lowest point of the outline lies exactly on the trackable's position, and half a unit
    // above it is already inside the pin.
    QCOMPARE(outline.boundingRect().bottom(), 0.0);
    QVERIFY(outline.contains(QPointF(0, -0.5)));
    QVERIFY(bounds.contains(outline.boundingRect()));

    const Painted painted = paintMarker(pin, state == "selected");
    // The pin is a single path, without the disc and the dot of the moving form, since it has no
    // trace whose colour it could show.
    QCOMPARE(painted.paths.size(), 1);
    QCOMPARE(painted.paths.first().brush.color(),
             state == "selected" ? QColor(0xD4, 0xD4, 0xBF) : QColor(0xCC, 0xCC, 0xCC));
    QVERIFY(painted.ellipses.isEmpty());
    QVERIFY(painted.images.isEmpty());
}

void TestGraphicsTrackItem::stationaryPinKeepsNoTrace_data()
{
    QTest::addColumn<int>("capacity");
    QTest::newRow("off") << 0;
    QTest::newRow("default") << 5;
    QTest::newRow("long") << 50;
}

void TestGraphicsTrackItem::stationaryPinKeepsNoTrace()
{
    QFETCH(int, capacity);
    // Set before the pin is built, so that a large capacity would have its chance to produce a
    // trace.
    GraphicsTraceItem::_CAPACITY = capacity;
    Fixture f;
    GraphicsTrackItem *pin = f.marker("T", true);
    QVERIFY(pin->isStationary());
    QVERIFY(!pin->getTrace());
    // Must do nothing on a pin, which has no trace to trim; so must the move that follows,
    // although the pin still travels to its target.
    pin->updateTraceCapacity();
    pin->startAnimation(QPointF(40, 40));
    QTRY_COMPARE(pin->pos(), QPointF(40, 40));
    QVERIFY(f.scene.getItemsOfType(TraceItemType).isEmpty());
}

void TestGraphicsTrackItem::traceFollowsTheMarker()
{
    Fixture f;
    // Built by hand instead of through marker(), because it has to be hidden before it enters the
    // scene. The trace appears only once the marker is added.
    auto *item = new GraphicsTrackItem(&f.scene, f.trackable("T"));
    item->setVisible(false);
    QVERIFY(!item->getTrace());
    f.scene.addItem(item);
    GraphicsTraceItem *trace = item->getTrace();
    QVERIFY(trace);
    QCOMPARE(trace->scene(), &f.scene);
    // The trace is a top-level item: as a child it would be carried along with the marker, and
    // positions already passed would shift on the plan.
    QVERIFY(!trace->parentItem());
    QCOMPARE(trace->zValue(), 23.0);
    QVERIFY(trace->zValue() < item->zValue());
    // The trace takes over the hidden state the marker had before the trace existed, and later
    // changes follow too.
    QVERIFY(!trace->isVisible());
    item->setVisible(true);
    QVERIFY(trace->isVisible());

    // The trace goes with its marker, whichever of the two the scene deletes first.
    delete item;
    QVERIFY(f.scene.getItemsOfType(TraceItemType).isEmpty());
    f.marker("T");
    f.marker("Quiet");
    // Clearing deletes markers and traces in the scene's own order, so neither may delete the
    // other a second time.
    f.scene.clear();
    QVERIFY(f.scene.items().isEmpty());
}

void TestGraphicsTrackItem::moveGlidesAndAddsItsStartToTheTrace()
{
    Fixture f;
    GraphicsTrackItem *item = f.marker("T");
    item->setPos(10, 10);
    QSignalSpy finished(item, &GraphicsTrackItem::animationFinished);

    item->startAnimation(QPointF(100, 50));
    // A guarded pointer, because the marker may delete its animation when the move ends or is
    // replaced. The checks on it come before the event loop runs.
    QPointer<QPropertyAnimation> first = item->getAnimation();
    QVERIFY(first);
    QCOMPARE(first->duration(), 250);
    QCOMPARE(first->propertyName(), QByteArray("pos"));
    QCOMPARE(first->endValue().toPointF(), QPointF(100, 50));
    QVERIFY(!first->parent());
    // The first move leaves its start point where it is.
    QCOMPARE(item->getTrace()->positions(), QList<QPointF>{QPointF(10, 10)});
    // The wait returns at the signal; 2000 ms is only the upper limit for a glide of 250.
    QVERIFY(finished.wait(2000));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(item->pos(), QPointF(100, 50));
    QCOMPARE(item->getTrace()->positions(), QList<QPointF>{QPointF(10, 10)});

    // From the second move on the head travels with the marker.
    item->startAnimation(QPointF(0, 0));
    // Half of the 250 ms, set directly so the result does not depend on timing: between (100, 50)
    // and (0, 0) the marker is at (50, 25). The start (100, 50) was added as the new head and has
    // moved along.
    item->getAnimation()->setCurrentTime(125);
    QCOMPARE(item->getTrace()->positions(), QList<QPointF>({QPointF(50, 25), QPointF(10, 10)}));
    QVERIFY(finished.wait(2000));
    QCOMPARE(item->getTrace()->positions(), QList<QPointF>({QPointF(0, 0), QPointF(10, 10)}));
    // The marker forgets the animation once it has finished, which is also how other tests here
    // tell that a glide is over.
    QVERIFY(!item->getAnimation());
}

void TestGraphicsTrackItem::moveDuringAMoveStopsTheFirst()
{
    Fixture f;
    GraphicsTrackItem *item = f.marker("T");
    QSignalSpy finished(item, &GraphicsTrackItem::animationFinished);
    item->startAnimation(QPointF(100, 0));
    QPointer<QPropertyAnimation> first = item->getAnimation();
    // Halfway from (0, 0) to (100, 0), so the next move begins in mid-glide.
    first->setCurrentTime(125);
    QCOMPARE(item->pos(), QPointF(50, 0));

    item->startAnimation(QPointF(50, 100));
    // The replaced move reports its end during startAnimation itself, before any event is
    // processed, so whoever waits for it is not left waiting.
    QCOMPARE(finished.count(), 1);
    QPointer<QPropertyAnimation> second = item->getAnimation();
    QVERIFY(second);
    QCOMPARE(second->endValue().toPointF(), QPointF(50, 100));
    // Time 0 shows where the second move begins: at the place the first one had reached, without a
    // jump to its old target.
    second->setCurrentTime(0);
    QCOMPARE(item->pos(), QPointF(50, 0));
    // The stopped move's point stays in the trace, the new start joins it.
    QCOMPARE(item->getTrace()->positions(), QList<QPointF>({QPointF(50, 0), QPointF(0, 0)}));

    QVERIFY(finished.wait(2000));
    // One signal for the stopped move and one for the completed one, none twice.
    QCOMPARE(finished.count(), 2);
    QCOMPARE(item->pos(), QPointF(50, 100));
    QVERIFY(!item->getAnimation());
}

void TestGraphicsTrackItem::destroyingAMovingMarkerLeavesNothing()
{
    Fixture f;
    GraphicsTrackItem *item = f.marker("T");
    item->startAnimation(QPointF(100, 0));
    QPointer<QPropertyAnimation> running = item->getAnimation();
    delete item;
    // The animation has no parent that would delete it, so the marker has to. No event loop runs
    // in between, which means a deferred deletion would not pass.
    QVERIFY(!running);
    // An empty scene also shows that the trace went with the marker.
    QVERIFY(f.scene.items().isEmpty());
}

void TestGraphicsTrackItem::glideStepsLessOftenWhileRepaintsTakeLong_data()
{
    QTest::addColumn<int>("repaintMs");
    QTest::addColumn<int>("stepMs");
    QTest::newRow("nothing repainted yet") << 0 << 0;
    // A step of 0 means that the glide follows each animation frame.
    QTest::newRow("repaints within a display frame") << 12 << 0;
    QTest::newRow("repaints just over a frame") << 20 << 80;
    QTest::newRow("slow repaints") << 50 << 200;
    // Four times 400 ms would be 1600, so the step is capped at the length of a glide, 250 ms.
    QTest::newRow("very slow repaints") << 400 << 250;
}

// While a repaint of part of the plan takes longer than a display frame (a plan of thousands
// of labelled anchors, where every step repaints all the labels the tag passes under), a glide
// moves its marker once every four repaint times (at most once a glide) instead of at every
// animation frame, and still ends on its target.
void TestGraphicsTrackItem::glideStepsLessOftenWhileRepaintsTakeLong()
{
    QFETCH(int, repaintMs);
    QFETCH(int, stepMs);
    Fixture f;
    // A steady run of repaints of that length (the scene keeps their running mean).
    for (int i = 0; i < 40 && repaintMs > 0; ++i)
        f.scene.partRepaintTook(repaintMs);
    // Forty equal durations bring the running mean to that value. With a duration of 0 the loop is
    // skipped and the scene has no measurement to go by.
    QCOMPARE(f.scene.glideStepMs(), stepMs);

    GraphicsTrackItem *item = f.marker("T");
    item->setPos(0, 0);
    QSignalSpy finished(item, &GraphicsTrackItem::animationFinished);
    item->startAnimation(QPointF(250, 0));
    // The starting place is the first entry, so the number of steps is one less than the size of
    // the list.
    QList<QPointF> places{item->pos()};
    while (item->getAnimation()) {
        // Runs the event loop briefly so the animation can advance; without it the loop would
        // never end.
        QTest::qWait(1);
        if (item->pos() != places.last())
            places.append(item->pos());
    }
    QCOMPARE(finished.count(), 1);
    QCOMPARE(item->pos(), QPointF(250, 0));
    // Rows that follow the frames have no limit to check. For a step of 80 ms 250 / 80 gives 3,
    // plus the final one onto the target, so four moves at most; for 200 and 250 ms it is two.
    if (stepMs > 0) {
        // At most one step per stepMs of the 250 ms glide, and the last onto the target.
        QVERIFY2(places.size() - 1 <= 250 / stepMs + 1, qPrintable(QString::number(places.size())));
    }
}

MORVANDE_TEST_MAIN(TestGraphicsTrackItem)
#include "tst_graphicstrackitem.moc"
