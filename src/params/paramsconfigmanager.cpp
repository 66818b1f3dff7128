#include "params/paramsconfigmanager.h"

#include "app/vornsetting.h"
#include "common/log.h"

#include <QFile>
#include <QRegularExpression>

#include <libconfig.h>

#include <limits>

namespace {

const char kEntriesPath[] = "json.hw_param";

// Copies the string setting into map under the same name. libconfig owns the text and
// frees it with the config, so it is converted (copied) here.
void copyString(QVariantMap &map, const config_setting_t *group, const QString &name)
{
    const char *text = nullptr;
    if (config_setting_lookup_string(group, name.toUtf8().constData(), &text) == CONFIG_TRUE && text)
        map.insert(name, QString::fromUtf8(text));
}

// libconfig's int lookup gives 0 for a 64-bit value ("9999999999L") beyond int, which would
// pass for parameter 0: such a value counts as absent, like any other wrong type.
bool lookupInt(const config_setting_t *group, const char *name, int *value)
{
    const config_setting_t *setting = config_setting_get_member(group, name);
    if (!setting)
        return false;
    if (config_setting_type(setting) == CONFIG_TYPE_INT64) {
        const long long wide = config_setting_get_int64(setting);
        if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
            return false;
    }
    return config_setting_lookup_int(group, name, value) == CONFIG_TRUE;
}

// The entry's field maps; fields of fields are not read.
QVariantList readFields(const config_setting_t *entry)
{
    QVariantList fields;
    const config_setting_t *list = config_setting_get_member(entry, "fields");
    if (!list)
        return fields;
    const int count = config_setting_length(list);
    for (int i = 0; i < count; ++i) {
        const config_setting_t *field = config_setting_get_elem(list, static_cast<unsigned int>(i));
        if (!field)
            continue;
        QVariantMap map;
        copyString(map, field, ParamsConfig::EntryJName);
        copyString(map, field, ParamsConfig::EntryName);
        copyString(map, field, ParamsConfig::EntryFormat);
        if (!map.isEmpty())
            fields.append(map);
    }
    return fields;
}

// One map per element of the list, also for an element that has none of the settings read.
QVariantList readEntries(const config_setting_t *list)
{
    QVariantList body;
    if (!list)
        return body;
    const int count = config_setting_length(list);
    for (int i = 0; i < count; ++i) {
        const config_setting_t *entry = config_setting_get_elem(list, static_cast<unsigned int>(i));
        if (!entry)
            continue;
        QVariantMap map;
        int num = 0;
        if (lookupInt(entry, "num", &num))
            map.insert(ParamsConfig::EntryNum, num);
        copyString(map, entry, ParamsConfig::EntryJName);
        copyString(map, entry, ParamsConfig::EntryName);
        copyString(map, entry, ParamsConfig::EntryFormat);
        int readOnly = 0;
        if (config_setting_lookup_bool(entry, "readonly", &readOnly) == CONFIG_TRUE)
            map.insert(ParamsConfig::EntryReadOnly, readOnly != 0);
        const QVariantList fields = readFields(entry);
        if (!fields.isEmpty())
            map.insert(ParamsConfig::EntryFields, fields);
        body.append(map);
    }
    return body;
}

} // namespace

const QString ParamsConfigManager::ResourcePath = QStringLiteral(":/config/rtls");
const QString ParamsConfigManager::ModeSettingKey = QStringLiteral("params_config_mode");
const QString ParamsConfigManager::RecentSettingKey = QStringLiteral("params_config_recent");

ParamsConfigManager *ParamsConfigManager::GetIstance()
{
    // Lives until the process ends: docks may still read the schema during shut-down.
    static ParamsConfigManager *instance = new ParamsConfigManager();
    return instance;
}

ParamsConfigManager::ParamsConfigManager()
    : QObject(nullptr)
{
    m_savedMode = VornSetting::getInstance()->getInt(ModeSettingKey, ParamsConfig::eServer);
}

ParamsConfig &ParamsConfigManager::getCurrentConfig()
{
    if (!m_current.isEmpty())
        return m_current;

    ParamsConfig config;
    if (m_savedMode == ParamsConfig::eServer)
        config = loadServerConfig();
    else if (m_savedMode == ParamsConfig::eFile)
        config = loadFileConfig();

    // The built-in schema stands in for any source that fails, whatever its own outcome.
    m_current = config.isUsable() ? config : loadResourceConfig();
    return m_current;
}

void ParamsConfigManager::setCurrentConfig(const ParamsConfig &config)
{
    m_current = config;
    emit CurrentConfigChanged();
}

ParamsConfig ParamsConfigManager::loadResourceConfig()
{
    ParamsConfig config{{ParamsConfig::KeyMode, ParamsConfig::eResource}};
    if (readFile(config, ResourcePath))
        parse(config);
    return config;
}

ParamsConfig ParamsConfigManager::loadFileConfig(const QString &path)
{
    ParamsConfig config{{ParamsConfig::KeyMode, ParamsConfig::eFile}};
    if (readFile(config, path))
        parse(config);
    return config;
}

ParamsConfig ParamsConfigManager::loadFileConfig()
{
    const QStringList recent = VornSetting::getInstance()->value(RecentSettingKey).toStringList();
    if (!recent.isEmpty())
        return loadFileConfig(recent.first());

    const QString message = tr("Loading configuration file: list of recent files is empty");
    addError(message);
    return ParamsConfig{{ParamsConfig::KeyMode, ParamsConfig::eFile}, {ParamsConfig::KeyError, message}};
}

ParamsConfig ParamsConfigManager::loadServerConfig()
{
    return ParamsConfig();
}

bool ParamsConfigManager::readFile(ParamsConfig &config, const QString &path)
{
    config.insert(ParamsConfig::KeyPath, path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QString message = tr("Error opening the file ('%1'): %2").arg(path, file.errorString());
        addError(message);
        config.insert(ParamsConfig::KeyError, message);
        return false;
    }
    // A schema is tens of kilobytes: a file far larger is another kind of file, refused before
    // it is read, parsed and held.
    if (file.size() > MaxFileBytes) {
        const QString message = tr("The file ('%1') is larger than %2 KiB and cannot be a parameter configuration.")
                                        .arg(path)
                                        .arg(MaxFileBytes / 1024);
        addError(message);
        config.insert(ParamsConfig::KeyError, message);
        return false;
    }
    const QString text = QString::fromUtf8(file.read(MaxFileBytes));
    file.close();
    config.insert(ParamsConfig::KeyText, text);
    config.insert(ParamsConfig::KeyVersion, ParseVersion(text));
    return true;
}

bool ParamsConfigManager::parse(ParamsConfig &config)
{
    // UTF-8 both ways, so names beyond ASCII come back as they were written.
    const QByteArray text = config.value(ParamsConfig::KeyText).toString().toUtf8();
    QVariantList body;
    QString syntaxError;
    if (text.contains('\0')) {
        // libconfig reads a C string: it would silently stop at the NUL.
        syntaxError = tr("the text holds a NUL character");
    } else {
        config_t cfg;
        config_init(&cfg);
        // A syntax error leaves the settings read before it in place; they are not a schema.
        if (config_read_string(&cfg, text.constData()) == CONFIG_TRUE) {
            body = readEntries(config_lookup(&cfg, kEntriesPath));
        } else {
            const char *error = config_error_text(&cfg);
            syntaxError = tr("line %1: %2")
                              .arg(config_error_line(&cfg))
                              .arg(error ? QString::fromUtf8(error) : QString());
        }
        config_destroy(&cfg);
    }

    config.insert(ParamsConfig::KeyBody, body);
    if (!body.isEmpty())
        return true;

    const QString message = tr("Error parsing the file ('%1')").arg(config.getPath());
    addError(message);
    config.insert(ParamsConfig::KeyError, message);
    if (!syntaxError.isEmpty())
        addError(tr("Error parsing the file ('%1'): %2").arg(config.getPath(), syntaxError));
    return false;
}

QString ParamsConfigManager::ParseVersion(const QString &text)
{
    static const QRegularExpression versionLine(QStringLiteral("\\s*Version:\\s*v(\\d+\\.\\d+\\.\\d+)"));
    static const QRegularExpression versionSetting(
        QStringLiteral("\\s*version\\s*=\\s*\\\"[a-zA-Z]+-(\\d+\\.\\d+\\.\\d+)\\\";"));

    int position = 0;
    for (;;) {
        const int end = text.indexOf(QLatin1Char('\n'), position);
        if (end < 0)
            return QString();
        const QStringRef line = text.midRef(position, end - position);
        QRegularExpressionMatch match = versionLine.match(line);
        if (!match.hasMatch())
            match = versionSetting.match(line);
        if (match.hasMatch())
            return match.captured(1);
        position = end + 1;
    }
}

QString ParamsConfigManager::GetSourceName(ParamsConfig::eMode mode)
{
    switch (mode) {
    case ParamsConfig::eServer:
        return tr("Server");
    case ParamsConfig::eResource:
        return tr("Default");
    case ParamsConfig::eFile:
        return tr("Load from file");
    }
    return tr("Unknown");
}

void ParamsConfigManager::printErrors()
{
    const QStringList errors = m_errors;
    m_errors.clear();
    for (const QString &message : errors)
        Log::warning(message);
}

void ParamsConfigManager::addError(const QString &message)
{
    m_errors.append(message);
    Log::warning(message);
}
