/*
 * Compares with the value last taken or written, never with the store itself, so save() does not
 * notice what another copy wrote.
 */
#include "common/sharedsetting.h"

#include <QSettings>

SharedSetting::SharedSetting(const QString &key)
    : m_key(key)
{
}

QVariant SharedSetting::read(const QSettings &settings, const QVariant &fallback) const
{
    return settings.value(m_key, fallback);
}

void SharedSetting::take(const QVariant &value)
{
    m_taken = value;
}

bool SharedSetting::save(QSettings &settings, const QVariant &value)
{
    // Before a first take() nothing valid is held, so save() writes.
    if (m_taken.isValid() && value == m_taken)
        return false;
    settings.setValue(m_key, value);
    m_taken = value;
    return true;
}
