/*
 * Checks how a ZoneModel names, completes, filters, moves, marks as deleted and destroys the zones
 * handed to it. Every test builds its own model, so no model state passes from one to the next,
 * and keeps raw pointers to the zones it inserts. Results are read through those pointers, the
 * model's change flags and signal spies. The model may destroy its zones, so a pointer is good
 * only until a clear, a delete or a reload takes its zone away.
 */
#include "document/sublocation.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QtTest>

namespace {
// An empty name or area is left unset rather than stored as empty text, so makeZone({}) gives
// insertZone a zone it has to name itself.
Zone *makeZone(const QString &name, const QString &area = QString())
{
    auto *zone = new Zone();
    if (!name.isEmpty())
        zone->setName(name);
    if (!area.isEmpty())
        zone->setAreaUID(area);
    return zone;
}

// A zone that reports its own destruction.
class WatchedZone : public Zone
{
public:
    explicit WatchedZone(bool *destroyed) : m_destroyed(destroyed) {}
    ~WatchedZone() override { *m_destroyed = true; }

private:
    // Points at a local of the test, which must outlive the zone because the destructor writes
    // through it. Where the model may still hold the zone at the end, the flag is declared before
    // the model.
    bool *m_destroyed;
};
}

class TestZoneModel : public QObject
{
    Q_OBJECT
private slots:
    void insertNamesUniquely_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QStringList{} << "New zone";
        QTest::newRow("one taken") << QStringList{"New zone"} << "New zone (2)";
        QTest::newRow("two taken") << QStringList{"New zone", "New zone (2)"} << "New zone (3)";
        // The number follows the names in use, not the count of zones: one zone called "Dock"
        // still leaves plain "New zone" free.
        QTest::newRow("other names") << QStringList{"Dock"} << "New zone";
    }

    void insertNamesUniquely()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        ZoneModel model;
        for (const QString &name : existing)
            model.insertZone(makeZone(name));
        Zone *zone = makeZone({});
        model.insertZone(zone);
        QCOMPARE(zone->getName(), expected);
    }

    void removedZonesFreeTheirNames()
    {
        ZoneModel model;
        Zone *first = makeZone({});
        model.insertZone(first);
        // removeZone only marks the zone as deleted and the model still holds it, so the search
        // for a free name has to pass over deleted zones.
        model.removeZone(first);
        Zone *next = makeZone({});
        model.insertZone(next);
        QCOMPARE(next->getName(), QString("New zone"));

        Zone *named = makeZone("New zone");
        model.insertZone(named); // a zone that brings its name keeps it
        QCOMPARE(named->getName(), QString("New zone"));
        // Two live zones now share "New zone", yet the answer is (2) and not (3), since the search
        // looks for the first free name.
        QCOMPARE(model.findNewName(nullptr, "New zone"), QString("New zone (2)"));
    }

    void insertFillsMissingDefaults()
    {
        ZoneModel model;
        QSignalSpy changed(&model, &IModel::EntityChanged);
        Zone *plain = makeZone("A");
        plain->remove("priority");
        model.insertZone(plain);
        QCOMPARE(plain->getZoneTypeName(), QString("keep_in"));
        // An absent key would read as 0, so the 1 shows that insertZone stored a level.
        QCOMPARE(plain->value("zone_alarm_level").toInt(), 1);
        QCOMPARE(plain->value("priority").toInt(), 0);
        QVERIFY(plain->isInserted());
        QVERIFY(model.hasFileChanges());
        // Filling in several defaults still announces the insertion just once.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), QString("Zone"));

        Zone *own = makeZone("B");
        own->setZoneTypeName("information");
        // An explicit 0 must survive: the default of 1 goes by whether the key is there, not by
        // whether its value is zero.
        own->insert("zone_alarm_level", 0);
        own->insert("priority", 7);
        model.insertZone(own);
        QCOMPARE(own->getZoneTypeName(), QString("information"));
        QCOMPARE(own->value("zone_alarm_level").toInt(), 0);
        QCOMPARE(own->value("priority").toInt(), 7);
    }

    void zonesOfAreas()
    {
        ZoneModel model;
        Zone *free = makeZone("free");
        Zone *hall = makeZone("hall", "A1");
        Zone *yard = makeZone("yard", "A2");
        Zone *gone = makeZone("gone", "A1");
        for (Zone *zone : {free, hall, yard, gone})
            model.insertZone(zone);
        // The insertions have set the flag already. Clearing it here makes the check below depend
        // on removeZone alone.
        model.clearFileChanges();
        model.removeZone(gone);
        QVERIFY(model.hasFileChanges());

        // A zone without an area passes every area filter, even the empty one, while a deleted
        // zone passes none. That is why "gone" is missing for A1 although it lies there.
        QCOMPARE(model.getZones(QSet<QString>{}), QList<Zone *>{free});
        QCOMPARE(model.getZones(QSet<QString>{"A1"}), (QList<Zone *>{free, hall}));
        QCOMPARE(model.getZones(QSet<QString>{"A1", "A2"}), (QList<Zone *>{free, hall, yard}));
        // Without a filter the deleted zone is still listed, so callers that want live zones must
        // test isDeleted themselves.
        QCOMPARE(model.getZones().size(), 4);
        QVERIFY(gone->isDeleted());
    }

    void syncChangesCountDeletedZones()
    {
        ZoneModel model;
        QHash<QString, Zone *> loaded{{"Z1", makeZone("a")}};
        // Zones that arrive through setZones count as already stored, unlike inserted ones, so
        // loading raises neither change flag.
        model.setZones(loaded);
        QVERIFY(!model.hasSyncChanges());
        QVERIFY(!model.hasFileChanges());
        model.removeZone(loaded.value("Z1"));
        QVERIFY(model.hasSyncChanges());
    }

    void moveContent_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QPointF>("moved");
        // The test moves by 250 from (1000, 20): offset_x gives 1000 + 250 = 1250 and offset_y
        // gives 20 + 250 = 270.
        QTest::newRow("x") << "offset_x" << QPointF(1250, 20);
        QTest::newRow("y") << "offset_y" << QPointF(1000, 270);
        QTest::newRow("z has no meaning for zones") << "offset_z" << QPointF(1000, 20);
        QTest::newRow("other key") << "name" << QPointF(1000, 20);
    }

    void moveContent()
    {
        QFETCH(QString, key);
        QFETCH(QPointF, moved);
        ZoneModel model;
        Zone *inArea = makeZone("in", "A1");
        Zone *elsewhere = makeZone("out", "A2");
        Zone *dynamic = makeZone("dyn", "A1");
        // This zone lies in the moved area too, so only its dynamic flag can keep it in place.
        dynamic->insert("dynamic", true);
        for (Zone *zone : {inArea, elsewhere, dynamic}) {
            zone->setPoints({QPointF(1000, 20)});
            model.insertZone(zone);
            // Clears what the setup marked, so isChanged afterwards tells only what moveContent
            // did.
            zone->setChangedFlags(0);
        }
        QSignalSpy changed(&model, &IModel::EntityChanged);

        model.moveContent("A1", key, 250);
        QCOMPARE(inArea->getPoints().first(), moved);
        // A key that moves nothing must not mark the zone as changed either.
        QCOMPARE(inArea->isChanged(), moved != QPointF(1000, 20));
        QCOMPARE(elsewhere->getPoints().first(), QPointF(1000, 20));
        QCOMPARE(dynamic->getPoints().first(), QPointF(1000, 20));
        QVERIFY(!elsewhere->isChanged());
        QVERIFY(!dynamic->isChanged());
        QCOMPARE(changed.count(), 0);
    }

    void reindexFollowsTheArea()
    {
        ZoneModel model;
        Zone *zone = makeZone("a", "old");
        Zone *other = makeZone("b", "A2");
        model.insertZone(zone);
        model.insertZone(other);
        // A deleted zone must follow its area's new uid as well, so the zone is removed before the
        // reindex.
        model.removeZone(zone);
        SubLocation area;
        area.insert("uid", "new");
        model.reindex(&area, "old");
        QCOMPARE(zone->getSubLocationUID(), QString("new"));
        QCOMPARE(other->getSubLocationUID(), QString("A2"));
    }

    void clearAnnouncesBeforeDestroying()
    {
        bool destroyed = false;
        // Starts as true so that the test also fails if no Clear event with a null zone arrives.
        bool destroyedAtClear = true;
        ZoneModel model;
        model.insertZone(new WatchedZone(&destroyed));
        connect(&model, &ZoneModel::NotifyEvent, &model, [&](eNotify code, Zone *zone) {
            if (code == Clear && !zone)
                destroyedAtClear = destroyed;
        });
        model.clearZones();
        QVERIFY(!destroyedAtClear);
        QVERIFY(destroyed);
        QVERIFY(model.getZones().isEmpty());
        QVERIFY(!model.hasFileChanges());
    }

    void deleteOnlyTouchesOwnZones()
    {
        ZoneModel model;
        Zone foreign;
        foreign.setName("not ours");
        // The zone lives on the stack, so the model has to recognise by membership that it may not
        // delete it.
        model.deleteZone(&foreign); // must not destroy a zone of someone else
        model.deleteZone(nullptr);
        QCOMPARE(foreign.getName(), QString("not ours"));

        bool destroyed = false;
        auto *ours = new WatchedZone(&destroyed);
        model.insertZone(ours);
        QSignalSpy changed(&model, &IModel::EntityChanged);
        model.deleteZone(ours);
        QVERIFY(destroyed);
        // Unlike removeZone, deleteZone takes the zone out of the list and destroys it at once,
        // without an EntityChanged.
        QVERIFY(model.getZones().isEmpty());
        QCOMPARE(changed.count(), 0);
    }

    void reloadingDestroysReplacedZones()
    {
        bool replacedDestroyed = false;
        bool keptDestroyed = false;
        ZoneModel model;
        auto *replaced = new WatchedZone(&replacedDestroyed);
        auto *kept = new WatchedZone(&keptDestroyed);
        QHash<QString, Zone *> first{{"Z1", replaced}, {"Z2", kept}};
        model.setZones(first);

        // The same pointer appears in both loads. setZones must spare it while destroying the old
        // zones, or the new set would hold a dangling pointer.
        QHash<QString, Zone *> second{{"Z2", kept}, {"Z3", makeZone("new")}};
        model.setZones(second);
        QVERIFY(replacedDestroyed);
        QVERIFY(!keptDestroyed);
        QCOMPARE(model.getZones().size(), 2);
        QVERIFY(model.getZones().contains(kept));
    }
};

MORVANDE_TEST_MAIN(TestZoneModel)
#include "tst_zonemodel.moc"
