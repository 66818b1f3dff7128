/*
 * Shows the ranges list in a dock and turns clicks, ticks and selections made elsewhere into
 * changes of its model. The constructor hands one model to the base list, and the handlers reach
 * it again through getModel. A selection passes through a filter change, then the row selection,
 * then the expansion of clusters, in that order, because the filter refreshes the list under the
 * other two. Ticks run the other way, from the list into the cluster items and on to the module.
 */
#include "winloc/rangeswidget.h"

#include "app/actionmanager.h"
#include "ui_rangeswidget.h"
#include "winloc/clusteritem.h"
#include "winloc/rangesviewmodel.h"
#include "winloc/winlocmodule.h"

#include <QAction>
#include <QMenu>

namespace {

QAction *requestAction()
{
    return ActionManager::getInstance()->findAction(QStringLiteral("action_winloc_ranges"));
}

} // namespace

RangesWidget::RangesWidget(QWidget *parent)
    : WinLocListWidget(parent)
    , ui(new Ui::RangesWidget)
{
    ui->setupUi(this);
    // The top bar is cut rather than widening the dock it sits in.
    ui->widget->setSizePolicy(QSizePolicy::Ignored, ui->widget->sizePolicy().verticalPolicy());
    auto *model = new RangesViewModel(this);
    // Default widths go in just when setUpList returns false. Column 5, the bias, is left out of
    // them.
    if (!setUpList(ui->view, ui->search_box, model, QStringLiteral("RangesWidget"))) {
        const QList<QPair<int, int>> widths = {{0, 150}, {1, 150}, {2, 100}, {3, 100}, {4, 100},
                                               {6, 50},  {7, 100}, {8, 100}, {9, 100}};
        for (const auto &width : widths)
            ui->view->setColumnWidth(width.first, width.second);
    }
    // This comes after setUpList, so these four columns start hidden whatever layout it has set.
    for (int column : {RangesViewModel::ColumnRangeA, RangesViewModel::ColumnRangeB, RangesViewModel::ColumnTimeA,
                       RangesViewModel::ColumnTimeB})
        ui->view->setColumnHidden(column, true);
}

RangesWidget::~RangesWidget()
{
    delete ui;
}

RangesViewModel *RangesWidget::getModel() const
{
    // The cast holds because the constructor gives setUpList a RangesViewModel.
    return static_cast<RangesViewModel *>(listModel());
}

void RangesWidget::itemUpdated(ClusterItem *item)
{
    if (item && item->getItemType() == ClusterItem::Range)
        getModel()->behaviorItem(item);
}

void RangesWidget::clearList(const ClusterItem *root)
{
    // No refresh is asked for here, since the base call that follows deals with the list.
    getModel()->setFilterMembers({}, false);
    WinLocListWidget::clearList(root);
}

void RangesWidget::refreshList(const ClusterItem *root)
{
    getModel()->setFilterMembers({}, false);
    WinLocListWidget::refreshList(root);
}

void RangesWidget::showSelection(const QList<ClusterItem *> &items)
{
    // Taken before the filter changes below, so that clusters open now are opened again
    // afterwards.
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
    // Unused anchors alone pass an empty member list; a selection of just ranges or clusters
    // leaves the member filter as it was.
    if (!members.isEmpty() || unusedAnchors)
        getModel()->setFilterMembers(members, true);
    selectRows(ranges);
    expandClusters(clusters);
}

void RangesWidget::itemTicked(const QModelIndex &index, ClusterItem *ticked)
{
    QModelIndexList rows = selectedSourceRows();
    if (rows.contains(index)) {
        // The ticked row already carries its new state, which is copied to the other selected
        // rows.
        rows.removeAll(index);
        const bool dismissed = ticked->isDismissed();
        for (const QModelIndex &row : qAsConst(rows)) {
            if (ClusterItem *item = getModel()->getItemData(row)) {
                item->insert(QStringLiteral("dismissed"), dismissed);
                getModel()->updateItem(row);
            }
        }
    }
    // Called once after the loop, so a tick over many rows leads to one update.
    if (WinLocModule *module = WinLocModule::GetInstance())
        module->updateClusterItems(false);
}

void RangesWidget::on_button_request_clicked()
{
    QAction *action = requestAction();
    // Setting the check just when it is off keeps a second click from switching the request off
    // again.
    if (action && !action->isChecked())
        action->setChecked(true);
}

void RangesWidget::on_cb_selected_clicked()
{
    const QList<int> expanded = expandedClusters();
    getModel()->setFilterSelectedMembers(ui->cb_selected->isChecked(), true);
    expandClusters(expanded);
}

void RangesWidget::on_cb_wrong_clicked()
{
    const QList<int> expanded = expandedClusters();
    getModel()->setFilterWrongRanges(ui->cb_wrong->isChecked(), true);
    expandClusters(expanded);
}

void RangesWidget::addMenuActions(QMenu &menu)
{
    if (QAction *action = requestAction()) {
        QAction *request = menu.addAction(action->icon(), action->text());
        request->setShortcut(QKeySequence());
        request->setEnabled(action->isEnabled());
        connect(request, &QAction::triggered, this, &RangesWidget::on_button_request_clicked);
    }
}
