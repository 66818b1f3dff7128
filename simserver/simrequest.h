#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonDocument>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

// One HTTP request as the simulated server received it, kept in the request log in
// arrival order. Header names keep the case the client sent; lookups ignore case.
struct SimRequest
{
    QString method;          // "GET", "PUT", "POST", "DELETE", ...
    QString target;          // the request target as sent: path and query, still encoded
    QString path;            // decoded path without the query, always starting with "/"
    QString query;           // the raw query text after "?", empty when none
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int status = 0;          // the status answered; 0 while unanswered or never answered
    quint64 sequence = 0;    // 1, 2, 3, ... in arrival order over the server's life
    QDateTime receivedUtc;

    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        }
        return {};
    }
    bool hasHeader(const QByteArray &name) const
    {
        for (const auto &h : headers) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }
    // The path relative to the API root without the leading "/": "api/anchors/".
    QString apiPath() const { return path.mid(1); }
    QJsonDocument json() const { return QJsonDocument::fromJson(body); }
    // Every decoded value of a query key, in order ("mac=a&mac=b" gives a, b).
    QStringList queryValues(const QString &key) const
    {
        QStringList values;
        for (const auto &item : QUrlQuery(query).queryItems(QUrl::FullyDecoded)) {
            if (item.first == key)
                values.append(item.second);
        }
        return values;
    }
};
