#pragma once

#include "simserver/simfault.h"

#include <QString>
#include <QStringList>

class SimServer;

// Numbered anchors for the neighbour downloads, which ask the server in parts of 100.
namespace NeighbourParts {

extern const QString Route;  // "api/anchors/neighbors"

// "A001", "A002", ...: list order and the order of their uids agree.
QString uidOf(int index);
QStringList uids(int from, int to);

// The second neighbours request meets the fault; the first and the later ones do not.
void failSecondRequest(SimServer &server, SimFault fault);

}
