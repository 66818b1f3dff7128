#include "support/testenvironment.h"
#include "views/comparevariants.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <limits>
#include <vector>

namespace {

int sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Values of the kinds that meet in one table column: numbers held as Int, Double (NaN
// included) or text, and empty cells. Few distinct numbers make the comparison's cycles
// (Int 9 < Int 10 < text "9" == Int 9) common.
QVariant randomCell(QRandomGenerator &random)
{
    static const QVector<QVariant> pool{
        1, 9, 10, 100, 2.0, 9.5, std::numeric_limits<double>::quiet_NaN(),
        QStringLiteral("1"), QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("abc"), QVariant()};
    return pool.at(random.bounded(pool.size()));
}

QStringList describe(const std::vector<QVariant> &values)
{
    QStringList texts;
    for (const QVariant &value : values)
        texts.append(QStringLiteral("%1:%2").arg(value.typeName() ? value.typeName() : "-", value.toString()));
    texts.sort();
    return texts;
}

} // namespace

class TestCompareVariants : public QObject
{
    Q_OBJECT
private slots:
    void compare_data();
    void compare();
    void sortsByKeyInEitherDirection_data();
    void sortsByKeyInEitherDirection();
    void mixedColumnSortKeepsEveryRow();
};

void TestCompareVariants::compare_data()
{
    QTest::addColumn<QVariant>("a");
    QTest::addColumn<QVariant>("b");
    QTest::addColumn<int>("expectedSign");

    QTest::newRow("int 9 vs int 10") << QVariant(9) << QVariant(10) << -1;
    QTest::newRow("text 9 vs text 10") << QVariant("9") << QVariant("10") << 1;
    QTest::newRow("int 5 vs double 5.0") << QVariant(5) << QVariant(5.0) << 0;
    QTest::newRow("int 10 vs text 9") << QVariant(10) << QVariant("9") << -1;
    QTest::newRow("invalid vs invalid") << QVariant() << QVariant() << 0;
    QTest::newRow("invalid vs text") << QVariant() << QVariant("a") << -1;
    QTest::newRow("apple vs Banana") << QVariant("apple") << QVariant("Banana") << 1;
    QTest::newRow("uint max vs uint 1") << QVariant(4294967295u) << QVariant(1u) << 1;
    QTest::newRow("longlong -1 vs 0") << QVariant(qlonglong(-1)) << QVariant(qlonglong(0)) << -1;
    QTest::newRow("ulonglong max vs 1") << QVariant(std::numeric_limits<qulonglong>::max()) << QVariant(qulonglong(1)) << 1;
    QTest::newRow("true vs false") << QVariant(true) << QVariant(false) << 1;
    QTest::newRow("double -0.5 vs 0.25") << QVariant(-0.5) << QVariant(0.25) << -1;
    QTest::newRow("NaN vs 1.0") << QVariant(std::nan("")) << QVariant(1.0) << 0;
    QTest::newRow("1.0 vs NaN") << QVariant(1.0) << QVariant(std::nan("")) << 0;
    QTest::newRow("date-times by text")
        << QVariant(QDateTime(QDate(2024, 1, 9), QTime(23, 0)))
        << QVariant(QDateTime(QDate(2024, 1, 10), QTime(1, 0))) << -1;
}

void TestCompareVariants::compare()
{
    QFETCH(QVariant, a);
    QFETCH(QVariant, b);
    QFETCH(int, expectedSign);
    QCOMPARE(sign(compareVariants(a, b)), expectedSign);
}

void TestCompareVariants::sortsByKeyInEitherDirection_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("expected");
    // Numbers compare as numbers among themselves; a row without a value reads as an empty
    // text and so comes before any number.
    QTest::newRow("ascending") << int(Qt::AscendingOrder) << QStringList{"none", "id 2", "id 9", "id 10"};
    QTest::newRow("descending") << int(Qt::DescendingOrder) << QStringList{"id 10", "id 9", "id 2", "none"};
}

void TestCompareVariants::sortsByKeyInEitherDirection()
{
    QFETCH(int, order);
    QFETCH(QStringList, expected);
    QStringList rows{"id 10", "none", "id 2", "id 9"};
    int keysComputed = 0;
    sortRowsByKey(rows, Qt::SortOrder(order), [&keysComputed](const QString &row) {
        ++keysComputed;
        return row.startsWith("id ") ? QVariant(row.mid(3).toInt()) : QVariant();
    });
    QCOMPARE(rows, expected);
    QCOMPARE(keysComputed, rows.size());
}

void TestCompareVariants::mixedColumnSortKeepsEveryRow()
{
    // The comparison is no strict weak ordering on such a column (Int 10 < "9" == Int 9 <
    // Int 10; NaN equals everything); the sort must still end and keep every row exactly
    // once. The rows fill their allocation exactly, so that under AddressSanitizer a read
    // past either end is caught.
    QRandomGenerator random(20240521);
    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        std::vector<QVariant> rows;
        rows.reserve(10000);
        for (int i = 0; i < 10000; ++i)
            rows.push_back(randomCell(random));
        const QStringList before = describe(rows);
        sortRows(rows, order, compareVariants);
        QCOMPARE(describe(rows), before);

        std::vector<QVariant> keyed(rows.rbegin(), rows.rend());
        sortRowsByKey(keyed, order, [](const QVariant &value) { return value; });
        QCOMPARE(describe(keyed), before);
    }
}

MORVANDE_TEST_MAIN(TestCompareVariants)
#include "tst_comparevariants.moc"
