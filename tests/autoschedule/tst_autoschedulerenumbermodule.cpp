/*
 * The tests run AutoScheduleRenumberModule without its dialog and check the slots it writes, the
 * schedule it writes them to and the events it sends. A fixture project has every connector in
 * slot 9B, so a renumbered item stands out, and a ModuleRecorder runs the module and keeps its
 * events. The usual order is preparation(), setRadius(), a run, then completion(), which keeps or
 * discards the result. Several tests act during a run, because the work is done in the module's
 * own thread while the model belongs to the GUI thread.
 */
#include "autoschedule/autoschedulerenumbermodule.h"
#include "autoschedule/duplicateslotnumberschecker.h"
#include "document/anchor.h"
#include "document/nodesmodel.h"
#include "document/coveragemodel.h"
#include "document/document.h"
#include "document/location.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "support/autoschedulefixture.h"
#include "support/coveragetesting.h"
#include "support/testenvironment.h"

#include <QThread>
#include <QtTest>

namespace {

// Gives just the slots, in item order, so "0A 0A 0B" reads as the slots of A-B, C-D and D-E.
QString slotsOf(const TDOASchedule *schedule)
{
    QStringList texts;
    for (const TDOAScheduleItem *item : schedule->getItems())
        texts.append(item->getSlot());
    return texts.join(QLatin1Char(' '));
}

// Site "Plant", area "Hall" with a 0D and a 1D coverage layer, five anchors on a line and
// the selected schedule "Main": A-B alone, C-D and D-E touching, all in slot 9B to begin
// with. At radius 30 only the pairs 50 m apart overlap; at 300 every anchor does.
struct Project
{
    // Coordinates are in millimetres and the radius is in metres. At 30 two circles reach 60 m,
    // enough for neighbours 50 m apart but not for the 450 m from B to C.
    Project()
    {
        SubLocation *hall = fixture.addArea(fixture.addSite(QStringLiteral("Plant")), QStringLiteral("Hall"));
        CoverageModel *coverage = fixture.document()->getCoverageModel();
        coverage->insertLayer(nullptr, makeCoverageLayer(QStringLiteral("0D"), {{0, 0}}, hall->getUID()), false);
        coverage->insertLayer(nullptr, makeCoverageLayer(QStringLiteral("1D"), squareAt(0, 0, 1000), hall->getUID()),
                              false);
        const QList<QPair<QString, int>> anchors{{"A", 0}, {"B", 50000}, {"C", 500000}, {"D", 550000}, {"E", 600000}};
        for (const auto &anchor : anchors)
            fixture.addAnchor(anchor.first, anchor.second, 0, hall->getUID());
        source = fixture.addSchedule(QStringLiteral("Main"));
        fixture.connect(source, QStringLiteral("A"), QStringLiteral("B"), 1, QStringLiteral("9B"));
        fixture.connect(source, QStringLiteral("C"), QStringLiteral("D"), 1, QStringLiteral("9B"));
        fixture.connect(source, QStringLiteral("D"), QStringLiteral("E"), 1, QStringLiteral("9B"));
        // Building the schedule may mark it changed. Clearing that lets a later isChanged() tell
        // whether the run touched the source.
        source->clearChangedFlags();
    }

    TDOAModel *tdoa() const { return fixture.tdoa(); }

    AutoScheduleFixture fixture;
    TDOASchedule *source = nullptr;
};

// Notes which thread each model notification comes from, and the items announced updated.
struct NotificationLog
{
    // The direct connections are essential: the lambdas then run in the thread that sends the
    // signal. A queued one would run in the model's thread, and the log would show the GUI thread
    // whatever had happened.
    explicit NotificationLog(TDOAModel *model)
    {
        auto note = [this] { threads.append(QThread::currentThread()); };
        QObject::connect(model, &TDOAModel::NotifyScheduleEvent, model, note, Qt::DirectConnection);
        QObject::connect(model, &TDOAModel::EntityChanged, model, note, Qt::DirectConnection);
        QObject::connect(model, &TDOAModel::NotifyScheduleItemEvent, model,
                         [this, note](eNotify code, TDOAScheduleItem *item) {
                             note();
                             // Other notifications about items still count for the thread check,
                             // but just updates are kept as items.
                             if (code == Update)
                                 updated.append(item);
                         },
                         Qt::DirectConnection);
    }
    bool allOnGuiThread() const
    {
        // True for an empty log as well, so a test has to check separately that something was
        // noted.
        return std::all_of(threads.begin(), threads.end(),
                           [](QThread *thread) { return thread == qApp->thread(); });
    }

    QList<QThread *> threads;
    QList<TDOAScheduleItem *> updated;
};

// One-dimensional connectors in the selected schedule "Main" of the TDOA version, over
// anchors of area "Hall" 50 m apart: a chain A>B B>C C>D D>E, or a star of four spokes
// from O. At radius 30 neighbours 50 m apart overlap, anchors 100 m apart do not.
struct SharedAnchors
{
    // An unknown layout name falls through to the star, so a new layout needs a branch of its own.
    SharedAnchors(int version, const QString &layout)
    {
        fixture.tdoa()->setTDOAVersion(version);
        SubLocation *hall = fixture.addArea(fixture.addSite(QStringLiteral("Plant")), QStringLiteral("Hall"));
        QList<QPair<QString, QPoint>> anchors;
        QStringList links;
        if (layout == QLatin1String("chain")) {
            anchors = {{"A", {0, 0}}, {"B", {50000, 0}}, {"C", {100000, 0}}, {"D", {150000, 0}}, {"E", {200000, 0}}};
            links = QStringList{"A>B", "B>C", "C>D", "D>E"};
        } else {
            // The spokes all end at O, so no two of them may share a slot: four connectors need
            // four colours.
            anchors = {{"O", {0, 0}}, {"N", {0, -50000}}, {"E", {50000, 0}}, {"S", {0, 50000}}, {"W", {-50000, 0}}};
            links = QStringList{"O>N", "O>E", "O>S", "O>W"};
        }
        for (const auto &anchor : anchors)
            fixture.addAnchor(anchor.first, anchor.second.x(), anchor.second.y(), hall->getUID());
        source = fixture.addSchedule(QStringLiteral("Main"));
        // A link such as "A>B" is split at the sign into source "A" and destination "B". All start
        // in 9B, so any sharing seen after the run is the module's doing.
        for (const QString &link : links)
            fixture.connect(source, link.section('>', 0, 0), link.section('>', 1, 1), 1, QStringLiteral("9B"));
        source->clearChangedFlags();
    }

    AutoScheduleFixture fixture;
    TDOASchedule *source = nullptr;
};

} // namespace

class TestAutoScheduleRenumberModule : public QObject
{
    Q_OBJECT

private slots:
    void keepsTheBaseDialogAdaptations();
    void labelListsScheduleAndCoverage();
    void cloneRunRenumbersACopy();
    void completion_data();
    void completion();
    void selectingAnotherScheduleDuringARunLeavesItUntouched();
    void copyDestroyedDuringARun();
    void stopRightAfterStartIsKept();
    void runWithoutSourceChangesNothing_data();
    void runWithoutSourceChangesNothing();
    void itemsOutOfColouring();
    void sharedAnchorsNeverShareASlot_data();
    void sharedAnchorsNeverShareASlot();
};

// Checks what the module tells its dialog. No project is needed, as the answers are fixed or come
// from the constructor.
void TestAutoScheduleRenumberModule::keepsTheBaseDialogAdaptations()
{
    AutoScheduleRenumberModule module(nullptr, true);
    QCOMPARE(module.getTitle(), QStringLiteral("Auto-schedule"));
    QVERIFY(module.getStartText().isEmpty());
    QVERIFY(!module.isAutoStart());
    QVERIFY(module.hasAdjustments());
    // The module yields one result and no variants to choose from, which goes together with
    // showResult() refusing.
    QVERIFY(!module.hasVariables());
    QVERIFY(!module.showResult(nullptr));
    QVERIFY(module.isClone());
}

void TestAutoScheduleRenumberModule::labelListsScheduleAndCoverage()
{
    Project project;
    AutoScheduleRenumberModule module(nullptr, true);
    ModuleRecorder recorder(&module);
    module.preparation();
    // The indent stands in the text five times or more as %1, and a single arg() call replaces all
    // of them.
    const QString indent = QStringLiteral("<td style = \"padding-left: 1em;\">");
    const QString expected = QStringLiteral("<table>\n"
                                            "\t<tr><td>Schedule:</td>%1<b>Main</b></td></tr>\n"
                                            "\t<tr><td>Site:</td>%1<b>Plant</b></td></tr>\n"
                                            "\t<tr><td>Areas:</td>%1<b>Hall</b></td></tr>\n"
                                            "\t<tr><td/></tr>\n"
                                            "</table>\n"
                                            "<table>\n"
                                            "\t<tr><td>Coverage segments:</td>%1<b>0D - 1, 1D - 1</b></td></tr>\n"
                                            "\t<tr><td>Anchors:</td>%1<b>5</b></td></tr>\n"
                                            "\t<tr><td>Connectors:</td>%1<b>1D - 3</b></td></tr>\n"
                                            "\t<tr><td>Original max. slot number:</td>%1<b>9</b></td></tr>\n"
                                            "</table>\n")
                                 .arg(indent);
    // The counts follow from the project: one layer each of 0D and 1D, five anchors, three
    // connectors of dimension 1, and 9 as the highest number from slot 9B.
    QCOMPARE(module.makeLabel(), expected);
    // One label exactly: preparation() announces it once, with the same text that makeLabel()
    // returns.
    QCOMPARE(recorder.labels, QStringList{expected});
}

// Runs the same module twice with different radii, to show that the copy is made by the first run
// and reused by the second.
void TestAutoScheduleRenumberModule::cloneRunRenumbersACopy()
{
    Project project;
    NotificationLog notifications(project.tdoa());
    AutoScheduleRenumberModule module(nullptr, true);
    ModuleRecorder recorder(&module);
    module.preparation();
    QCOMPARE(module.getSourceSchedule(), project.source);
    // preparation() settles the source but makes no copy yet, so a dialog that is closed without a
    // run leaves nothing to remove.
    QVERIFY(!module.getResultSchedule());

    module.setRadius(30);
    recorder.runOnce();
    TDOASchedule *copy = module.getResultSchedule();
    QVERIFY(copy);
    QVERIFY(copy != project.source);
    QCOMPARE(project.tdoa()->getAllSchedules(), (QList<TDOASchedule *>{project.source, copy}));
    QCOMPARE(project.tdoa()->getSelectedSchedule(), copy);
    // The source keeps its name, and the copy gets a number to tell them apart.
    QCOMPARE(copy->getName(), QStringLiteral("Main (2)"));
    QVERIFY(copy->isInserted());
    QVERIFY(copy->isChanged());
    // A-B is far from the rest and shares 0A with C-D. D-E touches C-D at D and so needs the next
    // half slot, 0B.
    QCOMPARE(slotsOf(copy), QStringLiteral("0A 0A 0B"));
    QCOMPARE(slotsOf(project.source), QStringLiteral("9B 9B 9B"));
    QVERIFY(!project.source->isChanged());
    // The label is sent at preparation, at the start and at the end. The final number is 0,
    // because 0A and 0B are two halves of the same slot number.
    QCOMPARE(recorder.withoutSteps(), (QStringList{"Label", "Started 100", "Label", "Topic Calculate slot numbers",
                                                   "Finished", "Label", "Number 0"}));
    QVERIFY(!recorder.steps.isEmpty());
    // Progress may repeat a value but must not go back, and it ends at the 100 announced with the
    // start.
    QVERIFY(std::is_sorted(recorder.steps.begin(), recorder.steps.end()));
    QCOMPARE(recorder.steps.last(), 100);
    QCOMPARE(module.getRunCount(), 1);
    // Each item of the copy must be announced as updated, or a view that follows the model would
    // go on showing the old slot.
    for (TDOAScheduleItem *item : copy->getItems())
        QVERIFY(notifications.updated.contains(item));

    // Another radius renumbers the same copy.
    recorder.events.clear();
    // At 300 two circles reach 600 m, the full length of the line, so no two connectors may share
    // a slot. Three colours give 0A, 0B and 1A, and the number rises to 1.
    module.setRadius(300);
    recorder.runOnce();
    QCOMPARE(module.getResultSchedule(), copy);
    QCOMPARE(project.tdoa()->getAllSchedules().size(), 2);
    QCOMPARE(slotsOf(copy), QStringLiteral("0A 0B 1A"));
    QCOMPARE(recorder.events.last(), QStringLiteral("Number 1"));
    QCOMPARE(module.getRunCount(), 2);
    // Guards the check after it, which an empty log would pass.
    QVERIFY(!notifications.threads.isEmpty());
    QVERIFY2(notifications.allOnGuiThread(), "a model notification came from the module's thread");
}

// Cancel undoes a run on a copy by dropping the copy, but a run in place stays in the source
// either way. That is why both in-place rows expect the new slots.
void TestAutoScheduleRenumberModule::completion_data()
{
    QTest::addColumn<bool>("clone");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("schedules");
    QTest::addColumn<bool>("sourceSelected");
    QTest::addColumn<QString>("sourceSlots");
    QTest::newRow("copy cancelled") << true << false << 1 << true << "9B 9B 9B";
    QTest::newRow("copy saved") << true << true << 2 << false << "9B 9B 9B";
    QTest::newRow("in place cancelled") << false << false << 1 << true << "0A 0A 0B";
    QTest::newRow("in place saved") << false << true << 1 << true << "0A 0A 0B";
}

void TestAutoScheduleRenumberModule::completion()
{
    QFETCH(bool, clone);
    QFETCH(bool, accepted);
    QFETCH(int, schedules);
    QFETCH(bool, sourceSelected);
    QFETCH(QString, sourceSlots);

    Project project;
    AutoScheduleRenumberModule module(nullptr, clone);
    ModuleRecorder recorder(&module);
    module.preparation();
    // In place, the result is the source from the start; with a copy there is none before the
    // first run.
    QCOMPARE(module.getResultSchedule(), clone ? nullptr : project.source);
    module.setRadius(30);
    recorder.runOnce();
    module.completion(accepted);

    QCOMPARE(project.tdoa()->getAllSchedules().size(), schedules);
    QCOMPARE(project.tdoa()->getSelectedSchedule() == project.source, sourceSelected);
    QCOMPARE(slotsOf(project.source), sourceSlots);
    QVERIFY(project.tdoa()->getAllSchedules().contains(project.source));
    // After the copy is dropped the module must not go on handing out a pointer to it.
    if (clone && !accepted)
        QVERIFY(!module.getResultSchedule());
}

// The user can select another schedule while a run is going on. The run has to stay with the
// schedule it began with and not ask the model for the selected one again.
void TestAutoScheduleRenumberModule::selectingAnotherScheduleDuringARunLeavesItUntouched()
{
    Project project;
    // Starts in 9B like the source, so a run that strayed to it would show as a changed slot.
    TDOASchedule *other = project.fixture.addSchedule(QStringLiteral("Other"), false);
    project.fixture.connect(other, QStringLiteral("A"), QStringLiteral("B"), 1, QStringLiteral("9B"));
    AutoScheduleRenumberModule module(nullptr, true);
    ModuleRecorder recorder(&module);
    module.preparation();
    module.setRadius(30);
    // The topic reaches the GUI thread before the run reads the schedule it renumbers.
    connect(&module, &IAutoScheduleModule::TopicChanged, project.tdoa(),
            [&] { project.tdoa()->selectSchedule(other); });
    // The selection changes during this call, after the copy was made and before its slots are
    // written.
    recorder.runOnce();

    QCOMPARE(project.tdoa()->getSelectedSchedule(), other);
    QCOMPARE(slotsOf(other), QStringLiteral("9B"));
    QCOMPARE(slotsOf(module.getResultSchedule()), QStringLiteral("0A 0A 0B"));
}

// The copy disappears between the start of the run and the moment the run would read it, so the
// module must notice that its target is gone.
void TestAutoScheduleRenumberModule::copyDestroyedDuringARun()
{
    Project project;
    AutoScheduleRenumberModule module(nullptr, true);
    ModuleRecorder recorder(&module);
    module.preparation();
    connect(&module, &IAutoScheduleModule::TopicChanged, project.tdoa(), [&] {
        // A run selects its new copy before the topic is sent, so the selected schedule is the
        // copy here and not the source.
        TDOASchedule *copy = project.tdoa()->getSelectedSchedule();
        project.tdoa()->removeSchedule(copy);
        project.tdoa()->deleteSchedule(copy);
    });
    recorder.runOnce();

    QCOMPARE(project.tdoa()->getAllSchedules(), QList<TDOASchedule *>{project.source});
    // No steps and no closing number: with nothing to renumber, the run goes straight to its end.
    QVERIFY(recorder.steps.isEmpty());
    QCOMPARE(recorder.events.last(), QStringLiteral("Label"));
    // Cancelling usually removes the copy. Here it is already gone, so this call must neither use
    // it nor fail to leave the source selected.
    module.completion(false);
    QCOMPARE(project.tdoa()->getSelectedSchedule(), project.source);
}

// A stop can arrive before the module's thread has begun its work. It must still hold when the
// thread gets there and not be reset by the start.
void TestAutoScheduleRenumberModule::stopRightAfterStartIsKept()
{
    Project project;
    AutoScheduleRenumberModule module(nullptr, true);
    ModuleRecorder recorder(&module);
    module.preparation();
    recorder.events.clear();
    module.startRun();
    module.stop();
    module.waitForFinished();
    // Signals from the module's thread wait as posted events in this one. Without delivering them,
    // "Finished" could be missing from the record.
    QCoreApplication::sendPostedEvents();

    // There is no topic between start and finish, so the run ended before its first task, and no
    // copy was made. A run stopped this way is not counted either.
    QCOMPARE(recorder.events, (QStringList{"Started 100", "Label", "Finished", "Label"}));
    QCOMPARE(project.tdoa()->getAllSchedules(), QList<TDOASchedule *>{project.source});
    QCOMPARE(module.getRunCount(), 0);
    QCOMPARE(slotsOf(project.source), QStringLiteral("9B 9B 9B"));
}

void TestAutoScheduleRenumberModule::runWithoutSourceChangesNothing_data()
{
    QTest::addColumn<bool>("clone");
    QTest::newRow("copy") << true;
    QTest::newRow("in place") << false;
}

void TestAutoScheduleRenumberModule::runWithoutSourceChangesNothing()
{
    QFETCH(bool, clone);
    Project project;
    // Done before the module is created, so neither construction nor preparation() has a selected
    // schedule to take up.
    project.tdoa()->selectSchedule(nullptr);
    NotificationLog notifications(project.tdoa());
    AutoScheduleRenumberModule module(nullptr, clone);
    ModuleRecorder recorder(&module);
    module.preparation();
    recorder.runOnce();
    module.completion(false);

    // Start and finish are still sent, so a dialog waiting for the end is released. The number is
    // missing because there is no schedule to take it from.
    QCOMPARE(recorder.withoutSteps(),
             (QStringList{"Label", "Started 100", "Label", "Topic Calculate slot numbers", "Finished", "Label"}));
    QVERIFY(recorder.steps.isEmpty());
    // Not one model notification: no empty schedule is added, selected or updated, with a copy or
    // in place.
    QVERIFY(notifications.threads.isEmpty());
    QCOMPARE(project.tdoa()->getAllSchedules(), QList<TDOASchedule *>{project.source});
    QCOMPARE(slotsOf(project.source), QStringLiteral("9B 9B 9B"));
    // The label shows a dash where the schedule's name would be.
    QVERIFY(recorder.labels.first().contains(QStringLiteral("<td>Schedule:</td><td style = \"padding-left: 1em;\"><b>-</b>")));
}

// Gathers connectors that cannot be coloured and checks that a run leaves their slots and ends as
// they were.
void TestAutoScheduleRenumberModule::itemsOutOfColouring()
{
    AutoScheduleFixture fixture;
    fixture.addAnchor(QStringLiteral("A"), 0, 0);
    fixture.addAnchor(QStringLiteral("B"), 50000, 0);
    // This anchor exists but is marked deleted, which has to count the same as the unknown "X"
    // used below.
    fixture.addAnchor(QStringLiteral("Gone"), 0, 0)->setDeleteFlag(true);
    TDOASchedule *schedule = fixture.addSchedule(QStringLiteral("Main"));
    // Both ends are valid, so it is the dimension of 5 that keeps this one out.
    TDOAScheduleItem *flat = fixture.connect(schedule, QStringLiteral("A"), QStringLiteral("B"), 5, QStringLiteral("4B"));
    TDOAScheduleItem *missing = fixture.connect(schedule, QStringLiteral("A"), QStringLiteral("X"), 1, QStringLiteral("5B"));
    TDOAScheduleItem *deleted =
        fixture.connect(schedule, QStringLiteral("A"), QStringLiteral("Gone"), 1, QStringLiteral("6B"));
    TDOAScheduleItem *textSlot = fixture.connect(schedule, QStringLiteral("A"), QStringLiteral("B"), 1);
    // Replaces the number with text, to check that a value that is no number is left alone and not
    // turned into 0.
    textSlot->insert(QStringLiteral("slot_no"), QStringLiteral("seven"));
    // Empty ends and a dimension of -1: neither may be filled in by the run.
    TDOAScheduleItem *noEnds = fixture.connect(schedule, QString(), QString(), -1, QStringLiteral("2A"));

    AutoScheduleRenumberModule module(nullptr, false);
    ModuleRecorder recorder(&module);
    module.preparation();
    recorder.runOnce();

    // No connector qualifies, so there is no work to report progress on.
    QVERIFY(recorder.steps.isEmpty());
    // The model's normalisation still applies: a dimension above 1 has no section.
    QCOMPARE(flat->getSlot(), QStringLiteral("4"));
    QCOMPARE(missing->getSlot(), QStringLiteral("5B"));
    QCOMPARE(deleted->getSlot(), QStringLiteral("6B"));
    QCOMPARE(textSlot->value(QStringLiteral("slot_no")), QVariant(QStringLiteral("seven")));
    QCOMPARE(noEnds->getSlot(), QStringLiteral("2A"));
    QCOMPARE(noEnds->getDimension(), -1);
    // The number is the highest in the schedule, not just among renumbered items: 6 from "6B",
    // over 4, 5 and 2, with "seven" not counted.
    QCOMPARE(recorder.events.last(), QStringLiteral("Number 6"));
}

// In the chain, A>B conflicts with B>C at B and with C>D because B and C are 50 m apart. D>E is
// 100 m from B and may use the first colour again, which gives three colours for four connectors.
void TestAutoScheduleRenumberModule::sharedAnchorsNeverShareASlot_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("clone");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("expected");
    // A copy and a run in place must give the same slots, so each layout and version is tested
    // both ways, eight rows in all.
    for (const bool clone : {true, false}) {
        const char *flow = clone ? "copy" : "in place";
        // Version 2 keeps its slot halves.
        QTest::addRow("v2 chain, %s", flow) << 2 << clone << "chain" << "0A 0B 1A 0A";
        QTest::addRow("v2 star, %s", flow) << 2 << clone << "star" << "0A 0B 1A 1B";
        // Version 1 has no halves: every colour is a slot of its own.
        QTest::addRow("v1 chain, %s", flow) << 1 << clone << "chain" << "0 1 2 0";
        QTest::addRow("v1 star, %s", flow) << 1 << clone << "star" << "0 1 2 3";
    }
}

void TestAutoScheduleRenumberModule::sharedAnchorsNeverShareASlot()
{
    QFETCH(int, version);
    QFETCH(bool, clone);
    QFETCH(QString, layout);
    QFETCH(QString, expected);
    SharedAnchors project(version, layout);
    AutoScheduleRenumberModule module(nullptr, clone);
    ModuleRecorder recorder(&module);
    module.preparation();
    module.setRadius(30);
    recorder.runOnce();
    // Saved, so the result is still in the project for the checks that follow, with a copy as
    // well.
    module.completion(true);

    TDOASchedule *result = module.getResultSchedule();
    QVERIFY(result);
    QCOMPARE(result == project.source, !clone);
    QCOMPARE(slotsOf(result), expected);
    const QList<TDOAScheduleItem *> items = result->getItems();
    for (int i = 0; i < items.size(); ++i) {
        // Checks the rule apart from the expected text: two connectors with a common end must have
        // different slots, whatever numbers were given.
        const QSet<QString> ends{items.at(i)->getString("src_uid"), items.at(i)->getString("dst_uid")};
        // Begins after i, so a pair is compared once and an item never with itself.
        for (int j = i + 1; j < items.size(); ++j) {
            if (ends.contains(items.at(j)->getString("src_uid")) || ends.contains(items.at(j)->getString("dst_uid")))
                QVERIFY2(items.at(i)->getSlot() != items.at(j)->getSlot(), qPrintable(items.at(i)->getSlot()));
        }
    }
    // The label's number is the largest written.
    QCOMPARE(recorder.events.last(), QStringLiteral("Number %1").arg(result->getMaxNumber()));

    // The project's own check of shared slots finds nothing.
    QList<Anchor *> anchors = project.fixture.nodes()->getAnchors();
    // Uses the same radius of 30 as the run. With a larger one the checker would find overlaps
    // that the renumbering was not asked to avoid, such as A>B and D>E, which share a slot.
    const DuplicateSlotNumbersChecker checker(*result, anchors, 30, {});
    QVERIFY(checker.getResult().isEmpty());
}

MORVANDE_TEST_MAIN(TestAutoScheduleRenumberModule)
#include "tst_autoschedulerenumbermodule.moc"
