#include "app/startup.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsnodelabel.h"
#include "graphics/graphicsnodesgroupitem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicstrackitem.h"
#include "graphics/graphicsview.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/testenvironment.h"

#include <QJsonObject>
#include <QMap>
#include <QtTest>

#include <memory>

namespace {

// Two anchors and six tags in the hall; one scene unit is 10 mm.
const char *const kProject = R"({
    "nodes": [{"mac": "00AA000000000001", "heard": 0}, {"mac": "00AA000000000002", "heard": 0},
              {"mac": "00AA000000000003", "heard": 0}, {"mac": "00AA000000000004", "heard": 0},
              {"mac": "00AA000000000005", "heard": 0}, {"mac": "00AA000000000006", "heard": 0}],
    "anchors": [{"name": "A1", "area": "Hall", "mac": "00BB000000000001"},
                {"name": "A2", "area": "Hall", "mac": "00BB000000000002"}],
    "trackables": [{"name": "T1", "area": "Hall", "mac": "00AA000000000001", "x": 500, "y": 500},
                   {"name": "T2", "area": "Hall", "mac": "00AA000000000002", "x": 600, "y": 500},
                   {"name": "T3", "area": "Hall", "mac": "00AA000000000003", "x": 700, "y": 500},
                   {"name": "T4", "area": "Hall", "mac": "00AA000000000004", "x": 800, "y": 500},
                   {"name": "T5", "area": "Hall", "mac": "00AA000000000005", "x": 900, "y": 500},
                   {"name": "T6", "area": "Hall", "mac": "00AA000000000006", "x": 1000, "y": 500}]})";

// The plan as a person sees it: every marker's place, visibility, stacking, label and tool
// tip, and every group marker with its members.
QMap<QString, QString> describe(const GraphicsView &view)
{
    QMap<QString, QString> shown;
    const GraphicsScene *scene = view.getScene();
    const auto marker = [](const GraphicsNodeBaseItem *item) {
        const GraphicsNodeLabel *label = item->getLabel();
        return QStringLiteral("at (%1, %2) %3 z %4 label [%5]%6 tip [%7]")
            .arg(item->pos().x(), 0, 'f', 2)
            .arg(item->pos().y(), 0, 'f', 2)
            .arg(item->isVisible() ? "shown" : "hidden")
            .arg(item->zValue())
            .arg(label ? label->toPlainText() : QString())
            .arg(label && label->isBold() ? " bold" : "")
            .arg(item->getToolTip());
    };
    for (const GraphicsTrackItem *item : scene->graphicsTrackableGetAll())
        shown.insert(item->getName(), marker(item));
    for (const GraphicsAnchorItem *item : scene->graphicsAnchorGetAll())
        shown.insert(item->getName(), marker(item));
    for (GraphicsNodesGroupItem *group : scene->graphicsGroupGetAll()) {
        QStringList members;
        for (const QString &uid : group->nodesUIDs())
            members << scene->graphicsTrackableGet(uid)->getName();
        members.sort();
        shown.insert(QStringLiteral("group ") + members.join(QLatin1Char(',')),
                     QStringLiteral("at (%1, %2)").arg(group->pos().x(), 0, 'f', 2).arg(group->pos().y(), 0, 'f', 2));
    }
    return shown;
}

bool settled(const GraphicsView &view)
{
    for (const GraphicsTrackItem *item : view.getScene()->graphicsTrackableGetAll()) {
        if (item->getAnimation())
            return false;
    }
    return true;
}

struct Plan
{
    explicit Plan(Document *document)
    {
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(640, 480);
        view.setDocument(document);
        view.setFloorPlan(DocumentBuilder::plan(document, "Hall"));
        view.scaleView(1.0);
        view.show();
    }
    GraphicsView view;
};

} // namespace

class TestGraphicsPlanBurst : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { StartUp::registerMetaTypes(); }

    // Positions arriving faster than the markers glide end where a plan opened on the final
    // positions puts everything: markers, groups, labels, stacking and tool tips.
    void burstEndsAsAPlanBuiltFromTheFinalPositions()
    {
        auto document = DocumentBuilder::build(kProject);
        CurrentDocumentReset reset;
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        NodesModel *nodes = document->getNodesModel();
        const QHash<QString, QPointF> anchors{{"A1", {2000, 2000}}, {"A2", {4000, 2000}}};
        for (auto it = anchors.cbegin(); it != anchors.cend(); ++it) {
            Anchor *anchor = DocumentBuilder::anchor(document.get(), it.key());
            anchor->insert("loc_x", it.value().x());
            anchor->insert("loc_y", it.value().y());
        }
        for (TrackableObject *trackable : nodes->getAllTracks())
            trackable->insert(QStringLiteral("show"), true);

        Plan before(document.get());
        QVERIFY(QTest::qWaitForWindowExposed(&before.view));
        before.view.getScene()->graphicsAnchorGet(DocumentBuilder::anchor(document.get(), "A2")->getUID())
            ->setSelected(true);
        QTRY_COMPARE_WITH_TIMEOUT(before.view.getScene()->graphicsTrackableGetAll().size(), 6, 5000);

        // Final places: T1 on anchor A1, T2 and T3 together (a group), T4 near A2, T5 and
        // T6 apart.
        const QHash<QString, QPointF> finals{{"T1", {2000, 2000}}, {"T2", {3000, 3000}}, {"T3", {3030, 3010}},
                                             {"T4", {3960, 2030}}, {"T5", {1000, 3500}}, {"T6", {5000, 500}}};
        for (int step = 4; step >= 0; --step) {
            for (auto it = finals.cbegin(); it != finals.cend(); ++it) {
                const QString mac = DocumentBuilder::trackable(document.get(), it.key())->getChildNode()->getMac();
                const QJsonObject data{{"mac", mac},
                                       {"x", it.value().x() + step * 700},
                                       {"y", it.value().y() - step * 300},
                                       {"z", 1200},
                                       {"sl_id", "area-hall"}};
                nodes->onReceivePos(QJsonObject{{"params", QJsonObject{{"subscription", "pos"}, {"data", data}}}});
            }
            QTest::qWait(20);
        }
        QTRY_VERIFY_WITH_TIMEOUT(settled(before.view), 5000);

        Plan after(document.get());
        QVERIFY(QTest::qWaitForWindowExposed(&after.view));
        after.view.getScene()->graphicsAnchorGet(DocumentBuilder::anchor(document.get(), "A2")->getUID())
            ->setSelected(true);
        // Both settle their groups on the grouping thread.
        QTRY_VERIFY_WITH_TIMEOUT(describe(before.view) == describe(after.view)
                                     && describe(after.view).contains("group T2,T3"),
                                 10000);
        const QMap<QString, QString> shown = describe(before.view);
        QCOMPARE(shown, describe(after.view));
        QVERIFY2(shown.value("A2").contains(" bold"), qPrintable(shown.value("A2")));
        QVERIFY2(shown.value("T5").contains(" shown "), qPrintable(shown.value("T5")));
    }
};

MORVANDE_TEST_MAIN(TestGraphicsPlanBurst)
#include "tst_graphicsplanburst.moc"
