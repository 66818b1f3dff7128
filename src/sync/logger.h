#pragma once

#include "sync/syncslot.h"

#include <QFile>
#include <QMap>
#include <QTextStream>

namespace sync {

// The running commentary of a sync-tree calculation, written to a file only while the file
// is open: without one every write does nothing.
class Logger
{
public:
    // An empty name opens no file; a file that cannot be opened is reported in the debug log.
    explicit Logger(const QString &fileName);
    ~Logger();

    bool isOpen() const { return m_file.isOpen(); }
    void setFieldAlignment(QTextStream::FieldAlignment alignment) { m_stream.setFieldAlignment(alignment); }
    void setFieldWidth(int width) { m_stream.setFieldWidth(width); }

    Logger &operator<<(const QString &text);
    Logger &operator<<(const char *text);
    Logger &operator<<(quint32 number);
    Logger &operator<<(QTextStreamFunction function);
    // The slot table: "node slot  master", then node, slot and master padded to 6 for every
    // entry with a slot.
    Logger &operator<<(const QMap<quint32, SyncSlot> &slotMap);

    // The text left-aligned in a field of the width.
    static QString padded(const QString &text, int width);

private:
    QFile m_file;
    QTextStream m_stream;
};

}
