/*
 * Checks a single connector of a schedule: its defaults, its slot made of a number and an optional
 * section letter, and its two row formats. Rows are read with parse1 and parse2 and written with
 * collect1 and collect2, where the version-1 form gives margins in metres and has no section, and
 * the version-2 form gives millimetres and a section field. Values may be held beyond a format's
 * limits and are fitted when a row is written, with a warning when they are cut. The default
 * dimension is static state shared by new items, so it is reset after each test.
 */
#include "document/tdoascheduleitem.h"
#include "support/capturedlog.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QtTest>

#include <limits>

class TestTDOAScheduleItem : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and data row. Without the reset, a default of 1
    // set by one row would reach later tests that expect new items to have dimension 2.
    void cleanup() { TDOAScheduleItem::setDefaultDimension(2); }

    void newItemsFollowTheDefaultDimension_data()
    {
        QTest::addColumn<QList<int>>("defaults");
        QTest::addColumn<int>("dimension");
        QTest::addColumn<int>("marginMm");
        QTest::newRow("initial") << QList<int>{} << 2 << 0;
        // The default margin follows the default dimension: 3000 mm for one dimension, 0 for two.
        QTest::newRow("one-dimensional") << QList<int>{1} << 1 << 3000;
        QTest::newRow("above 2 stores 2") << QList<int>{1, 5} << 2 << 0;
        // The 1 is set first so that ignoring the 0 can be told from clamping it: the dimension
        // stays 1 and does not fall back to the initial 2.
        QTest::newRow("below 1 is ignored") << QList<int>{1, 0} << 1 << 3000;
    }

    void newItemsFollowTheDefaultDimension()
    {
        QFETCH(QList<int>, defaults);
        QFETCH(int, dimension);
        QFETCH(int, marginMm);
        for (int value : defaults)
            TDOAScheduleItem::setDefaultDimension(value);
        TDOAScheduleItem item;
        QCOMPARE(item.getDimension(), dimension);
        QCOMPARE(item.getInt("margin"), marginMm);
        // The fallback of -1 shows that an edge type of 0 is really stored, because a missing key
        // would return -1.
        QCOMPARE(item.getInt("edge_type", -1), 0);
        QVERIFY(!item.hasSlot());
        QCOMPARE(item.getSlot(), QString());
        QCOMPARE(item.getTypeName(), QStringLiteral("TDOA schedule item"));
    }

    void itemIsAChildOfItsSchedule()
    {
        IProperties schedule;
        auto *item = new TDOAScheduleItem(&schedule);
        QCOMPARE(schedule.getChildren().count(item), 1);
        // Deleting an item must also take it off its parent's list of children, or the schedule
        // would keep a dangling pointer.
        delete item;
        QVERIFY(schedule.getChildren().isEmpty());
    }

    void slotText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        QTest::addColumn<QChar>("section");
        QTest::addColumn<QString>("written");
        QTest::newRow("number and section") << "12B" << 12 << QChar('B') << "12B";
        QTest::newRow("number only") << "12" << 12 << QChar() << "12";
        // The first letter becomes the section in the case given and ends the reading, so the 2
        // after it is lost.
        QTest::newRow("stops at the first letter") << "1a2" << 1 << QChar('a') << "1a";
        // Characters that are neither digits nor letters are passed over and the digits on both
        // sides join up: 1 and 2 make 12. A minus sign therefore never makes a slot negative.
        QTest::newRow("other characters skipped") << " 1-2A" << 12 << QChar('A') << "12A";
        // Setting an empty text still gives the item a slot, number 0, which differs from an item
        // whose slot was never set.
        QTest::newRow("empty") << "" << 0 << QChar() << "0";
        // Too many digits for an integer end at 254, the highest slot of the version-2 row.
        QTest::newRow("40 digits") << QString(40, QLatin1Char('9')) << 254 << QChar() << "254";
    }

    void slotText()
    {
        QFETCH(QString, text);
        QFETCH(int, number);
        QFETCH(QChar, section);
        QFETCH(QString, written);
        TDOAScheduleItem item;
        item.setSlot(text);
        QVERIFY(item.hasSlot());
        QCOMPARE(item.getSlotNumber(), number);
        QCOMPARE(item.getSlotSection(), section);
        QCOMPARE(item.getSlot(), written);
    }

    void sectionStoredAsCharacterCode()
    {
        TDOAScheduleItem item;
        item.setSlotNumber(3);
        // 66 is the character code of B; a section held as a number must read the same as one held
        // as a QChar.
        item.insert("slot_sect", 66);
        QCOMPARE(item.getSlotSection(), QChar('B'));
        QCOMPARE(item.getSlot(), QStringLiteral("3B"));
    }

    void staticSlotHelpers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        QTest::addColumn<QChar>("section");
        QTest::newRow("12B") << "12B" << 12 << QChar('B');
        QTest::newRow("12") << "12" << 12 << QChar();
        QTest::newRow("letter only") << "A" << 0 << QChar('A');
        QTest::newRow("empty") << "" << 0 << QChar();
        // The static helpers are stricter than setSlot: they want digits with at most one closing
        // letter, so "1x2" gives 0 and no section, where setSlot would stop at the letter and keep
        // the 1.
        QTest::newRow("not a number") << "1x2" << 0 << QChar();
    }

    void staticSlotHelpers()
    {
        QFETCH(QString, text);
        QFETCH(int, number);
        QFETCH(QChar, section);
        QCOMPARE(TDOAScheduleItem::parseSlotNumber(text), number);
        QCOMPARE(TDOAScheduleItem::parseSlotSection(text), section);
        QCOMPARE(TDOAScheduleItem::collectSlot(12, QChar('B')), QStringLiteral("12B"));
        QCOMPARE(TDOAScheduleItem::collectSlot(12, QChar()), QStringLiteral("12"));
    }

    void rowsClampToTheFormat_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QChar>("section");
        QTest::addColumn<int>("marginMm");
        QTest::addColumn<QString>("row1");
        QTest::addColumn<QString>("row2");
        QTest::addColumn<int>("warnings1");
        QTest::addColumn<int>("warnings2");
        // row1 lists source, destination, slot, dimension, edge type and metres. row2 puts the
        // section between slot and dimension and ends in millimetres.
        QTest::newRow("in range") << 5 << QChar('A') << 3000 << "a,b,5,1,0,3" << "a,b,5,0,1,0,3000" << 0 << 0;
        // Margins are cut to steps of 250 mm, so 3100 becomes 3000. This rounding raises no
        // warning, and neither does the dropped sign of a negative margin.
        QTest::newRow("rounded down to quarter metres") << 7 << QChar('B') << 3100 << "a,b,7,1,0,3"
                                                         << "a,b,7,1,1,0,3000" << 0 << 0;
        QTest::newRow("quarter") << 7 << QChar() << 3250 << "a,b,7,1,0,3.25" << "a,b,7,0,1,0,3250" << 0 << 0;
        QTest::newRow("negative margin") << 0 << QChar() << -500 << "a,b,0,1,0,0.5" << "a,b,0,0,1,0,500" << 0 << 0;
        QTest::newRow("slot above version 1") << 200 << QChar() << 3100 << "a,b,127,1,0,3" << "a,b,200,0,1,0,3000"
                                              << 1 << 0;
        // The slot limits are 127 in version 1 and 254 in version 2. Section B is written as 1 in
        // the second row and does not appear in the first.
        QTest::newRow("slot above both") << 300 << QChar('B') << 0 << "a,b,127,1,0,0" << "a,b,254,1,1,0,0" << 1 << 1;
        QTest::newRow("negative slot") << -3 << QChar() << 0 << "a,b,0,1,0,0" << "a,b,0,0,1,0,0" << 1 << 1;
        // The largest margins are 127 steps of 250 mm, or 31.75 m, in version 1 and 255 steps, or
        // 63750 mm, in version 2.
        QTest::newRow("margin above version 1") << 1 << QChar() << 40000 << "a,b,1,1,0,31.75"
                                                << "a,b,1,0,1,0,40000" << 1 << 0;
        QTest::newRow("margin above both") << 1 << QChar() << 70000 << "a,b,1,1,0,31.75" << "a,b,1,0,1,0,63750"
                                           << 1 << 1;
        // The smallest int has no positive counterpart in an int, so taking its absolute value
        // directly would overflow. It has to end at the limit like other wide margins.
        QTest::newRow("widest negative margin") << 1 << QChar() << std::numeric_limits<int>::min() << "a,b,1,1,0,31.75"
                                                << "a,b,1,0,1,0,63750" << 1 << 1;
    }

    void rowsClampToTheFormat()
    {
        QFETCH(int, slot);
        QFETCH(QChar, section);
        QFETCH(int, marginMm);
        QFETCH(int, warnings1);
        QFETCH(int, warnings2);
        TDOAScheduleItem item;
        item.insert("src_uid", "a");
        item.insert("dst_uid", "b");
        item.insert("dimension", 1);
        item.setSlotNumber(slot);
        item.setSlotSection(section);
        item.insert("margin", marginMm);

        // Created after the item is filled, so the counts cover the writing of rows alone.
        CapturedLog log;
        QTEST(item.collect1(), "row1");
        QCOMPARE(log.warnings.size(), warnings1);
        // Emptied between the two calls so that warnings2 counts collect2 by itself.
        log.warnings.clear();
        QTEST(item.collect2(), "row2");
        QCOMPARE(log.warnings.size(), warnings2);
        if (warnings2 > 0)
            QVERIFY2(log.warnings.first().contains(QStringLiteral("a -> b")), qPrintable(log.warnings.first()));
    }

    void parseRows_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("slot");
        QTest::addColumn<int>("dimension");
        QTest::addColumn<int>("edgeType");
        QTest::addColumn<int>("marginMm");
        // Three fields are enough in version 1. The slot stays unset and reads as an empty text,
        // while the dimension keeps the default of 2.
        QTest::newRow("v1 without slot") << 1 << "4,a,b" << true << "" << 2 << 0 << 0;
        QTest::newRow("v1 bad dimension") << 1 << "4,a,b,7,x" << true << "7" << 2 << 0 << 0;
        // Reading does not round: 3.1 m is held as 3100 mm, and the quarter-metre steps apply when
        // a row is written.
        QTest::newRow("v1 metres") << 1 << "0,a,b,5,1,1,3.1" << true << "5" << 1 << 1 << 3100;
        QTest::newRow("v1 spaces") << 1 << " 0 , a , b , 5 , 0 , 0 , 0.25 " << true << "5" << 0 << 0 << 250;
        QTest::newRow("v1 too short") << 1 << "4,a" << false << "" << 2 << 0 << 0;
        QTest::newRow("v2 section B") << 2 << "0,a,b,7,1,1,0,3000" << true << "7B" << 1 << 0 << 3000;
        // The section field is 1, but a two-dimensional connector takes the whole slot, so the
        // section is dropped and the slot reads "7".
        QTest::newRow("v2 two-dimensional") << 2 << "0,a,b,7,1,2,0,0" << true << "7" << 2 << 0 << 0;
        // Section 0 means A for dimensions 0 and 1, so the slot reads 3A.
        QTest::newRow("v2 section A") << 2 << "0,a,b,3,0,0,1,750" << true << "3A" << 0 << 1 << 750;
        QTest::newRow("v2 without section") << 2 << "0,a,b,3" << true << "3" << 2 << 0 << 0;
        // Version 2 needs the slot as a fourth field, whereas the same three fields are accepted
        // in version 1.
        QTest::newRow("v2 too short") << 2 << "0,a,b" << false << "" << 2 << 0 << 0;
    }

    void parseRows()
    {
        QFETCH(int, version);
        QFETCH(QString, line);
        QFETCH(bool, accepted);
        TDOAScheduleItem item;
        QCOMPARE(version == 1 ? item.parse1(line) : item.parse2(line), accepted);
        if (!accepted) {
            // A refused row must leave the item unfilled, without even the uids it did contain.
            QVERIFY(!item.contains("src_uid"));
            return;
        }
        QCOMPARE(item.getString("src_uid"), QStringLiteral("a"));
        QCOMPARE(item.getString("dst_uid"), QStringLiteral("b"));
        QTEST(item.getSlot(), "slot");
        QTEST(item.getDimension(), "dimension");
        QTEST(item.getInt("edge_type"), "edgeType");
        QTEST(item.getInt("margin"), "marginMm");
        if (version == 1)
            QVERIFY(!item.contains("slot_sect"));
    }

    // A number beyond the field's integer: the nearest value the row format allows (or no
    // margin for a value that is no number), a warning naming the connector and the field;
    // values in range read as before.
    void outOfRangeNumbersInRows_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("slotText");
        QTest::addColumn<QString>("slot");
        QTest::addColumn<int>("marginMm");
        QTest::addColumn<QString>("warning");
        // 2147483 m is 2147483000 mm and still fits an int, whose maximum is 2147483647; one metre
        // more would not. The margin is held unclamped even though no row format can write it.
        QTest::newRow("largest margin in range") << "0,a,b,1,2,0,2147483" << "" << "1" << 2147483000 << "";
        // The slot field is present but empty, which reads as slot 0, unlike a row that ends
        // before the slot. 7515050 m would be 7515050000 mm, too large for an int, so it becomes
        // 31750.
        QTest::newRow("margin beyond an integer") << ",a,b,,,,7515050" << "" << "0" << 31750 << "a -> b: margin 7515050 m";
        // The limit keeps the sign on reading; the sign is dropped later, when a row is written.
        QTest::newRow("negative margin beyond") << "0,a,b,1,2,0,-1e9" << "" << "1" << -31750 << "a -> b: margin -1e+09 m";
        QTest::newRow("infinite margin") << "0,a,b,1,2,0,inf" << "" << "1" << 31750 << "a -> b: margin inf m";
        QTest::newRow("margin that is no number") << "0,a,b,1,2,0,nan" << "" << "1" << 0 << "a -> b: margin nan m";
        // The largest int is kept as it stands, since the limit of 254 applies here once the
        // digits no longer fit. One more, in the next row, gives 254 and keeps its section.
        QTest::newRow("largest slot text") << "0,a,b" << "2147483647B" << "2147483647B" << 0 << "";
        QTest::newRow("slot text beyond an integer") << "0,a,b" << "2147483648A" << "254A" << 0
                                                     << "a -> b: slot 2147483648A";
        QTest::newRow("long run of digits") << "0,a,b" << "-99999999999999999999" << "254" << 0
                                            << "a -> b: slot -99999999999999999999";
    }

    void outOfRangeNumbersInRows()
    {
        QFETCH(QString, line);
        QFETCH(QString, slotText);
        QFETCH(QString, warning);
        // Created before the item, so that warnings from both parse1 and setSlot are caught.
        CapturedLog log;
        TDOAScheduleItem item;
        QVERIFY(item.parse1(line));
        if (!slotText.isEmpty())
            item.setSlot(slotText);
        QTEST(item.getSlot(), "slot");
        QTEST(item.getInt("margin"), "marginMm");
        if (warning.isEmpty()) {
            QCOMPARE(log.warnings, QStringList());
        } else {
            QCOMPARE(log.warnings.size(), 1);
            QVERIFY2(log.warnings.first().contains(warning), qPrintable(log.warnings.first()));
        }
    }

    void fixDimension_data()
    {
        QTest::addColumn<QString>("src");
        QTest::addColumn<QString>("dst");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        // A connector from an anchor to itself always gets dimension 0. Between two different
        // anchors 0 is raised to 1 and 2 is left alone, and with an empty source nothing changes.
        QTest::newRow("to itself") << "a" << "a" << 2 << 0;
        QTest::newRow("to itself 1D") << "a" << "a" << 1 << 0;
        QTest::newRow("between two anchors") << "a" << "b" << 0 << 1;
        QTest::newRow("2D stays") << "a" << "b" << 2 << 2;
        QTest::newRow("no source") << "" << "b" << 0 << 0;
    }

    void fixDimension()
    {
        QFETCH(QString, src);
        QFETCH(QString, dst);
        QFETCH(int, before);
        TDOAScheduleItem item;
        item.insert("src_uid", src);
        item.insert("dst_uid", dst);
        item.insert("dimension", before);
        item.fixDimension();
        QTEST(item.getDimension(), "after");
    }

    void fixSection_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("dimension");
        // A QVariant column lets a row give the section as a character, as a character code or,
        // when invalid, as no entry at all.
        QTest::addColumn<QVariant>("section");
        QTest::addColumn<QChar>("expected");
        QTest::addColumn<bool>("present");
        // Just a capital B is kept for dimensions 0 and 1 in version 2; a lower-case b or a
        // missing section becomes A.
        QTest::newRow("v2 lower case") << 2 << 1 << QVariant(QChar('b')) << QChar('A') << true;
        QTest::newRow("v2 keeps B") << 2 << 0 << QVariant(QChar('B')) << QChar('B') << true;
        QTest::newRow("v2 keeps B as code") << 2 << 1 << QVariant(66) << QChar('B') << true;
        QTest::newRow("v2 none becomes A") << 2 << 1 << QVariant() << QChar('A') << true;
        // Two dimensions in version 2 leave the key in place with a null character, while version
        // 1 removes the key. The last column tells these apart, since both read as a null QChar.
        QTest::newRow("v2 two-dimensional") << 2 << 2 << QVariant(QChar('B')) << QChar() << true;
        QTest::newRow("v1 removes") << 1 << 1 << QVariant(QChar('B')) << QChar() << false;
    }

    void fixSection()
    {
        QFETCH(int, version);
        QFETCH(int, dimension);
        QFETCH(QVariant, section);
        QFETCH(bool, present);
        TDOAScheduleItem item;
        item.insert("dimension", dimension);
        if (section.isValid())
            item.insert("slot_sect", section);
        item.fixSection(version);
        QTEST(item.getSlotSection(), "expected");
        QCOMPARE(item.contains("slot_sect"), present);
    }

    void swapReversesTheConnector()
    {
        TDOAScheduleItem item;
        item.insert("src_uid", "a");
        item.insert("dst_uid", "b");
        item.swap();
        QCOMPARE(item.getString("src_uid"), QStringLiteral("b"));
        QCOMPARE(item.getString("dst_uid"), QStringLiteral("a"));
        // The item started with no mac entries, and swapping creates both as empty texts. The
        // fallback "x" below would come back if the key were missing.
        QVERIFY(item.contains("src_mac") && item.contains("dst_mac"));
        QCOMPARE(item.getString("src_mac", "x"), QString());

        // With just the source filled, swapping must move AA to the destination and the empty text
        // back, so neither side may be overwritten before it is read.
        item.insert("src_mac", "AA");
        item.swap();
        QCOMPARE(item.getString("dst_mac"), QStringLiteral("AA"));
        QCOMPARE(item.getString("src_mac"), QString());
    }
};

MORVANDE_TEST_MAIN(TestTDOAScheduleItem)
#include "tst_tdoascheduleitem.moc"
