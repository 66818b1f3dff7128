#include "document/iproperties.h"

#include "common/utils.h"

#include <QObject>

IProperties::IProperties() = default;

IProperties::IProperties(IProperties *parent)
{
    if (parent) {
        m_parent = parent;
        parent->attachChild(this);
        m_inParentList = true;
    }
}

IProperties::IProperties(std::initializer_list<QPair<QString, QVariant>> pairs)
{
    for (const auto &pair : pairs)
        insert(pair.first, pair.second);
}

IProperties::IProperties(const IProperties &other)
    : QHash<QString, QVariant>(other),
      m_changedFlags(other.m_changedFlags),
      m_errors(other.m_errors),
      m_sentInsert(other.m_sentInsert),
      m_parent(other.m_parent),
      m_children(other.m_children),
      m_inParentList(false),
      m_carriedChildren(other.m_children.size())
{
}

IProperties &IProperties::operator=(const IProperties &other)
{
    // The links are the target's own: assigning a record over an item never moves it in
    // the tree and never edits another item's children list.
    QHash<QString, QVariant>::operator=(other);
    m_changedFlags = other.m_changedFlags;
    m_errors = other.m_errors;
    m_sentInsert = other.m_sentInsert;
    return *this;
}

IProperties::~IProperties()
{
    if (m_parent && m_inParentList)
        m_parent->detachChild(this);
    m_parent = nullptr;
    releaseChildren();
}

void IProperties::releaseChildren()
{
    // Children attached here must not keep pointing at a parent that lets them go. Entries
    // carried over by a copy belong to someone else and may already be gone: never touch
    // those.
    for (int i = m_carriedChildren; i < m_children.size(); ++i) {
        IProperties *child = m_children.at(i);
        if (child && child->m_parent == this) {
            child->m_parent = nullptr;
            child->m_inParentList = false;
        }
    }
    m_children.clear();
    m_carriedChildren = 0;
}

void IProperties::attachChild(IProperties *child)
{
    m_children.append(child);
}

bool IProperties::detachChild(IProperties *child)
{
    // Entries carried over by a copy may repeat a child: drop every one of them.
    for (int i = m_carriedChildren - 1; i >= 0; --i) {
        if (m_children.at(i) == child) {
            m_children.removeAt(i);
            --m_carriedChildren;
        }
    }
    // A child stands at most once among the entries attached here, as it leaves its old
    // parent's list before it joins a new one. Children mostly leave from either end (the
    // one just appended when it moves on; the first or the last when a list is destroyed in
    // order), so the search works inwards from both ends and stops at the match: a schedule
    // of many connectors is then built and emptied in linear time.
    for (int low = m_carriedChildren, high = m_children.size() - 1; low <= high; ++low, --high) {
        if (m_children.at(high) == child) {
            m_children.removeAt(high);
            return true;
        }
        if (m_children.at(low) == child) {
            m_children.removeAt(low);
            return true;
        }
    }
    return false;
}

QString IProperties::getItemPath() const
{
    return QString();
}

QString IProperties::getUpdatePath() const
{
    return QString();
}

QString IProperties::getCollectionPath() const
{
    return QString();
}

QString IProperties::getDeletePath() const
{
    return QString();
}

QString IProperties::getTypeName() const
{
    return QString();
}

QString IProperties::getDisplayTypeName() const
{
    return getObjectDisplayName(getTypeName());
}

bool IProperties::parse(const QJsonObject &object)
{
    QHash<QString, QVariant>::operator=(object.toVariantHash());
    return true;
}

QJsonObject IProperties::collect(IConnector::SendType type) const
{
    Q_UNUSED(type)
    return QJsonObject::fromVariantHash(*this);
}

QJsonDocument IProperties::getPropertiesDocument() const
{
    return QJsonDocument();
}

bool IProperties::contains(const IProperties *other) const
{
    if (!other)
        return true;
    for (auto it = other->constBegin(); it != other->constEnd(); ++it) {
        if (value(it.key()) != it.value())
            return false;
    }
    return true;
}

void IProperties::setSentInsert(const QJsonObject &body)
{
    m_changedFlags |= SentFlag;
    m_sentInsert = std::make_shared<const QJsonObject>(body);
}

void IProperties::set(const IProperties *other)
{
    if (!other || other == this)
        return;
    QHash<QString, QVariant>::operator=(*other);
}

void IProperties::setParent(IProperties *parent)
{
    if (m_parent && m_inParentList)
        m_parent->detachChild(this);
    m_parent = parent;
    m_inParentList = false;
    if (parent) {
        parent->attachChild(this);
        m_inParentList = true;
    }
}

void IProperties::removeChild(IProperties *child)
{
    // The child keeps its link, but no longer stands in this list, so its destruction
    // must not come back here (this item may be gone by then).
    if (detachChild(child) && child->m_parent == this)
        child->m_inParentList = false;
}

bool IProperties::isRelation(const IProperties *other) const
{
    if (!other)
        return false;
    for (const IProperties *item = this; item; item = item->m_parent) {
        if (item == other)
            return true;
    }
    return false;
}

QString IProperties::errorToString(int bit)
{
    switch (bit) {
    case ErrorMacLength:
        return QObject::tr("Wrong MAC address length (should be 12 or 16)");
    case ErrorMacDuplicateLast4:
        return QObject::tr("Duplicate MAC address (last 4 symbols)");
    case ErrorMacDuplicate:
        return QObject::tr("Duplicate MAC address");
    case ErrorMacReservedLast4:
        return QObject::tr("Excluding the last 4 symbols (0000, FFFF, FFFD)");
    case ErrorMacMissingFffe:
        return QObject::tr("Wrong MAC value ......FFFE....... (length 16 symbols)");
    case ErrorMacSymbols:
        return QObject::tr("Wrong symbols (can be 0..9, A..F)");
    case ErrorNodeIdRange:
        return QObject::tr("Wrong node ID (can be more 0000 and less FFF0)");
    case ErrorNodeIdDuplicate:
        return QObject::tr("Duplicate Node ID");
    default:
        return QString();
    }
}

QString IProperties::getString(const QString &key, const QString &defaultValue) const
{
    const auto it = constFind(key);
    return it == constEnd() ? defaultValue : it.value().toString();
}

int IProperties::getInt(const QString &key, int defaultValue) const
{
    const auto it = constFind(key);
    return it == constEnd() ? defaultValue : it.value().toInt();
}

double IProperties::getDouble(const QString &key, double defaultValue) const
{
    const auto it = constFind(key);
    return it == constEnd() ? defaultValue : it.value().toDouble();
}

bool IProperties::getBool(const QString &key, bool defaultValue) const
{
    const auto it = constFind(key);
    return it == constEnd() ? defaultValue : it.value().toBool();
}

QDateTime IProperties::getDateTime(const QString &key, const QDateTime &defaultValue) const
{
    const auto it = constFind(key);
    return it == constEnd() ? defaultValue : it.value().toDateTime();
}

bool IProperties::toJsonObjectB(QJsonObject &object, const QString &key) const
{
    const auto it = constFind(key);
    if (it == constEnd() || !it.value().isValid())
        return false;
    object.insert(key, it.value().toBool());
    return true;
}

bool IProperties::toJsonObjectI(QJsonObject &object, const QString &key) const
{
    const auto it = constFind(key);
    if (it == constEnd() || !it.value().isValid())
        return false;
    bool ok = false;
    const int number = it.value().toInt(&ok);
    if (!ok)
        return false;
    object.insert(key, number);
    return true;
}

bool IProperties::toJsonObjectF(QJsonObject &object, const QString &key) const
{
    const auto it = constFind(key);
    if (it == constEnd() || !it.value().isValid())
        return false;
    bool ok = false;
    const double number = it.value().toDouble(&ok);
    if (!ok)
        return false;
    object.insert(key, number);
    return true;
}

bool IProperties::toJsonObjectS(QJsonObject &object, const QString &key) const
{
    const auto it = constFind(key);
    if (it == constEnd() || !it.value().isValid())
        return false;
    object.insert(key, it.value().toString());
    return true;
}

bool IProperties::toJsonObjectIN(QJsonObject &object, const QString &key) const
{
    if (toJsonObjectI(object, key))
        return true;
    object.insert(key, QJsonValue::Null);
    return false;
}

QVariant IProperties::toVariant() const
{
    return QVariant::fromValue(static_cast<void *>(const_cast<IProperties *>(this)));
}

IProperties *IProperties::fromVariant(const QVariant &variant)
{
    if (variant.userType() == QMetaType::VoidStar)
        return static_cast<IProperties *>(variant.value<void *>());
    QVariant converted = variant;
    if (converted.convert(QMetaType::VoidStar))
        return static_cast<IProperties *>(converted.value<void *>());
    return nullptr;
}

QString IProperties::changeUID()
{
    const QString uid = createNewUID();
    insert(QStringLiteral("uid"), uid);
    return uid;
}

QString getObjectDisplayName(const QString &typeName)
{
    // Exact, case-sensitive match on the type names items and callers use. The key
    // "Paramater" is misspelt on purpose: it is the established type name.
    static const char *const names[][2] = {
        {"Anchor", QT_TRANSLATE_NOOP("QObject", "Anchor")},
        {"Association", QT_TRANSLATE_NOOP("QObject", "Association")},
        {"Floorplan", QT_TRANSLATE_NOOP("QObject", "Floorplan")},
        {"Site", QT_TRANSLATE_NOOP("QObject", "Site")},
        {"Node", QT_TRANSLATE_NOOP("QObject", "Node")},
        {"Area", QT_TRANSLATE_NOOP("QObject", "Area")},
        {"TDOA parameters", QT_TRANSLATE_NOOP("QObject", "TDOA Parameters")},
        {"TDOA schedule", QT_TRANSLATE_NOOP("QObject", "TDOA Schedule")},
        {"TDOA schedule item", QT_TRANSLATE_NOOP("QObject", "TDOA Schedule Item")},
        {"Trackable", QT_TRANSLATE_NOOP("QObject", "Trackable")},
        {"Zone", QT_TRANSLATE_NOOP("QObject", "Zone")},
        {"Image", QT_TRANSLATE_NOOP("QObject", "Image")},
        {"Paramater", QT_TRANSLATE_NOOP("QObject", "Parameter")},
        {"WS Stream", QT_TRANSLATE_NOOP("QObject", "WS Stream")},
        {"Coverage", QT_TRANSLATE_NOOP("QObject", "Coverage")},
        {"Coverage layer", QT_TRANSLATE_NOOP("QObject", "Coverage Layer")},
        {"Company", QT_TRANSLATE_NOOP("QObject", "Company")},
        {"Project", QT_TRANSLATE_NOOP("QObject", "Project")},
        {"IT Diagram Item", QT_TRANSLATE_NOOP("QObject", "IT Diagram Item")},
    };
    for (const auto &row : names) {
        if (typeName == QLatin1String(row[0]))
            return QObject::tr(row[1]);
    }
    return typeName;
}
