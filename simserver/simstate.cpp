/*
 * Keeps the whole data of a simulated server in memory and converts it to and from a single JSON
 * object. Lookups are linear searches that return pointers into the stored lists, or null when
 * nothing matches, so callers edit records in place and should look them up again after a list
 * changes. Associations are closed rather than deleted and remain as history. toJson() and
 * fromJson() mirror each other key by key, so a field added to one needs its counterpart in the
 * other.
 */
#include "simserver/simstate.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QUuid>

// Pairs each request path with the key its items are stored under in Project::collections; the two
// can differ, as with "api/anchors/" and "win_anchors". The table is built once on first use and
// lives until the program ends, so pointers into it stay valid.
const QVector<SimState::CollectionKind> &SimState::collectionKinds()
{
    static const QVector<CollectionKind> kinds = {
        {"api/locations/", "locations"},
        {"api/sublocations/", "sublocations"},
        {"api/floorplans/", "floorplans"},
        {"api/anchors/", "win_anchors"},
        {"api/track_obj/", "trackable_objects"},
        {"api/nodes/", "nodes"},
        {"api/zones/", "zones"},
        {"api/tdoa/schedules/", "tdoa_schedules"},
        {"api/location_service_coverage/", "location_service_coverage"},
        {"api/it_diagram_items/", "it_diagram_items"},
    };
    return kinds;
}

// The match is exact, trailing slash included: "api/nodes/" is found, "api/nodes" gives null.
const SimState::CollectionKind *SimState::kindForPath(const QString &collectionPath)
{
    for (const CollectionKind &kind : collectionKinds()) {
        if (collectionPath == QLatin1String(kind.path))
            return &kind;
    }
    return nullptr;
}

// The offset moves this state's clock without touching the system clock. It is not saved by
// toJson() or reset by clear().
qint64 SimState::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch() + clockOffsetMs;
}

namespace {
// One pointer per thread, so stable uids on one thread do not affect those made on another.
thread_local QRandomGenerator *t_stableUids = nullptr;
}

// While this object lives, createUid() on the same thread draws from its seeded generator and
// repeats the same series for the same seed. Objects may nest: each remembers the generator it
// replaced. They have to be destroyed on the thread that made them, in reverse order, or the
// pointer ends up at the wrong generator.
SimState::StableUids::StableUids(quint32 seed)
    : m_generator(seed)
    , m_previous(t_stableUids)
{
    t_stableUids = &m_generator;
}

SimState::StableUids::~StableUids()
{
    t_stableUids = m_previous;
}

// 22 characters of URL-safe base64 of a random UUID, the form the client makes too.
QString SimState::createUid()
{
    QByteArray raw;
    if (t_stableUids) {
        raw.resize(16);
        for (char &c : raw)
            c = char(t_stableUids->bounded(256));
        // A version 4 UUID, as QUuid::createUuid() makes.
        raw[6] = char((raw.at(6) & 0x0f) | 0x40);
        // The top two bits become binary 10, the variant marker of a standard UUID, and the low
        // six stay random: 0xff becomes 0xbf.
        raw[8] = char((raw.at(8) & 0x3f) | 0x80);
    } else {
        raw = QUuid::createUuid().toRfc4122();
    }
    // Sixteen bytes encode to 24 characters that end in "=="; dropping that padding leaves the 22.
    return QString::fromLatin1(
        raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Gives 48 hexadecimal digits from 24 random bytes. It draws from the global generator even while
// a StableUids object is active, so tokens differ between runs when uids do not. The array needs
// no initial value because the loop writes every byte.
QString SimState::createToken()
{
    QByteArray raw(24, Qt::Uninitialized);
    for (char &c : raw)
        c = char(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(raw.toHex());
}

SimState::Company *SimState::company(const QString &uid)
{
    for (Company &c : companies) {
        if (c.uid == uid)
            return &c;
    }
    return nullptr;
}

// Addresses compare without regard to case, and the first match wins.
const SimState::User *SimState::user(const QString &email) const
{
    for (const User &u : users) {
        if (u.email.compare(email, Qt::CaseInsensitive) == 0)
            return &u;
    }
    return nullptr;
}

// Goes through the const search so that both overloads match by the same rule; the cast only gives
// back the write access that a non-const state already has.
SimState::User *SimState::user(const QString &email)
{
    return const_cast<User *>(static_cast<const SimState *>(this)->user(email));
}

const SimState::Project *SimState::project(const QString &uid) const
{
    // Without this test an unset uid would match a project whose own uid is empty.
    if (uid.isEmpty())
        return nullptr;
    for (const Project &p : projects) {
        if (p.uid == uid)
            return &p;
    }
    return nullptr;
}

SimState::Project *SimState::project(const QString &uid)
{
    return const_cast<Project *>(static_cast<const SimState *>(this)->project(uid));
}

// Uses find() so that asking for an unknown key does not create an empty collection. Walking the
// items without const detaches shared Qt data first, so a change through the returned pointer
// reaches this project and not a copy of it.
QJsonObject *SimState::findItem(Project &project, const QString &arrayKey, const QString &uid)
{
    auto it = project.collections.find(arrayKey);
    if (it == project.collections.end())
        return nullptr;
    for (QJsonObject &item : *it) {
        if (item.value(QLatin1String("uid")).toString() == uid)
            return &item;
    }
    return nullptr;
}

// Removes the first match only and returns at once, since the removal shifts the indexes the loop
// relies on. False means that the collection or the item was not there.
bool SimState::removeItem(Project &project, const QString &arrayKey, const QString &uid)
{
    auto it = project.collections.find(arrayKey);
    if (it == project.collections.end())
        return false;
    for (int i = 0; i < it->size(); ++i) {
        if (it->at(i).value(QLatin1String("uid")).toString() == uid) {
            it->remove(i);
            return true;
        }
    }
    return false;
}

QVector<SimState::Association> &SimState::associations(Project &project, bool anchors)
{
    return anchors ? project.anchorAssociations : project.trackableAssociations;
}

// Searches the anchors before the trackables, so an anchor wins if the same address is open in
// both. Closed entries are passed over, and the case of the address does not matter.
const SimState::Association *SimState::openAssociationForMac(const Project &project,
                                                             const QString &mac)
{
    for (const QVector<Association> *list :
         {&project.anchorAssociations, &project.trackableAssociations}) {
        for (const Association &a : *list) {
            if (a.open && a.macAddress.compare(mac, Qt::CaseInsensitive) == 0)
                return &a;
        }
    }
    return nullptr;
}

// The owner's uid has to match exactly, case included, unlike the address in
// openAssociationForMac().
const SimState::Association *SimState::openAssociationForOwner(const Project &project,
                                                               bool anchors,
                                                               const QString &ownerUid)
{
    const QVector<Association> &list =
        anchors ? project.anchorAssociations : project.trackableAssociations;
    for (const Association &a : list) {
        if (a.open && a.ownerUid == ownerUid)
            return &a;
    }
    return nullptr;
}

// Closes every open association of the owner, not just the first, and stamps them all with the
// time passed in. Entries that were already closed keep their earlier time. The result is false
// when nothing was open.
bool SimState::closeAssociationOfOwner(Project &project, bool anchors, const QString &ownerUid,
                                       qint64 nowMs)
{
    bool closed = false;
    for (Association &a : associations(project, anchors)) {
        if (a.open && a.ownerUid == ownerUid) {
            a.open = false;
            a.closedMs = nowMs;
            closed = true;
        }
    }
    return closed;
}

namespace {

QJsonArray associationsToJson(const QVector<SimState::Association> &list)
{
    QJsonArray out;
    for (const SimState::Association &a : list) {
        // JSON numbers are doubles, hence the casts; a double holds whole numbers exactly up to
        // 2^53, far above a present-day time in milliseconds.
        out.append(QJsonObject{{"uid", a.uid},
                               {"mac_address", a.macAddress},
                               {"owner_uid", a.ownerUid},
                               {"open", a.open},
                               {"opened_ms", double(a.openedMs)},
                               {"closed_ms", double(a.closedMs)}});
    }
    return out;
}

// A missing field becomes an empty string, false or 0 and the entry is still kept, so the list
// keeps its length and order.
QVector<SimState::Association> associationsFromJson(const QJsonArray &array)
{
    QVector<SimState::Association> out;
    for (const QJsonValue &v : array) {
        const QJsonObject o = v.toObject();
        SimState::Association a;
        a.uid = o.value("uid").toString();
        a.macAddress = o.value("mac_address").toString();
        a.ownerUid = o.value("owner_uid").toString();
        a.open = o.value("open").toBool();
        a.openedMs = qint64(o.value("opened_ms").toDouble());
        a.closedMs = qint64(o.value("closed_ms").toDouble());
        out.append(a);
    }
    return out;
}

} // namespace

QJsonObject SimState::toJson() const
{
    QJsonArray companyArray;
    for (const Company &c : companies)
        companyArray.append(QJsonObject{{"uid", c.uid}, {"name", c.name}});

    QJsonArray userArray;
    for (const User &u : users) {
        userArray.append(QJsonObject{{"email", u.email},
                                     {"password", u.password},
                                     {"company_uid", u.companyUid},
                                     {"super_admin", u.superAdmin},
                                     {"system_user", u.systemUser},
                                     {"company_admin", u.companyAdmin},
                                     {"priv", u.priv}});
    }

    QJsonArray projectArray;
    for (const Project &p : projects) {
        QJsonObject collections;
        // Writes whatever keys the project holds, not only those in collectionKinds(), and
        // fromJson() takes them back the same way.
        for (auto it = p.collections.constBegin(); it != p.collections.constEnd(); ++it) {
            QJsonArray items;
            for (const QJsonObject &item : it.value())
                items.append(item);
            collections.insert(it.key(), items);
        }
        QJsonObject neighbors;
        for (auto it = p.neighbors.constBegin(); it != p.neighbors.constEnd(); ++it)
            neighbors.insert(it.key(), it.value());
        QJsonArray ranges;
        for (const QJsonObject &record : p.rangeMeasurements)
            ranges.append(record);
        QJsonArray messages;
        for (const QJsonObject &m : p.messageQueue)
            messages.append(m);
        QJsonObject po{{"uid", p.uid},
                       {"name", p.name},
                       {"company_uid", p.companyUid},
                       {"user_params", p.userParams},
                       {"collections", collections},
                       {"anchor_associations", associationsToJson(p.anchorAssociations)},
                       {"trackable_associations", associationsToJson(p.trackableAssociations)},
                       {"neighbors", neighbors},
                       {"range_measurements", ranges},
                       {"message_queue", messages}};
        // The key's presence is itself the flag: fromJson() sets hasTdoaSettings from it. Writing
        // the key at all times would turn "no settings" into "empty settings" after a reload.
        if (p.hasTdoaSettings)
            po.insert("tdoa_settings", p.tdoaSettings);
        projectArray.append(po);
    }

    QJsonObject imageObject;
    // Image bytes need not be valid text, so they travel as base64: the single byte 0xff becomes
    // "/w==".
    for (auto it = images.constBegin(); it != images.constEnd(); ++it) {
        imageObject.insert(it.key(),
                           QJsonObject{{"content_type", QString::fromLatin1(it->contentType)},
                                       {"data", QString::fromLatin1(it->bytes.toBase64())}});
    }

    QJsonArray tokenArray;
    // The map key is not written separately, because fromJson() rebuilds it from the "token"
    // field.
    for (const Token &t : tokens) {
        tokenArray.append(QJsonObject{{"token", t.token},
                                      {"email", t.email},
                                      {"company_uid", t.companyUid},
                                      {"expires_ms", double(t.expiresMs)}});
    }

    return QJsonObject{{"format", 1},
                       {"tokens", tokenArray},
                       {"companies", companyArray},
                       {"users", userArray},
                       {"projects", projectArray},
                       {"images", imageObject}};
}

// Replaces the whole state with the file's content. Only a wrong format number makes it fail;
// after that, missing or mistyped fields take default values instead of stopping the load. The
// error pointer may be null.
bool SimState::fromJson(const QJsonObject &json, QString *error)
{
    // A missing "format" reads as 0 and is refused too. The test comes before clear(), so a
    // refused file leaves the current state as it was.
    if (json.value("format").toInt() != 1) {
        if (error)
            *error = QStringLiteral("not a simulated server data file (format 1 expected)");
        return false;
    }
    clear();
    for (const QJsonValue &v : json.value("companies").toArray()) {
        const QJsonObject o = v.toObject();
        companies.append(Company{o.value("uid").toString(), o.value("name").toString()});
    }
    for (const QJsonValue &v : json.value("users").toArray()) {
        const QJsonObject o = v.toObject();
        User u;
        u.email = o.value("email").toString();
        u.password = o.value("password").toString();
        u.companyUid = o.value("company_uid").toString();
        u.superAdmin = o.value("super_admin").toBool();
        u.systemUser = o.value("system_user").toBool();
        u.companyAdmin = o.value("company_admin").toBool();
        // A user without a numeric "priv" gets 7, not the 0 that a plain toInt() would give.
        u.priv = o.value("priv").toInt(7);
        users.append(u);
    }
    for (const QJsonValue &v : json.value("tokens").toArray()) {
        const QJsonObject o = v.toObject();
        Token t;
        t.token = o.value("token").toString();
        t.email = o.value("email").toString();
        t.companyUid = o.value("company_uid").toString();
        t.expiresMs = qint64(o.value("expires_ms").toDouble());
        // The token text is the map key, so an entry without one could not be told apart from
        // others and is dropped. A repeated token keeps its last entry.
        if (!t.token.isEmpty())
            tokens.insert(t.token, t);
    }
    for (const QJsonValue &v : json.value("projects").toArray()) {
        const QJsonObject o = v.toObject();
        Project p;
        p.uid = o.value("uid").toString();
        p.name = o.value("name").toString();
        p.companyUid = o.value("company_uid").toString();
        p.userParams = o.value("user_params").toObject();
        const QJsonObject collections = o.value("collections").toObject();
        for (auto it = collections.constBegin(); it != collections.constEnd(); ++it) {
            QVector<QJsonObject> items;
            for (const QJsonValue &item : it.value().toArray())
                items.append(item.toObject());
            p.collections.insert(it.key(), items);
        }
        p.anchorAssociations = associationsFromJson(o.value("anchor_associations").toArray());
        p.trackableAssociations =
            associationsFromJson(o.value("trackable_associations").toArray());
        const QJsonObject neighbors = o.value("neighbors").toObject();
        for (auto it = neighbors.constBegin(); it != neighbors.constEnd(); ++it)
            p.neighbors.insert(it.key(), it.value().toArray());
        // Files written before a node could have several records keep one per source.
        const QJsonValue ranges = o.value("range_measurements");
        if (ranges.isArray()) {
            for (const QJsonValue &record : ranges.toArray())
                p.rangeMeasurements.append(record.toObject());
        } else {
            // In this form the key names the source: {"A": {"d": 5}} becomes one record with "d" 5
            // and "source" "A". When the field is missing altogether, toObject() gives an empty
            // object and no record is added.
            const QJsonObject bySource = ranges.toObject();
            for (auto it = bySource.constBegin(); it != bySource.constEnd(); ++it) {
                QJsonObject record = it.value().toObject();
                // A source already in the record takes precedence over the key.
                if (!record.contains(QLatin1String("source")))
                    record.insert(QStringLiteral("source"), it.key());
                p.rangeMeasurements.append(record);
            }
        }
        for (const QJsonValue &m : o.value("message_queue").toArray())
            p.messageQueue.append(m.toObject());
        p.hasTdoaSettings = o.contains("tdoa_settings");
        p.tdoaSettings = o.value("tdoa_settings").toObject();
        projects.append(p);
    }
    const QJsonObject imageObject = json.value("images").toObject();
    for (auto it = imageObject.constBegin(); it != imageObject.constEnd(); ++it) {
        const QJsonObject o = it.value().toObject();
        // The members are filled by position, bytes first and content type second, the reverse of
        // the order in which toJson() lists them.
        images.insert(it.key(),
                      Image{QByteArray::fromBase64(o.value("data").toString().toLatin1()),
                            o.value("content_type").toString().toLatin1()});
    }
    return true;
}

// Empties the five containers that fromJson() fills. It has to list each of them: one left out
// would mix old entries with those of the next file loaded.
void SimState::clear()
{
    companies.clear();
    users.clear();
    tokens.clear();
    projects.clear();
    images.clear();
}
