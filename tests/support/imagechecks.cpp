/*
 * Helpers that read widget pixels and compare images in device pixels, reporting a difference as
 * text fit for a test's failure message.
 */
#include "support/imagechecks.h"

#include <QBackingStore>
#include <QImage>
#include <qpa/qplatformbackingstore.h>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QWidget>
#include <QWindow>

// Only alpha counts, so a coloured pixel with alpha 0 is blank, and so is an empty image.
bool isBlank(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
        }
    }
    return true;
}

QImage shownImage(const QWidget &window)
{
    // The pixels of the window's backing store, all of them: the offscreen screen's grab gives
    // as many device pixels as the window has logical ones, a quarter of the window at a device
    // pixel ratio of 2.
    QBackingStore *store = window.window()->backingStore();
    QPlatformBackingStore *pixels = store ? store->handle() : nullptr;
    QPaintDevice *device = pixels ? pixels->paintDevice() : nullptr;
    if (window.isWindow() && device && device->devType() == QInternal::Image) {
        // A deep copy, so later painting in the window does not alter the result. The ratio is
        // then set to 1 to make one image unit one stored pixel.
        QImage shown = static_cast<const QImage *>(device)->copy();
        shown.setDevicePixelRatio(1);
        return shown;
    }
    // Used for child widgets and for stores not backed by an image; the widget needs a window
    // handle of its own here.
    return window.windowHandle()->screen()->grabWindow(window.winId()).toImage();
}

QString imageDifference(const QImage &a, const QImage &b, int tolerance)
{
    if (a.size() != b.size())
        return QStringLiteral("sizes %1x%2 and %3x%4").arg(a.width()).arg(a.height()).arg(b.width()).arg(b.height());
    // One common format lets images stored differently be compared, and makes each scan line
    // readable as an array of QRgb.
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    int most = 0;
    QRect around;
    for (int y = 0; y < left.height(); ++y) {
        const auto *l = reinterpret_cast<const QRgb *>(left.constScanLine(y));
        const auto *r = reinterpret_cast<const QRgb *>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            if (l[x] == r[x])
                continue;
            // The largest of the four channel differences decides, alpha included: differences of
            // 2, 0, 5 and 1 give 5, which a tolerance of 5 still accepts.
            const int by = qMax(qMax(qAbs(qRed(l[x]) - qRed(r[x])), qAbs(qGreen(l[x]) - qGreen(r[x]))),
                                qMax(qAbs(qBlue(l[x]) - qBlue(r[x])), qAbs(qAlpha(l[x]) - qAlpha(r[x]))));
            if (by <= tolerance)
                continue;
            ++count;
            around |= QRect(x, y, 1, 1);
            most = qMax(most, by);
        }
    }
    if (!count)
        return QString();
    // The arguments fill the placeholders by number, not by place in the text, so the largest
    // difference comes last although %6 stands second.
    return QStringLiteral("%1 pixels differ, by up to %6 in a channel, within (%2, %3) %4x%5")
        .arg(count)
        .arg(around.x())
        .arg(around.y())
        .arg(around.width())
        .arg(around.height())
        .arg(most);
}
