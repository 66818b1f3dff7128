/*
 * Tests how CoverageModel joins the selected layers into one. Layers are written as short texts,
 * selectLayers() loads and selects them, and joinLayers() answers with a success flag and a
 * message. A join that fails must leave layers, selection and change flags as they were; one that
 * succeeds retires its sources and makes a single new layer current and selected. Shapes are
 * checked by their number of corners and by probing points inside and outside.
 */
#include "document/coveragemodel.h"
#include "support/coveragetesting.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QPolygon>
#include <QtTest>

namespace {
// "2D 0 0 1000": an inclusive square at (0, 0) with side 1000; "2D 0 0 1000 200" a rectangle
// 1000 wide and 200 high. "EX" is an exclusion, other types ("0D", "1D", "3D") are taken as
// they are.
CoverageLayer *layerFromText(const QString &description)
{
    const QStringList parts = description.split(' ');
    const QString kind = parts.at(0);
    const int x = parts.at(1).toInt();
    const int y = parts.at(2).toInt();
    const int w = parts.at(3).toInt();
    // The height is optional and falls back to the width, which makes "2D 0 0 1000" a square. The
    // first four parts must be there.
    const int h = parts.size() > 4 ? parts.at(4).toInt() : w;
    const QList<QPoint> rect{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    // An exclusion is a "2D" layer with a flag, not a type of its own, so "EX" is translated here.
    return makeCoverageLayer(kind == "EX" ? "2D" : kind, rect, "A", kind == "EX");
}

// Puts the layers into the model (committed, so deletions flag them) and selects them in order.
QList<CoverageLayer *> selectLayers(CoverageModel &model, const QStringList &descriptions)
{
    QList<CoverageLayer *> layers;
    for (const QString &description : descriptions) {
        CoverageLayer *layer = layerFromText(description);
        // Short fixed identifiers, L1, L2 and so on, which cannot be mistaken for the 22
        // characters of a newly made one.
        layer->insert("uid", QString("L%1").arg(layers.size() + 1));
        layers.append(layer);
    }
    model.setCoverage(layers);
    // The order of the selection matters: the join grows from the first layer and takes its extra
    // values from there.
    model.setSelectedLayers(&model, layers);
    return layers;
}

QPolygon outline(const CoverageLayer *layer)
{
    // The corner counts below rely on the first point not being repeated at the end: a plain
    // square has 4 points, not 5.
    return QPolygon(layer->getPositions().toVector());
}
}

class TestCoverageJoin : public QObject
{
    Q_OBJECT
private slots:
    void failuresLeaveTheModelAlone_data()
    {
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<QString>("message");
        QTest::newRow("one layer") << QStringList{"2D 0 0 1000"} << "Select two or more layers";
        // This row and the next differ in which layer comes first, the 0D or the 3D one. The first
        // unsuitable layer in the selection decides the message.
        QTest::newRow("0D among polygons") << QStringList{"2D 0 0 1000", "0D 0 0 10", "3D 0 0 10"}
                                           << "0D layers cannot be combined";
        QTest::newRow("unknown type before 0D") << QStringList{"2D 0 0 1000", "3D 0 0 10", "0D 0 0 10"}
                                                << "Unknown layer type used when joining";
        // The exclusion comes before the 2D layer, yet the clash of 1D with 2D is the one
        // reported.
        QTest::newRow("1D with 2D") << QStringList{"1D 0 0 1000", "EX 0 0 500", "2D 0 0 800"}
                                    << "1D and 2D layers cannot be combined";
        QTest::newRow("1D with exclusion") << QStringList{"1D 0 0 1000", "EX 0 0 500"}
                                           << "1D and Exclusion layers cannot be combined";
        QTest::newRow("far apart") << QStringList{"2D 0 0 1000", "2D 5000 0 1000"}
                                   << "The layers cannot be joined because they do not intersect";
        // The second and third squares overlap between 5500 and 6000, but neither touches the
        // first, from which the union grows, so the join still fails.
        QTest::newRow("pair overlapping apart from the first")
            << QStringList{"2D 0 0 1000", "2D 5000 0 1000", "2D 5500 0 1000"}
            << "The layers cannot be joined because they do not intersect";
        // Four bars around a courtyard: the union encloses a hole.
        QTest::newRow("union with a hole")
            << QStringList{"2D 0 0 3000 500", "2D 2500 0 500 3000", "2D 0 2500 3000 500", "2D 0 0 500 3000"}
            << "Unable to join layers";
        // Cutting this out would leave a hole, which a single outline cannot describe. In the next
        // row the exclusion covers the whole polygon and nothing would be left.
        QTest::newRow("exclusion inside the polygon") << QStringList{"2D 0 0 3000", "EX 1000 1000 500"}
                                                      << "Unable to join the layers";
        QTest::newRow("exclusion covering the polygon") << QStringList{"2D 100 100 500", "EX 0 0 3000"}
                                                        << "Unable to join the layers";
    }

    void failuresLeaveTheModelAlone()
    {
        QFETCH(QStringList, selection);
        QFETCH(QString, message);
        CoverageModel model;
        const QList<CoverageLayer *> layers = selectLayers(model, selection);
        // The log starts after the layers were set and selected, so an event in it can only come
        // from the join.
        CoverageEventLog log(&model);

        const QPair<bool, QString> result = model.joinLayers();
        QCOMPARE(result.second, message);
        QVERIFY(!result.first);
        QVERIFY(log.events.isEmpty());
        QCOMPARE(model.getAllLayers(), layers);
        QCOMPARE(model.getSelectedLayers(), layers);
        for (const CoverageLayer *layer : layers)
            QCOMPARE(layer->getChangedFlags(), 0);
    }

    void holeFixtureReallyOverlaps()
    {
        // Guards the "union with a hole" row: three of its bars unite into one U shape, so only
        // the fourth, closing the courtyard, makes the join fail.
        CoverageModel model;
        const QList<CoverageLayer *> bars =
            selectLayers(model, {"2D 0 0 3000 500", "2D 2500 0 500 3000", "2D 0 2500 3000 500"});
        const QPair<CoverageLayer *, QString> united = model.joinOneTypeLayers(bars);
        QVERIFY2(united.first, qPrintable(united.second));
        // The lower, right and upper bars form a bracket open to the left: four outer corners, two
        // at the tips' inner edges and two inside, 8 in all.
        QCOMPARE(outline(united.first).size(), 8);
        // joinOneTypeLayers() hands its result to the caller without putting it into the model, so
        // the test has to free it.
        delete united.first;
    }

    void noLayerToJoin()
    {
        CoverageModel model;
        // Called directly, because joinLayers() turns down too small a selection earlier and with
        // another message.
        const QPair<CoverageLayer *, QString> result = model.joinOneTypeLayers({});
        QVERIFY(!result.first);
        QCOMPARE(result.second, QString("No layer to join selected"));
    }

    void exclusionCrossingAnEdgeIsCutAway()
    {
        CoverageModel model;
        // The exclusion covers x from 800 to 1800 and y from 300 to 700, so it cuts a notch 200
        // deep into the right edge of the square.
        const QList<CoverageLayer *> sources = selectLayers(model, {"2D 0 0 1000", "EX 800 300 1000 400"});
        // A value the model has no accessor for here stands in for extra data, which the joined
        // layer must take over from its source.
        sources.first()->insert("vendor", "kept");
        CoverageEventLog log(&model);

        const QPair<bool, QString> result = model.joinLayers();
        QVERIFY2(result.first, qPrintable(result.second));
        QVERIFY(result.second.isEmpty());

        CoverageLayer *joined = model.getCurrentLayer();
        QVERIFY(joined && !sources.contains(joined));
        QCOMPARE(model.getSelectedLayers(), QList<CoverageLayer *>{joined});
        QVERIFY(!joined->getExclusion());
        QCOMPARE(joined->value("vendor").toString(), QString("kept"));
        QCOMPARE(joined->getUID().size(), 22);
        QVERIFY(joined->isInserted());

        const QPolygon shape = outline(joined);
        // The notch adds four corners to the square's four. Of the points probed, (900, 100) lies
        // beside the notch and (900, 500) in it.
        QCOMPARE(shape.size(), 8);
        QVERIFY(shape.containsPoint(QPoint(100, 100), Qt::OddEvenFill));
        QVERIFY(shape.containsPoint(QPoint(900, 100), Qt::OddEvenFill));
        QVERIFY(!shape.containsPoint(QPoint(900, 500), Qt::OddEvenFill));
        for (const CoverageLayer *source : sources)
            QVERIFY(source->isDeleted());

        // Cleared selection, the two removals, the new layer, its selection.
        QCOMPARE(log.events,
                 (QList<CoverageEvent>{{&model, 0, nullptr}, {&model, 2, sources[0]}, {&model, 2, sources[1]},
                                       {&model, 1, joined}, {&model, 0, joined}}));
    }

    void exclusionApartIsConsumedWithoutChangingTheShape()
    {
        CoverageModel model;
        const QList<CoverageLayer *> sources = selectLayers(model, {"2D 0 0 1000", "EX 5000 5000 100"});
        // Two polygons this far apart could not be joined, but an exclusion that touches nothing
        // does not stop the join; it is used up all the same.
        QVERIFY(model.joinLayers().first);
        const QPolygon shape = outline(model.getCurrentLayer());
        QCOMPARE(shape.size(), 4);
        // The corners are looked up one by one because the join may start the outline at another
        // corner or run the other way round.
        for (const QPoint &corner : squareAt(0, 0, 1000))
            QVERIFY(shape.contains(corner));
        QVERIFY(sources[1]->isDeleted());
    }

    void waitingLayersAreRetriedAfterEachUnion()
    {
        // C overlaps A, B overlaps only C: C is united first, then B.
        CoverageModel model;
        // The first square ends at 1000 and the second starts at 1600, so the second has to wait.
        // The third, from 800 to 1800, extends the union to 1800, and then the second overlaps it.
        selectLayers(model, {"2D 0 0 1000", "2D 1600 0 1000", "2D 800 0 1000"});
        const QPair<bool, QString> result = model.joinLayers();
        QVERIFY2(result.first, qPrintable(result.second));
        const QPolygon shape = outline(model.getCurrentLayer());
        // Each point lies in just one of the three squares, so a layer left out of the union would
        // show.
        for (const QPoint &inside : {QPoint(100, 500), QPoint(1300, 500), QPoint(2500, 500)})
            QVERIFY(shape.containsPoint(inside, Qt::OddEvenFill));
        // The three committed sources stay in the model, flagged as deleted, next to the joined
        // layer.
        QCOMPARE(model.getAllLayers().size(), 4);
    }

    void exclusionsAloneUniteIntoAnExclusion()
    {
        CoverageModel model;
        const QList<CoverageLayer *> sources = selectLayers(model, {"EX 0 0 1000", "EX 500 500 1000"});
        sources[0]->insert("vendor", "first");
        sources[1]->insert("vendor", "second");
        QVERIFY(model.joinLayers().first);
        CoverageLayer *joined = model.getCurrentLayer();
        // With no polygon to cut, the exclusions are united with each other and the result stays
        // an exclusion, with the extra values of the first one.
        QVERIFY(joined->getExclusion());
        QCOMPARE(joined->value("vendor").toString(), QString("first"));
        QCOMPARE(outline(joined).size(), 8);
    }

    void corridorsKeepTheFirstMarginAndRibbon()
    {
        CoverageModel model;
        const QList<CoverageLayer *> sources = selectLayers(model, {"1D 0 0 1000", "1D 500 0 1000"});
        sources[0]->setMargin(2000);
        sources[0]->setRibbon({{500, 100}, {500, 900}});
        sources[1]->setMargin(4000);
        QVERIFY(model.joinLayers().first);
        CoverageLayer *joined = model.getCurrentLayer();
        QCOMPARE(joined->getType(), QString("1D"));
        // Only the outline grows. The margin of 4000 from the second corridor is dropped and the
        // ribbon of the first is not extended, although (1400, 500) lies in the second corridor
        // alone.
        QCOMPARE(joined->getMargin(), 2000);
        QCOMPARE(joined->getRibbon(), (QList<QPoint>{{500, 100}, {500, 900}}));
        QVERIFY(outline(joined).containsPoint(QPoint(1400, 500), Qt::OddEvenFill));
    }

    void uncommittedSourcesLeaveTheModel()
    {
        CoverageModel model;
        CoverageLayer *a = makeCoverageLayer("2D", squareAt(0, 0, 1000));
        CoverageLayer *b = makeCoverageLayer("2D", squareAt(500, 0, 1000));
        model.insertLayer(&model, a, false);
        model.insertLayer(&model, b, false);
        // Copied before the join, because a source that was never committed leaves the model and
        // may no longer be read afterwards.
        const QString firstUid = a->getUID();
        model.setSelectedLayers(&model, {a, b});
        QVERIFY(model.joinLayers().first);
        // Layers added by insertLayer() are not committed yet, so they are removed outright rather
        // than flagged, and only the joined layer remains.
        QCOMPARE(model.getAllLayers().size(), 1);
        QVERIFY(model.getAllLayers().first()->getUID() != firstUid);
    }
};

MORVANDE_TEST_MAIN(TestCoverageJoin)
#include "tst_coveragejoin.moc"
