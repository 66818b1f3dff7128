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
};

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
    QTest::newRow("vertical line: up to the top and back")
        << Points{QPointF(0, 0), QPointF(0, -10), QPointF(0, 5), QPointF(0, -20)}
        << Points{QPointF(0, 0), QPointF(0, -20), QPointF(0, 0)};
}

void TestGraphicsBoundingPolygon::outline()
{
    QFETCH(Points, input);
    QFETCH(Points, expected);
    QCOMPARE(GraphicsBoundingPolygon::calcBoundingPolygon(input), expected);
}

MORVANDE_TEST_MAIN(TestGraphicsBoundingPolygon)
#include "tst_graphicsboundingpolygon.moc"
