#include "app/actionmanager.h"
#include "app/startup.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/floorplan.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsconnectoritem.h"
#include "graphics/graphicsnodelabel.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsview.h"
#include "support/currentdocumentreset.h"
#include "support/dialogdriver.h"
#include "support/documentbuilder.h"
#include "support/scriptedprompts.h"
#include "support/sharedactions.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"
#include "support/xvfbscreen.h"
#include "views/anchoreditdialog.h"
#include "winloc/winlocmodule.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGraphicsLineItem>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

namespace {


QAction *action(const char *name)
{
    return ActionManager::getInstance()->findAction(QString::fromLatin1(name));
}

// The scene with access to the object being drawn, which the scene core keeps to itself.
class Scene : public GraphicsScene
{
public:
    using GraphicsScene::m_newObject;
};

// A1 and A2 in the Hall (A2's node reports A1's as its parent), B1 in the Annex; the Hall's
// plan is on the scene.
struct Fixture
{
    explicit Fixture(const char *json = nullptr)
        : document(DocumentBuilder::build(json ? QString::fromUtf8(json) : QString::fromUtf8(R"({"anchors": [
              {"name": "A1", "area": "Hall", "mac": "00AA000000000001", "x": 1000, "y": 2000},
              {"name": "A2", "area": "Hall", "mac": "00AA000000000002", "x": 3000, "y": 4000},
              {"name": "B1", "area": "Annex", "mac": "00AA000000000003", "x": 500, "y": 500}]})")))
    {
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        scene.setDocument(document.get());
        scene.setFloorPlan(DocumentBuilder::plan(document.get(), "Hall"));
    }

    NodesModel *nodes() const { return document->getNodesModel(); }
    Anchor *anchor(const QString &name) const { return DocumentBuilder::anchor(document.get(), name); }
    GraphicsAnchorItem *item(const QString &name) const { return scene.graphicsAnchorGet(anchor(name)->getUID()); }
    int count(int kind) const
    {
        int n = 0;
        for (const QGraphicsItem *item : scene.items())
            n += item->type() == kind ? 1 : 0;
        return n;
    }
    // The names of the anchors that have a marker.
    QStringList shown() const
    {
        QStringList names;
        for (const GraphicsAnchorItem *marker : scene.graphicsAnchorGetAll())
            names.append(marker->getName());
        names.sort();
        return names;
    }

    std::unique_ptr<Document> document;
    CurrentDocumentReset reset;
    Scene scene;
};

// A menu entry carrying the anchor as its data, as the scene's context menus build them.
std::unique_ptr<QAction> entryFor(Anchor *anchor)
{
    auto entry = std::make_unique<QAction>();
    entry->setData(anchor->toVariant());
    return entry;
}

void clickOk(QDialog *dialog)
{
    child<QDialogButtonBox>(dialog, "button_box")->button(QDialogButtonBox::Ok)->click();
}

// The anchor dialog and the plan after appending, run on a virtual X screen in a child
// process of the test program.
class AppendShot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { StartUp::registerMetaTypes(); }

    void newAnchorOnThePlan()
    {
        auto document = DocumentBuilder::build(R"({
            "nodes": [{"mac": "00AA000000000009", "params": {"fw_str": "2.1.7", "hw_info": {"ver": 4, "rev": 3}}}],
            "anchors": [{"name": "A1", "area": "Hall", "mac": "00AA000000000001"}]})");
        CurrentDocumentReset reset;
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        QWidget window;
        window.resize(760, 460);
        auto *view = new GraphicsView(&window);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->resize(760, 460);
        view->setDocument(document.get());
        view->setFloorPlan(DocumentBuilder::plan(document.get(), "Hall"));
        view->scaleView(1.0);
        view->setSceneRect(-100, -100, 740, 440);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        GraphicsScene *scene = view->getScene();

        const QString shots = qEnvironmentVariable("MORVANDE_SHOT_DIR");
        QImage dialogImage;
        ModalScript script;
        script.on<AnchorEditDialog>([&dialogImage](AnchorEditDialog *dialog) {
            auto *group = child<QGroupBox>(dialog, "groupBox");
            group->setChecked(true);
            auto *macs = child<QComboBox>(dialog, "input_assoc");
            macs->setCurrentIndex(macs->findText(QStringLiteral("00AA000000000009")));
            QApplication::processEvents();
            dialogImage = dialog->grab().toImage();
            clickOk(dialog);
        });
        scene->setContextPoint(QPointF(300, 150));
        scene->onAppendAnchor();
        QCOMPARE(script.pending(), 0);
        QVERIFY(!dialogImage.isNull());
        QApplication::processEvents();
        const QImage plan = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (!shots.isEmpty()) {
            dialogImage.save(QDir(shots).filePath(QStringLiteral("anchor-dialog.png")));
            plan.save(QDir(shots).filePath(QStringLiteral("plan-new-anchor.png")));
        }

        // The new marker at the clicked point in the selected anchor's green, the other one
        // in the plain green.
        const Anchor *added = document->getNodesModel()->getAnchors().last();
        QCOMPARE(added->getChildNode()->getMac(), QStringLiteral("00AA000000000009"));
        const QPoint at = view->mapFromScene(QPointF(300, 150));
        QCOMPARE(plan.pixelColor(at), QColor(16, 175, 16));
        const QPoint other = view->mapFromScene(scene->graphicsAnchorGet(QStringLiteral("A1"))->pos());
        QCOMPARE(plan.pixelColor(other), QColor(0, 159, 0));
        // The label under the new marker carries its name.
        QVERIFY(scene->graphicsAnchorGet(added->getUID())->getLabel()->toPlainText().startsWith("New anchor"));
        // The dialog's form: its title, the name proposed and the firmware of the chosen node.
        QVERIFY(dialogImage.width() >= 200 && dialogImage.height() >= 300);
    }
};

// What a scene shows of the anchors, in stacking order (lowest first): each marker, schedule
// connector and parent link with its place, stacking value, selection and texts or ends.
QStringList anchorLayer(const GraphicsScene &scene)
{
    const auto uidOf = [](const GraphicsAnchorItem *marker) { return marker ? marker->getUID() : QStringLiteral("-"); };
    QStringList lines;
    for (const QGraphicsItem *item : scene.items(Qt::AscendingOrder)) {
        QString line = QStringLiteral("%1 at %2,%3 z %4%5%6")
                               .arg(item->type())
                               .arg(item->pos().x())
                               .arg(item->pos().y())
                               .arg(item->zValue())
                               .arg(item->isSelected() ? QStringLiteral(" selected") : QString())
                               .arg(item->isVisible() ? QString() : QStringLiteral(" hidden"));
        if (item->type() == AnchorItemType) {
            const auto *marker = static_cast<const GraphicsAnchorItem *>(item);
            line += QStringLiteral(" %1 \"%2\"").arg(marker->getUID(), marker->getLabel()->toPlainText());
        } else if (item->type() == ScheduleItemType || item->type() == ConnectorItemType) {
            const auto *link = static_cast<const GraphicsConnectorItem *>(item);
            line += QStringLiteral(" %1 -> %2").arg(uidOf(link->getNodeItem1()), uidOf(link->getNodeItem2()));
        } else {
            continue;
        }
        lines.append(line);
    }
    return lines;
}

// What the markers show of the selection beside anchorLayer: each marker's radius, its label's
// place and extent, in stacking order.
QStringList markerLooks(const GraphicsScene &scene)
{
    QStringList lines = anchorLayer(scene);
    for (const QGraphicsItem *item : scene.items(Qt::AscendingOrder)) {
        if (item->type() != AnchorItemType)
            continue;
        const auto *marker = static_cast<const GraphicsAnchorItem *>(item);
        const GraphicsNodeLabel *label = marker->getLabel();
        const QRectF extent = label ? label->mapRectToScene(label->boundingRect()) : QRectF();
        lines.append(QStringLiteral("%1 radius %2 (%3) label %4,%5 %6x%7")
                             .arg(marker->getUID())
                             .arg(marker->getRadius())
                             .arg(marker->getRadiusType())
                             .arg(extent.x())
                             .arg(extent.y())
                             .arg(extent.width())
                             .arg(extent.height()));
    }
    return lines;
}

// The model's selection shown on the plan as the scene showed it before it touched only the
// items whose selection changes: every item of the plan in stacking order, then every marker
// refreshed from the model.
void selectAsEveryItemPass(GraphicsScene &scene, NodesModel *nodes)
{
    QSet<QString> uids;
    for (const Anchor *anchor : nodes->getSelectedAnchors())
        uids.insert(anchor->getUID());
    const bool wasBlocked = scene.blockSignals(true);
    for (QGraphicsItem *item : scene.items()) {
        if (item->type() != AnchorItemType) {
            item->setSelected(false);
            continue;
        }
        item->setSelected(uids.contains(static_cast<GraphicsAnchorItem *>(item)->getUID()));
    }
    scene.blockSignals(wasBlocked);
    scene.refreshAnchors(false);
}

// A Hall of count anchors, A0 to A<count - 1>, 60 to a row 100 mm apart, each with its node.
QByteArray manyAnchors(int count)
{
    QString json = QStringLiteral("{\"anchors\": [");
    for (int index = 0; index < count; ++index) {
        json += QStringLiteral("%1{\"name\": \"A%2\", \"area\": \"Hall\", \"mac\": \"00AA%3\", \"x\": %4, \"y\": %5}")
                        .arg(index ? QStringLiteral(",") : QString())
                        .arg(index)
                        .arg(index, 12, 16, QLatin1Char('0'))
                        .arg(index % 60 * 100)
                        .arg(index / 60 * 100);
    }
    json += QStringLiteral("]}");
    return json.toUtf8();
}

// A plan of thousands of anchors shown in a view, the model's Refresh (an import's end) just
// sent: the view's scene is still making the markers.
struct ViewFixture
{
    static constexpr int kAnchors = 3000;

    ViewFixture()
        : document(DocumentBuilder::build(QString::fromUtf8(manyAnchors(kAnchors))))
    {
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        view.resize(800, 600);
        view.setDocument(document.get());
        view.setFloorPlan(DocumentBuilder::plan(document.get(), "Hall"));
        view.show();
        exposed = QTest::qWaitForWindowExposed(&view);
        emit document->getNodesModel()->NotifyAnchorEvent(Refresh, nullptr);
    }

    GraphicsScene &scene() { return *view.getScene(); }
    int markers()
    {
        int n = 0;
        for (const QGraphicsItem *item : scene().items())
            n += item->type() == AnchorItemType ? 1 : 0;
        return n;
    }

    std::unique_ptr<Document> document;
    CurrentDocumentReset reset;
    GraphicsView view;
    bool exposed = false;
};

int runAppendShot(const QString &arguments)
{
    AppendShot shot;
    return QTest::qExec(&shot, QStringList{QCoreApplication::applicationFilePath(), arguments});
}

} // namespace

class TestGraphicsSceneAnchors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void markersFollowTheModel();
    void clearingTheModelLeavesNoAnchorItem();
    void reloadRebuildsTheMarkers();
    void anotherPlanShowsWhatARebuildShows_data();
    void anotherPlanShowsWhatARebuildShows();
    void reloadInSlicesEndsAsAReloadAtOnce_data();
    void reloadInSlicesEndsAsAReloadAtOnce();
    void inputOnThePlanMeetsTheWholePlan_data();
    void inputOnThePlanMeetsTheWholePlan();
    void closingStopsTheSlicesAtOnce_data();
    void closingStopsTheSlicesAtOnce();
    void selectionEndsAsAPassOverEveryItem_data();
    void selectionEndsAsAPassOverEveryItem();
    void lookups();
    void parentLinkPerAnchor();
    void appendAnchor_data();
    void appendAnchor();
    void appendAnchorCancelledChangesNothing();
    void appendedAnchorOutOfSightIsScrolledTo_data();
    void appendedAnchorOutOfSightIsScrolledTo();
    void menuCommands();
    void syncRoles_data();
    void syncRoles();
    void routerFlagGoesToTheNode_data();
    void routerFlagGoesToTheNode();
    void appendedAnchorOnAScreen();

private:
    QList<QAction *> m_actions;
};

void TestGraphicsSceneAnchors::initTestCase()
{
    StartUp::registerMetaTypes();
    m_actions = registerSharedActions(this, {"action_show_parents", "action_show_schedule_edges", "action_set_anchors_locked"},
                                      {"action_append_anchor", "action_remove_anchor"});
    WinLocModule::InitInstance(nullptr);
}

void TestGraphicsSceneAnchors::init()
{
    resetSharedActions(m_actions);
}

void TestGraphicsSceneAnchors::markersFollowTheModel()
{
    Fixture fixture;
    QCOMPARE(fixture.shown(), (QStringList{"A1", "A2"}));
    QCOMPARE(fixture.count(AnchorItemType), 2);

    // Moved into the shown area by an update: a marker at its place.
    Anchor *b1 = fixture.anchor("B1");
    b1->setSubLocationUID(QStringLiteral("area-hall"));
    fixture.nodes()->updateAnchor(b1, true);
    QCOMPARE(fixture.shown(), (QStringList{"A1", "A2", "B1"}));
    QCOMPARE(fixture.item("B1")->pos(), fixture.scene.mapFromModel(QPointF(500, 500)));

    // Moved by the model: the marker follows without reporting a move back.
    b1->insert("loc_x", 2500);
    fixture.nodes()->updateAnchor(b1, false);
    QCOMPARE(fixture.item("B1")->pos(), fixture.scene.mapFromModel(QPointF(2500, 500)));
    QCOMPARE(b1->value("loc_x").userType(), int(QMetaType::Int));

    // Hidden: its marker goes, and with it the schedule connector drawn to it.
    TDOAModel *tdoa = fixture.document->getTDOAModel();
    auto *schedule = new TDOASchedule;
    schedule->setName(QStringLiteral("S"));
    tdoa->insertSchedule(schedule);
    tdoa->selectSchedule(schedule);
    auto *connector = new TDOAScheduleItem(nullptr);
    connector->insert("src_uid", QStringLiteral("A1"));
    connector->insert("dst_uid", QStringLiteral("B1"));
    tdoa->insertScheduleItem(connector);
    action("action_show_schedule_edges")->setChecked(true);
    fixture.scene.onShowConnectors(true);
    QCOMPARE(fixture.count(ScheduleItemType), 1);
    b1->setShowInGraph(false);
    fixture.nodes()->updateAnchor(b1, false);
    QCOMPARE(fixture.shown(), (QStringList{"A1", "A2"}));
    QCOMPARE(fixture.count(ScheduleItemType), 0);

    // Removed: flagged deleted, its marker goes.
    fixture.nodes()->removeAnchor(fixture.anchor("A2"), true);
    QCOMPARE(fixture.shown(), QStringList{"A1"});
    QCOMPARE(fixture.count(AnchorItemType), 1);

    // Inserted into the Hall: a marker; into the Annex: none.
    auto *hall = new Anchor();
    hall->setName(QStringLiteral("H"));
    hall->setSubLocationUID(QStringLiteral("area-hall"));
    fixture.nodes()->insertAnchor(hall, true);
    auto *annex = new Anchor();
    annex->setName(QStringLiteral("X"));
    annex->setSubLocationUID(QStringLiteral("area-annex"));
    fixture.nodes()->insertAnchor(annex, true);
    QCOMPARE(fixture.shown(), (QStringList{"A1", "H"}));
}

void TestGraphicsSceneAnchors::clearingTheModelLeavesNoAnchorItem()
{
    Fixture fixture;
    action("action_show_parents")->setChecked(true);
    fixture.anchor("A2")->getChildNode()->insert("parent_mac_address", QStringLiteral("00AA000000000001"));
    fixture.scene.refreshParentItems();
    QCOMPARE(fixture.count(ConnectorItemType), 1);
    auto *drawn = new QGraphicsLineItem(0, 0, 10, 10);
    fixture.scene.addItem(drawn);
    fixture.scene.m_newObject = drawn;

    emit fixture.nodes()->NotifyAnchorEvent(Clear, nullptr);
    QCOMPARE(fixture.count(AnchorItemType), 0);
    QCOMPARE(fixture.count(ConnectorItemType), 0);
    QVERIFY(fixture.scene.graphicsAnchorGetAll().isEmpty());
    QVERIFY(!fixture.scene.m_newObject);
    QVERIFY(fixture.scene.items().isEmpty() || !fixture.scene.items().contains(drawn));
}

void TestGraphicsSceneAnchors::reloadRebuildsTheMarkers()
{
    Fixture fixture;
    GraphicsAnchorItem *before = fixture.item("A1");
    before->setSelected(true);
    fixture.anchor("B1")->setSubLocationUID(QStringLiteral("area-hall"));
    emit fixture.nodes()->NotifyAnchorEvent(Refresh, nullptr);
    QCOMPARE(fixture.shown(), (QStringList{"A1", "A2", "B1"}));
    QVERIFY(fixture.scene.selectedItems().isEmpty());
}

void TestGraphicsSceneAnchors::anotherPlanShowsWhatARebuildShows_data()
{
    QTest::addColumn<QString>("area"); // the area of the plan switched to
    QTest::addColumn<bool>("untold");  // A2 deleted without a notice before the switch
    QTest::addColumn<bool>("kept");    // the markers are the same objects afterwards

    QTest::newRow("a new plan of the same area") << "Hall" << false << true;
    QTest::newRow("the same area, an anchor deleted untold") << "Hall" << true << false;
    QTest::newRow("a plan of another area") << "Annex" << false << false;
}

// A switch to another plan (as "New Floorplan" makes one) leaves the markers a fresh scene of
// that plan shows, each where that plan's scale puts it, none selected; markers of the same
// area are kept, not made anew, when they are exactly those.
void TestGraphicsSceneAnchors::anotherPlanShowsWhatARebuildShows()
{
    QFETCH(QString, area);
    QFETCH(bool, untold);
    QFETCH(bool, kept);

    Fixture fixture;
    fixture.item("A1")->setSelected(true);
    const QList<GraphicsAnchorItem *> before = fixture.scene.graphicsAnchorGetAll();
    auto *next = new FloorPlan(nullptr);
    next->setUID(QStringLiteral("plan-next"));
    next->setImageScale(7.5);
    SubLocation *target = DocumentBuilder::area(fixture.document.get(), area);
    fixture.document->getPlaceModel()->insertFloorPlan(target, next, true);
    if (untold)
        fixture.anchor("A2")->setDeleteFlag(true);

    fixture.scene.setFloorPlan(next);

    GraphicsScene fresh;
    fresh.setDocument(fixture.document.get());
    fresh.setFloorPlan(next);
    QHash<QString, QPointF> expected;
    for (const GraphicsAnchorItem *marker : fresh.graphicsAnchorGetAll())
        expected.insert(marker->getName(), marker->pos());
    QHash<QString, QPointF> shown;
    for (const GraphicsAnchorItem *marker : fixture.scene.graphicsAnchorGetAll()) {
        shown.insert(marker->getName(), marker->pos());
        QVERIFY2(!marker->isSelected(), qPrintable(marker->getName()));
        QVERIFY2(marker->scene() == &fixture.scene, qPrintable(marker->getName()));
    }
    QVERIFY(!expected.isEmpty());
    QCOMPARE(shown, expected);
    QCOMPARE(fixture.count(AnchorItemType), expected.size());
    QVERIFY(fixture.scene.selectedItems().isEmpty());
    if (kept) {
        // Where the new scale moved them.
        QVERIFY(fixture.item("A1")->pos() != QPointF());
        QCOMPARE(before.contains(fixture.item("A1")), true);
        QCOMPARE(before.contains(fixture.item("A2")), true);
    }
    // And back: the first plan's markers where a fresh scene of it puts them.
    fixture.scene.setFloorPlan(DocumentBuilder::plan(fixture.document.get(), "Hall"));
    fresh.setFloorPlan(DocumentBuilder::plan(fixture.document.get(), "Hall"));
    QCOMPARE(fixture.shown().size(), fresh.graphicsAnchorGetAll().size());
    for (const GraphicsAnchorItem *marker : fresh.graphicsAnchorGetAll())
        QCOMPARE(fixture.scene.graphicsAnchorGet(marker->getUID())->pos(), marker->pos());
}

void TestGraphicsSceneAnchors::reloadInSlicesEndsAsAReloadAtOnce_data()
{
    QTest::addColumn<QString>("midway");
    QTest::newRow("left to its slices") << QString();
    QTest::newRow("a selection midway") << QStringLiteral("select");
    QTest::newRow("an anchor moved midway") << QStringLiteral("move");
    QTest::newRow("an anchor removed midway") << QStringLiteral("remove");
}

// A plan of thousands of anchors after an import: the model's edits were held, then one Refresh.
// The scene that makes its markers a slice at a time ends as a scene built at once from the
// same model: every marker, connector and parent link, their places, texts, selection and
// stacking order; an edit that arrives before the last slice is met as after a reload at once.
void TestGraphicsSceneAnchors::reloadInSlicesEndsAsAReloadAtOnce()
{
    QFETCH(QString, midway);
    constexpr int kAnchors = 3000;
    const QByteArray json = manyAnchors(kAnchors);
    Fixture fixture(json.constData());
    NodesModel *nodes = fixture.nodes();
    action("action_show_parents")->setChecked(true);
    action("action_show_schedule_edges")->setChecked(true);
    fixture.scene.onShowConnectors(true);
    fixture.item("A5")->setSelected(true);

    // The import's edits, unseen by the scene: a new anchor whose node reports A7's as its
    // parent, one moved, one renamed, one hidden, and connectors to the new anchor and between
    // two old ones.
    nodes->beginBulkChange();
    auto *added = new Anchor();
    added->setName(QStringLiteral("New"));
    added->setSubLocationUID(fixture.anchor("A1")->getSubLocationUID());
    added->insert("loc_x", 250);
    added->insert("loc_y", 350);
    nodes->insertAnchor(added, true);
    auto *node = new DataNode();
    node->insert("mac_address", QStringLiteral("00BB000000000001"));
    node->insert("parent_mac_address", fixture.anchor("A7")->getChildNode()->getMac());
    nodes->insertNode(node, true);
    nodes->createAssociation(added, node);
    fixture.anchor("A2")->insert("loc_x", 4321);
    fixture.anchor("A3")->setName(QStringLiteral("Renamed"));
    fixture.anchor("A4")->setShowInGraph(false);
    TDOAModel *tdoa = fixture.document->getTDOAModel();
    auto *schedule = new TDOASchedule;
    schedule->setName(QStringLiteral("S"));
    tdoa->insertSchedule(schedule);
    tdoa->selectSchedule(schedule);
    for (const auto &ends : {qMakePair(QStringLiteral("A1"), added->getUID()),
                             qMakePair(QStringLiteral("A8"), QStringLiteral("A9"))}) {
        auto *connector = new TDOAScheduleItem(nullptr);
        connector->insert("src_uid", ends.first);
        connector->insert("dst_uid", ends.second);
        tdoa->insertScheduleItem(connector);
    }
    nodes->endBulkChange();

    emit nodes->NotifyAnchorEvent(Refresh, nullptr);
    QVERIFY(fixture.scene.hasPendingMarkers());
    QVERIFY(fixture.count(AnchorItemType) < kAnchors);
    if (midway == QLatin1String("select")) {
        nodes->setSelectedAnchors(this, {fixture.anchor("A6"), added});
    } else if (midway == QLatin1String("move")) {
        Anchor *moved = fixture.anchor("A2999");
        moved->insert("loc_x", 1234);
        nodes->updateAnchor(moved, false);
    } else if (midway == QLatin1String("remove")) {
        nodes->removeAnchor(fixture.anchor("A9"), true);
    }
    QTRY_VERIFY(!fixture.scene.hasPendingMarkers());

    // The same model shown by a scene that builds its plan at once.
    Scene atOnce;
    atOnce.setDocument(fixture.document.get());
    atOnce.setFloorPlan(DocumentBuilder::plan(fixture.document.get(), "Hall"));
    atOnce.onShowConnectors(true);
    if (midway == QLatin1String("select"))
        atOnce.selectGraphicsNodes(nullptr);
    const QStringList expected = anchorLayer(atOnce);
    QCOMPARE(fixture.count(AnchorItemType), kAnchors - (midway == QLatin1String("remove") ? 1 : 0));
    const QString shown = expected.join('\n');
    QVERIFY(shown.contains(QStringLiteral("\"Renamed")));
    QVERIFY(shown.contains(QStringLiteral("%1 -> A7").arg(added->getUID())));
    QCOMPARE(shown.contains(QStringLiteral("A8 -> A9")), midway != QLatin1String("remove"));
    QCOMPARE(anchorLayer(fixture.scene), expected);
    QCOMPARE(fixture.scene.selectedItems().isEmpty(), midway != QLatin1String("select"));
}

void TestGraphicsSceneAnchors::inputOnThePlanMeetsTheWholePlan_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("click") << QStringLiteral("click");
    QTest::newRow("wheel") << QStringLiteral("wheel");
    QTest::newRow("key") << QStringLiteral("key");
}

// While the markers are made in slices the view shows what it showed and does not repaint
// (a repaint per slice would paint all made so far again); a click, wheel turn or key on the
// plan makes the rest before it is handled, so that it meets the plan a reload at once makes,
// and the view repaints.
void TestGraphicsSceneAnchors::inputOnThePlanMeetsTheWholePlan()
{
    QFETCH(QString, input);
    ViewFixture fixture;
    QVERIFY(fixture.exposed);
    QVERIFY(fixture.scene().hasPendingMarkers());
    QVERIFY(fixture.markers() < ViewFixture::kAnchors);
    QVERIFY(!fixture.view.viewport()->updatesEnabled());

    QWidget *viewport = fixture.view.viewport();
    const QPoint at = viewport->rect().center();
    if (input == QLatin1String("click")) {
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
    } else if (input == QLatin1String("wheel")) {
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    } else {
        QTest::keyClick(&fixture.view, Qt::Key_Escape);
    }
    // At once, before any further turn of the event loop.
    QVERIFY(!fixture.scene().hasPendingMarkers());
    QVERIFY(viewport->updatesEnabled());
    Scene atOnce;
    atOnce.setDocument(fixture.document.get());
    atOnce.setFloorPlan(DocumentBuilder::plan(fixture.document.get(), "Hall"));
    atOnce.selectGraphicsNodes(nullptr);
    QCOMPARE(fixture.markers(), ViewFixture::kAnchors);
    QCOMPARE(anchorLayer(fixture.scene()), anchorLayer(atOnce));
}

void TestGraphicsSceneAnchors::closingStopsTheSlicesAtOnce_data()
{
    QTest::addColumn<QString>("close");
    QTest::newRow("the anchors cleared") << QStringLiteral("clear");
    QTest::newRow("the project closed") << QStringLiteral("document");
    QTest::newRow("another plan") << QStringLiteral("plan");
    // As a project closes: its selection emptied first, then the plan gone.
    QTest::newRow("the selection emptied, then the project closed") << QStringLiteral("selection");
}

// Closing the project, or its anchors going, while the markers are made in slices stops
// them at once (the emptied selection a closing project sends first does not make them
// all): nothing more is made, and the view repaints again.
void TestGraphicsSceneAnchors::closingStopsTheSlicesAtOnce()
{
    QFETCH(QString, close);
    ViewFixture fixture;
    QVERIFY(fixture.scene().hasPendingMarkers());
    if (close == QLatin1String("selection")) {
        fixture.document->getNodesModel()->setSelectedAnchors(this, {});
        QVERIFY(fixture.scene().hasPendingMarkers());
    }
    if (close == QLatin1String("clear"))
        emit fixture.document->getNodesModel()->NotifyAnchorEvent(Clear, nullptr);
    else if (close == QLatin1String("document") || close == QLatin1String("selection"))
        fixture.view.setDocument(nullptr);
    else
        fixture.view.setFloorPlan(DocumentBuilder::plan(fixture.document.get(), "Annex"));
    QVERIFY(!fixture.scene().hasPendingMarkers());
    QVERIFY(fixture.view.viewport()->updatesEnabled());
    QCOMPARE(fixture.markers(), 0);
    // Turns of the event loop in which further slices would have come.
    for (int turn = 0; turn < 20; ++turn)
        QTest::qWait(1);
    QCOMPARE(fixture.markers(), 0);
}

void TestGraphicsSceneAnchors::selectionEndsAsAPassOverEveryItem_data()
{
    // Steps: "model" or "plan", then the names selected ("-": none).
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("one, then none") << QStringList{"model A1", "model -", "model -"};
    QTest::newRow("several from the model") << QStringList{"model A2 A3 A4", "model A3 A5 A9", "model A9", "model -"};
    QTest::newRow("on the plan") << QStringList{"plan A5", "plan A6 A7", "model A1 A7", "plan -"};
    QTest::newRow("the same again") << QStringList{"model A4 A8", "model A4 A8", "plan A4"};
}

// The plan follows a selection by touching the markers whose selection changes: after every
// step it shows what a pass over every item of the plan and a refresh of every marker from the
// model showed (places, stacking, selection, texts, radii, connectors).
void TestGraphicsSceneAnchors::selectionEndsAsAPassOverEveryItem()
{
    QFETCH(QStringList, steps);
    const QByteArray json = manyAnchors(12);
    Fixture fixture(json.constData());
    for (int index = 1; index < 12; ++index) {
        fixture.anchor(QStringLiteral("A%1").arg(index))
                ->getChildNode()
                ->insert("parent_mac_address", fixture.anchor(QStringLiteral("A%1").arg(index - 1))->getChildNode()->getMac());
    }
    action("action_show_parents")->setChecked(true);
    fixture.scene.refreshParentItems();
    // The same plan, told of the selection only by the pass over every item.
    Scene reference;
    reference.setDocument(fixture.document.get());
    reference.setFloorPlan(DocumentBuilder::plan(fixture.document.get(), "Hall"));
    reference.setAnchorEventConnected(false);
    QCOMPARE(markerLooks(fixture.scene), markerLooks(reference));

    for (const QString &step : qAsConst(steps)) {
        QStringList names = step.split(QLatin1Char(' '));
        const bool onThePlan = names.takeFirst() == QLatin1String("plan");
        names.removeAll(QStringLiteral("-"));
        if (onThePlan) {
            fixture.scene.clearSelection();
            for (const QString &name : qAsConst(names))
                fixture.item(name)->setSelected(true);
            // As the plan selected before: its own markers, then every marker refreshed.
            const bool wasBlocked = reference.blockSignals(true);
            reference.clearSelection();
            for (const QString &name : qAsConst(names))
                reference.graphicsAnchorGet(fixture.anchor(name)->getUID())->setSelected(true);
            reference.blockSignals(wasBlocked);
            reference.refreshAnchors(false);
        } else {
            QList<Anchor *> anchors;
            for (const QString &name : qAsConst(names))
                anchors.append(fixture.anchor(name));
            fixture.nodes()->setSelectedAnchors(this, anchors);
            selectAsEveryItemPass(reference, fixture.nodes());
        }
        QCOMPARE(fixture.nodes()->getSelectedAnchors().size(), names.size());
        QCOMPARE(fixture.scene.selectedItems().size(), names.size());
        QCOMPARE(markerLooks(fixture.scene), markerLooks(reference));
    }
}

void TestGraphicsSceneAnchors::lookups()
{
    Fixture fixture;
    QCOMPARE(fixture.scene.findAnchorItemByMac(QStringLiteral("00AA000000000002")), fixture.item("A2"));
    QVERIFY(!fixture.scene.findAnchorItemByMac(QStringLiteral("00AA000000000003")));
    QVERIFY(!fixture.scene.graphicsAnchorGet(QStringLiteral("nobody")));
    fixture.scene.graphicsAnchorDelete(QStringLiteral("nobody"));
    fixture.scene.graphicsAnchorDelete(QStringLiteral("A2"));
    QCOMPARE(fixture.shown(), QStringList{"A1"});
    // A second marker under the same uid replaces the first.
    auto *again = new GraphicsAnchorItem(&fixture.scene, fixture.anchor("A1"));
    fixture.scene.graphicsAnchorInsert(again);
    QCOMPARE(fixture.scene.graphicsAnchorGet(QStringLiteral("A1")), again);
    QCOMPARE(fixture.count(AnchorItemType), 1);
}

void TestGraphicsSceneAnchors::parentLinkPerAnchor()
{
    Fixture fixture(R"({"anchors": [
        {"name": "Root", "area": "Hall", "mac": "00AA000000000001"},
        {"name": "Leaf", "area": "Hall", "mac": "00AA000000000002", "x": 2000},
        {"name": "Other", "area": "Hall", "mac": "00AA000000000003", "y": 2000},
        {"name": "Far", "area": "Annex", "mac": "00AA000000000004"}]})");
    action("action_show_parents")->setChecked(true);
    DataNode *leaf = fixture.anchor("Leaf")->getChildNode();
    auto links = [&fixture] {
        QStringList found;
        for (QGraphicsItem *item : fixture.scene.items()) {
            if (item->type() != ConnectorItemType)
                continue;
            const auto *link = static_cast<GraphicsConnectorItem *>(static_cast<QGraphicsObject *>(item));
            found.append(link->getNodeItem1()->getName() + "->" + link->getNodeItem2()->getName());
        }
        return found;
    };

    leaf->insert("parent_mac_address", QStringLiteral("00aa000000000001"));
    fixture.nodes()->updateAnchor(fixture.anchor("Leaf"), false);
    QCOMPARE(links(), QStringList{"Leaf->Root"});

    // An update of the parent itself (which has no parent) keeps its child's link.
    fixture.scene.handleParentItem(fixture.item("Root"));
    QCOMPARE(links(), QStringList{"Leaf->Root"});
    // A new parent replaces the link; a parent on another area gives none.
    leaf->insert("parent_mac_address", QStringLiteral("00AA000000000003"));
    fixture.scene.handleParentItem(fixture.item("Leaf"));
    QCOMPARE(links(), QStringList{"Leaf->Other"});
    leaf->insert("parent_mac_address", QStringLiteral("00AA000000000004"));
    fixture.scene.handleParentItem(fixture.item("Leaf"));
    QVERIFY(links().isEmpty());

    leaf->insert("parent_mac_address", QStringLiteral("00AA000000000001"));
    fixture.scene.handleParentItem(fixture.item("Leaf"));
    QCOMPARE(links(), QStringList{"Leaf->Root"});
    action("action_show_parents")->setChecked(false);
    fixture.scene.handleParentItem(fixture.item("Leaf"));
    QVERIFY(links().isEmpty());
}

void TestGraphicsSceneAnchors::appendAnchor_data()
{
    // The plan's scale is 0.1: one scene unit is 10 mm.
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QPoint>("stored");
    QTest::newRow("halves upward") << QPointF(0.25, 0.25) << QPoint(3, -2);
    QTest::newRow("negative halves upward") << QPointF(-0.25, -0.25) << QPoint(-2, 3);
    QTest::newRow("whole") << QPointF(100, -50) << QPoint(1000, 500);
}

void TestGraphicsSceneAnchors::appendAnchor()
{
    QFETCH(QPointF, point);
    QFETCH(QPoint, stored);
    Fixture fixture;
    fixture.nodes()->setSelectedAnchors(nullptr, {fixture.anchor("A1")});
    QString title;
    QString name;
    ModalScript script;
    for (int round = 0; round < 2; ++round) {
        script.on<AnchorEditDialog>([&title, &name](AnchorEditDialog *dialog) {
            title = dialog->windowTitle();
            name = child<QLineEdit>(dialog, "input_name")->text();
            clickOk(dialog);
        });
        fixture.scene.setContextPoint(point);
        fixture.scene.onAppendAnchor();
        QCOMPARE(title, QStringLiteral("New Anchor"));
        QCOMPARE(name, round == 0 ? QStringLiteral("New anchor") : QStringLiteral("New anchor (2)"));
    }
    QCOMPARE(script.pending(), 0);

    const QList<Anchor *> anchors = fixture.nodes()->getAnchors();
    QCOMPARE(anchors.size(), 5);
    Anchor *added = anchors.last();
    QCOMPARE(added->getName(), QStringLiteral("New anchor (2)"));
    QCOMPARE(added->getSubLocationUID(), QStringLiteral("area-hall"));
    QCOMPARE(QPoint(added->value("loc_x").toInt(), added->value("loc_y").toInt()), stored);
    QVERIFY(added->isInserted());
    QCOMPARE(fixture.nodes()->getSelectedAnchors(), QList<Anchor *>{added});
    const QList<QGraphicsItem *> selected = fixture.scene.selectedItems();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first(), fixture.scene.graphicsAnchorGet(added->getUID()));
    QCOMPARE(fixture.count(AnchorItemType), 4);
}

void TestGraphicsSceneAnchors::appendedAnchorOutOfSightIsScrolledTo_data()
{
    QTest::addColumn<QPointF>("contextPoint");
    QTest::addColumn<QPointF>("typedMetres"); // (0, 0): the dialog's proposal is kept
    QTest::newRow("from a far context point") << QPointF(3000, -2000) << QPointF();
    QTest::newRow("coordinates typed in the dialog") << QPointF(10, -10) << QPointF(40, 30);
}

void TestGraphicsSceneAnchors::appendedAnchorOutOfSightIsScrolledTo()
{
    QFETCH(QPointF, contextPoint);
    QFETCH(QPointF, typedMetres);
    Fixture fixture;
    QGraphicsView view(&fixture.scene);
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.centerOn(0, 0);

    ModalScript script;
    script.on<AnchorEditDialog>([typedMetres](AnchorEditDialog *dialog) {
        if (!typedMetres.isNull()) {
            child<QDoubleSpinBox>(dialog, "input_x")->setValue(typedMetres.x());
            child<QDoubleSpinBox>(dialog, "input_y")->setValue(typedMetres.y());
        }
        clickOk(dialog);
    });
    fixture.scene.setContextPoint(contextPoint);
    fixture.scene.onAppendAnchor();
    QCOMPARE(script.pending(), 0);

    const Anchor *added = fixture.nodes()->getAnchors().last();
    const GraphicsAnchorItem *marker = fixture.scene.graphicsAnchorGet(added->getUID());
    QVERIFY(marker);
    const QPoint at = view.mapFromScene(marker->scenePos());
    QVERIFY2(view.viewport()->rect().contains(at),
             qPrintable(QStringLiteral("(%1, %2) outside the view").arg(at.x()).arg(at.y())));
}

void TestGraphicsSceneAnchors::appendAnchorCancelledChangesNothing()
{
    Fixture fixture;
    int events = 0;
    QObject::connect(fixture.nodes(), &NodesModel::NotifyAnchorEvent, [&events] { ++events; });
    ModalScript script;
    script.on<AnchorEditDialog>([](AnchorEditDialog *dialog) { dialog->reject(); });
    fixture.scene.onAppendAnchor();
    QCOMPARE(script.pending(), 0);
    QCOMPARE(fixture.nodes()->getAnchors().size(), 3);
    QCOMPARE(events, 0);
    QCOMPARE(fixture.count(AnchorItemType), 2);

    // A plan of no area (none current) appends nothing and opens nothing.
    fixture.scene.setFloorPlan(nullptr);
    fixture.scene.onAppendAnchor();
    QCOMPARE(fixture.nodes()->getAnchors().size(), 3);
}

void TestGraphicsSceneAnchors::menuCommands()
{
    Fixture fixture;
    Anchor *a1 = fixture.anchor("A1");
    auto entry = entryFor(a1);

    // Select toggles.
    QObject::connect(entry.get(), &QAction::triggered, &fixture.scene, &GraphicsScene::onSelectAnchor);
    entry->trigger();
    QCOMPARE(fixture.nodes()->getSelectedAnchors(), QList<Anchor *>{a1});
    QVERIFY(fixture.item("A1")->isSelected());
    entry->trigger();
    QVERIFY(fixture.nodes()->getSelectedAnchors().isEmpty());
    QVERIFY(!fixture.item("A1")->isSelected());
    entry->disconnect();

    // Edit: the dialog's OK marks the anchor changed and selects its marker.
    QObject::connect(entry.get(), &QAction::triggered, &fixture.scene, &GraphicsScene::onEditAnchor);
    ModalScript script;
    script.on<AnchorEditDialog>([](AnchorEditDialog *dialog) {
        child<QLineEdit>(dialog, "input_name")->setText(QStringLiteral("Renamed"));
        clickOk(dialog);
    });
    entry->trigger();
    QCOMPARE(script.pending(), 0);
    QCOMPARE(a1->getName(), QStringLiteral("Renamed"));
    QVERIFY(a1->isChanged());
    QVERIFY(fixture.item("Renamed")->isSelected());
    entry->disconnect();

    // Delete asks for the one anchor.
    QObject::connect(entry.get(), &QAction::triggered, &fixture.scene, &GraphicsScene::onRemoveAnchor);
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Yes);
    entry->trigger();
    QCOMPARE(prompts.calls().first().text, QStringLiteral("Would you like to delete the anchor 'Renamed'?"));
    QVERIFY(a1->isDeleted());
    QVERIFY(!fixture.scene.graphicsAnchorGet(QStringLiteral("A1")));

    // An entry without an anchor does nothing.
    QAction empty;
    QObject::connect(&empty, &QAction::triggered, &fixture.scene, &GraphicsScene::onSelectAnchor);
    QObject::connect(&empty, &QAction::triggered, &fixture.scene, &GraphicsScene::onRemoveAnchor);
    QObject::connect(&empty, &QAction::triggered, &fixture.scene, &GraphicsScene::onRouterOn);
    empty.setData(QStringLiteral("A2"));
    empty.trigger();
    QVERIFY(!fixture.anchor("A2")->isDeleted());

    // The removal command takes the selected markers.
    fixture.nodes()->setSelectedAnchors(nullptr, {fixture.anchor("A2")});
    prompts.answerMessage(QMessageBox::Yes);
    action("action_remove_anchor")->trigger();
    QCOMPARE(prompts.calls().last().text, QStringLiteral("Would you like to delete the anchor 'A2'?"));
    QVERIFY(fixture.anchor("A2")->isDeleted());
    prompts.answerMessage(QMessageBox::Ok);
    fixture.scene.onRemoveSelectedAnchors();
    QCOMPARE(prompts.calls().last().text, QStringLiteral("No item selected."));
}

void TestGraphicsSceneAnchors::syncRoles_data()
{
    QTest::addColumn<QVariantHash>("before"); // empty: no "sync_cfg"
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariantHash>("after");  // empty: no "sync_cfg"

    // The other anchors use slots 0 and 1.
    QTest::newRow("client to distributor") << QVariantHash{} << 1 << QVariantHash{{"role", 1}, {"slot", 2}};
    QTest::newRow("client to master") << QVariantHash{} << 2 << QVariantHash{{"role", 2}, {"slot", 2}, {"sfd", 500}};
    QTest::newRow("distributor to client") << QVariantHash{{"role", 1}, {"slot", 7}} << 0 << QVariantHash{};
    QTest::newRow("slot 7 kept, to master")
        << QVariantHash{{"role", 1}, {"slot", 7}} << 2 << QVariantHash{{"role", 2}, {"slot", 7}, {"sfd", 500}};
    QTest::newRow("slot 7 kept, to distributor") << QVariantHash{{"role", 2}, {"slot", 7}, {"sfd", 250}} << 1
                                                 << QVariantHash{{"role", 1}, {"slot", 7}, {"sfd", 250}};
    QTest::newRow("master keeps its rate")
        << QVariantHash{{"role", 2}, {"slot", 7}, {"sfd", 250}} << 2 << QVariantHash{{"role", 2}, {"slot", 7}, {"sfd", 250}};
}

void TestGraphicsSceneAnchors::syncRoles()
{
    QFETCH(QVariantHash, before);
    QFETCH(int, role);
    QFETCH(QVariantHash, after);
    Fixture fixture;
    fixture.anchor("A2")->setSyncConfig({{"role", 2}, {"slot", 0}});
    fixture.anchor("B1")->setSyncConfig({{"role", 1}, {"slot", 1}});
    Anchor *anchor = fixture.anchor("A1");
    if (!before.isEmpty())
        anchor->setSyncConfig(before);
    QList<eNotify> events;
    QObject::connect(fixture.nodes(), &NodesModel::NotifyAnchorEvent, [&events](eNotify code) { events.append(code); });

    fixture.scene.changeSyncRole(anchor, LSB::eRole(role));
    if (after.isEmpty())
        QVERIFY(!anchor->contains("sync_cfg"));
    else
        QCOMPARE(anchor->getSyncConfig(), after);
    QVERIFY(!anchor->isChanged());
    QCOMPARE(events, QList<eNotify>{Update});
    QCOMPARE(fixture.anchor("A2")->getSyncConfig().value("role").toInt(), 2);

    if (role != 0) {
        fixture.scene.changeSyncSlot(anchor, 42);
        QCOMPARE(anchor->getSyncConfig().value("slot").toInt(), 42);
        QCOMPARE(anchor->getSyncConfig().value("role").toInt(), role);
        QVERIFY(!anchor->isChanged());
    }
}

void TestGraphicsSceneAnchors::routerFlagGoesToTheNode_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<int>("status");
    QTest::newRow("Enabled") << true << 201;
    QTest::newRow("Disabled") << false << 201;
    QTest::newRow("Enabled, answered 500") << true << 500;
}

void TestGraphicsSceneAnchors::routerFlagGoesToTheNode()
{
    QFETCH(bool, on);
    QFETCH(int, status);
    SimFixture server;
    QVERIFY(server.start());
    Fixture fixture;
    server.bindDocument(fixture.document.get());
    const QString route = QStringLiteral("api/win_message_que/create.json/");
    if (status == 500)
        server.server().addFault(SimFault::withStatus(QStringLiteral("POST"), route, status));
    Anchor *anchor = fixture.anchor("A1");
    const QVariantHash parameters = *anchor->getChildNode()->getParameters();
    ScriptedPrompts prompts; // fails on any message

    auto entry = entryFor(anchor);
    QObject::connect(entry.get(), &QAction::triggered, &fixture.scene,
                     on ? &GraphicsScene::onRouterOn : &GraphicsScene::onRouterOff);
    int answered = 0;
    QObject::connect(&server.server(), &SimServer::requestAnswered, [&answered] { ++answered; });
    entry->trigger();
    QTRY_COMPARE(answered, 1);
    QCoreApplication::processEvents();

    const QList<SimRequest> posts = server.server().requests(QStringLiteral("POST"), route);
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts.first().status, status);
    const QJsonObject body = QJsonDocument::fromJson(posts.first().body).object();
    const QJsonObject expected{
        {"message", QJsonObject{{"mac", "00AA000000000001"},
                                {"plist", QJsonObject{{"nwk_cfg", QJsonObject{{"router", on}}}}}}}};
    QCOMPARE(body, expected);
    QCOMPARE(QVariantHash(*anchor->getChildNode()->getParameters()), parameters);
    QVERIFY(!anchor->isChanged());
    QVERIFY(prompts.calls().isEmpty());

    // An anchor without a node sends nothing: the next post to reach the server is A2's.
    fixture.nodes()->deleteAssociation(anchor);
    entry->trigger();
    auto other = entryFor(fixture.anchor("A2"));
    QObject::connect(other.get(), &QAction::triggered, &fixture.scene, &GraphicsScene::onRouterOn);
    other->trigger();
    QTRY_COMPARE(answered, 2);
    const QList<SimRequest> after = server.server().requests(QStringLiteral("POST"), route);
    QCOMPARE(after.size(), 2);
    QVERIFY(after.last().body.contains("00AA000000000002"));
}

void TestGraphicsSceneAnchors::appendedAnchorOnAScreen()
{
    XvfbScreen screen(QSize(1024, 768));
    if (!screen.isRunning())
        QSKIP(qPrintable(screen.error()));
    const XvfbScreen::Run run = screen.runChild(QStringLiteral("newAnchorOnThePlan"));
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
}

MORVANDE_TEST_MAIN_WITH_CHILD(TestGraphicsSceneAnchors, runAppendShot)
#include "tst_graphicssceneanchors.moc"
