/*
 * Relabels the image decoded by the base loader with the floor plan uid and image type given at
 * construction, so one receiver can serve several loaders.
 */
#include "graphics/floorplanimageloaderthread.h"

FloorplanImageLoaderThread::FloorplanImageLoaderThread(const QString &uid, ImageManager::ImageType type,
                                                       QObject *parent)
    : ImageLoaderThread(parent)
    , m_uid(uid)
    , m_type(type)
{
    connect(this, &ImageLoaderThread::imageLoaded, this, &FloorplanImageLoaderThread::onImageLoaded);
}

void FloorplanImageLoaderThread::onImageLoaded(QImage image, double scale)
{
    Q_UNUSED(scale)
    emit floorplanImageLoaded(m_uid, m_type, image);
}
