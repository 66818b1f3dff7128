/*
 * Drives the TDOA model through its public calls and checks the schedules, connectors and settings
 * it holds, together with the signals it sends. A typical test builds a model on a nodes model,
 * inserts and selects a schedule, then edits connectors, since edits without a named schedule go
 * to the selected one. Recorder turns signals into texts, so their order and number can be
 * compared as a list. Later tests cover version changes, validation, the rewriting of uids after a
 * commit, and the comparison of planned connectors with those the nodes report.
 */
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/nodeparameters.h"
#include "document/nodesmodel.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "support/tdoafixture.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

using namespace TDOAFixture;

namespace {

// Records every signal of the model in one list, in emission order, as texts such as
// "schedule 0 null", "item 1 A>B", "changed TDOA schedule".
class Recorder : public QObject
{
public:
    // Signals sent before this point are not seen, so tests create the recorder after their
    // preparation. In the texts the code is 0 after a change of selection, 1 after an insert, 2
    // after a removal, 3 after an update and 5 after a refresh.
    explicit Recorder(TDOAModel &model)
    {
        // A null schedule is a normal case, sent for instance when the selection is cleared, so it
        // must not be dereferenced.
        connect(&model, &TDOAModel::NotifyScheduleEvent, this, [this](eNotify code, TDOASchedule *schedule) {
            events.append(QStringLiteral("schedule %1 %2").arg(code).arg(schedule ? schedule->getName() : "null"));
        });
        connect(&model, &TDOAModel::NotifyScheduleItemEvent, this, [this](eNotify code, TDOAScheduleItem *item) {
            events.append(QStringLiteral("item %1 %2").arg(code).arg(
                    item ? item->getString("src_uid") + ">" + item->getString("dst_uid") : QStringLiteral("null")));
        });
        connect(&model, &IModel::EntityChanged, this,
                [this](const QString &type) { events.append(QStringLiteral("changed ") + type); });
    }

    int count(const QString &event) const { return events.count(event); }

    QStringList events;
};

TDOASchedule *newSchedule(const QString &name)
{
    auto *schedule = new TDOASchedule;
    schedule->setName(name);
    return schedule;
}

// No slot is set here, which leaves it to the model to pick a free one on insertion.
TDOAScheduleItem *newConnector(const QString &src, const QString &dst, int dimension = 1)
{
    auto *item = new TDOAScheduleItem(nullptr);
    item->insert("src_uid", src);
    item->insert("dst_uid", dst);
    item->insert("dimension", dimension);
    return item;
}

TDOASettings settingsWith(const char *text)
{
    TDOASettings settings;
    settings.parse(QJsonDocument::fromJson(text).object());
    return settings;
}

} // namespace

class TestTDOAModel : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test function and after each data row. The default dimension is static and
    // so outlives a model; resetting it keeps one test from influencing the next.
    void cleanup() { TDOAScheduleItem::setDefaultDimension(2); }

    void schedulesGetUniqueNames()
    {
        NodesModel nodes;
        TDOAModel model(nullptr, &nodes);
        TDOASchedule *first = newSchedule("S");
        TDOASchedule *second = newSchedule("S");
        model.insertSchedule(first);
        model.insertSchedule(second);
        // The name is made unique by changing the schedule that comes in; the one already there
        // keeps its name.
        QCOMPARE(model.getSchedulesList(), (QStringList{"S", "S (2)"}));
        QVERIFY(second->isInserted());

        // A deleted schedule's name is free for an insert, but not for a new name.
        model.removeSchedule(first);
        TDOASchedule *third = newSchedule("S");
        model.insertSchedule(third);
        QCOMPARE(third->getName(), QStringLiteral("S"));
        // The removed and the third schedule both bear S and the second bears S (2), so 3 is the
        // first free number. Leaving the first out, as in the next line, changes nothing because
        // the third still has the name.
        QCOMPARE(model.findNewName("S"), QStringLiteral("S (3)"));
        QCOMPARE(model.findNewName("S", first), QStringLiteral("S (3)"));
        QCOMPARE(model.findNewName("free"), QStringLiteral("free"));
        QCOMPARE(model.findNewBackupName("free"), QStringLiteral("free"));
        QCOMPARE(model.findNewBackupName("S"), QStringLiteral("S (backup #1)"));

        // S is taken by the third schedule. The second does not compete with itself, so it gets S
        // (2) back and not S (3).
        second->setName("S");
        model.updateSchedule(second);
        QCOMPARE(second->getName(), QStringLiteral("S (2)"));
        QVERIFY(second->isChanged());
    }

    // Removing and deleting are two stages. A removed schedule is hidden but stays in the full
    // list as a change still to be synchronised; deleting it takes it out of the model and the
    // pending change with it.
    void removingTheSelectedSchedule()
    {
        NodesModel nodes;
        TDOAModel model(nullptr, &nodes);
        TDOASchedule *schedule = newSchedule("S");
        model.insertSchedule(schedule);
        model.selectSchedule(schedule);
        Recorder recorder(model);

        model.removeSchedule(schedule);
        QCOMPARE(recorder.events.first(), QStringLiteral("schedule 0 null"));
        // Listeners must let go of the selection before they hear of the removal. As the
        // deselection is at index 0, this also fails when the removal event is missing, since
        // indexOf() then gives -1.
        QVERIFY(recorder.events.indexOf("schedule 2 S") > recorder.events.indexOf("schedule 0 null"));
        QCOMPARE(recorder.count("changed TDOA schedule"), 1);
        QVERIFY(!model.getSelectedSchedule());
        QCOMPARE(model.getAllSchedules(), QList<TDOASchedule *>{schedule});
        QVERIFY(model.getShowSchedules().isEmpty());
        QVERIFY(model.hasSyncChanges());

        model.deleteSchedule(schedule);
        QVERIFY(model.getAllSchedules().isEmpty());
        QVERIFY(!model.hasSyncChanges());
    }

    void onlyEditsCountAsChanges()
    {
        NodesModel nodes;
        TDOAModel model(nullptr, &nodes);
        TDOASchedule *schedule = newSchedule("S");
        model.insertSchedule(schedule);
        model.selectSchedule(schedule);
        // Inserting the schedule has already left marks. Both the model and the schedule are
        // reset, so the checks below can be met only by the connector edit.
        model.clearFileChanges();
        schedule->setChangedFlags(0);
        Recorder recorder(model);

        TDOAScheduleItem *item = newConnector("A", "B");
        model.insertScheduleItem(item);
        QCOMPARE(recorder.events, (QStringList{"item 1 A>B", "changed TDOA schedule"}));
        QVERIFY(model.hasFileChanges());
        QVERIFY(schedule->isChanged());

        recorder.events.clear();
        model.selectScheduleItems({item});
        model.selectScheduleItem(nullptr);
        model.refresh();
        model.refreshView();
        // Selecting and refreshing send events to the views but must not mark the document as
        // edited, otherwise merely looking at a schedule would ask for saving.
        QCOMPARE(recorder.count("changed TDOA schedule"), 0);
        // Only the first four events are fixed here, which leaves the view refresh free to send
        // others after them.
        QCOMPARE(recorder.events.mid(0, 4),
                 (QStringList{"item 0 A>B", "item 0 null", "schedule 5 null", "item 5 null"}));

        recorder.events.clear();
        model.updateScheduleItem(item);
        QCOMPARE(recorder.events, (QStringList{"item 3 A>B", "changed TDOA schedule"}));

        recorder.events.clear();
        model.removeScheduleItem(item);
        QCOMPARE(recorder.events, (QStringList{"item 2 A>B", "changed TDOA schedule"}));
        QVERIFY(schedule->getItems().isEmpty());
    }

    void newConnectorsGetFreeSlots_data()
    {
        QTest::addColumn<bool>("settingsApplied");
        QTest::addColumn<QList<int>>("dimensions");
        QTest::addColumn<QStringList>("slotTexts");
        // Until settings have been applied, slots are plain numbers and the dimension has no
        // influence on them.
        QTest::newRow("new project numbers plainly") << false << QList<int>{1, 1, 2} << QStringList{"0", "1", "2"};
        // With version 2 a one-dimensional connector takes half a slot, so the first two share
        // slot 0 as A and B. The connector from A to itself takes 1A. The two-dimensional one
        // needs a whole slot and skips to 2, although 1B is still free.
        QTest::newRow("version 2 halves")
                << true << QList<int>{1, 1, 0, 2} << QStringList{"0A", "0B", "1A", "2"};
        QTest::newRow("version 2 two-dimensional first") << true << QList<int>{2, 1} << QStringList{"0", "1A"};
    }

    void newConnectorsGetFreeSlots()
    {
        QFETCH(bool, settingsApplied);
        QFETCH(QList<int>, dimensions);
        NodesModel nodes;
        TDOAModel model(nullptr, &nodes);
        if (settingsApplied)
            model.setSettings(TDOASettings(), false);
        TDOASchedule *schedule = newSchedule("S");
        model.insertSchedule(schedule);
        model.selectSchedule(schedule);
        QStringList slotTexts;
        for (int dimension : dimensions) {
            // Dimension 0 goes with a connector whose two ends are the same anchor, so such a row
            // uses A twice.
            TDOAScheduleItem *item = newConnector("A", dimension == 0 ? "A" : "B", dimension);
            model.insertScheduleItem(item);
            QCOMPARE(item->parent(), schedule);
            slotTexts.append(item->getSlot());
        }
        QTEST(slotTexts, "slotTexts");
        QCOMPARE(model.getScheduleView()->size(), dimensions.size());
    }

    // An insert can name a schedule other than the selected one. The connector gets the same
    // treatment there, but the views of the shown schedule and its item signals must stay out of
    // it.
    void connectorsGoIntoTheNamedSchedule()
    {
        NodesModel nodes;
        TDOAModel model(nullptr, &nodes);
        model.setSettings(TDOASettings(), false);
        TDOASchedule *shown = newSchedule("Shown");
        TDOASchedule *other = newSchedule("Other");
        model.insertSchedule(shown);
        model.insertSchedule(other);
        model.selectSchedule(shown);
        // Inserting the schedule may have flagged it, and the check further down is meant to see
        // the connector's effect alone.
        other->setChangedFlags(0);
        Recorder recorder(model);

        TDOAScheduleItem *item = newConnector("A", "A", 1);
        item->setSlot("3C");
        model.insertScheduleItem(item, other);

        // Normalised for that schedule, kept out of the views of the shown one.
        QCOMPARE(other->getItems(), QList<TDOAScheduleItem *>{item});
        QCOMPARE(item->parent(), other);
        // Both ends are A, so dimension 1 is corrected to 0, and 3C becomes 3A: the slot number is
        // kept and just the letter is replaced.
        QCOMPARE(item->getDimension(), 0);
        QCOMPARE(item->getSlot(), QStringLiteral("3A"));
        QVERIFY(other->isChanged());
        QVERIFY(shown->getItems().isEmpty());
        QVERIFY(!model.getScheduleView()->contains(item));
        // Listeners hear of an update of the other schedule and not of a new item, because the
        // item is not in the shown view.
        QCOMPARE(recorder.events, (QStringList{"schedule 3 Other", "changed TDOA schedule"}));

        // Into the shown schedule it is an ordinary insert; without a schedule nothing.
        TDOAScheduleItem *next = newConnector("A", "B");
        model.insertScheduleItem(next, shown);
        QCOMPARE(shown->getItems(), QList<TDOAScheduleItem *>{next});
        QVERIFY(model.getScheduleView()->contains(next));
        // With no schedule to go into, the model does not take the connector over. The test keeps
        // it and frees it through the scoped pointer.
        QScopedPointer<TDOAScheduleItem> orphan(newConnector("B", "C"));
        model.insertScheduleItem(orphan.data(), nullptr);
        QVERIFY(!orphan->parent());
    }

    void connectorsAreNormalised()
    {
        NodesModel nodes;
        TDOAModel model(nullptr, &nodes);
        model.setSettings(TDOASettings(), false);
        TDOASchedule *schedule = newSchedule("S");
        model.insertSchedule(schedule);
        model.selectSchedule(schedule);
        // A two-dimensional connector occupies a whole slot, so a plain 4 is already in the right
        // form and is kept.
        TDOAScheduleItem *item = newConnector("A", "B", 2);
        item->setSlot("4");
        model.insertScheduleItem(item);
        QCOMPARE(item->getSlot(), QStringLiteral("4"));

        // Dimension 0 does not fit two different anchors, so the update raises it to 1. That needs
        // half a slot, and 4 becomes 4A.
        item->insert("dimension", 0);
        model.updateScheduleItem(item);
        QCOMPARE(item->getDimension(), 1);
        QCOMPARE(item->getSlot(), QStringLiteral("4A"));

        // Without a selected schedule an edit is not taken.
        model.selectSchedule(nullptr);
        item->insert("dimension", 0);
        model.updateScheduleItem(item);
        QCOMPARE(item->getDimension(), 0);
    }

    void settingsDriveVersionsAndTheDefaultSchedule()
    {
        NodesModel nodes;
        TDOAModel model(nullptr, &nodes);
        TDOASchedule *first = newSchedule("First");
        first->setTDOAVersion(1);
        // Slot 3 is far from the first free one, which makes the renumbering on the version change
        // visible.
        addConnector(*first, "A", "B", "3", 1);
        TDOASchedule *second = newSchedule("Second");
        second->setTDOAVersion(1);
        second->insert("uid", "S2");
        model.setSchedules({first, second});
        QCOMPARE(first->getTDOAVersion(), 1); // no settings yet

        Recorder recorder(model);
        // The settings arrive after the schedules, and applying them brings both into line: the
        // active uid S2 makes the second schedule the default, and version 2 is passed on to the
        // schedules. In the first one slot 3 turns into 0A, so connectors are numbered afresh from
        // 0 and given a half.
        model.setSettings(settingsWith(R"({"tdoa_version":2,"lsb_version":1,"active_schedule_uid":"S2"})"), false);
        QCOMPARE(model.getDefaultSchedule(), QStringLiteral("Second"));
        QCOMPARE(first->getTDOAVersion(), 2);
        QCOMPARE(first->getItems().first()->getSlot(), QStringLiteral("0A"));
        QCOMPARE(model.getScheduleView()->getVersion(), 2);
        QCOMPARE(recorder.count("schedule 3 Second"), 0); // the loaders pass notify false
        // Becoming the default through loaded settings is not an edit, so the schedule must not be
        // left marked as changed.
        QVERIFY(!second->isChanged());

        model.setScheduleAsDefault(first, true);
        QCOMPARE(model.getDefaultSchedule(), QStringLiteral("First"));
        QCOMPARE(model.getSettings().getActiveScheduleUID(), first->getUID());
        QVERIFY(!second->getBool("default"));
        // Both schedules are announced, the new default and the one that lost the flag, so that
        // views can redraw both.
        QVERIFY(recorder.events.contains("schedule 3 First") && recorder.events.contains("schedule 3 Second"));

        // Without a schedule the key is removed from the settings instead of being left empty, and
        // no default name remains.
        model.setScheduleAsDefault(nullptr, false);
        QVERIFY(!model.getSettings().contains("active_schedule_uid"));
        QCOMPARE(model.getDefaultSchedule(), QString());
    }

    void versionChanges()
    {
        NodesModel nodes;
        TDOAModel model(nullptr, &nodes);
        Recorder recorder(model);
        model.setTDOAVersion(2);
        model.changeLsbVersion(nodes.getAnchors(), 1);
        // With no schedules and no lists to convert, both versions change without a signal.
        QVERIFY(recorder.events.isEmpty());
        QCOMPARE(model.getTDOAVersion(), 2);
        QCOMPARE(model.getLSBVersion(), 1);

        TDOASchedule *schedule = newSchedule("S");
        model.insertSchedule(schedule);
        // Put straight into the schedule, past the model, so the slot keeps its version 2 form
        // until the version is changed.
        addConnector(*schedule, "A", "B", "1B", 1);
        model.setTDOAVersion(1);
        QCOMPARE(schedule->getTDOAVersion(), 1);
        // Going back to version 1 drops the half and renumbers: 1B becomes a plain 0.
        QCOMPARE(schedule->getItems().first()->getSlot(), QStringLiteral("0"));

        // A change of the configuration version carries the masters over through the anchors.
        Anchor *master = addAnchor(nodes, "M", "0011223300AA");
        // The settings are returned by reference, so this changes the model's own copy and leaves
        // the anchor itself without a sync configuration for now.
        model.getSettings().insert("autostart_devices", QVariantList{QVariantMap{{"mac", "0011223300AA"}}});
        recorder.events.clear();
        // The MAC 0011223300AA is first resolved to anchor M, which gets role 2, and the version 2
        // list is then built from the anchors. That is why the current anchors have to be passed
        // in, and why the anchor ends up configured too.
        TDOASettings &settings = model.changeLsbVersion(nodes.getAnchors(), 2);
        QCOMPARE(&settings, &model.getSettings());
        QCOMPARE(recorder.events, QStringList{"changed TDOA schedule"});
        QCOMPARE(settings.getMastersVariant().size(), 1);
        QCOMPARE(settings.getMastersVariant().first().toMap().value("anchor_uid").toString(), QStringLiteral("M"));
        QCOMPARE(master->getSyncConfig().value("role").toInt(), 2);
        QCOMPARE(model.getMasterMacs(), QSet<QString>{"0011223300AA"});
    }

    void validateRepairsTheLists()
    {
        NodesModel nodes;
        TDOAModel model(nullptr, &nodes);
        addAnchor(nodes, "M", "0011223300AA");
        model.setSettings(settingsWith(R"({"lsb_version":2,"masters":[{"anchor_uid":"M"},{"anchor_uid":"x"}],
            "distributors":[{"anchor_uid":"M"}]})"), false);
        // The order of the messages is part of the expectation: missing anchors are reported
        // first, then the cross link that is repaired. M stays a master and loses its distributor
        // entry.
        QCOMPARE(model.validate(), (QStringList{"One anchor from the list of masters was not found",
                                                "Anchor (name: M) is used as master and destributor"}));
        QVERIFY(model.getSettings().getDistributorsVariant().isEmpty());

        // With version 1 the check goes by the MAC list instead, so the masters and distributors
        // still stored from before produce no message.
        model.setLSBVersion(1);
        model.getSettings().insert("autostart_devices", QVariantList{QVariantMap{{"mac", "FFFF"}}});
        QCOMPARE(model.validate(), QStringList{"The anchor (MAC: FFFF) does not exist"});
    }

    void reindexRewritesReferences()
    {
        NodesModel nodes;
        TDOAModel model(nullptr, &nodes);
        // The anchor already has its new uid. The model is told the old one and finds the
        // references by it.
        Anchor *anchor = addAnchor(nodes, "new-uid");
        TDOASchedule *removed = newSchedule("R");
        addConnector(*removed, "old-uid", "B", "1");
        addConnector(*removed, "B", "old-uid", "2");
        model.insertSchedule(removed);
        // A removed schedule is still held by the model, so its connectors have to follow as well,
        // at either end.
        model.removeSchedule(removed);

        model.reindex(anchor, "old-uid");
        QCOMPARE(removed->getItems().at(0)->getString("src_uid"), QStringLiteral("new-uid"));
        QCOMPARE(removed->getItems().at(1)->getString("dst_uid"), QStringLiteral("new-uid"));

        model.getSettings().setActiveScheduleUID("local");
        // The new uid is set before reindex(), which reads it from the schedule and puts it in
        // place of "local" in the settings.
        removed->insert("uid", "server");
        model.reindex(removed, "local");
        QCOMPARE(model.getSettings().getActiveScheduleUID(), QStringLiteral("server"));
    }

    // A commit re-keys one new anchor after the other; connectors added or edited between two
    // re-keyings follow as well, and so does an anchor re-keyed twice.
    void reindexFollowsConnectorsChangedBetweenCalls()
    {
        NodesModel nodes;
        TDOAModel model(nullptr, &nodes);
        TDOASchedule *schedule = newSchedule("S");
        TDOAScheduleItem *ring = addConnector(*schedule, "a1", "a2", "1");
        // Both ends name the same anchor, so one call has to rewrite both.
        TDOAScheduleItem *single = addConnector(*schedule, "a5", "a5", "2");
        model.insertSchedule(schedule);

        model.reindex(addAnchor(nodes, "s1"), "a1");
        QCOMPARE(ring->getString("src_uid"), QStringLiteral("s1"));

        // Added to the schedule without a word to the model.
        TDOAScheduleItem *added = addConnector(*schedule, "a3", "s1", "3");
        // The new connector was not there during the first call, so a list of references
        // remembered from that call would miss it.
        model.reindex(addAnchor(nodes, "s3"), "a3");
        QCOMPARE(added->getString("src_uid"), QStringLiteral("s3"));

        // Edited and announced.
        ring->insert("dst_uid", "a4");
        model.notifyScheduleItemEvent(Update, ring);
        // The end a4 came in after the earlier calls. It is found under the value it has now, not
        // under a2, which it had at the start.
        model.reindex(addAnchor(nodes, "s4"), "a4");
        QCOMPARE(ring->getString("dst_uid"), QStringLiteral("s4"));

        // The uid s1 was itself given by the first call. Its two users sit at different ends of
        // different connectors: ring has it as source and the added one as destination.
        model.reindex(addAnchor(nodes, "t1"), "s1");
        QCOMPARE(ring->getString("src_uid"), QStringLiteral("t1"));
        QCOMPARE(added->getString("dst_uid"), QStringLiteral("t1"));

        model.reindex(addAnchor(nodes, "s5"), "a5");
        QCOMPARE(single->getString("src_uid"), QStringLiteral("s5"));
        QCOMPARE(single->getString("dst_uid"), QStringLiteral("s5"));
        // Checked again at the end to show that later calls leave alone the references to other
        // anchors.
        QCOMPARE(ring->getString("dst_uid"), QStringLiteral("s4"));
    }

    void cloneIsANewScheduleWithAFreeName()
    {
        NodesModel nodes;
        TDOAModel model(nullptr, &nodes);
        TDOASchedule *source = newSchedule("S");
        addConnector(*source, "A", "B", "1");
        model.insertSchedule(source);
        // Makes the source the default, so that the flag on the clone is shown to be cleared and
        // not just copied.
        model.setScheduleAsDefault(source, false);

        // The clone is handed back without being added to the model, so the caller owns it; the
        // list below still has one schedule.
        QScopedPointer<TDOASchedule> clone(model.cloneSchedule(source));
        QVERIFY(clone->getUID() != source->getUID());
        QCOMPARE(clone->getName(), QStringLiteral("S (2)"));
        // The fallback is true, so this passes only if false is really stored in the clone. A
        // missing value would fail.
        QVERIFY(!clone->getBool("default", true));
        QCOMPARE(clone->getItems().size(), 1);
        QCOMPARE(model.getAllSchedules().size(), 1);
    }

    // The schedule's connector is in the view and selected at the moment of deletion. Both places
    // hold pointers to it, so they must be emptied along with the schedule.
    void deletingAShownScheduleLeavesNoDanglingItems()
    {
        NodesModel nodes;
        TDOAModel model(nullptr, &nodes);
        TDOASchedule *schedule = newSchedule("S");
        TDOAScheduleItem *item = addConnector(*schedule, "A", "B", "1");
        model.insertSchedule(schedule);
        model.selectSchedule(schedule);
        model.selectScheduleItem(item);
        QCOMPARE(model.getScheduleView()->size(), 1);

        model.deleteSchedule(schedule);
        QVERIFY(!model.getSelectedSchedule());
        QVERIFY(model.getScheduleView()->isEmpty());
        QVERIFY(model.getSelectedScheduleItems().isEmpty());
    }

    void compareModeAfterTheSettingsAreApplied()
    {
        NodesModel nodes;
        TDOAModel model(nullptr, &nodes);
        Anchor *a = addAnchor(nodes, "A", "0011223300AA");
        addAnchor(nodes, "B", "0011223300BB");
        addAnchor(nodes, "C", "0011223300CC");
        // Has to come before the inserts: it is what gives the two connectors the halves 0A and 0B
        // that the reports below are compared with.
        model.setSettings(TDOASettings(), false);
        TDOASchedule *schedule = newSchedule("S");
        model.insertSchedule(schedule);
        model.selectSchedule(schedule);
        TDOAScheduleItem *ab = newConnector("A", "B");
        TDOAScheduleItem *ac = newConnector("A", "C");
        model.insertScheduleItem(ab);
        model.insertScheduleItem(ac);
        QCOMPARE(ab->getSlot() + ac->getSlot(), QStringLiteral("0A0B"));

        // The node reports a connector to B in slot 0, which matches the plan, and one to C in
        // slot 7, which does not. The short addresses are the last four digits of the MACs set
        // above.
        nodeOf(a)->getParameters()->insert("tdoa_schedule",
                                          QJsonArray{entryV2("00BB", 0, 0, 1), entryV2("00CC", 7, 0, 2)});
        model.setViewMode(3);
        const TDOAScheduleView *view = model.getScheduleView();
        // Two planned connectors make three rows. A to B is planned and reported, kind 3; A to C
        // as planned is not reported, kind 1; and the reported one in slot 7 is in no plan, kind
        // 2, and is added at the end.
        QCOMPARE(view->size(), 3);
        QCOMPARE(ab->getInt("item_kind"), 3);
        QCOMPARE(ac->getInt("item_kind"), 1);
        QCOMPARE(view->last()->getInt("item_kind"), 2);
        QCOMPARE(view->last()->getSlot(), QStringLiteral("7"));

        // Live reports reach the model's listeners.
        Recorder recorder(model);
        // The new report replaces the earlier one. It holds just A to C, now in the planned place
        // 0B, so the kinds of the two planned connectors change over.
        emit nodes.ParameterReceived(nodeOf(a), "tdoa_schedule", QJsonArray{entryV2("00CC", 0, 1, 1)}, true);
        // Delivers events that are still queued, since no event loop runs here; the checks below
        // would otherwise depend on when the model handles the report.
        QCoreApplication::sendPostedEvents();
        QVERIFY(recorder.events.contains("item 3 A>C"));
        QCOMPARE(ac->getInt("item_kind"), 3);
        QCOMPARE(ab->getInt("item_kind"), 1);
    }
};

MORVANDE_TEST_MAIN(TestTDOAModel)
#include "tst_tdoamodel.moc"
