#include "app/mainframe.h"
#include "app/mainwindow.h"
#include "app/vornsetting.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "project/autosaveservice.h"
#include "project/binaryjson.h"
#include "project/projecttokenwizard.h"
#include "project/recentdatamanager.h"
#include "sniffer/serialportwidget.h"
#include "sniffer/websocketwidget.h"
#include "support/dialogdriver.h"
#include "support/homescreencloser.h"
#include "support/screenchecks.h"
#include "support/scriptedprompts.h"
#include "support/simfixture.h"
#include "support/testenvironment.h"
#include "support/tokenwizarddriver.h"
#include "support/widgetlookup.h"
#include "views/nodesviewwidget.h"
#include "views/renamedialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

// Two copies of the application, each a process of its own, side by side with one settings
// store and one data folder: what each remembers (a log-in with its password, a console
// request, a recent project, a preference) is kept whichever ends last.

namespace {
// The environment variable that gives every child the parent's settings and data folders.
const char kSharedVariable[] = "MORVANDE_TEST_SHARED";

// A line of a child's report, straight to the descriptor so that the parent sees it at once.
void report(const QString &line)
{
    QFile out;
    if (out.open(1, QIODevice::WriteOnly | QIODevice::Unbuffered))
        out.write(QStringLiteral("@%1\n").arg(line).toUtf8());
}

QString waitForLineOnInput()
{
    QFile in;
    if (!in.open(0, QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(in.readLine()).trimmed();
}

// What copy "A" or "B" remembers.
struct Remembered
{
    QString request;  // typed into the console
    QString shown;    // as the console's history keeps it
    QString projectFile;
    QString preference;
};

Remembered remembered(const QString &tag)
{
    const bool a = tag == QLatin1String("A");
    Remembered what;
    what.request = a ? QStringLiteral("api/zones/?token=SECRET-A") : QStringLiteral("api/anchors/?password=SECRET-B");
    what.shown = a ? QStringLiteral("api/zones/?token=***") : QStringLiteral("api/anchors/?password=***");
    what.projectFile = QStringLiteral("/projects/depot-%1.ktv").arg(tag);
    what.preference = a ? QStringLiteral("image_dir") : QStringLiteral("documents_dir");
    return what;
}

// A setting that a window keeps whole: the window that reads it at its start, the change a user
// makes in it, and the value that change stores.
struct WindowSetting
{
    const char *name;
    const char *key;
    std::function<QWidget *()> open;
    std::function<void(QWidget *)> change;
    QVariant changed;
};

const QList<WindowSetting> &windowSettings()
{
    static const QList<WindowSetting> settings{
        {"serial-limit", "SerialPortWidget/Limit", [] { return new SerialPortWidget(); },
         [](QWidget *window) { child<QSpinBox>(window, "limit_spinbox")->setValue(7); }, 7000},
        {"stream-limit", "WebSocketWidget/limit", [] { return new WebSocketWidget(); },
         [](QWidget *window) {
             auto *box = child<QSpinBox>(window, "limit_spinbox");
             box->setValue(9);
             emit box->editingFinished();
         },
         9000},
        {"nodes-inactivity", "NodesViewWidget/inactivity", [] { return new NodesViewWidget(); },
         [](QWidget *window) {
             auto *box = child<QComboBox>(window, "combobox_inactivity");
             box->setCurrentIndex(box->findData(600));
         },
         600},
        {"rename-template", "RenameDialog/template", [] { return new RenameDialog({}); },
         [](QWidget *window) { child<QLineEdit>(window, "templateLineEdit")->setText(QStringLiteral("Hall-#")); },
         QStringLiteral("Hall-#")},
    };
    return settings;
}

const WindowSetting &windowSetting(const QString &name)
{
    for (const WindowSetting &setting : windowSettings()) {
        if (name == QLatin1String(setting.name))
            return setting;
    }
    qFatal("no setting %s", qPrintable(name));
}

// The checks the children run.
class CopyChecks : public QObject
{
    Q_OBJECT
private slots:
    // A copy that starts as the application does, reads what is remembered, and waits for a
    // line on its input. Then, with the argument "remember", it logs in to its own simulated
    // server through the download wizard with "Save" ticked, sends a request from the
    // console, opens a project file and changes a preference; with "idle" it does nothing.
    // It ends as the application does.
    void copy()
    {
        const QString tag = screenCheckArguments().value(0);
        const bool remember = screenCheckArguments().value(1) == QLatin1String("remember");
        const Remembered what = remembered(tag);
        ScriptedPrompts prompts; // fails on any question
        SimFixture sim;
        QVERIFY(sim.start());
        AutoSaveService::GetInstance()->setIntervals(600000, 600000);
        auto frame = std::make_unique<MainFrame>();
        MainWindow *window = frame->getMainWindow();
        {
            HomeScreenCloser home;
            window->start();
        }
        RecentDataManager::GetInstance();
        report(QStringLiteral("site ") + sim.url());
        report(QStringLiteral("login ") + sim.email());
        report(QStringLiteral("loaded"));
        QCOMPARE(waitForLineOnInput(), QStringLiteral("go"));

        Document *document = nullptr;
        if (remember) {
            Document wizardDocument;
            ProjectTokenWizard wizard(window, ProjectTokenWizard::Download, &wizardDocument, true);
            whenShown(&wizard, [&] {
                typeLoginPage(wizard, sim.url(), sim.email(), sim.password());
                auto *save = child<QCheckBox>(&wizard, "field_save_1");
                if (!save->isChecked())
                    save->click();
                clickWizardButton(wizard, QWizard::NextButton);
                clickWizardButton(wizard, QWizard::CancelButton);
            });
            wizard.exec();

            document = new Document();
            sim.bindDocument(document);
            document->setProjectProperty(QStringLiteral("filepath"), what.projectFile);
            window->setCurrentDocument(document, true);
            auto *console = window->findChild<QWidget *>(QStringLiteral("api_view"));
            QVERIFY(console);
            child<QComboBox>(console, "field_request")->setEditText(what.request);
            child<QPushButton>(console, "button_send")->click();
            const QList<SimRequest> requests = sim.server().requestLog();
            QVERIFY(std::any_of(requests.begin(), requests.end(), [&what](const SimRequest &request) {
                return request.query == what.request.section(QLatin1Char('?'), 1);
            }));

            VornSetting *preferences = VornSetting::getInstance();
            preferences->insert(what.preference, QStringLiteral("/chosen/by/") + tag);
            preferences->notifyChanged(what.preference, QStringLiteral("/chosen/by/") + tag);
        }

        // As main ends the run.
        frame->close();
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
        delete document;
        frame.reset();
        RecentDataManager::Shut();
        AutoSaveService::GetInstance()->deleteFile();
        AutoSaveService::Shut();
        report(QStringLiteral("ended"));
    }

    // A copy that opens the window of a setting, and waits for a line on its input; then,
    // with the argument "change", it changes the setting as a user does, with "idle" it
    // leaves it; it closes the window, which writes its settings, and reports what the
    // window wrote.
    void setting()
    {
        const WindowSetting &setting = windowSetting(screenCheckArguments().value(0));
        const bool change = screenCheckArguments().value(1) == QLatin1String("change");
        ScriptedPrompts prompts; // fails on any question
        std::unique_ptr<QWidget> window(setting.open());
        report(QStringLiteral("loaded"));
        QCOMPARE(waitForLineOnInput(), QStringLiteral("go"));
        if (change)
            setting.change(window.get());
        window.reset();
        QSettings().sync();
        report(QStringLiteral("ended"));
    }
};

int childMain(const QString &arguments)
{
    const QString shared = qEnvironmentVariable(kSharedVariable);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(shared + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(shared + QStringLiteral("/data")));
    CopyChecks checks;
    return runScreenChecks(checks, arguments);
}

// A copy of the application: a child of this program running CopyChecks::copy.
class Copy
{
public:
    Copy(const QString &tag, bool remember)
    {
        start(QStringLiteral("copy %1 %2").arg(tag, remember ? "remember" : "idle"));
    }
    // A copy running CopyChecks::setting.
    Copy(const WindowSetting &setting, bool change)
    {
        start(QStringLiteral("setting %1 %2").arg(QLatin1String(setting.name), change ? "change" : "idle"));
    }
    ~Copy()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
    }

    // The text after "@<word> " of the first report line of that word, waiting for it; a
    // null text when it did not come.
    QString waitForReport(const QString &word)
    {
        const QString prefix = QLatin1Char('@') + word;
        for (;;) {
            for (const QString &line : QString::fromUtf8(m_output).split(QLatin1Char('\n'))) {
                if (line == prefix)
                    return QStringLiteral("");
                if (line.startsWith(prefix + QLatin1Char(' ')))
                    return line.mid(prefix.size() + 1);
            }
            if (m_process.state() == QProcess::NotRunning || !m_process.waitForReadyRead(120000))
                return QString();
            m_output += m_process.readAll();
        }
    }
    void go() { m_process.write("go\n"); }
    // Whether it ended with its check passed.
    bool ends()
    {
        const bool ended = m_process.waitForFinished(120000);
        m_output += m_process.readAll();
        return ended && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    QString output() const { return QString::fromUtf8(m_output); }

private:
    void start(const QString &check)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MORVANDE_TEST_CHILD"), check);
        environment.insert(QLatin1String(kSharedVariable), TestEnvironment::rootPath());
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QCoreApplication::applicationFilePath(), QStringList());
    }

    QProcess m_process;
    QByteArray m_output;
};

QJsonArray storedPasswords()
{
    QFile file(RecentDataManager::passwordFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return QJsonArray();
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("passwords")).toArray();
}

QStringList storedLogins()
{
    QSettings settings;
    const QByteArray blob = QByteArray::fromBase64(settings.value(QStringLiteral("RecentManager/data")).toByteArray());
    QStringList logins;
    for (const QJsonValue &entry : BinaryJson::FromBinaryData(blob).object().value(QStringLiteral("credentials")).toArray())
        logins << entry.toObject().value(QStringLiteral("login")).toString() + QLatin1Char(' ')
                      + entry.toObject().value(QStringLiteral("site")).toString();
    return logins;
}

QStringList storedRecentFiles()
{
    QStringList files;
    const QByteArray recent = QSettings().value(QStringLiteral("DocHistory/recent")).toByteArray();
    for (const QJsonValue &item : BinaryJson::FromBinaryData(recent).array())
        files << item.toObject().value(QStringLiteral("filepath")).toString();
    return files;
}

QJsonObject storedPreferences()
{
    return BinaryJson::FromBinaryData(QSettings().value(QStringLiteral("MorvandeSetting/setting")).toByteArray()).object();
}
} // namespace

class TestTwoCopies : public QObject
{
    Q_OBJECT
private slots:
    void bothCopiesRememberedDataIsKept_data();
    void bothCopiesRememberedDataIsKept();
    void aSettingOneCopyChangedIsKept_data();
    void aSettingOneCopyChangedIsKept();
};

void TestTwoCopies::bothCopiesRememberedDataIsKept_data()
{
    QTest::addColumn<bool>("firstRemembers");
    QTest::addColumn<bool>("together");
    // Copy A runs; copy B logs in with "Save", sends a request and quits; A then ends.
    QTest::newRow("the first copy changes nothing") << false << false;
    QTest::newRow("both copies remember") << true << false;
    // Both remember and end at the same moment: their writes meet at the lock.
    QTest::newRow("both copies remember and end at once") << true << true;
}

void TestTwoCopies::bothCopiesRememberedDataIsKept()
{
    QFETCH(bool, firstRemembers);
    QFETCH(bool, together);
    QSettings().clear();
    QSettings().sync();
    QFile::remove(RecentDataManager::passwordFilePath());

    Copy first(QStringLiteral("A"), firstRemembers);
    const QString firstSite = first.waitForReport(QStringLiteral("site"));
    const QString login = first.waitForReport(QStringLiteral("login"));
    QVERIFY2(!first.waitForReport(QStringLiteral("loaded")).isNull(), qPrintable(first.output()));
    QJsonArray passwordsOfB; // as B left them, when it ended alone
    QString secondSite;
    {
        Copy second(QStringLiteral("B"), true);
        secondSite = second.waitForReport(QStringLiteral("site"));
        QVERIFY2(!second.waitForReport(QStringLiteral("loaded")).isNull(), qPrintable(second.output()));
        second.go();
        if (together)
            first.go();
        QVERIFY2(second.ends(), qPrintable(second.output()));
        if (!together) {
            QVERIFY(storedPasswords().size() == 1);
            QCOMPARE(storedPasswords().first().toObject().value(QStringLiteral("site")).toString(),
                     RecentDataManager::TrimUrl(secondSite));
            passwordsOfB = storedPasswords();
        }
    }
    if (!together)
        first.go();
    QVERIFY2(first.ends(), qPrintable(first.output()));

    // The log-ins and their passwords.
    const QJsonArray passwords = storedPasswords();
    QCOMPARE(passwords.size(), firstRemembers ? 2 : 1);
    QStringList sites;
    for (const QJsonValue &entry : passwords) {
        QCOMPARE(entry.toObject().value(QStringLiteral("login")).toString(), login);
        QVERIFY(!entry.toObject().value(QStringLiteral("password")).toString().isEmpty());
        sites << entry.toObject().value(QStringLiteral("site")).toString();
    }
    QVERIFY(storedLogins().size() == passwords.size());
    if (firstRemembers)
        QVERIFY(sites.contains(RecentDataManager::TrimUrl(firstSite)));
    QVERIFY(sites.contains(RecentDataManager::TrimUrl(secondSite)));
    for (const QJsonValue &entry : passwordsOfB)
        QVERIFY(passwords.contains(entry));

    // The console's requests, masked, and no secret in the settings file.
    const QStringList requests = QSettings().value(QStringLiteral("ApiWidget/Requests")).toStringList();
    QStringList expectedRequests{remembered("B").shown};
    if (firstRemembers)
        expectedRequests.prepend(remembered("A").shown);
    // Ending at once, either copy may write last, and its entries come first.
    const auto inOrder = [together](QStringList list) {
        if (together)
            list.sort();
        return list;
    };
    QCOMPARE(inOrder(requests), inOrder(expectedRequests));
    QFile settingsFile(QSettings().fileName());
    QVERIFY(settingsFile.open(QIODevice::ReadOnly));
    const QByteArray settingsBytes = settingsFile.readAll();
    QVERIFY(!settingsBytes.contains("SECRET-A"));
    QVERIFY(!settingsBytes.contains("SECRET-B"));

    // The recent projects and the preferences.
    QStringList expectedFiles{remembered("B").projectFile};
    if (firstRemembers)
        expectedFiles.prepend(remembered("A").projectFile);
    QCOMPARE(inOrder(storedRecentFiles()), inOrder(expectedFiles));
    const QJsonObject preferences = storedPreferences();
    QCOMPARE(preferences.value(remembered("B").preference).toString(), QStringLiteral("/chosen/by/B"));
    QCOMPARE(preferences.contains(remembered("A").preference), firstRemembers);
}

void TestTwoCopies::aSettingOneCopyChangedIsKept_data()
{
    QTest::addColumn<QString>("name");
    for (const WindowSetting &setting : windowSettings())
        QTest::newRow(setting.name) << QString::fromLatin1(setting.name);
}

// Copy A opens the window; copy B opens it too, changes the setting and closes it; A then
// closes its window without having changed the setting: B's change is kept.
void TestTwoCopies::aSettingOneCopyChangedIsKept()
{
    QFETCH(QString, name);
    const WindowSetting &setting = windowSetting(name);
    QSettings().clear();
    QSettings().sync();

    Copy first(setting, false);
    QVERIFY2(!first.waitForReport(QStringLiteral("loaded")).isNull(), qPrintable(first.output()));
    {
        Copy second(setting, true);
        QVERIFY2(!second.waitForReport(QStringLiteral("loaded")).isNull(), qPrintable(second.output()));
        second.go();
        QVERIFY2(second.ends(), qPrintable(second.output()));
    }
    QSettings().sync();
    QCOMPARE(QSettings().value(QLatin1String(setting.key)).toString(), setting.changed.toString());
    first.go();
    QVERIFY2(first.ends(), qPrintable(first.output()));
    QSettings().sync();
    QCOMPARE(QSettings().value(QLatin1String(setting.key)).toString(), setting.changed.toString());
}

MORVANDE_TEST_MAIN_WITH_CHILD(TestTwoCopies, childMain)
#include "tst_twocopies.moc"
