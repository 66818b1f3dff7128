#pragma once

#include <QHash>
#include <QJsonValue>
#include <QString>

class QCborMap;

// One value merged over many nodes, kept up to date one node's change at a time. Where all
// the nodes agree it reads their value; where they differ it reads "...": objects that all
// nodes have merge member by member (a member some nodes lack reads "..."), everything else
// (scalars, arrays, values of different types) is compared whole.
//
// Merging node values one after the other gives the same result in any order, so the value
// is kept as counts: per member path, how many nodes hold an object there and how many hold
// each other value. A node's change moves the counts of the members it changed only; reading
// the value walks the counts, never the nodes.
class MergedValue
{
public:
    static const QString Differs; // "..."

    // count nodes holding value (each node counts once; a node lacking the parameter is added
    // as JSON null).
    void add(const QJsonValue &value, int count = 1);
    // One node's value changed from before to after.
    void replace(const QJsonValue &before, const QJsonValue &after);
    void clear();

    int nodeCount() const;
    // The merged value; JSON null when no node was added.
    QJsonValue value() const;

private:
    struct Tally
    {
        int objects = 0;
        int scalarCount = 0;
        // Nodes per value other than an object, compared whole as JSON values compare.
        QHash<QJsonValue, int> scalars;
        QHash<QString, Tally> members;

        int total() const { return objects + scalarCount; }
    };

    static void adjust(Tally &tally, const QJsonValue &value, int delta);
    static void adjustMember(Tally &tally, const QString &key, const QJsonValue &value, int delta);
    static void replace(Tally &tally, const QJsonValue &before, const QJsonValue &after);
    static bool sameKeys(const QCborMap &first, const QCborMap &second);
    static QJsonValue value(const Tally &tally, int nodes);

    Tally m_root;
};
