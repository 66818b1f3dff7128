#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QRunnable>
#include <QSize>

#include <atomic>

// Decodes one picture from image file bytes on a worker of a thread pool. A decode that fails
// (usually for lack of memory) is retried with half the pixels each time, down to 1/32. The
// result leaves through imageLoaded, queued to the thread the object lives in; finished follows
// it, and the object deletes itself on finished.
class ImageLoaderThread : public QObject, public QRunnable
{
    Q_OBJECT
public:
    // A header that claims more pixels than this is not trusted with a full decode: the picture
    // is read scaled down to this many pixels.
    static constexpr qint64 MaxDecodedPixels = 400LL * 1000 * 1000;

    explicit ImageLoaderThread(QObject *parent = nullptr);
    ~ImageLoaderThread() override;

    void setData(const QByteArray &data);
    // The longer side of the decoded picture; 0 (the default) decodes at full size.
    void setMaxSideLen(int length);
    bool isPending() const { return m_pending.load(); }
    // Stops between attempts; the result is then not emitted.
    void cancel();

    void run() override;
    void loadImage();

    // Fits a size to the length L: when neither side already equals L, both sides are
    // multiplied by L / width, or by L / height when the height would exceed L, so that the
    // longer side becomes exactly L (small pictures grow). L <= 0 gives (-1, -1).
    static QSize fitToLength(const QSize &size, int length);

signals:
    void imageLoaded(QImage image, double scale);
    void finished();

private:
    QByteArray m_data;
    int m_maxSideLen = 0;
    std::atomic<bool> m_pending{true};
    std::atomic<bool> m_cancelled{false};
};
