/*
 * Tests the line drawn between two anchor markers: its pen and height, its painting when selected,
 * its tool tip, and how it follows its ends. Each test builds its own RangeOnPlan, edits the range
 * in the tree or moves a marker, then reads the line back. Edits to the range reach the line
 * through update(), while moving or deleting a marker reaches it without such a call. The location
 * module must exist before a RangeOnPlan is built, which initTestCase() sees to.
 */
#include "graphics/graphicsclusternodeitem.h"
#include "graphics/graphicsclusterrangeitem.h"
#include "support/coverageshapes.h"
#include "support/testenvironment.h"
#include "support/winloctree.h"
#include "winloc/winlocmodule.h"

#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

namespace {

// Two anchor markers and the range between them, on a plain scene: the WIN scene would
// drop a line whose ends are not selected.
struct RangeOnPlan
{
    RangeOnPlan()
    {
        WinLocModule::GetInstance()->setCurrentRoot(tree.root);
        end1 = new GraphicsClusterNodeItem(nullptr, tree.a1);
        end2 = new GraphicsClusterNodeItem(nullptr, tree.a2);
        end1->setPos(10, 0);
        end2->setPos(30, -10);
        scene.addItem(end1);
        scene.addItem(end2);
        line = new GraphicsClusterRangeItem(tree.r12, end1, end2);
        scene.addItem(line);
    }

    // Declared before the scene, so it is destroyed after it: the scene deletes the markers and
    // the line while the range and anchors they were made from still exist. The three pointers own
    // nothing.
    WinLocTree tree;
    QGraphicsScene scene;
    GraphicsClusterNodeItem *end1 = nullptr;
    GraphicsClusterNodeItem *end2 = nullptr;
    GraphicsClusterRangeItem *line = nullptr;
};

} // namespace

class TestGraphicsClusterRangeItem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void penAndStackingFollowTheRangeState_data();
    void penAndStackingFollowTheRangeState();
    void selectedLineHasNoFrame();
    void toolTipGivesEndsRangeAndBiasInMetres();
    void lineFollowsBothEndsAndDropsAGoneOne();
};

void TestGraphicsClusterRangeItem::initTestCase()
{
    WinLocModule::InitInstance(nullptr);
}

void TestGraphicsClusterRangeItem::init()
{
    // A RangeOnPlan makes its own tree the current root and does not undo that, so the module
    // would otherwise enter the next test pointing at a destroyed tree.
    WinLocModule::GetInstance()->setCurrentRoot(nullptr);
}

void TestGraphicsClusterRangeItem::penAndStackingFollowTheRangeState_data()
{
    QTest::addColumn<bool>("dismissed");
    QTest::addColumn<int>("bias");
    QTest::addColumn<QColor>("normal");
    QTest::addColumn<double>("normalZ");
    QTest::addColumn<QColor>("highlighted");
    const QColor grey(195, 195, 195), darkGrey(127, 127, 127);
    const QColor blue(18, 73, 124), lightBlue(63, 72, 204);
    const QColor pink(255, 100, 100), red(255, 0, 0);
    QTest::newRow("fine") << false << 300 << blue << 44.0 << lightBlue;
    // The bias is in millimetres and the limit is inclusive: 1000 and -1000 stay blue at height
    // 44, 1001 and -1001 turn pink at 45.
    QTest::newRow("bias of exactly a metre") << false << 1000 << blue << 44.0 << lightBlue;
    QTest::newRow("bias of minus a metre") << false << -1000 << blue << 44.0 << lightBlue;
    QTest::newRow("bias beyond a metre") << false << 1001 << pink << 45.0 << red;
    QTest::newRow("negative bias beyond a metre") << false << -1001 << pink << 45.0 << red;
    QTest::newRow("dismissed") << true << 0 << grey << 44.0 << darkGrey;
    // Dismissal wins over the bias: 5000 is far past the limit, yet the line stays grey and at
    // height 44.
    QTest::newRow("dismissed with a wrong bias") << true << 5000 << grey << 44.0 << darkGrey;
}

void TestGraphicsClusterRangeItem::penAndStackingFollowTheRangeState()
{
    QFETCH(bool, dismissed);
    QFETCH(int, bias);
    QFETCH(QColor, normal);
    QFETCH(double, normalZ);
    QFETCH(QColor, highlighted);
    RangeOnPlan plan;
    plan.tree.r12->setDismissed(dismissed);
    plan.tree.r12->insert("bias", bias);
    GraphicsClusterRangeItem *line = plan.line;
    // The line was built before the two edits above, so it has to read the range again.
    line->update(plan.tree.r12);
    QCOMPARE(line->type(), 65560);

    // A failed QCOMPARE returns from this lambda only; the failure is recorded, but the steps
    // after the call still run.
    const auto expect = [&](const QColor &colour, double width, double z) {
        QCOMPARE(line->pen().color(), colour);
        QCOMPARE(line->pen().widthF(), width);
        QVERIFY(line->pen().isCosmetic());
        QCOMPARE(line->zValue(), z);
    };
    expect(normal, 3, normalZ);
    QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
    plan.scene.sendEvent(line, &enter);
    expect(highlighted, 6, 46);
    QGraphicsSceneHoverEvent leave(QEvent::GraphicsSceneHoverLeave);
    plan.scene.sendEvent(line, &leave);
    expect(normal, 3, normalZ);

    // Selected, it stays highlighted after the mouse leaves.
    line->setSelected(true);
    expect(highlighted, 6, 46);
    plan.scene.sendEvent(line, &enter);
    plan.scene.sendEvent(line, &leave);
    expect(highlighted, 6, 46);
    line->setSelected(false);
    expect(normal, 3, normalZ);

    // The copy is taken when updated: later tree edits change nothing until then.
    plan.tree.r12->setDismissed(!dismissed);
    QCOMPARE(line->pen().color(), normal);
}

void TestGraphicsClusterRangeItem::selectedLineHasNoFrame()
{
    RangeOnPlan plan;
    plan.end1->setPos(0, 0);
    plan.end2->setPos(60, 0);
    plan.line->setSelected(true);

    QStyleOptionGraphicsItem option;
    // No view fills in the option here, so the flag is set by hand; it is what makes Qt's standard
    // items draw their dashed selection frame.
    option.state |= QStyle::State_Selected;
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.translate(100, 100);
        plan.line->paint(&painter, &option, nullptr);
    }
    QVERIFY(sameColor(image.pixelColor(130, 100), QColor(63, 72, 204)));
    // Nothing but the line: no dashed frame around it.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The line runs along row 100 from x 100 to 160 and is 6 pixels wide when selected, so
            // rows 96 to 104 are left out and the rest must be transparent.
            if (qAbs(y - 100) > 4)
                QCOMPARE(image.pixelColor(x, y).alpha(), 0);
        }
    }
}

void TestGraphicsClusterRangeItem::toolTipGivesEndsRangeAndBiasInMetres()
{
    RangeOnPlan plan;
    ClusterItem *range = plan.tree.r12;
    // Lengths go in as millimetres and come out as metres without trailing zeros: 1234 gives
    // 1.234, 25 gives 0.025, -1500 gives -1.5. The angle brackets in the first name check that it
    // is escaped for HTML.
    range->insert("name_a", "A<1>");
    range->insert("name_b", "A2");
    range->insert("range", 1234);
    range->insert("std", 25);
    range->insert("bias", -1500);
    plan.line->update(range);

    QCOMPARE(plan.line->getNode1Name(), QStringLiteral("A<1>"));
    QCOMPARE(plan.line->getNode2Mac(), QStringLiteral("M2"));
    QCOMPARE(plan.line->toolTip(),
             QStringLiteral("<table>"
                            "<tr><td><b>Node 1:</b></td><td>A&lt;1&gt; (M1)</td></tr>"
                            "<tr><td><b>Node 2:</b></td><td>A2 (M2)</td></tr>"
                            "<tr><td><b>Range (m):</b></td><td>1.234 (\u00b10.025)</td></tr>"
                            "<tr><td><b>Bias (m):</b></td><td>-1.5</td></tr>"
                            "</table>"));

    // Absent numbers show as 0.
    ClusterItem bare(ClusterItem::Range);
    GraphicsClusterRangeItem lone(&bare, nullptr, nullptr);
    QVERIFY(lone.toolTip().contains("<td>0 (\u00b10)</td>"));
    QVERIFY(lone.toolTip().contains("<td><b>Bias (m):</b></td><td>0</td>"));
}

void TestGraphicsClusterRangeItem::lineFollowsBothEndsAndDropsAGoneOne()
{
    RangeOnPlan plan;
    GraphicsClusterRangeItem *line = plan.line;
    QCOMPARE(line->line(), QLineF(plan.end1->pos(), plan.end2->pos()));

    plan.end1->setPos(-20, 5);
    plan.end2->setPos(40, 30);
    QCOMPARE(line->line(), QLineF(QPointF(-20, 5), QPointF(40, 30)));
    QVERIFY(line->boundingRect().contains(QPointF(40, 30)));

    // Deleting an end leaves the line drawing nothing rather than a dangling end.
    delete plan.end2;
    QVERIFY(line->boundingRect().isEmpty());
    QVERIFY(line->shape().isEmpty());
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    line->paint(&painter, &option, nullptr);
    // Moving the marker that is left must not reach for the deleted one; the step passes by not
    // crashing.
    plan.end1->setPos(0, 0);
}

MORVANDE_TEST_MAIN(TestGraphicsClusterRangeItem)
#include "tst_graphicsclusterrangeitem.moc"
