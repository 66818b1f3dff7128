#pragma once

#include <QStringList>

// Reads what the hourly log files below a "Log" folder hold.
class LogFiles
{
public:
    // Every line of every "<yyyy-MM-dd>/<hh>.log" below logFolder; empty when there is none.
    static QStringList lines(const QString &logFolder);
    // True when a line ends with text (a file line ends with the entry's text).
    static bool anyLineEndsWith(const QStringList &lines, const QString &text);
    static int countLinesEndingWith(const QStringList &lines, const QString &text);
};
