/*
 * Tests FileConnector against project archives in fresh temporary directories. KtvBuilder
 * assembles a zip, in places patched or cut afterwards, and a connector opens it by path and mode
 * or by a source and destination pair; what it returns is compared with what went in. Two kinds of
 * report are kept apart: the error text concerns the file or connector as a whole, while
 * entryProblem() concerns the latest entry asked for. Save tests put new members first, then call
 * copyRest(), and let the connector go out of scope before another one reads the result.
 */
#include "storage/fileconnector.h"
#include "support/ktvbuilder.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QtTest>

namespace {
// A file that cannot be opened gives the same empty array as an empty file, so where absence
// itself matters the tests ask QFile::exists() as well.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True needs both a successful open and a full write: for 12 bytes write() must return 12, and its
// -1 on error never equals a size. The local QFile is closed on return, which flushes it, so a
// connector opened next sees the whole content.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// Two calls differ in the name string alone, so comparing documents shows which save an archive
// holds, such as "Depot" from before and "Renamed" from after.
QJsonDocument sites(const QString &name)
{
    return QJsonDocument(QJsonObject{{"locations", QJsonArray{QJsonObject{{"uid", "S1"}, {"name", name}}}}});
}

// A small archive with every kind of entry a project file holds.
KtvBuilder sampleProject(bool stored)
{
    // The picture is 3000 equal bytes plus 9 more, 3009 in all. Such a run deflates well, so the
    // deflated and stored forms differ greatly in size while the content to be read back is the
    // same. The unknown.json member serves the save tests, which expect members they never mention
    // to survive.
    KtvBuilder builder;
    builder.addJson("locations.json", sites("Depot"), stored)
        .addJson("tdoa/settings.json", QJsonDocument(QJsonObject{{"tdoa_version", 2}}), stored)
        .addDirectory("uploads/floorplan/image/")
        .add("uploads/floorplan/image/hall.png", QByteArray(3000, '\x7f') + "png-bytes", stored)
        .add("unknown.json", "{\"kept\": true}", stored);
    return builder;
}
} // namespace

// Qt Test calls each private slot as a test, and a slot whose name ends in _data first supplies
// the rows for its namesake. The tests share no fields; each one makes its own directory and
// connectors.
class TestFileConnector : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before every test and every data row. The limits are set through a static
    // call, so without this reset the small ones from oversizedEntriesAreRefused() would carry
    // over into later tests.
    void init()
    {
        FileConnector::setSizeLimitsForTests(0, 0);
    }

    void backupPath_data()
    {
        // QFETCH finds columns by name and type, so a change here must be matched in the test
        // function. The same goes for the other _data slots.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        const QString cwd = QDir::currentPath();
        QTest::newRow("plain") << "/p/site.ktv" << "/p/site.bak";
        // The name up to its last suffix: files that share their part before the first dot
        // keep a backup each.
        QTest::newRow("further dots") << "/p/a.b.ktv" << "/p/a.b.bak";
        QTest::newRow("version 1.2") << "/p/Depot v1.2.ktv" << "/p/Depot v1.2.bak";
        QTest::newRow("version 1.3") << "/p/Depot v1.3.ktv" << "/p/Depot v1.3.bak";
        // A relative path is expected back as an absolute one. The current directory is asked for
        // at run time, so the row holds wherever the test is started.
        QTest::newRow("relative, dated") << "d/site.2024.ktv" << QDir(cwd).absoluteFilePath("d/site.2024.bak");
        QTest::newRow("no suffix") << "/p/site" << "/p/site.bak";
    }

    void backupPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // The connector has no file to work on; getBakPath() is to derive its answer from the
        // argument, plus the current directory when the path is relative.
        FileConnector connector(QString(), FileConnector::eType(-1));
        QCOMPARE(connector.getBakPath(path), expected);
    }

    // Archives written by a zip tool, stored or deflated, read back entry by entry; a
    // member the archive lacks is a null document without an error text.
    void readsStoredAndDeflatedEntries_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("deflated") << false;
        QTest::newRow("stored") << true;
    }

    void readsStoredAndDeflatedEntries()
    {
        QFETCH(bool, stored);
        const QString path = TestEnvironment::makeTempDir("read") + "/p.ktv";
        QVERIFY(sampleProject(stored).write(path));

        FileConnector connector(path, FileConnector::eRead);
        QCOMPARE(connector.getJsonDocument("locations.json"), sites("Depot"));
        QCOMPARE(connector.getJsonDocument("tdoa/settings.json").object().value("tdoa_version").toInt(), 2);
        QCOMPARE(connector.getResource("uploads/floorplan/image/hall.png"), QByteArray(3000, '\x7f') + "png-bytes");
        // Both absent names are asked for before the error text is checked, which pins down that a
        // missing entry does not count as a failure of the file.
        QVERIFY(connector.getJsonDocument("zones.json").isNull());
        QVERIFY(connector.getResource("uploads/floorplan/image/none.png").isEmpty());
        QVERIFY(connector.getErrorText().isEmpty());
    }

    void writtenArchiveReadsBack()
    {
        const QString path = TestEnvironment::makeTempDir("write") + "/w.ktv";
        {
            // The inner block ends the writer's life before the reader opens the same path.
            // Without it the reader could meet an archive that is not finished yet.
            FileConnector connector(path, FileConnector::eWrite);
            QCOMPARE(connector.putJsonDocument("locations.json", sites("Yard")), sites("Yard"));
            QVERIFY(connector.putResource("uploads/floorplan/image/a.svg", "<svg/>"));
            QVERIFY(connector.getErrorText().isEmpty());
        }
        FileConnector reader(path, FileConnector::eRead);
        QCOMPARE(reader.getJsonDocument("locations.json"), sites("Yard"));
        QCOMPARE(reader.getResource("uploads/floorplan/image/a.svg"), QByteArray("<svg/>"));
    }

    // The first failure text stays for the connector's life.
    void failuresWithoutReaderOrWriter()
    {
        FileConnector writer(TestEnvironment::makeTempDir("nowriter") + "/x.ktv", FileConnector::eWrite);
        // A connector opened for writing has no reader, so a read gives a null document and sets
        // the text. The successful put below must not clear it.
        QVERIFY(writer.getJsonDocument("locations.json").isNull());
        QCOMPARE(writer.getErrorText(), QStringLiteral("Error: Reader is not init..."));
        QVERIFY(writer.putResource("a.png", "x"));
        QCOMPARE(writer.getErrorText(), QStringLiteral("Error: Reader is not init..."));

        const QString path = TestEnvironment::makeTempDir("noreader") + "/r.ktv";
        QVERIFY(sampleProject(false).write(path));
        FileConnector reader(path, FileConnector::eRead);
        QVERIFY(!reader.putResource("a.png", "x"));
        QCOMPARE(reader.getErrorText(), QStringLiteral("Error: Writer is not init..."));
        // The document comes back even though nothing can be written, so the return value of
        // putJsonDocument() does not show failure. putResource() does, by returning false; after a
        // JSON put the error text has to be checked.
        QCOMPARE(reader.putJsonDocument("a.json", sites("A")), sites("A"));
        QCOMPARE(reader.getErrorText(), QStringLiteral("Error: Writer is not init..."));
    }

    void unreadableFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing file") << QByteArray() << false << "the file cannot be opened (No such file or directory)";
        QTest::newRow("empty file") << QByteArray() << true << "the file is empty";
        QTest::newRow("not a zip") << QByteArray("{\"locations\": []}") << true << "not a project file (no zip archive)";
        QByteArray noDirectory = sampleProject(false).bytes();
        // A zip end record takes 22 bytes when it carries no comment. Cutting 30 then removes it
        // and the last 8 bytes of the directory, while the start of the file still looks like a
        // zip.
        noDirectory.chop(30);
        const QString damaged = "the file is damaged or incomplete (its zip directory cannot be read)";
        QTest::newRow("end record cut off") << noDirectory << true << damaged;
        QByteArray half = sampleProject(true).bytes();
        // The directory and the end record sit at the end of a zip, so the first half has entry
        // data but no index. The expected text is therefore the one for damage, not the one for a
        // file that is no zip.
        half.truncate(half.size() / 2);
        QTest::newRow("cut in half") << half << true << damaged;
        QByteArray badDirectory = sampleProject(false).bytes();
        // These four bytes are the signature that opens a central directory header. The first
        // match is the first entry of the directory.
        const int directory = badDirectory.indexOf(QByteArray("PK\x01\x02", 4));
        // indexOf() returns -1 when nothing matches, and the line below would then overwrite byte
        // 1 of the file, giving a different kind of damage from the one the row is named for.
        QVERIFY(directory > 0);
        // Changes the third signature byte and leaves the end record alone, so the directory is
        // still located but its first header is not recognised.
        badDirectory[directory + 2] = '\x7f';
        QTest::newRow("directory overwritten") << badDirectory << true << damaged;
    }

    void unreadableFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, create);
        QFETCH(QString, expected);
        const QString path = TestEnvironment::makeTempDir("unreadable") + "/u.ktv";
        // For the missing file row nothing is written, so the path stays free. The same flag
        // guards the last check, which shows that a failed open leaves the file's bytes as they
        // were.
        if (create)
            QVERIFY(writeFile(path, content));
        FileConnector connector(path, FileConnector::eRead);
        QVERIFY(connector.getJsonDocument("locations.json").isNull());
        QCOMPARE(connector.getErrorText(), expected);
        QVERIFY(connector.getResource("uploads/floorplan/image/hall.png").isEmpty());
        if (create)
            QCOMPARE(readFile(path), content);
    }

    // Why a member or picture that the archive cannot give reads as nothing; the file itself
    // stays readable, so no error text is set and the next member reads.
    void entryProblems_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<bool>("missing");
        const QByteArray good = sampleProject(true).bytes();
        QTest::newRow("missing member") << good << "zones.json" << "member 'zones.json' is missing" << true;
        QByteArray bzip2 = good;
        // Rewrites the method number in a copy, leaving the entry's data as it is. The refusal has
        // to come from the declared number, and the other rows still start from an intact archive.
        KtvBuilder::patchMethod(bzip2, "locations.json", 12);
        QTest::newRow("bzip2 member") << bzip2 << "locations.json"
                                      << "member 'locations.json' uses a compression method this application does "
                                         "not read: bzip2 (12)"
                                      << false;
        QByteArray lzmaPicture = good;
        KtvBuilder::patchMethod(lzmaPicture, "uploads/floorplan/image/hall.png", 14);
        QTest::newRow("LZMA picture") << lzmaPicture << "uploads/floorplan/image/hall.png"
                                       << "member 'uploads/floorplan/image/hall.png' uses a compression method this "
                                          "application does not read: LZMA (14)"
                                       << false;
        QByteArray unknownMethod = good;
        KtvBuilder::patchMethod(unknownMethod, "locations.json", 77);
        QTest::newRow("unknown method") << unknownMethod << "locations.json"
                                        << "member 'locations.json' uses a compression method this application "
                                           "does not read: an unknown method (77)"
                                        << false;
        KtvBuilder notJson = sampleProject(true);
        // The text is 16 bytes long and lacks its closing brace, so the parser runs out of input
        // at offset 16, the position the message names. The empty member below fails in the same
        // way at offset 0.
        notJson.addJson("zones.json", QByteArray("{\"zones\": [1, 2]"));
        QTest::newRow("member not JSON") << notJson.bytes() << "zones.json"
                                         << "member 'zones.json' is not JSON (unterminated object at byte 16)" << false;
        KtvBuilder empty = sampleProject(true);
        empty.addJson("zones.json", QByteArray());
        QTest::newRow("empty member") << empty.bytes() << "zones.json"
                                      << "member 'zones.json' is not JSON (illegal value at byte 0)" << false;
        QByteArray badChecksum = good;
        const int local = KtvBuilder::localHeaderOffset(badChecksum, "locations.json");
        // A local header has 30 fixed bytes followed by the name, here 14 bytes, so without an
        // extra field the data begins at local + 44 and this changes its sixth byte, local + 49.
        // The entry is stored, so the byte belongs to the JSON text itself and no inflating step
        // can notice the change; the checksum has to.
        badChecksum[local + 30 + int(qstrlen("locations.json")) + 5] = '#';
        QTest::newRow("damaged member") << badChecksum << "locations.json"
                                        << "member 'locations.json' is damaged (checksum mismatch)" << false;
    }

    void entryProblems()
    {
        QFETCH(QByteArray, archive);
        QFETCH(QString, entry);
        QFETCH(QString, problem);
        QFETCH(bool, missing);
        const QString path = TestEnvironment::makeTempDir("problems") + "/p.ktv";
        QVERIFY(writeFile(path, archive));
        FileConnector connector(path, FileConnector::eRead);
        // The suffix picks the getter, so both JSON members and pictures are shown to report
        // through the same entryProblem().
        if (entry.endsWith(".json"))
            QVERIFY(connector.getJsonDocument(entry).isNull());
        else
            QVERIFY(connector.getResource(entry).isEmpty());
        QCOMPARE(connector.entryProblem(), problem);
        // Separates an absent entry from one that is present but cannot be used; both read as
        // nothing, so the result alone does not tell them apart.
        QCOMPARE(connector.entryMissing(), missing);
        QVERIFY(connector.getErrorText().isEmpty());
        // The next read starts afresh.
        QCOMPARE(connector.getJsonDocument("tdoa/settings.json").object().value("tdoa_version").toInt(), 2);
        // A successful read must clear the problem left by the failed one, otherwise a caller
        // would blame the wrong entry.
        QVERIFY(connector.entryProblem().isEmpty());
    }

    // An entry is found under the name it was written with and under the form that other
    // writers and readers give it: without a leading "/" or "./", with "/" for separators.
    void entryNamesInEitherForm_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("asked");
        QTest::newRow("absolute, asked as written") << "/home/ann/plans/hall.png" << "/home/ann/plans/hall.png";
        QTest::newRow("absolute, kept without its slash") << "home/ann/plans/hall.png" << "/home/ann/plans/hall.png";
        QTest::newRow("plain, written absolute") << "/uploads/floorplan/image/hall.png"
                                                 << "uploads/floorplan/image/hall.png";
        QTest::newRow("dot slash") << "./uploads/floorplan/image/hall.png" << "uploads/floorplan/image/hall.png";
        QTest::newRow("backslashes") << "C:\\plans\\hall.png" << "C:/plans/hall.png";
    }

    void entryNamesInEitherForm()
    {
        QFETCH(QString, written);
        QFETCH(QString, asked);
        const QString path = TestEnvironment::makeTempDir("names") + "/p.ktv";
        // The first entry has the same file name in another directory. A lookup that compared just
        // the last part of the path would return "other picture" and fail.
        QVERIFY(KtvBuilder().add("other/hall.png", "other picture").add(written, "the picture").write(path));
        FileConnector connector(path, FileConnector::eRead);
        QCOMPARE(connector.getResource(asked), QByteArray("the picture"));
        QVERIFY(connector.entryProblem().isEmpty());
    }

    // Single-byte corruptions and truncations of a real archive either fails the
    // open with a message or reads each member exactly as written or not at all; nothing
    // crashes and the file is never changed.
    void damagedArchivesNeverYieldWrongData_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("deflated") << false;
        QTest::newRow("stored") << true;
    }

    void damagedArchivesNeverYieldWrongData()
    {
        QFETCH(bool, stored);
        const QByteArray good = sampleProject(stored).bytes();
        const QString path = TestEnvironment::makeTempDir("damaged") + "/d.ktv";
        const QJsonDocument expectedSites = sites("Depot");
        const QByteArray expectedImage = QByteArray(3000, '\x7f') + "png-bytes";

        // A failed check returns from the lambda alone, so the loops go on with the next damage.
        // The `what` text names the flip position or cut length to reproduce.
        auto check = [&](const QByteArray &damaged, const QByteArray &what) {
            QVERIFY(writeFile(path, damaged));
            {
                FileConnector connector(path, FileConnector::eRead);
                const QJsonDocument read = connector.getJsonDocument("locations.json");
                QVERIFY2(read.isNull() || read == expectedSites, what.constData());
                // If the member could be read, the file counts as readable, so data together with
                // an error text would be a contradiction.
                QVERIFY2(read.isNull() || connector.getErrorText().isEmpty(), what.constData());
                const QByteArray image = connector.getResource("uploads/floorplan/image/hall.png");
                QVERIFY2(image.isEmpty() || image == expectedImage, what.constData());
            }
            // Compared after the block has destroyed the connector, so a change made while closing
            // would show up too.
            QVERIFY2(readFile(path) == damaged, what.constData());
        };

        // Every byte of the headers and the directory, a sample of the entry data.
        for (int at = 0; at < good.size(); at += (at < 300 || at > good.size() - 600) ? 1 : 17) {
            QByteArray flipped = good;
            // XOR with a non-zero value changes the byte whatever it was, so no round tests an
            // undamaged file by accident; 'P', 0x50, becomes 0x0a.
            flipped[at] = char(flipped.at(at) ^ 0x5a);
            check(flipped, "flip at " + QByteArray::number(at));
        }
        // Starts with an empty file and stays below the full size, so each round is a real cut.
        for (int size = 0; size < good.size(); size += 7)
            check(good.left(size), "truncated to " + QByteArray::number(size));
    }

    // The cap counts what is really inflated: an entry is refused whether it declares its
    // size honestly or lies about it, and the other entries still read.
    void oversizedEntriesAreRefused_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("lie");
        QTest::newRow("deflated, honest size") << false << false;
        QTest::newRow("deflated, declares 10 bytes") << false << true;
        QTest::newRow("stored, honest size") << true << false;
    }

    void oversizedEntriesAreRefused()
    {
        QFETCH(bool, stored);
        QFETCH(bool, lie);
        // Both limits lie far below the 20000-byte entries and above the small locations.json,
        // which must still read. They stay in force until the next init().
        FileConnector::setSizeLimitsForTests(4096, 8192);
        // The text is valid JSON of 20015 bytes, so in the rows with honest sizes a null document
        // comes from the refusal and not from the parser.
        QByteArray big = "{\"zones\": [\"" + QByteArray(20000, 'z') + "\"]}";
        QByteArray zip = KtvBuilder()
                             .addJson("locations.json", sites("Depot"), stored)
                             .addJson("zones.json", big, stored)
                             .add("uploads/floorplan/image/big.png", QByteArray(20000, 'p'), stored)
                             .bytes();
        if (lie) {
            const int central = KtvBuilder::centralHeaderOffset(zip, "zones.json");
            // The compressed size is a little-endian 32-bit field at offset 20 of the central
            // header: bytes 2c 01 00 00 give 0x12c, or 300. The uchar casts matter because a
            // negative char would extend its sign and set the upper bits.
            const quint32 compressed = quint32(uchar(zip[central + 20])) | quint32(uchar(zip[central + 21])) << 8
                | quint32(uchar(zip[central + 22])) << 16 | quint32(uchar(zip[central + 23])) << 24;
            // Keeps the true compressed size and lowers just the declared inflated size to 10, so
            // the data can still be located and the excess shows up while inflating.
            KtvBuilder::patchSizes(zip, "zones.json", compressed, 10);
        }
        const QString path = TestEnvironment::makeTempDir("oversized") + "/o.ktv";
        QVERIFY(writeFile(path, zip));

        FileConnector connector(path, FileConnector::eRead);
        QVERIFY(connector.getJsonDocument("zones.json").isNull());
        QVERIFY(connector.getResource("uploads/floorplan/image/big.png").isEmpty());
        QCOMPARE(connector.getJsonDocument("locations.json"), sites("Depot"));
        QVERIFY(connector.getErrorText().isEmpty());
    }

    // Saving over the file a project came from keeps the old file as the backup (an older
    // backup is replaced) and carries over the JSON members the save did not rewrite.
    void saveOverSourceKeepsBackupAndUntouchedMembers()
    {
        const QString dir = TestEnvironment::makeTempDir("saveover");
        const QString path = dir + "/site.ktv";
        const QString bak = dir + "/site.bak";
        QVERIFY(sampleProject(false).write(path));
        const QByteArray original = readFile(path);
        // Puts a file in the backup's place first, so that the save has to replace it and not
        // merely create one.
        QVERIFY(writeFile(bak, "stale backup"));
        {
            FileConnector connector(path, path);
            QVERIFY(connector.isReaderOpen() && connector.isWriterOpen());
            // With equal source and destination the old file is moved to the backup name, and the
            // reader goes on from there while the writer fills the original path.
            QCOMPARE(connector.readerPath(), bak);
            // The put has to come before copyRest(), which passes over names already written. In
            // the other order the old locations.json would count as not yet rewritten.
            connector.putJsonDocument("locations.json", sites("Renamed"));
            connector.copyRest("json");
        }
        QCOMPARE(readFile(bak), original);

        FileConnector reader(path, FileConnector::eRead);
        QCOMPARE(reader.getJsonDocument("locations.json"), sites("Renamed"));
        QCOMPARE(reader.getJsonDocument("tdoa/settings.json").object().value("tdoa_version").toInt(), 2);
        QCOMPARE(reader.getJsonDocument("unknown.json").object().value("kept").toBool(), true);
        // The picture is gone because copyRest("json") does not take it; pictures have to be put
        // by the save itself. Its absence sets no error text.
        QVERIFY(reader.getResource("uploads/floorplan/image/hall.png").isEmpty());
        QVERIFY(reader.getErrorText().isEmpty());
    }

    void saveToOtherPathLeavesSourceAlone()
    {
        const QString dir = TestEnvironment::makeTempDir("saveas");
        QVERIFY(sampleProject(true).write(dir + "/a.ktv"));
        const QByteArray original = readFile(dir + "/a.ktv");
        {
            FileConnector connector(dir + "/a.ktv", dir + "/b.ktv");
            QVERIFY(connector.isReaderOpen() && connector.isWriterOpen());
            // Nothing was put beforehand, so locations.json is itself part of the rest and must
            // arrive with its old content.
            connector.copyRest("json");
        }
        QCOMPARE(readFile(dir + "/a.ktv"), original);
        QVERIFY(!QFile::exists(dir + "/a.bak"));
        FileConnector reader(dir + "/b.ktv", FileConnector::eRead);
        QCOMPARE(reader.getJsonDocument("locations.json"), sites("Depot"));
    }

    void constructorModes_data()
    {
        QTest::addColumn<bool>("sourceExists");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<bool>("reader");
        QTest::addColumn<bool>("writer");
        QTest::newRow("new project") << false << "" << "n.ktv" << false << true;
        // A source path that does not exist must not stop the save: the connector has no reader
        // but still opens its writer.
        QTest::newRow("source gone") << false << "gone.ktv" << "n.ktv" << false << true;
        QTest::newRow("read only") << true << "s.ktv" << "" << true << false;
        QTest::newRow("nothing") << false << "" << "" << false << false;
    }

    void constructorModes()
    {
        QFETCH(bool, sourceExists);
        QFETCH(QString, source);
        QFETCH(QString, destination);
        QFETCH(bool, reader);
        QFETCH(bool, writer);
        const QString dir = TestEnvironment::makeTempDir("modes") + "/";
        if (sourceExists)
            QVERIFY(sampleProject(false).write(dir + source));
        // An empty column is passed on as a null string. Joined with dir it would name the
        // directory itself, and the connector would be given a path where none is meant.
        FileConnector connector(source.isEmpty() ? QString() : dir + source,
                                destination.isEmpty() ? QString() : dir + destination);
        QCOMPARE(connector.isReaderOpen(), reader);
        QCOMPARE(connector.isWriterOpen(), writer);
    }

    void renameMovesAside()
    {
        const QString dir = TestEnvironment::makeTempDir("rename");
        FileConnector connector(QString(), FileConnector::eType(-1));
        // With no file to move, rename() reports false.
        QVERIFY(!connector.rename(dir + "/none.ktv"));
        QVERIFY(writeFile(dir + "/p.v1.ktv", "new"));
        // Under a rule that cut the name at its first dot, p.v1.ktv would be backed up as p.bak.
        // This file occupies that name to show it is left alone.
        QVERIFY(writeFile(dir + "/p.bak", "old"));
        QVERIFY(connector.rename(dir + "/p.v1.ktv"));
        QCOMPARE(readFile(dir + "/p.v1.bak"), QByteArray("new"));
        QVERIFY(!QFile::exists(dir + "/p.v1.ktv"));
        // A backup of the name's older form stays as it was.
        QCOMPARE(readFile(dir + "/p.bak"), QByteArray("old"));
    }

    void copyRestSkipsWrittenAndDirectories()
    {
        const QString dir = TestEnvironment::makeTempDir("copyrest");
        QVERIFY(KtvBuilder()
                    .addJson("locations.json", sites("Old"))
                    .addDirectory("json.d/")
                    .add("extra.json", "{}")
                    .write(dir + "/s.ktv"));
        {
            FileConnector connector(dir + "/s.ktv", dir + "/t.ktv");
            connector.putJsonDocument("locations.json", sites("New"));
            connector.copyRest("json");
        }
        FileConnector reader(dir + "/t.ktv", FileConnector::eRead);
        // Had copyRest() also taken the source's locations.json, the target would hold two entries
        // of that name and the old one might be read.
        QCOMPARE(reader.getJsonDocument("locations.json"), sites("New"));
        QVERIFY(!reader.getJsonDocument("extra.json").isNull());
        QVERIFY(reader.getResource("json.d/").isEmpty());
    }
};

// The Q_OBJECT class is declared in a .cpp, so its moc output has to be included here; Qt Test
// finds the slots through the meta-object it defines.
MORVANDE_TEST_MAIN(TestFileConnector)
#include "tst_fileconnector.moc"
