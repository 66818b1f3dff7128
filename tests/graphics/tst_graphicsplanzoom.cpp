#include "app/startup.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/floorplan.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsnodelabel.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsview.h"
#include "graphics/imagemanager.h"
#include "support/documentbuilder.h"
#include "support/testenvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// Anchors labelled with name and MAC on a square grid: over the hall's 6.4 m picture (spread),
// or within 200 mm at the corner of a picture of 5 km (clustered), where hundreds of markers
// share every cell of the scene's index.
std::unique_ptr<Document> zoomProject(int anchors, bool clustered)
{
    const double acrossMm = clustered ? 5000000.0 : 6400.0;
    const double spanMm = clustered ? 200.0 : 0.9 * acrossMm;
    const double left = clustered ? -acrossMm / 2 : -spanMm / 2;
    const double top = clustered ? acrossMm * 48 / 64 / 2 : spanMm * 48 / 64 / 2;
    const int side = int(std::ceil(std::sqrt(double(anchors))));
    QJsonArray list;
    for (int i = 0; i < anchors; ++i) {
        list.append(QJsonObject{{"name", QStringLiteral("A%1").arg(i + 1)},
                                {"area", "Hall"},
                                {"mac", QStringLiteral("00BB%1").arg(i + 1, 12, 16, QLatin1Char('0')).toUpper()},
                                {"x", left + spanMm * (i % side) / side},
                                {"y", top - spanMm * (i / side) / side}});
    }
    auto document = DocumentBuilder::build(QString::fromUtf8(QJsonDocument(QJsonObject{{"anchors", list}}).toJson()));
    // The picture is 64 pixels across.
    DocumentBuilder::plan(document.get(), QStringLiteral("Hall"))->insert("image_scale", acrossMm / 64 / 100);
    return document;
}

void wheel(GraphicsView &view, int notches)
{
    const QPointF at = view.viewport()->rect().center();
    for (int notch = 0; notch < std::abs(notches); ++notch) {
        QWheelEvent event(at, view.viewport()->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, notches > 0 ? 120 : -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &event);
    }
}

// What the scene's index answers for a rectangle against what every item's place answers.
QString indexAgainstPlaces(const GraphicsScene *scene, const QRectF &rect)
{
    QSet<QGraphicsItem *> fromIndex;
    for (QGraphicsItem *item : scene->items(rect, Qt::IntersectsItemBoundingRect))
        fromIndex.insert(item);
    QSet<QGraphicsItem *> fromPlaces;
    for (QGraphicsItem *item : scene->items()) {
        if (item->isVisible() && item->sceneBoundingRect().intersects(rect))
            fromPlaces.insert(item);
    }
    if (fromIndex == fromPlaces)
        return QString();
    return QStringLiteral("the index finds %1 items where %2 are, %3 of them missed")
        .arg(fromIndex.size())
        .arg(fromPlaces.size())
        .arg((fromPlaces - fromIndex).size());
}

} // namespace

class TestGraphicsPlanZoom : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { StartUp::registerMetaTypes(); }
    void cleanupTestCase() { ImageManager::destroy(); }
    void markerIsFoundAtItsPlaceAfterZooms_data();
    void markerIsFoundAtItsPlaceAfterZooms();
    void indexCellsKeepToALabelsSizeOnTheScreen_data();
    void indexCellsKeepToALabelsSizeOnTheScreen();
};

void TestGraphicsPlanZoom::markerIsFoundAtItsPlaceAfterZooms_data()
{
    QTest::addColumn<bool>("clustered");
    QTest::newRow("spread over the plan") << false;
    QTest::newRow("clustered at a corner of a large plan") << true;
}

// After wheel notches out and in, "Fit" and an export, every marker keeps its size on the
// screen, the index finds it at its place and not 40 pixels away, and answers for any
// rectangle what the items' places answer.
void TestGraphicsPlanZoom::markerIsFoundAtItsPlaceAfterZooms()
{
    QFETCH(bool, clustered);
    auto document = zoomProject(400, clustered);
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    GraphicsView view;
    view.resize(683, 350);
    view.setDocument(document.get());
    view.setFloorPlan(DocumentBuilder::plan(document.get(), QStringLiteral("Hall")));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    GraphicsScene *scene = view.getScene();

    QRandomGenerator random(147);
    const QList<std::pair<QString, std::function<void()>>> steps{
        {"12 notches out", [&] { wheel(view, -12); }},
        {"Fit", [&] { view.onFit(); }},
        {"export", [&] { QVERIFY(!scene->renderExportImage().isNull()); }},
        {"20 notches out", [&] { wheel(view, -20); }},
        {"6 notches in", [&] { wheel(view, 6); }},
        {"Fit again", [&] { view.onFit(); }},
        {"3 notches in", [&] { wheel(view, 3); }},
        {"export again", [&] { QVERIFY(!scene->renderExportImage().isNull()); }},
    };
    for (const auto &step : steps) {
        step.second();
        QApplication::processEvents();
        const double zoom = scene->scale();
        const QList<GraphicsAnchorItem *> markers = scene->graphicsAnchorGetAll();
        QCOMPARE(markers.size(), 400);
        for (GraphicsAnchorItem *marker : markers) {
            // One pixel a unit, as near as the zoom's inverse comes (GraphicsScene::markerScaleFor).
            const QTransform device = marker->sceneTransform() * QTransform::fromScale(zoom, zoom);
            QVERIFY2(qAbs(device.m11() - 1.0) < 1e-12 && device.m22() == device.m11(), qPrintable(step.first));
            const QPointF at = marker->scenePos();
            QVERIFY2(scene->items(QRectF(at, QSizeF(1, 1) / zoom)).contains(marker), qPrintable(step.first));
            const QPointF away = at + QPointF(40, 40) / zoom;
            QVERIFY2(!scene->items(QRectF(away, QSizeF(1, 1) / zoom)).contains(marker), qPrintable(step.first));
        }
        const QRectF shown = view.mapToScene(view.viewport()->rect()).boundingRect();
        for (int probe = 0; probe < 20; ++probe) {
            const QPointF corner(shown.left() + random.bounded(shown.width()), shown.top() + random.bounded(shown.height()));
            const QRectF rect(corner, QSizeF(random.bounded(1, 200), random.bounded(1, 200)) / zoom);
            const QString differs = indexAgainstPlaces(scene, rect);
            QVERIFY2(differs.isEmpty(), qPrintable(step.first + QStringLiteral(": ") + differs));
        }
    }
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
}

void TestGraphicsPlanZoom::indexCellsKeepToALabelsSizeOnTheScreen_data()
{
    QTest::addColumn<QSizeF>("sceneSize");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("depth");
    // 2^(depth / 2) cells across the longer side, each at most 48 pixels on the screen.
    QTest::newRow("fitted in 1366 px") << QSizeF(15000, 7000) << 1366.0 / 15000 << 10;
    QTest::newRow("the same, 40 notches out") << QSizeF(15000, 7000) << 1366.0 / 15000 / std::pow(2.0, 4.8) << 4;
    QTest::newRow("the same, zoomed in 16 times") << QSizeF(15000, 7000) << 16 * 1366.0 / 15000 << 16;
    QTest::newRow("96 px across") << QSizeF(96, 10) << 1.0 << 4;
    QTest::newRow("97 px across") << QSizeF(97, 10) << 1.0 << 4;
    QTest::newRow("768 px across") << QSizeF(768, 10) << 1.0 << 8;
    QTest::newRow("769 px across") << QSizeF(769, 10) << 1.0 << 10;
    QTest::newRow("a plan of 5 km zoomed in far") << QSizeF(64, 48) << 1e6 << 16;
    QTest::newRow("no zoom") << QSizeF(100, 100) << 0.0 << 4;
    QTest::newRow("zoom no number") << QSizeF(100, 100) << qQNaN() << 4;
    QTest::newRow("zoom infinite") << QSizeF(100, 100) << qInf() << 16;
}

// The index's depth follows the zoom: its cells stay about a label's size on the screen, so
// that a marker lies in a few of them at every zoom.
void TestGraphicsPlanZoom::indexCellsKeepToALabelsSizeOnTheScreen()
{
    QFETCH(QSizeF, sceneSize);
    QFETCH(double, zoom);
    QFETCH(int, depth);
    QCOMPARE(GraphicsScene::indexDepthFor(sceneSize, zoom), depth);
    if (!(std::isfinite(zoom) && zoom > 0))
        return;
    GraphicsScene scene;
    scene.setSceneRect(QRectF(QPointF(), sceneSize));
    scene.setScale(zoom);
    QCOMPARE(scene.bspTreeDepth(), depth);
}

MORVANDE_TEST_MAIN(TestGraphicsPlanZoom)
#include "tst_graphicsplanzoom.moc"
