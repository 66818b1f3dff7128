/*
 * Tests what CoverageModel takes from the place model: which area is current, which area pasted
 * layers go to, and which layers survive a restore. Project sets up a site with two areas and ties
 * the two models together, and the tests then steer the coverage model by changing the current
 * place or deleting an area. Two cases run a coverage model without places.
 */
#include "document/coveragemodel.h"
#include "document/floorplan.h"
#include "document/location.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "support/coveragetesting.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QtTest>

namespace {
QPoint centreOf(const QList<CoverageLayer *> &layers)
{
    // calcCenter() works on layers by value, so the pointers are copied out first; none of them
    // may be null.
    QList<CoverageLayer> values;
    for (const CoverageLayer *l : layers)
        values.append(*l);
    return CoverageModel::calcCenter(values);
}

// A site with two areas, and a coverage model that follows its place model.
struct Project
{
    // Declared before the coverage model, which is given a pointer to it, so that it is destroyed
    // after that model.
    PlaceModel places;
    CoverageModel coverage;
    Location *site = nullptr;
    SubLocation *areaA = nullptr;
    SubLocation *areaB = nullptr;

    Project()
    {
        site = places.insertLocation();
        areaA = places.insertSubLocation(site);
        areaB = places.insertSubLocation(site);
        coverage.setPlaceModel(&places);
    }

    QString uidOf(SubLocation *area) const { return area->value("uid").toString(); }
};
}

class TestCoverageAreas : public QObject
{
    Q_OBJECT
private slots:
    // A site stands for no area, an area for itself and a floor plan for the area it belongs to.
    // Without a place model the answer is empty.
    void currentAreaFollowsThePlaceModel()
    {
        Project p;
        p.places.setCurrentObject(p.site);
        QCOMPARE(p.coverage.getCurrentAreaUID(), QString());
        p.places.setCurrentObject(p.areaB);
        QCOMPARE(p.coverage.getCurrentAreaUID(), p.uidOf(p.areaB));
        // The plan goes into area A while B is current, so the answer has to change from B to A by
        // way of the plan.
        FloorPlan *plan = p.places.insertFloorPlan(p.areaA, true);
        p.places.setCurrentObject(plan);
        QCOMPARE(p.coverage.getCurrentAreaUID(), p.uidOf(p.areaA));

        CoverageModel detached;
        QCOMPARE(detached.getCurrentAreaUID(), QString());
    }

    void pasteIntoAnotherAreaLandsOnTheSamePlace()
    {
        Project p;
        p.places.setCurrentObject(p.areaA);
        CoverageLayer *a = makeCoverageLayer("2D", squareAt(4000, 4000, 1000), p.uidOf(p.areaA));
        CoverageLayer *b = makeCoverageLayer("2D", squareAt(5000, 5000, 1000), p.uidOf(p.areaA));
        p.coverage.insertLayer(&p.coverage, a, false);
        p.coverage.insertLayer(&p.coverage, b, false);
        p.coverage.setSelectedLayers(&p.coverage, {a, b});
        // Copying takes the selected layers while A is current; the area that is current when
        // pasting decides where the copies go.
        p.coverage.copyLayers();

        p.places.setCurrentObject(p.areaB);
        QVERIFY(p.coverage.pasteLayers());
        const QList<CoverageLayer *> pasted = p.coverage.getSelectedLayers();
        // The squares span 4000 to 5000 and 5000 to 6000 on both axes, so their common centre is
        // (5000, 5000), and the paste into B keeps it.
        QCOMPARE(centreOf(pasted), QPoint(5000, 5000));
        for (const CoverageLayer *layer : pasted)
            QCOMPARE(layer->getAreaUID(), p.uidOf(p.areaB));
        QVERIFY(p.coverage.pasteLayers());
        // A second paste into the same area does not cover the first: the centre moves by 1000 in
        // x and by -1000 in y.
        QCOMPARE(centreOf(p.coverage.getSelectedLayers()), QPoint(6000, 4000));
    }

    void restoreDropsLayersOfRemovedAreasAndFreesTheReplacedOnesAfterTheNotices()
    {
        Project p;
        int destroyed = 0;
        auto *inA = new TrackedLayer(&destroyed);
        inA->insert("sublocation_uid", p.uidOf(p.areaA));
        auto *inB = new TrackedLayer(&destroyed);
        inB->insert("sublocation_uid", p.uidOf(p.areaB));
        p.coverage.insertLayer(&p.coverage, inA, false);
        p.coverage.insertLayer(&p.coverage, inB, false);
        // This radius is set before createCopy() and is the one that must come back; the 9000 set
        // later must be lost.
        inA->setRadius(2000);
        p.coverage.createCopy();
        p.coverage.selectLayer(&p.coverage, inA, false);

        inA->setRadius(9000);
        p.coverage.updateLayer(&p.coverage, inA, false);
        QVERIFY(p.coverage.isDataChanged());
        // The area goes after the copy was taken, so the copy still has a layer for it, which the
        // restore has to drop.
        p.places.deleteSubLocation(p.areaB);

        QList<int> destroyedAtNotice;
        QList<int> codes;
        // Declared after the lists the lambda writes to, so it is destroyed before them and ends
        // the connection while they still exist.
        QObject receiver;
        connect(&p.coverage, &CoverageModel::NotifyCoverageEvent, &receiver,
                [&](QObject *, eNotify code, CoverageLayer *) {
                    codes.append(int(code));
                    destroyedAtNotice.append(destroyed);
                });
        p.coverage.restoreCopy();

        QCOMPARE(codes, (QList<int>{4, 5}));
        // Both old layers are still alive during each notice, so a receiver holding a pointer to
        // one can let go of it. They are gone when restoreCopy() returns, so inA and inB must not
        // be used from here on.
        QCOMPARE(destroyedAtNotice, (QList<int>{0, 0}));
        QCOMPARE(destroyed, 2);
        QCOMPARE(p.coverage.getAllLayers().size(), 1);
        CoverageLayer *restored = p.coverage.getAllLayers().first();
        QCOMPARE(restored->getAreaUID(), p.uidOf(p.areaA));
        QCOMPARE(restored->getRadius(), 2000);
        QVERIFY(restored->isInserted());
        QVERIFY(p.coverage.getSelectedLayers().isEmpty());
        QVERIFY(p.coverage.getPasteLayers().isEmpty());
    }

    // Even with a copy at hand, a model without places keeps the very same layer object and sends
    // no notice.
    void restoreWithoutPlacesChangesNothing()
    {
        CoverageModel model;
        CoverageLayer *layer = makeCoverageLayer("0D", {{0, 0}});
        model.insertLayer(&model, layer, false);
        model.createCopy();
        CoverageEventLog log(&model);
        model.restoreCopy();
        QVERIFY(log.events.isEmpty());
        QCOMPARE(model.getAllLayers(), QList<CoverageLayer *>{layer});
    }
};

MORVANDE_TEST_MAIN(TestCoverageAreas)
#include "tst_coverageareas.moc"
