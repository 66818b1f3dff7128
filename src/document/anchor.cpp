/*
 * Keeps an anchor as a flat property bag and translates it to and from the server's nested JSON.
 * parse unpacks the position object into flat keys and stores the node summary; collect builds a
 * fresh object from chosen keys, so whatever else the bag holds stays local. set merges another
 * anchor's bag without losing local state. The remaining methods are typed views of single bag
 * keys or answers derived from them, apart from the default height, which is shared by the whole
 * program.
 */
#include "document/anchor.h"

#include "common/utils.h"
#include "document/datanode.h"

#include <QJsonArray>
#include <QObject>
#include <QRegularExpression>

#include <cmath>

namespace {
const QString kUid = QStringLiteral("uid");
const QString kName = QStringLiteral("name");
const QString kType = QStringLiteral("type");
const QString kLocked = QStringLiteral("locked");
const QString kLocX = QStringLiteral("loc_x");
const QString kLocY = QStringLiteral("loc_y");
const QString kLocZ = QStringLiteral("loc_z");
const QString kYaw = QStringLiteral("yaw");
const QString kSubLocation = QStringLiteral("sublocation_uid");
const QString kPosition = QStringLiteral("position");
const QString kShow = QStringLiteral("show");
const QString kBlocked = QStringLiteral("blocked");
const QString kSyncCfg = QStringLiteral("sync_cfg");
const QString kNode = QStringLiteral("node");
const QString kMac = QStringLiteral("mac_address");
const QString kNeighbor = QStringLiteral("neighbor");
const QString kResponsive = QStringLiteral("responsive");
const QString kAnchorsPath = QStringLiteral("api/anchors/");

// Whole millimetres for the wire; absent or non-numeric values give 0, and so do values
// beyond what a 64-bit count holds, with a warning naming the anchor and the field.
qint64 wholeMillimetres(const Anchor &anchor, const QString &key, const QString &field)
{
    const QVariant value = anchor.value(key);
    const double mm = value.toDouble();
    // The range is checked before rounding because converting a double that does not fit a 64-bit
    // integer is undefined. A stored 1234.6 is sent as 1235.
    if (fitsInt64(mm))
        return qRound64(mm);
    // An absent value becomes 0 silently; a warning is given when a value was present and could
    // not be written.
    if (!value.isNull() && value.isValid()) {
        warnOutOfRange(QStringLiteral("Anchor \"%1\" (%2)").arg(anchor.getName(), anchor.getUID()), field,
                       value.toString(), QStringLiteral("written as 0"));
    }
    return 0;
}

QJsonObject row(const QString &name, const QString &display, const QString &type)
{
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("display"), display},
                       {QStringLiteral("type"), type}};
}
} // namespace

// Shared by all anchors and changed through setDefaultZ; 2000 mm is 2 m.
double Anchor::m_zDefault = 2000.0;

Anchor::Anchor(IProperties *parent)
    : IProperties(parent)
{
}

Anchor::~Anchor() = default;

// The collection path already ends in a slash, so the UID is appended directly. Updates and
// deletions use this same path.
QString Anchor::getItemPath() const
{
    return kAnchorsPath + getUID();
}

QString Anchor::getUpdatePath() const
{
    return getItemPath();
}

QString Anchor::getCollectionPath() const
{
    return kAnchorsPath;
}

QString Anchor::getDeletePath() const
{
    return getItemPath();
}

QString Anchor::getTypeName() const
{
    return QStringLiteral("Anchor");
}

bool Anchor::parse(const QJsonObject &object)
{
    IProperties::parse(object);
    // take removes the nested object from the bag, so the flat keys below become the single copy
    // of the position and later edits cannot disagree with it. A position lacking a field stores
    // an invalid value under that key, which collect then sends as 0 for a number.
    const QVariantMap position = take(kPosition).toMap();
    insert(kLocX, position.value(QStringLiteral("x")));
    insert(kLocY, position.value(QStringLiteral("y")));
    insert(kLocZ, position.value(QStringLiteral("z")));
    insert(kYaw, position.value(QStringLiteral("yaw")));
    insert(kSubLocation, position.value(QStringLiteral("sl_uid")));
    const QJsonValue node = object.value(kNode);
    // Anything other than an object, such as null or a missing key, is replaced by an empty
    // object, so the summary of an earlier node does not survive.
    setNodeObject(node.isObject() ? node : QJsonValue(QJsonObject()));
    return true;
}

// Names each sent key explicitly instead of dumping the bag. A new persistent property therefore
// has to be added here as well as in parse if it is nested or renamed on the wire.
QJsonObject Anchor::collect(IConnector::SendType type) const
{
    QJsonObject object;
    // An insert carries no UID; the other send types do.
    if (type != IConnector::ServerInsert)
        object.insert(kUid, getUID());
    object.insert(kName, getName());
    object.insert(kType, getType());
    object.insert(kLocked, value(kLocked).toBool());
    // Rebuilds the nested object that parse took apart. The yaw goes through the same rounding as
    // the coordinates, so its fraction is lost on the wire.
    object.insert(kPosition, QJsonObject{
                                 {QStringLiteral("x"), wholeMillimetres(*this, kLocX, QStringLiteral("position x"))},
                                 {QStringLiteral("y"), wholeMillimetres(*this, kLocY, QStringLiteral("position y"))},
                                 {QStringLiteral("z"), wholeMillimetres(*this, kLocZ, QStringLiteral("position z"))},
                                 {QStringLiteral("yaw"), wholeMillimetres(*this, kYaw, QStringLiteral("position yaw"))},
                                 {QStringLiteral("sl_uid"), getSubLocationUID()},
                             });
    return object;
}

QJsonDocument Anchor::getPropertiesDocument() const
{
    // Built once, on the first call, and shared by all anchors afterwards. The translated "Area"
    // label therefore keeps the language that was active at that moment. The row names must equal
    // the bag keys they stand for.
    static const QJsonDocument tree = [] {
        QJsonObject type = row(kType, QStringLiteral("Type"), QStringLiteral("int"));
        // The type is changed through the anchor dialog only, which also fixes up what
        // depends on it.
        type.insert(QStringLiteral("readonly"), true);
        const QJsonObject coordinates{
            {QStringLiteral("display"), QStringLiteral("Coordinates:")},
            {QStringLiteral("readonly"), true},
            {QStringLiteral("children"),
             QJsonArray{row(kLocX, QStringLiteral("X (mm)"), QStringLiteral("real")),
                        row(kLocY, QStringLiteral("Y (mm)"), QStringLiteral("real")),
                        row(kLocZ, QStringLiteral("Z (mm)"), QStringLiteral("real"))}},
        };
        const QJsonObject root{
            {QStringLiteral("name"), QStringLiteral("Anchor")},
            {QStringLiteral("type"), QStringLiteral("root")},
            {QStringLiteral("children"),
             QJsonArray{row(kName, QStringLiteral("Name"), QStringLiteral("text")), type, coordinates,
                        row(kSubLocation, QObject::tr("Area"), QStringLiteral("string"))}},
        };
        return QJsonDocument(root);
    }();
    return tree;
}

// Works in three steps: save the local keys, let the base class take the other bag, then put the
// local keys back. The saving has to come first because the base call may overwrite them. The node
// summary is not among the saved keys.
void Anchor::set(const IProperties *other)
{
    // Keys that the server never sends back: the associated node's MAC, the location
    // service's sync role and slot, and display state of the floor plan.
    static const QStringList memoryOnly{kSyncCfg, kShow, kBlocked, kNeighbor};
    if (!other || other == this)
        return;
    const QString mac = value(kMac).toString();
    QHash<QString, QVariant> kept;
    for (const QString &key : memoryOnly) {
        if (IProperties::contains(key))
            kept.insert(key, value(key));
    }
    IProperties::set(other);
    // The MAC is restored unconditionally, so an anchor that had none ends up with an empty string
    // under this key, and a MAC from the other anchor is not adopted.
    insert(kMac, mac);
    for (const QString &key : memoryOnly) {
        if (kept.contains(key))
            insert(key, kept.value(key));
        else
            remove(key);
    }
}

const QHash<QString, QString> &Anchor::getTypes()
{
    static const QHash<QString, QString> types{
        {QStringLiteral("ANCHOR"), QObject::tr("Anchor")},
        {QStringLiteral("BRIDGE"), QObject::tr("Bridge")},
    };
    return types;
}

QString Anchor::GetDisplayType(const QString &type)
{
    // An unknown type has no entry and is shown as its raw key rather than as blank text.
    const QString text = getTypes().value(type);
    return text.isEmpty() ? type : text;
}

double Anchor::getDefaultZ()
{
    return m_zDefault;
}

void Anchor::setDefaultZ(double zMm)
{
    m_zDefault = zMm;
}

bool Anchor::hasSyncConfig() const
{
    return IProperties::contains(kSyncCfg);
}

// Gives an empty hash both when nothing is stored and when an empty configuration is;
// hasSyncConfig tells the two apart.
QHash<QString, QVariant> Anchor::getSyncConfig() const
{
    return value(kSyncCfg).toHash();
}

void Anchor::setSyncConfig(const QHash<QString, QVariant> &config)
{
    insert(kSyncCfg, config);
}

void Anchor::delSyncConfig()
{
    remove(kSyncCfg);
}

bool Anchor::setNodeObject(const QJsonValue &node)
{
    // The old flag must be read before the summary is replaced below. A change from false to true
    // returns true; true to true, or any change to false, returns false.
    const bool wasResponsive = value(kNode).toHash().value(kResponsive).toBool();
    QVariantHash summary = node.toObject().toVariantHash();
    const bool isResponsive = summary.value(kResponsive).toBool();
    // Upper case gives MACs one spelling for comparison. The key is written even when the node
    // reported none, so a stored summary is not empty; test for a particular key instead.
    summary.insert(kMac, summary.value(kMac).toString().toUpper());
    insert(kNode, summary);
    return isResponsive && !wasResponsive;
}

QVariant Anchor::getParameter(const QString &key)
{
    const DataNode *node = getChildNode();
    if (!node)
        return QVariant();
    return node->getParameters()->value(key);
}

// Children may be of other kinds, so the first one that really is a DataNode is taken; null when
// there is none.
DataNode *Anchor::getChildNode() const
{
    for (IProperties *child : getChildren()) {
        if (auto *node = dynamic_cast<DataNode *>(child))
            return node;
    }
    return nullptr;
}

QString Anchor::getGridCell() const
{
    // A cell code is capital letters then digits, standing alone or after a separator
    // that is neither a colon nor a word character; the last one in the name wins.
    static const QRegularExpression cell(QStringLiteral("^(.*[^:\\w])?([A-Z]+[0-9]+)([^:\\w].*)?$"));
    // The greedy first group pushes the match to the right: "B7 / C12" gives "C12". "Hall_B7"
    // gives nothing, because an underscore is a word character, and neither does "A1:B7", because
    // of the colon.
    const QRegularExpressionMatch match = cell.match(getName());
    return match.hasMatch() ? match.captured(2) : QString();
}

// A missing key means shown, so a fresh anchor appears without anything being stored.
bool Anchor::isShowInGraph() const
{
    return IProperties::contains(kShow) ? value(kShow).toBool() : true;
}

void Anchor::setShowInGraph(bool show)
{
    // Showing removes the key instead of storing true, which keeps the default state free of
    // entries. Hiding writes only when the anchor is not already hidden.
    if (show)
        remove(kShow);
    else if (!IProperties::contains(kShow) || value(kShow).toBool())
        insert(kShow, false);
}

bool Anchor::isInactive() const
{
    const QVariantHash node = value(kNode).toHash();
    // The flag has to be present and false. Without the contains test, an anchor with no node
    // would count as inactive, since a missing value converts to false.
    return node.contains(kResponsive) && !node.value(kResponsive).toBool();
}

QString Anchor::getUID() const
{
    return value(kUid).toString();
}

QString Anchor::getName() const
{
    return value(kName).toString();
}

QString Anchor::getType() const
{
    return value(kType).toString();
}

QString Anchor::getSubLocationUID() const
{
    return value(kSubLocation).toString();
}

QPointF Anchor::getPosition() const
{
    return QPointF(value(kLocX).toDouble(), value(kLocY).toDouble());
}

void Anchor::setUID(const QString &uid)
{
    insert(kUid, uid);
}

void Anchor::setName(const QString &name)
{
    insert(kName, name);
}

void Anchor::setType(const QString &type)
{
    insert(kType, type);
}

void Anchor::setSubLocationUID(const QString &uid)
{
    insert(kSubLocation, uid);
}
