/*
 * Table-driven Qt Test cases check the texts a GraphicsAnchorItem builds from its anchor, its node
 * and the live data: label, elapsed time, link quality line, tool tip and battery charge. A slot
 * ending in _data fills a table, and the slot of the same name runs once per row with a fresh
 * AnchorMarker, puts the row's data into it and compares the text. View mode, preferences and
 * clock offset are shared by the whole process, so init() and cleanup() bring them back to a known
 * state around each row. The last pair feeds malformed data and also checks that producing the
 * texts leaves the anchor as it was.
 */
#include "app/vornsetting.h"
#include "common/clock.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/documentsmanager.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsnodelabel.h"
#include "support/anchormarker.h"
#include "support/testenvironment.h"

#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

namespace {

// Puts "now" at the start of a whole second, so a test that computes a time stamp and then
// an age has the rest of that second before the age could grow by one.
void alignClockToSecond()
{
    // The reset comes first so that the remainder is taken from the unshifted time. A time ending
    // in 437 ms then gives an offset of -437.
    Clock::reset();
    Clock::setOffsetMs(-(Clock::currentMSecsSinceEpoch() % 1000));
}

// A negative argument gives a time stamp in the future, which the "10 s ahead" row relies on.
qint64 secondsAgo(qint64 seconds)
{
    return Clock::currentSecsSinceEpoch() - seconds;
}

// A sniffer record as "debug_info" carries it: "ts" in milliseconds.
QVariantHash debugInfo(qint64 secondsBack, int lqi = 0)
{
    QVariantHash info{{"ts", Clock::currentMSecsSinceEpoch() - secondsBack * 1000}};
    // An LQI of 0 leaves the key out altogether, so a row with 0 tests a record without LQI, not
    // one that reports the value 0.
    if (lqi)
        info.insert("lqi", lqi);
    return info;
}

// Writes to the one shared settings instance, so a key set here stays set until cleanup() removes
// it. A test that sets a further key has to add it there.
void setPreference(const QString &key, const QVariant &value)
{
    VornSetting::getInstance()->insert(key, value);
}

// The value cell of one tool-tip row.
QString row(const QString &label, const QString &value)
{
    return QStringLiteral("<tr><td><b>%1:</b></td><td>%2</td></tr>").arg(label, value);
}

// Runs the item's paint code outside a view; the picture itself is thrown away. The painter is
// declared after the image and is therefore destroyed before it, as QPainter requires of its
// device.
void paint(GraphicsAnchorItem &item)
{
    QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Moves the origin to the middle of the 120 x 120 image, so that drawing at negative
    // coordinates also lands inside it.
    painter.translate(60, 60);
    QStyleOptionGraphicsItem option;
    item.paint(&painter, &option, nullptr);
}

} // namespace

// Qt Test finds the tests through the private slots and pairs a table with its test by name alone:
// label_data() serves label(). Renaming one without the other leaves the test without its rows.
class TestGraphicsAnchorTexts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void label_data();
    void label();
    void elapsedTime_data();
    void elapsedTime();
    void linkQualityText_data();
    void linkQualityText();

    void toolTip_data();
    void toolTip();
    void toolTipNeedsAnAnchor();
    void batteryCharge_data();
    void batteryCharge();

    void badLiveDataGivesTextsAndChangesNothing_data();
    void badLiveDataGivesTextsAndChangesNothing();
};

// Runs before each row, but after the _data slot has built the whole table. Time stamps stored in
// a table are thus older than the aligned clock of the run, and their rows use ages that still
// give the same text a few seconds later.
void TestGraphicsAnchorTexts::init()
{
    GraphicsAnchorItem::SetViewMode(GraphicsAnchorItem::NORMAL);
    alignClockToSecond();
}

// Qt Test calls this after a failed row too, whereas a failing QVERIFY or QCOMPARE leaves the test
// slot at once. Undoing the shared state at the end of a test slot would therefore not be
// reliable.
void TestGraphicsAnchorTexts::cleanup()
{
    GraphicsAnchorItem::SetViewMode(GraphicsAnchorItem::NORMAL);
    VornSetting::getInstance()->remove(QStringLiteral("show_anchor_name"));
    VornSetting::getInstance()->remove(QStringLiteral("show_anchor_mac"));
    Clock::reset();
}

void TestGraphicsAnchorTexts::label_data()
{
    QTest::addColumn<bool>("showName");
    QTest::addColumn<bool>("showMac");
    QTest::addColumn<bool>("withNode");
    QTest::addColumn<int>("mode");
    // An invalid variant means that the anchor gets no "neighbor" entry. An empty hash is a valid
    // variant and means an entry without content; the two give different labels.
    QTest::addColumn<QVariant>("neighbor");
    // Seconds back of the sniffer's time stamp ("debug_info" only when valid), and its LQI.
    QTest::addColumn<QVariant>("debugAge");
    QTest::addColumn<int>("debugLqi");
    QTest::addColumn<QString>("expected");

    const QString mac = QStringLiteral("00AA000000000001");
    const QVariant none;
    const int normal = GraphicsAnchorItem::NORMAL;
    const int neighbors = GraphicsAnchorItem::NEIGHBORS;
    // 150 s is shown as 2m, since 150 / 60 is cut to 2. It stays 2m up to 179 s, so the time
    // between building the table and running the row does no harm.
    const QVariant link = QVariantHash{{"rx", QVariantHash{{"lqi", 85}, {"ts", secondsAgo(150)}}},
                                       {"tx", QVariantHash{{"lqi", 60}}}};

    QTest::newRow("name and MAC") << true << true << true << normal << none << none << 0 << "A1\n" + mac;
    QTest::newRow("MAC alone") << false << true << true << normal << none << none << 0 << mac;
    // The MAC line comes from the node, so without one nothing is left to show. The name belongs
    // to the anchor and stays, as the next row expects.
    QTest::newRow("MAC alone, no node") << false << true << false << normal << none << none << 0 << "";
    QTest::newRow("name, no node") << true << true << false << normal << none << none << 0 << "A1";
    QTest::newRow("name alone") << true << false << true << normal << none << none << 0 << "A1";
    QTest::newRow("idle 7 s") << true << true << true << normal << none << QVariant(7) << 0
                              << "A1\n" + mac + "\n[Idle: 7]";
    // An idle time of 150 s is replaced by a dash, while the 99 s of the next row still appear as
    // a number.
    QTest::newRow("LQI 40, idle 150 s") << true << true << true << normal << none << QVariant(150) << 40
                                        << "A1\n" + mac + "\n[LQI: 40, Idle: -]";
    QTest::newRow("debug line alone") << false << false << true << normal << none << QVariant(99) << 0
                                      << "[Idle: 99]";
    // -30 puts the time stamp 30 s into the future. The age counts as 0 and not as a negative
    // number.
    QTest::newRow("debug time ahead of the clock") << false << false << true << normal << none
                                                   << QVariant(-30) << 90 << "[LQI: 90, Idle: 0]";
    QTest::newRow("neighbours view") << true << true << true << neighbors << link << none << 0
                                     << "A1\n" + mac + "\nRx 85: 2m / Tx 60";
    // A record that is present but empty still produces the line, with a dash for each side.
    // Without a record the label has no such line, as the next row shows.
    QTest::newRow("neighbours view, empty record") << false << false << false << neighbors
                                                   << QVariant(QVariantHash()) << none << 0 << "- / -";
    QTest::newRow("neighbours view, no record") << true << true << true << neighbors << none << none << 0
                                                << "A1\n" + mac;
    // The link quality line belongs to the neighbours view alone: the same record adds nothing in
    // the normal view or the hop map.
    QTest::newRow("neighbour data, normal view") << true << true << true << normal << link << none << 0 << "A1\n" + mac;
    QTest::newRow("neighbour data, hop map") << true << false << true << int(GraphicsAnchorItem::HOP_MAP) << link
                                             << none << 0 << "A1";
}

void TestGraphicsAnchorTexts::label()
{
    QFETCH(bool, showName);
    QFETCH(bool, showMac);
    QFETCH(bool, withNode);
    QFETCH(int, mode);
    QFETCH(QVariant, neighbor);
    QFETCH(QVariant, debugAge);
    QFETCH(int, debugLqi);
    QFETCH(QString, expected);

    setPreference("show_anchor_name", showName);
    setPreference("show_anchor_mac", showMac);
    GraphicsAnchorItem::SetViewMode(GraphicsAnchorItem::ViewMode(mode));
    AnchorMarker marker(withNode);
    if (neighbor.isValid())
        marker.anchor->insert("neighbor", neighbor);
    if (debugAge.isValid())
        marker.anchor->insert("debug_info", debugInfo(debugAge.toInt(), debugLqi));
    // The anchor's data, the preferences and the view mode are all in place before refresh(), and
    // the text is read only after it.
    marker.item->refresh();

    QCOMPARE(marker.item->getLabelText(), expected);
    // The label under the marker shows the same text; an empty one is no label at all.
    marker.item->updateGraphicsItem();
    // For an empty text the item must have no label object at all, so the pointer is tested before
    // anything is read through it.
    if (expected.isEmpty()) {
        QVERIFY(!marker.item->getLabel());
    } else {
        QVERIFY(marker.item->getLabel());
        QCOMPARE(marker.item->getLabel()->toPlainText(), expected);
    }
}

// The unit changes only once the age exceeds a full minute, hour or day, so each limit has a row
// on it and one a second above. 3600 s is still 60m, 3601 s is 1h because the division drops the
// remainder. Days are the largest unit, so a year reads 365d.
void TestGraphicsAnchorTexts::elapsedTime_data()
{
    QTest::addColumn<qint64>("age");
    QTest::addColumn<QString>("expected");
    QTest::newRow("now") << qint64(0) << "0";
    QTest::newRow("60 s") << qint64(60) << "60";
    QTest::newRow("61 s") << qint64(61) << "1m";
    QTest::newRow("3600 s") << qint64(3600) << "60m";
    QTest::newRow("3601 s") << qint64(3601) << "1h";
    QTest::newRow("86400 s") << qint64(86400) << "24h";
    QTest::newRow("86401 s") << qint64(86401) << "1d";
    QTest::newRow("a year") << qint64(365 * 86400) << "365d";
    QTest::newRow("10 s ahead") << qint64(-10) << "0";
}

void TestGraphicsAnchorTexts::elapsedTime()
{
    QFETCH(qint64, age);
    QFETCH(QString, expected);
    AnchorMarker marker;
    // The time stamp is computed here, after init() has aligned the clock, because rows on a limit
    // would fail if the age grew by one second. It is passed unsigned: for "10 s ahead" it is
    // larger than the present time, and a plain unsigned difference would wrap to a huge age
    // instead of giving 0.
    QCOMPARE(marker.item->calcElaps(static_cast<unsigned long long>(secondsAgo(age))), expected);
}

void TestGraphicsAnchorTexts::linkQualityText_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QVariant>("neighbor");
    QTest::addColumn<QString>("expected");
    const int neighbors = GraphicsAnchorItem::NEIGHBORS;
    // The record is complete enough to print, so the empty text is due to the view mode alone.
    QTest::newRow("normal view") << int(GraphicsAnchorItem::NORMAL)
                                 << QVariant(QVariantHash{{"rx", QVariantHash{{"lqi", 85}}}}) << "";
    QTest::newRow("neither side") << neighbors << QVariant(QVariantHash{{"angle", 30}}) << "- / -";
    // Called directly, lqiText() gives the two dashes even without a record. Leaving the line out
    // in that case is up to the label, see "neighbours view, no record".
    QTest::newRow("no record at all") << neighbors << QVariant() << "- / -";
    QTest::newRow("rx aged, tx bare")
        << neighbors
        << QVariant(QVariantHash{{"rx", QVariantHash{{"lqi", 85}, {"ts", secondsAgo(150)}}},
                                 {"tx", QVariantHash{{"lqi", 60}}}})
        << "Rx 85: 2m / Tx 60";
    // An error count "e" takes the place of the age. The time stamp of 5000 s would otherwise read
    // 1h.
    QTest::newRow("error count before age")
        << neighbors
        << QVariant(QVariantHash{{"tx", QVariantHash{{"lqi", 30}, {"e", 4}, {"ts", secondsAgo(5000)}}}})
        << "- / Tx 30: 4";
    // The record may be a QVariantMap instead of a QVariantHash, and "ts" may be a string of
    // digits. Both have to be read like the native forms: 7200 s gives 2h.
    QTest::newRow("maps as the stream delivers them")
        << neighbors
        << QVariant(QVariantMap{{"rx", QVariantMap{{"lqi", 12}, {"ts", QString::number(secondsAgo(7200))}}}})
        << "Rx 12: 2h / -";
}

// Asks for the line directly, without refresh() or a label, so a failure here points at lqiText()
// itself.
void TestGraphicsAnchorTexts::linkQualityText()
{
    QFETCH(int, mode);
    QFETCH(QVariant, neighbor);
    QFETCH(QString, expected);
    GraphicsAnchorItem::SetViewMode(GraphicsAnchorItem::ViewMode(mode));
    AnchorMarker marker;
    if (neighbor.isValid())
        marker.anchor->insert("neighbor", neighbor);
    QCOMPARE(marker.item->lqiText(), expected);
}

// The three property columns go to the anchor, the node and the node's parameters. "shown" and
// "absent" hold pieces of HTML that the tip must or must not contain, so a row states only what
// matters to it.
void TestGraphicsAnchorTexts::toolTip_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("withNode");
    QTest::addColumn<bool>("fromFile");
    QTest::addColumn<QVariantHash>("anchorProperties");
    QTest::addColumn<QVariantHash>("nodeProperties");
    QTest::addColumn<QVariantHash>("parameters");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("absent");

    // The configured side of the sync row: role 1 with slot 5 reads "Distributor: 5".
    const QVariantHash distributor5{{"sync_cfg", QVariantHash{{"role", 1}, {"slot", 5}}}};
    // The node follows the superframe of the node "00FF".
    const QVariantHash following{{"sf", QVariantHash{{"sfd", 250}, {"addr", "00FF"}}}};
    // Takes the hash by value and returns the changed copy, so "following" stays the same for the
    // rows that use it later.
    auto with = [](QVariantHash hash, const QString &key, const QVariant &value) {
        hash.insert(key, value);
        return hash;
    };
    const QVariantHash none;

    // When the reported and the configured state agree, the cell shows the value once. The absent
    // "/ Distributor" makes sure that no second half follows.
    QTest::newRow("sync agrees")
        << "ANCHOR" << true << false << distributor5 << none
        << with(following, "sync_slot", QVariantHash{{"slot", 5}})
        << QStringList{row("Sync Config", "Distributor: 5"), row("Type", "Anchor"), row("Locked", "No"),
                       row("Router", "-")}
        << QStringList{"Inactivity", "/ Distributor"};
    // On a mismatch the reported state stands first and the configured one after the slash: slot 4
    // is what the node says, slot 5 what was set.
    QTest::newRow("node reports slot 4")
        << "ANCHOR" << true << false << distributor5 << none
        << with(following, "sync_slot", QVariantHash{{"slot", 4}})
        << QStringList{row("Sync Config", "Distributor: 4 / Distributor: 5")} << QStringList{};
    // A slot alone does not tell the node's role. Without "sf" the reported side is a dash, even
    // though the slot matches the configured 5.
    QTest::newRow("no superframe reported")
        << "ANCHOR" << true << false << distributor5 << none << QVariantHash{{"sync_slot", QVariantHash{{"slot", 5}}}}
        << QStringList{row("Sync Config", "- / Distributor: 5")} << QStringList{};
    // A role without a name is printed as its number. The missing node accounts for the dash on
    // the reported side and for the MAC and router texts.
    QTest::newRow("role 7, no node")
        << "ANCHOR" << false << false << QVariantHash{{"sync_cfg", QVariantHash{{"role", 7}}}} << none << none
        << QStringList{row("Sync Config", "- / 7"), row("MAC", "Not associated"), row("Router", "-")}
        << QStringList{};
    // With "addr" set to "001a" the reported role is Master, while "00FF" in the other rows makes
    // the node a follower. Slot 0 is a real slot here and must not be taken for a missing one.
    QTest::newRow("own master")
        << "ANCHOR" << true << false << QVariantHash{{"sync_cfg", QVariantHash{{"role", 2}, {"slot", 0}}}} << none
        << QVariantHash{{"sf", QVariantHash{{"sfd", 500}, {"addr", "001a"}}}, {"sync_slot", QVariantHash{{"slot", 0}}}}
        << QStringList{row("Sync Config", "Master: 0")} << QStringList{};
    // The same superframe data as for a distributor, but no "sync_slot": this is what separates a
    // client from a distributor.
    QTest::newRow("follower without slot is a client")
        << "ANCHOR" << true << false << none << none << following << QStringList{row("Sync Config", "Client")}
        << QStringList{};
    QTest::newRow("router") << "ANCHOR" << true << false << QVariantHash{{"locked", true}} << none
                            << QVariantHash{{"nwk_cfg", QVariantHash{{"router", true}}}}
                            << QStringList{row("Router", "Yes"), row("Locked", "Yes")} << QStringList{};
    // A router flag of false gives "No". The dash is kept for nodes that have not reported
    // "nwk_cfg", as in the first row.
    QTest::newRow("no router") << "ANCHOR" << true << false << none << none
                               << QVariantHash{{"nwk_cfg", QVariantHash{{"router", false}}}}
                               << QStringList{row("Router", "No")} << QStringList{};
    // The parent address differs from the node's own MAC, so the type turns red and names the
    // parent, converted to upper case.
    QTest::newRow("wrong bridge")
        << "BRIDGE" << true << false << none << QVariantHash{{"parent_mac_address", "00aa0000000000fe"}} << none
        << QStringList{row("Type", "<font color='red'>Bridge (00AA0000000000FE)</font>")} << QStringList{};
    // The parent is the node's own MAC written in lower case. The comparison must ignore case, or
    // a correct bridge would turn red.
    QTest::newRow("own bridge") << "BRIDGE" << true << false << none
                                << QVariantHash{{"parent_mac_address", "00aa000000000001"}} << none
                                << QStringList{row("Type", "Bridge")} << QStringList{"red"};
    QTest::newRow("inactive")
        << "ANCHOR" << true << false << QVariantHash{{"node", QVariantHash{{"responsive", false}}}}
        << QVariantHash{{"last_heard", Clock::currentDateTime().addSecs(-150)}} << none
        << QStringList{row("Inactivity", "<font color='red'>2 minutes</font>")} << QStringList{};
    // Combines the unresponsive node and the foreign parent of the rows above. In a project loaded
    // from a file neither may show, as both describe a live network.
    QTest::newRow("file project")
        << "BRIDGE" << true << true << QVariantHash{{"node", QVariantHash{{"responsive", false}}}}
        << QVariantHash{{"parent_mac_address", "00aa0000000000fe"}} << none << QStringList{row("Type", "Bridge")}
        << QStringList{"Inactivity", "red"};
    // Name and type are free text placed into HTML, so they must be escaped. The absent list
    // checks that the raw tags do not appear as well.
    QTest::newRow("markup shows literally")
        << "<i>" << false << false << QVariantHash{{"name", "<b>x"}} << none << none
        << QStringList{row("Name", "&lt;b&gt;x"), row("Type", "&lt;i&gt;")} << QStringList{"<b>x", "<i>"};
}

void TestGraphicsAnchorTexts::toolTip()
{
    QFETCH(QString, type);
    QFETCH(bool, withNode);
    QFETCH(bool, fromFile);
    QFETCH(QVariantHash, anchorProperties);
    QFETCH(QVariantHash, nodeProperties);
    QFETCH(QVariantHash, parameters);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, absent);

    AnchorMarker marker(withNode, type);
    if (fromFile)
        marker.document.setLoadFromFile();
    for (auto it = anchorProperties.cbegin(); it != anchorProperties.cend(); ++it)
        marker.anchor->insert(it.key(), it.value());
    // Writes through the node pointer, so a row without a node has to leave its node properties
    // empty; the loop body then never runs.
    for (auto it = nodeProperties.cbegin(); it != nodeProperties.cend(); ++it)
        marker.node->insert(it.key(), it.value());
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        marker.setParameter(it.key(), it.value());

    const QString tip = marker.item->getToolTip();
    QVERIFY2(tip.startsWith(QStringLiteral("<table><tr><td><b>Name:</b>")), qPrintable(tip));
    QVERIFY2(tip.endsWith(QStringLiteral("</table>")), qPrintable(tip));
    for (const QString &text : shown)
        QVERIFY2(tip.contains(text), qPrintable(text + QStringLiteral("\n in ") + tip));
    for (const QString &text : absent)
        QVERIFY2(!tip.contains(text), qPrintable(text + QStringLiteral("\n in ") + tip));
    // The rows stand in their order.
    const QStringList order{"Name:", "MAC:", "Type:", "Locked:", "Sync Config:", "Router:"};
    // Each search starts at the previous hit, so a label that stands too early is not found.
    // indexOf() then returns -1, which fails the check because "at" is never negative. The
    // inactivity row is not in the list, since it appears only in some tips.
    int at = 0;
    for (const QString &label : order) {
        const int next = tip.indexOf(label, at);
        QVERIFY2(next >= at, qPrintable(label));
        at = next;
    }
}

// An item without an anchor must answer with empty texts and an invalid charge instead of reaching
// through the null pointer. The map is declared first and so outlives the item that was given its
// address.
void TestGraphicsAnchorTexts::toolTipNeedsAnAnchor()
{
    GraphicsSceneMap map;
    GraphicsAnchorItem item(&map, nullptr);
    QVERIFY(item.getToolTip().isEmpty());
    QVERIFY(item.getLabelText().isEmpty());
    QVERIFY(item.lqiText().isEmpty());
    QVERIFY(!item.batteryCharge().isValid());
}

void TestGraphicsAnchorTexts::batteryCharge_data()
{
    QTest::addColumn<bool>("withNode");
    QTest::addColumn<QVariant>("bat");
    QTest::addColumn<QVariant>("battery");
    QTest::addColumn<QVariant>("expected");
    // Both sources are present with different values, 64 and 12, so the result shows that the
    // "bat" parameter goes before the node's "battery" record.
    QTest::newRow("parameter") << true << QVariant(QVariantHash{{"pr", 64}}) << QVariant(QVariantHash{{"pr", 12}})
                               << QVariant(64);
    QTest::newRow("node record") << true << QVariant() << QVariant(QVariantMap{{"pr", 12}}) << QVariant(12);
    QTest::newRow("neither") << true << QVariant() << QVariant() << QVariant();
    QTest::newRow("no node") << false << QVariant() << QVariant() << QVariant();
}

void TestGraphicsAnchorTexts::batteryCharge()
{
    QFETCH(bool, withNode);
    QFETCH(QVariant, bat);
    QFETCH(QVariant, battery);
    QFETCH(QVariant, expected);
    AnchorMarker marker(withNode);
    if (bat.isValid())
        marker.setParameter("bat", bat);
    if (battery.isValid())
        marker.node->insert("battery", battery);
    const QVariant charge = marker.item->batteryCharge();
    // Validity is compared before the number, because toInt() turns an invalid variant into 0 and
    // would make "no charge known" look like an empty battery.
    QCOMPARE(charge.isValid(), expected.isValid());
    if (expected.isValid())
        QCOMPARE(charge.toInt(), expected.toInt());
}

void TestGraphicsAnchorTexts::badLiveDataGivesTextsAndChangesNothing_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("labelLine");
    // One unreadable side becomes a dash and must not take the readable other side with it.
    QTest::newRow("rx a string") << "neighbor" << QVariant(QVariantHash{{"rx", "garbage"}, {"tx", QVariantHash{{"lqi", 3}}}})
                                 << "- / Tx 3";
    // The LQI stays and only the age is dropped, since the text cannot be read as a time.
    QTest::newRow("ts text") << "neighbor"
                             << QVariant(QVariantHash{{"rx", QVariantHash{{"lqi", 40}, {"ts", "yesterday"}}}})
                             << "Rx 40 / -";
    QTest::newRow("neighbor a number") << "neighbor" << QVariant(17) << "- / -";
    QTest::newRow("debug_info a list") << "debug_info" << QVariant(QVariantList{1, "x"}) << "[Idle: -]";
    // An LQI that is not a number is left out, while the idle part stays with a dash.
    QTest::newRow("debug ts text") << "debug_info" << QVariant(QVariantHash{{"ts", "noon"}, {"lqi", "high"}})
                                   << "[Idle: -]";
    QTest::newRow("sync_cfg a string") << "sync_cfg" << QVariant("master") << "";
}

// Sends each malformed value through refresh, painting, label, tool tip and update in the
// neighbours view, where both the link and the debug line can appear.
void TestGraphicsAnchorTexts::badLiveDataGivesTextsAndChangesNothing()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QString, labelLine);
    GraphicsAnchorItem::SetViewMode(GraphicsAnchorItem::NEIGHBORS);
    AnchorMarker marker;
    marker.anchor->insert(key, value);
    // These three parameters have the wrong type in every row, so the tool tip meets bad node data
    // along with the bad anchor entry.
    marker.setParameter("sf", "broken");
    marker.setParameter("sync_slot", QVariantList{5});
    marker.setParameter("nwk_cfg", 1);
    using Bag = QHash<QString, QVariant>;
    // Copies only the property hash of the anchor. QHash shares its data until a write, so a later
    // change to the anchor would detach and leave this copy as it was.
    const Bag before = *marker.anchor;

    marker.item->refresh();
    paint(*marker.item);
    const QString label = marker.item->getLabelText();
    // An empty expectation means that no bracketed debug line may appear. Otherwise the line must
    // be the last one and follow a line break, so some text has to stand before it.
    QVERIFY2(labelLine.isEmpty() ? !label.contains('[') : label.endsWith("\n" + labelLine), qPrintable(label));
    const QString tip = marker.item->getToolTip();
    QVERIFY2(tip.contains(row("Router", "-")), qPrintable(tip));
    // With "sf" and "sync_slot" unreadable, the reported side of the sync row has to be a dash.
    QVERIFY2(tip.contains(QStringLiteral("<td>- / ")), qPrintable(tip));
    marker.item->updateGraphicsItem();

    // The cast picks the comparison of the plain hashes, entry by entry, without making a second
    // copy.
    QVERIFY(static_cast<const Bag &>(*marker.anchor) == before);
    // The flag has to stay clear through the insert() above as well as through all the reading.
    QVERIFY(!marker.anchor->isChanged());
}

// The class uses Q_OBJECT inside a source file, so the moc output is included below, where the
// class is already defined.
MORVANDE_TEST_MAIN(TestGraphicsAnchorTexts)
#include "tst_graphicsanchortexts.moc"
