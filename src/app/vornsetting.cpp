#include "app/vornsetting.h"

#include "project/binaryjson.h"

#include <QSettings>

const char *const VornSetting::SettingsGroup = "MorvandeSetting";
const char *const VornSetting::SettingsKey = "setting";

VornSetting *VornSetting::getInstance()
{
    // Lives until the process ends: views may still read preferences during shut-down.
    static VornSetting *instance = new VornSetting();
    return instance;
}

VornSetting::VornSetting()
    : QObject(nullptr)
    , IProperties(nullptr)
{
    loadSetting();
}

void VornSetting::loadSetting()
{
    QSettings settings;
    settings.beginGroup(QLatin1String(SettingsGroup));
    const QByteArray blob = settings.value(QLatin1String(SettingsKey)).toByteArray();
    settings.endGroup();

    const QVariantHash stored = BinaryJson::FromBinaryData(blob).object().toVariantHash();
    IProperties::clear();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        IProperties::insert(it.key(), it.value());
}

void VornSetting::saveSetting()
{
    const QJsonObject object = QJsonObject::fromVariantHash(*this);
    QSettings settings;
    settings.beginGroup(QLatin1String(SettingsGroup));
    settings.setValue(QLatin1String(SettingsKey), BinaryJson::ToBinaryData(object));
    settings.endGroup();
}

void VornSetting::notifyChanged(const QString &key, const QVariant &value)
{
    emit SettingChanged(key, value);
}
