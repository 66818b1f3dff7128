/*
 * Checks what a zone reads from JSON and what it writes back: the polygon, the type id, the mode
 * and the defaults that go with them. Tests feed a zone through parse or its setters and judge it
 * by collect, where the derived values appear. The polygon is kept apart from the other values, so
 * the tests reach it through getPoints and setPoints and check that its JSON keys do not stay
 * behind.
 */
#include "document/zone.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QtTest>

// The points column of a test table needs its type known as a meta type.
Q_DECLARE_METATYPE(QList<QPointF>)

class TestZone : public QObject
{
    Q_OBJECT
private slots:
    void everyFormCarriesTheWireDefaults()
    {
        Zone zone;
        zone.parse(QJsonObject{{"uid", "Z1"}, {"name", "Dock"}, {"zone_type_name", "keep_out"}, {"custom", "kept"}});
        zone.setPoints({QPointF(1000.4, -20.5), QPointF(0, 0), QPointF(2.5, -2.5)});

        // Coordinates are written as whole numbers with halves going up: 1000.4 gives 1000, -20.5
        // gives -20, 2.5 gives 3 and -2.5 gives -2.
        const QJsonObject geometry{{"positions", QJsonArray{QJsonObject{{"x", 1000}, {"y", -20}},
                                                            QJsonObject{{"x", 0}, {"y", 0}},
                                                            QJsonObject{{"x", 3}, {"y", -2}}}}};
        for (IConnector::SendType type : {IConnector::ProjectFile, IConnector::ServerUpdate, IConnector::ServerInsert}) {
            const QJsonObject json = zone.collect(type);
            QCOMPARE(json.value("zone_geometry").toObject(), geometry);
            // Priority, default_allowed and zone_mode were not in the JSON that was read, so these
            // values are filled in; the type id 2 follows from keep_out.
            QCOMPARE(json.value("priority"), QJsonValue(0));
            QCOMPARE(json.value("default_allowed"), QJsonValue(true));
            QCOMPARE(json.value("zone_type_id"), QJsonValue(2));
            QCOMPARE(json.value("zone_mode").toString(), QString("DEACTIVATED"));
            QCOMPARE(json.value("uid").toString(), QString("Z1"));
            QCOMPARE(json.value("custom").toString(), QString("kept"));
        }

        // A zone made in the program says what its bag says.
        Zone drawn;
        // Without a parse default_allowed is false, whereas a parsed zone that lacks the key says
        // true.
        QCOMPARE(drawn.collect(IConnector::ServerInsert).value("default_allowed"), QJsonValue(false));
        // A zone without points still writes its geometry, with an empty positions list.
        QCOMPARE(drawn.collect(IConnector::ServerInsert).value("zone_geometry").toObject(),
                 (QJsonObject{{"positions", QJsonArray{}}}));
    }

    void pointsComeFromTheFirstUsableSource_data()
    {
        QTest::addColumn<QJsonObject>("read");
        QTest::addColumn<QList<QPointF>>("points");
        // A coordinate that is not a number reads as 0 and the point is kept, so the list does not
        // get shorter.
        const QJsonArray xy{QJsonObject{{"x", 1}, {"y", 2}}, QJsonObject{{"x", 3.5}, {"y", "bad"}}};
        // This form names its coordinates differently; a missing one reads as 0.
        const QJsonArray attributes{QJsonObject{{"position_x", 10}, {"position_y", 20}},
                                    QJsonObject{{"position_x", 30}}, QJsonObject{{"position_y", 40}}};

        QTest::newRow("geometry wins") << QJsonObject{{"zone_geometry", QJsonObject{{"positions", xy}}},
                                                      {"zone_points", QJsonArray{QJsonObject{{"x", 9}, {"y", 9}}}}}
                                       << QList<QPointF>{{1, 2}, {3.5, 0}};
        // A geometry that is present but has no positions does not count as a source, so the
        // search goes on.
        QTest::newRow("empty geometry falls back to attributes")
            << QJsonObject{{"zone_geometry", QJsonObject{{"positions", QJsonArray{}}}}, {"zone_points_attributes", attributes}}
            << QList<QPointF>{{10, 20}, {30, 0}, {0, 40}};
        QTest::newRow("oldest form") << QJsonObject{{"zone_points", xy}} << QList<QPointF>{{1, 2}, {3.5, 0}};
        QTest::newRow("no source") << QJsonObject{{"name", "x"}} << QList<QPointF>{};
        // The dynamic flag beats the sources: both polygons here are ignored.
        QTest::newRow("dynamic zones have no polygon")
            << QJsonObject{{"dynamic", true}, {"zone_points", xy}, {"zone_geometry", QJsonObject{{"positions", xy}}}}
            << QList<QPointF>{};
    }

    void pointsComeFromTheFirstUsableSource()
    {
        QFETCH(QJsonObject, read);
        QFETCH(QList<QPointF>, points);
        Zone zone;
        QVERIFY(zone.parse(read));
        QCOMPARE(zone.getPoints(), points);
        // Whichever source was used, none of the three keys may stay in the zone, or an old
        // polygon could sit beside the current points.
        for (const char *key : {"zone_geometry", "zone_points", "zone_points_attributes"})
            QVERIFY2(!zone.contains(key), key);
        // A dynamic zone leaves the geometry out altogether instead of writing an empty one.
        QCOMPARE(zone.collect(IConnector::ProjectFile).contains("zone_geometry"), !zone.isDynamic());
    }

    void typeIds_data()
    {
        QTest::addColumn<QVariant>("typeName");
        QTest::addColumn<int>("id");
        QTest::newRow("keep in") << QVariant("keep_in") << 1;
        QTest::newRow("keep out") << QVariant("keep_out") << 2;
        QTest::newRow("information") << QVariant("information") << 3;
        // Names are matched exactly; one that differs in case gets 1, the same as no name at all.
        QTest::newRow("case differs") << QVariant("Keep_out") << 1;
        QTest::newRow("absent") << QVariant() << 1;
    }

    void typeIds()
    {
        QFETCH(QVariant, typeName);
        QFETCH(int, id);
        Zone zone;
        // An invalid variant stands for a type name that was never set, which is not the same as
        // setting an empty one.
        if (typeName.isValid())
            zone.setZoneTypeName(typeName.toString());
        QCOMPARE(zone.collect(IConnector::ServerUpdate).value("zone_type_id"), QJsonValue(id));
    }

    void zoneMode_data()
    {
        QTest::addColumn<QJsonObject>("read");
        QTest::addColumn<QString>("mode");
        QTest::newRow("active") << QJsonObject{{"active", true}} << "ALWAYS_ACTIVE";
        QTest::newRow("inactive") << QJsonObject{{"active", false}} << "DEACTIVATED";
        QTest::newRow("no flag") << QJsonObject{} << "DEACTIVATED";
        // A mode stored as text beats the active flag. A mode of another type, as in the next row,
        // is dropped and worked out from the flag.
        QTest::newRow("stored mode wins") << QJsonObject{{"active", true}, {"zone_mode", "DEACTIVATED"}} << "DEACTIVATED";
        QTest::newRow("non-text mode replaced") << QJsonObject{{"active", true}, {"zone_mode", 4}} << "ALWAYS_ACTIVE";
    }

    void zoneMode()
    {
        QFETCH(QJsonObject, read);
        QFETCH(QString, mode);
        Zone zone;
        zone.parse(read);
        QCOMPARE(zone.collect(IConnector::ProjectFile).value("zone_mode").toString(), mode);
    }

    void setCopiesBagFlagsAndASeparatePolygon()
    {
        Zone source;
        source.parse(QJsonObject{{"uid", "Z1"}, {"name", "Dock"}});
        source.setPoints({{0, 0}, {10, 0}, {10, 10}});
        source.setChangedFlags(3);

        Zone copy;
        copy.set(&source);
        // The casts compare just the stored keys and values; flags and points are checked on their
        // own below.
        QCOMPARE(static_cast<const QVariantHash &>(copy), static_cast<const QVariantHash &>(source));
        QCOMPARE(copy.getChangedFlags(), 3);
        QCOMPARE(copy.getPoints(), source.getPoints());
        // Emptying the source afterwards shows that the copy has its own points.
        source.setPoints({});
        QCOMPARE(copy.getPoints().size(), 3);
    }

    void pathsAndTypes()
    {
        Zone zone;
        zone.insert("uid", "Z7");
        QCOMPARE(zone.getItemPath(), QString("api/zones/Z7"));
        QCOMPARE(zone.getUpdatePath(), QString("api/zones/Z7"));
        QCOMPARE(zone.getCollectionPath(), QString("api/zones/"));
        QCOMPARE(zone.getTypeName(), QString("Zone"));
        // Keys are the names used in the JSON, values the labels for display, so the two may
        // differ.
        QCOMPARE(Zone::getTypes().value("information"), QString("Info"));
        QCOMPARE(Zone::getTypes().size(), 3);
    }
};

MORVANDE_TEST_MAIN(TestZone)
#include "tst_zone.moc"
