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
#include <QLabel>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>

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

// A plan of 5 km by 20 m (a tunnel, a pipeline) without a picture drawn yet: anchors in two
// rows 20 m apart along its length, one scene unit a metre.
std::unique_ptr<Document> longThinProject(int anchors)
{
    constexpr double lengthMm = 5000000.0;
    constexpr double widthMm = 20000.0;
    const int perRow = (anchors + 1) / 2;
    QJsonArray list;
    for (int i = 0; i < anchors; ++i) {
        list.append(QJsonObject{{"name", QStringLiteral("A%1").arg(i + 1)},
                                {"area", "Hall"},
                                {"mac", QStringLiteral("00CC%1").arg(i + 1, 12, 16, QLatin1Char('0')).toUpper()},
                                {"x", -lengthMm / 2 + lengthMm * (i / 2) / qMax(1, perRow - 1)},
                                {"y", i % 2 == 0 ? widthMm / 2 : -widthMm / 2}});
    }
    const QJsonObject layout{{"anchors", list},
                             {"plans", QJsonObject{{"Hall", QJsonArray{QJsonObject{{"name", "Tunnel"}, {"image", false}}}}}}};
    auto document = DocumentBuilder::build(QString::fromUtf8(QJsonDocument(layout).toJson()));
    FloorPlan *plan = DocumentBuilder::plan(document.get(), QStringLiteral("Hall"));
    plan->insert("image_scale", 10.0);
    // The picture's place: as long and as wide as the plan.
    plan->insert("width", int(lengthMm / 1000));
    plan->insert("height", int(widthMm / 1000));
    return document;
}

// The hall's plan of the project shown in a view of 683 x 350, the project current while the
// fixture lives.
struct ZoomPlanView
{
    ZoomPlanView(int anchors, bool clustered)
        : ZoomPlanView(zoomProject(anchors, clustered))
    {
    }
    explicit ZoomPlanView(std::unique_ptr<Document> project)
        : document(std::move(project))
    {
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        view.resize(683, 350);
        view.setDocument(document.get());
        view.setFloorPlan(DocumentBuilder::plan(document.get(), QStringLiteral("Hall")));
    }
    ~ZoomPlanView() { DocumentsManager::Instance()->setCurrentDocument(nullptr); }

    bool show()
    {
        view.show();
        return QTest::qWaitForWindowExposed(&view);
    }
    GraphicsScene *scene() const { return view.getScene(); }

    std::unique_ptr<Document> document;
    GraphicsView view;
};

void wheel(GraphicsView &view, int notches, const QPointF &at)
{
    for (int notch = 0; notch < std::abs(notches); ++notch) {
        QWheelEvent event(at, view.viewport()->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, notches > 0 ? 120 : -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &event);
    }
}

void wheel(GraphicsView &view, int notches)
{
    wheel(view, notches, view.viewport()->rect().center());
}

// What the readout shows for a scene point: metres, Y up, three decimals.
QString readoutOf(const GraphicsView &view, const QPointF &scenePoint)
{
    const double scale = view.getScene()->imageScale;
    return QStringLiteral("%1, %2").arg(QString::number(scenePoint.x() * scale * 100 / 1000 + 0.0, 'f', 3),
                                        QString::number(scenePoint.y() * scale * 100 / -1000 + 0.0, 'f', 3));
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
    return QStringLiteral("the look-up finds %1 items where %2 are, %3 of them missed")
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
    void itemsAcrossThePlanAreFoundZoomedInFar_data();
    void itemsAcrossThePlanAreFoundZoomedInFar();
    void itemsAreFoundWhereTheyAreAfterEachStep_data();
    void itemsAreFoundWhereTheyAreAfterEachStep();
    void itemsOfALongThinPlanAreFoundWhereTheyAre_data();
    void itemsOfALongThinPlanAreFoundWhereTheyAre();
    void wheelKeepsThePointUnderThePointer_data();
    void wheelKeepsThePointUnderThePointer();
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
    ZoomPlanView fixture(400, clustered);
    QVERIFY(fixture.show());
    GraphicsView &view = fixture.view;
    GraphicsScene *scene = fixture.scene();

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
}

void TestGraphicsPlanZoom::itemsAcrossThePlanAreFoundZoomedInFar_data()
{
    QTest::addColumn<int>("across");
    // A plan of 64 x 48 units zoomed in far, with items from corner to corner.
    QTest::newRow("markers alone") << 0;
    QTest::newRow("the picture and a few outlines") << 4;
    QTest::newRow("a hundred traces across") << 100;
    QTest::newRow("thousands") << 5000;
}

// Items across the plan (a trace from corner to corner, an outline of the whole hall), zoomed
// in far on a large plan: each look-up finds every item where it is, and only there.
void TestGraphicsPlanZoom::itemsAcrossThePlanAreFoundZoomedInFar()
{
    QFETCH(int, across);
    ZoomPlanView fixture(400, true);
    GraphicsScene *scene = fixture.scene();
    const QRectF plan = scene->sceneRect();
    for (int i = 0; i < across; ++i)
        scene->addLine(QLineF(plan.topLeft() + QPointF(0, i * 1e-3), plan.bottomRight()));
    fixture.view.scaleView(1e5);

    QRandomGenerator random(157);
    for (int probe = 0; probe < 20; ++probe) {
        const QPointF corner(plan.left() + random.bounded(plan.width()), plan.top() + random.bounded(plan.height()));
        const QRectF rect(corner, QSizeF(random.bounded(1, 200), random.bounded(1, 200)) / scene->scale());
        const QString differs = indexAgainstPlaces(scene, rect);
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
    }
}

void TestGraphicsPlanZoom::itemsAreFoundWhereTheyAreAfterEachStep_data()
{
    QTest::addColumn<bool>("clustered");
    QTest::addColumn<QString>("step");
    for (const bool clustered : {false, true}) {
        for (const char *step : {"a wheel notch in", "a wheel notch out", "Fit", "export", "8 notches in"}) {
            QTest::addRow("%s, %s", clustered ? "clustered" : "spread round the origin", step) << clustered
                                                                                             << QString::fromLatin1(step);
        }
    }
}

// Each step of the zoom changes the extent of every marker and label in the scene: a look-up
// anywhere on the plan afterwards finds what is there, and nothing else.
void TestGraphicsPlanZoom::itemsAreFoundWhereTheyAreAfterEachStep()
{
    QFETCH(bool, clustered);
    QFETCH(QString, step);
    ZoomPlanView fixture(400, clustered);
    QVERIFY(fixture.show());
    GraphicsView &view = fixture.view;
    GraphicsScene *scene = fixture.scene();
    if (step == QLatin1String("a wheel notch in"))
        wheel(view, 1);
    else if (step == QLatin1String("a wheel notch out"))
        wheel(view, -1);
    else if (step == QLatin1String("Fit"))
        view.onFit();
    else if (step == QLatin1String("export"))
        QVERIFY(!scene->renderExportImage().isNull());
    else
        wheel(view, 8);
    QApplication::processEvents();

    const QRectF plan = scene->sceneRect();
    const QSizeF probe = plan.size() / 1000;
    const QRectF inner = plan.adjusted(probe.width(), probe.height(), -2 * probe.width(), -2 * probe.height());
    for (const QPointF &corner : {inner.topLeft(), inner.topRight(), inner.bottomLeft(), inner.bottomRight(), inner.center()}) {
        const QRectF rect(corner, probe);
        const QString differs = indexAgainstPlaces(scene, rect);
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
    }
}

void TestGraphicsPlanZoom::itemsOfALongThinPlanAreFoundWhereTheyAre_data()
{
    QTest::addColumn<int>("anchors");
    QTest::addColumn<int>("notches");
    for (const int anchors : {400, 2000}) {
        for (const int notches : {0, 8, 30, 60})
            QTest::addRow("%d anchors, %d notches in", anchors, notches) << anchors << notches;
    }
}

// A plan of 5 km by 20 m, where a marker is many times the plan's width on the screen: fitted
// and zoomed in, a look-up of a small rectangle anywhere along it finds what lies there.
void TestGraphicsPlanZoom::itemsOfALongThinPlanAreFoundWhereTheyAre()
{
    QFETCH(int, anchors);
    QFETCH(int, notches);
    ZoomPlanView fixture(longThinProject(anchors));
    QVERIFY(fixture.show());
    GraphicsView &view = fixture.view;
    GraphicsScene *scene = fixture.scene();
    view.onFit();
    const QRectF plan = scene->sceneRect();
    QVERIFY2(plan.width() > 100 * plan.height(), qPrintable(QStringLiteral("%1 x %2").arg(plan.width()).arg(plan.height())));
    // At a marker of the middle, so that the zoom stays on the plan.
    const QPointF middle = scene->graphicsAnchorGet(QStringLiteral("A%1").arg(anchors / 2 + 1))->scenePos();
    wheel(view, notches, view.mapFromScene(middle));
    QApplication::processEvents();

    const double zoom = scene->scale();
    const QRectF shown = view.mapToScene(view.viewport()->rect()).boundingRect().intersected(plan);
    QVERIFY(!shown.isEmpty());
    for (int step = 0; step <= 8; ++step) {
        // Ten pixels square, along the part of the plan shown, on its middle line and its rows.
        const QPointF corner(shown.left() + shown.width() * step / 9, plan.top() + plan.height() * (step % 3) / 3);
        const QRectF rect(corner, QSizeF(10, 10) / zoom);
        const QString differs = indexAgainstPlaces(scene, rect);
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
    }
}

void TestGraphicsPlanZoom::wheelKeepsThePointUnderThePointer_data()
{
    QTest::addColumn<bool>("clustered");
    QTest::addColumn<int>("notchesBefore");
    QTest::addColumn<bool>("onMarker");
    for (const bool clustered : {false, true}) {
        for (const int before : {0, 9, -6}) {
            for (const bool onMarker : {true, false}) {
                const QString name = QStringLiteral("%1, %2, pointer on %3")
                                         .arg(clustered ? QStringLiteral("5 km plan") : QStringLiteral("hall"))
                                         .arg(before == 0 ? QStringLiteral("fitted")
                                                          : before > 0 ? QStringLiteral("zoomed in") : QStringLiteral("zoomed out"))
                                         .arg(onMarker ? QStringLiteral("a marker") : QStringLiteral("empty plan"));
                QTest::newRow(qPrintable(name)) << clustered << before << onMarker;
            }
        }
    }
}

// As in map and drawing programs, a wheel notch in or out leaves the plan's point under the
// pointer where it is, whatever the plan's size and the zoom before (the view shows beyond the
// plan where it must: a plan smaller than the window is not pulled back to its middle), notch
// after notch without it wandering; a marker under the pointer stays under it, and the
// readout shows the point at once, without the pointer moving.
void TestGraphicsPlanZoom::wheelKeepsThePointUnderThePointer()
{
    QFETCH(bool, clustered);
    QFETCH(int, notchesBefore);
    QFETCH(bool, onMarker);
    ZoomPlanView fixture(100, clustered);
    QVERIFY(fixture.show());
    GraphicsView &view = fixture.view;
    GraphicsScene *scene = fixture.scene();

    // The spot: a marker, or the plan between the markers (the hall) or far from them (5 km).
    GraphicsAnchorItem *marker = scene->graphicsAnchorGet(QStringLiteral("A45"));
    QVERIFY(marker);
    const QPointF spacing = scene->graphicsAnchorGet(QStringLiteral("A56"))->scenePos() - marker->scenePos();
    const QPointF spot = onMarker ? marker->scenePos()
                                  : clustered ? scene->sceneRect().center() : marker->scenePos() + spacing / 2;
    // The zoom before: fitted, then the wheel at the middle of the view, and the spot brought
    // off the middle as a scroll would.
    view.onFit();
    wheel(view, notchesBefore);
    QApplication::processEvents();
    if (notchesBefore > 0)
        view.centerOn(spot + QPointF(90, 50) / scene->scale());
    QApplication::processEvents();
    const QPoint pointer = view.mapFromScene(spot);
    QVERIFY2(view.viewport()->rect().contains(pointer), "the spot is out of the view");
    // The pointer moves there, as it does before a wheel turns under it.
    QMouseEvent move(QEvent::MouseMove, pointer, view.viewport()->mapToGlobal(pointer), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
    const QPointF underPointer = view.viewportTransform().inverted().map(QPointF(pointer));
    auto *readout = view.findChild<QLabel *>(QStringLiteral("labelCursorPosition"));
    QVERIFY(readout);
    const double zoomBefore = scene->scale();

    for (const int direction : {1, -1}) {
        for (int notch = 1; notch <= 12; ++notch) {
            wheel(view, direction, pointer);
            QApplication::processEvents();
            const QString step = QStringLiteral("notch %1 %2").arg(notch).arg(direction > 0 ? "in" : "out");
            const double away = QLineF(view.viewportTransform().map(underPointer), pointer).length();
            QVERIFY2(away < 1.5, qPrintable(QStringLiteral("%1: the point is %2 px away").arg(step).arg(away)));
            if (onMarker)
                QVERIFY2(view.items(pointer).contains(marker), qPrintable(step));
            QCOMPARE(readout->text(), readoutOf(view, view.viewportTransform().inverted().map(QPointF(pointer))));
        }
    }
    QVERIFY(qAbs(scene->scale() / zoomBefore - 1) < 1e-9);
}

MORVANDE_TEST_MAIN(TestGraphicsPlanZoom)
#include "tst_graphicsplanzoom.moc"
