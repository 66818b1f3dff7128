/*
 * Drives the location service window against an in-memory project, with or without a simulated
 * server behind it, and checks what it shows, asks, stores and sends. A test builds the project
 * with load(), adds a schedule where it needs one, opens the window, queues answers for the
 * message boxes it expects and then clicks, after which the widgets, the project's settings and
 * the server's request log are compared. The server is shared by the whole run, so init() and
 * cleanup() bring the settings, prompts, hooks, faults and log back to a known start around each
 * test. Commands block inside the click that starts them, so whatever must happen meanwhile is
 * planted beforehand as a timer or a prompt callback. One check of the column widths runs in a
 * child process on a virtual screen of fixed size.
 */
#include "support/capturedlog.h"
#include "support/contextmenu.h"
#include "support/dialogdriver.h"
#include "support/documentbuilder.h"
#include "support/parameterwrites.h"
#include "support/screenchecks.h"
#include "support/scriptedprompts.h"
#include "support/simfixture.h"
#include "support/tableselection.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"

#include "app/startup.h"
#include "common/log.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/location.h"
#include "document/metatypes.h"
#include "document/nodeparameters.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "document/tdoasettings.h"
#include "simserver/simnodes.h"
#include "simserver/simstream.h"
#include "sync/autosyncdialog.h"
#include "sync/lsbactions.h"
#include "sync/lsbanchorsmodel.h"
#include "sync/lsbdialog.h"
#include "sync/lsbroledelegate.h"
#include "sync/lsbsfddelegate.h"
#include "sync/lsbslotdelegate.h"
#include "sync/syncslotsdialog.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <memory>

namespace {

// Every wait of the commands runs five times faster: a start gives up after 1.8 s.
constexpr int kDivisor = 5;
// Paths as SimRequest::apiPath() gives them. The first carries the parameter writes to the nodes,
// the second the stored settings of the service.
const QString kQueue = QStringLiteral("api/win_message_que/create.json/");
const QString kSettingsPath = QStringLiteral("api/tdoa/settings/");

// The last two digits are the node ids that masters() gives, and startInServerProject() tells the
// nodes apart by them. As text the three sort in the order M0, M3, C, which clearAsksAndReports()
// relies on when it compares a sorted list.
const QString kM0 = QStringLiteral("00AA000000000011");
const QString kM3 = QStringLiteral("00AA000000000013");
const QString kC = QStringLiteral("00AA0000000000C1");

// DocumentBuilder::build() takes its project as text, so objects put together here are turned into
// compact JSON first.
QString jsonText(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The value a node reports under "sf". A master counts as running when addr is its own id in four
// hex digits and sfd its configured frame time: "0011" with 250 for M0. The address "0000" with 0
// is a node that has stopped.
QJsonObject sf(const QString &addr, int sfd)
{
    return QJsonObject{{"addr", addr}, {"sfd", sfd}};
}

// Masters M0 (node 0x11, slot 0, 250) and M3 (node 0x13, slot 3, 1000); a client C
// (node 0xC1) when asked for. Node reports as given.
QString masters(const QJsonObject &m0Params = {}, const QJsonObject &m3Params = {}, bool withClient = false)
{
    // The two masters differ in slot and in rate on purpose: 250 ms is 4 Hz and 1000 ms is 1 Hz,
    // so a value taken from the wrong master shows up in a comparison.
    QJsonArray anchors{QJsonObject{{"name", "M0"}, {"area", "Hall"}, {"mac", kM0},
                                   {"sync_cfg", QJsonObject{{"role", 2}, {"slot", 0}, {"sfd", 250}}}},
                       QJsonObject{{"name", "M3"}, {"area", "Hall"}, {"mac", kM3},
                                   {"sync_cfg", QJsonObject{{"role", 2}, {"slot", 3}, {"sfd", 1000}}}}};
    // The MACs repeat those of the anchors, so each anchor gets its node. With empty params a node
    // has reported nothing, and its master reads as not running.
    QJsonArray nodes{QJsonObject{{"mac", kM0}, {"id", 0x11}, {"params", m0Params}},
                     QJsonObject{{"mac", kM3}, {"id", 0x13}, {"params", m3Params}}};
    if (withClient) {
        // The client has no sync_cfg and sits in an area of its own. It adds a third anchor and a
        // second area, the numbers the question of the clear command has to name.
        anchors.append(QJsonObject{{"name", "C"}, {"area", "Annex"}, {"mac", kC}});
        nodes.append(QJsonObject{{"mac", kC}, {"id", 0xC1}});
    }
    return jsonText(QJsonObject{{"anchors", anchors}, {"nodes", nodes}});
}

QStringList itemTexts(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    // The texts come in the order of the box, so a comparison with a list also checks the sorting.
    return texts;
}

QImage imageOf(const QLabel *label)
{
    // QImage compares unequal when the pixel formats differ, so both sides of a comparison are
    // brought to the same format first.
    return label->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The expected image loaded the way the dialog loads its own, as a pixmap: its premultiplied
// round trip rounds differently from one processor to the next.
QImage resourceImage(const QString &path)
{
    return QPixmap(path).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Records the anchors every sync-slots window is opened with, and cancels the window.
class SyncSlotsWatcher : public QObject
{
public:
    // A filter on the application object sees the events of all objects in its thread, so windows
    // the dialog creates by itself are caught without any access to them.
    SyncSlotsWatcher() { qApp->installEventFilter(this); }
    ~SyncSlotsWatcher() override { qApp->removeEventFilter(this); }
    QList<QList<Anchor *>> opened;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        // The anchors are read at the Show event, when the window has already been given them.
        if (event->type() == QEvent::Show) {
            if (auto *dialog = qobject_cast<SyncSlotsDialog *>(object)) {
                opened.append(dialog->getAnchors());
                // The reject is queued, not called here. Inside the Show event QDialog::exec() has
                // not entered its event loop yet, so there would be nothing to leave and the loop
                // would start afterwards with a hidden window. With the dialog as context, the
                // call is dropped if the dialog goes first.
                QTimer::singleShot(0, dialog, &QDialog::reject);
            }
        }
        // False lets the event go on, so the window is really shown.
        return false;
    }
};

} // namespace

// Fixture and tests in one class. The window keeps working on m_document while it is open, so the
// window has to go before the document, and cleanup() sees to that order whatever a test left
// behind.
class TestLsbDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void formByVersion_data();
    // Opens the window once for each kind of service: version 2 has a slot and a rate per master,
    // version 1 a single rate for the project, and the form hides what does not apply.
    void formByVersion();
    // An active schedule UID that no schedule carries makes the box fall back to its first entry,
    // and that choice is then an unsaved change.
    void savedScheduleThatNoneHas();
    void stateLine_data();
    void stateLine();
    void reportsUpdateRowAndLine_data();
    // Tells the parameters that move the state line and the row from those that don't, by feeding
    // one report at a time into the nodes model.
    void reportsUpdateRowAndLine();
    // Counts paint events of the table's viewport: a report for a row that is scrolled out of
    // sight must cost none, as a project can have hundreds of anchors reporting.
    void reportsRepaintOnlyRowsOnShow();
    void checks_data();
    // Calls checkSettings() directly with its start flag. The same configuration can be refused
    // for a start and merely questioned for a save.
    void checks();
    void budget_data();
    // Checks that the super frame leaves at least 20 ms for data, both in the logged sum and in
    // the advice given when it doesn't.
    void budget();
    void budgetCounts();
    void startInServerProject();
    // One of two nodes ignores its write, so the start runs into its time limit. Meanwhile the
    // window must refuse to close, and afterwards it must be usable again.
    void startWaitsForANodeThatNeverSwitches();
    void fileProjectHasNoNodeCommands();
    void stopInServerProject();
    void clearAsksAndReports_data();
    void clearAsksAndReports();
    void saveShowsTheServersError();
    void saveAsksBeforeChangingARunningService_data();
    void saveAsksBeforeChangingARunningService();
    void saveInFileProjectMarksTheScheduleModel_data();
    void saveInFileProjectMarksTheScheduleModel();
    void cancel_data();
    void cancel();
    void selectionFollowsTheNodesModel();
    // Covers the calculation for selected and for all anchors, and the context menu they are
    // reached from.
    void syncSlotsActions();
    // The calculation opens after the download of neighbour data, whether that ran to its end or
    // was cancelled.
    void syncSlotsFollowTheNeighboursDownload();
    void autoConfigurationWritesTheProposal();
    void autoConfigurationCancelledChangesNothing();
    void autoConfigurationCountsRoutersWhateverTheirCase_data();
    void autoConfigurationCountsRoutersWhateverTheirCase();
    void placeFilter_data();
    void placeFilter();
    void rowNumbersFollowTheSortedRows();
    void dialogSettings();
    void projectClosedDuringStart_data();
    // Takes the project or the window away while the start command is still on the call stack. The
    // command has to notice and return without touching what is gone.
    void projectClosedDuringStart();
    // Starts ScreenChecks::defaultColumns() in a child process, since the size of the screen can't
    // be changed for an application that is already running.
    void columnsShowWhatTellsRowsApart();

private:
    // The project the window opens on, current in the registry. A server project is bound
    // to the simulated server with its stream open and its nodes on the air; each anchor
    // knows its node as the server does. The settings list the anchors' configuration.
    Document *load(const QString &json, int lsbVersion, bool server, int projectRate = 500);
    // A schedule whose largest slot is the given one, made the active one.
    TDOASchedule *addSchedule(Document *document, const QString &name, int largestSlot, bool active = true);
    // Expects load() to have run, because the window is made on m_document. The window has no
    // parent and deletes itself when closed.
    LsbDialog *open();
    LsbDialog *dialog() const { return m_dialog; }
    template <class T>
    T *widget(const char *name) const { return child<T>(m_dialog.data(), name); }
    // The anchors shown, in view order.
    QStringList rows() const;
    // Gives -1 for an anchor that the filters hide. A test that edits the client through setCell()
    // therefore ticks cb_show_anchors first.
    int viewRow(const QString &anchorName) const;
    void setCell(const QString &anchorName, int column, const QVariant &value, int role = Qt::EditRole);
    // The paths of the logged requests with this method whose path begins as given, oldest first.
    // A prefix also matches paths that carry on with further parts.
    QStringList requests(const QString &method, const QString &pathStart);

    // One server for the whole run, started in initTestCase(). What a test changes on it stays
    // until cleanup() resets it.
    SimFixture m_sim;
    std::unique_ptr<Document> m_document;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    // Turns null when the window deletes itself, which is how the tests see that it has closed.
    // The deletion is deferred to the event loop, so they wait for it with QTRY_VERIFY.
    QPointer<LsbDialog> m_dialog;
};

void TestLsbDialog::initTestCase()
{
    // Signal spies and queued connections can carry the document's own types only once these are
    // registered with Qt.
    registerDocumentMetaTypes();
    QVERIFY(m_sim.start());
    m_sim.server().nodes()->setHeartbeatIntervalMs(0);
    m_sim.server().nodes()->setAnswerDelayMs(10);
    // The divisor is static and outlives any window, so it is set once here and put back in
    // cleanupTestCase(). Tests that time a command divide by the same constant: 9000 ms becomes
    // 1800 ms.
    LsbActions::setTimerDivisorForTests(kDivisor);
}

void TestLsbDialog::cleanupTestCase()
{
    LsbActions::setTimerDivisorForTests(1);
}

void TestLsbDialog::init()
{
    // A window saves its filters and column widths when it closes. Left in place they would change
    // which rows the next test sees.
    QSettings().remove(QStringLiteral("LsbDialog"));
    // A fresh set for each test, so calls().at(0) is the first box of this test.
    m_prompts = std::make_unique<ScriptedPrompts>();
}

void TestLsbDialog::cleanup()
{
    // The order matters. The window goes first because it works on the document, then the registry
    // lets go of the document, and the document is destroyed last. Deleting a null pointer is
    // harmless, so tests whose window has already closed need no special case.
    delete m_dialog.data();
    m_prompts.reset();
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    m_document.reset();
    // The stream closes with the document, but the server learns of it through the event loop.
    // Waiting here keeps the old connection from overlapping with that of the next test.
    QTRY_COMPARE(m_sim.server().stream()->clientCount(), 0);
    // The hook may hold values captured by the test that set it, and faults and the log would be
    // carried over too: a test that expects exactly one POST counts from an empty log.
    m_sim.server().nodes()->setWriteHook({});
    m_sim.server().clearFaults();
    m_sim.server().clearRequestLog();
    m_sim.project().collections["nodes"].clear();
    m_sim.project().hasTdoaSettings = false;
}

Document *TestLsbDialog::load(const QString &json, int lsbVersion, bool server, int projectRate)
{
    m_document = DocumentBuilder::build(json);
    Document *document = m_document.get();
    for (Anchor *anchor : document->getNodesModel()->getAnchors()) {
        // Only anchors without a type get one, so a project text can still state its own.
        if (anchor->getType().isEmpty())
            anchor->insert("type", "ANCHOR");
    }
    // A reference, so the inserts land in the model itself. Copying the anchors' configuration
    // into the settings makes the project look as if it had been saved this way; otherwise the
    // window would find differences right after opening.
    TDOASettings &settings = document->getTDOAModel()->getSettings();
    settings.insert("lsb_version", lsbVersion);
    settings.setSFD(projectRate);
    settings.anchorsToDevices(document->getNodesModel()->getAnchors());
    DocumentsManager::Instance()->setCurrentDocument(document);
    if (!server)
        return document;

    m_sim.bindDocument(document);
    document->setLoadFromServer();
    // This entry is the association as the server knows it. In a server project a start is refused
    // for an anchor whose node it lacks, as the row "association not on the server" of
    // checks_data() shows. File projects do without it.
    for (Anchor *anchor : document->getNodesModel()->getAnchors()) {
        if (DataNode *node = anchor->getChildNode())
            anchor->insert("node", QVariantHash{{"mac_address", node->getMac()}});
    }
    // QVERIFY can't be used in a function that returns a value, so a failure is only reported here
    // and shows in the test that needed the stream.
    if (!m_sim.goLive(document))
        qWarning("the stream did not open");
    return document;
}

TDOASchedule *TestLsbDialog::addSchedule(Document *document, const QString &name, int largestSlot, bool active)
{
    auto *schedule = new TDOASchedule();
    schedule->setName(name);
    schedule->insert("tdoa_version", 2);
    // The largest slot is in the middle, so neither the last item nor the number of items gives
    // the right answer. With 9 the items have slots 2, 9 and 1: three items, and nine TDOA slots
    // to budget for. The argument should be above 2 to be the largest.
    for (const int slot : {2, largestSlot, 1}) {
        auto *item = new TDOAScheduleItem(nullptr);
        item->insert("src_uid", "M0");
        item->insert("dst_uid", "M3");
        item->setSlotNumber(slot);
        schedule->appendItem(item);
    }
    // setSchedules() takes the whole list, so the new schedule is appended to those already there;
    // a second call keeps the first one's schedule.
    QList<TDOASchedule *> schedules = document->getTDOAModel()->getShowSchedules();
    schedules.append(schedule);
    document->getTDOAModel()->setSchedules(schedules);
    if (active)
        document->getTDOAModel()->getSettings().setActiveScheduleUID(schedule->getUID());
    return schedule;
}

LsbDialog *TestLsbDialog::open()
{
    m_dialog = new LsbDialog(nullptr, m_document.get());
    m_dialog->show();
    return m_dialog;
}

QStringList TestLsbDialog::rows() const
{
    // This is the model of the view, with filters and sorting applied, so row numbers found here
    // are valid for the view but not for the anchors model beneath.
    const QAbstractItemModel *model = widget<QTableView>("table_view")->model();
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, LsbAnchorsModel::ColumnName).data().toString();
    return names;
}

int TestLsbDialog::viewRow(const QString &anchorName) const
{
    return rows().indexOf(anchorName);
}

void TestLsbDialog::setCell(const QString &anchorName, int column, const QVariant &value, int role)
{
    QAbstractItemModel *model = widget<QTableView>("table_view")->model();
    // A failing QVERIFY leaves just this helper. The test is marked as failed but runs on in the
    // caller.
    QVERIFY(model->setData(model->index(viewRow(anchorName), column), value, role));
}

QStringList TestLsbDialog::requests(const QString &method, const QString &pathStart)
{
    QStringList out;
    for (const SimRequest &request : m_sim.server().requestLog()) {
        // The method has to match exactly, the path only at its start.
        if (request.method == method && request.apiPath().startsWith(pathStart))
            out << request.apiPath();
    }
    return out;
}

// --- form ---------------------------------------------------------------------------------

void TestLsbDialog::formByVersion_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("savedRate");
    QTest::addColumn<QString>("rateShown");

    // Frame times are in milliseconds, so 250 reads as 4 Hz. In the middle row no rate is saved
    // and the window offers 2 Hz by itself.
    QTest::newRow("version 2: rates per master") << 2 << 0 << QString();
    QTest::newRow("version 1, no saved rate: 2 Hz") << 1 << 0 << "2 Hz";
    QTest::newRow("version 1, 4 Hz saved") << 1 << 250 << "4 Hz";
}

void TestLsbDialog::formByVersion()
{
    QFETCH(int, version);
    QFETCH(int, savedRate);
    QFETCH(QString, rateShown);

    load(masters(), version, false, savedRate);
    addSchedule(m_document.get(), "Ground", 7);
    LsbDialog *window = open();

    QCOMPARE(window->objectName(), QStringLiteral("LsbDialog"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Location Service"));
    QCOMPARE(window->size(), QSize(842, 611));
    QVERIFY(!(window->windowFlags() & Qt::WindowContextHelpButtonHint));
    // The text is the same for both rows although their lsb_version differs: it shows the
    // tdoa_version that addSchedule() puts on the schedule.
    QCOMPARE(widget<QLabel>("label_version")->text(), QStringLiteral("TDOA version 2"));
    QVERIFY(widget<QProgressBar>("progress")->isHidden());

    auto *rate = widget<QComboBox>("cb_rate");
    auto *table = widget<QTableView>("table_view");
    const QList<int> editedColumns{LsbAnchorsModel::ColumnRole, LsbAnchorsModel::ColumnSlot,
                                   LsbAnchorsModel::ColumnSfd};
    // With version 2 the rate belongs to the master, so the common box disappears and the three
    // columns that can be edited get their delegates.
    if (version == 2) {
        QVERIFY(rate->isHidden());
        QVERIFY(widget<QLabel>("label_rate")->isHidden());
        QVERIFY(dynamic_cast<LsbRoleDelegate *>(table->itemDelegateForColumn(LsbAnchorsModel::ColumnRole)));
        QVERIFY(dynamic_cast<LsbSlotDelegate *>(table->itemDelegateForColumn(LsbAnchorsModel::ColumnSlot)));
        QVERIFY(dynamic_cast<LsbSfdDelegate *>(table->itemDelegateForColumn(LsbAnchorsModel::ColumnSfd)));
        QVERIFY(!table->isColumnHidden(LsbAnchorsModel::ColumnSlot));
        QVERIFY(!table->isColumnHidden(LsbAnchorsModel::ColumnSfd));
    } else {
        QVERIFY(rate->isVisible());
        QCOMPARE(itemTexts(rate), (QStringList{"1 Hz", "2 Hz", "4 Hz"}));
        // The box shows hertz and keeps the frame time as item data: 1000 ms for 1 Hz, 500 for 2
        // Hz, 250 for 4 Hz. The data is what is comparable with the settings.
        QCOMPARE((QList<int>{rate->itemData(0).toInt(), rate->itemData(1).toInt(), rate->itemData(2).toInt()}),
                 (QList<int>{1000, 500, 250}));
        QCOMPARE(rate->currentText(), rateShown);
        // Without delegates and with slot and rate hidden, version 1 offers no per-master editing.
        for (const int column : editedColumns)
            QVERIFY(!table->itemDelegateForColumn(column));
        QVERIFY(table->isColumnHidden(LsbAnchorsModel::ColumnSlot));
        QVERIFY(table->isColumnHidden(LsbAnchorsModel::ColumnSfd));
    }
    QCOMPARE(rows(), (QStringList{"M0", "M3"}));
    QCOMPARE(widget<QComboBox>("cb_schedule")->currentText(), QStringLiteral("Ground"));
    // The number of items in the schedule, three, and not its largest slot, which is 7 here.
    QCOMPARE(widget<QLabel>("label_numbers_value")->text(), QStringLiteral("3"));

    // Opened as saved, Cancel closes without a question; a rate offered in place of none
    // is a change.
    if (version == 1 && savedRate == 0)
        m_prompts->answerMessage(QMessageBox::Yes);
    window->reject();
    QTRY_VERIFY(!m_dialog);
}

void TestLsbDialog::savedScheduleThatNoneHas()
{
    Document *document = load(masters(), 2, false);
    addSchedule(document, "First", 4, false);
    addSchedule(document, "Second", 5, false);
    // Neither schedule was made active, and this UID matches none of them.
    document->getTDOAModel()->getSettings().setActiveScheduleUID("gone");
    LsbDialog *window = open();

    auto *schedule = widget<QComboBox>("cb_schedule");
    QCOMPARE(itemTexts(schedule), (QStringList{"First", "Second"}));
    QCOMPARE(schedule->currentText(), QStringLiteral("First"));
    // Nothing was edited. The edited settings already name the first schedule while the saved ones
    // still say "gone", and that difference alone makes Cancel ask.
    QVERIFY(window->hasChanges());
    QCOMPARE(window->getEditedSettings().getActiveScheduleUID(), schedule->itemData(0).toString());

    m_prompts->answerMessage(QMessageBox::No);
    window->reject();
    QVERIFY(m_dialog);
    QCOMPARE(m_prompts->calls().at(0).text, QStringLiteral("Would you like to quit without saving the changes?"));
}

// --- state line ---------------------------------------------------------------------------

void TestLsbDialog::stateLine_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("project");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("toolTip");

    // Addresses and rates agree with masters(), so these reports mean a master running as
    // configured.
    const QJsonObject m0Runs{{"sf", sf("0011", 250)}};
    const QJsonObject m3Runs{{"sf", sf("0013", 1000)}};
    QTest::newRow("file project") << false << masters(m0Runs, m3Runs) << "N/A (local file)"
                                  << "color: rgb(0, 0, 0);" << QString() << QString();
    QTest::newRow("every master runs") << true << masters(m0Runs, m3Runs) << "ON" << "color: rgb(0, 128, 0);"
                                       << ":/images/flag_green_32.png" << QString();
    QTest::newRow("no master runs") << true << masters() << "OFF" << "color: rgb(128, 0, 0);"
                                    << ":/images/flag_red_32.png" << QString();
    // The pair in the text is the number of masters running, then of those that are not: M0
    // reports, M3 doesn't.
    QTest::newRow("one of two runs") << true << masters(m0Runs) << "ON / OFF (1 / 1)"
                                     << "color: rgb(155, 155, 0);" << ":/images/flag_yellow_32.png" << QString();
    // M0 runs, but at 500 ms where 250 ms is configured, so the tooltip says 2 Hz against 4 Hz.
    // Colour and flag are the same as for a partly running service, and the text and the tooltip
    // tell the two apart.
    QTest::newRow("mismatches")
        << true << masters(QJsonObject{{"sf", sf("0011", 500)}}, m3Runs, false)
        << "Errors" << "color: rgb(155, 155, 0);" << ":/images/flag_yellow_32.png"
        << "Synchronization master (MAC: 00AA000000000011) has a difference between the actual SFD value "
           "(2 Hz) and the configuration value (4 Hz)";
}

void TestLsbDialog::stateLine()
{
    QFETCH(bool, server);
    QFETCH(QString, project);
    QFETCH(QString, text);
    QFETCH(QString, style);
    QFETCH(QString, image);
    QFETCH(QString, toolTip);

    // Built without load(), because the line needs no connection: the node reports are in the
    // project text, and the flag alone makes it a server project.
    m_document = DocumentBuilder::build(project);
    if (server)
        m_document->setLoadFromServer();
    m_document->getTDOAModel()->setLSBVersion(2);
    m_document->getTDOAModel()->getSettings().anchorsToDevices(m_document->getNodesModel()->getAnchors());
    DocumentsManager::Instance()->setCurrentDocument(m_document.get());
    open();

    auto *stateText = widget<QLabel>("label_state_text");
    auto *stateImage = widget<QLabel>("label_state_image");
    QCOMPARE(stateText->text(), text);
    QCOMPARE(stateText->styleSheet(), style);
    // isVisible() is true only when the window is shown as well, so this runs after open().
    QCOMPARE(stateImage->isVisible(), !image.isEmpty());
    if (!image.isEmpty())
        QCOMPARE(imageOf(stateImage), resourceImage(image));
    QCOMPARE(stateText->toolTip(), toolTip);
    QCOMPARE(stateImage->toolTip(), toolTip);
}

void TestLsbDialog::reportsUpdateRowAndLine_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("counts");

    // The first three names decide whether a node runs as configured. The last two show that names
    // are compared as a whole and with their case: "sf_info" begins like "sf" and still doesn't
    // count.
    QTest::newRow("sf") << "sf" << true;
    QTest::newRow("sync_slot") << "sync_slot" << true;
    QTest::newRow("nwk_cfg") << "nwk_cfg" << true;
    QTest::newRow("sf_info") << "sf_info" << false;
    QTest::newRow("case matters") << "SF" << false;
}

void TestLsbDialog::reportsUpdateRowAndLine()
{
    QFETCH(QString, key);
    QFETCH(bool, counts);

    Document *document = load(masters(QJsonObject{{"sf", sf("0011", 250)}}, QJsonObject{{"sf", sf("0013", 1000)}}),
                              2, false);
    // Set after load(), so the state line treats the project as one from the server while no
    // stream is open and no other report can interfere.
    document->setLoadFromServer();
    open();
    auto *stateText = widget<QLabel>("label_state_text");
    QCOMPARE(stateText->text(), QStringLiteral("ON"));

    // M3's node stopped without telling; the line learns of it with the next report that counts.
    DataNode *m3 = DocumentBuilder::node(document, kM3);
    // Written straight into the parameters, past the nodes model, so nobody is notified and the
    // line still says ON until the next report.
    m3->getParameters()->insert("sf", QVariantHash{{"addr", "0000"}, {"sfd", 0}});
    QSignalSpy rowChanges(widget<QTableView>("table_view")->model(), &QAbstractItemModel::dataChanged);
    document->getNodesModel()->onLoaderHandleByMac(kM3, key, QJsonObject{{"hop", 1}}, false);
    // For a name that doesn't count, the expected text is already there and this passes at once.
    // The pause and second comparison below give an unwanted late update the time to appear.
    QTRY_COMPARE(stateText->text(), counts ? QStringLiteral("ON / OFF (1 / 1)") : QStringLiteral("ON"));
    QTest::qWait(20);
    QCOMPARE(stateText->text(), counts ? QStringLiteral("ON / OFF (1 / 1)") : QStringLiteral("ON"));

    // Counts the changes that cover the whole row of M3, from column 0 to the state column. It
    // must be exactly one for a report that counts: a second would mean needless repainting, none
    // would leave the row stale.
    const int m3Row = viewRow("M3");
    int m3Changes = 0;
    for (const QList<QVariant> &change : rowChanges) {
        const QModelIndex topLeft = change.at(0).toModelIndex();
        const QModelIndex bottomRight = change.at(1).toModelIndex();
        m3Changes += topLeft.row() <= m3Row && m3Row <= bottomRight.row() && topLeft.column() == 0
                             && bottomRight.column() == LsbAnchorsModel::ColumnState
                         ? 1
                         : 0;
    }
    QCOMPARE(m3Changes, counts ? 1 : 0);
}

void TestLsbDialog::reportsRepaintOnlyRowsOnShow()
{
    QString anchors;
    for (int i = 0; i < 200; ++i) {
        // The number after the fixed part starts at 0x1000, so it has four hex digits without
        // padding and the MAC has its sixteen: A199 ends in 10c7.
        anchors += QStringLiteral(R"({"name": "A%1", "mac": "00AA00000000%2", "sync_cfg": {"role": 1, "slot": %3}},)")
                       .arg(i, 3, 10, QLatin1Char('0'))
                       .arg(0x1000 + i, 4, 16)
                       .arg(i % 200);
    }
    // Drops the comma after the last anchor, which JSON doesn't allow.
    anchors.chop(1);
    Document *document = load(QStringLiteral(R"({"anchors": [%1]})").arg(anchors), 2, false);
    open();
    auto *viewport = widget<QTableView>("table_view")->viewport();
    // The first paints of a new window come with and shortly after its exposure. They have to be
    // over before counting starts, or they would be taken for an effect of the report.
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.data()));
    QTest::qWait(20);

    // A local class can't have Q_OBJECT. It isn't needed here, since eventFilter() is an ordinary
    // virtual function.
    struct PaintCounter : QObject
    {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            paints += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } counter;
    viewport->installEventFilter(&counter);
    NodesModel *nodes = document->getNodesModel();
    // With 200 rows the last one is far below the visible part of the table.
    const QString lastMac = DocumentBuilder::anchor(document, "A199")->getChildNode()->getMac();
    nodes->onLoaderHandleByMac(lastMac, "sf", QJsonObject{{"addr", "0001"}, {"sfd", 500}}, false);
    QTest::qWait(30);
    QCOMPARE(counter.paints, 0);

    // The counterpart with a visible row. Without it the zero above could also come from a filter
    // that sees nothing.
    const QString firstMac = DocumentBuilder::anchor(document, "A000")->getChildNode()->getMac();
    nodes->onLoaderHandleByMac(firstMac, "sf", QJsonObject{{"addr", "0001"}, {"sfd", 500}}, false);
    QTRY_VERIFY(counter.paints > 0);
    viewport->removeEventFilter(&counter);
}

// --- checks -------------------------------------------------------------------------------

void TestLsbDialog::checks_data()
{
    QTest::addColumn<QString>("project");
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("projectRate");
    QTest::addColumn<bool>("schedule");
    QTest::addColumn<bool>("server");
    QTest::addColumn<bool>("start");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("question");
    QTest::addColumn<bool>("answerYes");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<bool>("result");

    const QString client = R"({"anchors": [{"name": "C", "mac": "00AA0000000000C1"}]})";
    // Both the rate and the schedule are missing here. The message and the focus show that the
    // rate is checked first.
    QTest::newRow("version 1: rate before schedule")
        << masters() << 1 << 0 << false << false << true << "Location service rate (SFD) is not selected!"
        << false << false << "cb_rate" << QStringList() << false;
    QTest::newRow("no active schedule") << masters() << 2 << 0 << false << false << true
                                        << "Active schedule is not selected!" << false << false << "cb_schedule"
                                        << QStringList() << false;
    QTest::newRow("no masters")
        << client << 2 << 0 << true << false << true
        << "Masters are not defined or defined masters do not have associations!" << false << false << "table_view"
        << QStringList() << false;

    // The master has a slot and a rate that are both out of range. The distributor's rate of 300
    // and the client's slot of -7 are as odd but aren't counted, so the question says one of each
    // and the log names M alone.
    const QString wrongMaster =
        R"({"anchors": [{"name": "M", "mac": "00AA000000000011", "sync_cfg": {"role": 2, "slot": 255, "sfd": 300}},
                        {"name": "D", "mac": "00AA000000000012", "sync_cfg": {"role": 1, "slot": 4, "sfd": 300}},
                        {"name": "Client", "sync_cfg": {"role": 0, "slot": -7, "sfd": 1}}]})";
    const QString wrongMasterQuestion = "Some selected anchors have errors in LSB configuration:\n"
                                        "\t- 1 wrong slot number\n\t- 1 wrong SFD value\n"
                                        "Would you like to continue operation?";
    const QStringList wrongMasterWarnings{R"(Anchor: "M" has wrong slot: 255)", R"(Anchor: "M" has wrong sfd: 300)"};
    QTest::newRow("version 2: wrong slot and rate, No") << wrongMaster << 2 << 0 << true << false << true
                                                        << wrongMasterQuestion << true << false << QString()
                                                        << wrongMasterWarnings << false;
    QTest::newRow("version 2: wrong slot and rate, Yes") << wrongMaster << 2 << 0 << true << false << false
                                                         << wrongMasterQuestion << true << true << QString()
                                                         << wrongMasterWarnings << true;
    // Same project, but with version 1 slots and rates of single masters have no meaning, so the
    // check passes without a question.
    QTest::newRow("version 1 looks at neither") << wrongMaster << 1 << 500 << true << false << true << QString()
                                                << false << false << QString() << QStringList() << true;

    // Neither anchor has a MAC, so there is no node to command. A start is refused outright, while
    // a save only asks, since a configuration may be prepared before the nodes are assigned.
    const QString bareMasters = R"({"anchors": [{"name": "M1", "sync_cfg": {"role": 2, "slot": 1, "sfd": 500}},
                                                 {"name": "M2", "sync_cfg": {"role": 2, "slot": 2, "sfd": 500}}]})";
    const QStringList bareWarnings{R"(Master "M1" has no association)", R"(Master "M2" has no association)"};
    QTest::newRow("start: no master has a node")
        << bareMasters << 2 << 0 << true << false << true << "All anchors defined as masters have no association!"
        << false << false << QString() << bareWarnings << false;
    QTest::newRow("save: masters without node asked")
        << bareMasters << 2 << 0 << true << false << false
        << "Some selected anchors have errors in LSB configuration:\n\t- 2 masters without association\n"
           "Would you like to continue operation?"
        << true << true << QString() << bareWarnings << true;

    // This anchor has a node in the project but no "node" entry from a server. The two rows below
    // use the same text and differ only in where the project comes from.
    const QString unsaved = R"({"anchors": [{"name": "M", "mac": "00AA000000000011",
                                             "sync_cfg": {"role": 2, "slot": 1, "sfd": 500}}]})";
    const QString notSaved = "This configuration can only be used after the project has been completely saved to the server.";
    QTest::newRow("server project: association not on the server")
        << unsaved << 2 << 0 << true << true << true << notSaved << false << false << QString() << QStringList()
        << false;
    QTest::newRow("file project: association not on the server")
        << unsaved << 2 << 0 << true << false << true << QString() << false << false << QString() << QStringList()
        << true;
}

void TestLsbDialog::checks()
{
    QFETCH(QString, project);
    QFETCH(int, version);
    QFETCH(int, projectRate);
    QFETCH(bool, schedule);
    QFETCH(bool, server);
    QFETCH(bool, start);
    QFETCH(QString, message);
    QFETCH(bool, question);
    QFETCH(bool, answerYes);
    QFETCH(QString, focus);
    QFETCH(QStringList, warnings);
    QFETCH(bool, result);

    Document *document = load(project, version, false, projectRate);
    if (schedule)
        addSchedule(document, "Ground", 7);
    // Set after load() was called for a file project, so the anchors lack the association that
    // load() adds for server projects.
    if (server)
        document->setLoadFromServer();
    LsbDialog *window = open();
    // A copy, so the rate set next reaches the check but not the project.
    TDOASettings settings = document->getTDOAModel()->getSettings();
    settings.setSFD(projectRate);

    // Queued before the call, because checkSettings() returns only when its box has been answered.
    if (!message.isEmpty())
        m_prompts->answerMessage(question && answerYes ? QMessageBox::Yes : question ? QMessageBox::No : QMessageBox::Ok);
    // Taken before the check, to be compared with the state after it.
    const bool changes = window->hasChanges();
    CapturedLog log;
    // The application's handler takes Qt's own messages into the log.
    const QtMessageHandler previous = qInstallMessageHandler(Log::msgHandler);
    const bool checked = window->checkSettings(settings, start);
    qInstallMessageHandler(previous);
    QCOMPARE(checked, result);

    if (message.isEmpty()) {
        QVERIFY(m_prompts->calls().isEmpty());
    } else {
        QCOMPARE(m_prompts->calls().size(), 1);
        const ScriptedPrompts::Call call = m_prompts->calls().at(0);
        QCOMPARE(call.text, message);
        QCOMPARE(call.title, QStringLiteral("Location Service"));
        QCOMPARE(call.parent, window);
        QCOMPARE(call.icon, QMessageBox::Warning);
        QCOMPARE(call.buttons, question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
        // Return or Escape on a question must not let the operation go on, hence No as the
        // default. The plain message has a single button and sets none.
        QCOMPARE(call.defaultButton, question ? QMessageBox::No : QMessageBox::NoButton);
    }
    // QWidget::focusWidget() gives the child that would have the focus in this window. Unlike the
    // application's focus widget it doesn't depend on the window being active.
    if (!focus.isEmpty())
        QCOMPARE(window->focusWidget(), window->findChild<QWidget *>(focus));
    QCOMPARE(log.warnings, warnings);
    // The check changes nothing.
    QCOMPARE(window->hasChanges(), changes);
}

void TestLsbDialog::budget_data()
{
    QTest::addColumn<int>("frameTime");
    QTest::addColumn<int>("beaconSlot");
    QTest::addColumn<int>("tdoaSlots");
    QTest::addColumn<bool>("holds");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("message");

    // The rows follow this sum. With 250 ms, slot 0 and 65 TDOA slots: 250 - 0.2 - 30 - 2.5 - 195
    // = 22.3, which is enough. One slot more takes 3 ms and leaves 19.3, below the limit of 20.
    const QString formula = "SuperFrame: Tdata = Tframe - Tsync - Treserved - Nbc * Tbc - Ntdoa * Ttdoa";
    QTest::newRow("22.3 left") << 250 << 0 << 65 << true
                               << QStringList{formula, "SuperFrame: 22.3 = 250 - 0.2 - 30 - 1 * 2.5 - 65 * 3 >= 20.0 -  - TRUE"}
                               << QString();
    QTest::newRow("19.3 left: one slot too many")
        << 250 << 0 << 66 << false
        << QStringList{formula, "SuperFrame: 19.3 = 250 - 0.2 - 30 - 1 * 2.5 - 66 * 3 >= 20.0 -  - FALSE"}
        << "It is not possible to start LSB with the current configuration.\n"
           "Reduce the 'Location service rate' or the number of TDOA slots or beacon slots in use by at least 1.";
    // Slots count from 0, so a largest beacon slot of 3 means four beacons and 10 ms. The reserved
    // time grows with the frame: 70 ms here, against 30 ms at 250.
    QTest::newRow("2 Hz, beacon slots up to 3")
        << 500 << 3 << 133 << true
        << QStringList{formula, "SuperFrame: 20.8 = 500 - 0.2 - 70 - 4 * 2.5 - 133 * 3 >= 20.0 -  - TRUE"}
        << QString();
    // The advice rounds up. 12.7 ms are missing to 20, and 12.7 / 3 is 4.2, so five slots have to
    // go.
    QTest::newRow("5 slots too many at 1 Hz")
        << 1000 << 0 << 280 << false
        << QStringList{formula, "SuperFrame: 7.3 = 1000 - 0.2 - 150 - 1 * 2.5 - 280 * 3 >= 20.0 -  - FALSE"}
        << "It is not possible to start LSB with the current configuration.\n"
           "Reduce the 'Location service rate' or the number of TDOA slots or beacon slots in use by at least 5.";
}

void TestLsbDialog::budget()
{
    QFETCH(int, frameTime);
    QFETCH(int, beaconSlot);
    QFETCH(int, tdoaSlots);
    QFETCH(bool, holds);
    QFETCH(QStringList, lines);
    QFETCH(QString, message);

    Document *document = load(QString(), 2, false);
    addSchedule(document, "Ground", tdoaSlots);
    LsbDialog *window = open();
    TDOASettings settings = document->getTDOAModel()->getSettings();
    // One master supplies both the largest beacon slot and the frame time. It is put into a copy
    // of the settings, so the project needs no anchors.
    settings.insert("masters", QVariantList{QVariantMap{{"anchor_uid", "M"}, {"slot", beaconSlot}, {"sfd", frameTime}}});

    if (!message.isEmpty())
        m_prompts->answerMessage(QMessageBox::Ok);
    // The sum of a budget that holds is written as a debug entry, and those exist only while
    // debugging is on. The switch is global and goes off again right after the call.
    Log::setDebug(true);
    CapturedLog log(true);
    const bool result = window->checkSuperFrame(settings);
    Log::setDebug(false);
    QCOMPARE(result, holds);
    // A budget that fails is logged as a warning, so the same lines are looked for in another
    // list.
    const QStringList logged = holds ? log.debugEntries() : log.warnings;
    QStringList budgetLines;
    for (const QString &line : logged) {
        if (line.startsWith("SuperFrame:"))
            budgetLines << line;
    }
    QCOMPARE(budgetLines, lines);
    if (!message.isEmpty()) {
        QCOMPARE(m_prompts->calls().size(), 1);
        QCOMPARE(m_prompts->calls().at(0).text, message);
        QCOMPARE(m_prompts->calls().at(0).buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
}

void TestLsbDialog::budgetCounts()
{
    Document *document = load(QString(), 2, false);
    TDOASchedule *ground = addSchedule(document, "Ground", 9);
    LsbDialog *window = open();

    // The time depends on the range the frame falls in: up to 250 ms, up to 500 ms, and above. 501
    // already belongs to the last range, and 0 to the first.
    QCOMPARE(LsbDialog::getReservedTime(250), 30.0);
    QCOMPARE(LsbDialog::getReservedTime(500), 70.0);
    QCOMPARE(LsbDialog::getReservedTime(501), 150.0);
    QCOMPARE(LsbDialog::getReservedTime(0), 30.0);

    TDOASettings settings;
    settings.insert("lsb_version", 2);
    // With no master at all there is still one beacon slot, and a frame time of 0.
    QCOMPARE(window->getBeaconSlotsNumber(settings), 1);
    QCOMPARE(window->getFrameTime(settings), 0.0);
    // Slot 255 is out of range and doesn't count for the beacons, but the same master's rate of
    // 250 does count and is the smallest of the three.
    settings.insert("masters", QVariantList{QVariantMap{{"slot", 3}, {"sfd", 500}},
                                            QVariantMap{{"slot", 7}, {"sfd", 1000}},
                                            QVariantMap{{"slot", 255}, {"sfd", 250}}});
    settings.insert("distributors", QVariantList{QVariantMap{{"slot", 12}}, QVariantMap{{"slot", -4}}});
    // The largest valid slot is the distributor's 12, so the slots 0 to 12 make 13. Slot -4 is
    // ignored.
    QCOMPARE(window->getBeaconSlotsNumber(settings), 13);
    QCOMPARE(window->getFrameTime(settings), 250.0);
    // A master without rate resets the smallest; the next one's rate replaces it.
    settings.insert("masters", QVariantList{QVariantMap{{"sfd", 250}}, QVariantMap{{"sfd", 0}},
                                            QVariantMap{{"sfd", 1000}}});
    // Traced over the list: 250, then reset by 0, then 1000. The plain minimum would have been
    // 250.
    QCOMPARE(window->getFrameTime(settings), 1000.0);

    // The count is the largest slot number in the schedule, 9, though it has three items. A UID
    // without a schedule gives 0.
    settings.setActiveScheduleUID(ground->getUID());
    QCOMPARE(window->getTdoaSlotsNumber(settings), 9);
    settings.setActiveScheduleUID("none has it");
    QCOMPARE(window->getTdoaSlotsNumber(settings), 0);

    TDOASettings first;
    first.insert("lsb_version", 1);
    first.setSFD(1000);
    // Version 1 keeps a list of devices in place of masters. Two of them still need one beacon
    // slot, and the frame time is the one set for the project.
    first.insert("autostart_devices", QVariantList{QVariantMap{{"mac", kM0}}, QVariantMap{{"mac", kM3}}});
    QCOMPARE(window->getBeaconSlotsNumber(first), 1);
    QCOMPARE(window->getFrameTime(first), 1000.0);
}

// --- commands -----------------------------------------------------------------------------

void TestLsbDialog::startInServerProject()
{
    Document *document = load(masters(), 2, true);
    addSchedule(document, "Ground", 7);
    LsbDialog *window = open();
    QCOMPARE(widget<QLabel>("label_state_text")->text(), QStringLiteral("OFF"));
    // ParameterWrite::made() reads the writes from the captured log, so debugging must be on
    // before the click.
    Log::setDebug(true);
    CapturedLog log(true);

    // The click returns when the command has finished. The start waits for the nodes in an event
    // loop of its own, so everything below looks at the final state.
    QTest::mouseClick(widget<QPushButton>("button_start"), Qt::LeftButton);
    Log::setDebug(false);

    QVERIFY(m_prompts->calls().isEmpty());
    QCOMPARE(requests("POST", kSettingsPath).size(), 1);
    const SimRequest post = m_sim.server().requests("POST", kSettingsPath).first();
    const QJsonObject body = QJsonDocument::fromJson(post.body).object();
    QCOMPARE(body.value("project_uid").toString(), m_sim.projectUid());
    // One request stores the settings, with the service marked as meant to run.
    QCOMPARE(body.value("values").toObject().value("configured_state").toBool(), true);

    QStringList writes;
    // Turns each write into a short text such as "11 sf". The comparison uses contains(), so
    // neither the order of the writes nor a repeated one matters.
    for (const ParameterWrite &write : ParameterWrite::made(log))
        writes << write.mac.right(2) + QLatin1Char(' ') + write.name;
    for (const QString &mac : {QStringLiteral("11"), QStringLiteral("13")}) {
        QVERIFY2(writes.contains(mac + " sync_slot"), qPrintable(writes.join(", ")));
        QVERIFY2(writes.contains(mac + " sf"), qPrintable(writes.join(", ")));
        QVERIFY2(writes.contains(mac + " tdoa_schedule"), qPrintable(writes.join(", ")));
    }
    QVERIFY(!requests("GET", "api/hw_params").isEmpty());
    // The label follows the reports of the nodes, which may arrive after the command has returned,
    // so this has to wait.
    QTRY_COMPARE(widget<QLabel>("label_state_text")->text(), QStringLiteral("ON"));

    auto *start = widget<QPushButton>("button_start");
    QVERIFY(start->isEnabled());
    // The button can be checked only while its command runs, which is how it looks pressed. Back
    // in its normal state a click must not leave it pressed.
    QVERIFY(!start->isCheckable());
    QVERIFY(widget<QPushButton>("button_cancel")->isEnabled());
    QVERIFY(widget<QProgressBar>("progress")->isHidden());
    // The started configuration is the saved one.
    QVERIFY(!window->hasChanges());
    QVERIFY(document->getTDOAModel()->getSettings().getConfiguredState());
}

void TestLsbDialog::startWaitsForANodeThatNeverSwitches()
{
    Document *document = load(masters(), 2, true);
    addSchedule(document, "Ground", 7);
    // An undefined value means the node doesn't keep the write. Only M3's "sf" is dropped, while
    // M0 and the other parameters behave as usual, so exactly one master fails to start.
    m_sim.server().nodes()->setWriteHook([](const QString &mac, const QString &name, const QJsonValue &kept) {
        return mac == kM3 && name == QLatin1String("sf") ? QJsonValue(QJsonValue::Undefined) : kept;
    });
    LsbDialog *window = open();
    auto *start = widget<QPushButton>("button_start");

    bool looked = false;
    // Fires after 900 ms, half of the 1800 ms the start waits, so it looks at the window while the
    // command is running.
    QTimer::singleShot(9000 / kDivisor / 2, window, [&] {
        // Escape and the close button take different ways to the same end, and both must be
        // refused while the command is on the stack.
        QTest::keyClick(window, Qt::Key_Escape);
        window->close();
        QVERIFY(window->isVisible());
        QVERIFY(start->isChecked());
        QVERIFY(!widget<QPushButton>("button_cancel")->isEnabled());
        QVERIFY(!widget<QPushButton>("button_save")->isEnabled());
        QVERIFY(!widget<QPushButton>("button_stop")->isEnabled());
        QVERIFY(widget<QProgressBar>("progress")->isVisible());
        // Set last. A failed check leaves the lambda early, and a timer that doesn't fire leaves
        // it false too, so the test can't pass without having looked.
        looked = true;
    });
    m_prompts->answerMessage(QMessageBox::Ok, [&](const ScriptedPrompts::Call &) {
        // The box comes after the wait and the refresh, while the command still runs.
        QVERIFY(start->isChecked());
    });
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(start, Qt::LeftButton);
    // Allows 20 ms because a coarse Qt timer may fire a little before its time.
    QVERIFY(clock.elapsed() >= 9000 / kDivisor - 20);

    QVERIFY(looked);
    QCOMPARE(m_prompts->calls().size(), 1);
    const ScriptedPrompts::Call box = m_prompts->calls().at(0);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.text, QStringLiteral("Devices are not responding. Please check the following items:\n"
                                      "    - Anchors are powered on.\n    - Network is connected.\n"
                                      "    - Schedule has no errors."));
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(m_dialog);
    QVERIFY(!start->isChecked());
    // M0 took its write and runs, M3 doesn't. The failed start stops nothing by itself.
    QTRY_COMPARE(widget<QLabel>("label_state_text")->text(), QStringLiteral("ON / OFF (1 / 1)"));
}

void TestLsbDialog::fileProjectHasNoNodeCommands()
{
    load(masters(), 2, false);
    addSchedule(m_document.get(), "Ground", 7);
    LsbDialog *window = open();
    for (const char *name : {"button_start", "button_stop", "button_clear"}) {
        auto *button = widget<QPushButton>(name);
        QVERIFY2(!button->isEnabled(), name);
        // A disabled button swallows clicks, so its slot is called by name. The slot has to refuse
        // a file project on its own: no message appears and the configured state stays as it was.
        QMetaObject::invokeMethod(window, QByteArray("on_") + name + "_clicked");
    }
    QVERIFY(widget<QPushButton>("button_save")->isEnabled());
    QVERIFY(m_prompts->calls().isEmpty());
    QVERIFY(!m_document->getTDOAModel()->getSettings().getConfiguredState());
}

void TestLsbDialog::stopInServerProject()
{
    // Both masters run; the stop stores the saved settings with the configured state cleared.
    Document *document = load(masters(QJsonObject{{"sf", sf("0011", 250)}}, QJsonObject{{"sf", sf("0013", 1000)}}),
                              2, true);
    addSchedule(document, "Ground", 7);
    // Set beforehand, so a stored value of false can only come from the stop.
    document->getTDOAModel()->getSettings().setConfiguredState(true);
    LsbDialog *window = open();
    QCOMPARE(widget<QLabel>("label_state_text")->text(), QStringLiteral("ON"));
    // An edit not saved does not go with the stop.
    setCell("M3", LsbAnchorsModel::ColumnSfd, 500);

    QTest::mouseClick(widget<QPushButton>("button_stop"), Qt::LeftButton);
    QVERIFY(m_prompts->calls().isEmpty());
    // value(0) gives an empty request if none was sent, which makes the comparisons fail instead
    // of reading past the end of the list.
    const QJsonObject values =
        QJsonDocument::fromJson(m_sim.server().requests("POST", kSettingsPath).value(0).body).object().value("values").toObject();
    // The default is true on purpose: a missing entry would count as a failure, so the stop has to
    // write false explicitly.
    QCOMPARE(values.value("configured_state").toBool(true), false);
    QCOMPARE(values.value("masters").toArray().size(), 2);
    for (const QJsonValue &master : values.value("masters").toArray()) {
        // The rate sent is the saved 1000, not the 500 edited in the window.
        if (master.toObject().value("anchor_uid") == QLatin1String("M3"))
            QCOMPARE(master.toObject().value("sfd").toInt(), 1000);
    }
    QTRY_COMPARE(widget<QLabel>("label_state_text")->text(), QStringLiteral("OFF"));
    // The edit survives the stop and can still be saved or dropped.
    QVERIFY(window->hasChanges());
}

void TestLsbDialog::clearAsksAndReports_data()
{
    QTest::addColumn<bool>("answerYes");
    QTest::addColumn<QString>("deafMac");
    QTest::addColumn<QString>("report");

    QTest::newRow("No sends nothing") << false << QString() << QString();
    QTest::newRow("Yes clears every anchor and says so")
        << true << QString() << "The TDOA schedule of 3 anchors is cleared.";
    // C doesn't take the write. The report names it by its anchor name, and in the singular.
    QTest::newRow("Yes names the anchor that did not take it")
        << true << kC << "1 anchor did not report the cleared schedule:\nC";
}

void TestLsbDialog::clearAsksAndReports()
{
    QFETCH(bool, answerYes);
    QFETCH(QString, deafMac);
    QFETCH(QString, report);
    // As the application shows them, with the English catalogue's plurals.
    QTranslator qt, qtBase, application;
    // Translates even for English, since the singular and plural forms come from the catalogue.
    // The translators are local and unregister themselves when they are destroyed at the end of
    // the test.
    QVERIFY(StartUp::installTranslators(qt, qtBase, application, QStringLiteral("en_US")));

    // M0 and M3 in the hall, C in the annex; the table shows the hall only.
    Document *document = load(masters({}, {}, true), 2, true);
    addSchedule(document, "Ground", 7);
    document->getPlaceModel()->setCurrentObject(DocumentBuilder::area(document, "Hall"));
    // deafMac is captured by value because the hook stays installed until cleanup(), after the
    // locals of this test are gone. Without a deaf node no MAC matches, and all writes are kept.
    m_sim.server().nodes()->setWriteHook([deafMac](const QString &mac, const QString &, const QJsonValue &kept) {
        return mac == deafMac ? QJsonValue(QJsonValue::Undefined) : kept;
    });
    open();
    widget<QRadioButton>("rb_current_place")->click();
    QCOMPARE(rows(), (QStringList{"M0", "M3"}));
    auto *clear = widget<QPushButton>("button_clear");

    // The button stays up while the question is open, and pressed while the nodes are waited for.
    bool pressedWhileAsked = true;
    // Both flags begin with the value that fails the test, so a callback that isn't called can't
    // go unnoticed.
    bool pressedWhileClearing = false;
    m_prompts->answerMessage(answerYes ? QMessageBox::Yes : QMessageBox::No, [&](const ScriptedPrompts::Call &) {
        pressedWhileAsked = clear->isChecked();
        // Runs once the question is closed and the command has started to wait in its event loop.
        // By then the button has to be both pressed and disabled.
        QTimer::singleShot(0, clear, [&] { pressedWhileClearing = clear->isChecked() && !clear->isEnabled(); });
    });
    // The report comes only after a Yes. Queuing an answer for it in the other case would leave
    // one unused.
    if (answerYes)
        m_prompts->answerMessage(QMessageBox::Ok);
    QTest::mouseClick(clear, Qt::LeftButton);

    QCOMPARE(m_prompts->calls().size(), answerYes ? 2 : 1);
    const ScriptedPrompts::Call question = m_prompts->calls().at(0);
    QCOMPARE(question.title, QStringLiteral("Location Service"));
    QCOMPARE(question.icon, QMessageBox::Warning);
    // Three anchors in two areas, although the table shows two rows from one. The user has to
    // learn from the text that hidden anchors are affected too.
    QCOMPARE(question.text, QStringLiteral("Clear the TDOA schedule running on 3 anchors of the project, in 2 "
                                           "areas?\nEvery anchor is cleared, including those the table does not show."));
    QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(question.defaultButton, QMessageBox::No);
    QVERIFY(!pressedWhileAsked);

    QStringList cleared;
    // Other parameters may pass through the same queue, so the name decides which of the writes
    // count.
    for (const SimRequest &post : m_sim.server().requests("POST", kQueue)) {
        const ParameterWrite write = ParameterWrite::fromBody(post.body);
        if (write.name == QLatin1String("tdoa_schedule"))
            cleared << write.mac;
    }
    if (!answerYes) {
        QVERIFY(cleared.isEmpty());
        return;
    }
    QVERIFY(pressedWhileClearing);
    // Every anchor of the project, the annex's too; one that keeps quiet is asked again.
    cleared.removeDuplicates();
    cleared.sort();
    // The deaf anchor is in the list as well: it was asked, it just didn't keep the value.
    QCOMPARE(cleared, (QStringList{kM0, kM3, kC}));
    const ScriptedPrompts::Call done = m_prompts->calls().at(1);
    QCOMPARE(done.icon, deafMac.isEmpty() ? QMessageBox::Information : QMessageBox::Warning);
    QCOMPARE(done.text, report);
    QVERIFY(clear->isEnabled());
    QVERIFY(!clear->isChecked());
}

void TestLsbDialog::saveShowsTheServersError()
{
    Document *document = load(masters(), 2, true);
    addSchedule(document, "Ground", 7);
    // The server answers the save with status 500 and a JSON body whose message contains quotes,
    // to see that it is decoded before it is shown.
    SimFault fault = SimFault::withStatus("POST", kSettingsPath, 500);
    fault.body = R"({"message":"bad \"x\""})";
    m_sim.server().addFault(fault);
    LsbDialog *window = open();
    setCell("M3", LsbAnchorsModel::ColumnSfd, 500);

    m_prompts->answerMessage(QMessageBox::Ok);
    CapturedLog log;
    QTest::mouseClick(widget<QPushButton>("button_save"), Qt::LeftButton);

    QCOMPARE(m_prompts->calls().size(), 1);
    const ScriptedPrompts::Call box = m_prompts->calls().at(0);
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.title, QStringLiteral("Location Service"));
    // The first line is the window's own text and is only required to be there. The second is the
    // server's message with its quotes unescaped.
    const QStringList lines = box.text.split('\n');
    QCOMPARE(lines.size(), 2);
    QVERIFY(!lines.at(0).isEmpty());
    QCOMPARE(lines.at(1), QStringLiteral("bad \"x\""));
    // The log gets the same first line as the box, prefixed with the method.
    QVERIFY2(log.warnings.contains("LsbDialog::saveConfig: " + lines.at(0)), qPrintable(log.warnings.join('\n')));
    // The settings stay in the project, and the window closes all the same.
    QCOMPARE(document->getTDOAModel()->getSettings().getMastersVariant().size(), 2);
    QVERIFY(!window->isVisible());
    QTRY_VERIFY(!m_dialog);
}

void TestLsbDialog::saveAsksBeforeChangingARunningService_data()
{
    QTest::addColumn<bool>("nodeRuns");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("answerYes");
    QTest::addColumn<bool>("saved");

    QTest::newRow("rate changed, Yes: saved and closed") << true << "rate" << true << true << true;
    QTest::newRow("rate changed, No: kept open unsaved") << true << "rate" << true << false << false;
    QTest::newRow("master dropped, No") << true << "role" << true << false << false;
    // Autostart isn't something the running nodes use, so changing it alone needs no restart and
    // no question.
    QTest::newRow("autostart alone: no restart needed") << true << "autostart" << false << false << true;
    QTest::newRow("nothing runs: no question") << false << "rate" << false << false << true;
}

void TestLsbDialog::saveAsksBeforeChangingARunningService()
{
    QFETCH(bool, nodeRuns);
    QFETCH(QString, edit);
    QFETCH(bool, asked);
    QFETCH(bool, answerYes);
    QFETCH(bool, saved);

    // Only M0 may be running. One running node is enough for the question, because the service
    // then works with values that differ from the saved ones.
    Document *document = load(masters(nodeRuns ? QJsonObject{{"sf", sf("0011", 250)}} : QJsonObject()), 2, true);
    addSchedule(document, "Ground", 7);
    LsbDialog *window = open();
    // Three edits of different weight: another rate for a running master, a master turned into a
    // client and so gone from the list of masters, and an option outside the nodes' configuration.
    if (edit == QLatin1String("rate"))
        setCell("M0", LsbAnchorsModel::ColumnSfd, 1000);
    else if (edit == QLatin1String("role"))
        setCell("M3", LsbAnchorsModel::ColumnRole, int(LSB::Client));
    else
        widget<QCheckBox>("cb_autostart")->setChecked(true);
    QVERIFY(window->hasChanges());

    if (asked)
        m_prompts->answerMessage(answerYes ? QMessageBox::Yes : QMessageBox::No);
    QTest::mouseClick(widget<QPushButton>("button_save"), Qt::LeftButton);

    QCOMPARE(m_prompts->calls().size(), asked ? 1 : 0);
    if (asked) {
        const ScriptedPrompts::Call question = m_prompts->calls().at(0);
        QCOMPARE(question.text, QStringLiteral("The saved changes will enter into force after the LSB restart. "
                                               "Would you like to quit without restarting LSB?"));
        QCOMPARE(question.defaultButton, QMessageBox::No);
    }
    QCOMPARE(requests("POST", kSettingsPath).size(), saved ? 1 : 0);
    // The window can still be asked for its settings after a save. It is hidden by then, but its
    // deletion waits for the event loop, which runs in the QTRY_VERIFY below.
    QCOMPARE(document->getTDOAModel()->getSettings().isEqual(window->getEditedSettings()), saved);
    if (saved) {
        QTRY_VERIFY(!m_dialog);
    } else {
        // A deferred deletion would happen during this pause, so finding the window afterwards
        // means that it was really kept.
        QTest::qWait(10);
        QVERIFY(m_dialog && m_dialog->isVisible());
        QVERIFY(widget<QPushButton>("button_save")->isEnabled());
        QVERIFY(!widget<QPushButton>("button_save")->isCheckable());
    }
}

void TestLsbDialog::saveInFileProjectMarksTheScheduleModel_data()
{
    QTest::addColumn<bool>("edited");
    QTest::newRow("changed") << true;
    QTest::newRow("unchanged") << false;
}

void TestLsbDialog::saveInFileProjectMarksTheScheduleModel()
{
    QFETCH(bool, edited);
    Document *document = load(masters(QJsonObject(), QJsonObject(), true), 2, false);
    addSchedule(document, "Ground", 7);
    // Building the project may itself mark the model as changed. After the reset only the save can
    // do it.
    document->getTDOAModel()->clearFileChanges();
    open();
    // The client gets a row only with this filter on, and setCell() needs the row.
    widget<QCheckBox>("cb_show_anchors")->click();
    if (edited)
        setCell("C", LsbAnchorsModel::ColumnRole, int(LSB::Distributor));

    QTest::mouseClick(widget<QPushButton>("button_save"), Qt::LeftButton);
    QVERIFY(m_prompts->calls().isEmpty());
    // A save without changes must not make the project file look modified. With the edit, C
    // becomes the one distributor in the settings.
    QCOMPARE(document->getTDOAModel()->hasFileChanges(), edited);
    QCOMPARE(document->getTDOAModel()->getSettings().getDistributorsVariant().size(), edited ? 1 : 0);
    QTRY_VERIFY(!m_dialog);
}

void TestLsbDialog::cancel_data()
{
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");

    QTest::newRow("no changes") << false << int(QMessageBox::NoButton) << true;
    QTest::newRow("changes, Yes") << true << int(QMessageBox::Yes) << true;
    QTest::newRow("changes, No") << true << int(QMessageBox::No) << false;
}

void TestLsbDialog::cancel()
{
    QFETCH(bool, edited);
    QFETCH(int, answer);
    QFETCH(bool, closes);

    // A client with a slot of its own: the saved lists do not name it.
    Document *document = load(masters(QJsonObject(), QJsonObject(), true), 2, false);
    addSchedule(document, "Ground", 7);
    Anchor *client = DocumentBuilder::anchor(document, "C");
    // Set after load() has copied the configuration into the settings, so it exists in the anchor
    // alone.
    client->setSyncConfig({{"role", 0}, {"slot", 9}});
    Anchor *m3 = DocumentBuilder::anchor(document, "M3");
    LsbDialog *window = open();
    if (edited)
        setCell("M3", LsbAnchorsModel::ColumnSlot, 5);

    if (answer != QMessageBox::NoButton)
        m_prompts->answerMessage(QMessageBox::StandardButton(answer));
    QTest::mouseClick(widget<QPushButton>("button_cancel"), Qt::LeftButton);

    QCOMPARE(m_prompts->calls().size(), edited ? 1 : 0);
    if (edited) {
        QCOMPARE(m_prompts->calls().at(0).text, QStringLiteral("Would you like to quit without saving the changes?"));
        QCOMPARE(m_prompts->calls().at(0).buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(m_prompts->calls().at(0).defaultButton, QMessageBox::No);
    }
    // Edits in the table go straight into the anchors, as the 5 found below after a No shows.
    // Cancel therefore has to undo them from the saved settings: M3 returns to slot 3, and C,
    // which is not in those lists, loses its configuration.
    if (closes) {
        QTRY_VERIFY(!m_dialog);
        QVERIFY(!client->hasSyncConfig());
        QCOMPARE(m3->getSyncConfig().value("slot").toInt(), 3);
    } else {
        QTest::qWait(10);
        QVERIFY(m_dialog && window->isVisible());
        QCOMPARE(m3->getSyncConfig().value("slot").toInt(), 5);
        QCOMPARE(client->getSyncConfig().value("slot").toInt(), 9);
    }
    // Neither way out of the window may mark the project as changed.
    QVERIFY(!document->getTDOAModel()->hasFileChanges());
}

// --- selection and context menu -----------------------------------------------------------

void TestLsbDialog::selectionFollowsTheNodesModel()
{
    Document *document = load(masters(QJsonObject(), QJsonObject(), true), 2, false);
    NodesModel *nodes = document->getNodesModel();
    Anchor *m0 = DocumentBuilder::anchor(document, "M0");
    Anchor *m3 = DocumentBuilder::anchor(document, "M3");
    Anchor *client = DocumentBuilder::anchor(document, "C");
    LsbDialog *window = open();
    widget<QCheckBox>("cb_show_anchors")->click();
    auto *table = widget<QTableView>("table_view");
    QSignalSpy anchorEvents(nodes, &NodesModel::NotifyAnchorEvent);

    // Elsewhere to the table: the current anchor's row becomes current.
    QObject elsewhere;
    // The first argument says who makes the selection. An object other than the window is given,
    // so the window has to follow. M3 comes first in the list and becomes current.
    nodes->setSelectedAnchors(&elsewhere, {m3, client});
    QCOMPARE(table->currentIndex().row(), viewRow("M3"));
    QList<int> selectedRows;
    for (const QModelIndex &index : table->selectionModel()->selectedRows())
        selectedRows << index.row();
    // selectedRows() promises no order, so both sides are sorted before they are compared.
    std::sort(selectedRows.begin(), selectedRows.end());
    QList<int> expected{viewRow("M3"), viewRow("C")};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(selectedRows, expected);
    // Unlike the rows, the anchors are compared in order, since the first one is the current
    // anchor.
    QCOMPARE(window->getSelectedAnchors(), (QList<Anchor *>{m3, client}));
    // Following the model did not feed back into it.
    QCOMPARE(anchorEvents.count(), 1);
    QCOMPARE(nodes->getSelectedAnchors(), (QList<Anchor *>{m3, client}));

    // The table to the model: the clicked row's anchor first.
    const QRect m0Cell = table->visualRect(table->model()->index(viewRow("M0"), 0));
    // With Control held, M0 is added to the two already selected. As the current row it moves to
    // the front of the list in the model.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, m0Cell.center());
    QCOMPARE(nodes->getSelectedAnchors().value(0), m0);
    QCOMPARE(nodes->getSelectedAnchors().size(), 3);

    // An empty selection has to clear the current row too. A current index left behind would still
    // point to an anchor that is no longer selected.
    nodes->setSelectedAnchors(&elsewhere, {});
    QVERIFY(!table->selectionModel()->hasSelection());
    QVERIFY(!table->currentIndex().isValid());
    QVERIFY(window->getSelectedAnchors().isEmpty());
}

void TestLsbDialog::syncSlotsActions()
{
    Document *document = load(masters(QJsonObject(), QJsonObject(), true), 2, false);
    Anchor *m3 = DocumentBuilder::anchor(document, "M3");
    LsbDialog *window = open();
    SyncSlotsWatcher watcher;

    // With nothing selected the action shows a message and opens no window.
    m_prompts->answerMessage(QMessageBox::Ok);
    widget<QAction>("action_calculate_selected_slots")->trigger();
    QCOMPARE(m_prompts->calls().size(), 1);
    QCOMPARE(m_prompts->calls().at(0).text, QStringLiteral("No anchor is selected!"));
    QVERIFY(watcher.opened.isEmpty());

    document->getNodesModel()->setSelectedAnchors(nullptr, {m3});
    widget<QAction>("action_calculate_selected_slots")->trigger();
    widget<QAction>("action_calculate_all_slots")->trigger();
    // For selected anchors the window gets exactly these; for all of them it gets an empty list.
    // Comparing the two calls together also checks that each opened one window.
    QCOMPARE(watcher.opened, (QList<QList<Anchor *>>{{m3}, {}}));
    QVERIFY(window->findChildren<SyncSlotsDialog *>().isEmpty());

    // The table's menu.
    const QList<MenuEntry> entries = runContextMenu(
        widget<QTableView>("table_view")->viewport(), QPoint(20, 10));
    QCOMPARE(entryTexts(entries), (QStringList{"Calculate Sync Slots - All", "Calculate Sync Slots - Selected",
                                               "Auto Configuration ", "Copy to Clipboard", "Export All as CSV", "Refresh"}));
    QStringList shape;
    // entryTexts() above leaves out the separators, so the grouping is checked on its own: three
    // entries, two, and one, with a separator between the groups.
    for (const MenuEntry &entry : entries)
        shape << (entry.text == QLatin1String("-") ? QStringLiteral("-") : QStringLiteral("x"));
    QCOMPARE(shape.join(QString()), QStringLiteral("xxx-xx-x"));
    // The shortcut works in the table because the action is added to it, not just to the menu.
    QVERIFY(widget<QTableView>("table_view")->actions().contains(widget<QAction>("action_refresh")));
    QCOMPARE(widget<QAction>("action_refresh")->shortcut(), QKeySequence(Qt::Key_F5));
}

void TestLsbDialog::syncSlotsFollowTheNeighboursDownload()
{
    Document *document = load(masters(), 2, true);
    const QString m0 = DocumentBuilder::anchor(document, "M0")->getUID();
    // The anchor has to exist on the server before neighbours can be given for it, under the same
    // UID as in the project.
    m_sim.project().collections["win_anchors"].append(QJsonObject{{"uid", m0}, {"name", "M0"}});
    m_sim.project().neighbors.insert(m0, QJsonArray{QJsonObject{{"mac", kM3}, {"lqi", 60}}});
    open();
    SyncSlotsWatcher watcher;

    // Run to its end, the download fills the store before the calculation opens.
    widget<QAction>("action_calculate_all_slots")->trigger();
    QCOMPARE(watcher.opened.size(), 1);
    const QJsonArray stored = document->getNeighbors().object().value("anchors").toArray();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.at(0).toObject().value("uid").toString(), m0);
    QCOMPARE(requests("GET", "api/anchors/neighbors").size(), 1);

    // Cancelled while the server is slow, it gives way to the calculation at once.
    document->setNeighbors(QJsonDocument());
    // The answer would take five seconds. The limit of one second further down therefore shows
    // that the cancel didn't wait for it.
    m_sim.server().addFault(SimFault::delay("GET", "api/anchors/neighbors", 5000));
    QElapsedTimer elapsed;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *download = m_dialog->findChild<QDialog *>("NeighborsDataDialogClass");
        // Waits for the second request in the log, the first being that of the download above.
        // Only then is the download truly under way when it is cancelled; rejecting earlier would
        // test something else.
        if (download && download->isVisible() && requests("GET", "api/anchors/neighbors").size() == 2) {
            poll.stop();
            elapsed.start();
            download->reject();
        }
    });
    poll.start();
    widget<QAction>("action_calculate_all_slots")->trigger();
    // The timer is started by the cancel, so this fails if the download window was never caught.
    QVERIFY(elapsed.isValid());
    QVERIFY2(elapsed.elapsed() < 1000, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(watcher.opened.size(), 2);
    QVERIFY(document->getNeighbors().object().value("anchors").toArray().isEmpty());
}

namespace {

// A chain of anchors C1..C5 (node ids 1..5) in the hall, each hearing the next, and two lone
// anchors in the annex; the store as the server gives it.
QString autoProject()
{
    QJsonArray anchors;
    QJsonArray nodes;
    // Two upper-case hex digits after the fixed part: id 7 gives 00AA000000000007, which the log
    // check of the calculation looks for.
    const auto mac = [](int id) { return QStringLiteral("00AA0000000000%1").arg(id, 2, 16, QLatin1Char('0')).toUpper(); };
    for (int id = 1; id <= 5; ++id) {
        // The entry "x" is unknown to the calculation and shows whether foreign entries survive.
        // C2 is a master without it, so its old slot and rate have to disappear when it gets
        // another role.
        QJsonObject config{{"role", 0}, {"slot", 9}, {"x", 1}};
        if (id == 2)
            config = QJsonObject{{"role", 2}, {"slot", 4}, {"sfd", 250}};
        // C4 is marked as deleted but stays in the chain, since its node still hears and
        // transmits.
        anchors.append(QJsonObject{{"name", QStringLiteral("C%1").arg(id)}, {"area", "Hall"}, {"mac", mac(id)},
                                   {"sync_cfg", config}, {"deleted", id == 4}});
        nodes.append(QJsonObject{{"mac", mac(id)}, {"id", id},
                                 {"params", QJsonObject{{"nwk_cfg", QJsonObject{{"router", false}}}}}});
    }
    // Lone has a node without any report, so whether it is a router is unknown and is taken as
    // false, with a line in the log.
    anchors.append(QJsonObject{{"name", "Lone"}, {"area", "Annex"}, {"mac", mac(7)}, {"sync_cfg", QJsonObject{{"role", 0}}}});
    nodes.append(QJsonObject{{"mac", mac(7)}, {"id", 7}});
    // Fast has a rate of its own, which is to be kept when it becomes a master.
    anchors.append(QJsonObject{{"name", "Fast"}, {"area", "Annex"}, {"mac", mac(8)},
                               {"sync_cfg", QJsonObject{{"role", 1}, {"sfd", 250}}}});
    nodes.append(QJsonObject{{"mac", mac(8)}, {"id", 8}});
    // Bare has no MAC and so no node; Nameless has a node whose id is 0. The calculation can place
    // neither, but it treats them differently: the first loses its configuration, the second keeps
    // it.
    anchors.append(QJsonObject{{"name", "Bare"}, {"area", "Annex"}, {"sync_cfg", QJsonObject{{"role", 1}, {"slot", 3}}}});
    anchors.append(QJsonObject{{"name", "Nameless"}, {"area", "Annex"}, {"mac", mac(9)},
                               {"sync_cfg", QJsonObject{{"role", 1}, {"slot", 6}}}});
    nodes.append(QJsonObject{{"mac", mac(9)}, {"id", 0}});
    return jsonText(QJsonObject{{"anchors", anchors}, {"nodes", nodes}});
}

// Built from the finished document, because the UIDs of anchors and areas exist only there.
QJsonDocument autoStore(const Document *document)
{
    QJsonArray elements;
    for (const Anchor *anchor : document->getNodesModel()->getAnchors()) {
        const DataNode *node = anchor->getChildNode();
        if (!node)
            continue;
        const int id = node->getNodeID();
        QJsonArray heard;
        // Each of the ids 1 to 4 hears the next one, so a link is recorded at one end only. Id 5
        // and the anchors in the annex hear nobody.
        if (id >= 1 && id < 5)
            heard.append(QJsonObject{{"node_id", id + 1}, {"lqi", 50}});
        elements.append(QJsonObject{{"uid", anchor->getUID()}, {"mac", node->getMac()}, {"node_id", id},
                                    {"area_uid", anchor->getSubLocationUID()}, {"neighbors", heard}});
    }
    return QJsonDocument(QJsonObject{{"anchors", elements}});
}

QVariantHash configOf(const Document *document, const QString &name)
{
    return DocumentBuilder::anchor(document, name)->getSyncConfig();
}

}

void TestLsbDialog::autoConfigurationWritesTheProposal()
{
    Document *document = load(autoProject(), 2, false);
    document->setNeighbors(autoStore(document));
    open();
    // The spy records signal arguments as variants and needs the pointer type registered under the
    // name the signal uses.
    qRegisterMetaType<Anchor *>("Anchor*");
    // Made after the window has opened, so only events of the calculation are counted.
    QSignalSpy reloads(document->getNodesModel(), &NodesModel::NotifyAnchorEvent);
    Log::setDebug(true);
    CapturedLog log(true);
    ModalScript script;
    // Runs while the dialog is modal, from inside the trigger below. The first OK starts the
    // calculation, the same button then reads "Done", and the second click accepts the result.
    script.on<AutoSyncDialog>([](AutoSyncDialog *dialog) {
        auto *buttons = dialog->findChild<QDialogButtonBox *>("buttonBox");
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return buttons->button(QDialogButtonBox::Ok)->text() == "Done"; }, 10000));
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    widget<QAction>("action_generate")->trigger();
    Log::setDebug(false);

    // C3 is the middle of the chain C1 to C5 and becomes the master. Its neighbours C2 and C4 pass
    // its beacon on in slots 1 and 2, with "master" holding the node id 3 of C3 and not a slot.
    QCOMPARE(configOf(document, "C2"), (QVariantHash{{"role", 1}, {"slot", 1}, {"master", 3}}));
    // Entries the calculation does not make stay with masters and distributors.
    QCOMPARE(configOf(document, "C3"), (QVariantHash{{"role", 2}, {"slot", 0}, {"sfd", 500}, {"x", 1}}));
    // Deleted anchors take part.
    QCOMPARE(configOf(document, "C4"), (QVariantHash{{"role", 1}, {"slot", 2}, {"master", 3}, {"x", 1}}));
    // The two ends of the chain need no part in the synchronization. As plain clients they have no
    // configuration left, not even the extra entry.
    QVERIFY(!DocumentBuilder::anchor(document, "C1")->hasSyncConfig());
    QVERIFY(!DocumentBuilder::anchor(document, "C5")->hasSyncConfig());
    // Each anchor that hears nobody is a group of its own and becomes a master in slot 0. Groups
    // without a rate of their own get 500, while Fast keeps its 250.
    QCOMPARE(configOf(document, "Lone"), (QVariantHash{{"role", 2}, {"slot", 0}, {"sfd", 500}}));
    QCOMPARE(configOf(document, "Fast"), (QVariantHash{{"role", 2}, {"slot", 0}, {"sfd", 250}}));
    QVERIFY(!DocumentBuilder::anchor(document, "Bare")->hasSyncConfig());
    // Node id 0 is no node the proposal can speak of.
    QCOMPARE(configOf(document, "Nameless"), (QVariantHash{{"role", 1}, {"slot", 6}}));
    // However many anchors were changed, the listeners get one refresh in place of one event per
    // anchor.
    int refreshes = 0;
    for (const QList<QVariant> &event : qAsConst(reloads))
        refreshes += event.at(0).value<eNotify>() == Refresh ? 1 : 0;
    QCOMPARE(refreshes, 1);

    const QStringList debug = log.debugEntries();
    QVERIFY(debug.contains("Create sync slot configuration:"));
    QVERIFY(debug.contains("\tAnchor (name = 'Bare') does not have association"));
    QVERIFY(debug.contains("\tAnchor (name = 'Lone', MAC = 00AA000000000007) has unknown 'nwk_cfg', set to false"));

    // Saved, a distributor names its master by the master's uid.
    TDOASettings settings;
    settings.anchorsToMasterDistributors(document->getNodesModel()->getAnchors());
    QString masterOfC2;
    // The table works with node ids and the stored settings with UIDs, so id 3 has to come out as
    // the UID of C3.
    for (const QVariant &entry : settings.value("distributors").toList()) {
        if (entry.toMap().value("anchor_uid") == DocumentBuilder::anchor(document, "C2")->getUID())
            masterOfC2 = entry.toMap().value("master_uid").toString();
    }
    QCOMPARE(masterOfC2, DocumentBuilder::anchor(document, "C3")->getUID());
}

void TestLsbDialog::autoConfigurationCancelledChangesNothing()
{
    Document *document = load(autoProject(), 2, false);
    document->setNeighbors(autoStore(document));
    QHash<QString, QVariantHash> before;
    // Keyed by name, which is unique in this project, so the comparison afterwards doesn't depend
    // on the order of the anchors.
    for (const Anchor *anchor : document->getNodesModel()->getAnchors())
        before.insert(anchor->getName(), anchor->getSyncConfig());
    open();
    ModalScript script;
    script.on<AutoSyncDialog>([](AutoSyncDialog *dialog) { dialog->reject(); });
    widget<QAction>("action_generate")->trigger();
    for (const Anchor *anchor : document->getNodesModel()->getAnchors())
        QCOMPARE(anchor->getSyncConfig(), before.value(anchor->getName()));
}

void TestLsbDialog::autoConfigurationCountsRoutersWhateverTheirCase_data()
{
    QTest::addColumn<bool>("upperCase");
    QTest::newRow("as the server reports them") << true;
    QTest::newRow("lower case") << false;
}

void TestLsbDialog::autoConfigurationCountsRoutersWhateverTheirCase()
{
    QFETCH(bool, upperCase);
    // N1 - C2 - R3 in the hall; R3's node is a router.
    QJsonArray anchors;
    QJsonArray nodes;
    const QStringList names{"N1", "C2", "R3"};
    for (int id = 1; id <= 3; ++id) {
        // This MAC contains letters, so upper and lower case really differ.
        const QString mac = QStringLiteral("70B3D5FFFE0A00%1").arg(id, 2, 10, QLatin1Char('0'));
        anchors.append(QJsonObject{{"name", names.at(id - 1)}, {"area", "Hall"}, {"mac", mac},
                                   {"sync_cfg", QJsonObject{{"role", 0}}}});
        nodes.append(QJsonObject{{"mac", mac}, {"id", id},
                                 {"params", QJsonObject{{"nwk_cfg", QJsonObject{{"router", id == 3}}}}}});
    }
    Document *document = load(jsonText(QJsonObject{{"anchors", anchors}, {"nodes", nodes}}), 2, false);
    QJsonArray store;
    for (const Anchor *anchor : document->getNodesModel()->getAnchors()) {
        const int id = anchor->getChildNode()->getNodeID();
        QJsonArray heard;
        // The same kind of one-way chain as in autoStore(), with the middle anchor hearing R3 and
        // being heard by N1.
        if (id < 3)
            heard.append(QJsonObject{{"node_id", id + 1}, {"lqi", 50}});
        const QString mac = anchor->getChildNode()->getMac();
        // The case is changed in the store alone. The nodes of the document keep theirs, so the
        // calculation has to match the two without regard to case to find out that R3 is a router.
        store.append(QJsonObject{{"uid", anchor->getUID()}, {"mac", upperCase ? mac.toUpper() : mac.toLower()},
                                 {"node_id", id}, {"area_uid", anchor->getSubLocationUID()}, {"neighbors", heard}});
    }
    document->setNeighbors(QJsonDocument(QJsonObject{{"anchors", store}}));
    open();
    ModalScript script;
    script.on<AutoSyncDialog>([](AutoSyncDialog *dialog) {
        auto *buttons = dialog->findChild<QDialogButtonBox *>("buttonBox");
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return buttons->button(QDialogButtonBox::Ok)->text() == "Done"; }, 10000));
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    widget<QAction>("action_generate")->trigger();

    // The router transmits beside the middle anchor, whatever the case of the MACs.
    QCOMPARE(configOf(document, "R3"), (QVariantHash{{"role", 1}, {"slot", 1}, {"master", 2}}));
    QCOMPARE(configOf(document, "C2").value("role"), QVariant(2));
}

void TestLsbDialog::placeFilter_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("onlyCurrent");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("shown");

    // The label names the current place even while all places are shown, so the user knows what
    // the other button would do.
    QTest::newRow("all places") << "Hall" << false << "Only area: Hall" << QStringList{"M0", "M3", "C"};
    QTest::newRow("an area") << "Annex" << true << "Only area: Annex" << QStringList{"C"};
    QTest::newRow("the site") << "site" << true << "Only site: Depot" << QStringList{"M0", "M3", "C"};
    QTest::newRow("a site without areas") << "empty site" << true << "Only site: Empty" << QStringList();
    // With nothing current the filter has nothing to go by and lets all rows through.
    QTest::newRow("nothing current") << QString() << true << "Only current site/area"
                                     << QStringList{"M0", "M3", "C"};
}

void TestLsbDialog::placeFilter()
{
    QFETCH(QString, current);
    QFETCH(bool, onlyCurrent);
    QFETCH(QString, label);
    QFETCH(QStringList, shown);

    Document *document = load(masters(QJsonObject(), QJsonObject(), true), 2, false);
    PlaceModel *places = document->getPlaceModel();
    // Added before the window opens. It has no areas, so no anchor can belong to it.
    Location *emptySite = places->insertLocation();
    emptySite->insert("name", "Empty");
    LsbDialog *window = open();
    Q_UNUSED(window)
    widget<QCheckBox>("cb_show_anchors")->click();
    if (onlyCurrent)
        widget<QRadioButton>("rb_current_place")->click();

    IProperties *place = nullptr;
    if (current == QLatin1String("site"))
        place = DocumentBuilder::site(document);
    else if (current == QLatin1String("empty site"))
        place = emptySite;
    else if (!current.isEmpty())
        place = DocumentBuilder::area(document, current);
    // The place changes after the button was clicked, so the rows have to follow a later change
    // and not just the click.
    places->setCurrentObject(place);

    QCOMPARE(widget<QRadioButton>("rb_current_place")->text(), label);
    // Only the set of rows matters here, so both lists are sorted.
    QStringList names = rows();
    names.sort();
    shown.sort();
    QCOMPARE(names, shown);
    if (onlyCurrent) {
        widget<QRadioButton>("rb_all_places")->click();
        QCOMPARE(rows().size(), 3);
    }
}

void TestLsbDialog::rowNumbersFollowTheSortedRows()
{
    load(masters(QJsonObject(), QJsonObject(), true), 2, false);
    open();
    widget<QCheckBox>("cb_show_anchors")->click();
    auto *table = widget<QTableView>("table_view");
    // Descending order puts the rows in another order than the model beneath. The numbers at the
    // left have to count the visible rows from 1 and must not move with the anchors.
    table->sortByColumn(LsbAnchorsModel::ColumnName, Qt::DescendingOrder);
    QStringList expected;
    for (int number = 1; number <= rows().size(); ++number)
        expected.append(QString::number(number));
    // With no rows the two lists would be equal for nothing, so the test insists on three.
    QVERIFY(expected.size() >= 3);
    QCOMPARE(shownRowNumbers(table), expected);
}

void TestLsbDialog::dialogSettings()
{
    load(masters(QJsonObject(), QJsonObject(), true), 2, false);
    LsbDialog *window = open();
    auto *table = widget<QTableView>("table_view");
    auto *header = table->horizontalHeader();
    // The default widths, one for each column in order. The MAC column is left out of the exact
    // comparison because its width depends on the font.
    const QList<int> widths{150, 110, 70, 60, 100, 90, 70, 60};
    for (int column = 0; column < widths.size(); ++column) {
        if (column != LsbAnchorsModel::ColumnMac)
            QCOMPARE(header->sectionSize(column), widths.at(column));
    }
    // The MAC column holds a whole MAC, however wide the font draws it.
    const int margins = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
    // The width is the larger of the default and the measured text. The margins are those Qt's
    // item views leave on both sides of a text, so a MAC that fits isn't cut short.
    QVERIFY(header->sectionSize(LsbAnchorsModel::ColumnMac) >= widths.at(LsbAnchorsModel::ColumnMac));
    QVERIFY(header->sectionSize(LsbAnchorsModel::ColumnMac) >= QFontMetrics(table->font()).horizontalAdvance(kM0) + margins);
    QVERIFY(widget<QCheckBox>("cb_show_bridges")->isChecked());
    QVERIFY(widget<QCheckBox>("cb_show_routers")->isChecked());
    QVERIFY(!widget<QCheckBox>("cb_show_anchors")->isChecked());
    QVERIFY(!widget<QCheckBox>("cb_show_unassociated")->isChecked());
    QVERIFY(widget<QRadioButton>("rb_all_places")->isChecked());
    QCOMPARE(rows(), (QStringList{"M0", "M3"}));

    // Departs from the defaults in two filters, the place button and one column width, so each
    // restored value differs from what a new window would have.
    widget<QCheckBox>("cb_show_anchors")->click();
    widget<QCheckBox>("cb_show_bridges")->click();
    widget<QRadioButton>("rb_current_place")->click();
    header->resizeSection(0, 210);
    window->reject();
    // The settings are read only after the window is gone, when everything it saves on closing has
    // been written.
    QTRY_VERIFY(!m_dialog);

    QSettings settings;
    settings.beginGroup("LsbDialog");
    // One bit for each ticked filter. Routers and anchors are ticked, bridges and unassociated are
    // not, which leaves two bits.
    QCOMPARE(settings.value("filter_show").toInt(), 2 | 4);
    QCOMPARE(settings.value("filter_place").toBool(), true);
    for (const char *key : {"header_geometry", "header_state", "geometry"})
        QVERIFY2(!settings.value(key).toByteArray().isEmpty(), key);
    settings.endGroup();

    // A second window on the same project, to see that the stored values are also applied.
    open();
    QVERIFY(!widget<QCheckBox>("cb_show_bridges")->isChecked());
    QVERIFY(widget<QCheckBox>("cb_show_anchors")->isChecked());
    QVERIFY(widget<QRadioButton>("rb_current_place")->isChecked());
    QCOMPARE(widget<QTableView>("table_view")->horizontalHeader()->sectionSize(0), 210);
    QCOMPARE(rows().size(), 3);
}

// --- lifetime -----------------------------------------------------------------------------

void TestLsbDialog::projectClosedDuringStart_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("project switched, then closed") << "destroy";
    QTest::newRow("project closed") << "document";
    QTest::newRow("window deleted with its workspace") << "delete";
    // The close comes while the settings are still being written: the write ends unanswered.
    QTest::newRow("project closed while its settings are written") << "document, settings slow";
}

void TestLsbDialog::projectClosedDuringStart()
{
    QFETCH(QString, how);

    Document *document = load(masters(), 2, true);
    addSchedule(document, "Ground", 7);
    // No node takes its "sf", so without the interruption the start would wait out its full 1800
    // ms.
    m_sim.server().nodes()->setWriteHook([](const QString &, const QString &name, const QJsonValue &kept) {
        return name == QLatin1String("sf") ? QJsonValue(QJsonValue::Undefined) : kept;
    });
    // The delay isn't shortened by the divisor. At 3000 ms the settings request is certain to be
    // open when the project is closed.
    if (how.endsWith(QLatin1String("settings slow")))
        m_sim.server().addFault(SimFault::delay(QString(), QStringLiteral("api/tdoa/settings*"), 3000));
    LsbDialog *window = open();
    // Fires after 650 ms, when the start is under way and well before its limit. The window
    // pointer is captured by value and is used only in the rows where the window is still there.
    QTimer::singleShot(3000 / kDivisor + 50, this, [this, how, window] {
        if (how == QLatin1String("destroy")) {
            window->destroy();
            // Closing waits for the command to return.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Deferred deletions were just forced through, and the window survived them. It may
            // not go while its own command is still on the call stack beneath this timer.
            QVERIFY(m_dialog);
            QVERIFY(m_dialog->isVisible());
        }
        // Here the window is destroyed under the running command, and the document follows in
        // every row. Whatever the command does after its wait must first find out that they are
        // gone.
        if (how == QLatin1String("delete"))
            delete window;
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
        m_document.reset();
    });

    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(widget<QPushButton>("button_start"), Qt::LeftButton);
    // Returning before the 1800 ms limit shows that the closing ended the wait, not the timeout.
    QVERIFY2(clock.elapsed() < 9000 / kDivisor, qPrintable(QString::number(clock.elapsed())));
    // No question, no devices box.
    QVERIFY(m_prompts->calls().isEmpty());
    QTRY_VERIFY(!m_dialog);
    // Leaves time for timers and replies still on their way, which would now meet deleted objects.
    QTest::qWait(20);
}

void TestLsbDialog::columnsShowWhatTellsRowsApart()
{
    bool skipped = false;
    // The second argument is the name of the slot in ScreenChecks that the child process is to
    // run. An empty result means success.
    const QString failure =
        runScreenCheck(QSize(1366, 768), QStringLiteral("defaultColumns"), shotsFolder(), &skipped, true);
    // Looked at first, because the text is then the reason for skipping and not a failure.
    if (skipped)
        QSKIP(qPrintable(failure));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

// Runs in a child process on a virtual screen (TestLsbDialog::columnsShowWhatTellsRowsApart
// starts it).
class ScreenChecks : public QObject
{
    Q_OBJECT
private slots:
    // Opened for the first time, on a laptop's screen: every MAC is whole (they differ only at
    // their end), and so is the longest state, all within the screen.
    void defaultColumns()
    {
        // The child process runs this class alone, so the setup that TestLsbDialog does in its own
        // functions has to be done here again.
        registerDocumentMetaTypes();
        QSettings().remove(QStringLiteral("LsbDialog"));
        // Anchors whose nodes take a distributor's slot while running as masters, against
        // their configuration as clients.
        QJsonArray anchors;
        QJsonArray nodes;
        for (int n = 1; n <= 12; ++n) {
            const QString mac = QStringLiteral("70B3D5FFFE%1").arg(n, 6, 10, QLatin1Char('0'));
            // The node's own address from its id: 0x21 gives "0021" for the first one. Reported as
            // the address of "sf", it makes the node a running master.
            const QString address = QStringLiteral("%1").arg(0x20 + n, 4, 16, QLatin1Char('0')).toUpper();
            anchors.append(QJsonObject{{"name", QStringLiteral("A%1").arg(n, 2, 10, QLatin1Char('0'))},
                                       {"area", "Hall"},
                                       {"mac", mac}});
            // Slots from 101 on have three digits, and the node runs against its configuration.
            // Together they give the longest text the state column has to hold.
            nodes.append(QJsonObject{{"mac", mac},
                                     {"id", 0x20 + n},
                                     {"params", QJsonObject{{"sync_slot", QJsonObject{{"addr", "FFFF"}, {"slot", 100 + n}}},
                                                            {"sf", QJsonObject{{"addr", address}, {"sfd", 500}}}}}});
        }
        std::unique_ptr<Document> document = DocumentBuilder::build(
            QString::fromUtf8(QJsonDocument(QJsonObject{{"anchors", anchors}, {"nodes", nodes}}).toJson()));
        document->getTDOAModel()->getSettings().insert("lsb_version", 2);
        DocumentsManager::Instance()->setCurrentDocument(document.get());

        {
            LsbDialog dialog(nullptr, document.get());
            // The window is on the stack here. Deleting itself on close would destroy it twice.
            dialog.setAttribute(Qt::WA_DeleteOnClose, false);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
            // Placing and sizing a window is up to the window system and happens some time after
            // the show, so the position is polled, and the last one is printed if it doesn't fit.
            QTRY_VERIFY2_WITH_TIMEOUT(available.contains(dialog.frameGeometry()),
                                      qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                     .arg(dialog.frameGeometry().x())
                                                     .arg(dialog.frameGeometry().y())
                                                     .arg(dialog.frameGeometry().width())
                                                     .arg(dialog.frameGeometry().height())),
                                      30000);

            auto *table = child<QTableView>(&dialog, "table_view");
            // The end is what tells these MACs apart. Should a text have to be shortened, the
            // middle is dropped and the end stays readable.
            QCOMPARE(table->textElideMode(), Qt::ElideMiddle);
            const QAbstractItemModel *model = table->model();
            QCOMPARE(model->rowCount(), 12);
            const QFontMetrics metrics(table->font());
            const int margins = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
            for (int row = 0; row < model->rowCount(); ++row) {
                for (const int column : {int(LsbAnchorsModel::ColumnMac), int(LsbAnchorsModel::ColumnState)}) {
                    const QModelIndex cell = model->index(row, column);
                    const QString text = cell.data().toString();
                    // Cut to the viewport, so a column that reaches beyond the visible part counts
                    // only with the width one can see.
                    const QRect shown = table->visualRect(cell).intersected(table->viewport()->rect());
                    QVERIFY2(shown.width() >= metrics.horizontalAdvance(text) + margins,
                             qPrintable(QStringLiteral("'%1' in %2 px").arg(text).arg(shown.width())));
                }
            }
            QCOMPARE(model->index(0, LsbAnchorsModel::ColumnState).data().toString(),
                     QStringLiteral("Distributor: 101 [started]"));
            // Saved into the folder given as the first argument of the check, for a look at the
            // result by eye.
            dialog.grab().save(QDir(screenCheckArguments().value(0)).filePath(QStringLiteral("lsb_dialog_columns.png")));
        }
        // The window is already gone with its block. The registry lets go of the document before
        // the pointer above destroys it.
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
    }
};

namespace {
// Called in the child process. The arguments carry the name of the slot and the folder for the
// picture.
int runChecks(const QString &arguments)
{
    ScreenChecks checks;
    return runScreenChecks(checks, arguments);
}
} // namespace

// Supplies main() for both processes: TestLsbDialog for the normal run and runChecks() for the
// child. The include that follows brings in the meta-object code that classes with Q_OBJECT need
// when they are declared in a source file.
MORVANDE_TEST_MAIN_WITH_CHILD(TestLsbDialog, runChecks)
#include "tst_lsbdialog.moc"
