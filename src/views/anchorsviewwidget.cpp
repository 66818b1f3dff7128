/*
 * Shows the anchors of the current document's current place in a table and carries the user's
 * ticks, selection and commands to the document's nodes model. A document change moves all
 * connections to the new document; after that, place events decide which place the table shows and
 * anchor events are handed on to the table model. Selection travels both ways between table and
 * document, and each direction cuts the opposite connection while it writes, so that a change does
 * not echo back. The "show all" box is recomputed from the model's counts after whatever may alter
 * the rows or their show flags.
 */
#include "views/anchorsviewwidget.h"

#include "app/actionmanager.h"
#include "common/headersettings.h"
#include "common/promptservice.h"
#include "common/utils.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/location.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "importexport/anchorimport.h"
#include "importexport/modelreport.h"
#include "ui_anchorsviewwidget.h"
#include "views/anchorsviewmodel.h"
#include "views/anchortypedelegate.h"
#include "views/coorddelegate.h"
#include "views/csvimportrun.h"
#include "views/importreport.h"
#include "views/nodemanager.h"
#include "views/renamedialog.h"
#include "views/sublocationdelegate.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QHeaderView>
#include <QMenu>

namespace {

const char *const kSettingsGroup = "AnchorsViewWidget";

// A selection this large announces its anchors in one reload rather than one by one.
constexpr int kSingleUpdateLimit = 9;

// Callers test the result for null, so a command whose action is not registered is simply left
// out.
QAction *findAction(const char *name)
{
    return ActionManager::getInstance()->findAction(QLatin1String(name));
}

// Works from any cell of a row, because the anchor is read from column 0 under Qt::UserRole. The
// result is null when that cell holds no anchor, and callers must check it.
Anchor *anchorOf(const QModelIndex &index)
{
    return dynamic_cast<Anchor *>(IProperties::fromVariant(index.sibling(index.row(), 0).data(Qt::UserRole)));
}

} // namespace

AnchorsViewWidget::AnchorsViewWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::AnchorsViewWidget)
{
    setAttribute(Qt::WA_MouseTracking);
    ui->setupUi(this);

    m_model = new AnchorsViewModel(this);
    ui->table->setModel(m_model);
    ui->search_box->setView(ui->table);

    // A view does not take ownership of its delegates, so this widget is the parent, and one
    // instance can serve all three coordinate columns.
    auto *coordinates = new CoordDelegate(this);
    for (int column : {AnchorsViewModel::ColumnX, AnchorsViewModel::ColumnY, AnchorsViewModel::ColumnZ})
        ui->table->setItemDelegateForColumn(column, coordinates);

    connect(DocumentsManager::Instance(), &DocumentsManager::CurrentDocumentChanged, this,
            &AnchorsViewWidget::onCurrentDocumentChanged);
    connect(ui->table->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            &AnchorsViewWidget::onTableSortChanged);
    connect(m_model, &AnchorsViewModel::DataChecked, this, &AnchorsViewWidget::onDataChecked);
    // Must come after setModel, which gives the table the selection model that is connected here.
    setSelectionConnected(true);

    m_typeDelegate = new AnchorTypeDelegate(this);
    ui->table->setItemDelegateForColumn(AnchorsViewModel::ColumnType, m_typeDelegate);
    m_areaDelegate = new SubLocationDelegate(this);
    ui->table->setItemDelegateForColumn(AnchorsViewModel::ColumnArea, m_areaDelegate);

    ui->table->horizontalHeader()->setSectionsMovable(true);
    // The default widths and the initial sort apply only when no saved header layout could be
    // restored; otherwise they would overwrite the user's own.
    if (!loadSettings()) {
        static const struct {
            int column;
            int width;
        } widths[] = {
                {AnchorsViewModel::ColumnName, 150}, {AnchorsViewModel::ColumnArea, 150},
                {AnchorsViewModel::ColumnX, 50},     {AnchorsViewModel::ColumnY, 50},
                {AnchorsViewModel::ColumnZ, 50},     {AnchorsViewModel::ColumnType, 70},
                {AnchorsViewModel::ColumnMac, 50},   {AnchorsViewModel::ColumnSync, 50},
                {AnchorsViewModel::ColumnRouter, 50},
        };
        for (const auto &entry : widths)
            ui->table->setColumnWidth(entry.column, entry.width);
        // A node's MAC, sixteen hexadecimal digits (D is about the widest of them), whole.
        ui->table->setColumnWidth(AnchorsViewModel::ColumnMac,
                                  fittingColumnWidth(ui->table, AnchorsViewModel::ColumnMac,
                                                     QStringLiteral("DDDDDDDDDDDDDDDD"), 50));
        // The form turns sorting on before the columns exist, which leaves the header's
        // indicator on no column while the rows are sorted by name.
        ui->table->sortByColumn(AnchorsViewModel::ColumnName, Qt::AscendingOrder);
    }

    ui->table->setAcceptDrops(true);
    // No document is set yet, so both counts are 0 and the box starts unticked and disabled.
    updateCheckBoxShowAll();

    // The pointer is not kept: contextMenuEvent passes the same table to ModelReport to get the
    // copy and export entries.
    new ModelReport(ui->table, QString());
}

AnchorsViewWidget::~AnchorsViewWidget()
{
    // m_document is a QPointer and turns null when the document is destroyed first; there is then
    // nothing left to disconnect.
    if (m_document)
        disconnect(m_document->getPlaceModel(), &PlaceModel::NotifyEvent, this, &AnchorsViewWidget::onNotifyPlaceEvent);
    setAnchorEventConnected(false);
    // Reads the table's header through ui, so it has to run before ui is deleted.
    saveSettings();
    delete ui;
}

AnchorsViewModel *AnchorsViewWidget::getModel() const
{
    return m_model;
}

bool AnchorsViewWidget::loadSettings()
{
    return HeaderSettings::restore(ui->table->horizontalHeader(), QLatin1String(kSettingsGroup));
}

void AnchorsViewWidget::saveSettings()
{
    HeaderSettings::save(ui->table->horizontalHeader(), QLatin1String(kSettingsGroup));
}

// Acts on the document held in m_document at the time of the call and does nothing without one.
// Connecting twice is harmless because of Qt::UniqueConnection, so callers may switch it on
// without knowing the present state.
void AnchorsViewWidget::setAnchorEventConnected(bool connected)
{
    if (!m_document)
        return;
    NodesModel *nodes = m_document->getNodesModel();
    if (connected) {
        connect(nodes, &NodesModel::NotifyAnchorEvent, this, &AnchorsViewWidget::onNotifyAnchorEvent,
                Qt::UniqueConnection);
        connect(nodes, &NodesModel::ParameterReceived, this, &AnchorsViewWidget::onParameterReceived,
                Qt::UniqueConnection);
    } else {
        disconnect(nodes, &NodesModel::NotifyAnchorEvent, this, &AnchorsViewWidget::onNotifyAnchorEvent);
        disconnect(nodes, &NodesModel::ParameterReceived, this, &AnchorsViewWidget::onParameterReceived);
    }
}

// Switched off while selectItems changes the table's selection from code, so that only the user's
// own changes reach the document.
void AnchorsViewWidget::setSelectionConnected(bool connected)
{
    QItemSelectionModel *selection = ui->table->selectionModel();
    if (connected)
        connect(selection, &QItemSelectionModel::selectionChanged, this, &AnchorsViewWidget::onSelectionChanged,
                Qt::UniqueConnection);
    else
        disconnect(selection, &QItemSelectionModel::selectionChanged, this, &AnchorsViewWidget::onSelectionChanged);
}

// Derives the box from the listed anchors: 3 shown and 0 hidden give ticked, 2 shown and 1 hidden
// partly ticked, 0 shown and 4 hidden unticked. An empty table gives unticked and disabled.
void AnchorsViewWidget::updateCheckBoxShowAll()
{
    int shown = 0;
    int hidden = 0;
    m_model->getCheckedCounts(shown, hidden);
    Qt::CheckState state = Qt::Checked;
    if (shown == 0)
        state = Qt::Unchecked;
    else if (hidden > 0)
        state = Qt::PartiallyChecked;
    // Only the partly ticked state is shown as a third state; a click never leads to it.
    ui->checkbox_show_all->setTristate(state == Qt::PartiallyChecked);
    // Setting the state from code emits no clicked signal, so on_checkbox_show_all_clicked does
    // not run and the anchors' show flags stay as they are.
    ui->checkbox_show_all->setCheckState(state);
    ui->checkbox_show_all->setEnabled(shown + hidden > 0);
}

// The area delegate works on a whole site: the shown place itself when it is a site, otherwise the
// parent of the shown area. Without a place it gets null. Call it after m_place has changed.
void AnchorsViewWidget::updateAreaDelegate()
{
    Location *site = dynamic_cast<Location *>(m_place);
    if (!site && m_place)
        site = dynamic_cast<Location *>(m_place->parent());
    m_areaDelegate->setLocation(site);
}

// Keeps m_place and the model's place in step. onNotifyPlaceEvent also calls it with the place
// already shown, so that the model takes that place in again after a change.
void AnchorsViewWidget::showPlace(IPlaceItem *place)
{
    m_place = place;
    m_model->setPlace(place);
}

void AnchorsViewWidget::onCurrentDocumentChanged(Document *document)
{
    if (document == m_document)
        return;
    // The old document's signals are cut before m_document is replaced, since
    // setAnchorEventConnected works on m_document. In the other order the old document would stay
    // connected and keep driving this table.
    if (m_document)
        disconnect(m_document->getPlaceModel(), &PlaceModel::NotifyEvent, this, &AnchorsViewWidget::onNotifyPlaceEvent);
    setAnchorEventConnected(false);
    m_document = document;

    // This runs at every document change, so Qt::UniqueConnection is needed to keep one trigger
    // from calling onRaise several times.
    if (QAction *append = findAction("action_append_anchor"))
        connect(append, &QAction::triggered, this, &AnchorsViewWidget::onRaise, Qt::UniqueConnection);

    if (document) {
        connect(document->getPlaceModel(), &PlaceModel::NotifyEvent, this, &AnchorsViewWidget::onNotifyPlaceEvent);
        setAnchorEventConnected(true);
    }
    // Set directly rather than through showPlace, because setDocument makes the model show the
    // document's current place by itself. updateAreaDelegate below depends on the new value.
    m_place = document ? dynamic_cast<IPlaceItem *>(document->getPlaceModel()->getCurrentPlace()) : nullptr;
    m_model->setDocument(document);
    updateAreaDelegate();
    updateCheckBoxShowAll();
}

// Compares the document's current place with the one shown here to decide whether to switch,
// reload or empty the table. The early returns skip the box and the area delegate as well, since
// nothing shown has changed.
void AnchorsViewWidget::onNotifyPlaceEvent(eNotify code, IProperties *item)
{
    if (!m_document)
        return;
    auto *current = dynamic_cast<IPlaceItem *>(m_document->getPlaceModel()->getCurrentPlace());
    switch (code) {
    case Select:
        if (current == m_place)
            return;
        showPlace(current);
        break;
    case Remove:
        // A removed shown place is gone whatever is current now.
        if (current == m_place || item == m_place)
            showPlace(nullptr);
        else
            showPlace(m_place);
        break;
    // The updated item is not looked at: an update of any place reloads the table, provided that
    // the shown place is still the current one.
    case Update:
        if (current != m_place)
            return;
        showPlace(m_place);
        break;
    // Emptying the table also sets m_place to null, so a later Select of the same place differs
    // from it and is not skipped by the comparison above.
    case Refresh:
        showPlace(nullptr);
        break;
    default:
        showPlace(m_place);
        break;
    }
    updateCheckBoxShowAll();
    updateAreaDelegate();
}

// A Select event changes only which rows are selected. The other events go to the table model and
// may add or drop rows or change show flags, hence the new count afterwards.
void AnchorsViewWidget::onNotifyAnchorEvent(eNotify code, Anchor *anchor)
{
    if (code == Select) {
        selectItems();
        return;
    }
    forwardNotify(m_model, code, anchor);
    updateCheckBoxShowAll();
}

// Reacts to two keys only, and only when the value really changed, so repeated reports of the same
// value cause no repainting. The whole table is updated, without looking for the row of the
// reporting node.
void AnchorsViewWidget::onParameterReceived(DataNode *, QString key, QJsonValue, bool changed)
{
    if (changed && (key == QLatin1String("fw_str") || key == QLatin1String("hw_info")))
        m_model->update();
}

QList<Anchor *> AnchorsViewWidget::selectedRowAnchors() const
{
    QList<Anchor *> anchors;
    // selectedRows returns only rows in which every column is selected; a row with a few selected
    // cells does not count.
    const QModelIndexList rows = ui->table->selectionModel()->selectedRows(0);
    for (const QModelIndex &index : rows) {
        if (Anchor *anchor = anchorOf(index))
            anchors.append(anchor);
    }
    return anchors;
}

// Moves the current row's anchor to the front: with A, B and C selected and C current, the result
// is C, A, B. A current row that is not among the selected ones adds nothing.
QList<Anchor *> AnchorsViewWidget::getSelectedAnchors() const
{
    QList<Anchor *> anchors = selectedRowAnchors();
    const QModelIndex current = ui->table->currentIndex();
    Anchor *currentAnchor = current.isValid() ? anchorOf(current) : nullptr;
    if (currentAnchor && anchors.removeOne(currentAnchor))
        anchors.prepend(currentAnchor);
    return anchors;
}

void AnchorsViewWidget::onSelectionChanged(const QItemSelection &, const QItemSelection &)
{
    if (!m_document)
        return;
    const QList<Anchor *> anchors = getSelectedAnchors();
    // setSelectedAnchors may announce the new selection to the document's listeners. With the
    // anchor events cut, this panel does not receive that announcement and start selecting rows
    // again in the middle of the user's change.
    setAnchorEventConnected(false);
    m_document->getNodesModel()->setSelectedAnchors(this, anchors);
    setAnchorEventConnected(true);
}

void AnchorsViewWidget::selectItems()
{
    if (!m_document)
        return;
    QList<QModelIndex> rows;
    // Anchors of other places are not listed in the table and have no valid index, so they are
    // passed over.
    for (Anchor *anchor : m_document->getNodesModel()->getSelectedAnchors()) {
        const QModelIndex index = m_model->findData(anchor);
        if (index.isValid())
            rows.append(index);
    }
    // Without this, selecting the rows would run onSelectionChanged and write the table's
    // selection back to the document, which would drop the selected anchors that are not listed
    // here.
    setSelectionConnected(false);
    selectRowsAndShowFirst(ui->table, rows);
    setSelectionConnected(true);
}

// Sorting moves anchors to other rows, so the selection is rebuilt from the document's selected
// anchors, each looked up at its new row.
void AnchorsViewWidget::onTableSortChanged()
{
    selectItems();
}

// Ticking a cell inside the selection applies the new state to the selected rows; ticking one
// outside it changes that row alone and leaves the selection untouched. The model only reports the
// tick, and the flag is written here.
void AnchorsViewWidget::onDataChecked(const QModelIndex &index, bool shown)
{
    if (!m_document)
        return;
    NodesModel *nodes = m_document->getNodesModel();
    const QModelIndexList selected = ui->table->selectionModel()->selectedIndexes();
    if (selected.contains(index)) {
        // The limit is compared with the number of selected cells, not rows: 9 cells are still
        // announced one by one, 10 lead to a single refreshAnchors.
        const bool oneByOne = selected.size() <= kSingleUpdateLimit;
        for (const QModelIndex &cell : selected) {
            // The selection lists every selected cell, so looking at column 0 alone handles each
            // row once.
            if (cell.column() != 0)
                continue;
            Anchor *anchor = anchorOf(cell);
            if (!anchor)
                continue;
            anchor->setShowInGraph(shown);
            if (oneByOne)
                nodes->updateAnchor(anchor, false);
        }
        if (!oneByOne)
            nodes->refreshAnchors();
        return;
    }
    if (Anchor *anchor = anchorOf(index)) {
        anchor->setShowInGraph(shown);
        nodes->updateAnchor(anchor, false);
    }
}

void AnchorsViewWidget::setSelectedShown(bool shown)
{
    const QModelIndexList rows = ui->table->selectionModel()->selectedRows(0);
    // Rows as persistent indexes: each change may reload the table under them.
    QList<QPersistentModelIndex> cells;
    for (const QModelIndex &index : rows)
        cells.append(index);
    // Goes through the same path as a click on the box: the model emits DataChecked and
    // onDataChecked writes the flag. As the row is selected, the first call already reaches the
    // other selected rows.
    for (const QPersistentModelIndex &cell : qAsConst(cells)) {
        if (cell.isValid())
            m_model->setData(cell, shown ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }
}

void AnchorsViewWidget::onShowSelected()
{
    setSelectedShown(true);
}

void AnchorsViewWidget::onHideSelected()
{
    setSelectedShown(false);
}

// Qt connects this slot through its name, so it must be renamed together with the box. The state
// read here is the one after the click: a partly ticked box moves on to ticked, which shows every
// listed anchor.
void AnchorsViewWidget::on_checkbox_show_all_clicked()
{
    m_model->setShowState(ui->checkbox_show_all->checkState() != Qt::Unchecked);
    // setShowState announces nothing, so this one refresh tells the document's listeners about all
    // the changed flags.
    if (m_document)
        m_document->getNodesModel()->refreshAnchors();
    updateCheckBoxShowAll();
}

void AnchorsViewWidget::onRefresh()
{
    m_model->refresh();
    updateCheckBoxShowAll();
}

void AnchorsViewWidget::onRaise()
{
    // Showing reopens a closed dock, and raising brings it to the front when it is tabbed behind
    // others. Without a parent there is nothing to raise.
    if (QWidget *dock = parentWidget()) {
        dock->show();
        dock->raise();
    }
}

void AnchorsViewWidget::onDelete()
{
    NodeManager::deleteAnchors(this, selectedRowAnchors());
}

void AnchorsViewWidget::onCloseAssociation()
{
    QList<DataNode *> nodes;
    // Anchors without a node are left out, so the list may be shorter than the selection or empty.
    for (Anchor *anchor : selectedRowAnchors()) {
        if (DataNode *node = anchor->getChildNode())
            nodes.append(node);
    }
    NodeManager::unassociate(this, nodes);
}

void AnchorsViewWidget::onRename()
{
    // Takes the list that starts with the current row's anchor, unlike the delete command, which
    // uses plain selection order.
    RenameDialog dialog(getSelectedAnchors(), this);
    dialog.exec();
}

// Imports into the shown area, whose UID is handed to the job as the target; a shown site has no
// such area and ends in the warning. The steps are: choose file and columns in the wizard, create
// the job, run it, announce the changes, show the report.
void AnchorsViewWidget::onImportCSV()
{
    if (!m_document)
        return;
    SubLocation *area = m_model->getArea();
    const QString title = tr("Importing Anchors");
    if (!area) {
        PromptService::getInstance()->message(QMessageBox::Warning, this, title, tr("Currnet area is not selected."),
                                              QMessageBox::Ok);
        return;
    }
    if (area->isDeletedOrSiteDeleted()) {
        PromptService::getInstance()->message(
                QMessageBox::Warning, this, title,
                tr("The current area '%1' is deleted: restore it to import anchors into it.").arg(area->getName()),
                QMessageBox::Ok);
        return;
    }
    const auto header = [this](int column) { return m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole); };
    const auto field = [](const char *name, const QVariant &column, const QVariant &display, bool required) {
        QHash<QString, QVariant> hash;
        hash.insert(QStringLiteral("name"), QLatin1String(name));
        hash.insert(QStringLiteral("column"), column);
        hash.insert(QStringLiteral("display"), display);
        hash.insert(QStringLiteral("required"), required);
        return hash;
    };
    // Only the name is required. The coordinates carry their own labels because the file gives
    // millimetres while the table shows metres: a distance of 1.50 in the table corresponds to
    // 1500 here.
    const CsvImportRun::Fields fields = {
            field("name", header(AnchorsViewModel::ColumnName), header(AnchorsViewModel::ColumnName), true),
            field("mac_address", header(AnchorsViewModel::ColumnMac), header(AnchorsViewModel::ColumnMac), false),
            field("type", header(AnchorsViewModel::ColumnType), header(AnchorsViewModel::ColumnType), false),
            field("loc_x", header(AnchorsViewModel::ColumnX), tr("X (mm)"), false),
            field("loc_y", header(AnchorsViewModel::ColumnY), tr("Y (mm)"), false),
            field("loc_z", header(AnchorsViewModel::ColumnZ), tr("Z (mm)"), false),
    };
    CsvWizardChoice choice = CsvImportRun::runWizard(this, fields);
    if (choice.result != QDialog::Accepted)
        return;

    // A job returned here takes precedence over the ordinary import. The rows are moved only when
    // there is none, so nothing after that point may rely on choice.rows; choice.lines is separate
    // and still valid.
    ImportThread *job = CsvImportRun::createTestJob(this, area->getUID(), choice.path, choice.rows);
    // The job takes the rows over: a large file's rows go with it, off the window's thread.
    if (!job)
        job = new AnchorImport(this, area->getUID(), choice.path, std::move(choice.rows));
    job->setRowLines(choice.lines);
    NodesModel *nodes = m_document->getNodesModel();
    const int result = CsvImportRun::runJob(this, job, ImportAssociationDialog::ImportAnchors, nodes);
    updateCheckBoxShowAll();
    // Both refreshes are sent whatever the result; only the report depends on the run having been
    // accepted.
    nodes->notifyNodeEvent(Refresh, nullptr, true);
    nodes->notifyAnchorEvent(Refresh, nullptr, true);
    // The report reads the job after the run has ended, so the job has to outlive runJob.
    if (result == QDialog::Accepted)
        showImportReport(job, this);
}

bool AnchorsViewWidget::event(QEvent *event)
{
    // A key claimed here arrives in keyPressEvent as an ordinary key press instead of firing a
    // shortcut.
    if (overrideShortcutKeys(event, {Qt::Key_F5, Qt::Key_Delete}))
        return true;
    return QWidget::event(event);
}

// F5 and Delete are used up here. Cut, copy and paste trigger the shared actions, and the event
// then still goes on to the base class.
void AnchorsViewWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5) {
        onRefresh();
        return;
    }
    if (event->key() == Qt::Key_Delete) {
        onDelete();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        if (QAction *cut = findAction("action_anchor_cut"))
            cut->trigger();
    } else if (event->matches(QKeySequence::Copy)) {
        if (QAction *copy = findAction("action_anchor_copy"))
            copy->trigger();
    } else if (event->matches(QKeySequence::Paste)) {
        if (QAction *paste = findAction("action_anchor_paste")) {
            // The action is shared and keeps its properties between uses, so a point set elsewhere
            // is removed before pasting from the table.
            paste->setProperty("point", QVariant());
            paste->trigger();
        }
    }
    QWidget::keyPressEvent(event);
}

// Gathers the state of the selected anchors first and then enables the entries by it. A mixed
// selection sets both flags: one shown and one hidden anchor enable the Show and the Hide entry
// alike.
void AnchorsViewWidget::contextMenuEvent(QContextMenuEvent *event)
{
    const QList<Anchor *> anchors = selectedRowAnchors();
    bool anyShown = false;
    bool anyHidden = false;
    bool anyAssociated = false;
    for (Anchor *anchor : anchors) {
        if (anchor->isShowInGraph())
            anyShown = true;
        else
            anyHidden = true;
        // A non-empty MAC address is enough to enable the command; onCloseAssociation then picks
        // the anchors that have a child node.
        if (!anchor->value(QStringLiteral("mac_address")).toString().isEmpty())
            anyAssociated = true;
    }

    // Lives only until exec returns. The shared actions added to it are not owned by the menu and
    // survive it; the entries created from text go with it.
    QMenu menu(this);
    menu.addAction(tr("Rename selected anchors"), this, &AnchorsViewWidget::onRename)->setEnabled(anyShown);
    menu.addSeparator();
    menu.addAction(tr("&Close association"), this, &AnchorsViewWidget::onCloseAssociation)->setEnabled(anyAssociated);
    menu.addSeparator();
    if (QAction *cut = findAction("action_anchor_cut"))
        menu.addAction(cut);
    if (QAction *copy = findAction("action_anchor_copy"))
        menu.addAction(copy);
    if (QAction *paste = findAction("action_anchor_paste")) {
        paste->setProperty("point", QVariant());
        menu.addAction(paste);
    }
    menu.addSeparator();
    menu.addAction(tr("&Delete (Del)"), this, &AnchorsViewWidget::onDelete)->setEnabled(!anchors.isEmpty());
    menu.addSeparator();
    if (QAction *lock = findAction("action_set_anchors_locked")) {
        bool anyUnlocked = false;
        bool anyLocked = false;
        for (Anchor *anchor : getSelectedAnchors()) {
            if (anchor->value(QStringLiteral("locked")).toBool())
                anyLocked = true;
            else
                anyUnlocked = true;
        }
        // Both entries emit the one lock action's signal directly, passing true or false without
        // toggling the action's own state. A direct emit ignores whether the action is enabled,
        // which is why isEnabled is tested for each entry.
        menu.addAction(tr("&Lock"), lock, [lock]() { emit lock->triggered(true); })
                ->setEnabled(anyUnlocked && lock->isEnabled());
        menu.addAction(tr("&Unlock"), lock, [lock]() { emit lock->triggered(false); })
                ->setEnabled(anyLocked && lock->isEnabled());
        menu.addSeparator();
    }
    ModelReport::addActionInMenu(&menu, ui->table, QStringLiteral("action_copy_to_clipboard"));
    ModelReport::addActionInMenu(&menu, ui->table, QStringLiteral("action_export_into_csv"));
    menu.addAction(tr("&Import CSV"), this, &AnchorsViewWidget::onImportCSV);
    menu.addSeparator();
    menu.addAction(tr("&Show selected items"), this, &AnchorsViewWidget::onShowSelected)->setEnabled(anyHidden);
    menu.addAction(tr("&Hide selected items"), this, &AnchorsViewWidget::onHideSelected)->setEnabled(anyShown);
    menu.addSeparator();
    menu.addSeparator();
    menu.addAction(tr("&Refresh (F5)"), this, &AnchorsViewWidget::onRefresh);
    menu.exec(event->globalPos());
}
