/*
 * Runs AutoSaveTransfer against small documents and checks what it leaves on the disk: the
 * archive's members, the backup of the previous copy, the temporary file and the reported errors.
 * A job copies the document when it is constructed and writes the archive once started, so each
 * test builds its models first, makes the job, runs it, and then reopens the zip with QZipReader
 * or loads it into a second Document. Edits placed between construction and start prove that the
 * job no longer reads the live models. The tests share no document or folder, but FileConnector's
 * test hooks are static, so a test that sets one puts it back.
 */
#include "document/anchor.h"
#include "document/coveragelayer.h"
#include "document/coveragemodel.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/floorplan.h"
#include "document/itdiagramitem.h"
#include "document/itdiagrammodel.h"
#include "document/location.h"
#include "document/nodeassociation.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/trackableobject.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "storage/autosavetransfer.h"
#include "storage/fileconnector.h"
#include "support/coveragetesting.h"
#include "support/largeproject.h"
#include "support/planpicture.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QtGui/private/qzipreader_p.h>
#include <QtTest>

namespace {
// An archive that cannot be opened, a missing member, malformed JSON and an absent key all end as
// an empty array. Callers therefore compare with something known to be non-empty; an expected
// empty array would also match a missing member.
QJsonArray memberArray(const QString &archive, const QString &member, const QString &key)
{
    QZipReader reader(archive);
    return QJsonDocument::fromJson(reader.fileData(member)).object().value(key).toArray();
}

// A file that cannot be opened reads as empty, just like an empty file, so a test that uses the
// bytes as its reference has to know that they are not empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Blocks until the job's thread has ended, for at most 20000 ms. A failed QVERIFY returns from
// this helper only: the failure is recorded, and the calling test goes on with its next line.
void runJob(AutoSaveTransfer &job)
{
    job.start();
    QVERIFY(job.wait(20000));
}

// Every item of every model changed in its bag and its flags, as the user, the stream or a
// server job may change them while the archive is being written.
template<class List>
void changeLate(const List &items)
{
    for (auto *item : items) {
        // Each edit would show differently if the job still read the live items: a replaced value,
        // a key that was not there before, and a changed_flags of 7.
        item->insert(QStringLiteral("name"), QStringLiteral("changed after the copy"));
        item->insert(QStringLiteral("late"), true);
        item->setChangedFlags(7);
    }
}
} // namespace

class TestAutoSaveTransfer : public QObject
{
    Q_OBJECT
private slots:
    void writesEveryItemWithItsFlags();
    void replacesTheFileOnlyWithACompleteArchive();
    void newCopyIsOnTheDiskBeforeItTakesTheName();
    void discardedWriteLeavesNoTrace();
    void unwritableFolderReportsEveryEntry();
    void imagesReadBackUnderTheirNames_data();
    void imagesReadBackUnderTheirNames();
    void failedReadBackNamesTheEntryAndKeepsThePreviousFile();
    void coverageShapesOnlyStartedAreLeftOut();
    void provisionalSchedulesAreLeftOut();
    void writesTheProjectAsItWasWhenTaken();
};

// Flags of 4 and 3 must come out as they are, and flags of 0 must leave the key out altogether.
// The items are found again by position, since the members keep the order of insertion.
void TestAutoSaveTransfer::writesEveryItemWithItsFlags()
{
    Document document;
    PlaceModel *places = document.getPlaceModel();
    Location *deletedSite = places->insertLocation();
    SubLocation *area = places->insertSubLocation(deletedSite);
    FloorPlan *plan = places->insertFloorPlan(area, false);
    // Picture data gives this plan an archive entry of its own, named by its url, besides its
    // record in floorplans.json.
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
    // Had the job read the live site, the 2 set after its construction would appear here.
    QVERIFY(!sites.at(1).toObject().contains("changed_flags"));
    const QJsonArray areas = memberArray(path, "sublocations.json", "sublocations");
    QCOMPARE(areas.size(), 1);
    QCOMPARE(areas.at(0).toObject().value("changed_flags").toInt(), 3);
    // Compared with the model's count and not with 1, because inserting an area also makes an
    // empty plan for it.
    QCOMPARE(memberArray(path, "floorplans.json", "floorplans").size(), places->getFloorPlans().size());

    QZipReader reader(path);
    QCOMPARE(reader.fileData(plan->getUrl()), QByteArray("PNGDATA"));
    QStringList names;
    for (const QZipReader::FileInfo &info : reader.fileInfoList())
        names << info.filePath;
    // The whole list is compared, so both the order and the absence of further entries are
    // checked: thirteen JSON members, with the picture directly after floorplans.json. Members are
    // written for empty models too, as no anchor, node or zone was added here.
    const QStringList expected{"locations.json", "sublocations.json", "floorplans.json", plan->getUrl(),
                               "win_anchors.json", "trackable_objects.json", "nodes.json", "associations.json",
                               "coverage.json", "it_diagram_items.json", "zones.json", "tdoa/schedules.json",
                               "tdoa/settings.json", "project_info.json"};
    QCOMPARE(names, expected);
    QVERIFY(!QFile::exists(AutoSaveTransfer::temporaryPath(path)));
}

// The first run finds no earlier file and so makes no backup. The second moves what the first
// wrote to the backup name, byte for byte, and puts an archive with two sites in its place.
void TestAutoSaveTransfer::replacesTheFileOnlyWithACompleteArchive()
{
    Document document;
    document.getPlaceModel()->insertLocation();
    const QString path = QDir(TestEnvironment::makeTempDir("rotate")).absoluteFilePath("auto-save.ktv");

    AutoSaveTransfer first(&document, path);
    runJob(first);
    QVERIFY(first.isCommitted());
    // Kept in memory, since the second run gives the path new contents.
    const QByteArray firstBytes = readAll(path);
    QVERIFY(!firstBytes.isEmpty());
    QVERIFY(!QFile::exists(AutoSaveTransfer::backupPath(path)));

    document.getPlaceModel()->insertLocation();
    AutoSaveTransfer second(&document, path);
    runJob(second);
    QCOMPARE(readAll(AutoSaveTransfer::backupPath(path)), firstBytes);
    QCOMPARE(memberArray(path, "locations.json", "locations").size(), 2);
    // The backup stays in the same folder and swaps the extension: auto-save.ktv becomes
    // auto-save.bak.
    QCOMPARE(AutoSaveTransfer::backupPath(path), QFileInfo(path).dir().absoluteFilePath("auto-save.bak"));
}

// A power cut loses what the system had not put on the disk yet. The new crash copy is put
// there before it takes the name, and the name's change after; until then the name holds the
// previous copy, whole.
void TestAutoSaveTransfer::newCopyIsOnTheDiskBeforeItTakesTheName()
{
    Document document;
    document.getPlaceModel()->insertLocation();
    const QString dir = TestEnvironment::makeTempDir("power");
    const QString path = QDir(dir).absoluteFilePath("auto-save.ktv");
    AutoSaveTransfer first(&document, path);
    runJob(first);
    const QByteArray previous = readAll(path);

    document.getPlaceModel()->insertLocation();
    AutoSaveTransfer second(&document, path);
    // What reached the disk, and what the crash copy's name held at that moment.
    QStringList synced;
    // Filled in step with synced: entry i is what the path held when synced entry i was reported.
    QList<QByteArray> heldByTheName;
    // Installed after the first job has ended, so only the second job's syncs are recorded. The
    // callback holds references to this function's locals, and the lists are read only once the
    // job has been waited for.
    FileConnector::setSyncObserverForTests([&](const QString &syncedPath) {
        synced.append(QDir::cleanPath(QFileInfo(syncedPath).absoluteFilePath()));
        heldByTheName.append(readAll(path));
    });
    second.start();
    const bool finished = second.wait(20000);
    // Removed before the first check, because a failing QVERIFY leaves the function and the static
    // hook would keep references to locals that are gone.
    FileConnector::setSyncObserverForTests({});
    QVERIFY(finished);
    QVERIFY(second.isCommitted());
    const QByteArray written = readAll(path);
    QVERIFY(written != previous);
    QCOMPARE(memberArray(path, "locations.json", "locations").size(), 2);
    // Two syncs in this order: the temporary file, while the path still holds the previous
    // archive, then the folder, when the path already holds the new one. Swapping the rename and
    // the first sync would make the first held value differ from previous.
    QCOMPARE(synced, (QStringList{QDir::cleanPath(AutoSaveTransfer::temporaryPath(path)), QDir(dir).absolutePath()}));
    QCOMPARE(heldByTheName, (QList<QByteArray>{previous, written}));
    QCOMPARE(readAll(AutoSaveTransfer::backupPath(path)), previous);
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
    // Called before the start, so the result does not depend on how far the thread has got. The
    // job still runs to its end, but commits nothing.
    job.discard();
    runJob(job);
    QVERIFY(!job.isCommitted());
    QCOMPARE(readAll(path), QByteArray("previous"));
    // With only this one name in the folder, neither a temporary file nor a backup was left
    // behind.
    QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{"auto-save.ktv"});
}

void TestAutoSaveTransfer::unwritableFolderReportsEveryEntry()
{
    Document document;
    PlaceModel *places = document.getPlaceModel();
    FloorPlan *plan = places->insertFloorPlan(places->insertSubLocation(places->insertLocation()), false);
    plan->setImageData(QByteArray("IMG"));
    plan->setUrl("uploads/floorplan/image/plan.png");
    // Only the temporary folder exists, not the three levels below it, so no file can be created
    // at this path.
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
    // The errors of JSON members carry the name of the item kind, while a picture's error carries
    // the plan's url.
    QVERIFY(names.contains("Site"));
    QVERIFY(names.contains("Project"));
    QVERIFY(names.contains(plan->getUrl()));
    QVERIFY(!QFile::exists(path));
}

void TestAutoSaveTransfer::imagesReadBackUnderTheirNames_data()
{
    QTest::addColumn<QStringList>("urls"); // one area with one plan each

    QTest::newRow("saved project") << QStringList{"uploads/floorplan/image/ground.png"};
    QTest::newRow("server project, two areas")
        << QStringList{"/media/floorplans/6f1c0d2e.png", "/media/floorplans/9a4b7e11.png"};
    QTest::newRow("server name without the leading slash") << QStringList{"media/floorplans/6f1c0d2e.png"};
    QTest::newRow("picture just added to an area") << QStringList{"/home/user/plans/ground floor.png"};
    QTest::newRow("non-ASCII file name") << QStringList{"/home/usér/Pläne/Erdgeschoß Süd.png"};
    QTest::newRow("saved and added side by side")
        << QStringList{"uploads/floorplan/image/ground.png", "/tmp/mezzanine.png"};
    // Two plans loaded from one file, changed on disk in between: two pictures, one path.
    QTest::newRow("two plans from one path")
        << QStringList{"/home/user/plans/ground.png", "/home/user/plans/ground.png"};
    // Both urls end in ground.png. A server's url is stored under uploads/floorplan/image/ with
    // its file name, so an entry name made from the file name alone would be the same for both
    // plans, and one picture would be lost.
    QTest::newRow("a server's plan and one added under its name")
        << QStringList{"/media/floorplans/ground.png", "/home/user/ground.png"};
}

// Whatever the plans' urls look like, the auto-save is written and a load of it gives every
// plan its own picture back.
void TestAutoSaveTransfer::imagesReadBackUnderTheirNames()
{
    QFETCH(QStringList, urls);
    Document document;
    PlaceModel *places = document.getPlaceModel();
    Location *site = places->insertLocation();
    QHash<QString, QByteArray> pictures; // by plan uid
    for (int i = 0; i < urls.size(); ++i) {
        FloorPlan *plan = places->insertFloorPlan(places->insertSubLocation(site), false);
        // Each plan gets a different picture, so that a swap shows: 40x30 with hue 0 for the
        // first, 41x30 with hue 90 for the second. The url is set afterwards, so the row's value
        // is the one the job copies.
        pictures.insert(plan->getUID(), PlanPicture::attach(plan, QSize(40 + i, 30), QColor::fromHsv(i * 90, 200, 200)));
        plan->setUrl(urls.at(i));
    }
    const QString path = QDir(TestEnvironment::makeTempDir("names")).absoluteFilePath("auto-save.ktv");

    AutoSaveTransfer job(&document, path);
    runJob(job);
    const QList<ApiError> errors = job.getErrors();
    // value(0) gives a default error when the list is empty, where first() would not be allowed.
    QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).getMessage()));
    QVERIFY(job.isCommitted());

    Document loaded;
    QString error;
    QVERIFY2(LargeProject::load(&loaded, path, &error), qPrintable(error));
    // Every area also has the empty plan it was made with.
    QHash<QString, QByteArray> loadedPictures;
    QStringList loadedUrls;
    for (const FloorPlan *plan : loaded.getPlaceModel()->getFloorPlans()) {
        if (plan->getImageData().isEmpty())
            continue;
        loadedPictures.insert(plan->getUID(), plan->getImageData());
        loadedUrls << plan->getUrl();
    }
    QCOMPARE(loadedPictures, pictures);
    // The loaded plans may come in another order, so both lists are sorted. A list is used because
    // two plans may share one url, which a set would merge. The urls must return as they were,
    // even where the archive entry has another name.
    loadedUrls.sort();
    urls.sort();
    QCOMPARE(loadedUrls, urls);
}

// An archive that does not read back whole (here: an image above the reader's cap) never
// replaces the file, and the record says which entry failed.
void TestAutoSaveTransfer::failedReadBackNamesTheEntryAndKeepsThePreviousFile()
{
    Document document;
    PlaceModel *places = document.getPlaceModel();
    FloorPlan *plan = places->insertFloorPlan(places->insertSubLocation(places->insertLocation()), false);
    // 8192 bytes, twice the cap set below. Random bytes hardly compress, and the fixed seed 7
    // gives the same ones on each run. fillRange counts in 32-bit words, hence 8192 / 4 = 2048; it
    // fills the whole buffer, which may therefore start uninitialized.
    QByteArray picture(8 * 1024, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(picture.data()), picture.size() / 4);
    plan->setImageData(picture);
    plan->setUrl("/media/floorplans/big.png");
    const QString dir = TestEnvironment::makeTempDir("readback");
    const QString path = QDir(dir).absoluteFilePath("auto-save.ktv");
    QFile previous(path);
    QVERIFY(previous.open(QIODevice::WriteOnly));
    previous.write("previous");
    previous.close();

    // The limit outlives this test, so it is reset right after the run, before any check that
    // could leave the function. The picture is written in full; it is the reading back that meets
    // the 4096 byte cap.
    FileConnector::setSizeLimitsForTests(0, 4 * 1024);
    AutoSaveTransfer job(&document, path);
    runJob(job);
    FileConnector::setSizeLimitsForTests(0, 0);

    QVERIFY(!job.isCommitted());
    const QList<ApiError> errors = job.getErrors();
    QCOMPARE(errors.size(), 1);
    // The message names the archive's entry and not the plan's url: /media/floorplans/big.png is
    // stored as uploads/floorplan/image/big.png.
    QCOMPARE(errors.first().getMessage(),
             QStringLiteral("entry 'uploads/floorplan/image/big.png' missing or of the wrong size in auto-save.ktv"));
    QCOMPARE(errors.first().getLevel(), ApiError::Error);
    QCOMPARE(readAll(path), QByteArray("previous"));
    QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{"auto-save.ktv"});
}

void TestAutoSaveTransfer::coverageShapesOnlyStartedAreLeftOut()
{
    Document document;
    SubLocation *area = document.getPlaceModel()->insertSubLocation(document.getPlaceModel()->insertLocation());
    insertLayersInEveryDrawingState(document.getCoverageModel(), area->getUID());
    const QString path = QDir(TestEnvironment::makeTempDir("started")).absoluteFilePath("auto-save.ktv");
    AutoSaveTransfer job(&document, path);
    runJob(job);
    // Two of the four expected layers are themselves being placed or drawn: a drawing in progress
    // does not keep out a layer that was already kept, only one that is no more than started.
    QCOMPARE(layerUids(memberArray(path, "coverage.json", "location_service_coverage")),
             (QStringList{"kept-circle", "kept-circle-being-placed", "kept-polygon", "kept-polygon-being-drawn"}));
}

// A schedule an automatic run is making, or one the user has not kept, is not written: a
// recovered project would hold it as if the user had kept it.
void TestAutoSaveTransfer::provisionalSchedulesAreLeftOut()
{
    Document document;
    TDOAModel *tdoa = document.getTDOAModel();
    auto *kept = new TDOASchedule;
    kept->setName(QStringLiteral("Kept"));
    tdoa->insertSchedule(kept);
    auto *running = new TDOASchedule;
    running->setName(QStringLiteral("Auto-schedule"));
    running->setProvisional(true);
    tdoa->insertSchedule(running);
    const QString path = QDir(TestEnvironment::makeTempDir("provisional")).absoluteFilePath("auto-save.ktv");
    // Opens the archive anew on each call, so the same lambda serves for both writes.
    const auto names = [&path] {
        QStringList found;
        for (const QJsonValue &schedule : memberArray(path, "tdoa/schedules.json", "tdoa_schedules"))
            found.append(schedule.toObject().value(QStringLiteral("name")).toString());
        return found;
    };
    {
        AutoSaveTransfer job(&document, path);
        runJob(job);
    }
    QCOMPARE(names(), QStringList{"Kept"});

    // Only this mark changes between the two writes, which shows that it, and not the schedule's
    // name, kept it out of the first.
    running->setProvisional(false);
    AutoSaveTransfer job(&document, path);
    runJob(job);
    QCOMPARE(names(), (QStringList{"Kept", "Auto-schedule"}));
}


void TestAutoSaveTransfer::writesTheProjectAsItWasWhenTaken()
{
    // The copy is taken when the job is made and turned into the archive's text on the job's
    // thread: the archive holds each item as the models' own file form gave it at that moment,
    // whatever changes in the models, or goes, while it is written.
    LargeProject::Size size;
    // Every kind of item gets a count above zero, so that each member compared at the end has
    // something in it. The coverage layers are added separately after the load.
    size.sites = 1;
    size.areas = 2;
    size.anchors = 12;
    size.nodes = 18;
    size.trackables = 6;
    size.zones = 2;
    size.zoneVertices = 4;
    size.schedules = 1;
    size.connectorsPerSchedule = 4;
    size.itDiagramItems = 2;
    size.imageBytes = 1024;
    const LargeProject project(size);
    const QDir dir(TestEnvironment::makeTempDir("as-taken"));
    const QString source = dir.absoluteFilePath("source.ktv");
    QVERIFY(project.writeFile(source));
    Document document;
    QString error;
    QVERIFY2(LargeProject::load(&document, source, &error), qPrintable(error));
    insertLayersInEveryDrawingState(document.getCoverageModel(), LargeProject::areaUid(0));
    PlaceModel *places = document.getPlaceModel();
    NodesModel *nodes = document.getNodesModel();
    places->getLocations().first()->setChangedFlags(IProperties::UpdatedFlag);
    nodes->getAllNodes().first()->setChangedFlags(IProperties::InsertedFlag | IProperties::SentFlag);
    document.getZoneModel()->getZones().first()->setChangedFlags(IProperties::DeletedFlag);

    // An editor's working values of one anchor are written applied, the anchor marked updated.
    const QString edited = LargeProject::anchorUid(0);
    // Keyed by anchor uid, then by property. The model's anchor keeps its old name; only the job
    // is given the new one.
    const AutoSaveTransfer::PendingEdits pending{{edited, {{QStringLiteral("name"), QStringLiteral("Edited")}}}};

    // Each member as the items' own file form gives it now.
    QHash<QString, QJsonArray> expected;
    // Must run before the job is made and the models are changed. collect does not supply the
    // flags here, so they are added by hand under the archive's rule: no key when they are 0.
    const auto expect = [&expected](const QString &key, const auto &items) {
        QJsonArray array;
        for (const auto *item : items) {
            QJsonObject object = item->collect(IConnector::ProjectFile);
            if (item->getChangedFlags() != 0)
                object.insert("changed_flags", item->getChangedFlags());
            array.append(object);
        }
        expected.insert(key, array);
    };
    expect("locations", places->getLocations());
    expect("sublocations", places->getSubLocations());
    QList<Anchor *> anchors = nodes->getAnchors();
    Anchor withEdit;
    // The loop variable is a reference into this local list, so the edited copy takes the anchor's
    // place without touching the model. withEdit is declared outside the loop because the list
    // points to it until expect has run. The updated flag is added to the flags the anchor already
    // has.
    for (Anchor *&anchor : anchors) {
        if (anchor->getUID() != edited)
            continue;
        withEdit = *anchor;
        withEdit.insert("name", "Edited");
        withEdit.setChangedFlags(anchor->getChangedFlags() | IProperties::UpdatedFlag);
        anchor = &withEdit;
    }
    expect("win_anchors", anchors);
    expect("trackable_objects", nodes->getAllTracks());
    expect("nodes", nodes->getAllNodes());
    const QList<NodeAssociation *> associations = nodes->getAssociations();
    expect("associations", associations);
    // These association objects are the caller's to delete, which has to wait until expect has
    // collected them.
    qDeleteAll(associations);
    QList<CoverageLayer *> layers = document.getCoverageModel()->getAllLayers();
    // Takes the started layers out of the local list only; the model keeps them, and the job has
    // to leave them out by itself.
    layers.erase(std::remove_if(layers.begin(), layers.end(), [](const CoverageLayer *layer) { return layer->isOnlyStarted(); }),
                 layers.end());
    expect("location_service_coverage", layers);
    expect("it_diagram_items", document.getITDiagramModel()->getAllItems().values());
    expect("zones", document.getZoneModel()->getZones());
    expect("tdoa_schedules", document.getTDOAModel()->getAllSchedules());
    // memberArray also returns an empty array for a missing member, so an empty expectation would
    // let the final comparison pass without proving anything.
    for (const QJsonArray &array : qAsConst(expected))
        QVERIFY(!array.isEmpty());

    Anchor *gone = nodes->findAnchorByUID(LargeProject::anchorUid(1));
    QVERIFY(gone);
    const QString path = dir.absoluteFilePath("auto-save.ktv");
    // The dividing point of the test: everything expected was collected above, and everything
    // below changes the models after the copy.
    AutoSaveTransfer job(&document, path, pending);
    changeLate(places->getLocations());
    changeLate(places->getSubLocations());
    changeLate(nodes->getAnchors());
    changeLate(nodes->getAllTracks());
    changeLate(nodes->getAllNodes());
    changeLate(document.getZoneModel()->getZones());
    changeLate(document.getCoverageModel()->getAllLayers());
    changeLate(document.getITDiagramModel()->getAllItems().values());
    changeLate(document.getTDOAModel()->getAllSchedules());
    // Replaces the outline too, which changeLate does not touch.
    document.getZoneModel()->getZones().first()->setPoints({QPointF(1, 1), QPointF(9, 9), QPointF(1, 9)});
    // An anchor and its association gone altogether.
    nodes->deleteAnchor(gone);
    // Started only after all the changes, so a job that went back to the models would meet them on
    // every run, whatever the timing of the threads.
    runJob(job);
    QVERIFY(job.isCommitted());
    QVERIFY(job.getErrors().isEmpty());

    // From the array's key to the member that holds it. The two do not always match:
    // location_service_coverage is in coverage.json, and tdoa_schedules in a subfolder.
    const QHash<QString, QString> members{{"locations", "locations.json"},
                                          {"sublocations", "sublocations.json"},
                                          {"win_anchors", "win_anchors.json"},
                                          {"trackable_objects", "trackable_objects.json"},
                                          {"nodes", "nodes.json"},
                                          {"associations", "associations.json"},
                                          {"location_service_coverage", "coverage.json"},
                                          {"it_diagram_items", "it_diagram_items.json"},
                                          {"zones", "zones.json"},
                                          {"tdoa_schedules", "tdoa/schedules.json"}};
    for (auto it = members.begin(); it != members.end(); ++it)
        QVERIFY2(memberArray(path, it.value(), it.key()) == expected.value(it.key()), qPrintable(it.value()));
}

// The class with Q_OBJECT is declared in this source file, so its moc file is included after it.
MORVANDE_TEST_MAIN(TestAutoSaveTransfer)
#include "tst_autosavetransfer.moc"
