#include "params/sortfilterproxymodel.h"

#include <QDate>
#include <QStandardItemModel>
#include <QTest>

// The node parameter table's sort: a column of one type sorts as Qt's own proxy sorts it,
// whatever the order, case and locale settings.
class TestSortFilterProxyModel : public QObject
{
    Q_OBJECT

private slots:
    void oneTypeSortsAsTheBaseSort_data();
    void oneTypeSortsAsTheBaseSort();
};

void TestSortFilterProxyModel::oneTypeSortsAsTheBaseSort_data()
{
    QTest::addColumn<QVariantList>("values");
    QTest::newRow("numbers") << QVariantList{12, -3, 7, 7, 0, 100, -40};
    QTest::newRow("decimals") << QVariantList{2.5, -0.5, 2.25, 1e6, 0.0};
    QTest::newRow("texts") << QVariantList{"beta", "Alpha", "alpha", "Beta", "10", "9", "éclair", "Zed", ""};
    QTest::newRow("MACs") << QVariantList{"00AA00000000000F", "00aa000000000001", "00AA000000000010", "00AB000000000000"};
    QTest::newRow("dates") << QVariantList{QDate(2024, 5, 1), QDate(1999, 12, 31), QDate(2024, 4, 30)};
    QTest::newRow("truth") << QVariantList{true, false, true};
}

void TestSortFilterProxyModel::oneTypeSortsAsTheBaseSort()
{
    QFETCH(QVariantList, values);
    QStandardItemModel source(values.size(), 1);
    for (int row = 0; row < values.size(); ++row)
        source.setData(source.index(row, 0), values.at(row));
    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        for (const Qt::CaseSensitivity cases : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
            for (const bool localeAware : {false, true}) {
                QSortFilterProxyModel base;
                SortFilterProxyModel table;
                QStringList sorted[2];
                int at = 0;
                for (QSortFilterProxyModel *proxy : {static_cast<QSortFilterProxyModel *>(&base),
                                                     static_cast<QSortFilterProxyModel *>(&table)}) {
                    proxy->setSourceModel(&source);
                    proxy->setSortCaseSensitivity(cases);
                    proxy->setSortLocaleAware(localeAware);
                    proxy->sort(0, order);
                    for (int row = 0; row < proxy->rowCount(); ++row)
                        sorted[at].append(proxy->mapToSource(proxy->index(row, 0)).data().toString()
                                          + QLatin1Char('#') + QString::number(proxy->mapToSource(proxy->index(row, 0)).row()));
                    ++at;
                }
                QCOMPARE(sorted[1], sorted[0]);
            }
        }
    }
}

QTEST_MAIN(TestSortFilterProxyModel)

#include "tst_sortfilterproxymodel.moc"
