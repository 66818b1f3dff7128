// Time per record of the transfer report table as a failing commit fills it.
//
// Adds 5,000 records to a shown report table in bursts of 25, with one event-loop turn
// after each burst (the table fits its columns then), and prints the time per record of
// the last 1,000 beside that of the first 1,000 in the same run, each the best of three
// rounds. A table whose cost per row grows with its length shows a ratio well above 1;
// the goal is at most 2.

#include "network/apierror.h"
#include "project/transferreportwidget.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <algorithm>
#include <limits>

namespace {

constexpr int kRecords = 5000;
constexpr int kBlock = 1000;
constexpr int kBurst = 25;
constexpr int kRounds = 3;

ApiError recordFor(int index)
{
    const QJsonDocument reply(QJsonObject{{"error", QStringLiteral("Anchor %1 could not be written").arg(index)},
                                          {"status", 500}});
    return ApiError(QStringLiteral("Internal server error"), QStringLiteral("Anchor"),
                    QStringLiteral("Update Anchor a%1").arg(index), ApiError::eLevel(index % 3 + 1),
                    ApiError::Update, QVariant::fromValue(reply));
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);

    QList<ApiError> records;
    records.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i)
        records.append(recordFor(i));

    // Each block's best time over a few fresh tables, so that a busy machine disturbs less.
    QVector<qint64> blockNs(kRecords / kBlock, std::numeric_limits<qint64>::max());
    for (int round = 0; round < kRounds; ++round) {
        TransferReportWidget widget;
        widget.resize(820, 500);
        widget.show();
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kRecords; ++i) {
            widget.onError(records.at(i));
            if ((i + 1) % kBurst == 0)
                QCoreApplication::processEvents();
            if ((i + 1) % kBlock == 0) {
                qint64 &best = blockNs[i / kBlock];
                best = std::min(best, timer.nsecsElapsed());
                timer.restart();
            }
        }
    }

    const double firstUs = double(blockNs.first()) / kBlock / 1000.0;
    const double lastUs = double(blockNs.last()) / kBlock / 1000.0;
    QTextStream out(stdout);
    out << "records: " << kRecords << " in bursts of " << kBurst << "\n";
    for (int block = 0; block < blockNs.size(); ++block)
        out << "records " << block * kBlock + 1 << "-" << (block + 1) * kBlock << ": "
            << double(blockNs.at(block)) / kBlock / 1000.0 << " us per record\n";
    out << "ratio last 1,000 / first 1,000: " << lastUs / firstUs << " (goal: at most 2)\n";
    return 0;
}
