/*
 * Drives the coverage model through the life of its layers: insert, select, update, delete, cut,
 * copy, paste and comparison with a backup. The model owns the layers given to it, and a
 * destruction counter shows when it frees them. Layers added by insertLayer count as uncommitted
 * and those loaded by setCoverage as committed, which decides how a delete treats them. An event
 * log, attached after the setup so that it holds just the step under test, records what the model
 * announces; its codes are 0 for a selection, 1 for an insert, 2 for a delete and 3 for an update.
 */
#include "document/coveragemodel.h"
#include "document/sublocation.h"
#include "support/coveragetesting.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QtTest>

namespace {
// calcCenter takes layers by value, so the pointed-to layers are copied into a list first.
QPoint centreOf(const QList<CoverageLayer *> &layers)
{
    QList<CoverageLayer> values;
    for (const CoverageLayer *l : layers)
        values.append(*l);
    return CoverageModel::calcCenter(values);
}
}

// Stands in for the coverage editor's signal.
class EditorSignals : public QObject
{
    Q_OBJECT
signals:
    // The signal carries no sender, so the model has to learn from the connection which editor an
    // event came from.
    void NotifyCoverageEvent(eNotify code, CoverageLayer *layer);
};

class TestCoverageModel : public QObject
{
    Q_OBJECT
private slots:
    void deletingAnUncommittedSelectedLayer()
    {
        CoverageModel model;
        int destroyed = 0;
        auto *layer = new TrackedLayer(&destroyed);
        model.insertLayer(&model, layer, false);
        // Clears the file-change mark after the insert, so that the check further down speaks for
        // the delete alone. The layer itself still counts as uncommitted, or the delete would flag
        // it instead of freeing it.
        model.clearFileChanges();
        model.selectLayer(&model, layer, false);

        CoverageEventLog log(&model);
        QObject caller;
        QVERIFY(model.deleteLayer(&caller, layer, true));

        // The selection is dropped first, announced by the model itself with no layer, and the
        // delete follows in the caller's name. The layer pointer serves here as an address to
        // compare and must not be followed.
        QCOMPARE(log.events, (QList<CoverageEvent>{{&model, 0, nullptr}, {&caller, 2, layer}}));
        QCOMPARE(log.entities, QStringList{"Coverage layer"});
        QVERIFY(model.getAllLayers().isEmpty());
        QVERIFY(model.getSelectedLayers().isEmpty());
        QVERIFY(!model.hasFileChanges());
        QCOMPARE(destroyed, 1);
    }

    void deletingACommittedLayerFlagsIt()
    {
        CoverageModel model;
        CoverageLayer *layer = makeCoverageLayer("2D", squareAt(0, 0, 10));
        model.setCoverage({layer});
        CoverageEventLog log(&model);

        QVERIFY(model.deleteLayer(&model, layer, true));
        // A committed layer is not freed: it stays in the full list with its deleted flag, while
        // the list for the area no longer shows it.
        QVERIFY(layer->isDeleted());
        QCOMPARE(model.getAllLayers(), QList<CoverageLayer *>{layer});
        QVERIFY(model.getSublocationLayers("A").isEmpty());
        QVERIFY(model.hasFileChanges());
        QCOMPARE(log.codes(), QList<int>{2});

        log.clear();
        QVERIFY(model.deleteLayer(&model, layer, true));
        // Deleting the same layer again succeeds but is silent; a null layer is refused.
        QVERIFY(log.events.isEmpty());
        QVERIFY(!model.deleteLayer(&model, nullptr, true));
    }

    void insertGivesAUidOnlyWhenMissing()
    {
        CoverageModel model;
        CoverageLayer *fresh = makeCoverageLayer("0D", {{0, 0}});
        fresh->insert("uid", "");
        CoverageLayer *known = makeCoverageLayer("0D", {{0, 0}});
        known->insert("uid", "keep-me");
        CoverageEventLog log(&model);
        model.insertLayer(&model, fresh, true);
        model.insertLayer(&model, known, false);

        // An empty uid counts as missing and is replaced by a generated one of 22 characters. Both
        // layers are flagged as inserted, but the second was added with false as the last argument
        // and so sends no event.
        QCOMPARE(fresh->getUID().size(), 22);
        QCOMPARE(known->getUID(), QString("keep-me"));
        QVERIFY(fresh->isInserted() && known->isInserted());
        QVERIFY(model.hasFileChanges());
        QCOMPARE(log.codes(), QList<int>{1});
        QCOMPARE(model.findLayerByUID("keep-me"), known);
    }

    void updateBringsRadiusAndMarginIntoRange_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("stored");
        QTest::newRow("radius above range") << "radius" << 50000 << 30000;
        QTest::newRow("radius just above range") << "radius" << 30001 << 30000;
        QTest::newRow("radius off step") << "radius" << 1260 << 1250;
        // Radii go down to a multiple of 250: 1999 gives 7 * 250 = 1750, although 2000 is nearer.
        QTest::newRow("radius off step, rounds down") << "radius" << 1999 << 1750;
        // Stepping 249 down would give 0, so the lower bound of 250 has to win over the step.
        QTest::newRow("radius below range") << "radius" << 249 << 250;
        QTest::newRow("radius on step") << "radius" << 2500 << 2500;
        QTest::newRow("margin below range") << "margin" << 500 << 1000;
        QTest::newRow("margin just below range") << "margin" << 999 << 1000;
        QTest::newRow("margin off step") << "margin" << 3100 << 3000;
        QTest::newRow("margin above range") << "margin" << 16000 << 15000;
    }

    void updateBringsRadiusAndMarginIntoRange()
    {
        QFETCH(QString, key);
        QFETCH(int, given);
        QFETCH(int, stored);
        CoverageModel model;
        CoverageLayer *layer = makeCoverageLayer("0D", {{0, 0}});
        model.setCoverage({layer});
        if (key == "radius")
            layer->setRadius(given);
        else
            layer->setMargin(given);

        CoverageEventLog log(&model);
        // The update corrects the layer in place, so the getters below already return the value
        // brought into range.
        QVERIFY(model.updateLayer(&model, layer, true));
        QCOMPARE(key == "radius" ? layer->getRadius() : layer->getMargin(), stored);
        QVERIFY(layer->isChanged());
        QCOMPARE(log.codes(), QList<int>{3});
        // Bringing values into range must not create a radius in a layer that had just its margin
        // set.
        QCOMPARE(layer->hasRadius(), key == "radius");
    }

    void syncChangesCountOnlyUpdates()
    {
        CoverageModel model;
        CoverageLayer *layer = makeCoverageLayer("2D", squareAt(0, 0, 10));
        model.insertLayer(&model, layer, false);
        // An insert alone is no sync change, but an update is, even on a layer that is itself
        // still uncommitted.
        QVERIFY(!model.hasSyncChanges());
        model.updateLayer(&model, layer, false);
        QVERIFY(model.hasSyncChanges());
    }

    void moveContentShiftsOneAxisOfOneArea()
    {
        CoverageModel model;
        CoverageLayer *here = makeCoverageLayer("2D", squareAt(0, 0, 10), "A");
        CoverageLayer *there = makeCoverageLayer("2D", squareAt(0, 0, 10), "B");
        model.setCoverage({here, there});

        model.moveContent("A", "offset_y", 200);
        QCOMPARE(here->getPositions(), squareAt(0, 200, 10));
        QVERIFY(here->isChanged());
        QCOMPARE(there->getPositions(), squareAt(0, 0, 10));
        QVERIFY(!there->isChanged());

        // An unknown axis key moves nothing. The earlier move flagged the layer as changed, yet
        // the model's file-change mark stays off.
        model.moveContent("A", "offset_z", 200);
        QCOMPARE(here->getPositions(), squareAt(0, 200, 10));
        QVERIFY(!model.hasFileChanges());
    }

    void reindexFollowsAnAreasNewUid()
    {
        CoverageModel model;
        CoverageLayer *layer = makeCoverageLayer("2D", squareAt(0, 0, 10), "old");
        model.setCoverage({layer});
        SubLocation area;
        area.insert("uid", "new");
        model.reindex(&area, "old");
        QCOMPARE(layer->getAreaUID(), QString("new"));
        // Following the area's new uid is not an edit, so the layer must stay free of change
        // flags.
        QCOMPARE(layer->getChangedFlags(), 0);
    }

    void repeatedPastesStepAwayFromTheOriginals()
    {
        CoverageModel model;
        CoverageLayer *a = makeCoverageLayer("2D", squareAt(4000, 4000, 1000));
        CoverageLayer *b = makeCoverageLayer("2D", squareAt(5000, 5000, 1000));
        // With known uids on the originals, a paste that reused them would leave fewer than six
        // distinct uids at the end.
        a->insert("uid", "a");
        b->insert("uid", "b");
        model.setCoverage({a, b});
        model.setSelectedLayers(&model, {a, b});
        QCOMPARE(centreOf({a, b}), QPoint(5000, 5000));
        QVERIFY(model.copyLayers());

        QVERIFY(model.pasteLayers());
        const QList<CoverageLayer *> first = model.getSelectedLayers();
        QCOMPARE(first.size(), 2);
        // Both squares together span 4000 to 6000, so their centre is 5000, 5000. A paste steps
        // 1000 right in x and 1000 down in value in y, and the second one steps on from the first,
        // to 7000, 3000.
        QCOMPARE(centreOf(first), QPoint(6000, 4000));
        QVERIFY(model.pasteLayers());
        QCOMPARE(centreOf(model.getSelectedLayers()), QPoint(7000, 3000));

        // Pasted layers are new layers of their own.
        QCOMPARE(model.getAllLayers().size(), 6);
        QSet<QString> uids;
        for (const CoverageLayer *l : model.getAllLayers())
            uids.insert(l->getUID());
        QCOMPARE(uids.size(), 6);
        QVERIFY(first.first()->isInserted());
    }

    void pasteAtAPointCentresTheLayersThere()
    {
        CoverageModel model;
        CoverageLayer *a = makeCoverageLayer("2D", squareAt(0, 0, 1000));
        model.setCoverage({a});
        model.selectLayer(&model, a, false);
        model.copyLayers();
        // Given a point, the copy is centred on it exactly, without the step of a plain paste.
        QVERIFY(model.pasteLayers(QPoint(-20000, 7000)));
        QCOMPARE(centreOf(model.getSelectedLayers()), QPoint(-20000, 7000));
        QCOMPARE(a->getPositions(), squareAt(0, 0, 1000));
    }

    void cutLayersPasteOnce()
    {
        CoverageModel model;
        CoverageLayer *a = makeCoverageLayer("2D", squareAt(0, 0, 1000));
        // Inserted rather than loaded, because an uncommitted layer leaves the full list when it
        // goes, which the check after the cut relies on.
        model.insertLayer(&model, a, false);
        model.selectLayer(&model, a, false);
        QVERIFY(model.cutLayers());
        QVERIFY(model.getAllLayers().isEmpty());
        QCOMPARE(model.getPasteLayers().size(), 1);
        QVERIFY(model.pasteLayers());
        QVERIFY(model.getPasteLayers().isEmpty());
        // Pasting a cut empties the clipboard, so a second paste has nothing to add and reports
        // false.
        QVERIFY(!model.pasteLayers());
        QCOMPARE(model.getAllLayers().size(), 1);
    }

    void copiedLayersPasteRepeatedlyUnlessACutIsPending()
    {
        CoverageModel model;
        CoverageLayer *a = makeCoverageLayer("2D", squareAt(0, 0, 1000));
        CoverageLayer *b = makeCoverageLayer("2D", squareAt(5000, 0, 1000));
        model.setCoverage({a, b});
        // Nothing is selected yet, and both calls say so by returning false.
        QVERIFY(!model.copyLayers());
        QVERIFY(!model.cutLayers());

        model.selectLayer(&model, a, false);
        model.copyLayers();
        QVERIFY(model.pasteLayers());
        QVERIFY(model.pasteLayers());
        // Two pastes later the copied layer is still on the clipboard, unlike a cut one.
        QCOMPARE(model.getPasteLayers().size(), 1);

        // A cut that was never pasted leaves its mark: the next copy pastes only once.
        model.selectLayer(&model, b, false);
        model.cutLayers();
        model.selectLayer(&model, a, false);
        model.copyLayers();
        QVERIFY(model.pasteLayers());
        QVERIFY(!model.pasteLayers());
    }

    void backupComparison()
    {
        CoverageModel model;
        CoverageLayer *a = makeCoverageLayer("0D", {{0, 0}});
        // 2000 is a multiple of 250 inside the radius range, so the update below does not correct
        // it. A value such as 1999 would be altered and the first comparison would see a real
        // change.
        a->setRadius(2000);
        model.insertLayer(&model, a, false);
        model.createCopy();
        QVERIFY(!model.isDataChanged());

        model.updateLayer(&model, a, false);
        QVERIFY2(!model.isDataChanged(), "an update that changed no value");
        a->setRadius(3000);
        model.updateLayer(&model, a, false);
        QVERIFY(model.isDataChanged());

        // Saving makes the present state the new baseline, against which the next insert counts as
        // a change.
        model.onDataSaved();
        QVERIFY(!model.isDataChanged());
        model.insertLayer(&model, makeCoverageLayer("0D", {{1, 1}}), false);
        QVERIFY(model.isDataChanged());
    }

    void shapeBeingDrawnIsNoChangeToKeep()
    {
        CoverageModel model;
        model.insertLayer(&model, makeCoverageLayer("2D", squareAt(0, 0, 10)), false);
        CoverageLayer *drawing = makeCoverageLayer("2D", {{0, 0}, {5, 0}, {5, 5}});
        drawing->setInProcessFlag(true);
        model.insertLayer(&model, drawing, false);
        // Applied while drawing: the backup holds the finished shapes only.
        model.createCopy();
        QVERIFY(!model.isDataChanged());
        drawing->setPositions({{0, 0}, {5, 0}, {5, 5}, {0, 5}});
        QVERIFY(!model.isDataChanged());
        // Finished, it is a change like any new shape.
        drawing->setInProcessFlag(false);
        // No updateLayer call is needed here: the comparison looks at the layers as they stand
        // when asked, and the shape without its in-process flag is missing from the backup.
        QVERIFY(model.isDataChanged());
    }

    void setCoverageReplacesSilentlyAndFreesTheOldLayers()
    {
        CoverageModel model;
        int destroyed = 0;
        auto *old = new TrackedLayer(&destroyed);
        model.insertLayer(&model, old, false);
        model.selectLayer(&model, old, false);
        CoverageEventLog log(&model);

        CoverageLayer *fresh = makeCoverageLayer("2D", squareAt(0, 0, 10));
        // The old layer is freed within the call, although it was selected, and the selection is
        // emptied without an event. Pointers held from before the call are no longer valid
        // afterwards.
        model.setCoverage({fresh});
        QCOMPARE(destroyed, 1);
        QVERIFY(log.events.isEmpty());
        QCOMPARE(model.getAllLayers(), QList<CoverageLayer *>{fresh});
        QVERIFY(model.getSelectedLayers().isEmpty());
        QCOMPARE(fresh->getChangedFlags(), 0);
    }

    void cancelProcessDeletesShapesBeingDrawn()
    {
        CoverageModel model;
        CoverageLayer *drawn = makeCoverageLayer("2D", squareAt(0, 0, 10));
        CoverageLayer *drawing = makeCoverageLayer("2D", {{0, 0}});
        drawing->setInProcessFlag(true);
        model.insertLayer(&model, drawn, false);
        model.insertLayer(&model, drawing, false);
        CoverageEventLog log(&model);
        // The layer with the in-process flag goes, with one delete event, while the finished one
        // is left alone.
        model.cancelProcess();
        QCOMPARE(model.getAllLayers(), QList<CoverageLayer *>{drawn});
        QCOMPARE(log.codes(), QList<int>{2});
    }

    void editorChangesCarryTheEditorAsSender()
    {
        CoverageModel model;
        EditorSignals editor;
        connect(&editor, &EditorSignals::NotifyCoverageEvent, &model, &CoverageModel::onNotifyCoverageEvent);
        CoverageLayer *layer = makeCoverageLayer("0D", {{0, 0}});
        CoverageEventLog log(&model);

        emit editor.NotifyCoverageEvent(eNotify::Insert, layer);
        emit editor.NotifyCoverageEvent(eNotify::Select, layer);
        emit editor.NotifyCoverageEvent(eNotify::Refresh, layer);
        // Sender and receiver share a thread, so the slots have run by the time emit returns.
        // Refresh leaves no event in the log, and the selected layer becomes the current one.
        QCOMPARE(log.events, (QList<CoverageEvent>{{&editor, 1, layer}, {&editor, 0, layer}}));
        QCOMPARE(model.getCurrentLayer(), layer);
    }
};

MORVANDE_TEST_MAIN(TestCoverageModel)
#include "tst_coveragemodel.moc"
