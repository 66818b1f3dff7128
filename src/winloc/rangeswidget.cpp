#include "winloc/rangeswidget.h"

#include "app/actionmanager.h"
#include "common/headersettings.h"
#include "common/utils.h"
#include "document/documentsmanager.h"
#include "importexport/modelreport.h"
#include "ui_rangeswidget.h"
#include "winloc/clusteritem.h"
#include "winloc/rangesviewmodel.h"
#include "winloc/winlocmodule.h"
#include "winloc/winlocproxymodel.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QSet>

namespace {

const char *const kSettingsGroup = "RangesWidget";

QAction *requestAction()
{
    return ActionManager::getInstance()->findAction(QStringLiteral("action_winloc_ranges"));
}

} // namespace

RangesWidget::RangesWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::RangesWidget)
{
    ui->setupUi(this);
    // The top bar is cut rather than widening the dock it sits in.
    ui->widget->setSizePolicy(QSizePolicy::Ignored, ui->widget->sizePolicy().verticalPolicy());
    ui->search_box->setView(ui->view);
    m_model = new RangesViewModel(this);
    m_proxy = new WinLocProxyModel(this);
    m_proxy->setSourceModel(m_model);
    ui->view->setModel(m_proxy);

    WinLocModule *module = WinLocModule::GetInstance();
    if (module)
        connect(module, &WinLocModule::NotifyClustersEvent, this, &RangesWidget::onNotifyClustersEvent);
    connect(ui->view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &RangesWidget::onSelectionChanged);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &RangesWidget::onDataChanged);

    loadSettings();
    for (int column : {RangesViewModel::ColumnRangeA, RangesViewModel::ColumnRangeB, RangesViewModel::ColumnTimeA,
                       RangesViewModel::ColumnTimeB})
        ui->view->setColumnHidden(column, true);

    if (module)
        connect(module, &WinLocModule::RefreshClusterItem, this, &RangesWidget::onRefreshClusterItem);
    m_report = new ModelReport(ui->view, QString());
}

RangesWidget::~RangesWidget()
{
    saveSettings();
    delete ui;
}

QTreeView *RangesWidget::getView() const
{
    return ui->view;
}

void RangesWidget::loadSettings()
{
    if (!HeaderSettings::restore(ui->view->header(), QLatin1String(kSettingsGroup))) {
        const QList<QPair<int, int>> widths = {{0, 150}, {1, 150}, {2, 100}, {3, 100}, {4, 100},
                                               {6, 50},  {7, 100}, {8, 100}, {9, 100}};
        for (const auto &width : widths)
            ui->view->setColumnWidth(width.first, width.second);
    }
}

void RangesWidget::saveSettings()
{
    HeaderSettings::save(ui->view->header(), QLatin1String(kSettingsGroup));
}

QList<int> RangesWidget::expandedClusters() const
{
    QList<int> numbers;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row, 0);
        const ClusterItem *item = m_model->getItemData(index);
        if (item && ui->view->isExpanded(m_proxy->mapFromSource(index)))
            numbers.append(item->getItemID());
    }
    return numbers;
}

void RangesWidget::expandClusters(const QList<int> &numbers)
{
    WinLocModule *module = WinLocModule::GetInstance();
    if (!module)
        return;
    for (int number : numbers) {
        const QModelIndex index = m_model->findIndex(module->findItemByID(number));
        if (index.isValid())
            ui->view->expand(m_proxy->mapFromSource(index));
    }
}

void RangesWidget::onNotifyClustersEvent(QObject *sender, eNotify code, ClusterItem *item)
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
        if (item && item->getItemType() == ClusterItem::Range)
            m_model->behaviorItem(item);
        break;
    case Clear:
        m_model->setFilterMembers({}, false);
        m_model->clear();
        break;
    case Refresh: {
        const QList<int> expanded = expandedClusters();
        m_model->setFilterMembers({}, false);
        m_model->refresh();
        expandClusters(expanded);
        break;
    }
    }
}

void RangesWidget::handleSelection(const QList<ClusterItem *> &items)
{
    m_muted = true;
    QList<int> clusters = expandedClusters();
    QList<ClusterItem *> members;
    QList<ClusterItem *> ranges;
    bool unusedAnchors = false;
    for (ClusterItem *item : items) {
        if (!item)
            continue;
        ClusterItem *parentItem = item->parentClusterItem();
        switch (item->getItemType()) {
        case ClusterItem::Cluster:
            clusters.append(item->getItemID());
            break;
        case ClusterItem::UnusedAnchor:
            unusedAnchors = true;
            break;
        case ClusterItem::ClusterAnchor:
            members.append(item);
            if (parentItem)
                clusters.append(parentItem->getItemID());
            break;
        case ClusterItem::Range:
            ranges.append(item);
            if (parentItem)
                clusters.append(parentItem->getItemID());
            break;
        default:
            break;
        }
    }
    if (!members.isEmpty() || unusedAnchors)
        m_model->setFilterMembers(members, true);

    QItemSelection selection;
    bool first = true;
    for (const ClusterItem *range : qAsConst(ranges)) {
        const QModelIndex index = m_proxy->mapFromSource(m_model->findIndex(range));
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
    expandClusters(clusters);
    m_muted = false;
}

void RangesWidget::onSelectionChanged()
{
    WinLocModule *module = WinLocModule::GetInstance();
    if (m_muted || !module)
        return;
    QList<ClusterItem *> items;
    for (const QModelIndex &row : ui->view->selectionModel()->selectedRows(0)) {
        if (ClusterItem *item = m_model->getItemData(m_proxy->mapToSource(row)))
            items.append(item);
    }
    const QModelIndex current = ui->view->selectionModel()->currentIndex();
    ClusterItem *currentItem = m_model->getItemData(m_proxy->mapToSource(current.sibling(current.row(), 0)));
    const int at = currentItem ? items.indexOf(currentItem) : -1;
    if (at > 0)
        items.move(at, 0);
    module->setSelection(this, items);
}

void RangesWidget::onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles)
{
    if (topLeft != bottomRight || topLeft.column() != RangesViewModel::ColumnNameA
        || !roles.contains(Qt::CheckStateRole))
        return;
    ClusterItem *ticked = m_model->getItemData(topLeft);
    if (!ticked)
        return;
    QModelIndexList rows;
    for (const QModelIndex &row : ui->view->selectionModel()->selectedRows(0))
        rows.append(m_proxy->mapToSource(row));
    if (rows.contains(topLeft)) {
        rows.removeAll(topLeft);
        const bool dismissed = ticked->isDismissed();
        for (const QModelIndex &row : qAsConst(rows)) {
            if (ClusterItem *item = m_model->getItemData(row)) {
                item->insert(QStringLiteral("dismissed"), dismissed);
                m_model->updateItem(row);
            }
        }
    }
    if (WinLocModule *module = WinLocModule::GetInstance())
        module->updateClusterItems(false);
}

void RangesWidget::onRefresh()
{
    if (WinLocModule *module = WinLocModule::GetInstance())
        module->updateClusterItems(true);
}

void RangesWidget::onRefreshClusterItem(ClusterItem *)
{
    m_model->update();
}

void RangesWidget::on_button_request_clicked()
{
    QAction *action = requestAction();
    if (action && !action->isChecked())
        action->setChecked(true);
}

void RangesWidget::on_cb_selected_clicked()
{
    const QList<int> expanded = expandedClusters();
    m_model->setFilterSelectedMembers(ui->cb_selected->isChecked(), true);
    expandClusters(expanded);
}

void RangesWidget::on_cb_wrong_clicked()
{
    const QList<int> expanded = expandedClusters();
    m_model->setFilterWrongRanges(ui->cb_wrong->isChecked(), true);
    expandClusters(expanded);
}

bool RangesWidget::event(QEvent *event)
{
    if (overrideShortcutKeys(event, {Qt::Key_F5}))
        return true;
    return QWidget::event(event);
}

void RangesWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5) {
        onRefresh();
        return;
    }
    QWidget::keyPressEvent(event);
}

void RangesWidget::contextMenuEvent(QContextMenuEvent *event)
{
    if (!DocumentsManager::Instance()->getCurrentDocument())
        return;
    QMenu menu(this);
    if (QAction *action = requestAction()) {
        QAction *request = menu.addAction(action->icon(), action->text());
        request->setShortcut(QKeySequence());
        request->setEnabled(action->isEnabled());
        connect(request, &QAction::triggered, this, &RangesWidget::on_button_request_clicked);
    }
    menu.addSeparator();
    ModelReport::addActionInMenu(&menu, ui->view, QStringLiteral("action_copy_to_clipboard"));
    ModelReport::addActionInMenu(&menu, ui->view, QStringLiteral("action_export_into_csv"));
    menu.addSeparator();
    QAction *refresh = menu.addAction(tr("&Refresh"));
    refresh->setShortcut(QKeySequence());
    connect(refresh, &QAction::triggered, this, &RangesWidget::onRefresh);
    menu.exec(event->globalPos());
}
