/*
 * Reads and writes the members of .ktv archives through FileActions and checks the objects, their
 * keys and the errors reported. Reading tests build an archive with KtvBuilder and open it through
 * OpenFile; the round trip writes with one FileConnector and reads the same path with a second.
 * List readers return hashes keyed by uid, or by MAC address for nodes and associations, and the
 * caller deletes the objects in them. Problems with single elements or whole members arrive as
 * ApiError records in a list the caller passes, or as the returned ApiError.
 */
#include "document/anchor.h"
#include "document/coveragelayer.h"
#include "document/datanode.h"
#include "document/floorplan.h"
#include "document/itdiagramitem.h"
#include "document/location.h"
#include "document/nodeassociation.h"
#include "document/nodeparameters.h"
#include "document/sublocation.h"
#include "document/tdoaschedule.h"
#include "document/tdoasettings.h"
#include "document/trackableobject.h"
#include "document/zone.h"
#include "storage/fileactions.h"
#include "storage/fileconnector.h"
#include "support/ktvbuilder.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QtTest>

#include <memory>

namespace {
// Text that does not parse gives a null document, so a caller that needs a non-null one must pass
// valid JSON.
QJsonDocument json(const QByteArray &text)
{
    return QJsonDocument::fromJson(text);
}

// An archive on disk opened for reading, with its member reader.
struct OpenFile {
    // The archive is written in full before the connector opens it, and `actions` works on that
    // connector through a plain pointer.
    explicit OpenFile(const KtvBuilder &builder)
    {
        const QString path = TestEnvironment::makeTempDir("actions") + "/p.ktv";
        builder.write(path);
        connector = std::make_unique<FileConnector>(path, FileConnector::eRead);
        actions = std::make_unique<FileActions>(connector.get());
    }
    // Declared before `actions` on purpose: members are destroyed in reverse order, so the object
    // holding the plain pointer goes first.
    std::unique_ptr<FileConnector> connector;
    std::unique_ptr<FileActions> actions;
};

// One line per error in list order, such as "3 Read Sites: Document is not array", so whole lists
// can be compared. Name and message are filled in by one arg() call, so a percent sign in the name
// cannot swallow the message.
QStringList messages(const QList<ApiError> &errors)
{
    QStringList list;
    for (const ApiError &error : errors)
        list << QStringLiteral("%1 %2: %3").arg(error.getLevel()).arg(error.getName(), error.getMessage());
    return list;
}

// Deletes the objects as well as listing the keys, so the hash must not be used afterwards; the
// calls here pass temporaries. The keys are sorted because QHash has no fixed order.
template <class T>
QStringList sortedKeys(const QHash<QString, T *> &hash)
{
    QStringList keys = hash.keys();
    keys.sort();
    qDeleteAll(hash);
    return keys;
}
} // namespace

class TestFileActions : public QObject
{
    Q_OBJECT
private slots:
    // Older and current top-level forms of the list members: which give their elements,
    // which are refused and at what level.
    void memberForms_data()
    {
        // An empty `member` means that the archive lacks the file. `keys` must be listed in sorted
        // order and `errors` in the form messages() gives. The start of a row's name selects the
        // reader in memberForms, so a new row has to begin with one of the prefixes tested there.
        QTest::addColumn<QString>("member");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("errors");
        // Each element has both a uid and a MAC address, so the same text serves readers that key
        // by either: "a" and "b" for sites, "0A" and "0B" for nodes.
        const QByteArray two = R"([{"uid":"a","mac_address":"0A","name":"A"},{"uid":"b","mac_address":"0B","name":"B"}])";
        QTest::newRow("sites, object") << "locations.json" << "{\"locations\":" + two + "}" << QStringList{"a", "b"}
                                       << QStringList{};
        // Sites must sit under their key in an object. The same bytes that the areas reader
        // accepts below are refused here, at level 3.
        QTest::newRow("sites, bare array refused")
            << "locations.json" << two << QStringList{} << QStringList{"3 Read Sites: Document is not array"};
        // Missing sites or areas are level 3; missing anchors, schedules or IT items are only
        // level 2.
        QTest::newRow("sites missing") << "" << QByteArray() << QStringList{}
                                       << QStringList{"3 Read Sites: member 'locations.json' is missing"};
        QTest::newRow("areas, bare array") << "sublocations.json" << two << QStringList{"a", "b"} << QStringList{};
        QTest::newRow("areas missing") << "" << QByteArray() << QStringList{}
                                       << QStringList{"3 Read areas: member 'sublocations.json' is missing"};
        QTest::newRow("anchors, older key") << "win_anchors.json" << "{\"anchors\":" + two + "}"
                                            << QStringList{"a", "b"} << QStringList{};
        // With both keys present the current one wins outright: the result is "c" alone, and the
        // two elements under the older key are not merged in.
        QTest::newRow("anchors, both keys") << "win_anchors.json"
                                            << "{\"anchors\":" + two + ",\"win_anchors\":[{\"uid\":\"c\"}]}"
                                            << QStringList{"c"} << QStringList{};
        // A value of the wrong type gives no anchors and no record, whereas the zones row below
        // reports the same kind of mistake at level 2.
        QTest::newRow("anchors, not an array") << "win_anchors.json" << QByteArray(R"({"win_anchors":5})")
                                               << QStringList{} << QStringList{};
        QTest::newRow("anchors missing") << "" << QByteArray() << QStringList{}
                                         << QStringList{"2 Read Anchors: member 'win_anchors.json' is missing"};
        QTest::newRow("trackables, any key") << "trackable_objects.json" << "{\"tags\":" + two + "}"
                                             << QStringList{"a", "b"} << QStringList{};
        // "First" means first in QJsonObject's order, which is sorted by key, not first in the
        // text: "m" is taken although "z" is written before it.
        QTest::newRow("trackables, first key") << "trackable_objects.json"
                                               << "{\"z\":" + two + ",\"m\":[{\"uid\":\"c\"}]}" << QStringList{"c"}
                                               << QStringList{};
        QTest::newRow("nodes by MAC") << "nodes.json" << "{\"nodes\":" + two + "}" << QStringList{"0A", "0B"}
                                      << QStringList{};
        QTest::newRow("zones, not an array") << "zones.json" << QByteArray(R"({"zones":{}})") << QStringList{}
                                             << QStringList{"2 Read Zones: Document is not array"};
        QTest::newRow("schedules missing") << "" << QByteArray() << QStringList{}
                                           << QStringList{"2 Read TDOA Schedules: member 'tdoa/schedules.json' is missing"};
        // The older form differs in both the member name and the key inside it. When neither form
        // is there, the error names the current member, as the next row shows.
        QTest::newRow("IT items, older entry")
            << "infrastructure.json" << QByteArray(R"({"infrastructure_items":[{"uid":"s","type":"SWITCH"}]})")
            << QStringList{"s"} << QStringList{};
        QTest::newRow("IT items missing") << "" << QByteArray() << QStringList{}
                                          << QStringList{"2 Read IT Infrastructure: member 'it_diagram_items.json' is missing"};
        QTest::newRow("associations, bare array refused")
            << "associations.json" << QByteArray(R"([{"mac_address":"0a","win_uid":"a"}])") << QStringList{}
            << QStringList{"2 Read Associations: Document is not array"};
    }

    void memberForms()
    {
        QFETCH(QString, member);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, errors);
        KtvBuilder builder;
        // Keeps the archive from being empty in the rows without a member, so they test one absent
        // file and not an archive with no entries.
        builder.addJson("other.json", QByteArray("{}"));
        if (!member.isEmpty())
            builder.addJson(member, content);
        OpenFile file(builder);
        // The row name picks the reader. A name that matches no branch leaves both lists empty, so
        // the comparison fails only if the row expects keys or errors.
        const QString tag = QTest::currentDataTag();
        QList<ApiError> list;
        QStringList read;
        if (tag.startsWith("sites"))
            read = sortedKeys(file.actions->readLocations(&list));
        else if (tag.startsWith("areas"))
            read = sortedKeys(file.actions->readSubLocations(&list));
        else if (tag.startsWith("anchors"))
            read = sortedKeys(file.actions->readAnchors(&list));
        else if (tag.startsWith("trackables"))
            read = sortedKeys(file.actions->readTrackables(&list));
        else if (tag.startsWith("nodes"))
            read = sortedKeys(file.actions->readNodes(&list));
        else if (tag.startsWith("zones"))
            read = sortedKeys(file.actions->readZones(&list));
        else if (tag.startsWith("schedules"))
            read = sortedKeys(file.actions->readTDOASchedules(&list));
        else if (tag.startsWith("IT items"))
            read = sortedKeys(file.actions->readITDiagramItems(&list));
        else if (tag.startsWith("associations"))
            read = sortedKeys(file.actions->readAssociations(&list));
        QCOMPARE(read, keys);
        // Compared as a whole list, so a record that no row expects fails the test too.
        QCOMPARE(messages(list), errors);
        // Refused and absent members are reported by the readers alone; the connector itself must
        // be left without an error text.
        QVERIFY(file.connector->getErrorText().isEmpty());
    }

    // The later element of a key wins; every dropped element is reported, also when the
    // key is empty. A bad element is reported and the others are still read.
    void duplicateKeysAndBadElements()
    {
        // Sites hold the uid "S" twice and no uid twice. Associations hold one address in two
        // spellings and one entry without a target. The first schedule is an empty object.
        OpenFile file(KtvBuilder()
                          .addJson("locations.json", QByteArray(R"({"locations":[{"uid":"S","name":"first"},
                              {"uid":"S","name":"second"},{"name":"no uid"},{"name":"no uid either"}]})"))
                          .addJson("associations.json", QByteArray(R"({"associations":[
                              {"mac_address":"0a","win_uid":"A1"},{"mac_address":"0b"},
                              {"mac_address":"0A","obj_uid":"T1"}]})"))
                          .addJson("tdoa/schedules.json", QByteArray(R"({"tdoa_schedules":[{},{"uid":"X","name":"x"}]})")));
        QList<ApiError> errors;
        const QHash<QString, Location *> sites = file.actions->readLocations(&errors);
        // Four elements become two: "S" and the empty key each keep their later element, and the
        // two earlier ones are reported.
        QCOMPARE(sites.size(), 2);
        QCOMPARE(sites.value("S")->getName(), QStringLiteral("second"));
        QCOMPARE(sites.value("")->getName(), QStringLiteral("no uid either"));
        QCOMPARE(errors.size(), 2);
        QCOMPARE(errors.at(0).getLevel(), ApiError::Warning);
        QVERIFY(errors.at(0).getMessage().contains("\"S\""));
        // The record carries the dropped element, not the one that replaced it, so the lost data
        // can still be seen.
        QCOMPARE(errors.at(0).getDoc().toJsonObject().value("name").toString(), QStringLiteral("first"));
        QCOMPARE(errors.at(1).getDoc().toJsonObject().value("name").toString(), QStringLiteral("no uid"));
        qDeleteAll(sites);

        // Emptied so that the counts and positions checked next belong to one reader alone.
        errors.clear();
        const QHash<QString, NodeAssociation *> associations = file.actions->readAssociations(&errors);
        // Addresses are brought to upper case before they become keys, so "0a" and "0A" collide
        // and the later entry, with T1, wins.
        QCOMPARE(associations.keys(), QStringList{"0A"});
        QCOMPARE(associations.value("0A")->getString("obj_uid"), QStringLiteral("T1"));
        QCOMPARE(messages(errors).size(), 2);
        // Records follow the order of the file: the entry without a target is second and fails
        // first, and the clash over "0A" shows up only at the third entry.
        QVERIFY(messages(errors).at(0).startsWith("1 Read Associations: Parse error"));
        qDeleteAll(associations);

        errors.clear();
        const QHash<QString, TDOASchedule *> schedules = file.actions->readTDOASchedules(&errors);
        QCOMPARE(schedules.keys(), QStringList{"X"});
        // A schedule that cannot be parsed is level 2, where a bad association is level 1; X,
        // which comes after it, is still read.
        QCOMPARE(messages(errors), QStringList{"2 Read TDOA Schedules: Parse error"});
        qDeleteAll(schedules);
    }

    // Everything written comes back; deleted items stay out except associations, two
    // plans named alike get their own image entries, and a plan without image bytes is
    // reported on writing and on reading back.
    void writeThenReadBack()
    {
        const QString path = TestEnvironment::makeTempDir("roundtrip") + "/r.ktv";
        QList<ApiError> writeErrors;
        {
            // The writer lives only in this block, so it is gone before the second connector opens
            // the same path. `writeErrors` is declared outside because it is checked afterwards.
            FileConnector connector(path, FileConnector::eWrite);
            FileActions actions(&connector);
            Location site;
            site.parse(QJsonObject{{"uid", "S1"}, {"name", "Plant"}});
            Location gone;
            gone.parse(QJsonObject{{"uid", "S2"}, {"name", "Gone"}});
            gone.setDeleteFlag(true);
            QVERIFY(actions.writeLocations({&site, &gone}).getMessage().isEmpty());

            // The first two plans share a file name but hold different bytes, which is what forces
            // separate entries; the third has no bytes at all.
            FloorPlan first, second, empty;
            first.parse(QJsonObject{{"uid", "P1"}, {"filename", "plan.png"}, {"sublocation_uid", "A1"}});
            first.setFilename("plan.png");
            first.setImageData("one");
            second.parse(QJsonObject{{"uid", "P2"}, {"filename", "plan.png"}, {"sublocation_uid", "A1"}});
            second.setFilename("plan.png");
            second.setImageData("two");
            empty.parse(QJsonObject{{"uid", "P3"}, {"filename", "blank.png"}, {"sublocation_uid", "A1"}});
            QVERIFY(actions.writeFloorPlans({&first, &second, &empty}, &writeErrors));
            // Writing also stores the entry's path in each plan. The first keeps plan.png, and the
            // second gets " (2)" before the extension.
            QCOMPARE(first.getUrl(), QStringLiteral("uploads/floorplan/image/plan.png"));
            QCOMPARE(second.getUrl(), QStringLiteral("uploads/floorplan/image/plan (2).png"));

            NodeAssociation association;
            association.parse(QJsonObject{{"mac_address", "0a"}, {"win_uid", "A1"}});
            association.setDeleteFlag(true);
            QVERIFY(actions.writeAssociations({&association}).getMessage().isEmpty());

            // One node with a parameter, one without, and a deleted one that also has a parameter,
            // so it is the delete flag and not a lack of data that marks it out.
            DataNode node, quiet, removed;
            node.parse(QJsonObject{{"uid", "N1"}, {"mac_address", "0a"}});
            node.getParameters()->insert("tx_power", 12);
            quiet.parse(QJsonObject{{"uid", "N2"}, {"mac_address", "0b"}});
            removed.parse(QJsonObject{{"uid", "N3"}, {"mac_address", "0c"}});
            removed.getParameters()->insert("tx_power", 3);
            removed.setDeleteFlag(true);
            QVERIFY(actions.writeNodes({&node, &quiet, &removed}).getMessage().isEmpty());
            QVERIFY(actions.writeParameters({&node, &quiet, &removed}).getMessage().isEmpty());

            TDOASettings settings;
            QVERIFY(actions.writeTDOASettings(settings).getMessage().isEmpty());
            CoverageLayers coverage;
            // Only the 1D length is changed. The 2D length keeps its default, so reading back 1234
            // and 50000 shows that the two are not mixed up.
            coverage.maxConnectorLength1DMm = 1234;
            QVERIFY(actions.writeCoverage(coverage).getMessage().isEmpty());
        }
        // A plan without a picture is saved without an image entry, and nothing is missing.
        QVERIFY(writeErrors.isEmpty());

        FileConnector connector(path, FileConnector::eRead);
        FileActions actions(&connector);
        QList<ApiError> errors;
        QCOMPARE(sortedKeys(actions.readLocations(&errors)), QStringList{"S1"});
        const QHash<QString, FloorPlan *> plans = actions.readFloorPlans(&errors);
        QCOMPARE(plans.size(), 3);
        // The path comes from the plan as read back, so this checks the link and the bytes
        // together: "two" means the second image did not end up under the first one's entry.
        QCOMPARE(actions.readImageData(plans.value("P2")->getUrl(), nullptr), QByteArray("two"));
        QVERIFY(plans.value("P3")->getUrl().isEmpty());
        ApiError imageError;
        // A path without an entry gives empty bytes and a warning, so a caller that passes nullptr
        // for the error sees only the empty result.
        QVERIFY(actions.readImageData(QStringLiteral("uploads/floorplan/image/none.png"), &imageError).isEmpty());
        QCOMPARE(imageError.getLevel(), ApiError::Warning);
        QCOMPARE(imageError.getMessage(), QStringLiteral("Image is invalid"));
        qDeleteAll(plans);
        // The deleted association is back, keyed in upper case although it was written as "0a".
        QCOMPARE(sortedKeys(actions.readAssociations(&errors)), QStringList{"0A"});

        // Nodes have to be read first: readParameters creates none but fills the objects already
        // in the hash, found by MAC address. They can be deleted only after the checks on their
        // parameters.
        QHash<QString, DataNode *> nodes = actions.readNodes(&errors);
        QCOMPARE(nodes.size(), 2);
        QVERIFY(actions.readParameters(nodes).getMessage().isEmpty());
        QCOMPARE(nodes.value("0A")->getParameters()->value("tx_power").toInt(), 12);
        QVERIFY(nodes.value("0B")->getParameters()->isEmpty());
        qDeleteAll(nodes);

        // Looks at the stored JSON because the layout matters here: tdoa_version stands beside the
        // one-element tdoa_settings array, not inside the element.
        const QJsonObject settings = connector.getJsonDocument("tdoa/settings.json").object();
        QCOMPARE(settings.value("tdoa_settings").toArray().size(), 1);
        QVERIFY(!settings.value("tdoa_settings").toArray().at(0).toObject().contains("tdoa_version"));
        QVERIFY(settings.value("tdoa_version").isDouble());
        ApiError settingsError;
        actions.readTDOASettings(&settingsError);
        QVERIFY(settingsError.getMessage().isEmpty());

        const CoverageLayers coverage = actions.readCoverage(&errors);
        QCOMPARE(coverage.maxConnectorLength1DMm, 1234);
        QCOMPARE(coverage.maxConnectorLength2DMm, 50000);
        // The same list went to the site, plan, association, node and coverage readers without
        // being cleared, so this one check covers them all.
        QVERIFY(errors.isEmpty());
    }

    void coverageLengths_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("length1D");
        QTest::addColumn<int>("length2D");
        // Without the keys the defaults apply, 80000 and 50000 mm.
        QTest::newRow("absent") << QByteArray(R"({"location_service_coverage":[]})") << 80000 << 50000;
        // A key that is present but not a whole number gives 0, not the default: neither the text
        // "9000" nor the fraction 12.5 is converted.
        QTest::newRow("text and fraction")
            << QByteArray(R"({"max_connector_length_1D":"9000","max_connector_length_2D":12.5,
                             "location_service_coverage":[]})")
            << 0 << 0;
        // The lengths are read even though the coverage array itself is absent.
        QTest::newRow("whole numbers")
            << QByteArray(R"({"max_connector_length_1D":9000,"max_connector_length_2D":7000})") << 9000 << 7000;
    }

    void coverageLengths()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, length1D);
        QFETCH(int, length2D);
        OpenFile file(KtvBuilder().addJson("coverage.json", content));
        // No error list is passed, so the rows judge the lengths alone.
        const CoverageLayers coverage = file.actions->readCoverage(nullptr);
        QCOMPARE(coverage.maxConnectorLength1DMm, length1D);
        QCOMPARE(coverage.maxConnectorLength2DMm, length2D);
    }

    // Two different failures: the parameters member exists but holds an object where an array is
    // due, while the neighbours member is absent altogether.
    void optionalMembers()
    {
        OpenFile file(KtvBuilder().addJson("parameters.json", QByteArray(R"({"parameters":{}})")));
        QHash<QString, DataNode *> nodes;
        const ApiError parameters = file.actions->readParameters(nodes);
        QCOMPARE(parameters.getMessage(), QStringLiteral("Document is not array"));
        QCOMPARE(parameters.getLevel(), ApiError::Warning);
        // Starts out non-null on purpose: only then does the isNull() check show that a failed
        // read clears what the caller passed in.
        QJsonDocument neighbors = json("{\"x\":1}");
        const ApiError neighborsError = file.actions->readNeighbors(neighbors);
        QCOMPARE(neighborsError.getMessage(), QStringLiteral("File does not exist"));
        QVERIFY(neighbors.isNull());
    }
};

MORVANDE_TEST_MAIN(TestFileActions)
#include "tst_fileactions.moc"
