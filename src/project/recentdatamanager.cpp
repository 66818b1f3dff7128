#include "project/recentdatamanager.h"

#include "common/log.h"
#include "project/binaryjson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

namespace {
const QString kGroup = QStringLiteral("RecentManager");
const QString kLegacyGroup = QStringLiteral("TransferWizard");
const QString kDataKey = QStringLiteral("data");
const QString kServers = QStringLiteral("servers");
const QString kCredentials = QStringLiteral("credentials");
const QString kLogins = QStringLiteral("logins");
const QString kLogin = QStringLiteral("login");
const QString kSite = QStringLiteral("site");
const QString kPassword = QStringLiteral("password");
const QString kPasswords = QStringLiteral("passwords");
const QString kPasswordFileName = QStringLiteral("credentials.json");

QByteArray readBlob(const QString &group)
{
    QSettings settings;
    settings.beginGroup(group);
    const QByteArray bytes = QByteArray::fromBase64(settings.value(kDataKey).toByteArray());
    settings.endGroup();
    return bytes;
}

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

RecentDataManager *RecentDataManager::GetInstance()
{
    if (!m_this)
        m_this = new RecentDataManager();
    return m_this;
}

void RecentDataManager::Shut()
{
    delete m_this;
    m_this = nullptr;
}

RecentDataManager::RecentDataManager()
{
    loadPasswords();
    if (!loadNew())
        loadOld();
}

RecentDataManager::~RecentDataManager()
{
    saveNew();
}

QStringList RecentDataManager::getServers() const
{
    return m_servers;
}

QList<RecentDataManager::Credential> RecentDataManager::getCredentials() const
{
    QList<Credential> credentials;
    credentials.reserve(m_credentials.size());
    for (const Credential &credential : m_credentials)
        credentials.append(withPassword(credential));
    return credentials;
}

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
    QString text = url.trimmed().toLower();
    const int scheme = text.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        text = text.mid(scheme + 3);
    while (text.endsWith(QLatin1Char('/')) || text.endsWith(QLatin1Char('\\')))
        text.chop(1);
    return text;
}

void RecentDataManager::setServer(const QString &server)
{
    m_servers.removeAll(server);
    m_servers.prepend(server);
}

void RecentDataManager::setCredential(const QString &login, const QString &site, const QString &password)
{
    const QString trimmed = TrimUrl(site);
    for (int i = 0; i < m_credentials.size(); ++i) {
        if (m_credentials.at(i).login == login && m_credentials.at(i).site == trimmed) {
            m_credentials.removeAt(i);
            break;
        }
    }
    m_credentials.prepend(Credential{login, trimmed, QString()});
    const Key key(login, trimmed);
    if (password.isEmpty())
        m_passwords.remove(key);
    else
        m_passwords.insert(key, password);
}

bool RecentDataManager::loadNew()
{
    const QByteArray bytes = readBlob(kGroup);
    if (bytes.isEmpty())
        return false;
    const QJsonObject object = BinaryJson::FromBinaryData(bytes).object();
    m_servers = textsOf(object.value(kServers).toArray());
    m_credentials.clear();
    // A blob written by an older run holds passwords in the clear. Such a run came after
    // the one that wrote the file, so its passwords win; they move to the file at the next
    // save. The first entry of a login and site is its newest.
    QHash<Key, QString> blobPasswords;
    const QJsonArray credentials = object.value(kCredentials).toArray();
    for (const QJsonValue &value : credentials) {
        const QJsonObject entry = value.toObject();
        const Credential credential{entry.value(kLogin).toString(), entry.value(kSite).toString(), QString()};
        m_credentials.append(credential);
        const Key key(credential.login, credential.site);
        const QString password = entry.value(kPassword).toString();
        if (!password.isEmpty() && !blobPasswords.contains(key))
            blobPasswords.insert(key, password);
    }
    for (auto it = blobPasswords.cbegin(); it != blobPasswords.cend(); ++it)
        m_passwords.insert(it.key(), it.value());
    return !m_servers.isEmpty() || !m_credentials.isEmpty();
}

void RecentDataManager::loadOld()
{
    const QJsonObject object = BinaryJson::FromBinaryData(readBlob(kLegacyGroup)).object();
    m_servers = textsOf(object.value(kServers).toArray());
    m_credentials.clear();
    const QStringList logins = textsOf(object.value(kLogins).toArray());
    for (const QString &text : logins) {
        const QStringList parts = text.split(QLatin1Char('/'));
        m_credentials.append(Credential{parts.at(0), parts.size() >= 2 ? parts.at(1) : QString(), QString()});
    }
}

void RecentDataManager::saveNew()
{
    QJsonArray credentials;
    for (const Credential &credential : qAsConst(m_credentials))
        credentials.append(QJsonObject{{kLogin, credential.login}, {kSite, credential.site}, {kPassword, QString()}});
    const QJsonObject object{{kServers, QJsonArray::fromStringList(m_servers)}, {kCredentials, credentials}};
    QSettings settings;
    settings.beginGroup(kGroup);
    settings.setValue(kDataKey, BinaryJson::ToBinaryData(QJsonDocument(object)).toBase64());
    settings.endGroup();
    savePasswords();
}

QString RecentDataManager::passwordFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .absoluteFilePath(kPasswordFileName);
}

RecentDataManager::Credential RecentDataManager::withPassword(const Credential &credential) const
{
    return Credential{credential.login, credential.site,
                      m_passwords.value(Key(credential.login, credential.site))};
}

void RecentDataManager::loadPasswords()
{
    m_passwords.clear();
    QFile file(passwordFilePath());
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        warn(QStringLiteral("Saved passwords cannot be read: %1").arg(file.errorString()));
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        warn(QStringLiteral("Saved passwords cannot be read: %1 is not a valid file").arg(file.fileName()));
        return;
    }
    const QJsonArray entries = document.object().value(kPasswords).toArray();
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        const QString password = entry.value(kPassword).toString();
        if (!password.isEmpty())
            m_passwords.insert(Key(entry.value(kLogin).toString(), entry.value(kSite).toString()), password);
    }
}

// Only the passwords of remembered logins are written, so a forgotten entry leaves nothing
// behind. The file is owner-only before a byte is written and replaces the old one whole.
bool RecentDataManager::savePasswords() const
{
    QJsonArray entries;
    QHash<Key, bool> written;
    for (const Credential &credential : m_credentials) {
        const Key key(credential.login, credential.site);
        const QString password = m_passwords.value(key);
        if (password.isEmpty() || written.contains(key))
            continue;
        written.insert(key, true);
        entries.append(QJsonObject{{kLogin, key.first}, {kSite, key.second}, {kPassword, password}});
    }
    const QString path = passwordFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    const bool saved = file.open(QIODevice::WriteOnly)
                       && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                       && file.write(QJsonDocument(QJsonObject{{kPasswords, entries}}).toJson(QJsonDocument::Compact)) >= 0
                       && file.commit();
    if (!saved)
        warn(QStringLiteral("Saved passwords cannot be written to %1: %2").arg(path, file.errorString()));
    return saved;
}
