/*
 * Checks the table model behind the OTA node list: which nodes get a row, which are checked, and
 * what each cell shows. init() builds a document, gives its nodes their types and makes it the
 * current one; makeModel() then creates a model that finds its nodes through DocumentsManager. The
 * tests change node parameters, the firmware file or the filters and read the result back through
 * the model's roles and signals. They share the current document, the adjustable Clock and the
 * working folder of the process, which the setup and cleanup slots set and restore. The last test
 * reads the cells once before each change, so a text left over from before would show.
 */
#include "common/clock.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"
#include "ota/otanodesmodel.h"
#include "support/documentbuilder.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

using M = OTANodesModel;

// One node of every class, plus a silent one. Anchors and trackables carry their nodes.
const char kFleet[] = R"({
    "nodes": [
        {"mac": "00AA00000000000A", "heard": 1},
        {"mac": "00AA00000000000B", "heard": 1},
        {"mac": "00AA00000000000C", "heard": 601},
        {"mac": "00AA00000000000D", "heard": 1}
    ],
    "anchors": [
        {"name": "Bridge", "area": "Hall", "mac": "00AA000000000001"},
        {"name": "Lower case parent", "area": "Hall", "mac": "00AA000000000002"},
        {"name": "No parent", "area": "Hall", "mac": "00AA000000000003"}
    ],
    "trackables": [
        {"name": "Mobile", "mac": "00AA000000000004"},
        {"name": "Nav", "mac": "00AA000000000005"},
        {"name": "Asset", "mac": "00AA000000000006"},
        {"name": "Untyped", "mac": "00AA000000000007"}
    ]})";

QVariantMap packageRecord()
{
    QVariantList components;
    // The components carry C0/G0, C1/G1 and C2/G2. A node loading C1/G1 therefore loads the second
    // of three, which the state cell shows as "2/3".
    for (int sn = 0; sn < 3; ++sn)
        components.append(QVariantMap{{"SN", sn}, {"FileType", 2}, {"CRC", QString("C%1").arg(sn)},
                                      {"GIT", QString("G%1").arg(sn)}});
    return {{"FileType", 0}, {"CBID", "0712"}, {"FileName", "fleet.fw"}, {"Components", components}};
}

QVariantMap imageRecord()
{
    // CA/GA occurs in no component of packageRecord(), so an image found in one record is unknown
    // to the other.
    return {{"FileType", 2}, {"CBID", "0712"}, {"FileName", "host.bin"}, {"CRC", "CA"}, {"GIT", "GA"}};
}

QVariantMap recordNamed(const QString &name)
{
    if (name == QLatin1String("package"))
        return packageRecord();
    if (name == QLatin1String("image"))
        return imageRecord();
    // Any other name, such as "none" in the rows, stands for no file loaded, which the model takes
    // as an empty record.
    return {};
}

QJsonObject json(const char *text)
{
    // Text that fails to parse gives an empty object and no error, so a typo in a row shows up
    // only as empty cells.
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

QString indented(const QJsonObject &object)
{
    // QJsonObject keeps its keys sorted, so the expected tool tip does not depend on the key order
    // in the literal.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

} // namespace

// Qt Test runs init() and cleanup() around each test, and for a test with a data table around each
// row, so a row starts from a newly built document and cannot see what an earlier one changed.
class TestOtaNodesModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // The _data slots run before init(), when m_document is still null. Their rows therefore name
    // nodes by MAC and files by a short name, and the tests look them up.
    void classesTypesAndColours_data();
    void classesTypesAndColours();
    void silentNodesTurnGreyAndUnchecked();
    void updateStateCells_data();
    void updateStateCells();
    void elapsedText_data();
    void elapsedText();
    void versionsRouterAndMatch_data();
    void versionsRouterAndMatch();
    void checkBoxOnlyReportsTheWish();
    void uncheckingHidesRowUnderCheckedFilter();
    void newFileRechecksUsableNodes();
    void parameterReportsStampUpdateTime_data();
    void parameterReportsStampUpdateTime();
    void typeFilterGroupsOtherNodes();
    void newNodeGetsItsRowInPlace();
    void statistics();
    void statisticsWithoutDocument();
    void cellsFollowWhatChangesUnderThem_data();
    void cellsFollowWhatChangesUnderThem();

private:
    // The lookup goes to whichever document m_document holds at that moment, so statistics() gets
    // nodes of its own document after it has replaced the one from init().
    DataNode *node(const QString &mac) const { return DocumentBuilder::node(m_document.get(), mac); }
    // The model as the window sets it up: all classes, checked nodes only, then a usage update.
    std::unique_ptr<M> makeModel(int intervalSec = 0);

    // Owned here, while DocumentsManager only gets the raw pointer. Nodes found through node()
    // must not be used after this is reset or replaced.
    std::unique_ptr<Document> m_document;
    QString m_previousFolder;
};

void TestOtaNodesModel::initTestCase()
{
    // The device descriptions are read from the working folder at the first lookup.
    const QString folder = TestEnvironment::makeTempDir("devicetypes");
    // QFile::copy() does not overwrite and returns false when the target exists, so this relies on
    // a folder without a cbids.json. A failure here makes Qt Test skip the tests instead of
    // letting them run without board descriptions.
    QVERIFY(QFile::copy(TestEnvironment::fixturePath("devicetypes/cbids.json"), folder + "/cbids.json"));
    m_previousFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder));
}

void TestOtaNodesModel::cleanupTestCase()
{
    // The working folder belongs to the whole process, not to this object, so it has to be put
    // back by hand.
    QDir::setCurrent(m_previousFolder);
}

void TestOtaNodesModel::init()
{
    // The clock is reset before anything is built, so that no offset from Clock::advanceMs()
    // enters the ages of the nodes.
    Clock::reset();
    m_document = DocumentBuilder::build(QString::fromUtf8(kFleet));
    // The three nodes that belong to anchors get the type "WIN". Whether such a node counts as a
    // bridge or an anchor depends on the parent address set below.
    for (int i = 1; i <= 3; ++i)
        node(QString("00AA00000000000%1").arg(i))->setType("WIN");
    // A node that names itself as parent is a bridge. The comparison is expected to respect case:
    // the second node names its own MAC in lower case and stays an anchor, and the third has no
    // parent at all.
    node("00AA000000000001")->insert("parent_mac_address", "00AA000000000001");
    node("00AA000000000002")->insert("parent_mac_address", "00aa000000000002");
    node("00AA00000000000A")->setType("WIN");
    // The first four nodes belong to trackables, whose own type decides the class. The last two
    // have no trackable and fall back to the tag class.
    for (const char *mac : {"00AA000000000004", "00AA000000000005", "00AA000000000006", "00AA000000000007",
                            "00AA00000000000B", "00AA00000000000C"})
        node(mac)->setType("TO");
    node("00AA00000000000D")->setType("CP");
    DocumentBuilder::trackable(m_document.get(), "Mobile")->setType("MOBILE");
    DocumentBuilder::trackable(m_document.get(), "Nav")->setType("NAV");
    DocumentBuilder::trackable(m_document.get(), "Asset")->setType("ASSET");
    // The trackable exists but has no type, so its node must end up in the same class as a "TO"
    // node without any trackable.
    DocumentBuilder::trackable(m_document.get(), "Untyped")->setType(QString());
    // Comes last, so that a model created afterwards finds the nodes with their types already set.
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
}

void TestOtaNodesModel::cleanup()
{
    // The manager lets go of the document before it is destroyed; the other way round it would
    // hold a pointer to freed memory.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    m_document.reset();
    // Takes back the 61 seconds that parameterReportsStampUpdateTime() adds to the clock.
    Clock::reset();
}

std::unique_ptr<M> TestOtaNodesModel::makeModel(int intervalSec)
{
    auto model = std::make_unique<M>();
    // The filters are set with false as their last argument and the single usageUpdate(true)
    // follows them. Tests that read the rows right after changing a filter pass true instead. An
    // interval of 0 sets no limit on how long a node may have been silent.
    model->setFilterInterval(intervalSec, false);
    model->setVisibleType(M::NodeAll, true, false);
    model->setFilterChecked(true, false);
    model->usageUpdate(true);
    return model;
}

void TestOtaNodesModel::classesTypesAndColours_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("typeText");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("colour");

    // The class comes from the node type combined with what carries the node: a "WIN" node is a
    // bridge or an anchor only if an anchor carries it, and a "TO" node takes the class of its
    // trackable. The name comes from that carrier too, so nodes on their own have an empty name.
    QTest::newRow("parent is itself: bridge") << "00AA000000000001" << int(M::NodeBridge) << "Bridge" << "Bridge"
                                              << QColor(Qt::darkBlue);
    QTest::newRow("parent in other case: anchor") << "00AA000000000002" << int(M::NodeAnchor) << "Anchor"
                                                  << "Lower case parent" << QColor(Qt::darkGreen);
    QTest::newRow("no parent: anchor") << "00AA000000000003" << int(M::NodeAnchor) << "Anchor" << "No parent"
                                       << QColor(Qt::darkGreen);
    QTest::newRow("WIN without anchor") << "00AA00000000000A" << int(M::NodeWin) << "WIN" << "" << QColor(Qt::black);
    QTest::newRow("mobile") << "00AA000000000004" << int(M::NodeMobile) << "Mobile" << "Mobile"
                            << QColor(127, 79, 0);
    QTest::newRow("navigation") << "00AA000000000005" << int(M::NodeNav) << "Navigation" << "Nav"
                                << QColor(127, 79, 0);
    QTest::newRow("asset") << "00AA000000000006" << int(M::NodeAsset) << "Asset tag" << "Asset"
                           << QColor(Qt::darkGray);
    QTest::newRow("trackable without type") << "00AA000000000007" << int(M::NodeTag) << "Tag" << "Untyped"
                                            << QColor(Qt::black);
    QTest::newRow("TO without trackable") << "00AA00000000000B" << int(M::NodeTag) << "Tag" << "" << QColor(Qt::black);
    QTest::newRow("CP") << "00AA00000000000D" << int(M::NodeOther) << "Undef" << "" << QColor(Qt::black);
}

void TestOtaNodesModel::classesTypesAndColours()
{
    QFETCH(QString, mac);
    QFETCH(int, type);
    QFETCH(QString, typeText);
    QFETCH(QString, name);
    QFETCH(QColor, colour);

    auto model = makeModel();
    const int row = model->findRow(node(mac));
    QVERIFY(row >= 0);
    QCOMPARE(int(model->getNodeType(node(mac))), type);
    QCOMPARE(model->index(row, M::ColumnType).data().toString(), typeText);
    QCOMPARE(model->index(row, M::ColumnName).data().toString(), name);
    QCOMPARE(model->index(row, M::ColumnMac).data().toString(), mac);
    // The colour applies to the whole row, so each column has to return it and not just the one
    // with the type.
    for (int column = 0; column < M::ColumnCount; ++column)
        QCOMPARE(model->index(row, column).data(Qt::ForegroundRole).value<QColor>(), colour);
    // The static lookup must agree with the cells for a node that is not silent.
    QCOMPARE(M::GetNodeTypeColor(M::eNodeType(type), true), colour);
}

void TestOtaNodesModel::silentNodesTurnGreyAndUnchecked()
{
    // This node was built with "heard" 601, one second beyond the interval of 600 used below,
    // while the others have 1.
    DataNode *silent = node("00AA00000000000C");
    {
        // With interval 0 even this node stays checked and keeps the black of its class.
        auto model = makeModel(0);
        const int row = model->findRow(silent);
        QVERIFY(row >= 0);
        QCOMPARE(model->index(row, M::ColumnName).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(model->index(row, M::ColumnType).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    }

    auto model = makeModel(0);
    // Unchecked nodes have to stay visible here. Under the checked filter the row would go as soon
    // as the node is unchecked, and findRow() would return -1.
    model->setFilterChecked(false, true);
    // The grey depends on the interval at the time of reading, so it shows at once, before any
    // usage update has run.
    model->setFilterInterval(600, false);
    const int row = model->findRow(silent);
    for (int column = 0; column < M::ColumnCount; ++column)
        QCOMPARE(model->index(row, column).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::lightGray));
    // Only the next usage update unchecks it; a node heard a second ago stays checked.
    model->usageUpdate(true);
    QCOMPARE(model->index(model->findRow(silent), M::ColumnName).data(Qt::CheckStateRole).toInt(),
             int(Qt::Unchecked));
    QVERIFY(model->isChecked(node("00AA00000000000B")));
    QVERIFY(!model->getCheckedNodes().contains(silent));
    // Only the name column has a check box. The others return an invalid variant, as any integer
    // there, even 0 for unchecked, would make a view draw a box.
    QCOMPARE(model->index(model->findRow(silent), M::ColumnMac).data(Qt::CheckStateRole), QVariant());

    // With the checked filter back on, the node unchecked by the usage update loses its row.
    model->setFilterChecked(true, true);
    QCOMPARE(model->findRow(silent), -1);
}

void TestOtaNodesModel::updateStateCells_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QJsonObject>("target");
    QTest::addColumn<QJsonObject>("status");
    QTest::addColumn<QString>("load");
    QTest::addColumn<QString>("state");
    // The state's tool tip up to the node's "ota_fw", empty when the cell is.
    QTest::addColumn<QString>("stateTip");

    // C1/G1 is the component with SN 1 in packageRecord(), so the cell counts from one: 1 + 1 = 2
    // of 3.
    const QJsonObject second = json(R"({"crc": "C1", "git": "G1", "addr": "0000"})");
    QTest::newRow("second of three components") << "package" << second << QJsonObject() << "" << "Active GW 2/3"
                                                << " Active, downloading from gateway (GW) 2/3";
    // A single image has no position to show, so the text ends after the source, with the blank
    // that would separate the numbers.
    QTest::newRow("the loaded image") << "image" << json(R"({"crc": "CA", "git": "GA", "addr": "0000"})")
                                      << QJsonObject() << "" << "Active GW "
                                      << " Active, downloading from gateway (GW) ";
    // A node can be loading something other than the selected file. Three question marks take the
    // place of the numbers, and the tool tip tells this case from that of no file at all.
    QTest::newRow("another image") << "image" << second << QJsonObject() << "" << "Active GW ???"
                                   << " Active, downloading from gateway (GW) ???\n"
                                      "(another, not selected firmware is loading)";
    QTest::newRow("no file loaded") << "none" << second << QJsonObject() << "" << "Active GW ???"
                                    << " Active, downloading from gateway (GW) ???\n(firmware is not selected)";
    // The address gives the source: "0000" is the gateway, "FFFF" or an empty text means passive,
    // and the full address in the row further down is a neighbour.
    QTest::newRow("passive FFFF") << "image" << json(R"({"crc": "CA", "git": "GA", "addr": "FFFF"})")
                                  << QJsonObject() << "" << "Passive " << "Passive ";
    QTest::newRow("passive, empty address") << "package" << json(R"({"crc": "C1", "git": "G1", "addr": ""})")
                                            << QJsonObject() << "" << "Passive 2/3" << "Passive 2/3";
    QTest::newRow("from a neighbour")
        << "package" << json(R"({"crc": "C1", "git": "G1", "addr": "001122FFFE3344AA"})") << QJsonObject() << ""
        << "Active NB 2/3" << " Active, downloading from neighbor (NB) 2/3";
    // A CRC of "00000000" or an empty git in the target means there is no image to load. The load
    // cell stays empty as well, although the status here has valid page counts.
    QTest::newRow("no image: nothing") << "package" << json(R"({"crc": "00000000", "git": "G1", "addr": "0000"})")
                                       << json(R"({"crc": "C1", "git": "G1", "p_r": 1, "p_t": 3})") << "" << ""
                                       << "";
    QTest::newRow("empty git: nothing") << "package" << json(R"({"crc": "C1", "git": "", "addr": "0000"})")
                                        << QJsonObject() << "" << "" << "";
    // p_r of p_t pages gives 1 / 3 = 33.3 percent. The number is padded to five characters, so
    // that "  0.0%", " 33.3%" and "100.0%" have the same length.
    QTest::newRow("a third loaded") << "package" << second
                                    << json(R"({"crc": "C1", "git": "G1", "p_r": 1, "p_t": 3})") << " 33.3%"
                                    << "Active GW 2/3" << " Active, downloading from gateway (GW) 2/3";
    // Zero known pages must read as 0.0 percent and not lead to a division by zero.
    QTest::newRow("no pages known") << "package" << second
                                    << json(R"({"crc": "C1", "git": "G1", "p_r": 0, "p_t": 0})") << "  0.0%"
                                    << "Active GW 2/3" << " Active, downloading from gateway (GW) 2/3";
    QTest::newRow("all loaded") << "package" << second << json(R"({"crc": "C1", "git": "G1", "p_r": 2, "p_t": 2})")
                                << "100.0%" << "Active GW 2/3" << " Active, downloading from gateway (GW) 2/3";
    // A status without an image empties the load cell only; the state depends on the target alone.
    QTest::newRow("status without image") << "package" << second
                                          << json(R"({"crc": "00000000", "git": "G1", "p_r": 2, "p_t": 2})") << ""
                                          << "Active GW 2/3" << " Active, downloading from gateway (GW) 2/3";
}

void TestOtaNodesModel::updateStateCells()
{
    QFETCH(QString, file);
    QFETCH(QJsonObject, target);
    QFETCH(QJsonObject, status);
    QFETCH(QString, load);
    QFETCH(QString, state);
    QFETCH(QString, stateTip);

    DataNode *loading = node("00AA00000000000B");
    // The parameters go straight into the node, past updateParameter(), so no update time is
    // stamped and the elapsed cell below has only "-" to show.
    loading->getParameters()->insert("ota_fw", QJsonValue(target));
    if (!status.isEmpty())
        loading->getParameters()->insert("ota_s", QJsonValue(status));
    auto model = makeModel();
    // setFilterFile() checks the nodes anew and unchecks those the file does not suit. This node
    // reports no hardware, so under the checked filter its row would be gone before the cells are
    // read.
    model->setFilterChecked(false, false);
    model->setFilterFile(recordNamed(file));
    const int row = model->findRow(loading);
    QVERIFY(row >= 0);

    QCOMPARE(model->index(row, M::ColumnLoad).data().toString(), load);
    // The tool tip adds the raw report, so the texts compared here contain the same object that
    // was inserted above.
    QCOMPARE(model->index(row, M::ColumnLoad).data(Qt::ToolTipRole).toString(),
             load.isEmpty() ? QString() : "Downloaded: " + load + "\n" + indented(status));
    QCOMPARE(model->index(row, M::ColumnOtaState).data().toString(), state);
    QCOMPARE(model->index(row, M::ColumnOtaState).data(Qt::ToolTipRole).toString(),
             stateTip.isEmpty() ? QString() : stateTip + "\n" + indented(target));
    // The update's age is shown while a state exists, "-" until a report stamped it.
    QCOMPARE(model->index(row, M::ColumnOtaElapsed).data().toString(), state.isEmpty() ? QString() : QString("-"));
    QCOMPARE(model->index(row, M::ColumnLoad).data(Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignRight | Qt::AlignVCenter));
}

void TestOtaNodesModel::elapsedText_data()
{
    QTest::addColumn<qint64>("secondsAgo");
    QTest::addColumn<QString>("text");
    QTest::newRow("59 s") << qint64(59) << "0:00:59";
    QTest::newRow("25 h 1 min 1 s") << qint64(25 * 3600 + 61) << "25:01:01";
    // Hours go on counting beyond 24 and change to whole days only at 49 hours: 176399 s is 48 *
    // 3600 + 59 * 60 + 59, and 176400 / 86400 gives 2 with the rest dropped.
    QTest::newRow("a second below two days' worth") << qint64(176399) << "48:59:59";
    QTest::newRow("49 hours") << qint64(176400) << "2 days";
    QTest::newRow("ten days") << qint64(10 * 86400 + 5) << "10 days";
    // A node whose clock runs ahead gives a negative age, which must show as zero.
    QTest::newRow("ahead of this clock") << qint64(-30) << "0:00:00";
}

void TestOtaNodesModel::elapsedText()
{
    QFETCH(qint64, secondsAgo);
    QFETCH(QString, text);
    DataNode *heard = node("00AA00000000000A");
    // The time is derived from Clock and not from the system time, as the age has to be measured
    // against the clock the tests can move.
    heard->setLastHeard(Clock::currentDateTime().addSecs(-secondsAgo));
    auto model = makeModel();
    QCOMPARE(model->index(model->findRow(heard), M::ColumnInactivity).data().toString(), text);
    // A time that was never set gives "-" and not an age.
    QCOMPARE(M::dataTime(QDateTime()), QString("-"));
}

void TestOtaNodesModel::versionsRouterAndMatch_data()
{
    QTest::addColumn<QJsonObject>("parameters");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QString>("firmwareTip");
    QTest::addColumn<QString>("hardware");
    QTest::addColumn<QString>("hardwareTip");
    QTest::addColumn<QString>("router");
    QTest::addColumn<QString>("match");

    // The node's own version comes first and those of its hosts follow, joined by commas in the
    // cell and by line breaks in the tool tip. The copied cbids.json does not describe board 0712,
    // so its tip says "Unknown". The match comes from the first host entry, CA/GA, which is the
    // image.
    QTest::newRow("everything") << json(R"({"fw_str": "2.8", "host_fw": [{"fw_str": "h1", "crc": "CA", "git": "GA"},
                                               {"fw_str": "h2"}], "hw_info": {"ver": 4, "rev": 3, "cbid": "0712"},
                                               "nwk_cfg": {"router": true}})")
                                << "2.8, h1, h2" << "2.8\nh1\nh2" << "4.3, 0712" << "4.3, 0712 - Unknown (0712)"
                                << "Yes" << "Yes";
    // The git agrees with the image but the CRC is C9, so there is no match: both have to be
    // equal. A router flag of false reads the same as none at all.
    QTest::newRow("hosts only") << json(R"({"host_fw": [{"fw_str": "h1", "crc": "C9", "git": "GA"}],
                                            "nwk_cfg": {"router": false}})")
                                << "h1" << "h1" << "" << "" << "" << "";
    // A missing version and revision count as 0, which gives "0.0", whereas a node without any
    // hw_info has an empty hardware cell.
    QTest::newRow("listed board, no version")
        << json(R"({"fw_str": "2.8", "hw_info": {"cbid": "0102"}})") << "2.8" << "2.8" << "0.0, 0102"
        << "0.0, 0102 - Tag board (0102)" << "" << "";
    QTest::newRow("nothing reported") << QJsonObject() << "" << "" << "" << "" << "" << "";
}

void TestOtaNodesModel::versionsRouterAndMatch()
{
    QFETCH(QJsonObject, parameters);
    QFETCH(QString, firmware);
    QFETCH(QString, firmwareTip);
    QFETCH(QString, hardware);
    QFETCH(QString, hardwareTip);
    QFETCH(QString, router);
    QFETCH(QString, match);

    DataNode *reporting = node("00AA00000000000A");
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it)
        reporting->getParameters()->insert(it.key(), it.value());
    auto model = makeModel();
    // Most of these rows do not suit the image, and loading it unchecks their node, so unchecked
    // nodes must keep their rows.
    model->setFilterChecked(false, false);
    model->setFilterFile(imageRecord());
    const int row = model->findRow(reporting);
    QVERIFY(row >= 0);
    QCOMPARE(model->index(row, M::ColumnFirmware).data().toString(), firmware);
    QCOMPARE(model->index(row, M::ColumnFirmware).data(Qt::ToolTipRole).toString(), firmwareTip);
    QCOMPARE(model->index(row, M::ColumnHardware).data().toString(), hardware);
    QCOMPARE(model->index(row, M::ColumnHardware).data(Qt::ToolTipRole).toString(), hardwareTip);
    QCOMPARE(model->index(row, M::ColumnRouter).data().toString(), router);
    QCOMPARE(model->index(row, M::ColumnMatch).data().toString(), match);
    for (const int column : {int(M::ColumnRouter), int(M::ColumnMatch)})
        QCOMPARE(model->index(row, column).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignHCenter | Qt::AlignVCenter));

    // Without a file nothing matches, whatever the node runs.
    model->setFilterFile(QVariantMap());
    // OTA::isNodeMatched() is expected to return true for an empty record, so the cell cannot
    // simply show its answer but has to ask for a file first.
    QCOMPARE(model->index(model->findRow(reporting), M::ColumnMatch).data().toString(), QString());
}

void TestOtaNodesModel::checkBoxOnlyReportsTheWish()
{
    auto model = makeModel();
    // The first node in the list is the one in row 0; the checks below rely on that.
    DataNode *first = model->getAllNodes().first();
    QList<QPair<DataNode *, bool>> wished;
    // DataChanged is the model's own signal with a node and the wanted state, not the dataChanged
    // of QAbstractItemModel that announces new cell contents.
    connect(model.get(), &M::DataChanged, this, [&wished](DataNode *node, bool checked) { wished.append({node, checked}); });
    QVERIFY(model->flags(model->index(0, M::ColumnName)) & Qt::ItemIsUserCheckable);
    QVERIFY(!(model->flags(model->index(0, M::ColumnMac)) & Qt::ItemIsUserCheckable));

    // setData() returns false because nothing in the model has changed yet. The click is only
    // passed on, and the state changes when somebody calls setChecked().
    QVERIFY(!model->setData(model->index(0, M::ColumnName), Qt::Unchecked, Qt::CheckStateRole));
    QCOMPARE(wished.size(), 1);
    QCOMPARE(wished.at(0).first, first);
    QCOMPARE(wished.at(0).second, false);
    QVERIFY(model->isChecked(first));
    QCOMPARE(model->index(0, M::ColumnName).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

    QVERIFY(!model->setData(model->index(0, M::ColumnName), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(wished.at(1).second, true);
    // Text edits are refused without a signal, so the count stays at the two clicks.
    QVERIFY(!model->setData(model->index(0, M::ColumnName), "renamed", Qt::EditRole));
    QCOMPARE(wished.size(), 2);
    QCOMPARE(model->getNode(model->index(0, 0)), first);
    QCOMPARE(model->getNode(QModelIndex()), nullptr);
    // The user role carries the node itself as a variant, so code that holds only an index can get
    // back to it.
    QCOMPARE(IProperties::fromVariant(model->index(0, M::ColumnMac).data(Qt::UserRole)), first);
}

void TestOtaNodesModel::uncheckingHidesRowUnderCheckedFilter()
{
    auto model = makeModel();
    DataNode *unchecked = node("00AA00000000000B");
    const int rows = model->rowCount();
    // Both signals are watched because removing a single row lets a view keep its selection and
    // scroll position, which a reset would lose.
    QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);

    model->setChecked(unchecked, false);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(reset.size(), 0);
    QCOMPARE(model->rowCount(), rows - 1);
    QCOMPARE(model->findRow(unchecked), -1);
    QVERIFY(!model->getCheckedNodes().contains(unchecked));
    // A null node must be ignored and must not cost a row.
    model->setChecked(nullptr, false);
    QCOMPARE(model->rowCount(), rows - 1);

    // With every node shown, an unchecked node keeps its row.
    model->setFilterChecked(false, true);
    // The node was only hidden, not dropped, so its row comes back once the filter is off.
    QCOMPARE(model->rowCount(), rows);
    model->setChecked(node("00AA00000000000A"), false);
    QCOMPARE(model->rowCount(), rows);
    QCOMPARE(model->index(model->findRow(node("00AA00000000000A")), 0).data(Qt::CheckStateRole).toInt(),
             int(Qt::Unchecked));
}

void TestOtaNodesModel::newFileRechecksUsableNodes()
{
    // These two report board 0712, the one imageRecord() is for. The other nodes report no
    // hardware and cannot be compatible.
    for (const char *mac : {"00AA00000000000A", "00AA00000000000B"})
        node(mac)->getParameters()->insert("hw_info", QJsonObject{{"ver", 7}, {"rev", 1}, {"cbid", "0712"}});
    auto model = makeModel();
    model->setChecked(node("00AA00000000000A"), false);
    // Every node has to be visible, as the last check compares the number of checked nodes with
    // the number of rows.
    model->setFilterChecked(false, true);

    // Only the two nodes of the board the file is for stay checked; the manual uncheck is gone.
    model->setFilterFile(imageRecord());
    QCOMPARE(model->getCheckedNodes(), QList<DataNode *>({node("00AA00000000000A"), node("00AA00000000000B")}));
    QVERIFY(model->isCompatible(node("00AA00000000000A")));
    QVERIFY(!model->isCompatible(node("00AA00000000000D")));

    model->setFilterFile(QVariantMap());
    // With no file every node is checked again, although OTA::isNodeCompatible() is expected to
    // return false for an empty record. The model must treat that case separately, or clearing the
    // file would uncheck everything.
    QCOMPARE(model->getCheckedNodes().size(), model->rowCount());
}

void TestOtaNodesModel::parameterReportsStampUpdateTime_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("stamped");
    // The name in capitals shows that reports are recognised whatever their case. Only the two
    // parameters about loading count as a sign of progress; a version report does not.
    QTest::newRow("OTA_S") << "OTA_S" << true;
    QTest::newRow("ota_fw") << "ota_fw" << true;
    QTest::newRow("fw_str") << "fw_str" << false;
}

void TestOtaNodesModel::parameterReportsStampUpdateTime()
{
    QFETCH(QString, name);
    QFETCH(bool, stamped);
    DataNode *reporting = node("00AA00000000000A");
    // The elapsed cell is filled only while the node has a loading state, so a valid target is
    // needed before a stamp can become visible.
    reporting->getParameters()->insert("ota_fw", QJsonObject{{"crc", "C1"}, {"git", "G1"}, {"addr", "0000"}});
    auto model = makeModel();
    const int row = model->findRow(reporting);
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);

    QVERIFY(!model->updateParameter(reporting, name));
    QCOMPARE(reporting->contains("ota_last_heard"), stamped);
    // One signal has to cover the row from the first to the last column, since a single parameter
    // can affect several cells.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), model->index(row, 0));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), model->index(row, M::ColumnCount - 1));
    // Without a stamp there is no age to follow, so the clock is moved only for the other rows.
    if (!stamped)
        return;
    // The age is worked out when the cell is read: 61 seconds later it shows one minute and one
    // second, with no further report.
    Clock::advanceMs(61000);
    QCOMPARE(model->index(row, M::ColumnOtaElapsed).data().toString(), QString("0:01:01"));
}

void TestOtaNodesModel::typeFilterGroupsOtherNodes()
{
    auto model = makeModel();
    const int all = model->rowCount();
    // The other nodes group: WIN without anchor, tags without a typed trackable, CP.
    model->setVisibleType(M::NodeOther, false, true);
    // Five nodes go: A as WIN, B, C and the untyped trackable's node as tags, and D as CP. One
    // switch covers the three classes.
    QCOMPARE(model->rowCount(), all - 5);
    for (DataNode *shown : model->getAllNodes())
        QVERIFY(!QList<int>({M::NodeWin, M::NodeTag, M::NodeOther}).contains(model->getNodeType(shown)));
    // NodeAll switches every class at once, after which a single class can be turned on again by
    // itself.
    model->setVisibleType(M::NodeAll, false, true);
    QCOMPARE(model->rowCount(), 0);
    model->setVisibleType(M::NodeBridge, true, true);
    QCOMPARE(model->getAllNodes(), QList<DataNode *>({node("00AA000000000001")}));
}

void TestOtaNodesModel::newNodeGetsItsRowInPlace()
{
    auto model = makeModel();
    DataNode *middle = node("00AA00000000000B");
    // Under the checked filter this takes the row away, so that insertRow() has a gap to fill.
    model->setChecked(middle, false);
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);

    // Unchecked: not visible, nothing changes.
    model->insertRow(middle);
    QCOMPARE(inserted.size(), 0);
    QCOMPARE(model->findRow(middle), -1);

    model->setChecked(middle, true);
    model->insertRow(middle);
    // The two calls together may announce the row only once, and without a reset.
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(reset.size(), 0);
    // Row 1 lies between A and C: the place follows the order of the nodes in the document, not
    // the order in which the rows arrive.
    QCOMPARE(inserted.at(0).at(1).toInt(), 1);
    QCOMPARE(model->findRow(middle), 1);
    QCOMPARE(model->getAllNodes(), m_document->getNodesModel()->getAllNodes());

    // A node the project announces last comes last.
    auto *added = new DataNode();
    added->setUID("added");
    added->setMac("00AA0000000000FF");
    added->setType("CP");
    // The node goes into the document first and into the model second, since the model places a
    // row by the document's order and needs to find the node there.
    m_document->getNodesModel()->insertNode(added, false);
    model->insertRow(added);
    QCOMPARE(model->findRow(added), model->rowCount() - 1);
    // A second insertion of the same node must do nothing. The count of two stands for the middle
    // node and this one.
    model->insertRow(added);
    QCOMPARE(inserted.size(), 2);
}

void TestOtaNodesModel::statistics()
{
    // This test needs counts that are easy to follow, so it replaces the document from init() and
    // has to make the new one current before it creates the model.
    m_document = DocumentBuilder::build(R"({
        "nodes": [{"mac": "00BB000000000004"}],
        "anchors": [{"name": "A1", "mac": "00BB000000000001"}, {"name": "A2", "mac": "00BB000000000002"},
                    {"name": "A3", "mac": "00BB000000000003"}]})");
    // None of these nodes names a parent, so the three carried by anchors count as anchors and the
    // fourth is a WIN node on its own.
    for (DataNode *each : m_document->getNodesModel()->getAllNodes())
        each->setType("WIN");
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    auto model = makeModel();
    model->setChecked(node("00BB000000000003"), false);

    const QStringList statistic = model->getStatistic();
    QCOMPARE(statistic.size(), 9);
    // Each entry reads "checked / total" and is found by the class number. One of the three
    // anchors was unchecked, hence "2 / 3", and over all nodes "3 / 4".
    QCOMPARE(statistic.at(M::NodeAnchor), QString("2 / 3"));
    QCOMPARE(statistic.at(M::NodeOther), QString("1 / 1"));
    QCOMPARE(statistic.at(M::NodeAll), QString("3 / 4"));
    // The lone WIN node is counted under NodeOther, the same grouping the type filter uses, so its
    // own entry stays at zero. The tag entry follows the same rule.
    QCOMPARE(statistic.at(M::NodeWin), QString("0 / 0"));
    QCOMPARE(statistic.at(M::NodeTag), QString("0 / 0"));
    QCOMPARE(statistic.at(M::NodeBridge), QString("0 / 0"));
}

void TestOtaNodesModel::statisticsWithoutDocument()
{
    // m_document still exists here. What the model must cope with is that no document is current,
    // and it still has to give nine entries and all its headers.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    auto model = makeModel();
    QCOMPARE(model->rowCount(), 0);
    QStringList empty;
    for (int i = 0; i < 9; ++i)
        empty.append("0 / 0");
    QCOMPARE(model->getStatistic(), empty);
    QCOMPARE(model->columnCount(), 12);
    QCOMPARE(model->headerData(M::ColumnLoad, Qt::Horizontal).toString(), QString("Load (%)"));
    QCOMPARE(model->headerData(M::ColumnOtaElapsed, Qt::Horizontal).toString(), QString("OTA Elapsed"));
}

namespace {

// What the node under the changes reports at first: the three host images of packageRecord()
// run, the second one is loading from the gateway, a quarter of it is in.
const char kHardware[] = R"({"ver": 7, "rev": 1, "cbid": "0712", "fw": "F0"})";
// All three components must be running for the package to match, so a later report with only h1
// and h2 is enough to lose the "Yes".
const char kHosts[] = R"([{"fw_str": "h1", "crc": "C0", "git": "G0"}, {"fw_str": "h2", "crc": "C1", "git": "G1"},
                          {"fw_str": "h3", "crc": "C2", "git": "G2"}])";
const char kTarget[] = R"({"crc": "C1", "git": "G1", "addr": "0000"})";
const char kStatus[] = R"({"crc": "C1", "git": "G1", "p_r": 1, "p_t": 4})";

QJsonValue jsonValue(const char *text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    // Unlike json() this also takes an array, which "host_fw" needs. Text that fails to parse ends
    // up as an empty object here too.
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// The node's report as the live stream brings it.
QJsonObject streamReport(const QString &mac, const QString &key, const QJsonValue &value)
{
    // The node is named by its MAC and the report holds a single parameter, so one report changes
    // just that one.
    const QJsonObject data{{"mac", mac}, {"plist", QJsonObject{{key, value}}}};
    return QJsonObject{{"jsonrpc", "2.0"}, {"method", "notify"},
                       {"params", QJsonObject{{"subscription", "param"}, {"data", data}}}};
}

} // namespace

void TestOtaNodesModel::cellsFollowWhatChangesUnderThem_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    // Empty when the tool tip is the text itself.
    QTest::addColumn<QString>("tip");

    const QString loading = " Active, downloading from gateway (GW) ";
    // The rows for "nothing" fix the starting point. Without them a change that leaves a cell as
    // it was could pass for a correct one.
    QTest::newRow("as first reported: state") << "nothing" << int(M::ColumnOtaState) << "Active GW 2/3"
                                              << loading + "2/3\n" + indented(json(kTarget));
    QTest::newRow("as first reported: load") << "nothing" << int(M::ColumnLoad) << " 25.0%"
                                             << "Downloaded:  25.0%\n" + indented(json(kStatus));
    QTest::newRow("as first reported: hardware") << "nothing" << int(M::ColumnHardware) << "7.1, 0712"
                                                 << "7.1, 0712 - Unknown (0712)";
    QTest::newRow("as first reported: match") << "nothing" << int(M::ColumnMatch) << "Yes" << "";

    // The target stays the same, but C1/G1 is now the first of two components, so the text must go
    // from 2/3 to 1/2 although the node reported nothing. The other component, C9/G9, is not
    // running, which ends the match.
    QTest::newRow("another package: state") << "another package" << int(M::ColumnOtaState) << "Active GW 1/2"
                                            << loading + "1/2\n" + indented(json(kTarget));
    QTest::newRow("another package: match") << "another package" << int(M::ColumnMatch) << "" << "";
    QTest::newRow("an image: state") << "image" << int(M::ColumnOtaState) << "Active GW ???"
                                     << loading + "???\n(another, not selected firmware is loading)\n"
                                            + indented(json(kTarget));
    QTest::newRow("an image: match") << "image" << int(M::ColumnMatch) << "" << "";
    QTest::newRow("no file: state") << "no file" << int(M::ColumnOtaState) << "Active GW ???"
                                    << loading + "???\n(firmware is not selected)\n" + indented(json(kTarget));

    QTest::newRow("hardware reported: hardware") << "hardware" << int(M::ColumnHardware) << "4.3, 0102"
                                                 << "4.3, 0102 - Tag board (0102)";
    QTest::newRow("hosts reported: match") << "hosts" << int(M::ColumnMatch) << "" << "";
    // C2/G2 is the third component and "FFFF" means passive, so position and source both change
    // with one report.
    QTest::newRow("target reported: state")
        << "target" << int(M::ColumnOtaState) << "Passive 3/3"
        << "Passive 3/3\n" + indented(json(R"({"crc": "C2", "git": "G2", "addr": "FFFF"})"));
    QTest::newRow("target dropped: state") << "no target" << int(M::ColumnOtaState) << "" << "";
    // The status with its quarter loaded is still in the node, yet the load cell empties because
    // it depends on a valid target. The elapsed cell empties too, although the report itself has
    // just stamped a time.
    QTest::newRow("target dropped: load") << "no target" << int(M::ColumnLoad) << "" << "";
    QTest::newRow("target dropped: elapsed") << "no target" << int(M::ColumnOtaElapsed) << "" << "";
    QTest::newRow("status reported: load")
        << "status" << int(M::ColumnLoad) << " 75.0%"
        << "Downloaded:  75.0%\n" + indented(json(R"({"crc": "C1", "git": "G1", "p_r": 3, "p_t": 4})"));

    // The new node reports hardware only. Any text from the old one under the same MAC would show
    // here as a state or a load it does not have.
    QTest::newRow("node replaced: state") << "node replaced" << int(M::ColumnOtaState) << "" << "";
    QTest::newRow("node replaced: load") << "node replaced" << int(M::ColumnLoad) << "" << "";
    QTest::newRow("node replaced: hardware") << "node replaced" << int(M::ColumnHardware) << "4.3, 0102"
                                             << "4.3, 0102 - Tag board (0102)";
    QTest::newRow("node replaced: match") << "node replaced" << int(M::ColumnMatch) << "" << "";
}

void TestOtaNodesModel::cellsFollowWhatChangesUnderThem()
{
    QFETCH(QString, change);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, tip);

    const QString mac = "00AA00000000000B";
    NodesModel *nodes = m_document->getNodesModel();
    DataNode *reporting = node(mac);
    reporting->getParameters()->insert("hw_info", jsonValue(kHardware));
    reporting->getParameters()->insert("host_fw", jsonValue(kHosts));
    reporting->getParameters()->insert("ota_fw", jsonValue(kTarget));
    reporting->getParameters()->insert("ota_s", jsonValue(kStatus));
    auto model = makeModel();
    // Some changes can make the node unsuitable for the file, and the row must remain to be read,
    // checked or not.
    model->setFilterChecked(false, false);
    model->setFilterFile(packageRecord());

    // Every cell shown once, as the view shows them before anything changes.
    auto readAll = [&model] {
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int each = 0; each < M::ColumnCount; ++each) {
                // The values are thrown away; the reading is what counts. Whatever the model may
                // keep of a text is then in place before the change, for display, tool tip and
                // sorting alike.
                model->index(row, each).data(Qt::DisplayRole);
                model->index(row, each).data(Qt::ToolTipRole);
                model->index(row, each).data(M::SortRole);
            }
        }
    };
    readAll();

    auto report = [&](const QString &key, const char *value) {
        // The document takes the report first, because updateParameter() is told only the name and
        // the model reads the new value from the node.
        nodes->onReceiveParam(streamReport(mac, key, jsonValue(value)));
        model->updateParameter(reporting, key);
    };
    if (change == "another package") {
        QVariantMap other = packageRecord();
        other["Components"] = QVariantList{
            QVariantMap{{"SN", 0}, {"FileType", 2}, {"CRC", "C1"}, {"GIT", "G1"}},
            QVariantMap{{"SN", 1}, {"FileType", 2}, {"CRC", "C9"}, {"GIT", "G9"}}};
        model->setFilterFile(other);
    } else if (change == "image") {
        model->setFilterFile(imageRecord());
    } else if (change == "no file") {
        model->setFilterFile(QVariantMap());
    } else if (change == "hardware") {
        report("hw_info", R"({"ver": 4, "rev": 3, "cbid": "0102", "fw": "F0"})");
    } else if (change == "hosts") {
        report("host_fw", R"([{"fw_str": "h1", "crc": "C0", "git": "G0"}, {"fw_str": "h2", "crc": "C1", "git": "G1"}])");
    } else if (change == "target") {
        report("ota_fw", R"({"crc": "C2", "git": "G2", "addr": "FFFF"})");
    } else if (change == "no target") {
        report("ota_fw", R"({"crc": "00000000", "git": "G1", "addr": "0000"})");
    } else if (change == "status") {
        report("ota_s", R"({"crc": "C1", "git": "G1", "p_r": 3, "p_t": 4})");
    } else if (change == "node replaced") {
        // The project drops the node and learns of another under the same MAC; the freed
        // node's memory may well hold the new one.
        nodes->removeNode(reporting);
        // The row goes while the node still exists, and the node is deleted only after that, so
        // the model is not handed a pointer to freed memory.
        model->removeRow(reporting);
        nodes->deleteNode(reporting);
        auto *added = new DataNode();
        added->setUID("replacement");
        added->setMac(mac);
        added->setType("TO");
        added->getParameters()->insert("hw_info", jsonValue(R"({"ver": 4, "rev": 3, "cbid": "0102"})"));
        nodes->insertNode(added, false);
        model->insertRow(added);
        // The old pointer is no longer valid, and the checks below have to look at the
        // replacement.
        reporting = added;
    } else {
        // A misspelt change in the table fails here instead of passing as a row in which nothing
        // happens.
        QCOMPARE(change, QString("nothing"));
    }

    const int row = model->findRow(reporting);
    QVERIFY(row >= 0);
    QCOMPARE(model->index(row, column).data().toString(), text);
    QCOMPARE(model->index(row, column).data(Qt::ToolTipRole).toString(), tip.isEmpty() ? text : tip);
    // Asked again, the texts stay as they are.
    QCOMPARE(model->index(row, column).data().toString(), text);
    QCOMPARE(model->index(row, column).data(Qt::ToolTipRole).toString(), tip.isEmpty() ? text : tip);
}

MORVANDE_TEST_MAIN(TestOtaNodesModel)
#include "tst_otanodesmodel.moc"
