/*
 * Checks how the estimated position of a selected anchor is drawn on a plan: a disc, a dashed link
 * back to the anchor's marker, and a tool tip. A fixture fills the anchor's properties, hands the
 * tree to the shared module, puts the scene in its mode and selects the anchor, after which the
 * estimate can be looked up in the scene. The tests then drive the items directly with hover
 * events, moves and changed properties. The module outlives each fixture, so its root and offsets
 * are reset before every test.
 */
#include "graphics/graphicsclusternodeitem.h"
#include "graphics/graphicspotentialnode.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsview.h"
#include "support/coverageshapes.h"
#include "support/testenvironment.h"
#include "support/winloctree.h"
#include "winloc/winlocmodule.h"

#include <QGraphicsSceneHoverEvent>
#include <QtTest>

namespace {

// Usable once initTestCase() has run InitInstance(). Every test gets the same instance, so what
// one sets stays for the next unless init() resets it.
WinLocModule *module()
{
    return WinLocModule::GetInstance();
}

// The WIN tree on a view with a1 selected and its estimate shown.
struct EstimateOnView
{
    // The order matters: the coordinates are in place before the selection creates the estimate,
    // and both pointers are looked up only after that.
    EstimateOnView()
    {
        tree.a1->insert("x3", 1500);
        tree.a1->insert("y3", 500);
        tree.a1->insert("z", 2500);
        module()->setCurrentRoot(tree.root);
        view.setFixedSize(400, 300);
        scene()->setMode(eWinlocMode);
        scene()->handleWinlocItems();
        module()->setSelection(nullptr, {tree.a1});
        source = scene()->findWinlocNodeByUID("a1");
        // The cast is unchecked and relies on the type passed to the look-up. A null result stays
        // null, which the first test checks for.
        estimate = static_cast<GraphicsPotentialNode *>(scene()->getFirstItemOfType(PotentialNodeItemType));
    }

    GraphicsScene *scene() { return view.getScene(); }

    WinLocTree tree;
    GraphicsView view;
    // Both point at items found in the view's scene, so they must not be used after the view is
    // gone.
    GraphicsClusterNodeItem *source = nullptr;
    GraphicsPotentialNode *estimate = nullptr;
};

} // namespace

class TestGraphicsPotentialNode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void estimateIsACyanDiscOfFixedScreenSize();
    void linkEndsAtTheAnchorWhereverEitherMoves();
    void toolTipListsNameMacAndPositionInMetres();
};

void TestGraphicsPotentialNode::initTestCase()
{
    WinLocModule::InitInstance(nullptr);
}

void TestGraphicsPotentialNode::init()
{
    // The previous test's tree died with its fixture, so the module must not keep it as its root.
    module()->setCurrentRoot(nullptr);
    module()->setCurrentAreaOffsets(0, 0, 0);
}

void TestGraphicsPotentialNode::estimateIsACyanDiscOfFixedScreenSize()
{
    EstimateOnView plan;
    GraphicsPotentialNode *estimate = plan.estimate;
    QVERIFY(estimate);
    // This is QGraphicsItem::UserType (65536) plus 27.
    QCOMPARE(estimate->type(), 65563);
    QCOMPARE(estimate->zValue(), 48.0);
    QCOMPARE(estimate->getUID(), QStringLiteral("a1"));
    QVERIFY(!(estimate->flags() & QGraphicsItem::ItemIsSelectable));
    QVERIFY(estimate->boundingRect().isEmpty());
    QCOMPARE(estimate->pos(), plan.scene()->mapFromModel(QPointF(1500, 500)));

    GraphicsPotentialNode::NodeItem *disc = estimate->getMarker();
    QVERIFY(disc->flags() & QGraphicsItem::ItemIgnoresTransformations);
    QVERIFY(!(disc->flags() & QGraphicsItem::ItemIsSelectable));
    // The rectangle already has room for the hovered radius of 14, though the disc rests at 10.
    QCOMPARE(disc->boundingRect(), QRectF(-14, -14, 28, 28));
    const QImage image = renderItem(disc, false, QSize(60, 60));
    QVERIFY(sameColor(pixelAt(image, QPointF(0, 0)), QColor(Qt::cyan)));
    // This point is about 7.1 from the centre, inside the resting radius of 10; the next, at 11,
    // is outside it but within 14.
    QVERIFY(sameColor(pixelAt(image, QPointF(5, 5)), QColor(Qt::cyan)));
    QCOMPARE(pixelAt(image, QPointF(11, 0)).alpha(), 0);

    // Hovered it grows to 14.
    QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
    // The event goes straight to the disc, so the test doesn't depend on where the real pointer
    // is.
    plan.scene()->sendEvent(disc, &enter);
    QCOMPARE(disc->getRadius(), 14);
    QVERIFY(disc->shape().contains(QPointF(12, 0)));
    const QColor grown = pixelAt(renderItem(disc, false, QSize(60, 60)), QPointF(11, 0));
    QVERIFY2(sameColor(grown, QColor(Qt::cyan)), qPrintable(grown.name(QColor::HexArgb)));
    QGraphicsSceneHoverEvent leave(QEvent::GraphicsSceneHoverLeave);
    plan.scene()->sendEvent(disc, &leave);
    QCOMPARE(disc->getRadius(), 10);
    QVERIFY(!disc->shape().contains(QPointF(12, 0)));

    const QPen pen = estimate->getLink()->pen();
    QCOMPARE(pen.color(), QColor(Qt::cyan));
    QCOMPARE(pen.style(), Qt::DashLine);
    QCOMPARE(pen.widthF(), 3.0);
    // A cosmetic pen keeps its width of 3 pixels at any zoom.
    QVERIFY(pen.isCosmetic());
}

void TestGraphicsPotentialNode::linkEndsAtTheAnchorWhereverEitherMoves()
{
    EstimateOnView plan;
    GraphicsPotentialNode *estimate = plan.estimate;
    // The link's line is in the estimate's coordinates, so its end is mapped to the scene before
    // it is compared with the marker's position.
    const auto linkEnd = [estimate] { return estimate->mapToScene(estimate->getLink()->line().p2()); };
    QCOMPARE(estimate->getLink()->line().p1(), QPointF());
    QCOMPARE(linkEnd(), plan.source->pos());

    // The anchor's marker is moved (dragged, or by its outline).
    plan.source->setPos(plan.source->pos() + QPointF(7, 3));
    QCOMPARE(linkEnd(), plan.source->pos());
    // The end is compared with wherever the marker now stands, not with a fixed point.
    plan.source->onClusterPositionChanged(QPointF(2, -4));
    QCOMPARE(linkEnd(), plan.source->pos());

    // A new estimate moves the disc; the link still ends at the marker.
    plan.tree.a1->insert("x3", 4000);
    plan.scene()->selectWinLocItems();
    // The existing estimate is moved rather than replaced, so pointers to it stay good.
    QCOMPARE(plan.scene()->getFirstItemOfType(PotentialNodeItemType), estimate);
    QCOMPARE(estimate->pos(), plan.scene()->mapFromModel(QPointF(4000, 500)));
    QCOMPARE(linkEnd(), plan.source->pos());
    QCOMPARE(estimate->getLink()->line().p1(), QPointF());
}

void TestGraphicsPotentialNode::toolTipListsNameMacAndPositionInMetres()
{
    EstimateOnView plan;
    // The offsets are subtracted and millimetres become metres: (1500 - 500) / 1000 = 1.000, (500
    // + 1000) / 1000 = 1.500 and (2500 - 1000) / 1000 = 1.500.
    module()->setCurrentAreaOffsets(500, -1000, 1000);
    GraphicsPotentialNode::NodeItem *disc = plan.estimate->getMarker();
    QCOMPARE(disc->getToolTip(),
             QStringLiteral("<table><tr><td></td><td><b>Estimated position</td></tr>"
                            "<tr><td><b>Name:</b></td><td>A1</td></tr>"
                            "<tr><td><b>MAC:</b></td><td>M1</td></tr>"
                            "<tr><td><b>Pos (x,y,z):</b></td><td>1.000, 1.500, 1.500</td></tr>"
                            "</table>"));
    QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
    plan.scene()->sendEvent(disc, &enter);
    // After the hover, the item's own Qt tool tip holds the generated text.
    QCOMPARE(disc->toolTip(), disc->getToolTip());

    // The copy was taken when the estimate was placed.
    plan.tree.a1->insert("item_name", "renamed");
    QVERIFY(disc->getToolTip().contains("<td>A1</td>"));

    // Without copied properties there is no tool tip.
    GraphicsPotentialNode orphan(nullptr);
    QVERIFY(orphan.getUID().isEmpty());
    QVERIFY(orphan.getMarker()->getToolTip().isEmpty());
    // A null line has equal ends, so the link has no length here.
    QVERIFY(orphan.getLink()->line().isNull());
}

MORVANDE_TEST_MAIN(TestGraphicsPotentialNode)
#include "tst_graphicspotentialnode.moc"
