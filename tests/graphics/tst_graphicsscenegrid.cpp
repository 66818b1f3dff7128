/*
 * Exercises how a GraphicsScene draws a floor plan's lettered table, metre grid, axes and border,
 * how it names cells, and when it offers to rename a moved anchor. Most tests build a PlanScene,
 * call one drawing method through record() and compare the captured lines, discs and texts in
 * scene coordinates; two others render real pixels. Settings, actions and the image store are
 * process-wide singletons, so init() puts the switches and grid preferences back before each test.
 * The rename tests move an anchor through the NodesModel, then run the event loop, because the
 * question is expected there and not inside the model's notification.
 */
#include "app/actionmanager.h"
#include "app/startup.h"
#include "app/vornsetting.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/floorplan.h"
#include "document/nodesmodel.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "graphics/graphicsrasterimageitem.h"
#include "graphics/graphicsscene.h"
#include "graphics/imagemanager.h"
#include "support/documentbuilder.h"
#include "support/planpicture.h"
#include "support/recordingpaintdevice.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QPainter>
#include <QSet>
#include <QtTest>

#include <memory>

namespace {

// Qt reads eight hex digits as alpha, red, green, blue: this is pure blue at alpha 170 of 255.
// Tests that set no colour preference expect it for both lines and discs.
const QColor kGridColour(QStringLiteral("#AA0000FF"));
// Preferences that init() removes, so that each test starts from the defaults whatever an earlier
// one stored.
const char *const kGridKeys[] = {"grid_line_step", "grid_line_width", "grid_line_color", "opacity_image"};

// Looks up an action by its object name. The names used in these tests are registered by
// initTestCase(), so this must not be called before it.
QAction *action(const char *name)
{
    return ActionManager::getInstance()->findAction(QString::fromLatin1(name));
}

void setPreference(const char *key, const QVariant &value)
{
    VornSetting::getInstance()->insert(QString::fromLatin1(key), value);
}

// The Hall's plan as a picture of 1000 × 500 scene units centred on the area's origin
// (image_scale 0.1: one scene unit is 10 mm, a grid cell of 1 m is 100 units), shown in a
// scene bound to a small project.
struct PlanScene
{
    // The plan's size and scale are filled in before setFloorPlan(), and the document is bound
    // before its plan, so the scene meets a complete plan of a known project. An empty json gives
    // the builder's standard project, where both Hall and Annex can be found.
    explicit PlanScene(const QString &json = QString(), const QString &areaName = QStringLiteral("Hall"))
        : document(DocumentBuilder::build(json))
        , plan(DocumentBuilder::plan(document.get(), areaName))
        , scene(new GraphicsScene)
    {
        plan->insert("width", 1000);
        plan->insert("height", 500);
        plan->insert("image_scale", 0.1);
        scene->setDocument(document.get());
        scene->setFloorPlan(plan);
    }

    Anchor *anchor(const QString &name) const { return DocumentBuilder::anchor(document.get(), name); }

    // Gives the plan (under a uid of its own) a white picture through the image store and
    // waits until the scene shows it decoded.
    bool showWhitePicture(const QString &uid)
    {
        // The uid and picture are in place before the plan is unbound and bound again, so the
        // scene takes up the plan with its picture already attached.
        plan->setUID(uid);
        PlanPicture::attach(plan, QSize(1000, 500), Qt::white);
        scene->setFloorPlan(nullptr);
        scene->setFloorPlan(plan);
        GraphicsRasterImageItem *picture = scene->initImageItem();
        // Decoding happens on a worker thread, so this runs the event loop until the first pixel
        // is white. It gives false on a timeout, which is why callers wrap it in QVERIFY.
        return QTest::qWaitFor([picture] { return picture->getImage().pixelColor(0, 0) == QColor(Qt::white); });
    }

    // Declared before the scene and therefore destroyed after it: the scene holds plain pointers
    // to the document and its plan.
    std::unique_ptr<Document> document;
    // Borrowed from the document and valid only as long as that lives.
    FloorPlan *plan;
    std::unique_ptr<GraphicsScene> scene;
};

// What one drawing operation of the scene puts on a device showing the scene area around
// the origin, in scene coordinates.
template <typename Draw>
std::unique_ptr<RecordingPaintDevice> record(Draw draw, const QSize &size = QSize(2000, 1400))
{
    // With the default size, the translation puts the scene origin at pixel (1000, 700), so x from
    // -1000 to 1000 and y from -700 to 700 are in view, which leaves room for the labels outside
    // the 1000 × 500 picture.
    auto device = std::make_unique<RecordingPaintDevice>(size);
    const QTransform base = QTransform::fromTranslate(size.width() / 2.0, size.height() / 2.0);
    QPainter painter(device.get());
    painter.setTransform(base);
    draw(&painter);
    painter.end();
    // Handing over the same transform lets the recorded shapes be read back in scene coordinates.
    // A further translation made inside draw is not part of this base.
    device->setBase(base);
    return device;
}

// Counts a line as vertical when both ends share their x, and anything else as horizontal. The
// fuzzy comparison is relative, yet it also works for a line at x = 0, since two exact zeros
// compare equal.
int countLines(const QList<RecordingPaintDevice::Line> &lines, Qt::Orientation orientation)
{
    int count = 0;
    for (const RecordingPaintDevice::Line &line : lines) {
        const bool vertical = qFuzzyCompare(line.line.x1(), line.line.x2());
        if (vertical == (orientation == Qt::Vertical))
            ++count;
    }
    return count;
}

// The centre of the disc drawn for a label, if any.
QPointF discCentre(const RecordingPaintDevice &device, int index)
{
    // value() returns a default-constructed entry for an index past the end, so a missing disc
    // shows up as a failed comparison and not as an assertion inside the list.
    return device.ellipses().value(index).bounds.center();
}

// Tells the half-transparent grid colour from what lies under it. Over white it blends to about
// (85, 85, 255) and over dark grey to about (43, 43, 213), and both pass; plain white fails on red
// and plain dark grey (128) on blue.
bool bluish(const QColor &colour)
{
    return colour.blue() > 200 && colour.red() < 150 && colour.green() < 150;
}

} // namespace

// Qt Test runs the private slots in the order of declaration. A slot ending in _data fills the
// table for its namesake, which then runs once per row, with init() called before each row.
class TestGraphicsSceneGrid : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void columnLetters_data();
    void columnLetters();
    void columnLettersBeyondTwoStayDistinctLetters();

    void tableOverThePicture();
    void tablePreferences_data();
    void tablePreferences();
    void cellNamesDoNotDependOnTheZoom();
    void labelsKeepTheirSizeOnScreen();
    void turnedPictureTableCoversItsBounds();
    void tableNeedsTheSwitchAndAPlan();
    void hugeFineTableDrawsOnlyWhatShows();

    void metreGrid_data();
    void metreGrid();
    void axesThroughTheModelOrigin();
    void borderIsTheSceneRectangle();
    void renderedPlanShowsTableOverThePicture();
    void plainViewShowsTheTable();

    void extentOfWhatIsShown_data();
    void extentOfWhatIsShown();

    void renameOffer_data();
    void renameOffer();
    void renameAskedOnlyWhileTheTableIsOn();
    void anchorGoneBeforeTheQuestionIsNotAsked();

private:
    // The actions belong to this object as their QObject parent; the list only lets init() reach
    // them again to switch them off.
    QList<QAction *> m_actions;
};

void TestGraphicsSceneGrid::initTestCase()
{
    StartUp::registerMetaTypes();
    // A pointer type must be known to the meta-type system under this name before a queued
    // connection or a QSignalSpy can carry it as an argument.
    qRegisterMetaType<Anchor *>("Anchor*");
    for (const char *name : {"action_floorplan_grid_show", "action_show_zones"}) {
        auto *registered = new QAction(this);
        registered->setObjectName(QString::fromLatin1(name));
        registered->setCheckable(true);
        // The actions stand alone, with no button. They are registered once for the whole run,
        // before any scene is built, since the tests look them up by name.
        ActionManager::getInstance()->bindButton(nullptr, registered);
        m_actions.append(registered);
    }
}

void TestGraphicsSceneGrid::cleanupTestCase()
{
    // The store decodes on worker threads; none may outlive the program.
    ImageManager::destroy();
}

void TestGraphicsSceneGrid::init()
{
    for (QAction *registered : qAsConst(m_actions)) {
        // Switching off is silent, so scenes or other listeners see nothing of the reset. Starting
        // from off also makes the setChecked(true) below a real change that emits toggled, even if
        // the previous test left the table on.
        const QSignalBlocker blocker(registered);
        registered->setChecked(false);
    }
    // The table is on unless a test says otherwise; it is read when a document is bound.
    action("action_floorplan_grid_show")->setChecked(true);
    for (const char *key : kGridKeys)
        VornSetting::getInstance()->remove(QString::fromLatin1(key));
}

void TestGraphicsSceneGrid::columnLetters_data()
{
    // Expected names use 25 letters, A to Y. Read the column in base 25: the leading digit of a
    // longer name counts from 1 = A, the others from 0 = A. So 50 is 2,0 and gives BA, 624 is
    // 24,24 and gives XY, and 625 is 1,0,0 and gives AAA.
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("letters");

    QTest::newRow("first") << 0 << "A";
    QTest::newRow("last single") << 24 << "Y";
    QTest::newRow("first double") << 25 << "AA";
    QTest::newRow("second double") << 26 << "AB";
    QTest::newRow("end of A") << 49 << "AY";
    QTest::newRow("start of B") << 50 << "BA";
    QTest::newRow("last double") << 624 << "XY";
    QTest::newRow("first triple") << 625 << "AAA";
    QTest::newRow("none before the first") << -1 << "";
}

void TestGraphicsSceneGrid::columnLetters()
{
    QFETCH(int, column);
    QFETCH(QString, letters);
    GraphicsScene scene;
    QCOMPARE(scene.a_z(column), letters);
}

void TestGraphicsSceneGrid::columnLettersBeyondTwoStayDistinctLetters()
{
    GraphicsScene scene;
    const QRegularExpression lettersOnly(QStringLiteral("^[A-Y]+$"));
    QSet<QString> seen;
    QList<int> columns;
    // Four-letter names start at 25³ = 15625, so 20000 columns run through one, two and three
    // letters into four. The larger values added below reach up to the greatest int.
    for (int n = 0; n < 20000; ++n)
        columns.append(n);
    columns << 406874 << 406875 << INT_MAX - 1 << INT_MAX;
    for (int n : qAsConst(columns)) {
        const QString name = scene.a_z(n);
        QVERIFY2(lettersOnly.match(name).hasMatch(), qPrintable(QStringLiteral("%1 -> %2").arg(n).arg(name)));
        // Distinctness is checked across the whole set: two columns sharing a code would make a
        // cell name ambiguous.
        QVERIFY2(!seen.contains(name), qPrintable(QStringLiteral("%1 repeats %2").arg(n).arg(name)));
        seen.insert(name);
        // Anchors carry the code in their names: it must read back as one.
        auto anchor = std::make_unique<Anchor>();
        anchor->setName(QStringLiteral("Anchor %1%2").arg(name).arg(7));
        QCOMPARE(anchor->getGridCell(), name + QLatin1Char('7'));
    }
}

void TestGraphicsSceneGrid::tableOverThePicture()
{
    PlanScene fixture;
    GraphicsScene &scene = *fixture.scene;
    QCOMPARE(scene.getImageRect(), QRectF(-500, -250, 1000, 500));

    // Calls drawTable() directly, so only the table is recorded, without picture or canvas.
    auto device = record([&](QPainter *painter) { scene.drawTable(painter); });

    // Inner lines only, in the grid colour, across the whole picture.
    const auto lines = device->lines();
    QCOMPARE(countLines(lines, Qt::Vertical), 9);
    QCOMPARE(countLines(lines, Qt::Horizontal), 4);
    // The order is part of the check: the nine vertical lines come first from left to right, then
    // the four horizontal ones from top to bottom. The picture's own edges at ±500 and ±250 get no
    // line.
    for (int i = 0; i < 9; ++i)
        QCOMPARE(lines.at(i).line, QLineF(-400 + 100 * i, -250, -400 + 100 * i, 250));
    for (int i = 0; i < 4; ++i)
        QCOMPARE(lines.at(9 + i).line, QLineF(-500, -150 + 100 * i, 500, -150 + 100 * i));
    for (const auto &line : lines) {
        QCOMPARE(line.pen.color(), kGridColour);
        QVERIFY(line.pen.isCosmetic());
        QCOMPARE(line.pen.widthF(), 1.0);
    }

    // Lettered columns above, numbered rows on the left, each on the line closing it.
    QCOMPARE(device->textStrings(),
             (QStringList{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "1", "2", "3", "4", "5"}));
    const auto discs = device->ellipses();
    QCOMPARE(discs.size(), 15);
    for (int i = 0; i < 10; ++i) {
        // A column's disc sits on the line at its right, so A is at x = -400 and J at the
        // picture's edge, x = 500. At zoom 1 the centre lies 20 units above the top edge at -250,
        // hence -270.
        QCOMPARE(discCentre(*device, i), QPointF(-400 + 100 * i, -270));
        QCOMPARE(discs.at(i).bounds.size(), QSizeF(30, 30));
        QCOMPARE(discs.at(i).brush.color(), kGridColour);
        QCOMPARE(discs.at(i).pen.color(), QColor(Qt::black));
    }
    for (int r = 0; r < 5; ++r)
        QCOMPARE(discCentre(*device, 10 + r), QPointF(-520, -150 + 100 * r));
    for (const auto &text : device->texts())
        QCOMPARE(text.pen.color(), QColor(Qt::white));

    // Cell names: A1 at the picture's top-left corner, B3 one cell right and two down.
    QCOMPARE(scene.getTableCellName(QPointF(-500, -250)), QStringLiteral("A1"));
    // The point is 150 units right of the left edge and 240 below the top. With cells of 100 units
    // that is column index 1, or B, and row index 2, counted from one as 3.
    QCOMPARE(scene.getTableCellName(QPointF(-350, -10)), QStringLiteral("B3"));
    QCOMPARE(scene.getTableCellName(QPointF(499, 249)), QStringLiteral("J5"));
    // A hundredth of a unit outside the picture already yields an empty name, while the top-left
    // corner itself still belongs to A1.
    QCOMPARE(scene.getTableCellName(QPointF(-500.01, -250)), QString());
    QCOMPARE(scene.getTableCellName(QPointF(0, 250.01)), QString());
}

void TestGraphicsSceneGrid::tablePreferences_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("vertical");
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<int>("discs"); // whole columns and rows
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("cell"); // at (-350, -10)

    const QColor grid = kGridColour;
    // Two metres are 200 units. Vertical lines fall at -300, -100, 100 and 300, horizontal ones at
    // -50 and 150. Five whole columns and two whole rows give 7 discs; the half row left at the
    // bottom gets none.
    QTest::newRow("step 2") << "grid_line_step" << QVariant(2.0) << 4 << 2 << 7 << grid << "A2";
    QTest::newRow("step 0") << "grid_line_step" << QVariant(0.0) << 0 << 0 << 0 << grid << "";
    QTest::newRow("step NaN") << "grid_line_step" << QVariant(qQNaN()) << 0 << 0 << 0 << grid << "";
    QTest::newRow("step infinite") << "grid_line_step" << QVariant(qInf()) << 0 << 0 << 0 << grid << "";
    QTest::newRow("step negative") << "grid_line_step" << QVariant(-1.0) << 0 << 0 << 0 << grid << "";
    QTest::newRow("step not a number") << "grid_line_step" << QVariant("wide") << 0 << 0 << 0 << grid << "";
    // A cell under one scene unit hides the table; its names still count.
    QTest::newRow("step under a unit") << "grid_line_step" << QVariant(0.001) << 0 << 0 << 0 << grid << "BKA2401";
    // An unusable width hides lines and discs alike but leaves the cell names as they are, unlike
    // an unusable step, which takes the names away too.
    QTest::newRow("width 0") << "grid_line_width" << QVariant(0.0) << 0 << 0 << 0 << grid << "B3";
    QTest::newRow("width NaN") << "grid_line_width" << QVariant(qQNaN()) << 0 << 0 << 0 << grid << "B3";
    QTest::newRow("width negative") << "grid_line_width" << QVariant(-2.0) << 0 << 0 << 0 << grid << "B3";
    QTest::newRow("width 3") << "grid_line_width" << QVariant(3.0) << 9 << 4 << 15 << grid << "B3";
    // A negative or NaN scale is expected to give the same table as the fixture's scale of 0.1.
    QTest::newRow("image scale -1") << "image_scale" << QVariant(-1.0) << 9 << 4 << 15 << grid << "B3";
    QTest::newRow("image scale NaN") << "image_scale" << QVariant(qQNaN()) << 9 << 4 << 15 << grid << "B3";
    // At half the scale a scene unit stands for 5 mm, so a metre takes 200 units and the result
    // equals that of a 2 m step.
    QTest::newRow("image scale 0.05") << "image_scale" << QVariant(0.05) << 4 << 2 << 7 << grid << "A2";
    // A string that is no colour leaves the default grid colour in force.
    QTest::newRow("colour #GGG") << "grid_line_color" << QVariant("#GGG") << 9 << 4 << 15 << grid << "B3";
    QTest::newRow("colour red") << "grid_line_color" << QVariant("#80FF0000") << 9 << 4 << 15 << QColor(255, 0, 0, 128)
                                << "B3";
}

void TestGraphicsSceneGrid::tablePreferences()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(int, vertical);
    QFETCH(int, horizontal);
    QFETCH(int, discs);
    QFETCH(QColor, colour);
    QFETCH(QString, cell);

    PlanScene fixture;
    // The scale belongs to the plan and needs a refresh of the scene; the other keys are
    // application preferences, which the scene is expected to honour at the next drawing without
    // one.
    if (key == QLatin1String("image_scale")) {
        fixture.plan->insert(key, value);
        fixture.scene->refresh(false);
    } else {
        setPreference(qPrintable(key), value);
    }
    QElapsedTimer clock;
    clock.start();
    // Goes through drawImage(), which adds the table when the switch is on, so the switch's path
    // is covered as well.
    auto device = record([&](QPainter *painter) { fixture.scene->drawImage(painter); });
    QVERIFY2(clock.elapsed() < 5000, "drawing took far too long");

    const auto lines = device->lines();
    QCOMPARE(countLines(lines, Qt::Vertical), vertical);
    QCOMPARE(countLines(lines, Qt::Horizontal), horizontal);
    for (const auto &line : lines) {
        QCOMPARE(line.pen.color(), colour);
        // Rows with a zero, negative or NaN width expect no lines at all, so this comparison is
        // reached only with a width that can be compared.
        if (key == QLatin1String("grid_line_width"))
            QCOMPARE(line.pen.widthF(), value.toDouble());
    }
    // A label disc per whole column and per whole row, in the same colour.
    QCOMPARE(device->ellipses().size(), discs);
    for (const auto &disc : device->ellipses())
        QCOMPARE(disc.brush.color(), colour);
    QCOMPARE(fixture.scene->getTableCellName(QPointF(-350, -10)), cell);
}

void TestGraphicsSceneGrid::cellNamesDoNotDependOnTheZoom()
{
    // The picture item's frame grows its bounding rectangle when zoomed out; the table and
    // its cells stay on the picture.
    PlanScene fixture;
    for (double zoom : {1.0, 0.1, 4.0}) {
        fixture.scene->setScale(zoom);
        QCOMPARE(fixture.scene->getImageRect(), QRectF(-500, -250, 1000, 500));
        // The two points straddle the corner at (-400, -150): 99 units in from the picture's
        // corner is still A1, 101 units in is B2. A picture rectangle grown by even a small frame
        // would shift these names.
        QCOMPARE(fixture.scene->getTableCellName(QPointF(-401, -151)), QStringLiteral("A1"));
        QCOMPARE(fixture.scene->getTableCellName(QPointF(-399, -149)), QStringLiteral("B2"));
    }
}

void TestGraphicsSceneGrid::labelsKeepTheirSizeOnScreen()
{
    PlanScene fixture;
    fixture.scene->setScale(2);
    auto device = record([&](QPainter *painter) { fixture.scene->drawTable(painter); });
    // f = 10 / zoom = 5 scene units: discs 3f high, the column discs 2f above the picture.
    const auto discs = device->ellipses();
    QVERIFY(!discs.isEmpty());
    QCOMPARE(discs.first().bounds.height(), 15.0);
    QCOMPARE(discCentre(*device, 0), QPointF(-400, -260));
    // The font follows the same f as the discs, so text and disc shrink together in scene units as
    // the zoom grows.
    QCOMPARE(device->texts().first().font.pointSizeF(), 5.0);
}

void TestGraphicsSceneGrid::turnedPictureTableCoversItsBounds()
{
    PlanScene fixture;
    // The plan is changed after binding and no refresh follows: getImageRect() must answer from
    // the current values.
    fixture.plan->insert("image_rotation", 90.0);
    fixture.plan->insert("image_offset_x", 100.0);
    fixture.plan->insert("image_offset_y", 50.0);
    GraphicsScene &scene = *fixture.scene;
    const QRectF bounds = scene.getImageRect();
    // Turned by 90 degrees, the picture is 500 wide and 1000 high. The offset moves its centre to
    // (100, -50), as a positive y offset goes up while scene y runs down; half the size off that
    // gives (-150, -550).
    QCOMPARE(bounds.topLeft(), QPointF(-150, -550));
    QCOMPARE(bounds.size(), QSizeF(500, 1000));

    auto device = record([&](QPainter *painter) { scene.drawTable(painter); });
    QCOMPARE(countLines(device->lines(), Qt::Vertical), 4);
    QCOMPARE(countLines(device->lines(), Qt::Horizontal), 9);
    QCOMPARE(scene.getTableCellName(QPointF(-150, -550)), QStringLiteral("A1"));
    // 499 units across is the fifth column, E, and 999 units down is the tenth row.
    QCOMPARE(scene.getTableCellName(QPointF(349, 449)), QStringLiteral("E10"));
}

void TestGraphicsSceneGrid::tableNeedsTheSwitchAndAPlan()
{
    PlanScene fixture;
    // trigger() flips the checkable action and emits triggered as a user's click would, which
    // setChecked() does not.
    action("action_floorplan_grid_show")->trigger(); // off
    auto device = record([&](QPainter *painter) { fixture.scene->drawImage(painter); });
    QVERIFY(device->lines().isEmpty());
    QVERIFY(device->ellipses().isEmpty());

    action("action_floorplan_grid_show")->trigger(); // on again
    device = record([&](QPainter *painter) { fixture.scene->drawImage(painter); });
    // Nine vertical and four horizontal lines, the full table again.
    QCOMPARE(device->lines().size(), 13);

    // A scene with neither document nor plan must draw nothing and name no cell, even while the
    // table's switch is on.
    GraphicsScene empty;
    device = record([&](QPainter *painter) {
        empty.drawImage(painter);
        empty.drawTable(painter);
    });
    QVERIFY(device->lines().isEmpty());
    QCOMPARE(device->imagesDrawn(), 0);
    QCOMPARE(empty.getTableCellName(QPointF(0, 0)), QString());
}

void TestGraphicsSceneGrid::hugeFineTableDrawsOnlyWhatShows()
{
    // Two thousand million scene units a side under a table of one unit: a line for every
    // unit of the picture would never end; what a 2000-pixel device shows is a few thousand.
    PlanScene fixture;
    // Both sides still fit into an int, whose greatest value is 2147483647.
    fixture.plan->insert("width", 2000000000);
    fixture.plan->insert("height", 2000000000);
    fixture.scene->setFloorPlan(nullptr);
    fixture.scene->setFloorPlan(fixture.plan);
    // A hundredth of a metre is 10 mm, exactly one scene unit.
    setPreference("grid_line_step", 0.01);
    GraphicsScene &scene = *fixture.scene;
    QCOMPARE(scene.getImageRect().width(), 2e9);

    QElapsedTimer clock;
    clock.start();
    auto device = record([&](QPainter *painter) {
        // Together with the base this puts the picture's corner at pixel (500, 400) of the 2000 ×
        // 1400 device. About 1500 columns and 1000 rows are then in view, which the ranges below
        // allow for with some slack.
        painter->translate(1e9 - 500, 1e9 - 300); // the picture's top-left corner in view
        scene.drawTable(painter);
    });
    QVERIFY2(clock.elapsed() < 5000, "drawing took far too long");
    const int vertical = countLines(device->lines(), Qt::Vertical);
    QVERIFY2(vertical >= 1000 && vertical <= 1600, qPrintable(QString::number(vertical)));
    // Label discs too, only those in view (Qt lays out no text this far out).
    const int discs = device->ellipses().size();
    QVERIFY2(discs >= 1000 && discs <= 3200, qPrintable(QString::number(discs)));
}

void TestGraphicsSceneGrid::metreGrid_data()
{
    QTest::addColumn<QRectF>("sceneRect");
    QTest::addColumn<double>("imageScale");
    // A count of -1 means that lines and labels are not compared for that row; only the general
    // limits in metreGrid() apply.
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("major");
    QTest::addColumn<QStringList>("labels");

    // 100 m square at 10 mm a unit: 10 m between major lines, 1 m between minor ones.
    QTest::newRow("square around the origin")
        << QRectF(-500, -500, 1000, 1000) << 0.1 << 180 << 18
        << QStringList{"-5", "-4", "-3", "-2", "-1", "1", "2", "3", "4", "5", "4", "3", "2", "1", "-1", "-2", "-3", "-4"};
    QTest::newRow("hairline wide") << QRectF(0, 0, 1e12, 1) << 0.1 << -1 << -1 << QStringList();
    QTest::newRow("astronomic scale") << QRectF(-500, -500, 1000, 1000) << 1e306 << 0 << 0 << QStringList();
    QTest::newRow("microscopic scale") << QRectF(-500, -500, 1000, 1000) << 1e-300 << -1 << -1 << QStringList();
}

void TestGraphicsSceneGrid::metreGrid()
{
    QFETCH(QRectF, sceneRect);
    QFETCH(double, imageScale);
    QFETCH(int, minor);
    QFETCH(int, major);
    QFETCH(QStringList, labels);

    PlanScene fixture;
    fixture.plan->insert("image_scale", imageScale);
    fixture.scene->refresh(false);
    fixture.scene->setSceneRect(sceneRect);

    QElapsedTimer clock;
    clock.start();
    auto device = record([&](QPainter *painter) { fixture.scene->drawGrid(painter); });
    QVERIFY2(clock.elapsed() < 5000, "drawing took far too long");

    int minorLines = 0;
    int majorLines = 0;
    for (const auto &line : device->lines()) {
        QVERIFY(line.pen.isCosmetic());
        // The pen width tells the two kinds of line apart; the fine ones carry half the alpha of
        // the major ones.
        if (line.pen.widthF() == 2) {
            QCOMPARE(line.pen.color(), QColor(116, 165, 204, 128));
            ++majorLines;
        } else {
            QCOMPARE(line.pen.color(), QColor(116, 165, 204, 64));
            ++minorLines;
        }
    }
    // Holds for every row, so an extreme rectangle or scale cannot make the grid draw without
    // bound. The ordinary square needs 198 lines.
    QVERIFY(device->lines().size() <= 400);
    if (minor >= 0) {
        QCOMPARE(minorLines, minor);
        QCOMPARE(majorLines, major);
        QCOMPARE(device->textStrings(), labels);
    }
    QVERIFY(!device->textStrings().contains(QStringLiteral("-0")));
}

void TestGraphicsSceneGrid::axesThroughTheModelOrigin()
{
    // The annex's offset point lies 1000 mm east of the model origin: the vertical axis
    // stands 100 units left of the scene origin.
    PlanScene fixture(QString(), QStringLiteral("Annex"));
    fixture.scene->setSceneRect(-500, -400, 1000, 800);
    auto device = record([&](QPainter *painter) { fixture.scene->drawAxes(painter); });
    const auto lines = device->lines();
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).line, QLineF(-100, -400, -100, 400));
    QCOMPARE(lines.at(1).line, QLineF(-500, 0, 500, 0));
    for (const auto &line : lines) {
        QCOMPARE(line.pen.color(), QColor(116, 165, 204));
        QCOMPARE(line.pen.widthF(), 3.0);
        QVERIFY(line.pen.isCosmetic());
    }
}

void TestGraphicsSceneGrid::borderIsTheSceneRectangle()
{
    PlanScene fixture;
    fixture.scene->setSceneRect(-300, -200, 600, 400);
    auto device = record([&](QPainter *painter) { fixture.scene->drawBord(painter); });
    const auto rects = device->rects();
    QCOMPARE(rects.size(), 1);
    QCOMPARE(rects.first().rect, QRectF(-300, -200, 600, 400));
    QCOMPARE(rects.first().pen.style(), Qt::DashLine);
    QCOMPARE(rects.first().pen.color(), QColor(116, 165, 204));
}

void TestGraphicsSceneGrid::renderedPlanShowsTableOverThePicture()
{
    PlanScene fixture;
    QVERIFY(fixture.showWhitePicture(QStringLiteral("plan-rendered")));

    // Rendered without a view, as the image export does: canvas, picture, axes, metre grid.
    QImage shot(1200, 700, QImage::Format_RGB32);
    // Black is neither the canvas nor the picture colour, so a spot left unpainted would fail the
    // comparisons below.
    shot.fill(Qt::black);
    QPainter painter(&shot);
    // Source and target have the same size, so one scene unit is one pixel and the sample points
    // need no scaling.
    fixture.scene->render(&painter, QRectF(0, 0, 1200, 700), QRectF(-600, -350, 1200, 700));
    painter.end();

    // Scene point (x, y) is pixel (x + 600, y + 350). The metre grid's fine lines lie on
    // every tenth unit.
    const auto at = [&shot](int x, int y) { return shot.pixelColor(x + 600, y + 350); };
    QCOMPARE(at(-455, -205), QColor(Qt::white));            // inside a cell: the picture
    // A line one pixel wide on a whole coordinate may land on either neighbouring pixel, so both
    // are tried.
    QVERIFY(bluish(at(-400, -220)) || bluish(at(-401, -220))); // a table line over it
    QVERIFY(bluish(at(-440, -150)) || bluish(at(-440, -151)));
    QCOMPARE(at(-585, -305), QColor(Qt::darkGray));         // the canvas beyond
    // Ten units left of the disc's centre at (-400, -270): inside its radius of 15, yet away from
    // the letter in the middle.
    QVERIFY(bluish(at(-410, -270)));                        // disc of column A, above
    QVERIFY(bluish(at(-530, -150)));                        // disc of row 1, on the left
    QCOMPARE(at(-455, -275), QColor(Qt::darkGray));         // between two discs
}

void TestGraphicsSceneGrid::plainViewShowsTheTable()
{
    PlanScene fixture;
    QVERIFY(fixture.showWhitePicture(QStringLiteral("plan-viewed")));

    QGraphicsView view(fixture.scene.get());
    // Without frame and scroll bars the viewport keeps the full 1200 × 700, enough to show the
    // labels outside the picture.
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(1200, 700);
    view.show();
    view.centerOn(0, 0);
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QImage shot = view.viewport()->grab().toImage();
    // The origin is asked from the view instead of being assumed at the viewport's centre, so the
    // sample points stay right if centring is a pixel off.
    const QPoint origin = view.mapFromScene(QPointF(0, 0));
    const auto at = [&](int x, int y) { return shot.pixelColor(origin + QPoint(x, y)); };
    QCOMPARE(at(-455, -205), QColor(Qt::white));
    QVERIFY(bluish(at(-400, -220)) || bluish(at(-401, -220)));
    QVERIFY(bluish(at(-410, -270)));
    QVERIFY(bluish(at(-530, -150)));
}

void TestGraphicsSceneGrid::extentOfWhatIsShown_data()
{
    QTest::addColumn<bool>("plan");
    QTest::addColumn<bool>("zonesShown");
    QTest::addColumn<double>("rotation");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QRectF>("extent");

    QTest::newRow("no plan") << false << false << 0.0 << int(eNormalMode) << QRectF(-500, -500, 1000, 1000);
    // Anchors at scene (600, 0) and (-700, 300) stick out of the picture on both sides.
    QTest::newRow("picture and anchors") << true << false << 0.0 << int(eNormalMode) << QRectF(-700, -250, 1300, 550);
    // The zone's vertex at scene (0, -400) counts only while zones are shown.
    QTest::newRow("zones shown") << true << true << 0.0 << int(eNormalMode) << QRectF(-700, -400, 1300, 700);
    QTest::newRow("turned picture") << true << false << 90.0 << int(eNormalMode) << QRectF(-700, -500, 1300, 1000);
    // In the WIN mode only the WIN items add to the picture; the module is not open here.
    QTest::newRow("WIN mode") << true << true << 0.0 << int(eWinlocMode) << QRectF(-500, -250, 1000, 500);
}

void TestGraphicsSceneGrid::extentOfWhatIsShown()
{
    QFETCH(bool, plan);
    QFETCH(bool, zonesShown);
    QFETCH(double, rotation);
    QFETCH(int, mode);
    QFETCH(QRectF, extent);

    // Set before the PlanScene is built, so the switch already has its value when the document is
    // bound.
    action("action_show_zones")->setChecked(zonesShown);
    // Positions are in model millimetres with y pointing up, so y = -3000 becomes scene y = 300.
    // The anchor in the Annex would stretch the extent to 9000 units if anchors of other areas
    // were counted.
    PlanScene fixture(R"({"anchors": [
        {"name": "East", "area": "Hall", "x": 6000, "y": 0},
        {"name": "South-west", "area": "Hall", "x": -7000, "y": -3000},
        {"name": "Elsewhere", "area": "Annex", "x": 90000, "y": 0}]})");
    auto *zone = new Zone();
    zone->setName(QStringLiteral("Store"));
    zone->setAreaUID(QStringLiteral("area-hall"));
    zone->setPoints({QPointF(0, 4000), QPointF(1000, 0), QPointF(0, 0)});
    fixture.document->getZoneModel()->insertZone(zone);
    fixture.plan->insert("image_rotation", rotation);
    fixture.scene->setMode(eAppMode(mode));
    // Unbound last, after the anchors and the zone exist, so the default square shows that they do
    // not count without a plan.
    if (!plan)
        fixture.scene->setFloorPlan(nullptr);

    const QRectF found = fixture.scene->calcItemsBoundRect();
    QCOMPARE(found.topLeft(), extent.topLeft());
    QCOMPARE(found.size(), extent.size());
    // The scene rectangle leaves a tenth of the extent around it.
    const QRectF around = fixture.scene->calcSceneRect();
    // A tenth on both sides makes 1.2 times the width: 1300 becomes 1560.
    QCOMPARE(around.width(), extent.width() * 1.2);
}

void TestGraphicsSceneGrid::renameOffer_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPointF>("to"); // model millimetres
    QTest::addColumn<int>("answer"); // -1: not asked
    QTest::addColumn<QString>("proposal");
    QTest::addColumn<QString>("result");

    // The anchor starts at (-2500, -1000) mm: scene (-250, 100), cell C4. D4 is 1 m east.
    const QPointF d4(-1500, -1000);
    QTest::newRow("code replaced, yes") << "Anchor C4" << d4 << int(QMessageBox::Yes) << "Anchor D4" << "Anchor D4";
    QTest::newRow("code replaced, no") << "Anchor C4" << d4 << int(QMessageBox::No) << "Anchor D4" << "Anchor C4";
    QTest::newRow("every occurrence") << "C4 Anchor C4" << d4 << int(QMessageBox::Yes) << "D4 Anchor D4"
                                      << "D4 Anchor D4";
    QTest::newRow("code appended") << "Reception" << d4 << int(QMessageBox::Yes) << "Reception D4" << "Reception D4";
    QTest::newRow("name holds the new cell") << "Lobby D4" << d4 << -1 << "" << "Lobby D4";
    // This point is scene (-210, 60), which is 290 units right and 310 down from the picture's
    // corner, still column C and row 4.
    QTest::newRow("same cell") << "Anchor C4" << QPointF(-2100, -600) << -1 << "" << "Anchor C4";
    // Scene x = -900 lies left of the picture and has no cell name, so there is nothing to
    // propose.
    QTest::newRow("off the picture") << "Anchor C4" << QPointF(-9000, 0) << -1 << "" << "Anchor C4";
}

void TestGraphicsSceneGrid::renameOffer()
{
    QFETCH(QString, name);
    QFETCH(QPointF, to);
    QFETCH(int, answer);
    QFETCH(QString, proposal);
    QFETCH(QString, result);

    PlanScene fixture(QStringLiteral(R"({"anchors": [{"name": "%1", "uid": "a1", "area": "Hall", "x": -2500, "y": -1000}]})")
                          .arg(name));
    Anchor *anchor = fixture.anchor(name);
    QVERIFY(anchor);
    QWidget parent;
    // The message box is expected to take the scene's parent as its own, which is checked below
    // through box.parent.
    fixture.scene->setParent(&parent);
    ScriptedPrompts prompts;
    // An answer is scripted only where a question is due; the number of recorded calls then shows
    // whether one was asked.
    if (answer >= 0)
        prompts.answerMessage(QMessageBox::StandardButton(answer));
    NodesModel *nodes = fixture.document->getNodesModel();
    QSignalSpy notified(nodes, &NodesModel::NotifyAnchorEvent);

    anchor->insert("loc_x", to.x());
    anchor->insert("loc_y", to.y());
    // Both coordinates are stored before this single update, so the model reports one move to the
    // final position.
    nodes->updateAnchor(anchor, false);
    // Never asked inside the model's notification.
    QVERIFY(prompts.calls().isEmpty());
    // Delivers the postponed question; the scripted answer and any rename happen within this call.
    QCoreApplication::processEvents();

    QCOMPARE(prompts.calls().size(), answer >= 0 ? 1 : 0);
    if (answer >= 0) {
        const ScriptedPrompts::Call &box = prompts.calls().first();
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.parent, &parent);
        QCOMPARE(box.title, QStringLiteral("Anchor's position changed"));
        QCOMPARE(box.text, QStringLiteral("Do you want to change name of anchor \n'%1' \nto \n'%2'?").arg(name, proposal));
        QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.defaultButton, QMessageBox::No);
    }
    QCOMPARE(anchor->getName(), result);
    const bool renamed = result != name;
    // Moving the anchor this way does not mark it as changed, so the flag reflects the rename
    // alone.
    QCOMPARE(anchor->isChanged(), renamed);
    // A rename is reported to the model like any edit, and asks nothing more.
    QCOMPARE(notified.size(), renamed ? 2 : 1);
    // A second round of events would bring up a question caused by the rename itself.
    QCoreApplication::processEvents();
    QCOMPARE(prompts.calls().size(), answer >= 0 ? 1 : 0);
    // The parent widget is destroyed before the fixture and deletes its children. Without this the
    // scene would be deleted there and once more by the fixture's unique_ptr.
    fixture.scene->setParent(nullptr);
}

void TestGraphicsSceneGrid::renameAskedOnlyWhileTheTableIsOn()
{
    // Switched off before the scene is built, so the scene starts without the table.
    action("action_floorplan_grid_show")->setChecked(false);
    PlanScene fixture(R"({"anchors": [{"name": "Anchor C4", "area": "Hall", "x": -2500, "y": -1000}]})");
    Anchor *anchor = fixture.anchor("Anchor C4");
    ScriptedPrompts prompts;
    anchor->insert("loc_x", -1500);
    fixture.document->getNodesModel()->updateAnchor(anchor, false);
    QCoreApplication::processEvents();
    QVERIFY(prompts.calls().isEmpty());

    // Switched on, the next move is offered; two moves before the question make one.
    action("action_floorplan_grid_show")->trigger();
    prompts.answerMessage(QMessageBox::No);
    anchor->insert("loc_x", -500);
    fixture.document->getNodesModel()->updateAnchor(anchor, false);
    anchor->insert("loc_x", 500);
    fixture.document->getNodesModel()->updateAnchor(anchor, false);
    QCoreApplication::processEvents();
    QCOMPARE(prompts.calls().size(), 1);
    // The last position, 500 mm, is scene x = 50, or 550 units from the left edge: column F. The
    // earlier stop at -500 mm would have given E4. The code replaced is the C4 still in the name,
    // though the anchor had already moved to D4 unasked.
    QVERIFY(prompts.calls().first().text.contains(QStringLiteral("'Anchor F4'")));
}

void TestGraphicsSceneGrid::anchorGoneBeforeTheQuestionIsNotAsked()
{
    PlanScene fixture(R"({"anchors": [{"name": "Anchor C4", "area": "Hall", "x": -2500, "y": -1000}]})");
    Anchor *anchor = fixture.anchor("Anchor C4");
    ScriptedPrompts prompts;
    NodesModel *nodes = fixture.document->getNodesModel();
    anchor->insert("loc_x", -1500);
    nodes->updateAnchor(anchor, false);
    // The question is still waiting in the event loop when the anchor leaves the model, so it must
    // be dropped without touching the anchor.
    nodes->removeAnchor(anchor, true);
    QCoreApplication::processEvents();
    QVERIFY(prompts.calls().isEmpty());

    // Nor when the scene has moved on to another project meanwhile.
    PlanScene other(R"({"anchors": [{"name": "Anchor C4", "area": "Hall", "x": -2500, "y": -1000}]})");
    Anchor *moved = other.anchor("Anchor C4");
    moved->insert("loc_x", -1500);
    other.document->getNodesModel()->updateAnchor(moved, false);
    // The new project holds an anchor of the same name already in D4, so the name alone must not
    // be taken as proof that the moved anchor is still there.
    auto replacement = DocumentBuilder::build(R"({"anchors": [{"name": "Anchor C4", "area": "Hall", "x": -1500, "y": -1000}]})");
    other.scene->setDocument(replacement.get());
    QCoreApplication::processEvents();
    QVERIFY(prompts.calls().isEmpty());
    // The replacement is declared after the fixture and destroyed before it, so the scene must let
    // go of it first.
    other.scene->setDocument(nullptr);
}

// The class with Q_OBJECT is declared in a source file and not in a header, so its moc output has
// to be included below, after the declaration.
MORVANDE_TEST_MAIN(TestGraphicsSceneGrid)
#include "tst_graphicsscenegrid.moc"
