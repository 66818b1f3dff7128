/*
 * Checks a site as a bag of properties, as the owner of its areas and as the way to the floor
 * plans below them. Each test builds its own Location on the stack and needs no server or shared
 * state. Ownership follows the parent: areas held by the site go with it, while removed or never
 * adopted ones have to be deleted by the test.
 */
#include "document/floorplan.h"
#include "document/location.h"
#include "document/sublocation.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QtTest>

namespace {
// Text that isn't a JSON object yields an empty object, so a typing error in a literal shows up as
// a failed comparison and not as a parse error.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// Returns an area without a parent; the caller has to give it to a site or delete it. Its
// location_uid decides which site will adopt it.
SubLocation *areaOf(const QString &uid, const QString &siteUid)
{
    auto *area = new SubLocation();
    area->parse(QJsonObject{{"uid", uid}, {"location_uid", siteUid}});
    return area;
}
}

class TestLocation : public QObject
{
    Q_OBJECT
private slots:
    void serverFormsCarryTheWireKeysOnly()
    {
        Location site;
        site.parse(json(R"({"uid":"S1","name":"Depot","city":"Oslo","latitude":59.9,"rpl_prefix":"abc",
                            "id":7,"meta":{"a":1},"zip":null})"));

        // The server form leaves out id, meta and the non-numeric rpl_prefix "abc". It carries zip
        // and zip4 as null, although zip4 was never given.
        const QJsonObject update = json(R"({"uid":"S1","name":"Depot","city":"Oslo","latitude":59.9,
                                            "zip":null,"zip4":null})");
        QCOMPARE(site.collect(IConnector::ServerUpdate), update);
        QJsonObject insert = update;
        // The insert form is the update form without the uid.
        insert.remove("uid");
        QCOMPARE(site.collect(IConnector::ServerInsert), insert);

        // The project file keeps every scalar the site was given, server ids included.
        const QJsonObject file = site.collect(IConnector::ProjectFile);
        QCOMPARE(file.value("id").toDouble(), 7.0);
        QCOMPARE(file.value("rpl_prefix").toString(), QString("abc"));
        QVERIFY(!file.contains("meta"));
    }

    void numericTextsAreSentAsIntegers()
    {
        Location site;
        // The text "42" leaves as the integer 42, whereas "abc" in the test above was not sent at
        // all.
        site.insert("rpl_prefix", "42");
        site.insert("zip", 12345.0);
        const QJsonObject update = site.collect(IConnector::ServerUpdate);
        QCOMPARE(update.value("rpl_prefix"), QJsonValue(42));
        QCOMPARE(update.value("zip"), QJsonValue(12345));
        // Keys without a value, such as uid and city, are left out here, unlike zip4 above, which
        // was sent as null.
        QVERIFY(!update.contains("uid"));
        QVERIFY(!update.contains("city"));
    }

    void parseMergesIntoTheBag()
    {
        Location site;
        site.insert("name", "Old");
        site.insert("state", "Kept");
        // Keys missing from the JSON keep their old value, and scalars are stored or replaced. The
        // array and the null leave no entry behind.
        QVERIFY(site.parse(json(R"({"name":"New","id":3,"flag":true,"list":[1],"zip":null})")));
        QCOMPARE(site.getName(), QString("New"));
        QCOMPARE(site.value("state").toString(), QString("Kept"));
        QCOMPARE(site.value("id").toDouble(), 3.0);
        QCOMPARE(site.value("flag").toBool(), true);
        QVERIFY(!site.contains("list"));
        QVERIFY(!site.contains("zip"));
    }

    void pathsAndTypeName()
    {
        Location site;
        site.insert("uid", "S9");
        QCOMPARE(site.getCollectionPath(), QString("api/locations/"));
        QCOMPARE(site.getItemPath(), QString("api/locations/S9"));
        QCOMPARE(site.getUpdatePath(), QString("api/locations/S9"));
        QCOMPARE(site.getDeletePath(), QString("api/locations/S9"));
        QCOMPARE(site.getTypeName(), QString("Site"));
    }

    void adoptsOnlyItsOwnAreasInOrder()
    {
        Location site;
        site.insert("uid", "S1");
        QList<SubLocation *> areas{areaOf("A1", "S1"), areaOf("B1", "S2"), areaOf("A2", "S1"), areaOf("B2", "S2")};
        // Keeps the original order for the comparisons, because setSubLocationItems takes the
        // adopted areas out of the list it is given.
        const QList<SubLocation *> all = areas;
        site.setSubLocationItems(areas);

        QCOMPARE(site.getSubLocations(), (QList<SubLocation *>{all[0], all[2]}));
        QCOMPARE(areas, (QList<SubLocation *>{all[1], all[3]}));
        QCOMPARE(all[0]->parent(), &site);
        QCOMPARE(site.getChildren().size(), 2);
        QCOMPARE(site.getChildrenUIDs(), (QSet<QString>{"A1", "A2"}));
        // Only the two areas of the other site are left in the list; the adopted ones belong to
        // the site and must not be deleted here.
        qDeleteAll(areas);
    }

    void newUidReachesEveryArea()
    {
        Location site;
        site.insert("uid", "local");
        SubLocation *hall = site.appendNewSubLocation();
        SubLocation *yard = site.appendNewSubLocation();
        QCOMPARE(hall->getLocationUID(), QString("local"));
        QCOMPARE(hall->getName(), QString("New area"));

        Location answer;
        answer.insert("uid", "server");
        answer.insert("name", "Depot");
        // Copies the answer's values into the site, and the new uid has to reach areas that were
        // created under the old one.
        site.set(&answer);
        QCOMPARE(site.getName(), QString("Depot"));
        QCOMPARE(hall->getLocationUID(), QString("server"));
        QCOMPARE(yard->getLocationUID(), QString("server"));

        site.insert("uid", "again");
        // Takes the previous uid, after the new one has been written into the bag; the areas then
        // follow with "again".
        site.reindex("server");
        QCOMPARE(yard->getLocationUID(), QString("again"));
    }

    void removedAreaLeavesTheSiteIntact()
    {
        Location site;
        site.insert("uid", "S1");
        SubLocation *hall = site.appendNewSubLocation();
        site.removeSubLocation(hall);
        QVERIFY(site.getSubLocations().isEmpty());
        QVERIFY(site.getChildren().isEmpty());
        // Removal also ends the parentage, so the site no longer deletes the area and the test has
        // to.
        QCOMPARE(hall->parent(), nullptr);
        delete hall;
    }

    void findsPlansAndChangesThroughAreas()
    {
        Location site;
        site.insert("uid", "S1");
        SubLocation *hall = site.appendNewSubLocation();
        // Relies on a new area already having a floor plan, since first() must not be called on an
        // empty list.
        FloorPlan *plan = hall->getFloorPlans().first();
        QCOMPARE(site.findSublocationByUID(hall->getUID()), hall);
        QCOMPARE(site.findFloorPlanByUID(plan->getUID()), plan);
        QCOMPARE(site.findFloorPlanByUID("missing"), nullptr);

        // A newly appended area doesn't count as a change by itself; a flag on a plan two levels
        // further down does.
        QVERIFY(!site.hasChanges());
        plan->setUpdateFlag(true);
        QVERIFY(site.hasChanges());
    }

    void currentFloorPlanFallsBackToTheFirst()
    {
        Location site;
        site.insert("uid", "S1");
        SubLocation *hall = site.appendNewSubLocation();
        QCOMPARE(site.getCurFloorPlanOrFirst(), nullptr); // a site holds no plans itself
        QCOMPARE(site.getCurFloorPlan(), nullptr);

        FloorPlan *first = hall->getFloorPlans().first();
        auto *second = FloorPlan::createItem(hall);
        hall->appendFloorPlan(second);
        hall->setCurFloorPlan(first);
        hall->removeFloorPlan(first);
        // Removing the current plan leaves no current one; the next plan is not selected by itself
        // and is only offered as a fallback.
        QCOMPARE(hall->getCurFloorPlan(), nullptr);
        QCOMPARE(hall->getCurFloorPlanOrFirst(), second);
        QCOMPARE(first->parent(), hall); // removed, not destroyed, still parented
        // Deleting the plan takes it off its parent, so the area doesn't delete it a second time.
        delete first;
    }
};

MORVANDE_TEST_MAIN(TestLocation)
#include "tst_location.moc"
