/*
 * Drives the range-loading dialog through its whole life against a simulated server: construction,
 * normal end, cancelling, destruction during a run, and a picture. A fresh server and document are
 * built around each test, and the static wait divisor is set back there too. Tests that need a
 * running collection add nodes that do not answer, arm a single-shot timer and then enter exec(),
 * so the timer's lambda acts from inside the dialog's own event loop. What the lambda sees is
 * stored in locals and checked once exec() has returned.
 */
#include "support/dialogdriver.h"
#include "support/nodeitemfactory.h"
#include "support/scriptedprompts.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "network/noderangesloader.h"
#include "simserver/simnodes.h"
#include "simserver/simserver.h"
#include "winloc/noderangesdialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

// The range-loading dialog against the simulated server: a document bound to its project,
// current, with its stream open; the nodes exist on both sides.
class TestNodeRangesDialog : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once, then wraps each of the test slots below in its own init and
    // cleanup.
    void initTestCase();
    void init();
    void cleanup();
    void formShowsBusyBarsUntilProgress();
    void finishedCollectionIsAccepted();
    void cancelAsksAndOnlyYesBreaks();
    void breakingShowsStoppingUntilTheLoaderEnds();
    void destroyedMidRunStopsTheLoader();
    void screenshotDuringCollection();

private:
    // Puts the nodes on both the server and the document; they keep a collection running long
    // enough to be interrupted.
    QList<DataNode *> addSilentNodes(int count);

    std::unique_ptr<SimFixture> m_sim;
    // Raw pointer owned by the test: created in init, deleted in cleanup while the server it is
    // bound to still exists.
    Document *m_document = nullptr;
};

void TestNodeRangesDialog::initTestCase()
{
    registerDocumentMetaTypes();
}

void TestNodeRangesDialog::init()
{
    // Full waits: a collection of silent nodes runs for seconds.
    NodeRangesLoader::setWaitDivisorForTests(1);
    m_sim = std::make_unique<SimFixture>();
    QVERIFY(m_sim->start());
    m_sim->server().nodes()->setHeartbeatIntervalMs(0);
    m_document = new Document();
    m_document->setLoadFromServer();
    // The stream is opened last, on a document that is already bound to the simulated project and
    // current.
    m_sim->bindDocument(m_document);
    DocumentsManager::Instance()->setCurrentDocument(m_document);
    QVERIFY(m_sim->goLive(m_document));
}

void TestNodeRangesDialog::cleanup()
{
    // The manager lets go of the document before it is deleted, and the document goes before the
    // server it talks to; another order would leave a pointer to a dead object.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    delete m_document;
    // Set to null so that an init that fails before it makes a new document leaves no stale
    // pointer to delete.
    m_document = nullptr;
    m_sim.reset();
}

QList<DataNode *> TestNodeRangesDialog::addSilentNodes(int count)
{
    QList<DataNode *> nodes;
    for (int i = 1; i <= count; ++i) {
        // The counter is the last digit, so count must stay below 10 to keep the MAC at twelve
        // digits: i = 3 ends it in 03 and gives node id 0x103.
        const QString mac = QStringLiteral("00112233440%1").arg(i);
        m_sim->server().addItem(m_sim->projectUid(), "nodes",
                                QJsonObject{{"mac_address", mac}, {"node_type", "WIN"}, {"node_id", 0x100 + i}});
        // Silence makes the loader wait for the node; with answering nodes the collection could
        // end before a test's timer fires.
        m_sim->server().nodes()->setNodeSilent(m_sim->projectUid(), mac, true);
        // The document's node repeats the MAC and node id of the server entry, so both sides speak
        // of the same node.
        DataNode *node = NodeItemFactory::node(QStringLiteral("node-%1").arg(i), mac, 0x100 + i);
        m_document->getNodesModel()->insertNode(node, false);
        nodes.append(node);
    }
    return nodes;
}

void TestNodeRangesDialog::formShowsBusyBarsUntilProgress()
{
    // No nodes and no exec() here: the bars are driven by calling onProgress directly, which makes
    // the expected values exact.
    NodeRangesDialog dialog(nullptr, {}, QStringLiteral("area-hall"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Load parameters"));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(dialog.findChild<QLabel *>("label")->text(), QStringLiteral("Neighbors:"));
    QCOMPARE(dialog.findChild<QLabel *>("label_2")->text(), QStringLiteral("Ranges:"));
    auto *neighbors = dialog.findChild<QProgressBar *>("progress_bar_1");
    auto *ranges = dialog.findChild<QProgressBar *>("progress_bar_2");
    auto *buttons = dialog.findChild<QDialogButtonBox *>("button_box");
    QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Cancel);
    // A QProgressBar whose minimum and maximum are both 0 draws the busy animation instead of a
    // share.
    for (QProgressBar *bar : {neighbors, ranges})
        QVERIFY(bar->minimum() == 0 && bar->maximum() == 0);

    // A total of 0 keeps both bars busy although counts of 3 and 5 come with it. Once the total is
    // 10, the same 3 and 5 become the values of the neighbour bar and the range bar, both running
    // to 10.
    dialog.onProgress(3, 5, 0);
    QVERIFY(neighbors->maximum() == 0 && ranges->maximum() == 0);
    dialog.onProgress(3, 5, 10);
    QCOMPARE(neighbors->maximum(), 10);
    QCOMPARE(neighbors->value(), 3);
    QCOMPARE(ranges->maximum(), 10);
    QCOMPARE(ranges->value(), 5);
}

void TestNodeRangesDialog::finishedCollectionIsAccepted()
{
    // Nodes that answer at once, and short waits: the collection ends by itself.
    NodeRangesLoader::setWaitDivisorForTests(100);
    DataNode *node = NodeItemFactory::node(QStringLiteral("n1"), QStringLiteral("0011223344AA"), 0x201);
    m_document->getNodesModel()->insertNode(node, false);
    m_sim->server().addItem(m_sim->projectUid(), "nodes",
                            QJsonObject{{"mac_address", node->getMac()}, {"node_type", "WIN"}, {"node_id", 0x201}});
    // Emptied here so that the log searched below holds what the dialog asked for and not the
    // requests of the setup.
    m_sim->server().clearRequestLog();

    NodeRangesDialog dialog(nullptr, {node}, QStringLiteral("area-hall"));
    ScriptedPrompts prompts;
    // No timer and no scripted answer help here: exec() returns because the end of the loader
    // closes the dialog.
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(dialog.loader()->isFinished());
    QVERIFY(!dialog.loader()->isBreak());
    // The database step read what the server stored for the area.
    bool areaNeighbours = false;
    for (const SimRequest &request : m_sim->server().requestLog())
        areaNeighbours = areaNeighbours || request.query.contains(QLatin1String("area_uid=area-hall"));
    QVERIFY(areaNeighbours);
    QVERIFY(!m_sim->server().requests(QStringLiteral("GET"), QStringLiteral("api/range_measurement")).isEmpty());
}

void TestNodeRangesDialog::cancelAsksAndOnlyYesBreaks()
{
    const QList<DataNode *> nodes = addSilentNodes(3);
    NodeRangesDialog dialog(nullptr, nodes, QStringLiteral("area-hall"));
    ScriptedPrompts prompts;
    bool runningAfterNo = false;
    bool openAfterNo = false;
    bool runningWhenAskedAgain = false;
    // Answers are used in the order given: No for the Cancel click, Yes for the Escape key. The
    // callback runs when the second question comes up and so records that the refusal left the
    // loader working.
    prompts.answerMessage(QMessageBox::No);
    prompts.answerMessage(QMessageBox::Yes, [&](const ScriptedPrompts::Call &) {
        runningWhenAskedAgain = dialog.loader()->isRunning();
    });
    // Fires inside exec(). click() returns after its question was answered No, so the two values
    // read next describe the dialog between the refusal and the second question. A QVERIFY in here
    // would leave the lambda but not the test, hence the locals.
    QTimer::singleShot(300, &dialog, [&] {
        dialog.findChild<QDialogButtonBox *>("button_box")->button(QDialogButtonBox::Cancel)->click();
        runningAfterNo = dialog.loader()->isRunning();
        openAfterNo = dialog.isVisible();
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    QElapsedTimer clock;
    clock.start();
    const int result = dialog.exec();

    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(runningAfterNo);
    QVERIFY(openAfterNo);
    QVERIFY(runningWhenAskedAgain);
    // Rejected only once the loader thread has ended.
    QVERIFY(dialog.loader()->isFinished());
    QVERIFY(dialog.loader()->isBreak());
    // One question for each attempt to leave. No is the default button, so a stray Enter lets the
    // collection go on.
    QCOMPARE(prompts.calls().size(), 2);
    const ScriptedPrompts::Call &question = prompts.calls().first();
    QCOMPARE(question.title, QStringLiteral("Self-localization"));
    QCOMPARE(question.text, QStringLiteral("Do you want to break this process?"));
    QCOMPARE(question.icon, QMessageBox::Warning);
    QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(question.defaultButton, QMessageBox::No);
}

// The window never waits for the loader: after Yes it stays open, says that it is stopping
// and closes when the loader has ended; asking again while it stops asks nothing.
void TestNodeRangesDialog::breakingShowsStoppingUntilTheLoaderEnds()
{
    const QList<DataNode *> nodes = addSilentNodes(2);
    NodeRangesDialog dialog(nullptr, nodes, QStringLiteral("area-hall"));
    QPushButton *cancel = dialog.findChild<QDialogButtonBox *>("button_box")->button(QDialogButtonBox::Cancel);
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Yes);
    bool openAfterYes = false;
    // Starts at the opposite of the expected value, so the check below also fails if the lambda
    // did not run.
    bool enabledAfterYes = true;
    QString textAfterYes;
    QTimer::singleShot(300, &dialog, [&] {
        cancel->click();
        openAfterYes = dialog.isVisible();
        enabledAfterYes = cancel->isEnabled();
        textAfterYes = cancel->text();
        // No second answer is scripted; the count of one question below shows that Escape did not
        // ask again.
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY(openAfterYes);
    QVERIFY(!enabledAfterYes);
    QCOMPARE(textAfterYes, QStringLiteral("Stopping…"));
    QCOMPARE(prompts.calls().size(), 1);
    QVERIFY(dialog.loader()->isFinished());
    QVERIFY(dialog.loader()->isBreak());
}

void TestNodeRangesDialog::destroyedMidRunStopsTheLoader()
{
    const QList<DataNode *> nodes = addSilentNodes(2);
    auto dialog = std::make_unique<NodeRangesDialog>(nullptr, nodes, QStringLiteral("area-hall"));
    // A QPointer turns null when its object is deleted, so the last check can look at the loader
    // after the dialog is gone.
    QPointer<NodeRangesLoader> loader = dialog->loader();
    bool wasRunning = false;
    QTimer::singleShot(300, dialog.get(), [&] {
        wasRunning = loader->isRunning();
        // Leaving exec() without a question, as a window going away does.
        dialog->done(QDialog::Rejected);
    });
    dialog->exec();
    QVERIFY(wasRunning);
    // done() ended the dialog but not the loader, so the destructor has a running loader to deal
    // with. After reset() the loader object must be gone as well.
    QVERIFY(loader->isRunning());
    dialog.reset();
    QVERIFY(!loader);
}

// Saves a picture of the dialog during a collection for a person to look at.
void TestNodeRangesDialog::screenshotDuringCollection()
{
    // Without the variable the test is skipped, so an ordinary run writes no picture.
    const QString folder = qEnvironmentVariable("MORVANDE_SHOTS_DIR");
    if (folder.isEmpty())
        QSKIP("MORVANDE_SHOTS_DIR names no folder for the picture");
    const QList<DataNode *> nodes = addSilentNodes(4);
    NodeRangesDialog dialog(nullptr, nodes, QStringLiteral("area-hall"));
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Yes);
    QImage shot;
    QTimer::singleShot(500, &dialog, [&] {
        // Totals of 1 of 4 and 0 of 4 give the picture bars with a definite share. reject() then
        // asks to break, and the scripted Yes lets exec() end.
        dialog.onProgress(1, 0, 4);
        shot = dialog.grab().toImage();
        dialog.reject();
    });
    dialog.exec();
    QVERIFY(shot.save(QDir(folder).filePath(QStringLiteral("noderangesdialog.png"))));
}

// The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp and not
// in a header.
MORVANDE_TEST_MAIN(TestNodeRangesDialog)
#include "tst_noderangesdialog.moc"
