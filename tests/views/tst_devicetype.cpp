/*
 * Tests how a device identifier is turned into a description, with and without a usable table file
 * in the current folder. The lookups are static and take only the identifier, so the tests steer
 * them by writing, copying and removing cbids.json in a temporary folder that is made the current
 * one. They also pin down how the identifier itself is tidied up and which answers need no table.
 */
#include "support/testenvironment.h"
#include "views/devicetype.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QtTest>

// The device-type table lives for the whole process once it holds an identifier, so the
// test functions run in order: first without a usable file, then with the fixture, then
// with the file changed behind the application's back.
class TestDeviceType : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void unusableFileGivesUnknown_data();
    void unusableFileGivesUnknown();
    void namesFromTheTable_data();
    void namesFromTheTable();
    void filledTableIsNeverReloaded();

private:
    void writeTable(const QByteArray &content);
    QString m_folder;
};

void TestDeviceType::initTestCase()
{
    // The lookups are given no path, so the folder the tests write to has to be the current one.
    m_folder = TestEnvironment::makeTempDir("devicetype");
    QVERIFY(QDir::setCurrent(m_folder));
}

// Replaces the whole content of the file. A failed check marks the test as failed but returns only
// from here, so the caller carries on.
void TestDeviceType::writeTable(const QByteArray &content)
{
    QFile file(m_folder + "/cbids.json");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), qint64(content.size()));
}

// Each content must leave the table without a single identifier. A row that filled it would fix
// the table for the rest of the process, and namesFromTheTable would then never see its fixture.
void TestDeviceType::unusableFileGivesUnknown_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("missing") << false << QByteArray();
    QTest::newRow("empty") << true << QByteArray();
    QTest::newRow("not JSON") << true << QByteArray("{\"groups\": [ {\"name\": \"A\", ");
    QTest::newRow("groups not an array") << true << QByteArray(R"({"groups": {"name": "A", "devices": [{"cbid": "AB12"}]}})");
    QTest::newRow("root is an array") << true << QByteArray(R"([{"name": "A", "devices": [{"cbid": "AB12"}]}])");
    QTest::newRow("only an unnamed group") << true << QByteArray(R"({"groups": [{"devices": [{"cbid": "AB12"}]}]})");
}

void TestDeviceType::unusableFileGivesUnknown()
{
    QFETCH(bool, present);
    QFETCH(QByteArray, content);
    // All rows share one folder, so the "missing" row would otherwise find the file of an earlier
    // run.
    QFile::remove(m_folder + "/cbids.json");
    if (present)
        writeTable(content);
    // The blanks at the ends go, the inner one stays and the letters become upper case: " ab 12 "
    // is reported as "AB 12".
    QCOMPARE(DeviceType::GetDeviceTypeDescription(" ab 12 "), QString("Unknown (AB 12)"));
    // FFFF and the empty identifier have answers of their own, which do not depend on a table.
    QCOMPARE(DeviceType::GetDeviceTypeDescription("ffff"), QString("Not Available (FFFF)"));
    QCOMPARE(DeviceType::GetDeviceTypeDescription(""), QString("Not Available"));
}

void TestDeviceType::namesFromTheTable_data()
{
    QTest::addColumn<QString>("cbid");
    QTest::addColumn<QString>("expected");
    // A run of inner blanks shrinks to one, so this gives "AB 12" just as "ab 12" does.
    QTest::newRow("blanks and lower case") << " ab   12 " << "Anchor board (AB 12)";
    QTest::newRow("listed twice: last group wins") << "0102" << "Tag board (0102)";
    QTest::newRow("unnamed group contributes nothing") << "dead" << "Unknown (DEAD)";
    QTest::newRow("group after a non-object element") << "C3" << "Tag board (C3)";
    QTest::newRow("not listed") << "xyz" << "Unknown (XYZ)";
    QTest::newRow("FFFF") << "ffff" << "Not Available (FFFF)";
    QTest::newRow("empty") << "" << "Not Available";
    QTest::newRow("only blanks") << "   " << "Not Available";
}

void TestDeviceType::namesFromTheTable()
{
    QFETCH(QString, cbid);
    QFETCH(QString, expected);
    // The file appears after lookups that found none: the next lookup reads it.
    QFile::remove(m_folder + "/cbids.json");
    // QFile::copy fails when the target exists, hence the removal before it. The first row's
    // lookup fills the table; later rows are answered from memory.
    QVERIFY(QFile::copy(TestEnvironment::fixturePath("devicetypes/cbids.json"), m_folder + "/cbids.json"));
    QCOMPARE(DeviceType::GetDeviceTypeDescription(cbid), expected);
}

void TestDeviceType::filledTableIsNeverReloaded()
{
    // The new content both renames a known identifier and adds an unknown one, so a reload would
    // show up in either of the next two checks.
    writeTable(R"({"groups": [{"name": "Renamed", "devices": [{"cbid": "AB 12"}, {"cbid": "XYZ"}]}]})");
    QCOMPARE(DeviceType::GetDeviceTypeDescription("ab 12"), QString("Anchor board (AB 12)"));
    QCOMPARE(DeviceType::GetDeviceTypeDescription("xyz"), QString("Unknown (XYZ)"));
    QFile::remove(m_folder + "/cbids.json");
    // Even with the file gone, a name not looked up in this function still comes from the table in
    // memory.
    QCOMPARE(DeviceType::GetDeviceTypeDescription("c3"), QString("Tag board (C3)"));
}

MORVANDE_TEST_MAIN(TestDeviceType)
#include "tst_devicetype.moc"
