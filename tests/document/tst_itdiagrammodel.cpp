/*
 * Exercises the diagram model through its public calls: naming, inserting, deleting, re-keying,
 * selecting and moving devices and cables. Tests build items with makeDevice and makeCable, load
 * them with setItems as server data or add them with insertItem as new ones, edit them, and then
 * read back the model's look-ups and item flags. That choice of entry matters, since a new item
 * vanishes on deletion while a loaded one is only flagged. Where notices matter, a DiagramEventLog
 * attached after the setup records what the edit under test announces.
 */
#include "document/itdiagrammodel.h"
#include "document/anchor.h"
#include "document/sublocation.h"
#include "support/itdiagramtesting.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <algorithm>
#include <QtTest>

namespace {
// A cable that has reached the server (no change flags) and a model holding it.
void commit(ITDiagramItem *item)
{
    // insertItem marks an item as inserted, and deleteItem would then drop it outright. With the
    // flags at zero it counts as known to the server, so a deletion has to keep it and flag it.
    item->setChangedFlags(0);
}
}

// Each test function builds its own model, so no state passes from one to the next; QtTest runs a
// test once for each row of the slot with the same name plus "_data". In the logged events code 0
// is a selection, 1 an insertion, 2 a removal and 3 an update.
class TestITDiagramModel : public QObject
{
    Q_OBJECT
private slots:
    void defaultNamesFollowTheHighestNumber_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("expected");
        // The prefix is matched without regard to case and a tail that is no number is skipped, so
        // 1, 7 and 12 are left and the answer is 12 + 1.
        QTest::newRow("mixed case and junk") << "SWITCH" << QStringList{"Switch 1", "switch 7", "Switch x", "Switch 12"}
                                             << "Switch 13";
        QTest::newRow("none yet") << "SWITCH" << QStringList{} << "Switch 1";
        QTest::newRow("other types do not count") << "INJECTOR" << QStringList{"Switch 4"} << "Injector 1";
        // 99999999999 does not fit a 32-bit int, so that name is passed over and the 2 decides:
        // the next name is "Splitter 3".
        QTest::newRow("number too large to read") << "SPLITTER" << QStringList{"Splitter 99999999999", "Splitter 2"}
                                                  << "Splitter 3";
        // 2147483647 can still be read as an int, but adding one to it cannot be done in an int.
        // The sum needs a wider type to give 2147483648 instead of overflowing.
        QTest::newRow("largest int") << "SPLITTER" << QStringList{"Splitter 2147483647"} << "Splitter 2147483648";
        QTest::newRow("cables have no default name") << "CABLE" << QStringList{} << "";
    }

    void defaultNamesFollowTheHighestNumber()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, names);
        QFETCH(QString, expected);
        ITDiagramModel model(nullptr, nullptr);
        int n = 0;
        for (const QString &name : names) {
            // A name starting with "Switch" is stored as a SWITCH whatever type the row asks
            // about. In the INJECTOR row "Switch 4" therefore belongs to another type, and the
            // numbering starts at 1.
            const QString itemType = name.startsWith("Switch", Qt::CaseInsensitive) ? "SWITCH" : type;
            // The counter gives the uids d0, d1 and so on, so no two names of a row compete for
            // the same key.
            model.insertItem(&model, makeDevice(itemType, QString("d%1").arg(n++), 0, 0, 0, name), false);
        }
        QCOMPARE(model.getDefaultName(type), expected);
    }

    void deletedDevicesStillCountForNames()
    {
        ITDiagramModel model(nullptr, nullptr);
        ITDiagramItem *old = makeDevice("SWITCH", "s", 0, 0, 0, "Switch 5");
        // Loading through setItems leaves the item without change flags, so the deletion below
        // only flags it. It stays in the table and its 5 still counts, which keeps a new switch
        // from reusing a name the server may still hold.
        model.setItems({{"s", old}});
        model.deleteItem(&model, old, false);
        QVERIFY(old->isDeleted());
        QCOMPARE(model.getDefaultName("SWITCH"), QString("Switch 6"));
    }

    void deletingADeviceTakesItsCablesFirst()
    {
        ITDiagramModel model(nullptr, nullptr);
        ITDiagramItem *sw = makeDevice("SWITCH", "s");
        ITDiagramItem *committed = makeCable("c1", {"SWITCH", "s"}, {"WIN_ANCHOR", "a"});
        ITDiagramItem *fresh = makeCable("c2", {"INJECTOR", "i"}, {"SWITCH", "s"});
        ITDiagramItem *other = makeCable("c3", {"INJECTOR", "i"}, {"WIN_ANCHOR", "a"});
        // The switch and two cables arrive as loaded items, while c2 is inserted as new. One
        // deletion thus has to handle both kinds of attached cable: c1 is flagged, c2 is removed.
        model.setItems({{"s", sw}, {"c1", committed}, {"c3", other}});
        model.insertItem(&model, fresh, false);
        // The log is attached after the insertion, so it holds nothing but what the deletion
        // announces.
        DiagramEventLog log(&model);
        QObject caller;

        model.deleteItem(&caller, sw, true);
        QCOMPARE(log.codes(), (QList<int>{2, 2, 2}));
        // The switch comes last, after both of its cables, so a listener never sees a cable whose
        // switch was already announced as removed. The caller is passed through as the sender.
        QCOMPARE(log.events.last(), (DiagramEvent{&caller, 2, sw}));
        // The never committed cable is looked up by uid and not through its pointer, because the
        // model destroys such items on deletion.
        QVERIFY(!model.findItemByUID("c2"));
        QVERIFY(committed->isDeleted());
        QVERIFY(sw->isDeleted());
        QVERIFY(!other->isDeleted());
        QVERIFY(model.hasFileChanges());
        QCOMPARE(log.entities.size(), 3);
        // Flagged items are still in the table but no longer listed for their area, which leaves
        // only the cable that does not touch the switch.
        QCOMPARE(model.getItemsByAreaUID("A"), QList<ITDiagramItem *>{other});
    }

    void deletingTheCurrentItemAnnouncesTheSelectionEvenWhenSilent()
    {
        ITDiagramModel model(nullptr, nullptr);
        ITDiagramItem *a = makeDevice("SWITCH", "a");
        ITDiagramItem *b = makeDevice("SWITCH", "b");
        model.insertItem(&model, a, false);
        model.insertItem(&model, b, false);
        model.setSelectedItems(&model, {a, b});
        DiagramEventLog log(&model);
        QObject caller;
        model.deleteItem(&caller, a, false);
        // Passing false holds back the removal notice (code 2), but the selection has changed, so
        // code 0 is still sent and names b, the item that is left.
        QCOMPARE(log.events, (QList<DiagramEvent>{{&caller, 0, b}}));
        QCOMPARE(model.getSelectedItems(), QList<ITDiagramItem *>{b});
    }

    void cablesReferringToEachOtherDoNotRecurse_data()
    {
        QTest::addColumn<bool>("committed");
        QTest::newRow("never committed") << false;
        QTest::newRow("committed") << true;
    }

    void cablesReferringToEachOtherDoNotRecurse()
    {
        QFETCH(bool, committed);
        ITDiagramModel model(nullptr, nullptr);
        // This cable names its own uid at both ends, and the next two name each other. The link
        // types say SWITCH, SPLITTER or INJECTOR although the targets are cables, so a search for
        // dependents by uid leads straight back to the start.
        ITDiagramItem *self = makeCable("self", {"SWITCH", "self"}, {"SWITCH", "self"});
        ITDiagramItem *ping = makeCable("ping", {"SPLITTER", "pong"}, {"WIN_ANCHOR", "a"});
        ITDiagramItem *pong = makeCable("pong", {"INJECTOR", "ping"}, {"WIN_ANCHOR", "a"});
        for (ITDiagramItem *cable : {self, ping, pong}) {
            model.insertItem(&model, cable, false);
            if (committed)
                commit(cable);
        }
        model.deleteItem(&model, self, true);
        // pong is not deleted by a call of its own: it has to go along with ping, whose uid it
        // refers to. A deletion that followed references without noticing items already being
        // deleted would go round between the two forever.
        model.deleteItem(&model, ping, true);
        // Committed cables survive with a flag and can be asked directly. The others are gone from
        // the model, so their pointers must not be followed and only the empty table is checked.
        if (committed) {
            for (ITDiagramItem *cable : {self, ping, pong})
                QVERIFY(cable->isDeleted());
        } else {
            QVERIFY(model.getAllItems().isEmpty());
        }
    }

    void aRingOfCablesIsRemovedOnce_data()
    {
        QTest::addColumn<bool>("committed");
        QTest::newRow("never committed") << false;
        QTest::newRow("committed") << true;
    }

    // c2 and c3 hang on c1 and on each other: deleting c1 reaches the second of them twice,
    // whichever comes first.
    void aRingOfCablesIsRemovedOnce()
    {
        QFETCH(bool, committed);
        ITDiagramModel model(nullptr, nullptr);
        ITDiagramItem *c1 = makeCable("c1", {"SWITCH", "s"}, {"WIN_ANCHOR", "a"});
        ITDiagramItem *c2 = makeCable("c2", {"SWITCH", "c1"}, {"INJECTOR", "c3"});
        ITDiagramItem *c3 = makeCable("c3", {"SWITCH", "c1"}, {"INJECTOR", "c2"});
        for (ITDiagramItem *cable : {c1, c2, c3}) {
            model.insertItem(&model, cable, false);
            if (committed)
                commit(cable);
        }
        DiagramEventLog log(&model);
        model.deleteItem(&model, c1, true);

        QCOMPARE(log.codes(), (QList<int>{2, 2, 2}));
        // Three removal codes could also be one cable announced three times, so the distinct items
        // are counted as well. The pointers are only compared, never followed, since uncommitted
        // cables no longer exist here.
        QSet<ITDiagramItem *> announced;
        for (const DiagramEvent &event : qAsConst(log.events))
            announced.insert(event.item);
        QCOMPARE(announced.size(), 3);
        QCOMPARE(log.entities, (QStringList{ITDiagramItem::TypeName, ITDiagramItem::TypeName, ITDiagramItem::TypeName}));
        // Committed cables stay in the table with their flag, and the never committed ones leave
        // it.
        QCOMPARE(model.getAllItems().size(), committed ? 3 : 0);
    }

    void aDeletionTheCommitConfirmedRemovesTheItem()
    {
        ITDiagramModel model(nullptr, nullptr);
        ITDiagramItem *sw = makeDevice("SWITCH", "s");
        ITDiagramItem *cable = makeCable("c", {"SWITCH", "s"}, {"WIN_ANCHOR", "a"});
        ITDiagramItem *loadedDeleted = makeDevice("INJECTOR", "i");
        // This device is already marked deleted when it is loaded, so the model has not seen a
        // deleteItem call for it before the confirming one below.
        loadedDeleted->setDeleteFlag(true);
        model.setItems({{"s", sw}, {"c", cable}, {"i", loadedDeleted}});
        model.deleteItem(&model, sw, true);
        // The switch was loaded, so its deletion flags it and its cable and removes neither. All
        // three items are still there to be committed.
        QCOMPARE(model.getAllItems().size(), 3);

        // The commit deletes each on the server, clears its flags and deletes it again.
        for (ITDiagramItem *item : {sw, cable, loadedDeleted}) {
            // The cleared change flags tell the confirming call from a repeated one: a deleted
            // item with nothing pending is removed, while one whose deletion is still pending
            // stays.
            item->setChangedFlags(0);
            model.deleteItem(&model, item, true);
        }
        QVERIFY(model.getAllItems().isEmpty());
    }

    void aCommittedItemIsOnlyFlagged()
    {
        ITDiagramModel model(nullptr, nullptr);
        ITDiagramItem *sw = makeDevice("SWITCH", "s");
        model.setItems({{"s", sw}});
        model.deleteItem(&model, sw, true);
        // The second call comes while the first deletion is still pending. It must not drop the
        // item, or there would be nothing left to tell the server about.
        model.deleteItem(&model, sw, true);
        QCOMPARE(model.findItemByUID("s"), sw);
        QVERIFY(sw->isDeleted());
        QVERIFY(model.hasSyncChanges());
    }

    // A switch and its cable, both on the server, deleted one after the other in either order,
    // as a selection of the two is: each is announced removed once and both stay flagged.
    void aSwitchAndItsCableAreDeletedOnceEach_data()
    {
        QTest::addColumn<bool>("switchFirst");
        QTest::newRow("switch, then cable") << true;
        QTest::newRow("cable, then switch") << false;
    }

    void aSwitchAndItsCableAreDeletedOnceEach()
    {
        QFETCH(bool, switchFirst);
        ITDiagramModel model(nullptr, nullptr);
        ITDiagramItem *sw = makeDevice("SWITCH", "SW1");
        // The other end, H2, is not in the model. A cable with an end that cannot be found must
        // still be deleted along with the switch it does know.
        ITDiagramItem *cable = makeCable("C0", {"SWITCH", "H2"}, {"SWITCH", "SW1"});
        model.setItems({{"SW1", sw}, {"C0", cable}});
        DiagramEventLog log(&model);
        const QList<ITDiagramItem *> order = switchFirst ? QList<ITDiagramItem *>{sw, cable}
                                                         : QList<ITDiagramItem *>{cable, sw};
        for (ITDiagramItem *item : order)
            model.deleteItem(&model, item, true);

        // Either way the cable goes first: a device takes its cables along before itself.
        QCOMPARE(log.events, (QList<DiagramEvent>{{&model, 2, cable}, {&model, 2, sw}}));
        // With the switch first, its deletion already covers the cable and the later call for the
        // cable adds nothing. With the cable first, the switch finds it flagged and does not
        // announce it again.
        QCOMPARE(log.entities.size(), 2);
        QVERIFY(sw->isDeleted() && cable->isDeleted());
        QCOMPARE(model.getAllItems().size(), 2);
    }

    void insertingKeepsEveryItem()
    {
        ITDiagramModel model(nullptr, nullptr);
        ITDiagramItem *first = makeDevice("SWITCH", "dup");
        ITDiagramItem *second = makeDevice("SWITCH", "dup");
        ITDiagramItem *unnamed = makeDevice("SWITCH", "");
        DiagramEventLog log(&model);
        model.insertItem(&model, first, true);
        model.insertItem(&model, second, true);
        model.insertItem(&model, unnamed, true);
        QCOMPARE(model.getAllItems().size(), 3);
        // The uid is the table's key, so a second item with a taken uid would push the first one
        // out. The first keeps "dup" and the newcomer gets a generated uid of 22 characters, under
        // which it can be found.
        QCOMPARE(model.findItemByUID("dup"), first);
        QCOMPARE(second->getUID().size(), 22);
        QCOMPARE(unnamed->getUID().size(), 22);
        QCOMPARE(model.findItemByUID(second->getUID()), second);

        // Inserting an item the model already holds changes nothing: no new uid, no second entry,
        // and no fourth insertion in the log.
        model.insertItem(&model, first, true);
        QCOMPARE(model.getAllItems().size(), 3);
        QCOMPARE(log.codes(), (QList<int>{1, 1, 1}));
        QVERIFY(first->isInserted() && model.hasFileChanges() && model.hasSyncChanges());
    }

    // The list of items holds exactly the table's items through every kind of edit: loaded
    // items first, inserted ones after them in the order they came, removed ones gone.
    void theListOfItemsFollowsTheModel()
    {
        // The table is a hash without a fixed order, so both sides are sorted by pointer before
        // they are compared. Duplicates stay in, so an item listed twice makes the comparison fail
        // too.
        const auto sameItems = [](const ITDiagramModel &model) {
            QVector<ITDiagramItem *> listed = model.getItemsInOrder();
            QList<ITDiagramItem *> stored = model.getAllItems().values();
            std::sort(listed.begin(), listed.end());
            std::sort(stored.begin(), stored.end());
            return listed.toList() == stored;
        };
        ITDiagramModel model(nullptr, nullptr);
        ITDiagramItem *sw = makeDevice("SWITCH", "s");
        ITDiagramItem *cable = makeCable("c", {"SWITCH", "s"}, {"WIN_ANCHOR", "a"});
        ITDiagramItem *other = makeDevice("INJECTOR", "i");
        model.setItems({{"s", sw}, {"c", cable}, {"i", other}});
        QVERIFY(sameItems(model));

        ITDiagramItem *first = makeDevice("SWITCH", "n1");
        // It has the same uid as first and is given a new one on insertion. The cable that follows
        // names n1 and so belongs to first, not to this switch.
        ITDiagramItem *second = makeDevice("SWITCH", "n1");
        ITDiagramItem *third = makeCable("n3", {"SWITCH", "n1"}, {"WIN_ANCHOR", "a"});
        for (ITDiagramItem *item : {first, second, third})
            model.insertItem(&model, item, false);
        model.insertItem(&model, first, false);
        QVERIFY(sameItems(model));
        // The first three places hold the loaded items, whose order comes from a hash and is not
        // checked. From the fourth on, the order of insertion must hold, and first must not appear
        // again after its repeated insertion.
        QCOMPARE(model.getItemsInOrder().mid(3), (QVector<ITDiagramItem *>{first, second, third}));

        // An inserted item and the cable that goes with it are removed at once; a committed
        // one is only flagged and stays.
        model.deleteItem(&model, first, false);
        QVERIFY(sameItems(model));
        QVERIFY(!model.getItemsInOrder().contains(third));
        commit(other);
        model.deleteItem(&model, other, false);
        QVERIFY(model.getItemsInOrder().contains(other));
        // Clearing the flags stands for the finished commit, after which the next deletion removes
        // the item from the table and from the ordered list.
        other->setChangedFlags(0);
        model.deleteItem(&model, other, true);
        QVERIFY(sameItems(model));
        QVERIFY(!model.getItemsInOrder().contains(other));

        // The item gets its new uid first, and reindex is then told the old one, which is the key
        // the table still holds it under.
        sw->setUID("s2");
        model.reindex(sw, "s");
        QVERIFY(sameItems(model));

        ITDiagramItem *fresh = makeDevice("SWITCH", "f");
        // A reload replaces the whole content, yet the cable is part of both the old and the new
        // table. The list must end up with these two items and no leftovers.
        model.setItems({{"f", fresh}, {"c", cable}});
        QCOMPARE(model.getItemsInOrder().size(), 2);
        QVERIFY(sameItems(model));
        model.insertItem(&model, makeDevice("SWITCH", "g"), false);
        QVERIFY(sameItems(model));
    }

    void insertVertexSplitsTheChosenSegment_data()
    {
        QTest::addColumn<QList<ITDiagram::Position>>("vertices");
        QTest::addColumn<int>("index");
        QTest::addColumn<QList<ITDiagram::Position>>("expected");
        // The only segment runs from (0, 0, 100) to (1001, 0, 300). Its middle is x = 500.5,
        // rounded to 501, while the height is not averaged but taken from the start of the
        // segment, so z is 100.
        QTest::newRow("no vertices, index ignored") << QList<ITDiagram::Position>{} << 5
                                                    << QList<ITDiagram::Position>{{501, 0, 100}};
        QTest::newRow("first segment") << QList<ITDiagram::Position>{{0, 2000, 7}} << 0
                                       << QList<ITDiagram::Position>{{0, 1000, 100}, {0, 2000, 7}};
        // Index 1 means the segment that starts at the first vertex. The middle of 0 and -3 is
        // -1.5, which becomes -1 as halves are rounded up, and z is the 7 of the vertex before it.
        QTest::newRow("between vertices") << QList<ITDiagram::Position>{{0, 2000, 7}, {-3, 2000, 9}} << 1
                                          << QList<ITDiagram::Position>{{0, 2000, 7}, {-1, 2000, 7}, {-3, 2000, 9}};
        // An index past the end means the last segment, from the last vertex to the second device:
        // x = 1001 / 2 gives 501, y = 1000, and z stays 7.
        QTest::newRow("at or beyond the end") << QList<ITDiagram::Position>{{0, 2000, 7}} << 4
                                              << QList<ITDiagram::Position>{{0, 2000, 7}, {501, 1000, 7}};
    }

    void insertVertexSplitsTheChosenSegment()
    {
        QFETCH(QList<ITDiagram::Position>, vertices);
        QFETCH(int, index);
        QFETCH(QList<ITDiagram::Position>, expected);
        ITDiagramModel model(nullptr, nullptr);
        // The two devices give the cable its end coordinates, as the cable itself stores only
        // references to them. The odd 1001 makes the rounding show.
        model.insertItem(&model, makeDevice("SWITCH", "s", 0, 0, 100), false);
        model.insertItem(&model, makeDevice("INJECTOR", "i", 1001, 0, 300), false);
        ITDiagramItem *cable = makeCable("c", {"SWITCH", "s"}, {"INJECTOR", "i"}, vertices);
        model.insertItem(&model, cable, false);
        DiagramEventLog log(&model);
        model.insertVertex(cable, index, true);
        QCOMPARE(cable->getLinkVertices(), expected);
        QCOMPARE(log.events, (QList<DiagramEvent>{{&model, 3, cable}}));
    }

    void insertVertexNeedsPlaceableEnds()
    {
        ITDiagramModel model(nullptr, nullptr);
        model.insertItem(&model, makeDevice("SWITCH", "s"), false);
        ITDiagramItem *cable = makeCable("c", {"SWITCH", "s"}, {"WIN_ANCHOR", "gone"});
        model.insertItem(&model, cable, false);
        // One end cannot be placed, so no middle can be worked out. The whole stored list is
        // compared, link points included, to show that nothing was written at all.
        const QVariantList before = cable->getPositions();
        model.insertVertex(cable, 0, true);
        QCOMPARE(cable->getPositions(), before);
    }

    void deleteVerticesByIndex()
    {
        ITDiagramModel model(nullptr, nullptr);
        ITDiagramItem *cable =
            makeCable("c", {"SWITCH", "s"}, {"INJECTOR", "i"}, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
        model.insertItem(&model, cable, false);
        // Indexes refer to the list as it was before the call, so 0 and 2 take out the vertices 1
        // and 3. Removing 0 first and then counting again would hit 4 instead. -1 and 9 lie
        // outside and are ignored.
        model.deleteVertices(cable, {0, 2, -1, 9}, false);
        QCOMPARE(cable->getLinkVertices(), (QList<ITDiagram::Position>{{2, 0, 0}, {4, 0, 0}}));
        // Repeated indexes are not merged: the first 0 removes vertex 2, the next removes 4 and
        // the third finds nothing left. It must not reach the link point stored behind the
        // vertices, which is checked below.
        model.deleteVertices(cable, {0, 0, 0}, false);
        QVERIFY(cable->getLinkVertices().isEmpty());
        QVERIFY((cable->getLinkPoint2() == ITDiagram::LinkPoint{"INJECTOR", "i"}));
    }

    void moveContentShiftsPositionsOfOneArea()
    {
        ITDiagramModel model(nullptr, nullptr);
        ITDiagramItem *sw = makeDevice("SWITCH", "s", 10, 20, 30);
        ITDiagramItem *cable = makeCable("c", {"SWITCH", "s"}, {"WIN_ANCHOR", "a"}, {{1, 2, 3}});
        ITDiagramItem *elsewhere = makeDevice("SWITCH", "t", 10, 20, 30);
        elsewhere->setAreaUID("B");
        model.setItems({{"s", sw}, {"c", cable}, {"t", elsewhere}});

        model.moveContent("A", "offset_y", 250);
        QCOMPARE(sw->getObjectPosition().y, 270);
        // Only the y of the vertex moves, 2 + 250 = 252. The link points share the list with the
        // vertices but are references, so they have to stay as they are.
        QCOMPARE(cable->getLinkVertices(), (QList<ITDiagram::Position>{{1, 252, 3}}));
        QVERIFY((cable->getLinkPoint1() == ITDiagram::LinkPoint{"SWITCH", "s"}));
        QCOMPARE(elsewhere->getObjectPosition().y, 20);
        QVERIFY(sw->isChanged() && cable->isChanged() && !elsewhere->isChanged());
        // Moving marks the items themselves as changed but does not raise the model's own mark for
        // file changes.
        QVERIFY(!model.hasFileChanges());

        model.moveContent("A", "offset_z", -30);
        QCOMPARE(sw->getObjectPosition().z, 0);
        // A key that is not one of the offsets moves nothing, so x is still 10.
        model.moveContent("A", "rotation", 5);
        QCOMPARE(sw->getObjectPosition().x, 10);
    }

    void areaListsDevicesBeforeCables()
    {
        ITDiagramModel model(nullptr, nullptr);
        QHash<QString, ITDiagramItem *> items;
        for (int i = 0; i < 5; ++i) {
            items.insert(QString("c%1").arg(i), makeCable(QString("c%1").arg(i), {"SWITCH", "s"}, {"WIN_ANCHOR", "a"}));
            items.insert(QString("d%1").arg(i), makeDevice("SPLITTER", QString("d%1").arg(i)));
        }
        // Five cables and five devices are loaded and one device is flagged, which leaves 4 + 5 =
        // 9 to list. The items come from a hash, so the order checked below has to be made by the
        // model.
        items.value("d3")->setDeleteFlag(true);
        model.setItems(items);
        const QList<ITDiagramItem *> listed = model.getItemsByAreaUID("A");
        QCOMPARE(listed.size(), 9);
        for (int i = 0; i < 4; ++i)
            QVERIFY(!listed.at(i)->isCable());
        for (int i = 4; i < 9; ++i)
            QVERIFY(listed.at(i)->isCable());
        QVERIFY(model.getItemsByAreaUID("B").isEmpty());
    }

    // The items of an area come from an index: every edit of the model that touches an
    // item's area (insert, a move to another area, deletion, an area's new uid, a reload)
    // must leave each area listing exactly its own items.
    void areaListsFollowTheEdits()
    {
        // Both helpers sort by pointer, so the checks are about which items an area holds and not
        // about their order.
        const auto listed = [](const ITDiagramModel &model, const QString &area) {
            QList<ITDiagramItem *> items = model.getItemsByAreaUID(area);
            std::sort(items.begin(), items.end());
            return items;
        };
        const auto sorted = [](QList<ITDiagramItem *> items) {
            std::sort(items.begin(), items.end());
            return items;
        };
        ITDiagramModel model(nullptr, nullptr);
        ITDiagramItem *sw = makeDevice("SWITCH", "s");
        ITDiagramItem *cable = makeCable("c", {"SWITCH", "s"}, {"WIN_ANCHOR", "a"});
        ITDiagramItem *other = makeDevice("INJECTOR", "i");
        other->setAreaUID("B");
        model.setItems({{"s", sw}, {"c", cable}, {"i", other}});
        QCOMPARE(listed(model, "A"), sorted({sw, cable}));
        QCOMPARE(listed(model, "B"), QList<ITDiagramItem *>{other});

        ITDiagramItem *fresh = makeDevice("SPLITTER", "p");
        fresh->setAreaUID("B");
        model.insertItem(&model, fresh, true);
        QCOMPARE(listed(model, "B"), sorted({other, fresh}));

        // Moved to another area, by an update and by an update notice.
        sw->setAreaUID("B");
        model.updateItem(&model, sw, false);
        QCOMPARE(listed(model, "A"), QList<ITDiagramItem *>{cable});
        QCOMPARE(listed(model, "B"), sorted({other, fresh, sw}));
        cable->setAreaUID("C");
        model.notifyITDiagramEvent(&model, eNotify::Update, cable);
        QVERIFY(listed(model, "A").isEmpty());
        QCOMPARE(listed(model, "C"), QList<ITDiagramItem *>{cable});

        // Deleted: an inserted item is gone, a committed one only flagged, and either leaves
        // its area's list.
        model.deleteItem(&model, fresh, false);
        commit(other);
        model.deleteItem(&model, other, false);
        QVERIFY(other->isDeleted());
        QCOMPARE(listed(model, "B"), QList<ITDiagramItem *>{sw});

        // The area got the server's uid; a re-keyed item stays in its area.
        SubLocation area;
        // Only the uid is needed here: reindex takes the new value from the object and the old one
        // from its second argument.
        area.insert("uid", "B-server");
        model.reindex(&area, "B");
        QVERIFY(listed(model, "B").isEmpty());
        QCOMPARE(listed(model, "B-server"), QList<ITDiagramItem *>{sw});
        // A flagged item is not listed but still belongs to the area, so it must get the new uid
        // as well. Its pending deletion would otherwise name an area that is gone.
        QCOMPARE(other->getAreaUID(), QString("B-server"));
        sw->setUID("s-server");
        model.reindex(sw, "s");
        QCOMPARE(listed(model, "B-server"), QList<ITDiagramItem *>{sw});
        // Moves the content by the new area uid, which shows that the switch can be reached under
        // it: x goes from 0 to 100.
        model.moveContent("B-server", "offset_x", 100);
        QCOMPARE(sw->getObjectPosition().x, 100);

        // The project read again: only the new items are listed.
        ITDiagramItem *reloaded = makeDevice("SWITCH", "s-server");
        reloaded->setAreaUID("B-server");
        model.setItems({{"s-server", reloaded}});
        QCOMPARE(listed(model, "B-server"), QList<ITDiagramItem *>{reloaded});
        QVERIFY(listed(model, "C").isEmpty());

        // An item the table holds under an older key is still the model's own.
        reloaded->setUID("renamed");
        model.insertItem(&model, reloaded, true);
        QCOMPARE(model.getAllItems().size(), 1);
        QCOMPARE(listed(model, "B-server"), QList<ITDiagramItem *>{reloaded});
    }

    void displayNames()
    {
        ITDiagramModel model(nullptr, nullptr);
        model.insertItem(&model, makeDevice("SWITCH", "s", 0, 0, 0, "Core"), false);
        model.insertItem(&model, makeDevice("INJECTOR", "i", 0, 0, 0, "PoE 1"), false);
        ITDiagramItem *cable = makeCable("c", {"SWITCH", "s"}, {"INJECTOR", "i"});
        // One end names the cable itself. A display name is built from the names of both ends, so
        // without a stop this would call itself forever. Only the half after the dash is checked,
        // as the first has no natural value.
        ITDiagramItem *loop = makeCable("loop", {"CABLE", "loop"}, {"SWITCH", "s"});
        model.insertItem(&model, cable, false);
        model.insertItem(&model, loop, false);
        QCOMPARE(model.getItemDisplayName(cable), QString("Core - PoE 1"));
        QCOMPARE(model.getItemDisplayName(model.findItemByUID("s")), QString("Core"));
        QCOMPARE(model.getItemDisplayName(ITDiagram::LinkPoint{"WIN_ANCHOR", "nobody"}), QString());
        // The cast selects the overload for items, since a bare nullptr does not say which one is
        // meant.
        QCOMPARE(model.getItemDisplayName(static_cast<ITDiagramItem *>(nullptr)), QString());
        QVERIFY(model.getItemDisplayName(loop).endsWith(" - Core"));
    }

    void updatesReachAttachedCables()
    {
        ITDiagramModel model(nullptr, nullptr);
        ITDiagramItem *sw = makeDevice("SWITCH", "s");
        ITDiagramItem *cable = makeCable("c", {"SWITCH", "s"}, {"WIN_ANCHOR", "a"});
        model.setItems({{"s", sw}, {"c", cable}});
        DiagramEventLog log(&model);
        QObject editor;
        model.updateItem(&editor, sw, true);
        // The switch comes first, then the cable attached to it, both with the editor as sender.
        // The cable is announced because its end may have moved, but only the switch was edited,
        // hence one entity notice and an unchanged cable.
        QCOMPARE(log.events, (QList<DiagramEvent>{{&editor, 3, sw}, {&editor, 3, cable}}));
        QCOMPARE(log.entities.size(), 1);
        QVERIFY(sw->isChanged() && !cable->isChanged());
    }

    void reindexRewritesReferencesAndKeys()
    {
        ITDiagramModel model(nullptr, nullptr);
        ITDiagramItem *sw = makeDevice("SWITCH", "local");
        ITDiagramItem *cable = makeCable("c", {"SWITCH", "local"}, {"WIN_ANCHOR", "a-old"});
        model.setItems({{"local", sw}, {"c", cable}});

        sw->setUID("server");
        model.reindex(sw, "local");
        QCOMPARE(model.findItemByUID("server"), sw);
        QVERIFY(!model.findItemByUID("local"));
        QVERIFY((cable->getLinkPoint1() == ITDiagram::LinkPoint{"SWITCH", "server"}));

        // Anchors are not items of the model, so there is no key to change. Only the cable ends
        // that refer to the old uid are rewritten.
        Anchor anchor;
        anchor.insert("uid", "a-new");
        model.reindex(&anchor, "a-old");
        QVERIFY((cable->getLinkPoint2() == ITDiagram::LinkPoint{"WIN_ANCHOR", "a-new"}));

        SubLocation area;
        area.insert("uid", "B");
        model.reindex(&area, "A");
        QCOMPARE(sw->getAreaUID(), QString("B"));
        // The new uids come from the server, so rewriting them is no edit by the user. Both flag
        // sets are joined so that a single bit in either fails the check; a change mark here would
        // send the items to the server again.
        QCOMPARE(sw->getChangedFlags() | cable->getChangedFlags(), 0);
    }

    // Look-ups by reference go through an index built on first use: every later edit of the
    // model must keep it right.
    void referencesFollowTheEdits()
    {
        ITDiagramModel model(nullptr, nullptr);
        ITDiagramItem *sw = makeDevice("SWITCH", "s");
        ITDiagramItem *cable = makeCable("c", {"SWITCH", "s"}, {"WIN_ANCHOR", "a"});
        model.setItems({{"s", sw}, {"c", cable}});
        // This first look-up is what builds the index. Without it the edits below would run before
        // there is an index to keep right, and the test would prove little.
        QCOMPARE(model.getDependentCables("a"), QList<ITDiagramItem *>{cable});

        // The end is changed on the cable directly, so the index learns of it through updateItem.
        // It must drop the entry for a as well as add the one for b.
        cable->setLinkPoint2({"WIN_ANCHOR", "b"});
        model.updateItem(&model, cable, false);
        QCOMPARE(model.getDependentCables("a"), QList<ITDiagramItem *>{});
        QCOMPARE(model.getDependentCables("b"), QList<ITDiagramItem *>{cable});

        Anchor anchor;
        anchor.insert("uid", "b-server");
        model.reindex(&anchor, "b");
        QCOMPARE(model.getDependentCables("b"), QList<ITDiagramItem *>{});
        QCOMPARE(model.getDependentCables("b-server"), QList<ITDiagramItem *>{cable});

        ITDiagramItem *fresh = makeCable("f", {"SWITCH", "s"}, {"WIN_ANCHOR", "b-server"});
        model.insertItem(&model, fresh, false);
        QCOMPARE(model.getDependentCables("b-server").size(), 2);
        sw->setUID("s-server");
        model.reindex(sw, "s");
        QCOMPARE(model.getDependentCables("s").size(), 0);
        QCOMPARE(model.getDependentCables("s-server").size(), 2);

        model.deleteItem(&model, fresh, false); // never committed: destroyed
        QCOMPARE(model.getDependentCables("b-server"), QList<ITDiagramItem *>{cable});
        // The anchor's removal reaches the cables that name its current uid, b-server. The
        // remaining cable was loaded, so it is flagged and not destroyed.
        model.onNotifyAnchorEvent(eNotify::Remove, &anchor);
        QVERIFY(cable->isDeleted());

        model.setItems({});
        QCOMPARE(model.getDependentCables("s-server"), QList<ITDiagramItem *>{});
    }

    void selection()
    {
        ITDiagramModel model(nullptr, nullptr);
        ITDiagramItem *a = makeDevice("SWITCH", "a");
        ITDiagramItem *b = makeDevice("SWITCH", "b");
        model.setItems({{"a", a}, {"b", b}});
        DiagramEventLog log(&model);
        // Selected with false, so a does not appear in the log, and the first event there belongs
        // to b.
        model.selectItem(&model, a, false);
        model.appendSelection(&model, b);
        // a is already selected, so the list keeps its order without a second entry, but a is
        // still announced.
        model.appendSelection(&model, a);
        QCOMPARE(model.getSelectedItems(), (QList<ITDiagramItem *>{a, b}));
        model.removeSelection(&model, a);
        // Removing an item that is no longer selected does nothing, which is why the log ends with
        // the one event for b.
        model.removeSelection(&model, a);
        QCOMPARE(model.getCurrentItem(), b);
        QCOMPARE(log.events, (QList<DiagramEvent>{{&model, 0, b}, {&model, 0, a}, {&model, 0, b}}));
    }

    void cancelProcessRemovesItemsBeingDrawnWithTheirCables()
    {
        ITDiagramModel model(nullptr, nullptr);
        ITDiagramItem *drawing = makeDevice("SWITCH", "new");
        drawing->setInProcessFlag(true);
        ITDiagramItem *cable = makeCable("c", {"SWITCH", "new"}, {"WIN_ANCHOR", "a"});
        // The cable carries the flag itself and also hangs on a device that carries it, so the
        // cancellation can reach it in two ways and must cope with it being gone already.
        cable->setInProcessFlag(true);
        ITDiagramItem *kept = makeDevice("SWITCH", "old");
        model.insertItem(&model, drawing, false);
        model.insertItem(&model, cable, false);
        model.insertItem(&model, kept, false);
        model.cancelProcess();
        // The kept switch is new and uncommitted too, but it is not in process, and that flag
        // alone decides what is cancelled.
        QCOMPARE(model.getAllItems().values(), QList<ITDiagramItem *>{kept});
    }
};

// The test class is declared in a .cpp file, so the code moc generates for Q_OBJECT has to be
// included here, after the class.
MORVANDE_TEST_MAIN(TestITDiagramModel)
#include "tst_itdiagrammodel.moc"
