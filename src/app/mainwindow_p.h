#pragma once

// Small helpers shared by the files that implement MainWindow; not part of its interface.

#include "app/vornsetting.h"

#include <QString>
#include <QVariant>

namespace MainWindowDetail {

// The version of the dock and tool-bar state the window saves and restores.
const int kStateVersion = 0;

inline void storePreference(const QString &key, const QVariant &value)
{
    VornSetting *setting = VornSetting::getInstance();
    setting->insert(key, value);
    setting->notifyChanged(key, value);
}

inline bool preference(const char *key, bool defaultValue)
{
    return VornSetting::getInstance()->getBool(QLatin1String(key), defaultValue);
}

} // namespace MainWindowDetail
