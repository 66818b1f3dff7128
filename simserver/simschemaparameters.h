#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

class SimNodes;

// The parameters the simulated nodes know beyond the handful with behaviour of their own:
// every parameter of the application's built-in node-parameter schema, each with the node
// types that have it (tags, anchors or every node) and a value of its format made up from
// the node's identity, so that a read shows plausible values instead of silence. The table
// follows the schema's entries (name, format, default, fields); the server does not read
// the schema itself.
class SimSchemaParameters
{
public:
    SimSchemaParameters() = delete;

    // Registers a source for every parameter of the table; sources registered later (the
    // nodes' own behaviour) replace these.
    static void registerWith(SimNodes &nodes);

    // The names of the table, in schema order.
    static QStringList names();
    // Whether a node of this "node_type" has the parameter.
    static bool hasParameter(const QString &name, const QString &nodeType);
    // The value a node reports for the parameter; undefined when the node's type lacks it
    // or the name is not in the table.
    static QJsonValue value(const QString &name, const QJsonObject &node);
};
