/*
 * Checks the outline and the centre that GraphicsBoundingPolygon computes from a set of points.
 * Each test slot runs once per row of the table slot that shares its name. The outline test calls
 * the static calcBoundingPolygon on a plain list, while the centre test builds an object from
 * named members and asks it for centerOfMass.
 */
#include "graphics/graphicsboundingpolygon.h"
#include "support/testenvironment.h"

#include <QtTest>

using Points = QVector<QPointF>;

class TestGraphicsBoundingPolygon : public QObject
{
    Q_OBJECT

private slots:
    void outline_data();
    void outline();
    void centreOfMass_data();
    void centreOfMass();
};

// From two points on, an outline is closed by repeating its first point; a single point stays
// alone. Two or three points keep their input order. From four on the walk starts at the leftmost
// point, the earliest in the list when several share that x, and goes clockwise on screen.
void TestGraphicsBoundingPolygon::outline_data()
{
    QTest::addColumn<Points>("input");
    QTest::addColumn<Points>("expected");
    // Scene coordinates: y grows downwards, so "top" is the smaller y.
    const QPointF topLeft(0, 0), topRight(10, 0), bottomRight(10, 10), bottomLeft(0, 10);
    QTest::newRow("none") << Points{} << Points{};
    QTest::newRow("one") << Points{topLeft} << Points{topLeft};
    QTest::newRow("two") << Points{topLeft, bottomRight} << Points{topLeft, bottomRight, topLeft};
    QTest::newRow("three keep their order") << Points{bottomRight, topLeft, topRight}
                                            << Points{bottomRight, topLeft, topRight, bottomRight};
    QTest::newRow("square, clockwise from the first leftmost")
        << Points{bottomRight, bottomLeft, topLeft, topRight}
        << Points{bottomLeft, topLeft, topRight, bottomRight, bottomLeft};
    QTest::newRow("square, other leftmost first")
        << Points{topLeft, bottomRight, bottomLeft, topRight}
        << Points{topLeft, topRight, bottomRight, bottomLeft, topLeft};
    QTest::newRow("inner point left out")
        << Points{bottomRight, QPointF(5, 5), bottomLeft, topLeft, topRight}
        << Points{bottomLeft, topLeft, topRight, bottomRight, bottomLeft};
    QTest::newRow("duplicate corner once")
        << Points{bottomLeft, topLeft, topRight, QPointF(10, 0), bottomRight}
        << Points{bottomLeft, topLeft, topRight, bottomRight, bottomLeft};
    QTest::newRow("duplicate start once")
        << Points{bottomLeft, topLeft, topRight, bottomRight, QPointF(0, 10)}
        << Points{bottomLeft, topLeft, topRight, bottomRight, bottomLeft};
    // (0, -10) and (0, -20) both lie straight up from the start. The later one is taken and the
    // walk returns, so (0, -10) and (0, 5) do not appear.
    QTest::newRow("vertical line: up to the top and back")
        << Points{QPointF(0, 0), QPointF(0, -10), QPointF(0, 5), QPointF(0, -20)}
        << Points{QPointF(0, 0), QPointF(0, -20), QPointF(0, 0)};
    QTest::newRow("vertical line: the last of equal angles is taken first")
        << Points{QPointF(0, 5), QPointF(0, 0), QPointF(0, 10), QPointF(0, 2)}
        << Points{QPointF(0, 5), QPointF(0, 2), QPointF(0, 0), QPointF(0, 5)};
    // Of the points to the right of (0, 0) the last listed is (3, 0); from there (10, 0) is listed
    // after (5, 0), so (5, 0) is skipped.
    QTest::newRow("horizontal line: out to the far end and straight back")
        << Points{QPointF(5, 0), QPointF(0, 0), QPointF(10, 0), QPointF(3, 0)}
        << Points{QPointF(0, 0), QPointF(3, 0), QPointF(10, 0), QPointF(0, 0)};
}

void TestGraphicsBoundingPolygon::centreOfMass_data()
{
    QTest::addColumn<Points>("points");
    QTest::addColumn<QPointF>("centre");
    QTest::newRow("triangle") << Points{QPointF(0, 0), QPointF(6, 0), QPointF(0, 6)} << QPointF(2, 2);
    QTest::newRow("square") << Points{QPointF(0, 0), QPointF(10, 0), QPointF(10, 10), QPointF(0, 10)}
                            << QPointF(5, 5);
    // Without area: the centre of the members' rectangle, where the module turns such a cluster.
    QTest::newRow("two points") << Points{QPointF(0, 0), QPointF(4, 2)} << QPointF(2, 1);
    // The mean of the points would be 5/3; the rectangle from 0 to 4 gives 2.
    QTest::newRow("three on a line") << Points{QPointF(0, 0), QPointF(1, 0), QPointF(4, 0)} << QPointF(2, 0);
    QTest::newRow("four on a slanted line")
        << Points{QPointF(0, 0), QPointF(0.1, 0.1), QPointF(0.3, 0.3), QPointF(0.7, 0.7)} << QPointF(0.35, 0.35);
    QTest::newRow("one point") << Points{QPointF(3, 4)} << QPointF(3, 4);
}

void TestGraphicsBoundingPolygon::centreOfMass()
{
    QFETCH(Points, points);
    QFETCH(QPointF, centre);
    // Named in list order, so uid order is list order.
    QMap<QString, QPointF> members;
    // This order holds for up to ten points, as "m10" would sort between "m1" and "m2".
    for (int i = 0; i < points.size(); ++i)
        members.insert(QStringLiteral("m%1").arg(i), points.at(i));
    GraphicsBoundingPolygon polygon(members);
    const QPointF actual = polygon.centerOfMass();
    // A centroid formula divides by the area, which is zero for points on a line, so a NaN or
    // infinity is caught here first.
    QVERIFY(std::isfinite(actual.x()) && std::isfinite(actual.y()));
    QCOMPARE(actual, centre);
}

void TestGraphicsBoundingPolygon::outline()
{
    QFETCH(Points, input);
    QFETCH(Points, expected);
    // Start and direction count as well: the same outline rotated or reversed would fail.
    QCOMPARE(GraphicsBoundingPolygon::calcBoundingPolygon(input), expected);
}

MORVANDE_TEST_MAIN(TestGraphicsBoundingPolygon)
#include "tst_graphicsboundingpolygon.moc"
