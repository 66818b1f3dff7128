/*
 * Reads single settings out of the record of parameters that a radio node reports. Each getter
 * fetches the stored variant by name, lets jsonValue bring it to one JSON form and picks out the
 * member it needs. Missing or unexpected data gives an empty, zero, false or invalid result
 * instead of an error.
 */
#include "document/nodeparameters.h"

#include <QJsonArray>
#include <QObject>

NodeParameters::NodeParameters(IProperties *parent)
    : IProperties(parent)
{
}

NodeParameters::~NodeParameters() = default;

QJsonValue NodeParameters::jsonValue(const QVariant &value)
{
    // The three JSON types are unwrapped by hand and everything else goes through fromVariant, so
    // a stored 5 and a stored QJsonValue of 5 read the same afterwards.
    switch (value.userType()) {
    case QMetaType::QJsonValue:
        return value.value<QJsonValue>();
    case QMetaType::QJsonObject:
        return value.value<QJsonObject>();
    case QMetaType::QJsonArray:
        return value.value<QJsonArray>();
    default:
        return QJsonValue::fromVariant(value);
    }
}

QVariantHash NodeParameters::toHash(const QVariant &value)
{
    const QJsonValue json = jsonValue(value);
    return json.isObject() ? json.toObject().toVariantHash() : QVariantHash();
}

bool NodeParameters::isRouter() const
{
    // The one member converted as the whole record would convert it.
    const QJsonValue config = jsonValue(value(QStringLiteral("nwk_cfg")));
    return config.isObject() && config.toObject().value(QStringLiteral("router")).toVariant().toBool();
}

int NodeParameters::superFrame(const QString &shortAddress) const
{
    return superFrame(shortAddress, toHash(value(QStringLiteral("sf"))));
}

int NodeParameters::superFrame(const QString &shortAddress, const QHash<QString, QVariant> &sf)
{
    // A missing "sfd" also reads as 0 and so counts as no superframe.
    if (sf.value(QStringLiteral("sfd")).toInt() == 0)
        return 0;
    const QString address = sf.value(QStringLiteral("addr")).toString().toUpper();
    // "0000" is the unassigned address: the node has a superframe duration but no master.
    if (address.isEmpty() || address == QLatin1String("0000"))
        return 0;
    // With "addr" stored as "1a2b", upper-cased above, the node "1A2B" gets 2 and the node "3C4D"
    // gets 1.
    return address == shortAddress ? 2 : 1;
}

QVariant NodeParameters::batPercent() const
{
    const QVariant bat = value(QStringLiteral("bat"));
    const QJsonValue json = jsonValue(bat);
    if (!json.isObject())
        return QVariant();
    const QJsonValue percent = json.toObject().value(QStringLiteral("pr"));
    return percent.isUndefined() ? QVariant() : percent.toVariant();
}

QString NodeParameters::swVersion() const
{
    const QJsonValue json = jsonValue(value(QStringLiteral("fw_str")));
    return json.isString() ? json.toString() : value(QStringLiteral("fw_str")).toString();
}

QString NodeParameters::hwVersion() const
{
    if (!IProperties::contains(QStringLiteral("hw_info")))
        return QString();
    const QVariant info = value(QStringLiteral("hw_info"));
    const QJsonValue json = jsonValue(info);
    if (json.isObject()) {
        const QJsonObject object = json.toObject();
        // A missing member reads as 0, so a record with only "ver" 4 gives "4.0".
        return QStringLiteral("%1.%2")
            .arg(object.value(QStringLiteral("ver")).toInt())
            .arg(object.value(QStringLiteral("rev")).toInt());
    }
    return json.isString() ? json.toString() : info.toString();
}

QVariant NodeParameters::toVariant(const QString &key) const
{
    if (!IProperties::contains(key))
        return QVariant();
    const QVariant stored = value(key);
    const QJsonValue json = jsonValue(stored);
    switch (json.type()) {
    // A parameter that is present but null shows a text, while an absent one has already returned
    // as an invalid variant.
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QObject::tr("null");
    case QJsonValue::Bool:
        return json.toBool();
    // JSON has one number type, so a whole number such as 7 also comes back as a double.
    case QJsonValue::Double:
        return json.toDouble();
    case QJsonValue::Array:
        return QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact);
    case QJsonValue::Object:
        return QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact);
    case QJsonValue::String:
        return json.toString();
    }
    return stored.toString();
}
