/*
 * Keeps the TDOA settings as a bag of key/value properties and translates between that bag, its
 * JSON form and the sync configuration held by each anchor. parse() fills the bag,
 * anchorsFromDevices() pushes the listed roles out to the anchors, anchorsToDevices() rebuilds the
 * lists from the anchors, and collect() writes the JSON. The LSB version in the bag picks the
 * path: version 1 has one list of masters named by MAC, version 2 has masters and distributors
 * named by anchor uid. It therefore has to be in place before the other methods are called. The
 * remaining methods compare two settings, look up roles, and check or repair the lists.
 */
#include "document/tdoasettings.h"

#include "document/anchor.h"
#include "document/datanode.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonValue>
#include <QVariantMap>

#include <algorithm>

namespace {

// Keys of the settings bag. Which list keys count depends on the LSB version: autostart_devices
// for version 1, masters and distributors for version 2.
const char *const kTdoaVersion = "tdoa_version";
const char *const kLsbVersion = "lsb_version";
const char *const kSfd = "sfd";
const char *const kActiveScheduleUid = "active_schedule_uid";
const char *const kConfiguredState = "configured_state";
const char *const kAutoStart = "autostart";
const char *const kAutoStartDevices = "autostart_devices";
const char *const kMasters = "masters";
const char *const kDistributors = "distributors";

// Keys of the device entries and of an anchor's "sync_cfg".
const char *const kMac = "mac";
const char *const kAnchorUid = "anchor_uid";
// The same link has two names: a distributor entry stores it under this key, an anchor's sync
// configuration under kMaster. createDistributors() and anchorsToMasterDistributors() translate
// between them.
const char *const kMasterUid = "master_uid";
const char *const kSlot = "slot";
const char *const kRole = "role";
const char *const kMaster = "master";

// A master without its own rate runs at 2 Hz (superframe of 500 ms).
const int kDefaultMasterSfd = 500;

// Looks the text up in the "QObject" translation context, because the free functions and this
// class have no context of their own here; the texts must be registered under that name to be
// translated.
QString trObject(const char *text)
{
    return QCoreApplication::translate("QObject", text);
}

// JSON null as the JSON readers put it into a variant, so that entries built here compare
// equal to entries read from a file or the server.
QVariant jsonNull()
{
    return QJsonValue(QJsonValue::Null).toVariant();
}

// A key missing from a map gives an invalid variant and a JSON null gives a nullptr one; both
// count as null here.
bool isNullValue(const QVariant &value)
{
    return !value.isValid() || value.userType() == QMetaType::Nullptr;
}

bool valuesEqual(const QVariant &a, const QVariant &b);

// Needed because the sync configuration is a QVariantHash while JSON objects arrive as
// QVariantMap; toMap() then brings both to one form.
bool isMapLike(const QVariant &value)
{
    return value.userType() == QMetaType::QVariantMap || value.userType() == QMetaType::QVariantHash;
}

// Entries compare as whole key/value maps, numbers by value, whether they came from JSON
// (doubles, maps) or from the anchors' configuration (integers, hashes).
bool valuesEqual(const QVariant &a, const QVariant &b)
{
    // Null equals only null, so a distributor without a master differs from one whose master is an
    // empty string. This has to come before the general comparison, which would apply QVariant's
    // own conversions.
    if (isNullValue(a) || isNullValue(b))
        return isNullValue(a) && isNullValue(b);
    if (isMapLike(a) && isMapLike(b)) {
        const QVariantMap ma = a.toMap();
        const QVariantMap mb = b.toMap();
        // With equal sizes, finding each key of one map in the other proves that the key sets are
        // the same. A key holding null is not the same as an absent key, since the sizes then
        // differ.
        if (ma.size() != mb.size())
            return false;
        for (auto it = ma.cbegin(); it != ma.cend(); ++it) {
            const auto other = mb.constFind(it.key());
            if (other == mb.cend() || !valuesEqual(it.value(), other.value()))
                return false;
        }
        return true;
    }
    // QVariant compares numbers of different types by value, so a slot of 1 read as the double 1.0
    // equals the integer 1.
    return a == b;
}

QString syncRoleKey()
{
    return QString::fromLatin1(kRole);
}

// An anchor without a sync configuration, or with one that names no role, counts as a client.
int anchorRole(const Anchor *anchor)
{
    const QHash<QString, QVariant> config = anchor->getSyncConfig();
    return config.value(syncRoleKey(), static_cast<int>(LSB::Client)).toInt();
}

} // namespace

TDOASettings::TDOASettings()
    : IProperties(nullptr)
{
}

QString TDOASettings::getTypeName() const
{
    return QStringLiteral("TDOA parameters");
}

// Accepts three shapes: a "tdoa_settings" member holding an object or a list of them (the first is
// used), an object with "values", or the plain keys themselves. In the first two the bag is
// replaced by the content of "values", so the other outer keys are dropped.
bool TDOASettings::parse(const QJsonObject &object)
{
    IProperties::parse(object);
    // The outer versions must be read now, because replaceBag() clears the bag they are stored in.
    const int outerLsb = getInt(kLsbVersion, 1);
    const int outerTdoa = getInt(kTdoaVersion, 1);

    // The values are passed in as a map of their own, detached from the bag, so clearing the bag
    // first does not destroy what is about to be inserted.
    auto replaceBag = [this](const QVariantMap &values) {
        clear();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            insert(it.key(), it.value());
    };

    if (contains(QStringLiteral("tdoa_settings"))) {
        const QVariant settings = value(QStringLiteral("tdoa_settings"));
        const QVariantList list = settings.toList();
        // toList() gives an empty list for a plain object, and in that case the value itself is
        // taken as the wrapper.
        const QVariant wrapped = list.isEmpty() ? settings : list.first();
        replaceBag(wrapped.toMap().value(QStringLiteral("values")).toMap());
    } else if (contains(QStringLiteral("values"))) {
        replaceBag(value(QStringLiteral("values")).toMap());
    }

    // Versions inside "values" win over those of the outer object.
    if (!contains(QString::fromLatin1(kLsbVersion)))
        insert(kLsbVersion, outerLsb);
    // Example: an outer tdoa_version of 2 with none inside "values" ends up as 2; if "values"
    // holds 1, the bag keeps 1; if neither has it, the result is 1.
    if (!contains(QString::fromLatin1(kTdoaVersion)))
        insert(kTdoaVersion, outerTdoa);
    return true;
}

// Writes only the lists of the current LSB version, so entries that the bag still holds for the
// other version do not reach the JSON. The versions appear both inside "values" and outside, which
// matches the places parse() reads them from.
QJsonObject TDOASettings::collect(IConnector::SendType) const
{
    QJsonObject values;
    values.insert(QStringLiteral("tdoa_version"), getTDOAVersion());
    values.insert(QStringLiteral("lsb_version"), getLSBVersion());
    const bool version1 = getLSBVersion() == 1;
    // sfd and active_schedule_uid are left out when the bag lacks them, whereas the two flags are
    // written as false.
    if (version1 && contains(QString::fromLatin1(kSfd)))
        values.insert(QStringLiteral("sfd"), QJsonValue::fromVariant(value(kSfd)));
    if (contains(QString::fromLatin1(kActiveScheduleUid)))
        values.insert(QStringLiteral("active_schedule_uid"), QJsonValue::fromVariant(value(kActiveScheduleUid)));
    values.insert(QStringLiteral("configured_state"), getBool(kConfiguredState, false));
    values.insert(QStringLiteral("autostart"), getBool(kAutoStart, false));
    if (version1) {
        values.insert(QStringLiteral("autostart_devices"), QJsonArray::fromVariantList(listValue(kAutoStartDevices)));
    } else {
        values.insert(QStringLiteral("masters"), QJsonArray::fromVariantList(listValue(kMasters)));
        values.insert(QStringLiteral("distributors"), QJsonArray::fromVariantList(listValue(kDistributors)));
    }

    QJsonObject object;
    object.insert(QStringLiteral("values"), values);
    object.insert(QStringLiteral("tdoa_version"), getTDOAVersion());
    object.insert(QStringLiteral("lsb_version"), getLSBVersion());
    return object;
}

// A missing key, or a value that is not a list, gives an empty list, so callers can iterate the
// result without checking.
QList<QVariant> TDOASettings::listValue(const QString &key) const
{
    return value(key).toList();
}

int TDOASettings::getLSBVersion() const
{
    return getInt(kLsbVersion, 1);
}

int TDOASettings::getTDOAVersion() const
{
    // parse() leaves this key set in every case, so the default of 2 applies only to settings that
    // got no version at all.
    return getInt(kTdoaVersion, 2);
}

// The superframe is a common setting only in LSB version 1; in version 2 each master entry carries
// its own. The constant 0 for other versions keeps a leftover value from affecting isEqual() and
// haveToRestart().
int TDOASettings::getSFD() const
{
    return getLSBVersion() == 1 ? getInt(kSfd, 0) : 0;
}

void TDOASettings::setSFD(int sfd)
{
    if (getLSBVersion() == 1)
        insert(kSfd, sfd);
}

// Gate for the accessors below: with an LSB version other than 1 or 2 the getters return an empty
// string or false and the setters leave the bag alone. collect() reads the keys directly and does
// not pass through this gate.
static bool usesCommonKeys(int lsbVersion)
{
    return lsbVersion == 1 || lsbVersion == 2;
}

QString TDOASettings::getActiveScheduleUID() const
{
    return usesCommonKeys(getLSBVersion()) ? getString(kActiveScheduleUid) : QString();
}

void TDOASettings::setActiveScheduleUID(const QString &uid)
{
    if (usesCommonKeys(getLSBVersion()))
        insert(kActiveScheduleUid, uid);
}

void TDOASettings::delActiveScheduleUID()
{
    if (usesCommonKeys(getLSBVersion()))
        remove(kActiveScheduleUid);
}

bool TDOASettings::getAutoStart() const
{
    return usesCommonKeys(getLSBVersion()) && getBool(kAutoStart, false);
}

void TDOASettings::setAutoStart(bool on)
{
    if (usesCommonKeys(getLSBVersion()))
        insert(kAutoStart, on);
}

bool TDOASettings::getConfiguredState() const
{
    return usesCommonKeys(getLSBVersion()) && getBool(kConfiguredState, false);
}

void TDOASettings::setConfiguredState(bool on)
{
    if (usesCommonKeys(getLSBVersion()))
        insert(kConfiguredState, on);
}

// The entry format follows the version: version 1 entries are identified by "mac", the others by
// "anchor_uid". Callers have to search with the matching key.
QList<QVariant> TDOASettings::getMastersVariant() const
{
    return listValue(getLSBVersion() == 1 ? kAutoStartDevices : kMasters);
}

QList<QVariant> TDOASettings::getDistributorsVariant() const
{
    return listValue(kDistributors);
}

// Compares without regard to order, so [A, B] equals [B, A]. Each entry is searched for in the
// whole other list, which costs the product of the two sizes.
bool TDOASettings::isEqual(const QList<QVariant> &a, const QList<QVariant> &b) const
{
    if (a.size() != b.size())
        return false;
    for (const QVariant &entry : a) {
        const bool found = std::any_of(b.cbegin(), b.cend(),
                                       [&entry](const QVariant &other) { return valuesEqual(entry, other); });
        if (!found)
            return false;
    }
    return true;
}

// The configured state and the version numbers are not compared themselves; the LSB version
// matters only through the values that the getters choose by it.
bool TDOASettings::isEqual(const TDOASettings &other) const
{
    return getSFD() == other.getSFD()
            && getActiveScheduleUID() == other.getActiveScheduleUID()
            && getAutoStart() == other.getAutoStart()
            && isEqual(getMastersVariant(), other.getMastersVariant())
            && isEqual(getDistributorsVariant(), other.getDistributorsVariant());
}

// Narrower than isEqual(): a different active schedule or autostart flag alone gives false, while
// a changed superframe, master or distributor gives true.
bool TDOASettings::haveToRestart(const TDOASettings &other) const
{
    if (getSFD() != other.getSFD())
        return true;
    if (!isEqual(getMastersVariant(), other.getMastersVariant()))
        return true;
    return !isEqual(getDistributorsVariant(), other.getDistributorsVariant());
}

// Makes the anchors mirror the lists: listed anchors get a new sync configuration and the rest
// lose theirs. With an LSB version other than 1 or 2 the anchors are not touched.
void TDOASettings::anchorsFromDevices(const QList<Anchor *> &anchors)
{
    switch (getLSBVersion()) {
    case 1:
        anchorsFromAutoStartDevices(anchors);
        break;
    case 2:
        anchorsFromMasterDistributors(anchors);
        break;
    default:
        break;
    }
}

void TDOASettings::anchorsFromAutoStartDevices(const QList<Anchor *> &anchors)
{
    // The listed MACs are brought to upper case, while the node's MAC is compared as getMac()
    // returns it, so the match relies on getMac() using upper case. Entries without a MAC are
    // skipped.
    QSet<QString> macs;
    for (const QVariant &entry : listValue(kAutoStartDevices)) {
        const QString mac = entry.toMap().value(QString::fromLatin1(kMac)).toString();
        if (!mac.isEmpty())
            macs.insert(mac.toUpper());
    }
    for (Anchor *anchor : anchors) {
        if (!anchor)
            continue;
        const DataNode *node = anchor->getChildNode();
        if (node && macs.contains(node->getMac()))
            anchor->setSyncConfig({{syncRoleKey(), static_cast<int>(LSB::Master)}});
        else
            anchor->delSyncConfig();
    }
}

void TDOASettings::anchorsFromMasterDistributors(const QList<Anchor *> &anchors)
{
    // Distributors go in first because insert() replaces the value of an existing key. If A is in
    // both lists, A ends up with the master's configuration.
    QHash<QString, QVariant> devices = createDistributors();
    const QHash<QString, QVariant> masters = createMasters();
    // A master wins over a distributor entry for the same anchor.
    for (auto it = masters.cbegin(); it != masters.cend(); ++it)
        devices.insert(it.key(), it.value());
    setDevicesToAnchors(devices, anchors);
}

// Maps anchor uid to the sync configuration it should get. If a uid occurs twice in the list, the
// later entry replaces the earlier one.
QHash<QString, QVariant> TDOASettings::createMasters() const
{
    QHash<QString, QVariant> masters;
    for (const QVariant &entry : listValue(kMasters)) {
        const QVariantMap device = entry.toMap();
        QHash<QString, QVariant> config;
        config.insert(syncRoleKey(), static_cast<int>(LSB::Master));
        config.insert(QString::fromLatin1(kSlot), device.value(QString::fromLatin1(kSlot)));
        config.insert(QString::fromLatin1(kSfd), device.value(QString::fromLatin1(kSfd)));
        masters.insert(device.value(QString::fromLatin1(kAnchorUid)).toString(), config);
    }
    return masters;
}

QHash<QString, QVariant> TDOASettings::createDistributors() const
{
    QHash<QString, QVariant> distributors;
    for (const QVariant &entry : listValue(kDistributors)) {
        const QVariantMap device = entry.toMap();
        QHash<QString, QVariant> config;
        config.insert(syncRoleKey(), static_cast<int>(LSB::Distributor));
        config.insert(QString::fromLatin1(kSlot), device.value(QString::fromLatin1(kSlot)));
        // The master is copied only when the entry has the key, and a JSON null is copied as null.
        // anchorsToMasterDistributors() reads both cases back as "no master".
        if (device.contains(QString::fromLatin1(kMasterUid)))
            config.insert(QString::fromLatin1(kMaster), device.value(QString::fromLatin1(kMasterUid)));
        distributors.insert(device.value(QString::fromLatin1(kAnchorUid)).toString(), config);
    }
    return distributors;
}

// An anchor missing from the map loses its configuration, so the map must hold masters and
// distributors together; two calls with one list each would erase the first result.
void TDOASettings::setDevicesToAnchors(const QHash<QString, QVariant> &devices, const QList<Anchor *> &anchors)
{
    for (Anchor *anchor : anchors) {
        if (!anchor)
            continue;
        const auto it = devices.constFind(anchor->getUID());
        if (it != devices.cend())
            anchor->setSyncConfig(it.value().toHash());
        else
            anchor->delSyncConfig();
    }
}

// The opposite of anchorsFromDevices(): the lists in the bag are replaced, not merged, so the
// caller has to pass the full set of anchors. Other LSB versions leave the lists unchanged.
void TDOASettings::anchorsToDevices(const QList<Anchor *> &anchors)
{
    switch (getLSBVersion()) {
    case 1:
        anchorsToAutoStartDevices(anchors);
        break;
    case 2:
        anchorsToMasterDistributors(anchors);
        break;
    default:
        break;
    }
}

void TDOASettings::anchorsToAutoStartDevices(const QList<Anchor *> &anchors)
{
    QVariantList devices;
    for (const Anchor *anchor : anchors) {
        // Only masters can be expressed in version 1; a distributor's role is not carried into the
        // list. An anchor without a node has no MAC to store and is left out too.
        if (!anchor || !anchor->hasSyncConfig() || anchorRole(anchor) != LSB::Master)
            continue;
        const DataNode *node = anchor->getChildNode();
        if (!node)
            continue;
        devices.append(QVariantMap{{QString::fromLatin1(kMac), node->getMac()}});
    }
    insert(kAutoStartDevices, devices);
}

void TDOASettings::anchorsToMasterDistributors(const QList<Anchor *> &anchors)
{
    QVariantList masters;
    QVariantList distributors;
    // The automatic configuration names a distributor's master by its node id.
    QHash<int, QString> uidByNodeId;
    for (const Anchor *anchor : anchors) {
        const DataNode *node = anchor ? anchor->getChildNode() : nullptr;
        // A node id of 0 is not registered, and when two nodes share an id the first anchor in the
        // list keeps it.
        if (node && node->getNodeID() != 0 && !uidByNodeId.contains(node->getNodeID()))
            uidByNodeId.insert(node->getNodeID(), anchor->getUID());
    }
    for (const Anchor *anchor : anchors) {
        if (!anchor || !anchor->hasSyncConfig())
            continue;
        const QHash<QString, QVariant> config = anchor->getSyncConfig();
        const int role = config.value(syncRoleKey(), static_cast<int>(LSB::Client)).toInt();
        const int slot = config.value(QString::fromLatin1(kSlot), 0).toInt();
        if (role == LSB::Master) {
            // The default superframe is used when the configuration has no sfd key, giving 500 for
            // such a master.
            masters.append(QVariantMap{
                    {QString::fromLatin1(kAnchorUid), anchor->getUID()},
                    {QString::fromLatin1(kSlot), slot},
                    {QString::fromLatin1(kSfd), config.value(QString::fromLatin1(kSfd), kDefaultMasterSfd).toInt()}});
        } else if (role == LSB::Distributor) {
            const QVariant masterValue = config.value(QString::fromLatin1(kMaster));
            // The type of the value tells the two notations apart: a number is a node id, anything
            // else is read as an anchor uid. With an anchor "a1" on node 7, the number 7 becomes
            // "a1" and the string "a1" stays as it is.
            const bool byNodeId = masterValue.userType() == QMetaType::Int || masterValue.userType() == QMetaType::LongLong
                || masterValue.userType() == QMetaType::Double || masterValue.userType() == QMetaType::UInt;
            const QString master = byNodeId ? uidByNodeId.value(masterValue.toInt()) : masterValue.toString();
            // An id that no anchor has gives an empty string, which is stored as null. The key is
            // kept even then, since valuesEqual() treats a missing key as a difference.
            distributors.append(QVariantMap{
                    {QString::fromLatin1(kAnchorUid), anchor->getUID()},
                    {QString::fromLatin1(kSlot), slot},
                    {QString::fromLatin1(kMasterUid), master.isEmpty() ? jsonNull() : QVariant(master)}});
        }
    }
    insert(kMasters, masters);
    insert(kDistributors, distributors);
}

// Answers from the lists in the bag, not from the anchor's sync configuration, so the two can
// disagree until one of the transfer methods has run.
LSB::eRole TDOASettings::getRole(const Anchor *anchor) const
{
    if (!anchor)
        return LSB::Client;
    if (getLSBVersion() == 1) {
        const DataNode *node = anchor->getChildNode();
        if (!node)
            return LSB::Client;
        return findItem(listValue(kAutoStartDevices), QString::fromLatin1(kMac), node->getMac()).isEmpty()
                ? LSB::Client : LSB::Master;
    }
    const QString uid = anchor->getUID();
    // Masters are searched first, so an anchor present in both lists is reported as a master, in
    // line with anchorsFromMasterDistributors().
    if (!findItem(getMastersVariant(), QString::fromLatin1(kAnchorUid), uid).isEmpty())
        return LSB::Master;
    if (!findItem(getDistributorsVariant(), QString::fromLatin1(kAnchorUid), uid).isEmpty())
        return LSB::Distributor;
    return LSB::Client;
}

// Version 1 needs only the node's MAC. Otherwise the role belongs to the anchor, so a node whose
// parent is null or not an anchor is a client.
LSB::eRole TDOASettings::getRole(const DataNode *node) const
{
    if (!node)
        return LSB::Client;
    if (getLSBVersion() == 1) {
        return findItem(getMastersVariant(), QString::fromLatin1(kMac), node->getMac()).isEmpty()
                ? LSB::Client : LSB::Master;
    }
    const auto *anchor = dynamic_cast<const Anchor *>(node->parent());
    return anchor ? getRole(anchor) : LSB::Client;
}

// Returns the first matching entry; callers take an empty map to mean that nothing was found. The
// comparison is case sensitive.
QVariantMap TDOASettings::findItem(const QList<QVariant> &list, const QString &key, const QString &value) const
{
    for (const QVariant &entry : list) {
        const QVariantMap device = entry.toMap();
        if (device.value(key).toString() == value)
            return device;
    }
    return QVariantMap();
}

// For version 1 the settings list decides. For the others the anchors' own sync configuration
// does, so the lists must have been applied with anchorsFromDevices() for their masters to be
// found here.
QList<Anchor *> TDOASettings::findMasters(const QList<Anchor *> &anchors) const
{
    if (getLSBVersion() == 1)
        return findAnchorsByMac(anchors, getAutoStartDeviceMacs());
    return findAnchorsByRole(anchors, LSB::Master);
}

QList<Anchor *> TDOASettings::findDistributors(const QList<Anchor *> &anchors) const
{
    return findAnchorsByRole(anchors, LSB::Distributor);
}

// Anchors marked as deleted are left out. Asking for LSB::Client also returns the anchors that
// have no sync configuration, because anchorRole() falls back to that role.
QList<Anchor *> TDOASettings::findAnchorsByRole(const QList<Anchor *> &anchors, LSB::eRole role) const
{
    QList<Anchor *> found;
    for (Anchor *anchor : anchors) {
        if (anchor && !anchor->isDeleted() && anchorRole(anchor) == role)
            found.append(anchor);
    }
    return found;
}

// The macs are expected in the same letter case as getMac() gives; getAutoStartDeviceMacs()
// supplies them in upper case.
QList<Anchor *> TDOASettings::findAnchorsByMac(const QList<Anchor *> &anchors, const QSet<QString> &macs) const
{
    QList<Anchor *> found;
    for (Anchor *anchor : anchors) {
        if (!anchor || anchor->isDeleted())
            continue;
        const DataNode *node = anchor->getChildNode();
        if (node && macs.contains(node->getMac()))
            found.append(anchor);
    }
    return found;
}

Anchor *TDOASettings::findAnchorByUID(const QList<Anchor *> &anchors, const QString &uid) const
{
    for (Anchor *anchor : anchors) {
        if (anchor && !anchor->isDeleted() && anchor->getUID() == uid)
            return anchor;
    }
    return nullptr;
}

QSet<QString> TDOASettings::getAutoStartDeviceMacs() const
{
    QSet<QString> macs;
    for (const QVariant &entry : listValue(kAutoStartDevices))
        macs.insert(entry.toMap().value(QString::fromLatin1(kMac)).toString().toUpper());
    return macs;
}

// Translates the uids of the master list into MACs. A master whose anchor is not among the given
// ones, or has no node, adds nothing to the result.
QSet<QString> TDOASettings::getMasterMacs(const QList<Anchor *> &anchors) const
{
    QSet<QString> uids;
    for (const QVariant &entry : getMastersVariant())
        uids.insert(entry.toMap().value(QString::fromLatin1(kAnchorUid)).toString());
    QSet<QString> macs;
    for (const Anchor *anchor : anchors) {
        if (uids.isEmpty())
            break;
        // remove() both tests and consumes the uid, so the loop can stop as soon as all the listed
        // masters have been met.
        if (!anchor || !uids.remove(anchor->getUID()))
            continue;
        if (const DataNode *node = anchor->getChildNode())
            macs.insert(node->getMac());
    }
    return macs;
}

// Strikes out the MACs that belong to a given anchor's node; each one left over produces a
// message.
QStringList TDOASettings::checkAutoStartDevices(const QList<Anchor *> &anchors) const
{
    QSet<QString> macs;
    for (const QVariant &entry : listValue(kAutoStartDevices))
        macs.insert(entry.toMap().value(QString::fromLatin1(kMac)).toString());
    for (const Anchor *anchor : anchors) {
        if (macs.isEmpty())
            break;
        if (!anchor)
            continue;
        if (const DataNode *node = anchor->getChildNode())
            macs.remove(node->getMac());
    }
    QStringList missing = macs.values();
    // The order of a QSet is unspecified; sorting keeps the messages in the same order from one
    // call to the next.
    missing.sort();
    QStringList messages;
    for (const QString &mac : qAsConst(missing))
        messages.append(trObject("The anchor (MAC: %1) does not exist").arg(mac));
    return messages;
}

QStringList TDOASettings::checkMasters(const QList<Anchor *> &anchors) const
{
    return checkBusyAnchors(anchors, getMastersVariant(), QString::fromLatin1(kAnchorUid), trObject("masters"));
}

QStringList TDOASettings::checkDistributors(const QList<Anchor *> &anchors) const
{
    return checkBusyAnchors(anchors, listValue(kDistributors), QString::fromLatin1(kAnchorUid),
                            trObject("distributors"));
}

// Reports two different problems: listed anchors that exist but have no node, each by name, and
// listed uids that no anchor has, as one count. For a list of A, B and C where only A exists and
// has no node, the result is one message naming A and one saying that 2 anchors were not found.
QStringList TDOASettings::checkBusyAnchors(const QList<Anchor *> &anchors, const QList<QVariant> &list,
                                           const QString &key, const QString &listName) const
{
    QSet<QString> uids;
    for (const QVariant &entry : list)
        uids.insert(entry.toMap().value(key).toString());
    QStringList messages;
    for (const Anchor *anchor : anchors) {
        if (uids.isEmpty())
            break;
        if (!anchor || !uids.remove(anchor->getUID()))
            continue;
        // The two-argument arg() replaces both markers in one pass, so an anchor name that itself
        // contains "%2" is not altered.
        if (!anchor->getChildNode())
            messages.append(trObject("The anchor ('%1') from the list of %2 does not have association")
                                    .arg(anchor->getName(), listName));
    }
    // Only the uids that matched no anchor are left by now. They come from a set, so a uid listed
    // twice is counted once.
    if (uids.size() == 1)
        messages.append(trObject("One anchor from the list of %1 was not found").arg(listName));
    else if (uids.size() >= 2)
        messages.append(trObject("%1 anchors from the list of %2 not found").arg(QString::number(uids.size()), listName));
    return messages;
}

// Keeps the first entry of each uid and lets the master role win. With known anchors, masters [A,
// A, B] and distributors [B, C, C] become [A, B] and [C], with one message each for A, B and C.
// The masters must be filtered first, because the second loop checks against their uids.
QStringList TDOASettings::fixCrossLinks(const QList<Anchor *> &anchors)
{
    QStringList messages;

    const QVariantList masters = listValue(kMasters);
    QVariantList keptMasters;
    QSet<QString> masterUids;
    for (const QVariant &entry : masters) {
        const QString uid = entry.toMap().value(QString::fromLatin1(kAnchorUid)).toString();
        if (masterUids.contains(uid)) {
            if (const Anchor *anchor = findAnchorByUID(anchors, uid))
                messages.append(trObject("Anchor (name: %1) is reused as the master").arg(anchor->getName()));
            continue;
        }
        masterUids.insert(uid);
        keptMasters.append(entry);
    }

    const QVariantList distributors = listValue(kDistributors);
    QVariantList keptDistributors;
    QSet<QString> distributorUids;
    for (const QVariant &entry : distributors) {
        const QString uid = entry.toMap().value(QString::fromLatin1(kAnchorUid)).toString();
        if (distributorUids.contains(uid)) {
            if (const Anchor *anchor = findAnchorByUID(anchors, uid))
                messages.append(trObject("Anchor (name: %1) is reused as the destributor").arg(anchor->getName()));
            continue;
        }
        // A uid that is a master never enters distributorUids, so each further distributor entry
        // for it is reported as this conflict and not as a repetition.
        if (masterUids.contains(uid)) {
            if (const Anchor *anchor = findAnchorByUID(anchors, uid))
                messages.append(trObject("Anchor (name: %1) is used as master and destributor").arg(anchor->getName()));
            continue;
        }
        distributorUids.insert(uid);
        keptDistributors.append(entry);
    }

    if (!messages.isEmpty()) {
        // Entries are only ever dropped from the kept lists, so an equal size means that the list
        // is unchanged and needs no write.
        if (keptMasters.size() != masters.size())
            insert(kMasters, keptMasters);
        if (keptDistributors.size() != distributors.size())
            insert(kDistributors, keptDistributors);
    }
    return messages;
}

// Removes the anchor from all three lists, whichever version is in use, and detaches the
// distributors that pointed to it. Returns whether anything changed; on false the bag has not been
// written.
bool TDOASettings::dropAnchor(const QString &uid, const QString &mac)
{
    bool changed = false;
    const auto without = [this, &changed](const QString &key, const QString &field, const QString &value) {
        QVariantList kept;
        const QVariantList entries = listValue(key);
        for (const QVariant &entry : entries) {
            // An empty uid or mac matches nothing; without this check it would remove the entries
            // that lack the field, since those read as an empty string too.
            if (!value.isEmpty() && entry.toMap().value(field).toString().compare(value, Qt::CaseInsensitive) == 0)
                changed = true;
            else
                kept.append(entry);
        }
        return kept;
    };
    const QString anchorUid = QString::fromLatin1(kAnchorUid);
    QVariantList masters = without(QString::fromLatin1(kMasters), anchorUid, uid);
    QVariantList distributors = without(QString::fromLatin1(kDistributors), anchorUid, uid);
    const QVariantList autoStart = without(QString::fromLatin1(kAutoStartDevices), QString::fromLatin1(kMac), mac);
    const QString masterUid = QString::fromLatin1(kMasterUid);
    for (QVariant &entry : distributors) {
        QVariantMap distributor = entry.toMap();
        if (!uid.isEmpty() && distributor.value(masterUid).toString() == uid) {
            // The distributor itself stays in the list. Its master becomes null, the same form
            // that anchorsToMasterDistributors() writes for a distributor without a master.
            distributor.insert(masterUid, jsonNull());
            entry = distributor;
            changed = true;
        }
    }
    if (!changed)
        return false;
    // Lists that were absent stay absent, so dropping an anchor does not add empty lists of the
    // other version to the bag.
    if (contains(QString::fromLatin1(kMasters)))
        insert(QString::fromLatin1(kMasters), masters);
    if (contains(QString::fromLatin1(kDistributors)))
        insert(QString::fromLatin1(kDistributors), distributors);
    if (contains(QString::fromLatin1(kAutoStartDevices)))
        insert(QString::fromLatin1(kAutoStartDevices), autoStart);
    return true;
}
