/*
 * Checks that SortFilterProxyModel puts rows in the same order as a reference proxy over the same
 * source. Where a column holds one type, the reference is a plain QSortFilterProxyModel; elsewhere
 * it is ReadingProxy, which reads both cells at each comparison. ChangingTable is the shared
 * source in those other tests, and it can alter a cell without emitting dataChanged. Both proxies
 * must get the same calls in the same sequence before sourceOrder() compares them, so that a
 * difference can only come from how they sort.
 */
#include "params/sortfilterproxymodel.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QRandomGenerator>
#include <QStandardItemModel>
#include <QTest>

#include <functional>

namespace {

// A table whose cells change with or without telling (a model that forgets to say what it
// changed), and whose rows come, go, move and are reset.
class ChangingTable : public QAbstractTableModel
{
public:
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_rows.size(); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 2; }
    // Only the display role answers, which is also the proxies' default sort role. The index must
    // be valid and in range, as the row and column are used unchecked.
    QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::DisplayRole ? m_rows.at(index.row()).at(index.column()) : QVariant();
    }

    // With tell false the new value is stored but no signal goes out, so an attached proxy has no
    // notice that its order may be stale.
    void set(int row, int column, const QVariant &value, bool tell)
    {
        m_rows[row][column] = value;
        if (tell)
            emit dataChanged(index(row, column), index(row, column));
    }
    void insert(int row, const QVariantList &values)
    {
        beginInsertRows({}, row, row);
        m_rows.insert(row, values);
        endInsertRows();
    }
    void remove(int row)
    {
        beginRemoveRows({}, row, row);
        m_rows.removeAt(row);
        endRemoveRows();
    }
    // The target is counted before the row is taken out, as beginMoveRows() wants it, and may
    // equal the row count to mean the end. beginMoveRows() refuses a move that changes nothing (to
    // equal to from or from + 1), and then the rows must stay untouched.
    void move(int from, int to)
    {
        if (!beginMoveRows({}, from, from, {}, to))
            return;
        // QList::move() wants the final position instead, which is one less when moving down: from
        // 2 to 5 ends at index 4.
        m_rows.move(from, to > from ? to - 1 : to);
        endMoveRows();
    }
    void reverse()
    {
        // Must come before the persistent indexes are listed, because listeners may create theirs
        // in answer to this signal and those have to be remapped too.
        emit layoutAboutToBeChanged();
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        for (const QModelIndex &index : before)
            after.append(this->index(m_rows.size() - 1 - index.row(), index.column()));
        std::reverse(m_rows.begin(), m_rows.end());
        // Both lists pair up by position. In a table of 30 rows, an index on row 0 now points to
        // row 29, so it follows its values.
        changePersistentIndexList(before, after);
        emit layoutChanged();
    }
    void reset(const QList<QVariantList> &rows)
    {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }

private:
    // Each row must hold two values, as columnCount() promises two columns and data() looks them
    // up directly.
    QList<QVariantList> m_rows;
};

// The table's sort as it was before it kept what it read: both cells read at every comparison.
class ReadingProxy : public QSortFilterProxyModel
{
protected:
    // Two values of one type go to Qt's own comparison, which honours the case and locale
    // settings. Values of different types, such as 3 and "? 1", are compared as locale-aware text
    // whatever those settings are.
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override
    {
        const QVariant leftValue = left.data();
        const QVariant rightValue = right.data();
        if (leftValue.userType() == rightValue.userType())
            return QSortFilterProxyModel::lessThan(left, right);
        return QString::localeAwareCompare(leftValue.toString(), rightValue.toString()) < 0;
    }
};

// A number of few values (so that rows tie), or now and then a text.
QVariant someValue(QRandomGenerator &random, bool mixed)
{
    // A text is drawn one time in three, from "? 0" to "? 4"; otherwise the result is a number
    // from 0 to 5. With 30 rows, ties are certain in an all-number column.
    if (mixed && random.bounded(3) == 0)
        return QStringLiteral("? %1").arg(random.bounded(5));
    return random.bounded(6);
}

// Lists source rows in the order the proxy shows them: {2, 0, 1} means source row 2 comes first.
// Comparing rows instead of values also catches tied rows that swapped places.
QList<int> sourceOrder(const QSortFilterProxyModel &proxy)
{
    QList<int> rows;
    for (int row = 0; row < proxy.rowCount(); ++row)
        rows.append(proxy.mapToSource(proxy.index(row, 0)).row());
    return rows;
}

} // namespace

// Lets the callable be held in a QVariant, and so serve as the type of a test data column and of
// QFETCH.
Q_DECLARE_METATYPE(std::function<void(QSortFilterProxyModel &)>)

// The node parameter table's sort: a column of one type sorts as Qt's own proxy sorts it,
// whatever the order, case and locale settings.
class TestSortFilterProxyModel : public QObject
{
    Q_OBJECT

private slots:
    void oneTypeSortsAsTheBaseSort_data();
    void oneTypeSortsAsTheBaseSort();
    void keptValuesSortAsReadValues_data();
    void keptValuesSortAsReadValues();
    void everySortOfItsOwnReadsTheCellsAnew_data();
    void everySortOfItsOwnReadsTheCellsAnew();
};

void TestSortFilterProxyModel::oneTypeSortsAsTheBaseSort_data()
{
    QTest::addColumn<QVariantList>("values");
    QTest::newRow("numbers") << QVariantList{12, -3, 7, 7, 0, 100, -40};
    QTest::newRow("decimals") << QVariantList{2.5, -0.5, 2.25, 1e6, 0.0};
    QTest::newRow("texts") << QVariantList{"beta", "Alpha", "alpha", "Beta", "10", "9", "éclair", "Zed", ""};
    // Letter case decides here: compared by case without locale, "00aa000000000001" comes last,
    // since "a" follows "A" and "B"; ignoring case it comes first.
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
    // Eight combinations of order, case and locale run for each data row, each with two new
    // proxies so that no setting carries over.
    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        for (const Qt::CaseSensitivity cases : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
            for (const bool localeAware : {false, true}) {
                QSortFilterProxyModel base;
                SortFilterProxyModel table;
                // Slot 0 belongs to the base proxy and slot 1 to the tested one, following the
                // order of the list looped over below.
                QStringList sorted[2];
                int at = 0;
                for (QSortFilterProxyModel *proxy : {static_cast<QSortFilterProxyModel *>(&base),
                                                     static_cast<QSortFilterProxyModel *>(&table)}) {
                    proxy->setSourceModel(&source);
                    proxy->setSortCaseSensitivity(cases);
                    proxy->setSortLocaleAware(localeAware);
                    proxy->sort(0, order);
                    // The source row is added to the text so that equal values stay distinct: the
                    // two sevens of "numbers" become "7#2" and "7#3", and their relative order is
                    // compared too.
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

void TestSortFilterProxyModel::keptValuesSortAsReadValues_data()
{
    QTest::addColumn<bool>("dynamic");
    QTest::addColumn<quint32>("seed");
    for (const bool dynamic : {true, false}) {
        for (const quint32 seed : {1u, 2u, 3u}) {
            QTest::addRow("%s, seed %u", dynamic ? "sorts on changes" : "sorts when asked", seed) << dynamic << seed;
        }
    }
}

// The values kept between comparisons never sort rows otherwise than reading the cells at
// every comparison would: the two proxies over one table are compared after every step of a
// random run of edits, told and untold, inserts, removals, moves, layout changes, resets and
// sorts by either column, with and without the event loop between steps.
void TestSortFilterProxyModel::keptValuesSortAsReadValues()
{
    QFETCH(bool, dynamic);
    QFETCH(quint32, seed);
    // The fixed seed makes a failing run repeatable, as long as the draws below keep their order
    // and number.
    QRandomGenerator random(seed);
    // Column 0 gets numbers only, while column 1 may mix numbers and texts, which is what reaches
    // the comparison across types.
    const auto someRows = [&random](int count) {
        QList<QVariantList> rows;
        for (int row = 0; row < count; ++row)
            rows.append({someValue(random, false), someValue(random, true)});
        return rows;
    };
    ChangingTable table;
    table.reset(someRows(30));
    ReadingProxy reading;
    SortFilterProxyModel keeping;
    int column = 1;
    Qt::SortOrder order = Qt::AscendingOrder;
    for (QSortFilterProxyModel *proxy : {static_cast<QSortFilterProxyModel *>(&reading),
                                         static_cast<QSortFilterProxyModel *>(&keeping)}) {
        proxy->setDynamicSortFilter(dynamic);
        proxy->setSourceModel(&table);
        proxy->sort(column, order);
    }
    QCOMPARE(sourceOrder(keeping), sourceOrder(reading));
    QStringList steps;
    for (int step = 0; step < 300; ++step) {
        const int rows = table.rowCount();
        QString done;
        // With two rows or fewer only the first three cases can be drawn. They work on an empty
        // table, whereas random.bounded(rows) in the others needs a row to pick.
        switch (random.bounded(rows > 2 ? 9 : 3)) {
        case 0:
            table.insert(random.bounded(rows + 1), {someValue(random, false), someValue(random, true)});
            done = QStringLiteral("insert");
            break;
        case 1:
            // Draws 0 to 39 rows, so the table may become empty.
            table.reset(someRows(random.bounded(40)));
            done = QStringLiteral("reset");
            break;
        case 2:
            column = random.bounded(2);
            order = random.bounded(2) ? Qt::AscendingOrder : Qt::DescendingOrder;
            reading.sort(column, order);
            keeping.sort(column, order);
            done = QStringLiteral("sort %1").arg(column);
            break;
        case 3:
        case 4: {
            const int at = random.bounded(rows);
            // Either column may be edited, so some told changes touch the sort column and others
            // do not.
            const int edited = random.bounded(2);
            table.set(at, edited, someValue(random, edited == 1), true);
            done = QStringLiteral("edit told");
            break;
        }
        case 5: {
            // An untold edit: what the next sort asked for, or the next event, sees.
            const int at = random.bounded(rows);
            // The edit goes to the column sorted by, where a value kept too long could alter the
            // order. Both branches below make the proxies act again before their orders are
            // compared.
            table.set(at, column, someValue(random, column == 1), false);
            if (random.bounded(2)) {
                reading.sort(column, order);
                keeping.sort(column, order);
                done = QStringLiteral("edit untold, sort");
            } else {
                QCoreApplication::processEvents();
                table.insert(0, {someValue(random, false), someValue(random, true)});
                done = QStringLiteral("edit untold, event, insert");
            }
            break;
        }
        case 6:
            table.remove(random.bounded(rows));
            done = QStringLiteral("remove");
            break;
        case 7:
            table.move(random.bounded(rows), random.bounded(rows + 1));
            done = QStringLiteral("move");
            break;
        case 8:
            table.reverse();
            done = QStringLiteral("layout");
            break;
        }
        // About one step in four lets pending events run; the others follow each other directly,
        // so several changes can fall within one event.
        if (random.bounded(4) == 0)
            QCoreApplication::processEvents();
        // Added before the check, so the last of the up to six steps in the message is the one
        // after which the orders differed.
        steps.append(done);
        if (sourceOrder(keeping) != sourceOrder(reading))
            QFAIL(qPrintable(QStringLiteral("order differs after: ") + steps.mid(std::max(0, steps.size() - 6)).join(", ")));
    }
}

void TestSortFilterProxyModel::everySortOfItsOwnReadsTheCellsAnew_data()
{
    // Each entry is applied in turn to both proxies, already sorted ascending by column 0.
    QTest::addColumn<std::function<void(QSortFilterProxyModel &)>>("resort");
    using Call = std::function<void(QSortFilterProxyModel &)>;
    QTest::newRow("sort()") << Call([](QSortFilterProxyModel &proxy) { proxy.sort(0, Qt::AscendingOrder); });
    QTest::newRow("invalidate()") << Call([](QSortFilterProxyModel &proxy) { proxy.invalidate(); });
    // Differs from the default, case-sensitive, as the next entry does from the default of no
    // locale; setting the value already in force would do nothing.
    QTest::newRow("setSortCaseSensitivity()")
        << Call([](QSortFilterProxyModel &proxy) { proxy.setSortCaseSensitivity(Qt::CaseInsensitive); });
    QTest::newRow("setSortLocaleAware()") << Call([](QSortFilterProxyModel &proxy) { proxy.setSortLocaleAware(true); });
    QTest::newRow("sort on a told change of another row")
        << Call([](QSortFilterProxyModel &proxy) {
               // Row 1 is not among the rows edited silently, which are the even ones, and the
               // signal covers only column 1, so it tells nothing about the edited cells.
               const QModelIndex other = proxy.sourceModel()->index(1, 1);
               emit proxy.sourceModel()->dataChanged(other, other);
           });
}

// After cells changed without the model saying so, any sort the proxy makes of its own in the
// same event reads the cells as they are, as one reading them at every comparison does.
void TestSortFilterProxyModel::everySortOfItsOwnReadsTheCellsAnew()
{
    QFETCH(std::function<void(QSortFilterProxyModel &)>, resort);
    ChangingTable table;
    QList<QVariantList> rows;
    for (int row = 0; row < 12; ++row)
        rows.append({row, QStringLiteral("r%1").arg(row)});
    table.reset(rows);
    ReadingProxy reading;
    SortFilterProxyModel keeping;
    for (QSortFilterProxyModel *proxy : {static_cast<QSortFilterProxyModel *>(&reading),
                                         static_cast<QSortFilterProxyModel *>(&keeping)}) {
        proxy->setSourceModel(&table);
        proxy->sort(0, Qt::AscendingOrder);
    }
    // Half the rows change their value unannounced, within the same event.
    for (int row = 0; row < 12; row += 2)
        table.set(row, 0, 100 - row, false);
    // Even rows now hold 100 down to 90 and odd rows still hold their own number, so a full
    // ascending sort gives 1, 3, 5, 7, 9, 11, 10, 8, 6, 4, 2, 0. No events are processed between
    // the first sort and this one.
    resort(reading);
    resort(keeping);
    QCOMPARE(sourceOrder(keeping), sourceOrder(reading));
}

QTEST_MAIN(TestSortFilterProxyModel)

#include "tst_sortfilterproxymodel.moc"
