// The list of an import's errors as a file of millions of refused rows gives them.
//
// 2,000,000 errors, one a row, as the anchors import lists a MAC it refuses: the line, the
// column's title, the value as written and the description, each description a text of its
// own as the check writes it. Taken as a person takes the list: it opens (shown, the rows in
// their order), the Value column's header is clicked (the rows sorted), and Close. Printed:
// the longest hold of the GUI thread while it opens, at the click and while it closes (goal:
// at most 100 ms each) beside a floor (one walk over the errors), the time until the sort was
// done, and the memory the list takes above the errors themselves at its most and after
// Close beside the errors' text (goal: at most three times the text).

#include "importexport/importerrorsdialog.h"
#include "importexport/importerrorsmodel.h"
#include "importexport/importthread.h"
#include "support/benchtiming.h"
#include "support/guiholdprobe.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QSettings>
#include <QTableView>
#include <QTest>
#include <QTextStream>

#include <algorithm>

namespace {

constexpr int kErrors = 2000000;
constexpr qint64 kGoalHoldMs = 100;
constexpr double kGoalTextRatio = 3.0;
constexpr int kRounds = 2;

double mb(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

QList<ImportThread::Error> makeErrors(qint64 *textBytes)
{
    QList<ImportThread::Error> errors;
    errors.reserve(kErrors);
    const QString column = QStringLiteral("HW MAC");
    *textBytes = 0;
    for (int row = 0; row < kErrors; ++row) {
        ImportThread::Error error;
        error.line = row + 2;
        error.column = column;
        error.value = QStringLiteral("70:B3:D5:%1:%2").arg(row / 256 % 256, 2, 16, QLatin1Char('0')).arg(row % 256, 2, 16, QLatin1Char('0')).toUpper();
        error.description = QString::fromLatin1("MAC must be 12 or 16 characters long");
        *textBytes += qint64(error.column.size() + error.value.size() + error.description.size()) * 2;
        errors.append(error);
    }
    return errors;
}

// Runs work and the event loop until done() holds; the longest hold of the GUI thread.
qint64 holdWhile(const std::function<void()> &work, const std::function<bool()> &done)
{
    GuiHoldProbe probe;
    probe.start();
    work();
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    probe.stop();
    return probe.longestHoldNs();
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestEnvironment::setApplicationIdentity();
    QTextStream out(stdout);
    bool met = true;
    for (int round = 0; round < kRounds; ++round) {
        qint64 textBytes = 0;
        QList<ImportThread::Error> errors = makeErrors(&textBytes);
        // The floor: one walk over the errors, as little as anything can do with them all.
        qint64 sum = 0;
        const qint64 floorNs = bestOfRoundsNs(3, [&] {
            for (const ImportThread::Error &error : qAsConst(errors))
                sum += error.line + error.value.size();
        });
        QSettings().remove(QStringLiteral("ImportErrorsDialog"));
        QTest::qWait(1000);
        const qint64 before = processResidentBytes();
        qint64 peak = before;

        QWidget panel;
        panel.resize(800, 600);
        panel.show();
        auto *dialog = new ImportErrorsDialog(&panel, errors);
        ImportErrorsModel *model = nullptr;
        QElapsedTimer clock;
        const qint64 openNs = holdWhile(
                [&] {
                    dialog->show();
                    model = qobject_cast<ImportErrorsModel *>(dialog->findChild<QTableView *>("table")->model());
                },
                [&] {
                    peak = std::max(peak, processResidentBytes());
                    return dialog->isVisible() && !model->isSorting();
                });
        QTableView *table = dialog->findChild<QTableView *>("table");
        qint64 sortedNs = 0;
        qint64 clickCallNs = 0;
        qint64 layoutNs = 0;
        QElapsedTimer layoutClock;
        QObject::connect(model, &QAbstractItemModel::layoutAboutToBeChanged, [&] { layoutClock.start(); });
        QObject::connect(model, &ImportErrorsModel::sortingChanged, [&](bool sorting) {
            if (!sorting && layoutClock.isValid())
                layoutNs = layoutClock.nsecsElapsed();
        });
        const qint64 clickNs = holdWhile(
                [&] {
                    clock.start();
                    table->horizontalHeader()->setSortIndicator(ImportErrorsModel::ColumnValue, Qt::DescendingOrder);
                    clickCallNs = clock.nsecsElapsed();
                },
                [&] {
                    peak = std::max(peak, processResidentBytes());
                    if (model->isSorting())
                        return false;
                    sortedNs = clock.nsecsElapsed();
                    return true;
                });
        const bool sorted = model->errorAt(0).value >= model->errorAt(kErrors - 1).value;
        const qint64 closeNs = holdWhile(
                [&] {
                    dialog->reject();
                    delete dialog;
                },
                [] { return true; });
        QTest::qWait(1500);
        const qint64 after = processResidentBytes();
        const double peakRatio = double(peak - before) / double(textBytes);
        const double afterRatio = double(std::max<qint64>(0, after - before)) / double(textBytes);
        const qint64 worstMs = std::max({openNs, clickNs, closeNs}) / 1000000;
        const bool roundMet = sorted && worstMs <= kGoalHoldMs && peakRatio <= kGoalTextRatio;
        met = met && roundMet;
        out << "Round " << round + 1 << ": " << kErrors << " errors, their text " << QString::number(mb(textBytes), 'f', 0)
            << " MB; floor (one walk over the errors) " << QString::number(double(floorNs) / 1e6, 'f', 1) << " ms\n";
        out << "  longest hold: opening " << QString::number(double(openNs) / 1e6, 'f', 1) << " ms (ratio "
            << QString::number(double(openNs) / double(std::max<qint64>(floorNs, 1)), 'f', 1) << "), header click "
            << QString::number(double(clickNs) / 1e6, 'f', 1) << " ms, closing "
            << QString::number(double(closeNs) / 1e6, 'f', 1) << " ms (goal " << kGoalHoldMs << " ms each)\n";
        out << "  of the click: the sort begun in " << QString::number(double(clickCallNs) / 1e6, 'f', 1)
            << " ms, the rows put in their order in " << QString::number(double(layoutNs) / 1e6, 'f', 1) << " ms\n";
        out << "  sorted by value " << (sorted ? "" : "WRONGLY ") << "after "
            << QString::number(double(sortedNs) / 1e6, 'f', 0) << " ms on the sort's thread\n";
        out << "  memory above the errors: at most " << QString::number(mb(peak - before), 'f', 0) << " MB ("
            << QString::number(peakRatio, 'f', 2) << " x their text, goal " << kGoalTextRatio << "), after Close "
            << QString::number(mb(after - before), 'f', 0) << " MB (" << QString::number(afterRatio, 'f', 2)
            << " x)\n";
        out.flush();
        if (sum == 42)
            out << "";
    }
    out << (met ? "goals met\n" : "goals missed\n");
    return 0;
}
