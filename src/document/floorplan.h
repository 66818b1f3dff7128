#pragma once

#include "document/iproperties.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineF>
#include <QSet>
#include <QString>

class SubLocation;

// The picture of one area: the encoded image file ("image_data") and how the area's canvas
// places it (scale, offsets in image pixels, rotation in degrees), with a display name and
// the address of the image bytes ("url": the picked file, the member of the project file,
// or the server's address, depending on where the plan came from last).
class FloorPlan : public IProperties
{
public:
    explicit FloorPlan(IProperties *parent = nullptr);

    // A plan of the area with a fresh uid; not put into the area's list.
    static FloorPlan *createItem(SubLocation *area);

    QString getItemPath() const override;
    QString getUpdatePath() const override;
    QString getCollectionPath() const override;
    QString getDeletePath() const override;
    QString getTypeName() const override;

    bool parse(const QJsonObject &object) override;
    QJsonObject collect(IConnector::SendType type) const override;
    QJsonDocument getPropertiesDocument() const override;
    // Takes over only the identity the server assigned: "uid" and "url".
    void set(const IProperties *other) override;

    // Names the image's member of the project file: a plain file name under
    // "uploads/floorplan/image/" that is not in usedNames. Stores it as "url" and returns
    // it; a plan without image bytes gets an empty "url".
    QString checkUrl(const QSet<QString> &usedNames);
    // The name checkUrl would give, without storing it; empty without image bytes.
    QString archiveName(const QSet<QString> &usedNames) const;
    // The key under which a crash copy names the archive entry of the plan's picture, leaving
    // "url" as the plan has it (the server's address, or the path it was loaded from).
    static const QString ImageEntryKey;
    // The archive entry of the picture in the file the plan was read from: ImageEntryKey's
    // value when the plan has one, else "url".
    QString imageEntry() const;

    QByteArray getImageData() const;
    void setImageData(const QByteArray &data);
    void setDataType(const QString &type);
    int getWidth() const;
    int getHeight() const;
    void setScaleLine(const QLineF &line);
    QLineF getScaleLine() const;
    void setImageScale(double scale);
    void setImageOffsetX(double pixels);
    void setImageOffsetY(double pixels);

    QString getUID() const;
    void setUID(const QString &uid);
    QString getUrl() const;
    void setUrl(const QString &url);
    QString getFileName() const;
    void setFilename(const QString &name);
    QString getDisplayName() const;
    void setDisplayName(const QString &name);
    QString getSubLocationUID() const;
    void setAreaUID(const QString &uid);

    static const char *const CollectionPath;
    static const char *const TypeName;
    static const char *const ImageFolder;
    static constexpr double DefaultImageScale = 0.1;
};
