/*
 * Drives a GraphicsScene directly, without a window, to check its image export and how it starts
 * new objects. The export tests paint a small known scene, queue the dialog answers in
 * ScriptedPrompts, call onExport, then compare the recorded prompts, the file on disk and the
 * stored folder. The object tests switch the new object type and inspect both getNewObject and the
 * scene's items. VornSetting is a shared instance, so a folder stored by one test would reach the
 * next unless it is removed in between.
 */
#include "app/vornsetting.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsscheduleitem.h"
#include "graphics/graphicszoneitem.h"
#include "support/capturedlog.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QGraphicsRectItem>
#include <QStandardPaths>
#include <QtTest>

namespace {

const QString kDocumentsDir = QStringLiteral("documents_dir");

// A plan-less scene of 1000 × 500 units zoomed to 2, with one red square at (100, 100).
struct ExportScene
{
    GraphicsScene scene;
    ExportScene()
    {
        scene.setSceneRect(0, 0, 1000, 500);
        scene.setScale(2.0);
        auto *square = new QGraphicsRectItem(100, 100, 50, 50);
        square->setBrush(Qt::red);
        square->setPen(Qt::NoPen);
        scene.addItem(square);
    }
};

// Each comparison adds 0 or 1, so the result is the number of items whose type() equals kind.
int countOf(const QGraphicsScene &scene, int kind)
{
    int count = 0;
    for (const QGraphicsItem *item : scene.items())
        count += item->type() == kind;
    return count;
}

} // namespace

class TestGraphicsSceneExport : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void imageIsTheSceneRectangleAtTheZoom();
    void exportAsksWhereAndRemembersTheFolder_data();
    void exportAsksWhereAndRemembersTheFolder();
    void cancelledDialogExportsNothing();
    void failedSaveWarns();

    void newObjectStartsAConnectorOrAZone_data();
    void newObjectStartsAConnectorOrAZone();
    void unknownNewObjectOnlyWarns();
};

void TestGraphicsSceneExport::cleanup()
{
    // Qt Test calls cleanup after each test function and each data row, so the "first export" row
    // starts with no stored folder whatever ran before it.
    VornSetting::getInstance()->remove(kDocumentsDir);
}

void TestGraphicsSceneExport::imageIsTheSceneRectangleAtTheZoom()
{
    ExportScene fixture;
    const QImage image = fixture.scene.renderExportImage();
    QCOMPARE(image.size(), QSize(2000, 1000));
    // pixelColor and pixel take device pixels, not scene units. At zoom 2, pixel (250, 250) is
    // scene point (125, 125), the middle of the square that spans 100 to 150.
    QCOMPARE(image.devicePixelRatio(), 2.0);
    // The square, and an empty spot between the metre grid's lines (every 10 units).
    QCOMPARE(image.pixelColor(250, 250), QColor(Qt::red));
    QCOMPARE(qAlpha(image.pixel(1310, 810)), 0);
    QCOMPARE(qAlpha(image.pixel(1999, 999)), 0);

    // Halves round upward: 0.25 × 1002 = 250.5.
    fixture.scene.setSceneRect(0, 0, 1002, 6);
    fixture.scene.setScale(0.25);
    // The height rounds the same way: 0.25 × 6 = 1.5 gives 2.
    QCOMPARE(fixture.scene.renderExportImage().size(), QSize(251, 2));
    // A zoom the image cannot take gives none.
    fixture.scene.setScale(0);
    QVERIFY(fixture.scene.renderExportImage().isNull());
}

void TestGraphicsSceneExport::exportAsksWhereAndRemembersTheFolder_data()
{
    QTest::addColumn<bool>("remembered");
    QTest::newRow("first export") << false;
    QTest::newRow("folder remembered") << true;
}

void TestGraphicsSceneExport::exportAsksWhereAndRemembersTheFolder()
{
    QFETCH(bool, remembered);
    const QString earlier = TestEnvironment::makeTempDir(QStringLiteral("earlier"));
    const QString target = TestEnvironment::makeTempDir(QStringLiteral("target-%1").arg(remembered));
    if (remembered)
        VornSetting::getInstance()->insert(kDocumentsDir, earlier);

    ExportScene fixture;
    // The spy is created after the earlier folder is inserted, so it counts only the change made
    // by the export.
    QSignalSpy announced(VornSetting::getInstance(), &VornSetting::SettingChanged);
    ScriptedPrompts prompts;
    const QString file = target + QStringLiteral("/plan.png");
    // The answer has to be queued before onExport, which asks for the file during the call.
    prompts.answerSaveFile(file);
    fixture.scene.onExport();

    QCOMPARE(prompts.calls().size(), 1);
    const ScriptedPrompts::Call &call = prompts.calls().first();
    QCOMPARE(call.kind, ScriptedPrompts::Kind::SaveFile);
    QCOMPARE(call.title, QStringLiteral("Export Floor Plan"));
    QCOMPARE(call.filter, QStringLiteral("PNG (*.png);;"));
    // A plan-less scene's picture is proposed as "Floor plan.png" in the folder.
    const QString folder =
        remembered ? earlier : QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0);
    // Without this check, an empty standard location would make the expected path a bare file
    // name.
    QVERIFY(!folder.isEmpty());
    QCOMPARE(call.path, QDir(folder).filePath(QStringLiteral("Floor plan.png")));

    const QImage saved(file);
    QCOMPARE(saved.size(), QSize(2000, 1000));
    QCOMPARE(saved.pixelColor(250, 250), QColor(Qt::red));
    QCOMPARE(qAlpha(saved.pixel(1310, 810)), 0);
    // What is remembered is the directory of the chosen file, not the file path and not the folder
    // first proposed.
    QCOMPARE(VornSetting::getInstance()->getString(kDocumentsDir), QFileInfo(target).absoluteFilePath());
    QCOMPARE(announced.size(), 1);
    QCOMPARE(announced.first().first().toString(), kDocumentsDir);
}

void TestGraphicsSceneExport::cancelledDialogExportsNothing()
{
    const QString earlier = TestEnvironment::makeTempDir(QStringLiteral("cancelled"));
    VornSetting::getInstance()->insert(kDocumentsDir, earlier);
    ExportScene fixture;
    ScriptedPrompts prompts;
    // An empty path is how a cancelled save dialog answers.
    prompts.answerSaveFile(QString());
    fixture.scene.onExport();
    // A single call means that cancelling brings up no warning after the dialog.
    QCOMPARE(prompts.calls().size(), 1);
    QCOMPARE(VornSetting::getInstance()->getString(kDocumentsDir), earlier);
    QVERIFY(QDir(earlier).entryList(QDir::Files).isEmpty());
}

void TestGraphicsSceneExport::failedSaveWarns()
{
    ExportScene fixture;
    ScriptedPrompts prompts;
    // The "missing" subfolder is never created here, so the image file cannot be opened for
    // writing.
    const QString file = TestEnvironment::makeTempDir(QStringLiteral("failed")) + QStringLiteral("/missing/plan.png");
    prompts.answerSaveFile(file);
    prompts.answerMessage(QMessageBox::Ok);
    fixture.scene.onExport();

    QCOMPARE(prompts.calls().size(), 2);
    // Call 0 is the save dialog, so the warning is call 1.
    const ScriptedPrompts::Call &warning = prompts.calls().at(1);
    QCOMPARE(warning.icon, QMessageBox::Warning);
    QCOMPARE(warning.title, QStringLiteral("Export Floor Plan"));
    QCOMPARE(warning.text, QStringLiteral("Cannot save the floor plan to '%1'.").arg(file));
    QVERIFY(!QFileInfo::exists(file));
}

void TestGraphicsSceneExport::newObjectStartsAConnectorOrAZone_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("connector") << int(ScheduleItemType);
    QTest::newRow("zone") << int(ZoneItemType);
}

void TestGraphicsSceneExport::newObjectStartsAConnectorOrAZone()
{
    QFETCH(int, kind);
    GraphicsScene scene;
    scene.setNewObjectType(ItemType(kind));
    QGraphicsItem *started = scene.getNewObject();
    // QVERIFY leaves the test function on failure, so a null pointer is not dereferenced below.
    QVERIFY(started);
    QCOMPARE(started->type(), kind);
    QCOMPARE(started->scene(), &scene);
    // The type comparison above has already passed, so kind tells which class the static_cast may
    // use.
    if (kind == ScheduleItemType) {
        auto *connector = static_cast<GraphicsScheduleItem *>(started);
        QCOMPARE(connector->getScheduleItem(), nullptr);
        QCOMPARE(connector->getNodeItem1(), nullptr);
    } else {
        auto *zone = static_cast<GraphicsZoneItem *>(started);
        QCOMPARE(zone->getData(), nullptr);
        // A new zone already holds one vertex, though it has no data yet.
        QCOMPARE(zone->getVerticesCount(), 1);
    }

    // Starting again replaces it; none drops it and starts nothing.
    scene.setNewObjectType(ItemType(kind));
    // A count of 1 rather than 2 shows that the first object left the scene. The started pointer
    // is not used from here on, since it refers to the replaced object.
    QCOMPARE(countOf(scene, kind), 1);
    QVERIFY(scene.getNewObject() != nullptr);
    scene.setNewObjectType(NoItemType);
    QCOMPARE(scene.getNewObject(), nullptr);
    QCOMPARE(countOf(scene, kind), 0);
}

void TestGraphicsSceneExport::unknownNewObjectOnlyWarns()
{
    GraphicsScene scene;
    // A zone is started first so that the unknown type has something to drop; otherwise the empty
    // scene checked at the end would prove nothing.
    scene.setNewObjectType(ZoneItemType);
    CapturedLog log;
    scene.setNewObjectType(AnchorItemType);
    // Comparing the whole list requires exactly one warning, with no others beside it.
    QCOMPARE(log.warnings, QStringList{QStringLiteral("GraphicsScene::setNewObjectType: Unknown new object...")});
    QCOMPARE(scene.getNewObject(), nullptr);
    QVERIFY(scene.items().isEmpty());
}

MORVANDE_TEST_MAIN(TestGraphicsSceneExport)
#include "tst_graphicssceneexport.moc"
