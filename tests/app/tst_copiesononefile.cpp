#include "app/mainwindow.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "project/autosaveservice.h"
#include "storage/loadfiletransfer.h"
#include "storage/projectfileclaim.h"
#include "support/childcopy.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/screenchecks.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "support/transferrun.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <unistd.h>

// Two copies of the application, each a process of its own, on one project file: the one
// that opens it second is told the other has it open, and the one that saves over the
// other's work is asked first what to keep.

namespace {
// Where the anchors of interest stand in a project: "A05=5000,A09=9000".
QString placesOf(const Document *document)
{
    QStringList places;
    for (const char *name : {"A05", "A09"}) {
        const Anchor *anchor = DocumentBuilder::anchor(document, QLatin1String(name));
        places << QStringLiteral("%1=%2").arg(QLatin1String(name)).arg(anchor ? anchor->getInt("loc_x") : -1);
    }
    return places.join(QLatin1Char(','));
}

// A project with the anchors A05 and A09 in the area "Hall".
std::unique_ptr<Document> twoAnchors()
{
    return DocumentBuilder::build(
        R"({"anchors": [{"name": "A05", "area": "Hall", "x": 5000}, {"name": "A09", "area": "Hall", "x": 9000}]})");
}

QString placesInFile(const QString &path)
{
    Document document;
    document.setFilePath(path);
    LoadFileTransfer job(&document);
    const TransferRun run = runTransfer(&job);
    return run.ok ? placesOf(&document) : QStringLiteral("unreadable");
}
} // namespace

// What a copy does: opens the file, moves one anchor, saves, answering the questions as told.
class CopyChecks : public QObject
{
    Q_OBJECT
private slots:
    // Arguments: the file, the anchor to move, how far (mm), a file to wait for before the
    // move ("-": none), then the answers in order: "open" (open it here as well), "keep",
    // "reload", "saveas=<path>". Reports "opened", "saved yes|no", the questions' titles
    // ("asked") and where its anchors stand at the end ("places").
    void editAndSave()
    {
        const QStringList arguments = screenCheckArguments();
        const QString file = arguments.value(0);
        const QString name = arguments.value(1);
        const int distance = arguments.value(2).toInt();
        const QString gate = arguments.value(3);
        ScriptedPrompts prompts;
        for (const QString &answer : arguments.mid(4)) {
            if (answer == QLatin1String("open")) {
                prompts.answerMessage(QMessageBox::Open);
            } else if (answer == QLatin1String("keep")) {
                prompts.answerMessage(QMessageBox::Save);
            } else if (answer == QLatin1String("reload")) {
                prompts.answerMessage(QMessageBox::Discard);
            } else if (answer.startsWith(QLatin1String("saveas="))) {
                prompts.answerMessage(QMessageBox::Apply);
                prompts.answerSaveFile(answer.mid(7));
            }
        }
        registerDocumentMetaTypes();
        AutoSaveService::GetInstance()->setIntervals(600000, 600000);
        {
            MainWindow window;
            CurrentDocumentOwner owner;
            QVERIFY(window.openProject(file, false));
            reportToParent(QStringLiteral("opened"));
            if (gate != QLatin1String("-"))
                QVERIFY(QTest::qWaitFor([&] { return QFile::exists(gate); }, 120000));

            Document *document = DocumentsManager::Instance()->getCurrentDocument();
            Anchor *anchor = DocumentBuilder::anchor(document, name);
            QVERIFY(anchor);
            anchor->insert(QStringLiteral("loc_x"), anchor->getInt(QStringLiteral("loc_x")) + distance);
            document->getNodesModel()->updateAnchor(anchor, true);
            reportToParent(QStringLiteral("saved ") + (window.saveProject(false) ? "yes" : "no"));
            QStringList titles;
            for (const ScriptedPrompts::Call &call : prompts.calls())
                titles << call.title;
            reportToParent(QStringLiteral("asked ") + titles.join(QLatin1Char('|')));
            reportToParent(QStringLiteral("places ") + placesOf(DocumentsManager::Instance()->getCurrentDocument()));
        }
        AutoSaveService::GetInstance()->deleteFile();
        AutoSaveService::Shut();
    }

    // Arguments: the file, a file to wait for before the close, then the answers in order:
    // "close" (close anyway), "cancel". Opens the file, changes nothing, and once the gate is
    // there closes the project as the window's close does. Reports "opened", "closed yes|no"
    // and the questions asked ("asked", titles; "text", the first one's text).
    void openThenClose()
    {
        const QStringList arguments = screenCheckArguments();
        const QString file = arguments.value(0);
        const QString gate = arguments.value(1);
        ScriptedPrompts prompts;
        for (const QString &answer : arguments.mid(2))
            prompts.answerMessage(answer == QLatin1String("close") ? QMessageBox::Discard : QMessageBox::Cancel);
        registerDocumentMetaTypes();
        AutoSaveService::GetInstance()->setIntervals(600000, 600000);
        {
            MainWindow window;
            CurrentDocumentOwner owner;
            QVERIFY(window.openProject(file, false));
            reportToParent(QStringLiteral("opened"));
            QVERIFY(QTest::qWaitFor([&] { return QFile::exists(gate); }, 120000));
            reportToParent(QStringLiteral("closed ") + (window.confirmCloseDocument() ? "yes" : "no"));
            QStringList titles;
            for (const ScriptedPrompts::Call &call : prompts.calls())
                titles << call.title;
            reportToParent(QStringLiteral("asked ") + titles.join(QLatin1Char('|')));
            if (!prompts.calls().isEmpty())
                reportToParent(QStringLiteral("text ") + prompts.calls().first().text.section(QLatin1Char('\n'), 0, 0));
        }
        AutoSaveService::GetInstance()->deleteFile();
        AutoSaveService::Shut();
    }
};

// A check prefixed so runs as a copy of another account: with data folders of its own, it shares
// nothing with this one but the project's folder.
const QString kOtherAccount = QStringLiteral("otherAccount ");

int childMain(const QString &arguments)
{
    CopyChecks checks;
    if (arguments.startsWith(kOtherAccount))
        return runScreenChecks(checks, arguments.mid(kOtherAccount.size()));
    useParentFolders();
    return runScreenChecks(checks, arguments);
}

class TestCopiesOnOneFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { registerDocumentMetaTypes(); }

    void secondSaveOverTheOthersWorkAsks_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("inFile");     // the shared file at the end
        QTest::addColumn<QString>("shown");      // the first copy's project at the end
        QTest::addColumn<QString>("inOtherFile"); // the file saved as; empty: none
        // The second copy moved A05 by 0.5 m and saved first; the first moves A09 by 1 m.
        QTest::newRow("keep mine") << "keep" << true << "A05=5000,A09=10000" << "A05=5000,A09=10000" << QString();
        QTest::newRow("reload") << "reload" << false << "A05=5500,A09=9000" << "A05=5500,A09=9000" << QString();
        QTest::newRow("save as") << "saveas" << true << "A05=5500,A09=9000" << "A05=5000,A09=10000"
                                 << "A05=5000,A09=10000";
    }

    // Copy A opens the file first; copy C opens it too and is told so, moves A05 and saves.
    // A then moves A09 and saves: the file changed under it, so it asks what to keep.
    void secondSaveOverTheOthersWorkAsks()
    {
        QFETCH(QString, answer);
        QFETCH(bool, saved);
        QFETCH(QString, inFile);
        QFETCH(QString, shown);
        QFETCH(QString, inOtherFile);
        const QString folder = TestEnvironment::makeTempDir(QStringLiteral("shared"));
        const QString file = QDir(folder).filePath(QStringLiteral("site.ktv"));
        const QString other = QDir(folder).filePath(QStringLiteral("mine.ktv"));
        const QString gate = QDir(folder).filePath(QStringLiteral("go"));
        QVERIFY(saveToFile(twoAnchors().get(), file));

        ChildCopy first(QStringLiteral("editAndSave %1 A09 1000 %2 %3")
                            .arg(file, gate, answer == QLatin1String("saveas") ? QStringLiteral("saveas=") + other : answer));
        QVERIFY2(!first.waitForReport(QStringLiteral("opened")).isNull(), qPrintable(first.output()));
        {
            ChildCopy second(QStringLiteral("editAndSave %1 A05 500 - open").arg(file));
            QVERIFY2(second.endsWithin(120000), qPrintable(second.output()));
            QCOMPARE(second.reported(QStringLiteral("asked")), QStringLiteral("Opening project..."));
            QCOMPARE(second.reported(QStringLiteral("saved")), QStringLiteral("yes"));
        }
        QCOMPARE(placesInFile(file), QStringLiteral("A05=5500,A09=9000"));

        QFile(gate).open(QIODevice::WriteOnly);
        QVERIFY2(first.endsWithin(120000), qPrintable(first.output()));
        const QString asked = answer == QLatin1String("saveas") ? QStringLiteral("Save file|Save file")
                                                                : QStringLiteral("Save file");
        QCOMPARE(first.reported(QStringLiteral("asked")), asked);
        QCOMPARE(first.reported(QStringLiteral("saved")), saved ? QStringLiteral("yes") : QStringLiteral("no"));
        QCOMPARE(placesInFile(file), inFile);
        QCOMPARE(first.reported(QStringLiteral("places")), shown);
        if (!inOtherFile.isEmpty())
            QCOMPARE(placesInFile(other), inOtherFile);
        // Both copies have ended: neither claims the file any more.
        QCOMPARE(QDir(ProjectFileClaim::claimsFolder()).entryList(QDir::Files), QStringList{});
    }

    void saveAsOntoAFileAnotherCopyHasOpen_data()
    {
        QTest::addColumn<QString>("answer");        // to "q.ktv is open in another copy"
        QTest::addColumn<QString>("inFile");        // q.ktv at the end
        QTest::addColumn<bool>("backupKept");       // q.bak holds what q.ktv held
        QTest::addColumn<QString>("closeAsked");    // the other copy's questions at its close
        QTest::newRow("saved over it") << "save" << "A05=1000,A09=9000" << true << "Close Confirmation";
        QTest::newRow("cancelled") << "cancel" << "A05=5000,A09=9000" << false << "";
    }

    // Copy C has q.ktv open. This copy has p.ktv open and chooses "Save as" q.ktv: it is told
    // that C has the file open (naming C's process) and asked. Saved over it, q.ktv holds
    // this project and its previous content is kept as q.bak; C, which changed nothing, is
    // asked at its close all the same, since the project it shows is in no file any more.
    void saveAsOntoAFileAnotherCopyHasOpen()
    {
        QFETCH(QString, answer);
        QFETCH(QString, inFile);
        QFETCH(bool, backupKept);
        QFETCH(QString, closeAsked);
        const QDir folder(TestEnvironment::makeTempDir(QStringLiteral("save-as-onto")));
        const QString mine = folder.filePath(QStringLiteral("p.ktv"));
        const QString theirs = folder.filePath(QStringLiteral("q.ktv"));
        const QString gate = folder.filePath(QStringLiteral("go"));
        std::unique_ptr<Document> project = twoAnchors();
        DocumentBuilder::anchor(project.get(), QStringLiteral("A05"))->insert(QStringLiteral("loc_x"), 1000);
        QVERIFY(saveToFile(project.get(), mine));
        QVERIFY(saveToFile(twoAnchors().get(), theirs));
        const QByteArray before = [&] {
            QFile file(theirs);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();

        ChildCopy other(QStringLiteral("openThenClose %1 %2%3").arg(theirs, gate, closeAsked.isEmpty() ? "" : " close"));
        QVERIFY2(!other.waitForReport(QStringLiteral("opened")).isNull(), qPrintable(other.output()));
        {
            AutoSaveService::GetInstance()->setIntervals(600000, 600000);
            ScriptedPrompts prompts;
            prompts.answerSaveFile(theirs);
            prompts.answerMessage(answer == QLatin1String("save") ? QMessageBox::Save : QMessageBox::Cancel);
            MainWindow window;
            CurrentDocumentOwner owner;
            QVERIFY(window.openProject(mine, false));
            QCOMPARE(window.saveProject(true), answer == QLatin1String("save"));
            QCOMPARE(prompts.calls().size(), 2);
            const ScriptedPrompts::Call &asked = prompts.calls().at(1);
            QCOMPARE(asked.title, QStringLiteral("Save file"));
            QVERIFY2(asked.text.startsWith(QDir::toNativeSeparators(theirs) + QStringLiteral(" is open in another running "
                                                                                            "copy of Morvande (process %1)")
                                                                                  .arg(other.pid())),
                     qPrintable(asked.text));
            AutoSaveService::GetInstance()->deleteFile();
        }
        QCOMPARE(placesInFile(theirs), inFile);
        const QString backup = folder.filePath(QStringLiteral("q.bak"));
        QCOMPARE(QFile::exists(backup), backupKept);
        if (backupKept) {
            QFile file(backup);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), before);
        }

        QFile(gate).open(QIODevice::WriteOnly);
        QVERIFY2(other.endsWithin(120000), qPrintable(other.output()));
        QCOMPARE(other.reported(QStringLiteral("asked")), closeAsked);
        QCOMPARE(other.reported(QStringLiteral("closed")), QStringLiteral("yes"));
        if (!closeAsked.isEmpty())
            QVERIFY2(other.reported(QStringLiteral("text")).contains(QStringLiteral("has been changed on disk")),
                     qPrintable(other.output()));
    }

    // A home folder that computers share: the copy that has the file open runs on another
    // computer. Opening the file, and saving over it from another file, name that computer,
    // not a process of this one.
    void copyOfAnotherComputerIsNamedByItsComputer()
    {
        const QDir folder(TestEnvironment::makeTempDir(QStringLiteral("shared-home")));
        const QString file = folder.filePath(QStringLiteral("q.ktv"));
        const QString mine = folder.filePath(QStringLiteral("p.ktv"));
        QVERIFY(saveToFile(twoAnchors().get(), file));
        QVERIFY(saveToFile(twoAnchors().get(), mine));
        // The claim a copy of the other computer left: as this copy's claim names it, with
        // that computer's process, name and id.
        QString claimName;
        {
            ProjectFileClaim claim;
            claim.claim(file, ProjectFileClaim::stampOf(file));
            const QStringList claims = QDir(ProjectFileClaim::claimsFolder()).entryList(QDir::Files);
            QCOMPARE(claims.size(), 1);
            claimName = QDir(ProjectFileClaim::claimsFolder()).filePath(claims.first());
        }
        QFile claim(claimName);
        QVERIFY(claim.open(QIODevice::WriteOnly));
        claim.write("4242\nmorvande\nother-desk\n0123456789abcdef\nboot\n");
        claim.close();

        AutoSaveService::GetInstance()->setIntervals(600000, 600000);
        ScriptedPrompts prompts;
        prompts.answerMessage(QMessageBox::Cancel);
        prompts.answerSaveFile(file);
        prompts.answerMessage(QMessageBox::Cancel);
        MainWindow window;
        CurrentDocumentOwner owner;
        QVERIFY(!window.openProject(file, false));
        QVERIFY(window.openProject(mine, false));
        QVERIFY(!window.saveProject(true));
        QCOMPARE(prompts.calls().size(), 3);
        for (int asked : {0, 2}) {
            const QString text = prompts.calls().at(asked).text;
            QVERIFY2(text.contains(QStringLiteral("another running copy of Morvande on the computer other-desk")),
                     qPrintable(text));
            QVERIFY2(!text.contains(QStringLiteral("4242")), qPrintable(text));
        }
        AutoSaveService::GetInstance()->deleteFile();
        QFile::remove(claimName);
    }

    void fileOpenElsewhereIsSeenWhateverTheWay_data()
    {
        QTest::addColumn<bool>("otherAccount"); // the other copy has data folders of its own
        QTest::addColumn<bool>("link");         // this copy reaches the file by a hard link
        QTest::addColumn<bool>("claimRemoved"); // a cleaner removed the other copy's claim
        QTest::newRow("a copy of another account") << true << false << false;
        QTest::newRow("through a hard link") << false << true << false;
        QTest::newRow("its claim file removed") << false << false << true;
        QTest::newRow("another account, through a hard link") << true << true << false;
    }

    // Copy C has q.ktv open, run by another account (which keeps its claims in a data folder
    // of its own), or this copy reaches the file by a hard link of another name and folder,
    // or a cleaner removed C's claim: opening the file here, and "Save as" onto it, still say
    // that another copy has it open and ask first.
    void fileOpenElsewhereIsSeenWhateverTheWay()
    {
        QFETCH(bool, otherAccount);
        QFETCH(bool, link);
        QFETCH(bool, claimRemoved);
        const QDir folder(TestEnvironment::makeTempDir(QStringLiteral("held")));
        const QDir elsewhere(TestEnvironment::makeTempDir(QStringLiteral("held-by-link")));
        const QString theirs = folder.filePath(QStringLiteral("q.ktv"));
        const QString mine = folder.filePath(QStringLiteral("p.ktv"));
        const QString gate = folder.filePath(QStringLiteral("go"));
        QVERIFY(saveToFile(twoAnchors().get(), theirs));
        QVERIFY(saveToFile(twoAnchors().get(), mine));
        QString reached = theirs;
        if (link) {
            reached = elsewhere.filePath(QStringLiteral("same.ktv"));
            QCOMPARE(::link(QFile::encodeName(theirs).constData(), QFile::encodeName(reached).constData()), 0);
        }
        const QByteArray before = [&] {
            QFile file(theirs);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();

        ChildCopy other((otherAccount ? kOtherAccount : QString()) + QStringLiteral("openThenClose %1 %2").arg(theirs, gate));
        QVERIFY2(!other.waitForReport(QStringLiteral("opened")).isNull(), qPrintable(other.output()));
        if (claimRemoved) {
            const QDir claims(ProjectFileClaim::claimsFolder());
            const QStringList names = claims.entryList({QStringLiteral("*.lock")}, QDir::Files);
            QVERIFY(!names.isEmpty());
            for (const QString &name : names)
                QVERIFY(QFile::remove(claims.filePath(name)));
        }
        {
            AutoSaveService::GetInstance()->setIntervals(600000, 600000);
            ScriptedPrompts prompts;
            prompts.answerMessage(QMessageBox::Cancel);
            prompts.answerSaveFile(reached);
            prompts.answerMessage(QMessageBox::Cancel);
            MainWindow window;
            CurrentDocumentOwner owner;
            QVERIFY(!window.openProject(reached, false));
            QVERIFY(window.openProject(mine, false));
            QVERIFY(!window.saveProject(true));
            QCOMPARE(prompts.calls().size(), 3);
            QCOMPARE(prompts.calls().at(0).title, QStringLiteral("Opening project..."));
            QCOMPARE(prompts.calls().at(2).title, QStringLiteral("Save file"));
            for (int asked : {0, 2}) {
                const QString text = prompts.calls().at(asked).text;
                QVERIFY2(text.startsWith(QDir::toNativeSeparators(reached)
                                         + QStringLiteral(" is open in another running copy of Morvande")),
                         qPrintable(text));
            }
            AutoSaveService::GetInstance()->deleteFile();
        }
        QFile file(theirs);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);

        QFile(gate).open(QIODevice::WriteOnly);
        QVERIFY2(other.endsWithin(120000), qPrintable(other.output()));
        QCOMPARE(other.reported(QStringLiteral("closed")), QStringLiteral("yes"));
    }

    // A copy that saves twice over a file nobody else wrote is never asked; nor is one that
    // opens a file no other copy has open.
    void ownSavesAskNothing()
    {
        const QString file = QDir(TestEnvironment::makeTempDir(QStringLiteral("alone"))).filePath("site.ktv");
        QVERIFY(saveToFile(twoAnchors().get(), file));
        AutoSaveService::GetInstance()->setIntervals(600000, 600000);
        ScriptedPrompts prompts; // any question fails
        MainWindow window;
        CurrentDocumentOwner owner;
        QVERIFY(window.openProject(file, false));
        Document *document = DocumentsManager::Instance()->getCurrentDocument();
        for (int round = 1; round <= 2; ++round) {
            Anchor *anchor = DocumentBuilder::anchor(document, QStringLiteral("A05"));
            anchor->insert(QStringLiteral("loc_x"), 5000 + 100 * round);
            document->getNodesModel()->updateAnchor(anchor, true);
            QVERIFY(window.saveProject(false));
        }
        QCOMPARE(prompts.calls().size(), 0);
        QCOMPARE(placesInFile(file), QStringLiteral("A05=5200,A09=9000"));
        AutoSaveService::GetInstance()->deleteFile();
    }
};

MORVANDE_TEST_MAIN_WITH_CHILD(TestCopiesOnOneFile, childMain)
#include "tst_copiesononefile.moc"
