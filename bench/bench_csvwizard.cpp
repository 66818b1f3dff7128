// The CSV import wizard as files grow, and a file of 100 MB through it.
//
// Rounds of files of 1,000, 10,000 and 50,000 rows of six columns: the time from entering
// page 0 until its rows show (the file read, split and shown), from Next until the
// column-selection table is built and fitted, and from a change of the delimiter until the
// rows show again, each beside a floor measured in the same run: a plain QTableWidget filled
// with the same parsed cells. The ratios are the figures to watch, and the time per row
// should stay flat from 1,000 to 50,000 rows. The longest hold of the GUI thread in each
// round is printed too.
//
// The round of 100 MB: a trackables file of 20,000 rows whose names have 5,000 characters,
// taken as a person takes it: the wizard shown and its file read, Next, Next, Finish, then
// the panel's import job checks the rows (every name is too long, so the check lists 20,000
// errors) and the list of errors is shown and closed. Printed: the longest hold of the GUI
// thread over the whole round (goal: at most 100 ms) and that of each step (where a hold
// is), the time until the first page showed its rows beside a floor (the file's bytes read),
// and the memory of the process before, at its most, and after the dialogs closed (goal:
// back within 100 MB of where it was).
//
// The round of many short rows: an anchors file of 2,000,000 rows of six short columns (about
// 105 MB) taken as a person takes a file picked to look at: the wizard shown and its file
// read, Next, a click on the first column's header of the column-selection table (the rows
// sorted), Next, and Cancel on the preview. Printed: the longest hold of the GUI thread (goal:
// at most 100 ms) and that of each step, the time until the first page showed its rows
// beside a floor (the file's bytes read), and the memory of the process before, at its most
// (goal: at most three times the file's size above before) and after the wizard closed (goal:
// back within 100 MB of before).
//
// The round of one-character rows: a header and 5,000,000 lines of one letter each (10 MB), once with line
// feeds and once with carriage returns only, taken to the end: the wizard shown and its file
// read, Next, Next, and Finish, whose rows are handed over with their progress. Printed: the
// longest hold of the GUI thread (goal: at most 100 ms) and that of each step, the time until
// the first page showed its rows beside a floor (the file's bytes read), the memory above
// before while the pages show the rows (goal: at most ten times the file's size) and while the
// rows are handed over, and the bytes the records take in the wizard's copy of the file.
//
// Arguments, optional: "sizes", "100mb", "short" or "onechar" for one part only.

#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "importexport/importerrorsdialog.h"
#include "importexport/csvtable.h"
#include "importexport/csvtablemodel.h"
#include "importexport/trackableimport.h"
#include "importexport/transfercsv.h"
#include "support/benchtiming.h"
#include "support/documentbuilder.h"
#include "support/guiholdprobe.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "views/csvimportrun.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProgressBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>

namespace {

constexpr int kRounds = 3;
constexpr int kColumns = 6;
constexpr qint64 kGoalHoldMs = 100;
constexpr qint64 kGoalMemoryBackMb = 100;
constexpr int kLargeRows = 20000;
constexpr int kLongName = 5000;
constexpr int kShortRows = 2000000;
constexpr double kGoalMemoryFileRatio = 3.0;
constexpr int kOneCharRows = 5000000;
constexpr double kGoalOneCharFileRatio = 10.0;

using Fields = QList<QHash<QString, QVariant>>;

Fields anchorFields()
{
    Fields list;
    for (const char *name : {"name", "mac_address", "type", "loc_x", "loc_y", "loc_z"}) {
        list.append({{"name", QString::fromLatin1(name)}, {"display", QString::fromLatin1(name)},
                     {"required", false}});
    }
    return list;
}

// The fields the trackables panel gives the wizard.
Fields trackableFields()
{
    const auto field = [](const char *name, bool required) {
        return QHash<QString, QVariant>{{"name", QString::fromLatin1(name)},
                                        {"column", QString::fromLatin1(name)},
                                        {"display", QString::fromLatin1(name)},
                                        {"required", required}};
    };
    return {field("name", true), field("type", false), field("mac_address", false),
            field("position_update_interval", false), field("default_height", false)};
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

// 20,000 trackables, each name 5,000 characters long: about 100 MB.
qint64 writeLargeFile(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write("name,type,mac_address,position_update_interval,default_height\n");
    const QByteArray filler(kLongName - 12, 'n');
    for (int row = 0; row < kLargeRows; ++row) {
        QByteArray line = QByteArray("Tag ") + QByteArray::number(row).rightJustified(8, '0') + filler;
        line += ",NAV,AC" + QByteArray::number(row + 1, 16).rightJustified(10, '0') + ",1.5," + QByteArray::number(1000 + row % 900)
                + '\n';
        file.write(line);
    }
    return file.size();
}

// Anchors of six short fields a row, as a spreadsheet saves them: about 55 bytes a row.
qint64 writeShortRows(const QString &path, int rows)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write("name,mac_address,type,loc_x,loc_y,loc_z\n");
    QByteArray chunk;
    for (int row = 0; row < rows; ++row) {
        chunk += "Anchor " + QByteArray::number(row).rightJustified(8, '0') + ",AABB"
                 + QByteArray::number(row, 16).toUpper().rightJustified(8, '0') + (row % 3 ? ",ANCHOR," : ",BRIDGE,")
                 + QByteArray::number(row % 900000 * 10) + ',' + QByteArray::number(row % 7000) + ",12500\n";
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
    return file.size();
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

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

// Runs the step and serves the event loop until the wizard has nothing under way; the
// nanoseconds that took, and the longest hold of the GUI thread meanwhile in *holdNs.
qint64 settle(TransferCSV &wizard, const std::function<void()> &step, qint64 *holdNs)
{
    GuiHoldProbe probe;
    probe.start();
    QElapsedTimer clock;
    clock.start();
    step();
    while (wizard.isBusy())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 elapsed = clock.nsecsElapsed();
    // The turn after the work ends counts too.
    QCoreApplication::processEvents();
    probe.stop();
    *holdNs = std::max(*holdNs, probe.longestHoldNs());
    return elapsed;
}

double mb(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

// The floor of a large file's first page: the time its bytes take to read.
qint64 readBytesNs(const QString &path)
{
    return bestOfRoundsNs(1, [&] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QByteArray piece(1 << 20, Qt::Uninitialized);
        while (file.read(piece.data(), piece.size()) > 0) {
        }
    });
}

void printFirstPage(QTextStream &out, qint64 firstPageNs, qint64 floorNs)
{
    out << "  first page's rows shown after " << QString::number(ms(firstPageNs), 'f', 0) << " ms, floor (bytes read) "
        << QString::number(ms(floorNs), 'f', 0) << " ms, ratio " << QString::number(ratio(firstPageNs, floorNs), 'f', 1)
        << "\n";
}

// The longest hold of each step of a round, as the probe's turns see it: where a hold is.
struct PhaseHolds
{
    explicit PhaseHolds(const QElapsedTimer &clock, const char *first)
        : clock(clock)
        , phase(first)
    {
    }

    // The probe's turn.
    void turn()
    {
        const qint64 now = clock.nsecsElapsed();
        if (!phases.contains(phase))
            phases.append(phase);
        qint64 &worst = holdNs[phase];
        worst = std::max(worst, now - lastTurnNs);
        lastTurnNs = now;
    }

    void print(QTextStream &out) const
    {
        out << "  longest hold by step:";
        for (const QByteArray &name : phases)
            out << " " << name << " " << holdNs.value(name) / 1000000 << " ms;";
        out << "\n";
    }

    const QElapsedTimer &clock;
    const char *phase;
    QMap<QByteArray, qint64> holdNs;
    QList<QByteArray> phases;
    qint64 lastTurnNs = 0;
};

bool measureSizes(QTextStream &out, const QString &folder)
{
    for (int rows : {1000, 10000, 50000}) {
        const QString path = folder + QStringLiteral("/rows-%1.csv").arg(rows);
        const QList<QStringList> cells = writeFile(path, rows);

        qint64 page0Ns = std::numeric_limits<qint64>::max();
        qint64 page1Ns = page0Ns;
        qint64 delimiterNs = page0Ns;
        qint64 holdNs = 0;
        for (int round = 0; round < kRounds; ++round) {
            TransferCSV wizard(nullptr, anchorFields(), path);
            auto *delimiter = wizard.findChild<QComboBox *>(QStringLiteral("input_delimeter"));
            page0Ns = std::min(page0Ns, settle(wizard, [&] { wizard.restart(); }, &holdNs));
            page1Ns = std::min(page1Ns, settle(wizard, [&] { wizard.next(); }, &holdNs));
            wizard.back();
            settle(wizard, [&] { delimiter->setCurrentText(QStringLiteral(";")); }, &holdNs);
            delimiterNs = std::min(delimiterNs,
                                   settle(wizard, [&] { delimiter->setCurrentText(QStringLiteral(",")); }, &holdNs));
        }
        const qint64 floorNs = bestOfRoundsNs(kRounds, [&] { fillPlainTable(cells); });

        out << rows << " rows x " << kColumns << ": floor (plain table filled) " << double(floorNs) / rows
            << " ns per row\n";
        out << "  page 0 shown: " << double(page0Ns) / rows << " ns per row, ratio " << ratio(page0Ns, floorNs) << "\n";
        out << "  page 1 shown: " << double(page1Ns) / rows << " ns per row, ratio " << ratio(page1Ns, floorNs) << "\n";
        out << "  delimiter changed: " << double(delimiterNs) / rows << " ns per row, ratio "
            << ratio(delimiterNs, floorNs) << "\n";
        out << "  longest hold of the GUI thread: " << ms(holdNs) << " ms\n";
        out.flush();
    }
    return true;
}

// The 100 MB round; false when a goal is missed.
bool measureLarge(QTextStream &out, const QString &folder)
{
    const QString path = folder + QStringLiteral("/trackables-100mb.csv");
    const qint64 size = writeLargeFile(path);
    const qint64 floorNs = readBytesNs(path);

    registerDocumentMetaTypes();
    std::unique_ptr<Document> document = DocumentBuilder::build();
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    QCoreApplication::processEvents();
    const qint64 before = processResidentBytes();
    qint64 peak = before;
    qint64 firstPageNs = -1;
    int errors = 0;
    bool finished = false;

    GuiHoldProbe probe;
    QElapsedTimer clock;
    PhaseHolds holds(clock, "reading the file");
    const char *&phase = holds.phase;
    const auto onTurn = [&holds] { holds.turn(); };
    ScriptedPrompts prompts;
    prompts.answerOpenFile(path);
    // The trackables panel the import starts from.
    QWidget panel;
    panel.resize(800, 600);
    panel.show();
    {
        TransferCSV wizard(&panel, trackableFields(), QString());
        // The person: waits for each page, then goes on.
        int step = 0;
        QTimer person;
        person.setInterval(20);
        QObject::connect(&person, &QTimer::timeout, &wizard, [&] {
            peak = std::max(peak, processResidentBytes());
            if (!wizard.isVisible() || wizard.isBusy())
                return;
            if (step == 0)
                firstPageNs = clock.nsecsElapsed();
            phase = step == 0 ? "Next to page 1" : step == 1 ? "Next to page 2" : "Finish";
            if (step < 2)
                wizard.next();
            else if (QAbstractButton *finish = wizard.button(QWizard::FinishButton))
                finish->click();
            ++step;
        });
        probe.start(onTurn);
        clock.start();
        person.start();
        finished = wizard.exec() == 1;
        person.stop();
        if (finished) {
            const QString file = wizard.getPath();
            const QList<QHash<QString, QVariant>> rows = wizard.getRows();
            // The panel's steps: the job checks the rows; the errors are listed and closed.
            QTimer closer;
            closer.setInterval(20);
            int shownTurns = 0;
            QObject::connect(&closer, &QTimer::timeout, [&] {
                peak = std::max(peak, processResidentBytes());
                auto *list = qobject_cast<ImportErrorsDialog *>(QApplication::activeModalWidget());
                if (list)
                    phase = "errors listed";
                if (list && ++shownTurns > 5) {
                    phase = "errors list closed";
                    list->reject();
                }
            });
            closer.start();
            phase = "rows checked";
            auto *job = new TrackableImport(&panel, file, rows);
            CsvImportRun::runJob(&panel, job, ImportAssociationDialog::ImportTrackables,
                                 document->getNodesModel());
            closer.stop();
            errors = job->getErrors().size();
        }
    }
    // The job, the tables' cells and the memory go as the event loop comes round.
    phase = "wizard and job gone";
    QTest::qWait(2000);
    probe.stop();
    const qint64 after = processResidentBytes();

    const qint64 holdMs = probe.longestHoldNs() / 1000000;
    const bool met = finished && errors == kLargeRows && holdMs <= kGoalHoldMs
                     && mb(after - before) <= kGoalMemoryBackMb;
    out << "100 MB round (" << kLargeRows << " trackables, names of " << kLongName << " characters, "
        << QString::number(mb(size), 'f', 0) << " MB): " << (finished ? "finished" : "not finished") << ", "
        << errors << " errors listed\n";
    out << "  longest hold of the GUI thread: " << holdMs << " ms (goal " << kGoalHoldMs << ")\n";
    holds.print(out);
    printFirstPage(out, firstPageNs, floorNs);
    out << "  memory: before " << QString::number(mb(before), 'f', 0) << " MB, at most "
        << QString::number(mb(peak), 'f', 0) << " MB, after the dialogs closed " << QString::number(mb(after), 'f', 0)
        << " MB (goal: within " << kGoalMemoryBackMb << " MB of before)\n";
    out.flush();
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    return met;
}

// The round of many short rows; false when a goal is missed.
bool measureShortRows(QTextStream &out, const QString &folder)
{
    const QString path = folder + QStringLiteral("/anchors-2m.csv");
    const qint64 size = writeShortRows(path, kShortRows);
    const qint64 floorNs = readBytesNs(path);
    // The memory the process hands back settles before the count begins.
    QTest::qWait(1500);
    const qint64 before = processResidentBytes();
    qint64 peak = before;
    qint64 firstPageNs = -1;
    int shownRows[3] = {0, 0, 0};

    GuiHoldProbe probe;
    QElapsedTimer clock;
    PhaseHolds holds(clock, "reading the file");
    const char *&phase = holds.phase;
    const auto onTurn = [&holds] { holds.turn(); };
    ScriptedPrompts prompts;
    prompts.answerOpenFile(path);
    QWidget panel;
    panel.resize(800, 600);
    panel.show();
    bool cancelled = false;
    {
        TransferCSV wizard(&panel, anchorFields(), QString());
        const auto rowsOf = [&wizard](const char *name) {
            return wizard.findChild<QTableView *>(QLatin1String(name))->model()->rowCount();
        };
        int step = 0;
        QTimer person;
        person.setInterval(20);
        QObject::connect(&person, &QTimer::timeout, &wizard, [&] {
            peak = std::max(peak, processResidentBytes());
            if (!wizard.isVisible() || wizard.isBusy())
                return;
            switch (step++) {
            case 0:
                firstPageNs = clock.nsecsElapsed();
                shownRows[0] = rowsOf("table_source");
                phase = "Next to page 1";
                wizard.next();
                break;
            case 1:
                shownRows[1] = rowsOf("table_assign");
                phase = "rows sorted on page 1";
                wizard.findChild<QTableView *>(QStringLiteral("table_assign"))->sortByColumn(0, Qt::DescendingOrder);
                break;
            case 2:
                phase = "Next to page 2";
                wizard.next();
                break;
            case 3:
                shownRows[2] = rowsOf("table_result");
                phase = "Cancel";
                wizard.reject();
                cancelled = true;
                break;
            default:
                break;
            }
        });
        probe.start(onTurn);
        clock.start();
        person.start();
        wizard.exec();
        person.stop();
        phase = "wizard closed";
    }
    // The memory freed goes back once the program has been quiet a moment.
    QTest::qWait(2500);
    probe.stop();
    const qint64 after = processResidentBytes();

    const qint64 holdMs = probe.longestHoldNs() / 1000000;
    const double aboveRatio = double(peak - before) / double(size);
    const bool rowsShown = shownRows[0] == kShortRows && shownRows[1] == kShortRows + 2 && shownRows[2] == kShortRows;
    const bool met = cancelled && rowsShown && holdMs <= kGoalHoldMs && aboveRatio <= kGoalMemoryFileRatio
                     && mb(after - before) <= kGoalMemoryBackMb;
    out << "Many short rows (" << kShortRows << " rows of " << kColumns << " short columns, "
        << QString::number(mb(size), 'f', 0) << " MB): rows shown " << shownRows[0] << ", " << shownRows[1] << ", "
        << shownRows[2] << (cancelled ? ", cancelled on the preview" : ", not cancelled") << "\n";
    out << "  longest hold of the GUI thread: " << holdMs << " ms (goal " << kGoalHoldMs << ")\n";
    holds.print(out);
    printFirstPage(out, firstPageNs, floorNs);
    out << "  memory: before " << QString::number(mb(before), 'f', 0) << " MB, at most "
        << QString::number(mb(peak), 'f', 0) << " MB (" << QString::number(aboveRatio, 'f', 2)
        << " x the file above before, goal " << kGoalMemoryFileRatio << "), after the wizard closed "
        << QString::number(mb(after), 'f', 0) << " MB (goal: within " << kGoalMemoryBackMb << " MB of before)\n";
    out.flush();
    return met;
}

// A header and 5,000,000 lines of one letter each, ended as lineEnd says.
qint64 writeOneCharRows(const QString &path, const char *lineEnd)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray chunk = QByteArray("name") + lineEnd;
    for (int row = 0; row < kOneCharRows; ++row) {
        chunk += char('a' + row % 26);
        chunk += lineEnd;
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
    return file.size();
}

// The round of one-character rows for one kind of line end; false when a goal is missed.
bool measureOneCharRows(QTextStream &out, const QString &folder, const char *lineEnd, const char *name)
{
    const QString path = folder + QStringLiteral("/one-char-%1.csv").arg(QLatin1String(name));
    const qint64 size = writeOneCharRows(path, lineEnd);
    const qint64 floorNs = readBytesNs(path);
    QTest::qWait(1500);
    const qint64 before = processResidentBytes();
    qint64 pagesPeak = before;
    qint64 handOverPeak = before;
    qint64 firstPageNs = -1;
    int shownRows[3] = {0, 0, 0};
    qint64 tableBytes = 0;
    int handedOver = 0;
    int progressSeen = 0;

    GuiHoldProbe probe;
    QElapsedTimer clock;
    PhaseHolds holds(clock, "reading the file");
    const char *&phase = holds.phase;
    const auto onTurn = [&holds] { holds.turn(); };
    ScriptedPrompts prompts;
    prompts.answerOpenFile(path);
    QWidget panel;
    panel.resize(800, 600);
    panel.show();
    bool finished = false;
    {
        const Fields fields{{{"name", QStringLiteral("name")}, {"display", QStringLiteral("Name")}, {"required", true}}};
        TransferCSV wizard(&panel, fields, QString());
        const auto rowsOf = [&wizard](const char *table) {
            return wizard.findChild<QTableView *>(QLatin1String(table))->model()->rowCount();
        };
        auto *progress = wizard.findChild<QProgressBar *>(QStringLiteral("progress_rows"));
        int step = 0;
        QTimer person;
        person.setInterval(20);
        QObject::connect(&person, &QTimer::timeout, &wizard, [&] {
            const qint64 now = processResidentBytes();
            if (step < 3)
                pagesPeak = std::max(pagesPeak, now);
            else
                handOverPeak = std::max(handOverPeak, now);
            if (step == 3 && progress->isVisible() && progress->value() > 0)
                ++progressSeen;
            if (!wizard.isVisible() || wizard.isBusy())
                return;
            switch (step++) {
            case 0:
                firstPageNs = clock.nsecsElapsed();
                shownRows[0] = rowsOf("table_source");
                tableBytes = static_cast<CsvTableModel *>(
                                     wizard.findChild<QTableView *>(QStringLiteral("table_source"))->model())
                                     ->table()
                                     ->heldBytes();
                phase = "Next to page 1";
                wizard.next();
                break;
            case 1:
                shownRows[1] = rowsOf("table_assign");
                phase = "Next to page 2";
                wizard.next();
                break;
            case 2:
                shownRows[2] = rowsOf("table_result");
                phase = "Finish (rows handed over)";
                wizard.button(QWizard::FinishButton)->click();
                break;
            default:
                break;
            }
        });
        probe.start(onTurn);
        clock.start();
        person.start();
        finished = wizard.exec() == 1;
        person.stop();
        phase = "rows taken";
        if (finished)
            handedOver = wizard.getRows().size();
        handOverPeak = std::max(handOverPeak, processResidentBytes());
        phase = "wizard closed";
    }
    QTest::qWait(2500);
    probe.stop();
    const qint64 after = processResidentBytes();

    const qint64 holdMs = probe.longestHoldNs() / 1000000;
    const double pagesRatio = double(pagesPeak - before) / double(size);
    const double handOverRatio = double(handOverPeak - before) / double(size);
    const int records = kOneCharRows;
    const bool rowsShown = shownRows[0] == records && shownRows[1] == records + 2 && shownRows[2] == records;
    const bool met = finished && rowsShown && handedOver == records && progressSeen > 0 && holdMs <= kGoalHoldMs
                     && pagesRatio <= kGoalOneCharFileRatio;
    out << "One-character rows, " << name << " (" << kOneCharRows << " lines, " << QString::number(mb(size), 'f', 1)
        << " MB): rows shown " << shownRows[0] << ", " << shownRows[1] << ", " << shownRows[2] << "; "
        << (finished ? "finished" : "not finished") << ", " << handedOver << " rows handed over, progress seen "
        << progressSeen << " times\n";
    out << "  longest hold of the GUI thread: " << holdMs << " ms (goal " << kGoalHoldMs << ")\n";
    holds.print(out);
    printFirstPage(out, firstPageNs, floorNs);
    out << "  the wizard's copy of the records: " << QString::number(mb(tableBytes), 'f', 1) << " MB ("
        << QString::number(double(tableBytes) / double(size), 'f', 2) << " x the file)\n";
    out << "  memory: before " << QString::number(mb(before), 'f', 0) << " MB, at most "
        << QString::number(mb(pagesPeak), 'f', 0) << " MB while the pages show the rows ("
        << QString::number(pagesRatio, 'f', 2) << " x the file above before, goal " << kGoalOneCharFileRatio
        << "), at most " << QString::number(mb(handOverPeak), 'f', 0) << " MB while the rows are handed over ("
        << QString::number(handOverRatio, 'f', 2) << " x), after the wizard closed "
        << QString::number(mb(after), 'f', 0) << " MB\n";
    out.flush();
    return met;
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestEnvironment::setApplicationIdentity();
    QTextStream out(stdout);
    const QString folder = TestEnvironment::makeTempDir(QStringLiteral("bench-csvwizard"));
    const QStringList chosen = QCoreApplication::arguments().mid(1);
    bool met = true;
    if (chosen.isEmpty() || chosen.contains(QStringLiteral("sizes")))
        met = measureSizes(out, folder) && met;
    if (chosen.isEmpty() || chosen.contains(QStringLiteral("100mb")))
        met = measureLarge(out, folder) && met;
    if (chosen.isEmpty() || chosen.contains(QStringLiteral("short")))
        met = measureShortRows(out, folder) && met;
    if (chosen.isEmpty() || chosen.contains(QStringLiteral("onechar"))) {
        met = measureOneCharRows(out, folder, "\n", "line feeds") && met;
        met = measureOneCharRows(out, folder, "\r", "carriage returns only") && met;
    }
    out << (met ? "goals met\n" : "goals missed\n");
    return 0;
}
