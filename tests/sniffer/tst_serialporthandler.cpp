/*
 * Runs a SerialPortHandler and the SerialPortThread behind it against a SimSniffer, whose slave
 * path takes the place of the serial port. The sniffer is built first, since the handler's
 * settings need its path; the handler's signals are then gathered by a Relayed while bytes travel
 * from sniffer to DataIn, or from send() to the sniffer and DataOut. The signals come in their own
 * time, so the tests poll for the expected state and, where surplus signals matter, wait a little
 * longer before the final comparison. Later cases cover line settings, restarting, a port that
 * does not exist and a device that hangs up.
 */
#include "support/testenvironment.h"

#include "simserver/simsniffer.h"
#include "sniffer/serialporthandler.h"
#include "sniffer/serialportthread.h"

#include <QPointer>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTest>

#include <termios.h>

namespace {

// Entries in line replace the default of the same key, because insert() overwrites: passing
// baud_rate 115200 drops the 1000000 and leaves the other five keys as they are.
QMap<QString, QVariant> settingsFor(const SimSniffer &sniffer, const QMap<QString, QVariant> &line = {})
{
    QMap<QString, QVariant> settings{{"serial_port", sniffer.slavePath()}, {"baud_rate", 1000000}, {"data_bits", 8},
                                     {"stop_bits", 1}, {"parity", 0}, {"flow_control", 0}};
    for (auto it = line.constBegin(); it != line.constEnd(); ++it)
        settings.insert(it.key(), it.value());
    return settings;
}

// Everything a handler relays, in order.
struct Relayed
{
    // The lambdas hold this, so a Relayed must stay where it was built; a copy would record
    // nothing.
    explicit Relayed(SerialPortHandler *handler)
    {
        QObject::connect(handler, &SerialPortHandler::DataIn, [this](const QString &text) { in << text; });
        QObject::connect(handler, &SerialPortHandler::DataOut, [this](const QString &text) { out << text; });
        QObject::connect(handler, &SerialPortHandler::Error, [this](int code) { errors << code; });
    }
    // The errors other than the time-outs of a quiet line.
    QList<int> failures() const
    {
        QList<int> codes;
        for (int code : errors) {
            if (code != QSerialPort::TimeoutError)
                codes << code;
        }
        return codes;
    }
    QStringList in;
    QStringList out;
    QList<int> errors;
};

} // namespace

class TestSerialPortHandler : public QObject
{
    Q_OBJECT
private slots:
    void relaysReceivedText_data()
    {
        // Each entry of writes is sent separately, gapMs apart. Texts holds one string per
        // expected DataIn signal, so it fixes the cutting as well as the content.
        QTest::addColumn<QByteArrayList>("writes");
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<QStringList>("texts");
        // A NUL byte ends the line it stands in; nothing else of the read is lost.
        QTest::newRow("NUL in the middle") << QByteArrayList{QByteArray("AB\0C", 4)} << 0 << QStringList{"AB\nC"};
        // The explicit length is needed: without it QByteArray would stop at the first NUL and the
        // row would send nothing.
        QTest::newRow("NUL first") << QByteArrayList{QByteArray("\0AB", 3)} << 0 << QStringList{"\nAB"};
        QTest::newRow("NUL twice") << QByteArrayList{QByteArray("A\0\0B\0C\n", 7)} << 0 << QStringList{"A\n\nB\nC\n"};
        QTest::newRow("NUL last") << QByteArrayList{QByteArray("AB\0", 3)} << 0 << QStringList{"AB\n"};
        QTest::newRow("UTF-8") << QByteArrayList{"stat: \xc3\xbc\n"} << 0 << QStringList{QString::fromUtf8("stat: \xc3\xbc\n")};
        // The byte c3 only begins a character, so it is held back from the first read and joined
        // with bc from the second. Decoding each read by itself would yield replacement characters
        // instead.
        QTest::newRow("UTF-8 character in two reads")
            << QByteArrayList{"stat: \xc3", "\xbc\n"} << 60 << QStringList{"stat: ", QString::fromUtf8("\xc3\xbc\n")};
        // The handler passes on reads as they come and does not assemble lines; joining the two
        // halves is left to whoever receives DataIn.
        QTest::newRow("one line in two reads") << QByteArrayList{"#URX r=07", "11 l=2\n"} << 60
                                               << QStringList{"#URX r=07", "11 l=2\n"};
    }

    void relaysReceivedText()
    {
        QFETCH(QByteArrayList, writes);
        QFETCH(int, gapMs);
        QFETCH(QStringList, texts);
        SimSniffer sniffer;
        QVERIFY(sniffer.isOpen());
        SerialPortHandler handler(nullptr, settingsFor(sniffer));
        Relayed relayed(&handler);
        QVERIFY(handler.start());
        for (int i = 0; i < writes.size(); ++i) {
            if (i > 0)
                QTest::qWait(gapMs);
            QVERIFY(sniffer.write(writes.at(i)));
        }
        // Waiting for the count alone is not enough: the further 100 ms let a surplus signal
        // arrive, which the full comparison then catches.
        QTRY_COMPARE(relayed.in.size(), texts.size());
        QTest::qWait(100);
        QCOMPARE(relayed.in, texts);
        QCOMPARE(relayed.failures(), QList<int>());
    }

    void sendsFramedCommands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("framed");
        // Framing trims the blanks around the command, turns a line break inside it into a blank
        // and puts one newline on either side. Text that is already framed does not get a second
        // pair.
        QTest::newRow("blanks around") << "  stat " << "\nstat\n";
        QTest::newRow("two lines") << "a\nb" << "\na b\n";
        QTest::newRow("already framed") << "\nreset\n" << "\nreset\n";
    }

    void sendsFramedCommands()
    {
        QFETCH(QString, command);
        QFETCH(QString, framed);
        SimSniffer sniffer;
        SerialPortHandler handler(nullptr, settingsFor(sniffer));
        Relayed relayed(&handler);
        QVERIFY(handler.start());
        // send() returns the length with the frame included, 6 for "\nstat\n". Characters and
        // bytes agree here because the commands are plain ASCII.
        QCOMPARE(handler.reader()->send(command), qint64(framed.size()));
        QVERIFY(sniffer.waitForReceived(framed.toUtf8()));
        QTRY_COMPARE(relayed.out, QStringList{framed});
        QCOMPARE(sniffer.received(), framed.toUtf8());
    }

    void sendsNothingWithoutAPort()
    {
        // The reader is used without a handler and its thread is not started. send() must return 0
        // both before open() and after open() has failed.
        SerialPortThread reader(nullptr, {{"serial_port", "/dev/pts/does-not-exist"}});
        QCOMPARE(reader.send(QStringLiteral("stat")), qint64(0));
        QVERIFY(!reader.open());
        QCOMPARE(reader.send(QStringLiteral("stat")), qint64(0));
    }

    void appliesLineSettings()
    {
        SimSniffer sniffer;
        SerialPortHandler handler(nullptr, settingsFor(sniffer, {{"baud_rate", 115200}, {"stop_bits", 2}, {"flow_control", 1}}));
        QVERIFY(handler.start());
        termios line{};
        // Terminal attributes belong to the device, not to one descriptor, so the sniffer's own
        // slave descriptor shows what the handler's port has set.
        QCOMPARE(tcgetattr(sniffer.slaveDescriptor(), &line), 0);
        QCOMPARE(cfgetospeed(&line), speed_t(B115200));
        QCOMPARE(cfgetispeed(&line), speed_t(B115200));
        QVERIFY(line.c_cflag & CSTOPB);
        QVERIFY(line.c_cflag & CRTSCTS);

        // The pseudo-terminal keeps 8 bits, no parity and one stop bit whatever is asked, so
        // these are read back from the port itself.
        handler.settings = settingsFor(sniffer, {{"stop_bits", 3}, {"data_bits", 7}, {"parity", 2}});
        // The changed settings take effect through another start(). They are built from the
        // defaults again, so the baud rate goes back from 115200 to 1000000.
        QVERIFY(handler.start());
        const QMap<QString, QVariant> applied = handler.reader()->portSettings();
        QCOMPARE(applied.value("stop_bits").toInt(), int(QSerialPort::OneAndHalfStop));
        QCOMPARE(applied.value("data_bits").toInt(), int(QSerialPort::Data7));
        QCOMPARE(applied.value("parity").toInt(), int(QSerialPort::EvenParity));
        QCOMPARE(applied.value("baud_rate").toInt(), 1000000);
    }

    void quietLineRelaysOnlyTimeouts()
    {
        SimSniffer sniffer;
        SerialPortHandler handler(nullptr, settingsFor(sniffer));
        Relayed relayed(&handler);
        QVERIFY(handler.start());
        // The silence lasts long enough for waits to time out. The line sent afterwards shows that
        // the reader survived it, and failures() leaves the time-outs out.
        QTest::qWait(300);
        QVERIFY(sniffer.write("line\n"));
        QTRY_COMPARE(relayed.in, QStringList{"line\n"});
        QTest::qWait(100);
        QCOMPARE(relayed.failures(), QList<int>());
    }

    void missingPortRelaysNothing()
    {
        SerialPortHandler handler(nullptr, {{"serial_port", "/dev/pts/does-not-exist"}, {"baud_rate", 1000000}});
        Relayed relayed(&handler);
        // A port that cannot be opened is reported by the return value alone; the wait gives a
        // late Error signal time to show up.
        QVERIFY(!handler.start());
        QTest::qWait(200);
        QVERIFY(relayed.in.isEmpty());
        QVERIFY(relayed.errors.isEmpty());
    }

    // A reader is deleted only after its loop has ended, and a second start replaces the first.
    void startingAgainReplacesTheReader()
    {
        SimSniffer sniffer;
        SerialPortHandler handler(nullptr, settingsFor(sniffer));
        QVERIFY(handler.start());
        QPointer<SerialPortThread> first = handler.reader();
        bool finished = false;
        bool deletedAfterItsLoop = false;
        // QThread emits finished from the ending thread. The direct connection sets the flag there
        // at once; a queued one could run after the destroyed slot and make a correct order look
        // wrong.
        connect(first.data(), &QThread::finished, this, [&finished] { finished = true; }, Qt::DirectConnection);
        connect(first.data(), &QObject::destroyed, this, [&] { deletedAfterItsLoop = finished; });
        QVERIFY(handler.start());
        // The old reader must be gone by the time start() returns, not at some later turn of the
        // event loop.
        QVERIFY(first.isNull());
        QVERIFY(deletedAfterItsLoop);
        QVERIFY(handler.reader()->isRunning());

        Relayed relayed(&handler);
        QVERIFY(sniffer.write("second\n"));
        QTRY_COMPARE(relayed.in, QStringList{"second\n"});
        handler.stop();
        QVERIFY(!handler.reader());
    }

    // The device goes away: one read error, then once the waits keep failing the reader gives
    // up with "resource unavailable", closes the port and ends; nothing follows.
    void hangUpEndsTheCapture()
    {
        SimSniffer sniffer;
        SerialPortHandler handler(nullptr, settingsFor(sniffer));
        Relayed relayed(&handler);
        QVERIFY(handler.start());
        QVERIFY(sniffer.write("hello\n"));
        // The hang-up waits for the first text, so it hits a reader that is known to be reading.
        QTRY_COMPARE(relayed.in.size(), 1);
        sniffer.hangUp();
        QTRY_COMPARE_WITH_TIMEOUT(relayed.failures(), (QList<int>{QSerialPort::ReadError, QSerialPort::ResourceError}), 1500);
        QTRY_VERIFY(handler.reader()->isFinished());
        // The sum includes time-outs, so even those must stop once the thread has finished.
        const int signalsSoFar = relayed.in.size() + relayed.out.size() + relayed.errors.size();
        QTest::qWait(2000);
        QCOMPARE(relayed.in.size() + relayed.out.size() + relayed.errors.size(), signalsSoFar);
        QCOMPARE(handler.reader()->send(QStringLiteral("stat")), qint64(0));
    }
};

MORVANDE_TEST_MAIN(TestSerialPortHandler)
#include "tst_serialporthandler.moc"
