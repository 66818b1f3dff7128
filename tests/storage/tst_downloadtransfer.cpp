/*
 * Downloads whole projects from a simulated server and checks the document that results, the
 * requests made and the records reported. Each test starts its own SimFixture, adds items or
 * faults to its server, binds a fresh Document to it and hands that to download(), whose
 * TransferRun carries the outcome. A run can finish and still not be ok, so the two are checked
 * apart. Tests that count requests or compare the whole list clear the log between setup and run,
 * since requests logged earlier would spoil an exact match.
 */
#include "document/anchor.h"
#include "document/coveragemodel.h"
#include "document/document.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoasettings.h"
#include "document/zone.h"
#include "document/zonemodel.h"
#include "network/apibase.h"
#include "network/networkmanager.h"
#include "storage/downloadtransfer.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "support/transferrun.h"

#include <QApplication>
#include <QtTest>

namespace {
using Run = TransferRun;

// Runs the job on its thread while this thread serves the network access point.
Run download(Document *document, DownloadTransfer *job = nullptr, const std::function<void()> &whileRunning = {})
{
    // A job passed in stays the caller's, which is needed when a callback has to reach it during
    // the run. Without one, the job made here lives in `owned` until the run is over and is
    // destroyed on return.
    std::unique_ptr<DownloadTransfer> owned;
    if (!job) {
        owned = std::make_unique<DownloadTransfer>(document);
        job = owned.get();
    }
    return runTransfer(job, 60000, whileRunning);
}

// The log in its own order as "METHOD path", for example "GET /api/locations/", so that one list
// comparison checks both which requests were made and their sequence.
QStringList paths(SimServer &server)
{
    QStringList list;
    for (const SimRequest &request : server.requestLog())
        list << request.method + " " + request.path;
    return list;
}
} // namespace

class TestDownloadTransfer : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this once before the first test. The instance is asked for only for the effect
    // of the call, on the test's own thread and before a job runs on another.
    void initTestCase()
    {
        registerDocumentMetaTypes();
        NetworkManager::GetInstance();
    }

    // One GET per collection in a fixed order, the stream host kept as the server gave it,
    // orphans reported at warning level and dropped while the run goes on.
    void downloadsTheProject()
    {
        SimFixture sim;
        QVERIFY(sim.start());
        SimServer &server = sim.server();
        const QString project = sim.projectUid();
        // S1, A1 and W1 form an intact chain. A9 names site S9, which is never added, and W9 and
        // Z9 hang on A9, so one missing site costs three items.
        server.addItem(project, "locations", {{"uid", "S1"}, {"name", "Plant"}});
        server.addItem(project, "sublocations", {{"uid", "A1"}, {"name", "Hall"}, {"location_uid", "S1"}});
        server.addItem(project, "sublocations", {{"uid", "A9"}, {"name", "Lost"}, {"location_uid", "S9"}});
        // An anchor names its area inside `position`, as sl_uid; areas and zones name their parent
        // at the top level.
        server.addItem(project, "win_anchors", {{"uid", "W1"}, {"name", "a1"},
                                                {"position", QJsonObject{{"sl_uid", "A1"}}}});
        server.addItem(project, "win_anchors", {{"uid", "W9"}, {"name", "a9"},
                                                {"position", QJsonObject{{"sl_uid", "A9"}}}});
        // Two vertices, one short of the three a zone needs. It is reported but kept, unlike an
        // orphan.
        server.addItem(project, "zones", {{"uid", "Z1"}, {"name", "short"}, {"sublocation_uid", "A1"},
                                          {"zone_geometry", QJsonArray{QJsonObject{{"x", 0}, {"y", 0}},
                                                                       QJsonObject{{"x", 1}, {"y", 1}}}}});
        // A dynamic zone names no area and is still kept; it must not be counted among the
        // orphans.
        server.addItem(project, "zones", {{"uid", "ZD"}, {"name", "moving"}, {"dynamic", true}});
        server.addItem(project, "zones", {{"uid", "Z9"}, {"name", "orphan"}, {"sublocation_uid", "A9"}});
        server.clearRequestLog();

        Document document;
        sim.bindDocument(&document);
        const Run run = download(&document);
        QVERIFY(run.finished);
        QVERIFY2(run.ok, qPrintable(run.errors.join('\n')));
        // Parents are read before what refers to them: sites, areas, then anchors and zones. The
        // request counts in failedReadEndsTheRun_data are positions in this list, so a request
        // added, removed or moved here changes those numbers too.
        QCOMPARE(paths(server), (QStringList{"GET /api/locations/", "GET /api/sublocations/", "GET /api/floorplans/",
                                             "GET /api/anchors/", "GET /api/track_obj/", "GET /api/anchor_assoc/",
                                             "GET /api/track_assoc/", "GET /api/nodes/", "GET /api/zones/",
                                             "GET /api/location_service_coverage/", "GET /api/it_diagram_items/",
                                             "GET /api/tdoa/schedules/", "GET /api/tdoa/settings/", "GET /api/wshost"}));
        QCOMPARE(run.steps.mid(0, 2), (QStringList{"Downloading Sites...", "Downloading Areas..."}));
        // Only the scheme and the path are fixed; the host and port between them are left open.
        QVERIFY(document.getProjectProperty("wsstream").startsWith("ws://"));
        QVERIFY(document.getProjectProperty("wsstream").endsWith("/api/wsstream/"));

        // The leading 1 is the warning level, which leaves the run ok. Area A9 does exist on the
        // server, but it was dropped for want of its site, so a9 and orphan find no parent either.
        QVERIFY(run.errors.contains("1 Lost: Parent (location) is not found"));
        QVERIFY(run.errors.contains("1 a9: Parent (area) is not found"));
        QVERIFY(run.errors.contains("1 orphan: Parent (area) is not found"));
        QVERIFY(run.errors.contains("1 short: Count of vertices less then 3"));
        // What remains is A1, W1 and the two zones Z1 and ZD.
        QCOMPARE(document.getPlaceModel()->getSubLocations().size(), 1);
        QCOMPARE(document.getNodesModel()->getAnchors().size(), 1);
        QCOMPARE(document.getZoneModel()->getZones().size(), 2);
    }

    // A collection that cannot be read ends the run: nothing after it is asked for.
    void failedReadEndsTheRun_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("requests");
        // The last column counts the failed GET itself: sites are read first, so 1; anchors are
        // the fourth request, so 4; zones the ninth, so 9.
        QTest::newRow("sites 500") << "api/locations/" << 500 << "3 Read Sites" << 1;
        QTest::newRow("anchors 503") << "api/anchors/" << 503 << "3 Read Anchors" << 4;
        QTest::newRow("zones 408") << "api/zones/" << 408 << "3 Read zones" << 9;
    }

    void failedReadEndsTheRun()
    {
        QFETCH(QString, route);
        QFETCH(int, status);
        QFETCH(QString, record);
        QFETCH(int, requests);
        SimFixture sim;
        QVERIFY(sim.start());
        sim.server().addFault(SimFault::withStatus("GET", route, status));
        sim.server().clearRequestLog();
        Document document;
        sim.bindDocument(&document);
        const Run run = download(&document);
        QVERIFY(run.finished);
        QVERIFY(!run.ok);
        // The exact count shows two things: nothing was requested after the failure, and the
        // failed read was not tried again.
        QCOMPARE(sim.server().requestLog().size(), requests);
        QCOMPARE(run.errors.size(), 1);
        QVERIFY2(run.errors.first().startsWith(record), qPrintable(run.errors.first()));
        // The stream host is the last thing a download asks for, so an empty property confirms
        // that the run ended before it.
        QVERIFY(document.getProjectProperty("wsstream").isEmpty());
    }

    // Only a 404 means "no settings yet"; any other failed settings read ends the download,
    // so no document with default settings can be committed over the server's.
    void settingsReadDecidesTheDownload_data()
    {
        // The fault column is either one of the words "broken" and "silence", which the test
        // compares literally, or a number that it turns into the HTTP status.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("ok");
        QTest::newRow("500") << "500" << false;
        QTest::newRow("503") << "503" << false;
        QTest::newRow("broken body") << "broken" << false;
        QTest::newRow("time-out") << "silence" << false;
        QTest::newRow("404: no settings yet") << "404" << true;
    }

    void settingsReadDecidesTheDownload()
    {
        QFETCH(QString, fault);
        QFETCH(bool, ok);
        SimFixture sim;
        QVERIFY(sim.start());
        const QString route = QStringLiteral("api/tdoa/settings/");
        SimState::Project &project = sim.project();
        // The server does hold settings, with an active schedule, so settings written over them
        // would show in the last comparison.
        project.hasTdoaSettings = true;
        project.tdoaSettings = QJsonObject{{"values", QJsonObject{{"lsb_version", 1},
                                                                  {"active_schedule_uid", "SCH1"},
                                                                  {"autostart", true}}}};
        // Copied before the run because `project` refers to the server's live state; comparing
        // that state with itself at the end would prove nothing.
        const QJsonObject serverSettings = project.tdoaSettings;
        if (fault == "broken")
            sim.server().addFault(SimFault::malformed("GET", route));
        else if (fault == "silence")
            sim.server().addFault(SimFault::silence("GET", route));
        else
            sim.server().addFault(SimFault::withStatus("GET", route, fault.toInt()));
        // A GET waits a minute; a fortieth of it keeps the time-out row short.
        ApiBase::setTimeOutDivisorForTests(fault == "silence" ? 40 : 1);
        Document document;
        sim.bindDocument(&document);
        const Run run = download(&document);
        // The divisor is shared by all requests and would carry over into later tests. It is set
        // back before the first check, since a failing QVERIFY leaves the function at once.
        ApiBase::setTimeOutDivisorForTests(1);

        QVERIFY(run.finished);
        QCOMPARE(run.ok, ok);
        // Both outcomes leave exactly one settings record; its level tells them apart, 1 for the
        // 404 and 3 for the other rows.
        const QStringList settingsRecords = run.errors.filter("Read TDOA settings");
        QCOMPARE(settingsRecords.size(), 1);
        QVERIFY2(settingsRecords.first().startsWith(ok ? "1 " : "3 "), qPrintable(settingsRecords.first()));
        QCOMPARE(run.highestLevel, ok ? 1 : 3);
        // The stream host is requested right after the settings, so its presence in the log shows
        // whether the run went on.
        QCOMPARE(sim.server().requests("GET", "api/wshost").isEmpty(), !ok);
        // SCH1 is on the server but was hidden by the 404, so the document must be left without an
        // active schedule.
        if (ok)
            QVERIFY(document.getTDOAModel()->getSettings().getActiveScheduleUID().isEmpty());
        QVERIFY(sim.server().requests("PUT", route + "*").isEmpty());
        QVERIFY(sim.server().requests("POST", route).isEmpty());
        QCOMPARE(sim.project().tdoaSettings, serverSettings);
    }

    // A 404 on this one collection counts as a server that lacks the feature: the run stays ok and
    // no record mentions it. The same status on the settings read does leave a warning.
    void serverWithoutITDiagram()
    {
        SimFixture sim;
        QVERIFY(sim.start());
        sim.server().addFault(SimFault::withStatus("GET", "api/it_diagram_items/", 404));
        Document document;
        sim.bindDocument(&document);
        const Run run = download(&document);
        QVERIFY(run.ok);
        for (const QString &error : run.errors)
            QVERIFY2(!error.contains("IT"), qPrintable(error));
    }

    // A stop during a slow read gives one cancel record, no further request, and a
    // failed run.
    void stopDuringARead()
    {
        SimFixture sim;
        QVERIFY(sim.start());
        // The answer is held back so that the stop arrives while the read is still open.
        sim.server().addFault(SimFault::delay("GET", "api/anchors/", 5000));
        sim.server().clearRequestLog();
        Document document;
        sim.bindDocument(&document);
        DownloadTransfer job(&document);
        const Run run = download(&document, &job, [&] {
            // The stop waits until the server has logged the anchors request. A stop before that
            // could end the run at an earlier read, and the last path checked below would differ.
            QTRY_VERIFY_WITH_TIMEOUT(!sim.server().requests("GET", "api/anchors/").isEmpty(), 30000);
            job.stop();
        });
        QVERIFY(run.finished);
        QVERIFY(!run.ok);
        QCOMPARE(run.errors.size(), 1);
        QVERIFY2(run.errors.first().endsWith("[409]"), qPrintable(run.errors.first()));
        QCOMPARE(paths(sim.server()).last(), QStringLiteral("GET /api/anchors/"));
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its .moc has to be included after the class.
MORVANDE_TEST_MAIN(TestDownloadTransfer)
#include "tst_downloadtransfer.moc"
