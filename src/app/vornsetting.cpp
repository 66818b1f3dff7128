/*
 * Keeps the preference bag and its stored blob in step through a shared record, which gets the two
 * file-local functions as its way to read and write the store. Both open a default QSettings, so
 * the application's identity must be set before getInstance is first called.
 */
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

namespace {
QJsonValue readStored()
{
    QSettings settings;
    settings.beginGroup(QLatin1String(VornSetting::SettingsGroup));
    const QJsonDocument stored = BinaryJson::ReadSetting(settings, QLatin1String(VornSetting::SettingsKey));
    settings.endGroup();
    // A document that holds no object gives an empty one here.
    return stored.object();
}

QJsonValue writeStored(const QJsonValue &value)
{
    QSettings settings;
    settings.beginGroup(QLatin1String(VornSetting::SettingsGroup));
    settings.setValue(QLatin1String(VornSetting::SettingsKey), BinaryJson::ToBinaryData(value.toObject()));
    settings.endGroup();
    return value;
}
} // namespace

VornSetting::VornSetting()
    : QObject(nullptr)
    , IProperties(nullptr)
    , m_record(readStored, writeStored)
{
    // The record is a member, so it is complete before this first load uses it.
    loadSetting();
}

void VornSetting::loadSetting()
{
    const QVariantHash stored = m_record.load().toObject().toVariantHash();
    // Cleared first, so that keys no longer in the store do not survive a reload.
    IProperties::clear();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        IProperties::insert(it.key(), it.value());
}

void VornSetting::saveSetting()
{
    m_record.save(QJsonObject::fromVariantHash(*this), SharedRecord::KeepMine);
}

void VornSetting::notifyChanged(const QString &key, const QVariant &value)
{
    emit SettingChanged(key, value);
}
