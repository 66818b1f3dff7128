/*
 * Drives the coverage panel through its own widgets, found by object name, and checks what reaches
 * the document's coverage model, the class-wide defaults and the shared insert action. A fixture
 * builds a document with one area, makes it current and opens the panel on it; the tests then add
 * layers, select them and press buttons or edit boxes. Questions the panel asks are answered and
 * recorded by scripted prompts, so no message box blocks a run. The actions and the layer defaults
 * outlive a single test, so they are put back before each one. The fixture must store its maxima
 * before the panel is opened.
 */
#include "app/actionmanager.h"
#include "coverage/coveragedialog.h"
#include "document/coveragelayer.h"
#include "document/coveragemodel.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "support/coveragetesting.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Layers are created with this area uid and looked up by it again in layers(), so both sides of a
// test must use the same constant.
const QString kHall = QStringLiteral("area-hall");

// Finds an action by object name. Callers use the result unchecked, so the name must be one that
// initTestCase() has bound.
QAction *action(const char *name)
{
    return ActionManager::getInstance()->findAction(QString::fromLatin1(name));
}

QAction *insertAction()
{
    return action("action_coverage_insert_shape");
}

// A project with one area, current, and the coverage panel opened on it.
struct Panel
{
    // The maxima are in millimetres while the panel's boxes count metres, so the default 80000
    // appears as 80. They go into the model before the document becomes current and before any
    // dialog exists, so the dialog meets them as stored values.
    explicit Panel(int max1D = 80000, int max2D = 50000)
        : document(DocumentBuilder::build())
    {
        SubLocation *hall = DocumentBuilder::area(document.get(), "Hall");
        document->getPlaceModel()->setCurrentObject(hall);
        model = document->getCoverageModel();
        model->setMaxConnectorLength1D(max1D);
        model->setMaxConnectorLength2D(max2D);
        DocumentsManager::Instance()->setCurrentDocument(document.get());
    }

    // The dialog is created on the heap without a parent, because closing it makes it delete
    // itself; tests see that through the QPointer. Layers added before this call belong to the
    // state that answering No on exit brings back.
    CoverageDialog *open()
    {
        dialog = new CoverageDialog(nullptr);
        // A new QDialog's result is already Rejected. Starting from Accepted lets a test that
        // expects the panel to stay open prove that reject was never carried through: the result
        // is still Accepted afterwards.
        dialog->setResult(QDialog::Accepted);
        dialog->show();
        return dialog;
    }

    // The flag is set before the insertion, so whoever hears of the new layer already finds it
    // marked as being drawn.
    CoverageLayer *add(const QString &type, const QList<QPoint> &points, bool inProcess = false)
    {
        CoverageLayer *layer = makeCoverageLayer(type, points, kHall);
        layer->setInProcessFlag(inProcess);
        model->insertLayer(nullptr, layer, true);
        return layer;
    }

    // Needs open() first. The type and the object name must both match the form, as the callers
    // use the found widget at once.
    template <typename T> T *child(const char *name) const
    {
        return dialog->findChild<T *>(QString::fromLatin1(name));
    }
    // Page numbers the tests rely on: 0 asks for a single shape, 1 is the circle, 2 the ribbon and
    // 4 the exclusion polygon.
    int page() const { return child<QStackedWidget>("stacked_widget")->currentIndex(); }
    QList<CoverageLayer *> layers() const { return model->getSublocationLayers(kHall); }

    // Runs before the members are destroyed, so the dialog goes while its document still exists.
    // If the dialog has already deleted itself the pointer is null, and deleting null does
    // nothing.
    ~Panel()
    {
        delete dialog.data();
    }

    std::unique_ptr<Document> document;
    // Declared after the document and therefore destroyed before it, so it acts while the document
    // is still there.
    CurrentDocumentReset reset;
    CoverageModel *model = nullptr;
    // Turns null by itself when the dialog is destroyed, which is how the exit tests notice that
    // the panel has closed.
    QPointer<CoverageDialog> dialog;
};

} // namespace

// Qt Test calls initTestCase() once and init() before each test function and each data row. A
// function ending in _data supplies the rows for the test it is named after.
class TestCoverageDialog : public QObject
{
    Q_OBJECT

private slots:
    // The actions must be bound before the first panel is built. They are children of the test
    // object, so they stay alive from one test to the next together with their state.
    void initTestCase()
    {
        for (const char *name : {"action_coverage_insert_shape", "action_coverage_delete_shape", "action_coverage_undo"}) {
            auto *registered = new QAction(this);
            registered->setObjectName(QString::fromLatin1(name));
            // Being checked means that drawing is going on, so this action has to hold a state.
            // The QByteArray makes the comparison one of text; two plain char pointers would be
            // compared by address.
            registered->setCheckable(QByteArray(name) == "action_coverage_insert_shape");
            ActionManager::getInstance()->bindButton(nullptr, registered);
        }
    }

    // Undoes what an earlier test may have left: dimensionButtons() changes the default type and
    // exclusion, and radiusEdits() leaves a default radius of 3300.
    void init()
    {
        insertAction()->setChecked(false);
        insertAction()->setEnabled(true);
        CoverageLayer::SetDefaultType(QStringLiteral("2D"));
        CoverageLayer::SetDefaultRadius(3000);
        CoverageLayer::SetDefaultExclusion(false);
    }

    // Stored values are millimetres, shown ones whole metres between 30 and 200. 100500 loses its
    // half metre and shows as 100, 250000 stops at 200, and 29999 would be 29 but is lifted to 30.
    void opensOnTheEmptyPageWithoutRewritingTheMaxima_data()
    {
        QTest::addColumn<int>("stored1D");
        QTest::addColumn<int>("stored2D");
        QTest::addColumn<int>("shown1D");
        QTest::addColumn<int>("shown2D");
        QTest::newRow("odd metres and too long") << 100500 << 250000 << 100 << 200;
        QTest::newRow("the form's values") << 80500 << 50000 << 80 << 50;
        QTest::newRow("too short") << 10000 << 29999 << 30 << 30;
    }

    // The boxes cannot show these stored values exactly. Writing the shown number back would turn
    // 100500 into 100000, so the model is compared with the stored values after opening and
    // closing the panel.
    void opensOnTheEmptyPageWithoutRewritingTheMaxima()
    {
        QFETCH(int, stored1D);
        QFETCH(int, stored2D);
        QFETCH(int, shown1D);
        QFETCH(int, shown2D);
        Panel panel(stored1D, stored2D);
        ScriptedPrompts prompts;
        CoverageDialog *dialog = panel.open();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Coverage layer"));
        QCOMPARE(dialog->objectName(), QStringLiteral("CoverageDialog"));
        QCOMPARE(panel.page(), 0);
        QCOMPARE(panel.child<QLabel>("label_none")->text(), QStringLiteral("Select one shape to display properties"));
        QCOMPARE(panel.child<QSpinBox>("spin_box_connector_1D")->value(), shown1D);
        QCOMPARE(panel.child<QSpinBox>("spin_box_connector_2D")->value(), shown2D);
        QVERIFY(!panel.child<QToolButton>("button_finish")->isEnabled());
        QVERIFY(!panel.child<QToolButton>("button_undo")->isEnabled());

        // Exit comes before the model is compared, so closing is covered as well. No question may
        // appear, since nothing was changed by the user.
        QTest::mouseClick(panel.child<QPushButton>("button_exit"), Qt::LeftButton);
        QVERIFY(prompts.calls().isEmpty());
        QCOMPARE(panel.model->getMaxConnectorLength1D(), stored1D);
        QCOMPARE(panel.model->getMaxConnectorLength2D(), stored2D);
    }

    void userChangeOfAMaximumIsStored()
    {
        Panel panel(100500, 250000);
        panel.open();
        CoverageLayer *polygon = panel.add("2D", squareAt(0, 0, 2000));
        panel.model->selectLayer(nullptr, polygon, true);
        // The log starts after the insertion and the selection, so it holds just the notifications
        // that the edits below cause.
        CoverageEventLog log(panel.model);

        auto *box1D = panel.child<QSpinBox>("spin_box_connector_1D");
        // 120 metres are stored as 120000. The other maximum must stay at 250000 although its box
        // shows 200: editing one box must not write the other.
        box1D->setValue(120);
        QCOMPARE(panel.model->getMaxConnectorLength1D(), 120000);
        QCOMPARE(panel.model->getMaxConnectorLength2D(), 250000);
        // A polygon is shown: the ribbons' maximum does not concern it.
        QVERIFY(log.events.isEmpty());

        // The selected shape is a polygon, so this maximum does concern it: one update is sent,
        // with the dialog itself as its sender.
        panel.child<QSpinBox>("spin_box_connector_2D")->setValue(60);
        QCOMPARE(panel.model->getMaxConnectorLength2D(), 60000);
        QCOMPARE(log.codes(), QList<int>({int(eNotify::Update)}));
        QCOMPARE(log.events.first().sender, static_cast<QObject *>(panel.dialog.data()));
    }

    void pageFollowsTheSelection()
    {
        Panel panel;
        panel.open();
        CoverageLayer *circle = panel.add("0D", {{0, 0}});
        circle->setRadius(2500);
        CoverageLayer *ribbon = panel.add("1D", {{0, 0}, {4000, 0}});
        ribbon->setMargin(1750);
        CoverageLayer *exclusion = panel.add("2D", squareAt(0, 0, 2000));
        // The flag is set on a layer that is already in the model, so the panel has to read it
        // when the layer is selected, not when it is inserted.
        exclusion->setExclusion(true);

        panel.model->selectLayer(nullptr, circle, true);
        QCOMPARE(panel.page(), 1);
        QCOMPARE(panel.child<QDoubleSpinBox>("spin_box_radius")->value(), 2.5);
        // Two shapes are selected, yet the notification names one of them. The page must follow
        // the size of the selection and go back to 0 instead of showing the circle that was named.
        panel.model->setSelectedLayers(nullptr, {circle, ribbon});
        panel.model->notifyCoverageEvent(nullptr, eNotify::Select, circle);
        QCOMPARE(panel.page(), 0);
        panel.model->selectLayer(nullptr, ribbon, true);
        QCOMPARE(panel.page(), 2);
        QCOMPARE(panel.child<QDoubleSpinBox>("spin_box_margin")->value(), 1.75);
        panel.model->selectLayer(nullptr, exclusion, true);
        QCOMPARE(panel.page(), 4);
        // Deleting the selected layer must take the panel off that layer's page, or its boxes
        // would go on pointing at a shape that is gone.
        panel.model->deleteLayer(nullptr, exclusion, true);
        QCOMPARE(panel.page(), 0);
    }

    void radiusEdits()
    {
        Panel panel;
        panel.open();
        CoverageLayer *circle = panel.add("0D", {{0, 0}});
        circle->setRadius(3000);
        panel.model->selectLayer(nullptr, circle, true);
        auto *radius = panel.child<QDoubleSpinBox>("spin_box_radius");
        QCOMPARE(radius->value(), 3.0);
        CoverageEventLog log(panel.model);

        // 3.25 metres become 3250 both on the layer and as the default for the next circle, with a
        // single update sent by the dialog.
        radius->setValue(3.25);
        QCOMPARE(circle->getRadius(), 3250);
        QCOMPARE(CoverageLayer::GetDefaultRadius(), 3250);
        QCOMPARE(log.events.size(), 1);
        QCOMPARE(log.events.first().sender, static_cast<QObject *>(panel.dialog.data()));
        QCOMPARE(log.events.first().code, int(eNotify::Update));

        // A typed value off the model's step: the default takes it, the layer is stepped.
        log.clear();
        // Keys arrive one by one, so the box may pass through 3 on its way to 3.3. Just the end
        // values are compared here, not the number of notifications.
        radius->clear();
        QTest::keyClicks(radius, QStringLiteral("3.3"));
        QCOMPARE(CoverageLayer::GetDefaultRadius(), 3300);
        QCOMPARE(circle->getRadius(), 3250);
        QCOMPARE(radius->value(), 3.3);

        // From the canvas: the box follows without writing back.
        log.clear();
        // The one event is the update sent by this test; a second would mean that the dialog wrote
        // the value back. The default stays 3300, because a change on the canvas is not a choice
        // made in the panel.
        circle->setRadius(4000);
        panel.model->updateLayer(nullptr, circle, true);
        QCOMPARE(radius->value(), 4.0);
        QCOMPARE(log.events.size(), 1);
        QCOMPARE(CoverageLayer::GetDefaultRadius(), 3300);
    }

    void dimensionButtons()
    {
        Panel panel;
        panel.open();
        auto *b0D = panel.child<QPushButton>("button_0D");
        auto *b1D = panel.child<QPushButton>("button_1D");
        auto *b2D = panel.child<QPushButton>("button_2D");
        auto *bED = panel.child<QPushButton>("button_ED");
        // The list is in the order 2D, 1D, 0D, ED, so the third entry stands for the circle
        // button.
        const auto checked = [&] {
            return QList<bool>({b2D->isChecked(), b1D->isChecked(), b0D->isChecked(), bED->isChecked()});
        };

        // A first click starts drawing with this type and marks it as a single shape; a second
        // click on the same button stops drawing and releases the button.
        QTest::mouseClick(b0D, Qt::LeftButton);
        QCOMPARE(checked(), QList<bool>({false, false, true, false}));
        QVERIFY(insertAction()->isChecked());
        QCOMPARE(insertAction()->property("single"), QVariant(true));
        QCOMPARE(CoverageLayer::GetDefaultType(), QStringLiteral("0D"));
        QTest::mouseClick(b0D, Qt::LeftButton);
        QCOMPARE(checked(), QList<bool>({false, false, false, false}));
        QVERIFY(!insertAction()->isChecked());

        // ED is not a layer type of its own: it sets the type 2D together with the exclusion
        // default. Choosing the plain polygon afterwards has to clear that default again.
        QTest::mouseClick(bED, Qt::LeftButton);
        QCOMPARE(checked(), QList<bool>({false, false, false, true}));
        QCOMPARE(CoverageLayer::GetDefaultType(), QStringLiteral("2D"));
        QVERIFY(CoverageLayer::GetDefaultExclusion());
        QVERIFY(!insertAction()->property("single").isValid());
        QTest::mouseClick(b2D, Qt::LeftButton);
        QCOMPARE(checked(), QList<bool>({true, false, false, false}));
        QVERIFY(!CoverageLayer::GetDefaultExclusion());

        // Escape stops drawing and keeps the panel.
        QTest::keyClick(panel.dialog.data(), Qt::Key_Escape);
        QVERIFY(!insertAction()->isChecked());
        QCOMPARE(checked(), QList<bool>({false, false, false, false}));
        QVERIFY(panel.dialog && panel.dialog->isVisible());

        // The buttons follow the insert action's enabled state.
        insertAction()->setEnabled(false);
        QVERIFY(!b1D->isEnabled());
        insertAction()->setEnabled(true);
        QVERIFY(b1D->isEnabled());
    }

    void finishFromThePanel_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("drawingGoesOn");
        QTest::newRow("polygon") << "2D" << true;
        QTest::newRow("ribbon") << "1D" << false;
    }

    void finishFromThePanel()
    {
        QFETCH(QString, type);
        QFETCH(bool, drawingGoesOn);
        Panel panel;
        panel.open();
        // Set before the action is checked, so it is in place when drawing begins. An invalid
        // QVariant removes a dynamic property, which stands for drawing that goes on after the
        // shape.
        insertAction()->setProperty("single", type == "1D" ? QVariant(true) : QVariant());
        insertAction()->setChecked(true);
        // The fifth point plays the one that still follows the mouse. Finishing drops it, so the
        // first four remain.
        const QList<QPoint> points = {{0, 0}, {4000, 0}, {4000, 3000}, {0, 3000}, {10, 10}};
        CoverageLayer *layer = panel.add(type, points, true);
        panel.model->selectLayer(nullptr, layer, true);
        auto *finish = panel.child<QToolButton>("button_finish");
        QVERIFY(finish->isEnabled());

        QTest::mouseClick(finish, Qt::LeftButton);
        QCOMPARE(layer->getPositions(), points.mid(0, 4));
        QVERIFY(!layer->getInProcessFlag());
        QCOMPARE(panel.model->getSelectedLayers(), QList<CoverageLayer *>({layer}));
        QCOMPARE(insertAction()->isChecked(), drawingGoesOn);
        // A ribbon gets its default ribbon on finishing, worked out from the four points that are
        // kept and not from the five that were there before.
        if (type == "1D")
            QCOMPARE(layer->getRibbon(), CoverageLayer::GetRibbonDefaultPos(points.mid(0, 4)));
        QVERIFY(!finish->isEnabled());
    }

    void exitAsksAboutTheChanges_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("radius");
        QTest::addColumn<bool>("closed");
        QTest::newRow("Yes keeps") << int(QMessageBox::Yes) << 3250 << true;
        QTest::newRow("No restores") << int(QMessageBox::No) << 3000 << true;
        QTest::newRow("Cancel stays") << int(QMessageBox::Cancel) << 3250 << false;
        // The program told to end while the question was open: nothing is decided.
        QTest::newRow("no answer stays") << int(QMessageBox::NoButton) << 3250 << false;
    }

    // The radius is 3000 when the panel opens and 3250 after the edit, so the final radius tells
    // whether the answer kept or restored it.
    void exitAsksAboutTheChanges()
    {
        QFETCH(int, answer);
        QFETCH(int, radius);
        QFETCH(bool, closed);
        Panel panel;
        CoverageLayer *circle = panel.add("0D", {{0, 0}});
        circle->setRadius(3000);
        panel.open();
        panel.model->selectLayer(nullptr, circle, true);
        panel.child<QDoubleSpinBox>("spin_box_radius")->setValue(3.25);
        insertAction()->setChecked(true);

        ScriptedPrompts prompts;
        prompts.answerMessage(QMessageBox::StandardButton(answer));
        QTest::mouseClick(panel.child<QPushButton>("button_exit"), Qt::LeftButton);
        QCOMPARE(prompts.calls().size(), 1);
        QCOMPARE(prompts.calls().first().title, QStringLiteral("Coverage layer"));
        QCOMPARE(prompts.calls().first().text, QStringLiteral("Would you like to keep the changes?"));
        QCOMPARE(int(prompts.calls().first().buttons), int(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel));
        QCOMPARE(panel.layers().size(), 1);
        // Read through the model and not through the pointer from above, because restoring need
        // not leave the same layer object in place.
        QCOMPARE(panel.layers().first()->getRadius(), radius);
        if (closed) {
            // The dialog may be deleted on a later pass of the event loop, so the check is
            // repeated until the pointer is null or the time runs out.
            QTRY_VERIFY(!panel.dialog);
            QVERIFY(!insertAction()->isChecked());
        } else {
            QVERIFY(panel.dialog->isVisible());
            QCOMPARE(panel.dialog->result(), int(QDialog::Accepted));
            QVERIFY(insertAction()->isChecked());
        }
    }

    void exitWhileDrawingAsksToDiscard_data()
    {
        QTest::addColumn<bool>("applied");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::newRow("applied, No stays") << true << int(QMessageBox::No) << false;
        QTest::newRow("applied, Yes discards") << true << int(QMessageBox::Yes) << true;
        QTest::newRow("not applied, Yes discards") << false << int(QMessageBox::Yes) << true;
    }

    void exitWhileDrawingAsksToDiscard()
    {
        QFETCH(bool, applied);
        QFETCH(int, answer);
        QFETCH(bool, closed);
        Panel panel;
        CoverageLayer *kept = panel.add("2D", squareAt(0, 0, 2000));
        panel.open();
        // Two corners fixed, the third following the mouse.
        insertAction()->setChecked(true);
        CoverageLayer *drawing = panel.add("2D", {{0, 5000}, {4000, 5000}, {4000, 9000}}, true);
        panel.model->selectLayer(nullptr, drawing, true);
        // Applying here puts the unfinished shape into the state that the panel would restore.
        // Discarding must then still remove the drawing, which going back to that state would not
        // do.
        if (applied)
            QTest::mouseClick(panel.child<QPushButton>("button_apply"), Qt::LeftButton);

        ScriptedPrompts prompts;
        prompts.answerMessage(QMessageBox::StandardButton(answer));
        QTest::mouseClick(panel.child<QPushButton>("button_exit"), Qt::LeftButton);
        // One question, about the drawing: discarding it is no change to keep or drop.
        QCOMPARE(prompts.calls().size(), 1);
        QCOMPARE(prompts.calls().first().title, QStringLiteral("Coverage layer"));
        QCOMPARE(prompts.calls().first().text,
                 QStringLiteral("A coverage shape is still being drawn. Do you want to discard it?"));
        QCOMPARE(int(prompts.calls().first().buttons), int(QMessageBox::Yes | QMessageBox::No));
        QCOMPARE(prompts.calls().first().defaultButton, QMessageBox::No);
        if (closed) {
            QTRY_VERIFY(!panel.dialog);
            QCOMPARE(panel.layers(), QList<CoverageLayer *>({kept}));
            QVERIFY(!insertAction()->isChecked());
        } else {
            QVERIFY(panel.dialog->isVisible());
            QCOMPARE(panel.dialog->result(), int(QDialog::Accepted));
            // Answering No leaves the drawing as it was: still in process, with its two corners
            // and the point under the mouse.
            QCOMPARE(panel.layers(), QList<CoverageLayer *>({kept, drawing}));
            QVERIFY(drawing->getInProcessFlag());
            QCOMPARE(drawing->getPositions().size(), 3);
        }
    }

    void exitWithAShapeOnlyStartedAsksNothing()
    {
        Panel panel;
        panel.open();
        insertAction()->setChecked(true);
        // The first point still follows the mouse: nothing drawn yet.
        CoverageLayer *started = panel.add("2D", {{0, 5000}}, true);
        panel.model->selectLayer(nullptr, started, true);
        ScriptedPrompts prompts;
        // One point that follows the mouse does not count as drawn, so the panel closes without
        // asking. The started layer must still leave the model.
        QTest::mouseClick(panel.child<QPushButton>("button_exit"), Qt::LeftButton);
        QVERIFY(prompts.calls().isEmpty());
        QTRY_VERIFY(!panel.dialog);
        QVERIFY(panel.layers().isEmpty());
    }

    // The radius goes from 3000 to 3500, is applied, and then goes to 5000. Answering No must
    // return to the applied 3500 and not to the 3000 from when the panel opened.
    void applyMovesTheBackup()
    {
        Panel panel;
        CoverageLayer *circle = panel.add("0D", {{0, 0}});
        circle->setRadius(3000);
        panel.open();
        panel.model->selectLayer(nullptr, circle, true);
        auto *radius = panel.child<QDoubleSpinBox>("spin_box_radius");
        radius->setValue(3.5);
        QTest::mouseClick(panel.child<QPushButton>("button_apply"), Qt::LeftButton);
        radius->setValue(5.0);

        ScriptedPrompts prompts;
        prompts.answerMessage(QMessageBox::No);
        panel.dialog->reject();
        QCOMPARE(panel.layers().size(), 1);
        QCOMPARE(panel.layers().first()->getRadius(), 3500);
    }

    void geometryIsKept()
    {
        {
            Panel panel;
            // The panel is never closed by the user here: the block's end destroys it, and that
            // alone must store the geometry for the next one.
            panel.open()->setGeometry(120, 130, 760, 420);
        }
        QVERIFY(QSettings().contains(QStringLiteral("CoverageDialog/geometry")));
        Panel again;
        QCOMPARE(again.open()->size(), QSize(760, 420));
    }

    void withoutADocumentTheModelIsLeftAlone()
    {
        ScriptedPrompts prompts;
        // No fixture is used, so no test document is current. Changing a box, applying and closing
        // must all work without a model and without a question.
        auto *dialog = new CoverageDialog(nullptr);
        dialog->findChild<QSpinBox *>(QStringLiteral("spin_box_connector_1D"))->setValue(150);
        dialog->findChild<QPushButton *>(QStringLiteral("button_apply"))->click();
        QPointer<CoverageDialog> guard(dialog);
        dialog->reject();
        QVERIFY(prompts.calls().isEmpty());
        QTRY_VERIFY(!guard);
    }
};

// The test class is declared in a source file, so the moc output has to be included after it for
// the meta-object to be built in.
MORVANDE_TEST_MAIN(TestCoverageDialog)
#include "tst_coveragedialog.moc"
