#include "common/tablerelease.h"

#include "common/memoryrelease.h"

#include <QElapsedTimer>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>

namespace {
// Rows a table may have to go at once; and how long a slice may hold the window.
constexpr int kRowsAtOnce = 2000;
constexpr int kRowsPerStep = 200;
constexpr qint64 kSliceMs = 8;
} // namespace

void releaseTableInSlices(QTableWidget *table, QWidget *keeper)
{
    if (!table)
        return;
    if (!keeper || table->rowCount() <= kRowsAtOnce) {
        delete table;
        return;
    }
    table->hide();
    table->setParent(keeper);
    table->hide();
    table->setUpdatesEnabled(false);
    // The delegates the closing window gave it may go before it.
    table->setItemDelegate(new QStyledItemDelegate(table));
    auto *timer = new QTimer(table);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, table, [table] {
        QElapsedTimer slice;
        slice.start();
        // From the end: no row moves.
        while (table->rowCount() > 0 && slice.elapsed() < kSliceMs)
            table->setRowCount(qMax(0, table->rowCount() - kRowsPerStep));
        if (table->rowCount() > 0)
            return;
        table->deleteLater();
        releaseFreedMemorySoon();
    });
    timer->start();
}
