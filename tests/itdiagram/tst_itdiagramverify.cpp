#include "common/log.h"
#include "common/maskedhistory.h"
#include "itdiagram/itdiagramverifydialog.h"
#include "itdiagram/itdiagramverifyprobes.h"
#include "itdiagram/itdiagramverifythread.h"
#include "support/capturedlog.h"
#include "support/screenchecks.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QMutexLocker>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace ITDiagramVerify;

namespace {

using Adapters = QList<WinAdapters::Adapter>;
using States = QList<int>;

States notRun()
{
    return States{NotRun, NotRun, NotRun, NotRun, NotRun, NotRun, NotRun, NotRun};
}

WinAdapters::Adapter adapter(bool dhcp, const QStringList &dnsServers)
{
    WinAdapters::Adapter record;
    record.name = QStringLiteral("eth0");
    record.up = true;
    record.dhcpEnabled = dhcp;
    record.dnsEnabled = !dnsServers.isEmpty();
    record.dnsServers = dnsServers;
    return record;
}

// The PC and its network as a test wants them: adapters, interfaces and TXT values are given;
// connections go to loopback for real, except to the ports named as refused. Read from the
// check's worker thread, so everything is set before a run starts.
class FakeProbes : public ITDiagramVerifyProbes
{
public:
    Adapters adapterList = {adapter(true, {"10.0.0.1"})};
    QStringList interfaces = {"eth0"};
    QList<QByteArray> textValues = {"Test-anything-OK"};
    bool lookupAnswers = true;
    QList<quint16> refusedPorts = {80, 443};
    quint16 slowPort = 0;  // a connection to it takes slowMs before it is made
    int slowMs = 0;

    QList<WinAdapters::Adapter> adapters() override { return adapterList; }
    QStringList runningInterfaces() override { return interfaces; }
    TextAnswer lookupText(const QString &, int limitMs, const std::function<bool()> &stopped) override
    {
        TextAnswer answer;
        if (!lookupAnswers) {
            // A resolver that never answers: the lookup is given up at its limit, or when the
            // check is stopped.
            QDeadlineTimer limit(limitMs);
            while (!limit.hasExpired() && !stopped())
                QThread::msleep(10);
            answer.error = QStringLiteral("Operation cancelled");
            return answer;
        }
        answer.finished = true;
        answer.values = textValues;
        return answer;
    }
    bool connectTcp(const QString &host, quint16 port, int limitMs, const std::function<bool()> &stopped) override
    {
        if (port == slowPort)
            QThread::msleep(slowMs);
        if (refusedPorts.contains(port))
            return false;
        return ITDiagramVerifyProbes::connectTcp(host, port, limitMs, stopped);
    }
};

// A web server on loopback: answers every request with the body after the delay, or closes
// the connection without a word when the body is empty.
class WebStub : public QTcpServer
{
public:
    WebStub(const QByteArray &body, int delayMs)
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this, body, delayMs] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket, body, delayMs] {
                    QTimer::singleShot(delayMs, socket, [socket, body] {
                        if (!body.isEmpty()) {
                            socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                                          + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                        } else {
                            socket->write("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
                        }
                        socket->disconnectFromHost();
                    });
                });
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(serverPort()); }
};

void setInternetUrls(const QStringList &urls)
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("ITDiagramVerifyThread"));
    settings.setValue(QStringLiteral("dns_test_name"), QStringLiteral("rtls-check.example.test"));
    settings.setValue(QStringLiteral("internet_urls"), urls);
}

// The dialog with its parts found by name.
struct Harness
{
    Harness()
        : dialog(std::make_unique<ITDiagramVerifyDialog>(nullptr))
    {
        QWidget *w = dialog.get();
        address = child<QComboBox>(w, "combo_box_address");
        port = child<QSpinBox>(w, "spin_box_port");
        start = child<QPushButton>(w, "button_start");
        cancel = child<QPushButton>(w, "button_cancel");
        table = child<QTableWidget>(w, "table_details");
        progress = child<QProgressBar>(w, "progress");
        passed = child<QLabel>(w, "label_result_true");
        failed = child<QLabel>(w, "label_result_false");
        note = child<QWidget>(w, "widget_note");
        successNote = child<QLabel>(w, "label_note_success");
        settings = child<QWidget>(w, "group_settings");
    }
    States states() const
    {
        States found;
        for (int row = 0; row < table->rowCount(); ++row)
            found << table->item(row, 0)->data(ITDiagramVerifyDialog::StateRole).toInt();
        return found;
    }
    bool shown(const QWidget *widget) const { return widget->isVisibleTo(dialog.get()); }
    bool ready() const { return start->text() == QLatin1String("Start") && shown(note) && settings->isEnabled(); }
    bool ended() const { return shown(passed) || shown(failed); }
    // Starts a run and waits for its end.
    bool run(const QString &typed)
    {
        address->setEditText(typed);
        start->click();
        return QTest::qWaitFor([this] { return ended(); }, 15000);
    }

    std::unique_ptr<ITDiagramVerifyDialog> dialog;
    QComboBox *address = nullptr;
    QSpinBox *port = nullptr;
    QPushButton *start = nullptr;
    QPushButton *cancel = nullptr;
    QTableWidget *table = nullptr;
    QProgressBar *progress = nullptr;
    QLabel *passed = nullptr;
    QLabel *failed = nullptr;
    QWidget *note = nullptr;
    QLabel *successNote = nullptr;
    QWidget *settings = nullptr;
};

const QString kPortMessage = QStringLiteral(
    "Port %1 on the RTLS server could not be reached, please ensure firewall rules allow connections to the server "
    "on TCP port %1.");

} // namespace

Q_DECLARE_METATYPE(WinAdapters::Adapter)

// Runs in a child process on a virtual screen (TestITDiagramVerify::screenshot starts it).
class ScreenChecks : public QObject
{
    Q_OBJECT
private slots:
    // Arguments: the folder for the picture.
    void finishedRun()
    {
        const QDir folder(screenCheckArguments().value(0));
        FakeProbes probes;
        ITDiagramVerifyProbes::setInstance(&probes);
        WebStub web("reachable", 0);
        setInternetUrls({web.url()});
        QTcpServer refusing;
        QVERIFY(refusing.listen(QHostAddress::LocalHost));
        probes.refusedPorts << refusing.serverPort();
        Harness harness;
        harness.port->setValue(refusing.serverPort());
        harness.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(harness.dialog.get()));
        QVERIFY(harness.run(QStringLiteral("127.0.0.1")));
        QCoreApplication::processEvents();
        QVERIFY(harness.dialog->grab().toImage().save(folder.filePath(QStringLiteral("network_check.png"))));
        QCOMPARE(harness.states(), (States{Success, Success, Success, Success, Error, Warning, Warning, Success}));
        ITDiagramVerifyProbes::setInstance(nullptr);
    }
};

class TestITDiagramVerify : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void formBeforeARun();
    void refusalsStartNothing_data();
    void refusalsStartNothing();
    void passingRun();
    void failingRuns_data();
    void failingRuns();
    void textReplies_data();
    void textReplies();
    void internetWaitsForTheFirstReplyOnly();
    void lookupThatNeverAnswersEndsAtItsLimit();
    void stopLetsTheCheckUnderWayFinish();
    void cancelAndRestart();
    void settingsKeepTheHistory();
    void typedPasswordsStayOutOfTheHistory_data();
    void typedPasswordsStayOutOfTheHistory();
    void aPickedAddressGoesOnlyWithItsSecretTypedAgain();
    void linuxAdapters_data();
    void linuxAdapters();
    void screenshot();

private:
    std::unique_ptr<FakeProbes> m_probes;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<QTcpServer> m_server;
    std::unique_ptr<WebStub> m_web;
};

void TestITDiagramVerify::init()
{
    QSettings().remove(QStringLiteral("ITDiagramVerifyDialog"));
    QSettings().remove(QStringLiteral("ITDiagramVerifyThread"));
    m_probes = std::make_unique<FakeProbes>();
    ITDiagramVerifyProbes::setInstance(m_probes.get());
    m_prompts = std::make_unique<ScriptedPrompts>();
    PromptService::setInstance(m_prompts.get());
    // The location server: a listener on loopback.
    m_server = std::make_unique<QTcpServer>();
    QVERIFY(m_server->listen(QHostAddress::LocalHost));
    m_web = std::make_unique<WebStub>("reachable", 0);
    setInternetUrls({m_web->url()});
    ITDiagramVerifyThread::setLimits(ITDiagramVerifyThread::Limits());
}

void TestITDiagramVerify::cleanup()
{
    ITDiagramVerifyProbes::setInstance(nullptr);
    PromptService::setInstance(nullptr);
    m_prompts.reset();
    m_probes.reset();
    m_server.reset();
    m_web.reset();
    Log::setDebug(false);
}

void TestITDiagramVerify::formBeforeARun()
{
    Harness harness;
    QCOMPARE(harness.dialog->windowTitle(), QStringLiteral("Verify IT Network"));
    QCOMPARE(harness.port->value(), 5800);
    QCOMPARE(harness.port->minimum(), 1);
    QCOMPARE(harness.port->maximum(), 65535);
    QVERIFY(harness.ready());
    QVERIFY(harness.start->isDefault());
    QVERIFY(!harness.shown(harness.progress));
    QVERIFY(!harness.shown(harness.table));
    QVERIFY(!harness.ended());
    QVERIFY(!harness.shown(harness.successNote));
    QVERIFY(!(harness.dialog->windowFlags() & Qt::WindowContextHelpButtonHint));
    const QStringList titles = {"1. Check network link",
                                "2. Check DHCP address assigned",
                                "3. Check DNS server address is available",
                                "4. Check DNS responds to queries",
                                "5. Check RTLS server is reachable",
                                "6. Check port 80 is reachable (http)",
                                "7. Check port 443 is reachable (https)",
                                "8. Check internet connectivity"};
    QCOMPARE(harness.table->rowCount(), titles.size());
    for (int row = 0; row < titles.size(); ++row) {
        QCOMPARE(harness.table->item(row, 0)->text(), titles.at(row));
        QVERIFY(harness.table->item(row, 1)->text().isEmpty());
        QVERIFY(!harness.table->item(row, 0)->icon().isNull());
    }
    QCOMPARE(harness.states(), notRun());
}

void TestITDiagramVerify::refusalsStartNothing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("interfaces");
    QTest::addColumn<QString>("message");
    QTest::newRow("no dot") << QStringLiteral("localhost") << QStringList{"eth0"}
                            << QStringLiteral("IP address or domain name not entered or entered incorrectly!");
    QTest::newRow("two interfaces") << QStringLiteral("10.1.1.1") << QStringList{"eth0", "wlan0"}
                                    << QStringLiteral("The system has 2 network interfaces: \"eth0\", \"wlan0\".\n"
                                                      "Further testing with this configuration is not possible!");
}

void TestITDiagramVerify::refusalsStartNothing()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, interfaces);
    QFETCH(QString, message);
    m_probes->interfaces = interfaces;
    m_prompts->answerMessage(QMessageBox::Ok);
    Harness harness;
    harness.address->setEditText(typed);
    harness.start->click();
    QCOMPARE(m_prompts->calls().size(), 1);
    QCOMPARE(m_prompts->calls().first().text, message);
    QCOMPARE(m_prompts->calls().first().title, QStringLiteral("Verify IT Network"));
    QCOMPARE(m_prompts->calls().first().icon, QMessageBox::Warning);
    QTest::qWait(50);
    QVERIFY(harness.ready());
    QVERIFY(harness.dialog->findChildren<ITDiagramVerifyThread *>().isEmpty());
}

void TestITDiagramVerify::passingRun()
{
    CapturedLog log(true);
    Log::setDebug(true);
    Harness harness;
    harness.port->setValue(m_server->serverPort());
    QVERIFY(harness.run(QStringLiteral("  127.0.0.1  ")));

    QCOMPARE(harness.states(), (States{Success, Success, Success, Success, Success, Warning, Warning, Success}));
    QVERIFY(harness.shown(harness.passed));
    QVERIFY(!harness.shown(harness.failed));
    QVERIFY(harness.shown(harness.successNote));
    QVERIFY(!harness.shown(harness.progress));
    QCOMPARE(harness.start->text(), QStringLiteral("Restart"));
    for (const int port : {80, 443}) {
        const int row = port == 80 ? Http : Https;
        QCOMPARE(harness.table->item(row, 1)->text(),
                 QStringLiteral("The Pellanor web interface could not be reached, please ensure firewall rules allow "
                                "web traffic on TCP port %1.")
                     .arg(port));
    }
    for (const int row : {NetworkLink, ServerPort, Internet})
        QVERIFY(harness.table->item(row, 1)->text().isEmpty());
    // The typed address was trimmed, and is the first of the history.
    QCOMPARE(harness.address->itemText(0), QStringLiteral("127.0.0.1"));

    const QStringList lines = log.debugEntries();
    QVERIFY(lines.contains(QStringLiteral("Start testing server connection:")));
    QVERIFY(lines.contains(QStringLiteral(">>1. Check network link")));
    QVERIFY(lines.contains(QStringLiteral(">>8. Check internet connectivity")));
    QVERIFY(lines.contains(QStringLiteral("       Result = Success")));
    QVERIFY(lines.contains(QStringLiteral("       Result = Warning")));
    QVERIFY(lines.contains(QStringLiteral("DNS lookup: Test-anything-OK")));
}

void TestITDiagramVerify::failingRuns_data()
{
    QTest::addColumn<Adapters>("adapters");
    QTest::addColumn<QList<QByteArray>>("textValues");
    QTest::addColumn<bool>("refuseServer");
    QTest::addColumn<States>("states");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("message");

    const Adapters good = {adapter(true, {"10.0.0.1", "10.0.0.2"})};
    const QList<QByteArray> answer = {"test ok"};
    QTest::newRow("server port refused")
        << good << answer << true << States{Success, Success, Success, Success, Error, Warning, Warning, Success}
        << int(ServerPort) << kPortMessage.arg(5801);
    QTest::newRow("no test answer")
        << good << QList<QByteArray>{"ok test"} << false
        << States{Success, Success, Success, Error, Success, Warning, Warning, Success} << int(DnsQuery)
        << QStringLiteral("Queries to DNS server 10.0.0.1 are not being resolved. Please check that this server is "
                          "configured to respond to clients on this subnet. If the RTLS server was recently "
                          "configured, please run this test again in 30 minutes to allow for hostname propagation.");
    QTest::newRow("no DHCP") << Adapters{adapter(false, {"10.0.0.1"})} << answer << false
                             << States{Success, Error, Success, Success, Success, Warning, Warning, Success}
                             << int(Dhcp)
                             << QStringLiteral("This network does not provide automatic IP assignment via DHCP. "
                                               "Please configure a DHCP server on this subnet. If network access "
                                               "control is enabled on this network, please ensure your laptop is "
                                               "authorized to connect to it.");
    QTest::newRow("no adapters") << Adapters{} << answer << false
                                 << States{Error, Error, Error, Success, Success, Warning, Warning, Success}
                                 << int(NetworkLink)
                                 << QStringLiteral("Your Ethernet cable seems to be disconnected from the network, "
                                                   "please check the physical wiring and re-run this test.");
}

void TestITDiagramVerify::failingRuns()
{
    QFETCH(Adapters, adapters);
    QFETCH(QList<QByteArray>, textValues);
    QFETCH(bool, refuseServer);
    QFETCH(States, states);
    QFETCH(int, row);
    QFETCH(QString, message);
    m_probes->adapterList = adapters;
    m_probes->textValues = textValues;
    Harness harness;
    if (refuseServer) {
        harness.port->setValue(5801);
        m_probes->refusedPorts << 5801;
    } else {
        harness.port->setValue(m_server->serverPort());
    }
    QVERIFY(harness.run(QStringLiteral("127.0.0.1")));

    QCOMPARE(harness.states(), states);
    QVERIFY(harness.shown(harness.failed));
    QVERIFY(!harness.shown(harness.passed));
    QVERIFY(!harness.shown(harness.successNote));
    QCOMPARE(harness.table->item(row, 1)->text(), message);
    // The tool tip keeps the message's line breaks.
    QCOMPARE(harness.table->item(row, 0)->toolTip().replace(QStringLiteral("<br>"), QStringLiteral(" ")), message);
    QVERIFY(harness.table->item(row, 0)->toolTip().contains(QStringLiteral("<br>")));
}

void TestITDiagramVerify::textReplies_data()
{
    QTest::addColumn<QList<QByteArray>>("values");
    QTest::addColumn<bool>("found");
    QTest::newRow("blank inside") << QList<QByteArray>{"test ok"} << true;
    QTest::newRow("letter case") << QList<QByteArray>{"TEST-42-Ok"} << true;
    QTest::newRow("blanks around") << QList<QByteArray>{"  testok  "} << true;
    QTest::newRow("cut at NUL") << QList<QByteArray>{QByteArray("testok\0junk", 11)} << true;
    QTest::newRow("later value") << QList<QByteArray>{"v=spf1", "", "test: ok"} << true;
    QTest::newRow("full stop after") << QList<QByteArray>{"test ok."} << false;
    QTest::newRow("words swapped") << QList<QByteArray>{"ok test"} << false;
    QTest::newRow("none") << QList<QByteArray>{} << false;
}

void TestITDiagramVerify::textReplies()
{
    QFETCH(QList<QByteArray>, values);
    QFETCH(bool, found);
    CapturedLog log(true);
    Log::setDebug(true);
    QCOMPARE(ITDiagramVerifyThread::parseTextReply(values), found);
    QCOMPARE(log.debugEntries().contains(QStringLiteral("DNS lookup: right text message not found")), !found);
}

void TestITDiagramVerify::internetWaitsForTheFirstReplyOnly()
{
    // The first to answer has nothing to give; the second would have data, later.
    WebStub empty("", 0);
    WebStub late("reachable", 800);
    setInternetUrls({empty.url(), late.url()});
    ITDiagramVerifyThread worker(nullptr, QStringLiteral("127.0.0.1"), m_server->serverPort());
    QSignalSpy finished(&worker, &ITDiagramVerifyThread::ItemFinished);
    QSignalSpy done(&worker, &ITDiagramVerifyThread::ProcessFinished);
    worker.start();
    QVERIFY(done.wait(15000));
    QCOMPARE(finished.last(), (QVariantList{int(Internet), int(Warning)}));
}

void TestITDiagramVerify::lookupThatNeverAnswersEndsAtItsLimit()
{
    ITDiagramVerifyThread::Limits limits;
    limits.dnsMs = 200;
    ITDiagramVerifyThread::setLimits(limits);
    m_probes->lookupAnswers = false;
    CapturedLog log(true);
    Log::setDebug(true);
    ITDiagramVerifyThread worker(nullptr, QStringLiteral("127.0.0.1"), m_server->serverPort());
    QSignalSpy finished(&worker, &ITDiagramVerifyThread::ItemFinished);
    QSignalSpy done(&worker, &ITDiagramVerifyThread::ProcessFinished);
    worker.start();
    QVERIFY(done.wait(15000));
    QCOMPARE(finished.at(DnsQuery), (QVariantList{int(DnsQuery), int(Error)}));
    QVERIFY(log.debugEntries().contains(QStringLiteral("DNS lookup: Operation cancelled")));
}

void TestITDiagramVerify::stopLetsTheCheckUnderWayFinish()
{
    m_probes->slowPort = m_server->serverPort();
    m_probes->slowMs = 400;
    ITDiagramVerifyThread worker(nullptr, QStringLiteral("127.0.0.1"), m_server->serverPort());
    QSignalSpy started(&worker, &ITDiagramVerifyThread::ItemStarted);
    QSignalSpy finished(&worker, &ITDiagramVerifyThread::ItemFinished);
    QSignalSpy done(&worker, &ITDiagramVerifyThread::ProcessFinished);
    connect(&worker, &ITDiagramVerifyThread::ItemStarted, &worker,
            [&worker](int row) {
                if (row == ServerPort)
                    worker.stop();
            },
            Qt::DirectConnection);
    worker.start();
    QVERIFY(done.wait(15000));
    QCOMPARE(started.last().first().toInt(), int(ServerPort));
    QCOMPARE(finished.last(), (QVariantList{int(ServerPort), int(Success)}));
    QVERIFY(worker.isBreak());
}

void TestITDiagramVerify::cancelAndRestart()
{
    m_probes->slowPort = m_server->serverPort();
    m_probes->slowMs = 500;
    Harness harness;
    harness.dialog->show();
    harness.port->setValue(m_server->serverPort());
    harness.address->setEditText(QStringLiteral("127.0.0.1"));
    harness.start->click();
    QTRY_COMPARE_WITH_TIMEOUT(harness.states().value(ServerPort), int(InProgress), 10000);
    QVERIFY(!harness.start->isEnabled());
    QCOMPARE(harness.start->text(), QStringLiteral("Restart"));

    // Cancel waits for the row under way and returns to the settings; nothing more arrives.
    harness.cancel->click();
    QVERIFY(harness.ready());
    QVERIFY(harness.dialog->isVisible());
    QTest::qWait(200);
    QCOMPARE(harness.states(), notRun());
    QVERIFY(!harness.ended());
    // A second Cancel closes the dialog.
    harness.cancel->click();
    QVERIFY(!harness.dialog->isVisible());
    QCOMPARE(harness.dialog->result(), int(QDialog::Rejected));

    // After a run, Restart shows the settings without starting; Start then runs on a clean table.
    m_probes->slowMs = 0;
    harness.dialog->show();
    QVERIFY(harness.run(QStringLiteral("127.0.0.1")));
    harness.start->click();
    QVERIFY(harness.ready());
    QCOMPARE(harness.states(), notRun());
    QVERIFY(harness.dialog->findChildren<ITDiagramVerifyThread *>().isEmpty());
    QVERIFY(harness.run(QStringLiteral("127.0.0.1")));
    QVERIFY(harness.shown(harness.passed));
}

void TestITDiagramVerify::settingsKeepTheHistory()
{
    QStringList stored;
    for (int i = 0; i < 60; ++i)
        stored << QStringLiteral(" host%1.site.lan ").arg(i);
    stored.insert(3, QStringLiteral(".lan"));
    stored.insert(5, QStringLiteral("nodot"));
    {
        QSettings settings;
        settings.beginGroup(QStringLiteral("ITDiagramVerifyDialog"));
        settings.setValue(QStringLiteral("values"), stored);
        settings.setValue(QStringLiteral("geometry"), QByteArray("not a geometry"));
    }
    {
        Harness harness;
        QCOMPARE(harness.address->currentText(), stored.first());
        QCOMPARE(harness.port->value(), 5800);
        harness.port->setValue(6000);
        // A run puts the address first.
        harness.port->setValue(m_server->serverPort());
        QVERIFY(harness.run(QStringLiteral("10.9.8.7")));
    }
    const QStringList written =
        QSettings().value(QStringLiteral("ITDiagramVerifyDialog/values")).toStringList();
    QCOMPARE(written.first(), QStringLiteral("10.9.8.7"));
    QCOMPARE(written.value(1), QStringLiteral("host0.site.lan"));
    QVERIFY(!written.contains(QStringLiteral(".lan")));
    QVERIFY(!written.contains(QStringLiteral("nodot")));
    // Of the first fifty entries, the two without a usable dot are dropped.
    QCOMPARE(written.size(), 48);
    Harness again;
    QCOMPARE(again.port->value(), 5800);
    QCOMPARE(again.address->currentText(), QStringLiteral("10.9.8.7"));
}

// An address typed with a password runs as typed; the list, the settings file and what an
// earlier version stored in the clear keep it masked.
void TestITDiagramVerify::typedPasswordsStayOutOfTheHistory_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("listed");
    QTest::newRow("web address") << "http://admin:hunter2@10.0.0.5" << "http://admin:***@10.0.0.5";
    QTest::newRow("with a port and a path") << "https://ops:hunter2@rtls.kelstane.example:8443/api"
                                            << "https://ops:***@rtls.kelstane.example:8443/api";
    QTest::newRow("query token") << "rtls.kelstane.example/?token=Zq9hunter2X" << "rtls.kelstane.example/?token=***";
}

void TestITDiagramVerify::typedPasswordsStayOutOfTheHistory()
{
    QFETCH(QString, typed);
    QFETCH(QString, listed);
    QSettings().setValue(QStringLiteral("ITDiagramVerifyDialog/values"),
                         QStringList{QStringLiteral("http://old:hunter2old@10.1.1.1"), QStringLiteral("10.2.2.2")});
    {
        Harness harness;
        QCOMPARE(harness.address->itemText(0), QStringLiteral("http://old:***@10.1.1.1"));
        harness.port->setValue(m_server->serverPort());
        QVERIFY(harness.run(typed));
        QCOMPARE(harness.address->itemText(0), listed);
        QCOMPARE(harness.address->currentText(), typed);
    }
    QCOMPARE(QSettings().value(QStringLiteral("ITDiagramVerifyDialog/values")).toStringList(),
             QStringList({listed, QStringLiteral("http://old:***@10.1.1.1"), QStringLiteral("10.2.2.2")}));
    QSettings().sync();
    QFile file(QSettings().fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    QVERIFY(!stored.contains("hunter2"));
}

// Picked from the history, the address holds the mask where its password was: the mask is
// selected, and a run with it still there is refused with the reason.
void TestITDiagramVerify::aPickedAddressGoesOnlyWithItsSecretTypedAgain()
{
    QSettings().setValue(QStringLiteral("ITDiagramVerifyDialog/values"),
                         QStringList{QStringLiteral("10.2.2.2"), QStringLiteral("http://admin:***@127.0.0.1")});
    Harness harness;
    harness.port->setValue(m_server->serverPort());
    harness.dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(harness.dialog.get()));
    harness.address->setFocus();
    QTest::keyClick(harness.address, Qt::Key_Down);
    QCOMPARE(harness.address->currentText(), QStringLiteral("http://admin:***@127.0.0.1"));
    QCOMPARE(harness.address->lineEdit()->selectedText(), QStringLiteral("***"));

    m_prompts->answerMessage(QMessageBox::Ok);
    harness.start->click();
    QCOMPARE(m_prompts->calls().size(), 1);
    QCOMPARE(m_prompts->calls().first().text, MaskedHistory::refusalText());
    QCOMPARE(m_prompts->calls().first().title, QStringLiteral("Verify IT Network"));
    QVERIFY(harness.ready());
    QVERIFY(harness.dialog->findChildren<ITDiagramVerifyThread *>().isEmpty());

    QTest::keyClicks(harness.address->lineEdit(), QStringLiteral("hunter2"));
    QVERIFY(harness.run(harness.address->currentText()));
    QCOMPARE(harness.address->itemText(0), QStringLiteral("http://admin:***@127.0.0.1"));
    QCOMPARE(harness.address->count(), 2);
}

void TestITDiagramVerify::linuxAdapters_data()
{
    QTest::addColumn<QString>("resolvConf");
    QTest::addColumn<QString>("resolvedConf");
    QTest::addColumn<QString>("leaseFile");
    QTest::addColumn<QByteArray>("leaseText");
    QTest::addColumn<QStringList>("servers");
    QTest::addColumn<bool>("dhcp");
    QTest::newRow("resolv.conf, networkd lease")
        << QStringLiteral("# generated\nnameserver 10.0.0.1\nnameserver 10.0.0.2\nsearch site.lan\n") << QString()
        << QStringLiteral("run/systemd/netif/leases/2") << QByteArray("ADDRESS=10.0.0.50\n")
        << QStringList{"10.0.0.1", "10.0.0.2"} << true;
    QTest::newRow("resolved stub") << QStringLiteral("nameserver 127.0.0.53\noptions edns0\n")
                                   << QStringLiteral("nameserver 192.168.1.1\n")
                                   << QStringLiteral("var/lib/dhcp/dhclient.leases")
                                   << QByteArray("lease {\n  interface \"eth0\";\n}\n")
                                   << QStringList{"192.168.1.1"} << true;
    QTest::newRow("lease of another interface")
        << QStringLiteral("nameserver 10.0.0.1\n") << QString() << QStringLiteral("var/lib/dhcp/dhclient.leases")
        << QByteArray("lease {\n  interface \"wlan0\";\n}\n") << QStringList{"10.0.0.1"} << false;
    QTest::newRow("NetworkManager lease, no servers")
        << QStringLiteral("# nothing\n") << QString()
        << QStringLiteral("var/lib/NetworkManager/internal-1234-eth0.lease") << QByteArray("ADDRESS=10.0.0.9\n")
        << QStringList{} << true;
}

void TestITDiagramVerify::linuxAdapters()
{
    QFETCH(QString, resolvConf);
    QFETCH(QString, resolvedConf);
    QFETCH(QString, leaseFile);
    QFETCH(QByteArray, leaseText);
    QFETCH(QStringList, servers);
    QFETCH(bool, dhcp);
    const QDir root(TestEnvironment::makeTempDir(QStringLiteral("root")));
    const auto write = [&root](const QString &path, const QByteArray &text) {
        QVERIFY(root.mkpath(QFileInfo(root.filePath(path)).path()));
        QFile file(root.filePath(path));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write(QStringLiteral("etc/resolv.conf"), resolvConf.toUtf8());
    if (!resolvedConf.isEmpty())
        write(QStringLiteral("run/systemd/resolve/resolv.conf"), resolvedConf.toUtf8());
    write(leaseFile, leaseText);

    const WinAdapters::Adapter found = WinAdapters::readLinuxAdapter(root.path(), QStringLiteral("eth0"), 2);
    QCOMPARE(found.dnsServers, servers);
    QCOMPARE(found.dnsEnabled, !servers.isEmpty());
    QCOMPARE(found.dhcpEnabled, dhcp);
}

void TestITDiagramVerify::screenshot()
{
    const QString folder = shotsFolder();
    bool skipped = false;
    const QString failure = runScreenCheck(QSize(1024, 900), QStringLiteral("finishedRun"), folder, &skipped);
    if (skipped)
        QSKIP(qPrintable(failure));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(!QImage(QDir(folder).filePath(QStringLiteral("network_check.png"))).isNull());
}

namespace {
int runChecks(const QString &arguments)
{
    ScreenChecks checks;
    return runScreenChecks(checks, arguments);
}
} // namespace

MORVANDE_TEST_MAIN_WITH_CHILD(TestITDiagramVerify, runChecks)
#include "tst_itdiagramverify.moc"
