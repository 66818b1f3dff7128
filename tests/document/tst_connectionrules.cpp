/*
 * Tests how ITDiagramModel judges the cables between devices and how it measures a cable. Cables
 * written as short texts are put into a model, validateCables() runs for the whole project or for
 * one area, and the error bits left on each cable are compared with the expected ones. The same
 * rows feed both kinds of check, which therefore must agree. Further tests change cables between
 * checks, by moving, deleting or marking them as being drawn, and the last ones cover
 * calcItemCableLength().
 */
#include "document/itdiagrammodel.h"
#include "support/itdiagramtesting.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QtTest>

namespace {
// "WIN_ANCHOR:a SWITCH:s" is a cable between anchor a and switch s.
ITDiagram::LinkPoint endOf(const QString &text)
{
    // value() gives an empty string for a part that is not there, and "SWITCH:" splits into
    // "SWITCH" and an empty identifier, which the "empty end" row relies on.
    const QStringList parts = text.split(':');
    return {parts.value(0), parts.value(1)};
}
}

class TestConnectionRules : public QObject
{
    Q_OBJECT
private slots:
    // bits[i] belongs to cables[i]. A rule broken at an end point marks the cables that meet there
    // and not just the last one added: in the first row both cables at anchor a get 0x1.
    void cablesGetTheBitsOfBothEnds_data()
    {
        QTest::addColumn<QStringList>("cables");
        QTest::addColumn<QList<int>>("bits");
        QTest::newRow("anchor fed by a switch and an injector")
            << QStringList{"WIN_ANCHOR:a SWITCH:s", "INJECTOR:i WIN_ANCHOR:a"} << QList<int>{0x1, 0x1};
        // Only one of the three cables comes from a switch, so 0x1 stays clear and the number of
        // connections alone gives 0x2.
        QTest::newRow("anchor with three connections")
            << QStringList{"WIN_ANCHOR:a SWITCH:s", "WIN_ANCHOR:a SPLITTER:p", "WIN_ANCHOR:a WIN_ANCHOR:b"}
            << QList<int>{0x2, 0x2, 0x2};
        QTest::newRow("injector to injector") << QStringList{"INJECTOR:i INJECTOR:j"} << QList<int>{0x10};
        // The injector is the first end of one cable and the second end of the other; both count,
        // so the direction in which a cable is written makes no difference.
        QTest::newRow("injector with two switches")
            << QStringList{"INJECTOR:i SWITCH:s", "SWITCH:t INJECTOR:i"} << QList<int>{0x8, 0x8};
        QTest::newRow("injector with two anchors")
            << QStringList{"INJECTOR:i WIN_ANCHOR:a", "INJECTOR:i WIN_ANCHOR:b"} << QList<int>{0x4, 0x4};
        QTest::newRow("injector with two splitters")
            << QStringList{"INJECTOR:i SPLITTER:p", "INJECTOR:i SPLITTER:q"} << QList<int>{0x20, 0x20};
        // No kind occurs twice, so the bits for two anchors (0x4), two switches (0x8) and two
        // splitters (0x20) stay clear and the mixture has a bit of its own.
        QTest::newRow("injector with three kinds")
            << QStringList{"INJECTOR:i WIN_ANCHOR:a", "INJECTOR:i SWITCH:s", "INJECTOR:i SPLITTER:p"}
            << QList<int>{0x40, 0x40, 0x40};
        QTest::newRow("splitter with a switch and three anchors")
            << QStringList{"SPLITTER:p SWITCH:s", "SPLITTER:p WIN_ANCHOR:a", "SPLITTER:p WIN_ANCHOR:b",
                           "SPLITTER:p WIN_ANCHOR:c"}
            << QList<int>{0x100, 0x100, 0x100, 0x100};
        // A switch and an injector are counted together as uplinks. The row above has only one
        // uplink, so it gets 0x100 without 0x80.
        QTest::newRow("splitter with two uplinks")
            << QStringList{"SPLITTER:p SWITCH:s", "INJECTOR:i SPLITTER:p"} << QList<int>{0x80, 0x80};
        // Both ends are the same point, yet the cable gets only the bit of an injector joined to
        // an injector.
        QTest::newRow("injector looped onto itself") << QStringList{"INJECTOR:i INJECTOR:i"} << QList<int>{0x10};
        // Anchor a has three cables here and still no bit: a cable with an end of unknown type is
        // also left out of the count at its other end.
        QTest::newRow("unknown end type is not counted")
            << QStringList{"ROUTER:r WIN_ANCHOR:a", "ROUTER:r WIN_ANCHOR:a", "ROUTER:r WIN_ANCHOR:a"}
            << QList<int>{0, 0, 0};
        // If the first cable counted, anchor a would have two switches and both cables would get
        // 0x1. Its empty identifier takes it out of the count.
        QTest::newRow("empty end") << QStringList{"SWITCH: WIN_ANCHOR:a", "SWITCH:s WIN_ANCHOR:a"}
                                   << QList<int>{0, 0};
        QTest::newRow("switches are not limited")
            << QStringList{"SWITCH:s WIN_ANCHOR:a", "SWITCH:s WIN_ANCHOR:b", "SWITCH:s WIN_ANCHOR:c",
                           "SWITCH:s WIN_ANCHOR:d", "SWITCH:s INJECTOR:i", "SWITCH:s SPLITTER:p"}
            << QList<int>{0, 0, 0, 0, 0, 0};
    }

    void cablesGetTheBitsOfBothEnds()
    {
        QFETCH(QStringList, cables);
        QFETCH(QList<int>, bits);
        ITDiagramModel model(nullptr, nullptr);
        QList<ITDiagramItem *> items;
        for (const QString &text : cables) {
            const QStringList ends = text.split(' ');
            ITDiagramItem *cable = makeCable(QString("c%1").arg(items.size()), endOf(ends[0]), endOf(ends[1]));
            // With true as the last argument the insert already runs the rules, which
            // issueExampleTexts() depends on. The explicit check below comes on top, so repeated
            // runs must give the same bits.
            model.insertItem(&model, cable, true);
            items.append(cable);
        }
        model.validateCables();
        for (int i = 0; i < items.size(); ++i)
            QCOMPARE(items[i]->getErrors(), bits[i]);
    }

    // The check of one area sets the same bits on its cables as the check of the project.
    void oneAreaGetsTheBitsOfTheWholeCheck_data() { cablesGetTheBitsOfBothEnds_data(); }

    void oneAreaGetsTheBitsOfTheWholeCheck()
    {
        QFETCH(QStringList, cables);
        QFETCH(QList<int>, bits);
        ITDiagramModel model(nullptr, nullptr);
        QList<ITDiagramItem *> items;
        for (const QString &text : cables) {
            const QStringList ends = text.split(' ');
            ITDiagramItem *cable = makeCable(QString("c%1").arg(items.size()), endOf(ends[0]), endOf(ends[1]));
            // Each cable starts with a bit that no row expects, so the rows expecting 0 also show
            // that the check replaces old bits instead of adding to them.
            cable->setErrors(0x200);
            model.insertItem(&model, cable, false);
            items.append(cable);
        }
        // The cables keep the area that makeCable() gave them, which has to be "A" for this check
        // to reach them.
        model.validateCables("A");
        for (int i = 0; i < items.size(); ++i)
            QCOMPARE(items[i]->getErrors(), bits[i]);
    }

    // An end point shared with a cable of another area counts that cable too; the bits of
    // the other area's cables are left to its own check.
    void oneAreaCountsTheCablesOfOthersAtItsEnds()
    {
        ITDiagramModel model(nullptr, nullptr);
        ITDiagramItem *here = makeCable("here", {"SWITCH", "s"}, {"WIN_ANCHOR", "a"});
        ITDiagramItem *there = makeCable("there", {"INJECTOR", "i"}, {"WIN_ANCHOR", "a"});
        ITDiagramItem *elsewhere = makeCable("elsewhere", {"INJECTOR", "j"}, {"INJECTOR", "k"});
        there->setAreaUID("B");
        elsewhere->setAreaUID("B");
        model.setItems({{"here", here}, {"there", there}, {"elsewhere", elsewhere}});
        // Anchor a has two uplinks, s through "here" and i through "there". The check of A marks
        // "here" and only counts "there", which lies in B.
        model.validateCables("A");
        QCOMPARE(here->getErrors(), int(ITDiagramItem::AnchorOneUplink));
        QCOMPARE(there->getErrors(), 0);
        QCOMPARE(elsewhere->getErrors(), 0);
        model.validateCables("B");
        QCOMPARE(there->getErrors(), int(ITDiagramItem::AnchorOneUplink));
        QCOMPARE(elsewhere->getErrors(), int(ITDiagramItem::InjectorToInjector));

        // The other cable moves to a second anchor: the check of A finds it gone from a.
        there->setLinkPoint2({"WIN_ANCHOR", "b"});
        // The end was changed on the cable itself, so updateItem() has to tell the model before
        // the next check. With false it is left to the explicit call to run the rules.
        model.updateItem(&model, there, false);
        model.validateCables("A");
        QCOMPARE(here->getErrors(), 0);

        // A cable moved into the area is checked with it; one flagged deleted no longer counts.
        there->setLinkPoint2({"WIN_ANCHOR", "a"});
        there->setAreaUID("A");
        model.updateItem(&model, there, false);
        // The bit set by the check of B is still on this cable, so it is cleared to make sure that
        // the one seen next comes from the check of A.
        there->setErrors(0);
        model.validateCables("A");
        QCOMPARE(here->getErrors(), int(ITDiagramItem::AnchorOneUplink));
        QCOMPARE(there->getErrors(), int(ITDiagramItem::AnchorOneUplink));
        // Without change flags the cable passes for a committed one, so that deleting it flags it
        // and leaves it in the model, where the check has to skip it.
        there->setChangedFlags(0);
        model.deleteItem(&model, there, false);
        here->setErrors(0x200);
        model.validateCables("A");
        QCOMPARE(here->getErrors(), 0);
    }

    void issueExampleTexts()
    {
        ITDiagramModel model(nullptr, nullptr);
        ITDiagramItem *fromSwitch = makeCable("c1", {"SWITCH", "s"}, {"WIN_ANCHOR", "a"});
        ITDiagramItem *fromInjector = makeCable("c2", {"INJECTOR", "i"}, {"WIN_ANCHOR", "a"});
        model.insertItem(&model, fromSwitch, true);
        model.insertItem(&model, fromInjector, true);
        // No check is called here: the bits come from the inserts. The second cable gives the
        // anchor its second uplink, and its single bit becomes a list of one text.
        QCOMPARE(fromInjector->getDisplayErrors(),
                 QStringList{"An anchor cannot have more than 1 connection to a switch or an injector."});
    }

    void cablesBeingDrawnOrDeletedAreNotCounted()
    {
        ITDiagramModel model(nullptr, nullptr);
        ITDiagramItem *kept = makeCable("c1", {"SWITCH", "s"}, {"WIN_ANCHOR", "a"});
        ITDiagramItem *drawing = makeCable("c2", {"SWITCH", "t"}, {"WIN_ANCHOR", "a"});
        ITDiagramItem *removed = makeCable("c3", {"INJECTOR", "i"}, {"WIN_ANCHOR", "a"});
        drawing->setInProcessFlag(true);
        // A cable being drawn is not counted, but a bit left on it must still be cleared, which
        // the last part of the test confirms.
        drawing->setErrors(0x2);
        model.setItems({{"c1", kept}, {"c2", drawing}, {"c3", removed}});
        model.validateCables();
        // Of the three cables at anchor a only those from s and i count, giving 0x1. Counting the
        // drawn one would make three connections, the case that sets 0x2.
        QCOMPARE(kept->getErrors(), 0x1);

        // Deleting a committed cable flags it; the rules run again without it.
        model.deleteItem(&model, removed, true);
        // The cable can still be asked after its deletion because it is only flagged and not
        // freed.
        QVERIFY(removed->isDeleted());
        QCOMPARE(kept->getErrors(), 0);
        QCOMPARE(drawing->getErrors(), 0);
        QCOMPARE(removed->getErrors(), 0);
    }

    void devicesNeverCarryBits()
    {
        ITDiagramModel model(nullptr, nullptr);
        ITDiagramItem *device = makeDevice("SWITCH", "s");
        // The device starts with a bit so that the check has something to clear; with 0 from the
        // start the test would prove nothing.
        device->setErrors(0x1);
        model.insertItem(&model, device, false);
        model.validateCables();
        QCOMPARE(device->getErrors(), 0);
    }

    // A path lists the position of the first device, the bends and the position of the second
    // device.
    void cableLength_data()
    {
        QTest::addColumn<QList<ITDiagram::Position>>("path");
        QTest::addColumn<int>("length");
        QTest::newRow("straight") << QList<ITDiagram::Position>{{0, 0, 0}, {3000, 4000, 0}} << 5000;
        QTest::newRow("one bend") << QList<ITDiagram::Position>{{0, 0, 0}, {3000, 0, 0}, {3000, 4000, 0}} << 7000;
        // Each segment is about 1.41 long and rounds to 1, so the sum is 2. Adding first would
        // give 2.83, which rounds to 3.
        QTest::newRow("segments rounded before adding")
            << QList<ITDiagram::Position>{{0, 0, 0}, {1, 1, 0}, {2, 2, 0}} << 2;
        QTest::newRow("height counts") << QList<ITDiagram::Position>{{0, 0, 0}, {0, 0, 2500}} << 2500;
        // Each of the two segments is 4000000000 long, which together exceeds the range of int, so
        // the result stops at the largest int instead of wrapping round.
        QTest::newRow("across the whole plan")
            << QList<ITDiagram::Position>{{-2000000000, 0, 0}, {2000000000, 0, 0}, {-2000000000, 0, 0}}
            << 2147483647;
    }

    void cableLength()
    {
        QFETCH(QList<ITDiagram::Position>, path);
        QFETCH(int, length);
        ITDiagramModel model(nullptr, nullptr);
        model.insertItem(&model, makeDevice("SWITCH", "from", path.first().x, path.first().y, path.first().z), false);
        model.insertItem(&model, makeDevice("INJECTOR", "to", path.last().x, path.last().y, path.last().z), false);
        // The ends of the path are already the device positions, so the cable gets only what lies
        // between them; for a path of two positions that is an empty list.
        ITDiagramItem *cable = makeCable("c", {"SWITCH", "from"}, {"INJECTOR", "to"}, path.mid(1, path.size() - 2));
        model.insertItem(&model, cable, false);
        QCOMPARE(model.calcItemCableLength(cable), length);
    }

    // A cable whose anchor or device cannot be found, an item that is not a cable and a null
    // pointer all measure 0, so callers need not sort these cases out first.
    void lengthOfWhatCannotBePlacedIsZero()
    {
        ITDiagramModel model(nullptr, nullptr);
        model.insertItem(&model, makeDevice("SWITCH", "s", 1000, 0, 0), false);
        ITDiagramItem *toMissingAnchor = makeCable("c1", {"SWITCH", "s"}, {"WIN_ANCHOR", "gone"});
        ITDiagramItem *toMissingDevice = makeCable("c2", {"SWITCH", "s"}, {"SPLITTER", "gone"});
        model.insertItem(&model, toMissingAnchor, false);
        model.insertItem(&model, toMissingDevice, false);
        QCOMPARE(model.calcItemCableLength(toMissingAnchor), 0);
        QCOMPARE(model.calcItemCableLength(toMissingDevice), 0);
        QCOMPARE(model.calcItemCableLength(model.findItemByUID("s")), 0);
        QCOMPARE(model.calcItemCableLength(nullptr), 0);
    }
};

MORVANDE_TEST_MAIN(TestConnectionRules)
#include "tst_connectionrules.moc"
