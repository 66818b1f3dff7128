#pragma once

#include <QString>
#include <QVariant>

class QSettings;

// One setting kept whole under a key of the settings store (a folder, a limit, a filter, a
// choice of columns) that every running copy of the program reads when it opens a window and
// writes when it closes it. A copy that wrote the value it holds every time would undo what
// another copy changed meanwhile with the value it started with; so a copy writes the value
// only when it changed it since it took it, and the last copy to change a setting wins, not
// the last one to close. Records that copies merge entry by entry are SharedRecord's.
class SharedSetting
{
public:
    // The key is relative to the group open in the settings given to read() and save().
    explicit SharedSetting(const QString &key);

    QVariant read(const QSettings &settings, const QVariant &fallback = QVariant()) const;
    // The value this copy holds after reading the setting, its default and bounds applied.
    void take(const QVariant &value);
    // Writes the value when it differs from the one taken or last written; it is then the
    // one taken. Returns whether it wrote.
    bool save(QSettings &settings, const QVariant &value);

private:
    QString m_key;
    QVariant m_taken;
};
