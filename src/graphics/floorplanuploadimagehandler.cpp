#include "graphics/floorplanuploadimagehandler.h"

FloorplanUploadImageHandler *FloorplanUploadImageHandler::GetInstance()
{
    static FloorplanUploadImageHandler *instance = new FloorplanUploadImageHandler;
    return instance;
}

QString FloorplanUploadImageHandler::handleUploadFloorplan(IProperties *plan, QWidget *parent)
{
    Q_UNUSED(plan)
    Q_UNUSED(parent)
    return QString();
}
