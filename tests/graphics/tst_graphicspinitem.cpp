/*
 * Checks the map pin's geometry and the caption it writes beside itself. Each test builds a map by
 * hand, places a pin on it and reads the caption back as one line of text. Where a badge is
 * involved, a small document built from JSON supplies it as the pin's target. The caption has two
 * forms: a prompt with the pin's position alone, or a comparison of pin and badge in metres.
 */
#include "document/document.h"
#include "document/trackableobject.h"
#include "graphics/graphicspinitem.h"
#include "graphics/graphicsscenemap.h"
#include "support/documentbuilder.h"
#include "support/testenvironment.h"

#include <QGraphicsScene>
#include <QtTest>

#include <memory>

namespace {

// The annex: "offset_x" 1000; its plan's scale 0.1 (one scene unit is 10 mm).
GraphicsSceneMap annexMap(bool isArea = true)
{
    GraphicsSceneMap map;
    map.imageScale = 0.1;
    // Captions count from the area's corner, not the model's origin: model x 2500 mm less 1000
    // leaves 1500 mm, shown as 1.500.
    map.areaOffsetX = 1000;
    map.areaOffsetY = 0;
    map.isArea = isArea;
    return map;
}

// Badge reported at (2500, 1500) mm; Bare never reported.
const char *const kBadges = R"({
    "trackables": [{"name": "Badge", "area": "Annex", "x": 2500, "y": 1500},
                   {"name": "<b>x", "area": "Annex", "x": 2500, "y": 1500},
                   {"name": "Bare"}]})";

QString caption(const GraphicsPinItem &pin)
{
    // Collapses line breaks and runs of spaces into single spaces, so the expected strings don't
    // depend on the caption's layout.
    return pin.getCaption()->toPlainText().simplified();
}

} // namespace

class TestGraphicsPinItem : public QObject
{
    Q_OBJECT

private slots:
    void pinTipIsItsPosition();
    void withoutBadgeTheCaptionAsksForOne_data();
    void withoutBadgeTheCaptionAsksForOne();
    void badgeAtThePinShowsNoDifference();
    void movingThePinRebuildsTheCaption();
    void badgeNameIsShownAsText();
};

void TestGraphicsPinItem::pinTipIsItsPosition()
{
    // Declared before the scene so that it is destroyed last: the scene owns the pin, and the pin
    // was given this map's address.
    GraphicsSceneMap map = annexMap();
    QGraphicsScene scene;
    auto *pin = new GraphicsPinItem(&map);
    scene.addItem(pin);
    pin->setPos(12, 34);

    QCOMPARE(pin->type(), 65552);
    QCOMPARE(pin->zValue(), 54.0);
    QVERIFY(pin->flags() & QGraphicsItem::ItemIgnoresTransformations);
    const QSize size = pin->pixmap().size();
    QVERIFY(!size.isEmpty());
    // The half width is an integer division: a picture 25 wide gets an x offset of -12.
    QCOMPARE(pin->offset(), QPointF(-(size.width() / 2), -size.height()));
    // The middle of the picture's bottom edge sits on the pin's position.
    const QRectF picture(pin->offset(), size);
    // An odd width puts the true centre half a unit off the pin (-12 + 12.5 = 0.5), hence the
    // tolerance.
    QVERIFY(qAbs(pin->mapToScene(QPointF(picture.center().x(), picture.bottom())).x() - 12) <= 0.5);
    QCOMPARE(pin->mapToScene(QPointF(0, picture.bottom())).y(), 34.0);
    QCOMPARE(pin->getCaption()->pos(), QPointF((2 * size.width()) / 3, -size.height()));
}

void TestGraphicsPinItem::withoutBadgeTheCaptionAsksForOne_data()
{
    QTest::addColumn<QString>("badge"); // empty: no target
    QTest::addColumn<bool>("isArea");
    QTest::newRow("no badge") << QString() << true;
    QTest::newRow("badge never reported") << "Bare" << true;
    // The badge has a reported position here, so only the map's isArea flag can bring up the
    // prompt.
    QTest::newRow("plan outside an area") << "Badge" << false;
}

void TestGraphicsPinItem::withoutBadgeTheCaptionAsksForOne()
{
    QFETCH(QString, badge);
    QFETCH(bool, isArea);
    auto document = DocumentBuilder::build(kBadges);
    GraphicsSceneMap map = annexMap(isArea);
    GraphicsPinItem pin(&map);
    pin.setTarget(badge.isEmpty() ? nullptr : DocumentBuilder::trackable(document.get(), badge));

    QCOMPARE(caption(pin), QStringLiteral("Please select installer badge from Trackables list Pin (x, y): 0.000, 0.000"));
}

void TestGraphicsPinItem::badgeAtThePinShowsNoDifference()
{
    auto document = DocumentBuilder::build(kBadges);
    GraphicsSceneMap map = annexMap();
    QGraphicsScene scene;
    auto *pin = new GraphicsPinItem(&map);
    scene.addItem(pin);
    pin->setPos(map.mapFromModel(QPointF(2500, 1500)));
    // The pin is already in place, so setting the target has to rebuild the caption by itself.
    pin->setTarget(DocumentBuilder::trackable(document.get(), "Badge"));

    QCOMPARE(caption(*pin), QStringLiteral("Badge Pin (x, y): 1.500 1.500 Badge: 1.500 1.500 Delta: 0.000 0.000 "
                                           "Distance: 0.000"));

    // Three metres west and four south of the badge: five metres away.
    pin->setPos(map.mapFromModel(QPointF(-500, -2500)));
    // Delta is pin minus badge: -1.5 - 1.5 = -3 and -2.5 - 1.5 = -4, giving a distance of 5.
    QCOMPARE(caption(*pin), QStringLiteral("Badge Pin (x, y): -1.500 -2.500 Badge: 1.500 1.500 Delta: -3.000 -4.000 "
                                           "Distance: 5.000"));
}

void TestGraphicsPinItem::movingThePinRebuildsTheCaption()
{
    GraphicsSceneMap map = annexMap();
    QGraphicsScene scene;
    auto *pin = new GraphicsPinItem(&map);
    scene.addItem(pin);

    pin->setPos(map.mapFromModel(QPointF(3000, -250)));

    // With no target set, the move alone must refresh the text: (3000 - 1000) mm reads 2.000.
    QVERIFY(caption(*pin).endsWith(QStringLiteral("Pin (x, y): 2.000, -0.250")));
}

void TestGraphicsPinItem::badgeNameIsShownAsText()
{
    auto document = DocumentBuilder::build(kBadges);
    GraphicsSceneMap map = annexMap();
    GraphicsPinItem pin(&map);
    pin.setTarget(DocumentBuilder::trackable(document.get(), "<b>x"));

    // Were the name taken as markup, the tag would vanish from the plain text and leave only "x".
    QVERIFY(caption(pin).startsWith(QStringLiteral("<b>x Pin (x, y):")));
    QVERIFY(pin.getCaption()->toHtml().contains(QStringLiteral("&lt;b&gt;x")));
}

MORVANDE_TEST_MAIN(TestGraphicsPinItem)
#include "tst_graphicspinitem.moc"
