#include "document/document.h"
#include "project/autosaveservice.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QtTest>

class TestAutoSaveService : public QObject
{
    Q_OBJECT
private slots:
    void cleanupTestCase()
    {
        AutoSaveService::Shut();
    }

    void pathsLiveInTheApplicationDataFolder()
    {
        AutoSaveService *service = AutoSaveService::GetInstance();
        QCOMPARE(AutoSaveService::GetInstance(), service);
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        QCOMPARE(service->getDir(), dir);
        QVERIFY(QDir(dir).exists());
        QCOMPARE(service->getPath(AutoSaveService::AutoSaveFile), QDir(dir).absoluteFilePath("auto-save.ktv"));
        QCOMPARE(service->getPath(AutoSaveService::BackupFile), QDir(dir).absoluteFilePath("auto-save.bak"));
        QCOMPARE(service->getPath(AutoSaveService::eFileType(7)), QDir(dir).absoluteFilePath("auto-save.ktv"));
    }

    void recognisesTheAutoSaveFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("expected");
        QTest::newRow("auto-save file") << "auto-save.ktv" << true;
        QTest::newRow("its backup") << "auto-save.bak" << true;
        QTest::newRow("other file in the folder") << "site.ktv" << false;
        QTest::newRow("no file path") << "" << false;
    }

    void recognisesTheAutoSaveFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, expected);
        AutoSaveService *service = AutoSaveService::GetInstance();
        Document document;
        if (!name.isEmpty())
            document.setProjectProperty("filepath", QDir(service->getDir()).absoluteFilePath(name));
        QCOMPARE(service->isAutoSaveFile(&document), expected);
        QVERIFY(!service->isAutoSaveFile(nullptr));
    }
};

MORVANDE_TEST_MAIN(TestAutoSaveService)
#include "tst_autosaveservice.moc"
