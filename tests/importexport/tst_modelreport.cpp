/*
 * Tests ModelReport from its text helpers up to its dialogs. The helpers cut CSV lines into
 * fields, quote values, decode bytes into lines and join lines into records; the exports, copies
 * and imports are then driven through real Qt views. ScriptedPrompts holds the answers to file
 * choosers and message boxes and records the calls, so a test queues its answers first, triggers
 * the action, then compares recorded calls, file bytes or clipboard text. The remembered folder
 * behind SetDir and GetDir is shared by the whole process, and many tests check both when it
 * changes and when it must not.
 */
#include "importexport/modelreport.h"
#include "support/capturedlog.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableView>
#include <QTextCodec>
#include <QTreeView>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// The UTF-8 byte order mark. Exports are expected to start with it, so expected file contents are
// built as kBom plus the text.
const QByteArray kBom("\xEF\xBB\xBF");

// Gives an empty array both for an empty file and for one that cannot be opened. The checks below
// compare with non-empty content, so a file that was never written still fails them.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only if the file opened and the write took every byte. Tests wrap it in QVERIFY so that a
// broken fixture stops the test before ModelReport is blamed for it.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The folder proposed while no folder is remembered. Calling first() needs at least one location
// in the list.
QString documentsFolder()
{
    return QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).first();
}

// A table model of texts: rows of cells under the given column names.
QStandardItemModel *tableModel(const QStringList &columns, const QList<QStringList> &rows, QObject *parent)
{
    // The parent owns the model, so tests that pass a view need not delete it.
    auto *model = new QStandardItemModel(rows.size(), columns.size(), parent);
    model->setHorizontalHeaderLabels(columns);
    for (int row = 0; row < rows.size(); ++row) {
        // A row shorter than the column list is filled with empty texts, because value() gives an
        // empty string past the end: {"r0"} under three columns becomes "r0", "", "". Each cell
        // therefore has an item, and tests may call item(row, column) without a null check.
        for (int column = 0; column < columns.size(); ++column)
            model->setItem(row, column, new QStandardItem(rows.at(row).value(column)));
    }
    return model;
}

// A table view with its report attached, as the panels build them.
struct Table
{
    // The view has to be declared before the report: members are built in the order of their
    // declaration, and the report's constructor is handed the view's address.
    explicit Table(const QString &reportName = QStringLiteral("anchors.csv"))
        : report(new ModelReport(&view, reportName))
    {
    }

    void setModel(QAbstractItemModel *model) { view.setModel(model); }

    QTableView view;
    ModelReport *report;
};

// Answers the chooser with path and exports; a box that follows is answered OK.
void exportTo(ScriptedPrompts &prompts, ModelReport *report, const QString &path, bool confirmed = true)
{
    // Answers must be queued before onExport runs, since the chooser and the box open inside that
    // call and there is nobody to click them.
    prompts.answerSaveFile(path);
    if (confirmed)
        prompts.answerMessage(QMessageBox::Ok);
    report->onExport();
}

// The same small table as a spreadsheet might save it, in several encodings and line ends.
QByteArray encodedTable(const QString &form)
{
    // One quoted-free table with two umlauts, so that a wrong choice of encoding shows in the
    // first name and a wrong line end shows in the number of rows.
    const QString text = QStringLiteral("Name,X\nKöln Süd,1200\nB,2\n");
    QString lines = text;
    if (form == QLatin1String("crlf"))
        lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    else if (form == QLatin1String("cr"))
        lines.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    // Encodings are applied after the line ends are replaced. "crlf" and "cr" match none of these
    // branches and leave as plain UTF-8, so each form varies either the line ends or the encoding,
    // never both.
    if (form == QLatin1String("utf-16le")) {
        QTextCodec *codec = QTextCodec::codecForName("UTF-16LE");
        return QByteArray("\xFF\xFE", 2) + codec->fromUnicode(lines);
    }
    // Here ö and ü are one byte each (F6 and FC), which is not valid UTF-8; this lets the import
    // notice the encoding without any mark.
    if (form == QLatin1String("windows-1252"))
        return QTextCodec::codecForName("Windows-1252")->fromUnicode(lines);
    if (form == QLatin1String("utf-8 bom"))
        return kBom + lines.toUtf8();
    return lines.toUtf8();
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills a table first,
// and the slot of the same name without that ending runs once per row, fetching the columns by
// name and type.
class TestModelReport : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test and each data row. The folder is static in ModelReport, so without
    // this reset a folder remembered by one test would change the paths proposed in the next.
    void init() { ModelReport::SetDir(QString()); }

    // The delimiter is given to the parser, not guessed. Blanks around a field are dropped, and a
    // line gives one field more than it has delimiters outside quotes, so an empty line still
    // gives one empty field.
    void parseCSV_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QChar>("delimiter");
        QTest::addColumn<QStringList>("fields");
        const QChar comma(',');
        QTest::newRow("trimmed fields") << "a, b ,c" << comma << QStringList{"a", "b", "c"};
        QTest::newRow("empty line") << "" << comma << QStringList{""};
        QTest::newRow("only delimiters") << ",," << comma << QStringList{"", "", ""};
        QTest::newRow("ends with delimiter") << "a," << comma << QStringList{"a", ""};
        QTest::newRow("delimiter in quotes") << "\"x,y\",z" << comma << QStringList{"x,y", "z"};
        // A doubled quote stands for one quote even when it is the whole field, so this is not an
        // empty quoted field. It matches wrapValue, which writes a lone quote as two and an empty
        // value as nothing.
        QTest::newRow("a pair of quotes alone") << "\"\"" << comma << QStringList{"\""};
        QTest::newRow("doubled quote unquoted") << "ab\"\"cd" << comma << QStringList{"ab\"cd"};
        // An opening quote without a partner is taken as an ordinary character, and the comma
        // after it separates fields again: "open and rest, with the quote kept on the first.
        QTest::newRow("quote never closes") << "\"open,rest" << comma << QStringList{"\"open", "rest"};
        // Trimming reaches inside the quotes as well, so quoting does not protect blanks at the
        // ends of a value.
        QTest::newRow("blanks inside quotes") << "  \"  pad  \"  " << comma << QStringList{"pad"};
        // A quote inside a field is a character of it (an inch mark), a doubled one one quote.
        QTest::newRow("inch marks") << "Pole 5\" mount,c\"d,e" << comma << QStringList{"Pole 5\" mount", "c\"d", "e"};
        QTest::newRow("doubled inch mark") << "Pole 5\"\" mount,x" << comma << QStringList{"Pole 5\" mount", "x"};
        QTest::newRow("text after the closing quote") << "\"a,b\"c,d" << comma << QStringList{"a,bc", "d"};
        // The first quote opens the field, the next two are one quote character. At the end the
        // first two of the three are a character again and the last one closes, which leaves "a,b"
        // with its quotes.
        QTest::newRow("three quotes open one") << "\"\"\"a,b\"\"\",c" << comma << QStringList{"\"a,b\"", "c"};
        QTest::newRow("semicolon") << "a,b;c" << QChar(';') << QStringList{"a,b", "c"};
        QTest::newRow("tab") << "a b\tc" << QChar('\t') << QStringList{"a b", "c"};
    }

    void parseCSV()
    {
        QFETCH(QString, line);
        QFETCH(QChar, delimiter);
        QFETCH(QStringList, fields);
        QCOMPARE(ModelReport::parseCSV(line, delimiter), fields);
    }

    // A limit keeps the first fields whole and counts the rest, quoted or not.
    void parseCSVWithLimit_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("maxFields");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<int>("dropped");
        QTest::newRow("under the limit") << "a, \"b,c\" ,d" << 5 << QStringList{"a", "b,c", "d"} << 0;
        QTest::newRow("quoted field kept, rest counted") << "\"x\"\"y\",b,c,d" << 2 << QStringList{"x\"y", "b"} << 2;
        QTest::newRow("delimiters in dropped quotes") << "a,\"b,c,d\",e" << 1 << QStringList{"a"} << 2;
        // The quote never closes, so it is a plain character in the dropped part too: "c and d
        // count as two fields.
        QTest::newRow("quote open to the end") << "a,b,\"c,d" << 2 << QStringList{"a", "b"} << 2;
        // A limit of -1 means no limit. Four quotes read as two doubled ones and give two quote
        // characters, not a quoted field holding one.
        QTest::newRow("no limit") << " a ,\"\" , \"\"\"\" " << -1 << QStringList{"a", "\"", "\"\""} << 0;
    }

    void parseCSVWithLimit()
    {
        QFETCH(QString, line);
        QFETCH(int, maxFields);
        QFETCH(QStringList, fields);
        QFETCH(int, dropped);
        // Starts at a value no row expects, so a parser that leaves the count untouched when
        // nothing is dropped would fail.
        int counted = -1;
        QCOMPARE(ModelReport::parseCSV(line, QChar(','), maxFields, &counted), fields);
        QCOMPARE(counted, dropped);
    }

    // Quotes are always doubled, but the field is only put in quotes if it holds a comma or a line
    // feed. So say "hi" gets doubled quotes and no outer ones, while x"y,z gets both. Semicolons
    // and tabs need nothing, as exports separate with commas.
    void wrapValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("field");
        QTest::newRow("comma") << "a,b" << "\"a,b\"";
        QTest::newRow("quotes only") << "say \"hi\"" << "say \"\"hi\"\"";
        QTest::newRow("quote and comma") << "x\"y,z" << "\"x\"\"y,z\"";
        QTest::newRow("line feed") << "l1\nl2" << "\"l1\nl2\"";
        QTest::newRow("semicolon") << "a;b" << "a;b";
        QTest::newRow("tab") << "a\tb" << "a\tb";
        QTest::newRow("empty") << "" << "";
    }

    void wrapValue()
    {
        QFETCH(QString, value);
        QFETCH(QString, field);
        QCOMPARE(ModelReport::wrapValue(value), field);
    }

    // Whatever a cell holds (short of a line feed) reads back as it was, less its end blanks.
    void wrappedValuesReadBack()
    {
        const QString alphabet = QStringLiteral("abXY \t,;\"é");
        // The fixed seed gives the same 10000 values in each run, so a failure can be repeated.
        // Lengths run from 0 to 11, which includes the empty value.
        QRandomGenerator random(82);
        for (int round = 0; round < 10000; ++round) {
            QString value;
            const int length = random.bounded(12);
            for (int at = 0; at < length; ++at)
                value += alphabet.at(random.bounded(alphabet.size()));
            const QStringList read = ModelReport::parseCSV(ModelReport::wrapValue(value), QChar(','));
            // The parser trims, so the value is compared trimmed as well. A space, a and a quote
            // is written with the quote doubled and reads back as a and one quote. Any split at a
            // comma inside the value shows up as a second field.
            QVERIFY2(read == QStringList{value.trimmed()},
                     qPrintable(QStringLiteral("'%1' read back as '%2'").arg(value, read.join(QStringLiteral("|")))));
        }
        QCOMPARE(ModelReport::boolValue(true), QStringLiteral("true"));
        QCOMPARE(ModelReport::boolValue(false), QStringLiteral("false"));
    }

    // A file's lines become its records: a quoted field holds its line breaks and ends only at
    // its closing quote; blank and comment lines between records stay as they are.
    void joinCSVRecords_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<int>("openLine"); // 0: every field closed
        QTest::newRow("plain lines") << QStringList{"a,b", "c,d"} << QStringList{"a,b", "c,d"} << 0;
        QTest::newRow("field over two lines") << QStringList{"\"Multi", "line\",14000,0,0", "Next,1"}
                                              << QStringList{"\"Multi\nline\",14000,0,0", "Next,1"} << 0;
        // Each break inside the quotes is put back as one line feed, so the blank line is kept as
        // two in a row.
        QTest::newRow("blank line inside quotes") << QStringList{"x,\"a", "", "b\""} << QStringList{"x,\"a\n\nb\""} << 0;
        // In the second line the three quotes are one doubled quote and then the closing one.
        // Taking the first of them as the closing quote would still join these lines, but the
        // pairs have to be skipped to find the real end.
        QTest::newRow("doubled quote does not close") << QStringList{"\"say \"\"hi", "there\"\"\",2"}
                                                      << QStringList{"\"say \"\"hi\nthere\"\"\",2"} << 0;
        // The comment line has a quote in it, which must not open a field and swallow the line
        // after it.
        QTest::newRow("comment with a quote") << QStringList{"// don't \"quote", "a,b"}
                                              << QStringList{"// don't \"quote", "a,b"} << 0;
        // Inch marks open nothing: four lines stay four records.
        QTest::newRow("inch marks") << QStringList{"P1,Pole 5\" mount,1", "P2,x,2", "P3,Pole 6\" mount,3", "P4,y,4"}
                                    << QStringList{"P1,Pole 5\" mount,1", "P2,x,2", "P3,Pole 6\" mount,3", "P4,y,4"}
                                    << 0;
        // A quote that never closes is read as a character: the lines after it are records.
        QTest::newRow("ends inside quotes") << QStringList{"a,b", "\"open,1", "more", "x,y"}
                                            << QStringList{"a,b", "\"open,1", "more", "x,y"} << 2;
        QTest::newRow("open quote after a quoted break")
                << QStringList{"\"multi", "line\",\"open", "next"} << QStringList{"\"multi\nline\",\"open", "next"} << 2;
    }

    void joinCSVRecords()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, records);
        QFETCH(int, openLine);
        QStringList joined;
        int open = 0;
        // The result is true only when every quoted field closed. On failure the records are still
        // filled in, so both outcomes are compared in full.
        QCOMPARE(ModelReport::joinCSVRecords(lines, QStringLiteral("//"), &joined, &open), openLine == 0);
        QCOMPARE(open, openLine);
        QCOMPARE(joined, records);
    }

    // A value with a line break, quoted on export, spans two lines of the file and reads back whole.
    // The lines of a file end at a line feed, a carriage return or both, mixed as they come.
    void lineEnds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("line feeds") << QByteArray("a\nb\n") << QStringList{"a", "b"};
        QTest::newRow("carriage returns") << QByteArray("a\rb\r") << QStringList{"a", "b"};
        QTest::newRow("both") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
        // Two carriage returns are two line ends, while a carriage return directly before a line
        // feed is one. So \r\r gives a blank line after a, and it takes \r\n\r\n to give one after
        // c.
        QTest::newRow("mixed, blank lines kept") << QByteArray("a\r\rb\n\nc\r\n\r\nd") << QStringList{"a", "", "b", "", "c", "", "d"};
        // Decoding knows nothing of quotes and cuts the quoted field in two. Putting it together
        // again is left to joinCSVRecords.
        QTest::newRow("carriage return with a line feed inside quotes")
                << QByteArray("h\r\"x\ny\",1\r") << QStringList{"h", "\"x", "y\",1"};
        QTest::newRow("nothing") << QByteArray() << QStringList{};
    }

    void lineEnds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QCOMPARE(ModelReport::decodeCSVLines(bytes), lines);
    }

    // A file is read in one encoding where it can be: UTF-8, or an 8-bit file as Windows-1252;
    // a UTF-8 file with a byte that is not keeps its characters, that byte read as Windows-1252.
    void encodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("eightBit");
        QTest::addColumn<int>("firstEightBitLine");
        QTest::newRow("utf-8") << QByteArray("Z\xC3\xBCrich\nx") << QStringList{QStringLiteral("Zürich"), "x"} << false << 0;
        QTest::newRow("windows-1252") << QByteArray("a\nZ\xFCrich \x80") << QStringList{"a", QStringLiteral("Zürich €")} << true
                                      << 2;
        QTest::newRow("one byte not utf-8")
                << QByteArray("Z\xC3\xBCrich\nb\nM\xFCnchen") << QStringList{QStringLiteral("Zürich"), "b", QStringLiteral("München")}
                << false << 3;
        // The last byte C3 starts a two-byte character that never comes, and is read as
        // Windows-1252 instead. The decoder can only know this once finish is called.
        QTest::newRow("utf-8 cut inside a character") << QByteArray("\xC3\xBC\n\xC3") << QStringList{QStringLiteral("ü"), QStringLiteral("Ã")}
                                                      << false << 2;
        // The length is passed because the constructor would otherwise stop at the first nul and
        // keep only "a".
        QTest::newRow("nul characters left out") << QByteArray("a\0b\n\0\0c", 7) << QStringList{"ab", "c"} << false << 0;
    }

    void encodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QFETCH(bool, eightBit);
        QFETCH(int, firstEightBitLine);
        // Read whole and a byte at a time, a character or a line end cut anywhere.
        for (int piece : {int(bytes.size()), 1, 2}) {
            ModelReport::LineDecoder decoder;
            QStringList read;
            // The last piece may be shorter than the rest: 7 bytes in pieces of 2 end with a piece
            // of 1, which qMin takes care of.
            for (int at = 0; at < bytes.size(); at += piece)
                decoder.add(bytes.constData() + at, qMin(piece, int(bytes.size()) - at), &read);
            // Must come after the last add, because only then is a held-back byte or a last line
            // without an end given out.
            decoder.finish(&read);
            QCOMPARE(read, lines);
            QCOMPARE(decoder.isEightBit(), eightBit);
            QCOMPARE(decoder.firstEightBitLine(), firstEightBitLine);
            QCOMPARE(decoder.isMixed(), !eightBit && firstEightBitLine > 0);
            if (bytes.contains('\0'))
                QCOMPARE(decoder.firstNulLine(), 1);
        }
    }

    // A value with a line break, quoted on export, spans two lines of the file and reads back whole.
    void valueWithLineBreakReadsBack()
    {
        // Holds everything that needs care at once: a line feed, a comma, and a quote as the last
        // character, which puts three quotes in a row before the next delimiter.
        const QString value = QStringLiteral("first line\nsecond, with a comma \"quoted\"");
        const QString line = ModelReport::wrapValue(value) + QStringLiteral(",next");
        QStringList records;
        QVERIFY(ModelReport::joinCSVRecords(line.split(QLatin1Char('\n')), QString(), &records));
        QCOMPARE(records.size(), 1);
        QCOMPARE(ModelReport::parseCSV(records.first(), QChar(',')), (QStringList{value, "next"}));
    }

    // With the vertical header shown, a first column headed # carries the row numbers. The last
    // row, which is blank and headed *, is expected to give no line and not to be counted, hence 3
    // items from 4 rows. No line feed follows the last line.
    void tableExport()
    {
        ScriptedPrompts prompts;
        Table table;
        auto *model = tableModel({"Name", "X"}, {{"A1", "1200"}, {"B,2", "0"}, {"C", "5"}, {"", ""}}, &table.view);
        model->setVerticalHeaderItem(3, new QStandardItem(QStringLiteral("*")));
        table.setModel(model);
        const QString folder = TestEnvironment::makeTempDir("table-export");
        const QString path = folder + "/anchors.csv";
        exportTo(prompts, table.report, path);

        QCOMPARE(readBytes(path), kBom + "#,Name,X\n1,A1,1200\n2,\"B,2\",0\n3,C,5");
        // One call for the chooser and one for the closing box; the index 1 below relies on this
        // order.
        QCOMPARE(prompts.calls().size(), 2);
        const ScriptedPrompts::Call box = prompts.calls().at(1);
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.title, QStringLiteral("Export"));
        QCOMPARE(box.text, QStringLiteral("3 items were successfully saved in \"%1\".").arg(path));
        QCOMPARE(box.parent, &table.view);
        QCOMPARE(ModelReport::GetDir(), folder);
    }

    // Another program's CSV reader reads the cells as the table shows them.
    void spreadsheetReadsTheExport()
    {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        // Skipped, not failed, where no interpreter is found, since the test says nothing about
        // ModelReport there.
        if (python.isEmpty())
            QSKIP("python3 is not installed");
        ScriptedPrompts prompts;
        Table table;
        const QList<QStringList> rows{{"", "B,2"}, {"x\"y,z", "l1\nl2"}, {"plain", "é"}};
        table.setModel(tableModel({"First", "Second"}, rows, &table.view));
        // Leaves the row number column out, so the file holds just the cells that are compared.
        table.view.verticalHeader()->hide();
        const QString path = TestEnvironment::makeTempDir("python") + "/cells.csv";
        exportTo(prompts, table.report, path);

        QProcess reader;
        // The utf-8-sig codec takes off the byte order mark, which would otherwise stick to
        // "First". The empty newline argument leaves line breaks inside quotes to the csv module.
        // json.dumps writes é as an ASCII escape, so the encoding of the output pipe does not
        // matter.
        reader.start(python, {"-c", "import csv, json, sys\n"
                                    "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                                    "    sys.stdout.write(json.dumps(list(csv.reader(f))))\n",
                              path});
        QVERIFY(reader.waitForFinished(30000));
        QCOMPARE(reader.exitCode(), 0);
        QJsonArray expected{QJsonArray{"First", "Second"}};
        for (const QStringList &row : rows)
            expected.append(QJsonArray::fromStringList(row));
        QCOMPARE(QJsonDocument::fromJson(reader.readAllStandardOutput()).array(), expected);
    }

    void exportedCells_data()
    {
        QTest::addColumn<bool>("hiddenRows");
        QTest::addColumn<bool>("hiddenColumns");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("hidden left out") << false << false << QByteArray("Y,Z\nb,export 1\nc,export 2");
        QTest::newRow("hidden rows") << true << false << QByteArray("Y,Z\nb,export 1\nf,export 3\nc,export 2");
        QTest::newRow("hidden columns") << false << true << QByteArray("X,Y,Z\na,b,export 1\nd,c,export 2");
        QTest::newRow("both") << true << true
                              << QByteArray("X,Y,Z\na,b,export 1\ne,f,export 3\nd,c,export 2");
    }

    // A cell answering the export role is written with that value; hidden rows and columns
    // go only when asked for.
    void exportedCells()
    {
        QFETCH(bool, hiddenRows);
        QFETCH(bool, hiddenColumns);
        QFETCH(QByteArray, content);
        ScriptedPrompts prompts;
        Table table;
        // The displayed text and the export value differ in each row, so a file with "shown 1" in
        // it would mean that the display text was written.
        auto *model = tableModel({"X", "Y", "Z"}, {{"a", "b", "shown 1"}, {"e", "f", "shown 3"}, {"d", "c", "shown 2"}},
                                 &table.view);
        model->item(0, 2)->setData(QStringLiteral("export 1"), ModelReport::ExportRole);
        model->item(1, 2)->setData(QStringLiteral("export 3"), ModelReport::ExportRole);
        model->item(2, 2)->setData(QStringLiteral("export 2"), ModelReport::ExportRole);
        table.setModel(model);
        table.view.verticalHeader()->hide();
        // Hiding comes after setModel, because the view has no rows or columns to hide before it
        // has a model.
        table.view.setRowHidden(1, true);
        table.view.setColumnHidden(0, true);
        table.report->setShowHiddenRows(hiddenRows);
        table.report->setShowHiddenColumns(hiddenColumns);
        const QString path = TestEnvironment::makeTempDir("cells") + "/cells.csv";
        exportTo(prompts, table.report, path);
        QCOMPARE(readBytes(path), kBom + content);
    }

    // A line without a mark gets one, a line that has one keeps just that, and a line feed of its
    // own does not become a blank line. The header is set once and exported twice: if marks were
    // added to the stored lines, the second file would show ##.
    void headerLinesAreMarkedOnce()
    {
        ScriptedPrompts prompts;
        Table table;
        table.setModel(tableModel({"N"}, {{"a"}}, &table.view));
        table.view.verticalHeader()->hide();
        table.report->setHeader({"Site: Hall", "#Marked\n"});
        const QString folder = TestEnvironment::makeTempDir("header-lines");
        for (const char *name : {"first.csv", "second.csv"}) {
            exportTo(prompts, table.report, folder + '/' + name);
            QCOMPARE(readBytes(folder + '/' + name), kBom + "#Site: Hall\n#Marked\nN\na");
        }
    }

    // A hidden row takes its subtree along; deeper rows are indented; the box counts data lines.
    void treeExport_data()
    {
        QTest::addColumn<bool>("hiddenRows");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("count");
        // Each level adds two blanks, and they stand before the opening quote. The parser drops
        // blanks around a quoted field, so the indented "A,x" still reads as one field.
        QTest::newRow("hidden left out") << false << QByteArray("Name,Value\nA,1\n  A1,2\n    \"A,x\",3") << 3;
        QTest::newRow("hidden rows") << true << QByteArray("Name,Value\nA,1\n  A1,2\n    \"A,x\",3\nB,4\n  B1,5") << 5;
    }

    void treeExport()
    {
        QFETCH(bool, hiddenRows);
        QFETCH(QByteArray, content);
        QFETCH(int, count);
        ScriptedPrompts prompts;
        QTreeView view;
        auto *report = new ModelReport(&view, QStringLiteral("tree.csv"));
        QStandardItemModel model;
        model.setHorizontalHeaderLabels({"Name", "Value"});
        QList<QStandardItem *> a{new QStandardItem("A"), new QStandardItem("1")};
        QList<QStandardItem *> a1{new QStandardItem("A1"), new QStandardItem("2")};
        // Children hang on the item in column 0, the place where a tree view looks for them.
        // Nothing is expanded in this view, yet the deeper rows are expected in the file: the
        // export follows the model, not what is unfolded.
        a1.first()->appendRow({new QStandardItem("A,x"), new QStandardItem("3")});
        a.first()->appendRow(a1);
        QList<QStandardItem *> b{new QStandardItem("B"), new QStandardItem("4")};
        b.first()->appendRow({new QStandardItem("B1"), new QStandardItem("5")});
        model.appendRow(a);
        model.appendRow(b);
        view.setModel(&model);
        // Hides B at the top level. B1 is not hidden itself and must still go with it, which makes
        // the count 3 instead of 5.
        view.setRowHidden(1, QModelIndex(), true);
        report->setShowHiddenRows(hiddenRows);
        const QString path = TestEnvironment::makeTempDir("tree") + "/tree.csv";
        exportTo(prompts, report, path);
        QCOMPARE(readBytes(path), kBom + content);
        QCOMPARE(prompts.calls().last().text, QStringLiteral("%1 items were successfully saved in \"%2\".").arg(count).arg(path));
    }

    void saveProposals()
    {
        ScriptedPrompts prompts;
        Table table;
        table.setModel(tableModel({"N"}, {{"a"}}, &table.view));
        // Cancels the chooser and gives back the path it had proposed. If there was not exactly
        // one call it gives a text that no path equals, so an unexpected box makes the comparison
        // fail.
        const auto proposal = [&] {
            prompts.answerSaveFile(QString());
            prompts.clearCalls();
            table.report->onExport();
            return prompts.calls().size() == 1 ? prompts.calls().first().path : QStringLiteral("(not one call)");
        };
        // With nothing remembered the proposal is the documents folder and the report's name.
        // Cancelling must not store that folder.
        QCOMPARE(proposal(), documentsFolder() + QDir::separator() + "anchors.csv");
        QCOMPARE(ModelReport::GetDir(), QString());

        const QString folder = TestEnvironment::makeTempDir("proposals");
        // A completed export remembers its folder, and the next proposal joins that folder with
        // the report's own name, not with the x.csv just written.
        exportTo(prompts, table.report, folder + "/x.csv");
        QCOMPARE(proposal(), folder + QDir::separator() + "anchors.csv");
        QCOMPARE(prompts.calls().first().filter, QStringLiteral("CSV (*.csv);;All files (*.*)"));

        // This remembered path is expected back exactly as it was set, without anchors.csv added
        // to it, unlike the plain folder above.
        ModelReport::SetDir(folder + "/exports_csv");
        QCOMPARE(proposal(), folder + "/exports_csv");

        ModelReport::SetDir(folder);
        // The braces matter: with round brackets this line would declare a function instead of a
        // table.
        Table unnamed{QString()};
        unnamed.setModel(tableModel({"N"}, {{"a"}}, &unnamed.view));
        // The & marks a shortcut letter and [*] is Qt's place for the modified sign, so neither is
        // part of the title as shown. The colon and the slash do not go into the file name, and no
        // doubled blanks are left.
        unnamed.view.setWindowTitle(QStringLiteral("&Zones: Hall/1 [*]"));
        prompts.answerSaveFile(QString());
        prompts.clearCalls();
        unnamed.report->onExport();
        // A table without a report name is proposed under the title it is shown with.
        QCOMPARE(prompts.calls().first().path, folder + QDir::separator() + "Zones Hall 1.csv");
        // No answer: nothing written, nothing remembered.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"x.csv"});
        QCOMPARE(ModelReport::GetDir(), folder);
    }

    // A copied table keeps its grid: an unselected cell in a copied row leaves an empty field, as
    // r1 does. Numbers count the copied lines, so model rows 1 and 4 become 1 and 2. A checked box
    // is written after the text, as in c1 (True), or alone when the cell has no text.
    void tableCopy()
    {
        Table table;
        auto *model = tableModel({"Name", "X", "Y"},
                                 {{"r0"}, {"r1", "b,1", "c1"}, {"r2"}, {"r3", "hid"}, {"", "b4", "c4"}, {"r5"}},
                                 &table.view);
        model->item(1, 2)->setCheckable(true);
        model->item(1, 2)->setCheckState(Qt::Checked);
        model->item(4, 0)->setCheckable(true);
        model->item(4, 0)->setCheckState(Qt::Checked);
        table.setModel(model);
        table.view.setRowHidden(3, true);
        QItemSelectionModel *selection = table.view.selectionModel();
        // Selected out of order, to show that the copy follows the table. The cell in row 3 is
        // selected too, but its row is hidden and must not appear.
        for (const auto &cell : QList<QPair<int, int>>{{4, 0}, {1, 2}, {1, 1}, {3, 1}, {4, 1}})
            selection->select(model->index(cell.first, cell.second), QItemSelectionModel::Select);
        QApplication::clipboard()->setText(QStringLiteral("before"));
        table.report->onCopy();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("#,Name,X,Y\n"
                                                                   "1,,\"b,1\",c1 (True)\n"
                                                                   "2,True,b4,"));
        // The first column alone, the box in a plain cell.
        selection->clearSelection();
        selection->select(model->index(4, 0), QItemSelectionModel::Select);
        table.view.horizontalHeader()->hide();
        table.report->onCopy();
        // Without a horizontal header there is no heading line, and columns in which nothing is
        // selected add no commas.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("1,True"));
    }

    // Unlike a table, a tree copies only the selected cells of a row and leaves no gap for the
    // others: p0c comes right after p0a although B lies between them. The child c1b stands between
    // its parent's row and p1a, without indentation.
    void treeCopy()
    {
        QTreeView view;
        auto *report = new ModelReport(&view, QString());
        QStandardItemModel model;
        model.setHorizontalHeaderLabels({"A", "B", "C"});
        QList<QStandardItem *> p0{new QStandardItem("p0a"), new QStandardItem("p0b"), new QStandardItem("p0c")};
        p0.first()->appendRow({new QStandardItem("c0a"), new QStandardItem("c0b"), new QStandardItem("c0c")});
        p0.first()->appendRow({new QStandardItem("c1a"), new QStandardItem("c1b"), new QStandardItem("c1c")});
        model.appendRow(p0);
        model.appendRow({new QStandardItem("p1a"), new QStandardItem("p1b"), new QStandardItem("p1c")});
        view.setModel(&model);
        const QModelIndex first = model.index(0, 0);
        // Selected in an order of their own: the copy follows the tree.
        for (const QModelIndex &index : {model.index(1, 0), model.index(1, 1, first), model.index(0, 2), first})
            view.selectionModel()->select(index, QItemSelectionModel::Select);
        report->onCopy();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("#,A,B,C\n1,p0a,p0c\n2,c1b\n3,p1a"));
    }

    void actionsAndShortcuts()
    {
        ScriptedPrompts prompts;
        QWidget window;
        auto *table = new QTableView(&window);
        auto *other = new QTableView(&window);
        auto *report = new ModelReport(table, QStringLiteral("t.csv"));
        auto *model = tableModel({"N"}, {{"cell"}}, table);
        table->setModel(model);
        table->selectionModel()->select(model->index(0, 0), QItemSelectionModel::Select);
        window.show();
        QApplication::setActiveWindow(&window);
        // Shortcuts are only matched in the active window, so the keys below would do nothing
        // without this wait.
        QVERIFY(QTest::qWaitForWindowActive(&window));

        QAction *exportAction = table->findChild<QAction *>(QStringLiteral("action_export_into_csv"));
        QVERIFY(exportAction);
        QCOMPARE(report->findChild<QAction *>(QStringLiteral("action_copy_to_clipboard"))->shortcut(),
                 QKeySequence(Qt::Key_F4));
        QSignalSpy exports(exportAction, &QAction::triggered);

        QApplication::clipboard()->setText(QStringLiteral("before"));
        // Focus on a neighbouring view in the same window must trigger neither action. Otherwise
        // two views with reports in one window would compete for the same keys.
        other->setFocus();
        QTest::keyClick(other, Qt::Key_F4);
        QTest::keyClick(other, Qt::Key_F7);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
        QCOMPARE(exports.count(), 0);

        table->setFocus();
        QTest::keyClick(table, Qt::Key_F4);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("#,N\n1,cell"));
        // The chooser opens while the key press is being handled, so its answer has to be there
        // first.
        prompts.answerSaveFile(QString());
        QTest::keyClick(table, Qt::Key_F7);
        QCOMPARE(exports.count(), 1);

        QMenu menu;
        QCOMPARE(ModelReport::addActionInMenu(&menu, table, QStringLiteral("action_copy_to_clipboard"))->text(),
                 QStringLiteral("Copy to Clipboard"));
        QCOMPARE(ModelReport::addActionInMenu(&menu, table, QStringLiteral("action_export_into_csv")), exportAction);
        // A view without a report has no such action: the result is null and the menu stays at the
        // two entries added before.
        QVERIFY(!ModelReport::addActionInMenu(&menu, other, QStringLiteral("action_export_into_csv")));
        QCOMPARE(menu.actions().size(), 2);

        // Without a model there is nothing to copy and the clipboard keeps what it had.
        QTableView bare;
        auto *bareReport = new ModelReport(&bare, QString());
        QApplication::clipboard()->setText(QStringLiteral("kept"));
        bareReport->onCopy();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));
    }

    // Column names match in any case, so "name" in the file serves for NAME and only Y is
    // reported. The same text goes to the log as an error. None of the failed or cancelled imports
    // may change the remembered folder.
    void importMissingColumn()
    {
        ScriptedPrompts prompts;
        CapturedLog log;
        QWidget parent;
        const QString path = TestEnvironment::makeTempDir("import-missing") + "/in.csv";
        QVERIFY(writeBytes(path, "name,X\nA,1\n"));
        ModelReport::SetDir(QStringLiteral("/earlier"));
        prompts.answerOpenFile(path);
        prompts.answerMessage(QMessageBox::Cancel);
        QVERIFY(ModelReport::importFromCSV(&parent, {"NAME", "Y"}, {}).isEmpty());
        const ScriptedPrompts::Call chooser = prompts.calls().at(0);
        QCOMPARE(chooser.title, QStringLiteral("Import CSV"));
        QCOMPARE(chooser.path, QStringLiteral("/earlier"));
        QCOMPARE(chooser.filter, QStringLiteral("CSV file (*.csv);;All files (*.*)"));
        const ScriptedPrompts::Call warning = prompts.calls().at(1);
        QCOMPARE(warning.icon, QMessageBox::Warning);
        QCOMPARE(warning.title, QStringLiteral("Import CSV"));
        QCOMPARE(warning.text, QStringLiteral("The selected file does not have the required columns: Y"));
        QCOMPARE(log.errors, QStringList{warning.text});
        QCOMPARE(ModelReport::GetDir(), QStringLiteral("/earlier"));

        // A file that cannot be read says so; a cancelled chooser gives nothing silently.
        prompts.clearCalls();
        prompts.answerOpenFile(path + ".gone");
        prompts.answerMessage(QMessageBox::Cancel);
        QVERIFY(ModelReport::importFromCSV(&parent, {"NAME"}, {}).isEmpty());
        QCOMPARE(prompts.calls().at(1).text, "Error, unable to open file for importing\n'" + path + ".gone'");
        prompts.answerOpenFile(QString());
        QVERIFY(ModelReport::importFromCSV(&parent, {"NAME"}, {}).isEmpty());
        // Two calls for the unreadable file, chooser and box, and one for the cancelled chooser,
        // which is followed by no box.
        QCOMPARE(prompts.calls().size(), 3);
        QCOMPARE(ModelReport::GetDir(), QStringLiteral("/earlier"));
    }

    void importRows()
    {
        ScriptedPrompts prompts;
        QWidget parent;
        const QString folder = TestEnvironment::makeTempDir("import-rows");
        // Holds a record without its second field, a line of blanks, a line starting with #, a
        // column nobody asked for, and a quoted field with blanks around it.
        QVERIFY(writeBytes(folder + "/in.csv", "Name,x,Extra\nA,1\nB\n   \n#C,3\n\"D,d\" , 4 ,more\n"));
        prompts.answerOpenFile(folder + "/in.csv");
        const QVariantList rows = ModelReport::importFromCSV(&parent, {"NAME"}, {"X", "Missing"});
        // Keys are spelled as the caller asked for them, NAME and X, not as the file has them. A
        // value that a record lacks leaves its key out: B has no X at all. An absent optional
        // column is no error, and the blank and # lines give no row.
        QCOMPARE(rows, (QVariantList{QVariantHash{{"NAME", "A"}, {"X", "1"}}, QVariantHash{{"NAME", "B"}},
                                     QVariantHash{{"NAME", "D,d"}, {"X", "4"}}}));
        QCOMPARE(ModelReport::GetDir(), folder);
    }

    void importEncodings_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("eightBit");
        for (const char *form : {"utf-8", "utf-8 bom", "crlf", "utf-16le", "cr"})
            QTest::newRow(form) << QString::fromLatin1(form) << false;
        QTest::newRow("windows-1252") << "windows-1252" << true;
    }

    // All forms must give the same two rows. Only the 8-bit one logs a warning, as its encoding
    // was concluded from the bytes, and the warning has to name the file.
    void importEncodings()
    {
        QFETCH(QString, form);
        QFETCH(bool, eightBit);
        ScriptedPrompts prompts;
        CapturedLog log;
        QWidget parent;
        const QString path = TestEnvironment::makeTempDir("encodings") + "/table.csv";
        QVERIFY(writeBytes(path, encodedTable(form)));
        prompts.answerOpenFile(path);
        const QVariantList rows = ModelReport::importFromCSV(&parent, {"Name", "X"}, {});
        QCOMPARE(rows, (QVariantList{QVariantHash{{"Name", QStringLiteral("Köln Süd")}, {"X", "1200"}},
                                     QVariantHash{{"Name", "B"}, {"X", "2"}}}));
        QCOMPARE(log.warnings.size(), eightBit ? 1 : 0);
        if (eightBit)
            QVERIFY(log.warnings.first().contains(path));
    }

    void exportLines()
    {
        ScriptedPrompts prompts;
        QWidget parent;
        const QString folder = TestEnvironment::makeTempDir("lines");
        ModelReport::SetDir(folder);
        prompts.answerSaveFile(folder + "/s.csv");
        // Given lines are joined by line feeds, with none after the last. The result tells a
        // finished export from a cancelled one, and cancelling leaves the earlier file as it was.
        QVERIFY(ModelReport::exportIntoCSV(&parent, "s.csv", {"a", "b"}));
        QCOMPARE(prompts.calls().first().path, folder + QDir::separator() + "s.csv");
        QCOMPARE(readBytes(folder + "/s.csv"), kBom + "a\nb");
        prompts.answerSaveFile(QString());
        QVERIFY(!ModelReport::exportIntoCSV(&parent, "s.csv", {"c"}));
        QCOMPARE(readBytes(folder + "/s.csv"), kBom + "a\nb");
    }

    // A path below a regular file cannot be opened, even by root.
    void exportIntoAPathThatCannotBeOpened()
    {
        ScriptedPrompts prompts;
        Table table;
        table.setModel(tableModel({"N"}, {{"a"}}, &table.view));
        const QString file = TestEnvironment::makeTempDir("below-file") + "/plain";
        QVERIFY(writeBytes(file, "x"));
        const QString path = file + "/x.csv";
        ModelReport::SetDir(QStringLiteral("/earlier"));
        // Queued by hand and not through exportTo, because the box that comes here is a warning
        // whose only button is Cancel.
        prompts.answerSaveFile(path);
        prompts.answerMessage(QMessageBox::Cancel);
        table.report->onExport();
        QCOMPARE(prompts.calls().size(), 2);
        const ScriptedPrompts::Call warning = prompts.calls().at(1);
        QCOMPARE(warning.icon, QMessageBox::Warning);
        QCOMPARE(warning.title, QStringLiteral("Export"));
        QCOMPARE(warning.text, "Error, unable to open file for exporting\n'" + path + "'");
        QCOMPARE(warning.buttons, QMessageBox::StandardButtons(QMessageBox::Cancel));
        QCOMPARE(ModelReport::GetDir(), QStringLiteral("/earlier"));
    }

    // A write that stops midway (here a file-size limit) is a failure, and the file that was
    // there keeps its bytes.
    void exportThatCannotBeCompleted_data()
    {
        QTest::addColumn<bool>("view");
        QTest::newRow("view export") << true;
        QTest::newRow("given lines") << false;
    }

    void exportThatCannotBeCompleted()
    {
        QFETCH(bool, view);
        ScriptedPrompts prompts;
        Table table;
        QList<QStringList> rows;
        QStringList lines;
        const QString cell(40, QLatin1Char('v'));
        // Both exports must pass the limit of 65536 bytes set below. The given lines alone make
        // 4000 times 40 characters and 3999 line feeds, 163999 bytes, and the view writes more
        // than three times that.
        for (int row = 0; row < 4000; ++row) {
            rows.append({cell, cell, cell});
            lines.append(cell);
        }
        table.setModel(tableModel({"A", "B", "C"}, rows, &table.view));
        const QString folder = TestEnvironment::makeTempDir("size-limit");
        const QString path = folder + "/big.csv";
        // Written before the limit is lowered; this is the content that has to survive the failed
        // export.
        QVERIFY(writeBytes(path, "previous"));
        ModelReport::SetDir(QStringLiteral("/earlier"));
        prompts.answerSaveFile(path);
        prompts.answerMessage(QMessageBox::Cancel);

        // Passing the limit raises this signal, which ends the process by default. Ignored, it
        // lets the write fail with an error that ModelReport can report.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit previousLimit{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
        rlimit limit = previousLimit;
        // Only the soft limit is lowered. The hard one stays, so the old value can be set again
        // without special rights.
        limit.rlim_cur = 64 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        bool written = true;
        if (view)
            table.report->onExport();
        else
            written = ModelReport::exportIntoCSV(&table.view, "big.csv", lines);
        // Limit and handler go back before any check is made. A failed check leaves the function
        // at once, and the limit would then hold for all tests after it.
        setrlimit(RLIMIT_FSIZE, &previousLimit);
        std::signal(SIGXFSZ, previousHandler);

        if (!view)
            QVERIFY(!written);
        QCOMPARE(prompts.calls().size(), 2);
        QCOMPARE(prompts.calls().at(1).icon, QMessageBox::Warning);
        QCOMPARE(prompts.calls().at(1).text, "Error, unable to open file for exporting\n'" + path + "'");
        QCOMPARE(readBytes(path), QByteArray("previous"));
        // No second file, such as a half-written copy, may be left visible next to the old one.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"big.csv"});
        QCOMPARE(ModelReport::GetDir(), QStringLiteral("/earlier"));
    }
};

// The class is declared in a source file, so its moc output has to be included below it; Qt Test
// finds the slots through that meta-object.
MORVANDE_TEST_MAIN(TestModelReport)
#include "tst_modelreport.moc"
