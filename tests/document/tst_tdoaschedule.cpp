/*
 * Checks a schedule of connectors between anchors through its public calls: writing it to text and
 * JSON, reading it back, choosing slots, converting between versions 1 and 2, merging and copying.
 * The tests build schedules with addItem, run one operation, then flatten the result with slotsOf
 * or connectorsOf, so that a single comparison covers both content and order. The number in the
 * text's "#version" line is one above the schedule's own version: version 2 is written as
 * "#version 3", and "#version 2" introduces version-1 rows.
 */
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QtTest>

namespace {

// Appends a connector src -> dst with the given slot text and dimension.
TDOAScheduleItem *addItem(TDOASchedule &schedule, const QString &src, const QString &dst, const QString &slot,
                          int dimension = 1, int marginMm = 0)
{
    // Created without a parent; appendItem makes the schedule its parent, which
    // readingAddsToExistingConnectors checks.
    auto *item = new TDOAScheduleItem(nullptr);
    item->insert("src_uid", src);
    item->insert("dst_uid", dst);
    // A null text leaves the connector without a slot. An empty but non-null text would still go
    // to setSlot, which stores slot 0.
    if (!slot.isNull())
        item->setSlot(slot);
    // Written explicitly because a new item takes its dimension and margin from the static default
    // in TDOAScheduleItem.
    item->insert("dimension", dimension);
    item->insert("margin", marginMm);
    schedule.appendItem(item);
    return item;
}

QStringList slotsOf(const TDOASchedule &schedule)
{
    QStringList texts;
    for (const TDOAScheduleItem *item : schedule.getItems())
        texts.append(item->getSlot());
    return texts;
}

// Each connector as "src>dst slot dim margin", for comparing whole schedules.
QStringList connectorsOf(const TDOASchedule &schedule)
{
    QStringList rows;
    for (const TDOAScheduleItem *item : schedule.getItems())
        rows.append(QStringLiteral("%1>%2 %3 d%4 m%5")
                            .arg(item->getString("src_uid"), item->getString("dst_uid"), item->getSlot())
                            .arg(item->getDimension())
                            .arg(item->getInt("margin")));
    return rows;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot named with the suffix _data fills the table
// that its namesake reads through QFETCH and QTEST.
class TestTDOASchedule : public QObject
{
    Q_OBJECT
private slots:
    void textFormOfAVersion2Schedule()
    {
        TDOASchedule schedule;
        schedule.setName("S");
        schedule.setTDOAVersion(2);
        addItem(schedule, "src", "dst", "4B", 1, 3000);
        addItem(schedule, "src", "dst", "5", 2, 0);

        // A row holds index, source, destination, slot number, section, dimension, edge type and
        // margin in millimetres. "4B" therefore splits into 4 and 1, while "5" has no section and
        // writes 0 there.
        const QString text = QStringLiteral("#version 3\n0,src,dst,4,1,1,0,3000\n1,src,dst,5,0,2,0,0");
        QCOMPARE(schedule.collectCSV(), text);

        const QJsonObject insert = schedule.collect(IConnector::ServerInsert);
        // QJsonObject returns its keys sorted, so these lists are alphabetical whatever the order
        // of insertion. The insert form carries no uid, unlike the update and project file forms.
        QCOMPARE(insert.keys(), (QStringList{"content", "name", "tdoa_version"}));
        QCOMPARE(insert.value("content").toString(), text);
        QCOMPARE(insert.value("tdoa_version").toInt(), 2);
        QCOMPARE(schedule.collect(IConnector::ServerUpdate).value("uid").toString(), schedule.getUID());
        QCOMPARE(schedule.collect(IConnector::ProjectFile).keys(),
                 (QStringList{"content", "name", "tdoa_version", "uid"}));
    }

    void readsBackWhatItWrites_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QStringList>("expected");
        // The expected values differ from the input because writing fits them to the format: 3100
        // mm drops to 3000, slot 200 is cut to 127, 40000 mm to 31750, and -500 mm loses its sign.
        QTest::newRow("version 1: quarter metres, 7-bit slots")
                << 1 << QStringList{"a>b 3 d1 m3000", "a>c 127 d2 m31750", "b>c 0 d1 m500"};
        // Version 2 has room for slot 200 and 40000 mm, so here just the rounding of 3100 to 3000
        // and the dropped sign of -500 show.
        QTest::newRow("version 2: 250 mm steps, slots up to 254")
                << 2 << QStringList{"a>b 3A d1 m3000", "a>c 200 d2 m40000", "b>c 0B d1 m500"};
    }

    void readsBackWhatItWrites()
    {
        QFETCH(int, version);
        TDOASchedule schedule;
        schedule.setName("round trip");
        schedule.setTDOAVersion(version);
        addItem(schedule, "a", "b", version == 1 ? "3" : "3A", 1, 3100);
        addItem(schedule, "a", "c", "200", 2, 40000);
        addItem(schedule, "b", "c", version == 1 ? "0" : "0B", 1, -500);

        const QJsonObject object = schedule.collect(IConnector::ProjectFile);
        const QString content = object.value("content").toString();
        // Version-1 content holds no comma, so it is not stored as plain rows, yet parse below
        // must still restore the connectors from it.
        QCOMPARE(content.contains(QLatin1Char(',')), version == 2);

        TDOASchedule copy;
        QVERIFY(copy.parse(object));
        QCOMPARE(copy.getUID(), schedule.getUID());
        QCOMPARE(copy.getName(), QStringLiteral("round trip"));
        QCOMPARE(copy.getTDOAVersion(), version);
        QTEST(connectorsOf(copy), "expected");
    }

    void versionComesFromTheObjectOrTheText_data()
    {
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("items");
        QTest::newRow("no version, version-1 rows")
                << QJsonObject{{"uid", "u"}, {"content", "#version 2\n0,a,b,1,2,0,0"}} << 1 << 1;
        // The text's directive decides when the object gives no version: "#version 3" yields
        // schedule version 2, and the row is read with the extra section field.
        QTest::newRow("no version, text says version 3")
                << QJsonObject{{"uid", "u"}, {"content", "#version 3\n0,a,b,1,0,2,0,0"}} << 2 << 1;
        QTest::newRow("rows before any directive use the object's version")
                << QJsonObject{{"tdoa_version", 2}, {"content", "0,a,b,1,1,1,0,0"}} << 2 << 1;
        // A directive without rows is a valid schedule with no connectors; an object with no keys
        // is refused, as emptyObjectIsRefused checks.
        QTest::newRow("empty version-2 schedule")
                << QJsonObject{{"tdoa_version", 2}, {"content", "#version 3"}} << 2 << 0;
        // Version 0 is no usable row format, so the first row is lost. The directive then puts
        // version 2 in force and the second row is read, which gives one item.
        QTest::newRow("rows while no version is in force are dropped")
                << QJsonObject{{"tdoa_version", 0}, {"content", "0,a,b,1,1,1,0,0\n#version 3\n1,a,c,2"}} << 2 << 1;
    }

    void versionComesFromTheObjectOrTheText()
    {
        QFETCH(QJsonObject, object);
        TDOASchedule schedule;
        QVERIFY(schedule.parse(object));
        QTEST(schedule.getTDOAVersion(), "version");
        QTEST(schedule.getItems().size(), "items");
    }

    void emptyObjectIsRefused()
    {
        TDOASchedule schedule;
        QVERIFY(!schedule.parse(QJsonObject()));
    }

    void lineEndsBlankLinesAndComments()
    {
        TDOASchedule lf;
        lf.parseCSV("#version 3\n0,a,b,1,0,1,0,0\n1,a,c,2,0,2,0,0");
        TDOASchedule crlf;
        // Holds a plain comment, an empty line, a line of spaces and a comment that mentions
        // VERSION without being a directive. None of them may add a connector or change the row
        // format, since the last row still has to be read as version 2.
        crlf.parseCSV("# planned on site\r\n#version 3\r\n\r\n0,a,b,1,0,1,0,0\r\n  \r\n# VERSION? none\r\n1,a,c,2,0,2,0,0\r\n");
        QCOMPARE(connectorsOf(crlf), connectorsOf(lf));
        QCOMPARE(crlf.getTDOAVersion(), 2);
        // The text kept under "content" is normalised too, so carriage returns do not come back
        // when it is used later.
        QVERIFY(!crlf.getString("content").contains(QLatin1Char('\r')));
    }

    void readingAddsToExistingConnectors()
    {
        TDOASchedule schedule;
        schedule.setTDOAVersion(2);
        addItem(schedule, "x", "y", "0A");
        // The leading 7 is the row's index and does not place the connector: it is appended after
        // the existing one. Section 0 with dimension 1 reads as A, hence 1A.
        schedule.parseCSV("#version 3\n7,a,b,1,0,1,0,0");
        QCOMPARE(connectorsOf(schedule), (QStringList{"x>y 0A d1 m0", "a>b 1A d1 m0"}));
        for (const TDOAScheduleItem *item : schedule.getItems())
            QCOMPARE(item->parent(), &schedule);
    }

    void legacyObjectForm()
    {
        TDOASchedule schedule;
        // The older form nests the schedule under "tdoa" with its own key names. The row ends
        // after the slot, so the dimension falls back to the default of 2 and the margin to 0.
        QJsonObject tdoa{{"schedule_contents", "#version 2\n0,a,b,4"}, {"schedule_name", "Old"}};
        QVERIFY(schedule.parse1(QJsonObject{{"tdoa", tdoa}}));
        QCOMPARE(schedule.getName(), QStringLiteral("Old"));
        QCOMPARE(connectorsOf(schedule), QStringList{"a>b 4 d2 m0"});
    }

    void newSlots_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("dimension");
        QTest::addColumn<QString>("slot");
        // An empty schedule starts at number 0. getMaxNumber also gives 0 when 0A is taken, so the
        // maximum alone cannot tell these two cases apart.
        QTest::newRow("empty, version 2, 1D") << QStringList{} << 2 << 1 << "0A";
        QTest::newRow("empty, version 2, 2D") << QStringList{} << 2 << 2 << "0";
        QTest::newRow("empty, version 1") << QStringList{} << 1 << 1 << "0";
        // A one-dimensional connector fills the free B half of the highest number before a new
        // number is opened: after 1A comes 1B, and after 1B comes 2A.
        QTest::newRow("B half after A") << QStringList{"0", "1A"} << 2 << 1 << "1B";
        QTest::newRow("next number after B") << QStringList{"0", "1A", "1B"} << 2 << 1 << "2A";
        // A two-dimensional connector needs both halves, so the half-used number 1 is passed over
        // and the result carries no section.
        QTest::newRow("2D takes a whole number") << QStringList{"0", "1A"} << 2 << 2 << "2";
        QTest::newRow("version 1 takes max + 1") << QStringList{"0", "1A"} << 1 << 1 << "2";
    }

    void newSlots()
    {
        QFETCH(QStringList, existing);
        QFETCH(int, version);
        QFETCH(int, dimension);
        TDOASchedule schedule;
        for (const QString &slot : existing)
            addItem(schedule, "a", "b", slot);
        QTEST(schedule.getNewSlot(version, dimension), "slot");
    }

    void maxNumber_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<int>("number");
        QTest::addColumn<QChar>("section");
        QTest::newRow("empty") << QStringList{} << 0 << QChar();
        QTest::newRow("3A alone") << QStringList{"3A"} << 3 << QChar('A');
        QTest::newRow("0A and 0B") << QStringList{"0A", "0B"} << 0 << QChar('B');
        // The section belongs to the highest number alone: 2B is ignored because 4 is higher, and
        // of 4 and 4A the one with a section supplies the A.
        QTest::newRow("section only at the top number") << QStringList{"2B", "4", "4A"} << 4 << QChar('A');
    }

    void maxNumber()
    {
        QFETCH(QStringList, existing);
        TDOASchedule schedule;
        for (const QString &slot : existing)
            addItem(schedule, "a", "b", slot);
        // Starts as a character that is never expected, so the empty case proves that getMaxNumber
        // overwrites it with a null QChar instead of leaving it alone.
        QChar section('x');
        QTEST(schedule.getMaxNumber(&section), "number");
        QTEST(section, "section");
        QCOMPARE(schedule.getMaxNumber(), schedule.getMaxNumber(&section));
    }

    void convertVersion1To2()
    {
        TDOASchedule schedule;
        schedule.setTDOAVersion(1);
        // Pairs of dimension and old slot. Old slot 3 holds the two-dimensional connector and
        // becomes 0, so the one-dimensional connector that shares slot 3 becomes 0A. The old slots
        // 0, 1 and 5 are then packed two to a number as 1A, 1B and 2A.
        const QList<QPair<int, int>> connectors{{2, 3}, {1, 0}, {1, 1}, {1, 3}, {0, 5}};
        for (const auto &dimensionAndSlot : connectors)
            addItem(schedule, "a", "b", QString::number(dimensionAndSlot.second), dimensionAndSlot.first);
        schedule.convertSchedule(2);
        QCOMPARE(schedule.getTDOAVersion(), 2);
        QCOMPARE(slotsOf(schedule), (QStringList{"0", "1A", "1B", "0A", "2A"}));
    }

    void convertVersion2To1()
    {
        TDOASchedule schedule;
        schedule.setTDOAVersion(2);
        // Version 1 has no halves, so 1A and 1B cannot both stay at 1. The A halves keep 1 and 2,
        // and 1B moves to 3, above the highest number in use.
        for (const char *slot : {"0", "1A", "1B", "2A"})
            addItem(schedule, "a", "b", slot);
        schedule.convertSchedule(1);
        QCOMPARE(slotsOf(schedule), (QStringList{"0", "1", "3", "2"}));
        // The key itself has to go; a null section left in place would fail here.
        for (const TDOAScheduleItem *item : schedule.getItems())
            QVERIFY(!item->contains("slot_sect"));
    }

    void convertToTheSameVersionKeepsSlots()
    {
        TDOASchedule schedule;
        schedule.setTDOAVersion(2);
        addItem(schedule, "a", "b", "4B");
        // No renumbering may happen here: 4B stays as it is even though every lower slot and 4A
        // are free.
        schedule.convertSchedule(2);
        QCOMPARE(slotsOf(schedule), QStringList{"4B"});
    }

    void mergeSkipsJoinedPairs()
    {
        TDOASchedule base;
        addItem(base, "a", "b", "1A");
        TDOASchedule other;
        // Direction does not matter when pairs are compared. b to a is already joined by a to b, a
        // to c is new, and c to a is then a repeat of the connector just taken.
        addItem(other, "b", "a", "7A");
        addItem(other, "a", "c", "1A");
        addItem(other, "c", "a", "2A");
        // Both schedules start with no flags set, so the check below shows that merging does not
        // mark the base as changed.
        other.setChangedFlags(0);
        base.setChangedFlags(0);

        base.merge(&other);
        base.merge(nullptr);
        // A merged connector keeps its slot, even where that slot is already used: both connectors
        // end up in 1A.
        QCOMPARE(connectorsOf(base), (QStringList{"a>b 1A d1 m0", "a>c 1A d1 m0"}));
        QCOMPARE(base.getItems().last()->parent(), &base);
        QCOMPARE(base.getChangedFlags(), 0);
        QCOMPARE(other.getItems().size(), 3);

        // Every pair of a schedule is its own already.
        base.merge(&base);
        QCOMPARE(connectorsOf(base), (QStringList{"a>b 1A d1 m0", "a>c 1A d1 m0"}));
    }

    void mergeOfManyConnectorsKeepsTheFirstOfEachPair()
    {
        // Enough pairs that the index holds many of them, uids that differ only in their
        // last characters, and the other schedule repeating its own pairs.
        const auto uid = [](int index) { return QStringLiteral("uid-%1").arg(index, 8, 10, QLatin1Char('0')); };
        TDOASchedule base;
        TDOASchedule other;
        QStringList expected;
        for (int i = 0; i < 600; ++i) {
            addItem(base, uid(i), uid(i + 1), "1A");
            expected.append(QStringLiteral("%1>%2 1A d1 m0").arg(uid(i), uid(i + 1)));
        }
        // 7 and 900 share no factor, so the first 900 rounds visit 900 different anchors and
        // rounds 900 to 1199 repeat the pairs of rounds 0 to 299. Even rounds join neighbours, as
        // the base does for anchors below 600, while odd rounds skip one anchor and are new. Two
        // rounds in three are written in reverse direction.
        for (int i = 0; i < 1200; ++i) {
            const int first = (i * 7) % 900;
            const int second = first + 1 + i % 2;
            addItem(other, i % 3 ? uid(second) : uid(first), i % 3 ? uid(first) : uid(second),
                    QStringLiteral("%1A").arg(i));
        }
        // The result any order-keeping scan gives: a connector of the other schedule
        // comes in when no earlier connector, kept or own, joins its two anchors.
        QSet<QString> joined;
        // The smaller uid goes first, so both directions give one key.
        const auto key = [](const TDOAScheduleItem *item) {
            QString src = item->getString("src_uid");
            QString dst = item->getString("dst_uid");
            return src < dst ? src + '|' + dst : dst + '|' + src;
        };
        for (const TDOAScheduleItem *item : base.getItems())
            joined.insert(key(item));
        for (const TDOAScheduleItem *item : other.getItems()) {
            if (joined.contains(key(item)))
                continue;
            joined.insert(key(item));
            expected.append(QStringLiteral("%1>%2 %3 d1 m0")
                                    .arg(item->getString("src_uid"), item->getString("dst_uid"), item->getSlot()));
        }
        // Guards the test data itself: 600 own connectors plus 600 new pairs make 1200, so the
        // comparison cannot pass by merging next to nothing.
        QVERIFY(expected.size() > 900);

        base.merge(&other);
        QCOMPARE(connectorsOf(base), expected);
    }

    void mergeComparesUidsAsText()
    {
        // Uids read from elsewhere may be held as other types; they are compared as the text
        // they give, and an absent uid as an empty one.
        TDOASchedule base;
        addItem(base, "7", "8", "1A");
        auto *missing = addItem(base, "x", "", "2A");
        // Removes the key, so the uid is absent and not just empty. The connector from "" to "x"
        // below must still count as the same pair.
        missing->remove("dst_uid");
        TDOASchedule other;
        auto *numbers = addItem(other, "", "", "3A");
        // As text, the number 8 and the byte array "7" join the same anchors as the base's first
        // connector, so this one is skipped.
        numbers->insert("src_uid", 8);
        numbers->insert("dst_uid", QByteArray("7"));
        addItem(other, "", "x", "4A");
        addItem(other, "7", "9", "5A");

        base.merge(&other);
        QCOMPARE(connectorsOf(base), (QStringList{"7>8 1A d1 m0", "x> 2A d1 m0", "7>9 5A d1 m0"}));
    }

    void copyIsDeepAndKeepsIdentity()
    {
        TDOASchedule source;
        source.setName("S");
        source.setInsertFlag(true);
        addItem(source, "a", "b", "1A");

        // The pointer here is the schedule to copy, not a parent: the source still has one child
        // afterwards, its own connector.
        TDOASchedule copy(&source);
        QCOMPARE(copy.getUID(), source.getUID());
        QVERIFY(copy.isInserted());
        QCOMPARE(connectorsOf(copy), connectorsOf(source));
        QVERIFY(copy.getItems().first() != source.getItems().first());
        QCOMPARE(copy.getItems().first()->parent(), &copy);
        QCOMPARE(source.getChildren().size(), 1);

        // Changing the copy's connector must leave the source's slot at 1A, which would fail if
        // the two shared items.
        copy.getItems().first()->setSlot("9B");
        QCOMPARE(source.getItems().first()->getSlot(), QStringLiteral("1A"));
    }

    void setKeepsOwnDefault()
    {
        TDOASchedule schedule;
        schedule.insert("default", true);
        addItem(schedule, "a", "b", "1A");
        TDOASchedule answer;
        answer.insert("uid", "server-uid");
        answer.insert("name", "S");
        // The answer differs from the schedule in "default" and has no connectors. set takes the
        // uid but must keep the schedule's own true value and its one item.
        answer.insert("default", false);

        schedule.set(&answer);
        QCOMPARE(schedule.getUID(), QStringLiteral("server-uid"));
        QVERIFY(schedule.getBool("default"));
        QCOMPARE(schedule.getItems().size(), 1);
    }

    void clearChangedFlagsKeepsDeletion()
    {
        TDOASchedule schedule;
        TDOAScheduleItem *item = addItem(schedule, "a", "b", "1");
        item->setUpdateFlag(true);
        schedule.setDeleteFlag(true);
        // Clearing reaches down to the connectors, whose flags end at 0, but the schedule's own
        // deletion mark survives.
        schedule.clearChangedFlags();
        QVERIFY(schedule.isDeleted());
        QCOMPARE(item->getChangedFlags(), 0);
    }
};

// A Q_OBJECT class declared in a .cpp file needs its .moc file included after the class, or its
// meta-object code is not built.
MORVANDE_TEST_MAIN(TestTDOASchedule)
#include "tst_tdoaschedule.moc"
