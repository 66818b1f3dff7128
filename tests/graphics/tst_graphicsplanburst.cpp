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
#include "graphics/graphicstraceitem.h"
#include "graphics/graphicstrackitem.h"
#include "graphics/graphicsview.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/testenvironment.h"

#include <QGraphicsSceneHoverEvent>
#include <QJsonObject>
#include <QMap>
#include <QPropertyAnimation>
#include <QtTest>

#include <memory>

namespace {

// Long enough for a machine running the sanitizers under load; a passing wait ends at once.
constexpr int kSettle = 60000;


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

// One line per entry, so that a failed comparison names the first marker that differs.
QStringList lines(const QMap<QString, QString> &shown)
{
    QStringList lines;
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        lines << it.key() + QStringLiteral(": ") + it.value();
    return lines;
}

bool settled(const GraphicsView &view)
{
    for (const GraphicsTrackItem *item : view.getScene()->graphicsTrackableGetAll()) {
        if (item->getAnimation())
            return false;
    }
    return true;
}

void report(Document *document, const QString &trackable, const QPointF &place)
{
    const QString mac = DocumentBuilder::trackable(document, trackable)->getChildNode()->getMac();
    const QJsonObject data{{"mac", mac}, {"x", place.x()}, {"y", place.y()}, {"z", 1200}, {"sl_id", "area-hall"}};
    document->getNodesModel()->onReceivePos(
        QJsonObject{{"params", QJsonObject{{"subscription", "pos"}, {"data", data}}}});
}

void setShown(Document *document, const QString &name, bool shown)
{
    TrackableObject *trackable = DocumentBuilder::trackable(document, name);
    trackable->insert(QStringLiteral("show"), shown);
    document->getNodesModel()->updateTrack(trackable, false);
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

    void burstEndsAsAPlanBuiltFromTheFinalPositions_data()
    {
        // A tag hidden or shown again while the reports keep coming, at the burst's third step.
        QTest::addColumn<QStringList>("hiddenMidBurst");
        QTest::addColumn<QStringList>("shownAgain");
        QTest::newRow("every tag shown") << QStringList{} << QStringList{};
        QTest::newRow("a lone tag hidden and shown again") << QStringList{"T5"} << QStringList{"T5"};
        QTest::newRow("a grouped tag hidden and shown again") << QStringList{"T3"} << QStringList{"T3"};
        QTest::newRow("tags hidden for good") << QStringList{"T6", "T2"} << QStringList{};
    }

    // Positions arriving faster than the markers glide end where a plan opened on the final
    // positions puts everything: markers, groups, labels, stacking and tool tips.
    void burstEndsAsAPlanBuiltFromTheFinalPositions()
    {
        QFETCH(QStringList, hiddenMidBurst);
        QFETCH(QStringList, shownAgain);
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
        QTRY_COMPARE_WITH_TIMEOUT(before.view.getScene()->graphicsTrackableGetAll().size(), 6, kSettle);

        // Final places: T1 on anchor A1, T2 and T3 together (a group), T4 near A2, T5 and
        // T6 apart.
        const QHash<QString, QPointF> finals{{"T1", {2000, 2000}}, {"T2", {3000, 3000}}, {"T3", {3030, 3010}},
                                             {"T4", {3960, 2030}}, {"T5", {1000, 3500}}, {"T6", {5000, 500}}};
        for (int step = 4; step >= 0; --step) {
            for (auto it = finals.cbegin(); it != finals.cend(); ++it)
                report(document.get(), it.key(), it.value() + QPointF(step * 700, -step * 300));
            if (step == 2) {
                for (const QString &name : hiddenMidBurst)
                    setShown(document.get(), name, false);
            } else if (step == 1) {
                for (const QString &name : shownAgain)
                    setShown(document.get(), name, true);
            }
            QTest::qWait(20);
        }
        QTRY_VERIFY_WITH_TIMEOUT(settled(before.view), kSettle);
        for (const QString &name : hiddenMidBurst) {
            QCOMPARE(before.view.getScene()->graphicsTrackableGet(DocumentBuilder::trackable(document.get(), name)->getUID())
                         != nullptr,
                     shownAgain.contains(name));
        }

        Plan after(document.get());
        QVERIFY(QTest::qWaitForWindowExposed(&after.view));
        after.view.getScene()->graphicsAnchorGet(DocumentBuilder::anchor(document.get(), "A2")->getUID())
            ->setSelected(true);
        // Both settle their groups on the grouping thread. The tool tips count the seconds
        // since the last report, so the two plans are read one right after the other and read
        // again until they agree.
        const bool grouped = !hiddenMidBurst.contains("T2") || shownAgain.contains("T2");
        QMap<QString, QString> shown;
        QMap<QString, QString> rebuilt;
        const bool agreed = QTest::qWaitFor(
            [&]() {
                shown = describe(before.view);
                rebuilt = describe(after.view);
                return shown == rebuilt && shown.contains("group T2,T3") == grouped;
            },
            kSettle);
        QCOMPARE(lines(shown), lines(rebuilt));
        QCOMPARE(shown.contains("group T2,T3"), grouped);
        QVERIFY(agreed);
        QVERIFY2(shown.value("A2").contains(" bold"), qPrintable(shown.value("A2")));
        QVERIFY2(shown.value("T5").contains(" shown "), qPrintable(shown.value("T5")));
    }

    // The grouping works on places read a moment earlier, so it can hide a gliding marker in
    // a group; a report that comes while it is hidden puts it at the reported place, and the
    // glide it had started does not carry it back to the older target.
    void aMarkerGroupedMidGlideEndsAtTheNewestReport()
    {
        auto document = DocumentBuilder::build(kProject);
        CurrentDocumentReset reset;
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        for (const char *name : {"T5", "T6"})
            DocumentBuilder::trackable(document.get(), name)->insert(QStringLiteral("show"), true);
        Plan plan(document.get());
        QVERIFY(QTest::qWaitForWindowExposed(&plan.view));
        GraphicsScene *scene = plan.view.getScene();
        const QString uid = DocumentBuilder::trackable(document.get(), "T5")->getUID();
        // T6 stands halfway along T5's way from (2000, 3500) to (4000, 3500).
        report(document.get(), "T6", QPointF(3000, 3500));
        report(document.get(), "T5", QPointF(2000, 3500));
        QTRY_VERIFY_WITH_TIMEOUT(scene->graphicsTrackableGet(uid) && scene->graphicsTrackableGet(uid)->isVisible()
                                     && scene->graphicsGroupGetAll().isEmpty() && settled(plan.view),
                                 kSettle);
        GraphicsTrackItem *marker = scene->graphicsTrackableGet(uid);

        report(document.get(), "T5", QPointF(4000, 3500));
        QPropertyAnimation *glide = marker->getAnimation();
        QVERIFY(glide);
        // A slow machine stalls the glide on T6 while the markers are grouped.
        glide->setCurrentTime(glide->duration() / 2);
        glide->pause();
        emit scene->RegroupNodes();
        QTRY_VERIFY_WITH_TIMEOUT(!marker->isVisible() && scene->graphicsGroupGetAll().size() == 1, kSettle);

        const QPointF newest(2000, 1500);
        report(document.get(), "T5", newest);
        if (marker->getAnimation())
            glide->resume();
        QTRY_VERIFY_WITH_TIMEOUT(settled(plan.view) && marker->isVisible() && scene->graphicsGroupGetAll().isEmpty(),
                                 kSettle);
        QCOMPARE(marker->pos(), scene->mapFromModel(newest));
    }

    void refreshedMarkersShowTheirOverlapsWhenHovered_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::newRow("a marker at rest") << false;
        QTest::newRow("the selected marker") << true;
    }

    // Refreshing all markers at once (a weak reload of the plan) leaves the overlap lists of
    // their tool tips to the pointer's entry: the entry shows the overlaps as they stand, also
    // on the selected marker.
    void refreshedMarkersShowTheirOverlapsWhenHovered()
    {
        QFETCH(bool, selected);
        auto document = DocumentBuilder::build(kProject);
        CurrentDocumentReset reset;
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        Anchor *a1 = DocumentBuilder::anchor(document.get(), "A1");
        Anchor *a2 = DocumentBuilder::anchor(document.get(), "A2");
        a1->insert("loc_x", 2000);
        a1->insert("loc_y", 2000);
        a2->insert("loc_x", 4000);
        a2->insert("loc_y", 2000);
        a2->insert("type", "ANCHOR");
        Plan plan(document.get());
        QVERIFY(QTest::qWaitForWindowExposed(&plan.view));
        GraphicsScene *scene = plan.view.getScene();
        GraphicsAnchorItem *marker = scene->graphicsAnchorGet(a1->getUID());
        QVERIFY(marker);
        if (selected)
            marker->setSelected(true);
        QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
        QGraphicsSceneHoverEvent leave(QEvent::GraphicsSceneHoverLeave);
        scene->sendEvent(marker, &enter);
        scene->sendEvent(marker, &leave);
        QVERIFY2(!marker->toolTip().contains("OVERLAPPED"), qPrintable(marker->toolTip()));

        // A2 comes onto A1, the selection is told again and every marker is refreshed.
        a2->insert("loc_x", 2000);
        document->getNodesModel()->setSelectedAnchors(nullptr, selected ? QList<Anchor *>{a1} : QList<Anchor *>{});
        scene->refreshAnchors(false);
        QCOMPARE(marker->isSelected(), selected);
        QCOMPARE(scene->graphicsAnchorGet(a2->getUID())->pos(), marker->pos());
        scene->sendEvent(marker, &enter);
        const QString tip = marker->toolTip();
        QVERIFY2(tip.contains("OVERLAPPED") && tip.contains("A2 ("), qPrintable(tip));
        QCOMPARE(tip, marker->getToolTip());
    }

    void everyReportOfABurstStaysInTheTrace_data()
    {
        QTest::addColumn<int>("reports");
        QTest::newRow("three reports") << 3;
        // The trace keeps five points unless the preferences say otherwise.
        QTest::newRow("more than the trace keeps") << 8;
    }

    // Each report that arrives while the marker still glides leaves the point the marker had
    // reached in its trace; the head ends on the last report and the oldest kept point is
    // where the burst began, unless the trace had to let it go.
    void everyReportOfABurstStaysInTheTrace()
    {
        QFETCH(int, reports);
        auto document = DocumentBuilder::build(kProject);
        CurrentDocumentReset reset;
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        for (TrackableObject *trackable : document->getNodesModel()->getAllTracks())
            trackable->insert(QStringLiteral("show"), true);
        Plan plan(document.get());
        QVERIFY(QTest::qWaitForWindowExposed(&plan.view));
        GraphicsScene *scene = plan.view.getScene();
        const QString uid = DocumentBuilder::trackable(document.get(), "T5")->getUID();
        // Away from the other tags, so that no group hides it.
        QTRY_VERIFY_WITH_TIMEOUT(scene->graphicsTrackableGet(uid), kSettle);
        report(document.get(), "T5", QPointF(3000, 3500));
        QTRY_VERIFY_WITH_TIMEOUT(scene->graphicsTrackableGet(uid) && scene->graphicsTrackableGet(uid)->isVisible(),
                                 kSettle);
        QTRY_VERIFY_WITH_TIMEOUT(settled(plan.view), kSettle);
        GraphicsTrackItem *marker = scene->graphicsTrackableGet(uid);
        const QPointF start = marker->pos();
        QVERIFY(marker->getTrace());

        QPointF last;
        QPolygonF way;
        way << start;
        for (int i = 1; i <= reports; ++i) {
            last = QPointF(3000 + i * 40, 3500 + (i % 2) * 30);
            way << scene->mapFromModel(last);
            report(document.get(), "T5", last);
            QTest::qWait(15);
        }
        QTRY_VERIFY_WITH_TIMEOUT(settled(plan.view), kSettle);

        const QList<QPointF> trace = marker->getTrace()->positions();
        QCOMPARE(trace.size(), qMin(reports, GraphicsTraceItem::_CAPACITY));
        QCOMPARE(marker->pos(), scene->mapFromModel(last));
        QCOMPARE(trace.first(), marker->pos());
        if (reports < GraphicsTraceItem::_CAPACITY)
            QCOMPARE(trace.last(), start);
        // Every kept point is a place on the way (a slow machine may not move the marker
        // between two reports, so two points may be the same place).
        const QRectF onTheWay = way.boundingRect().adjusted(-0.5, -0.5, 0.5, 0.5);
        for (int i = 0; i < trace.size(); ++i)
            QVERIFY2(onTheWay.contains(trace.at(i)), qPrintable(QString::number(i)));
        QCOMPARE(DocumentBuilder::trackable(document.get(), "T5")->getTrace().size(),
                 qMin(reports + 2, int(TrackableObject::m_maxTraceLength)));
    }
};

MORVANDE_TEST_MAIN(TestGraphicsPlanBurst)
#include "tst_graphicsplanburst.moc"
