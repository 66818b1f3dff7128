/*
 * Checks two paths of floor plans between a document and the simulated server. One test inserts a
 * plan that has a local uid and bytes in the process-wide image store, then looks for those bytes
 * under the uid the plan holds after the insert. The other gives plans urls and compares the
 * requests the server logged. Both bind their document to the server, started once in
 * initTestCase, before they create an ApiProject.
 */
#include "support/simfixture.h"
#include "support/testenvironment.h"

#include "document/document.h"
#include "document/floorplan.h"
#include "document/location.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "graphics/imagemanager.h"
#include "network/apiproject.h"

#include <QBuffer>
#include <QTest>

namespace {
QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
}

// The floor-plan images of a project on the server: the image store follows a plan's new uid,
// and the document's plans are fetched in one call.
class TestApiProjectImages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void insertedPlanKeepsItsImage();
    void requestImagesOfTheDocument();

private:
    SimFixture m_sim;
};

void TestApiProjectImages::initTestCase()
{
    QVERIFY(m_sim.start());
}

void TestApiProjectImages::insertedPlanKeepsItsImage()
{
    Document document;
    m_sim.bindDocument(&document);
    PlaceModel *places = document.getPlaceModel();
    SubLocation *area = places->insertSubLocation(places->insertLocation());
    FloorPlan *plan = places->insertFloorPlan(area, false);
    const QString localUid = plan->getUID();
    const QByteArray bytes = pngBytes(40, 30);
    plan->setImageData(bytes);
    plan->setDataType("PNG");
    // The store must hold the bytes under the local uid before the insert; otherwise the checks
    // after it would have no record to find moved.
    ImageManager::getInstance()->onDataReceived(localUid, bytes, "PNG", QSize(0, 0));

    ApiProject api(&document);
    const ApiError error = api.insertFloorPlan(plan);
    QVERIFY2(error.getMessage().isEmpty(), qPrintable(error.getMessage()));
    QVERIFY(plan->getUID() != localUid);
    ImageManager *store = ImageManager::getInstance();
    QCOMPARE(store->getRecordIndexByUID(localUid), -1);
    QCOMPARE(store->getOriginalData(plan->getUID()), bytes);
    // The store is shared by the process, so its records are dropped here.
    ImageManager::destroy();
}

void TestApiProjectImages::requestImagesOfTheDocument()
{
    Document document;
    m_sim.bindDocument(&document);
    PlaceModel *places = document.getPlaceModel();
    SubLocation *area = places->insertSubLocation(places->insertLocation());
    places->insertFloorPlan(area, false)->setUrl("media/floorplans/first.png");
    places->insertFloorPlan(area, false)->setUrl("media/floorplans/second.jpg");
    // A plan without a url must cause no request: three plans, two lines in the log.
    places->insertFloorPlan(area, false);
    m_sim.server().clearRequestLog();

    ApiProject api(&document);
    api.requestImages();
    QTRY_COMPARE(m_sim.server().requestLines().size(), 2);
    QStringList lines = m_sim.server().requestLines();
    // Sorting frees the comparison from the order in which the requests arrive.
    lines.sort();
    QCOMPARE(lines, QStringList({"GET media/floorplans/first.png", "GET media/floorplans/second.jpg"}));

    // No document is given here; the call only has to return.
    ApiProject detached;
    detached.requestImages();
}

MORVANDE_TEST_MAIN(TestApiProjectImages)
#include "tst_apiprojectimages.moc"
