#include "graphics/graphicscoverageschedule.h"
#include "graphics/graphicsscenemap.h"
#include "support/imagechecks.h"
#include "support/testenvironment.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <cmath>

namespace {

// Scale 0.1 at origin (0, 0): model millimetres / 10 are scene units, drawn one to a pixel
// with scene (0, 0) at the image's centre.
constexpr int kCentre = 150;

ScheduleGenerator::Anchor anchorAt(const QString &uid, QPoint modelPoint, bool unlinked = false)
{
    ScheduleGenerator::Anchor anchor;
    anchor.uid = uid;
    anchor.position = modelPoint;
    anchor.unlinked = unlinked;
    return anchor;
}

ScheduleGenerator::Connector connector(int source, int destination, bool tooLong = false)
{
    ScheduleGenerator::Connector c;
    c.source = source;
    c.destination = destination;
    c.tooLong = tooLong;
    return c;
}

QImage draw(const ScheduleGenerator::Schedule &draft, double f)
{
    GraphicsCoverageSchedule overlay;
    overlay.setDraftSchedule(draft);
    GraphicsSceneMap map;
    QImage image(2 * kCentre, 2 * kCentre, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.translate(kCentre, kCentre);
    overlay.drawDraftSchedule(painter, map, f, QPointF());
    return image;
}

// The pixel whose top-left corner is the scene point.
QColor at(const QImage &image, double x, double y)
{
    return image.pixelColor(int(std::floor(kCentre + x)), int(std::floor(kCentre + y)));
}

bool isColour(const QColor &actual, const QColor &expected)
{
    return actual.alpha() == 255 && qAbs(actual.red() - expected.red()) <= 2
        && qAbs(actual.green() - expected.green()) <= 2 && qAbs(actual.blue() - expected.blue()) <= 2;
}

bool isYellow(const QColor &c) { return isColour(c, Qt::yellow); }
bool isRed(const QColor &c) { return isColour(c, Qt::red); }
bool isEmpty(const QColor &c) { return c.alpha() == 0; }

// Whether any pixel within one of the point is yellow: a thin line falls on one of them.
bool yellowNear(const QImage &image, double x, double y)
{
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if (isYellow(at(image, x + dx, y + dy)))
                return true;
        }
    }
    return false;
}

QPointF onCircle(double radius, double degrees)
{
    const double radians = degrees * M_PI / 180.0;
    return QPointF(radius * std::cos(radians), -radius * std::sin(radians));
}

} // namespace

class TestGraphicsCoverageSchedule : public QObject
{
    Q_OBJECT

private slots:
    void emptyDraftDrawsNothing();
    void circleDraft_data();
    void circleDraft();
    void directConnector_data();
    void directConnector();
    void unjoinedAnchorIsRedWithDarkRim();
    void anchorsAtOnePlaceKeepTheWholeConnector();
    void connectorsOutsideTheDraftAreSkipped();
    void clearEmptiesTheDraft();
};

void TestGraphicsCoverageSchedule::emptyDraftDrawsNothing()
{
    QVERIFY(isBlank(draw(ScheduleGenerator::Schedule(), 1)));
}

void TestGraphicsCoverageSchedule::circleDraft_data()
{
    QTest::addColumn<double>("f");
    QTest::newRow("zoom 1") << 1.0;
    QTest::newRow("zoom 2") << 2.0;
    QTest::newRow("zoom 0.5") << 0.5;
}

void TestGraphicsCoverageSchedule::circleDraft()
{
    QFETCH(double, f);
    ScheduleGenerator::Schedule draft;
    draft.anchors = {anchorAt(QStringLiteral("A"), QPoint(0, 0))};
    draft.connectors = {connector(0, 0)};
    const QImage image = draw(draft, f);

    // The anchor's dot, 12 / f in radius.
    const double dot = 12 / f;
    QVERIFY(isYellow(at(image, 0, 0)));
    QVERIFY(isYellow(at(image, dot - 2, 0)));
    QVERIFY(isEmpty(at(image, dot + 2, 0)));
    QVERIFY(isEmpty(at(image, -dot - 3, 0)));

    // The loop, 45 / f in radius, open at the top.
    const double loop = 45 / f;
    for (double degrees : {0.0, 150.0, 180.0, 270.0, 360.0 + 50.0})
        QVERIFY2(yellowNear(image, onCircle(loop, degrees).x(), onCircle(loop, degrees).y()), qPrintable(QString::number(degrees)));
    for (double degrees : {80.0, 90.0, 100.0})
        QVERIFY2(!yellowNear(image, onCircle(loop, degrees).x(), onCircle(loop, degrees).y()), qPrintable(QString::number(degrees)));
    QVERIFY(isEmpty(at(image, loop / 2, loop / 2)));

    // The head sits at the loop's start beside the gap, its middle about 45.1 / f from the
    // anchor at 121.6 degrees.
    const QPointF head = onCircle(45.08 / f, 121.6);
    QVERIFY(isYellow(at(image, head.x(), head.y())));
}

void TestGraphicsCoverageSchedule::directConnector_data()
{
    QTest::addColumn<double>("f");
    QTest::addColumn<bool>("tooLong");
    QTest::newRow("zoom 1") << 1.0 << false;
    QTest::newRow("zoom 1, too long") << 1.0 << true;
    QTest::newRow("zoom 2") << 2.0 << false;
    QTest::newRow("zoom 2, too long") << 2.0 << true;
}

void TestGraphicsCoverageSchedule::directConnector()
{
    QFETCH(double, f);
    QFETCH(bool, tooLong);
    // From scene (0, 0) to (100, 0); the destination's dot is red (no connector counts for
    // it here), so the head can be told from it.
    ScheduleGenerator::Schedule draft;
    draft.anchors = {anchorAt(QStringLiteral("A"), QPoint(0, 0)), anchorAt(QStringLiteral("B"), QPoint(1000, 0), true)};
    draft.connectors = {connector(0, 1, tooLong)};
    const QImage image = draw(draft, f);
    const auto lineColour = [tooLong](const QColor &c) { return tooLong ? isRed(c) : isYellow(c); };

    const double dot = 12 / f;
    const double head = 20 / f;
    const double base = 100 - dot - head; // where the line ends and the head begins
    QVERIFY(lineColour(at(image, 50, 0)));
    // The head: as wide as a quarter of its length on each side, its tip on the dot's rim.
    QVERIFY(lineColour(at(image, base + 1, -0.2 * head)));
    QVERIFY(lineColour(at(image, base + 1, 0.2 * head - 1)));
    QVERIFY(isEmpty(at(image, base + 1, -0.25 * head - 2)));
    QVERIFY(lineColour(at(image, 100 - dot - 2, 0)));
    QVERIFY(isEmpty(at(image, base - 3, -3)));
    // The dot covers the rest up to the destination.
    QVERIFY(isRed(at(image, 100 - dot + 2, 0)));
    QVERIFY(isRed(at(image, 100, 0)));
}

void TestGraphicsCoverageSchedule::unjoinedAnchorIsRedWithDarkRim()
{
    ScheduleGenerator::Schedule draft;
    draft.anchors = {anchorAt(QStringLiteral("A"), QPoint(0, 0), true)};
    const QImage image = draw(draft, 1);

    QVERIFY(isRed(at(image, 0, 0)));
    int rim = 0;
    while (rim < 30 && !isEmpty(at(image, rim + 1, 0)))
        ++rim;
    QVERIFY2(rim >= 11 && rim <= 12, qPrintable(QString::number(rim)));
    QVERIFY(isColour(at(image, rim, 0), QColor(Qt::red).darker(200)));
    QVERIFY(isRed(at(image, rim - 2, 0)));
}

void TestGraphicsCoverageSchedule::anchorsAtOnePlaceKeepTheWholeConnector()
{
    ScheduleGenerator::Schedule draft;
    draft.anchors = {anchorAt(QStringLiteral("A"), QPoint(0, 0)), anchorAt(QStringLiteral("B"), QPoint(0, 0))};
    draft.connectors = {connector(0, 1)};
    const QImage image = draw(draft, 1);

    // Not shortened, the head points from the common place along +x, past the dots.
    QVERIFY(isYellow(at(image, 16, 0)));
    QVERIFY(isYellow(at(image, 13, -2)));
    QVERIFY(isEmpty(at(image, 22, 0)));
    QVERIFY(isEmpty(at(image, -16, 0)));
}

void TestGraphicsCoverageSchedule::connectorsOutsideTheDraftAreSkipped()
{
    ScheduleGenerator::Schedule draft;
    draft.anchors = {anchorAt(QStringLiteral("A"), QPoint(0, 0))};
    draft.connectors = {connector(0, 3), connector(-1, 0)};
    const QImage image = draw(draft, 1);
    QVERIFY(isYellow(at(image, 0, 0)));
    QVERIFY(isEmpty(at(image, 30, 0)));
}

void TestGraphicsCoverageSchedule::clearEmptiesTheDraft()
{
    GraphicsCoverageSchedule overlay;
    ScheduleGenerator::Schedule draft;
    draft.anchors = {anchorAt(QStringLiteral("A"), QPoint(0, 0))};
    draft.connectors = {connector(0, 0)};
    overlay.setDraftSchedule(draft);
    QCOMPARE(overlay.getDraftSchedule().connectors.size(), 1);
    overlay.clearDraftSchedule();
    QVERIFY(overlay.getDraftSchedule().isEmpty());
}

MORVANDE_TEST_MAIN(TestGraphicsCoverageSchedule)
#include "tst_graphicscoverageschedule.moc"
