#pragma once

#include "graphics/imageloaderthread.h"
#include "graphics/imagemanager.h"

#include <QString>

// A picture of one floor plan for the image store: remembers whose picture it decodes, and of
// which record, so that a result that arrives after the record was dropped or its bytes replaced
// can be recognised and discarded.
class FloorplanImageLoaderThread : public ImageLoaderThread
{
    Q_OBJECT
public:
    FloorplanImageLoaderThread(const QString &uid, ImageManager::ImageType type, QObject *parent = nullptr);

    QString getUID() const { return m_uid; }
    ImageManager::ImageType getType() const { return m_type; }
    void setRecordSerial(quint64 serial) { m_recordSerial = serial; }
    quint64 getRecordSerial() const { return m_recordSerial; }

signals:
    void floorplanImageLoaded(const QString &uid, ImageManager::ImageType type, QImage image);

public slots:
    void onImageLoaded(QImage image, double scale);

private:
    QString m_uid;
    ImageManager::ImageType m_type;
    quint64 m_recordSerial = 0;
};
