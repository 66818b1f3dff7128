/*
 * Drives the three pages of the CSV import wizard (preview, column selection, result) and checks
 * what it shows, says and hands over. A test writes bytes to a temporary file and runs the wizard
 * either without a window, through the Wizard helper, or in exec(), with steps passed to
 * whenShown() and dialogs answered by ScriptedPrompts. Reading, sorting and gathering rows go on
 * behind the event loop, so a test waits with settled() before it relies on a table. ScreenChecks
 * runs in a child process and saves pictures that the main test looks for.
 */
#include "importexport/transfercsv.h"
#include "common/runningjobs.h"
#include "importexport/csvtable.h"
#include "importexport/csvtablemodel.h"
#include "importexport/modelreport.h"
#include "support/capturedlog.h"
#include "support/dialogdriver.h"
#include "support/screenchecks.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"

#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTextCodec>
#include <QToolButton>
#include <QtTest>

#include <sys/stat.h>

#include <memory>

namespace {

using Field = QHash<QString, QVariant>;
using Fields = QList<Field>;

// The name is the key in the rows handed over, the column is the header text that assigns the
// field by itself, and the display text is what the user sees: a file column "X" becomes loc_x and
// is shown as "X (mm)".
Field field(const QString &name, const QString &column, const QString &display, bool required)
{
    return {{"name", name}, {"column", column}, {"display", display}, {"required", required}};
}

// The fields the anchors panel imports.
Fields anchorFields()
{
    // The order counts: the editor on the column selection page lists the fields as they stand
    // here. Only the name is required, so a file without the others can still be imported.
    return {field("name", "Name", "Name", true),         field("mac_address", "HW MAC", "HW MAC", false),
            field("type", "Type", "Type", false),        field("loc_x", "X", "X (mm)", false),
            field("loc_y", "Y", "Y (mm)", false),        field("loc_z", "Z", "Z (mm)", false)};
}

QString writeFixture(const QString &name, const QByteArray &bytes)
{
    const QString path = TestEnvironment::makeTempDir("transfercsv") + QLatin1Char('/') + name;
    QFile file(path);
    // A write cut short counts as a failure too and gives an empty path. The file is closed when
    // the function returns, so its bytes are on disk before a wizard opens it.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// Hall anchors as a spreadsheet saves them with ";" between fields.
QString hallFixture()
{
    // Begins with a UTF-8 byte order mark and ends its lines with CR LF; neither may show up in
    // the first header or the last cells. Hall C ends in three delimiters and so has six cells,
    // the last three empty rather than absent.
    return writeFixture("halls.csv", "\xEF\xBB\xBF"
                                     "Name;HW MAC;Type;X;Y;Z\r\n"
                                     "Hall A;aabbccddeeff;bridge;1200;300;2500\r\n"
                                     "Hall B;;ANCHOR;0;0;0\r\n"
                                     "Hall C;112233445566;4;;;\r\n");
}

// Anchors as a long export lists them: a header and rows of six short fields.
QString shortRowsFixture(int rows)
{
    QByteArray bytes("Name,HW MAC,Type,X,Y,Z\n");
    // An estimate that spares most of the regrowing; the array still grows when it falls short, as
    // a row with five-digit numbers takes 49 bytes.
    bytes.reserve(rows * 48);
    for (int row = 0; row < rows; ++row) {
        // The MAC is the row number in hexadecimal, filled up to eight digits, so each row has its
        // own: row 99999 gives AABB0001869f and X = 999990.
        bytes += "Anchor " + QByteArray::number(row) + ",AABB" + QByteArray::number(row, 16).rightJustified(8, '0')
                 + ",ANCHOR," + QByteArray::number(row * 10) + ",300,2500\n";
    }
    return writeFixture("short-rows.csv", bytes);
}

// Two tags, the first with a name of 900,000 characters.
QString longCellFixture()
{
    QByteArray bytes("Name,Type,X\n");
    bytes += "Tag " + QByteArray(900000, 'n') + ",NAV,1\nTag 2,NAV,2\n";
    return writeFixture("long-cell.csv", bytes);
}

template <class T>
T *child(QWidget *wizard, const char *name)
{
    // Looks at any depth below the wizard and matches both the object name and the class, so a
    // widget renamed or replaced by another class is not found.
    T *found = wizard->findChild<T *>(QLatin1String(name));
    // Ends the whole program with the name in the message; callers can therefore use the pointer
    // without a check.
    if (!found)
        qFatal("no child %s", name);
    return found;
}

QStringList headerTexts(QTableView *table, Qt::Orientation orientation)
{
    QStringList texts;
    // Read from the model and not from the header view, so it works for a wizard that has no
    // window.
    QAbstractItemModel *model = table->model();
    const int count = orientation == Qt::Horizontal ? model->columnCount() : model->rowCount();
    for (int section = 0; section < count; ++section)
        texts.append(model->headerData(section, orientation).toString());
    return texts;
}

// The texts of a row; "(none)" where the row has no cell.
QStringList rowTexts(QTableView *table, int row)
{
    QStringList texts;
    QAbstractItemModel *model = table->model();
    for (int column = 0; column < model->columnCount(); ++column) {
        // An invalid variant means that the row is too short for this column, an empty text that
        // the cell is there without content. The line "1,2" under three columns reads 1, 2,
        // (none).
        const QVariant text = model->index(row, column).data();
        texts.append(text.isValid() ? text.toString() : QStringLiteral("(none)"));
    }
    return texts;
}

QList<QStringList> tableRows(QTableView *table)
{
    QList<QStringList> rows;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        rows.append(rowTexts(table, row));
    return rows;
}

// Counts the model's rows; on the column selection page that includes the two rows above the data.
int rowCount(QTableView *table)
{
    return table->model()->rowCount();
}

// Assigns the field (empty name: none) to a column of page 1, as the editor does.
void assign(QTableView *table, int column, const QString &name, const QString &display)
{
    // Row 0 is the "Imported as:" row, which holds the assignment of each column.
    const QModelIndex cell = table->model()->index(0, column);
    // The field's name goes under UserRole and its title under EditRole. Set both together, or the
    // title shown and the field imported drift apart.
    table->model()->setData(cell, name, Qt::UserRole);
    table->model()->setData(cell, display, Qt::EditRole);
}

QColor foreground(QTableView *table, int row, int column)
{
    // A cell without a colour of its own gives a default brush, whose colour is black, so a
    // comparison with black also passes for such a cell.
    return qvariant_cast<QBrush>(table->model()->index(row, column).data(Qt::ForegroundRole)).color();
}

// Whether the wizard has read its file and filled its page's table (it does so behind the
// event loop) within a generous time.
bool settled(TransferCSV &wizard)
{
    // Keeps the event loop running while it waits, which the wizard needs to finish its work, and
    // gives false after 30 seconds. When nothing is under way it returns at once.
    return QTest::qWaitFor([&wizard] { return !wizard.isBusy(); }, 30000);
}

// The wizard on page 0 of the file, split by the delimiter, without a window.
struct Wizard
{
    Wizard(const QString &path, const Fields &fields = anchorFields(), const QString &delimiter = QStringLiteral(","),
           const QString &comments = QStringLiteral("//"))
        : wizard(nullptr, fields, path)
    {
        // Delimiter and comment prefix are set before restart() opens the first page, so the first
        // reading already uses them.
        child<QComboBox>(&wizard, "input_delimeter")->setCurrentText(delimiter);
        child<QComboBox>(&wizard, "input_comments")->setCurrentText(comments);
        wizard.restart();
        // A wizard that does not settle leaves only this warning; the test goes on and its own
        // checks decide.
        if (!settled(wizard))
            qWarning("the wizard did not settle");
    }

    // The names in use are table_source for the preview, table_assign for the column selection and
    // table_result for the rows to import.
    QTableView *table(const char *name) { return child<QTableView>(&wizard, name); }
    QCheckBox *header() { return child<QCheckBox>(&wizard, "checkbox_header"); }

    TransferCSV wizard;
};

} // namespace

// Runs in a child process on a virtual screen (TestTransferCSV::screenshots starts it).
class ScreenChecks : public QObject
{
    Q_OBJECT
private slots:
    // The first page while the file is read, and once a file of long names is read.
    // Arguments: the folder for the pictures.
    void reading()
    {
        const QDir folder(screenCheckArguments().value(0));
        const QString pipe = TestEnvironment::makeTempDir("transfercsv-shot") + QStringLiteral("/pipe.csv");
        // Opening a pipe for reading waits until someone opens it for writing, so the wizard stays
        // in its reading state for as long as the picture needs.
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        QByteArray lines("Name,Type,X\n");
        for (int row = 0; row < 300; ++row)
            lines += "Tag " + QByteArray::number(row) + ' ' + QByteArray(5000, 'n') + ",NAV,1\n";
        const QString longNames = writeFixture("long.csv", lines);
        ScriptedPrompts prompts;
        // Answers are used in the order given: the pipe for the chooser that exec() opens, the
        // long names for the click on the file button.
        prompts.answerOpenFile(pipe);
        prompts.answerOpenFile(longNames);
        TransferCSV wizard(nullptr, anchorFields(), QString());
        QImage reading;
        QImage read;
        whenShown(&wizard, [&] {
            // Lets the window draw its progress before the picture is taken.
            QCoreApplication::processEvents();
            reading = wizard.grab().toImage();
            // Opening the write end releases the reading and closing it without a byte makes the
            // file end there, so the pipe reads as an empty file.
            QFile writeEnd(pipe);
            QVERIFY(writeEnd.open(QIODevice::WriteOnly));
            writeEnd.close();
            QVERIFY(settled(wizard));
            child<QToolButton>(&wizard, "button_file")->click();
            QVERIFY(settled(wizard));
            QCoreApplication::processEvents();
            read = wizard.grab().toImage();
            wizard.reject();
        });
        QCOMPARE(wizard.exec(), 0);
        // An image never taken is null and cannot be saved, so a step left early in the lambda
        // also fails here.
        QVERIFY(reading.save(folder.filePath(QStringLiteral("csv_wizard_reading.png"))));
        QVERIFY(read.save(folder.filePath(QStringLiteral("csv_wizard_long_names.png"))));
    }

    // The first page of a file with a cell of 900,000 characters: the column's title in view.
    // Arguments: the folder for the picture.
    void longCell()
    {
        const QDir folder(screenCheckArguments().value(0));
        ScriptedPrompts prompts;
        prompts.answerOpenFile(longCellFixture());
        TransferCSV wizard(nullptr, anchorFields(), QString());
        QImage shown;
        whenShown(&wizard, [&] {
            // Waits for the table first and then for the painting of it; a picture taken earlier
            // could show the page without its rows.
            QVERIFY(settled(wizard));
            QCoreApplication::processEvents();
            shown = wizard.grab().toImage();
            wizard.reject();
        });
        QCOMPARE(wizard.exec(), 0);
        QVERIFY(shown.save(folder.filePath(QStringLiteral("csv_wizard_long_cell.png"))));
    }

    // Arguments: the folder for the pictures.
    void pages()
    {
        const QDir folder(screenCheckArguments().value(0));
        ScriptedPrompts prompts;
        prompts.answerOpenFile(hallFixture());
        TransferCSV wizard(nullptr, anchorFields(), QString());
        QImage source;
        QImage assignment;
        QRect cells;
        whenShown(&wizard, [&] {
            QVERIFY(settled(wizard));
            // The file is first split by the delimiter the wizard starts with; choosing ";" splits
            // it anew, which again has to be waited for.
            child<QComboBox>(&wizard, "input_delimeter")->setCurrentText(QStringLiteral(";"));
            QVERIFY(settled(wizard));
            QCoreApplication::processEvents();
            source = wizard.grab().toImage();
            wizard.next();
            QVERIFY(settled(wizard));
            // Column 0 is already assigned to the name through its header, so this makes the name
            // appear twice and both columns turn red.
            assign(child<QTableView>(&wizard, "table_assign"), 1, "name", "Name");
            QCoreApplication::processEvents();
            assignment = wizard.grab().toImage();
            auto *table = child<QTableView>(&wizard, "table_assign");
            // Row 2 is the first data row, below the two top rows. Its rectangle is in the
            // viewport's coordinates and is moved to the wizard's, as the picture shows the whole
            // wizard. It has to be taken before reject(), while the page is laid out.
            cells = table->visualRect(table->model()->index(2, 1))
                            .translated(table->viewport()->mapTo(&wizard, QPoint()));
            wizard.reject();
        });
        QCOMPARE(wizard.exec(), 0);
        QVERIFY(source.save(folder.filePath(QStringLiteral("csv_wizard_source.png"))));
        QVERIFY(assignment.save(folder.filePath(QStringLiteral("csv_wizard_assign.png"))));
        // The two columns marked as one field show red text in their data cells.
        QVERIFY(pixelShare(assignment, cells, [](const QColor &c) { return c.red() > 150 && c.green() < 90; }) > 0.005);
    }
};

// The tests that call exec() cover the chooser, Cancel and Finish as a user meets them; the others
// call restart(), next() and back() directly and need no modal loop.
class TestTransferCSV : public QObject
{
    Q_OBJECT
private slots:
    // Every test starts without a CSV folder of the last run.
    void init() { ModelReport::SetDir(QString()); }

    // The wizard shows only once a file is chosen: the chooser opens over the window the import
    // starts from. The next import starts in the folder of the file just read.
    void chooserOverTheCallerInTheLastCsvFolder()
    {
        QWidget window;
        window.show();
        const QString path = hallFixture();
        ScriptedPrompts prompts;
        prompts.answerOpenFile(path);
        // An empty path stands for a cancelled chooser, so the second wizard ends with 0 before it
        // shows.
        prompts.answerOpenFile(QString());
        {
            TransferCSV wizard(&window, anchorFields(), QString());
            // The first wizard is closed without importing; having read the file is enough for its
            // folder to be remembered.
            whenShown(&wizard, [&] { wizard.reject(); });
            QCOMPARE(wizard.exec(), 0);
        }
        TransferCSV again(&window, anchorFields(), QString());
        QCOMPARE(again.exec(), 0);
        QCOMPARE(prompts.calls().size(), 2);
        QCOMPARE(prompts.calls().at(0).parent, &window);
        QCOMPARE(prompts.calls().at(1).parent, &window);
        QCOMPARE(prompts.calls().at(1).path, QFileInfo(path).absolutePath());
        // The folder is kept in ModelReport, outside any wizard, and so outlives the first one.
        // That is why init() has to clear it for the next test.
        QCOMPARE(ModelReport::GetDir(), QFileInfo(path).absolutePath());
    }

    void importsTheHallFixture()
    {
        const QString path = hallFixture();
        ScriptedPrompts prompts;
        prompts.answerOpenFile(path);
        TransferCSV wizard(nullptr, anchorFields(), QString());
        QStringList titles;
        // The pages and their widgets exist from the constructor on, so they can be looked up
        // before exec().
        QCheckBox *header = child<QCheckBox>(&wizard, "checkbox_header");
        QTableView *source = child<QTableView>(&wizard, "table_source");
        QTableView *assignTable = child<QTableView>(&wizard, "table_assign");
        bool headerAtStart = false;
        QStringList sourceHeader;
        int sourceRows = 0;
        QStringList importedAs;
        QStringList names;
        QStringList rowHeaders;
        // The steps mostly collect values, and the comparisons follow once exec() has returned: a
        // failed check in here would leave only the lambda and not the test.
        whenShown(&wizard, [&] {
            QVERIFY(settled(wizard));
            titles << wizard.windowTitle();
            // Taken before ";" is chosen: even as one undivided cell the first line holds no
            // number and is taken for a header.
            headerAtStart = header->isChecked();
            child<QComboBox>(&wizard, "input_delimeter")->setCurrentText(QStringLiteral(";"));
            QVERIFY(settled(wizard));
            sourceHeader = headerTexts(source, Qt::Horizontal);
            sourceRows = rowCount(source);
            wizard.next();
            QVERIFY(settled(wizard));
            titles << wizard.windowTitle();
            // Row 0 shows the fields the wizard assigned by itself and row 1 the names from the
            // file, so the file's "X" stands below "X (mm)".
            importedAs = rowTexts(assignTable, 0);
            names = rowTexts(assignTable, 1);
            rowHeaders = headerTexts(assignTable, Qt::Vertical).mid(0, 2);
            wizard.next();
            QVERIFY(settled(wizard));
            titles << wizard.windowTitle();
            // Finish gathers the rows and then ends exec() with 1, while Cancel ends it with 0.
            wizard.button(QWizard::FinishButton)->click();
        });
        QCOMPARE(wizard.exec(), 1);

        const ScriptedPrompts::Call chooser = prompts.calls().first();
        QCOMPARE(chooser.title, QStringLiteral("Import CSV"));
        QCOMPARE(chooser.filter, QStringLiteral("CSV file (*.csv);;All files (*.*)"));
        // No "Documents" in the test's home: the chooser starts in the home folder.
        QCOMPARE(chooser.start, QDir::homePath());
        QVERIFY(headerAtStart);
        QCOMPARE(sourceHeader, (QStringList{"Name", "HW MAC", "Type", "X", "Y", "Z"}));
        QCOMPARE(sourceRows, 3);
        QCOMPARE(importedAs, (QStringList{"Name", "HW MAC", "Type", "X (mm)", "Y (mm)", "Z (mm)"}));
        QCOMPARE(names, (QStringList{"Name", "HW MAC", "Type", "X", "Y", "Z"}));
        QCOMPARE(rowHeaders, (QStringList{"Imported as:", "CSV name:"}));
        QCOMPARE(titles, (QStringList{"Import from CSV, Data preview", "Import from CSV, Column selection",
                                      "Import from CSV, Preview result of import"}));
        QCOMPARE(wizard.getPath(), path);
        const QList<Field> rows = wizard.getRows();
        QCOMPARE(rows.size(), 3);
        // The cells are handed over as the text they had in the file: the MAC stays in small
        // letters and the type stays "bridge". Converting them is left to the import job.
        QCOMPARE(rows.at(0), (Field{{"name", "Hall A"}, {"mac_address", "aabbccddeeff"}, {"type", "bridge"},
                                    {"loc_x", "1200"}, {"loc_y", "300"}, {"loc_z", "2500"}}));
        // Hall C's empty cells arrive as empty texts under their keys, so the row has all six
        // entries. A cell the line lacks would have no entry at all, as resultRows() shows.
        QCOMPARE(rows.at(2).value("loc_x"), QVariant(QString()));
        QCOMPARE(rows.at(2).size(), 6);
    }

    void doubleAndMissingAssignments()
    {
        ScriptedPrompts prompts;
        Wizard w(hallFixture(), anchorFields(), ";");
        w.wizard.next();
        QVERIFY(settled(w.wizard));
        QTableView *table = w.table("table_assign");
        // Column 0 already has the name through its header, so now two columns claim it.
        assign(table, 1, "name", "Name");
        for (int column : {0, 1}) {
            // The two top rows of a doubled column are dark red and its data cells bright red; row
            // 2 stands for the data rows.
            QCOMPARE(foreground(table, 0, column), QColor(Qt::darkRed));
            QCOMPARE(foreground(table, 1, column), QColor(Qt::darkRed));
            QCOMPARE(foreground(table, 2, column), QColor(Qt::red));
        }
        QCOMPARE(foreground(table, 0, 2), QColor(Qt::black));
        // Data cells are dark grey where there is no conflict, also in a column that has a field.
        QCOMPARE(foreground(table, 2, 2), QColor(Qt::darkGray));

        // The answer has to be scripted before next(), as the message opens during that call.
        prompts.answerMessage(QMessageBox::Ok);
        w.wizard.next();
        QVERIFY(settled(w.wizard));
        // The page stays, and the message names the doubled field by its title.
        QCOMPARE(w.wizard.currentId(), 1);
        QCOMPARE(prompts.calls().last().title, QStringLiteral("Import from CSV"));
        QCOMPARE(prompts.calls().last().text,
                 QStringLiteral("In the row (\"Imported as\"), duplicate values of \"Name\" are selected."));

        // Both columns are cleared, so the doubling is gone but the required name is now missing,
        // which is another reason to refuse.
        assign(table, 0, QString(), QString());
        assign(table, 1, QString(), QString());
        QCOMPARE(foreground(table, 2, 1), QColor(Qt::darkGray));
        prompts.answerMessage(QMessageBox::Ok);
        w.wizard.next();
        QVERIFY(settled(w.wizard));
        QCOMPARE(w.wizard.currentId(), 1);
        QCOMPARE(prompts.calls().last().text, QStringLiteral("The required field \"Name\" is not assigned!"));

        // Back and Next again assign afresh.
        w.wizard.back();
        // Entering the page again matches the headers anew, so the cleared cells get Name and HW
        // MAC back and the user's changes are lost.
        w.wizard.next();
        QVERIFY(settled(w.wizard));
        QCOMPARE(rowTexts(table, 0).mid(0, 2), (QStringList{"Name", "HW MAC"}));

        // The editor: an empty entry, then the fields in list order.
        QStyleOptionViewItem option;
        const QModelIndex cell = table->model()->index(0, 0);
        // The editor is asked for directly from the delegate of row 0, so the test needs no
        // visible table and no click.
        QWidget *editor = table->itemDelegateForRow(0)->createEditor(table->viewport(), option, cell);
        auto *combo = qobject_cast<QComboBox *>(editor);
        QVERIFY(combo);
        QStringList entries;
        for (int at = 0; at < combo->count(); ++at)
            entries << combo->itemText(at);
        QCOMPARE(entries, (QStringList{"", "Name", "HW MAC", "Type", "X (mm)", "Y (mm)", "Z (mm)"}));
        // Puts the cell's present field into the editor; without this step the box would not show
        // Name.
        table->itemDelegateForRow(0)->setEditorData(combo, cell);
        QCOMPARE(combo->currentText(), QStringLiteral("Name"));
        // Entry 0 is the empty one. Writing it back must clear both the title and the field's
        // name, or the column would look free and still be imported.
        combo->setCurrentIndex(0);
        table->itemDelegateForRow(0)->setModelData(combo, table->model(), cell);
        QCOMPARE(cell.data().toString(), QString());
        QCOMPARE(cell.data(Qt::UserRole).toString(), QString());
        // Made by hand and not opened by the view, so the test ends its life itself.
        delete editor;
    }

    void headerAndLines_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QString>("comments");
        QTest::addColumn<bool>("header");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QList<QStringList>>("rows");
        // The wizard decides on the header from the first line: cells that are numbers make it
        // data, and the columns are then titled 1, 2, 3.
        QTest::newRow("numbers: no header") << QByteArray("Hall A,1200,300\n") << "," << "//" << false
                                            << QStringList{"1", "2", "3"}
                                            << QList<QStringList>{{"Hall A", "1200", "300"}};
        // A column beyond the header's end is titled by its position, here 3, so the table is as
        // wide as its widest line.
        QTest::newRow("short header") << QByteArray("a,b\n1,2,3\n") << "," << "//" << true
                                      << QStringList{"a", "b", "3"} << QList<QStringList>{{"1", "2", "3"}};
        // An empty header cell is also replaced by its position. The line "1,2" has no third cell,
        // which shows as (none) and not as an empty text.
        QTest::newRow("empty header field") << QByteArray("a,,c\n1,2\n") << "," << "//" << true
                                            << QStringList{"a", "2", "c"} << QList<QStringList>{{"1", "2", "(none)"}};
        // Blanks before the prefix do not matter, so the first line is skipped. "#x" is ordinary
        // data while the prefix is "//".
        QTest::newRow("comments") << QByteArray("   // note\n#x,1,2\n") << "," << "//" << false
                                  << QStringList{"1", "2", "3"} << QList<QStringList>{{"#x", "1", "2"}};
        // An empty prefix switches the skipping off: the line that would be a comment becomes the
        // header.
        QTest::newRow("empty prefix") << QByteArray("// note\n") << "," << "" << true << QStringList{"// note"}
                                      << QList<QStringList>{};
        QTest::newRow("semicolon keeps commas")
                << QByteArray("a,b;c\n") << ";" << "//" << true << QStringList{"a,b", "c"} << QList<QStringList>{};
        // Of several typed characters the first counts: "|" splits the lines and ";" has no
        // effect.
        QTest::newRow("first typed character") << QByteArray("n|v\nx|1\n") << "|;" << "//" << true
                                               << QStringList{"n", "v"} << QList<QStringList>{{"x", "1"}};
        // Without a delimiter each line is a single cell, commas included.
        QTest::newRow("no delimiter") << QByteArray("n,v\nx,1\n") << "" << "//" << true << QStringList{"n,v"}
                                      << QList<QStringList>{{"x,1"}};
        // The smallest file with data: one digit without a line end is a number and therefore a
        // row, not a header.
        QTest::newRow("one byte") << QByteArray("7") << "," << "//" << false << QStringList{"1"}
                                  << QList<QStringList>{{"7"}};
        // A last line without a line end still counts; Hall B has lost its second cell and keeps
        // its row.
        QTest::newRow("cut short in a line") << QByteArray("Name,X\nHall A,1\nHall B") << "," << "//" << true
                                             << QStringList{"Name", "X"}
                                             << QList<QStringList>{{"Hall A", "1"}, {"Hall B", "(none)"}};
        const QString tabbed = QStringLiteral("Name\tX\nKöln\t5\n");
        // The text opens with FF FE, the byte order mark of little-endian UTF-16, and the word TAB
        // chooses the tab character. The letter outside ASCII has to arrive as one character.
        QTest::newRow("tab, UTF-16") << QByteArray("\xFF\xFE", 2) + QTextCodec::codecForName("UTF-16LE")->fromUnicode(tabbed)
                                     << "TAB" << "//" << true << QStringList{"Name", "X"}
                                     << QList<QStringList>{{QStringLiteral("Köln"), "5"}};
    }

    void headerAndLines()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, delimiter);
        QFETCH(QString, comments);
        QFETCH(bool, header);
        QFETCH(QStringList, columns);
        QFETCH(QList<QStringList>, rows);
        Wizard w(writeFixture("lines.csv", content), anchorFields(), delimiter, comments);
        // The wizard ticks the box itself after looking at the content; the test reads it and does
        // not set it.
        QCOMPARE(w.header()->isChecked(), header);
        QCOMPARE(headerTexts(w.table("table_source"), Qt::Horizontal), columns);
        QCOMPARE(tableRows(w.table("table_source")), rows);
    }

    // Sorting page 1 keeps its two top rows on top; the result follows the table's order,
    // without the cells a row lacks and without rows that have none of the assigned cells.
    void resultRows_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("firstColumn");
        QTest::addColumn<QList<Field>>("result");
        // Only X and Y are fields here, so the Name column stays unassigned and its top cell is
        // empty. Sorted, A gives x = 2 and y = 3, B gives x = 1 without a y, and C has neither and
        // is dropped.
        QTest::newRow("ascending") << int(Qt::AscendingOrder) << QStringList{"", "Name", "A", "B", "C"}
                                   << QList<Field>{{{"x", "2"}, {"y", "3"}}, {{"x", "1"}}};
        QTest::newRow("descending") << int(Qt::DescendingOrder) << QStringList{"", "Name", "C", "B", "A"}
                                    << QList<Field>{{{"x", "1"}}, {{"x", "2"}, {"y", "3"}}};
    }

    void resultRows()
    {
        QFETCH(int, order);
        QFETCH(QStringList, firstColumn);
        QFETCH(QList<Field>, result);
        Wizard w(writeFixture("short.csv", "Name,X,Y\nB,1\nA,2,3\nC\n"),
                 {field("x", "X", "X", false), field("y", "Y", "Y", false)});
        w.wizard.next();
        QVERIFY(settled(w.wizard));
        QTableView *table = w.table("table_assign");
        // Sorts by the unassigned column: its order still decides the order of the result. The
        // sorting runs behind the event loop and must be over before the cells are read.
        table->sortByColumn(0, Qt::SortOrder(order));
        QVERIFY(settled(w.wizard));
        QStringList column;
        for (int row = 0; row < rowCount(table); ++row)
            column << table->model()->index(row, 0).data().toString();
        QCOMPARE(column, firstColumn);
        w.wizard.next();
        QVERIFY(settled(w.wizard));
        QCOMPARE(w.wizard.currentId(), 2);
        // The rows are available as soon as the last page is filled, before Finish is clicked.
        QCOMPARE(w.wizard.getRows(), result);
        QCOMPARE(tableRows(w.table("table_result")).size(), result.size());
    }

    void refusals()
    {
        // Cancelling the chooser shows no wizard.
        {
            ScriptedPrompts prompts;
            prompts.answerOpenFile(QString());
            TransferCSV wizard(nullptr, anchorFields(), QString());
            // Watches for modal windows during exec(), so a wizard that flashed up and closed
            // again would be noticed.
            ModalWatch watch;
            QCOMPARE(wizard.exec(), 0);
            QVERIFY(watch.opened().isEmpty());
            QVERIFY(wizard.getRows().isEmpty());
        }
        // Files without data rows cannot leave page 0.
        for (const QByteArray &content : {QByteArray(), QByteArray("// a\n  // b\n"), QByteArray("Name,X\n")}) {
            // No lines, only comments and only a header: in each case Next gives a message and the
            // first page stays.
            Wizard w(writeFixture("empty.csv", content));
            ScriptedPrompts prompts;
            prompts.answerMessage(QMessageBox::Ok);
            w.wizard.next();
            QVERIFY(settled(w.wizard));
            QCOMPARE(w.wizard.currentId(), 0);
        }
        // Assignments that yield nothing cannot finish.
        Wizard unmatched(writeFixture("other.csv", "P,Q\n1,2\n"), {field("x", "X", "X", false)});
        // X is not required and matches neither P nor Q, so the column selection lets the user go
        // on with nothing assigned. The refusal comes on the last page, which has no rows.
        unmatched.wizard.next();
        QVERIFY(settled(unmatched.wizard));
        unmatched.wizard.next();
        QVERIFY(settled(unmatched.wizard));
        QCOMPARE(unmatched.wizard.currentId(), 2);
        QVERIFY(!unmatched.wizard.validateCurrentPage());

        // A file that cannot be read leaves the tables as they were.
        Wizard w(hallFixture(), anchorFields(), ";");
        // Kept for comparison: after the wizard has tried the missing path with another delimiter,
        // the rows of the hall file must still be there, split as before.
        const QList<QStringList> before = tableRows(w.table("table_source"));
        child<QLineEdit>(&w.wizard, "input_file")->setText(QStringLiteral("/nonexistent/gone.csv"));
        child<QComboBox>(&w.wizard, "input_delimeter")->setCurrentText(QStringLiteral(","));
        QVERIFY(settled(w.wizard));
        QCOMPARE(tableRows(w.table("table_source")), before);
        QVERIFY(w.header()->isChecked());
    }

    // A file that gives nothing to import says why under the preview, and once more on Next.
    void filesWithoutRowsSayWhy_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty with the name: no file at all
        QTest::addColumn<QString>("text");       // %1: the file's path
        QTest::newRow("empty file") << QByteArray() << "The file \"%1\" is empty.";
        QTest::newRow("blank lines") << QByteArray("\n  \r\n\n") << "The file \"%1\" holds no lines.";
        QTest::newRow("only comments") << QByteArray("// a\n  // b\n")
                                       << "The file \"%1\" holds no lines to import: every line is a comment.";
        // A lone letter is taken for a header, while the lone digit in headerAndLines() is data,
        // so the message tells the user about the header box.
        QTest::newRow("one letter") << QByteArray("x")
                                    << "The file \"%1\" holds only its header row. Switch off \"Header row:\" "
                                       "to import that row as data.";
        QTest::newRow("only a header row") << QByteArray("Name,X\n")
                                           << "The file \"%1\" holds only its header row. Switch off \"Header row:\" "
                                              "to import that row as data.";
        // The system's own reason follows the colon and can differ, so the test compares just the
        // beginning of the text.
        QTest::newRow("no such file") << QByteArray("missing") << "The file \"%1\" cannot be read: ";
    }

    void filesWithoutRowsSayWhy()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, text);
        // The word "missing" is a mark for the test: it gives a path in a new folder where no file
        // is written. Any other content becomes a file.
        const QString path = content == "missing" ? TestEnvironment::makeTempDir("gone") + QStringLiteral("/gone.csv")
                                                  : writeFixture("norows.csv", content);
        Wizard w(path);
        QLabel *problem = child<QLabel>(&w.wizard, "label_source_problem");
        // isHidden() and not isVisible(): without a window no child counts as visible, while the
        // hidden flag still tells what the wizard set.
        QVERIFY(!problem->isHidden());
        QVERIFY2(problem->text().startsWith(text.arg(path)), qPrintable(problem->text()));
        ScriptedPrompts prompts;
        prompts.answerMessage(QMessageBox::Ok);
        w.wizard.next();
        QVERIFY(settled(w.wizard));
        QCOMPARE(w.wizard.currentId(), 0);
        // Next asks once and repeats the reason that stands under the preview.
        QCOMPARE(prompts.calls().size(), 1);
        QCOMPARE(prompts.calls().at(0).icon, QMessageBox::Warning);
        QCOMPARE(prompts.calls().at(0).title, QStringLiteral("Import from CSV"));
        QVERIFY2(prompts.calls().at(0).text.startsWith(text.arg(path)), qPrintable(prompts.calls().at(0).text));
    }

    // Files as people's tools write them: every line of data becomes a row, or what became
    // of it is said under the preview and again above the rows to import, with its line;
    // Finish hands each row over with the line it comes from.
    void fileShapesCountedOrSaid_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QList<QStringList>>("rows"); // name and X of each row handed over
        QTest::addColumn<QList<int>>("lines");
        QTest::addColumn<QStringList>("notes");
        using Rows = QList<QStringList>;
        using Lines = QList<int>;
        QTest::newRow("cr only, a quoted line break")
                << QByteArray("Name,X\r\"Multi\nline\",1\rHall B,2\r") << Rows{{"Multi\nline", "1"}, {"Hall B", "2"}}
                << Lines{2, 4} << QStringList{"1 rows span several lines (a quoted cell with line breaks), the first from line 2."};
        // CR LF, LF and CR each end one line, even in the same file, so CR LF must not be counted
        // twice.
        QTest::newRow("mixed line ends") << QByteArray("Name,X\r\nA,1\nB,2\rC,3") << Rows{{"A", "1"}, {"B", "2"}, {"C", "3"}}
                                         << Lines{2, 3, 4} << QStringList{};
        // A quote opens a quoted cell only at the start of the cell. If the inch marks counted,
        // everything between the two poles would melt into one cell.
        QTest::newRow("inch marks in unquoted cells")
                << QByteArray("Name,X\nPole 5\" mount,1\nHall B,2\nPole 6\" mount,3\nHall D,4\n")
                << Rows{{"Pole 5\" mount", "1"}, {"Hall B", "2"}, {"Pole 6\" mount", "3"}, {"Hall D", "4"}}
                << Lines{2, 3, 4, 5} << QStringList{};
        // Read strictly, the open quote would swallow the rest of the file and Hall C with it. It
        // is kept as a character instead, and the note names the line.
        QTest::newRow("a quote never closed")
                << QByteArray("Name,X\nHall A,1\n\"Hall B,2\nHall C,3\n")
                << Rows{{"Hall A", "1"}, {"\"Hall B", "2"}, {"Hall C", "3"}} << Lines{2, 3, 4}
                << QStringList{"Line 3 has a quote that opens a cell no later quote closes: the quote is read as a "
                               "character of its cell."};
        QTest::newRow("one line not utf-8")
                << QByteArray("Name,X\nZ\xC3\xBCrich,1\nM\xFCnchen,2\n")
                << Rows{{QStringLiteral("Zürich"), "1"}, {QStringLiteral("München"), "2"}} << Lines{2, 3}
                << QStringList{"Line 3 is not UTF-8 text like the rest of the file: its bytes that are not UTF-8 (and "
                               "those of any later such line) are read as Windows-1252."};
        // Here no line has valid UTF-8 beyond ASCII, so the whole file counts as Windows-1252 and
        // the note speaks of the file, not of one line.
        QTest::newRow("windows-1252") << QByteArray("Name,X\nK\xF6ln,1\n")
                                      << Rows{{QStringLiteral("Köln"), "1"}} << Lines{2}
                                      << QStringList{"The file is not UTF-8 text: it is read as Windows-1252, from line "
                                                     "2 on the characters may differ from what the file's program "
                                                     "showed."};
        QTest::newRow("nul bytes") << QByteArray("Name,X\nHa\0ll,1\nB,\0\0""2\n", 21)
                                   << Rows{{"Hall", "1"}, {"B", "2"}} << Lines{2, 3}
                                   << QStringList{"Line 2 holds a NUL character, which no text holds: 3 NUL characters "
                                                  "are left out."};
        QTest::newRow("blank and comment lines")
                << QByteArray("Name,X\n\n// planned\nA,1\n   \nB,2\n") << Rows{{"A", "1"}, {"B", "2"}} << Lines{4, 6}
                << QStringList{"1 comment lines are skipped."};
        QByteArray wide("Name,X");
        // Adds MaxColumns + 1 fields to the two already there. With the limit of 1000 that makes
        // 1003 fields, so 3 are left out.
        for (int field = 2; field < TransferCSV::MaxColumns + 3; ++field)
            wide += ",c";
        QTest::newRow("more fields than are read") << wide + "\nA,1\n" << Rows{{"A", "1"}} << Lines{2}
                                                   << QStringList{"Line 1 has more than 1000 fields: only the first "
                                                                  "1000 fields of a line are read, 3 fields are left out."};
        QTest::newRow("a row without the assigned cells")
                << QByteArray("X,Name\n1,A\n2\n3,C\n") << Rows{{"A", "1"}, {"C", "3"}} << Lines{2, 4}
                << QStringList{"1 rows are left out: none of their assigned columns has a cell (the first on line 3)."};
    }

    void fileShapesCountedOrSaid()
    {
        QFETCH(QByteArray, content);
        QFETCH(QList<QStringList>, rows);
        QFETCH(QList<int>, lines);
        QFETCH(QStringList, notes);
        // The notes write their counts in the default locale. The C locale gives 1000 without a
        // group separator, as the expected texts have it, and it must be set before the wizard
        // makes its notes.
        QLocale::setDefault(QLocale::c());
        // The last case assigns only the name: a row without a name has nothing to import.
        Fields fields = anchorFields();
        if (content.startsWith("X,Name"))
            fields = {field("name", "Name", "Name", true)};
        const QString path = writeFixture("shape.csv", content);
        Wizard w(path, fields);
        QLabel *problem = child<QLabel>(&w.wizard, "label_source_problem");
        QVERIFY2(problem->isHidden(), qPrintable(problem->text()));
        QVERIFY(w.header()->isChecked());
        // The preview counts every record of the file, including rows that are later left out for
        // lack of an assigned cell.
        const int records = rowCount(w.table("table_source"));
        QCOMPARE(child<QLabel>(&w.wizard, "label_source_rows")->text(), QStringLiteral("%1 rows").arg(records));
        QLabel *sourceNotes = child<QLabel>(&w.wizard, "label_source_notes");
        for (const QString &note : notes) {
            // The note about rows left out depends on which columns are assigned, so it cannot
            // stand under the preview yet and is looked for on the last page.
            if (!note.contains(QLatin1String("left out: none")))
                QVERIFY2(sourceNotes->text().contains(note), qPrintable(sourceNotes->text()));
        }
        if (notes.isEmpty())
            QVERIFY(sourceNotes->isHidden());
        w.wizard.next();
        QVERIFY(settled(w.wizard));
        w.wizard.next();
        QVERIFY(settled(w.wizard));
        QCOMPARE(w.wizard.currentId(), 2);
        const QString resultNotes = child<QLabel>(&w.wizard, "label_result_notes")->text();
        // Starts with the number of rows that will really be handed over, so the user sees the
        // loss before Finish.
        QVERIFY2(resultNotes.startsWith(QStringLiteral("%1 rows will be imported.").arg(rows.size())),
                 qPrintable(resultNotes));
        for (const QString &note : notes) {
            // The count of skipped comments is asked for under the preview and not again here.
            if (!note.contains(QLatin1String("comment lines")))
                QVERIFY2(resultNotes.contains(note), qPrintable(resultNotes));
        }
        w.wizard.button(QWizard::FinishButton)->click();
        // Finish does not end the wizard at once, as the rows are gathered first. Without exec()
        // the test has to wait for the result itself.
        QVERIFY(QTest::qWaitFor([&] { return w.wizard.result() == QDialog::Accepted; }, 30000));
        const QList<Field> handed = w.wizard.getRows();
        QList<QStringList> got;
        // With one field there is no loc_x, and the made-up key "nothing" yields an empty text;
        // the expected X values are cleared below to match.
        for (const Field &row : handed)
            got.append({row.value("name").toString(), row.value(fields.size() > 1 ? "loc_x" : "nothing").toString()});
        if (fields.size() == 1) {
            for (QStringList &row : rows)
                row[1].clear();
        }
        QCOMPARE(got, rows);
        // The lines run in step with the rows: entry n is the line on which row n starts, so later
        // errors can point into the file.
        QCOMPARE(w.wizard.getLines(), QVector<int>(lines.begin(), lines.end()));
        // Each data line of the file is a row handed over or said.
        QLocale::setDefault(QLocale::system());
    }

    // A column of numbers sorts by their values (9,999 before 79,963), the texts after them.
    void previewSortsNumbers()
    {
        // Compared as text, 79963 would come before 9999. By value the order is -5, 12.5, 9999,
        // 79963, and "n/a", which is no number, goes to the end.
        Wizard w(writeFixture("numbers.csv", "Name,X\nA,79963\nB,9999\nC,-5\nD,n/a\nE,12.5\n"));
        QTableView *table = w.table("table_source");
        table->sortByColumn(1, Qt::AscendingOrder);
        QVERIFY(settled(w.wizard));
        QStringList xs;
        for (int row = 0; row < rowCount(table); ++row)
            xs.append(rowTexts(table, row).at(1));
        QCOMPARE(xs, (QStringList{"-5", "12.5", "9999", "79963", "n/a"}));
    }

    // A file of one column of one-character cells: its "Imported as:" box shows the longest
    // field's title whole; the split row reads "Delimiter:".
    void oneColumnShowsTheFieldWhole()
    {
        // The contents need the width of a single letter, so the titles in the box have to set the
        // width of the column.
        Wizard w(writeFixture("one-column.csv", "a\nb\nc\n"));
        QCOMPARE(child<QLabel>(&w.wizard, "label_2")->text(), QStringLiteral("Delimiter:"));
        w.wizard.next();
        QVERIFY(settled(w.wizard));
        QTableView *table = w.table("table_assign");
        // A box filled with the titles and given the table's font serves as the measure; its size
        // hint covers the longest title together with the arrow and the frame.
        QComboBox fields;
        for (const Field &one : anchorFields())
            fields.addItem(one.value("display").toString());
        fields.setFont(table->font());
        QVERIFY2(table->columnWidth(0) >= fields.sizeHint().width(),
                 qPrintable(QStringLiteral("%1 < %2").arg(table->columnWidth(0)).arg(fields.sizeHint().width())));
    }

    // A quoted name with a line break in it is one field of one row, in the preview and in
    // the rows handed to the import.
    void quotedLineBreakStaysInItsField()
    {
        // The break inside the quotes is CR LF in the file and a plain line feed in the cell,
        // while the CR LF outside the quotes ends the row.
        Wizard w(writeFixture("multiline.csv", "Name,X,Y,Z\r\n\"Multi\r\nline\",14000,0,0\r\nHall B,1,2,3\r\n"));
        QVERIFY(w.header()->isChecked());
        QCOMPARE(tableRows(w.table("table_source")),
                 (QList<QStringList>{{"Multi\nline", "14000", "0", "0"}, {"Hall B", "1", "2", "3"}}));
        w.wizard.next();
        QVERIFY(settled(w.wizard));
        w.wizard.next();
        QVERIFY(settled(w.wizard));
        QCOMPARE(w.wizard.currentId(), 2);
        // The same text has to survive into the rows handed over, still as one cell, with 14000 as
        // the next cell and Hall B as a row of its own.
        const QList<Field> rows = w.wizard.getRows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).value("name").toString(), QStringLiteral("Multi\nline"));
        QCOMPARE(rows.at(0).value("loc_x").toString(), QStringLiteral("14000"));
        QCOMPARE(rows.at(1).value("name").toString(), QStringLiteral("Hall B"));
        QCOMPARE(rowCount(w.table("table_result")), 2);
    }

    // Columns fit their contents as if each cell were measured, up to half the wizard's
    // width, on both pages, also when a text repeats, after a change of font and for a new
    // file.
    void columnsFitTheirContents()
    {
        // Works out the width each column should have from the view's own size hints and compares
        // it with the real one. It stops at the first column that differs.
        const auto fits = [](QTableView *table) {
            QHeaderView *header = table->horizontalHeader();
            for (int column = 0; column < table->model()->columnCount(); ++column) {
                // The wider of contents and title, kept within the header's limits. The cast is
                // needed because QTableView makes sizeHintForColumn() protected, while its base
                // class has it public.
                int hint = qBound(header->minimumSectionSize(),
                                  std::max(static_cast<QAbstractItemView *>(table)->sizeHintForColumn(column),
                                           header->sectionSizeHint(column)),
                                  header->maximumSectionSize());
                // Half the window is the upper limit, except for a title that is wider itself: a
                // title is never cut for the sake of the limit.
                hint = std::min(hint, std::max(header->sectionSizeHint(column), table->window()->width() / 2));
                // A column of the column selection shows the longest field's title whole.
                if (table->objectName() == QLatin1String("table_assign")) {
                    // The same kind of box as the editor, with the empty entry and all titles, so
                    // this minimum may exceed the limit of half the window.
                    QComboBox editor;
                    editor.setFont(table->font());
                    editor.addItem(QString());
                    for (const Field &one : anchorFields())
                        editor.addItem(one.value("display").toString());
                    hint = std::max(hint, editor.sizeHint().width());
                }
                if (table->columnWidth(column) != hint) {
                    // Gives both numbers, as the QVERIFY at the call tells no more than that the
                    // widths do not fit.
                    qWarning("column %d is %d wide, its contents need %d", column, table->columnWidth(column), hint);
                    return false;
                }
            }
            return true;
        };
        const QString path = writeFixture("widths.csv", "Name,Type,Z\nA,bridge,2500\nAnchor with a long name,bridge,2500\n"
                                                        "B,anchor,2500\n");
        Wizard w(path);
        QVERIFY(fits(w.table("table_source")));
        w.wizard.next();
        QVERIFY(settled(w.wizard));
        QVERIFY(fits(w.table("table_assign")));

        // Page 1 after a change of font, and after a new file split anew on page 0.
        w.wizard.back();
        // Doubling the size makes every earlier width too small, so widths remembered for the old
        // font would be noticed on the next page.
        QFont larger = w.wizard.font();
        larger.setPointSize(larger.pointSize() * 2);
        w.wizard.setFont(larger);
        w.wizard.next();
        QVERIFY(settled(w.wizard));
        QVERIFY(fits(w.table("table_assign")));
        w.wizard.back();
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The widest text moves from the first column to the second, so keeping the old widths
        // would fail in both.
        file.write("Name,Type,Z\nA,a type with a long name,2500\nB,bridge,12500.75\n");
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(10), QFileDevice::FileModificationTime));
        file.close();
        // Going to ";" and back to "," makes the wizard look at the file twice and ends with the
        // split the test started with, now of the new content.
        child<QComboBox>(&w.wizard, "input_delimeter")->setCurrentText(QStringLiteral(";"));
        QVERIFY(settled(w.wizard));
        child<QComboBox>(&w.wizard, "input_delimeter")->setCurrentText(QStringLiteral(","));
        QVERIFY(settled(w.wizard));
        w.wizard.next();
        QVERIFY(settled(w.wizard));
        QVERIFY(fits(w.table("table_assign")));
        w.wizard.restart();
        QVERIFY(settled(w.wizard));
        // The preview is checked last, with both the larger font and the new content in place.
        QVERIFY(fits(w.table("table_source")));
    }

    // Changing the delimiter, the comment prefix or the header splits the lines read before,
    // unless the file changed since: then it is read anew, even at the same size.
    void resplitFollowsTheFile()
    {
        const QString path = writeFixture("changing.csv", "Name,X\nA,1\n");
        Wizard w(path);
        QTableView *source = w.table("table_source");
        QComboBox *delimiter = child<QComboBox>(&w.wizard, "input_delimeter");
        QCOMPARE(tableRows(source), (QList<QStringList>{{"A", "1"}}));

        // Replaces the content under the same path, so the wizard gets no hint from its input
        // field that anything has changed.
        const auto rewrite = [&path](const QByteArray &bytes, int secondsLater) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(bytes), bytes.size());
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(secondsLater), QFileDevice::FileModificationTime));
        };
        delimiter->setCurrentText(QStringLiteral(";"));
        QVERIFY(settled(w.wizard));
        // Without a ";" in the line, "A,1" is one cell: the new delimiter was applied to the same
        // content.
        QCOMPARE(tableRows(source), (QList<QStringList>{{"A,1"}}));
        // The old and the new content are both 11 bytes long, so the size alone cannot tell them
        // apart.
        rewrite("Name,X\nB,2\n", 10);
        delimiter->setCurrentText(QStringLiteral(","));
        QVERIFY(settled(w.wizard));
        QCOMPARE(tableRows(source), (QList<QStringList>{{"B", "2"}}));

        rewrite("Name,X\nC,3\nD,4\n", 20);
        // Any of the three settings has to notice the new file, so each one gets its own rewrite:
        // first the delimiter, now the prefix, then the header box.
        child<QComboBox>(&w.wizard, "input_comments")->setCurrentText(QStringLiteral("#"));
        QVERIFY(settled(w.wizard));
        QCOMPARE(tableRows(source), (QList<QStringList>{{"C", "3"}, {"D", "4"}}));

        rewrite("E,5\n", 30);
        // The file now has a single line. With the box switched off it is a row of data, and no
        // row of the earlier content may remain.
        w.header()->setChecked(false);
        QVERIFY(settled(w.wizard));
        QCOMPARE(tableRows(source), (QList<QStringList>{{"E", "5"}}));

        // Gone: the table stays as it was and Next says why.
        QVERIFY(QFile::remove(path));
        delimiter->setCurrentText(QStringLiteral(";"));
        QVERIFY(settled(w.wizard));
        // The cells are still E and 5. Had the old content been split by the new delimiter, "E,5"
        // would be one cell.
        QCOMPARE(tableRows(source), (QList<QStringList>{{"E", "5"}}));
        ScriptedPrompts prompts;
        prompts.answerMessage(QMessageBox::Ok);
        w.wizard.next();
        QVERIFY(settled(w.wizard));
        QCOMPARE(w.wizard.currentId(), 0);
        QVERIFY(prompts.calls().at(0).text.contains(QStringLiteral("cannot be read")));
    }

    // Files picked by mistake neither crash nor build endless tables.
    void badInput_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("maxColumns");
        QTest::addColumn<bool>("refused"); // Next says why it stays on the first page
        QByteArray png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0", 29);
        // Steps of 37 run through all 256 byte values, as 37 and 256 share no factor, so the 2000
        // bytes contain line ends, quotes, commas and NULs in plenty.
        for (int at = 0; at < 2000; ++at)
            png.append(char(at * 37));
        // Read, and said: not UTF-8 text, NUL characters left out.
        QTest::newRow("png") << png << TransferCSV::MaxColumns << false;
        // The length counts the NULs in: 6 bytes in the first line and 5 in the second. Without
        // them, two columns remain.
        QTest::newRow("nul bytes") << QByteArray("a\0b,c\n\0\0,1\n", 11) << 2 << false;
        // 10 * 1024 * 1024 = 10485760 commas make 10485761 empty fields in one line, far beyond
        // the limit.
        QTest::newRow("10 MB line of commas") << QByteArray(10 * 1024 * 1024, ',') << TransferCSV::MaxColumns << true;
    }

    void badInput()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, maxColumns);
        QFETCH(bool, refused);
        CapturedLog log;
        ScriptedPrompts prompts;
        prompts.answerOpenFile(writeFixture("bad.csv", content));
        if (refused) {
            // Next is tried twice below, and each refusal opens a message that needs its own
            // answer.
            prompts.answerMessage(QMessageBox::Ok);
            prompts.answerMessage(QMessageBox::Ok);
        }
        TransferCSV wizard(nullptr, {field("x", "X", "X", false)}, QString());
        int columns = -1;
        whenShown(&wizard, [&] {
            QVERIFY(settled(wizard));
            // Stays -1 if the step is not reached; a table without bounds would show up here as a
            // huge number.
            columns = child<QTableView>(&wizard, "table_source")->model()->columnCount();
            wizard.next();
            QVERIFY(settled(wizard));
            wizard.next();
            QVERIFY(settled(wizard));
            wizard.reject();
        });
        QCOMPARE(wizard.exec(), 0);
        QVERIFY(columns <= maxColumns);
        QVERIFY(wizard.getRows().isEmpty());
        if (content.size() > 1000000) {
            // 10485761 fields minus the 1000 that are read leaves 10484761. The number is written
            // through the default locale, like the one in the log.
            QVERIFY(log.warnings.join('\n').contains(
                    QStringLiteral("%1 fields are left out").arg(QLocale().toString(10484761))));
        }
        if (content.startsWith("\x89PNG")) {
            // Reading such a file is allowed, but both reasons for its odd look have to be told:
            // the encoding and the characters left out.
            const QString notes = child<QLabel>(&wizard, "label_source_notes")->text();
            QVERIFY2(notes.contains(QStringLiteral("not UTF-8 text")) && notes.contains(QStringLiteral("NUL")),
                     qPrintable(notes));
        }
    }

    // The file is read behind the window: its progress and a Stop show under the preview while
    // it lasts, and Stop, or the program told to end, stops it part-way: nothing of the file
    // shows and Next says why. The same file read to its end shows whole.
    void readingStoppedPartWay_data()
    {
        QTest::addColumn<bool>("byStop");
        QTest::newRow("stop") << true;
        QTest::newRow("program ends") << false;
    }

    void readingStoppedPartWay()
    {
        QFETCH(bool, byStop);
        // A pipe: the reading waits in its open until the test opens the other end.
        const QString path = TestEnvironment::makeTempDir("transfercsv-pipe") + QStringLiteral("/pipe.csv");
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        TransferCSV wizard(nullptr, anchorFields(), path);
        wizard.restart();
        // True directly after restart(): the reading is started there and not at some later turn
        // of the event loop.
        QVERIFY(wizard.isBusy());
        auto *progress = child<QProgressBar>(&wizard, "progress_reading");
        auto *stop = child<QPushButton>(&wizard, "button_stop_reading");
        QVERIFY(!progress->isHidden());
        QVERIFY(!stop->isHidden());
        // The reading is entered among the running jobs of the program, which is how a program
        // that wants to end can reach it.
        QVERIFY(RunningJobs::isAnyRunning());
        // Both ways ask for the stop while the reading still waits in its open, so the stop is
        // always earlier than the first byte.
        if (byStop)
            stop->click();
        else
            RunningJobs::requestStop();
        // Once the pipe's other end is open, the reading sees the stop (a write could find the
        // reading gone).
        QFile writeEnd(path);
        // This open waits in turn until the reading has opened its end, so the two sides meet
        // here.
        QVERIFY(writeEnd.open(QIODevice::WriteOnly));
        writeEnd.close();
        QVERIFY(settled(wizard));
        // The job may still be signing off when the wizard is no longer busy, so this check is
        // tried again for a while.
        QTRY_VERIFY(!RunningJobs::isAnyRunning());
        QVERIFY(progress->isHidden());
        // Nothing half-read is shown: the table has no rows, and the reason takes their place
        // under the preview.
        QCOMPARE(rowCount(child<QTableView>(&wizard, "table_source")), 0);
        QLabel *problem = child<QLabel>(&wizard, "label_source_problem");
        QVERIFY(!problem->isHidden());
        QVERIFY2(problem->text().contains(QStringLiteral("was stopped")), qPrintable(problem->text()));
        ScriptedPrompts prompts;
        prompts.answerMessage(QMessageBox::Ok);
        wizard.next();
        QCOMPARE(wizard.currentId(), 0);
        QCOMPARE(prompts.calls().size(), 1);
    }

    // Cancel while the file is read closes the wizard at once and stops the reading.
    void cancelWhileReading()
    {
        const QString path = TestEnvironment::makeTempDir("transfercsv-pipe") + QStringLiteral("/cancel.csv");
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        ScriptedPrompts prompts;
        prompts.answerOpenFile(path);
        // Just names the pipe; it is opened after the wizard has closed, so nothing can end the
        // reading before Cancel.
        QFile writeEnd(path);
        // Held by pointer so that the test can destroy the wizard before it checks that no job is
        // left.
        auto wizard = std::make_unique<TransferCSV>(nullptr, anchorFields(), QString());
        bool busy = false;
        whenShown(wizard.get(), [&] {
            busy = wizard->isBusy();
            wizard->reject();
        });
        // Returns although the reading still hangs in its open: closing must not wait for the
        // file.
        QCOMPARE(wizard->exec(), 0);
        QVERIFY(busy);
        // The reading waits in its open for the pipe's other end; then it sees the stop.
        QVERIFY(writeEnd.open(QIODevice::WriteOnly));
        writeEnd.close();
        // The reading has outlasted the closed window; with its wizard gone as well it must still
        // come to its end.
        wizard.reset();
        QTRY_VERIFY(!RunningJobs::isAnyRunning());
    }

    void cancelOnTheLastPageLeavesNoRows()
    {
        ScriptedPrompts prompts;
        prompts.answerOpenFile(hallFixture());
        TransferCSV wizard(nullptr, anchorFields(), QString());
        whenShown(&wizard, [&] {
            QVERIFY(settled(wizard));
            child<QComboBox>(&wizard, "input_delimeter")->setCurrentText(QStringLiteral(";"));
            QVERIFY(settled(wizard));
            wizard.next();
            QVERIFY(settled(wizard));
            wizard.next();
            QVERIFY(settled(wizard));
            wizard.reject();
        });
        QCOMPARE(wizard.exec(), 0);
        // The rows exist once the last page is shown, as resultRows() relies on. Cancel has to
        // drop them, so that a caller cannot import them by mistake.
        QVERIFY(wizard.getRows().isEmpty());
    }

    // A file of many short rows shows every row on each page, the pages reading one copy of
    // the file, and Finish hands each row over.
    void manyShortRows()
    {
        const int rows = 100000;
        ScriptedPrompts prompts;
        prompts.answerOpenFile(shortRowsFixture(rows));
        TransferCSV wizard(nullptr, anchorFields(), QString());
        QList<int> shown;
        QList<QStringList> lastRows;
        QList<const CsvTable *> tables;
        whenShown(&wizard, [&] {
            // The tables are in page order, so each turn of the loop looks at the page just
            // reached and then moves on.
            for (const char *name : {"table_source", "table_assign", "table_result"}) {
                QVERIFY(settled(wizard));
                QTableView *table = child<QTableView>(&wizard, name);
                shown.append(rowCount(table));
                lastRows.append(rowTexts(table, rowCount(table) - 1));
                // The bare pointer serves to compare identity: the same address on every page
                // means that the file's cells are held once and not copied per page.
                tables.append(static_cast<CsvTableModel *>(table->model())->table().get());
                if (wizard.currentId() < 2)
                    wizard.next();
            }
            // The click returns before the rows are ready. That isBusy() is true right after it
            // shows that the gathering does not block the window.
            wizard.button(QWizard::FinishButton)->click();
            // The rows are gathered first, the window answering.
            QVERIFY(wizard.isBusy());
        });
        QCOMPARE(wizard.exec(), 1);
        // The middle page has two rows more, the assignment and the names from the file.
        QCOMPARE(shown, (QList<int>{rows, rows + 2, rows}));
        // Row 99999 is 1869f in hexadecimal, filled up to 0001869f, and its X is 99999 * 10. The
        // last row proves that no page cuts the file short.
        const QStringList last{"Anchor 99999", "AABB0001869f", "ANCHOR", "999990", "300", "2500"};
        QCOMPARE(lastRows, (QList<QStringList>{last, last, last}));
        QVERIFY(tables.first());
        QCOMPARE(tables.at(1), tables.first());
        QCOMPARE(tables.at(2), tables.first());
        const QList<Field> imported = wizard.getRows();
        QCOMPARE(imported.size(), rows);
        QCOMPARE(imported.first().value("name").toString(), QStringLiteral("Anchor 0"));
        QCOMPARE(imported.last(), (Field{{"name", "Anchor 99999"}, {"mac_address", "AABB0001869f"}, {"type", "ANCHOR"},
                                         {"loc_x", "999990"}, {"loc_y", "300"}, {"loc_z", "2500"}}));
    }

    // Cancel on any page, while the file is sorted or while the rows are gathered for Finish,
    // closes the wizard at once and hands nothing over.
    void cancelledAtEachPage_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("busy"); // cancelled with the page's work under way
        QTest::newRow("data preview") << 0 << false;
        QTest::newRow("data preview, sorting") << 0 << true;
        QTest::newRow("column selection") << 1 << false;
        QTest::newRow("column selection, sorting") << 1 << true;
        QTest::newRow("preview result") << 2 << false;
        QTest::newRow("rows gathered for Finish") << 2 << true;
    }

    void cancelledAtEachPage()
    {
        QFETCH(int, page);
        QFETCH(bool, busy);
        ScriptedPrompts prompts;
        // Large enough for sorting and gathering to be still under way when the next statement
        // clicks Cancel.
        prompts.answerOpenFile(shortRowsFixture(100000));
        auto wizard = std::make_unique<TransferCSV>(nullptr, anchorFields(), QString());
        bool wasBusy = false;
        whenShown(wizard.get(), [&] {
            QVERIFY(settled(*wizard));
            while (wizard->currentId() < page) {
                // Each page must have settled before the next step, so that any work found later
                // is the work started below.
                wizard->next();
                QVERIFY(settled(*wizard));
            }
            // On the last page the work is the gathering for Finish; on the other two it is a sort
            // of that page's table.
            if (busy && page == 2)
                wizard->button(QWizard::FinishButton)->click();
            else if (busy)
                child<QTableView>(wizard.get(), page == 0 ? "table_source" : "table_assign")->sortByColumn(0, Qt::DescendingOrder);
            // Read before any event is handled, directly after the click or the sort. The
            // comparison below makes sure that the cancelled work had really begun.
            wasBusy = wizard->isBusy();
            wizard->button(QWizard::CancelButton)->click();
        });
        QCOMPARE(wizard->exec(), 0);
        QCOMPARE(wasBusy, busy);
        // Holds also for the last page and for a gathering cut off in the middle: no part of the
        // rows is left.
        QVERIFY(wizard->getRows().isEmpty());
        QVERIFY(!wizard->isBusy());
        wizard.reset();
        // Checked without waiting, unlike after a blocked pipe: by the time the wizard is
        // destroyed, its jobs have to be over.
        QVERIFY(!RunningJobs::isAnyRunning());
    }

    // A cell of 900,000 characters fits its column to half the wizard, the column's title
    // whole and in view, on each page.
    void longCellKeepsItsTitleInView()
    {
        ScriptedPrompts prompts;
        prompts.answerOpenFile(longCellFixture());
        TransferCSV wizard(nullptr, anchorFields(), QString());
        // Problems are gathered and reported at the end, so one bad page does not hide the others
        // and the wizard always reaches reject().
        QStringList failures;
        whenShown(&wizard, [&] {
            for (const char *name : {"table_source", "table_assign", "table_result"}) {
                QVERIFY(settled(wizard));
                QTableView *table = child<QTableView>(&wizard, name);
                QHeaderView *header = table->horizontalHeader();
                const int width = header->sectionSize(0);
                // Three ways to fail: wider than half the wizard, too narrow for the title, or
                // reaching past the visible part of the table.
                if (width > wizard.width() / 2 || width < header->sectionSizeHint(0)
                    || header->sectionViewportPosition(0) + width > table->viewport()->width())
                    failures.append(QStringLiteral("%1: the first column is %2 wide").arg(name).arg(width));
                if (wizard.currentId() < 2)
                    wizard.next();
            }
            wizard.reject();
        });
        QCOMPARE(wizard.exec(), 0);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
    }

    void screenshots()
    {
        const QString folder = shotsFolder();
        bool skipped = false;
        // Starts this program again as a child on a screen of 1280 by 800 and runs
        // ScreenChecks::pages() there. The folder is passed on as its argument, and a failure
        // comes back as text.
        const QString failure = runScreenCheck(QSize(1280, 800), QStringLiteral("pages"), folder, &skipped);
        // When the run was skipped, the returned text is the reason and not a failure, so this has
        // to be asked before the text is judged.
        if (skipped)
            QSKIP(qPrintable(failure));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // The picture is loaded from the file the child wrote, so the names here must stay the
        // same as in ScreenChecks. A missing or broken file gives a null image.
        QVERIFY(!QImage(QDir(folder).filePath(QStringLiteral("csv_wizard_source.png"))).isNull());
        QVERIFY(!QImage(QDir(folder).filePath(QStringLiteral("csv_wizard_assign.png"))).isNull());
        // Each check gets a child process of its own and so starts with a fresh wizard and fresh
        // prompts.
        const QString reading = runScreenCheck(QSize(1280, 800), QStringLiteral("reading"), folder, &skipped);
        QVERIFY2(reading.isEmpty(), qPrintable(reading));
        QVERIFY(!QImage(QDir(folder).filePath(QStringLiteral("csv_wizard_reading.png"))).isNull());
        const QString longCell = runScreenCheck(QSize(1280, 800), QStringLiteral("longCell"), folder, &skipped);
        QVERIFY2(longCell.isEmpty(), qPrintable(longCell));
        QVERIFY(!QImage(QDir(folder).filePath(QStringLiteral("csv_wizard_long_cell.png"))).isNull());
    }
};

namespace {
// What the child process runs in place of the normal tests; the arguments select the check and
// carry the folder for the pictures.
int runChecks(const QString &arguments)
{
    ScreenChecks checks;
    return runScreenChecks(checks, arguments);
}
}

// Names both sides: the tests for an ordinary start and runChecks() for the child. The .moc file
// is included below because the Q_OBJECT classes are defined in a .cpp file.
MORVANDE_TEST_MAIN_WITH_CHILD(TestTransferCSV, runChecks)
#include "tst_transfercsv.moc"
