#include "app/mainwindow.h"
#include "app/vornsetting.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/metatypes.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "project/autosaveservice.h"
#include "storage/loadfiletransfer.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "support/transferrun.h"
#include "support/widgetlookup.h"
#include "winloc/winlocmodule.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QtGui/private/qzipreader_p.h>
#include <QtTest>

#include <memory>

// The self-localisation mode keeps its working positions in its own tree until they are
// saved into the anchors: the auto-save holds them all the same, as the anchors would stand
// once saved, and lets them go when they are.

namespace {
constexpr int kSoftMs = 150;
constexpr int kHardMs = 600;

// The anchors of the crash copy: name to "x" of the position and the change flags.
QMap<QString, QPair<int, int>> anchorsInCrashCopy()
{
    QMap<QString, QPair<int, int>> anchors;
    QZipReader reader(AutoSaveService::GetInstance()->getPath(AutoSaveService::AutoSaveFile));
    const QJsonArray list =
        QJsonDocument::fromJson(reader.fileData(QStringLiteral("win_anchors.json"))).object().value("win_anchors").toArray();
    for (const QJsonValue &value : list) {
        const QJsonObject anchor = value.toObject();
        anchors.insert(anchor.value("name").toString(),
                       {anchor.value("position").toObject().value("x").toInt(), anchor.value("changed_flags").toInt()});
    }
    return anchors;
}

// A window with a file project of two anchors in its current area, nothing unsaved, in the
// self-localisation mode.
struct ModeWindow
{
    MainWindow window;
    std::unique_ptr<Document> document = DocumentBuilder::build(
        R"({"anchors": [{"name": "A05", "area": "Hall", "x": 5000, "y": 2000},
                        {"name": "A06", "area": "Hall", "x": 6000, "y": 2000}]})");
    CurrentDocumentReset reset;

    ModeWindow()
    {
        document->getPlaceModel()->setCurrentObject(DocumentBuilder::area(document.get(), "Hall"));
        window.setCurrentDocument(document.get(), false);
        child<QAction>(&window, "action_winloc_main")->trigger();
    }
    // As the anchor's marker reports a drag to x (mm), then its release.
    void drag(const char *name, int x)
    {
        const Anchor *anchor = DocumentBuilder::anchor(document.get(), QLatin1String(name));
        WinLocModule *module = WinLocModule::GetInstance();
        module->onClusterNodeLocationChanged(anchor->getUID(), QPoint(x, 2000), true);
        module->onClusterNodeLocationChanged(anchor->getUID(), QPoint(x, 2000), false);
    }
};
} // namespace

class TestWinLocAutoSave : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        registerDocumentMetaTypes();
        // The reset asks nothing.
        VornSetting::getInstance()->insert(QStringLiteral("do_not_show_reset"), true);
    }

    void init() { AutoSaveService::GetInstance()->setIntervals(kSoftMs, kHardMs); }

    void cleanup()
    {
        AutoSaveService::GetInstance()->deleteFile();
        AutoSaveService::Shut();
    }

    // A drag in the mode is unsaved work: written within the usual time, marked as a change
    // to save, the anchor itself untouched until the positions are saved.
    void dragIsAutoSaved()
    {
        ModeWindow mode;
        AutoSaveService *service = AutoSaveService::GetInstance();
        QVERIFY(!service->hasUnsavedWork(mode.document.get()));
        QSignalSpy written(service, &AutoSaveService::WriteFinished);

        mode.drag("A06", 7200);
        QVERIFY(service->hasUnsavedWork(mode.document.get()));
        QVERIFY(written.wait(5000));
        QCOMPARE(service->getStatus(), AutoSaveService::Saved);
        const auto anchors = anchorsInCrashCopy();
        QCOMPARE(anchors.value("A06").first, 7200);
        QVERIFY(anchors.value("A06").second & IProperties::UpdatedFlag);
        QCOMPARE(anchors.value("A05"), qMakePair(5000, 0));
        QCOMPARE(DocumentBuilder::anchor(mode.document.get(), "A06")->getInt("loc_x"), 6000);
        QVERIFY(!mode.document->hasChanges());

        // Recovered, the move is a change to save.
        Document recovered;
        recovered.setFilePath(service->getPath(AutoSaveService::AutoSaveFile));
        LoadFileTransfer job(&recovered);
        QVERIFY(runTransfer(&job).ok);
        const Anchor *moved = DocumentBuilder::anchor(&recovered, "A06");
        QCOMPARE(moved->getInt("loc_x"), 7200);
        QVERIFY(moved->isChanged());
        QVERIFY(!DocumentBuilder::anchor(&recovered, "A05")->isChanged());
    }

    // Put back by the mode's reset, nothing is left unsaved: the crash copy goes.
    void resetLetsTheCrashCopyGo()
    {
        ModeWindow mode;
        AutoSaveService *service = AutoSaveService::GetInstance();
        QSignalSpy written(service, &AutoSaveService::WriteFinished);
        mode.drag("A06", 7200);
        QVERIFY(written.wait(5000));
        QVERIFY(service->isAutoSaveKtvExist());

        child<QAction>(&mode.window, "action_winloc_reset")->trigger();
        QVERIFY(!service->hasUnsavedWork(mode.document.get()));
        QTRY_VERIFY_WITH_TIMEOUT(!service->isAutoSaveKtvExist() && !service->isAutoSaveBakExist(), 5000);
        QCOMPARE(service->getStatus(), AutoSaveService::NotSaved);
    }

    // A program told to end has no time for the timers: the write it makes holds the move.
    void writeOnTheWayOutHoldsTheMove()
    {
        AutoSaveService::GetInstance()->setIntervals(3600 * 1000, 3600 * 1000);
        ModeWindow mode;
        mode.drag("A05", 4100);
        QVERIFY(AutoSaveService::GetInstance()->writeNow());
        QCOMPARE(anchorsInCrashCopy().value("A05").first, 4100);
    }

    // Saved into the anchors, the positions are the document's changes; leaving the mode
    // without saving lets them go, and with them the crash copy.
    void savedOrLeftPositions()
    {
        AutoSaveService *service = AutoSaveService::GetInstance();
        {
            ModeWindow mode;
            QSignalSpy written(service, &AutoSaveService::WriteFinished);
            mode.drag("A06", 6600);
            QVERIFY(written.wait(5000));
            WinLocModule::GetInstance()->save();
            QVERIFY(mode.document->hasChanges());
            QVERIFY(written.wait(5000));
            QCOMPARE(anchorsInCrashCopy().value("A06").first, 6600);
        }
        service->deleteFile();
        {
            ModeWindow mode;
            QSignalSpy written(service, &AutoSaveService::WriteFinished);
            mode.drag("A05", 4400);
            QVERIFY(written.wait(5000));
            ScriptedPrompts prompts;
            prompts.answerMessage(QMessageBox::Yes); // exit without saving
            child<QAction>(&mode.window, "action_winloc_exit")->trigger();
            QVERIFY(!service->hasUnsavedWork(mode.document.get()));
            QTRY_VERIFY_WITH_TIMEOUT(!service->isAutoSaveKtvExist(), 5000);
        }
    }
};

MORVANDE_TEST_MAIN(TestWinLocAutoSave)
#include "tst_winlocautosave.moc"
