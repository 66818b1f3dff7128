/*
 * Checks how FirmwareFile recognises and reads single images, with an information block or with
 * text tags, and packages, which are archives with a descriptor and several images. The fixtures
 * are built in memory by FirmwareBuilder and KtvBuilder, written into one temporary folder and
 * loaded through a Loader, which collects the warnings. The tests then compare the record, the
 * warnings, the panel texts and the list of recent files. Two rules run through them: a load that
 * fails says why in a warning, and it leaves the firmware loaded before and the recent files as
 * they were.
 */
#include "ota/firmwarefile.h"
#include "simserver/firmwarebuilder.h"
#include "support/capturedlog.h"
#include "support/ktvbuilder.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QSettings>
#include <QThread>
#include <QtTest>

#include <zlib.h>

#include <memory>

using Members = QList<QPair<QString, QByteArray>>;
Q_DECLARE_METATYPE(Members)

namespace {

struct Warning {
    QString title;
    QString text;
};

// A firmware file whose warnings are collected instead of shown.
struct Loader {
    QList<Warning> warnings;
    FirmwareFile file{[this](const QString &title, const QString &text) { warnings.append({title, text}); }};

    QString lastWarning() const
    {
        return warnings.isEmpty() ? QString() : warnings.last().title + QStringLiteral(" / ") + warnings.last().text;
    }
};

// Computes the expected checksum with zlib directly, so it does not depend on the code under test.
// The text has eight upper-case hex digits with leading zeros, the same form as the record's
// "CRC".
QString zlibCrcText(const QByteArray &bytes)
{
    // With a null buffer crc32 returns its start value, which the outer call continues from.
    const auto crc = quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(bytes.constData()),
                                   uInt(bytes.size())));
    return QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0')).toUpper();
}

QString notFirmware(const QString &name)
{
    return QStringLiteral("'%1' is not a firmware image or package: it holds neither a firmware information block "
                          "nor firmware tags.")
        .arg(name);
}

// Bytes of no format: a seeded noise with no marker and no tag in it.
QByteArray noise(int size)
{
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    QRandomGenerator random(122);
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) {
        const char c = char(random.bounded(256));
        // "@" starts a tag and "F" starts the block marker "FIS". Moving both one character on, to
        // "A" and "G", makes sure that neither can turn up by chance.
        bytes[i] = c == '@' || c == 'F' ? char(c + 1) : c;
    }
    return bytes;
}

QByteArray picture(const char *format)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Created on the first call and shared by all tests of the run. Fixtures with the same name, such
// as x.bin, therefore replace each other, and a test has to write its file before it loads it.
QString folder()
{
    static const QString path = TestEnvironment::makeTempDir(QStringLiteral("firmware"));
    return path;
}

QString writeFixture(const QString &name, const QByteArray &bytes)
{
    const QString path = folder() + QLatin1Char('/') + name;
    // The macros of Qt Test return without a value and cannot be used in a function that returns a
    // path, so a failed write ends the whole run.
    if (!FirmwareBuilder::write(path, bytes))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The file is 1072 bytes long: 1000 bytes of body and a block of 72. Chip 0 makes it a module
// image, whose hardware word is read as version and revision.
FirmwareBlockImage moduleImage()
{
    FirmwareBlockImage image;
    image.body = FirmwareBuilder::body(1000);
    image.firmwareType = 1;
    image.chipId = 0;
    image.hardware = 0x8001;
    image.git = 0x00ABCDEF;
    image.version = "1.2.3";
    return image;
}

// Differs from the module image in chip 2, which makes it a host image. Its hardware word is then
// read as a board id.
FirmwareBlockImage hostImage()
{
    FirmwareBlockImage image = moduleImage();
    image.chipId = 2;
    image.firmwareType = 3;
    image.hardware = 0x00A3;
    image.git = 0x12345678;
    image.version = "4.5";
    return image;
}

// The descriptor lists the components with the serial numbers 3, 1 and 2, while the archive holds
// them as a, b, c. The chip and firmware type given for each must equal those in its image, or the
// load is refused, as componentDisagreesWithDescriptor shows; that is why the third image gets
// type 5.
QByteArray threeComponentPackage(bool withBoard)
{
    FirmwareBlockImage one = moduleImage();
    FirmwareBlockImage two = hostImage();
    FirmwareBlockImage three = moduleImage();
    three.git = 0x33;
    three.firmwareType = 5;
    QJsonObject descriptor{{"boardName", "Gateway"},
                           {"versionString", "3.1.0"},
                           {"firmwareList", QJsonArray{FirmwareBuilder::component("c.bin", 3, 0, 5, "701", "Third"),
                                                       FirmwareBuilder::component("a.bin", 1, 0, 1, "701", "First"),
                                                       FirmwareBuilder::component("b.bin", 2, 2, 3, "0", "Second")}}};
    if (withBoard)
        descriptor.insert("boardId", "0712");
    return FirmwareBuilder::package(descriptor, {{"a.bin", FirmwareBuilder::blockImage(one)},
                                                 {"b.bin", FirmwareBuilder::blockImage(two)},
                                                 {"c.bin", FirmwareBuilder::blockImage(three)}});
}

} // namespace

class TestFirmwareFile : public QObject
{
    Q_OBJECT
private slots:
    void moduleImageFillsTheRecord();
    void hostImageHasABoardIdInsteadOfHardware();
    void taggedImage();
    void missingTagFailsTheLoad_data();
    void missingTagFailsTheLoad();
    void blockChecksumFault();
    void markerPlacement_data();
    void markerPlacement();
    void packageComponentsInSerialOrder();
    void packageWithoutBoardId();
    void descriptorValueForms();
    void componentDisagreesWithDescriptor_data();
    void componentDisagreesWithDescriptor();
    void packagePathInAnyCase_data();
    void packagePathInAnyCase();
    void unreadableFiles_data();
    void unreadableFiles();
    void readStoppedPartWay_data();
    void readStoppedPartWay();
    void imageOverTheSizeLimit_data();
    void imageOverTheSizeLimit();
    void panelTexts_data();
    void panelTexts();
    void recentFilesList();
    void damagedFilesNeverReadOutside();
};

void TestFirmwareFile::moduleImageFillsTheRecord()
{
    const QByteArray bytes = FirmwareBuilder::blockImage(moduleImage());
    const QString path = writeFixture("module.bin", bytes);
    Loader loader;
    QVERIFY(loader.file.loadFile(path));
    QVERIFY(loader.warnings.isEmpty());
    // The whole map is compared, so an extra key fails the test as well. The hardware word 0x8001
    // splits into a high byte 0x80, which as a signed number is -128, and a low byte 1. The size
    // is 1000 + 72, and the checksum covers the whole file, block included.
    QVariantMap expected{{"FileType", 1},       {"ChipID", 0},       {"FirmwareType", 1}, {"HwVer", -128},
                         {"HwRev", 1},          {"GIT", "00ABCDEF"}, {"Version", "1.2.3"}, {"Size", 1072},
                         {"CRC", zlibCrcText(bytes)}, {"Path", path}, {"FileName", "module.bin"}, {"Content", bytes}};
    QCOMPARE(loader.file.record(), expected);
    QVERIFY(loader.file.isLoaded());
}

void TestFirmwareFile::hostImageHasABoardIdInsteadOfHardware()
{
    Loader loader;
    QVERIFY(loader.file.loadFile(writeFixture("host.bin", FirmwareBuilder::blockImage(hostImage()))));
    const QVariantMap &record = loader.file.record();
    QCOMPARE(record.value("FileType"), QVariant(2));
    QCOMPARE(record.value("CBID"), QVariant("00A3"));
    QCOMPARE(record.value("GIT"), QVariant("12345678"));
    // The two forms exclude each other: a host image has "CBID" and no hardware version, a module
    // image the reverse.
    QVERIFY(!record.contains("HwVer"));
    QVERIFY(!record.contains("HwRev"));
}

void TestFirmwareFile::taggedImage()
{
    const QByteArray bytes = FirmwareBuilder::taggedImage(7, 1, 0x0ABCDEF1, "2.8.6");
    // Pins down the layout the builder writes before the loader is judged by it: two raw bytes
    // after @BoardVer, four bytes of the git value with the highest first, and a version text
    // ended by a zero. The length 45 is given because the text contains that zero byte.
    QVERIFY(bytes.startsWith(QByteArray("xx@BoardVer:\x07\x01..@Firmware:\x0a\xbc\xde\xf1..@FwStr:2.8.6\0", 45)));
    Loader loader;
    QVERIFY(loader.file.loadFile(writeFixture("x.bin", bytes)));
    const QVariantMap &record = loader.file.record();
    QCOMPARE(record.value("FileType"), QVariant(1));
    // Tags carry no chip id and no firmware type, so the keys are missing instead of holding a
    // made-up value.
    QVERIFY(!record.contains("ChipID"));
    QVERIFY(!record.contains("FirmwareType"));
    QCOMPARE(record.value("HwVer"), QVariant(7));
    QCOMPARE(record.value("HwRev"), QVariant(1));
    QCOMPARE(record.value("GIT"), QVariant("0ABCDEF1"));
    QCOMPARE(record.value("Version"), QVariant("2.8.6"));
    QCOMPARE(record.value("CRC"), QVariant(zlibCrcText(bytes)));
}

// The tags are looked for in the order of the loop below, and the warning names the first one
// without a value. The cut rows rely on this: "board value cut" has none of the later tags either,
// yet @BoardVer is reported.
void TestFirmwareFile::missingTagFailsTheLoad_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("missing");
    for (const char *tag : {"@BoardVer", "@Firmware", "@FwStr"})
        QTest::newRow(tag) << FirmwareBuilder::taggedImage(7, 1, 0x0ABCDEF1, "2.8.6", {tag}) << tag;
    // Values that would run past the end of the file count as no value.
    QTest::newRow("board value cut") << QByteArray("xx@BoardVer:\x07") << "@BoardVer";
    const QByteArray full = FirmwareBuilder::taggedImage(7, 1, 0x0ABCDEF1, "2.8.6", {"@FwStr"});
    // Without @FwStr the image ends with the four bytes of the git value, so taking one byte off
    // leaves three of them.
    QTest::newRow("git value cut") << full.left(full.size() - 1) << "@Firmware";
    QTest::newRow("version tag at the end") << full + "@FwStr" << "@FwStr";
}

void TestFirmwareFile::missingTagFailsTheLoad()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, missing);
    Loader loader;
    QVERIFY(!loader.file.loadFile(writeFixture("x.bin", bytes)));
    QCOMPARE(loader.lastWarning(), QString("Loading file: x.bin / File does not have information '%1'!").arg(missing));
    QCOMPARE(loader.warnings.size(), 1);
    QVERIFY(loader.file.record().isEmpty());
    QVERIFY(!loader.file.isLoaded());
}

// The checksum in the block covers all bytes before it. In a file of 1072 bytes that is the first
// 1068, and the last four hold the stored value.
void TestFirmwareFile::blockChecksumFault()
{
    FirmwareBlockImage image = moduleImage();
    image.crcFault = 1;
    const QByteArray bytes = FirmwareBuilder::blockImage(image);
    const QString computed = zlibCrcText(bytes.left(1068));
    const QString stored = bytes.mid(1068, 4).toHex().toUpper();
    // Makes sure that the fixture is really faulty; with equal values the expected warning text
    // would make no sense.
    QVERIFY(computed != stored);

    Loader loader;
    loader.file.setRecentFiles({"/elsewhere/a.bin", "/elsewhere/b.bin"});
    const QString path = writeFixture("module.bin", bytes);
    QVERIFY(!loader.file.loadFile(path));
    QCOMPARE(loader.lastWarning(),
             QString("Loading file: module.bin / The checksum of the component (%1) does not match the FIS value (%2)!")
                 .arg(computed, stored));
    QVERIFY(loader.file.record().isEmpty());
    // A file that failed is no recent file.
    QCOMPARE(loader.file.recentFiles(), QStringList({"/elsewhere/a.bin", "/elsewhere/b.bin"}));
}

// The block is searched for near the end of the file: its marker may start at most 80 bytes before
// the end and needs 72 bytes from its start on. If no block is found, the tags are tried, and if
// there are none of them either, the file is not firmware.
void TestFirmwareFile::markerPlacement_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("git");   // empty when the load fails
    QTest::addColumn<QString>("error"); // the failure's text

    const QByteArray tags = FirmwareBuilder::taggedImage(7, 1, 0x0ABCDEF1, "2.8.6");
    FirmwareBlockImage image = moduleImage();

    // A block of 72 bytes followed by 9 more: its marker starts 81 bytes before the end.
    image.tail = QByteArray(9, '\0');
    QTest::newRow("marker 81 bytes before the end")
        << FirmwareBuilder::blockImage(image) << QString() << notFirmware("x.bin");
    // One byte less behind the block: 72 + 8 = 80, which is just within reach.
    image.tail = QByteArray(8, '\0');
    QTest::newRow("marker 80 bytes before the end") << FirmwareBuilder::blockImage(image) << "00ABCDEF" << QString();

    // The tags now form the body of an image with a block. The two git values differ, so the
    // result tells which source was read: 00ABCDEF from the block, 0ABCDEF1 from the tags.
    image.body = tags;
    image.tail.clear();
    QTest::newRow("block and tags: the block wins") << FirmwareBuilder::blockImage(image) << "00ABCDEF" << QString();

    // Fewer than 72 bytes after the marker: no block, the tags are read.
    QTest::newRow("marker 70 bytes before the end")
        << tags + "FIS" + QByteArray(67, '\0') << "0ABCDEF1" << QString();
    QTest::newRow("marker 3 bytes before the end, no tags")
        << FirmwareBuilder::body(200) + "FIS" << QString() << notFirmware("x.bin");

    // Shorter than 80 bytes: the block alone, found from the first byte.
    image.body.clear();
    QTest::newRow("block alone") << FirmwareBuilder::blockImage(image) << "00ABCDEF" << QString();
}

void TestFirmwareFile::markerPlacement()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, git);
    QFETCH(QString, error);
    Loader loader;
    // An empty git column stands for a load that must fail, so one column gives both the result
    // and the expected value.
    QCOMPARE(loader.file.loadFile(writeFixture("x.bin", bytes)), !git.isEmpty());
    QCOMPARE(loader.file.record().value("GIT").toString(), git);
    QCOMPARE(loader.warnings.isEmpty() ? QString() : loader.warnings.last().text, error);
}

// Covers the split of a package record: the outer record describes the archive and the board,
// while contents, checksums and git values belong to the components. The components come in the
// order of their serial numbers, not in that of the descriptor.
void TestFirmwareFile::packageComponentsInSerialOrder()
{
    const QString path = writeFixture("pkg.fw", threeComponentPackage(true));
    Loader loader;
    QVERIFY2(loader.file.loadFile(path), qPrintable(loader.lastWarning()));
    const QVariantMap &record = loader.file.record();
    QCOMPARE(record.value("FileType"), QVariant(0));
    QCOMPARE(record.value("Size").toLongLong(), QFileInfo(path).size());
    QCOMPARE(record.value("CBID"), QVariant("0712"));
    QCOMPARE(record.value("BoardName"), QVariant("Gateway"));
    QCOMPARE(record.value("Version"), QVariant("3.1.0"));
    QVERIFY(!record.contains("Content"));
    QVERIFY(!record.contains("GIT"));

    const QVariantList components = record.value("Components").toList();
    QCOMPARE(components.size(), 3);
    QStringList names;
    for (const QVariant &item : components) {
        const QVariantMap component = item.toMap();
        names << component.value("FileName").toString();
        QCOMPARE(component.value("Size").toInt(), component.value("Content").toByteArray().size());
        QCOMPARE(component.value("CRC").toString(), zlibCrcText(component.value("Content").toByteArray()));
        // The type is checked apart from the value, since comparing two QVariants may convert
        // between number and text.
        QCOMPARE(component.value("ArchId").userType(), int(QMetaType::QString));
    }
    QCOMPARE(names, QStringList({"a.bin", "b.bin", "c.bin"}));

    const QVariantMap module = components.at(0).toMap();
    QCOMPARE(module.value("SN"), QVariant(1));
    QCOMPARE(module.value("FirmwareName"), QVariant("First"));
    QCOMPARE(module.value("ChipID"), QVariant(0));
    QCOMPARE(module.value("ArchId"), QVariant("701"));
    QCOMPARE(module.value("FirmwareType"), QVariant(1));
    QCOMPARE(module.value("FileType"), QVariant(1));
    QCOMPARE(module.value("HwVer"), QVariant(-128));
    QCOMPARE(module.value("GIT"), QVariant("00ABCDEF"));
    QCOMPARE(module.value("Version"), QVariant("1.2.3"));
    QVERIFY(!module.contains("CBID"));

    const QVariantMap host = components.at(1).toMap();
    QCOMPARE(host.value("FileType"), QVariant(2));
    QCOMPARE(host.value("ChipID"), QVariant(2));
    QCOMPARE(host.value("CBID"), QVariant("00A3"));
    QVERIFY(!host.contains("HwVer"));
}

// Without "boardId" in the descriptor the key "CBID" is missing from the record. An id that is
// present but not text gives an empty "CBID" instead, see descriptorValueForms.
void TestFirmwareFile::packageWithoutBoardId()
{
    Loader loader;
    QVERIFY(loader.file.loadFile(writeFixture("pkg.fw", threeComponentPackage(false))));
    QVERIFY(!loader.file.record().contains("CBID"));
    QCOMPARE(loader.file.record().value("Components").toList().size(), 3);
}

// Values of an unexpected JSON type do not fail the load. Text members holding a number read as
// empty text, and a serial number that is missing or not whole reads as 0.
void TestFirmwareFile::descriptorValueForms()
{
    // A tagged image has no chip id or firmware type to compare, so the zeros in the descriptor
    // cannot cause a refusal.
    const QByteArray image = FirmwareBuilder::taggedImage(7, 1, 1, "1");
    QJsonObject numericArch = FirmwareBuilder::component("a.bin", 5, 0, 0, "");
    numericArch.insert("archId", 701);
    QJsonObject fractionSn = FirmwareBuilder::component("b.bin", 0, 0, 0, "1");
    fractionSn.insert("sn", 1.5);
    QJsonObject missingSn = FirmwareBuilder::component("c.bin", 0, 0, 0, "2");
    missingSn.remove("sn");
    missingSn.insert("fwName", 3);
    const QJsonObject descriptor{{"boardId", 712}, {"firmwareList", QJsonArray{numericArch, fractionSn, missingSn}}};
    // The descriptor is read up to its first zero byte.
    KtvBuilder zip;
    // Eight bytes are added, the first of them zero. Read to its end the member would not be valid
    // JSON, so the load passes only if reading stops at the zero.
    zip.add("DESCRIPTOR", QJsonDocument(descriptor).toJson() + QByteArray("\0garbage", 8));
    zip.add("a.bin", image).add("b.bin", image).add("c.bin", image);

    Loader loader;
    QVERIFY2(loader.file.loadFile(writeFixture("forms.fw", zip.bytes())), qPrintable(loader.lastWarning()));
    const QVariantMap &record = loader.file.record();
    QCOMPARE(record.value("CBID"), QVariant(""));
    QCOMPARE(record.value("BoardName"), QVariant(""));
    // "sn" 1.5 and a missing "sn" both read 0 and keep their order before 5.
    QStringList names;
    for (const QVariant &item : record.value("Components").toList())
        names << item.toMap().value("FileName").toString() + ":" + item.toMap().value("SN").toString() + ":"
                + item.toMap().value("ArchId").toString() + ":" + item.toMap().value("FirmwareName").toString();
    // Each entry is file, serial number, arch id and name. b and c both have the number 0 and stay
    // in descriptor order ahead of 5. The numeric arch id of a gives an empty field. A component
    // given no name shows its file name, while the name 3 of c, which is present but not text,
    // stays empty.
    QCOMPARE(names, QStringList({"b.bin:0:1:b.bin", "c.bin:0:2:", "a.bin:5::a.bin"}));
}

// The image says chip 0 and type 2. Each row gets one of the two wrong and the other right, so the
// warning can come only from the value under test.
void TestFirmwareFile::componentDisagreesWithDescriptor_data()
{
    QTest::addColumn<int>("chipId");
    QTest::addColumn<int>("fwType");
    QTest::addColumn<QString>("error");
    QTest::newRow("firmware type")
        << 0 << 1 << "The type of firmware from the bin file (2) does not match the value from the descriptor (1)!";
    QTest::newRow("chip id") << 1 << 2
                             << "The chip ID from the bin file (0) does not match the value from the descriptor (1)!";
}

void TestFirmwareFile::componentDisagreesWithDescriptor()
{
    QFETCH(int, chipId);
    QFETCH(int, fwType);
    QFETCH(QString, error);
    FirmwareBlockImage image = moduleImage();
    image.firmwareType = 2;
    const QJsonObject descriptor{
        {"boardId", "0712"},
        {"firmwareList", QJsonArray{FirmwareBuilder::component("good.bin", 1, 0, 1, "701"),
                                    FirmwareBuilder::component("bad.bin", 2, chipId, fwType, "701")}}};
    const QByteArray package = FirmwareBuilder::package(
        descriptor, {{"good.bin", FirmwareBuilder::blockImage(moduleImage())}, {"bad.bin", FirmwareBuilder::blockImage(image)}});
    Loader loader;
    QVERIFY(!loader.file.loadFile(writeFixture("pkg.fw", package)));
    // The title names the component at fault and not the package.
    QCOMPARE(loader.lastWarning(), "Loading file: bad.bin / " + error);
    // One bad component refuses the whole package, although good.bin before it is in order.
    QVERIFY(loader.file.record().isEmpty());
}

// The ending decides how the file is read, in any mix of capitals. It has to match as a whole:
// .fwx only begins like .fw and is read as a single image.
void TestFirmwareFile::packagePathInAnyCase_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("fileType");
    QTest::newRow(".fw") << "p1.fw" << 0;
    QTest::newRow(".FW") << "p2.FW" << 0;
    QTest::newRow(".Fw") << "p3.Fw" << 0;
    QTest::newRow(".bin") << "p4.bin" << 1;
    QTest::newRow(".fwx") << "p5.fwx" << 1;
}

void TestFirmwareFile::packagePathInAnyCase()
{
    QFETCH(QString, name);
    QFETCH(int, fileType);
    const QByteArray bytes = fileType == 0 ? threeComponentPackage(true) : FirmwareBuilder::blockImage(moduleImage());
    Loader loader;
    QVERIFY(loader.file.loadFile(writeFixture(name, bytes)));
    QCOMPARE(loader.file.record().value("FileType"), QVariant(fileType));
}

// Each row is a file that must be refused with exactly one warning. A null byte array means that
// the file must not exist, while QByteArray("") is an existing file of length 0; the two lead to
// different texts.
void TestFirmwareFile::unreadableFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // null: the file is not written
    QTest::addColumn<QString>("warning");  // %1 the path

    auto unreadable = [](const QString &name) {
        return QString("Loading file: %1 / The firmware package cannot be read!").arg(name);
    };
    QTest::newRow("empty image") << "empty.bin" << QByteArray("") << "Load file... / File '%1' is empty!";
    // Whatever its name says it is.
    QTest::newRow("empty package") << "empty.fw" << QByteArray("") << "Load file... / File '%1' is empty!";
    QTest::newRow("missing image") << "missing.bin" << QByteArray() << "Load file... / Error of reading file (%1)!";
    QTest::newRow("missing package") << "missing.fw" << QByteArray() << unreadable("missing.fw");
    // The content is no archive, so it is judged as an image in spite of its name. The warning
    // then says what the file lacks and not that a package is damaged.
    QTest::newRow("text named .fw") << "text.fw" << QByteArray("{\"boardId\": \"0712\"}\n")
                                    << "Loading file: text.fw / " + notFirmware("text.fw");
    // Files of another kind chosen by mistake.
    QTest::newRow("random bytes") << "noise.bin" << noise(4096) << "Loading file: noise.bin / " + notFirmware("noise.bin");
    QTest::newRow("picture") << "photo.png" << picture("PNG") << "Loading file: photo.png / " + notFirmware("photo.png");
    QTest::newRow("picture named .fw") << "photo.fw" << picture("BMP")
                                       << "Loading file: photo.fw / " + notFirmware("photo.fw");
    QTest::newRow("no descriptor") << "nodesc.fw"
                                   << KtvBuilder().add("a.bin", FirmwareBuilder::blockImage(moduleImage())).bytes()
                                   << unreadable("nodesc.fw");

    const QJsonObject oneComponent{{"firmwareList", QJsonArray{FirmwareBuilder::component("a.bin", 1, 0, 1, "701")}}};
    // A member larger than the cap, first as it is, then stating 16 bytes.
    const QByteArray large =
        FirmwareBuilder::package(oneComponent, {{"a.bin", QByteArray(FirmwareFile::kMaxPackageMemberBytes + 1, 'A')}});
    // The fixed part of an entry in the central directory of a zip archive is 46 bytes long and
    // holds the compressed size at offset 20.
    const QByteArray central = large.mid(KtvBuilder::centralHeaderOffset(large, "a.bin"), 46);
    quint32 compressed = 0;
    // The size is stored with its lowest byte first, so the bytes are put together from the last
    // to the first.
    for (int i = 3; i >= 0; --i)
        compressed = (compressed << 8) | uchar(central.at(20 + i));
    QByteArray bomb = large;
    // The compressed size stays true and only the stated full size becomes 16. A check of the
    // stated size lets this member pass, so it has to be stopped while it is being unpacked. The
    // warning therefore names a.bin, whereas the unpatched package is refused as a whole under its
    // own name.
    KtvBuilder::patchSizes(bomb, "a.bin", compressed, 16);
    QTest::newRow("member inflating past the cap") << "bomb.fw" << bomb << unreadable("a.bin");
    QTest::newRow("member stating more than the cap") << "large.fw" << large << unreadable("large.fw");

    // A damaged member of a component: its own name titles the warning.
    QByteArray damaged = FirmwareBuilder::package(oneComponent, {{"a.bin", FirmwareBuilder::blockImage(moduleImage())}});
    const int local = KtvBuilder::localHeaderOffset(damaged, "a.bin");
    // Thirty bytes of local header and five of the name "a.bin" come first, so this changes the
    // eleventh byte of the member's data.
    damaged[local + 30 + 5 + 10] = char(damaged[local + 30 + 5 + 10] ^ 0x55);
    QTest::newRow("damaged member") << "damaged.fw" << damaged << unreadable("a.bin");

    // Components that each stay under the member cap but together inflate past what a
    // package may hold: one member of 15 MiB named by five components.
    FirmwareBlockImage big = moduleImage();
    // Five times 15 MiB is 75 MiB in memory from an archive that holds the member once. Counting
    // the members of the archive would not notice this; the sum over the components does.
    big.body = FirmwareBuilder::body(15 * 1024 * 1024);
    QJsonArray many;
    for (int sn = 1; sn <= 5; ++sn)
        many.append(FirmwareBuilder::component("a.bin", sn, 0, 1, "701"));
    QTest::newRow("components inflating past the package cap")
        << "many.fw" << FirmwareBuilder::package(QJsonObject{{"firmwareList", many}}, {{"a.bin", FirmwareBuilder::blockImage(big)}})
        << unreadable("a.bin");
}

void TestFirmwareFile::unreadableFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, warning);
    const QString path = folder() + QLatin1Char('/') + name;
    // The folder is shared with the other tests, so a file of that name may be left from before;
    // the rows for missing files need it gone.
    QFile::remove(path);
    if (!bytes.isNull())
        writeFixture(name, bytes);
    Loader loader;
    const QString good = writeFixture("loaded.bin", FirmwareBuilder::blockImage(moduleImage()));
    // Loaded first so that there is something to lose: an empty record after the failure would not
    // show whether the old one was kept.
    QVERIFY(loader.file.loadFile(good));
    const QVariantMap loaded = loader.file.record();
    // Started after the good load, so it holds only what the refused file causes to be logged.
    CapturedLog log;
    QVERIFY(!loader.file.loadFile(path));
    QCOMPARE(loader.warnings.size(), 1);
    // The path is put in only where the text has a place for it, because QString::arg complains at
    // run time when there is none.
    QCOMPARE(loader.lastWarning(), warning.contains("%1") ? warning.arg(path) : warning);
    // The firmware loaded before stays; the file that failed is no recent file.
    QCOMPARE(loader.file.record(), loaded);
    QCOMPARE(loader.file.recentFiles(), QStringList{good});
    // A firmware file is never taken for a project file in the log.
    const QStringList logged = log.errors + log.warnings + log.messages;
    QVERIFY2(logged.filter("Project file").isEmpty(), qPrintable(logged.join('\n')));
}

// A read on another thread, stopped after a step: it says nothing, and the firmware loaded
// before and the recent list stay as they were.
void TestFirmwareFile::readStoppedPartWay_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("stopAfter"); // steps
    QTest::newRow("package, after its descriptor") << "three.fw" << threeComponentPackage(true) << 1;
    QTest::newRow("package, after a component") << "three.fw" << threeComponentPackage(true) << 2;
    FirmwareBlockImage large = moduleImage();
    large.body = FirmwareBuilder::body(3 * 1024 * 1024);
    QTest::newRow("image, after its first megabyte") << "large.bin" << FirmwareBuilder::blockImage(large) << 1;
}

// Covers the two halves of a load done by hand: the static read() collects everything in a Reading
// and can run on another thread, and take() hands the result to the FirmwareFile. A stopped
// reading changes nothing when it is taken.
void TestFirmwareFile::readStoppedPartWay()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, stopAfter);
    const QString path = writeFixture(name, bytes);
    Loader loader;
    const QString good = writeFixture("loaded.bin", FirmwareBuilder::blockImage(moduleImage()));
    QVERIFY(loader.file.loadFile(good));
    const QVariantMap loaded = loader.file.record();

    FirmwareFile::ReadControl control;
    int steps = 0;
    // read() calls this between its steps on the reading thread. The counter and the reading are
    // looked at only after wait() has returned, so they need no lock.
    control.afterStep = [&] {
        if (++steps == stopAfter)
            control.stop = true;
    };
    FirmwareFile::Reading reading;
    std::unique_ptr<QThread> reader(QThread::create([&] { reading = FirmwareFile::read(path, &control); }));
    reader->start();
    QVERIFY(reader->wait(30000));
    QVERIFY(reading.stopped);
    // The stop takes effect right after the step that asked for it, as a further step would raise
    // the count.
    QCOMPARE(steps, stopAfter);
    QVERIFY(control.progress() > 0 && control.progress() < 1);
    QVERIFY(reading.record.isEmpty());
    QVERIFY(!loader.file.take(path, std::move(reading)));
    QCOMPARE(loader.warnings.size(), 0);
    QCOMPARE(loader.file.record(), loaded);
    QCOMPARE(loader.file.recentFiles(), QStringList{good});

    // The same file read to its end is loaded.
    FirmwareFile::ReadControl whole;
    FirmwareFile::Reading all = FirmwareFile::read(path, &whole);
    QVERIFY(!all.stopped);
    QCOMPARE(whole.progress(), 1.0);
    QVERIFY(loader.file.take(path, std::move(all)));
    // The file loaded last stands first in the list.
    QCOMPARE(loader.file.recentFiles(), (QStringList{path, good}));
}

void TestFirmwareFile::imageOverTheSizeLimit_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("image") << "huge.bin";
    // A package is held whole too: it is refused for its size, not taken for something else.
    QTest::newRow("package") << "huge.fw";
    QTest::newRow("package in capitals") << "HUGE.FW";
}

// The file is one byte over the limit and holds only zeros. The expected text is about its size,
// so that check has to come before any look at the content.
void TestFirmwareFile::imageOverTheSizeLimit()
{
    QFETCH(QString, name);
    // Sparse: the file takes no room on the disk.
    const QString path = folder() + QLatin1Char('/') + name;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Setting the length is enough; nothing has to be written to get a file of this size.
    QVERIFY(file.resize(FirmwareFile::kMaxPackageMemberBytes + 1));
    file.close();
    Loader loader;
    QVERIFY(!loader.file.loadFile(path));
    QCOMPARE(loader.warnings.size(), 1);
    QCOMPARE(loader.lastWarning(),
             QString("Load file... / The file %1 is larger than 16 MiB and cannot be a firmware file.").arg(path));
    QVERIFY(!loader.file.isLoaded());
    // Removed at once, since the other tests share the folder.
    QFile::remove(path);
}

// A single image shows its hardware or board id with size and checksum, and its tool tip is just
// the path. A package shows the board and the number of components, and its tool tip lists them by
// serial number: First, Second, Third.
void TestFirmwareFile::panelTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text"); // %1 the CRC of the image
    QTest::addColumn<QString>("toolTip"); // %1 the path

    const QByteArray module = FirmwareBuilder::blockImage(moduleImage());
    QTest::newRow("module image") << "module.bin" << module
                                  << "module.bin (HW: -128.1, Ver: 1.2.3, Size: 1072, GIT: 00ABCDEF, CRC: %1)" << "%1";
    QTest::newRow("host image") << "host.bin" << FirmwareBuilder::blockImage(hostImage())
                                << "host.bin (CBID: 00A3, Ver: 4.5, Size: 1072, GIT: 12345678, CRC: %1)" << "%1";
    const QString components = "<p><span style=\"text-decoration: underline;\">Components:</span></p>"
                               "<p><span style=\"padding-left: 4em;\">First<br/>&emsp;&emsp;File: a.bin</span></p>"
                               "<p><span style=\"padding-left: 4em;\">Second<br/>&emsp;&emsp;File: b.bin</span></p>"
                               "<p><span style=\"padding-left: 4em;\">Third<br/>&emsp;&emsp;File: c.bin</span></p>";
    QTest::newRow("package") << "pkg.fw" << threeComponentPackage(true)
                             << "pkg.fw (CBID: 0712 Gateway, Version: 3.1.0, Components: 3)"
                             << "<p>%1</p><hr/><table><tr><td>Board:</td><td>0712 - Gateway</td></tr>"
                                "<tr><td>Package:</td><td>3.1.0</td></tr></table>"
                                + components;
    // The board text is put together from id and name. With the id missing only "Gateway" is left,
    // without a stray space or dash, and with both missing a single "-" stands in, as in the next
    // row.
    QTest::newRow("package without board id") << "pkg.fw" << threeComponentPackage(false)
                                              << "pkg.fw (CBID: Gateway, Version: 3.1.0, Components: 3)"
                                              << "<p>%1</p><hr/><table><tr><td>Board:</td><td>Gateway</td></tr>"
                                                 "<tr><td>Package:</td><td>3.1.0</td></tr></table>"
                                                 + components;
    // A descriptor without any members is still a valid package, so the load succeeds with 0
    // components.
    QTest::newRow("empty package") << "empty.fw" << FirmwareBuilder::package({}, {})
                                   << "empty.fw (CBID: -, Version: , Components: 0)"
                                   << "<p>%1</p><hr/><table><tr><td>Board:</td><td>-</td></tr>"
                                      "<tr><td>Package:</td><td></td></tr></table>"
                                      "<p><span style=\"text-decoration: underline;\">Components:</span></p>";
}

void TestFirmwareFile::panelTexts()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    Loader loader;
    // Before anything is loaded the panel shows a dash and has no tool tip.
    QCOMPARE(loader.file.panelText(), QString("-"));
    QCOMPARE(loader.file.panelToolTip(), QString());
    const QString path = writeFixture(name, bytes);
    QVERIFY2(loader.file.loadFile(path), qPrintable(loader.lastWarning()));
    // Only the rows of single images contain a checksum, so the texts of packages are compared as
    // they stand.
    QCOMPARE(loader.file.panelText(), text.contains("%1") ? text.arg(zlibCrcText(bytes)) : text);
    QCOMPARE(loader.file.panelToolTip(), toolTip.arg(path));
}

// Loading a file already in the list moves it to the front and does not add it twice. Files that
// are gone stay in recentFiles() and are left out by existingRecentFiles().
void TestFirmwareFile::recentFilesList()
{
    const QString image = writeFixture("recent.bin", FirmwareBuilder::blockImage(moduleImage()));
    Loader loader;
    loader.file.setRecentFiles({"/gone/a.bin", image, "/gone/b.fw"});
    QVERIFY(loader.file.loadFile(image));
    QCOMPARE(loader.file.recentFiles(), QStringList({image, "/gone/a.bin", "/gone/b.fw"}));
    QCOMPARE(loader.file.existingRecentFiles(), QStringList{image});

    QStringList many;
    for (int i = 0; i < 17; ++i)
        many << QString("/gone/%1.bin").arg(i);
    loader.file.setRecentFiles(many);
    loader.file.writeRecentFiles();
    // Of 17 names the first 15 are stored, so the oldest two at the end drop out.
    QCOMPARE(QSettings().value("OTAWindow/files").toStringList(), many.mid(0, 15));
    // A second object without any state of its own shows that the list really comes from the
    // settings.
    FirmwareFile reread;
    reread.readRecentFiles();
    QCOMPARE(reread.recentFiles(), many.mid(0, 15));
}

// Cut and flipped copies of every kind of file either load or fail with a warning; run
// under the address sanitizer this also shows that no read leaves the content.
void TestFirmwareFile::damagedFilesNeverReadOutside()
{
    FirmwareBlockImage shortImage = moduleImage();
    // With a body of 40 bytes the block makes up 72 of the 112 bytes, so most random changes hit
    // the block and not the body.
    shortImage.body = FirmwareBuilder::body(40);
    const QList<QPair<QString, QByteArray>> fixtures{
        {"block.bin", FirmwareBuilder::blockImage(shortImage)},
        {"host.bin", FirmwareBuilder::blockImage(hostImage())},
        {"tags.bin", FirmwareBuilder::taggedImage(7, 1, 0x0ABCDEF1, "2.8.6")},
        {"package.fw", threeComponentPackage(true)},
        {"stored.fw", KtvBuilder()
                          .add("DESCRIPTOR", QJsonDocument(QJsonObject{{"firmwareList", QJsonArray{FirmwareBuilder::component("t.bin", 1, 0, 0, "701")}}}).toJson(), true)
                          .add("t.bin", FirmwareBuilder::taggedImage(7, 1, 2, "x"), true)
                          .bytes()}};
    // One fixed seed serves all fixtures in turn, so a run can be repeated exactly. Adding a
    // fixture or changing the number of rounds also changes the damage done to those that follow.
    QRandomGenerator random(20261213);
    for (const auto &fixture : fixtures) {
        const QByteArray &bytes = fixture.second;
        for (int round = 0; round < 150; ++round) {
            QByteArray damaged = bytes;
            if (round % 3 == 0) {
                // The new length lies between 0 and one byte less than the original, so at least
                // one byte is lost and the file may end up empty.
                damaged.truncate(random.bounded(bytes.size()));
            } else {
                const int flips = 1 + random.bounded(4);
                for (int i = 0; i < flips; ++i) {
                    const int at = random.bounded(bytes.size());
                    // Flips a single bit. Two flips can hit the same bit and cancel each other
                    // out, which is one reason why a load may still succeed here.
                    damaged[at] = char(damaged[at] ^ (1 << random.bounded(8)));
                }
            }
            // A new loader for each round, so that neither a warning nor a record of an earlier
            // round can hide the result of this one.
            Loader loader;
            const bool loaded = loader.file.loadFile(writeFixture(fixture.first, damaged));
            // Tests the link between result and warning and not a certain outcome: a load that
            // succeeds is silent, and one that fails has said something.
            QVERIFY2(loaded == loader.warnings.isEmpty(), qPrintable(fixture.first + ": " + loader.lastWarning()));
            QCOMPARE(loaded, loader.file.isLoaded());
            // Called for both outcomes, because the texts are built from values that came out of
            // the damaged file, and they have to cope with an empty record too.
            loader.file.panelText();
            loader.file.panelToolTip();
        }
    }
}

MORVANDE_TEST_MAIN(TestFirmwareFile)
#include "tst_firmwarefile.moc"
