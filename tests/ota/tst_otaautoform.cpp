/*
 * Tests the window that runs an automatic firmware update, first alone and then through the
 * firmware window against a simulated server. For the length of the class, initTestCase installs
 * shortened timing and a runner that takes the place of the modal report. That runner builds the
 * real report, copies what it shows into m_reports and answers with the next entry of m_commands,
 * so a test queues its answers first and reads m_reports afterwards. init empties both lists, and
 * cleanup deletes the firmware window before the fixture's document is torn down. The picture of
 * the window is taken in a child process that runs ScreenChecks instead.
 */
#include "common/clock.h"
#include "common/log.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/location.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "ota/otaautoform.h"
#include "ota/otaautoprocess.h"
#include "ota/otaautoresultform.h"
#include "ota/otanodesmodel.h"
#include "ota/otawindow.h"
#include "simserver/simfault.h"
#include "simserver/simnodes.h"
#include "simserver/simserver.h"
#include "support/capturedlog.h"
#include "support/documentbuilder.h"
#include "support/liveobjects.h"
#include "support/otaautofixture.h"
#include "support/screenchecks.h"
#include "support/scriptedprompts.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// The path whose POST requests stopContinueAbortWhileRunning holds back, so that a run lasts long
// enough to be stopped by hand.
const QString kQueue = QStringLiteral("api/win_message_que/create.json/");
// Given to AutoTiming::scaledPeriods in initTestCase. The timing is a static setting of
// OTAAutoForm, so it holds for the whole class until cleanupTestCase puts the default back.
constexpr int kDivisor = 40;

// The number becomes four upper-case hex digits after a fixed prefix: mac(1) is 001122330001 and
// mac(10) is 00112233000A.
QString mac(int i)
{
    return QStringLiteral("00112233%1").arg(i, 4, 16, QLatin1Char('0')).toUpper();
}

// A neighbour is named by four hex digits in the same form as the tail of mac(), so hears({2})
// gives the address 0002, which belongs to mac(2). An empty list gives an empty array.
QJsonArray hears(const QList<int> &ids)
{
    QJsonArray out;
    for (int id : ids)
        out.append(QJsonObject{{"addr", QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0')).toUpper()}, {"lqi", 90}});
    return out;
}

// Node i of the board the test image is for (hardware 7.1), unless hardware says otherwise.
QJsonObject nodeDescription(int i, const QString &type, const QString &parent, const QJsonArray &nbrs = {},
                     const QJsonObject &hardware = QJsonObject{{"ver", 7}, {"rev", 1}})
{
    // Both the MAC and the id come from i, so a test can go from a node's number to its MAC with
    // mac(i).
    return QJsonObject{{"mac", mac(i)},   {"id", i},       {"type", type},
                       {"parent", parent}, {"nbrs", nbrs}, {"params", QJsonObject{{"fw_str", "0.9.1"}, {"hw_info", hardware}}}};
}

// A bridge (1), two anchors under it (2, 3) and a tag under 2 (4).
QList<QJsonObject> fourNodes()
{
    // Node 1 names itself as its parent. The order counts: tests take nodes by position from the
    // fixture, so all.at(3) has to be node 4.
    return {nodeDescription(1, "WIN", mac(1)), nodeDescription(2, "WIN", mac(1), hears({1})), nodeDescription(3, "WIN", mac(1), hears({1})),
            nodeDescription(4, "TO", mac(2), hears({2}))};
}

// What the report of a run showed, read from the real report.
struct ReportSeen {
    OTA::eAction action = OTA::Load;
    QString message;
    bool retryShown = false;
    QStringList counters; // "Total: 4 {font-weight: bold;}" per counter, in form order
    QVariantMap record;
    // The number of nodes handed to the report, not a count read back from the form.
    int rows = 0;
};

// Label, value and style sheet go into one string so that a single comparison covers all three. A
// counter without a style ends in empty braces, as in "Failed: 0 {}".
QString counterText(const OTAAutoResultForm &report, const char *label, const char *field)
{
    const QLabel *value = child<QLabel>(&report, field);
    return child<QLabel>(&report, label)->text() + ' ' + value->text() + " {" + value->styleSheet() + '}';
}

QTableView *table(OTAWindow *window)
{
    return child<QTableView>(window, "table_nodes");
}

// Selects the rows of the nodes, in that order, as a person would with Ctrl held.
void selectNodes(OTAWindow *window, const QList<DataNode *> &nodes)
{
    // The view shows a sorting and filtering proxy over the nodes model, so the row found in the
    // source model has to be mapped before it can be selected. The order of the list matters to
    // startShowsOnlyTheTargets, which expects the run to take its nodes in that order.
    QTableView *view = table(window);
    auto *proxy = qobject_cast<QSortFilterProxyModel *>(view->model());
    view->clearSelection();
    for (DataNode *node : nodes) {
        const QModelIndex index = proxy->mapFromSource(window->nodesModel()->index(window->nodesModel()->findRow(node), 0));
        // NoUpdate moves the current row without touching the selection. The select call that
        // follows has no Clear flag, so it adds its row to the ones already selected.
        view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        view->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// The nodes of the rows the window shows.
QList<DataNode *> shownNodes(OTAWindow *window)
{
    QList<DataNode *> out;
    QTableView *view = table(window);
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        // A row hidden in the view still counts in the model's rowCount, so it has to be skipped
        // here by asking the view.
        if (!view->isRowHidden(row))
            out << window->getNodeByIndex(view->model()->index(row, 2));
    }
    return out;
}

// True when no update holds the firmware window: no row is hidden, another file can be chosen and
// the tags are back. While an update runs, startShowsOnlyTheTargets finds the opposite of all
// three.
bool runsAsBefore(OTAWindow *window)
{
    // shownNodes leaves out hidden rows, so the two counts agree only when none is hidden. With
    // four nodes and three targets it would be 4 against 3.
    return table(window)->model()->rowCount() == shownNodes(window).size()
           && child<QToolButton>(window, "button_firmware")->isEnabled()
           && !child<QWidget>(window, "widget_tags")->isHidden();
}

void press(OTAWindow *window)
{
    QTest::mouseClick(child<QPushButton>(window, "button_ota_start"), Qt::LeftButton);
}

} // namespace

// Runs in a child process on a virtual screen (TestOtaAutoForm::screenshot starts it).
class ScreenChecks : public QObject
{
    Q_OBJECT
private slots:
    // Arguments: the folder for the picture.
    void runningWindow()
    {
        // Without an argument value(0) is an empty string, and QDir then stands for the working
        // directory.
        const QDir folder(screenCheckArguments().value(0));
        // Needed here as well: the child process runs this class, so initTestCase of
        // TestOtaAutoForm does not do it.
        registerDocumentMetaTypes();
        // With no nodes and a record that holds just a file name, the window needs neither a
        // server nor a document.
        OTAAutoForm form(nullptr, {}, QVariantMap{{"FileName", "module.bin"}});
        // Sets the running layout directly; no process is started, so nothing changes the window
        // while it is being grabbed.
        form.updateButtons(OTAAutoForm::Running);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.onLabelStateChanged("Downloading firmware from neighbors (3 of 12 nodes)", 41.5);
        // 9 in process, 1 inactive and 2 updated add up to the 12 nodes named in the label above;
        // canceled is left as the struct starts it.
        OTA::Statistic statistic;
        statistic.inProcess = 9;
        statistic.inactive = 1;
        statistic.updated = 2;
        form.updateStatistic(statistic);
        // Lets the new texts be laid out and painted before the window is grabbed.
        QCoreApplication::processEvents();
        // screenshot() looks for this file name in the same folder once the child process is done,
        // so the two names have to stay equal.
        QVERIFY(form.grab().toImage().save(folder.filePath(QStringLiteral("ota_auto.png"))));
        // Every widget fits the window.
        for (const char *name : {"button_stop", "field_canceled", "progress_bar"}) {
            // mapTo turns the widget's corner into the form's coordinates, so a widget inside a
            // nested container is measured against the window and not against its own parent.
            const QWidget *widget = child<QWidget>(&form, name);
            QVERIFY2(form.rect().contains(QRect(widget->mapTo(&form, QPoint()), widget->size())), name);
        }
        // The bar counts hundredths of a percent: 41.5 percent is 4150 of 10000.
        QCOMPARE(child<QProgressBar>(&form, "progress_bar")->value(), 4150);
    }
};

class TestOtaAutoForm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void windowBeforeTheStart();
    void progressBar_data();
    void progressBar();
    void counters_data();
    void counters();
    void stopContinueAbortWhileRunning();
    void endOfRun_data();
    void endOfRun();
    void collectSites_data();
    void collectSites();
    void startRefusals_data();
    void startRefusals();
    void startShowsOnlyTheTargets();
    void runsToTheReport_data();
    void runsToTheReport();
    void refusedRunWaitsForTheSessionQuestion();
    void screenshot();

private:
    // The firmware window with the image loaded, on the fixture's document.
    OTAWindow *openWindow(ScriptedPrompts &prompts);

    // Declared before m_fixture, which is built from it: members are destroyed in reverse order,
    // so the fixture would go first.
    SimFixture m_sim;
    // Made in initTestCase once the server has started and released in cleanupTestCase; each test
    // builds its own document in it.
    std::unique_ptr<OtaAutoFixture> m_fixture;
    // The record of the firmware file that the tests share. Its Path answers the file dialog in
    // openWindow, and its GIT value marks a node as updated in endOfRun.
    QVariantMap m_record;
    // A guarded pointer because the firmware window can delete itself, as at the end of
    // startShowsOnlyTheTargets; cleanup then deletes null, which does nothing.
    QPointer<OTAWindow> m_window;
    // One entry per report opened. init empties it before each data row too, so its size is the
    // number of reports in the current row.
    QList<ReportSeen> m_reports;
    QList<int> m_commands; // the answers to the reports, Close when none is left
};

// Prepares what the whole class shares. QtTest runs no test function when initTestCase fails, so
// the tests can rely on a running server and a record that is not empty.
void TestOtaAutoForm::initTestCase()
{
    registerDocumentMetaTypes();
    QVERIFY(m_sim.start());
    m_fixture = std::make_unique<OtaAutoFixture>(m_sim);
    m_record = OtaAutoFixture::moduleRecord("autoform");
    QVERIFY(!m_record.isEmpty());
    OTAAutoForm::setProcessTiming(OTA::AutoTiming().scaledPeriods(kDivisor));
    // The report is built but not run modally, so no person is needed to answer it. Its own button
    // is clicked, which puts the form's handling of the click under test as well. The runner holds
    // this object and is static, so cleanupTestCase has to take it away again.
    OTAAutoForm::setReportRunner([this](QWidget *parent, OTA::eAction action, const QList<DataNode *> &nodes,
                                        const QVariantMap &record) {
        OTAAutoResultForm report(parent, action, nodes, record);
        ReportSeen seen;
        seen.action = action;
        seen.message = child<QLabel>(&report, "label_message")->text();
        // isHidden tells whether the button itself was hidden. isVisible would be false for every
        // button here, since the report is not on screen.
        seen.retryShown = !child<QPushButton>(&report, "button_repeat")->isHidden();
        seen.counters << counterText(report, "label_total", "field_total")
                      << counterText(report, "label_inactives", "field_inactives")
                      << counterText(report, "label_applied", "field_applied")
                      << counterText(report, "label_canceled", "field_canceled");
        seen.record = record;
        seen.rows = nodes.size();
        m_reports << seen;
        // takeFirst uses each answer up. With one Retry queued, the first report repeats the run
        // and the second finds the list empty and closes, so the run does not repeat without end.
        const int command = m_commands.isEmpty() ? int(OTAAutoResultForm::CommandClose) : m_commands.takeFirst();
        if (command == OTAAutoResultForm::CommandRetry)
            child<QPushButton>(&report, "button_repeat")->click();
        else if (command == OTAAutoResultForm::CommandClose)
            child<QPushButton>(&report, "button_close")->click();
        else
            return command;
        // Retry and Close arrive here through a real click, and the form tells which command it
        // took. Any other number has returned above without a click, as a report left with no
        // choice made.
        return report.getCommand();
    });
    Log::setDebug(true);
}

void TestOtaAutoForm::cleanupTestCase()
{
    Log::setDebug(false);
    // The installed runner holds a pointer to this object, so it is replaced before the object
    // goes away.
    OTAAutoForm::setReportRunner({});
    OTAAutoForm::setProcessTiming(OTA::AutoTiming());
    m_fixture.reset();
}

void TestOtaAutoForm::init()
{
    // Settings outlive the window that wrote them. The group is removed so that one test's window
    // does not start from what an earlier one stored.
    QSettings().remove(QLatin1String(OTAWindow::kSettingsGroup));
    m_reports.clear();
    m_commands.clear();
}

// QtTest calls this after a failed test too, so what a test leaves behind when a check returns
// early is put right here.
void TestOtaAutoForm::cleanup()
{
    // The window works on the nodes of the fixture's document, so it goes before the document
    // does.
    delete m_window.data();
    // Some tests move the application's clock with setOffsetMs or advanceMs; the shift would
    // otherwise carry over into the next test.
    Clock::reset();
    m_fixture->tearDown();
}

// The fixture's document has to be built before the call. The window belongs to m_window and is
// deleted in cleanup. Callers that count prompts clear the calls afterwards, so that loading the
// file does not count.
OTAWindow *TestOtaAutoForm::openWindow(ScriptedPrompts &prompts)
{
    for (DataNode *node : m_fixture->nodes())
        node->setLastHeard(QDateTime::currentDateTime());
    m_window = new OTAWindow(nullptr);
    m_window->show();
    // The answer is queued before the click, because the click itself opens the file dialog.
    prompts.answerOpenFile(m_record.value("Path").toString());
    QTest::mouseClick(child<QToolButton>(m_window, "button_firmware"), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    return m_window;
}

void TestOtaAutoForm::windowBeforeTheStart()
{
    QVERIFY(m_fixture->build(fourNodes(), false));
    // An hour back, -3600000 ms, tells the application's clock from the system's. A start time
    // taken from the system clock would lie an hour after before and fail the check that it falls
    // within 60 seconds.
    Clock::setOffsetMs(-3600 * 1000);
    const QDateTime before = Clock::currentDateTime();
    // Set up before the form exists, because the lines checked below are written while it is being
    // opened.
    CapturedLog log(true);
    QPointer<OTAAutoForm> form = new OTAAutoForm(nullptr, m_fixture->nodes(), m_record);
    form->show();

    QCOMPARE(form->windowTitle(), QString("Firmware Update"));
    QCOMPARE(form->size(), QSize(512, 152));
    QVERIFY(form->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!(form->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint)));
    // The start mark belongs to opening the window and not to a run: start() has not been called.
    QCOMPARE(log.debugEntries(), QStringList({"", "", "<<< START AUTO OTA >>>"}));
    // The record: the file's keys, the start on the application's clock, no run keys yet.
    const QVariantMap record = form->runRecord();
    QCOMPARE(record.value("FileName"), m_record.value("FileName"));
    QVERIFY(record.value("start").toDateTime() >= before);
    QVERIFY(record.value("start").toDateTime() < before.addSecs(60));
    // These two keys are filled in when a run ends; endOfRun and runsToTheReport check their
    // values.
    QVERIFY(!record.contains("finish") && !record.contains("user"));
    QCOMPARE(child<QProgressBar>(form, "progress_bar")->maximum(), 10000);

    // Ready: Stop is there but cannot be pressed, and Escape does nothing.
    QPushButton *stop = child<QPushButton>(form, "button_stop");
    QVERIFY(stop->isVisible() && !stop->isEnabled());
    QCOMPARE(stop->text(), QString("Stop"));
    QTest::keyClick(form, Qt::Key_Escape);
    QVERIFY(form->isVisible());
    QVERIFY(stop->isVisible() && child<QPushButton>(form, "button_continue")->isHidden()
            && child<QPushButton>(form, "button_cancel")->isHidden());
    // A new process already answers Load, so the action alone does not tell whether a run is going
    // on; isRunning has to be asked as well.
    QCOMPARE(form->process()->getAction(), OTA::Load);
    QVERIFY(!form->process()->isRunning());

    // Deleted here and not left to a scope, so that the lines written on destruction can be
    // compared. mid(3) skips the three lines from the opening.
    delete form.data();
    QCOMPARE(log.debugEntries().mid(3), QStringList({"<<< FINISH AUTO OTA >>>", "", ""}));
}

void TestOtaAutoForm::progressBar_data()
{
    QTest::addColumn<double>("percent");
    QTest::addColumn<int>("value");
    QTest::newRow("start") << 0.0 << 0;
    // 33.336 percent is 3333.6 hundredths and becomes 3334, while 33.333 percent is 3333.3 and
    // becomes 3333. Cutting the fraction off would give 3333 for both.
    QTest::newRow("a third, rounded up") << 33.336 << 3334;
    QTest::newRow("a third, rounded down") << 33.333 << 3333;
    // 0.125 percent is 12.5 hundredths. The value is exact in binary, so this row really tests the
    // half and not a number just beside it.
    QTest::newRow("half a hundredth goes up") << 0.125 << 13;
    QTest::newRow("done") << 100.0 << 10000;
    // A value past the end fills the bar rather than leaving it where it was.
    QTest::newRow("past the end") << 155.85 << 10000;
}

void TestOtaAutoForm::progressBar()
{
    QFETCH(double, percent);
    QFETCH(int, value);
    OTAAutoForm form(nullptr, {}, m_record);
    // QProgressBar::setValue ignores a value above the maximum. 155.85 percent would be 15585 of
    // 10000, so the form has to limit it for the last row to pass.
    form.onLabelStateChanged("Loading", percent);
    QCOMPARE(child<QProgressBar>(&form, "progress_bar")->value(), value);
    QCOMPARE(child<QLabel>(&form, "label_action")->text(), QString("Loading"));
}

void TestOtaAutoForm::counters_data()
{
    QTest::addColumn<QList<int>>("statistic"); // in process, inactive, updated, canceled
    QTest::addColumn<QStringList>("fields");  // total, unresponsive, updated, canceled
    QTest::addColumn<QString>("inactiveStyle");
    QTest::addColumn<QString>("canceledStyle");
    QTest::newRow("all in process") << QList<int>{5, 0, 0, 0} << QStringList{"5", "0", "0", "0"} << "" << "";
    // The total is the sum of the four numbers, nodes still in process included: 2 + 1 + 3 + 0 =
    // 6.
    QTest::newRow("one unresponsive") << QList<int>{2, 1, 3, 0} << QStringList{"6", "1", "3", "0"}
                                      << "font-weight: bold; color: red;" << "";
    QTest::newRow("one canceled") << QList<int>{0, 0, 2, 1} << QStringList{"3", "0", "2", "1"} << ""
                                  << "color: darkred;";
}

void TestOtaAutoForm::counters()
{
    QFETCH(QList<int>, statistic);
    QFETCH(QStringList, fields);
    QFETCH(QString, inactiveStyle);
    QFETCH(QString, canceledStyle);
    OTAAutoForm form(nullptr, {}, m_record);
    // A styled counter that drops back to 0 loses its style.
    form.updateStatistic(OTA::Statistic{0, 4, 0, 4});
    // Brace initialisation follows the order of the struct's fields, so a row gives its four
    // numbers as in process, inactive, updated, canceled. The call before left 4 inactive and 4
    // canceled, both styled.
    form.updateStatistic(OTA::Statistic{statistic[0], statistic[1], statistic[2], statistic[3]});
    QStringList shown;
    for (const char *name : {"field_total", "field_inactives", "field_applied", "field_canceled"})
        shown << child<QLabel>(&form, name)->text();
    QCOMPARE(shown, fields);
    QCOMPARE(child<QLabel>(&form, "field_inactives")->styleSheet(), inactiveStyle);
    QCOMPARE(child<QLabel>(&form, "field_canceled")->styleSheet(), canceledStyle);
    // The updated counter stays plain in this window, even at 3; the report is where it turns bold
    // and green.
    QCOMPARE(child<QLabel>(&form, "field_applied")->styleSheet(), QString());
}

// Follows one run through Stop, Continue, Escape and Abort. Stop merely asks, and the run goes on
// behind the question; the action changes to Cancel when Abort is pressed.
void TestOtaAutoForm::stopContinueAbortWhileRunning()
{
    QVERIFY(m_fixture->build(fourNodes(), true, m_record));
    // Every command waits a while at the server: the run is still busy while the user stops it.
    m_sim.server().addFault(SimFault::delay("POST", kQueue, 1000));
    QPointer<OTAAutoForm> form = new OTAAutoForm(nullptr, m_fixture->nodes(), m_record);
    form->show();
    form->start();
    QPushButton *stop = child<QPushButton>(form, "button_stop");
    QPushButton *resume = child<QPushButton>(form, "button_continue");
    QPushButton *abort = child<QPushButton>(form, "button_cancel");
    // One letter per visible button in the order Continue, Stop, Abort, with a dash for one that
    // is not visible: "-S-" is the running layout and "C-A" is the question after Stop.
    auto layout = [&] {
        return QString("%1%2%3").arg(resume->isVisible() ? "C" : "-", stop->isVisible() ? "S" : "-",
                                     abort->isVisible() ? "A" : "-");
    };
    QVERIFY(form->process()->isRunning());
    QVERIFY(stop->isEnabled());
    QCOMPARE(layout(), QString("-S-"));

    QTest::mouseClick(stop, Qt::LeftButton);
    QCOMPARE(layout(), QString("C-A"));
    QCOMPARE(resume->text(), QString("Continue update"));
    QCOMPARE(abort->text(), QString("Abort update"));
    // While asked, the run goes on and Escape is ignored.
    QTest::keyClick(form, Qt::Key_Escape);
    QCOMPARE(layout(), QString("C-A"));
    QVERIFY(form->process()->isRunning());

    QTest::mouseClick(resume, Qt::LeftButton);
    QCOMPARE(layout(), QString("-S-"));
    // Escape while running asks, as Stop does.
    QTest::keyClick(form, Qt::Key_Escape);
    QCOMPARE(layout(), QString("C-A"));

    // Aborted, the run cancels on every node: there is nothing left to continue or abort, and
    // Stop shows but cannot be pressed, nor can Escape stop it, until the run ends.
    ScriptedPrompts prompts;
    // Queued before the abort, because the message comes up by itself when the cancelled run ends.
    prompts.answerMessage(QMessageBox::Ok);
    QStringList labels;
    // Keeps each text with the layout at the moment it arrived. The last check of this test needs
    // both, to show that Stop was disabled while the run was cancelling and not just right after
    // the click.
    connect(form->process(), &OTAAutoProcess::LabelStateChanged, this,
            [&labels, &layout, stop](const QString &text) { labels << text + " " + layout() + (stop->isEnabled() ? "" : " disabled"); });
    QTest::mouseClick(abort, Qt::LeftButton);
    // The action changes with the click itself, though the nodes are still to be cancelled and the
    // window stays until that is done.
    QCOMPARE(form->process()->getAction(), OTA::Cancel);
    QCOMPARE(layout(), QString("-S-"));
    QVERIFY(!stop->isEnabled());
    QTest::keyClick(form, Qt::Key_Escape);
    QCOMPARE(layout(), QString("-S-"));
    QCOMPARE(form->process()->getAction(), OTA::Cancel);

    // Cancelled while loading: every node ends canceled, so the window closes without a report,
    // saying that none was updated.
    m_sim.server().clearFaults();
    // The guarded pointer turns null when the window has deleted itself, which is how the test
    // sees the end of the run.
    QTRY_VERIFY_WITH_TIMEOUT(form.isNull(), 30000);
    QVERIFY(m_reports.isEmpty());
    QCOMPARE(prompts.calls().size(), 1);
    QCOMPARE(prompts.calls().first().text,
             QString("The automatic firmware update was aborted.\n0 of 4 nodes had been updated before it stopped."));
    QVERIFY2(labels.contains("Canceling OTA -S- disabled"), qPrintable(labels.join('\n')));
}

// The three cancel rows mark the border at which a cancelled run gets a report: when more nodes
// are left in process than are updated and canceled together. 0 against 2 and 2 against 2 give a
// message box, while 3 against 2 gives the report, which counts 3 + 1 = 4 nodes as not updated.
void TestOtaAutoForm::endOfRun_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QList<int>>("lists"); // nodes in process, updated, canceled
    QTest::addColumn<int>("command");      // the report's answer; -1: no report
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("closed");

    // Commands are not negative, so endOfRun tells rows with a report from rows without one by the
    // sign.
    const int none = -1;
    const int close = OTAAutoResultForm::CommandClose;
    // Without a report the window says how far the run got before it closes.
    QTest::newRow("cancel, nothing left in process")
        << int(OTA::Cancel) << QList<int>{0, 1, 1} << none
        << "The automatic firmware update was aborted.\n1 of 2 nodes had been updated before it stopped." << true;
    QTest::newRow("cancel, as many left as done")
        << int(OTA::Cancel) << QList<int>{2, 1, 1} << none
        << "The automatic firmware update was aborted.\n1 of 4 nodes had been updated before it stopped." << true;
    // The nodes the cancelled run did not finish are not updated, not failed.
    QTest::newRow("cancel, more left than done")
        << int(OTA::Cancel) << QList<int>{3, 1, 1} << close
        << "The firmware update was interrupted.\n4 nodes were not updated: they keep the firmware they ran." << true;
    QTest::newRow("ended by itself, all updated")
        << int(OTA::Apply) << QList<int>{0, 2, 0} << close << "The firmware has been successfully updated." << true;
    QTest::newRow("report left without a choice")
        << int(OTA::Apply) << QList<int>{0, 2, 0} << 7 << "The firmware has been successfully updated." << false;
}

// No run takes place: the lists and the action are set by hand and onFinished is called directly,
// so each way to end can be tested without waiting for a server.
void TestOtaAutoForm::endOfRun()
{
    QFETCH(int, action);
    QFETCH(QList<int>, lists);
    QFETCH(int, command);
    QFETCH(QString, message);
    QFETCH(bool, closed);
    // Nodes the firmware fits (7.1) with no image running yet, except the updated ones.
    QList<QJsonObject> descriptions;
    for (int i = 1; i <= lists[0] + lists[1] + lists[2]; ++i)
        descriptions << nodeDescription(i, "WIN", mac(1));
    QVERIFY(m_fixture->build(descriptions, false));
    // The login of the project is what the finished record carries as its user.
    m_fixture->document()->setProjectProperty("login", "installer@example.com");
    const QList<DataNode *> nodes = m_fixture->nodes();
    // The nodes are cut into three runs in the order of the lists. For {3, 1, 1} the first three
    // are in process, the fourth is updated and the fifth canceled.
    const QList<DataNode *> updated = nodes.mid(lists[0], lists[1]);
    // An updated node also says that it runs the new image, by the record's GIT value, so the
    // node's own data agree with the list it is put in.
    for (DataNode *node : updated)
        node->getParameters()->insert("hw_info", QJsonValue(QJsonObject{{"ver", 7}, {"rev", 1}, {"fw", m_record.value("GIT").toString()}}));

    QPointer<OTAAutoForm> form = new OTAAutoForm(nullptr, nodes, m_record);
    form->show();
    OTAAutoProcess *process = form->process();
    process->setList(OTAAutoProcess::InProcessList, nodes.mid(0, lists[0]));
    process->setList(OTAAutoProcess::UpdatedList, updated);
    process->setList(OTAAutoProcess::CanceledList, nodes.mid(lists[0] + lists[1]));
    process->setAction(OTA::eAction(action));
    if (command >= 0)
        m_commands << command;
    // Lives through the call to onFinished, during which the message box comes up.
    ScriptedPrompts prompts;
    if (command < 0)
        prompts.answerMessage(QMessageBox::Ok, [&form, &message](const ScriptedPrompts::Call &) {
            // Shown while the window still stands, with the same words.
            QVERIFY(form);
            QCOMPARE(child<QLabel>(form, "label_action")->text(), message);
        });
    const QDateTime before = Clock::currentDateTime();
    // The report or the message box is over when this returns, so their counts are checked at
    // once. The window itself goes later, which is why its end is waited for.
    form->onFinished();

    QCOMPARE(m_reports.size(), command >= 0 ? 1 : 0);
    if (command < 0) {
        QCOMPARE(prompts.calls().size(), 1);
        QCOMPARE(prompts.calls().first().title, QString("Firmware Update"));
        QCOMPARE(prompts.calls().first().text, message);
    }
    if (command >= 0) {
        const ReportSeen &seen = m_reports.first();
        QCOMPARE(int(seen.action), action);
        QCOMPARE(seen.message, message);
        QCOMPARE(seen.rows, nodes.size());
        QCOMPARE(seen.record.value("user").toString(), QString("installer@example.com"));
        QVERIFY(seen.record.value("finish").toDateTime() >= before.addSecs(-1));
        // The window may be gone by now, and then there is no start left to compare with.
        QCOMPARE(seen.record.value("start"), form ? form->runRecord().value("start") : seen.record.value("start"));
    }
    QTRY_COMPARE(form.isNull(), closed);
    if (!closed) {
        // Finished: Stop reads Close and closes the window.
        QPushButton *stop = child<QPushButton>(form, "button_stop");
        QCOMPARE(stop->text(), QString("Close"));
        QVERIFY(stop->isEnabled() && stop->isVisible());
        // Continue after the end changes nothing.
        child<QPushButton>(form, "button_continue")->click();
        QVERIFY(stop->isVisible() && child<QPushButton>(form, "button_continue")->isHidden());
        // Escape asks the question while a run is on; once the run has finished it closes the
        // window.
        QTest::keyClick(form, Qt::Key_Escape);
        QTRY_VERIFY(form.isNull());
    }
}

// The server ends the session while the update runs, and the main window asks about it: the
// update's window says at once why the run stopped, gives way to the question (it no longer
// stays above every window), and its report opens once the question is answered.
void TestOtaAutoForm::refusedRunWaitsForTheSessionQuestion()
{
    QVERIFY(m_fixture->build(fourNodes(), false));
    SimServer &server = m_sim.server();
    // The fixture's account logs in with the same token in every test: it comes back after.
    struct SessionsBack {
        // Restores the tokens in its destructor, so they come back even when a failed check leaves
        // the test early. The member is a copy, taken before endSessions changes the server's
        // state.
        SimServer &server;
        const decltype(SimState::tokens) tokens;
        ~SessionsBack() { server.state().tokens = tokens; }
    } sessionsBack{server, server.state().tokens};
    server.endSessions();

    // Stands in for the main window's question. It is opened with show() and not exec(), so the
    // test goes on while the box is the modal window that the update has to wait for.
    QMessageBox question(QMessageBox::Question, "Server session ended", "Log in again?",
                         QMessageBox::Yes | QMessageBox::No);
    question.setWindowModality(Qt::ApplicationModal);
    question.show();
    QVERIFY(QTest::qWaitForWindowExposed(&question));

    QPointer<OTAAutoForm> form = new OTAAutoForm(nullptr, m_fixture->nodes(), m_record);
    form->show();
    form->start();
    auto *action = child<QLabel>(form, "label_action");
    QTRY_VERIFY_WITH_TIMEOUT(action->text().startsWith("The server refused the request: "), 30000);
    // Looks for a second closing bracket after the status, which would mean a bracketed status
    // inside another pair of brackets.
    QVERIFY2(!action->text().contains("(status 401))"), qPrintable(action->text()));
    QVERIFY(!(form->windowFlags() & Qt::WindowStaysOnTopHint));
    QVERIFY(form->isVisible());
    // The whole text shows, and the bar does not claim a run that went through.
    QVERIFY2(action->height() >= action->heightForWidth(action->width()),
             qPrintable(QStringLiteral("%1 px high for %2 px").arg(action->height()).arg(action->heightForWidth(action->width()))));
    auto *bar = child<QProgressBar>(form, "progress_bar");
    QVERIFY2(bar->value() < bar->maximum(), qPrintable(bar->text()));
    // A while later, the question still unanswered: no report yet.
    QTest::qWait(600);
    QVERIFY(m_reports.isEmpty());
    // Copied while the window still shows the reason, since the window is gone by the end of the
    // test; the report has to begin with the same words.
    const QString why = action->text();

    question.done(QMessageBox::No);
    QTRY_COMPARE(m_reports.size(), 1);
    // A run that the server refused ends as Abort, while the user's own Abort button gives Cancel.
    QCOMPARE(m_reports.first().action, OTA::Abort);
    QVERIFY2(m_reports.first().message.startsWith(why), qPrintable(m_reports.first().message));
    QVERIFY2(m_reports.first().message.contains("4 nodes were not updated"), qPrintable(m_reports.first().message));
    // No command was queued, so the runner closed the report, and the window closes with it.
    QTRY_VERIFY(!form);
}

void TestOtaAutoForm::collectSites_data()
{
    QTest::addColumn<QStringList>("parents"); // the parents' MACs, one per node ("" for none)
    QTest::addColumn<QStringList>("sites");
    // The two anchors lie in different areas, Hall and Annex, yet their site is named once. The
    // JSON in collectSites names no site, so Depot comes from DocumentBuilder.
    QTest::newRow("anchors of two areas of one site") << QStringList{"00AA000000000001", "00AA000000000002"}
                                                      << QStringList{"Depot"};
    QTest::newRow("no parent") << QStringList{""} << QStringList{};
    QTest::newRow("a parent that is no anchor") << QStringList{"00AA0000000000FF"} << QStringList{};
    // The third node has no parent and adds nothing to the two sites.
    QTest::newRow("two sites") << QStringList{"00AA000000000001", "00AA000000000003", ""}
                               << QStringList{"Depot", "Quay"};
}

void TestOtaAutoForm::collectSites()
{
    QFETCH(QStringList, parents);
    QFETCH(QStringList, sites);
    auto document = DocumentBuilder::build(R"({
        "anchors": [{"name": "H1", "area": "Hall", "mac": "00AA000000000001"},
                    {"name": "X1", "area": "Annex", "mac": "00AA000000000002"},
                    {"name": "Q1", "area": "Hall", "mac": "00AA000000000003"}],
        "nodes": [{"mac": "00AA000000000011"}, {"mac": "00AA000000000012"}, {"mac": "00AA000000000013"}]})");
    // A second site whose one area holds the anchor Q1.
    PlaceModel *places = document->getPlaceModel();
    Location *quay = places->insertLocation();
    quay->insert("name", "Quay");
    SubLocation *dock = places->insertSubLocation(quay);
    // Moves Q1 out of Hall by pointing it at the new area. Its site is then Quay, which shows that
    // a site is found through the anchor's area.
    DocumentBuilder::anchor(document.get(), "Q1")->insert("sublocation_uid", dock->getUID());
    // The form finds anchors and sites through the current document, so it has to be set before a
    // form is made.
    DocumentsManager::Instance()->setCurrentDocument(document.get());

    QList<DataNode *> nodes;
    for (int i = 0; i < parents.size(); ++i) {
        // The number is written in decimal to match the text of the MACs above: i = 0 gives
        // 00AA000000000011. The document has three nodes, so a row can name at most three parents.
        DataNode *node = DocumentBuilder::node(document.get(), QStringLiteral("00AA0000000000%1").arg(11 + i));
        if (!parents.at(i).isEmpty())
            node->insert("parent_mac_address", parents.at(i));
        nodes << node;
    }
    {
        OTAAutoForm form(nullptr, nodes, m_record);
        QStringList found = form.collectSites(nodes);
        // Sorted so that the order in which sites are found does not matter; the expected lists
        // are therefore written in alphabetical order.
        found.sort();
        QCOMPARE(found, sites);
        QStringList inRecord = form.runRecord().value("sites").toStringList();
        inRecord.sort();
        QCOMPARE(inRecord, sites);
    }
    // Without a current document the result is an empty list and not a failure. This also lets go
    // of the document before its owner deletes it at the end of the test.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    OTAAutoForm orphan(nullptr, nodes, m_record);
    QVERIFY(orphan.collectSites(nodes).isEmpty());
}

void TestOtaAutoForm::startRefusals_data()
{
    // The setup names the branch of startRefusals that brings the window into the state to be
    // refused.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    const QString select = "Select one or more nodes to continue the automatic OTA process.";
    QTest::newRow("no file") << "no file" << int(QMessageBox::Ok) << "Firmware" << "Select a firmware file to continue.";
    QTest::newRow("nothing checked") << "nothing checked" << int(QMessageBox::Ok) << "Firmware Update" << select;
    QTest::newRow("selection without a checked node")
        << "unchecked selection" << int(QMessageBox::Ok) << "Firmware Update" << select;
    QTest::newRow("incompatible node, No")
        << "incompatible" << int(QMessageBox::No) << "Firmware Update"
        << "The selected firmware will not be applied to 1 device.\nDo you want to continue?";
    QTest::newRow("battery-powered node, No")
        << "battery" << int(QMessageBox::No) << "Firmware Update"
        << "Not connected to external power: 1 out of 3 devices; auto-OTA will not be applied to: " + mac(2)
               + ".\nDo you want to proceed with the automatic OTA?";
}

// In each row the start ends with one message, no update window is made and the firmware window
// stays as it was. The three nodes fit the image unless the setup changes the second one.
void TestOtaAutoForm::startRefusals()
{
    QFETCH(QString, setup);
    QFETCH(int, answer);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QList<QJsonObject> descriptions{nodeDescription(1, "WIN", mac(1)), nodeDescription(2, "WIN", mac(1)), nodeDescription(3, "WIN", mac(1))};
    if (setup == "incompatible")
        descriptions[1] = nodeDescription(2, "WIN", mac(1), {}, QJsonObject{{"ver", 4}, {"rev", 2}});
    // The second node is the one the message names as mac(2) and counts as 1 out of 3.
    if (setup == "battery")
        descriptions[1].insert("charging", false);
    QVERIFY(m_fixture->build(descriptions, false));
    ScriptedPrompts prompts;
    OTAWindow *window = nullptr;
    if (setup == "no file") {
        for (DataNode *node : m_fixture->nodes())
            node->setLastHeard(QDateTime::currentDateTime());
        // Repeats the steps of openWindow without choosing a file, the state this row needs.
        m_window = window = new OTAWindow(nullptr);
        window->show();
    } else {
        window = openWindow(prompts);
    }
    OTANodesModel *model = window->nodesModel();
    model->setFilterChecked(false, true);
    if (setup == "nothing checked") {
        for (DataNode *node : m_fixture->nodes())
            model->setChecked(node, false);
    } else if (setup == "incompatible") {
        // Loading the file unticks the nodes it does not fit; the user ticks one again.
        model->setChecked(m_fixture->nodes().at(1), true);
    } else if (setup == "unchecked selection") {
        model->setChecked(m_fixture->nodes().at(0), false);
        selectNodes(window, {m_fixture->nodes().at(0)});
    }
    // Drops the calls made while the file was loaded, so the count of 1 below covers the start
    // alone.
    prompts.clearCalls();
    prompts.answerMessage(QMessageBox::StandardButton(answer));
    press(window);

    QCOMPARE(prompts.calls().size(), 1);
    QCOMPARE(prompts.calls().first().title, title);
    QCOMPARE(prompts.calls().first().text, text);
    if (setup == "incompatible")
        QCOMPARE(prompts.calls().first().defaultButton, QMessageBox::Yes);
    QVERIFY(!window->findAutoForm());
    QVERIFY(runsAsBefore(window));
}

void TestOtaAutoForm::startShowsOnlyTheTargets()
{
    // Node 4 is of other hardware; 2 is checked but not selected.
    QList<QJsonObject> descriptions = fourNodes();
    // Hardware 4.2 where the image is for 7.1.
    descriptions[3] = nodeDescription(4, "TO", mac(2), hears({2}), QJsonObject{{"ver", 4}, {"rev", 2}});
    QVERIFY(m_fixture->build(descriptions, true));
    ScriptedPrompts prompts;
    OTAWindow *window = openWindow(prompts);
    const QList<DataNode *> all = m_fixture->nodes();
    // Nodes 4, 1 and 3: an order other than the document's, so the comparison with getNodes
    // further down also proves that the order of selection is kept.
    const QList<DataNode *> targets{all.at(3), all.at(0), all.at(2)};
    // Loading the file unticked the node it does not fit; the user ticks it again.
    window->nodesModel()->setFilterChecked(false, true);
    QVERIFY(!window->nodesModel()->isChecked(all.at(3)));
    window->nodesModel()->setChecked(all.at(3), true);
    selectNodes(window, targets);
    prompts.clearCalls();
    prompts.answerMessage(QMessageBox::Yes);
    LiveObjects live;
    press(window);

    QCOMPARE(prompts.calls().size(), 1);
    QCOMPARE(prompts.calls().first().text,
             QString("The selected firmware will not be applied to 1 device.\nDo you want to continue?"));
    QPointer<OTAAutoForm> form = window->findAutoForm();
    QVERIFY(form);
    QVERIFY(form->isVisible());
    QCOMPARE(child<QLabel>(form, "label_action")->text(), QString("Start auto OTA process"));
    QCOMPARE(child<QProgressBar>(form, "progress_bar")->value(), 0);
    QVERIFY(form->process()->isRunning());
    // The selected checked nodes, in selection order, the incompatible one included.
    QCOMPARE(form->process()->getNodes(), targets);
    QCOMPARE(form->runRecord().value("GIT"), window->fileRecord().value("GIT"));
    // Four nodes are in the document; node 2 was not selected, so its row is hidden while the
    // update runs.
    QCOMPARE(shownNodes(window).size(), 3);
    QVERIFY(!shownNodes(window).contains(all.at(1)));
    QVERIFY(!child<QToolButton>(window, "button_firmware")->isEnabled());
    QVERIFY(child<QWidget>(window, "widget_tags")->isHidden());

    // A second press only brings the running window forward.
    CapturedLog log(true);
    press(window);
    QVERIFY(log.debugEntries().contains("Firmware update process is already running"));
    // The update window is a child of the firmware window, so a second one would turn up in this
    // search.
    QCOMPARE(window->findChildren<OTAAutoForm *>().size(), 1);
    // The firmware window stays while the update runs.
    window->close();
    // Gives a close that went through the chance to take effect before the window is looked for.
    QCoreApplication::processEvents();
    QVERIFY(m_window);
    // Still the one question from the start: neither the second press nor the refused close asked
    // anything.
    QCOMPARE(prompts.calls().size(), 1);

    // Destroying the update window mid-run aborts the run and gives the rows back.
    delete form.data();
    // The process goes together with its window; none may be left to work on nodes the user has
    // back.
    QCOMPARE(live.count<OTAAutoProcess>(), 0);
    QVERIFY(runsAsBefore(window));
    QVERIFY(!window->findAutoForm());
    QVERIFY(m_reports.isEmpty());
    // With no update running, the firmware window agrees to the closing of the document and then
    // goes itself.
    QVERIFY(window->confirmCloseDocument());
    QTRY_VERIFY(m_window.isNull());
}

void TestOtaAutoForm::runsToTheReport_data()
{
    QTest::addColumn<bool>("silentNode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("retryShown");
    QTest::addColumn<QStringList>("counters");

    // In both rows the last three counters add up to the total: 0 + 4 + 0 and 1 + 3 + 0. Retry is
    // offered in the row where a node failed.
    QTest::newRow("all updated") << false << "The firmware has been successfully updated." << false
                                 << QStringList{"Total: 4 {font-weight: bold;}", "Failed: 0 {}",
                                                "Updated: 4 {font-weight: bold; color: darkgreen;}", "Canceled: 0 {}"};
    QTest::newRow("one node silent") << true << "Automatic firmware update process completed." << true
                                     << QStringList{"Total: 4 {font-weight: bold;}",
                                                    "Failed: 1 {font-weight: bold; color: red;}",
                                                    "Updated: 3 {font-weight: bold; color: darkgreen;}",
                                                    "Canceled: 0 {}"};
}

// The whole path, from the click on Start in the firmware window to the closed report, with a
// second round through Retry when one node stays silent.
void TestOtaAutoForm::runsToTheReport()
{
    QFETCH(bool, silentNode);
    QFETCH(QString, message);
    QFETCH(bool, retryShown);
    QFETCH(QStringList, counters);
    QVERIFY(m_fixture->build(fourNodes(), true));
    m_fixture->document()->setProjectProperty("login", "first@example.com");
    // No node is under node 3, so its silence fails just that one. Node 2 would be a different
    // case, being the parent of node 4.
    if (silentNode)
        m_sim.server().nodes()->setNodeSilent(m_sim.projectUid(), mac(3), true);
    ScriptedPrompts prompts;
    OTAWindow *window = openWindow(prompts);
    prompts.clearCalls();
    // The silent run is tried once more; the second report is closed.
    if (silentNode)
        m_commands << OTAAutoResultForm::CommandRetry;
    // No answer is queued, because every node fits the image; the last check confirms that nothing
    // was asked.
    press(window);
    QPointer<OTAAutoForm> form = window->findAutoForm();
    QVERIFY(form);
    const QDateTime start = form->runRecord().value("start").toDateTime();

    QTRY_VERIFY_WITH_TIMEOUT(!m_reports.isEmpty(), 60000);
    // A copy and not a reference, since the retried run adds to the list while this report is
    // still being compared.
    const ReportSeen first = m_reports.first();
    QCOMPARE(first.message, message);
    QCOMPARE(first.retryShown, retryShown);
    QCOMPARE(first.counters, counters);
    QCOMPARE(first.record.value("start").toDateTime(), start);
    QCOMPARE(first.record.value("user").toString(), QString("first@example.com"));
    QCOMPARE(first.record.value("sites").toStringList(), QStringList());

    if (silentNode) {
        // Retry runs the same process again; the window is back in its running layout.
        m_fixture->document()->setProjectProperty("login", "second@example.com");
        // The clock and the login change after the first report, so the second shows when each key
        // is taken: user and finish anew at the end of a run, start once for the window. 3600 *
        // 1000 ms is the 3600 seconds asked of the new finish time below.
        Clock::advanceMs(3600 * 1000);
        QVERIFY(form);
        QTRY_VERIFY_WITH_TIMEOUT(m_reports.size() == 2, 60000);
        const ReportSeen second = m_reports.at(1);
        // Node 3 is still silent, so the second round fails on it again, and the three updated
        // nodes still count as updated.
        QCOMPARE(second.counters, counters);
        QCOMPARE(second.record.value("start").toDateTime(), start);
        QCOMPARE(second.record.value("user").toString(), QString("second@example.com"));
        QVERIFY(second.record.value("finish").toDateTime()
                >= first.record.value("finish").toDateTime().addSecs(3600));
    }
    // Close on the report closes the window, and the firmware window gets its rows back.
    QTRY_VERIFY(form.isNull());
    QVERIFY(runsAsBefore(window));
    QCOMPARE(prompts.calls().size(), 0);
}

// The window is drawn in a child process with a virtual screen of its own, so the picture does not
// depend on the screen the tests run on.
void TestOtaAutoForm::screenshot()
{
    const QString folder = shotsFolder();
    bool skipped = false;
    const QString failure = runScreenCheck(QSize(800, 600), QStringLiteral("runningWindow"), folder, &skipped);
    // Asked before the failure text is judged: for a skipped check that text holds the reason for
    // the skip and is not an error.
    if (skipped)
        QSKIP(qPrintable(failure));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Loading the picture proves that the child wrote a readable image and did not merely end
    // without an error.
    QVERIFY(!QImage(QDir(folder).filePath(QStringLiteral("ota_auto.png"))).isNull());
}

namespace {
// The entry point for the child process; it is handed to the main macro below, which passes on the
// arguments.
int runChecks(const QString &arguments)
{
    ScreenChecks checks;
    return runScreenChecks(checks, arguments);
}
} // namespace

// The include of the .moc file has to stay after the classes: both declare Q_OBJECT in a .cpp, so
// the code moc generates for them must be compiled here, where their definitions are known.
MORVANDE_TEST_MAIN_WITH_CHILD(TestOtaAutoForm, runChecks)
#include "tst_otaautoform.moc"
