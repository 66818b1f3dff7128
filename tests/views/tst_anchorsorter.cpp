/*
 * Checks the reading order of AnchorSorter with a table of cases, and its two single-axis sorts
 * with one short case. Each anchor is named after the coordinates it was given, so a sorted list
 * can be compared as plain strings. The helper struct owns the anchors and hands the sorter raw
 * pointers to them, so it has to outlive the lists under test.
 */
#include "document/anchor.h"
#include "support/testenvironment.h"
#include "views/anchorsorter.h"

#include <QApplication>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Anchors named by their place, "x,y" (mm).
struct Anchors
{
    explicit Anchors(const QStringList &places)
    {
        for (const QString &place : places) {
            auto anchor = std::make_unique<Anchor>();
            anchor->insert("name", place);
            anchor->insert("loc_x", place.section(',', 0, 0).toDouble());
            // "x" alone leaves the anchor without "loc_y", which counts as 0.
            if (place.contains(','))
                anchor->insert("loc_y", place.section(',', 1, 1).toDouble());
            // The raw pointer has to be taken before the move below, which leaves the unique_ptr
            // null.
            list.append(anchor.get());
            owned.push_back(std::move(anchor));
        }
    }

    static QStringList names(const QList<Anchor *> &anchors)
    {
        QStringList names;
        for (const Anchor *anchor : anchors)
            names.append(anchor->getName());
        return names;
    }

    // Points into the anchors held by "owned", so these pointers are valid only as long as this
    // struct lives.
    QList<Anchor *> list;
    std::vector<std::unique_ptr<Anchor>> owned;
};

} // namespace

class TestAnchorSorter : public QObject
{
    Q_OBJECT
private slots:
    void readingOrder_data();
    void readingOrder();
    void singleAxisSorts();
};

void TestAnchorSorter::readingOrder_data()
{
    QTest::addColumn<QStringList>("places");
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("empty") << QStringList{} << 500.0 << QStringList{};
    // The lowest anchor, at 0, opens a row that takes in 300. 600 is more than 500 above it and
    // opens the next row, which takes in 900.
    QTest::newRow("two rows, each left to right")
        << QStringList{"900,900", "100,600", "500,300", "0,0"} << 500.0
        << QStringList{"0,0", "500,300", "100,600", "900,900"};
    QTest::newRow("rows from bottom to top, each by x")
        << QStringList{"300,0", "200,300", "100,0", "50,900", "0,600"} << 500.0
        << QStringList{"100,0", "200,300", "300,0", "0,600", "50,900"};
    QTest::newRow("exactly the tolerance apart share a row")
        << QStringList{"900,500", "0,0"} << 500.0 << QStringList{"0,0", "900,500"};
    QTest::newRow("just beyond the tolerance")
        << QStringList{"0,500.5", "900,0"} << 500.0 << QStringList{"900,0", "0,500.5"};
    // Measured from the row's lowest anchor: 0, 400 and 800 do not make one row.
    QTest::newRow("no chaining")
        << QStringList{"300,800", "200,400", "100,0"} << 500.0 << QStringList{"100,0", "200,400", "300,800"};
    // No height difference can be as small as -1, so no two anchors share a row and y alone
    // decides.
    QTest::newRow("negative tolerance: every anchor a row")
        << QStringList{"900,100", "0,200", "500,0"} << -1.0 << QStringList{"500,0", "900,100", "0,200"};
    QTest::newRow("zero tolerance: equal heights share a row")
        << QStringList{"300,0", "100,0", "50,1", "200,0"} << 0.0 << QStringList{"100,0", "200,0", "300,0", "50,1"};
    QTest::newRow("missing y counts as 0")
        << QStringList{"700,300", "800", "600,900"} << 500.0 << QStringList{"700,300", "800", "600,900"};
    // The row starts at -2000 and takes in -1800. 0 lies 2000 above the start, so it comes last.
    QTest::newRow("negative coordinates")
        << QStringList{"-100,-2000", "-300,-1800", "0,0"} << 500.0 << QStringList{"-300,-1800", "-100,-2000", "0,0"};
}

void TestAnchorSorter::readingOrder()
{
    QFETCH(QStringList, places);
    QFETCH(double, tolerance);
    QFETCH(QStringList, expected);

    Anchors anchors(places);
    // A copy of the order before the call, to show that the sorter returns a new list and leaves
    // its argument as it was.
    const QList<Anchor *> given = anchors.list;
    QCOMPARE(Anchors::names(AnchorSorter::SortLeftRightBottomTop(anchors.list, tolerance)), expected);
    QCOMPARE(anchors.list, given);
}

void TestAnchorSorter::singleAxisSorts()
{
    Anchors anchors({"3,1", "1,3", "2,2"});
    QList<Anchor *> list = anchors.list;
    AnchorSorter::SortAnchorsByY(list);
    QCOMPARE(Anchors::names(list), QStringList({"3,1", "2,2", "1,3"}));
    // Starts from the y order, which is the exact reverse of the x order expected here.
    AnchorSorter::SortAnchorsByX(list);
    QCOMPARE(Anchors::names(list), QStringList({"1,3", "2,2", "3,1"}));
}

MORVANDE_TEST_MAIN(TestAnchorSorter)
#include "tst_anchorsorter.moc"
