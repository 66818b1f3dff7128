/*
 * Checks simulated sniffer traffic at three depths: text handed straight to the line parser, the
 * same kind of text sent over a serial path into the console widget, and a separate process opened
 * as a serial port. The first two tests share one server fixture and one document, both prepared
 * in initTestCase. Traffic is generated from the server's project, while the expected exchanges
 * are read from the document downloaded from that server. Both sides are reduced to sets of
 * strings, so order and repeats do not affect the comparison.
 */
#include "app/vornsetting.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/nodeparameters.h"
#include "document/nodesmodel.h"
#include "document/tdoamodel.h"
#include "document/tdoascheduleitem.h"
#include "document/tdoascheduleview.h"
#include "document/trackableobject.h"
#include "network/networkmanager.h"
#include "simserver/simdemo.h"
#include "simserver/simserver.h"
#include "simserver/simsniffer.h"
#include "simserver/simsniffertraffic.h"
#include "sniffer/serialportdialog.h"
#include "sniffer/serialportparser.h"
#include "sniffer/serialportwidget.h"
#include "storage/downloadtransfer.h"
#include "support/currentdocumentreset.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "support/transferrun.h"

#include <QJsonArray>
#include <QProcess>
#include <QPushButton>
#include <QSerialPort>
#include <QSet>
#include <QSettings>
#include <QtTest>

#include <memory>

namespace {

// Upper limit in milliseconds for the waits; a polling wait ends as soon as its condition holds.
const int kWaitMs = 10000;

// An exchange as the sniffer console meets it: "source -> destination @ slot", the nodes by
// their short addresses (four lower-case hexadecimal digits).
using Exchange = QString;

// Expected and observed exchanges are both built here, so equal text means the same exchange:
// "01ab", "02cd" and 3 give "01ab -> 02cd @ 3". Case is not normalised, so callers must pass
// lower-case addresses.
Exchange exchange(const QString &source, const QString &destination, int slot)
{
    return QStringLiteral("%1 -> %2 @ %3").arg(source, destination).arg(slot);
}

} // namespace

// The simulated radio sniffer on the demo site, heard through the project's own line parser
// and sniffer console, and run as the program a user starts.
class TestSimSniffer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void parserReadsEveryFrame();
    void consoleShowsTheDemoSite();
    void programOpensATerminalAndAnswersTheProbe();

private:
    // The connectors the demo's anchors report running, by their nodes' short addresses.
    QSet<Exchange> reportedExchanges() const;

    // Must outlive m_document, which is bound to its server; members are destroyed in reverse
    // order, so the document goes first.
    std::unique_ptr<SimFixture> m_sim;
    // Identifier returned by seedDemo, used both to bind the document and to look up the server's
    // project.
    QString m_demo;
    std::unique_ptr<Document> m_document;
};

// Seeding comes before binding and downloading because the document is bound by the identifier
// that seeding returns. A failed check here makes QtTest skip the test functions.
void TestSimSniffer::initTestCase()
{
    registerDocumentMetaTypes();
    NetworkManager::GetInstance();
    // Drops settings stored under this key, so that an earlier run cannot influence the console.
    QSettings().remove(QStringLiteral("SerialPortWidget"));
    m_sim = std::make_unique<SimFixture>();
    QVERIFY(m_sim->start());
    m_demo = m_sim->server().seedDemo();
    m_document = std::make_unique<Document>();
    m_sim->bindDemoDocument(m_document.get(), m_demo);
    DownloadTransfer download(m_document.get());
    QVERIFY(runTransfer(&download).ok);
    m_document->setLoadFromServer();
}

// The manager lets go of the document before it is destroyed, so no dangling current document
// remains; the server fixture goes last.
void TestSimSniffer::cleanupTestCase()
{
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    m_document.reset();
    m_sim.reset();
}

// Reads each anchor node's "tdoa_schedule" parameter as a JSON array of entries with "addr" and
// "slot". A value that is not an array yields no entries, and duplicates collapse in the set.
QSet<Exchange> TestSimSniffer::reportedExchanges() const
{
    QSet<Exchange> exchanges;
    for (const Anchor *anchor : m_document->getNodesModel()->getAnchors()) {
        const DataNode *node = anchor->getChildNode();
        if (!node)
            continue;
        const QJsonArray schedule = NodeParameters::jsonValue(node->getParameters()->value("tdoa_schedule")).toArray();
        for (const QJsonValue &entry : schedule) {
            exchanges.insert(exchange(node->getHexAddress().toLower(),
                                      entry.toObject().value("addr").toString().toLower(),
                                      entry.toObject().value("slot").toInt()));
        }
    }
    return exchanges;
}

// Every frame line is a message the parser recognises; the link quality of every anchor and
// tag of the demo is heard, and every connector its anchors report runs as an exchange that
// the parser pairs, in the reported slot.
void TestSimSniffer::parserReadsEveryFrame()
{
    SimSnifferTraffic traffic(*m_sim->server().state().project(m_demo));
    QString text;
    // Both rounds come from one generator and reach the parser as a single text.
    for (int round = 0; round < 2; ++round)
        text += QString::fromLatin1(traffic.nextRound().join());
    SerialPortParser parser(nullptr);
    // The spies must be attached before the text is fed in, since the results are checked straight
    // afterwards without waiting.
    QSignalSpy raw(&parser, &SerialPortParser::PackRaw);
    QSignalSpy qualities(&parser, &SerialPortParser::PackLQI);
    QSignalSpy exchanges(&parser, &SerialPortParser::PackTDOA);
    parser.onIncomingData(text);

    // One raw signal is expected per newline, so a dropped or split line changes the count.
    QCOMPARE(raw.size(), text.count('\n'));
    for (const QList<QVariant> &line : qAsConst(raw))
        QVERIFY2(line.at(2).toBool(), qPrintable(line.at(0).toString()));

    const NodesModel *nodes = m_document->getNodesModel();
    QSet<QString> heard;
    for (const QList<QVariant> &record : qAsConst(qualities)) {
        const QVariantMap map = record.at(0).toMap();
        const DataNode *node = SerialPortWidget::findNode(nodes, map.value("src_mac").toString());
        QVERIFY2(node && node->parent(), qPrintable(map.value("src_mac").toString()));
        QVERIFY(map.value("lqi").toInt() > 0 && map.value("lqi").toInt() <= 255);
        // The node's own MAC is stored rather than the address in the record, so that this set has
        // the same form as the placed one.
        heard.insert(node->getMac());
    }
    QSet<QString> placed;
    for (const Anchor *anchor : nodes->getAnchors()) {
        if (anchor->getChildNode())
            placed.insert(anchor->getChildNode()->getMac());
    }
    for (const TrackableObject *trackable : nodes->getAllTracks()) {
        if (trackable->getChildNode())
            placed.insert(trackable->getChildNode()->getMac());
    }
    // Equality works both ways: a placed node that stays silent fails, and so does a heard node
    // that is not attached to an anchor or trackable.
    QCOMPARE(heard, placed);

    QSet<Exchange> paired;
    for (const QList<QVariant> &pair : qAsConst(exchanges)) {
        const QVariantMap first = pair.at(0).toMap();
        // The first half of a pair names the exchange; the second only has to be present.
        QVERIFY(!pair.at(1).toMap().isEmpty());
        paired.insert(exchange(first.value("src_mac").toString(), first.value("dst_mac").toString(),
                               first.value("slot_no").toInt()));
    }
    // Without this check, two empty sets would compare equal and the test would pass on no
    // exchanges.
    QVERIFY(!paired.isEmpty());
    QCOMPARE(paired, reportedExchanges());
}

// Fed by the simulated sniffer, the console marks every demo anchor with its link quality and
// shows each reported connector in the live schedule, its slot as the number it is.
void TestSimSniffer::consoleShowsTheDemoSite()
{
    SimSniffer sniffer;
    QVERIFY(sniffer.isOpen());
    VornSetting::getInstance()->insert(QLatin1String(SerialPortDialog::SettingKey),
                                       QVariantMap{{"serial_port", sniffer.slavePath()}, {"baud_rate", 1000000}});
    // Stands in for the port dialog with an accepted choice, so the start click needs no user.
    SerialPortWidget::setPortDialogRunner([](QWidget *, bool, const QString &, const QString &) {
        SerialPortWidget::PortChoice choice;
        choice.accepted = true;
        return choice;
    });
    CurrentDocumentReset reset;
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    SerialPortWidget console;
    console.findChild<QPushButton *>("button_start")->click();
    QVERIFY(console.getShowMode());

    SimSnifferTraffic traffic(*m_sim->server().state().project(m_demo));
    QVERIFY(sniffer.write(traffic.nextRound().join()));
    const QList<Anchor *> anchors = m_document->getNodesModel()->getAnchors();
    // Polling runs the event loop, which lets the console read the port. Anchors without a node
    // are passed over.
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(anchors.cbegin(), anchors.cend(),
                                         [](const Anchor *anchor) {
                                             return !anchor->getChildNode()
                                                    || anchor->value("debug_info").toMap().value("lqi").toInt() > 0;
                                         }),
                             kWaitMs);

    // Rebuilt on every poll. Addresses come from the "alive" data but the slot from the item, so
    // an item without that data gives " ->  @ 3" and keeps the comparison failing until it is
    // filled.
    const auto shownExchanges = [this] {
        QSet<Exchange> shown;
        for (const TDOAScheduleItem *item : *m_document->getTDOAModel()->getScheduleView()) {
            const QVariantMap alive = item->value("alive").toMap();
            shown.insert(exchange(alive.value("src_mac").toString(), alive.value("dst_mac").toString(),
                                  item->getSlotNumber()));
        }
        return shown;
    };
    QTRY_COMPARE_WITH_TIMEOUT(shownExchanges(), reportedExchanges(), kWaitMs);
    // Checks the displayed text, not the number compared above: "3" passes, while an empty string
    // or "-1" fails.
    for (const TDOAScheduleItem *item : *m_document->getTDOAModel()->getScheduleView())
        QVERIFY2(QRegularExpression("^[0-9]+$").match(item->getSlot()).hasMatch(), qPrintable(item->getSlot()));

    console.findChild<QPushButton *>("button_stop")->click();
    // The runner is set through a static call and would outlast the console, so an empty one
    // replaces it.
    SerialPortWidget::setPortDialogRunner({});
}

// The program prints the path of its terminal; on that path it answers the port filter's
// probe like a sniffer and prints frames.
void TestSimSniffer::programOpensATerminalAndAnswersTheProbe()
{
    QProcess program;
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/morvande-simsniffer"),
                  {QStringLiteral("--interval"), QStringLiteral("50")});
    QVERIFY(program.waitForStarted(kWaitMs));
    // Waits for a complete line, so that readLine cannot return half of the announcement.
    QTRY_VERIFY_WITH_TIMEOUT(program.canReadLine(), 60000);
    const QString announced = QString::fromLocal8Bit(program.readLine());
    // The path must start with a slash and contain no whitespace: "Simulated sniffer on
    // /dev/pts/3" captures "/dev/pts/3".
    const QRegularExpressionMatch path = QRegularExpression("^Simulated sniffer on (/\\S+)\n").match(announced);
    QVERIFY2(path.hasMatch(), qPrintable(announced));

    QSerialPort port(path.captured(1));
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
    port.write("stat");
    QByteArray heard;
    // Each poll appends what has arrived and then searches the whole buffer, so a reply split
    // across reads is still found. Both the probe's answer and a frame must appear.
    QTRY_VERIFY_WITH_TIMEOUT((heard += port.readAll(), heard.contains("@dw3000 stat:") && heard.contains("#URX r=")),
                             kWaitMs);
    port.close();
    program.terminate();
    QVERIFY(program.waitForFinished(kWaitMs));
    // The program has to end with code zero after being asked to terminate.
    QCOMPARE(program.exitCode(), 0);
}

MORVANDE_TEST_MAIN(TestSimSniffer)
#include "tst_simsniffer.moc"
