/*
 * Checks a measuring line drawn over a plan: the length its label shows, the scale a typed length
 * yields, how it paints and places its label at several zooms, how it follows the mouse, and how
 * metric and imperial text is read. In the rows, metres come to value × scene length / 10, so 0.1
 * over 500 units shows 5 m, and typing 10 there gives 0.2. Tests that send mouse or key events
 * build a scene and a view around the line and must show the window first. The arrowhead test
 * paints on a recording device without a scene, and the text reading tests call the parsers
 * directly.
 */
#include "graphics/graphicssizeitem.h"
#include "graphics/itemtype.h"
#include "support/recordingpaintdevice.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QtTest>

#include <cmath>

namespace {

using TextItem = GraphicsSizeItem::LengthItem::TextItem;

// A measuring line on a shown canvas of a plain scene, the view zoomed by zoom.
struct LineOnView
{
    // The scene takes ownership of the line in addItem, so nothing here deletes it. The view is
    // declared after the scene and is therefore destroyed before it.
    LineOnView(double value, const QLineF &ends, double zoom = 1)
        : line(new GraphicsSizeItem(value))
    {
        // A fixed rectangle far larger than the view leaves room for centerOn to scroll, and keeps
        // the scene from growing, and the view from shifting, while a line is dragged.
        scene.setSceneRect(-5000, -5000, 10000, 10000);
        scene.addItem(line);
        line->setPosition(ends);
        view.setScene(&scene);
        view.setFrameShape(QFrame::NoFrame);
        view.resize(800, 600);
        view.setTransform(QTransform::fromScale(zoom, zoom));
        view.centerOn(ends.center());
    }

    // Key events reach a text item only in an active window, so this waits for activation. It
    // returns the outcome instead of asserting, because a failed QVERIFY would leave only this
    // helper; callers wrap it in QVERIFY.
    bool show()
    {
        view.show();
        view.activateWindow();
        return QTest::qWaitForWindowActive(&view);
    }

    TextItem *text() const { return line->lengthItem()->textItem(); }
    // Where the text shows on screen, in viewport pixels.
    QRectF textOnScreen() const
    {
        // The text ignores the view's transformations, so its scene rectangle would be wrong on
        // screen at any zoom but 1. deviceTransform takes that flag into account.
        return text()->deviceTransform(view.viewportTransform()).mapRect(text()->boundingRect());
    }
    QPoint onScreen(const QPointF &scenePoint) const { return view.mapFromScene(scenePoint); }

    // Clicks the length, selects what it shows, types keys and ends with finish.
    void type(const QString &keys, Qt::Key finish)
    {
        // The click goes to the viewport, which receives a graphics view's mouse events, while
        // keys go to the view, which passes them on to the focused item. Ctrl+A makes the typed
        // keys replace the shown length rather than add to it. A QVERIFY that fails here returns
        // only from this helper, so a caller that must stop checks currentTestFailed.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, textOnScreen().center().toPoint());
        QVERIFY(text()->hasFocus());
        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(&view, keys);
        QTest::keyClick(&view, finish);
        QVERIFY(!text()->hasFocus());
    }

    QGraphicsScene scene;
    QGraphicsView view;
    GraphicsSizeItem *line;
};

// The line painted alone at a zoom; what was drawn comes back in the line's own units.
struct PaintedLine
{
    // The line starts at (10, 10) in its own units and runs right for length units, which is where
    // the 10 in the expected coordinates comes from. The painter's scale plays the part of the
    // view's zoom. Handing the same scale to setBase afterwards lets the results be compared in
    // line units; the device outlives the line and keeps what was recorded.
    PaintedLine(double length, double zoom)
        : device(QSize(2000, 400))
    {
        GraphicsSizeItem line(0.1);
        line.setPosition(QLineF(10, 10, 10 + length, 10));
        QPainter painter(&device);
        painter.scale(zoom, zoom);
        line.paint(&painter, nullptr, nullptr);
        painter.end();
        device.setBase(QTransform::fromScale(zoom, zoom));
    }
    RecordingPaintDevice device;
};

// Presses, drags and releases the left button through the window, as a mouse does.
void drag(QGraphicsView &view, const QPoint &from, const QList<QPoint> &path)
{
    // The window handle exists only once the view has been shown, so show() has to come before any
    // drag.
    QWindow *window = view.window()->windowHandle();
    const auto inWindow = [&](const QPoint &viewportPoint) { return view.viewport()->mapTo(view.window(), viewportPoint); };
    // Moving to the start first puts the pointer over the item before the button goes down.
    QTest::mouseMove(window, inWindow(from));
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, inWindow(from));
    for (const QPoint &to : path)
        QTest::mouseMove(window, inWindow(to));
    // The release repeats the last point, so it adds no movement of its own; with an empty path
    // the whole thing is a plain click.
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, inWindow(path.isEmpty() ? from : path.last()));
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data is not a test: it
// fills the table for its namesake, which then runs once per row.
class TestGraphicsSizeItem : public QObject
{
    Q_OBJECT

private slots:
    void newLineIsARedMovableLine();
    void lengthShowsInMetres_data();
    void lengthShowsInMetres();
    void typedLengthSetsTheScale_data();
    void typedLengthSetsTheScale();
    void endsOnOnePointIgnoreATypedLength();
    void arrowheadsOnlyOnLongLines_data();
    void arrowheadsOnlyOnLongLines();
    void textStaysUprightAndOfOneSize_data();
    void textStaysUprightAndOfOneSize();
    void draggingAnEndFollowsTheLength();
    void draggingTheLineReportsItsPosition();
    void imperialLengthsShow_data();
    void imperialLengthsShow();
    void imperialTextReads_data();
    void imperialTextReads();
    void metricTextReads_data();
    void metricTextReads();
};

void TestGraphicsSizeItem::newLineIsARedMovableLine()
{
    GraphicsSizeItem line(0.1);
    QCOMPARE(line.type(), int(SizeItemType));
    QCOMPARE(line.zValue(), 61.0);
    QVERIFY(line.flags() & QGraphicsItem::ItemIsMovable);
    QVERIFY(line.flags() & QGraphicsItem::ItemIsSelectable);
    QCOMPARE(line.cursor().shape(), Qt::SizeAllCursor);
    QCOMPARE(line.firstHandle()->type(), int(SizeSideItemType));
    QCOMPARE(line.firstHandle()->cursor().shape(), Qt::CrossCursor);
    // Before setPosition the ends are a null line and the label is empty, although a scale is
    // already set.
    QCOMPARE(line.getPosition(), QLineF());
    QCOMPARE(line.lengthItem()->textItem()->toPlainText(), QString());

    const TextItem *text = line.lengthItem()->textItem();
    QCOMPARE(text->defaultTextColor(), QColor(Qt::red));
    QCOMPARE(text->font().pointSize(), 14);
    QCOMPARE(text->font().weight(), int(QFont::Bold));
    QCOMPARE(text->textInteractionFlags(), Qt::TextEditorInteraction);
    QVERIFY(text->flags() & QGraphicsItem::ItemIgnoresTransformations);
    QVERIFY(line.lengthItem()->flags() & QGraphicsItem::ItemIgnoresTransformations);

    // Placed from a stored line, the item's own turns pivot on its first point.
    line.setPosition(QLineF(20, 30, 520, 30));
    QCOMPARE(line.getPosition(), QLineF(20, 30, 520, 30));
    QCOMPARE(line.transformOriginPoint(), QPointF(20, 30));
    // The line can be grabbed slightly off its centre: 1 unit away still hits, 3 units away
    // misses.
    QVERIFY(line.shape().contains(QPointF(270, 31)));
    QVERIFY(!line.shape().contains(QPointF(270, 33)));
}

void TestGraphicsSizeItem::lengthShowsInMetres_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("length");
    QTest::addColumn<QString>("text");

    // 0.1 × 500 / 10 gives 5. The next row gives 12.345, shown as 12.3 because the label keeps
    // three significant digits, and trailing zeros are dropped, as in "5 m". Lengths close to zero
    // and scales of zero or less leave the label empty.
    QTest::newRow("5 m") << 0.1 << 500.0 << "5 m";
    QTest::newRow("three digits") << 0.1 << 1234.5 << "12.3 m";
    QTest::newRow("half a metre") << 0.1 << 50.0 << "0.5 m";
    QTest::newRow("another plan scale") << 0.02 << 500.0 << "1 m";
    QTest::newRow("too short to show") << 0.1 << 0.0099 << "";
    QTest::newRow("no scale") << 0.0 << 500.0 << "";
    QTest::newRow("negative scale") << -0.1 << 500.0 << "";
}

void TestGraphicsSizeItem::lengthShowsInMetres()
{
    QFETCH(double, value);
    QFETCH(double, length);
    QFETCH(QString, text);

    // The starting scale of 0.5 differs from every row's value, so the expected text can appear
    // only if setValue refreshes a line that is already placed.
    GraphicsSizeItem line(0.5);
    line.setPosition(QLineF(100, 200, 100 + length, 200));
    line.setValue(value);
    QCOMPARE(line.lengthItem()->textItem()->toPlainText(), text);
    // The label sits in the middle of the line.
    QCOMPARE(line.lengthItem()->pos(), QPointF(100 + length / 2, 200));
}

void TestGraphicsSizeItem::typedLengthSetsTheScale_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("finish");
    QTest::addColumn<double>("scale"); // 0: nothing announced
    QTest::addColumn<QString>("shown");

    // Over 500 units at 0.1 the label starts at 5 m. Typing 10 asks for 10 × 10 / 500 = 0.2, and
    // 12.5 for 0.25. Input that is unreadable, zero, negative or overflowing changes nothing and
    // brings back 5 m.
    QTest::newRow("10, Return") << "10" << int(Qt::Key_Return) << 0.2 << "10 m";
    QTest::newRow("10 m, Enter") << "10 m" << int(Qt::Key_Enter) << 0.2 << "10 m";
    QTest::newRow("12.5m") << "12.5m" << int(Qt::Key_Return) << 0.25 << "12.5 m";
    QTest::newRow("0") << "0" << int(Qt::Key_Return) << 0.0 << "5 m";
    QTest::newRow("-3") << "-3" << int(Qt::Key_Return) << 0.0 << "5 m";
    QTest::newRow("abc") << "abc" << int(Qt::Key_Return) << 0.0 << "5 m";
    QTest::newRow("empty") << "" << int(Qt::Key_Return) << 0.0 << "5 m";
    QTest::newRow("comma") << "7,5" << int(Qt::Key_Return) << 0.0 << "5 m";
    QTest::newRow("1e309 (not finite)") << "1e309" << int(Qt::Key_Return) << 0.0 << "5 m";
    // Finite, but the scale it gives is not.
    QTest::newRow("1e308") << "1e308" << int(Qt::Key_Return) << 0.0 << "5 m";
    // Typing the length already shown must not announce a scale, or merely visiting the label
    // would rescale the plan.
    QTest::newRow("the length shown") << "5" << int(Qt::Key_Return) << 0.0 << "5 m";
    QTest::newRow("Escape") << "10" << int(Qt::Key_Escape) << 0.0 << "5 m";
}

void TestGraphicsSizeItem::typedLengthSetsTheScale()
{
    QFETCH(QString, typed);
    QFETCH(int, finish);
    QFETCH(double, scale);
    QFETCH(QString, shown);

    LineOnView fixture(0.1, QLineF(0, 0, 500, 0));
    QVERIFY(fixture.show());
    QCOMPARE(fixture.text()->toPlainText(), QStringLiteral("5 m"));
    QSignalSpy announced(fixture.line, &GraphicsSizeItem::ScaleValueChanged);

    // type() can fail inside its own QVERIFY and still return here, hence the check before going
    // on with a half-finished edit.
    fixture.type(typed, Qt::Key(finish));
    if (QTest::currentTestFailed())
        return;
    if (scale > 0) {
        // One edit gives exactly one signal, even though finishing it also takes the focus away.
        // The line adopts the new scale itself, without waiting for a receiver to call setValue.
        QCOMPARE(announced.count(), 1);
        QVERIFY(qFuzzyCompare(announced.at(0).at(0).toDouble(), scale));
        QVERIFY(qFuzzyCompare(fixture.line->getValue(), scale));
    } else {
        QCOMPARE(announced.count(), 0);
        QCOMPARE(fixture.line->getValue(), 0.1);
    }
    QCOMPARE(fixture.text()->toPlainText(), shown);

    // The plan takes the scale and hands it back: the line shows the typed length.
    if (scale > 0) {
        fixture.line->setValue(announced.at(0).at(0).toDouble());
        QCOMPARE(fixture.text()->toPlainText(), shown);
    }
}

void TestGraphicsSizeItem::endsOnOnePointIgnoreATypedLength()
{
    // Both ends coincide, so no scale could turn a length of 0 into 10 m. The typed text is
    // dropped, the scale stays at 0.1 and the label goes back to empty.
    LineOnView fixture(0.1, QLineF(100, 100, 100, 100));
    QVERIFY(fixture.show());
    QCOMPARE(fixture.text()->toPlainText(), QString());
    QSignalSpy announced(fixture.line, &GraphicsSizeItem::ScaleValueChanged);
    fixture.type(QStringLiteral("10"), Qt::Key_Return);
    QCOMPARE(announced.count(), 0);
    QCOMPARE(fixture.line->getValue(), 0.1);
    QCOMPARE(fixture.text()->toPlainText(), QString());

    // The same rule holds when the length is set from code instead of through the keyboard.
    fixture.line->setTextValue(3);
    QCOMPARE(announced.count(), 0);
}

void TestGraphicsSizeItem::arrowheadsOnlyOnLongLines_data()
{
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("heads");

    // What counts is the length on screen, length × zoom: 20 units at zoom 2 make 40 pixels and
    // get heads, while 400 units at 0.05 make 20 and get none. The rows place the limit between 30
    // and 40 pixels.
    QTest::newRow("20 px") << 20.0 << 1.0 << 0;
    QTest::newRow("30 px") << 30.0 << 1.0 << 0;
    QTest::newRow("40 px") << 40.0 << 1.0 << 2;
    QTest::newRow("20 units at zoom 2: 40 px") << 20.0 << 2.0 << 2;
    QTest::newRow("400 units at zoom 0.05: 20 px") << 400.0 << 0.05 << 0;
}

void TestGraphicsSizeItem::arrowheadsOnlyOnLongLines()
{
    QFETCH(double, length);
    QFETCH(double, zoom);
    QFETCH(int, heads);

    const PaintedLine painted(length, zoom);
    // One screen pixel expressed in line units, such as 0.5 at zoom 2. Multiplying by it turns the
    // fixed pixel sizes below into the units the device reports.
    const double pixel = 1 / zoom;
    const QList<RecordingPaintDevice::Path> paths = painted.device.paths();
    QCOMPARE(paths.size(), heads);
    for (const RecordingPaintDevice::Path &path : paths) {
        QCOMPARE(path.brush.color(), QColor(Qt::red));
        QCOMPARE(path.brush.style(), Qt::SolidPattern);
        // Tips 4 pixels inside the ends, each head 10 pixels long and wide.
        const QRectF box = path.path.boundingRect();
        QVERIFY(qAbs(box.width() - 10 * pixel) < 1e-9);
        QVERIFY(qAbs(box.height() - 10 * pixel) < 1e-9);
    }
    if (heads == 2) {
        // The head at the first point is painted before the one at the second, and these indexes
        // rely on that order.
        QVERIFY(qAbs(paths.at(0).path.boundingRect().left() - (10 + 4 * pixel)) < 1e-9);
        QVERIFY(qAbs(paths.at(1).path.boundingRect().right() - (10 + length - 4 * pixel)) < 1e-9);
    }

    // The shaft stops short of the tips, further where a head closes it.
    const QList<RecordingPaintDevice::Line> lines = painted.device.lines();
    QCOMPARE(lines.size(), 1);
    const QLineF shaft = lines.first().line;
    // A cosmetic pen keeps its width in pixels whatever the zoom.
    QVERIFY(lines.first().pen.isCosmetic());
    QCOMPARE(lines.first().pen.color(), QColor(Qt::red));
    // For 40 units at zoom 1 the line spans 10 to 50, the tips lie at 14 and 46, and the shaft
    // runs from 15 to 42, ending inside both heads. A 20 unit line has no heads, and its shaft
    // runs from 14 to 26.
    QVERIFY(qAbs(shaft.x1() - (10 + (heads ? 5 : 4) * pixel)) < 1e-9);
    QVERIFY(qAbs(shaft.x2() - (10 + length - (heads ? 8 : 4) * pixel)) < 1e-9);
}

void TestGraphicsSizeItem::textStaysUprightAndOfOneSize_data()
{
    QTest::addColumn<double>("angle"); // degrees counter-clockwise on screen

    // The angles cover each quadrant as well as both horizontal and both vertical directions,
    // where the label's turn has to switch over to stay readable.
    for (double angle : {0.0, 30.0, 90.0, 135.0, 180.0, 200.0, 270.0, 300.0})
        QTest::newRow(qPrintable(QString::number(angle))) << angle;
}

void TestGraphicsSizeItem::textStaysUprightAndOfOneSize()
{
    QFETCH(double, angle);

    const double radians = qDegreesToRadians(angle);
    // Scene y grows downwards, so the sine is negated to make the angles counter-clockwise on
    // screen. The length is 400 at each angle, which at 0.1 reads 4 m.
    const QLineF ends(0, 0, 400 * std::cos(radians), -400 * std::sin(radians));
    QSizeF sizeAtFirstZoom;
    for (double zoom : {0.5, 3.0}) {
        LineOnView fixture(0.1, ends, zoom);
        QCOMPARE(fixture.text()->toPlainText(), QStringLiteral("4 m"));
        const QTransform device = fixture.text()->deviceTransform(fixture.view.viewportTransform());
        const QRectF box = fixture.text()->boundingRect();
        // The mapped corners show what the viewer sees: along is the reading direction and up
        // points from the bottom of the letters to their top.
        const QPointF along = device.map(box.topRight()) - device.map(box.topLeft());
        const QPointF up = device.map(box.topLeft()) - device.map(box.bottomLeft());
        // Never upside down; reads along the line.
        QVERIFY2(up.y() <= 1e-6, qPrintable(QStringLiteral("up (%1, %2)").arg(up.x()).arg(up.y())));
        const QPointF direction = ends.p2() - ends.p1();
        // The cross product of two parallel vectors is zero. It grows with both lengths, so the
        // tolerance is scaled by the text width and the 400 units of the line.
        QVERIFY(qAbs(along.x() * direction.y() - along.y() * direction.x()) < 1e-6 * box.width() * 400);
        // Below the line on screen as the text reads, whatever the zoom.
        const QSizeF size(QLineF(QPointF(), along).length(), QLineF(QPointF(), up).length());
        // A default QSizeF counts as empty, so the pass at zoom 0.5 stores the size and the pass
        // at 3.0 is compared with it.
        if (sizeAtFirstZoom.isEmpty())
            sizeAtFirstZoom = size;
        QVERIFY(qAbs(size.width() - sizeAtFirstZoom.width()) < 1e-6);
        QVERIFY(qAbs(size.height() - sizeAtFirstZoom.height()) < 1e-6);
        // 14 points are more than 14 pixels at 96 dpi.
        QVERIFY(size.height() > 14);
    }
    // This looks at a fresh line that was never placed, so one row is enough. Adding 360 before
    // taking the remainder lets a turn of -360, 0 or 360 degrees count as none.
    if (angle == 180)
        QCOMPARE(std::fmod(GraphicsSizeItem(0.1).lengthItem()->rotation() + 360.0, 360.0), 0.0);
}

void TestGraphicsSizeItem::draggingAnEndFollowsTheLength()
{
    LineOnView fixture(0.1, QLineF(0, 0, 300, 0));
    QVERIFY(fixture.show());
    QSignalSpy moved(fixture.line, &GraphicsSizeItem::PositionChanged);
    QStringList shown;
    // The text is read inside the signal, which requires the label to be up to date before
    // PositionChanged is emitted.
    connect(fixture.line, &GraphicsSizeItem::PositionChanged, this,
            [&] { shown.append(fixture.text()->toPlainText()); });

    const QPoint end = fixture.onScreen(QPointF(300, 0));
    // At zoom 1 a pixel equals a scene unit, so the end passes 350, 400 and 450 and the label
    // reads 3.5, 4 and 4.5 m. The first point stays put, and the label moves to the new middle at
    // 225.
    drag(fixture.view, end, {end + QPoint(50, 0), end + QPoint(100, 0), end + QPoint(150, 0)});
    QCOMPARE(fixture.line->getPosition(), QLineF(0, 0, 450, 0));
    QVERIFY(moved.count() >= 3);
    QVERIFY(shown.contains(QStringLiteral("3.5 m")));
    QVERIFY(shown.contains(QStringLiteral("4 m")));
    QCOMPARE(shown.last(), QStringLiteral("4.5 m"));
    QCOMPARE(fixture.line->lengthItem()->pos(), QPointF(225, 0));
}

void TestGraphicsSizeItem::draggingTheLineReportsItsPosition()
{
    LineOnView fixture(0.1, QLineF(0, 0, 500, 0));
    QVERIFY(fixture.show());
    QList<QLineF> reported;
    connect(fixture.line, &GraphicsSizeItem::PositionChanged, this,
            [&] { reported.append(fixture.line->getPosition()); });

    // A quarter of the way along is clear of both end handles and of the label at 250, so the
    // press takes hold of the line itself.
    const QPoint onLine = fixture.onScreen(QPointF(125, 0));
    drag(fixture.view, onLine, {onLine + QPoint(0, 40), onLine + QPoint(30, 80)});
    // Each of the two moves reports once; the press and the release add nothing. Both steps are
    // offsets from the pressed point, so the second gives (30, 80) in total, not (30, 120).
    QCOMPARE(reported.size(), 2);
    QCOMPARE(reported.at(0), QLineF(0, 40, 500, 40));
    QCOMPARE(reported.at(1), QLineF(30, 80, 530, 80));
    QCOMPARE(fixture.text()->toPlainText(), QStringLiteral("5 m"));
}

void TestGraphicsSizeItem::imperialLengthsShow_data()
{
    QTest::addColumn<double>("metres");
    QTest::addColumn<QString>("text");

    // 3.2004 m is 10 × 0.3048 + 6 × 0.0254. Feet are written even when they are 0, and inches even
    // when they are whole.
    QTest::newRow("ten feet six") << 3.2004 << "10'-6\"";
    QTest::newRow("one foot") << 0.3048 << "1'-0\"";
    QTest::newRow("half an inch") << 0.0127 << "0'-0.5\"";
    QTest::newRow("eleven and a half inches") << 0.2921 << "0'-11.5\"";
    QTest::newRow("nothing") << 0.00005 << "";
}

void TestGraphicsSizeItem::imperialLengthsShow()
{
    QFETCH(double, metres);
    QFETCH(QString, text);

    GraphicsSizeItem line(0.1);
    GraphicsSizeItem::LengthItem imperial(&line, GraphicsSizeItem::Below, GraphicsSizeItem::Imperial);
    imperial.setValue(metres);
    QCOMPARE(imperial.textItem()->toPlainText(), text);
    // The item keeps the exact metres, and only its text is rounded. Reading that text back may
    // therefore be off by up to a tenth of an inch, and an empty label has nothing to read.
    QCOMPARE(imperial.getValue(), metres);
    if (!text.isEmpty())
        QVERIFY(qAbs(imperial.textItem()->parseText() - metres) < 0.0254 / 10);
}

void TestGraphicsSizeItem::imperialTextReads_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("metres");

    // The dash, the spaces and the closing inch mark are optional, and two apostrophes also count
    // as an inch mark. A number without any mark is feet, so 10 gives 3.048.
    QTest::newRow("10'6") << "10'6" << 3.2004;
    QTest::newRow("10'-6") << "10'-6" << 3.2004;
    QTest::newRow("10' 6\"") << "10' 6\"" << 3.2004;
    QTest::newRow("10'-6\"") << "10'-6\"" << 3.2004;
    QTest::newRow(" 10'-6\" ") << " 10'-6\" " << 3.2004;
    QTest::newRow("10'") << "10'" << 3.048;
    QTest::newRow("10'6.5") << "10'6.5" << 3.048 + 6.5 * 0.0254;
    QTest::newRow("6\"") << "6\"" << 0.1524;
    QTest::newRow("6''") << "6''" << 0.1524;
    QTest::newRow("bare 10: feet") << "10" << 3.048;
    // One bad part spoils the whole text: the result is 0, not the 10 feet that could still be
    // read. The same goes for inches too large for a double, as with 400 nines.
    QTest::newRow("10'6,5: no number") << "10'6,5" << 0.0;
    QTest::newRow("x'6: no feet") << "x'6" << 0.0;
    QTest::newRow("letters") << "ten feet" << 0.0;
    QTest::newRow("huge inches") << QString("1'") + QString(400, QLatin1Char('9')) << 0.0;
}

void TestGraphicsSizeItem::imperialTextReads()
{
    QFETCH(QString, text);
    QFETCH(double, metres);
    const double read = TextItem::parseImperial(text);
    QVERIFY2(qAbs(read - metres) < 1e-9, qPrintable(QString::number(read, 'g', 12)));
}

void TestGraphicsSizeItem::metricTextReads_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("metres");

    QTest::newRow("12.5 m") << "12.5 m" << 12.5;
    QTest::newRow("12.5m") << "12.5m" << 12.5;
    QTest::newRow("12.5") << "12.5" << 12.5;
    // The unit may be missing, follow without a space or be a capital letter.
    QTest::newRow("12.5 M") << "12.5 M" << 12.5;
    QTest::newRow("1e3") << "1e3" << 1000.0;
    QTest::newRow("comma") << "12,5" << 0.0;
    QTest::newRow("letters") << "abc" << 0.0;
    QTest::newRow("1e309") << "1e309" << 0.0;
    // Qt's own number parsing accepts inf and nan, so parseMetric has to reject them by itself.
    // Zero is the answer for unreadable text, which is why a typed 0 can be treated like a
    // failure.
    QTest::newRow("inf") << "inf" << 0.0;
    QTest::newRow("nan") << "nan" << 0.0;
}

void TestGraphicsSizeItem::metricTextReads()
{
    QFETCH(QString, text);
    QFETCH(double, metres);
    QCOMPARE(TextItem::parseMetric(text), metres);
}

// The class with Q_OBJECT is defined in a .cpp, so the generated moc code has to be included
// below, after the class definition.
MORVANDE_TEST_MAIN(TestGraphicsSizeItem)
#include "tst_graphicssizeitem.moc"
