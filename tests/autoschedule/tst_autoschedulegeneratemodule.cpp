/*
 * Runs the auto-schedule module against a small in-memory site and checks the connectors it
 * creates, their slots, the progress events and the dialog texts. The tests with a project add
 * coverage layers, call preparation() so the module picks up the selected schedule, and then let a
 * recorder run the module once or twice. Items are first inserted with provisional slots and then
 * renumbered by radius, so an insert log captures the early slots while the final ones are read
 * from the result schedule. Layers must be in place before the run, because both the connectors
 * and the step total follow from them.
 */
#include "autoschedule/autoschedulegeneratemodule.h"
#include "document/coveragemodel.h"
#include "document/document.h"
#include "document/location.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "support/autoschedulefixture.h"
#include "support/coveragetesting.h"
#include "support/testenvironment.h"

#include <QRegularExpression>
#include <QThread>
#include <QtTest>

#include <algorithm>

namespace {

// "src>dst" per item.
QString linksOf(const TDOASchedule *schedule)
{
    // The links keep the schedule's item order, so comparisons with this string check order as
    // well as content. A 0D connector has the same anchor at both ends and reads "A>A".
    QStringList links;
    for (const TDOAScheduleItem *item : schedule->getItems())
        links.append(item->getString(QStringLiteral("src_uid")) + QLatin1Char('>')
                     + item->getString(QStringLiteral("dst_uid")));
    return links.join(QLatin1Char(' '));
}

// Site "Plant" (current) with area "Hall"; anchors A (1 m from the origin), B (50 m away),
// C, D, E down a corridor 10 m apart; the selected schedule "Main" joins A and B. Layers are
// added by the tests.
struct Project
{
    Project()
    {
        Location *plant = fixture.addSite(QStringLiteral("Plant"));
        hall = fixture.addArea(plant, QStringLiteral("Hall"));
        fixture.places()->setCurrentObject(plant);
        // Coordinates are millimetres, so {1000, 0} is 1 m from the origin. A 5000 circle at the
        // origin holds only A, and one at (50000, 0) holds only B, which makes the expected links
        // unambiguous.
        const QList<QPair<QString, QPoint>> anchors{{"A", {1000, 0}},
                                                    {"B", {50000, 0}},
                                                    {"C", {0, 20000}},
                                                    {"D", {0, 30000}},
                                                    {"E", {0, 40000}}};
        for (const auto &anchor : anchors)
            fixture.addAnchor(anchor.first, anchor.second.x(), anchor.second.y(), hall->getUID());
        source = fixture.addSchedule(QStringLiteral("Main"));
        fixture.connect(source, QStringLiteral("A"), QStringLiteral("B"), 1, QStringLiteral("4A"));
        // Building the schedule counts as a change. Clearing the flags here lets a test use
        // isChanged() to prove that a run left "Main" alone.
        source->clearChangedFlags();
    }

    CoverageLayer *addCircle(const QPoint &centre, int radius, int margin = 0, bool exclusion = false)
    {
        // A 0D layer has a single point, its centre. Radius and margin are set before insertion,
        // so the model takes in a finished layer.
        CoverageLayer *layer = makeCoverageLayer(QStringLiteral("0D"), {centre}, hall->getUID(), exclusion);
        layer->setRadius(radius);
        layer->setMargin(margin);
        coverage()->insertLayer(nullptr, layer, false);
        return layer;
    }

    // The corridor around C, D and E, its ribbon from (0, 20 m) down to (0, 40 m) or back up.
    CoverageLayer *addCorridor(bool down = true)
    {
        // The outline spans x from -2 m to 2 m and y from 18 m to 42 m, which leaves C, D and E
        // inside with 2 m to spare at the ends. A and B lie outside it.
        CoverageLayer *layer = makeCoverageLayer(
                QStringLiteral("1D"), {{-2000, 18000}, {2000, 18000}, {2000, 42000}, {-2000, 42000}}, hall->getUID());
        // The ribbon's direction sets the order in which the anchors are linked: downwards gives
        // C>D and then D>E.
        layer->setRibbon(down ? QList<QPoint>{{0, 20000}, {0, 40000}} : QList<QPoint>{{0, 40000}, {0, 20000}});
        layer->setMargin(1000);
        coverage()->insertLayer(nullptr, layer, false);
        return layer;
    }

    // A 2D layer yields no connectors and no steps of its own, but it does count in the label and
    // in the announced step total.
    void addPolygon()
    {
        coverage()->insertLayer(nullptr, makeCoverageLayer(QStringLiteral("2D"), squareAt(0, 0, 60000), hall->getUID()),
                                false);
    }

    CoverageModel *coverage() const { return fixture.document()->getCoverageModel(); }
    TDOAModel *tdoa() const { return fixture.tdoa(); }
    QList<TDOASchedule *> autoSchedules() const
    {
        QList<TDOASchedule *> found;
        for (TDOASchedule *schedule : tdoa()->getAllSchedules()) {
            // Matching the prefix rather than the whole name also finds a second generated
            // schedule whose name has something appended, so comparing this list with one entry
            // rules out such duplicates.
            if (schedule->getName().startsWith(AutoScheduleGenerateModule::ScheduleName))
                found.append(schedule);
        }
        return found;
    }

    AutoScheduleFixture fixture;
    SubLocation *hall = nullptr;
    TDOASchedule *source = nullptr;
};

// The slots items had when the model took them in, before any renumbering, and the threads
// the model's notifications came from.
struct InsertLog
{
    // The lambdas hold this object's address, so a copy of the log would receive nothing. Create
    // the log before the run, because slots seen afterwards are already renumbered.
    explicit InsertLog(TDOAModel *model)
    {
        QObject::connect(model, &TDOAModel::NotifyScheduleItemEvent, model,
                         [this](eNotify code, TDOAScheduleItem *item) {
                             // The direct connection runs this lambda in the emitting thread, so
                             // currentThread() names the real sender. A queued delivery would run
                             // it in the model's thread and hide a notification sent from
                             // elsewhere.
                             threads.append(QThread::currentThread());
                             if (code == Insert && item)
                                 insertedSlots.append(item->getSlot());
                             // The hook runs after the slot is recorded and while the insertion is
                             // still being notified. That lets a test step in at an exact point in
                             // the middle of a layer.
                             if (code == Insert && onInsert)
                                 onInsert();
                         },
                         Qt::DirectConnection);
        QObject::connect(model, &TDOAModel::NotifyScheduleEvent, model,
                         [this] { threads.append(QThread::currentThread()); }, Qt::DirectConnection);
    }
    bool allOnGuiThread() const
    {
        // An empty log passes as well, so this says something only when the test also shows that
        // insertions took place.
        return std::all_of(threads.begin(), threads.end(), [](QThread *thread) { return thread == qApp->thread(); });
    }

    QStringList insertedSlots;
    QList<QThread *> threads;
    // An empty function means no hook; assigning nullptr removes one between runs.
    std::function<void()> onInsert;
};

// The titles of the label's rows, in order ("" for the empty row).
QStringList rowTitles(const QString &label)
{
    QStringList titles;
    // Only the first cell of a row is captured, so values in later cells do not appear. The <td/>
    // alternative leaves the group unset, and captured(1) then gives a null string, which compares
    // equal to "".
    const QRegularExpression row(QStringLiteral("<tr>(?:<td>([^<]*)</td>|<td/>)"));
    auto match = row.globalMatch(label);
    while (match.hasNext())
        titles.append(match.next().captured(1));
    return titles;
}

} // namespace

// The class has no fields: each test builds its own objects, so none depends on the result of
// another. Where there is a project it is declared before the module and recorder, so those two
// are destroyed first. Qt Test calls a slot ending in _data before the test of the same name and
// repeats that test for each row.
class TestAutoScheduleGenerateModule : public QObject
{
    Q_OBJECT

private slots:
    void dialogAdaptationsFollowTheRunCount();
    void firstRunGeneratesAndRenumbers();
    void slotsContinueAcrossLayers_data();
    void slotsContinueAcrossLayers();
    void joinedPairsGetNoSecondItem();
    void laterRunsOnlyRenumber();
    void resultDeletedBetweenRuns();
    void stoppedFirstRunDoesNotCount();
    void completion_data();
    void completion();
    void itemsStayInTheResultWhenTheUserSelectsAnotherSchedule();
    void labelHasTheTwoTables();
    void withoutDocumentNothingHappens();
};

void TestAutoScheduleGenerateModule::dialogAdaptationsFollowTheRunCount()
{
    Project project;
    project.addCircle({0, 0}, 5000);
    AutoScheduleGenerateModule module;
    ModuleRecorder recorder(&module);
    module.preparation();
    QCOMPARE(module.getTitle(), QStringLiteral("Auto-schedule"));
    QCOMPARE(module.getStartText(), QStringLiteral("Generate"));
    QVERIFY(module.isAutoStart());
    QVERIFY(!module.hasAdjustments());
    QVERIFY(!module.hasVariables());
    QVERIFY(!module.showResult(nullptr));

    recorder.runOnce();
    QCOMPARE(module.getRunCount(), 1);
    // Once a full run has counted, the start text is empty and adjustments become available, since
    // later runs only renumber with changed settings.
    QVERIFY(module.getStartText().isEmpty());
    QVERIFY(module.hasAdjustments());
}

void TestAutoScheduleGenerateModule::firstRunGeneratesAndRenumbers()
{
    Project project;
    project.addCircle({0, 0}, 5000);
    project.addCircle({50000, 0}, 5000, 0, true); // an exclusion around B takes no part
    project.addCircle({500000, 0}, 5000);         // no anchor inside: no item, but a step
    project.addCorridor();
    project.addPolygon();
    InsertLog inserts(project.tdoa());
    AutoScheduleGenerateModule module;
    ModuleRecorder recorder(&module);
    module.preparation();
    // The schedule selected during preparation becomes the source. The run then selects its own
    // result, so the source has to be remembered from here.
    QCOMPARE(module.getSourceSchedule(), project.source);

    recorder.runOnce();

    TDOASchedule *result = module.getResultSchedule();
    QVERIFY(result);
    QCOMPARE(result->getName(), QStringLiteral("Auto-schedule"));
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. Lists with one entry do without them.
    QCOMPARE(project.tdoa()->getAllSchedules(), (QList<TDOASchedule *>{project.source, result}));
    QCOMPARE(project.tdoa()->getSelectedSchedule(), result);
    QVERIFY(result->isInserted());
    QCOMPARE(linksOf(result), QStringLiteral("A>A C>D D>E"));
    // Provisional slots start at 1A and fill both halves of a number before moving on, whatever
    // slots the source schedule uses: its item sits in 4A.
    QCOMPARE(inserts.insertedSlots, (QStringList{"1A", "1B", "2A"}));

    const TDOAScheduleItem *single = result->getItems().at(0);
    QCOMPARE(single->value(QStringLiteral("dimension")).toInt(), 0);
    // The 0D item's margin is the circle's reach, here radius 5000 with margin 0. The linear items
    // below take the corridor's own margin of 1000.
    QCOMPARE(single->value(QStringLiteral("margin")).toInt(), 5000);
    QCOMPARE(single->value(QStringLiteral("edge_type")).toInt(), 0);
    const TDOAScheduleItem *linear = result->getItems().at(1);
    QCOMPARE(linear->value(QStringLiteral("dimension")).toInt(), 1);
    QCOMPARE(linear->value(QStringLiteral("margin")).toInt(), 1000);
    QCOMPARE(linear->value(QStringLiteral("edge_type")).toInt(), 0);

    // Renumbered at 70 m: all three are adjacent, so they take three slot halves from 0A.
    QStringList renumbered;
    for (const TDOAScheduleItem *item : result->getItems())
        renumbered.append(item->getSlot());
    // Sorting leaves open which connector gets which half; only the set of slots in use is fixed.
    std::sort(renumbered.begin(), renumbered.end());
    QCOMPARE(renumbered, (QStringList{"0A", "0B", "1A"}));
    QCOMPARE(linksOf(project.source), QStringLiteral("A>B"));
    QVERIFY(!project.source->isChanged());

    // Two 0D, one 1D and one 2D layer, then the renumbering's 100 steps on top.
    QCOMPARE(recorder.withoutSteps(), (QStringList{"Label", "Started 104", "Label", "Topic 0D zones", "Topic 1D zones",
                                                   "Topic Renumbering", "Finished", "Label", "Number 1"}));
    // The two circles and the corridor advance one step each, and renumbering adds 100, ending at
    // 103. The total of 104 also counts the polygon, which takes no step.
    QCOMPARE(recorder.steps.mid(0, 3), (QList<int>{1, 2, 3}));
    QVERIFY(std::is_sorted(recorder.steps.begin(), recorder.steps.end()));
    QCOMPARE(recorder.steps.last(), 103);
    QCOMPARE(module.getRunCount(), 1);
    QVERIFY2(inserts.allOnGuiThread(), "a model notification came from the module's thread");
}

void TestAutoScheduleGenerateModule::slotsContinueAcrossLayers_data()
{
    QTest::addColumn<int>("tdoaVersion");
    QTest::addColumn<QStringList>("inserted");
    QTest::newRow("sections") << 2 << QStringList{"1A", "1B", "2A", "2B"};
    // The model drops the sections: a layer's items share numbers, the next starts afresh.
    QTest::newRow("no sections") << 1 << QStringList{"1", "2", "3", "3"};
}

void TestAutoScheduleGenerateModule::slotsContinueAcrossLayers()
{
    QFETCH(int, tdoaVersion);
    QFETCH(QStringList, inserted);
    Project project;
    // Set the version before the run, because the result schedule is created with it and the slot
    // texts depend on it.
    project.tdoa()->setTDOAVersion(tdoaVersion);
    project.addCircle({0, 0}, 5000);
    project.addCircle({50000, 0}, 5000);
    project.addCorridor();
    InsertLog inserts(project.tdoa());
    AutoScheduleGenerateModule module;
    ModuleRecorder recorder(&module);
    module.preparation();

    recorder.runOnce();

    QCOMPARE(module.getResultSchedule()->getTDOAVersion(), tdoaVersion);
    QCOMPARE(linksOf(module.getResultSchedule()), QStringLiteral("A>A B>B C>D D>E"));
    QCOMPARE(inserts.insertedSlots, inserted);
}

void TestAutoScheduleGenerateModule::joinedPairsGetNoSecondItem()
{
    Project project;
    // Two circles choosing A, and the corridor twice in opposite directions.
    project.addCircle({0, 0}, 5000);
    // A is 1 m from this centre, so the circle picks the anchor that the first one has already
    // joined.
    project.addCircle({2000, 0}, 5000, 3000);
    project.addCorridor(true);
    project.addCorridor(false);
    AutoScheduleGenerateModule module;
    ModuleRecorder recorder(&module);
    module.preparation();

    recorder.runOnce();

    // The upward corridor meets the same pairs reversed, such as D>C for C>D, and adds nothing: a
    // pair counts as joined in either direction.
    QCOMPARE(linksOf(module.getResultSchedule()), QStringLiteral("A>A C>D D>E"));
}

void TestAutoScheduleGenerateModule::laterRunsOnlyRenumber()
{
    Project project;
    project.addCircle({0, 0}, 5000);
    project.addCorridor();
    AutoScheduleGenerateModule module;
    ModuleRecorder recorder(&module);
    module.preparation();
    recorder.runOnce();
    TDOASchedule *result = module.getResultSchedule();

    recorder.events.clear();
    recorder.steps.clear();
    // The radius is in metres. Changing it between runs is the adjustment that a later run applies
    // to the existing items.
    module.setRadius(1);
    recorder.runOnce();

    QCOMPARE(module.getResultSchedule(), result);
    QCOMPARE(project.autoSchedules(), QList<TDOASchedule *>{result});
    QCOMPARE(linksOf(result), QStringLiteral("A>A C>D D>E"));
    // At 1 m only D's two connectors touch each other.
    QStringList renumbered;
    for (const TDOAScheduleItem *item : result->getItems())
        renumbered.append(item->getSlot());
    // A>A and C>D are far enough apart to share 0A, while D>E has to move to 0B because it shares
    // D with C>D. Order matters here, unlike in the 70 m case.
    QCOMPARE(renumbered, (QStringList{"0A", "0A", "0B"}));
    // No label precedes the start because preparation is not repeated, and no zone topics appear
    // because generation is skipped. The total is therefore the 100 renumbering steps alone.
    QCOMPARE(recorder.withoutSteps(),
             (QStringList{"Started 100", "Label", "Topic Renumbering", "Finished", "Label", "Number 0"}));
    QCOMPARE(recorder.steps.last(), 100);
    QCOMPARE(module.getRunCount(), 2);
}

void TestAutoScheduleGenerateModule::resultDeletedBetweenRuns()
{
    Project project;
    project.addCircle({0, 0}, 5000);
    AutoScheduleGenerateModule module;
    ModuleRecorder recorder(&module);
    module.preparation();
    recorder.runOnce();
    TDOASchedule *result = module.getResultSchedule();
    // Selecting "Main" first means the schedule being deleted is not the selected one. The result
    // pointer must not be dereferenced after the deletion.
    project.tdoa()->selectSchedule(project.source);
    project.tdoa()->deleteSchedule(result);

    recorder.events.clear();
    recorder.runOnce();

    // The run count is already 1, so this run only renumbers and does not create the schedule
    // again. With nothing to renumber, no number is reported.
    QVERIFY(project.autoSchedules().isEmpty());
    QCOMPARE(recorder.withoutSteps(),
             (QStringList{"Started 100", "Label", "Topic Renumbering", "Finished", "Label"}));
    module.completion(false);
    QCOMPARE(project.tdoa()->getAllSchedules(), QList<TDOASchedule *>{project.source});
    QCOMPARE(project.tdoa()->getSelectedSchedule(), project.source);
}

void TestAutoScheduleGenerateModule::stoppedFirstRunDoesNotCount()
{
    Project project;
    project.addCircle({0, 0}, 5000);
    project.addCircle({50000, 0}, 5000);
    project.addCorridor();
    InsertLog inserts(project.tdoa());
    AutoScheduleGenerateModule module;
    ModuleRecorder recorder(&module);
    module.preparation();
    // Break while the first circle's connector goes in: the step ends with that layer, the
    // other circle is left for the next run.
    inserts.onInsert = [&module] { module.stop(); };

    recorder.runOnce();

    TDOASchedule *result = module.getResultSchedule();
    QVERIFY(result);
    QCOMPARE(linksOf(result), QStringLiteral("A>A"));
    // A stopped run leaves the count at 0, which keeps the module in its generating state. The
    // total was 2 circles + 1 corridor + 100 = 103, but the corridor and renumbering topics were
    // never reached.
    QCOMPARE(module.getRunCount(), 0);
    QCOMPARE(module.getStartText(), QStringLiteral("Generate"));
    QCOMPARE(recorder.withoutSteps(),
             (QStringList{"Label", "Started 103", "Label", "Topic 0D zones", "Finished", "Label", "Number 1"}));

    // The next run generates again into the same schedule.
    inserts.onInsert = nullptr;
    recorder.events.clear();
    recorder.runOnce();

    QCOMPARE(module.getResultSchedule(), result);
    QCOMPARE(project.autoSchedules(), QList<TDOASchedule *>{result});
    QCOMPARE(linksOf(result), QStringLiteral("A>A B>B C>D D>E"));
    // The log covers both runs: 1A comes from the stopped one, and the second continues at 1B. A>A
    // is already joined, so it is not inserted again.
    QCOMPARE(inserts.insertedSlots, (QStringList{"1A", "1B", "2A", "2B"}));
    QCOMPARE(recorder.events.first(), QStringLiteral("Started 103"));
    QCOMPARE(module.getRunCount(), 1);
}

void TestAutoScheduleGenerateModule::completion_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::newRow("saved") << true;
    QTest::newRow("cancelled") << false;
}

void TestAutoScheduleGenerateModule::completion()
{
    QFETCH(bool, accepted);
    Project project;
    project.addCircle({0, 0}, 5000);
    AutoScheduleGenerateModule module;
    ModuleRecorder recorder(&module);
    module.preparation();
    recorder.runOnce();
    TDOASchedule *result = module.getResultSchedule();

    module.completion(accepted);

    if (accepted) {
        QCOMPARE(project.autoSchedules(), QList<TDOASchedule *>{result});
        QCOMPARE(project.tdoa()->getSelectedSchedule(), result);
        QCOMPARE(module.getResultSchedule(), result);
    } else {
        QVERIFY(project.autoSchedules().isEmpty());
        QCOMPARE(project.tdoa()->getAllSchedules(), QList<TDOASchedule *>{project.source});
        QCOMPARE(project.tdoa()->getSelectedSchedule(), project.source);
        // After cancelling, the module has let go of its result, and the local pointer refers to a
        // deleted schedule; only its absence may be checked.
        QVERIFY(!module.getResultSchedule());
    }
}

void TestAutoScheduleGenerateModule::itemsStayInTheResultWhenTheUserSelectsAnotherSchedule()
{
    Project project;
    project.addCircle({0, 0}, 5000);
    project.addCorridor();
    InsertLog inserts(project.tdoa());
    AutoScheduleGenerateModule module;
    ModuleRecorder recorder(&module);
    module.preparation();
    // The user picks "Main" in the schedule editor right after the first item arrived.
    bool selected = false;
    inserts.onInsert = [&] {
        // The guard makes this a single selection. Repeating it on each insertion would hide a
        // module that selects its own schedule again for later items.
        if (!selected) {
            selected = true;
            project.tdoa()->selectSchedule(project.source);
        }
    };

    recorder.runOnce();

    TDOASchedule *result = module.getResultSchedule();
    QCOMPARE(linksOf(result), QStringLiteral("A>A C>D D>E"));
    QCOMPARE(linksOf(project.source), QStringLiteral("A>B"));
    QVERIFY(!project.source->isChanged());
    // The user's choice outlasts the run: neither the remaining insertions nor the renumbering
    // selects the result again.
    QCOMPARE(project.tdoa()->getSelectedSchedule(), project.source);
}

void TestAutoScheduleGenerateModule::labelHasTheTwoTables()
{
    Project project;
    project.addCircle({0, 0}, 5000);
    project.addCorridor();
    project.addPolygon();
    AutoScheduleGenerateModule module;
    ModuleRecorder recorder(&module);
    module.preparation();

    const QStringList titles{"Schedule:", "Site:", "Areas:", "", "Coverage segments:", "Anchors:", "Connectors:"};
    // Preparation alone emits one label, so the dialog has content before anything is generated.
    QCOMPARE(recorder.labels.size(), 1);
    QCOMPARE(rowTitles(recorder.labels.first()), titles);
    QCOMPARE(recorder.labels.first().count(QStringLiteral("<table>")), 2);
    QVERIFY(recorder.labels.first().contains(QStringLiteral("<b>0D - 1, 1D - 1, 2D - 1</b>")));
    QVERIFY(recorder.labels.first().contains(QStringLiteral("<b>5</b>")));

    recorder.runOnce();

    const QString last = recorder.labels.last();
    QCOMPARE(rowTitles(last), titles);
    QVERIFY(last.contains(QStringLiteral("<b>Auto-schedule</b>")));
    QVERIFY(last.contains(QStringLiteral("<b>Plant</b>")));
    QVERIFY(last.contains(QStringLiteral("<b>Hall</b>")));
    // Connectors are counted by dimension: A>A is the one 0D item, C>D and D>E are the two 1D
    // items.
    QVERIFY(last.contains(QStringLiteral("<b>0D - 1, 1D - 2</b>")));
    QCOMPARE(last, module.makeLabel());
}

void TestAutoScheduleGenerateModule::withoutDocumentNothingHappens()
{
    AutoScheduleGenerateModule module;
    ModuleRecorder recorder(&module);
    module.preparation();

    recorder.runOnce();

    QVERIFY(!module.getResultSchedule());
    // A first run passes through its topics even with no layers, so the total is 0 + 100. Without
    // a result schedule no number follows.
    QCOMPARE(recorder.withoutSteps(), (QStringList{"Label", "Started 100", "Label", "Topic 0D zones",
                                                   "Topic 1D zones", "Topic Renumbering", "Finished", "Label"}));
    // Cancelling with no result to remove must simply return.
    module.completion(false);
}

// The test class is defined in this source file, so its moc output is included below, where the
// class is already complete.
MORVANDE_TEST_MAIN(TestAutoScheduleGenerateModule)
#include "tst_autoschedulegeneratemodule.moc"
