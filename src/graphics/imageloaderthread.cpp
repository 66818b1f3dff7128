/*
 * Decodes image bytes with QImageReader, asking for a smaller picture after each failed attempt.
 * setData() and setMaxSideLen() write plain members that run() reads on the worker, so call them
 * before the object is handed to the pool; only m_pending and m_cancelled are atomic.
 */
#include "graphics/imageloaderthread.h"

#include <QBuffer>
#include <QImageReader>

#include <cmath>

ImageLoaderThread::ImageLoaderThread(QObject *parent)
    : QObject(parent)
{
    // The pool must not delete the object: its queued result still has to reach it.
    setAutoDelete(false);
    connect(this, &ImageLoaderThread::finished, this, &QObject::deleteLater);
}

ImageLoaderThread::~ImageLoaderThread() = default;

void ImageLoaderThread::setData(const QByteArray &data)
{
    m_data = data;
}

void ImageLoaderThread::setMaxSideLen(int length)
{
    m_maxSideLen = length;
}

void ImageLoaderThread::cancel()
{
    m_cancelled.store(true);
}

QSize ImageLoaderThread::fitToLength(const QSize &size, int length)
{
    if (length <= 0)
        return QSize(-1, -1);
    // 64 bits keep the products below from overflowing. For length 1000, 4000 by 3000 gives 1000
    // by 750, and 3000 by 4000 gives 750 by 1000, because 1333 exceeds the length.
    const qint64 width = size.width();
    const qint64 height = size.height();
    if (width == length || height == length || width == 0 || height == 0)
        return size;
    // Integer arithmetic: the fitted side is exactly the length, the other one truncated.
    if (height * length / width > length)
        return QSize(int(width * length / height), length);
    return QSize(length, int(height * length / width));
}

void ImageLoaderThread::run()
{
    if (m_pending.load() && !m_data.isEmpty() && !m_cancelled.load())
        loadImage();
    // Emitted even with no data or after a cancel, because the object's deletion hangs on it.
    emit finished();
}

void ImageLoaderThread::loadImage()
{
    QImage image;
    double scale = 0;
    int divisor = 1;
    while (image.isNull() && divisor <= 32) {
        if (m_cancelled.load())
            return;
        QBuffer buffer(&m_data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        const int width = size.width();
        const int height = size.height();

        QSize target = size;
        if (m_maxSideLen > 0) {
            target = fitToLength(size, m_maxSideLen);
            reader.setScaledSize(target);
        } else if (width > 0 && height > 0 && qint64(width) * height > MaxDecodedPixels) {
            // 40000 by 40000 is four times the limit, so the factor is 0.5 and the target 20000 by
            // 20000.
            const double shrink = std::sqrt(double(MaxDecodedPixels) / (double(width) * height));
            target = QSize(qMax(1, int(width * shrink)), qMax(1, int(height * shrink)));
            reader.setScaledSize(target);
        }

        scale = 1;
        if (divisor > 1 && target.width() > 0 && target.height() > 0) {
            // The area is divided and the sides keep their ratio: 4000 by 2000 with divisor 4
            // gives 2000 by 1000 and a scale of 2.
            const qint64 area = qint64(double(target.width()) * target.height() / divisor);
            const double aspect = double(target.width()) / target.height();
            const int newHeight = int(std::sqrt(area / aspect));
            const int newWidth = int(aspect * newHeight);
            if (width >= 0 && height >= 0)
                scale = newWidth ? width / newWidth : 0;
            reader.setScaledSize(QSize(newWidth, newHeight));
        }
        image = reader.read();
        buffer.close();
        divisor *= 2;
    }
    m_pending.store(false);
    // Checked again, as a cancel can arrive during read(). If every attempt failed, the image sent
    // is null.
    if (!m_cancelled.load())
        emit imageLoaded(image, scale);
}
