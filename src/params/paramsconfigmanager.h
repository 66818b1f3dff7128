#pragma once

#include "params/paramsconfig.h"

#include <QObject>
#include <QStringList>

// The process-wide holder of the node-parameter schema in use. It loads a schema from the
// built-in resource or from a libconfig file, keeps the current one, collects the messages
// of failed loads and announces a change of schema with CurrentConfigChanged.
//
// The source saved in the preferences ("params_config_mode": 1 built-in, 2 the first file
// of "params_config_recent"; absent or anything else: built-in) is read once, when the
// manager is built, and decides what the first getCurrentConfig() loads. A saved source
// that fails leaves the built-in schema current; its message waits in the error list
// until printErrors() writes it to the log at start-up.
//
// Failed loads never throw or ask anything: the returned record carries "error", the
// message is logged as a warning at once and kept in the error list.
//
// GUI thread only.
class ParamsConfigManager : public QObject
{
    Q_OBJECT
public:
    // The resource path of the built-in schema.
    static const QString ResourcePath;
    // Preference keys: the saved source (int, an eMode) and the recent schema files
    // (list of paths, most recent first). The schema source page writes both.
    static const QString ModeSettingKey;
    static const QString RecentSettingKey;

    // The one instance the application uses, created on first use; never destroyed.
    static ParamsConfigManager *GetIstance();

    // A manager of its own (tests): reads the saved source now, like the instance does.
    ParamsConfigManager();

    // The current schema, loaded from the saved source on first use (no signal then).
    // The schema dock and dialogs read "body" and "version" of it.
    ParamsConfig &getCurrentConfig();
    // Makes a copy of config current and emits CurrentConfigChanged, also when it equals
    // the current one. Takes any record: callers install only usable ones.
    void setCurrentConfig(const ParamsConfig &config);

    // {"mode": 1} read from ResourcePath and parsed.
    ParamsConfig loadResourceConfig();
    // {"mode": 2} read from path and, when readable, parsed.
    ParamsConfig loadFileConfig(const QString &path);
    // The first file of the recent list; the other files are not tried.
    ParamsConfig loadFileConfig();
    // Always empty: the server provides no schema.
    ParamsConfig loadServerConfig();

    // Sets "path", then "text" and "version"; false (and "error") when the file cannot be
    // opened or is larger than MaxFileBytes.
    bool readFile(ParamsConfig &config, const QString &path);
    static constexpr qint64 MaxFileBytes = 1024 * 1024;
    // Reads "text" into "body"; false (and "error", with an empty "body") when the text
    // does not parse or holds no entry in json.hw_param.
    bool parse(ParamsConfig &config);

    // The version named by the first line that carries "Version: vX.Y.Z" or
    // 'version = "name-X.Y.Z";'; only lines ended by a line feed count. Empty when none.
    static QString ParseVersion(const QString &text);
    // "Server", "Default", "Load from file"; "Unknown" for any other value.
    static QString GetSourceName(ParamsConfig::eMode mode);

    // Logs every collected message as a warning, in order, and empties the list.
    void printErrors();
    // The messages collected and not yet printed.
    QStringList getErrors() const { return m_errors; }

signals:
    void CurrentConfigChanged();

private:
    // Appends to the error list and logs it as a warning.
    void addError(const QString &message);

    int m_savedMode = 0;
    ParamsConfig m_current;
    QStringList m_errors;
};
