#include "app/actionmanager.h"
#include "app/mainwindow.h"
#include "support/testenvironment.h"

#include <QAction>
#include <QApplication>
#include <QtTest>

#include <vector>

// The window reads "-test" from the application's command line. This program hands the
// application its own arguments with the switch in them, and QtTest the arguments it was
// run with, so that QtTest never sees an option it does not know.
class TestMainWindowTesting : public QObject
{
    Q_OBJECT
private slots:
    void testingCommandIsOfferedWithTheSwitch()
    {
        QCOMPARE(QCoreApplication::arguments().mid(1), (QStringList{"-log", "-test"}));
        MainWindow window;
        auto *testing = window.findChild<QAction *>(QStringLiteral("action_testing"));
        QVERIFY(testing);
        QVERIFY(testing->isVisible());
        QCOMPARE(ActionManager::getInstance()->findAction(QStringLiteral("action_testing")), testing);
    }
};

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    char logSwitch[] = "-log";
    char testSwitch[] = "-test";
    std::vector<char *> appArguments = {argv[0], logSwitch, testSwitch, nullptr};
    int appArgc = 3;
    QApplication app(appArgc, appArguments.data());
    TestEnvironment::setApplicationIdentity();
    TestMainWindowTesting tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_mainwindowtesting.moc"
