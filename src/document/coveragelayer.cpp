/*
 * Stores a coverage shape in the property bag, with its points, ribbon, radius and margin inside
 * one nested "geometry" map. Since that map is handed out by value, setters copy it, change a key
 * and store it back. Point edits such as moving, inserting or replacing a vertex read the whole
 * list and end in setPositions, where the coordinates are validated. parse brings older input to
 * the current form, and collect derives the wire's shape name from the type.
 */
#include "document/coveragelayer.h"

#include "document/plangeometry.h"
#include "document/ribbongeometry.h"

#include <QPolygon>

const QString CoverageLayer::TypeName = QStringLiteral("Coverage layer");
const QString CoverageLayer::CollectionPath = QStringLiteral("api/location_service_coverage/");

namespace {
const QString kUid = QStringLiteral("uid");
const QString kType = QStringLiteral("type");
const QString kAreaUid = QStringLiteral("sublocation_uid");
const QString kExclusion = QStringLiteral("exclusion");
const QString kInProcess = QStringLiteral("in_process");
const QString kGeometry = QStringLiteral("geometry");
const QString kPoints = QStringLiteral("points");
const QString kRadius = QStringLiteral("radius");
const QString kMargin = QStringLiteral("margin");
const QString kRibbon = QStringLiteral("ribbon");
const QString kShape = QStringLiteral("shape");
const QString kWidth = QStringLiteral("width");
}

// Program-wide defaults for lengths in millimetres; 3000 is 3 m.
int CoverageLayer::m_defaultRadius = 3000;
int CoverageLayer::m_defaultMargin = 3000;
bool CoverageLayer::m_defaultExclusion = false;
QString CoverageLayer::m_defaultType = QStringLiteral("2D");

CoverageLayer::CoverageLayer(IProperties *parent)
    : IProperties(parent)
{
}

// The schedule preview lives outside the property bag, so copying the base alone would lose it. A
// new data member needs the same line here and in the assignment operator.
CoverageLayer::CoverageLayer(const CoverageLayer &other)
    : IProperties(other)
    , m_schedulePreview(other.m_schedulePreview)
{
}

CoverageLayer &CoverageLayer::operator=(const CoverageLayer &other)
{
    IProperties::operator=(other);
    m_schedulePreview = other.m_schedulePreview;
    return *this;
}

CoverageLayer::~CoverageLayer() = default;

QString CoverageLayer::getItemPath() const
{
    return CollectionPath + getUID();
}

QString CoverageLayer::getUpdatePath() const
{
    return getItemPath();
}

QString CoverageLayer::getCollectionPath() const
{
    return CollectionPath;
}

QString CoverageLayer::getDeletePath() const
{
    return getItemPath();
}

QString CoverageLayer::getTypeName() const
{
    return TypeName;
}

// Guarantees a margin in the geometry afterwards, even for input that has no geometry at all, and
// removes the width. A margin that is present wins over a width.
bool CoverageLayer::parse(const QJsonObject &json)
{
    IProperties::parse(json);

    QVariantMap geo = geometry();
    if (geo.contains(kMargin)) {
        // The map is a copy, so it is stored back only if removing the width really changed it.
        if (geo.remove(kWidth) > 0)
            insert(kGeometry, geo);
        return true;
    }
    if (geo.contains(kWidth)) {
        // Older files give the full corridor width; the model keeps half of it.
        const int width = PlanGeometry::toMillimetres(geo.take(kWidth));
        // Integer division drops a half millimetre: a width of 5000 gives 2500, and so does 5001.
        geo.insert(kMargin, width / 2);
    } else {
        geo.insert(kMargin, m_defaultMargin);
    }
    insert(kGeometry, geo);
    return true;
}

// Starts from the base class's full dump and adjusts it, unlike a hand-picked list of keys; a new
// bag key can therefore reach the output without a change here.
QJsonObject CoverageLayer::collect(IConnector::SendType type) const
{
    QJsonObject json = IProperties::collect(type);
    if (type == IConnector::ServerInsert)
        json.remove(kUid);

    // The shape is written into the JSON copy and not into the bag, so it follows the type at the
    // time of sending. A type other than these three keeps whatever shape the geometry already
    // had.
    QJsonObject geo = json.value(kGeometry).toObject();
    const QString layerType = getType();
    if (layerType == QLatin1String("0D"))
        geo.insert(kShape, QStringLiteral("CIRCLE"));
    else if (layerType == QLatin1String("1D"))
        geo.insert(kShape, QStringLiteral("POLYLINE"));
    else if (layerType == QLatin1String("2D"))
        geo.insert(kShape, QStringLiteral("POLYGON"));
    json.insert(kGeometry, geo);
    return json;
}

// Takes over the UID alone and leaves geometry and settings as they are in this layer. Null is
// ignored.
void CoverageLayer::set(const IProperties *other)
{
    if (other)
        insert(kUid, other->value(kUid));
}

QString CoverageLayer::getUID() const
{
    return value(kUid).toString();
}

QString CoverageLayer::getType() const
{
    return value(kType).toString();
}

QString CoverageLayer::getAreaUID() const
{
    return value(kAreaUid).toString();
}

QVariantMap CoverageLayer::geometry() const
{
    return value(kGeometry).toMap();
}

// The read, change and store steps belong together: inserting into the map returned by geometry
// alone would alter a temporary copy.
void CoverageLayer::setGeometryValue(const QString &key, const QVariant &v)
{
    QVariantMap geo = geometry();
    geo.insert(key, v);
    insert(kGeometry, geo);
}

bool CoverageLayer::hasRadius() const
{
    return geometry().contains(kRadius);
}

int CoverageLayer::getRadius() const
{
    return PlanGeometry::toMillimetres(geometry().value(kRadius));
}

void CoverageLayer::setRadius(int radiusMm)
{
    setGeometryValue(kRadius, radiusMm);
}

// True after parse, which fills in a missing margin; a layer built in memory has none until
// setMargin.
bool CoverageLayer::hasMargin() const
{
    return geometry().contains(kMargin);
}

int CoverageLayer::getMargin() const
{
    return PlanGeometry::toMillimetres(geometry().value(kMargin));
}

void CoverageLayer::setMargin(int marginMm)
{
    setGeometryValue(kMargin, marginMm);
}

bool CoverageLayer::getExclusion() const
{
    return value(kExclusion).toBool();
}

void CoverageLayer::setExclusion(bool exclusion)
{
    insert(kExclusion, exclusion);
}

bool CoverageLayer::getInProcessFlag() const
{
    return value(kInProcess).toBool();
}

void CoverageLayer::setInProcessFlag(bool inProcess)
{
    // The key only exists while the shape is being drawn.
    if (inProcess)
        insert(kInProcess, true);
    else
        remove(kInProcess);
}

// Tells whether a drawing has too little to keep. A circle needs its centre, so 0 points is only
// started and 1 is not; for the other types a single point is still only started and 2 are enough.
// A layer that is not being drawn gives false, whatever its points.
bool CoverageLayer::isOnlyStarted() const
{
    if (!getInProcessFlag())
        return false;
    const int points = geometry().value(kPoints).toList().size();
    return getType() == QLatin1String("0D") ? points == 0 : points <= 1;
}

// Returns a detached list, so changes to it need a matching setter call. A missing key gives an
// empty list.
QList<QPoint> CoverageLayer::readPoints(const QString &key) const
{
    QList<QPoint> points;
    const QVariantList list = geometry().value(key).toList();
    points.reserve(list.size());
    for (const QVariant &entry : list) {
        const QVariantMap point = entry.toMap();
        points.append(QPoint(PlanGeometry::toMillimetres(point.value(QStringLiteral("x"))),
                             PlanGeometry::toMillimetres(point.value(QStringLiteral("y")))));
    }
    return points;
}

// Replaces the whole list under the key without checking it; the public setters call acceptPoints
// first.
void CoverageLayer::writePoints(const QString &key, const QList<QPoint> &points)
{
    QVariantList list;
    list.reserve(points.size());
    for (const QPoint &p : points)
        list.append(QVariantMap{{QStringLiteral("x"), p.x()}, {QStringLiteral("y"), p.y()}});
    setGeometryValue(key, list);
}

// Accepts or refuses the list as a whole. One bad point stops the check and is reported under the
// setter's name, so the caller stores nothing and the old points remain.
bool CoverageLayer::acceptPoints(const QString &setter, const QList<QPoint> &points)
{
    for (const QPoint &p : points) {
        if (!PlanGeometry::isValidPoint(p)) {
            // Reports the coordinate at fault: y if x is valid, otherwise x.
            PlanGeometry::warnRefused(setter, PlanGeometry::isValidCoordinate(p.x()) ? p.y() : p.x());
            return false;
        }
    }
    return true;
}

QList<QPoint> CoverageLayer::getPositions() const
{
    return readPoints(kPoints);
}

void CoverageLayer::setPositions(const QList<QPoint> &points)
{
    if (!acceptPoints(QStringLiteral("CoverageLayer::setPositions"), points))
        return;
    writePoints(kPoints, points);
}

bool CoverageLayer::hasPositions() const
{
    return !geometry().value(kPoints).toList().isEmpty();
}

QList<QPoint> CoverageLayer::getRibbon() const
{
    return readPoints(kRibbon);
}

void CoverageLayer::setRibbon(const QList<QPoint> &points)
{
    if (!acceptPoints(QStringLiteral("CoverageLayer::setRibbon"), points))
        return;
    writePoints(kRibbon, points);
}

// A ribbon is usable with exactly two points. getAngle and setAngle rely on this test before
// reading elements 0 and 1.
bool CoverageLayer::hasRibbon() const
{
    return geometry().value(kRibbon).toList().size() == 2;
}

// Shifts the points and the ribbon by the same offset, since they are stored separately and would
// drift apart otherwise. The sums go through addClamped because the setters refuse a whole list
// for one invalid coordinate.
void CoverageLayer::move(int dx, int dy)
{
    QList<QPoint> points = getPositions();
    for (QPoint &p : points)
        p = QPoint(PlanGeometry::addClamped(p.x(), dx), PlanGeometry::addClamped(p.y(), dy));
    setPositions(points);

    if (hasRibbon()) {
        QList<QPoint> ribbon = getRibbon();
        for (QPoint &p : ribbon)
            p = QPoint(PlanGeometry::addClamped(p.x(), dx), PlanGeometry::addClamped(p.y(), dy));
        setRibbon(ribbon);
    }
}

double CoverageLayer::getAngle() const
{
    if (!hasRibbon())
        return 0.0;
    const QList<QPoint> ribbon = getRibbon();
    return RibbonGeometry::angle(ribbon.at(0), ribbon.at(1));
}

// Turns the existing ribbon and does nothing without one, as there are no end points to rotate.
void CoverageLayer::setAngle(double angleDeg)
{
    if (!hasRibbon())
        return;
    const QList<QPoint> ribbon = getRibbon();
    setRibbon(RibbonGeometry::rotated(ribbon.at(0), ribbon.at(1), angleDeg));
}

QList<QPoint> CoverageLayer::GetRibbonDefaultPos(const QList<QPoint> &points)
{
    return RibbonGeometry::defaultRibbon(points);
}

// A circle is bounded by the square around its centre: centre (1000, 2000) with radius 500 gives
// left 500, top 1500 and a side of 1000. No points give an empty rectangle.
QRect CoverageLayer::getBoundRect() const
{
    const QList<QPoint> points = getPositions();
    if (getType() == QLatin1String("0D")) {
        if (points.isEmpty())
            return QRect(0, 0, 0, 0);
        // A radius read from a file is only clamped to the coordinate range, so keep the
        // square inside int.
        const qint64 r = qBound<qint64>(0, getRadius(), 500000000);
        const QPoint c = points.first();
        return QRect(PlanGeometry::addClamped(c.x(), -r), PlanGeometry::addClamped(c.y(), -r),
                     int(2 * r), int(2 * r));
    }
    if (points.isEmpty())
        return QRect(0, 0, 0, 0);
    // The margin is not included. QPolygon builds the rectangle from its corner points, so the
    // width counts both edges: x from 0 to 10 gives 11.
    return QPolygon(points.toVector()).boundingRect();
}

// The new vertex goes in front of the one at index; a negative index, or one at or past the end,
// appends it instead.
void CoverageLayer::insertVertex(int index, const QPoint &point)
{
    if (!acceptPoints(QStringLiteral("CoverageLayer::insertVertex"), {point}))
        return;
    QList<QPoint> points = getPositions();
    if (index >= 0 && index < points.size())
        points.insert(index, point);
    else
        points.append(point);
    setPositions(points);
}

void CoverageLayer::updateVertex(int index, const QPoint &point)
{
    if (!acceptPoints(QStringLiteral("CoverageLayer::updateVertex"), {point}))
        return;
    QList<QPoint> points = getPositions();
    // Unlike insertVertex, an index outside the list changes nothing.
    if (index < 0 || index >= points.size())
        return;
    points[index] = point;
    setPositions(points);
}

int CoverageLayer::minCountVertices() const
{
    const QString type = getType();
    if (type == QLatin1String("0D"))
        return 1;
    if (type == QLatin1String("1D") || type == QLatin1String("2D"))
        return 3;
    // An unknown type sets no minimum.
    return 0;
}

// Checks the count that would remain: a "2D" layer with 5 points may lose 2, but not 3.
bool CoverageLayer::canDeleteVertices(int count) const
{
    return getPositions().size() - count >= minCountVertices();
}

// These accessors neither check their argument nor touch existing layers. parse reads the margin
// default when a layer is loaded, so a later change does not alter the margin already stored
// there.
int CoverageLayer::GetDefaultRadius() { return m_defaultRadius; }
void CoverageLayer::SetDefaultRadius(int radiusMm) { m_defaultRadius = radiusMm; }
int CoverageLayer::GetDefaultMargin() { return m_defaultMargin; }
void CoverageLayer::SetDefaultMargin(int marginMm) { m_defaultMargin = marginMm; }
bool CoverageLayer::GetDefaultExclusion() { return m_defaultExclusion; }
void CoverageLayer::SetDefaultExclusion(bool exclusion) { m_defaultExclusion = exclusion; }
QString CoverageLayer::GetDefaultType() { return m_defaultType; }
void CoverageLayer::SetDefaultType(const QString &type) { m_defaultType = type; }
