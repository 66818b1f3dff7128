/*
 * Checks a single coverage layer without a model or a server. Layers are parsed from JSON text, or
 * start empty and are filled through setters, and are then read back through getters or through
 * collect, which writes the project-file and server forms. Parsing settles the margin, while the
 * shape is derived later, when collect runs. The default margin is static state shared by the
 * whole process, so it is put back after each test.
 */
#include "document/coveragelayer.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QJsonDocument>
#include <QtTest>

namespace {
// Text that is not valid JSON gives an empty object rather than an error, so a slip in a test's
// literal shows up as missing keys.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

CoverageLayer layerOf(const char *text)
{
    CoverageLayer layer;
    layer.parse(json(text));
    return layer;
}
}

class TestCoverageLayer : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this after each data row as well as each plain test. Without it the 5000 set in
    // parseUsesDefaultMarginAtReadingTime would stay in force for whatever runs next.
    void cleanup()
    {
        CoverageLayer::SetDefaultMargin(3000);
    }

    void parseNormalisesMargin_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expectedGeometry");
        // 5001 / 2 is 2500.5 and the half is cut off. The width key must go as well, since the
        // whole geometry object is compared.
        QTest::newRow("legacy width halves, truncating") << R"({"type":"1D","geometry":{"width":5001}})"
                                                         << R"({"margin":2500})";
        QTest::newRow("margin wins over width") << R"({"type":"1D","geometry":{"margin":1200,"width":9000}})"
                                                << R"({"margin":1200})";
        QTest::newRow("margin alone untouched") << R"({"type":"1D","geometry":{"margin":1200,"points":[]}})"
                                                << R"({"margin":1200,"points":[]})";
        QTest::newRow("no geometry gets default margin") << R"({"type":"0D"})" << R"({"margin":3000})";
        QTest::newRow("geometry not an object") << R"({"type":"2D","geometry":7})" << R"({"margin":3000})";
    }

    void parseNormalisesMargin()
    {
        QFETCH(QString, input);
        QFETCH(QString, expectedGeometry);
        CoverageLayer layer;
        QVERIFY(layer.parse(json(input.toUtf8().constData())));
        // No shape is expected yet, not even for 1D, because it is collect that adds it.
        QCOMPARE(QJsonObject::fromVariantMap(layer.value("geometry").toMap()),
                 json(expectedGeometry.toUtf8().constData()));
    }

    void parseUsesDefaultMarginAtReadingTime()
    {
        CoverageLayer::SetDefaultMargin(5000);
        QCOMPARE(layerOf(R"({"type":"2D"})").getMargin(), 5000);
    }

    void collectDerivesShapeAndKeepsUnknownKeys_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("shape");
        QTest::newRow("0D") << "0D" << "CIRCLE";
        QTest::newRow("1D") << "1D" << "POLYLINE";
        QTest::newRow("2D") << "2D" << "POLYGON";
        QTest::newRow("other keeps what was read") << "3D" << "HEXAGON";
    }

    void collectDerivesShapeAndKeepsUnknownKeys()
    {
        QFETCH(QString, type);
        QFETCH(QString, shape);
        CoverageLayer layer;
        // The stored shape starts as HEXAGON, which none of the three known types maps to, so a
        // shape that was not recomputed would show. Type 3D has no shape of its own and keeps it.
        layer.parse(QJsonObject{{"uid", "L1"},
                                {"type", type},
                                {"sublocation_uid", "A1"},
                                {"vendor", QJsonObject{{"k", 1}}},
                                {"geometry", QJsonObject{{"shape", "HEXAGON"}, {"margin", 2000}, {"extra", true}}}});

        const QJsonObject file = layer.collect(IConnector::ProjectFile);
        QCOMPARE(file.value("geometry").toObject().value("shape").toString(), shape);
        QCOMPARE(file.value("geometry").toObject().value("extra"), QJsonValue(true));
        QCOMPARE(file.value("vendor").toObject(), (QJsonObject{{"k", 1}}));
        QCOMPARE(layer.collect(IConnector::ServerUpdate), file);

        // The insert form differs from the project file by the missing uid and nothing else: with
        // the uid put back, the two objects must be equal, unknown keys included.
        QJsonObject insert = layer.collect(IConnector::ServerInsert);
        QVERIFY(!insert.contains("uid"));
        insert.insert("uid", "L1");
        QCOMPARE(insert, file);
    }

    void collectOfTheIssueExample()
    {
        const CoverageLayer layer = layerOf(R"({"type":"1D","geometry":{"width":5001}})");
        QCOMPARE(layer.collect(IConnector::ProjectFile),
                 json(R"({"type":"1D","geometry":{"margin":2500,"shape":"POLYLINE"}})"));
    }

    void inProcessFlagIsRemovedNotCleared()
    {
        CoverageLayer layer;
        layer.setInProcessFlag(true);
        QVERIFY(layer.collect(IConnector::ProjectFile).value("in_process").toBool());
        layer.setInProcessFlag(false);
        // Clearing the flag takes the key out, so a finished layer is not written with in_process
        // set to false.
        QVERIFY(!layer.collect(IConnector::ProjectFile).contains("in_process"));
        QVERIFY(!layer.getInProcessFlag());
    }

    void setTakesOnlyTheUid()
    {
        CoverageLayer layer = layerOf(R"({"uid":"local","type":"2D","exclusion":true})");
        layer.setInsertFlag(true);
        const CoverageLayer answer = layerOf(R"({"uid":"server","type":"0D"})");
        // The answer has another type and no exclusion, yet the local values and the pending
        // insert flag have to survive.
        layer.set(&answer);
        QCOMPARE(layer.getUID(), QString("server"));
        QCOMPARE(layer.getType(), QString("2D"));
        QVERIFY(layer.getExclusion());
        QVERIFY(layer.isInserted());
    }

    void pathsAndTypeName()
    {
        const CoverageLayer layer = layerOf(R"({"uid":"abc"})");
        QCOMPARE(layer.getItemPath(), QString("api/location_service_coverage/abc"));
        QCOMPARE(layer.getUpdatePath(), layer.getItemPath());
        QCOMPARE(layer.getDeletePath(), layer.getItemPath());
        QCOMPARE(layer.getCollectionPath(), QString("api/location_service_coverage/"));
        QCOMPARE(layer.getTypeName(), QString("Coverage layer"));
    }

    void pointsReadAsWholeMillimetres_data()
    {
        QTest::addColumn<QString>("points");
        QTest::addColumn<QList<QPoint>>("expected");
        // Half is added and the sum rounded down: -2.5 becomes -2 and not -3, while -0.6 becomes
        // -1.
        QTest::newRow("fractions round half up")
            << R"([{"x":1.5,"y":-2.5},{"x":2.4,"y":-0.6}])" << QList<QPoint>{{2, -2}, {2, -1}};
        // The bare 5 is not a point but still yields (0, 0), so the list keeps its length and
        // later points would keep their index.
        QTest::newRow("missing and non-numeric read as 0")
            << R"([{"y":7},{"x":"east","y":null}, 5])" << QList<QPoint>{{0, 7}, {0, 0}, {0, 0}};
        QTest::newRow("far beyond the plan clamps")
            << R"([{"x":1e300,"y":-1e300}])" << QList<QPoint>{{2000000000, -2000000000}};
    }

    void pointsReadAsWholeMillimetres()
    {
        QFETCH(QString, points);
        QFETCH(QList<QPoint>, expected);
        const CoverageLayer layer = layerOf(qPrintable(QString(R"({"geometry":{"points":%1}})").arg(points)));
        QCOMPARE(layer.getPositions(), expected);
    }

    // Reading clamps, but the setters refuse. 2100000000 fits in an int yet lies beyond the
    // 2000000000 limit, so the second list is dropped whole, valid first point included, and
    // vertex 0 stays where it was.
    void settersRefuseOutOfRangeCoordinates()
    {
        CoverageLayer layer;
        layer.setPositions({{0, 0}, {10, 0}, {0, 10}});
        layer.setPositions({{0, 0}, {2100000000, 0}});
        layer.updateVertex(0, {0, -2100000000});
        QCOMPARE(layer.getPositions(), (QList<QPoint>{{0, 0}, {10, 0}, {0, 10}}));
    }

    void ribbonDefaultPosition_data()
    {
        QTest::addColumn<QList<QPoint>>("vertices");
        QTest::addColumn<QList<QPoint>>("ribbon");
        // The mean x is 2000 / 4 = 500, and the ends sit a tenth of the height, here 100, inside
        // the lowest and highest y.
        QTest::newRow("square") << QList<QPoint>{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}
                                << QList<QPoint>{{500, 100}, {500, 900}};
        // A tenth of a height of 1 truncates to 0, so the ends fall on y 0 and 1.
        QTest::newRow("tiny triangle truncates") << QList<QPoint>{{0, 0}, {1, 0}, {0, 1}}
                                                 << QList<QPoint>{{0, 0}, {0, 1}};
        // The mean of -1, -1 and 0 is about -0.67; rounding down would give -1 instead of 0.
        QTest::newRow("mean x truncates towards zero") << QList<QPoint>{{-1, 0}, {-1, 10}, {0, 20}}
                                                       << QList<QPoint>{{0, 2}, {0, 18}};
        QTest::newRow("two points") << QList<QPoint>{{5, 5}, {9, 9}} << QList<QPoint>{{0, 0}, {0, 0}};
    }

    void ribbonDefaultPosition()
    {
        QFETCH(QList<QPoint>, vertices);
        QFETCH(QList<QPoint>, ribbon);
        QCOMPARE(CoverageLayer::GetRibbonDefaultPos(vertices), ribbon);
    }

    void ribbonAngle()
    {
        CoverageLayer layer;
        layer.setRibbon({{0, 0}, {1000, 0}});
        QCOMPARE(layer.getAngle(), 90.0);
        layer.setAngle(90);
        QCOMPARE(layer.getRibbon(), (QList<QPoint>{{0, 0}, {1000, 0}}));
        layer.setAngle(0);
        // The ribbon turns about its centre (500, 0) and keeps its length of 1000, hence 500 to
        // either side in y. Angle 0 is vertical and 90 horizontal.
        QCOMPARE(layer.getRibbon(), (QList<QPoint>{{500, -500}, {500, 500}}));
        QCOMPARE(layer.getAngle(), 0.0);
        layer.setAngle(33);
        // End points are whole numbers, so an oblique angle need not come back exactly. One unit
        // at 500 from the centre is about 0.11 degrees, within the 0.2 allowed.
        QVERIFY(qAbs(layer.getAngle() - 33.0) < 0.2);

        layer.setRibbon({{0, 0}, {0, 1000}});
        QCOMPARE(layer.getAngle(), 0.0);
    }

    void ribbonNeedsExactlyTwoPoints()
    {
        CoverageLayer layer;
        for (const QList<QPoint> &ribbon : {QList<QPoint>{{1, 1}}, QList<QPoint>{{0, 0}, {1000, 0}, {5, 5}}}) {
            // A ribbon with another number of points is stored as given but is not usable: the
            // angle reads 0 and setAngle leaves the points alone.
            layer.setRibbon(ribbon);
            QVERIFY(!layer.hasRibbon());
            QCOMPARE(layer.getAngle(), 0.0);
            layer.setAngle(45);
            QCOMPARE(layer.getRibbon(), ribbon);
        }
    }

    void boundRect()
    {
        CoverageLayer circle = layerOf(R"({"type":"0D","geometry":{"radius":2000,"points":[{"x":10000,"y":5000}]}})");
        QCOMPARE(circle.getBoundRect(), QRect(8000, 3000, 4000, 4000));
        QCOMPARE(layerOf(R"({"type":"0D"})").getBoundRect(), QRect(0, 0, 0, 0));

        CoverageLayer polygon = layerOf(R"({"type":"2D"})");
        polygon.setPositions({{-100, 50}, {300, 400}, {0, -20}});
        const QRect box = polygon.getBoundRect();
        for (const QPoint &p : polygon.getPositions())
            QVERIFY(box.contains(p));
        // A QRect built from two corners includes both, so this box is 401 wide. A width of 300 -
        // (-100) = 400 would leave the vertex at x 300 outside.
        QCOMPARE(box, QRect(QPoint(-100, -20), QPoint(300, 400)));
    }

    void vertexEditing()
    {
        CoverageLayer layer = layerOf(R"({"type":"2D"})");
        layer.setPositions({{0, 0}, {10, 0}, {0, 10}});
        QCOMPARE(layer.minCountVertices(), 3);
        // Three vertices less one would leave 2, below the minimum. At the end of the test 5 less
        // 2 leaves exactly 3, which is allowed.
        QVERIFY(!layer.canDeleteVertices(1));
        layer.insertVertex(10, {5, 5});
        layer.insertVertex(1, {7, 7});
        QCOMPARE(layer.getPositions(), (QList<QPoint>{{0, 0}, {7, 7}, {10, 0}, {0, 10}, {5, 5}}));
        // Updates are stricter than inserts, where the index 10 simply appended. With five
        // vertices the valid indexes are 0 to 4, so 5 and -1 change nothing.
        layer.updateVertex(5, {9, 9});
        layer.updateVertex(-1, {9, 9});
        layer.updateVertex(0, {1, 1});
        QCOMPARE(layer.getPositions().first(), QPoint(1, 1));
        QCOMPARE(layer.getPositions().size(), 5);
        QVERIFY(layer.canDeleteVertices(2));
    }

    void minimumVertexCounts_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("minimum");
        QTest::newRow("0D") << "0D" << 1;
        QTest::newRow("1D") << "1D" << 3;
        QTest::newRow("2D") << "2D" << 3;
        QTest::newRow("lower-case is not a type") << "2d" << 0;
    }

    void minimumVertexCounts()
    {
        QFETCH(QString, type);
        QFETCH(int, minimum);
        CoverageLayer layer;
        layer.insert("type", type);
        QCOMPARE(layer.minCountVertices(), minimum);
    }

    void moveShiftsVerticesAndRibbonOnly()
    {
        CoverageLayer layer = layerOf(R"({"type":"1D","geometry":{"margin":2000,"radius":700}})");
        layer.setPositions({{0, 0}, {100, 0}, {0, 100}});
        layer.setRibbon({{10, 10}, {20, 20}});
        layer.move(100, -50);
        QCOMPARE(layer.getPositions(), (QList<QPoint>{{100, -50}, {200, -50}, {100, 50}}));
        QCOMPARE(layer.getRibbon(), (QList<QPoint>{{110, -40}, {120, -30}}));
        // Margin and radius are lengths, not positions, so a move must leave them as they are.
        QCOMPARE(layer.getMargin(), 2000);
        QCOMPARE(layer.getRadius(), 700);
    }

    void copiesCarryThePreviewFlag()
    {
        CoverageLayer layer = layerOf(R"({"uid":"x"})");
        layer.setSchedulePreview(true);
        layer.setUpdateFlag(true);
        const CoverageLayer copy(layer);
        QVERIFY(copy.getSchedulePreview());
        QVERIFY(copy.isChanged());
        CoverageLayer assigned;
        assigned = layer;
        QVERIFY(assigned.getSchedulePreview());
        QCOMPARE(assigned.getUID(), QString("x"));
    }
};

MORVANDE_TEST_MAIN(TestCoverageLayer)
#include "tst_coveragelayer.moc"
