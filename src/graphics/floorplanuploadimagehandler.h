#pragma once

#include <QObject>
#include <QString>

class IProperties;
class QWidget;

// Lets the user attach an image file to a floor plan: the file's bytes and pixel size go
// into the plan's property bag ("image_data", "height", "width", "size"). A file that cannot
// be read, is empty, is larger than MaxFileBytes or holds no image the readers recognise is
// refused with a message and leaves the plan as it was. One instance for the process.
class FloorplanUploadImageHandler : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 MaxFileBytes = 512LL * 1024 * 1024;

    static FloorplanUploadImageHandler *GetInstance();

    // Asks for the file (starting in the preference "image_dir", which then remembers the
    // chosen file's folder). The chosen file's path once its image is stored in the plan;
    // empty when nothing was attached. parent carries the chooser and the messages.
    QString handleUploadFloorplan(IProperties *plan, QWidget *parent);

private:
    FloorplanUploadImageHandler() = default;
};
