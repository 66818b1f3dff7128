/*
 * Runs the coverage editor inside a real plan view and checks the shape items, the painted mask,
 * the menu entries and the model behind them. The fixture builds a document with a hall and a
 * plan, shows it and finds the editor as a child of the view's scene. Shared actions switch
 * between no mode, show mode and edit mode; mouse and key events then go to the view as a user's
 * would. Expected positions are converted from scene to model by hand in the data rows or through
 * the item's own conversion. The actions and the layer defaults are shared by the whole run, so
 * init() resets them before each test.
 */
#include "app/actionmanager.h"
#include "coverage/coveragemanager.h"
#include "document/coveragelayer.h"
#include "document/coveragemodel.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/floorplan.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "graphics/graphicscoverage0ditem.h"
#include "graphics/graphicscoverage1ditem.h"
#include "graphics/graphicscoverage2ditem.h"
#include "coverage/coveragevertexdialog.h"
#include "graphics/graphicscoverageedgeitem.h"
#include "graphics/graphicscoveragemultisectionitem.h"
#include "graphics/graphicscoveragevertexitem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsview.h"
#include "storage/autosavetransfer.h"
#include "support/capturedlog.h"
#include "support/coverageshapes.h"
#include "support/coveragetesting.h"
#include "support/currentdocumentreset.h"
#include "support/dialogdriver.h"
#include "support/documentbuilder.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QImage>
#include <QMenu>
#include <QTimer>
#include <QPixmap>
#include <QtGui/private/qzipreader_p.h>
#include <QtTest>

#include <memory>

namespace {

// The fixture's current place is the hall, so layers with this uid get items. The annex uid marks
// layers that must stay off the plan.
const QString kHall = QStringLiteral("area-hall");
const QString kAnnex = QStringLiteral("area-annex");

// These three hold a state that the editor reads, so they are checkable; the names in the second
// list just fire. The diagram editor's action is left out on purpose, as
// editActionGivesWayToDiagramEditing() needs to bind and remove its own.
const char *const kCheckable[] = {"action_show_coverage", "action_edit_coverage", "action_coverage_insert_shape"};
const char *const kPlain[] = {"action_coverage_insert_shape_0D",
                              "action_coverage_insert_shape_1D",
                              "action_coverage_insert_shape_2D",
                              "action_coverage_insert_shape_ED",
                              "action_coverage_update_shape",
                              "action_coverage_delete_shape",
                              "action_coverage_insert_vertex",
                              "action_coverage_update_vertex",
                              "action_coverage_delete_vertex",
                              "action_coverage_cut",
                              "action_coverage_copy",
                              "action_coverage_paste",
                              "action_coverage_cancel",
                              "action_coverage_undo",
                              "action_coverage_finish",
                              "action_coverage_join"};

// Callers use the result unchecked, so the name must be in one of the two lists above.
QAction *action(const char *name)
{
    return ActionManager::getInstance()->findAction(QString::fromLatin1(name));
}

QAction *insertAction()
{
    return action("action_coverage_insert_shape");
}

// Triggers an insert entry as the context menu does: with the click's scene point.
void triggerAt(const char *name, const QVariant &point, bool single = true)
{
    QAction *entry = action(name);
    // The properties go first because trigger() runs the connected slots before it returns, and
    // they have to find the point by then. An invalid point stands for a command given without a
    // position.
    entry->setProperty("point", point);
    entry->setProperty("single", single);
    entry->trigger();
}

// The hall of a small project on a fixed-size plan view, current and shown, the hall the
// current place; scale 0.1 (one scene unit is 10 mm) with the hall's origin at originMm.
// Leaving edit mode after changes asks whether to keep them. The editor's tests keep them, as a
// person closing the panel after drawing would; a test that scripts its own answers installs
// ScriptedPrompts over this one for its span.
class KeepChangesPrompts : public PromptService
{
public:
    // setInstance() hands back the service that was active, and the destructor puts it back.
    // Nested services must therefore be destroyed in the reverse order of their creation.
    KeepChangesPrompts() : m_previous(PromptService::setInstance(this)) {}
    ~KeepChangesPrompts() override { PromptService::setInstance(m_previous); }

    QMessageBox::StandardButton message(QMessageBox::Icon, QWidget *, const QString &, const QString &,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton, Qt::TextFormat,
                                        const QMap<QMessageBox::StandardButton, QString> &) override
    {
        // A question that offers Yes gets Yes; a notice without it gets its default button.
        return buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : defaultButton;
    }

private:
    PromptService *m_previous;
};

// One unit to build per test: the document, the view showing its plan, and shortcuts to the scene,
// the editor and the model. It starts in no mode when init() has run, so a test chooses its mode
// with setMode().
struct Editor
{
    explicit Editor(QPoint originMm = QPoint())
        : document(DocumentBuilder::build())
    {
        SubLocation *hall = DocumentBuilder::area(document.get(), "Hall");
        // The offset shifts each conversion between scene and model. With an origin of (1000,
        // 2000) the scene point (2, 3) becomes (1020, 1970), because y is negated.
        hall->insert("offset_x", originMm.x());
        hall->insert("offset_y", originMm.y());
        plan = DocumentBuilder::plan(document.get(), "Hall");
        plan->insert("image_scale", 0.1);
        plan->insert("current_scale", 1.0);
        document->getPlaceModel()->setCurrentObject(hall);
        // The current place is set before the document becomes current, and the view gets the
        // document and then the plan, so the editor finds a place and a scale when it first looks.
        DocumentsManager::Instance()->setCurrentDocument(document.get());

        view = std::make_unique<GraphicsView>();
        // A fixed size keeps the mapping between view pixels and scene points the same from run to
        // run.
        view->setFixedSize(600, 400);
        view->setDocument(document.get());
        view->setFloorPlan(plan);
        view->centerOn(0, 0);
        scene = view->getScene();
        // The editor is not created here: the scene brings its own, and this pointer is just
        // borrowed from it.
        coverage = scene->findChild<CoverageManager *>();
        model = document->getCoverageModel();
    }

    void setMode(bool show, bool edit)
    {
        // The scene refreshes the editor and hands it the input as the actions toggle.
        // Leaving edit mode switches show on, so the show action is set last.
        action("action_edit_coverage")->setChecked(edit);
        action("action_show_coverage")->setChecked(show);
    }

    // Inserted through the model, so in edit mode the editor learns of the layer by notification,
    // as it does for a shape from elsewhere.
    CoverageLayer *add(const QString &type, const QList<QPoint> &points, const QString &area = kHall,
                       bool exclusion = false)
    {
        CoverageLayer *layer = makeCoverageLayer(type, points, area, exclusion);
        model->insertLayer(nullptr, layer, true);
        return layer;
    }

    // The radius is set before the insertion, so a mask painted on the notification already has
    // the final size.
    CoverageLayer *circle(QPoint centre, int radiusMm)
    {
        CoverageLayer *layer = makeCoverageLayer(QStringLiteral("0D"), {centre}, kHall);
        layer->setRadius(radiusMm);
        model->insertLayer(nullptr, layer, true);
        return layer;
    }

    // Gives null for a layer without an item, such as one of an unknown type, one flagged as
    // deleted or one in another area. Several tests check for exactly that.
    GraphicsCoverageItem *item(CoverageLayer *layer) const { return coverage->itemOf(layer); }
    QList<CoverageLayer *> hallLayers() const { return model->getSublocationLayers(kHall); }

    // The scene point that a view pixel near the point stands for.
    QPointF snapped(const QPointF &scenePoint) const
    {
        // Mouse positions are whole pixels, so a click seldom lands on the exact scene point.
        // Expected coordinates take the same way to a pixel and back, or they would differ by the
        // rounding.
        return view->mapToScene(view->mapFromScene(scenePoint));
    }

    // Sends one event straight to the viewport and keeps the pressed buttons in "held" between
    // calls. Presses and releases should therefore come in pairs, or later moves look like drags.
    void mouse(QEvent::Type type, const QPointF &scenePoint, Qt::MouseButton button = Qt::LeftButton)
    {
        const QPoint at = view->mapFromScene(scenePoint);
        // Qt reports no changed button for a move; what is held down is passed separately.
        const Qt::MouseButton changed = type == QEvent::MouseMove ? Qt::NoButton : button;
        // Updated before the event is built, because Qt counts the button as down in a press or
        // double click and as up in its release.
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
            held |= button;
        else if (type == QEvent::MouseButtonRelease)
            held &= ~Qt::MouseButtons(button);
        QMouseEvent event(type, at, view->viewport()->mapToGlobal(at), changed, held, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &event);
    }
    void click(const QPointF &scenePoint, Qt::MouseButton button = Qt::LeftButton)
    {
        // The move comes first so that a point following the mouse is already at the place where
        // the press falls.
        mouse(QEvent::MouseMove, scenePoint);
        mouse(QEvent::MouseButtonPress, scenePoint, button);
        mouse(QEvent::MouseButtonRelease, scenePoint, button);
    }
    // What the view gets of a double click: press, release, double click, release.
    void doubleClick(const QPointF &scenePoint)
    {
        // Qt replaces the second press of a double click by the double click event, so the first
        // click arrives as an ordinary one and may place a corner.
        click(scenePoint);
        mouse(QEvent::MouseButtonDblClick, scenePoint);
        mouse(QEvent::MouseButtonRelease, scenePoint);
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(view.get(), Qt::Key(key), modifiers);
    }

    KeepChangesPrompts prompts; // first, so it answers until the view and its panel are gone
    // Members are destroyed from the last to the first: the reset acts before the view goes, and
    // the view goes before the document it shows.
    std::unique_ptr<Document> document;
    std::unique_ptr<GraphicsView> view;
    CurrentDocumentReset reset;
    // The pointers from here down to the model are not deleted by this struct. The scene comes
    // from the view and the editor from the scene, so neither may be used once the view is gone.
    FloorPlan *plan = nullptr;
    GraphicsScene *scene = nullptr;
    CoverageManager *coverage = nullptr;
    CoverageModel *model = nullptr;
    Qt::MouseButtons held = Qt::NoButton;
};

// Counts shape items by their type number. The scene also lists handles for vertices and edges,
// which have to be left out for one layer to count as one.
int coverageItemCount(const QGraphicsScene *scene)
{
    int count = 0;
    for (const QGraphicsItem *item : scene->items())
        count += item->type() == CoverageItemType;
    return count;
}

// The editor has no mask when there is nothing to paint. An empty image then makes a size
// comparison fail cleanly where reading through a null pointer would crash.
QImage maskImage(CoverageManager *coverage)
{
    const QPixmap *mask = coverage->getPixmap();
    return mask ? mask->toImage() : QImage();
}

// The mask's pixel under a scene point.
QColor maskAt(CoverageManager *coverage, const QPointF &scenePoint)
{
    // The mask has one pixel per scene unit, starting at its own top left corner. With that corner
    // at (0, -400) the scene point (150, -150) is pixel (150, 250).
    const QPointF offset = scenePoint - coverage->getPixmapPos();
    return maskImage(coverage).pixelColor(offset.toPoint());
}

// The colour expected where no shape is painted: in the mask's corners around a circle and inside
// the holes that exclusions cut.
QColor tint()
{
    QColor color(Qt::blue);
    color.setAlpha(20);
    return color;
}

// The colour a shape's brush leaves over the tint, as the mask paints it.
QColor over(const QBrush &brush)
{
    // Repeats the painting on a single pixel instead of computing the blend by hand. The
    // premultiplied format rounds colours, so an expected value worked out in another way could be
    // slightly off.
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    pixel.fill(tint());
    QPainter painter(&pixel);
    painter.fillRect(0, 0, 1, 1, brush);
    painter.end();
    return pixel.pixelColor(0, 0);
}

// Coordinates are model millimetres with y pointing up: square(0, 0, 4000) covers the scene from
// (0, -400) to (400, 0).
QList<QPoint> square(int x, int y, int side)
{
    return squareAt(x, y, side);
}

} // namespace

// Each test builds its own Editor, so the document, the scene and the undo of one test never reach
// the next. The slots are defined in the order of their groups: modes, items, drawing, selection,
// mask and commands.
class TestCoverageManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void modeFollowsTheActions_data();
    void modeFollowsTheActions();
    void editActionGivesWayToDiagramEditing();
    void noFloorPlanDisablesDrawing();
    void actionsStayConnectedOnceAcrossDocuments();

    void editModeShowsOneItemPerLayerOfTheArea();
    void refreshDropsTheItemOfALayerThatLeftTheArea();
    void typeChangeReplacesTheItemWithoutPoints();

    void insertEntriesStartShapesAtTheirPoint_data();
    void insertEntriesStartShapesAtTheirPoint();
    void circleEntryWithoutPointLeavesNothing();
    void unknownDefaultTypeInsertsNothing();

    void keysWhileAPolygonIsDrawn_data();
    void keysWhileAPolygonIsDrawn();
    void escapeCancelsADrawingStartedElsewhere();
    void closedPolygonStartsTheNextUnderTheCursor();
    void singlePolygonFinishedByReturnStaysSelected();
    void doubleClickEndsTheDrawingAtItsFirstClick_data();
    void doubleClickEndsTheDrawingAtItsFirstClick();

    void twoSelectedLayersLeaveTheMouseToTheScene();
    void sceneAndModelSelectionsFollowEachOther();
    void rightReleaseOnAVertexOfASelectedShape();
    void onlyThePressedKindOfSelectedItemMoves();

    void maskOfOneCircle();
    void exclusionsCutHolesOnlyInPolygons();
    void circleInsideAPolygonIsCutOutAndDrawnAsACircle();
    void nothingToPaintGivesNoMask_data();
    void nothingToPaintGivesNoMask();
    void editModeDrawsNoMask();
    void boundRectIsInModelMillimetresWithYNegated();
    void strayVertexGivesNoMaskAndAWarning();

    void menuOnEmptyCanvas();
    void menuWhileDrawingHoldsCancelUndoFinish();
    void menuEntriesFollowWhatIsUnderTheClick_data();
    void menuEntriesFollowWhatIsUnderTheClick();
    void menuOutsideEditModeAddsNothing();
    void updateActionsFollowsTheDrawing_data();
    void updateActionsFollowsTheDrawing();
    void refusalsAndQuestions_data();
    void refusalsAndQuestions();
    void deletingVerticesKeepsTheOthersInOrder();
    void insertVertexHalfwayAlongTheEdge_data();
    void insertVertexHalfwayAlongTheEdge();
    void pasteFromTheMenuAtTheClickFromKeysWithout();
    void updateShapeOpensTheDialogOnACircleOnly();

private:
    QList<QAction *> m_actions;
};

// Binds the actions once, before the first Editor is built. They are children of the test object
// and so outlive each editor that connects to them.
void TestCoverageManager::initTestCase()
{
    for (const char *name : kCheckable) {
        auto *registered = new QAction(this);
        registered->setObjectName(QString::fromLatin1(name));
        registered->setCheckable(true);
        ActionManager::getInstance()->bindButton(nullptr, registered);
    }
    for (const char *name : kPlain) {
        auto *registered = new QAction(this);
        registered->setObjectName(QString::fromLatin1(name));
        ActionManager::getInstance()->bindButton(nullptr, registered);
    }
}

void TestCoverageManager::init()
{
    // An action left checked by an earlier test would put the next editor into a mode from its
    // start, so these go off before the defaults are reset.
    for (const char *name : kCheckable)
        action(name)->setChecked(false);
    CoverageLayer::SetDefaultType(QStringLiteral("2D"));
    CoverageLayer::SetDefaultRadius(3000);
    CoverageLayer::SetDefaultMargin(3000);
    CoverageLayer::SetDefaultExclusion(false);
}

// ---------------------------------------------------------------------------------------
// Modes and actions

void TestCoverageManager::modeFollowsTheActions_data()
{
    // Mode 0 shows nothing, 1 paints the mask and 2 edits. With both actions on, editing wins.
    QTest::addColumn<bool>("show");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<int>("mode");
    QTest::newRow("neither") << false << false << 0;
    QTest::newRow("show") << true << false << 1;
    QTest::newRow("edit") << false << true << 2;
    QTest::newRow("both") << true << true << 2;
}

void TestCoverageManager::modeFollowsTheActions()
{
    QFETCH(bool, show);
    QFETCH(bool, edit);
    QFETCH(int, mode);
    Editor editor;
    // The actions are set directly, show before edit and so the other way round than in setMode().
    // The "both" row thus switches editing on while the mask is shown.
    action("action_show_coverage")->setChecked(show);
    action("action_edit_coverage")->setChecked(edit);
    QCOMPARE(editor.coverage->getMode(), mode);
}

void TestCoverageManager::editActionGivesWayToDiagramEditing()
{
    Editor editor;
    QAction *edit = action("action_edit_coverage");
    {
        // Lives in this block alone. Its end destroys the action, and the last check needs the
        // editor to cope with finding no diagram action any more.
        QAction diagram;
        diagram.setObjectName(QStringLiteral("action_edit_diagram"));
        diagram.setCheckable(true);
        ActionManager::getInstance()->bindButton(nullptr, &diagram);

        diagram.setChecked(true);
        // The update is called by hand after each change, so the result belongs to this call:
        // checked disables editing even though there is a plan.
        editor.coverage->updateEditAction(editor.plan);
        QVERIFY(!edit->isEnabled());
        diagram.setChecked(false);
        editor.coverage->updateEditAction(editor.plan);
        QVERIFY(edit->isEnabled());
        diagram.setChecked(true);
        // The plan is gone but the diagram editor is still on, so the edit action must stay
        // disabled.
        editor.coverage->updateEditAction(nullptr);
        QVERIFY(!edit->isEnabled());
    }
    // No diagram editor at all.
    editor.coverage->updateEditAction(nullptr);
    // Without a diagram action the edit action is enabled, even with no plan. The diagram action
    // is thus what held it back before, not the plan.
    QVERIFY(edit->isEnabled());
}

void TestCoverageManager::noFloorPlanDisablesDrawing()
{
    Editor editor;
    editor.setMode(false, true);
    QAction *insert = insertAction();
    QVERIFY(insert->isEnabled());
    insert->setProperty("point", QVariant());
    insert->setProperty("single", false);
    // Checking the action starts a layer at once, before any click: it is in the model without a
    // point and waits for the mouse.
    insert->setChecked(true);
    QCOMPARE(editor.hallLayers().size(), 1);

    // Taking the plan away has to end the drawing and lock the action together. Otherwise an
    // unfinished layer would stay in the model with no canvas left to finish it on.
    editor.view->setFloorPlan(nullptr);
    QVERIFY(!insert->isChecked());
    QVERIFY(!insert->isEnabled());
    // The drawing went with the plan.
    QVERIFY(editor.hallLayers().isEmpty());

    editor.view->setFloorPlan(editor.plan);
    QVERIFY(insert->isEnabled());
}

void TestCoverageManager::actionsStayConnectedOnceAcrossDocuments()
{
    Editor editor;
    auto other = DocumentBuilder::build();
    // Two more changes as the documents manager announces them (switching for real would
    // close the hall's document and take its places with it).
    editor.coverage->onCurrentDocumentChanged(other.get(), editor.document.get());
    // The two calls lead away from the hall's document and back. If a change only added
    // connections, the entries below would now run more than once.
    editor.coverage->onCurrentDocumentChanged(editor.document.get(), other.get());
    editor.setMode(false, true);

    triggerAt("action_coverage_insert_shape_0D", QPointF(10, 20));
    // A doubled connection would show here as two circles from one trigger.
    QCOMPARE(editor.hallLayers().size(), 1);
    triggerAt("action_coverage_insert_shape_2D", QPointF(30, 20));
    QCOMPARE(editor.hallLayers().size(), 2);
    // The circle was complete when placed, while the polygon is still being drawn, so cancelling
    // removes just the polygon: two layers become one.
    action("action_coverage_cancel")->trigger();
    QCOMPARE(editor.hallLayers().size(), 1);
    // The other document's model hears nothing of this one's editor.
    QVERIFY(other->getCoverageModel()->getAllLayers().isEmpty());
}

// ---------------------------------------------------------------------------------------
// Items of the edit mode

void TestCoverageManager::editModeShowsOneItemPerLayerOfTheArea()
{
    Editor editor;
    CoverageLayer *circle = editor.circle({0, 0}, 500);
    CoverageLayer *ribbon = editor.add("1D", square(1000, 0, 500));
    CoverageLayer *polygon = editor.add("2D", square(2000, 0, 500));
    CoverageLayer *exclusion = editor.add("2D", square(2100, 100, 100), kHall, true);
    // The type is not one the editor can draw, so it gets no item. The layer itself still goes
    // into the model.
    CoverageLayer *unknown = editor.add("3D", square(3000, 0, 500));
    CoverageLayer *deleted = editor.add("2D", square(4000, 0, 500));
    // Flagged after the insertion but before edit mode is entered, so the editor must look at the
    // flag when it builds its items.
    deleted->setDeleteFlag(true);
    editor.add("2D", square(0, 0, 500), kAnnex);

    editor.setMode(false, true);
    // Seven layers were added. The unknown type, the deleted one and the one in the annex drop
    // out, which leaves four.
    QCOMPARE(coverageItemCount(editor.scene), 4);
    QCOMPARE(editor.item(circle)->getShapeType(), QStringLiteral("0D"));
    QCOMPARE(editor.item(ribbon)->getShapeType(), QStringLiteral("1D"));
    QCOMPARE(editor.item(polygon)->getShapeType(), QStringLiteral("2D"));
    QVERIFY(editor.item(exclusion)->isExclusion());
    QVERIFY(!editor.item(unknown));
    QVERIFY(!editor.item(deleted));
    // A layer inserted into another area while editing has no place on this plan either.
    CoverageLayer *elsewhere = editor.add("2D", square(0, 0, 800), kAnnex);
    QVERIFY(!editor.item(elsewhere));
    QCOMPARE(coverageItemCount(editor.scene), 4);

    // Show mode and no mode hold no items.
    editor.setMode(true, false);
    QCOMPARE(coverageItemCount(editor.scene), 0);
    editor.setMode(false, true);
    QCOMPARE(coverageItemCount(editor.scene), 4);
    editor.setMode(false, false);
    QCOMPARE(coverageItemCount(editor.scene), 0);
}

void TestCoverageManager::refreshDropsTheItemOfALayerThatLeftTheArea()
{
    Editor editor;
    CoverageLayer *staying = editor.add("2D", square(0, 0, 500));
    CoverageLayer *leaving = editor.add("2D", square(1000, 0, 500));
    editor.setMode(false, true);
    GraphicsCoverageItem *kept = editor.item(staying);

    // Written straight into the layer without any notification, so the refresh has to notice by
    // itself that the layer no longer belongs to the hall.
    leaving->insert("sublocation_uid", kAnnex);
    editor.coverage->refresh(false);
    QCOMPARE(coverageItemCount(editor.scene), 1);
    QVERIFY(!editor.item(leaving));
    // The same item object must survive. Building it anew would drop its selection and any pointer
    // held to it.
    QCOMPARE(editor.item(staying), kept);

    // The next selection change only sees the remaining shape.
    kept->setSelected(true);
    QCOMPARE(editor.model->getSelectedLayers(), QList<CoverageLayer *>{staying});
    editor.scene->clearSelection();
    QVERIFY(editor.model->getSelectedLayers().isEmpty());
}

void TestCoverageManager::typeChangeReplacesTheItemWithoutPoints()
{
    Editor editor;
    CoverageLayer *layer = editor.add("1D", square(0, 0, 500));
    editor.setMode(false, true);
    QCOMPARE(editor.item(layer)->getShapeType(), QStringLiteral("1D"));

    // An item's class is bound to its type, so after this change the ribbon item cannot be reused.
    // The update makes the editor put a polygon item in its place.
    layer->insert("type", QStringLiteral("2D"));
    editor.model->updateLayer(nullptr, layer, true);
    QCOMPARE(coverageItemCount(editor.scene), 1);
    QCOMPARE(editor.item(layer)->getShapeType(), QStringLiteral("2D"));
    QVERIFY(qobject_cast<GraphicsCoverage2DItem *>(editor.item(layer)));
    // The points of the old type are not carried over: the layer ends with none, and the count of
    // one above shows that the old item is gone.
    QVERIFY(layer->getPositions().isEmpty());
}

// ---------------------------------------------------------------------------------------
// Drawing

void TestCoverageManager::insertEntriesStartShapesAtTheirPoint_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QVariant>("point");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("inProcess");
    QTest::addColumn<QList<QPoint>>("points");

    const QVariant at(QPointF(2, 3));
    // With the origin at (1000, 2000) and 10 mm per scene unit, (2, 3) gives x = 1000 + 20 and y =
    // 2000 - 30. A ribbon or polygon holds it twice: once as its first corner and once as the
    // point following the mouse.
    const QList<QPoint> twice = {{1020, 1970}, {1020, 1970}};
    // A circle needs no further click, so it holds the point once and is not in process.
    QTest::newRow("circle") << QByteArray("action_coverage_insert_shape_0D") << at << "0D" << false
                            << QList<QPoint>{{1020, 1970}};
    QTest::newRow("ribbon") << QByteArray("action_coverage_insert_shape_1D") << at << "1D" << true << twice;
    QTest::newRow("polygon") << QByteArray("action_coverage_insert_shape_2D") << at << "2D" << true << twice;
    QTest::newRow("exclusion") << QByteArray("action_coverage_insert_shape_ED") << at << "2D" << true << twice;
    // The point (0, 0) is treated like no point at all: the ribbon starts, but empty. Tests that
    // want to begin with a click rely on this.
    QTest::newRow("ribbon at (0, 0)") << QByteArray("action_coverage_insert_shape_1D") << QVariant(QPointF(0, 0))
                                      << "1D" << true << QList<QPoint>{};
    QTest::newRow("polygon, no point") << QByteArray("action_coverage_insert_shape_2D") << QVariant() << "2D"
                                       << true << QList<QPoint>{};
}

void TestCoverageManager::insertEntriesStartShapesAtTheirPoint()
{
    QFETCH(QByteArray, entry);
    QFETCH(QVariant, point);
    QFETCH(QString, type);
    QFETCH(bool, inProcess);
    QFETCH(QList<QPoint>, points);
    // An origin away from zero shows that the offset is applied; with (0, 0) a conversion without
    // it would pass.
    Editor editor(QPoint(1000, 2000));
    editor.setMode(false, true);

    triggerAt(entry.constData(), point);
    QCOMPARE(editor.hallLayers().size(), 1);
    CoverageLayer *layer = editor.hallLayers().first();
    QCOMPARE(layer->getType(), type);
    QCOMPARE(layer->getPositions(), points);
    QCOMPARE(layer->getInProcessFlag(), inProcess);
    // The insert action stays checked just as long as the shape is being drawn, so for the circle
    // it is off again by now.
    QCOMPARE(insertAction()->isChecked(), inProcess);
    // Exclusions share the type 2D with polygons, so the entry's name is what tells which flag to
    // expect.
    QCOMPARE(layer->getExclusion(), entry.endsWith("ED"));
    if (type == QLatin1String("0D"))
        QCOMPARE(layer->getRadius(), 3000);
    if (type == QLatin1String("1D"))
        QCOMPARE(layer->getMargin(), 3000);
    // The new shape is the selected, current one.
    QCOMPARE(editor.model->getSelectedLayers(), QList<CoverageLayer *>{layer});
    // Model, editor and scene each keep their own idea of the selected shape, and all three must
    // agree after an insertion.
    QCOMPARE(editor.coverage->getCurrentItem(), editor.item(layer));
    QVERIFY(editor.item(layer)->isSelected());
}

void TestCoverageManager::circleEntryWithoutPointLeavesNothing()
{
    Editor editor;
    editor.setMode(false, true);
    // Unlike a polygon, a circle has no drawing phase that could wait for a click. Without a
    // position nothing may remain: no layer, no item and no checked action.
    triggerAt("action_coverage_insert_shape_0D", QVariant());
    QVERIFY(editor.hallLayers().isEmpty());
    QCOMPARE(coverageItemCount(editor.scene), 0);
    QVERIFY(!insertAction()->isChecked());
}

void TestCoverageManager::unknownDefaultTypeInsertsNothing()
{
    Editor editor;
    editor.setMode(false, true);
    CoverageLayer::SetDefaultType(QStringLiteral("3D"));
    // An empty model alone could also mean that a layer was added and taken out again. The log
    // rules that out by showing that no insertion was announced.
    CoverageEventLog log(editor.model);
    QAction *insert = insertAction();
    insert->setProperty("point", QPointF(5, 5));
    insert->setChecked(true);
    QVERIFY(editor.model->getAllLayers().isEmpty());
    QVERIFY(!log.codes().contains(eNotify::Insert));
}

void TestCoverageManager::keysWhileAPolygonIsDrawn_data()
{
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("pointsAfter"); // -1: the drawing is gone
    QTest::addColumn<bool>("finished");

    // After n clicks the layer holds n fixed vertices and the rubber band.
    QTest::newRow("Escape") << 2 << int(Qt::Key_Escape) << 0 << -1 << false;
    QTest::newRow("Backspace") << 2 << int(Qt::Key_Backspace) << 0 << 2 << false;
    QTest::newRow("Control+Z") << 2 << int(Qt::Key_Z) << int(Qt::ControlModifier) << 2 << false;
    QTest::newRow("Z alone") << 2 << int(Qt::Key_Z) << 0 << 3 << false;
    // Without a click the layer holds just the point under the mouse. Taking that back leaves
    // nothing to draw, so the whole drawing goes.
    QTest::newRow("Backspace on the last point") << 0 << int(Qt::Key_Backspace) << 0 << -1 << false;
    // Two clicks give two corners and the moving point, which makes three points but not yet a
    // polygon. Three clicks give four points; finishing drops the moving one and leaves three.
    QTest::newRow("Return with 3 points") << 2 << int(Qt::Key_Return) << 0 << 3 << false;
    QTest::newRow("Return with 4 points") << 3 << int(Qt::Key_Return) << 0 << 3 << true;
    QTest::newRow("Enter with 4 points") << 3 << int(Qt::Key_Enter) << 0 << 3 << true;
}

void TestCoverageManager::keysWhileAPolygonIsDrawn()
{
    QFETCH(int, clicks);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, pointsAfter);
    QFETCH(bool, finished);
    Editor editor;
    editor.setMode(false, true);
    // Started without a point, so the layer is empty until the mouse moves over the view.
    triggerAt("action_coverage_insert_shape_2D", QVariant());
    CoverageLayer *layer = editor.hallLayers().value(0);
    QVERIFY(layer);

    const QList<QPointF> corners = {{0, 0}, {100, 0}, {100, 80}};
    // The first move creates the point that follows the mouse, which the row with no clicks needs.
    // From here the layer holds one point more than there were clicks.
    editor.mouse(QEvent::MouseMove, corners.first());
    for (int i = 0; i < clicks; ++i)
        editor.click(corners.at(i));
    // Moves the free point away from the last corner, so that the two can be told apart after
    // finishing.
    editor.mouse(QEvent::MouseMove, QPointF(50, 120));
    QCOMPARE(layer->getPositions().size(), clicks + 1);

    editor.key(key, Qt::KeyboardModifiers(modifiers));
    if (pointsAfter < 0) {
        QVERIFY(editor.hallLayers().isEmpty());
        QCOMPARE(coverageItemCount(editor.scene), 0);
        QVERIFY(!insertAction()->isChecked());
        return;
    }
    QCOMPARE(editor.hallLayers(), QList<CoverageLayer *>{layer});
    QCOMPARE(layer->getPositions().size(), pointsAfter);
    QCOMPARE(layer->getInProcessFlag(), !finished);
    QCOMPARE(insertAction()->isChecked(), !finished);
    if (finished) {
        // The last point must be the third corner that was clicked, not (50, 120) where the mouse
        // was when the key came.
        QCOMPARE(layer->getPositions().last(), GraphicsCoverageItem::toModel(*editor.scene, editor.snapped(corners.last())));
        QVERIFY(editor.item(layer)->isSelected());
    }
}

void TestCoverageManager::escapeCancelsADrawingStartedElsewhere()
{
    // The coverage panel can start a drawing without the insert action.
    Editor editor;
    editor.setMode(false, true);
    CoverageLayer *layer = makeCoverageLayer(QStringLiteral("2D"), {{0, 0}, {1000, 0}}, kHall);
    layer->setInProcessFlag(true);
    editor.model->insertLayer(nullptr, layer, true);
    editor.model->selectLayer(nullptr, layer, true);
    // Makes sure that the insert action is off, so Escape has to be understood from the layer's
    // own flag and not from the action.
    QVERIFY(!insertAction()->isChecked());
    QCOMPARE(editor.coverage->getCurrentItem(), editor.item(layer));

    editor.key(Qt::Key_Escape);
    QVERIFY(editor.hallLayers().isEmpty());
    QCOMPARE(coverageItemCount(editor.scene), 0);
}

void TestCoverageManager::closedPolygonStartsTheNextUnderTheCursor()
{
    Editor editor;
    editor.setMode(false, true);
    triggerAt("action_coverage_insert_shape_2D", QVariant(), false);
    QAction *insert = insertAction();
    // triggerAt() writes the property on the menu entry; here it is also set on the insert action,
    // so that drawing goes on after this shape.
    insert->setProperty("single", false);
    CoverageLayer *first = editor.hallLayers().value(0);
    QVERIFY(first);

    const QList<QPointF> corners = {{0, 0}, {100, 0}, {100, 80}, {0, 80}};
    for (const QPointF &corner : corners)
        editor.click(corner);
    // Closed by a click on its first vertex.
    editor.click(corners.first());
    QVERIFY(!first->getInProcessFlag());
    QCOMPARE(first->getPositions().size(), 4);

    // Closing and starting the next shape happen in the same click: the first layer is finished
    // and a second one is already in process.
    QCOMPARE(editor.hallLayers().size(), 2);
    CoverageLayer *next = editor.hallLayers().last();
    QVERIFY(next->getInProcessFlag());
    QVERIFY(insert->isChecked());
    // Its first point follows the cursor from where the last shape ended.
    QCOMPARE(next->getPositions(), QList<QPoint>{GraphicsCoverageItem::toModel(*editor.scene, editor.snapped(corners.first()))});
    QCOMPARE(editor.coverage->getCurrentItem(), editor.item(next));
    // A single point that moves with the mouse shows that nothing has been placed yet: it changes
    // instead of growing into a second one.
    editor.mouse(QEvent::MouseMove, QPointF(200, 200));
    QCOMPARE(next->getPositions(), QList<QPoint>{GraphicsCoverageItem::toModel(*editor.scene, editor.snapped({200, 200}))});

    editor.key(Qt::Key_Escape);
    // Escape removes the shape just started and leaves the finished one alone.
    QCOMPARE(editor.hallLayers(), QList<CoverageLayer *>{first});
    QCOMPARE(coverageItemCount(editor.scene), 1);
}

void TestCoverageManager::singlePolygonFinishedByReturnStaysSelected()
{
    Editor editor;
    editor.setMode(false, true);
    // This starts a ribbon, and (0, 0) counts as no point, so the first corner comes from the
    // first click below. Three clicks therefore give three points after finishing, not four.
    triggerAt("action_coverage_insert_shape_1D", QPointF(0, 0));
    CoverageLayer *layer = editor.hallLayers().value(0);
    QVERIFY(layer);
    for (const QPointF &corner : {QPointF(0, 0), QPointF(100, 0), QPointF(100, 80)})
        editor.click(corner);
    editor.key(Qt::Key_Return);

    QVERIFY(!layer->getInProcessFlag());
    QCOMPARE(layer->getPositions().size(), 3);
    // A ribbon gets its default ribbon when it is finished.
    QCOMPARE(layer->getRibbon(), CoverageLayer::GetRibbonDefaultPos(layer->getPositions()));
    // The entry was triggered for a single shape, so finishing starts no further layer and
    // releases the insert action.
    QCOMPARE(editor.hallLayers().size(), 1);
    QVERIFY(!insertAction()->isChecked());
    QCOMPARE(editor.model->getSelectedLayers(), QList<CoverageLayer *>{layer});
    QVERIFY(editor.item(layer)->isSelected());
}

void TestCoverageManager::doubleClickEndsTheDrawingAtItsFirstClick_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("single");
    QTest::addColumn<int>("corners");  // clicked before the last gesture
    QTest::addColumn<int>("last");     // index of the corner the last gesture is made on
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<int>("pointsAfter");
    QTest::addColumn<bool>("finished");

    // Three clicks place corners 0 to 2, and the double click at corner 3 places the fourth and
    // ends the drawing, which gives four points.
    QTest::newRow("polygon") << "2D" << true << 3 << 3 << true << 4 << true;
    QTest::newRow("polygon, drawing goes on") << "2D" << false << 3 << 3 << true << 4 << true;
    QTest::newRow("ribbon") << "1D" << true << 3 << 3 << true << 4 << true;
    // The four corners are all placed and the double click falls on the first one. It closes the
    // shape, so the count stays at four.
    QTest::newRow("polygon closed on its first vertex") << "2D" << true << 4 << 0 << true << 4 << true;
    QTest::newRow("polygon closed on its first vertex, drawing goes on") << "2D" << false << 4 << 0 << true << 4
                                                                         << true;
    QTest::newRow("ribbon, drawing goes on") << "1D" << false << 3 << 3 << true << 4 << true;
    // Two fixed corners and the rubber band: not a polygon yet, and no corner twice.
    QTest::newRow("polygon of one corner") << "2D" << true << 1 << 1 << true << 3 << false;
    // An ordinary click on the corner placed last adds nothing: two corners and the moving point
    // remain, three in all.
    QTest::newRow("second click on the last corner") << "2D" << true << 2 << 1 << false << 3 << false;
}

void TestCoverageManager::doubleClickEndsTheDrawingAtItsFirstClick()
{
    QFETCH(QString, entry);
    QFETCH(bool, single);
    QFETCH(int, corners);
    QFETCH(int, last);
    QFETCH(bool, doubleClick);
    QFETCH(int, pointsAfter);
    QFETCH(bool, finished);
    Editor editor;
    editor.setMode(false, true);
    triggerAt(entry == QLatin1String("1D") ? "action_coverage_insert_shape_1D" : "action_coverage_insert_shape_2D",
              QVariant());
    // triggerAt() was left on its default of a single shape, so the row's value is written
    // afterwards and is in force when the shape ends.
    insertAction()->setProperty("single", single);
    CoverageLayer *layer = editor.hallLayers().value(0);
    QVERIFY(layer);

    const QList<QPointF> points = {{0, 0}, {100, 0}, {100, 80}, {0, 80}};
    // Watches from before the first click for modal dialogs, because the second half of a double
    // click falls on the handle of the corner just placed.
    ModalWatch dialogs;
    editor.mouse(QEvent::MouseMove, points.first());
    for (int i = 0; i < corners; ++i)
        editor.click(points.at(i));
    if (doubleClick)
        editor.doubleClick(points.at(last));
    else
        editor.click(points.at(last));

    // No vertex dialog from the handle under the second click.
    QCOMPARE(dialogs.opened(), QStringList());
    QCOMPARE(layer->getInProcessFlag(), !finished);
    QCOMPARE(layer->getPositions().size(), pointsAfter);
    // Expected points are taken through the same pixel rounding as the clicks themselves.
    const auto at = [&](int i) { return GraphicsCoverageItem::toModel(*editor.scene, editor.snapped(points.at(i))); };
    QList<QPoint> expected;
    if (finished) {
        // The corners come in the order of clicking. For a shape closed on its first corner that
        // corner is not repeated at the end.
        for (int i = 0; i < pointsAfter; ++i)
            expected.append(at(i));
    } else {
        // The fixed corners, the last one once, and the rubber band on it.
        for (int i = 0; i < corners; ++i)
            expected.append(at(i));
        // An index equal to the number of corners means the gesture was made on a new corner,
        // which then counts as placed. In the row with one corner this gives corner 0, corner 1
        // and the moving point on corner 1.
        if (last == corners)
            expected.append(at(last));
        expected.append(at(last));
    }
    QCOMPARE(layer->getPositions(), expected);
    // The rest describes a finished shape. Unfinished rows end here, with the drawing still going
    // on.
    if (!finished)
        return;
    if (entry == QLatin1String("1D"))
        QCOMPARE(layer->getRibbon(), CoverageLayer::GetRibbonDefaultPos(layer->getPositions()));
    // A double click ends the drawing, also one that would go on with the next shape: nothing
    // new is started at its point, and the finished shape is left selected.
    QVERIFY(!insertAction()->isChecked());
    QCOMPARE(editor.hallLayers(), QList<CoverageLayer *>{layer});
    QCOMPARE(editor.model->getSelectedLayers(), QList<CoverageLayer *>{layer});
    QVERIFY(editor.item(layer)->isSelected());
    QCOMPARE(coverageItemCount(editor.scene), 1);

    // Nor does the auto-save hold a second shape.
    const QString path = QDir(TestEnvironment::makeTempDir("doubleclick")).absoluteFilePath("auto-save.ktv");
    AutoSaveTransfer autoSave(editor.document.get(), path);
    autoSave.start();
    // The saving is waited for before the archive is opened, with 20 seconds as the limit.
    QVERIFY(autoSave.wait(20000));
    QZipReader reader(path);
    const QJsonArray saved = QJsonDocument::fromJson(reader.fileData("coverage.json"))
                                 .object()
                                 .value("location_service_coverage")
                                 .toArray();
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.first().toObject().value("uid").toString(), layer->getUID());
    // The finished layer must be written without the marker; its presence would bring the shape
    // back as a drawing still in progress.
    QVERIFY(!saved.first().toObject().contains("in_process"));
}

// ---------------------------------------------------------------------------------------
// Selection and dragging

void TestCoverageManager::twoSelectedLayersLeaveTheMouseToTheScene()
{
    Editor editor;
    CoverageLayer *left = editor.add("2D", square(0, 0, 1000));
    CoverageLayer *right = editor.add("2D", square(3000, 0, 1000));
    editor.setMode(false, true);

    // Both at once from no selection: the canvas takes them one by one without writing
    // the half-way selection back.
    editor.model->setSelectedLayers(nullptr, {left, right});
    QCOMPARE(editor.model->getSelectedLayers(), (QList<CoverageLayer *>{left, right}));
    // There is a current item just when one shape is selected, so with two the editor has none and
    // leaves the mouse to the scene.
    QVERIFY(!editor.coverage->getCurrentItem());
    QVERIFY(editor.item(left)->isSelected());
    QVERIFY(editor.item(right)->isSelected());

    // A click on the right shape goes to the scene: it becomes the only selection.
    editor.click(QPointF(350, -50));
    QCOMPARE(editor.model->getSelectedLayers(), QList<CoverageLayer *>{right});
    QVERIFY(!editor.item(left)->isSelected());
    QCOMPARE(editor.coverage->getCurrentItem(), editor.item(right));
}

void TestCoverageManager::sceneAndModelSelectionsFollowEachOther()
{
    Editor editor;
    CoverageLayer *a = editor.add("2D", square(0, 0, 1000));
    CoverageLayer *b = editor.circle({5000, 0}, 500);
    CoverageLayer *c = editor.add("1D", square(8000, 0, 1000));
    editor.setMode(false, true);
    CoverageEventLog log(editor.model);

    // Canvas to model: one selection notification per change.
    editor.item(a)->setSelected(true);
    QCOMPARE(editor.model->getSelectedLayers(), QList<CoverageLayer *>{a});
    editor.item(b)->setSelected(true);
    QCOMPARE(editor.model->getSelectedLayers().size(), 2);
    QVERIFY(editor.model->getSelectedLayers().contains(b));
    QCOMPARE(log.codes(), (QList<int>{eNotify::Select, eNotify::Select}));

    // Model to canvas, without an echo back.
    log.clear();
    // Two items are deselected and one is selected by this one call. If those steps were reported
    // back to the model, the log would hold more than the single entry.
    editor.model->setSelectedLayers(nullptr, {c});
    QCOMPARE(log.codes(), QList<int>{eNotify::Select});
    QVERIFY(!editor.item(a)->isSelected());
    QVERIFY(!editor.item(b)->isSelected());
    QVERIFY(editor.item(c)->isSelected());
    // Compared as the scene's whole selection, so a vertex or edge handle left selected beside the
    // shape would be noticed.
    QCOMPARE(editor.scene->selectedItems(), QList<QGraphicsItem *>{editor.item(c)});
    QCOMPARE(editor.model->getSelectedLayers(), QList<CoverageLayer *>{c});

    editor.scene->clearSelection();
    QVERIFY(editor.model->getSelectedLayers().isEmpty());
    QVERIFY(!editor.coverage->getCurrentItem());
}

void TestCoverageManager::rightReleaseOnAVertexOfASelectedShape()
{
    Editor editor;
    CoverageLayer *layer = editor.add("2D", square(0, 0, 1000));
    editor.setMode(false, true);
    // The vertices of a polygon are shown once the shape is selected, which the visibility check
    // below depends on.
    editor.model->setSelectedLayers(nullptr, {layer});
    auto *polygon = qobject_cast<GraphicsCoverageMultisectionItem *>(editor.item(layer));
    GraphicsCoverageVertexItem *vertex = polygon->getVertices().at(2);
    QVERIFY(vertex->isVisible());
    QVERIFY(!vertex->isSelected());

    // Only the release: the plan scene keeps right presses from the items and the selection.
    const QPointF at = vertex->scenePos();
    // The press is left out on purpose. The release alone has to select the vertex without
    // deselecting its polygon, since the menu commands act on both.
    editor.mouse(QEvent::MouseButtonRelease, at, Qt::RightButton);
    QVERIFY(vertex->isSelected());
    QVERIFY(polygon->isSelected());
    QCOMPARE(editor.model->getSelectedLayers(), QList<CoverageLayer *>{layer});

    // On empty canvas the selection stays.
    editor.mouse(QEvent::MouseButtonRelease, QPointF(250, 150), Qt::RightButton);
    QVERIFY(vertex->isSelected());
}

void TestCoverageManager::onlyThePressedKindOfSelectedItemMoves()
{
    Editor editor;
    CoverageLayer *layer = editor.add("2D", square(0, 0, 1000));
    editor.setMode(false, true);
    editor.model->setSelectedLayers(nullptr, {layer});
    auto *polygon = qobject_cast<GraphicsCoverageMultisectionItem *>(editor.item(layer));
    GraphicsCoverageVertexItem *pressed = polygon->getVertices().at(1);
    GraphicsCoverageVertexItem *other = polygon->getVertices().at(3);
    // A second vertex is selected beforehand, so the shape and one of its vertices are both
    // selected when the press comes.
    other->setSelected(true);

    const QPointF at = pressed->scenePos();
    editor.mouse(QEvent::MouseMove, at);
    editor.mouse(QEvent::MouseButtonPress, at);
    QVERIFY(pressed->isSelected());
    QVERIFY(pressed->flags() & QGraphicsItem::ItemIsMovable);
    // The polygon is selected too. If it were movable, the drag would carry the whole shape along
    // with the vertex.
    QVERIFY(!(polygon->flags() & QGraphicsItem::ItemIsMovable));
    // A vertex that is not selected stays put, even though it is of the same kind as the pressed
    // one.
    QVERIFY(!(polygon->getVertices().at(0)->flags() & QGraphicsItem::ItemIsMovable));

    // The drag moves the vertex, which writes its layer.
    editor.mouse(QEvent::MouseMove, at + QPointF(20, 10));
    editor.mouse(QEvent::MouseButtonRelease, at + QPointF(20, 10));
    QCOMPARE(layer->getPositions().at(1), GraphicsCoverageItem::toModel(*editor.scene, pressed->scenePos()));
    QVERIFY(layer->getPositions().at(1) != QPoint(1000, 0));
    // Being movable lasts for the drag alone. After the release no item in the scene may keep the
    // flag, or a later press could move something else.
    for (const QGraphicsItem *item : editor.scene->items())
        QVERIFY(!(item->flags() & QGraphicsItem::ItemIsMovable));
}

// ---------------------------------------------------------------------------------------
// Coverage mask

void TestCoverageManager::maskOfOneCircle()
{
    Editor editor;
    // A radius of 300 scene units around (100, 200) reaches from (-200, -100) to (400, 500): the
    // mask is 600 by 600 and starts at its top left corner.
    editor.circle({1000, -2000}, 3000); // centre at scene (100, 200)
    editor.setMode(true, false);
    const QImage mask = maskImage(editor.coverage);
    QCOMPARE(mask.size(), QSize(600, 600));
    QCOMPARE(editor.coverage->getPixmapPos(), QPointF(-200, -100));
    // The corners of the square mask lie outside the circle, so they show the bare tint.
    for (const QPoint corner : {QPoint(0, 0), QPoint(599, 0), QPoint(0, 599), QPoint(599, 599)})
        QVERIFY2(sameColor(mask.pixelColor(corner), tint()), qPrintable(mask.pixelColor(corner).name(QColor::HexArgb)));
    QVERIFY(sameColor(mask.pixelColor(300, 300), over(GraphicsCoverageItem::GetShapeBrush0D(false, false))));

    // The mask follows the model's changes in show mode.
    editor.circle({1000, -2000}, 4000);
    QCOMPARE(maskImage(editor.coverage).size(), QSize(800, 800));
}

void TestCoverageManager::exclusionsCutHolesOnlyInPolygons()
{
    Editor editor;
    editor.add("2D", square(0, 0, 4000)); // scene (0, -400) to (400, 0)
    editor.add("2D", square(1000, 1000, 1000), kHall, true); // inside: scene (100, -200) to (200, -100)
    editor.add("2D", square(10000, 0, 1000), kHall, true); // outside every polygon
    editor.setMode(true, false);

    // The exclusion at 10000 mm lies outside the polygon and must not widen the mask, which stays
    // at the polygon's 400 by 400.
    QCOMPARE(maskImage(editor.coverage).size(), QSize(400, 400));
    QCOMPARE(editor.coverage->getPixmapPos(), QPointF(0, -400));
    const QColor polygon = over(GraphicsCoverageItem::GetShapeBrush2D(false, false));
    QVERIFY(sameColor(maskAt(editor.coverage, {50, -50}), polygon));
    // Inside the hole the mask shows the plain tint and not the exclusion's own brush.
    QVERIFY(sameColor(maskAt(editor.coverage, {150, -150}), tint()));
    QVERIFY(sameColor(maskAt(editor.coverage, {300, -300}), polygon));
}

void TestCoverageManager::circleInsideAPolygonIsCutOutAndDrawnAsACircle()
{
    Editor editor;
    editor.add("2D", square(0, 0, 4000));
    editor.circle({2000, 2000}, 500); // scene centre (200, -200), radius 50
    editor.setMode(true, false);

    QCOMPARE(maskImage(editor.coverage).size(), QSize(400, 400));
    // The circle's colour lies over the tint alone. Were the polygon not cut out below it, the two
    // brushes would add up to a darker colour.
    QVERIFY(sameColor(maskAt(editor.coverage, {200, -200}), over(GraphicsCoverageItem::GetShapeBrush0D(false, false))));
    QVERIFY(sameColor(maskAt(editor.coverage, {50, -50}), over(GraphicsCoverageItem::GetShapeBrush2D(false, false))));
}

void TestCoverageManager::nothingToPaintGivesNoMask_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QList<QPoint>>("points");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("no layers") << QString() << QList<QPoint>{} << false;
    // Two points are enough to store a ribbon, but they enclose no area to paint.
    QTest::newRow("ribbon of two points") << "1D" << QList<QPoint>{{0, 0}, {1000, 1000}} << false;
    QTest::newRow("polygon without points") << "2D" << QList<QPoint>{} << false;
    QTest::newRow("deleted polygon") << "2D" << square(0, 0, 1000) << true;
    QTest::newRow("polygon on one line") << "2D" << QList<QPoint>{{0, 0}, {1000, 0}, {3000, 0}} << false;
    // ED is this table's shorthand, which the test turns into a 2D layer with the exclusion flag.
    // An exclusion can just take away, so alone it gives nothing.
    QTest::newRow("exclusion alone") << "ED" << square(0, 0, 1000) << false;
}

void TestCoverageManager::nothingToPaintGivesNoMask()
{
    QFETCH(QString, type);
    QFETCH(QList<QPoint>, points);
    QFETCH(bool, deleted);
    Editor editor;
    if (!type.isEmpty()) {
        CoverageLayer *layer = type == QLatin1String("ED") ? editor.add("2D", points, kHall, true)
                                                          : editor.add(type, points);
        // Set after the insertion and before show mode, so the mask has to skip the layer when it
        // is built.
        layer->setDeleteFlag(deleted);
    }
    editor.setMode(true, false);
    QVERIFY(!editor.coverage->getPixmap());
    // Checked for the deleted layer alone: it must count for nothing in the extent either,
    // although it still has its points.
    if (deleted)
        QVERIFY(editor.coverage->getBoundRect().isNull());
}

void TestCoverageManager::editModeDrawsNoMask()
{
    Editor editor;
    editor.add("2D", square(0, 0, 4000));
    editor.setMode(true, false);
    QVERIFY(editor.coverage->getPixmap());

    QImage shown(40, 40, QImage::Format_ARGB32_Premultiplied);
    const auto render = [&] {
        shown.fill(Qt::white);
        QPainter painter(&shown);
        // Draws 40 by 40 scene units at full size. The middle pixel stands for about (70, -130),
        // which is inside the polygon.
        editor.scene->render(&painter, QRectF(0, 0, 40, 40), QRectF(50, -150, 40, 40));
    };
    render();
    const QColor withMask = shown.pixelColor(20, 20);

    // The last mask still exists, but only show mode draws it; the shape itself is an item.
    action("action_show_coverage")->setChecked(false);
    action("action_edit_coverage")->setChecked(true);
    editor.coverage->clear();
    // The pixmap must still be there, or the comparison below would prove nothing about the mode:
    // a mask that is gone cannot be drawn in any case.
    QVERIFY(editor.coverage->getPixmap());
    render();
    QVERIFY(shown.pixelColor(20, 20) != withMask);
    editor.setMode(false, false);
    render();
    QVERIFY(shown.pixelColor(20, 20) != withMask);
}

void TestCoverageManager::boundRectIsInModelMillimetresWithYNegated()
{
    Editor editor;
    QVERIFY(editor.coverage->getBoundRect().isNull());
    editor.circle({10000, 5000}, 2000);
    // x runs from 10000 - 2000 for 4000 mm. y is negated, so 5000 + 2000 becomes the top edge at
    // -7000.
    QCOMPARE(editor.coverage->getBoundRect(), QRect(8000, -7000, 4000, 4000));
    editor.add("2D", {{0, 0}, {1000, 0}, {1000, 3000}});
    // The triangle adds x from 0 and y from -3000 to 0. Together with the circle this spans 0 to
    // 12000 across and -7000 to 0 down.
    QCOMPARE(editor.coverage->getBoundRect(), QRect(0, -7000, 12000, 7000));
    editor.add("2D", square(-50000, 0, 1000), kAnnex);
    // A layer in the annex leaves the rectangle of the hall as it was.
    QCOMPARE(editor.coverage->getBoundRect(), QRect(0, -7000, 12000, 7000));
}

void TestCoverageManager::strayVertexGivesNoMaskAndAWarning()
{
    Editor editor;
    // The last corner is 1000000000 mm away, which would make the mask 100 million pixels wide.
    // The editor has to refuse such a mask before it tries to create the image.
    editor.add("2D", {{0, 0}, {1000, 0}, {1000, 1000}, {1000000000, 1000}});
    CapturedLog log;
    editor.setMode(true, false);
    QVERIFY(!editor.coverage->getPixmap());
    // The log starts just before the mode changes, so the one warning comes from building the
    // mask.
    QCOMPARE(log.warnings.size(), 1);
    QVERIFY2(log.warnings.first().contains(QStringLiteral("Coverage mask")), qPrintable(log.warnings.first()));

    // Editing is unaffected.
    editor.setMode(false, true);
    QCOMPARE(coverageItemCount(editor.scene), 1);
}

// ---------------------------------------------------------------------------------------
// Commands and the context menu

namespace {

// Flattens a menu into text so that its order can be compared in one go: a separator becomes a bar
// and a submenu the word "menu".
QStringList entryNames(const QMenu &menu)
{
    QStringList names;
    for (QAction *entry : menu.actions())
        names << (entry->isSeparator() ? QStringLiteral("|") : entry->menu() ? QStringLiteral("menu")
                                                                             : entry->objectName());
    return names;
}

} // namespace

void TestCoverageManager::menuOnEmptyCanvas()
{
    Editor editor;
    editor.setMode(false, true);
    CoverageLayer *polygon = editor.add(QStringLiteral("2D"), squareAt(5000, 5000, 2000));
    const QPointF click(-200, 150);

    QMenu menu;
    // The two empty lists are the selected items and those under the cursor. The returned true
    // says that the editor filled the menu itself.
    QVERIFY(editor.coverage->initContextMenu(&menu, click, {}, {}));
    QCOMPARE(entryNames(menu),
             QStringList({"menu", "action_coverage_update_shape", "action_coverage_delete_shape", "|",
                          "action_coverage_insert_vertex", "action_coverage_update_vertex",
                          "action_coverage_delete_vertex", "|", "action_coverage_cut", "action_coverage_copy",
                          "action_coverage_paste", "|", "action_coverage_join"}));
    QMenu *shapes = menu.actions().first()->menu();
    QCOMPARE(shapes->title(), QStringLiteral("&Add new shape"));
    QCOMPARE(entryNames(*shapes),
             QStringList({"action_coverage_insert_shape_0D", "action_coverage_insert_shape_1D",
                          "action_coverage_insert_shape_2D", "action_coverage_insert_shape_ED"}));
    for (QAction *entry : menu.actions() + shapes->actions()) {
        if (entry->isSeparator() || entry->menu())
            continue;
        // Cut, copy and join work on the selection and need no place. The other entries must carry
        // the clicked point.
        const bool positioned = !entry->objectName().contains("cut") && !entry->objectName().contains("copy")
                                && !entry->objectName().contains("join");
        // An entry whose point was never set yields (0, 0), which differs from the click at (-200,
        // 150), so both outcomes of the comparison mean something.
        QCOMPARE(entry->property("point").toPointF() == click, positioned);
        // Nothing is selected, under the cursor or copied yet, so just the insert entries can be
        // used.
        if (!entry->objectName().startsWith("action_coverage_insert_shape"))
            QVERIFY2(!entry->isEnabled(), qPrintable(entry->objectName()));
    }

    // Paste is offered once something is copied.
    editor.model->selectLayer(nullptr, polygon, true);
    editor.coverage->onCopy();
    // Clearing the selection separates the two conditions: copy depends on the selection and goes
    // off, while paste depends on what was copied and stays on.
    editor.model->setSelectedLayers(nullptr, {});
    QMenu again;
    editor.coverage->initContextMenu(&again, click, {}, {});
    QVERIFY(action("action_coverage_paste")->isEnabled());
    QVERIFY(!action("action_coverage_copy")->isEnabled());
}

void TestCoverageManager::menuWhileDrawingHoldsCancelUndoFinish()
{
    Editor editor;
    editor.setMode(false, true);
    CoverageLayer *layer = makeCoverageLayer(QStringLiteral("2D"), {{0, 0}, {1000, 0}}, kHall);
    // The layer being drawn has to be selected as well, for the editor to take it as its current
    // drawing and to offer this short menu.
    layer->setInProcessFlag(true);
    editor.model->insertLayer(nullptr, layer, true);
    editor.model->selectLayer(nullptr, layer, true);

    QMenu menu;
    QVERIFY(editor.coverage->initContextMenu(&menu, QPointF(10, 10), {}, {}));
    QCOMPARE(entryNames(menu),
             QStringList({"action_coverage_cancel", "action_coverage_undo", "action_coverage_finish"}));
}

void TestCoverageManager::menuEntriesFollowWhatIsUnderTheClick_data()
{
    QTest::addColumn<QString>("under");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("enabled");
    // Each row names what lies under the click or is selected, one entry, and whether that entry
    // must be enabled then.
    QTest::newRow("circle: update shape") << "circle" << "action_coverage_update_shape" << true;
    QTest::newRow("ribbon: no update shape") << "ribbon" << "action_coverage_update_shape" << false;
    QTest::newRow("edge: insert vertex") << "edge" << "action_coverage_insert_vertex" << true;
    QTest::newRow("vertex over an edge: no insert") << "vertex+edge" << "action_coverage_insert_vertex" << false;
    QTest::newRow("vertex: update vertex") << "vertex+edge" << "action_coverage_update_vertex" << true;
    QTest::newRow("two selected: join") << "two selected" << "action_coverage_join" << true;
    QTest::newRow("selected shape: delete") << "two selected" << "action_coverage_delete_shape" << true;
    QTest::newRow("selected vertex: delete vertex") << "vertex+edge" << "action_coverage_delete_vertex" << true;
}

void TestCoverageManager::menuEntriesFollowWhatIsUnderTheClick()
{
    QFETCH(QString, under);
    QFETCH(QString, entry);
    QFETCH(bool, enabled);
    Editor editor;
    editor.setMode(false, true);
    CoverageLayer *circle = editor.circle({-5000, 0}, 1000);
    CoverageLayer *ribbon = editor.add(QStringLiteral("1D"), {{0, 0}, {3000, 0}});
    CoverageLayer *polygon = editor.add(QStringLiteral("2D"), squareAt(5000, 0, 2000));
    editor.model->selectLayer(nullptr, polygon, true);
    // The cast relies on the item of a 2D layer being a multisection item, which has the vertex
    // and edge lists used below.
    auto *shape = static_cast<GraphicsCoverageMultisectionItem *>(editor.item(polygon));

    QList<QGraphicsItem *> selected;
    // The lists are handed over directly instead of clicking, so a row decides exactly what the
    // editor is told. They run from the topmost item down, as a scene reports them.
    QList<QGraphicsItem *> cursor;
    if (under == "circle") {
        cursor = {editor.item(circle)};
    } else if (under == "ribbon") {
        cursor = {editor.item(ribbon)};
    } else if (under == "edge") {
        cursor = {shape->getEdges().first(), shape};
    } else if (under == "vertex+edge") {
        // The edge is under the cursor too, but the vertex lies above it: a vertex can be changed
        // here, and none may be inserted.
        cursor = {shape->getVertices().first(), shape->getEdges().first(), shape};
        selected = {shape->getVertices().first()};
    } else {
        // Nothing is put under the cursor in this case, so join and delete have to follow the
        // selection alone.
        editor.model->setSelectedLayers(nullptr, {circle, polygon});
        selected = {editor.item(circle), shape};
    }
    QMenu menu;
    QVERIFY(editor.coverage->initContextMenu(&menu, QPointF(3, 4), selected, cursor));
    QCOMPARE(action(qPrintable(entry))->isEnabled(), enabled);
}

void TestCoverageManager::menuOutsideEditModeAddsNothing()
{
    Editor editor;
    editor.setMode(true, false);
    QMenu menu;
    // False tells the caller that the editor has no menu for this mode; the menu must then be left
    // empty for others to fill.
    QVERIFY(!editor.coverage->initContextMenu(&menu, QPointF(3, 4), {}, {}));
    QVERIFY(menu.actions().isEmpty());
}

void TestCoverageManager::updateActionsFollowsTheDrawing_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("inProcess");
    QTest::addColumn<bool>("finish");
    // A circle can be finished once it has its one point. Ribbons and polygons need four, because
    // the last is still moving with the mouse and three corners must remain.
    QTest::newRow("finished polygon") << "2D" << 4 << false << false;
    QTest::newRow("circle placed") << "0D" << 1 << true << true;
    QTest::newRow("circle not placed") << "0D" << 0 << true << false;
    QTest::newRow("ribbon of 3") << "1D" << 3 << true << false;
    QTest::newRow("ribbon of 4") << "1D" << 4 << true << true;
    QTest::newRow("polygon of 3") << "2D" << 3 << true << false;
    QTest::newRow("polygon of 4") << "2D" << 4 << true << true;
}

void TestCoverageManager::updateActionsFollowsTheDrawing()
{
    QFETCH(QString, type);
    QFETCH(int, points);
    QFETCH(bool, inProcess);
    QFETCH(bool, finish);
    Editor editor;
    editor.setMode(false, true);
    QList<QPoint> positions;
    // Gives each point its own place in a zigzag: (0, 0), (1000, 1000), (2000, 0), (3000, 1000).
    for (int i = 0; i < points; ++i)
        positions.append(QPoint(i * 1000, (i % 2) * 1000));
    CoverageLayer *layer = makeCoverageLayer(type, positions, kHall);
    layer->setInProcessFlag(inProcess);
    editor.model->insertLayer(nullptr, layer, true);
    editor.model->selectLayer(nullptr, layer, true);

    for (const char *name : {"action_coverage_insert_shape_0D", "action_coverage_insert_shape_1D",
                             "action_coverage_insert_shape_2D", "action_coverage_insert_shape_ED"})
        QCOMPARE(action(name)->isEnabled(), !inProcess);
    QCOMPARE(action("action_coverage_delete_shape")->isEnabled(), !inProcess);
    QCOMPARE(action("action_coverage_cancel")->isEnabled(), inProcess);
    QCOMPARE(action("action_coverage_undo")->isEnabled(), inProcess);
    QCOMPARE(action("action_coverage_finish")->isEnabled(), finish);

    // Nothing is selected or current any more. Deleting has nothing to act on, while inserting is
    // possible again in each row, including those with an unfinished layer.
    editor.model->setSelectedLayers(nullptr, {});
    editor.model->selectLayer(nullptr, nullptr, true);
    QVERIFY(!action("action_coverage_delete_shape")->isEnabled());
    QVERIFY(action("action_coverage_insert_shape_2D")->isEnabled());
}

void TestCoverageManager::refusalsAndQuestions_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("layersLeft");
    // A notice has a single Cancel button, a question Yes and No. The test uses this difference to
    // decide whether the default button matters.
    const int notice = QMessageBox::Cancel;
    const int question = QMessageBox::Yes | QMessageBox::No;
    QTest::newRow("cut nothing") << "cut" << notice << "Cut shapes" << "No shape selected!" << notice << 2;
    QTest::newRow("copy nothing") << "copy" << notice << "Copy shapes" << "No shape selected!" << notice << 2;
    QTest::newRow("paste nothing") << "paste" << notice << "Paste shapes" << "No shape is copied!" << notice << 2;
    QTest::newRow("delete shape, No") << "delete shape" << int(QMessageBox::No) << "Delete shape"
                                      << "Are you sure you want to delete the selected coverage shapes?"
                                      << question << 2;
    QTest::newRow("delete shape, Yes") << "delete shape" << int(QMessageBox::Yes) << "Delete shape"
                                       << "Are you sure you want to delete the selected coverage shapes?"
                                       << question << 1;
    QTest::newRow("delete shape, none") << "delete nothing" << notice << "Delete shape" << "No shape selected!"
                                        << notice << 2;
    // A polygon needs three corners, so taking one from a triangle is refused with a notice
    // instead of a question.
    QTest::newRow("vertex of a triangle")
        << "delete triangle vertex" << notice << "Delete vertices"
        << "You cannot delete selected vertex! Selected coverage shape (2D) cannot have fewer than 3 vertices."
        << notice << 2;
    QTest::newRow("vertices of two shapes")
        << "delete vertices of two" << notice << "Delete vertices"
        << "You cannot delete vertices of multiple shapes. Please select only one shape to proceed." << notice << 2;
    QTest::newRow("two vertices, No") << "delete two vertices" << int(QMessageBox::No) << "Delete vertices"
                                      << "Would you like to remove 2 selected vertices?" << question << 2;
    QTest::newRow("no vertex") << "delete no vertex" << notice << "Delete vertices" << "No vertex selected!"
                               << notice << 2;
    QTest::newRow("join fails") << "join" << notice << "Error joining layers" << "Select two or more layers"
                                << notice << 2;
}

void TestCoverageManager::refusalsAndQuestions()
{
    QFETCH(QString, command);
    QFETCH(int, answer);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(int, buttons);
    QFETCH(int, layersLeft);
    Editor editor;
    editor.setMode(false, true);
    CoverageLayer *triangle = editor.add(QStringLiteral("2D"), {{0, 0}, {3000, 0}, {0, 3000}});
    // Five corners: two of them can go.
    CoverageLayer *square = editor.add(QStringLiteral("2D"), {{5000, 0}, {7000, 0}, {7000, 2000}, {6000, 3000}, {5000, 2000}});
    const QList<QPoint> squarePoints = square->getPositions();
    // Installed over the editor's own prompts and destroyed before the editor, as it is declared
    // later, so the earlier service is back when the view closes.
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::StandardButton(answer));

    // The layer must have an item, so this works in edit mode alone. It fetches the vertex anew at
    // each use.
    const auto vertex = [&](CoverageLayer *layer, int index) {
        return static_cast<GraphicsCoverageMultisectionItem *>(editor.item(layer))->getVertices().at(index);
    };
    if (command == "cut") {
        editor.coverage->onCut();
    } else if (command == "copy") {
        editor.coverage->onCopy();
    } else if (command == "paste") {
        editor.coverage->onPaste();
    } else if (command == "delete shape") {
        editor.model->selectLayer(nullptr, square, true);
        editor.coverage->onDeleteShape();
    } else if (command == "delete nothing") {
        editor.coverage->onDeleteShape();
    } else if (command == "delete triangle vertex") {
        editor.model->selectLayer(nullptr, triangle, true);
        vertex(triangle, 1)->setSelected(true);
        editor.coverage->onDeleteVertex();
    } else if (command == "delete vertices of two") {
        editor.model->setSelectedLayers(nullptr, {triangle, square});
        vertex(triangle, 1)->setSelected(true);
        vertex(square, 1)->setSelected(true);
        editor.coverage->onDeleteVertex();
    } else if (command == "delete two vertices") {
        editor.model->selectLayer(nullptr, square, true);
        vertex(square, 1)->setSelected(true);
        vertex(square, 2)->setSelected(true);
        editor.coverage->onDeleteVertex();
    } else if (command == "delete no vertex") {
        // No shape is selected either, and the notice speaks of vertices all the same.
        editor.coverage->onDeleteVertex();
    } else if (command == "join") {
        editor.coverage->onJoin();
    }

    // One message per command: a refusal must not be followed by a question as well.
    QCOMPARE(prompts.calls().size(), 1);
    const ScriptedPrompts::Call &call = prompts.calls().first();
    QCOMPARE(call.title, title);
    QCOMPARE(call.text, text);
    QCOMPARE(int(call.buttons), buttons);
    // Questions that delete something must offer No as the default, so that a hasty Return
    // destroys nothing.
    if (buttons != QMessageBox::Cancel)
        QCOMPARE(call.defaultButton, QMessageBox::No);
    QCOMPARE(editor.hallLayers().size(), layersLeft);
    QCOMPARE(triangle->getPositions().size(), 3);
    // The second layer is read just when both are left, because the row answered with Yes deletes
    // it and its pointer may no longer be used.
    if (layersLeft == 2)
        QCOMPARE(square->getPositions(), squarePoints);
}

void TestCoverageManager::deletingVerticesKeepsTheOthersInOrder()
{
    Editor editor;
    editor.setMode(false, true);
    const QList<QPoint> p = {{0, 0}, {1000, 0}, {2000, 0}, {2000, 1000}, {1000, 2000}, {0, 1000}};
    CoverageLayer *layer = editor.add(QStringLiteral("2D"), p);
    editor.model->selectLayer(nullptr, layer, true);
    auto *shape = static_cast<GraphicsCoverageMultisectionItem *>(editor.item(layer));
    // Selected in falling order, with a gap between them. Removing position 1 first would shift
    // the vertex at 3 to 2, so the result shows whether the positions are handled correctly.
    shape->getVertices().at(3)->setSelected(true);
    shape->getVertices().at(1)->setSelected(true);
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Yes);
    editor.coverage->onDeleteVertex();
    QCOMPARE(layer->getPositions(), QList<QPoint>({p[0], p[2], p[4], p[5]}));
}

void TestCoverageManager::insertVertexHalfwayAlongTheEdge_data()
{
    QTest::addColumn<QList<QPoint>>("points");
    QTest::addColumn<int>("edge");
    QTest::addColumn<QList<QPoint>>("expected");
    // Halfway between (0, 0) and (3, -5) is (1.5, -2.5), which is stored as (1, -2). Rounding down
    // would give -3 for y instead.
    QTest::newRow("truncated toward zero")
        << QList<QPoint>({{0, 0}, {3, -5}, {4000, 4000}}) << 0 << QList<QPoint>({{0, 0}, {1, -2}, {3, -5}, {4000, 4000}});
    // The edge with index 2 runs from the last corner back to the first. Its middle (2000, 1000)
    // goes to the end of the list, not before the first point.
    QTest::newRow("closing edge at the end")
        << QList<QPoint>({{0, 0}, {4000, 0}, {4000, 2000}}) << 2
        << QList<QPoint>({{0, 0}, {4000, 0}, {4000, 2000}, {2000, 1000}});
}

void TestCoverageManager::insertVertexHalfwayAlongTheEdge()
{
    QFETCH(QList<QPoint>, points);
    QFETCH(int, edge);
    QFETCH(QList<QPoint>, expected);
    Editor editor;
    editor.setMode(false, true);
    CoverageLayer *layer = editor.add(QStringLiteral("2D"), points);
    editor.model->selectLayer(nullptr, layer, true);
    auto *shape = static_cast<GraphicsCoverageMultisectionItem *>(editor.item(layer));
    GraphicsCoverageEdgeItem *handle = nullptr;
    for (GraphicsCoverageEdgeItem *e : shape->getEdges()) {
        // The edge is found by the position of its first vertex, so the test does not depend on
        // the order in which the shape lists its edges.
        if (shape->getVertices().indexOf(e->getVertex1()) == edge)
            handle = e;
    }
    QVERIFY(handle);
    editor.coverage->insertVertex(handle);
    QCOMPARE(layer->getPositions(), expected);
}

void TestCoverageManager::pasteFromTheMenuAtTheClickFromKeysWithout()
{
    Editor editor;
    editor.setMode(false, true);
    CoverageLayer *circle = editor.circle({5000, -3000}, 1000);
    editor.model->selectLayer(nullptr, circle, true);
    editor.coverage->onCopy();

    // The menu gives the click; one scene unit is 10 mm and y points down.
    QAction *paste = action("action_coverage_paste");
    // With the origin at zero, (100, 50) is 1000 mm to the right and 500 mm down, so the pasted
    // circle's centre is (1000, -500).
    paste->setProperty("point", QPointF(100, 50));
    paste->trigger();
    // The pasted circle replaces the copied one as the selection, so its position can be read from
    // there.
    QCOMPARE(editor.model->getSelectedLayers().size(), 1);
    QCOMPARE(editor.model->getSelectedLayers().first()->getPositions(), QList<QPoint>({{1000, -500}}));

    editor.view->setFocus();
    editor.key(Qt::Key_V, Qt::ControlModifier);
    // The copied circle, the one pasted from the menu and the one pasted by keys make three.
    QCOMPARE(editor.hallLayers().size(), 3);
    const QPoint keyed = editor.model->getSelectedLayers().first()->getPositions().first();
    // The keys give no click, so the copy must not land on the point that the menu's paste used
    // before.
    QVERIFY(keyed != QPoint(1000, -500));
}

void TestCoverageManager::updateShapeOpensTheDialogOnACircleOnly()
{
    Editor editor;
    editor.setMode(false, true);
    editor.add(QStringLiteral("1D"), {{-3000, 0}, {3000, 0}});
    editor.circle({0, 0}, 2000);
    QAction *update = action("action_coverage_update_shape");

    QStringList opened;
    // The dialog is modal and holds up trigger() until it is closed. The timer runs in the
    // dialog's own event loop, notes the dialog and rejects it, which lets the test go on.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&opened] {
        // The cast gives null when no modal window is open or when it is of another kind, so the
        // timer then simply waits for its next turn.
        if (auto *dialog = qobject_cast<CoverageVertexDialog *>(QApplication::activeModalWidget())) {
            opened << dialog->objectName();
            dialog->reject();
        }
    });
    closer.start(20);

    // Over the ribbon alone nothing opens; where the circle lies too, its centre's dialog.
    update->setProperty("point", QPointF(-250, 0));
    update->trigger();
    QCOMPARE(opened.size(), 0);
    // (5, 5) lies on the circle and close to the ribbon's middle line, so the circle must be found
    // even though another shape is there.
    update->setProperty("point", QPointF(5, 5));
    update->trigger();
    QCOMPARE(opened.size(), 1);
}

// The class is declared in this source file, so its moc output is included after it.
MORVANDE_TEST_MAIN(TestCoverageManager)
#include "tst_coveragemanager.moc"
