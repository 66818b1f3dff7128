#include "common/log.h"
#include "common/windowgeometry.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/nodeparameters.h"
#include "document/nodesmodel.h"
#include "network/networkmanager.h"
#include "network/websocket.h"
#include "ota/otaautoform.h"
#include "ota/otaautoresultform.h"
#include "ota/otanodesmodel.h"
#include "ota/otawindow.h"
#include "simserver/simdemo.h"
#include "simserver/simnodes.h"
#include "simserver/simserver.h"
#include "storage/downloadtransfer.h"
#include "support/capturedlog.h"
#include "support/scriptedprompts.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "support/transferrun.h"
#include "support/widgetlookup.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

constexpr int kDivisor = 40;

// What the run's report showed, row by row: the node's MAC, its firmware before and after,
// its result.
struct ReportRow {
    QString mac;
    QString before;
    QString after;
    QString status;
};

} // namespace

// A new user's firmware update on the simulated server's demo: the firmware the demo writes,
// loaded in the firmware window, updates the radios of the demo's anchors end to end with the
// automatic update.
class TestOtaDemoUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void automaticUpdateOfTheAnchors();
    void updateCutByTheServersEndOfTheSession();

private:
    // The anchors' radios (WIN nodes) of the demo, sorted by MAC.
    QStringList radios() const;
    // Opens the firmware window with the demo's package loaded.
    OTAWindow *openWithThePackage(ScriptedPrompts &prompts);

    std::unique_ptr<SimFixture> m_sim;
    std::unique_ptr<Document> m_document;
    QString m_projectUid;
    QStringList m_firmware; // the image and the package the demo wrote
    QList<ReportRow> m_report;
    OTA::eAction m_endAction = OTA::Load;
    QString m_reportMessage;
    QString m_reportNotUpdated; // the "Not updated:" counter
    // The update's own window as the report opened over it.
    QString m_formAction;
    QRect m_formGeometry;
};

void TestOtaDemoUpdate::initTestCase()
{
    registerDocumentMetaTypes();
    NetworkManager::GetInstance();
    QSettings().remove(QLatin1String(OTAWindow::kSettingsGroup));
    QString error;
    m_firmware = SimDemo::writeFirmware(TestEnvironment::makeTempDir("demo-firmware"), &error);
    QVERIFY2(m_firmware.size() == 2, qPrintable(error));

    OTAAutoForm::setReportRunner([this](QWidget *parent, OTA::eAction action, const QList<DataNode *> &nodes,
                                        const QVariantMap &record) {
        OTAAutoResultForm report(parent, action, nodes, record);
        auto *table = child<QTableWidget>(&report, "table");
        for (int row = 0; row < table->rowCount(); ++row) {
            m_report.append({table->item(row, OTAAutoResultForm::ColumnMac)->text(),
                             table->item(row, OTAAutoResultForm::ColumnBefore)->text(),
                             table->item(row, OTAAutoResultForm::ColumnAfter)->text(),
                             table->item(row, OTAAutoResultForm::ColumnStatus)->text()});
        }
        m_endAction = action;
        m_reportMessage = child<QLabel>(&report, "label_message")->text();
        auto *notUpdated = child<QLabel>(&report, "field_not_updated");
        m_reportNotUpdated = notUpdated->isVisibleTo(&report) ? notUpdated->text() : QString();
        m_formAction = child<QLabel>(parent, "label_action")->text();
        m_formGeometry = parent->frameGeometry();
        child<QPushButton>(&report, "button_close")->click();
        return report.getCommand();
    });
}

void TestOtaDemoUpdate::cleanupTestCase()
{
    OTAAutoForm::setReportRunner({});
}

// Each test on a demo of its own, as the server starts it.
void TestOtaDemoUpdate::init()
{
    m_report.clear();
    m_endAction = OTA::Load;
    m_sim = std::make_unique<SimFixture>();
    QVERIFY(m_sim->start());
    SimServer &server = m_sim->server();
    m_projectUid = server.seedDemo();
    // The tags' walks play no part here; the position tick drives the neighbours' transfers.
    server.nodes()->clearMovingTags();
    server.nodes()->setAnswerDelayMs(5);
    server.nodes()->setPositionIntervalMs(20);

    m_document = std::make_unique<Document>();
    m_sim->bindDemoDocument(m_document.get(), m_projectUid);
    DownloadTransfer download(m_document.get());
    QVERIFY(runTransfer(&download).ok);
    m_document->setLoadFromServer();
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    QVERIFY(m_document->openWebSocket());
    WebSocket *stream = m_document->getWebSocket();
    QTRY_VERIFY_WITH_TIMEOUT(stream && stream->getStatus() == 2, 10000);

    OTAAutoForm::setProcessTiming(OTA::AutoTiming().scaledPeriods(kDivisor));
}

void TestOtaDemoUpdate::cleanup()
{
    OTAAutoForm::setProcessTiming(OTA::AutoTiming());
    WindowGeometry::setScreenAreaForTests(QRect());
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    m_document.reset();
    m_sim.reset();
}

QStringList TestOtaDemoUpdate::radios() const
{
    QStringList macs;
    for (DataNode *node : m_document->getNodesModel()->getAllNodes()) {
        if (node->getType() == QLatin1String("WIN"))
            macs << node->getMac();
    }
    macs.sort();
    return macs;
}

OTAWindow *TestOtaDemoUpdate::openWithThePackage(ScriptedPrompts &prompts)
{
    auto *window = new OTAWindow(nullptr);
    window->show();
    prompts.answerOpenFile(m_firmware.value(1));
    QTest::mouseClick(child<QToolButton>(window, "button_firmware"), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    return window;
}

void TestOtaDemoUpdate::automaticUpdateOfTheAnchors()
{
    // The anchors' radios: the WIN nodes, twenty on anchors (bridges among them) and a spare.
    const QStringList radios = this->radios();
    QStringList bridges;
    for (DataNode *node : m_document->getNodesModel()->getAllNodes()) {
        if (node->getType() == QLatin1String("WIN") && node->value("parent_mac_address").toString() == node->getMac())
            bridges << node->getMac();
    }
    QCOMPARE(radios.size(), 21);
    QCOMPARE(bridges.size(), 2);

    ScriptedPrompts prompts;
    QPointer<OTAWindow> window = openWithThePackage(prompts);
    QCOMPARE(window->fileRecord().value("FileName").toString(),
             QStringLiteral("demo-anchor-%1.fw").arg(QLatin1String(SimDemo::FirmwareTo)));
    // The package fits the anchors' radios and nothing else (the tags are boards of another
    // kind): they are listed and checked.
    QStringList listed;
    for (DataNode *node : window->nodesModel()->getCheckedNodes())
        listed << node->getMac();
    listed.sort();
    QCOMPARE(listed, radios);
    QVERIFY(child<QLabel>(window, "label_no_match")->isHidden());

    // All on external power: the update starts without a question about batteries.
    Log::setDebug(true);
    CapturedLog log(true);
    QTest::mouseClick(child<QPushButton>(window, "button_ota_start"), Qt::LeftButton);
    QVERIFY2(window->findAutoForm(), qPrintable(prompts.calls().isEmpty() ? QString() : prompts.calls().last().describe()));
    QTRY_VERIFY_WITH_TIMEOUT(!m_report.isEmpty(), 120000);
    Log::setDebug(false);
    // The bridges are filled from the server first, the second in the bridges' own phase; the
    // anchors then fill from their neighbours.
    const QStringList trace = log.debugEntries();
    QStringList fromServer;
    for (const QString &line : trace.filter("Node is moved to completed list ("))
        fromServer << line.section('(', 1).chopped(1);
    QVERIFY2(fromServer.size() >= 2, qPrintable(trace.join('\n')));
    QCOMPARE(QSet<QString>(fromServer.begin(), fromServer.begin() + 2), QSet<QString>(bridges.begin(), bridges.end()));
    auto firstLine = [&trace](const QString &text) {
        for (int i = 0; i < trace.size(); ++i) {
            if (trace.at(i).contains(text))
                return i;
        }
        return -1;
    };
    QVERIFY(firstLine("Pair is found for downloading from neighbor") > firstLine("Node is moved to completed list ("));

    QVERIFY(m_endAction == OTA::Load || m_endAction == OTA::Apply);
    QCOMPARE(m_report.size(), radios.size());
    for (const ReportRow &row : qAsConst(m_report)) {
        const QString what = row.mac + ": " + row.status + ", " + row.before + " -> " + row.after;
        QVERIFY2(row.status == QLatin1String("Updated"), qPrintable(what));
        QVERIFY2(row.before == QLatin1String(SimDemo::FirmwareFrom), qPrintable(what));
        QVERIFY2(row.after == QLatin1String(SimDemo::FirmwareTo), qPrintable(what));
    }
    // The nodes on the server run the new firmware and have dropped their update target.
    for (const QString &mac : qAsConst(radios)) {
        const QJsonObject *node = SimNodes::findNodeByMac(*m_sim->server().state().project(m_projectUid), mac);
        QVERIFY(node);
        const QJsonObject parameters = node->value("parameters").toObject();
        QCOMPARE(parameters.value("fw_str").toString(), QString::fromLatin1(SimDemo::FirmwareTo));
        QCOMPARE(parameters.value("ota_fw").toObject().value("git").toString(), QString("00000000"));
    }
    QTRY_VERIFY(window->findAutoForm() == nullptr);
    QCOMPARE(prompts.pendingAnswers(), 0);
    delete window.data();
}

namespace {
// How deep the brackets of a text nest: 1 for "(status 401)", 2 for "(a (b))".
int bracketDepth(const QString &text)
{
    int depth = 0;
    int deepest = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('('))
            deepest = qMax(deepest, ++depth);
        else if (c == QLatin1Char(')'))
            --depth;
    }
    return deepest;
}
} // namespace

// The server ends every session (kill -USR1) while the anchors' radios load the firmware at
// 28 %. The update stops at once instead of waiting for pages that no longer come, says why on
// its window, which stays inside a 1366 x 768 screen, and reports the radios it did not finish
// as not updated, running the firmware they ran, rather than failed.
void TestOtaDemoUpdate::updateCutByTheServersEndOfTheSession()
{
    const QStringList radios = this->radios();
    QCOMPARE(radios.size(), 21);
    // A radio that gets no page is given up after this many idle polls: more than the test
    // waits, so a run that waited for its transfers once the session ended would not end.
    OTA::AutoTiming timing = OTA::AutoTiming().scaledPeriods(kDivisor);
    timing.transferIdlePolls = 1000000;
    OTAAutoForm::setProcessTiming(timing);
    WindowGeometry::setScreenAreaForTests(QRect(0, 0, 1366, 768));

    ScriptedPrompts prompts;
    QPointer<OTAWindow> window = openWithThePackage(prompts);
    QTest::mouseClick(child<QPushButton>(window, "button_ota_start"), Qt::LeftButton);
    QPointer<OTAAutoForm> form = window->findAutoForm();
    QVERIFY(form);
    // Where the window stood when it grew past the screen's right edge.
    form->move(425, 300);
    auto *bar = child<QProgressBar>(form, "progress_bar");
    auto *action = child<QLabel>(form, "label_action");
    bool ended = false;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            if (!ended && action->text().contains(QLatin1String("Downloading firmware"))
                && bar->value() >= bar->maximum() * 28 / 100) {
                ended = true;
                m_sim->server().endSessions();
            }
            return !m_report.isEmpty();
        }(),
        90000);
    QVERIFY(ended);
    QTRY_VERIFY(m_document->isSessionEnded());

    // Said on the window at once, in brackets that do not nest, the window inside the screen.
    // The stream's notice of the end and the refusal of the next request race each other:
    // whichever comes first stops the run and names why.
    const bool endSaid = m_formAction.contains(QLatin1String("The server ended the session"));
    const bool refusalSaid = m_formAction.startsWith(QLatin1String("The server refused the request: "))
                             && m_formAction.contains(QLatin1String("(status 401)"));
    QVERIFY2(endSaid || refusalSaid, qPrintable(m_formAction));
    QVERIFY2(bracketDepth(m_formAction) <= 1, qPrintable(m_formAction));
    QVERIFY2(QRect(0, 0, 1366, 768).contains(m_formGeometry),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(m_formGeometry.x())
                            .arg(m_formGeometry.y())
                            .arg(m_formGeometry.width())
                            .arg(m_formGeometry.height())));

    // The report: the run was stopped, and no radio failed.
    QCOMPARE(m_endAction, OTA::Abort);
    QVERIFY2(m_reportMessage.startsWith(m_formAction)
                 && m_reportMessage.contains(QLatin1String("21 nodes were not updated")),
             qPrintable(m_reportMessage));
    QCOMPARE(m_reportNotUpdated, QStringLiteral("21"));
    QCOMPARE(m_report.size(), radios.size());
    for (const ReportRow &row : qAsConst(m_report)) {
        const QString what = row.mac + ": " + row.status + ", " + row.before + " -> " + row.after;
        QVERIFY2(row.status == QLatin1String("Not updated"), qPrintable(what));
        QVERIFY2(row.before == QLatin1String(SimDemo::FirmwareFrom), qPrintable(what));
        QVERIFY2(row.after == QLatin1String(SimDemo::FirmwareFrom), qPrintable(what));
    }
    // Closing the report closes the update's window; the firmware window stays.
    QTRY_VERIFY(!form);
    QVERIFY(window);
    QCOMPARE(prompts.pendingAnswers(), 0);
    delete window.data();
}

MORVANDE_TEST_MAIN(TestOtaDemoUpdate)
#include "tst_otademoupdate.moc"
