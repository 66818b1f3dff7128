#include "common/log.h"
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
    void automaticUpdateOfTheAnchors();

private:
    std::unique_ptr<SimFixture> m_sim;
    std::unique_ptr<Document> m_document;
    QString m_projectUid;
    QStringList m_firmware; // the image and the package the demo wrote
    QList<ReportRow> m_report;
    OTA::eAction m_endAction = OTA::Load;
};

void TestOtaDemoUpdate::initTestCase()
{
    registerDocumentMetaTypes();
    NetworkManager::GetInstance();
    QSettings().remove(QLatin1String(OTAWindow::kSettingsGroup));
    m_sim = std::make_unique<SimFixture>();
    QVERIFY(m_sim->start());
    SimServer &server = m_sim->server();
    m_projectUid = server.seedDemo();
    // The tags' walks play no part here; the position tick drives the neighbours' transfers.
    server.nodes()->clearMovingTags();
    server.nodes()->setAnswerDelayMs(5);
    server.nodes()->setPositionIntervalMs(20);

    QString error;
    m_firmware = SimDemo::writeFirmware(TestEnvironment::makeTempDir("demo-firmware"), &error);
    QVERIFY2(m_firmware.size() == 2, qPrintable(error));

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
        child<QPushButton>(&report, "button_close")->click();
        return report.getCommand();
    });
}

void TestOtaDemoUpdate::cleanupTestCase()
{
    OTAAutoForm::setReportRunner({});
    OTAAutoForm::setProcessTiming(OTA::AutoTiming());
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    m_document.reset();
    m_sim.reset();
}

void TestOtaDemoUpdate::automaticUpdateOfTheAnchors()
{
    // The anchors' radios: the WIN nodes, twenty on anchors (bridges among them) and a spare.
    QStringList radios;
    QStringList bridges;
    for (DataNode *node : m_document->getNodesModel()->getAllNodes()) {
        if (node->getType() != QLatin1String("WIN"))
            continue;
        radios << node->getMac();
        if (node->value("parent_mac_address").toString() == node->getMac())
            bridges << node->getMac();
    }
    radios.sort();
    QCOMPARE(radios.size(), 21);
    QCOMPARE(bridges.size(), 2);

    QPointer<OTAWindow> window = new OTAWindow(nullptr);
    window->show();
    ScriptedPrompts prompts;
    prompts.answerOpenFile(m_firmware.value(1));
    QTest::mouseClick(child<QToolButton>(window, "button_firmware"), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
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

MORVANDE_TEST_MAIN(TestOtaDemoUpdate)
#include "tst_otademoupdate.moc"
