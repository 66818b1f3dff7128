// Where a saved password goes: only over the scheme it was saved for, and over https only to
// the server that shows the certificate it was saved with, unless the user agrees to a new
// one; and what becomes of the saved passwords is said once, where the user logs in.

#include "document/document.h"
#include "document/metatypes.h"
#include "network/networkmanager.h"
#include "project/logincombobox.h"
#include "project/projecttokendialog.h"
#include "project/projecttokenwizard.h"
#include "project/recentdatamanager.h"
#include "support/dialogdriver.h"
#include "support/scriptedprompts.h"
#include "support/simtls.h"
#include "support/testenvironment.h"
#include "support/tokenwizarddriver.h"
#include "support/widgetlookup.h"

#include "simserver/simdemo.h"
#include "simserver/simserver.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QtTest>

namespace {
const QString kAdmin = QString::fromLatin1(SimDemo::AdminEmail);
const QString kDemoPassword = QString::fromLatin1(SimDemo::Password);
const QString kLogIn = QStringLiteral("POST api/auth/log_in.json");

// Empties everything the saved passwords live in, so no test sees what another one left: the
// settings group, the password file and the copies put aside as unreadable.
void clearRecentStore()
{
    // The manager is shut before its storage is removed, so the next GetInstance() starts from the
    // emptied store and not from what the test before had loaded.
    RecentDataManager::Shut();
    QSettings().remove(QStringLiteral("RecentManager"));
    const QString path = RecentDataManager::passwordFilePath();
    QFile::remove(path);
    // One test puts a folder where the password file belongs. QFile::remove() does not delete a
    // folder, so this call takes over in that case.
    QDir(path).removeRecursively();
    for (const QString &aside : QDir(QFileInfo(path).absolutePath()).entryList({"credentials.unreadable-*"}))
        QFile::remove(QFileInfo(path).absoluteDir().absoluteFilePath(aside));
}

// exec() with the action run once the window is up; one still open after half a minute is
// closed and the test fails, instead of hanging.
int run(QDialog &dialog, const std::function<void()> &action)
{
    // The action has to be registered before exec(), which blocks until the window closes. The
    // action itself must therefore close the window on every path it expects.
    whenShown(&dialog, action);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &dialog, [&dialog] {
        QTest::qFail("the window stayed open", __FILE__, __LINE__);
        // -1 is neither Accepted (1) nor Rejected (0), so a result checked by the caller also
        // shows that the guard ended the window.
        dialog.done(-1);
    });
    guard.start(30000);
    return dialog.exec();
}

// Gives the message only if both the label and its image are visible, and an empty string
// otherwise. Text left in a hidden label, or on a wizard page that is not the current one, thus
// does not count as an error shown to the user.
QString shownError(QWidget *window, const char *image, const char *message)
{
    auto *label = child<QLabel>(window, message);
    return label->isVisible() && child<QLabel>(window, image)->isVisible() ? label->text() : QString();
}

// Types the server and the login as a person does: the password field follows them.
void typeServerAndLogin(ProjectTokenWizard &wizard, const QString &server, const QString &login)
{
    // The server is typed before the login, so by the time the login is complete both parts that a
    // saved password is looked up by are there.
    for (QLineEdit *edit : {child<QComboBox>(&wizard, "field_server_1")->lineEdit(),
                            child<LoginComboBox>(&wizard, "field_login_1")->lineEdit()}) {
        // Either field may already hold text, from the document or from recent entries. It is
        // selected and deleted first, or the typed text would be added to it.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, edit == child<QComboBox>(&wizard, "field_server_1")->lineEdit() ? server : login);
    }
}

// Tells the password of the first log-in request the server logged. "-" means that no such request
// came, while an empty string would mean that one came without a password; the tests need the two
// apart. The request log must be cleared before each test for this to hold.
QString passwordSent(const SimServer &server)
{
    for (const SimRequest &request : server.requestLog()) {
        if (request.path == QLatin1String("/api/auth/log_in.json"))
            return request.json().object().value(QStringLiteral("password")).toString();
    }
    return QStringLiteral("-");
}
} // namespace

// Each test saves a password with setCredential(), drives a real wizard or dialog through run(),
// and then compares what the window showed with what the simulated server received. Values are
// collected inside the action and mostly compared after run() has returned, because a failing
// QCOMPARE only leaves the lambda and would skip the click that closes the window.
class TestSavedPassword : public QObject
{
    Q_OBJECT
private slots:
    // Starts the two servers once for all tests. Their ports stay the same throughout, while the
    // certificate, the logs and the saved passwords are set back by init().
    void initTestCase()
    {
        registerDocumentMetaTypes();
        NetworkManager::GetInstance();
        QVERIFY(m_plain.listen());
        m_plain.seedDemo();
        QString error;
        m_own = SimTls::selfSigned(&error);
        QVERIFY2(!m_own.localCertificate().isNull(), qPrintable(error));
        // Another key and the name of another server, as someone in between would show.
        m_other = SimTls::selfSigned(&error, QStringLiteral("evil.example"));
        QVERIFY2(!m_other.localCertificate().isNull(), qPrintable(error));
        // The configuration is set before listen(), so the server speaks TLS from its first
        // connection. m_plain gets none and answers over plain HTTP.
        m_tls.setTlsConfiguration(m_own);
        QVERIFY(m_tls.listen());
        m_tls.seedDemo();
    }

    // Gives each test an empty store, the server's own certificate, empty request logs, and a
    // prompt script and document of its own.
    void init()
    {
        clearRecentStore();
        // Tests switch this server to m_other, so the certificate has to be put back before the
        // next one saves a fingerprint of m_own.
        m_tls.setTlsConfiguration(m_own);
        // Connections of the test before were made to the certificate it left.
        NetworkManager::GetInstance()->accessManager()->clearConnectionCache();
        m_prompts = new ScriptedPrompts;
        m_document = new Document(this);
        m_plain.clearRequestLog();
        m_tls.clearRequestLog();
    }

    // Runs after a failed test too. Clearing the store here as well keeps the last test from
    // leaving a saved password behind.
    void cleanup()
    {
        delete m_prompts;
        m_prompts = nullptr;
        delete m_document;
        m_document = nullptr;
        clearRecentStore();
    }

    // A password is filled in, and sent, only for the scheme it was saved for.
    void aPasswordGoesOnlyOverItsScheme_data()
    {
        QTest::addColumn<QString>("savedFor"); // %1 the server's port
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("filled");
        QTest::addColumn<QString>("sent");     // "-": none
        QTest::addColumn<QString>("error");    // the page's, after Next; %1 the port
        // Each row saves the password for one address and types another. Only the second row has
        // the same scheme on both sides, and only there does a password reach the server.
        QTest::newRow("saved for https, http typed")
            << "https://127.0.0.1:%1" << "http://127.0.0.1:%1" << "" << "-" << "Password is empty...";
        QTest::newRow("saved for http, http typed")
            << "http://127.0.0.1:%1" << "http://127.0.0.1:%1" << kDemoPassword << kDemoPassword << "";
        QTest::newRow("saved for http, https typed")
            << "http://127.0.0.1:%1" << "https://127.0.0.1:%1" << "" << "-" << "Password is empty...";
        // Without a typed scheme the password saved for https is offered in the field. Since
        // m_plain answers only over HTTP, it must then be withheld at Next, and the page explains
        // why.
        QTest::newRow("saved for https, no scheme typed, only http answers")
            << "https://127.0.0.1:%1" << "127.0.0.1:%1" << kDemoPassword << "-"
            << "127.0.0.1:%1 answers only over HTTP. The password saved for it over HTTPS is not sent unencrypted: "
               "type the password to log in over HTTP.";
    }

    void aPasswordGoesOnlyOverItsScheme()
    {
        QFETCH(QString, savedFor);
        QFETCH(QString, typed);
        QFETCH(QString, filled);
        QFETCH(QString, sent);
        QFETCH(QString, error);
        const quint16 port = m_plain.port();
        // The password is saved before the wizard is built, and without a certificate fingerprint,
        // as these rows are about the scheme alone.
        RecentDataManager::GetInstance()->setCredential(kAdmin, savedFor.arg(port), kDemoPassword);

        ProjectTokenWizard wizard(nullptr, ProjectTokenWizard::Download, m_document, true);
        QString shown;
        QString afterNext;
        QString fieldAfter;
        run(wizard, [&] {
            typeServerAndLogin(wizard, typed.arg(port), kAdmin);
            // Read before Next, because a password that was filled in may be taken out again by
            // the log-in attempt.
            shown = child<QLineEdit>(&wizard, "field_password_1")->text();
            clickWizardButton(wizard, QWizard::NextButton);
            // The wizard stays on page 0 when the log-in fails. If it has moved on there is no
            // error to read, which matches the empty error of the row that logs in.
            afterNext = wizard.currentId() == 0 ? shownError(&wizard, "label_error_image_1", "label_error_message_1")
                                                : QString();
            fieldAfter = child<QLineEdit>(&wizard, "field_password_1")->text();
            clickWizardButton(wizard, QWizard::CancelButton);
        });
        QCOMPARE(shown, filled);
        QCOMPARE(passwordSent(m_plain), sent);
        QCOMPARE(afterNext, error.arg(port));
        // Whenever nothing was sent the field must end up empty. This matters for the row without
        // a scheme: its field held the password before Next and must have lost it afterwards, so
        // that a second Next cannot send it.
        if (sent == QLatin1String("-"))
            QCOMPARE(fieldAfter, QString());
        QVERIFY(m_prompts->calls().isEmpty());
    }

    // Over https the password goes only to the certificate it was saved with: a server that
    // shows another one is named, with both fingerprints, before anything is sent.
    void aChangedCertificateAsksBeforeThePasswordGoes_data()
    {
        QTest::addColumn<bool>("changed");
        // The answer is kept as an int so that it fits a plain test column; it is turned back into
        // a StandardButton where the prompt is scripted.
        QTest::addColumn<int>("answer"); // NoButton: no question
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("the same certificate") << false << int(QMessageBox::NoButton) << true;
        QTest::newRow("another certificate, accepted") << true << int(QMessageBox::Yes) << true;
        QTest::newRow("another certificate, refused") << true << int(QMessageBox::No) << false;
    }

    void aChangedCertificateAsksBeforeThePasswordGoes()
    {
        QFETCH(bool, changed);
        QFETCH(int, answer);
        QFETCH(bool, loggedIn);
        const QString url = m_tls.baseUrl();
        const QString own = NetworkManager::fingerprint(m_own.localCertificate());
        const QString other = NetworkManager::fingerprint(m_other.localCertificate());
        QVERIFY(url.startsWith(QLatin1String("https://")));
        RecentDataManager *recent = RecentDataManager::GetInstance();
        // Unlike in the scheme test, the fingerprint is saved along with the password. It is the
        // value the server's certificate is compared with at log-in.
        recent->setCredential(kAdmin, url, kDemoPassword, own);
        // Switched after saving and before the wizard connects, so the saved fingerprint is of
        // m_own while the server shows m_other.
        if (changed)
            m_tls.setTlsConfiguration(m_other);
        // The question is copied out when it is asked, so its text and buttons can be checked
        // after the wizard has closed.
        ScriptedPrompts::Call asked;
        if (answer != QMessageBox::NoButton)
            m_prompts->answerMessage(QMessageBox::StandardButton(answer),
                                     [&asked](const ScriptedPrompts::Call &call) { asked = call; });

        ProjectTokenWizard wizard(nullptr, ProjectTokenWizard::Download, m_document, true);
        // -1 is no page the test expects, so the check below fails if the action never ran.
        int page = -1;
        QString error;
        run(wizard, [&] {
            typeServerAndLogin(wizard, url, kAdmin);
            clickWizardButton(wizard, QWizard::NextButton);
            page = wizard.currentId();
            error = shownError(&wizard, "label_error_image_1", "label_error_message_1");
            clickWizardButton(wizard, QWizard::CancelButton);
        });

        if (answer != QMessageBox::NoButton) {
            QCOMPARE(asked.icon, QMessageBox::Warning);
            QVERIFY2(asked.text.contains(own) && asked.text.contains(other), qPrintable(asked.text));
            // No is the default button, so pressing Enter without reading does not send the
            // password.
            QCOMPARE(asked.defaultButton, QMessageBox::No);
        }
        // A log-in that succeeds takes the wizard from page 0 to page 2; a refused one leaves it
        // on page 0.
        QCOMPARE(page, loggedIn ? 2 : 0);
        QCOMPARE(passwordSent(m_tls), loggedIn ? kDemoPassword : QStringLiteral("-"));
        // Accepting replaces the saved fingerprint, and refusing keeps it. Changed and accepted
        // gives other; changed and refused gives own, so the next log-in would be held to the old
        // certificate again.
        QCOMPARE(recent->getCredential(kAdmin, url).certificate, changed && loggedIn ? other : own);
        if (!loggedIn)
            QCOMPARE(error, QStringLiteral("Not logged in: the certificate of %1 is not the one your password was "
                                           "saved with, and the password was not sent.")
                                .arg(url));
    }

    // The automatic log-in of a project sends its saved password only to the certificate it
    // was saved with: to another one nothing goes, and the first page says why it opened.
    void theAutomaticLogInSendsNothingToAnotherCertificate()
    {
        const QString url = m_tls.baseUrl();
        RecentDataManager::GetInstance()->setCredential(kAdmin, url, kDemoPassword,
                                                        NetworkManager::fingerprint(m_own.localCertificate()));
        // The password is saved for m_own, but the server now shows m_other. No answer is scripted
        // here: the outcome is read from the page.
        m_tls.setTlsConfiguration(m_other);
        m_document->setProjectProperty("url", url);
        m_document->setProjectProperty("login", kAdmin);
        m_document->setProjectProperty("project_token", QStringLiteral("any"));

        // With false as the last argument the wizard tries to log in by itself from the document's
        // url and login, where the other tests pass true and press Next.
        ProjectTokenWizard wizard(nullptr, ProjectTokenWizard::Download, m_document, false);
        QString error;
        const int result = run(wizard, [&] {
            error = shownError(&wizard, "label_error_image_1", "label_error_message_1");
            clickWizardButton(wizard, QWizard::CancelButton);
        });
        // 0 is the result of Cancel, so the wizard neither logged in on its own (1) nor had to be
        // closed by the guard (-1).
        QCOMPARE(result, 0);
        QCOMPARE(passwordSent(m_tls), QStringLiteral("-"));
        QVERIFY2(error.contains(NetworkManager::fingerprint(m_other.localCertificate())), qPrintable(error));
    }

    // The log-in again of an open project asks as the wizard does.
    void theLogInAgainAsksToo_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("accepted") << int(QMessageBox::Yes);
        QTest::newRow("refused") << int(QMessageBox::No);
    }

    // Repeats the certificate change with ProjectTokenDialog, which takes server and login from
    // the document, so nothing is typed and Ok alone starts the log-in.
    void theLogInAgainAsksToo()
    {
        QFETCH(int, answer);
        const QString url = m_tls.baseUrl();
        RecentDataManager::GetInstance()->setCredential(kAdmin, url, kDemoPassword,
                                                        NetworkManager::fingerprint(m_own.localCertificate()));
        m_tls.setTlsConfiguration(m_other);
        m_document->setProjectProperty("url", url);
        m_document->setProjectProperty("login", kAdmin);
        m_prompts->answerMessage(QMessageBox::StandardButton(answer));

        ProjectTokenDialog dialog(nullptr, m_document, true);
        QString message;
        const int result = run(dialog, [&] {
            QTest::mouseClick(child<QDialogButtonBox>(&dialog, "buttons")->button(QDialogButtonBox::Ok), Qt::LeftButton);
            // An accepted log-in closes the dialog during the click, and there is nothing left to
            // read. A refused one leaves it open with a message, and it must be rejected here for
            // exec() to return.
            if (dialog.isVisible()) {
                message = child<QLabel>(&dialog, "label_error_message")->text();
                dialog.reject();
            }
        });
        const bool accepted = answer == QMessageBox::Yes;
        QCOMPARE(result, accepted ? 1 : 0);
        QCOMPARE(passwordSent(m_tls), accepted ? kDemoPassword : QStringLiteral("-"));
        if (!accepted)
            QVERIFY2(message.startsWith(QLatin1String("Not logged in: the certificate")), qPrintable(message));
    }

    // What became of the saved passwords is said once, on the form where the user logs in.
    void whatBecameOfSavedPasswordsIsSaidOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");    // the start of what the form says
        QTest::addColumn<bool>("canSave");
        QTest::newRow("a file cut short") << "cut" << "The saved passwords could not be read" << true;
        QTest::newRow("a folder in its place") << "folder" << "Passwords cannot be saved:" << false;
    }

    // Damages the password file while no manager is loaded, then opens the wizard twice: the first
    // must say what happened, the second must stay silent.
    void whatBecameOfSavedPasswordsIsSaidOnce()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        QFETCH(bool, canSave);
        RecentDataManager::GetInstance()->setCredential(kAdmin, m_plain.baseUrl(), kDemoPassword);
        // Shut so that the file is on disk and no longer in use. The wizard then has to read it
        // anew and meets the damage.
        RecentDataManager::Shut();
        const QString path = RecentDataManager::passwordFilePath();
        if (kind == QLatin1String("cut")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray whole = file.readAll();
            file.close();
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Half of the content is kept, so the file exists and is not empty but cannot be read
            // as a whole.
            file.write(whole.left(whole.size() / 2));
            file.close();
        } else {
            QFile::remove(path);
            // A folder at this path can neither be read nor written as a file, which is why this
            // case also expects saving to be disabled.
            QVERIFY(QDir().mkpath(path));
        }
        m_document->setProjectProperty("url", m_plain.baseUrl());
        m_document->setProjectProperty("login", kAdmin);

        QStringList shown;
        bool saveEnabled = true;
        for (int opened = 0; opened < 2; ++opened) {
            ProjectTokenWizard wizard(nullptr, ProjectTokenWizard::Download, m_document, true);
            run(wizard, [&] {
                shown << shownError(&wizard, "label_error_image_1", "label_error_message_1");
                // Combines both openings: the first sets the value, the second can only lower it.
                // The result is true only if the box was enabled both times.
                saveEnabled = child<QCheckBox>(&wizard, "field_save_1")->isEnabled()
                              && (opened == 0 || saveEnabled);
                // Neither kind of damage may yield a password, not even a part of one. If this
                // fails, the Cancel click below is skipped and the guard in run() closes the
                // window.
                QCOMPARE(child<QLineEdit>(&wizard, "field_password_1")->text(), QString());
                clickWizardButton(wizard, QWizard::CancelButton);
            });
        }
        // value() gives an empty string for a missing entry, so a wizard whose action never ran
        // fails the check instead of reading past the list.
        QVERIFY2(shown.value(0).startsWith(said), qPrintable(shown.value(0)));
        QCOMPARE(shown.value(1), QString());
        QCOMPARE(saveEnabled, canSave);
        // The message must also tell where to look: the name of the copy put aside for the cut
        // file, or the path that the folder blocks.
        QVERIFY2(shown.value(0).contains(kind == QLatin1String("cut") ? QStringLiteral("credentials.unreadable-")
                                                                       : QDir::toNativeSeparators(path)),
                 qPrintable(shown.value(0)));
    }

private:
    SimServer m_plain;
    SimServer m_tls;
    QSslConfiguration m_own;
    QSslConfiguration m_other;
    // Created in init() and deleted in cleanup(), so scripted answers and recorded calls never
    // pass from one test to the next.
    ScriptedPrompts *m_prompts = nullptr;
    Document *m_document = nullptr;
};

MORVANDE_TEST_MAIN(TestSavedPassword)
#include "tst_savedpassword.moc"
