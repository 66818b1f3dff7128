/*
 * Drives a schedule view over a small three-anchor site and checks which items it shows, how it
 * marks them and which events it sends. Planned items come from the schedule handed to refresh();
 * live ones come from the lists kept in the anchors' node parameters, from later parameter signals
 * or from sniffed records. A typical test builds its own site, picks a mode, refreshes the view,
 * and then reads the items' fields and the codes recorded by a signal spy. Parameter signals reach
 * the view through the event queue, so those tests deliver posted events before looking at the
 * outcome.
 */
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/nodeparameters.h"
#include "document/nodesmodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "document/tdoascheduleview.h"
#include "support/capturedlog.h"
#include "support/tdoafixture.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

using namespace TDOAFixture;

namespace {

// Reduces the recorded events to their first argument, the event code, in the order sent. In the
// checks below 0 goes with a changed selection, 1 with an added item, 2 with a removed one, 3 with
// an updated one, 4 with a cleared view and 5 with the end of a refresh in a known mode.
QList<int> codesOf(const QSignalSpy &spy)
{
    QList<int> codes;
    for (const QList<QVariant> &arguments : spy)
        codes.append(arguments.at(0).toInt());
    return codes;
}

// The second argument of an event is the item it concerns. The spy keeps only the pointer, so
// after an item has been destroyed the result may not be followed.
TDOAScheduleItem *itemOf(const QList<QVariant> &arguments)
{
    return arguments.at(1).value<TDOAScheduleItem *>();
}

// Whether an item, compared by address only, is still held by the view.
bool holds(const TDOAScheduleView &view, const void *item)
{
    for (const TDOAScheduleItem *shown : view)
        if (shown == item)
            return true;
    return false;
}

// A site of three anchors A, B and C with nodes ...00AA, ...00BB, ...00CC, a planned
// version-2 schedule A->B 0A, A->C 0B, B->C 1, and a view over them.
struct Site {
    // Members are built in this order and destroyed in reverse. The view takes the address of
    // nodes, and the connectors are added to schedule, so both must be declared ahead of their
    // users; the view also goes away before the schedule and nodes it works on.
    NodesModel nodes;
    TDOASchedule schedule;
    TDOAScheduleView view{nullptr, &nodes};
    Anchor *a = addAnchor(nodes, "A", "0011223300AA");
    Anchor *b = addAnchor(nodes, "B", "0011223300BB");
    Anchor *c = addAnchor(nodes, "C", "0011223300CC");
    TDOAScheduleItem *ab = addConnector(schedule, "A", "B", "0A");
    TDOAScheduleItem *ac = addConnector(schedule, "A", "C", "0B");
    TDOAScheduleItem *bc = addConnector(schedule, "B", "C", "1", 2);

    // Version 2 makes the view read the "tdoa_schedule" parameter; tests for version 1 switch the
    // version themselves and report under "tdoa_schd".
    Site() { view.setVersion(2); }

    // Puts a reported list into the anchor's node parameters, where the next refresh() finds it.
    // To test a report arriving later, the tests emit ParameterReceived instead.
    void report(Anchor *anchor, const QJsonArray &entries, const QString &name = QStringLiteral("tdoa_schedule"))
    {
        nodeOf(anchor)->getParameters()->insert(name, QVariant::fromValue(QJsonValue(entries)));
    }
};

} // namespace

// The checks read "item_kind" as follows: 1 is planned only, 2 is live only, and 3 is planned and
// reported by a node. A planned item that is also running keeps the reported fields in its "alive"
// map, so its own planned values stay untouched.
class TestTDOAScheduleView : public QObject
{
    Q_OBJECT
private slots:
    // QSignalSpy stores signal arguments as QVariants and needs the pointer type known to the
    // meta-type system under this name; otherwise the item argument could not be recorded.
    void initTestCase() { qRegisterMetaType<TDOAScheduleItem *>("TDOAScheduleItem*"); }

    void refreshByMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<int>("items");
        QTest::newRow("planned") << 1 << QList<int>{4, 4, 5} << 3;
        // Only the two connectors reported by A are shown; the three planned ones stay out.
        QTest::newRow("live") << 2 << QList<int>{4, 4, 5} << 2;
        // The report for 00BB merges into the planned A->B, while the one for 00CC in slot 9
        // matches nothing planned and gets an item of its own: 3 + 1 = 4.
        QTest::newRow("compare") << 3 << QList<int>{4, 4, 5} << 4;
        // A refresh in this mode shows neither the plan nor the stored reports, yet still ends
        // with code 5.
        QTest::newRow("sniffer") << 4 << QList<int>{4, 4, 5} << 0;
        // An unrecognised mode still empties the view but sends no closing 5, which tells it apart
        // from the sniffer row with the same item count.
        QTest::newRow("unknown mode") << 7 << QList<int>{4, 4} << 0;
    }

    void refreshByMode()
    {
        QFETCH(int, mode);
        QFETCH(int, items);
        Site site;
        site.report(site.a, QJsonArray{entryV2("00BB", 0, 0, 1), entryV2("00CC", 9, 0, 2)});
        site.view.setMode(3);
        site.view.refresh(&site.schedule); // leaves a live item behind for the next refresh
        // The view now holds four items from compare mode, so the counts below also prove that a
        // refresh drops what an earlier mode left behind.
        site.view.setMode(mode);
        QSignalSpy spy(&site.view, &TDOAScheduleView::NotifyScheduleItemEvent);
        site.view.refresh(&site.schedule);
        // QTEST fetches the "codes" column by itself, which is why it has no QFETCH above.
        QTEST(codesOf(spy), "codes");
        QCOMPARE(site.view.size(), items);
    }

    void compareMarksRunningConnectors()
    {
        Site site;
        // Three reports cover the three outcomes: the same connector as planned, a planned pair in
        // another slot, and an address that belongs to no anchor.
        site.report(site.a, QJsonArray{entryV2("00BB", 0, 0, 1, 3000), entryV2("00CC", 0, 0, 1),
                                       entryV2("0F0F", 5, 0, 2)});
        site.view.setMode(TDOAScheduleView::Compare);
        site.view.refresh(&site.schedule);

        QCOMPARE(site.ab->getInt("item_kind"), 3);
        QCOMPARE(site.ab->value("alive").toMap().value("margin").toInt(), 3000);
        // A->C runs in 0A on the node but is planned in 0B: not the same connector.
        QCOMPARE(site.ac->getInt("item_kind"), 1);
        QVERIFY(!site.ac->contains("alive"));
        QCOMPARE(site.bc->getInt("item_kind"), 1);

        // Three planned items come first, followed by the two unmatched reports in the order the
        // node listed them, hence the fixed positions 3 and 4.
        QCOMPARE(site.view.size(), 5);
        TDOAScheduleItem *unplannedAC = site.view.at(3);
        QCOMPARE(unplannedAC->getInt("item_kind"), 2);
        QCOMPARE(unplannedAC->getString("dst_uid"), QStringLiteral("C"));
        QCOMPARE(unplannedAC->getSlot(), QStringLiteral("0A"));
        // Live items have no QObject parent, so nothing but the view is there to destroy them;
        // clear() must do it.
        QVERIFY(!unplannedAC->parent());
        TDOAScheduleItem *unknown = site.view.at(4);
        QCOMPARE(unknown->getString("dst_mac"), QStringLiteral("0F0F"));
        // An address that resolves to no anchor leaves the item with the reported "dst_mac" only,
        // and no "dst_uid" key at all.
        QVERIFY(!unknown->contains("dst_uid"));
        QCOMPARE(unknown->getSlot(), QStringLiteral("5"));

        // Back to the plan: the planned items lose every live mark, the live ones go.
        site.view.setMode(TDOAScheduleView::Planned);
        site.view.refresh(&site.schedule);
        QCOMPARE(site.view.size(), 3);
        for (const TDOAScheduleItem *item : qAsConst(site.view))
            QVERIFY(!item->contains("item_kind") && !item->contains("alive"));
    }

    // Connectors planned twice and reported three times: each planned one takes the first
    // report not taken yet, in list order, and the report left over is shown on its own.
    void repeatedConnectorsPairUpInOrder()
    {
        // With one more A->B the plan holds four connectors. Margins serve as labels for the
        // reports: 100 goes to ab, 200 to again, and 300 is left over, so the view has 4 + 1 = 5
        // items. The A->C report lies between them to show that it does not disturb the pairing.
        Site site;
        TDOAScheduleItem *again = addConnector(site.schedule, "A", "B", "0A");
        site.report(site.a, QJsonArray{entryV2("00BB", 0, 0, 1, 100), entryV2("00CC", 0, 1, 1, 150),
                                       entryV2("00BB", 0, 0, 1, 200), entryV2("00BB", 0, 0, 1, 300)});
        for (int round = 0; round < 2; ++round) { // a second refresh finds the same pairs
            site.view.setMode(TDOAScheduleView::Compare);
            site.view.refresh(&site.schedule);
            QCOMPARE(site.ab->value("alive").toMap().value("margin").toInt(), 100);
            QCOMPARE(site.ac->value("alive").toMap().value("margin").toInt(), 150);
            QCOMPARE(again->value("alive").toMap().value("margin").toInt(), 200);
            QCOMPARE(again->getInt("item_kind"), 3);
            QCOMPARE(site.bc->getInt("item_kind"), 1);
            QCOMPARE(site.view.size(), 5);
            QCOMPARE(site.view.last()->getInt("item_kind"), 2);
            QCOMPARE(site.view.last()->value("alive").toMap().value("margin").toInt(), 300);
        }
    }

    void compareWithoutPlanShowsOnlyLiveItems()
    {
        Site site;
        site.report(site.a, QJsonArray{entryV2("00BB", 0, 0, 1)});
        site.view.setMode(TDOAScheduleView::Compare);
        // A null schedule is accepted and counts as an empty plan, so the report has nothing to
        // pair with and stays live only.
        site.view.refresh(nullptr);
        QCOMPARE(site.view.size(), 1);
        QCOMPARE(site.view.first()->getInt("item_kind"), 2);
    }

    void anchorsThatContributeNothing()
    {
        // Each anchor fails for a different reason: A has a valid report but is flagged as
        // deleted, B's parameter is a string instead of a list, C has no report, and L is added
        // without a node address.
        Site site;
        site.report(site.a, QJsonArray{entryV2("00BB", 0, 0, 1)});
        site.a->setDeleteFlag(true);
        nodeOf(site.b)->getParameters()->insert("tdoa_schedule", QString("not a list"));
        Anchor *lonely = addAnchor(site.nodes, "L");
        Q_UNUSED(lonely)
        site.view.setMode(TDOAScheduleView::Live);
        site.view.refresh(&site.schedule);
        QVERIFY(site.view.isEmpty());
    }

    void version1Entries()
    {
        Site site;
        site.view.setVersion(1);
        // Only the first entry becomes an item: the direction must be "S" in either case, so "D"
        // and a missing "dir" are both passed over.
        const QJsonArray entries{
                QJsonObject{{"dir", "s"}, {"addr", "00BB"}, {"sl", 4}, {"b", 1}, {"d", QJsonArray{1}}, {"m", 1.25}},
                QJsonObject{{"dir", "D"}, {"addr", "00CC"}, {"sl", 6}},
                QJsonObject{{"addr", "00CC"}, {"sl", 7}}};
        site.report(site.a, entries, "tdoa_schd");
        site.view.setMode(TDOAScheduleView::Live);
        site.view.refresh(nullptr);
        QCOMPARE(site.view.size(), 1);
        const TDOAScheduleItem *item = site.view.first();
        QCOMPARE(item->getString("src_uid"), QStringLiteral("A"));
        QCOMPARE(item->getString("src_mac"), QStringLiteral("0011223300AA"));
        QCOMPARE(item->getString("dst_uid"), QStringLiteral("B"));
        // Version 1 reports margins in metres and the item holds millimetres: 1.25 * 1000 = 1250.
        QCOMPARE(item->getInt("margin"), 1250);
        QCOMPARE(item->getInt("edge_type"), 1);
        QCOMPARE(item->getDimension(), 1);
        // The slot has no section letter here although the dimension is 1; in version 2 a 1D
        // connector would get one.
        QCOMPARE(item->getSlot(), QStringLiteral("4"));
    }

    // Reported numbers beyond an integer keep the nearest value a row carries, or none, with
    // a warning naming the connector and the field.
    void outOfRangeReports_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QJsonObject>("entry");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("warning");
        // 2147483.6 m becomes 2147483600 mm, just under the integer limit of 2147483647, so it is
        // kept exactly and without a warning.
        QTest::newRow("v1 margin in range") << 1 << QJsonObject{{"dir", "S"}, {"addr", "00BB"}, {"m", 2147483.6}}
                                            << "margin" << QVariant(2147483600) << "";
        QTest::newRow("v1 margin beyond") << 1 << QJsonObject{{"dir", "S"}, {"addr", "00BB"}, {"m", 1e12}} << "margin"
                                          << QVariant(31750) << "A -> B: margin 1e+12 m";
        QTest::newRow("v1 negative margin beyond") << 1 << QJsonObject{{"dir", "S"}, {"addr", "00BB"}, {"m", -1e12}}
                                                   << "margin" << QVariant(-31750) << "A -> B: margin -1e+12 m";
        QTest::newRow("v2 margin beyond") << 2 << QJsonObject{{"addr", "00BB"}, {"margin", 1e12}} << "margin"
                                          << QVariant(63750) << "A -> B: margin 1e+12 mm";
        QTest::newRow("v2 slot beyond") << 2 << QJsonObject{{"addr", "00BB"}, {"slot", 1e12}} << "slot_no"
                                        << QVariant(254) << "A -> B: slot 1e+12";
        // No anchor has the address 00EE, so the warning names the connector by the reported
        // address instead of a UID. The negative slot is raised to 0.
        QTest::newRow("v2 negative slot beyond") << 2 << QJsonObject{{"addr", "00EE"}, {"slot", -1e12}} << "slot_no"
                                                 << QVariant(0) << "A -> 00EE: slot -1e+12";
        // A dimension has no nearest value to fall back on, so the map gives an invalid QVariant
        // for it.
        QTest::newRow("v2 dimension beyond") << 2 << QJsonObject{{"addr", "00BB"}, {"dim", 1e12}} << "dimension"
                                             << QVariant() << "A -> B: dimension 1e+12";
    }

    void outOfRangeReports()
    {
        QFETCH(int, version);
        QFETCH(QJsonObject, entry);
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QString, warning);
        Site site;
        site.view.setVersion(version);
        // Log capture starts after the site is set up, so the count of one warning covers the
        // conversion alone.
        CapturedLog log;
        const QVariantMap map = site.view.object2map(entry, "A", "0011223300AA");
        QCOMPARE(map.value(key), stored);
        if (warning.isEmpty()) {
            QCOMPARE(log.warnings, QStringList());
        } else {
            QCOMPARE(log.warnings.size(), 1);
            QVERIFY2(log.warnings.first().contains(warning), qPrintable(log.warnings.first()));
        }
    }

    void version2Sections_data()
    {
        QTest::addColumn<QJsonObject>("entry");
        QTest::addColumn<QVariant>("section");
        QTest::newRow("2D has none") << QJsonObject{{"addr", "00BB"}, {"slot", 3}, {"sect", 1}, {"dim", 2}} << QVariant();
        // The section is stored as a character code counted from 'A': 65 + 1 = 66, which is 'B'.
        QTest::newRow("1D section B") << QJsonObject{{"addr", "00BB"}, {"slot", 3}, {"sect", 1}, {"dim", 1}}
                                      << QVariant(66);
        QTest::newRow("0D without sect is A") << QJsonObject{{"addr", "00BB"}, {"slot", 3}, {"dim", 0}} << QVariant(65);
        // Without a dimension the view cannot tell whether a section applies, so "sect" is ignored
        // even when present.
        QTest::newRow("no dimension, no section") << QJsonObject{{"addr", "00BB"}, {"sect", 1}} << QVariant();
    }

    void version2Sections()
    {
        QFETCH(QJsonObject, entry);
        QFETCH(QVariant, section);
        Site site;
        const QVariantMap map = site.view.object2map(entry, "A", "0011223300AA");
        QCOMPARE(map.value("slot_sect"), section);
        // "slot_no" is there even for the last row, whose entry has no "slot".
        QVERIFY(map.contains("slot_no"));
        QCOMPARE(map.value("dst_uid").toString(), QStringLiteral("B"));
    }

    void parameterReportsUpdateTheLiveSchedule()
    {
        Site site;
        site.report(site.a, QJsonArray{entryV2("00BB", 0, 0, 1), entryV2("0F0F", 5, 0, 2)});
        site.view.setMode(TDOAScheduleView::Compare);
        site.view.refresh(&site.schedule);
        QPointer<QObject> guard(&site.view);
        QCOMPARE(site.view.size(), 4);
        // Kept as a bare address because the coming report removes this item; it is compared later
        // but never followed.
        const void *unknown = site.view.last();

        // The node now runs A->B with a new margin and A->C in 0B, and dropped the unknown one.
        QSignalSpy spy(&site.view, &TDOAScheduleView::NotifyScheduleItemEvent);
        const QJsonArray report{entryV2("00BB", 0, 0, 1, 500), entryV2("00CC", 0, 1, 1)};
        emit site.nodes.ParameterReceived(nodeOf(site.a), "tdoa_schedule", report, true);
        QVERIFY(spy.isEmpty()); // queued
        QCoreApplication::sendPostedEvents();

        // Updates of the two planned items come first, then the removal of the unknown one. A->C
        // counts as updated, not added, because the item was already shown as planned.
        QCOMPARE(codesOf(spy), (QList<int>{3, 3, 2}));
        QCOMPARE(itemOf(spy.at(0)), site.ab);
        QCOMPARE(site.ab->value("alive").toMap().value("margin").toInt(), 500);
        QCOMPARE(itemOf(spy.at(1)), site.ac);
        QCOMPARE(site.ac->getInt("item_kind"), 3);
        QVERIFY(!holds(site.view, unknown));

        // A planned connector that stops running only loses its live mark, silently.
        spy.clear();
        emit site.nodes.ParameterReceived(nodeOf(site.a), "tdoa_schedule", QJsonArray{}, true);
        QCoreApplication::sendPostedEvents();
        QVERIFY(spy.isEmpty());
        QCOMPARE(site.ab->getInt("item_kind"), 1);
        QVERIFY(!site.ab->contains("alive"));

        // Reports of the other version's parameter are not ours.
        emit site.nodes.ParameterReceived(nodeOf(site.a), "tdoa_schd", QJsonArray{entryV2("00BB", 0, 0, 1)}, true);
        QCoreApplication::sendPostedEvents();
        QVERIFY(spy.isEmpty());

        // A connector that appears on the node becomes a live item.
        emit site.nodes.ParameterReceived(nodeOf(site.b), "tdoa_schedule", QJsonArray{entryV2("00AA", 2, 0, 1)}, true);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(codesOf(spy), QList<int>{1});
        QCOMPARE(itemOf(spy.first())->getString("dst_uid"), QStringLiteral("A"));
    }

    void reportsAreIgnoredInPlannedMode()
    {
        Site site;
        site.view.setMode(TDOAScheduleView::Planned);
        site.view.refresh(&site.schedule);
        QSignalSpy spy(&site.view, &TDOAScheduleView::NotifyScheduleItemEvent);
        emit site.nodes.ParameterReceived(nodeOf(site.a), "tdoa_schedule", QJsonArray{entryV2("00BB", 0, 0, 1)}, true);
        // Delivering the queue first makes the empty spy meaningful; without it a queued reaction
        // would simply not have run yet.
        QCoreApplication::sendPostedEvents();
        QVERIFY(spy.isEmpty());
    }

    void sniffedRecords()
    {
        Site site;
        site.view.setMode(TDOAScheduleView::Planned);
        site.view.refresh(&site.schedule);
        QSignalSpy spy(&site.view, &TDOAScheduleView::NotifyScheduleItemEvent);

        // The sniffer carries the slot number in "slot_sect" as well.
        const QVariantMap planned{{"src_uid", "A"}, {"dst_uid", "B"}, {"slot_no", 0}, {"slot_sect", 0}, {"ts", 1}};
        site.view.handleSnifferItem(planned);
        QVERIFY(spy.isEmpty());
        // A sniffed match is silent and sets the kind to 2, unlike a node's report in compare
        // mode, which sets 3.
        QCOMPARE(site.ab->getInt("item_kind"), 2);
        QCOMPARE(site.ab->value("alive").toMap().value("ts").toInt(), 1);

        const QVariantMap unplanned{{"src_uid", "C"}, {"dst_uid", "A"}, {"slot_no", 4}, {"slot_sect", 4}};
        site.view.handleSnifferItem(unplanned);
        // The second identical record finds the item made by the first, so only one add event is
        // sent.
        site.view.handleSnifferItem(unplanned);
        QCOMPARE(codesOf(spy), QList<int>{1});
        QCOMPARE(itemOf(spy.first())->getInt("item_kind"), 2);

        // With "slot_sect" 65 beside slot 4 the record matches nothing, not even its own earlier
        // copy, so each call adds an item: 3 planned + 1 + 2 = 6.
        QVariantMap mismatched = unplanned;
        mismatched.insert("slot_sect", 65);
        site.view.handleSnifferItem(mismatched);
        site.view.handleSnifferItem(mismatched);
        QCOMPARE(codesOf(spy), (QList<int>{1, 1, 1}));
        QCOMPARE(site.view.size(), 6);
    }

    void clearDestroysOnlyOwnItemsAndFixesTheSelection()
    {
        Site site;
        site.report(site.a, QJsonArray{entryV2("0F0F", 5, 0, 2)});
        site.view.setMode(TDOAScheduleView::Compare);
        site.view.refresh(&site.schedule);
        TDOAScheduleItem *live = site.view.last();
        QVERIFY(!live->parent());

        site.view.selectItems({site.ab});
        QSignalSpy spy(&site.view, &TDOAScheduleView::NotifyScheduleItemEvent);
        site.view.clear();
        // The selected item is a planned one that outlives the clear, so the selection stands and
        // no code 0 follows.
        QCOMPARE(codesOf(spy), QList<int>{4});
        QVERIFY(site.view.isEmpty());
        QCOMPARE(site.schedule.getItems().size(), 3); // planned items are the schedule's

        site.view.refresh(&site.schedule);
        live = site.view.last();
        site.view.selectItems({live, site.ab});
        spy.clear();
        site.view.clear();
        // Now a destroyed live item was among the selected ones, so after the clear a code 0
        // reports the selection that remains, here ab.
        QCOMPARE(codesOf(spy), (QList<int>{4, 0}));
        QCOMPARE(itemOf(spy.last()), site.ab);
        QCOMPARE(site.view.getSelectedItems(), QList<TDOAScheduleItem *>{site.ab});
    }

    void removeSelectedItem()
    {
        Site site;
        site.view.setMode(TDOAScheduleView::Planned);
        site.view.refresh(&site.schedule);
        auto *extra = new TDOAScheduleItem(nullptr);
        site.view.insertItem(extra);
        // An item inserted by hand in planned mode is marked as planned, although it does not come
        // from the schedule.
        QCOMPARE(extra->getInt("item_kind"), 1);
        site.view.selectItems({extra, site.ab});

        QSignalSpy spy(&site.view, &TDOAScheduleView::NotifyScheduleItemEvent);
        site.view.removeItem(extra);
        // The selection is corrected before the removal is announced, so a listener handling code
        // 2 no longer finds the item selected.
        QCOMPARE(codesOf(spy), (QList<int>{0, 2}));
        QCOMPARE(itemOf(spy.first()), site.ab);
        QCOMPARE(site.view.size(), 3);
    }
};

MORVANDE_TEST_MAIN(TestTDOAScheduleView)
#include "tst_tdoascheduleview.moc"
