/*
 * Builds clusters by letting an address join the first group that holds one of its neighbours and
 * fusing later matching groups into that one. It also tells whether a range's bias is too large.
 */
#include "winloc/winloccalculator.h"

#include "document/iproperties.h"

#include <QSet>

#include <algorithm>
#include <cmath>

WinLocCalculator::WinLocCalculator(QObject *parent)
    : WinLocCalculatorBase(parent)
{
}

bool WinLocCalculator::initClusters()
{
    clearClusters();
    // Each group keeps its addresses in the order they joined, and a set to look them up.
    QList<QStringList> groups;
    QList<QSet<QString>> members;
    for (const QString &address : neighborAddresses()) {
        const QList<Neighbor> &list = neighbors().value(address);
        int found = -1;
        int i = 0;
        // The index moves on except after a removal, when the next group has slid into place i.
        while (i < groups.size()) {
            const QSet<QString> &group = members.at(i);
            const bool matches = std::any_of(list.begin(), list.end(), [&group](const Neighbor &neighbor) {
                return group.contains(neighbor.address);
            });
            if (!matches) {
                ++i;
            } else if (found < 0) {
                if (!members.at(i).contains(address)) {
                    groups[i].append(address);
                    members[i].insert(address);
                }
                found = i;
                ++i;
            } else {
                // With groups {A} and {B}, an address C that lists both joins {A}, then {B} is
                // fused in, giving {A, C, B}.
                for (const QString &member : groups.at(i)) {
                    if (!members.at(found).contains(member)) {
                        groups[found].append(member);
                        members[found].insert(member);
                    }
                }
                groups.removeAt(i);
                members.removeAt(i);
            }
        }
        if (found < 0) {
            groups.append(QStringList{address});
            members.append(QSet<QString>{address});
        }
    }
    for (int i = 0; i < groups.size(); ++i)
        appendCluster(i + 1, groups.at(i));
    // An empty neighbour table still yields cluster 1, without members.
    if (groups.isEmpty())
        appendCluster(1, neighborAddresses());
    return true;
}

bool WinLocCalculator::HasRangeError(const IProperties *range)
{
    // A bias of exactly 1000 either way passes, and a null range counts as no error.
    return range && std::abs(range->getDouble(QStringLiteral("bias"))) > kRangeErrorLimit;
}
