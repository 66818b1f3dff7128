// Cost of the CSV import wizard's tables as files grow.
//
// For files of 1,000, 10,000 and 50,000 rows of six columns, times entering page 0 (the file
// read, split and shown), entering page 1 (the column-selection table built) and one change
// of the delimiter on page 0 (the file read and shown again), each beside a floor measured in
// the same run: a plain QTableWidget filled with the same parsed cells. The ratios are the
// figures to watch, and the time per row should stay flat from 1,000 to 50,000 rows.

#include "importexport/transfercsv.h"
#include "support/benchtiming.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTableWidget>
#include <QTextStream>

#include <algorithm>
#include <limits>

namespace {

constexpr int kRounds = 3;
constexpr int kColumns = 6;

QList<QHash<QString, QVariant>> fields()
{
    QList<QHash<QString, QVariant>> list;
    for (const char *name : {"name", "mac_address", "type", "loc_x", "loc_y", "loc_z"}) {
        list.append({{"name", QString::fromLatin1(name)}, {"display", QString::fromLatin1(name)},
                     {"required", false}});
    }
    return list;
}

QList<QStringList> writeFile(const QString &path, int rows)
{
    QList<QStringList> cells;
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QTextStream out(&file);
    out << "name,mac_address,type,loc_x,loc_y,loc_z\n";
    for (int row = 0; row < rows; ++row) {
        const QStringList line{QStringLiteral("Anchor %1").arg(row),
                               QStringLiteral("AABBCC%1").arg(row, 6, 10, QLatin1Char('0')),
                               row % 3 ? QStringLiteral("ANCHOR") : QStringLiteral("BRIDGE"),
                               QString::number(row * 10), QString::number(row % 700), QStringLiteral("2500")};
        out << line.join(QLatin1Char(',')) << '\n';
        cells.append(line);
    }
    return cells;
}

void fillPlainTable(const QList<QStringList> &cells)
{
    QTableWidget table;
    table.setColumnCount(kColumns);
    table.setRowCount(cells.size());
    for (int row = 0; row < cells.size(); ++row) {
        for (int column = 0; column < kColumns; ++column)
            table.setItem(row, column, new QTableWidgetItem(cells.at(row).at(column)));
    }
}

double ratio(qint64 value, qint64 floor)
{
    return double(value) / double(std::max<qint64>(floor, 1));
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QString folder = TestEnvironment::makeTempDir(QStringLiteral("bench-csvwizard"));

    for (int rows : {1000, 10000, 50000}) {
        const QString path = folder + QStringLiteral("/rows-%1.csv").arg(rows);
        const QList<QStringList> cells = writeFile(path, rows);

        qint64 page0Ns = std::numeric_limits<qint64>::max();
        qint64 page1Ns = page0Ns;
        qint64 delimiterNs = page0Ns;
        for (int round = 0; round < kRounds; ++round) {
            TransferCSV wizard(nullptr, fields(), path);
            auto *delimiter = wizard.findChild<QComboBox *>(QStringLiteral("input_delimeter"));
            page0Ns = std::min(page0Ns, bestOfRoundsNs(1, [&] { wizard.restart(); }));
            page1Ns = std::min(page1Ns, bestOfRoundsNs(1, [&] { wizard.next(); }));
            wizard.back();
            delimiter->setCurrentText(QStringLiteral(";"));
            delimiterNs = std::min(delimiterNs, bestOfRoundsNs(1, [&] { delimiter->setCurrentText(QStringLiteral(",")); }));
        }
        const qint64 floorNs = bestOfRoundsNs(kRounds, [&] { fillPlainTable(cells); });

        out << rows << " rows x " << kColumns << ": floor (plain table filled) " << double(floorNs) / rows
            << " ns per row\n";
        out << "  page 0 entered: " << double(page0Ns) / rows << " ns per row, ratio " << ratio(page0Ns, floorNs) << "\n";
        out << "  page 1 entered: " << double(page1Ns) / rows << " ns per row, ratio " << ratio(page1Ns, floorNs) << "\n";
        out << "  delimiter changed: " << double(delimiterNs) / rows << " ns per row, ratio "
            << ratio(delimiterNs, floorNs) << "\n";
        out.flush();
    }
    return 0;
}
