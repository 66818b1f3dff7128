#include "document/anchor.h"
#include "document/coveragelayer.h"
#include "document/coveragemodel.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/floorplan.h"
#include "document/itdiagramitem.h"
#include "document/itdiagrammodel.h"
#include "document/location.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/trackableobject.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "graphics/imagemanager.h"
#include "project/autosaveservice.h"
#include "storage/fileconnector.h"
#include "storage/loadfiletransfer.h"
#include "storage/savefiletransfer.h"
#include "support/ktvbuilder.h"
#include "support/testenvironment.h"
#include "support/transferrun.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <algorithm>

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

// What a loaded project holds, item by item in its file form, sorted, with the floor plans'
// pictures: two loads that give the same text hold the same project.
QStringList contents(Document *document)
{
    QStringList lines;
    const auto add = [&lines](const QString &kind, const QList<IProperties *> &items) {
        for (const IProperties *item : items) {
            QJsonObject object = item->collect(IConnector::ProjectFile);
            lines << kind + QLatin1Char(' ') + QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
        }
    };
    const auto list = [](const auto &items) {
        QList<IProperties *> properties;
        for (auto *item : items)
            properties << item;
        return properties;
    };
    PlaceModel *places = document->getPlaceModel();
    add("site", list(places->getLocations()));
    add("area", list(places->getSubLocations()));
    add("plan", list(places->getFloorPlans()));
    for (const FloorPlan *plan : places->getFloorPlans())
        lines << "picture " + plan->getUID() + " " + QString::fromLatin1(plan->getImageData().toBase64());
    add("anchor", list(document->getNodesModel()->getAnchors()));
    add("trackable", list(document->getNodesModel()->getAllTracks()));
    add("node", list(document->getNodesModel()->getAllNodes()));
    add("zone", list(document->getZoneModel()->getZones()));
    add("coverage", list(document->getCoverageModel()->getAllLayers()));
    add("it", list(document->getITDiagramModel()->getAllItems().values()));
    add("schedule", list(document->getTDOAModel()->getAllSchedules()));
    lines.sort();
    return lines;
}

// Runs a program to its end; its standard output, or a null array when it failed.
QByteArray runProgram(const QString &program, const QStringList &arguments, const QString &folder = QString())
{
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForStarted(30000) || !process.waitForFinished(120000)
        || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning() << program << arguments << process.readAllStandardError();
        return QByteArray();
    }
    const QByteArray output = process.readAllStandardOutput();
    return output.isNull() ? QByteArray("") : output;
}

// Packs a folder with Python's zip module, written to a pipe as a streaming writer does
// (sizes in data descriptors after each entry), with the compression method named.
const char kPythonPack[] = R"(
import os, sys, zipfile
folder, method = sys.argv[1], {'deflate': zipfile.ZIP_DEFLATED, 'bzip2': zipfile.ZIP_BZIP2}[sys.argv[2]]
with zipfile.ZipFile(sys.stdout.buffer, 'w', method) as archive:
    for root, folders, files in os.walk(folder):
        folders.sort()
        for name in sorted(files):
            path = os.path.join(root, name)
            archive.write(path, os.path.relpath(path, folder))
)";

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
        QTest::newRow("sites") << "locations.json" << false << "" << "3 Read Sites: member 'locations.json' is missing";
        QTest::newRow("areas") << "sublocations.json" << false << "Loading Sites..."
                               << "3 Read areas: member 'sublocations.json' is missing";
        QTest::newRow("anchors") << "win_anchors.json" << true << "Loading TDOA Settings..."
                                 << "2 Read Anchors: member 'win_anchors.json' is missing";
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

    // A file an older run wrote with a user and a password in its server address opens
    // without them: the address goes on, shown and saved again, with the host only.
    void aPasswordInTheStoredAddressIsDropped()
    {
        KtvBuilder builder = demoProject(false, false, QStringLiteral("project_info.json"));
        QJsonObject info = QJsonDocument::fromJson(fixture("demo/project_info.json")).object();
        info.insert("url", "https://admin:hunter2@rtls.kelstane.example:8443");
        builder.addJson("project_info.json", QJsonDocument(info));
        Document document;
        const Run run = load(&document, writeProject(builder, "older-address.ktv"));
        QVERIFY(run.ok);
        QCOMPARE(document.getProjectProperty("url"), QStringLiteral("https://rtls.kelstane.example:8443"));
        QCOMPARE(document.getProjectProperty("login"), info.value("login").toString());
    }

    // A file that cannot be read says why: a picture or a text file given the project's
    // extension, a member packed with a method this reader lacks (bzip2, as zip tools offer
    // it), a member that is no JSON. Only the sites and the areas stop the load.
    void unreadableFilesSayWhy_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error"); // the start of one reported line
        QByteArray picture;
        {
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            QBuffer buffer(&picture);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
        }
        QTest::newRow("a picture") << picture << false << "3 Read Sites: not a project file (no zip archive)";
        QTest::newRow("a text file") << QByteArray("Harbour depot\nanchors: 12\n") << false
                                     << "3 Read Sites: not a project file (no zip archive)";
        QTest::newRow("an empty file") << QByteArray("") << false << "3 Read Sites: the file is empty";
        QByteArray cutShort = demoProject().bytes();
        cutShort.truncate(cutShort.size() * 2 / 3);
        QTest::newRow("a project cut short")
            << cutShort << false
            << "3 Read Sites: the file is damaged or incomplete (its zip directory cannot be read)";
        const auto packedWith12 = [](const QString &member) {
            QByteArray archive = demoProject().bytes();
            KtvBuilder::patchMethod(archive, member, 12);
            return archive;
        };
        QTest::newRow("sites packed with bzip2")
            << packedWith12("locations.json") << false
            << "3 Read Sites: member 'locations.json' uses a compression method this application does not read: "
               "bzip2 (12)";
        QTest::newRow("anchors packed with bzip2")
            << packedWith12("win_anchors.json") << true
            << "2 Read Anchors: member 'win_anchors.json' uses a compression method this application does not read: "
               "bzip2 (12)";
        const auto notJson = [](const QString &member) {
            return demoProject(false, false, member).add(member, "{\"a\": [1, 2").bytes();
        };
        QTest::newRow("sites not JSON") << notJson("locations.json") << false
                                        << "3 Read Sites: member 'locations.json' is not JSON (";
        QTest::newRow("zones not JSON") << notJson("zones.json") << true
                                        << "2 Read Zones: member 'zones.json' is not JSON (";
        QTest::newRow("settings not JSON") << notJson("tdoa/settings.json") << true
                                           << "1 Read TDOA Settings: member 'tdoa/settings.json' is not JSON (";
    }

    void unreadableFilesSayWhy()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        const QString path = TestEnvironment::makeTempDir("unreadable") + "/harbour.ktv";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        file.close();
        Document document;
        const Run run = load(&document, path);
        QVERIFY(run.finished);
        QCOMPARE(run.ok, ok);
        const auto reported = std::find_if(run.errors.begin(), run.errors.end(),
                                           [&](const QString &line) { return line.startsWith(error); });
        QVERIFY2(reported != run.errors.end(), qPrintable(run.errors.join('\n')));
        QCOMPARE(readFile(path), content);
    }

    // A project file unpacked and packed again by common zip tools (deflated or stored, with
    // data descriptors, as zip64) opens unchanged, and the files this application writes
    // pass those tools' own checks. A tool's bzip2 is refused by name.
    void repackedByZipToolsOpensUnchanged_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("arguments"); // run in the unpacked folder; "-" packs to a pipe
        QTest::addColumn<QString>("error");         // empty: opens unchanged
        QTest::newRow("zip, deflated") << "zip" << QStringList{"-q", "-r", "-X", "../repacked.ktv", "."} << "";
        QTest::newRow("zip, stored") << "zip" << QStringList{"-q", "-r", "-X", "-0", "../repacked.ktv", "."} << "";
        QTest::newRow("zip, zip64") << "zip" << QStringList{"-q", "-r", "-X", "-fz", "../repacked.ktv", "."} << "";
        QTest::newRow("zip, streamed") << "zip" << QStringList{"-q", "-r", "-X", "-", "."} << "";
        QTest::newRow("python, streamed") << "python3" << QStringList{"-c", kPythonPack, ".", "deflate"} << "";
        QTest::newRow("python, bzip2")
            << "python3" << QStringList{"-c", kPythonPack, ".", "bzip2"}
            << "3 Read Sites: member 'locations.json' uses a compression method this application does not read: "
               "bzip2 (12)";
    }

    void repackedByZipToolsOpensUnchanged()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        for (const char *program : {"zip", "unzip", "python3"}) {
            if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QLatin1String(program))));
        }
        // The application's own file, as a save writes it.
        const QString folder = TestEnvironment::makeTempDir("repack");
        Document original;
        QVERIFY(load(&original, writeProject(demoProject())).ok);
        const QString saved = folder + "/saved.ktv";
        {
            SaveFileTransfer save(&original, QString(), saved);
            QVERIFY(runTransfer(&save).ok);
        }
        QVERIFY(!runProgram("unzip", {"-tq", saved}).isNull());
        QVERIFY(!runProgram("python3", {"-m", "zipfile", "-t", saved}).isNull());
        Document reread;
        QVERIFY(load(&reread, saved).ok);

        const QString unpacked = folder + "/unpacked";
        QVERIFY(QDir().mkpath(unpacked));
        QVERIFY(!runProgram("unzip", {"-q", saved, "-d", unpacked}).isNull());
        const QByteArray piped = runProgram(tool, arguments, unpacked);
        QVERIFY(!piped.isNull());
        const QString repacked = folder + "/repacked.ktv";
        if (arguments.contains("-") || tool == "python3") {
            QFile file(repacked);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(piped) == piped.size());
            // Written to a pipe, the tool could not go back to fill in the sizes.
            const int local = KtvBuilder::localHeaderOffset(piped, "locations.json");
            QVERIFY(local >= 0);
            QVERIFY(piped.at(local + 6) & 0x08);
        }

        Document reopened;
        const Run run = load(&reopened, repacked);
        if (!error.isEmpty()) {
            QVERIFY(!run.ok);
            QVERIFY2(run.errors.contains(error), qPrintable(run.errors.join('\n')));
            return;
        }
        QVERIFY2(run.ok, qPrintable(run.errors.join('\n')));
        QCOMPARE(contents(&reopened), contents(&reread));
        QCOMPARE(reopened.getProjectProperty("project"), reread.getProjectProperty("project"));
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
