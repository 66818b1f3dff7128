#include "importexport/csvassignmodel.h"
#include "importexport/csvtable.h"
#include "importexport/csvtablemodel.h"
#include "support/testenvironment.h"

#include <QBrush>
#include <QItemSelectionModel>
#include <QtTest>

#include <memory>

namespace {

std::shared_ptr<CsvTable> tableOf(const QList<QStringList> &records)
{
    auto table = std::make_shared<CsvTable>();
    for (const QStringList &record : records)
        table->append(record);
    return table;
}

// The texts of a column, "-" where a row has none.
QStringList columnTexts(const QAbstractItemModel &model, int column)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QVariant text = model.index(row, column).data();
        texts.append(text.isValid() ? text.toString() : QStringLiteral("-"));
    }
    return texts;
}

void showAll(CsvTableModel &model, const std::shared_ptr<CsvTable> &table, int columns)
{
    QVector<int> fields;
    QStringList titles;
    for (int column = 0; column < columns; ++column) {
        fields.append(column);
        titles.append(QString::number(column + 1));
    }
    model.setColumns(fields, titles);
    model.setRecords(table, 0, table->rowCount());
}

bool sorted(const CsvTableModel &model)
{
    return QTest::qWaitFor([&model] { return !model.isSorting(); }, 30000);
}

} // namespace

class TestCsvTableModel : public QObject
{
    Q_OBJECT
private slots:
    // A click on a header sorts stably from the order the rows stand in, rows without the
    // field last in either direction, as a sorted table widget does.
    void sortsLikeATable_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("ascending") << int(Qt::AscendingOrder) << QStringList{"a2", "b1", "a1", "c1", "short"};
        QTest::newRow("descending") << int(Qt::DescendingOrder) << QStringList{"a1", "c1", "a2", "b1", "short"};
    }

    void sortsLikeATable()
    {
        QFETCH(int, order);
        QFETCH(QStringList, names);
        const auto table = tableOf({{"a1", "y"}, {"short"}, {"b1", "x"}, {"a2", "x"}, {"c1", "y"}});
        CsvTableModel model;
        showAll(model, table, 2);
        // By the first column, then by the second: rows of one second value keep the first's
        // order among them.
        model.sort(0, Qt::AscendingOrder);
        QVERIFY(sorted(model));
        model.sort(1, Qt::SortOrder(order));
        QVERIFY(sorted(model));
        QCOMPARE(columnTexts(model, 0), names);
        // The rows are numbered as they stand.
        QCOMPARE(model.headerData(0, Qt::Vertical).toInt(), 1);
        QCOMPARE(model.recordAt(4), 1);
    }

    // The current row and a selection follow their rows through a sort.
    void selectionFollowsTheRows()
    {
        const auto table = tableOf({{"c"}, {"a"}, {"b"}});
        CsvTableModel model;
        showAll(model, table, 1);
        QItemSelectionModel selection(&model);
        selection.setCurrentIndex(model.index(0, 0), QItemSelectionModel::ClearAndSelect);
        model.sort(0, Qt::AscendingOrder);
        QVERIFY(sorted(model));
        QCOMPARE(selection.currentIndex().row(), 2);
        QCOMPARE(selection.currentIndex().data().toString(), QStringLiteral("c"));
        QVERIFY(selection.isSelected(model.index(2, 0)));
    }

    // A sort under way gives way to a later one, to new records and to the model's end; a
    // column without a field sorts nothing.
    void sortsGiveWay()
    {
        QList<QStringList> records;
        for (int row = 0; row < 300000; ++row)
            records.append({QString::number(qint64(row) * 7919 % 300000), QString::number(row)});
        const auto table = tableOf(records);
        CsvTableModel model;
        showAll(model, table, 2);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.sort(0, Qt::AscendingOrder);
        QVERIFY(model.isSorting());
        model.sort(1, Qt::DescendingOrder);
        QVERIFY(sorted(model));
        // Numbers sort by value.
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("299999"));

        model.sort(0, Qt::AscendingOrder);
        model.setRecords(table, 10, 5);
        QVERIFY(!model.isSorting());
        QCOMPARE(columnTexts(model, 1), (QStringList{"10", "11", "12", "13", "14"}));
        // The sort stopped has ended and changes nothing when its end is heard of.
        QTest::qWait(0);
        QCOMPARE(columnTexts(model, 1), (QStringList{"10", "11", "12", "13", "14"}));

        model.setColumns({-1, 1}, {"none", "2"});
        model.sort(0, Qt::DescendingOrder);
        QVERIFY(!model.isSorting());
        QCOMPARE(columnTexts(model, 0), (QStringList{"-", "-", "-", "-", "-"}));

        auto ending = std::make_unique<CsvTableModel>();
        showAll(*ending, table, 2);
        ending->sort(0, Qt::DescendingOrder);
        ending.reset();
    }

    // The column-selection model: its two top rows stay on top through sorts; only the
    // "Imported as:" row takes edits; a title chosen twice marks both columns.
    void assignmentRows()
    {
        const auto table = tableOf({{"Name", "X"}, {"b", "1"}, {"a", "2"}});
        CsvAssignModel model;
        model.setRecords(table, 1, 2);
        model.setNames(2, {"Name", "X"}, true);
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.headerData(0, Qt::Vertical).toString(), QStringLiteral("Imported as:"));
        QCOMPARE(model.headerData(1, Qt::Vertical).toString(), QStringLiteral("CSV name:"));
        QCOMPARE(model.headerData(2, Qt::Vertical).toInt(), 1);
        QVERIFY(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
        QVERIFY(!(model.flags(model.index(1, 1)) & Qt::ItemIsEditable));
        QVERIFY(!model.setData(model.index(2, 0), "x"));

        model.setAssignment(0, "name", "Name");
        for (int order : {int(Qt::AscendingOrder), int(Qt::DescendingOrder)}) {
            model.sort(0, Qt::SortOrder(order));
            QVERIFY(sorted(model));
            QCOMPARE(columnTexts(model, 0).mid(0, 2), (QStringList{"Name", "Name"}));
        }
        QCOMPARE(columnTexts(model, 0), (QStringList{"Name", "Name", "b", "a"}));
        QCOMPARE(model.index(0, 0).data(Qt::UserRole).toString(), QStringLiteral("name"));

        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        model.setAssignment(1, "name", "Name");
        QVERIFY(model.isDuplicate(0) && model.isDuplicate(1));
        const auto colour = [&model](int row, int column) {
            return qvariant_cast<QBrush>(model.index(row, column).data(Qt::ForegroundRole)).color();
        };
        QCOMPARE(colour(0, 1), QColor(Qt::darkRed));
        QCOMPARE(colour(1, 0), QColor(Qt::darkRed));
        QCOMPARE(colour(3, 1), QColor(Qt::red));
        // The views hear of the whole of each column marked.
        bool wholeColumn = false;
        for (const QList<QVariant> &change : qAsConst(changes)) {
            const QModelIndex from = change.at(0).toModelIndex();
            const QModelIndex to = change.at(1).toModelIndex();
            wholeColumn = wholeColumn || (from.row() == 0 && to.row() == 3 && from.column() == 0 && to.column() == 0);
        }
        QVERIFY(wholeColumn);
        model.setAssignment(1, QString(), QString());
        QVERIFY(!model.isDuplicate(0));
        QCOMPARE(colour(3, 1), QColor(Qt::darkGray));
        QCOMPARE(colour(1, 1), QColor(Qt::black));
    }
};

MORVANDE_TEST_MAIN(TestCsvTableModel)
#include "tst_csvtablemodel.moc"
