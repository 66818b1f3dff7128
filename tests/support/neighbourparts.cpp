#include "support/neighbourparts.h"

#include "simserver/simserver.h"

namespace NeighbourParts {

const QString Route = QStringLiteral("api/anchors/neighbors");

QString uidOf(int index)
{
    return QStringLiteral("A%1").arg(index, 3, 10, QLatin1Char('0'));
}

QStringList uids(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out.append(uidOf(i));
    return out;
}

void failSecondRequest(SimServer &server, SimFault fault)
{
    // Faults are tried in order: the first request uses up this harmless one.
    SimFault first = SimFault::delay(QStringLiteral("GET"), Route, 1);
    first.times = 1;
    server.addFault(first);
    fault.times = 1;
    server.addFault(fault);
}

}
