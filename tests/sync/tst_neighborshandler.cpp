/*
 * Drives the neighbours display through its four menu actions, the current document and the anchor
 * selection, and checks the tables, links, pies, button texts and loaders that result. A Fixture
 * holds a document built from JSON and a scene showing its Hall; makeCurrent() puts the document
 * in force, and choose() then triggers a mode. The handler, actions, buttons and simulated server
 * are set up once and shared by the tests, so init() and cleanup() put mode, document, faults and
 * request log back around each one. File projects take their tables from a stored neighbour list
 * or from node parameters, server projects from the simulator.
 */
#include "app/mystatusbar.h"
#include "app/startup.h"
#include "common/log.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "document/location.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicscommunicateitem.h"
#include "graphics/graphicsscene.h"
#include "simserver/simfault.h"
#include "simserver/simstate.h"
#include "support/capturedlog.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "sync/neighborshandler.h"
#include "sync/neighborsloader.h"
#include "winloc/winlocmodule.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScopeGuard>
#include <QToolButton>
#include <QtTest>

#include <memory>

// For each anchor number, the numbers it hears with their LQI.
using Heard = QList<QPair<int, QList<QPair<int, int>>>>;
// Lets a QVariant hold the type, which is how QTest carries it from hopMapLinks_data() to
// hopMapLinks(). The macro has to stand outside any namespace, hence its place above the anonymous
// one.
Q_DECLARE_METATYPE(Heard)

namespace {

// The position in this list is the index taken by action() and choose(), and positions 1 to 3
// equal the handler's mode values: 0 switches the display on and off, 1 is instant, 2 statistic, 3
// the hop map. Reordering the names would break the tests that compare getMode() with the index.
const char *const kNames[] = {"action_show_neighbors", "action_neighbors_instant", "action_neighbors_statistic",
                              "action_neighbors_syncmap"};

// M1 and M2 are masters, D1 a distributor, R1 and R2 routers, P1 a plain anchor; all in the
// Hall, whose plan is on the scene. Their nodes' MACs end in their number: M1 01, M2 02, D1 03,
// R1 04, R2 05, P1 06.
const char *const kSite = R"({
    "anchors": [
        {"name": "M1", "area": "Hall", "mac": "00AA000000000001", "x": 1000, "sync_cfg": {"role": 2}},
        {"name": "M2", "area": "Hall", "mac": "00AA000000000002", "x": 2000, "sync_cfg": {"role": 2}},
        {"name": "D1", "area": "Hall", "mac": "00AA000000000003", "x": 3000, "sync_cfg": {"role": 1}},
        {"name": "R1", "area": "Hall", "mac": "00AA000000000004", "x": 4000},
        {"name": "R2", "area": "Hall", "mac": "00AA000000000005", "x": 5000},
        {"name": "P1", "area": "Hall", "mac": "00AA000000000006", "x": 6000}],
    "nodes": [
        {"mac": "00AA000000000001"}, {"mac": "00AA000000000002"}, {"mac": "00AA000000000003"},
        {"mac": "00AA000000000004", "params": {"nwk_cfg": {"router": true}}},
        {"mac": "00AA000000000005", "params": {"nwk_cfg": {"router": true}}},
        {"mac": "00AA000000000006"}]})";

// The number is written in decimal and padded to two digits, so mac(5) ends in 05. It has to stay
// within 0 to 99, since a third digit would make the MAC longer than those in the site data.
QString mac(int n)
{
    return QStringLiteral("00AA0000000000%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The neighbour store of that hearing.
QJsonDocument store(const Heard &heard)
{
    // store({{1, {{2, 90}}}}) gives one anchor with uid "1" and the MAC ending in 01, whose only
    // neighbour is the MAC ending in 02 with LQI 90. The tables expected in storedTables() are
    // keyed by these MACs, not by the uid.
    QJsonArray anchors;
    for (const auto &anchor : heard) {
        QJsonArray neighbors;
        for (const auto &entry : anchor.second)
            neighbors.append(QJsonObject{{"mac", mac(entry.first)}, {"lqi", entry.second}, {"ts", "2026-12-01T10:00:00Z"}});
        anchors.append(QJsonObject{{"uid", QString::number(anchor.first)}, {"mac", mac(anchor.first)}, {"neighbors", neighbors}});
    }
    return QJsonDocument(QJsonObject{{"anchors", anchors}});
}

// A document with its scene. Building it does not make the document current, so a test can still
// set the LSB version or the server flag before makeCurrent() and have the handler meet the
// finished state.
struct Fixture
{
    explicit Fixture(const QJsonDocument &neighbours = QJsonDocument(), const char *json = kSite)
        : document(DocumentBuilder::build(QString::fromUtf8(json)))
    {
        // The default argument is a null document and means no neighbour store at all, which is
        // not the same as a store whose anchor list is empty.
        if (!neighbours.isNull())
            document->addNeighbors(neighbours);
        scene.setDocument(document.get());
        scene.setFloorPlan(DocumentBuilder::plan(document.get(), "Hall"));
    }
    void makeCurrent() { DocumentsManager::Instance()->setCurrentDocument(document.get()); }

    QList<GraphicsCommunicateItem *> links() const
    {
        QList<GraphicsCommunicateItem *> found;
        for (QGraphicsItem *item : scene.items()) {
            // 65546 is QGraphicsItem::UserType + 10. The static_cast relies on this number alone,
            // so it must stay the type of GraphicsCommunicateItem and of no other item in the
            // scene.
            if (item->type() == 65546)
                found.append(static_cast<GraphicsCommunicateItem *>(item));
        }
        return found;
    }
    // Each link as "A-B:first/second" with the reporting anchor first; a link heard both ways
    // names its ends in name order, since either end may have been reached first.
    QStringList describeLinks() const
    {
        QStringList described;
        for (const GraphicsCommunicateItem *link : links()) {
            QString a = link->getNodeItem1()->getAnchorData()->getName();
            QString b = link->getNodeItem2()->getAnchorData()->getName();
            int first = link->lqi1;
            int second = link->lqi2;
            // Only a link heard both ways is put in name order: M2-M1 with 40/90 becomes
            // M1-M2:90/40, the values changing places with the names. A one-way link keeps its
            // direction, so M1 hearing D1 stays M1-D1:70/0 although D1 sorts first.
            if (second != 0 && b < a) {
                qSwap(a, b);
                qSwap(first, second);
            }
            described.append(QStringLiteral("%1-%2:%3/%4").arg(a, b).arg(first).arg(second));
        }
        // The scene lists its items in stacking order, which says nothing about names; sorting
        // makes the result comparable with a fixed list.
        described.sort();
        return described;
    }

    // Members are destroyed in reverse order: first the scene, which was given a raw pointer to
    // the document, then the reset, and the document last. Moving this member down would leave the
    // scene with a dangling pointer during destruction.
    std::unique_ptr<Document> document;
    CurrentDocumentReset reset;
    GraphicsScene scene;
};

}  // namespace

// QTest runs the private slots in the order of their declaration, with init() and cleanup() around
// each test function and, where there is a _data function, around each of its rows.
class TestNeighborsHandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void nothingWithoutADocument();
    void fileProjectChoosesTheStoredModes();
    void buttonTextAndViewModeFollowTheMode_data();
    void buttonTextAndViewModeFollowTheMode();
    void storedTables_data();
    void storedTables();
    void parameterTables_data();
    void parameterTables();
    void hopMapLinks_data();
    void hopMapLinks();
    void otherModesRemoveTheLinks();
    void rubberBandDefersTheUpdate();
    void updateWhileLockedIsDropped();
    void collectorErrorKeepsTheTables();
    void statisticCollectsOncePerStart();
    void hopMapAsksTheHopCounts();
    void instantPollsTheSelectedAnchorsArea();
    void piesFollowTheSelection_data();
    void piesFollowTheSelection();

private:
    // M1 and M2 hearing each other (90 and 40), current, the hop map on.
    std::unique_ptr<Fixture> mastersInHopMap();
    // A server project of A1, A2, A3 in the Hall and H1 hidden there, associated on the
    // server as well, with the Hall current; A1 hears A2 with LQI 80.
    std::unique_ptr<Fixture> serverProject();
    QList<QSet<QString>> queuedMacs(const QString &field);
    QAction *action(int mode) const { return m_actions.at(mode); }
    // Turns the display on in a mode as the menu does (the action enabled as for a server
    // project, so that file projects can be shown in every mode without loaders).
    void choose(int mode);

    // The instance returned by GetInstance(), shared by all tests; its mode and lock outlive a
    // single test.
    NeighborsHandler *m_handler = nullptr;
    QList<QAction *> m_actions;
    QList<QToolButton *> m_buttons;
    MyStatusBar *m_statusBar = nullptr;
    // Started once for the whole run. What a test puts into its project stays there, which is why
    // serverProject() empties the collections it fills.
    SimFixture m_sim;
};

void TestNeighborsHandler::initTestCase()
{
    StartUp::registerMetaTypes();
    WinLocModule::InitInstance(nullptr);
    for (const char *name : kNames) {
        auto *action = new QAction(QString::fromLatin1(name), this);
        action->setObjectName(QString::fromLatin1(name));
        // Checkable, so that trigger() flips the state: the tests switch the display off and on
        // again by triggering action 0 twice.
        action->setCheckable(true);
        m_actions.append(action);
    }
    for (int i = 0; i < 2; ++i)
        m_buttons.append(new QToolButton);
    m_handler = NeighborsHandler::GetInstance();
    // The handler gets plain actions and buttons in place of a main window. Their order matters,
    // as the tests address the actions by index.
    m_handler->initButtons(m_buttons, m_actions);
    m_statusBar = new MyStatusBar;
    m_handler->initProgress(m_statusBar);
    // If the simulator does not start, this fails initTestCase() and QTest runs none of the test
    // functions.
    QVERIFY(m_sim.start());
}

void TestNeighborsHandler::init()
{
    // Back to the starting state: no document, instant chosen, the display off.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    // The instant action is enabled just for this trigger and disabled again below, because
    // nothingWithoutADocument() expects every action to be disabled while no document is current.
    action(1)->setEnabled(true);
    action(1)->trigger();
    // Unlike trigger(), setChecked() emits no triggered(), so handleNeighbors() is called directly
    // at the end, once the actions stand as wanted.
    action(0)->setChecked(false);
    action(1)->setEnabled(false);
    m_handler->handleNeighbors();
}

void TestNeighborsHandler::cleanup()
{
    // A delay left in place would slow down later tests, and the log has to be emptied because
    // queuedMacs() and the counts of GET requests read all of it.
    m_sim.server().clearFaults();
    m_sim.server().clearRequestLog();
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    // A failed check returns from the test at once, so rubberBandDefersTheUpdate() could end with
    // the scene still blocked. The block is lifted here, after the document is gone.
    m_handler->blockScene(false);
}

void TestNeighborsHandler::choose(int mode)
{
    // Action 0 is only enabled here, not checked: the mode action alone has to bring the display
    // on, and buttonTextAndViewModeFollowTheMode() finds action 0 checked afterwards.
    action(0)->setEnabled(true);
    action(mode)->setEnabled(true);
    action(mode)->trigger();
}

void TestNeighborsHandler::nothingWithoutADocument()
{
    for (QAction *a : qAsConst(m_actions))
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    for (QToolButton *button : qAsConst(m_buttons))
        QVERIFY(!button->isEnabled());
    // The text names the chosen mode even while the display is off; it says instant because init()
    // triggered action 1.
    QCOMPARE(m_buttons.first()->text(), QStringLiteral("Neighbors\n(instant)"));
    QVERIFY(action(1)->isChecked());
    QCOMPARE(m_handler->getMode(), NeighborsHandler::Off);

    // A server project enables them all; leaving it disables them again.
    Fixture fixture;
    // The flag is set before the document becomes current, so that the handler meets a server
    // project from the start. Without it this site, which has no tables, would leave the actions
    // disabled, as the next test shows.
    fixture.document->setLoadFromServer();
    fixture.makeCurrent();
    for (QAction *a : qAsConst(m_actions))
        QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
    QVERIFY(m_buttons.last()->isEnabled());
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    QVERIFY(!action(0)->isEnabled());
    QVERIFY(!m_buttons.last()->isEnabled());
}

void TestNeighborsHandler::fileProjectChoosesTheStoredModes()
{
    {
        // The block destroys this fixture before the next one is built, so that the two documents
        // never compete for being current.
        Fixture empty;
        empty.makeCurrent();
        for (QAction *a : qAsConst(m_actions))
            QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
        QVERIFY(m_handler->getTables().isEmpty());
    }
    Fixture fixture(store({{1, {{2, 90}}}}));
    fixture.makeCurrent();
    QVERIFY(action(0)->isEnabled());
    // Instant stays disabled because it polls the nodes through the server, which a file project
    // lacks. Statistic and hop map can work from the stored table.
    QVERIFY(!action(1)->isEnabled());
    QVERIFY(action(2)->isEnabled());
    QVERIFY(action(3)->isEnabled());
    // The stored table moves the choice from instant, set by init(), to the hop map, but does not
    // switch the display on.
    QVERIFY(action(3)->isChecked());
    QVERIFY(!action(0)->isChecked());
    for (QToolButton *button : qAsConst(m_buttons)) {
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("Neighbors\n(hop map)"));
    }

    // Switched on, it shows the hop map from the stored table, without any loader.
    action(0)->trigger();
    QCOMPARE(m_handler->getMode(), NeighborsHandler::HopMap);
    QVERIFY(!m_handler->hasCollector());
    QVERIFY(!m_handler->hasDynamicLoader());
}

void TestNeighborsHandler::buttonTextAndViewModeFollowTheMode_data()
{
    // The number serves both as the index for choose() and as the value expected from getMode().
    // The view mode is carried as an int too, so its enum needs no metatype of its own; instant
    // and statistic share one view mode.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("viewMode");
    QTest::newRow("instant") << 1 << "Neighbors\n(instant)" << int(GraphicsAnchorItem::NEIGHBORS);
    QTest::newRow("statistic") << 2 << "Neighbors\n(statistic)" << int(GraphicsAnchorItem::NEIGHBORS);
    QTest::newRow("hop map") << 3 << "Neighbors\n(hop map)" << int(GraphicsAnchorItem::HOP_MAP);
}

void TestNeighborsHandler::buttonTextAndViewModeFollowTheMode()
{
    QFETCH(int, mode);
    QFETCH(QString, text);
    QFETCH(int, viewMode);
    Fixture fixture(store({{1, {{2, 90}}}}));
    fixture.makeCurrent();
    // Created after makeCurrent(), so that only signals caused by choosing the mode are counted.
    QSignalSpy changed(m_handler, &NeighborsHandler::NeighborsModeChanged);
    choose(mode);
    QCOMPARE(int(m_handler->getMode()), mode);
    QCOMPARE(int(GraphicsAnchorItem::GetViewMode()), viewMode);
    QCOMPARE(m_buttons.first()->text(), text);
    QVERIFY(action(0)->isChecked());
    QVERIFY(!changed.isEmpty());

    // Off again by the main action: NORMAL, whatever the mode stored.
    action(0)->trigger();
    QCOMPARE(m_handler->getMode(), NeighborsHandler::Off);
    QCOMPARE(GraphicsAnchorItem::GetViewMode(), GraphicsAnchorItem::NORMAL);
    // The button goes on naming the mode that the main action would bring back.
    QCOMPARE(m_buttons.first()->text(), text);
}

void TestNeighborsHandler::storedTables_data()
{
    QTest::addColumn<QString>("anchors");
    QTest::addColumn<QString>("expected");
    // Expected times are seconds since the epoch, built in UTC so that the rows hold in any time
    // zone; ten o'clock comes out as 1796119200, half past eight the day before as 1796027400.
    const QString ts = QString::number(QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC).toSecsSinceEpoch());
    const QString ts2 = QString::number(QDateTime(QDate(2026, 11, 30), QTime(8, 30), Qt::UTC).toSecsSinceEpoch());
    // An anchor in the store keeps its key even if no neighbour counts, leaving an empty table.
    // The row also writes the anchor's MAC in lower case and expects the key in upper case.
    QTest::newRow("lqi 0 adds nothing") << R"([{"uid": "u1", "mac": "00aa000000000001", "neighbors": [{"mac": "00AA000000000002", "lqi": 0}]}])"
                                        << R"({"00AA000000000001": {}})";
    QTest::newRow("empty array adds nothing")
        << R"([{"uid": "u1", "mac": "00AA000000000001", "neighbors": [{"mac": "00AA000000000002", "lqi": []}]}])"
        << R"({"00AA000000000001": {}})";
    // Here it is the neighbour's MAC that is in lower case and has to come out in upper case.
    QTest::newRow("number") << R"([{"uid": "u1", "mac": "00AA000000000001", "neighbors": [
                                   {"mac": "00aa000000000002", "lqi": 70, "ts": "2026-12-01T10:00:00Z"}]}])"
                            << QStringLiteral(R"({"00AA000000000001": {"00AA000000000002": {"lqi": 70, "ts": %1}}})").arg(ts);
    // Of the array only the first object is used, with 90 and its own time; the second object and
    // the time of the surrounding entry are ignored.
    QTest::newRow("array: the first object with its own time")
        << R"([{"uid": "u1", "mac": "00AA000000000001", "neighbors": [{"mac": "00AA000000000002", "ts": "2026-12-01T10:00:00Z",
              "lqi": [{"lqi": 90, "ts": "2026-11-30T08:30:00Z"}, {"lqi": 10, "ts": "2026-12-01T10:00:00Z"}]}]}])"
        << QStringLiteral(R"({"00AA000000000001": {"00AA000000000002": {"lqi": 90, "ts": %1}}})").arg(ts2);
    // A time that cannot be read becomes 0 and does not cost the entry its LQI.
    QTest::newRow("time missing or not ISO")
        << R"([{"uid": "u1", "mac": "00AA000000000001", "neighbors": [{"mac": "00AA000000000002", "lqi": 50},
              {"mac": "00AA000000000003", "lqi": 60, "ts": "yesterday"}]}])"
        << R"({"00AA000000000001": {"00AA000000000002": {"lqi": 50, "ts": 0}, "00AA000000000003": {"lqi": 60, "ts": 0}}})";
    // For a repeated MAC the last entry wins, so 60 replaces 50, while inside an LQI array the
    // first object wins.
    QTest::newRow("later neighbour entry replaces")
        << R"([{"uid": "u1", "mac": "00AA000000000001", "neighbors": [{"mac": "00AA000000000002", "lqi": 50},
              {"mac": "00AA000000000002", "lqi": 60}]}])"
        << R"({"00AA000000000001": {"00AA000000000002": {"lqi": 60, "ts": 0}}})";
}

void TestNeighborsHandler::storedTables()
{
    QFETCH(QString, anchors);
    QFETCH(QString, expected);
    Fixture fixture(QJsonDocument(QJsonObject{{"anchors", QJsonDocument::fromJson(anchors.toUtf8()).array()}}));
    fixture.makeCurrent();
    // Both sides are compared as JSON, so the integer type the handler keeps in its variants makes
    // no difference.
    QCOMPARE(QJsonObject::fromVariantHash(m_handler->json2hash()),
             QJsonDocument::fromJson(expected.toUtf8()).object());
    // The stored tables come before the nodes' lists.
    QCOMPARE(m_handler->getTables(), m_handler->json2hash());
}

void TestNeighborsHandler::parameterTables_data()
{
    QTest::addColumn<QString>("nbrs");
    QTest::addColumn<QString>("expected");
    // The same conversion as for the stored tables: an ISO time in UTC has to come out as seconds
    // since the epoch.
    const QString ts = QString::number(QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC).toSecsSinceEpoch());
    QTest::newRow("heard") << R"([{"addr": "0002", "lqi": 80, "ts": "2026-12-01T10:00:00Z"}])"
                           << QStringLiteral(R"({"00AA000000000001": {"00AA000000000002": {"lqi": 80, "ts": %1}}})").arg(ts);
    // Unlike in the stored tables, an anchor left without a valid neighbour gets no key at all, so
    // the result is an empty object rather than an anchor with an empty table.
    QTest::newRow("lqi 0") << R"([{"addr": "0002", "lqi": 0}])" << "{}";
    QTest::newRow("lqi negative") << R"([{"addr": "0002", "lqi": -3}])" << "{}";
    // In this data an addr equals the last four digits of a node's MAC: 0002 belongs to A2, while
    // 7777 fits no node and its entry is dropped.
    QTest::newRow("unknown addr") << R"([{"addr": "7777", "lqi": 80}])" << "{}";
    QTest::newRow("not an array") << R"({"addr": "0002", "lqi": 80})" << "{}";
    QTest::newRow("later element replaces") << R"([{"addr": "0002", "lqi": 80}, {"addr": "0002", "lqi": 40}])"
                                            << R"({"00AA000000000001": {"00AA000000000002": {"lqi": 40, "ts": 0}}})";
}

void TestNeighborsHandler::parameterTables()
{
    QFETCH(QString, nbrs);
    QFETCH(QString, expected);
    // The row's text goes in unquoted, as JSON of its own, which is what lets one row put an
    // object where the list is expected.
    const QString json = QStringLiteral(R"({
        "anchors": [{"name": "A1", "area": "Hall", "mac": "00AA000000000001"},
                    {"name": "A2", "area": "Hall", "mac": "00AA000000000002"}],
        "nodes": [{"mac": "00AA000000000001", "params": {"nbrs": %1}}, {"mac": "00AA000000000002"}]})")
                             .arg(nbrs);
    const QByteArray utf8 = json.toUtf8();
    Fixture fixture(QJsonDocument(), utf8.constData());
    fixture.makeCurrent();
    const QJsonObject tables = QJsonObject::fromVariantHash(m_handler->params2hash());
    QCOMPARE(tables, QJsonDocument::fromJson(expected.toUtf8()).object());
    // With no neighbour store in the document, getTables() has to give the tables from the node
    // parameters.
    QCOMPARE(QJsonObject::fromVariantHash(m_handler->getTables()), tables);
    // Without any table a file project offers nothing.
    QCOMPARE(action(0)->isEnabled(), !tables.isEmpty());
}

void TestNeighborsHandler::hopMapLinks_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<Heard>("heard");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QStringList>("links");
    // M2 does report M1, but with LQI 0, which adds no entry; the second value of the link
    // therefore stays 0.
    QTest::newRow("masters one way") << 2 << Heard{{1, {{2, 90}}}, {2, {{1, 0}}}} << "" << QStringList{"M1-M2:90/0"};
    QTest::newRow("masters both ways") << 2 << Heard{{1, {{2, 90}}}, {2, {{1, 40}}}} << ""
                                       << QStringList{"M1-M2:90/40"};
    // P1 and M1 hear each other, yet no link is drawn because P1 is neither master nor
    // distributor. D1 reports nothing itself, hence 70/0.
    QTest::newRow("master and distributor, not a plain anchor")
        << 2 << Heard{{1, {{3, 70}, {6, 50}}}, {6, {{1, 50}}}} << "" << QStringList{"M1-D1:70/0"};
    // The same kind of pair as P1 and M1 above, now with P1 selected: the selection alone brings
    // the link, with both values.
    QTest::newRow("a selected plain anchor takes part")
        << 2 << Heard{{1, {{6, 50}}}, {6, {{1, 20}}}} << "P1" << QStringList{"M1-P1:50/20"};
    // In version 1 the routers count instead: R1 hearing M1 with 60 and M1 hearing M2 with 90 give
    // no link, only R1 hearing R2 does.
    QTest::newRow("routers in version 1") << 1 << Heard{{4, {{5, 60}, {1, 60}}}, {1, {{2, 90}}}} << ""
                                          << QStringList{"R1-R2:60/0"};
    // The tables are those of the row with both masters hearing each other, so the version alone
    // decides that nothing is drawn.
    QTest::newRow("version 0 draws none") << 0 << Heard{{1, {{2, 90}}}, {2, {{1, 40}}}} << "" << QStringList{};
    QTest::newRow("hearing itself") << 2 << Heard{{1, {{1, 90}}}} << "" << QStringList{};
}

void TestNeighborsHandler::hopMapLinks()
{
    QFETCH(int, version);
    QFETCH(Heard, heard);
    QFETCH(QString, selected);
    QFETCH(QStringList, links);
    Fixture fixture(store(heard));
    // Version and selection are set before choose(), so the first drawing pass already uses them
    // and no second update is needed to get the expected links.
    fixture.document->getTDOAModel()->setLSBVersion(version);
    fixture.makeCurrent();
    if (!selected.isEmpty())
        fixture.scene.graphicsAnchorGet(DocumentBuilder::anchor(fixture.document.get(), selected)->getUID())->setSelected(true);
    choose(3);
    QCOMPARE(fixture.describeLinks(), links);
    // A second pass rebuilds the same links rather than adding to them.
    m_handler->updateScene(&fixture.scene);
    QCOMPARE(fixture.describeLinks(), links);
}

void TestNeighborsHandler::otherModesRemoveTheLinks()
{
    const auto masters = mastersInHopMap();
    Fixture &fixture = *masters;
    QCOMPARE(fixture.links().size(), 1);
    // The mode changes while the tables stay the same, so a link that vanishes here and returns
    // with the hop map depends on the mode only.
    choose(2);
    QVERIFY(fixture.links().isEmpty());
    choose(3);
    QCOMPARE(fixture.links().size(), 1);
    action(0)->trigger();
    QVERIFY(fixture.links().isEmpty());
}

void TestNeighborsHandler::rubberBandDefersTheUpdate()
{
    const auto masters = mastersInHopMap();
    Fixture &fixture = *masters;
    // The pointers are kept so that the check below can tell the very same item from a new one
    // with equal values.
    const QList<GraphicsCommunicateItem *> before = fixture.links();
    QCOMPARE(before.size(), 1);

    // During the drag the version drops to 0: an update would remove the link, but none runs.
    m_handler->blockScene(true);
    QVERIFY(m_handler->isBlocked());
    fixture.document->getTDOAModel()->setLSBVersion(0);
    m_handler->updateScene(&fixture.scene);
    m_handler->updateScene(&fixture.scene);
    QCOMPARE(fixture.links(), before);
    // The sum, 90 + 40, does not depend on which master the link was started from.
    QCOMPARE(before.first()->lqi1 + before.first()->lqi2, 130);

    // The release runs the update once.
    m_handler->blockScene(false);
    QVERIFY(fixture.links().isEmpty());
    // With version 2 the link could be drawn again, so an update still pending from the second
    // blocked call would show up after the next release. That no link appears proves that the two
    // calls were merged into one.
    fixture.document->getTDOAModel()->setLSBVersion(2);
    m_handler->blockScene(false);
    QVERIFY(fixture.links().isEmpty());
}

void TestNeighborsHandler::updateWhileLockedIsDropped()
{
    const auto masters = mastersInHopMap();
    Fixture &fixture = *masters;
    const QList<GraphicsCommunicateItem *> before = fixture.links();
    QCOMPARE(before.size(), 1);

    // Something that answers the old link's removal by asking for another update: it comes
    // while the pass holds the tables and is dropped, and the pass still draws its link.
    Log::setDebug(true);
    // Turns debug logging off again even when a failed check leaves the function early.
    const auto quiet = qScopeGuard([] { Log::setDebug(false); });
    CapturedLog log(true);
    QStringList nestedSaw;
    // Only the old link is connected, not the one drawn in its place, so the nested call comes
    // once. It runs inside the outer updateScene(), which makes the captured references valid at
    // that moment.
    connect(before.first(), &QObject::destroyed, this, [&] {
        m_handler->updateScene(&fixture.scene);
        nestedSaw = fixture.describeLinks();
    });
    m_handler->updateScene(&fixture.scene);
    // The single entry shows both that the nested call took place and that it was turned away at
    // the lock.
    QCOMPARE(log.debugEntries().filter("updateScene").join('|'), QString("NeighborsHandler::updateScene: LOCKED"));
    // The nested update neither drew nor removed anything.
    QCOMPARE(nestedSaw, QStringList{});
    QCOMPARE(fixture.describeLinks(), QStringList{"M1-M2:90/40"});

    // The lock is free again: the next update runs.
    fixture.document->getTDOAModel()->setLSBVersion(0);
    m_handler->updateScene(&fixture.scene);
    QVERIFY(fixture.links().isEmpty());
    // Still one entry: the update with version 0 did not meet a lock left behind by the earlier
    // pass.
    QCOMPARE(log.debugEntries().filter("LOCKED").size(), 1);
}

void TestNeighborsHandler::collectorErrorKeepsTheTables()
{
    Fixture fixture(store({{1, {{2, 90}}}}));
    fixture.makeCurrent();
    const NeighborsHandler::Tables before = m_handler->getTables();
    QVERIFY(!before.isEmpty());
    CapturedLog log;
    ApiError error(QStringLiteral("Connection refused"), QStringLiteral("neighbors"), QStringLiteral("get"),
                   ApiError::Error, ApiError::Read);
    // The response carries a valid table, D1 hearing R1 with 50, along with the error. If the
    // error were ignored, this table would show up in place of the old one.
    m_handler->onResponse(store({{3, {{4, 50}}}}), error);
    QCOMPARE(log.warnings, QStringList{"NeighborsHandler: Connection refused"});
    QCOMPARE(m_handler->getTables(), before);
}

std::unique_ptr<Fixture> TestNeighborsHandler::mastersInHopMap()
{
    // Handed out through a pointer, so the document and the scene keep their addresses when the
    // fixture passes to the caller.
    auto fixture = std::make_unique<Fixture>(store({{1, {{2, 90}}}, {2, {{1, 40}}}}));
    fixture->document->getTDOAModel()->setLSBVersion(2);
    fixture->makeCurrent();
    choose(3);
    return fixture;
}

std::unique_ptr<Fixture> TestNeighborsHandler::serverProject()
{
    const char *json = R"({"anchors": [
        {"name": "A1", "uid": "A1", "area": "Hall", "mac": "00AA000000000001", "x": 1000, "sync_cfg": {"role": 2}},
        {"name": "A2", "uid": "A2", "area": "Hall", "mac": "00AA000000000002", "x": 2000, "sync_cfg": {"role": 2}},
        {"name": "A3", "uid": "A3", "area": "Hall", "mac": "00AA000000000003", "x": 3000},
        {"name": "H1", "uid": "H1", "area": "Hall", "mac": "00AA000000000004", "x": 4000},
        {"name": "B1", "uid": "B1", "area": "Annex", "mac": "00AA000000000005", "x": 500}]})";
    auto fixture = std::make_unique<Fixture>(QJsonDocument(), json);
    Document *document = fixture->document.get();
    // H1 lies in the Hall like A1 to A3, so a request that names it would show that hidden anchors
    // are not left out.
    DocumentBuilder::anchor(document, "H1")->setShowInGraph(false);
    SimState::Project &project = m_sim.project();
    // The simulator is shared by the tests, so its own anchors, neighbours and associations are
    // removed before this site goes in.
    project.collections["win_anchors"].clear();
    project.neighbors.clear();
    SimState::associations(project, true).clear();
    for (int i = 1; i <= 5; ++i) {
        // Numbers 1 to 3 become A1 to A3, 4 becomes H1 and 5 becomes B1, the only one in the
        // Annex. The association made below ties mac(i) to the same uid, in step with the MACs in
        // the JSON above.
        const QString uid = i == 5 ? QStringLiteral("B1") : i == 4 ? QStringLiteral("H1") : QStringLiteral("A%1").arg(i);
        const QString area = i == 5 ? QStringLiteral("area-annex") : QStringLiteral("area-hall");
        project.collections["win_anchors"].append(
            QJsonObject{{"uid", uid}, {"name", uid}, {"position", QJsonObject{{"sl_uid", area}}}});
        SimState::Association association;
        association.uid = QStringLiteral("assoc-%1").arg(i);
        association.macAddress = mac(i);
        association.ownerUid = uid;
        SimState::associations(project, true).append(association);
    }
    // Only A1 has stored neighbours, so the link drawn from this project is one-way, 80/0.
    project.neighbors.insert("A1", QJsonArray{QJsonObject{{"mac", mac(2)}, {"lqi", 80}, {"ts", "2026-12-01T10:00:00Z"}}});
    m_sim.bindDocument(document);
    document->setLoadFromServer();
    fixture->makeCurrent();
    // The area is chosen after the document is current. It limits what the loaders ask for: the
    // tests expect the MACs 01 to 03 and never that of B1.
    document->getPlaceModel()->setCurrentObject(DocumentBuilder::area(document, "Hall"));
    return fixture;
}

// The MAC sets of the queued requests asking the field, in the order they came.
QList<QSet<QString>> TestNeighborsHandler::queuedMacs(const QString &field)
{
    QList<QSet<QString>> passes;
    QSet<QString> pass;
    for (const SimRequest &post : m_sim.server().requests("POST", "api/win_message_que/create.json/")) {
        const QJsonObject message = post.json().object().value("message").toObject();
        if (!message.value("plist").toObject().contains(field))
            continue;
        const QString mac = message.value("mac").toString();
        // A MAC that comes a second time starts a new pass: requests for 1, 2, 3, 1, 2 give {1, 2,
        // 3} and {1, 2}. This holds as long as a pass asks each MAC once, and the last set may be
        // incomplete.
        if (pass.contains(mac)) {
            passes.append(pass);
            pass.clear();
        }
        pass.insert(mac);
    }
    if (!pass.isEmpty())
        passes.append(pass);
    return passes;
}

void TestNeighborsHandler::statisticCollectsOncePerStart()
{
    auto fixture = serverProject();
    NodesModel *nodes = fixture->document->getNodesModel();
    // The delay of 300 ms keeps the download running long enough for the collector and the
    // progress label to be seen.
    m_sim.server().addFault(SimFault::delay("GET", "api/anchors/neighbors", 300));
    choose(2);
    QVERIFY(m_handler->hasCollector());
    QVERIFY(!m_handler->hasDynamicLoader());

    // The progress group shows while the download runs and goes with its end.
    QTRY_VERIFY(m_statusBar->findChild<QLabel *>() && [this] {
        // QTRY_VERIFY evaluates its whole expression anew at each try, so the labels are searched
        // again until the text turns up.
        for (const QLabel *label : m_statusBar->findChildren<QLabel *>()) {
            if (label->text() == "Neighbor collection:")
                return true;
        }
        return false;
    }());
    QTRY_VERIFY_WITH_TIMEOUT(!m_handler->getTables().isEmpty(), 5000);
    QTRY_VERIFY(!m_handler->hasCollector());
    const QList<SimRequest> gets = m_sim.server().requests("GET", "api/anchors/neighbors");
    QCOMPARE(gets.size(), 1);
    // The query names the anchors to be collected: A1 is among them, the hidden H1 is not.
    QVERIFY(gets.first().query.contains("A1") && !gets.first().query.contains("H1"));
    QCOMPARE(m_handler->getTables().value(mac(1)).toHash().value(mac(2)).toHash().value("lqi").toInt(), 80);

    // No anchor selected: no statistics yet.
    Anchor *a2 = DocumentBuilder::anchor(fixture->document.get(), "A2");
    QVERIFY(!a2->contains("neighbor"));
    QVERIFY(!nodes->getMainNeighbor());

    // Selecting A1 gives the statistics relative to it, without a new download.
    nodes->setSelectedAnchors(nullptr, {DocumentBuilder::anchor(fixture->document.get(), "A1")});
    QCOMPARE(nodes->getMainNeighbor(), DocumentBuilder::node(fixture->document.get(), mac(1)));
    QVERIFY(a2->value("neighbor").toHash().contains("tx"));
    QVERIFY(!m_handler->hasCollector());
    QCOMPARE(m_sim.server().requests("GET", "api/anchors/neighbors").size(), 1);

    // Another area stops everything and drops the main node; the mode stays.
    fixture->document->getPlaceModel()->setCurrentObject(DocumentBuilder::site(fixture->document.get()));
    nodes->setSelectedAnchors(nullptr, {});
    QVERIFY(!nodes->getMainNeighbor());
    QCOMPARE(m_handler->getMode(), NeighborsHandler::Statistic);
}

void TestNeighborsHandler::hopMapAsksTheHopCounts()
{
    auto fixture = serverProject();
    QVERIFY(m_sim.goLive(fixture->document.get()));
    choose(3);
    // Takes all passes together, as the anchors need not have been asked in one. The union only
    // grows, so a request for H1 or B1 would keep the comparison below from ever succeeding.
    const auto asked = [this] {
        QSet<QString> macs;
        for (const QSet<QString> &pass : queuedMacs("sf_info"))
            macs.unite(pass);
        return macs;
    };
    QTRY_COMPARE_WITH_TIMEOUT(asked(), (QSet<QString>{mac(1), mac(2), mac(3)}), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_handler->getTables().isEmpty(), 5000);
    // The collected tables give the masters their link.
    fixture->document->getTDOAModel()->setLSBVersion(2);
    // The version was set after the tables had arrived, so the scene is updated explicitly to draw
    // with it.
    m_handler->updateScene(&fixture->scene);
    QCOMPARE(fixture->describeLinks(), QStringList{"A1-A2:80/0"});
}

void TestNeighborsHandler::instantPollsTheSelectedAnchorsArea()
{
    auto fixture = serverProject();
    NodesModel *nodes = fixture->document->getNodesModel();
    choose(1);
    // Choosing the mode is not enough: without a selected anchor there is nothing to poll for.
    QVERIFY(!m_handler->hasDynamicLoader());
    QVERIFY(!m_handler->hasCollector());

    nodes->setSelectedAnchors(nullptr, {DocumentBuilder::anchor(fixture->document.get(), "A1")});
    QVERIFY(m_handler->hasDynamicLoader());
    const QList<NeighborsLoader *> first = m_handler->findChildren<NeighborsLoader *>();
    QCOMPARE(first.size(), 1);
    // A QPointer turns null when the loader is deleted, which lets the test follow the old
    // loader's end without owning it.
    QPointer<NeighborsLoader> old(first.first());
    QCOMPARE(old->getMacs(), (QSet<QString>{mac(1), mac(2), mac(3)}));
    // Two passes show that the polling repeats. They also make the first set complete, because a
    // second one begins only when a MAC comes again.
    QTRY_VERIFY_WITH_TIMEOUT(queuedMacs("nbrs").size() >= 2, 5000);
    QCOMPARE(queuedMacs("nbrs").first(), (QSet<QString>{mac(1), mac(2), mac(3)}));

    // Another anchor: the old loader stops and a new one polls.
    nodes->setSelectedAnchors(nullptr, {DocumentBuilder::anchor(fixture->document.get(), "A2")});
    QVERIFY(m_handler->hasDynamicLoader());
    // Waits, since the old loader may be deleted only after control returns to the event loop; the
    // count of one loader is checked after that.
    QTRY_VERIFY(old.isNull());
    QCOMPARE(m_handler->findChildren<NeighborsLoader *>().size(), 1);
    QCOMPARE(nodes->getMainNeighbor(), DocumentBuilder::node(fixture->document.get(), mac(2)));

    // Another area: no loader.
    QPointer<NeighborsLoader> second(m_handler->findChildren<NeighborsLoader *>().first());
    fixture->document->getPlaceModel()->setCurrentObject(DocumentBuilder::area(fixture->document.get(), "Annex"));
    nodes->setSelectedAnchors(nullptr, {});
    QVERIFY(!m_handler->hasDynamicLoader());
    QTRY_VERIFY(second.isNull());
    // A request sent just before the stop may still be on its way.
    QTest::qWait(300);
    m_sim.server().clearRequestLog();
    // Leaves time for further polls to arrive in the emptied log, so that finding none means the
    // polling has ended.
    QTest::qWait(1200);
    QVERIFY(queuedMacs("nbrs").isEmpty());
}

void TestNeighborsHandler::piesFollowTheSelection_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("instant") << int(NeighborsHandler::Instant);
    QTest::newRow("statistic") << int(NeighborsHandler::Statistic);
}

// The pies under the markers are drawn for the selected anchor each time it is selected, in
// the table or on the plan, and again after the display was switched off and on: A1 hears A2,
// A2 hears A1 and A3, A3 hears A2, the same on the server and on the air.
void TestNeighborsHandler::piesFollowTheSelection()
{
    QFETCH(int, mode);
    auto fixture = serverProject();
    Document *document = fixture->document.get();
    // One neighbour entry as the simulator holds it, with both the MAC and the node number of the
    // anchor heard.
    const auto heard = [](int n, int lqi) {
        return QJsonObject{{"mac", mac(n)}, {"node_id", n}, {"lqi", lqi}, {"ts", "2026-12-01T10:00:00Z"}};
    };
    SimState::Project &project = m_sim.project();
    // Replaces the entry for A1 that serverProject() made and adds the other two, so that each
    // selection has its own set of neighbours.
    project.neighbors.insert("A1", QJsonArray{heard(2, 80)});
    project.neighbors.insert("A2", QJsonArray{heard(1, 70), heard(3, 60)});
    project.neighbors.insert("A3", QJsonArray{heard(2, 50)});
    // Instant asks the nodes themselves, so the simulated nodes have to be live. Statistic needs
    // only the download and waits for its tables before the first selection.
    if (mode == NeighborsHandler::Instant)
        QVERIFY(m_sim.goLive(document));
    choose(mode);
    if (mode == NeighborsHandler::Statistic)
        QTRY_VERIFY_WITH_TIMEOUT(!m_handler->getTables().isEmpty(), 5000);

    // The markers that show a pie (and its link qualities), by the names of their anchors.
    const auto withPies = [&fixture] {
        QStringList names;
        for (const GraphicsAnchorItem *item : fixture->scene.graphicsAnchorGetAll()) {
            // A marker may carry the text "- / -" without any link quality in it; that counts as
            // no pie.
            const QString text = item->lqiText();
            if (!text.isEmpty() && text != QLatin1String("- / -"))
                names.append(item->getAnchorData()->getName());
        }
        names.sort();
        return names;
    };
    NodesModel *nodes = document->getNodesModel();
    // The two ways of selecting: this one goes through the nodes model, as the table does, the
    // next through the marker in the scene.
    const auto inTable = [&](const char *name) {
        nodes->setSelectedAnchors(nullptr, {DocumentBuilder::anchor(document, name)});
    };
    const auto onPlan = [&](const char *name) {
        // Cleared first, because selecting an item from code does not deselect the others, and the
        // expected names hold for a single selected anchor.
        fixture->scene.clearSelection();
        fixture->scene.findAnchorItemByMac(DocumentBuilder::anchor(document, name)->getChildNode()->getMac())
            ->setSelected(true);
    };
    const QStringList heardWithA1{"A2"};
    const QStringList heardWithA2{"A1", "A3"};

    // Both anchors are selected again after the other one had its turn, so pies that were drawn
    // only on the first selection, or left over from the previous one, would fail a comparison.
    inTable("A1");
    QTRY_COMPARE_WITH_TIMEOUT(withPies(), heardWithA1, 5000);
    inTable("A2");
    QTRY_COMPARE_WITH_TIMEOUT(withPies(), heardWithA2, 5000);
    inTable("A1");
    QTRY_COMPARE_WITH_TIMEOUT(withPies(), heardWithA1, 5000);
    onPlan("A2");
    QTRY_COMPARE_WITH_TIMEOUT(withPies(), heardWithA2, 5000);
    onPlan("A1");
    QTRY_COMPARE_WITH_TIMEOUT(withPies(), heardWithA1, 5000);

    // Off and on again, with A1 still selected.
    action(0)->trigger();
    // Checked without waiting: the pies have to be gone as soon as the display is off.
    QCOMPARE(withPies(), QStringList());
    action(0)->trigger();
    QCOMPARE(m_handler->getMode(), NeighborsHandler::eNeighborsMode(mode));
    // Switching on starts a new collection in statistic mode, so the pies are checked once that
    // has ended.
    if (mode == NeighborsHandler::Statistic)
        QTRY_VERIFY_WITH_TIMEOUT(!m_handler->hasCollector(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(withPies(), heardWithA1, 5000);
}

// The class with Q_OBJECT lives in a .cpp file, so its moc output has to be included here, after
// the class; without it the meta-object would be undefined when linking.
MORVANDE_TEST_MAIN(TestNeighborsHandler)
#include "tst_neighborshandler.moc"
