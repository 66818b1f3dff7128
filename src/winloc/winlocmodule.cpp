#include "winloc/winlocmodule.h"

#include "app/mainwindow.h"
#include "document/datanode.h"
#include "winloc/clusteritem.h"

#include <functional>

namespace {

// Visits every item below root, depth first in children order; stops when visit says so.
bool walkTree(const IProperties *root, const std::function<bool(ClusterItem *)> &visit)
{
    if (!root)
        return false;
    for (IProperties *child : root->getChildren()) {
        auto *item = dynamic_cast<ClusterItem *>(child);
        if (!item)
            continue;
        if (visit(item) || walkTree(item, visit))
            return true;
    }
    return false;
}

} // namespace

WinLocModule *WinLocModule::m_pInstance = nullptr;

void WinLocModule::InitInstance(MainWindow *window)
{
    delete m_pInstance;
    m_pInstance = new WinLocModule(window);
}

WinLocModule *WinLocModule::GetInstance()
{
    return m_pInstance;
}

WinLocModule::WinLocModule(MainWindow *window)
    : QObject(window)
{
    setObjectName(QStringLiteral("WinLocModule"));
}

WinLocModule::~WinLocModule()
{
    if (m_pInstance == this)
        m_pInstance = nullptr;
}

bool WinLocModule::pre_open()
{
    return true;
}

bool WinLocModule::open()
{
    return !m_openRefused;
}

void WinLocModule::post_open()
{
}

bool WinLocModule::confirmCommitExit(QWidget *parent)
{
    Q_UNUSED(parent)
    return !m_exitRefused;
}

void WinLocModule::close()
{
}

void WinLocModule::clear()
{
}

void WinLocModule::findItemsByUID(const QString &uid, QList<ClusterItem *> &found) const
{
    walkTree(m_rootItem, [&](ClusterItem *item) {
        if (item->getItemUID() == uid)
            found.append(item);
        return false;
    });
}

ClusterItem *WinLocModule::findItemByID(int id, const ClusterItem *root) const
{
    ClusterItem *found = nullptr;
    walkTree(root, [&](ClusterItem *item) {
        if (item->getItemID() == id)
            found = item;
        return found != nullptr;
    });
    return found;
}

QList<ClusterItem *> WinLocModule::getRangesByNodes(const QString &mac1, const QString &mac2,
                                                    bool includeHidden) const
{
    const QString a = DataNode::normalizedMac(mac1);
    const QString b = DataNode::normalizedMac(mac2);
    QList<ClusterItem *> ranges;
    walkTree(m_rootItem, [&](ClusterItem *item) {
        if (item->getItemType() != ClusterItem::Range)
            return false;
        const auto *cluster = dynamic_cast<const ClusterItem *>(item->parent());
        if (!includeHidden && cluster && cluster->isHidden())
            return false;
        const QString macA = DataNode::normalizedMac(item->getMacA());
        const QString macB = DataNode::normalizedMac(item->getMacB());
        if ((macA == a && macB == b) || (macA == b && macB == a))
            ranges.append(item);
        return false;
    });
    return ranges;
}

QRectF WinLocModule::getItemsBoundRect() const
{
    bool found = false;
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
    const auto join = [&](double x, double y) {
        left = found ? qMin(left, x) : x;
        right = found ? qMax(right, x) : x;
        top = found ? qMin(top, y) : y;
        bottom = found ? qMax(bottom, y) : y;
        found = true;
    };
    walkTree(m_rootItem, [&](ClusterItem *item) {
        if (item->getItemType() & (ClusterItem::UnusedAnchor | ClusterItem::ClusterAnchor)) {
            join(item->getDouble(QStringLiteral("x1")), item->getDouble(QStringLiteral("y1")));
            join(item->getDouble(QStringLiteral("x2")), item->getDouble(QStringLiteral("y2")));
        }
        return false;
    });
    return found ? QRectF(left, top, right - left, bottom - top) : QRectF();
}

void WinLocModule::setSelection(QObject *sender, const QList<ClusterItem *> &items)
{
    if (items == m_selection)
        return;
    m_selection = items;
    emit NotifyClustersEvent(sender, Select, m_selection.isEmpty() ? nullptr : m_selection.first());
}

void WinLocModule::updateClusterItems(bool)
{
}

bool WinLocModule::hasChanged() const
{
    return false;
}

void WinLocModule::onVornSettingsChanged(QString key, QVariant value)
{
    Q_UNUSED(key)
    Q_UNUSED(value)
}
