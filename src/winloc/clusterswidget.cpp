#include "winloc/clusterswidget.h"

#include "app/actionmanager.h"
#include "common/headersettings.h"
#include "common/promptservice.h"
#include "common/utils.h"
#include "document/documentsmanager.h"
#include "importexport/modelreport.h"
#include "ui_clusterswidget.h"
#include "views/coorddelegate.h"
#include "winloc/clusteritem.h"
#include "winloc/clustersviewmodel.h"
#include "winloc/winlocdelegate.h"
#include "winloc/winlocmodule.h"
#include "winloc/winlocproxymodel.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QSet>

namespace {

const char *const kSettingsGroup = "ClustersWidget";
// What a cluster row's name cell holds besides the name: the check box, the lock image and
// their margins, in pixels.
constexpr int kNameCellExtras = 48;

} // namespace

ClustersWidget::ClustersWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ClustersWidget)
{
    ui->setupUi(this);
    m_model = new ClustersViewModel(this);
    m_proxy = new WinLocProxyModel(this);
    m_proxy->setSourceModel(m_model);
    ui->view->setModel(m_proxy);
    ui->search_box->setView(ui->view);

    m_coordDelegate = new CoordDelegate(this);
    m_delegate = new WinLocDelegate(this);
    ui->view->setItemDelegateForColumn(ClustersViewModel::ColumnZ, m_coordDelegate);
    ui->view->setItemDelegateForColumn(ClustersViewModel::ColumnName, m_delegate);

    if (WinLocModule *module = WinLocModule::GetInstance()) {
        connect(module, &WinLocModule::NotifyClustersEvent, this, &ClustersWidget::onNotifyClustersEvent);
        connect(module, &WinLocModule::CalculateStart, this, &ClustersWidget::onCalculateStart);
        connect(module, &WinLocModule::CalculateFinish, this, &ClustersWidget::onCalculateFinish);
        connect(module, &WinLocModule::ShowErrors, this, &ClustersWidget::onErrors);
    }
    connect(m_model, &QAbstractItemModel::dataChanged, this, &ClustersWidget::onDataChanged);
    connect(ui->view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ClustersWidget::onSelectionChanged);

    loadSettings();
    for (int column : {ClustersViewModel::ColumnZ, ClustersViewModel::ColumnPosition, ClustersViewModel::ColumnEstimated})
        ui->view->setColumnHidden(column, false);
    ui->view->setColumnHidden(ClustersViewModel::ColumnOriginal, true);

    if (WinLocModule *module = WinLocModule::GetInstance())
        connect(module, &WinLocModule::RefreshClusterItem, this, &ClustersWidget::onRefreshClusterItem);
    m_report = new ModelReport(ui->view, QString());
}

ClustersWidget::~ClustersWidget()
{
    saveSettings();
    delete ui;
}

QTreeView *ClustersWidget::getView() const
{
    return ui->view;
}

void ClustersWidget::loadSettings()
{
    if (!HeaderSettings::restore(ui->view->header(), QLatin1String(kSettingsGroup))) {
        int widths[] = {280, 100, 100, 50, 130, 130, 130, 70, 70};
        // The name column holds a cluster's name, after its check box and image, and its
        // "Hidden" toggle side by side; a large font asks for more.
        const int name = ui->view->fontMetrics().horizontalAdvance(ClustersViewModel::tr("Cluster # %1").arg(99));
        widths[ClustersViewModel::ColumnName] =
            qMax(widths[ClustersViewModel::ColumnName],
                 ui->view->indentation() + kNameCellExtras + name + WinLocDelegate::ButtonWidth + 2);
        for (int column = 0; column < ClustersViewModel::ColumnCount; ++column)
            ui->view->setColumnWidth(column, widths[column]);
    }
}

void ClustersWidget::saveSettings()
{
    HeaderSettings::save(ui->view->header(), QLatin1String(kSettingsGroup));
}

void ClustersWidget::onNotifyClustersEvent(QObject *sender, eNotify code, ClusterItem *item)
{
    WinLocModule *module = WinLocModule::GetInstance();
    switch (code) {
    case Select:
        if (sender != this && module)
            handleSelection(module->getSelection());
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
        if (m_model->filterItem(item))
            m_model->updateItem(item);
        break;
    case Clear:
        m_clearedRoot = item;
        m_expandedBeforeClear = expandedClusters();
        m_model->clear();
        break;
    case Refresh:
        refreshKeepingExpanded(item);
        break;
    }
}

QList<int> ClustersWidget::expandedClusters() const
{
    QList<int> expanded;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row, 0);
        const ClusterItem *item = m_model->getItemData(index);
        if (item && ui->view->isExpanded(m_proxy->mapFromSource(index)))
            expanded.append(item->getItemID());
    }
    return expanded;
}

void ClustersWidget::refreshKeepingExpanded(const ClusterItem *root)
{
    QList<int> expanded = expandedClusters();
    if (m_model->rowCount() == 0 && root && root == m_clearedRoot)
        expanded = m_expandedBeforeClear;
    m_clearedRoot = nullptr;
    m_expandedBeforeClear.clear();
    m_model->refresh();
    WinLocModule *module = WinLocModule::GetInstance();
    if (!module)
        return;
    for (int number : qAsConst(expanded)) {
        const QModelIndex index = m_model->findIndex(module->findItemByID(number));
        if (index.isValid())
            ui->view->expand(m_proxy->mapFromSource(index));
    }
}

void ClustersWidget::onCalculateStart()
{
}

void ClustersWidget::onCalculateFinish(bool ok)
{
    if (!ok)
        onErrors();
}

void ClustersWidget::onRefreshClusterItem(ClusterItem *)
{
    m_model->update();
}

void ClustersWidget::onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles)
{
    if (topLeft != bottomRight || topLeft.column() != ClustersViewModel::ColumnName
        || !roles.contains(Qt::CheckStateRole))
        return;
    ClusterItem *ticked = m_model->getItemData(topLeft);
    WinLocModule *module = WinLocModule::GetInstance();
    if (!ticked || !module)
        return;
    module->notifyItemChanged(ticked);

    QModelIndexList rows;
    for (const QModelIndex &row : ui->view->selectionModel()->selectedRows(0))
        rows.append(m_proxy->mapToSource(row));
    if (!rows.contains(topLeft.sibling(topLeft.row(), 0)))
        rows = {topLeft};
    QList<ClusterItem *> items;
    for (const QModelIndex &row : qAsConst(rows)) {
        if (ClusterItem *item = m_model->getItemData(row))
            items.append(item);
    }
    if (ticked->getInt(QStringLiteral("item_checked")) >= 1) {
        ClusterItem *target = nullptr;
        if (ticked->getItemType() == ClusterItem::Cluster)
            target = ticked;
        else if (ticked->getItemType() == ClusterItem::ClusterAnchor)
            target = ticked->parentClusterItem();
        module->setChecked(this, items, target);
    } else {
        module->setUnchecked(this, items);
    }
}

QList<ClusterItem *> ClustersWidget::selectedItems() const
{
    QList<ClusterItem *> items;
    for (const QModelIndex &row : ui->view->selectionModel()->selectedRows(0)) {
        if (ClusterItem *item = m_model->getItemData(m_proxy->mapToSource(row)))
            items.append(item);
    }
    return items;
}

void ClustersWidget::onSelectionChanged()
{
    WinLocModule *module = WinLocModule::GetInstance();
    if (m_muted || !module)
        return;
    QList<ClusterItem *> items = selectedItems();
    const QModelIndex current = ui->view->selectionModel()->currentIndex();
    ClusterItem *currentItem = m_model->getItemData(m_proxy->mapToSource(current.sibling(current.row(), 0)));
    const int at = currentItem ? items.indexOf(currentItem) : -1;
    if (at > 0)
        items.move(at, 0);
    module->setSelection(this, items);
}

void ClustersWidget::handleSelection(const QList<ClusterItem *> &items)
{
    m_muted = true;
    QItemSelection selection;
    bool first = true;
    for (const ClusterItem *item : items) {
        const QModelIndex index = m_proxy->mapFromSource(m_model->findIndex(item));
        if (!index.isValid())
            continue;
        selection.select(index, index);
        ui->view->expand(index.parent());
        ui->view->expand(index);
        if (first) {
            ui->view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
            first = false;
        }
    }
    ui->view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_muted = false;
}

void ClustersWidget::onRefresh()
{
    if (WinLocModule *module = WinLocModule::GetInstance())
        module->updateClusterItems(true);
}

void ClustersWidget::onErrors()
{
    WinLocModule *module = WinLocModule::GetInstance();
    const QList<IProperties *> errors = module ? module->getLastErrors() : QList<IProperties *>();
    const QString title = tr("Positioning errors");
    if (errors.isEmpty()) {
        PromptService::getInstance()->message(QMessageBox::Information, this, title, tr("\tNo errors!\t\t"));
        return;
    }
    PromptService::getInstance()->message(QMessageBox::Warning, this, title,
                                          errors.first()->getString(QStringLiteral("error_text")));
}

bool ClustersWidget::event(QEvent *event)
{
    if (overrideShortcutKeys(event, {Qt::Key_F5}))
        return true;
    return QWidget::event(event);
}

void ClustersWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5) {
        onRefresh();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ClustersWidget::contextMenuEvent(QContextMenuEvent *event)
{
    if (!DocumentsManager::Instance()->getCurrentDocument())
        return;
    bool canLock = false;
    bool canUnlock = false;
    bool canEstimate = false;
    for (const ClusterItem *item : selectedItems()) {
        const int locked = item->getInt(QStringLiteral("item_locked"));
        const int type = item->getItemType();
        if (type == ClusterItem::Cluster) {
            canLock = canLock || locked < 2;
            canUnlock = canUnlock || locked > 0;
        } else if (type == ClusterItem::UnusedAnchor || type == ClusterItem::ClusterAnchor) {
            canLock = canLock || locked <= 0;
            canUnlock = canUnlock || locked > 0;
            canEstimate = canEstimate || type == ClusterItem::ClusterAnchor;
        }
    }
    ActionManager *actions = ActionManager::getInstance();
    QMenu menu(this);
    const auto add = [&](const char *name, int enabled) {
        if (QAction *action = actions->findAction(QString::fromLatin1(name))) {
            if (enabled >= 0)
                action->setEnabled(enabled != 0);
            menu.addAction(action);
        }
    };
    add("action_winloc_lock", canLock);
    add("action_winloc_unlock", canUnlock);
    menu.addSeparator();
    add("action_winloc_calc_potentials", canEstimate);
    add("action_winloc_ranges", -1);
    menu.addSeparator();
    ModelReport::addActionInMenu(&menu, ui->view, QStringLiteral("action_copy_to_clipboard"));
    ModelReport::addActionInMenu(&menu, ui->view, QStringLiteral("action_export_into_csv"));
    menu.addSeparator();
    QAction *refresh = menu.addAction(tr("&Refresh"));
    refresh->setShortcut(QKeySequence());
    connect(refresh, &QAction::triggered, this, &ClustersWidget::onRefresh);
    menu.exec(event->globalPos());
}
