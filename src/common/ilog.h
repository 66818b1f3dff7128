#pragma once

#include <QString>

// A destination of log entries. Log hands every entry to each registered sink while it
// holds its lock, so a sink must not log from inside these calls (such entries are
// diverted to stderr rather than reaching the sinks again).
class ILog
{
public:
    virtual ~ILog();
    virtual void error(const QString &text) = 0;
    virtual void warning(const QString &text) = 0;
    virtual void message(const QString &text) = 0;
    virtual void debug(const QString &text) = 0;
    // Qt's own diagnostics (a window system's complaint, a font without a feature), at debug
    // level: kept for whoever reads the log later, left out of what a person watches live.
    virtual void diagnostic(const QString &text) { debug(text); }
};
