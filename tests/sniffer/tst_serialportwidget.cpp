/*
 * Drives a SerialPortWidget against a SimSniffer and compares what reaches its view, its capture
 * log, the stored settings and the current document. Test lines enter either through the simulated
 * port, in which case the test waits for the view, or straight through the console's parser, which
 * puts a backlog in place with no event loop turn. The port dialog is replaced by a runner that
 * returns a prepared choice, so a test sets that choice first, then makes a document current and
 * starts the capture. Each test gets a new simulated port and cleared console settings. One check
 * paints a real window and runs in a child process, started from the screenshot test.
 */
#include "support/testenvironment.h"

#include "app/vornsetting.h"
#include "common/clock.h"
#include "common/linefilewriter.h"
#include "common/maskedhistory.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "document/tdoascheduleitem.h"
#include "document/tdoamodel.h"
#include "document/tdoascheduleview.h"
#include "document/trackableobject.h"
#include "simserver/simsniffer.h"
#include "sniffer/editablecombobox.h"
#include "sniffer/serialportdialog.h"
#include "sniffer/serialporthandler.h"
#include "sniffer/serialportwidget.h"
#include "support/capturedlog.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/screenchecks.h"
#include "support/scriptedprompts.h"
#include "support/testdisk.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QDockWidget>
#include <QLabel>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QScrollBar>
#include <QSerialPort>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The upper bound for waits that normally end much sooner. The bursts that take longer pass their
// own limits, such as 60000 or 120000.
const int kWaitMs = 5000;
// Anchor A's node has the short address a001, B's b002; T's node is under a trackable.
const char kProject[] = R"({
    "anchors": [{"name": "A", "area": "Hall", "mac": "00AA00000000A001"},
                {"name": "B", "area": "Hall", "mac": "00AA00000000B002"}],
    "trackables": [{"name": "T", "area": "Hall", "mac": "00AA00000000C003"}]})";

// Finds a widget by its object name at whatever depth below the parent. A missing name ends the
// whole run through qFatal, so callers use the result without a null check; renaming a widget in
// the console therefore stops the tests at once instead of failing one of them. The parent may be
// const, yet the widget returned can be changed.
template <class Widget>
Widget *child(const QObject *parent, const char *name)
{
    auto *widget = parent->findChild<Widget *>(QLatin1String(name));
    if (!widget)
        qFatal("no %s", name);
    return widget;
}

QPushButton *button(const SerialPortWidget &console, const char *name)
{
    return child<QPushButton>(&console, name);
}

// Gives the view's lines joined by line breaks, with none after the last one. Soft wraps add
// nothing, so a wrapped line still compares as one line.
QString viewText(const SerialPortWidget &console)
{
    return child<QPlainTextEdit>(&console, "text_log")->toPlainText();
}

// The commands the field offers, in its own order, which the tests expect to be newest first.
// Tests with a local variable or column called history must write ::history to reach this
// function.
QStringList history(const SerialPortWidget &console)
{
    return child<EditableComboBox>(&console, "field_command")->items();
}

// Decodes the hex digits and fills up with zero bytes to the given size, so hexBytes("4188", 127)
// is two given bytes and 125 zeros. The qMax keeps the fill from going negative: bytes already
// longer than size are returned uncut.
QByteArray hexBytes(const QString &hex, int size)
{
    QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    bytes.append(QByteArray(qMax(0, size - bytes.size()), '\0'));
    return bytes;
}

// Builds one received-frame line as the sniffer prints it: the bytes in lower-case hex, their
// count in decimal and the link quality. Three bytes 07 11 05 with the default quality give "#URX
// r=071105 l=3 lqi=200" and a line break. The length is taken from the bytes, so a frame with a
// wrong l= has to be written out by hand.
QByteArray urx(const QByteArray &bytes, int lqi = 200)
{
    return "#URX r=" + bytes.toHex() + " l=" + QByteArray::number(bytes.size()) + " lqi=" + QByteArray::number(lqi)
           + "\n";
}

// A data frame whose short source address is the given four hex digits.
QByteArray dataFrameFrom(const QString &shortAddress, int lqi)
{
    // The address goes in with its low byte first. For a001 the bytes are a0 01, appended as 01
    // a0, which makes the ten-byte frame 4188053412010001a001; handlesBadInput_data spells out the
    // same frame.
    const QByteArray address = QByteArray::fromHex(shortAddress.toLatin1());
    QByteArray bytes = QByteArray::fromHex("41880534120100");
    bytes += address.right(1) + address.left(1) + QByteArray::fromHex("01");
    return urx(bytes, lqi);
}

// The range frame opening an exchange from src to dst, and the frame that answers it.
QByteArray rangeFirst(const QString &src, const QString &dst, int sequence, int marginByte)
{
    // Here the addresses stand in the order they are written, the destination before the source. A
    // call with a001, b002 and 0x2a begins 07 11 2a b0 02 a0 01, and the sequence number is padded
    // to two digits so that the later bytes keep their places.
    QByteArray bytes = hexBytes(QStringLiteral("0711%1%2%3").arg(sequence, 2, 16, QLatin1Char('0')).arg(dst, src), 29);
    bytes[7] = char(0x36);
    // The last of the 29 bytes is what the schedule reports as the margin: 6 here is read back as
    // 1500.0 in passesExchangesToTheLiveSchedule.
    bytes[28] = char(marginByte);
    return urx(bytes);
}

// The answer carries the sequence number after the opening frame's, so 0x2a is answered by 0x2b,
// and it names only src, the node that opened the exchange. Pass the same src and sequence as to
// rangeFirst, or the two do not belong together. The sequence must stay below 0xff, since one more
// would need three hex digits and shift the address.
QByteArray rangeAnswer(const QString &src, int sequence)
{
    return urx(hexBytes(QStringLiteral("0712%1%2").arg(sequence + 1, 2, 16, QLatin1Char('0')).arg(src), 27));
}

// The number makes each line of a burst unique, so a test can tell from the first and last line
// which part of a burst was kept. The text is no #URX message.
QString burstLine(int n)
{
    return QStringLiteral("@dw3000 burst line %1").arg(n);
}

// A burst that has already arrived: count lines handed to the console's parser in reads of
// a hundred, with no turn of the event loop in between.
void feedBurst(SerialPortWidget &console, int first, int count)
{
    QString read;
    for (int n = first; n < first + count; ++n) {
        read += burstLine(n) + QLatin1Char('\n');
        // Counted from first and not from n, so a burst starting at 9500 is cut into hundreds in
        // the same way as one starting at 0.
        if ((n - first) % 100 == 99) {
            console.parser()->onIncomingData(read);
            read.clear();
        }
    }
    // Hands over the rest: 250 lines go as 100, 100 and 50. For a multiple of 100 this read is
    // empty, which the parser has to accept.
    console.parser()->onIncomingData(read);
}

// An unopened file gives a marker text and not an empty array, so a comparison with an empty log
// cannot pass merely because the file is missing.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

// Runs in a child process on a virtual screen (TestSerialPortWidget::screenshot starts it).
class ScreenChecks : public QObject
{
    Q_OBJECT
private slots:
    // Arguments: the folder for the picture.
    void captureWithRawDisplay()
    {
        const QDir folder(screenCheckArguments().value(0));
        // Clears what earlier runs stored for the console, such as its command history and view
        // limit, so that the picture starts from the defaults.
        QSettings().remove(QStringLiteral("SerialPortWidget"));
        SimSniffer sniffer;
        QVERIFY(sniffer.isOpen());
        VornSetting::getInstance()->insert(QLatin1String(SerialPortDialog::SettingKey),
                                           QVariantMap{{"serial_port", sniffer.slavePath()}, {"baud_rate", 1000000}});
        // Answers the port dialog at once. The real one would wait for a person, and this check
        // has none.
        SerialPortWidget::setPortDialogRunner([](QWidget *, bool, const QString &, const QString &) {
            SerialPortWidget::PortChoice choice;
            choice.accepted = true;
            return choice;
        });
        std::unique_ptr<Document> document = DocumentBuilder::build(QString::fromLatin1(kProject));
        CurrentDocumentReset reset;
        DocumentsManager::Instance()->setCurrentDocument(document.get());

        // Declared after the port and the document, so the window and the console it owns are
        // destroyed first, while both still exist.
        QMainWindow window;
        window.resize(1000, 520);
        auto *dock = new QDockWidget(QStringLiteral("Serial Port"), &window);
        dock->setObjectName(QStringLiteral("dock_serial"));
        auto *console = new SerialPortWidget(dock);
        console->setObjectName(QStringLiteral("serial_view"));
        dock->setWidget(console);
        window.addDockWidget(Qt::BottomDockWidgetArea, dock);
        window.setCentralWidget(new QWidget(&window));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QTest::mouseClick(button(*console, "button_start"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(console->getShowMode(), kWaitMs);
        QByteArray traffic = "@dw3000 sniffer ready, channel 5\n";
        // Six rounds of one data frame and one range exchange. The sequence advances by two
        // because each answer takes the number in between: 0x20 is answered by 0x21, and the next
        // round opens with 0x22. The link quality runs from 180 to 185, so the rounds differ in
        // the picture.
        for (int i = 0; i < 6; ++i) {
            traffic += dataFrameFrom(i % 2 ? "a001" : "b002", 180 + i);
            traffic += rangeFirst("a001", "b002", 0x20 + 2 * i, 6) + rangeAnswer("a001", 0x20 + 2 * i);
        }
        QVERIFY(sniffer.write(traffic));
        auto *command = child<EditableComboBox>(console, "field_command");
        command->setEditText(QStringLiteral("stat"));
        QTest::mouseClick(button(*console, "button_send"), Qt::LeftButton);
        // The line break in front demands that the command stands at the start of a line of its
        // own.
        QTRY_VERIFY_WITH_TIMEOUT(viewText(*console).contains("\nstat"), kWaitMs);
        // Lets pending layout and paint events run before the window is grabbed.
        QCoreApplication::processEvents();
        const QImage shot = window.grab().toImage();
        QVERIFY(shot.save(folder.filePath(QStringLiteral("sniffer_console.png"))));

        // The open port's name is drawn in green.
        const auto *label = child<QLineEdit>(console, "label_serial");
        // Counts the greenish pixels within the label. The bounds leave room around the label's
        // rgb(0, 127, 0) for smoothed glyph edges, and half a percent is enough because thin
        // letters cover little of the field.
        QVERIFY(pixelShare(shot, rectIn(label, &window),
                           [](const QColor &c) { return c.green() > 90 && c.red() < 60 && c.blue() < 60; })
                > 0.005);
        QTest::mouseClick(button(*console, "button_stop"), Qt::LeftButton);
        // The runner is static and outlives this check, so it is taken out again.
        SerialPortWidget::setPortDialogRunner({});
    }
};

// Each test runs between init(), which prepares the port, the settings and the dialog's answer,
// and cleanup(), which lets go of the document and the port. Tests that need another dialog answer
// change m_choice before they click Start; the runner installed in initTestCase() returns whatever
// it holds at that moment.
class TestSerialPortWidget : public QObject
{
    Q_OBJECT
private:
    // The simulated device of the running test. init() replaces it, so a port that one test hung
    // up is not met by the next.
    std::unique_ptr<SimSniffer> m_sniffer;
    // How often the port dialog was asked for in the running test. It shows whether a start went
    // through the dialog or ended before it.
    int m_dialogRuns = 0;
    // The log file path the console handed to the last dialog.
    QString m_lastLogPath;
    // What the next port dialog answers. init() sets it to accepted with otherwise default fields;
    // a change made in a test holds for each later start in the same test.
    SerialPortWidget::PortChoice m_choice;

    // Builds the project and makes it the current one. The manager is given a bare pointer and the
    // caller receives the owner, so the result has to be kept in a variable for as long as the
    // console may use the document.
    std::unique_ptr<Document> currentProject()
    {
        std::unique_ptr<Document> document = DocumentBuilder::build(QString::fromLatin1(kProject));
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        return document;
    }

    // Starts a capture; the view shows the port once it is open.
    bool startCapture(SerialPortWidget &console)
    {
        button(console, "button_start")->click();
        // The handler is checked first, so a start that was refused returns false at once instead
        // of using up the whole wait. Showing only begins when the port is open, hence the wait
        // for getShowMode().
        return console.handler() && QTest::qWaitFor([&] { return console.getShowMode(); }, kWaitMs);
    }

    // Shows the console and starts a capture logged to a file in a new folder: the file's
    // path, or nothing when the capture did not start.
    QString startShownLoggedCapture(SerialPortWidget &console, const QString &folder)
    {
        // The path stays in m_choice, so a second start in the same test logs to the same file
        // unless the test sets another path, as aSlowDiskNeverHoldsTheConsole does.
        const QString path = TestEnvironment::makeTempDir(folder) + "/capture.txt";
        m_choice.logFileChecked = true;
        m_choice.logFilePath = path;
        // A fixed, modest width, so that the long frame in showsLongLines is wider than the view
        // and has to wrap.
        console.resize(900, 400);
        console.show();
        if (!QTest::qWaitForWindowExposed(&console) || !startCapture(console))
            return QString();
        return path;
    }

    // Writes a line into the port and waits until the console has taken it.
    bool feed(SerialPortWidget &console, const QByteArray &line, const QString &shown = QString())
    {
        if (!m_sniffer->write(line))
            return false;
        const QString expected = shown.isEmpty() ? QString::fromLatin1(line).trimmed() : shown;
        return QTest::qWaitFor([&] { return viewText(console).contains(expected); }, kWaitMs);
    }

private slots:
    void initTestCase()
    {
        // Installed once for the whole class. It captures this and reads m_choice when it is
        // called, so tests set the answer without installing a runner of their own. The path the
        // console proposes is recorded so that a test can see what a retry offers.
        SerialPortWidget::setPortDialogRunner([this](QWidget *, bool, const QString &, const QString &logFilePath) {
            ++m_dialogRuns;
            m_lastLogPath = logFilePath;
            return m_choice;
        });
    }

    // The runner holds a pointer to this object and must not stay installed after it.
    void cleanupTestCase() { SerialPortWidget::setPortDialogRunner({}); }

    void init()
    {
        // Removes the stored history, log folder and view limit, which would otherwise pass from
        // one test to the next.
        QSettings().remove(QStringLiteral("SerialPortWidget"));
        m_sniffer = std::make_unique<SimSniffer>();
        QVERIFY(m_sniffer->isOpen());
        // The console finds its port through this setting. The path belongs to the simulator just
        // created, so it is written again for each test.
        VornSetting::getInstance()->insert(QLatin1String(SerialPortDialog::SettingKey),
                                           QVariantMap{{"serial_port", m_sniffer->slavePath()},
                                                       {"baud_rate", 1000000},
                                                       {"data_bits", 8},
                                                       {"stop_bits", 1},
                                                       {"parity", 0},
                                                       {"flow_control", 0}});
        m_dialogRuns = 0;
        m_choice = SerialPortWidget::PortChoice();
        m_choice.accepted = true;
        // Takes back a clock moved forward by an earlier test, as aFullDiskThatFreesAgain does.
        Clock::reset();
    }

    // Runs after a failed test too, where a check has returned early and left out the test's own
    // last steps.
    void cleanup()
    {
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
        m_sniffer.reset();
    }

    void startsAndStops()
    {
        SerialPortWidget console;
        CurrentDocumentReset reset;
        const auto document = currentProject();
        Anchor *anchor = DocumentBuilder::anchor(document.get(), "A");
        TrackableObject *trackable = DocumentBuilder::trackable(document.get(), "T");
        // Marks both nodes with old values, so the effects of start and stop can be told apart:
        // start empties the anchors' entry, stop removes it, and the trackable keeps its 2
        // throughout.
        anchor->insert("debug_info", QVariantMap{{"lqi", 1}});
        trackable->insert("debug_info", QVariantMap{{"lqi", 2}});
        // setChecked emits no clicked signal, unlike the click() with which savesTheView opens the
        // file chooser, so no prompt appears here.
        button(console, "button_file")->setChecked(true);
        m_choice.logFileChecked = false;

        // Columns of hex line up only in a fixed-pitch face, whatever the machine has installed.
        QVERIFY(QFontInfo(child<QPlainTextEdit>(&console, "text_log")->font()).fixedPitch());
        QVERIFY(startCapture(console));
        const auto *label = child<QLineEdit>(&console, "label_serial");
        QCOMPARE(label->text(), m_sniffer->slavePath());
        QCOMPARE(label->styleSheet(), QStringLiteral("color: rgb(0, 127, 0);"));
        QVERIFY(button(console, "button_start")->isChecked());
        QVERIFY(!button(console, "button_start")->isEnabled());
        QVERIFY(button(console, "button_pause")->isEnabled());
        QVERIFY(button(console, "button_stop")->isEnabled());
        QVERIFY(button(console, "button_send")->isEnabled());
        QVERIFY(!button(console, "button_file")->isEnabled());
        QCOMPARE(document->getTDOAModel()->getScheduleView()->getMode(), int(TDOAScheduleView::Sniffer));
        // After the start the key is still present but its value is invalid, which differs from
        // the state after the stop, where the key is gone.
        QVERIFY(anchor->contains("debug_info"));
        QVERIFY(!anchor->value("debug_info").isValid());
        QCOMPARE(m_dialogRuns, 1);

        // Enabled and checked by hand during the capture, to see that stopping leaves the check
        // mark as it is and the button usable.
        button(console, "button_file")->setEnabled(true);
        button(console, "button_file")->setChecked(true);
        button(console, "button_stop")->click();
        QVERIFY(!console.handler());
        QCOMPARE(label->text(), QString());
        QCOMPARE(document->getTDOAModel()->getScheduleView()->getMode(), int(TDOAScheduleView::Planned));
        for (const Anchor *each : document->getNodesModel()->getAnchors())
            QVERIFY(!each->contains("debug_info"));
        // Stopping clears the anchors only; the value given to the trackable at the top is
        // untouched.
        QCOMPARE(trackable->value("debug_info").toMap().value("lqi").toInt(), 2);
        QVERIFY(button(console, "button_file")->isEnabled());
        QVERIFY(button(console, "button_file")->isChecked());
        QVERIFY(!button(console, "button_send")->isEnabled());
        QVERIFY(!button(console, "button_pause")->isEnabled());
    }

    // The link quality of a heard node lands on its anchor or trackable.
    void setsLinkQuality_data()
    {
        // A row names the node's short address and the anchor or trackable expected to receive the
        // value. An empty name means that nothing of that kind may receive one, so the last row
        // expects no change at all.
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<QString>("trackable");
        QTest::newRow("anchor's node") << "a001" << "A" << "";
        QTest::newRow("upper case") << "B002" << "B" << "";
        QTest::newRow("trackable's node") << "c003" << "" << "T";
        QTest::newRow("unknown node") << "dead" << "" << "";
    }

    void setsLinkQuality()
    {
        QFETCH(QString, address);
        QFETCH(QString, anchor);
        QFETCH(QString, trackable);
        SerialPortWidget console;
        CurrentDocumentReset reset;
        const auto document = currentProject();
        CapturedLog log;
        QVERIFY(startCapture(console));
        const QByteArray line = dataFrameFrom(address, 200);
        QVERIFY(feed(console, line));
        // Taken after the line was seen, so the stored time lies a little before it; a second of
        // difference is allowed.
        const qint64 now = Clock::currentMSecsSinceEpoch();

        // Checks both anchors, not just the expected one, so a value landing on the wrong node
        // fails as well. With an empty expected name neither comparison is true and both must be
        // without a value.
        for (const QString &name : {QStringLiteral("A"), QStringLiteral("B")}) {
            const QVariant info = DocumentBuilder::anchor(document.get(), name)->value("debug_info");
            QCOMPARE(info.isValid(), name == anchor);
            if (name == anchor) {
                QCOMPARE(info.toMap().value("lqi").toInt(), 200);
                QVERIFY(qAbs(info.toMap().value("ts").toLongLong() - now) < 1000);
            }
        }
        const QVariant info = DocumentBuilder::trackable(document.get(), "T")->value("debug_info");
        QCOMPARE(info.isValid(), !trackable.isEmpty());
        if (info.isValid())
            QCOMPARE(info.toMap().value("lqi").toInt(), 200);
        // An address that belongs to no node must pass quietly, so the same empty log is expected
        // in each row.
        QCOMPARE(log.warnings, QStringList());
        QCOMPARE(log.errors, QStringList());
    }

    void passesExchangesToTheLiveSchedule()
    {
        SerialPortWidget console;
        CurrentDocumentReset reset;
        const auto document = currentProject();
        QVERIFY(startCapture(console));
        // The opening frame and its answer are fed one after the other with the same source and
        // sequence number, which is what ties them into one exchange. After both, response is
        // true.
        QVERIFY(feed(console, rangeFirst("a001", "b002", 0x2a, 6)));
        QVERIFY(feed(console, rangeAnswer("a001", 0x2a)));

        const TDOAScheduleView *view = document->getTDOAModel()->getScheduleView();
        QVariantMap found;
        // Looks for the item by its pair of ends, as the view may hold other pairs. If none
        // matches, found stays empty and the next check fails.
        for (const TDOAScheduleItem *item : *view) {
            if (item->value("src_uid") == "A" && item->value("dst_uid") == "B")
                found = item->value("alive").toMap();
        }
        QVERIFY(!found.isEmpty());
        // The slot is the sequence number of the opening frame, 0x2a or 42, and not the 0x2b of
        // the answer.
        QCOMPARE(found.value("slot_no").toInt(), 0x2a);
        QVERIFY(!found.contains("slot_sect"));
        QCOMPARE(found.value("margin").toDouble(), 1500.0);
        QCOMPARE(found.value("response").toBool(), true);
    }

    void dropsExchangesFromTrackables()
    {
        SerialPortWidget console;
        CurrentDocumentReset reset;
        const auto document = currentProject();
        CapturedLog log;
        QVERIFY(startCapture(console));
        QVERIFY(feed(console, rangeFirst("c003", "b002", 0x10, 6)));
        QVERIFY(feed(console, rangeAnswer("c003", 0x10)));
        // The comparison is with the whole list: two frames of one exchange give a single warning.
        // It names the trackable's address, because only anchors are taken as the source of an
        // exchange.
        QCOMPARE(log.warnings, QStringList{"TODO: add src anchor (mac = 00AA00000000C003)..."});
        for (const TDOAScheduleItem *item : *document->getTDOAModel()->getScheduleView())
            QVERIFY(item->value("src_uid") != "T");
    }

    // Without raw display a recognised message reaches the log only; commands and lines that
    // are no sniffer message reach both. Paused, nothing at all.
    void showsLogsAndPauses()
    {
        SerialPortWidget console;
        CurrentDocumentReset reset;
        const auto document = currentProject();
        const QString path = TestEnvironment::makeTempDir("capture") + "/capture.txt";
        m_choice.logFileChecked = true;
        m_choice.logFilePath = path;
        QVERIFY(startCapture(console));
        child<QCheckBox>(&console, "checkbox_filter")->setChecked(false);

        const QByteArray recognised = dataFrameFrom("a001", 90);
        // Written directly and not with feed(), which would wait for a line that this mode keeps
        // out of the view. The ordinary line after it serves as the mark: once it is shown, the
        // frame before it has been handled.
        QVERIFY(m_sniffer->write(recognised));
        QVERIFY(feed(console, "garbage \x01 line\n"));
        QVERIFY(!viewText(console).contains("#URX"));
        auto *command = child<EditableComboBox>(&console, "field_command");
        command->setEditText("stat");
        button(console, "button_send")->click();
        // Asks for the command between two line breaks, so it cannot be the tail of some other
        // text at the port.
        QVERIFY(m_sniffer->waitForReceived("\nstat\n"));
        QTRY_VERIFY_WITH_TIMEOUT(viewText(console).contains("stat"), kWaitMs);

        button(console, "button_pause")->click();
        QVERIFY(!button(console, "button_send")->isEnabled());
        QVERIFY(m_sniffer->write("while paused\n"));
        // A missing line cannot be waited for, so the test gives it a fixed time in which it could
        // have appeared.
        QTest::qWait(300);
        QVERIFY(!viewText(console).contains("while paused"));
        button(console, "button_pause")->click();
        QVERIFY(feed(console, "after resume\n"));

        button(console, "button_stop")->click();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        // The log keeps the order of arrival, holds the frame the view left out, and lacks the
        // line written during the pause. The empty last entry comes from splitting after the final
        // line break.
        QCOMPARE(lines, (QList<QByteArray>{recognised.trimmed(), "garbage \x01 line", "stat", "after resume", ""}));
        // The folder of the capture's log is proposed next time.
        QCOMPARE(console.logFolder(), QFileInfo(path).absolutePath());
    }

    void remembersTheLogFolder()
    {
        const QString folder = TestEnvironment::makeTempDir("elsewhere");
        {
            // The console lives in its own block, without Stop being clicked, so the settings are
            // read once it has been destroyed in the middle of a capture.
            SerialPortWidget console;
            CurrentDocumentReset reset;
            const auto document = currentProject();
            m_choice.logFileChecked = true;
            m_choice.logFilePath = folder + "/capture.txt";
            QVERIFY(startCapture(console));
            auto *command = child<EditableComboBox>(&console, "field_command");
            for (const QString &text : {"ver", "stat"}) {
                command->setEditText(text);
                console.sendCommand();
            }
        }
        QCOMPARE(QSettings().value("SerialPortWidget/LogDir").toString(), QFileInfo(folder).absoluteFilePath());
        // The most recent command comes first: ver was sent before stat.
        QCOMPARE(QSettings().value("SerialPortWidget/Commands").toStringList(), (QStringList{"stat", "ver"}));
    }

    // What reaches the view and the log from input that is no clean sniffer message.
    void handlesBadInput_data()
    {
        // The pieces are written one by one as separate reads. shown is the text expected in the
        // log, and in the view if inView is set; record tells whether anchor A is to get a link
        // quality from the input.
        QTest::addColumn<QByteArrayList>("pieces");
        QTest::addColumn<bool>("raw");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("inView");
        QTest::addColumn<bool>("record");
        const QString replacement = QString(QChar::ReplacementCharacter);
        // Each of the two bytes that are not valid UTF-8 turns into one replacement character, and
        // the rest of the line survives.
        QTest::newRow("invalid UTF-8, raw off")
            << QByteArrayList{"bad \xff\xfe bytes\n"} << false << "bad " + replacement + replacement + " bytes" << true << false;
        // The cut falls inside the hex digits. Joined, the pieces are the ten-byte frame from
        // a001, so the line must appear once, unbroken, and anchor A gets its value.
        QTest::newRow("split across reads")
            << QByteArrayList{"#URX r=4188053412010001a0", "01 l=10 lqi=77\n"} << true
            << "#URX r=4188053412010001a001 l=10 lqi=77" << true << true;
        // The stated length of 5 agrees with the five bytes, but a range frame needs more than
        // that to hold its addresses. The line is kept as text and nothing is recorded.
        QTest::newRow("truncated frame, raw on")
            << QByteArrayList{"#URX r=0711050102 l=5 lqi=200\n"} << true << "#URX r=0711050102 l=5 lqi=200" << true << false;
        // The same short frame still counts as a sniffer message, so with the raw display off it
        // goes to the log alone.
        QTest::newRow("truncated frame, raw off")
            << QByteArrayList{"#URX r=0711050102 l=5 lqi=200\n"} << false << "#URX r=0711050102 l=5 lqi=200" << false << false;
        QTest::newRow("badly coded frame")
            << QByteArrayList{"#URX r=0711zz l=3 lqi=9\n"} << true << "#URX r=0711zz l=3 lqi=9" << true << false;
        // A NUL byte ends its line; neither the lines after it nor the next read lose anything.
        const char withNul[] = "line A\nline B\0junk\nline C\nline D\n";
        // The explicit length is needed because a plain conversion would stop at the NUL inside
        // the text; the minus one drops only the terminator the compiler adds.
        QTest::newRow("NUL byte in a line")
            << QByteArrayList{QByteArray(withNul, sizeof(withNul) - 1), "line E\n"} << true
            << "line A\nline B\njunk\nline C\nline D\nline E" << true << false;
    }

    void handlesBadInput()
    {
        QFETCH(QByteArrayList, pieces);
        QFETCH(bool, raw);
        QFETCH(QString, shown);
        QFETCH(bool, inView);
        QFETCH(bool, record);
        SerialPortWidget console;
        CurrentDocumentReset reset;
        const auto document = currentProject();
        const QString path = TestEnvironment::makeTempDir("badinput") + "/capture.txt";
        m_choice.logFileChecked = true;
        m_choice.logFilePath = path;
        QVERIFY(startCapture(console));
        child<QCheckBox>(&console, "checkbox_filter")->setChecked(raw);
        for (const QByteArray &piece : pieces) {
            QVERIFY(m_sniffer->write(piece));
            // Gives the console time to read one piece before the next is written, so the two do
            // not merge into a single read.
            QTest::qWait(120);
        }
        // A closing mark: once it is shown, the pieces before it have been handled, and the checks
        // below may also look for things that must be absent.
        QVERIFY(feed(console, "end\n"));
        // Counts, rather than merely looks for, the text: a line put together from two reads must
        // not be shown twice.
        QCOMPARE(viewText(console).count(shown), inView ? 1 : 0);
        QCOMPARE(DocumentBuilder::anchor(document.get(), "A")->value("debug_info").isValid(), record);
        button(console, "button_stop")->click();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The log is the same whether or not the view showed the input, and it ends with the
        // closing mark.
        QCOMPARE(QString::fromUtf8(file.readAll()), shown + "\nend\n");
    }

    void stopsWhenTheDeviceGoes()
    {
        SerialPortWidget console;
        CurrentDocumentReset reset;
        const auto document = currentProject();
        CapturedLog log;
        QVERIFY(startCapture(console));
        QVERIFY(feed(console, "last words\n"));
        // Not each error ends a capture: after this one the handler is still there and nothing was
        // reported as an error. The hang-up further down is what stops it.
        console.onError(12);
        QVERIFY(console.handler());
        QVERIFY(log.errors.isEmpty());

        m_sniffer->hangUp();
        QTRY_VERIFY_WITH_TIMEOUT(!console.handler(), kWaitMs);
        const QString text = "The port " + m_sniffer->slavePath()
                             + " went away: the device was unplugged or switched off. The capture has stopped.";
        // Compares the whole view: the last line received stays, and the message follows after an
        // empty line.
        QCOMPARE(viewText(console), "last words\n\n" + text + "\n");
        // Leaves time for a second report of the same loss, which the count below would catch.
        QTest::qWait(200);
        QCOMPARE(log.errors.count(text), 1);
        QVERIFY(!button(console, "button_stop")->isEnabled());
        QCOMPARE(document->getTDOAModel()->getScheduleView()->getMode(), int(TDOAScheduleView::Planned));
    }

    void keepsACommandHistory_data()
    {
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("history");
        // The history compares with upper and lower case kept apart, so Stat and stat are two
        // entries, while a repeated stat is one. The newest stands first, and sending an old
        // command again moves it to the top.
        QTest::newRow("repeated") << QStringList{"stat", "stat", "Stat"} << QStringList{"Stat", "stat"};
        QTest::newRow("moved to the top") << QStringList{"stat", "stat", "Stat", "stat"} << QStringList{"stat", "Stat"};
        QTest::newRow("blanks only") << QStringList{"stat", "   "} << QStringList{"stat"};
        QTest::newRow("trimmed") << QStringList{" ver  ", "ver"} << QStringList{"ver"};
    }

    void keepsACommandHistory()
    {
        QFETCH(QStringList, sent);
        QFETCH(QStringList, history);
        {
            SerialPortWidget console;
            auto *command = child<EditableComboBox>(&console, "field_command");
            for (const QString &text : sent) {
                command->setEditText(text);
                // Called on the console directly, as no capture runs in this test. The command
                // enters the history all the same.
                console.sendCommand();
            }
            QCOMPARE(::history(console), history);
            // Blanks are left where they are; a sent command leaves the line empty.
            QCOMPARE(command->currentText().trimmed(), QString());
        }
        QCOMPARE(QSettings().value("SerialPortWidget/Commands").toStringList(), history);
        // A second console, made after the first is gone, has to read the same list back from the
        // settings.
        SerialPortWidget again;
        QCOMPARE(::history(again), history);
    }

    // A command typed with secrets goes to the sniffer as typed; the view, the capture log,
    // the history's list and the settings show it masked, as they do a secret a node answers.
    void typedSecretsAreKeptMasked()
    {
        const QString typed = QStringLiteral("set password=hunter9 token=TOKSER1");
        const QString masked = QStringLiteral("set password=*** token=***");
        QString path;
        {
            SerialPortWidget console;
            CurrentDocumentReset reset;
            const auto document = currentProject();
            path = startShownLoggedCapture(console, QStringLiteral("secrets"));
            QVERIFY(!path.isEmpty());
            auto *command = child<EditableComboBox>(&console, "field_command");
            command->setEditText(typed);
            button(console, "button_send")->click();
            QVERIFY(m_sniffer->waitForReceived(typed.toLatin1() + "\n"));
            QTRY_VERIFY_WITH_TIMEOUT(viewText(console).contains(masked), kWaitMs);
            // The secret comes from the node this time. The view never holds the line as written,
            // so the masked form is given as the text to wait for; ch=5 behind the secret must
            // remain readable.
            QVERIFY(feed(console, "cfg aes_key=00112233445566778899 ch=5\n", QStringLiteral("cfg aes_key=*** ch=5")));
            QCOMPARE(::history(console), QStringList{masked});
            for (const char *secret : {"hunter9", "TOKSER1", "00112233445566778899"})
                QVERIFY(!viewText(console).contains(QLatin1String(secret)));
            // Stopped, and then destroyed with the end of the block, before the log and the
            // settings are read.
            button(console, "button_stop")->click();
        }
        const QByteArray logged = readAll(path);
        QVERIFY2(logged.contains(masked.toLatin1()), logged.constData());
        QCOMPARE(QSettings().value("SerialPortWidget/Commands").toStringList(), QStringList{masked});
        // Writes the settings out, so the search below runs over the bytes of the file itself and
        // not over values held in memory.
        QSettings().sync();
        const QByteArray stored = readAll(QSettings().fileName());
        for (const char *secret : {"hunter9", "TOKSER1", "00112233445566778899"}) {
            QVERIFY(!logged.contains(secret));
            QVERIFY(!stored.contains(secret));
        }
    }

    // A command picked from the history holds the mask where its secret was: the mask is
    // selected for typing over, and a command still holding one is not sent but said why.
    void aPickedCommandGoesOnlyWithItsSecretTypedAgain()
    {
        const QString typed = QStringLiteral("set password=hunter9 token=TOKSER1");
        SerialPortWidget console;
        CurrentDocumentReset reset;
        const auto document = currentProject();
        QVERIFY(!startShownLoggedCapture(console, QStringLiteral("picked")).isEmpty());
        auto *command = child<EditableComboBox>(&console, "field_command");
        command->setEditText(typed);
        button(console, "button_send")->click();
        QVERIFY(m_sniffer->waitForReceived(typed.toLatin1() + "\n"));
        // The first sending already contains the typed text, so the later check compares counts
        // with this state instead of asking whether the text is there.
        const QByteArray before = m_sniffer->received();

        // Picked from the open list as a person does.
        command->showPopup();
        QTRY_VERIFY(command->view()->isVisible());
        command->view()->setCurrentIndex(command->model()->index(0, 0));
        QTest::keyClick(command->view(), Qt::Key_Return);
        QCOMPARE(command->currentText(), QStringLiteral("set password=*** token=***"));
        QCOMPARE(command->lineEdit()->selectedText(), QStringLiteral("***"));
        // The length of "set password=", so the first of the two masks is the one selected.
        QCOMPARE(command->lineEdit()->selectionStart(), 13);

        ScriptedPrompts prompts;
        // Typing replaces the selected mask, as it does for a person. Only the first secret is
        // restored here, and the command still holds the mask of the token.
        QTest::keyClicks(command->lineEdit(), QStringLiteral("hunter9"));
        prompts.answerMessage(QMessageBox::Ok);
        button(console, "button_send")->click();
        QCOMPARE(prompts.calls().size(), 1);
        QCOMPARE(prompts.calls().at(0).text, MaskedHistory::refusalText());
        // Nothing went, the text stays, and the mask still in it is the one selected.
        QCOMPARE(command->currentText(), QStringLiteral("set password=hunter9 token=***"));
        // With hunter9 in place, "set password=hunter9 token=" is 13 + 7 + 1 + 6 = 27 characters
        // long, so the selection has moved on to the second mask.
        QCOMPARE(command->lineEdit()->selectionStart(), 27);
        QTest::keyClicks(command->lineEdit(), QStringLiteral("TOKSER1"));
        button(console, "button_send")->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_sniffer->received().count(typed.toLatin1()), before.count(typed.toLatin1()) + 1,
                                  kWaitMs);
        // Looks through what the port received since the test began: the refused command did not
        // go out even in part with its mask.
        QVERIFY(!m_sniffer->received().contains("***"));
        // Both sendings mask to the same text, so they make a single entry.
        QCOMPARE(::history(console), QStringList{"set password=*** token=***"});
        button(console, "button_stop")->click();
    }

    // A history an earlier version stored in the clear and without bound is read masked, its
    // entries that mask alike once, and kept to the most recent hundred.
    void anOlderHistoryIsMaskedAndBounded()
    {
        // Written newest first, as the console stores them. The two tokens become the same text
        // once masked, so the 152 entries shrink to 151 different ones, which is still more than
        // the list keeps.
        QStringList older{"set token=OLD1", "set token=OLD2"};
        for (int i = 0; i < 150; ++i)
            older << QStringLiteral("stat %1").arg(i);
        QSettings().setValue("SerialPortWidget/Commands", older);
        {
            SerialPortWidget console;
            const QStringList shown = ::history(console);
            QCOMPARE(shown.size(), SerialPortWidget::StoredCommands);
            QCOMPARE(shown.value(0), QStringLiteral("set token=***"));
            // Directly after the single masked entry comes the first of the numbered ones, so it
            // is the entries at the far end, the oldest, that are dropped.
            QCOMPARE(shown.value(1), QStringLiteral("stat 0"));
        }
        // The stored list must be replaced as well, or the old secrets would stay in the settings
        // although the console no longer shows them.
        const QStringList stored = QSettings().value("SerialPortWidget/Commands").toStringList();
        QCOMPARE(stored.size(), SerialPortWidget::StoredCommands);
        QCOMPARE(stored.value(0), QStringLiteral("set token=***"));
        QVERIFY(stored.filter(QStringLiteral("OLD")).isEmpty());
    }

    void asksForAProject_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("running");
        // accepted is the port dialog's answer and matters only after a Yes, since a No ends the
        // start before that dialog is reached.
        QTest::newRow("no") << int(QMessageBox::No) << true << false;
        QTest::newRow("yes") << int(QMessageBox::Yes) << true << true;
        QTest::newRow("yes, dialog cancelled") << int(QMessageBox::Yes) << false << false;
    }

    void asksForAProject()
    {
        QFETCH(int, answer);
        QFETCH(bool, accepted);
        QFETCH(bool, running);
        // No project is made current in this test, which is what brings up the question.
        m_choice.accepted = accepted;
        SerialPortWidget console;
        ScriptedPrompts prompts;
        prompts.answerMessage(QMessageBox::StandardButton(answer));
        button(console, "button_start")->click();
        QCOMPARE(prompts.calls().size(), 1);
        QCOMPARE(prompts.calls().at(0).title, QStringLiteral("Show information"));
        QCOMPARE(prompts.calls().at(0).text,
                 QStringLiteral("The current project is not loaded.\nDo you want to create a new project?"));
        QCOMPARE(!!console.handler(), running);
        QCOMPARE(button(console, "button_stop")->isEnabled(), running);
        // Takes ownership of the project the console created, so it is deleted when the test
        // returns; after a No this holds null.
        std::unique_ptr<Document> created(DocumentsManager::Instance()->getCurrentDocument());
        QCOMPARE(m_dialogRuns, answer == QMessageBox::Yes ? 1 : 0);
        if (answer == QMessageBox::Yes) {
            QVERIFY(created);
            QCOMPARE(created->getProjectName(), QStringLiteral("New project"));
            // A project created before the port dialog was cancelled stays, with its schedule in
            // the planned mode.
            QCOMPARE(created->getTDOAModel()->getScheduleView()->getMode(),
                     int(running ? TDOAScheduleView::Sniffer : TDOAScheduleView::Planned));
        } else {
            QVERIFY(!created);
        }
        // After a No or a cancelled dialog the button is disabled and the click does nothing, so
        // no row needs a case of its own.
        button(console, "button_stop")->click();
        // The manager must let go of the project before the pointer above deletes it at the end of
        // the test.
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
    }

    void asksWhenTheLogCannotOpen_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("no") << int(QMessageBox::No);
        QTest::newRow("yes") << int(QMessageBox::Yes);
    }

    void asksWhenTheLogCannotOpen()
    {
        QFETCH(int, answer);
        SerialPortWidget console;
        CurrentDocumentReset reset;
        const auto document = currentProject();
        // The folder named missing is never created, so opening the file fails whatever the user's
        // rights are.
        const QString path = TestEnvironment::makeTempDir("nolog") + "/missing/capture.txt";
        m_choice.logFileChecked = true;
        m_choice.logFilePath = path;
        ScriptedPrompts prompts;
        prompts.answerMessage(QMessageBox::StandardButton(answer));
        button(console, "button_start")->click();
        QCOMPARE(prompts.calls().size(), 1);
        QCOMPARE(prompts.calls().at(0).title, QStringLiteral("Log file"));
        // The system's own error text stands between the two fixed parts and differs between
        // machines, so only the beginning and the end are compared.
        QVERIFY2(prompts.calls().at(0).text.startsWith("The log file ('" + path + "') could not be opened. \n Error: "),
                 qPrintable(prompts.calls().at(0).text));
        QVERIFY(prompts.calls().at(0).text.endsWith(
            " \n Would you like to continue the session without saving a log into the file?"));
        // A Yes captures without a log file; a No gives up the start, although the port itself is
        // fine.
        QCOMPARE(!!console.handler(), answer == QMessageBox::Yes);
        button(console, "button_stop")->click();
    }

    void savesTheView()
    {
        SerialPortWidget console;
        CurrentDocumentReset reset;
        const auto document = currentProject();
        QVERIFY(startCapture(console));
        QVERIFY(feed(console, "first\n"));
        // The letter takes two bytes in UTF-8 but is one character in the view. feed() would look
        // for the two Latin-1 characters, so the decoded text is passed along.
        QVERIFY(feed(console, "zweite Zeile \xc3\xa4\n", QString::fromUtf8("zweite Zeile \xc3\xa4")));
        button(console, "button_stop")->click();

        const QString folder = TestEnvironment::makeTempDir("view");
        ScriptedPrompts prompts;
        prompts.answerSaveFile(folder + "/view.txt");
        button(console, "button_file")->click();
        QVERIFY(button(console, "button_file")->isChecked());
        QCOMPARE(button(console, "button_file")->toolTip(), folder + "/view.txt");
        QCOMPARE(prompts.calls().at(0).title, QStringLiteral("Save a log into the file"));
        // The view replaces what the file held: the chooser asks before replacing a file.
        QCOMPARE(prompts.calls().at(0).saveMode, PromptService::SaveMode::Replace);
        QFile file(folder + "/view.txt");
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The saved view starts with the UTF-8 byte order mark and has no line break after its
        // last line. The literal is in two parts because the f of first is a hex digit and would
        // be read as part of the escape before it.
        QCOMPARE(file.readAll(), QByteArray("\xEF\xBB\xBF" "first\nzweite Zeile \xc3\xa4"));

        // Unchecked, then checked again into a folder that does not exist: a warning.
        button(console, "button_file")->click();
        QVERIFY(!button(console, "button_file")->isChecked());
        prompts.answerSaveFile(folder + "/missing/view.txt");
        prompts.answerMessage(QMessageBox::Ok);
        button(console, "button_file")->click();
        QCOMPARE(prompts.calls().last().title, QStringLiteral("Log file"));
        QVERIFY(prompts.calls().last().text.startsWith("The log file ('" + folder + "/missing/view.txt') could not be opened.\nError: "));
        // The button stays checked after the warning, even though no file was written.
        QVERIFY(button(console, "button_file")->isChecked());
    }

    // A range frame's slot number is a number in the live schedule, never a character.
    void showsSlotNumbersAsNumbers_data()
    {
        QTest::addColumn<int>("slot");
        // Read as characters, 1 and 31 would be control codes, 65 the letter A and 98 the letter
        // b. These are the values where a number taken for a character would show.
        for (int slot : {1, 31, 65, 98})
            QTest::newRow(qPrintable(QString::number(slot))) << slot;
    }

    void showsSlotNumbersAsNumbers()
    {
        QFETCH(int, slot);
        SerialPortWidget console;
        CurrentDocumentReset reset;
        const auto document = currentProject();
        QVERIFY(startCapture(console));
        QVERIFY(feed(console, rangeFirst("a001", "b002", slot, 6)));
        QVERIFY(feed(console, rangeAnswer("a001", slot)));

        TDOAScheduleItem *found = nullptr;
        for (TDOAScheduleItem *item : *document->getTDOAModel()->getScheduleView()) {
            if (item->value("src_uid") == "A" && item->value("dst_uid") == "B")
                found = item;
        }
        QVERIFY(found);
        // The slot text the schedule panel shows.
        QCOMPARE(found->getSlot(), QString::number(slot));
        QVERIFY(!found->contains("slot_sect"));
        // The next exchange in that slot updates the same item.
        QVERIFY(m_sniffer->write(rangeFirst("a001", "b002", slot, 6) + rangeAnswer("a001", slot)));
        const QString answer = QString::fromLatin1(rangeAnswer("a001", slot).trimmed());
        QTRY_COMPARE_WITH_TIMEOUT(viewText(console).count(answer), 2, kWaitMs);
        int items = 0;
        // A repeated exchange must not add a row, so exactly one item with A as its source is
        // allowed.
        for (const TDOAScheduleItem *item : *document->getTDOAModel()->getScheduleView())
            items += item->value("src_uid") == "A" ? 1 : 0;
        QCOMPARE(items, 1);
    }

    // The view keeps the newest lines up to its limit while the log gets every line; Clear
    // empties the view at once, a burst still waiting for the view included.
    void keepsTheNewestLines_data()
    {
        QTest::addColumn<int>("limitThousands"); // 0: the default
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("kept");
        // The kept column follows from the limit in thousands: the default of 10 keeps 10000 of
        // 100000 lines, and 2 keeps 2000 of 7000. The middle row stays below the limit and loses
        // nothing.
        QTest::newRow("large burst, default limit") << 0 << 100000 << 10000;
        QTest::newRow("fewer lines than the limit") << 0 << 4000 << 4000;
        QTest::newRow("limit set by the user") << 2 << 7000 << 2000;
    }

    void keepsTheNewestLines()
    {
        QFETCH(int, limitThousands);
        QFETCH(int, lines);
        QFETCH(int, kept);
        CurrentDocumentReset reset;
        const auto document = currentProject();
        const QString path = TestEnvironment::makeTempDir("burst") + "/capture.txt";
        m_choice.logFileChecked = true;
        m_choice.logFilePath = path;
        {
            SerialPortWidget console;
            auto *limit = child<QSpinBox>(&console, "limit_spinbox");
            // The box counts thousands of lines, so 10 here stands for a view of 10000.
            QCOMPARE(limit->value(), 10);
            // A value out of range is refused as it is typed: the tips say the range.
            const QString range = QStringLiteral("from %1 000 to %2 000").arg(limit->minimum()).arg(limit->maximum());
            QVERIFY2(limit->toolTip().contains(range), qPrintable(limit->toolTip()));
            QVERIFY(child<QLabel>(&console, "limit_label")->toolTip().contains(range));
            if (limitThousands > 0)
                limit->setValue(limitThousands);
            QVERIFY(startCapture(console));
            feedBurst(console, 0, lines);
            // The lines went in without an event loop turn, and the view takes them in later
            // batches. Until nothing is pending, its text is only part of the result.
            QTRY_COMPARE_WITH_TIMEOUT(console.pendingViewLines(), 0, 60000);
            const QStringList shown = viewText(console).split('\n');
            QCOMPARE(shown.size(), kept);
            // Line numbers start at 0, so with 100000 lines and 10000 kept the first one shown is
            // number 90000.
            QCOMPARE(shown.first(), burstLine(lines - kept));
            QCOMPARE(shown.last(), burstLine(lines - 1));

            // A second burst numbered on from the first, cleared before the event loop has run, so
            // its lines are still waiting.
            feedBurst(console, lines, lines);
            QVERIFY(console.pendingViewLines() > 0);
            button(console, "button_clear")->click();
            QCOMPARE(viewText(console), QString());
            QCOMPARE(console.pendingViewLines(), 0);
            // A batch already scheduled could still put lines into the emptied view; this turn of
            // the loop would let it.
            QCoreApplication::processEvents();
            QCOMPARE(viewText(console), QString());

            button(console, "button_stop")->click();
            const QList<QByteArray> logged = readAll(path).split('\n');
            // Clearing concerns the view only: the log holds both bursts. Two bursts of 7000 lines
            // give 14001 pieces, the last one empty after the final line break.
            QCOMPARE(logged.size(), 2 * lines + 1);
            QCOMPARE(QString::fromLatin1(logged.at(2 * lines - 1)), burstLine(2 * lines - 1));
        }
        // The limit is kept for the next start.
        SerialPortWidget again;
        QCOMPARE(again.viewLimit(), limitThousands > 0 ? limitThousands * 1000 : SerialPortWidget::DefaultViewLimit);
        QCOMPARE(child<QSpinBox>(&again, "limit_spinbox")->value(), limitThousands > 0 ? limitThousands : 10);
    }

    // While the view catches up with a long backlog the event loop runs between its batches:
    // keys pressed meanwhile reach the command line, none lost.
    void answersInputDuringABurst()
    {
        SerialPortWidget console;
        CurrentDocumentReset reset;
        const auto document = currentProject();
        // A limit far above the default, so that the backlog is long and takes many batches.
        child<QSpinBox>(&console, "limit_spinbox")->setValue(99);
        console.show();
        QVERIFY(QTest::qWaitForWindowExposed(&console));
        QVERIFY(startCapture(console));
        feedBurst(console, 0, 120000);
        // As many as the view could take at once: the newest, in as many characters as half
        // the view holds.
        const int backlog = console.pendingViewLines();
        QVERIFY2(backlog > 10000, qPrintable(QString::number(backlog)));

        QLineEdit *command = child<EditableComboBox>(&console, "field_command")->lineEdit();
        int typedWhileBehind = 0;
        QTimer typist;
        // With an interval of 0 the timer fires whenever the event loop gets a turn, so it finds
        // the gaps between two batches.
        typist.setInterval(0);
        connect(&typist, &QTimer::timeout, this, [&] {
            const int pending = console.pendingViewLines();
            // Types only once the view has taken some lines and before it has taken the last, so
            // each key counted here really fell into the catching up.
            if (pending > 0 && pending < backlog) {
                // Posted, not sent, so the key waits in the event queue as real input does. The
                // queue takes ownership of the event, which is why it is created with new.
                QCoreApplication::postEvent(command, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
                ++typedWhileBehind;
            }
        });
        typist.start();
        QTRY_COMPARE_WITH_TIMEOUT(console.pendingViewLines(), 0, 120000);
        typist.stop();
        // Delivers a key posted just before the timer was stopped, which would otherwise be
        // missing from the count below.
        QCoreApplication::processEvents();
        // Without this the next check would pass with no key typed at all, comparing two empty
        // texts.
        QVERIFY(typedWhileBehind > 0);
        QCOMPARE(command->text(), QString(typedWhileBehind, QLatin1Char('x')));
        // The newest lines, in order after the line saying how many were left out.
        const QStringList shown = viewText(console).split('\n');
        QCOMPARE(shown.last(), burstLine(119999));
        // The backlog is the newest lines, so counted from the end it begins with number 120000 -
        // backlog, and the notice about the lines left out stands directly before it.
        QCOMPARE(shown.at(shown.size() - backlog), burstLine(120000 - backlog));
        QVERIFY(shown.at(shown.size() - backlog - 1).contains("lines not shown here"));
    }

    // A long line is wrapped at the view's width instead of running off its right edge; a line
    // of a megabyte is shown cut, and the log keeps it whole.
    void showsLongLines()
    {
        SerialPortWidget console;
        CurrentDocumentReset reset;
        const auto document = currentProject();
        const QString path = startShownLoggedCapture(console, "long");
        QVERIFY(!path.isEmpty());
        // 127 bytes make 254 hex digits without a space, so the line can only fit the width if it
        // is broken in the middle of a word.
        const QByteArray frame = urx(hexBytes(QStringLiteral("4188"), 127));
        QVERIFY(feed(console, frame));
        auto *view = child<QPlainTextEdit>(&console, "text_log");
        QCoreApplication::processEvents();
        // A maximum of 0 means there is nothing to scroll sideways.
        QCOMPARE(view->horizontalScrollBar()->maximum(), 0);

        const QString huge(1 << 20, QLatin1Char('7'));
        // Given to the parser directly, as one read of 1048576 characters and its line break.
        console.parser()->onIncomingData(huge + QLatin1Char('\n'));
        // The cut line names how many characters it lacks, grouped as the locale writes numbers.
        const QString cut = huge.left(SerialPortWidget::MaxViewLineChars)
                            + QStringLiteral(" \u2026 [%1 more characters]")
                                  .arg(QLocale().toString(huge.size() - SerialPortWidget::MaxViewLineChars));
        QTRY_VERIFY_WITH_TIMEOUT(viewText(console).endsWith("\n" + cut), kWaitMs);
        button(console, "button_stop")->click();
        // Read after the stop, when the log has been written out. It holds the line at full
        // length, without the remark the view adds.
        QCOMPARE(readAll(path), frame + huge.toLatin1() + '\n');
    }

    // Lines of 5,000 characters faster than the view takes them: the view holds a bounded text,
    // says once how many lines it left out, where they were, and the log keeps every line whole.
    void longLinesKeepTheViewBoundedAndTheLogWhole()
    {
        SerialPortWidget console;
        CurrentDocumentReset reset;
        const auto document = currentProject();
        const QString path = startShownLoggedCapture(console, "long-burst");
        QVERIFY(!path.isEmpty());
        constexpr int kLines = 4000;
        const QString body(5000, QLatin1Char('a'));
        const auto line = [&body](int n) { return QStringLiteral("@long %1 ").arg(n) + body; };
        QByteArray logged;
        QString read;
        // 4000 lines of a little over 5000 characters are about 20 million. They go in as 200
        // reads of 20 lines, and as 4000 is a multiple of 20 nothing is left in read at the end.
        for (int n = 0; n < kLines; ++n) {
            read += line(n) + QLatin1Char('\n');
            logged += line(n).toLatin1() + '\n';
            if (n % 20 == 19) {
                console.parser()->onIncomingData(read);
                read.clear();
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(console.pendingViewLines(), 0, 60000);

        auto *view = child<QPlainTextEdit>(&console, "text_log");
        QVERIFY2(view->document()->characterCount() <= SerialPortWidget::MaxViewChars,
                 qPrintable(QString::number(view->document()->characterCount())));
        const QStringList shown = viewText(console).split('\n');
        // The group takes digits and separators, since the number is written in the locale's form;
        // QLocale turns it back into an integer below.
        const QRegularExpression notice(
            QStringLiteral("^\\(([0-9,]+) lines not shown here: they came faster than the console could show them\\)$"));
        const QStringList notices = shown.filter(notice);
        QCOMPARE(notices.size(), 1);
        const int leftOut = QLocale().toInt(notice.match(notices.first()).captured(1));
        const int after = shown.size() - 1 - shown.indexOf(notices.first());
        QVERIFY(leftOut > 0);
        // Lines left out and lines shown after the notice add up to the whole burst. This holds
        // only if there is one gap and it lies at the front, with no line shown before it.
        QCOMPARE(leftOut + after, kLines);
        const QString cut = QStringLiteral(" \u2026 [%1 more characters]");
        QCOMPARE(shown.last(), (line(kLines - 1)).left(SerialPortWidget::MaxViewLineChars)
                                   + cut.arg(QLocale().toString(line(kLines - 1).size() - SerialPortWidget::MaxViewLineChars)));
        // With numbering from 0, the first line after the gap carries the number of lines left
        // out: after 3900 missing lines comes @long 3900.
        QVERIFY(shown.at(shown.indexOf(notices.first()) + 1).startsWith(QStringLiteral("@long %1 ").arg(leftOut)));

        button(console, "button_stop")->click();
        QCOMPARE(readAll(path), logged);
    }

    // A disk that refuses the capture log (a full one): the console says so once, goes on
    // capturing, and says at the end how many lines the log misses.
    void saysOnceWhenTheDiskRefusesTheLog()
    {
        // This Linux device accepts being opened and refuses each write with "no space left", so
        // it stands in for a full disk. Systems without it skip the test.
        if (!QFileInfo(QStringLiteral("/dev/full")).isWritable())
            QSKIP("no /dev/full here");
        SerialPortWidget console;
        CurrentDocumentReset reset;
        const auto document = currentProject();
        m_choice.logFileChecked = true;
        m_choice.logFilePath = QStringLiteral("/dev/full");
        QVERIFY(startCapture(console));
        CapturedLog log;
        feedBurst(console, 0, 2000); // more than the file keeps waiting in memory
        QTRY_COMPARE_WITH_TIMEOUT(console.pendingViewLines(), 0, kWaitMs);
        QTRY_VERIFY(viewText(console).contains("The capture log /dev/full could not be written ("));
        feedBurst(console, 2000, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(console.pendingViewLines(), 0, kWaitMs);
        // Still one message after a second burst that failed in the same way.
        QCOMPARE(viewText(console).count("could not be written"), 1);
        QVERIFY(viewText(console).contains(burstLine(3999)));
        button(console, "button_stop")->click();
        QTRY_VERIFY_WITH_TIMEOUT(viewText(console).contains("The capture log /dev/full misses "), kWaitMs);
        const QRegularExpression misses(QStringLiteral("The capture log /dev/full misses ([0-9,]+) lines"));
        const QRegularExpressionMatch said = misses.match(viewText(console));
        QVERIFY2(said.hasMatch(), qPrintable(viewText(console).right(500)));
        // More than the first burst alone, so lines that came after the failure was reported are
        // counted too.
        QVERIFY(QLocale().toInt(said.captured(1)) > 2000);
        QCOMPARE(log.warnings.filter("The capture log /dev/full could not be written (").size(), 1);
    }

    // A disk that takes its time with the capture log never holds the console: the lines go
    // on to the view while the disk waits, and reach the log whole and in order once it
    // writes again. A disk that takes nothing more by the end costs the end a moment only,
    // and the lines it did not take are said.
    void aSlowDiskNeverHoldsTheConsole()
    {
        // Declared before the console and so destroyed after it; the console's writer has this
        // disk to work with to its end.
        TestDisk disk;
        SerialPortWidget console;
        CurrentDocumentReset reset;
        const auto document = currentProject();
        const QString path = startShownLoggedCapture(console, "slow-disk");
        QVERIFY(!path.isEmpty());
        disk.close();
        // One line alone first, and the wait that follows, make sure the writer is already stuck
        // in a write when the large burst arrives.
        feedBurst(console, 0, 1);
        QTRY_COMPARE_WITH_TIMEOUT(disk.writesWaiting(), 1, kWaitMs); // the writer waits for the disk
        constexpr int kLines = 3000;
        feedBurst(console, 1, kLines - 1);
        QTRY_COMPARE_WITH_TIMEOUT(console.pendingViewLines(), 0, kWaitMs);
        QVERIFY(viewText(console).endsWith(burstLine(kLines - 1)));
        // Still the one write from before: the other lines wait in memory behind it and the view
        // has them already.
        QCOMPARE(disk.writesWaiting(), 1);
        disk.open();
        button(console, "button_stop")->click();
        QByteArray expected;
        for (int n = 0; n < kLines; ++n)
            expected += burstLine(n).toLatin1() + '\n';
        // Read right after the click with no further wait, so stopping must have seen the
        // remaining lines onto the disk.
        QCOMPARE(readAll(path), expected);
        QVERIFY(!viewText(console).contains("misses"));

        // Stopped while the disk takes nothing at all.
        m_choice.logFilePath = TestEnvironment::makeTempDir("stalled-disk") + "/capture.txt";
        QVERIFY(startCapture(console));
        disk.close();
        feedBurst(console, 0, 1);
        QTRY_COMPARE_WITH_TIMEOUT(disk.writesWaiting(), 1, kWaitMs);
        feedBurst(console, 1, 99);
        button(console, "button_stop")->click(); // would wait for the disk for ever
        // Of 100 lines one is in the write under way and 99 are waiting behind it. Only the
        // waiting ones are reported as missed, since the first may still reach the disk.
        QTRY_VERIFY(viewText(console).contains(
            QStringLiteral("The capture log %1 misses 99 lines: the disk did not take them.")
                .arg(QDir::toNativeSeparators(m_choice.logFilePath))));
        disk.open();
        // The write under way ends on its own, and nothing is written after it.
        QTRY_COMPARE(disk.writesWaiting(), 0);
        // The write that was stuck finishes its line. The 99 reported as missing must not turn up
        // afterwards, or the message would be untrue.
        QTRY_COMPARE(readAll(m_choice.logFilePath), burstLine(0).toLatin1() + '\n');
    }

    // A full disk that gets room again: the console says once that the log is not written,
    // then that it is written again and how many lines it lost; the log says where they are
    // missing and goes on in order.
    void aFullDiskThatFreesAgain()
    {
        TestDisk disk;
        SerialPortWidget console;
        CurrentDocumentReset reset;
        const auto document = currentProject();
        CapturedLog log;
        const QString path = startShownLoggedCapture(console, "full-disk");
        QVERIFY(!path.isEmpty());
        feedBurst(console, 0, 100);
        QByteArray before;
        for (int n = 0; n < 100; ++n)
            before += burstLine(n).toLatin1() + '\n';
        // These lines have to be on disk before its room is taken away, so that the gap begins
        // exactly at number 100.
        QTRY_COMPARE_WITH_TIMEOUT(readAll(path), before, kWaitMs);

        disk.setRoom(10); // a piece of a line, then nothing
        feedBurst(console, 100, 200);
        const QString failed = QStringLiteral("The capture log %1 could not be written (No space left on device)")
                                   .arg(QDir::toNativeSeparators(path));
        QTRY_VERIFY_WITH_TIMEOUT(viewText(console).contains(failed), kWaitMs);
        feedBurst(console, 300, 200);
        QTRY_COMPARE_WITH_TIMEOUT(console.pendingViewLines(), 0, kWaitMs);
        // The ten bytes that did fit must be gone from the file again, which ends with the last
        // whole line.
        QCOMPARE(readAll(path), before); // no piece of a line

        disk.setRoom(std::numeric_limits<qint64>::max());
        // A while later: a disk that takes lines again for good.
        Clock::advanceMs(LineFileWriter::SteadyAfterFailureMs);
        feedBurst(console, 500, 50);
        QTRY_VERIFY_WITH_TIMEOUT(viewText(console).contains(QStringLiteral("is written again; ")), kWaitMs);
        const QRegularExpression again(QStringLiteral("The capture log .* is written again; ([0-9,]+) lines could not be written to it."));
        // The number cannot be fixed in advance, because it depends on how many lines were still
        // waiting in memory when the disk had room again. The expected file is built from it.
        const int lost = QLocale().toInt(again.match(viewText(console)).captured(1));
        button(console, "button_stop")->click();
        QCOMPARE(viewText(console).count(failed), 1);
        QCOMPARE(log.warnings.filter("could not be written (").size(), 1);

        // Every line was written or counted where it is missing; those after the gap follow it.
        QByteArray after;
        // The first line after the gap is number 100 + lost: with 400 lost it is 500, with 200
        // lost it is 300.
        for (int n = 100 + lost; n < 550; ++n)
            after += burstLine(n).toLatin1() + '\n';
        // The 200 lines of the first burst after the failure are lost at the least, and the 200 of
        // the second at the most on top of them. The last 50, fed with room on the disk, must be
        // written.
        QVERIFY2(lost >= 200 && lost <= 400, qPrintable(QString::number(lost)));
        QCOMPARE(readAll(path), before + QStringLiteral("(%1 lines missing here: the disk did not take them)\n")
                                             .arg(QLocale().toString(lost)).toLatin1() + after);
    }

    // Someone reading older lines while new ones push the oldest out keeps them in view: the
    // full view goes on from its newer half, where the reader is.
    void aScrolledBackViewKeepsItsLines()
    {
        SerialPortWidget console;
        CurrentDocumentReset reset;
        const auto document = currentProject();
        console.resize(600, 300);
        console.show();
        QVERIFY(QTest::qWaitForWindowExposed(&console));
        QVERIFY(startCapture(console));
        // Below the default limit of 10000, so nothing has been dropped yet; the 1500 lines fed
        // later go past it.
        feedBurst(console, 0, 9500);
        QTRY_COMPARE_WITH_TIMEOUT(console.pendingViewLines(), 0, 60000);
        auto *view = child<QPlainTextEdit>(&console, "text_log");
        QScrollBar *bar = view->verticalScrollBar();
        bar->setValue(bar->maximum() * 3 / 4);
        QCoreApplication::processEvents();
        // The text at the top left corner of the view stands for what the reader sees. The same
        // point is asked again after the burst, when the line's position in the document has
        // changed.
        const QString reading = view->cursorForPosition(QPoint(2, 2)).block().text();

        feedBurst(console, 9500, 1500);
        QTRY_COMPARE_WITH_TIMEOUT(console.pendingViewLines(), 0, 60000);
        QCoreApplication::processEvents();
        QVERIFY(view->document()->firstBlock().text() != burstLine(0)); // the older half went
        QVERIFY(view->document()->lastBlock().text() == burstLine(10999));
        QCOMPARE(view->cursorForPosition(QPoint(2, 2)).block().text(), reading);
    }

    // The log is on disk within moments of a line, while the capture runs; a capture appended
    // to a file that does not end in a line break starts on a line of its own.
    void logLosesNothing_data()
    {
        // before is the content the file has at the start, except for "saved view", which tells
        // the test to make the file with the console's own save button. expected is what must
        // stand in front of the captured line.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("new file") << "" << QByteArray();
        QTest::newRow("ends in a line break") << "Stat\n" << QByteArray("Stat\n");
        // A line break is added only where the file lacks one: "Stat" becomes "Stat" and a break,
        // while the row above is continued as it is.
        QTest::newRow("no line break at the end") << "Stat" << QByteArray("Stat\n");
        // A saved view ends without a line break, so the capture has to add one here too, and the
        // byte order mark at the front stays.
        QTest::newRow("saved view") << "saved view" << QByteArray("\xEF\xBB\xBF" "Stat\n");
    }

    void logLosesNothing()
    {
        QFETCH(QString, before);
        QFETCH(QByteArray, expected);
        SerialPortWidget console;
        CurrentDocumentReset reset;
        const auto document = currentProject();
        const QString path = TestEnvironment::makeTempDir("flushed") + "/capture.txt";
        // This row captures one line first and saves the view to the path that the second capture
        // then appends to.
        if (before == "saved view") {
            QVERIFY(startCapture(console));
            QVERIFY(feed(console, "Stat\n"));
            button(console, "button_stop")->click();
            ScriptedPrompts prompts;
            prompts.answerSaveFile(path);
            button(console, "button_file")->click();
            QCOMPARE(readAll(path), QByteArray("\xEF\xBB\xBF" "Stat"));
        } else if (!before.isEmpty()) {
            // The block closes the file before the capture opens it, so the content is on disk by
            // then.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(before.toLatin1());
        }
        m_choice.logFileChecked = true;
        m_choice.logFilePath = path;
        QVERIFY(startCapture(console));
        const QByteArray line = dataFrameFrom("a001", 90);
        QVERIFY(feed(console, line));
        // On disk while the capture runs, long before 16 KB have gathered.
        QTRY_COMPARE_WITH_TIMEOUT(readAll(path), expected + line, kWaitMs);
        QVERIFY(console.handler());
        button(console, "button_stop")->click();
        // Stopping adds nothing further: no second copy and no extra line break.
        QCOMPARE(readAll(path), expected + line);
    }

    // A port that does not open says why in the view, in words a person reads, and leaves
    // the console stopped, ready to start again with the same log file.
    void saysWhyThePortDidNotOpen_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("words");
        // The busy row is made with a second QSerialPort that holds the simulated port, the other
        // one with a path where no device exists. Each has its own wording.
        QTest::newRow("busy") << true << "is busy: another program has it open, or this user may not open it.";
        QTest::newRow("gone") << false << "was not found: the device is not connected, or it went away.";
    }

    void saysWhyThePortDidNotOpen()
    {
        QFETCH(bool, busy);
        QFETCH(QString, words);
        SerialPortWidget console;
        CurrentDocumentReset reset;
        const auto document = currentProject();
        QSerialPort holder(m_sniffer->slavePath());
        QString port = m_sniffer->slavePath();
        if (busy) {
            QVERIFY(holder.open(QIODevice::ReadWrite));
        } else {
            // A path in a new, empty folder, so no device of the machine can happen to have it.
            port = TestEnvironment::makeTempDir("gone") + "/ttyUSB0";
            VornSetting::getInstance()->insert(QLatin1String(SerialPortDialog::SettingKey),
                                               QVariantMap{{"serial_port", port}, {"baud_rate", 1000000}});
        }
        const QString logPath = TestEnvironment::makeTempDir("retry") + "/capture.txt";
        m_choice.logFileChecked = true;
        m_choice.logFilePath = logPath;
        // Clicked directly and not through startCapture(), which expects success. The checks
        // follow without a wait, so the failure has to be complete when the click returns.
        button(console, "button_start")->click();
        QVERIFY2(viewText(console).contains("The port " + port + " " + words), qPrintable(viewText(console)));
        QVERIFY(!console.handler());
        QVERIFY(!console.getShowMode());
        QVERIFY(button(console, "button_start")->isEnabled());
        QVERIFY(!button(console, "button_start")->isChecked());
        QVERIFY(!button(console, "button_pause")->isEnabled());
        QVERIFY(!button(console, "button_stop")->isEnabled());
        QVERIFY(!button(console, "button_send")->isEnabled());
        QVERIFY(button(console, "button_file")->isEnabled());
        QCOMPARE(child<QLineEdit>(&console, "label_serial")->text(), QString());
        QCOMPARE(document->getTDOAModel()->getScheduleView()->getMode(), int(TDOAScheduleView::Planned));
        // The log file chosen for the failed start is kept, with the button checked and its path
        // as the tooltip, so that it can be offered again.
        QVERIFY(button(console, "button_file")->isChecked());
        QCOMPARE(button(console, "button_file")->toolTip(), logPath);

        // The cause mended, Start alone captures, into the same log.
        holder.close();
        VornSetting::getInstance()->insert(QLatin1String(SerialPortDialog::SettingKey),
                                           QVariantMap{{"serial_port", m_sniffer->slavePath()}, {"baud_rate", 1000000}});
        QVERIFY(startCapture(console));
        // The second start asks through the dialog again, and the path it is handed is the one
        // from the failed try, not an empty one.
        QCOMPARE(m_dialogRuns, 2);
        QCOMPARE(m_lastLogPath, logPath);
        QVERIFY(feed(console, "after retry\n"));
        button(console, "button_stop")->click();
        QVERIFY(readAll(logPath).endsWith("after retry\n"));
    }

    void screenshot()
    {
        const QString folder = shotsFolder();
        bool skipped = false;
        // The picture is made by captureWithRawDisplay in a child process with a screen of this
        // size. The name must match that slot. The returned text is empty on success; otherwise it
        // holds the reason, for a skip as well as for a failure.
        const QString failure = runScreenCheck(QSize(1280, 800), QStringLiteral("captureWithRawDisplay"), folder, &skipped);
        if (skipped)
            QSKIP(qPrintable(failure));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // Loads the file the child saved, so a picture that is missing or cannot be read fails
        // here. The file name is the one used in ScreenChecks.
        QVERIFY(!QImage(QDir(folder).filePath(QStringLiteral("sniffer_console.png"))).isNull());
    }
};

namespace {
// Entered in the child process: creates the checks there and runs the one named in the arguments,
// so the parent never builds a ScreenChecks object.
int runChecks(const QString &arguments)
{
    ScreenChecks checks;
    return runScreenChecks(checks, arguments);
}
} // namespace

// Ties the test class to the function its child processes run. The moc include after it is needed
// because both Q_OBJECT classes are defined in this source and not in a header.
MORVANDE_TEST_MAIN_WITH_CHILD(TestSerialPortWidget, runChecks)
#include "tst_serialportwidget.moc"
