/*
 * Tests the module that verifies a schedule by running it on small projects and comparing its
 * findings with exact texts. A test fills a Project with anchors, connectors and coverage layers
 * written as compact strings, calls verify(), and then reads one of the seven results by index,
 * where index 0 is the rule titled "1." and index 6 the one titled "7.". The recorder created by
 * verify() keeps the run's events and steps, so started() and topics() have something to read
 * after verify() and not before it. Some tests go on to open the report window under a throwaway
 * parent widget and search its page text.
 */
#include "autoschedule/autoschedulereport.h"
#include "autoschedule/autoscheduleverifymodule.h"
#include "document/anchor.h"
#include "document/coveragelayer.h"
#include "document/coveragemodel.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/location.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "support/autoschedulefixture.h"
#include "support/coveragetesting.h"
#include "support/tdoafixture.h"
#include "support/testenvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>
#include <QtTest>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

using Result = AutoScheduleVerifyModule::Result;
using Block = AutoScheduleReport::ReportBlock;

// These texts are compared character by character with what the module produces, so a change of
// wording or spacing there, even the missing space in "low(1m)", has to be repeated here.
const QString kNonExistentSource = QStringLiteral("The Source refers to a non-existent anchor");
const QString kNonExistentDestination = QStringLiteral("The Destination refers to a non-existent anchor");
const QString kLowMargin = QStringLiteral("Margin is unacceptably low(1m)");
const QString kMargin30 = QStringLiteral("Margin exceeds the permissible value (30m)");
const QString kMargin15 = QStringLiteral("Margin exceeds the permissible value (15m)");
const QString kMargin50 = QStringLiteral("Margin exceeds the permissible value (50m)");
const QString kMarginStep = QStringLiteral("The Margin is not proportional to 25cm");
const QString kSourceUses = QStringLiteral("The Source is used in more than 10 connectors");
const QString kDestinationUses = QStringLiteral("The Destination is used in more than 10 connectors");
const QString kDifferentEnds = QStringLiteral("The Source and Destination are not the same if the Dimension is zero");
const QString kDestinationInactive = QStringLiteral("warning: The Destination refers to an inactive anchor");

// The position of a title is also the index of its result in getResults(), the order in which the
// topics are announced during a run, and the order of the topics in the report. Moving an entry
// breaks all three comparisons.
const QStringList kTitles{QStringLiteral("1. Schedule item properties validation"),
                          QStringLiteral("2. Anchors are not included in any coverage segments"),
                          QStringLiteral("3. The coverage area does not have a minimum number of anchors"),
                          QStringLiteral("4. Anchors are not part of any connectors"),
                          QStringLiteral("5. Duplicates of schedule items"),
                          QStringLiteral("6. The break in sequential slot numbering"),
                          QStringLiteral("7. Duplicate slot numbers")};

// The findings of a block, errors first: "error: <text>", "warning: <text>".
QStringList findingsOf(const Block &block)
{
    // The severity prefix lets one list comparison check both the text and whether it was filed as
    // an error or a warning.
    QStringList findings;
    for (const QString &text : block.errors)
        findings.append(QStringLiteral("error: ") + text);
    for (const QString &text : block.warnings)
        findings.append(QStringLiteral("warning: ") + text);
    return findings;
}

// Used with an empty text too, to make a list with one blank entry for each connector.
QStringList repeated(int count, const QString &text)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(text);
    return list;
}

// The schedule positions ("index") of a block's items.
QList<int> positionsOf(const Block &block)
{
    // A missing "index" converts to 0, so an item without the property looks the same as the first
    // connector here.
    QList<int> positions;
    for (const auto &item : block.items)
        positions.append(item.properties.value(QStringLiteral("index")).toInt());
    return positions;
}

// The "uid"s of a block's items.
QStringList uidsOf(const Block &block)
{
    // The object pointer is dereferenced unchecked, so this suits blocks whose items carry an
    // object, such as the anchor and coverage findings.
    QStringList uids;
    for (const auto &item : block.items)
        uids.append(item.object->value(QStringLiteral("uid")).toString());
    return uids;
}

// The whole project as JSON: every bag with its change flags, selections and limits.
QByteArray projectJson(Document *document)
{
    // The flags go into the JSON copy under a key of their own, so taking the snapshot does not
    // alter the item, and a change that merely sets a flag still shows up in the comparison.
    const auto withFlags = [](const IProperties *item) {
        QJsonObject object = QJsonObject::fromVariantHash(*item);
        object.insert(QStringLiteral("~flags"), item->getChangedFlags());
        return object;
    };
    QJsonObject project;
    QJsonArray anchors;
    for (const Anchor *anchor : document->getNodesModel()->getAnchors())
        anchors.append(withFlags(anchor));
    project.insert(QStringLiteral("anchors"), anchors);
    QJsonArray places;
    for (const SubLocation *area : document->getPlaceModel()->getSubLocations())
        places.append(withFlags(area));
    project.insert(QStringLiteral("areas"), places);
    QJsonArray schedules;
    for (const TDOASchedule *schedule : document->getTDOAModel()->getAllSchedules()) {
        // Items are nested in their schedule as an array, so a reordered, added or lost connector
        // changes the snapshot as well.
        QJsonObject object = withFlags(schedule);
        QJsonArray items;
        for (const TDOAScheduleItem *item : schedule->getItems())
            items.append(withFlags(item));
        object.insert(QStringLiteral("~items"), items);
        schedules.append(object);
    }
    project.insert(QStringLiteral("schedules"), schedules);
    const TDOASchedule *selected = document->getTDOAModel()->getSelectedSchedule();
    // With no selection an empty string is stored, which keeps the key present in both snapshots.
    project.insert(QStringLiteral("selected"), selected ? selected->getUID() : QString());
    QJsonArray layers;
    for (const CoverageLayer *layer : document->getCoverageModel()->getAllLayers())
        layers.append(withFlags(layer));
    project.insert(QStringLiteral("coverage"), layers);
    project.insert(QStringLiteral("max1D"), document->getCoverageModel()->getMaxConnectorLength1D());
    project.insert(QStringLiteral("max2D"), document->getCoverageModel()->getMaxConnectorLength2D());
    // QJsonObject keeps its keys sorted, so equal content gives equal bytes whatever order the
    // property hashes iterate in. That is what makes a plain byte comparison valid.
    return QJsonDocument(project).toJson();
}

// Site "Plant" with areas "Hall" and "Store"; the selected schedule "Main". Anchors,
// connectors and layers are added by the tests.
struct Project
{
    Project()
    {
        // The site itself is needed just as a parent for the two areas, so it is not kept as a
        // member.
        Location *plant = fixture.addSite(QStringLiteral("Plant"));
        hall = fixture.addArea(plant, QStringLiteral("Hall"));
        store = fixture.addArea(plant, QStringLiteral("Store"));
        schedule = fixture.addSchedule(QStringLiteral("Main"));
    }

    // An anchor in the area (none: no area), with a radio node when mac is given.
    Anchor *anchor(const QString &uid, int xMm, int yMm, SubLocation *area, const QString &mac = QString())
    {
        // Without a mac the anchor has no radio node, which the association check reports in a
        // server project. Coordinates are in millimetres and overwrite whatever the fixture put
        // there.
        Anchor *anchor = TDOAFixture::addAnchor(*fixture.nodes(), uid, mac);
        anchor->insert(QStringLiteral("loc_x"), xMm);
        anchor->insert(QStringLiteral("loc_y"), yMm);
        // Leaving the area unset is a case of its own: a schedule without connectors is checked
        // against exactly these anchors.
        if (area)
            anchor->setSubLocationUID(area->getUID());
        return anchor;
    }

    // Anchors in the hall from "uid x y; ..." (millimetres).
    void anchors(const QString &layout)
    {
        for (const QString &entry : layout.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // simplified() removes the blank that follows a semicolon; without it the first field
            // would be empty and the uid would land in the wrong place. Each entry needs three
            // fields, because at() does not tolerate a missing one.
            const QStringList fields = entry.simplified().split(QLatin1Char(' '));
            anchor(fields.at(0), fields.at(1).toInt(), fields.at(2).toInt(), hall);
        }
    }

    // Connectors of the schedule from "src>dst dimension margin slot; ...": a margin "-" is
    // left out, a slot "-" too; an empty uid is written as "~".
    void connectors(const QString &list, TDOASchedule *target = nullptr)
    {
        // Skipping empty parts allows a trailing semicolon, so a list such as "X>Y0 1;" can be
        // used alone or have another entry appended to it.
        for (const QString &entry : list.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList fields = entry.simplified().split(QLatin1Char(' '));
            // "~>~" splits into two "~" ends, which both become empty uids. An entry has to
            // contain ">", since the second end is read without a check.
            QStringList ends = fields.at(0).split(QLatin1Char('>'));
            for (QString &end : ends)
                end.replace(QLatin1Char('~'), QString());
            // A slot left off the end of the entry is treated like "-", and both reach the fixture
            // as an empty string.
            const QString slot = fields.value(3, QStringLiteral("-"));
            TDOAScheduleItem *item = TDOAFixture::addConnector(*(target ? target : schedule), ends.at(0), ends.at(1),
                                                               slot == QLatin1String("-") ? QString() : slot,
                                                               fields.at(1).toInt());
            // The property is dropped first so that "-" really means absent and not some value set
            // by the fixture. An omitted margin field means 1000, a value that raises no margin
            // finding: "A>B 1" is a 1D connector with margin 1000 and no slot.
            item->remove(QStringLiteral("margin"));
            const QString margin = fields.value(2, QStringLiteral("1000"));
            if (margin != QLatin1String("-"))
                item->insert(QStringLiteral("margin"), margin.toInt());
        }
    }

    CoverageLayer *layer(const QString &type, const QList<QPoint> &points, int radiusMm = 0,
                         SubLocation *area = nullptr)
    {
        // The uid of the area ties the layer to it, with the hall as default. The radius is
        // touched just for positive values, so polygon layers keep what the helper gave them.
        CoverageLayer *layer = makeCoverageLayer(type, points, (area ? area : hall)->getUID());
        if (radiusMm > 0)
            layer->setRadius(radiusMm);
        fixture.document()->getCoverageModel()->insertLayer(nullptr, layer, false);
        // The pointer is returned so that a test can compare the layer's uid with the uid in a
        // finding.
        return layer;
    }

    // Prepares a new module and runs it once.
    const QList<Result> &verify(int radiusM = 70)
    {
        // The recorder was built on a raw pointer to the old module, so it has to go before the
        // assignment below destroys that module.
        recorder.reset();
        module = std::make_unique<AutoScheduleVerifyModule>();
        module->setRadius(radiusM);
        // The recorder must exist before preparation(), because preparation already emits a label
        // that the event comparison expects as the first entry.
        recorder = std::make_unique<ModuleRecorder>(module.get());
        module->preparation();
        recorder->runOnce();
        // The results belong to the module: a reference obtained here must not be used after
        // another verify() or after the Project is gone.
        return module->getResults();
    }

    // The maximum the run started with; -1 when it did not start.
    int started() const
    {
        // "Started " is eight characters long, so "Started 37" yields 37.
        for (const QString &event : recorder->events) {
            if (event.startsWith(QLatin1String("Started ")))
                return event.mid(8).toInt();
        }
        // A run cannot start with a negative maximum in these tests, so -1 is distinct from a run
        // that started with 0 steps.
        return -1;
    }

    QStringList topics() const
    {
        // Order and repetitions are kept, so comparing with kTitles also catches a topic announced
        // twice or out of turn.
        QStringList topics;
        for (const QString &event : recorder->events) {
            if (event.startsWith(QLatin1String("Topic ")))
                topics.append(event.mid(6));
        }
        return topics;
    }

    // Members are destroyed in reverse order: the recorder first, then the module it watches, then
    // the fixture with the document the module works on. Reordering the declarations would break
    // this.
    AutoScheduleFixture fixture;
    SubLocation *hall = nullptr;
    SubLocation *store = nullptr;
    TDOASchedule *schedule = nullptr;
    std::unique_ptr<AutoScheduleVerifyModule> module;
    std::unique_ptr<ModuleRecorder> recorder;
};

// A parent for the report window; the report is the one child it gets.
struct ReportParent
{
    // Gives null when no report was created, which is how the stopped run is recognised. Tests
    // that expect a window have to check the pointer before they use it.
    AutoScheduleReport *report() const { return widget.findChild<AutoScheduleReport *>(); }
    QWidget widget;
};

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot with a matching "_data"
// slot runs once for each row of that table, and the "_data" slots are not run as tests
// themselves. QFETCH looks columns up by name and type, so both have to agree with addColumn().
class TestAutoScheduleVerifyModule : public QObject
{
    Q_OBJECT
private slots:
    void dialogFacts();
    void slotCodeLabels_data();
    void slotCodeLabels();
    void connectorLength_data();
    void connectorLength();
    void coverageCircle();

    void itemProperties_data();
    void itemProperties();
    void useCounts_data();
    void useCounts();
    void associationsInServerProjects_data();
    void associationsInServerProjects();

    void duplicatesGroupInOrderOfTheirFirstConnector();
    void joinedUidsAreNoDuplicates();

    void slotNumberBreaks_data();
    void slotNumberBreaks();

    void areasWithoutLayers();
    void only0DLayers();
    void segmentsWithTooFewAnchors_data();
    void segmentsWithTooFewAnchors();
    void failingSegmentsShareOneBlock();
    void anchorsUsedOnlyByAnotherSchedule();

    void closeAnchorsInASharedSlotReachTheReport();

    void runProgressAndTopics();
    void longRunsPublishProgressInCoarseSteps();
    void emptySchedule();
    void stopDuringRule3EndsTheRunWithoutReport();
    void reportHoldsLabelLimitsAndSevenTopics();
    void anchorRowsShowTheProjectsAnchors();
    void projectIsUnchanged();
    void badItems();
    void rerunReplacesFindings();
};

// The results are there before any preparation or run: the dialog can show seven titles with their
// table types while the blocks are still empty. The type decides which kind of table the report
// draws, so it has to stay in step with the title at the same index.
void TestAutoScheduleVerifyModule::dialogFacts()
{
    AutoScheduleVerifyModule module;
    QCOMPARE(module.getStartText(), QStringLiteral("Verify"));
    QCOMPARE(module.getTitle(), QStringLiteral("Auto-schedule"));
    QVERIFY(!module.isAutoStart());
    QVERIFY(!module.hasAdjustments());
    QVERIFY(module.hasVariables());
    QStringList titles;
    QList<int> types;
    for (const Result &result : module.getResults()) {
        titles.append(result.title);
        types.append(result.type);
        QVERIFY(result.blocks.isEmpty());
    }
    QCOMPARE(titles, kTitles);
    QCOMPARE(types, (QList<int>{AutoScheduleReport::ScheduleTable, AutoScheduleReport::AnchorTable,
                                AutoScheduleReport::CoverageTable, AutoScheduleReport::AnchorTable,
                                AutoScheduleReport::ScheduleTable, AutoScheduleReport::HoleTable,
                                AutoScheduleReport::ScheduleTable}));
}

// A code is twice the slot number, plus 0 for section A or 1 for section B. So 7 = 2 * 3 + 1 is
// "3B".
void TestAutoScheduleVerifyModule::slotCodeLabels_data()
{
    QTest::addColumn<qint64>("code");
    QTest::addColumn<QString>("label");
    QTest::newRow("0") << qint64(0) << "0A";
    QTest::newRow("1") << qint64(1) << "0B";
    QTest::newRow("7") << qint64(7) << "3B";
    // The largest code is 2 * 2147483647 + 1 = 4294967295, which does not fit an int. The cast
    // comes before the multiplication so that this is computed in 64 bits.
    QTest::newRow("top of int slots") << 2 * qint64(std::numeric_limits<int>::max()) + 1 << "2147483647B";
    // Negative codes need division that rounds down: -1 = 2 * -1 + 1 is "-1B" and -3 = 2 * -2 + 1
    // is "-2B". Plain C++ division gives 0 for -1 / 2 and would name the wrong slot.
    QTest::newRow("-1") << qint64(-1) << "-1B";
    QTest::newRow("-2") << qint64(-2) << "-1A";
    QTest::newRow("-3") << qint64(-3) << "-2B";
}

void TestAutoScheduleVerifyModule::slotCodeLabels()
{
    QFETCH(qint64, code);
    QFETCH(QString, label);
    QCOMPARE(AutoScheduleVerifyModule::slotCodeLabel(code), label);
}

// Covers the conversion from a floating point distance to whole millimetres: the fraction is cut
// off, so 1000.9 gives 1000.
void TestAutoScheduleVerifyModule::connectorLength_data()
{
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::addColumn<int>("length");
    QTest::newRow("3-4-5") << 3000.0 << 4000.0 << 5000;
    QTest::newRow("truncated") << 1000.9 << 0.0 << 1000;
    // The distance is about 1.41e12, far above 2147483647. Converting such a double to int is
    // undefined in C++, so the value has to be limited first; the same goes for the NaN row, which
    // is expected to give 0.
    QTest::newRow("beyond int") << 1e12 << 1e12 << std::numeric_limits<int>::max();
    QTest::newRow("not a number") << qQNaN() << 0.0 << 0;
}

void TestAutoScheduleVerifyModule::connectorLength()
{
    QFETCH(double, dx);
    QFETCH(double, dy);
    QFETCH(int, length);
    // This anchor has no coordinates at all and counts as lying at 0, 0, which makes the length
    // equal to that of the vector dx, dy.
    Anchor a;
    Anchor b;
    b.insert(QStringLiteral("loc_x"), dx);
    b.insert(QStringLiteral("loc_y"), dy);
    AutoScheduleVerifyModule module;
    QCOMPARE(module.calcLength(&a, &b), length);
    // A missing anchor at either end gives length 0 and must not crash, since connectors can name
    // anchors that do not exist.
    QCOMPARE(module.calcLength(&a, nullptr), 0);
    QCOMPARE(module.calcLength(nullptr, &b), 0);
}

void TestAutoScheduleVerifyModule::coverageCircle()
{
    CoverageLayer circle;
    // Two points are given to show that the centre comes from the first one and that the second is
    // ignored.
    circle.setPositions({{1500, -2500}, {9, 9}});
    circle.setRadius(7000);
    const Circle read = AutoScheduleVerifyModule::readCoverageCircle(&circle);
    QCOMPARE(QList<int>({read.x, read.y, read.radius}), QList<int>({1500, -2500, 7000}));

    // A layer without positions or radius reads as a circle of zeros, so the reader must not take
    // the first position unchecked.
    const CoverageLayer blank;
    const Circle empty = AutoScheduleVerifyModule::readCoverageCircle(&blank);
    QCOMPARE(QList<int>({empty.x, empty.y, empty.radius}), QList<int>({0, 0, 0}));
}

// Each row is one connector and the full list of its findings, errors before warnings. An empty
// list means that the connector gets no block. The distances come from the anchor layout in
// itemProperties().
void TestAutoScheduleVerifyModule::itemProperties_data()
{
    QTest::addColumn<QString>("connector");
    QTest::addColumn<QStringList>("findings");

    const auto error = [](const QString &text) { return QStringLiteral("error: ") + text; };
    const auto warning = [](const QString &text) { return QStringLiteral("warning: ") + text; };

    // The missing margin reads as 0, which is below 1000 but a multiple of 250, so there is no
    // step warning. Both ends are the same empty uid, so dimension 0 brings no complaint about
    // different ends.
    QTest::newRow("empty uids, dimension 0, no margin")
            << "~>~ 0 -" << QStringList{error(kNonExistentSource), error(kNonExistentDestination), error(kLowMargin)};
    // With both ends unknown there is nothing to measure, so neither the length nor the area check
    // adds a finding.
    QTest::newRow("stale uids") << "gone>lost 1 1000"
                                << QStringList{error(kNonExistentSource), error(kNonExistentDestination)};
    QTest::newRow("0D margin 1000") << "A>A 0 1000" << QStringList{};
    QTest::newRow("0D margin 30000") << "A>A 0 30000" << QStringList{};
    // The limit for 0D is 30000 inclusive. 30001 is above it and leaves a remainder of 1 when
    // divided by 250, so both findings appear; 30250 = 121 * 250 in the next row gives the error
    // alone.
    QTest::newRow("0D margin 30001") << "A>A 0 30001" << QStringList{error(kMargin30), warning(kMarginStep)};
    QTest::newRow("0D margin 30250") << "A>A 0 30250" << QStringList{error(kMargin30)};
    // One millimetre below the lower limit of 1000, with a remainder of 249 when divided by 250.
    QTest::newRow("0D margin 999") << "A>A 0 999" << QStringList{error(kLowMargin), warning(kMarginStep)};
    QTest::newRow("1D margin 15000") << "A>B 1 15000" << QStringList{};
    QTest::newRow("1D margin 15250") << "A>B 1 15250" << QStringList{error(kMargin15)};
    // 2D has no lower margin limit, so 0 passes, while for 0D and a missing margin the same value
    // is an error.
    QTest::newRow("2D margin 0") << "A>B 2 0" << QStringList{};
    QTest::newRow("2D margin 50250") << "A>B 2 50250" << QStringList{error(kMargin50)};
    // An unknown dimension above 2 shares the upper limit of 2D: 50250 exceeds 50000 and is 201 *
    // 250, so no step warning joins it.
    QTest::newRow("dimension 7 margin 50250") << "A>B 7 50250" << QStringList{error(kMargin50)};
    // A negative dimension does have the lower limit: 600 is below 1000 and leaves 100 when
    // divided by 250.
    QTest::newRow("dimension -1 margin 600") << "A>B -1 600" << QStringList{error(kLowMargin), warning(kMarginStep)};
    // In C++ -100 % 250 is -100, so the step check has to test for "not zero"; a test for "greater
    // than zero" would miss this margin.
    QTest::newRow("negative margin off the step") << "A>B 2 -100" << QStringList{warning(kMarginStep)};
    // Length limits are inclusive: 80001 mm warns and 80000 mm passes, and likewise 50001 and
    // 50000 mm for 2D below.
    QTest::newRow("1D 80001 mm")
            << "A>F 1 1000"
            << QStringList{warning(QStringLiteral("Connector length exceeds maximum length for 1D (80m)"))};
    QTest::newRow("1D 80000 mm") << "A>G 1 1000" << QStringList{};
    QTest::newRow("2D 50001 mm")
            << "A>P 2 0"
            << QStringList{warning(QStringLiteral("Connector length exceeds maximum length for 2D (50m)"))};
    QTest::newRow("2D 50000 mm") << "A>Q 2 0" << QStringList{};
    // The connector is as long as the failing 1D one above, yet the sole finding is that a 0D
    // connector must begin and end at the same anchor.
    QTest::newRow("0D 80001 mm has no length check")
            << "A>F 0 1000"
            << QStringList{error(kDifferentEnds)};
    // The counterpart of the rule for dimension zero: equal ends are required there and forbidden
    // for any other dimension used here.
    QTest::newRow("equal uids, dimension 1")
            << "A>A 1 1000"
            << QStringList{error(QStringLiteral("The Source and Destination are the same if the Dimension is "
                                                "not zero"))};
    // The two anchors are 20 m apart, well inside the 1D limit, so the area is the one thing left
    // to report.
    QTest::newRow("different areas")
            << "A>C 1 1000" << QStringList{warning(QStringLiteral("Source and Destination in different areas"))};
}

void TestAutoScheduleVerifyModule::itemProperties()
{
    QFETCH(QString, connector);
    QFETCH(QStringList, findings);
    Project project;
    // Seen from A at the origin, F lies at 80001 mm, G at 80000, P at 50001 and Q at 50000,
    // because 30000 and 40000 are the legs of a 3-4-5 triangle.
    project.anchors(QStringLiteral("A 0 0; B 10000 0; F 80001 0; G 0 80000; P 0 50001; Q 30000 40000"));
    project.anchor(QStringLiteral("C"), 20000, 0, project.store);
    project.connectors(connector);

    const Result &result = project.verify().at(0);
    // A connector without findings must leave no block behind, not an empty one. The return is
    // needed because first() below would fail on an empty list.
    if (findings.isEmpty()) {
        QVERIFY(result.blocks.isEmpty());
        return;
    }
    QCOMPARE(result.blocks.size(), 1);
    QCOMPARE(findingsOf(result.blocks.first()), findings);
    QCOMPARE(positionsOf(result.blocks.first()), QList<int>{0});
    // The schedule's uid travels with each item because the report builds its link from that uid
    // and the item index.
    QCOMPARE(result.blocks.first().items.first().properties.value(QStringLiteral("ScheduleUID")).toString(),
             project.schedule->getUID());
}

// perConnector has one entry per connector, holding its error texts joined by "|"; a blank entry
// stands for a connector without errors. The limit is exceeded from the eleventh use on.
void TestAutoScheduleVerifyModule::useCounts_data()
{
    QTest::addColumn<QString>("connectors");
    QTest::addColumn<QStringList>("perConnector");

    // The trailing semicolon allows an eleventh connector to be appended, and is skipped when the
    // list is used as it is.
    const QString tenFromX = QStringLiteral("X>Y0 1;X>Y1 1;X>Y2 1;X>Y3 1;X>Y4 1;X>Y5 1;X>Y6 1;X>Y7 1;X>Y8 1;X>Y9 1;");
    QTest::newRow("eleven from X") << tenFromX + "X>Y10 1" << repeated(11, kSourceUses);
    QTest::newRow("ten from X") << tenFromX << repeated(10, QString());
    // X to X is one use of X: nine others and itself make ten.
    QTest::newRow("X to X counts once")
            << "X>Y0 1;X>Y1 1;X>Y2 1;X>Y3 1;X>Y4 1;X>Y5 1;X>Y6 1;X>Y7 1;X>Y8 1;X>X 0" << repeated(10, QString());
    // All eleven connectors use X, so each gets the source error. The last one also has X as its
    // destination and gets the second error, although X is a destination just once: uses are
    // counted per anchor, not per end.
    QStringList eleventhToItself = repeated(10, kSourceUses);
    eleventhToItself.append(kSourceUses + QLatin1Char('|') + kDestinationUses);
    QTest::newRow("ten from X and X to X") << tenFromX + "X>X 0" << eleventhToItself;
    // The sources are each used once, so the shared destination is the only end over the limit.
    QStringList intoZ = repeated(11, kDestinationUses);
    QTest::newRow("eleven into Z")
            << "Y0>Z 1;Y1>Z 1;Y2>Z 1;Y3>Z 1;Y4>Z 1;Y5>Z 1;Y6>Z 1;Y7>Z 1;Y8>Z 1;Y9>Z 1;Y10>Z 1" << intoZ;
}

void TestAutoScheduleVerifyModule::useCounts()
{
    QFETCH(QString, connectors);
    QFETCH(QStringList, perConnector);
    Project project;
    project.anchors(QStringLiteral("X 0 0; Z 0 1000"));
    for (int i = 0; i <= 10; ++i)
        project.anchor(QStringLiteral("Y%1").arg(i), 1000 * (i + 1), 0, project.hall);
    project.connectors(connectors);

    // Starts out blank for every connector and is then filled by schedule position. A connector
    // that has no block keeps its blank, so unexpected and missing findings both fail the
    // comparison.
    QStringList found = repeated(perConnector.size(), QString());
    for (const Block &block : project.verify().at(0).blocks)
        found[positionsOf(block).first()] = block.errors.join(QLatin1Char('|'));
    QCOMPARE(found, perConnector);
}

// The same connectors give findings in a server project and none in a file project, where anchors
// are not expected to be tied to real devices.
void TestAutoScheduleVerifyModule::associationsInServerProjects_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QStringList>("findings");
    QTest::newRow("server project")
            << true << QStringList{QStringLiteral("warning: The Source refers to a non-associated anchor"),
                                   kDestinationInactive};
    QTest::newRow("file project") << false << QStringList{};
}

void TestAutoScheduleVerifyModule::associationsInServerProjects()
{
    QFETCH(bool, server);
    QFETCH(QStringList, findings);
    Project project;
    if (server)
        project.fixture.document()->setLoadFromServer();
    // N gets no mac and so no radio node, which makes it the non-associated anchor.
    project.anchor(QStringLiteral("N"), 0, 0, project.hall);
    Anchor *inactive = project.anchor(QStringLiteral("I"), 10000, 0, project.hall, QStringLiteral("AABBCCDDEE01"));
    inactive->insert(QStringLiteral("node"), QVariantHash{{QStringLiteral("responsive"), false}});
    project.anchor(QStringLiteral("K"), 20000, 0, project.hall, QStringLiteral("AABBCCDDEE02"));
    // Active and associated at both ends: never a finding.
    project.connectors(QStringLiteral("N>I 1 1000; K>I 1 1000; K>K 0 1000"));

    const QList<Block> &blocks = project.verify().at(0).blocks;
    if (findings.isEmpty()) {
        QVERIFY(blocks.isEmpty());
        return;
    }
    QCOMPARE(blocks.size(), 2);
    QCOMPARE(findingsOf(blocks.at(0)), findings);
    QCOMPARE(findingsOf(blocks.at(1)), QStringList{kDestinationInactive});
    QCOMPARE(positionsOf(blocks.at(1)), QList<int>{1});
}

// Two connectors are duplicates when they join the same two anchors. Direction does not matter
// (B>A matches A>B), nor does the dimension (A>B with 2 matches A>B with 1).
void TestAutoScheduleVerifyModule::duplicatesGroupInOrderOfTheirFirstConnector()
{
    Project project;
    project.anchors(QStringLiteral("A 0 0; B 1000 0; C 2000 0; D 3000 0; P 4000 0; Q 5000 0"));
    // Positions 2, 4 and 7 join A and B, 0 and 9 join P and Q; the rest are all different.
    project.connectors(QStringLiteral("P>Q 1; A>C 1; A>B 1; A>D 1; B>A 1; B>C 1; B>D 1; A>B 2; C>D 1; Q>P 1"));

    const QList<Block> &blocks = project.verify().at(4).blocks;
    QCOMPARE(blocks.size(), 2);
    // The group of P and Q comes first because its first connector is at position 0, even though
    // its second one is the last of the schedule.
    QCOMPARE(positionsOf(blocks.at(0)), (QList<int>{0, 9}));
    QCOMPARE(positionsOf(blocks.at(1)), (QList<int>{2, 4, 7}));
    for (const Block &block : blocks) {
        // The block carries one warning with an empty text: it counts as a finding, while its
        // items show which connectors are meant.
        QCOMPARE(block.warnings, QStringList{QString()});
        QVERIFY(block.errors.isEmpty());
    }
}

// Both pairs give "ABC" when their uids are simply joined. The grouping key has to keep the two
// uids apart, or these unrelated connectors would become duplicates.
void TestAutoScheduleVerifyModule::joinedUidsAreNoDuplicates()
{
    Project project;
    project.anchors(QStringLiteral("A 0 0; BC 1000 0; AB 2000 0; C 3000 0"));
    project.connectors(QStringLiteral("A>BC 1; AB>C 1"));
    QVERIFY(project.verify().at(4).blocks.isEmpty());
}

// Works on slot codes, twice the number plus 0 for A or 1 for B. A number without a section
// occupies both halves, so 0, 1, 2 and 5 use codes 0 to 5, 10 and 11, and codes 6 to 9 are free,
// which is 3A to 4B.
void TestAutoScheduleVerifyModule::slotNumberBreaks_data()
{
    QTest::addColumn<QStringList>("slotTexts");
    QTest::addColumn<QStringList>("warnings");

    QTest::newRow("0 1 2 5") << QStringList{"0", "1", "2", "5"}
                             << QStringList{"Unused slot numbers in the range: 3A - 4B (3A, 3B, 4A, 4B)"};
    // Counting starts at slot 0 and not at the lowest slot in use, so a schedule that begins with
    // 1 has a gap in front.
    QTest::newRow("1 2") << QStringList{"1", "2"} << QStringList{"Unused slot numbers in the range: 0A - 0B (0A, 0B)"};
    // The used codes are 0, 1, 2, 4 and 5. A single free code gets the singular text without a
    // range.
    QTest::newRow("0A 0B 1A 2A 2B") << QStringList{"0A", "0B", "1A", "2A", "2B"}
                                    << QStringList{"Unused slot number: 1B"};
    QTest::newRow("0A and unsectioned 1") << QStringList{"0A", "1"} << QStringList{};
    // The connectors come in the order 3A, 1B, 0A, that is codes 6, 3 and 0. Sorted, they leave
    // codes 1 and 2 and codes 4 and 5 free, and each gap is a warning of its own within the one
    // block.
    QTest::newRow("0A 1B 3A, ordered by code")
            << QStringList{"3A", "1B", "0A"}
            << QStringList{"Unused slot numbers in the range: 0B - 1A (0B, 1A)",
                           "Unused slot numbers in the range: 2A - 2B (2A, 2B)"};
    QTest::newRow("one free half below the last section") << QStringList{"0A", "1A"}
                                                           << QStringList{"Unused slot number: 0B"};
    // 2C does not open a gap: slot 1 lies between 0 and 2 but is not reported.
    QTest::newRow("section other than A or B") << QStringList{"0", "2C"} << QStringList{};

    // A gap is listed code by code up to MaxListedCodes; beyond that the list ends in an ellipsis,
    // which keeps the message short however large the gap is.
    QStringList first64;
    for (int code = 0; code < AutoScheduleVerifyModule::MaxListedCodes; ++code)
        first64.append(AutoScheduleVerifyModule::slotCodeLabel(code));
    // Slot 1000000 leaves codes 0 to 1999999 free. The range names both ends in full, while the
    // list stops after the first 64.
    QTest::newRow("slot 1,000,000")
            << QStringList{"1000000"}
            << QStringList{QStringLiteral("Unused slot numbers in the range: 0A - 999999B (%1, \u2026)")
                                   .arg(first64.join(QStringLiteral(", ")))};
    // The exact boundary: slot 32 has codes 64 and 65, so codes 0 to 63 are free. That is 64 of
    // them, all listed, with no ellipsis.
    QTest::newRow("64 codes, no ellipsis")
            << QStringList{"32"}
            << QStringList{QStringLiteral("Unused slot numbers in the range: 0A - 31B (%1)")
                                   .arg(first64.join(QStringLiteral(", ")))};
}

void TestAutoScheduleVerifyModule::slotNumberBreaks()
{
    QFETCH(QStringList, slotTexts);
    QFETCH(QStringList, warnings);
    Project project;
    project.anchors(QStringLiteral("A 0 0"));
    // Every slot gets its own connector from A to itself. These are duplicates of each other,
    // which does not matter because just the slot numbering result is read.
    for (const QString &slot : slotTexts)
        project.connectors(QStringLiteral("A>A 0 1000 ") + slot);

    const Result &result = project.verify().at(5);
    if (warnings.isEmpty()) {
        QVERIFY(result.blocks.isEmpty());
        return;
    }
    QCOMPARE(result.blocks.size(), 1);
    // A gap belongs to no connector, so the block holds texts and no items, and all gaps share
    // this one block.
    QVERIFY(result.blocks.first().items.isEmpty());
    QCOMPARE(result.blocks.first().warnings, warnings);
}

// Without any coverage layer in the area there is nothing to be outside of, so the coverage rules
// stay silent and do not report every anchor. The rule on unused anchors still runs.
void TestAutoScheduleVerifyModule::areasWithoutLayers()
{
    Project project;
    project.anchors(QStringLiteral("A 0 0; B 10000 0; U 20000 0"));
    project.connectors(QStringLiteral("A>B 1 1000 1A"));

    const QList<Result> &results = project.verify();
    QVERIFY(results.at(1).blocks.isEmpty());
    QVERIFY(results.at(2).blocks.isEmpty());
    // value(0) returns an empty block if there is none, so a missing finding shows up as a failed
    // comparison and not as an access beyond the list.
    QCOMPARE(uidsOf(results.at(3).blocks.value(0)), QStringList{QStringLiteral("U")});
    // n = 1, a = 3, c = 0: rules 2 and 3 leave their 2a steps out.
    QCOMPARE(project.started(), 16);
    // The maximum is 7n + 3a + 2c = 7 + 9 + 0 = 16 and includes the skipped steps, so the last
    // published step is 10 and not the maximum.
    QCOMPARE(project.recorder->steps.last(), 16 - 2 * 3);
}

// A lies at the very centre of the 0D circle and is reported all the same: 0D layers do not count
// as coverage segments for the second rule. They do make that rule run, unlike an area without
// layers.
void TestAutoScheduleVerifyModule::only0DLayers()
{
    Project project;
    project.anchors(QStringLiteral("A 0 0; B 10000 0; C 20000 0"));
    project.connectors(QStringLiteral("A>B 1 1000; B>C 1 1000"));
    project.layer(QStringLiteral("0D"), {{0, 0}}, 5000);

    const QList<Result> &results = project.verify();
    QCOMPARE(results.at(1).blocks.size(), 1);
    QStringList found = uidsOf(results.at(1).blocks.first());
    // Sorted because this test is about which anchors are found, not about their order.
    found.sort();
    QCOMPARE(found, (QStringList{"A", "B", "C"}));
    QCOMPARE(results.at(1).blocks.first().warningCount, 3);
    // The 0D layer has A inside, and one anchor is enough for that type.
    QVERIFY(results.at(2).blocks.isEmpty());
}

void TestAutoScheduleVerifyModule::segmentsWithTooFewAnchors_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("anchors");
    QTest::addColumn<int>("count"); // -1: the layer passes

    // 3000 and 4000 give a distance of exactly 5000, so an anchor on the circle counts as inside.
    QTest::newRow("0D, one anchor at its radius") << "0D" << "A 3000 4000" << -1;
    // The distance is about 5000.8. Cut to whole millimetres it would be 5000 and let the anchor
    // in, so the check has to compare without that loss.
    QTest::newRow("0D, none inside") << "0D" << "A 3000 4001" << 0;
    // A 2D segment needs three anchors; the next row has two inside and fails with that count.
    QTest::newRow("2D, three inside") << "2D" << "A 1000 1000; B 2000 2000; C 3000 3000" << -1;
    QTest::newRow("2D, two inside") << "2D" << "A 1000 1000; B 2000 2000; C 30000 3000" << 2;
    QTest::newRow("2D, none inside") << "2D" << "A 11000 1000" << 0;
    QTest::newRow("1D, one inside") << "1D" << "A 1000 1000; B 20000 2000" << 1;
}

void TestAutoScheduleVerifyModule::segmentsWithTooFewAnchors()
{
    QFETCH(QString, type);
    QFETCH(QString, anchors);
    QFETCH(int, count);
    Project project;
    project.anchors(anchors);
    // The schedule's areas come from the anchors of its connectors. Without this one the hall and
    // its layer would not be looked at.
    project.connectors(QStringLiteral("A>A 0 1000"));
    // A 0D layer is a centre with a radius, the other types are polygons; the square covers 10000
    // mm from the origin in both directions.
    const CoverageLayer *layer = type == QLatin1String("0D")
                                         ? project.layer(type, {{0, 0}}, 5000)
                                         : project.layer(type, squareAt(0, 0, 10000));

    const QList<Block> &blocks = project.verify().at(2).blocks;
    if (count < 0) {
        QVERIFY(blocks.isEmpty());
        return;
    }
    QCOMPARE(blocks.size(), 1);
    QCOMPARE(uidsOf(blocks.first()), QStringList{layer->getUID()});
    // The item carries the number of anchors found inside, including 0, and not the number that is
    // lacking.
    QCOMPARE(blocks.first().items.first().properties.value(QStringLiteral("count")), QVariant(count));
    QCOMPARE(blocks.first().warningCount, 1);
}

// All segments that fail go into a single block, one item each in the order of insertion, and each
// adds one to the warning count. The 2D square around the three anchors passes and is left out.
void TestAutoScheduleVerifyModule::failingSegmentsShareOneBlock()
{
    Project project;
    project.anchors(QStringLiteral("A 1000 1000; B 2000 2000; C 3000 3000"));
    project.connectors(QStringLiteral("A>B 1 1000; B>C 1 1000"));
    const CoverageLayer *empty0D = project.layer(QStringLiteral("0D"), {{50000, 50000}}, 1000);
    project.layer(QStringLiteral("2D"), squareAt(0, 0, 10000));
    const CoverageLayer *empty1D = project.layer(QStringLiteral("1D"), squareAt(40000, 0, 10000));
    const CoverageLayer *empty2D = project.layer(QStringLiteral("2D"), squareAt(0, 40000, 10000));
    // Another area's layer is not the schedule's.
    project.layer(QStringLiteral("2D"), squareAt(0, 80000, 10000), 0, project.store);

    const QList<Block> &blocks = project.verify().at(2).blocks;
    QCOMPARE(blocks.size(), 1);
    QCOMPARE(uidsOf(blocks.first()), (QStringList{empty0D->getUID(), empty1D->getUID(), empty2D->getUID()}));
    QCOMPARE(blocks.first().warningCount, 3);
}

// Use is judged by the verified schedule alone: D has a connector in "Other" and is still
// reported. C is joined to itself there and counts as used, whatever the second schedule does with
// it.
void TestAutoScheduleVerifyModule::anchorsUsedOnlyByAnotherSchedule()
{
    Project project;
    project.anchors(QStringLiteral("A 0 0; B 10000 0; C 20000 0; D 30000 0"));
    project.connectors(QStringLiteral("A>B 1 1000; C>C 0 1000"));
    TDOASchedule *other = project.fixture.addSchedule(QStringLiteral("Other"), false);
    project.connectors(QStringLiteral("C>D 1 1000"), other);

    const QList<Block> &blocks = project.verify().at(3).blocks;
    QCOMPARE(blocks.size(), 1);
    QCOMPARE(uidsOf(blocks.first()), QStringList{QStringLiteral("D")});
    QCOMPARE(blocks.first().warningCount, 1);
}

// A slot without a section collides with both of its halves, whereas 5A and 5B do not collide with
// each other. So 5 is compared with 5A and with 5B, and the first pair has its sources too close.
void TestAutoScheduleVerifyModule::closeAnchorsInASharedSlotReachTheReport()
{
    Project project;
    // The sources 120 m apart; every other pair more than 140 m.
    project.anchors(QStringLiteral("S1 0 0; S2 120000 0; D1 0 300000; D2 120000 600000; E 500000 0; F 900000 0"));
    project.connectors(QStringLiteral("S1>D1 1 1000 5; S2>D2 1 1000 5A; E>F 1 1000 5B"));

    // The sources are 120 m apart, more than the radius of 70 m passed here, and still an error:
    // the distance is held against the reach of two anchors, 140 m, not against the radius itself.
    const Result &result = project.verify(70).at(6);
    QCOMPARE(result.blocks.size(), 1);
    QCOMPARE(positionsOf(result.blocks.first()), (QList<int>{0, 1}));
    const QString message = QStringLiteral("Distance between S1 and S2 are less than entered (120m)");
    QCOMPARE(result.blocks.first().errors, QStringList{message});

    ReportParent parent;
    QVERIFY(project.module->showResult(&parent.widget));
    QVERIFY(parent.report());
    const QString page = parent.report()->getPageText();
    const int topic = page.indexOf(QStringLiteral("<b>7. Duplicate slot numbers:</b>"));
    QVERIFY(topic > 0);
    // Cutting the page at the last topic matters: the connectors are longer than the 1D limit and
    // also appear under the first topic, so a search of the whole page would find the link to item
    // 2 that must be absent here.
    const QString details = page.mid(topic);
    QVERIFY(details.contains(QStringLiteral("1 Error, 0 Warnings")));
    const QString link = QStringLiteral("<a href=\"morvande://schedule/%1?itemIndex=%2\">");
    QVERIFY(details.contains(link.arg(project.schedule->getUID()).arg(0)));
    QVERIFY(details.contains(link.arg(project.schedule->getUID()).arg(1)));
    QVERIFY(!details.contains(link.arg(project.schedule->getUID()).arg(2)));
    QVERIFY(details.contains(QStringLiteral("<td colspan=\"10\">") + message + QStringLiteral("</td>")));
}

// Pins the complete sequence of signals of a run: one label from preparation, the start with its
// maximum, a second label, the seven topics and the end.
void TestAutoScheduleVerifyModule::runProgressAndTopics()
{
    Project project;
    project.anchors(QStringLiteral("A 1000 1000; B 2000 2000; C 3000 3000; U 90000 0"));
    project.anchor(QStringLiteral("Elsewhere"), 0, 0, project.store);
    project.connectors(QStringLiteral("A>B 1 1000 1A; B>C 1 1000 1B; C>A 1 1000 2A"));
    project.layer(QStringLiteral("2D"), squareAt(0, 0, 10000));
    project.layer(QStringLiteral("0D"), {{90000, 0}}, 1000);

    project.verify();
    // n = 3, a = 4 (the hall's and none of the store's), c = 2.
    const int maximum = 7 * 3 + 3 * 4 + 2 * 2;
    // The first label comes from the preparation.
    QStringList events{QStringLiteral("Label"), QStringLiteral("Started %1").arg(maximum), QStringLiteral("Label")};
    for (const QString &title : kTitles)
        events.append(QStringLiteral("Topic ") + title);
    events.append(QStringLiteral("Finished"));
    QCOMPARE(project.recorder->withoutSteps(), events);
    // The steps add up as 2n for rule 1, 2(a + c) for rules 2 and 3, n + a for rule 4 and 2n for
    // each of the last three: 6 + 12 + 7 + 6 + 6 + 6 would exceed the total, so rules 6 and 7
    // share 2n, giving 37.
    QList<int> expected;
    for (int step = 1; step <= maximum; ++step) {
        // Rule 5 adds its last n steps at once.
        const int rule5Done = 2 * 3 + 2 * (4 + 2) + (3 + 4) + 3;
        // With n = 3, a = 4 and c = 2, rule5Done is 6 + 12 + 7 + 3 = 28. Step 28 is published, 29
        // and 30 are not, and 31 follows.
        if (step > rule5Done && step < rule5Done + 3)
            continue;
        expected.append(step);
    }
    QCOMPARE(project.recorder->steps, expected);
    QCOMPARE(project.module->getRunCount(), 0);
}

// In a large schedule the number of published steps has to depend on the progress resolution and
// not on the number of connectors, or the receiver would be flooded with signals.
void TestAutoScheduleVerifyModule::longRunsPublishProgressInCoarseSteps()
{
    Project project;
    project.anchors(QStringLiteral("A 0 0; B 10000 0"));
    QStringList connectors;
    for (int i = 0; i < 3000; ++i)
        connectors.append(QStringLiteral("A>B 1 1000 %1A").arg(1 + i % 50));
    project.connectors(connectors.join(QLatin1Char(';')));

    project.verify();
    // n = 3000, a = 2, no layers: rules 2 and 3 take no steps.
    const int maximum = 7 * 3000 + 3 * 2;
    QCOMPARE(project.started(), maximum);
    const QList<int> &steps = project.recorder->steps;
    // The small surplus over the resolution leaves room for a few extra steps; the lower bound
    // below makes sure that progress is not simply left out.
    QVERIFY2(steps.size() <= IAutoScheduleModule::ProgressResolution + 7, qPrintable(QString::number(steps.size())));
    QVERIFY2(steps.size() >= IAutoScheduleModule::ProgressResolution / 2, qPrintable(QString::number(steps.size())));
    QVERIFY(std::is_sorted(steps.begin(), steps.end()));
    // The maximum is 21006, and the 2a = 4 steps of the skipped coverage rules are never reached,
    // so the last step is 21002.
    QCOMPARE(steps.last(), maximum - 2 * 2);
    // A published step never lags more than a resolution step of the maximum behind the counter.
    for (int k = 1; k < steps.size(); ++k)
        QVERIFY(steps.at(k) - steps.at(k - 1) <= 3000 + maximum / IAutoScheduleModule::ProgressResolution);
}

// With no connectors the schedule has no areas, so A in the hall and the hall's layer are left
// out. The two anchors without an area remain, and 3a = 6 is the maximum. Every topic is still
// announced.
void TestAutoScheduleVerifyModule::emptySchedule()
{
    Project project;
    project.anchors(QStringLiteral("A 0 0"));
    project.anchor(QStringLiteral("Free1"), 0, 0, nullptr);
    project.anchor(QStringLiteral("Free2"), 0, 0, nullptr);
    project.layer(QStringLiteral("2D"), squareAt(0, 0, 10000));

    const QList<Result> &results = project.verify();
    // No areas: the anchors without area only, and no coverage.
    QCOMPARE(project.started(), 6);
    for (const int rule : {0, 1, 2, 4, 5, 6})
        QVERIFY2(results.at(rule).blocks.isEmpty(), qPrintable(kTitles.at(rule)));
    QStringList unused = uidsOf(results.at(3).blocks.value(0));
    unused.sort();
    QCOMPARE(unused, (QStringList{"Free1", "Free2"}));
    QCOMPARE(project.topics(), kTitles);
}

// Stops the run as soon as the third topic is announced. Findings made before that stay in the
// results, later rules add nothing, and no report is opened.
void TestAutoScheduleVerifyModule::stopDuringRule3EndsTheRunWithoutReport()
{
    Project project;
    project.anchors(QStringLiteral("A 1000 1000; B 2000 2000; U 90000 0"));
    // The data would give later rules something to find: U is unused, two connectors are
    // duplicates, and slots are free between 1 and 7. Empty results below are therefore due to the
    // stop.
    project.connectors(QStringLiteral("A>B 1 1000 1A; A>B 1 1000 1A; B>B 1 1 7"));
    project.layer(QStringLiteral("2D"), squareAt(0, 0, 10000));

    // Built by hand and not through verify(), because the connection below has to be in place
    // before the run starts. The recorder is declared after the module and so is destroyed before
    // it.
    auto module = std::make_unique<AutoScheduleVerifyModule>();
    ModuleRecorder recorder(module.get());
    // The direct connection calls stop() inside the emitting thread, at the moment the topic is
    // announced. A queued call would wait for an event loop and could arrive after the run is
    // over.
    QObject::connect(module.get(), &IAutoScheduleModule::TopicChanged, module.get(),
                     [&module](const QString &topic) {
                         if (topic == kTitles.at(2))
                             module->stop();
                     },
                     Qt::DirectConnection);
    module->preparation();
    recorder.runOnce();

    QStringList topics;
    for (const QString &event : recorder.withoutSteps()) {
        if (event.startsWith(QLatin1String("Topic ")))
            topics.append(event.mid(6));
    }
    QCOMPARE(topics, kTitles.mid(0, 3));
    QCOMPARE(recorder.events.last(), QStringLiteral("Finished"));
    QVERIFY(!module->getResults().at(0).blocks.isEmpty());
    for (int rule = 3; rule < 7; ++rule)
        QVERIFY(module->getResults().at(rule).blocks.isEmpty());

    ReportParent parent;
    // showResult() returns true even though it opens no window, so its return value alone does not
    // tell whether a report exists.
    QVERIFY(module->showResult(&parent.widget));
    QVERIFY(!parent.report());
}

// The limits are set to values that reveal rounding: 95999 mm is shown as 95 m, so millimetres are
// cut down to whole metres.
void TestAutoScheduleVerifyModule::reportHoldsLabelLimitsAndSevenTopics()
{
    Project project;
    project.anchors(QStringLiteral("A 0 0; B 10000 0"));
    project.connectors(QStringLiteral("A>B 1 1000 1A"));
    project.fixture.document()->getCoverageModel()->setMaxConnectorLength1D(95999);
    project.fixture.document()->getCoverageModel()->setMaxConnectorLength2D(40000);
    project.verify(85);

    ReportParent parent;
    QVERIFY(project.module->showResult(&parent.widget));
    AutoScheduleReport *report = parent.report();
    QVERIFY(report);
    QVERIFY(report->isVisible());
    const QString page = report->getPageText();

    const QString label = project.module->makeLabel();
    QVERIFY(page.contains(label));
    QVERIFY(label.contains(QStringLiteral("<b>Main</b>")));
    const QString limits = QStringLiteral(
            "<table>\n\t<tr><p/></tr>"
            "\n\t<tr><td>Maximum length of 1D connector (m):</td><td><b>95</b></td></tr>"
            "\n\t<tr><td>Maximum length of 2D connector (m):</td><td><b>40</b></td></tr>"
            "\n\t<tr><td>Minimum radius (m):</td><td><b>85</b></td></tr>\n</table>\n");
    // Label and table are searched as one string, which also checks that the table follows the
    // label directly.
    QVERIFY(page.contains(label + limits));

    int previous = 0;
    for (const QString &title : kTitles) {
        // This pattern matches the links of the summary. Requiring each position to be greater
        // than the one before proves both that the titles are there and that they are in order.
        const int summary = page.indexOf(QStringLiteral("> ") + title + QStringLiteral("</a>:"));
        QVERIFY2(summary > previous, qPrintable(title));
        previous = summary;
    }
    // The bold form with the colon inside belongs to the details, so each topic has to appear
    // there even when it has no findings.
    for (const QString &title : kTitles)
        QVERIFY2(page.contains(QStringLiteral("<b>") + title + QStringLiteral(":</b>")), qPrintable(title));
}

void TestAutoScheduleVerifyModule::anchorRowsShowTheProjectsAnchors()
{
    Project project;
    project.anchors(QStringLiteral("A 0 0; B 10000 0"));
    Anchor *unused = project.anchor(QStringLiteral("U"), 30000, 0, project.hall, QStringLiteral("AABBCCDDEE07"));
    project.connectors(QStringLiteral("A>B 1 1000"));
    project.verify();

    // Renamed after the run: the report shows the project's anchor as it now is.
    unused->insert(QStringLiteral("name"), QStringLiteral("U <renamed>"));
    ReportParent parent;
    QVERIFY(project.module->showResult(&parent.widget));
    const QString page = parent.report()->getPageText();
    const int topic = page.indexOf(QStringLiteral("<b>4. Anchors are not part of any connectors:</b>"));
    QVERIFY(topic > 0);
    const QString details = page.mid(topic);
    // The name is escaped for HTML, so "<renamed>" shows as text and does not become a tag, while
    // the link keeps using the uid, which the renaming left alone.
    QVERIFY(details.contains(QStringLiteral("<a href=\"morvande://anchor/U\">U &lt;renamed&gt;</a>")));
    QVERIFY(details.contains(TDOAFixture::nodeOf(unused)->getMac()));
}

// Verification and report must leave the project as it was, change flags included. The connectors
// are chosen to make several rules report something, and the server setting brings in the
// association checks.
void TestAutoScheduleVerifyModule::projectIsUnchanged()
{
    Project project;
    project.fixture.document()->setLoadFromServer();
    project.anchors(QStringLiteral("A 1000 1000; B 2000 2000; C 90000 0"));
    project.anchor(QStringLiteral("M"), 3000, 3000, project.hall, QStringLiteral("AABBCCDDEE03"));
    project.connectors(QStringLiteral("A>B 1 1000 1A; B>A 1 999 1A; C>C 0 40000 9; M>gone 2 0 3"));
    project.layer(QStringLiteral("2D"), squareAt(0, 0, 10000));
    project.layer(QStringLiteral("0D"), {{50000, 50000}}, 1000);
    // The snapshot is taken after the whole setup, so that the flags raised by building the
    // project are part of both sides.
    const QByteArray before = projectJson(project.fixture.document());

    project.verify();
    ReportParent parent;
    QVERIFY(project.module->showResult(&parent.widget));
    QVERIFY(parent.report());
    QCOMPARE(projectJson(project.fixture.document()), before);
}

// Odd property values must neither stop the run nor upset the other items: all seven topics are
// still announced.
void TestAutoScheduleVerifyModule::badItems()
{
    Project project;
    project.anchors(QStringLiteral("A 0 0; B 10000 0"));
    project.connectors(QStringLiteral("A>B 7 1000; A>stale 1 1000; A>B 1 1000"));
    const QList<TDOAScheduleItem *> &items = project.schedule->getItems();
    // Written directly into the properties, past the fixture, to get values that the connector
    // text cannot express. The largest int needs codes beyond the int range, and texts that are
    // not numbers convert to 0.
    items.at(0)->insert(QStringLiteral("slot_no"), std::numeric_limits<int>::max());
    items.at(1)->insert(QStringLiteral("slot_no"), -3);
    items.at(2)->insert(QStringLiteral("slot_no"), QStringLiteral("not a number"));
    items.at(2)->insert(QStringLiteral("dimension"), QStringLiteral("x"));

    const QList<Result> &results = project.verify();
    QCOMPARE(project.topics(), kTitles);
    // Rule 1: dimension 7 has no length check; the stale end is missing; "x" reads as 0.
    QCOMPARE(results.at(0).blocks.size(), 2);
    QCOMPARE(findingsOf(results.at(0).blocks.at(0)), QStringList{QStringLiteral("error: ") + kNonExistentDestination});
    // The dimension "x" reads as 0, and a 0D connector between A and B has different ends.
    QCOMPARE(findingsOf(results.at(0).blocks.at(1)),
             QStringList{QStringLiteral("error: ") + kDifferentEnds});
    QCOMPARE(positionsOf(results.at(0).blocks.at(1)), QList<int>{2});
    // Rule 6: codes -6 and -5, 0 and 1 for the text, the top two codes of int slots.
    const QStringList gaps = results.at(5).blocks.value(0).warnings;
    QCOMPARE(gaps.size(), 2);
    QCOMPARE(gaps.at(0), QStringLiteral("Unused slot numbers in the range: -2A - -1A (-2A, -2B, -1A)"));
    QVERIFY(gaps.at(1).startsWith(QStringLiteral("Unused slot numbers in the range: 1A - 2147483646B (1A, 1B, 2A")));
    // The list starts at 1A, code 2, and stops after 64 codes at code 65 = 2 * 32 + 1, which is
    // 32B.
    QVERIFY(gaps.at(1).endsWith(QStringLiteral(", 32B, \u2026)")));
}

// The same module runs twice on an unchanged project. The duplicate pair has to give one block
// again, not two, so a run must clear the earlier findings before it adds its own.
void TestAutoScheduleVerifyModule::rerunReplacesFindings()
{
    Project project;
    project.anchors(QStringLiteral("A 0 0; B 10000 0"));
    project.connectors(QStringLiteral("A>B 1 1000 1A; B>A 1 1000 1B"));
    project.verify();
    QCOMPARE(project.module->getResults().at(4).blocks.size(), 1);

    project.recorder->module->startRun();
    // The results may be read again just after this wait, since the run has to be over before its
    // findings are complete.
    project.recorder->module->waitForFinished();
    QCOMPARE(project.module->getResults().at(4).blocks.size(), 1);
}

MORVANDE_TEST_MAIN(TestAutoScheduleVerifyModule)

#include "tst_autoscheduleverifymodule.moc"
