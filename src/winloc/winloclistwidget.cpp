/*
 * Connects a tree view of cluster items with the shared module, in both directions. Module
 * notifications change the source model or the view's selection, while selection changes in the
 * view go back to the module. The view shows a proxy over the model, so indexes are mapped
 * whenever they pass between the two. setUpList must run before the other methods, since it sets
 * the view, model and proxy they use.
 */
#include "winloc/winloclistwidget.h"

#include "common/headersettings.h"
#include "common/utils.h"
#include "document/documentsmanager.h"
#include "importexport/modelreport.h"
#include "views/searchbox.h"
#include "winloc/clusteritem.h"
#include "winloc/winlocmodule.h"
#include "winloc/winlocproxymodel.h"
#include "winloc/winlocviewmodelbase.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTreeView>

WinLocListWidget::WinLocListWidget(QWidget *parent)
    : QWidget(parent)
{
}

WinLocListWidget::~WinLocListWidget()
{
    // Saved under the group from which setUpList restores, so the column layout carries over to
    // the next list with that group.
    if (m_view)
        HeaderSettings::save(m_view->header(), m_settingsGroup);
}

bool WinLocListWidget::setUpList(QTreeView *view, SearchBox *searchBox, WinLocViewModelBase *model,
                                 const QString &settingsGroup)
{
    m_view = view;
    m_model = model;
    m_settingsGroup = settingsGroup;
    m_proxy = new WinLocProxyModel(this);
    m_proxy->setSourceModel(m_model);
    m_view->setModel(m_proxy);
    searchBox->setView(m_view);

    if (WinLocModule *module = WinLocModule::GetInstance()) {
        connect(module, &WinLocModule::NotifyClustersEvent, this, &WinLocListWidget::onNotifyClustersEvent);
        connect(module, &WinLocModule::RefreshClusterItem, this, &WinLocListWidget::onRefreshClusterItem);
    }
    // Connected only after setModel, because setting a model gives the view a new selection model
    // and a connection to the old one would be lost.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &WinLocListWidget::onSelectionChanged);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &WinLocListWidget::onDataChanged);
    m_report = new ModelReport(m_view, QString());
    // Restored last, when the header already has the model's columns. The result is passed on to
    // the caller.
    return HeaderSettings::restore(m_view->header(), m_settingsGroup);
}

void WinLocListWidget::onNotifyClustersEvent(QObject *sender, eNotify code, ClusterItem *item)
{
    WinLocModule *module = WinLocModule::GetInstance();
    switch (code) {
    case Select:
        // A list skips the selection it sent itself. For one from elsewhere, m_muted keeps
        // onSelectionChanged from sending the rows back to the module while they are being
        // selected.
        if (sender != this && module) {
            m_muted = true;
            showSelection(module->getSelection());
            m_muted = false;
        }
        break;
    case Insert:
        if (m_model->filterItem(item))
            m_model->insertItem(item);
        break;
    case Remove:
        if (m_model->filterItem(item))
            m_model->removeItem(item);
        break;
    case Update:
        itemUpdated(item);
        break;
    case Clear:
        clearList(item);
        break;
    case Refresh:
        refreshList(item);
        break;
    }
}

void WinLocListWidget::itemUpdated(ClusterItem *item)
{
    if (m_model->filterItem(item))
        m_model->updateItem(item);
}

void WinLocListWidget::clearList(const ClusterItem *)
{
    m_model->clear();
}

void WinLocListWidget::refreshList(const ClusterItem *)
{
    // Remembered as item ids, not indexes, because indexes may no longer be valid once the model
    // has refreshed.
    const QList<int> expanded = expandedClusters();
    m_model->refresh();
    expandClusters(expanded);
}

void WinLocListWidget::showSelection(const QList<ClusterItem *> &items)
{
    selectRows(items);
}

// Builds the whole selection first and applies it in one step, so the old one is replaced at once;
// an empty list clears it. Items without a visible row are skipped: for A and B with A filtered
// out, B becomes the current row.
void WinLocListWidget::selectRows(const QList<ClusterItem *> &items)
{
    QItemSelection selection;
    bool first = true;
    for (const ClusterItem *item : items) {
        const QModelIndex index = m_proxy->mapFromSource(m_model->findIndex(item));
        if (!index.isValid())
            continue;
        selection.select(index, index);
        m_view->expand(index.parent());
        m_view->expand(index);
        if (first) {
            // NoUpdate moves the current row without touching the selection, which is set only
            // after the loop.
            m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
            first = false;
        }
    }
    // Only first-column cells were collected; the Rows flag widens them to full rows, which
    // selectedRows(0) relies on later.
    m_view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QModelIndexList WinLocListWidget::selectedSourceRows() const
{
    QModelIndexList rows;
    for (const QModelIndex &row : m_view->selectionModel()->selectedRows(0))
        rows.append(m_proxy->mapToSource(row));
    return rows;
}

QList<ClusterItem *> WinLocListWidget::selectedItems() const
{
    QList<ClusterItem *> items;
    for (const QModelIndex &row : selectedSourceRows()) {
        if (ClusterItem *item = m_model->getItemData(row))
            items.append(item);
    }
    return items;
}

void WinLocListWidget::onSelectionChanged()
{
    WinLocModule *module = WinLocModule::GetInstance();
    if (m_muted || !module)
        return;
    QList<ClusterItem *> items = selectedItems();
    const QModelIndex current = m_view->selectionModel()->currentIndex();
    // The current cell may lie in any column, so its first-column neighbour is looked up, the
    // column selectedItems uses as well.
    ClusterItem *currentItem = m_model->getItemData(m_proxy->mapToSource(current.sibling(current.row(), 0)));
    const int at = currentItem ? items.indexOf(currentItem) : -1;
    // The module gets the current item first: A, B, C with C current becomes C, A, B. Nothing
    // moves when it is already first (0) or not selected (-1).
    if (at > 0)
        items.move(at, 0);
    module->setSelection(this, items);
}

// Picks out ticks of a single check box. Changes that span several cells, or come with an empty
// role list, are not taken as ticks. The index comes from the source model and needs no mapping.
void WinLocListWidget::onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                     const QVector<int> &roles)
{
    // The check box stands in the first column.
    if (topLeft != bottomRight || topLeft.column() != 0 || !roles.contains(Qt::CheckStateRole))
        return;
    if (ClusterItem *item = m_model->getItemData(topLeft))
        itemTicked(topLeft, item);
}

QList<int> WinLocListWidget::expandedClusters() const
{
    QList<int> numbers;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row, 0);
        const ClusterItem *item = m_model->getItemData(index);
        // A row the proxy filters out maps to an invalid index and so counts as collapsed.
        if (item && m_view->isExpanded(m_proxy->mapFromSource(index)))
            numbers.append(item->getItemID());
    }
    return numbers;
}

void WinLocListWidget::expandClusters(const QList<int> &numbers)
{
    WinLocModule *module = WinLocModule::GetInstance();
    if (!module)
        return;
    for (int number : numbers) {
        // Looked up anew by id, since the rows may have moved; an item without a row is passed
        // over.
        const QModelIndex index = m_model->findIndex(module->findItemByID(number));
        if (index.isValid())
            m_view->expand(m_proxy->mapFromSource(index));
    }
}

void WinLocListWidget::onRefresh()
{
    if (WinLocModule *module = WinLocModule::GetInstance())
        module->updateClusterItems(true);
}

// The item is ignored: the model is updated as a whole.
void WinLocListWidget::onRefreshClusterItem(ClusterItem *)
{
    m_model->update();
}

bool WinLocListWidget::event(QEvent *event)
{
    // F5 is claimed here so that it can arrive in keyPressEvent even where a shortcut uses the
    // same key.
    if (overrideShortcutKeys(event, {Qt::Key_F5}))
        return true;
    return QWidget::event(event);
}

void WinLocListWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5) {
        onRefresh();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WinLocListWidget::contextMenuEvent(QContextMenuEvent *event)
{
    // Without a current document there is no menu at all.
    if (!DocumentsManager::Instance()->getCurrentDocument())
        return;
    QMenu menu(this);
    addMenuActions(menu);
    menu.addSeparator();
    ModelReport::addActionInMenu(&menu, m_view, QStringLiteral("action_copy_to_clipboard"));
    ModelReport::addActionInMenu(&menu, m_view, QStringLiteral("action_export_into_csv"));
    menu.addSeparator();
    QAction *refresh = menu.addAction(tr("&Refresh"));
    refresh->setShortcut(QKeySequence());
    connect(refresh, &QAction::triggered, this, &WinLocListWidget::onRefresh);
    // exec blocks until the menu closes, so the menu and its actions can live on the stack of this
    // call.
    menu.exec(event->globalPos());
}
