/*
 * Opens the about window against a simulated server and checks what it shows, what it asks for and
 * what it copies. The About helper holds the window and pointers to its parts; a test either calls
 * run, which goes through the modal exec and looks inside from a timer, or shows the window and
 * calls reset itself. One server is started for the class, and before each test its faults and
 * request log are cleared and a fresh server document is made, so package requests are counted
 * from zero. Tests add a fault first to shape the next answer, then compare the table, the
 * clipboard and the request count.
 */
#include "app/aboutdialog.h"
#include "app/euladialog.h"
#include "document/document.h"
#include "project/projecttokendialog.h"
#include "simserver/simserver.h"
#include "support/contextmenu.h"
#include "support/dialogdriver.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCommandLinkButton>
#include <QDate>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QString kPackagesPath = QStringLiteral("api/packages.json");
const QString kNotAvailable = QStringLiteral("Information is not available...");

// The kind of document makeDocument hands out: no document at all, one bound to the server but not
// loaded from it, or one marked as loaded from the server.
enum class Project { None, File, Server };

using Rows = QList<QStringList>;

// The about window as a person sees it, with its parts found by name.
struct About
{
    // The pointers belong to the dialog and are good only as long as this object lives. The
    // strings must equal the object names letter for letter, spelling included.
    explicit About(Document *document)
        : dialog(nullptr, document)
    {
        table = child<QTableWidget>(&dialog, "table_componetns");
        busy = child<QProgressBar>(&dialog, "progressBar");
        notAvailable = child<QLabel>(&dialog, "label_available");
        host = child<QLabel>(&dialog, "field_hostname");
        copy = child<QToolButton>(&dialog, "button_copy");
        // The button has no name of its own here; it is taken from the button box by its standard
        // role, which gives null if the box has no Reset.
        resetButton = child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Reset);
        resetAction = child<QAction>(&dialog, "action_reset");
    }

    // Opens the window as the about command does; once it is up and no longer busy (the
    // packages have come), inside looks at the window, then the window is closed.
    int run(const std::function<void()> &inside)
    {
        // exec blocks until the window closes, so the look inside has to come from a timer that
        // the dialog's own event loop serves.
        QTimer poll;
        poll.setInterval(5);
        QElapsedTimer clock;
        clock.start();
        bool looked = false;
        QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
            // With another modal window on top, such as a message box, the dialog is not the
            // active modal widget and does not count as ready.
            const bool ready = QApplication::activeModalWidget() == &dialog && !busy->isVisible();
            // Until the window is ready, a tick just waits for the next one. After ten seconds it
            // falls through and closes the window without looking, so a test fails instead of
            // hanging.
            if (!ready && clock.elapsed() < 10000)
                return;
            // Stopped before the callback runs: inside may spin the event loop itself, for a
            // context menu say, and another tick would then enter it a second time.
            poll.stop();
            if (ready) {
                looked = true;
                inside();
            }
            dialog.reject();
        });
        poll.start();
        const int result = dialog.exec();
        if (!looked)
            qWarning("the about window never came up modal and ready");
        // -1 is neither Rejected (0) nor Accepted (1), so a caller comparing the result fails when
        // inside was never run.
        return looked ? result : -1;
    }

    // The cells' texts in the table's current row order, so a sorted table gives sorted rows.
    Rows rows() const
    {
        Rows shown;
        for (int row = 0; row < table->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < table->columnCount(); ++column)
                cells << (table->item(row, column) ? table->item(row, column)->text() : QStringLiteral("<none>"));
            shown << cells;
        }
        return shown;
    }

    // The clipboard is emptied first, so a button that copies nothing gives an empty text and not
    // what an earlier copy left there.
    QString copied()
    {
        QApplication::clipboard()->clear();
        QTest::mouseClick(copy, Qt::LeftButton);
        return QApplication::clipboard()->text();
    }

    AboutDialog dialog;
    QTableWidget *table = nullptr;
    QProgressBar *busy = nullptr;
    QLabel *notAvailable = nullptr;
    QLabel *host = nullptr;
    QToolButton *copy = nullptr;
    QPushButton *resetButton = nullptr;
    QAction *resetAction = nullptr;
};

// Replaces the answer to the packages request with the given body. The status defaults to 200, so
// a wrong body can also arrive as a success.
SimFault answerWith(const QByteArray &body, int status = 200)
{
    SimFault fault = SimFault::withStatus(QStringLiteral("GET"), kPackagesPath, status);
    fault.body = body;
    return fault;
}

} // namespace

// Lets a SimFault travel in a QVariant, which the data table's column needs. It specialises a Qt
// template and so must stand outside the anonymous namespace.
Q_DECLARE_METATYPE(SimFault)

class TestAboutDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void showsTheApplication();
    void listsTheServersPackages();
    void answersWithoutPackagesGiveAnEmptyTable_data();
    void answersWithoutPackagesGiveAnEmptyTable();
    void copyFollowsTheSortOrder();
    void resetAsksAgain_data();
    void resetAsksAgain();
    void withoutAServerProjectNothingIsAsked_data();
    void withoutAServerProjectNothingIsAsked();
    void closedWhileAskingStaysClosed();
    void endedSessionAsksForTheLogInFirst();
    void contextMenu();
    void eulaShowsTheAgreement();

private:
    int packageRequests();
    std::unique_ptr<Document> makeDocument(Project project) const;

    // Declared before the document, so the document is destroyed first, while the server it is
    // bound to still exists.
    SimFixture m_sim;
    std::unique_ptr<Document> m_document;
};

void TestAboutDialog::initTestCase()
{
    // When this fails, Qt Test runs none of the test functions.
    QVERIFY(m_sim.start());
}

void TestAboutDialog::init()
{
    // Runs before each test function and each data row, so a fault left unused by one test cannot
    // shape the answer in the next.
    m_sim.server().clearFaults();
    m_sim.server().clearRequestLog();
    m_document = makeDocument(Project::Server);
}

int TestAboutDialog::packageRequests()
{
    // Counts only GETs of the packages path; other requests a document makes do not disturb the
    // tests.
    return m_sim.server().requests(QStringLiteral("GET"), kPackagesPath).size();
}

std::unique_ptr<Document> TestAboutDialog::makeDocument(Project project) const
{
    if (project == Project::None)
        return nullptr;
    auto document = std::make_unique<Document>();
    m_sim.bindDocument(document.get());
    if (project == Project::Server)
        document->setLoadFromServer();
    return document;
}

void TestAboutDialog::showsTheApplication()
{
    About about(nullptr);
    QCOMPARE(about.dialog.windowTitle(), QStringLiteral("About Morvande"));
    QCOMPARE(child<QLabel>(&about.dialog, "label_product")->text(), QStringLiteral("Morvande 2.8.6"));
    QCOMPARE(child<QLabel>(&about.dialog, "label_company")->text(), QStringLiteral("Kelstane Positioning"));
    // The year is compared with today's, so a year written into the label would fail once the
    // calendar turns.
    QVERIFY(child<QLabel>(&about.dialog, "label_copyright")->text().contains(QString::number(QDate::currentDate().year())));
    auto *domain = child<QLabel>(&about.dialog, "label_domain");
    QCOMPARE(domain->text(), QStringLiteral("<a href=\"kelstane.example\">kelstane.example</a>"));
    // Without this a click on the link would only emit a signal and open nothing.
    QVERIFY(domain->openExternalLinks());
    QVERIFY(domain->textInteractionFlags() & Qt::LinksAccessibleByMouse);
    QVERIFY(domain->textInteractionFlags() & Qt::LinksAccessibleByKeyboard);
    QVERIFY(!child<QLabel>(&about.dialog, "label")->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(!(about.dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
}

void TestAboutDialog::listsTheServersPackages()
{
    // One entry for each case: complete, empty name, a number where a text belongs, and no name.
    // The two without a name are left out, and the number 3 becomes an empty cell, so two rows
    // remain.
    SimFault answer = answerWith(R"({"packages": [
        {"name": "location-server", "installed": "4.2.0", "avail_stable": "4.2.1"},
        {"name": "", "installed": "1.0", "avail_stable": "1.1"},
        {"name": "firmware-store", "installed": 3, "avail_stable": "0.9.4"},
        {"installed": "7.7"}
    ]})");
    // Long enough for the 5 ms timer below to catch the busy state many times over.
    answer.delayMs = 300;
    m_sim.server().addFault(answer);
    About about(m_document.get());
    // Asked with isHidden because the window is not shown yet: isVisible would be false for any
    // child, hidden or not.
    QVERIFY(about.busy->isHidden());
    QVERIFY(about.notAvailable->isHidden());
    QVERIFY(about.resetButton->isEnabled());
    // The host's name; the address with its scheme and port is in the tip.
    QCOMPARE(about.host->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(about.host->toolTip(), m_sim.url());

    // While the answer is on its way the window is up, modal, with the busy indicator running.
    // Looked at as often as the event loop allows: a fixed moment may fall before the window is
    // up or after the answer on a busy machine.
    bool busyWhileAsking = false;
    QTimer look;
    look.setInterval(5);
    QObject::connect(&look, &QTimer::timeout, &about.dialog, [&] {
        // Once seen, the state stays true; later ticks, when the indicator is gone, cannot undo
        // it.
        busyWhileAsking = busyWhileAsking
                          || (QApplication::activeModalWidget() == &about.dialog && about.busy->isVisible()
                              && packageRequests() == 1);
    });
    look.start();
    // Starts as true so that the check below also fails if the callback never runs.
    bool busyOnceAnswered = true;
    const int result = about.run([&] { busyOnceAnswered = about.busy->isVisible(); });
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(busyWhileAsking);
    QVERIFY(!busyOnceAnswered);
    QCOMPARE(packageRequests(), 1);
    // Sorted by name, as the header shows.
    QCOMPARE(about.rows(), (Rows{{"firmware-store", "", "0.9.4"}, {"location-server", "4.2.0", "4.2.1"}}));
    // The exact set of flags: a cell can be selected, but it lacks the editable flag.
    QCOMPARE(about.table->item(0, 0)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);

    // Host line, blank line, header, then rows numbered from 1 and separated by tabs. The empty
    // installed version of the first row leaves two tabs side by side.
    QCOMPARE(about.copied(), QStringLiteral("Host name:\t127.0.0.1")
                                 + "\n\n#\tName\tInstalled\tAvailable"
                                   "\n1\tfirmware-store\t\t0.9.4"
                                   "\n2\tlocation-server\t4.2.0\t4.2.1");
}

void TestAboutDialog::answersWithoutPackagesGiveAnEmptyTable_data()
{
    QTest::addColumn<SimFault>("fault");
    // The rows go from the outside in: status, body, top-level type, type of "packages", type of
    // its elements. Several carry a real package name, so a reader too lenient about the shape
    // would show a row.
    QTest::newRow("status 500") << answerWith(R"({"error": "Internal"})", 500);
    QTest::newRow("malformed body") << SimFault::malformed(QStringLiteral("GET"), kPackagesPath);
    QTest::newRow("an array") << answerWith(R"([{"name": "location-server"}])");
    QTest::newRow("a number") << answerWith("42");
    QTest::newRow("packages is an object") << answerWith(R"({"packages": {"name": "location-server"}})");
    QTest::newRow("packages is a text") << answerWith(R"({"packages": "location-server"})");
    QTest::newRow("elements are not objects") << answerWith(R"({"packages": ["location-server", 3, null]})");
}

void TestAboutDialog::answersWithoutPackagesGiveAnEmptyTable()
{
    QFETCH(SimFault, fault);
    About about(m_document.get());
    about.dialog.show();
    // Called directly, without exec. The table is filled by the time reset returns, so the next
    // line needs no wait.
    about.dialog.reset(); // the packages of the simulated server
    QCOMPARE(about.table->rowCount(), 2);

    m_sim.server().addFault(fault);
    QTest::mouseClick(about.resetButton, Qt::LeftButton);
    // One request from the direct reset and one from the click.
    QCOMPARE(packageRequests(), 2);
    QCOMPARE(about.table->rowCount(), 0);
    QVERIFY(about.busy->isHidden());
    QVERIFY(about.notAvailable->isHidden());
    // No message box came up over the window.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    // The header is still copied when the table is empty; the "not available" note belongs to
    // windows without a server project.
    QCOMPARE(about.copied(), QStringLiteral("Host name:\t127.0.0.1\n\n#\tName\tInstalled\tAvailable"));
}

void TestAboutDialog::copyFollowsTheSortOrder()
{
    About about(m_document.get());
    about.dialog.show();
    about.dialog.reset();
    const QString header = "Host name:\t127.0.0.1\n\n#\tName\tInstalled\tAvailable";
    QCOMPARE(about.copied(), header + "\n1\tlocation-server\t4.2.0\t4.2.1\n2\tmorvande-simserver\t2.8.6\t2.8.6");

    // A click on the "Installed" header sorts by it, ascending; a second click descending.
    QHeaderView *columns = about.table->horizontalHeader();
    // Column 1 is "Installed". The point lies 5 pixels inside its left edge, in viewport
    // coordinates, which is where the click below is sent.
    const QPoint installed(columns->sectionViewportPosition(1) + 5, columns->height() / 2);
    QTest::mouseClick(columns->viewport(), Qt::LeftButton, Qt::NoModifier, installed);
    QCOMPARE(columns->sortIndicatorSection(), 1);
    // By name location-server comes first, by installed version 2.8.6 comes before 4.2.0. The two
    // orders differ, so a copy that ignored the sorting would be noticed.
    const QString ascending = header + "\n1\tmorvande-simserver\t2.8.6\t2.8.6\n2\tlocation-server\t4.2.0\t4.2.1";
    const QString descending = header + "\n1\tlocation-server\t4.2.0\t4.2.1\n2\tmorvande-simserver\t2.8.6\t2.8.6";
    // Read from the sort indicator at each call, so the text must agree with the arrow whichever
    // direction a click gives.
    const auto expected = [&] {
        return columns->sortIndicatorOrder() == Qt::AscendingOrder ? ascending : descending;
    };
    QCOMPARE(about.copied(), expected());
    const Qt::SortOrder order = columns->sortIndicatorOrder();
    QTest::mouseClick(columns->viewport(), Qt::LeftButton, Qt::NoModifier, installed);
    QVERIFY(columns->sortIndicatorOrder() != order);
    QCOMPARE(about.copied(), expected());
}

void TestAboutDialog::resetAsksAgain_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Reset button") << "button";
    QTest::newRow("F5") << "key";
}

void TestAboutDialog::resetAsksAgain()
{
    QFETCH(QString, how);
    About about(m_document.get());
    about.dialog.show();
    // A key shortcut works only in the active window, so the F5 row needs the window activated
    // before the key is sent.
    QApplication::setActiveWindow(&about.dialog);
    QVERIFY(QTest::qWaitForWindowActive(&about.dialog));
    about.dialog.reset();
    QCOMPARE(about.table->rowCount(), 2);

    // A package the first answer did not have: the single row shows that the table was replaced,
    // not added to. The missing "avail_stable" gives an empty cell.
    m_sim.server().addFault(answerWith(R"({"packages": [{"name": "sync-daemon", "installed": "1.0.2"}]})"));
    if (how == "button")
        QTest::mouseClick(about.resetButton, Qt::LeftButton);
    else
        QTest::keyClick(about.table, Qt::Key_F5);
    QCOMPARE(packageRequests(), 2);
    QCOMPARE(about.rows(), (Rows{{"sync-daemon", "1.0.2", ""}}));
}

void TestAboutDialog::withoutAServerProjectNothingIsAsked_data()
{
    // The enum travels as an int, which needs no metatype declaration, and is cast back in the
    // test.
    QTest::addColumn<int>("project");
    QTest::addColumn<QString>("host");
    QTest::newRow("no document") << int(Project::None) << "";
    QTest::newRow("file project") << int(Project::File) << "server";
}

void TestAboutDialog::withoutAServerProjectNothingIsAsked()
{
    QFETCH(int, project);
    QFETCH(QString, host);
    const std::unique_ptr<Document> document = makeDocument(Project(project));
    // The host column only says whether a host is expected: any text there stands for the loopback
    // address. A file project still shows its server's host.
    const QString shownHost = host.isEmpty() ? QString() : QStringLiteral("127.0.0.1");

    About about(document.get());
    QCOMPARE(about.host->text(), shownHost);
    QVERIFY(!about.resetButton->isEnabled());
    QVERIFY(about.busy->isHidden());

    // Tries the key, the action and the context menu in turn; the count after the window has
    // closed shows that none of them reached the server. A failing QVERIFY in here leaves only the
    // lambda, and run still closes the window.
    const int result = about.run([&] {
        QVERIFY(about.notAvailable->isVisible());
        QApplication::setActiveWindow(&about.dialog);
        QTest::keyClick(&about.dialog, Qt::Key_F5);
        about.resetAction->trigger();
        const QList<MenuEntry> entries = runContextMenu(&about.dialog, QPoint(20, 20), QStringLiteral("Reset"));
        QVERIFY(entryTexts(entries).contains(QStringLiteral("Reset")));
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(packageRequests(), 0);
    QCOMPARE(about.table->rowCount(), 0);
    // Without a server project the note stands where the header and rows would be.
    QCOMPARE(about.copied(), "Host name:\t" + shownHost + "\n\n" + kNotAvailable);
}

// Input waits while the packages are asked for, but the window can still be closed by the
// application (on quit, say); it then stays closed instead of entering its modal loop.
void TestAboutDialog::closedWhileAskingStaysClosed()
{
    m_sim.server().addFault(SimFault::delay(QStringLiteral("GET"), kPackagesPath, 300));
    About about(m_document.get());
    // 50 ms falls inside the 300 ms delay, so the window is rejected while the answer is pending;
    // 800 ms falls after it. If exec has returned by then, the later timer has not fired and
    // reopened stays false.
    QTimer::singleShot(50, &about.dialog, [&] { about.dialog.reject(); });
    // Once the answer is in, a window that came back is closed again, so the test goes on.
    bool reopened = false;
    QTimer::singleShot(800, &about.dialog, [&] {
        reopened = about.dialog.isVisible();
        about.dialog.reject();
    });
    QCOMPARE(about.dialog.exec(), int(QDialog::Rejected));
    QVERIFY(!reopened);
    QVERIFY(!about.dialog.isVisible());
    // Closing did not drop the answer: both packages are in the table.
    QCOMPARE(about.table->rowCount(), 2);
}

// On a session the server ended, the window asks for the log-in before it asks for the
// packages, as every command that talks to the server does; declined, it asks the server
// nothing and says why where the table's note goes.
void TestAboutDialog::endedSessionAsksForTheLogInFirst()
{
    // A server of its own: ending its sessions leaves the other tests' log-in alone.
    SimFixture sim;
    QVERIFY(sim.start());
    Document document;
    sim.bindDocument(&document);
    document.setLoadFromServer();
    QVERIFY(document.openWebSocket());
    QVERIFY(sim.waitForOwnStream(&document));
    sim.server().endSessions();
    // The document learns of the ended session through the event loop, so this polls for up to ten
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(document.isSessionEnded(), 10000);
    // Cleared after the session has ended, so the check further down sees only what the window
    // itself asks for.
    sim.server().clearRequestLog();

    QString asked;
    ModalScript script;
    // Set up before the window runs, because the log-in dialog blocks until it is answered.
    // Rejecting it declines the log-in.
    script.on<ProjectTokenDialog>([&](ProjectTokenDialog *dialog) {
        asked = dialog->windowTitle();
        dialog->reject();
    });
    About about(&document);
    const int result = about.run([] {});
    QCOMPARE(script.pending(), 0);
    QCOMPARE(asked, QStringLiteral("Log in again"));
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(sim.server().requests(QStringLiteral("GET"), kPackagesPath).isEmpty());
    QCOMPARE(about.table->rowCount(), 0);
    // The window is closed again by now, so isVisible would be false; isVisibleTo tells whether
    // the label would show with its window.
    QVERIFY(about.notAvailable->isVisibleTo(&about.dialog));
    QVERIFY2(about.notAvailable->text().contains("log in again"), qPrintable(about.notAvailable->text()));
}

void TestAboutDialog::contextMenu()
{
    About about(m_document.get());
    about.dialog.show();
    about.dialog.reset();
    QCOMPARE(packageRequests(), 1);
    // A right click on the table offers its copy and export and the refresh.
    const QPoint cell = about.table->visualItemRect(about.table->item(0, 0)).center();
    // The cell's position is in viewport coordinates, so the menu is asked for on the viewport and
    // not on the table.
    const QList<MenuEntry> entries = runContextMenu(about.table->viewport(), cell, QStringLiteral("Reset"));
    QCOMPARE(entryTexts(entries), (QStringList{"Copy to Clipboard", "Export All as CSV", "Reset"}));
    // The raw list has a separator before Reset, which entryTexts leaves out: three texts above,
    // but Reset is the fourth entry.
    QCOMPARE(entries.at(2).text, QStringLiteral("-"));
    QCOMPARE(packageRequests(), 2);
}

void TestAboutDialog::eulaShowsTheAgreement()
{
    QFile resource(QStringLiteral(":/eula/eula"));
    // Text mode turns line ends into plain newlines, the form in which the text edit returns its
    // text.
    QVERIFY(resource.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString agreement = QString::fromLatin1(resource.readAll());
    QVERIFY(agreement.startsWith(QStringLiteral("MORVANDE SOFTWARE LICENCE AGREEMENT")));

    About about(nullptr);
    about.dialog.show();
    QString title;
    QString text;
    bool readOnly = false;
    bool modal = false;
    // Set before the click, which blocks while the agreement is open; the timer then fires inside
    // that modal loop. The findings go into locals and are compared after the click returns. If no
    // agreement window is up, modal stays false and the test fails.
    QTimer::singleShot(0, [&] {
        auto *eula = qobject_cast<EulaDialog *>(QApplication::activeModalWidget());
        if (!eula)
            return;
        modal = true;
        title = eula->windowTitle();
        auto *edit = child<QTextEdit>(eula, "textEdit");
        text = edit->toPlainText();
        readOnly = edit->isReadOnly();
        QTest::mouseClick(child<QPushButton>(eula, "pushButton"), Qt::LeftButton);
    });
    QTest::mouseClick(child<QCommandLinkButton>(&about.dialog, "commandLinkButton"), Qt::LeftButton);
    QVERIFY(modal);
    QCOMPARE(title, QStringLiteral("Morvande"));
    QCOMPARE(text, agreement);
    QVERIFY(readOnly);
    // Closing the agreement must leave the about window open.
    QVERIFY(about.dialog.isVisible());
}

MORVANDE_TEST_MAIN(TestAboutDialog)
#include "tst_aboutdialog.moc"
