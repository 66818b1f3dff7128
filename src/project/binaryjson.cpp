/*
 * Converts JSON documents to Qt's binary form and back. The object and array overloads wrap their
 * argument in a document and share one conversion. ReadSetting takes bytes from the settings and
 * passes them through FromBinaryData, whose null result makes it put the stored value aside.
 */
#include "project/binaryjson.h"

#include "common/log.h"

#include <QSettings>

const QString BinaryJson::UnreadableSuffix = QStringLiteral("-unreadable");

QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED

QJsonDocument BinaryJson::FromBinaryData(const QByteArray &data)
{
    if (data.isEmpty())
        return QJsonDocument();
    return QJsonDocument::fromBinaryData(data, QJsonDocument::Validate);
}

QByteArray BinaryJson::ToBinaryData(const QJsonDocument &document)
{
    return document.toBinaryData();
}

QT_WARNING_POP

QByteArray BinaryJson::ToBinaryData(const QJsonObject &object)
{
    return ToBinaryData(QJsonDocument(object));
}

QByteArray BinaryJson::ToBinaryData(const QJsonArray &array)
{
    return ToBinaryData(QJsonDocument(array));
}

QJsonDocument BinaryJson::ReadSetting(QSettings &settings, const QString &key, bool base64)
{
    const QVariant stored = settings.value(key);
    const QByteArray raw = stored.toByteArray();
    const QByteArray bytes = base64 ? QByteArray::fromBase64(raw) : raw;
    // A missing or empty setting ends here, with nothing copied aside or logged.
    if (bytes.isEmpty())
        return QJsonDocument();
    const QJsonDocument document = FromBinaryData(bytes);
    if (!document.isNull())
        return document;
    const QString aside = key + UnreadableSuffix;
    // The comparison uses the value as stored, before Base64 decoding, because that is the form
    // put aside.
    if (settings.value(aside) == stored)
        return document;
    settings.setValue(aside, stored);
    const QString group = settings.group();
    // With the group DocHistory open, the key recent is logged as DocHistory/recent.
    const QString name = group.isEmpty() ? key : group + QLatin1Char('/') + key;
    Log::warning(QObject::tr("The remembered data \"%1\" in %2 cannot be read; it is kept as \"%3\" beside it, "
                             "and what the program remembers from now on starts anew.")
                     .arg(name, settings.fileName(), group.isEmpty() ? aside : group + QLatin1Char('/') + aside));
    return document;
}
