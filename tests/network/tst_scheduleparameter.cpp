/*
 * These tests check how ApiParameters turns a TDOA schedule into one parameter write per receiving
 * anchor, and how it looks up an anchor's MAC and address. Each run builds a fresh Site of
 * anchors, makes schedule items from short JSON entries and sends them in the form that the
 * version number selects. The writes are read back from the captured log in the order made, then
 * compared with the expected JSON. The main test also compares them with the bodies that reach the
 * simulated server, matching by MAC because arrival order is not fixed.
 */
#include "support/capturedlog.h"
#include "support/parameterwrites.h"
#include "support/simfixture.h"
#include "support/tdoafixture.h"
#include "support/testenvironment.h"

#include "common/log.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/nodesmodel.h"
#include "document/tdoascheduleitem.h"
#include "network/apiparameters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

using namespace TDOAFixture;

class TestScheduleParameter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void eachActiveAnchorReceivesItsPart_data();
    void eachActiveAnchorReceivesItsPart();
    void associationsMadeAfterLoading();
    void lookupsTakeTheFirstAnchorWithTheUid_data();
    void lookupsTakeTheFirstAnchorWithTheUid();

private:
    // Started once for all tests. Each test that sends binds its own Site's document to it first.
    SimFixture m_sim;
};

namespace {

// Each parameter write arrives as one POST to this path, so counting these requests counts the
// writes.
const QString kPath = QStringLiteral("api/win_message_que/create.json/");

// Version 1 clears an anchor with each element key present and null, whereas the later form clears
// it with an empty object.
const QJsonObject kClearedV1{{"dir", QJsonValue::Null}, {"addr", QJsonValue::Null}, {"sl", QJsonValue::Null},
                             {"b", QJsonValue::Null},   {"d", QJsonValue::Null},    {"m", QJsonValue::Null}};

// Anchors in list order, each named by its uid:
//   A    node 0011223312AB
//   B    node 0011223334CD, at (1000, 2000, 3000)
//   C    node 0011223356EF with node id 26, at (-1500.6, 0.4, absent)
//   Del  deleted, node 00112233DE1E
//   Ina  its node marked unresponsive, node 0011223301A0
//   Non  no node
//   Odd  records 00112233BBBB but holds node 00112233AAAA
//   Low  records its MAC in lower case with spaces, node 0011223377AB
// Del, Ina and Non receive nothing; every other anchor receives exactly one write.
struct Site
{
    // Must stay the first member: members are initialised in declaration order, and the reference
    // below is taken from the document.
    Document document;
    NodesModel &nodes = *document.getNodesModel();
    // The order matters, because the writes are expected in the order of this list.
    QList<Anchor *> anchors;
    // Owns the items whose plain pointers makeItems() hands out, so those stay valid as long as
    // the Site lives. Growth of the vector moves only the owners, not the items.
    std::vector<std::unique_ptr<TDOAScheduleItem>> items;

    // The inserts through anchors.last() apply to the anchor added just before, so they have to
    // stay directly below its line.
    Site()
    {
        anchors << addAnchor(nodes, "A", "0011223312AB");
        anchors << addAnchor(nodes, "B", "0011223334CD");
        anchors.last()->insert("loc_x", 1000);
        anchors.last()->insert("loc_y", 2000);
        anchors.last()->insert("loc_z", 3000);
        anchors << addAnchor(nodes, "C", "0011223356EF");
        // 26 is 1A in hex, so the later form addresses this anchor as 001A and not by the end of
        // its MAC, 56EF.
        nodeOf(anchors.last())->insert("node_id", 26);
        // The fractions show the rounding: -1500.6 becomes -1501 and 0.4 becomes 0. The missing
        // loc_z is sent as 0.
        anchors.last()->insert("loc_x", -1500.6);
        anchors.last()->insert("loc_y", 0.4);
        anchors << addAnchor(nodes, "Del", "00112233DE1E");
        anchors.last()->setDeleteFlag(true);
        anchors << addAnchor(nodes, "Ina", "0011223301A0");
        anchors.last()->insert("node", QVariantHash{{"responsive", false}});
        anchors << addAnchor(nodes, "Non");
        anchors << addAnchor(nodes, "Odd", "00112233AAAA");
        // Set after the anchor was given its node, so that the recorded MAC and the node's MAC
        // differ.
        anchors.last()->insert("mac_address", "00112233BBBB");
        anchors << addAnchor(nodes, "Low", "0011223377AB");
        anchors.last()->insert("mac_address", " 0011223377ab ");
    }

    // Returns the first match, or null for an unknown uid. The callers here use the result
    // unchecked, so they must name an anchor that the site has.
    Anchor *anchor(const QString &uid) const
    {
        for (Anchor *anchor : anchors) {
            if (anchor->getUID() == uid)
                return anchor;
        }
        return nullptr;
    }

    // Items from {"src", "dst", "slot", "sect", "et", "dim", "margin"}; a missing "et",
    // "dim" or "margin" leaves the property out.
    QList<TDOAScheduleItem *> makeItems(const QJsonArray &connectors)
    {
        QList<TDOAScheduleItem *> list;
        for (const QJsonValue &value : connectors) {
            const QJsonObject entry = value.toObject();
            auto item = std::make_unique<TDOAScheduleItem>(nullptr);
            // Clears whatever a new item may start with, so a key missing from the entry is really
            // absent from the item. This has to come before the values are set.
            for (const char *key : {"edge_type", "dimension", "margin", "slot_sect"})
                item->remove(QLatin1String(key));
            item->insert("src_uid", entry.value("src").toString());
            item->insert("dst_uid", entry.value("dst").toString());
            item->setSlotNumber(entry.value("slot").toInt());
            // The first character is taken without a check, so a "sect" that is present must not
            // be empty.
            if (entry.contains("sect"))
                item->setSlotSection(entry.value("sect").toString().at(0));
            if (entry.contains("et"))
                item->insert("edge_type", entry.value("et").toInt());
            if (entry.contains("dim"))
                item->insert("dimension", entry.value("dim").toInt());
            if (entry.contains("margin"))
                item->insert("margin", entry.value("margin").toInt());
            // The pointer is taken before the move, since the unique_ptr is null afterwards.
            list.append(item.get());
            items.push_back(std::move(item));
        }
        return list;
    }
};

// Version 1 gives the margin in metres, so an item margin of 1500 is expected as 1.5, and it wraps
// the dimension in an array of one. The address is the last four digits of the partner's recorded
// MAC, even where the partner has a node id.
QJsonObject elementV1(const QString &dir, const QString &addr, int slot, int et, int dim, double metres)
{
    return QJsonObject{{"dir", dir}, {"addr", addr}, {"sl", slot}, {"b", et}, {"d", QJsonArray{dim}}, {"m", metres}};
}

// The later form keeps the margin in millimetres and adds the destination's position. Its address
// is the node id as four hex digits, or the last four digits of the node's own MAC when there is
// no id.
QJsonObject elementV2(int slot, int dim, int et, int sect, double marginMm, const QString &addr, int x, int y, int z)
{
    return QJsonObject{{"slot", slot},     {"dim", dim},   {"et", et}, {"sect", sect}, {"margin", marginMm},
                       {"addr", addr},     {"x", x},       {"y", y},   {"z", z}};
}

// Used only for failure messages. A null value prints as empty text, so it looks the same as an
// empty string there, but the comparison itself still tells them apart.
QString jsonText(const QJsonValue &value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return value.toVariant().toString();
}

// Compares parsed JSON; a failure shows both values as text.
#define COMPARE_JSON(actual, expected)                                                                  \
    do {                                                                                                \
        const QJsonValue actualValue_ = (actual);                                                       \
        const QJsonValue expectedValue_ = (expected);                                                   \
        QVERIFY2(actualValue_ == expectedValue_, qPrintable(QStringLiteral("\n   Actual: %1\n Expected: %2") \
                                                                .arg(jsonText(actualValue_),           \
                                                                     jsonText(expectedValue_))));      \
    } while (false)

// The base entry that the rows vary through withKeys(). It has no "sect", so the later form gives
// section 0 unless a row adds one.
const QJsonObject kAtoB{{"src", "A"}, {"dst", "B"}, {"slot", 5}, {"et", 1}, {"dim", 2}, {"margin", 1500}};

// The entry is taken by value, so the shared constant stays unchanged. Keys can be replaced or
// added but not removed, which is why rows about absent keys spell out their whole entry.
QJsonObject withKeys(QJsonObject entry, const QJsonObject &changes)
{
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
        entry.insert(it.key(), it.value());
    return entry;
}

} // namespace

void TestScheduleParameter::initTestCase()
{
    QVERIFY(m_sim.start());
    // The tests read the writes back from the captured log, so debug output stays on for the whole
    // run.
    Log::setDebug(true);
}

void TestScheduleParameter::cleanupTestCase()
{
    Log::setDebug(false);
}

void TestScheduleParameter::eachActiveAnchorReceivesItsPart_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QJsonArray>("items");
    // The anchors that receive elements, by uid; every other anchor of the site that takes
    // writes receives the clearing value.
    QTest::addColumn<QJsonObject>("expected");

    // Has section 1, so it matches only items given "sect" B.
    const QJsonObject v2AtoB = elementV2(5, 2, 1, 1, 1500, "34CD", 1000, 2000, 3000);

    QTest::newRow("v1 empty schedule clears every anchor") << 1 << QJsonArray{} << QJsonObject{};
    QTest::newRow("v2 empty schedule clears every anchor") << 2 << QJsonArray{} << QJsonObject{};
    // The source gets "S" with the destination's address and the destination gets "D" with the
    // source's. B's MAC 0011223334CD therefore appears at A as 34CD.
    QTest::newRow("v1 connector on both ends")
        << 1 << QJsonArray{kAtoB}
        << QJsonObject{{"A", QJsonArray{elementV1("S", "34CD", 5, 1, 2, 1.5)}},
                       {"B", QJsonArray{elementV1("D", "12AB", 5, 1, 2, 1.5)}}};
    // An anchor that is both ends gets a single "S" element and no "D" besides it.
    QTest::newRow("v1 connector to itself only at its source")
        << 1 << QJsonArray{withKeys(kAtoB, {{"dst", "A"}})}
        << QJsonObject{{"A", QJsonArray{elementV1("S", "12AB", 5, 1, 2, 1.5)}}};
    QTest::newRow("v1 absent edge type, dimension and margin are 0")
        << 1 << QJsonArray{QJsonObject{{"src", "B"}, {"dst", "A"}, {"slot", 3}}}
        << QJsonObject{{"B", QJsonArray{elementV1("S", "12AB", 3, 0, 0, 0)}},
                       {"A", QJsonArray{elementV1("D", "34CD", 3, 0, 0, 0)}}};
    // A's elements have slots 5, 7 and 2: they follow the order of the items and are not sorted by
    // slot. The margin 250 becomes 0.25.
    QTest::newRow("v1 elements in item order on both ends")
        << 1 << QJsonArray{kAtoB, withKeys(kAtoB, {{"dst", "C"}, {"slot", 7}, {"margin", 250}}),
                           withKeys(kAtoB, {{"src", "B"}, {"dst", "A"}, {"slot", 2}})}
        << QJsonObject{{"A", QJsonArray{elementV1("S", "34CD", 5, 1, 2, 1.5), elementV1("S", "56EF", 7, 1, 2, 0.25),
                                        elementV1("D", "34CD", 2, 1, 2, 1.5)}},
                       {"B", QJsonArray{elementV1("D", "12AB", 5, 1, 2, 1.5), elementV1("S", "12AB", 2, 1, 2, 1.5)}},
                       {"C", QJsonArray{elementV1("D", "12AB", 7, 1, 2, 0.25)}}};
    // Del and Ina receive no write themselves, yet their partners B and A still get elements that
    // carry DE1E and 01A0.
    QTest::newRow("v1 deleted and inactive anchors still name their partners' elements")
        << 1 << QJsonArray{withKeys(kAtoB, {{"src", "Del"}}), withKeys(kAtoB, {{"dst", "Ina"}, {"slot", 6}})}
        << QJsonObject{{"B", QJsonArray{elementV1("D", "DE1E", 5, 1, 2, 1.5)}},
                       {"A", QJsonArray{elementV1("S", "01A0", 6, 1, 2, 1.5)}}};
    // If one end cannot be resolved, the other end gets no element either, so all five receivers
    // are sent the clearing value.
    QTest::newRow("v1 items naming an anchor without MAC or an unknown uid leave no trace")
        << 1 << QJsonArray{withKeys(kAtoB, {{"dst", "Non"}}), withKeys(kAtoB, {{"src", "Gone"}}),
                           withKeys(kAtoB, {{"dst", ""}})}
        << QJsonObject{};
    // A names Odd by its recorded MAC, BBBB. Odd is missing from the expected values because its
    // write goes to the node's MAC, AAAA, for which no part was collected, so it is cleared.
    QTest::newRow("v1 matched by the recorded MAC, trimmed and upper-cased")
        << 1 << QJsonArray{withKeys(kAtoB, {{"dst", "Low"}}), withKeys(kAtoB, {{"dst", "Odd"}, {"slot", 8}})}
        << QJsonObject{{"A", QJsonArray{elementV1("S", "77AB", 5, 1, 2, 1.5), elementV1("S", "BBBB", 8, 1, 2, 1.5)}},
                       {"Low", QJsonArray{elementV1("D", "12AB", 5, 1, 2, 1.5)}}};

    // Only the source gets an element in this form, so B is sent the clearing value.
    QTest::newRow("v2 connector at its source with the destination's position")
        << 2 << QJsonArray{withKeys(kAtoB, {{"sect", "B"}})} << QJsonObject{{"A", QJsonArray{v2AtoB}}};
    // Only version 1 selects the earlier form; a number below or above the two known ones gives
    // the later.
    for (const int version : {0, 3}) {
        QTest::addRow("v%d chooses the later form", version)
            << version << QJsonArray{withKeys(kAtoB, {{"sect", "B"}})} << QJsonObject{{"A", QJsonArray{v2AtoB}}};
    }
    QTest::newRow("v2 section A or none is 0; node id address; position rounded")
        << 2 << QJsonArray{withKeys(kAtoB, {{"sect", "A"}}), withKeys(kAtoB, {{"dst", "C"}, {"slot", 9}, {"et", 0}})}
        << QJsonObject{{"A", QJsonArray{elementV2(5, 2, 1, 0, 1500, "34CD", 1000, 2000, 3000),
                                        elementV2(9, 2, 0, 0, 1500, "001A", -1501, 0, 0)}}};
    // The position is 0, 0, 0 because A has no location set.
    QTest::newRow("v2 absent edge type, dimension and margin are 0")
        << 2 << QJsonArray{QJsonObject{{"src", "B"}, {"dst", "A"}, {"slot", 3}}}
        << QJsonObject{{"B", QJsonArray{elementV2(3, 0, 0, 0, 0, "12AB", 0, 0, 0)}}};
    // The first two items have no destination to address. The third has no source MAC under which
    // its part could be kept.
    QTest::newRow("v2 destination without node or unknown, source without MAC: skipped")
        << 2 << QJsonArray{withKeys(kAtoB, {{"dst", "Non"}}), withKeys(kAtoB, {{"dst", "Gone"}}),
                           withKeys(kAtoB, {{"src", "Non"}})}
        << QJsonObject{};
    // A deleted anchor can still be a destination, with its address DE1E and no position. As a
    // source its part is dropped, since Del gets no write.
    QTest::newRow("v2 deleted destination still addressed; deleted source's part not sent")
        << 2 << QJsonArray{withKeys(kAtoB, {{"dst", "Del"}}), withKeys(kAtoB, {{"src", "Del"}})}
        << QJsonObject{{"A", QJsonArray{elementV2(5, 2, 1, 0, 1500, "DE1E", 0, 0, 0)}}};
    // Odd's part is filed under BBBB while its write looks for AAAA, so it is cleared. Low's
    // recorded MAC equals its node's once trimmed and upper-cased, so its part is found.
    QTest::newRow("v2 part kept under a recorded MAC that differs from the node's is not sent")
        << 2 << QJsonArray{withKeys(kAtoB, {{"src", "Odd"}}), withKeys(kAtoB, {{"src", "Low"}, {"slot", 4}})}
        << QJsonObject{{"Low", QJsonArray{elementV2(4, 2, 1, 0, 1500, "34CD", 1000, 2000, 3000)}}};
}

void TestScheduleParameter::eachActiveAnchorReceivesItsPart()
{
    QFETCH(int, version);
    QFETCH(QJsonArray, items);
    QFETCH(QJsonObject, expected);

    Site site;
    m_sim.bindDocument(&site.document);
    // The simulator is shared by all rows, so the posts of the previous row must go before this
    // one's are counted.
    m_sim.server().clearRequestLog();
    // Has to exist before the schedule is sent, or the writes would not be captured.
    CapturedLog log(true);
    ApiParameters client(&site.document);
    client.setScheduleToAnchors(site.anchors, site.makeItems(items), version);

    const QString name = version == 1 ? QStringLiteral("tdoa_schd") : QStringLiteral("tdoa_schedule");
    const QJsonValue cleared = version == 1 ? kClearedV1 : QJsonObject();

    const QList<ParameterWrite> made = ParameterWrite::made(log);
    // In the order of the site's list, without Del, Ina and Non. The loop below pairs receivers
    // and writes by index.
    const QStringList receivers{"A", "B", "C", "Odd", "Low"};
    QCOMPARE(made.size(), receivers.size());
    for (int i = 0; i < receivers.size(); ++i) {
        const QString &uid = receivers.at(i);
        // The write goes to the node's own MAC, which for Odd is 00112233AAAA and not the recorded
        // one.
        QCOMPARE(made.at(i).mac, nodeOf(site.anchor(uid))->getMac());
        QCOMPARE(made.at(i).name, name);
        COMPARE_JSON(made.at(i).value, expected.contains(uid) ? expected.value(uid) : cleared);
    }

    // The server receives the same bodies, in whatever order parallel connections bring them.
    QTRY_COMPARE(m_sim.server().requests("POST", kPath).size(), receivers.size());
    QHash<QString, QJsonValue> received;
    for (const SimRequest &post : m_sim.server().requests("POST", kPath)) {
        const ParameterWrite write = ParameterWrite::fromBody(post.body);
        QCOMPARE(write.name, name);
        received.insert(write.mac, write.value);
    }
    // A MAC that never arrived yields a null value here, which equals neither a list of elements
    // nor a clearing object, so the comparison fails.
    for (const ParameterWrite &write : made)
        COMPARE_JSON(received.value(write.mac), write.value);
}

void TestScheduleParameter::associationsMadeAfterLoading()
{
    Site site;
    m_sim.bindDocument(&site.document);
    // Added without a node, so this anchor has no MAC until the association below is made.
    Anchor *late = addAnchor(site.nodes, "Late");
    auto *node = new DataNode(nullptr);
    // Given in lower case, whereas the addresses and write targets below are expected in upper
    // case.
    node->setMac("00112233ca7e");
    site.nodes.insertNode(node, false);
    const QList<Anchor *> anchors{site.anchor("A"), late};
    // Both items have Late at one end, so A has nothing left to receive once Late loses its node.
    const QJsonArray items{withKeys(kAtoB, {{"dst", "Late"}}), withKeys(kAtoB, {{"src", "Late"}, {"dst", "A"}, {"slot", 6}})};

    m_sim.server().clearRequestLog();
    // Each call uses a new log and client, so the result holds only the writes of that call. Two
    // writes to one MAC would merge into one entry; the count of posts at the end would reveal
    // that.
    auto sendAndRead = [&](int version) {
        CapturedLog log(true);
        ApiParameters client(&site.document);
        client.setScheduleToAnchors(anchors, site.makeItems(items), version);
        QHash<QString, QJsonValue> made;
        for (const ParameterWrite &write : ParameterWrite::made(log))
            made.insert(write.mac, write.value);
        return made;
    };

    site.nodes.createAssociation(late, node);
    QHash<QString, QJsonValue> made = sendAndRead(1);
    QCOMPARE(made.size(), 2);
    // A is the source of the first item and the destination of the second, hence "S" in slot 5 and
    // "D" in slot 6.
    COMPARE_JSON(made.value("0011223312AB"),
                 QJsonArray({elementV1("S", "CA7E", 5, 1, 2, 1.5), elementV1("D", "CA7E", 6, 1, 2, 1.5)}));
    COMPARE_JSON(made.value("00112233CA7E"),
                 QJsonArray({elementV1("D", "12AB", 5, 1, 2, 1.5), elementV1("S", "12AB", 6, 1, 2, 1.5)}));
    made = sendAndRead(2);
    // Late is the source only of the item in slot 6, so that is its one element.
    COMPARE_JSON(made.value("00112233CA7E"), QJsonArray{elementV2(6, 2, 1, 0, 1500, "12AB", 0, 0, 0)});

    site.nodes.deleteAssociation(late);
    for (const int version : {1, 2}) {
        made = sendAndRead(version);
        // Without its node Late gets no write at all, and A is sent the clearing value of the
        // version in use.
        QCOMPARE(made.keys(), QStringList{"0011223312AB"});
        COMPARE_JSON(made.value("0011223312AB"), version == 1 ? kClearedV1 : QJsonObject());
    }
    // Two writes in each of the two sends with the association, then one in each of the two sends
    // without it: 2 + 2 + 1 + 1 = 6.
    QTRY_COMPARE(m_sim.server().requests("POST", kPath).size(), 6);
}

// The "mac" column is what findMac() returns and "address" what findAddress() returns.
void TestScheduleParameter::lookupsTakeTheFirstAnchorWithTheUid_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("address");
    QTest::newRow("first of two with the uid") << "Twin" << "00112233AB01" << "AB01";
    QTest::newRow("node id as address") << "C" << "0011223356EF" << "001A";
    QTest::newRow("deleted anchor") << "Del" << "00112233DE1E" << "DE1E";
    // The two lookups use different sources: the MAC comes from the anchor's record, the address
    // from the node it holds.
    QTest::newRow("recorded MAC, not the node's") << "Odd" << "00112233BBBB" << "AAAA";
    QTest::newRow("recorded MAC trimmed and upper-cased") << "Low" << "0011223377AB" << "77AB";
    QTest::newRow("no node") << "Non" << "" << "";
    QTest::newRow("unknown uid") << "Gone" << "" << "";
    QTest::newRow("empty uid") << "" << "" << "";
}

void TestScheduleParameter::lookupsTakeTheFirstAnchorWithTheUid()
{
    QFETCH(QString, uid);
    QFETCH(QString, mac);
    QFETCH(QString, address);
    Site site;
    // Both twins share one uid, so only the list order decides between them and AB01 must win. Its
    // MAC is given in lower case and is expected back in upper case.
    site.anchors << addAnchor(site.nodes, "Twin", "00112233ab01") << addAnchor(site.nodes, "Twin", "00112233AB02");
    // No server is bound, because the lookups work on the anchor list alone and send nothing.
    const ApiParameters client(&site.document);
    QCOMPARE(client.findMac(site.anchors, uid), mac);
    QCOMPARE(client.findAddress(site.anchors, uid), address);
}

MORVANDE_TEST_MAIN(TestScheduleParameter)

#include "tst_scheduleparameter.moc"
