/*
 * Checks the overview of a site, a list with one captioned thumbnail per area. Overview builds a
 * document, makes it and its site current and then refreshes the view, in that order, since the
 * list is filled from the current site. Tests then change the models, send previews through the
 * image store or act on the list, and compare captions and painted pixels. Thumbnails are judged
 * by the bounds and colours of what was painted, within small tolerances. The current document and
 * the image store are shared by the whole program, so the document is reset after each test.
 */
#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/floorplan.h"
#include "document/location.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/trackableobject.h"
#include "graphics/imagemanager.h"
#include "support/documentbuilder.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"
#include "views/locationview.h"

#include <QBuffer>
#include <QLabel>
#include <QListWidget>
#include <QSlider>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {
// The two colours lie 190 apart in red and in blue, far beyond the tolerance of near(), so one
// cannot pass for the other.
const QColor kRed(220, 30, 30);
const QColor kBlue(30, 30, 220);

// 64 × 48, red on the left half and blue on the right: a turn shows where the halves went.
QImage twoColourImage()
{
    QImage image(64, 48, QImage::Format_RGB32);
    // Starts out blue all over; the loop then paints columns 0 to 31 red.
    image.fill(kBlue);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width() / 2; ++x)
            image.setPixelColor(x, y, kRed);
    }
    return image;
}

// Encodes the picture in memory. PNG is lossless, so the colours looked for later are those
// painted here.
QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The bounding box of the painted (not fully transparent) pixels.
QRect paintedRect(const QImage &image)
{
    // Starts as a null rectangle. Uniting it with the first painted pixel gives that pixel's
    // rectangle, and an image without painted pixels gives a null one.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

// Within a pixel: how Qt rounds a turned and scaled picture is not what is tested.
bool closeTo(const QRect &painted, const QRect &expected)
{
    // All four edges are compared, so the size is checked along with the position.
    return qAbs(painted.left() - expected.left()) <= 1 && qAbs(painted.top() - expected.top()) <= 1
           && qAbs(painted.right() - expected.right()) <= 1 && qAbs(painted.bottom() - expected.bottom()) <= 1;
}

// The rectangle a picture of that size takes when fitted into the icon and centred.
QRect centred(const QSize &picture, const QSize &iconSize)
{
    // In a 390 × 380 icon, a 64 × 48 picture is limited by the width and becomes 390 × 292, placed
    // at x 0 and y 44. Turned to 48 × 64 it is limited by the height and becomes 285 × 380, placed
    // at x 52 and y 0.
    const QSize fitted = picture.scaled(iconSize, Qt::KeepAspectRatio);
    return QRect(QPoint((iconSize.width() - fitted.width()) / 2, (iconSize.height() - fitted.height()) / 2), fitted);
}

// Allows each channel to be off by up to 7, which absorbs the blending of a scaled picture. Alpha
// is not compared.
bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) < 8 && qAbs(a.green() - b.green()) < 8 && qAbs(a.blue() - b.blue()) < 8;
}

// An overview bound to a built document that is the current one, with the site current.
struct Overview
{
    // The refresh comes last, when the document and the site are both current; a refresh without a
    // current site would leave the list empty.
    explicit Overview(const QString &json = QString())
        : document(DocumentBuilder::build(json))
    {
        DocumentsManager::Instance()->setCurrentDocument(document.get());
        places()->setCurrentObject(DocumentBuilder::site(document.get()));
        view.resize(900, 500);
        view.show();
        view.refresh();
    }
    // This body runs before the members are destroyed, so the manager lets go of the document
    // while the document and the view still exist.
    ~Overview()
    {
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
    }

    PlaceModel *places() const { return document->getPlaceModel(); }
    NodesModel *nodes() const { return document->getNodesModel(); }
    SubLocation *area(const QString &name) const { return DocumentBuilder::area(document.get(), name); }
    FloorPlan *plan(const QString &areaName) const { return DocumentBuilder::plan(document.get(), areaName); }
    QListWidget *list() const { return child<QListWidget>(&view, "list_sublocations"); }
    QString siteLabel() const { return child<QLabel>(&view, "label_location")->text(); }

    // Texts in row order, so comparing them checks the sorting as well.
    QStringList captions() const
    {
        QStringList texts;
        for (int row = 0; row < list()->count(); ++row)
            texts << list()->item(row)->text();
        return texts;
    }

    // The item whose caption starts with the area's name.
    QListWidgetItem *item(const QString &areaName) const
    {
        for (int row = 0; row < list()->count(); ++row) {
            QListWidgetItem *found = list()->item(row);
            // Cuts the counts off: "Hall (3, 1)" gives "Hall", and a caption without counts is
            // compared whole.
            if (found->text().section(QLatin1String(" ("), 0, 0) == areaName)
                return found;
        }
        return nullptr;
    }

    // The thumbnail as drawn, at the list's icon size.
    QImage thumbnail(const QString &areaName) const
    {
        QListWidgetItem *found = item(areaName);
        if (!found)
            return QImage();
        // A missing item gives a null image, which fails the comparisons instead of crashing.
        // ARGB32 keeps the transparent margin readable for paintedRect().
        return found->icon().pixmap(list()->iconSize()).toImage().convertToFormat(QImage::Format_ARGB32);
    }

    // Emits the store's own signal as if a preview had just been decoded, without handing the
    // store any bytes. The view's reaction can thus be tested without waiting for a worker.
    void announcePreview(const FloorPlan *plan, const QImage &image) const
    {
        emit ImageManager::getInstance()->imageReady(plan->getUID(), ImageManager::PreviewImage, image,
                                                     image.size());
    }

    // Declared ahead of the view, so the view is destroyed first and does not outlive the document
    // it shows.
    std::unique_ptr<Document> document;
    LocationView view;
};
}

class TestLocationView : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void noSiteShowsAnEmptyList_data();
    void noSiteShowsAnEmptyList();
    void captionsCountAnchorsAndActiveTrackables_data();
    void captionsCountAnchorsAndActiveTrackables();
    void deletedAreaGetsNoIcon();
    void areaWithoutPlansShowsTheNoImagePictureCentred_data();
    void areaWithoutPlansShowsTheNoImagePictureCentred();
    void rotatedPlanTurnsItsThumbnailClockwise_data();
    void rotatedPlanTurnsItsThumbnailClockwise();
    void unusableRotationLeavesThePictureUnturned_data();
    void unusableRotationLeavesThePictureUnturned();
    void sliderScalesIconsAndGrid();
    void previewForAnotherPlanChangesNothing();
    void previewReplacesOnlyItsItemsThumbnail();
    void previewWhileAnAreaIsCurrentPaintsNothing();
    void nodeNotificationsFollowOnlyWhileShown_data();
    void nodeNotificationsFollowOnlyWhileShown();
    void placeChangesRebuildTheList();
    void activatingAnIconMakesItsAreaCurrent_data();
    void activatingAnIconMakesItsAreaCurrent();
};

// Qt Test calls this after each test and data row, a failed one included, so none starts with the
// document of the one before.
void TestLocationView::cleanup()
{
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
}

void TestLocationView::noSiteShowsAnEmptyList_data()
{
    // When this is false the document is taken away and the second column is not looked at.
    QTest::addColumn<bool>("withDocument");
    QTest::addColumn<QString>("current");
    QTest::newRow("no document") << false << QString();
    QTest::newRow("area current") << true << "Hall";
    QTest::newRow("floor plan current") << true << "Hall plan";
    QTest::newRow("nothing current") << true << QString();
}

void TestLocationView::noSiteShowsAnEmptyList()
{
    QFETCH(bool, withDocument);
    QFETCH(QString, current);
    Overview overview;
    // The list is seen to hold two icons first; otherwise finding it empty below would prove
    // nothing.
    QCOMPARE(overview.list()->count(), 2);

    if (!withDocument) {
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
    } else if (current == "Hall plan") {
        overview.places()->setCurrentObject(overview.plan("Hall"));
    } else {
        // Null clears the current place; otherwise the named area takes over from the site.
        overview.places()->setCurrentObject(current.isEmpty() ? nullptr : overview.area(current));
    }
    overview.view.refresh();

    // The list belongs to a site that is itself current. An area or a plan inside it does not
    // bring up its icons.
    QCOMPARE(overview.list()->count(), 0);
    QCOMPARE(overview.siteLabel(), QStringLiteral("No site is selected"));
}

// Captions read "name (anchors, trackables)". The brackets are left out when both counts are zero,
// and a single non-zero count brings both numbers.
void TestLocationView::captionsCountAnchorsAndActiveTrackables_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("nothing placed") << QString() << QStringList{"Annex", "Hall"};
    QTest::newRow("three anchors and a trackable")
        << R"({"anchors": [{"name": "A1", "area": "Hall"}, {"name": "A2", "area": "Hall"},
                           {"name": "A3", "area": "Hall"}],
               "trackables": [{"name": "T1", "area": "Hall"}]})"
        << QStringList{"Annex", "Hall (3, 1)"};
    QTest::newRow("trackables only") << R"({"trackables": [{"name": "T1", "area": "Annex"}]})"
                                     << QStringList{"Annex (0, 1)", "Hall"};
    // Hall keeps A1 of its two anchors and loses its flagged trackable, hence (1, 0). T2 names no
    // area and counts for neither.
    QTest::newRow("deleted items do not count")
        << R"({"anchors": [{"name": "A1", "area": "Hall"}, {"name": "A2", "area": "Hall", "deleted": true}],
               "trackables": [{"name": "T1", "area": "Hall", "deleted": true},
                              {"name": "T2"}]})"
        << QStringList{"Annex", "Hall (1, 0)"};
    // Sorted by the caption, so the site's own order does not matter.
    QTest::newRow("sorted by caption") << R"({"anchors": [{"name": "A1", "area": "Annex"}]})"
                                       << QStringList{"Annex (1, 0)", "Hall"};
}

void TestLocationView::captionsCountAnchorsAndActiveTrackables()
{
    QFETCH(QString, json);
    QFETCH(QStringList, captions);
    Overview overview(json);
    QCOMPARE(overview.captions(), captions);
    // The label carries the name of the site as the builder made it.
    QCOMPARE(overview.siteLabel(), QStringLiteral("Depot"));
}

void TestLocationView::deletedAreaGetsNoIcon()
{
    Overview overview;
    // The flag is set on the area directly and not through the place model, so the test refreshes
    // the view itself.
    overview.area("Annex")->setDeleteFlag(true);
    overview.view.refresh();
    QCOMPARE(overview.captions(), QStringList{"Hall"});
}

// An area with no plan and an area whose plan has no image must look the same.
void TestLocationView::areaWithoutPlansShowsTheNoImagePictureCentred_data()
{
    QTest::addColumn<bool>("keepEmptyPlan");
    QTest::newRow("no plan at all") << false;
    QTest::newRow("a plan without image") << true;
}

void TestLocationView::areaWithoutPlansShowsTheNoImagePictureCentred()
{
    QFETCH(bool, keepEmptyPlan);
    // An empty list of plans in the description still leaves Annex with one plan that has no
    // image; the first data row removes it.
    Overview overview(R"({"plans": {"Annex": []}})");
    SubLocation *annex = overview.area("Annex");
    if (!keepEmptyPlan) {
        // The loop goes over a list of its own, because each pass takes a plan out of the area.
        const QList<FloorPlan *> plans = annex->getFloorPlans();
        for (FloorPlan *plan : plans) {
            // Removing detaches the plan from the area without deleting it, so the delete below is
            // needed.
            annex->removeFloorPlan(plan);
            delete plan;
        }
    }
    // Confirms the starting point: with the plan kept the area must have one, without it none.
    QCOMPARE(annex->getFloorPlans().isEmpty(), !keepEmptyPlan);
    overview.view.refresh();

    const QImage thumbnail = overview.thumbnail("Annex");
    const QSize iconSize = overview.list()->iconSize();
    QCOMPARE(thumbnail.size(), iconSize);
    const QImage noImage = ImageManager::getInstance()->getDefaultImage();
    const QRect painted = paintedRect(thumbnail);
    QVERIFY(closeTo(painted, centred(noImage.size(), iconSize)));
    // Samples a little below the painted top edge, clear of the edge blending, and compares it
    // with the matching spot near the top of the original picture.
    QVERIFY(near(thumbnail.pixelColor(iconSize.width() / 2, painted.top() + 2),
                 noImage.pixelColor(noImage.width() / 2, 1)));
}

// Covers both ways a preview reaches the list: through the store's announcement, or by a refresh
// once the store already holds it.
void TestLocationView::rotatedPlanTurnsItsThumbnailClockwise_data()
{
    QTest::addColumn<bool>("fromStore");
    QTest::newRow("announced by the store") << true;
    QTest::newRow("held by the store at refresh") << false;
}

void TestLocationView::rotatedPlanTurnsItsThumbnailClockwise()
{
    QFETCH(bool, fromStore);
    Overview overview;
    FloorPlan *plan = overview.plan("Hall");
    // The rotation is in degrees and is read when the thumbnail is painted, so it is set before
    // the picture arrives.
    plan->insert("image_rotation", 90.0);
    overview.view.refresh();

    // The plan's bytes go to the store, which decodes a preview and announces it.
    ImageManager *store = ImageManager::getInstance();
    store->onDataReceived(plan->getUID(), pngBytes(twoColourImage()), QStringLiteral("png"), QSize(64, 48));
    // Decoding runs apart from this thread, so the test waits until the preview is there. A
    // refresh any earlier could still find none.
    QTRY_VERIFY(!store->getPreviewImage(plan->getUID()).isNull());
    if (!fromStore)
        overview.view.refresh();

    // Turned a quarter clockwise the 64 × 48 picture stands 48 wide, 64 high, with the
    // left (red) half on top; fitted to the icon's height and centred across.
    const QSize iconSize = overview.list()->iconSize();
    // The turned picture should cover 285 × 380 at x 52. Unturned it would cover 390 × 292 at y
    // 44, so the bounds alone show whether a quarter turn took place.
    QTRY_VERIFY(closeTo(paintedRect(overview.thumbnail("Hall")), centred(QSize(48, 64), iconSize)));
    const QImage thumbnail = overview.thumbnail("Hall");
    const QRect painted = paintedRect(thumbnail);
    const int centreX = painted.center().x();
    // The colours give the direction: a counter-clockwise turn has the same bounds but puts blue
    // on top. Both samples lie 10 pixels inside the edge.
    QVERIFY(near(thumbnail.pixelColor(centreX, painted.top() + 10), kRed));
    QVERIFY(near(thumbnail.pixelColor(centreX, painted.bottom() - 10), kBlue));
    // The other area's plan has no preview yet.
    QVERIFY(closeTo(paintedRect(overview.thumbnail("Annex")), centred(store->getDefaultImage().size(), iconSize)));
}

// An invalid QVariant stands for a plan without the property; the test then does not insert it.
void TestLocationView::unusableRotationLeavesThePictureUnturned_data()
{
    QTest::addColumn<QVariant>("rotation");
    QTest::newRow("NaN") << QVariant(std::numeric_limits<double>::quiet_NaN());
    QTest::newRow("infinite") << QVariant(std::numeric_limits<double>::infinity());
    QTest::newRow("text") << QVariant(QStringLiteral("abc"));
    QTest::newRow("absent") << QVariant();
}

void TestLocationView::unusableRotationLeavesThePictureUnturned()
{
    QFETCH(QVariant, rotation);
    Overview overview;
    FloorPlan *plan = overview.plan("Hall");
    if (rotation.isValid())
        plan->insert("image_rotation", rotation);
    // A scale of 0 is set as well and must not matter: the thumbnail still has to fill the icon's
    // width.
    plan->insert("image_scale", 0);
    overview.announcePreview(plan, twoColourImage());

    const QImage thumbnail = overview.thumbnail("Hall");
    const QRect painted = paintedRect(thumbnail);
    // The bounds of the unturned picture are 390 × 292 with 44 pixels free above it, so a slight
    // turn would show here too.
    QVERIFY(closeTo(painted, centred(QSize(64, 48), overview.list()->iconSize())));
    QVERIFY(near(thumbnail.pixelColor(painted.left() + 10, painted.center().y()), kRed));
    QVERIFY(near(thumbnail.pixelColor(painted.right() - 10, painted.center().y()), kBlue));
}

// The grid cell is as wide and high as the slider's value; the icon is 10 narrower and 20 lower.
// So 400 gives 390 × 380, and 200 gives 190 × 180.
void TestLocationView::sliderScalesIconsAndGrid()
{
    Overview overview;
    QCOMPARE(overview.list()->iconSize(), QSize(390, 380));
    QCOMPARE(overview.list()->gridSize(), QSize(400, 400));
    auto *slider = child<QSlider>(&overview.view, "horizontalSlider");
    QCOMPARE(slider->value(), 400);

    slider->setValue(200);

    QCOMPARE(overview.list()->iconSize(), QSize(190, 180));
    QCOMPARE(overview.list()->gridSize(), QSize(200, 200));
    // Each icon has to hold one picture at the new size. One left over from before would still
    // report 390 × 380.
    for (const QString &area : {QStringLiteral("Hall"), QStringLiteral("Annex")})
        QCOMPARE(overview.item(area)->icon().availableSizes(), QList<QSize>{QSize(190, 180)});
}

void TestLocationView::previewForAnotherPlanChangesNothing()
{
    Overview overview;
    // An icon's cache key changes when the icon is replaced or altered, so equal keys show that
    // the item was not touched at all, not merely that it looks the same.
    const qint64 hall = overview.item("Hall")->icon().cacheKey();
    const qint64 annex = overview.item("Annex")->icon().cacheKey();

    emit ImageManager::getInstance()->imageReady(QStringLiteral("plan-elsewhere"), ImageManager::PreviewImage,
                                                 twoColourImage(), QSize(64, 48));

    QCOMPARE(overview.item("Hall")->icon().cacheKey(), hall);
    QCOMPARE(overview.item("Annex")->icon().cacheKey(), annex);
}

void TestLocationView::previewReplacesOnlyItsItemsThumbnail()
{
    Overview overview;
    const QImage annexBefore = overview.thumbnail("Annex");

    overview.announcePreview(overview.plan("Hall"), twoColourImage());

    const QImage hall = overview.thumbnail("Hall");
    // The sample lies in the left half at mid height, where the announced picture is red.
    QVERIFY(near(hall.pixelColor(paintedRect(hall).left() + 10, hall.height() / 2), kRed));
    QCOMPARE(overview.thumbnail("Annex"), annexBefore);
}

// Making an area current does not empty the list by itself, so Hall's item is still there. If it
// were gone, thumbnail() would return a null image and the comparison would fail.
void TestLocationView::previewWhileAnAreaIsCurrentPaintsNothing()
{
    Overview overview;
    const QImage before = overview.thumbnail("Hall");
    overview.places()->setCurrentObject(overview.area("Annex"));

    overview.announcePreview(overview.plan("Hall"), twoColourImage());

    QCOMPARE(overview.thumbnail("Hall"), before);
}

void TestLocationView::nodeNotificationsFollowOnlyWhileShown_data()
{
    QTest::addColumn<bool>("hidden");
    QTest::newRow("shown") << false;
    QTest::newRow("hidden") << true;
}

// Three changes go through the nodes model: A2 is added in Annex, T1 is reported there by its mac,
// and A1 is moved there from Hall. Annex ends with two anchors and one trackable, while Hall drops
// to zero on both and loses its brackets.
void TestLocationView::nodeNotificationsFollowOnlyWhileShown()
{
    QFETCH(bool, hidden);
    Overview overview(R"({"anchors": [{"name": "A1", "area": "Hall"}],
                          "trackables": [{"name": "T1", "area": "Hall", "mac": "00AA000000000009"}]})");
    QCOMPARE(overview.captions(), (QStringList{"Annex", "Hall (1, 1)"}));
    if (hidden)
        overview.view.hide();

    // The area is given by its UID, the same property that the move of A1 rewrites further down.
    auto *anchor = new Anchor();
    anchor->insert("uid", QStringLiteral("A2"));
    anchor->insert("name", QStringLiteral("A2"));
    anchor->insert("sublocation_uid", QStringLiteral("area-annex"));
    overview.nodes()->insertAnchor(anchor, true);
    // The trackable's tag reports a position in the other area.
    overview.nodes()->onReceivePos(QJsonObject{
        {"params", QJsonObject{{"data", QJsonObject{{"mac", "00AA000000000009"}, {"sl_id", "area-annex"},
                                                    {"x", 100}, {"y", 200}}}}}});
    // An anchor moved to the other area.
    Anchor *moved = DocumentBuilder::anchor(overview.document.get(), "A1");
    moved->insert("sublocation_uid", QStringLiteral("area-annex"));
    overview.nodes()->updateAnchor(moved, true);

    const QStringList followed{"Annex (2, 1)", "Hall"};
    // While hidden the view must not have followed any of the three changes, so the old captions
    // are expected before it is shown again.
    if (hidden) {
        // Captions are only sorted on a rebuild: the items stand in their old order.
        QCOMPARE(overview.captions(), (QStringList{"Annex", "Hall (1, 1)"}));
        overview.view.show();
        overview.view.refresh();
    }
    // Both rows end with the same captions: the visible view got there by notifications, the
    // hidden one by its refresh.
    QCOMPARE(overview.captions(), followed);
}

// No refresh() is called here. Each change goes through the place model, and the list and the
// label have to follow its notifications.
void TestLocationView::placeChangesRebuildTheList()
{
    Overview overview;
    Location *site = DocumentBuilder::site(overview.document.get());

    SubLocation *added = overview.places()->insertSubLocation(site);
    QCOMPARE(overview.list()->count(), 3);
    // Setting the name comes first and updateSubLocation() then announces it, so the list reads
    // the new name when it rebuilds.
    added->insert("name", QStringLiteral("Cellar"));
    overview.places()->updateSubLocation(added);
    QVERIFY(overview.captions().contains("Cellar"));

    site->insert("name", QStringLiteral("Works"));
    overview.places()->updateLocation(site);
    QCOMPARE(overview.siteLabel(), QStringLiteral("Works"));

    overview.places()->deleteSubLocation(overview.area("Annex"));
    // Annex is gone and the new area has been sorted in ahead of Hall.
    QCOMPARE(overview.captions(), (QStringList{"Cellar", "Hall"}));
}

void TestLocationView::activatingAnIconMakesItsAreaCurrent_data()
{
    // Zero stands for the mouse; Qt's key codes are not zero, so the value cannot clash with a
    // key.
    QTest::addColumn<int>("key");
    QTest::newRow("double click") << 0;
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

void TestLocationView::activatingAnIconMakesItsAreaCurrent()
{
    QFETCH(int, key);
    Overview overview;
    // The window has to be on screen before item rectangles and keyboard focus can be relied on.
    QVERIFY(QTest::qWaitForWindowExposed(&overview.view));
    QListWidget *list = overview.list();
    QListWidgetItem *hall = overview.item("Hall");

    if (key == 0) {
        // Item rectangles are in viewport coordinates, which is why the mouse events go to the
        // viewport and not to the list.
        const QPoint centre = list->visualItemRect(hall).center();
        // QTest's double click is the second press alone.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        // The single click must leave the site current; it merely selects the icon, and the double
        // click opens the area.
        QCOMPARE(overview.places()->getCurrentObject(), static_cast<IProperties *>(DocumentBuilder::site(overview.document.get())));
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    } else {
        // A key press carries no position, so it acts on the list's current item, which has to be
        // set beforehand.
        list->setCurrentItem(hall);
        list->setFocus();
        QTest::keyClick(list, Qt::Key(key));
    }

    QCOMPARE(overview.places()->getCurrentObject(), static_cast<IProperties *>(overview.area("Hall")));
}

MORVANDE_TEST_MAIN(TestLocationView)
#include "tst_locationview.moc"
