#pragma once

#include <QObject>
#include <QString>

class IProperties;
class QWidget;

// Lets the user attach an image file to a floor plan: the file's bytes and pixel size go
// into the plan's property bag.
class FloorplanUploadImageHandler : public QObject
{
    Q_OBJECT
public:
    static FloorplanUploadImageHandler *GetInstance();

    // The chosen file's path once its image is stored in the plan; empty when nothing was
    // attached.
    QString handleUploadFloorplan(IProperties *plan, QWidget *parent);

private:
    FloorplanUploadImageHandler() = default;
};
