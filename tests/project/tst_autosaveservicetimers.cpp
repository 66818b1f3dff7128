#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/location.h"
#include "document/placemodel.h"
#include "project/autosaveservice.h"
#include "storage/loadfiletransfer.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "support/transferrun.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtGui/private/qzipreader_p.h>
#include <QtTest>

// The auto-save service's timing, status and recovery, with short intervals.
class TestAutoSaveServiceTimers : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void singleChangeWritesOnceAfterTheSoftInterval();
    void steadyChangesWriteAtTheHardInterval();
    void secondWriteKeepsTheBackupAndTheFlags();
    void deleteDuringAWriteLeavesNoFile();
    void statusFollowsTheFiles();
    void recoveryPrompt_data();
    void recoveryPrompt();
    void recognisesOnlyFileProjects();
    void recoveredProjectKeepsItsFiles();

private:
    void writeFile(const QString &path, const QByteArray &bytes);
    Document *m_document = nullptr;
    static constexpr int kSoftMs = 200;
    static constexpr int kHardMs = 1000;
};

void TestAutoSaveServiceTimers::init()
{
    AutoSaveService *service = AutoSaveService::GetInstance();
    service->setIntervals(kSoftMs, kHardMs);
    m_document = new Document;
    DocumentsManager::Instance()->setCurrentDocument(m_document);
}

void TestAutoSaveServiceTimers::cleanup()
{
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    AutoSaveService::GetInstance()->deleteFile();
    AutoSaveService::Shut();
    delete m_document;
    m_document = nullptr;
}

void TestAutoSaveServiceTimers::writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void TestAutoSaveServiceTimers::singleChangeWritesOnceAfterTheSoftInterval()
{
    AutoSaveService *service = AutoSaveService::GetInstance();
    QSignalSpy writes(service, &AutoSaveService::WriteFinished);
    m_document->getPlaceModel()->insertLocation();
    QVERIFY(writes.wait(5000));
    QVERIFY(QFile::exists(service->getPath(AutoSaveService::AutoSaveFile)));
    QVERIFY(!writes.wait(kHardMs + 300));
    QCOMPARE(writes.count(), 1);
}

void TestAutoSaveServiceTimers::steadyChangesWriteAtTheHardInterval()
{
    AutoSaveService *service = AutoSaveService::GetInstance();
    QSignalSpy writes(service, &AutoSaveService::WriteFinished);
    QElapsedTimer clock;
    clock.start();
    qint64 firstWriteMs = -1;
    // A change every 50 ms, well under the soft interval, for longer than the hard one.
    while (clock.elapsed() < kHardMs + 500) {
        m_document->getPlaceModel()->insertLocation();
        QTest::qWait(50);
        if (firstWriteMs < 0 && writes.count() > 0)
            firstWriteMs = clock.elapsed();
    }
    QVERIFY(firstWriteMs >= kHardMs - 100);
    QCOMPARE(writes.count(), 1);
}

void TestAutoSaveServiceTimers::secondWriteKeepsTheBackupAndTheFlags()
{
    AutoSaveService *service = AutoSaveService::GetInstance();
    QSignalSpy writes(service, &AutoSaveService::WriteFinished);
    Location *site = m_document->getPlaceModel()->insertLocation();
    QVERIFY(writes.wait(5000));
    QFile first(service->getPath(AutoSaveService::AutoSaveFile));
    QVERIFY(first.open(QIODevice::ReadOnly));
    const QByteArray firstBytes = first.readAll();
    first.close();

    site->setDeleteFlag(true);
    m_document->getPlaceModel()->insertLocation();
    QVERIFY(writes.wait(5000));
    QFile backup(service->getPath(AutoSaveService::BackupFile));
    QVERIFY(backup.open(QIODevice::ReadOnly));
    QCOMPARE(backup.readAll(), firstBytes);

    QZipReader reader(service->getPath(AutoSaveService::AutoSaveFile));
    const QJsonArray sites
        = QJsonDocument::fromJson(reader.fileData("locations.json")).object().value("locations").toArray();
    QCOMPARE(sites.size(), 2);
    QCOMPARE(sites.at(0).toObject().value("changed_flags").toInt(), 5);
}

void TestAutoSaveServiceTimers::deleteDuringAWriteLeavesNoFile()
{
    AutoSaveService *service = AutoSaveService::GetInstance();
    service->setIntervals(60000, 60000); // only the explicit writes below
    for (int i = 0; i < 200; ++i)
        m_document->getPlaceModel()->insertLocation();
    service->createFile();
    service->createFile(); // served later as one follow-up write, or dropped by the delete
    service->deleteFile();
    QVERIFY(!service->isWriting());
    QTest::qWait(300);
    QVERIFY(!service->isAutoSaveKtvExist());
    QVERIFY(!service->isAutoSaveBakExist());
    // Nothing but the copy's lock.
    QCOMPARE(QDir(service->getDir()).entryList({"auto-save*"}, QDir::Files), QStringList{"auto-save.lock"});
    QCOMPARE(service->getStatus(), AutoSaveService::NotSaved);
}

void TestAutoSaveServiceTimers::statusFollowsTheFiles()
{
    AutoSaveService *service = AutoSaveService::GetInstance();
    QSignalSpy writes(service, &AutoSaveService::WriteFinished);
    QSignalSpy changes(service, &AutoSaveService::StatusChanged);
    QCOMPARE(service->getStatus(), AutoSaveService::NotSaved);
    service->createFile();
    QVERIFY(writes.wait(5000));
    QCOMPARE(service->getStatus(), AutoSaveService::Saved);
    QVERIFY(changes.count() >= 2); // Saving, then Saved

    QFile::rename(service->getPath(AutoSaveService::AutoSaveFile), service->getPath(AutoSaveService::BackupFile));
    QTRY_COMPARE_WITH_TIMEOUT(service->getStatus(), AutoSaveService::BackupOnly, 3000);
    QFile::remove(service->getPath(AutoSaveService::BackupFile));
    QTRY_COMPARE_WITH_TIMEOUT(service->getStatus(), AutoSaveService::NoFile, 3000);
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(service->getStatus(), AutoSaveService::NotSaved, 3000);
}

void TestAutoSaveServiceTimers::recoveryPrompt_data()
{
    QTest::addColumn<bool>("ktv");
    QTest::addColumn<bool>("bak");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("ktvAfter");
    QTest::addColumn<bool>("bakAfter");
    QTest::newRow("neither file") << false << false << true << false << false << false << false;
    QTest::newRow("only backup, yes") << false << true << true << true << true << true << false;
    QTest::newRow("only backup, no") << false << true << false << true << false << false << true;
    QTest::newRow("both, yes") << true << true << true << true << true << true << true;
    QTest::newRow("file, no") << true << false << false << true << false << true << false;
}

void TestAutoSaveServiceTimers::recoveryPrompt()
{
    QFETCH(bool, ktv);
    QFETCH(bool, bak);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, result);
    QFETCH(bool, ktvAfter);
    QFETCH(bool, bakAfter);
    // A fresh start: no document is current yet.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    AutoSaveService *service = AutoSaveService::GetInstance();
    if (ktv)
        writeFile(service->getPath(AutoSaveService::AutoSaveFile), "ktv");
    if (bak)
        writeFile(service->getPath(AutoSaveService::BackupFile), "bak");
    ScriptedPrompts prompts;
    if (asked)
        prompts.answerMessage(answer ? QMessageBox::Yes : QMessageBox::No);
    QCOMPARE(service->checkAutoSave(nullptr), result);
    QCOMPARE(prompts.calls().size(), asked ? 1 : 0);
    QCOMPARE(service->isAutoSaveKtvExist(), ktvAfter);
    QCOMPARE(service->isAutoSaveBakExist(), bakAfter);
}

void TestAutoSaveServiceTimers::recognisesOnlyFileProjects()
{
    AutoSaveService *service = AutoSaveService::GetInstance();
    Document document;
    document.setFilePath(service->getPath(AutoSaveService::BackupFile));
    document.setLoadFromFile();
    QVERIFY(service->isAutoSaveFile(&document));
    document.setLoadFromServer();
    QVERIFY(!service->isAutoSaveFile(&document));
}

// Two writes, a crash, recovery accepted at the next start: the recovered document keeps
// both files, so a second crash before any edit recovers the same work again.
void TestAutoSaveServiceTimers::recoveredProjectKeepsItsFiles()
{
    AutoSaveService *service = AutoSaveService::GetInstance();
    QSignalSpy writes(service, &AutoSaveService::WriteFinished);
    m_document->getPlaceModel()->insertLocation()->insert("name", "First");
    QVERIFY(writes.wait(5000));
    m_document->getPlaceModel()->insertLocation()->insert("name", "Second");
    QVERIFY(writes.wait(5000));
    const QString ktvPath = service->getPath(AutoSaveService::AutoSaveFile);
    const QString bakPath = service->getPath(AutoSaveService::BackupFile);
    const auto bytesOf = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray ktv = bytesOf(ktvPath);
    const QByteArray bak = bytesOf(bakPath);
    QVERIFY(!ktv.isEmpty() && !bak.isEmpty());

    std::vector<std::unique_ptr<Document>> recoveredDocuments;
    for (int start = 1; start <= 2; ++start) {
        // The session ends without shut-down: nothing deletes the files.
        AutoSaveService::Shut();
        service = AutoSaveService::GetInstance();
        service->setIntervals(kSoftMs, kHardMs);
        ScriptedPrompts prompts;
        prompts.answerMessage(QMessageBox::Yes);
        QVERIFY(service->checkAutoSave(nullptr));
        recoveredDocuments.push_back(std::make_unique<Document>());
        Document *recovered = recoveredDocuments.back().get();
        recovered->setProjectProperty("filepath", ktvPath);
        LoadFileTransfer load(recovered);
        QVERIFY(runTransfer(&load).ok);
        QStringList names;
        for (const Location *site : recovered->getPlaceModel()->getLocations())
            names << site->getName();
        names.sort();
        QCOMPARE(names, (QStringList{"First", "Second"}));

        DocumentsManager::Instance()->setCurrentDocument(recovered);
        QCOMPARE(bytesOf(ktvPath), ktv);
        QCOMPARE(bytesOf(bakPath), bak);
        QCOMPARE(service->getStatus(), AutoSaveService::Saved);
        QTest::qWait(AutoSaveService::kCheckIntervalMs + 200);
        QCOMPARE(service->getStatus(), AutoSaveService::Saved);
    }

    // The first edit's write rotates them as usual.
    QSignalSpy nextWrite(service, &AutoSaveService::WriteFinished);
    recoveredDocuments.back()->getPlaceModel()->insertLocation();
    QVERIFY(nextWrite.wait(5000));
    QCOMPARE(bytesOf(bakPath), ktv);
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
}

MORVANDE_TEST_MAIN(TestAutoSaveServiceTimers)
#include "tst_autosaveservicetimers.moc"
