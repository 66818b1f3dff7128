#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/location.h"
#include "document/placemodel.h"
#include "common/filehold.h"
#include "common/processlock.h"
#include "project/autosaveservice.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

// Copies of the application side by side in one auto-save folder, within this process: a
// copy that runs is one whose lock this test holds, a copy that ended one that left its
// files without a lock. (Copies in processes of their own, killed for real, are tested in
// app_termination.)

namespace {
QString folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

QString pathOf(const QString &name)
{
    return QDir(folder()).absoluteFilePath(name);
}

void writeFile(const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(folder());
    QFile file(pathOf(name));
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(name));
    file.write(bytes);
}

QByteArray readFile(const QString &name)
{
    QFile file(pathOf(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The auto-save files and backups in the folder, by name.
QStringList autoSaveFiles()
{
    return QDir(folder()).entryList({"auto-save*.ktv", "auto-save*.bak"}, QDir::Files, QDir::Name);
}

QString ownFileName()
{
    return QFileInfo(AutoSaveService::GetInstance()->getPath(AutoSaveService::AutoSaveFile)).fileName();
}

// A copy of the application that runs: it holds the lock of its slot.
std::unique_ptr<QLockFile> runningCopy(const QString &lockName)
{
    QDir().mkpath(folder());
    auto lock = std::make_unique<QLockFile>(pathOf(lockName));
    lock->setStaleLockTime(0);
    return lock->tryLock(0) ? std::move(lock) : nullptr;
}

// A change, auto-saved a moment later.
void writeOnce(Document *document)
{
    AutoSaveService *service = AutoSaveService::GetInstance();
    service->setIntervals(300, 1000);
    QSignalSpy written(service, &AutoSaveService::WriteFinished);
    document->getPlaceModel()->insertLocation()->insert("name", "Depot");
    QVERIFY(written.wait(10000));
}
} // namespace

class TestAutoSaveCopies : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void runningCopysFilesAreLeftAlone();
    void endedCopiesAreOfferedInTurn_data();
    void endedCopiesAreOfferedInTurn();
    void missingCrashCopyIsWrittenAgain_data();
    void missingCrashCopyIsWrittenAgain();
    void lockWithoutContentOfAnEndedCopy_data();
    void lockWithoutContentOfAnEndedCopy();
    void runningCopyWhoseLockWasRemoved();
    void ownLockRemovedOrTakenMeanwhile_data();
    void ownLockRemovedOrTakenMeanwhile();
};

void TestAutoSaveCopies::cleanup()
{
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    AutoSaveService::Shut();
    for (const QString &name : QDir(folder()).entryList({"auto-save*"}, QDir::Files))
        QFile::remove(pathOf(name));
}

// Copy A runs with its crash copy written; copy B starts: B neither offers A's files nor
// touches them, writes its own crash copy beside them and removes only its own at its end.
void TestAutoSaveCopies::runningCopysFilesAreLeftAlone()
{
    const std::unique_ptr<QLockFile> copyA = runningCopy("auto-save.lock");
    QVERIFY(copyA);
    writeFile("auto-save.ktv", "A's work");
    writeFile("auto-save.bak", "A's previous work");

    AutoSaveService *service = AutoSaveService::GetInstance();
    QCOMPARE(ownFileName(), QStringLiteral("auto-save-2.ktv"));
    {
        ScriptedPrompts prompts; // fails on any question
        QVERIFY(!service->checkAutoSave(nullptr));
        QCOMPARE(prompts.calls().size(), 0);
    }

    Document document;
    DocumentsManager::Instance()->setCurrentDocument(&document);
    writeOnce(&document);
    QCOMPARE(autoSaveFiles(), (QStringList{"auto-save-2.ktv", "auto-save.bak", "auto-save.ktv"}));

    // B's normal end.
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    service->deleteFile();
    AutoSaveService::Shut();
    QCOMPARE(autoSaveFiles(), (QStringList{"auto-save.bak", "auto-save.ktv"}));
    QCOMPARE(readFile("auto-save.ktv"), QByteArray("A's work"));
    QCOMPARE(readFile("auto-save.bak"), QByteArray("A's previous work"));
    QVERIFY(QFile::exists(pathOf("auto-save.lock")));
}

void TestAutoSaveCopies::endedCopiesAreOfferedInTurn_data()
{
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("recovered");
    QTest::addColumn<QString>("ownFile");
    QTest::addColumn<QByteArray>("ownWork");
    QTest::addColumn<QStringList>("left");
    const int yes = QMessageBox::Yes;
    const int no = QMessageBox::No;
    // Slot 1 belongs to a copy that runs throughout: its file is never asked about nor removed.
    QTest::newRow("the first recovered, the other kept for a later start")
        << QList<int>{yes} << "normal exit" << true << "auto-save.ktv" << QByteArray("first")
        << QStringList{"auto-save-2.ktv", "auto-save-3.bak"};
    QTest::newRow("the first let go, the other recovered")
        << QList<int>{no, yes} << "normal exit" << true << "auto-save-3.ktv" << QByteArray("third")
        << QStringList{"auto-save-2.ktv"};
    QTest::newRow("both let go, removed when a project opens")
        << QList<int>{no, no} << "project opened" << false << "auto-save.ktv" << QByteArray()
        << QStringList{"auto-save-2.ktv"};
    QTest::newRow("both let go, removed at the normal exit")
        << QList<int>{no, no} << "normal exit" << false << "auto-save.ktv" << QByteArray()
        << QStringList{"auto-save-2.ktv"};
    QTest::newRow("both let go, kept by a program told to end")
        << QList<int>{no, no} << "told to end" << false << "auto-save.ktv" << QByteArray()
        << QStringList{"auto-save-2.ktv", "auto-save-3.bak", "auto-save.ktv"};
    // The question closed without an answer, as when the program is told to end meanwhile.
    QTest::newRow("no answer") << QList<int>{int(QMessageBox::NoButton)} << "told to end" << false
                               << "auto-save.ktv" << QByteArray()
                               << QStringList{"auto-save-2.ktv", "auto-save-3.bak", "auto-save.ktv"};
}

void TestAutoSaveCopies::endedCopiesAreOfferedInTurn()
{
    QFETCH(QList<int>, answers);
    QFETCH(QString, end);
    QFETCH(bool, recovered);
    QFETCH(QString, ownFile);
    QFETCH(QByteArray, ownWork);
    QFETCH(QStringList, left);
    writeFile("auto-save.ktv", "first");
    const std::unique_ptr<QLockFile> running = runningCopy("auto-save-2.lock");
    QVERIFY(running);
    writeFile("auto-save-2.ktv", "second");
    // The third copy's write was cut short after moving its file aside.
    writeFile("auto-save-3.bak", "third");

    AutoSaveService *service = AutoSaveService::GetInstance();
    ScriptedPrompts prompts;
    for (int answer : answers)
        prompts.answerMessage(QMessageBox::StandardButton(answer));
    QCOMPARE(service->checkAutoSave(nullptr), recovered);
    QCOMPARE(prompts.calls().size(), answers.size());
    for (const ScriptedPrompts::Call &call : prompts.calls()) {
        QCOMPARE(call.title, QStringLiteral("Auto-save"));
        QCOMPARE(call.buttons, QMessageBox::Yes | QMessageBox::No);
        QVERIFY2(call.text.startsWith(QStringLiteral("2 sessions ended abnormally;")), qPrintable(call.text));
        QVERIFY2(call.text.endsWith(QStringLiteral("If you answer No, the saved data is deleted when you open a "
                                                   "project or quit the application.")),
                 qPrintable(call.text));
    }
    QCOMPARE(ownFileName(), ownFile);
    if (recovered)
        QCOMPARE(readFile(ownFile), ownWork);

    Document opened;
    if (end == QLatin1String("project opened")) {
        DocumentsManager::Instance()->setCurrentDocument(&opened);
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
    } else if (end == QLatin1String("normal exit")) {
        service->deleteFile();
    }
    AutoSaveService::Shut();
    QCOMPARE(autoSaveFiles(), left);
    QCOMPARE(readFile("auto-save-2.ktv"), QByteArray("second"));
}

void TestAutoSaveCopies::missingCrashCopyIsWrittenAgain_data()
{
    QTest::addColumn<bool>("unsaved");
    QTest::newRow("unsaved changes") << true;
    QTest::newRow("nothing unsaved") << false;
}

// The copy's crash copy disappears (removed by hand, or by an older version of the
// application): the lamp turns red, and a project with unsaved changes is written again at
// the next save time.
void TestAutoSaveCopies::missingCrashCopyIsWrittenAgain()
{
    QFETCH(bool, unsaved);
    AutoSaveService *service = AutoSaveService::GetInstance();
    Document document;
    DocumentsManager::Instance()->setCurrentDocument(&document);
    writeOnce(&document);
    QCOMPARE(service->getStatus(), AutoSaveService::Saved);
    if (!unsaved) {
        // As just saved to a file.
        document.setLoadFromFile();
        document.clearFileChanges();
    }
    QVERIFY(document.hasChanges() == unsaved);

    QSignalSpy written(service, &AutoSaveService::WriteFinished);
    QVERIFY(QFile::remove(service->getPath(AutoSaveService::AutoSaveFile)));
    QTRY_COMPARE_WITH_TIMEOUT(service->getStatus(), AutoSaveService::NoFile, 5000);
    if (unsaved) {
        QVERIFY(written.wait(10000));
        QVERIFY(QFile::exists(service->getPath(AutoSaveService::AutoSaveFile)));
        QTRY_COMPARE_WITH_TIMEOUT(service->getStatus(), AutoSaveService::Saved, 5000);
    } else {
        QVERIFY(!written.wait(3 * AutoSaveService::kCheckIntervalMs));
        QCOMPARE(service->getStatus(), AutoSaveService::NoFile);
    }
}

void TestAutoSaveCopies::lockWithoutContentOfAnEndedCopy_data()
{
    QTest::addColumn<QByteArray>("lock");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("unreadable") << QByteArray("\xff\xfe");
}

// A copy killed while it wrote its lock leaves a lock file without content beside its crash
// copy: no running copy holds that file, so the crash copy is offered like any other.
void TestAutoSaveCopies::lockWithoutContentOfAnEndedCopy()
{
    QFETCH(QByteArray, lock);
    writeFile("auto-save-6.ktv", "sixth");
    writeFile("auto-save-6.lock", lock);
    {
        QFile file(pathOf("auto-save-6.lock"));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }

    AutoSaveService *service = AutoSaveService::GetInstance();
    QCOMPARE(ownFileName(), QStringLiteral("auto-save.ktv"));
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Yes);
    QVERIFY(service->checkAutoSave(nullptr));
    QCOMPARE(prompts.calls().size(), 1);
    QCOMPARE(prompts.calls().first().title, QStringLiteral("Auto-save"));
    // The recovered files are this copy's now, under its own lock.
    QCOMPARE(ownFileName(), QStringLiteral("auto-save-6.ktv"));
    QCOMPARE(readFile("auto-save-6.ktv"), QByteArray("sixth"));
    QVERIFY(ProcessLock::isHeld(pathOf("auto-save-6.lock")));
}

// Copy A runs with its crash copy, and its lock file was removed (a cleaner, a user): A
// still holds its files. Copy B starts: it neither takes A's slot nor offers A's files, and
// its normal end leaves them. Once A has ended (its holds gone with it), the next start
// offers them.
void TestAutoSaveCopies::runningCopyWhoseLockWasRemoved()
{
    writeFile("auto-save.ktv", "A's work");
    writeFile("auto-save.bak", "A's previous work");
    auto heldFile = std::make_unique<FileHold>(pathOf("auto-save.ktv"));
    auto heldBackup = std::make_unique<FileHold>(pathOf("auto-save.bak"));
    QVERIFY(heldFile->isHolding() && heldBackup->isHolding());
    QVERIFY(!QFile::exists(pathOf("auto-save.lock")));

    AutoSaveService *service = AutoSaveService::GetInstance();
    QCOMPARE(ownFileName(), QStringLiteral("auto-save-2.ktv"));
    {
        ScriptedPrompts prompts; // fails on any question
        QVERIFY(!service->checkAutoSave(nullptr));
    }
    Document document;
    DocumentsManager::Instance()->setCurrentDocument(&document);
    writeOnce(&document);
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    service->deleteFile();
    AutoSaveService::Shut();
    QCOMPARE(autoSaveFiles(), (QStringList{"auto-save.bak", "auto-save.ktv"}));
    QCOMPARE(readFile("auto-save.ktv"), QByteArray("A's work"));

    // A ends (killed: its holds go with its process).
    heldFile.reset();
    heldBackup.reset();
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::No);
    QVERIFY(!AutoSaveService::GetInstance()->checkAutoSave(nullptr));
    QCOMPARE(prompts.calls().size(), 1);
}

void TestAutoSaveCopies::ownLockRemovedOrTakenMeanwhile_data()
{
    QTest::addColumn<bool>("taken"); // another copy's lock stands in its place
    QTest::addColumn<QString>("writesTo");
    QTest::newRow("removed: taken again") << false << "auto-save.ktv";
    QTest::newRow("taken by another copy: another slot") << true << "auto-save-2.ktv";
}

// This copy's lock file goes while it runs. Before its next write it takes it again; when
// another copy holds it by then, this copy moves to another slot and leaves the slot, the
// files there and that copy's lock alone, at its writes and at its end.
void TestAutoSaveCopies::ownLockRemovedOrTakenMeanwhile()
{
    QFETCH(bool, taken);
    QFETCH(QString, writesTo);
    AutoSaveService *service = AutoSaveService::GetInstance();
    Document document;
    DocumentsManager::Instance()->setCurrentDocument(&document);
    writeOnce(&document);
    QCOMPARE(ownFileName(), QStringLiteral("auto-save.ktv"));
    const QByteArray firstCopy = readFile("auto-save.ktv");

    QVERIFY(QFile::remove(pathOf("auto-save.lock")));
    // A running copy of another computer (its liveness cannot be checked from here).
    const QByteArray otherLock = "4242\nmorvande\nother-desk\n0123456789abcdef\nboot\n";
    if (taken)
        writeFile("auto-save.lock", otherLock);
    writeOnce(&document);
    QCOMPARE(ownFileName(), writesTo);
    QVERIFY(QFile::exists(pathOf(writesTo)));
    if (taken) {
        QCOMPARE(readFile("auto-save.lock"), otherLock);
        QCOMPARE(readFile("auto-save.ktv"), firstCopy);
    } else {
        QVERIFY(ProcessLock::isHeld(pathOf("auto-save.lock")));
        QCOMPARE(readFile("auto-save.bak"), firstCopy);
    }

    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    service->deleteFile();
    AutoSaveService::Shut();
    QCOMPARE(autoSaveFiles(), taken ? QStringList{"auto-save.ktv"} : QStringList{});
    if (taken)
        QCOMPARE(readFile("auto-save.lock"), otherLock);
}

MORVANDE_TEST_MAIN(TestAutoSaveCopies)
#include "tst_autosavecopies.moc"
