#include "app/startup.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/tdoamodel.h"
#include "document/tdoascheduleitem.h"
#include "document/tdoascheduleview.h"
#include "document/zone.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsscheduleitem.h"
#include "graphics/graphicsview.h"
#include "graphics/graphicszoneitem.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/testenvironment.h"
#include "support/xvfbscreen.h"

#include <QDir>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

bool isNear(const QColor &actual, const QColor &expected, int tolerance = 40)
{
    return qAbs(actual.red() - expected.red()) <= tolerance && qAbs(actual.green() - expected.green()) <= tolerance
           && qAbs(actual.blue() - expected.blue()) <= tolerance;
}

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

QByteArray describe(const QColor &c)
{
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue()).toLatin1();
}

// The plan checks, run on a virtual X screen in a child process of the test program.
class ScheduleShot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { StartUp::registerMetaTypes(); }

    void connectorsAndZonesOnThePlan()
    {
        auto document = DocumentBuilder::build(R"({"anchors": [
            {"name": "A", "area": "Hall"}, {"name": "B", "area": "Hall"}, {"name": "C", "area": "Hall"},
            {"name": "D", "area": "Hall"}, {"name": "E", "area": "Hall"}]})");
        CurrentDocumentReset reset;
        DocumentsManager::Instance()->setCurrentDocument(document.get());

        GraphicsView view;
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
        QCOMPARE(markers.size(), 5);

        std::vector<std::unique_ptr<TDOAScheduleItem>> items;
        const auto connect = [&](const QString &from, const QString &to, int dimension, int slot, QChar section,
                                 int kind) {
            items.emplace_back(new TDOAScheduleItem(nullptr));
            TDOAScheduleItem *item = items.back().get();
            item->insert("dimension", dimension);
            item->setSlotNumber(slot);
            item->setSlotSection(section);
            if (kind >= 0)
                item->insert("item_kind", kind);
            auto *connector = new GraphicsScheduleItem(item, markers[from], markers[to]);
            scene->addItem(connector);
            return connector;
        };
        connect("A", "B", 2, 5, QChar('A'), -1);  // planned only: red in the compare view
        connect("C", "D", 1, 7, QChar(), 3);      // matched: dashed blue in the compare view
        connect("D", "B", 1, 9, QChar('B'), 2);   // seen on air only: red
        connect("E", "E", 0, 3, QChar('A'), 3);   // loop

        // One zone of each alarm level along the bottom.
        std::vector<std::unique_ptr<Zone>> zones;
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

        view.setSceneRect(0, 0, 740, 440);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto at = [&](const QPointF &scenePoint) { return view.mapFromScene(scenePoint); };
        const QString shots = qEnvironmentVariable("MORVANDE_SHOT_DIR");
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
        QVERIFY2(countNear(image, at(QPointF(180, 70)), is(green)) > 0, describe(image.pixelColor(at(QPointF(180, 70)))));
        QVERIFY(countNear(image, at(QPointF(180, 200)), is(blue)) > 0);
        QVERIFY(countNear(image, at(QPointF(620 - 45, 130)), is(blue)) > 0);
        // The slot label at the middle of A -> B: a white box with dark text.
        const QPoint middle = at(QPointF(260, 70));
        QVERIFY(countNear(image, middle, [](const QColor &c) { return c.lightness() > 240; }, 6) > 5);
        QVERIFY(countNear(image, middle, [](const QColor &c) { return c.lightness() < 100; }, 6) > 5);
        // The zones in their alarm colours.
        const QList<QColor> levels{QColor(136, 136, 136), QColor(53, 102, 205), QColor(253, 225, 1),
                                   QColor(254, 102, 1), QColor(203, 0, 50)};
        for (int level = 0; level <= 4; ++level) {
            const QColor inside = image.pixelColor(at(QPointF(90 + level * 140, 320)));
            QVERIFY2(isNear(inside, levels.at(level), 10), describe(inside));
        }

        scheduleView->setMode(TDOAScheduleView::Compare);
        image = shoot(QStringLiteral("plan-schedule-compare.png"));
        QVERIFY(countNear(image, at(QPointF(180, 70)), is(red)) > 0);
        QVERIFY(countNear(image, at(QPointF(420, 170)), is(red)) > 0);
        // The matched connector is dashed in blue: blue dashes with gaps between them.
        int dashes = 0;
        int gaps = 0;
        for (int x = 150; x <= 370; ++x) {
            if (countNear(image, at(QPointF(x, 200)), is(blue), 1) > 0)
                ++dashes;
            else
                ++gaps;
        }
        QVERIFY2(dashes > 60 && gaps > 20, qPrintable(QStringLiteral("%1 / %2").arg(dashes).arg(gaps)));
        scheduleView->setMode(TDOAScheduleView::Planned);
    }
};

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
        if (!screen.isRunning())
            QSKIP(qPrintable(screen.error()));
        const XvfbScreen::Run run = screen.runChild(QStringLiteral("connectorsAndZonesOnThePlan"));
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    }
};

MORVANDE_TEST_MAIN_WITH_CHILD(TestGraphicsPlanSchedule, runScheduleShot)
#include "tst_graphicsplanschedule.moc"
