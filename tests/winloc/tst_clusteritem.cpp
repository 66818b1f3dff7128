/*
 * Checks two classes: ClusterItem, whose getters derive flags, levels and defaults from values
 * stored under string keys, and WinLocCalculatorBase, which collects devices, clusters and errors.
 * Most item tests insert a raw value under a key and read it back through a getter, so the key
 * names themselves are part of what is tested. The error tests go from appendError through the
 * stored list to the text that displayError builds.
 */
#include "support/testenvironment.h"
#include "winloc/clusteritem.h"
#include "winloc/winloccalculatorbase.h"

#include <QtTest>

class TestClusterItem : public QObject
{
    Q_OBJECT

private slots:
    void freshItemsReadEmpty_data();
    void freshItemsReadEmpty();
    void dismissal_data();
    void dismissal();
    void wrongRange_data();
    void wrongRange();
    void memberLevel_data();
    void memberLevel();
    void flagsStoredOnlyAsTrue();
    void partlyLockedClusterIsLocked();
    void parentOnlyWhenAnItem();
    void errorTexts_data();
    void errorTexts();
    void baseCalculatorCannotSolve();
};

void TestClusterItem::freshItemsReadEmpty_data()
{
    QTest::addColumn<int>("type");
    for (int type : {ClusterItem::Root, ClusterItem::Cluster, ClusterItem::UnusedAnchor, ClusterItem::ClusterAnchor,
                     ClusterItem::Range})
        QTest::newRow(qPrintable(QString::number(type))) << type;
}

// Every item type must start with the item_type key alone, and an absent key must read as empty,
// zero or false. A getter that created its key on first reading would show up in the second
// comparison of the keys.
void TestClusterItem::freshItemsReadEmpty()
{
    QFETCH(int, type);
    const ClusterItem item(type);
    QCOMPARE(item.getItemType(), type);
    QCOMPARE(QStringList(item.keys()), QStringList{QStringLiteral("item_type")});
    QCOMPARE(item.getItemID(), 0);
    QVERIFY(item.getItemUID().isEmpty() && item.getItemName().isEmpty() && item.getMac().isEmpty());
    QVERIFY(item.getType().isEmpty() && item.getMacA().isEmpty() && item.getMacB().isEmpty());
    QCOMPARE(item.getPosition2(), QPointF(0, 0));
    QCOMPARE(item.getZ(), 0);
    QCOMPARE(item.getRange(), 0);
    QCOMPARE(item.getStd(), 0);
    QVERIFY(!item.isLocked() && !item.isChecked() && !item.isHidden() && !item.isUnresponsive()
            && !item.isDismissed() && !item.isWrongRange());
    // The one flag here that is true on an empty item: without stored values it counts as not
    // associated.
    QVERIFY(item.isNotAssociated());
    QCOMPARE(item.getWrongMemberLevel(), 0);
    // Getters never add a key.
    QCOMPARE(QStringList(item.keys()), QStringList{QStringLiteral("item_type")});
}

void TestClusterItem::dismissal_data()
{
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("spread");
    QTest::addColumn<bool>("dismissed");
    // Both limits are still allowed: only a range above 100000 or a spread above 500 dismisses,
    // and either one alone is enough.
    QTest::newRow("at both limits") << 100000 << 500 << false;
    QTest::newRow("a millimetre too far") << 100001 << 500 << true;
    QTest::newRow("a millimetre too spread") << 100000 << 501 << true;
    // The sign counts: a spread of -600 is larger than 500 in size but not above the limit.
    QTest::newRow("negative") << -100 << -600 << false;
    QTest::newRow("ordinary") << 5230 << 40 << false;
}

void TestClusterItem::dismissal()
{
    QFETCH(int, range);
    QFETCH(int, spread);
    QFETCH(bool, dismissed);
    QCOMPARE(ClusterItem::CalcDismissed(range, spread), dismissed);
}

void TestClusterItem::wrongRange_data()
{
    QTest::addColumn<double>("bias");
    QTest::addColumn<bool>("wrong");
    // Here the size counts and not the sign, unlike in the dismissal: more than 1000 in either
    // direction is wrong.
    QTest::newRow("1000") << 1000.0 << false;
    QTest::newRow("-1000") << -1000.0 << false;
    QTest::newRow("1001") << 1001.0 << true;
    QTest::newRow("-1001") << -1001.0 << true;
    QTest::newRow("1000.4 reads as 1000") << 1000.4 << false;
    // The bias is rounded to a whole number before the comparison. Cutting it would turn 1000.6
    // into 1000 and miss it, while comparing it unrounded would wrongly report 1000.4.
    QTest::newRow("1000.6 reads as 1001") << 1000.6 << true;
}

void TestClusterItem::wrongRange()
{
    QFETCH(double, bias);
    QFETCH(bool, wrong);
    ClusterItem range(ClusterItem::Range);
    range.insert(QStringLiteral("bias"), bias);
    QCOMPARE(range.isWrongRange(), wrong);
}

// The level follows the share of wrong ranges: none gives 0, 0.1 gives 1, 0.3 gives 2, and 0.7 or
// more gives 3.
void TestClusterItem::memberLevel_data()
{
    QTest::addColumn<int>("errors");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("level");
    QTest::newRow("3 of 10: 0.3 is not below 0.3") << 3 << 10 << 2;
    QTest::newRow("7 of 10") << 7 << 10 << 3;
    QTest::newRow("1 of 10") << 1 << 10 << 1;
    QTest::newRow("none wrong") << 0 << 10 << 0;
    // A total of 0 must give level 0 whatever the error count says, as there is no share to
    // compute.
    QTest::newRow("none counted") << 5 << 0 << 0;
    QTest::newRow("all wrong") << 4 << 4 << 3;
}

void TestClusterItem::memberLevel()
{
    QFETCH(int, errors);
    QFETCH(int, total);
    QFETCH(int, level);
    ClusterItem anchor(ClusterItem::ClusterAnchor);
    anchor.insert(QStringLiteral("ranges_error_count"), errors);
    anchor.insert(QStringLiteral("ranges_total_count"), total);
    QCOMPARE(anchor.getWrongMemberLevel(), level);
}

// Clearing a flag must remove its key, not store false, so a cleared item has the same keys as one
// that was never flagged.
void TestClusterItem::flagsStoredOnlyAsTrue()
{
    ClusterItem item(ClusterItem::Range);
    // The flags are set first so that there are keys to remove; on a fresh item the checks below
    // would hold without any work.
    item.setDismissed(true);
    item.setUnresponsive(true);
    QVERIFY(item.isDismissed() && item.isUnresponsive());
    item.setDismissed(false);
    item.setUnresponsive(false);
    QVERIFY(!item.contains("dismissed"));
    QVERIFY(!item.contains("unresponsive"));
}

void TestClusterItem::partlyLockedClusterIsLocked()
{
    ClusterItem cluster(ClusterItem::Cluster);
    // Besides 0 and 2 there is a state 1 for partly locked or checked clusters. Each value other
    // than 0 has to read as true, so a comparison with 2 in the getters would fail here.
    for (int state : {0, 1, 2}) {
        cluster.insert(QStringLiteral("item_locked"), state);
        QCOMPARE(cluster.isLocked(), state != 0);
        cluster.insert(QStringLiteral("item_checked"), state);
        QCOMPARE(cluster.isChecked(), state != 0);
    }
}

void TestClusterItem::parentOnlyWhenAnItem()
{
    ClusterItem cluster(ClusterItem::Cluster);
    auto *range = new ClusterItem(ClusterItem::Range, &cluster);
    QCOMPARE(range->parentClusterItem(), &cluster);
    // Removed while its parent still exists; cluster is a local and goes only at the end of the
    // test.
    delete range;

    // Declared before orphan, so it is destroyed after it and the parent outlives its child. It is
    // no ClusterItem, and the getter must then give null, just as it does for an item without a
    // parent.
    IProperties plain;
    ClusterItem orphan(ClusterItem::Range, &plain);
    QVERIFY(!orphan.parentClusterItem());
    QVERIFY(!cluster.parentClusterItem());
}

// A text is the prefix with the code, followed by the message for that code with the argument put
// into it. Codes 0 and 9 have messages that take no argument.
void TestClusterItem::errorTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<QString>("text");
    QTest::newRow("not enough ranges")
        << 4 << QVariant(QStringLiteral("A1, B2"))
        << "Error 4: The following anchors did not return enough range measurements to position:\nA1, B2\n\n"
           "Suggestions:\n    - Request range information for the anchor by right-clicking on the anchor and "
           "clicking 'Range reports'.\n    - Check the anchor's connectivity.\n    - Deselect the anchor and click "
           "'Position' again to determine anchor positions without the anchor.";
    QTest::newRow("not enough locked")
        << 6 << QVariant(QStringLiteral("C3"))
        << "Error 6: There are not enough range measurements between your locked and selected anchors to position "
           "the anchors.\nC3\n\nSuggestions:\n    - Request range information for these anchors by right-clicking "
           "on the anchors and clicking 'Range reports'.\n    - Lock more anchors before positioning this anchor.";
    QTest::newRow("success") << 0 << QVariant() << "Error 0: Localization successful";
    QTest::newRow("failed") << 9 << QVariant() << "Error 9: WIN-localization Failed";
    // A code without a message leaves only the prefix, and the argument is dropped.
    QTest::newRow("unknown code") << 12 << QVariant(QStringLiteral("ignored")) << "Error 12: ";
    // An empty variant is inserted as an empty string, so the line break before the argument and
    // the two after it stand together.
    QTest::newRow("no argument") << 4 << QVariant()
                                 << "Error 4: The following anchors did not return enough range measurements to "
                                    "position:\n\n\nSuggestions:\n    - Request range information for the anchor by "
                                    "right-clicking on the anchor and clicking 'Range reports'.\n    - Check the "
                                    "anchor's connectivity.\n    - Deselect the anchor and click 'Position' again to "
                                    "determine anchor positions without the anchor.";
}

void TestClusterItem::errorTexts()
{
    QFETCH(int, code);
    QFETCH(QVariant, argument);
    QFETCH(QString, text);
    WinLocCalculatorBase calculator;
    calculator.appendError(code, argument);
    // Reads the entry back from the calculator, so the test covers how appendError stores code and
    // argument as well as how they are displayed.
    QCOMPARE(WinLocCalculatorBase::displayError(calculator.errors().first()), text);
}

void TestClusterItem::baseCalculatorCannotSolve()
{
    WinLocCalculatorBase calculator;
    calculator.appendDevice({QStringLiteral("00AA000000000001"), 1, 2, 3, true, false});
    // The same identifier again replaces the first device instead of adding a second: one device
    // remains, with x 4.
    calculator.appendDevice({QStringLiteral("00AA000000000001"), 4, 5, 6, false, true});
    calculator.appendCluster(1, {QStringLiteral("00AA000000000001")});
    // Likewise the second list for cluster 1 replaces the first and is not merged with it.
    calculator.appendCluster(1, {QStringLiteral("00AA000000000002")});
    QCOMPARE(calculator.devices().size(), 1);
    QCOMPARE(calculator.devices().value(QStringLiteral("00AA000000000001")).x, 4);
    QCOMPARE(calculator.clusters().value(1), QStringList{QStringLiteral("00AA000000000002")});
    // Both calls fail even though a device and a cluster are present, and they add no error, so
    // the return value is the only sign of the failure.
    QVERIFY(!calculator.solve());
    QVERIFY(!calculator.initClusters());
    QVERIFY(calculator.errors().isEmpty());
}

MORVANDE_TEST_MAIN(TestClusterItem)
#include "tst_clusteritem.moc"
