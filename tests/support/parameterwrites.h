#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

class CapturedLog;
class QByteArray;

// One parameter write posted to the server's message queue: the node it went to, the
// parameter and its value.
struct ParameterWrite
{
    QString mac;
    QString name;
    QJsonValue value;

    // From the body of a message-queue post, {"message": {"mac", "plist": {name: value}}};
    // name and value stay empty unless the list holds exactly one parameter.
    static ParameterWrite fromBody(const QByteArray &body);
    // The writes in the order the program made them, from the "asyncSendParameter:" debug
    // entry each one leaves (the log must keep debug entries and debug logging be on).
    static QList<ParameterWrite> made(const CapturedLog &log);
};
