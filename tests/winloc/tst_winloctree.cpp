/*
 * Checks how the module groups an area's anchors into clusters, pairs their ranges and keeps
 * statistics on them, working on projects built from JSON text. A fixture is usually a list of
 * AnchorSetup, which project() turns into that text and open() turns into the current document
 * before opening the module on its hall. The resulting tree has clusters and unused anchors under
 * the root, with anchors and range items under the clusters, and shape(), rangesOf() and endsOf()
 * flatten it for comparison. Module, settings and current document are shared by the whole run, so
 * init() and cleanup() reset them around each test row.
 */
#include "support/dialogdriver.h"
#include "support/documentbuilder.h"
#include "support/testenvironment.h"
#include "app/vornsetting.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "winloc/clusteritem.h"
#include "winloc/winlocmodule.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The tests register this pointer type so that QSignalSpy can record signal arguments of it; the
// declaration has to be at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(ClusterItem *)

namespace {

// One anchor of a fixture: its node's MAC ends in the short address, and its node tells the
// neighbours and ranges given ("-" leaves a parameter out).
struct AnchorSetup
{
    // The tests also look the anchor's tree item up by this text, through findItemByUID(), so it
    // has to be unique within a fixture.
    QString name;
    // Four hex digits, put after a fixed prefix of twelve to make the MAC. Two setups with the
    // same address therefore share one MAC as well.
    QString addr;
    QJsonValue nbrs;        // array of addresses, or any value stored as it is
    QJsonValue ranges;      // array of [addr, range, std], or any value stored as it is
    // Setups are filled by position, so one that gives x has to give this field too. Empty braces
    // there pass a null value, not this default.
    QJsonValue ts = QStringLiteral("2026-12-01T10:00:00.000Z");
    // In millimetres, like the ranges. No y is given, so the planned distance between two anchors
    // is the difference of their x.
    int x = 0;
};

// Wraps text elements as the objects a node reports, and passes other elements and non-array
// values through unchanged, so that a test can feed malformed reports by the same route.
QJsonValue neighbourList(const QJsonValue &nbrs)
{
    if (!nbrs.isArray())
        return nbrs;
    QJsonArray list;
    for (const QJsonValue &addr : nbrs.toArray())
        list.append(addr.isString() ? QJsonValue(QJsonObject{{"addr", addr}, {"lqi", 80}}) : addr);
    return list;
}

// An element that is not an array, or is an empty one, goes in as it stands: toArray() yields an
// empty array for both. That lets a row supply ready-made objects or plain rubbish.
QJsonValue rangeList(const QJsonValue &ranges)
{
    if (!ranges.isArray())
        return ranges;
    QJsonArray list;
    for (const QJsonValue &entry : ranges.toArray()) {
        const QJsonArray triple = entry.toArray();
        list.append(triple.isEmpty() ? entry
                                     : QJsonObject{{"addr", triple.at(0)}, {"range", triple.at(1)}, {"std", triple.at(2)}});
    }
    return list;
}

// Builds the text of a project with the single area "Hall". Anchors and nodes are tied together by
// the MAC alone, and keep the order of the setups, which matters because grouping depends on it.
QString project(const QList<AnchorSetup> &setups)
{
    QJsonArray anchors;
    QJsonArray nodes;
    for (const AnchorSetup &setup : setups) {
        const QString mac = QStringLiteral("00AA00000000") + setup.addr;
        anchors.append(QJsonObject{{"name", setup.name}, {"area", "Hall"}, {"mac", mac}, {"x", setup.x}});
        QJsonObject params;
        // A missing parameter differs from an empty one: an anchor without "nbrs" ends up unused,
        // while one with an empty array still gets a cluster.
        if (!(setup.nbrs.isString() && setup.nbrs.toString() == QLatin1String("-")))
            params.insert("nbrs", neighbourList(setup.nbrs));
        if (!(setup.ranges.isString() && setup.ranges.toString() == QLatin1String("-")))
            params.insert("range_report", QJsonObject{{"ts", setup.ts}, {"ranges", rangeList(setup.ranges)}});
        nodes.append(QJsonObject{{"mac", mac}, {"params", params}});
    }
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"anchors", anchors}, {"nodes", nodes}}).toJson());
}

// Spells out the array type so that nested braces in a setup cannot be taken for something else;
// list({}) is an empty array.
QJsonArray list(std::initializer_list<QJsonValue> values)
{
    return QJsonArray(values);
}

// The clusters as "#1: A B" and the unused anchors as "-: C", in tree order.
QStringList shape(const ClusterItem *root)
{
    QStringList lines;
    QStringList unused;
    for (IProperties *child : root->getChildren()) {
        auto *item = static_cast<ClusterItem *>(child);
        // Unused anchors hang directly under the root beside the clusters, so they are told apart
        // by type and kept back for one final line.
        if (item->getItemType() == ClusterItem::UnusedAnchor) {
            unused.append(item->getItemName());
            continue;
        }
        QStringList members;
        for (IProperties *member : item->getChildren()) {
            auto *anchor = static_cast<ClusterItem *>(member);
            if (anchor->getItemType() == ClusterItem::ClusterAnchor)
                members.append(anchor->getItemName());
        }
        // A cluster with no anchors still yields its line, "#1: " with the trailing space, and
        // expected values have to include that space.
        lines.append(item->getItemName() + QStringLiteral(": ") + members.join(' '));
    }
    if (!unused.isEmpty())
        lines.append(QStringLiteral("-: ") + unused.join(' '));
    return lines;
}

// Collects range items cluster by cluster in tree order, which the tests rely on when they index
// the result. The pointers lead into the live tree, so fetch them again after the area is
// reopened.
QList<ClusterItem *> rangesOf(const ClusterItem *root)
{
    QList<ClusterItem *> ranges;
    for (IProperties *child : root->getChildren()) {
        for (IProperties *member : child->getChildren()) {
            auto *item = static_cast<ClusterItem *>(member);
            if (item->getItemType() == ClusterItem::Range)
                ranges.append(item);
        }
    }
    return ranges;
}

} // namespace

// Needed to carry a whole fixture through a test data column, and possible only after AnchorSetup
// is complete.
Q_DECLARE_METATYPE(QList<AnchorSetup>)

class TestWinLocTree : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void grouping_data();
    void grouping();
    void rangeItemsPairTheTwoDirections();
    void rangeEndsFollowTheAnchors();
    void combining_data();
    void combining();
    void statisticsCountTheUnroundedBias();
    void statisticsFollowTheClusterAsItChanges();
    void hidingFollowsTheSettings_data();
    void hidingFollowsTheSettings();
    void badReportsLoseNothing_data();
    void badReportsLoseNothing();

private:
    ClusterItem *open(const QList<AnchorSetup> &anchors);
    WinLocModule *module() const { return WinLocModule::GetInstance(); }
    // Owns the document; the documents manager is handed just the raw pointer.
    std::unique_ptr<Document> m_document;
};

void TestWinLocTree::initTestCase()
{
    registerDocumentMetaTypes();
    qRegisterMetaType<ClusterItem *>();
}

// Clearing the settings makes an absent setting truly absent, whatever an earlier row stored; the
// "both absent" row of the hiding test depends on it.
void TestWinLocTree::init()
{
    WinLocModule::InitInstance(nullptr);
    VornSetting::getInstance()->clear();
}

// The order matters: the tree goes first, then the manager lets go of its raw pointer, and the
// document is destroyed last. QtTest calls this after a failed row too, so no row inherits a tree
// or a document.
void TestWinLocTree::cleanup()
{
    module()->clear();
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    m_document.reset();
}

// Opens the file project's hall in the mode: the tree is built from what the nodes hold.
ClusterItem *TestWinLocTree::open(const QList<AnchorSetup> &anchors)
{
    // The assignment destroys a document opened earlier in the same test. To rebuild the tree on
    // the same document, call module()->open() instead, as the renaming test does.
    m_document = DocumentBuilder::build(project(anchors));
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    m_document->getPlaceModel()->setCurrentObject(DocumentBuilder::area(m_document.get(), "Hall"));
    // The module works on the current area of the current document, so both have to be set by now.
    // A null result makes the caller's QVERIFY stop the test.
    if (!module()->open())
        return nullptr;
    return module()->getCurrentRoot();
}

void TestWinLocTree::grouping_data()
{
    QTest::addColumn<QList<AnchorSetup>>("anchors");
    QTest::addColumn<QStringList>("expected");
    const QJsonArray none;
    QTest::newRow("two list each other")
        << QList<AnchorSetup>{{"A", "A001", list({"A002"}), none}, {"B", "A002", list({"A001"}), none}}
        << QStringList{"#1: A B"};
    // Anchors are placed in project order, and each looks for the ones it lists among those
    // already placed. A finds no B yet and starts #1; B lists nobody and starts #2.
    QTest::newRow("A lists B, A first")
        << QList<AnchorSetup>{{"A", "A001", list({"A002"}), none}, {"B", "A002", none, none}}
        << QStringList{"#1: A", "#2: B"};
    // The same lists in the other order give one cluster, since B is already placed when A names
    // it.
    QTest::newRow("A lists B, B first")
        << QList<AnchorSetup>{{"B", "A002", none, none}, {"A", "A001", list({"A002"}), none}}
        << QStringList{"#1: B A"};
    // A and C each start a cluster because the addresses they list match no anchor. B lists both,
    // so the two are merged under the lower number and B is added at the end.
    QTest::newRow("B joins two groups")
        << QList<AnchorSetup>{{"A", "A001", list({"FFF1"}), none},
                       {"C", "A003", list({"FFF3"}), none},
                       {"B", "A002", list({"A001", "A003"}), none}}
        << QStringList{"#1: A C B"};
    // "a001" finds A001 regardless of case, but "001" is not accepted as the tail of A001, so C
    // stays alone.
    QTest::newRow("lower case matches, three characters do not")
        << QList<AnchorSetup>{{"A", "A001", none, none}, {"B", "A00B", list({"a001"}), none}, {"C", "C001", list({"001"}), none}}
        << QStringList{"#1: A B", "#2: C"};
    // A lacks the neighbour list and B the range report; missing either one leaves an anchor
    // unused. One empty cluster is still expected.
    QTest::newRow("nothing qualifies")
        << QList<AnchorSetup>{{"A", "A001", "-", none}, {"B", "A002", list({"A001"}), "-"}}
        << QStringList{"#1: ", "-: A B"};
    // Both B setups have the same MAC. The later one takes the place in the cluster, and the
    // earlier one is listed as unused rather than lost.
    QTest::newRow("shared short address keeps both")
        << QList<AnchorSetup>{{"A", "A001", list({"A002"}), none},
                       {"B", "A002", list({"A001"}), none},
                       {"B twin", "A002", list({"A001"}), none}}
        << QStringList{"#1: A B twin", "-: B"};
}

void TestWinLocTree::grouping()
{
    QFETCH(QList<AnchorSetup>, anchors);
    QFETCH(QStringList, expected);
    QSignalSpy refreshed(module(), &WinLocModule::RefreshClusterItem);
    const ClusterItem *root = open(anchors);
    QVERIFY(root);
    QCOMPARE(shape(root), expected);
    // One refresh signal is expected for each cluster, counting an empty one but not the line of
    // unused anchors.
    QCOMPARE(refreshed.size(), expected.filter(QRegularExpression("^#")).size());
    // Every anchor of the area is somewhere in the tree, once.
    for (const AnchorSetup &setup : anchors)
        QVERIFY2(module()->findItemByUID(setup.name), qPrintable(setup.name));
}

void TestWinLocTree::rangeItemsPairTheTwoDirections()
{
    // A, B and C form one cluster, D and E another. B's range to B009 and D's range to A001 cross
    // between them, so neither may become an item.
    const ClusterItem *root = open({{"A", "A001", list({"A002", "A003"}), list({list({"A002", 5000, 20}), list({"A003", 3000, 10})})},
                                    {"B", "A002", list({"A001"}), list({list({"A001", 5010, 30}), list({"B009", 1, 1})})},
                                    {"C", "A003", list({"A001"}), list({})},
                                    {"D", "B009", list({"B00A"}), list({list({"A001", 2000, 5})})},
                                    {"E", "B00A", list({"B009"}), list({}), QJsonValue(12345)}});
    QVERIFY(root);
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    QCOMPARE(shape(root), (QStringList{"#1: A B C", "#2: D E"}));
    const QList<ClusterItem *> ranges = rangesOf(root);
    // A-B both ways, A-C one way; nothing between clusters.
    QCOMPARE(ranges.size(), 2);
    const ClusterItem *ab = ranges.at(0);
    QCOMPARE(ab->getString("name_a") + "-" + ab->getString("name_b"), QStringLiteral("A-B"));
    QCOMPARE(ab->getInt("range_a"), 5000);
    QCOMPARE(ab->getInt("range_b"), 5010);
    // With both directions known, range and spread are the means: (5000 + 5010) / 2 = 5005 and (20
    // + 30) / 2 = 25.
    QCOMPARE(ab->getRange(), 5005);
    QCOMPARE(ab->getStd(), 25);
    QVERIFY(ab->getDateTime("ts_a").isValid() && ab->getDateTime("ts_b").isValid());
    const ClusterItem *ac = ranges.at(1);
    QCOMPARE(ac->getString("name_b"), QStringLiteral("C"));
    // C reported no range back, so side b is absent rather than zero, and the result is A's 3000
    // as it is, not half of it.
    QVERIFY(ac->contains("range_a") && !ac->contains("range_b"));
    QCOMPARE(ac->getRange(), 3000);
    // Reports with ranges are kept; one whose time is a number is not.
    QVERIFY(!module()->findRangeReport("00AA00000000A001").isEmpty());
    // C did send a report, but with an empty list of ranges, and nothing is kept for it.
    QVERIFY(module()->findRangeReport("00AA00000000A003").isEmpty());
    QVERIFY(module()->findRangeReport("00AA00000000B00A").isEmpty());
    QCOMPARE(module()->findItemByUID("A")->getInt("neighbors_count"), 2);
    // The bias is the measured range less the planned distance (A at 0, B at 0: 5005).
    QCOMPARE(ab->getDouble("bias"), 5005.0);
}

// The ends of a range as "name_a (addr_a, mac_a) - name_b (addr_b, mac_b) / item_name".
QString endsOf(const ClusterItem *range)
{
    const auto end = [range](const QString &side) {
        return range->getString("name_" + side) + " (" + range->getString("addr_" + side) + ", "
               + range->getString("mac_" + side) + ")";
    };
    return end("a") + " - " + end("b") + " / " + range->getItemName();
}

// Checks which anchor becomes side a of a range, and that names, addresses and MACs are filled in
// both when the area opens and when a range arrives later. B and C list each other but report no
// range, so at first there is no B-C item.
void TestWinLocTree::rangeEndsFollowTheAnchors()
{
    // A ends two ranges on its first side, B one on each side as the area opens again.
    const QList<AnchorSetup> setups{
        {"A", "A001", list({"A002", "A003"}), list({list({"A002", 5000, 20}), list({"A003", 3000, 10})})},
        {"B", "A002", list({"A001", "A003"}), list({list({"A001", 5010, 30})})},
        {"C", "A003", list({"A001", "A002"}), list({})}};
    const ClusterItem *root = open(setups);
    QVERIFY(root);
    QStringList ends;
    for (const ClusterItem *range : rangesOf(root))
        ends.append(endsOf(range));
    QCOMPARE(ends, (QStringList{"A (A001, 00AA00000000A001) - B (A002, 00AA00000000A002) / A",
                                "A (A001, 00AA00000000A001) - C (A003, 00AA00000000A003) / A"}));

    // Renamed, then the area opened again: the new tree reads the anchors as they are now.
    Anchor *b = m_document->getNodesModel()->findAnchorByMac("00AA00000000A002");
    QVERIFY(b);
    b->setName("B renamed");
    // Renaming the anchor is followed by a reopening because the names in range items are read
    // while the tree is built.
    QVERIFY(module()->open());
    root = module()->getCurrentRoot();
    ends.clear();
    for (const ClusterItem *range : rangesOf(root))
        ends.append(endsOf(range));
    QCOMPARE(ends, (QStringList{"A (A001, 00AA00000000A001) - B renamed (A002, 00AA00000000A002) / A",
                                "A (A001, 00AA00000000A001) - C (A003, 00AA00000000A003) / A"}));

    // A range first heard later, from C, has its ends too.
    module()->handleRange("00AA00000000A003",
                          QJsonObject{{"ts", "2026-12-01T10:05:00.000Z"},
                                      {"ranges", rangeList(list({list({"A001", 3005, 10}), list({"A002", 4010, 10})}))}});
    ends.clear();
    for (const ClusterItem *range : rangesOf(module()->getCurrentRoot()))
        ends.append(endsOf(range));
    // C's report updates the existing A-C item without swapping its ends. B-C is new, so the
    // reporting anchor C becomes side a, and the item goes to the end.
    QCOMPARE(ends, (QStringList{"A (A001, 00AA00000000A001) - B renamed (A002, 00AA00000000A002) / A",
                                "A (A001, 00AA00000000A001) - C (A003, 00AA00000000A003) / A",
                                "C (A003, 00AA00000000A003) - B renamed (A002, 00AA00000000A002) / C"}));
}

void TestWinLocTree::combining_data()
{
    QTest::addColumn<QVariantMap>("sides");
    QTest::addColumn<bool>("updateDismissed");
    QTest::addColumn<QVariant>("range");
    QTest::addColumn<bool>("dismissed");
    // (1001 + 1002) / 2 is 1001.5, and the fraction is dropped, not rounded up.
    QTest::newRow("halves truncate") << QVariantMap{{"range_a", 1001}, {"range_b", 1002}} << true << QVariant(1001)
                                     << false;
    // -3 / 2 is -1.5 and gives -1, where rounding down would give -2.
    QTest::newRow("toward zero") << QVariantMap{{"range_a", -3}, {"range_b", 0}} << true << QVariant(-1) << false;
    // The mean is (150000 + 5000) / 2 = 77500 and both spreads are small, so it is the distance
    // that dismisses the range.
    QTest::newRow("one far side dismisses")
        << QVariantMap{{"range_a", 150000}, {"std_a", 20}, {"range_b", 5000}, {"std_b", 20}} << true
        << QVariant(77500) << true;
    // The same distances, but without the update flag the stored false has to stay.
    QTest::newRow("kept when not updated")
        << QVariantMap{{"range_a", 150000}, {"std_a", 20}, {"range_b", 5000}, {"dismissed", false}} << false
        << QVariant(77500) << false;
    QTest::newRow("hand dismissal survives")
        << QVariantMap{{"range_b", 4000}, {"dismissed", true}} << false << QVariant(4000) << true;
    // 4000 is an ordinary distance here, so the spread of 501 alone dismisses the range.
    QTest::newRow("spread dismisses") << QVariantMap{{"range_b", 4000}, {"std_b", 501}} << true << QVariant(4000)
                                      << true;
    // With no measurement on either side, results left from before are removed, and the dismissal
    // is lifted as well.
    QTest::newRow("neither side") << QVariantMap{{"range", 7}, {"std", 3}, {"bias", 1.0}, {"dismissed", true}} << true
                                  << QVariant() << false;
}

// Feeds calcRangeItem() with items that stand outside the tree, so no document has to be opened.
// Anchor a has no position and counts as being at the origin; b at (3000, 4000) is then 5000 away,
// and a range of 1001 has a bias of -3999.
void TestWinLocTree::combining()
{
    QFETCH(QVariantMap, sides);
    QFETCH(bool, updateDismissed);
    QFETCH(QVariant, range);
    QFETCH(bool, dismissed);
    ClusterItem item(ClusterItem::Range);
    for (auto it = sides.cbegin(); it != sides.cend(); ++it)
        item.insert(it.key(), it.value());
    ClusterItem a(ClusterItem::ClusterAnchor);
    ClusterItem b(ClusterItem::ClusterAnchor);
    b.insert("x2", 3000);
    b.insert("y2", 4000);
    module()->calcRangeItem(&item, &a, &b, updateDismissed);
    // A missing range is compared as an invalid QVariant, because getInt() alone could not tell
    // absent from zero.
    QCOMPARE(item.value("range").isValid() ? QVariant(item.getInt("range")) : QVariant(), range);
    QCOMPARE(item.isDismissed(), dismissed);
    if (range.isValid())
        QCOMPARE(item.getDouble("bias"), range.toInt() - 5000.0);
    else
        QVERIFY(!item.contains("std") && !item.contains("bias"));
}

// Pins the error limit just above 1000 mm: the bias is 6000 - 4999.6 = 1000.4, which the anchor's
// count takes as an error although isWrongRange() says no for the same item.
void TestWinLocTree::statisticsCountTheUnroundedBias()
{
    // B stands 1000.4 mm nearer than A measures it; C's only range is too spread to count.
    const ClusterItem *root = open({{"A", "A001", list({"A002"}), list({list({"A002", 6000, 10})})},
                                    {"B", "A002", list({"A001"}), list({list({"A001", 6000, 10})}), {}, 4999},
                                    {"C", "A003", list({"A001"}), list({list({"A001", 2000, 900})})}});
    QVERIFY(root);
    // Positions in millimetres: B at x 4999.6 is stored whole, so place it by hand.
    ClusterItem *b = module()->findItemByUID("B");
    b->insert("x2", 4999.6);
    ClusterItem *cluster = b->parentClusterItem();
    // Writing x2 changes just that value; the biases and the counts on the anchors are worked out
    // again by this call.
    module()->updateClusterItems(cluster, true);
    const ClusterItem *ab = rangesOf(root).first();
    // Compared with a tolerance, as 4999.6 has no exact binary form.
    QVERIFY(std::abs(ab->getDouble("bias") - 1000.4) < 1e-6);
    QVERIFY(!ab->isWrongRange());
    QCOMPARE(b->getInt("ranges_error_count"), 1);
    QCOMPARE(b->getInt("ranges_total_count"), 1);
    const ClusterItem *c = module()->findItemByUID("C");
    // A dismissed range is left out of the total and counted separately. With nothing left to
    // average, the average has to be a plain zero.
    QCOMPARE(c->getInt("ranges_total_count"), 0);
    QCOMPARE(c->getInt("ranges_dismiss_count"), 1);
    QCOMPARE(c->getDouble("ranges_average_bias"), 0.0);
}

void TestWinLocTree::statisticsFollowTheClusterAsItChanges()
{
    // A, B and C in a row 5 m apart; A hears both, each of them hears A.
    const ClusterItem *root =
        open({{"A", "A001", list({"A002", "A003"}), list({list({"A002", 5000, 10}), list({"A003", 10000, 10})})},
              {"B", "A002", list({"A001"}), list({list({"A001", 5000, 10})}), {}, 5000},
              {"C", "A003", list({"A001"}), list({list({"A001", 10000, 10})}), {}, 10000}});
    QVERIFY(root);
    ClusterItem *a = module()->findItemByUID("A");
    ClusterItem *b = module()->findItemByUID("B");
    ClusterItem *cluster = a->parentClusterItem();
    QCOMPARE(a->getInt("ranges_total_count"), 2);
    QCOMPARE(a->getInt("ranges_error_count"), 0);

    // B moved 2 m away: A-B now measures 2 m short.
    b->insert("x2", 7000);
    module()->updateClusterItems(cluster, false);
    QCOMPARE(a->getInt("ranges_error_count"), 1);
    // The biases are now 5000 - 7000 = -2000 for A-B and 0 for A-C. The average is 1000, not
    // -1000: it is given as a magnitude.
    QCOMPARE(a->getDouble("ranges_average_bias"), 1000.0);
    QCOMPARE(b->getInt("ranges_total_count"), 1);
    QCOMPARE(b->getInt("ranges_error_count"), 1);

    // A later item of A's node stands for it, at its own position: A-B is 1 m off (no error),
    // A-C 3 m. The earlier item keeps what it had.
    auto *later = new ClusterItem(ClusterItem::ClusterAnchor, cluster);
    // The position is written after set(), which would otherwise replace it with the one taken
    // from a.
    later->set(a);
    later->insert("x2", 3000);
    module()->updateClusterItems(cluster, false);
    QCOMPARE(later->getInt("ranges_total_count"), 2);
    QCOMPARE(later->getInt("ranges_error_count"), 1);
    // From x 3000, B is 4000 away and C 7000, giving biases of 1000 and 3000 and an average of
    // 2000. Exactly 1000 is still within the limit, so one error is counted.
    QCOMPARE(later->getDouble("ranges_average_bias"), 2000.0);
    QCOMPARE(a->getDouble("ranges_average_bias"), 1000.0);

    // C's item gone: its range has no bias any more and no longer counts.
    delete module()->findItemByUID("C");
    module()->updateClusterItems(cluster, false);
    // The range item outlives the anchor item: it moves from the total to the dismissed count, and
    // the average falls back to A-B's 1000.
    QCOMPARE(later->getInt("ranges_total_count"), 1);
    QCOMPARE(later->getInt("ranges_dismiss_count"), 1);
    QCOMPARE(later->getInt("ranges_error_count"), 0);
    QCOMPARE(later->getDouble("ranges_average_bias"), 1000.0);
    for (const ClusterItem *range : rangesOf(root)) {
        // Either end may be C, depending on who reported the range first, so both MACs are
        // checked.
        if (range->getMacB().endsWith(QLatin1String("A003")) || range->getMacA().endsWith(QLatin1String("A003")))
            QVERIFY(!range->contains("bias"));
    }
}

void TestWinLocTree::hidingFollowsTheSettings_data()
{
    QTest::addColumn<QVariant>("unassociated");
    QTest::addColumn<QVariant>("unresponsive");
    QTest::addColumn<bool>("nodeLessHidden");
    QTest::addColumn<bool>("silentHidden");
    // A setting that was never stored means show.
    QTest::newRow("both absent") << QVariant() << QVariant() << false << false;
    QTest::newRow("node-less off") << QVariant(false) << QVariant(true) << true << false;
    QTest::newRow("silent off") << QVariant(true) << QVariant(false) << false << true;
}

void TestWinLocTree::hidingFollowsTheSettings()
{
    QFETCH(QVariant, unassociated);
    QFETCH(QVariant, unresponsive);
    QFETCH(bool, nodeLessHidden);
    QFETCH(bool, silentHidden);
    VornSetting *settings = VornSetting::getInstance();
    // Stores nothing for an invalid value, since an absent setting and a stored false lead to
    // different results.
    if (unassociated.isValid())
        settings->insert("show_winloc_unassociated", unassociated);
    if (unresponsive.isValid())
        settings->insert("show_winloc_unresponsive", unresponsive);
    // Bare has no MAC and so no node to be associated with. Silent has a MAC, but the project
    // holds no data for its node, which makes it unresponsive.
    m_document = DocumentBuilder::build(R"({"anchors": [{"name": "Bare", "area": "Hall"},
        {"name": "Silent", "area": "Hall", "mac": "00AA00000000A001"}]})");
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    m_document->getPlaceModel()->setCurrentObject(DocumentBuilder::area(m_document.get(), "Hall"));
    QVERIFY(module()->open());
    const ClusterItem *bare = module()->findItemByUID("Bare");
    const ClusterItem *silent = module()->findItemByUID("Silent");
    QVERIFY(bare->isNotAssociated() && !bare->isUnresponsive());
    QVERIFY(silent->isUnresponsive());
    QCOMPARE(bare->isHidden(), nodeLessHidden);
    QCOMPARE(silent->isHidden(), silentHidden);

    // A change of either setting shows the items anew; other settings do nothing here.
    QSignalSpy notices(module(), &WinLocModule::NotifyClustersEvent);
    // Stores the opposite of what is in force: a hidden Bare gets true and must appear, a visible
    // one gets false and must vanish.
    settings->insert("show_winloc_unassociated", !nodeLessHidden ? false : true);
    settings->notifyChanged("show_winloc_unassociated", !nodeLessHidden ? false : true);
    // The value passed is empty on purpose: the new state has to come from the stored setting, not
    // from the argument.
    module()->onVornSettingsChanged("show_winloc_unassociated", QVariant());
    QCOMPARE(bare->isHidden(), !nodeLessHidden);
    QCOMPARE(notices.size(), 1);
    // The second argument of the signal says what kind of event it is.
    QCOMPARE(notices.first().at(1).toInt(), int(Refresh));
    module()->onVornSettingsChanged("show_winloc_name", true);
    QCOMPARE(notices.size(), 1);
}

void TestWinLocTree::badReportsLoseNothing_data()
{
    QTest::addColumn<QJsonValue>("nbrs");
    QTest::addColumn<QJsonValue>("ranges");
    QTest::newRow("nbrs an object") << QJsonValue(QJsonObject{{"addr", "A002"}}) << QJsonValue(QJsonArray());
    QTest::newRow("nbrs a text") << QJsonValue("A002") << QJsonValue(QJsonArray());
    QTest::newRow("elements not objects") << QJsonValue(list({1, "A002", QJsonValue()}))
                                          << QJsonValue(list({1, "x", QJsonValue()}));
    QTest::newRow("addr a number") << QJsonValue(list({QJsonObject{{"addr", 0xA002}}}))
                                   << QJsonValue(list({QJsonObject{{"addr", 0xA002}, {"range", 5}}}));
    // 1e12 and -1e15 do not fit a 32-bit integer. Both entries name the same anchor, so a usable
    // address comes with unusable numbers.
    QTest::newRow("huge and text ranges")
        << QJsonValue(list({"A002"}))
        << QJsonValue(list({QJsonObject{{"addr", "A002"}, {"range", 1e12}, {"std", "wide"}},
                            QJsonObject{{"addr", "A002"}, {"range", "far"}, {"std", -1e15}}}));
    QTest::newRow("ranges an object") << QJsonValue(list({"A002"})) << QJsonValue(QJsonObject{{"A002", 5}});
}

// B is well formed in each row and lists A, so damage in A's report must cost neither anchor its
// place in the tree. A itself may end up in a cluster or among the unused.
void TestWinLocTree::badReportsLoseNothing()
{
    QFETCH(QJsonValue, nbrs);
    QFETCH(QJsonValue, ranges);
    const ClusterItem *root = open({{"A", "A001", nbrs, ranges}, {"B", "A002", list({"A001"}), list({})}});
    QVERIFY(root);
    QVERIFY(module()->findItemByUID("A"));
    QVERIFY(module()->findItemByUID("B"));
    // Numbers beyond whole millimetres are clamped, never wrapped.
    for (const ClusterItem *range : rangesOf(root))
        QVERIFY(range->getRange() >= 0);
    // A fresh report of the same kind merges without harm.
    module()->handleRange("00AA00000000A001", QJsonObject{{"ts", "2026-12-01T10:00:01.000Z"}, {"ranges", ranges}});
    QVERIFY(module()->findItemByUID("A"));
}

// The class with Q_OBJECT is defined in a source file rather than a header, so its moc output has
// to be included here, after the full definition.
MORVANDE_TEST_MAIN(TestWinLocTree)
#include "tst_winloctree.moc"
