#include "app/startup.h"
#include "common/clock.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/floorplan.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicscommunicateitem.h"
#include "graphics/graphicsconnectoritem.h"
#include "graphics/graphicsnodelabel.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsview.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/testenvironment.h"
#include "support/xvfbscreen.h"

#include <QDir>
#include <QRegularExpression>
#include <QtTest>

#include <functional>

namespace {

QByteArray describe(const QColor &c)
{
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue()).toLatin1();
}

bool isDark(const QColor &c)
{
    return c.red() < 110 && c.green() < 110 && c.blue() < 110;
}

bool isNear(const QColor &actual, const QColor &expected, int tolerance = 40)
{
    return qAbs(actual.red() - expected.red()) <= tolerance && qAbs(actual.green() - expected.green()) <= tolerance
           && qAbs(actual.blue() - expected.blue()) <= tolerance;
}

// Whether a pixel within reach of the point passes the test.
bool anyNear(const QImage &image, const QPoint &at, const std::function<bool(const QColor &)> &test, int reach = 2)
{
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const QPoint p = at + QPoint(dx, dy);
            if (image.rect().contains(p) && test(image.pixelColor(p)))
                return true;
        }
    }
    return false;
}

// The plan checks, run on a virtual X screen in a child process of the test program.
class PlanShot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { StartUp::registerMetaTypes(); }

    void neighboursViewWithLabelsAndLinks()
    {
        auto document = DocumentBuilder::build(R"({"anchors": [
            {"name": "Root", "area": "Hall", "mac": "00AA00000000000A"},
            {"name": "Leaf", "area": "Hall", "mac": "00AA00000000000B"},
            {"name": "Hub", "area": "Hall", "mac": "00AA00000000000C"},
            {"name": "Lone", "area": "Hall", "mac": "00AA00000000000D"}]})");
        CurrentDocumentReset reset;
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        GraphicsAnchorItem::SetViewMode(GraphicsAnchorItem::NEIGHBORS);

        GraphicsView view;
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(760, 460);
        view.setDocument(document.get());
        view.setFloorPlan(DocumentBuilder::plan(document.get(), "Hall"));
        GraphicsScene *scene = view.getScene();

        // Anchors where the plan wants them on the screen.
        const QHash<QString, QPointF> places{{"Root", {100, 100}}, {"Leaf", {420, 100}},
                                             {"Hub", {260, 300}}, {"Lone", {600, 300}}};
        for (auto it = places.cbegin(); it != places.cend(); ++it) {
            Anchor *anchor = DocumentBuilder::anchor(document.get(), it.key());
            const QPointF model = scene->mapToModel(it.value());
            anchor->insert("loc_x", model.x());
            anchor->insert("loc_y", model.y());
        }
        Anchor *root = DocumentBuilder::anchor(document.get(), "Root");
        // Ages in the labels are read off the clock when they are drawn: on a busy machine a
        // second boundary or more may pass before that, and the check allows for exactly that.
        const qint64 debugSeenMs = Clock::currentMSecsSinceEpoch() - 7000;
        const qint64 rxSeen = Clock::currentSecsSinceEpoch() - 30;
        root->insert("debug_info", QVariantHash{{"ts", debugSeenMs}});
        DocumentBuilder::anchor(document.get(), "Hub")
            ->insert("neighbor", QVariantHash{{"rx", QVariantHash{{"lqi", 90}, {"ts", rxSeen}}},
                                              {"tx", QVariantHash{{"lqi", 85}}},
                                              {"angle", 200}});
        view.refresh();
        // The places above are screen pixels: no fit to the plan's content.
        view.scaleView(1.0);

        QHash<QString, GraphicsAnchorItem *> items;
        for (QGraphicsItem *item : scene->items()) {
            auto *anchor = qgraphicsitem_cast<GraphicsAnchorItem *>(item);
            if (!anchor)
                continue;
            anchor->refresh();
            anchor->updateGraphicsItem();
            items.insert(anchor->getName(), anchor);
        }
        QCOMPARE(items.size(), 4);
        for (auto it = places.cbegin(); it != places.cend(); ++it)
            QVERIFY(QLineF(items.value(it.key())->pos(), it.value()).length() < 0.01);

        auto *parent = new GraphicsConnectorItem(items["Leaf"], items["Root"]);
        auto *loop = new GraphicsConnectorItem(items["Lone"], items["Lone"]);
        auto *solid = new GraphicsCommunicateItem(items["Root"], items["Hub"]);
        solid->lqi1 = 90;
        solid->lqi2 = 85;
        auto *dashed = new GraphicsCommunicateItem(items["Leaf"], items["Hub"]);
        dashed->lqi1 = 40;
        for (QGraphicsItem *item : std::initializer_list<QGraphicsItem *>{parent, loop, solid, dashed})
            scene->addItem(item);

        view.setSceneRect(0, 0, 740, 440);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QApplication::processEvents();
        const QImage image = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QString shots = qEnvironmentVariable("MORVANDE_SHOT_DIR");
        if (!shots.isEmpty())
            image.save(QDir(shots).filePath(QStringLiteral("plan-links.png")));
        auto at = [&](const QPointF &scenePoint) { return view.mapFromScene(scenePoint); };

        // Labels: every anchor's name and MAC in dark text on the light label, the root's
        // with its debug line, the hub's with its link quality.
        for (GraphicsAnchorItem *item : qAsConst(items)) {
            GraphicsNodeLabel *label = item->getLabel();
            QVERIFY(label);
            const QRect box = label->deviceTransform(view.viewportTransform()).mapRect(label->boundingRect()).toRect();
            int dark = 0;
            for (int y = box.top(); y <= box.bottom(); ++y) {
                for (int x = box.left(); x <= box.right(); ++x)
                    dark += isDark(image.pixelColor(x, y)) ? 1 : 0;
            }
            QVERIFY2(dark > 40, qPrintable(item->getName() + QStringLiteral(": %1").arg(dark)));
        }
        const QString rootText = items["Root"]->getLabel()->toPlainText();
        const QRegularExpressionMatch idle = QRegularExpression("\\n\\[Idle: (\\d+)\\]$").match(rootText);
        QVERIFY2(idle.hasMatch(), qPrintable(rootText));
        QVERIFY2(idle.captured(1).toLongLong() >= 7
                     && idle.captured(1).toLongLong() <= (Clock::currentMSecsSinceEpoch() - debugSeenMs) / 1000,
                 qPrintable(rootText));
        const QString hubText = items["Hub"]->getLabel()->toPlainText();
        const QRegularExpressionMatch rx = QRegularExpression("\\nRx 90: (\\d+) / Tx 85$").match(hubText);
        QVERIFY2(rx.hasMatch(), qPrintable(hubText));
        QVERIFY2(rx.captured(1).toLongLong() >= 30
                     && rx.captured(1).toLongLong() <= Clock::currentSecsSinceEpoch() - rxSeen,
                 qPrintable(hubText));
        QVERIFY(items["Root"]->getLabel()->boundingRect().height() > items["Leaf"]->getLabel()->boundingRect().height());

        // The parent link: a black line from the leaf toward the root, its arrowhead at the
        // root's edge; nothing inside the root's marker.
        const QColor midway = image.pixelColor(at(QPointF(260, 100)));
        QVERIFY2(isDark(midway), describe(midway));
        QVERIFY(anyNear(image, at(QPointF(118, 96)), isDark));
        QVERIFY(anyNear(image, at(QPointF(118, 104)), isDark));
        // The loop: 45 pixels around the lone anchor, open just left of the top.
        QVERIFY(anyNear(image, at(QPointF(555, 300)), isDark));
        QVERIFY(anyNear(image, at(QPointF(600, 345)), isDark));
        QVERIFY(!anyNear(image, at(QPointF(595, 255)), isDark));

        // The neighbour links: dark green and solid from the root, yellow and dashed from the
        // leaf. (Sampled where no label or marker covers them.)
        const auto isGreen = [](const QColor &c) { return isNear(c, QColor(0, 127, 0)); };
        const auto isYellow = [](const QColor &c) { return isNear(c, QColor(255, 200, 15), 60); };
        int green = 0;
        int yellow = 0;
        int gaps = 0;
        for (int step = 0; step <= 100; ++step) {
            const double t = 0.3 + step * 0.004;
            if (anyNear(image, at(solid->mapToScene(solid->getPath().pointAtPercent(t + 0.15))), isGreen))
                ++green;
            // The dashes' gaps are 4 pixels: looked for within a pixel of the curve, which
            // the antialiasing spreads over two.
            if (anyNear(image, at(dashed->mapToScene(dashed->getPath().pointAtPercent(t))), isYellow, 1))
                ++yellow;
            else
                ++gaps;
        }
        QCOMPARE(green, 101);
        QVERIFY2(yellow > 50 && gaps >= 3, qPrintable(QStringLiteral("%1 / %2").arg(yellow).arg(gaps)));
        GraphicsAnchorItem::SetViewMode(GraphicsAnchorItem::NORMAL);
    }
};

int runPlanShot(const QString &arguments)
{
    PlanShot shot;
    return QTest::qExec(&shot, QStringList{QCoreApplication::applicationFilePath(), arguments});
}

} // namespace

class TestGraphicsPlanLinks : public QObject
{
    Q_OBJECT

private slots:
    void neighboursViewOnAScreen()
    {
        XvfbScreen screen(QSize(1024, 768));
        if (!screen.isRunning())
            QSKIP(qPrintable(screen.error()));
        const XvfbScreen::Run run = screen.runChild(QStringLiteral("neighboursViewWithLabelsAndLinks"));
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    }
};

MORVANDE_TEST_MAIN_WITH_CHILD(TestGraphicsPlanLinks, runPlanShot)
#include "tst_graphicsplanlinks.moc"
