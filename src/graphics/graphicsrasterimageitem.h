#pragma once

#include "graphics/graphicsimageitem.h"
#include "graphics/imagemanager.h"

#include <QImage>
#include <QSize>
#include <QString>

// The picture of the shown floor plan under every other item (kind RasterImageItemType). It
// knows its plan by uid only, since plans can be replaced while the picture is being
// fetched, and takes its picture from the image store: a provisional one first (the preview,
// or a transparent stand-in while nothing is decoded), the decoded one when it is ready.
//
// Outside the image edit mode the item is hidden and the scene's background draws its
// picture without a frame.
class GraphicsRasterImageItem : public GraphicsImageItem
{
    Q_OBJECT
public:
    // Asks the store for the picture at once; the store may answer before this returns.
    explicit GraphicsRasterImageItem(const QString &floorPlanUid, QGraphicsItem *parent = nullptr);

    enum { Type = RasterImageItemType };
    int type() const override { return Type; }

    const QImage &getImage() const override { return m_image; }
    void setImage(QImage image)
    {
        m_image = image;
        m_standIn = false;
    }
    // Fetches the picture of the plan again.
    void updateImage();

    void paintPicture(QPainter *painter, const QRectF &rect) override;

signals:
    void requestImage(const QString &uid, ImageManager::ImageType type);

public slots:
    // Takes a full picture of its own plan that differs from the one held; the store's
    // default picture stands for "nothing yet": the item takes the reported size and shows
    // nothing (its picture one transparent pixel).
    void onImageReceived(const QString &uid, ImageManager::ImageType type, QImage image, QSize size);
    // New bytes arrived for the plan: asks again.
    void onDataReceived(const QString &uid);

private:
    QImage m_image;
    // m_image stands in, transparent, for a picture not decoded yet.
    bool m_standIn = false;
};
