/*
 * Exercises an area of a site: how it reads and writes its JSON forms, and how it looks after its
 * floor plans. The first tests feed JSON through parse() and compare what collect() returns for
 * the server and for the project file. The others hand plans to areas and check which are adopted,
 * who owns them and how they follow the area's uid. An area ends up with at least one plan in
 * these cases, an empty one if none matched.
 */
#include "document/floorplan.h"
#include "document/location.h"
#include "document/sublocation.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QtTest>

namespace {
// The plan has no parent yet. Either an area adopts it or the test has to delete it.
FloorPlan *planOf(const QString &uid, const QString &areaUid)
{
    auto *plan = new FloorPlan();
    plan->setUID(uid);
    plan->setAreaUID(areaUid);
    return plan;
}
}

class TestSubLocation : public QObject
{
    Q_OBJECT
private slots:
    void serverForms_data()
    {
        QTest::addColumn<QJsonObject>("read");
        QTest::addColumn<QJsonObject>("update");

        // The older key loc_uid is read but written back as location_uid, and 1250.4 goes out as
        // 1250. Keys missing from the input still appear, as empty text or 0.
        QTest::newRow("offset rounded, older site key")
            << QJsonObject{{"uid", "A1"}, {"loc_uid", "S1"}, {"name", "Hall"}, {"offset_x", 1250.4}}
            << QJsonObject{{"uid", "A1"}, {"location_uid", "S1"}, {"name", "Hall"}, {"description", ""},
                           {"offset_x", 1250}, {"offset_y", 0}, {"offset_z", 0}};
        QTest::newRow("empty area: every key present")
            << QJsonObject{}
            << QJsonObject{{"uid", ""}, {"location_uid", ""}, {"name", ""}, {"description", ""},
                           {"offset_x", 0}, {"offset_y", 0}, {"offset_z", 0}};
        // Rounding goes to the nearest integer, not towards zero: -2500.6 becomes -2501. The
        // members move_content and id are accepted on reading but do not reach the server forms.
        QTest::newRow("negative and extra members")
            << QJsonObject{{"uid", "A2"}, {"location_uid", "S1"}, {"offset_y", -2500.6}, {"move_content", true},
                           {"id", 4}}
            << QJsonObject{{"uid", "A2"}, {"location_uid", "S1"}, {"name", ""}, {"description", ""},
                           {"offset_x", 0}, {"offset_y", -2501}, {"offset_z", 0}};
    }

    void serverForms()
    {
        QFETCH(QJsonObject, read);
        QFETCH(QJsonObject, update);
        SubLocation area;
        QVERIFY(area.parse(read));
        QCOMPARE(area.collect(IConnector::ServerUpdate), update);
        // The insert form is the update form without the uid, so one expected object serves both.
        update.remove("uid");
        QCOMPARE(area.collect(IConnector::ServerInsert), update);
    }

    void projectFileKeepsTheWholeBag()
    {
        SubLocation area;
        area.parse(QJsonObject{{"uid", "A1"}, {"location_uid", "S1"}, {"id", 4}});
        area.insert("move_content", true);
        area.insert("offset_x", 1250.0); // as the properties panel stores an edit
        const QJsonObject file = area.collect(IConnector::ProjectFile);
        // Unlike the server forms, the project file keeps id and move_content, which would
        // otherwise be lost on saving.
        QCOMPARE(file.value("id").toDouble(), 4.0);
        QCOMPARE(file.value("move_content").toBool(), true);
        QCOMPARE(file.value("offset_x").toDouble(), 1250.0);
    }

    void olderSiteKey_data()
    {
        QTest::addColumn<QJsonObject>("read");
        QTest::addColumn<QVariant>("locationUid");
        QTest::newRow("older key only") << QJsonObject{{"loc_uid", "S1"}} << QVariant("S1");
        QTest::newRow("current key wins") << QJsonObject{{"loc_uid", "S1"}, {"location_uid", "S2"}} << QVariant("S2");
        // An invalid variant is expected, not an empty string: the empty older value must not
        // create location_uid at all.
        QTest::newRow("empty older key adds nothing") << QJsonObject{{"loc_uid", ""}} << QVariant();
    }

    void olderSiteKey()
    {
        QFETCH(QJsonObject, read);
        QFETCH(QVariant, locationUid);
        SubLocation area;
        area.parse(read);
        QCOMPARE(area.value("location_uid"), locationUid);
    }

    void newAreaHasOneEmptyPlan()
    {
        Location site;
        site.insert("uid", "S1");
        SubLocation *area = SubLocation::createItem(&site);
        QCOMPARE(area->getUID().size(), 22);
        QCOMPARE(area->getLocationUID(), QString("S1"));
        QCOMPARE(area->getName(), QString());
        QCOMPARE(area->getFloorPlans().size(), 1);
        FloorPlan *plan = area->getFloorPlans().first();
        QCOMPARE(plan->parent(), area);
        QCOMPARE(plan->getSubLocationUID(), area->getUID());
        QCOMPARE(plan->value("image_scale").toDouble(), 0.1);
        QCOMPARE(area->getCurFloorPlan(), nullptr);
        // The empty plan adds no uid of its own to this set, just as it is left out of the real
        // plans below.
        QCOMPARE(area->getChildrenUIDs(), QSet<QString>{area->getUID()});

        QList<FloorPlan *> real;
        area->getRealFloorPlanItems(real);
        QVERIFY(real.isEmpty());
        delete area; // also takes its plan and leaves the site's children
        QVERIFY(site.getChildren().isEmpty());
    }

    void adoptsItsPlansOrGetsAnEmptyOne()
    {
        SubLocation area;
        area.insert("uid", "A1");
        QList<FloorPlan *> plans{planOf("P1", "A1"), planOf("Q1", "B1"), planOf("P2", "A1")};
        // setFloorPlanItems() takes the adopted plans out of the list it is given, so a copy is
        // needed to name them afterwards.
        const QList<FloorPlan *> all = plans;
        area.setFloorPlanItems(plans);
        // P1 and P2 carry A1 and are adopted in their old order. Q1 belongs to B1 and stays in the
        // list for another area.
        QCOMPARE(area.getFloorPlans(), (QList<FloorPlan *>{all[0], all[2]}));
        QCOMPARE(plans, QList<FloorPlan *>{all[1]});
        QCOMPARE(all[2]->parent(), &area);

        SubLocation empty;
        empty.insert("uid", "C1");
        empty.setFloorPlanItems(plans);
        // No plan names C1, so the list is untouched and the area makes its own plan, which
        // carries the area's uid.
        QCOMPARE(plans, QList<FloorPlan *>{all[1]});
        QCOMPARE(empty.getFloorPlans().size(), 1);
        QCOMPARE(empty.getFloorPlans().first()->getSubLocationUID(), QString("C1"));
        // Q1 was adopted by neither area, so it still belongs to the test.
        qDeleteAll(plans);
    }

    void reindexMovesPlansToTheCurrentUid()
    {
        SubLocation area;
        area.insert("uid", "A1");
        QList<FloorPlan *> plans{planOf("P1", "A1"), planOf("P2", "A1")};
        area.setFloorPlanItems(plans);
        area.insert("uid", "server");
        // The argument does not matter to the plans: they carry A1, not this text, and still move
        // to the uid the area has now. The new uid must therefore be set before the call.
        area.reindex("whatever");
        for (FloorPlan *plan : area.getFloorPlans())
            QCOMPARE(plan->getSubLocationUID(), QString("server"));

        QVERIFY(!area.hasChanges());
        // A flag on a single plan is enough to make the area report changes, even when it is the
        // last one.
        area.getFloorPlans().last()->setInsertFlag(true);
        QVERIFY(area.hasChanges());
    }

    void pathsAndTypeName()
    {
        SubLocation area;
        area.insert("uid", "A7");
        QCOMPARE(area.getCollectionPath(), QString("api/sublocations/"));
        QCOMPARE(area.getItemPath(), QString("api/sublocations/A7"));
        QCOMPARE(area.getDeletePath(), QString("api/sublocations/A7"));
        QCOMPARE(area.getTypeName(), QString("Area"));
    }
};

MORVANDE_TEST_MAIN(TestSubLocation)
#include "tst_sublocation.moc"
