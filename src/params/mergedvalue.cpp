/*
 * Merges the JSON values of several nodes into one, keeping counts instead of the values
 * themselves. A tree of tallies mirrors the nesting of the objects: add() and replace() move
 * counts down the tree, and value() walks it to build the result. What all nodes share comes out
 * as it is, and everything else as the Differs marker.
 */
#include "params/mergedvalue.h"

#include <QCborMap>
#include <QCborValue>
#include <QJsonObject>

const QString MergedValue::Differs = QStringLiteral("...");

// Counts a value in with a positive delta and out with a negative one, recursing through object
// members. Anything that is not an object, arrays included, is counted whole as one scalar.
void MergedValue::adjust(Tally &tally, const QJsonValue &value, int delta)
{
    if (value.isObject()) {
        tally.objects += delta;
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            adjustMember(tally, it.key(), it.value(), delta);
        return;
    }
    auto found = tally.scalars.find(value);
    if (found == tally.scalars.end()) {
        // Taking out a scalar that was never counted changes nothing, so no count starts below
        // zero.
        if (delta <= 0)
            return;
        found = tally.scalars.insert(value, 0);
    }
    found.value() += delta;
    tally.scalarCount += delta;
    if (found.value() <= 0)
        tally.scalars.erase(found);
}

void MergedValue::adjustMember(Tally &tally, const QString &key, const QJsonValue &value, int delta)
{
    Tally &member = tally.members[key];
    adjust(member, value, delta);
    // An emptied member must go, or value() would still list its key, marked as differing.
    if (member.total() <= 0)
        tally.members.remove(key);
}

bool MergedValue::sameKeys(const QCborMap &first, const QCborMap &second)
{
    if (first.size() != second.size())
        return false;
    auto other = second.constBegin();
    for (auto it = first.constBegin(); it != first.constEnd(); ++it, ++other) {
        if (it.key() != other.key())
            return false;
    }
    return true;
}

// Moves one node from one value to another. Between two objects the object count stays, since the
// node still holds an object here.
void MergedValue::replace(Tally &tally, const QJsonValue &before, const QJsonValue &after)
{
    if (before.isObject() && after.isObject()) {
        // Only the members that changed move their counts. Objects with the same keys (the
        // usual case: a node reports the same members again) are walked side by side as CBOR
        // maps, whose keys compare without being copied out.
        const QCborMap previousMap = QCborMap::fromJsonObject(before.toObject());
        const QCborMap nextMap = QCborMap::fromJsonObject(after.toObject());
        if (sameKeys(previousMap, nextMap)) {
            auto next = nextMap.constBegin();
            for (auto it = previousMap.constBegin(); it != previousMap.constEnd(); ++it, ++next) {
                // CBOR tells 1 from 1.0 where JSON does not: such a pair merely moves a count
                // away and back.
                if (it.value() != next.value())
                    replace(tally.members[it.key().toString()], it.value().toJsonValue(), next.value().toJsonValue());
            }
            return;
        }
        const QJsonObject previous = before.toObject();
        const QJsonObject next = after.toObject();
        int kept = 0;
        for (auto it = previous.constBegin(); it != previous.constEnd(); ++it) {
            const QString key = it.key();
            const auto found = next.constFind(key);
            if (found == next.constEnd()) {
                adjustMember(tally, key, it.value(), -1);
                continue;
            }
            ++kept;
            const QJsonValue was = it.value();
            const QJsonValue is = found.value();
            if (was != is)
                replace(tally.members[key], was, is);
        }
        // Every key of the new object was already in the old one, so there is none to add.
        if (kept == next.size())
            return;
        for (auto it = next.constBegin(); it != next.constEnd(); ++it) {
            if (!previous.contains(it.key()))
                adjustMember(tally, it.key(), it.value(), 1);
        }
        return;
    }
    if (before == after)
        return;
    adjust(tally, before, -1);
    adjust(tally, after, 1);
}

// With 3 nodes, of which two report {"a":1} and one {}, objects is 3 but member a totals 2, so the
// result is {"a":"..."}.
QJsonValue MergedValue::value(const Tally &tally, int nodes)
{
    if (tally.objects == nodes) {
        QJsonObject object;
        for (auto it = tally.members.constBegin(); it != tally.members.constEnd(); ++it)
            object.insert(it.key(), it->total() == nodes ? value(*it, nodes) : QJsonValue(Differs));
        return object;
    }
    if (tally.scalars.size() == 1 && tally.scalarCount == nodes)
        return tally.scalars.constBegin().key();
    return Differs;
}

void MergedValue::add(const QJsonValue &value, int count)
{
    if (count > 0)
        adjust(m_root, value, count);
}

// The first argument must be the value already counted for that node: an uncounted scalar is not
// taken out, yet its successor is still added, raising the total.
void MergedValue::replace(const QJsonValue &before, const QJsonValue &after)
{
    replace(m_root, before, after);
}

void MergedValue::clear()
{
    m_root = Tally();
}

int MergedValue::nodeCount() const
{
    return m_root.total();
}

QJsonValue MergedValue::value() const
{
    const int nodes = nodeCount();
    // Without nodes, the zero object count would equal the node count and give an empty object
    // instead of null.
    return nodes > 0 ? value(m_root, nodes) : QJsonValue(QJsonValue::Null);
}
