#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

class QSettings;

// Reads and writes Qt 5's binary JSON form, in which the preferences, the recent history,
// the recent servers and the floor-plan view states are kept in the settings store.
// The format is deprecated in Qt but stays the on-disk form of those settings.
class BinaryJson
{
public:
    // The document held by the bytes, checked before use; empty or invalid bytes give a
    // null document (whose object() is empty).
    static QJsonDocument FromBinaryData(const QByteArray &data);

    // The document a setting holds: the value under key in the group open in settings, its
    // bytes Base64 text when base64 says so. A value that is there but holds no document
    // (cut short, written by something else) is never lost to the next write over it: it is
    // first copied beside the key, under the key followed by UnreadableSuffix, and the log
    // says so once (not again while that copy holds the same value). Such a value reads as a
    // null document.
    static QJsonDocument ReadSetting(QSettings &settings, const QString &key, bool base64 = false);
    static const QString UnreadableSuffix;

    static QByteArray ToBinaryData(const QJsonDocument &document);
    static QByteArray ToBinaryData(const QJsonObject &object);
    static QByteArray ToBinaryData(const QJsonArray &array);
};
