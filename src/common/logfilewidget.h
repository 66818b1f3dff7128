#pragma once

#include "common/ilog.h"

#include <QFile>
#include <QObject>
#include <QString>

class QTextStream;

// A log sink that appends one line per entry to a file per hour:
// <folder>/Log/<yyyy-MM-dd>/<hh>.log, lines "hh:mm:ss:zzz - Kind\t:\ttext".
// Lines are written and flushed on the logging thread while the logger's lock is held.
class LogFileWidget : public QObject, public ILog
{
    Q_OBJECT
public:
    // An empty folder stands for the application's folder, or else the current folder.
    explicit LogFileWidget(const QString &folder, QObject *parent = nullptr);
    ~LogFileWidget() override;

    void error(const QString &text) override;
    void warning(const QString &text) override;
    void message(const QString &text) override;
    void debug(const QString &text) override;

    // The file for the current local hour.
    QString getCurrentLogFileName() const;
    // Switches to the current hour's file when it changed. A file that cannot be opened
    // is not tried again within that hour.
    void init();

signals:
    void sendMessage(QString msg, QString msgType);

private slots:
    void onMessageSent(QString msg, QString msgType);

private:
    QString m_folder;
    QFile m_file;
    QTextStream *m_stream = nullptr;
};
