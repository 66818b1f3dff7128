#include "project/binaryjson.h"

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
