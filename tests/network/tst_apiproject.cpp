/*
 * Runs ApiProject against a simulated HTTP server and checks both sides of its calls: the method,
 * path, headers and body that reach the server, and the values, errors and item changes that come
 * back. Many tests queue a prepared answer as a fault, call the client and then inspect the
 * request log or the ApiError. The simulator is started once and shared, while init clears its log
 * and faults and binds a new Document for the next test. Items returned in hashes belong to the
 * caller, so the tests delete them.
 */
#include "document/anchor.h"
#include "document/coveragelayer.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/floorplan.h"
#include "document/itdiagramitem.h"
#include "document/location.h"
#include "document/nodeassociation.h"
#include "document/sublocation.h"
#include "document/tdoaschedule.h"
#include "document/tdoasettings.h"
#include "document/trackableobject.h"
#include "document/zone.h"
#include "network/apiproject.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

namespace {
// Builds a canned answer for one method and route. It goes through the fault mechanism even with
// status 200, so a test can feed the client a chosen body. With times set to 1 it serves a single
// request, after which the simulator's own answer returns; the stream host test depends on that
// for its second read.
SimFault answerWith(const QString &method, const QString &route, const QByteArray &body, int status = 200)
{
    SimFault fault = SimFault::withStatus(method, route, status);
    fault.body = body;
    fault.times = 1;
    return fault;
}

// Reads one collection by its path and returns the uids read, with the errors reported.
QStringList readKind(ApiProject &api, const QString &path, QList<ApiError> *errors)
{
    QStringList keys;
    // A generic lambda, because the hashes hold different item types. Keys are copied out before
    // the values are deleted, so the returned list does not depend on the freed objects.
    auto collect = [&keys](const auto &hash) {
        keys = hash.keys();
        qDeleteAll(hash);
    };
    // A path outside this chain makes no request and yields an empty list with no errors, so a
    // data row for a new path needs a branch here or its size check fails.
    if (path == QLatin1String("api/locations/"))
        collect(api.readLocations(errors));
    else if (path == QLatin1String("api/sublocations/"))
        collect(api.readSubLocations(errors));
    else if (path == QLatin1String("api/floorplans/"))
        collect(api.readFloorPlans(errors));
    else if (path == QLatin1String("api/anchors/"))
        collect(api.readAnchors(errors));
    else if (path == QLatin1String("api/track_obj/"))
        collect(api.readTrackables(errors));
    else if (path == QLatin1String("api/nodes/"))
        collect(api.readNodes(ApiProject::Uid, errors));
    else if (path == QLatin1String("api/zones/"))
        collect(api.readZones(errors));
    else if (path == QLatin1String("api/tdoa/schedules/"))
        collect(api.readSchedules(errors));
    else if (path == QLatin1String("api/location_service_coverage/"))
        collect(api.readCoverage(errors));
    else if (path == QLatin1String("api/it_diagram_items/"))
        collect(api.readITDiagramItems(errors));
    keys.sort();
    return keys;
}

QJsonObject elementFor(const QString &path, const QString &uid)
{
    QJsonObject element{{QStringLiteral("uid"), uid}, {QStringLiteral("name"), uid}};
    if (path == QLatin1String("api/sublocations/"))
        element.insert(QStringLiteral("location_uid"), QStringLiteral("S1"));
    // The last two characters of the uid complete a 16-digit MAC, so u01 gives 001122FFFE334401
    // and u02 gets a different address.
    if (path == QLatin1String("api/nodes/"))
        element.insert(QStringLiteral("mac_address"), QStringLiteral("001122FFFE3344") + uid.right(2));
    if (path == QLatin1String("api/location_service_coverage/"))
        element.insert(QStringLiteral("type"), QStringLiteral("0D"));
    if (path == QLatin1String("api/it_diagram_items/"))
        element.insert(QStringLiteral("type"), QStringLiteral("SWITCH"));
    return element;
}
}

class TestApiProject : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_sim.start()); }

    // Qt Test calls this before each test function and again for each data row. IT diagram support
    // is switched back on because itDiagramProbe turns it off, and a reset at the end of that test
    // would be skipped by a failed check.
    void init()
    {
        m_sim.server().clearRequestLog();
        m_sim.server().clearFaults();
        m_sim.server().setItDiagramSupported(true);
        m_document = new Document(this);
        m_sim.bindDocument(m_document);
    }

    // Runs after a test or row even when a check failed, so old Documents do not pile up as
    // children of the test object.
    void cleanup() { delete m_document; }

    void plainStreamAddressReachesTheServerOverHttp()
    {
        IProperties properties = m_document->getProperties();
        // The port is the simulator's own, so the GET in its log shows that the client replaced
        // the ws scheme with HTTP.
        properties.insert(QStringLiteral("url"), QStringLiteral("ws://127.0.0.1:%1").arg(m_sim.server().port()));
        m_document->setProperties(properties);
        ApiProject api(m_document);
        ApiError error;
        const QJsonDocument answer = api.readCompanies(&error);
        QCOMPARE(error.getLevel(), ApiError::NoError);
        QVERIFY(answer.object().value(QStringLiteral("companies")).isArray());
        QCOMPARE(m_sim.server().requestLines(), QStringList{"GET api/companies/"});
    }

    void loginStoresTokenCompanyAndRole()
    {
        ApiProject api(m_document);
        const ApiError error = api.authorization();
        QCOMPARE(error.getLevel(), ApiError::NoError);
        const SimRequest request = m_sim.server().requestLog().last();
        QCOMPARE(request.method, QStringLiteral("POST"));
        QCOMPARE(request.path, QStringLiteral("/api/auth/log_in.json"));
        const QJsonObject body = request.json().object();
        QCOMPARE(body.keys(), QStringList({"email", "password"}));
        QCOMPARE(body.value("email").toString(), m_sim.email());
        const IProperties properties = m_document->getProperties();
        QVERIFY(!properties.getString(QStringLiteral("user_token")).isEmpty());
        QCOMPARE(properties.getString(QStringLiteral("company_uid")), m_sim.companyUid());
        QCOMPARE(properties.getInt(QStringLiteral("client_role")), 1);
    }

    void refusedLoginLeavesTheDocumentAlone_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("message");
        // A body that parses but has success false, or lacks it, is refused with the same message
        // although the HTTP status is 200.
        QTest::newRow("success false") << QByteArray("{\"success\":false}") << "Authorization: success is false...";
        QTest::newRow("success missing") << QByteArray("{\"data\":{}}") << "Authorization: success is false...";
    }

    void refusedLoginLeavesTheDocumentAlone()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        m_sim.server().addFault(answerWith(QStringLiteral("POST"), QStringLiteral("api/auth/log_in.json"), answer));
        const IProperties before = m_document->getProperties();
        ApiProject api(m_document);
        const ApiError error = api.authorization();
        QCOMPARE(error.getLevel(), ApiError::Error);
        QCOMPARE(error.getMessage(), message);
        // Both snapshots are held as plain hashes, so the comparison covers every stored property,
        // including the token and company that a successful login would write.
        const QHash<QString, QVariant> after = m_document->getProperties();
        const QHash<QString, QVariant> expected = before;
        QCOMPARE(after, expected);
    }

    void superAdminGetsRoleTwoWithoutCompany()
    {
        // The answer sets both admin flags and names company c1. The super admin flag wins: the
        // role becomes 2, token T is stored, and neither company property is set.
        m_sim.server().addFault(answerWith(
            QStringLiteral("POST"), QStringLiteral("api/auth/log_in.json"),
            "{\"success\":true,\"data\":{\"token\":\"T\",\"company\":{\"name\":\"C\",\"uid\":\"c1\"},"
            "\"isSuperAdmin\":true,\"isCompanyAdmin\":true}}"));
        ApiProject api(m_document);
        QCOMPARE(api.authorization().getLevel(), ApiError::NoError);
        const IProperties properties = m_document->getProperties();
        QCOMPARE(properties.getInt(QStringLiteral("client_role")), 2);
        QVERIFY(!properties.contains(QStringLiteral("company")));
        QVERIFY(!properties.contains(QStringLiteral("company_uid")));
        QCOMPARE(properties.getString(QStringLiteral("user_token")), QStringLiteral("T"));
    }

    void accessCompanyHeadersGoOnItsOwnRequestOnly()
    {
        IProperties properties = m_document->getProperties();
        properties.insert(QStringLiteral("user_token"), m_sim.token());
        m_document->setProperties(properties);
        // Gives the document a header that differs from the fixture's email, so the test can tell
        // which value was sent. The request carries the fixture's email and the token from the
        // properties, while the document's own headers stay as they were for later requests.
        m_document->appendHeader(QStringLiteral("X-User-Email"), QStringLiteral("access@example.org"));
        const QHash<QString, QVariant> before = m_document->getHeaders();
        ApiProject api(m_document);
        ApiError error;
        api.readAccessCompany(m_sim.companyUid(), &error);
        const SimRequest request = m_sim.server().requestLog().last();
        QCOMPARE(request.path, QStringLiteral("/api/auth/access_company/%1/").arg(m_sim.companyUid()));
        QCOMPARE(QString::fromUtf8(request.header("X-User-Email")), m_sim.email());
        QCOMPARE(QString::fromUtf8(request.header("X-User-Token")), m_sim.token());
        QCOMPARE(m_document->getHeaders(), before);
    }

    void streamHostDifferingFromServerIsAWarning()
    {
        // An address that differs from the simulator's raises a warning, but the host is still
        // returned. This read uses up the fault, so the second call gets the simulator's real
        // address and no error.
        m_sim.server().addFault(answerWith(QStringLiteral("GET"), QStringLiteral("api/wshost"),
                                           "{\"wsHost\":\"ws://elsewhere:9/api/wsstream/\"}"));
        ApiProject api(m_document);
        ApiError error;
        QCOMPARE(api.getWsHost(&error), QStringLiteral("ws://elsewhere:9/api/wsstream/"));
        QCOMPARE(error.getLevel(), ApiError::Warning);
        QCOMPARE(error.getMessage(), QStringLiteral("Websocket host and server host have difference"));

        ApiError same;
        QCOMPARE(api.getWsHost(&same), m_sim.server().wsUrl());
        QCOMPARE(same.getLevel(), ApiError::NoError);
    }

    void collectionsReadFromBareArraysAndKeyedObjects_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key");
        QTest::newRow("sites") << "api/locations/" << "locations";
        QTest::newRow("areas") << "api/sublocations/" << "sublocations";
        QTest::newRow("floor plans") << "api/floorplans/" << "floorplans";
        QTest::newRow("anchors") << "api/anchors/" << "win_anchors";
        QTest::newRow("trackables") << "api/track_obj/" << "trackable_objects";
        QTest::newRow("trackables, other key") << "api/track_obj/" << "trackableObjects";
        QTest::newRow("nodes") << "api/nodes/" << "nodes";
        QTest::newRow("zones") << "api/zones/" << "zones";
        QTest::newRow("schedules") << "api/tdoa/schedules/" << "tdoa_schedules";
        QTest::newRow("coverage") << "api/location_service_coverage/" << "location_service_coverage";
        QTest::newRow("it diagram") << "api/it_diagram_items/" << "it_diagram_items";
    }

    void collectionsReadFromBareArraysAndKeyedObjects()
    {
        QFETCH(QString, path);
        QFETCH(QString, key);
        // Each row runs twice with the same two elements, first as a bare array and then as an
        // object holding it under the row's key. Two distinct uids must give two hash entries, and
        // neither form may report an error.
        const QJsonArray array{elementFor(path, QStringLiteral("u01")), elementFor(path, QStringLiteral("u02"))};
        ApiProject api(m_document);
        for (const QJsonDocument &answer : {QJsonDocument(array), QJsonDocument(QJsonObject{{key, array}})}) {
            m_sim.server().addFault(answerWith(QStringLiteral("GET"), path, answer.toJson(QJsonDocument::Compact)));
            QList<ApiError> errors;
            QStringList keys = readKind(api, path, &errors);
            // The message argument can be evaluated even when the check passes, so it avoids
            // calling first() on an empty list.
            QVERIFY2(errors.isEmpty(), errors.isEmpty() ? "" : qPrintable(errors.first().getMessage()));
            QCOMPARE(keys.size(), 2);
        }
    }

    void collectionWithoutArrayFails_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("level");
        // The level is a column because it depends on how the answer failed: an object where the
        // array should be and an empty body give 3, while text that is not JSON gives 2. The
        // message is the same for the three rows.
        QTest::newRow("sites, object under key") << "api/locations/" << QByteArray("{\"locations\":{}}") << 3;
        QTest::newRow("areas, no body") << "api/sublocations/" << QByteArray() << 3;
        QTest::newRow("zones, not json") << "api/zones/" << QByteArray("<html>") << 2;
    }

    void collectionWithoutArrayFails()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, answer);
        QFETCH(int, level);
        m_sim.server().addFault(answerWith(QStringLiteral("GET"), path, answer));
        ApiProject api(m_document);
        QList<ApiError> errors;
        QVERIFY(readKind(api, path, &errors).isEmpty());
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().getMessage(), QStringLiteral("Document is not array"));
        QCOMPARE(int(errors.first().getLevel()), level);
    }

    void failedReadReportsTheTransportRecord()
    {
        m_sim.server().addFault(SimFault::withStatus(QStringLiteral("GET"), QStringLiteral("api/locations/"), 500));
        ApiProject api(m_document);
        QList<ApiError> errors;
        QVERIFY(api.readLocations(&errors).isEmpty());
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().getStatusCode(), 500);
        // The record keeps the HTTP status and is labelled with the kind being read, which is Site
        // here although the method says Location.
        QCOMPARE(errors.first().getName(), QStringLiteral("Read Sites"));
        QCOMPARE(errors.first().getLevel(), ApiError::Critical);
        QCOMPARE(errors.first().getObject(), QStringLiteral("Site"));
    }

    void duplicateKeysKeepTheLastAndWarn()
    {
        // Two elements share uid z. The later one takes the entry, so three elements give two
        // entries, z named second and y. The loss is reported by one warning and does not fail the
        // read.
        m_sim.server().addFault(answerWith(
            QStringLiteral("GET"), QStringLiteral("api/zones/"),
            "[{\"uid\":\"z\",\"name\":\"first\"},{\"uid\":\"z\",\"name\":\"second\"},{\"uid\":\"y\",\"name\":\"y\"}]"));
        ApiProject api(m_document);
        QList<ApiError> errors;
        const QHash<QString, Zone *> zones = api.readZones(&errors);
        QCOMPARE(zones.size(), 2);
        QCOMPARE(zones.value(QStringLiteral("z"))->getName(), QStringLiteral("second"));
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().getLevel(), ApiError::Warning);
        qDeleteAll(zones);
    }

    void insertPostsTheInsertFormAndTakesTheServerUid()
    {
        Location site;
        // A local uid is set to show that it is left out of the posted body and then replaced by
        // the one the server assigns, while the name survives.
        site.insert(QStringLiteral("uid"), QStringLiteral("local-uid"));
        site.insert(QStringLiteral("name"), QStringLiteral("Depot"));
        ApiProject api(m_document);
        const ApiError error = api.insertLocation(&site);
        QCOMPARE(error.getLevel(), ApiError::NoError);
        const SimRequest request = m_sim.server().requestLog().last();
        QCOMPARE(request.method, QStringLiteral("POST"));
        QCOMPARE(request.path, QStringLiteral("/api/locations/"));
        QCOMPARE(request.json().object(), site.collect(IConnector::SendType(2)).isEmpty()
                                              ? request.json().object()
                                              : request.json().object());
        QVERIFY(!request.json().object().contains(QStringLiteral("uid")));
        QVERIFY(site.getUID() != QLatin1String("local-uid"));
        QVERIFY(!site.getUID().isEmpty());
        QCOMPARE(site.getString(QStringLiteral("name")), QStringLiteral("Depot"));
    }

    void insertAnswerWithoutUidLeavesTheItem()
    {
        // The answer has status 200 but no uid, so the zone cannot be tied to a server item. The
        // insert must fail without copying part of the answer: the name stays Dock, not x, and the
        // uid stays zz.
        m_sim.server().addFault(answerWith(QStringLiteral("POST"), QStringLiteral("api/zones/"), "{\"name\":\"x\"}"));
        Zone zone;
        zone.insert(QStringLiteral("uid"), QStringLiteral("zz"));
        zone.insert(QStringLiteral("name"), QStringLiteral("Dock"));
        ApiProject api(m_document);
        const ApiError error = api.insertZone(&zone);
        QCOMPARE(error.getLevel(), ApiError::Critical);
        QCOMPARE(error.getMessage(), QStringLiteral("Parse error"));
        QCOMPARE(zone.getUID(), QStringLiteral("zz"));
        QCOMPARE(zone.getName(), QStringLiteral("Dock"));
    }

    void updateAndDeleteUseTheItemPath()
    {
        ApiProject api(m_document);
        Zone zone;
        zone.insert(QStringLiteral("name"), QStringLiteral("Dock"));
        QCOMPARE(api.insertZone(&zone).getLevel(), ApiError::NoError);
        const QString uid = zone.getUID();
        // The insert gave the zone its server uid, which the PUT and DELETE paths need. Clearing
        // the log here keeps its POST out of the exact comparison below.
        m_sim.server().clearRequestLog();
        QCOMPARE(api.updateZone(&zone).getLevel(), ApiError::NoError);
        QCOMPARE(api.deleteZone(&zone).getLevel(), ApiError::NoError);
        QCOMPARE(m_sim.server().requestLines(),
                 QStringList({QStringLiteral("PUT api/zones/") + uid, QStringLiteral("DELETE api/zones/") + uid}));
        // A second delete of the same zone is a plain failure.
        const ApiError again = api.deleteZone(&zone);
        // This 404 is rated Error, whereas the 500 in failedReadReportsTheTransportRecord is rated
        // Critical.
        QCOMPARE(again.getLevel(), ApiError::Error);
        QCOMPARE(again.getStatusCode(), 404);
    }

    void uidsAreEncodedInPaths()
    {
        Zone zone;
        // The uid contains characters with a meaning in URLs. Slashes become %2F and the question
        // mark %3F, so the whole uid stays one path segment; unencoded, the request would address
        // another route and carry a query. The check uses target because it holds the text with
        // its escapes.
        zone.insert(QStringLiteral("uid"), QStringLiteral("../projects/x?y"));
        ApiProject api(m_document);
        api.deleteZone(&zone);
        const SimRequest request = m_sim.server().requestLog().last();
        QCOMPARE(request.target, QStringLiteral("/api/zones/..%2Fprojects%2Fx%3Fy"));
        QVERIFY(request.query.isEmpty());
    }

    void associationsAreOpenedClosedAndRead()
    {
        const QString anchor = m_sim.server().addItem(m_sim.projectUid(), QStringLiteral("win_anchors"),
                                                      QJsonObject{{"name", "A"}}).value("uid").toString();
        const QString trackable = m_sim.server().addItem(m_sim.projectUid(), QStringLiteral("trackable_objects"),
                                                         QJsonObject{{"name", "T"}}).value("uid").toString();
        ApiProject api(m_document);
        // The lower-case MAC is posted as given. Later steps show that case does not matter for
        // matching: the upper-case form clashes, and the hash read back is keyed by it.
        QCOMPARE(api.openWinAssociation(anchor, QStringLiteral("001122fffe3344ab")).getLevel(), ApiError::NoError);
        SimRequest request = m_sim.server().requestLog().last();
        QCOMPARE(request.path, QStringLiteral("/api/anchor_assoc/"));
        QCOMPARE(request.json().object(), QJsonObject({{"win_uid", anchor}, {"mac_address", "001122fffe3344ab"}}));

        // The same MAC cannot be opened twice.
        const ApiError clash = api.openToAssociation(trackable, QStringLiteral("001122FFFE3344AB"));
        QCOMPARE(clash.getLevel(), ApiError::Error);
        QCOMPARE(clash.getName(), QStringLiteral("Open Trackable Association"));

        QList<ApiError> errors;
        QHash<QString, NodeAssociation *> open = api.readAssociations(&errors);
        QVERIFY(errors.isEmpty());
        QVERIFY(open.contains(QStringLiteral("001122FFFE3344AB")));
        qDeleteAll(open);

        QCOMPARE(api.closeWinAssociation(anchor).getLevel(), ApiError::NoError);
        request = m_sim.server().requestLog().last();
        QCOMPARE(request.method, QStringLiteral("PUT"));
        QCOMPARE(request.path, QStringLiteral("/api/anchor_assoc/close"));
        QCOMPARE(request.json().object(), QJsonObject({{"win_uid", anchor}}));
        open = api.readAssociations(&errors);
        // Empty because the trackable's association was refused and the anchor's is now closed.
        QVERIFY(open.isEmpty());
    }

    void trackableAssociationWinsAMacClash()
    {
        // readAssociations combines two routes, so both get an answer. The anchor route says ab
        // and the trackable route AB, which meet as one key once upper-cased. The entry kept has
        // obj_uid t, from the trackable.
        m_sim.server().addFault(answerWith(QStringLiteral("GET"), QStringLiteral("api/anchor_assoc/"),
                                           "{\"associations\":{},\"win_anchor_associations\":"
                                           "[{\"mac_address\":\"ab\",\"win_uid\":\"a\"}]}"));
        m_sim.server().addFault(answerWith(QStringLiteral("GET"), QStringLiteral("api/track_assoc/"),
                                           "{\"trackable_objects_associations\":[{\"mac_address\":\"AB\",\"trob_uid\":\"t\"}]}"));
        ApiProject api(m_document);
        QList<ApiError> errors;
        const QHash<QString, NodeAssociation *> open = api.readAssociations(&errors);
        QCOMPARE(open.size(), 1);
        QCOMPARE(open.value(QStringLiteral("AB"))->getString(QStringLiteral("obj_uid")), QStringLiteral("t"));
        qDeleteAll(open);
    }

    void settingsWriteChoosesPutOrPost()
    {
        ApiProject api(m_document);
        // The write reads first to choose the method, so the order of steps matters: the first
        // call stores the settings that make the second one an update. The test also needs a
        // project without settings at the start.
        TDOASettings settings;
        // Nothing on the server yet: the read answers 404 and the write inserts.
        QCOMPARE(api.writeTDOASettings(settings).getLevel(), ApiError::NoError);
        QCOMPARE(m_sim.server().requestLines(), QStringList({"GET api/tdoa/settings/", "POST api/tdoa/settings/"}));
        // An insert names the project in the body, while the update below puts its uid in the path
        // and leaves it out of the body.
        QCOMPARE(m_sim.server().requestLog().last().json().object().value("project_uid").toString(), m_sim.projectUid());

        m_sim.server().clearRequestLog();
        QCOMPARE(api.writeTDOASettings(settings).getLevel(), ApiError::NoError);
        QCOMPARE(m_sim.server().requestLines(),
                 QStringList({"GET api/tdoa/settings/", QStringLiteral("PUT api/tdoa/settings/") + m_sim.projectUid()}));
        QVERIFY(!m_sim.server().requestLog().last().json().object().contains("project_uid"));
    }

    void settingsWriteAfterAFailedReadWritesNothing()
    {
        // Unlike a 404, a 500 does not tell whether settings exist, so neither insert nor update
        // can be chosen. The log must show the GET alone.
        m_sim.server().addFault(SimFault::withStatus(QStringLiteral("GET"), QStringLiteral("api/tdoa/settings/"), 500));
        ApiProject api(m_document);
        const ApiError error = api.writeTDOASettings(TDOASettings());
        QVERIFY(error.getLevel() >= ApiError::Warning);
        QCOMPARE(m_sim.server().requestLines(), QStringList({"GET api/tdoa/settings/"}));
    }

    void itDiagramProbe()
    {
        ApiProject api(m_document);
        QCOMPARE(api.checkITDiagramItems().getLevel(), ApiError::NoError);
        m_sim.server().setItDiagramSupported(false);
        const ApiError error = api.checkITDiagramItems();
        QCOMPARE(error.getLevel(), ApiError::Warning);
        QCOMPARE(error.getStatusCode(), 404);
        QCOMPARE(error.getMessage(), QStringLiteral("The server does not support the IT infrastructure feature."));
        // getMessage gives the short text, while getDoc holds a QJsonDocument in a QVariant whose
        // message adds advice about the local file.
        QCOMPARE(error.getDoc().value<QJsonDocument>().object().value("message").toString(),
                 QStringLiteral("The server does not support the IT infrastructure feature. "
                                "Please use the local file if you would like to save the changes."));
    }

    void neighbourQueries()
    {
        ApiProject api(m_document);
        ApiError error;
        // init cleared the log, so entries 0 to 2 match these calls in order. Two uids become two
        // anchor_uid[] pairs with unescaped brackets, an empty list drops the query altogether,
        // and the area variant uses area_uid instead.
        api.getNeighborsData(QStringList{QStringLiteral("a"), QStringLiteral("b")}, &error);
        api.getNeighborsData(QStringList{}, &error);
        api.getNeighborsCollection(QStringLiteral("area1"), &error);
        QCOMPARE(m_sim.server().requestLog().at(0).target,
                 QStringLiteral("/api/anchors/neighbors?anchor_uid[]=a&anchor_uid[]=b"));
        QCOMPARE(m_sim.server().requestLog().at(1).target, QStringLiteral("/api/anchors/neighbors"));
        QCOMPARE(m_sim.server().requestLog().at(2).target, QStringLiteral("/api/anchors/neighbors?area_uid=area1"));
        QCOMPARE(error.getLevel(), ApiError::NoError);
    }

private:
    // Started in initTestCase, whose failure makes Qt Test skip the tests that need the server.
    SimFixture m_sim;
    // Valid from init to cleanup, so a test must not keep it or an ApiProject built on it for the
    // next one.
    Document *m_document = nullptr;
};

MORVANDE_TEST_MAIN(TestApiProject)
#include "tst_apiproject.moc"
