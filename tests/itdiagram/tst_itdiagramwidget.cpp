/*
 * Tests the panel that shows and edits the selected item of the IT diagram, and the dialog for the
 * coordinates of a cable bend, against a real document, model, scene and view. A test builds its
 * plan, drives it by selection, mouse, typing or button clicks, then reads the outcome from the
 * form, the items and a log of model events. Coordinates are millimetres in the model and metres
 * in the form, shifted by the offsets of the area. The diagram actions, the item defaults and the
 * settings outlive a single test, so they are put back before each one. The pictures are taken in
 * a child process, which the last test starts and whose files it then loads.
 */
#include "app/actionmanager.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/itdiagramitem.h"
#include "document/itdiagrammodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "graphics/graphicsitdiagramcableitem.h"
#include "graphics/graphicsitdiagramvertexitem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsview.h"
#include "itdiagram/itdiagrammanager.h"
#include "itdiagram/itdiagramvertexdialog.h"
#include "itdiagram/itdiagramwidget.h"
#include "support/dialogdriver.h"
#include "support/documentbuilder.h"
#include "support/itdiagramtesting.h"
#include "support/screenchecks.h"
#include "support/testenvironment.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QPainter>
#include <QSettings>
#include <QtTest>

namespace {

// Looks the action up by name in the application-wide manager, so it is found only once the
// diagram actions have been registered, which both test classes do in initTestCase().
QAction *action(const char *name)
{
    return ActionManager::getInstance()->findAction(QString::fromLatin1(name));
}

// The search is recursive and needs both the object name and the type to match. This is why a
// field can be reached from the panel itself even while its page is not the current one of the
// stack.
template <class T>
T *child(const QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QString::fromLatin1(name));
    // The warning puts the missing name in the test log before null goes back to the caller.
    if (!found)
        qWarning("no child %s", name);
    return found;
}

// The hall in edit mode with its panel open.
struct Panel
{
    // The X offset goes into the plan as it is built, the Z offset into the area afterwards, and Y
    // stays at 0. Both are in place before setMode(2), and the panel is looked up after that call,
    // when it exists as a child of the view.
    explicit Panel(int offsetX = 0, int offsetZ = 0, const QString &json = QString())
        : plan(json, 0.1, offsetX, 0)
    {
        DocumentBuilder::area(plan.document.get(), "Hall")->insert("offset_z", offsetZ);
        plan.setMode(2);
        widget = plan.view->findChild<ITDiagramWidget *>();
    }
    // The object name of the current page serves as its identity: NONE, SWITCH, INJECTOR, SPLITTER
    // or CABLE in the tests below.
    QString page() const { return child<QStackedWidget>(widget, "stacked_properties")->currentWidget()->objectName(); }
    QDoubleSpinBox *box(const char *name) const { return child<QDoubleSpinBox>(widget, name); }
    QPushButton *button(const char *name) const { return child<QPushButton>(widget, name); }

    DiagramPlan plan;
    // Not owned here. The panel is destroyed some time after it is closed, so a test that closes
    // it must not use this pointer afterwards but a QPointer or a new search in the view.
    ITDiagramWidget *widget = nullptr;
};

// Returns the names in the fixed order of the array, so a comparison with a one-element list
// proves both that this button is checked and that the other three are not.
QStringList checkedTypeButtons(const ITDiagramWidget *widget)
{
    QStringList list;
    for (const char *name : {"button_switch", "button_injector", "button_splitter", "button_cable"}) {
        if (child<QPushButton>(widget, name)->isChecked())
            list << QString::fromLatin1(name);
    }
    return list;
}

} // namespace

// Runs in a child process on a virtual screen (TestITDiagramWidget::screenshots starts it).
class ScreenChecks : public QObject
{
    Q_OBJECT
private slots:
    // The child process shares no memory with the one that started it, so it has to register the
    // actions for itself.
    void initTestCase() { m_actions = registerDiagramActions(this); }

    // Arguments: the folder for the pictures.
    void panelBesideThePlan()
    {
        const QDir folder(screenCheckArguments().value(0));
        Panel f(0, 0, QStringLiteral(R"({"anchors": [{"name": "A1", "area": "Hall", "x": 2000, "y": 0},
            {"name": "A2", "area": "Hall", "x": -2000, "y": 1000}, {"name": "A3", "area": "Hall", "x": 0, "y": -1500}]})"));
        // Devices and anchors are spread around the origin, so the picture has items on several
        // sides of the hall.
        f.plan.device(ITDiagramItem::Switch, "S1", -1500, -1000, "S1");
        f.plan.device(ITDiagramItem::Splitter, "P1", 1000, 1500, "P1");
        // Three cables end at this one anchor. That is above the limit of 2 connections, so the
        // page of the shown cable gets its errors box, which is checked before the picture is
        // taken.
        const ITDiagram::LinkPoint a1{ITDiagramItem::WinAnchor, f.plan.anchorUid("A1")};
        // The single point in the last argument gives the cable one bend, which the vertex dialog
        // further down needs at index 0.
        ITDiagramItem *shown = f.plan.cable("C1", {ITDiagramItem::Switch, "S1"}, a1, {{500, -1000, 0}});
        f.plan.cable("C2", {ITDiagramItem::Splitter, "P1"}, a1);
        f.plan.cable("C3", {ITDiagramItem::WinAnchor, f.plan.anchorUid("A3")}, a1);
        f.plan.manager->refresh(true);
        f.plan.model->selectItem(nullptr, f.plan.model->findItemByUID(shown->getUID()), true);
        f.plan.view->move(0, 0);
        f.plan.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.plan.view.get()));
        // The panel is a window of its own, so it is placed in global coordinates, 10 pixels to
        // the right of the view and level with its top.
        f.widget->move(f.plan.view->mapToGlobal(QPoint(f.plan.view->width() + 10, 0)));
        QVERIFY(QTest::qWaitForWindowExposed(f.widget));
        // An exposed window may still have layout and paint events waiting. Running the event loop
        // for another 200 ms lets them be handled before the grab.
        QTest::qWait(200);
        QCOMPARE(f.page(), QStringLiteral("CABLE"));
        QVERIFY(!child<QLineEdit>(f.widget, "line_edit_cable_length")->text().isEmpty());
        QVERIFY(child<QTextEdit>(f.widget, "text_edit_cable_error")->isVisible());
        // Wide enough for the view, the gap of 10 and the panel with its frame, and as high as the
        // taller of the two. A view of 800 by 500 beside a panel of 476 by 600 gives 1286 by 600.
        QImage shot(f.plan.view->width() + 10 + f.widget->frameGeometry().width(),
                    qMax(f.plan.view->height(), f.widget->frameGeometry().height()), QImage::Format_RGB32);
        // A new QImage holds uninitialised pixels, and the gap and the part below the shorter
        // window are never painted over, so the background has to be filled first.
        shot.fill(Qt::white);
        QPainter painter(&shot);
        painter.drawImage(0, 0, f.plan.view->grab().toImage());
        painter.drawImage(f.plan.view->width() + 10, 0, f.widget->grab().toImage());
        // Ends the painting before the image is saved; otherwise the painter would stay active on
        // it until the end of the function.
        painter.end();
        QVERIFY(shot.save(folder.filePath(QStringLiteral("it_diagram_panel.png"))));

        // The vertex dialog of the cable's bend.
        auto *cable = qobject_cast<GraphicsITDiagramCableItem *>(f.plan.item(shown));
        QVERIFY(cable);
        cable->setSelected(true);
        QImage dialogShot;
        ITDiagramVertexDialog dialog(cable->vertexItems().at(0), shown, 0, f.plan.scene);
        // exec() blocks in its own event loop, so the grab has to be arranged beforehand. The
        // reject() in the callback is what lets exec() return, and the image is kept outside the
        // callback to be saved afterwards.
        whenShown(&dialog, [&] {
            QCoreApplication::processEvents();
            dialogShot = dialog.grab().toImage();
            dialog.reject();
        });
        dialog.exec();
        QVERIFY(dialogShot.save(folder.filePath(QStringLiteral("it_diagram_vertex_dialog.png"))));
    }

private:
    QList<QAction *> m_actions;
};

// Each slot builds its own plan, so no items pass from one test to the next. A slot named like
// another with _data added supplies the rows for it, and the test body then runs once per row.
class TestITDiagramWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void formAtStart();
    void pageFollowsTheSelection_data();
    void pageFollowsTheSelection();
    void typedCoordinatesReachTheModel();
    void deviceBeingPlacedKeepsItsPlaceFields();
    void placedDeviceStaysShown();
    void areaOffsetsAreReadAgain();
    void cablePage_data();
    void cablePage();
    void cableTitleStandsAtTheTop_data();
    void cableTitleStandsAtTheTop();
    void cablePageFollowsAClickAfterABendDrag();
    void typeButtonsFollowTheCreateAction();
    void escapeCancelsAndClosingDropsTheDrawing();
    void geometryComesBack();
    void documentChangeDropsTheItem();
    void typingForADeletedItemChangesNothing();

    void vertexDialogTitleAndFields();
    void vertexDialogButtons_data();
    void vertexDialogButtons();
    void vertexDialogStandsInsideTheView_data();
    void vertexDialogStandsInsideTheView();
    void vertexDialogForAVanishedBendWritesNothing();

    void screenshots();

private:
    // Registered once for the whole class and handed to resetDiagramActions() before each test,
    // because checked and enabled states would otherwise carry over.
    QList<QAction *> m_actions;
};

void TestITDiagramWidget::initTestCase()
{
    m_actions = registerDiagramActions(this);
}

// Runs before every test and every data row. Without it a height typed in one test would be the
// default of the next, and a panel size stored by one would be restored in another. Removing the
// group name also removes the keys below it, such as ITDiagramWidget/geometry.
void TestITDiagramWidget::init()
{
    resetDiagramActions(m_actions);
    ITDiagramItem::SetDefaultType(ITDiagramItem::Switch);
    ITDiagramItem::SetDefaultZ(0);
    QSettings().remove(QStringLiteral("ITDiagramWidget"));
}

void TestITDiagramWidget::formAtStart()
{
    Panel f;
    QVERIFY(f.widget);
    QCOMPARE(f.widget->windowTitle(), QStringLiteral("IT Infrastructure"));
    QStringList texts;
    for (const char *name :
         {"button_switch", "button_injector", "button_splitter", "button_cable", "button_delete", "button_cancel", "button_exit"})
        texts << f.button(name)->text();
    // The order follows the array above. The button named button_cancel reads "Undo" and the one
    // named button_exit reads "Save and exit".
    QCOMPARE(texts, (QStringList{"Switch", "Injector", "Splitter", "Cable", "Delete", "Undo", "Save and exit"}));
    // Nothing is being drawn yet, so there is nothing to undo.
    QVERIFY(!f.button("button_cancel")->isEnabled());
    QVERIFY(f.button("button_switch")->isCheckable());
    QVERIFY(!f.button("button_switch")->icon().isNull());
    QCOMPARE(f.page(), QStringLiteral("NONE"));
    QCOMPARE(child<QLabel>(f.widget, "label_none")->text(), QStringLiteral("Select one item to display properties"));
}

void TestITDiagramWidget::pageFollowsTheSelection_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("page");
    QTest::newRow("none") << QStringList{} << "NONE";
    // More than one selected item gives the same empty page as none at all.
    QTest::newRow("two") << QStringList{"S1", "I1"} << "NONE";
    QTest::newRow("a switch") << QStringList{"S1"} << "SWITCH";
    QTest::newRow("an injector") << QStringList{"I1"} << "INJECTOR";
    QTest::newRow("a splitter") << QStringList{"P1"} << "SPLITTER";
    QTest::newRow("a cable") << QStringList{"C1"} << "CABLE";
}

void TestITDiagramWidget::pageFollowsTheSelection()
{
    QFETCH(QStringList, selected);
    QFETCH(QString, page);
    Panel f;
    f.plan.device(ITDiagramItem::Switch, "S1", 0, 0, "S1");
    f.plan.device(ITDiagramItem::Injector, "I1", 1000, 0, "I1");
    f.plan.device(ITDiagramItem::Splitter, "P1", 0, 1000, "P1");
    f.plan.cable("C1", {ITDiagramItem::Switch, "S1"}, {ITDiagramItem::Injector, "I1"});
    // Starts from the switch page, so the rows that expect NONE prove that the panel left a filled
    // page and not merely that it never showed one.
    f.plan.model->selectItem(nullptr, f.plan.model->findItemByUID("S1"), true);
    QList<ITDiagramItem *> items;
    for (const QString &uid : selected)
        items << f.plan.model->findItemByUID(uid);
    f.plan.model->setSelectedItems(nullptr, items);
    QCOMPARE(f.page(), page);
    if (page == "SWITCH")
        QCOMPARE(child<QLabel>(f.widget, "label_switch")->text(), QStringLiteral("POE Switch"));
}

void TestITDiagramWidget::typedCoordinatesReachTheModel()
{
    // With offsets of 2000 in X and 300 in Z, a switch at X 3500 shows (3500 - 2000) / 1000 = 1.5,
    // while Y has no offset and 1200 shows as 1.2.
    Panel f(2000, 300);
    ITDiagramItem *s1 = f.plan.device(ITDiagramItem::Switch, "S1", 3500, 1200, "S1");
    f.plan.model->selectItem(nullptr, s1, true);
    QCOMPARE(f.box("spin_box_switch_x")->value(), 1.5);
    QCOMPARE(f.box("spin_box_switch_y")->value(), 1.2);
    // Created after the selection, so the log holds only what the typing causes.
    DiagramEventLog log(f.plan.model);

    // The way back adds the offset: 1.25 * 1000 + 2000 = 3250. One typed value must give exactly
    // one event, sent in the name of the panel.
    f.box("spin_box_switch_x")->setValue(1.25);
    QCOMPARE(s1->getObjectPosition().x, 3250);
    QCOMPARE(log.codes(), QList<int>{3});
    QCOMPARE(log.events.first().sender, f.widget);

    // The panel does not fill itself again from its own announcement.
    s1->setObjectX(9000);
    f.box("spin_box_switch_y")->setValue(-0.25);
    QCOMPARE(s1->getObjectPosition().y, -250);
    QCOMPARE(f.box("spin_box_switch_x")->value(), 1.25);

    // 2.7 * 1000 + 300 = 3000. The typed height also becomes the default height, and that default
    // is kept in model terms, with the offset already added.
    f.box("spin_box_switch_z")->setValue(2.7);
    QCOMPARE(s1->getObjectPosition().z, 3000);
    QCOMPARE(ITDiagramItem::GetDefaultZ(), 3000);

    child<QLineEdit>(f.widget, "line_edit_switch_name")->setText("Core");
    QCOMPARE(s1->getName(), QStringLiteral("Core"));
    QCOMPARE(log.events.last().sender, f.widget);
}

// While a device still follows the cursor its X and Y cannot be typed, but its height can, and the
// undo button is enabled. Undo unchecks the create action and empties the page.
void TestITDiagramWidget::deviceBeingPlacedKeepsItsPlaceFields()
{
    Panel f;
    child<QPushButton>(f.widget, "button_injector")->click();
    QCOMPARE(f.page(), QStringLiteral("INJECTOR"));
    QVERIFY(!f.box("spin_box_injector_x")->isEnabled());
    QVERIFY(!f.box("spin_box_injector_y")->isEnabled());
    QVERIFY(f.box("spin_box_injector_z")->isEnabled());
    QVERIFY(f.button("button_cancel")->isEnabled());
    f.button("button_cancel")->click();
    QVERIFY(!action("action_diagram_create_item")->isChecked());
    QCOMPARE(f.page(), QStringLiteral("NONE"));
}

// Devices placed one after the other: the editor starts the next one at once, and the panel
// shows the one just placed, whose name and height can then be typed, until the next one is
// placed in turn. Undo stays at hand for the one that follows the cursor.
void TestITDiagramWidget::placedDeviceStaysShown()
{
    Panel f;
    QLineEdit *name = child<QLineEdit>(f.widget, "line_edit_switch_name");
    f.button("button_switch")->click();
    QCOMPARE(name->text(), QStringLiteral("Switch 1"));
    // Kept because the model's current item is replaced as soon as this one has been placed.
    ITDiagramItem *first = f.plan.model->getCurrentItem();

    // Placing takes a move, a press and a release at the same scene point, the move first so that
    // the device is brought there before the click.
    const auto place = [&f](int xMm, int yMm) {
        const QPointF at = f.plan.sceneOf(xMm, yMm);
        f.plan.mouse(QEvent::MouseMove, at);
        f.plan.mouse(QEvent::MouseButtonPress, at);
        f.plan.mouse(QEvent::MouseButtonRelease, at);
    };
    place(1000, 2000);
    QVERIFY(!first->getInProcessFlag());
    ITDiagramItem *next = f.plan.model->getCurrentItem();
    // The model is already at the next device, which is still in process, while the panel stays
    // with the first. The two "current" items differ on purpose from here on.
    QVERIFY(next && next != first && next->getInProcessFlag());
    QCOMPARE(f.widget->currentItem(), first);
    QCOMPARE(f.page(), QStringLiteral("SWITCH"));
    QCOMPARE(name->text(), QStringLiteral("Switch 1"));
    QVERIFY(f.box("spin_box_switch_x")->isEnabled());
    // The tolerance is 0.02 m, so the device may land up to 20 mm away from the requested 1000 mm.
    QVERIFY(qAbs(f.box("spin_box_switch_x")->value() - 1.0) < 0.02);
    QVERIFY(f.button("button_cancel")->isEnabled());

    // The name must go to the device shown, not to the one following the cursor, which keeps its
    // own automatic name.
    name->setText(QStringLiteral("Core"));
    QCOMPARE(first->getName(), QStringLiteral("Core"));
    QCOMPARE(next->getName(), QStringLiteral("Switch 2"));

    // Placing the second device moves the panel on to it; the third, again in process, is not
    // shown.
    place(3000, 2000);
    QCOMPARE(f.widget->currentItem(), next);
    QCOMPARE(name->text(), QStringLiteral("Switch 2"));

    // A drawing begun afresh shows its own device.
    f.button("button_cancel")->click();
    f.button("button_injector")->click();
    QCOMPARE(f.page(), QStringLiteral("INJECTOR"));
    QVERIFY(f.widget->currentItem()->getInProcessFlag());
}

void TestITDiagramWidget::areaOffsetsAreReadAgain()
{
    Panel f(2000);
    ITDiagramItem *s1 = f.plan.device(ITDiagramItem::Switch, "S1", 3500, 0, "S1");
    f.plan.model->selectItem(nullptr, s1, true);
    QCOMPARE(f.box("spin_box_switch_x")->value(), 1.5);
    SubLocation *hall = DocumentBuilder::area(f.plan.document.get(), "Hall");
    hall->insert("offset_x", 500);
    f.plan.document->getPlaceModel()->updateSubLocation(hall);
    QCOMPARE(f.box("spin_box_switch_x")->value(), 3.0);
}

void TestITDiagramWidget::cablePage_data()
{
    QTest::addColumn<QString>("cable");
    QTest::addColumn<QString>("length");
    QTest::addColumn<bool>("errors");
    // 12345 mm is 12.345 m and shows as 12.3, with one decimal. A length of zero, as in the next
    // row, leaves the field empty instead of showing 0.0.
    QTest::newRow("switch to anchor, 12345 mm") << "C1" << "12.3" << true;
    QTest::newRow("splitter on the anchor, 0 mm") << "C2" << "" << true;
    // From (0, 2000) to (12345, 0) the straight distance is about 12506 mm, shown as 12.5.
    QTest::newRow("anchor to anchor") << "C3" << "12.5" << true;
    // Neither end names an existing item, so both the length and the second link stay empty, and
    // no errors box appears.
    QTest::newRow("ends nowhere") << "C4" << "" << false;
}

void TestITDiagramWidget::cablePage()
{
    QFETCH(QString, cable);
    QFETCH(QString, length);
    QFETCH(bool, errors);
    Panel f(0, 0, QStringLiteral(R"({"anchors": [{"name": "A1", "area": "Hall", "x": 12345, "y": 0},
                                                 {"name": "A2", "area": "Hall", "x": 0, "y": 2000}]})"));
    f.plan.device(ITDiagramItem::Switch, "S1", 0, 0, "S1");
    f.plan.device(ITDiagramItem::Splitter, "P1", 12345, 0, "P1");
    // Cables C1, C2 and C3 meet at this anchor, one more than the 2 allowed, so all three carry
    // the same message. C4 does not touch it.
    const ITDiagram::LinkPoint a1{ITDiagramItem::WinAnchor, f.plan.anchorUid("A1")};
    f.plan.cable("C1", {ITDiagramItem::Switch, "S1"}, a1);
    f.plan.cable("C2", {ITDiagramItem::Splitter, "P1"}, a1);
    f.plan.cable("C3", {ITDiagramItem::WinAnchor, f.plan.anchorUid("A2")}, a1);
    f.plan.cable("C4", {ITDiagramItem::Switch, "gone"}, {ITDiagramItem::Injector, "gone too"});
    // Runs after the last cable is in place and before the selection, so the page is filled with
    // the errors of the complete plan.
    f.plan.model->validateCables();
    ITDiagramItem *shown = f.plan.model->findItemByUID(cable);
    f.plan.model->selectItem(nullptr, shown, true);
    QCOMPARE(f.page(), QStringLiteral("CABLE"));
    QCOMPARE(child<QLineEdit>(f.widget, "line_edit_cable_length")->text(), length);
    QCOMPARE(child<QLineEdit>(f.widget, "line_edit_cable_link2")->text(), cable == "C4" ? QString() : QStringLiteral("A1"));
    // isVisibleTo() tells whether the box would show if the panel did, so the check does not
    // depend on the window really being on screen.
    QCOMPARE(child<QLabel>(f.widget, "label_cable_error")->isVisibleTo(f.widget), errors);
    QCOMPARE(child<QTextEdit>(f.widget, "text_edit_cable_error")->isVisibleTo(f.widget), errors);
    if (errors)
        QCOMPARE(child<QTextEdit>(f.widget, "text_edit_cable_error")->toPlainText(),
                 QStringLiteral("  - An anchor cannot have more than 2 connections."));
}

// With or without the errors box, the page's title takes its own height at the top of the
// page and the room left over goes below the fields.
void TestITDiagramWidget::cableTitleStandsAtTheTop_data()
{
    QTest::addColumn<bool>("errors");
    QTest::newRow("without errors") << false;
    QTest::newRow("with errors") << true;
}

void TestITDiagramWidget::cableTitleStandsAtTheTop()
{
    QFETCH(bool, errors);
    Panel f(0, 0, QStringLiteral(R"({"anchors": [{"name": "A1", "area": "Hall", "x": 4000, "y": 0},
                                                 {"name": "A2", "area": "Hall", "x": 0, "y": 2000}]})"));
    f.plan.device(ITDiagramItem::Switch, "S1", 0, 0, "S1");
    f.plan.device(ITDiagramItem::Splitter, "P1", 4000, 0, "P1");
    const ITDiagram::LinkPoint a1{ITDiagramItem::WinAnchor, f.plan.anchorUid("A1")};
    ITDiagramItem *cable = f.plan.cable("C1", {ITDiagramItem::Switch, "S1"}, a1);
    if (errors) {
        // A third connection of A1 is an error of each of its cables.
        f.plan.cable("C2", {ITDiagramItem::Splitter, "P1"}, a1);
        f.plan.cable("C3", {ITDiagramItem::WinAnchor, f.plan.anchorUid("A2")}, a1);
    }
    f.plan.model->validateCables();
    // Higher than the fields need, so there is spare room that a wrong layout would give to the
    // title.
    f.widget->resize(476, 600);
    f.widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.widget));
    f.plan.model->selectItem(nullptr, cable, true);
    QCOMPARE(f.page(), QStringLiteral("CABLE"));
    QCOMPARE(child<QTextEdit>(f.widget, "text_edit_cable_error")->isVisibleTo(f.widget), errors);
    auto *title = child<QLabel>(f.widget, "label_cable");
    // The layouts settle on the events the page change posted.
    QCoreApplication::processEvents();
    // A title that had been stretched would be higher than its size hint, and one that had been
    // centred or pushed down would start below the top margin of the page.
    QCOMPARE(title->height(), title->sizeHint().height());
    QCOMPARE(title->y(), child<QWidget>(f.widget, "CABLE")->layout()->contentsMargins().top());
}

// A bend dragged, the cable clicked: its page shows at once, without a click on the canvas first.
void TestITDiagramWidget::cablePageFollowsAClickAfterABendDrag()
{
    Panel f;
    f.plan.device(ITDiagramItem::Switch, "S1", -2000, -1000, "S1");
    ITDiagramItem *c1 = f.plan.cable("C1", {ITDiagramItem::WinAnchor, f.plan.anchorUid("A1")},
                                     {ITDiagramItem::Switch, "S1"}, {{0, 0, 0}});
    auto *cable = qobject_cast<GraphicsITDiagramCableItem *>(f.plan.item(c1));
    // Computes the point anew at each call, a quarter of the way along the path, because the drag
    // below changes the path and a stored point would no longer lie on the cable.
    const auto onCable = [cable] { return cable->mapToScene(cable->path().pointAtPercent(0.25)); };
    f.plan.click(onCable());
    QCOMPARE(f.page(), QStringLiteral("CABLE"));

    GraphicsITDiagramVertexItem *handle = cable->vertexItems().at(0);
    const QPointF from = handle->scenePos();
    f.plan.mouse(QEvent::MouseButtonPress, from);
    // Keeps the event loop running until the pressed handle reports itself transparent, so the
    // moves are sent only once that state is reached.
    QTRY_VERIFY(handle->isTransparent());
    f.plan.mouse(QEvent::MouseMove, from + QPointF(10, 10));
    f.plan.mouse(QEvent::MouseMove, from + QPointF(25, 20));
    f.plan.mouse(QEvent::MouseButtonRelease, from + QPointF(25, 20));
    // The bend started at X 0, so any other value proves that the drag reached the model and the
    // clicks below really follow a drag.
    QVERIFY(c1->getLinkVertices().at(0).x != 0);

    f.plan.click(onCable());
    QCOMPARE(f.page(), QStringLiteral("CABLE"));
    QCOMPARE(f.plan.model->getSelectedItems(), QList<ITDiagramItem *>{c1});
    // And once more, on the cable already shown.
    f.plan.click(onCable());
    QCOMPARE(f.page(), QStringLiteral("CABLE"));
}

// The buttons and the create action are two views of one state: a click on a type sets the default
// type and checks the action, a second click on the same type unchecks it.
void TestITDiagramWidget::typeButtonsFollowTheCreateAction()
{
    Panel f;
    QAction *create = action("action_diagram_create_item");
    f.button("button_switch")->click();
    QVERIFY(create->isChecked());
    QCOMPARE(ITDiagramItem::GetDefaultType(), ITDiagramItem::Switch);
    QCOMPARE(checkedTypeButtons(f.widget), QStringList{"button_switch"});
    // Another type ends the first drawing and starts its own.
    f.button("button_cable")->click();
    QVERIFY(create->isChecked());
    QCOMPARE(ITDiagramItem::GetDefaultType(), ITDiagramItem::Cable);
    QCOMPARE(checkedTypeButtons(f.widget), QStringList{"button_cable"});
    f.button("button_cable")->click();
    QVERIFY(!create->isChecked());
    QVERIFY(checkedTypeButtons(f.widget).isEmpty());
    // The buttons are enabled as the create action is.
    create->setEnabled(false);
    QVERIFY(!f.button("button_splitter")->isEnabled());
    create->setEnabled(true);
    QVERIFY(f.button("button_splitter")->isEnabled());
}

void TestITDiagramWidget::escapeCancelsAndClosingDropsTheDrawing()
{
    Panel f;
    f.button("button_switch")->click();
    QCOMPARE(f.plan.model->getAllItems().size(), 1);
    // Escape goes to the panel, yet it ends the drawing and removes the unfinished item while the
    // panel itself stays open.
    QTest::keyClick(f.widget, Qt::Key_Escape);
    QVERIFY(!action("action_diagram_create_item")->isChecked());
    QVERIFY(f.plan.model->getAllItems().isEmpty());
    QVERIFY(!f.widget->isHidden());

    // An item still being drawn when the panel closes goes with it.
    ITDiagramItem *drawn = makeCable("C9", {}, {});
    drawn->setAreaUID("area-hall");
    drawn->setInProcessFlag(true);
    f.plan.model->insertItem(nullptr, drawn, true);
    QPointer<ITDiagramWidget> panel = f.widget;
    f.button("button_exit")->click();
    // The panel is not gone as soon as the click returns, so the test waits until the QPointer
    // becomes null.
    QTRY_VERIFY(!panel);
    QVERIFY(!f.plan.model->findItemByUID("C9"));
    QVERIFY(!action("action_edit_diagram")->isChecked());
}

void TestITDiagramWidget::geometryComesBack()
{
    // Declared outside the block, since the first panel and its plan are destroyed before the
    // second is opened. Only the size is compared at the end, not the position.
    QRect kept;
    {
        Panel f;
        f.widget->setGeometry(QRect(40, 50, 520, 470));
        kept = f.widget->geometry();
        f.widget->reject();
        // Waits for the closed panel to be destroyed before the plan around it goes.
        QTRY_VERIFY(!f.plan.view->findChild<ITDiagramWidget *>());
    }
    QVERIFY(!QSettings().value(QStringLiteral("ITDiagramWidget/geometry")).toByteArray().isEmpty());
    Panel again;
    QCOMPARE(again.widget->size(), kept.size());
}

void TestITDiagramWidget::documentChangeDropsTheItem()
{
    Panel f;
    ITDiagramItem *s1 = f.plan.device(ITDiagramItem::Switch, "S1", 0, 0, "S1");
    f.plan.model->selectItem(nullptr, s1, true);
    QCOMPARE(f.page(), QStringLiteral("SWITCH"));
    auto other = DocumentBuilder::build();
    DocumentsManager::Instance()->setCurrentDocument(other.get());
    QVERIFY(!f.widget->currentItem());
    QCOMPARE(f.page(), QStringLiteral("NONE"));
    // The other document is destroyed before the plan on leaving the function, so the plan's own
    // document is made current again while both still exist.
    DocumentsManager::Instance()->setCurrentDocument(f.plan.document.get());
}

void TestITDiagramWidget::typingForADeletedItemChangesNothing()
{
    Panel f;
    ITDiagramItem *s1 = f.plan.device(ITDiagramItem::Switch, "S1", 0, 0, "S1");
    f.plan.model->selectItem(nullptr, s1, true);
    // Fetched before the deletion. The fields belong to the panel, not to the item, so they remain
    // and can still be typed into on a page no longer shown.
    QLineEdit *name = child<QLineEdit>(f.widget, "line_edit_switch_name");
    f.plan.model->deleteItem(nullptr, s1, true); // inserted, so destroyed at once
    QVERIFY(!f.widget->currentItem());
    // Starts after the deletion, whose own events would otherwise make the log non-empty.
    DiagramEventLog log(f.plan.model);
    name->setText("Ghost");
    f.box("spin_box_switch_x")->setValue(4.0);
    QVERIFY(log.events.isEmpty());
}

// ---------------------------------------------------------------------------------------
// Vertex dialog

void TestITDiagramWidget::vertexDialogTitleAndFields()
{
    // With offsets of 1500 and -500 the second bend shows (2500 - 1500) / 1000 = 1.0 and (1500 +
    // 500) / 1000 = 2.0. The title counts from 1, so index 1 reads #2, followed by the names of
    // both ends.
    DiagramPlan f(QString(), 0.1, 1500, -500);
    f.setMode(2);
    f.device(ITDiagramItem::Switch, "S1", 0, 0, "S1");
    ITDiagramItem *c1 = f.cable("C1", {ITDiagramItem::Switch, "S1"}, {ITDiagramItem::WinAnchor, f.anchorUid("A1")},
                                {{100, 200, 300}, {2500, 1500, 800}});
    ITDiagramVertexDialog dialog(nullptr, c1, 1, f.scene);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Cable segment vertex"));
    QCOMPARE(child<QLabel>(&dialog, "label_title")->text(), QStringLiteral("Coordinates of cable segment vertex #2:\nS1 - A1"));
    QCOMPARE(child<QDoubleSpinBox>(&dialog, "spin_box_x")->value(), 1.0);
    QCOMPARE(child<QDoubleSpinBox>(&dialog, "spin_box_y")->value(), 2.0);
    QCOMPARE(child<QDoubleSpinBox>(&dialog, "spin_box_z")->value(), 0.8);
}

void TestITDiagramWidget::vertexDialogButtons_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("open");
    // Apply writes and keeps the dialog open, OK writes and closes, Cancel closes without writing.
    QTest::newRow("Apply") << int(QDialogButtonBox::Apply) << true << true;
    QTest::newRow("OK") << int(QDialogButtonBox::Ok) << true << false;
    QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << false << false;
}

void TestITDiagramWidget::vertexDialogButtons()
{
    QFETCH(int, button);
    QFETCH(bool, written);
    QFETCH(bool, open);
    DiagramPlan f;
    // The half millimetre shows how the result is rounded: 1.0 * 1000 + 1500.5 = 2500.5 must
    // become 2501, where cutting off the fraction would give 2500.
    f.scene->areaOffsetX = 1500.5;
    f.setMode(2);
    f.device(ITDiagramItem::Switch, "S1", 0, 0, "S1");
    ITDiagramItem *c1 = f.cable("C1", {ITDiagramItem::Switch, "S1"}, {ITDiagramItem::WinAnchor, f.anchorUid("A1")},
                                {{100, 200, 300}});
    DiagramEventLog log(f.model);
    ITDiagramVertexDialog dialog(nullptr, c1, 0, f.scene);
    bool stillOpen = false;
    // Arranged before exec(), which returns only when the dialog closes. Apply leaves it open, so
    // the callback notes that state and then closes it by itself.
    whenShown(&dialog, [&] {
        child<QDoubleSpinBox>(&dialog, "spin_box_x")->setValue(1.0);
        child<QDialogButtonBox>(&dialog, "button_box")->button(QDialogButtonBox::StandardButton(button))->click();
        QCoreApplication::processEvents();
        stillOpen = dialog.isVisible();
        if (stillOpen)
            dialog.reject();
    });
    dialog.exec();
    QCOMPARE(stillOpen, open);
    QCOMPARE(c1->getLinkVertices().at(0).x, written ? 2501 : 100);
    // Only X was typed, so the height must come through a write unchanged.
    QCOMPARE(c1->getLinkVertices().at(0).z, 300);
    QCOMPARE(log.codes().contains(3), written);
    if (written)
        QCOMPARE(log.events.first().sender, &dialog);
}

void TestITDiagramWidget::vertexDialogStandsInsideTheView_data()
{
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<bool>("left");
    QTest::addColumn<bool>("above");
    // The dialog normally has its top left corner at the bend. Near the right edge it moves left
    // by its own width, near the bottom edge up by its own height.
    QTest::newRow("top left") << QPoint(20, 20) << false << false;
    QTest::newRow("right edge") << QPoint(560, 20) << true << false;
    QTest::newRow("bottom edge") << QPoint(20, 380) << false << true;
}

void TestITDiagramWidget::vertexDialogStandsInsideTheView()
{
    QFETCH(QPoint, pixel);
    QFETCH(bool, left);
    QFETCH(bool, above);
    DiagramPlan f;
    f.setMode(2);
    f.device(ITDiagramItem::Switch, "S1", 0, 0, "S1");
    const QPointF at = f.view->mapToScene(pixel);
    // The pixel is turned into whole millimetres for the model, which may shift it a little. The
    // expected place is therefore worked out below from the handle's real position and not from
    // the pixel.
    const QPoint model = GraphicsITDiagramItem::toModel(*f.scene, at);
    ITDiagramItem *c1 = f.cable("C1", {ITDiagramItem::Switch, "S1"}, {ITDiagramItem::WinAnchor, f.anchorUid("A1")},
                                {{model.x(), model.y(), 0}});
    auto *cable = qobject_cast<GraphicsITDiagramCableItem *>(f.item(c1));
    cable->setSelected(true);
    GraphicsITDiagramVertexItem *handle = cable->vertexItems().at(0);
    ITDiagramVertexDialog dialog(handle, c1, 0, f.scene);
    const QPoint p = f.view->mapFromScene(handle->scenePos());
    QCOMPARE(dialog.pos(), f.view->mapToGlobal(p - QPoint(left ? dialog.width() : 0, above ? dialog.height() : 0)));
}

void TestITDiagramWidget::vertexDialogForAVanishedBendWritesNothing()
{
    DiagramPlan f;
    f.setMode(2);
    f.device(ITDiagramItem::Switch, "S1", 0, 0, "S1");
    ITDiagramItem *c1 = f.cable("C1", {ITDiagramItem::Switch, "S1"}, {ITDiagramItem::WinAnchor, f.anchorUid("A1")},
                                {{100, 200, 300}});
    ITDiagramVertexDialog dialog(nullptr, c1, 0, f.scene);
    // The bend goes while the dialog is already open on index 0. Writing must then neither bring
    // it back nor announce a change, and the log starts after the deletion so as not to count that
    // event.
    f.model->deleteVertices(c1, {0}, true);
    DiagramEventLog log(f.model);
    child<QDoubleSpinBox>(&dialog, "spin_box_x")->setValue(3.0);
    dialog.setNewCoordinates();
    QVERIFY(c1->getLinkVertices().isEmpty());
    QVERIFY(log.events.isEmpty());
}

void TestITDiagramWidget::screenshots()
{
    const QString folder = shotsFolder();
    bool skipped = false;
    // The slot is passed by name, so this text must match the one in ScreenChecks. An empty result
    // means success; when the check was skipped, the text gives the reason.
    const QString failure = runScreenCheck(QSize(1600, 900), QStringLiteral("panelBesideThePlan"), folder, &skipped);
    if (skipped)
        QSKIP(qPrintable(failure));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Loading the files proves that the child process wrote readable images to this folder, and
    // not only that it ended without a failure.
    QVERIFY(!QImage(QDir(folder).filePath(QStringLiteral("it_diagram_panel.png"))).isNull());
    QVERIFY(!QImage(QDir(folder).filePath(QStringLiteral("it_diagram_vertex_dialog.png"))).isNull());
}

namespace {
// Run in the child process in place of the main test class. The checks object lives on the stack
// and so has to outlast the call that runs its slots.
int runChecks(const QString &arguments)
{
    ScreenChecks checks;
    return runScreenChecks(checks, arguments);
}
} // namespace

// Names the test class for the normal run and the function for the child run. The moc file is
// included below because the Q_OBJECT classes are defined in this source file and not in a header.
MORVANDE_TEST_MAIN_WITH_CHILD(TestITDiagramWidget, runChecks)
#include "tst_itdiagramwidget.moc"
