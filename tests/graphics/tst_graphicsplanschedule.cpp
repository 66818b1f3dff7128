/*
 * Checks by pixel colour how the plan draws schedule connectors, alarm zones and a chain of
 * connectors made by mouse clicks. The checks need a shown window, so the outer test class starts
 * a virtual X screen for each of its tests and runs one method of the inner class, chosen by name,
 * in a child process. The child's exit code is the verdict and its output the failure message.
 * Each inner method places anchors at fixed scene points, shows the view, grabs its viewport into
 * an image and reads colours at points worked out from those same places.
 */
#include "app/startup.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "document/tdoascheduleview.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsscheduleitem.h"
#include "graphics/graphicsview.h"
#include "graphics/graphicszoneitem.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/sharedactions.h"
#include "support/testenvironment.h"
#include "support/xvfbscreen.h"
#include "views/zoneeditdialog.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Compares channel by channel, limits included. With the default 40, blue (0, 0, 255) accepts (40,
// 40, 215) but not a half-covered edge on white, about (128, 128, 255), so a smoothed edge does
// not pass for the line itself.
bool isNear(const QColor &actual, const QColor &expected, int tolerance = 40)
{
    return qAbs(actual.red() - expected.red()) <= tolerance && qAbs(actual.green() - expected.green()) <= tolerance
           && qAbs(actual.blue() - expected.blue()) <= tolerance;
}

// Searches a square of 2 * reach + 1 pixels a side: 25 pixels for reach 2, 169 for reach 6. The
// slack absorbs rounding from scene to pixels. Points outside the image are skipped before their
// colour is read.
int countNear(const QImage &image, const QPoint &at, const std::function<bool(const QColor &)> &test, int reach = 2)
{
    int count = 0;
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const QPoint p = at + QPoint(dx, dy);
            count += image.rect().contains(p) && test(image.pixelColor(p)) ? 1 : 0;
        }
    }
    return count;
}

// Returns bytes, not a QString, because QVERIFY2 takes its message as a C string.
QByteArray describe(const QColor &c)
{
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue()).toLatin1();
}

// The plan checks, run on a virtual X screen in a child process of the test program.
class ScheduleShot : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before the chosen test function even when only one is named, so each
    // child run has the types registered.
    void initTestCase() { StartUp::registerMetaTypes(); }

    void connectorsAndZonesOnThePlan()
    {
        auto document = DocumentBuilder::build(R"({"anchors": [
            {"name": "A", "area": "Hall"}, {"name": "B", "area": "Hall"}, {"name": "C", "area": "Hall"},
            {"name": "D", "area": "Hall"}, {"name": "E", "area": "Hall"}]})");
        // Declared after the document, so it is destroyed first, while the document still exists.
        CurrentDocumentReset reset;
        DocumentsManager::Instance()->setCurrentDocument(document.get());

        GraphicsView view;
        // Scroll bars would take room from the viewport and could shift what is grabbed.
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(760, 460);
        view.setDocument(document.get());
        view.setFloorPlan(DocumentBuilder::plan(document.get(), "Hall"));
        GraphicsScene *scene = view.getScene();

        // Anchors where the plan wants them on the screen, at zoom 1.
        const QHash<QString, QPointF> places{
            {"A", {100, 70}}, {"B", {420, 70}}, {"C", {100, 200}}, {"D", {420, 200}}, {"E", {620, 130}}};
        for (auto it = places.cbegin(); it != places.cend(); ++it) {
            Anchor *anchor = DocumentBuilder::anchor(document.get(), it.key());
            // The table holds scene points, but an anchor stores model coordinates, so each point
            // is mapped back first. The markers then land on the points that the colour checks
            // use.
            const QPointF model = scene->mapToModel(it.value());
            anchor->insert("loc_x", model.x());
            anchor->insert("loc_y", model.y());
        }
        view.refresh();
        view.scaleView(1.0);
        QHash<QString, GraphicsAnchorItem *> markers;
        for (QGraphicsItem *item : scene->items()) {
            if (auto *marker = qgraphicsitem_cast<GraphicsAnchorItem *>(item))
                markers.insert(marker->getName(), marker);
        }
        // Guards the lookups below: operator[] on a missing name would quietly insert a null
        // marker and hand it to a connector.
        QCOMPARE(markers.size(), 5);

        // This vector owns the schedule items, while the scene takes ownership of the connectors
        // added to it.
        std::vector<std::unique_ptr<TDOAScheduleItem>> items;
        const auto connect = [&](const QString &from, const QString &to, int dimension, int slot, QChar section,
                                 int kind) {
            items.emplace_back(new TDOAScheduleItem(nullptr));
            TDOAScheduleItem *item = items.back().get();
            item->insert("dimension", dimension);
            item->setSlotNumber(slot);
            item->setSlotSection(section);
            // A negative kind leaves the field unset, which is how an item that was only planned
            // is set up here.
            if (kind >= 0)
                item->insert("item_kind", kind);
            auto *connector = new GraphicsScheduleItem(item, markers[from], markers[to]);
            scene->addItem(connector);
            return connector;
        };
        // The dimension decides the colour in the planned view: the checks below expect green for
        // 2 and blue for 1 and 0.
        connect("A", "B", 2, 5, QChar('A'), -1);  // planned only: red in the compare view
        connect("C", "D", 1, 7, QChar(), 3);      // matched: dashed blue in the compare view
        connect("D", "B", 1, 9, QChar('B'), 2);   // seen on air only: red
        connect("E", "E", 0, 3, QChar('A'), 3);   // loop

        // One zone of each alarm level along the bottom.
        std::vector<std::unique_ptr<Zone>> zones;
        // Left edges fall at 30, 170, 310, 450 and 590. Each zone is 100 wide, which leaves gaps
        // of 40 and ends the last one at 690, inside the 740 wide scene.
        for (int level = 0; level <= 4; ++level) {
            zones.emplace_back(new Zone());
            Zone *zone = zones.back().get();
            zone->setName(QStringLiteral("Level %1").arg(level));
            zone->insert("zone_alarm_level", level);
            const double left = 30 + level * 140;
            QList<QPointF> points;
            for (const QPointF &corner : {QPointF(left, 270), QPointF(left + 100, 270), QPointF(left + 100, 370),
                                          QPointF(left + 20, 370)})
                points.append(scene->mapToModel(corner));
            zone->setPoints(points);
            scene->addItem(new GraphicsZoneItem(scene, zone));
        }

        // Smaller than the 760 by 460 view, so the whole scene fits at zoom 1 without scrolling.
        view.setSceneRect(0, 0, 740, 440);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The view may leave a margin around the scene, so scene points are not viewport pixels
        // and must be mapped before the image is read.
        auto at = [&](const QPointF &scenePoint) { return view.mapFromScene(scenePoint); };
        const QString shots = qEnvironmentVariable("MORVANDE_SHOT_DIR");
        // Handles pending events before the grab, so a mode change made just before is in the
        // picture. The image is saved only when the environment variable names a directory; the
        // checks do not depend on it.
        const auto shoot = [&](const QString &name) {
            scene->update();
            QApplication::processEvents();
            const QImage image = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            if (!shots.isEmpty())
                image.save(QDir(shots).filePath(name));
            return image;
        };

        TDOAScheduleView *scheduleView = document->getTDOAModel()->getScheduleView();
        scheduleView->setMode(TDOAScheduleView::Planned);
        QImage image = shoot(QStringLiteral("plan-schedule-planned.png"));
        const auto is = [](const QColor &colour) {
            return [colour](const QColor &c) { return isNear(c, colour); };
        };
        const QColor green(0, 127, 0);
        const QColor blue(0, 0, 255);
        const QColor red(255, 0, 0);
        // A quarter of the way from A to B: 100 + 320 / 4 = 180. That keeps clear of both markers
        // and of the slot label at 260.
        QVERIFY2(countNear(image, at(QPointF(180, 70)), is(green)) > 0, describe(image.pixelColor(at(QPointF(180, 70)))));
        QVERIFY(countNear(image, at(QPointF(180, 200)), is(blue)) > 0);
        // The loop leaves and re-enters E at x 620, so it is looked for 45 to the left, at x 575.
        QVERIFY(countNear(image, at(QPointF(620 - 45, 130)), is(blue)) > 0);
        // The slot label at the middle of A -> B: a white box with dark text.
        const QPoint middle = at(QPointF(260, 70));
        QVERIFY(countNear(image, middle, [](const QColor &c) { return c.lightness() > 240; }, 6) > 5);
        QVERIFY(countNear(image, middle, [](const QColor &c) { return c.lightness() < 100; }, 6) > 5);
        // The zones in their alarm colours.
        const QList<QColor> levels{QColor(136, 136, 136), QColor(53, 102, 205), QColor(253, 225, 1),
                                   QColor(254, 102, 1), QColor(203, 0, 50)};
        // Reads a single pixel 60 right of the zone's left edge and halfway between 270 and 370;
        // for level 2 that is (370, 320). Being well inside the outline, it can be held to a
        // tolerance of 10.
        for (int level = 0; level <= 4; ++level) {
            const QColor inside = image.pixelColor(at(QPointF(90 + level * 140, 320)));
            QVERIFY2(isNear(inside, levels.at(level), 10), describe(inside));
        }

        scheduleView->setMode(TDOAScheduleView::Compare);
        image = shoot(QStringLiteral("plan-schedule-compare.png"));
        // The same point that had to be green in the planned view.
        QVERIFY(countNear(image, at(QPointF(180, 70)), is(red)) > 0);
        // On the vertical line from D at y 200 to B at y 70, 30 above D and off the middle at 135.
        QVERIFY(countNear(image, at(QPointF(420, 170)), is(red)) > 0);
        // The matched connector is dashed in blue: blue dashes with gaps between them. Each
        // column of pixels across the line is read on its own: a gap is a couple of pixels wide,
        // and its smoothed edges are no sure colour.
        int dashes = 0;
        int gaps = 0;
        // Covers 221 columns, starting and ending 50 inside the two anchors so their markers are
        // not counted. Each column adds to exactly one of the two counters.
        for (int x = 150; x <= 370; ++x) {
            const QPoint across = at(QPointF(x, 200));
            bool dash = false;
            for (int dy = -1; dy <= 1; ++dy)
                dash = dash || isNear(image.pixelColor(across + QPoint(0, dy)), blue);
            ++(dash ? dashes : gaps);
        }
        // Without the connector there would be no dashes at all, and the first condition would
        // fail.
        QVERIFY2(dashes > 60 && gaps > 20, qPrintable(QStringLiteral("%1 / %2").arg(dashes).arg(gaps)));
        scheduleView->setMode(TDOAScheduleView::Planned);
    }

    void chainedConnectorsAndZoneDialog()
    {
        QObject owner;
        // The list follows the order of the names given: first() is the action that shows the
        // edges, at(1) the one that appends them.
        const QList<QAction *> actions = registerSharedActions(&owner, {"action_show_schedule_edges", "action_append_schedule_edge"});
        auto document = DocumentBuilder::build(R"({"anchors": [
            {"name": "A", "area": "Hall"}, {"name": "B", "area": "Hall"}, {"name": "C", "area": "Hall"}]})");
        CurrentDocumentReset reset;
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        actions.first()->setChecked(true);

        GraphicsView view;
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(760, 460);
        view.setDocument(document.get());
        view.setFloorPlan(DocumentBuilder::plan(document.get(), "Hall"));
        GraphicsScene *scene = view.getScene();
        const QHash<QString, QPointF> places{{"A", {100, 100}}, {"B", {420, 100}}, {"C", {420, 330}}};
        for (auto it = places.cbegin(); it != places.cend(); ++it) {
            Anchor *anchor = DocumentBuilder::anchor(document.get(), it.key());
            const QPointF model = scene->mapToModel(it.value());
            anchor->insert("loc_x", model.x());
            anchor->insert("loc_y", model.y());
        }
        auto *schedule = new TDOASchedule;
        schedule->setName(QStringLiteral("S"));
        document->getTDOAModel()->insertSchedule(schedule);
        // The clicks below add their items to the selected schedule, so it has to be in the model
        // and selected before them.
        document->getTDOAModel()->selectSchedule(schedule);
        view.refresh();
        view.scaleView(1.0);
        view.setSceneRect(0, 0, 740, 440);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        actions.at(1)->setChecked(true);
        auto at = [&](const QPointF &scenePoint) { return view.mapFromScene(scenePoint); };
        // Each click after the first closes a connector at that anchor and starts the next one
        // there.
        for (const char *name : {"A", "B", "C"})
            QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at(places.value(name)));
        const QPoint pointer = at(QPointF(180, 330));
        QMouseEvent move(QEvent::MouseMove, pointer, view.viewport()->mapToGlobal(pointer), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        // sendEvent delivers the move at once, so the loose connector has its end at the pointer
        // before the image is grabbed. The pointer is level with C, which makes that line
        // horizontal and puts (300, 330) at its middle.
        QApplication::sendEvent(view.viewport(), &move);
        // Three clicks give two items, A to B and B to C; the loose connector is not an item of
        // the schedule.
        QCOMPARE(schedule->getItems().size(), 2);

        scene->update();
        QApplication::processEvents();
        const QImage image = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QString shots = qEnvironmentVariable("MORVANDE_SHOT_DIR");
        if (!shots.isEmpty())
            image.save(QDir(shots).filePath(QStringLiteral("plan-chained.png")));
        // New connectors take the default dimension: blue, or green for two dimensions.
        const auto blue = [](const QColor &c) { return isNear(c, QColor(0, 0, 255)) || isNear(c, QColor(0, 127, 0)); };
        QVERIFY(countNear(image, at(QPointF(180, 100)), blue) > 0); // A -> B
        QVERIFY(countNear(image, at(QPointF(420, 180)), blue) > 0); // B -> C
        // The loose connector from C runs to the pointer.
        QVERIFY(countNear(image, at(QPointF(300, 330)), blue) > 0);

        auto *zone = new Zone();
        zone->setAreaUID(QStringLiteral("area-hall"));
        document->getZoneModel()->insertZone(zone);
        // Cleared after the insertion, so the zone has no name when the dialog opens, and the name
        // field is then expected to offer "New zone".
        zone->setName(QString());
        ZoneEditDialog dialog(&view, document.get(), zone);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QImage shot = dialog.grab().toImage();
        if (!shots.isEmpty())
            shot.save(QDir(shots).filePath(QStringLiteral("zone-dialog.png")));
        QCOMPARE(dialog.findChild<QLineEdit *>("field_name")->text(), QStringLiteral("New zone"));
        dialog.reject();
        actions.at(1)->setChecked(false);
    }
};

// Qt Test takes the first entry as the program's name and the second as the test function to run.
// The string is passed as one argument and is not split at spaces. The result is 0 only if nothing
// failed.
int runScheduleShot(const QString &arguments)
{
    ScheduleShot shot;
    return QTest::qExec(&shot, QStringList{QCoreApplication::applicationFilePath(), arguments});
}

} // namespace

class TestGraphicsPlanSchedule : public QObject
{
    Q_OBJECT

private slots:
    void connectorsAndZonesOnAScreen()
    {
        XvfbScreen screen(QSize(1024, 768));
        // A machine that cannot start the virtual screen skips the test with the reason instead of
        // failing it.
        if (!screen.isRunning())
            QSKIP(qPrintable(screen.error()));
        // The string must match a private slot of ScheduleShot. Rename both together, or the child
        // finds no such function and the test fails.
        const XvfbScreen::Run run = screen.runChild(QStringLiteral("connectorsAndZonesOnThePlan"));
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    }

    void chainedConnectorsOnAScreen()
    {
        // A screen of its own, so no window from the other test can cover this one.
        XvfbScreen screen(QSize(1024, 768));
        if (!screen.isRunning())
            QSKIP(qPrintable(screen.error()));
        const XvfbScreen::Run run = screen.runChild(QStringLiteral("chainedConnectorsAndZoneDialog"));
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    }
};

// Names runScheduleShot as the function that the child process runs. Both test classes are
// declared in a .cpp file with Q_OBJECT, so the .moc include has to stay below them.
MORVANDE_TEST_MAIN_WITH_CHILD(TestGraphicsPlanSchedule, runScheduleShot)
#include "tst_graphicsplanschedule.moc"
