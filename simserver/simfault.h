#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

// A fault the simulated server plays on requests that match it, so that tests can
// drive the client's error roads over real HTTP.
//
// The route is matched against the decoded path without the query, without the
// leading "/" and below the server's path prefix, e.g. "api/anchors/" or
// "api/anchors/abc"; an empty method matches any.
// A route ending in "*" matches every path starting with the text before it; any other
// route must match exactly. A route given as a QRegularExpression is matched whole.
struct SimFault
{
    QString method;
    QString route;
    QRegularExpression routePattern;  // used instead of route when its pattern is not empty

    int status = 0;          // answer this status instead of the normal answer (0: normal)
    QByteArray body;         // body of a faulted status; default {"error":"Injected fault"}
    int delayMs = 0;         // answer this much later (the request is carried out at once)
    bool noAnswer = false;   // never answer; the connection stays open
    bool malformedBody = false; // answer 200 with a body that is not JSON
    // Whether the request is still carried out. A status fault normally is not
    // (the server refused it); delays, silence and malformed answers normally are.
    bool carryOut = false;
    int times = -1;          // how many matching requests it hits; -1 for all
    int skip = 0;            // how many matching requests pass untouched before it hits
    // Only the requests of this user (their "X-User-Email"); empty: anybody's. Two clients of
    // one project, one of them losing its answers.
    QString userEmail;

    // The same fault for one user's requests only.
    SimFault forUser(const QString &email) const
    {
        SimFault f = *this;
        f.userEmail = email;
        return f;
    }
    bool matchesUser(const QByteArray &requestEmail) const
    {
        return userEmail.isEmpty() || userEmail.compare(QString::fromUtf8(requestEmail), Qt::CaseInsensitive) == 0;
    }

    static SimFault withStatus(const QString &method, const QString &route, int status)
    {
        SimFault f;
        f.method = method;
        f.route = route;
        f.status = status;
        return f;
    }
    // One 401 on the next matching request, as an expired token would give.
    static SimFault unauthorizedOnce(const QString &method, const QString &route)
    {
        SimFault f = withStatus(method, route, 401);
        f.times = 1;
        return f;
    }
    // The status on the one matching request after the first `passing` ones: an error
    // that comes part-way through a run of the same requests.
    static SimFault withStatusAfter(const QString &method, const QString &route, int status, int passing)
    {
        SimFault f = withStatus(method, route, status);
        f.skip = passing;
        f.times = 1;
        return f;
    }
    static SimFault delay(const QString &method, const QString &route, int delayMs)
    {
        SimFault f;
        f.method = method;
        f.route = route;
        f.delayMs = delayMs;
        f.carryOut = true;
        return f;
    }
    static SimFault silence(const QString &method, const QString &route)
    {
        SimFault f;
        f.method = method;
        f.route = route;
        f.noAnswer = true;
        f.carryOut = true;
        return f;
    }
    static SimFault malformed(const QString &method, const QString &route)
    {
        SimFault f;
        f.method = method;
        f.route = route;
        f.malformedBody = true;
        f.carryOut = true;
        return f;
    }

    bool matches(const QString &requestMethod, const QString &apiPath) const
    {
        if (!method.isEmpty() && method.compare(requestMethod, Qt::CaseInsensitive) != 0)
            return false;
        if (!routePattern.pattern().isEmpty()) {
            const QRegularExpression whole(
                QRegularExpression::anchoredPattern(routePattern.pattern()),
                routePattern.patternOptions());
            return whole.match(apiPath).hasMatch();
        }
        if (route.endsWith(QLatin1Char('*')))
            return apiPath.startsWith(route.left(route.size() - 1));
        return apiPath == route;
    }
};
