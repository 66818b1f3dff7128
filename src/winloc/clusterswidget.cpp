/*
 * Shows the clusters list, carries its ticks to the module and reports the outcome of a
 * calculation. The constructor joins view, model and delegates and subscribes to the module's
 * signals. When the tree is rebuilt, clearList and then refreshList carry the expanded clusters
 * across the gap in which the model is empty. Ticks and menu entries act on the selection, and the
 * changes themselves are made by the module or by shared actions.
 */
#include "winloc/clusterswidget.h"

#include "app/actionmanager.h"
#include "common/promptservice.h"
#include "ui_clusterswidget.h"
#include "views/coorddelegate.h"
#include "winloc/clusteritem.h"
#include "winloc/clustersviewmodel.h"
#include "winloc/winlocdelegate.h"
#include "winloc/winlocmodule.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>

namespace {

// What a cluster row's name cell holds besides the name: the check box, the lock image and
// their margins, in pixels.
constexpr int kNameCellExtras = 48;

} // namespace

ClustersWidget::ClustersWidget(QWidget *parent)
    : WinLocListWidget(parent)
    , ui(new Ui::ClustersWidget)
{
    ui->setupUi(this);
    auto *model = new ClustersViewModel(this);
    // The default widths apply only when setUpList returns false; otherwise the widths it has set
    // are kept.
    if (!setUpList(ui->view, ui->search_box, model, QStringLiteral("ClustersWidget")))
        setDefaultWidths();

    m_coordDelegate = new CoordDelegate(this);
    m_delegate = new WinLocDelegate(this);
    // A view does not take ownership of its delegates; they are freed as children of this widget.
    ui->view->setItemDelegateForColumn(ClustersViewModel::ColumnZ, m_coordDelegate);
    ui->view->setItemDelegateForColumn(ClustersViewModel::ColumnName, m_delegate);

    // The connections are made only here, so the module must exist before this widget for its
    // signals to arrive.
    if (WinLocModule *module = WinLocModule::GetInstance()) {
        connect(module, &WinLocModule::CalculateStart, this, &ClustersWidget::onCalculateStart);
        connect(module, &WinLocModule::CalculateFinish, this, &ClustersWidget::onCalculateFinish);
        connect(module, &WinLocModule::ShowErrors, this, &ClustersWidget::onErrors);
    }
    // Done after setUpList, so these columns are visible and the original position is hidden
    // whatever layout it set up.
    for (int column : {ClustersViewModel::ColumnZ, ClustersViewModel::ColumnPosition, ClustersViewModel::ColumnEstimated})
        ui->view->setColumnHidden(column, false);
    ui->view->setColumnHidden(ClustersViewModel::ColumnOriginal, true);
}

ClustersWidget::~ClustersWidget()
{
    delete ui;
}

ClustersViewModel *ClustersWidget::getModel() const
{
    // The cast holds because the constructor hands setUpList a ClustersViewModel and nothing else.
    return static_cast<ClustersViewModel *>(listModel());
}

void ClustersWidget::setDefaultWidths()
{
    // One width a column, in the order of ClustersViewModel::Column. The loop below runs to
    // ColumnCount, so a new column needs an entry here.
    int widths[] = {280, 100, 100, 50, 130, 130, 130, 70, 70};
    // The name column holds a cluster's name, after its check box and image, and its
    // "Hidden" toggle side by side; a large font asks for more.
    const int name = ui->view->fontMetrics().horizontalAdvance(ClustersViewModel::tr("Cluster # %1").arg(99));
    // 280 is the least width. The name is measured in the model's translation and with a two-digit
    // number, so a long translation widens the column as well.
    widths[ClustersViewModel::ColumnName] =
        qMax(widths[ClustersViewModel::ColumnName],
             ui->view->indentation() + kNameCellExtras + name + WinLocDelegate::ButtonWidth + 2);
    for (int column = 0; column < ClustersViewModel::ColumnCount; ++column)
        ui->view->setColumnWidth(column, widths[column]);
}

void ClustersWidget::clearList(const ClusterItem *root)
{
    m_clearedRoot = root;
    // Must be read before the base class clears the list, because the expanded rows are gone
    // afterwards.
    m_expandedBeforeClear = expandedClusters();
    WinLocListWidget::clearList(root);
}

void ClustersWidget::refreshList(const ClusterItem *root)
{
    QList<int> expanded = expandedClusters();
    // The saved list counts only when the model is still empty and the same root returns. With
    // rows present, what is expanded now is newer; with another root, the saved ids belong to a
    // different tree.
    if (getModel()->rowCount() == 0 && root && root == m_clearedRoot)
        expanded = m_expandedBeforeClear;
    // The saved state serves one refresh; the root pointer is only ever compared, not followed.
    m_clearedRoot = nullptr;
    m_expandedBeforeClear.clear();
    getModel()->refresh();
    // Has to follow refresh(), which brings the rows that are to be opened.
    expandClusters(expanded);
}

void ClustersWidget::onCalculateStart()
{
}

void ClustersWidget::onCalculateFinish(bool ok)
{
    if (!ok)
        onErrors();
}

void ClustersWidget::itemTicked(const QModelIndex &index, ClusterItem *ticked)
{
    WinLocModule *module = WinLocModule::GetInstance();
    if (!module)
        return;
    module->notifyItemChanged(ticked);

    QModelIndexList rows = selectedSourceRows();
    // Ticking a row outside the selection acts on that row alone and leaves the selected ones as
    // they are.
    if (!rows.contains(index))
        rows = {index};
    QList<ClusterItem *> items;
    for (const QModelIndex &row : qAsConst(rows)) {
        if (ClusterItem *item = getModel()->getItemData(row))
            items.append(item);
    }
    // The new state of the ticked item decides for all: in a mixed selection, ticking one row
    // checks every item. The target is the cluster of the ticked row, even when the selection
    // spans several clusters.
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

void ClustersWidget::onErrors()
{
    WinLocModule *module = WinLocModule::GetInstance();
    const QList<IProperties *> errors = module ? module->getLastErrors() : QList<IProperties *>();
    const QString title = tr("Positioning errors");
    // A missing module is reported the same way as an empty error list. Of several errors only the
    // first one's text is shown.
    if (errors.isEmpty()) {
        PromptService::getInstance()->message(QMessageBox::Information, this, title, tr("\tNo errors!\t\t"));
        return;
    }
    PromptService::getInstance()->message(QMessageBox::Warning, this, title,
                                          errors.first()->getString(QStringLiteral("error_text")));
}

void ClustersWidget::addMenuActions(QMenu &menu)
{
    bool canLock = false;
    bool canUnlock = false;
    bool canEstimate = false;
    for (const ClusterItem *item : selectedItems()) {
        const int locked = item->getInt(QStringLiteral("item_locked"));
        const int type = item->getItemType();
        if (type == ClusterItem::Cluster) {
            // A partly locked cluster (1) allows both actions: what is left can be locked, and
            // what is locked can be released. An anchor allows just one of them.
            canLock = canLock || locked < 2;
            canUnlock = canUnlock || locked > 0;
        } else if (type == ClusterItem::UnusedAnchor || type == ClusterItem::ClusterAnchor) {
            canLock = canLock || locked <= 0;
            canUnlock = canUnlock || locked > 0;
            canEstimate = canEstimate || type == ClusterItem::ClusterAnchor;
        }
    }
    ActionManager *actions = ActionManager::getInstance();
    // A negative enabled leaves the action's state as it is. Otherwise the state is set on the
    // shared action itself, so it also holds wherever else that action appears. A name that is not
    // found adds no entry.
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
}
