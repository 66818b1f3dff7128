/*
 * Checks the diagram item, whose state lives in a property bag: devices and cables share one
 * "positions" list, read as a place for a device and as two ends with vertices between them for a
 * cable. The tests cover the conversion of older JSON forms on parse, the setters and their
 * coordinate limits, and the values an item keeps after reading the bag. Those kept values must
 * match the bag after any write, including writes that go round the setters, and on a worker
 * thread as well as the GUI thread. Rule errors are held apart from the bag.
 */
#include "document/itdiagramitem.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QJsonDocument>
#include <QThread>

#include <memory>
#include <QtTest>

namespace {
// Text that is not valid JSON gives an empty object and no error, so a typo in a row shows up only
// through the comparison that uses it.
QJsonObject json(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// An entry of "positions" is either a reference to another item, built here, or a plain point,
// built by pos.
QVariantMap ref(const QString &type, const QString &uid)
{
    return {{"reference_type", type}, {"reference_uid", uid}};
}

QVariantMap pos(int x, int y, int z)
{
    return {{"x", x}, {"y", y}, {"z", z}};
}
}

class TestITDiagramItem : public QObject
{
    Q_OBJECT
private slots:
    void parseConvertsOlderForms_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // The older top-level name moves into "properties" and the single position becomes a list
        // of one. Keys the item does not know, such as "foo", must come through untouched.
        QTest::newRow("device with top-level name and position")
            << R"({"uid":"s1","type":"SWITCH","name":"Core","position":{"x":1000,"y":2000,"z":2500},"foo":1})"
            << R"({"uid":"s1","type":"SWITCH","properties":{"name":"Core"},"positions":[{"x":1000,"y":2000,"z":2500}],"foo":1})";
        // An empty top-level name is dropped and does not overwrite the stored one.
        QTest::newRow("empty top-level name keeps the stored one")
            << R"({"type":"INJECTOR","name":"","properties":{"name":"Kept","colour":"red"}})"
            << R"({"type":"INJECTOR","properties":{"name":"Kept","colour":"red"}})";
        QTest::newRow("current device form unchanged")
            << R"({"uid":"p","type":"SPLITTER","properties":{"name":"P"},"positions":[{"x":1,"y":2,"z":3}]})"
            << R"({"uid":"p","type":"SPLITTER","properties":{"name":"P"},"positions":[{"x":1,"y":2,"z":3}]})";
        // The link is flattened to first end, vertices, second end. The end type "WIN" becomes
        // "WIN_ANCHOR", coordinates missing from a vertex become null, and a cable's top-level
        // name is not carried over.
        QTest::newRow("old cable link")
            << R"({"uid":"c","type":"CABLE","name":"drop","link":{"point1":{"type":"WIN","uid":"a1"},
                  "vertices":[{"x":5,"y":6,"z":7},{"x":8}],"point2":{"type":"SWITCH","uid":"s1"}}})"
            << R"({"uid":"c","type":"CABLE","positions":[{"reference_type":"WIN_ANCHOR","reference_uid":"a1"},
                  {"x":5,"y":6,"z":7},{"x":8,"y":null,"z":null},{"reference_type":"SWITCH","reference_uid":"s1"}]})";
        // Missing ends still produce two entries with empty references, so the first and last
        // places in the list keep their meaning.
        QTest::newRow("old cable link without ends")
            << R"({"type":"CABLE","link":{}})"
            << R"({"type":"CABLE","positions":[{"reference_type":"","reference_uid":""},{"reference_type":"","reference_uid":""}]})";
    }

    void parseConvertsOlderForms()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        ITDiagramItem item;
        QVERIFY(item.parse(json(input)));
        const QJsonObject file = item.collect(IConnector::ProjectFile);
        QCOMPARE(file, json(expected));
        // The three targets get the same object, so a difference between server and file forms
        // would show here.
        QCOMPARE(item.collect(IConnector::ServerUpdate), file);
        QCOMPARE(item.collect(IConnector::ServerInsert), file);
    }

    void pathsTypeNameAndSet()
    {
        ITDiagramItem item;
        item.parse(json(R"({"uid":"u1","type":"SWITCH","properties":{"name":"A"}})"));
        item.setUpdateFlag(true);
        QCOMPARE(item.getItemPath(), QString("api/it_diagram_items/u1"));
        QCOMPARE(item.getUpdatePath(), item.getItemPath());
        QCOMPARE(item.getDeletePath(), item.getItemPath());
        QCOMPARE(item.getCollectionPath(), QString("api/it_diagram_items/"));
        QCOMPARE(item.getTypeName(), QString("IT Diagram Item"));

        ITDiagramItem answer;
        answer.parse(json(R"({"uid":"server","type":"CABLE","properties":{"name":"B"}})"));
        // Only the uid is taken from the answer; name, type and the changed flag stay. This
        // differs from set in the base class, which replaces the whole bag.
        item.set(&answer);
        QCOMPARE(item.getUID(), QString("server"));
        QCOMPARE(item.getName(), QString("A"));
        QCOMPARE(item.getType(), QString("SWITCH"));
        QVERIFY(item.isChanged());
    }

    void cableGeometry()
    {
        ITDiagramItem cable;
        cable.setType("CABLE");
        // The first and last entries are the ends and those between are vertices, so four entries
        // give two vertices.
        cable.setPositions({ref("SWITCH", "s"), pos(1, 1, 1), pos(2, 2, 2), ref("WIN_ANCHOR", "a")});
        const QList<ITDiagram::Position> vertices = cable.getLinkVertices();
        QCOMPARE(vertices.size(), 2);
        QVERIFY((vertices.at(1) == ITDiagram::Position{2, 2, 2}));
        QVERIFY((cable.getLinkPoint1() == ITDiagram::LinkPoint{"SWITCH", "s"}));
        QVERIFY((cable.getLinkPoint2() == ITDiagram::LinkPoint{"WIN_ANCHOR", "a"}));

        // An empty vertex list removes the middle and keeps both ends.
        cable.setLinkVertices({});
        QCOMPARE(cable.getPositions(), (QVariantList{ref("SWITCH", "s"), ref("WIN_ANCHOR", "a")}));
    }

    void cableBeingDrawn()
    {
        ITDiagramItem cable;
        cable.setType("CABLE");
        cable.setLinkPoint1({"SWITCH", "s"});
        QVERIFY((cable.getLinkPoint2() == ITDiagram::LinkPoint{}));
        // The second end is not known yet, so an invalid value holds its place. Without it the
        // vertex would be last in the list and be read as the end.
        cable.setLinkVertices({{10, 20, 30}});
        QCOMPARE(cable.getPositions().size(), 3);
        QVERIFY(!cable.getPositions().last().isValid());
        // The placeholder is saved as null.
        QCOMPARE(QJsonValue::fromVariant(cable.getPositions()).toArray().last(), QJsonValue(QJsonValue::Null));
        // Setting the end replaces the placeholder and adds no fourth entry.
        cable.setLinkPoint2({"INJECTOR", "i"});
        QCOMPARE(cable.getPositions(), (QVariantList{ref("SWITCH", "s"), pos(10, 20, 30), ref("INJECTOR", "i")}));

        ITDiagramItem empty;
        // With neither end known there are placeholders on both sides of the vertex, hence three
        // entries.
        empty.setLinkVertices({{1, 2, 3}});
        QCOMPARE(empty.getPositions().size(), 3);
        QVERIFY(!empty.getPositions().first().isValid());
    }

    void objectPosition()
    {
        ITDiagramItem device;
        QVERIFY(!device.hasObjectPosition());
        // A reference to another item counts as a position just as a point does.
        device.setObjectPosition(QString("WIN_ANCHOR"), QString("a"));
        QVERIFY(device.hasObjectPosition());
        device.setObjectPosition(1, 2, 3);
        QCOMPARE(device.getPositions(), QVariantList{pos(1, 2, 3)});

        // Fractions are rounded with halves going up: 1500.5 becomes 1501, and -2.5 below becomes
        // -2.
        device.setObjectCoord("z", 1500.5);
        const ITDiagram::ObjectPosition p = device.getObjectPosition();
        QCOMPARE(p.x, 1);
        QCOMPARE(p.y, 2);
        QCOMPARE(p.z, 1501);

        device.setObjectY(-2.5);
        QCOMPARE(device.getObjectPosition().y, -2);

        ITDiagram::ObjectPosition reference;
        reference.type = "SWITCH";
        reference.uid = "s";
        // Given a type and uid, the position is stored as a reference and the coordinates are left
        // out, so this 99 must not appear.
        reference.x = 99;
        device.setObjectPosition(reference);
        QCOMPARE(device.getPositions(), QVariantList{ref("SWITCH", "s")});
        QVERIFY(device.hasObjectPosition());
    }

    void coordinateSettersRefuseWhatIsNotAPlanCoordinate_data()
    {
        QTest::addColumn<double>("value");
        QTest::newRow("NaN") << qQNaN();
        QTest::newRow("infinity") << qInf();
        QTest::newRow("beyond the plan") << 2.5e9;
        // Just past the lower limit of -2000000000, where the row above is well past the upper
        // one.
        QTest::newRow("below the plan") << -2.000001e9;
    }

    void coordinateSettersRefuseWhatIsNotAPlanCoordinate()
    {
        QFETCH(double, value);
        ITDiagramItem device;
        device.setObjectPosition(1, 2, 3);
        // A refused value leaves the old coordinate in place, and both ways of setting one have to
        // refuse it. NaN and infinity have no integer form, so they must be caught before any
        // conversion.
        device.setObjectX(value);
        device.setObjectCoord("z", value);
        QCOMPARE(device.getPositions(), QVariantList{pos(1, 2, 3)});
    }

    void integerSettersRefuseBeyondThePlan()
    {
        ITDiagramItem cable;
        cable.setPositions({ref("SWITCH", "s"), ref("SWITCH", "t")});
        // 2100000000 fits an int but lies beyond the plan. One bad vertex refuses the whole list:
        // the valid first vertex is not stored either, and the size stays 2.
        cable.setLinkVertices({{0, 0, 0}, {2100000000, 0, 0}});
        QCOMPARE(cable.getPositions().size(), 2);
        // The refusal must also leave the reference standing in the first place.
        cable.setObjectPosition(0, -2100000000, 0);
        QCOMPARE(cable.getPositions().first(), QVariant(ref("SWITCH", "s")));
    }

    void storedCoordinatesReadClamped()
    {
        ITDiagramItem device;
        device.parse(json(R"({"positions":[{"x":1e300,"y":-7.5,"z":"high"}]})"));
        const ITDiagram::ObjectPosition p = device.getObjectPosition();
        // Reading is more lenient than setting: 1e300 is clamped to the limit and a text reads as
        // 0.
        QCOMPARE(p.x, 2000000000);
        QCOMPARE(p.y, -7);
        QCOMPARE(p.z, 0);
        // What was read is kept for saving.
        QCOMPARE(device.collect(IConnector::ProjectFile).value("positions").toArray().first().toObject().value("x"),
                 QJsonValue(1e300));
    }

    // The ends of an item are kept once read: every way the bag can change under them must be
    // seen on the next read, on the GUI thread and on a worker thread alike.
    void keptEndsFollowTheBag()
    {
        ITDiagramItem cable;
        cable.setType(ITDiagramItem::Cable);
        cable.setLinkPoint1({"SWITCH", "s"});
        cable.setLinkPoint2({"WIN_ANCHOR", "a"});
        // This read matters: it makes the item keep its ends, so the changes below can reveal a
        // stale value.
        QVERIFY((cable.getLinkPoint1() == ITDiagram::LinkPoint{"SWITCH", "s"}));

        cable.setLinkPoint1({"INJECTOR", "i"});
        QVERIFY((cable.getLinkPoint1() == ITDiagram::LinkPoint{"INJECTOR", "i"}));
        // The vertex moves the second end from index 1 to index 2, and the kept end still has to
        // be right.
        cable.setLinkVertices({{5, 6, 7}});
        QVERIFY((cable.getLinkPoint2() == ITDiagram::LinkPoint{"WIN_ANCHOR", "a"}));

        // Straight into the bag, and the list taken, changed and put back.
        cable.insert("positions", QVariantList{QVariantMap{{"reference_type", "SPLITTER"}, {"reference_uid", "p"}},
                                               QVariantMap{{"reference_type", "SWITCH"}, {"reference_uid", "t"}}});
        QVERIFY((cable.getLinkPoint1() == ITDiagram::LinkPoint{"SPLITTER", "p"}));
        // The list is a separate value; changing it does nothing to the item until setPositions
        // puts it back.
        QVariantList positions = cable.getPositions();
        positions.last() = QVariantMap{{"reference_type", "WIN_ANCHOR"}, {"reference_uid", "b"}};
        cable.setPositions(positions);
        QVERIFY((cable.getLinkPoint2() == ITDiagram::LinkPoint{"WIN_ANCHOR", "b"}));
        // Subscripting hands out a reference, so this write passes no setter. A list of one entry
        // has a first end and an empty second one.
        cable["positions"] = QVariantList{QVariantMap{{"reference_type", "SWITCH"}, {"reference_uid", "u"}}};
        QVERIFY((cable.getLinkPoint1() == ITDiagram::LinkPoint{"SWITCH", "u"}));
        QVERIFY((cable.getLinkPoint2() == ITDiagram::LinkPoint{}));
        cable.remove("positions");
        QVERIFY((cable.getLinkPoint1() == ITDiagram::LinkPoint{}));

        // Read again from the server's or a file's form.
        QVERIFY(cable.parse(QJsonDocument::fromJson(R"({"type": "CABLE", "link": {"point1": {"type": "WIN", "uid": "w"},
            "vertices": [], "point2": {"type": "SWITCH", "uid": "v"}}})").object()));
        QVERIFY((cable.getLinkPoint1() == ITDiagram::LinkPoint{"WIN_ANCHOR", "w"}));
        QVERIFY((cable.getLinkPoint2() == ITDiagram::LinkPoint{"SWITCH", "v"}));

        // A device moved, and a copy of the item read after its source changed.
        ITDiagramItem device;
        device.setObjectPosition(10, 20, 30);
        QCOMPARE(device.getObjectPosition().x, 10);
        QVERIFY(device.hasObjectPosition());
        // Made after the ends were read, so the copy may hold kept values too; they have to stay
        // at 20 when the source moves to 50.
        ITDiagramItem copy(device);
        device.setObjectPosition(40, 50, 60);
        QCOMPARE(device.getObjectPosition().y, 50);
        QCOMPARE(copy.getObjectPosition().y, 20);
        // Going from a point to a reference must also clear the kept coordinates, so x reads 0.
        device.setObjectPosition("SWITCH", "s");
        QCOMPARE(device.getObjectPosition().uid, QString("s"));
        QCOMPARE(device.getObjectPosition().x, 0);

        // A transfer's worker thread reads the same and leaves the kept ends right.
        ITDiagram::LinkPoint fromWorker;
        // The lambda works on locals by reference. That is sound because the main thread waits for
        // the worker to finish before it reads them.
        std::unique_ptr<QThread> worker(QThread::create([&] {
            cable.setLinkPoint2({"SPLITTER", "q"});
            fromWorker = cable.getLinkPoint2();
        }));
        worker->start();
        QVERIFY(worker->wait(10000));
        QVERIFY((fromWorker == ITDiagram::LinkPoint{"SPLITTER", "q"}));
        QVERIFY((cable.getLinkPoint2() == ITDiagram::LinkPoint{"SPLITTER", "q"}));
    }

    // The facts a bill keeps hold exactly as long as the bag they were read from.
    void billFactsFollowTheBag()
    {
        using Kind = ITDiagramItem::Kind;
        ITDiagramItem item;
        item.setType(ITDiagramItem::Switch);
        QCOMPARE(item.billFacts().kind, Kind::Switch);
        // A switch has no cable ends, so there is nothing to point to; callers have to test ends
        // before following it.
        QVERIFY(!item.billFacts().ends);

        item.setType(ITDiagramItem::Cable);
        item.setLinkPoint1({"SWITCH", "s"});
        item.setLinkPoint2({"WIN_ANCHOR", "a"});
        ITDiagramItem::Facts facts = item.billFacts();
        QCOMPARE(facts.kind, Kind::Cable);
        QVERIFY(!facts.inProcess);
        QVERIFY(facts.ends);
        QVERIFY((facts.ends->last == ITDiagram::LinkPoint{"WIN_ANCHOR", "a"}));

        // Every way into the bag: its setters, the hash's own writers, a parse, an assignment.
        item.setInProcessFlag(true);
        QVERIFY(item.billFacts().inProcess);
        // Written through the hash's own reference, past setInProcessFlag, after the facts were
        // read with the flag set.
        item["in_process"] = false;
        QVERIFY(!item.billFacts().inProcess);
        // The text is put together at run time, so the kind has to be found by comparing
        // characters and not by shared string data.
        item.insert("type", QString("INJ") + "ECTOR");
        QCOMPARE(item.billFacts().kind, Kind::Injector);
        // An item without a type is of kind Other.
        item.remove("type");
        QCOMPARE(item.billFacts().kind, Kind::Other);
        QVERIFY(item.parse(QJsonDocument::fromJson(R"({"type": "CABLE", "positions": [
            {"reference_type": "SPLITTER", "reference_uid": "p"}, {"reference_type": "SWITCH", "reference_uid": "t"}]})")
                                   .object()));
        facts = item.billFacts();
        QCOMPARE(facts.kind, Kind::Cable);
        QVERIFY((facts.ends->first == ITDiagram::LinkPoint{"SPLITTER", "p"}));
        ITDiagramItem splitter;
        splitter.setType(ITDiagramItem::Splitter);
        // Assignment replaces the bag, so facts read from the former cable must not survive it.
        item = splitter;
        QCOMPARE(item.billFacts().kind, Kind::Splitter);

        // A copy keeps facts and ends of its own, whatever its source does afterwards.
        item.setType(ITDiagramItem::Cable);
        item.setLinkPoint1({"SWITCH", "s"});
        // Reading before the copy gives the source kept facts and ends at the moment it is copied.
        QVERIFY(item.billFacts().ends);
        const ITDiagramItem copy(item);
        item.setLinkPoint1({"INJECTOR", "i"});
        item.setInProcessFlag(true);
        QVERIFY((item.billFacts().ends->first == ITDiagram::LinkPoint{"INJECTOR", "i"}));
        QVERIFY(item.billFacts().inProcess);
        facts = copy.billFacts();
        // The facts must lead to the copy's own ends and not to those of the source, which have
        // changed since.
        QCOMPARE(facts.ends, copy.keptEnds());
        QVERIFY((facts.ends->first == ITDiagram::LinkPoint{"SWITCH", "s"}));
        QVERIFY(!facts.inProcess);

        // A worker thread reads the bag itself, and its change is seen on the GUI thread.
        ITDiagramItem::Facts fromWorker;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            item.setType(ITDiagramItem::Switch);
            fromWorker = item.billFacts();
        }));
        worker->start();
        QVERIFY(worker->wait(10000));
        QCOMPARE(fromWorker.kind, Kind::Switch);
        // The ends entries are still in the bag, but a switch reports none: the kind decides.
        QVERIFY(!fromWorker.ends);
        // The GUI thread had read this item as a cable, so its kept facts must give way to the
        // change made on the worker.
        QCOMPARE(item.billFacts().kind, Kind::Switch);
    }

    void nameAndInProcess()
    {
        ITDiagramItem device;
        device.parse(json(R"({"properties":{"colour":"red"}})"));
        // The name is merged into "properties", so the other entries there, such as the colour,
        // survive.
        device.setName("Rack");
        QCOMPARE(device.value("properties").toMap(), (QVariantMap{{"colour", "red"}, {"name", "Rack"}}));
        device.setInProcessFlag(true);
        QVERIFY(device.getInProcessFlag());
        // Switching the flag off removes the key and does not store false, so an unset flag leaves
        // nothing in the saved form.
        device.setInProcessFlag(false);
        QVERIFY(!device.contains("in_process"));
    }

    void errorTexts()
    {
        ITDiagramItem cable;
        // Three bits are raised but two texts come back, so the number of texts cannot be used to
        // count the bits.
        cable.setErrors(0x1 | 0x100 | 0x200);
        QCOMPARE(cable.getDisplayErrors(),
                 (QStringList{"An anchor cannot have more than 1 connection to a switch or an injector.",
                              "A splitter cannot have more than 3 connections."}));
        cable.setErrors(0);
        // Adding keeps what is already set: 0x10 and 0x4 give 0x14, whereas setErrors above
        // replaces the whole set.
        cable.addErrors(0x10);
        cable.addErrors(0x4);
        QCOMPARE(cable.getErrors(), 0x14);
        QCOMPARE(cable.getDisplayErrors().size(), 2);
        // The rule bits live beside the bag and the base's own error bits.
        QVERIFY(!cable.collect(IConnector::ProjectFile).contains("errors"));
        // The item's getErrors hides the one in the base. Reading through a base reference reaches
        // the base's own bits, which stay 0 while the item holds 0x14.
        QCOMPARE(static_cast<const IProperties &>(cable).getErrors(), 0);
    }
};

MORVANDE_TEST_MAIN(TestITDiagramItem)
#include "tst_itdiagramitem.moc"
