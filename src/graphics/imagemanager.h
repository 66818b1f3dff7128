#pragma once

#include "common/runningjobs.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <QVariant>

class Document;
class FloorplanImageLoaderThread;

// The process-wide store of floor-plan images, one record per floor-plan uid: the image file's
// bytes as they arrived, their data type, the pixel size, and two pictures decoded on demand on
// a bounded pool of worker threads (the full image and a preview whose longer side is 255
// pixels). Every answer leaves through imageReady; a requester never blocks.
//
// Decoded pictures are budgeted at 4 bytes per pixel against MemoryBudgetBytes: before a full
// image is decoded, full images of other records are dropped in arrival order; previews stay.
// Everything except the decoding runs on the GUI thread.
class ImageManager : public QObject
{
    Q_OBJECT
public:
    enum ImageType {
        DefaultImage = 0,
        FullImage = 1,
        PreviewImage = 2,
    };
    Q_ENUM(ImageType)

    static constexpr qint64 MemoryBudgetBytes = 1000LL * 1000 * 1000;
    static constexpr int PreviewSideLength = 255;

    static ImageManager *getInstance();
    // Cancels decodes not yet started, waits for running ones and deletes the store.
    static void destroy();

    QImage getDefaultImage() const { return m_defaultImage; }
    int getRecordIndexByUID(const QString &uid) const;
    // (-1, -1) when the uid has no record or the size could not be read.
    QSize getOriginalSize(const QString &uid) const;
    QImage getImage(const QString &uid) const;
    QImage getPreviewImage(const QString &uid) const;
    QString getDataType(const QString &uid) const;
    QByteArray getOriginalData(const QString &uid) const;
    bool updateRecordByUID(const QString &uid, const QString &key, const QVariant &value);
    void changeFloorPlanUID(const QString &oldUid, const QString &newUid);
    // Bytes held by decoded pictures, 4 per pixel.
    qint64 memoryUsed() const;
    int recordCount() const { return m_records.size(); }
    // Waits until every decode started so far has finished on its worker; the results are
    // still queued to the GUI thread.
    void waitForLoaders();
    // Test seam: a smaller budget for decoded pictures (0 restores MemoryBudgetBytes).
    static void setMemoryBudgetForTests(qint64 bytes);

public slots:
    void onDataReceived(const QString &uid, const QByteArray &data, const QString &dataType,
                        const QSize &originalSize);
    void onImageRequested(const QString &uid, ImageManager::ImageType type);
    void onImageLoaded(const QString &uid, ImageManager::ImageType type, QImage image);
    void onCurrentDocumentChanged(Document *current, Document *previous);

signals:
    void imageReady(const QString &uid, ImageManager::ImageType type, QImage image, QSize originalSize);
    void dataReceived(const QString &uid);

private:
    using Record = QHash<QString, QVariant>;

    ImageManager();
    ~ImageManager() override;

    void initDefaultImage();
    const Record *findRecord(const QString &uid) const;
    Record *findRecord(const QString &uid);
    bool isVector(const Record &record) const;
    static QSize headerSize(const QByteArray &data);
    Record makeRecord(const QString &uid, const QByteArray &data, const QString &dataType,
                      const QSize &originalSize);
    void makeRoomFor(const QByteArray &data);
    void startLoader(const Record &record, ImageType type);
    void onLoaderResult(FloorplanImageLoaderThread *loader, const QImage &image);
    // Drops the decodes not started; running ones stop at their next attempt, their results
    // going nowhere.
    void cancelLoaders();
    void retainFloorPlans(const QSet<QString> &uids);
    void reportUnreadable(const Record &record);

    static ImageManager *m_instance;
    static qint64 m_memoryBudget;
    QList<Record> m_records;
    QImage m_defaultImage;
    QThreadPool m_pool;
    quint64 m_nextSerial = 1;
    // The decodes under way, by record serial and kind: a picture asked for again while it is
    // being decoded comes from the decode already running.
    QSet<QPair<quint64, int>> m_decoding;
    // Records whose bytes failed to decode and were reported, by serial: one error per file.
    QSet<quint64> m_reportedUnreadable;
    // The decodes are known to RunningJobs: the program's end drops those not started and
    // stops the running ones at their next attempt.
    RunningJobs::Registration m_running;
};

Q_DECLARE_METATYPE(ImageManager::ImageType)
