#include "app/startup.h"
#include "document/coveragelayer.h"
#include "document/coveragemodel.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "document/sublocation.h"
#include "document/trackableobject.h"
#include "graphics/graphicsgroupmanager.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsview.h"
#include "support/coveragetesting.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/sharedactions.h"
#include "support/testenvironment.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QJsonObject>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

// Tags in clumps in both areas, so that each plan has groups to make; enough anchors in the
// annex that the model's Refresh (an import's end) makes their markers in slices.
constexpr int kTags = 24;
constexpr int kAnchors = 2100;
constexpr int kRounds = 240;
// Under the sanitizers a round takes several times as long: each change still comes round ten
// times, within QtTest's limit for one test function.
constexpr int kSanitizedRounds = 80;

QString projectJson()
{
    QStringList nodes;
    QStringList trackables;
    for (int i = 0; i < kTags; ++i) {
        const QString mac = QStringLiteral("00AA%1").arg(i, 12, 16, QLatin1Char('0'));
        nodes << QStringLiteral("{\"mac\": \"%1\", \"heard\": 0}").arg(mac);
        trackables << QStringLiteral("{\"name\": \"T%1\", \"area\": \"%2\", \"mac\": \"%3\", \"x\": %4, \"y\": %5}")
                          .arg(i)
                          .arg(i % 2 ? "Annex" : "Hall")
                          .arg(mac)
                          .arg(1000 + i / 6 * 3000 + i % 3 * 40)
                          .arg(1000 + i % 6 * 30);
    }
    QStringList anchors;
    for (int i = 0; i < kAnchors; ++i) {
        anchors << QStringLiteral("{\"name\": \"A%1\", \"area\": \"Annex\", \"mac\": \"00BB%2\", \"x\": %3, \"y\": %4}")
                       .arg(i)
                       .arg(i, 12, 16, QLatin1Char('0'))
                       .arg(i % 60 * 100)
                       .arg(i / 60 * 100);
    }
    return QStringLiteral("{\"nodes\": [%1], \"trackables\": [%2], \"anchors\": [%3]}")
        .arg(nodes.join(','), trackables.join(','), anchors.join(','));
}

// A position from the stream for a tag, in the area it is in.
void report(Document *document, int tag, const QPointF &place)
{
    const QString mac = DocumentBuilder::trackable(document, QStringLiteral("T%1").arg(tag))->getChildNode()->getMac();
    const QJsonObject data{{"mac", mac}, {"x", place.x()}, {"y", place.y()}, {"z", 1200},
                           {"sl_id", tag % 2 ? "area-annex" : "area-hall"}};
    document->getNodesModel()->onReceivePos(
        QJsonObject{{"params", QJsonObject{{"subscription", "pos"}, {"data", data}}}});
}

} // namespace

// The plan's own threads and slices against everything that changes or ends the plan under
// them: the tags' grouping thread, the coverage mask and an import's markers made in slices,
// while the plan is refreshed, closed and reopened, switched and torn down, round after round.
// A run under the sanitizers turns any use of what another thread freed into a failure.
class TestPlanThreadsChurn : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void planChangesWhileItsThreadsWork();

private:
    QList<QAction *> m_actions;
};

void TestPlanThreadsChurn::initTestCase()
{
    StartUp::registerMetaTypes();
    m_actions = registerSharedActions(this, {"action_show_coverage", "action_edit_coverage"});
}

void TestPlanThreadsChurn::cleanupTestCase()
{
    resetSharedActions(m_actions);
}

void TestPlanThreadsChurn::planChangesWhileItsThreadsWork()
{
    auto document = DocumentBuilder::build(projectJson());
    CurrentDocumentReset reset;
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    for (TrackableObject *trackable : document->getNodesModel()->getAllTracks())
        trackable->insert(QStringLiteral("show"), true);
    for (const char *area : {"Hall", "Annex"}) {
        const QString uid = DocumentBuilder::area(document.get(), area)->getUID();
        document->getCoverageModel()->insertLayer(
            nullptr, makeCoverageLayer(QStringLiteral("2D"), squareAt(0, 0, 20000), uid), false);
    }
    m_actions.first()->setChecked(true);
    FloorPlan *plans[] = {DocumentBuilder::plan(document.get(), "Hall"), DocumentBuilder::plan(document.get(), "Annex")};
    int shown = 0;

    const auto openView = [&] {
        auto view = std::make_unique<GraphicsView>();
        view->resize(640, 480);
        view->setDocument(document.get());
        view->setFloorPlan(plans[shown]);
        view->show();
        return view;
    };
    std::unique_ptr<GraphicsView> view = openView();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));

    const int rounds = TestEnvironment::underSanitizer() ? kSanitizedRounds : kRounds;
    for (int round = 0; round < rounds; ++round) {
        GraphicsScene *scene = view->getScene();
        // The tags move, and a pass over them starts: the change below meets it while it runs
        // or while its result waits for this thread.
        for (int tag = round % 2; tag < kTags; tag += 2)
            report(document.get(), tag, QPointF(1000 + tag / 6 * 3000 + (round * 7 + tag) % 50, 1000 + tag % 6 * 30));
        emit scene->RegroupNodes();
        auto *grouping = scene->findChild<GraphicsGroupManager *>();
        QDeadlineTimer taken(2000);
        while (grouping->guiUpdated() && !taken.hasExpired())
            QThread::msleep(1);

        switch (round % 8) {
        case 0: // F5
            scene->refresh(false);
            break;
        case 1: // a reload from the stream's reconnection
            scene->refresh(true);
            break;
        case 2: // an import's end: the annex makes its anchors' markers in slices
            emit document->getNodesModel()->NotifyAnchorEvent(Refresh, nullptr);
            break;
        case 3: // the other plan
            shown = 1 - shown;
            view->setFloorPlan(plans[shown]);
            break;
        case 4: // the project closed and opened again
            view->setDocument(nullptr);
            QCoreApplication::processEvents();
            view->setDocument(document.get());
            view->setFloorPlan(plans[shown]);
            break;
        case 5: // the plan's window closed and opened again
            view.reset();
            view = openView();
            break;
        case 6: // zoom
            view->scaleView(round % 16 < 8 ? 1.25 : 0.8);
            break;
        case 7: // coverage hidden and shown
            m_actions.first()->setChecked(false);
            m_actions.first()->setChecked(true);
            break;
        }
        // A turn of the event loop: deliveries, a slice, the next change's notifications.
        QCoreApplication::processEvents();
    }

    // Whatever the last change was, the plan settles with its tags grouped as they stand.
    GraphicsScene *scene = view->getScene();
    scene->finishPendingMarkers();
    emit scene->RegroupNodes();
    QTRY_VERIFY(scene->findChild<GraphicsGroupManager *>()->guiUpdated());
    QTRY_VERIFY(!scene->graphicsGroupGetAll().isEmpty());
    view.reset();
}

MORVANDE_TEST_MAIN(TestPlanThreadsChurn)
#include "tst_planthreadschurn.moc"
