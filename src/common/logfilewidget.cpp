#include "common/logfilewidget.h"

#include "common/clock.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

LogFileWidget::LogFileWidget(const QString &folder, QObject *parent)
    : QObject(parent),
      m_folder(folder)
{
    if (m_folder.isEmpty())
        m_folder = QCoreApplication::applicationDirPath();
    if (m_folder.isEmpty())
        m_folder = QDir::current().absolutePath();
    init();
    // Direct: the line is written on the logging thread, inside the logger's lock, so
    // lines from different threads never interleave.
    connect(this, &LogFileWidget::sendMessage, this, &LogFileWidget::onMessageSent, Qt::DirectConnection);
}

LogFileWidget::~LogFileWidget()
{
    delete m_stream;
    m_stream = nullptr;
    m_file.close();
}

void LogFileWidget::error(const QString &text)
{
    emit sendMessage(text, tr("Error"));
}

void LogFileWidget::warning(const QString &text)
{
    emit sendMessage(text, tr("Warning"));
}

void LogFileWidget::message(const QString &text)
{
    emit sendMessage(text, tr("Message"));
}

void LogFileWidget::debug(const QString &text)
{
    emit sendMessage(text, tr("Debug"));
}

QString LogFileWidget::getCurrentLogFileName() const
{
    const QDateTime now = Clock::currentDateTime();
    return m_folder + QLatin1String("/Log/") + now.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('/')
           + now.toString(QStringLiteral("hh")) + QLatin1String(".log");
}

void LogFileWidget::init()
{
    // Both sides absolute, so a relative folder does not make every line reopen the file.
    const QString wanted =
        QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(getCurrentLogFileName()).absoluteFilePath()));
    if (!m_file.fileName().isEmpty()) {
        const QString open = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(m_file).absoluteFilePath()));
        if (open == wanted)
            return;
    }

    // The stream belongs to the file being closed; without a new file no line is written.
    delete m_stream;
    m_stream = nullptr;
    m_file.close();
    m_file.setFileName(wanted);
    QDir().mkpath(QFileInfo(wanted).absolutePath());
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        m_stream = new QTextStream(&m_file);
        return;
    }
    // Inside a logging call this comes back to the logger as a nested entry, which it
    // sends to stderr; at construction it is an ordinary debug entry.
    qDebug().noquote() << tr("Can't open Log file. Path is: %1").arg(wanted);
}

void LogFileWidget::onMessageSent(QString msg, QString msgType)
{
    init();
    if (!m_stream)
        return;
    const QString time = Clock::currentDateTime().toString(QStringLiteral("hh:mm:ss:zzz"));
    *m_stream << QStringLiteral("%1 - %2\t:\t%3\n").arg(time, msgType, msg);
    m_stream->flush();
}
