/*
 * Tests the server discovery dialog against sockets on this machine: a UDP responder takes its
 * broadcasts and sends answers back, and an HTTP and an HTTPS server take the probes that follow.
 * An answer leads to probes of the addresses it points to, and a server that replies to a probe
 * appears in the list, from which the user picks the result. The responder must exist before the
 * dialog, which is given its port. Both are made anew for each test, while the two servers and the
 * logged-in project are shared, so their request logs are cleared in between.
 */
#include "document/document.h"
#include "document/documentsmanager.h"
#include "network/apibase.h"
#include "network/networkmanager.h"
#include "project/serverdiscoverydialog.h"
#include "support/scriptedprompts.h"
#include "support/simfixture.h"
#include "support/simtls.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
// The length is given because the datagram ends in a zero byte: 8 characters and the zero make 9.
// Without it the array would stop before the zero.
const QByteArray kDiscovery("Vorn-KTV\0", 9);

// A server's discovery answer: size bytes with the IPv4 address in bytes 9 to 12.
QByteArray answer(int size, quint32 address)
{
    QByteArray bytes(size, '\x5a');
    // The last address byte is at index 9 + 3 = 12, so at least 13 bytes are needed. Shorter
    // answers hold only filler.
    if (size >= 13) {
        // Highest byte first: for 0x7f000001 the shifts 24, 16, 8 and 0 put 127, 0, 0 and 1 into
        // bytes 9 to 12.
        for (int i = 0; i < 4; ++i)
            bytes[9 + i] = char((address >> (24 - 8 * i)) & 0xff);
    }
    return bytes;
}

constexpr quint32 kLoopback = 0x7f000001;   // 127.0.0.1, where the responder sends from
constexpr quint32 kOtherHost = 0x7f000002;  // 127.0.0.2: no server there
constexpr quint32 kMarkerHost = 0x7f000009; // 127.0.0.9: ends a burst of answers

// Listens where the dialog broadcasts and answers to wherever the datagram came from.
class Responder : public QObject
{
public:
    // One datagram with the time it came. The last two fields are for the test's hook to fill with
    // the state of the dialog at that moment; without a hook they stay -1 and false.
    struct Received
    {
        QByteArray data;
        qint64 atMs;
        int progress;
        bool retryEnabled;
    };

    Responder()
    {
        // Port 0 lets the system choose a free one, which the dialog is then told through port().
        m_socket.bind(QHostAddress(QHostAddress::LocalHost), 0);
        m_clock.start();
        connect(&m_socket, &QUdpSocket::readyRead, this, [this] {
            // Several datagrams may be waiting behind one readyRead, so all of them are read
            // before returning.
            while (m_socket.hasPendingDatagrams()) {
                QHostAddress from;
                quint16 port = 0;
                QByteArray data(int(m_socket.pendingDatagramSize()), '\0');
                m_socket.readDatagram(data.data(), data.size(), &from, &port);
                m_dialogPort = port;
                Received received{data, m_clock.elapsed(), -1, false};
                // The hook runs before the datagram is appended. It can therefore still change the
                // record, and received() is empty while the first one is handled.
                if (onReceived)
                    onReceived(received);
                m_received.append(received);
            }
        });
    }

    quint16 port() const { return m_socket.localPort(); }
    const QList<Received> &received() const { return m_received; }
    void send(const QByteArray &data, quint16 port) { m_socket.writeDatagram(data, QHostAddress::LocalHost, port); }

    std::function<void(Received &)> onReceived;

private:
    QUdpSocket m_socket;
    QElapsedTimer m_clock;
    QList<Received> m_received;
    quint16 m_dialogPort = 0;
};

// Gives the texts in the order of the list. That order depends on which server replied first, so
// tests sort it or search it.
QStringList listed(QWidget *dialog)
{
    QStringList texts;
    auto *list = child<QListWidget>(dialog, "list");
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

QPushButton *button(QWidget *dialog, QDialogButtonBox::StandardButton which)
{
    return child<QDialogButtonBox>(dialog, "buttons")->button(which);
}
}

class TestServerDiscoveryDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_plain.start());
        QString error;
        const QSslConfiguration tls = SimTls::selfSigned(&error);
        // Skipping here skips the whole class, since nearly every test counts on an HTTPS server
        // that answers.
        if (tls.localCertificate().isNull())
            QSKIP(qPrintable("no TLS server for the HTTPS probes: " + error));
        m_tls.setTlsConfiguration(tls);
        QVERIFY(m_tls.listen());
        // The open project is logged in: its headers must never go out with a probe.
        m_document = new Document(this);
        m_plain.bindDocument(m_document);
        DocumentsManager::Instance()->setCurrentDocument(m_document);
    }

    void cleanupTestCase()
    {
        // The document belongs to this object and goes with it, so the manager must let go of it
        // first.
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
    }

    void init()
    {
        m_plain.server().clearRequestLog();
        m_tls.clearRequestLog();
        m_responder = std::make_unique<Responder>();
        // The dialog broadcasts to the responder on loopback instead of the real network, and
        // probes the ports of the two test servers instead of 80 and 443. Tests ask receivePort()
        // for the port that answers must be sent to.
        m_dialog = std::make_unique<ServerDiscoveryDialog>(nullptr, QHostAddress(QHostAddress::LocalHost),
                                                           m_responder->port(), 0, m_plain.server().port(),
                                                           m_tls.port());
        m_dialog->show();
    }

    void cleanup()
    {
        // Taken down before the responder, in the reverse order of init().
        m_dialog.reset();
        m_responder.reset();
    }

    void sweepBroadcastsFiveTimesASecondApart()
    {
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Server discovery"));
        auto *progress = child<QProgressBar>(m_dialog.get(), "progress");
        QVERIFY(!progress->isVisible());
        // Notes the progress and the Retry button at the moment each broadcast arrives, as both
        // have changed again by the end of the sweep.
        m_responder->onReceived = [&](Responder::Received &received) {
            received.progress = progress->isVisible() ? progress->value() : -1;
            received.retryEnabled = button(m_dialog.get(), QDialogButtonBox::Retry)->isEnabled();
            // True only for the first broadcast, so one answer is sent for the whole sweep. It
            // gives the list the two entries that the second sweep must keep.
            if (m_responder->received().isEmpty())
                m_responder->send(answer(15, kLoopback), m_dialog->receivePort());
        };
        m_dialog->start();
        QVERIFY(progress->isVisible());
        QCOMPARE(progress->maximum(), 5);
        // Five broadcasts a second apart take about four seconds, so the wait is longer than the
        // usual five to leave room on a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(m_responder->received().size(), 5, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(button(m_dialog.get(), QDialogButtonBox::Retry)->isEnabled(), 3000);
        QVERIFY(!progress->isVisible());
        // Counted again after the sweep has ended, so that a sixth broadcast before Retry is
        // enabled would be noticed.
        QCOMPARE(m_responder->received().size(), 5);
        for (int i = 0; i < 5; ++i) {
            const Responder::Received &received = m_responder->received().at(i);
            QCOMPARE(received.data, kDiscovery);
            // The progress has already moved on when a broadcast arrives: the first sees 1 and the
            // fifth sees 5, the maximum.
            QCOMPARE(received.progress, i + 1);
            QVERIFY(!received.retryEnabled);
            if (i > 0) {
                const qint64 gap = received.atMs - m_responder->received().at(i - 1).atMs;
                // The spacing is meant to be 1000 ms. The lower bound allows for timer inaccuracy,
                // the upper one for a busy machine.
                QVERIFY2(gap >= 900 && gap < 2500, qPrintable(QString::number(gap)));
            }
        }

        // A new sweep starts over and keeps what was found.
        const QStringList found = listed(m_dialog.get());
        // One server found over http and one over https, both at the responder's address.
        QCOMPARE(found.size(), 2);
        QTest::mouseClick(button(m_dialog.get(), QDialogButtonBox::Retry), Qt::LeftButton);
        QVERIFY(progress->isVisible());
        QCOMPARE(progress->value(), 0);
        QVERIFY(!button(m_dialog.get(), QDialogButtonBox::Retry)->isEnabled());
        QCOMPARE(listed(m_dialog.get()), found);
        // The sixth datagram is the first of the new sweep. The list is compared before and after
        // it, as a sweep could clear it at either point.
        QTRY_COMPARE(m_responder->received().size(), 6);
        QCOMPARE(listed(m_dialog.get()), found);
    }

    void answersGiveProbes_data()
    {
        QTest::addColumn<QList<QByteArray>>("answers");
        QTest::addColumn<QStringList>("probes");
        const QString sender = QStringLiteral("127.0.0.1");
        const QString other = QStringLiteral("127.0.0.2");
        // 15 bytes is the shortest answer that counts. The 14-byte one already holds a whole
        // address in bytes 9 to 12 and must still be ignored.
        QTest::newRow("15 bytes naming the sender") << QList<QByteArray>{answer(15, kLoopback)}
                                                    << QStringList{"http " + sender, "https " + sender};
        QTest::newRow("14 bytes") << QList<QByteArray>{answer(14, kLoopback)} << QStringList{};
        QTest::newRow("empty") << QList<QByteArray>{QByteArray()} << QStringList{};
        QTest::newRow("longer answer") << QList<QByteArray>{answer(64, kLoopback)}
                                       << QStringList{"http " + sender, "https " + sender};
        // The sender and the address named in the answer are both probed, the sender first. If the
        // two are the same, as in the first row, it is probed once.
        QTest::newRow("naming another address")
            << QList<QByteArray>{answer(15, kOtherHost)}
            << QStringList{"http " + sender, "https " + sender, "http " + other, "https " + other};
    }

    // Sends the answers of the row and then a marker, and compares the complete list of probes in
    // order. Without the marker a row that expects no probes could pass before its answers were
    // even read.
    void answersGiveProbes()
    {
        QFETCH(QList<QByteArray>, answers);
        QFETCH(QStringList, probes);
        for (const QByteArray &data : answers)
            m_responder->send(data, m_dialog->receivePort());
        // The marker's probes come last: once they are out, every answer before it was read.
        m_responder->send(answer(15, kMarkerHost), m_dialog->receivePort());
        const QString marker = probeUrl("http 127.0.0.9");
        QTRY_VERIFY(m_dialog->probedUrls().contains(marker));

        QStringList expected;
        for (const QString &probe : probes)
            expected.append(probeUrl(probe));
        // The marker is a valid answer too, so it adds four probes: two for the sender and two for
        // the address it names. The 14-byte row expects just these four, the row naming another
        // address eight.
        expected << probeUrl("http 127.0.0.1") << probeUrl("https 127.0.0.1") << marker
                 << probeUrl("https 127.0.0.9");
        QCOMPARE(m_dialog->probedUrls(), expected);
        const int plainProbes = expected.count(probeUrl("http 127.0.0.1"));
        QTRY_COMPARE(m_plain.server().requests("GET", "api/wshost").size(), plainProbes);
        QTRY_COMPARE(m_tls.requests("GET", "api/wshost").size(), expected.count(probeUrl("https 127.0.0.1")));
    }

    void aSenderWithoutIPv4AddressIsNotProbed()
    {
        // Taken as an IPv4 address it would read 0.0.0.0, which reaches this very machine.
        QUdpSocket ipv6;
        if (!ipv6.bind(QHostAddress(QHostAddress::LocalHostIPv6), 0))
            QSKIP("no IPv6 loopback");
        ipv6.writeDatagram(answer(15, kLoopback), QHostAddress(QHostAddress::LocalHostIPv6), m_dialog->receivePort());
        QTRY_COMPARE(m_dialog->probedUrls(),
                     QStringList({probeUrl("http 127.0.0.1"), probeUrl("https 127.0.0.1")}));
        // Probes still on their way would land in the next test's request logs.
        QTRY_COMPARE(m_plain.server().requests("GET", "api/wshost").size(), 1);
        QTRY_COMPARE(m_tls.requests("GET", "api/wshost").size(), 1);
    }

    void answeringServersAreListedOnce()
    {
        for (int i = 0; i < 3; ++i)
            m_responder->send(answer(15, kOtherHost), m_dialog->receivePort());
        const QStringList found = {probeUrl("http 127.0.0.1"), probeUrl("https 127.0.0.1")};
        // Each of the three answers leads to a probe of the sender over each scheme, so each
        // server gets three requests. Three replies for the same address must still make a single
        // entry.
        QTRY_COMPARE(m_tls.requests("GET", "api/wshost").size(), 3);
        QTRY_COMPARE(m_plain.server().requests("GET", "api/wshost").size(), 3);
        QTRY_COMPARE(listed(m_dialog.get()).size(), 2);
        QStringList texts = listed(m_dialog.get());
        // The two servers reply in no fixed order. Sorted, http comes before https, because ':'
        // sorts before 's'.
        texts.sort();
        QCOMPARE(texts, found);

        // The probes carry nothing of the open project.
        QVERIFY(m_document->getHeaders().contains("X-User-Token"));
        QList<SimRequest> requests = m_plain.server().requests("GET", "api/wshost");
        requests += m_tls.requests("GET", "api/wshost");
        for (const SimRequest &request : requests) {
            QCOMPARE(request.path, QStringLiteral("/api/wshost"));
            for (const char *header : {"X-User-Email", "X-User-Token", "X-User-Project"})
                QVERIFY2(!request.hasHeader(header), header);
        }
    }

    void otherRepliesAreNotListed()
    {
        // Another requester's reply, from the same server and path.
        ApiBase other;
        IError error;
        other.awaitGetJson(QStringLiteral("api/wshost"), Network::General, &error);
        // An empty message shows that the request succeeded, so there was a real reply for the
        // dialog to ignore.
        QCOMPARE(error.getMessage(), QString());
        // A reply that looks like a probe's but carries an id the dialog never sent.
        IProperties reply;
        reply.insert("id", ApiBase::getSeqNo());
        reply.insert("path", "api/wshost");
        // Address and path are those of a genuine probe, so the id is all that can tell this reply
        // apart.
        reply.insert("url", probeUrl("http 127.0.0.1") + "/api/wshost");
        emit NetworkManager::GetInstance()->RequestReply(reply);
        QVERIFY(listed(m_dialog.get()).isEmpty());
    }

    // Presses Ok first with nothing selected, which must warn and leave the dialog open without a
    // result, and then with a server selected, which must accept it.
    void okNeedsASelection()
    {
        ScriptedPrompts prompts;
        prompts.answerMessage(QMessageBox::Cancel);
        QTest::mouseClick(button(m_dialog.get(), QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(prompts.calls().size(), 1);
        QCOMPARE(prompts.calls().first().title, QStringLiteral("Server discovery"));
        QCOMPARE(prompts.calls().first().text, QStringLiteral("No found server selected!"));
        QCOMPARE(prompts.calls().first().buttons, QMessageBox::StandardButtons(QMessageBox::Cancel));
        QVERIFY(m_dialog->isVisible());
        QCOMPARE(m_dialog->getResult(), QString());

        m_responder->send(answer(15, kLoopback), m_dialog->receivePort());
        auto *list = child<QListWidget>(m_dialog.get(), "list");
        QTRY_COMPARE(list->count(), 2);
        // Either server may have replied first, so the row of the https entry is looked up.
        // Picking it shows that the result is the selected entry, with its scheme.
        const int https = list->item(0)->text().startsWith("https") ? 0 : 1;
        // Item views take mouse events on their viewport, and visualItemRect() is in its
        // coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(list->item(https)).center());
        QTest::mouseClick(button(m_dialog.get(), QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
        QCOMPARE(m_dialog->getResult(), probeUrl("https 127.0.0.1"));
    }

    void cancelLeavesNoResult()
    {
        // init() has already shown the dialog; it is hidden so that exec() can show it as a modal
        // one.
        m_dialog->hide();
        m_responder->send(answer(15, kLoopback), m_dialog->receivePort());
        QTRY_COMPARE(listed(m_dialog.get()).size(), 2);
        // An entry is selected on purpose: Cancel must give no result even when there is one to
        // take.
        child<QListWidget>(m_dialog.get(), "list")->setCurrentRow(0);
        // exec() blocks, so the click is queued beforehand and runs once its event loop starts.
        QTimer::singleShot(0, m_dialog.get(), [this] {
            QTest::mouseClick(button(m_dialog.get(), QDialogButtonBox::Cancel), Qt::LeftButton);
        });
        QCOMPARE(m_dialog->exec(), 0);
        QCOMPARE(m_dialog->getResult(), QString());
    }

    void candidateUrls_data()
    {
        QTest::addColumn<quint32>("ip");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<int>("httpPort");
        QTest::addColumn<int>("httpsPort");
        QTest::addColumn<QString>("url");
        // The port is left out only when it is the usual one of the scheme. The last row shows
        // that this goes by scheme: 80 is usual for http, so it must be written for https.
        // Addresses read from the highest byte, 0x0a010203 being 10.1.2.3.
        QTest::newRow("http, own port") << quint32(kLoopback) << true << 80 << 443 << "http://127.0.0.1";
        QTest::newRow("https, own port") << quint32(0x0a010203) << false << 80 << 443 << "https://10.1.2.3";
        QTest::newRow("http, moved") << quint32(0xc0a800fe) << true << 8080 << 443 << "http://192.168.0.254:8080";
        QTest::newRow("https, moved") << quint32(0xffffffff) << false << 80 << 8443 << "https://255.255.255.255:8443";
        QTest::newRow("https on port 80") << quint32(0) << false << 443 << 80 << "https://0.0.0.0:80";
    }

    void candidateUrls()
    {
        QFETCH(quint32, ip);
        QFETCH(bool, plain);
        QFETCH(int, httpPort);
        QFETCH(int, httpsPort);
        QFETCH(QString, url);
        // A dialog of its own is needed because the ports are fixed at construction, and m_dialog
        // has those of the test servers. It is never shown or started.
        ServerDiscoveryDialog dialog(nullptr, QHostAddress(QHostAddress::LocalHost), m_responder->port(), 0,
                                     quint16(httpPort), quint16(httpsPort));
        QCOMPARE(dialog.candidateUrl(ip, plain), url);
    }

private:
    // "http 127.0.0.1" as the dialog names that probe, with the test's ports.
    QString probeUrl(const QString &probe)
    {
        const QStringList parts = probe.split(' ');
        const bool plain = parts.first() == "http";
        return QStringLiteral("%1://%2:%3")
            .arg(parts.first(), parts.last())
            .arg(plain ? m_plain.server().port() : m_tls.port());
    }

    SimFixture m_plain;
    SimServer m_tls;
    Document *m_document = nullptr;
    std::unique_ptr<Responder> m_responder;
    std::unique_ptr<ServerDiscoveryDialog> m_dialog;
};

MORVANDE_TEST_MAIN(TestServerDiscoveryDialog)
#include "tst_serverdiscoverydialog.moc"
