#pragma once

#include <QJsonArray>
#include <QString>

class Anchor;
class DataNode;
class NodesModel;
class TDOASchedule;
class TDOAScheduleItem;

// Builders for TDOA tests: anchors with associated radio nodes in a nodes model, and
// connectors in a schedule.
namespace TDOAFixture {

// Adds an anchor with the given uid and, when mac is not empty, an associated radio node
// whose short address is the MAC's last four characters.
Anchor *addAnchor(NodesModel &nodes, const QString &uid, const QString &mac = QString());
// The anchor's radio node.
DataNode *nodeOf(Anchor *anchor);
// Appends src -> dst with the slot text (when not null) and dimension.
TDOAScheduleItem *addConnector(TDOASchedule &schedule, const QString &src, const QString &dst,
                               const QString &slot, int dimension = 1);
// One entry of a version-2 schedule parameter.
QJsonObject entryV2(const QString &addr, int slot, int sect, int dim, int marginMm = 0);

} // namespace TDOAFixture
