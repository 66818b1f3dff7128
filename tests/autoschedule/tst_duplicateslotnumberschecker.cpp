/*
 * Checks which connectors of a schedule are reported for sharing a slot while their anchors stand
 * too close together. A test describes anchors and connectors as short text, and Check turns that
 * into a fixture, a schedule and a checker. The comparison runs while the checker is constructed,
 * so progress calls arrive then, and the schedule must be complete by that time; getResult() only
 * turns the findings into report blocks. describe() flattens those blocks to strings, which are
 * compared with messages built by close(). Coordinates are in millimetres and messages in whole
 * metres. With the usual 70 m per anchor, two anchors are close when they are less than 140 m
 * apart.
 */
#include "autoschedule/duplicateslotnumberschecker.h"
#include "document/anchor.h"
#include "document/nodesmodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "support/autoschedulefixture.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QtTest>

namespace {

using Block = AutoScheduleReport::ReportBlock;

// A schedule built from a layout ("S1-D1 5; S2-D2 5A; X-Y -": connectors with their slot
// text, "-" for none; one from an anchor to itself has dimension 0, the others 1) among
// anchors placed by AutoScheduleFixture::addAnchors, checked at 70 m.
struct Check
{
    // The default callback returns true, which lets the check run through all connectors;
    // returning false would end it early.
    Check(const QString &anchors, const QString &connectors,
          DuplicateSlotNumbersChecker::Progress progress = [](int, int) { return true; })
        : schedule(build(fixture, anchors, connectors))
        , checker(*schedule, fixture.nodes()->getAnchors(), 70, std::move(progress))
    {
    }

    // Static, so that tests needing their own anchor list or a changed connector can build a
    // schedule first and construct the checker themselves.
    static TDOASchedule *build(AutoScheduleFixture &fixture, const QString &anchors, const QString &connectors)
    {
        fixture.addAnchors(anchors);
        TDOASchedule *schedule = fixture.addSchedule(QStringLiteral("Verified"));
        for (const QString &entry : connectors.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // An entry must hold the ends and the slot text, separated by a space: at() below has
            // no fallback for a missing field. Anchor names can therefore contain neither spaces,
            // '-' nor ';'.
            const QStringList fields = entry.simplified().split(QLatin1Char(' '));
            const QStringList ends = fields.at(0).split(QLatin1Char('-'));
            const QString slot = fields.at(1) == QLatin1String("-") ? QString() : fields.at(1);
            fixture.connect(schedule, ends.at(0), ends.at(1), ends.at(0) == ends.at(1) ? 0 : 1, slot);
        }
        return schedule;
    }

    // The declaration order matters, because members are initialised in it: build() fills the
    // fixture and yields the schedule, and only then can the checker read both.
    AutoScheduleFixture fixture;
    TDOASchedule *schedule;
    const DuplicateSlotNumbersChecker checker;
};

// "0,1 | message<br>message": each block's connector positions and its error texts.
QStringList describe(const QList<Block> &blocks)
{
    QStringList lines;
    for (const Block &block : blocks) {
        QStringList positions;
        for (const Block::Item &item : block.items)
            positions << item.properties.value(QStringLiteral("index")).toString();
        QString line = positions.join(QLatin1Char(',')) + QStringLiteral(" | ") + block.errors.join(QStringLiteral(" || "));
        // The checker is expected to leave warnings and both counts untouched even when it reports
        // errors. The extra text makes a comparison of the whole line fail if it does not.
        if (!block.warnings.isEmpty() || block.warningCount != 0 || block.errorCount != 0)
            line += QStringLiteral(" | unexpected warnings or counts");
        lines << line;
    }
    return lines;
}

// The anchor of the earlier connector comes first. Metres are cut, not rounded: 139999 mm is
// reported as 139.
QString close(const QString &first, const QString &second, int metres)
{
    return QStringLiteral("Distance between %1 and %2 are less than entered (%3m)").arg(first, second).arg(metres);
}

} // namespace

// Qt Test runs each private slot as a test, and one with a matching _data slot once per row of
// that table.
class TestDuplicateSlotNumbersChecker : public QObject
{
    Q_OBJECT
private slots:
    void findsCloseAnchorsInSharedSlots_data();
    void findsCloseAnchorsInSharedSlots();
    void pairLoopAgreesWithRelatedSlots_data();
    void pairLoopAgreesWithRelatedSlots();
    void longListsEndWithAndMore_data();
    void longListsEndWithAndMore();
    void blocksComeInSlotOrderWithTheirItems();
    void progressIsReportedPerConnector_data();
    void progressIsReportedPerConnector();
    void falseFromProgressStopsAndKeepsFindings();
    void emptyProgressCallbackChecksEverything();
    void positionsRoundHalfUp_data();
    void positionsRoundHalfUp();
    void laterAnchorWithTheSameUidCounts();
    void connectorsAfterTheShownMessagesAreStillListed();
    void equalTextsOfDifferentNumbersPair();
};

void TestDuplicateSlotNumbersChecker::findsCloseAnchorsInSharedSlots_data()
{
    QTest::addColumn<QString>("anchors");
    QTest::addColumn<QString>("connectors");
    QTest::addColumn<QStringList>("expected");

    // D1 and D2 stand 150 m or more from every other anchor.
    const QString far = QStringLiteral("D1 -150000 0; D2 270000 0;");
    // A slot without a section shares with each section of its number, so 5 meets 5A. The sources
    // are 120000 mm apart, under the limit of 140000.
    QTest::newRow("5 and 5A, sources 120 m apart")
            << far + "S1 0 0; S2 120000 0" << "S1-D1 5; S2-D2 5A" << QStringList{"0,1 | " + close("S1", "S2", 120)};
    // Exactly 140 m is no longer close; the next row, one millimetre less, is. S2 is only 130 m
    // from D2 here, but the two ends of one connector are not compared with each other.
    QTest::newRow("sources 140 m apart") << far + "S1 0 0; S2 140000 0" << "S1-D1 5; S2-D2 5A" << QStringList{};
    QTest::newRow("sources 139.999 m apart")
            << far + "S1 0 0; S2 139999 0" << "S1-D1 5; S2-D2 5A" << QStringList{"0,1 | " + close("S1", "S2", 139)};
    // The sources are 1 mm apart, so only the differing sections keep this pair out.
    QTest::newRow("5A and 5B never") << far + "S1 0 0; S2 1 0" << "S1-D1 5A; S2-D2 5B" << QStringList{};
    QTest::newRow("3 and 4 never") << far + "S1 0 0; S2 1 0" << "S1-D1 3; S2-D2 4" << QStringList{};
    // An anchor used by both connectors is compared with itself and reported at 0 m.
    QTest::newRow("shared source") << "S1 0 0; D1 -150000 0; D2 150000 0"
                                   << "S1-D1 5A; S1-D2 5A" << QStringList{"0,1 | " + close("S1", "S1", 0)};
    // D1 and D2 are 110 m apart. The next nearest pair across the connectors, D1 and S2, is at 150
    // m and stays out.
    QTest::newRow("destination close to source")
            << "S1 0 0; D1 -150000 0; S2 -300000 0; D2 -260000 0" << "S1-D1 7; S2-D2 7"
            << QStringList{"0,1 | " + close("D1", "D2", 110)};
    // Fixes the message order: the first connector's source against both ends of the second, then
    // its destination. B to C is the root of 1000² + 2000², about 2236 mm, hence 2.
    QTest::newRow("every end close")
            << "A 0 0; B 1000 0; C 0 2000; D 3000 0" << "A-B 1B; C-D 1B"
            << QStringList{"0,1 | " + QStringList{close("A", "C", 2), close("A", "D", 3), close("B", "C", 2),
                                                   close("B", "D", 2)}.join("<br>")};
    // S1 and S2 are 1 mm apart, yet nothing is reported: one unknown end takes the whole connector
    // out of the comparison.
    QTest::newRow("unknown end pairs with nothing")
            << "S1 0 0; S2 1 0; D2 150000 0" << "S1-ghost 5; S2-D2 5" << QStringList{};
    // Coordinates of 1e15 do not fit into a 32-bit int. Converting them must not make distant
    // anchors look close.
    QTest::newRow("far beyond int") << "S1 -1e15 0; S2 1e15 0; D1 -1e15 1e15; D2 1e15 1e15"
                                    << "S1-D1 5; S2-D2 5" << QStringList{};
    // Messages are joined with <br> and so are HTML; names have to be escaped to show up as text.
    QTest::newRow("names are escaped")
            << "<b>& 0 0; D1 -150000 0; S2 10000 0; D2 150000 0" << "<b>&-D1 2; S2-D2 2"
            << QStringList{"0,1 | " + close("&lt;b&gt;&amp;", "S2", 10)};
    QTest::newRow("empty schedule") << "S1 0 0" << "" << QStringList{};
    // The ends are 1 mm apart, but a connector is not compared with itself.
    QTest::newRow("one connector") << "S1 0 0; S2 1 0" << "S1-S2 0A" << QStringList{};
}

void TestDuplicateSlotNumbersChecker::findsCloseAnchorsInSharedSlots()
{
    QFETCH(QString, anchors);
    QFETCH(QString, connectors);
    QFETCH(QStringList, expected);

    const Check check(anchors, connectors);
    const QList<Block> blocks = check.checker.getResult();
    QCOMPARE(describe(blocks), expected);
    // The pairs of two connectors, as a rule asks for them, give the same messages.
    const QList<TDOAScheduleItem *> &items = check.schedule->getItems();
    // expected.first() needs a non-empty list. The rows that get here have at most four messages,
    // so the block's text is complete and can be compared as a whole.
    if (items.size() == 2 && !expected.isEmpty()) {
        QStringList messages;
        for (const auto &pair : check.checker.getCloseAnchors(items.at(0), items.at(1)))
            messages << close(pair.first.getName().toHtmlEscaped(), pair.second.getName().toHtmlEscaped(),
                              pair.distance / 1000);
        QCOMPARE(QStringLiteral("0,1 | ") + messages.join(QStringLiteral("<br>")), expected.first());
    }
    // The index must lead back to the very connector object the item points to, and the UID to the
    // schedule that was checked.
    for (const Block &block : blocks) {
        for (const Block::Item &item : block.items) {
            const int index = item.properties.value(QStringLiteral("index")).toInt();
            QCOMPARE(item.object, check.schedule->getItems().at(index));
            QCOMPARE(item.properties.value(QStringLiteral("ScheduleUID")).toString(), check.schedule->getUID());
        }
    }
}

void TestDuplicateSlotNumbersChecker::pairLoopAgreesWithRelatedSlots_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("related");

    QTest::newRow("3A 3A") << "3A" << "3A" << true;
    QTest::newRow("3 3B") << "3" << "3B" << true;
    QTest::newRow("3B 3") << "3B" << "3" << true;
    QTest::newRow("3 3") << "3" << "3" << true;
    QTest::newRow("3A 3B") << "3A" << "3B" << false;
    QTest::newRow("3 4") << "3" << "4" << false;
    QTest::newRow("3A 4A") << "3A" << "4A" << false;
    // A connector without slot text counts as slot 0 without a section, so it shares with 0 and 0A
    // but not with 1.
    QTest::newRow("none none") << "-" << "-" << true;
    QTest::newRow("none 0") << "-" << "0" << true;
    QTest::newRow("none 0A") << "-" << "0A" << true;
    QTest::newRow("none 1") << "-" << "1" << false;
}

// The pair loop compares slots it read once per connector; it must agree with the
// relation as stated on the connectors themselves.
void TestDuplicateSlotNumbersChecker::pairLoopAgreesWithRelatedSlots()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, related);

    // The anchors are 1 m apart, so closeness is given and whether a block appears depends on the
    // slots alone.
    const Check check(QStringLiteral("A 0 0; B 1000 0"), QStringLiteral("A-A %1; B-B %2").arg(first, second));
    const QList<TDOAScheduleItem *> &items = check.schedule->getItems();
    QCOMPARE(check.checker.isRelatedSlots(items.at(0), items.at(1)), related);
    QCOMPARE(check.checker.isRelatedSlots(items.at(1), items.at(0)), related);
    QCOMPARE(check.checker.getResult().size(), related ? 1 : 0);
}

void TestDuplicateSlotNumbersChecker::longListsEndWithAndMore_data()
{
    QTest::addColumn<QString>("anchors");
    QTest::addColumn<QString>("connectors");
    QTest::addColumn<QStringList>("messages");

    // Five connectors whose sources stand together: ten pairs, all shown.
    QStringList ten;
    // Sources stand 1 m apart in a row, so Si and Sj are j - i metres apart. The destinations are
    // at least 1000 m from each other and from the sources and add no messages.
    for (int i = 1; i <= 5; ++i) {
        for (int j = i + 1; j <= 5; ++j)
            ten << close(QStringLiteral("S%1").arg(i), QStringLiteral("S%1").arg(j), (j - i));
    }
    QTest::newRow("ten") << "S1 0 0; S2 1000 0; S3 2000 0; S4 3000 0; S5 4000 0;"
                            "D1 1e6 1e6; D2 2e6 1e6; D3 3e6 1e6; D4 4e6 1e6; D5 5e6 1e6"
                         << "S1-D1 4; S2-D2 4; S3-D3 4; S4-D4 4; S5-D5 4" << ten;

    // Three single-anchor connectors: every pair of them gives four pairs of ends.
    QStringList twelve;
    for (int k = 0; k < 4; ++k)
        twelve << close("A", "B", 1);
    for (int k = 0; k < 4; ++k)
        twelve << close("A", "C", 2);
    // Equal messages are not merged. A with B and A with C use eight of the ten places, two of the
    // four for B with C still fit, and the closing text follows as an eleventh entry.
    twelve << close("B", "C", 1) << close("B", "C", 1) << QStringLiteral("And more");
    QTest::newRow("twelve") << "A 0 0; B 1000 0; C 2000 0" << "A-A 6A; B-B 6A; C-C 6" << twelve;
}

void TestDuplicateSlotNumbersChecker::longListsEndWithAndMore()
{
    QFETCH(QString, anchors);
    QFETCH(QString, connectors);
    QFETCH(QStringList, messages);

    // The temporary Check is gone after this statement, so only the texts of the blocks are read
    // below, not the objects their items point to.
    const QList<Block> blocks = Check(anchors, connectors).checker.getResult();
    QCOMPARE(blocks.size(), 1);
    QCOMPARE(blocks.first().errors, QStringList{messages.join(QStringLiteral("<br>"))});
    QCOMPARE(blocks.first().warnings, QStringList{});
}

void TestDuplicateSlotNumbersChecker::blocksComeInSlotOrderWithTheirItems()
{
    // Slot 2 holds three connectors close to each other, listed once each in schedule
    // order; slot 1 two. Connectors of other slots in between take no part.
    const Check check(QStringLiteral("A 0 0; B 1000 0; C 2000 0; D 3000 0; E 500000 0"),
                      QStringLiteral("C-C 2A; D-D 1; A-A 9; B-B 2A; E-E 1A; A-B 2; D-E 3; C-D 1A"));
    const QStringList blocks = describe(check.checker.getResult());
    QCOMPARE(blocks.size(), 2);
    // Position 4 is in slot 1 too, but E stands 497 m from D, so it is not listed. Slot 1 comes
    // first although a connector of slot 2 opens the schedule.
    QVERIFY2(blocks.at(0).startsWith(QLatin1String("1,7 | ")), qPrintable(blocks.at(0)));
    QVERIFY2(blocks.at(1).startsWith(QLatin1String("0,3,5 | ")), qPrintable(blocks.at(1)));
    // The messages of a block form one error text, however many pairs it has.
    QVERIFY(!blocks.at(1).contains(QLatin1String(" || ")));
    // A result is built anew on every call.
    QCOMPARE(describe(check.checker.getResult()), blocks);
}

void TestDuplicateSlotNumbersChecker::progressIsReportedPerConnector_data()
{
    QTest::addColumn<QString>("connectors");
    QTest::addColumn<QString>("calls");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("one") << "A-A 0A" << "1/1";
    // Each connector counts as a step, even when no other shares its slot.
    QTest::newRow("three") << "A-A 0A; A-B 1; B-B 2" << "1/3 2/3 3/3";
}

void TestDuplicateSlotNumbersChecker::progressIsReportedPerConnector()
{
    QFETCH(QString, connectors);
    QFETCH(QString, calls);

    QStringList reported;
    // The callback fills the list during construction, which is why getResult() is not needed here
    // and the list has to be declared first.
    const Check check(QStringLiteral("A 0 0; B 1000 0"), connectors, [&](int done, int total) {
        reported << QStringLiteral("%1/%2").arg(done).arg(total);
        return true;
    });
    QCOMPARE(reported.join(QLatin1Char(' ')), calls);
}

void TestDuplicateSlotNumbersChecker::falseFromProgressStopsAndKeepsFindings()
{
    QStringList reported;
    const Check check(QStringLiteral("A 0 0; B 1000 0; C 2000 0; D 3000 0"),
                      QStringLiteral("A-A 1; B-B 1; C-C 1; D-D 1"), [&](int done, int total) {
                          reported << QStringLiteral("%1/%2").arg(done).arg(total);
                          return false;
                      });
    // The first false ends the check, so no second call follows.
    QCOMPARE(reported, QStringList{"1/4"});
    // The first connector's pairs were compared; B with C and so on never were.
    const QStringList blocks = describe(check.checker.getResult());
    QCOMPARE(blocks.size(), 1);
    QVERIFY2(blocks.first().startsWith(QLatin1String("0,1,2,3 | ")), qPrintable(blocks.first()));
    // A with D is the last pair of the first connector. Finding it shows that progress is reported
    // after a connector's comparisons, not before.
    QVERIFY(blocks.first().contains(close("A", "D", 3)));
    QVERIFY(!blocks.first().contains(close("B", "C", 1)));
}

void TestDuplicateSlotNumbersChecker::emptyProgressCallbackChecksEverything()
{
    // An empty callback must not be called and must not count as a request to stop. B with C is
    // found only if the check goes on past the first connector.
    const Check check(QStringLiteral("A 0 0; B 1000 0; C 2000 0"), QStringLiteral("A-A 1; B-B 1; C-C 1"), {});
    const QStringList blocks = describe(check.checker.getResult());
    QCOMPARE(blocks.size(), 1);
    QVERIFY(blocks.first().contains(close("B", "C", 1)));
}

void TestDuplicateSlotNumbersChecker::positionsRoundHalfUp_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("rounded");
    QTest::newRow("2.5") << 2.5 << 3;
    // Halves go towards positive infinity, as in floor(x + 0.5): -2.5 gives -2, where std::round
    // would give -3.
    QTest::newRow("-2.5") << -2.5 << -2;
    QTest::newRow("2.49") << 2.49 << 2;
    QTest::newRow("-2.51") << -2.51 << -3;
}

void TestDuplicateSlotNumbersChecker::positionsRoundHalfUp()
{
    QFETCH(double, x);
    QFETCH(int, rounded);

    AutoScheduleFixture fixture;
    fixture.addAnchor(QStringLiteral("A"), x, 0.0);
    // No connectors are needed: anchor positions are available for lookup even with an empty
    // schedule.
    TDOASchedule *schedule = Check::build(fixture, QString(), QString());
    const DuplicateSlotNumbersChecker checker(*schedule, fixture.nodes()->getAnchors(), 3, {});
    const DuplicateSlotNumbersChecker::AnchorInfo *info = checker.findAnchorInfo(QStringLiteral("A"));
    QVERIFY(info);
    QCOMPARE(info->position, QPoint(rounded, 0));
    // The distance is given in metres and kept in millimetres: 3 becomes 3000.
    QCOMPARE(info->radius, 3000);
    QCOMPARE(info->anchor.getName(), QStringLiteral("A"));
}

void TestDuplicateSlotNumbersChecker::laterAnchorWithTheSameUidCounts()
{
    AutoScheduleFixture fixture;
    TDOASchedule *schedule = Check::build(fixture, QStringLiteral("S1 0 0; S2 500000 0; D1 -150000 0; D2 700000 0"),
                                          QStringLiteral("S1-D1 5; S2-D2 5"));
    // A stale copy of S2 placed far away, then one standing next to S1.
    Anchor moved;
    moved.insert(QStringLiteral("uid"), QStringLiteral("S2"));
    moved.insert(QStringLiteral("name"), QStringLiteral("S2 moved"));
    moved.insert(QStringLiteral("loc_x"), 5000.0);
    // A copy of the pointer list, so appending leaves the fixture's own list alone. The added
    // anchor is a local declared before the checker and outlives it.
    QList<Anchor *> anchors = fixture.nodes()->getAnchors();
    anchors.append(&moved);
    const DuplicateSlotNumbersChecker checker(*schedule, anchors, 70, {});
    // The original S2 is 500 m from S1 and would give no block. Both the position and the name in
    // the message come from the later entry.
    QCOMPARE(describe(checker.getResult()), QStringList{"0,1 | " + close("S1", "S2 moved", 5)});
}

void TestDuplicateSlotNumbersChecker::connectorsAfterTheShownMessagesAreStillListed()
{
    // Four single-anchor connectors at one spot fill the messages of slot 3 (six pairs of
    // four messages each); E stands 100 m from them, F 100 m beyond E, so F is close to E
    // alone, and only after the block's messages ran out.
    const Check check(QStringLiteral("A 0 0; B 0 0; C 0 0; D 0 0; E 100000 0; F 200000 0"),
                      QStringLiteral("A-A 3; B-B 3; C-C 3; D-D 3; E-E 3; F-F 3; A-A 4"));
    const QStringList blocks = describe(check.checker.getResult());
    QCOMPARE(blocks.size(), 1);
    // Comparing must go on once the ten messages are used up, or position 5 would be missing.
    // Position 6 is alone in slot 4 and gives no second block.
    QVERIFY2(blocks.first().startsWith(QLatin1String("0,1,2,3,4,5 | ")), qPrintable(blocks.first()));
    QVERIFY(blocks.first().endsWith(QLatin1String("<br>And more")));
}

void TestDuplicateSlotNumbersChecker::equalTextsOfDifferentNumbersPair()
{
    // A section that is a digit: slot 1 section "2" reads "12", as slot 12 without a
    // section does. Equal slot texts share the slot, whatever the numbers; the block is
    // that of the first connector's number.
    AutoScheduleFixture fixture;
    TDOASchedule *schedule = Check::build(fixture, QStringLiteral("A 0 0; B 1000 0; C 2000 0"),
                                          QStringLiteral("C-C 5; A-A 1A; B-B 12"));
    // Has to happen before the checker is constructed, since that is when slots are read. It
    // replaces section A, so the connector now reads "12".
    schedule->getItems().at(1)->insert(QStringLiteral("slot_sect"), QChar(QLatin1Char('2')));
    const DuplicateSlotNumbersChecker checker(*schedule, fixture.nodes()->getAnchors(), 70, {});
    const QString pair = close(QStringLiteral("A"), QStringLiteral("B"), 1);
    const QStringList messages{pair, pair, pair, pair};
    // The connector in slot 5 is 2 m or less from both others but shares no slot with them. The
    // two single-anchor connectors give four equal messages.
    QCOMPARE(describe(checker.getResult()), QStringList{"1,2 | " + messages.join("<br>")});
}

// The Q_OBJECT class is defined in a .cpp, so its moc output is included below, after the full
// class definition.
MORVANDE_TEST_MAIN(TestDuplicateSlotNumbersChecker)
#include "tst_duplicateslotnumberschecker.moc"
