// Cost of the CSV dialect: splitting lines and exporting a table view.
//
// Splits 10,000, 100,000 and 1,000,000 lines of six fields (some quoted, some padded)
// with ModelReport::parseCSV beside a floor that splits the same lines at every comma and
// trims the pieces, the least any reader has to do. Then exports tables of 1,000, 10,000
// and 100,000 rows of eight columns through ModelReport::exportTableView beside a floor
// that writes the same display texts joined by commas through a QTextStream. Both print
// the time per line and the ratio to the floor, the figure to watch; the time per line
// should stay flat as the sizes grow.

#include "importexport/modelreport.h"
#include "support/benchtiming.h"
#include "support/testenvironment.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QBuffer>
#include <QHeaderView>
#include <QTableView>
#include <QTextStream>

#include <algorithm>

namespace {

constexpr int kRounds = 5;

QStringList csvLines(int count)
{
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        lines.append(QStringLiteral("Anchor %1, \"Hall, east\",AABBCC%2 ,%3,  -%4,\"say \"\"hi\"\"\"")
                             .arg(i)
                             .arg(i % 1000000, 6, 10, QLatin1Char('0'))
                             .arg(i * 3)
                             .arg(i % 977));
    }
    return lines;
}

// Cells are made on demand, as a view model reading its items does.
class CellModel : public QAbstractTableModel
{
public:
    explicit CellModel(int rows)
        : m_rows(rows)
    {
    }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : 8; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return QVariant();
        if (index.column() == 1)
            return QStringLiteral("Hall %1, east").arg(index.row() % 10);
        return QString::number(index.row() * 8 + index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return QVariant();
        return orientation == Qt::Horizontal ? QStringLiteral("Column %1").arg(section) : QString::number(section + 1);
    }

private:
    int m_rows;
};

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

    for (int count : {10000, 100000, 1000000}) {
        const QStringList lines = csvLines(count);
        qint64 fields = 0;
        const qint64 parseNs = bestOfRoundsNs(kRounds, [&] {
            fields = 0;
            for (const QString &line : lines)
                fields += ModelReport::parseCSV(line, QLatin1Char(',')).size();
        });
        qint64 pieces = 0;
        const qint64 floorNs = bestOfRoundsNs(kRounds, [&] {
            pieces = 0;
            for (const QString &line : lines) {
                QStringList split = line.split(QLatin1Char(','));
                for (QString &piece : split)
                    piece = piece.trimmed();
                pieces += split.size();
            }
        });
        out << "parseCSV, " << count << " lines (" << fields << " fields): " << double(parseNs) / count
            << " ns per line; floor split+trim (" << pieces << " pieces): " << double(floorNs) / count
            << " ns per line; ratio " << ratio(parseNs, floorNs) << "\n";
        out.flush();
    }

    for (int rows : {1000, 10000, 100000}) {
        CellModel model(rows);
        QTableView view;
        view.setModel(&model);
        ModelReport report(&view, QStringLiteral("bench.csv"));
        QByteArray exported;
        const qint64 exportNs = bestOfRoundsNs(kRounds, [&] {
            exported.clear();
            QBuffer buffer(&exported);
            buffer.open(QIODevice::WriteOnly);
            QTextStream stream(&buffer);
            stream.setCodec("UTF-8");
            report.exportTableView(stream, &view);
        });
        QByteArray joined;
        const qint64 floorNs = bestOfRoundsNs(kRounds, [&] {
            joined.clear();
            QBuffer buffer(&joined);
            buffer.open(QIODevice::WriteOnly);
            QTextStream stream(&buffer);
            stream.setCodec("UTF-8");
            for (int row = 0; row < rows; ++row) {
                if (row > 0)
                    stream << '\n';
                for (int column = 0; column < 8; ++column) {
                    if (column > 0)
                        stream << ',';
                    stream << model.data(model.index(row, column), Qt::DisplayRole).toString();
                }
            }
        });
        out << "table export, " << rows << " rows x 8 (" << exported.size() << " bytes): " << double(exportNs) / rows
            << " ns per row; floor join (" << joined.size() << " bytes): " << double(floorNs) / rows
            << " ns per row; ratio " << ratio(exportNs, floorNs) << "\n";
        out.flush();
    }
    return 0;
}
