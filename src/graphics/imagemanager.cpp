/*
 * Keeps floor-plan records in a list and answers picture requests from them, decoding what is not
 * there yet in the background. Bytes enter through onDataReceived, which files a record under a
 * fresh serial and asks for its preview. A request first gets the best picture at hand, often the
 * placeholder, and a second imageReady follows once the decode has ended. Results find their
 * record by serial rather than by uid, so a rename keeps them and a replaced or dropped record
 * loses them. Receivers of imageReady may change the list, so code that emits must not trust a
 * record pointer afterwards.
 */
#include "graphics/imagemanager.h"

#include "common/log.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/floorplan.h"
#include "document/placemodel.h"
#include "graphics/floorplanimageloaderthread.h"

#include <QBuffer>
#include <QImageReader>
#include <QSet>
#include <QThread>

// Resources of a static library are registered by hand.
static void initImageManagerResources()
{
    // This macro must not be expanded inside a namespace, which is why the function stands outside
    // the one below.
    Q_INIT_RESOURCE(imagemanager);
}

namespace {
const QString KeyUid = QStringLiteral("uid");
const QString KeyData = QStringLiteral("data");
const QString KeyDataType = QStringLiteral("data_type");
const QString KeyOriginalSize = QStringLiteral("original_size");
const QString KeyImage = QStringLiteral("image");
const QString KeyPreview = QStringLiteral("preview_image");
// Identifies a record for the loaders working on it; a new one when the bytes are replaced.
const QString KeySerial = QStringLiteral("record_serial");

// The cast comes first so that the whole product is computed in 64 bits: 20000 by 30000 pixels
// take 2,400,000,000 bytes, more than an int holds. A null image gives 0.
qint64 pictureBytes(const QImage &image)
{
    return qint64(image.width()) * image.height() * 4;
}
}

ImageManager *ImageManager::m_instance = nullptr;
qint64 ImageManager::m_memoryBudget = ImageManager::MemoryBudgetBytes;

void ImageManager::setMemoryBudgetForTests(qint64 bytes)
{
    m_memoryBudget = bytes > 0 ? bytes : MemoryBudgetBytes;
}

ImageManager *ImageManager::getInstance()
{
    if (!m_instance)
        m_instance = new ImageManager();
    return m_instance;
}

// Clearing the pointer lets a later getInstance build a new, empty store. The memory budget is
// static and outlives the store.
void ImageManager::destroy()
{
    delete m_instance;
    m_instance = nullptr;
}

// m_running is the class's last member, so it is built after the pool it refers to and torn down
// before it.
ImageManager::ImageManager()
    : QObject(nullptr)
    , m_running(&m_pool, [this] { cancelLoaders(); }, RunningJobs::UntilProgramEnds)
{
    // Arguments of a queued signal are copied as meta types, so the enumeration is registered
    // under the name the signals spell out.
    qRegisterMetaType<ImageManager::ImageType>("ImageManager::ImageType");
    m_pool.setMaxThreadCount(qMax(1, QThread::idealThreadCount()));
    initDefaultImage();
    connect(DocumentsManager::Instance(), &DocumentsManager::CurrentDocumentChanged, this,
            &ImageManager::onCurrentDocumentChanged);
}

ImageManager::~ImageManager()
{
    // The results of the running decodes are queued to loaders that are deleted with the
    // store, so they go nowhere.
    cancelLoaders();
    // A running worker still uses its loader, so the loaders are deleted only after this wait.
    // They go before the members do, because each one's destroyed handler edits m_decoding.
    m_pool.waitForDone();
    qDeleteAll(findChildren<FloorplanImageLoaderThread *>());
}

// The loaders are marked before the queue is emptied, so one that a worker picks up in between is
// already cancelled. Emptying m_decoding lets a later request for the same picture start a decode
// again.
void ImageManager::cancelLoaders()
{
    const QList<FloorplanImageLoaderThread *> loaders = findChildren<FloorplanImageLoaderThread *>();
    for (FloorplanImageLoaderThread *loader : loaders)
        loader->cancel();
    m_pool.clear();
    m_decoding.clear();
}

void ImageManager::initDefaultImage()
{
    if (!m_defaultImage.isNull())
        return;
    initImageManagerResources();
    QImageReader reader(QStringLiteral(":/images/icon_noimage.png"));
    // Set before read(), so the icon comes out already scaled to fit the preview length.
    reader.setScaledSize(ImageLoaderThread::fitToLength(reader.size(), PreviewSideLength));
    m_defaultImage = reader.read();
    // The placeholder must not be null: it is what receivers get whenever there is no picture, and
    // a null image elsewhere means "not decoded".
    if (m_defaultImage.isNull()) {
        m_defaultImage = QImage(PreviewSideLength, 191, QImage::Format_RGB32);
        m_defaultImage.fill(Qt::lightGray);
    }
}

void ImageManager::waitForLoaders()
{
    m_pool.waitForDone();
}

const ImageManager::Record *ImageManager::findRecord(const QString &uid) const
{
    const int index = getRecordIndexByUID(uid);
    return index < 0 ? nullptr : &m_records.at(index);
}

// The pointer leads into m_records and holds only until a record is added or removed, which a
// receiver of an emitted signal may do.
ImageManager::Record *ImageManager::findRecord(const QString &uid)
{
    const int index = getRecordIndexByUID(uid);
    return index < 0 ? nullptr : &m_records[index];
}

// A linear search returning the first match. The index is short-lived, as removing an earlier
// record shifts it.
int ImageManager::getRecordIndexByUID(const QString &uid) const
{
    for (int i = 0; i < m_records.size(); ++i) {
        if (m_records.at(i).value(KeyUid).toString() == uid)
            return i;
    }
    return -1;
}

QSize ImageManager::getOriginalSize(const QString &uid) const
{
    const Record *record = findRecord(uid);
    // A record lacks this key when its size was given as 0 by 0 and the header gave 0 by 0 as
    // well.
    if (!record || !record->contains(KeyOriginalSize))
        return QSize(-1, -1);
    return record->value(KeyOriginalSize).toSize();
}

// Only looks: a null image means no record or no decoded picture, and no decode is started.
// onImageRequested does that.
QImage ImageManager::getImage(const QString &uid) const
{
    const Record *record = findRecord(uid);
    return record ? record->value(KeyImage).value<QImage>() : QImage();
}

QImage ImageManager::getPreviewImage(const QString &uid) const
{
    const Record *record = findRecord(uid);
    return record ? record->value(KeyPreview).value<QImage>() : QImage();
}

QString ImageManager::getDataType(const QString &uid) const
{
    const Record *record = findRecord(uid);
    return record ? record->value(KeyDataType).toString() : QString();
}

QByteArray ImageManager::getOriginalData(const QString &uid) const
{
    const Record *record = findRecord(uid);
    return record ? record->value(KeyData).toByteArray() : QByteArray();
}

// Changes this one entry and leaves the rest, the serial included. New picture bytes go through
// onDataReceived, which builds a whole new record.
bool ImageManager::updateRecordByUID(const QString &uid, const QString &key, const QVariant &value)
{
    Record *record = findRecord(uid);
    if (!record)
        return false;
    record->insert(key, value);
    return true;
}

void ImageManager::changeFloorPlanUID(const QString &oldUid, const QString &newUid)
{
    const int index = getRecordIndexByUID(oldUid);
    if (index < 0 || oldUid == newUid)
        return;
    // One record per uid: a record already filed under the new uid is superseded by the
    // renamed one, which carries the plan's own bytes.
    const int stale = getRecordIndexByUID(newUid);
    // The stale index is looked up before this line, since afterwards two records would answer to
    // newUid. The removal comes last because it can shift the renamed record: with index 3 and
    // stale 1, that record ends up at 2. Its serial is unchanged, so a decode under way still
    // reaches it.
    m_records[index].insert(KeyUid, newUid);
    if (stale >= 0)
        m_records.removeAt(stale);
}

qint64 ImageManager::memoryUsed() const
{
    qint64 used = 0;
    for (const Record &record : m_records) {
        const QImage image = record.value(KeyImage).value<QImage>();
        // The placeholder stored as a vector plan's full image is shared, not decoded, so it is
        // left out. A null image passes the test but adds 0.
        if (image != m_defaultImage)
            used += pictureBytes(image);
        const QImage preview = record.value(KeyPreview).value<QImage>();
        if (!preview.isNull())
            used += pictureBytes(preview);
    }
    return used;
}

// Judged by the declared data type, not by the bytes. Plans of these types are not handed to a
// loader; requests for them get the placeholder unless a picture has been stored.
bool ImageManager::isVector(const Record &record) const
{
    const QString type = record.value(KeyDataType).toString();
    return type.compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0
           || type.compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
}

QSize ImageManager::headerSize(const QByteArray &data)
{
    // QBuffer takes a pointer to a modifiable array; the copy shares its data with the original,
    // so no bytes are duplicated. An unreadable header gives (-1, -1).
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.size();
}

ImageManager::Record ImageManager::makeRecord(const QString &uid, const QByteArray &data, const QString &dataType,
                                              const QSize &originalSize)
{
    Record record;
    record.insert(KeyUid, uid);
    record.insert(KeyData, data);
    // A size of 0 by 0 means the sender did not know it, and the header is read instead. Any other
    // size is taken as given.
    if (originalSize.width() != 0 || originalSize.height() != 0) {
        record.insert(KeyOriginalSize, originalSize);
    } else {
        const QSize size = headerSize(data);
        if (size.width() != 0 || size.height() != 0)
            record.insert(KeyOriginalSize, size);
    }
    record.insert(KeyDataType, dataType);
    // If bytes filed as serial 7 are replaced, the new record gets a higher number, and a late
    // result for 7 matches nothing. Counting starts at 1, so the 0 read from a missing serial
    // matches no record.
    record.insert(KeySerial, m_nextSerial++);
    return record;
}

void ImageManager::onDataReceived(const QString &uid, const QByteArray &data, const QString &dataType,
                                  const QSize &originalSize)
{
    const int index = getRecordIndexByUID(uid);
    if (index >= 0) {
        const Record &existing = m_records.at(index);
        // The same bytes and type arriving again keep the decoded pictures and emit nothing.
        if (existing.value(KeyData).toByteArray() == data
            && existing.value(KeyDataType).toString() == dataType)
            return;
        // New bytes for a known plan (a replaced image): the old pictures are stale.
        m_records[index] = makeRecord(uid, data, dataType, originalSize);
    } else {
        m_records.append(makeRecord(uid, data, dataType, originalSize));
    }
    // The record was stored just above, so the lookup cannot fail. For a raster plan the
    // placeholder answer therefore goes out before dataReceived.
    if (!isVector(*findRecord(uid)))
        onImageRequested(uid, PreviewImage);
    emit dataReceived(uid);
}

// Works on an estimate, dropping full images from the front of the list until it fits. With a
// budget of 1000 million bytes, 900 million used and a new picture of 10000 by 10000 (400
// million), the estimate is 1300 million; dropping a first image of 12000 by 7500 (360 million)
// leaves 940 million and the loop stops. If nothing is left to drop, the decode goes ahead all the
// same.
void ImageManager::makeRoomFor(const QByteArray &data)
{
    const QSize size = headerSize(data);
    qint64 estimate = memoryUsed() + qint64(size.width()) * size.height() * 4;
    for (Record &record : m_records) {
        if (estimate <= m_memoryBudget)
            break;
        const QImage image = record.value(KeyImage).value<QImage>();
        // This counts pixels; the factor 4 is applied at the subtraction.
        const qint64 bytes = qint64(image.width()) * image.height();
        if (bytes > 0) {
            // The file's bytes stay in the record, so the next request for the full image decodes
            // it again.
            record.insert(KeyImage, QImage());
            estimate -= bytes * 4;
        }
    }
}

void ImageManager::startLoader(const Record &record, ImageType type)
{
    const QPair<quint64, int> decode(record.value(KeySerial).toULongLong(), type);
    // The requester has had its provisional answer and will get the running decode's result, as
    // imageReady goes to all receivers.
    if (m_decoding.contains(decode))
        return;
    m_decoding.insert(decode);
    // Being a child of the store is what lets cancelLoaders and the destructor find the loader.
    auto *loader = new FloorplanImageLoaderThread(record.value(KeyUid).toString(), type, this);
    loader->setRecordSerial(decode.first);
    // A cancelled decode ends without a result.
    connect(loader, &QObject::destroyed, this, [this, decode] { m_decoding.remove(decode); });
    // The uid carried by the signal is ignored because the record may have been renamed since; the
    // loader's serial decides.
    connect(loader, &FloorplanImageLoaderThread::floorplanImageLoaded, this,
            [this, loader](const QString &, ImageManager::ImageType, QImage image) {
                onLoaderResult(loader, image);
            });
    loader->setData(record.value(KeyData).toByteArray());
    if (type == PreviewImage)
        loader->setMaxSideLen(PreviewSideLength);
    // Started last, since a worker may take the loader up at once and needs its data, size limit
    // and connections in place.
    m_pool.start(loader);
}

void ImageManager::onImageRequested(const QString &uid, ImageManager::ImageType type)
{
    Record *record = findRecord(uid);
    if (!record) {
        // An unknown uid is answered as DefaultImage whatever was asked for, which tells the
        // receiver that no better picture will follow from this request.
        emit imageReady(uid, DefaultImage, m_defaultImage, QSize(-1, -1));
        return;
    }
    const QSize originalSize = getOriginalSize(uid);
    const bool vector = isVector(*record);

    switch (type) {
    case DefaultImage:
        emit imageReady(uid, DefaultImage, m_defaultImage, originalSize);
        break;
    case FullImage: {
        const QImage image = record->value(KeyImage).value<QImage>();
        if (!image.isNull()) {
            emit imageReady(uid, FullImage, image, originalSize);
            break;
        }
        const QImage preview = record->value(KeyPreview).value<QImage>();
        // Sent as FullImage although it holds the preview or the placeholder, so receivers must
        // expect a second FullImage for the same uid.
        emit imageReady(uid, FullImage, preview.isNull() ? m_defaultImage : preview, originalSize);
        // Receivers of the provisional answer may have changed the records.
        record = findRecord(uid);
        if (!record)
            break;
        if (vector) {
            // Storing the placeholder lets the next request be answered directly from the record.
            record->insert(KeyImage, m_defaultImage);
            break;
        }
        makeRoomFor(record->value(KeyData).toByteArray());
        startLoader(*record, FullImage);
        break;
    }
    case PreviewImage: {
        const QImage preview = record->value(KeyPreview).value<QImage>();
        if (!preview.isNull()) {
            emit imageReady(uid, PreviewImage, preview, originalSize);
        } else if (vector) {
            // Stored before the signal, because the record pointer may not survive it.
            record->insert(KeyPreview, m_defaultImage);
            emit imageReady(uid, PreviewImage, m_defaultImage, originalSize);
        } else {
            // Copied because receivers may drop or replace the record during the signal. The
            // decode then runs on the copy, and its result is discarded if the serial is gone.
            const Record copy = *record;
            emit imageReady(uid, PreviewImage, m_defaultImage, originalSize);
            startLoader(copy, PreviewImage);
        }
        break;
    }
    }
}

void ImageManager::onLoaderResult(FloorplanImageLoaderThread *loader, const QImage &image)
{
    // The record may have been renamed meanwhile, dropped, or given new bytes.
    const quint64 serial = loader->getRecordSerial();
    // Removed before the result is passed on, so a receiver that asks again from within imageReady
    // can start a new decode.
    m_decoding.remove(qMakePair(serial, int(loader->getType())));
    for (const Record &record : qAsConst(m_records)) {
        if (record.value(KeySerial).toULongLong() == serial) {
            onImageLoaded(record.value(KeyUid).toString(), loader->getType(), image);
            // Receivers may have changed m_records during the call, so the loop must not go on.
            return;
        }
    }
}

void ImageManager::onImageLoaded(const QString &uid, ImageManager::ImageType type, QImage image)
{
    Record *record = findRecord(uid);
    if (!record)
        return;
    const QSize originalSize = getOriginalSize(uid);
    // A null image is a failed decode. The answer keeps the requested type but carries the
    // placeholder, and nothing is stored, so a later request tries again.
    if (image.isNull()) {
        reportUnreadable(*record);
        emit imageReady(uid, type, m_defaultImage, originalSize);
        return;
    }
    if (type == PreviewImage) {
        // Stored before the signal so that a receiver calling getPreviewImage already finds it,
        // and so that the pointer is not used after it.
        record->insert(KeyPreview, image);
        emit imageReady(uid, PreviewImage, image, originalSize);
    } else if (type == FullImage) {
        record->insert(KeyImage, image);
        emit imageReady(uid, FullImage, image, originalSize);
    }
}

void ImageManager::reportUnreadable(const Record &record)
{
    const quint64 serial = record.value(KeySerial).toULongLong();
    // A failed preview and a failed full image of one record share a serial and give one message.
    // Replaced bytes have a new serial and can be reported again.
    if (m_reportedUnreadable.contains(serial))
        return;
    m_reportedUnreadable.insert(serial);
    // The plan's name, as the user knows it, when the plan is in the project shown.
    const QString uid = record.value(KeyUid).toString();
    QString name = uid;
    if (Document *document = DocumentsManager::Instance()->getCurrentDocument()) {
        const QList<FloorPlan *> plans = document->getPlaceModel()->getFloorPlans();
        for (const FloorPlan *plan : plans) {
            if (plan->getUID() == uid) {
                name = plan->getDisplayName();
                break;
            }
        }
    }
    Log::error(QStringLiteral("The picture of floor plan \"%1\" could not be read: its file is damaged or is "
                              "not a picture this program can show.")
                   .arg(name));
}

void ImageManager::retainFloorPlans(const QSet<QString> &uids)
{
    // Runs backwards so that a removal does not shift the records still to be checked.
    for (int i = m_records.size() - 1; i >= 0; --i) {
        const QString uid = m_records.at(i).value(KeyUid).toString();
        if (uid.isEmpty() || !uids.contains(uid))
            m_records.removeAt(i);
    }
}

void ImageManager::onCurrentDocumentChanged(Document *current, Document *previous)
{
    // With no current document the store is left alone, so closing a project does not by itself
    // drop its pictures; switching to another one does. A decode still running for a dropped
    // record ends without effect.
    if (!current || current == previous)
        return;
    QSet<QString> uids;
    const QList<FloorPlan *> plans = current->getPlaceModel()->getFloorPlans();
    for (const FloorPlan *plan : plans)
        uids.insert(plan->getUID());
    retainFloorPlans(uids);
}
