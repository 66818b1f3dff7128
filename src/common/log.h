#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QtGlobal>

class ILog;
class QMessageLogContext;

// The kind of a log entry.
enum LogType {
    LogDebug = 0,   // dropped unless debug logging is on
    LogMessage = 1,
    LogWarning = 2,
    LogError = 3
};

// The process-wide logger. Each entry goes to every registered sink, in registration order,
// under one lock, from whatever thread logs it. Entries logged while no sink is registered
// (the start-up's first lines, before the window's log exists) are held, the latest
// kHeldEntries of them, until deliverHeldEntries() hands them to the sinks.
class Log
{
public:
    Log() = delete;

    // The source name, line and flag are accepted for the callers' convenience and not
    // used. Types outside 0..3 are ignored.
    static void log(LogType type, const QString &text, const QString &source = QString(), int line = 0,
                    bool flag = false);
    static void debug(const QString &text);
    static void message(const QString &text);
    static void warning(const QString &text);
    static void error(const QString &text);

    // Qt message handler: debug to debug, warning to warning, critical and fatal to error,
    // info to message. Qt's own debug, info and warning messages (those of its logging
    // categories, and those of code built without the message context that the application
    // is built with) go to the sinks' diagnostic() instead, at debug level.
    static void msgHandler(QtMsgType type, const QMessageLogContext &context, const QString &text);

    // The caller keeps ownership until clearLogWidgets, which destroys every sink still
    // registered (each once, even when registered twice).
    static void appendLogWidget(ILog *sink);
    // Removes every occurrence of the sink; does not destroy it.
    static void removeLogWidget(ILog *sink);
    static void clearLogWidgets();
    // Hands the entries held while no sink was registered to every sink registered now, in
    // the order they were logged, and forgets them.
    static void deliverHeldEntries();
    static void setDebug(bool on);
    // Whether debug entries reach the sinks: lets a caller skip building a costly entry.
    static bool isDebug();

    static constexpr int kHeldEntries = 200;

private:
    enum class Level { Debug, Message, Warning, Error, Diagnostic };
    static void dispatch(Level level, const QString &text);
    static void deliver(ILog *sink, Level level, const QString &text);

    static QList<ILog *> m_log;
    static QMutex m_mutex;
    static bool m_debug;
};
