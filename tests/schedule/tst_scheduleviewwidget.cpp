/*
 * Runs the ScheduleViewWidget dock against a simulated server and checks how it enables the
 * window's actions, switches between planned, live and compare mode, collects the nodes' schedules
 * and sends one out. makeProject creates anchors in a document and nodes with the same MACs on the
 * server, goLive opens the stream that brings the answers back and makes the project current, and
 * makeDock shows the widget. Tests that trigger window actions create Actions before the dock that
 * is to use them. The server is shared between tests, so posts are told apart by the MACs of each
 * project.
 */
#include "app/actionmanager.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/nodeparameters.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "document/tdoascheduleview.h"
#include "network/paramsloader.h"
#include "network/websocket.h"
#include "document/sublocation.h"
#include "schedule/inactiveanchorsdialog.h"
#include "schedule/inactiveanchorsmodel.h"
#include "schedule/scheduleitemtablemodel.h"
#include "schedule/scheduleitemtableview.h"
#include "schedule/schedulesend.h"
#include "schedule/scheduleviewwidget.h"
#include "simserver/simfault.h"
#include "simserver/simnodes.h"
#include "simserver/simserver.h"
#include "simserver/simstream.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/scriptedprompts.h"
#include "support/simfixture.h"
#include "support/stderrcapture.h"
#include "support/tdoafixture.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"

#include <QAction>
#include <QDockWidget>
#include <QMainWindow>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {
// Questions to the nodes and schedule writes are both posted here, so the tests look into the
// message's "plist" to see which one they have.
const QString kQueue = QStringLiteral("api/win_message_que/create.json/");
const QString kLock = QStringLiteral("action_lock_schedule_edges");
const QString kLive = QStringLiteral("action_show_live_schedule");
const QString kCompare = QStringLiteral("action_show_compare_schedule");
// These need a project only. Those in kScheduleActions also need a selected schedule and go off
// when the selection becomes null.
const QStringList kProjectActions{"action_append_schedule", "action_auto_schedule"};
const QStringList kScheduleActions{"action_remove_schedule", "action_clone_schedule", "action_default_schedule"};

// The seven window actions the dock works with, registered as the main window registers them.
struct Actions
{
    Actions()
    {
        for (const QString &name : QStringList{kLock, kLive, kCompare} + kProjectActions + kScheduleActions) {
            auto *action = new QAction(name, &owner);
            action->setObjectName(name);
            // The lock and the two mode commands hold an on or off state that the tests read back
            // with isChecked(); the others just fire.
            action->setCheckable(name == kLock || name == kLive || name == kCompare);
            ActionManager::getInstance()->bindButton(nullptr, action);
        }
    }
    QAction *operator[](const QString &name) const { return owner.findChild<QAction *>(name); }

    // Parent of the actions and the place where operator[] looks them up by object name.
    QObject owner;
};

// A project of anchors A1, A2, A3 in the hall, each on a radio node the simulated server also
// knows, with a schedule "S" of A1 -> A2 and A2 -> A3. Each project has MACs of its own, so
// that answers still on their way for an earlier one never reach it.
struct Project
{
    std::unique_ptr<Document> document;
    // In anchor order and counted from 0, while anchors are named from 1: macs.at(2) belongs to
    // A3.
    QStringList macs;

    NodesModel *nodes() const { return document->getNodesModel(); }
    TDOAModel *tdoa() const { return document->getTDOAModel(); }
    // Takes the number in the anchor's name, starting at 1. node() uses the result unchecked, so
    // the anchor must exist.
    Anchor *anchor(int i) const { return DocumentBuilder::anchor(document.get(), QStringLiteral("A%1").arg(i)); }
    DataNode *node(int i) const { return anchor(i)->getChildNode(); }
};

QString statusOf(QWidget *dock)
{
    return child<QLabel>(dock, "label_info")->text();
}

// The body has the form {"message": {"mac": ..., "plist": {...}}}. A missing level reads as an
// empty object, so a request of another form gives an empty plist and not a crash.
QJsonObject askedPlist(const SimRequest &request)
{
    return request.json().object().value("message").toObject().value("plist").toObject();
}

QString askedMac(const SimRequest &request)
{
    return request.json().object().value("message").toObject().value("mac").toString();
}

// The message-queue posts naming one of the MACs, in order.
QList<SimRequest> postsTo(const SimServer &server, const QStringList &macs)
{
    // Holds copies of the logged requests, so the result stays usable after clearRequestLog().
    QList<SimRequest> posts;
    for (const SimRequest &request : server.requests("POST", kQueue)) {
        if (macs.contains(askedMac(request)))
            posts.append(request);
    }
    return posts;
}
} // namespace

class TestScheduleViewWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void withoutDocument();
    void selectedScheduleNamesTheItemsAndEnablesItsActions();
    void liveAsksTheNodesThatHaveNotReported_data();
    void liveAsksTheNodesThatHaveNotReported();
    void everyAnswerCompletesTheStatusAndClosesTheDialog();
    void nodesHoldingTheScheduleStartNoLoader();
    void liveAgainStartsNoLoaderButRefreshAndRetryDo();
    void statusCounts_data();
    void statusCounts();
    void onlyChangedScheduleReportsUpdateTheStatus();
    void modesLockEditingAndShowTheLegend_data();
    void modesLockEditingAndShowTheLegend();
    void bindingReturnsToPlannedAndKeepsTheUsersLock();
    void sendingTheSchedule_data();
    void sendingTheSchedule();
    void aRefusedSendStopsAndSaysWhy_data();
    void aRefusedSendStopsAndSaysWhy();
    void infoOpensTheUnrepliedAnchorsAndClosingUnchecksIt();
    void settingsKeepTheLayout();
    void floatedDockGivesItsHeightToTheTables();
    void loadersNeverOutliveTheDockOrTheDocument();

private:
    // Seeds the simulated server's nodes and builds the project on them; silent nodes never
    // answer, the others answer the schedule parameter with an empty list.
    // On the given server, else the test's own.
    Project makeProject(const QList<bool> &silent = {false, false, false}, int tdoaVersion = 2,
                        SimFixture *server = nullptr);
    // Makes the project current with its stream open.
    void goLive(const Project &project);
    std::unique_ptr<ScheduleViewWidget> makeDock();
    // Runs until the dock's loaders have ended and their ends were handled.
    void waitForLoaders(ScheduleViewWidget *dock, int timeoutMs = 15000);

    // Started once in initTestCase and kept for the whole run. A test that ends sessions must
    // bring a server of its own, as aRefusedSendStopsAndSaysWhy does.
    SimFixture m_sim;
    // Counts the projects made during the run and goes into their MACs and node ids. It must not
    // be reset between tests, or projects would share MACs.
    int m_series = 0;
};

void TestScheduleViewWidget::initTestCase()
{
    registerDocumentMetaTypes();
    QVERIFY(m_sim.start());
    m_sim.server().nodes()->setHeartbeatIntervalMs(0);
}

void TestScheduleViewWidget::init()
{
    // The dock and its dialog keep their layout in QSettings. Without this a test would start from
    // the sizes an earlier one left, and settingsKeepTheLayout could not expect a default width of
    // 100.
    QSettings().remove(QStringLiteral("ScheduleViewWidget"));
    QSettings().remove(QStringLiteral("InactiveAnchorsDialog"));
}

void TestScheduleViewWidget::cleanup()
{
    // The manager is one instance for all tests. A failed check leaves a test early, so the
    // current document is taken back here as well.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
}

Project TestScheduleViewWidget::makeProject(const QList<bool> &silent, int tdoaVersion, SimFixture *server)
{
    SimFixture &sim = server ? *server : m_sim;
    // Raised first, so the first project is series 1. Its A2 gets the MAC "00EE" + "00000001" +
    // "0002" and the node id 0x1000 + 2 = 0x1002, both distinct from those of any other series.
    ++m_series;
    Project made;
    QJsonArray anchors;
    // One anchor for each entry of silent, so the length of the list sets the size of the project;
    // an empty list gives a project without anchors.
    for (int i = 1; i <= silent.size(); ++i) {
        const QString mac =
            QStringLiteral("00EE%1%2").arg(m_series, 8, 16, QLatin1Char('0')).arg(i, 4, 16, QLatin1Char('0')).toUpper();
        made.macs.append(mac);
        anchors.append(QJsonObject{{"name", QStringLiteral("A%1").arg(i)}, {"area", "Hall"}, {"mac", mac}});
        // A node stores what it answers besides the schedule, which it reports as empty.
        sim.server().addItem(sim.projectUid(), "nodes",
                               QJsonObject{{"mac_address", mac},
                                           {"node_type", "WIN"},
                                           {"node_id", 0x1000 * m_series + i},
                                           {"parameters", QJsonObject{{"al_bs", QJsonArray()}}}});
        // Anchors count from 1 and the list from 0.
        sim.server().nodes()->setNodeSilent(sim.projectUid(), mac, silent.at(i - 1));
    }
    made.document = DocumentBuilder::build(
        QString::fromUtf8(QJsonDocument(QJsonObject{{"anchors", anchors}}).toJson(QJsonDocument::Compact)));
    sim.bindDocument(made.document.get());
    made.tdoa()->setTDOAVersion(tdoaVersion);
    auto *schedule = new TDOASchedule;
    schedule->setName("S");
    schedule->insert("tdoa_version", tdoaVersion);
    // The connectors name A1 to A3, so a smaller project gets the schedule "S" without items.
    if (silent.size() >= 3) {
        TDOAFixture::addConnector(*schedule, "A1", "A2", "1");
        TDOAFixture::addConnector(*schedule, "A2", "A3", "2");
    }
    made.tdoa()->insertSchedule(schedule);
    made.tdoa()->selectSchedule(schedule);
    return made;
}

void TestScheduleViewWidget::goLive(const Project &project)
{
    QVERIFY(project.document->openWebSocket());
    // The stream of an earlier test's document closes a while after that document is gone,
    // and its subscriptions count for the project until then: only this document's own
    // stream, connected and alone, carries the answers the loader waits for.
    const SimStream *stream = m_sim.server().stream();
    QTRY_VERIFY(project.document->getWebSocket()->getStatus() == 2 && stream->clientCount() == 1
                && stream->subscriptions(m_sim.projectUid()).size() >= 3);
    // Made current only once the stream is up, because the tests switch to live mode right
    // afterwards and the loader started then needs it.
    DocumentsManager::Instance()->setCurrentDocument(project.document.get());
}

std::unique_ptr<ScheduleViewWidget> TestScheduleViewWidget::makeDock()
{
    auto dock = std::make_unique<ScheduleViewWidget>();
    dock->resize(900, 600);
    dock->show();
    return dock;
}

void TestScheduleViewWidget::waitForLoaders(ScheduleViewWidget *dock, int timeoutMs)
{
    // A stopped loader counts until it has ended. If none was started the condition holds at once,
    // so check runningLoaders() first where a start is expected.
    QTRY_VERIFY_WITH_TIMEOUT(dock->runningLoaders() == 0, timeoutMs);
}

// --- without a document ------------------------------------------------------------------------

void TestScheduleViewWidget::withoutDocument()
{
    const QStringList projectButtons{"button_live", "button_compare", "button_save", "button_commit"};
    {
        // Made before the window registers the commands its buttons stand for.
        const auto early = makeDock();
        for (const QString &button : projectButtons)
            QVERIFY2(!child<QToolButton>(early.get(), button.toLatin1().constData())->isEnabled(), qPrintable(button));
    }
    // From here on the commands are registered, and the second dock is made after them, so both
    // orders of creation are covered.
    Actions actions;
    const auto dock = makeDock();
    for (const QString &button : projectButtons)
        QVERIFY2(!child<QToolButton>(dock.get(), button.toLatin1().constData())->isEnabled(), qPrintable(button));
    // It says what to open.
    QCOMPARE(child<QLabel>(dock.get(), "label_version")->text(),
             QStringLiteral("Open a project to see its TDOA schedules."));
    // isHidden() tells whether the widget itself was hidden, whatever its parents show, so the
    // answer does not depend on the dock being on screen.
    QVERIFY(child<QWidget>(dock.get(), "widget")->isHidden());
    // Nothing to act on: the project's commands wait for one, the lock keeps the user's state.
    actions[kLock]->setChecked(true);
    const QStringList commands = QStringList{kLock, kLive, kCompare} + kProjectActions + kScheduleActions;
    for (const QString &name : commands)
        QVERIFY2(!actions[name]->isEnabled(), qPrintable(name));

    // Every control does nothing beyond its own state, also when the commands are forced on.
    actions[kLive]->setEnabled(true);
    // trigger() does nothing on a disabled action, hence the enabling beforehand. The dock itself
    // then has to refuse, and must leave compare and the lock disabled.
    actions[kLive]->trigger();
    QVERIFY(!actions[kCompare]->isEnabled());
    QVERIFY(!actions[kLock]->isEnabled());
    actions[kCompare]->trigger();
    QVERIFY(child<QWidget>(dock.get(), "widget")->isHidden());
    QCOMPARE(dock->runningLoaders(), 0);
    child<QToolButton>(dock.get(), "button_refresh")->click();
    child<QToolButton>(dock.get(), "button_request")->click();
    QCOMPARE(dock->runningLoaders(), 0);
    // The name depends on the project's TDOA version, so without a project there is none to give.
    QCOMPARE(dock->getScheduleParameterName(), QString());
    actions[kLive]->setEnabled(true);
    // One more trigger toggles the command again. The user's lock has to survive both, and the
    // command ends up disabled as before.
    actions[kLive]->trigger();
    QVERIFY(actions[kLock]->isChecked());
    QVERIFY(!actions[kLive]->isEnabled());

    // A project enables them, and the lock keeps its state.
    Project project = makeProject();
    DocumentsManager::Instance()->setCurrentDocument(project.document.get());
    // Declared after the project and therefore destroyed before it, while the document still
    // exists. Keep this order in new tests.
    CurrentDocumentReset reset;
    // Compare is left out of this list: it takes live mode and not just a project, as the check
    // below confirms.
    for (const QString &name : QStringList{kLock, kLive} + kProjectActions + kScheduleActions)
        QVERIFY2(actions[name]->isEnabled(), qPrintable(name));
    QVERIFY(actions[kLock]->isChecked());
    QVERIFY(!actions[kCompare]->isEnabled());
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    for (const QString &name : commands)
        QVERIFY2(!actions[name]->isEnabled(), qPrintable(name));
    QVERIFY(actions[kLock]->isChecked());
    QCOMPARE(child<QLabel>(dock.get(), "label_version")->text(),
             QStringLiteral("Open a project to see its TDOA schedules."));
}

void TestScheduleViewWidget::selectedScheduleNamesTheItemsAndEnablesItsActions()
{
    Actions actions;
    const auto dock = makeDock();
    // No anchors are needed for the labels and the actions, so the list is empty; only the version
    // matters here.
    Project project = makeProject({}, 1);
    DocumentsManager::Instance()->setCurrentDocument(project.document.get());
    CurrentDocumentReset reset;

    QCOMPARE(child<QLabel>(dock.get(), "label_version")->text(), QStringLiteral("TDOA version 1"));
    QCOMPARE(child<QLabel>(dock.get(), "lbItems")->text(), QStringLiteral("Schedule items: S"));
    for (const QString &name : kScheduleActions)
        QVERIFY2(actions[name]->isEnabled(), qPrintable(name));

    project.tdoa()->selectSchedule(nullptr);
    QCOMPARE(child<QLabel>(dock.get(), "lbItems")->text(), QStringLiteral("Schedule items:"));
    for (const QString &name : kScheduleActions)
        QVERIFY2(!actions[name]->isEnabled(), qPrintable(name));
}

// --- live schedule -----------------------------------------------------------------------------

void TestScheduleViewWidget::liveAsksTheNodesThatHaveNotReported_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("parameter");
    QTest::newRow("version 1") << 1 << "tdoa_schd";
    QTest::newRow("version 2") << 2 << "tdoa_schedule";
}

void TestScheduleViewWidget::liveAsksTheNodesThatHaveNotReported()
{
    QFETCH(int, version);
    QFETCH(QString, parameter);
    Actions actions;
    const auto dock = makeDock();
    const Project project = makeProject({false, false, true}, version);
    // Two separate things make A3 special. The server keeps its node silent, so no answer comes,
    // and this flag in the document makes the status count it as unresponsive.
    project.anchor(3)->insert("node", QVariantHash{{"responsive", false}});
    goLive(project);
    CurrentDocumentReset reset;

    auto *progress = child<QProgressBar>(dock.get(), "progress_bar");
    auto *info = child<QLabel>(dock.get(), "label_info");
    auto *retry = child<QToolButton>(dock.get(), "button_request");
    // Uses the dock's button and not the action, so that the check of the action below also proves
    // the two are tied together.
    child<QToolButton>(dock.get(), "button_live")->click();
    QVERIFY(actions[kLive]->isChecked());
    QCOMPARE(project.tdoa()->getScheduleView()->getMode(), int(TDOAScheduleView::Live));
    QVERIFY(!child<QWidget>(dock.get(), "widget")->isHidden());
    QCOMPARE(dock->runningLoaders(), 1);
    QVERIFY(!progress->isHidden());
    QVERIFY(info->isHidden());
    // The maximum counts all three anchors, A3 included, so the bar can reach 2 but never fill.
    QCOMPARE(progress->maximum(), 3);
    // The retry button shows as pressed while a loader runs and cannot be clicked then; both
    // states are undone at the end.
    QVERIFY(retry->isChecked());
    QVERIFY(!retry->isEnabled());

    // Each node is asked for the schedule parameter of the project's version and the biases.
    QTRY_COMPARE(postsTo(m_sim.server(), project.macs).size(), 3);
    // For version 1 this is "tdoa_schd" and "al_bs", each with a null value. Whole objects are
    // compared, so a superfluous parameter would fail as well.
    const QJsonObject asked{{parameter, QJsonValue::Null}, {"al_bs", QJsonValue::Null}};
    QStringList askedMacs;
    for (const SimRequest &post : postsTo(m_sim.server(), project.macs)) {
        QCOMPARE(askedPlist(post), asked);
        askedMacs.append(askedMac(post));
    }
    // The posts come in no order to rely on. The project's MACs differ only in a rising last part
    // and so are already sorted.
    askedMacs.sort();
    QCOMPARE(askedMacs, project.macs);

    // Read before waiting for the loaders to end, since the bar is hidden from then on.
    QTRY_COMPARE(progress->value(), 2);
    waitForLoaders(dock.get());
    QVERIFY(progress->isHidden());
    QVERIFY(!info->isHidden());
    QCOMPARE(info->text(), QStringLiteral("Received data from 2 out of 3 anchors (1 unresponsive)"));
    QVERIFY(child<QToolButton>(dock.get(), "button_info")->isEnabled());
    QVERIFY(retry->isEnabled());
    QVERIFY(!retry->isChecked());
}

void TestScheduleViewWidget::everyAnswerCompletesTheStatusAndClosesTheDialog()
{
    Actions actions;
    const auto dock = makeDock();
    const Project project = makeProject();
    goLive(project);
    CurrentDocumentReset reset;

    auto *info = child<QToolButton>(dock.get(), "button_info");
    actions[kLive]->trigger();
    // The list of those still missing is open while they answer.
    QVERIFY(info->isEnabled());
    info->click();
    // The QPointer turns null when the dialog is deleted, which is how the tests see that it has
    // closed and not merely been hidden.
    QPointer<InactiveAnchorsDialog> dialog = dock->findChild<InactiveAnchorsDialog *>("InactiveAnchorsDialog");
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());

    waitForLoaders(dock.get());
    QCOMPARE(statusOf(dock.get()), QStringLiteral("Received data from 3 out of 3 anchors"));
    QVERIFY(!info->isEnabled());
    QVERIFY(!child<QToolButton>(dock.get(), "button_request")->isEnabled());
    // Polled, because the deletion may be left to the event loop.
    QTRY_VERIFY(!dialog);
    QVERIFY(!info->isChecked());
}

void TestScheduleViewWidget::nodesHoldingTheScheduleStartNoLoader()
{
    Actions actions;
    const auto dock = makeDock();
    const Project project = makeProject();
    // An empty array is a full report: what counts is that the parameter is there, not that it
    // holds connectors.
    for (int i = 1; i <= 3; ++i)
        project.node(i)->getParameters()->insert("tdoa_schedule", QVariant::fromValue(QJsonValue(QJsonArray())));
    goLive(project);
    CurrentDocumentReset reset;

    actions[kLive]->trigger();
    QCOMPARE(dock->runningLoaders(), 0);
    QCOMPARE(statusOf(dock.get()), QStringLiteral("Received data from 3 out of 3 anchors"));
    QVERIFY(!child<QToolButton>(dock.get(), "button_request")->isEnabled());
    // Gives a post sent by mistake 100 ms to show up before the log is expected to be empty.
    QTest::qWait(100);
    QVERIFY(postsTo(m_sim.server(), project.macs).isEmpty());
}

void TestScheduleViewWidget::liveAgainStartsNoLoaderButRefreshAndRetryDo()
{
    Actions actions;
    const auto dock = makeDock();
    const Project project = makeProject({false, false, true});
    goLive(project);
    CurrentDocumentReset reset;
    const QStringList silent{project.macs.at(2)};

    actions[kLive]->trigger();
    waitForLoaders(dock.get());
    QCOMPARE(statusOf(dock.get()), QStringLiteral("Received data from 2 out of 3 anchors"));
    const int askedSilent = postsTo(m_sim.server(), silent).size();
    // At least once and not exactly once, which leaves room for the silent node being asked again.
    QVERIFY(askedSilent >= 1);

    // Off and on again with A3 still missing. Entering live mode a second time must not ask by
    // itself; that is left to retry and refresh.
    actions[kLive]->trigger();
    actions[kLive]->trigger();
    QVERIFY(actions[kLive]->isChecked());
    QCOMPARE(dock->runningLoaders(), 0);

    // Retry asks only the node still missing.
    m_sim.server().clearRequestLog();
    child<QToolButton>(dock.get(), "button_request")->click();
    QCOMPARE(dock->runningLoaders(), 1);
    QTRY_VERIFY(!postsTo(m_sim.server(), silent).isEmpty());
    // The log was emptied just before, so equal counts mean that nothing was sent to A1 or A2.
    QCOMPARE(postsTo(m_sim.server(), project.macs).size(), postsTo(m_sim.server(), silent).size());

    // Refresh while it runs forgets every answer and asks all three again; the status keeps
    // its loading form until the stopped loader has ended too.
    child<QToolButton>(dock.get(), "button_refresh")->click();
    // The loader of the retry has been stopped but has not ended yet, and the new one is running,
    // so two count.
    QCOMPARE(dock->runningLoaders(), 2);
    QVERIFY(!project.node(1)->getParameters()->contains("tdoa_schedule"));
    QVERIFY(child<QLabel>(dock.get(), "label_info")->isHidden());
    QTRY_COMPARE(dock->runningLoaders(), 1);
    QVERIFY(child<QLabel>(dock.get(), "label_info")->isHidden());
    // A1 and A2 were not asked by the retry, so since the log was emptied only the refresh can
    // have sent these posts.
    QTRY_VERIFY(postsTo(m_sim.server(), project.macs.mid(0, 2)).size() >= 2);
    waitForLoaders(dock.get());
    QCOMPARE(statusOf(dock.get()), QStringLiteral("Received data from 2 out of 3 anchors"));
}

void TestScheduleViewWidget::statusCounts_data()
{
    // Per anchor: "r" received, "u" unresponsive, "p" pending, "n" no node, "d" deleted.
    QTest::addColumn<QString>("anchors");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("complete");
    // Six letters make a total of 6, of which two are "r". The unresponsive anchor is part of the
    // total and is named once more in brackets.
    QTest::newRow("three pending, two received, one unresponsive")
        << "ppprru" << "Received data from 2 out of 6 anchors (1 unresponsive)" << false;
    QTest::newRow("all received") << "rr" << "Received data from 2 out of 2 anchors" << true;
    // The "n" and both "d" drop out of the total too, not only out of the received ones, which
    // leaves 1 out of 1.
    QTest::newRow("no node, deleted count nowhere") << "rndd" << "Received data from 1 out of 1 anchors" << true;
    QTest::newRow("deleted with a node") << "pd" << "Received data from 0 out of 1 anchors" << false;
    // Zero out of zero counts as complete, so there is nothing to ask for and the buttons stay
    // disabled.
    QTest::newRow("nothing") << "" << "Received data from 0 out of 0 anchors" << true;
}

void TestScheduleViewWidget::statusCounts()
{
    QFETCH(QString, anchors);
    QFETCH(QString, expected);
    QFETCH(bool, complete);
    Actions actions;
    const auto dock = makeDock();
    auto document = std::make_unique<Document>();
    NodesModel *nodes = document->getNodesModel();
    for (int i = 0; i < anchors.size(); ++i) {
        const QChar kind = anchors.at(i);
        // An empty MAC gives an anchor without a node. The others end in their index as two
        // decimal digits, "03" for the fourth, which keeps them distinct for up to 100 anchors.
        const QString mac = kind == 'n' ? QString() : QStringLiteral("00AA0000000000%1").arg(i, 2, 10, QLatin1Char('0'));
        Anchor *anchor = TDOAFixture::addAnchor(*nodes, QStringLiteral("a%1").arg(i), mac);
        if (kind == 'r')
            anchor->getChildNode()->getParameters()->insert("tdoa_schedule", QVariant::fromValue(QJsonValue(QJsonArray())));
        if (kind == 'u')
            anchor->insert("node", QVariantHash{{"responsive", false}});
        if (kind == 'd')
            anchor->setDeleteFlag(true);
    }
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    CurrentDocumentReset reset;

    // Writes the status straight from the document, so neither a server nor a loader is needed
    // here.
    dock->showProcess();
    QCOMPARE(statusOf(dock.get()), expected);
    // Both buttons deal with the anchors still missing and therefore go off when none is.
    QCOMPARE(child<QToolButton>(dock.get(), "button_info")->isEnabled(), !complete);
    QCOMPARE(child<QToolButton>(dock.get(), "button_request")->isEnabled(), !complete);
}

void TestScheduleViewWidget::onlyChangedScheduleReportsUpdateTheStatus()
{
    Actions actions;
    const auto dock = makeDock();
    auto document = std::make_unique<Document>();
    NodesModel *nodes = document->getNodesModel();
    DataNode *node = TDOAFixture::nodeOf(TDOAFixture::addAnchor(*nodes, "a", "00AA000000000001"));
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    CurrentDocumentReset reset;
    dock->showProcess();
    const QString before = QStringLiteral("Received data from 0 out of 1 anchors");
    QCOMPARE(statusOf(dock.get()), before);

    // Taken in without a report, then reported unchanged, then another parameter.
    const QJsonValue empty{QJsonArray()};
    // Placed in the parameters behind the dock's back. The report that follows brings the same
    // value, so it is no change and the status must stay as it is.
    node->getParameters()->insert("tdoa_schedule", QVariant::fromValue(empty));
    nodes->onLoaderHandleByNode(node, "tdoa_schedule", empty, false);
    nodes->onLoaderHandleByNode(node, "al_bs", empty, false);
    // The schedule parameter of version 1, while this document goes by "tdoa_schedule", so it must
    // not count as a report.
    nodes->onLoaderHandleByNode(node, "tdoa_schd", empty, false);
    QCOMPARE(statusOf(dock.get()), before);

    // With the stored value gone the very same report is a change, and the count goes from 0 to 1.
    node->getParameters()->remove("tdoa_schedule");
    nodes->onLoaderHandleByNode(node, "tdoa_schedule", empty, false);
    QCOMPARE(statusOf(dock.get()), QStringLiteral("Received data from 1 out of 1 anchors"));
}

// --- modes -------------------------------------------------------------------------------------

void TestScheduleViewWidget::modesLockEditingAndShowTheLegend_data()
{
    QTest::addColumn<bool>("lockedBefore");
    QTest::newRow("unlocked") << false;
    QTest::newRow("locked") << true;
}

void TestScheduleViewWidget::modesLockEditingAndShowTheLegend()
{
    QFETCH(bool, lockedBefore);
    Actions actions;
    const auto dock = makeDock();
    Project project = makeProject();
    // All nodes hold an answer already, so live mode starts no loader and the test needs no
    // stream.
    for (int i = 1; i <= 3; ++i)
        project.node(i)->getParameters()->insert("tdoa_schedule", QVariant::fromValue(QJsonValue(QJsonArray())));
    DocumentsManager::Instance()->setCurrentDocument(project.document.get());
    CurrentDocumentReset reset;
    QAction *lock = actions[kLock];
    QAction *live = actions[kLive];
    QAction *compare = actions[kCompare];
    auto *legend = child<QGroupBox>(dock.get(), "groupBox_legend");
    auto *status = child<QWidget>(dock.get(), "widget");
    const TDOAScheduleView *view = project.tdoa()->getScheduleView();

    lock->setChecked(lockedBefore);
    QVERIFY(!compare->isEnabled());
    QVERIFY(child<QToolButton>(dock.get(), "button_commit")->isEnabled());
    // Commit and refresh take turns: sending works in planned mode, asking the nodes anew in live
    // mode. Compare, too, waits for live mode.
    QVERIFY(!child<QToolButton>(dock.get(), "button_refresh")->isEnabled());

    live->trigger();
    // Live mode sets the lock whatever it was before and disables it, so the dock has to remember
    // the user's own state to give it back later.
    QVERIFY(lock->isChecked());
    QVERIFY(!lock->isEnabled());
    QVERIFY(!child<QToolButton>(dock.get(), "button_lock")->isEnabled());
    QVERIFY(compare->isEnabled());
    QVERIFY(!child<QToolButton>(dock.get(), "button_commit")->isEnabled());
    QVERIFY(child<QToolButton>(dock.get(), "button_refresh")->isEnabled());
    QVERIFY(legend->isHidden());
    QCOMPARE(view->getMode(), int(TDOAScheduleView::Live));

    child<QToolButton>(dock.get(), "button_compare")->click();
    QVERIFY(compare->isChecked());
    QVERIFY(!legend->isHidden());
    const QStringList legendTexts{
        child<QLabel>(dock.get(), "lbLegendVal_1")->text(), child<QLabel>(dock.get(), "lbLegendVal_2")->text(),
        child<QLabel>(dock.get(), "lbLegendVal_3")->text(), child<QLabel>(dock.get(), "lbLegendVal_4")->text()};
    QCOMPARE(legendTexts, (QStringList{"Manual schedule values", "Live schedule values", "Differences in attributes",
                                       "Normal values"}));
    QCOMPARE(view->getMode(), int(TDOAScheduleView::Compare));
    QVERIFY(!status->isHidden());
    // Both planned connectors are there, neither runs on the nodes.
    QCOMPARE(view->size(), 2);

    // Leaving live leaves compare too, and gives the lock back as it was.
    live->trigger();
    // Compare depends on live, so one trigger has to undo both modes, the legend and the status
    // line.
    QVERIFY(!compare->isChecked());
    QVERIFY(!compare->isEnabled());
    QVERIFY(legend->isHidden());
    QVERIFY(status->isHidden());
    QCOMPARE(view->getMode(), int(TDOAScheduleView::Planned));
    QCOMPARE(lock->isChecked(), lockedBefore);
    QVERIFY(lock->isEnabled());
    // An unlocked table shows one row more than its two connectors, so 3, and a locked one just
    // the 2. This proves that the restored lock has reached the table and not only the action.
    QCOMPARE(child<ScheduleItemTableView>(dock.get(), "tbItems")->getModel()->rowCount(), lockedBefore ? 2 : 3);
}

void TestScheduleViewWidget::bindingReturnsToPlannedAndKeepsTheUsersLock()
{
    Actions actions;
    const auto dock = makeDock();
    Project first = makeProject();
    Project second = makeProject();
    DocumentsManager::Instance()->setCurrentDocument(first.document.get());
    CurrentDocumentReset reset;

    // A lock the user set (or the window restored) stays through a change of project.
    actions[kLock]->setChecked(true);
    DocumentsManager::Instance()->setCurrentDocument(second.document.get());
    QVERIFY(actions[kLock]->isChecked());
    QVERIFY(child<QToolButton>(dock.get(), "button_lock")->isChecked());

    // Taken off before live mode starts, so that the lock found after binding again could only be
    // one that live mode left behind.
    actions[kLock]->setChecked(false);
    actions[kLive]->trigger();
    actions[kCompare]->trigger();
    QCOMPARE(second.tdoa()->getScheduleView()->getMode(), int(TDOAScheduleView::Compare));
    // Binding again, even the same project, returns to planned mode.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    // Goes through null first, so that the same document is really bound anew.
    DocumentsManager::Instance()->setCurrentDocument(second.document.get());
    QVERIFY(!actions[kLive]->isChecked());
    QVERIFY(!actions[kCompare]->isChecked());
    QVERIFY(!actions[kLock]->isChecked());
    QVERIFY(actions[kLock]->isEnabled());
    QCOMPARE(second.tdoa()->getScheduleView()->getMode(), int(TDOAScheduleView::Planned));
    QVERIFY(child<QWidget>(dock.get(), "widget")->isHidden());
    QVERIFY(child<QGroupBox>(dock.get(), "groupBox_legend")->isHidden());
}

// --- sending -----------------------------------------------------------------------------------

void TestScheduleViewWidget::sendingTheSchedule_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("asked");
    // Per anchor MAC (A1, A2, A3, B1): the number of connectors its "tdoa_schedule" carries
    // (0 for the clearing value), -1 for no post.
    QTest::addColumn<QList<int>>("sent");
    // A connector goes to the anchor it starts from: A1 -> A2 to A1 and A2 -> A3 to A2. No
    // connector starts at A3, so it gets the clearing value, and the inactive B1 gets no post.
    QTest::newRow("yes") << "yes" << 1 << QList<int>{1, 1, 0, -1};
    QTest::newRow("no") << "no" << 1 << QList<int>{-1, -1, -1, -1};
    // With no items to send the dock does not even ask.
    QTest::newRow("empty table") << "empty" << 0 << QList<int>{-1, -1, -1, -1};
    // Only A3 -> B1 is shown, so A3 carries one connector. A1 and A2 are cleared, although the
    // schedule still holds connectors of theirs: the send goes by what the table shows.
    QTest::newRow("filtered to the annex") << "filtered" << 1 << QList<int>{0, 0, 1, -1};
}

void TestScheduleViewWidget::sendingTheSchedule()
{
    QFETCH(QString, situation);
    QFETCH(int, asked);
    QFETCH(QList<int>, sent);
    ScriptedPrompts prompts;
    Actions actions;
    const auto dock = makeDock();
    Project project = makeProject();
    // B1 in the annex, inactive: it is sent nothing.
    Anchor *b1 = TDOAFixture::addAnchor(*project.nodes(), "B1", "00EE0000FFFF0001");
    // This is what ties B1, and with it the connector A3 -> B1, to the annex when the table is
    // filtered by place.
    b1->setSubLocationUID("area-annex");
    b1->insert("node", QVariantHash{{"responsive", false}});
    // B1 is not in the project's own list and is appended as the fourth MAC, to match the fourth
    // entry of sent.
    const QStringList macs = project.macs + QStringList{"00EE0000FFFF0001"};
    TDOASchedule *schedule = project.tdoa()->getSelectedSchedule();
    if (situation == QLatin1String("empty")) {
        auto *empty = new TDOASchedule;
        empty->setName("Empty");
        project.tdoa()->insertSchedule(empty);
        project.tdoa()->selectSchedule(empty);
    }
    if (situation == QLatin1String("filtered")) {
        // One connector reaching the annex: the only one shown, sent to nobody active.
        TDOAFixture::addConnector(*schedule, "A3", "B1", "3");
        // The place button clicked further down narrows the table to the current place, so the
        // annex has to be that place.
        project.document->getPlaceModel()->setCurrentObject(DocumentBuilder::area(project.document.get(), "Annex"));
    }
    DocumentsManager::Instance()->setCurrentDocument(project.document.get());
    CurrentDocumentReset reset;
    if (situation == QLatin1String("filtered"))
        child<QToolButton>(dock.get(), "button_place")->click();
    if (asked)
        prompts.answerMessage(situation == QLatin1String("no") ? QMessageBox::No : QMessageBox::Yes);

    child<QToolButton>(dock.get(), "button_commit")->click();
    QCOMPARE(prompts.calls().size(), asked);
    if (asked) {
        QCOMPARE(prompts.calls().first().title, QStringLiteral("Warning"));
        QCOMPARE(prompts.calls().first().text, QStringLiteral("Would you like to send the schedule to the nodes?"));
        QCOMPARE(prompts.calls().first().buttons, QMessageBox::Yes | QMessageBox::No);
    }
    // A clearing value is a post as well, so entries of 0 count: {0, 0, 1, -1} makes three posts.
    // Only -1 stands for none.
    const int posts = int(std::count_if(sent.cbegin(), sent.cend(), [](int count) { return count >= 0; }));
    QTRY_COMPARE(postsTo(m_sim.server(), macs).size(), posts);
    // Where no post is expected the wait above passes at once, so any surplus post gets another
    // 100 ms to arrive before the final count.
    QTest::qWait(100);
    const QList<SimRequest> requests = postsTo(m_sim.server(), macs);
    QCOMPARE(requests.size(), posts);
    for (int i = 0; i < macs.size(); ++i) {
        if (sent.at(i) < 0)
            continue;
        const auto request = std::find_if(requests.cbegin(), requests.cend(),
                                          [&](const SimRequest &r) { return askedMac(r) == macs.at(i); });
        QVERIFY2(request != requests.cend(), qPrintable(macs.at(i)));
        const QJsonValue value = askedPlist(*request).value("tdoa_schedule");
        // The clearing value need not be an array; whatever is none counts as 0 connectors.
        QCOMPARE(value.isArray() ? value.toArray().size() : 0, sent.at(i));
    }
}

void TestScheduleViewWidget::aRefusedSendStopsAndSaysWhy_data()
{
    // Whether the server ends its sessions at the first write, or only lets the tokens expire
    // (the refresh then mends the login and every anchor gets its write).
    QTest::addColumn<bool>("sessionEnds");
    // Whether the project is closed as soon as the writes are posted.
    QTest::addColumn<bool>("closed");
    QTest::newRow("session ended") << true << false;
    QTest::newRow("token expired") << false << false;
    QTest::newRow("session ended, project closed") << true << true;
}

void TestScheduleViewWidget::aRefusedSendStopsAndSaysWhy()
{
    QFETCH(bool, sessionEnds);
    QFETCH(bool, closed);
    // A server of the test's own: the sessions it ends are no other test's.
    SimFixture sim;
    QVERIFY(sim.start());
    sim.server().nodes()->setHeartbeatIntervalMs(0);
    ScriptedPrompts prompts;
    Actions actions;
    const auto dock = makeDock();
    // More anchors than writes go out at once: some are still to go when the refusal comes.
    Project project = makeProject(QVector<bool>(20, false).toList(), 2, &sim);
    // No stream is opened, as this test looks only at the posts and the replies to them.
    DocumentsManager::Instance()->setCurrentDocument(project.document.get());
    CurrentDocumentReset reset;
    // The writes after the first wait a while for their answers, so that the refusal of the
    // first is seen while they are under way.
    if (sessionEnds) {
        SimFault slow = SimFault::delay("POST", kQueue, 3000);
        slow.skip = 1;
        sim.server().addFault(slow);
    }
    bool first = true;
    QObject::connect(&sim.server(), &SimServer::requestReceived, dock.get(), [&](const SimRequest &request) {
        // kQueue is only the tail of the path, hence endsWith. The flag limits the change to the
        // first write, so writes repeated after a renewed login are left alone.
        if (!first || request.method != QLatin1String("POST") || !request.path.endsWith(kQueue))
            return;
        first = false;
        if (sessionEnds)
            sim.server().endSessions();
        else
            sim.server().expireAllTokens();
    });
    // Yes answers the question before the send. A second answer is queued only where an error box
    // is due, which is when the sessions end and the project is still open.
    prompts.answerMessage(QMessageBox::Yes);
    if (sessionEnds && !closed)
        prompts.answerMessage(QMessageBox::Ok);

    child<QToolButton>(dock.get(), "button_commit")->click();
    if (closed) {
        // The answers come to a send whose project is gone: it says nothing and ends.
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
        // Taken away as current document first and destroyed next, while the send may still wait
        // for answers. The ScheduleSend is a child of the dock and so outlives the document.
        project.document.reset();
        QTRY_VERIFY(!sim.server().requests("POST", kQueue).isEmpty());
        // Becomes null once the send has removed itself. The limit of 15 seconds leaves ample room
        // for answers held back by 3 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!dock->findChild<ScheduleSend *>(), 15000);
        QCOMPARE(prompts.calls().size(), 1);
    } else if (sessionEnds) {
        QTRY_COMPARE(prompts.calls().size(), 2);
        const ScriptedPrompts::Call said = prompts.calls().at(1);
        QCOMPARE(said.icon, QMessageBox::Critical);
        QVERIFY2(said.text.contains("no longer accepts this session's log-in"), qPrintable(said.text));
        // Stopped at the refusal: the writes not yet gone never went, none went twice.
        const QList<SimRequest> posts = postsTo(sim.server(), project.macs);
        QVERIFY2(posts.size() < project.macs.size(), qPrintable(QString::number(posts.size())));
        // A set drops repeated MACs, so equal sizes mean that no anchor was written to twice.
        QSet<QString> posted;
        for (const SimRequest &post : posts)
            posted.insert(askedMac(post));
        QCOMPARE(posted.size(), posts.size());
    } else {
        // Every anchor's write is taken once the token is renewed; nothing is said.
        const auto taken = [&] {
            // Counts anchors and not posts: one whose first write was refused has a second post,
            // and only an answer in the 200 range makes it count.
            QSet<QString> macs;
            for (const SimRequest &post : postsTo(sim.server(), project.macs)) {
                if (post.status >= 200 && post.status < 300)
                    macs.insert(askedMac(post));
            }
            return macs.size();
        };
        QTRY_COMPARE_WITH_TIMEOUT(taken(), project.macs.size(), 15000);
        // The single prompt is the question before the send.
        QCOMPARE(prompts.calls().size(), 1);
    }
}

// --- unreplied anchors -------------------------------------------------------------------------

void TestScheduleViewWidget::infoOpensTheUnrepliedAnchorsAndClosingUnchecksIt()
{
    Actions actions;
    const auto dock = makeDock();
    // All nodes stay silent, so the list of missing anchors keeps its three rows for the whole
    // test.
    const Project project = makeProject({true, true, true});
    goLive(project);
    CurrentDocumentReset reset;
    actions[kLive]->trigger();
    auto *info = child<QToolButton>(dock.get(), "button_info");

    info->click();
    QVERIFY(info->isChecked());
    QPointer<InactiveAnchorsDialog> dialog = dock->findChild<InactiveAnchorsDialog *>("InactiveAnchorsDialog");
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Unreplied anchors"));
    QCOMPARE(dialog->getModel()->rowCount(), 3);

    // Its Request button asks every missing anchor again through the dock.
    QTRY_COMPARE(postsTo(m_sim.server(), project.macs).size(), 3);
    // Emptied once the first three posts are in, so the count for the Request button starts from
    // 0.
    m_sim.server().clearRequestLog();
    child<QPushButton>(dialog, "button_request")->click();
    // Polled, because a stopped loader still counts until it has ended and there may be two for a
    // moment.
    QTRY_COMPARE(dock->runningLoaders(), 1);
    QTRY_COMPARE(postsTo(m_sim.server(), project.macs).size(), 3);

    dialog->close();
    QTRY_VERIFY(!dialog);
    QVERIFY(!info->isChecked());

    // Unchecking Info closes the dialog; so does leaving live mode.
    info->click();
    // The earlier dialog is gone and each opening makes a new one, so the pointer has to be looked
    // up again.
    dialog = dock->findChild<InactiveAnchorsDialog *>("InactiveAnchorsDialog");
    QVERIFY(dialog);
    info->click();
    QTRY_VERIFY(!dialog);
    info->click();
    dialog = dock->findChild<InactiveAnchorsDialog *>("InactiveAnchorsDialog");
    actions[kLive]->trigger();
    QTRY_VERIFY(!dialog);
    QVERIFY(!info->isChecked());
}

// --- settings and lifetime ---------------------------------------------------------------------

void TestScheduleViewWidget::settingsKeepTheLayout()
{
    {
        // The layout is stored when the dock is destroyed at the end of this block, so the
        // settings can be read only after it.
        const auto dock = makeDock();
        QHeaderView *header = child<ScheduleItemTableView>(dock.get(), "tbItems")->horizontalHeader();
        // Default widths, as the table gives them: at least its own, and wide enough for the header.
        QCOMPARE(header->sectionSize(0), 100);
        QVERIFY(header->sectionSize(2) >= 50);
        QVERIFY(header->sectionSize(2) >= header->sectionSizeHint(2));
        // A width of 171 and column 1 moved to place 3 both differ from the defaults, so a second
        // dock showing them must have read them back.
        header->resizeSection(0, 171);
        header->moveSection(1, 3);
    }
    QSettings settings;
    settings.beginGroup("ScheduleViewWidget");
    for (const char *key : {"geometry", "splitter_geometry", "splitter_state", "table_geometry", "table_state"})
        QVERIFY2(!settings.value(key).toByteArray().isEmpty(), key);

    const auto dock = makeDock();
    QHeaderView *header = child<ScheduleItemTableView>(dock.get(), "tbItems")->horizontalHeader();
    QCOMPARE(header->sectionSize(0), 171);
    QCOMPARE(header->visualIndex(1), 3);
    QVERIFY(header->sectionsMovable());
}

void TestScheduleViewWidget::floatedDockGivesItsHeightToTheTables()
{
    // Stored once, as every later start finds it.
    makeDock().reset();
    QMainWindow window;
    window.resize(900, 500);
    auto *dock = new QDockWidget(QStringLiteral("Schedules"), &window);
    // The QDockWidget becomes the owner of the widget, so the unique_ptr has to release it or it
    // would be deleted twice.
    dock->setWidget(makeDock().release());
    window.addDockWidget(Qt::BottomDockWidgetArea, dock);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    dock->setFloating(true);
    dock->resize(800, 300);
    // Lets the floating and the resize settle, as the heights read next are the base for the
    // comparison.
    QTest::qWait(50);
    auto *items = child<ScheduleItemTableView>(dock, "tbItems");
    auto *files = child<QWidget>(dock, "tbFiles");
    const int itemsBefore = items->height();
    const int filesBefore = files->height();

    dock->resize(800, 700);
    // From 300 to 700 the dock gains 400 pixels. At least 300 of them must go to the tables, which
    // leaves at most 100 for everything else.
    QTRY_VERIFY(items->height() >= itemsBefore + 300);
    QVERIFY(files->height() >= filesBefore + 300);
    // The tables reach down to the status line.
    const int statusTop = child<QWidget>(dock, "label_info")->mapTo(dock, QPoint(0, 0)).y();
    QVERIFY(files->mapTo(dock, QPoint(0, files->height())).y() > statusTop - 60);
}

void TestScheduleViewWidget::loadersNeverOutliveTheDockOrTheDocument()
{
    // Qt reports a thread destroyed while running on stderr, so the output is captured. The text
    // is read after the inner block has ended, when docks, projects and loaders are all gone.
    StderrCapture stderrText;
    {
        Actions actions;
        auto dock = makeDock();
        // Held by pointer, so the test can destroy the project at a moment of its choosing while
        // the dock lives on.
        auto project = std::make_unique<Project>(makeProject({true, true, true}));
        goLive(*project);
        actions[kLive]->trigger();
        QCOMPARE(dock->runningLoaders(), 1);
        QPointer<ParamsLoader> first = dock->findChild<ParamsLoader *>();
        QVERIFY(first);

        // Another project and the old one deleted at once: the loader has ended with it, and
        // its late end counts for nobody.
        Project other = makeProject({true, true, true});
        DocumentsManager::Instance()->setCurrentDocument(other.document.get());
        project.reset();
        // Checked without waiting: the loader must be gone by the time the destruction of the
        // document returns.
        QVERIFY(!first);
        QCOMPARE(dock->runningLoaders(), 0);
        // A late end of the old loader would be handled within this time, and must not bring the
        // status line back.
        QTest::qWait(50);
        QVERIFY(child<QWidget>(dock.get(), "widget")->isHidden());

        // The second project is current already but has no stream yet; this opens it before live
        // mode starts a loader.
        goLive(other);
        actions[kLive]->trigger();
        QCOMPARE(dock->runningLoaders(), 1);
        // A post in the log shows that the loader is really at work when the dock is destroyed.
        QTRY_VERIFY(!postsTo(m_sim.server(), other.macs).isEmpty());
        // Destroyed while its loader runs.
        dock.reset();
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
    }
    QVERIFY(!stderrText.text().contains(QStringLiteral("QThread: Destroyed while thread is still running")));
}

MORVANDE_TEST_MAIN(TestScheduleViewWidget)
#include "tst_scheduleviewwidget.moc"
