#include "app/mainwindow.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "network/apibase.h"
#include "network/networkmanager.h"
#include "network/paramsloader.h"
#include "network/websocket.h"
#include "ota/otawindow.h"
#include "project/logincombobox.h"
#include "project/projecttokendialog.h"
#include "project/recentdatamanager.h"
#include "project/sessionbanner.h"
#include "sync/lsbdialog.h"
#include "simserver/simdemo.h"
#include "simserver/simserver.h"
#include "simserver/simstream.h"
#include "support/capturedlog.h"
#include "support/currentdocumentreset.h"
#include "support/dialogdriver.h"
#include "support/scriptedprompts.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

namespace {
const QString kAdmin = QString::fromLatin1(SimDemo::AdminEmail);
const QString kDemoPassword = QString::fromLatin1(SimDemo::Password);
const QString kExpired = QStringLiteral("[SESSION EXPIRED]");

Document *currentDocument()
{
    return DocumentsManager::Instance()->getCurrentDocument();
}

// What the user reads in the login form, and the log-in with the demo's password.
struct LoginForm
{
    QString server;
    QString login;
};

LoginForm logInAtTheForm(ProjectTokenDialog *dialog)
{
    LoginForm form{child<QLineEdit>(dialog, "field_server")->text(),
                   child<LoginComboBox>(dialog, "field_login")->currentText()};
    auto *password = child<QLineEdit>(dialog, "field_password");
    password->clear();
    QTest::keyClicks(password, kDemoPassword);
    QTest::mouseClick(child<QDialogButtonBox>(dialog, "buttons")->button(QDialogButtonBox::Ok), Qt::LeftButton);
    return form;
}
} // namespace

// The demo project downloaded in the main window with the firmware window open and an unsaved
// change, when the server forgets its sessions (as a restart does).
class TestSessionExpiry : public QObject
{
    Q_OBJECT
private:
    void openDemo(MainWindow &window)
    {
        QVERIFY(window.downloadProject(demoServerItem(m_server, m_demoProject), false));
        Document *document = currentDocument();
        QVERIFY(document);
        QTRY_VERIFY(document->getWebSocket() && document->getWebSocket()->getStatus() == 2);

        child<QAction>(&window, "action_ota")->trigger();
        m_firmware = window.findChild<OTAWindow *>();
        QVERIFY(m_firmware);
        QTRY_VERIFY(m_server.stream()->subscriptions(m_demoProject).contains(QStringLiteral("ota")));

        m_anchor = document->getNodesModel()->getAnchors().first();
        m_anchor->insert(QStringLiteral("z"), m_anchor->getInt(QStringLiteral("z")) + 250);
        document->getNodesModel()->updateAnchor(m_anchor, true);
        m_editedZ = m_anchor->getInt(QStringLiteral("z"));
        QVERIFY(document->hasChanges());
    }

    QWidget *firmwareBanner() const { return m_firmware->findChild<QLabel *>(SessionBanner::ObjectName); }

    // The session is open: the stream has its channels again, the server takes the project's
    // requests, and the project is as the user left it.
    void checkSessionOpen(MainWindow &window)
    {
        Document *document = currentDocument();
        QTRY_VERIFY2(!window.windowTitle().contains(kExpired), qPrintable(window.windowTitle()));
        QVERIFY(!document->isSessionEnded());
        QVERIFY(!firmwareBanner()->isVisible());
        QTRY_VERIFY(m_server.stream()->subscriptions(m_demoProject).contains(QStringLiteral("ota")));
        QVERIFY(m_server.stream()->subscriptions(m_demoProject).contains(QStringLiteral("pos")));
        IError error;
        ApiBase(document).awaitGetJson(QStringLiteral("api/locations/"), Network::Project, &error);
        QVERIFY2(error.getMessage().isEmpty(), qPrintable(error.getMessage()));
        QVERIFY(document->hasChanges());
        QCOMPARE(document->getNodesModel()->getAnchors().first(), m_anchor);
        QCOMPARE(m_anchor->getInt(QStringLiteral("z")), m_editedZ);
    }

    SimServer m_server;
    QString m_demoProject;
    ScriptedPrompts *m_prompts = nullptr;
    QPointer<OTAWindow> m_firmware;
    Anchor *m_anchor = nullptr;
    int m_editedZ = 0;

private slots:
    void initTestCase()
    {
        registerDocumentMetaTypes();
        NetworkManager::GetInstance();
        QVERIFY(m_server.listen());
        m_demoProject = m_server.seedDemo();
        // A dropped stream comes back within a fraction of a second.
        WebSocket::setPingIntervalForTests(50);
    }

    void init()
    {
        RecentDataManager::Shut();
        QSettings().remove(QStringLiteral("RecentManager"));
        m_prompts = new ScriptedPrompts;
    }

    void cleanup()
    {
        delete m_prompts;
        m_prompts = nullptr;
    }

    void endedSessionIsSaidAndALogInResumesIt()
    {
        MainWindow window;
        CurrentDocumentOwner owner;
        openDemo(window);
        QVERIFY(window.windowTitle().startsWith(QStringLiteral("Morvande 2.8.6 | Server connection: http")));

        QString titleAsked;
        bool bannerAsked = false;
        m_prompts->answerMessage(QMessageBox::Yes, [&](const ScriptedPrompts::Call &) {
            titleAsked = window.windowTitle();
            bannerAsked = firmwareBanner()->isVisible();
        });
        LoginForm form;
        ModalScript script;
        script.on<ProjectTokenDialog>([&form](ProjectTokenDialog *dialog) { form = logInAtTheForm(dialog); });

        m_server.endSessions();

        QTRY_COMPARE_WITH_TIMEOUT(script.pending(), 0, 15000);
        QCOMPARE(m_prompts->calls().size(), 1);
        const ScriptedPrompts::Call question = m_prompts->calls().first();
        QCOMPARE(question.title, QStringLiteral("Server session ended"));
        QVERIFY2(question.text.contains(m_server.baseUrl()) && question.text.contains("\"Harbour depot\""),
                 qPrintable(question.text));
        QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
        QVERIFY2(titleAsked.contains(kExpired), qPrintable(titleAsked));
        QVERIFY(bannerAsked);
        // The form comes with the server and the login filled in.
        QCOMPARE(form.server, m_server.baseUrl());
        QCOMPARE(form.login, kAdmin);

        checkSessionOpen(window);
        QCOMPARE(m_prompts->calls().size(), 1);
    }

    void declinedSessionStaysOfflineUntilALogIn()
    {
        MainWindow window;
        CurrentDocumentOwner owner;
        openDemo(window);
        Document *document = currentDocument();
        CapturedLog log;
        m_prompts->answerMessage(QMessageBox::No);
        {
            ModalWatch noWindow;
            m_server.endSessions();
            QTRY_COMPARE_WITH_TIMEOUT(m_prompts->calls().size(), 1, 15000);
            QVERIFY(noWindow.opened().isEmpty());
        }
        QVERIFY(window.windowTitle().contains(kExpired));
        QVERIFY(firmwareBanner()->isVisible());
        QVERIFY2(log.messages.filter(QStringLiteral("\"Login\" in the \"File\" menu")).size() == 1,
                 qPrintable(log.messages.join('\n')));
        // Every later refusal is the same ended session: nothing more is asked.
        for (int i = 0; i < 2; ++i) {
            IError error;
            ApiBase(document).awaitGetJson(QStringLiteral("api/locations/"), Network::Project, &error);
            QCOMPARE(error.getStatusCode(), 401);
        }
        document->getWebSocket()->renewSubscriptions();
        QTest::qWait(300);
        QCOMPARE(m_prompts->calls().size(), 1);
        QVERIFY(document->hasChanges());

        // The log-in of later: "Login" in the "File" menu.
        ModalScript script;
        script.on<ProjectTokenDialog>([](ProjectTokenDialog *dialog) { logInAtTheForm(dialog); });
        child<QAction>(&window, "action_login")->trigger();
        QCOMPARE(script.pending(), 0);
        checkSessionOpen(window);
        QCOMPARE(m_prompts->calls().size(), 1);
    }

    // After No, "Save to server" asks for the log-in, as the question said: it never logs in
    // again behind the user's back with the password it remembers.
    void saveToServerAfterNoAsksForTheLogIn()
    {
        MainWindow window;
        CurrentDocumentOwner owner;
        openDemo(window);
        m_prompts->answerMessage(QMessageBox::No);
        m_server.endSessions();
        QTRY_COMPARE_WITH_TIMEOUT(m_prompts->calls().size(), 1, 15000);
        m_server.clearRequestLog();

        QString title;
        bool formShown = false;
        ModalScript script;
        script.on<ProjectTokenDialog>([&](ProjectTokenDialog *dialog) {
            title = dialog->windowTitle();
            formShown = dialog->findChild<QLineEdit *>(QStringLiteral("field_password")) != nullptr;
            dialog->reject();
        });
        child<QAction>(&window, "action_server_commit")->trigger();
        QCOMPARE(script.pending(), 0);
        QVERIFY(formShown);
        QCOMPARE(title, QStringLiteral("Log in again"));
        QVERIFY(m_server.requests(QStringLiteral("POST"), QStringLiteral("api/auth/log_in.json")).isEmpty());
        QVERIFY(m_server.requests(QStringLiteral("POST"), QStringLiteral("api/auth/refresh_token/")).isEmpty());
        QVERIFY(currentDocument()->isSessionEnded());
        QVERIFY(currentDocument()->hasChanges());

        // Logged in at the form, the save goes on.
        script.on<ProjectTokenDialog>([](ProjectTokenDialog *dialog) { logInAtTheForm(dialog); });
        QVERIFY(window.commitProject(currentDocument()));
        QCOMPARE(script.pending(), 0);
        QVERIFY(!currentDocument()->isSessionEnded());
        QCOMPARE(m_server.requests(QStringLiteral("PUT"), QStringLiteral("api/anchors/*")).size(), 1);
    }

    // After No, every command that talks to the server asks for the log-in first, and sends
    // nothing while the user has not logged in.
    void serverCommandsAskForTheLogInFirst_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("logIn"); // the user logs in at the form, else cancels it
        for (const char *command : {"firmware update", "location service", "neighbours", "live schedule",
                                    "API console"})
            QTest::newRow(command) << QString::fromLatin1(command) << false;
        QTest::newRow("API console, logged in") << QStringLiteral("API console") << true;
        QTest::newRow("location service, logged in") << QStringLiteral("location service") << true;
    }

    void serverCommandsAskForTheLogInFirst()
    {
        QFETCH(QString, command);
        QFETCH(bool, logIn);
        MainWindow window;
        CurrentDocumentOwner owner;
        openDemo(window);
        // The parameter reads the project starts on opening are not the command under test:
        // ended here, none of their requests can reach the server after the log below is
        // cleared, which a loaded machine would otherwise let happen.
        for (ParamsLoader *loader : window.findChildren<ParamsLoader *>()) {
            loader->stop();
            QVERIFY(loader->wait(30000));
        }
        m_prompts->answerMessage(QMessageBox::No);
        m_server.endSessions();
        QTRY_COMPARE_WITH_TIMEOUT(m_prompts->calls().size(), 1, 15000);
        m_server.clearRequestLog();

        QStringList titles;
        ModalScript script;
        script.on<ProjectTokenDialog>([&](ProjectTokenDialog *dialog) {
            titles << dialog->windowTitle();
            if (logIn)
                logInAtTheForm(dialog);
            else
                dialog->reject();
        });
        auto *neighbours = child<QAction>(&window, "action_show_neighbors");
        auto *lsb = child<QAction>(&window, "action_lsb");
        if (command == QLatin1String("firmware update")) {
            QTest::mouseClick(child<QPushButton>(m_firmware, "button_ota_start"), Qt::LeftButton);
        } else if (command == QLatin1String("location service")) {
            QVERIFY(lsb->isEnabled());
            lsb->trigger();
        } else if (command == QLatin1String("neighbours")) {
            child<QAction>(&window, "action_neighbors_instant")->trigger();
        } else if (command == QLatin1String("live schedule")) {
            child<QAction>(&window, "action_show_live_schedule")->trigger();
        } else {
            auto *console = child<QWidget>(&window, "api_view");
            child<QComboBox>(console, "field_request")->setEditText(QStringLiteral("api/locations/"));
            QTest::mouseClick(child<QPushButton>(console, "button_send"), Qt::LeftButton);
        }
        QTRY_COMPARE(script.pending(), 0);
        QCOMPARE(titles, QStringList{QStringLiteral("Log in again")});
        // Only the prompt of the session's end was asked: the command went no further to
        // ask anything of its own.
        QCOMPARE(m_prompts->calls().size(), 1);

        // A request of the test's own, answered after whatever the command sent before it.
        IError marker;
        ApiBase(currentDocument()).awaitGetJson(QStringLiteral("api/companies/"), Network::Project, &marker);
        QStringList sent;
        for (const SimRequest &request : m_server.requestLog()) {
            const QString line = request.method + QLatin1Char(' ') + request.target;
            if (line.contains(QLatin1String("api/companies/")))
                break;
            // The stream comes back by itself once the session is open again.
            if (!line.contains(QLatin1String("wsstream")) && !line.contains(QLatin1String("wshost")))
                sent << line + QLatin1Char(' ') + QString::fromUtf8(request.body.left(200));
        }
        if (!logIn) {
            QVERIFY2(sent.isEmpty(), qPrintable(sent.join(QLatin1Char('\n'))));
            QVERIFY(currentDocument()->isSessionEnded());
            QVERIFY(!neighbours->isChecked());
            QVERIFY(!lsb->isChecked());
            QVERIFY(!window.findChild<LsbDialog *>());
            return;
        }
        // Logged in, the command goes on, with the new session.
        QVERIFY(!currentDocument()->isSessionEnded());
        QVERIFY2(sent.filter(QStringLiteral("api/auth/log_in.json")).size() == 1, qPrintable(sent.join('\n')));
        if (command == QLatin1String("API console")) {
            QTRY_VERIFY(m_server.requests(QStringLiteral("GET"), QStringLiteral("api/locations/")).size() == 1);
            QCOMPARE(m_server.requests(QStringLiteral("GET"), QStringLiteral("api/locations/")).first().status, 200);
        } else {
            QTRY_VERIFY(window.findChild<LsbDialog *>());
            window.findChild<LsbDialog *>()->close();
        }
    }
};

MORVANDE_TEST_MAIN(TestSessionExpiry)
#include "tst_sessionexpiry.moc"
