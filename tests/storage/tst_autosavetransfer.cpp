#include "document/document.h"
#include "document/floorplan.h"
#include "document/location.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "storage/autosavetransfer.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtGui/private/qzipreader_p.h>
#include <QtTest>

namespace {
QJsonArray memberArray(const QString &archive, const QString &member, const QString &key)
{
    QZipReader reader(archive);
    return QJsonDocument::fromJson(reader.fileData(member)).object().value(key).toArray();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void runJob(AutoSaveTransfer &job)
{
    job.start();
    QVERIFY(job.wait(20000));
}
} // namespace

class TestAutoSaveTransfer : public QObject
{
    Q_OBJECT
private slots:
    void writesEveryItemWithItsFlags();
    void replacesTheFileOnlyWithACompleteArchive();
    void discardedWriteLeavesNoTrace();
    void unwritableFolderReportsEveryEntry();
};

void TestAutoSaveTransfer::writesEveryItemWithItsFlags()
{
    Document document;
    PlaceModel *places = document.getPlaceModel();
    Location *deletedSite = places->insertLocation();
    SubLocation *area = places->insertSubLocation(deletedSite);
    FloorPlan *plan = places->insertFloorPlan(area, false);
    plan->setImageData(QByteArray("PNGDATA"));
    plan->setUrl("uploads/floorplan/image/plan.png");
    deletedSite->setChangedFlags(4);
    area->setChangedFlags(3);
    Location *clean = places->insertLocation();
    clean->setChangedFlags(0);

    const QString path = QDir(TestEnvironment::makeTempDir("flags")).absoluteFilePath("auto-save.ktv");
    AutoSaveTransfer job(&document, path);
    // Edits after the job was made do not reach the archive: it writes what it was given.
    clean->setChangedFlags(2);
    runJob(job);
    QVERIFY(job.getErrors().isEmpty());

    const QJsonArray sites = memberArray(path, "locations.json", "locations");
    QCOMPARE(sites.size(), 2);
    QCOMPARE(sites.at(0).toObject().value("changed_flags").toInt(), 4);
    QVERIFY(!sites.at(1).toObject().contains("changed_flags"));
    const QJsonArray areas = memberArray(path, "sublocations.json", "sublocations");
    QCOMPARE(areas.size(), 1);
    QCOMPARE(areas.at(0).toObject().value("changed_flags").toInt(), 3);
    QCOMPARE(memberArray(path, "floorplans.json", "floorplans").size(), places->getFloorPlans().size());

    QZipReader reader(path);
    QCOMPARE(reader.fileData(plan->getUrl()), QByteArray("PNGDATA"));
    QStringList names;
    for (const QZipReader::FileInfo &info : reader.fileInfoList())
        names << info.filePath;
    const QStringList expected{"locations.json", "sublocations.json", "floorplans.json", plan->getUrl(),
                               "win_anchors.json", "trackable_objects.json", "nodes.json", "associations.json",
                               "coverage.json", "it_diagram_items.json", "zones.json", "tdoa/schedules.json",
                               "tdoa/settings.json", "project_info.json"};
    QCOMPARE(names, expected);
    QVERIFY(!QFile::exists(AutoSaveTransfer::temporaryPath(path)));
}

void TestAutoSaveTransfer::replacesTheFileOnlyWithACompleteArchive()
{
    Document document;
    document.getPlaceModel()->insertLocation();
    const QString path = QDir(TestEnvironment::makeTempDir("rotate")).absoluteFilePath("auto-save.ktv");

    AutoSaveTransfer first(&document, path);
    runJob(first);
    QVERIFY(first.isCommitted());
    const QByteArray firstBytes = readAll(path);
    QVERIFY(!firstBytes.isEmpty());
    QVERIFY(!QFile::exists(AutoSaveTransfer::backupPath(path)));

    document.getPlaceModel()->insertLocation();
    AutoSaveTransfer second(&document, path);
    runJob(second);
    QCOMPARE(readAll(AutoSaveTransfer::backupPath(path)), firstBytes);
    QCOMPARE(memberArray(path, "locations.json", "locations").size(), 2);
    QCOMPARE(AutoSaveTransfer::backupPath(path), QFileInfo(path).dir().absoluteFilePath("auto-save.bak"));
}

void TestAutoSaveTransfer::discardedWriteLeavesNoTrace()
{
    Document document;
    document.getPlaceModel()->insertLocation();
    const QString dir = TestEnvironment::makeTempDir("discard");
    const QString path = QDir(dir).absoluteFilePath("auto-save.ktv");
    QFile previous(path);
    QVERIFY(previous.open(QIODevice::WriteOnly));
    previous.write("previous");
    previous.close();

    AutoSaveTransfer job(&document, path);
    job.discard();
    runJob(job);
    QVERIFY(!job.isCommitted());
    QCOMPARE(readAll(path), QByteArray("previous"));
    QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{"auto-save.ktv"});
}

void TestAutoSaveTransfer::unwritableFolderReportsEveryEntry()
{
    Document document;
    PlaceModel *places = document.getPlaceModel();
    FloorPlan *plan = places->insertFloorPlan(places->insertSubLocation(places->insertLocation()), false);
    plan->setImageData(QByteArray("IMG"));
    plan->setUrl("uploads/floorplan/image/plan.png");
    const QString path = QDir(TestEnvironment::makeTempDir("missing")).absoluteFilePath("no/such/folder/auto-save.ktv");

    AutoSaveTransfer job(&document, path);
    runJob(job);
    const QList<ApiError> errors = job.getErrors();
    // Thirteen JSON members and the one image, each named and at level 2.
    QCOMPARE(errors.size(), 14);
    QStringList names;
    for (const ApiError &error : errors) {
        QCOMPARE(error.getLevel(), ApiError::Error);
        names << error.getName();
    }
    QVERIFY(names.contains("Site"));
    QVERIFY(names.contains("Project"));
    QVERIFY(names.contains(plan->getUrl()));
    QVERIFY(!QFile::exists(path));
}

MORVANDE_TEST_MAIN(TestAutoSaveTransfer)
#include "tst_autosavetransfer.moc"
