/*
 * Gathers the lines of all log files below a folder into one list and matches them by their
 * endings.
 */
#include "support/logfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

QStringList LogFiles::lines(const QString &logFolder)
{
    QStringList lines;
    QDirIterator it(logFolder, {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // A file that cannot be opened is skipped. Text mode drops carriage returns, which would
        // otherwise defeat the comparison of line endings.
        if (file.open(QIODevice::ReadOnly | QIODevice::Text))
            lines += QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    return lines;
}

bool LogFiles::anyLineEndsWith(const QStringList &lines, const QString &text)
{
    return countLinesEndingWith(lines, text) > 0;
}

int LogFiles::countLinesEndingWith(const QStringList &lines, const QString &text)
{
    int count = 0;
    for (const QString &line : lines)
        count += line.endsWith(text) ? 1 : 0;
    return count;
}
