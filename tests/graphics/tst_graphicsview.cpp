#include "app/actionmanager.h"
#include "app/startup.h"
#include "app/vornsetting.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"
#include "document/floorplan.h"
#include "document/location.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsnodesgroupitem.h"
#include "graphics/graphicsrasterimageitem.h"
#include "graphics/graphicstrackitem.h"
#include "graphics/imagemanager.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsview.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/imagechecks.h"
#include "support/planpicture.h"
#include "support/recordingpaintdevice.h"
#include "support/testenvironment.h"

#include <QAction>
#include <QApplication>
#include <QGraphicsEllipseItem>
#include <QGraphicsRectItem>
#include <QLabel>
#include <QPaintEngine>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QWindow>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using Labels = QVector<QPair<QString, QPointF>>;
using LabelLists = QVector<Labels>;

const char *const kCheckable[] = {"action_image_editor", "action_zoom_ruller", "action_coverage_insert_shape",
                                  "action_diagram_create_item"};

QAction *action(const char *name)
{
    return ActionManager::getInstance()->findAction(QString::fromLatin1(name));
}

template <typename T>
T *child(const QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qWarning("no child %s", name);
    return found;
}

// The demo-sized workspace view: a project with a hall plan (scale 0.1, a 64 × 48 picture)
// bound to a view whose viewport has a known size.
struct PlanView
{
    explicit PlanView(const QString &json = QString(), QSize viewport = QSize(600, 400))
        : document(DocumentBuilder::build(json))
    {
        view.setFrameShape(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(viewport);
        view.setDocument(document.get());
        plan = DocumentBuilder::plan(document.get(), QStringLiteral("Hall"));
    }

    bool show()
    {
        view.show();
        return QTest::qWaitForWindowExposed(&view);
    }

    // One paint of the canvas as the screen would ask for it.
    void paint() { view.viewport()->repaint(); }

    GraphicsScene *scene() const { return view.getScene(); }

    std::unique_ptr<Document> document;
    GraphicsView view;
    FloorPlan *plan = nullptr;
};

// Draws the view's grid into a recording device; lines come back in pixels from the scene
// origin.
struct RecordedGrid
{
    explicit RecordedGrid(GraphicsView &view)
        : device(view.viewport()->size())
        , spy(&view, &GraphicsView::gridPainted)
    {
        QPainter painter(&device);
        painter.setTransform(view.viewportTransform());
        view.drawGrid(&painter);
        painter.end();
        const QPointF origin = view.viewportTransform().map(QPointF(0, 0));
        device.setBase(QTransform::fromTranslate(origin.x(), origin.y()));
    }

    QList<RecordingPaintDevice::Line> linesOfWidth(double width) const
    {
        QList<RecordingPaintDevice::Line> result;
        for (const RecordingPaintDevice::Line &line : device.lines()) {
            if (line.pen.widthF() == width)
                result.append(line);
        }
        return result;
    }

    // The labels of one orientation: [0] labelled lines, [1] major lines.
    LabelLists labels(int orientation) const
    {
        for (const QList<QVariant> &emitted : spy) {
            if (emitted.at(2).toInt() == orientation)
                return emitted.at(0).value<LabelLists>();
        }
        return {};
    }

    RecordingPaintDevice device;
    QSignalSpy spy;
};

QStringList texts(const Labels &labels)
{
    QStringList result;
    for (const QPair<QString, QPointF> &label : labels)
        result.append(label.first);
    return result;
}

// A translucent rectangle that keeps, for every paint, the device pixels the painter may touch.
class ClipRecordingRect : public QGraphicsRectItem
{
public:
    using QGraphicsRectItem::QGraphicsRectItem;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override
    {
        clips.append(painter->paintEngine()->systemClip());
        QGraphicsRectItem::paint(painter, option, widget);
    }
    QList<QRegion> clips;
};

// Counts the paint events a widget gets.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget)
    {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

// Moves the mouse as a person does; the platform ignores a move to where it already is.
void moveMouse(QWidget *widget, const QPoint &to)
{
    if (QCursor::pos() == widget->mapToGlobal(to))
        QTest::mouseMove(widget, to + QPoint(1, 1));
    QTest::mouseMove(widget, to);
}

// A press, moves in steps and a release of the left button, as a person drags.
void dragWithMouse(QWidget *widget, const QPoint &from, const QPoint &to, int steps = 6)
{
    const auto send = [widget](QEvent::Type type, const QPoint &at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= steps; ++step)
        send(QEvent::MouseMove, from + (to - from) * step / steps, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

void sendWheel(GraphicsView &view, QPoint angleDelta)
{
    const QPointF at = view.viewport()->rect().center();
    QWheelEvent event(at, view.viewport()->mapToGlobal(at.toPoint()), QPoint(), angleDelta, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &event);
}

QPoint sliderHandleCentre(QSlider *slider)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    option.upsideDown = !slider->invertedAppearance();
    option.subControls = QStyle::SC_SliderHandle;
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
}

// The place model's announcements, in order.
struct PlaceEvents
{
    explicit PlaceEvents(PlaceModel *places)
    {
        connection = QObject::connect(places, &PlaceModel::NotifyEvent,
                                      [this](eNotify code, IProperties *item) { events.append({code, item}); });
    }
    ~PlaceEvents() { QObject::disconnect(connection); }
    int count() const { return events.size(); }

    QList<QPair<eNotify, IProperties *>> events;
    QMetaObject::Connection connection;
};

double transformScale(const GraphicsView &view)
{
    return view.transform().m11();
}

// Two anchors, a tag and two tags at one spot (shown as a group), on the hall's plan in a view
// that shows it: the project is current.
struct TipPlan : PlanView
{
    TipPlan()
        : PlanView(QStringLiteral(R"({
            "anchors": [{"name": "A1", "area": "Hall", "mac": "00AA000000000001", "x": 1000, "y": -1000},
                        {"name": "A2", "area": "Hall", "mac": "00AA000000000002", "x": 5000, "y": -1000}],
            "trackables": [{"name": "T1", "area": "Hall", "mac": "00BB000000000001", "x": 1000, "y": -3500},
                           {"name": "T2", "area": "Hall", "mac": "00BB000000000002", "x": 5000, "y": -3500},
                           {"name": "T3", "area": "Hall", "mac": "00BB000000000003", "x": 5000, "y": -3500}]})"))
    {
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        for (TrackableObject *trackable : document->getNodesModel()->getAllTracks())
            trackable->insert(QStringLiteral("show"), true);
        view.setFloorPlan(plan);
    }

    NodesModel *nodes() const { return document->getNodesModel(); }
    Anchor *anchor(const char *name) const { return DocumentBuilder::anchor(document.get(), QString::fromLatin1(name)); }
    TrackableObject *tag(const char *name) const
    {
        return DocumentBuilder::trackable(document.get(), QString::fromLatin1(name));
    }
    GraphicsAnchorItem *marker(const char *name) const { return scene()->graphicsAnchorGet(QString::fromLatin1(name)); }
    // Where the tip of A1, T1 or the group is asked for.
    QPointF pointOf(const QString &target) const
    {
        if (target == QLatin1String("group"))
            return scene()->graphicsGroupGetAll().isEmpty() ? QPointF() : scene()->graphicsGroupGetAll().first()->scenePos();
        if (GraphicsTrackItem *tag = scene()->graphicsTrackableGet(target))
            return tag->scenePos();
        return marker(qPrintable(target))->scenePos();
    }

    // Rests the pointer on a scene point until the tip comes; its text, empty when none.
    QString tipAt(const QPointF &scenePoint)
    {
        // The view may still have work queued (a marker dragged beyond the scene's rect has
        // the view scrolled back in place once the scroll bars settle), and moving the pointer
        // lets it run: the tip is asked where the view shows the point once that is done.
        QCoreApplication::sendPostedEvents();
        moveMouse(view.viewport(), view.mapFromScene(scenePoint));
        QCoreApplication::sendPostedEvents();
        const QPoint at = view.mapFromScene(scenePoint);
        QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
        QApplication::sendEvent(view.viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    CurrentDocumentReset reset;
};

// The position row of a marker's tool tip.
QString positionRow(const GraphicsNodeBaseItem *item)
{
    const QList<double> pos = item->getRealPos();
    return QStringLiteral("%1, %2, %3").arg(pos.at(0), 0, 'f', 3).arg(pos.at(1), 0, 'f', 3).arg(pos.at(2), 0, 'f', 3);
}

// An edit made while the plan shows; the text its tip must show then.
using TipEdit = std::function<QString(TipPlan &)>;

} // namespace

Q_DECLARE_METATYPE(TipEdit)

class TestGraphicsView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void overlayControls();
    void wheelZoomsByNotches_data();
    void wheelZoomsByNotches();
    void minimiseAndRestoreKeepThePlanInPlace_data();
    void minimiseAndRestoreKeepThePlanInPlace();
    void joystickZoomsWhileHeldOverTheSlider_data();
    void joystickZoomsWhileHeldOverTheSlider();
    void planOpensAtItsStoredZoom_data();
    void planOpensAtItsStoredZoom();
    void zoomIsStoredWithoutAChangeFlag();
    void leavingWinlocBringsBackTheZoom();
    void fitAndScaleStayFinite_data();
    void fitAndScaleStayFinite();
    void fitNeedsSomethingToFitAndRoomToFitIt();
    void gridAtPlanScaleTenthOfAMetre();
    void gridIsPaintedWithEveryCanvasPaint();
    void onlyAWholeRepaintSpacesTheTimedRepaint();
    void farApartChangesRepaintInPatches();
    void gridFollowsTheZoomInPowersOfTen_data();
    void gridFollowsTheZoomInPowersOfTen();
    void unusableScaleDrawsNoGrid_data();
    void unusableScaleDrawsNoGrid();
    void distantOriginDrawsOnlyVisibleLines();
    void readoutShowsTheCursorInMetres();
    void readoutFollowsThePlanUnderAStillPointerWhenResized();
    void readoutShowsWholeInANarrowView_data();
    void readoutShowsWholeInANarrowView();
    void selectionModeIsStoredAndRestored();
    void drawingActionsBlockTheRubberBand_data();
    void drawingActionsBlockTheRubberBand();
    void secondDocumentDoesNotConnectTheBlockTwice();
    void pictureCommandsFollowThePlansPicture_data();
    void pictureCommandsFollowThePlansPicture();
    void movingThePictureWritesOnlyTheChangedOffset();
    void scaleLineLengthBecomesThePlansScale();
    void f5RebuildsTheCanvasAndResizingRegroups();
    void backspaceGoesUpFromAnAreaToItsSite_data();
    void backspaceGoesUpFromAnAreaToItsSite();
    void toolTipShowsTheMarkerAsItIs_data();
    void toolTipShowsTheMarkerAsItIs();
    void closingTipIsNotCalledBackByAChange_data();
    void closingTipIsNotCalledBackByAChange();
    void groupStaysAmongItsTagsWhateverTheViewDoes_data();
    void groupStaysAmongItsTagsWhateverTheViewDoes();
    void endedGroupLeavesNothingWhereItWas();
    void manyStillChangesRedrawOnlyWhereTheyAre();

private:
    QList<QAction *> m_actions;
};

void TestGraphicsView::initTestCase()
{
    StartUp::registerMetaTypes();
    qRegisterMetaType<LabelLists>();
    for (const char *name : kCheckable) {
        auto *registered = new QAction(this);
        registered->setObjectName(QString::fromLatin1(name));
        registered->setCheckable(true);
        ActionManager::getInstance()->bindButton(nullptr, registered);
        m_actions.append(registered);
    }
}

void TestGraphicsView::cleanupTestCase()
{
    // The store decodes on worker threads; none may outlive the program.
    ImageManager::destroy();
}

void TestGraphicsView::init()
{
    for (QAction *registered : qAsConst(m_actions)) {
        const QSignalBlocker blocker(registered);
        registered->setChecked(false);
        registered->setEnabled(true);
    }
    VornSetting::getInstance()->remove(QStringLiteral("drag_mode"));
}

void TestGraphicsView::overlayControls()
{
    GraphicsView view;
    auto *fit = child<QToolButton>(&view, "btnFit");
    auto *scroll = child<QToolButton>(&view, "btnScrollDragMode");
    auto *selection = child<QToolButton>(&view, "btnSelectionDragMode");
    QVERIFY(fit && scroll && selection);
    QCOMPARE(fit->toolTip(), QStringLiteral("Fit"));
    QCOMPARE(scroll->toolTip(), QStringLiteral("Scroll drag mode"));
    QCOMPARE(selection->toolTip(), QStringLiteral("Selection drag mode"));
    for (QToolButton *button : {fit, scroll, selection})
        QVERIFY2(!button->icon().pixmap(32, 32).isNull(), qPrintable(button->objectName()));
    QVERIFY(!fit->isCheckable());
    QVERIFY(scroll->isChecked());
    QVERIFY(!selection->isChecked());

    auto *slider = child<QSlider>(&view, "sliderZoomJoystick");
    QVERIFY(slider);
    QCOMPARE(slider->orientation(), Qt::Vertical);
    QCOMPARE(slider->minimum(), 1);
    QCOMPARE(slider->maximum(), 16);
    QCOMPARE(slider->value(), 8);
    auto *timer = child<QTimer>(&view, "zoomJoystickTimer");
    QVERIFY(timer && timer->isActive());
    QCOMPARE(timer->interval(), 30);

    QCOMPARE(child<QLabel>(&view, "labelCursorPosition")->text(), QStringLiteral("0.000, 0.000"));
    QCOMPARE(view.getScene()->parent(), &view);
    QVERIFY(view.hasMouseTracking());
    QVERIFY(view.acceptDrops());
}

void TestGraphicsView::wheelZoomsByNotches_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<bool>("gridDrawn");
    QTest::addColumn<QPoint>("angleDelta");
    QTest::addColumn<double>("factor");

    const double in = std::pow(2.0, 0.12);
    const double out = std::pow(2.0, -0.12);
    QTest::newRow("notch up, 0.1 m grid") << 1.0 << true << QPoint(0, 120) << in;
    QTest::newRow("notch down, 0.1 m grid") << 1.0 << true << QPoint(0, -120) << out;
    QTest::newRow("horizontal wheel") << 1.0 << true << QPoint(-120, 0) << out;
    QTest::newRow("no turn") << 1.0 << true << QPoint(0, 0) << 1.0;
    QTest::newRow("notch up, no grid yet") << 1.0 << false << QPoint(0, 120) << 1.0;
    QTest::newRow("notch down, no grid yet") << 1.0 << false << QPoint(0, -120) << out;
    // 20 pixels a scene unit: 20 pixels between 0.01 m lines; zooming in goes on.
    QTest::newRow("notch up, 0.01 m grid") << 20.0 << true << QPoint(0, 120) << in;
    // 200 pixels a scene unit: the grid settles on 0.001 m, the deepest zoom.
    QTest::newRow("notch up, 0.001 m grid") << 200.0 << true << QPoint(0, 120) << 1.0;
    QTest::newRow("notch down, 0.001 m grid") << 200.0 << true << QPoint(0, -120) << out;
}

void TestGraphicsView::wheelZoomsByNotches()
{
    QFETCH(double, zoom);
    QFETCH(bool, gridDrawn);
    QFETCH(QPoint, angleDelta);
    QFETCH(double, factor);

    PlanView fixture;
    fixture.view.setFloorPlan(fixture.plan);
    fixture.view.scaleView(zoom);
    if (gridDrawn) {
        QVERIFY(fixture.show());
        fixture.paint();
        QVERIFY(fixture.view.gridStep() > 0);
    }
    QCOMPARE(fixture.view.gridStep() > 0, gridDrawn);
    const QPointF centre = fixture.view.mapToScene(fixture.view.viewport()->rect().center());

    sendWheel(fixture.view, angleDelta);
    const double expected = zoom * factor;
    QVERIFY(qFuzzyCompare(fixture.scene()->scale(), expected));
    QVERIFY(qFuzzyCompare(transformScale(fixture.view), expected));
    QCOMPARE(fixture.view.transform().m12(), 0.0);
    QVERIFY(qFuzzyCompare(fixture.view.transform().m22(), expected));
    if (gridDrawn) {
        // The point under the mouse stays where it was.
        const QPointF after = fixture.view.mapToScene(fixture.view.viewport()->rect().center());
        QVERIFY2(QLineF(centre, after).length() * expected < 2, qPrintable(QStringLiteral("moved %1 px")
                                                                               .arg(QLineF(centre, after).length() * expected)));
    }
}

void TestGraphicsView::minimiseAndRestoreKeepThePlanInPlace_data()
{
    QTest::addColumn<QPoint>("pan");
    QTest::newRow("down and left") << QPoint(-25, 11);
    QTest::newRow("down and right") << QPoint(12, 71);
    QTest::newRow("up") << QPoint(-1, -36);
    QTest::newRow("across only") << QPoint(-37, 0);
    QTest::newRow("no pan") << QPoint(0, 0);
}

// After a pan with the hand, at any zoom, the window minimised and restored shows the plan
// where it was, to the pixel.
void TestGraphicsView::minimiseAndRestoreKeepThePlanInPlace()
{
    QFETCH(QPoint, pan);
    PlanView fixture(R"({"anchors": [{"name": "A1", "area": "Hall", "x": 1500, "y": 700}]})", QSize(601, 401));
    fixture.view.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    fixture.view.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    fixture.view.setFloorPlan(fixture.plan);
    QVERIFY(fixture.show());
    fixture.view.setDragMode(QGraphicsView::ScrollHandDrag);
    const QPoint from = fixture.view.viewport()->rect().center();
    for (int notch = 0; notch < 24; ++notch) {
        fixture.view.scaleView(2 * std::pow(2.0, 0.12 * notch));
        dragWithMouse(fixture.view.viewport(), from, from + pan);
        QApplication::processEvents();
        const QTransform shown = fixture.view.viewportTransform();

        fixture.view.showMinimized();
        QTRY_VERIFY(fixture.view.isMinimized());
        fixture.view.showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.view));
        QApplication::processEvents();
        const QPointF moved = fixture.view.viewportTransform().map(QPointF(0, 0)) - shown.map(QPointF(0, 0));
        QVERIFY2(moved.isNull(), qPrintable(QStringLiteral("zoomed in %1 notches: moved by %2, %3")
                                                .arg(notch).arg(moved.x()).arg(moved.y())));
    }
}

void TestGraphicsView::joystickZoomsWhileHeldOverTheSlider_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("overTheSlider");
    QTest::addColumn<double>("factor");

    QTest::newRow("held at 16") << 16 << true << std::pow(1.006, 8);
    QTest::newRow("held at 1") << 1 << true << std::pow(1.012, -7);
    QTest::newRow("held at 12") << 12 << true << std::pow(1.006, 4);
    QTest::newRow("held at 8") << 8 << true << 1.0;
    QTest::newRow("held at 16, mouse gone") << 16 << false << 1.0;
}

void TestGraphicsView::joystickZoomsWhileHeldOverTheSlider()
{
    QFETCH(int, position);
    QFETCH(bool, overTheSlider);
    QFETCH(double, factor);

    PlanView fixture;
    QVERIFY(fixture.show());
    fixture.view.setFloorPlan(fixture.plan);
    fixture.paint();
    QVERIFY(fixture.view.gridStep() >= 0.01);
    auto *slider = child<QSlider>(&fixture.view, "sliderZoomJoystick");
    const QPoint handle = sliderHandleCentre(slider);
    moveMouse(fixture.view.viewport(), fixture.view.viewport()->rect().center());
    if (overTheSlider) {
        moveMouse(slider, handle);
        QVERIFY(slider->underMouse());
    }
    QCOMPARE(slider->underMouse(), overTheSlider);
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, handle);
    QVERIFY(slider->isSliderDown());
    slider->setSliderPosition(position);
    QCOMPARE(slider->value(), position);

    // Ticks run on the timer; two reads with a tick between and nothing else.
    for (int tick = 0; tick < 3; ++tick) {
        const double before = fixture.scene()->scale();
        fixture.view.slotOnZoomJoystickSliderMoved();
        QVERIFY2(qFuzzyCompare(fixture.scene()->scale(), before * factor),
                 qPrintable(QStringLiteral("tick %1: %2 → %3").arg(tick).arg(before).arg(fixture.scene()->scale())));
        QVERIFY(qFuzzyCompare(transformScale(fixture.view), fixture.scene()->scale()));
    }
    if (!overTheSlider) {
        QCOMPARE(slider->value(), 8);
        QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, handle);
        return;
    }
    // The timer drives the same ticks by itself.
    if (factor != 1.0) {
        const double held = fixture.scene()->scale();
        QTRY_VERIFY(fixture.scene()->scale() != held);
    }

    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, sliderHandleCentre(slider));
    QCOMPARE(slider->value(), 8);
    const double released = fixture.scene()->scale();
    slider->setValue(16);
    fixture.view.slotOnZoomJoystickSliderMoved();
    QCOMPARE(fixture.scene()->scale(), released);
    QCOMPARE(slider->value(), 8);
}

void TestGraphicsView::planOpensAtItsStoredZoom_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("fitted");

    QTest::newRow("0.5") << QVariant(0.5) << false;
    QTest::newRow("none") << QVariant() << true;
    QTest::newRow("0") << QVariant(0.0) << true;
    QTest::newRow("-1") << QVariant(-1.0) << true;
    QTest::newRow("NaN") << QVariant(std::numeric_limits<double>::quiet_NaN()) << true;
    QTest::newRow("infinite") << QVariant(std::numeric_limits<double>::infinity()) << true;
    QTest::newRow("text") << QVariant(QStringLiteral("large")) << true;
}

void TestGraphicsView::planOpensAtItsStoredZoom()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, fitted);

    PlanView fixture;
    if (stored.isValid())
        fixture.plan->insert("current_scale", stored);
    fixture.view.setFloorPlan(fixture.plan);

    const double scale = fixture.scene()->scale();
    QVERIFY(std::isfinite(scale) && scale > 0);
    QVERIFY(qFuzzyCompare(transformScale(fixture.view), scale));
    if (!fitted) {
        QCOMPARE(scale, stored.toDouble());
        return;
    }
    const QRectF rect = fixture.scene()->calcSceneRect();
    const QSize port = fixture.view.viewport()->size();
    QCOMPARE(fixture.scene()->sceneRect(), rect);
    QVERIFY(qFuzzyCompare(scale, qMin(port.width() / rect.width(), port.height() / rect.height())));
    QCOMPARE(fixture.plan->getDouble("current_scale"), scale);
}

void TestGraphicsView::zoomIsStoredWithoutAChangeFlag()
{
    PlanView fixture;
    QVERIFY(fixture.show());
    fixture.view.setFloorPlan(fixture.plan);
    PlaceEvents places(fixture.document->getPlaceModel());
    fixture.paint();
    sendWheel(fixture.view, QPoint(0, -120));
    sendWheel(fixture.view, QPoint(0, -120));
    QCOMPARE(fixture.plan->getDouble("current_scale"), fixture.scene()->scale());
    QCOMPARE(fixture.plan->getChangedFlags(), 0);
    QCOMPARE(places.count(), 0);

    // Shown again later, the plan comes back at that zoom.
    const double zoom = fixture.scene()->scale();
    fixture.view.setFloorPlan(nullptr);
    fixture.view.scaleView(3);
    fixture.view.setFloorPlan(fixture.plan);
    QCOMPARE(fixture.scene()->scale(), zoom);
}

// The localisation mode fits the plan to its results; leaving it shows the plan at the zoom
// it had when the mode began.
void TestGraphicsView::leavingWinlocBringsBackTheZoom()
{
    PlanView fixture;
    QVERIFY(fixture.show());
    fixture.view.setFloorPlan(fixture.plan);
    fixture.view.scaleView(2.5);
    fixture.view.setMode(eWinlocMode);
    emit fixture.scene()->SceneRefreshed(true);
    QVERIFY(fixture.scene()->scale() != 2.5);
    fixture.view.setMode(eNormalMode);
    QCOMPARE(fixture.scene()->scale(), 2.5);
    QCOMPARE(fixture.plan->getDouble("current_scale"), 2.5);

    // Another plan shown meanwhile keeps its own zoom.
    fixture.view.setMode(eWinlocMode);
    fixture.view.setFloorPlan(nullptr);
    fixture.view.scaleView(4);
    fixture.view.setMode(eNormalMode);
    QCOMPARE(fixture.scene()->scale(), 4.0);
}

void TestGraphicsView::fitAndScaleStayFinite_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<double>("expected");

    QTest::newRow("huge stored zoom") << QVariant(1e300) << 1e6;
    QTest::newRow("tiny stored zoom") << QVariant(1e-300) << 1e-6;
}

void TestGraphicsView::fitAndScaleStayFinite()
{
    QFETCH(QVariant, stored);
    QFETCH(double, expected);

    PlanView fixture;
    fixture.plan->insert("current_scale", stored);
    fixture.view.setFloorPlan(fixture.plan);
    QCOMPARE(fixture.scene()->scale(), expected);
    QCOMPARE(transformScale(fixture.view), expected);

    fixture.view.scaleView(std::numeric_limits<double>::quiet_NaN());
    QCOMPARE(fixture.scene()->scale(), expected);
    fixture.view.scaleView(-4);
    QCOMPARE(fixture.scene()->scale(), GraphicsView::MinimumScale);
    fixture.view.scaleView(std::numeric_limits<double>::infinity());
    QCOMPARE(fixture.scene()->scale(), GraphicsView::MaximumScale);
}

void TestGraphicsView::fitNeedsSomethingToFitAndRoomToFitIt()
{
    // One anchor and no picture: the content is a point.
    PlanView fixture(QStringLiteral(R"({"anchors": [{"name": "A1", "area": "Hall", "x": 1000, "y": 500}]})"));
    fixture.view.setFloorPlan(fixture.plan);
    fixture.scene()->deleteAllItemsOfType(RasterImageItemType);
    QVERIFY(fixture.scene()->calcSceneRect().isEmpty());
    fixture.view.scaleView(2);
    const QRectF shown = fixture.scene()->sceneRect();
    fixture.view.onFit();
    QCOMPARE(fixture.scene()->scale(), 2.0);
    QCOMPARE(fixture.scene()->sceneRect(), shown);

    // A viewport of no size has no scale to fit into.
    QWidget holder;
    holder.resize(200, 200);
    PlanView flat;
    flat.view.setParent(&holder);
    flat.view.setGeometry(0, 0, 0, 0);
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));
    flat.view.setFloorPlan(flat.plan);
    QVERIFY(flat.view.viewport()->size().isEmpty());
    flat.view.scaleView(2);
    flat.view.onFit();
    QCOMPARE(flat.scene()->scale(), 2.0);
    QVERIFY(std::isfinite(flat.view.transform().m11()));
}

void TestGraphicsView::gridAtPlanScaleTenthOfAMetre()
{
    PlanView fixture({}, QSize(1210, 610));
    QVERIFY(fixture.show());
    fixture.view.setFloorPlan(fixture.plan);
    fixture.scene()->setSceneRect(-5000, -5000, 10000, 10000);
    fixture.view.scaleView(1);
    fixture.view.centerOn(0, 0);

    const RecordedGrid grid(fixture.view);
    QCOMPARE(fixture.view.gridStep(), 0.1);
    QCOMPARE(grid.spy.count(), 2);
    QCOMPARE(grid.spy.at(0).at(2).toInt(), 0);
    QCOMPARE(grid.spy.at(1).at(2).toInt(), 1);

    // Lines 10 pixels apart, the origin's lines drawn from both sides.
    QList<double> xs;
    QList<double> ys;
    for (const RecordingPaintDevice::Line &line : grid.device.lines()) {
        QVERIFY(line.pen.isCosmetic());
        QCOMPARE(line.pen.color().rgb(), QColor(116, 165, 204).rgb());
        if (line.line.x1() == line.line.x2())
            xs.append(line.line.x1());
        else
            ys.append(line.line.y1());
    }
    QCOMPARE(xs.count(0.0), 2);
    QCOMPARE(ys.count(0.0), 2);
    for (double x : qAsConst(xs))
        QCOMPARE(std::fmod(std::abs(x), 10.0), 0.0);
    QVERIFY(xs.contains(-600) && xs.contains(600) && !xs.contains(610) && !xs.contains(-610));
    QVERIFY(ys.contains(-300) && ys.contains(300) && !ys.contains(310));
    QCOMPARE(xs.size(), 122);

    // Minor lines faint and thin, every 10th opaque, every 50th thick.
    const auto minor = grid.linesOfWidth(1);
    int faint = 0;
    for (const RecordingPaintDevice::Line &line : minor)
        faint += line.pen.color().alpha() == 64 ? 1 : 0;
    QCOMPARE(faint, minor.size() - (10 + 6)); // labelled: ±1..4, ±6 metres in x; ±1..3 in y
    for (const RecordingPaintDevice::Line &line : grid.linesOfWidth(3)) {
        QCOMPARE(line.pen.color().alpha(), 255);
        const double at = line.line.x1() == line.line.x2() ? line.line.x1() : line.line.y1();
        QCOMPARE(std::fmod(std::abs(at), 500.0), 0.0);
    }

    const LabelLists x = grid.labels(1);
    QCOMPARE(texts(x.at(0)), (QStringList{"-1", "-2", "-3", "-4", "-6", "1", "2", "3", "4", "6"}));
    QCOMPARE(texts(x.at(1)), (QStringList{"0", "-5", "0", "5"}));
    QCOMPARE(x.at(0).at(0).second.x(), -100.0);
    QCOMPARE(x.at(0).at(5).second.x(), 100.0);
    const LabelLists y = grid.labels(0);
    // The plan's Y points up: lines above the origin read positive.
    QCOMPARE(texts(y.at(0)), (QStringList{"1", "2", "3", "-1", "-2", "-3"}));
    QCOMPARE(y.at(0).at(0).second.y(), -100.0);
    QCOMPARE(texts(y.at(1)), (QStringList{"0", "0"}));

    // The rulers place the labels with the origin's translation; the bottom ruler keeps only x.
    const QPointF origin = fixture.view.viewportTransform().map(QPointF(0, 0));
    const QTransform left = grid.spy.at(0).at(1).value<QTransform>();
    const QTransform bottom = grid.spy.at(1).at(1).value<QTransform>();
    QCOMPARE(left, QTransform::fromTranslate(origin.x(), origin.y()));
    QCOMPARE(bottom, QTransform::fromTranslate(origin.x(), 0));
}

void TestGraphicsView::gridIsPaintedWithEveryCanvasPaint()
{
    PlanView fixture;
    QVERIFY(fixture.show());
    fixture.view.setFloorPlan(fixture.plan);
    QSignalSpy painted(&fixture.view, &GraphicsView::gridPainted);
    fixture.paint();
    QCOMPARE(painted.count(), 2);
    QCOMPARE(painted.at(0).at(2).toInt(), 0);
    QCOMPARE(painted.at(1).at(2).toInt(), 1);
}

// The once-a-second repaint of the whole plan comes less often while it takes long; a moving
// tag's small repaints in between say nothing of what it costs.
void TestGraphicsView::onlyAWholeRepaintSpacesTheTimedRepaint()
{
    PlanView fixture;
    QVERIFY(fixture.show());
    const QTimer *timer = child<QTimer>(fixture.scene(), "repaintTimer");
    QVERIFY(timer);
    fixture.scene()->repaintTook(1000);
    QCOMPARE(timer->interval(), 40000);

    fixture.view.viewport()->repaint(QRect(10, 10, 40, 30));
    QCOMPARE(timer->interval(), 40000);
    // A whole repaint of this small plan takes far less than a second.
    fixture.paint();
    QVERIFY2(timer->interval() < 40000, qPrintable(QString::number(timer->interval())));
}

// Two small changes at opposite corners repaint two patches: an item spanning both is painted
// once, clipped to the two, and round the patches the view shows what a repaint of the whole
// view shows.
void TestGraphicsView::farApartChangesRepaintInPatches()
{
    PlanView fixture;
    QVERIFY(fixture.show());
    GraphicsView &view = fixture.view;
    const QRectF visible = view.mapToScene(view.viewport()->rect()).boundingRect();
    auto *spanning = new ClipRecordingRect(visible.adjusted(10, 10, -10, -10));
    spanning->setBrush(QColor(0, 120, 255, 90));
    spanning->setZValue(5);
    fixture.scene()->addItem(spanning);
    const auto dot = [&](const QPointF &at) {
        auto *item = fixture.scene()->addEllipse(QRectF(-3, -3, 6, 6), QPen(Qt::red), QBrush(QColor(255, 0, 0, 160)));
        item->setPos(at);
        item->setZValue(10);
        return item;
    };
    const QPointF offset = visible.topLeft();
    const double w = visible.width();
    const double h = visible.height();
    QGraphicsEllipseItem *first = dot(offset + QPointF(0.1 * w, 0.1 * h));
    QGraphicsEllipseItem *second = dot(offset + QPointF(0.9 * w, 0.9 * h));
    PaintCounter counter(view.viewport());
    fixture.paint();
    // That repaint hands the items just added over to the view, which repaints their places once
    // more.
    QTRY_COMPARE(counter.paints, 2);
    QApplication::processEvents();

    spanning->clips.clear();
    first->moveBy(2, 1);
    second->moveBy(-2, 1);
    QTRY_VERIFY(!spanning->clips.isEmpty());
    QApplication::processEvents();
    QCOMPARE(spanning->clips.size(), 1);
    // The places of the two dots, each small, at the two corners: nothing in the middle.
    const QVector<QRect> patches = QVector<QRect>(spanning->clips.first().begin(), spanning->clips.first().end());
    const QSize whole = view.viewport()->size() * view.devicePixelRatioF();
    for (const QRect &clip : patches)
        QVERIFY2(4 * clip.width() < whole.width() && 4 * clip.height() < whole.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(clip.width()).arg(clip.height())));
    QVERIFY(!spanning->clips.first().contains(QRect(QPoint(), whole).center()));
    const QImage patched = shownImage(view);

    // Round the patches, where a spanning item painted twice over would show.
    fixture.paint();
    const QImage full = shownImage(view);
    for (const QRect &clip : patches) {
        const QRect around = clip.adjusted(-24, -24, 24, 24);
        QCOMPARE(full.copy(around), patched.copy(around));
    }
}

void TestGraphicsView::gridFollowsTheZoomInPowersOfTen_data()
{
    QTest::addColumn<double>("planScale");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("spacing");

    QTest::newRow("0.1, zoom 1") << 0.1 << 1.0 << 0.1 << 10.0;
    QTest::newRow("0.1, zoom 0.7") << 0.1 << 0.7 << 1.0 << 70.0;
    QTest::newRow("0.1, zoom 0.71") << 0.1 << 0.71 << 0.1 << 7.1;
    QTest::newRow("0.1, zoom 7") << 0.1 << 7.0 << 0.1 << 70.0;
    QTest::newRow("0.1, zoom 7.1") << 0.1 << 7.1 << 0.01 << 7.1;
    QTest::newRow("0.1, zoom 200") << 0.1 << 200.0 << 0.001 << 20.0;
    QTest::newRow("0.05, zoom 0.01") << 0.05 << 0.01 << 10.0 << 20.0;
    QTest::newRow("2, zoom 1") << 2.0 << 1.0 << 10.0 << 50.0;
}

void TestGraphicsView::gridFollowsTheZoomInPowersOfTen()
{
    QFETCH(double, planScale);
    QFETCH(double, zoom);
    QFETCH(double, step);
    QFETCH(double, spacing);

    PlanView fixture;
    QVERIFY(fixture.show());
    fixture.plan->insert("image_scale", planScale);
    fixture.view.setFloorPlan(fixture.plan);
    fixture.scene()->setSceneRect(-1e5, -1e5, 2e5, 2e5);
    fixture.view.scaleView(zoom);
    fixture.view.centerOn(0, 0);
    const RecordedGrid grid(fixture.view);
    QVERIFY(qFuzzyCompare(fixture.view.gridStep(), step));
    QList<double> xs;
    for (const RecordingPaintDevice::Line &line : grid.device.lines()) {
        if (line.line.x1() == line.line.x2() && line.line.x1() > 0)
            xs.append(line.line.x1());
    }
    std::sort(xs.begin(), xs.end());
    QVERIFY(!xs.isEmpty());
    QVERIFY2(qAbs(xs.first() - spacing) < 1e-6, qPrintable(QString::number(xs.first())));
}

void TestGraphicsView::unusableScaleDrawsNoGrid_data()
{
    QTest::addColumn<QVariant>("planScale");
    QTest::addColumn<double>("zoom");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("image_scale 0") << QVariant(0.0) << 1.0;
    QTest::newRow("image_scale -0.1") << QVariant(-0.1) << 1.0;
    QTest::newRow("image_scale NaN") << QVariant(nan) << 1.0;
    QTest::newRow("image_scale infinite") << QVariant(inf) << 1.0;
    QTest::newRow("image_scale absent") << QVariant() << 1.0;
    // Finite, but no power of ten within forty steps puts the lines 7 to 70 pixels apart.
    QTest::newRow("image_scale 1e-200") << QVariant(1e-200) << 1.0;
    QTest::newRow("image_scale 1e200") << QVariant(1e200) << 1.0;
    QTest::newRow("zoom 0") << QVariant(0.1) << 0.0;
    QTest::newRow("zoom NaN") << QVariant(0.1) << nan;
    QTest::newRow("zoom infinite") << QVariant(0.1) << inf;
}

void TestGraphicsView::unusableScaleDrawsNoGrid()
{
    QFETCH(QVariant, planScale);
    QFETCH(double, zoom);

    PlanView fixture;
    QVERIFY(fixture.show());
    if (planScale.isValid())
        fixture.plan->insert("image_scale", planScale);
    else
        fixture.plan->remove("image_scale");
    fixture.view.setFloorPlan(fixture.plan);
    fixture.scene()->setScale(zoom);

    QSignalSpy painted(&fixture.view, &GraphicsView::gridPainted);
    fixture.paint();
    const RecordedGrid grid(fixture.view);
    QVERIFY(grid.device.lines().isEmpty());
    QCOMPARE(grid.spy.count(), 0);
    QCOMPARE(painted.count(), 0);
    QCOMPARE(fixture.view.gridStep(), 0.0);
    // Zooming out still works; zooming in waits for a grid.
    fixture.view.scaleView(1);
    sendWheel(fixture.view, QPoint(0, 120));
    QCOMPARE(fixture.scene()->scale(), 1.0);
}

void TestGraphicsView::distantOriginDrawsOnlyVisibleLines()
{
    // The origin half a million pixels off to the right and below: every line between it
    // and the view would be a minute of drawing and gigabytes of line records.
    PlanView fixture;
    QVERIFY(fixture.show());
    fixture.view.setFloorPlan(fixture.plan);
    fixture.scene()->setSceneRect(-1e6, -1e6, 2e6, 2e6);
    fixture.view.scaleView(1);
    for (const QPointF &centre : {QPointF(-5e5, -5e5), QPointF(5e5, 5e5)}) {
        fixture.view.centerOn(centre);
        const RecordedGrid grid(fixture.view);
        const QSize port = fixture.view.viewport()->size();
        QVERIFY(grid.device.lines().size() <= (port.width() + port.height()) / 10 + 4);
        QVERIFY(grid.device.lines().size() >= (port.width() + port.height()) / 10 - 4);
        const LabelLists x = grid.labels(1);
        QVERIFY(!x.at(0).isEmpty());
        const QPointF origin = fixture.view.viewportTransform().map(QPointF(0, 0));
        for (const QPair<QString, QPointF> &label : x.at(0)) {
            const double inView = label.second.x() + origin.x();
            QVERIFY(inView >= -1 && inView <= port.width() + 1);
            QCOMPARE(label.first, QString::number(label.second.x() / 100, 'g', 6));
        }
    }
}

void TestGraphicsView::readoutShowsTheCursorInMetres()
{
    PlanView fixture;
    QVERIFY(fixture.show());
    fixture.view.setFloorPlan(fixture.plan);
    fixture.scene()->setSceneRect(-1000, -1000, 2000, 2000);
    fixture.view.scaleView(1);
    fixture.view.centerOn(100, -50);
    auto *label = child<QLabel>(&fixture.view, "labelCursorPosition");

    // The moves go to the viewport as given: through the window system, a screen of a
    // fractional ratio would round them to its own pixels.
    const auto moveTo = [&fixture](const QPoint &at) {
        QMouseEvent move(QEvent::MouseMove, at, fixture.view.viewport()->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(fixture.view.viewport(), &move);
    };
    const QPoint at = fixture.view.mapFromScene(QPointF(100, -50));
    QCOMPARE(fixture.view.mapToScene(at), QPointF(100, -50));
    moveTo(at);
    QCOMPARE(label->text(), QStringLiteral("1.000, 0.500"));
    moveTo(fixture.view.mapFromScene(QPointF(-2, 0)));
    QCOMPARE(label->text(), QStringLiteral("-0.020, 0.000"));

    // Leaving the view empties it.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&fixture.view, &leave);
    QCOMPARE(label->text(), QString());

    // Without a plan the scene's scale is 0.1.
    fixture.view.setFloorPlan(nullptr);
    fixture.view.putoutCursorPosition(QPointF(2500, 1000));
    QCOMPARE(label->text(), QStringLiteral("25.000, -10.000"));
}

// The window made wider with the pointer still on the plan: the plan moves under the pointer,
// and the readout shows the point under it now, as a move of the pointer there would.
void TestGraphicsView::readoutFollowsThePlanUnderAStillPointerWhenResized()
{
    PlanView fixture;
    QVERIFY(fixture.show());
    fixture.view.setFloorPlan(fixture.plan);
    fixture.scene()->setSceneRect(-1000, -1000, 2000, 2000);
    fixture.view.scaleView(1);
    fixture.view.setResizeAnchor(QGraphicsView::AnchorViewCenter);
    auto *label = child<QLabel>(&fixture.view, "labelCursorPosition");
    const QPoint at(150, 100);
    moveMouse(fixture.view.viewport(), at);
    const QString before = label->text();
    QVERIFY(!before.isEmpty());

    fixture.view.resize(fixture.view.size() + QSize(112, 0));
    QTRY_COMPARE(fixture.view.viewport()->width(), 712);
    QApplication::processEvents();
    const QString after = label->text();
    // A move of the pointer where the window system has it now (its own pixels rounded at a
    // fractional ratio) shows the point under it.
    const QPoint now = fixture.view.viewport()->mapFromGlobal(QCursor::pos());
    QMouseEvent move(QEvent::MouseMove, now, QCursor::pos(), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(fixture.view.viewport(), &move);
    const QString moved = label->text();
    QVERIFY2(moved != before, "the plan did not move under the pointer");
    QCOMPARE(after, moved);
}

void TestGraphicsView::readoutShowsWholeInANarrowView_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("besideTheButtons");
    QTest::newRow("wide") << 900 << true;
    QTest::newRow("half of a small window") << 520 << true;
    QTest::newRow("narrow") << 380 << false;
}

// In a narrow plan view too the readout of a position far from the origin shows whole: in the
// row of the buttons where it has room there, else in a row of its own below them.
void TestGraphicsView::readoutShowsWholeInANarrowView()
{
    QFETCH(int, width);
    QFETCH(bool, besideTheButtons);
    PlanView fixture(QString(), QSize(width, 400));
    fixture.view.setFrameShape(QFrame::StyledPanel);
    fixture.view.setFloorPlan(fixture.plan);
    QVERIFY(fixture.show());
    auto *readout = child<QFrame>(&fixture.view, "frameCursorPosition");
    auto *value = child<QLabel>(&fixture.view, "labelCursorPosition");
    auto *fit = child<QToolButton>(&fixture.view, "btnFit");
    for (const QPointF &at : {QPointF(0, 0), QPointF(-1234567.891, 987654.321), QPointF(12, -3)}) {
        fixture.view.putoutCursorPosition(at);
        QTRY_VERIFY(value->width() >= value->sizeHint().width());
        const QRect shown(readout->mapTo(&fixture.view, QPoint(0, 0)), readout->size());
        QVERIFY2(fixture.view.rect().contains(shown), qPrintable(value->text()));
    }
    fixture.view.putoutCursorPosition(QPointF(-1234567.891, 987654.321));
    QTRY_COMPARE(readout->geometry().top() < fit->geometry().bottom(), besideTheButtons);
}

void TestGraphicsView::selectionModeIsStoredAndRestored()
{
    QSignalSpy changed(VornSetting::getInstance(), &VornSetting::SettingChanged);
    {
        GraphicsView view;
        view.setCurrentDragMode();
        QCOMPARE(view.dragMode(), QGraphicsView::ScrollHandDrag);
        QTest::mouseClick(child<QToolButton>(&view, "btnSelectionDragMode"), Qt::LeftButton);
        QCOMPARE(view.dragMode(), QGraphicsView::RubberBandDrag);
    }
    QCOMPARE(VornSetting::getInstance()->getInt("drag_mode", 1), 2);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("drag_mode"));

    GraphicsView view;
    view.setCurrentDragMode();
    QCOMPARE(view.dragMode(), QGraphicsView::RubberBandDrag);
    QVERIFY(child<QToolButton>(&view, "btnSelectionDragMode")->isChecked());
    QVERIFY(!child<QToolButton>(&view, "btnScrollDragMode")->isChecked());

    QTest::mouseClick(child<QToolButton>(&view, "btnScrollDragMode"), Qt::LeftButton);
    QCOMPARE(view.dragMode(), QGraphicsView::ScrollHandDrag);
    QCOMPARE(VornSetting::getInstance()->getInt("drag_mode", 2), 1);
}

void TestGraphicsView::drawingActionsBlockTheRubberBand_data()
{
    QTest::addColumn<QString>("actionName");
    QTest::addColumn<int>("startMode");
    QTest::addColumn<int>("blockedMode");

    const int scroll = QGraphicsView::ScrollHandDrag;
    const int rubberBand = QGraphicsView::RubberBandDrag;
    QTest::newRow("coverage shape, selecting") << "action_coverage_insert_shape" << rubberBand << scroll;
    QTest::newRow("coverage shape, scrolling") << "action_coverage_insert_shape" << scroll << scroll;
    QTest::newRow("diagram item, selecting") << "action_diagram_create_item" << rubberBand << scroll;
    QTest::newRow("diagram item, scrolling") << "action_diagram_create_item" << scroll << scroll;
}

void TestGraphicsView::drawingActionsBlockTheRubberBand()
{
    QFETCH(QString, actionName);
    QFETCH(int, startMode);
    QFETCH(int, blockedMode);

    PlanView fixture;
    VornSetting::getInstance()->insert("drag_mode", startMode == QGraphicsView::RubberBandDrag ? 2 : 1);
    fixture.view.setCurrentDragMode();
    auto *selection = child<QToolButton>(&fixture.view, "btnSelectionDragMode");
    auto *scroll = child<QToolButton>(&fixture.view, "btnScrollDragMode");
    QAction *drawing = action(qPrintable(actionName));

    drawing->setChecked(true);
    QCOMPARE(int(fixture.view.dragMode()), blockedMode);
    QVERIFY(!selection->isEnabled());
    QVERIFY(scroll->isChecked());
    QVERIFY(!selection->isChecked());

    drawing->setChecked(false);
    QCOMPARE(int(fixture.view.dragMode()), startMode);
    QVERIFY(selection->isEnabled());
    QCOMPARE(selection->isChecked(), startMode == QGraphicsView::RubberBandDrag);
    QCOMPARE(scroll->isChecked(), startMode == QGraphicsView::ScrollHandDrag);
}

void TestGraphicsView::secondDocumentDoesNotConnectTheBlockTwice()
{
    // Connected twice, the second block would remember the scrolling the first one set,
    // and the release could not bring rubber-band selection back.
    PlanView fixture;
    auto second = DocumentBuilder::build();
    fixture.view.setDocument(second.get());
    fixture.view.setDocument(fixture.document.get());
    fixture.view.onSelectDragMode();
    QAction *drawing = action("action_diagram_create_item");
    drawing->setChecked(true);
    QCOMPARE(fixture.view.dragMode(), QGraphicsView::ScrollHandDrag);
    drawing->setChecked(false);
    QCOMPARE(fixture.view.dragMode(), QGraphicsView::RubberBandDrag);
}

void TestGraphicsView::pictureCommandsFollowThePlansPicture_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("picture") << QString() << true;
    QTest::newRow("no picture") << QStringLiteral(R"({"plans": {"Hall": [{"name": "Empty", "image": false}]}})")
                                << false;
}

void TestGraphicsView::pictureCommandsFollowThePlansPicture()
{
    QFETCH(QString, json);
    QFETCH(bool, enabled);

    PlanView fixture(json);
    QAction *editor = action("action_image_editor");
    QAction *ruler = action("action_zoom_ruller");
    // Bound to a document, both wait for a plan.
    QVERIFY(!editor->isEnabled() && !ruler->isEnabled());
    for (QAction *command : {editor, ruler}) {
        command->setEnabled(true);
        command->setChecked(true);
    }
    fixture.view.setFloorPlan(fixture.plan);
    for (QAction *command : {editor, ruler}) {
        QCOMPARE(command->isEnabled(), enabled);
        QVERIFY(!command->isChecked());
    }
    fixture.view.refresh();
    QCOMPARE(editor->isEnabled(), enabled);
    fixture.view.setFloorPlan(nullptr);
    QVERIFY(!editor->isEnabled() && !ruler->isEnabled());
}

void TestGraphicsView::movingThePictureWritesOnlyTheChangedOffset()
{
    PlanView fixture;
    fixture.plan->setUID(QStringLiteral("plan-moved"));
    PlanPicture::attach(fixture.plan, QSize(300, 200), Qt::white);
    fixture.plan->insert("image_offset_x", 4.0);
    fixture.view.setFloorPlan(fixture.plan);
    auto *picture = static_cast<GraphicsRasterImageItem *>(fixture.scene()->getFirstItemOfType(RasterImageItemType));
    QVERIFY(picture);
    QTRY_VERIFY(!picture->getImage().isNull());
    fixture.scene()->refresh(false);
    QCOMPARE(picture->pos(), QPointF(4, 0));
    PlaceEvents places(fixture.document->getPlaceModel());

    picture->setPos(picture->pos() + QPointF(10, 0));
    QCOMPARE(fixture.plan->getDouble("image_offset_x"), 14.0);
    QVERIFY(!fixture.plan->contains("image_offset_y"));
    QCOMPARE(places.count(), 1);
    QCOMPARE(places.events.at(0).first, Update);
    QCOMPARE(places.events.at(0).second, static_cast<IProperties *>(fixture.plan));
    QVERIFY(fixture.plan->getChangedFlags() & IProperties::UpdatedFlag);
    // The scene's refresh after the move puts the picture at the plan's offset: it stays.
    QCOMPARE(picture->pos(), QPointF(14, 0));

    // Up on screen is up on the plan.
    picture->setPos(picture->pos() + QPointF(0, -3));
    QCOMPARE(fixture.plan->getDouble("image_offset_y"), 3.0);
    QCOMPARE(fixture.plan->getDouble("image_offset_x"), 14.0);
    QCOMPARE(places.count(), 2);
}

void TestGraphicsView::scaleLineLengthBecomesThePlansScale()
{
    PlanView fixture;
    fixture.view.setFloorPlan(fixture.plan);
    PlaceEvents places(fixture.document->getPlaceModel());
    emit fixture.scene()->ImageScaleChanged(0.2);
    QCOMPARE(fixture.plan->getDouble("image_scale"), 0.2);
    QCOMPARE(places.count(), 1);
    QVERIFY(fixture.plan->isChanged());

    // Without a document the plan takes the scale and the scene follows it.
    GraphicsView alone;
    alone.setFloorPlan(fixture.plan);
    emit alone.getScene()->ImageScaleChanged(0.4);
    QCOMPARE(fixture.plan->getDouble("image_scale"), 0.4);
    QCOMPARE(alone.getScene()->imageScale, 0.4);
    QCOMPARE(places.count(), 1);
}

void TestGraphicsView::f5RebuildsTheCanvasAndResizingRegroups()
{
    PlanView fixture(QStringLiteral(R"({"anchors": [{"name": "A1", "area": "Hall", "x": 1000, "y": 500}]})"));
    QVERIFY(fixture.show());
    fixture.view.setFloorPlan(fixture.plan);
    const QPointer<QGraphicsObject> marker = fixture.scene()->getFirstItemOfType(AnchorItemType)->toGraphicsObject();
    QVERIFY(marker);
    QTest::keyClick(&fixture.view, Qt::Key_F5);
    QVERIFY(!marker);
    QVERIFY(fixture.scene()->getFirstItemOfType(AnchorItemType));

    QSignalSpy regroup(fixture.scene(), &GraphicsScene::RegroupNodes);
    fixture.view.resize(fixture.view.size() + QSize(40, 30));
    QTRY_VERIFY(!regroup.isEmpty());
}

void TestGraphicsView::backspaceGoesUpFromAnAreaToItsSite_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expected");

    QTest::newRow("area, Control") << "Hall" << int(Qt::ControlModifier) << "site";
    QTest::newRow("area, Alt") << "Hall" << int(Qt::AltModifier) << "site";
    QTest::newRow("area, no modifier") << "Hall" << int(Qt::NoModifier) << "Hall";
    QTest::newRow("site, Control") << "site" << int(Qt::ControlModifier) << "site";
    QTest::newRow("nothing, Control") << "" << int(Qt::ControlModifier) << "";
}

void TestGraphicsView::backspaceGoesUpFromAnAreaToItsSite()
{
    QFETCH(QString, current);
    QFETCH(int, modifiers);
    QFETCH(QString, expected);

    PlanView fixture;
    const auto place = [&](const QString &name) -> IProperties * {
        if (name == "site")
            return DocumentBuilder::site(fixture.document.get());
        if (name.isEmpty())
            return nullptr;
        return DocumentBuilder::area(fixture.document.get(), name);
    };
    PlaceModel *places = fixture.document->getPlaceModel();
    if (IProperties *item = place(current))
        places->setCurrentObject(item);
    QCOMPARE(places->getCurrentPlace(), place(current));

    QTest::keyClick(&fixture.view, Qt::Key_Backspace, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(places->getCurrentPlace(), place(expected));
}

void TestGraphicsView::toolTipShowsTheMarkerAsItIs_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<TipEdit>("edit");
    // A drag closes an open tip (a press does): then only the next tip counts.
    QTest::addColumn<bool>("closesTheTip");

    QTest::newRow("anchor dragged") << "A1" << TipEdit([](TipPlan &plan) {
        GraphicsAnchorItem *marker = plan.marker("A1");
        const QPoint from = plan.view.mapFromScene(marker->scenePos());
        dragWithMouse(plan.view.viewport(), from, from + QPoint(-37, 23));
        return positionRow(marker);
    }) << true;
    QTest::newRow("anchor's height typed in its dialog") << "A1" << TipEdit([](TipPlan &plan) {
        Anchor *anchor = plan.anchor("A1");
        anchor->insert(QStringLiteral("loc_z"), 2500.0);
        plan.nodes()->updateAnchor(anchor, true);
        return QStringLiteral(", 2.500</td>");
    }) << false;
    QTest::newRow("anchor renamed") << "A1" << TipEdit([](TipPlan &plan) {
        Anchor *anchor = plan.anchor("A1");
        anchor->insert(QStringLiteral("name"), QStringLiteral("Gate east"));
        plan.nodes()->updateAnchor(anchor, true);
        return QStringLiteral("Gate east");
    }) << false;
    QTest::newRow("anchor's role") << "A1" << TipEdit([](TipPlan &plan) {
        plan.scene()->changeSyncRole(plan.anchor("A1"), LSB::Master);
        return QStringLiteral("Master");
    }) << false;
    QTest::newRow("anchor locked") << "A1" << TipEdit([](TipPlan &plan) {
        Anchor *anchor = plan.anchor("A1");
        anchor->insert(QStringLiteral("locked"), true);
        plan.nodes()->updateAnchor(anchor, true);
        return QStringLiteral("Locked:</b></td><td>Yes");
    }) << false;
    QTest::newRow("anchor's node changed") << "A1" << TipEdit([](TipPlan &plan) {
        plan.nodes()->createAssociation(plan.anchor("A1"), QStringLiteral("00AA000000000009"));
        return QStringLiteral("Not associated");
    }) << false;
    QTest::newRow("tag renamed") << "T1" << TipEdit([](TipPlan &plan) {
        TrackableObject *tag = plan.tag("T1");
        tag->insert(QStringLiteral("name"), QStringLiteral("Forklift 7"));
        plan.nodes()->updateTrack(tag, true);
        return QStringLiteral("Forklift 7");
    }) << false;
    QTest::newRow("grouped tag renamed") << "group" << TipEdit([](TipPlan &plan) {
        TrackableObject *tag = plan.tag("T3");
        tag->insert(QStringLiteral("name"), QStringLiteral("Pallet 12"));
        plan.nodes()->updateTrack(tag, true);
        return QStringLiteral("Pallet 12");
    }) << false;
}

// The plan's tool tip shows each marker as it is: an edit shows at once in a tip that is open,
// and in the next tip, wherever the pointer rested meanwhile.
void TestGraphicsView::toolTipShowsTheMarkerAsItIs()
{
    QFETCH(QString, target);
    QFETCH(TipEdit, edit);
    QFETCH(bool, closesTheTip);
    TipPlan plan;
    QVERIFY(plan.show());
    // The tags show once the grouping has placed them: T1 alone, T2 and T3 as a group.
    QTRY_VERIFY(plan.scene()->graphicsTrackableGet(QStringLiteral("T1"))
                && plan.scene()->graphicsTrackableGet(QStringLiteral("T1"))->isVisible()
                && plan.scene()->graphicsGroupGetAll().size() == 1);

    const QString before = plan.tipAt(plan.pointOf(target));
    QVERIFY2(!before.isEmpty(), "no tip before the edit");
    const QString expected = edit(plan);
    QVERIFY2(!before.contains(expected), qPrintable(before));
    if (!closesTheTip)
        QTRY_VERIFY2(QToolTip::text().contains(expected), qPrintable(QToolTip::text()));

    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    const QString next = plan.tipAt(plan.pointOf(target));
    QVERIFY2(next.contains(expected), qPrintable(next));
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
}

void TestGraphicsView::closingTipIsNotCalledBackByAChange_data()
{
    toolTipShowsTheMarkerAsItIs_data();
}

// A tip stays on the screen a moment after it is told to close (QToolTip::hideText, the pointer
// leaving the view): a change of its marker meanwhile does not bring it back for its whole time.
void TestGraphicsView::closingTipIsNotCalledBackByAChange()
{
    QFETCH(QString, target);
    QFETCH(TipEdit, edit);
    QFETCH(bool, closesTheTip);
    if (closesTheTip)
        QSKIP("the edit closes the tip itself");
    TipPlan plan;
    QVERIFY(plan.show());
    QTRY_VERIFY(plan.scene()->graphicsTrackableGet(QStringLiteral("T1"))
                && plan.scene()->graphicsTrackableGet(QStringLiteral("T1"))->isVisible()
                && plan.scene()->graphicsGroupGetAll().size() == 1);
    QVERIFY2(!plan.tipAt(plan.pointOf(target)).isEmpty(), "no tip before the edit");
    QToolTip::hideText();
    edit(plan);
    QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 2000);
}

void TestGraphicsView::groupStaysAmongItsTagsWhateverTheViewDoes_data()
{
    QTest::addColumn<QString>("change");
    // A minimised window hides the rulers beside the view, and its restore shows them again:
    // the view grows, then shrinks, and the plan is centred anew each time.
    QTest::newRow("view taller and back") << "resize";
    QTest::newRow("view scrolled while the tags are grouped") << "scroll";
}

// The group marker of two tags at one spot stands where they stand, whatever the view did
// between taking their positions and placing the marker (no position arrives meanwhile).
void TestGraphicsView::groupStaysAmongItsTagsWhateverTheViewDoes()
{
    QFETCH(QString, change);
    TipPlan plan;
    QVERIFY(plan.show());
    QTRY_COMPARE(plan.scene()->graphicsGroupGetAll().size(), 1);
    auto *grouping = plan.scene()->findChild<GraphicsGroupManager *>();
    QVERIFY(grouping);
    // The manager emits on its own thread; the passes are counted on this one, each once the
    // scene has placed its markers.
    int passes = 0;
    QObject counter;
    connect(grouping, &GraphicsGroupManager::RepaintNodes, &counter, [&passes] { ++passes; });
    const auto groupOffTags = [&plan] {
        const GraphicsNodesGroupItem *group = plan.scene()->graphicsGroupGetAll().value(0);
        const GraphicsTrackItem *tag = plan.scene()->graphicsTrackableGet(QStringLiteral("T2"));
        return group && tag ? (plan.view.mapFromScene(group->scenePos()) - plan.view.mapFromScene(tag->scenePos()))
                                  .manhattanLength()
                            : -1;
    };
    // Waits for a pass to be applied (the signal returns once the scene has placed the markers).
    const auto settled = [&passes] {
        const int before = passes;
        return QTest::qWaitFor([&] { return passes > before; }) && (QTest::qWait(300), true);
    };

    if (change == QLatin1String("resize")) {
        for (const int height : {452, 400}) {
            plan.view.resize(600, height);
            QVERIFY(settled());
            QVERIFY2(groupOffTags() <= 1, qPrintable(QString::number(groupOffTags())));
        }
    } else {
        plan.view.scaleView(plan.view.transform().m11() * 4);
        plan.view.centerOn(plan.scene()->graphicsGroupGetAll().value(0));
        QTRY_COMPARE(plan.scene()->graphicsGroupGetAll().size(), 1);
        QVERIFY(settled() || passes > 0);
        // Positions handed over, then the view scrolls before the result comes back.
        emit plan.scene()->RegroupNodes();
        QScrollBar *bar = plan.view.horizontalScrollBar();
        bar->setValue(bar->value() + 40);
        QVERIFY(settled());
        QVERIFY2(groupOffTags() <= 1, qPrintable(QString::number(groupOffTags())));
    }
}

// A still rectangle over the view's place, shown and painted once before the test looks at
// its paints.
ClipRecordingRect *addPaintedRect(PlanView &plan, const QRect &place, const QColor &colour)
{
    GraphicsView &view = plan.view;
    auto *rect = new ClipRecordingRect(view.mapToScene(place).boundingRect());
    rect->setBrush(colour);
    rect->setZValue(5);
    plan.scene()->addItem(rect);
    if (!QTest::qWaitFor([rect] { return !rect->clips.isEmpty(); }))
        return rect;
    plan.paint();
    QApplication::processEvents();
    return rect;
}

// A group marker that ends (its tags apart again) leaves nothing where it was: the view shows
// what a whole repaint shows there.
void TestGraphicsView::endedGroupLeavesNothingWhereItWas()
{
    TipPlan plan;
    // Tall enough to show the group at the plan's corner.
    plan.view.resize(640, 640);
    QVERIFY(plan.show());
    QTRY_COMPARE(plan.scene()->graphicsGroupGetAll().size(), 1);
    // No timed repaint of the whole plan meanwhile.
    plan.scene()->repaintTook(60000);
    GraphicsView &view = plan.view;
    addPaintedRect(plan, view.viewport()->rect().adjusted(20, 20, -20, -20), QColor(0, 160, 80, 90));

    GraphicsNodesGroupItem *group = plan.scene()->graphicsGroupGetAll().first();
    // The group shows at the plan's corner, some of it at least.
    const QRect place = view.mapFromScene(group->sceneBoundingRect()).boundingRect().adjusted(-4, -4, 4, 4)
                        & view.viewport()->rect();
    QVERIFY(place.width() > 16 && place.height() > 16);
    PaintCounter repaints(view.viewport());
    plan.scene()->graphicsGroupDelete(group->uid());
    QTRY_VERIFY(repaints.paints > 0);
    QApplication::processEvents();

    const QImage shown = shownImage(view);
    plan.paint();
    QCOMPARE(shown.copy(place), shownImage(view).copy(place));
}

// Still items changed all over one part of the plan at once (the stream's notices to many
// markers) are drawn anew where they are: an item far from them is not drawn again, and the view
// shows what a whole repaint shows.
void TestGraphicsView::manyStillChangesRedrawOnlyWhereTheyAre()
{
    TipPlan plan;
    QVERIFY(plan.show());
    QTRY_COMPARE(plan.scene()->graphicsGroupGetAll().size(), 1);
    plan.scene()->repaintTook(60000);
    GraphicsView &view = plan.view;
    // A grid of ten by ten dots apart from each other in the left third, one square in the
    // right third.
    QVector<ClipRecordingRect *> dots;
    for (int row = 0; row < 10; ++row) {
        for (int column = 0; column < 10; ++column) {
            const QPointF at = view.mapToScene(QPoint(20 + 18 * column, 20 + 18 * row));
            auto *dot = new ClipRecordingRect(QRectF(at, view.mapToScene(QPoint(24 + 18 * column, 24 + 18 * row))).normalized());
            dot->setBrush(QColor(200, 40, 40, 160));
            dot->setZValue(5);
            plan.scene()->addItem(dot);
            dots.append(dot);
        }
    }
    const QRect farPlace(470, 300, 40, 40);
    ClipRecordingRect *far = addPaintedRect(plan, farPlace, QColor(40, 40, 200, 160));
    QVERIFY(!far->clips.isEmpty());

    far->clips.clear();
    for (ClipRecordingRect *dot : qAsConst(dots)) {
        dot->clips.clear();
        dot->setBrush(QColor(40, 200, 40, 160));
    }
    QTRY_VERIFY(!dots.last()->clips.isEmpty());
    QApplication::processEvents();
    QVERIFY(std::all_of(dots.cbegin(), dots.cend(), [](const ClipRecordingRect *dot) { return !dot->clips.isEmpty(); }));
    QVERIFY2(far->clips.isEmpty(), qPrintable(QStringLiteral("%1 x %2").arg(far->clips.value(0).boundingRect().width()).arg(far->clips.value(0).boundingRect().height())));

    const QImage shown = shownImage(view);
    plan.paint();
    QCOMPARE(shown, shownImage(view));
}

MORVANDE_TEST_MAIN(TestGraphicsView)
#include "tst_graphicsview.moc"
