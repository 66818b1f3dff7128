/*
 * Exercises the report dialog of an automatic firmware update: its message, counters, per-node
 * result, table cells, CSV export, tooltip and buttons. The tests build a firmware record and a
 * set of nodes, hand both to a new form and read the outcome back from its child widgets, found by
 * object name. The form works on plain pointers, so the owner of the nodes is declared before it
 * and outlives it. Forms share stored window settings, which are cleared before each test. One
 * check needs a real picture and runs in a child process, started by the last test.
 */
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "ota/otaautoresultform.h"
#include "support/documentbuilder.h"
#include "support/screenchecks.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

using Form = OTAAutoResultForm;

// An image matched by hardware: the HwVer 7 and HwRev 1 here are compared with ver and rev in a
// node's hw_info, and GIT with its fw. The length of Content is what the tooltip shows as the
// size, 1000.
QVariantMap moduleRecord()
{
    return {{"FileType", 1}, {"FileName", "module.bin"}, {"HwVer", 7}, {"HwRev", 1}, {"GIT", "00ABCDEF"},
            {"CRC", "11223344"}, {"Version", "1.2"}, {"Content", QByteArray(1000, 'x')}};
}

// An image matched by board id: it has a CBID and no HwVer or HwRev, so a node with ver 7 and rev
// 1 but another cbid must not fit it.
QVariantMap hostRecord()
{
    return {{"FileType", 2}, {"FileName", "host.bin"}, {"CBID", "00A3"}, {"GIT", "0012ABCD"}, {"CRC", "55667788"},
            {"Version", "3.1"}, {"Content", QByteArray(512, 'y')}};
}

// Describes a package through its components. The rows of nodeResult_data show how ArchId is
// matched: ver 4 and rev 3 fit 403 (4 * 100 + 3), while ver 9 and rev 99 do not fit although 999
// is listed, as that component has ChipID 1 and not 0.
QVariantMap packageRecord()
{
    const QVariantList components{QVariantMap{{"FileType", 1}, {"ChipID", 1}, {"ArchId", 999}, {"GIT", "0000BBBB"},
                                              {"FirmwareName", "Radio"}, {"FileName", "r.bin"}},
                                  QVariantMap{{"FileType", 1}, {"ChipID", 0}, {"ArchId", 403}, {"GIT", "0000AAAA"},
                                              {"FirmwareName", "Module"}, {"FileName", "m.bin"}}};
    return {{"FileType", 0}, {"FileName", "fleet.fw"}, {"Path", "/firmware/fleet.fw"}, {"BoardName", "Fleet"},
            {"Version", "2.0"}, {"Components", components}};
}

// Names other than "host" and "package" fall through to the module record, so a misspelt name in a
// data row selects it silently.
QVariantMap recordNamed(const QString &name)
{
    return name == "host" ? hostRecord() : name == "package" ? packageRecord() : moduleRecord();
}

// Text that does not parse gives an empty object and no error, so a typo in a literal shows up
// only as a node without parameters.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Nodes of a report; the report owns none.
class Nodes
{
public:
    // Stores the MAC both through setMac() and as the "mac_address" property, and copies the
    // parameters one by one. The returned pointer stays valid while further nodes are added, since
    // a growing vector moves the smart pointers and not the nodes.
    DataNode *add(const QString &mac, const QJsonObject &parameters, const QString &type = "WIN")
    {
        auto node = std::make_unique<DataNode>();
        node->setMac(mac);
        node->insert("mac_address", mac);
        node->setType(type);
        for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it)
            node->getParameters()->insert(it.key(), it.value());
        m_nodes.push_back(std::move(node));
        return m_nodes.back().get();
    }
    // Keeps the order of the add() calls; tests that address table rows by number rely on it.
    QList<DataNode *> all() const
    {
        QList<DataNode *> out;
        for (const auto &node : m_nodes)
            out.append(node.get());
        return out;
    }

private:
    std::vector<std::unique_ptr<DataNode>> m_nodes;
};

// Fits the module record and already runs it: fw equals its GIT. The zero git in ota_fw means no
// update is pending, even with a crc left there. The version strings make up the "after" cell:
// "1.2, h1, h2".
const char kUpdated[] = R"({"hw_info": {"ver": 7, "rev": 1, "fw": "00ABCDEF"}, "ota_fw": {"crc": "C1", "git": "00000000"},
                            "fw_str": "1.2", "host_fw": [{"fw_str": "h1"}, {"fw_str": "h2"}]})";
// Right hardware (7.1) but another fw than the record's GIT, so the node counts as failed.
const char kFailed[] = R"({"hw_info": {"ver": 7, "rev": 1, "fw": "00000001"}})";
// Hardware 4.2 does not fit the module record's 7.1, so the node counts as canceled and not as
// failed.
const char kCanceled[] = R"({"hw_info": {"ver": 4, "rev": 2}})";

// The prefix "Site" catches both the singular "Site:" and the plural "Sites:" label; the result is
// empty when the header names no site.
QStringList runRecordSites(const Form &form)
{
    QStringList sites;
    for (const QString &line : form.headerLines()) {
        if (line.startsWith("Site"))
            sites << line;
    }
    return sites;
}

} // namespace

// Runs in a child process on a virtual screen (TestOtaAutoResultForm::screenshot starts it).
class ScreenChecks : public QObject
{
    Q_OBJECT
private slots:
    // Arguments: the folder for the picture.
    void oneFailedNode()
    {
        const QDir folder(screenCheckArguments().value(0));
        // Four updated nodes and one failed one give the five rows checked below, and the failed
        // one is why the retry button must show.
        Nodes nodes;
        for (int i = 1; i <= 4; ++i)
            nodes.add(QString("00112233440%1").arg(i), json(kUpdated))->insert("ota_firmware_from", QStringList{"1.1"});
        nodes.add("001122334405", json(kFailed))->insert("ota_firmware_from", QStringList{"1.1"});
        QVariantMap record = moduleRecord();
        record.insert("user", "installer@example.com");
        OTAAutoResultForm form(nullptr, OTA::Apply, nodes.all(), record);
        form.show();
        // The picture is taken only once the window system has exposed the window and pending
        // events are handled; an earlier grab could catch an unfinished layout.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCoreApplication::processEvents();
        const QImage shot = form.grab().toImage();
        QVERIFY(shot.save(folder.filePath(QStringLiteral("ota_report.png"))));
        QCOMPARE(child<QLabel>(&form, "label_message")->text(), QString("Automatic firmware update process completed."));
        QVERIFY(child<QPushButton>(&form, "button_repeat")->isVisible());
        QCOMPARE(child<QTableWidget>(&form, "table")->rowCount(), 5);
    }
};

class TestOtaAutoResultForm : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void messageRetryAndCounters_data();
    void messageRetryAndCounters();
    void nodeResult_data();
    void nodeResult();
    void cellsAndBridgeType();
    void exportLeavesOutNodesTheFirmwareDoesNotFit();
    void headerSiteLines_data();
    void headerSiteLines();
    void firmwareToolTip_data();
    void firmwareToolTip();
    void onlyRetryOrCloseEndIt();
    void screenshot();
};

void TestOtaAutoResultForm::init()
{
    // Runs before each data row as well. Forms write their geometry when destroyed, so without
    // this an earlier form's entry would break the check that nothing is stored yet in
    // onlyRetryOrCloseEndIt().
    QSettings().remove("OTAAutoResultForm");
}

void TestOtaAutoResultForm::messageRetryAndCounters_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("failed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("retry");
    QTest::newRow("ended by itself, all updated") << int(OTA::Apply) << 0
                                                  << "The firmware has been successfully updated." << false;
    QTest::newRow("ended by itself, one failed") << int(OTA::Load) << 1
                                                 << "Automatic firmware update process completed." << true;
    // An interrupted run offers a retry even when no node failed, whereas a run that ended by
    // itself offers it only after a failure.
    QTest::newRow("cancelled") << int(OTA::Cancel) << 0 << "The firmware update was interrupted." << true;
    QTest::newRow("aborted, one failed") << int(OTA::Abort) << 1 << "The firmware update was interrupted." << true;
}

void TestOtaAutoResultForm::messageRetryAndCounters()
{
    QFETCH(int, action);
    QFETCH(int, failed);
    QFETCH(QString, message);
    QFETCH(bool, retry);
    Nodes nodes;
    for (int i = 0; i < 3; ++i)
        nodes.add(QString("00112233440%1").arg(i), json(kUpdated));
    // The column serves as flag and as count, which holds only for 0 and 1: one node is added
    // whatever the positive number, while the expected total is 3 + failed.
    if (failed)
        nodes.add("0011223344FF", json(kFailed));
    Form form(nullptr, OTA::eAction(action), nodes.all(), moduleRecord());
    // A child widget reports isVisible() as false until its window is shown, so the check of the
    // retry button needs this.
    form.show();
    QCOMPARE(child<QLabel>(&form, "label_message")->text(), message);
    QCOMPARE(child<QPushButton>(&form, "button_repeat")->isVisible(), retry);
    QCOMPARE(child<QLabel>(&form, "field_total")->text(), QString::number(3 + failed));
    QCOMPARE(child<QLabel>(&form, "field_total")->styleSheet(), QString("font-weight: bold;"));
    QCOMPARE(child<QLabel>(&form, "field_applied")->text(), QString("3"));
    QCOMPARE(child<QLabel>(&form, "field_applied")->styleSheet(), QString("font-weight: bold; color: darkgreen;"));
    QCOMPARE(child<QLabel>(&form, "field_inactives")->text(), QString::number(failed));
    // The failed counter turns red only when it is above zero; at zero it has no style, like the
    // canceled counter below.
    QCOMPARE(child<QLabel>(&form, "field_inactives")->styleSheet(),
             failed ? QString("font-weight: bold; color: red;") : QString());
    QCOMPARE(child<QLabel>(&form, "field_canceled")->styleSheet(), QString());
}

void TestOtaAutoResultForm::nodeResult_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QJsonObject>("parameters");
    QTest::addColumn<int>("status");
    // The firmware matches, but ota_fw still names a target with both crc and git, so the node is
    // not yet counted as updated.
    QTest::newRow("still targeting, though matched")
        << "module" << json(R"({"hw_info": {"ver": 7, "rev": 1, "fw": "00ABCDEF"}, "ota_fw": {"crc": "C1", "git": "G1"}})")
        << int(Form::StatusFailed);
    QTest::newRow("matched") << "module" << json(kUpdated) << int(Form::StatusUpdated);
    // An empty crc cancels the target even though a git remains. The hardware does not fit 7.1
    // here, yet the matching firmware decides first.
    QTest::newRow("cancelled target, matched")
        << "module" << json(R"({"hw_info": {"fw": "00ABCDEF", "ver": 1}, "ota_fw": {"crc": "", "git": "G1"}})")
        << int(Form::StatusUpdated);
    QTest::newRow("fits by board id") << "host" << json(R"({"hw_info": {"cbid": "00A3"}})") << int(Form::StatusFailed);
    QTest::newRow("fits by hardware") << "module" << json(kFailed) << int(Form::StatusFailed);
    QTest::newRow("fits by architecture") << "package" << json(R"({"hw_info": {"ver": 4, "rev": 3}})")
                                          << int(Form::StatusFailed);
    QTest::newRow("other architecture") << "package" << json(R"({"hw_info": {"ver": 9, "rev": 99}})")
                                        << int(Form::StatusCanceled);
    QTest::newRow("does not fit") << "module" << json(kCanceled) << int(Form::StatusCanceled);
    QTest::newRow("other board id") << "host" << json(R"({"hw_info": {"cbid": "0102", "ver": 7, "rev": 1}})")
                                    << int(Form::StatusCanceled);
}

void TestOtaAutoResultForm::nodeResult()
{
    QFETCH(QString, file);
    QFETCH(QJsonObject, parameters);
    QFETCH(int, status);
    Nodes nodes;
    DataNode *node = nodes.add("001122334401", parameters);
    Form form(nullptr, OTA::Load, nodes.all(), recordNamed(file));
    QCOMPARE(form.calcStatus(node), status);
    // Both arrays are indexed by the status value, so their order must follow the enum: updated 0,
    // canceled 1, failed 2.
    const QString texts[] = {"Updated", "Canceled", "Failed"};
    const QColor colours[] = {QColor(Qt::darkGreen), QColor(Qt::darkRed), QColor(Qt::red)};
    QTableWidgetItem *cell = child<QTableWidget>(&form, "table")->item(0, Form::ColumnStatus);
    QCOMPARE(cell->text(), texts[status]);
    QCOMPARE(cell->foreground().color(), colours[status]);
}

void TestOtaAutoResultForm::cellsAndBridgeType()
{
    auto document = DocumentBuilder::build(R"({"anchors": [{"name": "Gate", "area": "Hall", "mac": "00AA000000000001"},
                                                            {"name": "Post", "area": "Hall", "mac": "00AA000000000002"}]})");
    DataNode *bridge = DocumentBuilder::node(document.get(), "00AA000000000001");
    DataNode *anchor = DocumentBuilder::node(document.get(), "00AA000000000002");
    const QJsonObject updated = json(kUpdated);
    for (DataNode *node : {bridge, anchor}) {
        node->setType("WIN");
        node->insert("ota_firmware_from", QStringList{"1.0", "h0"});
        for (auto it = updated.constBegin(); it != updated.constEnd(); ++it)
            node->getParameters()->insert(it.key(), it.value());
    }
    // A node that is its own parent is a bridge. This is the only input besides name and MAC that
    // sets it apart from the other anchor.
    bridge->insert("parent_mac_address", "00AA000000000001");
    Nodes free;
    // Belongs to no anchor, so its name cell stays empty and its type cell falls back to the raw
    // type "WIN".
    DataNode *loose = free.add("00AA000000000003", QJsonObject());
    Form form(nullptr, OTA::Load, {bridge, anchor, loose}, moduleRecord());
    QTableWidget *table = child<QTableWidget>(&form, "table");
    QCOMPARE(table->item(0, Form::ColumnName)->text(), QString("Gate"));
    QCOMPARE(table->item(0, Form::ColumnType)->text(), QString("Bridge"));
    QCOMPARE(table->item(1, Form::ColumnType)->text(), QString("Anchor"));
    QCOMPARE(table->item(2, Form::ColumnType)->text(), QString("WIN"));
    QCOMPARE(table->item(2, Form::ColumnName)->text(), QString());
    QCOMPARE(table->item(0, Form::ColumnHw)->text(), QString("7.1"));
    QCOMPARE(table->item(0, Form::ColumnBefore)->text(), QString("1.0, h0"));
    QCOMPARE(table->item(0, Form::ColumnBefore)->toolTip(), QString("1.0\nh0"));
    QCOMPARE(table->item(0, Form::ColumnAfter)->text(), QString("1.2, h1, h2"));
    QCOMPARE(table->item(2, Form::ColumnAfter)->text(), QString());
    // These columns are filled but hidden at first, which is why their cells can be compared
    // above.
    for (const int column : {int(Form::ColumnHw), int(Form::ColumnBefore), int(Form::ColumnAfter)})
        QVERIFY(table->isColumnHidden(column));
    // The status cell carries its node, which lets code get from a table row back to the node.
    QCOMPARE(IProperties::fromVariant(table->item(1, Form::ColumnStatus)->data(Qt::UserRole)), anchor);
}

void TestOtaAutoResultForm::exportLeavesOutNodesTheFirmwareDoesNotFit()
{
    Nodes nodes;
    nodes.add("001122334401", json(kUpdated));
    nodes.add("001122334402", json(kCanceled));
    nodes.add("001122334403", json(kFailed));
    QVariantMap record = moduleRecord();
    record.insert("user", "alice@example.com");
    record.insert("start", QDateTime(QDate(2026, 3, 1), QTime(8, 0, 5), Qt::UTC));
    record.insert("finish", QDateTime(QDate(2026, 3, 1), QTime(9, 30, 0), Qt::UTC));
    record.insert("sites", QStringList{"A", "B"});
    Form form(nullptr, OTA::Load, nodes.all(), record);
    // Labels are padded to 14 characters so that the values line up. The empty last entry ends the
    // block.
    QCOMPARE(form.headerLines(), QStringList({"Updated by:   alice@example.com", "Started at:   2026-03-01 08:00:05 (UTC)",
                                              "Completed at: 2026-03-01 09:30:00 (UTC)", "Firmware:     module.bin",
                                              "Sites:        A, B", ""}));

    const QString path = TestEnvironment::makeTempDir("report") + "/report.csv";
    ScriptedPrompts prompts;
    QTableWidget *table = child<QTableWidget>(&form, "table");
    // The callback runs while the file prompt is open, the moment when row 1, the canceled node,
    // must be hidden. After the click the row must be visible again.
    prompts.answerSaveFile(path, [&](const ScriptedPrompts::Call &) { QVERIFY(table->isRowHidden(1)); });
    prompts.answerMessage(QMessageBox::Ok);
    QTest::mouseClick(child<QPushButton>(&form, "button_report"), Qt::LeftButton);
    QVERIFY(!table->isRowHidden(1));
    // The form was never shown, so this rests on result() still being 0: exporting must not finish
    // the dialog.
    QVERIFY(form.isVisible() || !form.result());

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF#Updated by:   alice@example.com\n"));
    // Skips the three bytes of the UTF-8 byte order mark, which would otherwise stick to the first
    // line.
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split('\n');
    // The exporter puts the row numbers first; the titles do not start with "#", which marks the
    // comment lines above them.
    const int titles = lines.indexOf("No.,Name,Type,MAC,HW,Before,After,Status");
    QVERIFY2(titles > 0, bytes.constData());
    QCOMPARE(lines.filter(QRegularExpression("^[^#]")).first(), QString("No.,Name,Type,MAC,HW,Before,After,Status"));
    // Three nodes less the canceled one leave two rows. A newline after the last row would make
    // split() return an extra empty entry and break the count.
    QCOMPARE(lines.size() - titles - 1, 2);
    // The "after" value contains commas, so it has to be quoted to remain one CSV field.
    QVERIFY(lines.at(titles + 1).contains("001122334401") && lines.at(titles + 1).contains("\"1.2, h1, h2\""));
    QVERIFY(!bytes.contains("001122334402"));
}

void TestOtaAutoResultForm::headerSiteLines_data()
{
    QTest::addColumn<QStringList>("sites");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("none") << QStringList() << QStringList();
    QTest::newRow("one") << QStringList{"Depot"} << QStringList{"Site:         Depot"};
    QTest::newRow("three") << QStringList{"A", "B", "C"} << QStringList{"Sites:        A, B, C"};
}

void TestOtaAutoResultForm::headerSiteLines()
{
    QFETCH(QStringList, sites);
    QFETCH(QStringList, lines);
    QVariantMap record = moduleRecord();
    record.insert("sites", sites);
    Form form(nullptr, OTA::Load, {}, record);
    QCOMPARE(runRecordSites(form), lines);
    // The record has no start time, so nothing stands between the label and "(UTC)"; the line
    // itself is kept.
    QCOMPARE(form.headerLines().value(1), QString("Started at:    (UTC)"));
}

void TestOtaAutoResultForm::firmwareToolTip_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("tip");
    // Host images are identified by CBID and module images by HW, joined from HwVer and HwRev as
    // 7.1. A package gets a rich text tip with its components in list order.
    QTest::newRow("host image") << "host" << "host.bin (CBID: 00A3, Ver: 3.1, Size: 512, GIT: 0012ABCD, CRC: 55667788)";
    QTest::newRow("module image") << "module"
                                  << "module.bin (HW: 7.1, Ver: 1.2, Size: 1000, GIT: 00ABCDEF, CRC: 11223344)";
    QTest::newRow("package")
        << "package"
        << "<p>/firmware/fleet.fw</p><hr/><table><tr><td>Board:</td><td>Fleet</td></tr><tr><td>Package:</td><td>2.0"
           "</td></tr></table><p><span style=\"text-decoration: underline;\">Components:</span></p>"
           "<p><span style=\"padding-left: 4em;\">Radio<br/>&emsp;&emsp;File: r.bin</span></p>"
           "<p><span style=\"padding-left: 4em;\">Module<br/>&emsp;&emsp;File: m.bin</span></p>";
}

void TestOtaAutoResultForm::firmwareToolTip()
{
    QFETCH(QString, file);
    QFETCH(QString, tip);
    const QVariantMap record = recordNamed(file);
    Form form(nullptr, OTA::Load, {}, record);
    QCOMPARE(child<QLabel>(&form, "field_firmware")->text(), record.value("FileName").toString());
    QCOMPARE(child<QLabel>(&form, "field_firmware")->toolTip(), tip);
}

void TestOtaAutoResultForm::onlyRetryOrCloseEndIt()
{
    Nodes nodes;
    nodes.add("001122334401", json(kFailed));
    {
        Form form(nullptr, OTA::Load, nodes.all(), moduleRecord());
        QVERIFY(!(form.windowFlags() & Qt::WindowCloseButtonHint));
        // Close is the command before any button is pressed, so only the retry button has to
        // change it.
        QCOMPARE(form.getCommand(), int(Form::CommandClose));
        form.show();
        QTest::keyClick(&form, Qt::Key_Escape);
        QVERIFY(form.isVisible());
        QTest::mouseClick(child<QPushButton>(&form, "button_repeat"), Qt::LeftButton);
        QVERIFY(!form.isVisible());
        // Both buttons end with Accepted; a caller must ask getCommand() to tell a retry from a
        // close.
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(form.getCommand(), int(Form::CommandRetry));
        // Hiding the dialog stores nothing. The settings are written when the form is destroyed,
        // hence the inner scope and the checks after it.
        QVERIFY(!QSettings().contains("OTAAutoResultForm/geometry"));
    }
    QVERIFY(!QSettings().value("OTAAutoResultForm/geometry").toByteArray().isEmpty());
    QVERIFY(!QSettings().value("OTAAutoResultForm/header_state").toByteArray().isEmpty());

    Form form(nullptr, OTA::Load, nodes.all(), moduleRecord());
    form.show();
    QTest::mouseClick(child<QPushButton>(&form, "button_close"), Qt::LeftButton);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(form.getCommand(), int(Form::CommandClose));
}

void TestOtaAutoResultForm::screenshot()
{
    const QString folder = shotsFolder();
    bool skipped = false;
    // The slot is passed by name as text, so renaming oneFailedNode() requires the same change
    // here. A skipped check returns its reason in the same string as a failure, so the flag is
    // tested first.
    const QString failure = runScreenCheck(QSize(1280, 800), QStringLiteral("oneFailedNode"), folder, &skipped);
    if (skipped)
        QSKIP(qPrintable(failure));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(!QImage(QDir(folder).filePath(QStringLiteral("ota_report.png"))).isNull());
}

namespace {
// Entry point of the child process: it runs the screen checks in place of the normal tests.
int runChecks(const QString &arguments)
{
    ScreenChecks checks;
    return runScreenChecks(checks, arguments);
}
} // namespace

MORVANDE_TEST_MAIN_WITH_CHILD(TestOtaAutoResultForm, runChecks)
#include "tst_otaautoresultform.moc"
