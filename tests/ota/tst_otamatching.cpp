/*
 * Checks the OTA functions that decide whether a node already runs a firmware file (matched) and
 * whether the file may go onto it (compatible). Small builders make file records and node
 * parameters, the table in matchedAndCompatible_data() pairs them with the two expected answers,
 * and the test loads the parameters into a fresh DataNode for each row. The two answers are
 * independent of each other, so the table holds all four combinations. A last test repeats some
 * checks with the parameters held as plain variants.
 */
#include "document/datanode.h"
#include "ota/otamatching.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QtTest>

namespace {

QVariantMap moduleFile()
{
    return {{"FileType", 1}, {"GIT", "00ABCDEF"}, {"CRC", "11223344"}, {"HwVer", 7}, {"HwRev", 1}};
}

QVariantMap hostFile(const QString &boardId)
{
    return {{"FileType", 2}, {"GIT", "0BADF00D"}, {"CRC", "CAFEBABE"}, {"CBID", boardId}};
}

QVariantMap component(int chipId, const QVariant &archId)
{
    // Chip 0 gets the module record and any other chip the host record for board 00A3, so one
    // package can mix both kinds. In the rows below ArchId 701 goes with hardware 7.1, that is 7 *
    // 100 + 1.
    QVariantMap record = chipId == 0 ? moduleFile() : hostFile("00A3");
    record.insert("ChipID", chipId);
    record.insert("ArchId", archId);
    return record;
}

QVariantMap package(const QVariantList &components, const QVariant &boardId = QVariant())
{
    QVariantMap record{{"FileType", 0}, {"Components", components}};
    // Without a board id the CBID key is absent, and the rows then expect ArchId to decide
    // compatibility.
    if (boardId.isValid())
        record.insert("CBID", boardId);
    return record;
}

QJsonObject hwInfo(const QJsonValue &ver, const QJsonValue &rev, const QString &fw = QString(),
                   const QString &cbid = QString())
{
    QJsonObject info{{"ver", ver}, {"rev", rev}};
    // An empty argument leaves its key out altogether, so no row has "fw" or "cbid" present with
    // an empty text.
    if (!fw.isEmpty())
        info.insert("fw", fw);
    if (!cbid.isEmpty())
        info.insert("cbid", cbid);
    return QJsonObject{{"hw_info", info}};
}

QJsonObject runningHost(const QString &git, const QString &crc)
{
    // The wanted image sits second, behind an entry that fits no file here, so a lookup that stops
    // at the first entry fails the rows.
    return QJsonObject{{"host_fw", QJsonArray{QJsonObject{{"git", "00000001"}, {"crc", "00000002"}},
                                              QJsonObject{{"git", git}, {"crc", crc}}}}};
}

QJsonObject merged(QJsonObject a, const QJsonObject &b)
{
    // On a shared key the value from b wins. The rows join hw_info with host_fw, so nothing is
    // lost there.
    for (auto it = b.begin(); it != b.end(); ++it)
        a.insert(it.key(), it.value());
    return a;
}

} // namespace

class TestOtaMatching : public QObject
{
    Q_OBJECT
private slots:
    void matchedAndCompatible_data();
    void matchedAndCompatible();
    void convertedParametersCountAlike();
};

void TestOtaMatching::matchedAndCompatible_data()
{
    QTest::addColumn<QVariantMap>("file");
    QTest::addColumn<QJsonObject>("parameters");
    QTest::addColumn<bool>("matched");
    QTest::addColumn<bool>("compatible");

    // Board 0999 fits no file in this table, so wherever this node counts as compatible, the
    // hardware version 7.1 must have decided it.
    const QJsonObject node71 = hwInfo(7, 1, "00ABCDEF", "0999");
    QTest::newRow("module running it") << moduleFile() << node71 << true << true;
    QTest::newRow("module, git in lower case") << moduleFile() << hwInfo(7, 1, "00abcdef") << false << true;
    QTest::newRow("module, other revision") << moduleFile() << hwInfo(7, 2, "00ABCDEF") << true << false;
    QTest::newRow("module, version as a fraction") << moduleFile() << hwInfo(7.0, 1.0) << false << true;
    QTest::newRow("module, no hw_info") << moduleFile() << QJsonObject{} << false << false;

    QTest::newRow("host 0712 on hardware 7.1, other board")
        << hostFile("0712") << merged(node71, runningHost("0BADF00D", "CAFEBABE")) << true << true;
    QTest::newRow("host 0712 on hardware 7.2") << hostFile("0712") << hwInfo(7, 2, "", "0999") << false << false;
    QTest::newRow("host on its own board") << hostFile("00A3") << hwInfo(4, 3, "", "00A3") << false << true;
    QTest::newRow("host board id in another case") << hostFile("00A3") << hwInfo(4, 3, "", "00a3") << false << false;
    QTest::newRow("host with an empty board id") << hostFile("") << hwInfo(7, 1, "", "") << false << false;
    QTest::newRow("host, crc differs") << hostFile("00A3") << runningHost("0BADF00D", "CAFEBABF") << false << false;
    QTest::newRow("host, no host_fw") << hostFile("00A3") << hwInfo(7, 1) << false << false;

    const QVariantList components{component(2, "701"), component(0, "702"), component(0, "701")};
    QTest::newRow("package by board id alone")
        << package(components, "0712") << hwInfo(1, 1, "", "0712") << false << true;
    // The board id of a package is decisive: node71 is refused although the package holds a module
    // component for 701. A single host file for 0712 passes on the same hardware.
    QTest::newRow("package by board id, other board") << package(components, "0712") << node71 << false << false;
    QTest::newRow("package by architecture")
        << package(components) << merged(node71, runningHost("0BADF00D", "CAFEBABE")) << true << true;
    QTest::newRow("package, only a host component of that architecture")
        << package({component(2, "701")}) << node71 << false << false;
    // A missing version and revision are expected to count as 0, which asks for ArchId 0 * 100 + 0
    // = 0. The next row expects an ArchId text that is no number to read as 0 as well.
    QTest::newRow("package, no hw_info, arch id 0") << package({component(0, "0")}) << QJsonObject{} << false << true;
    QTest::newRow("package, no hw_info, arch id not a number")
        << package({component(0, "")}) << QJsonObject{} << false << true;
    QTest::newRow("package with board id, no hw_info")
        << package({component(0, "0")}, "0712") << QJsonObject{} << false << false;
    QTest::newRow("package, host component not running") << package(components) << node71 << false << true;
    QTest::newRow("package, component of unknown type")
        << package({QVariantMap{{"FileType", 3}}}) << node71 << false << false;
    QTest::newRow("package without components") << package({}) << node71 << true << false;
    QTest::newRow("file type 3") << QVariantMap{{"FileType", 3}, {"GIT", "00ABCDEF"}} << node71 << false << false;
    // An empty record is expected to give the same pair as a package without components: matched,
    // yet not compatible. Callers have to test for "no file" themselves.
    QTest::newRow("no file loaded") << QVariantMap{} << node71 << true << false;
    QTest::newRow("no file loaded, no hw_info") << QVariantMap{} << QJsonObject{} << true << false;
}

void TestOtaMatching::matchedAndCompatible()
{
    QFETCH(QVariantMap, file);
    QFETCH(QJsonObject, parameters);
    QFETCH(bool, matched);
    QFETCH(bool, compatible);
    DataNode node;
    // The explicit QJsonValue makes the variant hold that very type;
    // convertedParametersCountAlike() covers the other way of storing a parameter.
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        node.getParameters()->insert(it.key(), QVariant::fromValue(QJsonValue(it.value())));
    QCOMPARE(OTA::isNodeMatched(file, &node), matched);
    QCOMPARE(OTA::isNodeCompatible(file, &node), compatible);
}

// Parameters stored as converted variants read as those stored as JSON values.
void TestOtaMatching::convertedParametersCountAlike()
{
    DataNode node;
    // The version is a 64-bit integer and the revision a double, so the comparison must go by
    // value and not by variant type. No "cbid" is given, hence host file 0712 below can only pass
    // through hardware 7.1.
    node.getParameters()->insert("hw_info", QVariantMap{{"ver", 7LL}, {"rev", 1.0}, {"fw", "00ABCDEF"}});
    node.getParameters()->insert("host_fw", QVariantList{QVariantMap{{"git", "0BADF00D"}, {"crc", "CAFEBABE"}}});
    QVERIFY(OTA::isModuleMatched(moduleFile(), &node));
    QVERIFY(OTA::isModuleCompatible(moduleFile(), &node));
    QVERIFY(OTA::isHostMatched(hostFile("0712"), &node));
    QVERIFY(OTA::isHostCompatible(hostFile("0712"), &node));
    QVERIFY(OTA::isPackageCompatible(package({component(0, "701")}), &node));
}

MORVANDE_TEST_MAIN(TestOtaMatching)
#include "tst_otamatching.moc"
