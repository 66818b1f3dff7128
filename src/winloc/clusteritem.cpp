#include "winloc/clusteritem.h"

ClusterItem::ClusterItem(int itemType, IProperties *parent)
    : IProperties(parent)
{
    insert(QStringLiteral("item_type"), itemType);
}
