/*
 * Shows a document's places as a tree and keeps the document's current place, the place commands
 * and the name column's width in step with it. A row change enters through currentChanged, which
 * notes it and restarts a timer; onChangeCurrentTimer then hands the row the user rested on to the
 * model. The add commands announce themselves with PlanItemChanged, let the model create the row
 * and make that row current. Deleting only flags an item, so the same command can bring it back.
 * The commands work once setDocument has looked up their actions.
 */
#include "views/locationtreeview.h"

#include "app/actionmanager.h"
#include "common/promptservice.h"
#include "common/utils.h"
#include "document/anchor.h"
#include "document/areacontents.h"
#include "document/coveragelayer.h"
#include "document/document.h"
#include "document/floorplan.h"
#include "document/iplaceitem.h"
#include "document/itdiagramitem.h"
#include "document/location.h"
#include "document/sublocation.h"
#include "document/zone.h"
#include "graphics/floorplanuploadimagehandler.h"
#include "graphics/imagemanager.h"
#include "views/locationtreemodel.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>

#include <algorithm>

namespace {
// Finds the action once it exists and wires it to the slot.
template <class Slot>
void lookUpAction(QAction *&action, const char *name, LocationTreeView *view, Slot slot)
{
    // A non-null pointer means an earlier call found and connected the action. Connecting it again
    // would run the slot twice per click.
    if (action)
        return;
    action = ActionManager::getInstance()->findAction(QLatin1String(name));
    if (action)
        QObject::connect(action, &QAction::triggered, view, slot);
}
}

LocationTreeView::LocationTreeView(QWidget *parent)
    : QTreeView(parent)
    , m_model(new LocationTreeModel(this))
{
    setModel(m_model);
    m_timer.setInterval(CurrentChangeDelayMs);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &LocationTreeView::onChangeCurrentTimer);
    connect(this, &LocationTreeView::dataReceived, ImageManager::getInstance(), &ImageManager::onDataReceived);

    // Names are shown whole: a tree narrower than its longest shown name scrolls sideways
    // rather than cutting them short.
    m_fitNames.setSingleShot(true);
    connect(&m_fitNames, &QTimer::timeout, this, &LocationTreeView::fitNamesColumn);
    // A zero timeout runs once control is back in the event loop. A change that raises several of
    // the signals below rearms the same timer, so the rows are measured once, after the change is
    // complete.
    const auto fitLater = [this] { m_fitNames.start(0); };
    connect(m_model, &QAbstractItemModel::modelReset, this, fitLater);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, fitLater);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, fitLater);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, fitLater);
    connect(m_model, &QAbstractItemModel::dataChanged, this, fitLater);
    connect(this, &QTreeView::expanded, this, fitLater);
    connect(this, &QTreeView::collapsed, this, fitLater);
}

void LocationTreeView::fitNamesColumn()
{
    // A tree without rows has a size hint of -1, so a quarter of the default section is the floor.
    // With a default of 100, a longest row of 180 gives 180 and one of 20 gives 25.
    header()->setMinimumSectionSize(qMax(sizeHintForColumn(0), header()->defaultSectionSize() / 4));
}

void LocationTreeView::setDocument(Document *document)
{
    // The model gets the document first, because updateActions below asks it what the current row
    // allows. Actions that do not exist yet stay null, and the next call looks for them again.
    m_model->setDocument(document);
    lookUpAction(m_addLocationAction, "action_append_location", this, &LocationTreeView::onAddLocation);
    lookUpAction(m_addSubLocationAction, "action_append_sublocation", this, &LocationTreeView::onAddSubLocation);
    lookUpAction(m_addFloorPlanAction, "action_append_floorplan", this, &LocationTreeView::onAddFloorPlan);
    lookUpAction(m_removeAction, "action_remove_place_item", this, &LocationTreeView::onDelete);
    updateActions(currentIndex());
}

void LocationTreeView::refresh()
{
    m_model->refresh();
    expandToDepth(0);
}

int LocationTreeView::namesWidth() const
{
    // The vertical scroll bar takes its width from the names once the rows outgrow the tree.
    const int scrollBar = verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0;
    // A longest row of 180, a frame of 1 and a visible scroll bar of 12 give 180 + 2 + 12 = 194.
    return sizeHintForColumn(0) + 2 * frameWidth() + scrollBar;
}

void LocationTreeView::onRefresh()
{
    refresh();
}

IProperties *LocationTreeView::getCurrentItem() const
{
    return m_model->getData(currentIndex());
}

void LocationTreeView::setCurrentItem(IProperties *item)
{
    const QModelIndex index = findItem(item);
    if (!index.isValid())
        return;
    // This ends in currentChanged, so the model follows only after the pause, as it does for a
    // click.
    setCurrentIndex(index);
    scrollTo(index, QAbstractItemView::EnsureVisible);
}

void LocationTreeView::setCurrentFirst()
{
    if (m_model->rowCount() == 0)
        return;
    const QModelIndex first = m_model->index(0, 0);
    setCurrentIndex(first);
    scrollTo(first, QAbstractItemView::PositionAtTop);
}

void LocationTreeView::updateItem(IProperties *item)
{
    if (!item)
        return;
    if (findItem(item).isValid()) {
        m_model->update();
        return;
    }
    // An item without a parent, or whose parent has no row, ends here without effect: findItem
    // gives an invalid index for both.
    const QModelIndex parentIndex = findItem(item->parent());
    if (parentIndex.isValid())
        m_model->insertItem(item, parentIndex);
}

void LocationTreeView::deleteItem(IProperties *item)
{
    const QModelIndex index = findItem(item);
    if (index.isValid())
        m_model->deleteItem(index);
}

// Searches depth first: a row, then everything under it, then its next sibling. The default parent
// is the invisible root, so a call with the item alone covers the whole tree. A null item is
// refused up front, since it would otherwise match a row whose data is null.
QModelIndex LocationTreeView::findItem(IProperties *item, const QModelIndex &parent) const
{
    if (!item)
        return QModelIndex();
    const int rows = m_model->rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = m_model->index(row, 0, parent);
        if (m_model->getData(index) == item)
            return index;
        const QModelIndex found = findItem(item, index);
        if (found.isValid())
            return found;
    }
    return QModelIndex();
}

void LocationTreeView::updateActions(const QModelIndex &index)
{
    // An action is null until setDocument finds it, hence the test before each one.
    if (m_addLocationAction)
        m_addLocationAction->setEnabled(m_model->canAddLocation(index));
    if (m_addSubLocationAction)
        m_addSubLocationAction->setEnabled(m_model->canAddSubLocation(index));
    if (m_addFloorPlanAction)
        m_addFloorPlanAction->setEnabled(m_model->canAddFloorPlan(index));
    if (m_removeAction)
        m_removeAction->setEnabled(m_model->canDelete(index));
}

// --- current row -----------------------------------------------------------------------------

void LocationTreeView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The timer is idle only at the first change of a run, so m_lastIndex keeps the row the run
    // began at. Going from A to B to C within the pause leaves A as last and C as pending, and B
    // is never set as the model's current row. Going from A to B and back leaves both at A, and
    // the model is not told.
    if (!m_timer.isActive())
        m_lastIndex = previous;
    m_pendingIndex = current;
    m_pendingWasRow = current.isValid();
    m_timer.start();

    // A floor-plan row becomes its area's shown plan at once, before the pause runs out.
    auto *plan = dynamic_cast<FloorPlan *>(m_model->getData(current));
    auto *area = dynamic_cast<SubLocation *>(m_model->getData(current.parent()));
    // Both casts must succeed: a plan whose parent row is not an area has no area to be shown in.
    if (plan && area) {
        area->setCurFloorPlan(plan);
        m_model->update();
    }
}

void LocationTreeView::onChangeCurrentTimer()
{
    // A persistent index turns invalid when its row goes away. If the pending index began as a
    // row, it vanished during the pause and the model's current place is left alone. If it did
    // not, the selection was really cleared, and the model may be told so below.
    if (m_pendingWasRow && !m_pendingIndex.isValid()) {
        updateActions(currentIndex());
        return;
    }
    if (m_pendingIndex != m_lastIndex)
        m_model->setCurrentIndex(m_pendingIndex);
    updateActions(m_pendingIndex);
}

// --- commands --------------------------------------------------------------------------------

void LocationTreeView::makeCurrentAndExpand(const QModelIndex &index)
{
    setCurrentIndex(index);
    // Opens the ancestors only, not the row itself. The walk ends at the invalid index above a
    // top-level row.
    for (QModelIndex ancestor = index.parent(); ancestor.isValid(); ancestor = ancestor.parent())
        expand(ancestor);
}

void LocationTreeView::onAddLocation()
{
    emit PlanItemChanged();
    // An invalid index means that nothing was added, and the current row then stays.
    const QModelIndex added = m_model->addLocation(currentIndex());
    if (added.isValid())
        makeCurrentAndExpand(added);
}

void LocationTreeView::onAddSubLocation()
{
    emit PlanItemChanged();
    const QModelIndex added = m_model->addSubLocation(currentIndex());
    if (added.isValid())
        makeCurrentAndExpand(added);
}

void LocationTreeView::onAddFloorPlan()
{
    // The plan has no parent, so this method owns it until addFloorPlan returns a valid index.
    // Both early exits therefore delete it.
    auto *plan = new FloorPlan(nullptr);
    const QString path = FloorplanUploadImageHandler::GetInstance()->handleUploadFloorplan(plan, this);
    if (path.isEmpty()) {
        delete plan;
        return;
    }
    emit PlanItemChanged();
    // For /plans/floor2.png the display name and the file name become floor2.png, while the url
    // keeps the full path.
    const QString fileName = QFileInfo(path).fileName();
    plan->setDisplayName(fileName);
    plan->setFilename(fileName);
    plan->setUrl(path);
    // The image store has the bytes before the plan is shown: the picture is decoded on its
    // workers from the moment the view asks for it, while the view switches.
    plan->setUID(createNewUID());
    // The constructor wired this signal to the image manager. The uid must be set by now, because
    // the request below asks for the picture by the same uid.
    emit dataReceived(plan->getUID(), plan->getImageData(), QString(), QSize(plan->getWidth(), plan->getHeight()));
    // The plan is shown at once below: its picture is decoded from now on, while the window
    // switches to it.
    ImageManager::getInstance()->onImageRequested(plan->getUID(), ImageManager::FullImage);
    const QModelIndex added = m_model->addFloorPlan(currentIndex(), plan);
    if (!added.isValid()) {
        delete plan;
        return;
    }
    // Shown at once, not after the pause that lets arrow keys pass over rows.
    makeCurrentAndExpand(added);
    // makeCurrentAndExpand has just set the pending row through currentChanged, so the timer's
    // slot can be called directly. Left running, the timer would later set the same row again,
    // since m_lastIndex still holds the old one.
    m_timer.stop();
    onChangeCurrentTimer();
}

void LocationTreeView::onDelete()
{
    const QModelIndex current = currentIndex();
    IProperties *item = m_model->getData(current);
    if (!item)
        return;
    // On a flagged item the command restores, without a question or PlanItemChanged. The check
    // state mirrors the flag: true for a live item, false for a deleted one.
    if (item->isDeleted()) {
        item->setDeleteFlag(false);
        m_model->update();
        m_model->setData(current, true, Qt::CheckStateRole);
        return;
    }
    emit PlanItemChanged();
    // Named by its name: the tree shows an area's counts after it, which what goes with it says
    // in words.
    QString name = current.data(Qt::EditRole).toString();
    if (name.isEmpty())
        name = current.data(Qt::DisplayRole).toString();
    QString text = tr("Do you want to delete selected item ('%1')?").arg(name);
    const QString contents = deletedWithItText(item);
    if (!contents.isEmpty())
        text += QLatin1Char('\n') + contents;
    const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
        QMessageBox::Warning, this, tr("Deleting..."), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // The item is flagged and unchecked, not destroyed, which is what lets the branch above
    // restore it.
    item->setDeleteFlag(true);
    m_model->setData(current, false, Qt::CheckStateRole);
}

QString LocationTreeView::deletedWithItText(const IProperties *item) const
{
    const Document *document = m_model->getDocument();
    if (!document)
        return QString();
    QList<const SubLocation *> areas;
    int plans = 0;
    // A site adds its own named plans and its live areas, an area adds just itself. One loop below
    // then counts the contents for both cases.
    if (const auto *site = dynamic_cast<const Location *>(item)) {
        for (const FloorPlan *plan : site->getFloorPlans()) {
            if (!plan->isDeleted() && !plan->getDisplayName().isEmpty())
                ++plans;
        }
        for (const SubLocation *area : site->getSubLocations()) {
            if (!area->isDeleted())
                areas.append(area);
        }
    } else if (const auto *area = dynamic_cast<const SubLocation *>(item)) {
        areas.append(area);
    } else {
        return QString();
    }

    // What an area holds flagged deleted already is not counted again.
    const auto live = [](const auto &items) {
        return int(std::count_if(items.cbegin(), items.cend(), [](const auto *one) { return !one->isDeleted(); }));
    };
    int anchors = 0;
    int zones = 0;
    int layers = 0;
    int diagramItems = 0;
    // Two live areas with 3 and 5 anchors bring anchors to 8. Their plans are added to those
    // counted for the site itself.
    for (const SubLocation *area : qAsConst(areas)) {
        const AreaContents contents = AreaContents::of(document, area);
        plans += live(contents.plans);
        zones += live(contents.zones);
        anchors += live(contents.anchors);
        layers += live(contents.layers);
        diagramItems += live(contents.diagramItems);
    }

    QStringList parts;
    // Only a site reports areas: for an area the list holds the area itself, which the question
    // already names.
    if (dynamic_cast<const Location *>(item) && !areas.isEmpty())
        parts.append(tr("%Ln areas", "", areas.size()));
    if (anchors > 0)
        parts.append(tr("%Ln anchors", "", anchors));
    if (plans > 0)
        parts.append(tr("%Ln floor plans", "", plans));
    if (zones > 0)
        parts.append(tr("%Ln zones", "", zones));
    if (layers > 0)
        parts.append(tr("%Ln coverage shapes", "", layers));
    if (diagramItems > 0)
        parts.append(tr("%Ln IT diagram items", "", diagramItems));
    if (parts.isEmpty())
        return QString();
    return tr("Deleted with it: %1.").arg(parts.join(QStringLiteral(", ")));
}

// --- events ----------------------------------------------------------------------------------

void LocationTreeView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    for (QAction *action : {m_addLocationAction, m_addSubLocationAction, m_addFloorPlanAction}) {
        if (action)
            menu.addAction(action);
    }
    menu.addSeparator();
    IProperties *item = m_model->getData(currentIndex());
    if (m_removeAction && item) {
        // The wording matches what onDelete will do with this item. The menu does not own the
        // action, so the text outlasts the menu.
        m_removeAction->setText(item->isDeleted() ? tr("Restore") : tr("Delete"));
        menu.addAction(m_removeAction);
        menu.addSeparator();
    }
    QAction *refreshAction = menu.addAction(tr("&Refresh"));
    refreshAction->setShortcut(QKeySequence());
    connect(refreshAction, &QAction::triggered, this, &LocationTreeView::onRefresh);
    menu.exec(event->globalPos());
}

void LocationTreeView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Backspace) {
        const QModelIndex current = currentIndex();
        // A top-level row has an invalid parent, and setting that would clear the current row.
        if (current.isValid() && current.parent().isValid())
            setCurrentIndex(current.parent());
    }
    QTreeView::keyPressEvent(event);
}
