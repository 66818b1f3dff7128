/*
 * Queues each monitor row as a time and its JSON object, and leaves the costly step, the
 * conversion to text, to appendLine(), which runs on the writer's thread. Lines of the notice kind
 * pass through the same method but hold only text. What the disk did to the file comes back
 * through writeFailed() and writtenAgain(), which both hand a sentence to say() for the window.
 */
#include "sniffer/websocketfilewriter.h"

#include "sniffer/websocketwidget.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

namespace {
const QString kNotice = QStringLiteral("notice");
} // namespace

// file must not be null: its name is read here, after m_file has taken it over, which the order of
// the member declarations ensures.
WebSocketFileWriter::WebSocketFileWriter(std::unique_ptr<QFile> file, WebSocketWidget *window)
    : m_file(std::move(file)),
      m_fileName(m_file->fileName()),
      m_window(window)
{
    noticeKind = kNotice;
}

QByteArray WebSocketFileWriter::line(const IProperties &row)
{
    // The same layout as appendLine() gives a row, so the two must change together.
    return row.value(QStringLiteral("date_time")).toString().toLatin1() + ": "
           + QJsonDocument(row.value(QStringLiteral("object")).toJsonObject()).toJson(QJsonDocument::Compact) + '\n';
}

void WebSocketFileWriter::append(const QList<IProperties> &rows)
{
    for (const IProperties &row : rows) {
        Line queued;
        queued.text = row.value(QStringLiteral("date_time")).toString();
        // Only the object travels in the queue. Its size is estimated from the text: 100
        // characters count as 4 * 100 + 256 = 656 bytes.
        queued.data = row.value(QStringLiteral("object"));
        // The message's parameters as the table shows them: about what the message holds.
        queued.dataBytes = 4 * qint64(row.value(QStringLiteral("text")).toString().size()) + 256;
        // Qualified because the append() of this class hides the base's, which takes a single
        // line.
        LineFileWriter::append(std::move(queued));
    }
}

void WebSocketFileWriter::appendLine(QString &text, const Line &line) const
{
    text += line.text;
    if (line.kind != kNotice) {
        text += QLatin1String(": ");
        text += QString::fromUtf8(QJsonDocument(line.data.toJsonObject()).toJson(QJsonDocument::Compact));
    }
    text += QLatin1Char('\n');
}

void WebSocketFileWriter::writeFailed(const QString &path, const QString &error)
{
    say(tr("The stream file %1 could not be written (%2): rows are left out of it until the disk takes them again, "
           "and the file will say how many are missing.")
            .arg(path, error));
}

void WebSocketFileWriter::writtenAgain(const QString &path, qint64 lost)
{
    say(tr("The stream file %1 is written again; %Ln rows could not be written to it.", nullptr, int(lost)).arg(path));
}

void WebSocketFileWriter::closeFile()
{
    m_file->close();
}

void WebSocketFileWriter::say(const QString &text)
{
    // The window hears of it on its own thread, if it is still there.
    QMetaObject::invokeMethod(
        qApp, [window = m_window, text] {
            // The lambda holds its own QPointer and not the writer, which may be gone by then. The
            // test runs on the GUI thread, where widgets are deleted, so the window cannot vanish
            // between the test and the call.
            if (window)
                window->sayAboutFile(text);
        },
        Qt::QueuedConnection);
}
