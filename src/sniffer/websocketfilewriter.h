#pragma once

#include "common/linefilewriter.h"
#include "document/iproperties.h"

#include <QList>
#include <QPointer>

#include <memory>

class WebSocketWidget;

// Writes the stream monitor's rows to its stream file on a thread of its own: the table
// only queues them, and turning each message into JSON text holds up neither the table nor
// its repaint. Whatever the disk does, it keeps the writer's promises: the rows waiting for a
// slow disk take bounded memory, a full disk is said once (failed, then written again) and
// the rows it did not take are counted in the file, and finishing waits for the disk a
// bounded time.
class WebSocketFileWriter : public LineFileWriter
{
    Q_DECLARE_TR_FUNCTIONS(WebSocketFileWriter)
public:
    // The writer writes to file, which is open; window hears, on its own thread, what the
    // disk did (once per failure, and once it takes rows again), if it is still there.
    WebSocketFileWriter(std::unique_ptr<QFile> file, WebSocketWidget *window);

    // The line of the stream file that holds row: its time, then the whole message as
    // compact JSON.
    static QByteArray line(const IProperties &row);

    QString fileName() const { return m_fileName; }
    // Queues the rows; the owner's thread.
    void append(const QList<IProperties> &rows);

protected:
    bool staysInFile(const Line &) const override { return true; }
    QFile *openFileFor(const Line &) override { return m_file.get(); }
    void appendLine(QString &text, const Line &line) const override;
    void writeFailed(const QString &path, const QString &error) override;
    void writtenAgain(const QString &path, qint64 lost) override;
    void closeFile() override;

private:
    void say(const QString &text);

    std::unique_ptr<QFile> m_file;
    const QString m_fileName;
    const QPointer<WebSocketWidget> m_window;
};
