/*
 * Builds the node picker's rows once from a list of uids and turns the user's row selection into a
 * selection elsewhere. The constructor copies the trackables' texts into the cells and keeps each
 * uid in a hidden column. The selection handler reads that column, since sorting separates the row
 * numbers from the order of the uids. Closing the window deletes it, so it must be created on the
 * heap and its pointer must not be used afterwards.
 */
#include "views/nodeenumeratortable.h"

#include "app/actionmanager.h"
#include "document/datanode.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"
#include "views/nodeenumeratoreventhandler.h"
#include "winloc/winlocmodule.h"

#include <QAction>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>

#include <algorithm>

namespace {

const QString kWarningIconPath = QStringLiteral(":/images/icon_warning.png");

} // namespace

NodeEnumeratorTable::NodeEnumeratorTable(NodesModel &model, const QStringList &uids, QWidget *parent)
    : QTableWidget(uids.size(), ColumnCount, parent)
    , m_model(model)
{
    setWindowTitle(tr("Select node"));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHorizontalHeaderLabels({tr("Name"), tr("Type"), tr("MAC"), tr("Last update")});
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    horizontalHeader()->setStretchLastSection(true);

    // A transparent icon of the warning icon's size keeps the texts of active and inactive rows
    // aligned; 16 by 16 is used when the warning icon reports no size.
    const QIcon warning(kWarningIconPath);
    const QList<QSize> sizes = warning.availableSizes();
    QPixmap blankPixmap(sizes.isEmpty() ? QSize(16, 16) : sizes.first());
    blankPixmap.fill(Qt::transparent);
    const QIcon blank(blankPixmap);

    // With no inactive member the column gets no icons at all, and so no empty gap before the
    // texts.
    bool anyInactive = false;
    for (const QString &uid : uids) {
        const TrackableObject *trackable = m_model.findTrackByUID(uid);
        if (trackable && trackable->isInactive()) {
            anyInactive = true;
            break;
        }
    }

    for (int row = 0; row < uids.size(); ++row) {
        const QString &uid = uids.at(row);
        const TrackableObject *trackable = m_model.findTrackByUID(uid);
        auto *name = new QTableWidgetItem;
        auto *type = new QTableWidgetItem;
        auto *mac = new QTableWidgetItem;
        auto *lastUpdate = new QTableWidgetItem;
        if (trackable) {
            name->setText(trackable->getName());
            type->setText(trackable->getType());
            mac->setText(trackable->getString(QStringLiteral("mac_address")));
            if (const DataNode *node = trackable->getChildNode())
                lastUpdate->setText(node->getLastHeardString());
            if (anyInactive)
                lastUpdate->setIcon(trackable->isInactive() ? warning : blank);
        }
        // A uid the model does not know still gets its row, with empty texts.
        setItem(row, ColumnName, name);
        setItem(row, ColumnType, type);
        setItem(row, ColumnMac, mac);
        setItem(row, ColumnLastUpdate, lastUpdate);
        setItem(row, ColumnUID, new QTableWidgetItem(uid));
    }

    // Sorting is switched on after the rows are filled: with it on, setItem could move a row while
    // its other cells are still to be set.
    setSortingEnabled(true);
    resize(horizontalHeader()->length(), verticalHeader()->length() + 75);
    connect(this, &QTableWidget::itemSelectionChanged, this, &NodeEnumeratorTable::onSelectedChanged);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    raise();
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                                     | Qt::WindowContextHelpButtonHint));
    connect(this, &QAbstractItemView::doubleClicked, this, &NodeEnumeratorTable::onDoubleClicked);
    setMinimumSize(300, 100);
    setMaximumHeight(500);
    installEventFilter(new NodeEnumeratorEventHandler(this));
    hideColumn(ColumnUID);
}

void NodeEnumeratorTable::onSelectedChanged()
{
    const QAction *winlocMode = ActionManager::getInstance()->findAction(QStringLiteral("action_winloc_main"));
    const bool winloc = winlocMode && winlocMode->isChecked();
    QList<TrackableObject *> trackables;
    QList<int> rows;
    // The selection holds one index per cell, so each row number is collected once.
    for (const QModelIndex &index : selectionModel()->selectedIndexes()) {
        if (!rows.contains(index.row()))
            rows.append(index.row());
    }
    std::sort(rows.begin(), rows.end());
    for (int row : qAsConst(rows)) {
        const QTableWidgetItem *uidItem = item(row, ColumnUID);
        const QString uid = uidItem ? uidItem->text() : QString();
        if (winloc) {
            WinLocModule *module = WinLocModule::GetInstance();
            if (ClusterItem *item = module ? module->findItemByUID(uid) : nullptr)
                module->setSelection(this, {item});
        } else if (TrackableObject *trackable = m_model.findTrackByUID(uid)) {
            trackables.append(trackable);
        }
    }
    // In the WIN mode the list is still empty here, so the nodes model receives an empty
    // selection.
    m_model.setSelectedTrackables(this, trackables);
}

void NodeEnumeratorTable::onDoubleClicked(const QModelIndex &)
{
    close();
}

void NodeEnumeratorTable::keyPressEvent(QKeyEvent *event)
{
    // The close deletes the window by a deferred delete, so the base class can still handle the
    // key afterwards.
    if (event->key() == Qt::Key_Escape)
        close();
    QTableWidget::keyPressEvent(event);
}
