#pragma once

#include "document/iproperties.h"

#include <QList>
#include <QPoint>
#include <QRect>

// One planned area of location-service coverage on one area of a site: a circle ("0D"),
// a corridor polygon with a direction ribbon ("1D") or a polygon ("2D", inclusive or an
// exclusion). Everything stored or sent lives in the property bag; coordinates and lengths
// are integer millimetres in the area's model coordinates (y grows upwards).
class CoverageLayer : public IProperties
{
public:
    static const QString TypeName; // "Coverage layer"
    static const QString CollectionPath; // "api/location_service_coverage/"

    explicit CoverageLayer(IProperties *parent = nullptr);
    CoverageLayer(const CoverageLayer &other);
    CoverageLayer &operator=(const CoverageLayer &other);
    ~CoverageLayer() override;

    QString getItemPath() const override;
    QString getUpdatePath() const override;
    QString getCollectionPath() const override;
    QString getDeletePath() const override;
    QString getTypeName() const override;

    // Replaces the bag with the object and turns a legacy corridor "width" into "margin";
    // a layer read without margin gets the current default margin. Accepts any object.
    bool parse(const QJsonObject &json) override;
    // The bag with "geometry"."shape" derived from "type"; the insert form has no "uid".
    QJsonObject collect(IConnector::SendType type) const override;
    // Takes over only the other layer's "uid" (the server's answer to an insert).
    void set(const IProperties *other) override;

    QString getUID() const;
    QString getType() const;
    QString getAreaUID() const;

    bool hasRadius() const;
    int getRadius() const;
    void setRadius(int radiusMm);
    bool hasMargin() const;
    int getMargin() const;
    void setMargin(int marginMm);
    bool getExclusion() const;
    void setExclusion(bool exclusion);
    bool getInProcessFlag() const;
    void setInProcessFlag(bool inProcess);
    // A shape being drawn that has nothing fixed yet: a circle without its centre, a ribbon or
    // polygon whose only point is the one following the mouse. It is no work of the user's:
    // project files and auto-saves leave it out, and discarding it asks nothing.
    bool isOnlyStarted() const;

    QList<QPoint> getPositions() const;
    void setPositions(const QList<QPoint> &points);
    bool hasPositions() const;
    QList<QPoint> getRibbon() const;
    void setRibbon(const QList<QPoint> &points);
    bool hasRibbon() const;

    bool getSchedulePreview() const { return m_schedulePreview; }
    void setSchedulePreview(bool preview) { m_schedulePreview = preview; }

    // Shifts the vertices and the ribbon; radius and margin stay.
    void move(int dx, int dy);
    double getAngle() const;
    void setAngle(double angleDeg);
    static QList<QPoint> GetRibbonDefaultPos(const QList<QPoint> &points);
    // The extent of the layer in model orientation (y upwards, not normalised for the
    // scene): the circle's square for "0D", the vertices' bounding box otherwise.
    QRect getBoundRect() const;
    void insertVertex(int index, const QPoint &point);
    void updateVertex(int index, const QPoint &point);
    int minCountVertices() const;
    bool canDeleteVertices(int count) const;

    static int GetDefaultRadius();
    static void SetDefaultRadius(int radiusMm);
    static int GetDefaultMargin();
    static void SetDefaultMargin(int marginMm);
    static bool GetDefaultExclusion();
    static void SetDefaultExclusion(bool exclusion);
    static QString GetDefaultType();
    static void SetDefaultType(const QString &type);

private:
    QVariantMap geometry() const;
    void setGeometryValue(const QString &key, const QVariant &value);
    QList<QPoint> readPoints(const QString &key) const;
    void writePoints(const QString &key, const QList<QPoint> &points);
    // Refuses (with a logged warning) a point list holding an out-of-range coordinate.
    static bool acceptPoints(const QString &setter, const QList<QPoint> &points);

    // Whether the scene and the panel draw the schedule proposed for this layer; never
    // stored or sent.
    bool m_schedulePreview = false;

    static int m_defaultRadius;
    static int m_defaultMargin;
    static bool m_defaultExclusion;
    static QString m_defaultType;
};
