/*
 * Draws a hand-built tree of clusters, anchors and ranges in a shown view, grabs the viewport once
 * and compares single pixels with expected colours, while positions and visibility are read from
 * the scene items. The work is split in two: the outer test asks for a run of the winCanvas slot
 * by name, and that slot builds the tree, shows it and does the checks. Both sides share the
 * picture's folder, passed as an argument, and its file name. Tree, items and selection must be in
 * place before the grab, since later changes would not reach the picture.
 */
#include "graphics/graphicsclusteritem.h"
#include "graphics/graphicsclusternodeitem.h"
#include "graphics/graphicsclusterrangeitem.h"
#include "graphics/graphicspotentialnode.h"
#include "graphics/graphicsrotateitem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsview.h"
#include "support/screenchecks.h"
#include "support/testenvironment.h"
#include "support/winloctree.h"
#include "winloc/winlocmodule.h"

#include <QDir>
#include <QtTest>

namespace {

// Used by the child to save the picture and by the parent to report its path, so both must take
// the name from here.
const QString kPicture = QStringLiteral("win_canvas.png");

// Each channel may differ by up to the tolerance: with 6, a red of 250 passes for 255 and 248 does
// not. Alpha is not compared.
bool near(const QColor &actual, const QColor &expected, int tolerance = 6)
{
    return qAbs(actual.red() - expected.red()) <= tolerance && qAbs(actual.green() - expected.green()) <= tolerance
           && qAbs(actual.blue() - expected.blue()) <= tolerance;
}

// Anchor keys: uid, MAC, position (mm) and the wrong-range share that sets its fill level.
ClusterItem *anchor(ClusterItem *parent, int type, const char *uid, int x, int y, int wrongOfTen)
{
    // The MAC ends in the upper-cased uid, so "a1" gives 00AA0000000000A1 and distinct uids give
    // distinct MACs. Of ten ranges, 0, 5 and 9 wrong ones yield the levels 0, 2 and 3 checked
    // below.
    return treeItem(type, parent,
                    {{"item_uid", uid},
                     {"item_name", QString::fromLatin1(uid).toUpper()},
                     {"mac", QStringLiteral("00AA0000000000%1").arg(QString::fromLatin1(uid).toUpper())},
                     {"x2", x},
                     {"y2", y},
                     {"ranges_error_count", wrongOfTen},
                     {"ranges_total_count", 10}});
}

ClusterItem *range(ClusterItem *cluster, const ClusterItem *a, const ClusterItem *b, TreeKeys keys)
{
    // The ends are taken from the anchors themselves, so a line can be matched to its nodes by
    // MAC.
    ClusterItem *item = treeItem(ClusterItem::Range, cluster, {{"mac_a", a->getMac()}, {"mac_b", b->getMac()}});
    for (const auto &key : keys)
        item->insert(key.first, key.second);
    return item;
}

// Runs in a child process on a virtual screen (TestGraphicsWinCanvasScreen starts it).
class ScreenChecks : public QObject
{
    Q_OBJECT
private slots:
    // Arguments: the folder for the picture.
    void winCanvas()
    {
        const QDir folder(screenCheckArguments().value(0));
        // The instance has to exist before the GetInstance() calls further down.
        WinLocModule::InitInstance(nullptr);
        // Cluster 1 (selected, turned about its locked anchor d1): a1 selected, the fill
        // levels 0, 2 and 3, and a1's ranges fine, wrong and dismissed. Cluster 2 plain.
        auto *root = new ClusterItem(ClusterItem::Root);
        ClusterItem *cluster1 = treeItem(ClusterItem::Cluster, root, {{"item_id", 1}});
        ClusterItem *a1 = anchor(cluster1, ClusterItem::ClusterAnchor, "a1", 0, 0, 0);
        ClusterItem *b1 = anchor(cluster1, ClusterItem::ClusterAnchor, "b1", 4000, 0, 5);
        ClusterItem *c1 = anchor(cluster1, ClusterItem::ClusterAnchor, "c1", 4000, 3000, 9);
        ClusterItem *d1 = anchor(cluster1, ClusterItem::ClusterAnchor, "d1", 0, 3000, 0);
        ClusterItem *e1 = anchor(cluster1, ClusterItem::ClusterAnchor, "e1", 3200, 2700, 0);
        // The lock makes d1 the point the cluster's lever sits on; the check mark gives it the
        // dark ring sampled later.
        d1->insert("item_locked", true);
        d1->insert("item_checked", true);
        // "x3" and "y3" hold the estimated position; having both is what gives a1 an estimate
        // marker once it is selected.
        a1->insert("x3", -1500);
        a1->insert("y3", -1000);
        // The lines differ by bias and flag: 20 mm is fine, 2000 mm is wrong, and the same 2000 mm
        // with "dismissed" is drawn grey. For a1 to c1 the anchors lie 5000 mm apart (4000 by
        // 3000), so a range of 7000 is 2000 too long.
        ClusterItem *fine = range(cluster1, a1, b1, {{"range", 4000}, {"bias", 20}});
        ClusterItem *wrong = range(cluster1, a1, c1, {{"range", 7000}, {"bias", 2000}});
        ClusterItem *dismissed = range(cluster1, a1, d1, {{"range", 3000}, {"bias", 2000}, {"dismissed", true}});
        ClusterItem *cluster2 = treeItem(ClusterItem::Cluster, root, {{"item_id", 2}});
        ClusterItem *a2 = anchor(cluster2, ClusterItem::ClusterAnchor, "a2", -5500, 3500, 0);
        ClusterItem *b2 = anchor(cluster2, ClusterItem::ClusterAnchor, "b2", -3000, 1000, 0);
        ClusterItem *u = anchor(root, ClusterItem::UnusedAnchor, "u", 6000, -1500, 0);
        WinLocModule::GetInstance()->setCurrentRoot(root);

        GraphicsView view;
        view.resize(1000, 700);
        GraphicsScene *scene = view.getScene();
        // The mode and the items come before the selection, which needs existing items to act on.
        scene->setMode(eWinlocMode);
        scene->handleWinlocItems();
        WinLocModule::GetInstance()->setSelection(nullptr, {cluster1, a1});
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.scaleView(0.6);
        // The anchors span x from -5500 to 6000 and y from -1500 to 3500, so a centre near (250,
        // 1000) keeps them all around the middle.
        view.centerOn(scene->mapFromModel(QPointF(500, 1000)));
        QApplication::processEvents();
        const QImage shot = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(shot.save(folder.filePath(kPicture)));

        // The offset is added after mapping, so it counts screen pixels whatever the zoom. The
        // result also serves as an image pixel, which holds at a device pixel ratio of 1.
        const auto at = [&](const ClusterItem *item, QPoint offset = QPoint()) {
            return view.mapFromScene(scene->mapFromModel(item->getPosition2())) + offset;
        };
        // A range's midpoint comes from its node items, so both ends need a node in the scene.
        const auto middle = [&](const ClusterItem *line) {
            const QPointF a = scene->findWinlocNodeByMac(line->getMacA())->pos();
            const QPointF b = scene->findWinlocNodeByMac(line->getMacB())->pos();
            return view.mapFromScene((a + b) / 2);
        };
        // A failing check returns from this lambda, not from the slot, so the later samples are
        // still taken and reported.
        const auto expect = [&](const QPoint &where, const QColor &colour, const char *what) {
            const QColor seen = shot.pixelColor(where);
            QVERIFY2(near(seen, colour), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(what), seen.name())));
        };
        // Marker fills.
        expect(at(u, QPoint(3, -3)), QColor(255, 255, 128), "outside clusters");
        expect(at(e1, QPoint(3, -3)), QColor(45, 173, 138), "level 0");
        expect(at(b1, QPoint(3, -3)), QColor(255, 128, 128), "level 2");
        expect(at(c1, QPoint(3, -3)), QColor(255, 64, 64), "level 3");
        expect(at(a1, QPoint(3, -3)), QColor(0, 255, 185), "selected, level 0");
        // The locked, checked anchor's dark ring.
        expect(at(d1, QPoint(0, 8)), QColor(33, 45, 37), "check ring");
        // Range lines in their three states.
        expect(middle(fine), QColor(18, 73, 124), "fine range");
        expect(middle(wrong), QColor(255, 100, 100), "wrong range");
        expect(middle(dismissed), QColor(195, 195, 195), "dismissed range");
        // The plain outline's border; the selected one's green fill and its lever on d1.
        expect(view.mapFromScene((scene->findWinlocNodeByUID("a2")->pos() + scene->findWinlocNodeByUID("b2")->pos()) / 2),
               QColor(Qt::red).darker(150), "outline border");
        // Three quarters of the way from a1 to b1, then 40 pixels up, leaves the range line
        // between them and lands inside the outline. The colour is judged by green leading red and
        // blue by more than 40, not by an exact value.
        const QColor fill = shot.pixelColor(at(a1) + (at(b1) - at(a1)) * 3 / 4 + QPoint(0, -40));
        QVERIFY2(fill.green() > fill.red() + 40 && fill.green() > fill.blue() + 40, qPrintable(fill.name()));
        GraphicsRotateItem *lever = scene->findClusterItemByID(1)->getRotateItem();
        QVERIFY(lever->isVisible());
        QCOMPARE(view.mapFromScene(lever->scenePos()), at(d1));
        QVERIFY(!scene->findClusterItemByID(2)->getRotateItem()->isVisible());
        // The estimate's cyan disc, linked to a1.
        auto *estimate = static_cast<GraphicsPotentialNode *>(scene->getFirstItemOfType(PotentialNodeItemType));
        // The lookup may yield null, and the cast keeps it null, so this guards the uses below.
        QVERIFY(estimate);
        expect(view.mapFromScene(estimate->scenePos()), QColor(Qt::cyan), "estimate");
        // The link's end is stored in the marker's own coordinates and has to pass through the
        // scene before it can be compared with a1.
        QCOMPARE(view.mapFromScene(estimate->mapToScene(estimate->getLink()->line().p2())), at(a1));
        // These two are looked up by UID above, so their pointers serve no other purpose.
        Q_UNUSED(a2)
        Q_UNUSED(b2)
    }
};

int runChecks(const QString &arguments)
{
    ScreenChecks checks;
    return runScreenChecks(checks, arguments);
}

} // namespace

class TestGraphicsWinCanvasScreen : public QObject
{
    Q_OBJECT

private slots:
    void winCanvasOnAScreen()
    {
        const QString folder = shotsFolder();
        bool skipped = false;
        // The slot is named by string, so renaming winCanvas means changing it here too. The 1280
        // by 800 screen leaves room for the 1000 by 700 view.
        const QString failure = runScreenCheck(QSize(1280, 800), QStringLiteral("winCanvas"), folder, &skipped);
        if (skipped)
            QSKIP(qPrintable(failure));
        // One string carries both the skip reason and the failure text, so the skip flag has to be
        // tested first; otherwise a skipped run would count as failed.
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        qInfo().noquote() << "WIN canvas picture:" << QDir(folder).filePath(kPicture);
    }
};

// Both Q_OBJECT classes are defined in this source, so the .moc include that follows is needed for
// them to link.
MORVANDE_TEST_MAIN_WITH_CHILD(TestGraphicsWinCanvasScreen, runChecks)
#include "tst_graphicswincanvasscreen.moc"
