/*
 * Drives the firmware update window through its buttons, menus and actions while a simulated
 * server records what is sent, and checks cells, prompts, settings and posted commands. The server
 * runs for the whole class; init builds a fresh five-node document and makes it current before a
 * test opens the window, and cleanup destroys the window before that document. Prompts are
 * answered from a queue, so an answer is queued before the click or trigger that raises it. Node
 * actions run in a thread, which waitForActionEnd waits for. ScreenChecks shows the window in a
 * child process to take a picture.
 */
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/nodeparameters.h"
#include "document/nodesmodel.h"
#include "document/tdoamodel.h"
#include "document/tdoasettings.h"
#include "document/trackableobject.h"
#include "network/websocket.h"
#include "ota/otaautoform.h"
#include "ota/otanodesmodel.h"
#include "ota/otawindow.h"
#include "simserver/firmwarebuilder.h"
#include "simserver/simnodes.h"
#include "simserver/simotafleet.h"
#include "simserver/simstream.h"
#include "support/capturedlog.h"
#include "support/contextmenu.h"
#include "support/dialogdriver.h"
#include "support/documentbuilder.h"
#include "support/screenchecks.h"
#include "support/scriptedprompts.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"
#include "sync/lsbactions.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

const QString kQueue = QStringLiteral("api/win_message_que/create.json/");
// The tests address nodes by their place in this list. The MACs differ in the last two digits only
// and are in ascending order, which lets sorted results be compared directly.
const QStringList kMacs{"0011223344AA", "0011223344BB", "0011223344CC", "0011223344DD", "0011223344EE"};

// The nodes on the simulated air, heard a second ago and of the board the image is for.
QString fiveNodes()
{
    QJsonArray nodes;
    for (const QString &mac : kMacs)
        nodes.append(QJsonObject{{"mac", mac}, {"heard", 1},
                                 {"params", QJsonObject{{"hw_info", QJsonObject{{"ver", 4}, {"rev", 1}}}}}});
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"nodes", nodes}}).toJson(QJsonDocument::Compact));
}

// A module image of 1000 bytes (four pages of 256) for hardware 4.1.
QByteArray imageBytes()
{
    FirmwareBlockImage image;
    image.body = FirmwareBuilder::body(928);
    // The high byte is the version and the low byte the revision: 0x0401 is shown as 4.1 and
    // matches the "ver" 4 and "rev" 1 that fiveNodes() gives its nodes.
    image.hardware = 0x0401;
    image.git = 0x00ABCDEF;
    image.version = "1.0";
    return FirmwareBuilder::blockImage(image);
}

QJsonObject messageOf(const SimRequest &post)
{
    // The whole body is returned because "message" comes in two shapes: a string for a generic
    // frame, an object for a parameter request.
    return QJsonDocument::fromJson(post.body).object();
}

// The "ota_fw" writes and generic frames the server received, one text per post: "MAC ota_fw
// <addr>" or "frame <command> <16-digit MAC>"; reads are left out.
QStringList nodeCommands(SimServer &server)
{
    QStringList out;
    for (const SimRequest &post : server.requests("POST", kQueue)) {
        const QJsonValue message = messageOf(post).value("message");
        if (message.isString()) {
            // Firmware pages (command 16) are the page service's answers, not commands.
            const QString frame = message.toString();
            // Digits 10 to 13 of a frame hold the command and the last 16 the node's address, so
            // an apply for the first node becomes "frame 0011 001122FFFE3344AA".
            if (frame.mid(10, 4) != QLatin1String("0010"))
                out << "frame " + frame.mid(10, 4) + " " + frame.right(16);
        } else {
            const QJsonObject object = message.toObject();
            const QJsonObject plist = object.value("plist").toObject();
            // Parameter requests (the ones a node gets when it appears) are left out.
            if (plist.value("ota_fw").isObject())
                out << object.value("mac").toString() + " ota_fw " + plist.value("ota_fw").toObject().value("addr").toString();
        }
    }
    // The texts keep the order in which the server lists its requests; a test that does not care
    // about the order sorts them.
    return out;
}

// The channel lists of the stream's subscription requests of that method since message first.
QList<QJsonArray> subscriptionChanges(SimServer &server, const QString &method, int first)
{
    QList<QJsonArray> found;
    const QList<QJsonObject> received = server.stream()->receivedMessages();
    // first is the message count taken before the step under test, so earlier subscriptions are
    // skipped by index and the stream's record need not be cleared.
    for (int i = first; i < received.size(); ++i) {
        const QJsonObject params = received.at(i).value("params").toObject();
        if (received.at(i).value("method").toString() == method
            && params.value("entity").toString() == QLatin1String("subscriptions"))
            found.append(params.value("data").toArray());
    }
    return found;
}

QTableView *table(OTAWindow *window)
{
    return child<QTableView>(window, "table_nodes");
}

// Selects the rows of the nodes, in that order, as a person would with Ctrl held.
void selectNodes(OTAWindow *window, const QList<DataNode *> &nodes)
{
    QTableView *view = table(window);
    auto *proxy = qobject_cast<QSortFilterProxyModel *>(view->model());
    // Starting from an empty selection makes the result exactly the given nodes, whatever was
    // selected before.
    view->clearSelection();
    for (DataNode *node : nodes) {
        // findRow() gives a row of the source model, while the view shows a sorted proxy; the
        // index has to be mapped or another node would be selected.
        const int row = window->nodesModel()->findRow(node);
        // A failed check leaves only this helper. The calling test runs on, although it is already
        // marked as failed.
        QVERIFY2(row >= 0, qPrintable(node->getMac()));
        const QModelIndex index = proxy->mapFromSource(window->nodesModel()->index(row, 0));
        // The current index moves without touching the selection; the next line then adds the
        // whole row to what is already selected, as a Ctrl click does.
        view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        view->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

QPoint rowPoint(OTAWindow *window, DataNode *node)
{
    QTableView *view = table(window);
    auto *proxy = qobject_cast<QSortFilterProxyModel *>(view->model());
    const int row = window->nodesModel()->findRow(node);
    // The point is in viewport coordinates, so it goes together with the table's viewport, not
    // with the table itself. The row is mapped through the proxy first, as in selectNodes().
    return view->visualRect(proxy->mapFromSource(window->nodesModel()->index(row, 2))).center();
}

QString cellText(OTAWindow *window, DataNode *node, int column)
{
    // Reads the source model directly, so the result does not depend on how the table is sorted.
    OTANodesModel *model = window->nodesModel();
    return model->index(model->findRow(node), column).data().toString();
}

void setParameter(DataNode *node, const QString &key, const QJsonObject &value)
{
    // Replaces the value in the node itself, without a round trip through the server. When a cell
    // of an open window has to show it, updateParameter() follows, as in
    // ScreenChecks::downloadInProgress().
    node->getParameters()->insert(key, QJsonValue(value));
}

} // namespace

// Runs in a child process on a virtual screen (TestOtaWindow::screenshot starts it).
class ScreenChecks : public QObject
{
    Q_OBJECT
private slots:
    // Arguments: the folder for the picture.
    void downloadInProgress();
};

// Tests that need page requests or commands call goLive() before open(), because the window uses
// the stream the document has when it is opened and does not pick up a later one.
class TestOtaWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void openingSubscribesAndClosingWritesSettings();
    void headerStateNeedsGeometry();
    void noStreamNoPageService();
    void gatewayDownloadEndToEnd();
    void failedOrCancelledFileChoice();
    void infoButtonShowsTheFileDetails_data();
    void infoButtonShowsTheFileDetails();
    void noMatchingNodeIsSaid();
    void columnsFitTheDefaultWindow();
    void sortsByTheMarkedColumn();
    void contextMenuFollowsTheFile_data();
    void contextMenuFollowsTheFile();
    void neighbourMenuAndDialog();
    void applyAsksAboutUnreadyNodes_data();
    void applyAsksAboutUnreadyNodes();
    void refusalsAndErrors();
    void readiness_data();
    void readiness();
    void externalPowerQuestion_data();
    void externalPowerQuestion();
    void locationServiceQuestion();
    void checkBoxesFollowTheSelection();
    void selectionFollowsTheProject();
    void statisticsColouredAndFilled();
    void closeDuringHeldActionIsPrompt();
    void screenshot();

private:
    // The window as the shell opens it, for the current document.
    OTAWindow *open();
    // Looks the node up by MAC in the current m_document on each call. It suits the document
    // init() builds; tests with a document of their own look nodes up by their own MACs.
    DataNode *node(int i) const { return DocumentBuilder::node(m_document.get(), kMacs.at(i)); }
    QList<DataNode *> nodes(int count) const;
    void loadImage(OTAWindow *window, ScriptedPrompts &prompts);
    void waitForActionEnd(OTAWindow *window);

    SimFixture m_sim;
    // Rebuilt for each test. The documents manager gets a bare pointer to it, so that pointer is
    // cleared before the document is reset in cleanup().
    std::unique_ptr<Document> m_document;
    // Turns null by itself once the window is destroyed. Tests use that to see that a close went
    // through, and cleanup() may delete it whether or not the window still exists.
    QPointer<OTAWindow> m_window;
    // The three firmware files are written once by initTestCase() and only read afterwards; tests
    // that damage a file make one of their own.
    QString m_imagePath;
    QString m_packagePath;
    QString m_hostPath;
};

void TestOtaWindow::initTestCase()
{
    registerDocumentMetaTypes();
    QVERIFY(m_sim.start());
    m_sim.server().nodes()->setHeartbeatIntervalMs(0);
    // A short pause before a simulated node answers, so that answers do not come back at once but
    // the tests stay quick.
    m_sim.server().nodes()->setAnswerDelayMs(5);
    const QString folder = TestEnvironment::makeTempDir("firmware");
    m_imagePath = folder + "/image.bin";
    QVERIFY(FirmwareBuilder::write(m_imagePath, imageBytes()));
    // This image is for a host chip: it is matched by board id, 0x00A3 against a node's "cbid"
    // 00A3, where the module image is matched by hardware version and revision.
    FirmwareBlockImage host;
    host.body = FirmwareBuilder::body(928);
    host.chipId = 1;
    host.hardware = 0x00A3;
    host.git = 0x0012ABCD;
    host.version = "3.1";
    m_hostPath = folder + "/host.bin";
    QVERIFY(FirmwareBuilder::write(m_hostPath, FirmwareBuilder::blockImage(host)));
    m_packagePath = folder + "/fleet.fw";
    QJsonObject descriptor{{"boardId", "0712"}, {"boardName", "Fleet"}, {"versionString", "2.0"},
                           {"firmwareList", QJsonArray{FirmwareBuilder::component("host.bin", 0, 0, 1, "401")}}};
    // The component is named host.bin but holds the bytes of the module image, which is why the
    // package's details show the git 00ABCDEF and not 0012ABCD.
    QVERIFY(FirmwareBuilder::write(m_packagePath, FirmwareBuilder::package(descriptor, {{"host.bin", imageBytes()}})));
}

void TestOtaWindow::cleanupTestCase()
{
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
}

void TestOtaWindow::init()
{
    // Settings outlive a window, so geometry, filter and recent files left by an earlier test
    // would otherwise shape the next one.
    QSettings().remove(QLatin1String(OTAWindow::kSettingsGroup));
    m_document = DocumentBuilder::build(fiveNodes());
    m_sim.bindDocument(m_document.get());
    // The window is not handed a document; it takes the current one, so this has to be set before
    // open().
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    // Cleared last, so that requests caused by the setup are not counted as the test's own.
    m_sim.server().clearRequestLog();
}

void TestOtaWindow::cleanup()
{
    // The chooser is set for the class, not for one window, and one test installs a function that
    // refers to its own local variables; it must not stay behind after that test.
    OTAWindow::setNeighborChooser({});
    // The window goes first, while the document and the nodes it shows still exist. Deleting a
    // null pointer does nothing, so a window already closed is no special case.
    delete m_window.data();
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    m_document.reset();
    // The stream's disconnect reaches the server later. Waiting here keeps an old client from
    // being seen by the next test.
    QTRY_COMPARE(m_sim.server().stream()->clientCount(), 0);
    m_sim.server().clearFaults();
    // Faults, fleet state and the simulated project's nodes belong to the shared server, so they
    // are put back by hand between tests.
    m_sim.server().otaFleet()->reset();
    m_sim.project().collections["nodes"].clear();
}

OTAWindow *TestOtaWindow::open()
{
    // The window has no parent, so it lives until it is closed or cleanup() deletes it. The
    // returned pointer must not be used after a successful close; m_window tells whether it is
    // still there.
    m_window = new OTAWindow(nullptr);
    m_window->show();
    return m_window;
}

QList<DataNode *> TestOtaWindow::nodes(int count) const
{
    QList<DataNode *> out;
    // Gives the first count nodes in the order of kMacs, so count may be at most five.
    for (int i = 0; i < count; ++i)
        out.append(node(i));
    return out;
}

void TestOtaWindow::loadImage(OTAWindow *window, ScriptedPrompts &prompts)
{
    // The answer is queued first because the click opens the file chooser and does not return
    // until it is answered.
    prompts.answerOpenFile(m_imagePath);
    // The click lands near the left edge: the button also has a menu of recent files, whose arrow
    // sits at the other end.
    QTest::mouseClick(child<QToolButton>(window, "button_firmware"), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    QVERIFY(!window->fileRecord().isEmpty());
}

void TestOtaWindow::waitForActionEnd(OTAWindow *window)
{
    // Call this only after an action has been started: without a thread below the window the check
    // fails rather than waits.
    auto *thread = window->findChild<QThread *>();
    QVERIFY(thread);
    // Both waits keep the event loop running, which the window needs to handle the thread's
    // results. The progress bar is waited for separately because it is hidden only once the window
    // itself has dealt with the end.
    QTRY_VERIFY_WITH_TIMEOUT(thread->isFinished(), 20000);
    QTRY_VERIFY(child<QWidget>(window, "progress_widget")->isHidden());
}

void TestOtaWindow::openingSubscribesAndClosingWritesSettings()
{
    // The stream has to be up before the window opens, or there would be no "ota" subscription to
    // look for.
    QVERIFY(m_sim.goLive(m_document.get()));
    const int before = m_sim.server().stream()->receivedMessages().size();
    // Seventeen entries, so that a window which wrote back a shortened or empty list on closing
    // would be noticed at the end of the test.
    QSettings().setValue("OTAWindow/files", QStringList({"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "a10",
                                                         "a11", "a12", "a13", "a14", "a15", "a16", "a17"}));
    OTAWindow *window = open();
    QCOMPARE(window->windowTitle(), QString("Firmware Update"));
    // With no stored geometry the window opens at its default size; columnsFitTheDefaultWindow
    // relies on the same state.
    QCOMPARE(window->size(), QSize(1350, 644));
    QCOMPARE(window->activityInterval(), 600);
    // The filter's entries carry seconds as their data: 600 is ten minutes.
    QCOMPARE(child<QComboBox>(window, "field_unresponsive")->currentData().toInt(), 600);
    QVERIFY(child<QWidget>(window, "progress_widget")->isHidden());
    QVERIFY(table(window)->isColumnHidden(OTANodesModel::ColumnMatch));
    QCOMPARE(child<QLabel>(window, "label_firmware")->text(), QString("-"));

    auto subscriptionMessages = [this, before](const QString &method) {
        return subscriptionChanges(m_sim.server(), method, before);
    };
    QTRY_COMPARE(subscriptionMessages("add"), QList<QJsonArray>({QJsonArray({"ota"})}));

    // Escape is swallowed; closing deletes the window and ends the subscription.
    QTest::keyClick(window, Qt::Key_Escape);
    QVERIFY(window->isVisible());
    window->close();
    // Closing does not destroy the window on the spot, so the tracking pointer is polled until it
    // turns null. From here on the local pointer is dangling.
    QTRY_VERIFY(m_window.isNull());
    QTRY_COMPARE(subscriptionMessages("delete"), QList<QJsonArray>({QJsonArray({"ota"})}));

    QSettings settings;
    settings.beginGroup("OTAWindow");
    // The filter was left as it was: it stays unwritten, and another copy's choice would stand.
    QVERIFY(!settings.contains("activity"));
    // No file was loaded: the list stays as stored, another copy's or an older run's.
    QCOMPARE(settings.value("files").toStringList().size(), 17);
    // Unlike the filter and the file list, the layout is stored although nothing was changed.
    for (const char *key : {"geometry", "header_geometry", "header_state"})
        QVERIFY2(!settings.value(key).toByteArray().isEmpty(), key);
}

void TestOtaWindow::headerStateNeedsGeometry()
{
    // A header state with the first column moved to the end and the MAC column hidden.
    QByteArray state;
    {
        // The first window serves only to produce a valid header state; its own scope keeps it and
        // its header from being mixed up with the second one.
        OTAWindow *window = open();
        QHeaderView *header = table(window)->horizontalHeader();
        header->moveSection(0, OTANodesModel::ColumnCount - 1);
        header->hideSection(OTANodesModel::ColumnMac);
        state = header->saveState();
        delete window;
    }
    QSettings settings;
    // Whatever the first window stored goes, so that the state is on its own, without the geometry
    // keys beside it.
    settings.remove("OTAWindow");
    settings.setValue("OTAWindow/header_state", state);
    settings.setValue("OTAWindow/activity", 60);
    OTAWindow *window = open();
    QHeaderView *header = table(window)->horizontalHeader();
    // The first column is back in front and the MAC column shows, so the lone state was ignored;
    // the filter stored beside it is still honoured.
    QCOMPARE(header->visualIndex(0), 0);
    QVERIFY(!header->isSectionHidden(OTANodesModel::ColumnMac));
    QCOMPARE(window->activityInterval(), 60);
    QCOMPARE(child<QComboBox>(window, "field_unresponsive")->currentData().toInt(), 60);
}

void TestOtaWindow::noStreamNoPageService()
{
    // Opened before the document's stream: the later stream is never used.
    const int before = m_sim.server().stream()->receivedMessages().size();
    OTAWindow *window = open();
    QVERIFY(m_sim.goLive(m_document.get()));
    // Nothing arriving cannot be waited for, so a fixed pause gives an unwanted subscription time
    // to reach the server.
    QTest::qWait(100);
    QVERIFY(!m_sim.server().stream()->subscriptions(m_sim.projectUid()).contains("ota"));
    delete window;
    // The same pause after the window is gone, since a window that never subscribed must not send
    // a "delete" either.
    QTest::qWait(100);
    for (const QString method : {"add", "delete"}) {
        for (const QJsonArray &channels : subscriptionChanges(m_sim.server(), method, before))
            QVERIFY(!channels.contains("ota"));
    }
}

void TestOtaWindow::gatewayDownloadEndToEnd()
{
    QVERIFY(m_sim.goLive(m_document.get()));
    OTAWindow *window = open();
    // Page requests come in over the "ota" channel. A download started before the server knows the
    // subscription could lose its first request.
    QTRY_VERIFY(m_sim.server().stream()->subscriptions(m_sim.projectUid()).contains("ota"));
    ScriptedPrompts prompts;
    loadImage(window, prompts);
    QCOMPARE(prompts.calls().first().title, QString("Firmware binary file"));
    QCOMPARE(prompts.calls().first().filter, QString("Firmware package (*.fw);;Single firmware (*.bin);;All files (*.*)"));
    QVERIFY(child<QToolButton>(window, "button_firmware")->isChecked());
    QVERIFY(child<QLabel>(window, "label_firmware")->text().startsWith("image.bin (HW: 4.1, Ver: 1.0, Size: 1000"));
    // The match column appears with the first loaded file; without one there is nothing to compare
    // the nodes with.
    QVERIFY(!table(window)->isColumnHidden(OTANodesModel::ColumnMatch));

    DataNode *loading = node(0);
    selectNodes(window, {loading});
    // Captured before the download starts, so the line for page 0 cannot be missed.
    CapturedLog log;
    // Holding the first post for 300 ms keeps the action running long enough to see the progress
    // bar. It applies once, so the pages that follow are not slowed down.
    SimFault held = SimFault::delay("POST", kQueue, 300);
    held.times = 1;
    m_sim.server().addFault(held);
    const QList<MenuEntry> menu = runContextMenu(table(window)->viewport(), rowPoint(window, loading),
                                                 "Get FW from gateway");
    QVERIFY(!menu.isEmpty());
    QTRY_VERIFY(child<QWidget>(window, "progress_widget")->isVisible());
    QCOMPARE(child<QLabel>(window, "progress_label")->text(), QString("Load from gateway:"));
    // This is the end of the command, not of the download: the node goes on asking for pages
    // afterwards, which is why the load column is polled separately below.
    waitForActionEnd(window);
    // The address 0000 stands for the gateway. Page frames are left out by nodeCommands(), so
    // exactly one write remains.
    QCOMPARE(nodeCommands(m_sim.server()), QStringList({kMacs.at(0) + " ota_fw 0000"}));

    // The column follows the node's own reports, so 100.0% means the simulated node has counted
    // all of its pages.
    QTRY_COMPARE_WITH_TIMEOUT(cellText(window, loading, OTANodesModel::ColumnLoad), QString("100.0%"), 15000);
    QCOMPARE(cellText(window, loading, OTANodesModel::ColumnOtaState), QString("Active GW "));
    // Only the hours and minutes are compared; the seconds depend on the speed of the run.
    QCOMPARE(cellText(window, loading, OTANodesModel::ColumnOtaElapsed).left(5), QString("0:00:"));
    QStringList sent;
    for (const QString &line : log.messages) {
        if (line.startsWith("Send OTA page"))
            sent << line;
    }
    // 1000 bytes in pages of 256 make four pages, each sent once and in order.
    QCOMPARE(sent, QStringList({"Send OTA page (MAC = 0011223344AA): page = 0 (256 bytes)",
                                "Send OTA page (MAC = 0011223344AA): page = 1 (256 bytes)",
                                "Send OTA page (MAC = 0011223344AA): page = 2 (256 bytes)",
                                "Send OTA page (MAC = 0011223344AA): page = 3 (256 bytes)"}));
    // The file chooser was the only prompt, so the action raised neither a question nor an error.
    QVERIFY(prompts.calls().size() == 1);
}

void TestOtaWindow::failedOrCancelledFileChoice()
{
    OTAWindow *window = open();
    ScriptedPrompts prompts;
    auto *button = child<QToolButton>(window, "button_firmware");
    auto click = [button] { QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8)); };
    // One mark per node in the order of kMacs, so a change to a single node shows up when two
    // lists are compared.
    auto checkMarks = [this, window] {
        QList<bool> marks;
        for (int i = 0; i < kMacs.size(); ++i)
            marks << window->nodesModel()->isChecked(node(i));
        return marks;
    };
    // Each entry carries its file's path as the action's data, so the comparison does not depend
    // on how the entry is worded.
    auto recentInMenu = [button] {
        QStringList paths;
        for (const QAction *action : button->menu()->actions())
            paths << action->data().toString();
        return paths;
    };

    // Nothing loaded: the chooser starts in the documents folder, here the home folder, since
    // the test's home has no "Documents" (never a file proposed under that name); a cancelled
    // choice leaves the button up and no file.
    QVERIFY(!QFileInfo::exists(QDir::home().filePath("Documents")));
    prompts.answerOpenFile(QString());
    click();
    QCOMPARE(prompts.calls().last().start, QDir::homePath());
    QVERIFY(!button->isChecked());
    QVERIFY(window->fileRecord().isEmpty());

    // Loaded, the button is down; a click offers another file instead of dropping this one,
    // and a cancelled choice keeps it.
    loadImage(window, prompts);
    QVERIFY(button->isChecked());
    // The function runs while the chooser is open, which proves that the old file is not dropped
    // before the user has decided.
    prompts.answerOpenFile(QString(), [window](const ScriptedPrompts::Call &) { QVERIFY(!window->fileRecord().isEmpty()); });
    click();
    QCOMPARE(prompts.calls().last().kind, ScriptedPrompts::Kind::OpenFile);
    // With a file loaded the chooser proposes that file instead of a folder.
    QCOMPARE(prompts.calls().last().path, m_imagePath);
    QVERIFY(button->isChecked());
    QCOMPARE(window->fileRecord().value("Path").toString(), m_imagePath);
    QVERIFY(child<QLabel>(window, "label_firmware")->text().startsWith("image.bin"));

    // The user's own check marks, which loading another file would replace.
    OTANodesModel *model = window->nodesModel();
    window->nodesModel()->setFilterChecked(false, true);
    // With the checked filter off, an unchecked node stays listed, so findRow() can still find it
    // after this line.
    model->setData(model->index(model->findRow(node(1)), 0), Qt::Unchecked, Qt::CheckStateRole);
    const QList<bool> marks = checkMarks();
    // A mixture is needed: if the marks were all alike, resetting them to a common value could go
    // unnoticed.
    QVERIFY(marks.contains(false) && marks.contains(true));
    const QString total = child<QLabel>(window, "field_total")->text();

    // A wrong file chosen by mistake: the window says why and keeps everything as it was; the
    // file does not join the recent files.
    QRandomGenerator random(132);
    QByteArray noise(4096, '\0');
    for (char &byte : noise)
        byte = char(random.bounded(256));
    const QString folder = TestEnvironment::makeTempDir("broken");
    const QString wrong = folder + "/noise.bin";
    QVERIFY(FirmwareBuilder::write(wrong, noise));
    // Two answers for one click, used in this order: the chosen file, then the box that refuses
    // it.
    prompts.answerOpenFile(wrong);
    prompts.answerMessage(QMessageBox::Ok);
    click();
    QCOMPARE(prompts.calls().last().text, QString("'noise.bin' is not a firmware image or package: it holds neither "
                                                  "a firmware information block nor firmware tags."));
    // The file is known in several places: the window's record, the model's filter, the label and
    // the button. A refused file must leave them agreeing, together with the check marks and the
    // total.
    auto keptTheImage = [&] {
        QVERIFY(button->isChecked());
        QCOMPARE(window->fileRecord().value("Path").toString(), m_imagePath);
        QCOMPARE(model->filterFile().value("Path").toString(), m_imagePath);
        QVERIFY(child<QLabel>(window, "label_firmware")->text().startsWith("image.bin"));
        QVERIFY(!table(window)->isColumnHidden(OTANodesModel::ColumnMatch));
        QCOMPARE(checkMarks(), marks);
        QCOMPARE(child<QLabel>(window, "field_total")->text(), total);
    };
    keptTheImage();
    QVERIFY(!window->recentFiles().contains(wrong));
    QVERIFY(!recentInMenu().contains(wrong));

    // A recent file that fails now (it changed since it loaded) keeps the firmware loaded
    // and leaves the list.
    const QString changed = folder + "/changed.bin";
    QVERIFY(FirmwareBuilder::write(changed, imageBytes()));
    // The file is good for now and is loaded once, which is what puts it on the recent list.
    prompts.answerOpenFile(changed);
    click();
    QCOMPARE(window->fileRecord().value("Path").toString(), changed);
    // Going back to the first image puts it at the head of the list and changed.bin second.
    // Loading also replaces the check marks, so the node is unchecked again below.
    loadImage(window, prompts);
    model->setData(model->index(model->findRow(node(1)), 0), Qt::Unchecked, Qt::CheckStateRole);
    QCOMPARE(checkMarks(), marks);
    QCOMPARE(recentInMenu().mid(0, 2), QStringList({m_imagePath, changed}));
    QVERIFY(FirmwareBuilder::write(changed, QByteArray()));
    prompts.answerMessage(QMessageBox::Ok);
    // Entry 1 is changed.bin, emptied just above; choosing it from the menu loads it without a
    // file chooser, so a single answer is queued.
    button->menu()->actions().at(1)->trigger();
    QCOMPARE(prompts.calls().last().text, QString("File '%1' is empty!").arg(changed));
    keptTheImage();
    QCOMPARE(window->recentFiles(), QStringList({m_imagePath}));
    QCOMPARE(recentInMenu(), QStringList({m_imagePath}));
    // No answer is left over, so each prompt the test prepared for did appear.
    QCOMPARE(prompts.pendingAnswers(), 0);
}

void TestOtaWindow::infoButtonShowsTheFileDetails_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("details");
    QTest::newRow("single image") << "image"
                                  << QStringList{"image.bin", "HW: 4.1", "1.0", "1000 bytes", "00ABCDEF"};
    // The git is that of the component inside the package.
    QTest::newRow("package") << "package" << QStringList{"fleet.fw", "0712 Fleet", "2.0", "host.bin", "00ABCDEF"};
}

void TestOtaWindow::infoButtonShowsTheFileDetails()
{
    QFETCH(QString, file);
    QFETCH(QStringList, details);
    OTAWindow *window = open();
    ScriptedPrompts prompts;
    auto *info = child<QToolButton>(window, "button_info");
    QVERIFY(info->isHidden());
    // The path is also looked for in the text, so the box tells files of the same name apart.
    const QString path = file == "package" ? m_packagePath : m_imagePath;
    prompts.answerOpenFile(path);
    QTest::mouseClick(child<QToolButton>(window, "button_firmware"), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    QVERIFY(info->isVisible());

    prompts.answerMessage(QMessageBox::Ok);
    QTest::mouseClick(info, Qt::LeftButton);
    // One call for the file chooser and one for the details; choosing a good file raises no box of
    // its own.
    QCOMPARE(prompts.calls().size(), 2);
    const ScriptedPrompts::Call shown = prompts.calls().last();
    QCOMPARE(shown.title, QString("Firmware"));
    for (const QString &part : details + QStringList{path})
        QVERIFY2(shown.text.contains(part), qPrintable(part + " not in " + shown.text));
}

void TestOtaWindow::noMatchingNodeIsSaid()
{
    OTAWindow *window = open();
    ScriptedPrompts prompts;
    auto *notice = child<QLabel>(window, "label_no_match");
    QVERIFY(notice->isHidden());
    // The count before loading shows that the nodes vanish because of the file and not because of
    // the activity filter.
    QCOMPARE(window->nodesModel()->rowCount(), kMacs.size());

    // A host image for board 00A3: the nodes (hardware 4.1, no board id) take none of it.
    prompts.answerOpenFile(m_hostPath);
    QTest::mouseClick(child<QToolButton>(window, "button_firmware"), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    // The image wants board 00A3 and the nodes report no "cbid" at all, so none of the five
    // remains.
    QCOMPARE(window->nodesModel()->rowCount(), 0);
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), QString("No node of the project matches the firmware host.bin: it is not made for the "
                                     "hardware of any of them. Turn \"Filter\" off to list every node."));
    // Listing every node does not make one match.
    QTest::mouseClick(child<QPushButton>(window, "button_filter"), Qt::LeftButton);
    QCOMPARE(window->nodesModel()->rowCount(), kMacs.size());
    QVERIFY(notice->isVisible());

    // A file the nodes take: nothing to say.
    loadImage(window, prompts);
    QVERIFY(notice->isHidden());
}

void TestOtaWindow::columnsFitTheDefaultWindow()
{
    OTAWindow *window = open();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    ScriptedPrompts prompts;
    loadImage(window, prompts); // the Match column shows too
    // Loading has just shown one more column; the pending layout has to be done before widths are
    // measured.
    QCoreApplication::processEvents();
    QTableView *view = table(window);
    QHeaderView *header = view->horizontalHeader();
    // A 16-digit MAC shows whole, or cut in the middle with the end that tells nodes apart.
    const QString mac = QStringLiteral("70B3D5FFFE0A0001");
    QCOMPARE(view->textElideMode(), Qt::ElideMiddle);
    for (const int column : {int(OTANodesModel::ColumnMac), int(OTANodesModel::ColumnParentMac)}) {
        // Eight pixels are taken off for the cell's margins. Elided in the middle, the text still
        // has to end in 0001, the digits by which such nodes differ.
        const QString shown = view->fontMetrics().elidedText(mac, Qt::ElideMiddle, header->sectionSize(column) - 8);
        QVERIFY2(shown.endsWith(mac.right(4)), qPrintable(shown));
    }
    // Every column starts within the table with room for its title, the last two included.
    for (int column = 0; column < OTANodesModel::ColumnCount; ++column) {
        const int title = header->fontMetrics().horizontalAdvance(
            window->nodesModel()->headerData(column, Qt::Horizontal).toString());
        // The column has to start early enough for its title to end inside the visible part, so no
        // horizontal scrolling is needed to read the titles.
        QVERIFY2(header->sectionViewportPosition(column) + title <= view->viewport()->width(),
                 qPrintable(QString("column %1 at %2 of %3").arg(column).arg(header->sectionViewportPosition(column))
                                .arg(view->viewport()->width())));
        QVERIFY2(header->sectionSize(column) >= title, qPrintable(QString("column %1").arg(column)));
    }
}

void TestOtaWindow::sortsByTheMarkedColumn()
{
    // Heard 3 hours, 5 seconds, 10 hours, 2 days ago and never.
    const QList<qint64> ago{3 * 3600, 5, 10 * 3600, 2 * 86400 + 60, -1};
    // -1 stands for a node never heard and gives it a null time; the others are set back from the
    // present by their number of seconds.
    for (int i = 0; i < kMacs.size(); ++i)
        node(i)->setLastHeard(ago.at(i) < 0 ? QDateTime() : QDateTime::currentDateTime().addSecs(-ago.at(i)));
    OTAWindow *window = open();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTableView *view = table(window);
    QHeaderView *header = view->horizontalHeader();
    // Every node listed, the unresponsive ones too.
    QTest::mouseClick(child<QPushButton>(window, "button_filter"), Qt::LeftButton);
    QCOMPARE(view->model()->rowCount(), kMacs.size());

    // Rows are read through the view's model and translated back to nodes by the window, so this
    // is the order on the screen and not the one in the source model.
    auto shownMacs = [view, window] {
        QStringList macs;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            macs << window->getNodeByIndex(view->model()->index(row, 0))->getMac();
        return macs;
    };
    // 5 seconds, 3 hours, 10 hours, 2 days, never. Sorting by the text would put 10 hours before 3
    // hours, and a node never heard counts as the longest silence.
    const QStringList byInactivity{kMacs.at(1), kMacs.at(0), kMacs.at(2), kMacs.at(3), kMacs.at(4)};
    // The click lands 10 pixels inside the section, clear of the border where a press would resize
    // the column instead of sorting.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(OTANodesModel::ColumnInactivity) + 10, header->height() / 2));
    QCOMPARE(header->sortIndicatorSection(), int(OTANodesModel::ColumnInactivity));
    // The test does not prescribe which direction the first click gives; the expected list is
    // turned round to match the indicator.
    const bool ascending = header->sortIndicatorOrder() == Qt::AscendingOrder;
    QStringList expected = byInactivity;
    if (!ascending)
        std::reverse(expected.begin(), expected.end());
    QCOMPARE(shownMacs(), expected);

    // Refreshing rebuilds the rows: they stay in the marked order.
    QTest::mouseClick(child<QToolButton>(window, "button_refresh"), Qt::LeftButton);
    QCOMPARE(header->sortIndicatorSection(), int(OTANodesModel::ColumnInactivity));
    QCOMPARE(shownMacs(), expected);
}

void TestOtaWindow::contextMenuFollowsTheFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("loadFromAnywhere");
    QTest::newRow("no file") << "" << false;
    QTest::newRow("package") << "package" << false;
    QTest::newRow("single image") << "image" << true;
}

void TestOtaWindow::contextMenuFollowsTheFile()
{
    QFETCH(QString, file);
    QFETCH(bool, loadFromAnywhere);
    OTAWindow *window = open();
    ScriptedPrompts prompts;
    if (!file.isEmpty()) {
        prompts.answerOpenFile(file == "package" ? m_packagePath : m_imagePath);
        QTest::mouseClick(child<QToolButton>(window, "button_firmware"), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
        QVERIFY(!window->fileRecord().isEmpty());
    }
    // The node has to stay listed whichever file is loaded, or there would be no row to open the
    // menu on.
    window->nodesModel()->setFilterChecked(false, true);
    selectNodes(window, {node(1)});
    // No entry is named here, so the menu is only read and nothing is started.
    const QList<MenuEntry> menu = runContextMenu(table(window)->viewport(), rowPoint(window, node(1)));
    QCOMPARE(entryTexts(menu), QStringList({"Set passive OTA mode", "Get FW from gateway", "Get FW from parent",
                                            "Get FW from &Neighbor", "Copy to Clipboard", "Export All as CSV",
                                            "Request parameters", "Apply", "Cancel OTA", "Reboot"}));
    const QStringList always{"Copy to Clipboard", "Export All as CSV", "Request parameters", "Apply", "Cancel OTA",
                             "Reboot"};
    QStringList enabled = always;
    // The four loading entries come first in the menu and enabledEntries() keeps the menu's order,
    // so they are put in front. A package leaves them disabled, just as no file does.
    if (loadFromAnywhere)
        enabled = QStringList({"Set passive OTA mode", "Get FW from gateway", "Get FW from parent",
                               "Get FW from &Neighbor"})
                  + always;
    QCOMPARE(enabledEntries(menu), enabled);
}

void TestOtaWindow::neighbourMenuAndDialog()
{
    QVERIFY(m_sim.goLive(m_document.get()));
    OTAWindow *window = open();
    ScriptedPrompts prompts;
    loadImage(window, prompts);
    const QString crc = window->fileRecord().value("CRC").toString();
    const QString git = window->fileRecord().value("GIT").toString();
    // p_r counts the pages received and p_t the pages in total. crc and git are those of the
    // loaded file, because a node with another image has nothing to pass on.
    auto holding = [&](int received, int total) {
        return QJsonObject{{"crc", crc}, {"git", git}, {"p_r", received}, {"p_t", total}};
    };
    setParameter(node(0), "ota_s", holding(1, 3));
    // 0 of 0 pages: the node is left out, and the share must not be worked out by dividing by this
    // total.
    setParameter(node(1), "ota_s", holding(0, 0));
    setParameter(node(2), "ota_s", holding(9, 10));
    setParameter(node(3), "ota_s", holding(10, 10)); // selected below: never offered
    // Complete at 5 of 5, but with another CRC. This node is also selected, so it is among the
    // receivers below.
    setParameter(node(4), "ota_s", QJsonObject{{"crc", "FFFFFFFF"}, {"git", git}, {"p_r", 5}, {"p_t", 5}});
    selectNodes(window, {node(3), node(4)});

    QMenu menu;
    window->initNeighborMenu(&menu);
    QStringList texts;
    for (QAction *action : menu.actions())
        texts << action->text();
    // The fullest neighbour comes first: 9 of 10 is 90%, 1 of 3 is rounded to 33%.
    QCOMPARE(texts, QStringList({"0011223344CC (90%)", "0011223344AA (33%)"}));

    // A menu entry sends the neighbour's 16-digit address to every selected node.
    menu.actions().at(1)->trigger();
    waitForActionEnd(window);
    QCOMPARE(nodeCommands(m_sim.server()),
             QStringList({kMacs.at(3) + " ota_fw 001122FFFE3344AA", kMacs.at(4) + " ota_fw 001122FFFE3344AA"}));

    // "All neighbors" asks the dialog, whose choice is sent as it is.
    m_sim.server().clearRequestLog();
    QList<DataNode *> offeredSelection;
    int candidates = 0;
    // The function refers to local variables of this test, so it may be called only while the test
    // runs; a second chooser replaces it further down.
    OTAWindow::setNeighborChooser([&](QWidget *parent, const QVariantMap &record, const QList<DataNode *> &all,
                                      const QList<DataNode *> &selected) {
        // A failed QCOMPARE leaves with a plain return, which a function returning a QString does
        // not allow; the inner function without a result makes room for it.
        [&] {
            QCOMPARE(parent, static_cast<QWidget *>(window));
            QCOMPARE(record.value("CRC").toString(), crc);
        }();
        candidates = all.size();
        offeredSelection = selected;
        // Lower case and 12 digits on purpose: the reply shows that the chosen text is neither
        // widened nor changed to upper case.
        return QStringLiteral("0011223344cc");
    });
    child<QAction>(window, "action_active_ota_neighbor")->trigger();
    waitForActionEnd(window);
    // The dialog is offered all the nodes the table lists, the selected ones included, and gets
    // the selection separately.
    QCOMPARE(candidates, window->nodesModel()->rowCount());
    QCOMPARE(offeredSelection, QList<DataNode *>({node(3), node(4)}));
    QCOMPARE(nodeCommands(m_sim.server()),
             QStringList({kMacs.at(3) + " ota_fw 0011223344cc", kMacs.at(4) + " ota_fw 0011223344cc"}));

    // Cancelled: nothing sent.
    m_sim.server().clearRequestLog();
    OTAWindow::setNeighborChooser([](QWidget *, const QVariantMap &, const QList<DataNode *> &,
                                     const QList<DataNode *> &) { return QString(); });
    // A null string means the dialog was cancelled, so no thread is started and waitForActionEnd()
    // cannot be used; a short pause takes its place.
    child<QAction>(window, "action_active_ota_neighbor")->trigger();
    QTest::qWait(50);
    QVERIFY(nodeCommands(m_sim.server()).isEmpty());
}

void TestOtaWindow::applyAsksAboutUnreadyNodes_data()
{
    QTest::addColumn<bool>("allReady");
    QTest::addColumn<int>("answer"); // the question's answer; NoButton when none is asked
    QTest::addColumn<int>("sent");
    // After Yes the command goes to all five nodes, the three unready ones included; the question
    // informs and does not filter the selection.
    QTest::newRow("unready, Yes") << false << int(QMessageBox::Yes) << 5;
    QTest::newRow("unready, No") << false << int(QMessageBox::No) << 0;
    QTest::newRow("all ready") << true << int(QMessageBox::NoButton) << 5;
}

void TestOtaWindow::applyAsksAboutUnreadyNodes()
{
    QFETCH(bool, allReady);
    QFETCH(int, answer);
    QFETCH(int, sent);
    QVERIFY(m_sim.goLive(m_document.get()));
    // Ready means both: a target with a CRC and a git other than 00000000, and as many pages
    // received as there are in total.
    const QJsonObject target{{"crc", "1A2B3C4D"}, {"git", "00ABCDEF"}, {"addr", "0000"}};
    const QJsonObject whole{{"crc", "1A2B3C4D"}, {"git", "00ABCDEF"}, {"p_r", 4}, {"p_t", 4}};
    for (int i = 0; i < 5; ++i) {
        setParameter(node(i), "ota_fw", target);
        setParameter(node(i), "ota_s", whole);
    }
    if (!allReady) {
        // Three different defects: a git of zeros and a missing "ota_fw" both count as not in OTA
        // mode, 1 of 4 pages as not finished. That makes the 2 + 1 = 3 out of 5 in the text.
        setParameter(node(0), "ota_fw", QJsonObject{{"crc", "1A2B3C4D"}, {"git", "00000000"}});
        node(1)->getParameters()->remove("ota_fw");
        setParameter(node(2), "ota_s", QJsonObject{{"crc", "1A2B3C4D"}, {"git", "00ABCDEF"}, {"p_r", 1}, {"p_t", 4}});
    }
    OTAWindow *window = open();
    selectNodes(window, nodes(5));
    ScriptedPrompts prompts;
    if (answer != QMessageBox::NoButton)
        prompts.answerMessage(QMessageBox::StandardButton(answer));
    child<QAction>(window, "action_apply_ota")->trigger();
    // After No there is no action to wait for, so only the short pause below covers a command sent
    // by mistake.
    if (sent)
        waitForActionEnd(window);
    QTest::qWait(20);
    if (answer != QMessageBox::NoButton) {
        QCOMPARE(prompts.calls().size(), 1);
        const ScriptedPrompts::Call &question = prompts.calls().first();
        QCOMPARE(question.title, QString("Apply"));
        QCOMPARE(question.text, QString("The firmware update will not be applied to 3 out of 5 devices.\n"
                                        "     - Not in OTA mode - 2 devices.\n"
                                        "     - Firmware did not finish loading - 1 device.\n\n"
                                        "Would you like to continue?"));
        // The question offers Yes as its default, so pressing Enter goes on with the update.
        QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(question.defaultButton, QMessageBox::Yes);
    } else {
        QVERIFY(prompts.calls().isEmpty());
    }
    QStringList expected;
    // Command 0011 with the widened address. The last two digits AA to EE are ascending, so this
    // list is already in sorted order.
    for (int i = 0; i < sent; ++i)
        expected << "frame 0011 001122FFFE3344" + kMacs.at(i).right(2);
    QStringList commands = nodeCommands(m_sim.server());
    // The order of the posts is not what is tested here, so it is evened out before comparing.
    commands.sort();
    QCOMPARE(commands, expected);
}

void TestOtaWindow::refusalsAndErrors()
{
    QVERIFY(m_sim.goLive(m_document.get()));
    OTAWindow *window = open();
    ScriptedPrompts prompts;

    // Nothing selected: nothing at all.
    child<QAction>(window, "action_reboot_node")->trigger();
    QTest::qWait(20);
    QVERIFY(prompts.calls().isEmpty());

    // Loading actions need a file.
    selectNodes(window, nodes(2));
    // The check for a file comes before any question about the nodes, so each of the four actions
    // raises the same single box.
    for (const char *name : {"action_passive_ota", "action_active_ota_gateway", "action_active_ota_parent",
                             "action_active_ota_neighbor"}) {
        prompts.answerMessage(QMessageBox::Ok);
        child<QAction>(window, name)->trigger();
        QCOMPARE(prompts.calls().last().title, QString("Firmware"));
        QCOMPARE(prompts.calls().last().text, QString("Select a firmware file to continue."));
    }
    QVERIFY(nodeCommands(m_sim.server()).isEmpty());

    // A second action while one runs.
    prompts.clearCalls();
    // Every post to the queue is held for 1.5 seconds, which keeps the reboot running while the
    // second action is tried.
    m_sim.server().addFault(SimFault::delay("POST", kQueue, 1500));
    child<QAction>(window, "action_reboot_node")->trigger();
    QTRY_VERIFY(child<QWidget>(window, "progress_widget")->isVisible());
    QCOMPARE(child<QLabel>(window, "progress_label")->text(), QString("Reboot:"));
    prompts.answerMessage(QMessageBox::Ok);
    child<QAction>(window, "action_cancel_ota")->trigger();
    // The refusal is the only prompt. The running action goes on and is waited for below.
    QCOMPARE(prompts.calls().size(), 1);
    QCOMPARE(prompts.calls().first().title, QString("Action"));
    QCOMPARE(prompts.calls().first().text, QString("A process is already running!"));
    waitForActionEnd(window);
    // Two nodes, two steps: the refused action has neither stopped the first one nor changed its
    // count.
    QCOMPARE(child<QProgressBar>(window, "progress_bar")->value(), 2);
    QCOMPARE(child<QProgressBar>(window, "progress_bar")->maximum(), 2);
    // The delay would otherwise still apply to the posts of the next part.
    m_sim.server().clearFaults();

    // A failing node is named in the error box; the others still get the command.
    prompts.clearCalls();
    m_sim.server().clearRequestLog();
    SimFault failing = SimFault::withStatus("POST", kQueue, 500);
    // The fault answers one post only, so the first node fails and the second goes through.
    failing.times = 1;
    m_sim.server().addFault(failing);
    prompts.answerMessage(QMessageBox::Ok);
    child<QAction>(window, "action_reboot_node")->trigger();
    waitForActionEnd(window);
    QCOMPARE(prompts.calls().size(), 1);
    QCOMPARE(prompts.calls().first().title, QString("Errors"));
    // The first node in the selection was the first to be sent to, so the single failure is its
    // own.
    QVERIFY2(prompts.calls().first().text.startsWith(kMacs.at(0) + ": "), qPrintable(prompts.calls().first().text));
    // The server records the failed post too, hence two commands and not one.
    QCOMPARE(nodeCommands(m_sim.server()).size(), 2);
}

void TestOtaWindow::readiness_data()
{
    QTest::addColumn<QString>("file");         // "module": hardware 4.1; "host": board 00A3
    QTest::addColumn<QJsonObject>("target");   // "ota_fw"
    QTest::addColumn<QJsonObject>("status");   // "ota_s"; "$CRC" and "$GIT" name the loaded image
    QTest::addColumn<QJsonObject>("hardware"); // "hw_info"
    QTest::addColumn<bool>("inOtaMode");
    QTest::addColumn<bool>("fullyLoaded");
    QTest::addColumn<bool>("compatible");

    // The real CRC is known only once the file is loaded, so the rows carry markers that the test
    // replaces.
    const QJsonObject loaded{{"crc", "$CRC"}, {"git", "$GIT"}, {"p_r", 4}, {"p_t", 4}};
    // C1 and G1 are not the loaded image's values: whether a node is in OTA mode is judged from
    // its own target, not from the file in the window.
    const QJsonObject loading{{"crc", "C1"}, {"git", "G1"}, {"addr", "0000"}};
    const QJsonObject board41{{"ver", 4}, {"rev", 1}, {"cbid", "0999"}};
    // A git of zeros marks a cancelled update. The pages already received still count as fully
    // loaded.
    QTest::newRow("cancelled") << "module" << QJsonObject{{"crc", "C1"}, {"git", "00000000"}} << loaded << board41
                               << false << true << true;
    QTest::newRow("no crc") << "module" << QJsonObject{{"crc", ""}, {"git", "G1"}} << loaded << board41 << false << true
                            << true;
    // 0 of 0 pages are equal numbers, yet the node does not count as loaded.
    QTest::newRow("nothing known") << "module" << QJsonObject() << QJsonObject{{"p_r", 0}, {"p_t", 0}} << board41
                                   << false << false << true;
    // The node holds some other image, so the hardware of the loaded file says nothing about it
    // and it counts as compatible despite the different board.
    QTest::newRow("another image held, other board")
        << "module" << loading << QJsonObject{{"crc", "FFFFFFFF"}, {"git", "G1"}, {"p_r", 2}, {"p_t", 2}}
        << QJsonObject{{"ver", 7}, {"rev", 3}, {"cbid", "0999"}} << true << true << true;
    QTest::newRow("module image, same hardware") << "module" << loading << loaded << board41 << true << true << true;
    // Hardware 4.2 against an image for 4.1: with a module image the revision has to agree as
    // well.
    QTest::newRow("module image, other hardware")
        << "module" << loading << loaded << QJsonObject{{"ver", 4}, {"rev", 2}, {"cbid", "0999"}} << true << true
        << false;
    QTest::newRow("module image, partly") << "module" << loading
                                          << QJsonObject{{"crc", "$CRC"}, {"git", "$GIT"}, {"p_r", 3}, {"p_t", 4}}
                                          << board41 << true << false << true;
    // Version 1.0 does not hinder a host image; the board id alone decides, and 00A3 is equal on
    // both sides.
    QTest::newRow("host image, same board") << "host" << loading << loaded
                                            << QJsonObject{{"ver", 1}, {"rev", 0}, {"cbid", "00A3"}} << true << true
                                            << true;
    QTest::newRow("host image, other board") << "host" << loading << loaded << board41 << true << true << false;
}

void TestOtaWindow::readiness()
{
    QFETCH(QString, file);
    QFETCH(QJsonObject, target);
    QFETCH(QJsonObject, status);
    QFETCH(QJsonObject, hardware);
    QFETCH(bool, inOtaMode);
    QFETCH(bool, fullyLoaded);
    QFETCH(bool, compatible);
    OTAWindow *window = open();
    // Loaded directly, without the button, so no prompts have to be prepared.
    QVERIFY(window->loadFile(file == "host" ? m_hostPath : m_imagePath));
    // Both markers are used together, so finding the first is enough to replace the pair.
    if (status.value("crc") == "$CRC") {
        status["crc"] = window->fileRecord().value("CRC").toString();
        status["git"] = window->fileRecord().value("GIT").toString();
    }
    DataNode *judged = node(0);
    // The document gave the node hardware 4.1; clearing first leaves just what the row describes.
    judged->getParameters()->clear();
    // An empty target means the parameter is missing altogether, not present and empty.
    if (!target.isEmpty())
        setParameter(judged, "ota_fw", target);
    setParameter(judged, "ota_s", status);
    setParameter(judged, "hw_info", hardware);
    QCOMPARE(window->isNodeInOtaMode(judged), inOtaMode);
    QCOMPARE(window->isNodeFullyLoad(judged), fullyLoaded);
    QCOMPARE(window->isNodeCompatible(judged), compatible);
}

void TestOtaWindow::externalPowerQuestion_data()
{
    QTest::addColumn<int>("onBattery");
    QTest::addColumn<QString>("text"); // empty: no question
    QTest::addColumn<bool>("proceeds");

    QStringList macs;
    // The same MACs as the test gives its nodes, 00AA000000000000 to 00AA000000000011, with the
    // last two digits counting in decimal.
    for (int i = 0; i < 12; ++i)
        macs << QString("00AA0000000000%1").arg(i, 2, 10, QLatin1Char('0'));
    QTest::newRow("all on external power") << 0 << "" << true;
    QTest::newRow("ten on battery")
        << 10
        << "Not connected to external power: 10 out of 12 devices; auto-OTA will not be applied to: "
               + QStringList(macs.mid(0, 10)).join(", ") + ".\nDo you want to proceed with the automatic OTA?"
        << true;
    // At most ten nodes are named. The eleventh is replaced by ", ...", which also takes the place
    // of the full stop.
    QTest::newRow("eleven on battery")
        << 11
        << "Not connected to external power: 11 out of 12 devices; auto-OTA will not be applied to: "
               + QStringList(macs.mid(0, 10)).join(", ") + ", ...\nDo you want to proceed with the automatic OTA?"
        << true;
    QTest::newRow("all on battery") << 12
                                    << "All selected devices are not connected to external power. Firmware can't be "
                                       "updated for battery-powered devices."
                                    << false;
}

void TestOtaWindow::externalPowerQuestion()
{
    QFETCH(int, onBattery);
    QFETCH(QString, text);
    QFETCH(bool, proceeds);
    // The nodes belong to no document, so this list keeps them alive while the window works with
    // the bare pointers in targets.
    QList<std::shared_ptr<DataNode>> owned;
    QList<DataNode *> targets;
    for (int i = 0; i < 12; ++i) {
        auto each = std::make_shared<DataNode>();
        each->setMac(QString("00AA0000000000%1").arg(i, 2, 10, QLatin1Char('0')));
        // The first onBattery nodes are without power: for 10, nodes 0 to 9 are on battery and
        // nodes 10 and 11 are charging.
        each->setCharging(i >= onBattery);
        owned << each;
        targets << each.get();
    }
    OTAWindow *window = open();
    ScriptedPrompts prompts;
    // With no node left to update the box only informs and has a single Ok; otherwise it is a
    // question.
    if (!text.isEmpty())
        prompts.answerMessage(onBattery == 12 ? QMessageBox::Ok : QMessageBox::Yes);
    QCOMPARE(window->checkCharging(targets), proceeds);
    QCOMPARE(prompts.calls().size(), text.isEmpty() ? 0 : 1);
    if (text.isEmpty())
        return;
    QCOMPARE(prompts.calls().first().title, QString("Firmware Update"));
    QCOMPARE(prompts.calls().first().text, text);
    QCOMPARE(prompts.calls().first().buttons,
             onBattery == 12 ? QMessageBox::StandardButtons(QMessageBox::Ok) : QMessageBox::Yes | QMessageBox::No);
    // The Ok box cannot be declined, so the second round with No is for the mixed cases only.
    if (onBattery == 12)
        return;
    prompts.answerMessage(QMessageBox::No);
    QVERIFY(!window->checkCharging(targets));
}

void TestOtaWindow::locationServiceQuestion()
{
    // Two anchors configured as masters; only the first runs as one.
    m_document = DocumentBuilder::build(R"({
        "anchors": [{"name": "M0", "area": "Hall", "mac": "00AA000000000011",
                     "sync_cfg": {"role": 2, "slot": 0, "sfd": 250}},
                    {"name": "M3", "area": "Hall", "mac": "00AA000000000013",
                     "sync_cfg": {"role": 2, "slot": 3, "sfd": 1000}}],
        "nodes": [{"mac": "00AA000000000011", "id": 17, "params": {"sf": {"addr": "0011", "sfd": 500}}},
                  {"mac": "00AA000000000013", "id": 19}]})");
    m_sim.bindDocument(m_document.get());
    TDOASettings &settings = m_document->getTDOAModel()->getSettings();
    settings.insert("lsb_version", 2);
    // The roles and slots of the anchors are carried over into the settings, which are then
    // written to the server below.
    settings.anchorsToDevices(m_document->getNodesModel()->getAnchors());
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    {
        // checkLSB() compares the nodes with settings it reads from the server, so they have to be
        // stored there first. Level 0 means the write succeeded.
        LsbActions actions(m_document.get());
        QCOMPARE(int(actions.writeSettings().getLevel()), 0);
    }
    OTAWindow *window = open();
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::No);
    // The second master has no "sf" parameter and so counts as stopped; one such master is enough
    // for the question.
    QVERIFY(!window->checkLSB());
    QCOMPARE(prompts.calls().first().title, QString("Firmware Update"));
    QCOMPARE(prompts.calls().first().text, QString("LSB is partially or completely stopped, this may lead to "
                                                   "difficulties when updating the firmware.\nDo you want to continue?"));
    QCOMPARE(prompts.calls().first().defaultButton, QMessageBox::Yes);
    prompts.answerMessage(QMessageBox::Yes);
    QVERIFY(window->checkLSB());

    // Every master running: no question.
    setParameter(DocumentBuilder::node(m_document.get(), "00AA000000000013"), "sf",
                 QJsonObject{{"addr", "0013"}, {"sfd", 500}});
    QVERIFY(window->checkLSB());
    // Settings that cannot be read: no question either.
    setParameter(DocumentBuilder::node(m_document.get(), "00AA000000000013"), "sf", QJsonObject());
    // The second master has just been stopped again, so the question would be due if the settings
    // could be read; with the request failing, the check lets the update go on.
    m_sim.server().addFault(SimFault::withStatus("GET", "api/tdoa/settings/", 500));
    QVERIFY(window->checkLSB());
    // Two questions in all, from the two checks with a stopped master; the later checks asked
    // nothing.
    QCOMPARE(prompts.calls().size(), 2);
}

void TestOtaWindow::checkBoxesFollowTheSelection()
{
    OTAWindow *window = open();
    // Unchecked nodes stay listed, so their rows can still be found after a box is cleared.
    window->nodesModel()->setFilterChecked(false, true);
    OTANodesModel *model = window->nodesModel();
    NodesModel *project = m_document->getNodesModel();

    // A selected node's box: every selected node follows, the selection is cleared everywhere.
    selectNodes(window, {node(0), node(2)});
    QStringList selectedMacs;
    for (DataNode *each : project->getSelectedNodes())
        selectedMacs << each->getMac();
    // The project lists the node selected last first, so the order is the reverse of the
    // selection.
    QCOMPARE(selectedMacs, QStringList({kMacs.at(2), kMacs.at(0)}));
    model->setData(model->index(model->findRow(node(2)), 0), Qt::Unchecked, Qt::CheckStateRole);
    QVERIFY(!model->isChecked(node(0)) && !model->isChecked(node(2)) && model->isChecked(node(1)));
    // The table's own selection and the project's are checked separately, since other views follow
    // the project's.
    QVERIFY(table(window)->selectionModel()->selectedRows().isEmpty());
    QVERIFY(project->getSelectedNodes().isEmpty());
    // Nodes 0 and 2 are unchecked, which leaves 3 of 5.
    QCOMPARE(child<QLabel>(window, "field_total")->text(), QString("3 / 5"));

    // An unselected node's box changes it alone.
    selectNodes(window, {node(0)});
    model->setData(model->index(model->findRow(node(3)), 0), Qt::Unchecked, Qt::CheckStateRole);
    QVERIFY(!model->isChecked(node(3)));
    QVERIFY(!model->isChecked(node(0)));
    // Only node 3 was added to the unchecked ones, so the count drops by one from 3, although node
    // 0 was selected.
    QCOMPARE(child<QLabel>(window, "field_total")->text(), QString("2 / 5"));
}

void TestOtaWindow::selectionFollowsTheProject()
{
    OTAWindow *window = open();
    OTANodesModel *model = window->nodesModel();
    NodesModel *project = m_document->getNodesModel();
    model->setChecked(node(4), false); // not listed
    QCOMPARE(model->rowCount(), 4);

    // Another view selects three nodes of which two are listed: the project keeps those two.
    QObject otherView;
    // The first argument names the view the selection comes from. Node 4 is not listed in this
    // window and is dropped from the project's selection as well.
    project->setSelectedNodes(&otherView, {node(4), node(1), node(3)});
    QCOMPARE(window->getSelectedNodes(false).size(), 2);
    QVERIFY(project->getSelectedNodes().contains(node(1)) && project->getSelectedNodes().contains(node(3)));
    QCOMPARE(project->getSelectedNodes().size(), 2);

    // Hidden rows are not part of the selection.
    table(window)->setRowHidden(window->nodesModel()->findRow(node(1)), true);
    // The row is hidden in the table only; the model still has it, and the selection itself is not
    // changed.
    QCOMPARE(window->getSelectedNodes(false), QList<DataNode *>({node(3)}));
    table(window)->setRowHidden(window->nodesModel()->findRow(node(1)), false);

    // Refresh and clear notices rebuild the rows; unknown ones change nothing.
    model->setChecked(node(4), true);
    QCOMPARE(model->rowCount(), 4);
    // The value 42 is no known notice. The row count stays at 4 although node 4 is checked again,
    // which shows that nothing was rebuilt.
    window->onNotifyNodeEvent(eNotify(42), nullptr);
    QCOMPARE(model->rowCount(), 4);
    emit project->NotifyNodeEvent(Refresh, nullptr);
    // The refresh reads the check marks anew, so node 4 comes back as the fifth row.
    QCOMPARE(model->rowCount(), 5);
    // A clear comes before the nodes are destroyed: no row keeps one.
    emit project->NotifyNodeEvent(Clear, nullptr);
    QCOMPARE(model->rowCount(), 0);
    window->onNotifyNodeEvent(Refresh, nullptr);
    QCOMPARE(model->rowCount(), 5);

    // Removal and insertion follow the project at once.
    project->removeNode(node(0));
    QCOMPARE(model->rowCount(), 4);
    auto *added = new DataNode();
    added->setMac("0011223344FF");
    added->setType("CP");
    // Heard just now, so the ten-minute activity filter lets the new node in.
    added->setLastHeard(QDateTime::currentDateTime());
    project->insertNode(added, false);
    // Four rows were left after the removal, so the new node is the last one, at row 4.
    QCOMPARE(model->findRow(added), 4);
}

void TestOtaWindow::statisticsColouredAndFilled()
{
    m_document = DocumentBuilder::build(R"({
        "anchors": [{"name": "A1", "mac": "00BB000000000001"}, {"name": "B1", "mac": "00BB000000000002"}],
        "trackables": [{"name": "T1", "mac": "00BB000000000003"}, {"name": "T2", "mac": "00BB000000000004"}],
        "nodes": [{"mac": "00BB000000000001", "heard": 1}, {"mac": "00BB000000000002", "heard": 1},
                  {"mac": "00BB000000000003", "heard": 1}, {"mac": "00BB000000000004", "heard": 1},
                  {"mac": "00BB000000000005", "heard": 1}]})");
    // The nodes ending in 3 and 4 carry the tags, so they get the type of a tracked object; the
    // others are anchors or free nodes.
    for (DataNode *each : m_document->getNodesModel()->getAllNodes())
        each->setType(each->getMac().endsWith('3') || each->getMac().endsWith('4') ? "TO" : "WIN");
    // A node that is its own parent is a bridge, so it is counted there and no longer as an
    // anchor.
    DocumentBuilder::node(m_document.get(), "00BB000000000002")->insert("parent_mac_address", "00BB000000000002");
    DocumentBuilder::trackable(m_document.get(), "T1")->setType("MOBILE");
    DocumentBuilder::trackable(m_document.get(), "T2")->setType("ASSET");
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    OTAWindow *window = open();

    // Each text is the number of checked nodes over the number in that group. The groups do not
    // overlap: 1 + 1 + 0 + 1 + 1 + 1 gives the total of 5.
    const QList<QPair<const char *, QString>> fields{{"field_anchor", "1 / 1"},  {"field_bridge", "1 / 1"},
                                                     {"field_navigation", "0 / 0"}, {"field_mobile", "1 / 1"},
                                                     {"field_asset", "1 / 1"},  {"field_unassociated", "1 / 1"},
                                                     {"field_total", "5 / 5"}};
    for (const auto &field : fields)
        QCOMPARE(child<QLabel>(window, field.first)->text(), field.second);
    QCOMPARE(child<QLabel>(window, "label_anchor")->styleSheet(), QString("color: #008000;"));
    // The colour is added behind the sheet the label already has, so its padding is kept.
    QCOMPARE(child<QLabel>(window, "field_bridge")->styleSheet(), QString("padding-left: 20;color: #000080;"));
    // This label already has a colour of its own; the added one comes later in the sheet and
    // therefore wins.
    QCOMPARE(child<QLabel>(window, "field_asset")->styleSheet(),
             QString("padding-left: 20; color: #008000;color: #808080;"));
    QCOMPARE(child<QLabel>(window, "label_mobile")->styleSheet(), QString("color: #7f4f00;"));

    // A sheet without a closing ";" gets "; " before the colour.
    child<QLabel>(window, "label_unassociated")->setStyleSheet("font-weight: bold");
    // Changing a check mark makes the window fill in the statistics again, and that is when the
    // label gets its colour.
    window->nodesModel()->setData(window->nodesModel()->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
    QCOMPARE(child<QLabel>(window, "label_unassociated")->styleSheet(), QString("font-weight: bold; color: #000000;"));
    QCOMPARE(child<QLabel>(window, "field_total")->text(), QString("4 / 5"));
}

void TestOtaWindow::closeDuringHeldActionIsPrompt()
{
    QVERIFY(m_sim.goLive(m_document.get()));
    OTAWindow *window = open();
    selectNodes(window, nodes(2));
    // Ten seconds is well above the five allowed for closing below, so a close that waited for the
    // server's answer would fail the test.
    m_sim.server().addFault(SimFault::delay("POST", kQueue, 10000));
    ScriptedPrompts prompts;
    child<QAction>(window, "action_reboot_node")->trigger();
    QTRY_VERIFY(child<QWidget>(window, "progress_widget")->isVisible());
    // One command of two: the second node's has to wait for the first answer, so the action is
    // caught in the middle.
    QTRY_COMPARE(nodeCommands(m_sim.server()).size(), 1);

    QElapsedTimer clock;
    clock.start();
    window->close();
    QTRY_VERIFY(m_window.isNull());
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    // An action broken off by closing must not report its unfinished nodes in an error box.
    QVERIFY(prompts.calls().isEmpty());

    // A window that an automatic update keeps refuses the close, after stopping the action.
    window = open();
    // The form is opened on behalf of the window and keeps it from closing for as long as it
    // exists.
    QPointer<OTAAutoForm> automatic = new OTAAutoForm(window, nodes(2), window->fileRecord());
    window->close();
    QCoreApplication::processEvents();
    QVERIFY(!m_window.isNull());
    prompts.answerMessage(QMessageBox::Ok);
    // The answer false tells the caller that the document may not be closed; the box titled "Auto
    // OTA" gives the reason.
    QVERIFY(!window->confirmCloseDocument());
    QCOMPARE(prompts.calls().size(), 1);
    QCOMPARE(prompts.calls().first().title, QString("Auto OTA"));
    QVERIFY(!m_window.isNull());
    // With the form gone nothing holds the window any more, and the same call now agrees and
    // closes it.
    delete automatic.data();
    QVERIFY(window->confirmCloseDocument());
    QTRY_VERIFY(m_window.isNull());
    // The second attempt asked nothing; the one call is still the box from the refusal.
    QCOMPARE(prompts.calls().size(), 1);
}

void TestOtaWindow::screenshot()
{
    const QString folder = shotsFolder();
    bool skipped = false;
    // The check runs in a child process with a screen of 1600 by 900, large enough for the
    // window's default size of 1350 by 644. An empty result means success; when skipped, the text
    // gives the reason.
    const QString failure = runScreenCheck(QSize(1600, 900), QStringLiteral("downloadInProgress"), folder, &skipped);
    if (skipped)
        QSKIP(qPrintable(failure));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Reading the picture back shows that the child saved a real image and not just an empty file.
    QVERIFY(!QImage(QDir(folder).filePath(QStringLiteral("ota_window.png"))).isNull());
}

void ScreenChecks::downloadInProgress()
{
    // The folder arrives as the first argument of the child process; the test that started it
    // looks for the picture there.
    const QDir folder(screenCheckArguments().value(0));
    registerDocumentMetaTypes();
    const QString image = TestEnvironment::makeTempDir("shot") + "/fleet-host.bin";
    QVERIFY(FirmwareBuilder::write(image, imageBytes()));

    // A dozen nodes: anchors, a bridge, tags of three kinds, free nodes; one loading.
    QJsonArray anchors;
    QJsonArray trackables;
    QJsonArray nodeList;
    for (int i = 1; i <= 12; ++i) {
        // The number is written in hexadecimal, so node 10 ends in 0A and node 12 in 0C.
        const QString mac = QString("0011223344%1").arg(i, 2, 16, QLatin1Char('0')).toUpper();
        // Heard between 7 and 84 seconds ago, well within the ten-minute filter, and of hardware
        // 4.1 like the image, so that all twelve are listed.
        nodeList.append(QJsonObject{{"mac", mac}, {"heard", i * 7},
                                    {"params", QJsonObject{{"fw_str", "2.8.6"},
                                                           {"hw_info", QJsonObject{{"ver", 4}, {"rev", 1}, {"cbid", "0102"}}},
                                                           {"nwk_cfg", QJsonObject{{"router", i <= 4}}}}}});
        // Nodes 1 to 5 become anchors and 6 to 9 tags; 10 to 12 stay without an object.
        if (i <= 5)
            anchors.append(QJsonObject{{"name", QString("Anchor %1").arg(i)}, {"area", "Hall"}, {"mac", mac}});
        else if (i <= 9)
            trackables.append(QJsonObject{{"name", QString("Tag %1").arg(i)}, {"mac", mac}});
    }
    auto document = DocumentBuilder::build(QString::fromUtf8(
        QJsonDocument(QJsonObject{{"anchors", anchors}, {"trackables", trackables}, {"nodes", nodeList}})
            .toJson(QJsonDocument::Compact)));
    const QStringList kinds{"MOBILE", "NAV", "ASSET", "MOBILE"};
    for (DataNode *each : document->getNodesModel()->getAllNodes()) {
        // Reads the number back from the last two hex digits of the MAC, undoing what the loop
        // above wrote.
        const int i = each->getMac().right(2).toInt(nullptr, 16);
        each->setType(i <= 5 || i >= 11 ? "WIN" : i == 10 ? "CP" : "TO");
        // Node 1 is its own parent and so the bridge; nodes 2 to 5 hang below it.
        if (i <= 5)
            each->insert("parent_mac_address", i == 1 ? each->getMac() : QString("001122334401"));
        // Tags 6 to 9 take entries 0 to 3 of kinds.
        if (i >= 6 && i <= 9)
            DocumentBuilder::trackable(document.get(), QString("Tag %1").arg(i))->setType(kinds.at(i - 6));
    }
    DocumentsManager::Instance()->setCurrentDocument(document.get());

    // Declared after the document, so it is destroyed before it when the function ends.
    OTAWindow window(nullptr);
    ScriptedPrompts prompts;
    prompts.answerOpenFile(image);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(child<QToolButton>(&window, "button_firmware"), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    const QString crc = window.fileRecord().value("CRC").toString();
    const QString git = window.fileRecord().value("GIT").toString();
    DataNode *loading = document->getNodesModel()->findNodeByMac("001122334403");
    setParameter(loading, "ota_fw", QJsonObject{{"crc", crc}, {"git", git}, {"addr", "0000"}});
    // 3 of 8 pages give the 37.5% expected below.
    setParameter(loading, "ota_s", QJsonObject{{"crc", crc}, {"git", git}, {"p_r", 3}, {"p_t", 8}});
    // The window already lists the node, so the model has to be told that the value was changed
    // behind its back.
    window.nodesModel()->updateParameter(loading, "ota_s");
    selectNodes(&window, {loading});
    table(&window)->resizeColumnsToContents();
    QCoreApplication::processEvents();
    const QImage shot = window.grab().toImage();
    QVERIFY(shot.save(folder.filePath(QStringLiteral("ota_window.png"))));

    QCOMPARE(window.nodesModel()->rowCount(), 12);
    // The leading blank pads the text to the width of "100.0%", so the numbers line up in the
    // column.
    QCOMPARE(cellText(&window, loading, OTANodesModel::ColumnLoad), QString(" 37.5%"));
    QCOMPARE(cellText(&window, loading, OTANodesModel::ColumnOtaState), QString("Active GW "));
    QVERIFY(child<QLabel>(&window, "label_firmware")->text().startsWith("fleet-host.bin"));
    // Every column of the table is on screen.
    QTableView *view = table(&window);
    // The picture has to show the elapsed time without scrolling, so that column must start inside
    // the viewport even after the columns were fitted to their contents.
    QVERIFY(view->horizontalHeader()->sectionViewportPosition(OTANodesModel::ColumnOtaElapsed) < view->viewport()->width());
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
}

namespace {
// Entry point for the child process: the main macro below receives this function and passes on the
// arguments that name the check and its folder.
int runChecks(const QString &arguments)
{
    ScreenChecks checks;
    return runScreenChecks(checks, arguments);
}
} // namespace

MORVANDE_TEST_MAIN_WITH_CHILD(TestOtaWindow, runChecks)
#include "tst_otawindow.moc"
