/*
 * Sorts log entries into one list per kind, registered with Log from construction to destruction.
 * Writers append under one mutex, and the methods ending in Entries return copies taken under it,
 * so a caller can walk the result while other threads keep logging; reading the public lists
 * directly takes no lock.
 */
#include "support/capturedlog.h"

#include "common/log.h"

CapturedLog::CapturedLog(bool keepDebug)
    : m_keepDebug(keepDebug)
{
    // Registered last, when m_keepDebug is already set, as entries may arrive from here on.
    Log::appendLogWidget(this);
}

CapturedLog::~CapturedLog()
{
    Log::removeLogWidget(this);
}

void CapturedLog::error(const QString &text)
{
    QMutexLocker lock(&m_mutex);
    errors.append(text);
}

void CapturedLog::warning(const QString &text)
{
    QMutexLocker lock(&m_mutex);
    warnings.append(text);
}

void CapturedLog::message(const QString &text)
{
    QMutexLocker lock(&m_mutex);
    messages.append(text);
}

void CapturedLog::debug(const QString &text)
{
    if (!m_keepDebug)
        return;
    QMutexLocker lock(&m_mutex);
    m_debug.append(text);
}

QStringList CapturedLog::debugEntries() const
{
    QMutexLocker lock(&m_mutex);
    return m_debug;
}

QStringList CapturedLog::errorEntries() const
{
    QMutexLocker lock(&m_mutex);
    return errors;
}

QStringList CapturedLog::warningEntries() const
{
    QMutexLocker lock(&m_mutex);
    return warnings;
}

QStringList CapturedLog::messageEntries() const
{
    QMutexLocker lock(&m_mutex);
    return messages;
}
