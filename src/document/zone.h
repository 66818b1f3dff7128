#pragma once

#include "document/iproperties.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QString>

// A geofence: a polygon on an area (vertices in the area's millimetres, drawing order) of
// type keep-in, keep-out or information. A dynamic zone travels with a trackable and has
// no polygon of its own.
class Zone : public IProperties
{
public:
    Zone();

    // Type key ("keep_in", "keep_out", "information") to its display text.
    static const QHash<QString, QString> &getTypes();
    // The number the wire form gives a type key; 1 for any other key.
    static int typeId(const QString &typeName);

    QString getItemPath() const override;
    QString getUpdatePath() const override;
    QString getCollectionPath() const override;
    QString getDeletePath() const override;
    QString getTypeName() const override;

    // Takes the whole object and reads the polygon from "zone_geometry", or from one of
    // the two older point forms; the point keys do not stay in the bag.
    bool parse(const QJsonObject &object) override;
    // The same object for the project file, the server update and the server insert.
    QJsonObject collect(IConnector::SendType type) const override;
    // Takes over another zone: bag, flags, errors and a copy of its points.
    void set(const IProperties *other) override;

    QString getUID() const;
    void setUID(const QString &uid);
    QString getName() const;
    void setName(const QString &name);
    QString getSubLocationUID() const;
    void setAreaUID(const QString &uid);
    QString getZoneTypeName() const;
    void setZoneTypeName(const QString &typeName);
    bool isDynamic() const;

    const QList<QPointF> &getPoints() const { return m_points; }
    void setPoints(const QList<QPointF> &points) { m_points = points; }

    static const char *const CollectionPath;
    static const char *const TypeName;

private:
    QList<QPointF> m_points;
};
