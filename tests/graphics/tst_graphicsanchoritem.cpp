/*
 * Paints anchor markers into images and checks the pixels, so colours, shapes and letters are
 * tested as a user sees them. A typical test builds a Marker, puts raw values on its anchor or
 * node, chooses a view mode and calls render(), then probes single points or counts the pixels of
 * a small area that pass a colour test. Rendering converts item coordinates to pixels, so the
 * numbers in the tests are those of the marker itself. The view mode is shared by all markers, so
 * init() sets it back before each test. Two tests paint through a real view instead.
 */
#include "common/clock.h"
#include "common/log.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/tdoamodel.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsscenemap.h"
#include "support/anchormarker.h"
#include "support/capturedlog.h"
#include "support/nodeitemfactory.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

namespace {

using PixelTest = std::function<bool(const QColor &)>;

bool isRed(const QColor &c)
{
    return c.red() > 200 && c.green() < 70 && c.blue() < 70;
}

bool isParamsBrown(const QColor &c)
{
    return qAbs(c.red() - 128) < 30 && qAbs(c.green() - 64) < 30 && c.blue() < 40;
}

bool isDarkGray(const QColor &c)
{
    // The channels have to be nearly equal as well as close to 128, so brown, whose green is about
    // half its red, does not pass as grey.
    return qAbs(c.red() - 128) < 30 && qAbs(c.red() - c.green()) < 8 && qAbs(c.green() - c.blue()) < 8;
}

bool isGold(const QColor &c)
{
    return c.red() > 200 && c.green() > 140 && c.green() < 215 && c.blue() < 90;
}

bool isWarningYellow(const QColor &c)
{
    // Overlaps with isGold(): (240, 200, 0) passes both. The tests keep the two icons apart by
    // where they count, the warning icon around the centre and the unlock icon at the bottom left.
    return c.red() > 230 && c.green() > 180 && c.green() < 220 && c.blue() < 40;
}

bool isNear(const QColor &actual, const QColor &expected, int tolerance)
{
    // Each channel is compared on its own and the tolerance itself still passes, so a tolerance of
    // 2 accepts 88 to 92 for an expected 90.
    return qAbs(actual.red() - expected.red()) <= tolerance && qAbs(actual.green() - expected.green()) <= tolerance
           && qAbs(actual.blue() - expected.blue()) <= tolerance;
}

QByteArray describe(const QColor &c)
{
    // Used for comparing as well as for messages: two colours are equal when their 8-bit red,
    // green and blue are. Alpha and the inner form of a QColor, which its own comparison looks at
    // too, are left out.
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue()).toLatin1();
}

// One marker painted on its own, item coordinates scaled by `scale` around the image's centre.
struct Rendering
{
    QImage image;
    double scale;

    QPoint toPixel(const QPointF &itemPoint) const
    {
        // At scale 4 the image is 480 pixels wide with its centre at 240, so the item point (0,
        // 10) falls on pixel (240, 280). floor() picks the pixel that contains the point: -0.5 at
        // scale 1 gives 59.5 and so pixel 59. Probed points have to lie less than 60 units from
        // the centre in each direction to be inside the image.
        return QPoint(int(std::floor(image.width() / 2 + itemPoint.x() * scale)),
                      int(std::floor(image.height() / 2 + itemPoint.y() * scale)));
    }
    QColor at(double x, double y) const { return image.pixelColor(toPixel(QPointF(x, y))); }
    // The pixels of an item rectangle that pass the test.
    int count(const QRectF &itemRect, const PixelTest &test) const { return inkBox(itemRect, test).second; }
    // Bounding box (device pixels) and number of the pixels that pass the test.
    QPair<QRect, int> inkBox(const QRectF &itemRect, const PixelTest &test) const
    {
        // Both corner pixels belong to the area: kLetterArea at scale 3 runs from pixel 129 to 153
        // each way, 25 by 25 pixels. Cutting the area to the image keeps pixelColor() from being
        // asked for a pixel outside it.
        const QRect area = QRect(toPixel(itemRect.topLeft()), toPixel(itemRect.bottomRight()))
                               .intersected(image.rect());
        QRect box;
        int hits = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (test(image.pixelColor(x, y))) {
                    // Uniting a pixel with the empty box gives that pixel, so the first hit needs
                    // no case of its own. Without a hit the box stays empty with a height of 0,
                    // and the count is 0.
                    box |= QRect(x, y, 1, 1);
                    ++hits;
                }
            }
        }
        return {box, hits};
    }
    // The darkest channel anywhere in the image.
    int darkest() const
    {
        // The lowest of the three channels counts, so pure red is 0, as dark as black. Only an
        // entirely white image gives 255, which the test of a marker without an anchor relies on.
        int lowest = 255;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                lowest = qMin(lowest, qMin(c.red(), qMin(c.green(), c.blue())));
            }
        }
        return lowest;
    }
};

Rendering render(GraphicsAnchorItem &item, bool selected = false, double scale = 1.0,
                 const QColor &background = Qt::white)
{
    // Room for 60 units on each side of the marker, more than the 50 of the widest bounding
    // rectangle expected below. The size grows with the scale, so the same item points stay in the
    // image at any scale used.
    Rendering result{QImage(int(120 * scale), int(120 * scale), QImage::Format_ARGB32_Premultiplied), scale};
    result.image.fill(background);
    QPainter painter(&result.image);
    painter.translate(result.image.width() / 2, result.image.height() / 2);
    painter.scale(scale, scale);
    QStyleOptionGraphicsItem option;
    // The selection is handed over in the option, the way a scene passes it when it paints. The
    // item is therefore not on a scene here, and its own selected flag is not set.
    option.state = selected ? QStyle::State_Selected : QStyle::State_None;
    item.paint(&painter, &option, nullptr);
    painter.end();
    return result;
}

using Marker = AnchorMarker;

QColor blend(const QColor &fill, double opacity, const QColor &background)
{
    // The usual mix of a translucent colour with what lies behind it. Green at 90/255 over white
    // gives (165, 255, 165): the empty channels keep 165 of the background's 255, and the full one
    // stays full.
    return QColor(qRound(fill.red() * opacity + background.red() * (1 - opacity)),
                  qRound(fill.green() * opacity + background.green() * (1 - opacity)),
                  qRound(fill.blue() * opacity + background.blue() * (1 - opacity)));
}

// The LQI colours at alpha 90 over a black background.
QColor overBlack(const QColor &lqiColour)
{
    // Black adds nothing to the mix, so a full channel comes out as 90 and an empty one as 0.
    // Green is (0, 90, 0) and white (90, 90, 90), which keeps the colours easy to tell apart.
    return blend(lqiColour, 90.0 / 255.0, Qt::black);
}

// A point of the ring between the marker and the edge of the LQI circle, `degrees` clockwise
// from the screen's x axis.
QPointF ringPoint(double degrees, double radius = 30)
{
    // y grows downward on the screen, so ringPoint(90) is (0, 30), straight below the marker. The
    // default radius of 30 is well outside the disc of radius 10.
    const double radians = degrees * M_PI / 180.0;
    return QPointF(radius * std::cos(radians), radius * std::sin(radians));
}

// Areas of the parameter square (radius 10): role letter top left, router mark top right,
// slot number top centre, unlock icon bottom left.
const QRectF kLetterArea(-17, -17, 8, 8);
const QRectF kRouterArea(9, -17, 8, 8);
// The slot number's area stops short of the disc's outline, whose smoothed edge is grey too.
const QRectF kSlotArea(-7, -17, 14, 6);
const QRectF kUnlockArea(-17, 4, 13, 13);

} // namespace

class TestGraphicsAnchorItem : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();

    void discColours_data();
    void discColours();
    void shapesAndOutlines_data();
    void shapesAndOutlines();

    void hopMapDimsAnchorsOutOfTheSyncTree_data();
    void hopMapDimsAnchorsOutOfTheSyncTree();
    void hopCountIsWrittenInTheDisc_data();
    void hopCountIsWrittenInTheDisc();

    void lqiColours_data();
    void lqiColours();
    void neighbourSectorsAndArrows_data();
    void neighbourSectorsAndArrows();
    void boundingRectangleGrowsOnlyForShownLinkData();

    void roleLetterTellsWhetherTheNodeAgrees_data();
    void roleLetterTellsWhetherTheNodeAgrees();
    void slotNumbersFromLocationServiceTwo_data();
    void slotNumbersFromLocationServiceTwo();
    void routerMark();
    void unlockIconForMovableAnchorsInNormalMode_data();
    void unlockIconForMovableAnchorsInNormalMode();

    void underlayImageMatchesTheShapesDrawnDirectly_data();
    void underlayImageMatchesTheShapesDrawnDirectly();
    void sectorsStandAtTheirMarkerInAWindow_data();
    void sectorsStandAtTheirMarkerInAWindow();
    void debugCircleFollowsTheSnifferUntilHidden();
    void viewModeIsSharedAndLogged();
    void badLiveDataPaintsAndChangesNothing_data();
    void badLiveDataPaintsAndChangesNothing();
    void markerWithoutAnchorPaintsNothing();

    void planViewShowsEveryMarkerState();
};

void TestGraphicsAnchorItem::init()
{
    // QtTest calls init() before each test function and before each row of its data. A test that
    // fails leaves its function at the failing check, so resetting the shared mode here, and not
    // at the end of a test, keeps it from affecting the next one.
    GraphicsAnchorItem::SetViewMode(GraphicsAnchorItem::NORMAL);
    Clock::reset();
}

void TestGraphicsAnchorItem::cleanupTestCase()
{
    GraphicsAnchorItem::SetViewMode(GraphicsAnchorItem::NORMAL);
}

void TestGraphicsAnchorItem::discColours_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QColor>("fill");
    QTest::newRow("anchor") << "ANCHOR" << 0 << false << QColor(0, 159, 0);
    // Selection adds 16 to each channel, stopping at 255: (0, 159, 0) becomes (16, 175, 16), and
    // (0, 255, 127) becomes (16, 255, 143). The bridge with a sync role is the exception, going
    // from (98, 176, 255) to (130, 176, 255), so the expected values are written out and not
    // computed.
    QTest::newRow("anchor, selected") << "ANCHOR" << 0 << true << QColor(16, 175, 16);
    QTest::newRow("anchor, sync role") << "ANCHOR" << 1 << false << QColor(0, 255, 127);
    QTest::newRow("anchor, role, selected") << "ANCHOR" << 2 << true << QColor(16, 255, 143);
    QTest::newRow("bridge") << "BRIDGE" << 0 << false << QColor(85, 98, 255);
    QTest::newRow("bridge, selected") << "BRIDGE" << 0 << true << QColor(101, 114, 255);
    QTest::newRow("bridge, sync role") << "BRIDGE" << 2 << false << QColor(98, 176, 255);
    QTest::newRow("bridge, role, selected") << "BRIDGE" << 1 << true << QColor(130, 176, 255);
    // Only the exact type text makes a bridge.
    QTest::newRow("lower-case bridge is an anchor") << "bridge" << 0 << false << QColor(0, 159, 0);
}

void TestGraphicsAnchorItem::discColours()
{
    QFETCH(QString, type);
    QFETCH(int, role);
    QFETCH(bool, selected);
    QFETCH(QColor, fill);

    // The first argument tells whether the anchor gets a node; the colour of the disc is expected
    // without one. A role of 0 in the table means that no sync role is set.
    Marker marker(false, type);
    if (role)
        marker.setRole(role, 3);
    const Rendering shot = render(*marker.item, selected, 4.0);
    QCOMPARE(describe(shot.at(0, 0)), describe(fill));
    // The outline: black, wider for a selected marker.
    QVERIFY(shot.at(0, 10).value() < 40);
    // One unit outside the disc's radius the white background shows, unless the wider outline of a
    // selected marker covers it. value() is the brightest channel, so a low value means that all
    // three are dark.
    QCOMPARE(shot.at(0, -11).value() < 60, selected);
}

void TestGraphicsAnchorItem::shapesAndOutlines_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("parentMac");
    QTest::addColumn<QString>("project");
    QTest::addColumn<bool>("inactive");
    QTest::addColumn<bool>("hexagon");
    QTest::addColumn<bool>("redOutline");

    // Only a bridge that names another parent in a project loaded from the server becomes a red
    // hexagon. The five rows after the first take away one condition each: the parent is the
    // bridge itself, there is none, the project comes from a file, there is no document, or the
    // marker is an anchor. The last two rows do the same for the red outline of an inactive
    // anchor.
    const QString foreign = QStringLiteral("00AA0000000000FF");
    QTest::newRow("bridge with a foreign parent") << "BRIDGE" << foreign << "server" << false << true << true;
    QTest::newRow("bridge naming itself, other case")
        << "BRIDGE" << "00aa000000000001" << "server" << false << false << false;
    QTest::newRow("bridge without parent") << "BRIDGE" << "" << "server" << false << false << false;
    QTest::newRow("wrong bridge of a file project") << "BRIDGE" << foreign << "file" << false << false << false;
    QTest::newRow("wrong bridge without a document") << "BRIDGE" << foreign << "none" << false << false << false;
    QTest::newRow("anchor with a foreign parent") << "ANCHOR" << foreign << "server" << false << false << false;
    QTest::newRow("inactive anchor") << "ANCHOR" << "" << "server" << true << false << true;
    QTest::newRow("inactive anchor of a file project") << "ANCHOR" << "" << "file" << true << false << false;
}

void TestGraphicsAnchorItem::shapesAndOutlines()
{
    QFETCH(QString, type);
    QFETCH(QString, parentMac);
    QFETCH(QString, project);
    QFETCH(bool, inactive);
    QFETCH(bool, hexagon);
    QFETCH(bool, redOutline);

    Marker marker(true, type);
    if (!parentMac.isEmpty())
        marker.node->insert("parent_mac_address", parentMac);
    if (inactive)
        marker.anchor->insert("node", QVariantHash{{"responsive", false}});
    // The marker's document counts as loaded from the server unless told otherwise, so "server"
    // needs no step of its own.
    if (project == "file")
        marker.document.setLoadFromFile();
    else if (project == "none")
        DocumentsManager::Instance()->setCurrentDocument(nullptr);

    // Four times the size: the hexagon's edge (9.5 of radius 10) and its outline lie well
    // inside the disc's edge.
    const Rendering shot = render(*marker.item, false, 4.0);
    const QColor insideDisc = shot.at(0, 8.75);
    if (hexagon)
        QVERIFY2(isRed(insideDisc), describe(insideDisc));
    else
        QVERIFY2(!isRed(insideDisc) && insideDisc.value() > 150, describe(insideDisc));

    // Each shape is probed where its outline is expected: the hexagon on the x axis, 10.45 units
    // to the right, and the disc straight below the centre on its radius of 10.
    const QColor outline = hexagon ? shot.at(10.45, 0) : shot.at(0, 10);
    if (redOutline)
        QVERIFY2(isRed(outline), describe(outline));
    else
        QVERIFY2(outline.value() < 40, describe(outline));

    // The warning icon covers the centre of an inactive marker only.
    const bool warned = inactive && redOutline;
    // At scale 4 the square covers 57 by 57 pixels, 3249 in all, and the icon has to fill more
    // than 200 of them. Without the icon not one pixel may pass, so no fill or outline colour may
    // come near this yellow.
    const int yellow = shot.count(QRectF(-7, -7, 14, 14), isWarningYellow);
    QVERIFY2(warned ? yellow > 200 : yellow == 0, QByteArray::number(yellow));
}

void TestGraphicsAnchorItem::hopMapDimsAnchorsOutOfTheSyncTree_data()
{
    QTest::addColumn<int>("lsbVersion");
    QTest::addColumn<bool>("router");
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("dimmed");
    // In version 1 the node's router setting decides and a role does not help; in version 2 the
    // role decides and the router setting does not. A selected marker is drawn at full strength
    // even when it is out of the tree.
    QTest::newRow("version 1, not a router") << 1 << false << 0 << false << true;
    QTest::newRow("version 1, role but not a router") << 1 << false << 1 << false << true;
    QTest::newRow("version 1, router") << 1 << true << 0 << false << false;
    QTest::newRow("version 1, selected") << 1 << false << 0 << true << false;
    QTest::newRow("version 2, no role") << 2 << true << 0 << false << true;
    QTest::newRow("version 2, role") << 2 << false << 2 << false << false;
}

void TestGraphicsAnchorItem::hopMapDimsAnchorsOutOfTheSyncTree()
{
    QFETCH(int, lsbVersion);
    QFETCH(bool, router);
    QFETCH(int, role);
    QFETCH(bool, selected);
    QFETCH(bool, dimmed);

    Marker marker;
    marker.setLsbVersion(lsbVersion);
    marker.setParameter("nwk_cfg", QVariantHash{{"router", router}});
    if (role)
        marker.setRole(role, 4);
    // An inactive anchor: its warning icon, red outline and parameter letters are dimmed too.
    marker.anchor->insert("node", QVariantHash{{"responsive", false}});
    GraphicsAnchorItem::SetViewMode(GraphicsAnchorItem::HOP_MAP);

    const Rendering shot = render(*marker.item, selected, 2.0);
    // Over white, an opacity of 0.2 lifts an empty channel to 204. A second layer on top of the
    // first brings it down to 163, which is why 150 is a safe limit for a dimmed marker. An
    // undimmed outline, black or red, has an empty channel and falls below 40.
    if (dimmed) {
        // Every stroke is lighter (the darkest is the red outline over the fill, both at 0.2).
        QVERIFY2(shot.darkest() > 150, QByteArray::number(shot.darkest()));
        // The fill depends on the role even when the marker is dimmed: the row with role 1 expects
        // (204, 255, 229), the others (204, 236, 204). The probe is 8 units left of the centre,
        // beside the warning icon.
        const QColor fill = role ? QColor(0, 255, 127) : QColor(0, 159, 0);
        QVERIFY2(isNear(shot.at(-8, 0), blend(fill, 0.2, Qt::white), 2), describe(shot.at(-8, 0)));
    } else {
        QVERIFY2(shot.darkest() < 40, QByteArray::number(shot.darkest()));
    }
}

void TestGraphicsAnchorItem::hopCountIsWrittenInTheDisc_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariant>("hop");
    QTest::addColumn<bool>("written");
    QTest::newRow("anchor, hop 3") << "ANCHOR" << QVariant(3) << true;
    QTest::newRow("bridge, hop 3") << "BRIDGE" << QVariant(3) << true;
    QTest::newRow("no hop") << "ANCHOR" << QVariant() << false;
    QTest::newRow("hop 255") << "BRIDGE" << QVariant(255) << false;
}

void TestGraphicsAnchorItem::hopCountIsWrittenInTheDisc()
{
    QFETCH(QString, type);
    QFETCH(QVariant, hop);
    QFETCH(bool, written);

    Marker marker(true, type);
    if (hop.isValid())
        marker.setParameter("sf_info", QJsonValue(QJsonObject{{"sync_hop", hop.toInt()}}));
    const bool bridge = type == "BRIDGE";
    // The digits are light on a bridge and dark on an anchor. Looking at the lowest channel for
    // light ink and at the highest for dark ink keeps the coloured fill out of both counts: an
    // anchor's green has a high channel, a bridge's blue a low one.
    const PixelTest textInk = [bridge](const QColor &c) {
        return bridge ? qMin(c.red(), qMin(c.green(), c.blue())) > 200 : qMax(c.red(), qMax(c.green(), c.blue())) < 80;
    };
    const QRectF disc(-5, -5, 10, 10);

    GraphicsAnchorItem::SetViewMode(GraphicsAnchorItem::HOP_MAP);
    // Painted as selected, because the hop map dims unselected markers outside the sync tree, and
    // dimmed digits would not pass as ink.
    const Rendering shot = render(*marker.item, true, 2.0);
    const QPair<QRect, int> ink = shot.inkBox(disc, textInk);
    QVERIFY2(written ? ink.second > 10 : ink.second == 0, QByteArray::number(ink.second));
    if (written) { // centred
        const QPoint centre = shot.toPixel(QPointF(0, 0));
        // Two pixels at scale 2 are one item unit, the room left for digits whose box cannot be
        // centred exactly.
        QVERIFY2(qAbs(ink.first.center().x() - centre.x()) <= 2 && qAbs(ink.first.center().y() - centre.y()) <= 2,
                 QByteArray::number(ink.first.center().x()) + "," + QByteArray::number(ink.first.center().y()));
    }

    // Other modes never write it.
    GraphicsAnchorItem::SetViewMode(GraphicsAnchorItem::NORMAL);
    // The parameter is still set, so the row with a hop shows that the mode decides, not the data.
    QCOMPARE(render(*marker.item, true, 2.0).count(disc, textInk), 0);
}

void TestGraphicsAnchorItem::lqiColours_data()
{
    QTest::addColumn<QVariant>("lqi");
    QTest::addColumn<QColor>("colour");
    // The rows sit on the edges of the ranges: 1 step divides red at 20 from yellow at 21, and
    // yellow at 80 from green at 81. A record without the value is coloured like 0.
    QTest::newRow("0") << QVariant(0) << QColor(255, 255, 255);
    QTest::newRow("20") << QVariant(20) << QColor(255, 0, 0);
    QTest::newRow("21") << QVariant(21) << QColor(255, 255, 0);
    QTest::newRow("80") << QVariant(80) << QColor(255, 255, 0);
    QTest::newRow("81") << QVariant(81) << QColor(0, 255, 0);
    QTest::newRow("missing") << QVariant() << QColor(255, 255, 255);
}

void TestGraphicsAnchorItem::lqiColours()
{
    QFETCH(QVariant, lqi);
    QFETCH(QColor, colour);
    const QColor expected = overBlack(colour);

    // The debug circle, in every mode.
    {
        Marker marker;
        QVariantMap debug{{"ts", Clock::currentMSecsSinceEpoch()}};
        if (lqi.isValid())
            debug.insert("lqi", lqi);
        marker.anchor->insert("debug_info", debug);
        // Nothing but the debug circle reaches 30 units from the centre here, so the sample is its
        // colour mixed with black. For an LQI of 21 that is (90, 90, 0).
        const QColor sample = render(*marker.item, false, 1.0, Qt::black).at(30, 0);
        QVERIFY2(isNear(sample, expected, 2), describe(sample) + " for " + describe(expected));
    }
    // The receive sector toward "angle" and the transmit side away from it.
    for (const QString &side : {QStringLiteral("rx"), QStringLiteral("tx")}) {
        // A new marker for each side, so the record holds one side at a time and the sample cannot
        // come from the other one.
        Marker marker;
        QVariantMap link;
        if (lqi.isValid())
            link.insert("lqi", lqi);
        marker.anchor->insert("neighbor", QVariantMap{{side, link}, {"angle", 0}});
        GraphicsAnchorItem::SetViewMode(GraphicsAnchorItem::NEIGHBORS);
        // With the angle at 0 the receive sector lies around 0 degrees and the transmit side
        // around 180. The transmit probe stands midway between the outward arrow heads at 120 and
        // 240 degrees, whose translucent black would darken it.
        const QPointF point = side == "rx" ? ringPoint(20) : ringPoint(180);
        const QColor sample = render(*marker.item, false, 1.0, Qt::black).at(point.x(), point.y());
        QVERIFY2(isNear(sample, expected, 2), side.toLatin1() + " " + describe(sample) + " for " + describe(expected));
        GraphicsAnchorItem::SetViewMode(GraphicsAnchorItem::NORMAL);
    }
}

void TestGraphicsAnchorItem::neighbourSectorsAndArrows_data()
{
    // The neighbour record; where the green receive sector, the red transmit side and the
    // arrow heads are expected (degrees clockwise from the x axis; none: -1).
    QTest::addColumn<QVariant>("neighbor");
    QTest::addColumn<double>("rxAt");
    QTest::addColumn<double>("txAt");
    QTest::addColumn<double>("arrowAt");

    // The values are chosen for their colours, 90 for green and 10 for red, so one probe tells
    // which side was painted there.
    const QVariantMap rx{{"lqi", 90}, {"e", 1}, {"ts", 0}};
    const QVariantMap tx{{"lqi", 10}};
    // The receive sector is probed 15 degrees beside its angle and the transmit side exactly
    // opposite, at 30 + 180 = 210 degrees.
    QTest::newRow("both sides toward 30 degrees")
        << QVariant(QVariantMap{{"rx", rx}, {"tx", tx}, {"angle", 30}}) << 45.0 << 210.0 << 30.0;
    // Link data can arrive as a QVariantHash as well as a QVariantMap, and both have to be drawn
    // alike.
    QTest::newRow("receive side only, hash form") << QVariant(QVariantHash{{"rx", rx}, {"angle", 90}}) << 100.0
                                                  << -1.0 << 90.0;
    QTest::newRow("no angle reads as 0") << QVariant(QVariantMap{{"rx", rx}}) << 10.0 << -1.0 << 0.0;
    QTest::newRow("angle -1, receive only: nothing") << QVariant(QVariantMap{{"rx", rx}, {"angle", -1}}) << -1.0
                                                     << -1.0 << -1.0;
    QTest::newRow("angle -1, transmit: its side, no arrow")
        << QVariant(QVariantMap{{"rx", rx}, {"tx", tx}, {"angle", -1}}) << -1.0 << 180.0 << -1.0;
    // "boss" suppresses the whole drawing although both sides are present. The row differs from
    // the first one by this key and by leaving out the angle, which reads as 0.
    QTest::newRow("boss: nothing") << QVariant(QVariantMap{{"rx", rx}, {"tx", tx}, {"boss", true}}) << -1.0 << -1.0
                                   << -1.0;
}

void TestGraphicsAnchorItem::neighbourSectorsAndArrows()
{
    QFETCH(QVariant, neighbor);
    QFETCH(double, rxAt);
    QFETCH(double, txAt);
    QFETCH(double, arrowAt);

    Marker marker;
    marker.anchor->insert("neighbor", neighbor);
    GraphicsAnchorItem::SetViewMode(GraphicsAnchorItem::NEIGHBORS);
    const Rendering shot = render(*marker.item, false, 1.0, Qt::black);
    const QColor green = overBlack(QColor(0, 255, 0));
    const QColor red = overBlack(QColor(255, 0, 0));

    if (rxAt >= 0)
        QVERIFY2(isNear(shot.at(ringPoint(rxAt).x(), ringPoint(rxAt).y()), green, 2),
                 describe(shot.at(ringPoint(rxAt).x(), ringPoint(rxAt).y())));
    if (txAt >= 0)
        QVERIFY2(isNear(shot.at(ringPoint(txAt).x(), ringPoint(txAt).y()), red, 2),
                 describe(shot.at(ringPoint(txAt).x(), ringPoint(txAt).y())));
    if (rxAt < 0 && txAt < 0) {
        // The ring around the marker stays empty all round.
        for (int degrees = 0; degrees < 360; degrees += 15)
            QCOMPARE(describe(shot.at(ringPoint(degrees).x(), ringPoint(degrees).y())), describe(Qt::black));
    }

    // Arrow heads, in translucent black: inward at the angle (between 13 and 23 from the
    // centre), over the receive sector; outward 120 and 240 degrees on (between 27 and 37),
    // visible over the transmit side. They show as pixels darker than the sector beside them.
    if (arrowAt >= 0 && txAt >= 0) {
        // For an angle of 30 the outward heads stand at 150 and 270 degrees and are compared with
        // the points at 170 and 290. Black arrows cannot be seen on the black background, so this
        // needs a transmit side behind them; a row with the receive side alone skips it.
        for (const double degrees : {arrowAt + 120, arrowAt + 240}) {
            const QPointF head = ringPoint(degrees, 30);
            const QPointF beside = ringPoint(degrees + 20, 30);
            QVERIFY(shot.at(head.x(), head.y()).value() < shot.at(beside.x(), beside.y()).value());
        }
    }
    if (arrowAt >= 0) {
        // 19 units lie inside the span of the inward head, and the point 25 degrees further on is
        // still in the receive sector but beside the head. Both have the same colour underneath,
        // so a difference comes from the arrow.
        const QPointF inward = ringPoint(arrowAt, 19);
        const QPointF beside = ringPoint(arrowAt + 25, 19);
        QVERIFY(shot.at(inward.x(), inward.y()).value() < shot.at(beside.x(), beside.y()).value());
    } else if (txAt >= 0) {
        // No arrow anywhere on the transmit side.
        for (int degrees = 60; degrees <= 300; degrees += 20) {
            // The steps of 20 degrees from 60 to 300 include 120 and 240, where the outward heads
            // would stand if the angle were known.
            const QPointF point = ringPoint(degrees);
            QVERIFY2(isNear(shot.at(point.x(), point.y()), red, 2), describe(shot.at(point.x(), point.y())));
        }
    }
}

void TestGraphicsAnchorItem::boundingRectangleGrowsOnlyForShownLinkData()
{
    Marker marker;
    GraphicsAnchorItem &item = *marker.item;
    // The small rectangle adds 3 units on each side to the 17 of the parameter square. The wide
    // one has to hold the sectors, arrows and the debug circle; anything painted outside the
    // bounding rectangle would leave traces on a scene.
    const QRectF small(-20, -20, 40, 40);
    const QRectF wide(-50, -50, 100, 100);
    QCOMPARE(item.calcParamRect(), QRectF(-17, -17, 34, 34));
    QCOMPARE(item.boundingRect(), small);

    // The view mode is NORMAL throughout this test, so neighbour data widens the rectangle even
    // while the neighbours view is not chosen. With "boss" set the same data does not count as
    // visible.
    marker.anchor->insert("neighbor", QVariantMap{{"rx", QVariantMap{{"lqi", 50}}}, {"boss", true}});
    item.updateGraphicsItem();
    QVERIFY(!item.isLqiVisible());
    QCOMPARE(item.boundingRect(), small);

    marker.anchor->insert("neighbor", QVariantMap{{"rx", QVariantMap{{"lqi", 50}}}});
    // Writing to the anchor does not tell the marker anything. The rectangle follows when
    // updateGraphicsItem() or refresh() looks at the data again, so one of them comes after each
    // change here.
    item.updateGraphicsItem();
    QVERIFY(item.isLqiVisible());
    QCOMPARE(item.boundingRect(), wide);

    marker.anchor->remove("neighbor");
    marker.anchor->insert("debug_info", QVariantMap{{"lqi", 50}});
    item.refresh();
    QVERIFY(item.isDebugVisible());
    QCOMPARE(item.boundingRect(), wide);

    // Debug data that appears between refreshes is taken up by the next paint.
    marker.anchor->remove("debug_info");
    item.refresh();
    QCOMPARE(item.boundingRect(), small);
    marker.anchor->insert("debug_info", QVariantMap{{"lqi", 50}});
    // No refresh between the insert and the check: paint() itself has to notice the debug data and
    // widen the rectangle.
    render(item);
    QCOMPARE(item.boundingRect(), wide);
}

void TestGraphicsAnchorItem::roleLetterTellsWhetherTheNodeAgrees_data()
{
    QTest::addColumn<bool>("withNode");
    QTest::addColumn<int>("role");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QVariant>("syncSlot");
    QTest::addColumn<QVariant>("sf");
    QTest::addColumn<QString>("colour");

    // An invalid value leaves the parameter unset, which is different from setting an empty one.
    const QVariant noValue;
    // The two frames differ in their address alone. "bcs" is 10 in both, the limit against which a
    // distributor's slot is held: slot 5 is below it and agrees, slot 10 is not and turns the
    // letter red.
    const QVariant ownFrame = QVariantHash{{"sfd", 1}, {"addr", "001A"}, {"bcs", 10}};
    const QVariant otherFrame = QVariantHash{{"sfd", 1}, {"addr", "0002"}, {"bcs", 10}};
    QTest::newRow("no node: no superframe information") << false << 1 << 5 << noValue << noValue << "gray";
    QTest::newRow("node without superframe") << true << 0 << 255 << noValue << noValue << "gray";
    // The node reports slot 4 while the anchor is configured for 5, and this alone makes the
    // letter red: slot 5 without a reported slot is brown in a later row.
    QTest::newRow("configured slot differs from the node's")
        << true << 1 << 5 << QVariant(QVariantHash{{"slot", 4}}) << otherFrame << "red";
    // The slots agree and the owner address "001a" matches the frame's "001A" regardless of case,
    // so the master is seen in its own frame. Without an owner address, as two rows below the
    // distributor's first, the letter is red.
    QTest::newRow("master in its own frame, owner address in lower case")
        << true << 2 << 5 << QVariant(QJsonValue(QJsonObject{{"slot", 5}, {"addr", "001a"}})) << ownFrame << "brown";
    QTest::newRow("distributor below bcs") << true << 1 << 5 << noValue << otherFrame << "brown";
    QTest::newRow("distributor at bcs") << true << 1 << 10 << noValue << otherFrame << "red";
    QTest::newRow("master without its own frame") << true << 2 << 5 << noValue << otherFrame << "red";
    QTest::newRow("follower in another frame") << true << 0 << 255 << noValue << otherFrame << "brown";
    QTest::newRow("unknown role: no letter") << true << 7 << 5 << noValue << otherFrame << "none";
}

void TestGraphicsAnchorItem::roleLetterTellsWhetherTheNodeAgrees()
{
    QFETCH(bool, withNode);
    QFETCH(int, role);
    QFETCH(int, slot);
    QFETCH(QVariant, syncSlot);
    QFETCH(QVariant, sf);
    QFETCH(QString, colour);

    Marker marker(withNode);
    if (role)
        marker.setRole(role, slot);
    if (syncSlot.isValid())
        marker.setParameter("sync_slot", syncSlot);
    if (sf.isValid())
        marker.setParameter("sf", sf);

    const Rendering shot = render(*marker.item, false, 3.0);
    const int red = shot.count(kLetterArea, isRed);
    const int brown = shot.count(kLetterArea, isParamsBrown);
    const int gray = shot.count(kLetterArea, isDarkGray);
    // All three counts go into the failure message, so a wrong colour can be told from a letter
    // that was not drawn.
    const QByteArray counts = QStringLiteral("red %1, brown %2, gray %3").arg(red).arg(brown).arg(gray).toLatin1();
    if (colour == "none")
        QVERIFY2(red + brown + gray == 0, counts);
    else if (colour == "red")
        QVERIFY2(red > 10 && brown == 0 && gray == 0, counts);
    else if (colour == "brown")
        QVERIFY2(brown > 10 && red == 0, counts);
    else
        QVERIFY2(gray > 10 && red == 0 && brown == 0, counts);
}

void TestGraphicsAnchorItem::slotNumbersFromLocationServiceTwo_data()
{
    QTest::addColumn<int>("lsbVersion");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("version 1") << 1 << false;
    QTest::newRow("version 2") << 2 << true;
}

void TestGraphicsAnchorItem::slotNumbersFromLocationServiceTwo()
{
    QFETCH(int, lsbVersion);
    QFETCH(bool, drawn);

    // Without a node there is no superframe to compare with, so the parameters are drawn in grey,
    // and isDarkGray is the test that finds the number.
    Marker marker(false);
    marker.setLsbVersion(lsbVersion);
    QList<int> heights;
    // One digit and three digits in the same width: the longer number has to be drawn smaller to
    // fit, so its ink is lower. The heights are kept in this order for the comparison below.
    for (const int slot : {7, 120}) {
        marker.setRole(1, slot);
        const QPair<QRect, int> ink = render(*marker.item, false, 4.0).inkBox(kSlotArea, isDarkGray);
        QVERIFY2(drawn ? ink.second > 20 : ink.second == 0, QByteArray::number(ink.second));
        heights << ink.first.height();
    }
    if (drawn)
        QVERIFY2(heights.at(1) < heights.at(0), QByteArray::number(heights.at(0)) + " " + QByteArray::number(heights.at(1)));

    // No letter (an unknown role), no slot number either.
    marker.setRole(9, 7);
    // This matters in the row for version 2, where a known role with slot 7 has just drawn its
    // number.
    QCOMPARE(render(*marker.item, false, 4.0).count(kSlotArea, isDarkGray), 0);
}

void TestGraphicsAnchorItem::routerMark()
{
    Marker marker;
    // Counted before the setting is made, so the pixels found afterwards belong to the router mark
    // and not to something else in that corner.
    QCOMPARE(render(*marker.item, false, 3.0).count(kRouterArea, isParamsBrown), 0);
    marker.setParameter("nwk_cfg", QJsonValue(QJsonObject{{"router", true}}));
    QVERIFY(render(*marker.item, false, 3.0).count(kRouterArea, isParamsBrown) > 10);
}

void TestGraphicsAnchorItem::unlockIconForMovableAnchorsInNormalMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<bool>("shown");
    QTest::newRow("normal") << int(GraphicsAnchorItem::NORMAL) << "" << true;
    QTest::newRow("locked") << int(GraphicsAnchorItem::NORMAL) << "locked" << false;
    QTest::newRow("blocked") << int(GraphicsAnchorItem::NORMAL) << "blocked" << false;
    QTest::newRow("neighbours view") << int(GraphicsAnchorItem::NEIGHBORS) << "" << false;
    QTest::newRow("hop map") << int(GraphicsAnchorItem::HOP_MAP) << "" << false;
}

void TestGraphicsAnchorItem::unlockIconForMovableAnchorsInNormalMode()
{
    QFETCH(int, mode);
    QFETCH(QString, flag);
    QFETCH(bool, shown);

    Marker marker;
    // A dimmed icon would be too pale for isGold(), and the hop map row would then pass for the
    // wrong reason. With a role the marker is drawn at full strength, so no gold means no icon.
    marker.setRole(1, 3); // lit in the hop map
    if (!flag.isEmpty())
        marker.anchor->insert(flag, true);
    GraphicsAnchorItem::SetViewMode(GraphicsAnchorItem::ViewMode(mode));
    const int gold = render(*marker.item, false, 2.0).count(kUnlockArea, isGold);
    QVERIFY2(shown ? gold > 20 : gold == 0, QByteArray::number(gold));

    marker.item->updateGraphicsItem();
    // Whether the marker can be dragged follows from the flags of the anchor and not from the
    // mode: in the neighbours view and the hop map the icon is not drawn, but the marker stays
    // movable. updateGraphicsItem() above is what carries the anchor's flags over to the item.
    QCOMPARE(bool(marker.item->flags() & QGraphicsItem::ItemIsMovable), flag.isEmpty());
}

void TestGraphicsAnchorItem::underlayImageMatchesTheShapesDrawnDirectly_data()
{
    QTest::addColumn<QPointF>("origin");
    QTest::addColumn<double>("scale");
    QTest::newRow("whole pixel") << QPointF(60, 60) << 1.0;
    QTest::newRow("between pixels") << QPointF(60.3, 59.6) << 1.0;
    // The origin is multiplied by the scale, so the marker's centre falls on (121, 120.5), half a
    // pixel off in one direction.
    QTest::newRow("twice the size") << QPointF(60.5, 60.25) << 2.0;
}

void TestGraphicsAnchorItem::underlayImageMatchesTheShapesDrawnDirectly()
{
    QFETCH(QPointF, origin);
    QFETCH(double, scale);

    Marker marker;
    marker.anchor->insert("neighbor", QVariantMap{{"rx", QVariantMap{{"lqi", 90}}}, {"tx", QVariantMap{{"lqi", 50}}},
                                                  {"angle", 33}});
    marker.anchor->insert("debug_info", QVariantMap{{"ts", Clock::currentMSecsSinceEpoch()}, {"lqi", 15}});
    GraphicsAnchorItem::SetViewMode(GraphicsAnchorItem::NEIGHBORS);

    // A painter with a view transform (here one that changes nothing) is drawn on directly.
    auto paint = [&marker, origin, scale](bool direct) {
        QImage image(int(130 * scale), int(130 * scale), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        // Switching the view transform on without setting a window or viewport moves nothing, so
        // both ways of painting aim at the same pixels and can be compared one by one.
        painter.setViewTransformEnabled(direct);
        painter.translate(origin * scale);
        painter.scale(scale, scale);
        QStyleOptionGraphicsItem option;
        marker.item->paint(&painter, &option, nullptr);
        return image;
    };
    const QImage direct = paint(true);
    // Painted twice, so that an image the marker may have kept from the first round is compared as
    // well. The worst difference of any channel of any pixel counts; 3 leaves room for the
    // rounding of translucent layers.
    for (int round = 0; round < 2; ++round) {
        const QImage kept = paint(false);
        int worst = 0;
        for (int y = 0; y < direct.height(); ++y) {
            for (int x = 0; x < direct.width(); ++x) {
                const QColor a = direct.pixelColor(x, y);
                const QColor b = kept.pixelColor(x, y);
                worst = qMax(worst, qMax(qAbs(a.red() - b.red()),
                                         qMax(qAbs(a.green() - b.green()), qAbs(a.blue() - b.blue()))));
            }
        }
        QVERIFY2(worst <= 3, QByteArray::number(worst));
    }

    // New link data, and the end of the debug data, show at the next paint.
    marker.anchor->insert("neighbor", QVariantMap{{"rx", QVariantMap{{"lqi", 10}}}, {"angle", 33}});
    // The debug circle spans the same ring as the sectors, so it has to be gone for the probe
    // below to show the sector's colour alone.
    marker.anchor->remove("debug_info");
    const QImage changed = paint(false);
    // 53 degrees is 20 beside the new angle of 33, inside the receive sector. Its LQI went from 90
    // to 10, so a kept drawing would show green here where red over white, (255, 165, 165), is
    // expected.
    const QPoint rxPoint = ((origin + ringPoint(53)) * scale).toPoint();
    QVERIFY2(isNear(changed.pixelColor(rxPoint), blend(QColor(255, 0, 0), 90.0 / 255.0, Qt::white), 3),
             describe(changed.pixelColor(rxPoint)));
}

void TestGraphicsAnchorItem::sectorsStandAtTheirMarkerInAWindow_data()
{
    QTest::addColumn<QPoint>("viewAt");
    QTest::newRow("the view alone") << QPoint(0, 0);
    // As on the main window: the plan's view below the ribbon, right of the site tree.
    QTest::newRow("the view inside a window") << QPoint(140, 90);
}

void TestGraphicsAnchorItem::sectorsStandAtTheirMarkerInAWindow()
{
    QFETCH(QPoint, viewAt);
    Marker marker;
    marker.anchor->insert("neighbor", QVariantMap{{"rx", QVariantMap{{"lqi", 90}}}, {"tx", QVariantMap{{"lqi", 15}}},
                                                  {"angle", 45}});
    GraphicsAnchorItem::SetViewMode(GraphicsAnchorItem::NEIGHBORS);
    QGraphicsScene scene(0, 0, 300, 200);
    marker.item->setPos(150, 100);
    scene.addItem(marker.item.get());

    QWidget window;
    window.resize(viewAt.x() + 300, viewAt.y() + 200);
    // Declared after its parent window and so destroyed before it, which takes it off the parent's
    // list. The window therefore does not try to delete a view that lives on the stack.
    QGraphicsView view(&scene, &window);
    view.setFrameShape(QFrame::NoFrame);
    view.setRenderHints(QPainter::Antialiasing);
    // With no frame, no scroll bars and a view as large as the scene, one scene unit is one pixel
    // and nothing is scrolled. That lets the probes below use ring points as pixel offsets.
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setGeometry(QRect(viewAt, QSize(300, 200)));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage image = window.grab().toImage();
    // addItem() gave the marker's item to the scene. It is taken back here because the scene is
    // destroyed before the marker and would delete an item that the marker still holds.
    scene.removeItem(marker.item.get());

    // Around the marker: receive side toward 45 degrees, transmit side opposite.
    const QPoint centre = viewAt + view.mapFromScene(marker.item->pos());
    const QColor rx = blend(QColor(0, 255, 0), 90.0 / 255.0, Qt::white);
    const QColor tx = blend(QColor(255, 0, 0), 90.0 / 255.0, Qt::white);
    // With an angle of 45, 20 degrees is inside the receive sector and 225 is straight opposite.
    // Rounded to pixels the probes lie at (28, 10) and (-21, -21) from the centre.
    const QColor atRx = image.pixelColor(centre + ringPoint(20).toPoint());
    const QColor atTx = image.pixelColor(centre + ringPoint(225).toPoint());
    QVERIFY2(isNear(atRx, rx, 3), describe(atRx));
    QVERIFY2(isNear(atTx, tx, 3), describe(atTx));
}

void TestGraphicsAnchorItem::debugCircleFollowsTheSnifferUntilHidden()
{
    Marker marker;
    auto setLqi = [&marker](int lqi) {
        marker.anchor->insert("debug_info", QVariantMap{{"ts", Clock::currentMSecsSinceEpoch()}, {"lqi", lqi}});
    };
    // A marker without debug data runs no timer of its own.
    const auto *tick = marker.item->findChild<QTimer *>(QStringLiteral("debugTimer"));
    // The timer exists from the start and is switched on and off, not created and deleted, so this
    // pointer stays usable to the end of the test.
    QVERIFY(tick);
    render(*marker.item);
    QVERIFY(!tick->isActive());
    setLqi(90);
    render(*marker.item);
    // The paint has taken up the data and started the timer; no refresh was called.
    QCOMPARE(marker.item->getDebugInfo().value("lqi").toInt(), 90);
    QVERIFY(tick->isActive());

    // The debug timer refreshes a marker that shows debug data.
    setLqi(50);
    // Nothing is called on the marker here. The macro runs the event loop until the marker's own
    // timer has fetched the new value, for 3 seconds at most.
    QTRY_COMPARE_WITH_TIMEOUT(marker.item->getDebugInfo().value("lqi").toInt(), 50, 3000);

    // A held press sets "hidden": the display stays as it was, refreshed or painted.
    marker.anchor->insert("hidden", true);
    setLqi(10);
    marker.item->refresh();
    render(*marker.item);
    // The anchor already holds 10, but a hidden marker keeps the copy it had. The value comes
    // through at the first refresh after "hidden" is cleared.
    QCOMPARE(marker.item->getDebugInfo().value("lqi").toInt(), 50);
    marker.anchor->insert("hidden", false);
    marker.item->refresh();
    QCOMPARE(marker.item->getDebugInfo().value("lqi").toInt(), 10);

    // Gone from the anchor, the data and its timer go.
    marker.anchor->remove("debug_info");
    marker.item->refresh();
    QVERIFY(marker.item->getDebugInfo().isEmpty());
    QVERIFY(!tick->isActive());
}

void TestGraphicsAnchorItem::viewModeIsSharedAndLogged()
{
    // Switched on before the modes are set and off again before the comparisons, because a failing
    // comparison leaves the function and would keep debug output on for the tests that follow.
    Log::setDebug(true);
    CapturedLog log(true);
    GraphicsAnchorItem::SetViewMode(GraphicsAnchorItem::HOP_MAP);
    // A value outside the enumeration is logged as UNKNOWN, so the name lookup must not depend on
    // the value being in range.
    GraphicsAnchorItem::SetViewMode(GraphicsAnchorItem::ViewMode(5));
    GraphicsAnchorItem::SetViewMode(GraphicsAnchorItem::NEIGHBORS);
    Log::setDebug(false);
    QCOMPARE(log.debugEntries(),
             (QStringList{"SetViewMode: HOP MAP", "SetViewMode: UNKNOWN", "SetViewMode: NEIGHBORS"}));
    QCOMPARE(GraphicsAnchorItem::GetViewMode(), GraphicsAnchorItem::NEIGHBORS);
}

void TestGraphicsAnchorItem::badLiveDataPaintsAndChangesNothing_data()
{
    QTest::addColumn<bool>("onNode");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");

    // Three wrong forms for keys that should hold a record. The text looks like a JSON object but
    // is still a string.
    const QList<QPair<QString, QVariant>> shapes{{"text", QStringLiteral("{\"role\": 2}")},
                                                 {"list", QVariantList{1, "x", QVariantMap{}}},
                                                 {"number", 42}};
    // Nine rows for keys of the anchor and, in the loop after it, twelve for parameters of the
    // node. The row name is copied by newRow(), so the temporary text may go away afterwards.
    for (const QString &key : {QStringLiteral("sync_cfg"), QStringLiteral("neighbor"), QStringLiteral("debug_info")}) {
        for (const auto &shape : shapes)
            QTest::newRow(qPrintable(key + ", " + shape.first)) << false << key << shape.second;
    }
    for (const QString &key : {QStringLiteral("sf"), QStringLiteral("sync_slot"), QStringLiteral("nwk_cfg"),
                               QStringLiteral("sf_info")}) {
        for (const auto &shape : shapes)
            QTest::newRow(qPrintable(key + ", " + shape.first)) << true << key << shape.second;
    }
    // Here the record has the right form and its fields do not, which gets past a check of the
    // outer type alone. The rows below do the same for the slot and the debug data.
    QTest::newRow("neighbour sides of the wrong type")
        << false << "neighbor"
        << QVariant(QVariantMap{{"rx", "strong"}, {"tx", 12}, {"angle", "north"}, {"boss", QVariantList{}}});
    QTest::newRow("text where numbers belong")
        << true << "sync_slot" << QVariant(QVariantMap{{"slot", "five"}, {"addr", QVariantList{}}});
    QTest::newRow("time stamp as text") << false << "debug_info" << QVariant(QVariantMap{{"ts", "now"}, {"lqi", "x"}});
    QTest::newRow("MAC in mixed case") << true << "parent_mac_address" << QVariant("00aA0000000000fF");
}

void TestGraphicsAnchorItem::badLiveDataPaintsAndChangesNothing()
{
    QFETCH(bool, onNode);
    QFETCH(QString, key);
    QFETCH(QVariant, value);

    Marker marker(true, QStringLiteral("BRIDGE"));
    // Mixed case on purpose: if painting brought the MAC into one case and wrote it back, the
    // comparison at the end would show it.
    marker.node->setMac(QStringLiteral("00aa00000000000A"));
    marker.setRole(2, 5);
    // The bad value goes in after setMac() and setRole(), so neither of them can replace it. The
    // parent's MAC is a key of the node itself, the other node rows are among its parameters.
    if (key == "parent_mac_address")
        marker.node->insert(key, value);
    else if (onNode)
        marker.setParameter(key, value);
    else
        marker.anchor->insert(key, value);
    // Copies of the plain hash contents, taken once the setup is complete and before the first
    // paint. QHash shares its data until one side is written to, so a later change to the anchor
    // or node does not reach them.
    const QHash<QString, QVariant> anchorBefore = *marker.anchor;
    const QHash<QString, QVariant> nodeBefore = *marker.node;
    const QHash<QString, QVariant> parametersBefore = *marker.node->getParameters();

    for (const int version : {1, 2}) {
        marker.setLsbVersion(version);
        // Two versions, three modes and both selection states give twelve paintings for each row,
        // as each combination reads other parts of the data.
        for (const auto mode : {GraphicsAnchorItem::NORMAL, GraphicsAnchorItem::NEIGHBORS, GraphicsAnchorItem::HOP_MAP}) {
            GraphicsAnchorItem::SetViewMode(mode);
            marker.item->refresh();
            marker.item->updateGraphicsItem();
            for (const bool selected : {false, true}) {
                const Rendering shot = render(*marker.item, selected);
                // The marker itself is always there.
                QVERIFY(shot.at(0, 0) != QColor(Qt::white));
            }
        }
    }
    // Reading a key with operator[] on a QHash that can be changed adds the key with an empty
    // value. Such a read, or a value converted in place, makes these comparisons fail.
    QVERIFY(*marker.anchor == anchorBefore);
    QVERIFY(*marker.node == nodeBefore);
    QVERIFY(*marker.node->getParameters() == parametersBefore);
}

void TestGraphicsAnchorItem::markerWithoutAnchorPaintsNothing()
{
    GraphicsSceneMap map;
    GraphicsAnchorItem item(&map, nullptr);
    // Both update calls and the three getters have to cope with a null anchor; the getters answer
    // with something empty.
    item.refresh();
    item.updateGraphicsItem();
    QVERIFY(item.getUID().isEmpty());
    QVERIFY(item.getMac().isEmpty());
    QVERIFY(item.getRealPos().isEmpty());
    // Nothing is drawn, not even the debug circle.
    const Rendering shot = render(item, true);
    // White in every channel of every pixel. The marker is painted as selected, so the outline
    // would show as well if it were drawn.
    QCOMPARE(shot.darkest(), 255);
}

void TestGraphicsAnchorItem::planViewShowsEveryMarkerState()
{
    // A plain view on a scene of markers: the eight colour states in two rows (anchors above,
    // bridges below), then a wrong bridge, an inactive anchor and an anchor with its
    // neighbour sectors, all in the neighbours view.
    Document document;
    document.setLoadFromServer();
    DocumentsManager::Instance()->setCurrentDocument(&document);
    GraphicsSceneMap map;
    QGraphicsScene scene(0, 0, 720, 300);
    // Held through unique_ptr so that each anchor keeps its address when the vector grows; the
    // markers keep working with the plain pointers they were given.
    std::vector<std::unique_ptr<Anchor>> anchors;
    std::vector<std::unique_ptr<DataNode>> nodes;
    auto add = [&](const QString &name, const QString &type, int role, const QPointF &at) {
        // The newest anchor is at the back of the vector, and the code below relies on it: right
        // after a call to add(), anchors.back() is the anchor of the marker just made. Another
        // add() in between would put the extra data on the wrong anchor.
        anchors.emplace_back(NodeItemFactory::anchor(name, name.toLower()));
        Anchor *anchor = anchors.back().get();
        anchor->setType(type);
        if (role)
            anchor->setSyncConfig(QVariantHash{{"role", role}, {"slot", 4}});
        auto *item = new GraphicsAnchorItem(&map, anchor);
        item->setPos(at);
        scene.addItem(item);
        return item;
    };
    struct State
    {
        int role;
        bool selected;
        QColor anchorFill;
        QColor bridgeFill;
    };
    const QList<State> states{{0, false, QColor(0, 159, 0), QColor(85, 98, 255)},
                              {0, true, QColor(16, 175, 16), QColor(101, 114, 255)},
                              {1, false, QColor(0, 255, 127), QColor(98, 176, 255)},
                              {2, true, QColor(16, 255, 143), QColor(130, 176, 255)}};
    QList<QPair<GraphicsAnchorItem *, QColor>> expected;
    for (int i = 0; i < states.size(); ++i) {
        const State &state = states.at(i);
        // Columns stand 90 units apart, at x = 60, 150, 240 and 330. The marker with neighbour
        // data stands at 600, so its drawing of up to 50 units each way touches no other marker.
        GraphicsAnchorItem *anchor = add(QStringLiteral("A%1").arg(i), "ANCHOR", state.role, QPointF(60 + 90 * i, 60));
        GraphicsAnchorItem *bridge = add(QStringLiteral("B%1").arg(i), "BRIDGE", state.role, QPointF(60 + 90 * i, 150));
        // Here the selection is set on the items, and the scene passes it on when it paints,
        // unlike render(), which puts it into the option.
        anchor->setSelected(state.selected);
        bridge->setSelected(state.selected);
        expected << qMakePair(anchor, state.anchorFill) << qMakePair(bridge, state.bridgeFill);
    }
    GraphicsAnchorItem *wrongBridge = add("W", "BRIDGE", 0, QPointF(420, 60));
    nodes.emplace_back(NodeItemFactory::node("w", "00AA000000000009"));
    nodes.back()->setParent(anchors.back().get());
    // The bridge's own node has another MAC, so the parent is a foreign one, which in a project
    // from the server makes the red hexagon.
    nodes.back()->insert("parent_mac_address", "00AA000000000001");
    GraphicsAnchorItem *inactive = add("I", "ANCHOR", 0, QPointF(420, 150));
    anchors.back()->insert("node", QVariantHash{{"responsive", false}});
    GraphicsAnchorItem *neighbour = add("N", "ANCHOR", 1, QPointF(600, 110));
    anchors.back()->insert("neighbor", QVariantMap{{"rx", QVariantMap{{"lqi", 90}}}, {"tx", QVariantMap{{"lqi", 15}}},
                                                   {"angle", 45}});
    GraphicsAnchorItem::SetViewMode(GraphicsAnchorItem::NEIGHBORS);

    QGraphicsView view(&scene);
    view.setFrameShape(QFrame::NoFrame);
    view.setRenderHints(QPainter::Antialiasing);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(720, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The neighbour record was added after the marker had been made. This call lets the bounding
    // rectangle grow to take in the sectors before the picture is taken.
    neighbour->updateGraphicsItem();
    const QImage image = view.viewport()->grab().toImage();
    // The picture is saved for looking at only when the variable names a directory; the checks do
    // not depend on it.
    const QString shots = qEnvironmentVariable("MORVANDE_SHOT_DIR");
    if (!shots.isEmpty())
        image.save(shots + QStringLiteral("/anchor-markers.png"));

    const auto pixel = [&](GraphicsAnchorItem *item, const QPointF &offset) {
        // The view shows the scene at its own size, so an offset in item units is also one in
        // pixels.
        return image.pixelColor(view.mapFromScene(item->pos()) + offset.toPoint());
    };
    for (const auto &entry : expected)
        QCOMPARE(describe(pixel(entry.first, QPointF(0, 0))), describe(entry.second));
    QVERIFY2(isRed(pixel(wrongBridge, QPointF(0, 9))), describe(pixel(wrongBridge, QPointF(0, 9))));
    QVERIFY2(isRed(pixel(inactive, QPointF(0, 10))), describe(pixel(inactive, QPointF(0, 10))));
    int yellow = 0; // the warning icon over the inactive marker
    const QPoint centre = view.mapFromScene(inactive->pos());
    for (int y = -6; y <= 6; ++y) {
        for (int x = -6; x <= 6; ++x)
            yellow += isWarningYellow(image.pixelColor(centre + QPoint(x, y))) ? 1 : 0;
    }
    // 13 by 13 pixels are looked at, 169 in all, at scale 1. The limit is therefore much lower
    // than in the enlarged test of the shapes.
    QVERIFY2(yellow > 20, QByteArray::number(yellow));
    // Receive side toward 45 degrees in green, transmit side in red, over the white view.
    const QColor rx = blend(QColor(0, 255, 0), 90.0 / 255.0, Qt::white);
    const QColor tx = blend(QColor(255, 0, 0), 90.0 / 255.0, Qt::white);
    // (Below the marker the label covers the sectors.)
    QVERIFY2(isNear(pixel(neighbour, ringPoint(20)), rx, 3), describe(pixel(neighbour, ringPoint(20))));
    QVERIFY2(isNear(pixel(neighbour, ringPoint(225)), tx, 3), describe(pixel(neighbour, ringPoint(225))));
    // Only that anchor has neighbour data: the others keep an empty ring.
    QCOMPARE(describe(pixel(expected.first().first, ringPoint(20))), describe(Qt::white));
    // The document is local to this test, so the shared manager must not go on pointing to it.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
}

MORVANDE_TEST_MAIN(TestGraphicsAnchorItem)
#include "tst_graphicsanchoritem.moc"
