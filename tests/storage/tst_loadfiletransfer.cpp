#include "document/anchor.h"
#include "document/coveragemodel.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/floorplan.h"
#include "document/itdiagrammodel.h"
#include "document/location.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/trackableobject.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "graphics/imagemanager.h"
#include "project/autosaveservice.h"
#include "storage/fileconnector.h"
#include "storage/loadfiletransfer.h"
#include "support/ktvbuilder.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QtTest>

namespace {
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A small project with every member: one site with one area "A1" (plan, anchor, zone,
// coverage layer, IT switch), an area "A9" whose site is missing, and items under it.
const char *const kDemoMembers[] = {"project_info.json", "locations.json", "sublocations.json", "floorplans.json",
                                    "win_anchors.json", "trackable_objects.json", "nodes.json", "parameters.json",
                                    "neighbors.json", "associations.json", "zones.json", "coverage.json",
                                    "it_diagram_items.json", "tdoa/schedules.json", "tdoa/settings.json"};

QByteArray fixture(const QString &name)
{
    return readFile(TestEnvironment::fixturePath("projectfile/" + name));
}

// A small project with every member (tests/fixtures/projectfile/demo): one site with one
// area "A1" (plan, anchor, zone, coverage layer, IT switch) and an area "A9" whose site is
// missing, with items under it. The older forms swap in the "anchors" key (without the
// orphan anchor) and "infrastructure.json". One member can be left out.
KtvBuilder demoProject(bool stored = false, bool olderForms = false, const QString &without = QString())
{
    KtvBuilder b;
    for (const char *member : kDemoMembers) {
        QString name = QString::fromLatin1(member);
        if (name == without)
            continue;
        QString source = "demo/" + name;
        if (olderForms && name == "win_anchors.json")
            source = "older/win_anchors.json";
        if (olderForms && name == "it_diagram_items.json") {
            name = "infrastructure.json";
            source = "older/infrastructure.json";
        }
        b.addJson(name, fixture(source), stored);
    }
    b.add("uploads/floorplan/image/hall.PDF", "%PDF-1.4 bytes", stored);
    return b;
}

struct Run {
    bool finished = false;
    bool ok = false;
    QStringList steps;  // Message2 texts at the end of each step
    QStringList errors; // "<level> <name>: <message>"
    int counter = 0;
};

Run load(Document *document, const QString &path)
{
    document->setProjectProperty("filepath", path);
    LoadFileTransfer job(document);
    Run run;
    QObject::connect(&job, &ITransfer::Finished, [&](bool ok) {
        run.finished = true;
        run.ok = ok;
    });
    QObject::connect(&job, &ITransfer::Message2, [&](const QString &text, int current, int) {
        if (current > run.counter)
            run.steps << text;
        run.counter = current;
    });
    QObject::connect(&job, &ITransfer::Error, [&](const ApiError &e) {
        run.errors << QStringLiteral("%1 %2: %3").arg(e.getLevel()).arg(e.getName(), e.getMessage());
    });
    job.start();
    job.wait();
    QCoreApplication::processEvents();
    return run;
}

QString writeProject(const KtvBuilder &builder, const QString &name = "p.ktv")
{
    const QString path = TestEnvironment::makeTempDir("load") + "/" + name;
    builder.write(path);
    return path;
}
} // namespace

class TestLoadFileTransfer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        registerDocumentMetaTypes();
    }

    void cleanupTestCase()
    {
        ImageManager::destroy();
    }

    // A file written by a zip tool, stored or deflated, current or older member forms:
    // every item arrives, orphans are reported and dropped, associations are opened.
    void loadsEveryMember_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("olderForms");
        QTest::newRow("deflated") << false << false;
        QTest::newRow("stored") << true << false;
        QTest::newRow("older forms") << false << true;
    }

    void loadsEveryMember()
    {
        QFETCH(bool, stored);
        QFETCH(bool, olderForms);
        Document document;
        const Run run = load(&document, writeProject(demoProject(stored, olderForms)));
        QVERIFY(run.finished);
        QVERIFY(run.ok);
        QCOMPARE(run.counter, 15);
        QCOMPARE(run.steps.first(), QStringLiteral("Loading Sites..."));

        QCOMPARE(document.getPlaceModel()->getLocations().size(), 1);
        QCOMPARE(document.getPlaceModel()->getSubLocations().size(), 1);
        QCOMPARE(document.getPlaceModel()->getFloorPlans().size(), 1);
        QCOMPARE(document.getPlaceModel()->getFloorPlans().first()->getImageData(), QByteArray("%PDF-1.4 bytes"));
        // The image store receives the plan's bytes, typed by the stored name's suffix.
        const QString planUid = document.getPlaceModel()->getFloorPlans().first()->getUID();
        QTRY_COMPARE(ImageManager::getInstance()->getOriginalData(planUid), QByteArray("%PDF-1.4 bytes"));
        QCOMPARE(ImageManager::getInstance()->getDataType(planUid), QStringLiteral("pdf"));
        NodesModel *nodes = document.getNodesModel();
        QCOMPARE(nodes->getAnchors().size(), 1);
        Anchor *anchor = nodes->getAnchors().first();
        QCOMPARE(anchor->getString("assoc_uid"), QStringLiteral("X1"));
        QVERIFY(anchor->getChildNode());
        QCOMPARE(anchor->getChildNode()->getParameters()->value("tx").toInt(), 7);
        TrackableObject *forklift = nodes->getAllTracks().first();
        QCOMPARE(forklift->getString("assoc_uid"), QStringLiteral("X2"));
        QVERIFY(forklift->getChildNode());
        QCOMPARE(document.getZoneModel()->getZones().size(), 2);
        QCOMPARE(document.getCoverageModel()->getAllLayers().size(), 1);
        QCOMPARE(document.getCoverageModel()->getMaxConnectorLength1D(), 70000);
        QCOMPARE(document.getITDiagramModel()->getAllItems().size(), 1);
        QCOMPARE(document.getTDOAModel()->getAllSchedules().size(), 1);
        QCOMPARE(document.getProjectProperty("project"), QStringLiteral("Depot"));
        QCOMPARE(document.getProjectProperty("location"), QStringLiteral("North"));
        QVERIFY(document.isLoadFromFile());

        QVERIFY(run.errors.contains("1 Lost: Parent (site) is not found"));
        QVERIFY(run.errors.contains("1 Lost plan: Parent (area) is not found"));
        QVERIFY(run.errors.contains("1 orphan: Parent (area) is not found"));
        QVERIFY(run.errors.contains("1 1D: Parent (area) is not found"));
        QVERIFY(run.errors.contains("1 short: Count of vertices less then 3"));
        QVERIFY(run.errors.contains("1 Node (00112233445566AA): Parent (win anchor) for node (mac: 00112233445566AA) is not found"));
        QCOMPARE(run.errors.contains("1 a9: Parent (area) is not found"), !olderForms);
        for (const QString &error : run.errors)
            QVERIFY2(error.startsWith("1 "), qPrintable(error));
    }

    void missingMembers_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("lastStep");
        QTest::addColumn<QString>("error");
        QTest::newRow("sites") << "locations.json" << false << "" << "3 Read Sites: Document is not array";
        QTest::newRow("areas") << "sublocations.json" << false << "Loading Sites..."
                               << "3 Read areas: Document is not array";
        QTest::newRow("anchors") << "win_anchors.json" << true << "Loading TDOA Settings..."
                                 << "2 Read Anchors: Document is not array";
        QTest::newRow("project info") << "project_info.json" << true << "Loading TDOA Settings..." << "";
    }

    void missingMembers()
    {
        QFETCH(QString, member);
        QFETCH(bool, ok);
        QFETCH(QString, lastStep);
        QFETCH(QString, error);
        const KtvBuilder builder = demoProject(false, false, member);
        Document document;
        const Run run = load(&document, writeProject(builder));
        QCOMPARE(run.ok, ok);
        QCOMPARE(run.steps.isEmpty() ? QString() : run.steps.last(), lastStep);
        if (!error.isEmpty())
            QVERIFY2(run.errors.contains(error), qPrintable(run.errors.join('\n')));
        if (!ok)
            QVERIFY(document.getProjectProperty("project").isEmpty());
        if (member == "project_info.json")
            QVERIFY(document.getProjectProperty("url").isEmpty());
    }

    // An auto-saved project gets back every item's change flags (zones too) and the entry
    // never stays in the bags; parameters and neighbours are not looked for.
    void autoSaveFileRestoresChangeFlags()
    {
        KtvBuilder builder;
        builder.addJson("locations.json", QByteArray(R"({"locations":[{"uid":"S1","changed_flags":1}]})"))
            .addJson("sublocations.json", QByteArray(R"({"sublocations":[{"uid":"A1","location_uid":"S1","changed_flags":2}]})"))
            .addJson("zones.json", QByteArray(R"({"zones":[{"uid":"Z1","sublocation_uid":"A1","changed_flags":4,
                "zone_geometry":[{"x":0,"y":0},{"x":1,"y":0},{"x":1,"y":1}]}]})"));
        const QString path = AutoSaveService::GetInstance()->getPath(AutoSaveService::AutoSaveFile);
        QVERIFY(builder.write(path));
        Document document;
        const Run run = load(&document, path);
        QVERIFY(run.ok);
        QCOMPARE(run.counter, 13);
        Location *site = document.getPlaceModel()->getLocations().first();
        QCOMPARE(site->getChangedFlags(), 1);
        QVERIFY(!site->contains("changed_flags"));
        QCOMPARE(document.getPlaceModel()->getSubLocations().first()->getChangedFlags(), 2);
        Zone *zone = document.getZoneModel()->getZones().first();
        QCOMPARE(zone->getChangedFlags(), 4);
        QVERIFY(!zone->contains("changed_flags"));
        QFile::remove(path);
    }

    // Damaged archives never crash and never change the file: the load fails with a
    // message or goes on with a record for each member it could not read.
    // A load stopped at its first step ends as a failure, hands over nothing after that step
    // and leaves no reader behind: the members read ahead are dropped.
    void stopAfterFirstStep()
    {
        const QString path = writeProject(demoProject());
        Document document;
        document.setProjectProperty("filepath", path);
        LoadFileTransfer job(&document);
        QObject::connect(
            &job, &ITransfer::Message2, &job, [&job](const QString &, int, int) { job.stop(); }, Qt::DirectConnection);
        QSignalSpy finished(&job, &ITransfer::Finished);
        job.start();
        QVERIFY(finished.wait(10000));
        job.wait();
        QCOMPARE(finished.first().first().toBool(), false);
        QVERIFY(document.getNodesModel()->getAnchors().isEmpty());
        QVERIFY(document.getNodesModel()->getAllNodes().isEmpty());
    }

    void damagedArchives()
    {
        const QByteArray good = demoProject().bytes();
        const QString path = TestEnvironment::makeTempDir("damaged") + "/d.ktv";
        QList<QByteArray> cases;
        for (int size = 0; size < good.size(); size += good.size() / 23 + 1)
            cases << good.left(size);
        for (int at = 0; at < good.size(); at += good.size() / 41 + 1) {
            QByteArray flipped = good;
            flipped[at] = char(flipped.at(at) ^ 0x21);
            cases << flipped;
        }
        for (const QByteArray &damaged : cases) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(damaged);
            file.close();
            Document document;
            const Run run = load(&document, path);
            QVERIFY(run.finished);
            QVERIFY(run.ok || !run.errors.isEmpty());
            QCOMPARE(readFile(path), damaged);
        }
    }
};

MORVANDE_TEST_MAIN(TestLoadFileTransfer)
#include "tst_loadfiletransfer.moc"
