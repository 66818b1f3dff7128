/*
 * Drives the serial port dialog through its child widgets, found by object name, and checks what
 * it shows, what it probes and what it writes to VornSetting under "serial_port". The ports are
 * simulated sniffers on pseudo-terminals, handed over through a static port lister, so the
 * sniffers and the lister have to be in place before a dialog is built. The settings store and the
 * lister are shared by the whole process, and init() resets both before each test. For the
 * picture, screenshot() starts a child process that runs ScreenChecks, then reads the image the
 * child saved.
 */
#include "support/testenvironment.h"

#include "app/vornsetting.h"
#include "simserver/simsniffer.h"
#include "sniffer/serialportdialog.h"
#include "support/screenchecks.h"
#include "support/scriptedprompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <termios.h>

namespace {

// The lookup goes through all levels below the parent and needs both name and type to match, so a
// renamed widget or one of another class counts as missing. A missing widget ends the whole run
// through qFatal, which lets callers use the pointer without a null check.
template <class Widget>
Widget *child(const QObject *parent, const char *name)
{
    auto *widget = parent->findChild<Widget *>(QLatin1String(name));
    if (!widget)
        qFatal("no %s", name);
    return widget;
}

QStringList itemTexts(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Asks the button box for its standard OK button, so the lookup does not depend on the caption.
QPushButton *okButton(const SerialPortDialog &dialog)
{
    return child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok);
}

// The ports the dialog lists: the pseudo-terminals of the sniffers, then a port that is not there.
void listPorts(const std::vector<std::unique_ptr<SimSniffer>> &sniffers, bool withMissing = false)
{
    // The lister captures its own copy of this list. Sniffers added or removed later reach a
    // dialog only after listPorts() is called again.
    QList<SerialPortDialog::PortEntry> ports;
    for (const auto &sniffer : sniffers)
        ports.append({sniffer->slavePath(), QStringLiteral("Fake sniffer")});
    if (withMissing)
        ports.append({QStringLiteral("/dev/pts/does-not-exist"), QString()});
    SerialPortDialog::setPortLister([ports] { return ports; });
}

// Held by pointer, so a SimSniffer stays at its address while the vector grows or loses an
// element.
std::vector<std::unique_ptr<SimSniffer>> makeSniffers(int count)
{
    std::vector<std::unique_ptr<SimSniffer>> sniffers;
    for (int i = 0; i < count; ++i)
        sniffers.push_back(std::make_unique<SimSniffer>());
    return sniffers;
}

QString fieldText(const SerialPortDialog &dialog, const char *name)
{
    return child<QComboBox>(&dialog, name)->currentText();
}

} // namespace

// Runs in a child process on a virtual screen (TestSerialPortDialog::screenshot starts it).
class ScreenChecks : public QObject
{
    Q_OBJECT
private slots:
    void twoPortsCustomSettings()
    {
        // TestSerialPortDialog::init() does not run for this class, so the store is emptied here.
        VornSetting::getInstance()->clear();
        // Only these two keys are stored; "default" false is what makes the group box come up
        // ticked below.
        VornSetting::getInstance()->insert(QStringLiteral("serial_port"),
                                           QMap<QString, QVariant>{{"default", false}, {"baud_rate", 115200}});
        SerialPortDialog::setPortLister([] {
            return QList<SerialPortDialog::PortEntry>{{"ttyUSB0", "FTDI"}, {"ttyACM0", "Sniffer Labs"}};
        });
        SerialPortDialog dialog(nullptr, true, QDir::tempPath(), QStringLiteral("/tmp/capture.txt"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Keeps the event loop running a little longer, so that pending layout and paint events
        // are handled before the picture is taken.
        QTest::qWait(200);
        const QImage shot = dialog.grab().toImage();
        // The target folder comes in as the first argument of the child process. The file name has
        // to match the one screenshot() opens.
        QVERIFY(shot.save(QDir(screenCheckArguments().value(0)).filePath(QStringLiteral("serial_port_dialog.png"))));
        QCOMPARE(child<QComboBox>(&dialog, "field_port")->count(), 2);
        QVERIFY(child<QGroupBox>(&dialog, "groupBox")->isChecked());
        // The port list and the group are laid out where the form puts them, inside the dialog.
        const QRect group = rectIn(child<QGroupBox>(&dialog, "groupBox"), &dialog);
        const QRect port = rectIn(child<QComboBox>(&dialog, "field_port"), &dialog);
        QVERIFY(dialog.rect().contains(group) && dialog.rect().contains(port));
        // QRect::bottom() is top + height - 1, so the strict comparison accepts touching rows but
        // no overlap: a port field at 10 with height 20 ends at 29, and a group starting at 30
        // passes.
        QVERIFY(port.bottom() < group.top());
    }
};

class TestSerialPortDialog : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // A "serial_port" map left by an earlier test would replace the defaults the next dialog
        // is expected to show.
        VornSetting::getInstance()->clear();
        SerialPortDialog::setPortLister({});
    }
    // Runs even when a failed check leaves the test function early, so no lister outlives its
    // test.
    void cleanup() { SerialPortDialog::setPortLister({}); }

    void startsWithDefaults()
    {
        const auto sniffers = makeSniffers(2);
        listPorts(sniffers);
        SerialPortDialog dialog(nullptr, false, QDir::tempPath(), QString());
        QVERIFY(!child<QGroupBox>(&dialog, "groupBox")->isChecked());
        QCOMPARE(fieldText(dialog, "field_baud_rate"), QStringLiteral("1 000 000"));
        QCOMPARE(fieldText(dialog, "field_data_bits"), QStringLiteral("8"));
        QCOMPARE(fieldText(dialog, "field_parity"), QStringLiteral("No Parity"));
        QCOMPARE(fieldText(dialog, "field_stop_bits"), QStringLiteral("1.0"));
        QCOMPARE(fieldText(dialog, "field_flow_control"), QStringLiteral("No Flow  Control"));
        auto *ports = child<QComboBox>(&dialog, "field_port");
        QCOMPARE(itemTexts(ports), (QStringList{sniffers[0]->slavePath() + " (Fake sniffer)", sniffers[1]->slavePath() + " (Fake sniffer)"}));
        QCOMPARE(ports->currentIndex(), 0);
        // The rates are padded on the left to nine characters, the width of "1 000 000", so "1
        // 200" gets four leading spaces and "115 200" two. The texts are compared with that
        // padding.
        QCOMPARE(itemTexts(child<QComboBox>(&dialog, "field_baud_rate")),
                 (QStringList{"    1 200", "    2 400", "    4 800", "    9 600", "   19 200", "   38 400", "   57 600",
                              "  115 200", "1 000 000"}));
        QCOMPARE(itemTexts(child<QComboBox>(&dialog, "field_parity")),
                 (QStringList{"No Parity", "Even Parity", "Odd Parity", "Space Parity", "Mark Parity"}));
        QCOMPARE(itemTexts(child<QComboBox>(&dialog, "field_stop_bits")), (QStringList{"1.0", "1.5", "2.0"}));
        QVERIFY(okButton(dialog)->isEnabled());

        // Created just before the click, so it counts only what OK announces.
        QSignalSpy announced(VornSetting::getInstance(), &VornSetting::SettingChanged);
        okButton(dialog)->click();
        // click() runs the connected slots before it returns, so the result can be read at once
        // although the dialog was never shown.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The whole map is compared, so an extra or missing key fails too. "default" is true
        // because the group box was left unticked.
        const QMap<QString, QVariant> expected{{"serial_port", sniffers[0]->slavePath()}, {"default", true},
                                               {"baud_rate", 1000000}, {"data_bits", 8}, {"parity", 0},
                                               {"stop_bits", 1}, {"flow_control", 0}};
        QCOMPARE(VornSetting::getInstance()->value("serial_port").toMap(), expected);
        // One signal for seven values: the map has to be stored as a whole, not key by key. The
        // signal carries the key first, then the new map.
        QCOMPARE(announced.size(), 1);
        QCOMPARE(announced.at(0).at(0).toString(), QStringLiteral("serial_port"));
        QCOMPARE(announced.at(0).at(1).toMap(), expected);
    }

    void showsStoredSettings_data()
    {
        QTest::addColumn<bool>("useDefaults");
        QTest::addColumn<int>("baudRate");
        QTest::addColumn<bool>("groupChecked");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QVariant>("stored");
        // The "stored" column is what OK writes back. In "defaults win" the store starts with
        // 9600, but "default" is true, so the dialog shows 1 000 000 and the 9600 is overwritten
        // with 1000000.
        QTest::newRow("own settings") << false << 115200 << true << "  115 200" << QVariant(115200);
        QTest::newRow("defaults win") << true << 9600 << false << "1 000 000" << QVariant(1000000);
        // 300 is not among the offered rates, so no rate is shown and reading the rate back after
        // OK gives an invalid QVariant. A missing key would read the same way.
        QTest::newRow("rate not offered") << false << 300 << true << "" << QVariant();
    }

    void showsStoredSettings()
    {
        QFETCH(bool, useDefaults);
        QFETCH(int, baudRate);
        const auto sniffers = makeSniffers(2);
        listPorts(sniffers);
        // Stores the second port on purpose: index 0 is also what a dialog without settings
        // selects, so it would prove nothing.
        VornSetting::getInstance()->insert(
                QStringLiteral("serial_port"),
                QMap<QString, QVariant>{{"serial_port", sniffers[1]->slavePath()}, {"default", useDefaults},
                                        {"baud_rate", baudRate}, {"stop_bits", 2}});
        SerialPortDialog dialog(nullptr, false, QDir::tempPath(), QString());
        // QTEST fetches its expected value by column name, which is why only two of the five
        // columns are fetched above.
        QTEST(child<QGroupBox>(&dialog, "groupBox")->isChecked(), "groupChecked");
        QTEST(fieldText(dialog, "field_baud_rate"), "shown");
        // Holds for the "defaults win" row as well: "default" covers the line settings, not the
        // choice of port.
        QCOMPARE(child<QComboBox>(&dialog, "field_port")->currentIndex(), 1);
        okButton(dialog)->click();
        const QMap<QString, QVariant> stored = VornSetting::getInstance()->value("serial_port").toMap();
        QTEST(stored.value("baud_rate"), "stored");
        QCOMPARE(stored.value("default").toBool(), useDefaults);
        QCOMPARE(stored.value("serial_port").toString(), sniffers[1]->slavePath());
    }

    void uncheckingTheGroupRestoresDefaults()
    {
        const auto sniffers = makeSniffers(1);
        listPorts(sniffers);
        VornSetting::getInstance()->insert(QStringLiteral("serial_port"),
                                           QMap<QString, QVariant>{{"default", false}, {"baud_rate", 9600}, {"parity", 3}});
        SerialPortDialog dialog(nullptr, false, QDir::tempPath(), QString());
        auto *group = child<QGroupBox>(&dialog, "groupBox");
        // The stored 3 is matched against the value an item carries, not its position: "Odd
        // Parity" is at index 2 in the list.
        QCOMPARE(fieldText(dialog, "field_parity"), QStringLiteral("Odd Parity"));
        // setChecked() does not emit clicked(), which a real click would, so the signal is sent by
        // hand once the new state is set.
        group->setChecked(false);
        emit group->clicked(false);
        QCOMPARE(fieldText(dialog, "field_baud_rate"), QStringLiteral("1 000 000"));
        QCOMPARE(fieldText(dialog, "field_parity"), QStringLiteral("No Parity"));
    }

    // Three ports; which of them answer "stat" like a sniffer, and how.
    void filtersSniffers_data()
    {
        // One inner list for each port, holding the pieces it sends back in order; "kept" holds
        // the indexes of the ports that should survive the filter.
        QTest::addColumn<QList<QByteArrayList>>("answers");
        QTest::addColumn<QList<int>>("kept");
        const QByteArrayList none;
        const QByteArrayList sniffer{"@dwrx(r=0711,l=2)\n"};
        QTest::newRow("only the second") << QList<QByteArrayList>{{"stat: ok\n"}, sniffer, none} << QList<int>{1};
        QTest::newRow("none") << QList<QByteArrayList>{none, {"stat: ok\n"}, none} << QList<int>{};
        // The first port sends its mark only in its second piece and is still expected to be
        // dropped, so just index 1 stays.
        QTest::newRow("mark in a later read") << QList<QByteArrayList>{{"stat: ok\n", "@dwrx(l=0)\n"}, sniffer, none}
                                              << QList<int>{1};
    }

    void filtersSniffers()
    {
        QFETCH(QList<QByteArrayList>, answers);
        QFETCH(QList<int>, kept);
        auto sniffers = makeSniffers(3);
        for (int i = 0; i < 3; ++i)
            sniffers[size_t(i)]->answerStat(answers.at(i), 200);
        // Adds a fourth entry that cannot be opened. The filter has to pass over it and still
        // probe the others.
        listPorts(sniffers, true);
        SerialPortDialog dialog(nullptr, false, QDir::tempPath(), QString());
        auto *ports = child<QComboBox>(&dialog, "field_port");
        auto *filter = child<QToolButton>(&dialog, "button_filter");
        QCOMPARE(ports->count(), 4);
        // Nothing waits after this click, so probing and rebuilding the list have to be finished
        // when click() returns.
        filter->click();
        QStringList expected;
        for (int index : kept)
            expected << sniffers[size_t(index)]->slavePath() + " (Fake sniffer)";
        QCOMPARE(itemTexts(ports), expected);
        // With no port left the box has no current item, index -1, and OK must be off because
        // there is nothing to connect to.
        QCOMPARE(ports->currentIndex(), kept.isEmpty() ? -1 : 0);
        QCOMPARE(okButton(dialog)->isEnabled(), !kept.isEmpty());
        // Rejected ports must have been asked too. The bytes are compared as a whole, so a line
        // end after "stat" would fail.
        for (const auto &sniffer : sniffers)
            QCOMPARE(sniffer->received(), QByteArray("stat"));

        // A second click takes the filter off again: all four entries return, the missing port
        // among them.
        filter->click();
        QCOMPARE(ports->count(), 4);
        QVERIFY(okButton(dialog)->isEnabled());
    }

    // The probe opens the port with what the fields show, not with what is stored.
    void probeUsesTheFieldsShown()
    {
        const auto sniffers = makeSniffers(1);
        listPorts(sniffers);
        SerialPortDialog dialog(nullptr, false, QDir::tempPath(), QString());
        // The store is empty here, so the values below exist only in the widgets. The group is
        // ticked because unticked stands for the defaults.
        child<QGroupBox>(&dialog, "groupBox")->setChecked(true);
        auto *rates = child<QComboBox>(&dialog, "field_baud_rate");
        // Selects by the value an item carries, so the test does not depend on the order or the
        // padded text of the rates.
        rates->setCurrentIndex(rates->findData(115200));
        auto *stops = child<QComboBox>(&dialog, "field_stop_bits");
        stops->setCurrentIndex(stops->findData(2));
        child<QToolButton>(&dialog, "button_filter")->click();
        QCOMPARE(sniffers[0]->received(), QByteArray("stat"));
        // B115200 is the termios constant for the speed, not the number 115200. The values are
        // those seen at the sniffer's last read, so they show how the port was set up during the
        // probe.
        QCOMPARE(sniffers[0]->speedAtLastRead(), (unsigned long)B115200);
        // CSTOPB set means two stop bits, clear means one.
        QVERIFY(sniffers[0]->controlFlagsAtLastRead() & CSTOPB);
    }

    void refreshKeepsTheSelection()
    {
        auto sniffers = makeSniffers(2);
        listPorts(sniffers);
        SerialPortDialog dialog(nullptr, false, QDir::tempPath(), QString());
        auto *ports = child<QComboBox>(&dialog, "field_port");
        ports->setCurrentIndex(1);
        // The selected port moves from index 1 to 0 while the count stays at two. A dialog that
        // kept the index instead of the path would end up on the new sniffer.
        sniffers.erase(sniffers.begin());
        sniffers.push_back(std::make_unique<SimSniffer>());
        const QString kept = sniffers[0]->slavePath();
        listPorts(sniffers);
        child<QToolButton>(&dialog, "button_refresh")->click();
        QCOMPARE(ports->count(), 2);
        // The item data holds the bare path, while the item text also has the description in
        // brackets.
        QCOMPARE(ports->currentData().toString(), kept);

        SerialPortDialog::setPortLister([] { return QList<SerialPortDialog::PortEntry>{}; });
        child<QToolButton>(&dialog, "button_refresh")->click();
        QCOMPARE(ports->count(), 0);
        QVERIFY(!okButton(dialog)->isEnabled());
    }

    void choosesTheLogFile()
    {
        const auto sniffers = makeSniffers(1);
        listPorts(sniffers);
        const QString folder = TestEnvironment::makeTempDir(QStringLiteral("logs"));
        SerialPortDialog dialog(nullptr, false, folder, QString());
        auto *box = child<QCheckBox>(&dialog, "checkbox_file");
        auto *field = child<QLineEdit>(&dialog, "field_file");
        QVERIFY(!field->isEnabled());
        QVERIFY(!child<QToolButton>(&dialog, "button_file")->isEnabled());

        // The prompts and the answer have to be ready before the click, because the file is asked
        // for while click() runs.
        ScriptedPrompts prompts;
        prompts.answerSaveFile(QString());
        // The proposed name carries the current minute. The time is taken on both sides of the
        // click, so a change from 12_59 to 13_00 in between does not fail the test.
        const QString before = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh_mm"));
        box->click();
        const QString after = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh_mm"));
        QCOMPARE(prompts.calls().size(), 1);
        const ScriptedPrompts::Call asked = prompts.calls().at(0);
        QCOMPARE(asked.kind, ScriptedPrompts::Kind::SaveFile);
        QCOMPARE(asked.title, QStringLiteral("Save a log into the file"));
        QCOMPARE(asked.filter, QStringLiteral("Text files (*.txt);;All files (*.*)"));
        // A capture adds to the file it is given, so choosing one that exists asks nothing.
        QCOMPARE(asked.saveMode, PromptService::SaveMode::Append);
        QVERIFY2(asked.path == folder + "/" + before + ".txt" || asked.path == folder + "/" + after + ".txt",
                 qPrintable(asked.path));
        // An empty answer stands for a cancelled chooser: the tick is taken back and the field
        // stays disabled.
        QVERIFY(!box->isChecked());
        QVERIFY(!dialog.logFileChecked());
        QVERIFY(!field->isEnabled());

        const QString chosen = TestEnvironment::makeTempDir(QStringLiteral("chosen")) + "/capture.txt";
        prompts.answerSaveFile(chosen);
        // Works only because the cancel left the box unticked; otherwise this click would untick
        // it and ask for nothing.
        box->click();
        QVERIFY(dialog.logFileChecked());
        QCOMPARE(dialog.logFilePath(), chosen);
        QCOMPARE(field->toolTip(), chosen);
        QVERIFY(field->isEnabled());
        // Enabled but read-only: the path can be seen and copied, but typing cannot change it.
        QVERIFY(field->isReadOnly());

        // A path already there: the chooser proposes it, and a cancel keeps it.
        prompts.answerSaveFile(QString());
        child<QToolButton>(&dialog, "button_file")->click();
        QCOMPARE(prompts.calls().last().path, chosen);
        QCOMPARE(dialog.logFilePath(), chosen);
    }

    void keepsTheCallersLogChoice()
    {
        const auto sniffers = makeSniffers(1);
        listPorts(sniffers);
        SerialPortDialog dialog(nullptr, true, QDir::tempPath(), QStringLiteral("/tmp/old.txt"));
        QVERIFY(dialog.logFileChecked());
        QCOMPARE(dialog.logFilePath(), QStringLiteral("/tmp/old.txt"));
        QVERIFY(child<QLineEdit>(&dialog, "field_file")->isEnabled());
        QVERIFY(child<QLineEdit>(&dialog, "field_file")->isReadOnly());
        QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Serial port connection"));
    }

    // A port the system never lists (a pseudo-terminal) is typed in: OK takes it, the next
    // dialog offers it again while it is there, and the sniffer filter probes it like a
    // listed port.
    void takesATypedPort_data()
    {
        QTest::addColumn<QByteArrayList>("answer");
        QTest::addColumn<bool>("keptByFilter");
        // This answer starts differently from the "@dwrx(" ones in filtersSniffers(), and both
        // forms have to pass as a sniffer.
        QTest::newRow("a sniffer") << QByteArrayList{"@dw3000 stat: ch=5\n"} << true;
        QTest::newRow("no sniffer") << QByteArrayList{"stat: ok\n"} << false;
    }

    void takesATypedPort()
    {
        QFETCH(QByteArrayList, answer);
        QFETCH(bool, keptByFilter);
        const auto listed = makeSniffers(1);
        // Only the other sniffer is listed; the typed one stays out of the lister for the whole
        // test.
        listPorts(listed);
        SimSniffer typed;
        typed.answerStat(answer);
        {
            // The inner block destroys the first dialog before the second is built, so the path
            // can come back only through what OK stored.
            SerialPortDialog dialog(nullptr, false, QDir::tempPath(), QString());
            QLineEdit *edit = child<QComboBox>(&dialog, "field_port")->lineEdit();
            // The box already shows the listed port, so its text is selected first and the typing
            // replaces it.
            edit->selectAll();
            QTest::keyClicks(edit, typed.slavePath());
            QCOMPARE(dialog.portName(), typed.slavePath());
            QVERIFY(okButton(dialog)->isEnabled());
            okButton(dialog)->click();
        }
        QCOMPARE(VornSetting::getInstance()->value("serial_port").toMap().value("serial_port").toString(),
                 typed.slavePath());

        SerialPortDialog again(nullptr, false, QDir::tempPath(), QString());
        auto *ports = child<QComboBox>(&again, "field_port");
        QCOMPARE(ports->currentText(), typed.slavePath());
        // The count covers the listed port alone: the typed path is shown as the current text
        // without becoming a second item.
        QCOMPARE(ports->count(), 1);
        QVERIFY(okButton(again)->isEnabled());
        child<QToolButton>(&again, "button_filter")->click();
        QCOMPARE(typed.received(), QByteArray("stat"));
        // The listed sniffer was given no answer to send, so it must not step in when the typed
        // port is dropped: the port name is then empty and OK is off.
        QCOMPARE(again.portName(), keptByFilter ? typed.slavePath() : QString());
        QCOMPARE(okButton(again)->isEnabled(), keptByFilter);
    }

    // A typed port that is not there (a typo, so it failed to open) comes back as typed, to be
    // mended rather than typed again.
    void keepsATypedPortThatFailed()
    {
        const auto listed = makeSniffers(1);
        listPorts(listed);
        const QString typo = QStringLiteral("/tmp/morvande-sniffer-no-such-port");
        // Checks the precondition: if something existed at this path, the test would no longer
        // cover a missing port.
        QVERIFY(!QFileInfo::exists(typo));
        {
            SerialPortDialog dialog(nullptr, false, QDir::tempPath(), QString());
            QLineEdit *edit = child<QComboBox>(&dialog, "field_port")->lineEdit();
            edit->selectAll();
            QTest::keyClicks(edit, typo);
            // OK stores the path although nothing exists there. init() emptied the store, so the
            // second dialog can have the text only from this click.
            okButton(dialog)->click();
        }
        SerialPortDialog again(nullptr, false, QDir::tempPath(), QString());
        QCOMPARE(child<QComboBox>(&again, "field_port")->currentText(), typo);
        QCOMPARE(again.portName(), typo);
        QVERIFY(okButton(again)->isEnabled());
    }

    // A log wanted without a file yet (the last capture's went with its Stop) gets a new file
    // in the log folder, named as the chooser names it: never an empty path with the box ticked.
    void proposesALogFileWhenWanted()
    {
        const auto sniffers = makeSniffers(1);
        listPorts(sniffers);
        const QString folder = TestEnvironment::makeTempDir(QStringLiteral("proposed"));
        // The file name is made while the dialog is built, so here the two times enclose the
        // constructor.
        const QString before = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh_mm"));
        SerialPortDialog dialog(nullptr, true, folder, QString());
        const QString after = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh_mm"));
        QVERIFY(dialog.logFileChecked());
        QVERIFY2(dialog.logFilePath() == folder + "/" + before + ".txt" || dialog.logFilePath() == folder + "/" + after + ".txt",
                 qPrintable(dialog.logFilePath()));
        QCOMPARE(child<QLineEdit>(&dialog, "field_file")->toolTip(), dialog.logFilePath());

        // Without the tick no name is proposed and the path stays empty.
        SerialPortDialog unwanted(nullptr, false, folder, QString());
        QCOMPARE(unwanted.logFilePath(), QString());
    }

    void screenshot()
    {
        const QString folder = shotsFolder();
        bool skipped = false;
        // The check is named by a string that must equal the slot name in ScreenChecks; the
        // compiler does not notice when one of them is renamed.
        const QString failure = runScreenCheck(QSize(1280, 800), QStringLiteral("twoPortsCustomSettings"), folder, &skipped);
        // Tested before the failure text, because on a skip that same text holds the reason and
        // would otherwise count as a failure.
        if (skipped)
            QSKIP(qPrintable(failure));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // A QImage is null when the file is missing or cannot be decoded, so this proves that the
        // child really wrote a picture.
        QVERIFY(!QImage(QDir(folder).filePath(QStringLiteral("serial_port_dialog.png"))).isNull());
    }
};

namespace {
// Entry point of the child process: it runs the slots of ScreenChecks instead of the tests above.
int runChecks(const QString &arguments)
{
    ScreenChecks checks;
    return runScreenChecks(checks, arguments);
}
}

// Ties both runs to one program: the test class for the normal start, runChecks() for the child
// process. The moc include has to follow because the Q_OBJECT classes are declared in this source
// file and not in a header.
MORVANDE_TEST_MAIN_WITH_CHILD(TestSerialPortDialog, runChecks)
#include "tst_serialportdialog.moc"
