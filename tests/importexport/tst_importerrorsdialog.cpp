#include "common/boundedtextfeed.h"
#include "importexport/anchorimport.h"
#include "importexport/importerrorsdialog.h"
#include "importexport/importerrorsmodel.h"
#include "importexport/modelreport.h"
#include "support/screenchecks.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTableView>
#include <QtTest>

namespace {

using Errors = QList<ImportThread::Error>;

// Six errors of a file, listed as the check found them (not in line order).
Errors sixErrors()
{
    return {{10, "Name", "", "Empty name"},
            {9, "MAC", "AABBCCDDEEFF", "The MAC has duplicates in the CSV file"},
            {2, "Type", "2", "Unknown type, allowed values are: 1, 4"},
            {2, "X", "1,5", "Incorrect numeric value"},
            {14, "Name", "Hall \"B\", east", "Too long name"},
            {3, "MAC", "AABBCC", "The MAC is too short"}};
}

// The errors the anchors import finds in a broken file, as the check lists them.
Errors brokenFileErrors()
{
    const QStringList lines{"Hall A,70B3D5FFFE0A0005,ANCHOR,1200,300,2500", "Hall B,70b3d50a0005,,,,",
                            "Hall C,AABBCC0000DDEEFF,,,,",   ",112233445566,,,,",
                            "Hall D,AABBCCDD,,,,",           "Hall E,0011223344GG,bridge,12.5,,",
                            "Hall F,AABBCCDD0000,3,,,"};
    static const QStringList keys{"name", "mac_address", "type", "loc_x", "loc_y", "loc_z"};
    QList<QHash<QString, QVariant>> rows;
    for (const QString &line : lines) {
        const QStringList cells = line.split(QLatin1Char(','));
        QHash<QString, QVariant> row;
        for (int at = 0; at < keys.size(); ++at)
            row.insert(keys.at(at), cells.value(at));
        rows.append(row);
    }
    AnchorImport job(nullptr, QStringLiteral("area-hall"), QStringLiteral("anchors.csv"), rows);
    int toAdd = 0;
    int toUpdate = 0;
    job.prepare(toAdd, toUpdate);
    return job.getErrors();
}

// The table once its rows stand in the order its header shows (the model sorts on a thread).
QTableView *tableOf(const ImportErrorsDialog &dialog)
{
    auto *table = child<QTableView>(&dialog, "table");
    auto *model = qobject_cast<ImportErrorsModel *>(table->model());
    if (!model || !QTest::qWaitFor([model] { return !model->isSorting(); }, 30000))
        qWarning("the errors did not settle");
    return table;
}

QString text(const QTableView *table, int row, int at, int role = Qt::DisplayRole)
{
    return table->model()->index(row, at).data(role).toString();
}

QStringList column(const QTableView *table, int at)
{
    QStringList texts;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        texts.append(text(table, row, at));
    return texts;
}

QList<int> widths(const QTableView *table)
{
    return {table->columnWidth(0), table->columnWidth(1), table->columnWidth(2)};
}

QPushButton *button(const ImportErrorsDialog &dialog, QDialogButtonBox::StandardButton which)
{
    return child<QDialogButtonBox>(&dialog, "buttons")->button(which);
}

} // namespace

// Runs in a child process on a virtual screen (TestImportErrorsDialog::screenshot starts it).
class ScreenChecks : public QObject
{
    Q_OBJECT
private slots:
    // Arguments: the folder for the picture.
    void sixErrorsListed()
    {
        const QDir folder(screenCheckArguments().value(0));
        QSettings().remove(QStringLiteral("ImportErrorsDialog"));
        ImportErrorsDialog dialog(nullptr, sixErrors());
        dialog.setWindowTitle(QStringLiteral("Importing Anchors"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCoreApplication::processEvents();
        QVERIFY(dialog.grab().toImage().save(folder.filePath(QStringLiteral("import_errors.png"))));
        // Every row is in view at the form's size.
        QTableView *table = tableOf(dialog);
        QVERIFY(table->rowViewportPosition(5) + table->rowHeight(5) <= table->viewport()->height());
    }

    // The errors of a broken anchors file, in a window sized for them.
    void brokenFileListed()
    {
        const QDir folder(screenCheckArguments().value(0));
        QSettings().remove(QStringLiteral("ImportErrorsDialog"));
        ImportErrorsDialog dialog(nullptr, brokenFileErrors());
        dialog.setWindowTitle(QStringLiteral("Importing Anchors"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCoreApplication::processEvents();
        QVERIFY(dialog.grab().toImage().save(folder.filePath(QStringLiteral("import_errors_broken_file.png"))));
        // Every description shows whole.
        QTableView *table = tableOf(dialog);
        const int wanted = static_cast<QAbstractItemView *>(table)->sizeHintForColumn(3);
        QVERIFY2(table->columnWidth(3) >= wanted,
                 qPrintable(QStringLiteral("%1 < %2").arg(table->columnWidth(3)).arg(wanted)));
    }
};

class TestImportErrorsDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void listsTheErrors();
    void lineColumnShowsSevenDigits();
    void errorsNameTheFileLines();
    void layoutComesBack();
    void longDescriptionsShowWhole();
    void savesTheList();
    void longValueShowsItsStartAndSavesWhole();
    void failedSaveKeepsTheDialog();
    void screenshot();
    void brokenFileScreenshot();

private:
    QString m_folder;
};

void TestImportErrorsDialog::init()
{
    QSettings().remove(QStringLiteral("ImportErrorsDialog"));
    m_folder = TestEnvironment::makeTempDir(QStringLiteral("exports"));
    ModelReport::SetDir(m_folder);
}

void TestImportErrorsDialog::listsTheErrors()
{
    ImportErrorsDialog dialog(nullptr, sixErrors());
    QTableView *table = tableOf(dialog);
    QCOMPARE(child<QLabel>(&dialog, "label")->text(),
             QStringLiteral("Errors have been detected in the CSV file that prevent the data import process from "
                            "continuing:"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Import"));
    QCOMPARE(widths(table), (QList<int>{dialog.lineColumnWidth(), 100, 200}));
    QVERIFY(table->horizontalHeader()->stretchLastSection());
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Lines sort as numbers, whichever way.
    QCOMPARE(column(table, 0), (QStringList{"2", "2", "3", "9", "10", "14"}));
    QCOMPARE(column(table, 1), (QStringList{"Type", "X", "MAC", "MAC", "Name", "Name"}));
    QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(table->columnViewportPosition(0) + 10, 5));
    table = tableOf(dialog);
    QCOMPARE(column(table, 0), (QStringList{"14", "10", "9", "3", "2", "2"}));
    QCOMPARE(column(table, 2), (QStringList{"Hall \"B\", east", "", "AABBCCDDEEFF", "AABBCC", "2", "1,5"}));
}

// A line of a file of millions of lines shows whole in its column, from the first opening on
// and after a layout was kept with a narrower column.
void TestImportErrorsDialog::lineColumnShowsSevenDigits()
{
    const Errors errors{{1234567, "MAC", "70:B3:D5", "MAC must be 12 or 16 characters long"},
                        {9999999, "MAC", "70:B3:D6", "MAC must be 12 or 16 characters long"}};
    for (int round = 0; round < 2; ++round) {
        ImportErrorsDialog dialog(nullptr, errors);
        dialog.show();
        QTableView *table = tableOf(dialog);
        const QFontMetrics metrics(table->font());
        QVERIFY2(table->columnWidth(0) > metrics.horizontalAdvance(QStringLiteral("9999999")),
                 qPrintable(QString::number(table->columnWidth(0))));
        QCOMPARE(column(table, 0), (QStringList{"1234567", "9999999"}));
        // The user narrows it; the next list opens wide enough again.
        table->setColumnWidth(0, 20);
    }
}

// The rows the wizard hands over come with the lines they begin on (past the header, blank
// lines and quoted line breaks): the errors name those lines, not the rows' numbers.
void TestImportErrorsDialog::errorsNameTheFileLines()
{
    QList<QHash<QString, QVariant>> rows{{{"name", "Hall A"}, {"mac_address", "70:B3:D5:00:00:01"}},
                                         {{"name", ""}, {"mac_address", "70B3D5000002"}},
                                         {{"name", "Hall C"}, {"mac_address", "70B3D5"}}};
    AnchorImport job(nullptr, QStringLiteral("area-hall"), QStringLiteral("anchors.csv"), rows);
    job.setRowLines({2, 5, 9});
    int toAdd = 0;
    int toUpdate = 0;
    QCOMPARE(job.prepare(toAdd, toUpdate), 2);
    ImportErrorsDialog dialog(nullptr, job.getErrors());
    QCOMPARE(column(tableOf(dialog), 0), (QStringList{"5", "9"}));
}

// A value or description that its column cuts (on a small screen, or once the user narrows
// the column) is whole in the cell's tool tip; the window's fit is checked on a real screen
// (brokenFileScreenshot).
void TestImportErrorsDialog::longDescriptionsShowWhole()
{
    ImportErrorsDialog dialog(nullptr, brokenFileErrors());
    QTableView *table = tableOf(dialog);
    QCOMPARE(widths(table), (QList<int>{dialog.lineColumnWidth(), 100, 200}));
    QVERIFY(table->model()->rowCount() > 6);
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        for (int at : {2, 3})
            QCOMPARE(text(table, row, at, Qt::ToolTipRole), text(table, row, at));
    }
}

void TestImportErrorsDialog::layoutComesBack()
{
    QSize size;
    {
        ImportErrorsDialog first(nullptr, sixErrors());
        first.resize(720, 480);
        size = first.size();
        tableOf(first)->setColumnWidth(1, 140);
        tableOf(first)->sortByColumn(2, Qt::DescendingOrder);
    }
    const QSettings settings;
    for (const char *key : {"geometry", "header_geometry", "header_state"})
        QVERIFY2(!settings.value(QStringLiteral("ImportErrorsDialog/") + key).toByteArray().isEmpty(), key);

    ImportErrorsDialog second(nullptr, sixErrors());
    QTableView *table = tableOf(second);
    QCOMPARE(second.size(), size);
    QCOMPARE(widths(table), (QList<int>{second.lineColumnWidth(), 140, 200}));
    QCOMPARE(table->horizontalHeader()->sortIndicatorSection(), 2);
    QCOMPARE(table->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(column(table, 2), (QStringList{"Hall \"B\", east", "AABBCCDDEEFF", "AABBCC", "2", "1,5", ""}));
}

// The file proposed is errors.csv in the export folder; another CSV reader gets the table
// back row for row. A second save asks once again, and only once.
void TestImportErrorsDialog::savesTheList()
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    ImportErrorsDialog dialog(nullptr, sixErrors());
    dialog.show();
    // The rows in the order the header shows: the file has them so.
    tableOf(dialog);
    ScriptedPrompts prompts;
    const QString path = m_folder + QStringLiteral("/found.csv");
    prompts.answerSaveFile(path);
    prompts.answerMessage(QMessageBox::Ok);
    prompts.answerSaveFile(QString());
    button(dialog, QDialogButtonBox::Save)->click();
    button(dialog, QDialogButtonBox::Save)->click();
    QCOMPARE(prompts.pendingAnswers(), 0);
    QCOMPARE(prompts.calls().size(), 3);
    QCOMPARE(QDir::cleanPath(prompts.calls().at(0).path), m_folder + QStringLiteral("/errors.csv"));
    QCOMPARE(prompts.calls().at(1).text, QStringLiteral("6 items were successfully saved in \"%1\".").arg(path));
    QVERIFY(dialog.isVisible());

    if (python.isEmpty())
        QSKIP("python3 is not installed");
    QProcess reader;
    reader.start(python, {"-c", "import csv, json, sys\n"
                                "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                                "    sys.stdout.write(json.dumps(list(csv.reader(f))))\n",
                          path});
    QVERIFY(reader.waitForFinished(30000));
    QCOMPARE(reader.exitCode(), 0);
    QTableView *table = tableOf(dialog);
    QJsonArray expected{QJsonArray{"Line", "Column", "Value", "Description"}};
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        QJsonArray cells;
        for (int at = 0; at < table->model()->columnCount(); ++at)
            cells.append(text(table, row, at));
        expected.append(cells);
    }
    QCOMPARE(QJsonDocument::fromJson(reader.readAllStandardOutput()).array(), expected);

    button(dialog, QDialogButtonBox::Close)->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

// A value of thousands of characters (a name from a broken file): its cell lays out the start
// of it only, and the saved list has it whole.
void TestImportErrorsDialog::longValueShowsItsStartAndSavesWhole()
{
    const QString value = QStringLiteral("Hall ") + QString(5000, QLatin1Char('h'));
    ImportErrorsDialog dialog(nullptr, {{4, "Name", value, "Too long name"}});
    dialog.show();
    const QTableView *table = tableOf(dialog);
    QCOMPARE(text(table, 0, 2), value.left(BoundedTextFeed::CellChars) + QChar(0x2026));
    QVERIFY(text(table, 0, 2, Qt::ToolTipRole).startsWith(QStringLiteral("Hall hhh")));
    QVERIFY(text(table, 0, 2, Qt::ToolTipRole).size() < BoundedTextFeed::TipChars);

    ScriptedPrompts prompts;
    const QString path = m_folder + QStringLiteral("/long.csv");
    prompts.answerSaveFile(path);
    prompts.answerMessage(QMessageBox::Ok);
    button(dialog, QDialogButtonBox::Save)->click();
    QCOMPARE(prompts.pendingAnswers(), 0);
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(saved.readAll()).contains(value));
}

void TestImportErrorsDialog::failedSaveKeepsTheDialog()
{
    ImportErrorsDialog dialog(nullptr, sixErrors());
    dialog.show();
    ScriptedPrompts prompts;
    const QString path = m_folder + QStringLiteral("/missing folder/errors.csv");
    prompts.answerSaveFile(path);
    prompts.answerMessage(QMessageBox::Cancel);
    button(dialog, QDialogButtonBox::Save)->click();
    QCOMPARE(prompts.calls().size(), 2);
    QCOMPARE(prompts.calls().at(1).icon, QMessageBox::Warning);
    QVERIFY(prompts.calls().at(1).text.contains(path));
    QVERIFY(!QFile::exists(path));
    QVERIFY(dialog.isVisible());
}

void TestImportErrorsDialog::screenshot()
{
    const QString folder = shotsFolder();
    bool skipped = false;
    const QString failure = runScreenCheck(QSize(1280, 800), QStringLiteral("sixErrorsListed"), folder, &skipped);
    if (skipped)
        QSKIP(qPrintable(failure));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(!QImage(QDir(folder).filePath(QStringLiteral("import_errors.png"))).isNull());
}

// The errors of a broken anchors file on a real screen: the window is wide enough for them.
void TestImportErrorsDialog::brokenFileScreenshot()
{
    const QString folder = shotsFolder();
    bool skipped = false;
    const QString failure = runScreenCheck(QSize(1280, 800), QStringLiteral("brokenFileListed"), folder, &skipped);
    if (skipped)
        QSKIP(qPrintable(failure));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(!QImage(QDir(folder).filePath(QStringLiteral("import_errors_broken_file.png"))).isNull());
}

namespace {
int runChecks(const QString &arguments)
{
    ScreenChecks checks;
    return runScreenChecks(checks, arguments);
}
} // namespace

MORVANDE_TEST_MAIN_WITH_CHILD(TestImportErrorsDialog, runChecks)
#include "tst_importerrorsdialog.moc"
