#include "common/log.h"

#include "common/ilog.h"
#include "network/apibase.h"

#include <QMutexLocker>
#include <QSet>

#include <cstdio>
#include <deque>
#include <utility>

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

// Marks this thread as handing entries to the sinks while it lives.
struct SinkScope {
    SinkScope() { t_insideSink = true; }
    ~SinkScope() { t_insideSink = false; }
};

// Entries logged while no sink is registered, oldest first; guarded by Log's lock.
std::deque<std::pair<int, QString>> g_held;

const char *levelName(int level)
{
    static const char *const names[] = {"Debug", "Message", "Warning", "Error", "Debug"};
    return names[level];
}

// Qt's categories are named "qt.*"; a plain qWarning() from Qt's libraries carries no source
// file, since they are built without the message context that the application records.
bool isQtDiagnostic(const QMessageLogContext &context)
{
    if (context.category && qstrncmp(context.category, "qt.", 3) == 0)
        return true;
    return !context.file;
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

void Log::dispatch(Level level, const QString &raw)
{
    if ((level == Level::Warning || level == Level::Error) && raw.startsWith(kIgnoredPrefix))
        return;

    const bool debugLevel = level == Level::Debug || level == Level::Diagnostic;
    if (t_insideSink) {
        // This thread holds the lock already, so reading m_debug is safe.
        if (!debugLevel || m_debug)
            std::fprintf(stderr, "%s: %s\n", levelName(int(level)),
                         ApiBase::maskSecrets(raw).toLocal8Bit().constData());
        return;
    }

    if (debugLevel && !isDebug())
        return;
    // Every entry reaches the panes and files of the log without the secrets it may quote (a
    // request's address, a typed command, a server's answer), whoever wrote it. Masked
    // outside the lock: a long answer does not hold up the other threads' entries.
    const QString text = ApiBase::maskSecrets(raw);

    QMutexLocker locker(&m_mutex);
    if (debugLevel && !m_debug)
        return;

    const SinkScope scope;

    if (m_log.isEmpty()) {
        g_held.emplace_back(int(level), text);
        if (g_held.size() > size_t(kHeldEntries))
            g_held.pop_front();
        return;
    }
    const QList<ILog *> sinks = m_log;
    for (ILog *sink : sinks)
        deliver(sink, level, text);
}

void Log::deliver(ILog *sink, Level level, const QString &text)
{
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
    case Level::Diagnostic:
        sink->diagnostic(text);
        break;
    }
}

void Log::deliverHeldEntries()
{
    if (t_insideSink)
        return;
    QMutexLocker locker(&m_mutex);
    if (m_log.isEmpty())
        return;
    const SinkScope scope;
    std::deque<std::pair<int, QString>> held;
    held.swap(g_held);
    const QList<ILog *> sinks = m_log;
    for (const auto &entry : held) {
        for (ILog *sink : sinks)
            deliver(sink, Level(entry.first), entry.second);
    }
}

void Log::msgHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // A critical or fatal message is an error whoever raised it: the program is in trouble.
    const bool qtOwn = isQtDiagnostic(context);
    switch (type) {
    case QtDebugMsg:
        dispatch(qtOwn ? Level::Diagnostic : Level::Debug, text);
        break;
    case QtWarningMsg:
        dispatch(qtOwn ? Level::Diagnostic : Level::Warning, text);
        break;
    case QtCriticalMsg:
    case QtFatalMsg:
        error(text);
        break;
    case QtInfoMsg:
        dispatch(qtOwn ? Level::Diagnostic : Level::Message, text);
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
