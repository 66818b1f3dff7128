#include "winloc/winlocmodule.h"

#include "app/actionmanager.h"
#include "app/mainwindow.h"
#include "app/mystatusbar.h"
#include "app/vornsetting.h"
#include "common/promptservice.h"
#include "document/datanode.h"
#include "winloc/clusteritem.h"

#include <QAction>
#include <QMessageBox>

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

void deleteTree(IProperties *item)
{
    if (!item)
        return;
    const QList<IProperties *> children = item->getChildren();
    for (IProperties *child : children)
        deleteTree(child);
    delete item;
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
    deleteTree(m_rootItem);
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

void WinLocModule::close()
{
    setCurrentRoot(nullptr);
}

bool WinLocModule::confirmCommitExit(QWidget *parent)
{
    if (m_exitRefused)
        return false;
    if (!hasChanged())
        return true;
    return PromptService::getInstance()->message(QMessageBox::Question, parent, tr("Exit"),
                                                 tr("Do you want to exit without saving your changes?"),
                                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           != QMessageBox::No;
}

void WinLocModule::clear()
{
    setCurrentRoot(nullptr);
}

void WinLocModule::setCurrentRoot(ClusterItem *root)
{
    if (root == m_rootItem)
        return;
    m_selection.clear();
    deleteTree(m_rootItem);
    m_rootItem = root;
}

void WinLocModule::setCurrentAreaOffsets(int x, int y, int z)
{
    m_areaOffsetX = x;
    m_areaOffsetY = y;
    m_areaOffsetZ = z;
}

void WinLocModule::setConnection(bool connected, MainWindow *window)
{
    if (!window)
        return;
    const QList<QAction *> actions = window->findChildren<QAction *>();
    for (QAction *action : actions) {
        const QString name = action->objectName();
        void (WinLocModule::*triggered)() = nullptr;
        void (WinLocModule::*toggled)(bool) = nullptr;
        if (name == QLatin1String("action_winloc_commit"))
            triggered = &WinLocModule::onActionCommit;
        else if (name == QLatin1String("action_winloc_save"))
            triggered = &WinLocModule::onActionSave;
        else if (name == QLatin1String("action_winloc_save_as"))
            triggered = &WinLocModule::onActionSaveAs;
        else if (name == QLatin1String("action_winloc_show_ghosts"))
            toggled = &WinLocModule::onActionShowGhosts;
        else if (name == QLatin1String("action_winloc_show_potentials"))
            toggled = &WinLocModule::onActionShowPotentials;
        if (triggered && connected)
            connect(action, &QAction::triggered, this, triggered, Qt::UniqueConnection);
        else if (triggered)
            disconnect(action, &QAction::triggered, this, triggered);
        if (toggled && connected)
            connect(action, &QAction::toggled, this, toggled, Qt::UniqueConnection);
        else if (toggled)
            disconnect(action, &QAction::toggled, this, toggled);
    }
    MyStatusBar *bar = window->getStatusBar();
    if (!bar)
        return;
    if (connected) {
        connect(this, &WinLocModule::StartProgress, bar, &MyStatusBar::onStartProgress, Qt::UniqueConnection);
        connect(this, &WinLocModule::ValueProgress, bar, &MyStatusBar::onValueProgress, Qt::UniqueConnection);
        connect(this, &WinLocModule::FinishProgress, bar, &MyStatusBar::onFinishProgress, Qt::UniqueConnection);
        connect(bar, &MyStatusBar::CancelProgress, this, &WinLocModule::onCancelProgress, Qt::UniqueConnection);
    } else {
        disconnect(this, nullptr, bar, nullptr);
        disconnect(bar, nullptr, this, nullptr);
    }
}

void WinLocModule::initContextMenu(QMenu *menu)
{
    Q_UNUSED(menu)
}

ClusterItem *WinLocModule::findItemByUID(const QString &uid) const
{
    ClusterItem *found = nullptr;
    walkTree(m_rootItem, [&](ClusterItem *item) {
        if (item->getItemUID() == uid)
            found = item;
        return found != nullptr;
    });
    return found;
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
    return m_changed;
}

void WinLocModule::onVornSettingsChanged(QString key, QVariant value)
{
    Q_UNUSED(key)
    Q_UNUSED(value)
}

namespace {

void triggerAction(const char *name)
{
    if (QAction *action = ActionManager::getInstance()->findAction(QString::fromLatin1(name)))
        action->trigger();
}

void storePreference(const char *key, bool on)
{
    VornSetting *setting = VornSetting::getInstance();
    setting->insert(QString::fromLatin1(key), on);
    setting->notifyChanged(QString::fromLatin1(key), on);
}

} // namespace

void WinLocModule::onActionCommit()
{
    triggerAction("action_server_commit");
}

void WinLocModule::onActionSave()
{
    triggerAction("action_save_project");
}

void WinLocModule::onActionSaveAs()
{
    triggerAction("action_save_project_as");
}

void WinLocModule::onActionShowGhosts(bool on)
{
    storePreference("winloc_show_ghosts", on);
}

void WinLocModule::onActionShowPotentials(bool on)
{
    storePreference("winloc_show_potentials", on);
}

void WinLocModule::onCancelProgress()
{
    emit FinishProgress();
}
