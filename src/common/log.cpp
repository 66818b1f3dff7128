#include "common/log.h"

#include "common/ilog.h"

#include <QMutexLocker>
#include <QSet>

#include <cstdio>

QList<ILog *> Log::m_log;
QMutex Log::m_mutex;
bool Log::m_debug = false;

namespace {
// Set while this thread hands an entry to the sinks. The lock is not recursive, so an
// entry raised inside a sink (a Qt warning from a file write, say) would wait for itself;
// such entries are written to stderr instead.
thread_local bool t_insideSink = false;

// A font subsystem warning on some Windows set-ups that floods the log without meaning.
const QLatin1String kIgnoredPrefix("DirectWrite: CreateFontFaceFromHDC");

const char *levelName(int level)
{
    static const char *const names[] = {"Debug", "Message", "Warning", "Error"};
    return names[level];
}
}

void Log::log(LogType type, const QString &text, const QString &source, int line, bool flag)
{
    Q_UNUSED(source)
    Q_UNUSED(line)
    Q_UNUSED(flag)
    switch (type) {
    case LogDebug:
        debug(text);
        break;
    case LogMessage:
        message(text);
        break;
    case LogWarning:
        warning(text);
        break;
    case LogError:
        error(text);
        break;
    default:
        break;
    }
}

void Log::debug(const QString &text)
{
    dispatch(Level::Debug, text);
}

void Log::message(const QString &text)
{
    dispatch(Level::Message, text);
}

void Log::warning(const QString &text)
{
    dispatch(Level::Warning, text);
}

void Log::error(const QString &text)
{
    dispatch(Level::Error, text);
}

void Log::dispatch(Level level, const QString &text)
{
    if ((level == Level::Warning || level == Level::Error) && text.startsWith(kIgnoredPrefix))
        return;

    if (t_insideSink) {
        // This thread holds the lock already, so reading m_debug is safe.
        if (level != Level::Debug || m_debug)
            std::fprintf(stderr, "%s: %s\n", levelName(int(level)), text.toLocal8Bit().constData());
        return;
    }

    QMutexLocker locker(&m_mutex);
    if (level == Level::Debug && !m_debug)
        return;

    struct SinkScope {
        SinkScope() { t_insideSink = true; }
        ~SinkScope() { t_insideSink = false; }
    } scope;

    const QList<ILog *> sinks = m_log;
    for (ILog *sink : sinks) {
        switch (level) {
        case Level::Debug:
            sink->debug(text);
            break;
        case Level::Message:
            sink->message(text);
            break;
        case Level::Warning:
            sink->warning(text);
            break;
        case Level::Error:
            sink->error(text);
            break;
        }
    }
}

void Log::msgHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    Q_UNUSED(context)
    switch (type) {
    case QtDebugMsg:
        debug(text);
        break;
    case QtWarningMsg:
        warning(text);
        break;
    case QtCriticalMsg:
    case QtFatalMsg:
        error(text);
        break;
    case QtInfoMsg:
        message(text);
        break;
    default:
        break;
    }
}

void Log::appendLogWidget(ILog *sink)
{
    if (!sink)
        return;
    QMutexLocker locker(&m_mutex);
    m_log.append(sink);
}

void Log::removeLogWidget(ILog *sink)
{
    QMutexLocker locker(&m_mutex);
    m_log.removeAll(sink);
}

void Log::clearLogWidgets()
{
    QList<ILog *> sinks;
    {
        QMutexLocker locker(&m_mutex);
        sinks.swap(m_log);
    }
    // Destroyed outside the lock: a sink's destructor may itself log (Qt warnings).
    QSet<ILog *> destroyed;
    for (ILog *sink : qAsConst(sinks)) {
        if (destroyed.contains(sink))
            continue;
        destroyed.insert(sink);
        delete sink;
    }
}

void Log::setDebug(bool on)
{
    QMutexLocker locker(&m_mutex);
    m_debug = on;
}

bool Log::isDebug()
{
    if (t_insideSink)
        return m_debug;
    QMutexLocker locker(&m_mutex);
    return m_debug;
}
