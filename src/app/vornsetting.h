#pragma once

#include "common/sharedrecord.h"
#include "document/iproperties.h"

#include <QObject>
#include <QVariant>

// The user's preferences for the whole run: one key/value bag, loaded from the settings
// store on first use and written back as one binary JSON blob by saveSetting().
// Values come back from the store as JSON types (numbers as doubles, maps as maps), so
// readers convert through the typed getters of the bag with their own default.
//
// Writing a preference is two steps for the caller: insert the value into the bag, then
// call notifyChanged() so that views react at once. Writing does not save.
//
// Every running copy of the program shares the blob: a save writes only the keys this copy
// changed (in maps, the entries it changed; in lists, the entries it put in front or
// removed) into the blob as it is stored at that moment, so that a preference another copy
// saved meanwhile stays.
class VornSetting : public QObject, public IProperties
{
    Q_OBJECT
public:
    static VornSetting *getInstance();

    // Replaces the whole bag with what the store holds; a missing or broken blob gives an
    // empty bag, so every reader falls back on its default.
    void loadSetting();
    // Writes the keys changed since the last load or save. The bag keeps this copy's values.
    void saveSetting();

    void notifyChanged(const QString &key, const QVariant &value);

    static const char *const SettingsGroup;
    static const char *const SettingsKey;

signals:
    void SettingChanged(QString key, QVariant value);

private:
    VornSetting();
    Q_DISABLE_COPY(VornSetting)

    SharedRecord m_record;
};
