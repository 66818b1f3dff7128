/*
 * Fills a CsvTable record by record and checks what it gives back: texts, field counts, file lines
 * and the order of fields. Each test builds a table of its own, so no state passes between them.
 * The two comparison tests put one text in each record, so a row number stands for a text, and
 * then compare every row with every row in both directions. The read-back test draws its records
 * from a data function, the others carry theirs inside.
 */
#include "importexport/csvtable.h"

#include "support/testenvironment.h"

#include <QtTest>

#include <algorithm>

namespace {

// Brings a comparison result down to -1, 0 or 1. A compare function promises only the sign of what
// it returns, so results of different sizes, such as -3 and -1, must count as the same answer.
int sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

class TestCsvTable : public QObject
{
    Q_OBJECT
private slots:
    // Every record reads back as it was split, whatever its characters and length, also
    // when the records fill several blocks.
    void recordsReadBack_data()
    {
        QTest::addColumn<QList<QStringList>>("records");
        QTest::addColumn<QList<QStringList>>("expected"); // empty: the records themselves
        QTest::newRow("short fields") << QList<QStringList>{{"Hall A", "1200", "300"}, {"Hall B", "0", "0"}}
                                      << QList<QStringList>{};
        // A record without fields and a record with one empty field are different things: the
        // second must report 0 fields and the third 1, though neither shows any text.
        QTest::newRow("empty fields and records")
                << QList<QStringList>{{"", "a", ""}, {}, {""}} << QList<QStringList>{};
        QTest::newRow("accents, scripts and emoji")
                << QList<QStringList>{{QStringLiteral("Köln"), QStringLiteral("日本語"), QStringLiteral("😀 tag")}}
                << QList<QStringList>{};
        // A high surrogate without its low half is no character, so it comes back as U+FFFD and
        // the "x" after it is kept. This is the one row that needs an expectation of its own.
        QTest::newRow("lone surrogate")
                << QList<QStringList>{{QString(QChar(0xD800)) + QStringLiteral("x")}}
                << QList<QStringList>{{QString(QChar(QChar::ReplacementCharacter)) + QStringLiteral("x")}};
        // The short records on both sides show that the long field leaves its neighbours intact.
        QTest::newRow("a field of 3 million characters")
                << QList<QStringList>{{"a"}, {QString(3000000, QLatin1Char('n')), "b"}, {"c"}} << QList<QStringList>{};
        QList<QStringList> many;
        // The third field goes in as a null string, and must come back empty but not null.
        for (int row = 0; row < 60000; ++row)
            many.append({QStringLiteral("Anchor %1").arg(row), QStringLiteral("é%1").arg(row), QString()});
        QTest::newRow("records over several blocks") << many << QList<QStringList>{};
    }

    void recordsReadBack()
    {
        QFETCH(QList<QStringList>, records);
        QFETCH(QList<QStringList>, expected);
        if (expected.isEmpty())
            expected = records;
        CsvTable table;
        for (const QStringList &record : qAsConst(records))
            table.append(record);
        QCOMPARE(table.rowCount(), records.size());
        for (int row = 0; row < records.size(); ++row) {
            QCOMPARE(table.fieldCount(row), records.at(row).size());
            QCOMPARE(table.row(row), expected.at(row));
            // Beyond its fields a record has no text at all; an empty field has an empty one.
            QVERIFY(table.field(row, records.at(row).size()).isNull());
            // QString's == takes null and empty as equal, so the row comparison above cannot tell
            // them apart; this loop does.
            for (int column = 0; column < records.at(row).size(); ++column)
                QVERIFY(!table.field(row, column).isNull());
        }
    }

    // Each record knows its file line: given, or the one after the record before.
    void linesOfRecords()
    {
        CsvTable table;
        table.append({"header"}, 1);
        table.append({"a"});
        table.append({"b"}, 5);
        table.append({"c"});
        table.append({"d"}, 9);
        for (int row = 0; row < 3000; ++row)
            table.append({QString::number(row)});
        QCOMPARE(table.lineOf(0), 1);
        QCOMPARE(table.lineOf(1), 2);
        QCOMPARE(table.lineOf(2), 5);
        QCOMPARE(table.lineOf(3), 6);
        QCOMPARE(table.lineOf(4), 9);
        QCOMPARE(table.lineOf(3004), 3009);
    }

    // Numbers come first, by value (9 before 10, -2 before 1.5); the other texts after them
    // as texts.
    void fieldsCompareAsNumbers()
    {
        // The list stands in strictly ascending order, so the index of a text is its rank. "1" and
        // "1.0" have one value but must not compare equal. "1e5" is 100000 and so follows 79963,
        // the 21 digits exceed a 64-bit integer, and "1,5" counts as text. The empty text leads
        // the texts.
        const QStringList ordered{"-2", "1", "1.0", "1.5", "9", "9999", "79963", "1e5", "123456789012345678901",
                                  "", "1,5", "12a", "abc", "x9"};
        CsvTable table;
        for (const QString &text : ordered)
            table.append({text});
        for (int a = 0; a < ordered.size(); ++a) {
            for (int b = 0; b < ordered.size(); ++b) {
                // For rows 0 and 2 this is sign(-2) = -1, for 2 and 0 it is 1, and a row against
                // itself gives 0.
                const int expected = sign(a - b);
                if (sign(table.compareFieldAsNumbers(a, b, 0)) != expected)
                    QFAIL(qPrintable(QStringLiteral("\"%1\" against \"%2\"").arg(ordered.at(a), ordered.at(b))));
            }
        }
    }

    // Fields compare as QString compares them, by UTF-16 units: a character beyond the first
    // 65,536 sorts before U+E000 to U+FFFF, though it comes after them as a character.
    void fieldsCompareAsTexts()
    {
        // The order of this list means nothing, since QString::compare gives the expected result
        // for each pair. U+1F600 is stored as D83D DE00, and D83D is below E000, so it sorts
        // before U+E000. The entries beginning with "a" put the same case after a shared first
        // character.
        const QStringList texts{"",
                                "a",
                                "ab",
                                "b",
                                "Z",
                                QStringLiteral("é"),
                                QString(QChar(0xE000)),
                                QString(QChar(0xFFFD)),
                                QStringLiteral("\U0001F600"),
                                QStringLiteral("\U0001F600a"),
                                QStringLiteral("\U0001F601"),
                                QStringLiteral("\U00010000"),
                                QStringLiteral("日本"),
                                QStringLiteral("a\U0001F600"),
                                QStringLiteral("a") + QChar(0xFFFF),
                                QStringLiteral("aé")};
        CsvTable table;
        for (const QString &text : texts)
            table.append({text});
        for (int a = 0; a < texts.size(); ++a) {
            for (int b = 0; b < texts.size(); ++b) {
                const int expected = sign(QString::compare(texts.at(a), texts.at(b)));
                if (sign(table.compareField(a, b, 0)) != expected)
                    QFAIL(qPrintable(QStringLiteral("\"%1\" against \"%2\"").arg(texts.at(a), texts.at(b))));
            }
        }
    }
};

MORVANDE_TEST_MAIN(TestCsvTable)
#include "tst_csvtable.moc"
