/*
 * Drives the project token dialog against a simulated server and checks what is sent, what the
 * form shows and what ends up in the document, the credential store, the settings and the log
 * files. The third constructor argument picks the path: with false the dialog first tries to renew
 * the session or log in without a form, with true it goes straight to the form. Tests that need
 * user input register a callback with whenShown() before the blocking exec(), and that callback
 * must end the dialog. The server lives as long as the test class, while the document, the
 * remembered logins, the injected faults and the request log start afresh for each test.
 */
#include "common/log.h"
#include "common/logfilewidget.h"
#include "document/document.h"
#include "project/logincombobox.h"
#include "project/projecttokendialog.h"
#include "project/recentdatamanager.h"
#include "project/waitdialog.h"
#include "support/dialogdriver.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QToolButton>
#include <QtTest>


namespace {
// Differs on purpose from the "Operator" company of the system user, so a test can tell whether a
// log-in replaced the project's company with the user's own.
const QString kProjectCompany = QStringLiteral("Harbour depot company");
const QString kProjectName = QStringLiteral("Harbour depot");
const QString kSystemEmail = QStringLiteral("system@kelstane.example");
const QString kUserEmail = QStringLiteral("user@kelstane.example");
// Blanks belong to this password: it must go out and be stored as typed.
const QString kUserPassword = QStringLiteral(" pa55 w0rd ");

// What the form shows, read while it is open.
struct FormState
{
    bool shown = false;
    QString title;
    QString message;
    // True only when both the error icon and the error text are visible.
    bool errorShown = false;
    QString server;
    QString company;
    QString project;
    // True only if server, company and project are all both read-only and disabled; one editable
    // field among the three makes it false.
    bool lockedFields = false;
    QString login;
    QString password;
    bool save = false;
};

// Copies everything out of the widgets by value, so the result can be checked after the dialog has
// been closed. The form's widgets must already exist, either through init() or because the form is
// open.
FormState readForm(QWidget *dialog)
{
    FormState state;
    state.shown = dialog->isVisible();
    state.title = dialog->windowTitle();
    state.message = child<QLabel>(dialog, "label_error_message")->text();
    // isVisible() also depends on the parents, so this can be true only while the dialog itself is
    // on screen.
    state.errorShown = child<QLabel>(dialog, "label_error_image")->isVisible()
                       && child<QLabel>(dialog, "label_error_message")->isVisible();
    auto *server = child<QLineEdit>(dialog, "field_server");
    auto *company = child<QLineEdit>(dialog, "field_company");
    auto *project = child<QLineEdit>(dialog, "field_project");
    state.server = server->text();
    state.company = company->text();
    state.project = project->text();
    // Starts from true because the loop combines the three fields with a logical and.
    state.lockedFields = true;
    for (QLineEdit *edit : {server, company, project})
        state.lockedFields = state.lockedFields && edit->isReadOnly() && !edit->isEnabled();
    state.login = child<LoginComboBox>(dialog, "field_login")->currentText();
    state.password = child<QLineEdit>(dialog, "field_password")->text();
    state.save = child<QCheckBox>(dialog, "field_save")->isChecked();
    return state;
}

// Clicks the box where a person would: on its indicator.
void toggle(QCheckBox *box)
{
    // A check box reacts only to clicks on its indicator or label. If a layout stretches it, the
    // default click position at its centre could fall beyond both and toggle nothing.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
}

void clickButton(QWidget *dialog, QDialogButtonBox::StandardButton which)
{
    QTest::mouseClick(child<QDialogButtonBox>(dialog, "buttons")->button(which), Qt::LeftButton);
}

// Types into the form's login and password fields as a person would, replacing their texts.
void typeCredentials(QWidget *dialog, const QString &login, const QString &password)
{
    // The inner line edit gets the keys, because real key events raise the same edit signals as a
    // user's typing, which setText() would not.
    QLineEdit *loginEdit = child<LoginComboBox>(dialog, "field_login")->lineEdit();
    loginEdit->clear();
    QTest::keyClicks(loginEdit, login);
    auto *passwordEdit = child<QLineEdit>(dialog, "field_password");
    passwordEdit->clear();
    QTest::keyClicks(passwordEdit, password);
}

// Class names of the top-level windows on screen right now. Hidden ones are left out, so a dialog
// that exists but was never shown does not appear.
QStringList visibleWindows()
{
    QStringList windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible())
            windows.append(QString::fromLatin1(widget->metaObject()->className()));
    }
    return windows;
}

// Empties both places where logins are kept: the settings group and the separate password file.
void clearRecentStore()
{
    // The shared instance goes first, so that logins held in memory do not outlive the stored ones
    // and the next GetInstance() starts from empty stores.
    RecentDataManager::Shut();
    QSettings().remove(QStringLiteral("RecentManager"));
    QFile::remove(RecentDataManager::passwordFilePath());
}
} // namespace

// Each slot is one scenario, and a slot with a matching _data() function runs once per row. Qt
// Test calls init() and cleanup() around every row, so rows do not see each other's document or
// remembered logins.
class TestProjectTokenDialog : public QObject
{
    Q_OBJECT
private slots:
    // Runs once, before all scenarios. It adds two accounts to the fixture's own one, so that the
    // three roles checked later (0, 1 and 2) each have a login.
    void initTestCase()
    {
        QVERIFY(m_sim.start());
        SimState::User system;
        system.email = kSystemEmail;
        system.password = QStringLiteral("system");
        // The system user belongs to a company other than the project's, which is why its log-in
        // needs a second request to get access to the project's company.
        system.companyUid = m_sim.server().addCompany(QStringLiteral("Operator"));
        system.systemUser = true;
        m_sim.server().addUser(system);
        SimState::User user;
        user.email = kUserEmail;
        user.password = kUserPassword;
        user.companyUid = m_sim.companyUid();
        m_sim.server().addUser(user);
    }

    // Builds a document that can log in by itself: it has a server address, login and password,
    // but no access token. Tests that want a session renewal add access_login and access_token
    // themselves.
    void init()
    {
        clearRecentStore();
        m_sim.server().clearFaults();
        m_document = new Document(this);
        IProperties properties;
        properties.insert(QStringLiteral("url"), m_sim.url());
        properties.insert(QStringLiteral("login"), m_sim.email());
        properties.insert(QStringLiteral("password"), m_sim.password());
        properties.insert(QStringLiteral("company"), kProjectCompany);
        properties.insert(QStringLiteral("company_uid"), m_sim.companyUid());
        properties.insert(QStringLiteral("project"), kProjectName);
        properties.insert(QStringLiteral("project_token"), m_sim.projectUid());
        m_document->setProperties(properties);
        // Comes last, so that the exact request lists compared in the tests start at the test's
        // own first action.
        m_sim.server().clearRequestLog();
    }

    void cleanup()
    {
        delete m_document;
        m_document = nullptr;
        clearRecentStore();
    }

    // With a known login and token in the document, one refresh request has to be enough. The
    // document also holds a valid login and password, so the request list shows too that renewal
    // is tried before a log-in.
    void silentRefreshShowsOnlyTheBusyWindow()
    {
        // Issued by the server itself, so the refresh request is accepted.
        const QString token = m_sim.server().issueToken(m_sim.email());
        setDocumentProperty(QStringLiteral("access_login"), m_sim.email());
        setDocumentProperty(QStringLiteral("access_token"), token);

        // Filled in while the server handles a request, the moment at which the busy window has to
        // be up. Looking after exec() would be too late.
        QList<QStringList> windowsSeen;
        QStringList busyTexts;
        const auto connection = connect(&m_sim.server(), &SimServer::requestReceived, this, [&] {
            windowsSeen.append(visibleWindows());
            for (WaitDialog *wait : findWaitDialogs())
                busyTexts.append(wait->findChild<QLabel *>(QStringLiteral("message"))->text());
        });
        ProjectTokenDialog dialog(nullptr, m_document, false);
        const int result = dialog.exec();
        // The lambda refers to local variables and must not be called by later requests.
        disconnect(connection);

        // 1 is QDialog::Accepted; the tests that cancel the form expect 0, QDialog::Rejected.
        QCOMPARE(result, 1);
        QCOMPARE(m_sim.server().requestLines(), QStringList{"POST api/auth/refresh_token/"});
        QCOMPARE(m_sim.server().requestLog().first().json().object(),
                 QJsonObject({{"email", m_sim.email()}, {"token", token}}));
        // One inner list per request: a single request was seen, and during it the busy window was
        // the only visible window.
        QCOMPARE(windowsSeen, QList<QStringList>{{"WaitDialog"}});
        // The busy window says what it waits for.
        QCOMPARE(busyTexts, QStringList{QStringLiteral("Renewing the session on %1...").arg(m_sim.url())});
        // The search covers hidden widgets as well, so an empty result means the busy window was
        // destroyed and not just hidden.
        QVERIFY(findWaitDialogs().isEmpty());
        // The login field does not exist at all, so the form was not even built.
        QVERIFY(!dialog.findChild<QWidget *>(QStringLiteral("field_login")));

        const QString fresh = m_document->getProperties().getString(QStringLiteral("access_token"));
        // The renewed token must replace the old one, and the header used for later requests must
        // carry the same new value.
        QVERIFY(!fresh.isEmpty() && fresh != token);
        QCOMPARE(m_document->getHeaders().value(QStringLiteral("X-User-Token")).toString(), fresh);
    }

    // The commit's log-in seen a second time (the token kept): its form is never shown, and the
    // busy window opens centred over the program's window, not at the screen's corner where
    // the hidden form stands.
    void busyWindowOpensOverTheShownWindow()
    {
        const QString token = m_sim.server().issueToken(m_sim.email());
        setDocumentProperty(QStringLiteral("access_login"), m_sim.email());
        setDocumentProperty(QStringLiteral("access_token"), token);
        // Off the screen's middle, wholly on it.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget window;
        // Half the screen's size, moved in by an eighth. On a 1920x1080 screen it starts at
        // 240,135 and is centred near 720,405, far from the screen's centre at 960,540, so
        // centring on the screen would be noticed.
        window.setGeometry(QRect(screen.topLeft() + QPoint(screen.width() / 8, screen.height() / 8), screen.size() / 2));
        window.show();
        // The window needs its final place before its frame is used as the reference.
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QList<QPoint> offCentre;
        const auto connection = connect(&m_sim.server(), &SimServer::requestReceived, this, [&] {
            for (WaitDialog *wait : findWaitDialogs()) {
                // Only a visible busy window counts, since a hidden one need not have its final
                // position yet.
                if (wait->isVisible())
                    offCentre.append(wait->frameGeometry().center() - window.frameGeometry().center());
            }
        });
        ProjectTokenDialog dialog(&window, m_document, false);
        QCOMPARE(dialog.exec(), 1);
        disconnect(connection);
        // Exactly one measurement, from one request and one busy window. It also has to hold
        // before first() may be called on the list.
        QCOMPARE(offCentre.size(), 1);
        // The sum of both offsets may be 2 pixels, which leaves room for integer rounding of the
        // two centres: 1,-1 passes and 2,1 does not.
        QVERIFY2(offCentre.first().manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(offCentre.first().x()).arg(offCentre.first().y())));
    }

    // The requests column gives the exact sequence expected. An empty staleToken means the
    // document has no session to renew, so no refresh request is expected.
    void silentLogIn_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("staleToken");
        QTest::addColumn<int>("role");
        QTest::addColumn<QStringList>("requests");

        const QString logIn = QStringLiteral("POST api/auth/log_in.json");
        const QString refresh = QStringLiteral("POST api/auth/refresh_token/");
        const QString access = QStringLiteral("GET api/auth/access_company/%1/").arg(m_sim.companyUid());
        QTest::newRow("company administrator") << m_sim.email() << m_sim.password() << "" << 1 << QStringList{logIn};
        QTest::newRow("user") << kUserEmail << kUserPassword << "" << 0 << QStringList{logIn};
        // The only row with a second request: after logging in, the system user asks for access to
        // the project's company.
        QTest::newRow("system user") << kSystemEmail << "system" << "" << 2 << QStringList{logIn, access};
        // The server never issued this token, so the renewal fails and the dialog has to go on to
        // the log-in without showing the form.
        QTest::newRow("refused refresh, then log-in")
            << m_sim.email() << m_sim.password() << "unknown token" << 1 << QStringList{refresh, logIn};
    }

    // Checks the log-in from the document's own login and password: first the requests, then the
    // properties and headers it leaves behind.
    void silentLogIn()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, staleToken);
        QFETCH(int, role);
        QFETCH(QStringList, requests);
        setDocumentProperty(QStringLiteral("login"), login);
        setDocumentProperty(QStringLiteral("password"), password);
        if (!staleToken.isEmpty()) {
            // The stale token is stored together with the login it belongs to, as a real earlier
            // session would leave it.
            setDocumentProperty(QStringLiteral("access_login"), login);
            setDocumentProperty(QStringLiteral("access_token"), staleToken);
        }

        ProjectTokenDialog dialog(nullptr, m_document, false);
        QCOMPARE(dialog.exec(), 1);
        QVERIFY(!dialog.findChild<QWidget *>(QStringLiteral("field_login")));
        QCOMPARE(m_sim.server().requestLines(), requests);
        const QList<SimRequest> logIns = m_sim.server().requests(QStringLiteral("POST"), QStringLiteral("api/auth/log_in.json"));
        QCOMPARE(logIns.size(), 1);
        // The password is compared unchanged; for the ordinary user this includes its leading and
        // trailing blanks.
        QCOMPARE(logIns.first().json().object(), QJsonObject({{"email", login}, {"password", password}}));

        const IProperties properties = m_document->getProperties();
        const QString userToken = properties.getString(QStringLiteral("user_token"));
        QVERIFY(!userToken.isEmpty());
        QCOMPARE(properties.getInt(QStringLiteral("client_role")), role);
        // The company stays the project's own for every role, also for the system user, who
        // belongs to another one.
        QCOMPARE(properties.getString(QStringLiteral("company")), kProjectCompany);
        QCOMPARE(properties.getString(QStringLiteral("company_uid")), m_sim.companyUid());
        QCOMPARE(properties.getString(QStringLiteral("access_login")), login);
        const QString accessToken = properties.getString(QStringLiteral("access_token"));
        // A system user ends up with two tokens: user_token from the log-in and access_token from
        // the company request. The latter must be bound to the project's company on the server,
        // and the company request itself must be signed with the former.
        if (role == 2) {
            const SimRequest access = m_sim.server().requestLog().last();
            QCOMPARE(QString::fromUtf8(access.header("X-User-Email")), login);
            QCOMPARE(QString::fromUtf8(access.header("X-User-Token")), userToken);
            QVERIFY(!accessToken.isEmpty() && accessToken != userToken);
            QCOMPARE(m_sim.server().state().tokens.value(accessToken).companyUid, m_sim.companyUid());
        } else {
            // For the other roles the log-in token serves for access as well.
            QCOMPARE(accessToken, userToken);
        }
        QCOMPARE(m_document->getHeaders().value(QStringLiteral("X-User-Email")).toString(), login);
        QCOMPARE(m_document->getHeaders().value(QStringLiteral("X-User-Token")).toString(), accessToken);
    }

    // When nothing works without the user, the same exec() call goes on to show the form with the
    // reason for the failure. The document has no access token here, so the log-in is the only
    // request.
    void formOpensWhenBothAttemptsFail()
    {
        // Stored for the same login and server as the document's, so the form can fill in the
        // password and check Save.
        RecentDataManager::GetInstance()->setCredential(m_sim.email(), m_sim.url(), QStringLiteral("remembered"));
        // The answer has HTTP status 200 and reports the failure only in its body, so the dialog
        // has to look at the success value and not just at the status.
        SimFault refused = SimFault::withStatus(QStringLiteral("POST"), QStringLiteral("api/auth/log_in.json"), 200);
        refused.body = "{\"success\":false}";
        m_sim.server().addFault(refused);

        ProjectTokenDialog dialog(nullptr, m_document, false);
        FormState form;
        whenShown(&dialog, [&] {
            form = readForm(&dialog);
            // Without this click exec() would not return, as the form waits for the user.
            clickButton(&dialog, QDialogButtonBox::Cancel);
        });
        QCOMPARE(dialog.exec(), 0);

        QCOMPARE(m_sim.server().requestLines(), QStringList{"POST api/auth/log_in.json"});
        QVERIFY(form.shown);
        QCOMPARE(form.title, QStringLiteral("Synchronize Project"));
        QCOMPARE(form.message, QStringLiteral("Authorization: success is false..."));
        QVERIFY(form.errorShown);
        QCOMPARE(form.server, m_sim.url());
        QCOMPARE(form.company, kProjectCompany);
        QCOMPARE(form.project, kProjectName);
        QVERIFY(form.lockedFields);
        QCOMPARE(form.login, m_sim.email());
        QCOMPARE(form.password, QStringLiteral("remembered"));
        QVERIFY(form.save);
    }

    // The document holds a login and a password, yet the form offers neither: with nothing
    // remembered, and without proposeDocumentLogin(), both fields stay empty. Calling init() alone
    // builds the form and sends nothing.
    void formWithoutRememberedLoginIsEmpty()
    {
        ProjectTokenDialog dialog(nullptr, m_document, true);
        dialog.init();
        const FormState form = readForm(&dialog);
        QCOMPARE(form.login, QString());
        QCOMPARE(form.password, QString());
        QVERIFY(!form.save);
        QVERIFY(!form.errorShown);
        QVERIFY(m_sim.server().requestLog().isEmpty());
    }

    // Two kinds of refusal: the first three rows reach the server, the blank ones are stopped in
    // the dialog and expect no request.
    void refusedOkKeepsTheFormOpen_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("logInAnswer");  // empty: the server's own answer
        QTest::addColumn<QString>("message");         // empty: the transport's message for a 401
        QTest::addColumn<QStringList>("requests");
        const QStringList logIn{"POST api/auth/log_in.json"};
        QTest::newRow("wrong password") << m_sim.email() << "wrong" << QByteArray() << "" << logIn;
        QTest::newRow("log-in refused") << m_sim.email() << m_sim.password() << QByteArray("{\"success\":false}")
                                        << "Authorization: success is false..." << logIn;
        // The answer claims success but carries no token, which has to count as a failure too.
        QTest::newRow("log-in without a token")
            << m_sim.email() << m_sim.password() << QByteArray("{\"success\":true,\"data\":{\"email\":\"x\"}}")
            << "Authorization: the server gave no access token..." << logIn;
        // Three blanks count as empty, although blanks around a real password are kept.
        QTest::newRow("blank password") << m_sim.email() << "   " << QByteArray() << "Password is empty..."
                                        << QStringList();
        QTest::newRow("blank login") << "   " << "secret" << QByteArray() << "User login (e-mail) is empty..."
                                     << QStringList();
    }

    // After a refused OK the form has to stay open with the reason, keep the typed password, and
    // leave both the document's access token and the remembered logins untouched.
    void refusedOkKeepsTheFormOpen()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QByteArray, logInAnswer);
        QFETCH(QString, message);
        QFETCH(QStringList, requests);
        if (!logInAnswer.isEmpty()) {
            SimFault fault = SimFault::withStatus(QStringLiteral("POST"), QStringLiteral("api/auth/log_in.json"), 200);
            fault.body = logInAnswer;
            m_sim.server().addFault(fault);
        }

        ProjectTokenDialog dialog(nullptr, m_document, true);
        FormState form;
        QWidget *focus = nullptr;
        whenShown(&dialog, [&] {
            typeCredentials(&dialog, login, password);
            clickButton(&dialog, QDialogButtonBox::Ok);
            // Read straight after the click, so the answer to OK must already be on the form when
            // the click returns.
            form = readForm(&dialog);
            // The dialog's own focus child: the application's waits for the window to be
            // activated, which a busy machine may not have done yet.
            focus = dialog.focusWidget();
            // OK was refused and the form is still open; Cancel ends it, hence the 0 from exec().
            clickButton(&dialog, QDialogButtonBox::Cancel);
        });
        QCOMPARE(dialog.exec(), 0);

        QVERIFY(form.shown);
        QVERIFY(form.errorShown);
        if (message.isEmpty())
            QVERIFY2(form.message.contains(QStringLiteral("(status 401)")), qPrintable(form.message));
        else
            QCOMPARE(form.message, message);
        // Messages may contain text from the server, and plain text format keeps any markup in it
        // from being interpreted.
        QCOMPARE(child<QLabel>(&dialog, "label_error_message")->textFormat(), Qt::PlainText);
        // Without a request, the refusal came from a blank field, and the focus has to move to
        // that field: a blank login points to the login box, otherwise it is the password.
        if (requests.isEmpty()) {
            QWidget *field = login.trimmed().isEmpty() ? static_cast<QWidget *>(child<LoginComboBox>(&dialog, "field_login"))
                                                       : child<QLineEdit>(&dialog, "field_password");
            // The login box is editable, so either the box or the line edit inside it may hold the
            // focus.
            QVERIFY(focus && (focus == field || field->isAncestorOf(focus)));
        }
        QCOMPARE(m_sim.server().requestLines(), requests);
        QVERIFY(RecentDataManager::GetInstance()->getCredentials().isEmpty());
        QCOMPARE(form.password, password);
        QCOMPARE(m_document->getProperties().getString(QStringLiteral("access_token")), QString());
    }

    // typedLogin is what goes into the field, login what must come out of it in the form, the
    // request, the document and the store.
    void okLogsInAndRemembers_data()
    {
        QTest::addColumn<QString>("typedLogin");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("login");
        // Two blanks before and one after the address are dropped. The next row shows that the
        // password, in contrast, keeps its blanks.
        QTest::newRow("login typed with blanks") << "  " + m_sim.email() + " " << m_sim.password() << true
                                                 << m_sim.email();
        QTest::newRow("password with blanks, as typed") << kUserEmail << kUserPassword << true << kUserEmail;
        QTest::newRow("Save unchecked") << m_sim.email() << m_sim.password() << false << m_sim.email();
    }

    // The successful counterpart of refusedOkKeepsTheFormOpen(): one log-in request, an accepted
    // dialog, and exactly one remembered entry.
    void okLogsInAndRemembers()
    {
        QFETCH(QString, typedLogin);
        QFETCH(QString, password);
        QFETCH(bool, save);
        QFETCH(QString, login);

        ProjectTokenDialog dialog(nullptr, m_document, true);
        QString shownLogin;
        QString shownPassword;
        whenShown(&dialog, [&] {
            typeCredentials(&dialog, typedLogin, password);
            // Clicks only if the box differs from the wanted state, so the row does not depend on
            // how the form starts.
            if (child<QCheckBox>(&dialog, "field_save")->isChecked() != save)
                toggle(child<QCheckBox>(&dialog, "field_save"));
            clickButton(&dialog, QDialogButtonBox::Ok);
            // Accepting only hides the dialog, so its fields can still be read; the login shown
            // must be the trimmed one.
            shownLogin = child<LoginComboBox>(&dialog, "field_login")->currentText();
            shownPassword = child<QLineEdit>(&dialog, "field_password")->text();
            // If the log-in failed, the form would still be open and exec() would wait without
            // end. Cancelling turns that into a plain failure of the result check.
            if (dialog.isVisible())
                clickButton(&dialog, QDialogButtonBox::Cancel);
        });
        QCOMPARE(dialog.exec(), 1);

        QCOMPARE(shownLogin, login);
        QCOMPARE(shownPassword, password);
        const QList<SimRequest> logIns = m_sim.server().requests(QStringLiteral("POST"), QStringLiteral("api/auth/log_in.json"));
        QCOMPARE(logIns.size(), 1);
        QCOMPARE(logIns.first().json().object(), QJsonObject({{"email", login}, {"password", password}}));
        const IProperties properties = m_document->getProperties();
        QCOMPARE(properties.getString(QStringLiteral("login")), login);
        QCOMPARE(properties.getString(QStringLiteral("password")), password);
        QCOMPARE(properties.getString(QStringLiteral("access_login")), login);
        QCOMPARE(m_document->getHeaders().value(QStringLiteral("X-User-Email")).toString(), login);

        // With Save unchecked the login and server are still remembered, but the password and the
        // "http" value next to it stay empty. The server address is expected in the form TrimUrl()
        // gives it.
        const QList<RecentDataManager::Credential> expected{
            {login, RecentDataManager::TrimUrl(m_sim.url()), save ? password : QString(),
             save ? QStringLiteral("http") : QString()}};
        QCOMPARE(RecentDataManager::GetInstance()->getCredentials(), expected);
    }

    // The document starts with the token and role of the company administrator. Logging in as the
    // system user must replace both, or the new user would work with the previous one's rights.
    void anotherUserKeepsTheirOwnRoleAndToken()
    {
        setDocumentProperty(QStringLiteral("user_token"), m_sim.token());
        setDocumentProperty(QStringLiteral("client_role"), 1);
        ProjectTokenDialog dialog(nullptr, m_document, true);
        whenShown(&dialog, [&] {
            typeCredentials(&dialog, kSystemEmail, QStringLiteral("system"));
            clickButton(&dialog, QDialogButtonBox::Ok);
            if (dialog.isVisible())
                clickButton(&dialog, QDialogButtonBox::Cancel);
        });
        QCOMPARE(dialog.exec(), 1);

        const IProperties properties = m_document->getProperties();
        QCOMPARE(properties.getInt(QStringLiteral("client_role")), 2);
        const QString userToken = properties.getString(QStringLiteral("user_token"));
        QVERIFY(userToken != m_sim.token());
        // Asks the server whom the token belongs to, as a changed token alone would not prove that
        // it is the system user's.
        QCOMPARE(m_sim.server().state().tokens.value(userToken).email, kSystemEmail);
        QCOMPARE(properties.getString(QStringLiteral("company")), kProjectCompany);
        QCOMPARE(properties.getString(QStringLiteral("company_uid")), m_sim.companyUid());
        QCOMPARE(properties.getString(QStringLiteral("access_login")), kSystemEmail);
        // The access token, unlike the company of the user who logged in, must point to the
        // project's company.
        QCOMPARE(m_sim.server().state().tokens.value(properties.getString(QStringLiteral("access_token"))).companyUid,
                 m_sim.companyUid());
    }

    // Works on the shown form without exec(), since no log-in is needed to see how the fields
    // follow the chosen login.
    void choosingALoginBringsItsPassword()
    {
        RecentDataManager *recent = RecentDataManager::GetInstance();
        // The order matters: the login stored last is offered first, so the one with a password
        // gets index 0 and this one is reached with the Down key.
        recent->setCredential(QStringLiteral("without@kelstane.example"), m_sim.url(), QString());
        recent->setCredential(m_sim.email(), m_sim.url(), QStringLiteral("saved"));
        ProjectTokenDialog dialog(nullptr, m_document, true);
        dialog.init();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *box = child<LoginComboBox>(&dialog, "field_login");
        auto *password = child<QLineEdit>(&dialog, "field_password");
        auto *save = child<QCheckBox>(&dialog, "field_save");
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(password->text(), QStringLiteral("saved"));
        QVERIFY(save->isChecked());

        // A login without a saved password empties the field and leaves Save as it was.
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(box->currentText(), QStringLiteral("without@kelstane.example"));
        QCOMPARE(password->text(), QString());
        QVERIFY(save->isChecked());
        // Save is switched off by hand here, so that the next step can show that choosing a login
        // with a saved password switches it on again.
        toggle(save);
        QVERIFY(!save->isChecked());
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(password->text(), QStringLiteral("saved"));
        QVERIFY(save->isChecked());

        // Holding the eye button shows the password; letting go hides it again.
        auto *show = child<QToolButton>(&dialog, "button_show");
        QTest::mousePress(show, Qt::LeftButton);
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        QTest::mouseRelease(show, Qt::LeftButton);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        // The button must not stay pressed in, as the password is shown only while it is held.
        QVERIFY(!show->isChecked());
    }

    // The log-in again after the server ended the session: a remembered password goes only to
    // the server and login it was saved for, whichever entry of the list is chosen or login
    // typed; a typed password stays as typed.
    void aSavedPasswordGoesOnlyToItsServer_data()
    {
        // The login column holds the text expected in the box at the end, and shown the password
        // expected next to it.
        QTest::addColumn<QString>("step"); // "choose elsewhere", "type login", "type saved login", "type password"
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("shown");

        QTest::newRow("a login chosen that was saved on another site")
            << "choose elsewhere" << kUserEmail << "";
        QTest::newRow("a login typed that was saved on another site") << "type login" << kUserEmail << "";
        QTest::newRow("a login typed that was saved here") << "type saved login" << m_sim.email() << "saved-here";
        QTest::newRow("a typed password, then another login") << "type password" << kUserEmail << "typed-pw";
    }

    void aSavedPasswordGoesOnlyToItsServer()
    {
        QFETCH(QString, step);
        QFETCH(QString, login);
        QFETCH(QString, shown);
        RecentDataManager *recent = RecentDataManager::GetInstance();
        // Same login as the document's, but saved for another server. Its distinct password makes
        // it recognisable in the form and in any request.
        recent->setCredential(kUserEmail, QStringLiteral("http://elsewhere.example:8830"), QStringLiteral("elsewhere-pw"));
        recent->setCredential(m_sim.email(), m_sim.url(), QStringLiteral("saved-here"));
        setDocumentProperty(QStringLiteral("login"), kUserEmail);
        ProjectTokenDialog dialog(nullptr, m_document, true);
        // Has to come before init(), which fills the form; the check below relies on the
        // document's login being preselected although another one was stored last.
        dialog.proposeDocumentLogin();
        dialog.init();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *box = child<LoginComboBox>(&dialog, "field_login");
        auto *password = child<QLineEdit>(&dialog, "field_password");
        // The document's login has no password saved for this server.
        QCOMPARE(box->currentText(), kUserEmail);
        QCOMPARE(password->text(), QString());

        if (step == QLatin1String("choose elsewhere")) {
            // Goes by way of the login saved for this server, so that choosing the other one is a
            // real change of index. The password must be empty again afterwards and not left over
            // from the first choice.
            box->setCurrentIndex(box->findText(m_sim.email()));
            box->setCurrentIndex(box->findText(kUserEmail));
        } else if (step == QLatin1String("type password")) {
            // The password is typed first, then two logins one after the other. The first has
            // "saved-here" stored for this server, and even that must not replace the typed text.
            QTest::keyClicks(password, QStringLiteral("typed-pw"));
            box->lineEdit()->selectAll();
            QTest::keyClicks(box->lineEdit(), m_sim.email());
            box->lineEdit()->selectAll();
            QTest::keyClicks(box->lineEdit(), kUserEmail);
        } else {
            // Selecting all first makes the typed address replace the proposed one instead of
            // being added to it.
            box->lineEdit()->selectAll();
            QTest::keyClicks(box->lineEdit(), step == QLatin1String("type login") ? kUserEmail : m_sim.email());
        }
        QCOMPARE(box->currentText(), login);
        QCOMPARE(password->text(), shown);
        // Also sends whatever the form now holds, so that the request bodies can be searched for
        // the other server's password.
        clickButton(&dialog, QDialogButtonBox::Ok);
        for (const SimRequest &request : m_sim.server().requestLog())
            QVERIFY2(!request.body.contains("elsewhere-pw"), request.body.constData());
    }

    // The password typed with Save checked is offered again after a restart, and no file
    // a settings reader or a log reader may see holds the password or a token.
    void secretsStayOutOfReadableFiles()
    {
        const QString logFolder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        // Sends Qt's messages, with debug output switched on, into a real log file, so the scan
        // below sees the most talkative kind of log.
        const QtMessageHandler previous = qInstallMessageHandler(Log::msgHandler);
        Log::setDebug(true);
        auto *sink = new LogFileWidget(logFolder);
        Log::appendLogWidget(sink);

        const QString password = kUserPassword;
        {
            ProjectTokenDialog dialog(nullptr, m_document, true);
            whenShown(&dialog, [&] {
                typeCredentials(&dialog, kUserEmail, password);
                toggle(child<QCheckBox>(&dialog, "field_save"));
                clickButton(&dialog, QDialogButtonBox::Ok);
                if (dialog.isVisible())
                    clickButton(&dialog, QDialogButtonBox::Cancel);
            });
            QCOMPARE(dialog.exec(), 1);
        }
        // Taken before the second dialog runs: for an ordinary user this token is also the access
        // token, which the silent renewal then replaces. Both the old and the new one are searched
        // for.
        QStringList secrets{m_document->getProperties().getString(QStringLiteral("user_token"))};
        {
            ProjectTokenDialog silent(nullptr, m_document, false);
            QCOMPARE(silent.exec(), 1);
        }
        secrets.append(m_document->getProperties().getString(QStringLiteral("access_token")));
        // Detached before it is deleted, so the logger does not keep a pointer to a destroyed
        // widget. The previous message handler is put back for the tests that follow.
        Log::removeLogWidget(sink);
        delete sink;
        Log::setDebug(false);
        qInstallMessageHandler(previous);
        // Stands in for ending the program: the form opened at the end has to get the password
        // from what was stored, not from memory.
        RecentDataManager::Shut();

        QStringList holders;
        // Covers the whole test root including hidden files and subfolders, so settings, logs and
        // any unexpected file are all looked at.
        QDirIterator files(TestEnvironment::rootPath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        // Guards against an empty proof: without any log file, the search would find no secrets in
        // logs simply because there were none.
        bool logWritten = false;
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = file.readAll();
            logWritten = logWritten || file.fileName().endsWith(QLatin1String(".log"));
            for (const QString &secret : secrets) {
                // Searching for an empty string says nothing about a file, so a missing token is
                // reported here first.
                QVERIFY(!secret.isEmpty());
                QVERIFY2(!bytes.contains(secret.toUtf8()), qPrintable(file.fileName()));
            }
            if (bytes.contains(password.toUtf8()))
                holders.append(file.fileName());
        }
        QVERIFY(logWritten);
        // Exactly one file may contain the password, and it must be the password file itself. This
        // also fails if the password was not stored at all.
        QCOMPARE(holders, QStringList{QFileInfo(RecentDataManager::passwordFilePath()).absoluteFilePath()});
        const QFileDevice::Permissions othersAndGroup = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                        | QFileDevice::ReadOther | QFileDevice::WriteOther;
        // No read or write right may be left for group or others: mode 0600 passes, 0640 does not.
        QCOMPARE(QFileInfo(holders.first()).permissions() & othersAndGroup, QFileDevice::Permissions());

        // After a restart the form offers the saved password again.
        setDocumentProperty(QStringLiteral("login"), kUserEmail);
        ProjectTokenDialog again(nullptr, m_document, true);
        again.init();
        const FormState form = readForm(&again);
        QCOMPARE(form.login, kUserEmail);
        QCOMPARE(form.password, password);
        QVERIFY(form.save);
    }

    // A dialog that finished silently must leave no window geometry behind, while one that built
    // its form stores it under its own name. Both dialogs live in inner blocks, so they are
    // destroyed before the settings are read.
    void geometryIsKeptOnlyForAShownForm()
    {
        QSettings().remove(QStringLiteral("ProjectTokenDialog"));
        setDocumentProperty(QStringLiteral("access_login"), m_sim.email());
        setDocumentProperty(QStringLiteral("access_token"), m_sim.server().issueToken(m_sim.email()));
        {
            ProjectTokenDialog silent(nullptr, m_document, false);
            QCOMPARE(silent.exec(), 1);
        }
        QVERIFY(QSettings().childGroups().indexOf(QStringLiteral("ProjectTokenDialog")) < 0);
        // Geometry must not end up under a bare key outside the dialog's group either.
        QVERIFY(!QSettings().contains(QStringLiteral("geometry")));
        {
            ProjectTokenDialog dialog(nullptr, m_document, true);
            dialog.init();
            // The object name equals the settings group read below, so renaming the dialog would
            // lose the stored geometry.
            QCOMPARE(dialog.objectName(), QStringLiteral("ProjectTokenDialog"));
            QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
        }
        QVERIFY(!QSettings().value(QStringLiteral("ProjectTokenDialog/geometry")).toByteArray().isEmpty());
    }

private:
    void setDocumentProperty(const QString &key, const QVariant &value)
    {
        m_document->setProjectProperty(key, value);
    }

    // Goes through all widgets, not just visible or top-level ones; callers that care about
    // visibility check it themselves.
    static QList<WaitDialog *> findWaitDialogs()
    {
        QList<WaitDialog *> dialogs;
        for (QWidget *widget : QApplication::allWidgets()) {
            if (auto *wait = qobject_cast<WaitDialog *>(widget))
                dialogs.append(wait);
        }
        return dialogs;
    }

    // One server for all scenarios. The accounts added in initTestCase() stay, as do tokens issued
    // along the way, so tests compare with tokens they obtained themselves.
    SimFixture m_sim;
    // Created in init() and deleted in cleanup(). Dialogs only get a pointer to it, so they have
    // to be gone before cleanup() runs, which the local variables in the tests ensure.
    Document *m_document = nullptr;
};

// As the Q_OBJECT class is defined in a .cpp file, its generated meta-object code has to be
// included after the class; without it the test would not link.
MORVANDE_TEST_MAIN(TestProjectTokenDialog)
#include "tst_projecttokendialog.moc"
