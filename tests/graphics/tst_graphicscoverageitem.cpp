/*
 * Tests a coverage polygon shown on a plan, together with its vertex and edge handles: unit
 * conversion, colours, stacking, selection, drawing with the mouse, dragging and double clicks.
 * Tests that need a shape build a PolygonOnPlan, which joins a layer holding millimetre positions,
 * a view and the graphics item built from that layer. They then act on the item or its handles and
 * check what reached the layer, which update codes were reported and what was painted. Because the
 * fixture normally rebuilds the item after a reported update, a handle's final place reflects the
 * layer as well as the drag. Painting is checked through rendered images, or through a paint
 * device that records only text.
 */
#include "app/actionmanager.h"
#include "coverage/coveragevertexdialog.h"
#include "document/coveragelayer.h"
#include "graphics/graphicscoverage2ditem.h"
#include "graphics/graphicscoverageedgeitem.h"
#include "graphics/graphicscoveragevertexitem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsview.h"
#include "support/coverageshapes.h"
#include "support/coveragetesting.h"
#include "support/imagechecks.h"
#include "support/testenvironment.h"

#include <QAction>
#include <QApplication>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Key looked up in the layer itself, to check that closing a shape removes the entry instead of
// storing a false value under it.
const QString kInProcess = QStringLiteral("in_process");

// Records the texts a painting draws and the fonts it draws them in; everything else is
// dropped.
class TextRecorder : public QPaintDevice
{
public:
    // Text and font are copied out of the paint call, because a QTextItem is only valid while
    // drawTextItem runs.
    struct Text
    {
        QString text;
        QFont font;
    };

    // Returns a copy, so the list stays usable after the painter and the device are gone.
    QList<Text> texts() const { return m_engine.texts; }
    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    // QPainter and font scaling ask the device for these values. Fixed numbers make the result
    // independent of the screen the test runs on, and the resolution must not be zero because
    // point sizes are converted to pixels with it.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return 200;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt asks for the pixel ratio a second time as a scaled integer. Returning the bare
            // scale factor means a ratio of exactly 1, which agrees with the case above.
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 1000;
        }
    }

private:
    struct Engine : QPaintEngine
    {
        // Claiming all features keeps QPainter from emulating operations through other calls, so
        // text arrives at drawTextItem as text. In return Qt expects drawPath and drawPolygon to
        // be implemented, which is why both are overridden even though they do nothing.
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF &, const QTextItem &item) override { texts.append({item.text(), item.font()}); }
        Type type() const override { return QPaintEngine::User; }
        QList<Text> texts;
    };
    // Mutable because paintEngine() is const in QPaintDevice but has to hand out a non-const
    // pointer. The engine is a member, so it lives exactly as long as the device.
    mutable Engine m_engine;
};

// The edges as "1-2 2-3 3-1" by the numbers their vertex handles show.
QString edgeText(const GraphicsCoverageMultisectionItem &item)
{
    QStringList parts;
    // Each edge is written from its first to its second vertex, so direction counts: a closing
    // edge of a square must read "4-1", and "1-4" would fail the comparison. The order of the list
    // counts as well.
    for (const GraphicsCoverageEdgeItem *edge : item.getEdges())
        parts.append(QStringLiteral("%1-%2").arg(edge->getVertex1()->getIndex() + 1).arg(edge->getVertex2()->getIndex() + 1));
    return parts.join(QLatin1Char(' '));
}

// A polygon on a fixed-size plan view at scale 0.1 with origin (0, 0): one scene unit is
// 10 mm, one view pixel at zoom 1. Like the coverage editor it rebuilds the shape from its
// layer after every update the shape reports.
struct PolygonOnPlan
{
    explicit PolygonOnPlan(const QList<QPoint> &points, bool inProcess = false, bool exclusion = false)
        : layer(makeCoverageLayer(QStringLiteral("2D"), points, QStringLiteral("A"), exclusion))
    {
        // The flag is set before the item is created, so that the item sees a shape being drawn
        // when it first builds its handles from the layer.
        if (inProcess)
            layer->setInProcessFlag(true);
        view.setFixedSize(400, 300);
        item = new GraphicsCoverage2DItem(layer.get(), scene());
        // Passes the address of rebuilds, not its value, so a test can switch rebuilding off later
        // by changing the member. The address must therefore stay valid for as long as the shape
        // can report updates.
        showOnPlan(item, scene(), &rebuilds);
    }

    GraphicsScene *scene() const { return view.getScene(); }
    // Looks the handle up afresh on each call. A pointer kept by a test across a rebuild is only
    // valid if that handle was kept, whereas this lookup follows the current list. The index must
    // be in range.
    GraphicsCoverageVertexItem *vertex(int index) const { return item->getVertices().at(index); }
    GraphicsCoverageEdgeItem *edge(int index) const { return item->getEdges().at(index); }
    QList<QPoint> positions() const { return layer->getPositions(); }

    // Declared before the view, and so destroyed after it: the item was given a plain pointer to
    // this layer and does not own it.
    std::unique_ptr<CoverageLayer> layer;
    // Whether the shape is rebuilt from its layer after it reported an update.
    bool rebuilds = true;
    GraphicsView view;
    GraphicsCoverage2DItem *item = nullptr;
};

// Model y points up and scene y points down, so model (1000, -1000) becomes scene (100, 100).
// Vertex 3, at index 2, is that corner.
const QList<QPoint> kSquare = {{0, 0}, {1000, 0}, {1000, -1000}, {0, -1000}}; // scene (0,0) to (100,100)

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table for the slot
// of the same name. The tests that need a shape create their own, so they do not depend on the
// order in which they run.
class TestGraphicsCoverageItem : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests. Registering the pointer type lets it be stored in a QVariant,
    // which is how QSignalSpy keeps the arguments of a signal.
    void initTestCase() { qRegisterMetaType<CoverageLayer *>("CoverageLayer*"); }
    void kindsAndStacking_data();
    void kindsAndStacking();
    void conversion_data();
    void conversion();
    void styles();
    void paintedColours_data();
    void paintedColours();
    void draftDrawnOnlyWhileSelected();
    void selectionFollowsHandles();
    void handlesFromLayer_data();
    void handlesFromLayer();
    void twoPositionsDrawNothing();
    void firstMovePlacesTheShape();
    void shortClickAddsVertex();
    void longPressAddsNothing();
    void closingClick_data();
    void closingClick();
    void draggingWritesOnlyFinishedShapes_data();
    void draggingWritesOnlyFinishedShapes();
    void vertexLabel();
    void vertexHighlight();
    void edgesFollowTheirVertices();
    void edgeHover();
    void edgeDoubleClickInsertsVertex();
    void edgeDrawsNoSelectionFrame();
    void vertexDoubleClickOpensDialog();
};

void TestGraphicsCoverageItem::kindsAndStacking_data()
{
    // The two flags are the layer's state before selection and the state set while selected. The
    // two numbers are the z values expected before selection and after deselection.
    QTest::addColumn<bool>("exclusion");
    QTest::addColumn<bool>("exclusionWhileSelected");
    QTest::addColumn<qreal>("resting");
    QTest::addColumn<qreal>("afterDeselection");
    QTest::newRow("polygon") << false << false << 81.0 << 81.0;
    QTest::newRow("exclusion") << true << true << 82.0 << 82.0;
    // Starts as a polygon at 81, is raised to 85 when selected, stays at 85 when the layer becomes
    // an exclusion, and drops to 82 when deselected. This shows that the resting height is worked
    // out again from the layer and not restored from before.
    QTest::newRow("made an exclusion while selected") << false << true << 81.0 << 82.0;
    QTest::newRow("made inclusive while selected") << true << false << 82.0 << 81.0;
}

void TestGraphicsCoverageItem::kindsAndStacking()
{
    QFETCH(bool, exclusion);
    QFETCH(bool, exclusionWhileSelected);
    QFETCH(qreal, resting);
    QFETCH(qreal, afterDeselection);
    PolygonOnPlan plan(kSquare, false, exclusion);

    // Qt reserves item types from UserType, 65536, upwards for applications, so these are UserType
    // + 28, + 29 and + 30. They must stay distinct, because qgraphicsitem_cast tells items apart
    // by this number.
    QCOMPARE(plan.item->type(), 65564);
    QCOMPARE(plan.item->getShapeType(), QStringLiteral("2D"));
    QCOMPARE(plan.vertex(0)->type(), 65565);
    // Both kinds of handle are children of the shape, so their z values only rank them among each
    // other. Vertices at 2 lie above edges at 1 and receive the mouse first where an edge ends
    // under a vertex.
    QCOMPARE(plan.vertex(0)->zValue(), 2.0);
    QCOMPARE(plan.edge(0)->type(), 65566);
    QCOMPARE(plan.edge(0)->zValue(), 1.0);

    QCOMPARE(plan.item->zValue(), resting);
    plan.item->setSelected(true);
    QCOMPARE(plan.item->zValue(), 85.0);
    plan.layer->setExclusion(exclusionWhileSelected);
    // Changing the kind must not pull a selected shape down from 85, or it could slip behind its
    // neighbours while it is being edited.
    QCOMPARE(plan.item->zValue(), 85.0);
    plan.item->setSelected(false);
    QCOMPARE(plan.item->zValue(), afterDeselection);
}

void TestGraphicsCoverageItem::conversion_data()
{
    QTest::addColumn<QPointF>("origin");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPoint>("model");
    QTest::addColumn<QPointF>("scene");
    QTest::addColumn<QPoint>("back");
    QTest::newRow("origin") << QPointF() << 0.1 << QPoint(0, 0) << QPointF(0, 0) << QPoint(0, 0);
    // With scale 0.1 the divisor is 100 * 0.1 = 10, so x is 12340 / 10 = 1234 and y is -(5670 /
    // 10) = -567.
    QTest::newRow("y flips") << QPointF() << 0.1 << QPoint(12340, 5670) << QPointF(1234, -567) << QPoint(12340, 5670);
    QTest::newRow("negative, odd") << QPointF() << 0.1 << QPoint(-7, -13) << QPointF(-0.7, 1.3) << QPoint(-7, -13);
    // Close to the limit of a 32-bit int, 2147483647. Single precision could not hold 199999999.9
    // and the way back would miss the original millimetre.
    QTest::newRow("far") << QPointF() << 0.1 << QPoint(1999999999, -1999999999) << QPointF(199999999.9, 199999999.9)
                         << QPoint(1999999999, -1999999999);
    // The divisor is 37 here, so the scene values have no exact binary form. The way back has to
    // round to the nearest millimetre, as plain truncation could end one too low.
    QTest::newRow("other scale") << QPointF() << 0.37 << QPoint(12345, -6789) << QPointF(12345 / 37.0, 6789 / 37.0)
                                 << QPoint(12345, -6789);
    // The origin is subtracted before scaling: (1020 - 1000) / 10 = 2 for x, and (2000 - 1970) /
    // 10 = 3 for y, which is already flipped.
    QTest::newRow("area origin") << QPointF(1000, 2000) << 0.1 << QPoint(1020, 1970) << QPointF(2, 3)
                                 << QPoint(1020, 1970);
    // Halves go upwards, on both sides of zero.
    QTest::newRow("half up") << QPointF(0.5, 0.5) << 0.1 << QPoint(1, 1) << QPointF(0.05, -0.05) << QPoint(1, 1);
    // Scene (0.05, -0.05) is half a millimetre from the origin, giving exactly -2.5 + 0.5 = -2 on
    // both axes.
    QTest::newRow("negative half up") << QPointF(-2.5, -2.5) << 0.1 << QPoint(-2, -2) << QPointF(0.05, -0.05)
                                      << QPoint(-2, -2);
}

void TestGraphicsCoverageItem::conversion()
{
    QFETCH(QPointF, origin);
    QFETCH(double, scale);
    QFETCH(QPoint, model);
    QFETCH(QPointF, scene);
    QFETCH(QPoint, back);
    GraphicsSceneMap map;
    map.areaOffsetX = origin.x();
    map.areaOffsetY = origin.y();
    map.imageScale = scale;

    const QPointF onScene = GraphicsCoverageItem::toScene(map, model);
    // Compared with an absolute tolerance, since division leaves tiny errors and some expected
    // values are zero, where a relative comparison is of little use. The message prints 12 digits
    // so that a small deviation is visible.
    QVERIFY2(qAbs(onScene.x() - scene.x()) < 1e-6 && qAbs(onScene.y() - scene.y()) < 1e-6,
             qPrintable(QStringLiteral("(%1, %2)").arg(onScene.x(), 0, 'g', 12).arg(onScene.y(), 0, 'g', 12)));
    QCOMPARE(GraphicsCoverageItem::toModel(map, onScene), back);
    // Halves of a millimetre at the origin itself.
    QCOMPARE(GraphicsCoverageItem::toModel(map, QPointF(0, 0)),
             QPoint(int(std::floor(origin.x() + 0.5)), int(std::floor(origin.y() + 0.5))));
}

void TestGraphicsCoverageItem::styles()
{
    // The first argument is the exclusion state and the second the selection. A selected polygon's
    // own outline is transparent because its edge handles are then visible and draw the line, as
    // edgeHover checks. A cosmetic pen keeps its width in pixels at any zoom.
    const QPen selectedPolygon = GraphicsCoverageItem::GetShapePen2D(false, true);
    QCOMPARE(selectedPolygon.color(), QColor(Qt::transparent));
    QCOMPARE(selectedPolygon.style(), Qt::DashLine);
    QVERIFY(selectedPolygon.isCosmetic());
    QCOMPARE(selectedPolygon.width(), 2);

    // For these two shape types the exclusion flag makes no difference to the brush, while for 2D
    // it switches the fill to white.
    QCOMPARE(GraphicsCoverageItem::GetShapeBrush0D(true, false), GraphicsCoverageItem::GetShapeBrush0D(false, false));
    QCOMPARE(GraphicsCoverageItem::GetShapeBrush1D(true, true), GraphicsCoverageItem::GetShapeBrush1D(false, true));
    // The last number is the opacity: fills use 100 at rest and 150 while selected, for exclusions
    // too, so selection shows as a denser fill of the same colour.
    QCOMPARE(GraphicsCoverageItem::GetShapeBrush0D(false, false).color(), QColor(166, 105, 233, 100));
    QCOMPARE(GraphicsCoverageItem::GetShapeBrush1D(false, true).color(), QColor(124, 156, 214, 150));
    QCOMPARE(GraphicsCoverageItem::GetShapeBrush2D(true, false).color(), QColor(255, 255, 255, 100));
    QCOMPARE(GraphicsCoverageItem::GetShapeBrush2D(true, true).color(), QColor(255, 255, 255, 150));
    QCOMPARE(GraphicsCoverageItem::GetShapeBrush2D(false, false).color(), QColor(76, 200, 132, 100));

    const QPen circle = GraphicsCoverageItem::GetShapePen0D(false, false);
    QCOMPARE(circle.color(), QColor(166, 105, 233, 200));
    QCOMPARE(circle.style(), Qt::SolidLine);
    const QPen selectedRibbon = GraphicsCoverageItem::GetShapePen1D(false, true);
    QCOMPARE(selectedRibbon.color(), QColor(Qt::black));
    QCOMPARE(selectedRibbon.style(), Qt::DashLine);
    QCOMPARE(GraphicsCoverageItem::GetShapePen2D(true, false).color(), QColor(100, 100, 100, 100));
    QCOMPARE(GraphicsCoverageItem::GetShapePen2D(false, false).color(), QColor(76, 200, 132, 200));
}

void TestGraphicsCoverageItem::paintedColours_data()
{
    QTest::addColumn<bool>("exclusion");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QColor>("fill");
    QTest::newRow("polygon") << false << false << QColor(76, 200, 132, 100);
    QTest::newRow("selected polygon") << false << true << QColor(76, 200, 132, 150);
    QTest::newRow("exclusion") << true << false << QColor(255, 255, 255, 100);
    QTest::newRow("selected exclusion") << true << true << QColor(255, 255, 255, 150);
}

void TestGraphicsCoverageItem::paintedColours()
{
    QFETCH(bool, exclusion);
    QFETCH(bool, selected);
    QFETCH(QColor, fill);
    // Centred on scene (0, 0) and reaching 50 units to each side, so the sampled middle is far
    // from the outline and from the handles at the corners.
    PolygonOnPlan plan({{-500, 500}, {500, 500}, {500, -500}, {-500, -500}}, false, exclusion);
    plan.item->setSelected(selected);

    const QImage image = renderItem(plan.item);
    const QColor inside = pixelAt(image, QPointF(0, 0));
    QVERIFY2(sameColor(inside, fill), qPrintable(inside.name(QColor::HexArgb)));
    // A point near the image corner must stay fully transparent, which shows that the fill is
    // limited to the polygon.
    QCOMPARE(qAlpha(image.pixel(2, 2)), 0);
}

void TestGraphicsCoverageItem::draftDrawnOnlyWhileSelected()
{
    PolygonOnPlan plan({{-500, 500}, {500, 500}, {500, -500}, {-500, -500}});
    plan.item->setPos(5, 5); // the draft is drawn relative to the shape
    ScheduleGenerator::Schedule draft;
    // Model (50, -50) is scene (5, 5), exactly where setPos put the shape's own origin. The draft
    // therefore shows up at local (0, 0), the point that is sampled. If it were drawn without
    // regard to the shape's position, the sample would miss it.
    draft.anchors = {{QStringLiteral("A"), QPoint(50, -50), false}};
    draft.connectors = {{0, 0, false}};
    plan.item->setDraftSchedule(draft);
    // Renders again on each call, so every check sees the current state and not an earlier
    // picture.
    const auto centre = [&plan] { return pixelAt(renderItem(plan.item), QPointF(0, 0)); };

    QVERIFY(sameColor(centre(), QColor(76, 200, 132, 100)));
    plan.item->setSelected(true);
    QVERIFY(sameColor(centre(), QColor(Qt::yellow), 1));
    // Every rebuild from the layer drops the draft.
    plan.item->updateItem(plan.layer.get());
    // The shape is still selected, so the fill is back at opacity 150. Only the draft has gone.
    QVERIFY(sameColor(centre(), QColor(76, 200, 132, 150)));
}

void TestGraphicsCoverageItem::selectionFollowsHandles()
{
    PolygonOnPlan plan(kSquare);
    const auto childrenShown = [&plan] {
        // Counts visible children whatever their kind. A closed square has four vertices and four
        // edges, hence the 8 expected below.
        int shown = 0;
        for (const QGraphicsItem *child : plan.item->childItems())
            shown += child->isVisible() ? 1 : 0;
        return shown;
    };
    QCOMPARE(childrenShown(), 0);

    plan.item->setSelected(true);
    QVERIFY(plan.item->updateSelection());
    QCOMPARE(childrenShown(), 8);

    // A click on a vertex handle selects it and deselects the polygon.
    plan.scene()->clearSelection();
    // setSelected() leaves other items as they are, unlike a mouse click, so the selection is
    // cleared first to reach the state a click would leave behind.
    plan.vertex(2)->setSelected(true);
    QVERIFY(!plan.item->isSelected());
    // updateSelection() selects the polygon again because one of its handles is selected, and it
    // must not take the selection away from that handle. Otherwise a click on a vertex would hide
    // the handles just clicked.
    QVERIFY(plan.item->updateSelection());
    QVERIFY(plan.item->isSelected());
    QVERIFY(plan.vertex(2)->isSelected());
    QCOMPARE(childrenShown(), 8);

    plan.scene()->clearSelection();
    QVERIFY(!plan.item->updateSelection());
    QCOMPARE(childrenShown(), 0);

    // A shape being drawn counts as selected.
    plan.layer->setInProcessFlag(true);
    // Nothing is selected at this point, so the flag in the layer alone makes the call return true
    // and select the item.
    QVERIFY(plan.item->updateSelection());
    QVERIFY(plan.item->isSelected());
}

void TestGraphicsCoverageItem::handlesFromLayer_data()
{
    // An empty "then" list means that no rebuild takes place, and "thenDrawing" is ignored in that
    // case.
    QTest::addColumn<QList<QPoint>>("first");
    QTest::addColumn<bool>("firstDrawing");
    QTest::addColumn<QList<QPoint>>("then");
    QTest::addColumn<bool>("thenDrawing");
    QTest::addColumn<QString>("edges");

    const QList<QPoint> five = {{0, 0}, {1000, 0}, {1500, -500}, {1000, -1000}, {0, -1000}};
    const QList<QPoint> three = {{0, 0}, {1000, 0}, {500, -800}};
    const QList<QPoint> two = {{0, 0}, {1000, 0}};
    QTest::newRow("4 being drawn") << kSquare << true << QList<QPoint>() << true << "1-2 2-3 3-4";
    QTest::newRow("4 finished") << kSquare << false << QList<QPoint>() << false << "1-2 2-3 3-4 4-1";
    // Finishing adds the closing edge to handles that already exist: three edges become four while
    // the vertices stay the same in number.
    QTest::newRow("4 drawn, then finished") << kSquare << true << kSquare << false << "1-2 2-3 3-4 4-1";
    QTest::newRow("5 down to 3") << five << false << three << false << "1-2 2-3 3-1";
    QTest::newRow("3 up to 5") << three << false << five << false << "1-2 2-3 3-4 4-5 5-1";
    // Two vertices get a single edge even when finished. A closing edge 2-1 would lie on top of
    // 1-2.
    QTest::newRow("2 finished") << two << false << QList<QPoint>() << false << "1-2";
    QTest::newRow("3 down to 2") << three << false << two << false << "1-2";
    QTest::newRow("nothing yet, drawing") << QList<QPoint>() << true << QList<QPoint>() << true << "";
    QTest::newRow("1 being drawn") << QList<QPoint>{{0, 0}} << true << QList<QPoint>() << true << "";
}

void TestGraphicsCoverageItem::handlesFromLayer()
{
    QFETCH(QList<QPoint>, first);
    QFETCH(bool, firstDrawing);
    QFETCH(QList<QPoint>, then);
    QFETCH(bool, thenDrawing);
    QFETCH(QString, edges);
    PolygonOnPlan plan(first, firstDrawing);

    // A QPointer turns null when its object is destroyed, so these lists can tell later whether a
    // handle was really deleted. Plain pointers would give no sign of it.
    QList<QPointer<QObject>> before;
    for (QObject *vertex : plan.item->getVertices())
        before.append(vertex);
    const int edgesBefore = plan.item->getEdges().size();
    QList<QPointer<QObject>> edgesFirst;
    for (QObject *edge : plan.item->getEdges())
        edgesFirst.append(edge);

    const bool rebuilt = !then.isEmpty();
    if (rebuilt) {
        plan.layer->setPositions(then);
        plan.layer->setInProcessFlag(thenDrawing);
        plan.item->updateItem(plan.layer.get());
    }
    const QList<QPoint> positions = rebuilt ? then : first;

    QCOMPARE(edgeText(*plan.item), edges);
    QCOMPARE(plan.item->getVertices().size(), positions.size());
    for (int i = 0; i < positions.size(); ++i) {
        const GraphicsCoverageVertexItem *vertex = plan.vertex(i);
        QCOMPARE(vertex->getIndex(), i);
        // Converted back from the scene, so this checks both the handle's place and the conversion
        // to whole millimetres.
        QCOMPARE(plan.item->toModel(vertex->scenePos()), positions.at(i));
        // Handles can be selected only once the shape is finished.
        QCOMPARE(bool(vertex->flags() & QGraphicsItem::ItemIsSelectable), !(rebuilt ? thenDrawing : firstDrawing));
    }
    // Every edge joins two live handles of the shape and lies on them.
    for (const GraphicsCoverageEdgeItem *edge : plan.item->getEdges()) {
        QVERIFY(plan.item->getVertices().contains(edge->getVertex1()));
        QVERIFY(plan.item->getVertices().contains(edge->getVertex2()));
        // The line is in the edge's own coordinates and the positions are in the parent's. They
        // agree only while the edge itself stays at (0, 0) in the shape.
        QCOMPARE(edge->line(), QLineF(edge->getVertex1()->pos(), edge->getVertex2()->pos()));
    }
    // Surplus handles are deleted, not just forgotten.
    for (int i = positions.size(); i < before.size(); ++i)
        QVERIFY(before.at(i).isNull());
    int edgesGone = 0;
    for (const QPointer<QObject> &edge : edgesFirst)
        edgesGone += edge.isNull() ? 1 : 0;
    // Edges that are still needed must be reused, not replaced. From five vertices to three,
    // exactly 5 - 3 = 2 edges may disappear, and from three to five none, which is why the
    // difference is cut off at zero.
    QCOMPARE(edgesGone, qMax(0, edgesBefore - plan.item->getEdges().size()));

    // A finished shape's vertices can be dragged afterwards without touching a deleted handle.
    if (!plan.item->inProcess() && !positions.isEmpty()) {
        // The last vertex is the one to try, since it also carries the closing edge and is next to
        // where surplus handles were removed. A stale link to a deleted handle would be followed
        // here.
        plan.vertex(positions.size() - 1)->setPos(plan.vertex(positions.size() - 1)->pos() + QPointF(5, 5));
        QCOMPARE(plan.positions().size(), positions.size());
    }
}

void TestGraphicsCoverageItem::twoPositionsDrawNothing()
{
    PolygonOnPlan plan({{0, 0}, {1000, 0}});
    // Two points enclose no area, so there is nothing to fill or hit. The handles must still
    // appear on selection, so their visibility cannot depend on the shape having an area.
    QVERIFY(plan.item->shape().isEmpty());
    QVERIFY(plan.item->boundingRect().isEmpty());
    plan.item->setSelected(true);
    QVERIFY(plan.item->updateSelection());
    QVERIFY(plan.vertex(0)->isVisible());
    QVERIFY(plan.vertex(1)->isVisible());
    QVERIFY(plan.edge(0)->isVisible());
    QVERIFY(isBlank(renderItem(plan.item)));
}

void TestGraphicsCoverageItem::firstMovePlacesTheShape()
{
    PolygonOnPlan plan({}, true);
    QSignalSpy updates(plan.item, &GraphicsCoverageItem::UpdateData);
    QVERIFY(!plan.item->isPlaced());
    QVERIFY(plan.item->boundingRect().isEmpty());

    QVERIFY(sendMouse(plan.item, QEvent::GraphicsSceneMouseMove, QPointF(10, 20)));
    QVERIFY(plan.item->isPlaced());
    // The first move creates the first position from the cursor: scene (10, 20) becomes model
    // (100, -200). Later moves replace it, so the list stays at one entry.
    QCOMPARE(plan.positions(), (QList<QPoint>{{100, -200}}));
    QCOMPARE(codesOf(updates), QList<int>{eNotify::Update});

    // The rubber-band vertex follows the cursor.
    QVERIFY(sendMouse(plan.item, QEvent::GraphicsSceneMouseMove, QPointF(11, 21)));
    QCOMPARE(plan.positions(), (QList<QPoint>{{110, -210}}));

    // A finished shape ignores the drawing interface.
    plan.layer->setInProcessFlag(false);
    // The flag was changed in the layer alone, without updateItem(), so the item has to respect it
    // at the very next event.
    QVERIFY(!sendMouse(plan.item, QEvent::GraphicsSceneMouseMove, QPointF(50, 50)));
    QVERIFY(!click(plan.item, QPointF(50, 50)));
    QCOMPARE(plan.positions(), (QList<QPoint>{{110, -210}}));
}

void TestGraphicsCoverageItem::shortClickAddsVertex()
{
    PolygonOnPlan plan({{100, -200}}, true);
    QSignalSpy updates(plan.item, &GraphicsCoverageItem::UpdateData);

    QVERIFY(click(plan.item, QPointF(30, 40)));
    // The click moves the rubber-band vertex from (100, -200) to the clicked point, which fixes
    // it, and appends a copy as the new rubber band. Two equal positions are therefore correct
    // until the mouse moves again.
    QCOMPARE(plan.positions(), (QList<QPoint>{{300, -400}, {300, -400}}));
    QCOMPARE(codesOf(updates), (QList<int>{eNotify::Update, eNotify::Select}));
    QCOMPARE(plan.item->getVertices().size(), 2);
    QVERIFY(plan.item->inProcess());
}

void TestGraphicsCoverageItem::longPressAddsNothing()
{
    PolygonOnPlan plan({{100, -200}}, true);
    QSignalSpy updates(plan.item, &GraphicsCoverageItem::UpdateData);

    QVERIFY(sendMouse(plan.item, QEvent::GraphicsSceneMousePress, QPointF(30, 40)));
    QVERIFY(!plan.item->isLongPress());
    // No event is sent in between, so the state has to change by time alone. The macro keeps the
    // event loop running while it waits and returns as soon as the condition holds; 5000 ms is
    // only the upper limit.
    QTRY_VERIFY_WITH_TIMEOUT(plan.item->isLongPress(), 5000);
    QVERIFY(!sendMouse(plan.item, QEvent::GraphicsSceneMouseRelease, QPointF(30, 40)));
    QVERIFY(!plan.item->isLongPress());
    // Neither the press nor the late release may touch the layer, so the rubber band stays where
    // it was and no update is reported.
    QCOMPARE(plan.positions(), (QList<QPoint>{{100, -200}}));
    QCOMPARE(updates.count(), 0);

    // The next short click counts again.
    QVERIFY(click(plan.item, QPointF(30, 40)));
    QCOMPARE(plan.positions().size(), 2);
}

void TestGraphicsCoverageItem::closingClick_data()
{
    QTest::addColumn<double>("zoom");
    // Counts the vertices already placed, without the rubber band that the test appends to them.
    QTest::addColumn<int>("fixed");
    QTest::addColumn<double>("offset"); // scene units right of vertex 1
    QTest::addColumn<bool>("closes");
    QTest::newRow("on vertex 1") << 1.0 << 3 << 0.0 << true;
    QTest::newRow("12 pixels off") << 1.0 << 3 << 12.0 << true;
    QTest::newRow("13 pixels off") << 1.0 << 3 << 13.0 << false;
    // The catch distance is measured in view pixels, so the matching scene distance shrinks as the
    // zoom grows: 6 units * 2 = 12 pixels closes, and 7 * 2 = 14 does not. Zoomed out, 24 * 0.5 =
    // 12 closes again.
    QTest::newRow("zoomed in, 12 pixels off") << 2.0 << 3 << 6.0 << true;
    QTest::newRow("zoomed in, 14 pixels off") << 2.0 << 3 << 7.0 << false;
    QTest::newRow("zoomed out, 12 pixels off") << 0.5 << 3 << 24.0 << true;
    // Even a click exactly on vertex 1 does not close here, because two corners make no polygon.
    // It counts as an ordinary click and adds a vertex.
    QTest::newRow("two fixed vertices") << 1.0 << 2 << 0.0 << false;
    QTest::newRow("five fixed vertices") << 1.0 << 5 << 1.0 << true;
}

void TestGraphicsCoverageItem::closingClick()
{
    QFETCH(double, zoom);
    QFETCH(int, fixed);
    QFETCH(double, offset);
    QFETCH(bool, closes);
    const QList<QPoint> corners = {{0, 0}, {2000, 0}, {2000, -2000}, {0, -2000}, {-1000, -1000}};
    QList<QPoint> points = corners.mid(0, fixed);
    points.append(QPoint(-500, -300)); // the rubber band, under the cursor
    PolygonOnPlan plan(points, true);
    // Zoomed before the click, since the catch distance depends on the view's scale at that
    // moment.
    plan.view.scale(zoom, zoom);
    QSignalSpy updates(plan.item, &GraphicsCoverageItem::UpdateData);

    const QPointF clicked(offset, 0);
    QVERIFY(click(plan.item, clicked));
    QCOMPARE(codesOf(updates), (QList<int>{eNotify::Update, eNotify::Select}));
    if (closes) {
        // Closing drops the rubber-band position, so only the fixed corners remain, each with one
        // edge.
        QCOMPARE(plan.positions(), corners.mid(0, fixed));
        QVERIFY(!plan.layer->contains(kInProcess));
        QCOMPARE(plan.item->getVertices().size(), fixed);
        QCOMPARE(plan.item->getEdges().size(), fixed);
    } else {
        const QPoint at = plan.item->toModel(clicked);
        // With an offset of 13 at zoom 1, "at" is (130, 0). The rubber band is fixed there and its
        // copy becomes the next rubber band.
        QCOMPARE(plan.positions(), corners.mid(0, fixed) + (QList<QPoint>{at, at}));
        QVERIFY(plan.item->inProcess());
    }
}

void TestGraphicsCoverageItem::draggingWritesOnlyFinishedShapes_data()
{
    QTest::addColumn<bool>("drawing");
    QTest::addColumn<bool>("wholeShape");
    QTest::newRow("vertex of a finished shape") << false << false;
    QTest::newRow("finished shape") << false << true;
    QTest::newRow("vertex of a shape being drawn") << true << false;
    QTest::newRow("shape being drawn") << true << true;
}

void TestGraphicsCoverageItem::draggingWritesOnlyFinishedShapes()
{
    QFETCH(bool, drawing);
    QFETCH(bool, wholeShape);
    PolygonOnPlan plan(kSquare, drawing);
    QSignalSpy updates(plan.item, &GraphicsCoverageItem::UpdateData);

    if (wholeShape)
        plan.item->setPos(plan.item->pos() + QPointF(10, 5));
    else
        plan.vertex(2)->setPos(plan.vertex(2)->pos() + QPointF(10, 5));

    QList<QPoint> expected = kSquare;
    if (!drawing) {
        for (int i = 0; i < expected.size(); ++i) {
            if (wholeShape || i == 2)
                expected[i] += QPoint(100, -50);
        }
    }
    QCOMPARE(plan.positions(), expected);
    // An update is expected exactly when the layer was written, so a shape being drawn must stay
    // silent.
    QCOMPARE(updates.isEmpty(), drawing);
    // A finished shape is rebuilt from the layer it wrote; a shape being drawn keeps its
    // handles where they were dragged.
    for (int i = 0; i < expected.size(); ++i) {
        const QPoint dragged = drawing && (wholeShape || i == 2) ? QPoint(100, -50) : QPoint();
        QCOMPARE(plan.item->toModel(plan.vertex(i)->scenePos()), expected.at(i) + dragged);
    }
}

void TestGraphicsCoverageItem::vertexLabel()
{
    PolygonOnPlan plan(kSquare);
    GraphicsCoverageVertexItem *third = plan.vertex(2);
    const auto drawn = [third] {
        TextRecorder device;
        QPainter painter(&device);
        // The default font size differs between systems, so the label's size is measured as an
        // increase over the painter's own font.
        const double base = painter.font().pointSizeF();
        third->paint(&painter, nullptr, nullptr);
        painter.end();
        const QList<TextRecorder::Text> texts = device.texts();
        // Any number of texts other than one is reported as a count, so that a missing or doubled
        // label gives a readable failure.
        return texts.size() == 1 ? QStringLiteral("%1 +%2 %3")
                                       .arg(texts.first().text)
                                       .arg(texts.first().font.pointSizeF() - base)
                                       .arg(texts.first().font.bold() ? "bold" : "plain")
                                 : QStringLiteral("%1 texts").arg(texts.size());
    };
    QCOMPARE(drawn(), QStringLiteral("3 +2 bold"));
    // The label must follow the index, shown as index + 1, and not a text fixed at creation.
    third->setIndex(0);
    QCOMPARE(drawn(), QStringLiteral("1 +2 bold"));
    plan.item->setSelected(true);
    plan.item->updateSelection();
    third->setSelected(true);
    QCOMPARE(drawn(), QStringLiteral("1 +4 bold"));

    // Blue at rest, orange while selected.
    QVERIFY(sameColor(pixelAt(renderItem(third), QPointF(-9, 0)), QColor(255, 154, 19), 1));
    third->setSelected(false);
    QVERIFY(sameColor(pixelAt(renderItem(third), QPointF(-9, 0)), QColor(33, 150, 243), 1));
}

void TestGraphicsCoverageItem::vertexHighlight()
{
    PolygonOnPlan plan(kSquare, true);
    plan.item->updateSelection();
    GraphicsCoverageVertexItem *vertex = plan.vertex(1);
    const auto hover = [&plan, vertex](QEvent::Type type) {
        // Sends the event straight to the vertex, so neither a real cursor nor the item's place in
        // the view matters, and returns the radius that results.
        QGraphicsSceneHoverEvent event(type);
        plan.scene()->sendEvent(vertex, &event);
        return vertex->getRadius();
    };

    // While the shape is drawn its vertices stay small.
    QCOMPARE(hover(QEvent::GraphicsSceneHoverEnter), 12.0);
    QCOMPARE(hover(QEvent::GraphicsSceneHoverLeave), 12.0);

    plan.layer->setInProcessFlag(false);
    plan.item->updateItem(plan.layer.get());
    QCOMPARE(hover(QEvent::GraphicsSceneHoverEnter), 16.0);
    // The bounds reach 1.5 times the radius: 24 for 16 here, and 18 for 12 at the end. They have
    // to change with the radius, or Qt would repaint too small an area and leave traces behind.
    QCOMPARE(vertex->boundingRect(), QRectF(-24, -24, 48, 48));
    QCOMPARE(hover(QEvent::GraphicsSceneHoverLeave), 12.0);

    vertex->setSelected(true);
    QCOMPARE(vertex->getRadius(), 16.0);
    // Leaving with the mouse must not shrink a selected vertex. It stays large until it is
    // deselected as well.
    QCOMPARE(hover(QEvent::GraphicsSceneHoverLeave), 16.0);
    vertex->setSelected(false);
    QCOMPARE(vertex->getRadius(), 12.0);
    QCOMPARE(vertex->boundingRect(), QRectF(-18, -18, 36, 36));
}

void TestGraphicsCoverageItem::edgesFollowTheirVertices()
{
    PolygonOnPlan plan(kSquare);
    GraphicsCoverageEdgeItem *first = plan.edge(0);   // 1-2
    GraphicsCoverageEdgeItem *closing = plan.edge(3); // 4-1

    plan.vertex(0)->setPos(QPointF(-10, 7));
    // Vertex 1 is the start of edge 1-2 and the end of edge 4-1, so one move has to update a
    // different end of each.
    QCOMPARE(first->line().p1(), QPointF(-10, 7));
    QCOMPARE(closing->line().p2(), QPointF(-10, 7));
    QCOMPARE(plan.positions().first(), QPoint(-100, -70));

    // Re-pointed from vertex 2 to vertex 3, the edge leaves vertex 2 alone (until the shape
    // is rebuilt from its layer, which puts it back).
    plan.rebuilds = false;
    // Rebuilding is off here because the next drag reports an update, and a rebuild would link the
    // edge to vertex 2 again before the comparison.
    first->setVertex2(plan.vertex(2));
    QCOMPARE(first->line().p2(), plan.vertex(2)->pos());
    plan.vertex(1)->setPos(QPointF(55, -5));
    // Shows that the old link was really released. If vertex 2 still told this edge about its
    // moves, the end would jump to (55, -5).
    QCOMPARE(first->line().p2(), plan.vertex(2)->pos());
    plan.vertex(2)->setPos(QPointF(120, 130));
    QCOMPARE(first->line().p2(), QPointF(120, 130));
}

void TestGraphicsCoverageItem::edgeHover()
{
    PolygonOnPlan plan(kSquare);
    plan.item->setSelected(true);
    plan.item->updateSelection();
    GraphicsCoverageEdgeItem *edge = plan.edge(1);
    QCOMPARE(edge->pen().color(), QColor(Qt::black));
    QCOMPARE(edge->pen().width(), 2);
    QCOMPARE(edge->pen().style(), Qt::DashLine);
    QVERIFY(edge->acceptHoverEvents());

    QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
    plan.scene()->sendEvent(edge, &enter);
    QCOMPARE(edge->pen().color(), QColor(Qt::yellow));
    QCOMPARE(edge->pen().width(), 3);
    QCOMPARE(edge->pen().style(), Qt::DashLine);

    QGraphicsSceneHoverEvent leave(QEvent::GraphicsSceneHoverLeave);
    plan.scene()->sendEvent(edge, &leave);
    QCOMPARE(edge->pen().color(), QColor(Qt::black));
    QCOMPARE(edge->pen().width(), 2);

    plan.item->setSelected(false);
    // Deselecting the shape alone switches the line to solid, without another call to
    // updateSelection().
    QCOMPARE(edge->pen().style(), Qt::SolidLine);

    // While drawing, edges do not react to the mouse.
    plan.layer->setInProcessFlag(true);
    // The same edge is used after this rebuild, so the test relies on that object being kept.
    // Index 1 suits this: four vertices being drawn have the edges 1-2, 2-3 and 3-4, but no
    // closing 4-1.
    plan.item->updateItem(plan.layer.get());
    QVERIFY(!edge->acceptHoverEvents());
}

void TestGraphicsCoverageItem::edgeDoubleClickInsertsVertex()
{
    const QString name = QStringLiteral("action_coverage_insert_vertex");
    // Precondition for the first double click, which has to find no such action. The action is
    // bound only after that.
    QVERIFY(!ActionManager::getInstance()->findAction(name));
    PolygonOnPlan plan(kSquare);
    plan.item->setSelected(true);
    plan.item->updateSelection();
    const auto doubleClick = [&plan](const QPointF &at) {
        QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMouseDoubleClick);
        event.setScenePos(at);
        event.setButton(Qt::LeftButton);
        event.setButtons(Qt::LeftButton);
        plan.scene()->sendEvent(plan.edge(0), &event);
    };
    doubleClick(QPointF(50, 0)); // nothing to ask: no failure either
    QCOMPARE(plan.positions(), kSquare);

    QAction action;
    action.setObjectName(name);
    ActionManager::getInstance()->bindButton(nullptr, &action);
    QSignalSpy triggered(&action, &QAction::triggered);
    QPointF pointWhenTriggered;
    // Reads the property inside the slot, so the point must be set before the action is triggered.
    // Setting it afterwards would leave the value seen here empty.
    connect(&action, &QAction::triggered, this, [&] { pointWhenTriggered = action.property("point").toPointF(); });
    doubleClick(QPointF(42.5, 0.25));
    QCOMPARE(triggered.count(), 1);
    // The point is passed on as clicked: it is neither rounded to whole units nor moved onto the
    // edge, which runs along y = 0.
    QCOMPARE(pointWhenTriggered, QPointF(42.5, 0.25));
}

void TestGraphicsCoverageItem::edgeDrawsNoSelectionFrame()
{
    PolygonOnPlan plan({{0, 0}, {400, -400}, {-400, -400}});
    plan.item->setSelected(true);
    plan.item->updateSelection();
    GraphicsCoverageEdgeItem *edge = plan.edge(0); // (0, 0) to (40, 40)
    edge->setSelected(true);
    // Makes sure the edge really is selected, as otherwise the missing frame would prove nothing.
    QVERIFY(edge->isSelected());

    const QImage image = renderItem(edge, true);
    QVERIFY(qAlpha(pixelAt(image, QPointF(20, 20)).rgba()) > 0);
    // Qt's frame would run along the bounding rectangle, far from the diagonal there.
    for (int x = 8; x <= 38; ++x)
        QCOMPARE(qAlpha(pixelAt(image, QPointF(x, 0)).rgba()) + qAlpha(pixelAt(image, QPointF(x, 1)).rgba()), 0);
    // The right-hand side in the same way: it stops at y = 32, where the diagonal is still seven
    // pixels from column 39.
    for (int y = 2; y <= 32; ++y)
        QCOMPARE(qAlpha(pixelAt(image, QPointF(40, y)).rgba()) + qAlpha(pixelAt(image, QPointF(39, y)).rgba()), 0);
}

void TestGraphicsCoverageItem::vertexDoubleClickOpensDialog()
{
    PolygonOnPlan plan(kSquare);
    plan.item->setSelected(true);
    plan.item->updateSelection();
    QString seen;
    QTimer closer;
    closer.setInterval(10);
    // The double click below does not return while the modal dialog is open, so the dialog has to
    // be read and closed from a timer that runs in its event loop. Until the dialog is active the
    // cast gives null and the timer simply tries again.
    connect(&closer, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<CoverageVertexDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before the dialog is closed, so that the timer does not fire again during or
        // after closing.
        closer.stop();
        // The texts are copied while the dialog is certainly still alive, before reject() ends it.
        seen = dialog->windowTitle() + QLatin1Char('|') + dialog->findChild<QLabel *>(QStringLiteral("label_poly"))->text();
        dialog->reject();
    });
    closer.start();

    QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMouseDoubleClick);
    event.setScenePos(plan.vertex(1)->scenePos());
    event.setButton(Qt::LeftButton);
    event.setButtons(Qt::LeftButton);
    plan.scene()->sendEvent(plan.vertex(1), &event);

    // The dialog counts from 1 like the handles, so index 1 appears as #2. If no dialog was ever
    // caught, the string is still empty and this fails.
    QCOMPARE(seen, QStringLiteral("Edit Coverage Shape Vertex|Coordinates of the selected vertex (#2):"));
    // Rejecting the dialog must leave the layer as it was.
    QCOMPARE(plan.positions(), kSquare);
}

// The test class is defined in a source file and uses Q_OBJECT, so its moc output has to be
// included below, after the class definition.
MORVANDE_TEST_MAIN(TestGraphicsCoverageItem)
#include "tst_graphicscoverageitem.moc"
