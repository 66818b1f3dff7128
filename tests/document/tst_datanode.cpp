/*
 * Checks a data node: how it is read from server objects, project files, heartbeats and raw
 * messages, and what it writes back. Values live in a bag of keys, with the reported parameters
 * kept apart in a child set. Server times are turned into ages and moved onto the local clock, so
 * much of the code builds a time relative to now and then reads the inactivity. The tests also
 * cover address and MAC rules, the firmware versions that decide the range report, and passing
 * nodes by value.
 */
#include "common/clock.h"
#include "document/datanode.h"
#include "document/metatypes.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QtTest>

namespace {
QJsonObject object(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// ISODate text has no milliseconds, so a time sent through here can lose up to a second. This is
// one reason why ages below are compared with a tolerance of 1.
QString iso(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODate);
}

// A negative number of seconds puts the time in the future. The returned pointer is the caller's
// own node, handed back for chaining.
DataNode *heardAgo(DataNode &node, qint64 seconds)
{
    node.setLastHeard(Clock::currentDateTime().addSecs(-seconds));
    return &node;
}
} // namespace

class TestDataNode : public QObject
{
    Q_OBJECT
private slots:
    // Ages are measured against Clock, so a state left there by one test must not carry into the
    // next.
    void cleanup() { Clock::reset(); }

    // A server node object: transient keys are consumed, MACs upper-cased, the
    // last-heard time moved onto the local clock, and the server forms carry only
    // what the server accepts.
    void parseServerObject()
    {
        // The server's clock runs a day behind ours: only the age of 30 s must survive.
        const QDateTime serverNow = Clock::currentDateTimeUtc().addDays(-1);
        QJsonObject source = object(R"({"uid":"N1","mac_address":"001122fffe3344ab","name":"n",
            "node_type":"TO","node_id":26,"parameters":{"fw_str":"5.7.2","bat":{"pr":80}},
            "bridge_mac_address":"","parent_mac_address":"aa","x":1})");
        source.insert("current_system_timestamp", iso(serverNow));
        source.insert("last_heard", iso(serverNow.addSecs(-30)));

        DataNode node;
        QVERIFY(node.parse(source));
        // The server time has done its work once last_heard is rebased, and the parameters have
        // moved to the child set, so neither key may stay in the bag. The empty bridge MAC is
        // dropped too.
        QVERIFY(!node.contains("current_system_timestamp"));
        QVERIFY(!node.contains("parameters"));
        QVERIFY(!node.contains("bridge_mac_address"));
        QCOMPARE(node.value("mac_address").toString(), QStringLiteral("001122FFFE3344AB"));
        QCOMPARE(node.value("parent_mac_address").toString(), QStringLiteral("AA"));
        QCOMPARE(node.value("x").toInt(), 1);
        // The age is the server's time less last_heard, 30 s, counted back from the local clock.
        // Using the server's text as it stands would give a day and 30 s.
        QVERIFY(qAbs(node.getInactivity() - 30) <= 1);
        QCOMPARE(node.getParameters()->swVersion(), QStringLiteral("5.7.2"));
        QCOMPARE(node.getParameters()->batPercent().toInt(), 80);

        // The unknown x, the uid and node_id were all read but must not reach the server. The
        // project file, checked below, does keep x and uid.
        const QJsonObject expected = object(R"({"mac_address":"001122FFFE3344AB","name":"n","node_type":"TO"})");
        QCOMPARE(node.collect(IConnector::ServerUpdate), expected);
        QCOMPARE(node.collect(IConnector::ServerInsert), expected);
        const QJsonObject file = node.collect(IConnector::ProjectFile);
        QCOMPARE(file.value("x").toInt(), 1);
        QCOMPARE(file.value("uid").toString(), QStringLiteral("N1"));
        QVERIFY(!file.contains("parameters"));
    }

    void parseDropsMeaninglessLastHeard_data()
    {
        QTest::addColumn<QString>("lastHeard");
        QTest::addColumn<QString>("serverTime");
        // The null string makes the test leave the server time out. Without it the age cannot be
        // worked out, so the stored time is dropped.
        QTest::newRow("no server time (project file)") << "2026-12-01T10:00:00Z" << QString();
        // Ten minutes after the epoch means the node's clock was not set, so the date is dropped
        // although it is well formed.
        QTest::newRow("unset node clock") << "1970-01-01T00:10:00Z" << "2026-12-01T10:00:00Z";
        QTest::newRow("not a date") << "yesterday" << "2026-12-01T10:00:00Z";
    }
    void parseDropsMeaninglessLastHeard()
    {
        QFETCH(QString, lastHeard);
        QFETCH(QString, serverTime);
        QJsonObject source{{"mac_address", "0011223344AB"}, {"last_heard", lastHeard}};
        if (!serverTime.isNull())
            source.insert("current_system_timestamp", serverTime);
        DataNode node;
        QVERIFY(node.parse(source));
        QVERIFY(!node.contains("last_heard"));
        QCOMPARE(node.getLastHeardString(), QStringLiteral("-"));
        QVERIFY(!node.getLastHeardVariant().isValid());
    }

    void parseKeepsEarlierParametersAndIgnoresNonObjects()
    {
        DataNode node;
        node.getParameters()->insert("kept", 1);
        // An array is no parameter set: the key is consumed, the set keeps its single entry and
        // parse still reports success.
        QVERIFY(node.parse(object(R"({"mac_address":"","parameters":[1,2]})")));
        QVERIFY(!node.contains("parameters"));
        QVERIFY(!node.contains("mac_address"));
        QCOMPARE(node.getParameters()->size(), 1);
        QVERIFY(node.parse(object(R"({"parameters":{"fw_str":"1.0.0"}})")));
        // A later object is merged into the set rather than replacing it, so the value put in
        // before parsing survives.
        QCOMPARE(node.getParameters()->value("kept").toInt(), 1);
        QCOMPARE(node.getParameters()->swVersion(), QStringLiteral("1.0.0"));
    }

    void collectWithoutName()
    {
        DataNode node;
        node.setMac("00112233aabb");
        QCOMPARE(node.getMac(), QStringLiteral("00112233AABB"));
        // setMac stores the text as given; the upper case comes from getMac and from collect. Code
        // that reads the bag directly has to expect either case.
        QCOMPARE(node.value("mac_address").toString(), QStringLiteral("00112233aabb"));
        // The name and type keys are written even when unset, as empty strings.
        QCOMPARE(node.collect(IConnector::ServerUpdate),
                 object(R"({"mac_address":"00112233AABB","name":"","node_type":""})"));
    }

    void shortAddress_data()
    {
        QTest::addColumn<int>("nodeId");
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("hexId");
        QTest::addColumn<QString>("address");
        QTest::newRow("node id") << 26 << "001122FFFE3344AB" << "001A" << "001A";
        // Without a node id the address falls back on the last four characters of the MAC, in
        // upper case: 44ab gives 44AB.
        QTest::newRow("no node id") << 0 << "001122fffe3344ab" << "0000" << "44AB";
        // Four digits are a minimum width, not a limit: 26 is padded to 001A, but 0x12345 keeps
        // its five digits.
        QTest::newRow("above 16 bits") << 0x12345 << "" << "12345" << "12345";
        QTest::newRow("short mac") << 0 << "AB" << "0000" << "AB";
    }
    void shortAddress()
    {
        QFETCH(int, nodeId);
        QFETCH(QString, mac);
        QFETCH(QString, hexId);
        QFETCH(QString, address);
        DataNode node;
        // For 0 the key is left out, so these rows test a missing id and not a stored zero.
        if (nodeId)
            node.insert("node_id", nodeId);
        node.setMac(mac);
        QCOMPARE(node.getHexNodeID(), hexId);
        QCOMPARE(node.getHexAddress(), address);
    }

    void inactivityText_data()
    {
        QTest::addColumn<int>("secondsAgo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("now") << 0 << "";
        // A unit is kept up to and including its full length. At 60 it still reads in seconds; at
        // 61 it changes over and 61 / 60 truncates to 1 minute. Hours and days follow the same
        // pattern.
        QTest::newRow("60 s") << 60 << "60 seconds";
        QTest::newRow("61 s") << 61 << "1 minute";
        QTest::newRow("3600 s") << 3600 << "60 minutes";
        QTest::newRow("3601 s") << 3601 << "1 hour";
        QTest::newRow("86400 s") << 86400 << "24 hours";
        QTest::newRow("86401 s") << 86401 << "1 day";
        QTest::newRow("future") << -120 << "-";
    }
    void inactivityText()
    {
        QFETCH(int, secondsAgo);
        QFETCH(QString, expected);
        DataNode node;
        QCOMPARE(node.getInactivityString(), QStringLiteral("-"));
        // A node that was not heard from reports -1, which callers must tell apart from a real age
        // of 0.
        QCOMPARE(node.getInactivity(), -1);
        QCOMPARE(heardAgo(node, secondsAgo)->getInactivityString(), expected);
    }

    void inactiveAfterTimeout_data()
    {
        QTest::addColumn<int>("secondsAgo"); // -1: never heard
        QTest::addColumn<uint>("timeout");
        QTest::addColumn<bool>("inactive");
        QTest::newRow("unlimited, never heard") << -1 << 0u << false;
        QTest::newRow("never heard") << -1 << 600u << true;
        // The limit itself still counts as active; a node turns inactive when its age exceeds the
        // timeout. A timeout of 0 means no limit, even for a node without a time.
        QTest::newRow("exactly the timeout") << 600 << 600u << false;
        QTest::newRow("one second over") << 601 << 600u << true;
        // Clock skew between server and desk must not hide a node that was just heard.
        QTest::newRow("heard in the future") << -3600 << 600u << false;
    }
    void inactiveAfterTimeout()
    {
        QFETCH(int, secondsAgo);
        QFETCH(uint, timeout);
        QFETCH(bool, inactive);
        DataNode node;
        if (secondsAgo != -1)
            heardAgo(node, secondsAgo);
        QCOMPARE(node.isInactive(timeout), inactive);
        QCOMPARE(node.isActive(timeout), !inactive);
    }

    void elapsedSinceAnnounce()
    {
        DataNode node;
        // The argument is the answer for a node that has no usable announce time.
        QCOMPARE(node.calcElapsed(-7), -7);
        node.insert("announce", QVariantMap{{"last_ts", 1700000000}, {"seq", 4}});
        const int inSeconds = node.calcElapsed(0);
        QVERIFY(inSeconds > 0);
        // The same moment is now given in milliseconds instead of seconds. The elapsed time must
        // agree, so the unit is told from the value, and the number is still returned as it was
        // set.
        node.setAnnounceTs(1700000000000ULL);
        QCOMPARE(node.calcElapsed(0), inSeconds);
        // Setting the time changes one entry of the announce data and must leave its neighbours in
        // place.
        QCOMPARE(node.value("announce").toHash().value("seq").toInt(), 4);
        QCOMPARE(node.getAnnounceTs(), 1700000000000ULL);
        // A time one hour ahead has no meaningful elapsed value, so the fallback 5 comes back. The
        // milliseconds form below has to behave alike.
        node.setAnnounceTs(quint64(Clock::currentSecsSinceEpoch()) + 3600);
        QCOMPARE(node.calcElapsed(5), 5);
        node.setAnnounceTs(quint64(Clock::currentMSecsSinceEpoch()) + 3600 * 1000);
        QCOMPARE(node.calcElapsed(5), 5);
    }

    // The nodes model refreshes known nodes from the server's node lists: the last-heard
    // time only ever moves forward.
    void updateMovesLastHeardForward()
    {
        const QDateTime serverNow = Clock::currentDateTimeUtc().addSecs(-5000);
        QJsonObject fresh{{"mac_address", "0011223344AB"},
                          {"current_system_timestamp", iso(serverNow)},
                          {"last_heard", iso(serverNow.addSecs(-10))}};
        DataNode parsed;
        parsed.parse(fresh);

        DataNode known;
        heardAgo(known, 3600);
        // The parsed node was already rebased to an age of 10 s, which is later than the 3600 s of
        // the known one and so replaces it.
        known.update(&parsed);
        QVERIFY(qAbs(known.getInactivity() - 10) <= 1);

        DataNode older;
        older.parse(QJsonObject{{"current_system_timestamp", iso(serverNow)},
                                {"last_heard", iso(serverNow.addSecs(-7200))}});
        // 7200 s is older than the 10 s already known, so this update must not move the time back.
        known.update(&older);
        QVERIFY(qAbs(known.getInactivity() - 10) <= 1);

        // A raw message that still holds the server's time is rebased here.
        DataNode raw;
        // Inserted straight into the bag, these values skip the rebasing in parse. Taken as they
        // stand, last_heard would be about 5002 s old and lose to the known 10 s; rebased by
        // update, it is 2 s and wins.
        raw.insert("current_system_timestamp", serverNow);
        raw.insert("last_heard", serverNow.addSecs(-2));
        known.update(&raw);
        QVERIFY(qAbs(known.getInactivity() - 2) <= 1);

        DataNode never;
        // A node with no earlier time takes whatever the update brings.
        never.update(&raw);
        QVERIFY(qAbs(never.getInactivity() - 2) <= 1);
    }

    void heartbeat()
    {
        DataNode node;
        node.insert("parent_mac_address", "OLD");
        node.insert("charging", true);
        // A heartbeat without a plist still counts: it stamps the node as heard now, empties the
        // parent and ends charging. The parent key stays as an empty string and is not removed.
        QVERIFY(node.updateHB(QJsonObject{{"seq", 1}}));
        QCOMPARE(node.value("parent_mac_address"), QVariant(QString()));
        QVERIFY(!node.isCharging());
        QCOMPARE(node.getInactivity(), 0);
        QCOMPARE(node.getHB().value("seq").toInt(), 1);

        node.setHB(object(R"({"plist":{"parent":"00112233aabb","charging":true}})"));
        QCOMPARE(node.value("parent_mac_address").toString(), QStringLiteral("00112233AABB"));
        QVERIFY(node.isCharging());
    }

    // A heartbeat repeats the parent MAC; the bag holds it as upper-case text, whatever
    // was stored before.
    void heartbeatParentMac_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("heartbeat");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("first") << QVariant() << R"({"plist":{"parent":"00112233aabb"}})"
                               << QVariant(QStringLiteral("00112233AABB"));
        QTest::newRow("same parent") << QVariant(QStringLiteral("00112233AABB"))
                                     << R"({"plist":{"parent":"00112233aabb"}})"
                                     << QVariant(QStringLiteral("00112233AABB"));
        QTest::newRow("new parent") << QVariant(QStringLiteral("00112233AABB"))
                                    << R"({"plist":{"parent":"0011223344CC"}})"
                                    << QVariant(QStringLiteral("0011223344CC"));
        // A loose QVariant comparison can take the number 5 for the text "5", so the type is
        // checked on its own below. A shortcut that skips equal values would leave the number in
        // place.
        QTest::newRow("number stored") << QVariant(5) << R"({"plist":{"parent":"5"}})"
                                       << QVariant(QStringLiteral("5"));
        QTest::newRow("no parent reported") << QVariant(QStringLiteral("AA")) << R"({"plist":{}})"
                                            << QVariant(QString());
    }
    void heartbeatParentMac()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, heartbeat);
        QFETCH(QVariant, expected);
        DataNode node;
        if (stored.isValid())
            node.insert("parent_mac_address", stored);
        node.setHB(object(heartbeat.toUtf8()));
        const QVariant parent = node.value("parent_mac_address");
        QCOMPARE(parent.userType(), int(QMetaType::QString));
        QCOMPARE(parent, expected);
    }

    // Live messages stamp a node over and over; the bag always ends up holding the time
    // given, whatever it held before, and copies of the node keep their own.
    void lastHeardStamp_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QDateTime>("heard");
        const QDateTime offset = QDateTime::fromMSecsSinceEpoch(1765540000000, Qt::OffsetFromUTC, 3600);
        const QDateTime utc = QDateTime::fromMSecsSinceEpoch(1765540000000, Qt::UTC);
        QTest::newRow("nothing stored") << QVariant() << offset;
        QTest::newRow("older time") << QVariant(offset.addSecs(-5)) << offset;
        QTest::newRow("same time") << QVariant(offset) << offset;
        // Two QDateTime values are equal when they name the same instant, so a plain comparison
        // cannot tell these apart. The checks of time spec and offset make sure that the new value
        // was really stored.
        QTest::newRow("same instant, other zone") << QVariant(utc) << offset;
        // This text is the instant 1765540000000 in ISO form. It has to be replaced by a real
        // QDateTime, not kept because it matches.
        QTest::newRow("text stored") << QVariant(QStringLiteral("2025-12-12T11:46:40Z")) << utc;
        // An invalid time is stored as such: the key remains, holding an empty QDateTime.
        QTest::newRow("cleared") << QVariant(offset) << QDateTime();
    }
    void lastHeardStamp()
    {
        QFETCH(QVariant, stored);
        QFETCH(QDateTime, heard);
        DataNode node;
        if (stored.isValid())
            node.insert("last_heard", stored);
        // Taken before the stamp, this copy must still hold the old value, so writing in place may
        // not reach data shared between nodes.
        const DataNode copy = node;
        node.setLastHeard(heard);
        const QVariant value = node.value("last_heard");
        QCOMPARE(value.userType(), int(QMetaType::QDateTime));
        QCOMPARE(value.toDateTime(), heard);
        QCOMPARE(value.toDateTime().timeSpec(), heard.timeSpec());
        QCOMPARE(value.toDateTime().offsetFromUtc(), heard.offsetFromUtc());
        QCOMPARE(copy.value("last_heard"), stored);
    }

    void normalizedMac_data()
    {
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("expected");
        QTest::newRow("upper case") << "001122FFFE3344AB" << "001122FFFE3344AB";
        QTest::newRow("lower case") << "001122fffe3344ab" << "001122FFFE3344AB";
        QTest::newRow("mixed") << "0011223344aB" << "0011223344AB";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("not hex") << "00:11-zz" << "00:11-ZZ";
        // Only the case changes, so separators stay in. Upper-casing can also lengthen the text:
        // the sharp s becomes SS, and six characters turn into seven.
        QTest::newRow("beyond ASCII") << QString::fromUtf8("0011\u00e4\u00df") << QString::fromUtf8("0011\u00c4SS");
    }
    void normalizedMac()
    {
        QFETCH(QString, mac);
        QFETCH(QString, expected);
        QCOMPARE(DataNode::normalizedMac(mac), expected);
        QCOMPARE(DataNode::isNormalizedMac(mac), mac == expected);
        DataNode node;
        node.setMac(mac);
        QCOMPARE(node.getMac(), expected);
    }

    void charging_data()
    {
        QTest::addColumn<QString>("power");
        QTest::addColumn<bool>("charging");
        QTest::newRow("on (any case)") << "on" << false;
        QTest::newRow("ON") << "ON" << false;
        QTest::newRow("OFF") << "OFF" << true;
        QTest::newRow("empty") << "" << true;
    }
    void charging()
    {
        QFETCH(QString, power);
        QFETCH(bool, charging);
        DataNode node;
        // The return value tells whether the stored state changed. On a fresh node even "on",
        // which means not charging, counts as a change, although isCharging would read false
        // before the call as well.
        QVERIFY(node.setCharging(power));
        QCOMPARE(node.isCharging(), charging);
        QVERIFY(!node.setCharging(power));
        QVERIFY(node.setCharging(!charging));
    }

    void checkMac_data()
    {
        QTest::addColumn<QString>("mac");
        QTest::addColumn<int>("code");
        QTest::newRow("empty") << "" << int(Errors::MacEmpty);
        QTest::newRow("11 characters") << "0011223344A" << int(Errors::MacLength);
        QTest::newRow("non-hex symbol") << "00112233445G" << int(Errors::MacSymbols);
        // Twelve characters with the colons, so the length check passes and the symbols are what
        // fails.
        QTest::newRow("separators") << "00:11:22:33:" << int(Errors::MacSymbols);
        QTest::newRow("middle not FFFE") << "001122FFFF3344AB" << int(Errors::MacMiddlePart);
        // The middle part is matched by case, so a MAC has to be upper-cased before it is checked.
        QTest::newRow("middle lower case") << "001122fffe3344AB" << int(Errors::MacMiddlePart);
        QTest::newRow("ends FFFF") << "001122FFFE33FFFF" << int(Errors::MacEndPart);
        QTest::newRow("ends FFFD") << "00112233FFFD" << int(Errors::MacEndPart);
        QTest::newRow("ends 0000") << "001122330000" << int(Errors::MacEndPart);
        // The last four digits are judged together: FFFD is refused, while 44FD and FFFE pass. As
        // a 12-digit MAC it also needs no FFFE in the middle, which is required of 16 digits.
        QTest::newRow("ends 44FD") << "0011223344FD" << int(Errors::MacNone);
        QTest::newRow("ends FFFE") << "00112233FFFE" << int(Errors::MacNone);
        QTest::newRow("16 valid") << "F01122FFFE3344AB" << int(Errors::MacNone);
    }
    void checkMac()
    {
        QFETCH(QString, mac);
        QFETCH(int, code);
        QCOMPARE(int(DataNode::checkMac(mac)), code);
    }

    void newRangeReport_data()
    {
        QTest::addColumn<QString>("hw");
        QTest::addColumn<QString>("sw");
        QTest::addColumn<bool>("expected");
        // Board 4.3 has the new report from 5.7.2 on and board 7.1 from 5.7.1 on; other boards
        // have it at whatever version. Text before or after the numbers is skipped, so fw5.7.1
        // reads as 5.7.1.
        QTest::newRow("4.3 at 5.7.1") << "4.3" << "5.7.1" << false;
        QTest::newRow("4.3 prefixed") << "4.3" << "fw5.7.1" << false;
        QTest::newRow("4.3 suffixed") << "4.3" << "5.6.9-beta" << false;
        QTest::newRow("4.3 at 5.7.2") << "4.3" << "5.7.2" << true;
        // A version that cannot be read as three numbers counts as new, and so does one whose
        // numbers are too large for an integer.
        QTest::newRow("two parts") << "4.3" << "5.7" << true;
        QTest::newRow("no major digits") << "4.3" << "x.7.1" << true;
        QTest::newRow("minor not a number") << "4.3" << "5.x.1" << true;
        QTest::newRow("no patch digits") << "4.3" << "5.7.b" << true;
        QTest::newRow("huge numbers") << "4.3" << "99999999999999999999.0.0" << true;
        QTest::newRow("7.1 at 5.7.0") << "7.1" << "5.7.0" << false;
        QTest::newRow("7.1 at 5.7.1") << "7.1" << "5.7.1" << true;
        QTest::newRow("other board") << "2.0" << "1.0.0" << true;
    }
    void newRangeReport()
    {
        QFETCH(QString, hw);
        QFETCH(QString, sw);
        QFETCH(bool, expected);
        QCOMPARE(DataNode::IsNewRangeReport(hw, sw), expected);
    }

    void newRangeReportFromParameters()
    {
        DataNode node;
        node.parse(object(R"({"parameters":{"hw_info":{"ver":4,"rev":3},"fw_str":"5.7.1"}})"));
        // Version 4 and revision 3 must be joined to 4.3 for this to be false, since an unknown
        // board would give true.
        QVERIFY(!node.isNewRangeReport());
    }

    void itemContract()
    {
        // Declared before the node that refers to it, so it is destroyed after that node.
        DataNode anchorRadio;
        DataNode node(&anchorRadio);
        node.setUID("N1");
        QCOMPARE(node.getItemPath(), QStringLiteral("api/nodes/N1"));
        QCOMPARE(node.getDeletePath(), QStringLiteral("api/nodes/N1"));
        QCOMPARE(node.getCollectionPath(), QStringLiteral("api/nodes/"));
        QCOMPARE(node.getTypeName(), QStringLiteral("Node"));
        QVERIFY(node.hasAssociation());
        // The parameter set is the node's own first child.
        QCOMPARE(node.getFirstChild(), static_cast<IProperties *>(node.getParameters()));
        QCOMPARE(DataNode::getTypes().value("CP"), QStringLiteral("Undef"));
        QCOMPARE(DataNode::getTypes().value("TO"), QStringLiteral("Tag"));

        node.getParameters()->insert("fw_str", "1.2.3");
        const DataNode copy(node);
        QCOMPARE(copy.getUID(), QStringLiteral("N1"));
        QCOMPARE(copy.getParameters()->swVersion(), QStringLiteral("1.2.3"));
        // Nodes travel by value in queued signals under the name "DataNode".
        registerDocumentMetaTypes();
        // The lookup by name works once the type is registered, so the registration has to come
        // first.
        const int typeId = QMetaType::type("DataNode");
        QCOMPARE(typeId, qMetaTypeId<DataNode>());
        // The variant copies the node from the pointer, and the copy must bring its parameter set
        // along as well as its own keys.
        const QVariant carried(typeId, &node);
        QCOMPARE(carried.value<DataNode>().getUID(), QStringLiteral("N1"));
        QCOMPARE(carried.value<DataNode>().getParameters()->swVersion(), QStringLiteral("1.2.3"));
    }
};

// The class with Q_OBJECT is declared in a .cpp, so the moc output has to be included in this same
// source.
MORVANDE_TEST_MAIN(TestDataNode)
#include "tst_datanode.moc"
