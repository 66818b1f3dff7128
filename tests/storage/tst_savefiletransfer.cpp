#include "document/coveragemodel.h"
#include "document/document.h"
#include "document/floorplan.h"
#include "document/location.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/position.h"
#include "document/sublocation.h"
#include "document/trackableobject.h"
#include "storage/fileconnector.h"
#include "storage/projectfileclaim.h"
#include "storage/savefiletransfer.h"
#include "support/childcopy.h"
#include "support/coveragetesting.h"
#include "support/ktvbuilder.h"
#include "support/largeproject.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSysInfo>
#include <QtGui/private/qzipreader_p.h>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>

namespace {
const QByteArray kLegacyMember = "{\"kept\": true}";

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList entryNames(const QString &path)
{
    QStringList names;
    QZipReader reader(path);
    for (const QZipReader::FileInfo &info : reader.fileInfoList())
        names << info.filePath;
    return names;
}

// A previous project file: one site and members this version does not know.
bool writePreviousFile(const QString &path)
{
    const QJsonObject sites{{"locations", QJsonArray{QJsonObject{{"uid", "old-site"}, {"name", "Old"}}}}};
    return KtvBuilder()
        .addJson("locations.json", QJsonDocument(sites))
        .addJson("legacy_extra.json", kLegacyMember)
        .addJson("extra/x.json", kLegacyMember)
        .add("uploads/floorplan/image/old.png", "OLDIMAGE")
        .write(path);
}

QByteArray randomBytes(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator(seed).fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / int(sizeof(quint32)));
    return bytes;
}

// A project file's size limit for this process, as a full disk would set it: writes beyond
// it fail (with SIGXFSZ ignored) until the limit is lifted again.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limit = m_previous;
        limit.rlim_cur = rlim_t(bytes);
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_previous); }
    bool isSet() const { return m_set; }

private:
    rlimit m_previous{};
    bool m_set = false;
};

// Several MB: one site named as given, its area and a floor plan with a 4 MB picture.
void fillSeveralMegabytes(Document *document, const QString &siteName)
{
    PlaceModel *places = document->getPlaceModel();
    Location *site = places->insertLocation();
    site->insert("name", siteName);
    FloorPlan *plan = places->insertFloorPlan(places->insertSubLocation(site), false);
    plan->setImageData(randomBytes(4 * 1024 * 1024, 7));
    plan->setUrl("uploads/floorplan/image/plan.png");
}

// The child process of killedSaveLeavesAWholeFile: saves a project over the file named in
// the first line, with its site named by the second, and says when the save starts.
int saveInChildProcess(const QString &arguments)
{
    // A copy on the same desk: it marks its saves where the parent looks for them.
    useParentFolders();
    const QStringList lines = arguments.split('\n');
    if (lines.size() != 2)
        return 2;
    Document document;
    document.setLoadFromFile();
    fillSeveralMegabytes(&document, lines.at(1));
    SaveFileTransfer job(&document, lines.at(0), lines.at(0));
    QEventLoop loop;
    QObject::connect(&job, &QThread::finished, &loop, &QEventLoop::quit);
    std::fputs("saving\n", stdout);
    std::fflush(stdout);
    job.start();
    loop.exec();
    return 0;
}
} // namespace

class TestSaveFileTransfer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void saveOverTheOpenedFileKeepsABackup();
    void saveAsElsewhereMakesNoBackup();
    void saveAsOverAnotherFileKeepsItsBackup();
    void filesSharingTheirFirstPartKeepABackupEach();
    void saveOverABackupNamedFileGoesThroughATemporaryFile();
    void failedWriteKeepsThePreviousContent_data();
    void failedWriteKeepsThePreviousContent();
    void savedPlansReportNothingMissing_data();
    void savedPlansReportNothingMissing();
    void deletedSiteLeavesTheFileAndTheModel();
    void faultAtTheWriteLeavesBothFiles_data();
    void faultAtTheWriteLeavesBothFiles();
    void killedSaveLeavesAWholeFile();
    void endedSaveBesideARunningOneGoesLater();
    void coverageShapesOnlyStartedAreLeftOut();

private:
    bool runSave(const QString &source, const QString &destination);
    Document *m_document = nullptr;
    FloorPlan *m_plan = nullptr;
    QList<QVariantList> m_steps;
    QStringList m_errors; // the messages of the last save's error records, warnings left out
};

void TestSaveFileTransfer::initTestCase()
{
    // A write beyond the file size limit fails with EFBIG instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
}

void TestSaveFileTransfer::init()
{
    m_document = new Document;
    m_document->setLoadFromFile();
    PlaceModel *places = m_document->getPlaceModel();
    Location *site = places->insertLocation();
    site->insert("name", "A");
    m_plan = places->insertFloorPlan(places->insertSubLocation(site), false);
    m_plan->setImageData(QByteArray("\x89PNG-plan", 9));
    m_plan->setUrl("uploads/floorplan/image/plan.png");
}

void TestSaveFileTransfer::cleanup()
{
    delete m_document;
    m_document = nullptr;
}

bool TestSaveFileTransfer::runSave(const QString &source, const QString &destination)
{
    SaveFileTransfer job(m_document, source, destination);
    QSignalSpy finished(&job, &ITransfer::Finished);
    QSignalSpy steps(&job, &ITransfer::Message2);
    QSignalSpy errors(&job, &ITransfer::Error);
    job.start();
    // Not wait(): a file project hands its removed places back to this thread.
    QElapsedTimer clock;
    clock.start();
    while (!job.isFinished() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!job.isFinished())
        return false;
    m_steps = steps;
    m_errors.clear();
    for (const QVariantList &error : qAsConst(errors)) {
        const ApiError record = error.at(0).value<ApiError>();
        if (record.getLevel() >= ApiError::Error)
            m_errors.append(record.getMessage());
    }
    return finished.count() == 1 && finished.at(0).at(0).toBool();
}

void TestSaveFileTransfer::saveOverTheOpenedFileKeepsABackup()
{
    const QString dir = TestEnvironment::makeTempDir("over");
    const QString path = QDir(dir).absoluteFilePath("site.ktv");
    QVERIFY(writePreviousFile(path));
    const QByteArray previous = readAll(path);

    QVERIFY(runSave(path, path));
    QCOMPARE(readAll(QDir(dir).absoluteFilePath("site.bak")), previous);
    QCOMPARE(m_steps.last().at(1).toInt(), 14);
    QCOMPARE(m_steps.last().at(2).toInt(), 14);
    QVERIFY(!m_document->hasChanges());

    QZipReader reader(path);
    QCOMPARE(reader.fileData("legacy_extra.json"), kLegacyMember);
    const QStringList names = entryNames(path);
    QVERIFY(!names.contains("uploads/floorplan/image/old.png"));
    const QStringList members{"locations.json", "sublocations.json", "floorplans.json", "win_anchors.json",
                              "trackable_objects.json", "nodes.json", "parameters.json", "neighbors.json",
                              "associations.json", "zones.json", "tdoa/schedules.json", "tdoa/settings.json",
                              "coverage.json", "it_diagram_items.json", "project_info.json", "legacy_extra.json",
                              "extra/x.json"};
    const QStringList jsonNames = names.filter("json");
    QCOMPARE(jsonNames, members);
    const int image = names.indexOf(QRegularExpression("^uploads/floorplan/image/.+"));
    QVERIFY(image > names.indexOf("sublocations.json"));
    QVERIFY(image < names.indexOf("floorplans.json"));
    const QJsonArray sites
        = QJsonDocument::fromJson(reader.fileData("locations.json")).object().value("locations").toArray();
    QCOMPARE(sites.size(), 1);
    QCOMPARE(sites.at(0).toObject().value("name").toString(), QString("A"));
}

void TestSaveFileTransfer::saveAsElsewhereMakesNoBackup()
{
    const QString from = TestEnvironment::makeTempDir("from");
    const QString to = TestEnvironment::makeTempDir("to");
    const QString source = QDir(from).absoluteFilePath("site.ktv");
    QVERIFY(writePreviousFile(source));
    const QByteArray previous = readAll(source);

    QVERIFY(runSave(source, QDir(to).absoluteFilePath("copy.ktv")));
    QCOMPARE(readAll(source), previous);
    QCOMPARE(QDir(from).entryList(QDir::Files), QStringList{"site.ktv"});
    QCOMPARE(QDir(to).entryList(QDir::Files), QStringList{"copy.ktv"});
    QVERIFY(entryNames(QDir(to).absoluteFilePath("copy.ktv")).contains("legacy_extra.json"));
}

// "Save as" onto a file that exists (another project, chosen in the chooser): the file it
// held is kept as its backup, as a save over the opened file keeps it.
void TestSaveFileTransfer::saveAsOverAnotherFileKeepsItsBackup()
{
    const QDir dir(TestEnvironment::makeTempDir("over-another"));
    const QString source = dir.absoluteFilePath("p.ktv");
    const QString other = dir.absoluteFilePath("q.ktv");
    QVERIFY(writePreviousFile(source));
    QVERIFY(KtvBuilder().addJson("locations.json", "{\"locations\": [{\"uid\": \"q\", \"name\": \"Q\"}]}").write(other));
    const QByteArray before = readAll(other);

    QVERIFY(runSave(source, other));
    QCOMPARE(readAll(dir.absoluteFilePath("q.bak")), before);
    QVERIFY(QZipReader(other).fileData("locations.json").contains("\"A\""));
    QVERIFY(!QFile::exists(dir.absoluteFilePath("p.bak")));
}

// "Depot v1.2.ktv" and "Depot v1.3.ktv" in one folder, each saved over twice: each keeps its
// own previous content as its backup, and a backup of the old name form ("Depot v1.bak")
// is left as it was.
void TestSaveFileTransfer::filesSharingTheirFirstPartKeepABackupEach()
{
    const QDir dir(TestEnvironment::makeTempDir("versions"));
    const QString v12 = dir.absoluteFilePath("Depot v1.2.ktv");
    const QString v13 = dir.absoluteFilePath("Depot v1.3.ktv");
    const QString oldForm = dir.absoluteFilePath("Depot v1.bak");
    QVERIFY(writePreviousFile(v12));
    QVERIFY(writePreviousFile(v13));
    QFile old(oldForm);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old-form backup") > 0);
    old.close();

    QVERIFY(runSave(v12, v12));
    const QByteArray v12Saved = readAll(v12);
    for (const QString &name : {QStringLiteral("v1.3 first"), QStringLiteral("v1.3 second")}) {
        m_document->getPlaceModel()->getLocations().first()->insert("name", name);
        QVERIFY(runSave(v13, v13));
    }
    m_document->getPlaceModel()->getLocations().first()->insert("name", QStringLiteral("v1.2 again"));
    QVERIFY(runSave(v12, v12));

    QCOMPARE(readAll(dir.absoluteFilePath("Depot v1.2.bak")), v12Saved);
    QVERIFY(QZipReader(dir.absoluteFilePath("Depot v1.3.bak")).fileData("locations.json").contains("v1.3 first"));
    QVERIFY(QZipReader(v13).fileData("locations.json").contains("v1.3 second"));
    QCOMPARE(readAll(oldForm), QByteArray("old-form backup"));
    QCOMPARE(dir.entryList(QDir::Files, QDir::Name),
             (QStringList{"Depot v1.2.bak", "Depot v1.2.ktv", "Depot v1.3.bak", "Depot v1.3.ktv", "Depot v1.bak"}));
}

void TestSaveFileTransfer::saveOverABackupNamedFileGoesThroughATemporaryFile()
{
    // Its backup name is its own name: moving it aside would lose it.
    const QString dir = TestEnvironment::makeTempDir("bakname");
    const QString path = QDir(dir).absoluteFilePath("site.bak");
    QVERIFY(writePreviousFile(path));

    QVERIFY(runSave(path, path));
    QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{"site.bak"});
    QZipReader reader(path);
    QCOMPARE(reader.fileData("legacy_extra.json"), kLegacyMember);
    QVERIFY(reader.fileData("locations.json").contains("\"A\""));
}

void TestSaveFileTransfer::failedWriteKeepsThePreviousContent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("blockingFolders");
    QTest::addColumn<QString>("intactPath");
    // Folders stand in for files that cannot be removed or created.
    QTest::newRow("backup and temporary file blocked")
        << "site.ktv" << QStringList{"site.bak/keep", "site.ktv.saving"} << "site.ktv";
    QTest::newRow("backup-named file, temporary file blocked")
        << "site.bak" << QStringList{"site.bak.saving"} << "site.bak";
    QTest::newRow("destination folder blocked")
        << "sub/site.ktv" << QStringList{} << "";
}

void TestSaveFileTransfer::failedWriteKeepsThePreviousContent()
{
    QFETCH(QString, name);
    QFETCH(QStringList, blockingFolders);
    QFETCH(QString, intactPath);
    const QString dir = TestEnvironment::makeTempDir("fail");
    QByteArray previous;
    QString path = QDir(dir).absoluteFilePath(name);
    if (!intactPath.isEmpty()) {
        QVERIFY(writePreviousFile(path));
        previous = readAll(path);
    } else {
        // The destination's folder is a plain file: nothing can be created below it.
        QFile blocker(QDir(dir).absoluteFilePath("sub"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    for (const QString &folder : blockingFolders)
        QVERIFY(QDir(dir).mkpath(folder));

    QVERIFY(!runSave(intactPath.isEmpty() ? QString() : path, path));
    QVERIFY(m_document->hasChanges());
    if (!intactPath.isEmpty())
        QCOMPARE(readAll(QDir(dir).absoluteFilePath(intactPath)), previous);
}

void TestSaveFileTransfer::savedPlansReportNothingMissing_data()
{
    QTest::addColumn<bool>("saveAs");
    QTest::newRow("save") << false;
    QTest::newRow("save as") << true;
}

void TestSaveFileTransfer::savedPlansReportNothingMissing()
{
    QFETCH(bool, saveAs);
    // The first area has its empty plan and the plan with the picture; a second area has only
    // its empty plan.
    PlaceModel *places = m_document->getPlaceModel();
    SubLocation *second = places->insertSubLocation(places->getLocations().first());
    QVERIFY(second);
    const QString dir = TestEnvironment::makeTempDir("plans");
    const QString path = QDir(dir).absoluteFilePath("site.ktv");
    QVERIFY(writePreviousFile(path));
    const QString destination = saveAs ? QDir(dir).absoluteFilePath("copy.ktv") : path;

    QVERIFY(runSave(path, destination));
    QCOMPARE(m_errors, QStringList());
    QZipReader reader(destination);
    const QJsonArray plans
        = QJsonDocument::fromJson(reader.fileData("floorplans.json")).object().value("floorplans").toArray();
    QStringList areas;
    for (const QJsonValue &plan : plans)
        areas << plan.toObject().value("sublocation_uid").toString();
    areas.sort();
    QStringList expected{m_plan->getSubLocationUID(), second->getUID()};
    expected.sort();
    QCOMPARE(areas, expected);
    // The picture is in the file under the plan's name; the empty plan names no entry.
    for (const QJsonValue &plan : plans) {
        const QString url = plan.toObject().value("url").toString();
        if (plan.toObject().value("uid").toString() == m_plan->getUID())
            QCOMPARE(reader.fileData(url), m_plan->getImageData());
        else
            QVERIFY(url.isEmpty());
    }
}

void TestSaveFileTransfer::deletedSiteLeavesTheFileAndTheModel()
{
    PlaceModel *places = m_document->getPlaceModel();
    const int plansBefore = places->getFloorPlans().size();
    Location *gone = places->insertLocation();
    gone->insert("name", "Gone");
    SubLocation *area = places->insertSubLocation(gone);
    places->insertFloorPlan(area, false);
    // Stationary trackables stand in the area their newest position names.
    const auto placeTrackable = [this](const QString &name, const QString &areaUid) {
        auto *trackable = new TrackableObject;
        trackable->insert("name", name);
        trackable->setStationary(true);
        trackable->setPosition(Position({{"x", 1}, {"y", 2}, {"z", 0}, {"sl_id", areaUid}}));
        m_document->getNodesModel()->insertTrack(trackable, false);
    };
    placeTrackable("Left", area->getUID());
    placeTrackable("Kept", places->getSubLocations().first()->getUID());
    gone->setDeleteFlag(true);
    const QString path = QDir(TestEnvironment::makeTempDir("deleted")).absoluteFilePath("site.ktv");

    QVERIFY(runSave(QString(), path));
    QZipReader reader(path);
    const QJsonObject areas = QJsonDocument::fromJson(reader.fileData("sublocations.json")).object();
    QCOMPARE(areas.value("sublocations").toArray().size(), 1);
    const QJsonArray trackables =
        QJsonDocument::fromJson(reader.fileData("trackable_objects.json")).object().value("trackable_objects").toArray();
    QCOMPARE(trackables.size(), 1);
    QCOMPARE(trackables.first().toObject().value("name").toString(), QStringLiteral("Kept"));
    QCOMPARE(places->getLocations().size(), 1);
    QCOMPARE(places->getSubLocations().size(), 1);
    QCOMPARE(places->getFloorPlans().size(), plansBefore);
}

void TestSaveFileTransfer::faultAtTheWriteLeavesBothFiles_data()
{
    QTest::addColumn<double>("diskFullAt"); // share of the archive written before writes fail
    QTest::addColumn<QString>("fault");     // "size limit" (the process's), "no space", "rename"
    QTest::addColumn<QString>("report");    // the first error reported; %1: the project file
    const QString tooLarge = QStringLiteral("Could not write %1: ") + qt_error_string(EFBIG);
    const QString noSpace = QStringLiteral("Could not write %1: No space left on device");
    QTest::newRow("size limit at 10 %") << 0.10 << "size limit" << tooLarge;
    QTest::newRow("size limit at 50 %") << 0.50 << "size limit" << tooLarge;
    QTest::newRow("size limit at 99 %") << 0.99 << "size limit" << tooLarge;
    QTest::newRow("disk full at 10 %") << 0.10 << "no space" << noSpace;
    QTest::newRow("disk full at 99 %") << 0.99 << "no space" << noSpace;
    QTest::newRow("final rename refused")
        << 0.0 << "rename" << QStringLiteral("The project file %1 could not be replaced: Permission denied");
}

// One failed save, then a second in a row: the project file and its backup stay byte for byte
// as they were, no temporary file is left, and the error that ends the report names the file
// and the cause. The next save that succeeds still carries over
// the previous file's unknown members and keeps that file as the backup.
void TestSaveFileTransfer::faultAtTheWriteLeavesBothFiles()
{
    QFETCH(double, diskFullAt);
    QFETCH(QString, fault);
    QFETCH(QString, report);
    const QDir dir(TestEnvironment::makeTempDir("fault"));
    const QString path = dir.absoluteFilePath("site.ktv");
    QVERIFY(writePreviousFile(path));
    m_plan->setImageData(randomBytes(256 * 1024, 3));
    QVERIFY(runSave(path, path));
    const QByteArray saved = readAll(path);
    const QByteArray backup = readAll(dir.absoluteFilePath("site.bak"));
    QVERIFY(!saved.isEmpty() && !backup.isEmpty());
    const QStringList bothFiles{"site.bak", "site.ktv"};

    m_document->getPlaceModel()->getLocations().first()->insert("name", "Renamed");
    m_document->getPlaceModel()->updateLocation(m_document->getPlaceModel()->getLocations().first());
    QVERIFY(m_document->hasChanges());
    const QString destination = QDir::cleanPath(path);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        bool saveOk = true;
        const qint64 bytes = qint64(saved.size() * diskFullAt);
        if (fault == "rename") {
            SaveFileTransfer::setRenameCheckForTests(
                [destination](const QString &, const QString &to) { return QDir::cleanPath(to) != destination; });
            saveOk = runSave(path, path);
            SaveFileTransfer::setRenameCheckForTests(nullptr);
        } else if (fault == "no space") {
            FileConnector::setDiskSpaceForTests(bytes);
            saveOk = runSave(path, path);
            FileConnector::setDiskSpaceForTests(-1);
        } else {
            FileSizeLimit limit(bytes);
            QVERIFY(limit.isSet());
            saveOk = runSave(path, path);
        }
        QVERIFY2(!saveOk, qPrintable(QString("attempt %1").arg(attempt)));
        QVERIFY(!m_errors.isEmpty());
        QCOMPARE(m_errors.last(), report.arg(QDir::toNativeSeparators(path)));
        QCOMPARE(readAll(path), saved);
        QCOMPARE(readAll(dir.absoluteFilePath("site.bak")), backup);
        QCOMPARE(dir.entryList(QDir::Files | QDir::Hidden), bothFiles);
        QVERIFY(m_document->hasChanges());
    }

    QVERIFY(runSave(path, path));
    QCOMPARE(readAll(dir.absoluteFilePath("site.bak")), saved);
    QCOMPARE(dir.entryList(QDir::Files | QDir::Hidden), bothFiles);
    QZipReader reader(path);
    QCOMPARE(reader.fileData("extra/x.json"), kLegacyMember);
    QVERIFY(reader.fileData("locations.json").contains("\"Renamed\""));
    QVERIFY(!m_document->hasChanges());
}

// A child process saving several MB over the project file is killed at random instants:
// each time the file is either the previous one or the complete new one, and loads.
void TestSaveFileTransfer::killedSaveLeavesAWholeFile()
{
    constexpr int kRuns = 50;
    const QDir dir(TestEnvironment::makeTempDir("killed"));
    const QString path = dir.absoluteFilePath("site.ktv");
    // The first file, and how long a save of this size takes here.
    Document first;
    first.setLoadFromFile();
    fillSeveralMegabytes(&first, "run 0");
    QElapsedTimer clock;
    clock.start();
    {
        SaveFileTransfer job(&first, QString(), path);
        QSignalSpy finished(&job, &ITransfer::Finished);
        job.start();
        QVERIFY(finished.wait(30000));
        QVERIFY(finished.first().first().toBool());
    }
    const qint64 saveUs = qMax<qint64>(clock.nsecsElapsed() / 1000, 1000);

    // Killed children leave their test folders; they go with this process's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", TestEnvironment::makeTempDir("children"));
    QByteArray previous = readAll(path);
    int kept = 0;
    int leftBehind = 0;
    for (int run = 1; run <= kRuns; ++run) {
        const QString siteName = QString("run %1").arg(run);
        environment.insert("MORVANDE_TEST_CHILD", path + '\n' + siteName);
        environment.insert("MORVANDE_TEST_DATA", ChildCopy::sharedDataFolder());
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForStarted(30000));
        QByteArray output;
        while (!output.contains("saving\n")) {
            QVERIFY2(child.waitForReadyRead(30000), "the child never started its save");
            output += child.readAllStandardOutput();
        }
        // A save that runs is never cleaned away under its copy.
        if (run % 5 == 0) {
            QCOMPARE(ProjectFileClaim::removeUnfinishedSaves(), QStringList{});
            QVERIFY(child.state() != QProcess::NotRunning);
        }
        // Anywhere from the first write to a little after the usual end of a save.
        QThread::usleep(ulong(QRandomGenerator::global()->bounded(int(saveUs * 5 / 4))));
        child.kill();
        child.waitForFinished(30000);

        // What the killed save left beside the file (its new archive, the link to the old one
        // on its way to the backup) goes at the next start, and only that.
        QStringList left;
        for (const QString &name : dir.entryList({"*.saving"}, QDir::Files))
            left << dir.absoluteFilePath(name);
        // A mark whose copy was killed while it made it may pass for one still being made
        // for a moment, and the files of its path are left that long.
        QStringList removed;
        QTRY_VERIFY_WITH_TIMEOUT((removed += ProjectFileClaim::removeUnfinishedSaves(),
                                  dir.entryList({"*.saving"}, QDir::Files).isEmpty()),
                                 5000);
        removed.sort();
        QCOMPARE(removed, left);
        leftBehind += left.isEmpty() ? 0 : 1;

        const QByteArray now = readAll(path);
        if (now == previous) {
            ++kept;
            continue;
        }
        Document loaded;
        QString error;
        QVERIFY2(LargeProject::load(&loaded, path, &error), qPrintable(QString("run %1: %2").arg(run).arg(error)));
        const QList<Location *> sites = loaded.getPlaceModel()->getLocations();
        QCOMPARE(sites.size(), 1);
        QCOMPARE(sites.first()->getName(), siteName);
        qint64 imageBytes = 0;
        for (const QZipReader::FileInfo &entry : QZipReader(path).fileInfoList()) {
            if (entry.filePath.startsWith("uploads/floorplan/image/"))
                imageBytes += entry.size;
        }
        QCOMPARE(imageBytes, qint64(4 * 1024 * 1024));
        previous = now;
    }
    qInfo("%d of %d killed saves left the previous file, %d the new one, %d a temporary file", kept, kRuns,
          kRuns - kept, leftBehind);
    // A copy killed while it made its mark leaves the mark's lock alone; it goes too, once it
    // is older than a copy may take to write its lock.
    QTRY_VERIFY_WITH_TIMEOUT((ProjectFileClaim::removeUnfinishedSaves(),
                              QDir(ProjectFileClaim::claimsFolder()).entryList({"*.saving*"}, QDir::Files).isEmpty()),
                             5000);
}

// What a copy killed in a save leaves in the claims folder: the mark's record, naming the
// save's temporary file, and the mark's lock, naming the ended process.
namespace {
void writeClaimsFile(const QString &name, const QByteArray &content)
{
    QDir().mkpath(ProjectFileClaim::claimsFolder());
    QFile file(QDir(ProjectFileClaim::claimsFolder()).filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), qint64(content.size()));
}

// The part of a mark's name that stands for its temporary file.
QString markPrefix(const QString &temporaryPath)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(temporaryPath.toUtf8(), QCryptographicHash::Sha1).toHex().left(24));
}
} // namespace

// A save killed for good while another save of the same file runs, or seems to (a copy killed
// as it made its mark passes for one making it, for a moment): the file stays while it may be
// the running save's, and the killed save's mark with it; both go once no save of the file
// runs, at a later start.
void TestSaveFileTransfer::endedSaveBesideARunningOneGoesLater()
{
    const QString path = QDir(TestEnvironment::makeTempDir("beside")).absoluteFilePath("site.ktv.saving");
    QFile partial(path);
    QVERIFY(partial.open(QIODevice::WriteOnly));
    partial.write("half an archive");
    partial.close();

    // A process id that runs nothing: the system never hands out its own limit.
    QFile pidMax("/proc/sys/kernel/pid_max");
    QVERIFY(pidMax.open(QIODevice::ReadOnly));
    const QByteArray ended = pidMax.readAll().trimmed();
    const QString killed = markPrefix(path) + "-" + QString::fromLatin1(ended) + "-1000-0.saving";
    writeClaimsFile(killed, path.toUtf8());
    writeClaimsFile(killed + ".lock", ended + "\nmorvande\n" + QSysInfo::machineHostName().toLocal8Bit() + "\n");

    {
        const ProjectFileClaim::SaveMark running(path);
        for (int start = 0; start < 2; ++start) {
            QCOMPARE(ProjectFileClaim::removeUnfinishedSaves(), QStringList{});
            QVERIFY(QFile::exists(path));
            QVERIFY(QFile::exists(QDir(ProjectFileClaim::claimsFolder()).filePath(killed)));
        }
    }
    QCOMPARE(ProjectFileClaim::removeUnfinishedSaves(), QStringList{path});
    QVERIFY(!QFile::exists(path));
    QCOMPARE(QDir(ProjectFileClaim::claimsFolder()).entryList({"*.saving*"}, QDir::Files), QStringList{});
}

void TestSaveFileTransfer::coverageShapesOnlyStartedAreLeftOut()
{
    auto *area = dynamic_cast<SubLocation *>(m_plan->parent());
    QVERIFY(area);
    insertLayersInEveryDrawingState(m_document->getCoverageModel(), area->getUID());
    const QString path = QDir(TestEnvironment::makeTempDir("started")).absoluteFilePath("site.ktv");
    QVERIFY(runSave(QString(), path));
    QZipReader reader(path);
    const QJsonArray layers = QJsonDocument::fromJson(reader.fileData("coverage.json"))
                                  .object()
                                  .value("location_service_coverage")
                                  .toArray();
    QCOMPARE(layerUids(layers),
             (QStringList{"kept-circle", "kept-circle-being-placed", "kept-polygon", "kept-polygon-being-drawn"}));
}

MORVANDE_TEST_MAIN_WITH_CHILD(TestSaveFileTransfer, saveInChildProcess)
#include "tst_savefiletransfer.moc"
