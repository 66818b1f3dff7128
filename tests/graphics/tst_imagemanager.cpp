/*
 * Checks the store that keeps floor-plan pictures by UID and decodes them in the background. Bytes
 * go in through onDataReceived(), a picture is asked for with onImageRequested(), and answers come
 * back as imageReady signals: a provisional one during the call, and a decoded one later through
 * the event loop. That is why the tests count answers right after a call and wait only for decoded
 * ones. The store is a single shared object, so it is destroyed after each test and fetched again
 * before the next.
 */
#include "support/testenvironment.h"

#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/floorplan.h"
#include "document/location.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "graphics/imagemanager.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace {
// PNG file bytes of a plain picture of the given size.
QByteArray pngBytes(int width, int height, QColor color = Qt::darkCyan)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer writes straight into the byte array, so the array is complete once save()
    // returns.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// What one imageReady signal carried, reduced to the parts the tests compare.
struct Answer
{
    ImageManager::ImageType type;
    QSize size;
    bool isDefault;
};

// Every imageReady for one uid, in order.
class Answers : public QObject
{
public:
    // Create it before the call whose answers matter, since the first one is sent during that
    // call. Passing this as the context ends the connection with the object, so a short-lived one
    // inside a loop is fine.
    Answers(ImageManager *store, const QString &uid)
    {
        connect(store, &ImageManager::imageReady, this,
                [this, store, uid](const QString &from, ImageManager::ImageType type, QImage image, QSize) {
                    if (from == uid)
                        list.append({type, image.size(), image == store->getDefaultImage()});
                });
    }
    // Waits for an answer of this type with a decoded picture of the given size, not a
    // stand-in (a provisional answer may carry the preview).
    bool waitForDecoded(ImageManager::ImageType type, const QSize &size)
    {
        // Looks through the whole list, so an answer that came before the call counts too and ends
        // the wait at once. Waiting runs the event loop, which the results need in order to
        // arrive; after 10 seconds it gives up and returns false.
        return QTest::qWaitFor(
            [&]() {
                return std::any_of(list.cbegin(), list.cend(), [&](const Answer &answer) {
                    return answer.type == type && !answer.isDefault && answer.size == size;
                });
            },
            10000);
    }
    QList<Answer> list;
};
}

class TestImageManager : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void defaultImageAnswersUnknownUids();
    void previewsFitTo255_data();
    void previewsFitTo255();
    void fullImageComesAfterAStandIn();
    void aPictureAskedForWhileDecodedIsDecodedOnce();
    void vectorDataIsNeverDecoded_data();
    void vectorDataIsNeverDecoded();
    void originalSize_data();
    void originalSize();
    void undecodableBytesAnswerTheDefault();
    void bytesForAKnownUid();
    void budgetEvictsFullImagesInArrivalOrder();
    void resultsFollowRenamesAndDrops();
    void documentChangeKeepsOnlyItsPlans();
    void destroyWithDecodesRunning();

private:
    // Not owned in the usual way: cleanup() destroys the object behind it, and the pointer must
    // not be used again until init() has fetched a new one.
    ImageManager *m_store = nullptr;
};

void TestImageManager::init()
{
    m_store = ImageManager::getInstance();
}

void TestImageManager::cleanup()
{
    ImageManager::destroy();
    // The budget is static and outlives the store, so the small one set by the eviction test would
    // squeeze later tests. 0 does not mean no room: with it in force, three full images stay in
    // memory side by side.
    ImageManager::setMemoryBudgetForTests(0);
}

void TestImageManager::defaultImageAnswersUnknownUids()
{
    QCOMPARE(m_store->getDefaultImage().size(), QSize(255, 191));
    QSignalSpy ready(m_store, &ImageManager::imageReady);
    m_store->onImageRequested("nobody", ImageManager::FullImage);
    // No waiting: an unknown UID is answered within the call. The answer has the type
    // DefaultImage, not the FullImage asked for, and an invalid size, while getPreviewImage()
    // returns a null image and not the default one.
    QCOMPARE(ready.count(), 1);
    QCOMPARE(ready.first().at(1).value<ImageManager::ImageType>(), ImageManager::DefaultImage);
    QCOMPARE(ready.first().at(3).toSize(), QSize(-1, -1));
    QVERIFY(m_store->getPreviewImage("nobody").isNull());
}

void TestImageManager::previewsFitTo255_data()
{
    QTest::addColumn<QSize>("original");
    QTest::addColumn<QSize>("preview");
    // The longer side becomes 255 and the other follows: 500 * 255 / 1000 is 127.5, cut to 127.
    QTest::newRow("wide shrinks") << QSize(1000, 500) << QSize(255, 127);
    QTest::newRow("tall shrinks") << QSize(500, 1000) << QSize(127, 255);
    QTest::newRow("small grows") << QSize(100, 50) << QSize(255, 127);
    QTest::newRow("a side of 255 ends the fit") << QSize(255, 100) << QSize(255, 100);
    // A picture with one side of exactly 255 is left alone, so a preview can be longer than 255 on
    // the other side.
    QTest::newRow("even when the other is longer") << QSize(255, 1000) << QSize(255, 1000);
}

void TestImageManager::previewsFitTo255()
{
    QFETCH(QSize, original);
    QFETCH(QSize, preview);
    Answers answers(m_store, "plan");
    QSignalSpy arrived(m_store, &ImageManager::dataReceived);
    // Nobody asks for the preview here; the arrival of the bytes alone starts its decoding. The
    // size (0, 0) stands for "not given", so the original size is read from the picture.
    m_store->onDataReceived("plan", pngBytes(original.width(), original.height()), "PNG", QSize(0, 0));
    QCOMPARE(arrived.count(), 1);
    QVERIFY(answers.waitForDecoded(ImageManager::PreviewImage, preview));
    QCOMPARE(m_store->getPreviewImage("plan").size(), preview);
    QCOMPARE(m_store->getOriginalSize("plan"), original);
}

void TestImageManager::fullImageComesAfterAStandIn()
{
    m_store->onDataReceived("plan", pngBytes(640, 480), "PNG", QSize(0, 0));
    Answers answers(m_store, "plan");
    m_store->onImageRequested("plan", ImageManager::FullImage);
    QCOMPARE(answers.list.size(), 1);
    QCOMPARE(answers.list.first().type, ImageManager::FullImage);
    QVERIFY(answers.waitForDecoded(ImageManager::FullImage, QSize(640, 480)));
    QCOMPARE(m_store->getImage("plan").size(), QSize(640, 480));

    // Stored now: the next request is answered at once and only once.
    answers.list.clear();
    m_store->onImageRequested("plan", ImageManager::FullImage);
    // Checked without going back to the event loop, so this single answer was sent by the request
    // itself.
    QCOMPARE(answers.list.size(), 1);
    QCOMPARE(answers.list.first().size, QSize(640, 480));
}

// The view, the tree and the store itself may each ask for a new plan's picture while it is
// decoded: each gets the provisional answer at once, and one decode answers them all.
void TestImageManager::aPictureAskedForWhileDecodedIsDecodedOnce()
{
    m_store->onDataReceived("plan", pngBytes(1600, 1200), "PNG", QSize(0, 0));
    Answers answers(m_store, "plan");
    for (int i = 0; i < 3; ++i)
        m_store->onImageRequested("plan", ImageManager::FullImage);
    QCOMPARE(answers.list.size(), 3);
    QVERIFY(answers.waitForDecoded(ImageManager::FullImage, QSize(1600, 1200)));
    // Finished loaders may still have results queued, so the event loop runs for a moment
    // afterwards. Only then would a second decode show up in the count.
    m_store->waitForLoaders();
    QTest::qWait(50);
    const auto decoded = std::count_if(answers.list.cbegin(), answers.list.cend(), [](const Answer &answer) {
        return answer.type == ImageManager::FullImage && answer.size == QSize(1600, 1200);
    });
    QCOMPARE(decoded, 1);

    // Once stored, asked again, it is answered from the store.
    answers.list.clear();
    m_store->onImageRequested("plan", ImageManager::FullImage);
    QCOMPARE(answers.list.size(), 1);
    QCOMPARE(answers.list.first().size, QSize(1600, 1200));
}

void TestImageManager::vectorDataIsNeverDecoded_data()
{
    QTest::addColumn<QString>("type");
    // The mixed and lower case rows show that the type is matched without regard to case.
    QTest::newRow("SVG") << "SVG";
    QTest::newRow("Pdf") << "Pdf";
    QTest::newRow("svg") << "svg";
}

void TestImageManager::vectorDataIsNeverDecoded()
{
    QFETCH(QString, type);
    Answers answers(m_store, "plan");
    m_store->onDataReceived("plan", QByteArray("<svg/>"), type, QSize(100, 80));
    // Unlike a PNG, vector data brings no answer on arrival, because no preview is started.
    QVERIFY(answers.list.isEmpty());

    m_store->onImageRequested("plan", ImageManager::PreviewImage);
    QCOMPARE(answers.list.size(), 1);
    QVERIFY(answers.list.first().isDefault);
    // For vector data the default picture serves as the stored preview, whereas for an unknown UID
    // the getter returns a null image.
    QCOMPARE(m_store->getPreviewImage("plan"), m_store->getDefaultImage());

    m_store->onImageRequested("plan", ImageManager::FullImage);
    QCOMPARE(answers.list.size(), 2);
    QCOMPARE(answers.list.last().type, ImageManager::FullImage);
    QCOMPARE(m_store->getImage("plan"), m_store->getDefaultImage());
    // Time for a late result to arrive; the count must stay at 2, one answer for each request.
    QTest::qWait(50);
    QCOMPARE(answers.list.size(), 2);
}

void TestImageManager::originalSize_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("given");
    QTest::addColumn<QSize>("stored");
    QTest::newRow("read from the header") << pngBytes(30, 20) << QSize(0, 0) << QSize(30, 20);
    QTest::newRow("given size wins") << pngBytes(30, 20) << QSize(300, 200) << QSize(300, 200);
    // Only (0, 0) counts as missing. (0, 20) is taken as given and stored with its zero side,
    // although the picture could have supplied 30.
    QTest::newRow("given with one side zero") << pngBytes(30, 20) << QSize(0, 20) << QSize(0, 20);
    QTest::newRow("unreadable header") << QByteArray("not an image") << QSize(0, 0) << QSize(-1, -1);
}

void TestImageManager::originalSize()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, given);
    QFETCH(QSize, stored);
    m_store->onDataReceived("plan", bytes, "PNG", given);
    // Read straight after the call: the original size does not wait for a decode.
    QCOMPARE(m_store->getOriginalSize("plan"), stored);
}

void TestImageManager::undecodableBytesAnswerTheDefault()
{
    Answers answers(m_store, "plan");
    m_store->onDataReceived("plan", QByteArray("\x89PNG broken beyond repair"), "PNG", QSize(0, 0));
    // Two answers without any request from the test: the provisional one first, then the outcome
    // of the failed decode, which is the default picture again.
    QTRY_COMPARE(answers.list.size(), 2);
    QCOMPARE(answers.list.at(1).type, ImageManager::PreviewImage);
    QVERIFY(answers.list.at(1).isDefault);
    // Nothing stored: a later request tries again.
    QVERIFY(m_store->getPreviewImage("plan").isNull());
}

void TestImageManager::bytesForAKnownUid()
{
    const QByteArray first = pngBytes(400, 200);
    m_store->onDataReceived("plan", first, "PNG", QSize(0, 0));
    // The first preview has to be in place, or its own imageReady would be counted by the spies
    // below.
    QTRY_VERIFY(!m_store->getPreviewImage("plan").isNull());

    QSignalSpy arrived(m_store, &ImageManager::dataReceived);
    QSignalSpy ready(m_store, &ImageManager::imageReady);
    m_store->onDataReceived("plan", first, "PNG", QSize(0, 0));
    // The same bytes again change nothing, so neither signal is sent and no new decode starts.
    QCOMPARE(arrived.count(), 0);
    QCOMPARE(ready.count(), 0);

    // A replaced image: new bytes, new size, new preview, and the listeners hear of it.
    Answers answers(m_store, "plan");
    m_store->onDataReceived("plan", pngBytes(200, 400), "PNG", QSize(0, 0));
    QCOMPARE(arrived.count(), 1);
    QCOMPARE(m_store->getRecordIndexByUID("plan"), 0);
    QCOMPARE(m_store->recordCount(), 1);
    QCOMPARE(m_store->getOriginalSize("plan"), QSize(200, 400));
    // The new preview is 127 by 255 and the old one was 255 by 127, so a late answer for the old
    // bytes cannot pass for the new one.
    QVERIFY(answers.waitForDecoded(ImageManager::PreviewImage, QSize(127, 255)));
    QCOMPARE(m_store->getPreviewImage("plan").size(), QSize(127, 255));
}

void TestImageManager::budgetEvictsFullImagesInArrivalOrder()
{
    const QStringList uids{"a", "b", "c"};
    for (const QString &uid : uids) {
        m_store->onDataReceived(uid, pngBytes(500, 500), "PNG", QSize(0, 0));
        Answers answers(m_store, uid);
        m_store->onImageRequested(uid, ImageManager::FullImage);
        QVERIFY(answers.waitForDecoded(ImageManager::FullImage, QSize(500, 500)));
    }
    const qint64 previews = 3 * 255 * 255 * 4;
    // A decoded picture counts 4 bytes a pixel: 1,000,000 for a full image and 260,100 for a
    // preview, so 3,780,300 in all. Retried because the previews are decoded separately and may
    // come in after the full images.
    QTRY_COMPARE(m_store->memoryUsed(), 3 * 500 * 500 * 4 + previews);

    // Room for four previews and two full images: before a fourth full image is decoded,
    // full images are dropped from the first record on until the estimate fits.
    ImageManager::setMemoryBudgetForTests(previews + 255 * 255 * 4 + 2 * 500 * 500 * 4);
    m_store->onDataReceived("d", pngBytes(500, 500), "PNG", QSize(0, 0));
    // The estimate above counts four previews, so the fourth must be stored before the request is
    // made.
    QTRY_VERIFY(!m_store->getPreviewImage("d").isNull());
    Answers answers(m_store, "d");
    m_store->onImageRequested("d", ImageManager::FullImage);
    // Eviction happens inside the request, before the decode, so it can be checked at once.
    // Previews are never given up for it here.
    QVERIFY(m_store->getImage("a").isNull());
    QVERIFY(!m_store->getPreviewImage("a").isNull());
    QVERIFY(m_store->getImage("b").isNull());
    QCOMPARE(m_store->getImage("c").size(), QSize(500, 500));
    QVERIFY(answers.waitForDecoded(ImageManager::FullImage, QSize(500, 500)));

    // An evicted image loads again on request.
    Answers again(m_store, "a");
    // No new bytes are handed in: eviction drops only the decoded picture, and what it was decoded
    // from is kept.
    m_store->onImageRequested("a", ImageManager::FullImage);
    QVERIFY(again.waitForDecoded(ImageManager::FullImage, QSize(500, 500)));
    QCOMPARE(m_store->getImage("a").size(), QSize(500, 500));
}

void TestImageManager::resultsFollowRenamesAndDrops()
{
    m_store->onDataReceived("old", pngBytes(300, 300), "PNG", QSize(0, 0));
    // Renamed at once, without waiting for the preview, whose result must then be found under the
    // new UID.
    m_store->changeFloorPlanUID("old", "new");
    QCOMPARE(m_store->getRecordIndexByUID("old"), -1);
    QTRY_COMPARE(m_store->getPreviewImage("new").size(), QSize(255, 255));

    // A result for a record dropped meanwhile goes nowhere.
    QSignalSpy ready(m_store, &ImageManager::imageReady);
    m_store->onImageRequested("new", ImageManager::FullImage);
    QCOMPARE(ready.count(), 1);
    Document other;
    // The first argument is the document whose plans are kept. This one has none, so the record is
    // dropped.
    m_store->onCurrentDocumentChanged(&other, nullptr);
    QCOMPARE(m_store->recordCount(), 0);
    m_store->waitForLoaders();
    // Lets a queued result arrive, so that the unchanged count proves it was discarded and not
    // merely late.
    QTest::qWait(50);
    QCOMPARE(ready.count(), 1);
    QVERIFY(!m_store->updateRecordByUID("new", "data_type", "PNG"));
}

void TestImageManager::documentChangeKeepsOnlyItsPlans()
{
    Document document;
    PlaceModel *places = document.getPlaceModel();
    SubLocation *area = places->insertSubLocation(places->insertLocation());
    FloorPlan *plan = places->insertFloorPlan(area, false);
    m_store->onDataReceived(plan->getUID(), pngBytes(10, 10), "PNG", QSize(0, 0));
    m_store->onDataReceived("elsewhere", pngBytes(10, 10), "PNG", QSize(0, 0));
    // An empty UID makes a record like the others, which is why three are counted below.
    m_store->onDataReceived(QString(), pngBytes(10, 10), "PNG", QSize(0, 0));

    // Nothing is dropped when the first document is null, nor when both are the same. Only a
    // change to another document clears out the records that are not among its plans.
    m_store->onCurrentDocumentChanged(nullptr, &document);
    QCOMPARE(m_store->recordCount(), 3);
    m_store->onCurrentDocumentChanged(&document, &document);
    QCOMPARE(m_store->recordCount(), 3);
    m_store->onCurrentDocumentChanged(&document, nullptr);
    QCOMPARE(m_store->recordCount(), 1);
    QCOMPARE(m_store->getRecordIndexByUID(plan->getUID()), 0);
}

void TestImageManager::destroyWithDecodesRunning()
{
    const QByteArray bytes = pngBytes(2000, 2000);
    // Each round asks for a full image on top of the preview that the arrival starts. Pictures of
    // this size and number are meant to keep loaders busy when the store is destroyed.
    for (int i = 0; i < 40; ++i) {
        const QString uid = QStringLiteral("plan%1").arg(i);
        m_store->onDataReceived(uid, bytes, "PNG", QSize(0, 0));
        m_store->onImageRequested(uid, ImageManager::FullImage);
    }
    ImageManager::destroy();
    // Results still queued must reach nothing.
    QTest::qWait(100);
    // Fetched again because the pointer is stale after destroy(). The new store starts without the
    // 40 records.
    m_store = ImageManager::getInstance();
    QCOMPARE(m_store->recordCount(), 0);
}

MORVANDE_TEST_MAIN(TestImageManager)
#include "tst_imagemanager.moc"
