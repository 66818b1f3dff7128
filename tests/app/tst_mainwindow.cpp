#include "app/actionmanager.h"
#include "app/mainwindow.h"
#include "app/vornsetting.h"
#include "common/log.h"
#include "params/paramsconfigmanager.h"
#include "support/capturedlog.h"
#include "support/logfiles.h"
#include "support/testenvironment.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

class TestMainWindow : public QObject
{
    Q_OBJECT
private:
    static QString logFolder()
    {
        return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
               + QStringLiteral("/Log");
    }

    static int countLinesEndingWith(const QString &text)
    {
        return LogFiles::countLinesEndingWith(LogFiles::lines(logFolder()), text);
    }

private slots:
    void init()
    {
        QDir(logFolder()).removeRecursively();
        VornSetting::getInstance()->remove(QStringLiteral("debug_file"));
    }

    void registersTheCommitActionForLookUp()
    {
        MainWindow window;
        QAction *commit = ActionManager::getInstance()->findAction(QStringLiteral("action_server_commit"));
        QVERIFY(commit);
        QCOMPARE(commit->parent(), &window);
        QCOMPARE(ActionManager::getInstance()->findAction(QStringLiteral("action_no_such_command")), nullptr);
    }

    void startLogsAFailedSavedSchemaSource()
    {
        // Read when the schema manager is first used, which is here.
        const QString missing = QDir::tempPath() + QStringLiteral("/no-such-schema.cfg");
        VornSetting::getInstance()->insert(QStringLiteral("params_config_mode"), 2);
        VornSetting::getInstance()->insert(QStringLiteral("params_config_recent"), QStringList{missing});
        MainWindow window;
        CapturedLog log;
        window.start();
        const QString message =
            QStringLiteral("Error opening the file ('%1'): No such file or directory").arg(missing);
        QVERIFY2(log.warnings.contains(message), qPrintable(log.warnings.join('\n')));
        QCOMPARE(ParamsConfigManager::GetIstance()->getCurrentConfig().getMode(), 1);
        QVERIFY(ParamsConfigManager::GetIstance()->getErrors().isEmpty());
        VornSetting::getInstance()->remove(QStringLiteral("params_config_mode"));
        VornSetting::getInstance()->remove(QStringLiteral("params_config_recent"));
    }

    void titleWithoutDocumentIsNameAndVersion()
    {
        MainWindow window;
        window.setTitle(nullptr);
        QCOMPARE(window.windowTitle(), QStringLiteral("Morvande 2.8.6"));
    }

    void startsWithEveryDockHidden()
    {
        MainWindow window;
        window.show();
        for (QDockWidget *dock : window.findChildren<QDockWidget *>())
            QVERIFY2(dock->isHidden(), qPrintable(dock->objectName()));
    }

    void logFilesFollowTheSwitch()
    {
        MainWindow window;
        window.setDebugFile(true);
        window.setDebugFile(true);
        QCOMPARE(VornSetting::getInstance()->getBool(QStringLiteral("debug_file"), false), true);

        Log::log(LogMessage, QStringLiteral("first entry"), QStringLiteral("test"), __LINE__, false);
        // Turned on twice, still one writer: the entry is in the file once.
        QCOMPARE(countLinesEndingWith(QStringLiteral("\tfirst entry")), 1);

        window.setDebugFile(false);
        QCOMPARE(VornSetting::getInstance()->getBool(QStringLiteral("debug_file"), true), false);
        Log::log(LogMessage, QStringLiteral("while off"), QStringLiteral("test"), __LINE__, false);
        QCOMPARE(countLinesEndingWith(QStringLiteral("\twhile off")), 0);

        window.setDebugFile(true);
        Log::log(LogMessage, QStringLiteral("on again"), QStringLiteral("test"), __LINE__, false);
        QCOMPARE(countLinesEndingWith(QStringLiteral("\ton again")), 1);
    }

    void storedLogFileSwitchIsAppliedAtConstruction()
    {
        VornSetting::getInstance()->insert(QStringLiteral("debug_file"), true);
        {
            MainWindow window;
            Log::log(LogMessage, QStringLiteral("from a stored switch"), QStringLiteral("test"),
                     __LINE__, false);
        }
        QCOMPARE(countLinesEndingWith(QStringLiteral("\tfrom a stored switch")), 1);

        // The window took its sinks with it: later entries reach no file and nothing crashes.
        Log::log(LogMessage, QStringLiteral("after the window"), QStringLiteral("test"), __LINE__,
                 false);
        QCOMPARE(countLinesEndingWith(QStringLiteral("\tafter the window")), 0);
    }

    void debugEntriesFollowTheStoredSwitch_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("expected");
        QTest::newRow("absent: on") << QVariant() << true;
        QTest::newRow("off") << QVariant(false) << false;
        QTest::newRow("on") << QVariant(true) << true;
    }

    void debugEntriesFollowTheStoredSwitch()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, expected);
        VornSetting *setting = VornSetting::getInstance();
        if (stored.isValid())
            setting->insert(QStringLiteral("debug_log"), stored);
        else
            setting->remove(QStringLiteral("debug_log"));

        MainWindow window;
        QAction *debugLog = window.findChild<QAction *>(QStringLiteral("action_debug_log"));
        QVERIFY(debugLog);
        QCOMPARE(debugLog->isChecked(), expected);

        window.setDebugFile(true);
        Log::log(LogDebug, QStringLiteral("debug probe"), QStringLiteral("test"), __LINE__, false);
        QCOMPARE(countLinesEndingWith(QStringLiteral("\tdebug probe")), expected ? 1 : 0);
        setting->remove(QStringLiteral("debug_log"));
    }

    void destructionSavesThePreferences()
    {
        QSettings().remove(QStringLiteral("MorvandeSetting"));
        {
            MainWindow window;
            window.setDebugFile(true);
        }
        const QByteArray blob = QSettings().value(QStringLiteral("MorvandeSetting/setting")).toByteArray();
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        const QJsonObject stored = QJsonDocument::fromBinaryData(blob, QJsonDocument::Validate).object();
        QT_WARNING_POP
        QCOMPARE(stored.value(QStringLiteral("debug_file")), QJsonValue(true));
    }
};

MORVANDE_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
