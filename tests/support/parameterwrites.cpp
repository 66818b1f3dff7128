/*
 * Recovers parameter writes from captured debug output: made() selects the entries by their prefix
 * and hands the JSON text after it to fromBody().
 */
#include "support/parameterwrites.h"

#include "support/capturedlog.h"

#include <QJsonDocument>
#include <QJsonObject>

ParameterWrite ParameterWrite::fromBody(const QByteArray &body)
{
    const QJsonObject message = QJsonDocument::fromJson(body).object().value("message").toObject();
    const QJsonObject plist = message.value("plist").toObject();
    ParameterWrite write;
    write.mac = message.value("mac").toString();
    // With no parameter, or with two or more, only mac is filled in, so the caller can still see
    // which node was addressed.
    if (plist.size() == 1) {
        write.name = plist.constBegin().key();
        write.value = plist.constBegin().value();
    }
    return write;
}

QList<ParameterWrite> ParameterWrite::made(const CapturedLog &log)
{
    static const QString prefix = QStringLiteral("asyncSendParameter:\n");
    QList<ParameterWrite> writes;
    for (const QString &entry : log.debugEntries()) {
        if (entry.startsWith(prefix))
            writes.append(fromBody(entry.mid(prefix.size()).toUtf8()));
    }
    return writes;
}
