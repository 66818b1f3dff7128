/*
 * Keeps a floor plan as a hash of named values and converts it to and from JSON. parse fills the
 * hash, and collect writes it out in the form the kind of send asks for, with the image bytes
 * either left out or encoded. archiveName works out a free member name for the picture, checkUrl
 * stores that name as the url, and imageEntry tells where to find the picture again. The getters
 * and setters share the same hash keys, so values read from JSON and values set in code are
 * treated alike.
 */
#include "document/floorplan.h"

#include "common/utils.h"
#include "document/propertiestree.h"
#include "document/sublocation.h"

#include <QObject>

const char *const FloorPlan::CollectionPath = "api/floorplans/";
const char *const FloorPlan::TypeName = "Floorplan";
const char *const FloorPlan::ImageFolder = "uploads/floorplan/image";

namespace {
const QString kScaleLine = QStringLiteral("scale_line");

// QLineF has no JSON form of its own; the project file keeps the measuring line as an
// object so that a saved plan does not lose it.
QJsonObject lineToJson(const QLineF &line)
{
    return QJsonObject{{QStringLiteral("x1"), line.x1()},
                       {QStringLiteral("y1"), line.y1()},
                       {QStringLiteral("x2"), line.x2()},
                       {QStringLiteral("y2"), line.y2()}};
}

// A missing or non-numeric coordinate reads as 0, so an empty object gives a line of zero length
// at the origin.
QLineF lineFromJson(const QJsonObject &object)
{
    return QLineF(object.value(QStringLiteral("x1")).toDouble(), object.value(QStringLiteral("y1")).toDouble(),
                  object.value(QStringLiteral("x2")).toDouble(), object.value(QStringLiteral("y2")).toDouble());
}

// A member name must stay one plain name inside the image folder.
QString withoutSeparators(QString text)
{
    text.remove(QLatin1Char('/'));
    text.remove(QLatin1Char('\\'));
    return text;
}
}

FloorPlan::FloorPlan(IProperties *parent)
    : IProperties(parent)
{
    // Holds until parse, which replaces the whole hash: a parsed object without this key leaves
    // the plan without a stored scale.
    insert(QStringLiteral("image_scale"), DefaultImageScale);
}

FloorPlan *FloorPlan::createItem(SubLocation *area)
{
    // This makes the area the parent, but the plan joins the area's floor-plan list only through
    // appendFloorPlan. A null area gives a plan without a parent and with an empty area uid.
    auto *plan = new FloorPlan(area);
    plan->setUID(createNewUID());
    plan->setAreaUID(area ? area->getUID() : QString());
    return plan;
}

QString FloorPlan::getItemPath() const
{
    return QLatin1String(CollectionPath) + getUID();
}

QString FloorPlan::getUpdatePath() const
{
    return getItemPath();
}

QString FloorPlan::getCollectionPath() const
{
    return QLatin1String(CollectionPath);
}

QString FloorPlan::getDeletePath() const
{
    return getItemPath();
}

QString FloorPlan::getTypeName() const
{
    return QLatin1String(TypeName);
}

bool FloorPlan::parse(const QJsonObject &object)
{
    // Must come first: it replaces the whole hash, so image bytes or other values set before
    // parsing are gone unless the object holds them.
    IProperties::parse(object);

    const QJsonValue line = object.value(kScaleLine);
    // The base parse leaves a JSON object here as a generic map, which getScaleLine could not read
    // as a line, so it is rebuilt as a QLineF.
    if (line.isObject())
        insert(kScaleLine, lineFromJson(line.toObject()));

    const QString url = getUrl();
    // For "uploads/floorplan/image/plan.png" the last slash is at 23 and mid(24) gives "plan.png";
    // without a slash -1 + 1 = 0 keeps the whole url. This overrides a "filename" in the object.
    setFilename(url.mid(url.lastIndexOf(QLatin1Char('/')) + 1));
    if (getDisplayName().isEmpty())
        setDisplayName(getFileName());
    return true;
}

QJsonObject FloorPlan::collect(IConnector::SendType type) const
{
    // Drop the image bytes before converting: they never travel in the JSON forms except
    // as the Base64 "file" below, and converting them first would cost a copy.
    QVariantHash bag = *this;
    bag.remove(QStringLiteral("id"));
    bag.remove(QStringLiteral("location_id"));
    bag.remove(QStringLiteral("image_data"));
    bag.remove(QStringLiteral("alt_image_data"));

    // Qt turns a QLineF into null. The server takes the measuring line that way, but the
    // project file keeps it as an object.
    QJsonObject json = QJsonObject::fromVariantHash(bag);
    if (type == IConnector::ProjectFile) {
        const QVariant line = bag.value(kScaleLine);
        // A null left in the hash by parse is not a QLineF and stays null, instead of becoming a
        // line of zeros.
        if (line.userType() == QMetaType::QLineF)
            json.insert(kScaleLine, lineToJson(line.toLineF()));
        // The project form ends here, so it has neither an "image" member nor Base64 bytes.
        return json;
    }

    QJsonObject image{{QStringLiteral("original_filename"), getFileName()}};
    const QByteArray bytes = getImageData();
    if (!bytes.isEmpty())
        image.insert(QStringLiteral("file"), QString::fromLatin1(bytes.toBase64()));
    json.insert(QStringLiteral("image"), image);
    // Only the insert form goes without the uid; other server forms keep it.
    if (type == IConnector::ServerInsert)
        json.remove(QStringLiteral("uid"));
    return json;
}

QJsonDocument FloorPlan::getPropertiesDocument() const
{
    // Built once, at the first call, so the labels keep the language in use at that moment.
    static const QJsonDocument document = [] {
        const QString text = QStringLiteral("text");
        const QString real = QStringLiteral("real");
        return PropertiesTree::document(QLatin1String(TypeName), QJsonArray{
            PropertiesTree::row(QObject::tr("Display name"), QStringLiteral("display_name"), text),
            PropertiesTree::row(QObject::tr("File"), QStringLiteral("filename"), text),
            PropertiesTree::row(QObject::tr("Scale"), QStringLiteral("image_scale"), real,
                                QLatin1String(PropertiesTree::ScaleEditor)),
            PropertiesTree::group(QObject::tr("Image") + QLatin1Char(':'), QJsonArray{
                PropertiesTree::row(QObject::tr("Offset X (pixels)"), QStringLiteral("image_offset_x"), real),
                PropertiesTree::row(QObject::tr("Offset Y (pixels)"), QStringLiteral("image_offset_y"), real),
                PropertiesTree::row(QObject::tr("Rotation (degrees)"), QStringLiteral("image_rotation"), real),
            }),
        });
    }();
    return document;
}

void FloorPlan::set(const IProperties *other)
{
    if (!other)
        return;
    // Both keys are overwritten even when the other record lacks them, after which getUID and
    // getUrl give empty strings. Pass a record that holds both.
    insert(QStringLiteral("uid"), other->value(QStringLiteral("uid")));
    insert(QStringLiteral("url"), other->value(QStringLiteral("url")));
}

const QString FloorPlan::ImageEntryKey = QStringLiteral("image_entry");

QString FloorPlan::imageEntry() const
{
    const QString entry = getString(ImageEntryKey, QString());
    return entry.isEmpty() ? getUrl() : entry;
}

QString FloorPlan::checkUrl(const QSet<QString> &usedNames)
{
    // The name is worked out before the url changes, because archiveName may read the old url. The
    // caller must add the result to usedNames before naming the next plan, or two plans could get
    // the same member.
    const QString name = archiveName(usedNames);
    setUrl(name);
    return name;
}

QString FloorPlan::archiveName(const QSet<QString> &usedNames) const
{
    const QVariant data = value(QStringLiteral("image_data"));
    // Tests for null, not for empty: an empty but non-null array still gets a name, though collect
    // sends no "file" for it.
    if (!data.isValid() || data.toByteArray().isNull())
        return QString();

    // A plan made here may not have its file name yet: its url's last part stands in, as a
    // plan read from a file takes it.
    QString fileName = getFileName();
    if (fileName.isEmpty()) {
        const QString url = getUrl();
        fileName = url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
    }
    // Splits at the first dot, not the last: "plan.v2.png" gives base "plan" and suffix "v2.png",
    // so its second copy becomes "plan (2).v2.png".
    const int dot = fileName.indexOf(QLatin1Char('.'));
    QString base = dot < 0 ? fileName : fileName.left(dot);
    QString suffix = dot < 0 ? QString() : fileName.mid(dot + 1);
    if (base.isEmpty())
        base = QStringLiteral("undefined");
    base = withoutSeparators(base);
    // A base made only of separators is empty by now: "/.png" falls back to the uid, cleaned the
    // same way, and then to "undefined".
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String("..")) {
        base = withoutSeparators(getUID());
        if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
            base = QStringLiteral("undefined");
    }
    suffix = withoutSeparators(suffix);
    if (suffix.isEmpty())
        suffix = QStringLiteral("png");

    const QString folder = QLatin1String(ImageFolder);
    // The multi-argument arg() fills the places in one pass, so a "%1" inside a file name stays as
    // it is.
    QString candidate = QStringLiteral("%1/%2.%3").arg(folder, base, suffix);
    // Counts on past 999 when needed: the name becomes an archive member and must not
    // overwrite another plan's image.
    for (qint64 counter = 2; usedNames.contains(candidate); ++counter)
        candidate = QStringLiteral("%1/%2 (%3).%4").arg(folder, base, QString::number(counter), suffix);
    return candidate;
}

QByteArray FloorPlan::getImageData() const
{
    return value(QStringLiteral("image_data")).toByteArray();
}

void FloorPlan::setImageData(const QByteArray &data)
{
    insert(QStringLiteral("image_data"), data);
}

void FloorPlan::setDataType(const QString &type)
{
    insert(QStringLiteral("data_type"), type);
}

int FloorPlan::getWidth() const
{
    // The default applies only when the key is missing; a stored value that is not a number gives
    // 0.
    return getInt(QStringLiteral("width"), 1000);
}

int FloorPlan::getHeight() const
{
    return getInt(QStringLiteral("height"), 1000);
}

void FloorPlan::setScaleLine(const QLineF &line)
{
    insert(kScaleLine, line);
}

QLineF FloorPlan::getScaleLine() const
{
    return value(kScaleLine).toLineF();
}

void FloorPlan::setImageScale(double scale)
{
    insert(QStringLiteral("image_scale"), scale);
}

void FloorPlan::setImageOffsetX(double pixels)
{
    insert(QStringLiteral("image_offset_x"), pixels);
}

void FloorPlan::setImageOffsetY(double pixels)
{
    insert(QStringLiteral("image_offset_y"), pixels);
}

QString FloorPlan::getUID() const
{
    return getString(QStringLiteral("uid"), QString());
}

void FloorPlan::setUID(const QString &uid)
{
    insert(QStringLiteral("uid"), uid);
}

QString FloorPlan::getUrl() const
{
    return getString(QStringLiteral("url"), QString());
}

void FloorPlan::setUrl(const QString &url)
{
    insert(QStringLiteral("url"), url);
}

QString FloorPlan::getFileName() const
{
    return getString(QStringLiteral("filename"), QString());
}

void FloorPlan::setFilename(const QString &name)
{
    insert(QStringLiteral("filename"), name);
}

QString FloorPlan::getDisplayName() const
{
    return getString(QStringLiteral("display_name"), QString());
}

void FloorPlan::setDisplayName(const QString &name)
{
    insert(QStringLiteral("display_name"), name);
}

QString FloorPlan::getSubLocationUID() const
{
    return getString(QStringLiteral("sublocation_uid"), QString());
}

// Changes only the stored uid. The parent link and the area's list are the work of
// appendFloorPlan, which in turn leaves this key alone.
void FloorPlan::setAreaUID(const QString &uid)
{
    insert(QStringLiteral("sublocation_uid"), uid);
}
