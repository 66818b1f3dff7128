// GUI time of the stream monitor dock per batch of rows, and the time its Delete takes.
//
// Batches of 1,000 rows, as the monitor thread hands them over every 500 ms at 2,000 messages
// per second, go into a shown dock with the filter on (about half the rows hidden), the stream
// file open and auto-scroll, at row limits of 10,000, 50,000 and 99,000; the table is full, so
// every batch also pushes the oldest 1,000 rows out. Each batch's time includes the repaint
// that follows it. The floor is WebSocketModel::appendItems of the same batches into a model
// without a view, full to the same limit, measured in the same run. Goal: at most 3x the floor,
// and flat across limits. Beside it stands a second floor, the same batches into a model shown
// by a plain table of the dock's size that follows the last row and repaints: the floor leaves
// out the repaint a user must see, and the second one tells what the dock adds to it.
//
// Delete: blocks of 1,000, 5,000 and 10,000 selected rows (every other one hidden by the
// filter) out of 20,000. Goal: the largest within 15x the smallest.

#include "sniffer/websocketdata.h"
#include "sniffer/websocketmodel.h"
#include "sniffer/websocketwidget.h"
#include "support/benchtiming.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSettings>
#include <QTableView>
#include <QTextStream>
#include <QToolButton>

#include <QAction>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

constexpr int kBatchRows = 1000;
constexpr int kBatches = 10;
constexpr int kRounds = 3;

IProperties makeRow(int n)
{
    const bool pos = n % 2 == 0;
    const QString channel = pos ? QStringLiteral("pos") : QStringLiteral("alarm");
    const QString mac = QStringLiteral("00112233%1").arg(n % 4096, 4, 16, QLatin1Char('0')).toUpper();
    const QJsonObject params{{"subscription", pos ? "#pos" : "alarm"},
                             {"data", QJsonObject{{"mac", mac.toLower()}, {"x", n % 7919}, {"y", n % 104729}, {"z", 1200}}}};
    const QJsonObject message{{"jsonrpc", "2.0"}, {"method", "notify"}, {"params", params}};
    return IProperties{{"date_time", QStringLiteral("2026-12-13 07:%1:%2.%3")
                                         .arg(n / 60000 % 60, 2, 10, QLatin1Char('0'))
                                         .arg(n / 1000 % 60, 2, 10, QLatin1Char('0'))
                                         .arg(n % 1000, 3, 10, QLatin1Char('0'))},
                       {"channel", channel},
                       {"mac", mac},
                       {"text", QString::fromUtf8(QJsonDocument(params).toJson(QJsonDocument::Compact))},
                       {"object", message}};
}

QList<WebSocketData::PropetiesList> makeBatches(int first, int count)
{
    QList<WebSocketData::PropetiesList> batches;
    for (int b = 0; b < count; ++b) {
        WebSocketData::PropetiesList batch;
        for (int i = 0; i < kBatchRows; ++i)
            batch << makeRow(first + b * kBatchRows + i);
        batches << batch;
    }
    return batches;
}

WebSocketData::PropetiesList makeRows(int count)
{
    WebSocketData::PropetiesList rows;
    for (int i = 0; i < count; ++i)
        rows << makeRow(i);
    return rows;
}

// A shown dock with the filter on "pos", its stream file open and the table full to limit.
std::unique_ptr<WebSocketWidget> makeDock(int limit, const QString &path, int rows)
{
    QSettings().setValue(QStringLiteral("WebSocketWidget/limit"), limit);
    QSettings().setValue(QStringLiteral("WebSocketWidget/path"), path);
    auto dock = std::make_unique<WebSocketWidget>();
    dock->resize(948, 756);
    dock->show();
    dock->findChild<QLineEdit *>("edit_filter")->setText(QStringLiteral("pos"));
    dock->findChild<QToolButton *>("button_filter")->setChecked(true);
    dock->onReceiveItems(makeRows(rows));
    QApplication::processEvents();
    return dock;
}

double usPerBatch(qint64 ns)
{
    return double(ns) / kBatches / 1000.0;
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestEnvironment::setApplicationIdentity();
    QTextStream out(stdout);
    const QString path = TestEnvironment::makeTempDir(QStringLiteral("bench_stream_monitor")) + "/stream.txt";

    out << "batches of " << kBatchRows << " rows, filter on, stream file open, auto-scroll\n";
    double firstRatio = 0;
    for (const int limit : {10000, 50000, 99000}) {
        const QList<WebSocketData::PropetiesList> batches = makeBatches(limit, kBatches);

        qint64 bestFloor = std::numeric_limits<qint64>::max();
        qint64 bestShown = std::numeric_limits<qint64>::max();
        qint64 bestDock = std::numeric_limits<qint64>::max();
        for (int round = 0; round < kRounds; ++round) {
            {
                WebSocketModel model;
                model.setLimit(limit);
                model.appendItems(makeRows(limit));
                const qint64 ns = bestOfRoundsNs(1, [&] {
                    for (const WebSocketData::PropetiesList &batch : batches)
                        model.appendItems(batch);
                });
                bestFloor = std::min(bestFloor, ns);
            }
            {
                WebSocketModel model;
                model.setLimit(limit);
                model.appendItems(makeRows(limit));
                QTableView table;
                table.setModel(&model);
                // Columns about as wide as the dock's, so that as much text is drawn.
                table.setColumnWidth(WebSocketModel::ColumnTime, 170);
                table.setColumnWidth(WebSocketModel::ColumnChannel, 65);
                table.setColumnWidth(WebSocketModel::ColumnMac, 140);
                table.horizontalHeader()->setStretchLastSection(true);
                table.resize(948, 756);
                table.show();
                QApplication::processEvents();
                const qint64 ns = bestOfRoundsNs(1, [&] {
                    for (const WebSocketData::PropetiesList &batch : batches) {
                        model.appendItems(batch);
                        table.scrollToBottom();
                        table.repaint();
                        QApplication::processEvents();
                    }
                });
                bestShown = std::min(bestShown, ns);
            }
            {
                const std::unique_ptr<WebSocketWidget> dock = makeDock(limit, path, limit);
                if (!dock->openFile(false)) {
                    out << "the stream file did not open\n";
                    return 1;
                }
                const qint64 ns = bestOfRoundsNs(1, [&] {
                    for (const WebSocketData::PropetiesList &batch : batches) {
                        dock->onReceiveItems(batch);
                        dock->repaint();
                        QApplication::processEvents();
                    }
                });
                dock->closeFile();
                bestDock = std::min(bestDock, ns);
            }
        }
        const double ratio = double(bestDock) / double(bestFloor);
        if (firstRatio == 0)
            firstRatio = ratio;
        out << "  limit " << limit << ": dock " << QString::number(usPerBatch(bestDock), 'f', 0)
            << " us/batch, floor (model alone) " << QString::number(usPerBatch(bestFloor), 'f', 0)
            << " us/batch, ratio " << QString::number(ratio, 'f', 2) << " (goal <= 3.00; "
            << QString::number(ratio / firstRatio, 'f', 2) << "x the 10,000 round); shown in a plain table "
            << QString::number(usPerBatch(bestShown), 'f', 0) << " us/batch, dock / that "
            << QString::number(double(bestDock) / double(bestShown), 'f', 2) << "\n";
    }

    out << "delete of selected rows out of 20,000\n";
    qint64 smallest = 0;
    for (const int count : {1000, 5000, 10000}) {
        qint64 best = std::numeric_limits<qint64>::max();
        for (int round = 0; round < kRounds; ++round) {
            const std::unique_ptr<WebSocketWidget> dock = makeDock(99000, QString(), 20000);
            auto *table = dock->findChild<QTableView *>("table");
            const WebSocketModel *model = dock->model();
            const int first = 5000;
            table->selectionModel()->select(
                QItemSelection(model->index(first, 0), model->index(first + count - 1, WebSocketModel::ColumnCount - 1)),
                QItemSelectionModel::Select);
            QAction *remove = dock->findChild<QAction *>("action_delete");
            best = std::min(best, bestOfRoundsNs(1, [&] {
                                remove->trigger();
                                QApplication::processEvents();
                            }));
        }
        if (smallest == 0)
            smallest = best;
        out << "  " << count << " rows: " << QString::number(double(best) / 1e6, 'f', 2) << " ms, "
            << QString::number(double(best) / double(smallest), 'f', 2) << "x the 1,000 round (goal for 10,000: <= 15)\n";
    }
    return 0;
}
