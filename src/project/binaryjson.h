#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Reads and writes Qt 5's binary JSON form, in which the preferences, the recent history,
// the recent servers and the floor-plan view states are kept in the settings store.
// The format is deprecated in Qt but stays the on-disk form of those settings.
class BinaryJson
{
public:
    // The document held by the bytes, checked before use; empty or invalid bytes give a
    // null document (whose object() is empty).
    static QJsonDocument FromBinaryData(const QByteArray &data);

    static QByteArray ToBinaryData(const QJsonDocument &document);
    static QByteArray ToBinaryData(const QJsonObject &object);
    static QByteArray ToBinaryData(const QJsonArray &array);
};
