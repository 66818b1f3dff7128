/*
 * Drives ProjectTokenWizard with real mouse and key events against a simulated server in the same
 * process, then checks what the user saw, which requests went out and what the document and the
 * recent store hold. The server is seeded once and shared by the tests, while document, scripted
 * prompts and recent store are made anew around each test. A scenario sets up faults, properties
 * and remembered log-ins first, then passes an action to run(), which executes it inside the
 * wizard's own event loop. The action copies the page into PageView values, because the
 * comparisons mostly follow after exec() has returned and the page is gone.
 */
#include "common/log.h"
#include "common/logfilewidget.h"
#include "document/document.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "network/apibase.h"
#include "network/networkmanager.h"
#include "project/logincombobox.h"
#include "project/projecttokenwizard.h"
#include "project/recentdatamanager.h"
#include "project/serverdiscoverydialog.h"
#include "project/transferdialog.h"
#include "project/waitdialog.h"
#include "storage/downloadtransfer.h"
#include "support/dialogdriver.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "support/tokenwizarddriver.h"
#include "support/widgetlookup.h"

#include "simserver/simdemo.h"
#include "simserver/simfault.h"
#include "simserver/simserver.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTableWidget>
#include <QTcpServer>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

namespace {
// These two accounts come with the simulator's demo data; initTestCase() adds the others below by
// hand. The installer logs in with the same demo password.
const QString kAdmin = QString::fromLatin1(SimDemo::AdminEmail);
const QString kInstaller = QString::fromLatin1(SimDemo::InstallerEmail);
const QString kDemoPassword = QString::fromLatin1(SimDemo::Password);
// A project row reads as the name followed by the address in brackets. clickWizardRow() gets this
// text too, so a change in the row format breaks clicks as well as comparisons.
const QString kDemoRow = QStringLiteral("Harbour depot (12 Quay Street, Harbourtown)");
// Three roles meet here: a company administrator, a user with too little privilege, and a system
// user who chooses among companies. The flags that make the difference are set in initTestCase().
const QString kChief = QStringLiteral("chief@alder.example");
const QString kViewer = QStringLiteral("viewer@alder.example");
const QString kSystem = QStringLiteral("system@operator.example");
// Blanks belong to these passwords: they must go out and be stored as typed.
const QString kChiefPassword = QStringLiteral(" chief ");
const QString kViewerPassword = QStringLiteral("viewer");
const QString kSystemPassword = QStringLiteral("system");

// Request lines as SimServer::requestLines() gives them: method, a space, and the route without
// its leading slash. Lists of them are compared whole, so an extra, missing or reordered request
// fails a test.
const QString kLogIn = QStringLiteral("POST api/auth/log_in.json");
const QString kWsHost = QStringLiteral("GET api/wshost");
const QString kProjects = QStringLiteral("GET api/projects/");
const QString kCompanies = QStringLiteral("GET api/companies/");
// The text is compared in full with the error line of the first page, so it has to match the
// wizard's wording to the letter.
const QString kNoAccess = QStringLiteral(
    "You do not have access Morvande for your project. Please see your project administrator for more information.");

// init() puts these into the document. They differ from anything a log-in produces, so finding
// them unchanged afterwards shows that a failed or cancelled wizard did not touch the headers.
const QHash<QString, QVariant> kHeadersBefore{{"X-User-Email", "before@kelstane.example"},
                                              {"X-User-Token", "before-token"},
                                              {"X-User-Project", "before-project"}};

// What a person sees of the wizard's current page.
struct PageView
{
    // QWizard reports -1 while it has no current page, so a view that was never filled cannot be
    // mistaken for page 0.
    int id = -1;
    QString error;        // the page's error line while it is shown
    QStringList rows;     // the page's table, top to bottom
    QStringList selected; // its selected rows
    QString server;       // page 0: the server box; pages 1 and 2: the server shown
    QString company;      // page 2: the company shown
};

// Returns copies of the texts, so a view stays usable after the wizard has moved on or closed.
// Call it from within the action given to run(), while the page is visible.
PageView readPage(const ProjectTokenWizard &wizard)
{
    PageView view;
    view.id = wizard.currentId();
    // A cancelled wizard has been reset and has no page. The view then keeps its empty texts
    // instead of looking up widgets under a wrong number.
    if (view.id < 0 || view.id > 2)
        return view;
    // Page ids count from 0, but the numbers in the widget names count from 1: page id 1 owns
    // label_error_message_2 and table_companies_2.
    const QByteArray page = QByteArray::number(view.id + 1);
    auto *message = child<QLabel>(&wizard, ("label_error_message_" + page).constData());
    auto *image = child<QLabel>(&wizard, ("label_error_image_" + page).constData());
    // Text and image both have to be visible, so a message left in a hidden label does not count
    // as an error. isVisible() is also false when the page around the label is hidden.
    if (message->isVisible() && image->isVisible())
        view.error = message->text();
    // The first page has an editable server box and no table, so it is finished here with rows and
    // selection empty.
    if (view.id == 0) {
        view.server = child<QComboBox>(&wizard, "field_server_1")->currentText();
        return view;
    }
    view.server = child<QLabel>(&wizard, ("label_server_value_" + page).constData())->text();
    if (view.id == 2)
        view.company = child<QLabel>(&wizard, "label_company_value_3")->text();
    // The first column alone carries the row's text. Its cells must hold items, since item() gives
    // null for a cell that was not set and the result is used directly.
    auto *table = child<QTableWidget>(&wizard, view.id == 1 ? "table_companies_2" : "table_projects_3");
    for (int row = 0; row < table->rowCount(); ++row) {
        view.rows << table->item(row, 0)->text();
        // Selected is not the same as current: a table that takes the focus gets a current row
        // without selecting it, and finishTakesTheProjectShownChosen() depends on that difference.
        if (table->item(row, 0)->isSelected())
            view.selected << table->item(row, 0)->text();
    }
    return view;
}

// Clicks the box where a person would: on its indicator.
void toggle(QCheckBox *box)
{
    // A check box reacts on its indicator and label, not on the whole width a layout may give it.
    // Six pixels from the left at half height hits the indicator, where a click in the widget's
    // centre could miss.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
}

// exec() with the action run once the wizard is up; a wizard still open after half a minute
// is cancelled (and the test fails) instead of hanging the test.
int run(ProjectTokenWizard &wizard, const std::function<void()> &action)
{
    // The action has to be handed over before exec(), which blocks until the wizard closes; it
    // then runs inside the loop that exec() starts.
    whenShown(&wizard, action);
    // The timer is local, so it ends with this function and cannot fire into a later test. Making
    // the wizard the context object also drops the connection if the wizard goes first.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &wizard, [&wizard] {
        // qFail() records the failure and returns, so reject() still follows. The QFAIL macro
        // would leave the lambda here and the wizard would stay open.
        QTest::qFail("the wizard stayed open", __FILE__, __LINE__);
        wizard.reject();
    });
    guard.start(30000);
    // Gives 1 for a finished wizard and 0 for a cancelled one. The action itself has to close the
    // wizard, or the guard does so after 30 seconds.
    return wizard.exec();
}

// The class names of the windows shown while it exists, in order.
class ShownWindows : public QObject
{
public:
    // A filter on the application object sees the events of the widgets in its thread. Windows
    // shown earlier are not listed, so create this before the wizard whose windows are to be
    // counted.
    ShownWindows() { qApp->installEventFilter(this); }
    ~ShownWindows() override { qApp->removeEventFilter(this); }
    QStringList names;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The order of the tests matters: isWidgetType() has to hold before the static_cast.
        // isWindow() leaves out child widgets, which get Show events too. A window shown twice is
        // listed twice.
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
            names << QString::fromLatin1(watched->metaObject()->className());
        // False lets the event go on to its widget; the filter watches and does not interfere.
        return false;
    }
};

// Runs before and after each test. The instance is shut first and the stored data removed after
// it, so that nothing written during the shutdown could survive into the next test.
void clearRecentStore()
{
    RecentDataManager::Shut();
    QSettings().remove(QStringLiteral("RecentManager"));
    // QSettings::remove() takes a group with the keys below it, so this also drops
    // ProjectTokenWizard/geometry, whose presence startPage() checks.
    QSettings().remove(QStringLiteral("ProjectTokenWizard"));
    QFile::remove(RecentDataManager::passwordFilePath());
}

// A port on which nothing listens.
quint16 closedPort()
{
    // Port 0 asks the system to pick a free port, so the number does not collide with a service
    // already running on the machine.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // Read before close(), because serverPort() gives 0 for a server that is not listening.
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// Scripts a successful answer: the simulator replies to this method and route with status 200 and
// the given object in place of its own data. Faults stay until init() clears them for the next
// test.
SimFault answerWith(const QString &method, const QString &route, const QJsonObject &body)
{
    SimFault fault = SimFault::withStatus(method, route, 200);
    fault.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return fault;
}
} // namespace

// QtTest runs a slot once for each row of its _data partner, with init() and cleanup() around each
// row. The simulator's companies, projects and users are shared, so a test that needs different
// lists scripts an answer with addFault() instead of changing the seed.
class TestProjectTokenWizard : public QObject
{
    Q_OBJECT
private slots:
    // Seeds the simulator once. The expected rows, uids and headers below follow from these
    // companies, projects and users, so a change here has to be carried through to them.
    void initTestCase()
    {
        registerDocumentMetaTypes();
        NetworkManager::GetInstance();
        // A failure here ends initTestCase(), and QtTest then runs none of the tests, rather than
        // letting each fail against a server that is not there.
        QVERIFY(m_server.listen());
        // seedDemo() returns the uid of the demo project, which is later expected in
        // X-User-Project. It has to run before the lookup of the administrator, who is part of the
        // demo data.
        m_demoProject = m_server.seedDemo();
        m_demoCompany = m_server.state().user(kAdmin)->companyUid;
        m_alder = m_server.addCompany(QStringLiteral("Alder Works"));
        // The projects are added as P1, P2, P0 and expected as P0, P1, P2, so the tests notice if
        // the table stops sorting them.
        m_p1 = m_server.addProject(m_alder, QStringLiteral("P1"), QJsonObject{{"address", "Hall 3"}});
        // An address of blanks counts as no address: the row is expected as "P2", without empty
        // brackets.
        m_server.addProject(m_alder, QStringLiteral("P2"), QJsonObject{{"address", "  "}});
        m_server.addProject(m_alder, QStringLiteral("P0"));
        // This company has a project but no name, so its absence from the system user's list can
        // be put down to the missing name alone.
        m_server.addProject(m_server.addCompany(QString()), QStringLiteral("Hidden"));
        // The reverse case: a named company without projects. It holds the system user and is
        // likewise absent from the list of companies.
        m_operator = m_server.addCompany(QStringLiteral("Operator"));

        // Privilege 0 together with the administrator flag shows that the flag alone opens the
        // projects; the viewer below has a higher privilege without the flag and is refused.
        addUser(kChief, kChiefPassword, m_alder, [](SimState::User &user) {
            user.companyAdmin = true;
            user.priv = 0;
        });
        addUser(kViewer, kViewerPassword, m_alder, [](SimState::User &user) { user.priv = 6; });
        // The flag makes the wizard ask for companies instead of projects after the log-in, which
        // brings the company page into play.
        addUser(kSystem, kSystemPassword, m_operator, [](SimState::User &user) { user.systemUser = true; });
    }

    // Gives each test, and each data row, an empty store, no scripted faults, prompts without
    // recorded calls and a document with known headers.
    void init()
    {
        clearRecentStore();
        m_server.clearFaults();
        m_prompts = new ScriptedPrompts;
        m_document = new Document(this);
        m_document->setHeaders(kHeadersBefore);
        // Cleared last, so that the request lines a test compares start with its own first
        // request.
        m_server.clearRequestLog();
    }

    // QtTest calls this after a failed test too, so what init() created is freed when a QCOMPARE
    // returned early.
    void cleanup()
    {
        delete m_prompts;
        m_prompts = nullptr;
        delete m_document;
        m_document = nullptr;
        clearRecentStore();
    }

    void titlesFollowTheRunKind_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("title");
        QTest::newRow("download") << 0 << "Download Project";
        QTest::newRow("upload") << 1 << "Upload Project";
        QTest::newRow("synchronize") << 2 << "Synchronize Project";
        // The fallback title has a small p in "project" while the Download title has a capital
        // one, so the row can tell the fallback from the Download case.
        QTest::newRow("unknown kind") << 7 << "Download project";
    }

    void titlesFollowTheRunKind()
    {
        QFETCH(int, type);
        QFETCH(QString, title);
        // The wizard is only constructed, not executed, so nothing is sent. True as the last
        // argument means starting on the first page; startPage() passes false to have the
        // automatic log-in tried first.
        ProjectTokenWizard wizard(nullptr, ProjectTokenWizard::eType(type), m_document, true);
        QCOMPARE(wizard.windowTitle(), title);
        QVERIFY(!wizard.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
        // PageView::id, readPage() and the expected page numbers in the data tables all rest on
        // these ids.
        QCOMPARE(wizard.pageIds(), (QList<int>{0, 1, 2}));
    }

    // A newcomer types the demo server's address as it stands in the README, without scheme.
    void newcomerDownloadsTheDemoProject()
    {
        const QString typed = QStringLiteral("127.0.0.1:%1").arg(m_server.port());
        // The answer is queued before the wizard runs, because the question comes up while the
        // click on Next is still being handled.
        m_prompts->answerMessage(QMessageBox::Yes);
        ProjectTokenWizard wizard(nullptr, ProjectTokenWizard::Download, m_document, true);
        PageView page2;
        const int result = run(wizard, [&] {
            typeLoginPage(wizard, typed, kAdmin, kDemoPassword);
            clickWizardButton(wizard, QWizard::NextButton);
            // Next works through the log-in before the click returns, so this reads the page it
            // led to. For this administrator that is page 2: without a choice of companies, page 1
            // is passed over.
            page2 = readPage(wizard);
            clickWizardRow(wizard, kDemoRow);
            clickWizardButton(wizard, QWizard::FinishButton);
        });

        QCOMPARE(result, 1);
        QCOMPARE(m_prompts->calls().size(), 1);
        const ScriptedPrompts::Call question = m_prompts->calls().first();
        QCOMPARE(question.icon, QMessageBox::Warning);
        QCOMPARE(question.title, QStringLiteral("Download Project"));
        QCOMPARE(question.text, QStringLiteral("The server %1 does not answer over HTTPS.\nDo you want to send your "
                                               "login and password unencrypted over HTTP?")
                                    .arg(typed));
        QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
        // With No as the default button, a careless press of Return does not send the password
        // unencrypted.
        QCOMPARE(question.defaultButton, QMessageBox::No);
        // The https:// attempt never completes a request; the http:// one does.
        QCOMPARE(m_server.requestLines(), (QStringList{kWsHost, kLogIn, kProjects}));

        QCOMPARE(page2.id, 2);
        QCOMPARE(page2.rows, QStringList{kDemoRow});
        QCOMPARE(page2.server, m_server.baseUrl());
        QCOMPARE(page2.company, QStringLiteral("Kelstane Demo Logistics"));
        const IProperties properties = m_document->getProperties();
        // The address was typed without a scheme; what is recorded carries the one that answered,
        // so later connections need not find it out again.
        QCOMPARE(properties.getString("url"), m_server.baseUrl());
        QCOMPARE(properties.getString("project"), QString::fromLatin1(SimDemo::ProjectName));
        QCOMPARE(properties.getString("location"), QStringLiteral("12 Quay Street, Harbourtown"));
        // The simulator issues the token during the log-in, so its value cannot be written down
        // here. The comparison shows that the header and the recorded token are the same.
        const QHash<QString, QVariant> headers{{"X-User-Email", kAdmin},
                                               {"X-User-Token", properties.getString("user_token")},
                                               {"X-User-Project", m_demoProject}};
        QCOMPARE(m_document->getHeaders(), headers);

        // A real download with nothing but what the wizard left in the document shows that the
        // recorded address and headers are enough to fetch the project.
        TransferDialog transfer(nullptr, new DownloadTransfer(m_document));
        QTimer guard;
        guard.setSingleShot(true);
        // A transfer that hangs ends with -1, which fails the comparison with 1 below instead of
        // blocking the test run.
        connect(&guard, &QTimer::timeout, &transfer, [&transfer] { transfer.done(-1); });
        guard.start(30000);
        QCOMPARE(transfer.exec(), 1);
        QCOMPARE(m_document->getNodesModel()->getAnchors().size(), 20);
    }

    void addressesAndTheirSchemes_data()
    {
        QTest::addColumn<QString>("typed");       // %1: the simulator's port, or a closed one
        QTest::addColumn<int>("answer");          // to the plain-HTTP question; NoButton: none asked
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("url");         // empty: as typed
        QTest::addColumn<QString>("error");       // %1 the address as typed

        const int none = QMessageBox::NoButton;
        // The probe for the server goes out over HTTP without credentials. After No the log-in
        // request must be missing, and the address stays as typed, without a scheme.
        QTest::newRow("bare host, HTTP refused")
            << "127.0.0.1:%1" << int(QMessageBox::No) << QStringList{kWsHost} << 0 << ""
            << "Not logged in: %1 answers only over HTTP, and your login and password were not sent unencrypted. "
               "Type the server's HTTPS address, or answer Yes to send them over HTTP.";
        // With a single slash this does not pass as an address with a scheme, so the message is
        // about the form. The next row has both slashes and gets a message about the unknown
        // scheme. Neither sends anything.
        QTest::newRow("a scheme mistyped") << "htp:/127.0.0.1:%1" << none << QStringList() << 0 << ""
                                           << "\"%1\" is not a server's address: write it as \"https://host:port\" or "
                                              "\"http://host:port\".";
        QTest::newRow("a scheme of no server") << "htp://127.0.0.1:%1" << none << QStringList() << 0 << ""
                                               << "The address \"%1\" begins with \"htp://\": a server is reached "
                                                  "with \"https://\" or \"http://\".";
        // The one row that fills the url column, since it is the one where the recorded address
        // differs from the typed one: accepting HTTP adds the scheme.
        QTest::newRow("bare host, HTTP accepted") << "127.0.0.1:%1" << int(QMessageBox::Yes)
                                                  << QStringList{kWsHost, kLogIn, kProjects} << 2
                                                  << "http://127.0.0.1:%1" << "";
        QTest::newRow("http:// typed") << "http://127.0.0.1:%1" << none << QStringList{kLogIn, kProjects} << 2 << ""
                                       << "";
        // The scheme is recognised in capitals, so no question is asked. The simulator speaks
        // plain HTTP, so the handshake fails before a request exists. The error column stays empty
        // because the test then only asks for some message.
        QTest::newRow("HTTPS:// in capitals") << "HTTPS://127.0.0.1:%1" << none << QStringList() << 0 << ""
                                              << "";
        // Without a scheme both are tried, and both failures are reported, HTTPS first. The marker
        // %1 occurs twice, and arg() replaces both occurrences with the typed address.
        QTest::newRow("nothing listens") << "127.0.0.1:%1" << none << QStringList() << 0 << ""
                                         << "https://%1: Connection refused\n"
                                            "http://%1: Connection refused";
    }

    void addressesAndTheirSchemes()
    {
        QFETCH(QString, typed);
        QFETCH(int, answer);
        QFETCH(QStringList, requests);
        QFETCH(int, page);
        QFETCH(QString, url);
        QFETCH(QString, error);
        // The row is picked by its tag, so renaming it in the data function has to be matched
        // here, or it would get the simulator's port.
        const bool listening = QByteArray(QTest::currentDataTag()) != "nothing listens";
        // The port goes in first, because the expected address and error below are built from the
        // finished text. For the row with a url template, the same port is put into that.
        typed = typed.arg(listening ? m_server.port() : closedPort());
        url = url.isEmpty() ? typed : url.arg(m_server.port());
        // An answer is queued only where a question is expected. The number of calls is checked
        // below, so a question in one of the other rows is noticed.
        if (answer != QMessageBox::NoButton)
            m_prompts->answerMessage(QMessageBox::StandardButton(answer));

        ProjectTokenWizard wizard(nullptr, ProjectTokenWizard::Upload, m_document, true);
        PageView view;
        run(wizard, [&] {
            typeLoginPage(wizard, typed, kAdmin, kDemoPassword);
            clickWizardButton(wizard, QWizard::NextButton);
            view = readPage(wizard);
            clickWizardButton(wizard, QWizard::CancelButton);
        });

        QCOMPARE(m_prompts->calls().size(), answer != QMessageBox::NoButton ? 1 : 0);
        QCOMPARE(m_server.requestLines(), requests);
        QCOMPARE(view.id, page);
        // The address is kept although the wizard was cancelled, and also in the rows where the
        // log-in did not come about.
        QCOMPARE(m_document->getProjectProperty("url"), url);
        // Three cases: a given text has to match exactly; the first page without a request and
        // without a given text, the HTTPS row, must show some message, as handshake errors vary in
        // wording; a row that reached page 2 must show none.
        if (!error.isEmpty())
            QCOMPARE(view.error, error.arg(typed));
        else if (page == 0 && requests.isEmpty())
            QVERIFY2(!view.error.isEmpty(), "a log-in over a failed handshake shows its error");
        else
            QCOMPARE(view.error, QString());
    }

    // A login and a password written into the server address are a login and a password: the
    // first Next moves them into the fields that were empty and says so, sending nothing; the
    // next logs in. The address goes on, shown and recorded, without them.
    void aPasswordInTheAddressIsACredential_data()
    {
        QTest::addColumn<QString>("user");      // written before the password in the address
        QTest::addColumn<QString>("inAddress");
        QTest::addColumn<QString>("login");     // typed in the login field
        QTest::addColumn<QString>("typed");     // typed in the password field
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("notice");    // %1 the address without them
        // Used for the rows with a password in the address. Both parts are named in the notice
        // even when a field was already filled and the written value was dropped.
        const QString both = QStringLiteral("The login and the password written in the address are taken out of it: "
                                            "the address is %1, and the fields that were empty hold them now. Press "
                                            "Next to log in.");
        // The login field is filled, so the "admin" of the address is dropped, while the empty
        // password field takes the password.
        QTest::newRow("password field empty") << "admin" << kDemoPassword << kAdmin << QString() << kDemoPassword
                                              << both;
        // Both fields are filled, so the typed values win. The odd password "hunter2" must not
        // turn up in the log-in or, as checked at the end, in the settings file.
        QTest::newRow("password field typed") << "admin" << QStringLiteral("hunter2") << kAdmin << kDemoPassword
                                              << kDemoPassword << both;
        // Here both fields are empty and both are filled from the address. The login contains an @
        // of its own, which the test has to encode.
        QTest::newRow("the address's user is the login") << kAdmin << kDemoPassword << QString() << QString()
                                                          << kDemoPassword << both;
        // Without a password in the address the typed one is used, and the notice speaks of the
        // login alone.
        QTest::newRow("a login alone") << kAdmin << QString() << QString() << kDemoPassword << kDemoPassword
                                       << QStringLiteral("The login written in the address is taken out of it: the "
                                                         "address is %1, and the login field holds it now if it was "
                                                         "empty. Press Next to log in.");
    }

    void aPasswordInTheAddressIsACredential()
    {
        QFETCH(QString, user);
        QFETCH(QString, inAddress);
        QFETCH(QString, login);
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QFETCH(QString, notice);
        const QString address = QStringLiteral("http://127.0.0.1:%1").arg(m_server.port());
        // Percent-encoding turns an @ in the login into %40, so the one plain @ left in the
        // address separates the credentials from the host. Without a password the colon is left
        // out too, which gives an address with a login alone.
        const QString userInfo = QString::fromLatin1(QUrl::toPercentEncoding(user))
                                 + (inAddress.isEmpty() ? QString()
                                                        : QLatin1Char(':')
                                                              + QString::fromLatin1(QUrl::toPercentEncoding(inAddress)));
        // The second arg() replaces the lowest-numbered marker. That is %2, not the %40 an encoded
        // @ leaves behind, so the encoded login comes through whole.
        const QString withCredentials = QStringLiteral("http://%1@127.0.0.1:%2").arg(userInfo).arg(m_server.port());
        ProjectTokenWizard wizard(nullptr, ProjectTokenWizard::Download, m_document, true);
        QString said;
        int pageAfterFirst = -1;
        QString loginAfterFirst;
        PageView view;
        run(wizard, [&] {
            typeLoginPage(wizard, withCredentials, login, typed);
            clickWizardButton(wizard, QWizard::NextButton);
            // The first Next must stay on page 0. Its state is taken now because the second Next
            // replaces it.
            pageAfterFirst = wizard.currentId();
            said = child<QLabel>(&wizard, "label_error_message_1")->text();
            loginAfterFirst = child<QComboBox>(&wizard, "field_login_1")->currentText();
            // A check that fails inside the action leaves the action alone, not the test; the
            // guard in run() then closes the wizard.
            QVERIFY(m_server.requestLog().isEmpty());
            QCOMPARE(readPage(wizard).server, address);
            clickWizardButton(wizard, QWizard::NextButton);
            view = readPage(wizard);
            clickWizardButton(wizard, QWizard::CancelButton);
        });
        QCOMPARE(pageAfterFirst, 0);
        QCOMPARE(said, notice.arg(address));
        QCOMPARE(loginAfterFirst, kAdmin);
        // value(0) gives an empty string for an empty list, so a missing request fails here, and
        // first() on the next line is not reached with an empty log.
        QCOMPARE(m_server.requestLines().value(0), kLogIn);
        QCOMPARE(m_server.requestLog().first().json().object().value("password").toString(), sent);
        QCOMPARE(view.server, address);
        QCOMPARE(m_document->getProjectProperty("url"), address);
        // An @ in a remembered server or site would mean that credentials from the address were
        // stored along with it.
        for (const QString &server : RecentDataManager::GetInstance()->getServers())
            QVERIFY2(!server.contains(QLatin1Char('@')), qPrintable(server));
        for (const RecentDataManager::Credential &credential : RecentDataManager::GetInstance()->getCredentials())
            QVERIFY2(!credential.site.contains(QLatin1Char('@')), qPrintable(credential.site));
        // Settings may still be held in memory. Without sync() the file could lack them, and the
        // search would find nothing for the wrong reason.
        QSettings().sync();
        QFile file(QSettings().fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("hunter2"));
    }

    void emptyFieldsSendNothing_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QByteArray>("focus");
        // Three blanks instead of an empty text: the server is judged after trimming. In each row
        // one field is blank, so the message and the focus can be traced to that field.
        QTest::newRow("server") << "   " << kAdmin << kDemoPassword << "Host name is empty..."
                                << QByteArray("field_server_1");
        QTest::newRow("login") << "http://127.0.0.1" << "  " << kDemoPassword << "User login (e-mail) is empty..."
                               << QByteArray("field_login_1");
        // A password made of blanks alone counts as empty, although blanks around other characters
        // belong to the password and are sent.
        QTest::newRow("password") << "http://127.0.0.1" << kAdmin << "   " << "Password is empty..."
                                  << QByteArray("field_password_1");
    }

    void emptyFieldsSendNothing()
    {
        QFETCH(QString, server);
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, error);
        QFETCH(QByteArray, focus);
        ProjectTokenWizard wizard(nullptr, ProjectTokenWizard::Download, m_document, true);
        PageView view;
        QWidget *focused = nullptr;
        QString shownPassword;
        run(wizard, [&] {
            typeLoginPage(wizard, server, login, password);
            clickWizardButton(wizard, QWizard::NextButton);
            view = readPage(wizard);
            // Taken while the wizard is open, since the cancel that follows hides the widgets and
            // moves the focus.
            focused = wizard.focusWidget();
            shownPassword = child<QLineEdit>(&wizard, "field_password_1")->text();
            clickWizardButton(wizard, QWizard::CancelButton);
        });
        QCOMPARE(view.id, 0);
        QCOMPARE(view.error, error);
        QVERIFY(m_server.requestLog().isEmpty());
        auto *field = child<QWidget>(&wizard, focus.constData());
        // In an editable combo box the focus can sit on the line edit inside it, so a descendant
        // of the named field is accepted as well as the field itself.
        QVERIFY(focused && (focused == field || field->isAncestorOf(focused)));
        // The refused step leaves the field as typed, blanks included.
        QCOMPARE(shownPassword, password);
    }

    void refusedLogInShowsTheServersReason_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("answer"); // empty: the simulator's own
        QTest::addColumn<QString>("error");     // %1: the transport's message for a 401
        // Status 200 with success false is still a refusal, so the wizard has to judge the body
        // and not the status alone.
        QTest::newRow("refused with a reason")
            << kDemoPassword << QByteArray(R"({"success":false,"error":"Bad password"})")
            << "Authorization: success is false...\nBad password";
        // The reason comes from the server and has to appear as it was sent. Read as rich text,
        // the label would swallow the tags and show a bold x.
        QTest::newRow("markup in the reason")
            << kDemoPassword << QByteArray(R"({"success":false,"error":"<b>x</b>"})")
            << "Authorization: success is false...\n<b>x</b>";
        QTest::newRow("refused without a reason")
            << kDemoPassword << QByteArray(R"({"success":false})") << "Authorization: success is false...";
        // No scripted answer here: the simulator itself refuses with status 401. The middle of the
        // message is the transport's wording, which the test does not fix.
        QTest::newRow("wrong password") << "wrong" << QByteArray() << "Authorization: %1\nInvalid e-mail or password";
    }

    void refusedLogInShowsTheServersReason()
    {
        QFETCH(QString, password);
        QFETCH(QByteArray, answer);
        QFETCH(QString, error);
        if (!answer.isEmpty()) {
            SimFault fault = SimFault::withStatus(QStringLiteral("POST"), QStringLiteral("api/auth/log_in.json"), 200);
            fault.body = answer;
            m_server.addFault(fault);
        }
        ProjectTokenWizard wizard(nullptr, ProjectTokenWizard::Download, m_document, true);
        PageView view;
        run(wizard, [&] {
            typeLoginPage(wizard, m_server.baseUrl(), kAdmin, password);
            clickWizardButton(wizard, QWizard::NextButton);
            view = readPage(wizard);
            clickWizardButton(wizard, QWizard::CancelButton);
        });
        QCOMPARE(view.id, 0);
        // A text without %1 yields one part and is compared whole. "Authorization: %1\nInvalid
        // e-mail or password" yields two, which have to begin and end the message, with the status
        // somewhere in it.
        const QStringList around = error.split(QStringLiteral("%1"));
        if (around.size() == 2)
            QVERIFY2(view.error.startsWith(around.first()) && view.error.endsWith(around.last())
                         && view.error.contains(QStringLiteral("(status 401)")),
                     qPrintable(view.error));
        else
            QCOMPARE(view.error, error);
        QCOMPARE(child<QLabel>(&wizard, "label_error_message_1")->textFormat(), Qt::PlainText);
        // No list is asked for after a refusal, and the checks below show that neither server nor
        // login is remembered.
        QCOMPARE(m_server.requestLines(), QStringList{kLogIn});
        QVERIFY(RecentDataManager::GetInstance()->getServers().isEmpty());
        QVERIFY(RecentDataManager::GetInstance()->getCredentials().isEmpty());
        // The failed log-in leaves the previous headers in the document.
        QCOMPARE(m_document->getHeaders(), kHeadersBefore);
    }

    void rolesAndWhatTheyAreOffered_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("listRequest");
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("error");
        QTest::newRow("user") << kInstaller << kDemoPassword << kProjects << 2 << QStringList{kDemoRow} << "";
        // The log-in itself succeeds and the list is requested; the refusal comes after that and
        // takes the user back to page 0 without rows.
        QTest::newRow("user without privilege")
            << kViewer << kViewerPassword << kProjects << 0 << QStringList() << kNoAccess;
        // Same company and same list request as the row before, but the administrator flag lets
        // the user in. The rows also show the sorting and the blank address of P2 left out.
        QTest::newRow("company administrator without privilege")
            << kChief << kChiefPassword << kProjects << 2 << QStringList{"P0", "P1 (Hall 3)", "P2"} << "";
        // The nameless company is not listed, and the operator's has no project to offer.
        QTest::newRow("system user") << kSystem << kSystemPassword << kCompanies << 1
                                     << QStringList{"Alder Works", "Kelstane Demo Logistics"} << "";
    }

    void rolesAndWhatTheyAreOffered()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, listRequest);
        QFETCH(int, page);
        QFETCH(QStringList, rows);
        QFETCH(QString, error);
        ProjectTokenWizard wizard(nullptr, ProjectTokenWizard::Download, m_document, true);
        PageView view;
        run(wizard, [&] {
            typeLoginPage(wizard, m_server.baseUrl(), login, password);
            clickWizardButton(wizard, QWizard::NextButton);
            view = readPage(wizard);
            clickWizardButton(wizard, QWizard::CancelButton);
        });

        QCOMPARE(view.id, page);
        QCOMPARE(view.rows, rows);
        QCOMPARE(view.error, error);
        const QStringList lines = m_server.requestLines();
        // The two requests are compared before they are picked out with at(0) and at(1), so a
        // shorter log fails here instead of being indexed past its end.
        QCOMPARE(lines.mid(0, 2), (QStringList{kLogIn, listRequest}));
        const SimRequest logIn = m_server.requestLog().at(0);
        // The whole object is compared, so an additional field would fail. The chief's password
        // has a blank at both ends, which must arrive unchanged.
        QCOMPARE(logIn.json().object(), QJsonObject({{"email", login}, {"password", password}}));
        const SimRequest list = m_server.requestLog().at(1);
        // The token stays in the document's properties after the cancel, unlike the headers, and
        // serves here to check what the list request carried.
        const QString userToken = m_document->getProjectProperty("user_token");
        QVERIFY(!userToken.isEmpty());
        QCOMPARE(QString::fromUtf8(list.header("X-User-Email")), login);
        QCOMPARE(QString::fromUtf8(list.header("X-User-Token")), userToken);
        // The document starts with a project header from before. It must not travel with the list
        // request, as no project has been chosen in this run.
        QVERIFY(!list.hasHeader("X-User-Project"));
        // A wizard cancelled after the list step leaves the headers the document had.
        QCOMPARE(m_document->getHeaders(), kHeadersBefore);
    }

    // Walks through the three pages as a system user, pressing Next and Finish once without a
    // choice on the way, so the errors and the way out of them are covered in one run.
    void systemUserChoosesCompanyAndProject()
    {
        ProjectTokenWizard wizard(nullptr, ProjectTokenWizard::Synchronize, m_document, true);
        PageView companies, withoutCompany, projects, withoutProject;
        QStringList requestsAfterCompany;
        const int result = run(wizard, [&] {
            typeLoginPage(wizard, m_server.baseUrl(), kSystem, kSystemPassword);
            clickWizardButton(wizard, QWizard::NextButton);
            companies = readPage(wizard);
            // Nothing is selected yet, so this stays on page 1 and shows the error.
            clickWizardButton(wizard, QWizard::NextButton);
            withoutCompany = readPage(wizard);
            // Emptied so that the next reading holds just what the choice of a company sends,
            // without the log-in and the list of companies.
            m_server.clearRequestLog();
            clickWizardRow(wizard, QStringLiteral("Alder Works"));
            clickWizardButton(wizard, QWizard::NextButton);
            requestsAfterCompany = m_server.requestLines();
            projects = readPage(wizard);
            clickWizardButton(wizard, QWizard::FinishButton);
            withoutProject = readPage(wizard);
            clickWizardRow(wizard, QStringLiteral("P1 (Hall 3)"));
            clickWizardButton(wizard, QWizard::FinishButton);
        });

        QCOMPARE(companies.id, 1);
        QCOMPARE(companies.selected, QStringList());
        QCOMPARE(companies.error, QString());
        QCOMPARE(withoutCompany.id, 1);
        QCOMPARE(withoutCompany.error, QStringLiteral("Company is not selected..."));
        // Access to the company is the one request: the projects came with the list of companies
        // and need no second fetch.
        QCOMPARE(requestsAfterCompany, QStringList{QStringLiteral("GET api/auth/access_company/%1/").arg(m_alder)});
        QCOMPARE(projects.id, 2);
        QCOMPARE(projects.error, QString());
        QCOMPARE(projects.company, QStringLiteral("Alder Works"));
        QCOMPARE(projects.rows, (QStringList{"P0", "P1 (Hall 3)", "P2"}));
        QCOMPARE(withoutProject.id, 2);
        QCOMPARE(withoutProject.error, QStringLiteral("Project is not selected..."));

        QCOMPARE(result, 1);
        const IProperties properties = m_document->getProperties();
        const QString accessToken = properties.getString("access_token");
        // An unknown token gives a default entry with an empty company, so this fails both for a
        // token the simulator did not issue and for one of another company.
        QCOMPARE(m_server.state().tokens.value(accessToken).companyUid, m_alder);
        // After a company has been chosen, the header carries the access token for that company
        // and not the user token of the log-in.
        const QHash<QString, QVariant> headers{
            {"X-User-Email", kSystem}, {"X-User-Token", accessToken}, {"X-User-Project", m_p1}};
        QCOMPARE(m_document->getHeaders(), headers);
        QCOMPARE(properties.getString("company"), QStringLiteral("Alder Works"));
        QCOMPARE(properties.getString("company_uid"), m_alder);
        QCOMPARE(properties.getString("project"), QStringLiteral("P1"));
        QCOMPARE(properties.getString("location"), QStringLiteral("Hall 3"));
    }

    // What the project page shows chosen is what Finish takes; with several projects and
    // none stored the user has to choose.
    void finishTakesTheProjectShownChosen_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("selected");
        // A list of one project leaves nothing to choose, so it is selected from the start. The
        // other row has three projects and starts with none selected.
        QTest::newRow("the only project") << kAdmin << kDemoPassword << QStringList{kDemoRow};
        QTest::newRow("one of three") << kChief << kChiefPassword << QStringList();
    }

    void finishTakesTheProjectShownChosen()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QStringList, selected);
        ProjectTokenWizard wizard(nullptr, ProjectTokenWizard::Download, m_document, true);
        PageView projects, afterFinish;
        bool focused = false;
        bool focusLooksLikeAChoice = false;
        const int result = run(wizard, [&] {
            typeLoginPage(wizard, m_server.baseUrl(), login, password);
            clickWizardButton(wizard, QWizard::NextButton);
            projects = readPage(wizard);
            // Qt makes the first row current when the table takes the focus.
            auto *table = child<QTableWidget>(&wizard, "table_projects_3");
            // The table has to have the focus and a current row at this point, otherwise the
            // comparison of images below would prove nothing.
            focused = table->hasFocus() && table->currentRow() >= 0;
            // The table is drawn with and without focus. Different images would mean that the
            // focus marks a row in a way the user could take for a selection.
            const QImage withFocus = table->grab().toImage();
            table->clearFocus();
            focusLooksLikeAChoice = table->grab().toImage() != withFocus;
            // Finish is to be pressed in the state the page opened with: focus on the table, first
            // row current, nothing selected by the user.
            table->setFocus();
            clickWizardButton(wizard, QWizard::FinishButton);
            afterFinish = readPage(wizard);
            // With a project selected Finish has closed the wizard already, so Cancel is pressed
            // only if it is still open.
            if (wizard.isVisible())
                clickWizardButton(wizard, QWizard::CancelButton);
        });

        QCOMPARE(projects.id, 2);
        QCOMPARE(projects.selected, selected);
        QVERIFY(focused);
        // The images are judged in this case alone, because a row that really is selected may well
        // look different with the focus.
        if (selected.isEmpty()) {
            QVERIFY(!focusLooksLikeAChoice);
            QCOMPARE(result, 0);
            QCOMPARE(afterFinish.id, 2);
            QCOMPARE(afterFinish.error, QStringLiteral("Project is not selected..."));
            QCOMPARE(m_document->getHeaders(), kHeadersBefore);
            return;
        }
        QCOMPARE(result, 1);
        QCOMPARE(m_document->getProjectProperty("project"), QString::fromLatin1(SimDemo::ProjectName));
        QCOMPARE(m_document->getProjectProperty("project_token"), m_demoProject);
        QCOMPARE(m_document->getHeaders().value("X-User-Project").toString(), m_demoProject);
    }

    // The stored project of a document names its company and itself in the lists.
    void storedProjectIsPreselected()
    {
        IProperties properties;
        // No company is stored, so page 1 has to find it by looking for the one that holds the
        // stored project.
        properties.insert("url", m_server.baseUrl());
        properties.insert("login", kSystem);
        properties.insert("project", QStringLiteral("P1"));
        properties.insert("project_token", m_p1);
        m_document->setProperties(properties);
        ProjectTokenWizard wizard(nullptr, ProjectTokenWizard::Download, m_document, true);
        PageView companies, projects;
        run(wizard, [&] {
            typeLoginPage(wizard, m_server.baseUrl(), kSystem, kSystemPassword);
            clickWizardButton(wizard, QWizard::NextButton);
            companies = readPage(wizard);
            // No row is clicked before this: the preselected company is enough for Next to go on.
            clickWizardButton(wizard, QWizard::NextButton);
            projects = readPage(wizard);
            clickWizardButton(wizard, QWizard::CancelButton);
        });
        QCOMPARE(companies.selected, QStringList{"Alder Works"});
        QCOMPARE(projects.selected, QStringList{"P1 (Hall 3)"});
    }

    // A system user whose companies hold one with projects: nothing to choose on the company
    // page when moving forward.
    void singleCompanyIsSteppedOver()
    {
        // Four entries make three rows: p1 is listed twice with one uid and shown once, the
        // project with uid "other" has the same name and stays, and Q has no user_params at all.
        // The address " Hall 3 " is shown trimmed.
        const QJsonObject p1{{"uid", m_p1}, {"name", "P1"}, {"user_params", QJsonObject{{"address", " Hall 3 "}}}};
        const QJsonArray projects{p1, p1,
                                  QJsonObject{{"uid", "other"}, {"name", "P1"}, {"user_params", QJsonObject{{"address", " "}}}},
                                  QJsonObject{{"uid", "q"}, {"name", "Q"}}};
        // The second company has an empty project list and does not count, which leaves one
        // company to choose from.
        m_server.addFault(answerWith(QStringLiteral("GET"), QStringLiteral("api/companies/"),
                                     QJsonObject{{"companies", QJsonArray{QJsonObject{{"uid", m_alder},
                                                                                      {"name", "Alder Works"},
                                                                                      {"projects", projects}},
                                                                          QJsonObject{{"uid", m_operator},
                                                                                      {"name", "Operator"},
                                                                                      {"projects", QJsonArray()}}}}}));
        ProjectTokenWizard wizard(nullptr, ProjectTokenWizard::Download, m_document, true);
        PageView forward, back, again;
        run(wizard, [&] {
            typeLoginPage(wizard, m_server.baseUrl(), kSystem, kSystemPassword);
            clickWizardButton(wizard, QWizard::NextButton);
            forward = readPage(wizard);
            // Going back does stop on the company page, with the company selected, so the user can
            // see it; Next from there leads to the projects again.
            clickWizardButton(wizard, QWizard::BackButton);
            back = readPage(wizard);
            clickWizardButton(wizard, QWizard::NextButton);
            again = readPage(wizard);
            clickWizardButton(wizard, QWizard::CancelButton);
        });
        QCOMPARE(forward.id, 2);
        QCOMPARE(forward.rows, (QStringList{"P1", "P1 (Hall 3)", "Q"}));
        QCOMPARE(back.id, 1);
        QCOMPARE(back.selected, QStringList{"Alder Works"});
        QCOMPARE(again.id, 2);
        QCOMPARE(m_document->getHeaders(), kHeadersBefore);
    }

    void successfulLogInIsRemembered_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("Save checked") << true;
        QTest::newRow("Save unchecked") << false;
    }

    void successfulLogInIsRemembered()
    {
        QFETCH(bool, save);
        RecentDataManager *recent = RecentDataManager::GetInstance();
        // An older server and log-in are stored first, so the new ones have to be placed in front
        // of them and not merely added.
        recent->setServer(QStringLiteral("http://older.example"));
        recent->setCredential(QStringLiteral("older@kelstane.example"), QStringLiteral("older.example"), QString());
        ProjectTokenWizard wizard(nullptr, ProjectTokenWizard::Download, m_document, true);
        QString serverBox;
        run(wizard, [&] {
            // The blanks around the address are to be trimmed, while the blanks of the password
            // sent with it are to be kept.
            typeLoginPage(wizard, QStringLiteral("  ") + m_server.baseUrl() + QStringLiteral(" "), kChief,
                          kChiefPassword);
            auto *saveBox = child<QCheckBox>(&wizard, "field_save_1");
            // The box is toggled only if it differs from the wanted state, so the test does not
            // depend on how it starts.
            if (saveBox->isChecked() != save)
                toggle(saveBox);
            clickWizardButton(wizard, QWizard::NextButton);
            clickWizardButton(wizard, QWizard::BackButton);
            clickWizardButton(wizard, QWizard::BackButton);
            serverBox = readPage(wizard).server;
            clickWizardButton(wizard, QWizard::CancelButton);
        });
        QCOMPARE(serverBox, m_server.baseUrl());
        // Save decides about the recent store; the document gets the password as typed in both
        // rows.
        QCOMPARE(m_document->getProjectProperty("password"), kChiefPassword);
        QCOMPARE(m_server.requestLog().first().json().object().value("password").toString(), kChiefPassword);
        QCOMPARE(recent->getServers().value(0), m_server.baseUrl());
        // Saved for the scheme the log-in went over.
        const RecentDataManager::Credential expected{kChief, RecentDataManager::TrimUrl(m_server.baseUrl()),
                                                     save ? kChiefPassword : QString(),
                                                     save ? QStringLiteral("http") : QString()};
        // Login and site are remembered in both rows. Without Save, the password and its scheme
        // stay empty, so the entry can propose the login but not fill in the password.
        QCOMPARE(recent->getCredentials().value(0), expected);
        // Two entries: the older one is still there, and the new log-in was added once.
        QCOMPARE(recent->getCredentials().size(), 2);
    }

    // The first page offers the remembered servers and logins.
    void firstPageOffersWhatWasRemembered()
    {
        RecentDataManager *recent = RecentDataManager::GetInstance();
        // The later entry comes first in the box, so the simulator's address is stored second and
        // expected on top.
        recent->setServer(QStringLiteral("http://older.example"));
        recent->setServer(m_server.baseUrl());
        recent->setCredential(QStringLiteral("without@kelstane.example"), m_server.baseUrl(), QString());
        recent->setCredential(kAdmin, m_server.baseUrl(), QStringLiteral("saved"));
        m_document->setProjectProperty("url", m_server.baseUrl());
        m_document->setProjectProperty("login", kAdmin);

        ProjectTokenWizard wizard(nullptr, ProjectTokenWizard::Download, m_document, true);
        QStringList servers;
        QString login, passwordOfChosen, passwordOfOther, shownWhilePressed, hiddenAfter;
        // The starting values are the opposite of what is expected where possible, so an action
        // that did not run cannot pass the checks on them.
        bool saveAtStart = false, saveAfterOther = false, showChecked = true;
        run(wizard, [&] {
            auto *serverBox = child<QComboBox>(&wizard, "field_server_1");
            for (int i = 0; i < serverBox->count(); ++i)
                servers << serverBox->itemText(i);
            auto *loginBox = child<LoginComboBox>(&wizard, "field_login_1");
            auto *password = child<QLineEdit>(&wizard, "field_password_1");
            auto *saveBox = child<QCheckBox>(&wizard, "field_save_1");
            login = loginBox->currentText();
            passwordOfChosen = password->text();
            saveAtStart = saveBox->isChecked();
            // Moves from the stored login to the next entry, which has no saved password. The
            // field must be emptied rather than keep the password of the entry before.
            QTest::keyClick(loginBox, Qt::Key_Down);
            passwordOfOther = password->text();
            saveAfterOther = saveBox->isChecked();

            auto *show = child<QToolButton>(&wizard, "button_show_1");
            // Press and release are sent separately, because the password is readable only while
            // the button is held down.
            QTest::mousePress(show, Qt::LeftButton);
            shownWhilePressed = password->echoMode() == QLineEdit::Normal ? "shown" : "hidden";
            QTest::mouseRelease(show, Qt::LeftButton);
            hiddenAfter = password->echoMode() == QLineEdit::Password ? "hidden" : "shown";
            showChecked = show->isChecked();
            clickWizardButton(wizard, QWizard::CancelButton);
        });
        QCOMPARE(servers, (QStringList{m_server.baseUrl(), "http://older.example"}));
        QCOMPARE(login, kAdmin);
        QCOMPARE(passwordOfChosen, QStringLiteral("saved"));
        QVERIFY(saveAtStart);
        QCOMPARE(passwordOfOther, QString());
        QVERIFY(saveAfterOther);
        QCOMPARE(shownWhilePressed, QStringLiteral("shown"));
        QCOMPARE(hiddenAfter, QStringLiteral("hidden"));
        QVERIFY(!showChecked);
    }

    // A download from the menu starts from an empty project: the last server is proposed
    // with the log-in last used on it, and that log-in's saved password.
    void menuDownloadProposesTheLastServerAndLogIn_data()
    {
        QTest::addColumn<QStringList>("servers");     // remembered in this order: the last is the latest
        QTest::addColumn<QStringList>("credentials"); // "login|site|password", in the same way
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        const QString older = QStringLiteral("http://older.example");
        const QString latest = QStringLiteral("https://rtls.harbour.example:8443");
        QTest::newRow("nothing remembered") << QStringList{} << QStringList{} << "" << "" << "";
        // Both stores agree here: the latest server is also the one with the latest log-in.
        QTest::newRow("the last server and its log-in")
            << QStringList{older, latest}
            << QStringList{"old@older.example|" + older + "|x", kAdmin + "|" + latest + "|saved"} << latest << kAdmin
            << "saved";
        // The same two log-ins in the other order. The latest one now belongs to the older server,
        // and still the log-in of the proposed server has to win.
        QTest::newRow("a later log-in elsewhere")
            << QStringList{older, latest}
            << QStringList{kAdmin + "|" + latest + "|saved", "old@older.example|" + older + "|x"} << latest << kAdmin
            << "saved";
        // The login stays empty rather than borrowing one that was used on another server.
        QTest::newRow("no log-in on the last server")
            << QStringList{older, latest} << QStringList{"old@older.example|" + older + "|x"} << latest << "" << "";
    }

    void menuDownloadProposesTheLastServerAndLogIn()
    {
        QFETCH(QStringList, servers);
        QFETCH(QStringList, credentials);
        QFETCH(QString, server);
        QFETCH(QString, login);
        QFETCH(QString, password);
        RecentDataManager *recent = RecentDataManager::GetInstance();
        for (const QString &address : servers)
            recent->setServer(address);
        for (const QString &credential : credentials) {
            // The parts are login, site and password. value() gives an empty string for a part
            // that is missing, so an entry may leave the password out.
            const QStringList parts = credential.split(QLatin1Char('|'));
            recent->setCredential(parts.value(0), parts.value(1), parts.value(2));
        }
        ProjectTokenWizard wizard(nullptr, ProjectTokenWizard::Download, m_document, true);
        QString shownServer, shownLogin, shownPassword;
        run(wizard, [&] {
            shownServer = child<QComboBox>(&wizard, "field_server_1")->currentText();
            shownLogin = child<LoginComboBox>(&wizard, "field_login_1")->currentText();
            shownPassword = child<QLineEdit>(&wizard, "field_password_1")->text();
            clickWizardButton(wizard, QWizard::CancelButton);
        });
        QCOMPARE(shownServer, server);
        QCOMPARE(shownLogin, login);
        QCOMPARE(shownPassword, password);
        // Opening the first page with proposals sends nothing, even if a password is at hand.
        QVERIFY(m_server.requestLog().isEmpty());
    }

    // A login typed over the proposed one that matches a remembered log-in without a saved
    // password: pressing Return in the login field matches the entry and goes on, and the
    // password typed is the one sent, not the remembered (empty) one; also when the login
    // is typed after the password, to mend the error of an empty login.
    void typedPasswordOutlastsAMatchedLogIn_data()
    {
        QTest::addColumn<bool>("loginAfterError");
        QTest::newRow("login, password, Return") << false;
        QTest::newRow("password, empty-login error, login, Return") << true;
    }

    void typedPasswordOutlastsAMatchedLogIn()
    {
        QFETCH(bool, loginAfterError);
        RecentDataManager *recent = RecentDataManager::GetInstance();
        recent->setServer(m_server.baseUrl());
        // This login is remembered first and without a password, so the one stored after it is
        // proposed, and typing over the proposal has to match this entry.
        recent->setCredential(kAdmin, m_server.baseUrl(), QString());
        recent->setCredential(QStringLiteral("other@kelstane.example"), m_server.baseUrl(), QStringLiteral("x"));
        ProjectTokenWizard wizard(nullptr, ProjectTokenWizard::Download, m_document, true);
        QString proposedLogin, passwordAfterReturn, emptyLoginError;
        PageView view;
        run(wizard, [&] {
            auto *login = child<LoginComboBox>(&wizard, "field_login_1");
            proposedLogin = login->currentText();
            if (loginAfterError) {
                // With an empty login Next stops at the error, while the password stays in its
                // field. The login is then added as the last thing typed.
                typeLoginPage(wizard, m_server.baseUrl(), QString(), kDemoPassword);
                clickWizardButton(wizard, QWizard::NextButton);
                emptyLoginError = readPage(wizard).error;
                QTest::keyClicks(login->lineEdit(), kAdmin);
            } else {
                typeLoginPage(wizard, m_server.baseUrl(), kAdmin, kDemoPassword);
            }
            // The test does not click Next: Return in the login field both matches the remembered
            // entry and goes on. The match must not replace the typed password with the entry's
            // empty one.
            QTest::keyClick(login->lineEdit(), Qt::Key_Return);
            passwordAfterReturn = child<QLineEdit>(&wizard, "field_password_1")->text();
            view = readPage(wizard);
            clickWizardButton(wizard, QWizard::CancelButton);
        });
        QCOMPARE(proposedLogin, QStringLiteral("other@kelstane.example"));
        if (loginAfterError)
            QCOMPARE(emptyLoginError, QStringLiteral("User login (e-mail) is empty..."));
        QCOMPARE(passwordAfterReturn, kDemoPassword);
        QCOMPARE(view.error, QString());
        QVERIFY2(view.id > 0, qPrintable(QString::number(view.id)));
        QCOMPARE(m_server.requestLines().value(0), kLogIn);
    }

    // A remembered password goes only to the server and login it was saved for: a change of
    // the server or of the login shows the password saved for the new pair, or none, and Next
    // sends another server only what the user typed.
    void aSavedPasswordGoesOnlyToItsServer_data()
    {
        QTest::addColumn<QStringList>("steps"); // "server other", "server back", "type", "login", "choose elsewhere"
        QTest::addColumn<bool>("savedForOther"); // the other server has a password of its own saved
        QTest::addColumn<QString>("shown");      // the password field after the steps
        QTest::addColumn<QString>("sentToOther"); // the password the other server got; "-" for none
        QTest::addColumn<QString>("sentToOwn");   // the password this server got; "-" for none

        QTest::newRow("another server") << QStringList{"server other"} << false << "" << "-" << "-";
        // The password belonging to the new address takes the place of the first server's one, and
        // it is the one sent.
        QTest::newRow("another server with a password of its own")
            << QStringList{"server other"} << true << "other-saved" << "other-saved" << "-";
        // Nothing is lost by leaving: with the first address back in the box, its saved password
        // is filled in again.
        QTest::newRow("another server, then back") << QStringList{"server other", "server back"} << false
                                                   << kDemoPassword << "-" << kDemoPassword;
        // A password the user typed is not tied to a server, so it stays when the address changes.
        // "typed-pw" reaching the other server is what the user asked for.
        QTest::newRow("a typed password goes where the user sends it")
            << QStringList{"type", "server other"} << false << "typed-pw" << "typed-pw" << "-";
        // Next finds an empty password field and stops, so neither server gets a log-in.
        QTest::newRow("another login") << QStringList{"login"} << false << "" << "-" << "-";
        QTest::newRow("a login chosen that was saved on another site")
            << QStringList{"choose elsewhere"} << false << "" << "-" << "-";
    }

    void aSavedPasswordGoesOnlyToItsServer()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, savedForOther);
        QFETCH(QString, shown);
        QFETCH(QString, sentToOther);
        QFETCH(QString, sentToOwn);
        // A second simulator without the seeded users. Its log-in need not succeed, as the test
        // looks at the password it was sent. It is declared before the wizard and so outlives it.
        SimServer other;
        QVERIFY(other.listen());
        RecentDataManager *recent = RecentDataManager::GetInstance();
        recent->setServer(m_server.baseUrl());
        recent->setCredential(kInstaller, QStringLiteral("http://elsewhere.example:8830"), QStringLiteral("elsewhere-pw"));
        if (savedForOther)
            recent->setCredential(kAdmin, other.baseUrl(), QStringLiteral("other-saved"));
        // Stored after the other entries, which makes it the latest log-in; together with the
        // document's address and login it fills the password field at the start.
        recent->setCredential(kAdmin, m_server.baseUrl(), kDemoPassword);
        m_document->setProjectProperty("url", m_server.baseUrl());
        m_document->setProjectProperty("login", kAdmin);

        ProjectTokenWizard wizard(nullptr, ProjectTokenWizard::Download, m_document, true);
        QString filledAtStart, shownAfter;
        run(wizard, [&] {
            auto *server = child<QComboBox>(&wizard, "field_server_1");
            auto *login = child<LoginComboBox>(&wizard, "field_login_1");
            auto *password = child<QLineEdit>(&wizard, "field_password_1");
            filledAtStart = password->text();
            // Selecting the text and typing over it sends key events, so textEdited is emitted as
            // for a user; setText() would not emit it. The field also passes through unfinished
            // texts, and the "login" step passes through a remembered login on its way to the
            // longer one.
            const auto retype = [](QLineEdit *edit, const QString &text) {
                edit->selectAll();
                QTest::keyClicks(edit, text);
            };
            for (const QString &step : steps) {
                if (step == QLatin1String("server other"))
                    retype(server->lineEdit(), other.baseUrl());
                else if (step == QLatin1String("server back"))
                    retype(server->lineEdit(), m_server.baseUrl());
                else if (step == QLatin1String("type"))
                    retype(password, QStringLiteral("typed-pw"));
                else if (step == QLatin1String("login"))
                    retype(login->lineEdit(), kInstaller + QStringLiteral(".new"));
                else if (step == QLatin1String("choose elsewhere"))
                    login->setCurrentIndex(login->findText(kInstaller));
            }
            shownAfter = password->text();
            // Pressed in each row, also with an empty password field; there the page refuses and
            // the expected password is "-".
            clickWizardButton(wizard, QWizard::NextButton);
            clickWizardButton(wizard, QWizard::CancelButton);
        });
        QCOMPARE(filledAtStart, kDemoPassword);
        QCOMPARE(shownAfter, shown);
        // Gives the password of the first log-in request, or "-" if there was none. That keeps a
        // log-in with an empty password apart from no log-in at all.
        const auto passwordSent = [](const SimServer &server) {
            for (const SimRequest &request : server.requestLog()) {
                if (request.path == QLatin1String("/api/auth/log_in.json"))
                    return request.json().object().value(QStringLiteral("password")).toString();
            }
            return QStringLiteral("-");
        };
        QCOMPARE(passwordSent(other), sentToOther);
        QCOMPARE(passwordSent(m_server), sentToOwn);
        // Looks at the bodies of the other server's requests, not just the log-in field, for the
        // passwords saved for a different address.
        for (const SimRequest &request : other.requestLog()) {
            QVERIFY(!request.body.contains(kDemoPassword.toUtf8()));
            QVERIFY(!request.body.contains("elsewhere-pw"));
        }
    }

    void startPage_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("savedPassword"); // remembered for the login and the server
        QTest::addColumn<bool>("storedAccess");
        QTest::addColumn<QString>("project");       // "demo", "P1" or an unknown uid
        QTest::addColumn<QByteArray>("accessAnswer"); // empty: the simulator's own
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("windows");
        QTest::addColumn<QString>("error"); // what the first page says when it opens

        // These are the windows in the order they appear. The busy window alone means that the
        // automatic log-in did the whole job; a wizard after it means the user has to take over.
        const QStringList busy{"WaitDialog"};
        const QStringList opened{"WaitDialog", "ProjectTokenWizard"};
        // QtTest runs initTestCase() before it calls the data functions, so the uid is already
        // known here.
        const QString access = QStringLiteral("GET api/auth/access_company/%1/").arg(m_alder);
        // A stored token is used as it is: the wizard finishes with result 1 and sends no request.
        QTest::newRow("stored access") << kAdmin << "" << true << "demo" << QByteArray() << QStringList() << 1 << busy
                                       << "";
        QTest::newRow("saved password, company administrator")
            << kAdmin << kDemoPassword << false << "demo" << QByteArray() << QStringList{kLogIn, kProjects} << 1 << busy
            << "";
        QTest::newRow("saved password, system user") << kSystem << kSystemPassword << false << "P1" << QByteArray()
                                                     << QStringList{kLogIn, kCompanies, access} << 1 << busy << "";
        // The log-in works, but the stored uid is not in the list. The wizard opens on its first
        // page without an error and leaves the choice to the user.
        QTest::newRow("stored project no longer offered")
            << kAdmin << kDemoPassword << false << "gone" << QByteArray() << QStringList{kLogIn, kProjects} << 0
            << opened << "";
        QTest::newRow("no saved password") << kAdmin << "" << false << "demo" << QByteArray() << QStringList() << 0
                                           << opened << "";
        // The scripted answer is a valid reply that lacks the token, so the last step fails after
        // three requests went through, and the first page gives the reason.
        QTest::newRow("access without a token")
            << kSystem << kSystemPassword << false << "P1" << QByteArray(R"({"data":{"email":"system@operator.example"}})")
            << QStringList{kLogIn, kCompanies, access} << 0 << opened
            << "Authorization: the server gave no access token...";
    }

    void startPage()
    {
        QFETCH(QString, login);
        QFETCH(QString, savedPassword);
        QFETCH(bool, storedAccess);
        QFETCH(QString, project);
        QFETCH(QByteArray, accessAnswer);
        QFETCH(QStringList, requests);
        QFETCH(int, result);
        QFETCH(QStringList, windows);
        QFETCH(QString, error);
        // The table holds names because uids are given out at run time: "demo" and "P1" are
        // translated, and another text such as "gone" is taken as the uid itself.
        const QString projectUid = project == "demo" ? m_demoProject : project == "P1" ? m_p1 : project;
        IProperties properties;
        properties.insert("url", m_server.baseUrl());
        properties.insert("login", login);
        properties.insert("project_token", projectUid);
        // Stored access consists of the token and the login it was issued for, here the same login
        // as the project's.
        if (storedAccess) {
            properties.insert("access_login", login);
            properties.insert("access_token", m_server.issueToken(login));
        }
        m_document->setProperties(properties);
        RecentDataManager *recent = RecentDataManager::GetInstance();
        if (!savedPassword.isEmpty())
            recent->setCredential(login, m_server.baseUrl(), savedPassword);
        // A copy taken before the wizard runs. Comparing it afterwards shows that an automatic
        // log-in neither adds entries nor changes their order.
        const QList<RecentDataManager::Credential> remembered = recent->getCredentials();
        if (!accessAnswer.isEmpty()) {
            // The star stands for the company's uid in the route, so the answer applies whichever
            // company is asked for.
            SimFault fault = SimFault::withStatus(QStringLiteral("GET"), QStringLiteral("api/auth/access_company/*"), 200);
            fault.body = accessAnswer;
            m_server.addFault(fault);
        }

        // Created before the wizard so that the busy window is recorded too.
        ShownWindows shown;
        ProjectTokenWizard wizard(nullptr, ProjectTokenWizard::Download, m_document, false);
        PageView view;
        // If the automatic log-in succeeds the wizard is not shown and the action does not run.
        // The view then stays at its defaults, which is why it is examined only for result 0.
        const int got = run(wizard, [&] {
            view = readPage(wizard);
            clickWizardButton(wizard, QWizard::CancelButton);
        });

        QCOMPARE(got, result);
        QCOMPARE(m_server.requestLines(), requests);
        QCOMPARE(shown.names, windows);
        QVERIFY(recent->getServers().isEmpty());
        QCOMPARE(recent->getCredentials(), remembered);
        if (result == 1) {
            const IProperties after = m_document->getProperties();
            const QHash<QString, QVariant> headers{{"X-User-Email", after.getString("access_login")},
                                                   {"X-User-Token", after.getString("access_token")},
                                                   {"X-User-Project", projectUid}};
            QCOMPARE(m_document->getHeaders(), headers);
            QCOMPARE(after.getString("access_login"), login);
            QVERIFY(m_server.state().tokens.contains(after.getString("access_token")));
        } else {
            QCOMPARE(view.id, 0);
            QCOMPARE(view.error, error);
            QCOMPARE(m_document->getHeaders(), kHeadersBefore);
        }
        // The geometry is expected exactly in the rows that sent a log-in, whether or not the
        // wizard opened: "no saved password" opens it and leaves no geometry, while the rows that
        // finish by themselves after a log-in do.
        QCOMPARE(QSettings().contains(QStringLiteral("ProjectTokenWizard/geometry")), requests.contains(kLogIn));
    }

    // A host that takes the connection and then says nothing, or a server that does not
    // answer the log-in: the page says what is under way while it waits, the step ends at the
    // request's limit, and the page says what did not answer.
    void aSilentServerEndsAtTheRequestLimit_data()
    {
        QTest::addColumn<bool>("silentHost"); // else the simulator, silent on the log-in
        QTest::addColumn<QString>("typed");   // %1 the port
        QTest::addColumn<QString>("working"); // what the page says while it waits
        QTest::addColumn<QString>("error");   // %2 the limit of a GET, %3 of a POST, in seconds
        // Both schemes are tried, and one message covers them. The waiting text names the address
        // without a scheme, also in the next row, where https was typed.
        QTest::newRow("without a scheme, neither answers")
            << true << "127.0.0.1:%1" << "Connecting to 127.0.0.1:%1..."
            << "127.0.0.1:%1 did not answer within %2 seconds, neither over HTTPS nor over HTTP.";
        QTest::newRow("https typed") << true << "https://127.0.0.1:%1" << "Connecting to 127.0.0.1:%1..."
                                     << "https://127.0.0.1:%1: no answer within %2 seconds";
        // The connection stands and the POST is what gets no answer, so the message has to give
        // the limit of a POST and not that of a GET.
        QTest::newRow("the log-in unanswered")
            << false << "http://127.0.0.1:%1" << "Logging in to http://127.0.0.1:%1 as " + kAdmin + "..."
            << "http://127.0.0.1:%1 did not answer the log-in within %3 seconds.";
    }

    void aSilentServerEndsAtTheRequestLimit()
    {
        QFETCH(bool, silentHost);
        QFETCH(QString, typed);
        QFETCH(QString, working);
        QFETCH(QString, error);
        // Listens but does not answer: connections are made, and nothing is read from them or
        // written to them.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        const quint16 port = silentHost ? silent.serverPort() : m_server.port();
        if (!silentHost)
            m_server.addFault(SimFault::silence(QStringLiteral("POST"), QStringLiteral("api/auth/log_in.json")));
        // Shortens the request limits so that the test need not wait them out. The divisor is
        // shared by later tests, so the scope guard restores it even when a check returns early.
        ApiBase::setTimeOutDivisorForTests(15);
        const auto restore = qScopeGuard([] { ApiBase::setTimeOutDivisorForTests(1); });

        ProjectTokenWizard wizard(nullptr, ProjectTokenWizard::Download, m_document, true);
        QString said;
        bool nextWaited = false;
        bool cancelOffered = false;
        PageView view;
        // The click on Next does not return until the step has ended, so the page's state during
        // the wait is sampled by a timer that runs in the event loop of the waiting step.
        QTimer watch;
        connect(&watch, &QTimer::timeout, &wizard, [&] {
            auto *message = child<QLabel>(&wizard, "label_error_message_1");
            // Only the first message is kept, together with the buttons at that moment; the final
            // error must not overwrite it.
            if (said.isEmpty() && message->isVisible() && !message->text().isEmpty()) {
                said = message->text();
                nextWaited = !wizard.button(QWizard::NextButton)->isEnabled();
                cancelOffered = wizard.button(QWizard::CancelButton)->isEnabled();
            }
        });
        watch.start(10);
        run(wizard, [&] {
            typeLoginPage(wizard, typed.arg(port), kAdmin, kDemoPassword);
            clickWizardButton(wizard, QWizard::NextButton);
            view = readPage(wizard);
            clickWizardButton(wizard, QWizard::CancelButton);
        });
        QCOMPARE(said, working.arg(port));
        QVERIFY(nextWaited);
        QVERIFY(cancelOffered);
        QCOMPARE(view.id, 0);
        // Only the port goes in with arg(). A second arg() would fill the lowest marker left, and
        // in the row with %3 alone that would be the GET limit. The limits are read while the
        // divisor is still in force, so they match those the page reports.
        QCOMPARE(view.error, error.arg(port)
                                 .replace(QStringLiteral("%2"), QString::number(ApiBase::waitLimitMs(Network::Get) / 1000))
                                 .replace(QStringLiteral("%3"), QString::number(ApiBase::waitLimitMs(Network::Post) / 1000)));
        // HTTP did not answer either, so there was nothing to ask the user about sending the
        // password over it.
        QVERIFY(m_prompts->calls().isEmpty());
    }

    // Cancel while a step of the log-in waits ends it and the wizard: nothing more is sent or
    // asked. Also before the wizard shows, in the busy window of its automatic log-in.
    void cancelEndsALogInThatWaits_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::newRow("the first page's Next") << false;
        QTest::newRow("the automatic log-in") << true;
    }

    void cancelEndsALogInThatWaits()
    {
        QFETCH(bool, automatic);
        // The row that uses the first page waits for this host, which gives no answer to the
        // connection attempt; the automatic row waits for the simulator, which is silent on the
        // log-in.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        m_server.addFault(SimFault::silence(QStringLiteral("POST"), QStringLiteral("api/auth/log_in.json")));
        // Address, login, project and saved password together are what the automatic log-in needs
        // in order to start.
        if (automatic) {
            m_document->setProjectProperty("url", m_server.baseUrl());
            m_document->setProjectProperty("login", kAdmin);
            m_document->setProjectProperty("project_token", m_demoProject);
            RecentDataManager::GetInstance()->setCredential(kAdmin, m_server.baseUrl(), kDemoPassword);
        }
        ShownWindows shown;
        ProjectTokenWizard wizard(nullptr, ProjectTokenWizard::Download, m_document, !automatic);
        QString waiting;
        // The test is blocked inside exec() while the log-in waits, so Cancel has to be pressed
        // from a timer, ten milliseconds apart at the shortest.
        QTimer watch;
        connect(&watch, &QTimer::timeout, &wizard, [&] {
            // The busy window of the automatic log-in, or the page, says what waits: Cancel.
            for (QWidget *window : QApplication::topLevelWidgets()) {
                auto *wait = qobject_cast<WaitDialog *>(window);
                // Waits for the text about the log-in, so that Cancel comes when the request is
                // under way and not at an earlier step.
                if (wait && wait->isVisible() && wait->message().startsWith(QLatin1String("Logging in"))) {
                    waiting = wait->message();
                    QTest::mouseClick(child<QDialogButtonBox>(wait, "buttons")->button(QDialogButtonBox::Cancel),
                                      Qt::LeftButton);
                    return;
                }
            }
            auto *message = child<QLabel>(&wizard, "label_error_message_1");
            // The visibility check keeps this from firing again: after the cancel the wizard is
            // hidden and later ticks do nothing.
            if (wizard.isVisible() && message->isVisible() && message->text().startsWith(QLatin1String("Connecting"))) {
                waiting = message->text();
                clickWizardButton(wizard, QWizard::CancelButton);
            }
        });
        watch.start(10);
        int result = -1;
        // run() is of no use for this row, since its action starts when the wizard is shown, and
        // here the wizard must not be shown at all.
        if (automatic) {
            QTimer guard;
            guard.setSingleShot(true);
            connect(&guard, &QTimer::timeout, &wizard, [&] { QTest::qFail("the log-in went on", __FILE__, __LINE__); });
            guard.start(30000);
            result = wizard.exec();
        } else {
            // The action stops at Next without closing the wizard; the timer above presses Cancel
            // while that click is still being handled.
            result = run(wizard, [&] {
                typeLoginPage(wizard, QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()), kAdmin, kDemoPassword);
                clickWizardButton(wizard, QWizard::NextButton);
            });
        }
        QCOMPARE(result, 0);
        QVERIFY2(!waiting.isEmpty(), "nothing said what the log-in waited for");
        QVERIFY(!wizard.isVisible());
        QVERIFY(m_prompts->calls().isEmpty());
        // The wizard's window belongs to the manual row. After a cancel in the busy window it must
        // not open.
        QCOMPARE(shown.names.contains(QStringLiteral("ProjectTokenWizard")), !automatic);
        QCOMPARE(m_document->getHeaders(), kHeadersBefore);
    }

    void discoveryFillsTheServerBox_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("server");
        QTest::newRow("found server chosen") << true << "http://10.0.0.5";
        // Cancelling the search leaves the address that was typed before it.
        QTest::newRow("cancelled") << false << "http://typed.example";
    }

    void discoveryFillsTheServerBox()
    {
        QFETCH(bool, accept);
        QFETCH(QString, server);
        ProjectTokenWizard wizard(nullptr, ProjectTokenWizard::Download, m_document, true);
        QString tooltip;
        QString shown;
        bool discoveryShown = false;
        run(wizard, [&] {
            auto *serverBox = child<QComboBox>(&wizard, "field_server_1");
            QTest::keyClicks(serverBox->lineEdit(), QStringLiteral("http://typed.example"));
            auto *button = child<QToolButton>(&wizard, "button_discovery");
            tooltip = button->toolTip();
            // The dialog runs modally; answer it as a person would once it is up.
            QTimer::singleShot(0, &wizard, [&] {
                // The cast gives null if no modal window is open or if it is of another class.
                // discoveryShown then stays false, and the check after the run reports it.
                auto *dialog = qobject_cast<ServerDiscoveryDialog *>(QApplication::activeModalWidget());
                discoveryShown = dialog;
                if (!dialog)
                    return;
                auto *buttons = child<QDialogButtonBox>(dialog, "buttons");
                if (accept) {
                    // As if a server on the network had answered the sweep.
                    auto *list = child<QListWidget>(dialog, "list");
                    list->addItem(QStringLiteral("http://10.0.0.5"));
                    // Ok takes the current entry of the list, so the new one has to be made
                    // current first.
                    list->setCurrentRow(0);
                    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
                } else {
                    QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
                }
            });
            QTest::mouseClick(button, Qt::LeftButton);
            // The click on the button returns once the dialog is closed, so the box already holds
            // the result.
            shown = serverBox->currentText();
            clickWizardButton(wizard, QWizard::CancelButton);
        });
        QVERIFY(discoveryShown);
        QCOMPARE(tooltip, QStringLiteral("Local server discovery"));
        QCOMPARE(shown, server);
    }

    // The lists the server sends are logged with their secrets masked.
    void listsAreLoggedWithoutSecrets_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("entry");
        QTest::newRow("companies") << kSystem << kSystemPassword << "api/companies/" << "Companies: ";
        QTest::newRow("projects") << kChief << kChiefPassword << "api/projects/" << "Projects: ";
    }

    void listsAreLoggedWithoutSecrets()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, route);
        QFETCH(QString, entry);
        // The tag makes the secret different in the two rows, so a find points to the row it came
        // from.
        const QString leaked = QStringLiteral("leaked-%1").arg(QTest::currentDataTag());
        const QJsonObject project{{"uid", m_p1}, {"name", "P1"}, {"priv", 7}, {"token", leaked}};
        // The route decides the shape: a list of companies with the project nested in one of them,
        // or a plain list of projects. The secret sits one level deeper in the first, and the
        // masking has to reach it there too.
        const QJsonObject answer =
            route == "api/companies/"
                ? QJsonObject{{"companies", QJsonArray{QJsonObject{
                                                {"uid", m_alder}, {"name", "Alder Works"}, {"projects", QJsonArray{project}}}}}}
                : QJsonObject{{"projects", QJsonArray{project}}};
        m_server.addFault(answerWith(QStringLiteral("GET"), route, answer));

        // A folder for each row, so the search below reads the log of this run and no other.
        const QString logFolder = TestEnvironment::makeTempDir(QTest::currentDataTag());
        // Messages go to the sink from here on. The previous handler is kept, because it has to be
        // put back before the test reports its results.
        const QtMessageHandler previous = qInstallMessageHandler(Log::msgHandler);
        auto *sink = new LogFileWidget(logFolder);
        Log::appendLogWidget(sink);
        ProjectTokenWizard wizard(nullptr, ProjectTokenWizard::Download, m_document, true);
        int page = -1;
        run(wizard, [&] {
            typeLoginPage(wizard, m_server.baseUrl(), login, password);
            clickWizardButton(wizard, QWizard::NextButton);
            page = wizard.currentId();
            clickWizardButton(wizard, QWizard::CancelButton);
        });
        // The sink is taken off the log before it is deleted, so no message can reach a deleted
        // widget. It is gone before the files are read.
        Log::removeLogWidget(sink);
        delete sink;
        qInstallMessageHandler(previous);

        // The system user arrives here as well, because the scripted answer holds a single company
        // and its page is stepped over.
        QCOMPARE(page, 2);
        // The files in the folder and its subfolders are read into one text, so the test does not
        // depend on how the log names or divides them.
        QByteArray logged;
        QDirIterator files(logFolder, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly))
                logged += file.readAll();
        }
        // The entry and the project's name have to be there first: without them, the absence of
        // the secrets would only show that nothing was logged.
        QVERIFY2(logged.contains(entry.toUtf8()), logged.constData());
        QVERIFY(logged.contains("\"P1\""));
        QVERIFY(!logged.contains(leaked.toUtf8()));
        // An empty token would be found in any text, so this fails as well if the log-in recorded
        // no token.
        QVERIFY(!logged.contains(m_document->getProjectProperty("user_token").toUtf8()));
    }

private:
    // The role function changes the record before it is handed to the simulator, so a caller
    // states just what sets its user apart.
    void addUser(const QString &email, const QString &password, const QString &companyUid,
                 const std::function<void(SimState::User &)> &role)
    {
        SimState::User user;
        user.email = email;
        user.password = password;
        user.companyUid = companyUid;
        role(user);
        m_server.addUser(user);
    }

    // Shared by the tests for the whole run. init() clears its faults and its request log but
    // leaves the seeded data in place.
    SimServer m_server;
    // Uids the simulator gave out during the seeding. They may differ between runs, so expected
    // routes and headers are built from them rather than written out.
    QString m_demoProject;
    QString m_demoCompany;
    QString m_alder;
    QString m_operator;
    QString m_p1;
    // Both objects belong to a single test: init() creates them, cleanup() deletes them and sets
    // the pointers back to null.
    ScriptedPrompts *m_prompts = nullptr;
    Document *m_document = nullptr;
};

// The .moc file is included after this because the class with Q_OBJECT is declared in a .cpp file,
// so its meta-object code has to be compiled along with it.
MORVANDE_TEST_MAIN(TestProjectTokenWizard)
#include "tst_projecttokenwizard.moc"
