/*
 * Checks that cables in the diagram model follow the anchors they end at. The diagram model is
 * handed the nodes model at construction; what that reports about an anchor comes out as events
 * for the cables naming its uid, while position, length and name are read from the anchor when
 * asked for.
 */
#include "document/anchor.h"
#include "document/itdiagrammodel.h"
#include "document/nodesmodel.h"
#include "support/itdiagramtesting.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QtTest>

namespace {
Anchor *makeAnchor(const QString &uid, double x, double y, double z)
{
    auto *anchor = new Anchor;
    anchor->insert("uid", uid);
    anchor->insert("loc_x", x);
    anchor->insert("loc_y", y);
    anchor->insert("loc_z", z);
    return anchor;
}
}

class TestITDiagramAnchors : public QObject
{
    Q_OBJECT
private slots:
    void cablesFollowTheirAnchors()
    {
        // Declared first so that it outlives the diagram model that points to it.
        NodesModel nodes;
        Anchor *anchor = makeAnchor("a", 0, 0, 0);
        nodes.insertAnchor(anchor, false);
        ITDiagramModel model(nullptr, &nodes);
        ITDiagramItem *attached = makeCable("c1", {"SWITCH", "s"}, {"WIN_ANCHOR", "a"});
        ITDiagramItem *other = makeCable("c2", {"SWITCH", "s"}, {"WIN_ANCHOR", "b"});
        model.setItems({{"c1", attached}, {"c2", other}});
        DiagramEventLog log(&model);

        // Only c1 ends at "a", so one event comes. Its flags stay 0 because the cable's own data
        // did not change.
        nodes.updateAnchor(anchor, true);
        QCOMPARE(log.events, (QList<DiagramEvent>{{&model, 3, attached}}));
        QVERIFY(log.entities.isEmpty());
        QCOMPARE(attached->getChangedFlags(), 0);

        log.events.clear();
        // The signal is emitted by hand, so the anchor itself stays in the nodes model.
        emit nodes.NotifyAnchorEvent(eNotify::Remove, anchor);
        QCOMPARE(log.events, (QList<DiagramEvent>{{&model, 2, attached}}));
        QVERIFY(attached->isDeleted());
        QVERIFY(!other->isDeleted());
    }

    void anchorEndsArePlacedAndNamed()
    {
        NodesModel nodes;
        Anchor *anchor = makeAnchor("a", 3000.4, 3999.5, 0);
        nodes.insertAnchor(anchor, false);
        ITDiagramModel model(nullptr, &nodes);
        model.insertItem(&model, makeDevice("SWITCH", "s", 0, 0, 0, "Core"), false);
        ITDiagramItem *cable = makeCable("c", {"SWITCH", "s"}, {"WIN_ANCHOR", "a"});
        model.insertItem(&model, cable, false);

        ITDiagram::Position at;
        QVERIFY(model.getLinkPosition({"WIN_ANCHOR", "a"}, at));
        // Coordinates are rounded, 3000.4 to 3000 and 3999.5 to 4000; with the switch at the
        // origin the length is then 5000.
        QVERIFY((at == ITDiagram::Position{3000, 4000, 0}));
        QCOMPARE(model.calcItemCableLength(cable), 5000);

        QCOMPARE(model.getItemDisplayName(cable), QString("Core - a"));
        // Each step adds a better label: uid, then MAC address, then name.
        anchor->insert("mac_address", "0011223344556677");
        QCOMPARE(model.getItemDisplayName(cable), QString("Core - 0011223344556677"));
        anchor->insert("name", "Hall 1");
        QCOMPARE(model.getItemDisplayName(cable), QString("Core - Hall 1"));

        // An anchor marked deleted has no position even though it is still stored, so the length
        // drops to 0.
        anchor->setDeleteFlag(true);
        QVERIFY(!model.getLinkPosition({"WIN_ANCHOR", "a"}, at));
        QCOMPARE(model.calcItemCableLength(cable), 0);
    }
};

MORVANDE_TEST_MAIN(TestITDiagramAnchors)
#include "tst_itdiagramanchors.moc"
