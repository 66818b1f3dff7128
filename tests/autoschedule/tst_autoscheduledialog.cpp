/*
 * Runs the auto-schedule dialog against a small real project with each of its three modules:
 * generate, renumber and verify. The tests build a module, hand it to a dialog, call
 * preparation(), show the dialog and click its buttons, then read the outcome from the controls,
 * the coverage and schedule models, the log and the dialog's result. Runs go on beside the GUI
 * thread, so their ends are awaited by polling and not assumed. The dialog can delete itself and
 * its module when it closes, which is why most tests hold them in QPointer and test the pointer
 * before using it.
 */
#include "autoschedule/autoscheduledialog.h"
#include "autoschedule/autoschedulegeneratemodule.h"
#include "autoschedule/autoschedulerenumbermodule.h"
#include "autoschedule/autoschedulereport.h"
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
#include "common/log.h"
#include "support/autoschedulefixture.h"
#include "support/capturedlog.h"
#include "support/coveragetesting.h"
#include "support/stderrcapture.h"
#include "support/testenvironment.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <memory>

namespace {

enum class Kind { Generate, Renumber, Verify };

// Site "Plant" (current) with area "Hall": anchors A and B 40 m apart in a circle, and C, D,
// E down a corridor; the selected schedule "Main" joins A and B, C and D. A 0D layer (the
// circle) and a 1D layer (the corridor) cover them.
struct Project
{
    Project()
    {
        // The site is made current before anything is added to it, and the anchors are tied to the
        // area through its UID.
        Location *plant = fixture.addSite(QStringLiteral("Plant"));
        SubLocation *hall = fixture.addArea(plant, QStringLiteral("Hall"));
        fixture.places()->setCurrentObject(plant);
        fixture.addAnchor("A", 1000, 0, hall->getUID());
        fixture.addAnchor("B", 40000, 0, hall->getUID());
        fixture.addAnchor("C", 0, 20000, hall->getUID());
        fixture.addAnchor("D", 0, 30000, hall->getUID());
        fixture.addAnchor("E", 0, 40000, hall->getUID());
        // Kept as a member because the tests compare against it: a run that is cancelled or
        // abandoned must leave this schedule as the sole one, and selected again.
        source = fixture.addSchedule(QStringLiteral("Main"));
        fixture.connect(source, "A", "B", 2, "4A");
        fixture.connect(source, "C", "D", 1, "4A");

        // The circle's centre lies between A and B: A is 19000 and B is 20000 away from it, both
        // inside the radius of 30000.
        CoverageLayer *circle = makeCoverageLayer(QStringLiteral("0D"), {{20000, 0}}, hall->getUID());
        circle->setRadius(30000);
        coverage()->insertLayer(nullptr, circle, false);
        CoverageLayer *corridor = makeCoverageLayer(
                QStringLiteral("1D"), {{-2000, 18000}, {2000, 18000}, {2000, 42000}, {-2000, 42000}}, hall->getUID());
        // The ribbon is the corridor's axis, running from C to E. The outline above is 4000 wide
        // around it and reaches 2000 beyond each of these two anchors.
        corridor->setRibbon({{0, 20000}, {0, 40000}});
        corridor->setMargin(1000);
        coverage()->insertLayer(nullptr, corridor, false);
    }

    CoverageModel *coverage() const { return fixture.document()->getCoverageModel(); }
    TDOAModel *tdoa() const { return fixture.tdoa(); }
    // Compares addresses and never looks into the schedule, so it may be asked about one that has
    // already been deleted. Null counts as not held.
    bool holds(TDOASchedule *schedule) const { return schedule && tdoa()->getAllSchedules().contains(schedule); }

    AutoScheduleFixture fixture;
    TDOASchedule *source = nullptr;
};

// The caller passes the new module on to a dialog, which deletes it along with itself. The switch
// has no default, so a compiler can warn when a new kind is left out; the null after it is reached
// only by a value outside the enum.
IAutoScheduleModule *makeModule(Kind kind)
{
    switch (kind) {
    case Kind::Generate:
        return new AutoScheduleGenerateModule;
    case Kind::Renumber:
        return new AutoScheduleRenumberModule(nullptr, true);
    case Kind::Verify:
        return new AutoScheduleVerifyModule;
    }
    return nullptr;
}

// Ends the test program when the widget is missing, so callers can use the result without a null
// check. A renamed control is then reported by name and not as a crash.
template <class T>
T *child(QWidget *dialog, const char *name)
{
    auto *found = dialog->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no %s", name);
    return found;
}

// What the dialog offers, as a person sees it: the controls shown, in the form's order, each
// marked "-" when disabled; Start with its caption.
QString controlsOf(AutoScheduleDialog *dialog)
{
    QStringList shown;
    // isVisibleTo() asks whether the widget would show if the dialog did, so the idle controls can
    // be read before the dialog is opened. A hidden control is left out altogether:
    // "start:Generate save- cancel" means that Start and Cancel are usable, Save is greyed out and
    // the rest are hidden.
    const auto add = [&](QWidget *widget, const QString &name) {
        if (widget->isVisibleTo(dialog))
            shown.append(name + (widget->isEnabled() ? QString() : QStringLiteral("-")));
    };
    auto *start = child<QPushButton>(dialog, "button_start");
    add(start, QStringLiteral("start:") + start->text());
    add(child<QWidget>(dialog, "button_save"), "save");
    add(child<QWidget>(dialog, "button_break"), "break");
    add(child<QWidget>(dialog, "button_cancel"), "cancel");
    add(child<QWidget>(dialog, "widget_variables"), "variables");
    add(child<QWidget>(dialog, "button_calculate"), "calculate");
    add(child<QWidget>(dialog, "spinbox_radius"), "radius");
    add(child<QWidget>(dialog, "widget_progress"), "progress");
    return shown.join(QLatin1Char(' '));
}

// Starts a run as a person would: the generate module starts itself when shown.
void startRun(AutoScheduleDialog *dialog, Kind kind)
{
    // Renumber shows no Start button and is begun by "Calculate slots"; verify uses Start.
    // Generate needs no click, so it falls through both branches.
    if (kind == Kind::Renumber)
        QTest::mouseClick(child<QPushButton>(dialog, "button_calculate"), Qt::LeftButton);
    else if (kind == Kind::Verify)
        QTest::mouseClick(child<QPushButton>(dialog, "button_start"), Qt::LeftButton);
}

// Needs both the dialog's state and the module's own word, so a run still winding down does not
// count as ended. It uses the dialog at once, so a caller whose dialog may close itself has to
// check the pointer first.
bool runEnded(AutoScheduleDialog *dialog)
{
    return dialog->getState() == AutoScheduleDialog::Finished && !dialog->getModule()->isRunning();
}

} // namespace

// Lets the enum travel through the data table as a QVariant. The macro specialises a Qt template
// and must therefore stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Kind)

class TestAutoScheduleDialog : public QObject
{
    Q_OBJECT

private slots:
    void controlsFollowTheModuleAndTheState_data();
    void controlsFollowTheModuleAndTheState();
    void generateStartsItselfOnce();
    void fieldsReachTheCoverageModelAndTheModule();
    void moduleSignalsShow();
    void finishedVerificationReportsAndCloses_data();
    void finishedVerificationReportsAndCloses();
    void saveKeepsAndCancelRemovesTheGeneratedSchedule_data();
    void saveKeepsAndCancelRemovesTheGeneratedSchedule();
    void closingDuringARunStopsAndWaitsForIt_data();
    void closingDuringARunStopsAndWaitsForIt();
    void theProjectGoingClosesTheWindow_data();
    void theProjectGoingClosesTheWindow();
};

void TestAutoScheduleDialog::controlsFollowTheModuleAndTheState_data()
{
    // The three texts are what controlsOf() returns before the run, at its start and after its
    // end. "closed" stands for a dialog that no longer exists.
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("idle");
    QTest::addColumn<QString>("running");
    QTest::addColumn<QString>("finished");

    // The generate module offers its adjustments (and no more Start) once it has run.
    QTest::newRow("generate") << Kind::Generate << "start:Generate save- cancel"
                              << "start:Generate- save- break progress" << "save cancel calculate radius";
    QTest::newRow("renumber") << Kind::Renumber << "save- cancel calculate radius"
                              << "save- break calculate- radius- progress" << "save cancel calculate radius";
    // A finished verification closes the dialog.
    QTest::newRow("verify") << Kind::Verify << "start:Verify save- cancel variables"
                            << "start:Verify- save- break variables progress" << "closed";
}

void TestAutoScheduleDialog::controlsFollowTheModuleAndTheState()
{
    QFETCH(Kind, kind);
    QFETCH(QString, idle);
    QFETCH(QString, running);
    QFETCH(QString, finished);

    Project project;
    QWidget parent;
    IAutoScheduleModule *module = makeModule(kind);
    // QPointer turns null when the dialog deletes itself, which the verify row relies on below.
    QPointer<AutoScheduleDialog> dialog = new AutoScheduleDialog(&parent, module);
    module->preparation();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Auto-schedule"));
    QCOMPARE(controlsOf(dialog), idle);

    // Seen as the dialog has just taken the module's start in.
    QString whileRunning;
    // With the dialog as context, the lambda runs in the dialog's thread, where widgets may be
    // read, and the connection ends when the dialog does.
    connect(module, &IAutoScheduleModule::Started, dialog, [&] { whileRunning = controlsOf(dialog); });
    parent.show();
    dialog->show();
    startRun(dialog, kind);
    // Polled, since a run that starts itself on showing may begin only once the event loop turns.
    QTRY_VERIFY(!whileRunning.isEmpty());
    QCOMPARE(whileRunning, running);

    // The null check comes first, so runEnded() is not called on a dialog that has gone.
    QTRY_VERIFY(!dialog || runEnded(dialog));
    QCOMPARE(dialog ? controlsOf(dialog) : QStringLiteral("closed"), finished);
    // Deletes the dialog in the rows where it stays open; after a verification the pointer is null
    // and this does nothing.
    delete dialog;
}

void TestAutoScheduleDialog::generateStartsItselfOnce()
{
    Project project;
    QWidget parent;
    auto *module = new AutoScheduleGenerateModule;
    // Watches from before preparation(), so a start made too early, ahead of the dialog being
    // shown, would be counted by the first check.
    QSignalSpy started(module, &IAutoScheduleModule::Started);
    std::unique_ptr<AutoScheduleDialog> dialog(new AutoScheduleDialog(&parent, module));
    // The unique_ptr owns this dialog; were it also to delete itself on closing, it would be freed
    // twice.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    module->preparation();
    QCOMPARE(started.count(), 0);

    dialog->show();
    QTRY_VERIFY(runEnded(dialog.get()));
    QCOMPARE(started.count(), 1);
    QCOMPARE(module->getRunCount(), 1);

    // Showing the dialog a second time must not start a second run. There is no event to wait for
    // when nothing should happen, so the event loop gets a fixed 50 ms in which a wrong start
    // could appear.
    dialog->hide();
    dialog->show();
    QTest::qWait(50);
    QVERIFY(!module->isRunning());
    QCOMPARE(started.count(), 1);
}

void TestAutoScheduleDialog::fieldsReachTheCoverageModelAndTheModule()
{
    Project project;
    QWidget parent;

    // Lengths show in whole metres, rounded down.
    project.coverage()->setMaxConnectorLength1D(120900);
    auto *verify = new AutoScheduleVerifyModule;
    QPointer<AutoScheduleDialog> dialog = new AutoScheduleDialog(&parent, verify);
    verify->preparation();
    // The model keeps lengths a thousand times finer than the box: 120900 is 120.9 and shows as
    // 120. The other two values were not set here, so they are what a fresh project and module
    // offer.
    QCOMPARE(child<QSpinBox>(dialog, "spinbox_length_1D")->value(), 120);
    QCOMPARE(child<QSpinBox>(dialog, "spinbox_length_2D")->value(), 50);
    QCOMPARE(child<QSpinBox>(dialog, "spinbox_radius_2")->value(), 70);

    child<QSpinBox>(dialog, "spinbox_length_1D")->setValue(90);
    child<QSpinBox>(dialog, "spinbox_length_2D")->setValue(45);
    child<QSpinBox>(dialog, "spinbox_radius_2")->setValue(100);
    dialog->show();
    QTest::mouseClick(child<QPushButton>(dialog, "button_start"), Qt::LeftButton);
    // Checked straight after the click, without waiting: the fields must be handed over before the
    // click returns. Lengths are scaled, 90 to 90000 and 45 to 45000, while the radius goes to the
    // module as typed, 100.
    QCOMPARE(project.coverage()->getMaxConnectorLength1D(), 90000);
    QCOMPARE(project.coverage()->getMaxConnectorLength2D(), 45000);
    QCOMPARE(verify->getRadius(), 100);
    // The verification closes its own dialog. It has to be gone before the pointer is reused for
    // the next one.
    QTRY_VERIFY(!dialog);

    // "Calculate slots" runs with the adjustment's radius.
    auto *renumber = new AutoScheduleRenumberModule(nullptr, true);
    dialog = new AutoScheduleDialog(&parent, renumber);
    renumber->preparation();
    child<QSpinBox>(dialog, "spinbox_radius")->setValue(120);
    dialog->show();
    QTest::mouseClick(child<QPushButton>(dialog, "button_calculate"), Qt::LeftButton);
    QCOMPARE(renumber->getRadius(), 120);
    QTRY_VERIFY(runEnded(dialog));
    // The renumber run must leave the length entered in the earlier dialog as it was.
    QCOMPARE(project.coverage()->getMaxConnectorLength1D(), 90000);
    delete dialog;
}

void TestAutoScheduleDialog::moduleSignalsShow()
{
    Project project;
    // The dialog's life goes to the log, as debug entries, and nowhere else.
    const bool debugWas = Log::isDebug();
    // Debug entries are switched on, and both captures are in place, before the dialog is made, so
    // its "Created" entry is not missed. The former setting is put back below for the tests that
    // follow.
    Log::setDebug(true);
    CapturedLog log(true);
    StderrCapture stderrText;
    auto *module = new AutoScheduleRenumberModule(nullptr, true);
    auto *dialog = new AutoScheduleDialog(nullptr, module);
    module->preparation();
    // preparation() alone is enough to name the selected schedule in the label; no run has begun.
    // The number shows a dash until the module reports one.
    QVERIFY(child<QLabel>(dialog, "label")->text().contains(QStringLiteral("Main")));
    QCOMPARE(child<QLabel>(dialog, "label_number_value")->text(), QStringLiteral("-"));

    // The signals are emitted by hand in place of a run, so the values are known and the checks
    // need no waiting. Started carries the number of steps, which becomes the bar's maximum, and
    // StepPassed moves the bar to 7 of 40.
    emit module->Started(40);
    emit module->TopicChanged(QStringLiteral("Colouring"));
    emit module->StepPassed(7);
    emit module->NumberChanged(12);
    emit module->LabelChanged(QStringLiteral("<b>Next</b>"));
    QCOMPARE(child<QProgressBar>(dialog, "progress_bar")->maximum(), 40);
    QCOMPARE(child<QProgressBar>(dialog, "progress_bar")->value(), 7);
    QCOMPARE(child<QLabel>(dialog, "label_topic")->text(), QStringLiteral("Colouring"));
    QCOMPARE(child<QLabel>(dialog, "label_number_value")->text(), QStringLiteral("12"));
    QCOMPARE(child<QLabel>(dialog, "label")->text(), QStringLiteral("<b>Next</b>"));

    QPointer<IAutoScheduleModule> owned = module;
    delete dialog;
    // The dialog owns the module it was given, so deleting the dialog takes the module along.
    QVERIFY(!owned);
    Log::setDebug(debugWas);
    // The comparison is with the whole filtered list, so a repeated entry or a wrong order fails
    // as well as a missing one.
    QCOMPARE(log.debugEntries().filter(QStringLiteral("AutoScheduleDialog: ")),
             (QStringList{"AutoScheduleDialog: Created", "AutoScheduleDialog: Destroyed"}));
    QVERIFY2(!stderrText.text().contains(QStringLiteral("AutoScheduleDialog")), "the dialog's life went to stderr");
}

void TestAutoScheduleDialog::finishedVerificationReportsAndCloses_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::newRow("finished") << false;
    QTest::newRow("stopped") << true;
}

void TestAutoScheduleDialog::finishedVerificationReportsAndCloses()
{
    QFETCH(bool, stopped);
    Project project;
    QWidget parent;
    auto *module = new AutoScheduleVerifyModule;
    QPointer<AutoScheduleDialog> dialog = new AutoScheduleDialog(&parent, module);
    module->preparation();
    // The spy keeps its records after the dialog has been deleted, so the result can still be read
    // once the pointer is null.
    QSignalSpy results(dialog.data(), &QDialog::finished);
    parent.show();
    dialog->show();
    QTest::mouseClick(child<QPushButton>(dialog, "button_start"), Qt::LeftButton);
    // The run waits for the GUI thread to hand it the schedule: Break comes before its work.
    if (stopped)
        QTest::mouseClick(child<QPushButton>(dialog, "button_break"), Qt::LeftButton);
    QTRY_VERIFY(!dialog);
    // A stopped verification also ends as accepted, and just once; what tells the two rows apart
    // is the report, which appears only after a full run.
    QCOMPARE(results.count(), 1);
    QCOMPARE(results.at(0).at(0).toInt(), int(QDialog::Accepted));
    // Searched for under the parent, because the dialog is already gone: the report must belong to
    // the parent to outlive it.
    auto *report = parent.findChild<AutoScheduleReport *>();
    QCOMPARE(report != nullptr, !stopped);
    if (report)
        QVERIFY(report->isVisible());
}

void TestAutoScheduleDialog::saveKeepsAndCancelRemovesTheGeneratedSchedule_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("kept");
    QTest::newRow("save") << "button_save" << true;
    QTest::newRow("cancel") << "button_cancel" << false;
}

void TestAutoScheduleDialog::saveKeepsAndCancelRemovesTheGeneratedSchedule()
{
    QFETCH(QString, button);
    QFETCH(bool, kept);
    Project project;
    QWidget parent;
    auto *module = new AutoScheduleGenerateModule;
    QPointer<AutoScheduleDialog> dialog = new AutoScheduleDialog(&parent, module);
    module->preparation();
    parent.show();
    dialog->show();
    QTRY_VERIFY(runEnded(dialog));
    // Fetched while the module still exists, since the click below closes the dialog and the
    // module goes with it. The schedule is already in the project and selected at this point,
    // before the user has decided to keep it.
    TDOASchedule *generated = module->getResultSchedule();
    QVERIFY(project.holds(generated));
    QVERIFY(!generated->getItems().isEmpty());
    QCOMPARE(project.tdoa()->getSelectedSchedule(), generated);
    // Not kept yet: the auto-save leaves it out.
    QVERIFY(generated->isProvisional());

    // Created after the run, so the changes the run itself made are not counted. Saving has to
    // announce a change of its own, as the schedule stops being provisional.
    QSignalSpy changed(project.tdoa(), &IModel::EntityChanged);
    QTest::mouseClick(child<QPushButton>(dialog, qPrintable(button)), Qt::LeftButton);
    QTRY_VERIFY(!dialog);
    // After Cancel the pointer may be dangling, so it is only compared here; it is used as a
    // schedule solely in the branch where it was kept.
    QCOMPARE(project.holds(generated), kept);
    // Cancel also gives the selection back to the schedule that was selected before the run.
    QCOMPARE(project.tdoa()->getSelectedSchedule(), kept ? generated : project.source);
    if (kept) {
        // Kept: the auto-save writes it now.
        QVERIFY(!generated->isProvisional());
        QVERIFY(!changed.isEmpty());
    }
}

void TestAutoScheduleDialog::theProjectGoingClosesTheWindow_data()
{
    QTest::addColumn<bool>("another");
    QTest::newRow("another project") << true;
    QTest::newRow("no project") << false;
}

// The window works on one project: when that project stops being current, it closes as
// Cancel does, and the copy its run made goes with it.
void TestAutoScheduleDialog::theProjectGoingClosesTheWindow()
{
    QFETCH(bool, another);
    Project project;
    QWidget parent;
    auto *module = new AutoScheduleRenumberModule(nullptr, true);
    QPointer<IAutoScheduleModule> owned = module;
    QPointer<AutoScheduleDialog> dialog = new AutoScheduleDialog(&parent, module);
    module->preparation();
    parent.show();
    dialog->show();
    QTest::mouseClick(child<QPushButton>(dialog, "button_calculate"), Qt::LeftButton);
    QTRY_VERIFY(runEnded(dialog));
    // The original and the copy made by the run. Without this check the later comparison could
    // pass on a run that had copied nothing.
    QCOMPARE(project.tdoa()->getAllSchedules().size(), 2);

    Document other;
    // One row switches to another project and the other to none, as the dialog has to react to its
    // own project leaving in either case.
    DocumentsManager::Instance()->setCurrentDocument(another ? &other : nullptr);
    QTRY_VERIFY(!dialog);
    QVERIFY(!owned);
    // The first project is still alive, merely not current, so its schedules can be inspected for
    // a leftover copy.
    QCOMPARE(project.tdoa()->getAllSchedules(), QList<TDOASchedule *>{project.source});
    // The fixture's document is made current again before the local one is destroyed on return, so
    // the manager is not left pointing at it.
    DocumentsManager::Instance()->setCurrentDocument(project.fixture.document());
}

void TestAutoScheduleDialog::closingDuringARunStopsAndWaitsForIt_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Escape") << true;
    QTest::newRow("close button") << false;
}

void TestAutoScheduleDialog::closingDuringARunStopsAndWaitsForIt()
{
    QFETCH(bool, escape);
    Project project;
    QWidget parent;
    auto *module = new AutoScheduleRenumberModule(nullptr, true);
    QPointer<IAutoScheduleModule> owned = module;
    QPointer<AutoScheduleDialog> dialog = new AutoScheduleDialog(&parent, module);
    module->preparation();
    QSignalSpy results(dialog.data(), &QDialog::finished);
    parent.show();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));

    // The close comes once the run has made its copy, before it renumbers it (its next call
    // to the GUI thread queues behind the close); the copy must go only once the run ended.
    TDOASchedule *copy = nullptr;
    bool runningAtRemoval = false;
    bool stoppedAtClose = false;
    connect(project.tdoa(), &TDOAModel::NotifyScheduleEvent, dialog,
            [&](eNotify code, TDOASchedule *schedule) {
                // Acts on the first insertion alone, which is the run's copy; the pointer then
                // marks that schedule for the removal check below.
                if (code == Insert && !copy) {
                    copy = schedule;
                    // Queued, so the close happens after the insertion has been fully announced
                    // and not in the middle of it.
                    QMetaObject::invokeMethod(
                            dialog, [&] {
                                // A failed check here leaves just this lambda. The flag below then
                                // stays false, and the test's later check on it fails too.
                                QVERIFY(module->isRunning());
                                if (escape)
                                    QTest::keyClick(dialog, Qt::Key_Escape);
                                else
                                    dialog->close();
                                // Read directly after the close request: the run must have been
                                // told to stop by then, while the module still exists to be asked.
                                stoppedAtClose = module->isStopped();
                            },
                            Qt::QueuedConnection);
                }
                // Records whether the run was still going when its copy was removed. The flag also
                // stays false if no removal happens, which the final comparison of the schedules
                // catches.
                if (code == Remove && schedule == copy)
                    runningAtRemoval = module->isRunning();
            });
    QTest::mouseClick(child<QPushButton>(dialog, "button_calculate"), Qt::LeftButton);
    QTRY_VERIFY(!dialog);
    QVERIFY(copy);
    QVERIFY(stoppedAtClose);
    QVERIFY(!runningAtRemoval);
    // Both ways of closing must end the dialog once and as rejected, even though the close had to
    // wait for the run.
    QCOMPARE(results.count(), 1);
    QCOMPARE(results.at(0).at(0).toInt(), int(QDialog::Rejected));
    QVERIFY(!owned);
    QCOMPARE(project.tdoa()->getAllSchedules(), QList<TDOASchedule *>{project.source});
    QCOMPARE(project.tdoa()->getSelectedSchedule(), project.source);
    // Neither the dialog nor another one opened by the interrupted run may remain under the
    // parent.
    QCOMPARE(parent.findChildren<QDialog *>().size(), 0);
}

MORVANDE_TEST_MAIN(TestAutoScheduleDialog)
#include "tst_autoscheduledialog.moc"
