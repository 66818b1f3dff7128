#pragma once

#include "common/ilog.h"

#include <QMutex>
#include <QStringList>

// A log sink that keeps the messages, warnings and errors written while it is alive, so a
// test can check what was reported. With keepDebug it keeps the debug entries too (they reach sinks
// only while debug logging is on, Log::setDebug).
class CapturedLog : public ILog
{
public:
    explicit CapturedLog(bool keepDebug = false);
    ~CapturedLog() override;

    void error(const QString &text) override;
    void warning(const QString &text) override;
    void message(const QString &text) override;
    void debug(const QString &text) override;

    // Entries may come from any thread: read them through these while work still runs.
    QStringList debugEntries() const;
    QStringList errorEntries() const;
    QStringList warningEntries() const;
    QStringList messageEntries() const;

    QStringList errors;
    QStringList warnings;
    QStringList messages;

private:
    mutable QMutex m_mutex;
    bool m_keepDebug = false;
    QStringList m_debug;
};
