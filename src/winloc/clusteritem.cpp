/*
 * Stores node attributes under string keys in the inherited property bag and derives a few
 * verdicts from them. The two optional flags exist only while true, and the verdicts are worked
 * out afresh from the stored numbers on each call.
 */
#include "winloc/clusteritem.h"

#include <QtGlobal>

#include <cmath>

ClusterItem::ClusterItem(int itemType, IProperties *parent)
    : IProperties(parent)
{
    insert(QStringLiteral("item_type"), itemType);
}

ClusterItem::ClusterItem(int itemType, IProperties *parent, int values)
    : IProperties(parent)
{
    reserve(values);
    insert(QStringLiteral("item_type"), itemType);
}

void ClusterItem::setPosition2(const QPoint &position)
{
    insert(QStringLiteral("x2"), position.x());
    insert(QStringLiteral("y2"), position.y());
}

void ClusterItem::setPosition3(const QPoint &position)
{
    insert(QStringLiteral("x3"), position.x());
    insert(QStringLiteral("y3"), position.y());
}

void ClusterItem::setUnresponsive(bool unresponsive)
{
    if (unresponsive)
        insert(QStringLiteral("unresponsive"), true);
    else
        remove(QStringLiteral("unresponsive"));
}

void ClusterItem::setDismissed(bool dismissed)
{
    if (dismissed)
        insert(QStringLiteral("dismissed"), true);
    else
        remove(QStringLiteral("dismissed"));
}

ClusterItem *ClusterItem::parentClusterItem() const
{
    // Null both for a node without a parent and for a parent that is some other kind of
    // IProperties.
    return dynamic_cast<ClusterItem *>(parent());
}

bool ClusterItem::CalcDismissed(int range, int std)
{
    // Both limits are strict: exactly 100000 mm with a spread of exactly 500 mm is still used.
    return range > 100000 || std > 500;
}

bool ClusterItem::isWrongRange() const
{
    // The bias is rounded to whole millimetres first, so 1000.4 is not wrong but 1000.6 is.
    const int bias = qRound(getDouble(QStringLiteral("bias")));
    return std::abs(bias) > 1000;
}

int ClusterItem::getWrongMemberLevel() const
{
    const int errors = getInt(QStringLiteral("ranges_error_count"));
    const int total = getInt(QStringLiteral("ranges_total_count"));
    // Also keeps the division below from a zero total.
    if (errors == 0 || total == 0)
        return 0;
    const double ratio = double(errors) / double(total);
    // A boundary value goes to the worse level: 2 wrong of 10 gives 1, 3 of 10 gives 2 and 7 of 10
    // gives 3.
    if (ratio < 0.3)
        return 1;
    if (ratio < 0.7)
        return 2;
    return 3;
}
