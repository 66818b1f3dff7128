#include "app/mystatusbar.h"
#include "app/startup.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "graphics/graphicscommunicateitem.h"
#include "graphics/graphicsscene.h"
#include "simserver/simfault.h"
#include "support/documentbuilder.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "sync/neighborscollector.h"
#include "sync/neighborshandler.h"
#include "sync/neighborsloader.h"
#include "winloc/winlocmodule.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QToolButton>
#include <QtTest>

#include <memory>

// The neighbour display going down in the order of the application's exit: the window closes
// its current project (which stays current), the documents registry goes, then the window
// with its actions, buttons, status bar and plan, then the project, and the handler last,
// with whatever its mode had running. The project may also go without having been closed
// (a window that never saw its close event): the registry's end is enough to stop the work.
class TestNeighborsShutdown : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void shutDownAfterTheRegistry_data();
    void shutDownAfterTheRegistry();

private:
    SimFixture m_sim;
};

void TestNeighborsShutdown::initTestCase()
{
    StartUp::registerMetaTypes();
    WinLocModule::InitInstance(nullptr);
    QVERIFY(m_sim.start());
}

void TestNeighborsShutdown::shutDownAfterTheRegistry_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("fromServer");
    QTest::addColumn<bool>("closed");
    for (bool closed : {true, false}) {
        const char *project = closed ? "closed by the window" : "left open";
        QTest::addRow("instant, polling the selected anchor's area, %s", project)
            << int(NeighborsHandler::Instant) << true << closed;
        QTest::addRow("statistic, downloading, %s", project) << int(NeighborsHandler::Statistic) << true << closed;
        QTest::addRow("hop map, downloading and asking the hop counts, %s", project)
            << int(NeighborsHandler::HopMap) << true << closed;
        QTest::addRow("hop map of a file project, links drawn, %s", project)
            << int(NeighborsHandler::HopMap) << false << closed;
    }
}

void TestNeighborsShutdown::shutDownAfterTheRegistry()
{
    QFETCH(int, mode);
    QFETCH(bool, fromServer);
    QFETCH(bool, closed);

    auto window = std::make_unique<QWidget>();
    QList<QAction *> actions;
    for (int i = 0; i < 4; ++i) {
        actions.append(new QAction(window.get()));
        actions.last()->setCheckable(true);
    }
    auto *button = new QToolButton(window.get());
    auto *statusBar = new MyStatusBar(window.get());
    NeighborsHandler *handler = NeighborsHandler::GetInstance();
    handler->initButtons({button}, actions);
    handler->initProgress(statusBar);

    std::unique_ptr<Document> document = DocumentBuilder::build(R"({"anchors": [
        {"name": "A1", "area": "Hall", "mac": "00AA000000000001", "x": 1000, "sync_cfg": {"role": 2}},
        {"name": "A2", "area": "Hall", "mac": "00AA000000000002", "x": 2000, "sync_cfg": {"role": 2}}]})");
    document->getTDOAModel()->setLSBVersion(2);
    if (fromServer) {
        m_sim.bindDocument(document.get());
        document->setLoadFromServer();
        // The download is still on its way when the application ends.
        m_sim.server().addFault(SimFault::delay("GET", "api/anchors/neighbors", 3000));
    } else {
        document->setLoadFromFile();
        QJsonArray anchors;
        for (int i : {1, 2}) {
            const QJsonArray heard{QJsonObject{{"mac", QStringLiteral("00AA00000000000%1").arg(3 - i)},
                                               {"lqi", 80},
                                               {"ts", "2026-12-01T10:00:00Z"}}};
            anchors.append(QJsonObject{{"uid", QStringLiteral("A%1").arg(i)},
                                       {"mac", QStringLiteral("00AA00000000000%1").arg(i)},
                                       {"neighbors", heard}});
        }
        document->addNeighbors(QJsonDocument(QJsonObject{{"anchors", anchors}}));
    }
    auto *scene = new GraphicsScene(window.get());
    scene->setDocument(document.get());
    scene->setFloorPlan(DocumentBuilder::plan(document.get(), "Hall"));
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    document->getPlaceModel()->setCurrentObject(DocumentBuilder::area(document.get(), "Hall"));

    actions.at(0)->setEnabled(true);
    actions.at(mode)->setEnabled(true);
    actions.at(mode)->trigger();
    QCOMPARE(int(handler->getMode()), mode);
    if (mode == NeighborsHandler::Instant) {
        document->getNodesModel()->setSelectedAnchors(nullptr, {DocumentBuilder::anchor(document.get(), "A1")});
        QVERIFY(handler->hasDynamicLoader());
    } else if (fromServer) {
        QVERIFY(handler->hasCollector());
    }
    QList<QPointer<QThread>> workers;
    for (QThread *worker : handler->findChildren<QThread *>())
        workers.append(worker);
    QCOMPARE(workers.isEmpty(), !fromServer);
    QPointer<GraphicsCommunicateItem> link;
    for (QGraphicsItem *item : scene->items()) {
        if (item->type() == GraphicsCommunicateItem::Type)
            link = static_cast<GraphicsCommunicateItem *>(item);
    }
    QCOMPARE(link.isNull(), fromServer);
    // Let the workers get going.
    QTest::qWait(300);

    if (closed)
        document->close();
    DocumentsManager::Shut();
    // No document is current any more: the display is off and nothing works on the project.
    QCOMPARE(handler->getMode(), NeighborsHandler::Off);
    QVERIFY(!handler->hasDynamicLoader());
    QVERIFY(!handler->hasCollector());
    window.reset();
    QVERIFY(link.isNull());
    document.reset();
    // The remaining steps of the exit take their time: a worker still running on the project
    // would meet it freed (a pass of the instant loader is about a second).
    if (fromServer && !closed)
        QTest::qWait(1100);
    NeighborsHandler::Shut();
    for (const QPointer<QThread> &worker : qAsConst(workers))
        QVERIFY(worker.isNull());
    m_sim.server().clearFaults();

    // A new handler follows the new registry.
    QSignalSpy changed(NeighborsHandler::GetInstance(), &NeighborsHandler::NeighborsModeChanged);
    auto next = DocumentBuilder::build();
    DocumentsManager::Instance()->setCurrentDocument(next.get());
    QCOMPARE(changed.size(), 1);
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    NeighborsHandler::Shut();
    DocumentsManager::Shut();
}

MORVANDE_TEST_MAIN(TestNeighborsShutdown)
#include "tst_neighborsshutdown.moc"
