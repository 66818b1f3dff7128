#include "importexport/csvreadthread.h"
#include "importexport/modelreport.h"
#include "support/testenvironment.h"

#include <QFile>
#include <QSemaphore>
#include <QTextCodec>
#include <QtTest>

namespace {

QString writeFixture(const QString &name, const QByteArray &bytes)
{
    const QString path = TestEnvironment::makeTempDir("csvreadthread") + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// What the reader gives, worked out from the whole file at once: its lines, its records, each
// record trimmed, blank and comment records skipped, the others split.
struct Expected
{
    QList<QStringList> rows;
    int columns = 0;
    int dropped = 0;
    int comments = 0;
    int openLine = 0;
    bool eightBit = false;
};

Expected readWhole(const QByteArray &bytes, QChar delimiter, const QString &comment, int maxColumns)
{
    Expected expected;
    const QStringList lines = ModelReport::decodeCSVLines(bytes, &expected.eightBit);
    QStringList records;
    ModelReport::joinCSVRecords(lines, comment, &records, &expected.openLine,
                                delimiter.isNull() ? QChar() : delimiter);
    for (const QString &raw : qAsConst(records)) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (!comment.isEmpty() && line.startsWith(comment)) {
            ++expected.comments;
            continue;
        }
        int lost = 0;
        const QStringList row = delimiter.isNull() ? QStringList{line}
                                                   : ModelReport::parseCSV(line, delimiter, maxColumns, &lost);
        expected.dropped += lost;
        expected.columns = std::max(expected.columns, int(row.size()));
        expected.rows.append(row);
    }
    return expected;
}

QByteArray encoded(const char *codec, const QString &text, const QByteArray &mark = QByteArray())
{
    return mark + QTextCodec::codecForName(codec)->fromUnicode(text);
}

// A file a piece of which is read at a time; stop, when given, runs after the reader has
// read at least stopAfter bytes.
std::unique_ptr<CsvReadThread> runReader(const QString &path, int pieceBytes, QChar delimiter = QLatin1Char(','),
                                         const QString &comment = QStringLiteral("//"), int maxColumns = 1000)
{
    auto reader = std::make_unique<CsvReadThread>(path, delimiter, comment, maxColumns);
    reader->setPieceBytes(pieceBytes);
    reader->start();
    reader->wait();
    return reader;
}

// The records the reader split, taken from it.
QList<QStringList> takeRows(CsvReadThread &reader)
{
    QList<QStringList> rows;
    const std::shared_ptr<CsvTable> table = reader.takeTable();
    for (int row = 0; table && row < table->rowCount(); ++row)
        rows.append(table->row(row));
    return rows;
}

} // namespace

// A reader that waits in its first piece until let go.
class HeldReader : public CsvReadThread
{
public:
    explicit HeldReader(const QString &path)
        : CsvReadThread(path, QLatin1Char(','), QString(), 1000)
    {
    }
    QSemaphore inFirstPiece;
    QSemaphore stopAsked;

protected:
    Next takePiece(const char *data, qint64 size) override
    {
        if (!m_held) {
            m_held = true;
            inFirstPiece.release();
            stopAsked.acquire();
        }
        return CsvReadThread::takePiece(data, size);
    }

private:
    bool m_held = false;
};

class TestCsvReadThread : public QObject
{
    Q_OBJECT
private slots:
    // Read a piece at a time, cut anywhere (inside a character, a line end, a quoted field,
    // a byte-order mark), a file gives what it gives read whole.
    void piecesReadAsTheWhole_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("comment");
        const QString text = QStringLiteral("Name,X\nKöln Süd,1200\n\"Multi\nline\",3\n  // note\n\nB,2");
        QTest::newRow("utf-8") << text.toUtf8() << "//";
        QTest::newRow("utf-8 with a mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << "//";
        QTest::newRow("crlf") << QString(text).replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toUtf8() << "//";
        QTest::newRow("cr only") << QString(text).replace(QLatin1Char('\n'), QLatin1Char('\r')).toUtf8() << "//";
        QTest::newRow("cr inside lf lines") << QByteArray("a\rb,1\nc,2\r\n\r\r\n") << "";
        QTest::newRow("utf-16le") << encoded("UTF-16LE", text, "\xFF\xFE") << "//";
        QTest::newRow("utf-16be") << encoded("UTF-16BE", text, "\xFE\xFF") << "//";
        QTest::newRow("windows-1252") << encoded("Windows-1252", text) << "//";
        // Valid UTF-8 for most of its lines: the reader has handed some over before it knows.
        QTest::newRow("8-bit late") << QByteArray(text.toUtf8()).repeated(40) + "\nZ\xE9,9\n" << "//";
        QTest::newRow("cut inside a character") << QByteArray("a,b\nc,\xC3") << "//";
        QTest::newRow("one line not utf-8") << QByteArray(text.toUtf8()).repeated(40) + "\nM\xFCnchen,9\n" << "//";
        QTest::newRow("nul characters") << QByteArray("a\0,b\n\0\nc,\0\0d\n", 13) << "//";
        QTest::newRow("quote left open") << QByteArray("a,1\n\"b,2\nc,3\n") << "//";
        QTest::newRow("inch marks") << QByteArray("P1,Pole 5\" mount,1\nP2,x,2\nP3,Pole 6\" mount\nP4,y\n") << "//";
        QTest::newRow("cr only, quoted line feed") << QByteArray("Name,X\r\"Multi\nline\",1\rB,2\r") << "//";
        QTest::newRow("empty") << QByteArray() << "//";
        QTest::newRow("only a mark") << QByteArray("\xEF\xBB\xBF") << "//";
        QTest::newRow("one byte") << QByteArray("x") << "//";
        QTest::newRow("line feeds only") << QByteArray("\n\n\n") << "";
        QTest::newRow("no comment prefix") << QByteArray("// a,1\n#b,2\n") << "";
    }

    void piecesReadAsTheWhole()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, comment);
        const QString path = writeFixture("pieces.csv", bytes);
        const QChar comma(QLatin1Char(','));
        const Expected expected = readWhole(bytes, comma, comment, 1000);
        for (int piece : {1, 2, 3, 5, 7, 64, FileReadThread::kPieceBytes}) {
            const std::unique_ptr<CsvReadThread> reader = runReader(path, piece, comma, comment);
            QCOMPARE(reader->outcome(), FileReadThread::Outcome::Read);
            QCOMPARE(reader->isEightBit(), expected.eightBit);
            QCOMPARE(reader->columnCount(), expected.columns);
            QCOMPARE(reader->commentLines(), expected.comments);
            QCOMPARE(reader->openQuoteLine(), expected.openLine);
            QCOMPARE(takeRows(*reader), expected.rows);
            QCOMPARE(reader->bytesRead(), qint64(bytes.size()));
        }
    }

    // The delimiter, none and the field limit apply as they do to a line.
    void splitting_data()
    {
        QTest::addColumn<QChar>("delimiter");
        QTest::addColumn<int>("maxColumns");
        QTest::newRow("semicolon") << QChar(QLatin1Char(';')) << 1000;
        QTest::newRow("tab") << QChar(QLatin1Char('\t')) << 1000;
        QTest::newRow("none") << QChar() << 1000;
        QTest::newRow("two fields kept") << QChar(QLatin1Char(',')) << 2;
    }

    void splitting()
    {
        QFETCH(QChar, delimiter);
        QFETCH(int, maxColumns);
        const QByteArray bytes("a;b,c\td\n1,2,3,4,5\n\"x;y\";z\n");
        const QString path = writeFixture("split.csv", bytes);
        const Expected expected = readWhole(bytes, delimiter, QString(), maxColumns);
        const std::unique_ptr<CsvReadThread> reader = runReader(path, 4, delimiter, QString(), maxColumns);
        QCOMPARE(reader->droppedFields(), expected.dropped);
        QCOMPARE(reader->columnCount(), expected.columns);
        QCOMPARE(takeRows(*reader), expected.rows);
    }

    // A stop ends the read before its next piece; what was read is let go. The reader is
    // held in its first piece until the stop is asked for, so a fast disk cannot finish the
    // file first.
    void stopsBeforeTheNextPiece()
    {
        QByteArray bytes;
        for (int row = 0; row < 20000; ++row)
            bytes += "Anchor " + QByteArray::number(row) + ",1,2,3\n";
        const QString path = writeFixture("long.csv", bytes);
        HeldReader reader(path);
        reader.setPieceBytes(16);
        reader.start();
        QVERIFY(reader.inFirstPiece.tryAcquire(1, 10000));
        reader.requestStop();
        reader.stopAsked.release();
        QVERIFY(reader.wait(10000));
        QCOMPARE(reader.outcome(), FileReadThread::Outcome::Stopped);
        QVERIFY(reader.bytesRead() < reader.bytesTotal());
    }

    // Each record keeps the line of the file it begins on, past a header, blank and comment
    // lines and quoted line breaks; the reader counts what it changed with its first line.
    void linesAndFindings()
    {
        const QByteArray bytes("Name,X\r\n\r\n// note\r\n\"Multi\nline\",1\r\nB\0,2\r\nM\xFCnchen,3\r\n\"open,4\r\nZ\xC3\xBC,5",
                               66);
        const std::unique_ptr<CsvReadThread> reader = runReader(writeFixture("lines.csv", bytes), 3);
        const std::shared_ptr<CsvTable> table = reader->takeTable();
        QCOMPARE(table->rowCount(), 6);
        QList<int> lines;
        for (int row = 0; row < table->rowCount(); ++row)
            lines.append(table->lineOf(row));
        QCOMPARE(lines, (QList<int>{1, 4, 6, 7, 8, 9}));
        QCOMPARE(table->row(2), (QStringList{"B", "2"}));
        QCOMPARE(table->row(3), (QStringList{QStringLiteral("München"), "3"}));
        QCOMPARE(table->row(4), (QStringList{"\"open", "4"}));
        QCOMPARE(table->row(5), (QStringList{QStringLiteral("Zü"), "5"}));
        QCOMPARE(reader->commentLines(), 1);
        QVERIFY(reader->isMixed());
        QCOMPARE(reader->firstEightBitLine(), 7);
        QCOMPARE(reader->nulCharacters(), qint64(1));
        QCOMPARE(reader->firstNulLine(), 6);
        QCOMPARE(reader->openQuoteLine(), 8);
        QCOMPARE(reader->multiLineRecords(), 1);
        QCOMPARE(reader->firstMultiLineRecord(), 4);
    }

    void unreadableFile()
    {
        const std::unique_ptr<CsvReadThread> reader =
                runReader(TestEnvironment::makeTempDir("csvreadthread-missing") + "/gone.csv", 64);
        QCOMPARE(reader->outcome(), FileReadThread::Outcome::Failed);
        QVERIFY(!reader->errorText().isEmpty());
        QVERIFY(takeRows(*reader).isEmpty());
    }
};

MORVANDE_TEST_MAIN(TestCsvReadThread)
#include "tst_csvreadthread.moc"
