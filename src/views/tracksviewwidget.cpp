/*
 * Shows the trackables of the current document in a table and carries out the user's commands on
 * them. Notifications of the nodes model arrive in slots, go on to the table model and end in the
 * show-all box and the figure on the toolbar button; commands go the other way, to the nodes model
 * or through a dialog. The selection is shared with the project in both directions, and each
 * direction cuts the connection that would echo it back. A change of document has a fixed order:
 * leave the old nodes model, switch, then join the new one.
 */
#include "views/tracksviewwidget.h"

#include "ui_tracksviewwidget.h"

#include "app/actionmanager.h"
#include "app/vornsetting.h"
#include "common/promptservice.h"
#include "common/utils.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"
#include "importexport/modelreport.h"
#include "importexport/trackableimport.h"
#include "views/csvimportrun.h"
#include "views/importreport.h"
#include "views/trackableeditdialog.h"
#include "views/tracksviewmodel.h"
#include "views/tracktypedelegate.h"

#include <QAbstractButton>
#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QSet>
#include <QSettings>

namespace {

// The header layout is stored under these names; changing one makes a saved layout unreadable, and
// the constructor's defaults apply again.
const char *const kSettingsGroup = "TrackViewWidget";
const char *const kHeaderGeometryKey = "header_geometry";
const char *const kHeaderStateKey = "header_state";
const QString kMac = QStringLiteral("mac_address");

TrackableObject *trackableOf(const QModelIndex &index)
{
    // Reads column 0 whatever column the index names. The dynamic_cast gives null when the variant
    // holds something other than a trackable, so callers have to test the result.
    return dynamic_cast<TrackableObject *>(IProperties::fromVariant(index.sibling(index.row(), 0).data(Qt::UserRole)));
}

} // namespace

TracksViewWidget::TracksViewWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::TracksViewWidget)
{
    ui->setupUi(this);
    m_model = new TracksViewModel(this);
    // setModel also gives the table a new selection model, so setSelectionConnected has to come
    // after it.
    ui->table->setModel(m_model);
    ui->search_box->setView(ui->table);

    connect(DocumentsManager::Instance(), &DocumentsManager::CurrentDocumentChanged, this,
            &TracksViewWidget::onCurrentDocumentChanged);
    connect(VornSetting::getInstance(), &VornSetting::SettingChanged, this, &TracksViewWidget::onSettingChanged);
    connect(ui->table, &QAbstractItemView::doubleClicked, this, &TracksViewWidget::onDoubleClicked);
    connect(ui->action_insert_trackable, &QAction::triggered, this, &TracksViewWidget::onInsertTrackable);
    connect(ui->action_update_trackable, &QAction::triggered, this, &TracksViewWidget::onUpdateTrackable);
    connect(ui->action_delete_trackable, &QAction::triggered, this, &TracksViewWidget::onDeleteTrackable);
    connect(ui->action_close_association, &QAction::triggered, this, &TracksViewWidget::onCloseAssociation);
    connect(ui->action_refresh, &QAction::triggered, this, &TracksViewWidget::onRefresh);
    setSelectionConnected(true);
    // Sorting reloads the rows, which drops the table's selection but not the project's.
    connect(ui->table->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this] { selectItems(); });

    ui->table->addAction(ui->action_insert_trackable);
    ui->table->addAction(ui->action_delete_trackable);
    ui->table->addAction(ui->action_refresh);
    // Both stay off until there is something to act on: onCurrentDocumentChanged enables
    // inserting, and onSelectionChanged enables deleting.
    ui->action_insert_trackable->setEnabled(false);
    ui->action_delete_trackable->setEnabled(false);

    ui->table->setItemDelegateForColumn(TracksViewModel::ColumnType, new TrackTypeDelegate(this));

    // A saved layout takes the place of all the defaults below, the initial sorting by name
    // included.
    if (!loadSettings()) {
        // Given in the order of eColumns. A 0 leaves the column, here the default height, at the
        // width the header gives it.
        static const int widths[TracksViewModel::ColumnCount] = {40, 150, 70, 70, 100, 70, 30,
                                                                  30, 30, 80, 0,  60, 100, 50};
        for (int column = 0; column < TracksViewModel::ColumnCount; ++column) {
            if (widths[column] > 0)
                ui->table->setColumnWidth(column, widths[column]);
        }
        // The show box's header, and coordinates in metres with their sign, whole.
        ui->table->setColumnWidth(TracksViewModel::ColumnShow,
                                  fittingColumnWidth(ui->table, TracksViewModel::ColumnShow, QString(),
                                                     widths[TracksViewModel::ColumnShow]));
        for (const int column : {TracksViewModel::ColumnX, TracksViewModel::ColumnY, TracksViewModel::ColumnZ})
            ui->table->setColumnWidth(column, fittingColumnWidth(ui->table, column, QStringLiteral("-000.000"),
                                                                 widths[column]));
        // An area's name, a node's MAC and the versions whole, and every header.
        const QList<QPair<int, QString>> samples{{TracksViewModel::ColumnArea, QStringLiteral("Ground floor")},
                                                 {TracksViewModel::ColumnMac, QStringLiteral("70B3D5FFFE0B0001")},
                                                 {TracksViewModel::ColumnSwVersion, QStringLiteral("10.10.10")},
                                                 {TracksViewModel::ColumnHwVersion, QStringLiteral("10.10")}};
        for (const auto &sample : samples)
            ui->table->setColumnWidth(sample.first, fittingColumnWidth(ui->table, sample.first, sample.second,
                                                                       widths[sample.first]));
        for (int column = 0; column < TracksViewModel::ColumnCount; ++column) {
            // This last pass can only widen: qMax keeps a width already fitted to a sample when
            // the header's text needs less.
            if (widths[column] > 0)
                ui->table->setColumnWidth(column, qMax(ui->table->columnWidth(column),
                                                       fittingColumnWidth(ui->table, column, QString(), 0)));
        }
        // The form turns sorting on before the columns exist, which leaves the header's
        // indicator on no column; the trackables are listed by name.
        ui->table->sortByColumn(TracksViewModel::ColumnName, Qt::AscendingOrder);
    }
    ui->table->horizontalHeader()->setSectionsMovable(true);
    ui->table->setAcceptDrops(true);

    // Serves the copy and CSV export entries, which contextMenuEvent later asks for by the table
    // and the name of the action.
    new ModelReport(ui->table, QString());
}

TracksViewWidget::~TracksViewWidget()
{
    // Disconnected first, so that no notification reaches the panel while it is taken down. The
    // header is read from the table, so saving has to come before ui is deleted.
    setTrackEventConnected(false);
    saveSettings();
    delete ui;
}

void TracksViewWidget::open()
{
    initialActions();
}

void TracksViewWidget::initialActions()
{
    // The action is looked up and connected once. If it is not registered yet, the next call of
    // open tries again.
    if (m_showTrackables)
        return;
    m_showTrackables = ActionManager::getInstance()->findAction(QStringLiteral("action_show_trackables"));
    if (!m_showTrackables)
        return;
    connect(m_showTrackables, &QAction::triggered, this, &TracksViewWidget::onShowTrackables);
    // The command's present tick gives the starting state, in place of the Checked the model
    // begins with.
    applyShowAll(m_showTrackables->isChecked() ? Qt::Checked : Qt::Unchecked);
}

TracksViewModel *TracksViewWidget::getModel() const
{
    return m_model;
}

bool TracksViewWidget::loadSettings()
{
    QSettings settings;
    settings.beginGroup(QLatin1String(kSettingsGroup));
    const QByteArray geometry = settings.value(QLatin1String(kHeaderGeometryKey)).toByteArray();
    const QByteArray state = settings.value(QLatin1String(kHeaderStateKey)).toByteArray();
    // Both parts or neither: with one of them missing the caller falls back to the default widths.
    if (geometry.isEmpty() || state.isEmpty())
        return false;
    QHeaderView *header = ui->table->horizontalHeader();
    header->restoreGeometry(geometry);
    header->restoreState(state);
    return true;
}

void TracksViewWidget::saveSettings()
{
    QSettings settings;
    settings.beginGroup(QLatin1String(kSettingsGroup));
    QHeaderView *header = ui->table->horizontalHeader();
    settings.setValue(QLatin1String(kHeaderGeometryKey), header->saveGeometry());
    settings.setValue(QLatin1String(kHeaderStateKey), header->saveState());
}

void TracksViewWidget::setTrackEventConnected(bool connected)
{
    // Works on the document that m_document names at the moment, so it has to be called with false
    // before that member changes.
    if (!m_document)
        return;
    NodesModel *nodes = m_document->getNodesModel();
    if (connected) {
        // UniqueConnection refuses a repeated connect, which would otherwise run the slot twice
        // for one signal.
        connect(nodes, &NodesModel::NotifyTrackEvent, this, &TracksViewWidget::onNotifyTrackEvent,
                Qt::UniqueConnection);
        connect(nodes, &NodesModel::PositionChanged, this, &TracksViewWidget::onPositionChanged,
                Qt::UniqueConnection);
        connect(nodes, &NodesModel::UserBadgeChanged, this, &TracksViewWidget::onUserBadgeChanged,
                Qt::UniqueConnection);
        connect(nodes, &NodesModel::ParameterReceived, this, &TracksViewWidget::onParameterReceived,
                Qt::UniqueConnection);
    } else {
        disconnect(nodes, &NodesModel::NotifyTrackEvent, this, &TracksViewWidget::onNotifyTrackEvent);
        disconnect(nodes, &NodesModel::PositionChanged, this, &TracksViewWidget::onPositionChanged);
        disconnect(nodes, &NodesModel::UserBadgeChanged, this, &TracksViewWidget::onUserBadgeChanged);
        disconnect(nodes, &NodesModel::ParameterReceived, this, &TracksViewWidget::onParameterReceived);
    }
}

void TracksViewWidget::setSelectionConnected(bool connected)
{
    // The selection model belongs to the model set on the table; after another setModel this
    // connection would have to be made again.
    QItemSelectionModel *selection = ui->table->selectionModel();
    if (connected)
        connect(selection, &QItemSelectionModel::selectionChanged, this, &TracksViewWidget::onSelectionChanged,
                Qt::UniqueConnection);
    else
        disconnect(selection, &QItemSelectionModel::selectionChanged, this, &TracksViewWidget::onSelectionChanged);
}

void TracksViewWidget::onCurrentDocumentChanged(Document *document)
{
    // The same document announced again leaves the rows and the selection alone.
    if (document == m_document)
        return;
    // Has to run while m_document still names the old document, whose nodes model is the one to
    // leave.
    setTrackEventConnected(false);
    m_document = document;
    // Loads the rows while no track event is connected, which is why the box and the figure are
    // then brought up to date by a direct call.
    m_model->setDocument(document);
    if (document)
        updateShowAll();
    setTrackEventConnected(true);
    ui->action_insert_trackable->setEnabled(document != nullptr);
    // The reloaded table has no selection, so there is nothing to delete yet.
    ui->action_delete_trackable->setEnabled(false);
}

void TracksViewWidget::onSettingChanged(QString key, QVariant)
{
    // This timeout decides which trackables are listed, so the rows have to be fetched again and
    // not merely repainted.
    if (key != QLatin1String("inactivity_timeout"))
        return;
    m_model->refresh();
    updateShowAll();
}

void TracksViewWidget::onNotifyTrackEvent(eNotify code, TrackableObject *trackable)
{
    // A selection concerns the table and not its rows, so it is handled here and not passed to the
    // model.
    if (code == Select) {
        selectItems(trackable);
        return;
    }
    // Clear is passed on as well, but the box, the command and its figure then stay as they stand.
    if (forwardNotify(m_model, code, trackable) && code != Clear)
        updateShowAll();
}

void TracksViewWidget::onPositionChanged(TrackableObject *trackable)
{
    m_model->updatePos(trackable);
}

void TracksViewWidget::onUserBadgeChanged()
{
    // The signal names neither the trackable that lost the badge nor the one that got it, so the
    // whole table is repainted.
    m_model->update();
}

void TracksViewWidget::onParameterReceived(DataNode *, QString key, QJsonValue, bool changed)
{
    // Of the parameters received only these two repaint the table, and only when the value is a
    // new one; the other readings cost nothing. The row of the node is not searched for.
    if (changed && (key == QLatin1String("fw_str") || key == QLatin1String("hw_info")))
        m_model->update();
}

void TracksViewWidget::updateShowAll()
{
    int shown = 0;
    int count = 0;
    // Read back from the rows and not from the box, so that single ticks in the table count too.
    const Qt::CheckState state = m_model->getCurrentShowState(&shown, &count);
    // With nothing that could be shown there is no state to read: the user's choice (and the
    // command's stored preference) stays for the trackables still to come.
    if (count > 0)
        ui->checkbox_show_all->setCheckState(state);
    if (!m_showTrackables)
        return;
    const QList<QAbstractButton *> buttons = ActionManager::getInstance()->getButtons(m_showTrackables);
    if (!buttons.isEmpty()) {
        // Two numbers appear only for a real part: 2 of 5 reads "2 / 5", while 0 of 5 and 5 of 5
        // both read "5" and differ by the tick of the command. With nothing that could be shown it
        // reads "-".
        QString figure;
        if (count == 0)
            figure = QStringLiteral("-");
        else if (shown != 0 && shown != count)
            figure = QStringLiteral("%1 / %2").arg(shown).arg(count);
        else
            figure = QString::number(count);
        buttons.first()->setText(tr("Trackables") + QLatin1Char('\n') + figure);
    }
    // A partial state counts as ticked, as something is shown. setChecked does not emit triggered,
    // so onShowTrackables is not run again from here.
    if (count > 0)
        m_showTrackables->setChecked(state != Qt::Unchecked);
}

void TracksViewWidget::applyShowAll(Qt::CheckState state)
{
    // setCheckState emits no clicked signal, so the box's own slot is not called. updateShowAll
    // has to come last, as it reads the state from the rows that setShowAllState has just written.
    ui->checkbox_show_all->setCheckState(state);
    m_model->setShowAllState(state);
    updateShowAll();
}

// Connected by its name: setupUi calls connectSlotsByName, so renaming the slot or the box cuts
// the link without an error from the compiler.
void TracksViewWidget::on_checkbox_show_all_clicked(bool checked)
{
    // A click never leaves the box partly ticked: the partial step of the box's cycle, and a
    // click from the partial state, both read as checked and show everything.
    applyShowAll(checked ? Qt::Checked : Qt::Unchecked);
}

void TracksViewWidget::onShowTrackables()
{
    // The action is taken from sender(), so a direct call that no signal caused does nothing.
    if (auto *action = qobject_cast<QAction *>(sender()))
        applyShowAll(action->isChecked() ? Qt::Checked : Qt::Unchecked);
}

QList<QModelIndex> TracksViewWidget::selectedRowCells() const
{
    // By the selected cells rather than selectedRows: the show cell of a trackable without a
    // node is disabled and never counts as selected, so its row would never count as whole.
    QList<QModelIndex> cells;
    // Gives one entry per row however many of its cells are selected: three selected cells in row
    // 4 yield the single index (4, 0).
    QSet<int> rows;
    for (const QModelIndex &index : ui->table->selectionModel()->selectedIndexes()) {
        if (!rows.contains(index.row())) {
            rows.insert(index.row());
            cells.append(index.sibling(index.row(), 0));
        }
    }
    return cells;
}

QList<TrackableObject *> TracksViewWidget::selectedTrackables() const
{
    // Follows the order of the selected cells, so the first entry need not be the topmost row.
    QList<TrackableObject *> trackables;
    for (const QModelIndex &index : selectedRowCells()) {
        if (TrackableObject *trackable = trackableOf(index))
            trackables.append(trackable);
    }
    return trackables;
}

void TracksViewWidget::onSelectionChanged(const QItemSelection &, const QItemSelection &)
{
    const QList<TrackableObject *> trackables = selectedTrackables();
    if (m_document) {
        // Without this, a Select announced by the nodes model would come back through
        // onNotifyTrackEvent and select the rows again while this change is still being handled.
        setTrackEventConnected(false);
        m_document->getNodesModel()->setSelectedTrackables(this, trackables);
        setTrackEventConnected(true);
    }
    ui->action_insert_trackable->setEnabled(m_document != nullptr);
    ui->action_delete_trackable->setEnabled(!trackables.isEmpty());
}

// The argument is not used: the whole selection is read from the nodes model, so a notification
// that names one trackable still restores them all. Selected trackables that have no row are
// passed over and stay selected in the project.
void TracksViewWidget::selectItems(TrackableObject *)
{
    if (!m_document)
        return;
    QList<QModelIndex> rows;
    for (TrackableObject *trackable : m_document->getNodesModel()->getSelectedTrackables()) {
        const QModelIndex index = m_model->findData(trackable);
        if (index.isValid())
            rows.append(index);
    }
    // Otherwise selecting the rows would call onSelectionChanged, which would write the table's
    // selection back and so lose the trackables that are not listed.
    setSelectionConnected(false);
    selectRowsAndShowFirst(ui->table, rows);
    setSelectionConnected(true);
}

void TracksViewWidget::setSelectedShown(bool shown)
{
    // Persistent: each change is announced and may repaint or reload the table.
    QList<QPersistentModelIndex> cells;
    for (const QModelIndex &index : selectedRowCells())
        cells.append(index);
    for (const QPersistentModelIndex &cell : qAsConst(cells)) {
        // A reload caused by an earlier change invalidates the remaining cells, and these are
        // passed over. setData itself refuses a trackable without a node, so a mixed selection
        // needs no filter here.
        if (cell.isValid())
            m_model->setData(cell, shown ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }
}

void TracksViewWidget::onShowSelected()
{
    setSelectedShown(true);
}

void TracksViewWidget::onHideSelected()
{
    setSelectedShown(false);
}

void TracksViewWidget::onSetInstallerBadge()
{
    const QList<TrackableObject *> trackables = selectedTrackables();
    // setUserBadge takes a single trackable, so with several selected the first one is used; the
    // menu offers the command only when exactly one is selected.
    if (m_document && !trackables.isEmpty())
        m_document->getNodesModel()->setUserBadge(trackables.first());
}

void TracksViewWidget::onUnsetInstallerBadge()
{
    // Does not look at the selection; it is the menu that limits the command to a selection
    // holding the badge.
    if (m_document)
        m_document->getNodesModel()->setUserBadge(nullptr);
}

void TracksViewWidget::editTrackable(const QModelIndex &index)
{
    TrackableObject *trackable = index.isValid() ? trackableOf(index) : nullptr;
    // Null has to stop here, because the dialog takes a null trackable as the order to create a
    // new one.
    if (!trackable)
        return;
    TrackableEditDialog dialog(this, trackable);
    // On OK the dialog itself writes the trackable and informs the nodes model, so its result is
    // not needed.
    dialog.exec();
}

void TracksViewWidget::onInsertTrackable()
{
    if (!m_document)
        return;
    TrackableEditDialog dialog(this, nullptr);
    dialog.exec();
}

void TracksViewWidget::onUpdateTrackable()
{
    // Uses the current cell and not the selection: with several rows selected, only the one
    // holding the current cell is edited.
    editTrackable(ui->table->currentIndex());
}

void TracksViewWidget::onDoubleClicked(const QModelIndex &index)
{
    editTrackable(index);
}

void TracksViewWidget::onDeleteTrackable()
{
    // The pointers are collected before anything is removed, since each removal may change the
    // table and its selection.
    const QList<TrackableObject *> trackables = selectedTrackables();
    if (!m_document || trackables.isEmpty())
        return;
    // No is the default button, so a stray Enter deletes nothing.
    const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
        QMessageBox::Warning, this, tr("Deleting..."),
        tr("Do you want to delete %Ln selected items?", nullptr, trackables.size()), QMessageBox::Yes | QMessageBox::No,
        QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    NodesModel *nodes = m_document->getNodesModel();
    for (TrackableObject *trackable : trackables)
        nodes->removeTrack(trackable, true);
}

void TracksViewWidget::onCloseAssociation()
{
    QList<TrackableObject *> associated;
    for (TrackableObject *trackable : selectedTrackables()) {
        // Only trackables with the MAC property are counted, so that the question gives the number
        // really affected: with 5 selected and 2 associated it asks about 2.
        if (trackable->contains(kMac))
            associated.append(trackable);
    }
    if (!m_document || associated.isEmpty())
        return;
    const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
        QMessageBox::Warning, this, tr("Closing associations..."),
        tr("Do you want to close association for %Ln selected items?", nullptr, associated.size()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    NodesModel *nodes = m_document->getNodesModel();
    for (TrackableObject *trackable : associated)
        nodes->deleteAssociation(trackable);
}

void TracksViewWidget::onRefresh()
{
    // The recount comes after the reload, because both the box and the figure depend on which rows
    // are listed.
    m_model->refresh();
    updateShowAll();
}

void TracksViewWidget::onImportCSV()
{
    if (!m_document)
        return;
    // The titles are the table's own and are translated, so the column names handed to the wizard
    // follow the language in use.
    const auto header = [this](int column) { return m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole); };
    const auto field = [](const char *name, const QVariant &column, const QVariant &display, bool required,
                          const QVariant &defaultValue = QVariant()) {
        QHash<QString, QVariant> hash;
        hash.insert(QStringLiteral("name"), QLatin1String(name));
        hash.insert(QStringLiteral("column"), column);
        hash.insert(QStringLiteral("display"), display);
        hash.insert(QStringLiteral("required"), required);
        // The entry is left out when there is no default, which keeps "no default" apart from an
        // empty one.
        if (defaultValue.isValid())
            hash.insert(QStringLiteral("default"), defaultValue);
        return hash;
    };
    // Only the name is required. The height gets a label of its own with the unit, because the
    // table shows metres under its title while the property holds millimetres.
    const CsvImportRun::Fields fields = {
        field("name", header(TracksViewModel::ColumnName), header(TracksViewModel::ColumnName), true),
        field("type", header(TracksViewModel::ColumnType), header(TracksViewModel::ColumnType), false,
              QStringLiteral("NAV")),
        field("mac_address", header(TracksViewModel::ColumnMac), header(TracksViewModel::ColumnMac), false),
        field("position_update_interval", header(TracksViewModel::ColumnInterval),
              header(TracksViewModel::ColumnInterval), false, TrackableObject::DefaultUpdateInterval),
        field("default_height", header(TracksViewModel::ColumnHeight), tr("Def.height (mm)"), false,
              TrackableObject::DefaultDefaultHeight),
    };
    CsvWizardChoice choice = CsvImportRun::runWizard(this, fields);
    if (choice.result != QDialog::Accepted)
        return;

    // Has to come before the move below, as it is given the rows while they are still in choice. A
    // null result means that the regular import is created instead.
    ImportThread *job = CsvImportRun::createTestJob(this, QString(), choice.path, choice.rows);
    // The job takes the rows over: a large file's rows go with it, off the window's thread.
    if (!job)
        job = new TrackableImport(this, choice.path, std::move(choice.rows));
    // The lines are a separate member of choice, so moving the rows away has not touched them.
    job->setRowLines(choice.lines);
    NodesModel *nodes = m_document->getNodesModel();
    const int result = CsvImportRun::runJob(this, job, ImportAssociationDialog::ImportTrackables, nodes);
    // The views missed the job's changes while the model was silent: one reload each.
    nodes->notifyNodeEvent(Refresh, nullptr, true);
    nodes->notifyTrackEvent(Refresh, nullptr, true);
    // Done whatever the result was, because a job that was not accepted may have changed
    // trackables before it ended.
    updateShowAll();
    // The report is given the job after its run, so the job has to outlive runJob.
    if (result == QDialog::Accepted)
        showImportReport(job, this);
}

void TracksViewWidget::keyPressEvent(QKeyEvent *event)
{
    // Enter and F5 end here and are not passed on to the parent widget; other keys take the usual
    // way through the base class.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        onUpdateTrackable();
        return;
    case Qt::Key_F5:
        onRefresh();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TracksViewWidget::contextMenuEvent(QContextMenuEvent *event)
{
    const QList<TrackableObject *> trackables = selectedTrackables();
    // Without a document the uid is empty, just as it is without a badge, and the loop then
    // matches no trackable.
    const QString badge = m_document ? m_document->getNodesModel()->getUserBadgeUID() : QString();
    bool badgeSelected = false;
    bool anyAssociated = false;
    bool anyShown = false;
    bool anyHidden = false;
    for (const TrackableObject *trackable : trackables) {
        if (!badge.isEmpty() && trackable->getUID() == badge)
            badgeSelected = true;
        // Asks for a value and not just for the property, so that an empty MAC does not enable the
        // command.
        if (!trackable->value(kMac).toString().isEmpty())
            anyAssociated = true;
        // A trackable without a node sets neither flag. A mixed selection sets both, and then
        // showing and hiding are both offered.
        if (!trackable->canShowInGraph())
            continue;
        if (trackable->isShowInGraph())
            anyShown = true;
        else
            anyHidden = true;
    }

    // Built anew for each request. exec returns only once the menu is closed, so it can live on
    // the stack; the entries made from a text belong to it and go with it, while the form's
    // actions stay.
    QMenu menu(this);
    menu.addAction(ui->action_insert_trackable);
    menu.addAction(ui->action_update_trackable);
    menu.addAction(ui->action_delete_trackable);
    menu.addSeparator();
    menu.addAction(ui->action_close_association);
    // The action outlives the menu, so its state has to be set again at each opening.
    ui->action_close_association->setEnabled(anyAssociated);
    menu.addSeparator();
    ModelReport::addActionInMenu(&menu, ui->table, QStringLiteral("action_copy_to_clipboard"));
    ModelReport::addActionInMenu(&menu, ui->table, QStringLiteral("action_export_into_csv"));
    menu.addAction(tr("&Import CSV"), this, &TracksViewWidget::onImportCSV);
    menu.addSeparator();
    menu.addAction(tr("&Show selected items"), this, &TracksViewWidget::onShowSelected)->setEnabled(anyHidden);
    menu.addAction(tr("&Hide selected items"), this, &TracksViewWidget::onHideSelected)->setEnabled(anyShown);
    menu.addSeparator();
    menu.addAction(tr("Set &as installer badge"), this, &TracksViewWidget::onSetInstallerBadge)
        ->setEnabled(trackables.size() == 1 && !badgeSelected);
    menu.addAction(tr("Unset installer &badge"), this, &TracksViewWidget::onUnsetInstallerBadge)
        ->setEnabled(badgeSelected);
    menu.addSeparator();
    menu.addAction(ui->action_refresh);
    menu.exec(event->globalPos());
}
