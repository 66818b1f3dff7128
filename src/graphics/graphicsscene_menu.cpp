// The floor-plan scene's context menu: the plan's own entries, the coverage and IT-diagram
// editors' menus, the selection submenu, one submenu per item under the cursor and the
// "other..." overflow.

#include "graphics/graphicsscene.h"

#include "coverage/coveragemanager.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/floorplan.h"
#include "document/nodesmodel.h"
#include "document/tdoamodel.h"
#include "document/tdoascheduleitem.h"
#include "document/trackableobject.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsconnectoritem.h"
#include "graphics/graphicsnodesgroupitem.h"
#include "graphics/graphicspinitem.h"
#include "graphics/graphicsscene_p.h"
#include "graphics/graphicsscheduleitem.h"
#include "graphics/graphicstrackitem.h"
#include "itdiagram/itdiagrammanager.h"
#include "winloc/winlocmodule.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMetaMethod>
#include <QSpinBox>
#include <QWidgetAction>

using GraphicsSceneDetail::findAction;

namespace {

// "Anchor: 'R&&D'": the item's own "&" shows as written instead of marking a mnemonic.
QString itemMenuTitle(const QString &kind, QString name)
{
    // The arg() call binds tighter than the +, so a percent sign in kind is left alone, and a name
    // holding "%1" goes in as it is. The name is taken by value because replace() changes it in
    // place; the caller's string stays untouched.
    return kind + QStringLiteral(": '%1'").arg(name.replace(QLatin1Char('&'), QStringLiteral("&&")));
}

// An entry that carries its item (or its uid) in its data, for the slot to read back.
template <typename Slot>
QAction *addItemEntry(GraphicsScene *scene, QMenu *menu, const QString &text, const QVariant &data, Slot slot)
{
    QAction *action = menu->addAction(text);
    action->setData(data);
    // The scene is the context object: the connection ends with the scene or with the action,
    // whichever goes first. The action itself belongs to the menu it was added to.
    QObject::connect(action, &QAction::triggered, scene, slot);
    return action;
}

// The same for a connector command, found by its signature: a build whose scene lacks the
// command shows the entry without binding it.
QAction *addItemEntry(GraphicsScene *scene, QMenu *menu, const QString &text, const QVariant &data,
                      const char *signature)
{
    QAction *action = menu->addAction(text);
    action->setData(data);
    const QMetaObject *meta = scene->metaObject();
    // The lookup is by text, so the signature must match the slot's normalised form exactly, such
    // as "onAddConnector()". A renamed slot still compiles and shows up here as -1.
    const int index = meta->indexOfSlot(signature);
    // A slot without parameters may be bound to triggered(bool); the checked argument is then
    // dropped.
    if (index >= 0)
        QObject::connect(action, QMetaMethod::fromSignal(&QAction::triggered), scene, meta->method(index));
    return action;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Context menu

QMenu *GraphicsScene::initContextMenu(const QPointF &point, QList<QGraphicsItem *> &selected,
                                     QList<QGraphicsItem *> &underCursor)
{
    // Recorded before the checks below, so the point is kept even when no menu comes of the call.
    setContextPoint(point);
    // Callers must expect null. Past this line m_document and m_floorPlan are set, which
    // appendItemData relies on when it asks the nodes model without a check of its own.
    if (!m_document || !m_floorPlan)
        return nullptr;
    // The menu has no parent, so it belongs to the caller, who must delete it. The submenus and
    // the actions created below go with it.
    auto *menu = new QMenu();
    menu->setToolTipsVisible(true);
    // Two modes fill the menu here; in any other mode it holds just the shared export and refresh
    // entries at the end.
    if (m_mode == eWinlocMode) {
        if (WinLocModule *winloc = WinLocModule::GetInstance())
            winloc->initContextMenu(menu);
    } else if (m_mode == eNormalMode) {
        // The coverage manager is asked first, and the diagram manager only when coverage
        // declines. Whichever answers true owns the menu's content: the plan's own entries and the
        // export are then left out, and just a refresh is added.
        if (initCoverageContextMenu(menu, point, selected, underCursor)
            || initDiagramContextMenu(menu, point, selected, underCursor)) {
            menu->addSeparator();
            menu->addAction(tr("&Refresh"), this, &GraphicsScene::onRefreshStrong);
            return menu;
        }
        addSelectionSubmenu(menu, selected);

        menu->addSeparator();
        // Markers are turned into their data first, as one marker can stand for several items: a
        // group of four trackables under the cursor gives four submenus.
        QList<IProperties *> items;
        for (QGraphicsItem *item : underCursor)
            appendItemData(item, &items);
        // Ten submenus go straight into this menu and the rest into nested "other..." menus, which
        // keeps the menu short where markers pile up.
        addItemsActions(menu, items, 0, 10);

        menu->addSeparator();
        if (QAction *append = findAction("action_append_anchor"))
            menu->addAction(append);
        // Starts drawing a zone corner by corner; its dialog opens when the polygon closes.
        menu->addAction(tr("New zone"), this, &GraphicsScene::onAppendZone);
        // The paste action is not made for this menu, so the cursor position travels as a property
        // that is overwritten each time a menu is built with it.
        if (QAction *paste = findAction("action_anchor_paste")) {
            paste->setProperty("point", point);
            menu->addAction(paste);
        }

        menu->addSeparator();
        QAction *drop = menu->addAction(tr("Drop Pin"), this, &GraphicsScene::onCreateBadgePin);
        drop->setData(point);
        // The entry stays in the menu without a pin, greyed out, so that the menu keeps its
        // layout.
        menu->addAction(tr("Delete pin"), this, &GraphicsScene::onDeleteBadgePin)->setEnabled(m_pinItem != nullptr);
    }

    menu->addSeparator();
    if (QAction *exporting = findAction("action_export_floorplan")) {
        // The export action outlives the menu, and this line runs for each menu built. Without the
        // unique connection the third menu would leave three connections, and one click would
        // export three times. The flag works because the slot is a member function; it cannot tell
        // lambdas apart.
        connect(exporting, &QAction::triggered, this, &GraphicsScene::onExport, Qt::UniqueConnection);
        menu->addAction(exporting);
    }
    menu->addAction(tr("Refresh"), this, &GraphicsScene::onRefreshStrong);
    return menu;
}

bool GraphicsScene::initCoverageContextMenu(QMenu *menu, const QPointF &point, QList<QGraphicsItem *> &selected,
                                            QList<QGraphicsItem *> &underCursor)
{
    // No manager counts as "not mine", so initContextMenu goes on to its next choice.
    return m_coverageManager && m_coverageManager->initContextMenu(menu, point, selected, underCursor);
}

bool GraphicsScene::initDiagramContextMenu(QMenu *menu, const QPointF &point, QList<QGraphicsItem *> &selected,
                                           QList<QGraphicsItem *> &underCursor)
{
    return m_itDiagramManager && m_itDiagramManager->initContextMenu(menu, point, selected, underCursor);
}

// Adds the data behind one marker to the list. Null data is left out here, and addItemsActions
// depends on that: it calls getTypeName() on the entries without checking them. The casts are
// static, so the value type() returns must agree with the item's class.
void GraphicsScene::appendItemData(QGraphicsItem *item, QList<IProperties *> *items) const
{
    switch (item->type()) {
    case AnchorItemType:
        if (Anchor *anchor = static_cast<GraphicsAnchorItem *>(item)->getAnchorData())
            items->append(anchor);
        break;
    case TrackItemType:
        if (TrackableObject *trackable = static_cast<GraphicsTrackItem *>(item)->getTrackData())
            items->append(trackable);
        break;
    case NodesGroupItemType:
        // A group holds uids, not pointers. A uid the model no longer finds is skipped, so the
        // list can come out shorter than the group.
        for (const QString &uid : static_cast<GraphicsNodesGroupItem *>(item)->nodesUIDs()) {
            if (TrackableObject *trackable = m_document->getNodesModel()->findTrackByUID(uid))
                items->append(trackable);
        }
        break;
    case ScheduleItemType:
        if (TDOAScheduleItem *schedule = static_cast<GraphicsScheduleItem *>(item)->getScheduleItem())
            items->append(schedule);
        break;
    default:
        break;
    }
}

// One pass over the selection gathers the counts and flags, and these then decide which of the
// submenu's entries are enabled. Nothing in the selection is changed while the menu is built.
void GraphicsScene::addSelectionSubmenu(QMenu *menu, const QList<QGraphicsItem *> &selected)
{
    int anchors = 0;
    int trackables = 0;
    int connectors = 0;
    int swappable = 0;
    bool anyLocked = false;
    bool anyUnlocked = false;
    for (QGraphicsItem *item : selected) {
        switch (item->type()) {
        case AnchorItemType: {
            ++anchors;
            const Anchor *anchor = static_cast<GraphicsAnchorItem *>(item)->getAnchorData();
            // Both flags can end up true: with one locked and two unlocked anchors selected, Lock
            // and Unlock are both offered. An anchor marker without data counts as an anchor but
            // sets neither flag.
            if (anchor && anchor->getBool(QStringLiteral("locked"), false))
                anyLocked = true;
            else if (anchor)
                anyUnlocked = true;
            break;
        }
        case TrackItemType:
            ++trackables;
            break;
        case NodesGroupItemType:
            // A group counts for as many trackables as it holds uids, so an empty group adds
            // nothing and cannot bring up the submenu by itself.
            trackables += static_cast<GraphicsNodesGroupItem *>(item)->nodesUIDs().size();
            break;
        case ScheduleItemType:
            // Not every item of this type need be a connector, hence the checked cast; the others
            // are not counted.
            if (auto *connector = dynamic_cast<GraphicsConnectorItem *>(item)) {
                ++connectors;
                // A connector with the same node at both ends has nothing to swap, so it counts as
                // a connector but does not enable the swap entry.
                if (connector->getNodeItem1() != connector->getNodeItem2())
                    ++swappable;
            }
            break;
        default:
            break;
        }
    }
    if (anchors + trackables + connectors <= 0)
        return;

    QMenu *sub = menu->addMenu(tr("Selected items"));
    for (const char *name : {"action_anchor_cut", "action_anchor_copy"}) {
        if (QAction *action = findAction(name)) {
            // The cut and copy actions come from the action manager, so their enabled state
            // changes wherever else they are shown too.
            action->setEnabled(anchors > 0);
            sub->addAction(action);
        }
    }
    sub->addSeparator();
    if (QAction *remove = findAction("action_remove_anchor"))
        sub->addAction(remove);
    sub->addAction(tr("Delete trackables"), this, &GraphicsScene::onRemoveSelectedTrackables)
        ->setEnabled(trackables > 0);
    if (QAction *remove = findAction("action_remove_schedule_edge"))
        sub->addAction(remove);
    sub->addSeparator();
    if (QAction *locking = findAction("action_set_anchors_locked")) {
        // No uid in the shared action's data: it acts on the selected anchors.
        const auto lockSelected = [locking](bool lock) {
            // Cleared before the signal goes out, since a directly connected receiver reads the
            // data during the emit.
            locking->setData(QVariant());
            // The signal is emitted by hand to pass the wanted state as its argument. Calling
            // trigger() would pass the action's own checked state instead, which says nothing
            // about which of the two entries was clicked.
            emit locking->triggered(lock);
        };
        // Enabled by the opposite state: there must be an unlocked anchor to lock, and below a
        // locked one to unlock.
        sub->addAction(tr("Lock anchors"), locking, [lockSelected] { lockSelected(true); })->setEnabled(anyUnlocked);
        sub->addAction(tr("Unlock anchors"), locking, [lockSelected] { lockSelected(false); })->setEnabled(anyLocked);
    }
    sub->addSeparator();
    sub->addAction(tr("Hide anchors"), this, &GraphicsScene::onHideSelectedAnchors)->setEnabled(anchors > 0);
    sub->addAction(tr("Hide trackables"), this, &GraphicsScene::onHideSelectedTrackables)->setEnabled(trackables > 0);
    sub->addSeparator();
    sub->addAction(tr("Swap connectors"), this, &GraphicsScene::onSwapSelectedConnectors)
        ->setEnabled(swappable >= 1 && !areConnectorsLocked());
}

// Shows the items from first to first + count - 1 and hands the remainder to a nested menu with
// room for 20. With 35 items and a first call of (0, 10), this menu gets 10, its "other..." gets
// 20, and the "other..." inside that gets the last 5.
void GraphicsScene::addItemsActions(QMenu *menu, const QList<IProperties *> &items, int first, int count)
{
    for (int i = first; i < first + count; ++i) {
        if (i >= items.size())
            return;
        IProperties *item = items.at(i);
        // The type name picks the submenu, and the checked cast guards it: should name and class
        // disagree, the cast gives null and the include method returns. An item of another type
        // gets no submenu but still uses up a place in the count.
        const QString type = item->getTypeName();
        if (type == QLatin1String("Anchor"))
            includeAnchorSubmenu(menu, dynamic_cast<Anchor *>(item));
        else if (type == QLatin1String("Trackable"))
            includeTrackableSubmenu(menu, dynamic_cast<TrackableObject *>(item));
        else if (type == QLatin1String("TDOA schedule item"))
            includeConnectorSubmenu(menu, dynamic_cast<TDOAScheduleItem *>(item));
    }
    // Reached only when the loop filled its whole window, so an "other..." menu is made just when
    // there is at least one item to put in it.
    if (first + count < items.size())
        addItemsActions(menu->addMenu(tr("other...")), items, first + count, 20);
}

void GraphicsScene::includeAnchorSubmenu(QMenu *menu, Anchor *anchor)
{
    if (!anchor || !m_document)
        return;
    QMenu *sub = menu->addMenu(itemMenuTitle(tr("Anchor"), anchor->getString(QStringLiteral("name"))));
    // QMenu leaves tooltips off by default, and a submenu does not take the setting from its
    // parent. Without this line the hints set further down would not appear.
    sub->setToolTipsVisible(true);
    const QVariant data = anchor->toVariant();
    const bool selected = m_document->getNodesModel()->getSelectedAnchors().contains(anchor);
    // Select and Unselect run the same slot with the same data; the current selection decides
    // which one can be clicked.
    addItemEntry(this, sub, tr("Select"), data, &GraphicsScene::onSelectAnchor)->setEnabled(!selected);
    addItemEntry(this, sub, tr("Unselect"), data, &GraphicsScene::onSelectAnchor)->setEnabled(selected);
    sub->addSeparator();
    addItemEntry(this, sub, tr("Edit"), data, &GraphicsScene::onEditAnchor);
    addItemEntry(this, sub, tr("Delete"), data, &GraphicsScene::onRemoveAnchor);
    sub->addSeparator();
    // The shared action serves here just as a sign that locking is available; the two entries call
    // onLockAnchor themselves, with the uid instead of the whole anchor as their data.
    if (findAction("action_set_anchors_locked")) {
        const bool locked = anchor->getBool(QStringLiteral("locked"), false);
        const QVariant uid = anchor->getUID();
        addItemEntry(this, sub, tr("Lock"), uid, [this] { onLockAnchor(true); })->setEnabled(!locked);
        addItemEntry(this, sub, tr("Unlock"), uid, [this] { onLockAnchor(false); })->setEnabled(locked);
        sub->addSeparator();
    }
    // A new connector needs a schedule to go into, so besides the lock the selected schedule
    // decides whether the entry is enabled.
    addItemEntry(this, sub, tr("Add connector"), data, "onAddConnector()")
        ->setEnabled(!areConnectorsLocked() && m_document->getTDOAModel()->getSelectedSchedule());
    sub->addSeparator();

    QMenu *router = sub->addMenu(tr("&Router: "));
    QAction *enabled = addItemEntry(this, router, tr("Enabled"), data, &GraphicsScene::onRouterOn);
    QAction *disabled = addItemEntry(this, router, tr("Disabled"), data, &GraphicsScene::onRouterOff);
    if (const DataNode *node = anchor->getChildNode()) {
        // The entry for the current state is disabled, leaving the other as the one possible
        // change, and the title shows the state without opening the submenu. An anchor without a
        // child node has no state to show, so its submenu is disabled as a whole.
        const bool isRouter = node->getParameters()->isRouter();
        router->setTitle(isRouter ? tr("Router: Enabled") : tr("Router: Disabled"));
        (isRouter ? enabled : disabled)->setEnabled(false);
    } else {
        router->setEnabled(false);
    }

    const QString lsbHint = tr("This menu item is enable when the Location Services (LSB) widget is open");
    const QAction *lsbAction = findAction("action_lsb");
    const bool lsbOn = lsbAction && lsbAction->isChecked();
    const int version = m_document->getTDOAModel()->getLSBVersion();
    const QVariantHash config = anchor->getSyncConfig();
    // An anchor whose configuration has no role is treated as a client.
    const int role = config.value(QStringLiteral("role"), int(LSB::Client)).toInt();

    QMenu *roles = sub->addMenu(tr("Sync role"));
    for (LSB::eRole entry : {LSB::Master, LSB::Distributor, LSB::Client}) {
        QAction *action = roles->addAction(QStringLiteral("&") + LSB::getDisplayRole(entry), this,
                                           [this, anchor, entry] { changeSyncRole(anchor, entry); });
        // The current role moves into the title and cannot be chosen again. A stored role outside
        // the range from Client to Master matches no entry, and the branch below then disables
        // them all.
        if (role == int(entry)) {
            action->setEnabled(false);
            roles->setTitle(tr("&%1: %2").arg(roles->title(), LSB::getDisplayRole(entry)));
        } else if (role < LSB::Client || role > LSB::Master) {
            action->setEnabled(false);
        }
        // Removed after the title is set, so an anchor that already is a distributor still shows
        // its role in the title even though this version does not offer it.
        if (entry == LSB::Distributor && version <= 1)
            roles->removeAction(action);
    }
    if (!lsbOn) {
        roles->setEnabled(false);
        roles->menuAction()->setToolTip(lsbHint);
    }

    if (version < 2)
        return;
    const int slot = config.value(QStringLiteral("slot"), LSB::NoSlot).toInt();
    // The slot can be edited while the LSB widget is open and the anchor is not a client;
    // otherwise it is shown as plain disabled text.
    if (lsbOn && role != LSB::Client) {
        // The editor belongs to its widget action, which goes with the menu.
        auto *editor = new QWidgetAction(sub);
        auto *box = new QWidget();
        auto *layout = new QHBoxLayout(box);
        layout->setContentsMargins(34, 2, 2, 2);
        layout->setSpacing(2);
        layout->addWidget(new QLabel(tr("Sync slot:"), box));
        auto *spin = new QSpinBox(box);
        spin->setMaximumWidth(150);
        // The range comes before the value: a new spin box runs from 0 to 99 and would cut a slot
        // of 200 down to 99.
        spin->setRange(0, 254);
        spin->setValue(slot);
        layout->addWidget(spin);
        // Connected after setValue(), so that filling the box does not count as a change. Keyboard
        // tracking is on by default, so typing 120 into the emptied box calls changeSyncSlot with
        // 1, 12 and 120. The lambda holds the bare anchor pointer, which must stay valid while the
        // menu is open.
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this,
                [this, anchor](int value) { changeSyncSlot(anchor, value); });
        // Hands the box and the widgets in it over to the widget action; until here nothing owns
        // the box.
        editor->setDefaultWidget(box);
        sub->addAction(editor);
    } else {
        QAction *entry = sub->addAction(tr("Sync slot") + QStringLiteral(": ") + QString::number(slot));
        entry->setEnabled(false);
        // A client gets no hint, because opening the widget would not make its slot editable.
        if (role != LSB::Client)
            entry->setToolTip(lsbHint);
    }
}

void GraphicsScene::includeTrackableSubmenu(QMenu *menu, TrackableObject *trackable)
{
    if (!trackable || !m_document)
        return;
    NodesModel *nodes = m_document->getNodesModel();
    QMenu *sub = menu->addMenu(itemMenuTitle(tr("Trackable"), trackable->getString(QStringLiteral("name"))));
    const QVariant data = trackable->toVariant();
    const bool selected = nodes->getSelectedTrackables().contains(trackable);
    addItemEntry(this, sub, tr("Select"), data, &GraphicsScene::onSelectTrackable)->setEnabled(!selected);
    addItemEntry(this, sub, tr("Unselect"), data, &GraphicsScene::onSelectTrackable)->setEnabled(selected);
    sub->addSeparator();
    addItemEntry(this, sub, tr("Delete"), data, &GraphicsScene::onRemoveTrackable);
    addItemEntry(this, sub, tr("Hide"), data, &GraphicsScene::onHideTrackable);
    sub->addSeparator();
    const bool isBadge = trackable->getUID() == nodes->getUserBadgeUID();
    addItemEntry(this, sub, tr("Set as installer badge"), data, &GraphicsScene::onSetInstallerBadge)->setEnabled(!isBadge);
    // Carries no data, as the command concerns whichever badge is set; it is enabled only in the
    // submenu of that badge.
    addItemEntry(this, sub, tr("Unset installer badge"), QVariant(), &GraphicsScene::onUnsetInstallerBadge)
        ->setEnabled(isBadge);
}

// Unlike the other two submenus this one also works without a document; the connector then counts
// as not selected. Its commands are bound by signature, so a missing slot leaves an entry that
// does nothing.
void GraphicsScene::includeConnectorSubmenu(QMenu *menu, TDOAScheduleItem *item)
{
    if (!item)
        return;
    QMenu *sub = menu->addMenu(itemMenuTitle(tr("Connector"), item->getSlot()));
    const QVariant data = item->toVariant();
    const bool selected = m_document && m_document->getTDOAModel()->getSelectedScheduleItems().contains(item);
    addItemEntry(this, sub, tr("Select"), data, "onSelectConnector()")->setEnabled(!selected);
    addItemEntry(this, sub, tr("Unselect"), data, "onSelectConnector()")->setEnabled(selected);
    sub->addSeparator();
    addItemEntry(this, sub, tr("Swap"), data, "onSwapConnector()")->setEnabled(!areConnectorsLocked());
    sub->addSeparator();
    addItemEntry(this, sub, tr("Delete"), data, "onRemoveConnector()")->setEnabled(!areConnectorsLocked());
}
