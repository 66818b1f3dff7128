#include "winloc/clusteritem.h"

ClusterItem::ClusterItem(int itemType)
{
    insert(QStringLiteral("item_type"), itemType);
}
