/*
 * Checks how an anchor turns server JSON into flat in-memory keys and back, and which of those
 * keys ever leave the program. Most tests feed it JSON through parse() or setNodeObject(), or
 * insert keys directly, then read the result through its getters or through collect(). The rest
 * cover merging a server answer with set(), finding the child node, the request paths and the
 * property description. State is local to each test, so they can run in any order.
 */
#include "document/anchor.h"
#include "document/datanode.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QJsonArray>
#include <QtTest>

namespace {
QJsonObject object(const QByteArray &text)
{
    // Text that is not a valid JSON object gives an empty object rather than an error, so a typo
    // in a literal shows up only as a failed comparison.
    return QJsonDocument::fromJson(text).object();
}
} // namespace

// The slots are written inline, and a slot named with the suffix _data supplies the rows for the
// one without it.
class TestAnchor : public QObject
{
    Q_OBJECT
private slots:
    // The nested wire position lives as flat keys in memory and comes back rounded to
    // whole millimetres; nothing the server or file did not ask for is written.
    void positionRoundTrip()
    {
        Anchor anchor;
        QVERIFY(anchor.parse(object(R"({"uid":"A1","name":"Hall-B7","type":"BRIDGE","extra":5,
            "position":{"x":1234.6,"y":-0.4,"z":2000,"yaw":90,"sl_uid":"S1"},
            "node":{"mac_address":"aabb","responsive":true}})")));
        // The nested object is taken apart rather than kept beside its flat keys, so there is just
        // one copy of the position to edit.
        QVERIFY(!anchor.contains("position"));
        // Memory keeps the fraction; rounding happens only in collect(), where 1234.6 becomes 1235
        // and -0.4 becomes 0.
        QCOMPARE(anchor.value("loc_x").toDouble(), 1234.6);
        QCOMPARE(anchor.getSubLocationUID(), QStringLiteral("S1"));
        QCOMPARE(anchor.getPosition(), QPointF(1234.6, -0.4));
        // The MAC address is turned to upper case while parsing, so later comparisons need not
        // care how the sender wrote it.
        QCOMPARE(anchor.value("node").toHash().value("mac_address").toString(), QStringLiteral("AABB"));

        // Sets three kinds of memory-only state before collecting. The comparisons below take
        // whole objects, so one of these keys leaking into the output would fail them.
        anchor.setSyncConfig({{"role", "master"}});
        anchor.setShowInGraph(false);
        anchor.insert("mac_address", "AABB");
        // "locked" was absent from the input but is written as false, while the unknown "extra"
        // and the node summary are dropped.
        const QJsonObject expected = object(R"({"uid":"A1","name":"Hall-B7","type":"BRIDGE","locked":false,
            "position":{"x":1235,"y":0,"z":2000,"yaw":90,"sl_uid":"S1"}})");
        QCOMPARE(anchor.collect(IConnector::ServerUpdate), expected);
        QCOMPARE(anchor.collect(IConnector::ProjectFile), expected);
        QJsonObject insert = expected;
        // An insert differs from an update only by the missing uid.
        insert.remove("uid");
        QCOMPARE(anchor.collect(IConnector::ServerInsert), insert);
    }

    void parseWithoutPositionOrNode()
    {
        Anchor anchor;
        // Set before parsing on purpose: parse() must drop an earlier sync configuration when the
        // new JSON has none.
        anchor.setSyncConfig({{"slot", 3}});
        QVERIFY(anchor.parse(object(R"({"name":"a"})")));
        QVERIFY(!anchor.hasSyncConfig());
        // The position keys exist even when no position came, so readers can rely on them and
        // collect() writes zeros and an empty area below.
        for (const char *key : {"loc_x", "loc_y", "loc_z", "yaw", "sublocation_uid"})
            QVERIFY2(anchor.contains(key), key);
        QCOMPARE(anchor.value("node").toHash(), (QVariantHash{{"mac_address", QString()}}));
        // A node whose responsiveness is unknown does not count as inactive; it takes an explicit
        // false.
        QVERIFY(!anchor.isInactive());
        QCOMPARE(anchor.collect(IConnector::ProjectFile).value("position").toObject(),
                 object(R"({"x":0,"y":0,"z":0,"yaw":0,"sl_uid":""})"));
    }

    void nodeSummary()
    {
        Anchor anchor;
        QVERIFY(!anchor.isInactive());
        // The result is true here and on the later return to responsive, but false for a repeat
        // and for going unresponsive. It therefore does not mean that something changed.
        QVERIFY(anchor.setNodeObject(object(R"({"mac_address":"aa","responsive":true})")));
        QVERIFY(!anchor.setNodeObject(object(R"({"mac_address":"aa","responsive":true})")));
        QCOMPARE(anchor.value("node").toHash().value("mac_address").toString(), QStringLiteral("AA"));
        QVERIFY(!anchor.isInactive());
        // Returns false although the state did change, as the next check shows. A caller that
        // needs to know about the loss must ask isInactive().
        QVERIFY(!anchor.setNodeObject(object(R"({"responsive":false})")));
        QVERIFY(anchor.isInactive());
        QVERIFY(anchor.setNodeObject(object(R"({"responsive":true})")));
        // A value that is not an object returns false and must not make the anchor inactive.
        QVERIFY(!anchor.setNodeObject(QJsonValue(5)));
        QVERIFY(!anchor.isInactive());
    }

    void gridCell_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cell");
        QTest::newRow("after dash") << "Hall-B7" << "B7";
        QTest::newRow("whole name") << "B7" << "B7";
        // Two codes qualify here, and the later one is returned.
        QTest::newRow("last code wins") << "A1 B2" << "B2";
        QTest::newRow("followed by blank") << "B7 north" << "B7";
        // A colon is not a word character, yet a code behind it is refused, so a plain
        // word-boundary match would be too generous. In these rows a code is accepted at the
        // start, after a dash or after a blank.
        QTest::newRow("after colon") << "X:A12" << "";
        // The digits have to end the word: the C behind 12 rules the match out.
        QTest::newRow("word character after") << "AB12C" << "";
        QTest::newRow("after underscore") << "Room_A1" << "";
        QTest::newRow("lower case") << "hall-b7" << "";
        QTest::newRow("empty") << "" << "";
    }
    void gridCell()
    {
        QFETCH(QString, name);
        QFETCH(QString, cell);
        Anchor anchor;
        anchor.insert("name", name);
        QCOMPARE(anchor.getGridCell(), cell);
    }

    void showFlagIsSparse()
    {
        Anchor anchor;
        QVERIFY(anchor.isShowInGraph());
        anchor.setShowInGraph(false);
        // Hiding twice must leave the same single entry, and one call to show again undoes it.
        anchor.setShowInGraph(false);
        QCOMPARE(anchor.value("show"), QVariant(false));
        QVERIFY(!anchor.isShowInGraph());
        anchor.setShowInGraph(true);
        // Showing is the default and is stored as a missing key, so code that reads the key
        // directly must treat absence as shown.
        QVERIFY(!anchor.contains("show"));
    }

    // After a server insert the anchor takes the server's answer but keeps what only this
    // program knows: its node's MAC, its sync role and slot, and its display state.
    void setKeepsMemoryOnlyKeys()
    {
        Anchor anchor;
        anchor.insert("uid", "local");
        anchor.insert("mac_address", "001122FFFE3344AB");
        anchor.setSyncConfig({{"role", "master"}, {"slot", 2}});
        anchor.setShowInGraph(false);
        anchor.insert("blocked", true);
        // The insert flag also has to survive set(), which the last check of this part confirms.
        anchor.setInsertFlag(true);

        Anchor answer;
        // The answer deliberately carries its own MAC and sync role, so the checks prove that
        // local values win over sent ones and do not merely fill gaps.
        answer.parse(object(R"({"uid":"server","name":"a","mac_address":"FFFF","sync_cfg":{"role":"x"},
            "position":{"x":1}})"));
        anchor.set(&answer);
        QCOMPARE(anchor.getUID(), QStringLiteral("server"));
        QCOMPARE(anchor.value("mac_address").toString(), QStringLiteral("001122FFFE3344AB"));
        QCOMPARE(anchor.getSyncConfig().value("slot").toInt(), 2);
        QVERIFY(!anchor.isShowInGraph());
        QVERIFY(anchor.value("blocked").toBool());
        QVERIFY(anchor.isInserted());

        Anchor bare;
        Anchor withKeys;
        withKeys.insert("mac_address", "AA");
        withKeys.insert("show", false);
        // The reverse case: the target lacks these keys and the source has them. They must not be
        // copied, so the MAC ends up empty instead of AA and the anchor stays shown.
        bare.set(&withKeys);
        QCOMPARE(bare.value("mac_address"), QVariant(QString()));
        QVERIFY(bare.isShowInGraph());
    }

    void associatedNodeAndParameters()
    {
        Anchor anchor;
        QVERIFY(!anchor.getChildNode());
        // Without a node a parameter lookup yields an invalid variant, the same answer as for an
        // unknown name further down.
        QVERIFY(!anchor.getParameter("fw_str").isValid());
        // Attached before the node and of another type, so the lookup has to pick the child by
        // type and not simply take the first one. Both locals are destroyed before the anchor they
        // are attached to.
        IProperties other(&anchor);
        DataNode node(&anchor);
        node.getParameters()->insert("fw_str", "5.7.2");
        QCOMPARE(anchor.getChildNode(), &node);
        QCOMPARE(anchor.getParameter("fw_str").toString(), QStringLiteral("5.7.2"));
        QVERIFY(!anchor.getParameter("absent").isValid());
    }

    void typesAndContract()
    {
        QCOMPARE(Anchor::GetDisplayType("BRIDGE"), QStringLiteral("Bridge"));
        // A type without a display name of its own comes back unchanged.
        QCOMPARE(Anchor::GetDisplayType("ROUTER"), QStringLiteral("ROUTER"));
        QCOMPARE(Anchor::getDefaultZ(), 2000.0);
        Anchor anchor;
        anchor.setUID("A1");
        // The update path is the collection path with the uid appended, so the uid must be set
        // before it is requested.
        QCOMPARE(anchor.getUpdatePath(), QStringLiteral("api/anchors/A1"));
        QCOMPARE(anchor.getCollectionPath(), QStringLiteral("api/anchors/"));
        QCOMPARE(anchor.getTypeName(), QStringLiteral("Anchor"));
    }

    void propertyTree()
    {
        const QJsonObject root = Anchor().getPropertiesDocument().object();
        QCOMPARE(root.value("name").toString(), QStringLiteral("Anchor"));
        QCOMPARE(root.value("type").toString(), QStringLiteral("root"));
        const QJsonArray rows = root.value("children").toArray();
        // The rows are checked by position below, so their order is part of what is tested.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(0).toObject(), object(R"({"name":"name","display":"Name","type":"text"})"));
        QCOMPARE(rows.at(1).toObject(),
                 object(R"({"name":"type","display":"Type","type":"int","readonly":true})"));
        const QJsonObject coordinates = rows.at(2).toObject();
        // The coordinates row only groups others and has no key of its own; the editable keys sit
        // in its children.
        QVERIFY(!coordinates.contains("name"));
        QCOMPARE(coordinates.value("readonly").toBool(), true);
        QStringList keys;
        for (const QJsonValue &row : coordinates.value("children").toArray())
            keys << row.toObject().value("name").toString();
        QCOMPARE(keys, (QStringList{"loc_x", "loc_y", "loc_z"}));
        QCOMPARE(rows.at(3).toObject(),
                 object(R"({"name":"sublocation_uid","display":"Area","type":"string"})"));
    }
};

MORVANDE_TEST_MAIN(TestAnchor)
#include "tst_anchor.moc"
