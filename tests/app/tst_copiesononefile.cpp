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
};

int childMain(const QString &arguments)
{
    useParentFolders();
    CopyChecks checks;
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
