/*
 * Shows a document's schedules as a one-column list with a blank last row, where typing a name
 * creates a schedule. Cells carry plain pointers to the model's schedules, and a null pointer
 * marks the blank row. User actions change the TDOA model, whose notifications come back through
 * onNotifyEvent and bring the list in line. Since each side can set off the other, rebuilds run
 * with the table's own signals disconnected, and selections are compared before they are passed
 * on. Edits and row changes reach the model only after setDocument, whose rebuild first connects
 * those signals.
 */
#include "schedule/scheduletablewidget.h"

#include "app/actionmanager.h"
#include "autoschedule/autoschedulehandler.h"
#include "common/promptservice.h"
#include "document/document.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMenu>
#include <QSplitter>

namespace {

const QString kDefault = QStringLiteral("default");
// These names must match the ones the actions are registered under. For a name that is not found,
// the binding is skipped and the context menu makes an entry of its own.
const QString kAppendAction = QStringLiteral("action_append_schedule");
const QString kCloneAction = QStringLiteral("action_clone_schedule");
const QString kRemoveAction = QStringLiteral("action_remove_schedule");
const QString kDefaultAction = QStringLiteral("action_default_schedule");

// Pane sizes that open a collapsed schedule list next to the connector table.
const QList<int> kRevealedPaneSizes{50, 350};

// A null schedule, or one without the property, counts as not default.
bool isDefault(const TDOASchedule *schedule)
{
    return schedule && schedule->getBool(kDefault, false);
}

} // namespace

ScheduleTableWidget::ScheduleTableWidget(QWidget *parent)
    : QTableWidget(parent)
{
    setColumnCount(1);
}

void ScheduleTableWidget::setDocument(Document *document)
{
    if (document != m_document) {
        // Both disconnects come before the assignment, because the event connection is looked up
        // through m_document and would otherwise be cut on the new model, leaving the old one
        // still notifying this table.
        setScheduleEventConnected(false);
        setScheduleActionsConnected(false);
        m_document = document;
        setScheduleEventConnected(true);
        setScheduleActionsConnected(true);
    }
    // Runs for an unchanged document too, so setting the same one again rebuilds the list.
    refresh();
}

void ScheduleTableWidget::setScheduleEventConnected(bool connected)
{
    if (!m_document)
        return;
    TDOAModel *model = m_document->getTDOAModel();
    if (connected)
        connect(model, &TDOAModel::NotifyScheduleEvent, this, &ScheduleTableWidget::onNotifyEvent,
                Qt::UniqueConnection);
    else
        disconnect(model, &TDOAModel::NotifyScheduleEvent, this, &ScheduleTableWidget::onNotifyEvent);
}

// Does not depend on a document: with none set the actions stay connected, and the slots
// themselves return early.
void ScheduleTableWidget::setScheduleActionsConnected(bool connected)
{
    const ActionManager *actions = ActionManager::getInstance();
    const QList<QPair<QString, void (ScheduleTableWidget::*)()>> bindings{
        {kAppendAction, &ScheduleTableWidget::onAppend},
        {kCloneAction, &ScheduleTableWidget::onClone},
        {kRemoveAction, &ScheduleTableWidget::onDelete},
        {kDefaultAction, &ScheduleTableWidget::onDefault},
    };
    for (const auto &binding : bindings) {
        QAction *action = actions->findAction(binding.first);
        if (!action)
            continue;
        if (connected)
            connect(action, &QAction::triggered, this, binding.second, Qt::UniqueConnection);
        else
            disconnect(action, &QAction::triggered, this, binding.second);
    }
}

// Covers only the signals caused by the user's edits and moves in the table. The unique connection
// lets refresh end with a connect whatever the state was before, without a slot running twice.
void ScheduleTableWidget::setScheduleSignalConnected(bool connected)
{
    if (connected) {
        connect(this, &QTableWidget::itemChanged, this, &ScheduleTableWidget::onItemChanged, Qt::UniqueConnection);
        connect(this, &QTableWidget::currentItemChanged, this, &ScheduleTableWidget::onCurrentItem,
                Qt::UniqueConnection);
    } else {
        disconnect(this, &QTableWidget::itemChanged, this, &ScheduleTableWidget::onItemChanged);
        disconnect(this, &QTableWidget::currentItemChanged, this, &ScheduleTableWidget::onCurrentItem);
    }
}

void ScheduleTableWidget::setAutoScheduleHandler(AutoScheduleHandler *handler)
{
    m_handler = handler;
}

void ScheduleTableWidget::refresh()
{
    // A rebuild is neither an edit nor a choice of the user's.
    setScheduleSignalConnected(false);
    // With sorting on, a row could move as soon as its item is set, and the row number insertRow
    // goes on using would point at another schedule.
    setSortingEnabled(false);
    setRowCount(0);
    if (m_document) {
        TDOAModel *model = m_document->getTDOAModel();
        const QList<TDOASchedule *> schedules = model->getShowSchedules();
        for (TDOASchedule *schedule : schedules)
            insertRow(schedule);
        // Must come before the blank row is added: with no schedule selected, findItem looks for a
        // null pointer, finds no row yet, and so leaves nothing current. The sort below keeps the
        // current item current, wherever it moves.
        setCurrentItem(findItem(model->getSelectedSchedule()));
        // Sorted once: rows added later (the new-schedule row above all) stay where they are.
        sortItems(0, Qt::AscendingOrder);
        insertRow(nullptr);
    }
    setScheduleSignalConnected(true);
}

// A null schedule makes the blank row for a new one.
void ScheduleTableWidget::insertRow(TDOASchedule *schedule)
{
    const int row = rowCount();
    QTableWidget::insertRow(row);
    setItem(row, 0, new QTableWidgetItem);
    updateRow(schedule, row);
}

void ScheduleTableWidget::updateRow(TDOASchedule *schedule, int row)
{
    QTableWidgetItem *cell = item(row, 0);
    if (!cell)
        return;
    // Setting data, text or font would emit itemChanged, and onItemChanged would take it for a
    // rename by the user.
    const QSignalBlocker blocker(this);
    setData(cell, schedule);
    if (!schedule) {
        cell->setText(QString());
        return;
    }
    cell->setText(schedule->getName());
    const bool bold = isDefault(schedule);
    QFont font = cell->font();
    if (font.bold() != bold) {
        font.setWeight(bold ? QFont::Bold : QFont::Normal);
        cell->setFont(font);
    }
}

void ScheduleTableWidget::update()
{
    const int shown = m_document ? m_document->getTDOAModel()->getShowSchedules().size() : 0;
    // The extra one is the blank row: three shown schedules need four rows. Any other count means
    // rows came or went, so the list is rebuilt instead of rewritten in place.
    if (rowCount() != shown + 1) {
        refresh();
        return;
    }
    for (int row = 0; row < rowCount(); ++row)
        updateRow(getData(item(row, 0)), row);
}

QTableWidgetItem *ScheduleTableWidget::findItem(TDOASchedule *schedule) const
{
    for (int row = 0; row < rowCount(); ++row) {
        QTableWidgetItem *cell = item(row, 0);
        if (cell && getData(cell) == schedule)
            return cell;
    }
    return nullptr;
}

// Null has two meanings here: there is no item, or the item is the blank row. Callers that act on
// a schedule treat both as nothing chosen.
TDOASchedule *ScheduleTableWidget::getData(const QTableWidgetItem *item)
{
    if (!item)
        return nullptr;
    return static_cast<TDOASchedule *>(item->data(Qt::UserRole).value<void *>());
}

void ScheduleTableWidget::setData(QTableWidgetItem *item, TDOASchedule *schedule)
{
    if (item)
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void *>(schedule)));
}

TDOASchedule *ScheduleTableWidget::currentSchedule() const
{
    return getData(currentItem());
}

void ScheduleTableWidget::onCurrentItem(QTableWidgetItem *current)
{
    if (!m_document)
        return;
    TDOAModel *model = m_document->getTDOAModel();
    // Moving to the blank row gives null, which clears the model's selection.
    TDOASchedule *schedule = getData(current);
    // Following the model's own selection must not select (and rebuild the view) again.
    if (schedule != model->getSelectedSchedule())
        model->selectSchedule(schedule);
}

void ScheduleTableWidget::onNotifyEvent(eNotify code, TDOASchedule *schedule)
{
    switch (code) {
    case Select:
        // Also keeps the blank row current when the user has moved to it and the model reports
        // that nothing is selected, so a name can still be typed there.
        if (getData(currentItem()) == schedule)
            break;
        // With no schedule selected no row is current, the new-schedule row included.
        setCurrentItem(schedule ? findItem(schedule) : nullptr);
        break;
    case Insert:
    case Update:
    case Refresh:
        refresh();
        break;
    case Remove:
        // A null schedule would match the blank row in findItem and remove it.
        if (schedule) {
            // The table's signals stay connected here, unlike for Clear: if the removed row was
            // current, the row that becomes current instead is selected in the model through
            // onCurrentItem.
            if (QTableWidgetItem *cell = findItem(schedule))
                removeRow(cell->row());
        }
        break;
    case Clear: {
        // The schedules are about to go: dropping their rows selects nothing.
        setScheduleSignalConnected(false);
        setRowCount(0);
        setScheduleSignalConnected(true);
        break;
    }
    }
}

void ScheduleTableWidget::onAppend()
{
    if (!m_document)
        return;
    revealInDock();
    TDOAModel *model = m_document->getTDOAModel();
    auto *schedule = new TDOASchedule;
    schedule->setName(tr("New schedule"));
    // Inserted before it is selected: the insert notification rebuilds the list, so the selection
    // then finds a row to make current.
    model->insertSchedule(schedule);
    model->selectSchedule(schedule);
    setFocus();
}

void ScheduleTableWidget::revealInDock()
{
    // The walk goes on past a splitter until it meets the dock, so the outermost splitter inside
    // the dock is the one kept.
    QSplitter *splitter = nullptr;
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto *dock = qobject_cast<QDockWidget *>(ancestor)) {
            dock->show();
            dock->raise();
            break;
        }
        if (auto *found = qobject_cast<QSplitter *>(ancestor))
            splitter = found;
    }
    if (!splitter || splitter->count() < 2)
        return;
    // Sizes are touched only when one of the first two panes is collapsed, so a division the user
    // has set is kept. The splitter scales the given sizes to its own width: 50 and 350 in about
    // 800 pixels become roughly 100 and 700.
    const QList<int> sizes = splitter->sizes();
    if (sizes.at(0) == 0 || sizes.at(1) == 0)
        splitter->setSizes(kRevealedPaneSizes);
}

// Handles both a rename and the blank row: a cell with a schedule renames it, a cell without one
// creates it. The name is stored trimmed, so " A " becomes "A".
void ScheduleTableWidget::onItemChanged(QTableWidgetItem *item)
{
    if (!m_document || !item)
        return;
    TDOAModel *model = m_document->getTDOAModel();
    TDOASchedule *schedule = getData(item);
    const QString name = item->text().trimmed();
    if (name.isEmpty()) {
        // Blanks are no name: the schedule keeps its own and the cell shows it again.
        if (schedule)
            updateRow(schedule, item->row());
        return;
    }
    // The model's notification rebuilds the list, item included: it is not used below.
    if (schedule) {
        schedule->setName(name);
        model->updateSchedule(schedule);
    } else {
        auto *created = new TDOASchedule;
        created->setName(name);
        model->insertSchedule(created);
        model->selectSchedule(created);
    }
}

void ScheduleTableWidget::onClone()
{
    TDOASchedule *schedule = currentSchedule();
    if (!m_document || !schedule)
        return;
    TDOAModel *model = m_document->getTDOAModel();
    // The copy is not in the model until it is inserted, and as in onAppend that has to happen
    // before it is selected.
    TDOASchedule *copy = model->cloneSchedule(schedule);
    model->insertSchedule(copy);
    model->selectSchedule(copy);
}

void ScheduleTableWidget::onDelete()
{
    TDOASchedule *schedule = currentSchedule();
    if (!m_document || !schedule)
        return;
    PromptService *prompts = PromptService::getInstance();
    const QString title = tr("Deleting...");
    // Checked before the question, so the user is never asked to confirm a deletion that would
    // then be refused.
    if (isDefault(schedule)) {
        prompts->message(QMessageBox::Warning, this, title,
                         tr("The selected item ('%1') is the default schedule and cannot be deleted.")
                             .arg(schedule->getName()),
                         QMessageBox::Ok);
        return;
    }
    const QString question = tr("Do you want to delete selected item ('") + schedule->getName() + QStringLiteral("')?");
    const QMessageBox::StandardButton answer = prompts->message(QMessageBox::Warning, this, title, question,
                                                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // The project may have been closed while the question was open.
    if (answer == QMessageBox::Yes && m_document)
        m_document->getTDOAModel()->removeSchedule(schedule);
}

void ScheduleTableWidget::onDefault()
{
    TDOASchedule *schedule = currentSchedule();
    if (!m_document || !schedule)
        return;
    const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
        QMessageBox::Warning, this, tr("Set as default..."),
        tr("Do you want to set selected item ('%1') as default schedule?").arg(schedule->getName()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    // The question blocks while events still run, so the document is checked again, as in
    // onDelete.
    if (answer == QMessageBox::Yes && m_document)
        m_document->getTDOAModel()->setScheduleAsDefault(schedule, true);
}

void ScheduleTableWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete) {
        onDelete();
        return;
    }
    // F5 is passed on to the base class after the rebuild, whereas Delete is consumed above.
    if (event->key() == Qt::Key_F5)
        refresh();
    QTableWidget::keyPressEvent(event);
}

void ScheduleTableWidget::contextMenuEvent(QContextMenuEvent *event)
{
    const TDOASchedule *schedule = currentSchedule();
    const bool hasSchedule = schedule != nullptr;
    const ActionManager *actions = ActionManager::getInstance();
    QMenu menu(this);

    // A registered action keeps its enabled state after the menu has gone.
    auto addEntry = [&](const QString &registered, const QString &text, void (ScheduleTableWidget::*slot)(),
                        bool enabled) {
        QAction *action = actions->findAction(registered);
        if (!action) {
            action = menu.addAction(text);
            connect(action, &QAction::triggered, this, slot);
        } else {
            // A registered action is already connected by setScheduleActionsConnected; connecting
            // it here again would run its slot twice for one click. Only the entries created for
            // this menu get a connection, and they go away with it.
            menu.addAction(action);
        }
        action->setEnabled(enabled);
    };
    auto addHandlerEntry = [&](const QString &text, void (AutoScheduleHandler::*slot)(), bool enabled) {
        QAction *action = menu.addAction(text);
        action->setEnabled(enabled);
        if (m_handler)
            connect(action, &QAction::triggered, m_handler.data(), slot);
    };

    addEntry(kCloneAction, tr("&Clone"), &ScheduleTableWidget::onClone, hasSchedule);
    addEntry(kRemoveAction, tr("&Delete"), &ScheduleTableWidget::onDelete, hasSchedule);
    // At least two schedules besides the new-schedule row.
    addHandlerEntry(tr("&Merge"), &AutoScheduleHandler::onMerge, hasSchedule && rowCount() > 2);
    menu.addSeparator();
    addHandlerEntry(tr("Calculate &Slots"), &AutoScheduleHandler::onRenubering, hasSchedule);
    addHandlerEntry(tr("&Verify"), &AutoScheduleHandler::onVerify, hasSchedule);
    menu.addSeparator();
    // The entry is disabled for the schedule that is already the default.
    addEntry(kDefaultAction, tr("Set as &Default"), &ScheduleTableWidget::onDefault,
             hasSchedule && !isDefault(schedule));

    // Blocks until the menu closes, which keeps the local menu and the entries it owns alive while
    // the user chooses.
    menu.exec(event->globalPos());
}
