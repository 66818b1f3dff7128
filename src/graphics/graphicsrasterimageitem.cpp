#include "graphics/graphicsrasterimageitem.h"

#include "common/log.h"
#include "graphics/graphicsscene.h"

#include <QPainter>

GraphicsRasterImageItem::GraphicsRasterImageItem(const QString &floorPlanUid, QGraphicsItem *parent)
    : GraphicsImageItem(floorPlanUid, parent)
{
    ImageManager *store = ImageManager::getInstance();
    connect(this, &GraphicsRasterImageItem::requestImage, store, &ImageManager::onImageRequested);
    connect(store, &ImageManager::imageReady, this, &GraphicsRasterImageItem::onImageReceived);
    connect(store, &ImageManager::dataReceived, this, &GraphicsRasterImageItem::onDataReceived);
    updateImage();
}

void GraphicsRasterImageItem::updateImage()
{
    emit requestImage(floorPlanUID(), ImageManager::FullImage);
}

void GraphicsRasterImageItem::onDataReceived(const QString &uid)
{
    if (uid == floorPlanUID())
        emit requestImage(uid, ImageManager::FullImage);
}

void GraphicsRasterImageItem::onImageReceived(const QString &uid, ImageManager::ImageType type, QImage image,
                                              QSize size)
{
    if (type != ImageManager::FullImage || uid != floorPlanUID() || image.isNull() || image == m_image)
        return;

    const QSize shown = size.width() >= 1 && size.height() >= 1 ? size : image.size();
    const bool standIn = image == ImageManager::getInstance()->getDefaultImage();
    // Asked again while the picture is decoded: the stand-in already shows this extent.
    if (standIn && m_standIn && width() == shown.width() && height() == shown.height())
        return;
    // The scene's rectangle reads every marker: it is fitted again when the picture's extent
    // changed, not when the decoded picture takes the place of its stand-in.
    const bool resized = width() != shown.width() || height() != shown.height();
    setWidth(shown.width());
    setHeight(shown.height());

    if (standIn) {
        // Nothing to show yet: one transparent pixel stands for the picture's whole extent.
        // Filling a picture's worth of pixels would hold the window as long as a decode.
        m_image = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        m_image.fill(Qt::transparent);
        m_standIn = true;
    } else {
        m_image = image;
        m_standIn = false;
        Log::log(LogMessage,
                 QStringLiteral("Image Manager memory usage (MB): %1")
                     .arg(ImageManager::getInstance()->memoryUsed() / 1000000),
                 QStringLiteral("onImageReceived"));
    }

    if (auto *canvas = qobject_cast<GraphicsScene *>(scene())) {
        if (resized)
            canvas->setSceneRect(canvas->calcSceneRect());
        // Outside the image edit mode the picture is the scene's background.
        canvas->update();
    } else {
        update();
    }
}

void GraphicsRasterImageItem::paintPicture(QPainter *painter, const QRectF &rect)
{
    if (QGraphicsScene *canvas = scene()) {
        // Smoothing a picture that follows the mouse makes dragging it sluggish.
        painter->setRenderHint(QPainter::Antialiasing, canvas->mouseGrabberItem() != this);
    }
    if (!m_standIn)
        painter->drawImage(rect, m_image, QRectF(0, 0, m_image.width(), m_image.height()));
    if (isVisible())
        GraphicsImageItem::paintPicture(painter, rect);
}
