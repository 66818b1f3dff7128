/*
 * Compares FileReadAhead, which hands out the members of a project file one by one, with
 * FileActions, which reads them directly. A table pairs a read lambda with a take lambda for each
 * member, and both reduce their result to an Outcome of plain strings, so a single test body can
 * compare members of quite different types. The project files are written while the table is
 * built; the rows carry only their paths. Separate tests cover handing a member over once,
 * dropping members that were not taken, and merging node parameters into a node that already holds
 * values.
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
#include "storage/filereadahead.h"
#include "support/ktvbuilder.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// What a reader gives for one member: the sorted keys of its items and its records.
struct Outcome {
    // Members without keyed items put other text here: a count for coverage and parameters, hex
    // bytes for images, the whole JSON for neighbors. Both sides of a pair must use the same form.
    QStringList keys;
    QStringList records;
};

// Turns errors into lines such as "2 name: message", in the order reported, so a comparison of two
// lists also checks the order. Other contents of an error are not compared.
QStringList records(const QList<ApiError> &errors)
{
    QStringList list;
    for (const ApiError &error : errors) {
        // Readers that give a single ApiError are wrapped as {e} even on success; dropping NoError
        // here makes such a success an empty list.
        if (error.getLevel() != ApiError::NoError)
            list << QStringLiteral("%1 %2: %3").arg(error.getLevel()).arg(error.getName(), error.getMessage());
    }
    return list;
}

// Consumes the items: they are deleted here, so a caller must not touch its hash's pointers
// afterwards.
template <class T>
Outcome outcome(const QHash<QString, T *> &items, const QList<ApiError> &errors)
{
    QStringList keys = items.keys();
    // QHash has no fixed order, and two hashes with equal keys may list them differently; without
    // sorting, equal results could compare as different.
    keys.sort();
    qDeleteAll(items);
    return {keys, records(errors)};
}

// A project with every member; some of them hold a bad element, a duplicate key or a
// wrong form, so that records come out as well as items.
KtvBuilder everyMember()
{
    KtvBuilder builder;
    // The odd elements are deliberate input for both readers: uid S1 occurs twice, plan F2 names
    // an image that is not added, one association has no win_uid, and one schedule is empty. The
    // image length of 16 takes in the literal's terminating zero, so its data holds a null byte as
    // well as a non-ASCII one.
    builder.addJson("locations.json", QByteArray(R"({"locations":[{"uid":"S1","name":"Plant"},{"uid":"S1","name":"again"}]})"))
        .addJson("sublocations.json", QByteArray(R"([{"uid":"A1","location_uid":"S1","name":"Hall"}])"))
        .addJson("floorplans.json", QByteArray(R"({"floorplans":[{"uid":"F1","sublocation_uid":"A1",
            "url":"uploads/floorplan/image/f1.png"},{"uid":"F2","url":"uploads/floorplan/image/gone.png"}]})"))
        .add("uploads/floorplan/image/f1.png", QByteArray("\x89PNG not really", 16))
        .addJson("win_anchors.json", QByteArray(R"({"win_anchors":[{"uid":"W1"},{"uid":"W2"}]})"))
        .addJson("trackable_objects.json", QByteArray(R"({"trackables":[{"uid":"T1"}]})"))
        .addJson("associations.json", QByteArray(R"({"associations":[{"mac_address":"0a","win_uid":"W1"},{"mac_address":"0b"}]})"))
        .addJson("nodes.json", QByteArray(R"({"nodes":[{"uid":"n1","mac_address":"0A"},{"uid":"n2","mac_address":"0B"}]})"))
        .addJson("parameters.json", QByteArray(R"({"parameters":[{"node_mac":"0A","plist":{"sf":7}}]})"))
        .addJson("neighbors.json", QByteArray(R"({"0A":["0B"]})"))
        .addJson("zones.json", QByteArray(R"({"zones":{}})"))
        .addJson("coverage.json", QByteArray(R"({"layers":[]})"))
        .addJson("it_diagram_items.json", QByteArray(R"({"it_diagram_items":[{"uid":"s","type":"SWITCH"}]})"))
        .addJson("tdoa/schedules.json", QByteArray(R"({"tdoa_schedules":[{},{"uid":"X","name":"x"}]})"))
        .addJson("tdoa/settings.json", QByteArray(R"({"lsb_version":3})"));
    return builder;
}

// The first image is in the project of everyMember(), the second is only named by plan F2, so one
// good read and one failure are compared. Both lambdas walk this list in the same order, which
// lines up their results.
const QStringList kImageUrls{"uploads/floorplan/image/f1.png", "uploads/floorplan/image/gone.png"};

using Reader = std::function<Outcome(FileActions &)>;
using Taker = std::function<Outcome(FileReadAhead &)>;

} // namespace

// Test data columns are kept as QVariant, which needs the function types declared as metatypes.
// The macro specialises a Qt template, so it has to stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Reader)
Q_DECLARE_METATYPE(Taker)

class TestFileReadAhead : public QObject
{
    Q_OBJECT
private slots:
    // Each member comes out of the read-ahead exactly as the member reader gives it: the
    // same items and the same records, in a good file, in a file without the member and
    // in a file that cannot be opened.
    void sameAsMemberReader_data()
    {
        // A row is a path and two functions; sameAsMemberReader() itself knows nothing of the
        // member's type.
        QTest::addColumn<QString>("file");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<Taker>("take");

        // A new member needs one entry with two lambdas that build their Outcome alike; the loop
        // below makes its rows.
        const struct {
            const char *name;
            Reader read;
            Taker take;
        } members[] = {
            {"sites", [](FileActions &a) { QList<ApiError> e; auto r = a.readLocations(&e); return outcome(r, e); },
             [](FileReadAhead &a) { QList<ApiError> e; auto r = a.takeLocations(&e); return outcome(r, e); }},
            {"areas", [](FileActions &a) { QList<ApiError> e; auto r = a.readSubLocations(&e); return outcome(r, e); },
             [](FileReadAhead &a) { QList<ApiError> e; auto r = a.takeSubLocations(&e); return outcome(r, e); }},
            {"plans", [](FileActions &a) { QList<ApiError> e; auto r = a.readFloorPlans(&e); return outcome(r, e); },
             [](FileReadAhead &a) { QList<ApiError> e; auto r = a.takeFloorPlans(&e); return outcome(r, e); }},
            {"anchors", [](FileActions &a) { QList<ApiError> e; auto r = a.readAnchors(&e); return outcome(r, e); },
             [](FileReadAhead &a) { QList<ApiError> e; auto r = a.takeAnchors(&e); return outcome(r, e); }},
            {"trackables",
             [](FileActions &a) { QList<ApiError> e; auto r = a.readTrackables(&e); return outcome(r, e); },
             [](FileReadAhead &a) { QList<ApiError> e; auto r = a.takeTrackables(&e); return outcome(r, e); }},
            {"associations",
             [](FileActions &a) { QList<ApiError> e; auto r = a.readAssociations(&e); return outcome(r, e); },
             [](FileReadAhead &a) { QList<ApiError> e; auto r = a.takeAssociations(&e); return outcome(r, e); }},
            {"nodes", [](FileActions &a) { QList<ApiError> e; auto r = a.readNodes(&e); return outcome(r, e); },
             [](FileReadAhead &a) { QList<ApiError> e; auto r = a.takeNodes(&e); return outcome(r, e); }},
            {"zones", [](FileActions &a) { QList<ApiError> e; auto r = a.readZones(&e); return outcome(r, e); },
             [](FileReadAhead &a) { QList<ApiError> e; auto r = a.takeZones(&e); return outcome(r, e); }},
            {"IT items",
             [](FileActions &a) { QList<ApiError> e; auto r = a.readITDiagramItems(&e); return outcome(r, e); },
             [](FileReadAhead &a) { QList<ApiError> e; auto r = a.takeITDiagramItems(&e); return outcome(r, e); }},
            {"schedules",
             [](FileActions &a) { QList<ApiError> e; auto r = a.readTDOASchedules(&e); return outcome(r, e); },
             [](FileReadAhead &a) { QList<ApiError> e; auto r = a.takeTDOASchedules(&e); return outcome(r, e); }},
            {"coverage",
             [](FileActions &a) {
                 QList<ApiError> e;
                 const CoverageLayers c = a.readCoverage(&e);
                 // Deleting the layers leaves the list of pointers at its old length, so size()
                 // may still be asked on the next line.
                 qDeleteAll(c.layers);
                 return Outcome{{QString::number(c.layers.size())}, records(e)};
             },
             [](FileReadAhead &a) {
                 QList<ApiError> e;
                 const CoverageLayers c = a.takeCoverage(&e);
                 qDeleteAll(c.layers);
                 return Outcome{{QString::number(c.layers.size())}, records(e)};
             }},
            {"settings",
             [](FileActions &a) {
                 // Settings have one error and no items to delete. Their keys are compared, not
                 // the values.
                 ApiError e;
                 const TDOASettings s = a.readTDOASettings(&e);
                 return Outcome{s.keys(), records({e})};
             },
             [](FileReadAhead &a) {
                 ApiError e;
                 const TDOASettings s = a.takeTDOASettings(&e);
                 return Outcome{s.keys(), records({e})};
             }},
            {"parameters",
             [](FileActions &a) {
                 // Only the number of records is compared here; how the values reach a node is
                 // covered by applyParameters().
                 QVector<FileActions::NodeParameterRecord> r;
                 const ApiError e = a.readParameterRecords(&r);
                 return Outcome{{QString::number(r.size())}, records({e})};
             },
             [](FileReadAhead &a) {
                 QVector<FileActions::NodeParameterRecord> r;
                 const ApiError e = a.takeParameters(&r);
                 return Outcome{{QString::number(r.size())}, records({e})};
             }},
            {"images",
             [](FileActions &a) {
                 QStringList got;
                 QList<ApiError> e;
                 for (const QString &url : kImageUrls) {
                     ApiError error;
                     // Hex keeps null and non-ASCII bytes intact in a string list. An entry is
                     // added even when the read failed, so position in the list still tells which
                     // url it belongs to.
                     got << QString::fromLatin1(a.readImageData(url, &error).toHex());
                     e << error;
                 }
                 return Outcome{got, records(e)};
             },
             [](FileReadAhead &a) {
                 QStringList got;
                 QList<ApiError> e;
                 for (const QString &url : kImageUrls) {
                     ApiError error;
                     QByteArray bytes;
                     // A false return means there is no result for this url. The text put in the
                     // outcome can't equal any hex string, so the comparison fails and shows the
                     // url. An image that was tried but is absent from the file must therefore
                     // return true and report through the error.
                     if (!a.takeImage(url, &bytes, &error))
                         return Outcome{{"not read ahead: " + url}, {}};
                     got << QString::fromLatin1(bytes.toHex());
                     e << error;
                 }
                 return Outcome{got, records(e)};
             }},
            {"neighbors",
             [](FileActions &a) {
                 QJsonDocument d;
                 const ApiError e = a.readNeighbors(d);
                 // The compact text holds the entire document, so for neighbors the values are
                 // compared too, not just keys or a count.
                 return Outcome{{QString::fromUtf8(d.toJson(QJsonDocument::Compact))}, records({e})};
             },
             [](FileReadAhead &a) {
                 QJsonDocument d;
                 const ApiError e = a.takeNeighbors(&d);
                 return Outcome{{QString::fromUtf8(d.toJson(QJsonDocument::Compact))}, records({e})};
             }},
        };

        // Qt Test runs the rows after this function has returned, so the files must outlive it.
        const QString dir = TestEnvironment::makeTempDir("readahead");
        const QString full = dir + "/full.ktv";
        const QString bare = dir + "/bare.ktv";
        // A failed write leaves the function here, before a row has been added.
        QVERIFY(everyMember().write(full));
        // A readable project whose only entry is one that none of the readers ask for.
        QVERIFY(KtvBuilder().addJson("other.json", QByteArray("{}")).write(bare));
        // Nothing is written at this path, so opening it fails for both readers.
        const QString missing = dir + "/missing.ktv";
        for (const auto &member : members) {
            // Fourteen members get three rows each and images get one, which makes 43 rows.
            QTest::addRow("%s, every member", member.name) << full << member.read << member.take;
            // Without plans no image is read ahead; the load reads such a url itself.
            if (QByteArray(member.name) == "images")
                continue;
            QTest::addRow("%s, no member", member.name) << bare << member.read << member.take;
            QTest::addRow("%s, no file", member.name) << missing << member.read << member.take;
        }
    }

    void sameAsMemberReader()
    {
        QFETCH(QString, file);
        QFETCH(Reader, read);
        QFETCH(Taker, take);
        // FileActions works through a pointer to the connector, so the connector is declared first
        // and destroyed last.
        FileConnector connector(file, FileConnector::eRead);
        FileActions actions(&connector);
        const Outcome expected = read(actions);
        // Built from the path alone, with no use of the connector above, so the two results are
        // obtained independently.
        FileReadAhead readAhead(file);
        const Outcome got = take(readAhead);
        // For an absent member or file the keys may say little; the records compared next then
        // show whether both report the same failure.
        QCOMPARE(got.keys, expected.keys);
        QCOMPARE(got.records, expected.records);
    }

    // A member is handed over once; what is never taken goes with the read-ahead, also
    // right after it was started.
    void takenOnceAndDisposed()
    {
        const QString path = TestEnvironment::makeTempDir("readahead") + "/p.ktv";
        QVERIFY(everyMember().write(path));
        {
            // Only the anchors are taken in this block. The other members are still held when it
            // ends, so the destructor has to dispose of them.
            FileReadAhead readAhead(path);
            QList<ApiError> errors;
            // Taken items belong to the caller, which is why they are deleted below and not by the
            // read-ahead.
            const QHash<QString, Anchor *> anchors = readAhead.takeAnchors(&errors);
            QCOMPARE(anchors.size(), 2);
            qDeleteAll(anchors);
            // The same error list is passed to both takes, so the check after this one shows that
            // neither the first nor the empty second one reported anything.
            QVERIFY(readAhead.takeAnchors(&errors).isEmpty());
            QVERIFY(errors.isEmpty());
        }
        { FileReadAhead untouched(path); }
    }

    // Parameters of one node fill its bag in file order: a later element's value of a key
    // wins, values already in the bag stay unless the file names them, and elements of
    // unknown nodes are passed over.
    void applyParameters_data()
    {
        QTest::addColumn<QVariantHash>("bag");
        // Holds just the array; applyParameters() wraps it as {"parameters":[...]} before writing.
        QTest::addColumn<QByteArray>("member");
        QTest::addColumn<QVariantHash>("expected");
        QTest::newRow("empty bag")
            << QVariantHash{} << QByteArray(R"([{"node_mac":"0A","plist":{"sf":7,"fw_str":"5.7"}}])")
            << QVariantHash{{"sf", 7}, {"fw_str", "5.7"}};
        // The file names only sf, which goes from 5 to 7; bat is not in the file and keeps 80.
        QTest::newRow("merged into a filled bag")
            << QVariantHash{{"sf", 5}, {"bat", 80}} << QByteArray(R"([{"node_mac":"0A","plist":{"sf":7}}])")
            << QVariantHash{{"sf", 7}, {"bat", 80}};
        // Both elements belong to 0A. The second changes sf from 7 to 9 but does not replace the
        // bag, so hw from the first one remains.
        QTest::newRow("later element wins")
            << QVariantHash{}
            << QByteArray(R"([{"node_mac":"0A","plist":{"sf":7,"hw":1}},{"node_mac":"0A","plist":{"sf":9}}])")
            << QVariantHash{{"sf", 9}, {"hw", 1}};
        // One element has a MAC address that is not in the hash and the other has none at all;
        // neither may change sf from 5.
        QTest::newRow("unknown node") << QVariantHash{{"sf", 5}}
                                      << QByteArray(R"([{"node_mac":"0B","plist":{"sf":7}},{"plist":{"sf":8}}])")
                                      << QVariantHash{{"sf", 5}};
    }

    void applyParameters()
    {
        QFETCH(QVariantHash, bag);
        QFETCH(QByteArray, member);
        QFETCH(QVariantHash, expected);
        const QString path = TestEnvironment::makeTempDir("parameters") + "/p.ktv";
        QVERIFY(KtvBuilder().addJson("parameters.json", "{\"parameters\":" + member + "}").write(path));
        // Lives on the stack and is only lent to the hash below, so nothing may delete it through
        // that pointer.
        DataNode node;
        for (auto it = bag.cbegin(); it != bag.cend(); ++it)
            node.getParameters()->insert(it.key(), it.value());
        // The node is given no MAC address of its own; the key alone ties it to 0A.
        QHash<QString, DataNode *> nodes{{"0A", &node}};

        FileConnector connector(path, FileConnector::eRead);
        FileActions actions(&connector);
        // Holds for each row, so an element of an unknown node must not be reported as an error
        // either.
        QCOMPARE(actions.readParameters(nodes).getLevel(), ApiError::NoError);
        // The cast picks the plain hash inside the parameter type, because QCOMPARE needs both
        // sides to have the same type.
        QCOMPARE(static_cast<const QVariantHash &>(*node.getParameters()), expected);
    }
};

MORVANDE_TEST_MAIN(TestFileReadAhead)
#include "tst_filereadahead.moc"
