/*
 * The tests launch AutoScheduleHandler's four entry points against a small fixture project and
 * check which prompt, dialog and module result, and what happens to the schedules. A Project
 * builds two schedules, ScriptedPrompts answers and records message boxes, and a MergeAnswer works
 * the merge dialog, which would otherwise block the test. The helpers that find dialogs and print
 * slots then turn the outcome into values to compare. Prompt answers and the MergeAnswer have to
 * be set up before the launch, because the handler waits for them inside its call. Where a run may
 * be under way, the test waits for it to settle before deleting the dialog.
 */
#include "app/actionmanager.h"
#include "autoschedule/autoscheduledialog.h"
#include "autoschedule/autoschedulegeneratemodule.h"
#include "autoschedule/autoschedulehandler.h"
#include "autoschedule/autoschedulerenumbermodule.h"
#include "autoschedule/autoscheduleverifymodule.h"
#include "document/coveragelayer.h"
#include "document/coveragemodel.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/location.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "schedule/mergeschedulesdialog.h"
#include "schedule/scheduleviewwidget.h"
#include "support/autoschedulefixture.h"
#include "support/coveragetesting.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

using Launch = void (AutoScheduleHandler::*)();

// Shared by all the handler's warnings checked here, so a changed title is changed in one place.
const QString kTitle = QStringLiteral("Auto-schedule");

// Answers the merge dialog once it is open: picks the additional schedule named (none when
// empty) and presses OK, or Cancel. Counts the merge dialogs seen.
class MergeAnswer : public QObject
{
public:
    // Has to exist before the launch: the modal dialog keeps the caller inside onMerge(), so the
    // answer can come just from a timer that fires in the dialog's own event loop.
    MergeAnswer(const QString &additional, bool accept)
    {
        auto *poll = new QTimer(this);
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, this, [this, additional, accept] {
            // With no modal widget, or one of another class, the cast gives null and the poll
            // tries again 10 ms later.
            auto *dialog = qobject_cast<MergeSchedulesDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            ++seen;
            auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("otherScheduleTable"));
            // The match is on the exact cell text, so a name that is not in the table picks
            // nothing and the dialog is still answered.
            const QList<QTableWidgetItem *> found = table->findItems(additional, Qt::MatchExactly);
            // Item rectangles are in viewport coordinates, which is why the click goes to the
            // viewport and not to the table itself.
            if (!additional.isEmpty() && !found.isEmpty())
                QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  table->visualItemRect(found.first()).center());
            auto *box = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            // The click closes the dialog before the next tick can find it, so a dialog adds one
            // to the count and not one per tick.
            box->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
        poll->start();
    }
    int seen = 0;
};

// Schedules "Main" (selected; A -> B in 4A, B -> C in 7A) and "Other" (C -> D in 4A).
struct Project
{
    // "Other" is added with false, which leaves the selection to "Main". Both use slot 4A, for A
    // -> B and for C -> D, so a merge of the two has a slot number that occurs twice.
    Project()
    {
        fixture.addAnchors(QStringLiteral("A 0 0; B 20000 0; C 40000 0; D 60000 0"));
        other = fixture.addSchedule(QStringLiteral("Other"), false);
        fixture.connect(other, "C", "D", 2, "4A");
        main = fixture.addSchedule(QStringLiteral("Main"));
        fixture.connect(main, "A", "B", 2, "4A");
        fixture.connect(main, "B", "C", 2, "7A");
    }
    TDOAModel *tdoa() const { return fixture.tdoa(); }
    // Site "Plant" (current) with area "Hall" holding a layer of the type around A; an exclusion
    // when asked.
    void addCoverage(const QString &type = QStringLiteral("0D"), bool exclusion = false)
    {
        // Makes the site current as a side effect. A test that wants the area current must call
        // addHall(true) after this, not before.
        SubLocation *hall = addHall();
        // A 0D layer is one point, here on anchor A at the origin; the other types get the outline
        // of a square instead.
        CoverageLayer *layer = makeCoverageLayer(type, type == QLatin1String("0D") ? QList<QPoint>{{0, 0}}
                                                                                   : squareAt(-1000, -1000, 2000),
                                                 hall->getUID(), exclusion);
        layer->setRadius(5000);
        fixture.document()->getCoverageModel()->insertLayer(nullptr, layer, false);
    }

    // Site "Plant" with area "Hall", the site current (or the area, when asked).
    SubLocation *addHall(bool areaCurrent = false)
    {
        // The area is made once and kept, so repeated calls put their layers in the same "Hall"
        // and change nothing but the current object.
        if (!hall) {
            Location *plant = fixture.addSite(QStringLiteral("Plant"));
            hall = fixture.addArea(plant, QStringLiteral("Hall"));
        }
        // The site is reached as the area's parent, since the local pointer to it is gone on later
        // calls.
        fixture.places()->setCurrentObject(areaCurrent ? static_cast<IProperties *>(hall) : hall->parent());
        return hall;
    }

    AutoScheduleFixture fixture;
    SubLocation *hall = nullptr;
    TDOASchedule *main = nullptr;
    TDOASchedule *other = nullptr;
};

// Searches the whole tree below the parent by object name. A dialog that is closed but not yet
// deleted is still found, so tests wait for the count to drop after closing one.
QList<AutoScheduleDialog *> dialogsOf(QWidget *parent)
{
    return parent->findChildren<AutoScheduleDialog *>(QStringLiteral("AutoScheduleDialog"));
}

// Gives, for "Main", "A -> B 4A, B -> C 7A": the items in schedule order, so a comparison also
// checks their order.
QString slotsOf(const TDOASchedule *schedule)
{
    QStringList texts;
    for (const TDOAScheduleItem *item : schedule->getItems())
        texts.append(item->connectorText() + QLatin1Char(' ') + item->getSlot());
    return texts.join(QStringLiteral(", "));
}

// Asks both the dialog and its module: a dialog that already shows Finished while the module is
// still running does not count as ended.
bool runEnded(AutoScheduleDialog *dialog)
{
    return dialog->getState() == AutoScheduleDialog::Finished && !dialog->getModule()->isRunning();
}

} // namespace

// Lets the member pointer be a test data column. The macro specialises a Qt template, so it has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Launch)

class TestAutoScheduleHandler : public QObject
{
    Q_OBJECT

private slots:
    void withoutProjectNothingOpens_data();
    void withoutProjectNothingOpens();
    void launchesOpenTheirModule_data();
    void launchesOpenTheirModule();
    void oneDialogAtATime();
    void mergeCancelledStartsNothing();
    void acceptedMergeIsRenumberedInPlace();
    void theDockStartsGenerationOnceFromTheAction();
    void generationWithoutCoverageSaysSo_data();
    void generationWithoutCoverageSaysSo();
    void generationStartsBesideAPolygon_data();
    void generationStartsBesideAPolygon();
};

// All four launches are listed, since each must refuse on its own when there is no document.
void TestAutoScheduleHandler::withoutProjectNothingOpens_data()
{
    QTest::addColumn<Launch>("launch");
    QTest::newRow("onAutoSchedule") << &AutoScheduleHandler::onAutoSchedule;
    QTest::newRow("onMerge") << &AutoScheduleHandler::onMerge;
    QTest::newRow("onRenubering") << &AutoScheduleHandler::onRenubering;
    QTest::newRow("onVerify") << &AutoScheduleHandler::onVerify;
}

void TestAutoScheduleHandler::withoutProjectNothingOpens()
{
    QFETCH(Launch, launch);
    // A precondition of the test: a document left open by an earlier test would make the launches
    // succeed.
    QVERIFY(!DocumentsManager::Instance()->getCurrentDocument());
    QWidget parent;
    auto *handler = new AutoScheduleHandler(&parent);
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Ok);
    // Cancels a merge dialog should one open after all, so the test fails on the count below
    // instead of hanging in the dialog.
    MergeAnswer merge(QString(), false);

    (handler->*launch)();
    // One prompt exactly: the refusal must not be repeated by a later step of the same launch.
    QCOMPARE(prompts.calls().size(), 1);
    QCOMPARE(prompts.calls().at(0).icon, QMessageBox::Warning);
    QCOMPARE(prompts.calls().at(0).title, kTitle);
    QCOMPARE(prompts.calls().at(0).text, QStringLiteral("A project is selected!"));
    QCOMPARE(merge.seen, 0);
    QVERIFY(dialogsOf(&parent).isEmpty());
    // The refused module is gone too.
    QVERIFY(handler->findChildren<IAutoScheduleModule *>().isEmpty());
}

// Merging is left out because it shows its own dialog first and has tests of its own below.
void TestAutoScheduleHandler::launchesOpenTheirModule_data()
{
    QTest::addColumn<Launch>("launch");
    QTest::addColumn<QString>("module");
    QTest::newRow("onAutoSchedule") << &AutoScheduleHandler::onAutoSchedule << "AutoScheduleGenerateModule";
    QTest::newRow("onRenubering") << &AutoScheduleHandler::onRenubering << "AutoScheduleRenumberModule";
    QTest::newRow("onVerify") << &AutoScheduleHandler::onVerify << "AutoScheduleVerifyModule";
}

void TestAutoScheduleHandler::launchesOpenTheirModule()
{
    QFETCH(Launch, launch);
    QFETCH(QString, module);
    Project project;
    // Generation refuses to start without a circle or corridor layer, so the shared set-up has a
    // 0D one; the other two launches run with it as well.
    project.addCoverage();
    QWidget parent;
    auto *handler = new AutoScheduleHandler(&parent);
    (handler->*launch)();
    const QList<AutoScheduleDialog *> dialogs = dialogsOf(&parent);
    QCOMPARE(dialogs.size(), 1);
    AutoScheduleDialog *dialog = dialogs.first();
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->getModule()->metaObject()->className(), qPrintable(module));
    // Prepared before it was shown.
    QVERIFY(!dialog->findChild<QLabel *>(QStringLiteral("label"))->text().isEmpty());
    // Launched directly, renumbering works on a copy. After a merge it works in place, as the
    // merge test below checks.
    if (auto *renumber = qobject_cast<AutoScheduleRenumberModule *>(dialog->getModule()))
        QVERIFY(renumber->isClone());
    // Renumbering stays Idle until its button is pressed, while a generation starts by itself and
    // ends in Finished, so either state counts as settled. The wait comes first because the dialog
    // is deleted next.
    QTRY_VERIFY(dialog->getState() == AutoScheduleDialog::Idle || runEnded(dialog));
    delete dialog;
}

// Opens a verification, tries a renumbering beside it, then closes the first and tries again.
void TestAutoScheduleHandler::oneDialogAtATime()
{
    Project project;
    QWidget parent;
    parent.show();
    auto *handler = new AutoScheduleHandler(&parent);
    handler->onVerify();
    QCOMPARE(dialogsOf(&parent).size(), 1);
    AutoScheduleDialog *open = dialogsOf(&parent).first();

    ScriptedPrompts prompts;
    bool focused = false;
    // The focus is read while the message is up, which proves that the open dialog was brought
    // forward by then and not just after the message closed.
    prompts.answerMessage(QMessageBox::Ok, [&](const ScriptedPrompts::Call &) {
        // The window's focus, which it takes when it becomes active.
        focused = open->focusWidget() == open;
    });
    handler->onRenubering();
    QCOMPARE(prompts.calls().size(), 1);
    QCOMPARE(prompts.calls().at(0).title, kTitle);
    QCOMPARE(prompts.calls().at(0).text, QStringLiteral("Previous operations have not yet been completed."));
    QVERIFY(focused);
    // Compares pointers, so the old dialog must have survived and not been replaced by a new one.
    QCOMPARE(dialogsOf(&parent), QList<AutoScheduleDialog *>{open});
    QVERIFY(qobject_cast<AutoScheduleVerifyModule *>(open->getModule()));
    // The verify module is alive at this point but is not found below the handler, so nothing of
    // the refused launch is left there, and the open module lives elsewhere.
    QVERIFY(handler->findChildren<IAutoScheduleModule *>().isEmpty());

    // Once it is closed, the next launch opens.
    open->reject();
    // The rejected dialog may still await deletion when the new one opens, so two can be found for
    // a moment. The wait for one makes first() the new dialog.
    handler->onRenubering();
    QTRY_COMPARE(dialogsOf(&parent).size(), 1);
    QVERIFY(qobject_cast<AutoScheduleRenumberModule *>(dialogsOf(&parent).first()->getModule()));
    delete dialogsOf(&parent).first();
}

void TestAutoScheduleHandler::mergeCancelledStartsNothing()
{
    Project project;
    QWidget parent;
    auto *handler = new AutoScheduleHandler(&parent);
    // "Other" is picked before Cancel, so the test shows that a selection made in the dialog has
    // no effect without OK.
    MergeAnswer merge(QStringLiteral("Other"), false);
    handler->onMerge();
    QCOMPARE(merge.seen, 1);
    QVERIFY(dialogsOf(&parent).isEmpty());
    QVERIFY(handler->findChildren<IAutoScheduleModule *>().isEmpty());
    // Two is the number the project began with: no merged schedule was added.
    QCOMPARE(project.tdoa()->getAllSchedules().size(), 2);
}

// Follows a merge to its end: the new schedule, its renumbering in place, and the Cancel that
// follows.
void TestAutoScheduleHandler::acceptedMergeIsRenumberedInPlace()
{
    Project project;
    QWidget parent;
    parent.show();
    auto *handler = new AutoScheduleHandler(&parent);
    MergeAnswer merge(QStringLiteral("Other"), true);
    handler->onMerge();
    QCOMPARE(merge.seen, 1);
    // The merged schedule is expected to be the selected one, and to be new rather than either
    // source changed.
    TDOASchedule *merged = project.tdoa()->getSelectedSchedule();
    QVERIFY(merged != project.main && merged != project.other);
    // Main's items come first, then Other's. A -> B and C -> D both still have 4A, so merging by
    // itself does not change slots.
    QCOMPARE(slotsOf(merged), QStringLiteral("A -> B 4A, B -> C 7A, C -> D 4A"));

    QCOMPARE(dialogsOf(&parent).size(), 1);
    AutoScheduleDialog *dialog = dialogsOf(&parent).first();
    auto *module = qobject_cast<AutoScheduleRenumberModule *>(dialog->getModule());
    QVERIFY(module);
    QVERIFY(!module->isClone());
    // Renumbering does not start by itself, unlike generation, so the test presses the button.
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("button_calculate")), Qt::LeftButton);
    QTRY_VERIFY(runEnded(dialog));
    // Renumbered where it stands: no copy, other slots.
    QCOMPARE(project.tdoa()->getAllSchedules().size(), 3);
    QCOMPARE(project.tdoa()->getSelectedSchedule(), merged);
    const QString renumbered = slotsOf(merged);
    // Requires a difference without fixing the new slots, so the test does not depend on the
    // radius the dialog starts with.
    QVERIFY2(renumbered != QStringLiteral("A -> B 4A, B -> C 7A, C -> D 4A"), qPrintable(renumbered));

    // Cancel keeps what the run made of it.
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("button_cancel")), Qt::LeftButton);
    // Waits because the dialog may be deleted some time after it closes. Unlike a cancelled copy,
    // the merged schedule must still be there and selected afterwards.
    QTRY_VERIFY(dialogsOf(&parent).isEmpty());
    QVERIFY(project.tdoa()->getAllSchedules().contains(merged));
    QCOMPARE(project.tdoa()->getSelectedSchedule(), merged);
    QCOMPARE(slotsOf(merged), renumbered);
}

void TestAutoScheduleHandler::theDockStartsGenerationOnceFromTheAction()
{
    // Declared first and so destroyed last: the action outlives the dock that is connected to it.
    QObject owner;
    auto *action = new QAction(QStringLiteral("action_auto_schedule"), &owner);
    action->setObjectName(QStringLiteral("action_auto_schedule"));
    // The action is registered before the dock exists, so it is there to be found when the
    // document binding wires the dock.
    ActionManager::getInstance()->bindButton(nullptr, action);

    Project project;
    project.addCoverage();
    ScheduleViewWidget dock;
    // Every binding wires the actions again.
    dock.onCurrentDocumentChanged(project.fixture.document());
    // The repeated call is the point of the test: if it added a second connection, one trigger
    // would launch twice.
    dock.onCurrentDocumentChanged(project.fixture.document());
    ScriptedPrompts prompts; // a second connection would warn that a dialog is open
    action->trigger();
    // The dock is the parent widget of the dialog here, so the search starts from it.
    const QList<AutoScheduleDialog *> dialogs = dialogsOf(&dock);
    QCOMPARE(dialogs.size(), 1);
    QVERIFY(qobject_cast<AutoScheduleGenerateModule *>(dialogs.first()->getModule()));
    QVERIFY(prompts.calls().isEmpty());
    QTRY_VERIFY(runEnded(dialogs.first()));
    delete dialogs.first();
}

// The wording depends on the current object: the area's own text when the area is current, the
// site's text when the site is.
void TestAutoScheduleHandler::generationWithoutCoverageSaysSo_data()
{
    QTest::addColumn<QString>("layer");
    QTest::addColumn<bool>("exclusion");
    QTest::addColumn<bool>("areaCurrent");
    QTest::addColumn<QString>("text");
    const QString ofArea = QStringLiteral("Connectors are generated from circle (0D) and corridor (1D) coverage "
                                          "layers, and the area has none. Draw a circle or a corridor layer first.");
    const QString ofSite = QStringLiteral("Connectors are generated from circle (0D) and corridor (1D) coverage "
                                          "layers, and the areas of this site have none. Draw a circle or a "
                                          "corridor layer first.");
    // An empty type adds no layer. The last row shows that an exclusion does not count as
    // coverage, even of a type that generation could use.
    QTest::newRow("no layer") << QString() << false << false << ofSite;
    QTest::newRow("2D layer only") << "2D" << false << false << ofSite;
    QTest::newRow("2D layer only, the area current") << "2D" << false << true << ofArea;
    QTest::newRow("0D exclusion only") << "0D" << true << true << ofArea;
}

void TestAutoScheduleHandler::generationWithoutCoverageSaysSo()
{
    QFETCH(QString, layer);
    QFETCH(bool, exclusion);
    QFETCH(bool, areaCurrent);
    QFETCH(QString, text);
    Project project;
    if (!layer.isEmpty())
        project.addCoverage(layer, exclusion);
    // Comes after addCoverage(), which makes the site current; in the other order the rows with
    // the area current would test the site.
    project.addHall(areaCurrent);
    const QList<TDOASchedule *> before = project.tdoa()->getAllSchedules();
    QWidget parent;
    auto *handler = new AutoScheduleHandler(&parent);
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Ok);
    handler->onAutoSchedule();
    QCOMPARE(prompts.calls().size(), 1);
    QCOMPARE(prompts.calls().at(0).title, kTitle);
    QCOMPARE(prompts.calls().at(0).icon, QMessageBox::Warning);
    QCOMPARE(prompts.calls().at(0).text, text);
    QVERIFY(dialogsOf(&parent).isEmpty());
    // Gives a run that had started in spite of the warning time to add or select a schedule, which
    // the comparisons after it would then show.
    QTest::qWait(50);
    QCOMPARE(project.tdoa()->getAllSchedules(), before);
    QCOMPARE(project.tdoa()->getSelectedSchedule(), project.main);
    QVERIFY(handler->findChildren<IAutoScheduleModule *>().isEmpty());
}

// One row for each type that generation can use, each with a different current object.
void TestAutoScheduleHandler::generationStartsBesideAPolygon_data()
{
    QTest::addColumn<QString>("layer");
    QTest::addColumn<bool>("areaCurrent");
    QTest::newRow("circle, the site current") << "0D" << false;
    QTest::newRow("corridor, the area current") << "1D" << true;
}

void TestAutoScheduleHandler::generationStartsBesideAPolygon()
{
    QFETCH(QString, layer);
    QFETCH(bool, areaCurrent);
    Project project;
    // A 2D layer alone is refused in the test above. Here it lies in the same area as a usable
    // layer and must not stop the launch.
    project.addCoverage(QStringLiteral("2D"));
    project.addCoverage(layer);
    project.addHall(areaCurrent);
    QWidget parent;
    auto *handler = new AutoScheduleHandler(&parent);
    ScriptedPrompts prompts;
    handler->onAutoSchedule();
    // No answer was scripted, as no message is expected: the usable layer is enough.
    QVERIFY(prompts.calls().isEmpty());
    const QList<AutoScheduleDialog *> dialogs = dialogsOf(&parent);
    QCOMPARE(dialogs.size(), 1);
    QTRY_VERIFY(runEnded(dialogs.first()));
    delete dialogs.first();
}

// The moc file is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
MORVANDE_TEST_MAIN(TestAutoScheduleHandler)
#include "tst_autoschedulehandler.moc"
