/*
 * Keeps used servers, logins and passwords across runs, the latest used first. Servers and logins
 * go into QSettings, passwords into a JSON file of their own; in memory m_credentials holds the
 * logins with empty passwords and m_passwords the secrets, joined by login and site when a caller
 * asks. A change edits the memory and then calls saveNew, which saves the lists, takes back what
 * that gives, and only then saves the passwords, because writePasswords chooses them by
 * m_credentials. Trouble with the password file is logged and queued by notify until takeNotice
 * fetches it.
 */
#include "project/recentdatamanager.h"

#include "common/log.h"
#include "project/binaryjson.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

namespace {
// These texts are the names under which data is already stored, in the settings and in the
// password file; a changed one makes the existing data invisible to the readers below.
const QString kGroup = QStringLiteral("RecentManager");
// Read by readLists when the current group is empty; saving goes to kGroup, so the old group stays
// as it was.
const QString kLegacyGroup = QStringLiteral("TransferWizard");
const QString kDataKey = QStringLiteral("data");
const QString kServers = QStringLiteral("servers");
const QString kCredentials = QStringLiteral("credentials");
const QString kLogins = QStringLiteral("logins");
const QString kLogin = QStringLiteral("login");
const QString kSite = QStringLiteral("site");
// Used in both stores: listsJson writes it empty into the settings, while the password file holds
// the real value.
const QString kPassword = QStringLiteral("password");
const QString kPasswords = QStringLiteral("passwords");
const QString kPasswordFileName = QStringLiteral("credentials.json");
const QString kScheme = QStringLiteral("scheme");
const QString kCertificate = QStringLiteral("certificate");

QJsonDocument readBlob(const QString &group)
{
    // A QSettings without arguments is found through the organization and application names of
    // QCoreApplication, so these have to be set before the first GetInstance().
    QSettings settings;
    settings.beginGroup(group);
    const QJsonDocument document = BinaryJson::ReadSetting(settings, kDataKey, true);
    settings.endGroup();
    return document;
}

// An element that is no string becomes an empty text instead of being skipped, so the result has
// as many entries as the array.
QStringList textsOf(const QJsonArray &array)
{
    QStringList texts;
    texts.reserve(array.size());
    for (const QJsonValue &value : array)
        texts.append(value.toString());
    return texts;
}

void warn(const QString &text)
{
    Log::log(LogWarning, text, QStringLiteral("RecentDataManager"), __LINE__, false);
}

} // namespace

RecentDataManager *RecentDataManager::m_this = nullptr;

// The first call builds the object, and the constructor reads both stores; a call after Shut()
// builds a new one from what was saved.
RecentDataManager *RecentDataManager::GetInstance()
{
    if (!m_this)
        m_this = new RecentDataManager();
    return m_this;
}

// Deleting runs the destructor, which saves once more, so the settings and the file location must
// still be usable here. Without an instance it does nothing.
void RecentDataManager::Shut()
{
    delete m_this;
    m_this = nullptr;
}

RecentDataManager::RecentDataManager()
    : m_lists([this] { return readLists(); }, [](const QJsonValue &lists) {
        // The lists are stored as base64 text of their binary form and handed back unchanged,
        // whereas writePasswords may hand back fewer entries than it got.
        QSettings settings;
        settings.beginGroup(kGroup);
        settings.setValue(kDataKey, BinaryJson::ToBinaryData(QJsonDocument(lists.toObject())).toBase64());
        settings.endGroup();
        return lists;
    })
    , m_passwordFile([this] { return readPasswords(); },
                     [this](const QJsonValue &passwords) { return writePasswords(passwords); })
{
    // The file has to be taken first: takePasswords empties m_passwords, so after takeLists it
    // would wipe the passwords that came from the lists.
    takePasswords(m_passwordFile.load().toObject());
    // Passwords an older run left in the lists win over the file's (see takeLists).
    takeLists(m_lists.load().toObject());
}

RecentDataManager::~RecentDataManager()
{
    saveNew();
}

QStringList RecentDataManager::getServers() const
{
    return m_servers;
}

// The entries of m_credentials carry no password, so each is completed from m_passwords on a copy;
// the list itself stays free of them.
QList<RecentDataManager::Credential> RecentDataManager::getCredentials() const
{
    QList<Credential> credentials;
    credentials.reserve(m_credentials.size());
    for (const Credential &credential : m_credentials)
        credentials.append(withPassword(credential));
    return credentials;
}

// An exact site wins over an entry without a site. With "ann" stored for "" and for "host", asking
// for "Host/" gives the "host" entry and asking for "other" gives the one without a site. A login
// that is not known gives an empty Credential.
RecentDataManager::Credential RecentDataManager::getCredential(const QString &login, const QString &site) const
{
    const QString trimmed = TrimUrl(site);
    const Credential *fallback = nullptr;
    for (const Credential &credential : m_credentials) {
        if (credential.login != login)
            continue;
        if (credential.site == trimmed)
            return withPassword(credential);
        if (credential.site.isEmpty())
            fallback = &credential;
    }
    return fallback ? withPassword(*fallback) : Credential();
}

QString RecentDataManager::TrimUrl(const QString &url)
{
    QString text = withoutPassword(url.trimmed()).toLower();
    const int scheme = text.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        text = text.mid(scheme + 3);
    // A loop, since an address may end in several slashes of either kind; endsWith is false on an
    // empty text, so "///" ends as "".
    while (text.endsWith(QLatin1Char('/')) || text.endsWith(QLatin1Char('\\')))
        text.chop(1);
    return text;
}

QString RecentDataManager::schemeOf(const QString &url)
{
    const QString text = url.trimmed();
    const int scheme = text.indexOf(QLatin1String("://"));
    // Both a missing "://" and one at the very start give an empty scheme. Lowering it lets
    // setCredential and schemeFromServers compare with plain equality.
    return scheme > 0 ? text.left(scheme).toLower() : QString();
}

// Cuts the whole user part, login included, out of an address. For "ann:p%40s@host/app" the
// authority ends at 14, the "@" is at 9 and the colon at 3, so the result is "host/app", with
// password "p@s" and login "ann" for callers that ask.
QString RecentDataManager::withoutPassword(const QString &url, QString *password, QString *login)
{
    // Cleared before the early returns below, so a caller never sees an old value when the address
    // has no user part.
    if (password)
        password->clear();
    if (login)
        login->clear();
    const int scheme = url.indexOf(QLatin1String("://"));
    const int start = scheme >= 0 ? scheme + 3 : 0;
    int end = url.size();
    // The nearest of these marks ends the authority, so an "@" further on belongs to the path:
    // "host/a@b" comes back unchanged.
    for (const QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#'), QLatin1Char('\\')}) {
        const int at = url.indexOf(stop, start);
        if (at >= 0 && at < end)
            end = at;
    }
    // An empty authority must leave here: for "/a@b" end is 0, and a search from -1 would start at
    // the last character and find the "@" of the path.
    if (end <= start)
        return url;
    // The host follows the last "@" of the authority; a password the first ":" before it.
    const int at = url.lastIndexOf(QLatin1Char('@'), end - 1);
    // Covers both no "@" at all (-1) and one that stands before the "://".
    if (at < start)
        return url;
    // A colon after the "@" belongs to the port: in "ann@host:80" it is at 8 and the "@" at 3, so
    // there is a login but no password.
    const int colon = url.indexOf(QLatin1Char(':'), start);
    const bool withPassword = colon >= 0 && colon < at;
    // Decoded only after the cut, so that an escaped "@" or ":" in the password is not taken for a
    // separator.
    if (password && withPassword)
        *password = QUrl::fromPercentEncoding(url.mid(colon + 1, at - colon - 1).toUtf8());
    if (login)
        *login = QUrl::fromPercentEncoding(url.mid(start, (withPassword ? colon : at) - start).toUtf8());
    return url.left(start) + url.mid(at + 1);
}

// A server used again moves to the front instead of appearing twice. Addresses that differ only in
// their user part count as the same server here.
void RecentDataManager::setServer(const QString &server)
{
    const QString kept = withoutPassword(server);
    m_servers.removeAll(kept);
    m_servers.prepend(kept);
    saveNew();
}

// Puts the login and site at the front of the list and its password into m_passwords. An empty
// password forgets the stored one but keeps the login.
void RecentDataManager::setCredential(const QString &login, const QString &site, const QString &password,
                                      const QString &certificate)
{
    const QString trimmed = TrimUrl(site);
    for (int i = 0; i < m_credentials.size(); ++i) {
        if (m_credentials.at(i).login == login && m_credentials.at(i).site == trimmed) {
            m_credentials.removeAt(i);
            break;
        }
    }
    // The password field stays empty on purpose: listsJson and the list in memory hold none, and
    // withPassword fills it in for callers.
    m_credentials.prepend(Credential{login, trimmed, QString()});
    const Key key(login, trimmed);
    // Taken from the untrimmed site, because TrimUrl has removed the scheme from the key.
    const QString scheme = schemeOf(site);
    // A certificate is kept only with https; for another scheme, or an address without one, it is
    // dropped even when the caller passes it.
    if (password.isEmpty())
        m_passwords.remove(key);
    else
        m_passwords.insert(key, Secret{password, scheme, scheme == QLatin1String("https") ? certificate : QString()});
    saveNew();
}

// Changes the certificate of a password already stored; without one there is nothing to attach it
// to. An equal certificate returns early and spares both stores a write.
void RecentDataManager::rememberCertificate(const QString &login, const QString &site, const QString &certificate)
{
    const Key key(login, TrimUrl(site));
    auto it = m_passwords.find(key);
    if (it == m_passwords.end() || it->certificate == certificate)
        return;
    it->certificate = certificate;
    saveNew();
}

// Hands out the waiting notice once: it is noted as given and cleared, so the next call gives an
// empty text until notify queues another.
QString RecentDataManager::takeNotice()
{
    const QString notice = m_notice;
    if (!notice.isEmpty())
        m_noticesGiven.append(notice);
    m_notice.clear();
    return notice;
}

bool RecentDataManager::canSavePasswords() const
{
    // A missing file is fine, since writePasswords creates it. Something else in its place, such
    // as a folder, cannot be replaced, and a stuck file must not be.
    const QFileInfo info(passwordFilePath());
    return !m_passwordFileStuck && (!info.exists() || info.isFile());
}

// Texts wait here, one to a line, until takeNotice. The stores are read repeatedly, so a text
// still waiting is not queued again; an empty one is ignored, which readPasswords relies on.
void RecentDataManager::notify(const QString &text)
{
    if (text.isEmpty() || m_noticesGiven.contains(text) || m_notice.contains(text))
        return;
    m_notice = m_notice.isEmpty() ? text : m_notice + QLatin1Char('\n') + text;
}

// Finds the scheme of a password stored without one. The site must be in TrimUrl form. All
// remembered servers with that address have to agree: "https" alone gives "https", but "https" and
// "http" for the same host give an empty text, as does a match without a scheme.
QString RecentDataManager::schemeFromServers(const QString &site) const
{
    QString found;
    for (const QString &server : m_servers) {
        if (TrimUrl(server) != site)
            continue;
        const QString scheme = schemeOf(server);
        if (scheme.isEmpty() || (!found.isEmpty() && found != scheme))
            return QString();
        found = scheme;
    }
    return found;
}

// The lists as stored; when the current form holds none, the legacy form's, turned into the
// current form.
QJsonValue RecentDataManager::readLists() const
{
    // One non-empty list is enough for the current form to count, so the old form does not return
    // once something was saved.
    const QJsonObject current = readBlob(kGroup).object();
    if (!current.value(kServers).toArray().isEmpty() || !current.value(kCredentials).toArray().isEmpty())
        return current;
    const QJsonObject legacy = readBlob(kLegacyGroup).object();
    QJsonArray credentials;
    for (const QString &text : textsOf(legacy.value(kLogins).toArray())) {
        // The old form is "login/site": "ann/host" gives both parts, and "ann" an empty site,
        // which getCredential treats as fitting any site. The split gives at least one part, so
        // at(0) is valid even for an empty text.
        const QStringList parts = text.split(QLatin1Char('/'));
        credentials.append(QJsonObject{{kLogin, parts.at(0)},
                                       {kSite, parts.size() >= 2 ? parts.at(1) : QString()},
                                       {kPassword, QString()}});
    }
    return QJsonObject{{kServers, legacy.value(kServers).toArray()}, {kCredentials, credentials}};
}

// Each store's answer is taken back into memory, so the members match what save returned and not
// merely what was passed in.
void RecentDataManager::saveNew()
{
    takeLists(m_lists.save(listsJson()).toObject());
    // Written after the lists, so that only the passwords of the logins they hold now go in.
    takePasswords(m_passwordFile.save(passwordsJson()).toObject());
}

// Writes the password member empty, which also removes the clear passwords an older blob held.
QJsonObject RecentDataManager::listsJson() const
{
    QJsonArray credentials;
    for (const Credential &credential : m_credentials)
        credentials.append(QJsonObject{{kLogin, credential.login}, {kSite, credential.site}, {kPassword, QString()}});
    return QJsonObject{{kServers, QJsonArray::fromStringList(m_servers)}, {kCredentials, credentials}};
}

// Replaces the servers and logins, but only adds to m_passwords: passwords taken from the file
// stay unless the lists bring one for the same login and site.
void RecentDataManager::takeLists(const QJsonObject &lists)
{
    // An older run kept addresses with the passwords written into them; they go at the next
    // save.
    m_servers.clear();
    for (const QString &server : textsOf(lists.value(kServers).toArray())) {
        const QString kept = withoutPassword(server);
        // The first of equal addresses stays, which keeps the latest used in front; two that
        // differed only in their password become one.
        if (!m_servers.contains(kept))
            m_servers.append(kept);
    }
    m_credentials.clear();
    // A blob written by an older run holds passwords in the clear. Such a run came after
    // the one that wrote the file, so its passwords win; they move to the file at the next
    // save. The first entry of a login and site is its newest.
    QHash<Key, QString> blobPasswords;
    for (const QJsonValue &value : lists.value(kCredentials).toArray()) {
        const QJsonObject entry = value.toObject();
        const Credential credential{entry.value(kLogin).toString(), withoutPassword(entry.value(kSite).toString()),
                                    QString()};
        m_credentials.append(credential);
        const Key key(credential.login, credential.site);
        const QString password = entry.value(kPassword).toString();
        if (!password.isEmpty() && !blobPasswords.contains(key))
            blobPasswords.insert(key, password);
    }
    // The whole Secret is replaced, so a scheme and certificate recorded with the file's password
    // go too. withPassword then looks for the scheme among the servers.
    for (auto it = blobPasswords.cbegin(); it != blobPasswords.cend(); ++it)
        m_passwords.insert(it.key(), Secret{it.value(), QString(), QString()});
}

// The folder depends on the organization and application names, as the settings do, and it may not
// exist yet; writePasswords creates it.
QString RecentDataManager::passwordFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .absoluteFilePath(kPasswordFileName);
}

RecentDataManager::Credential RecentDataManager::withPassword(const Credential &credential) const
{
    const auto it = m_passwords.constFind(Key(credential.login, credential.site));
    if (it == m_passwords.cend())
        return Credential{credential.login, credential.site, QString(), QString(), QString()};
    // The scheme found through the servers is only handed to the caller. passwordsJson writes the
    // stored one, so the entry stays open to a later, better match.
    const QString scheme = it->scheme.isEmpty() ? schemeFromServers(credential.site) : it->scheme;
    return Credential{credential.login, credential.site, it->password, scheme, it->certificate};
}

namespace {
// In the JSON form of the passwords each login and site is one key.
QString passwordKey(const QString &login, const QString &site)
{
    // takePasswords splits at the first newline again. A login without a site gives "ann" and a
    // newline, which is still a distinct key.
    return login + QLatin1Char('\n') + site;
}
} // namespace

QJsonObject RecentDataManager::passwordsJson() const
{
    QJsonObject passwords;
    for (auto it = m_passwords.cbegin(); it != m_passwords.cend(); ++it)
        passwords.insert(passwordKey(it.key().first, it.key().second),
                         QJsonObject{{kPassword, it->password}, {kScheme, it->scheme}, {kCertificate, it->certificate}});
    return passwords;
}

// Replaces all secrets in memory, so whatever is missing from the given object is forgotten. An
// entry without a newline in its key or without a password is dropped.
void RecentDataManager::takePasswords(const QJsonObject &passwords)
{
    m_passwords.clear();
    for (auto it = passwords.constBegin(); it != passwords.constEnd(); ++it) {
        const int split = it.key().indexOf(QLatin1Char('\n'));
        const QJsonObject secret = it.value().toObject();
        const QString password = secret.value(kPassword).toString();
        // For "ann", newline, "host" the split is 3: left(3) is the login and mid(4) the site.
        // TrimUrl brings the site into the form setCredential uses for its keys.
        if (split >= 0 && !password.isEmpty())
            m_passwords.insert(Key(it.key().left(split), TrimUrl(it.key().mid(split + 1))),
                               Secret{password, secret.value(kScheme).toString(), secret.value(kCertificate).toString()});
    }
}

// Gives the secrets by passwordKey. A missing file gives an empty object without any notice; an
// unreadable one also gives an empty object, but is first moved aside and reported.
QJsonValue RecentDataManager::readPasswords()
{
    QJsonObject passwords;
    QFile file(passwordFilePath());
    if (!file.exists())
        return passwords;
    // A file others may read (left by an older run, or copied in) is made owner-only at once.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Only the group and other bits are taken away, so rw-r--r-- becomes rw-------. The isFile
    // test keeps a folder in this place from losing its permissions.
    if (QFileInfo(file).isFile() && (file.permissions() & others))
        file.setPermissions(file.permissions() & ~others);
    const bool readable = file.open(QIODevice::ReadOnly);
    QJsonParseError error{};
    const QJsonDocument document = readable ? QJsonDocument::fromJson(file.readAll(), &error) : QJsonDocument();
    // An empty file or a valid JSON array counts as unreadable too, since neither yields the
    // object that holds the entries.
    if (!readable || error.error != QJsonParseError::NoError || !document.isObject()) {
        // The passwords in it are not lost to the next write: the file is moved aside first
        // and stays there for the user (or support) to recover them from.
        const QString cause = readable ? QStringLiteral("it is not a valid file") : file.errorString();
        // Closed before setAside renames it, because some platforms refuse to rename an open file.
        file.close();
        // Only a file is remembered data; anything else in its place (a folder) fails the write
        // that would replace it, and that says so.
        const bool isFile = QFileInfo(file.fileName()).isFile();
        const QString aside = isFile ? setAside(file.fileName()) : QString();
        const QString path = QDir::toNativeSeparators(file.fileName());
        if (!aside.isEmpty()) {
            warn(QStringLiteral("The saved passwords in %1 cannot be read (%2). The file is kept as %3; the "
                                "passwords saved from now on go to a new file.")
                     .arg(path, cause, QDir::toNativeSeparators(aside)));
            notify(QCoreApplication::translate("RecentDataManager", "The saved passwords could not be read (%1): they are kept in %2, and the password "
                        "field stays empty until you type the password again.")
                       .arg(cause, QDir::toNativeSeparators(aside)));
        } else if (!m_unreadableSaid) {
            warn(isFile ? QStringLiteral("The saved passwords in %1 cannot be read (%2), and the file cannot be "
                                         "moved aside: no password is saved until it can be.")
                              .arg(path, cause)
                        : QStringLiteral("Saved passwords cannot be read: %1").arg(path));
        }
        // After a successful move the text is empty and notify ignores it, as that case was
        // reported above.
        notify(isFile ? (aside.isEmpty() ? QCoreApplication::translate("RecentDataManager", "The saved passwords in %1 cannot be read (%2): no password can "
                                                "be saved until the file is mended or removed.")
                                               .arg(path, cause)
                                         : QString())
                          : QCoreApplication::translate("RecentDataManager", "Passwords cannot be saved: %1 is a folder, not a file.").arg(path));
        // Keeps later reads from logging the same trouble again; a successful write resets it.
        m_unreadableSaid = true;
        // Blocks writing only for a file that is still in place. For a folder it stays false, so
        // writePasswords tries, fails and logs the reason.
        m_passwordFileStuck = isFile && aside.isEmpty();
        return passwords;
    }
    // A file that reads well lifts the block on writing.
    m_passwordFileStuck = false;
    const QJsonArray entries = document.object().value(kPasswords).toArray();
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        const QString key = passwordKey(entry.value(kLogin).toString(), entry.value(kSite).toString());
        const QString password = entry.value(kPassword).toString();
        // The first entry of a login and site wins, in line with writePasswords, which writes in
        // the order of m_credentials.
        if (!password.isEmpty() && !passwords.contains(key))
            passwords.insert(key, QJsonObject{{kPassword, password},
                                              {kScheme, entry.value(kScheme).toString()},
                                              {kCertificate, entry.value(kCertificate).toString()}});
    }
    return passwords;
}

// Renames within the same folder and gives the new path, or an empty text when that fails.
// "credentials.json" becomes "credentials.unreadable-STAMP.json", and if that is taken,
// "credentials.unreadable-STAMP-2.json".
QString RecentDataManager::setAside(const QString &path)
{
    const QFileInfo info(path);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString aside;
    for (int attempt = 1; attempt < 100; ++attempt) {
        const QString name = info.completeBaseName() + QStringLiteral(".unreadable-") + stamp
                             + (attempt > 1 ? QStringLiteral("-%1").arg(attempt) : QString()) + QLatin1Char('.')
                             + info.suffix();
        aside = info.dir().absoluteFilePath(name);
        if (!QFileInfo::exists(aside))
            break;
    }
    // QFile::rename does not overwrite, so if all 99 names are taken it fails and the earlier
    // copies survive.
    return QFile::rename(path, aside) ? aside : QString();
}

// Only the passwords of remembered logins are written, so a forgotten entry leaves nothing
// behind. The file is owner-only before a byte is written and replaces the old one whole.
QJsonValue RecentDataManager::writePasswords(const QJsonValue &passwords)
{
    // A file that could be neither read nor moved aside is never written over.
    if (m_passwordFileStuck)
        return passwords;
    const QJsonObject all = passwords.toObject();
    QJsonObject written;
    QJsonArray entries;
    for (const Credential &credential : qAsConst(m_credentials)) {
        const QString key = passwordKey(credential.login, credential.site);
        const QJsonObject secret = all.value(key).toObject();
        const QString password = secret.value(kPassword).toString();
        // Skips logins without a password and repeated ones, so each login and site is written
        // once.
        if (password.isEmpty() || written.contains(key))
            continue;
        // Collects what goes into the file in the same keyed form as the input, because the caller
        // takes the result as the new set of passwords.
        written.insert(key, secret);
        QJsonObject entry{{kLogin, credential.login}, {kSite, credential.site}, {kPassword, password}};
        // An older store's entry without its scheme stays without it.
        for (const QString &member : {kScheme, kCertificate}) {
            if (!secret.value(member).toString().isEmpty())
                entry.insert(member, secret.value(member));
        }
        entries.append(entry);
    }
    const QString path = passwordFilePath();
    // QSaveFile does not create missing folders, and on a first run this one may be absent.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // Each step runs only if the one before succeeded. Permissions can be set only once open has
    // created the temporary file, and without commit that file is discarded and the old one stays.
    const bool saved = file.open(QIODevice::WriteOnly)
                       && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                       && file.write(QJsonDocument(QJsonObject{{kPasswords, entries}}).toJson(QJsonDocument::Compact)) >= 0
                       && file.commit();
    if (saved) {
        m_unreadableSaid = false;
    } else {
        warn(QStringLiteral("Saved passwords cannot be written to %1: %2").arg(path, file.errorString()));
        // The user is told only if there was a password to lose and the place looked usable; a
        // folder there has been reported by readPasswords.
        if (!written.isEmpty() && canSavePasswords())
            notify(QCoreApplication::translate("RecentDataManager", "The password could not be saved in %1 (%2).")
                       .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    // Returned after a failed write as well, so a disk error does not remove the passwords from
    // the result.
    return written;
}
