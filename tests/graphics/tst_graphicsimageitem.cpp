#include "app/actionmanager.h"
#include "app/startup.h"
#include "coverage/coveragemanager.h"
#include "document/coveragelayer.h"
#include "document/coveragemodel.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/floorplan.h"
#include "graphics/graphicsrasterimageitem.h"
#include "graphics/graphicsscene.h"
#include "graphics/imagemanager.h"
#include "support/capturedlog.h"
#include "support/coveragetesting.h"
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/planpicture.h"
#include "support/testenvironment.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QtTest>

#include <memory>

namespace {

const QString kUid = QStringLiteral("plan-under-test");

QImage filledImage(const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// How many pixels of column x, from row top to row bottom, are drawn darker than a light
// grey.
int darkPixelsInColumn(const QImage &image, int x, int top = 0, int bottom = -1)
{
    int dark = 0;
    for (int y = top; y <= (bottom < 0 ? image.height() - 1 : bottom); ++y) {
        if (qGray(image.pixel(x, y)) < 200)
            ++dark;
    }
    return dark;
}

// The Hall's plan shown in a scene; with a picture, the item holds a red one.
struct HallScene
{
    explicit HallScene(bool withPicture = false)
        : document(DocumentBuilder::build())
        , plan(DocumentBuilder::plan(document.get(), "Hall"))
    {
        scene.setDocument(document.get());
        scene.setFloorPlan(plan);
        picture = scene.initImageItem();
        if (withPicture)
            picture->onImageReceived(plan->getUID(), ImageManager::FullImage, filledImage(QSize(64, 48), Qt::red),
                                     QSize());
    }

    std::unique_ptr<Document> document;
    FloorPlan *plan;
    GraphicsScene scene;
    GraphicsRasterImageItem *picture = nullptr;
};

} // namespace

class TestGraphicsImageItem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void moveReportsThePositionWithYUp();
    void fitIntoRectKeepsProportions_data();
    void fitIntoRectKeepsProportions();
    void sameFullImageTwiceChangesNothing();
    void answersNotMeantForTheItemAreIgnored_data();
    void answersNotMeantForTheItemAreIgnored();
    void defaultImageBecomesTransparentOfTheReportedSize();
    void frameStaysSevenDevicePixelsOutside_data();
    void frameStaysSevenDevicePixelsOutside();
    void hiddenPictureIsDrawnWithoutFrame();

    void sceneCreatesThePictureOnceSizedToThePlan();
    void noPlanNoPicture();
    void updatePlacesThePictureByThePlan();
    void draggingThePictureAnnouncesTheOffset();
    void decodedPictureArrivesFromTheStore();
};

void TestGraphicsImageItem::initTestCase()
{
    StartUp::registerMetaTypes();
}

void TestGraphicsImageItem::cleanupTestCase()
{
    // The store decodes on worker threads; none may outlive the program.
    ImageManager::destroy();
}

void TestGraphicsImageItem::moveReportsThePositionWithYUp()
{
    GraphicsRasterImageItem item(kUid);
    QSignalSpy moved(&item, &GraphicsImageItem::ItemPositionChanged);
    item.setPos(10, 20);
    QCOMPARE(moved.size(), 1);
    QCOMPARE(moved.at(0).at(0).toDouble(), 10.0);
    QCOMPARE(moved.at(0).at(1).toDouble(), -20.0);
}

void TestGraphicsImageItem::fitIntoRectKeepsProportions_data()
{
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<double>("length");
    QTest::addColumn<QSizeF>("member");  // what the item stores
    QTest::addColumn<QSizeF>("computed"); // what the static form returns

    QTest::newRow("wide shrinks") << QSizeF(2000, 500) << 1000.0 << QSizeF(1000, 250) << QSizeF(1000, 250);
    QTest::newRow("small grows") << QSizeF(500, 250) << 1000.0 << QSizeF(1000, 500) << QSizeF(1000, 500);
    QTest::newRow("tall by height") << QSizeF(300, 600) << 1000.0 << QSizeF(500, 1000) << QSizeF(500, 1000);
    QTest::newRow("side already fits") << QSizeF(1000, 300) << 1000.0 << QSizeF(1000, 300) << QSizeF(1000, 300);
    QTest::newRow("fraction truncated") << QSizeF(3, 2) << 100.0 << QSizeF(100, 66) << QSizeF(100, 200.0 / 3);
    QTest::newRow("length 0") << QSizeF(2000, 500) << 0.0 << QSizeF(2000, 500) << QSizeF(-1, -1);
    QTest::newRow("negative length") << QSizeF(2000, 500) << -5.0 << QSizeF(2000, 500) << QSizeF(-1, -1);
    QTest::newRow("NaN length") << QSizeF(2000, 500) << qQNaN() << QSizeF(2000, 500) << QSizeF(-1, -1);
    QTest::newRow("no size") << QSizeF(0, 0) << 1000.0 << QSizeF(0, 0) << QSizeF(0, 0);
}

void TestGraphicsImageItem::fitIntoRectKeepsProportions()
{
    QFETCH(QSizeF, size);
    QFETCH(double, length);
    QFETCH(QSizeF, member);
    QFETCH(QSizeF, computed);

    QCOMPARE(GraphicsImageItem::fitIntoRect(size, length), computed);

    GraphicsRasterImageItem item(kUid);
    item.setWidth(size.width());
    item.setHeight(size.height());
    item.fitIntoRect(length);
    QCOMPARE(QSizeF(item.width(), item.height()), member);
}

void TestGraphicsImageItem::sameFullImageTwiceChangesNothing()
{
    GraphicsRasterImageItem item(kUid);
    const QImage picture = filledImage(QSize(40, 30), Qt::red);
    CapturedLog log;

    item.onImageReceived(kUid, ImageManager::FullImage, picture, QSize(400, 300));
    QCOMPARE(item.getImage(), picture);
    QCOMPARE(QSizeF(item.width(), item.height()), QSizeF(400, 300));

    // A second answer with the same picture but another size is still the same picture.
    item.onImageReceived(kUid, ImageManager::FullImage, picture, QSize(10, 10));
    QCOMPARE(QSizeF(item.width(), item.height()), QSizeF(400, 300));

    const QString expected = QStringLiteral("Image Manager memory usage (MB): %1")
                                 .arg(ImageManager::getInstance()->memoryUsed() / 1000000);
    QCOMPARE(log.messages, QStringList{expected});
}

void TestGraphicsImageItem::answersNotMeantForTheItemAreIgnored_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("nullImage");

    QTest::newRow("preview") << kUid << int(ImageManager::PreviewImage) << false;
    QTest::newRow("default type") << kUid << int(ImageManager::DefaultImage) << false;
    QTest::newRow("another plan") << QStringLiteral("plan-other") << int(ImageManager::FullImage) << false;
    QTest::newRow("null picture") << kUid << int(ImageManager::FullImage) << true;
}

void TestGraphicsImageItem::answersNotMeantForTheItemAreIgnored()
{
    QFETCH(QString, uid);
    QFETCH(int, type);
    QFETCH(bool, nullImage);

    GraphicsRasterImageItem item(kUid);
    CapturedLog log;
    item.onImageReceived(uid, ImageManager::ImageType(type), nullImage ? QImage() : filledImage(QSize(8, 8), Qt::red),
                         QSize(80, 80));
    QVERIFY(item.getImage().isNull());
    QCOMPARE(item.width(), 0.0);
    QVERIFY(log.messages.isEmpty());
}

void TestGraphicsImageItem::defaultImageBecomesTransparentOfTheReportedSize()
{
    GraphicsRasterImageItem item(kUid);
    CapturedLog log;
    item.onImageReceived(kUid, ImageManager::FullImage, ImageManager::getInstance()->getDefaultImage(), QSize(300, 200));

    // The stand-in reaches over the reported size and draws nothing there; it is no picture's
    // worth of pixels (filling one held the window as long as a decode).
    const QImage &shown = item.getImage();
    QVERIFY(!shown.isNull());
    QVERIFY(shown.width() * shown.height() <= 1);
    QCOMPARE(qAlpha(shown.pixel(0, 0)), 0);
    QCOMPARE(QSizeF(item.width(), item.height()), QSizeF(300, 200));
    QImage canvas(320, 220, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        item.paintPicture(&painter, QRectF(10, 10, 300, 200));
    }
    QCOMPARE(canvas.pixelColor(160, 110), QColor(Qt::white));
    QVERIFY(log.messages.isEmpty());

    // Without a usable reported size the stand-in takes the default picture's own size.
    GraphicsRasterImageItem unsized(kUid);
    unsized.onImageReceived(kUid, ImageManager::FullImage, ImageManager::getInstance()->getDefaultImage(),
                            QSize(-1, -1));
    QCOMPARE(QSizeF(unsized.width(), unsized.height()),
             QSizeF(ImageManager::getInstance()->getDefaultImage().size()));
}

void TestGraphicsImageItem::frameStaysSevenDevicePixelsOutside_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<double>("margin"); // scene units on each side of the picture

    QTest::newRow("zoom 1") << 1.0 << 7.0;
    QTest::newRow("zoom 2") << 2.0 << 3.5;
    QTest::newRow("zoom 0.5") << 0.5 << 14.0;
}

void TestGraphicsImageItem::frameStaysSevenDevicePixelsOutside()
{
    QFETCH(double, zoom);
    QFETCH(double, margin);

    GraphicsScene scene;
    scene.setScale(zoom);
    auto *item = new GraphicsRasterImageItem(kUid);
    scene.addItem(item);
    item->setImage(filledImage(QSize(100, 50), Qt::white));
    item->setWidth(100);
    item->setHeight(50);
    QCOMPARE(item->boundingRect(), QRectF(-50 - margin, -25 - margin, 100 + 2 * margin, 50 + 2 * margin));

    // Painted at that zoom with the picture's left edge at device x 100: the frame's
    // dashes lie on the line x = 93 (smoothed over the columns on both sides of it) and
    // nowhere else left of the picture.
    QImage device(QSize(int(100 * zoom) + 200, int(50 * zoom) + 200), QImage::Format_RGB32);
    device.fill(Qt::white);
    QPainter painter(&device);
    painter.translate(100 + 50 * zoom, 100 + 25 * zoom);
    painter.scale(zoom, zoom);
    item->paintPicture(&painter, QRectF(-50, -25, 100, 50));
    painter.end();
    // Rows along the picture's side, clear of the frame's top and bottom edges.
    const int top = 101;
    const int bottom = 99 + int(50 * zoom);
    QVERIFY(darkPixelsInColumn(device, 92, top, bottom) + darkPixelsInColumn(device, 93, top, bottom) > 10);
    for (int x = 0; x < 100; ++x) {
        if (x != 92 && x != 93)
            QCOMPARE(darkPixelsInColumn(device, x, top, bottom), 0);
    }
}

void TestGraphicsImageItem::hiddenPictureIsDrawnWithoutFrame()
{
    GraphicsRasterImageItem item(kUid);
    item.setImage(filledImage(QSize(10, 10), Qt::red));
    item.hide();

    QImage device(QSize(60, 60), QImage::Format_RGB32);
    device.fill(Qt::white);
    QPainter painter(&device);
    item.paintPicture(&painter, QRectF(20, 20, 20, 20));
    painter.end();
    QCOMPARE(device.pixelColor(30, 30), QColor(Qt::red));
    for (int x = 0; x < 20; ++x)
        QCOMPARE(darkPixelsInColumn(device, x), 0);
}

void TestGraphicsImageItem::sceneCreatesThePictureOnceSizedToThePlan()
{
    auto document = DocumentBuilder::build();
    FloorPlan *plan = DocumentBuilder::plan(document.get(), "Hall");
    plan->insert("width", 800);
    plan->insert("height", 600);
    GraphicsScene scene;
    scene.setDocument(document.get());
    scene.setFloorPlan(plan);

    GraphicsRasterImageItem *picture = scene.initImageItem();
    QVERIFY(picture);
    QCOMPARE(scene.initImageItem(), picture);
    QCOMPARE(scene.getItemsOfType(RasterImageItemType).size(), 1);
    QCOMPARE(picture->floorPlanUID(), plan->getUID());
    QVERIFY(!picture->isVisible());
    QVERIFY(!(picture->flags() & QGraphicsItem::ItemIsMovable));
    QCOMPARE(picture->zValue(), ZValue::Image);
    // The store knows nothing of this plan (its bytes were never handed over): the plan's
    // own size stands.
    QCOMPARE(QSizeF(picture->width(), picture->height()), QSizeF(800, 600));
}

void TestGraphicsImageItem::noPlanNoPicture()
{
    auto document = DocumentBuilder::build();
    GraphicsScene scene;
    scene.setDocument(document.get());
    QVERIFY(!scene.initImageItem());
    scene.updateImageItem();
    QVERIFY(scene.items().isEmpty());
}

void TestGraphicsImageItem::updatePlacesThePictureByThePlan()
{
    HallScene hall(true);
    FloorPlan *plan = hall.plan;
    GraphicsScene &scene = hall.scene;
    GraphicsRasterImageItem *picture = hall.picture;

    plan->insert("image_offset_x", 30.0);
    plan->insert("image_offset_y", 40.0);
    plan->insert("image_rotation", 15.0);
    scene.updateImageItem();
    QCOMPARE(picture->pos(), QPointF(30, -40));
    QCOMPARE(picture->rotation(), 15.0);

    // Numbers no painter can use count as 0.
    plan->insert("image_offset_x", qQNaN());
    plan->insert("image_rotation", qInf());
    scene.updateImageItem();
    QCOMPARE(picture->pos(), QPointF(0, -40));
    QCOMPARE(picture->rotation(), 0.0);
}

void TestGraphicsImageItem::draggingThePictureAnnouncesTheOffset()
{
    HallScene hall(true);
    FloorPlan *plan = hall.plan;
    GraphicsScene &scene = hall.scene;
    GraphicsRasterImageItem *picture = hall.picture;
    // The view stores each new offset in the plan, as the floor-plan view does.
    connect(&scene, &GraphicsScene::ImageOffsetChanged, &scene, [plan](double x, double y) {
        plan->insert("image_offset_x", x);
        plan->insert("image_offset_y", y);
    });
    // A coverage circle shown as the mask, which only a strong refresh paints anew.
    QAction showCoverage;
    showCoverage.setObjectName(QStringLiteral("action_show_coverage"));
    showCoverage.setCheckable(true);
    showCoverage.setChecked(true);
    ActionManager::getInstance()->bindButton(nullptr, &showCoverage);
    DocumentsManager::Instance()->setCurrentDocument(hall.document.get());
    CurrentDocumentReset reset;
    CoverageLayer *circle = makeCoverageLayer(QStringLiteral("0D"), {QPoint(0, 0)}, QStringLiteral("area-hall"));
    circle->setRadius(1000);
    hall.document->getCoverageModel()->insertLayer(nullptr, circle, true);
    CoverageManager *coverage = scene.findChild<CoverageManager *>();
    QCOMPARE(coverage->getPixmap()->size(), QSize(200, 200));
    circle->setRadius(2000);
    QSignalSpy offsets(&scene, &GraphicsScene::ImageOffsetChanged);

    picture->setPos(10, 20);
    QCOMPARE(offsets.size(), 1);
    QCOMPARE(offsets.at(0).at(0).toDouble(), 10.0);
    QCOMPARE(offsets.at(0).at(1).toDouble(), -20.0);
    // A weak refresh followed: the picture stays where it was dragged, the mask as it was.
    QCOMPARE(picture->pos(), QPointF(10, 20));
    QCOMPARE(coverage->getPixmap()->size(), QSize(200, 200));
}

void TestGraphicsImageItem::decodedPictureArrivesFromTheStore()
{
    auto document = DocumentBuilder::build();
    FloorPlan *plan = DocumentBuilder::plan(document.get(), "Hall");
    plan->setUID(QStringLiteral("plan-decoded"));
    PlanPicture::attach(plan, QSize(320, 200), QColor(10, 200, 30));
    GraphicsScene scene;
    scene.setDocument(document.get());
    scene.setFloorPlan(plan);
    GraphicsRasterImageItem *picture = scene.initImageItem();

    // First a provisional answer (a transparent stand-in reaching over the size the store
    // reads from the file's header), then the decoded picture.
    QCOMPARE(QSizeF(picture->width(), picture->height()), QSizeF(320, 200));
    QTRY_COMPARE(picture->getImage().size(), QSize(320, 200));
    QTRY_COMPARE(picture->getImage().pixelColor(5, 5), QColor(10, 200, 30));
    QCOMPARE(QSizeF(picture->width(), picture->height()), QSizeF(320, 200));
    // The scene's rectangle now holds the picture.
    QVERIFY(scene.sceneRect().contains(QRectF(-160, -100, 320, 200)));

    // New bytes for the plan make the item ask again.
    PlanPicture::attach(plan, QSize(100, 80), Qt::blue);
    QTRY_COMPARE(picture->getImage().size(), QSize(100, 80));
}

MORVANDE_TEST_MAIN(TestGraphicsImageItem)
#include "tst_graphicsimageitem.moc"
