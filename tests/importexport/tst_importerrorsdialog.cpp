#include "common/boundedtextfeed.h"
#include "importexport/anchorimport.h"
#include "importexport/importerrorsdialog.h"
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
#include <QTableWidget>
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

QTableWidget *tableOf(const ImportErrorsDialog &dialog)
{
    return child<QTableWidget>(&dialog, "table");
}

QStringList column(const QTableWidget *table, int at)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts.append(table->item(row, at)->text());
    return texts;
}

QList<int> widths(const QTableWidget *table)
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
        QTableWidget *table = tableOf(dialog);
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
        QTableWidget *table = tableOf(dialog);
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
    QTableWidget *table = tableOf(dialog);
    QCOMPARE(child<QLabel>(&dialog, "label")->text(),
             QStringLiteral("Errors have been detected in the CSV file that prevent the data import process from "
                            "continuing:"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Import"));
    QCOMPARE(widths(table), (QList<int>{50, 100, 200}));
    QVERIFY(table->horizontalHeader()->stretchLastSection());
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Lines sort as numbers, whichever way.
    QCOMPARE(column(table, 0), (QStringList{"2", "2", "3", "9", "10", "14"}));
    QCOMPARE(column(table, 1), (QStringList{"Type", "X", "MAC", "MAC", "Name", "Name"}));
    QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(table->columnViewportPosition(0) + 10, 5));
    QCOMPARE(column(table, 0), (QStringList{"14", "10", "9", "3", "2", "2"}));
    QCOMPARE(column(table, 2), (QStringList{"Hall \"B\", east", "", "AABBCCDDEEFF", "AABBCC", "2", "1,5"}));
}

// A value or description that its column cuts (on a small screen, or once the user narrows
// the column) is whole in the cell's tool tip; the window's fit is checked on a real screen
// (brokenFileScreenshot).
void TestImportErrorsDialog::longDescriptionsShowWhole()
{
    ImportErrorsDialog dialog(nullptr, brokenFileErrors());
    QTableWidget *table = tableOf(dialog);
    QCOMPARE(widths(table), (QList<int>{50, 100, 200}));
    QVERIFY(table->rowCount() > 6);
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int at : {2, 3})
            QCOMPARE(table->item(row, at)->toolTip(), table->item(row, at)->text());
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
    QTableWidget *table = tableOf(second);
    QCOMPARE(second.size(), size);
    QCOMPARE(widths(table), (QList<int>{50, 140, 200}));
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
    QTableWidget *table = tableOf(dialog);
    QJsonArray expected{QJsonArray{"Line", "Column", "Value", "Description"}};
    for (int row = 0; row < table->rowCount(); ++row) {
        QJsonArray cells;
        for (int at = 0; at < table->columnCount(); ++at)
            cells.append(table->item(row, at)->text());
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
    QTableWidgetItem *cell = tableOf(dialog)->item(0, 2);
    QCOMPARE(cell->text(), value.left(BoundedTextFeed::CellChars) + QChar(0x2026));
    QVERIFY(cell->toolTip().startsWith(QStringLiteral("Hall hhh")));
    QVERIFY(cell->toolTip().size() < BoundedTextFeed::TipChars);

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
