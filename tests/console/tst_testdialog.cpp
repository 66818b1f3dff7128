/*
 * Drives the test dialog against a simulated server and checks what a run sends, how rows and
 * groups are scored, what the two panes show and how a run is held or ended. A test wraps the
 * dialog in a Harness, usually fills in the image path and clicks Start; the whole run happens
 * inside that click, so the checks after it read final results. Whatever must happen in the middle
 * of a run is hung on OnRequest, which the server's signal triggers. The simulated project is
 * shared by the whole suite, so init() resets it before each test, along with faults, log and
 * stored settings. Tests are addressed by order number, which is also their position in kTests.
 * The checks that need a real screen live in ScreenChecks and run in a child process.
 */
#include "app/vornsetting.h"
#include "console/testdialog.h"
#include "document/document.h"
#include "network/apibase.h"
#include "support/currentdocumentreset.h"
#include "support/screenchecks.h"
#include "support/scriptedprompts.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using Rows = QList<QTreeWidgetItem *>;

// The catalogue: group, label.
const QList<QPair<QString, QString>> kTests = {
    {"WS Stream", "Read WS stream"},
    {"Company", "Read companies"},
    {"Project", "Read projects"},
    {"Site", "Read all sites (locations)"},
    {"Site", "Insert new site"},
    {"Site", "Update site (change name)"},
    {"Area", "Read all areas (sublocations)"},
    {"Area", "Insert new area"},
    {"Area", "Update area"},
    {"Floorplan", "Read all floorplans"},
    {"Floorplan", "Insert new floorplan"},
    {"Floorplan", "Update florplan"},
    {"Image", "Async read image"},
    {"Anchor", "Read all WIN anchors"},
    {"Anchor", "Insert new bridge"},
    {"Anchor", "Update bridge"},
    {"Anchor", "Insert new anchor"},
    {"Anchor", "Update anchor"},
    {"Trackable", "Read all trackables"},
    {"Trackable", "Insert new trackable"},
    {"Trackable", "Update trackable"},
    {"Node", "Read all nodes"},
    {"Node", "Insert node WIN"},
    {"Node", "Update node WIN"},
    {"Node", "Insert node TO"},
    {"Node", "Update node TO"},
    {"Association", "Read  WIN associations"},
    {"Association", "Read  TO  associations"},
    {"Association", "Open  WIN association"},
    {"Association", "Open  TO  association"},
    {"Association", "Close WIN association"},
    {"Association", "Open  WIN association"},
    {"Association", "Close WIN association"},
    {"Association", "Close TO  association"},
    {"Zone", "Read all zones"},
    {"Zone", "Insert new zone"},
    {"Zone", "Update Zone"},
    {"Zone", "Delete zone"},
    {"TDOA Parameters", "Read TDOA settings"},
    {"TDOA Parameters", "Write TDOA settings"},
    {"TDOA Schedule", "Read all schedules"},
    {"TDOA Schedule", "Insert new schedule"},
    {"TDOA Schedule", "Update schedule"},
    {"TDOA Schedule", "Delete schedule"},
    {"Coverage", "Read coverage"},
    {"Coverage", "Insert coverage layout"},
    {"Coverage", "Update coverage layout"},
    {"Coverage", "Delete coverage layout"},
    {"IT Diagram Item", "Read IT diagram"},
    {"IT Diagram Item", "Insert IT diagram item"},
    {"IT Diagram Item", "Update IT diagram item"},
    {"IT Diagram Item", "Delete IT diagram item"},
    {"Node", "Delete node 1"},
    {"Node", "Delete node 2"},
    {"Trackable", "Delete trackable"},
    {"Anchor", "Delete anchor"},
    {"Anchor", "Delete bridge"},
    {"Floorplan", "Delete floorplan"},
    {"Area", "Delete area"},
    {"Site", "Delete site"},
};

// The group rows from top to bottom with the order numbers of their test rows.
const QList<QPair<QString, QList<int>>> kGroups = {
    {"WS Stream", {0}},
    {"Company", {1}},
    {"Project", {2}},
    {"Site", {3, 4, 5, 59}},
    {"Area", {6, 7, 8, 58}},
    {"Floorplan", {9, 10, 11, 57}},
    {"Image", {12}},
    {"Anchor", {13, 14, 15, 16, 17, 55, 56}},
    {"Trackable", {18, 19, 20, 54}},
    {"Node", {21, 22, 23, 24, 25, 52, 53}},
    {"Association", {26, 27, 28, 29, 30, 31, 32, 33}},
    {"Zone", {34, 35, 36, 37}},
    {"TDOA Parameters", {38, 39}},
    {"TDOA Schedule", {40, 41, 42, 43}},
    {"Coverage", {44, 45, 46, 47}},
    {"IT Diagram Item", {48, 49, 50, 51}},
};

// testObjectsLeft() recognises leftovers by this prefix. The comparison respects case, so an item
// named "[test]: lower" is not taken for one of the run's objects.
const QString kTestPrefix = QStringLiteral("[Test]:");

// A small PNG in a throw-away file.
QString writePng(const QString &name)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = QDir(TestEnvironment::makeTempDir(QStringLiteral("images"))).filePath(name);
    image.save(path, "PNG");
    return path;
}

// An unreadable file gives the same empty array as an empty one, so compare against the result
// only for a file that is known to exist.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The dialog as a person sees it, with its parts found by name.
struct Harness
{
    explicit Harness(Document *document)
        : dialog(std::make_unique<TestDialog>(nullptr, document))
    {
        // The strings are the object names of the dialog's widgets. Renaming a widget there means
        // changing its string here too; the compiler sees no link between the two.
        tree = child<QTreeWidget>(dialog.get(), "tree");
        request = child<QTextEdit>(dialog.get(), "text_request");
        reply = child<QTextEdit>(dialog.get(), "text_response");
        image = child<QLineEdit>(dialog.get(), "field_image");
        start = child<QPushButton>(dialog.get(), "button_start");
        stop = child<QPushButton>(dialog.get(), "button_stop");
        resume = child<QPushButton>(dialog.get(), "button_continue");
        cancel = child<QPushButton>(dialog.get(), "button_cancel");
        close = child<QPushButton>(dialog.get(), "button_close");
        progress = child<QWidget>(dialog.get(), "progress_widget");
        bar = child<QProgressBar>(dialog.get(), "progress_bar");
    }

    // Test rows by order number.
    QTreeWidgetItem *test(int order) const
    {
        // The rows are searched because an order number says nothing about a row's place: test 59
        // is the fourth child of "Site", after 3, 4 and 5. A row without the order role would read
        // as 0, since an invalid variant converts to 0.
        for (int g = 0; g < tree->topLevelItemCount(); ++g) {
            QTreeWidgetItem *group = tree->topLevelItem(g);
            for (int i = 0; i < group->childCount(); ++i) {
                if (group->child(i)->data(0, TestDialog::OrderRole).toInt() == order)
                    return group->child(i);
            }
        }
        // Null means that no row has this number. Apart from showsTheTestsBeforeARun(), the
        // callers use the result unchecked, so pass numbers of the catalogue only.
        return nullptr;
    }
    QTreeWidgetItem *group(const QString &text) const
    {
        // Without the recursive flag the search covers top-level rows only, so a test row with the
        // same text is not found. value(0) turns an empty result into a null pointer.
        const QList<QTreeWidgetItem *> found = tree->findItems(text, Qt::MatchExactly);
        return found.value(0);
    }
    int testCount() const
    {
        // Group rows are not counted, so the catalogue gives 60. The loops over order numbers use
        // this as their upper bound, which relies on the numbers running from 0 without gaps.
        int count = 0;
        for (int g = 0; g < tree->topLevelItemCount(); ++g)
            count += tree->topLevelItem(g)->childCount();
        return count;
    }
    // Works for group rows as well as test rows, as both keep their score under the same role of
    // column 0.
    static int score(const QTreeWidgetItem *row) { return row->data(0, TestDialog::ScoreRole).toInt(); }
    // Order numbers of the tests with that score.
    QList<int> withScore(int wanted) const
    {
        // The numbers come out ascending, which lets the tests compare the list directly with an
        // expected one. A gap in the numbering would make test() return null here and crash
        // score().
        QList<int> orders;
        for (int order = 0; order < testCount(); ++order) {
            if (score(test(order)) == wanted)
                orders << order;
        }
        return orders;
    }
    QList<ApiError> runHandler(int order) const
    {
        // Calls the handler stored in the row without going through Start, so the image is not
        // loaded and no earlier test is run first. A test that needs a site or an area must have
        // its inserts run by hand before it. An empty list means success.
        return test(order)->data(0, TestDialog::HandlerRole).value<TestDialog::Handler>()();
    }
    // The panes follow the current row, so a test selects a row before it reads request or reply.
    void select(QTreeWidgetItem *row) { tree->setCurrentItem(row); }
    // The failed tests with what their panes show, for the report of a check that failed.
    QString failures()
    {
        // Moves the selection from one failed row to the next, because a row's text can only be
        // read from the panes while it is selected. The selection is not put back afterwards.
        QStringList lines;
        for (const int order : withScore(TestDialog::Failed)) {
            select(test(order));
            // The two texts go into one arg() call so that they are filled in together. In
            // separate calls, a "%3" inside the request text would be taken for the place of the
            // reply.
            lines << QStringLiteral("%1:\n%2%3").arg(order).arg(request->toPlainText(), reply->toPlainText());
        }
        return lines.join(QLatin1Char('\n'));
    }
    // Idle: Start and an enabled Close shown, nothing else, no progress.
    bool idle() const
    {
        // isVisibleTo() tells whether a widget would be seen if the dialog were shown. Thus the
        // check also works in the tests that never call show(), where isVisible() would be false
        // for every button.
        return start->isVisibleTo(dialog.get()) && close->isVisibleTo(dialog.get()) && close->isEnabled()
               && !stop->isVisibleTo(dialog.get()) && !resume->isVisibleTo(dialog.get())
               && !cancel->isVisibleTo(dialog.get()) && !progress->isVisibleTo(dialog.get());
    }
    // Does not return before the run has ended, been cancelled or been turned down. Code that has
    // to act during the run must be in place before this call, as an OnRequest or a timer.
    void startRun() { start->click(); }

    // The dialog is made without a parent, so this pointer is its sole owner. The raw pointers
    // below belong to the dialog and are dangling once it is gone.
    std::unique_ptr<TestDialog> dialog;
    QTreeWidget *tree = nullptr;
    QTextEdit *request = nullptr;
    QTextEdit *reply = nullptr;
    QLineEdit *image = nullptr;
    QPushButton *start = nullptr;
    QPushButton *stop = nullptr;
    QPushButton *resume = nullptr;
    QPushButton *cancel = nullptr;
    QPushButton *close = nullptr;
    QWidget *progress = nullptr;
    QProgressBar *bar = nullptr;
};

// Acts once a request matching the route has reached the server, from the event loop of the
// run in progress.
class OnRequest : public QObject
{
public:
    // Runs the action once, as the server receives the first request that matches and before
    // it answers it: the run, which waits for that answer, stands where that request left it.
    // (A look at the server's log now and then would find the request later, with the run
    // gone on by as far as the machine's load let it.)
    OnRequest(SimServer &server, const QString &method, const QString &route, std::function<void()> action)
    {
        // The lambda keeps copies of method, route and action but only a reference to the server,
        // which must outlive this object. With this as context the connection ends together with
        // the object; the tests declare it after the variables their action refers to, so it goes
        // first. The direct connection makes the action run inside the server's signal.
        connect(
            &server, &SimServer::requestReceived, this,
            [=, &server](const SimRequest &) {
                // The match is looked up in the server's log, not in the request just received. A
                // matching entry from an earlier run would therefore set off the action at the
                // next request of whatever kind; clear the log first when a test runs the dialog
                // twice.
                if (m_done || server.requests(method, route).isEmpty())
                    return;
                // Set before the action is called: the action clicks buttons and may cause further
                // requests, and their signals must not start it a second time.
                m_done = true;
                action();
            },
            Qt::DirectConnection);
    }

private:
    bool m_done = false;
};

const QString kPost = QStringLiteral("POST");
const QString kPut = QStringLiteral("PUT");
const QString kGet = QStringLiteral("GET");

// The requests of a clean run, as "METHOD route" with item uids as "*".
QStringList cleanRunLines()
{
    // One line for each of the 60 tests, so the position in the list is the order number: entry 4
    // is the insert of the site, entry 59 its deletion. Test 39, labelled as a write of the
    // settings, stands here as a second GET. Objects that others depend on are deleted last, the
    // site after the area and the area after the floor plan.
    return {"GET api/wshost",         "GET api/companies/",      "GET api/projects/",
            "GET api/locations/",     "POST api/locations/",     "PUT api/locations/*",
            "GET api/sublocations/",  "POST api/sublocations/",  "PUT api/sublocations/*",
            "GET api/floorplans/",    "POST api/floorplans/",    "PUT api/floorplans/*",
            "GET media/floorplans/*", "GET api/anchors/",        "POST api/anchors/",
            "PUT api/anchors/*",      "POST api/anchors/",       "PUT api/anchors/*",
            "GET api/track_obj/",     "POST api/track_obj/",     "PUT api/track_obj/*",
            "GET api/nodes/",         "POST api/nodes/",         "PUT api/nodes/*",
            "POST api/nodes/",        "PUT api/nodes/*",         "GET api/anchor_assoc/",
            "GET api/track_assoc/",   "POST api/anchor_assoc/",  "POST api/track_assoc/",
            "PUT api/anchor_assoc/close", "POST api/anchor_assoc/", "PUT api/anchor_assoc/close",
            "PUT api/track_assoc/close",  "GET api/zones/",          "POST api/zones/",
            "PUT api/zones/*",        "DELETE api/zones/*",      "GET api/tdoa/settings/",
            "GET api/tdoa/settings/", "GET api/tdoa/schedules/", "POST api/tdoa/schedules/",
            "PUT api/tdoa/schedules/*", "DELETE api/tdoa/schedules/*", "GET api/location_service_coverage/",
            "POST api/location_service_coverage/", "PUT api/location_service_coverage/*",
            "DELETE api/location_service_coverage/*", "GET api/it_diagram_items/", "POST api/it_diagram_items/",
            "PUT api/it_diagram_items/*", "DELETE api/it_diagram_items/*", "DELETE api/nodes/*",
            "DELETE api/nodes/*",     "DELETE api/track_obj/*",  "DELETE api/anchors/*",
            "DELETE api/anchors/*",   "DELETE api/floorplans/*", "DELETE api/sublocations/*",
            "DELETE api/locations/*"};
}

// The uid the server gave to the n-th object posted to the collection, read from its update.
QString uidOfPosted(const SimServer &server, const QString &collection, int n)
{
    // The answer to a POST is not in the request log, but the PUT that follows names the new uid
    // in its path. This works because a run updates its objects in the order in which it inserted
    // them: for api/anchors/ the bridge is 0 and the anchor 1. From "api/anchors/abc" the last
    // section is "abc".
    return server.requests(QStringLiteral("PUT"), collection + QLatin1Char('*')).value(n).apiPath().section(QLatin1Char('/'), -1);
}

QStringList loggedLines(const SimServer &server)
{
    static const QRegularExpression item(QStringLiteral("^(api/[a-z_]+/|api/tdoa/schedules/|media/floorplans/)(?!close$)[^/]+$"));
    QStringList lines;
    for (const SimRequest &request : server.requestLog()) {
        QString path = request.apiPath();
        const QRegularExpressionMatch match = item.match(path);
        if (match.hasMatch())
            path = match.captured(1) + QLatin1Char('*');
        lines << request.method + QLatin1Char(' ') + path;
    }
    return lines;
}

} // namespace

// Runs in a child process on a virtual screen (TestTestDialog::screenshot starts it).
class ScreenChecks : public QObject
{
    Q_OBJECT
private slots:
    // Arguments: the folder for the pictures.
    void afterRuns()
    {
        const QDir folder(screenCheckArguments().value(0));
        // The selected rows differ on purpose. Row 0 shows a normal exchange and row 4 is the
        // refused insert itself, which did send a request. Row 28 opens an association with the
        // bridge, which could not be made without the area, so it sent nothing.
        QVERIFY(shoot(folder.filePath(QStringLiteral("test_dialog_clean.png")), QString(), 0));
        QVERIFY(shoot(folder.filePath(QStringLiteral("test_dialog_site_fault.png")), QStringLiteral("api/locations/"), 4));
        QVERIFY(shoot(folder.filePath(QStringLiteral("test_dialog_area_fault.png")), QStringLiteral("api/sublocations/"), 28));
    }

    // On a screen lower than the form and its title bar, under a window manager: the whole
    // dialog, its frame included, lies on the screen, first opened and opened again.
    void framedOnASmallScreen()
    {
        // Clears what an earlier dialog stored, so that the first opening has to find its place
        // without a saved geometry. The second opening then starts from whatever the first one
        // left behind.
        QSettings().remove(QStringLiteral("TestDialog"));
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        Document document;
        QWidget parent;
        // Leaves 40 pixels free at the left and right and 60 at the top and bottom. If the whole
        // 1366 x 768 screen is available, the parent measures 1286 x 648.
        parent.setGeometry(available.adjusted(40, 60, -40, -60));
        parent.show();
        // A window manager on a busy machine may take longer than the default to show a window.
        QVERIFY(QTest::qWaitForWindowExposed(&parent, 30000));
        for (int opening = 0; opening < 2; ++opening) {
            TestDialog dialog(&parent, &document);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog, 30000));
            // Waits until the frame reaches above the dialog's own area, which shows that the
            // window manager has added the title bar. Before that the frame and the bare dialog
            // could be the same rectangle, and the check below might pass without having looked at
            // a frame.
            QTRY_VERIFY_WITH_TIMEOUT(framedGeometry(&dialog).top() < dialog.geometry().top(), 30000);
            // Tried repeatedly, as the dialog may still be moved or resized after its frame has
            // become known. The message carries the last rectangle and tells which of the two
            // openings failed.
            QTRY_VERIFY2_WITH_TIMEOUT(available.contains(framedGeometry(&dialog)),
                                      qPrintable(QStringLiteral("opening %1: %2,%3 %4x%5")
                                                     .arg(opening)
                                                     .arg(framedGeometry(&dialog).x())
                                                     .arg(framedGeometry(&dialog).y())
                                                     .arg(framedGeometry(&dialog).width())
                                                     .arg(framedGeometry(&dialog).height())),
                                      30000);
            dialog.reject();
        }
    }

private:
    // Runs the whole tree, the insert of the route refused if one is named, selects the test and
    // saves what the dialog shows; the dialog is tall enough to show every row.
    static bool shoot(const QString &path, const QString &refusedRoute, int selected)
    {
        // Reports trouble through its return value, since QVERIFY can only leave a function that
        // returns nothing; afterRuns() wraps the calls instead. Clearing the stored settings keeps
        // the size and image path of the previous picture out of this one.
        QSettings().remove(QStringLiteral("TestDialog"));
        // Each picture gets a server and a document of its own, so the fault added for one cannot
        // reach the next.
        SimFixture sim;
        if (!sim.start())
            return false;
        // Without settings in the project, tests 38 and 39 fail, and even the clean run would show
        // red flags.
        sim.project().hasTdoaSettings = true;
        sim.project().tdoaSettings = QJsonObject{{"tdoa_version", 2}};
        // Only the POST is refused. Reading the same collection still works, so the group ends up
        // with passed and failed tests side by side.
        if (!refusedRoute.isEmpty())
            sim.server().addFault(SimFault::withStatus(kPost, refusedRoute, 500));
        Document document;
        sim.bindDocument(&document);
        Harness harness(&document);
        harness.image->setText(writePng(QStringLiteral("plan.png")));
        harness.dialog->resize(1168, 1600);
        harness.dialog->show();
        if (!QTest::qWaitForWindowExposed(harness.dialog.get()))
            return false;
        harness.startRun();
        harness.select(harness.test(selected));
        // Lets the layout and paint events caused by the selection go through before the picture
        // is taken.
        QCoreApplication::processEvents();
        const QImage shot = harness.dialog->grab().toImage();
        const bool saved = shot.save(path);
        // A test that found no object sent nothing and shows empty panes.
        const bool sent = !harness.test(selected)->data(0, TestDialog::RequestRole).toHash().isEmpty();
        // One comparison covers both cases: a test with a recorded request must show it, and a
        // test without one must not show the beginning of a record.
        const bool shown = harness.request->toPlainText().startsWith(QStringLiteral("ID:")) == sent;
        // A refused insert shows red flags in the tree, a clean run none.
        const QRect tree = rectIn(harness.tree->viewport(), harness.dialog.get());
        // Looks at the tree's part of the picture only. A pixel counts as red when its red value
        // is above 180 and both others are below 90: (200, 40, 40) counts, (200, 120, 40) does
        // not.
        const double red =
            pixelShare(shot, tree, [](const QColor &c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; });
        harness.dialog->reject();
        // For the clean run a single red pixel is too much. With a refused insert the share must
        // exceed 0.001, so a tree area of 400 x 1000 pixels would need more than 400 red ones.
        return saved && shown && (refusedRoute.isEmpty() ? red == 0 : red > 0.001);
    }
};

// The server and the picture last for the whole suite, while the document and the prompts are made
// anew by init() for each test and taken down by cleanup(). A test may therefore leave faults, log
// entries and objects on the server, but must not count on those of another test.
class TestTestDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void showsTheTestsBeforeARun();
    void startAsksForTheImage();
    void startWithoutImageBytesStartsNothing();
    void cleanRunPassesAndSendsInOrder();
    void panesShowTheCapturedRecords();
    void panesMaskTheToken();
    void groupScore_data();
    void groupScore();
    void failedInsertFailsItsDependents_data();
    void failedInsertFailsItsDependents();
    void oneFailingReadOrSetting_data();
    void oneFailingReadOrSetting();
    void sweepsRemoveEarlierLeftovers();
    void readWithAnUnparsableElementFails();
    void imageWithoutUrlFailsAfterItsWait();
    void cancelEndsTheRun();
    void endedSessionEndsTheRun();
    void stopHoldsTheRun_data();
    void stopHoldsTheRun();
    void secondRunStartsFromTheFirst();
    void settingsComeBack();
    void screenshot();
    void framedOnASmallScreen();

private:
    // Declared outside the slots section, so Qt Test does not run these two as tests of their own.
    void checkSecondHalfBodies(SimServer &server);
    QStringList testObjectsLeft();
    // Declared before the document that is bound to it, so the server is still there when the
    // document is destroyed.
    SimFixture m_sim;
    // Owned by this class through a plain pointer: made in init(), deleted in cleanup().
    // PromptService is given the same pointer in between.
    ScriptedPrompts *m_prompts = nullptr;
    std::unique_ptr<Document> m_document;
    QString m_png;
};

void TestTestDialog::initTestCase()
{
    // If the server does not start, the failure here keeps Qt Test from running the test functions
    // at all.
    QVERIFY(m_sim.start());
    m_png = writePng(QStringLiteral("plan.png"));
}

void TestTestDialog::init()
{
    // The dialog stores its size and the image path under this key. A path left from an earlier
    // test would fill the image field, and startAsksForTheImage() would get a run instead of a
    // file chooser.
    QSettings().remove(QStringLiteral("TestDialog"));
    // Set again each time because oneFailingReadOrSetting() switches the settings off in the
    // shared project.
    m_sim.project().hasTdoaSettings = true;
    m_sim.project().tdoaSettings = QJsonObject{{"tdoa_version", 2}, {"sync_period", 100}};
    VornSetting::getInstance()->remove(QStringLiteral("image_dir"));
    // Faults such as the delayed anchors or the general 401 would otherwise reach into the tests
    // that follow.
    m_sim.server().clearFaults();
    m_sim.server().clearRequestLog();
    // Runs cut short leave objects behind; every test starts from a project without them.
    m_sim.project().collections.clear();
    // The associations are kept apart from the collections, so clearing those does not remove
    // them.
    m_sim.project().anchorAssociations.clear();
    m_sim.project().trackableAssociations.clear();
    // Takes the place of the real file chooser and message boxes, which would wait for a person.
    // It also records the calls, so a test can check that nothing was asked.
    m_prompts = new ScriptedPrompts;
    PromptService::setInstance(m_prompts);
    m_document = std::make_unique<Document>();
    m_sim.bindDocument(m_document.get());
}

void TestTestDialog::cleanup()
{
    // PromptService has to let go of the prompts before they are deleted, or it would be left with
    // a dangling pointer.
    PromptService::setInstance(nullptr);
    delete m_prompts;
    m_prompts = nullptr;
    m_document.reset();
}

void TestTestDialog::showsTheTestsBeforeARun()
{
    Harness harness(m_document.get());
    QCOMPARE(harness.dialog->windowTitle(), QStringLiteral("Testing"));
    QCOMPARE(harness.tree->topLevelItemCount(), kGroups.size());
    // kGroups fixes the order of the groups and of the rows within them, kTests below the label
    // and group for each number. A new test in the dialog has to be entered in both, and also in
    // cleanRunLines() if it sends a request.
    for (int g = 0; g < kGroups.size(); ++g) {
        QTreeWidgetItem *group = harness.tree->topLevelItem(g);
        QCOMPARE(group->text(0), kGroups.at(g).first);
        QCOMPARE(Harness::score(group), int(TestDialog::Empty));
        QList<int> orders;
        for (int i = 0; i < group->childCount(); ++i)
            orders << group->child(i)->data(0, TestDialog::OrderRole).toInt();
        QCOMPARE(orders, kGroups.at(g).second);
    }
    QCOMPARE(harness.testCount(), kTests.size());
    for (int order = 0; order < kTests.size(); ++order) {
        QTreeWidgetItem *row = harness.test(order);
        QVERIFY2(row, qPrintable(QString::number(order)));
        QCOMPARE(row->text(0), kTests.at(order).second);
        QCOMPARE(row->parent()->text(0), kTests.at(order).first);
        QCOMPARE(Harness::score(row), int(TestDialog::Empty));
        // A row has an icon even while it has no result.
        QVERIFY(!row->icon(0).isNull());
    }
    QVERIFY(harness.request->toPlainText().isEmpty());
    QVERIFY(harness.reply->toPlainText().isEmpty());
    QVERIFY(harness.idle());
    QVERIFY(harness.request->isReadOnly());
}

void TestTestDialog::startAsksForTheImage()
{
    const QString folder = TestEnvironment::makeTempDir(QStringLiteral("pictures"));
    VornSetting::getInstance()->insert(QStringLiteral("image_dir"), folder);
    Harness harness(m_document.get());
    // An empty path stands for a chooser that was dismissed. Start must then leave everything as
    // it was: no request, no path in the field, the idle buttons.
    m_prompts->answerOpenFile(QString());
    harness.startRun();

    QCOMPARE(m_prompts->calls().size(), 1);
    const ScriptedPrompts::Call &call = m_prompts->calls().first();
    QCOMPARE(call.kind, ScriptedPrompts::Kind::OpenFile);
    QCOMPARE(call.title, QStringLiteral("Open Image File"));
    QCOMPARE(call.path, folder);
    QCOMPARE(call.filter, QStringLiteral("All images (*.png *.jpeg *.jpg *.jpe *.bmp *.dib *.gif);;"
                                         "JPEG image (*.jpeg *.jpg *.jpe);;PNG image (*.png);;"
                                         "Windows BMP image (*.bmp *.dib);;GIF image (*.gif)"));
    QVERIFY(m_sim.server().requestLog().isEmpty());
    QVERIFY(harness.image->text().isEmpty());
    QVERIFY(harness.idle());

    // Without the preference the chooser starts in the documents folder.
    VornSetting::getInstance()->remove(QStringLiteral("image_dir"));
    // Forgets the first chooser, so that the call read below is the one opened by the image
    // button.
    m_prompts->clearCalls();
    m_prompts->answerOpenFile(QString());
    child<QToolButton>(harness.dialog.get(), "button_image")->click();
    const QStringList documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    // A system may name no documents folder at all; in that case the chooser is expected to start
    // in the current directory.
    QCOMPARE(m_prompts->calls().value(0).path, documents.isEmpty() ? QDir::currentPath() : documents.first());
}

void TestTestDialog::startWithoutImageBytesStartsNothing()
{
    Harness harness(m_document.get());
    // The field is filled, so no chooser opens, but there is no file to read. Start must give up
    // before the first request, and row 0 stays without a result instead of counting as failed.
    harness.image->setText(QDir(TestEnvironment::rootPath()).filePath(QStringLiteral("no such picture.png")));
    harness.startRun();
    QVERIFY(m_prompts->calls().isEmpty());
    QVERIFY(m_sim.server().requestLog().isEmpty());
    QVERIFY(harness.idle());
    QCOMPARE(Harness::score(harness.test(0)), int(TestDialog::Empty));
}

void TestTestDialog::cleanRunPassesAndSendsInOrder()
{
    Harness harness(m_document.get());
    harness.image->setText(m_png);
    harness.startRun();

    QVERIFY2(harness.withScore(TestDialog::Failed).isEmpty(), qPrintable(harness.failures()));
    // Together with the empty list of failures this shows that no row was left without a result.
    QCOMPARE(harness.withScore(TestDialog::Passed).size(), harness.testCount());
    for (int g = 0; g < harness.tree->topLevelItemCount(); ++g)
        QCOMPARE(Harness::score(harness.tree->topLevelItem(g)), int(TestDialog::Passed));
    QCOMPARE(harness.bar->maximum(), harness.testCount());
    QCOMPARE(harness.bar->value(), harness.bar->maximum());
    QVERIFY(harness.idle());
    // Comparing whole lists checks the number, the kind and the order of the requests at once, and
    // shows that nothing was sent in addition.
    QCOMPARE(loggedLines(m_sim.server()), cleanRunLines());

    SimServer &server = m_sim.server();
    const QJsonObject site = server.requests(kPost, QStringLiteral("api/locations/")).first().json().object();
    // Counted from 0, the path "api/locations/ab12" has "api", "locations" and "ab12", so section
    // 2 is the uid. The server hands it out, which is why the inserted object below must not
    // contain one.
    const QString siteUid = server.requests(kPut, QStringLiteral("api/locations/*")).first().apiPath().section('/', 2);
    QCOMPARE(server.requests(kPut, QStringLiteral("api/locations/*")).first().json().object().value("name").toString(),
             QStringLiteral("[Test]: Location ++"));
    QCOMPARE(site.value("name").toString(), QStringLiteral("[Test]: Location"));
    QVERIFY(!site.contains(QStringLiteral("uid")));

    const QJsonObject area = server.requests(kPost, QStringLiteral("api/sublocations/")).first().json().object();
    QCOMPARE(area.value("location_uid").toString(), siteUid);
    const QString areaUid = server.requests(kPut, QStringLiteral("api/sublocations/*")).first().apiPath().section('/', 2);

    const QJsonObject plan = server.requests(kPost, QStringLiteral("api/floorplans/")).first().json().object();
    QCOMPARE(plan.value("display_name").toString(), QStringLiteral("[Test]: Floor Plan 1"));
    QCOMPARE(plan.value("sublocation_uid").toString(), areaUid);
    // Searches the whole text of the body, so the check does not depend on which field carries the
    // name. The plan is sent under this name although the file on disk is called plan.png.
    QVERIFY(QJsonDocument(plan).toJson().contains("Unknown.PNG"));
    // The picture travels inside the JSON as base64 of the unchanged file bytes.
    QCOMPARE(plan.value("image").toObject().value("file").toString().toLatin1(), fileBytes(m_png).toBase64());
    QCOMPARE(server.requests(kPut, QStringLiteral("api/floorplans/*")).first().json().object().value("display_name").toString(),
             QStringLiteral("[Test]: Floor Plan 1++"));
    // The image test emptied the bytes before it asked: what the dialog holds came back from the server.
    QCOMPARE(server.requests(kGet, QStringLiteral("media/floorplans/*")).size(), 1);
    QCOMPARE(harness.dialog->imageForTests(), fileBytes(m_png));

    // Bridge and anchor are posted to the same route, the bridge first. Here and for the nodes
    // below, first() and last() therefore mean two different objects.
    const QList<SimRequest> anchors = server.requests(kPost, QStringLiteral("api/anchors/"));
    const QJsonObject bridge = anchors.first().json().object();
    QCOMPARE(bridge.value("name").toString(), QStringLiteral("[Test]: Bridge"));
    QVERIFY(QJsonDocument(bridge).toJson().contains("BRIDGE"));
    QVERIFY(QJsonDocument(bridge).toJson().contains(areaUid.toUtf8()));
    QCOMPARE(anchors.last().json().object().value("name").toString(), QStringLiteral("[Test]: Anchor"));

    const QList<SimRequest> nodes = server.requests(kPost, QStringLiteral("api/nodes/"));
    // Compared byte for byte, so an additional field such as a uid would be noticed. QJsonObject
    // writes its keys sorted, which keeps this text stable.
    QCOMPARE(nodes.first().body, QByteArray(R"({"mac_address":"ABCD00000001","name":"[Test]: Node","node_type":"WIN"})"));
    QCOMPARE(nodes.last().body, QByteArray(R"({"mac_address":"ABCD00000002","name":"[Test]: Node","node_type":"TO"})"));
    QCOMPARE(server.requests(kPut, QStringLiteral("api/nodes/*")).first().json().object().value("name").toString(),
             QStringLiteral("[Test]: Node 1"));
    const QJsonObject trackable = server.requests(kPut, QStringLiteral("api/track_obj/*")).first().json().object();
    QCOMPARE(trackable.value("name").toString(), QStringLiteral("[Test]: Trackable ++"));
    // A failed check in there leaves only that function, not this one, so the look for leftovers
    // below is still taken.
    checkSecondHalfBodies(server);
    QVERIFY2(testObjectsLeft().isEmpty(), qPrintable(testObjectsLeft().join(QLatin1Char(' '))));
}

void TestTestDialog::checkSecondHalfBodies(SimServer &server)
{
    const QString bridgeUid = uidOfPosted(server, QStringLiteral("api/anchors/"), 0);
    const QString anchorUid = uidOfPosted(server, QStringLiteral("api/anchors/"), 1);
    const QString trackableUid = uidOfPosted(server, QStringLiteral("api/track_obj/"), 0);
    const QString areaUid = uidOfPosted(server, QStringLiteral("api/sublocations/"), 0);
    // Checked first because an empty uid could match an equally empty field in a request, and the
    // comparisons below would then prove nothing.
    QVERIFY(!bridgeUid.isEmpty() && !anchorUid.isEmpty() && !trackableUid.isEmpty());

    QCOMPARE(server.requests(kPut, QStringLiteral("api/nodes/*")).last().json().object().value("name").toString(),
             QStringLiteral("[Test]: Node 2"));
    // The WIN node is used twice: first it is tied to the bridge, then, once that association has
    // been closed, to the anchor. Whole objects are compared, so the bodies may hold nothing
    // besides these two fields.
    const QList<SimRequest> opened = server.requests(kPost, QStringLiteral("api/anchor_assoc/"));
    QCOMPARE(opened.first().json().object(),
             (QJsonObject{{"mac_address", "ABCD00000001"}, {"win_uid", bridgeUid}}));
    QCOMPARE(opened.last().json().object(),
             (QJsonObject{{"mac_address", "ABCD00000001"}, {"win_uid", anchorUid}}));
    QCOMPARE(server.requests(kPost, QStringLiteral("api/track_assoc/")).first().json().object(),
             (QJsonObject{{"mac_address", "ABCD00000002"}, {"obj_uid", trackableUid}}));
    // Closing names only the anchor or the trackable; the node's address is not part of the body.
    QCOMPARE(server.requests(kPut, QStringLiteral("api/anchor_assoc/close")).first().json().object(),
             (QJsonObject{{"win_uid", bridgeUid}}));
    QCOMPARE(server.requests(kPut, QStringLiteral("api/track_assoc/close")).first().json().object(),
             (QJsonObject{{"obj_uid", trackableUid}}));

    const QJsonObject zone = server.requests(kPost, QStringLiteral("api/zones/")).first().json().object();
    QCOMPARE(zone.value("name").toString(), QStringLiteral("[Test]: Zone"));
    QCOMPARE(zone.value("sublocation_uid").toString(), areaUid);
    QCOMPARE(zone.value("zone_type_name").toString(), QStringLiteral("information"));
    QList<QPointF> points;
    for (const QJsonValue &point : zone.value("zone_geometry").toObject().value("positions").toArray())
        points << QPointF(point.toObject().value("x").toDouble(), point.toObject().value("y").toDouble());
    // The order of the corners counts as well. They go round a square with sides of 10000 centred
    // on the origin, starting at (-5000, 5000).
    QCOMPARE(points, (QList<QPointF>{{-5000, 5000}, {5000, 5000}, {5000, -5000}, {-5000, -5000}}));
    QCOMPARE(server.requests(kPut, QStringLiteral("api/zones/*")).first().json().object().value("name").toString(),
             QStringLiteral("[Test]: Zone 1"));

    const QJsonObject schedule = server.requests(kPost, QStringLiteral("api/tdoa/schedules/")).first().json().object();
    QCOMPARE(schedule.value("name").toString(), QStringLiteral("[Test]: Schedule"));
    // The same version as in the settings that init() gives to the project.
    QCOMPARE(schedule.value("tdoa_version").toInt(), 2);

    const QJsonObject layer =
        server.requests(kPost, QStringLiteral("api/location_service_coverage/")).first().json().object();
    QCOMPARE(layer.value("type").toString(), QStringLiteral("0D"));
    QCOMPARE(layer.value("geometry").toObject().value("radius").toInt(), 5000);
    // Comparing the compact text also fixes how the numbers are written, as 1000 and not as a
    // fraction, and excludes further fields in a point.
    QCOMPARE(QJsonDocument(layer.value("geometry").toObject().value("points").toArray()).toJson(QJsonDocument::Compact),
             QByteArray(R"([{"x":1000,"y":2000}])"));
    // The update has to change both parts of the geometry: the radius goes from 5000 to 4000 and
    // the single point from (1000, 2000) to (2, 3).
    const QJsonObject changed =
        server.requests(kPut, QStringLiteral("api/location_service_coverage/*")).first().json().object();
    QCOMPARE(changed.value("geometry").toObject().value("radius").toInt(), 4000);
    QCOMPARE(QJsonDocument(changed.value("geometry").toObject().value("points").toArray()).toJson(QJsonDocument::Compact),
             QByteArray(R"([{"x":2,"y":3}])"));

    QCOMPARE(server.requests(kPost, QStringLiteral("api/it_diagram_items/")).first().body,
             QByteArray(R"({"properties":{"name":"[Test]: IT Diagram item"}})"));
    // Settings are read twice and never written.
    QCOMPARE(server.requests(QString(), QStringLiteral("api/tdoa/settings/")).size(), 2);
    QVERIFY(server.requests(kPut, QStringLiteral("api/tdoa/settings/")).isEmpty());
    QVERIFY(server.requests(kPost, QStringLiteral("api/tdoa/settings/")).isEmpty());
}

// "[Test]:" objects and open associations the simulated server still holds.
QStringList TestTestDialog::testObjectsLeft()
{
    QStringList left;
    const auto &collections = m_sim.project().collections;
    for (auto it = collections.cbegin(); it != collections.cend(); ++it) {
        for (const QJsonObject &item : it.value()) {
            // Floor plans carry display_name instead of name. toString() takes its argument when
            // the field is missing or is not a string, so one expression serves both kinds of
            // object.
            const QString name = item.value("name").toString(item.value("display_name").toString());
            // IT diagram items keep their name one level down, under properties. Such an item is
            // reported with its collection and an empty name after the colon, while a node reads
            // "nodes:[Test]: Node".
            if (name.startsWith(kTestPrefix) || item.value("properties").toObject().value("name").toString().startsWith(kTestPrefix))
                left << it.key() + QLatin1Char(':') + name;
        }
    }
    for (const auto &association : m_sim.project().anchorAssociations) {
        // A closed association may stay in the project's list; only an open one counts as left
        // behind.
        if (association.open)
            left << QStringLiteral("open anchor association");
    }
    for (const auto &association : m_sim.project().trackableAssociations) {
        if (association.open)
            left << QStringLiteral("open trackable association");
    }
    return left;
}

void TestTestDialog::panesShowTheCapturedRecords()
{
    Harness harness(m_document.get());
    harness.image->setText(m_png);
    harness.startRun();

    harness.select(harness.test(4));
    const QString request = harness.request->toPlainText();
    const QStringList lines = request.split(QLatin1Char('\n'));
    QVERIFY(QRegularExpression(QStringLiteral("^ID:   \\d+$")).match(lines.value(0)).hasMatch());
    QCOMPARE(lines.value(1), QStringLiteral("Type: 2"));
    QCOMPARE(lines.value(2), QStringLiteral("Url:  http://127.0.0.1:%1").arg(m_sim.server().port()));
    QCOMPARE(lines.value(3), QStringLiteral("Path: api/locations/"));
    QCOMPARE(lines.value(4), QStringLiteral("Headers:"));
    int line = 5;
    QStringList headers;
    // The number of headers is not fixed, so the tabbed lines are counted and the data is expected
    // right after them. Beyond the last line value() gives an empty string, which ends the loop.
    while (lines.value(line).startsWith(QLatin1Char('\t')))
        headers << lines.value(line++);
    QCOMPARE(headers.size(), m_document->getHeaders().size());
    QVERIFY(headers.contains(QStringLiteral("\tX-User-Project: %1").arg(m_sim.projectUid())));
    QVERIFY(lines.value(line).startsWith(QStringLiteral("Data: {")));
    QVERIFY(request.contains(QStringLiteral("    \"name\": \"[Test]: Location\"")));

    const QString reply = harness.reply->toPlainText();
    // The line is there even when nothing went wrong, with no text behind the label.
    QVERIFY(reply.contains(QStringLiteral("\nError: \n")));
    const QString uid = uidOfPosted(m_sim.server(), QStringLiteral("api/locations/"), 0);
    QVERIFY(reply.contains(QStringLiteral("\"uid\": \"%1\"").arg(uid)));

    // The image reply carries no JSON: its data is empty.
    harness.select(harness.test(12));
    QVERIFY(harness.reply->toPlainText().endsWith(QStringLiteral("Data:  \n")));

    // Escaped double quotes show as apostrophes.
    QHash<QString, QVariant> record = harness.test(4)->data(0, TestDialog::RequestRole).toHash();
    // A record is made by hand and put into another row, because a clean run produces no escaped
    // quote. The body holds x\"y and the pane is expected to show x'y.
    record.insert(QStringLiteral("data"), QByteArray(R"({"a":"x\"y"})"));
    harness.test(3)->setData(0, TestDialog::RequestRole, record);
    harness.select(harness.test(3));
    QVERIFY(harness.request->toPlainText().contains(QStringLiteral("\"a\": \"x'y\"")));

    // A group row, or a test that captured nothing, empties both panes.
    harness.select(harness.group(QStringLiteral("Site")));
    QVERIFY(harness.request->toPlainText().isEmpty());
    QVERIFY(harness.reply->toPlainText().isEmpty());
}

void TestTestDialog::panesMaskTheToken()
{
    const QHash<QString, QVariant> headers = m_document->getHeaders();
    const QString token = headers.value(QStringLiteral("X-User-Token")).toString();
    // An empty token is contained in every text, so the checks below would fail for a reason that
    // has nothing to do with masking.
    QVERIFY(!token.isEmpty());
    Harness harness(m_document.get());
    // A request as the client records it, the token in its headers and in its body.
    harness.test(4)->setData(0, TestDialog::RequestRole,
                             QHash<QString, QVariant>{{"id", 7},
                                                      {"type", 2},
                                                      {"url", "http://127.0.0.1"},
                                                      {"path", "api/auth/refresh_token/"},
                                                      {"headers", headers},
                                                      {"data", QJsonDocument(QJsonObject{{"email", "a@b"},
                                                                                         {"token", token}})
                                                                   .toJson()}});
    // Here the token sits one level down, inside data, so masking only the top-level fields would
    // miss it.
    harness.test(4)->setData(0, TestDialog::ReplyRole,
                             QHash<QString, QVariant>{{"id", 7},
                                                      {"type", 2},
                                                      {"result", QJsonDocument(QJsonObject{{"data", QJsonObject{{"token", token}}}})
                                                                     .toJson()}});
    harness.select(harness.test(4));

    const QString request = harness.request->toPlainText();
    QVERIFY2(!request.contains(token), qPrintable(request));
    // The line breaks on both sides make sure that the whole value was replaced and no remainder
    // of the token follows the asterisks.
    QVERIFY2(request.contains(QStringLiteral("\n\tX-User-Token: ***\n")), qPrintable(request));
    QVERIFY(request.contains(QStringLiteral("    \"token\": \"***\"")));
    // What is not a secret stays readable.
    QVERIFY(request.contains(QStringLiteral("\tX-User-Email: %1").arg(headers.value("X-User-Email").toString())));
    QVERIFY(request.contains(QStringLiteral("    \"email\": \"a@b\"")));
    const QString reply = harness.reply->toPlainText();
    QVERIFY2(!reply.contains(token), qPrintable(reply));
    QVERIFY(reply.contains(QStringLiteral("\"token\": \"***\"")));
}

void TestTestDialog::groupScore_data()
{
    QTest::addColumn<QList<int>>("scores");
    QTest::addColumn<int>("group");
    // Rows without a result do not count as long as another row has one: failed, empty and passed
    // together give Mixed, while passed, passed and empty give Passed. Only when no row has a
    // result is the group Pending. The order of the rows makes no difference.
    QTest::newRow("passed and failed") << QList<int>{TestDialog::Passed, TestDialog::Failed} << int(TestDialog::Mixed);
    QTest::newRow("failed and passed") << QList<int>{TestDialog::Failed, TestDialog::Empty, TestDialog::Passed}
                                       << int(TestDialog::Mixed);
    QTest::newRow("all passed") << QList<int>{TestDialog::Passed, TestDialog::Passed, TestDialog::Empty}
                                << int(TestDialog::Passed);
    QTest::newRow("all failed") << QList<int>{TestDialog::Failed, TestDialog::Failed} << int(TestDialog::Failed);
    QTest::newRow("none with a result") << QList<int>{TestDialog::Empty, TestDialog::Empty} << int(TestDialog::Pending);
}

void TestTestDialog::groupScore()
{
    QFETCH(QList<int>, scores);
    QFETCH(int, group);
    Harness harness(m_document.get());
    QTreeWidgetItem *parent = harness.dialog->handleParent(QStringLiteral("Scores"));
    // Asking again for the same name must return the existing row and not add a second group.
    QCOMPARE(harness.dialog->handleParent(QStringLiteral("Scores")), parent);
    QTreeWidgetItem *last = nullptr;
    for (const int score : scores) {
        last = harness.dialog->appendItem(parent, QStringLiteral("test"), {});
        harness.dialog->setScore(last, TestDialog::eScore(score));
    }
    // Takes a test row and scores the group above it. For that reason the data rows must hold at
    // least one score; with none, last would still be null.
    harness.dialog->updateParent(last);
    QCOMPARE(Harness::score(parent), group);
}

void TestTestDialog::failedInsertFailsItsDependents_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QList<int>>("failed");
    QTest::addColumn<QStringList>("mixed");
    // What fails once there is no area: the insert itself (7), its update, and the tests of things
    // placed in an area, down to the deletions 55 to 58. Tests 29 and 33 are missing because a TO
    // association needs only a node and a trackable. Test 59 is missing because the site exists in
    // this case.
    const QList<int> withoutArea = {7,  8,  10, 11, 12, 14, 15, 16, 17, 28, 30, 31, 32, 35,
                                    36, 37, 45, 46, 47, 49, 50, 51, 55, 56, 57, 58};
    const QStringList mixed = {"Area", "Floorplan", "Anchor", "Association", "Zone", "Coverage", "IT Diagram Item"};
    // Without a site, the insert and update of the site (4 and 5) fail as well, and so does its
    // deletion (59). The parts are joined in ascending order, since withScore() returns its
    // numbers that way.
    QList<int> withoutSite = QList<int>{4, 5} + withoutArea + QList<int>{59};
    QTest::newRow("site") << QStringLiteral("api/locations/") << withoutSite << (QStringList{"Site"} + mixed);
    QTest::newRow("area") << QStringLiteral("api/sublocations/") << withoutArea << mixed;
}

void TestTestDialog::failedInsertFailsItsDependents()
{
    QFETCH(QString, route);
    QFETCH(QList<int>, failed);
    QFETCH(QStringList, mixed);
    m_sim.server().addFault(SimFault::withStatus(kPost, route, 500));
    Harness harness(m_document.get());
    harness.image->setText(m_png);
    harness.startRun();

    QCOMPARE(harness.withScore(TestDialog::Failed), failed);
    // No row may be left without a result: a refused insert does not end the run, and the tests
    // that need nothing from it still pass.
    QCOMPARE(harness.withScore(TestDialog::Passed).size() + failed.size(), harness.testCount());
    // The insert shows the server's refusal; the tests after it found no object and sent nothing.
    harness.select(harness.test(failed.first()));
    QVERIFY(QRegularExpression(QStringLiteral("\nError: \\S.*\n")).match(harness.reply->toPlainText()).hasMatch());
    // The first number is the refused insert, which did send its request, so it is left out here.
    for (const int order : failed.mid(1)) {
        harness.select(harness.test(order));
        QVERIFY2(harness.request->toPlainText().isEmpty(), qPrintable(QString::number(order)));
    }
    // One request means that the refused insert was not tried again.
    QCOMPARE(m_sim.server().requests(kPost, route).size(), 1);
    for (int g = 0; g < harness.tree->topLevelItemCount(); ++g) {
        const QTreeWidgetItem *group = harness.tree->topLevelItem(g);
        // Image is the one group that fails completely, because its single test needs the floor
        // plan. The mixed groups still have at least their read passing.
        const int expected = group->text(0) == QLatin1String("Image") ? TestDialog::Failed
                             : mixed.contains(group->text(0))       ? TestDialog::Mixed
                                                                    : TestDialog::Passed;
        QVERIFY2(Harness::score(group) == expected, qPrintable(group->text(0)));
    }
}

void TestTestDialog::oneFailingReadOrSetting_data()
{
    QTest::addColumn<bool>("withSettings");
    QTest::addColumn<QByteArray>("wsHost");
    QTest::addColumn<QList<int>>("failed");
    QTest::addColumn<QString>("message");
    // An empty wsHost leaves the server's own answer in place, and an empty message means that the
    // text of the error is not compared.
    QTest::newRow("no TDOA settings") << false << QByteArray() << QList<int>{38, 39} << QString();
    QTest::newRow("another stream host") << true << QByteArray(R"({"wsHost":"ws://elsewhere:9/api/wsstream/"})")
                                         << QList<int>{0}
                                         << QStringLiteral("Websocket host and server host have difference");
}

void TestTestDialog::oneFailingReadOrSetting()
{
    QFETCH(bool, withSettings);
    QFETCH(QByteArray, wsHost);
    QFETCH(QList<int>, failed);
    QFETCH(QString, message);
    m_sim.project().hasTdoaSettings = withSettings;
    if (!wsHost.isEmpty()) {
        // A fault with status 200 serves to replace the body of an otherwise successful answer.
        SimFault answer = SimFault::withStatus(kGet, QStringLiteral("api/wshost"), 200);
        answer.body = wsHost;
        m_sim.server().addFault(answer);
    }
    Harness harness(m_document.get());
    harness.image->setText(m_png);
    harness.startRun();

    QCOMPARE(harness.withScore(TestDialog::Failed), failed);
    QCOMPARE(harness.withScore(TestDialog::Passed).size() + failed.size(), harness.testCount());
    // The first failure is one warning; a second test that found no settings sent nothing.
    const QList<ApiError> errors = harness.runHandler(failed.first());
    QCOMPARE(errors.size(), 1);
    QCOMPARE(int(errors.first().getLevel()), int(ApiError::Warning));
    if (!message.isEmpty())
        QCOMPARE(errors.first().getMessage(), message);
    if (failed.size() > 1) {
        harness.select(harness.test(failed.last()));
        QVERIFY(harness.request->toPlainText().isEmpty());
        // One request comes from test 38 during the run and one from calling its handler again
        // above. Had test 39 sent one too, there would be three.
        QCOMPARE(m_sim.server().requests(kGet, QStringLiteral("api/tdoa/settings/")).size(), 2);
    }
    QVERIFY(testObjectsLeft().isEmpty());
}

void TestTestDialog::sweepsRemoveEarlierLeftovers()
{
    SimServer &server = m_sim.server();
    const QString project = m_sim.projectUid();
    // The leftovers probe the rule by which the sweeps choose. "[Test]: Old" and "[Test]:X",
    // without the space, must go; "[test]: lower" and "Test: plain" belong to somebody else and
    // must stay.
    server.addItem(project, QStringLiteral("locations"), QJsonObject{{"name", "[Test]: Old"}});
    server.addItem(project, QStringLiteral("locations"), QJsonObject{{"name", "[test]: lower"}});
    server.addItem(project, QStringLiteral("trackable_objects"), QJsonObject{{"name", "[Test]:X"}, {"type", "MOBILE"}});
    // The addresses differ from ABCD00000001 and ABCD00000002, which the run gives to its own
    // nodes.
    server.addItem(project, QStringLiteral("nodes"),
                   QJsonObject{{"name", "[Test]: Node"}, {"mac_address", "ABCD0000FFFF"}, {"node_type", "WIN"}});
    server.addItem(project, QStringLiteral("nodes"),
                   QJsonObject{{"name", "Test: plain"}, {"mac_address", "ABCD0000EEEE"}, {"node_type", "WIN"}});
    server.addItem(project, QStringLiteral("tdoa_schedules"), QJsonObject{{"name", "[Test]: Schedule 1"}});
    // Taken before the run, while the leftover is still the first node in the collection;
    // afterwards its uid could no longer be looked up.
    const QString leftoverNode = m_sim.project().collections.value(QStringLiteral("nodes")).first().value("uid").toString();
    Harness harness(m_document.get());
    harness.image->setText(m_png);
    harness.startRun();

    QVERIFY2(harness.withScore(TestDialog::Failed).isEmpty(), qPrintable(harness.failures()));
    QVERIFY2(testObjectsLeft().isEmpty(), qPrintable(testObjectsLeft().join(QLatin1Char(' '))));
    QStringList names;
    for (const QString &collection : {"locations", "nodes"}) {
        for (const QJsonObject &item : m_sim.project().collections.value(collection))
            names << item.value("name").toString();
    }
    QVERIFY(names.contains(QStringLiteral("[test]: lower")));
    QVERIFY(names.contains(QStringLiteral("Test: plain")));
    // Both node deletes sweep: the leftover is asked for twice, the second time in vain.
    QCOMPARE(server.requests(QStringLiteral("DELETE"), QStringLiteral("api/nodes/") + leftoverNode).size(), 2);
    // The sweeps do not show in the tests' panes.
    for (const int order : {43, 52, 53, 54, 59}) {
        harness.select(harness.test(order));
        QCOMPARE(harness.request->toPlainText().count(QStringLiteral("\nPath: ")), 1);
        QVERIFY(!harness.request->toPlainText().contains(leftoverNode));
    }
}

void TestTestDialog::readWithAnUnparsableElementFails()
{
    m_sim.server().addItem(m_sim.projectUid(), QStringLiteral("locations"), QJsonObject{{"name", "Depot"}});
    SimFault answer = SimFault::withStatus(kGet, QStringLiteral("api/locations/"), 200);
    // The first element is a proper site, the second a bare number. One good element must not save
    // the read: the handler reports a single error for the whole answer.
    answer.body = R"({"locations":[{"uid":"a1","name":"Depot"}, 7]})";
    m_sim.server().addFault(answer);
    Harness harness(m_document.get());
    const QList<ApiError> errors = harness.runHandler(3);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().getMessage(), QStringLiteral("Parse error"));
    QCOMPARE(int(errors.first().getLevel()), 1);
}

void TestTestDialog::imageWithoutUrlFailsAfterItsWait()
{
    SimFault answer = SimFault::withStatus(kPost, QStringLiteral("api/floorplans/"), 201);
    // The insert of the floor plan succeeds, but the answer names no image, so the image test has
    // nothing to fetch.
    answer.body = R"({"uid":"plan-1","display_name":"[Test]: Floor Plan 1"})";
    m_sim.server().addFault(answer);
    Harness harness(m_document.get());
    harness.image->setText(m_png);
    // Start normally loads the file. The handlers are called directly here, so it has to be done
    // by hand before the floor plan is inserted.
    QVERIFY(harness.dialog->readImage());
    // Site, area and floor plan, in this order, as each of them needs the one before it.
    for (const int order : {4, 7, 10})
        QVERIFY(harness.runHandler(order).isEmpty());
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(harness.runHandler(12).size(), 1);
    // The test waits about three seconds for an image before it gives up; the limit lies 100 ms
    // lower to allow for inexact timers. The bytes loaded above must be gone afterwards, or the
    // old picture could pass for a received one.
    QVERIFY2(clock.elapsed() >= 2900, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(harness.dialog->imageForTests().isEmpty());
}

void TestTestDialog::cancelEndsTheRun()
{
    // The first POST to this route is the insert of the bridge, test 14. The ten seconds keep the
    // run waiting there while the action works on the buttons.
    m_sim.server().addFault(SimFault::delay(kPost, QStringLiteral("api/anchors/"), 10000));
    Harness harness(m_document.get());
    harness.dialog->show();
    harness.image->setText(m_png);
    bool stayedOpen = false;
    bool cancelOffered = false;
    QElapsedTimer clock;
    OnRequest onBridge(m_sim.server(), kPost, QStringLiteral("api/anchors/"), [&] {
        // Three ways to close a dialog, and during a run none of them may have an effect. The
        // results are stored in variables and checked after the run.
        QTest::keyClick(harness.dialog.get(), Qt::Key_Escape);
        harness.dialog->close();
        harness.dialog->reject();
        stayedOpen = harness.dialog->isVisible() && !harness.close->isVisibleTo(harness.dialog.get());
        // Cancel is not offered until the run has been stopped, so Stop has to be clicked first.
        QTest::mouseClick(harness.stop, Qt::LeftButton);
        cancelOffered = harness.cancel->isVisibleTo(harness.dialog.get());
        clock.start();
        QTest::mouseClick(harness.cancel, Qt::LeftButton);
    });
    harness.startRun();

    QVERIFY(stayedOpen);
    QVERIFY(cancelOffered);
    // Far less than the ten seconds of the delay: cancelling has to abandon the request under way
    // and not wait for its answer. The abandoned test counts as failed, those after it keep no
    // result.
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(Harness::score(harness.test(14)), int(TestDialog::Failed));
    for (int order = 15; order < harness.testCount(); ++order)
        QCOMPARE(Harness::score(harness.test(order)), int(TestDialog::Empty));
    QCOMPARE(m_sim.server().requests(QString(), QStringLiteral("api/track_obj/*")).size(), 0);
    QVERIFY(harness.idle());
    // After the run the dialog closes again.
    QTest::keyClick(harness.dialog.get(), Qt::Key_Escape);
    QVERIFY(!harness.dialog->isVisible());
}

// The server ends the session in the middle of the run: every later request would be
// refused, so the run stops at the refused test, leaves the rest unrun and says why once.
void TestTestDialog::endedSessionEndsTheRun()
{
    Harness harness(m_document.get());
    harness.dialog->show();
    harness.image->setText(m_png);
    OnRequest onBridge(m_sim.server(), kPost, QStringLiteral("api/anchors/"), [&] {
        // Added after the server has received the bridge's insert but before it answers, so this
        // very request is the first to be refused. The fault covers every route, including those
        // used to repair the log-in.
        m_sim.server().addFault(SimFault::withStatus(QString(), QStringLiteral("*"), 401));
    });
    // A single answer is prepared, and the check below expects exactly one message box.
    m_prompts->answerMessage(QMessageBox::Ok);
    harness.startRun();

    const QList<int> failed = harness.withScore(TestDialog::Failed);
    QCOMPARE(failed.size(), 1);
    for (int order = failed.first() + 1; order < harness.testCount(); ++order)
        QCOMPARE(Harness::score(harness.test(order)), int(TestDialog::Empty));
    QCOMPARE(m_prompts->calls().size(), 1);
    QVERIFY2(m_prompts->calls().at(0).text.contains("Log in again"), qPrintable(m_prompts->calls().at(0).text));
    // Nothing but the repair of the log-in followed the refused request.
    const QList<SimRequest> log = m_sim.server().requestLog();
    int refused = -1;
    // Finds the refused insert in the log. What comes after it may only go to paths with "auth" in
    // them; a request of a later test would show that the run went on.
    for (int i = 0; i < log.size() && refused < 0; ++i) {
        if (log.at(i).method == kPost && log.at(i).path.endsWith(QStringLiteral("api/anchors/")))
            refused = i;
    }
    QVERIFY(refused >= 0);
    for (int i = refused + 1; i < log.size(); ++i)
        QVERIFY2(log.at(i).path.contains(QStringLiteral("auth")), qPrintable(log.at(i).path));
    QVERIFY(harness.idle());
}

void TestTestDialog::stopHoldsTheRun_data()
{
    QTest::addColumn<bool>("resume");
    QTest::newRow("continue") << true;
    QTest::newRow("cancel") << false;
}

void TestTestDialog::stopHoldsTheRun()
{
    QFETCH(bool, resume);
    // The answer takes 300 ms, so Stop is clicked while test 13 is still waiting for it. That test
    // may finish and pass; the run has to hold before test 14.
    m_sim.server().addFault(SimFault::delay(kGet, QStringLiteral("api/anchors/"), 300));
    Harness harness(m_document.get());
    harness.dialog->show();
    harness.image->setText(m_png);
    int heldRequests = -1;
    int laterRequests = -1;
    OnRequest onAnchors(m_sim.server(), kGet, QStringLiteral("api/anchors/"), [&] {
        QTest::mouseClick(harness.stop, Qt::LeftButton);
        // The request being handled is already in the log and therefore included in this number.
        heldRequests = m_sim.server().requestLog().size();
        // The answer arrives after 300 ms, which leaves about 900 ms in which a run that did not
        // hold would send its next request. The timer is tied to the dialog and works from the
        // event loop that the held run keeps going.
        QTimer::singleShot(1200, harness.dialog.get(), [&] {
            laterRequests = m_sim.server().requestLog().size();
            QTest::mouseClick(resume ? harness.resume : harness.cancel, Qt::LeftButton);
        });
    });
    harness.startRun();

    QCOMPARE(laterRequests, heldRequests);
    QCOMPARE(Harness::score(harness.test(13)), int(TestDialog::Passed));
    if (resume) {
        QCOMPARE(harness.withScore(TestDialog::Passed).size(), harness.testCount());
    } else {
        for (int order = 14; order < harness.testCount(); ++order)
            QCOMPARE(Harness::score(harness.test(order)), int(TestDialog::Empty));
        // Cancelling a held run sends nothing more, not even to remove the objects made so far;
        // init() clears them before the next test.
        QCOMPARE(m_sim.server().requestLog().size(), heldRequests);
    }
    QVERIFY(harness.idle());
}

void TestTestDialog::secondRunStartsFromTheFirst()
{
    Harness harness(m_document.get());
    harness.image->setText(m_png);
    harness.startRun();
    // Remembered in order to tell the records of the two runs apart by their request ids.
    const int firstNodeRequest = harness.test(24)->data(0, TestDialog::RequestRole).toHash().value("id").toInt();
    const int sites = m_sim.project().collections.value(QStringLiteral("locations")).size();

    int shownDuringRun = 0;
    // The first POST to this route is test 14, so at this moment the second run has not yet
    // reached test 24. Its row must still show the record of the first run: a new start does not
    // wipe the old records, they are replaced one by one.
    OnRequest onAnchors(m_sim.server(), kPost, QStringLiteral("api/anchors/"), [&] {
        harness.select(harness.test(24));
        shownDuringRun = QRegularExpression(QStringLiteral("^ID:   (\\d+)"))
                             .match(harness.request->toPlainText())
                             .captured(1)
                             .toInt();
    });
    // Needed for two reasons. The first run's POST is still in the log and would set off the
    // action at the first request of the second run, and the comparison with cleanRunLines() below
    // expects the requests of one run.
    m_sim.server().clearRequestLog();
    harness.startRun();

    QCOMPARE(shownDuringRun, firstNodeRequest);
    QCOMPARE(harness.withScore(TestDialog::Passed).size(), harness.testCount());
    QVERIFY(harness.test(24)->data(0, TestDialog::RequestRole).toHash().value("id").toInt() > firstNodeRequest);
    // The first run took its site off the server again, and so did the second.
    QCOMPARE(m_sim.project().collections.value(QStringLiteral("locations")).size(), sites);
    QCOMPARE(loggedLines(m_sim.server()), cleanRunLines());
    QVERIFY(testObjectsLeft().isEmpty());
}

void TestTestDialog::settingsComeBack()
{
    QRect geometry;
    {
        // The inner block destroys the first dialog, so its settings have to be stored by then
        // although it was never dismissed by a button.
        Harness harness(m_document.get());
        harness.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(harness.dialog.get()));
        harness.dialog->resize(900, 600);
        harness.image->setText(m_png);
        geometry = harness.dialog->geometry();
    }
    Harness again(m_document.get());
    QCOMPARE(again.image->text(), m_png);
    // Only the size is compared, as the window system may place the second window elsewhere.
    QCOMPARE(again.dialog->size(), geometry.size());
    // A path entered in the field belongs to the dialog's own settings and must not change the
    // preferred picture folder.
    QVERIFY(!VornSetting::getInstance()->contains(QStringLiteral("image_dir")));
}

void TestTestDialog::screenshot()
{
    const QString folder = shotsFolder();
    bool skipped = false;
    // The virtual screen has to hold the dialog at the 1168 x 1600 that shoot() gives it. The name
    // of the slot is passed as text, so renaming it in ScreenChecks means changing it here as
    // well.
    const QString failure = runScreenCheck(QSize(1400, 1700), QStringLiteral("afterRuns"), folder, &skipped);
    if (skipped)
        QSKIP(qPrintable(failure));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // The pictures were written by the child process; loading them here shows that they arrived in
    // the folder and are readable.
    for (const char *name : {"test_dialog_clean.png", "test_dialog_site_fault.png", "test_dialog_area_fault.png"})
        QVERIFY(!QImage(QDir(folder).filePath(QLatin1String(name))).isNull());
}

void TestTestDialog::framedOnASmallScreen()
{
    bool skipped = false;
    const QString failure =
        runScreenCheck(QSize(1366, 768), QStringLiteral("framedOnASmallScreen"), shotsFolder(), &skipped, true);
    if (skipped)
        QSKIP(qPrintable(failure));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

namespace {
// Entry point of the child process; the arguments passed on tell which slot of ScreenChecks to
// run.
int runChecks(const QString &arguments)
{
    ScreenChecks checks;
    return runScreenChecks(checks, arguments);
}
} // namespace

// Supplies main() for both roles, the normal test program and the child process that goes to
// runChecks(). The moc file has to be included after it because the classes with Q_OBJECT are
// defined in this source file and not in a header.
MORVANDE_TEST_MAIN_WITH_CHILD(TestTestDialog, runChecks)
#include "tst_testdialog.moc"
