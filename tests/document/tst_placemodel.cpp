/*
 * Checks the tree of sites, areas and floor plans that PlaceModel keeps: how it is built, edited,
 * cleared, searched and remembered between sessions. Loading goes from sites to areas to plans,
 * because each level is attached to its parent by uid. The tests log NotifyEvent in order, since
 * views rely on the current object being moved away before a place is announced as removed. The
 * plan chosen per area is stored in QSettings and the last place in VornSetting, both under a
 * project token. That state outlives a model, so it is wiped after each test.
 */
#include "app/vornsetting.h"
#include "document/floorplan.h"
#include "document/location.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "project/binaryjson.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QSettings>
#include <QtTest>

namespace {
// What the views see: every NotifyEvent as "code:type name" (or "code:null").
class EventLog
{
public:
    explicit EventLog(PlaceModel *model)
    {
        m_connection = QObject::connect(model, &PlaceModel::NotifyEvent, [this](eNotify code, IProperties *item) {
            seen << QString("%1:%2").arg(int(code)).arg(item ? item->getTypeName() : QString("null"));
        });
    }
    // The lambda captures this and the connection has no receiver object to end it. A log is
    // destroyed before the model it watches, so without the disconnect a later event would write
    // into a dead log.
    ~EventLog() { QObject::disconnect(m_connection); }
    int count() const { return seen.size(); }
    void clear() { seen.clear(); }
    QStringList seen;

private:
    QMetaObject::Connection m_connection;
};

// A site that reports its own destruction.
class WatchedSite : public Location
{
public:
    // The site keeps a pointer to the caller's flag and writes through it in its destructor, so
    // the flag has to outlive the site.
    explicit WatchedSite(bool *destroyed) : m_destroyed(destroyed) { insert("uid", createNewUIDText()); }
    ~WatchedSite() override { *m_destroyed = true; }

private:
    // The counter runs on for the whole process, giving W1, W2 and so on, so that two watched
    // sites never share a uid.
    static QString createNewUIDText() { static int n = 0; return QString("W%1").arg(++n); }
    bool *m_destroyed;
};

// A project read from a file or a server: site S1 with area A1, which gets an empty plan.
void loadOneArea(PlaceModel &model)
{
    QList<Location *> sites{new Location()};
    sites.first()->insert("uid", "S1");
    model.takeLocations(sites);
    QList<SubLocation *> areas{new SubLocation()};
    areas.first()->parse(QJsonObject{{"uid", "A1"}, {"location_uid", "S1"}});
    model.takeSubLocations(areas);
    // The take functions remove what they accept from the list they are handed, so each is given a
    // named list, even when there are no plans to offer.
    QList<FloorPlan *> none;
    model.takeFloorPlans(none);
}

// Reads the stored object straight from QSettings, so that the tests check what was really written
// and not what the model remembers. QSettings objects for the same store within a process see each
// other's writes at once.
QJsonObject readStates(const QString &token)
{
    QSettings settings;
    return BinaryJson::FromBinaryData(settings.value("floor_plans/" + token).toByteArray()).object();
}
}

class TestPlaceModel : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        // Both stores are shared by the whole process, and QSettings also keeps its values between
        // runs. A leftover entry would show up in the checks on floor plan states and the last
        // place.
        QSettings().clear();
        VornSetting::getInstance()->clear();
    }

    void newSitesGetUniqueNames()
    {
        PlaceModel model;
        QSignalSpy changed(&model, &IModel::EntityChanged);
        Location *first = model.insertLocation();
        Location *second = model.insertLocation();
        QCOMPARE(first->getName(), QString("New site"));
        QCOMPARE(second->getName(), QString("New site (2)"));
        QVERIFY(first->isInserted());
        QVERIFY(model.hasFileChanges());
        // Each insertion reports exactly one change, with the type name as its first argument.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0).at(0).toString(), QString("Site"));

        // A deleted site still holds its name until the deletion reached the server.
        first->setDeleteFlag(true);
        // "New site" and "New site (2)" are both still taken, so the next free number is 3. If
        // deleted sites were skipped, the result would be "New site" again.
        QCOMPARE(model.insertLocation()->getName(), QString("New site (3)"));
    }

    // The two areas belong to different sites and still may not share a name, so the numbering
    // runs across the whole model.
    void areaNamesAreUniqueAcrossSites()
    {
        PlaceModel model;
        SubLocation *hall = model.insertSubLocation(model.insertLocation());
        SubLocation *other = model.insertSubLocation(model.insertLocation());
        QCOMPARE(hall->getName(), QString("New area"));
        QCOMPARE(other->getName(), QString("New area (2)"));
        QVERIFY(other->isInserted());

        // A rename writes the property first and then calls updateSubLocation, which settles the
        // final name. An area's own name is no collision, so the first "Hall" stays as it is and
        // only the second gets a suffix.
        hall->insert("name", "Hall");
        model.updateSubLocation(hall);
        QCOMPARE(hall->getName(), QString("Hall"));
        other->insert("name", "Hall");
        model.updateSubLocation(other);
        QCOMPARE(other->getName(), QString("Hall (2)"));
        QVERIFY(other->isChanged());
    }

    void insertingAPlanUpdatesItsArea()
    {
        PlaceModel model;
        SubLocation *area = model.insertSubLocation(model.insertLocation());
        EventLog notify(&model);
        QSignalSpy changed(&model, &IModel::EntityChanged);

        auto *picked = new FloorPlan();
        picked->setDisplayName("hall.png");
        // The model adopts the object it is given and returns the same pointer. It fills in a uid
        // and the area's uid, makes the area the parent and, because of the last argument, the
        // plan current.
        FloorPlan *plan = model.insertFloorPlan(area, picked, true);
        QCOMPARE(plan, picked);
        QCOMPARE(plan->getUID().size(), 22);
        QCOMPARE(plan->getSubLocationUID(), area->getUID());
        QCOMPARE(plan->parent(), area);
        QCOMPARE(area->getCurFloorPlan(), plan);
        QVERIFY(plan->isInserted());
        // The views are told about an update of the area, not about a new plan.
        QCOMPARE(notify.seen, QStringList{"3:Area"});
        QCOMPARE(changed.at(0).at(0).toString(), QString("Area"));

        auto *same = new FloorPlan();
        same->setDisplayName("hall.png");
        // The display name gets a suffix just as site and area names do, while false leaves the
        // area's current plan untouched.
        model.insertFloorPlan(area, same, false);
        QCOMPARE(same->getDisplayName(), QString("hall.png (2)"));
        QCOMPARE(area->getCurFloorPlan(), plan);
    }

    // The successor is the next plan or, when the last one goes, the one before it. Both indexes
    // refer to the list before the removal: removing 1 of three chooses 2, and removing 2 chooses
    // 1.
    void removingTheCurrentPlanChoosesItsNeighbour_data()
    {
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("planCount");
        QTest::addColumn<int>("successor"); // -1: none
        QTest::newRow("first of three") << 0 << 3 << 1;
        QTest::newRow("middle of three") << 1 << 3 << 2;
        QTest::newRow("last of three") << 2 << 3 << 1;
        QTest::newRow("only plan") << 0 << 1 << -1;
    }

    void removingTheCurrentPlanChoosesItsNeighbour()
    {
        QFETCH(int, removed);
        QFETCH(int, planCount);
        QFETCH(int, successor);
        PlaceModel model;
        SubLocation *area = model.insertSubLocation(model.insertLocation());
        // Starts at 1 because a new area already comes with one plan. A planCount of 3 therefore
        // takes two insertions.
        for (int i = 1; i < planCount; ++i)
            model.insertFloorPlan(area, false);
        // A copy of the list, so the indexes of the data rows stay valid after the plan is taken
        // out.
        const QList<FloorPlan *> plans = area->getFloorPlans();
        FloorPlan *plan = plans.at(removed);
        area->setCurFloorPlan(plan);
        // The plan is current in two places, in its area and in the model, and the removal has to
        // move both. The area turns to the successor, the model to the area itself.
        model.setCurrentObject(plan);

        EventLog notify(&model);
        model.removeFloorPlan(plan);
        QCOMPARE(area->getCurFloorPlan(), successor < 0 ? nullptr : plans.at(successor));
        QCOMPARE(model.getCurrentObject(), area);
        // The current object changes first, then the area is updated, and the removal comes last,
        // so that no view still shows the plan when it is told of its removal.
        QCOMPARE(notify.seen, (QStringList{"0:Area", "3:Area", "2:Floorplan"}));
        QVERIFY(!area->getFloorPlans().contains(plan));
        // removeFloorPlan only detaches the plan, after which it belongs to the caller.
        delete plan;

        // Neither null nor a plan without an area has any effect, so the count stays at the 3
        // events from before.
        model.removeFloorPlan(nullptr);
        FloorPlan loose;
        model.removeFloorPlan(&loose);
        QCOMPARE(notify.count(), 3);
    }

    void removingASiteDropsTheCurrentObjectInsideIt()
    {
        PlaceModel model;
        Location *site = model.insertLocation();
        SubLocation *area = model.insertSubLocation(site);
        // The current object is below the removed site and not the site itself, so the model has
        // to look at its ancestors to notice that it goes as well.
        model.setCurrentObject(area);
        EventLog notify(&model);

        model.removeLocation(site);
        // The current object is cleared before the site is announced as removed.
        QCOMPARE(notify.seen, (QStringList{"0:null", "2:Site"}));
        QCOMPARE(model.getCurrentObject(), nullptr);
        QVERIFY(model.getLocations().isEmpty());
        QCOMPARE(site->getSubLocations(), QList<SubLocation *>{area}); // nothing destroyed
        delete site;
    }

    void removingAnotherPlaceKeepsTheCurrentObject()
    {
        PlaceModel model;
        Location *site = model.insertLocation();
        SubLocation *kept = model.insertSubLocation(site);
        SubLocation *gone = model.insertSubLocation(site);
        // A plan is current here, and the removed area is a sibling of the one that holds it. No
        // event with code 0 may appear, as the current object stays.
        model.setCurrentObject(kept->getFloorPlans().first());
        EventLog notify(&model);
        model.deleteSubLocation(gone);
        QCOMPARE(notify.seen, QStringList{"2:Area"});
        QCOMPARE(site->getSubLocations(), QList<SubLocation *>{kept});
        QCOMPARE(model.getCurrentPlace(), kept);
    }

    // A view reads the places while they are announced cleared, and finds none once they are
    // gone: one that rebuilt itself at Clear keeps no pointer to a destroyed place.
    void clearAnnouncesBeforeDestroyingAndRefreshesAfter()
    {
        // These variables are declared before the model because the listener below holds
        // references to them for as long as the model exists.
        QString nameSeenAtClear;
        // Starts at -1, so that a listener that never ran cannot pass for one that saw 0 places.
        int placesAtLastAnnouncement = -1;
        PlaceModel model;
        Location *site = model.insertLocation();
        model.setCurrentObject(site);
        // The change mark is reset and then one update is made. After clear() the model must still
        // report file changes, so clearing the places does not wipe that mark.
        model.clearFileChanges();
        model.updateLocation(site);

        EventLog notify(&model);
        connect(&model, &PlaceModel::NotifyEvent, &model, [&](eNotify code, IProperties *) {
            // value(0) gives null for an empty list, where first() must not be called. If the
            // sites were destroyed too early, the comparison would therefore fail on "gone"
            // instead of crashing.
            if (code == Clear)
                nameSeenAtClear = model.getLocations().value(0) ? model.getLocations().first()->getName() : "gone";
            // Overwritten at each event, so what remains is the count at the last one.
            placesAtLastAnnouncement = model.getLocations().size();
        });
        model.clear();
        // The current object is dropped first, then Clear (4) is sent while the sites still exist,
        // and 5 follows once they are gone.
        QCOMPARE(notify.seen, (QStringList{"0:null", "4:null", "5:null"}));
        QCOMPARE(nameSeenAtClear, QString("New site"));
        QCOMPARE(placesAtLastAnnouncement, 0);
        QVERIFY(model.getLocations().isEmpty());
        QVERIFY(model.hasFileChanges());

        notify.clear();
        model.clear();
        // An empty model still announces both steps. Only the change of the current object is
        // missing, since there was none.
        QCOMPARE(notify.seen, (QStringList{"4:null", "5:null"}));
    }

    void currentPlaceAndPlan()
    {
        PlaceModel model;
        QCOMPARE(model.getCurrentPlace(), nullptr);
        QCOMPARE(model.getCurrentFloorPlan(), nullptr);
        SubLocation *area = model.insertSubLocation(model.insertLocation());
        FloorPlan *first = area->getFloorPlans().first();

        model.setCurrentObject(area);
        QCOMPARE(area->getCurFloorPlan(), nullptr);
        // Asking for the current plan has a side effect: if the area has none chosen, its first
        // plan is returned and also stored in the area. The check before this call has to come
        // first, as the field is null only until then.
        QCOMPARE(model.getCurrentFloorPlan(), first);
        QCOMPARE(area->getCurFloorPlan(), first);

        model.setCurrentObject(first);
        // For a current plan, the current place is the area that holds it.
        QCOMPARE(model.getCurrentPlace(), area);
        QCOMPARE(model.getCurrentFloorPlan(), first);
    }

    void treeIsBuiltFromFlatCollections()
    {
        auto site = [](const char *uid) {
            auto *s = new Location();
            s->parse(QJsonObject{{"uid", uid}});
            return s;
        };
        auto area = [](const char *uid, const char *siteUid) {
            auto *a = new SubLocation();
            a->parse(QJsonObject{{"uid", uid}, {"location_uid", siteUid}});
            return a;
        };
        auto plan = [](const char *uid, const char *areaUid) {
            auto *p = new FloorPlan();
            p->parse(QJsonObject{{"uid", uid}, {"sublocation_uid", areaUid}});
            return p;
        };
        // The areas are deliberately not in site order, and one area and one plan name a parent
        // that does not exist.
        QList<Location *> sites{site("S1"), site("S2")};
        QList<SubLocation *> areas{area("A2", "S2"), area("A1", "S1"), area("X", "none"), area("A3", "S1")};
        QList<FloorPlan *> plans{plan("P1", "A1"), plan("P3", "A3"), plan("Q", "none"), plan("P1b", "A1")};

        PlaceModel model;
        EventLog notify(&model);
        model.takeLocations(sites);
        model.takeSubLocations(areas);
        model.takeFloorPlans(plans);
        QVERIFY(sites.isEmpty());
        // Items without a known parent stay in the caller's list and remain the caller's to
        // delete, which is done at the end of the test.
        QCOMPARE(areas.size(), 1);
        QCOMPARE(plans.size(), 1);
        // Loading is silent and leaves no file changes, although the model creates a plan of its
        // own for an area that came without one.
        QCOMPARE(notify.count(), 0);
        QVERIFY(!model.hasFileChanges());

        QStringList tree;
        // Areas come out by site and, within a site, in the order they were given. A2 is first in
        // the input but last here because its site is second.
        for (const SubLocation *a : model.getSubLocations()) {
            QStringList planUids;
            // A generated uid is random but has 22 characters, so it is shown as "new". This is
            // the case for A2, for which no plan was given.
            for (const FloorPlan *p : a->getFloorPlans())
                planUids << (p->getUID().size() == 22 ? "new" : p->getUID());
            tree << QString("%1/%2:%3").arg(a->getLocationUID(), a->getUID(), planUids.join(','));
        }
        QCOMPARE(tree, (QStringList{"S1/A1:P1,P1b", "S1/A3:P3", "S2/A2:new"}));

        QCOMPARE(model.findPlaceByUID("S2"), model.getLocations().at(1));
        QCOMPARE(model.findPlaceByUID("A3"), model.findSubLocationByUID("A3"));
        QCOMPARE(model.findFloorPlanByUID("P1b")->parent(), model.findSubLocationByUID("A1"));
        // The search for places covers sites and areas but not plans.
        QCOMPARE(model.findPlaceByUID("P1"), nullptr);
        qDeleteAll(areas);
        qDeleteAll(plans);
    }

    void replacingTheSitesDestroysTheOldOnes()
    {
        bool oldDestroyed = false;
        bool keptDestroyed = false;
        PlaceModel model;
        auto *old = new WatchedSite(&oldDestroyed);
        auto *kept = new WatchedSite(&keptDestroyed);
        QList<Location *> first{old, kept};
        model.takeLocations(first);
        model.setCurrentObject(old);

        // The same object is handed over a second time. The model must recognise it and keep it,
        // while the site missing from the new list is destroyed.
        QList<Location *> second{kept};
        model.takeLocations(second);
        QVERIFY(oldDestroyed);
        QVERIFY(!keptDestroyed);
        QCOMPARE(model.getLocations(), QList<Location *>{kept});
        // The current object was the destroyed site, so it has to be reset, or the model would
        // keep a dangling pointer.
        QCOMPARE(model.getCurrentObject(), nullptr);
    }

    void reindexFollowsTheServerUid()
    {
        PlaceModel model;
        Location *site = model.insertLocation();
        SubLocation *area = model.insertSubLocation(site);
        model.clearFileChanges();
        EventLog notify(&model);

        // The new uid is written first, and reindex then passes it down to the children, which
        // refer to their parent by uid.
        site->insert("uid", "S-server");
        model.reindex(site, "old");
        QCOMPARE(area->getLocationUID(), QString("S-server"));
        QCOMPARE(notify.count(), 0);

        area->insert("uid", "A-server");
        model.reindex(area, "old");
        QCOMPARE(area->getFloorPlans().first()->getSubLocationUID(), QString("A-server"));
        // Only the area announces itself. Reindexing the site above updated its areas without an
        // event.
        QCOMPARE(notify.seen, QStringList{"3:Area"});
        QVERIFY(model.hasFileChanges());
    }

    void syncChangesFollowEveryPlace()
    {
        PlaceModel model;
        QVERIFY(!model.hasSyncChanges());
        loadOneArea(model);
        // Freshly loaded places hold nothing to send, and that includes the plan the model added
        // itself.
        QVERIFY(!model.hasSyncChanges());
        // The flag is set on the lowest level, so the model has to look through sites, areas and
        // plans to find it.
        model.getFloorPlans().first()->setDeleteFlag(true);
        QVERIFY(model.hasSyncChanges());
    }

    void duplicateReports()
    {
        PlaceModel model;
        QList<Location *> sites;
        for (const char *name : {"", "Depot", "", "Depot", "Yard", "Depot", "Deleted", "Deleted"}) {
            auto *site = new Location();
            // A site given an empty name here gets no "name" key at all, and the two of them are
            // reported together as "N/A".
            if (*name)
                site->insert("name", name);
            sites << site;
        }
        // Flags the second "Deleted". Only one live site with that name is left, which is no
        // duplicate.
        sites.at(7)->setDeleteFlag(true);
        model.takeLocations(sites);
        QCOMPARE(model.getDuplicateLocationsText(), QString("\"Depot\" (3 items)\n\"N/A\" (2 items)\n"));
        QCOMPARE(model.getDuplicateLocationsByName().value("Depot").size(), 3);
        QVERIFY(!model.getDuplicateLocationsByName().contains("Deleted"));

        // Placeholder plans without a display name are never reported.
        Location *site = model.getLocations().first();
        SubLocation *a = model.insertSubLocation(site);
        SubLocation *b = model.insertSubLocation(site);
        QCOMPARE(model.getDuplicateFloorPlansText(), QString());
        // The display names are set directly, without insertFloorPlan, which would have given a
        // repeated name a suffix. The two plans are in different areas and are still reported
        // together.
        a->getFloorPlans().first()->setDisplayName("plan.png");
        b->getFloorPlans().first()->setDisplayName("plan.png");
        QCOMPARE(model.getDuplicateFloorPlansText(), QString("\"plan.png\" (2 items)\n"));
        // Written past updateSubLocation for the same reason: that call would turn the name back
        // into a unique one.
        b->insert("name", a->getName());
        QCOMPARE(model.getDuplicateSubLocationsText(), QString("\"New area\" (2 items)\n"));
    }

    void currentPlaceIsRememberedPerProject()
    {
        VornSetting *settings = VornSetting::getInstance();
        QSignalSpy announced(settings, &VornSetting::SettingChanged);
        PlaceModel model;
        SubLocation *area = model.insertSubLocation(model.insertLocation());
        // A plan is current, but the uid of its area is what gets stored. Loading therefore brings
        // back the area and not the plan.
        model.setCurrentObject(area->getFloorPlans().first());
        model.saveCurrentPlace("T");
        QCOMPARE(settings->value("last_place").toHash().value("T").toString(), area->getUID());
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced.at(0).at(0).toString(), QString("last_place"));

        model.setCurrentObject(nullptr);
        // A project without an entry leaves the current object as it was.
        model.loadCurrentPlace("other project");
        QCOMPARE(model.getCurrentObject(), nullptr);
        model.loadCurrentPlace("T");
        QCOMPARE(model.getCurrentObject(), area);

        // Saving without a current object removes the project's entry, so a later load does not
        // return to an outdated place.
        model.setCurrentObject(nullptr);
        model.saveCurrentPlace("T");
        QVERIFY(!settings->value("last_place").toHash().contains("T"));
    }

    void floorPlanStatesPerProject()
    {
        PlaceModel model;
        SubLocation *area = model.insertSubLocation(model.insertLocation());
        FloorPlan *second = model.insertFloorPlan(area, true);
        // This area has a plan but none chosen, and it must not appear in the stored object.
        SubLocation *idle = model.insertSubLocation(model.getLocations().first()); // no current plan

        model.saveStates("");
        QVERIFY(QSettings().childGroups().isEmpty() || !QSettings().childGroups().contains("floor_plans"));

        model.saveStates("T");
        QCOMPARE(readStates("T"), (QJsonObject{{area->getUID(), second->getUID()}}));
        QVERIFY(!readStates("T").contains(idle->getUID()));

        model.saveStates("U");
        QCOMPARE(readStates("T"), readStates("U")); // both projects side by side

        // The choice is cleared first, so that finding it again can only come from the stored
        // state.
        area->setCurFloorPlan(nullptr);
        model.loadStates("T");
        QCOMPARE(area->getCurFloorPlan(), second);
    }

    // The stored object only grows, and keeps what this copy did not change: entries of
    // areas that are gone, an area whose stored plan is gone, areas another copy stored
    // meanwhile. A plan chosen here is written.
    void statesOnlyGrowAndKeepWhatWasNotChanged()
    {
        // Neither entry fits the loaded project: the first names an area that does not exist, the
        // second a plan that A1 does not have.
        const QJsonObject stored{{"gone-area", "P"}, {"A1", "gone-plan"}};
        QSettings().setValue("floor_plans/T", BinaryJson::ToBinaryData(stored));
        PlaceModel model;
        loadOneArea(model);
        SubLocation *area = model.findSubLocationByUID("A1");
        FloorPlan *only = area->getFloorPlans().first();
        area->setCurFloorPlan(only);

        model.loadStates("T");
        // A stored plan that cannot be found leaves the area's current plan alone.
        QCOMPARE(area->getCurFloorPlan(), only);
        model.saveStates("T");
        // A1 shows another plan than the stored one, but nobody chose it since loading, so saving
        // must not overwrite "gone-plan".
        QCOMPARE(readStates("T"), stored);

        FloorPlan *second = model.insertFloorPlan(area, true);
        QCOMPARE(area->getCurFloorPlan(), second);
        // Stands for a second running copy that stores an entry for A2 after this model has loaded
        // its states.
        QJsonObject another = stored;
        another.insert("A2", "P2");
        QSettings().setValue("floor_plans/T", BinaryJson::ToBinaryData(another));
        model.saveStates("T");
        another.insert("A1", second->getUID());
        // Saving reads the store again and merges into it: "gone-area" and the foreign "A2" stay,
        // and only A1, whose plan was chosen here, is replaced. Writing back the state read at
        // load time would lose A2.
        QCOMPARE(readStates("T"), another);

        QSettings().setValue("floor_plans/T", QByteArray("garbage"));
        area->setCurFloorPlan(only);
        model.saveStates("T");
        // Stored data that cannot be read counts as empty, so the result holds just the choice
        // made here and none of the earlier entries.
        QCOMPARE(readStates("T"), (QJsonObject{{"A1", only->getUID()}}));
    }
};

MORVANDE_TEST_MAIN(TestPlaceModel)
#include "tst_placemodel.moc"
