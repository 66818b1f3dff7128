/*
 * Writes mixed text, numbers and slot tables to one log file. The text and stream-function
 * operators test whether the file is open, and the others pass through them, so callers can log
 * without asking first.
 */
#include "sync/logger.h"

#include <QCoreApplication>
#include <QDebug>

namespace sync {

Logger::Logger(const QString &fileName)
{
    if (fileName.isEmpty())
        return;
    m_file.setFileName(fileName);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        qDebug().noquote() << QCoreApplication::translate("QObject", "Autosync: Can't open Log file: %1").arg(fileName);
        return;
    }
    // The stream gets its device only after a successful open; a failed one leaves the logger
    // mute.
    m_stream.setDevice(&m_file);
}

Logger::~Logger()
{
    if (m_file.isOpen()) {
        // Text may still sit in the stream's buffer, so it is flushed before the file closes.
        m_stream.flush();
        m_file.close();
    }
}

// Longer text is never cut: width 6 turns "12" into "12" plus four spaces but leaves "1234567"
// whole.
QString Logger::padded(const QString &text, int width)
{
    return text.leftJustified(width, QLatin1Char(' '));
}

Logger &Logger::operator<<(const QString &text)
{
    if (m_file.isOpen())
        m_stream << text;
    return *this;
}

Logger &Logger::operator<<(const char *text)
{
    return *this << QString::fromUtf8(text);
}

Logger &Logger::operator<<(quint32 number)
{
    return *this << QString::number(number);
}

Logger &Logger::operator<<(QTextStreamFunction function)
{
    if (m_file.isOpen())
        m_stream << function;
    return *this;
}

Logger &Logger::operator<<(const QMap<quint32, SyncSlot> &slotMap)
{
    *this << "node " << "slot  " << "master" << "\n";
    for (auto it = slotMap.constBegin(); it != slotMap.constEnd(); ++it) {
        if (it->slot == SyncSlot::kNoSlot)
            continue;
        *this << padded(QString::number(it.key()), 6) << padded(QString::number(it->slot), 6)
              << padded(QString::number(it->master), 6) << "\n";
    }
    return *this;
}

}
