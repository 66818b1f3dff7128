/*
 * Exercises a trackable through its public calls: the text for update intervals, the clean-up done
 * by parsing, the bounded position trace, the forms collected for a project file and for the
 * server, and copying with set. A slot ending in _data fills a table, and the slot of the same
 * name runs once per row. Cases that need a trackable build their own, so no state passes between
 * slots. Positions come in as JSON through object() or as ready records through at(); both feed
 * one trace, which getPosition, getTrace, reindex and the server forms of stationary tags then
 * draw on.
 */
#include "document/datanode.h"
#include "document/trackableobject.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QtTest>

namespace {
QJsonObject object(const QByteArray &text)
{
    // Text that does not parse, or whose top level is not an object, gives an empty object here. A
    // typo in a test literal therefore shows up as missing keys, not as a parse error.
    return QJsonDocument::fromJson(text).object();
}

Position at(int x, const QString &area = QStringLiteral("S1"))
{
    // y and z stay fixed, so tests tell positions apart by x, or by sl_id where the area matters.
    return Position({{"x", x}, {"y", 2}, {"z", 3}, {"sl_id", area}});
}
} // namespace

class TestTrackableObject : public QObject
{
    Q_OBJECT
private slots:
    void displayUpdateInterval_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "--";
        QTest::newRow("fraction") << 0.5 << "0.5s";
        QTest::newRow("just below a minute") << 59.9 << "59.9s";
        // A negative value takes the plain seconds form and is not split into units.
        QTest::newRow("negative") << -2.0 << "-2s";
        QTest::newRow("a minute") << 60.0 << "1m";
        // 60.004 s is 6000.4 hundredths, which rounds to 6000, so no seconds part is left to
        // print.
        QTest::newRow("hundredths dropped") << 60.004 << "1m";
        // 119.996 s is 11999.6 hundredths and rounds to 12000, exactly two minutes. Rounding has
        // to come before the split into units, or the text would read 1m 60s.
        QTest::newRow("rounds up to 2m") << 119.996 << "2m";
        QTest::newRow("minutes and seconds") << 90.0 << "1m 30s";
        QTest::newRow("hour") << 3600.0 << "1h";
        QTest::newRow("h m s") << 3661.0 << "1h 1m 1s";
        QTest::newRow("day") << 86400.0 << "1d";
        // 90061 = 86400 + 3600 + 60 + 1, one of each unit.
        QTest::newRow("d h m s") << 90061.0 << "1d 1h 1m 1s";
        QTest::newRow("two days") << 172800.0 << "2d";
        // A hundred times this value fits no integer type, so the expected text is the plain
        // number with an s instead of a split into days.
        QTest::newRow("beyond a count of hundredths") << 1e300 << "1e+300s";
    }
    void displayUpdateInterval()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(TrackableObject::getDisplayUpdateInterval(seconds), text);
    }

    void newTrackableDefaults()
    {
        TrackableObject trackable;
        QCOMPARE(trackable.getType(), QStringLiteral("NAV"));
        QCOMPARE(trackable.getCategory(), QStringLiteral("UNSPECIFIED"));
        QCOMPARE(trackable.value("position_update_interval").toDouble(), 1.0);
        QCOMPARE(trackable.value("default_height").toInt(), 1000);
        QVERIFY(trackable.getTrace().isEmpty());
        // With no position stored yet, getPosition gives an empty record, so callers may ask
        // before the first report.
        QVERIFY(trackable.getPosition().isEmpty());
        trackable.insert("uid", "T1");
        QCOMPARE(trackable.getItemPath(), QStringLiteral("api/track_obj/T1"));
        QCOMPARE(trackable.getCollectionPath(), QStringLiteral("api/track_obj/"));
        QCOMPARE(trackable.getTypeName(), QStringLiteral("Trackable"));
    }

    void parseNormalisesIntervalAndHeight_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QVariant>("interval"); // invalid: no interval key
        QTest::addColumn<int>("height");
        QTest::newRow("no height") << R"({"type":"NAV","position_update_interval":2})" << QVariant(2.0) << 1000;
        // A height of 0 counts as not set and gets the same 1000 as a missing one.
        QTest::newRow("zero height") << R"({"type":"NAV","default_height":0,"position_update_interval":2})"
                                     << QVariant(2.0) << 1000;
        // Assets lose the interval even when the JSON supplies one, while a non-zero height such
        // as 1500 is kept.
        QTest::newRow("asset has no interval")
            << R"({"type":"ASSET","default_height":1500,"position_update_interval":5})" << QVariant() << 1500;
        // The expected 2 fits 60 / 30, taken from the frequency; the 9 in the other older key does
        // not decide the result.
        QTest::newRow("older frequency") << R"({"type":"NAV","pos_report_frequency":30,"pos_report_interval":9})"
                                         << QVariant(2.0) << 1000;
        // Parsing without any interval key gives 0, although a freshly built trackable starts at
        // 1. The constructor's default does not survive a parse.
        QTest::newRow("neither") << R"({"type":"MOBILE"})" << QVariant(0.0) << 1000;
    }
    void parseNormalisesIntervalAndHeight()
    {
        QFETCH(QString, json);
        QFETCH(QVariant, interval);
        QFETCH(int, height);
        TrackableObject trackable;
        QVERIFY(trackable.parse(object(json.toUtf8())));
        // Presence is checked apart from the value, because a missing key also reads as 0.0 and
        // would look the same as the row that expects 0.
        QCOMPARE(trackable.contains("position_update_interval"), interval.isValid());
        if (interval.isValid())
            QCOMPARE(trackable.value("position_update_interval").toDouble(), interval.toDouble());
        QCOMPARE(trackable.value("default_height").toInt(), height);
        // The older keys must be gone from the item itself, not just from what it writes.
        QVERIFY(!trackable.contains("pos_report_frequency"));
        QVERIFY(!trackable.contains("pos_report_interval"));
        QVERIFY(!trackable.collect(IConnector::ProjectFile).contains("pos_report_frequency"));
    }

    void parseStartsTheTrace()
    {
        TrackableObject without;
        without.parse(object(R"({"name":"t"})"));
        // A parse without a position still leaves one entry in the trace, and that entry is empty.
        // The size of the trace alone does not tell whether a position is known.
        QCOMPARE(without.getTrace().size(), 1);
        QVERIFY(without.getPosition().isEmpty());

        TrackableObject with;
        with.parse(object(R"({"position":{"x":1,"y":2,"z":3,"sl_id":"S1"}})"));
        QCOMPARE(with.getTrace().size(), 1);
        QCOMPARE(with.getPosition().value("x").toInt(), 1);
        // The JSON has no date_time, so it is added on the way into the trace. A missing key would
        // read as 0 and fail the bound.
        QVERIFY(with.getPosition().value("date_time").toLongLong() > 1700000000);
        QVERIFY(with.contains("position"));
    }

    void traceKeepsTenNewestFirst()
    {
        TrackableObject trackable;
        // Eleven pushes into a trace of ten: x = 1 drops out, so the newest is 11 and the oldest
        // left is 2.
        for (int x = 1; x <= 11; ++x)
            QVERIFY(trackable.setPosition(at(x)));
        QCOMPARE(trackable.getTrace().size(), TrackableObject::m_maxTraceLength);
        QCOMPARE(trackable.getPosition().value("x").toInt(), 11);
        QCOMPARE(trackable.getTrace().last().value("x").toInt(), 2);

        // An empty report is refused with false and leaves the trace as it was, so the newest is
        // still 11.
        QVERIFY(!trackable.setPosition(QJsonObject()));
        QCOMPARE(trackable.getPosition().value("x").toInt(), 11);
        // A report may lack y and z; it is still accepted and gets its time stamp.
        QVERIFY(trackable.setPosition(object(R"({"x":12,"sl_id":"S2"})")));
        QCOMPARE(trackable.getPosition().value("x").toInt(), 12);
        QVERIFY(trackable.getPosition().contains("date_time"));
    }

    // Positions arrive either as server JSON (the stream) or as ready records (loaders);
    // whatever the mix and whenever the trace is read, it holds the ten newest, newest
    // first. In "pushes", 'j' is a JSON report, 'p' a record and 'r' a read of the trace
    // in between; every push carries the next x.
    void traceKeepsTheNewestOfAnyMix_data()
    {
        QTest::addColumn<QString>("pushes");
        QTest::newRow("reports only") << "jjjjjjjjjjjjjjj";
        QTest::newRow("records then reports") << "ppppppjjjjjjjjjjj";
        QTest::newRow("reports then records") << "jjjjjjjjjjjpppp";
        QTest::newRow("alternating") << "jpjpjpjpjpjpjpjp";
        QTest::newRow("reads in between") << "jjjrjjjjjjjjjjrjjpjr";
        QTest::newRow("fewer than ten") << "jjpj";
        QTest::newRow("exactly ten reports") << "jjjjjjjjjj";
    }
    void traceKeepsTheNewestOfAnyMix()
    {
        QFETCH(QString, pushes);
        TrackableObject trackable;
        int x = 0;
        for (const QChar step : pushes) {
            if (step == QLatin1Char('r')) {
                // The result is dropped on purpose. The read only makes sure that pushes land both
                // before and after the trace has been asked for, and it does not advance x.
                trackable.getTrace();
                continue;
            }
            ++x;
            if (step == QLatin1Char('j'))
                QVERIFY(trackable.setPosition(QJsonObject{{"x", x}, {"sl_id", "S1"}}));
            else
                QVERIFY(trackable.setPosition(at(x)));
        }
        // Since x grows by one with each push, the expected trace counts down from the last x:
        // "jjpj" gives 4, 3, 2, 1, and twelve pushes would give 12 down to 3.
        QList<int> expected;
        for (int newest = x; newest > 0 && expected.size() < TrackableObject::m_maxTraceLength; --newest)
            expected << newest;
        QList<int> trace;
        for (const Position &position : trackable.getTrace())
            trace << position.value("x").toInt();
        QCOMPARE(trace, expected);
        QCOMPARE(trackable.getPosition().value("x").toInt(), x);
        // Both ways of reading the newest position must agree on the whole record, time stamp
        // included.
        QCOMPARE(trackable.getPosition(), trackable.getTrace().first());
    }

    // A reported position is the report's whole object with its values as the JSON
    // reader gives them, plus the time it was stored.
    void reportedPositionKeepsEveryMember()
    {
        TrackableObject trackable;
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        const QJsonObject report = object(R"({"mac":"001122000200","x":120,"y":-5,"z":1200,
            "sl_id":"area-1","quality":0.93,"flags":{"moving":true}})");
        trackable.setPosition(report);
        Position expected(report.toVariantHash());
        const Position position = trackable.getPosition();
        QVERIFY(position.contains("date_time"));
        const qint64 stamped = position.value("date_time").toLongLong();
        // The stamp is in whole seconds and must lie between the start of the test, with one
        // second of slack, and now.
        QVERIFY(stamped >= before - 1 && stamped <= QDateTime::currentSecsSinceEpoch());
        // The stamp can't be predicted, so it is copied from the result. The comparison of whole
        // records then fails on any other member that was lost, added or converted.
        expected.insert("date_time", position.value("date_time"));
        QCOMPARE(position, expected);
        QCOMPARE(position.value("quality").toDouble(), 0.93);
        // toVariantHash turns only the top level into a hash; nested objects become a QVariantMap,
        // hence toMap here.
        QCOMPARE(position.value("flags").toMap().value("moving").toBool(), true);
    }

    // No trace is read until the end, so set and reindex have to work on reports that were stored
    // but never looked at. The copy brings x = 1 and 2, the third report is added on top, and
    // reindex must reach the copied entries as well as the new one.
    void reportsNotYetReadFollowCopiesAndAreaUids()
    {
        TrackableObject answer;
        answer.setPosition(object(R"({"x":1,"sl_id":"old"})"));
        answer.setPosition(object(R"({"x":2,"sl_id":"other"})"));
        TrackableObject trackable;
        trackable.set(&answer);
        trackable.setPosition(object(R"({"x":3,"sl_id":"old"})"));
        // This runs after the copy, so a trace shared with the source would show "new" there too.
        trackable.reindex("old", "new");
        QStringList areas;
        for (const Position &p : trackable.getTrace())
            areas << QStringLiteral("%1:%2").arg(p.value("x").toInt()).arg(p.value("sl_id").toString());
        QCOMPARE(areas, (QStringList{"3:new", "2:other", "1:new"}));
        // The source keeps its own trace.
        QCOMPARE(answer.getTrace().size(), 2);
        QCOMPARE(answer.getTrace().last().value("sl_id").toString(), QStringLiteral("old"));
    }

    // The same rewrite for ready records: both entries of the old area change, the one between
    // them keeps its area, and the order stays.
    void reindexRewritesOnlyTheOldArea()
    {
        TrackableObject trackable;
        trackable.setPosition(at(1, "old"));
        trackable.setPosition(at(2, "other"));
        trackable.setPosition(at(3, "old"));
        trackable.reindex("old", "new");
        QStringList areas;
        for (const Position &p : trackable.getTrace())
            areas << p.value("sl_id").toString();
        QCOMPARE(areas, (QStringList{"new", "other", "new"}));
    }

    void collectForms()
    {
        TrackableObject trackable;
        trackable.parse(object(R"({"uid":"T1","type":"NAV","category":"PERSON","default_height":0,
            "tag_config":{"t2t_cfg":{"role":"announcer"}},"position":{"x":5},
            "neighbor":{"angle":90}})"));
        const QJsonObject file = trackable.collect(IConnector::ProjectFile);
        QCOMPARE(file.value("uid").toString(), QStringLiteral("T1"));
        // Only x comes back: the time stamp given to the entry in the trace does not leak into the
        // project file.
        QCOMPARE(file.value("position").toObject(), object(R"({"x":5})"));
        QCOMPARE(file.value("tag_config").toObject(), object(R"({"t2t_cfg":{"role":"announcer"}})"));
        QCOMPARE(file.value("default_height").toInt(), 1000);
        QVERIFY(!file.contains("neighbor"));

        const QJsonObject update = trackable.collect(IConnector::ServerUpdate);
        QCOMPARE(update.value("uid").toString(), QStringLiteral("T1"));
        // This tag is not stationary, so the server update leaves its position out.
        QVERIFY(!update.contains("position"));
        // The insert form carries no uid, since the trackable takes that from the server's answer.
        QVERIFY(!trackable.collect(IConnector::ServerInsert).contains("uid"));
    }

    // The tag-to-tag role and the stationary flag the server accepts depend on the type
    // and category; the check corrects the server forms, never the item.
    void serverFormCheck_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("tagConfig");
        QTest::addColumn<QString>("sentCategory");
        QTest::addColumn<QString>("sentTagConfig");
        QTest::addColumn<bool>("sendsInterval");
        // Without a fitting category the announcer role is sent as disabled. No stationary key is
        // added in this case.
        QTest::newRow("unspecified announcer")
            << "MOBILE" << "UNSPECIFIED" << R"({"t2t_cfg":{"role":"announcer"}})" << "UNSPECIFIED"
            << R"({"t2t_cfg":{"role":"disabled"}})" << true;
        // A person may announce: other members such as rate pass through, and stationary is added
        // as false.
        QTest::newRow("person announcer")
            << "MOBILE" << "PERSON" << R"({"t2t_cfg":{"role":"announcer","rate":2}})" << "PERSON"
            << R"({"stationary":false,"t2t_cfg":{"role":"announcer","rate":2}})" << true;
        QTest::newRow("vehicle announcer")
            << "NAV" << "VEHICLE" << R"({"t2t_cfg":{"role":"announcer"}})" << "VEHICLE"
            << R"({"stationary":false,"t2t_cfg":{"role":"announcer"}})" << true;
        // A vehicle can't be a stationary monitor. The flag is sent as false and the whole t2t_cfg
        // is replaced, so rate goes too.
        QTest::newRow("vehicle monitor")
            << "NAV" << "VEHICLE" << R"({"stationary":true,"t2t_cfg":{"role":"monitor","rate":2}})" << "VEHICLE"
            << R"({"stationary":false,"t2t_cfg":{"role":"disabled"}})" << true;
        // This is the combination in which the monitor role and the stationary flag are both sent
        // unchanged; the interval is then left out.
        QTest::newRow("stationary monitor")
            << "MOBILE" << "UNSPECIFIED" << R"({"stationary":true,"t2t_cfg":{"role":"monitor"}})"
            << "UNSPECIFIED" << R"({"stationary":true,"t2t_cfg":{"role":"monitor"}})" << false;
        // The category ASSET is kept for the type ASSET, so another type sends UNSPECIFIED. A
        // missing t2t_cfg is filled in as disabled.
        QTest::newRow("nav of asset category")
            << "NAV" << "ASSET" << R"({"stationary":true})" << "UNSPECIFIED"
            << R"({"stationary":false,"t2t_cfg":{"role":"disabled"}})" << true;
        // The type ASSET forces its own category, whatever is stored. Members the check does not
        // deal with, here led, are sent as they are.
        QTest::newRow("asset tag")
            << "ASSET" << "PERSON" << R"({"t2t_cfg":{"role":"announcer"},"led":1})" << "ASSET"
            << R"({"stationary":false,"t2t_cfg":{"role":"disabled"},"led":1})" << false;
        // A type the check does not know is sent with the most limited settings, but still with an
        // interval.
        QTest::newRow("unlisted type")
            << "" << "PERSON" << R"({"stationary":true,"t2t_cfg":{"role":"monitor"}})" << "UNSPECIFIED"
            << R"({"stationary":false,"t2t_cfg":{"role":"disabled"}})" << true;
    }
    void serverFormCheck()
    {
        QFETCH(QString, type);
        QFETCH(QString, category);
        QFETCH(QString, tagConfig);
        QFETCH(QString, sentCategory);
        QFETCH(QString, sentTagConfig);
        QFETCH(bool, sendsInterval);
        TrackableObject trackable;
        trackable.setType(type);
        trackable.setCategory(category);
        trackable.setTagConfig(object(tagConfig.toUtf8()).toVariantHash());
        for (const auto sendType : {IConnector::ServerUpdate, IConnector::ServerInsert}) {
            const QJsonObject sent = trackable.collect(sendType);
            QCOMPARE(sent.value("category").toString(), sentCategory);
            // Whole objects are compared, so a key that is added or dropped fails as surely as a
            // wrong value.
            QCOMPARE(sent.value("tag_config").toObject(), object(sentTagConfig.toUtf8()));
            QCOMPARE(sent.contains("position_update_interval"), sendsInterval);
        }
        QCOMPARE(trackable.getCategory(), category);
        QCOMPARE(trackable.getTagConfig(), object(tagConfig.toUtf8()).toVariantHash());
    }

    void stationaryTagSendsNewestPosition()
    {
        TrackableObject trackable;
        trackable.setType("MOBILE");
        // A decoy in the item's own data: were it used, 999 would be sent. With an empty trace the
        // expected position is all zeros with an empty area.
        trackable.insert("position", QVariantMap{{"x", 999}});
        trackable.setStationary(true);
        QJsonObject sent = trackable.collect(IConnector::ServerUpdate);
        QCOMPARE(sent.value("position").toObject(), object(R"({"x":0,"y":0,"z":0,"sl_id":""})"));

        Position newest = at(10);
        // Two members that must not reach the server; only x, y, z and sl_id are expected in the
        // sent position.
        newest.insert("date_time", 1700000000);
        newest.insert("extra", 1);
        // An older position goes in first, so that x = 10 in the result proves the newest entry is
        // used.
        trackable.setPosition(at(5));
        trackable.setPosition(newest);
        sent = trackable.collect(IConnector::ServerInsert);
        QCOMPARE(sent.value("position").toObject(), object(R"({"x":10,"y":2,"z":3,"sl_id":"S1"})"));
    }

    void stationaryFlag()
    {
        TrackableObject trackable;
        trackable.setStationary(false);
        // Clearing a flag that was never set must not create a tag_config. Once it exists,
        // clearing the flag leaves it in place.
        QVERIFY(!trackable.contains("tag_config"));
        trackable.setStationary(true);
        QVERIFY(trackable.isStationary());
        trackable.setStationary(false);
        QVERIFY(!trackable.isStationary());
        QVERIFY(trackable.contains("tag_config"));
    }

    // setNodeObject returns true only for the step that turns the node responsive. Repeating the
    // same state, or going back to not responsive, returns false. A summary without the responsive
    // member makes the trackable inactive, but having no summary at all does not.
    void nodeSummary()
    {
        TrackableObject trackable;
        QVERIFY(!trackable.isInactive());
        QVERIFY(!trackable.setNodeObject(object(R"({"mac_address":"aa"})")));
        QVERIFY(trackable.isInactive());
        QVERIFY(trackable.setNodeObject(object(R"({"responsive":true})")));
        QVERIFY(!trackable.isInactive());
        QVERIFY(!trackable.setNodeObject(object(R"({"responsive":true})")));
        QVERIFY(!trackable.setNodeObject(object(R"({"responsive":false})")));
    }

    // After a server insert the trackable takes the server's answer (uid, no change
    // flags, its trace) but keeps its own node and MAC address.
    void setKeepsOwnNode()
    {
        TrackableObject trackable;
        trackable.insert("uid", "local");
        trackable.insert("mac_address", "001122FFFE3344AB");
        trackable.setInsertFlag(true);
        trackable.setPosition(at(1));
        // Declared after the trackable, so it is destroyed first, while its parent still exists.
        DataNode node(&trackable);
        QVERIFY(trackable.canShowInGraph());

        TrackableObject answer;
        // The answer's uid, MAC address and position all differ from the local ones, so each check
        // below shows which side won.
        answer.parse(object(R"({"uid":"server","mac_address":"FFFFFFFFFFFF","position":{"x":7}})"));
        trackable.set(&answer);
        QCOMPARE(trackable.getUID(), QStringLiteral("server"));
        QCOMPARE(trackable.value("mac_address").toString(), QStringLiteral("001122FFFE3344AB"));
        QCOMPARE(trackable.getChangedFlags(), 0);
        QCOMPARE(trackable.getChildNode(), &node);
        QCOMPARE(node.parent(), static_cast<IProperties *>(&trackable));
        // Exactly one entry: set must neither drop the node from the children nor add it a second
        // time.
        QCOMPARE(trackable.getChildren().count(&node), 1);
        // The answer's trace replaces the local one and is not merged with it, so x = 1 is gone.
        QCOMPARE(trackable.getTrace().size(), 1);
        QCOMPARE(trackable.getPosition().value("x").toInt(), 7);
        QVERIFY(answer.getChildren().isEmpty());

        TrackableObject bare;
        bare.set(&answer);
        // With no MAC address of its own the trackable still does not take the answer's; the value
        // reads as empty text. It has no node either and stays out of the graph.
        QCOMPARE(bare.value("mac_address"), QVariant(QString()));
        QVERIFY(!bare.canShowInGraph());
    }
};

MORVANDE_TEST_MAIN(TestTrackableObject)
#include "tst_trackableobject.moc"
