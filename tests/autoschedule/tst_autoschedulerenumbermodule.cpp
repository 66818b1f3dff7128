#include "autoschedule/autoschedulerenumbermodule.h"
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
        source->clearChangedFlags();
    }

    TDOAModel *tdoa() const { return fixture.tdoa(); }

    AutoScheduleFixture fixture;
    TDOASchedule *source = nullptr;
};

// Notes which thread each model notification comes from, and the items announced updated.
struct NotificationLog
{
    explicit NotificationLog(TDOAModel *model)
    {
        auto note = [this] { threads.append(QThread::currentThread()); };
        QObject::connect(model, &TDOAModel::NotifyScheduleEvent, model, note, Qt::DirectConnection);
        QObject::connect(model, &TDOAModel::EntityChanged, model, note, Qt::DirectConnection);
        QObject::connect(model, &TDOAModel::NotifyScheduleItemEvent, model,
                         [this, note](eNotify code, TDOAScheduleItem *item) {
                             note();
                             if (code == Update)
                                 updated.append(item);
                         },
                         Qt::DirectConnection);
    }
    bool allOnGuiThread() const
    {
        return std::all_of(threads.begin(), threads.end(),
                           [](QThread *thread) { return thread == qApp->thread(); });
    }

    QList<QThread *> threads;
    QList<TDOAScheduleItem *> updated;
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
};

void TestAutoScheduleRenumberModule::keepsTheBaseDialogAdaptations()
{
    AutoScheduleRenumberModule module(nullptr, true);
    QCOMPARE(module.getTitle(), QStringLiteral("Auto-schedule"));
    QVERIFY(module.getStartText().isEmpty());
    QVERIFY(!module.isAutoStart());
    QVERIFY(module.hasAdjustments());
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
    const QString indent = QStringLiteral("<td style = \"padding-left: 1em;\">");
    const QString expected = QStringLiteral("<table>\n"
                                            "\t<tr><td>Schedule:</td>%1<b>Main</b></td></tr>\n"
                                            "\t<tr><td>Site:</td>%1<b>Plant</b></td></tr>\n"
                                            "\t<tr><td>Area(s):</td>%1<b>Hall</b></td></tr>\n"
                                            "\t<tr><td/></tr>\n"
                                            "</table>\n"
                                            "<table>\n"
                                            "\t<tr><td>Coverage segments:</td>%1<b>0D - 1, 1D - 1</b></td></tr>\n"
                                            "\t<tr><td>Anchors:</td>%1<b>5</b></td></tr>\n"
                                            "\t<tr><td>Connectors:</td>%1<b>1D - 3</b></td></tr>\n"
                                            "\t<tr><td>Original max. slot number:</td>%1<b>9</b></td></tr>\n"
                                            "</table>\n")
                                 .arg(indent);
    QCOMPARE(module.makeLabel(), expected);
    QCOMPARE(recorder.labels, QStringList{expected});
}

void TestAutoScheduleRenumberModule::cloneRunRenumbersACopy()
{
    Project project;
    NotificationLog notifications(project.tdoa());
    AutoScheduleRenumberModule module(nullptr, true);
    ModuleRecorder recorder(&module);
    module.preparation();
    QCOMPARE(module.getSourceSchedule(), project.source);
    QVERIFY(!module.getResultSchedule());

    module.setRadius(30);
    recorder.runOnce();
    TDOASchedule *copy = module.getResultSchedule();
    QVERIFY(copy);
    QVERIFY(copy != project.source);
    QCOMPARE(project.tdoa()->getAllSchedules(), (QList<TDOASchedule *>{project.source, copy}));
    QCOMPARE(project.tdoa()->getSelectedSchedule(), copy);
    QCOMPARE(copy->getName(), QStringLiteral("Main (2)"));
    QVERIFY(copy->isInserted());
    QVERIFY(copy->isChanged());
    QCOMPARE(slotsOf(copy), QStringLiteral("0A 0A 0B"));
    QCOMPARE(slotsOf(project.source), QStringLiteral("9B 9B 9B"));
    QVERIFY(!project.source->isChanged());
    QCOMPARE(recorder.withoutSteps(), (QStringList{"Label", "Started 100", "Label", "Topic Calculate slot numbers",
                                                   "Finished", "Label", "Number 0"}));
    QVERIFY(!recorder.steps.isEmpty());
    QVERIFY(std::is_sorted(recorder.steps.begin(), recorder.steps.end()));
    QCOMPARE(recorder.steps.last(), 100);
    QCOMPARE(module.getRunCount(), 1);
    for (TDOAScheduleItem *item : copy->getItems())
        QVERIFY(notifications.updated.contains(item));

    // Another radius renumbers the same copy.
    recorder.events.clear();
    module.setRadius(300);
    recorder.runOnce();
    QCOMPARE(module.getResultSchedule(), copy);
    QCOMPARE(project.tdoa()->getAllSchedules().size(), 2);
    QCOMPARE(slotsOf(copy), QStringLiteral("0A 0B 1A"));
    QCOMPARE(recorder.events.last(), QStringLiteral("Number 1"));
    QCOMPARE(module.getRunCount(), 2);
    QVERIFY(!notifications.threads.isEmpty());
    QVERIFY2(notifications.allOnGuiThread(), "a model notification came from the module's thread");
}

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
    QCOMPARE(module.getResultSchedule(), clone ? nullptr : project.source);
    module.setRadius(30);
    recorder.runOnce();
    module.completion(accepted);

    QCOMPARE(project.tdoa()->getAllSchedules().size(), schedules);
    QCOMPARE(project.tdoa()->getSelectedSchedule() == project.source, sourceSelected);
    QCOMPARE(slotsOf(project.source), sourceSlots);
    QVERIFY(project.tdoa()->getAllSchedules().contains(project.source));
    if (clone && !accepted)
        QVERIFY(!module.getResultSchedule());
}

void TestAutoScheduleRenumberModule::selectingAnotherScheduleDuringARunLeavesItUntouched()
{
    Project project;
    TDOASchedule *other = project.fixture.addSchedule(QStringLiteral("Other"), false);
    project.fixture.connect(other, QStringLiteral("A"), QStringLiteral("B"), 1, QStringLiteral("9B"));
    AutoScheduleRenumberModule module(nullptr, true);
    ModuleRecorder recorder(&module);
    module.preparation();
    module.setRadius(30);
    // The topic reaches the GUI thread before the run reads the schedule it renumbers.
    connect(&module, &IAutoScheduleModule::TopicChanged, project.tdoa(),
            [&] { project.tdoa()->selectSchedule(other); });
    recorder.runOnce();

    QCOMPARE(project.tdoa()->getSelectedSchedule(), other);
    QCOMPARE(slotsOf(other), QStringLiteral("9B"));
    QCOMPARE(slotsOf(module.getResultSchedule()), QStringLiteral("0A 0A 0B"));
}

void TestAutoScheduleRenumberModule::copyDestroyedDuringARun()
{
    Project project;
    AutoScheduleRenumberModule module(nullptr, true);
    ModuleRecorder recorder(&module);
    module.preparation();
    connect(&module, &IAutoScheduleModule::TopicChanged, project.tdoa(), [&] {
        TDOASchedule *copy = project.tdoa()->getSelectedSchedule();
        project.tdoa()->removeSchedule(copy);
        project.tdoa()->deleteSchedule(copy);
    });
    recorder.runOnce();

    QCOMPARE(project.tdoa()->getAllSchedules(), QList<TDOASchedule *>{project.source});
    QVERIFY(recorder.steps.isEmpty());
    QCOMPARE(recorder.events.last(), QStringLiteral("Label"));
    module.completion(false);
    QCOMPARE(project.tdoa()->getSelectedSchedule(), project.source);
}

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
    QCoreApplication::sendPostedEvents();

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
    project.tdoa()->selectSchedule(nullptr);
    NotificationLog notifications(project.tdoa());
    AutoScheduleRenumberModule module(nullptr, clone);
    ModuleRecorder recorder(&module);
    module.preparation();
    recorder.runOnce();
    module.completion(false);

    QCOMPARE(recorder.withoutSteps(),
             (QStringList{"Label", "Started 100", "Label", "Topic Calculate slot numbers", "Finished", "Label"}));
    QVERIFY(recorder.steps.isEmpty());
    QVERIFY(notifications.threads.isEmpty());
    QCOMPARE(project.tdoa()->getAllSchedules(), QList<TDOASchedule *>{project.source});
    QCOMPARE(slotsOf(project.source), QStringLiteral("9B 9B 9B"));
    QVERIFY(recorder.labels.first().contains(QStringLiteral("<td>Schedule:</td><td style = \"padding-left: 1em;\"><b>-</b>")));
}

void TestAutoScheduleRenumberModule::itemsOutOfColouring()
{
    AutoScheduleFixture fixture;
    fixture.addAnchor(QStringLiteral("A"), 0, 0);
    fixture.addAnchor(QStringLiteral("B"), 50000, 0);
    fixture.addAnchor(QStringLiteral("Gone"), 0, 0)->setDeleteFlag(true);
    TDOASchedule *schedule = fixture.addSchedule(QStringLiteral("Main"));
    TDOAScheduleItem *flat = fixture.connect(schedule, QStringLiteral("A"), QStringLiteral("B"), 5, QStringLiteral("4B"));
    TDOAScheduleItem *missing = fixture.connect(schedule, QStringLiteral("A"), QStringLiteral("X"), 1, QStringLiteral("5B"));
    TDOAScheduleItem *deleted =
        fixture.connect(schedule, QStringLiteral("A"), QStringLiteral("Gone"), 1, QStringLiteral("6B"));
    TDOAScheduleItem *textSlot = fixture.connect(schedule, QStringLiteral("A"), QStringLiteral("B"), 1);
    textSlot->insert(QStringLiteral("slot_no"), QStringLiteral("seven"));
    TDOAScheduleItem *noEnds = fixture.connect(schedule, QString(), QString(), -1, QStringLiteral("2A"));

    AutoScheduleRenumberModule module(nullptr, false);
    ModuleRecorder recorder(&module);
    module.preparation();
    recorder.runOnce();

    QVERIFY(recorder.steps.isEmpty());
    // The model's normalisation still applies: a dimension above 1 has no section.
    QCOMPARE(flat->getSlot(), QStringLiteral("4"));
    QCOMPARE(missing->getSlot(), QStringLiteral("5B"));
    QCOMPARE(deleted->getSlot(), QStringLiteral("6B"));
    QCOMPARE(textSlot->value(QStringLiteral("slot_no")), QVariant(QStringLiteral("seven")));
    QCOMPARE(noEnds->getSlot(), QStringLiteral("2A"));
    QCOMPARE(noEnds->getDimension(), -1);
    QCOMPARE(recorder.events.last(), QStringLiteral("Number 6"));
}

MORVANDE_TEST_MAIN(TestAutoScheduleRenumberModule)
#include "tst_autoschedulerenumbermodule.moc"
