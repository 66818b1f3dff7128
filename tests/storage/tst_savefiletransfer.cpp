#include "document/document.h"
#include "document/floorplan.h"
#include "document/location.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/position.h"
#include "document/sublocation.h"
#include "document/trackableobject.h"
#include "storage/savefiletransfer.h"
#include "support/ktvbuilder.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtGui/private/qzipreader_p.h>
#include <QtTest>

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

// A previous project file: one site and a member this version does not know.
bool writePreviousFile(const QString &path)
{
    const QJsonObject sites{{"locations", QJsonArray{QJsonObject{{"uid", "old-site"}, {"name", "Old"}}}}};
    return KtvBuilder()
        .addJson("locations.json", QJsonDocument(sites))
        .addJson("legacy_extra.json", kLegacyMember)
        .add("uploads/floorplan/image/old.png", "OLDIMAGE")
        .write(path);
}
} // namespace

class TestSaveFileTransfer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void saveOverTheOpenedFileKeepsABackup();
    void saveAsElsewhereMakesNoBackup();
    void saveOverABackupNamedFileGoesThroughATemporaryFile();
    void failedWriteKeepsThePreviousContent_data();
    void failedWriteKeepsThePreviousContent();
    void deletedSiteLeavesTheFileAndTheModel();

private:
    bool runSave(const QString &source, const QString &destination);
    Document *m_document = nullptr;
    FloorPlan *m_plan = nullptr;
    QList<QVariantList> m_steps;
};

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
    job.start();
    // Not wait(): a file project hands its removed places back to this thread.
    QElapsedTimer clock;
    clock.start();
    while (!job.isFinished() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!job.isFinished())
        return false;
    m_steps = steps;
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
                              "coverage.json", "it_diagram_items.json", "project_info.json", "legacy_extra.json"};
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

MORVANDE_TEST_MAIN(TestSaveFileTransfer)
#include "tst_savefiletransfer.moc"
