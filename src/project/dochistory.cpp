/*
 * Keeps the recent items and server addresses in memory and exchanges them with the settings
 * through m_record, which is given readStored and writeStored for that. Both functions use one
 * JSON object with an array under "recent" and another under "urls". Inserting drops the earlier
 * entry and puts the new one in front, so position alone expresses recency. Addresses are stripped
 * of passwords on loading, inserting and comparing, so lookups match whether or not the caller's
 * address has one.
 */
#include "project/dochistory.h"

#include "document/document.h"
#include "project/autosaveservice.h"
#include "project/binaryjson.h"
#include "project/recentdatamanager.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QSettings>

const char *const DocHistory::SettingsGroup = "DocHistory";
const char *const DocHistory::RecentKey = "recent";
const char *const DocHistory::UrlsKey = "urls";

namespace {
const QString kCompany = QStringLiteral("company");
const QString kFilePath = QStringLiteral("filepath");
const QString kLocation = QStringLiteral("location");
const QString kLogin = QStringLiteral("login");
const QString kProject = QStringLiteral("project");
const QString kProjectToken = QStringLiteral("project_token");
const QString kUrl = QStringLiteral("url");

QString text(const IProperties &properties, const QString &key)
{
    return properties.value(key).toString();
}

// The lists as stored: "recent" is absent when nothing is stored under it, an empty list
// when what is stored cannot be read (an object, bytes that are no binary JSON at all).
QJsonValue readStored()
{
    QSettings settings;
    settings.beginGroup(QLatin1String(DocHistory::SettingsGroup));
    // Tests the raw bytes, not the decoded document: unreadable bytes must count as stored too,
    // since load() tells "nothing stored" from "empty list" by whether the key is present.
    const bool hasRecent = !settings.value(QLatin1String(DocHistory::RecentKey)).toByteArray().isEmpty();
    const QJsonDocument recent = BinaryJson::ReadSetting(settings, QLatin1String(DocHistory::RecentKey));
    const QStringList urls = settings.value(QLatin1String(DocHistory::UrlsKey)).toStringList();
    settings.endGroup();
    QJsonObject stored{{QLatin1String(DocHistory::UrlsKey), QJsonArray::fromStringList(urls)}};
    if (hasRecent)
        stored.insert(QLatin1String(DocHistory::RecentKey), recent.array());
    return stored;
}

// One project, one item: two copies may each have recorded the same project anew, and the
// first (the one put in front) is kept.
QString projectKey(const QJsonObject &item)
{
    const QString path = item.value(kFilePath).toString();
    if (!path.isEmpty())
        return QLatin1Char('f') + path;
    // The line breaks keep the parts distinct, so login "ab" with project "c" differs from "a"
    // with "bc". The leading "s" keeps server keys apart from file keys, which start with "f".
    return QStringList{QStringLiteral("s"), item.value(kUrl).toString(), item.value(kLogin).toString(),
                       item.value(kProject).toString()}
        .join(QLatin1Char('\n'));
}

// Drops empty, repeated and surplus items, stores the rest and returns the lists as written.
QJsonValue writeStored(const QJsonValue &value)
{
    const QJsonObject merged = value.toObject();
    QJsonArray recent;
    QSet<QString> projects;
    for (const QJsonValue &entry : merged.value(QLatin1String(DocHistory::RecentKey)).toArray()) {
        const QJsonObject item = entry.toObject();
        // The limit counts kept items, so empty and repeated entries do not use it up: 103 entries
        // with two repeats among them still give 101.
        if (item.isEmpty() || recent.size() >= DocHistory::kMaxSavedItems)
            continue;
        const QString key = projectKey(item);
        if (projects.contains(key))
            continue;
        projects.insert(key);
        recent.append(item);
    }
    const QJsonArray urls = merged.value(QLatin1String(DocHistory::UrlsKey)).toArray();
    QSettings settings;
    settings.beginGroup(QLatin1String(DocHistory::SettingsGroup));
    settings.setValue(QLatin1String(DocHistory::RecentKey), BinaryJson::ToBinaryData(recent));
    settings.setValue(QLatin1String(DocHistory::UrlsKey), SharedRecord::texts(urls));
    settings.endGroup();
    return QJsonObject{{QLatin1String(DocHistory::RecentKey), recent}, {QLatin1String(DocHistory::UrlsKey), urls}};
}
} // namespace

DocHistory::DocHistory()
    : m_record(readStored, writeStored)
{
}

bool DocHistory::load()
{
    const QJsonObject stored = m_record.load().toObject();
    m_urls.clear();
    // An older run kept addresses with the passwords written into them; they go at the next
    // save.
    for (const QJsonValue &url : stored.value(QLatin1String(UrlsKey)).toArray()) {
        // Two stored addresses that differ only in their password become equal here; the first one
        // keeps its place.
        const QString kept = RecentDataManager::withoutPassword(url.toString());
        if (!m_urls.contains(kept))
            m_urls.append(kept);
    }
    // The addresses have already been replaced at this point, even though the result is false and
    // the items stay.
    if (!stored.contains(QLatin1String(RecentKey)))
        return false;
    m_items.clear();
    for (const QJsonValue &value : stored.value(QLatin1String(RecentKey)).toArray()) {
        const QVariantHash hash = value.toObject().toVariantHash();
        // An entry that is not a JSON object also converts to an empty hash and is skipped.
        if (hash.isEmpty())
            continue;
        IProperties item;
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            item.insert(it.key(), it.value());
        // The check keeps an item that has no address from gaining an empty "url" key.
        if (item.contains(kUrl))
            item.insert(kUrl, RecentDataManager::withoutPassword(text(item, kUrl)));
        m_items.append(item);
    }
    return true;
}

bool DocHistory::save()
{
    // Hands over the items in full; the cut to kMaxSavedItems happens in writeStored, and m_items
    // is not shortened.
    QJsonArray recent;
    for (const IProperties &item : qAsConst(m_items))
        recent.append(QJsonObject::fromVariantHash(item));
    const QJsonObject mine{{QLatin1String(RecentKey), recent},
                           {QLatin1String(UrlsKey), QJsonArray::fromStringList(m_urls)}};
    m_record.save(mine, SharedRecord::KeepMine);
    return true;
}

bool DocHistory::insertDocument(const Document *document)
{
    if (!document)
        return false;
    const IProperties properties = document->getProperties();
    if (properties.isEmpty())
        return false;
    // The path is tested first, so a document with both a path and server data becomes a file
    // item.
    if (!text(properties, kFilePath).isEmpty()) {
        // The auto-save service renames and deletes that file: a card for it would reopen
        // some later crash copy, or nothing.
        if (AutoSaveService::GetInstance()->isAutoSaveFile(document))
            return false;
        insertFileItem(properties);
    } else if (!text(properties, kUrl).isEmpty() && !text(properties, kLogin).isEmpty()
               && !text(properties, kProject).isEmpty()) {
        insertServerItem(properties);
    } else {
        return false;
    }
    // This also writes address changes that insertServer made since the last save.
    save();
    return true;
}

void DocHistory::insertFileItem(const IProperties &properties)
{
    insertItem(properties, true);
}

void DocHistory::insertServerItem(const IProperties &properties)
{
    insertItem(properties, false);
}

void DocHistory::insertItem(const IProperties &properties, bool file)
{
    // A file is identified by its path alone, a server project by address, login and project.
    // Taking the old entry out before prepending moves a reopened project to the front instead of
    // listing it twice.
    const int found = file ? findFileItem(properties) : findServerItem(properties);
    if (found >= 0)
        m_items.removeAt(found);
    IProperties item;
    // Only these keys, the address and a file's path are copied, so anything else in the bag stays
    // out of the settings. A key the bag lacks is stored as empty text.
    for (const QString &key : {kCompany, kLocation, kLogin, kProject, kProjectToken})
        item.insert(key, text(properties, key));
    // A password written into the address belongs with the credentials only.
    item.insert(kUrl, RecentDataManager::withoutPassword(text(properties, kUrl)));
    // A server item must stay without a path, because projectKey and findMatching tell the kinds
    // apart by it.
    if (file)
        item.insert(kFilePath, text(properties, kFilePath));
    m_items.prepend(item);
}

void DocHistory::insertServer(const Document *document)
{
    if (!document)
        return;
    const QString url = RecentDataManager::withoutPassword(document->getServerIP());
    if (url.isEmpty())
        return;
    // With addresses a, b, c, using c again gives c, a, b.
    m_urls.removeAll(url);
    m_urls.prepend(url);
}

void DocHistory::remove(const IProperties &properties)
{
    const int found = findItem(properties);
    if (found >= 0)
        m_items.removeAt(found);
}

void DocHistory::clear()
{
    m_items.clear();
}

// Returns the index of the first item whose text equals that of properties for each key in keys,
// or -1. A key missing on both sides counts as equal.
int DocHistory::findMatching(const IProperties &properties, const QStringList &keys, bool serverOnly) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        const IProperties &item = m_items.at(i);
        // File items can carry an address, login and project as well, so without this skip a
        // server lookup could return one.
        if (serverOnly && !text(item, kFilePath).isEmpty())
            continue;
        bool same = true;
        for (const QString &key : keys) {
            // The items keep addresses without a password (see insertItem).
            same = same
                   && (key == kUrl ? text(item, key) == RecentDataManager::withoutPassword(text(properties, key))
                                   : text(item, key) == text(properties, key));
        }
        if (same)
            return i;
    }
    return -1;
}

int DocHistory::findItem(const IProperties &properties) const
{
    // Including the path keeps a file item and a server item with the same server data apart.
    return findMatching(properties, {kFilePath, kUrl, kLogin, kProject}, false);
}

int DocHistory::findFileItem(const IProperties &properties) const
{
    // Expects a path that is not empty: empty text would match the first server item.
    return findMatching(properties, {kFilePath}, false);
}

int DocHistory::findServerItem(const IProperties &properties) const
{
    return findMatching(properties, {kUrl, kLogin, kProject}, true);
}

IProperties DocHistory::unit(const IProperties &a, const IProperties &b) const
{
    IProperties result(a);
    // Empty values in b overwrite too: a login "x" in a and an empty login in b give an empty
    // login.
    for (auto it = b.cbegin(); it != b.cend(); ++it)
        result.insert(it.key(), it.value());
    return result;
}
