/*
 * Runs the vertex dialog against a real document and coverage model, checking what it shows, what
 * it writes back and where it opens. Each test puts a layer into a current project and builds the
 * dialog on one point index of it. Layer points are whole millimetres while the spin boxes show
 * metres relative to the map's area offsets, so a shown value is (point - offset) / 1000 and a
 * written one is value * 1000 + offset. Tests that press buttons run the dialog modally through a
 * helper, and the others inspect it or call it directly without showing it.
 */
#include "coverage/coveragevertexdialog.h"
#include "document/coveragelayer.h"
#include "document/coveragemodel.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsview.h"
#include "support/coveragetesting.h"
#include "support/dialogdriver.h"
#include "support/documentbuilder.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGraphicsRectItem>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// A current project whose coverage model holds one layer, shown on a map with the given
// area offsets.
struct LayerInProject
{
    // The log is built before the layer is inserted in the body, yet tests expect to find only the
    // dialog's own updates in it, so the insertion below must not leave an event behind.
    LayerInProject(const QString &type, const QList<QPoint> &points, QPointF offsets)
        : document(DocumentBuilder::build())
        , layer(makeCoverageLayer(type, points))
        , log(document->getCoverageModel())
    {
        map.areaOffsetX = offsets.x();
        map.areaOffsetY = offsets.y();
        document->getCoverageModel()->insertLayer(nullptr, layer, false);
        DocumentsManager::Instance()->setCurrentDocument(document.get());
    }
    // The destructor body runs before the members are destroyed, so the manager lets go of the
    // document while it still exists.
    ~LayerInProject() { DocumentsManager::Instance()->setCurrentDocument(nullptr); }

    // Returns a list by value, so a test can keep a snapshot from the middle of a dialog run and
    // compare it later.
    QList<QPoint> positions() const { return layer->getPositions(); }

    // Declared first because the initialisers of the later members run in declaration order and
    // the log needs the document's model. It is also destroyed last, after the log.
    std::unique_ptr<Document> document;
    CoverageLayer *layer; // the model's
    CoverageEventLog log;
    GraphicsSceneMap map;
};

QDoubleSpinBox *spin(const QWidget *dialog, const char *name)
{
    return child<QDoubleSpinBox>(dialog, name);
}

// Replaces the spin box's text as a person would: select all, type.
void type(QDoubleSpinBox *box, const QString &text)
{
    // Without selecting first, the typed characters would be inserted into the number already
    // shown instead of replacing it.
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
}

void press(const QWidget *dialog, QDialogButtonBox::StandardButton which)
{
    // Finds the button by its standard role rather than its caption, so the tests do not depend on
    // the button text.
    QTest::mouseClick(child<QDialogButtonBox>(dialog, "buttons")->button(which), Qt::LeftButton);
}

// Runs the dialog modally; the steps act on it once it is on screen and must close it.
int runDialog(CoverageVertexDialog &dialog, std::function<void()> steps)
{
    // The steps have to be registered before exec(), which blocks until the dialog closes. Steps
    // that leave it open would keep the test from returning.
    whenShown(&dialog, std::move(steps));
    return dialog.exec();
}

} // namespace

// Every test builds its own project and dialog, so no test relies on what an earlier one wrote.
class TestCoverageVertexDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<CoverageLayer *>("CoverageLayer*"); }
    void showsThePointInMetres_data();
    void showsThePointInMetres();
    void applyWritesAndStaysOpen();
    void okWithoutChangesWritesTheSamePoint();
    void onlyChangedCoordinatesAreWritten_data();
    void onlyChangedCoordinatesAreWritten();
    void nothingIsWrittenWithoutCurrentProject();
    void opensBesideThePoint_data();
    void opensBesideThePoint();
};

void TestCoverageVertexDialog::showsThePointInMetres_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QList<QPoint>>("points");
    QTest::addColumn<int>("index");
    QTest::addColumn<QPointF>("offsets");
    QTest::addColumn<QString>("label");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    // With offsets subtracted, (12345 - 1000) / 1000 gives 11.345 and (-6789 - 2000) / 1000 gives
    // -8.789.
    QTest::newRow("circle centre") << "0D" << QList<QPoint>{{12345, -6789}} << 0 << QPointF(1000, 2000)
                                   << "Coordinates of the circle center (0D):" << 11.345 << -8.789;
    // A negative offset adds to the shown value: (5000 + 500) / 1000 is 5.5. The index is
    // zero-based but the label counts from one, so index 2 reads #3.
    QTest::newRow("third vertex") << "2D" << QList<QPoint>{{0, 0}, {5000, 0}, {5000, 7250}} << 2 << QPointF(-500, 0)
                                  << "Coordinates of the selected vertex (#3):" << 5.5 << 7.25;
    // One millimetre is the smallest step three decimals can show, here on both sides of zero.
    QTest::newRow("first ribbon vertex") << "1D" << QList<QPoint>{{-1, 1}, {5000, 0}, {5000, 7250}} << 0
                                         << QPointF(0, 0) << "Coordinates of the selected vertex (#1):" << -0.001
                                         << 0.001;
    // The point lies at 1500 m and -1200 m, but the boxes stop at 1000 and -1000 and therefore
    // show the limit instead of the real position.
    QTest::newRow("beyond the boxes' range") << "2D" << QList<QPoint>{{1500000, -1200000}, {0, 0}, {1, 1}} << 0
                                             << QPointF(0, 0) << "Coordinates of the selected vertex (#1):" << 1000.0
                                             << -1000.0;
}

void TestCoverageVertexDialog::showsThePointInMetres()
{
    QFETCH(QString, type);
    QFETCH(QList<QPoint>, points);
    QFETCH(int, index);
    QFETCH(QPointF, offsets);
    QFETCH(QString, label);
    QFETCH(double, x);
    QFETCH(double, y);
    LayerInProject project(type, points, offsets);
    // No graphics item is passed, so the dialog must also work without a point to open beside.
    CoverageVertexDialog dialog(nullptr, project.layer, index, &project.map);

    QCOMPARE(dialog.objectName(), QStringLiteral("CoverageVertexDialog"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit Coverage Shape Vertex"));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    const bool circle = type == QLatin1String("0D");
    const QLabel *shown = child<QLabel>(&dialog, circle ? "label_circle" : "label_poly");
    const QLabel *hidden = child<QLabel>(&dialog, circle ? "label_poly" : "label_circle");
    // The dialog is not shown here, so isVisible() would be false for both labels. isHidden()
    // still tells the one that was explicitly hidden from the other.
    QVERIFY(!shown->isHidden());
    QVERIFY(hidden->isHidden());
    QCOMPARE(shown->text(), label);
    QCOMPARE(spin(&dialog, "spin_box_x")->value(), x);
    QCOMPARE(spin(&dialog, "spin_box_y")->value(), y);
    QCOMPARE(spin(&dialog, "spin_box_x")->decimals(), 3);
    QCOMPARE(spin(&dialog, "spin_box_y")->minimum(), -1000.0);
    QCOMPARE(spin(&dialog, "spin_box_y")->maximum(), 1000.0);
    // Building the dialog must leave the layer alone, even in the row whose point had to be
    // clamped for display.
    QCOMPARE(project.positions(), points);
}

void TestCoverageVertexDialog::applyWritesAndStaysOpen()
{
    // The offsets differ from zero and from each other, so a missing or swapped offset would
    // change the result: typing 0 in both boxes must store exactly (1000, 2000).
    LayerInProject project("0D", {{12345, -6789}}, QPointF(1000, 2000));
    CoverageVertexDialog dialog(nullptr, project.layer, 0, &project.map);
    bool openAfterApply = false;
    QList<QPoint> afterApply;

    const int result = runDialog(dialog, [&] {
        type(spin(&dialog, "spin_box_x"), QStringLiteral("0"));
        type(spin(&dialog, "spin_box_y"), QStringLiteral("0"));
        press(&dialog, QDialogButtonBox::Apply);
        // Taken between Apply and Cancel, to prove that the write came from Apply and not from
        // closing the dialog.
        afterApply = project.positions();
        openAfterApply = dialog.isVisible();
        press(&dialog, QDialogButtonBox::Cancel);
    });

    QCOMPARE(afterApply, (QList<QPoint>{{1000, 2000}}));
    QVERIFY(openAfterApply);
    // Cancel still reports rejection after an Apply, but it does not roll the applied point back,
    // as the next check shows.
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(project.positions(), (QList<QPoint>{{1000, 2000}}));
    // A single event for the whole run: Apply reports both coordinates together, with the dialog
    // as sender, and Cancel adds nothing.
    QCOMPARE(project.log.events, (QList<CoverageEvent>{{&dialog, eNotify::Update, project.layer}}));
    QVERIFY(project.layer->isChanged());
}

void TestCoverageVertexDialog::okWithoutChangesWritesTheSamePoint()
{
    LayerInProject project("2D", {{0, 0}, {4000, 0}, {4000, 3333}}, QPointF(1000, 2000));
    CoverageVertexDialog dialog(nullptr, project.layer, 2, &project.map);
    // The boxes show 3.0 and 1.333 for this vertex, and converting them back with the offsets must
    // land on 4000 and 3333 again without a rounding drift.
    const int result = runDialog(dialog, [&] { press(&dialog, QDialogButtonBox::Ok); });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(project.positions(), (QList<QPoint>{{0, 0}, {4000, 0}, {4000, 3333}}));
    // OK sends an update even though no value was edited, so listeners cannot take an update as
    // proof that a point moved.
    QCOMPARE(project.log.codes(), QList<int>{eNotify::Update});
}

void TestCoverageVertexDialog::onlyChangedCoordinatesAreWritten_data()
{
    QTest::addColumn<QString>("typedX");
    QTest::addColumn<QString>("typedY");
    QTest::addColumn<QPoint>("expected");
    // X is shown as 1000 although the point is at 1500000. Writing the box back would pull it to
    // 1000000, so an untouched X has to keep its stored value.
    QTest::newRow("only Y of a far point") << "" << "5" << QPoint(1500000, 5000);
    QTest::newRow("both") << "10.5" << "5" << QPoint(10500, 5000);
    // What counts is whether the value differs from the one first shown, not whether someone
    // typed. Entering 1000 over a shown 1000 is no change, so the far X survives.
    QTest::newRow("X typed back as shown") << "1000" << "" << QPoint(1500000, -1234);
    // The nearest value below the limit does differ from the shown one and replaces the far X:
    // 999.999 becomes 999999.
    QTest::newRow("X moved into range") << "999.999" << "" << QPoint(999999, -1234);
}

void TestCoverageVertexDialog::onlyChangedCoordinatesAreWritten()
{
    QFETCH(QString, typedX);
    QFETCH(QString, typedY);
    QFETCH(QPoint, expected);
    LayerInProject project("2D", {{-3000, 0}, {1500000, -1234}, {0, 4000}}, QPointF(0, 0));
    CoverageVertexDialog dialog(nullptr, project.layer, 1, &project.map);

    runDialog(dialog, [&] {
        // An empty string stands for a box the user never touched, so it is left without focus or
        // key presses.
        if (!typedX.isEmpty())
            type(spin(&dialog, "spin_box_x"), typedX);
        if (!typedY.isEmpty())
            type(spin(&dialog, "spin_box_y"), typedY);
        press(&dialog, QDialogButtonBox::Ok);
    });
    // The neighbours are compared too, so a write to the wrong index would be caught.
    QCOMPARE(project.positions(), (QList<QPoint>{{-3000, 0}, expected, {0, 4000}}));
}

void TestCoverageVertexDialog::nothingIsWrittenWithoutCurrentProject()
{
    LayerInProject project("0D", {{12345, -6789}}, QPointF(0, 0));
    // Undoes what the fixture set up: the layer is still in its model, but no project is current
    // when values are sent.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    CoverageVertexDialog dialog(nullptr, project.layer, 0, &project.map);
    // An edit is made first, because an unedited dialog could not show whether the write was held
    // back: a write would store X as 1000.
    spin(&dialog, "spin_box_x")->setValue(1);
    dialog.sendValues();
    QCOMPARE(project.positions(), (QList<QPoint>{{12345, -6789}}));

    // Nor for an index the layer does not have.
    DocumentsManager::Instance()->setCurrentDocument(project.document.get());
    // The layer has one point, so index 1 is just past the end. Building the dialog and sending
    // its values must both cope with that.
    CoverageVertexDialog beyond(nullptr, project.layer, 1, &project.map);
    spin(&beyond, "spin_box_x")->setValue(1);
    beyond.sendValues();
    QCOMPARE(project.positions(), (QList<QPoint>{{12345, -6789}}));
    // Covers both halves of the test: a refused write must not notify the model's listeners
    // either.
    QVERIFY(project.log.events.isEmpty());
}

void TestCoverageVertexDialog::opensBesideThePoint_data()
{
    QTest::addColumn<QPoint>("point"); // in the view
    QTest::addColumn<QPoint>("expected");
    // The dialog is 400 by 173 on a view of 900 by 600.
    QTest::newRow("high on the left") << QPoint(20, 30) << QPoint(20, 30);
    // The exact fit: 500 + 400 = 900 and 427 + 173 = 600, so the dialog still opens right of and
    // below the point.
    QTest::newRow("room just enough") << QPoint(500, 427) << QPoint(500, 427);
    // When neither direction has room, the dialog flips on both axes and its bottom right corner
    // meets the point, giving (480, 407).
    QTest::newRow("low on the right") << QPoint(880, 580) << QPoint(880 - 400, 580 - 173);
    // One pixel past the fit, 501 + 400 = 901, flips the horizontal axis only. The next row does
    // the same vertically with 428 + 173 = 601.
    QTest::newRow("high on the right") << QPoint(501, 30) << QPoint(501 - 400, 30);
    QTest::newRow("low on the left") << QPoint(20, 428) << QPoint(20, 428 - 173);
}

void TestCoverageVertexDialog::opensBesideThePoint()
{
    QFETCH(QPoint, point);
    QFETCH(QPoint, expected);
    LayerInProject project("0D", {{0, 0}}, QPointF(0, 0));
    GraphicsView view;
    view.setFixedSize(900, 600);
    view.show();
    // The expected position is in screen coordinates, so the view's window has to be on screen
    // before anything is mapped through it.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto *item = new QGraphicsRectItem(0, 0, 1, 1);
    view.getScene()->addItem(item);
    item->setPos(view.mapToScene(point));
    // Guards the set-up: if the view did not map the item back to the same pixel, the rows that
    // sit exactly on the limit would test something else.
    QCOMPARE(view.mapFromScene(item->scenePos()), point);

    CoverageVertexDialog dialog(item, project.layer, 0, &project.map);
    // The expected positions are worked out from this size, so a changed layout fails here first
    // instead of as an unexplained offset.
    QCOMPARE(dialog.size(), QSize(400, 173));
    QCOMPARE(dialog.pos(), view.mapToGlobal(expected));
}

// The test class carries Q_OBJECT inside a .cpp, so its generated moc code has to be included
// after the class definition.
MORVANDE_TEST_MAIN(TestCoverageVertexDialog)
#include "tst_coveragevertexdialog.moc"
